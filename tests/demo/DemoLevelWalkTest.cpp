// The party walking through the compiled demo level, frame by frame, with
// the movement requests the movement keys make (the main screen that turns
// keys into them is not built): the octree file and its collision data are
// the ones the compiler wrote, read back by the octree's own reader. The
// frame-step timer runs on the fake clock: 50 ms frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelSupport.h"
#include "demo/DemoLevels.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "platform/FileManager.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

namespace
{
using demotest::UNITS;

constexpr UINT32 FRAME_MS = 50;
constexpr float EYE = 1000.0f; // eye height above the floor
constexpr float HEADING_PLUS_Z = 0.0f;
constexpr float HEADING_PLUS_X = TWO_PI / 4;
constexpr float HEADING_PLUS_X_PLUS_Z = TWO_PI / 8;
// The wall is met 150 units closer than a floor: 350 before its plane.
constexpr float WALL_STOP = 350.0f;
constexpr UINT32 PARTY_HP = 200;
const char FALL_MESSAGE[] = "MainScreen.MGSTextBoxAddMessage";

// The compiled level, shared by the tests (compiling is the slow part).
class DemoLevelWalk : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_pDir = new fixtures::TempDir();
        s_level = demotest::WriteDemoLevel(*s_pDir);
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
        InstallTimer();
        InstallCamera();
        m_fakes.combat.onAnyCharActionPending = [] { return true; };
        m_fakes.level.onTriggerState = [](Trigger*) { return 0; };
        gfWalkMode = 1;
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        gfDeveloperGhost = 0;
        LeaveLowGravity();
        LoadLevel();
    }

    void TearDown() override
    {
        FreePartyMovement();
        m_pTree.reset();
        m_pGameData.reset();
        gpOctree = nullptr;
        gpGameData = nullptr;
        SetGameDirectory("");
    }

    void LoadLevel()
    {
        fixtures::ExpectNotBuilt notBuilt({"Octree.ReadRegionLinks", "Octree.ReadSamplePoints"});
        GameData* pGameData = nullptr;
        m_pTree = std::make_unique<Octree>(demotest::OCT_PATH.c_str(), &pGameData);
        m_pGameData.reset(pGameData);
        ASSERT_FALSE(m_pTree->Failed());
        ASSERT_NE(m_pGameData, nullptr);
        ASSERT_EQ(gpOctree, m_pTree.get());
    }

    void InstallTimer()
    {
        auto& level = m_fakes.level;
        level.onCreateFrameStepTimer = [] { return true; };
        level.onFrameStepTimerFlags = [] { return 0u; };
        level.onIsGameTimePaused = [this] { return m_fPaused; };
        level.onPauseGameTime = [this]
        {
            m_fPaused = true;
            return true;
        };
        level.onResumeGameTime = [this] { m_fPaused = false; };
        level.onStepFrameStepTimer = [this]
        {
            const UINT32 now = m_clock.Now();
            m_flFraction = std::min(2.0f, float(now - m_uiLastTicks) / 100.0f);
            m_uiLastTicks = now;
            if (gfFirstPartyStep)
                m_flFraction = 0.0f;
            m_flAccumulated += m_flFraction;
            return m_flFraction;
        };
        level.onFrameStepTimerLastFraction = [this] { return m_flFraction; };
        level.onFrameStepTimerAccumulated = [this] { return m_flAccumulated; };
        level.onPlayFootstepSound = [](INT32, INT32, INT32) { return 1; };
    }

    void InstallCamera()
    {
        m_fakes.render.onGDCameraHeadingMatrix = [this](float* p)
        {
            Matrix3 m;
            m.SetIdentity().RotateY(m_flHeading);
            for (int i = 0; i < 9; ++i)
                p[i] = m.m[i / 3][i % 3];
        };
    }

    // The eye above a floor point given in metres.
    static Vector3 EyeAt(float x, float floorY, float z)
    {
        return {x * UNITS, floorY * UNITS + EYE, z * UNITS};
    }

    void Start(const Vector3& at, float flHeading)
    {
        m_flHeading = flHeading;
        eye = at;
        Frame(0);
        Frames(0, 6); // settled on the floor
    }

    void Frame(UINT32 ulInput)
    {
        m_clock.Advance(FRAME_MS);
        StepFrameTimer();
        float aflHeading[9];
        Matrix3 rotation;
        rotation.SetIdentity();
        TrackRotation(ulInput, &rotation, aflHeading);
        Vector3 d{0, 0, 0};
        if (TrackMovement(m_pGameData.get(), ulInput, eye, &d, aflHeading))
            eye.AddInPlace(d);
    }

    void Frames(UINT32 ulInput, int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame(ulInput);
    }

    static fixtures::TempDir* s_pDir;
    static DemoLevelSource s_level;
    static bool s_fCompiled;
    static std::string s_error;

    fixtures::ServiceFakes m_fakes;
    fixtures::FakeClock m_clock{0};
    fixtures::AssertionsThrow m_asserts;
    std::unique_ptr<Octree> m_pTree;
    std::unique_ptr<GameData> m_pGameData;
    UINT32 m_uiLastTicks = 0;
    bool m_fPaused = false;
    float m_flFraction = 0.0f;
    float m_flAccumulated = 0.0f;
    float m_flHeading = 0.0f;
    Vector3 eye{0, 0, 0};
};

fixtures::TempDir* DemoLevelWalk::s_pDir = nullptr;
DemoLevelSource DemoLevelWalk::s_level;
bool DemoLevelWalk::s_fCompiled = false;
std::string DemoLevelWalk::s_error;

TEST_F(DemoLevelWalk, ThePartyStandsAtTheNamedStartOnTheHallFloor)
{
    const DemoNamedPosition* pStart = FindDemoPosition(s_level, "START");
    ASSERT_NE(pStart, nullptr);
    bool fFound = false;
    const Vector3 at{pStart->position[0] * UNITS, 3000.0f, pStart->position[2] * UNITS};
    EXPECT_NEAR(GroundHeightAt(at, &fFound), pStart->position[1] * UNITS, 1.0f);
    EXPECT_TRUE(fFound);
    Start(EyeAt(pStart->position[0], pStart->position[1], pStart->position[2]), HEADING_PLUS_Z);
    EXPECT_NEAR(eye.y, EYE, 2.0f);
    EXPECT_NEAR(eye.x, pStart->position[0] * UNITS, 1.0f);
    EXPECT_NEAR(eye.z, pStart->position[2] * UNITS, 1.0f);
    EXPECT_EQ(gfPartySettled, 1);
}

TEST_F(DemoLevelWalk, WalkingDownTheCorridorStopsAtItsEndWall)
{
    Start(EyeAt(12, 0, 5), HEADING_PLUS_X);
    Frames(INPUT_FORWARD, 80);
    EXPECT_NEAR(eye.x, 17 * UNITS - WALL_STOP, 12.0f);
    EXPECT_NEAR(eye.z, 5 * UNITS, 1.0f);
    const float x = eye.x;
    Frames(INPUT_FORWARD, 10);
    EXPECT_NEAR(eye.x, x, 0.5f);
}

TEST_F(DemoLevelWalk, WalkingIntoTheEndWallAtAnAngleSlidesRoundTheBend)
{
    Start(EyeAt(15.5f, 0, 4.5f), HEADING_PLUS_X_PLUS_Z);
    Frames(INPUT_FORWARD, 60);
    // Along the end wall and on into the corridor's north leg.
    EXPECT_LT(eye.x, 17 * UNITS - WALL_STOP + 12.0f);
    EXPECT_GT(eye.x, 16 * UNITS);
    EXPECT_GT(eye.z, 8 * UNITS);
}

TEST_F(DemoLevelWalk, ClimbingTheRampTheEyeFollowsTheFloor)
{
    Start(EyeAt(15.5f, 0, 7), HEADING_PLUS_Z);
    // The ramp rises 1.5 m over z 8..12; the eye keeps its height above it.
    for (int i = 0; i < 200 && eye.z < 14 * UNITS; ++i)
    {
        Frame(INPUT_FORWARD);
        const float z = eye.z / UNITS;
        const float floor = std::clamp((z - 8) / 4, 0.0f, 1.0f) * 1.5f * UNITS;
        if (z > 8.5f && z < 11.5f)
        {
            EXPECT_NEAR(eye.y - EYE, floor, 150.0f) << "at z " << z;
        }
    }
    ASSERT_GE(eye.z, 14 * UNITS);
    Frames(0, 20);
    EXPECT_NEAR(eye.y, 1.5f * UNITS + EYE, 5.0f);
}

TEST_F(DemoLevelWalk, ThePillarStopsThePartyThatWalksAtIt)
{
    // The pillar stands at x 4.5..5.5, z 4.5..5.5.
    Start(EyeAt(5, 0, 2), HEADING_PLUS_Z);
    Frames(INPUT_FORWARD, 80);
    EXPECT_NEAR(eye.z, 4.5f * UNITS - WALL_STOP, 12.0f);
    EXPECT_NEAR(eye.x, 5 * UNITS, 1.0f);
}

TEST_F(DemoLevelWalk, WalkingIntoThePitFallsToItsFloorAndHurtsTheParty)
{
    // One member in the party, with hit points to lose.
    GameStatus saved = gStatus;
    gStatus.Char = nullptr;
    gStatus.XChar = nullptr;
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    InitBlankCharacter(&gStatus.Char[0]);
    gStatus.Char[0].fInParty = 1;
    gStatus.Char[0].uiHPMax = gStatus.Char[0].uiHP = PARTY_HP;
    gStatus.XChar[0].fOccupied = 1;
    gStatus.fGodMode = 0;

    // The pit: x 1..4, z 6..9, 8 m deep. Walk to above its middle, let go.
    Start(EyeAt(2.5f, 0, 4), HEADING_PLUS_Z);
    m_fakes.log.Clear();
    for (int i = 0; i < 100 && eye.z < 7.5f * UNITS; ++i)
        Frame(INPUT_FORWARD);
    Frames(0, 60);
    EXPECT_NEAR(eye.y, -8 * UNITS + EYE, 5.0f);
    EXPECT_GT(eye.z, 6 * UNITS);
    EXPECT_LT(eye.z, 9 * UNITS);
    EXPECT_EQ(m_fakes.log.Count(FALL_MESSAGE), 1u);
    const UINT32 uiHP = gStatus.Char[0].uiHP;
    FreeStatusChars(&gStatus);
    gStatus = saved;
    EXPECT_LT(uiHP, PARTY_HP);
}

// A fixed walk from beside the pillar: down the corridor, running round the
// bend, up the ramp and a step aside.
TEST_F(DemoLevelWalk, AFixedWalkEndsAtTheSamePlaceOnEveryRun)
{
    struct Step
    {
        UINT32 ulInput;
        float flHeading;
        int iFrames;
    } const walk[] = {
        {INPUT_FORWARD, HEADING_PLUS_X, 60},
        {INPUT_FORWARD | INPUT_RUN, HEADING_PLUS_X_PLUS_Z, 40},
        {INPUT_FORWARD, HEADING_PLUS_Z, 50},
        {INPUT_LEFT, HEADING_PLUS_Z, 10},
        {0, HEADING_PLUS_Z, 10},
    };
    std::vector<Vector3> ends;
    for (int run = 0; run < 2; ++run)
    {
        FreePartyMovement();
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        Start(EyeAt(6.5f, 0, 5), HEADING_PLUS_X);
        for (const Step& step : walk)
        {
            m_flHeading = step.flHeading;
            Frames(step.ulInput, step.iFrames);
        }
        ends.push_back(eye);
    }
    EXPECT_EQ(std::memcmp(&ends[0], &ends[1], sizeof(Vector3)), 0)
        << ends[0].x << " " << ends[0].y << " " << ends[0].z << " against " << ends[1].x << " "
        << ends[1].y << " " << ends[1].z;
    // The walk got out of the hall and into the corridor.
    EXPECT_GT(ends[0].x, 10 * UNITS);
}
} // namespace
