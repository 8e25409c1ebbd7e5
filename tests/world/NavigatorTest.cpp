// Navigators over many frames: walking, queued points, following, turning,
// freezing and patrols, with the frame-step timer and the point queues of
// the animated objects faked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "QueryWorld.h"
#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "game/UtilityFunctions.h"
#include "platform/DebugOutput.h"
#include "world/Environ.h"
#include "world/GameData.h"
#include "world/Navigator.h"
#include "world/WorldServicesImpl.h"

namespace
{
using namespace worldtest;

// Steps navigators through frames by calling Update and checks position, heading, mode bits and
// route after it. The Navigators fixture routes the frame timer and the point queues to its own
// members, so a test sets the pace through flFraction and flAccumulated and can look inside a
// navigator's queue. It runs with no octree, hence no planner; the derived fixtures add a ring of
// waypoints or a floor. Navigators register in the global gNavigators and read other globals such
// as gfNavRealTime and gpPartyNavigator, so tests that change these put them back.
constexpr float STEP = 50.0f; // speed 1 x 0.1 s x 500 per frame at fraction 1

// A point queue as the animated objects keep it.
struct FakeQueue
{
    std::vector<Vector3> points;
    // Index of the next point to hand out; equal to points.size() once the queue is used up.
    size_t cursor = 0;
    bool fLoop = false;
};

// Common ground for the tests: SetUp puts the globals into real time, unfrozen and out of combat,
// and TearDown does the same so that a failed test leaves nothing behind for the next one.
class Navigators : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gpOctree = nullptr;
        gfNavRealTime = 1;
        gfNavFrozenAll = 0;
        gXStatus.fCombatMode = 0;
        // The callbacks read the members at each call, so a test may change the fraction between
        // two frames.
        fakes.level.onFrameStepTimerLastFraction = [this] { return flFraction; };
        fakes.level.onFrameStepTimerAccumulated = [this] { return flAccumulated; };
        fakes.objects.onPathAICreate = [this](INT32)
        {
            // The fake queue is passed off as a PathAI and cast back in Q; nothing here reads it
            // as a real one. Each sits behind its own unique_ptr so that its address survives
            // growth of the vector, and it lives as long as the fixture.
            queues.push_back(std::make_unique<FakeQueue>());
            return reinterpret_cast<PathAI*>(queues.back().get());
        };
        fakes.objects.onPathAIAddPoint = [](PathAI* p, const Vector3& v)
        { Q(p).points.push_back(v); };
        fakes.objects.onPathAIClearPoints = [](PathAI* p)
        {
            if (p != nullptr)
                Q(p) = FakeQueue{};
        };
        fakes.objects.onPathAINextPoint = [](PathAI* p, Vector3* pOut)
        {
            FakeQueue& q = Q(p);
            // At the end a looping queue starts over: with two points and cursor 2 the next one is
            // point 0. The check for an empty list must come first, or a looping queue without
            // points would be read out of range.
            if (q.cursor >= q.points.size())
            {
                if (!q.fLoop || q.points.empty())
                    return false;
                q.cursor = 0;
            }
            *pOut = q.points[q.cursor++];
            return true;
        };
        // A missing queue counts as finished, and a looping one never does, even when it is empty.
        fakes.objects.onPathAIAtEnd = [](PathAI* p)
        { return p == nullptr || (Q(p).cursor >= Q(p).points.size() && !Q(p).fLoop); };
        fakes.objects.onPathAISetLooping = [](PathAI* p, bool f) { Q(p).fLoop = f; };
    }
    void TearDown() override
    {
        gfNavRealTime = 1;
        gfNavFrozenAll = 0;
        gXStatus.fCombatMode = 0;
        gpOctree = nullptr;
    }
    static FakeQueue& Q(PathAI* p) { return *reinterpret_cast<FakeQueue*>(p); }

    // Runs frames until the navigator stops (at most n); the frames run.
    int RunUntilStopped(Navigator& nav, int n)
    {
        // Counting from 1 makes the result the number of Update calls made, including the one that
        // stopped it; -1 means it was still moving after n.
        for (int i = 1; i <= n; ++i)
        {
            nav.Update(0, 0);
            if (nav.m_fStopped)
                return i;
        }
        return -1;
    }
    Vector3 Pos(const Navigator& nav)
    {
        Vector3 p;
        nav.GetPosition(p);
        return p;
    }

    fixtures::ServiceFakes fakes;
    float flFraction = 1.0f;
    // Does not advance by itself: tests that need a running clock add the fraction before each
    // Update.
    float flAccumulated = 0.0f;
    std::vector<std::unique_ptr<FakeQueue>> queues;
};
} // namespace

TEST_F(Navigators, ANewNavigatorHasItsDefaultsAndIsRegistered)
{
    {
        Navigator nav;
        EXPECT_EQ(std::count(gNavigators.begin(), gNavigators.end(), &nav), 1);
        EXPECT_TRUE(nav.m_fStopped);
        EXPECT_TRUE(nav.m_fMoveFinished);
        EXPECT_FLOAT_EQ(nav.GetHeading(), 4.712389f);
        EXPECT_FLOAT_EQ(nav.Request().flTurnRate, 0.19634954f);
        EXPECT_FLOAT_EQ(nav.Request().flMoveAllowance, 10000.0f);
        EXPECT_EQ(nav.Request().iTargetId, -1);
        EXPECT_FLOAT_EQ(nav.m_flPatrolMaxRadius, 20000.0f);
        nav.SetLocomotion(NAV_CRAWLS);
        EXPECT_TRUE(nav.Request().bPitchFollows && nav.Request().bRollFollows);
        EXPECT_NE(nav.GetNavAI(), nullptr);
        Navigator copy(nav);
        EXPECT_NE(copy.GetNavAI(), nav.GetNavAI()); // a fresh queue of its own
        EXPECT_EQ(std::count(gNavigators.begin(), gNavigators.end(), &copy), 1);
    }
    // Both navigators have left their scope, so their destructors must have taken them off the
    // list.
    EXPECT_TRUE(gNavigators.empty());
    // Kinds outside the table are stored and install nothing.
    for (INT32 kind : {0, 7})
    {
        Navigator nav;
        nav.SetLocomotion(kind);
        EXPECT_EQ(nav.m_iLocomotion, kind);
        EXPECT_EQ(nav.GetNavAI(), nullptr);
    }
}

TEST_F(Navigators, SetPositionOnTheSamePointDoesNothingSetLocationStillFalls)
{
    Navigator nav;
    nav.Request().iMoverId = 5;
    nav.SetPosition({100, 0, 100});
    gfObjectsMoved = 0;
    nav.SetPosition({100, 0, 100});
    EXPECT_EQ(gfObjectsMoved, 0);
    EXPECT_FALSE(nav.m_fFalling);
    nav.SetLocation({100, 0, 100});
    EXPECT_TRUE(nav.m_fFalling);
    nav.SetPosition({200, 0, 100});
    EXPECT_EQ(gfObjectsMoved, 1);
    // A real move also restarts the route at the new place, in both its first point and its
    // segment start.
    EXPECT_FLOAT_EQ(nav.GetPath().points[0].x, 200.0f);
    EXPECT_FLOAT_EQ(nav.GetPath().vSegmentStart.x, 200.0f);
}

TEST_F(Navigators, AWalkMovesAStepAFrameAndStopsAtItsEnd)
{
    Navigator nav;
    nav.SetPosition({0, 0, 0});
    ASSERT_TRUE(nav.WalkTo({1000, 0, 0}));
    EXPECT_FALSE(nav.m_fStopped);
    EXPECT_FALSE(nav.m_fMoveFinished);
    nav.Update(0, 0);
    EXPECT_FLOAT_EQ(Pos(nav).x, STEP);
    // 1000 units at 50 a frame take 20 frames, and one has already run.
    EXPECT_EQ(RunUntilStopped(nav, 100), 19);
    EXPECT_FLOAT_EQ(Pos(nav).x, 1000.0f);
    EXPECT_EQ(nav.m_ulMode & NAV_GOAL_MASK, 0u);
    EXPECT_TRUE(nav.m_fMoveFinished);
    // A frame of fraction 0 moves nothing.
    nav.WalkTo({0, 0, 0});
    flFraction = 0;
    nav.Update(0, 0);
    EXPECT_FLOAT_EQ(Pos(nav).x, 1000.0f);
}

TEST_F(Navigators, QueuedPointsRunOutAndBack)
{
    Navigator nav;
    nav.SetPosition({0, 0, 0});
    nav.m_ulMode = NAV_MODE_PATROL; // queueing drops the patrol bit
    nav.QueuePoint({500, 0, 0});
    EXPECT_EQ(nav.m_ulMode, NAV_GOAL_WALK_PATROL);
    // With a goal active a second point is only appended.
    nav.QueuePoint({500, 0, 500});
    FakeQueue& q = Q(nav.GetNavAI());
    // Two calls leave three points, because the first also queues a return to where the navigator
    // stood.
    ASSERT_EQ(q.points.size(), 3u);
    std::vector<Vector3> arrivals;
    Vector3 lastTarget = nav.Request().vTarget;
    for (int i = 0; i < 200 && !nav.m_fStopped; ++i)
    {
        nav.Update(0, 0);
        // An arrival shows only as a change of target, so the target just left is the one
        // recorded. The last target is never replaced and so is missing from the list; the final
        // position stands for it.
        if (nav.Request().vTarget.x != lastTarget.x || nav.Request().vTarget.z != lastTarget.z)
        {
            arrivals.push_back(lastTarget);
            lastTarget = nav.Request().vTarget;
        }
    }
    ASSERT_TRUE(nav.m_fStopped);
    // To the first point, back to the start, to the first and the second.
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_FLOAT_EQ(arrivals[0].x, 500.0f);
    EXPECT_FLOAT_EQ(arrivals[1].x, 0.0f);
    EXPECT_FLOAT_EQ(arrivals[2].x, 500.0f);
    EXPECT_FLOAT_EQ(Pos(nav).z, 500.0f);
    EXPECT_EQ(nav.GetNavAI(), nullptr); // dropped once used up
}

TEST_F(Navigators, AFollowerReplansOnlyWhenItsTargetMovedFar)
{
    struct Case
    {
        bool fParty;
        float flMove;
        bool fReplan;
    };
    // The moves bracket the replan distance from both sides: it lies between 2400 and 2600 for an
    // ordinary target and between 400 and 600 for the party's navigator. The target moves only
    // sideways from x = 0, so flMove is the whole distance.
    const Case cases[] = {
        {false, 2400, false}, {false, 2600, true}, {true, 600, true}, {true, 400, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flMove);
        Navigator target, follower;
        if (c.fParty)
            gpPartyNavigator = &target;
        target.SetPosition({0, 0, 5000});
        follower.SetPosition({0, 0, 0});
        follower.Follow(&target, 100);
        EXPECT_EQ(follower.m_ulMode, NAV_GOAL_FOLLOW);
        EXPECT_EQ(follower.Request().iTargetId, c.fParty ? 0 : -1);
        target.SetPosition({c.flMove, 0, 5000});
        follower.Update(0, 0);
        EXPECT_FLOAT_EQ(follower.m_vTargetPosition.x, c.fReplan ? c.flMove : 0.0f);
        EXPECT_FLOAT_EQ(follower.Request().vTarget.x, c.fReplan ? c.flMove : 0.0f);
        // The target dies at the end of this round, so the global must let go of it.
        gpPartyNavigator = nullptr;
    }
}

TEST_F(Navigators, AFollowerCatchesUpFrameByFrameKeepsItsGoalAndSetsOffAgain)
{
    Navigator target, follower;
    target.SetPosition({0, 0, 3000});
    follower.SetPosition({0, 0, 0});
    follower.Follow(&target, 100);
    // Without a planner the follower walks straight at 50 a frame.
    EXPECT_EQ(RunUntilStopped(follower, 100), 60);
    EXPECT_FLOAT_EQ(Pos(follower).z, 3000.0f);
    // Stopping clears the goal of a walk but not of a follow; the goal left in the mode is what
    // lets the follower set off again below.
    EXPECT_EQ(follower.m_ulMode & NAV_GOAL_MASK, NAV_GOAL_FOLLOW);
    EXPECT_TRUE(follower.m_fMoveFinished);
    // Standing by a target that stays: nothing moves.
    for (int i = 0; i < 10; ++i)
        follower.Update(0, 0);
    EXPECT_FLOAT_EQ(Pos(follower).z, 3000.0f);
    // The target moves on beyond 2500: the follower sets off after it.
    target.SetPosition({0, 0, 6000});
    follower.Update(0, 0);
    EXPECT_FALSE(follower.m_fStopped);
    // 3000 more units take 60 frames, one of them run just above.
    EXPECT_EQ(RunUntilStopped(follower, 100), 59);
    EXPECT_FLOAT_EQ(Pos(follower).z, 6000.0f);
}

TEST_F(Navigators, AnApproachIsAFollowInRealTimeAndNeedsAPlannerInCombat)
{
    Navigator target, nav;
    target.SetPosition({0, 0, 5000});
    EXPECT_EQ(nav.Approach(&target, 300, 1000, {0, 0, 0}, 0, 0, nullptr), 1u);
    EXPECT_EQ(nav.m_ulMode, NAV_GOAL_FOLLOW);
    // Out of real time Approach has to plan, and with no octree it returns 0 and leaves the mode
    // untouched.
    gfNavRealTime = 0;
    Navigator fighter;
    EXPECT_EQ(fighter.Approach(&target, 300, 1000, {0, 0, 0}, 0, 0, nullptr), 0u);
    EXPECT_EQ(fighter.m_ulMode, 0u);
}

TEST_F(Navigators, FleeingNeedsAPathPlanner)
{
    Navigator threat, nav;
    EXPECT_EQ(nav.Flee(&threat, 5000), 0u);
    EXPECT_EQ(nav.m_ulMode, 0u);
}

TEST_F(Navigators, TurningFollowsTheRateAndSnapsOnlyTheHeading)
{
    struct Case
    {
        const char* zName;
        bool fCombat;
        float flHeading, flTarget;
        float flExpected;
    };
    const float step = 0.19634954f * 0.1f; // pi/16 rad/s over 0.1 s
    const float combatStep = 4.3982296f * 0.1f;
    // The step outside combat is about 0.0196, in combat about 0.4398. From 1.0 toward 1.3 the
    // combat step would end at 1.4398, so it is cut off at the target. Exactly opposite, the turn
    // goes downward from 0 and wraps to 2 pi - 0.0196 = 6.2636.
    const Case cases[] = {
        {"toward +", false, 1.0f, 2.0f, 1.0f + step},
        {"toward -", false, 2.0f, 1.0f, 2.0f - step},
        {"within 0.03 after the step snaps", false, 1.0f, 1.0f + step + 0.02f, 1.0f + step + 0.02f},
        {"combat rate", true, 1.0f, 2.0f, 1.0f + combatStep},
        {"the target is reached", true, 1.0f, 1.3f, 1.3f},
        {"exactly opposite turns by minus the step", false, 0.0f, 3.14159265f, 6.28318531f - step},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        gXStatus.fCombatMode = c.fCombat ? 1 : 0;
        Navigator nav;
        nav.SetHeading(c.flHeading);
        nav.SetTargetHeading(c.flTarget);
        nav.UpdateTurning();
        EXPECT_NEAR(nav.GetHeading(), c.flExpected, 1e-5f);
    }
    // A pitch 0.02 short of its target after the step does not snap;
    // swimmers turn their pitch at 0.4 of the rate.
    gXStatus.fCombatMode = 0;
    Navigator flyer;
    flyer.SetLocomotion(NAV_FLIES);
    flyer.SetPitch(0.5f);
    flyer.SetTargetPitch(0.5f + step + 0.02f);
    flyer.UpdateTurning();
    EXPECT_NEAR(flyer.GetPitch(), 0.5f + step, 1e-5f);
    Navigator swimmer;
    swimmer.SetLocomotion(NAV_SWIMS);
    swimmer.SetPitch(0.5f);
    swimmer.SetTargetPitch(1.5f);
    swimmer.UpdateTurning();
    EXPECT_NEAR(swimmer.GetPitch(), 0.5f + 0.4f * step, 1e-5f);
}

TEST_F(Navigators, FreezingStopsMovementButNotTurning)
{
    Navigator nav;
    nav.SetPosition({0, 0, 0});
    nav.WalkTo({1000, 0, 0});
    nav.SetTargetHeading(2.0f);
    nav.SetMotion({5, 0, 0});
    SetAllNavigatorsFrozen(1);
    EXPECT_TRUE(nav.m_fFrozen);
    Vector3 motion;
    nav.GetMotion(motion);
    EXPECT_EQ(motion.x, 0.0f);
    // A frozen navigator on its own only turns.
    SetAllNavigatorsFrozen(0);
    nav.SetFrozen(1);
    const float heading = nav.GetHeading();
    for (int i = 0; i < 10; ++i)
        nav.Update(0, 0);
    // The walk is still pending, so staying at 0 is due to the freeze alone.
    EXPECT_FLOAT_EQ(Pos(nav).x, 0.0f);
    EXPECT_NE(nav.GetHeading(), heading);
    // Setting the flag it already has changes nothing.
    nav.m_fFrozen = 0;
    SetAllNavigatorsFrozen(0);
    EXPECT_FALSE(nav.m_fFrozen);
    nav.SetFrozen(0);
    nav.Update(0, 0);
    // The goal outlived the freeze: the first frame after it walks one step of the old route.
    EXPECT_FLOAT_EQ(Pos(nav).x, STEP);
}

TEST_F(Navigators, MovedFarIsRaisedPerRegistrationDistance)
{
    Navigator nav;
    nav.SetPosition({0, 0, 0});
    nav.WalkTo({2000, 0, 0});
    int raised = 0;
    for (int i = 0; i < 40; ++i)
    {
        nav.Update(0, 0);
        // The sum counts frames in which the flag is up, so a flag that stayed up after a crossing
        // would show as more than 3. The 40 frames cover the whole 2000 units, and their end must
        // not count as a fourth.
        raised += nav.m_fMovedFar;
    }
    EXPECT_EQ(raised, 3); // past 500, 1000 and 1500 (strictly farther)
}

TEST_F(Navigators, AFollowerNearItsLeaderNeverAsksThePlanner)
{
    Navigator leader, follower;
    leader.SetPosition({0, 0, 0});
    leader.WalkTo({3000, 0, 0});
    follower.SetPosition({0, 0, -2000});
    follower.SetLeader(&leader);
    EXPECT_EQ(follower.m_ulMode, NAV_GOAL_FOLLOW_LEADER);
    EXPECT_TRUE(follower.Request().sFlags & NAV_FLAG_HAS_LEADER);
    for (int i = 0; i < 20; ++i)
    {
        // The leader goes first, so the follower reacts to where the leader is in this frame.
        leader.Update(0, 0);
        follower.Update(0, 0);
        EXPECT_EQ(follower.m_iFollowerCheckTime, 0);
    }
    EXPECT_EQ(fakes.log.Count("Objects.MonsterIsVisible"), 0u);
    EXPECT_EQ(fakes.log.Count("Render.TraceSegmentMidpoint"), 0u);
    EXPECT_FALSE(follower.m_fStopped);
    // A stopped leader close by stops the follower.
    leader.Stop();
    // Puts the gap at 0, so that only the leader's standing still decides.
    follower.SetPosition(Pos(leader));
    follower.Update(0, 0);
    EXPECT_TRUE(follower.m_fStopped);
}

TEST_F(Navigators, AFarFollowerThatNobodySeesCatchesUpWithItsMovingLeader)
{
    Navigator leader, follower;
    leader.SetPosition({0, 0, 0});
    leader.WalkTo({3000, 0, 0});
    leader.GetPath().SetSingleTarget({0, 0, 0}, {3000, 0, 0}); // no planner plans it
    leader.SetHeading(1.0f);
    leader.SetMotion({40, 0, 0});
    // 20000 units behind, ten times the gap of the previous test, so one Update places the
    // follower on its leader instead of walking 50 units.
    follower.SetPosition({0, 0, -20000});
    follower.SetLeader(&leader);
    follower.Update(0, 0);
    EXPECT_FLOAT_EQ(Pos(follower).x, Pos(leader).x);
    EXPECT_FLOAT_EQ(Pos(follower).z, Pos(leader).z);
    EXPECT_FLOAT_EQ(follower.GetHeading(), 1.0f);
    Vector3 motion;
    follower.GetMotion(motion);
    EXPECT_FLOAT_EQ(motion.x, 20.0f);
    EXPECT_FLOAT_EQ(follower.GetPath().vEnd.x, 3000.0f);
    // The route's end is copied from the leader, but PATH_LEADER is not set on it.
    EXPECT_FALSE(follower.GetPath().ulFlags & PATH_LEADER);
    EXPECT_TRUE(follower.m_fFalling); // placed
}

namespace
{
// Twelve waypoints on a ring of radius 15000 around (20000, 0, 20000).
class NavigatorPatrol : public Navigators
{
  protected:
    void SetUp() override
    {
        Navigators::SetUp();
        // 45 cells of 1000 make a 45000 square, which holds the ring: it spans 5000 to 35000 on
        // both axes. No nodes are left out.
        world = std::make_unique<WayPointWorld>(45, 1000, std::set<std::pair<UINT32, UINT32>>{});
        for (int i = 0; i < 12; ++i)
        {
            // The angle runs from +z towards +x: waypoint 0 is at (20000, 35000), waypoint 1 at
            // (27500, 32990) and waypoint 6 at (20000, 5000), in x and z.
            const double a = i * 3.14159265358979 / 6;
            ring.push_back(world->P().AddWayPoint(
                {float(20000 + 15000 * std::sin(a)), 0, float(20000 + 15000 * std::cos(a))}, 0));
        }
        for (int i = 0; i < 12; ++i)
        {
            // Neighbours are linked both ways and the modulo closes the ring from 11 to 0, so a
            // route may run round either side.
            world->P().AddWayPtLink(ring[i], ring[(i + 1) % 12], LINK_EDITOR_DEFAULT);
            world->P().AddWayPtLink(ring[(i + 1) % 12], ring[i], LINK_EDITOR_DEFAULT);
        }
    }
    void TearDown() override
    {
        world.reset();
        Navigators::TearDown();
    }
    std::unique_ptr<WayPointWorld> world;
    std::vector<UINT16> ring;
    GameDirectory dir;
};
} // namespace

TEST_F(NavigatorPatrol, PatrolRadiiDecideWhetherAPatrolStarts)
{
    struct Case
    {
        float flMin, flMax;
        bool fStarts;
        float flKeptMin, flKeptMax;
    };
    // -1 keeps the default of 10000 or 20000. The ring points lie 15000 from the centre, so a
    // maximum of 15000 or a minimum of 16000 leaves no usable one, yet the radii are stored. A
    // maximum of 5000 is below the minimum, and both fall back to the defaults.
    const Case cases[] = {{-1, -1, true, 10000, 20000},
                          {-1, 15000, false, 10000, 15000},
                          {-1, 5000, true, 10000, 20000},
                          {12000, 25000, true, 12000, 25000},
                          {16000, 20000, false, 16000, 20000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flMax);
        Navigator nav;
        nav.SetPosition(world->P().m_pWayPoints[ring[0]].vPosition);
        nav.m_vPatrolCentre = {20000, 0, 20000};
        EXPECT_EQ(nav.BeginPatrol(c.flMin, c.flMax), c.fStarts);
        EXPECT_FLOAT_EQ(nav.m_flPatrolMinRadius, c.flKeptMin);
        EXPECT_FLOAT_EQ(nav.m_flPatrolMaxRadius, c.flKeptMax);
        if (c.fStarts)
        {
            EXPECT_TRUE(nav.m_ulMode & NAV_MODE_PATROL);
            EXPECT_EQ(nav.m_ulMode & NAV_GOAL_MASK, NAV_GOAL_WALK_PATROL);
            EXPECT_FALSE(nav.m_fStopped);
            EXPECT_TRUE(nav.GetPath().ulFlags & PATH_PATROL_LEG);
            EXPECT_FLOAT_EQ(nav.m_vGoalPoint.x, nav.GetPath().vEnd.x);
        }
    }
}

TEST_F(NavigatorPatrol, AFleeingNavigatorPlansAwayOverTheWaypoints)
{
    Navigator threat, nav;
    threat.SetPosition({20000, 0, 37000});
    nav.SetPosition(world->P().m_pWayPoints[ring[0]].vPosition);
    nav.QueuePoint({1000, 0, 1000});
    EXPECT_EQ(nav.Flee(&threat, 5000), 1u);
    EXPECT_EQ(nav.m_ulMode, NAV_GOAL_FLEE);
    EXPECT_FALSE(nav.m_fStopped);
    EXPECT_TRUE(Q(nav.GetNavAI()).points.empty()); // the queue is emptied
    EXPECT_TRUE(nav.GetPath().ulFlags & PATH_FROM_WAYPOINTS);
    EXPECT_FLOAT_EQ(nav.m_vTargetPosition.z, 37000.0f);
    // Nowhere to go far enough: no flight.
    Navigator cornered;
    cornered.SetPosition(world->P().m_pWayPoints[ring[0]].vPosition);
    // The farthest waypoint is 32000 from the threat, at z = 5000, so 40000 cannot be met.
    EXPECT_EQ(cornered.Flee(&threat, 40000), 0u);
    EXPECT_EQ(cornered.m_ulMode, 0u);
}

namespace
{
// The steering of the animated objects, faked: a straight step of the
// frame's length toward the route's current point; a waypoint counts as
// reached once the mover stands on it.
float SteerTowardCurrentPoint(PathRequest& q, float flFraction)
{
    Vector3 t;
    q.pPath->GetCurrentPoint(t);
    const float dx = t.x - q.vPosition.x, dz = t.z - q.vPosition.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    const float step = flFraction * q.flSpeed * STEP;
    // With 120 left and a step of 50, k is 0.4167 and 70 remain. Within a step k is 1, which lands
    // on the point and avoids dividing by a zero length.
    const float k = len > step ? step / len : 1.0f;
    q.vPosition.x += dx * k;
    q.vPosition.z += dz * k;
    // Exactly 0 on arrival, since len is then subtracted from itself; the callers compare with 0
    // and rely on this.
    return len - std::min(len, step);
}
} // namespace

TEST_F(NavigatorPatrol, ANavigatorFleesOverTheWaypointsFrameByFrameAndStops)
{
    fakes.objects.onPathParamsStep = [this](PathRequest& q, bool)
    { SteerTowardCurrentPoint(q, flFraction); };
    fakes.objects.onPathParamsWayPointStep = [this](PathRequest& q, bool)
    { return UINT8(SteerTowardCurrentPoint(q, flFraction) == 0 ? 1 : 0); };
    Navigator threat, nav;
    const Vector3 threatAt(20000, 0, 37000);
    threat.SetPosition(threatAt);
    nav.SetPosition(world->P().m_pWayPoints[ring[0]].vPosition);
    ASSERT_EQ(nav.Flee(&threat, 12000), 1u);
    // The second waypoint either way round is the first 12000 from the
    // threat: the flight ends at the one before it.
    const Vector3 end = nav.GetPath().vEnd;
    // The ring is symmetric about the threat's line, so either side is a valid flight and only the
    // size of the offset is checked. Waypoint 1 is about 8505 from the threat and waypoint 2 about
    // 16093.
    EXPECT_FLOAT_EQ(std::fabs(end.x - 20000), 7500.0f);
    EXPECT_FLOAT_EQ(end.z, world->P().m_pWayPoints[ring[1]].vPosition.z);
    int frames = 0;
    Vector3 before = Pos(nav);
    for (; frames < 1000 && !nav.m_fStopped; ++frames)
    {
        flAccumulated += flFraction;
        nav.Update(0, 0);
        const Vector3 now = Pos(nav);
        EXPECT_LE(std::hypot(now.x - before.x, now.z - before.z), STEP + 0.01f);
        before = now;
    }
    ASSERT_TRUE(nav.m_fStopped);
    EXPECT_GT(frames, 100); // 7765 units at 50 a frame, less the last 1000
    const Vector3 p = Pos(nav);
    EXPECT_LT(std::hypot(p.x - end.x, p.z - end.z), 1000.0f);
    // The end is about 8505 from the threat and the stop less than 1000 short of it, which leaves
    // at least 7504.
    EXPECT_GT(std::hypot(p.x - threatAt.x, p.z - threatAt.z), 7500.0f);
    EXPECT_EQ(nav.m_ulMode & NAV_GOAL_MASK, 0u);
}

TEST_F(NavigatorPatrol, APatrolPlansLegAfterLegOverManyFrames)
{
    fakes.objects.onPathParamsStep = [this](PathRequest& q, bool)
    { SteerTowardCurrentPoint(q, flFraction); };
    fakes.objects.onPathParamsWayPointStep = [this](PathRequest& q, bool)
    { return UINT8(SteerTowardCurrentPoint(q, flFraction) == 0 ? 1 : 0); };
    Navigator nav;
    nav.SetPosition(world->P().m_pWayPoints[ring[0]].vPosition);
    nav.m_vPatrolCentre = {20000, 0, 20000};
    ASSERT_TRUE(nav.BeginPatrol(-1, -1));
    // Each change of the route's end counts as a new leg, starting from the one BeginPatrol
    // planned.
    std::vector<Vector3> legEnds{nav.GetPath().vEnd};
    for (int frame = 0; frame < 4000; ++frame)
    {
        // Raised before Update, so the clock is past 0 in the first frame; below, 0 means a
        // waypoint was never passed.
        flAccumulated += flFraction;
        nav.Update(0, 0);
        const Vector3& e = nav.GetPath().vEnd;
        if (e.x != legEnds.back().x || e.z != legEnds.back().z)
            legEnds.push_back(e);
        // Checked in every frame, because the patrol bit must also survive the change from one leg
        // to the next.
        ASSERT_TRUE(nav.m_ulMode & NAV_MODE_PATROL) << frame;
        const Vector3 p = Pos(nav);
        ASSERT_LT(std::hypot(p.x - 20000, p.z - 20000), 20000.0f) << frame;
    }
    // 200000 units walked: several legs, each ending beyond the minimum.
    EXPECT_GE(legEnds.size(), 3u);
    for (const Vector3& e : legEnds)
        EXPECT_GT(std::hypot(e.x - 20000, e.z - 20000), 10000.0f);
    // The waypoints passed carry the time they were passed.
    int stamped = 0;
    for (UINT16 w : ring)
        stamped += world->P().m_pWayPoints[w].ulLastVisit != 0;
    EXPECT_GE(stamped, 4);
}

TEST_F(Navigators, RequestPathGivesTheRouteLengthAndInCombatRefusesAnUnreachableTarget)
{
    // A 2000 x 2000 floor; a ring of missing nodes seven cells around cell
    // (12, 12) shuts its middle off.
    std::set<std::pair<UINT32, UINT32>> ring;
    // Takes the cells whose larger offset from (12, 12) is exactly 7, a closed square from 5 to 19
    // on both axes. The casts to signed keep 0 - 12 from wrapping.
    for (UINT32 cx = 0; cx < 20; ++cx)
        for (UINT32 cz = 0; cz < 20; ++cz)
            if (std::max(std::abs(INT32(cx) - 12), std::abs(INT32(cz) - 12)) == 7)
                ring.insert({cx, cz});
    WayPointWorld world(20, 100, ring);
    Navigator nav;
    // Position and open target lie in column 2, outside the square, and the shut target in cell
    // (12, 12).
    nav.SetPosition({250, 0, 250});
    const Vector3 open(250, 0, 1750), shut(1250, 0, 1250);
    struct Case
    {
        bool fCombat;
        Vector3 target;
        float flMin, flMax; // -1 refused
    };
    const Case cases[] = {// In real time one straight leg.
                          {false, open, 1499, 1501},
                          // In combat the search stops within the arrival distance (the
                          // current radius, 500) of the target.
                          {true, open, 900, 1200},
                          // Out of reach: refused in combat; in real time there is no walk,
                          // waypoint route or detour to it either.
                          {true, shut, -1, -1},
                          {false, shut, -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fCombat << " " << c.target.x);
        gfNavRealTime = c.fCombat ? 0 : 1;
        // The result is a length, here 1500 straight, or about 1000 in combat where the last 500
        // fall away, and -1 for a refusal.
        const float flLength = nav.RequestPath(c.target, 100, -1);
        EXPECT_GE(flLength, c.flMin);
        EXPECT_LE(flLength, c.flMax);
    }
    // The navigator's own route is left as it was.
    EXPECT_EQ(nav.GetPath().usCount, 0);
}

TEST_F(NavigatorPatrol, PlanPatrolHeadsOneStepTowardTheLegAndReportsAFailure)
{
    PathRequest q;
    q.iMoverId = 12;
    q.flSpeed = 2; // 1000 units
    // 2000 short of the first waypoint (at z = 35000) on the way out.
    q.vPosition = {20000, 0, 33000};
    q.vTarget = {20000, 0, 20000};
    ASSERT_TRUE(world->pOctree->PlanPatrol(q, 10000, 20000));
    EXPECT_TRUE(q.pPath->ulFlags & PATH_PATROL_LEG);
    EXPECT_EQ(q.pPath->pointWaypoints[q.pPath->usCurrent], ring[0]);
    // The target is the route's current point, pulled in to one step.
    EXPECT_FLOAT_EQ(q.vTarget.x, 20000.0f);
    EXPECT_FLOAT_EQ(q.vTarget.z, 34000.0f);
    fixtures::CapturedDebugOutput debug;
    // PlanPatrol reads the patrol centre from vTarget and writes the next step into it, so the
    // centre must be set again. With both radii 20000 no waypoint of the ring, at 15000, fits.
    q.vTarget = {20000, 0, 20000};
    EXPECT_FALSE(world->pOctree->PlanPatrol(q, 20000, 20000));
    EXPECT_TRUE(debug.Contains("         Patrol failed for Monster 12."));
}

TEST_F(NavigatorPatrol, InCombatAnApproachPlansOverThePathNodes)
{
    Navigator party, fighter;
    gpPartyNavigator = &party;
    party.SetPosition({20000, 0, 30000});
    fighter.SetPosition({20000, 0, 20000});
    fighter.Request().iMoverId = 0;
    gfNavRealTime = 0;
    const UINT32 ulResult = fighter.Approach(&party, 500, 2000, {0, 0, 0}, 1, 0, nullptr);
    EXPECT_NE(ulResult, 0u);
    EXPECT_EQ(fighter.m_ulMode, NAV_GOAL_APPROACH);
    EXPECT_FALSE(fighter.m_fStopped);
    EXPECT_TRUE(fighter.GetPath().ulFlags & PATH_NODE_PLANNED);
    EXPECT_FLOAT_EQ(fighter.m_vTargetPosition.z, 30000.0f);
    // The route must bring the fighter more than half of the 10000 units closer.
    EXPECT_GT(fighter.GetPath().vEnd.z, 25000.0f);
    gpPartyNavigator = nullptr;
}

TEST_F(NavigatorPatrol, APatrolRecordRoundTrips)
{
    Navigator nav;
    nav.SetPosition(world->P().m_pWayPoints[ring[0]].vPosition);
    nav.m_vPatrolCentre = {20000, 0, 20000};
    ASSERT_TRUE(nav.BeginPatrol(11000, 21000));
    {
        OpenFile file("patrol.bin", true);
        ASSERT_TRUE(nav.SavePatrol(file.Handle()));
    }
    const std::vector<UINT8> bytes = dir.Read("patrol.bin");
    // An active patrol takes 33 bytes, the first being 1; without a patrol that byte is 0 and the
    // record ends there.
    ASSERT_EQ(bytes.size(), 33u);
    EXPECT_EQ(bytes[0], 1);

    Navigator loaded;
    loaded.SetPosition(nav.GetPath().points[0]);
    {
        OpenFile file("patrol.bin", false);
        ASSERT_TRUE(loaded.LoadPatrol(file.Handle()));
    }
    EXPECT_FLOAT_EQ(loaded.m_flPatrolMinRadius, 11000.0f);
    EXPECT_FLOAT_EQ(loaded.m_flPatrolMaxRadius, 21000.0f);
    EXPECT_FLOAT_EQ(loaded.m_vPatrolCentre.z, 20000.0f);
    EXPECT_TRUE(loaded.m_ulMode & NAV_MODE_PATROL);
    EXPECT_EQ(loaded.m_ulMode & NAV_GOAL_MASK, NAV_GOAL_WALK_PATROL);
    EXPECT_TRUE(loaded.GetPath().ulFlags & PATH_LEADER);
    EXPECT_FLOAT_EQ(loaded.GetPath().vEnd.x, nav.GetPath().vEnd.x);

    // A navigator that does not patrol writes one 0 byte; a record cut
    // short loads nothing.
    Navigator idle;
    {
        OpenFile file("idle.bin", true);
        ASSERT_TRUE(idle.SavePatrol(file.Handle()));
    }
    EXPECT_EQ(dir.Read("idle.bin"), std::vector<UINT8>{0});
    // 20 of the 33 bytes: the first byte still promises a patrol, but the rest ends early.
    dir.Write("cut.bin", std::vector<UINT8>(bytes.begin(), bytes.begin() + 20));
    Navigator cut;
    {
        OpenFile file("cut.bin", false);
        EXPECT_FALSE(cut.LoadPatrol(file.Handle()));
    }
    EXPECT_FALSE(cut.m_ulMode & NAV_MODE_PATROL);
    {
        OpenFile file("idle.bin", false);
        // A complete record of no patrol also returns false, so false alone does not mean a broken
        // file.
        EXPECT_FALSE(cut.LoadPatrol(file.Handle()));
    }
}

TEST_F(Navigators, ThePartyNavigatorIsMadeAndDeletedByTheWorldService)
{
    WorldServicesImpl service;
    // Set below 600 so that the new radius is seen to raise the global maximum; the last line puts
    // it back.
    gflLargestNavRadius = 500;
    service.CreatePartyNavigator(600, 250);
    ASSERT_NE(gpPartyNavigator, nullptr);
    EXPECT_FLOAT_EQ(gpPartyNavigator->m_flFightRadius, 600.0f);
    EXPECT_FLOAT_EQ(gpPartyNavigator->m_flWalkRadius, 600.0f);
    EXPECT_FLOAT_EQ(gpPartyNavigator->m_flTargetHeight, gflEyeHeight);
    EXPECT_FLOAT_EQ(gflLargestNavRadius, 600.0f);
    gpPartyNavigator->SetPosition({10, 0, 20});
    Vector3 p;
    ASSERT_TRUE(service.GetPartyPosition(&p));
    EXPECT_FLOAT_EQ(p.z, 20.0f);
    service.DeletePartyNavigator();
    EXPECT_EQ(gpPartyNavigator, nullptr);
    EXPECT_TRUE(gNavigators.empty());
    gflLargestNavRadius = 500;
}

namespace
{
// The shared collision world: a floor 5000 x 5000 at height 0.
class NavigatorGround : public Navigators
{
  protected:
    void SetUp() override
    {
        // The base clears gpOctree, so it has to run before the world is built.
        Navigators::SetUp();
        dir.Write("level.kgd", fixtures::KgdBytes());
        pGameData = ReadGameData("level.kgd", true);
        ASSERT_TRUE(pGameData);
        pGameData->CompileGameData();
        gpGameData = pGameData.get();
        world = BuildQueryWorld(pGameData.get(), 1000.0f);
        nav.Request().iMoverId = 7; // the party and objects of kind 4 keep no floor
        nav.SetLocomotion(NAV_WALKS);
    }
    void TearDown() override
    {
        gpGameData = nullptr;
        gpOctree = nullptr;
        Navigators::TearDown();
    }
    GameDirectory dir;
    std::unique_ptr<GameData> pGameData;
    QueryWorld world;
    Navigator nav;
};
} // namespace

TEST_F(NavigatorGround, DropsDecideBetweenLandingFallingAndRefusing)
{
    struct Case
    {
        const char* zName;
        float flDrop;
        bool fHorizontal;
        float flY;
        bool fFalling;
        bool fRefused;
    };
    // One frame of fall at fraction 1 over a surface: 187.5 x 0.5.
    const Case cases[] = {
        {"exactly 250 lands", 250, true, 0, false, false},
        {"300 falls", 300, false, 300 - 93.75f, true, false},
        {"1500 with a horizontal move falls", 1500, true, 1500 - 93.75f, true, false},
        {"1600 straight down falls", 1600, false, 1600 - 93.75f, true, false},
        {"1600 with a horizontal move is refused", 1600, true, 1600, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // The cases share one navigator, so fall state from the case before is cleared. The motion
        // of 10 is there to show that a refusal zeroes it.
        nav.Request().flFallSpeed = 0;
        nav.m_fFalling = 0;
        nav.SetMotion({10, 0, 0});
        // The previous point is at the same height, 100 units to the side or on the very same
        // spot; a drop of 1600 is refused only when there was a sideways move.
        const Vector3 previous(c.fHorizontal ? 1900.0f : 2000.0f, c.flDrop, 2000);
        const Vector3 p = nav.FollowGround({2000, c.flDrop, 2000}, previous);
        EXPECT_FLOAT_EQ(p.y, c.flY);
        EXPECT_EQ(nav.m_fFalling != 0, c.fFalling);
        EXPECT_FLOAT_EQ(p.x, c.fRefused ? previous.x : 2000.0f);
        Vector3 motion;
        nav.GetMotion(motion);
        EXPECT_EQ(motion.x, c.fRefused ? 0.0f : 10.0f);
        if (!c.fRefused)
        {
            EXPECT_TRUE(nav.m_fGroundFollowing);
        }
    }
    // Off the floor there is nothing to stand on: the step is refused.
    const Vector3 p = nav.FollowGround({9000, 0, 2000}, {4900, 0, 2000});
    // The floor ends at 5000, so the point at 9000 has no ground and the previous x of 4900 comes
    // back.
    EXPECT_FLOAT_EQ(p.x, 4900.0f);
}

TEST_F(NavigatorGround, AFallingNavigatorLandsOverFrames)
{
    nav.SetPosition({2000, 2000, 2000});
    // SetPosition puts it there; SetLocation on the same point still starts a fall, which a second
    // SetPosition would not.
    nav.SetLocation({2000, 2000, 2000}); // placed: it falls
    int frames = 0;
    while (nav.m_fFalling && frames < 100)
    {
        nav.Update(0, 0);
        ++frames;
    }
    Vector3 p;
    nav.GetPosition(p);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // Guards against dropping to the floor at once instead of falling frame by frame.
    EXPECT_GT(frames, 3);
    // Landing clears the fall speed, or the next fall would start with it.
    EXPECT_FLOAT_EQ(nav.Request().flFallSpeed, 0.0f);
}
