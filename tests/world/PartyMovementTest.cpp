// The party walking through the shared test world: a floor at height 0 over
// 0..5000 on x and z, a wall at x = 2500 facing -x (0..1500 high), a door
// panel at z = 4000 facing -z over x 500..1500, a trigger plane across z =
// 2500 over x 0..2000 and an environment box over x 3000..4500, z 500..2000.
// The frame-step timer is driven by the fake clock: 50 ms frames give a
// frame fraction of 0.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "QueryWorld.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "platform/FileManager.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

namespace
{
constexpr float CELL = 1000.0f;
constexpr UINT32 FRAME_MS = 50;
constexpr float EYE = 1000.0f;
constexpr float STANDARD_COLLIDE = 500.0f;
// Fall damage tells the party in the message box.
const char FALL_MESSAGE[] = "MainScreen.MGSTextBoxAddMessage";

// The frame-step timer, game time and the party camera as the tests see them.
class PartyWorld : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        InstallTimer();
        InstallCamera();
        m_fakes.combat.onAnyCharActionPending = [] { return true; };
        m_fakes.level.onTriggerState = [](Trigger*) { return 0; };
        m_fakes.level.onFireTrigger = [this](Trigger*, INT32 iSide) { fires.push_back(iSide); };
        m_fakes.level.onTriggerOnLeave = [this](Trigger*) { ++leaves; };
        ResetSwitches();
    }

    void TearDown() override
    {
        m_world = {};
        m_pGD.reset();
        FreePartyMovement();
        gpOctree = nullptr;
        ResetSwitches();
        SetGameDirectory("");
    }

    static void ResetSwitches()
    {
        gfWalkMode = 1;
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        gfDeveloperGhost = 0;
        LeaveLowGravity();
    }

    void InstallTimer()
    {
        auto& level = m_fakes.level;
        level.onCreateFrameStepTimer = [] { return true; };
        level.onFrameStepTimerFlags = [this] { return timerFlags; };
        level.onIsGameTimePaused = [this] { return gameTimePaused; };
        level.onPauseGameTime = [this]
        {
            gameTimePaused = true;
            return true;
        };
        level.onResumeGameTime = [this] { gameTimePaused = false; };
        level.onStepFrameStepTimer = [this]
        {
            UINT32 now = m_clock.Now();
            fraction = std::min(2.0f, float(now - m_lastTicks) / 100.0f);
            m_lastTicks = now;
            if (gfFirstPartyStep)
                fraction = 0.0f;
            accumulated += fraction;
            return fraction;
        };
        level.onFrameStepTimerLastFraction = [this] { return fraction; };
        level.onFrameStepTimerAccumulated = [this] { return accumulated; };
        level.onPlayFootstepSound = [this](INT32, INT32, INT32 iKind)
        {
            footsteps.push_back(iKind);
            return static_cast<INT32>(footsteps.size());
        };
    }

    void InstallCamera()
    {
        auto& render = m_fakes.render;
        render.onGDCameraHeadingMatrix = [this](float* p)
        {
            Matrix3 m;
            m.SetIdentity().RotateY(heading);
            for (int i = 0; i < 9; ++i)
                p[i] = m.m[i / 3][i % 3];
        };
        render.onSetGDCameraPositionRaw = [this](const Vector3& v) { camera = v; };
    }

    // The test world, with the trigger plane and the environment box; or
    // a world of its own.
    void LoadWorld(const std::vector<UINT8>& kgd = fixtures::KgdBytes())
    {
        m_dir.WriteFile("level.kgd", kgd);
        m_pGD = ReadGameData("level.kgd", true);
        ASSERT_TRUE(m_pGD);
        const Vector3 quad[4] = {{0, 0, 5}, {0, 2, 5}, {4, 2, 5}, {4, 0, 5}};
        ASSERT_TRUE(m_pGD->AddTriggerPlaneFromQuad(quad));
        std::vector<Vector3> box;
        for (const auto& c : fixtures::BoxCorners({6, 0, 1}, {9, 3, 4}))
            box.push_back({c[0], c[1], c[2]});
        INT32 iDirection = 7;
        ASSERT_TRUE(m_pGD->AddEnvironBox(box.data(), 0.5f, 2.0f, &iDirection));
        ASSERT_TRUE(m_pGD->CompileGameData());
        // The standard collide distance of the levels' surfaces.
        for (GDSurface& surface : m_pGD->m_pSurfaces)
            if (!(surface.ulFlags & (GDS_TRIGGER | GDS_ENVIRON)))
                surface.flCollideDistance = STANDARD_COLLIDE;
        m_world = worldtest::BuildQueryWorld(m_pGD.get(), CELL);
        // A trigger object for the plane (the tests only count its calls).
        for (auto& pTrigger : m_pGD->m_ppTriggers)
            pTrigger = reinterpret_cast<Trigger*>(&m_triggerStandIn);
    }

    // The first frame creates the movement record and starts game time.
    void Start(const Vector3& at)
    {
        eye = at;
        Frame(0);
    }

    // One frame of input: the timer steps, the camera turns, the party moves.
    bool Frame(UINT32 ulInput)
    {
        m_clock.Advance(frameMs);
        StepFrameTimer();
        float aflHeading[9];
        Matrix3 rotation;
        rotation.SetIdentity();
        TrackRotation(ulInput, &rotation, aflHeading);
        Vector3 d{0, 0, 0};
        bool fMoved = TrackMovement(m_pGD.get(), ulInput, eye, &d, aflHeading);
        if (fMoved)
            eye.AddInPlace(d);
        lastDisplacement = d;
        return fMoved;
    }

    void Frames(UINT32 ulInput, int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame(ulInput);
    }

    float HorizontalSpeed() const
    {
        const Vector3& v = gpMovement->vVelocity;
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    fixtures::FakeClock m_clock{0};
    fixtures::AssertionsThrow m_asserts;
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_world;
    int m_triggerStandIn = 0;
    UINT32 m_lastTicks = 0;

    UINT32 frameMs = FRAME_MS;
    UINT32 timerFlags = 0;
    bool gameTimePaused = false;
    float fraction = 0.0f;
    float accumulated = 0.0f;
    float heading = 0.0f;
    Vector3 eye{0, 0, 0};
    Vector3 camera{0, 0, 0};
    Vector3 lastDisplacement{0, 0, 0};
    std::vector<INT32> footsteps;
    std::vector<INT32> fires;
    int leaves = 0;
};

// ---- the velocity model, in free flight (no collision) -----------------------

TEST_F(PartyWorld, FirstStepPausesGameTimeAndTheStepItselfResumesIt)
{
    Start({1000, EYE, 1000});
    ASSERT_NE(gpMovement, nullptr);
    EXPECT_EQ(gpMovement->flStepDistance, 1800.0f); // -2000 until a step stands still
    EXPECT_EQ(m_fakes.log.Count("Level.PauseGameTime"), 1u);
    EXPECT_EQ(m_fakes.log.Count("Level.ResumeGameTime"), 1u);
    EXPECT_FALSE(gameTimePaused);
    EXPECT_EQ(gfFirstPartyStep, 0);
    // A later pause of game time stops the party.
    gameTimePaused = true;
    Frames(INPUT_FORWARD, 3);
    EXPECT_EQ(eye.z, 1000.0f);
    EXPECT_EQ(m_fakes.log.Count("Level.ResumeGameTime"), 1u);
}

TEST_F(PartyWorld, InputAccelerationCombinesAndCancelsInPartyAxes)
{
    gfWalkMode = 0;
    Start({1000, EYE, 1000});
    Frame(0); // game time runs again
    struct Case
    {
        UINT32 ulInput;
        Vector3 expected;
    } cases[] = {
        {INPUT_FORWARD | INPUT_RIGHT, {375, 0, 375}},
        {INPUT_FORWARD | INPUT_BACK, {0, 0, 0}},
        {INPUT_LEFT, {-375, 0, 0}},
        {INPUT_UP, {0, 375, 0}},
    };
    for (const Case& c : cases)
    {
        StopPartyVelocity();
        heading = 0.0f;
        Frame(c.ulInput);
        // The record keeps the world-axis acceleration until the step end
        // clears it; the velocity shows the direction.
        Vector3 v = gpMovement->vVelocity;
        if (c.expected.LengthSquared() == 0.0f)
            EXPECT_LT(v.Length(), 1.0f) << c.ulInput;
        else
        {
            Vector3 e = c.expected;
            EXPECT_GT(Vector3Dot(v, e), 0.99f * v.Length() * e.Length()) << c.ulInput;
        }
    }
}

TEST_F(PartyWorld, ZeroFrameFractionDoesNotMove)
{
    Start({1000, EYE, 1000});
    Frame(0);
    m_clock.Advance(0);
    // Two steps of the timer in one tick: the second measures nothing.
    StepFrameTimer();
    float aflHeading[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vector3 d{5, 5, 5};
    EXPECT_FALSE(TrackMovement(m_pGD.get(), INPUT_FORWARD, eye, &d, aflHeading));
    EXPECT_EQ(gpMovement->vVelocity.Length(), 0.0f);
    EXPECT_EQ(gpMovement->vDisplacement.Length(), 0.0f);
}

TEST_F(PartyWorld, ThePositionBeforeTheLastStepThatMovedIsKept)
{
    gfWalkMode = 0;
    Start({1000, EYE, 1000});
    Vector3 saved{0, 0, 0};
    // Settling on the spot is no step yet.
    EXPECT_FALSE(SavedCameraPosition(&saved));
    Frames(INPUT_FORWARD, 3);
    const Vector3 before = eye;
    ASSERT_TRUE(Frame(INPUT_FORWARD));
    ASSERT_TRUE(SavedCameraPosition(&saved));
    EXPECT_EQ(saved.z, before.z);
    EXPECT_LT(saved.z, eye.z);
    // Frames that do not move leave it where the last step began.
    Frames(0, 20);
    ASSERT_FALSE(DidPartyMoveLastUpdate());
    const Vector3 stood = eye;
    Frames(0, 3);
    ASSERT_TRUE(SavedCameraPosition(&saved));
    EXPECT_LT(saved.z, stood.z);
}

TEST_F(PartyWorld, WalkingReachesWalkSpeedAndBrakesByGrip)
{
    gfWalkMode = 0;
    Start({1000, EYE, 1000});
    Frames(INPUT_FORWARD, 40);
    EXPECT_NEAR(HorizontalSpeed(), 375.0f, 0.5f);
    EXPECT_NEAR(gpMovement->vVelocity.z, 375.0f, 0.5f);
    // Released: each step loses grip x fraction x traction of its speed.
    Frame(0);
    EXPECT_NEAR(HorizontalSpeed(), 375.0f - 112.5f * 0.5f, 0.5f);
    Frame(0);
    EXPECT_NEAR(HorizontalSpeed(), 375.0f - 2 * 112.5f * 0.5f, 0.5f);
    Frames(0, 5);
    EXPECT_EQ(HorizontalSpeed(), 0.0f);
    EXPECT_FALSE(DidPartyMoveLastUpdate());
}

// However short the frames, a party that starts from rest on the floor
// walks off and covers about the same ground in the same time, reaching the
// walk speed of 375 a step (3750 a second).
TEST_F(PartyWorld, ThePartyStartsWalkingAtEveryFrameLength)
{
    constexpr UINT32 WALK_MS = 800;
    std::vector<float> walked;
    for (const UINT32 uiFrameMs : {1u, 2u, 4u, 16u, 66u})
    {
        SCOPED_TRACE(uiFrameMs);
        LoadWorld();
        frameMs = uiFrameMs;
        Start({200, EYE, 500});
        Frames(0, int(200 / uiFrameMs)); // settle on the floor
        const float z = eye.z;
        Frames(INPUT_FORWARD, int(WALK_MS / uiFrameMs));
        walked.push_back(eye.z - z);
        EXPECT_NEAR(HorizontalSpeed(), 375.0f, 1.0f);
        EXPECT_NEAR(eye.x, 200.0f, 1.0f);
        EXPECT_NEAR(eye.y, EYE, 2.0f);
        FreePartyMovement();
        m_pGD.reset();
        ResetSwitches();
    }
    // 0.8 s at 3750 a second, less the third of a second it takes to get
    // up to speed.
    for (size_t i = 0; i < walked.size(); ++i)
    {
        EXPECT_GT(walked[i], 2000.0f) << i;
        EXPECT_LT(walked[i], 3000.0f) << i;
        EXPECT_NEAR(walked[i], walked[3], 0.05f * walked[3]) << i;
    }
    // Flying without the floor's collision, the same.
    gfWalkMode = 0;
    frameMs = 1;
    Start({1000, EYE, 1000});
    Frames(INPUT_FORWARD, 500);
    EXPECT_NEAR(HorizontalSpeed(), 375.0f, 1.0f);
    EXPECT_GT(eye.z, 1000.0f + 1000.0f);
}

TEST_F(PartyWorld, RunningKeepsRunSpeedUntilSlowedToWalkSpeed)
{
    gfWalkMode = 0;
    Start({1000, EYE, 1000});
    Frames(INPUT_FORWARD | INPUT_RUN, 60);
    EXPECT_NEAR(HorizontalSpeed(), 750.0f, 0.5f);
    EXPECT_TRUE(MovementFlag100());
    // The first frame after the release gets no acceleration and brakes.
    Frame(INPUT_FORWARD);
    EXPECT_NEAR(HorizontalSpeed(), 750.0f - 56.25f, 0.5f);
    EXPECT_EQ(gfPartyRunState, 1);
    int iFrames = 0;
    while (gfPartyRunState && iFrames++ < 50)
        Frame(INPUT_FORWARD);
    EXPECT_EQ(gfPartyRunState, 0);
    Frames(INPUT_FORWARD, 5);
    EXPECT_LE(HorizontalSpeed(), 375.0f + 0.01f);
}

TEST_F(PartyWorld, FreeFlightRisesAtMost375)
{
    gfWalkMode = 0;
    Start({1000, EYE, 1000});
    Frames(INPUT_UP, 40);
    EXPECT_NEAR(gpMovement->vVelocity.y, 375.0f, 0.5f);
    EXPECT_GT(eye.y, EYE + 1000.0f);
}

// ---- walking in the collision world ---------------------------------------------

TEST_F(PartyWorld, StandingPartySettlesOnTheFloor)
{
    LoadWorld();
    Start({1000, EYE, 1000});
    Frames(0, 10);
    EXPECT_NEAR(eye.y, EYE, 1.0f);
    EXPECT_TRUE(MovementFlag10());
    EXPECT_EQ(gfPartySettled, 1);
    EXPECT_EQ(gpEnviron->ucOnFloor, 1);
    EXPECT_NEAR(gpEnviron->vDrift.Length(), 0.0f, 1e-3f);
    // The pull of gravity against the floor is no move.
    EXPECT_FALSE(DidPartyMoveLastUpdate());
    EXPECT_EQ(camera.LengthSquared(), 0.0f);
}

TEST_F(PartyWorld, WalkingStraightIntoTheWallStopsDead)
{
    LoadWorld();
    heading = TWO_PI / 4; // facing +x, toward the wall
    Start({1500, EYE, 1000});
    Frames(INPUT_FORWARD, 80);
    // The wall is met 150 units closer than a floor: 350 before the plane.
    EXPECT_NEAR(eye.x, 2500.0f - 350.0f, 12.0f);
    EXPECT_NEAR(eye.z, 1000.0f, 1.0f);
    float x = eye.x;
    Frames(INPUT_FORWARD, 10);
    EXPECT_NEAR(eye.x, x, 0.5f);
}

TEST_F(PartyWorld, WalkingAtAnAngleSlidesAlongTheWall)
{
    LoadWorld();
    heading = TWO_PI / 8; // +x and +z
    Start({1700, EYE, 500});
    Frames(INPUT_FORWARD, 15);
    float z = eye.z;
    EXPECT_LT(eye.x, 2500.0f - 330.0f);
    Frames(INPUT_FORWARD, 10);
    EXPECT_GT(eye.z, z + 100.0f); // it keeps going along the wall
    EXPECT_LT(eye.x, 2500.0f - 330.0f);
    EXPECT_NEAR(eye.y, EYE, 2.0f);
}

TEST_F(PartyWorld, FootstepComes200UnitsAfterAStopThenEvery2000)
{
    LoadWorld();
    Start({500, EYE, 200});
    Frames(0, 4); // settle
    footsteps.clear();
    float z0 = eye.z;
    int iSteps = 0;
    while (footsteps.empty() && iSteps++ < 200)
        Frame(INPUT_FORWARD);
    // The record starts at -2000; the stop frames set it to 1800 first, so
    // the first step comes 200 units after the walk starts.
    EXPECT_GE(eye.z - z0, 200.0f);
    EXPECT_LT(eye.z - z0, 200.0f + 190.0f); // within the frame that passed it
    EXPECT_EQ(m_fakes.log.Count("Combat.MakePartyNoise"), 1u);
    footsteps.clear();
    float z1 = eye.z;
    while (footsteps.empty() && iSteps++ < 400)
        Frame(INPUT_FORWARD);
    EXPECT_NEAR(eye.z - z1, 2000.0f, 200.0f);
}

TEST_F(PartyWorld, FallingDamageOnlyAboveTheThreshold)
{
    struct Case
    {
        float flHeight;
        bool fLowGravity;
        bool fDamage;
    } cases[] = {
        {400.0f, false, false},
        {6000.0f, false, true},
        {6000.0f, true, false},
    };
    for (const Case& c : cases)
    {
        LoadWorld();
        Start({1000, EYE, 1000});
        Frames(0, 6); // settled on the floor
        ASSERT_EQ(gfPartySettled, 1);
        if (c.fLowGravity)
            EnterLowGravity();
        eye.y = EYE + c.flHeight;
        m_fakes.log.Clear();
        Frames(0, 60);
        EXPECT_NEAR(eye.y, EYE, 2.0f) << c.flHeight;
        bool fDamaged = m_fakes.log.Count(FALL_MESSAGE) > 0;
        EXPECT_EQ(fDamaged, c.fDamage) << c.flHeight << " low " << c.fLowGravity;
        LeaveLowGravity();
        m_world = {};
        m_pGD.reset();
        FreePartyMovement();
    }
}

TEST_F(PartyWorld, ALandingUnderStrongGravityHurtsOnce)
{
    LoadWorld();
    Start({1000, EYE, 1000});
    Frames(0, 6);
    ASSERT_EQ(gfPartySettled, 1);
    gpEnviron->vGravity.y *= 2.0f;
    eye.y = EYE + 6000.0f;
    m_fakes.log.Clear();
    Frames(0, 60);
    EXPECT_NEAR(eye.y, EYE, 2.0f);
    EXPECT_EQ(m_fakes.log.Count(FALL_MESSAGE), 1u);
}

TEST_F(PartyWorld, LandingFromAHeightPlaysTheLandingSound)
{
    LoadWorld();
    Start({1000, EYE + 3000.0f, 1000});
    Frames(0, 40);
    EXPECT_NE(std::find(footsteps.begin(), footsteps.end(), FOOTSTEP_LANDING), footsteps.end());
}

TEST_F(PartyWorld, CombatMoveHaltsWhenTheBudgetIsUsed)
{
    LoadWorld();
    Start({500, EYE, 200});
    Frames(0, 4);
    StartPartyMoveBudget(1000.0f, false, false);
    m_fakes.combat.onCombatPartyMoveInProgress = [] { return true; };
    float z0 = eye.z;
    int i = 0;
    while (!IsPartyMovementHalted() && i++ < 200)
        Frame(INPUT_FORWARD);
    ASSERT_TRUE(IsPartyMovementHalted());
    EXPECT_GT(eye.z - z0, 1000.0f); // the step beyond the budget is still moved
    EXPECT_LT(eye.z - z0, 1000.0f + 200.0f);
    EXPECT_EQ(m_fakes.log.Count("Combat.UpdateCombatPartyMove"), 1u);
    float z = eye.z;
    Frames(INPUT_FORWARD, 5);
    EXPECT_EQ(eye.z, z);
    float flWalked = 0, flRun = 0;
    float flTotal = gStatus.flWalkDistance;
    EXPECT_TRUE(TakePartyDistances(&flWalked, &flRun));
    EXPECT_GT(flWalked, 1000.0f);
    EXPECT_EQ(flRun, 0.0f);
    EXPECT_FLOAT_EQ(gStatus.flWalkDistance, flTotal + flWalked);
    ClearPartyMovementHolds();
    EXPECT_FALSE(IsPartyMovementHalted());
}

TEST_F(PartyWorld, CrossingTheTriggerPlaneFiresOnceAndLeavingRunsTheHandler)
{
    LoadWorld();
    Start({1000, EYE, 1500});
    Frames(0, 4);
    Frames(INPUT_FORWARD, 30); // through z = 2500 and on
    ASSERT_GT(eye.z, 3000.0f);
    EXPECT_EQ(fires.size(), 1u);
    EXPECT_GE(leaves, 1);
}

TEST_F(PartyWorld, EnteringTheEnvironmentBoxSwitchesEnvironments)
{
    LoadWorld();
    GD_Environ* pFirst = gpEnviron;
    heading = TWO_PI / 2; // facing -z
    Start({3700, EYE, 2800});
    Frames(0, 4);
    ASSERT_EQ(gpEnviron, pFirst);
    Frames(INPUT_FORWARD, 12); // into the box through its z = 2000 face
    EXPECT_NE(gpEnviron, pFirst);
    EXPECT_EQ(gpEnviron, m_pGD->m_ppEnvirons[1].get());
}

TEST_F(PartyWorld, WalkingPastTheBoundsWrapsToTheOtherSide)
{
    LoadWorld();
    Start({-100, EYE, 1000});
    EXPECT_NEAR(eye.x, -100.0f + 5000.0f, 1.0f);
    EXPECT_EQ(gStatus.fPartyLost, 0);
}

TEST_F(PartyWorld, FallingBelowTheBoundsLosesTheParty)
{
    LoadWorld();
    gStatus.fPartyLost = 0;
    Start({1000, -500, 1000});
    EXPECT_EQ(gStatus.fPartyLost, 1);
    gStatus.fPartyLost = 0;
}

TEST_F(PartyWorld, WalkModeOffFliesThroughTheWall)
{
    LoadWorld();
    gfWalkMode = 0;
    heading = TWO_PI / 4;
    Start({1500, EYE, 1000});
    Frames(INPUT_FORWARD, 40);
    EXPECT_GT(eye.x, 2600.0f);
}

// A floor with two walls meeting in an inner corner at x = z = 2500.
std::vector<UINT8> CornerWorld()
{
    fixtures::KgdList plain;
    plain.vertices = {
        {0, 0, 0}, {0, 0, 10}, {10, 0, 0}, {10, 0, 10}, // floor
        {5, 0, 0}, {5, 0, 10}, {5, 3, 0},  {5, 3, 10},  // wall facing -x
        {0, 0, 5}, {0, 3, 5},  {10, 0, 5}, {10, 3, 5},  // wall facing -z
    };
    auto face = [](INT32 a, INT32 b, INT32 c, INT32 iKind)
    {
        fixtures::KgdFace f;
        f.corners = {a, b, c};
        f.iKind = iKind;
        return f;
    };
    plain.faces = {face(0, 1, 2, 1), face(2, 1, 3, 1),  face(4, 5, 6, 0),
                   face(6, 5, 7, 0), face(8, 9, 10, 0), face(10, 9, 11, 0)};
    plain.box = {0, 0, 0, 10, 3, 10};
    return fixtures::KgdFileBytes(plain, fixtures::KgdList{});
}

TEST_F(PartyWorld, WalkingIntoAnInnerCornerFollowsTheWallAndStopsInTheCorner)
{
    LoadWorld(CornerWorld());
    heading = 0.6f; // mostly +z, some +x: meets the x wall first
    Start({1900, EYE, 900});
    Frames(INPUT_FORWARD, 20);
    EXPECT_NEAR(eye.x, 2500.0f - 350.0f, 15.0f); // along the first wall
    EXPECT_NEAR(eye.z, 2500.0f - 350.0f, 15.0f); // up to the second
    Vector3 corner = eye;
    Frames(INPUT_FORWARD, 10);
    EXPECT_NEAR(eye.x, corner.x, 1.0f);
    EXPECT_NEAR(eye.z, corner.z, 1.0f);
    EXPECT_NEAR(eye.y, EYE, 2.0f);
}

TEST_F(PartyWorld, RunningIntoTheCornerNeverPassesAWall)
{
    LoadWorld(CornerWorld());
    for (float flHeading : {0.2f, 0.785f, 1.3f})
    {
        heading = flHeading;
        Start({1500, EYE, 1500});
        Frames(0, 3);
        for (int i = 0; i < 40; ++i)
        {
            Frame(INPUT_FORWARD | INPUT_RUN);
            ASSERT_LT(eye.x, 2500.0f - 300.0f) << flHeading;
            ASSERT_LT(eye.z, 2500.0f - 300.0f) << flHeading;
        }
    }
}

// One prop: a wall across x facing -x that can move along x.
class MovingWall : public PropCollisionSource
{
  public:
    explicit MovingWall(float x, bool fFacingPlusX = false) : m_fFacingPlusX(fFacingPlusX)
    {
        Place(x);
    }
    void Place(float x)
    {
        flX = x;
        vertices = {{x, 0, 0}, {x, 0, 5000}, {x, 1500, 0}, {x, 1500, 5000}};
        if (m_fFacingPlusX)
            std::swap(vertices[1], vertices[2]);
        surfaces.clear();
        for (std::array<INT32, 3> c : {std::array<INT32, 3>{0, 1, 2}, {2, 1, 3}})
        {
            GDSurface surface = {};
            for (int k = 0; k < 3; ++k)
                surface.aiVertices[k] = c[k];
            GameData::SetupSurface(&surface, vertices.data());
            surface.flCollideDistance = STANDARD_COLLIDE;
            surface.flTraction = 1.0f;
            surfaces.push_back(surface);
        }
    }
    bool GetPropCollision(INT32 i, PropCollision* pOut) override
    {
        if (i != 0)
            return false;
        pOut->pSurfaces = surfaces.data();
        pOut->iNumSurfaces = static_cast<INT32>(surfaces.size());
        pOut->pVertices = vertices.data();
        pOut->iNumVertices = static_cast<INT32>(vertices.size());
        pOut->vMotion = motion;
        return true;
    }
    bool GetShownPropCollision(INT32 i, PropCollision* pOut) override
    {
        return GetPropCollision(i, pOut);
    }
    bool Compiling() override { return false; }
    bool IsPropClosing(INT32) override { return fClosing; }
    void ReversePropDirection(INT32) override { ++iReversed; }

    bool m_fFacingPlusX;
    bool fClosing = false;
    int iReversed = 0;
    float flX = 0.0f;
    Vector3 motion{0, 0, 0};
    std::vector<Vector3> vertices;
    std::vector<GDSurface> surfaces;
};

TEST_F(PartyWorld, PropWallStopsThePartyAndPushesItWhenItMoves)
{
    LoadWorld();
    MovingWall wall(1500.0f);
    m_pGD->pPropSource = &wall;
    const float box[6] = {0, 0, 0, 2400, 1500, 5000};
    m_world.pOctree->RegisterPropInBox(0, box);
    heading = TWO_PI / 4;
    Start({500, EYE, 1000});
    Frames(INPUT_FORWARD, 30);
    EXPECT_NEAR(eye.x, 1500.0f - 350.0f, 15.0f);
    EXPECT_GE(gpMovement->iFirstProp, 0);
    // The wall comes toward the party by 40 units a frame.
    for (int i = 0; i < 10; ++i)
    {
        wall.motion = {-40, 0, 0};
        wall.Place(wall.flX - 40.0f);
        Frame(0);
        ASSERT_LT(eye.x, wall.flX - 300.0f) << i;
    }
    EXPECT_LT(eye.x, 1500.0f - 350.0f - 300.0f);
}

TEST_F(PartyWorld, PropDrivingThePartyIntoTheWallNeverPushesItThrough)
{
    for (bool fClosing : {false, true})
    {
        LoadWorld();
        gStatus.fPartyLost = 0;
        MovingWall prop(1600.0f, true);
        prop.fClosing = fClosing;
        m_pGD->pPropSource = &prop;
        const float box[6] = {0, 0, 0, 2400, 1500, 5000};
        m_world.pOctree->RegisterPropInBox(0, box);
        Start({2150, EYE, 1000});
        Frames(0, 3);
        for (int i = 0; i < 12; ++i)
        {
            prop.motion = {40, 0, 0};
            prop.Place(prop.flX + 40.0f);
            Frame(0);
            ASSERT_LT(eye.x, 2500.0f - 300.0f) << i;
        }
        EXPECT_GT(eye.x, 2500.0f - 400.0f);
        gStatus.fPartyLost = 0;
        m_world = {};
        m_pGD.reset();
        FreePartyMovement();
    }
}

TEST_F(PartyWorld, AFastPropPushesThePartyInsteadOfPassingThrough)
{
    // The wall stands where it is after this frame's move; it comes at the
    // standing party 300 units a frame, more than the party's body reaches.
    LoadWorld();
    // A moved prop has the standing party test its place again.
    m_fakes.level.onPropRebuiltThisFrame = [] { return true; };
    MovingWall wall(1500.0f);
    m_pGD->pPropSource = &wall;
    const float box[6] = {0, 0, 0, 2400, 1500, 5000};
    m_world.pOctree->RegisterPropInBox(0, box);
    Start({500, EYE, 1000});
    Frames(0, 3);
    for (int i = 0; i < 4; ++i)
    {
        wall.motion = {-300, 0, 0};
        wall.Place(wall.flX - 300.0f);
        Frame(0);
        ASSERT_LT(eye.x, wall.flX - 300.0f) << i;
    }
    EXPECT_EQ(gStatus.fPartyLost, 0);
}

TEST_F(PartyWorld, AClosingPropAgainstThePartyAtAWallSqueezesItAndTurnsBack)
{
    // The prop closes on a party held against the wall at x = 2500: it
    // never passes through the party; the squeeze rule reverses it.
    m_fakes.level.onPropRebuiltThisFrame = [] { return true; };
    for (float flStep : {40.0f, 300.0f})
    {
        LoadWorld();
        gStatus.fPartyLost = 0;
        MovingWall prop(1600.0f, true);
        prop.fClosing = true;
        m_pGD->pPropSource = &prop;
        const float box[6] = {0, 0, 0, 2400, 1500, 5000};
        m_world.pOctree->RegisterPropInBox(0, box);
        Start({2150, EYE, 1000});
        Frames(0, 3);
        for (int i = 0; i < 30 && prop.iReversed == 0; ++i)
        {
            prop.motion = {flStep, 0, 0};
            prop.Place(prop.flX + flStep);
            Frame(0);
            ASSERT_LT(eye.x, 2500.0f - 300.0f) << flStep << " " << i;
            ASSERT_GT(eye.x, std::min(prop.flX, 2150.0f)) << flStep << " " << i;
        }
        EXPECT_GT(prop.iReversed, 0) << flStep;
        EXPECT_NE(gStatus.fPartyLost, 0) << flStep;
        gStatus.fPartyLost = 0;
        m_world = {};
        m_pGD.reset();
        FreePartyMovement();
    }
}

// ---- switches, accessors and the frame-step timer -----------------------------

TEST_F(PartyWorld, SwitchesToggleWalkModeAndGravity)
{
    LoadWorld();
    EXPECT_TRUE(SetMovementOption(false));
    EXPECT_EQ(gfWalkMode, 0);
    EXPECT_EQ(gpEnviron->flTraction, 1.0f);
    EXPECT_FALSE(SetMovementOption(true));
    ToggleMovementOption();
    EXPECT_EQ(gfWalkMode, 0);
    ToggleMovementOption();
    EXPECT_EQ(gfWalkMode, 1);
    EnterLowGravity();
    EXPECT_EQ(gpEnviron->vGravity.y, -93.75f);
    EXPECT_EQ(gflVerticalSpeedLimit, 375.0f);
    LeaveLowGravity();
    EXPECT_EQ(gpEnviron->vGravity.y, -187.5f);
    EXPECT_EQ(gflVerticalSpeedLimit, 750.0f);
}

TEST_F(PartyWorld, AccessorsToleratAMissingRecord)
{
    ASSERT_EQ(gpMovement, nullptr);
    HaltPartyMovement();
    StartPartyMoveBudget(10, true, true);
    EXPECT_FALSE(IsPartyMovementHalted());
    EXPECT_FALSE(MovementFlag100());
    EXPECT_FALSE(IsMovementFree());
    float w = 1, r = 1;
    EXPECT_FALSE(TakePartyDistances(&w, &r));
}

TEST_F(PartyWorld, HaltAndBudgetFlags)
{
    Start({1000, EYE, 1000});
    StartPartyMoveBudget(500.0f, true, true);
    EXPECT_TRUE(MovementFlag100());
    EXPECT_EQ(gpMovement->ulFlags & (MOVE_BUDGETED | MOVE_HELD), MOVE_BUDGETED | MOVE_HELD);
    StartPartyMoveBudget(500.0f, false, false);
    EXPECT_EQ(gpMovement->ulFlags & MOVE_HELD, 0u);
    EXPECT_FALSE(MovementFlag100());
    SetPartyRunFlag();
    HaltPartyMovement();
    EXPECT_TRUE(IsPartyMovementHalted());
    EXPECT_FALSE(MovementFlag100());
    ResumePartyMovement();
    EXPECT_FALSE(IsPartyMovementHalted());
    UINT8 a = 0, f = 0;
    gpMovement->ulFlags |= MOVE_NO_FLOOR_SOUNDS;
    GetPartyFloorSounds(&a, &f);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(f, 255);
}

TEST_F(PartyWorld, FocusEventsPauseAndResumeGameTime)
{
    struct Step
    {
        UINT32 ulEvent;
        INT32 iScreen;
        bool fPausedAfter;
    } steps[] = {
        {FRAME_EVENT_PAUSE, MAIN_GAME_SCREEN, true},
        {FRAME_EVENT_RESUME_IN_GAME, 3, true}, // not on the main game screen
        {FRAME_EVENT_PAUSE, MAIN_GAME_SCREEN, true},
        {FRAME_EVENT_RESUME_IN_GAME, MAIN_GAME_SCREEN, false},
        {FRAME_EVENT_PAUSE, 3, true},
        {FRAME_EVENT_RESUME_ALWAYS, 3, false},
        {FRAME_EVENT_RESUME_IN_GAME, 3, false},
    };
    INT32 iScreen = gCurrentScreen.iScreenId;
    for (const Step& s : steps)
    {
        gCurrentScreen.iScreenId = s.iScreen;
        FrameTimerEvent(s.ulEvent);
        EXPECT_EQ(gameTimePaused, s.fPausedAfter) << s.ulEvent << " on " << s.iScreen;
    }
    EXPECT_EQ(m_fakes.log.Count("Level.PauseGameTime"), 2u);
    gCurrentScreen.iScreenId = iScreen;
}

TEST_F(PartyWorld, StoppedOrSlowedTimerFreezesTheParty)
{
    gfWalkMode = 0;
    Start({1000, EYE, 1000});
    Frames(INPUT_FORWARD, 10);
    for (UINT32 ulFlags : {FRAME_TIMER_PAUSED, FRAME_TIMER_SLOWED})
    {
        timerFlags = ulFlags;
        Vector3 before = eye;
        EXPECT_FALSE(Frame(INPUT_FORWARD));
        EXPECT_EQ(eye.z, before.z);
    }
    timerFlags = 0;
}
} // namespace
