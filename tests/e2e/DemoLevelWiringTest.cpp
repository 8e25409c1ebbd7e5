// The demo level loaded after the shipped start, as the level runtime will
// load it (that runtime is not built: the test makes the world and calls the
// world loader itself): every seam the tests can fill is set by the
// composition root, and the game state's rules see the level's walls and
// floors through the built subsystems without a single not-built answer
// from them. The corridor's door is a prop: it blocks sight and the party
// while closed, pushes a party in its sweep as it opens, and lets both
// through once open; its switch, a trigger the prop carries, opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "level/GDProp.h"
#include "level/Prop.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "objects/AnimObj.h"
#include "platform/Lists.h"
#include "platform/Shell.h"
#include "platform/ShellHooks.h"
#include "render/3dapi.h"
#include "render/LevelFileLayout.h"
#include "render/ReadMesh.h"
#include "render/ShellVideo.h"
#include "render/Video2.h"
#include "render/dvGroundShadow.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srScene.h"
#include "wiring/Wiring.h"
#include "world/Environ.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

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

using e2e::OfCompletelyBuiltSubsystem;

class DemoLevelWiring : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        fixtures::ResetNotBuiltCalls();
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
            FreePartyMovement();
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
        for (const std::string& name : fixtures::NotBuiltNames())
            if (OfCompletelyBuiltSubsystem(name))
                found.push_back(name);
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
// The door prop carries its switch, a trigger of the level. Its interface
// text named the door; the level compiler put the interface's number in its
// place, and as the demo's collision data names no interfaces, that number
// is -1 (none): the text itself would read as some other number.
TEST_F(DemoLevelWiring, TheDoorCarriesItsSwitchWithTheInterfaceNumberTheCompilerGaveIt)
{
    // The hall's gate, lever, chest and switch follow the door.
    ASSERT_EQ(m_pWorld->plsProps.size(), 5u);
    Prop* pDoor = static_cast<Prop*>(m_pWorld->plsProps[0]);
    Trigger* pSwitch = pDoor->GetTrigger();
    ASSERT_NE(pSwitch, nullptr);
    EXPECT_STRCASEEQ(pSwitch->zName, "door1switch");
    EXPECT_EQ(GetLevelServices().FindTrigger("door1switch"), pSwitch);
    EXPECT_EQ(pSwitch->iKind, TRIGGER_KIND_SWITCH);
    EXPECT_NE(pSwitch->ulFlags & TF_DRIVES_PROP, 0u);
    EXPECT_EQ(pSwitch->GetProp(), pDoor) << "the prop owns its trigger";
    EXPECT_EQ(pSwitch->pWorld, m_pWorld);
    ASSERT_NE(pSwitch->Door(), nullptr);
    EXPECT_FALSE(pSwitch->IsDoorOpen());
    EXPECT_EQ(pSwitch->iInterfaceID, -1);
    EXPECT_EQ(pDoor->GetDoorTrigger(), pSwitch) << "the door's collision knows its switch";
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// The corridor's door stands across the corridor at z 16 m, 3 m wide and
// 3 m high from the corridor's floor at 1.5 m; opened it swings a quarter
// turn about its west edge at x 14 m.
TEST_F(DemoLevelWiring, TheCorridorDoorBlocksUntilItHasSwungOpen)
{
    ASSERT_EQ(m_pWorld->plsProps.size(), 5u);
    ASSERT_EQ(m_pWorld->plsCollidableProps.size(), 5u);
    Prop* pDoor = static_cast<Prop*>(m_pWorld->plsProps[0]);
    ASSERT_STREQ(pDoor->GetName(), "door1");
    ASSERT_EQ(pDoor->GetFrameCount(), 8);
    LevelServices& level = GetLevelServices();
    WorldServices& world = GetWorldServices();
    const Vector3 before = Metres(15.5f, 3, 15), beyond = Metres(15.5f, 3, 17);
    EXPECT_FALSE(world.IsLineClear(&before.x, &beyond.x, true)) << "closed";
    EXPECT_TRUE(world.IsLineClear(&before.x, &beyond.x, false)) << "the doorway itself is open";

    // The closed door's surfaces lie across the corridor.
    PropCollision closed;
    ASSERT_TRUE(level.PropCollisionData(0, &closed, false));
    ASSERT_GT(closed.iNumVertices, 0);
    for (INT32 i = 0; i < closed.iNumVertices; ++i)
        EXPECT_NEAR(closed.pVertices[i].z, 16 * UNITS, 0.2f * UNITS);

    pDoor->StartAnimation(true, true);
    bool fClosingSeen = false;
    int iSteps = 0;
    for (; iSteps < 100 && pDoor->Rep()->fRunning; ++iSteps)
    {
        m_session.Clock().Advance(50);
        StepPropInWorld(pDoor, m_pWorld);
        fClosingSeen = fClosingSeen || level.PropIsClosing(0);
    }
    ASSERT_LT(iSteps, 100) << "the swing ends";
    EXPECT_TRUE(fClosingSeen) << "a swinging door is moving";
    EXPECT_EQ(pDoor->Rep()->ubFrame, 7);
    EXPECT_FALSE(level.PropIsClosing(0));

    EXPECT_TRUE(world.IsLineClear(&before.x, &beyond.x, true)) << "open";
    PropCollision open;
    ASSERT_TRUE(level.PropCollisionData(0, &open, false));
    ASSERT_GT(open.iNumVertices, 0);
    for (INT32 i = 0; i < open.iNumVertices; ++i)
        EXPECT_NEAR(open.pVertices[i].x, 14 * UNITS, 0.2f * UNITS);
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}
// The party on the corridor's floor (1.5 m) at a point, facing north, and
// its frames: the frame-step timer, the door's step, the movement keys.
class DemoDoorWalk : public DemoLevelWiring
{
  protected:
    void SetUp() override
    {
        DemoLevelWiring::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_pWorld->plsProps.size(), 5u);
        m_pDoor = static_cast<Prop*>(m_pWorld->plsProps[0]);
        // The combat subsystem that says who may act is not built.
        m_session.StandIns().combat.onAnyCharActionPending = [] { return true; };
        gfWalkMode = 1;
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        gfDeveloperGhost = 0;
        LeaveLowGravity();
    }

    void StandAt(float zMetres, float xMetres = 15.5f)
    {
        PlaceParty(xMetres, zMetres, 0.0f);
        // No frame is drawn here: run the region pass a drawn frame runs, so
        // the props shown are those seen from this place, not from wherever
        // the camera stood when the level was loaded (an earlier game's
        // place in the same process).
        GetWorldServices().OctreeUpdateVisibility();
        eye = Metres(xMetres, 1.5f, zMetres);
        eye.y += EYE;
        Frames(0, 6);
    }

    void Frames(UINT32 ulInput, int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            m_session.Clock().Advance(50);
            StepFrameTimer();
            StepPropInWorld(m_pDoor, m_pWorld);
            float aflHeading[9];
            Matrix3 rotation;
            rotation.SetIdentity();
            TrackRotation(ulInput, &rotation, aflHeading);
            Vector3 d{0, 0, 0};
            if (TrackMovement(gpGameData, ulInput, eye, &d, aflHeading))
                eye.AddInPlace(d);
        }
    }

    Prop* m_pDoor = nullptr;
    Vector3 eye{0, 0, 0};
};

// The party walks north up the corridor against the closed door, and on
// through the doorway once the door has swung open.
TEST_F(DemoDoorWalk, ThePartyIsStoppedByTheClosedDoorAndWalksThroughTheOpenOne)
{
    StandAt(13);
    EXPECT_NEAR(eye.y, 1.5f * UNITS + EYE, 5.0f) << "on the corridor's floor";
    Frames(INPUT_FORWARD, 80);
    EXPECT_LT(eye.z, 16 * UNITS - 100) << "stopped before the door";
    EXPECT_GT(eye.z, 14 * UNITS) << "but it walked up to it";
    const float z = eye.z;
    Frames(INPUT_FORWARD, 10);
    EXPECT_NEAR(eye.z, z, 1.0f) << "still held";

    // The door swings towards the party: it steps back out of its sweep.
    for (int i = 0; i < 100 && eye.z > 11.5f * UNITS; ++i)
        Frames(INPUT_BACK, 1);
    ASSERT_LE(eye.z, 11.5f * UNITS);
    Frames(0, 10);
    m_pDoor->StartAnimation(true, true);
    Frames(0, 100);
    ASSERT_FALSE(m_pDoor->Rep()->fRunning);
    EXPECT_EQ(m_pDoor->Rep()->ubFrame, 7);
    Frames(INPUT_FORWARD, 120);
    EXPECT_GT(eye.z, 17 * UNITS) << "through the doorway";
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// The party's use of the door's switch: what a click on the door does once
// the pick has found its trigger.
void UseSwitch(Trigger* pSwitch)
{
    gfTriggerUseHandled = false;
    pSwitch->Fire(-1);
    pSwitch->ShowNoEffectMessage();
}

// The switch opens the door through its trigger: the party is held before
// the closed door and walks through once the switch has swung it open; a
// second use closes it again.
TEST_F(DemoDoorWalk, TheSwitchOpensTheDoorAndThePartyWalksThrough)
{
    Trigger* pSwitch = m_pDoor->GetTrigger();
    ASSERT_NE(pSwitch, nullptr);
    StandAt(13);
    Frames(INPUT_FORWARD, 80);
    EXPECT_LT(eye.z, 16 * UNITS - 100) << "stopped before the closed door";
    for (int i = 0; i < 100 && eye.z > 11.5f * UNITS; ++i)
        Frames(INPUT_BACK, 1);
    ASSERT_LE(eye.z, 11.5f * UNITS) << "out of the door's sweep";

    UseSwitch(pSwitch);
    EXPECT_TRUE(m_pDoor->Rep()->fRunning) << "the switch starts the door";
    Frames(0, 100);
    ASSERT_FALSE(m_pDoor->Rep()->fRunning);
    EXPECT_EQ(m_pDoor->Rep()->ubFrame, 7) << "swung open";
    EXPECT_EQ(pSwitch->ubState, 1);
    Frames(INPUT_FORWARD, 120);
    EXPECT_GT(eye.z, 17 * UNITS) << "through the doorway";

    UseSwitch(pSwitch);
    Frames(0, 100);
    EXPECT_FALSE(m_pDoor->Rep()->fRunning);
    EXPECT_EQ(m_pDoor->Rep()->ubFrame, 0) << "swung shut again";
    EXPECT_EQ(pSwitch->ubState, 0);
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// A click on the door: the pick takes its switch only within the switch's
// reach of 3 m from the door's middle, and the use then swings it open.
TEST_F(DemoDoorWalk, AClickOnTheDoorOpensItFromWithinTheSwitchsReach)
{
    srNode* pPanel = AnimObjGetMorphNode(m_pDoor->GetAnimObject(), PROP_LOD, 0);
    ASSERT_NE(pPanel, nullptr);
    StandAt(11);
    SetPickedNode(pPanel);
    EXPECT_FALSE(PickPropUnderMouse(m_pWorld)) << "4 m away";
    EXPECT_FALSE(FirePickedPropTrigger());
    EXPECT_FALSE(m_pDoor->Rep()->fRunning);

    StandAt(14);
    SetPickedNode(pPanel);
    ASSERT_TRUE(PickPropUnderMouse(m_pWorld)) << "2 m away";
    EXPECT_EQ(GetPickedPropIndex(), 0);
    ASSERT_TRUE(FirePickedPropTrigger());
    EXPECT_TRUE(m_pDoor->Rep()->fRunning);
    EXPECT_EQ(m_pDoor->GetTrigger()->ubState, 1);
    SetPickedNode(nullptr);
    ResetPropPick();
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// What the main screen asks to show that something usable is in view: the
// door counts from within its switch's reach only, and not while its switch
// is inactive.
TEST_F(DemoDoorWalk, TheDoorIsClickableInViewOnlyFromWithinItsSwitchsReach)
{
    StandAt(11);
    EXPECT_FALSE(IsAnyPropClickableInView(m_pWorld)) << "4 m away";
    StandAt(14);
    EXPECT_TRUE(IsAnyPropClickableInView(m_pWorld)) << "2 m away, facing it";
    EXPECT_TRUE(IsAnyPropClickableInView(m_pWorld)) << "the same prop answers again";
    Trigger* pSwitch = m_pDoor->GetTrigger();
    ASSERT_NE(pSwitch, nullptr);
    const UINT32 ulFlags = pSwitch->ulFlags;
    pSwitch->ulFlags = ulFlags & ~TF_ACTIVE;
    EXPECT_FALSE(IsAnyPropClickableInView(m_pWorld)) << "an inactive switch";
    pSwitch->ulFlags = ulFlags;
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// A party standing in the door's sweep is pushed back south by the opening
// door, and stays on the corridor's floor.
TEST_F(DemoDoorWalk, TheOpeningDoorPushesAPartyInItsSweep)
{
    StandAt(15);
    const Vector3 before = eye;
    m_pDoor->StartAnimation(true, true);
    Frames(0, 30);
    EXPECT_LT(eye.z, before.z - 0.5f * UNITS) << "pushed back";
    EXPECT_NEAR(eye.y, before.y, 5.0f);
    EXPECT_GT(eye.z, 10 * UNITS) << "not thrown out of the corridor";
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// A party pinned by the opening door against the corridor's west wall is
// squeezed: that loses the party, which stands the game clock still, and the
// door turns back once, without flipping again while the clock stands. Once
// the clock runs again, as the main screen resumes it, the door swings shut.
TEST_F(DemoDoorWalk, ADoorThatSqueezesThePartyTurnsBackAndSwingsShutOnceTheClockRuns)
{
    StandAt(14.6f, 14.5f);
    gStatus.fPartyLost = 0;
    m_pDoor->StartAnimation(true, true);
    for (int i = 0; i < 100 && !gStatus.fPartyLost; ++i)
        Frames(0, 1);
    ASSERT_NE(gStatus.fPartyLost, 0) << "squeezed";
    const UINT8 ubFrame = m_pDoor->Rep()->ubFrame;
    EXPECT_LT(ubFrame, 7) << "it never swung wide open through the party";
    Frames(0, 30);
    EXPECT_TRUE(m_pDoor->IsTurnedBack());
    EXPECT_EQ(m_pDoor->Rep()->ubDirection, PROP_BACKWARD) << "turned back once only";
    EXPECT_EQ(m_pDoor->Rep()->ubFrame, ubFrame) << "still with the game clock";

    gStatus.fPartyLost = 0;
    SendFrameTimerEvent(FRAME_EVENT_RESUME_ALWAYS);
    for (int i = 0; i < 100 && m_pDoor->Rep()->fRunning; ++i)
        Frames(0, 1);
    EXPECT_FALSE(m_pDoor->Rep()->fRunning) << "stopped within 100 frames";
    EXPECT_EQ(m_pDoor->Rep()->ubFrame, 0) << "swung back shut";
    EXPECT_EQ(m_pDoor->Rep()->ubDirection, PROP_STOPPED_AT_FIRST);
    EXPECT_EQ(gStatus.fPartyLost, 0) << "a closing door squeezes nobody";
    EXPECT_EQ(BuiltButNotBuilt(), std::vector<std::string>{});
}

// The pit's trigger box: the party that walks west over the pit's edge
// enters its wind, whose environment pulls east as hard as down.
TEST_F(DemoDoorWalk, ThePartyFallingIntoThePitEntersItsWind)
{
    ASSERT_NE(GetLevelServices().FindTrigger("pitwind"), nullptr);
    GD_Environ* pLevelEnviron = gpEnviron;
    ASSERT_NE(pLevelEnviron, nullptr);
    const float flWeight = pLevelEnviron->vGravity.y;
    ASSERT_LT(flWeight, 0.0f);
    PlaceParty(4.6f, 7.5f, -HEADING_PLUS_X);
    eye = Metres(4.6f, 0, 7.5f);
    eye.y += EYE;
    Frames(0, 6);
    EXPECT_EQ(gpEnviron, pLevelEnviron) << "on the hall's floor";
    for (int i = 0; i < 60 && gpEnviron == pLevelEnviron; ++i)
        Frames(INPUT_FORWARD, 1);
    ASSERT_NE(gpEnviron, pLevelEnviron) << "in the wind";
    EXPECT_NEAR(gpEnviron->vGravity.y, flWeight, 1e-3f);
    EXPECT_NEAR(gpEnviron->vGravity.x, -flWeight, 1e-3f);
    EXPECT_NEAR(gpEnviron->vGravity.z, 0.0f, 1e-3f);
    EXPECT_LT(eye.x, 4 * UNITS + 300) << "over the pit";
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
