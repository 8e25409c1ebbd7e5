// Loading, unloading and changing levels on the compiled demo level with the
// real world loader, octree and level status; the level objects that are
// not built yet (props, triggers, sounds, generators, scripts) are fakes or
// report themselves, in the order the loader reaches them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../demo/DemoLevelSupport.h"
#include "../game/NPCTestSupport.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "demo/DemoLevels.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "level/LevelFunctions.h"
#include "level/Levels.h"
#include "level/Trigger.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvCube.h"
#include "render/dvTextureFile.h"
#include "screens/AutomapData.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 DEMO_LEVEL = 40; // the demo level sits in the Spare14 row
constexpr INT32 ENTRY = 1;

struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The demo level written and compiled once for all the tests.
class LoadLevelTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_pDir = new fixtures::TempDir();
        demotest::WriteDemoLevel(*s_pDir);
        s_fCompiled = CompileDemoLevels(s_pDir->Path(), &s_error);
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fCompiled) << s_error;
        SetGameDirectory(s_pDir->Path().c_str());
        std::filesystem::remove_all(s_pDir->Path() / "Saves");
        std::filesystem::create_directories(s_pDir->Path() / "Saves");
        m_previousFatal =
            SetFatalErrorHandler([](const char* z) { throw FatalThrown(z ? z : ""); });
        srInit();
        srAssertSetFunc(
            [](const char* zExpression, const char*, int, const char* zMessage)
            {
                s_asserts.push_back(std::string(zExpression ? zExpression : "") + ": " +
                                    (zMessage ? zMessage : ""));
            });
        s_asserts.clear();
        RegisterTextureStreams();
        WireSubsystems();
        ASSERT_TRUE(ResetGameStatus(false));
        gStatus.iCurrentLevel = NO_LEVEL;
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
    }
    void TearDown() override
    {
        if (GetCurrentLevel() != NO_LEVEL)
            UnloadLevel("");
        UnloadSky();
        if (World* pWorld = GetWorld(); pWorld != nullptr)
        {
            SetWorld(nullptr);
            DestroyWorld(pWorld);
        }
        ResetLevelState();
        // The party's movement holds the frame-step timer, and with it the
        // shared game clock the next test expects to find free.
        FreePartyMovement();
        FreeGDCamera();
        ResetWorldCameraState();
        SetUnloadMaterials(true);
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        gpOctree = nullptr;
        m_pFakes.reset();
        UnwireSubsystems();
        EXPECT_EQ(s_asserts, std::vector<std::string>{});
        srAssertSetFunc(nullptr);
        srExit();
        SetFatalErrorHandler(m_previousFatal);
        SetGameDirectory("");
    }

    // The steps that are not built, in the order they were reached.
    std::vector<std::string> Steps() const { return m_notBuilt.Seen(); }
    static bool Before(const std::vector<std::string>& steps, const std::string& a,
                       const std::string& b)
    {
        const auto ia = std::find(steps.begin(), steps.end(), a);
        const auto ib = std::find(steps.begin(), steps.end(), b);
        return ia != steps.end() && ib != steps.end() && ia < ib;
    }
    static bool Has(const std::vector<std::string>& steps, const std::string& name)
    {
        return std::find(steps.begin(), steps.end(), name) != steps.end();
    }

    static fixtures::TempDir* s_pDir;
    static bool s_fCompiled;
    static std::string s_error;
    static std::vector<std::string> s_asserts;
    fixtures::ExpectNotBuilt m_notBuilt{[](const std::string&) { return true; }};
    fixtures::CapturedDebugOutput m_debug;
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
    FatalErrorHandler m_previousFatal = nullptr;
};
fixtures::TempDir* LoadLevelTest::s_pDir = nullptr;
bool LoadLevelTest::s_fCompiled = false;
std::string LoadLevelTest::s_error;
std::vector<std::string> LoadLevelTest::s_asserts;

TEST_F(LoadLevelTest, AFirstVisitLoadsTheWorldTheSkyAndTheOctreeInOrder)
{
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false)) << ::testing::PrintToString(m_debug.Lines());
    EXPECT_EQ(GetCurrentLevel(), DEMO_LEVEL);
    ASSERT_NE(GetWorld(), nullptr);
    EXPECT_NE(GetSkyWorld(), nullptr);
    EXPECT_EQ(LoadedSkyIndex(), 0);
    EXPECT_NE(gpOctree, nullptr);
    EXPECT_EQ(UINT8{gStatus.LevelStats[DEMO_LEVEL].fVisited}, 1);
    // The trigger numbering starts again at 1 for the level's world; the
    // six invisible triggers (the trapped plate, the corridor's dark, the
    // pit's wind, the pit's way out, the level exit and the entry) and the
    // switches of the door, the gate, the lever, the chest and the torch
    // took 1 to 11.
    EXPECT_EQ(UINT32{gStatus.uiNextTriggerID}, 12u);
    const std::vector<std::string> steps = Steps();
    // The front end reset the automap for the level (its block exists).
    EXPECT_FALSE(Has(steps, "FrontEnd.AutomapResetForLevel"));
    EXPECT_TRUE(gpAMSV != nullptr);
    // The conversation code takes the level's entry (its region's keyword).
    EXPECT_FALSE(Has(steps, "Conversation.LevelEntryEvents"));
    for (const std::string& step : steps)
        EXPECT_NE(step.rfind("Game.", 0), 0u) << step;
    EXPECT_TRUE(m_debug.Contains("Loading level..."));
}

// A texture that the mesh reader keeps for the level stays loaded across a
// level change while material unloading is off, and goes with the next one
// once it is on again.
TEST_F(LoadLevelTest, KeptTexturesOutliveALevelChangeOnlyWhileMaterialUnloadingIsOff)
{
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    auto* pTexture = new dvTextureFile();
    srTexture* const kept[] = {pTexture};
    KeepUnreferencedMeshTextures(1, kept);
    ASSERT_EQ(pTexture->getReferenceCount(), 1);
    const size_t uiKept = GetKeptTextureCount();
    ASSERT_GE(uiKept, 1u);

    SetUnloadMaterials(false);
    ASSERT_TRUE(UnloadLevel(""));
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    EXPECT_GE(GetKeptTextureCount(), uiKept);
    EXPECT_EQ(pTexture->getReferenceCount(), 1) << "still held by the kept list";

    SetUnloadMaterials(true);
    ASSERT_TRUE(UnloadLevel(""));
    EXPECT_EQ(GetKeptTextureCount(), 0u);
}

TEST_F(LoadLevelTest, ALevelThatLoadsAnswersTheReloadRequestAndAFailedLoadDoesNot)
{
    RequestLevelReload();
    ASSERT_FALSE(LoadLevel(TEST_LEVEL_COUNT, ENTRY, false));
    EXPECT_TRUE(LevelReloadRequested());
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    EXPECT_FALSE(LevelReloadRequested());
}

TEST_F(LoadLevelTest, ALaterVisitRecoversTheMonstersInsteadOfRollingThem)
{
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    CubeMarker region;
    gpLastRegion = &region;
    gStatus.uiGameSeconds = 4321;
    ASSERT_TRUE(UnloadLevel(""));
    EXPECT_EQ(GetCurrentLevel(), NO_LEVEL);
    EXPECT_EQ(GetWorld(), nullptr);
    EXPECT_EQ(UINT32{gStatus.LevelStats[DEMO_LEVEL].uiTimeLastLeft}, 4321u);
    // The sky outlives the level.
    EXPECT_NE(GetSkyWorld(), nullptr);
    // The next movement enters the current region again.
    EXPECT_EQ(gpLastRegion, nullptr);

    const size_t uiFirst = Steps().size();
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    const std::vector<std::string> all = Steps();
    const std::vector<std::string> second(all.begin() + long(uiFirst), all.end());
    // Every step the game layer takes in a later visit is built.
    for (const std::string& step : second)
        EXPECT_NE(step.rfind("Game.", 0), 0u) << step;
    EXPECT_EQ(m_pFakes->log.Count("Combat.RefreshAllMonsterSight"), 1u);
}

// The NPCs' placements and leaves that waited for this level are carried
// out on entry; those meant for another level keep waiting; leaving the
// level sends an NPC that was told to move on to its next place.
TEST_F(LoadLevelTest, EnteringAndLeavingALevelCarryOutTheNPCsWaitingMoves)
{
    gametest::NPCDatabase npcs{4};
    npcs[3].ubNextLevel = 3;
    std::strcpy(npcs[3].zNextPosition, "NP_Inn");
    npcs.Reset();
    NPCNode* pHere = NPCNodeFromID(1);
    NPCNode* pElsewhere = NPCNodeFromID(2);
    NPCNode* pMover = NPCNodeFromID(3);
    ASSERT_NE(pHere, nullptr);
    ASSERT_NE(pElsewhere, nullptr);
    ASSERT_NE(pMover, nullptr);
    pHere->fPendingPlacement = 1;
    pHere->ubPendingLevel = UINT8(DEMO_LEVEL);
    std::strcpy(pHere->zPendingPosition, "NP_Nowhere");
    pElsewhere->fPendingPlacement = 1;
    pElsewhere->ubPendingLevel = 7;
    gStatus.uiGameSeconds = 5555;

    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    EXPECT_EQ(UINT32{gStatus.uiLastLevelEntryTime}, 5555u);
    EXPECT_EQ(gStatus.fRegionCheckPending, 1);
    EXPECT_EQ(pHere->fPendingPlacement, 0) << "carried out on entry";
    EXPECT_EQ(pElsewhere->fPendingPlacement, 1);
    EXPECT_EQ(pElsewhere->ubPendingLevel, 7);

    pMover->fMoveOn = 1;
    ASSERT_TRUE(UnloadLevel(""));
    EXPECT_EQ(pMover->fMoveOn, 0);
    EXPECT_EQ(pMover->fPendingPlacement, 1);
    EXPECT_EQ(pMover->ubPendingLevel, 3);
    EXPECT_STREQ(pMover->zPendingPosition, "NP_Inn");
    for (const char* zStep :
         {"Game.NPCsEnterLevel", "Game.ApplyPendingNPCMoves", "Game.ApplyPendingNPCActions",
          "Game.NPCsLeaveLevel", "Game.PlaceLevelNPCs", "Level.TeardownRenderFlag"})
        EXPECT_EQ(m_notBuilt.Calls(zStep), 0u) << zStep;
}

// The world's teardown in the render layer asks the level whether to keep
// the loading screen updating; the answer is the level's flag.
TEST_F(LoadLevelTest, TheTeardownRenderFlagIsTheLevelsOwn)
{
    for (const UINT8 fFlag : {UINT8{0}, UINT8{1}})
    {
        gfRenderDuringTeardown = fFlag;
        EXPECT_EQ(GetLevelServices().TeardownRenderFlag(), fFlag != 0);
    }
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    const size_t uiAsked = m_pFakes->log.Count("Level.TeardownRenderFlag");
    EXPECT_TRUE(UnloadLevel(""));
    gfRenderDuringTeardown = 0;
    EXPECT_GT(m_pFakes->log.Count("Level.TeardownRenderFlag"), uiAsked);
    EXPECT_EQ(m_notBuilt.Calls("Level.TeardownRenderFlag"), 0u);
}

TEST_F(LoadLevelTest, WithoutTheEntryTriggerThePartyStartsAnEyeAboveTheOrigin)
{
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, 3, false));
    EXPECT_EQ(FindTrigger("SPE03"), nullptr);
    float position[3] = {1, 1, 1};
    GetWorldCameraPosition(GetWorld(), position);
    EXPECT_FLOAT_EQ(position[0], 0.0f);
    EXPECT_FLOAT_EQ(position[1], ENTRY_EYE_HEIGHT);
    EXPECT_FLOAT_EQ(position[2], 0.0f);
}

TEST_F(LoadLevelTest, RestoringPlacesThePartyAtTheSavedView)
{
    PlaceView view{};
    view.flValue[0] = 1500.0f;
    view.flValue[1] = 1200.0f;
    view.flValue[2] = -700.0f;
    std::memcpy(&gStatus.PartyCameraView, &view, sizeof(view));
    gStatus.uiLastLevelEntryTime = 77;
    gStatus.uiGameSeconds = 9000;
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, true));
    EXPECT_EQ(m_notBuilt.Calls("Level.FindTrigger"), 0u);
    EXPECT_EQ(m_notBuilt.Calls("Conversation.LevelEntryEvents"), 0u);
    // Restoring is no entry: the saved entry time stands.
    EXPECT_EQ(UINT32{gStatus.uiLastLevelEntryTime}, 77u);
    float position[3] = {};
    GetWorldCameraPosition(GetWorld(), position);
    EXPECT_FLOAT_EQ(position[0], 1500.0f);
    EXPECT_FLOAT_EQ(position[2], -700.0f);
}

TEST_F(LoadLevelTest, AReloadInPlaceKeepsTheCameraAnglesAndPositionTwice)
{
    ASSERT_TRUE(ChangeLevel(DEMO_LEVEL, ENTRY));
    const float wantedPosition[3] = {2000.0f, 1100.0f, 3000.0f};
    SetWorldCameraPosition(GetWorld(), wantedPosition);
    float heading[6] = {0.75f};
    float pitch[6] = {0.25f};
    SetGDCameraAngles(heading, pitch, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(ChangeLevel(DEMO_LEVEL, -1)) << i;
        float h[6] = {}, p[6] = {};
        GetGDCameraAngles(h, p);
        EXPECT_FLOAT_EQ(h[0], 0.75f) << i;
        EXPECT_FLOAT_EQ(p[0], 0.25f) << i;
        float position[3] = {};
        GetWorldCameraPosition(GetWorld(), position);
        EXPECT_FLOAT_EQ(position[0], wantedPosition[0]) << i;
        EXPECT_FLOAT_EQ(position[2], wantedPosition[2]) << i;
    }
}

TEST_F(LoadLevelTest, AChangeStoresTheLevelStatusAndAPlainUnloadDoesNot)
{
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    ASSERT_TRUE(UnloadLevel(""));
    EXPECT_FALSE(FileExistsOnDisk(CURRENT_GAME_PATH));

    ASSERT_TRUE(LoadLevel(DEMO_LEVEL, ENTRY, false));
    ASSERT_TRUE(ChangeLevel(DEMO_LEVEL, ENTRY));
    ASSERT_TRUE(FileExistsOnDisk(CURRENT_GAME_PATH));
    // The stored container is the one the next load reads.
    EXPECT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, DEMO_LEVEL));
    EXPECT_FALSE(m_debug.Contains("LoadLevelStatus: ERROR - no readable status of level 40"));
}

TEST_F(LoadLevelTest, AMissingLevelFailsTheLoadWithItsMessage)
{
    EXPECT_FALSE(LoadLevel(0, ENTRY, false));
    EXPECT_TRUE(m_debug.Contains("LoadLevel: ERROR - LevelFilesExist failed for level 0"));
    EXPECT_EQ(GetCurrentLevel(), NO_LEVEL);
    EXPECT_EQ(GetSkyWorld(), nullptr);
}

// The fatal text a load ends in, "" when it ends normally.
std::string FatalTextOfLoad(INT32 iLevel)
{
    try
    {
        LoadLevel(iLevel, ENTRY, false);
    }
    catch (const FatalThrown& e)
    {
        // The game ends here; the test clears what the load had made.
        UnloadLevel("");
        UnloadSky();
        return e.what();
    }
    return "";
}

// Files of another version or damaged end the game with the readers' own
// messages; a sky that is missing falls back to the default sky.
TEST_F(LoadLevelTest, ADamagedLevelOrSkyEndsWithTheReadersMessages)
{
    const std::filesystem::path demo = s_pDir->Path() / "Levels" / "Spare14";
    const std::filesystem::path spare = s_pDir->Path() / "Levels" / "Spare15";
    std::filesystem::create_directories(spare);
    std::filesystem::copy(demo / "Bitmaps", spare / "Bitmaps",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(demo / "DefaultSky.lvl", spare / "DefaultSky.LVL");
    s_pDir->WriteFile("Levels/Spare15/Spare15.oct", std::string("not an octree"));
    s_pDir->WriteFile("Levels/Spare15/Spare15.pvl", std::string("not a level"));
    EXPECT_NE(FatalTextOfLoad(41).find("EXE OUT OF DATE"), std::string::npos);

    // The demo level's octree with a damaged level file.
    std::filesystem::copy_file(demo / "Spare14.oct", spare / "Spare15.oct",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(FatalTextOfLoad(41).find("ReadLevel: "), std::string::npos);
    s_asserts.clear();

    // The sky missing: the default sky is taken, and here it is damaged.
    std::filesystem::remove(spare / "DefaultSky.LVL");
    s_pDir->WriteFile("Levels/Test/DefaultSky.LVL", std::string("not a sky"));
    m_debug.Clear();
    const std::string text = FatalTextOfLoad(41);
    EXPECT_TRUE(!text.empty() ||
                m_debug.Contains("LoadSky: ERROR - LoadWorld/Sky for level 41 failed"))
        << ::testing::PrintToString(m_debug.Lines());
    EXPECT_TRUE(m_debug.Contains("Levels\\Test\\DefaultSky") || !text.empty());
    s_asserts.clear();
    gStatus.iCurrentLevel = NO_LEVEL;
    std::filesystem::remove_all(spare);
    std::filesystem::remove(s_pDir->Path() / "Levels" / "Test" / "DefaultSky.LVL");
}
} // namespace
