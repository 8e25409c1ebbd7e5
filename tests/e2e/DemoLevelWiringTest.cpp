// The demo level loaded after the shipped start, as the level runtime will
// load it (that runtime is not built: the test makes the world and calls the
// world loader itself): every seam the tests can fill is set by the
// composition root, and the game state's rules see the level's walls and
// floors through the built subsystems without a single not-built answer
// from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GameSession.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "level/Trigger.h"
#include "platform/Lists.h"
#include "platform/ShellHooks.h"
#include "render/3dapi.h"
#include "render/LevelFileLayout.h"
#include "render/ReadMesh.h"
#include "render/ShellVideo.h"
#include "render/Video2.h"
#include "render/dvGroundShadow.h"
#include "services/LevelServices.h"
#include "services/NotBuilt.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srScene.h"
#include "wiring/Wiring.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float UNITS = 500.0f; // a metre
constexpr float EYE = 1000.0f;
constexpr float HEADING_PLUS_X = 1.5707964f;
constexpr INT32 DEMO_DAGGER = 0;

Vector3 Metres(float x, float y, float z)
{
    return {x * UNITS, y * UNITS, z * UNITS};
}

// The modules of a subsystem are its folder's source files; an interface
// name is "Render." or "World.".
bool OfCompletelyBuiltSubsystem(const std::string& name)
{
    const std::string module = name.substr(0, name.find('.'));
    if (module == "Render" || module == "World")
        return true;
    for (const char* zFolder : {"render", "world"})
        if (std::filesystem::exists(std::filesystem::path(KAR8_SOURCE_DIR) / zFolder /
                                    (module + ".cpp")))
            return true;
    return false;
}

class DemoLevelWiring : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        // The level objects are not built: a stand-in reads the door's
        // record with the level file's own prop reader.
        m_session.StandIns().level.onCreateAndLoadLevelProp =
            [this](MeshReadInfo* pInfo, Prop** ppProp)
        {
            LevelRecord record;
            LevelStream stream(pInfo->hFile, false, &record);
            LevelProp prop;
            *ppProp = reinterpret_cast<Prop*>(&m_propStandIn);
            const bool fRead = TransferProp(stream, prop) && stream.Ok();
            if (fRead && prop.pTrigger && prop.pTrigger->pSwitch)
                m_doorSwitches.push_back(*prop.pTrigger->pSwitch);
            return fRead;
        };
        ResetNotBuiltCalls();
        m_pWorld = CreateWorld();
        ASSERT_NE(m_pWorld, nullptr);
        SetWorld(m_pWorld);
        ASSERT_TRUE(LoadWorld(m_pWorld, "Spare14.lvl", "Levels\\Spare14",
                              "Levels\\Spare14\\Bitmaps", true));
        // The level runtime keeps the level's item list; it is not built.
        ASSERT_TRUE(InitItemLists());
        m_fItemLists = true;
    }
    void TearDown() override
    {
        if (m_fItemLists)
        {
            EXPECT_TRUE(ReleaseItemLists());
        }
        if (m_pWorld != nullptr)
        {
            SetWorld(nullptr);
            DestroyWorld(m_pWorld);
        }
        m_session.Shutdown();
        GameTest::TearDown();
    }

    // The not-built reports since the level began to load that came from
    // subsystems whose Parts are all built.
    static std::vector<std::string> BuiltButNotBuilt()
    {
        std::vector<std::string> found;
        for (UINT32 i = 0; i < NotBuiltNameCount(); ++i)
            if (OfCompletelyBuiltSubsystem(NotBuiltName(i)))
                found.push_back(NotBuiltName(i));
        return found;
    }

    // The party's eye over the floor at a point of the level, looking along
    // the heading.
    void PlaceParty(float xMetres, float zMetres, float flHeading)
    {
        CameraPlacement placement;
        placement.position[0] = xMetres * UNITS;
        placement.position[1] = EYE;
        placement.position[2] = zMetres * UNITS;
        placement.heading[0] = flHeading;
        SetCameraView(m_pWorld, nullptr, &placement);
    }

    GameSession m_session;
    World* m_pWorld = nullptr;
    bool m_fItemLists = false;
    int m_propStandIn = 0;
    std::vector<LevelSwitch> m_doorSwitches; // the props' switches as read
};

TEST_F(DemoLevelWiring, EverySeamOfTheLoadedLevelIsSetByTheCompositionRoot)
{
    ASSERT_NE(gpOctree, nullptr);
    ASSERT_NE(gpGameData, nullptr);
    struct Seam
    {
        const char* zName;
        bool fSet;
    };
    GameHooks game;
    WireShellHooks(game);
    const VideoHooks video = MakeShellVideoHooks();
    const Seam seams[] = {
        {"the octree's level meshes", gpOctree->pMeshSource != nullptr},
        {"the octree's creatures and path planner", gpOctree->pNeighbours != nullptr},
        {"the collision world's props", gpGameData->pPropSource != nullptr},
        {"the shell's no-octree switch", bool(game.SetNoOctree)},
        {"the shell's frame timer event", bool(game.FrameTimerEvent)},
        {"the video start", bool(video.InitializeVideo)},
        {"the video shutdown", bool(video.ShutdownVideo)},
        {"the video activation", bool(video.ActivateVideo)},
        {"the video deactivation", bool(video.DeactivateVideo)},
        {"the window reopening", bool(video.ReopenVideoWindow)},
        {"the full-screen switch", bool(video.SetFullScreen)},
        {"the inspector switch", bool(video.SetInspectorMode)},
        {"the inspector query", bool(video.IsInspectorMode)},
        {"the video configuration path", bool(video.SetVideoConfigPath)},
        {"the video configuration query", bool(video.GetVideoConfigPath)},
        {"the main window", bool(video.GetMainWindow)},
    };
    for (const Seam& seam : seams)
        EXPECT_TRUE(seam.fSet) << seam.zName;
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

TEST_F(DemoLevelWiring, ASightLineThroughAWallIsBlockedAndOneThroughTheDoorwayIsClear)
{
    WorldServices& world = GetWorldServices();
    // The hall's east wall stands at x 10 m from z 0 to 3.5 m; the doorway
    // to the corridor is at z 3.5 to 6.5 m.
    const Vector3 hall = Metres(8, 1, 1);
    const Vector3 corridor = Metres(12, 1, 5);
    EXPECT_FALSE(world.IsLineClear(&hall.x, &corridor.x, false));
    const Vector3 inDoorway = Metres(8, 1, 5);
    EXPECT_TRUE(world.IsLineClear(&inDoorway.x, &corridor.x, false));
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

TEST_F(DemoLevelWiring, AnItemDroppedAtAWallStaysInFrontOfItOnTheFloor)
{
    // The party faces the east wall from 3 m: the drop reaches 5 m.
    PlaceParty(7, 1.5f, HEADING_PLUS_X);
    SetCursorPosition(320, 240);
    PCItem dagger;
    ClearPCItemRecord(&dagger);
    dagger.iItemNo = DEMO_DAGGER;
    dagger.ubCount = 1;
    const INT32 iBefore = PLLength(gXStatus.plsItemList);
    ASSERT_TRUE(DropPCItemInFront(&dagger));
    ASSERT_EQ(PLLength(gXStatus.plsItemList), iBefore + 1);
    const auto* pItem = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, iBefore);
    ASSERT_NE(pItem, nullptr);
    float at[3] = {};
    GetItemPosition(pItem, at);
    EXPECT_LT(at[0], 10 * UNITS) << "in front of the wall";
    EXPECT_GT(at[0], 7 * UNITS);
    // On the hall's floor (height 0), not where it was thrown.
    EXPECT_LT(std::fabs(at[1]), 0.5f * UNITS);
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

TEST_F(DemoLevelWiring, AGroundShadowFindsTheFloorUnderItsObject)
{
    SetGroundShadowsEnabled(true);
    dvGroundShadow* pShadow = new dvGroundShadow(WorldScene(m_pWorld));
    pShadow->setLocation(Metres(2, 0.2f, 2).ToDouble());
    pShadow->flHalfWidth = pShadow->flHalfLength = 0.5f * UNITS;
    const std::vector<GroundShadowRun> runs = pShadow->FloorRuns();
    EXPECT_FALSE(runs.empty()) << "the hall's floor lies under the shadow";
    SetGroundShadowsEnabled(false);
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}
// The door prop carries its switch. Its interface text named the door; the
// level compiler put the interface's number in its place, and as the demo's
// collision data names no interfaces, that number is -1 (none) with the rest
// of the text cleared.
TEST_F(DemoLevelWiring, TheDoorCarriesItsSwitchWithTheInterfaceNumberTheCompilerGaveIt)
{
    ASSERT_EQ(m_doorSwitches.size(), 1u);
    const LevelSwitch& door = m_doorSwitches[0];
    EXPECT_EQ(door.TriggerName(), "door1switch");
    EXPECT_EQ(door.ubDoorFlag, 1);
    ASSERT_EQ(door.zSwitchName[0], 0) << "the interface is given by number";
    UINT32 uiInterface = 0;
    for (UINT32 i = 0; i < 4; ++i)
        uiInterface |= UINT32(UINT8(door.zSwitchName[SWITCH_INTERFACE_NUMBER_OFFSET + i]))
                       << (8 * i);
    EXPECT_EQ(static_cast<INT32>(uiInterface), -1);
    for (size_t i = SWITCH_INTERFACE_NUMBER_OFFSET + 4; i < sizeof door.zSwitchName; ++i)
        EXPECT_EQ(door.zSwitchName[i], 0) << "byte " << i << " of the interface text";
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// The level's invisible trigger in the middle of the corridor darkens the
// level while the party's eye is within 1.5 m of it, and only then.
TEST_F(DemoLevelWiring, TheCorridorsInvisibleTriggerDarkensTheLevelWhileThePartyStandsInIt)
{
    LevelServices& level = GetLevelServices();
    Trigger* pDark = level.FindTrigger("darkcorridor");
    ASSERT_NE(pDark, nullptr);
    EXPECT_EQ(level.TriggerKind(pDark), TRIGGER_KIND_INVISIBLE);
    const float flLight = m_pWorld->flLightValue;
    ASSERT_GT(flLight, 0.0f);
    struct Step
    {
        const char* zWhere;
        float x, z;
        bool fDark;
    } const steps[] = {
        {"in the hall", 8, 5, false},
        {"2 m short of the point", 10.5f, 5, false},
        {"1 m short of the point", 11.5f, 5, true},
        {"on the point", 12.5f, 5, true},
        {"at the corridor's bend", 15.5f, 5, false},
        {"back on the point", 12.5f, 5, true},
        {"back in the hall", 8, 5, false},
    };
    for (const Step& step : steps)
    {
        PlaceParty(step.x, step.z, HEADING_PLUS_X);
        SetGDCameraPosition(Metres(step.x, EYE / UNITS, step.z));
        level.UpdateTriggers(m_pWorld);
        EXPECT_EQ(m_pWorld->flLightValue, step.fDark ? 0.0f : flLight) << step.zWhere;
        EXPECT_EQ((level.TriggerFlags(pDark) & TF_FIRED) != 0, step.fDark) << step.zWhere;
    }
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}
} // namespace
