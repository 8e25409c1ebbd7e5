// Creature steering: the path parameters file, and the steering forces of
// one step (seek, arrive, turning, separation and creature avoidance) on a
// world the test describes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "objects/MonsterSteering.h"
#include "platform/FileManager.h"
#include "world/Navigator.h"
#include "world/Path.h"

namespace
{
constexpr float PI = 3.14159265f;

// LoadPathParams writes to the global gPathParams, so TearDown puts the defaults back; otherwise
// one test's values would reach the next.
class PathParamsFile : public ::testing::Test
{
  protected:
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override
    {
        gPathParams = PathParams();
        SetGameDirectory(nullptr);
    }
    fixtures::TempDir m_dir;
};

// The pointer to member names the field to look at, which need not be the one the text sets. That
// way a case can also check that a key leaves another field at its default.
struct ParamCase
{
    const char* zName;
    const char* zText;
    float PathParams::*pField;
    float flExpected;
};

class PathParamsLines : public PathParamsFile, public ::testing::WithParamInterface<ParamCase>
{
};

// PREDICTION_TIME is also the tail of PATH_PREDICTION_TIME, so each key is checked twice: once for
// its own field and once for the other, which must stay at 1. A rejected value is checked against
// its default in the same way.
const ParamCase PARAM_CASES[] = {
    {"AKeyTakesTheSecondWord", "ACCELERATION_FACTOR 4.5\n", &PathParams::ACCELERATION_FACTOR, 4.5f},
    {"PredictionTimeSetsOnlyItself", "PREDICTION_TIME 2\n", &PathParams::PATH_PREDICTION_TIME,
     1.0f},
    {"PredictionTimeIsSet", "PREDICTION_TIME 2\n", &PathParams::PREDICTION_TIME, 2.0f},
    {"PathPredictionTimeSetsOnlyItself", "PATH_PREDICTION_TIME 3\n", &PathParams::PREDICTION_TIME,
     1.0f},
    {"PathPredictionTimeIsSet", "PATH_PREDICTION_TIME 3\n", &PathParams::PATH_PREDICTION_TIME,
     3.0f},
    {"ACommentIsSkipped", "#APPROACH_RUN_RATE 9\n", &PathParams::APPROACH_RUN_RATE, 2.0f},
    {"ABadNumberKeepsTheDefault", "APPROACH_RUN_RATE fast\n", &PathParams::APPROACH_RUN_RATE, 2.0f},
    {"ANonFiniteNumberKeepsTheDefault", "APPROACH_RUN_RATE nan\n", &PathParams::APPROACH_RUN_RATE,
     2.0f},
    {"AnUnknownKeyChangesNothing", "SPEED_OF_LIGHT 3\n", &PathParams::ACCELERATION_FACTOR, 3.0f},
    {"CarriageReturnsAndALastLineWithoutEnd",
     "OBSTACLE_STEER_FACTOR 1.5\r\nOBSTACLE_BRAKE_FACTOR 0.7", &PathParams::OBSTACLE_BRAKE_FACTOR,
     0.7f},
};

TEST_P(PathParamsLines, AreReadAsTheKeysSay)
{
    const std::string text = GetParam().zText;
    m_dir.WriteFile("Data/Monsters/pathparms.txt", std::vector<UINT8>(text.begin(), text.end()));
    ASSERT_TRUE(LoadPathParams());
    EXPECT_FLOAT_EQ(gPathParams.*GetParam().pField, GetParam().flExpected);
}

INSTANTIATE_TEST_SUITE_P(Lines, PathParamsLines, ::testing::ValuesIn(PARAM_CASES),
                         [](const auto& info) { return std::string(info.param.zName); });

TEST_F(PathParamsFile, AMissingFileKeepsTheDefaults)
{
    // The value 9 must be replaced by the default 3 although no file is found: loading resets the
    // parameters first, so an earlier value does not survive a failed load.
    gPathParams.ACCELERATION_FACTOR = 9.0f;
    EXPECT_FALSE(LoadPathParams());
    EXPECT_FLOAT_EQ(gPathParams.ACCELERATION_FACTOR, 3.0f);
    EXPECT_FLOAT_EQ(gPathParams.FLY_SWIM_MIN_ANIM_RATE, 0.9f);
}

// A world of a few navigators on no grid, a step of 0.1 s.
struct FakeWorld final : SteeringWorld
{
    // Requests are matched by address, since each navigator holds its own. A request of a
    // navigator missing from the list gives null.
    Navigator* NavigatorOf(PathRequest& request) override
    {
        for (Navigator* p : navigators)
            if (&p->Request() == &request)
                return p;
        return nullptr;
    }
    Monster* MonsterOf(Navigator*) override { return nullptr; }
    float StepSeconds() override { return 0.1f; }
    Pathing* Grid() override { return nullptr; }
    // The two points are ignored and every other navigator is reported, however far away, so the
    // steering code itself has to decide which of them matter.
    void Neighbours(Navigator* pSelf, const Vector3&, const Vector3&,
                    std::vector<Navigator*>& out) override
    {
        for (Navigator* p : navigators)
            if (p != pSelf)
                out.push_back(p);
    }
    Navigator* Party() override { return nullptr; }
    // Not owned. A test adds the address of a local navigator, which has to live until its last
    // steering call.
    std::vector<Navigator*> navigators;
};

class Steering : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gPathParams = PathParams();
        m_world.navigators = {&m_self};
        m_self.SetPosition({0, 0, 0});
        // A speed of 2 stands for 1000 units a second, so each unit of speed is worth 500.
        m_self.SetSpeed(2.0f); // 1000 units a second at most
        m_self.Request().flHeading = 0.0f;
    }
    void TearDown() override { gPathParams = PathParams(); }

    FakeWorld m_world;
    // Keeps working on m_world, so it is declared after it and is built once that exists.
    PathSteering m_steering{m_world};
    Navigator m_self;
};
} // namespace

TEST_F(Steering, ACreatureAtRestWhosePointLiesBehindItTurnsOnTheSpot)
{
    m_steering.Setup(m_self.Request());
    // Heading 0 looks along +z, so this point is straight behind. The allowed speed drops to 0
    // while the force still points at it: 3000 is the default acceleration factor 3 times the top
    // speed of 1000.
    m_steering.m_vTarget = Vector3(0, 0, -5000);
    m_steering.Seek();
    EXPECT_FLOAT_EQ(m_steering.m_flMaxSpeed, 0.0f);
    EXPECT_FLOAT_EQ(m_steering.m_vForce.z, -3000.0f); // the full acceleration
}

// The distance is given in seconds at 1000 units a second, and the expected speed as a factor of
// that same 1000.
struct ArriveCase
{
    float flSecondsAway;
    float flSpeedFactor;
};

class SteeringArrive : public Steering, public ::testing::WithParamInterface<ArriveCase>
{
};

TEST_P(SteeringArrive, SlowsNearTheTargetAndRunsFarFromIt)
{
    m_steering.Setup(m_self.Request());
    // For 0.5 seconds the target is 500 units away and the speed limit is 500. At 4 seconds it is
    // 1500, and from 8 seconds on it stays at 2000.
    m_steering.m_vTarget = Vector3(0, 0, 1000.0f * GetParam().flSecondsAway);
    m_steering.Arrive();
    EXPECT_NEAR(m_steering.m_flMaxSpeed, 1000.0f * GetParam().flSpeedFactor, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Distances, SteeringArrive,
                         ::testing::Values(ArriveCase{0.5f, 0.5f}, ArriveCase{1.0f, 1.0f},
                                           ArriveCase{4.0f, 1.5f}, ArriveCase{8.0f, 2.0f},
                                           ArriveCase{20.0f, 2.0f}));

TEST_F(Steering, TurningFromRestGainsAngularSpeedStepByStep)
{
    PathRequest& q = m_self.Request();
    q.flTurnRate = 3.0f;
    q.flAngleWord = 0.0f;
    q.flHeading = 0.0f;
    q.flTargetHeading = PI / 2;
    m_steering.Setup(q);
    m_steering.Turn(0.1f, true);
    // The turn starts from rest: after 0.1 s the angular speed is 0.6, and 0.6 * 0.1 gives the
    // heading 0.06. The result replaces the wanted heading in flTargetHeading.
    EXPECT_NEAR(q.flTargetHeading, 0.06f, 1e-5f);
    EXPECT_NEAR(q.flAngleWord, 0.6f, 1e-5f);
    // The shorter way round: a target just left of 0 turns negative.
    q.flHeading = 0.0f;
    q.flTargetHeading = 2 * PI - 0.5f;
    q.flAngleWord = 0.0f;
    m_steering.Turn(0.1f, false);
    // The target is 0.5 to the left, and with false the full rate applies at once: 3.0 * 0.1 =
    // 0.3. The heading is kept positive, so -0.3 is stored as 2 * PI - 0.3.
    EXPECT_NEAR(q.flTargetHeading, 2 * PI - 0.3f, 1e-4f);
}

TEST_F(Steering, SeekingFromAStandAcceleratesTowardThePoint)
{
    PathRequest& q = m_self.Request();
    q.pPath->SetSingleTarget(Vector3(0, 0, 0), Vector3(0, 0, 20000));
    m_steering.Steer(q, true);
    EXPECT_GT(q.vPosition.z, 0.0f);
    // The motion may not exceed the top speed of 1000; the small extra allows for rounding. The
    // target lies straight ahead, so no sideways drift may appear.
    EXPECT_LE(q.vMotion.Length(), 1000.0f + 0.01f);
    EXPECT_FLOAT_EQ(q.vPosition.x, 0.0f);
}

TEST_F(Steering, GroupMembersOnOneSpotPushNowhereInsteadOfToNaN)
{
    Navigator other;
    other.SetPosition({0, 0, 0});
    // Following m_self makes the other navigator a member of its group, which is what separation
    // looks at.
    other.SetLeader(&m_self);
    m_world.navigators.push_back(&other);
    m_steering.Setup(m_self.Request());
    m_steering.Separate();
    // At distance zero there is no direction to push in, and normalizing such a vector would
    // divide by zero.
    EXPECT_TRUE(std::isfinite(m_steering.m_vForce.x));
    EXPECT_TRUE(std::isfinite(m_steering.m_vForce.z));
    // A member a little way off is pushed from.
    other.SetPosition({0, 0, 300});
    m_steering.Setup(m_self.Request());
    m_steering.Separate();
    EXPECT_LT(m_steering.m_vForce.z, 0.0f);
}

TEST_F(Steering, ACreatureInTheWayIsAvoidedSidewaysAndTwoOnOneSpotGiveNoNaN)
{
    PathRequest& q = m_self.Request();
    q.vMotion = Vector3(0, 0, 1000);
    Navigator other;
    // The creature is 800 units ahead and 100 to the side. At 1000 units a second it is reached in
    // under a second.
    other.SetPosition({100, 0, 800});
    m_world.navigators.push_back(&other);
    m_steering.Setup(q);
    EXPECT_TRUE(m_steering.AvoidCreatures());
    // Passing on its left: steered to the right (-x), the brake term scaled alike.
    EXPECT_LT(m_steering.m_vForce.x, 0.0f);
    EXPECT_NE(m_steering.m_vForce.z, 0.0f);
    other.SetPosition({0, 0, 0});
    m_steering.Setup(q);
    m_steering.AvoidCreatures();
    EXPECT_TRUE(std::isfinite(m_steering.m_vForce.x) && std::isfinite(m_steering.m_vForce.z));
}
