// Searches over small waypoint graphs: routes around a wall, the mover's
// link mask, cost improvements, retreats away from a threat, patrol legs,
// links met on a route and the state that follows the doors.
#include <gtest/gtest.h>

#include <cmath>

#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include "fixtures/ServiceFakes.h"
#include "platform/Clock.h"
#include "world/Path.h"
#include "world/PathRequest.h"

namespace
{
using namespace worldtest;

constexpr UINT32 ALL = LINK_EDITOR_DEFAULT;
constexpr UINT32 WALKERS_ONLY = (ALL & ~LINK_MOVEMENT_KINDS) | 0x00010000;

float Dist(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

std::set<std::pair<UINT32, UINT32>> WallAtColumn10()
{
    std::set<std::pair<UINT32, UINT32>> walls;
    for (UINT32 cz = 0; cz < 15; ++cz)
        walls.insert({10, cz});
    return walls;
}

// A 2000 x 2000 floor split by a wall at x = 1000 up to z = 1500; four
// waypoints lead around its end: A and D beside the start and the goal,
// B and C above the wall.
class AroundTheWall : public ::testing::Test
{
  protected:
    AroundTheWall() : world(20, 100, WallAtColumn10())
    {
        A = P().AddWayPoint({250, 0, 500}, 0);
        B = P().AddWayPoint({500, 0, 1750}, 0);
        C = P().AddWayPoint({1500, 0, 1750}, 0);
        D = P().AddWayPoint({1750, 0, 500}, 0);
        for (auto [x, y] : {std::pair{A, B}, {B, C}, {C, D}})
        {
            P().AddWayPtLink(x, y, ALL);
            P().AddWayPtLink(y, x, ALL);
        }
    }
    Pathing& P() { return world.P(); }
    std::vector<UINT16> RouteWayPoints(const Path& route)
    {
        return std::vector<UINT16>(route.pointWaypoints.begin(),
                                   route.pointWaypoints.begin() + route.usCount + 1);
    }

    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    UINT16 A, B, C, D;
};
} // namespace

TEST_F(AroundTheWall, TheRouteLeadsAroundTheWallAndDropsAWalkableLastWaypoint)
{
    const Vector3 start(250, 0, 250), goal(1750, 0, 250);
    Path route(start, goal);
    ASSERT_TRUE(P().FindWayPtPath(route, 0));
    // D is dropped: the goal can be walked to straight from C.
    EXPECT_EQ(RouteWayPoints(route), (std::vector<UINT16>{0, A, B, C, 0}));
    EXPECT_FLOAT_EQ(route.points[4].x, goal.x);
    EXPECT_FLOAT_EQ(route.vEnd.x, goal.x);
    EXPECT_FLOAT_EQ(route.points[2].z, 1750.0f);
    EXPECT_TRUE(route.ulFlags & PATH_FROM_WAYPOINTS);
    EXPECT_NEAR(route.GetRemainingLength(),
                250 + Dist({250, 0, 500}, {500, 0, 1750}) + 1000 + Dist({1500, 0, 1750}, goal),
                0.5f);
}

TEST_F(AroundTheWall, StartAndGoalNearOneWaypoint)
{
    // Walkable from start to goal: just the two; a blocked cell between them
    // keeps the waypoint.
    Path open({150, 0, 450}, {350, 0, 550});
    ASSERT_TRUE(P().FindWayPtPath(open, 0));
    EXPECT_EQ(RouteWayPoints(open), (std::vector<UINT16>{0, 0}));

    WayPointWorld walled(20, 100, {{2, 3}, {2, 4}});
    const UINT16 a = walled.P().AddWayPoint({250, 0, 500}, 0);
    const UINT16 b = walled.P().AddWayPoint({1250, 0, 500}, 0);
    walled.P().AddWayPtLink(a, b, ALL);
    Path blocked({250, 0, 250}, {250, 0, 750});
    ASSERT_TRUE(walled.P().FindWayPtPath(blocked, 0));
    EXPECT_EQ(RouteWayPoints(blocked), (std::vector<UINT16>{0, a, 0}));
}

TEST_F(AroundTheWall, TheLinkMaskDecidesWhoMayUseALink)
{
    struct Case
    {
        const char* zName;
        UINT32 ulLinkBC;
        bool fCClosed;
        UINT32 ulMask;
        bool fRoute;
    };
    const Case cases[] = {
        {"open to all", ALL, false, 0x00010001 | 0x00080000, true},
        {"other group", (ALL & ~LINK_GROUPS) | 0x2, false, 0x00010001 | 0x00080000, false},
        {"mask 0 ignores groups", (ALL & ~LINK_GROUPS) | 0x2, false, 0, true},
        {"walkers only, flyer", WALKERS_ONLY, false, 0x00020001 | 0x00080000, false},
        {"walkers only, walker", WALKERS_ONLY, false, 0x00010001 | 0x00080000, true},
        {"medium only, tiny", (ALL & ~LINK_SIZES) | 0x00200000, false, 0x00010001 | 0x00080000,
         false},
        {"closed target, mask 0", ALL, true, 0, false},
        {"blocked, mask 0", ALL | LINK_BLOCKED, false, 0, false},
        {"blocked door, door mover", ALL | LINK_BLOCKED | LINK_THROUGH_DOOR, false,
         0x00010001 | 0x00080000 | LINK_THROUGH_DOOR, true},
        {"blocked door, plain mover", ALL | LINK_BLOCKED | LINK_THROUGH_DOOR, false,
         0x00010001 | 0x00080000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        P().m_pWayPtLinks[P().FindLink(B, C)].ulFlags = c.ulLinkBC;
        P().m_pWayPoints[C].usFlags = UINT16(c.fCClosed ? P().m_pWayPoints[C].usFlags | WP_CLOSED
                                                        : P().m_pWayPoints[C].usFlags & ~WP_CLOSED);
        Path route({250, 0, 250}, {1750, 0, 250});
        EXPECT_EQ(P().FindWayPtPath(route, c.ulMask), c.fRoute);
    }
}

TEST(WayPointImprovement, OnlyAnImprovementOfMoreThanTenChangesThePredecessor)
{
    fixtures::ServiceFakes fakes;
    for (const auto& [flViaY, fViaY] : {std::pair{1985.0f, false}, {1975.0f, true}})
    {
        SCOPED_TRACE(flViaY);
        WayPointWorld world(20, 100, {});
        Pathing& p = world.P();
        const UINT16 S = p.AddWayPoint({250, 0, 250}, 0);
        const UINT16 Y = p.AddWayPoint({1050, 0, 250}, 0);
        const UINT16 X = p.AddWayPoint({1850, 0, 250}, 0);
        p.m_pWayPtLinks[p.AddWayPtLink(S, X, ALL)].flCost = 2000;
        p.m_pWayPtLinks[p.AddWayPtLink(S, Y, ALL)].flCost = 10;
        p.m_pWayPtLinks[p.AddWayPtLink(Y, X, ALL)].flCost = flViaY;
        Path route({250, 0, 250}, {1850, 0, 250});
        ASSERT_EQ(p.SearchWayPts(route, 0), X);
        EXPECT_EQ(p.m_pWayPoints[X].usPredecessor, fViaY ? Y : S);
        EXPECT_FLOAT_EQ(p.m_pWayPoints[X].flCost, fViaY ? 10 + flViaY : 2000.0f);
    }
}

TEST_F(AroundTheWall, ACostLimitEndsTheMeasureAndIsRestored)
{
    float flLength = 0;
    INT32 iDoors = -1;
    ASSERT_TRUE(P().MeasureWayPtRoute({250, 0, 250}, {1750, 0, 250}, &flLength, &iDoors));
    EXPECT_GT(flLength, 3000.0f);
    EXPECT_EQ(iDoors, 0);
    float flLimited = 1000;
    EXPECT_FALSE(P().MeasureWayPtRoute({250, 0, 250}, {1750, 0, 250}, &flLimited, &iDoors));
    EXPECT_FLOAT_EQ(P().m_flCostLimit, 1e10f);
}

namespace
{
// Waypoints in a row to the right of a threat at x = 1500, on a floor of
// 1000-unit cells.
class Retreat : public ::testing::Test
{
  protected:
    Retreat() : world(40, 1000, {})
    {
        for (float x : {3000.0f, 8000.0f, 14000.0f, 20000.0f, 26000.0f})
            row.push_back(world.P().AddWayPoint({x, 0, 20500}, 0));
        for (size_t i = 0; i + 1 < row.size(); ++i)
        {
            world.P().AddWayPtLink(row[i], row[i + 1], ALL);
            world.P().AddWayPtLink(row[i + 1], row[i], ALL);
        }
    }
    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    std::vector<UINT16> row;
    const Vector3 threat{1500, 0, 20500};
};
} // namespace

TEST_F(Retreat, TheRouteLeadsAwayAndIsCutAtTheRetreatDistance)
{
    struct Case
    {
        float flStartX, flDistance;
        bool fFound;
        UINT16 usCount;
        float flEndX;
    };
    const Case cases[] = {
        // Point 2 is the first beyond 5000: the route ends at point 1.
        {2500, 5000, true, 1, 3000},
        // Point 1 is already beyond 1000: the one leg is cut 1000 from the threat.
        {2000, 1000, true, 1, 2500},
        // Nothing lies beyond 30000 and nothing is farther than the best
        // waypoint (24500): no retreat.
        {2500, 30000, false, 0, 0},
        // Nothing beyond the far distance 30000, but the best waypoint is
        // beyond 20000: a route to it, ending before it.
        {2500, 20000, true, 4, 20000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flDistance);
        const Vector3 start(c.flStartX, 0, 20500);
        Path route(start, threat);
        ASSERT_EQ(world.P().WayPointRetreatSearch(route, 0, threat, c.flDistance), c.fFound);
        if (!c.fFound)
            continue;
        EXPECT_EQ(route.usCount, c.usCount);
        EXPECT_FLOAT_EQ(route.vEnd.x, c.flEndX);
        EXPECT_FLOAT_EQ(route.points[route.usCount].x, c.flEndX);
        EXPECT_TRUE(route.ulFlags & PATH_FROM_WAYPOINTS);
        EXPECT_FALSE(route.IsDirect());
    }
}

TEST_F(Retreat, TeleportalsAndClosedWaypointsAreNeverUsed)
{
    Pathing& p = world.P();
    p.m_pWayPtLinks[p.FindLink(row[1], row[2])].ulFlags |= LINK_TELEPORTAL;
    Path route({2500, 0, 20500}, threat);
    // Beyond 8000 is unreachable; the best waypoint (6500 away) is not
    // farther than the distance asked for.
    EXPECT_FALSE(p.WayPointRetreatSearch(route, 0, threat, 7000));
    p.m_pWayPtLinks[p.FindLink(row[1], row[2])].ulFlags &= ~LINK_TELEPORTAL;
    p.m_pWayPoints[row[2]].usFlags |= WP_CLOSED;
    Path again({2500, 0, 20500}, threat);
    EXPECT_FALSE(p.WayPointRetreatSearch(again, 0, threat, 7000));
}

namespace
{
// Twelve waypoints on a ring of radius 15000 around (20000, 0, 20000),
// linked both ways to their neighbours.
class Patrol : public ::testing::Test
{
  protected:
    Patrol() : world(45, 1000, {})
    {
        for (int i = 0; i < 12; ++i)
        {
            const double a = i * 3.14159265358979 / 6;
            ring.push_back(world.P().AddWayPoint(
                {float(centre.x + 15000 * std::sin(a)), 0, float(centre.z + 15000 * std::cos(a))},
                0));
        }
        for (int i = 0; i < 12; ++i)
        {
            world.P().AddWayPtLink(ring[i], ring[(i + 1) % 12], ALL);
            world.P().AddWayPtLink(ring[(i + 1) % 12], ring[i], ALL);
        }
    }
    float RouteCost(const Path& route)
    {
        float sum = 0;
        for (UINT32 k = 2; k <= route.usCount; ++k)
            sum += Dist(route.points[k - 1], route.points[k]);
        return sum;
    }
    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    Vector3 centre{20000, 0, 20000};
    std::vector<UINT16> ring;
};
} // namespace

TEST_F(Patrol, ALegIsLongerThanOnePointOneMaximaAndEndsBeyondTheMinimum)
{
    for (int trial = 0; trial < 5; ++trial)
    {
        const Vector3 start = world.P().m_pWayPoints[ring[0]].vPosition;
        Path route(start, centre);
        Vector3 c = centre;
        ASSERT_TRUE(world.P().FindPatrolRoute(route, 0, c, 10000, {0, 0, 0}, 20000));
        EXPECT_TRUE(route.ulFlags & PATH_PATROL_LEG);
        EXPECT_TRUE(route.ulFlags & PATH_FROM_WAYPOINTS);
        EXPECT_EQ(route.pointWaypoints[1], ring[0]);
        const float cost = RouteCost(route);
        EXPECT_GT(cost, 22000.0f);
        EXPECT_LT(cost, 39980.0f + 7765.0f);
        EXPECT_GT(Dist(route.vEnd, centre), 10000.0f);
        EXPECT_FLOAT_EQ(route.vEnd.x, route.points[route.usCount].x);
    }
}

TEST_F(Patrol, TheDrawnLengthDecidesWhereTheLegEnds)
{
    // The value the game's generator must give for Random(n) to be v.
    const auto randFor = [](UINT32 n, UINT32 v)
    {
        for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
            if ((n * UINT32(r)) / GAME_RAND_MAX % n == v)
                return r;
        return 0;
    };
    // Neighbours on the ring are 7765 apart: a leg of 1.1 maxima (22000)
    // ends after three of them, one of 1.999 maxima (39980) opposite the
    // start, after six.
    struct Case
    {
        UINT32 ulDrawn;
        UINT16 usLegs;
        std::vector<size_t> ends;
    };
    const Case cases[] = {{0, 3, {3, 9}}, {899, 6, {6}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ulDrawn);
        fixtures::ScriptedRandom random({randFor(900, c.ulDrawn)});
        const Vector3 start = world.P().m_pWayPoints[ring[0]].vPosition;
        Path route(start, centre);
        Vector3 centreCopy = centre;
        ASSERT_TRUE(world.P().FindPatrolRoute(route, 0, centreCopy, 10000, {0, 0, 0}, 20000));
        EXPECT_EQ(random.Drawn(), 1u);
        ASSERT_EQ(route.usCount, c.usLegs + 1);
        EXPECT_EQ(route.pointWaypoints[1], ring[0]);
        bool fExpectedEnd = false;
        for (size_t e : c.ends)
            fExpectedEnd |= route.pointWaypoints[route.usCount] == ring[e];
        EXPECT_TRUE(fExpectedEnd) << route.pointWaypoints[route.usCount];
    }
}

TEST_F(Patrol, ALegPrefersTheWaypointsVisitedLongestAgo)
{
    Pathing& p = world.P();
    for (UINT16 w : ring)
        p.m_pWayPoints[w].ulLastVisit = 50;
    p.m_pWayPoints[ring[11]].ulLastVisit = 10; // one way round was walked earlier
    Path route(p.m_pWayPoints[ring[0]].vPosition, centre);
    Vector3 c = centre;
    ASSERT_TRUE(p.FindPatrolRoute(route, 0, c, 10000, {0, 0, 0}, 20000));
    EXPECT_EQ(route.pointWaypoints[2], ring[11]);
    p.m_pWayPoints[ring[11]].ulLastVisit = 90;
    Path other(p.m_pWayPoints[ring[0]].vPosition, centre);
    ASSERT_TRUE(p.FindPatrolRoute(other, 0, c, 10000, {0, 0, 0}, 20000));
    EXPECT_EQ(other.pointWaypoints[2], ring[1]);
}

TEST_F(Patrol, AMoverOutsideTheRingFirstHeadsBackAndEqualRadiiFail)
{
    const Vector3 start(20000, 0, 45000 - 500); // 24500 from the centre
    Path route(start, centre);
    Vector3 c = centre;
    ASSERT_TRUE(world.P().FindPatrolRoute(route, 0, c, 10000, {0, 0, 0}, 20000));
    EXPECT_FLOAT_EQ(route.vEnd.z, centre.z); // the way back ends at the centre
    EXPECT_TRUE(route.ulFlags & PATH_FROM_WAYPOINTS);
    EXPECT_TRUE(route.ulFlags & PATH_PATROL_LEG);
    Path same(start, centre);
    EXPECT_FALSE(world.P().FindPatrolRoute(same, 0, c, 20000, {0, 0, 0}, 20000));
    EXPECT_FALSE(same.ulFlags & PATH_PATROL_LEG);
}

namespace
{
// A route over three waypoints in a row with the links between them.
class LinksOnARoute : public ::testing::Test
{
  protected:
    LinksOnARoute() : world(20, 100, {})
    {
        a = world.P().AddWayPoint({250, 0, 250}, 0);
        b = world.P().AddWayPoint({750, 0, 250}, 0);
        c = world.P().AddWayPoint({1250, 0, 1250}, WP_TELEPORTAL);
        ab = world.P().AddWayPtLink(a, b, ALL);
        bc = world.P().AddWayPtLink(b, c, ALL);
        Path& route = *request.pPath;
        route.SetSingleTarget({0, 0, 250}, {1500, 0, 1500});
        const UINT16 ws[] = {0, a, b, c, 0};
        const Vector3 ps[] = {
            {0, 0, 250}, {250, 0, 250}, {750, 0, 250}, {1250, 0, 1250}, {1500, 0, 1500}};
        for (int i = 0; i < 5; ++i)
        {
            route.points[i] = ps[i];
            route.pointWaypoints[i] = ws[i];
        }
        route.usCount = 4;
        route.usCurrent = 2;
    }
    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    PathRequest request;
    UINT16 a, b, c, ab, bc;
};
} // namespace

TEST_F(LinksOnARoute, TheNextLinkDecidesWhetherTheMoverGoesOn)
{
    struct Case
    {
        const char* zName;
        UINT32 ulLinkFlags;
        UINT32 ulMask;
        INT32 iResult;
    };
    const Case cases[] = {
        {"open", ALL, 0, 1},
        {"blocked", ALL | LINK_BLOCKED, LINK_THROUGH_DOOR, 0},
        {"blocked door, plain mover", ALL | LINK_BLOCKED | LINK_THROUGH_DOOR, 0, 0},
        {"blocked door, door mover", ALL | LINK_BLOCKED | LINK_THROUGH_DOOR, LINK_THROUGH_DOOR, 1},
        {"teleportal", ALL | LINK_TELEPORTAL, 0, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.zName);
        Path& route = *request.pPath;
        route.usCurrent = 2;
        route.ulFlags &= ~PATH_TELEPORTAL_PARITY;
        request.vPosition = {700, 0, 250};
        world.P().m_pWayPtLinks[bc].ulFlags = k.ulLinkFlags;
        request.ulLinkMask = k.ulMask;
        EXPECT_EQ(world.P().CheckNextLink(request), k.iResult);
        if (k.iResult == 2)
        {
            EXPECT_EQ(route.usCurrent, 4);
            EXPECT_FLOAT_EQ(request.vPosition.x, 1250.0f);
            EXPECT_FLOAT_EQ(route.vSegmentStart.z, 1250.0f);
            EXPECT_TRUE(route.ulFlags & PATH_TELEPORTAL_PARITY);
        }
        else
            EXPECT_EQ(route.usCurrent, 2);
    }
    request.pPath->usCurrent = 3; // no link leaves the last waypoint's leg
    EXPECT_EQ(world.P().CheckNextLink(request), 1);
}

TEST_F(LinksOnARoute, DoorsOnTheLegAreAskedThroughTheirProps)
{
    Octree& oct = *world.pOctree;
    oct.m_ppProps.assign(4, nullptr);
    Prop* pDoor = reinterpret_cast<Prop*>(0x1000);
    Trigger* pTrigger = reinterpret_cast<Trigger*>(0x2000);
    oct.m_ppProps[1] = pDoor;
    const float box[6] = {400, -50, 200, 600, 50, 300};
    oct.RegisterPropInBox(1, box);
    INT32 iDoorState = 1;
    fakes.level.onPropTrigger = [&](Prop* p) { return p == pDoor ? pTrigger : nullptr; };
    fakes.level.onTriggerDoorState = [&](Trigger*) { return iDoorState; };
    fakes.level.onPropGetAnimState = [](Prop*) { return UINT8(1); };
    fakes.level.onTriggerFlags = [](Trigger*) { return 0x100u; };

    Path& route = *request.pPath;
    route.usCurrent = 1; // the leg a -> b
    world.P().m_pWayPtLinks[ab].ulFlags = ALL | LINK_THROUGH_DOOR | LINK_BLOCKED;
    EXPECT_TRUE(world.P().IsClosedDoorOnLeg(route));
    iDoorState = 0;
    EXPECT_FALSE(world.P().IsClosedDoorOnLeg(route));
    world.P().m_pWayPtLinks[ab].ulFlags = ALL | LINK_THROUGH_DOOR;
    iDoorState = 1;
    EXPECT_FALSE(world.P().IsClosedDoorOnLeg(route));

    // A mover that may pass doors asks the door of its leg to open; one
    // that may not never asks.
    world.P().m_pWayPtLinks[ab].ulFlags = ALL | LINK_THROUGH_DOOR | LINK_BLOCKED;
    request.ulLinkMask = 0;
    world.P().OpenDoorsOnRoute(request, true);
    EXPECT_EQ(fakes.log.Count("Level.TriggerOpenDoor"), 0u);
    request.ulLinkMask = LINK_THROUGH_DOOR;
    world.P().OpenDoorsOnRoute(request, true);
    EXPECT_EQ(fakes.log.Count("Level.TriggerOpenDoor"), 1u);
    // Off the graph the box runs ahead of a moving mover.
    request.vPosition = {300, 0, 250};
    request.vMotion = {100, 0, 0};
    world.P().OpenDoorsOnRoute(request, false);
    EXPECT_EQ(fakes.log.Count("Level.TriggerOpenDoor"), 2u);
    request.vMotion = {0, 0, 0};
    world.P().OpenDoorsOnRoute(request, false);
    EXPECT_EQ(fakes.log.Count("Level.TriggerOpenDoor"), 2u);
}

TEST_F(LinksOnARoute, ConditionalStateFollowsThePathNodes)
{
    Pathing& p = world.P();
    p.m_pWayPtLinks[ab].ulFlags |= LINK_CONDITIONAL;
    p.m_pWayPoints[b].usFlags |= WP_CONDITIONAL;
    // The door shuts: waypoint b's cell (7, 2) and cell (5, 2) on the way
    // to it are blocked.
    for (UINT32 cx : {5u, 7u})
    {
        p.m_pNodeMap.RemovePair(PathNodeKey(cx, 2), 1);
        p.AddNode(PathNodeKey(cx, 2), 1 | PN_BLOCKED);
    }
    const UINT16 wps[] = {a, b};
    p.CheckConditionalWayPtStatus(2, wps);
    EXPECT_FALSE(p.m_pWayPoints[a].usFlags & WP_CLOSED);
    EXPECT_TRUE(p.m_pWayPoints[b].usFlags & WP_CLOSED);
    const UINT16 links[] = {ab, bc};
    p.CheckConditionalLinkStatus(2, links);
    EXPECT_TRUE(p.m_pWayPtLinks[ab].ulFlags & LINK_BLOCKED);  // the walk crosses the shut cell
    EXPECT_FALSE(p.m_pWayPtLinks[bc].ulFlags & LINK_BLOCKED); // not conditional

    std::vector<std::vector<UINT32>> offered;
    p.RegisterConditionalWayPts(
        [&](UINT16 w, UINT32 cx, UINT32 cz) {
            offered.push_back({w, cx, cz});
        });
    p.RegisterConditionalLinks(
        [&](UINT16 l, UINT32 ax, UINT32 az, UINT32 bx, UINT32 bz) {
            offered.push_back({l, ax, az, bx, bz});
        });
    EXPECT_EQ(offered, (std::vector<std::vector<UINT32>>{{b, 7, 2}, {ab, 2, 2, 7, 2}}));
}

TEST(WayPointNearest, ANearWaypointNeedsNoWalkAndOthersAreTakenByDistance)
{
    fixtures::ServiceFakes fakes;
    std::set<std::pair<UINT32, UINT32>> walls;
    for (UINT32 cz = 0; cz < 20; ++cz)
        walls.insert({5, cz});
    WayPointWorld world(20, 100, walls);
    Pathing& p = world.P();
    const UINT16 beyond = p.AddWayPoint({750, 0, 1000}, 0); // behind the wall
    const UINT16 near = p.AddWayPoint({150, 0, 1600}, 0);
    const UINT16 far = p.AddWayPoint({150, 0, 1950}, 0);
    // Within 500 horizontally: taken without a walk.
    EXPECT_EQ(p.FindNearestWayPoint({450, 0, 1000}, false), beyond);
    // Otherwise the nearest walkable one: beyond (500) is behind the wall.
    EXPECT_EQ(p.FindNearestWayPoint({250, 0, 1000}, false), near);
    p.m_pWayPoints[near].vPosition = {950, 0, 1600}; // now behind the wall too
    EXPECT_EQ(p.FindNearestWayPoint({250, 0, 1000}, false), far);
    EXPECT_EQ(p.FindNearestWayPoint({5000, 0, 1500}, false), 0); // no node under the point
}

namespace
{
// A hub at (20000, 0, 20000) with one-way links to spokes 5000 away: the
// fixed-size candidate lists of the depth-first searches, and the list of
// entry waypoints in a box, filled to their bounds.
struct HubWorld
{
    explicit HubWorld(int spokes) : world(45, 1000, {})
    {
        hub = world.P().AddWayPoint(centre, 0);
        for (int i = 0; i < spokes; ++i)
        {
            const double a = i * 2 * 3.14159265358979 / spokes;
            const UINT16 w = world.P().AddWayPoint(
                {float(centre.x + 5000 * std::sin(a)), 0, float(centre.z + 5000 * std::cos(a))}, 0);
            world.P().AddWayPtLink(hub, w, ALL);
        }
    }
    Pathing& P() { return world.P(); }
    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    const Vector3 centre{20000, 0, 20000};
    UINT16 hub = 0;
};
} // namespace

TEST(FullLists, ARetreatWithMoreThanTwentyTargetsAtAWaypointFails)
{
    const Vector3 threat(20000, 0, 5000);
    for (int spokes : {20, 21})
    {
        SCOPED_TRACE(spokes);
        HubWorld hw(spokes);
        fixtures::CapturedDebugOutput debug;
        Path route(hw.centre, threat);
        EXPECT_EQ(hw.P().WayPointRetreatSearch(route, 0, threat, 1000), spokes == 20);
        EXPECT_EQ(debug.Contains("Too many links for waypoint in RetreatFrom"), spokes == 21);
    }
}

TEST(FullLists, APatrolWithATwentiethCandidateFails)
{
    for (int spokes : {19, 20})
    {
        SCOPED_TRACE(spokes);
        HubWorld hw(spokes);
        fixtures::CapturedDebugOutput debug;
        Path route(hw.centre, hw.centre);
        Vector3 c = hw.centre;
        EXPECT_EQ(hw.P().FindPatrolRoute(route, 0, c, 1000, {0, 0, 0}, 10000), spokes == 19);
        EXPECT_EQ(debug.Contains("Too many links for waypoint in RecursePatrolLinks"),
                  spokes == 20);
    }
}

TEST(FullLists, TwoHundredWaypointsInTheEntryBoxGiveNoEntryWaypoint)
{
    // The hub and 198 waypoints, then one more: all within the box around
    // a point 3000 from the hub, none within 500 of it.
    HubWorld hw(0);
    Pathing& p = hw.P();
    for (int i = 0; i < 198; ++i)
        p.AddWayPoint({float(10000 + (i % 20) * 1000), 0, float(25000 + (i / 20) * 1000)}, 0);
    const Vector3 point(20000, 0, 17000);
    fixtures::CapturedDebugOutput debug;
    EXPECT_EQ(p.FindNearestWayPoint(point, false), hw.hub);
    EXPECT_FALSE(debug.Contains("Too many nodes in list"));
    p.AddWayPoint({9000, 0, 9000}, 0);
    EXPECT_EQ(p.FindNearestWayPoint(point, true), 0);
    EXPECT_EQ(p.m_usDetourWayPoint, 0);
    EXPECT_TRUE(debug.Contains("Too many nodes in list"));
    Path route(point, {20000, 0, 30000});
    EXPECT_FALSE(p.FindWayPtPath(route, 0));
}
