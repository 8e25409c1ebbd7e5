// The path followers: one frame of a mover along a path-node route, a leg
// off the waypoint graph, a waypoint with its link, and the frozen-time
// follower of combat.
#include <gtest/gtest.h>

#include "WayPointWorld.h"
#include "fixtures/ServiceFakes.h"
#include "world/Navigator.h"
#include "world/PathRequest.h"

namespace
{
using namespace worldtest;

class PathFollowing : public ::testing::Test
{
  protected:
    PathFollowing() : world(20, 100, {})
    {
        fakes.level.onFrameStepTimerLastFraction = [this] { return flFraction; };
        fakes.level.onFrameStepTimerAccumulated = [] { return 77.0f; };
        q.flSpeed = 1;
        q.vPosition = {250, 0, 250};
    }
    Path& route() { return *q.pPath; }
    // A route from the position over the points, with their waypoints.
    void Route(const std::vector<Vector3>& points, const std::vector<UINT16>& wayPts)
    {
        route().SetSingleTarget(q.vPosition, points.back());
        for (size_t i = 0; i < points.size(); ++i)
        {
            while (i + 2 >= route().usCapacity)
                route().Grow();
            route().points[i + 1] = points[i];
            route().pointWaypoints[i + 1] = wayPts[i];
        }
        route().usCount = UINT16(points.size());
    }

    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    PathRequest q;
    float flFraction = 1.0f;
};
} // namespace

TEST_F(PathFollowing, AQueryOnlyRouteNeverMoves)
{
    Route({{1250, 0, 250}}, {0});
    route().ulFlags |= PATH_NODE_PLANNED | PATH_QUERY_ONLY;
    EXPECT_TRUE(world.P().FollowPathRealTime(q, 500, 0));
    EXPECT_FLOAT_EQ(q.vPosition.x, 250.0f);
}

TEST_F(PathFollowing, APathNodeRouteIsWalkedByTheFrameStep)
{
    Route({{750, 0, 250}, {750, 0, 750}}, {0, 0});
    route().ulFlags |= PATH_NODE_PLANNED | PATH_RESULT_REACHED;
    q.flAnimRate = 2.0f; // the pace multiplies the step
    int frames = 0;
    while (!world.P().FollowPathRealTime(q, 500, 0) && frames < 100)
    {
        ++frames;
        EXPECT_FLOAT_EQ(route().points[0].x, q.vPosition.x);
        EXPECT_FLOAT_EQ(route().vStart.z, q.vPosition.z);
    }
    EXPECT_EQ(frames, 10); // 1000 units at 100 a frame; the frame after reports the end
    EXPECT_FLOAT_EQ(q.vPosition.x, 750.0f);
    EXPECT_FLOAT_EQ(q.vPosition.z, 750.0f);
    EXPECT_EQ(route().ulFlags & PATH_RESULT_MASK, 0u);
    // The request's target runs one step ahead of the mover.
    Route({{750, 0, 250}}, {0});
    route().ulFlags |= PATH_NODE_PLANNED;
    q.vPosition = {250, 0, 250};
    world.P().FollowPathRealTime(q, 500, 0);
    EXPECT_FLOAT_EQ(q.vPosition.x, 350.0f);
    EXPECT_FLOAT_EQ(q.vTarget.x, 450.0f);
}

TEST_F(PathFollowing, TheEndOfALegCountsAsReachedByTheArrivalRules)
{
    struct Case
    {
        const char* zName;
        float flDistance;
        INT32 iTarget;
        bool fSteered;
        bool fArrived;
    };
    const Case cases[] = {
        {"no target, near", 240, -1, false, true},
        {"no target, 300", 300, -1, false, false},
        {"no target, steered", 900, -1, true, true},
        {"no target, steered, far", 1100, -1, true, false},
        {"target, within arrival + radius", 140, 5, false, true},
        {"target, within 1000", 900, 5, false, true},
        {"target, far", 1100, 5, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        q.vPosition = {250, 0, 250};
        route().SetSingleTarget(q.vPosition, {250 + c.flDistance, 0, 250});
        route().flArrivalDistance = 100;
        if (c.fSteered)
            route().ulFlags |= PATH_STEERED;
        q.iTargetId = c.iTarget;
        EXPECT_EQ(world.P().FollowPathRealTime(q, 50, 0), c.fArrived);
        EXPECT_EQ(fakes.log.Count("Objects.PathParamsStep"), 1u);
        fakes.log.Clear();
    }
    // Before the end a point within 1000 is passed.
    Route({{750, 0, 250}, {5000, 0, 250}}, {0, 0});
    q.vPosition = {250, 0, 250};
    EXPECT_FALSE(world.P().FollowPathRealTime(q, 50, 0));
    EXPECT_EQ(route().usCurrent, 2);
}

TEST_F(PathFollowing, AWaypointLinkLetsTheMoverOnOrStopsIt)
{
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({750, 0, 250}, 0);
    const UINT16 b = p.AddWayPoint({1250, 0, 250}, 0);
    const UINT16 link = p.AddWayPtLink(a, b, LINK_EDITOR_DEFAULT);
    fakes.objects.onPathParamsWayPointStep = [](PathRequest&, bool) { return UINT8(1); };
    Route({{400, 0, 250}, {750, 0, 250}, {1250, 0, 250}, {1500, 0, 250}}, {0, a, b, 0});
    route().usCurrent = 2; // heading for a
    q.vPosition = {700, 0, 250};
    EXPECT_FALSE(p.FollowPathRealTime(q, 50, 0));
    EXPECT_EQ(route().usCurrent, 3);
    EXPECT_EQ(p.m_pWayPoints[a].ulLastVisit, 77u);
    // A blocked link at the next waypoint stops the mover there.
    route().usCurrent = 2;
    p.m_pWayPtLinks[link].ulFlags |= LINK_BLOCKED;
    EXPECT_TRUE(p.FollowPathRealTime(q, 50, 0));
    EXPECT_EQ(route().usCurrent, 2);
    // Without the steering's word and far from the point it goes on walking.
    fakes.objects.onPathParamsWayPointStep = [](PathRequest&, bool) { return UINT8(0); };
    q.vPosition = {-500, 0, 250};
    EXPECT_FALSE(p.FollowPathRealTime(q, 50, 0));
    EXPECT_EQ(route().usCurrent, 2);
}

TEST_F(PathFollowing, TheCombatFollowerMovesByElapsedTimeAlone)
{
    Navigator party;
    gpPartyNavigator = &party;
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({350, 0, 250}, 0);
    Route({{350, 0, 250}, {350, 0, 1250}}, {a, 0});
    flFraction = 0;
    EXPECT_FALSE(p.FollowPathCombat(q, 500, 0));
    EXPECT_FLOAT_EQ(q.vPosition.x, 250.0f);
    EXPECT_TRUE(party.m_fReformGroup);
    flFraction = 2; // 0.2 s: 100 units
    EXPECT_FALSE(p.FollowPathCombat(q, 500, 0));
    EXPECT_FLOAT_EQ(q.vPosition.x, 350.0f);
    EXPECT_EQ(p.m_pWayPoints[a].ulLastVisit, 77u);
    EXPECT_FALSE(p.FollowPathCombat(q, 500, 0));
    EXPECT_FLOAT_EQ(q.vPosition.z, 350.0f);
    EXPECT_NEAR(party.GetHeading(), 0.0f, 1e-5f); // travelling along +z
    int frames = 0;
    while (!p.FollowPathCombat(q, 500, 0) && frames < 100)
        ++frames;
    EXPECT_EQ(frames, 8);
    EXPECT_FLOAT_EQ(q.vPosition.z, 1250.0f);
    EXPECT_EQ(fakes.log.Count("Combat.DoMonsterRTAI"), 0u); // the party has no AI
    gpPartyNavigator = nullptr;
}

TEST_F(PathFollowing, AGroupMemberJoinsItsLeadersRouteAtTheNextWaypoint)
{
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({500, 0, 250}, 0);
    const UINT16 b = p.AddWayPoint({1500, 0, 250}, 0);
    const UINT16 c = p.AddWayPoint({1500, 0, 1500}, 0);
    p.AddWayPtLink(a, b, LINK_EDITOR_DEFAULT);
    p.AddWayPtLink(b, c, LINK_EDITOR_DEFAULT);
    // The leader walks start, (off-graph point), b, c, end; it heads for the
    // off-graph point, so the member joins at b.
    Path leader({100, 0, 100}, {1800, 0, 1800});
    const Vector3 pts[] = {
        {100, 0, 100}, {300, 0, 300}, {1500, 0, 250}, {1500, 0, 1500}, {1800, 0, 1800}};
    const UINT16 wps[] = {0, 0, b, c, 0};
    for (int i = 0; i < 5; ++i)
    {
        leader.points[i] = pts[i];
        leader.pointWaypoints[i] = wps[i];
    }
    leader.usCount = 4;
    leader.usCurrent = 1;
    q.vPosition = {450, 0, 300};
    ASSERT_TRUE(p.JoinLeaderRoute(q, leader));
    const Path& r = route();
    // The member's own way to b, then the leader's c and end.
    EXPECT_FLOAT_EQ(r.vEnd.x, 1800.0f);
    EXPECT_EQ(r.pointWaypoints[r.usCount - 1], c);
    EXPECT_FLOAT_EQ(r.points[r.usCount - 2].x, 1500.0f);
    // Its own route had 2 legs at the join; the leader was at point 1.
    EXPECT_EQ(r.usJoinCount, 1);
    EXPECT_EQ(r.usCount, 4);
    // Without a waypoint route to the joining point the member stays put.
    p.m_pWayPoints[b].usFlags |= WP_CLOSED;
    p.m_pWayPoints[a].usFlags |= WP_CLOSED;
    q.vPosition = {450, 0, 300};
    EXPECT_FALSE(p.JoinLeaderRoute(q, leader));
}
