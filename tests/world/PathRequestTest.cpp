// Path requests: the record's defaults, and which planner the octree's
// front door gives a request: none, a straight leg, the A* search in
// combat movement, or (without a straight walk) the waypoint graph and
// then a detour. The collision world is the shared test level (floor at
// height 0 over 0..5000, a wall at x = 2500).
#include <gtest/gtest.h>

#include <cmath>

#include "QueryWorld.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "platform/FileManager.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
constexpr float CELL = 250.0f;
constexpr UINT32 OPEN = 3u << PN_CLEARANCE_SHIFT;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

Vector3 Centre(UINT32 cx, UINT32 cz)
{
    return {(float(cx) + 0.5f) * CELL, 0, (float(cz) + 0.5f) * CELL};
}

class PathRequests : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.WriteFile("level.kgd", fixtures::KgdBytes());
        m_pGD = ReadGameData("level.kgd", true);
        ASSERT_TRUE(m_pGD);
        m_pGD->CompileGameData();
        m_world = worldtest::BuildQueryWorld(m_pGD.get(), 1000.0f, 4);
        q.flMoveAllowance = 1e6f;
    }
    void TearDown() override
    {
        // The octree writes a changed waypoint set back: it goes while the
        // game directory is still the test's.
        m_world.pOctree.reset();
        gpOctree = nullptr;
        SetGameDirectory("");
    }
    Octree& oct() { return *m_world.pOctree; }
    // A 20 x 20 grid over the level; a wall of missing nodes at column 10
    // except where a gap is asked for (rows 15..17).
    Pathing& Grid(bool fWall, bool fGap = false)
    {
        delete oct().pPathing;
        oct().pPathing = new Pathing();
        Pathing& g = *oct().pPathing;
        g.Init(0, CELL, 300, 0, 0, 0, 5000, 65534, 5000, "levels/test");
        for (UINT32 cx = 0; cx < 20; ++cx)
            for (UINT32 cz = 0; cz < 20; ++cz)
                if (!fWall || cx != 10 || (fGap && cz >= 15 && cz <= 17))
                    g.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
        return g;
    }
    Path& path() { return *q.pPath; }

    fixtures::TempDir m_dir;
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_world;
    PathRequest q;
};
} // namespace

TEST(PathRequestRecord, DefaultsResetAndCopiedSettings)
{
    PathRequest q;
    EXPECT_EQ(q.iTargetId, -1);
    EXPECT_EQ(q.flAnimRate, 1.0f);
    EXPECT_EQ(q.bEnabled, 1);
    EXPECT_EQ(q.mOrientation.m[0][0], 0.0f);
    ASSERT_NE(q.pPath, nullptr);
    q.iMoverId = 12;
    q.iTargetId = 4;
    q.vTarget = {1, 2, 3};
    q.flHoverHeight = 40;
    q.ulLinkMask = 0xFF;
    q.flSpeed = 3;
    Path* pPath = q.pPath.get();
    q.Reset();
    EXPECT_EQ(q.iMoverId, 12);
    EXPECT_EQ(q.iTargetId, -1);
    EXPECT_EQ(q.vTarget.y, 2.0f);
    EXPECT_EQ(q.flHoverHeight, 40.0f);
    EXPECT_EQ(q.ulLinkMask, 0u);
    EXPECT_FLOAT_EQ(q.flHeading, 4.712389f);
    EXPECT_FLOAT_EQ(q.flTargetHeading, 4.712389f);
    EXPECT_EQ(q.flMoveAllowance, 10000.0f);
    EXPECT_EQ(q.flSpeed, 1.0f);
    EXPECT_EQ(q.flTurnRate, float(3.14159265358979323846 / 16));
    EXPECT_EQ(q.mOrientation.m[1][1], 1.0f);
    EXPECT_EQ(q.pPath.get(), pPath);

    PathRequest other;
    other.ulLinkMask = 0x10000003;
    other.flMoveAllowance = 2500;
    other.flMoved = 100;
    other.flSpeed = 2;
    other.flBobAmplitude = 7;
    other.vPosition = {9, 9, 9};
    q.iTargetId = 3;
    q.CopySettings(other);
    EXPECT_EQ(q.ulLinkMask, 0x10000003u);
    EXPECT_EQ(q.flMoveAllowance, 2500.0f);
    EXPECT_EQ(q.flMoved, 100.0f);
    EXPECT_EQ(q.flBobAmplitude, 7.0f);
    EXPECT_EQ(q.iTargetId, -1);
    EXPECT_EQ(q.vPosition.x, 0.0f) << "the position is not a setting";
    q.ReleasePath();
    EXPECT_EQ(q.pPath, nullptr);
}

TEST_F(PathRequests, WithoutAPlannerEveryRequestSucceedsUntouched)
{
    q.vPosition = Centre(2, 2);
    q.vTarget = {Centre(9, 9).x, 800, Centre(9, 9).z};
    path().SetSingleTarget(q.vPosition, q.vPosition);
    EXPECT_TRUE(oct().FindPath(q, 100, 0));
    EXPECT_EQ(path().vEnd.x, q.vPosition.x);
    EXPECT_FLOAT_EQ(q.vTarget.y, 0.0f) << "the target still lands on the floor";
}

TEST_F(PathRequests, TargetsNearerThanFiftyUnitsAreRefused)
{
    Grid(false);
    q.vPosition = Centre(5, 5);
    for (float dx : {49.0f, 50.0f})
    {
        q.vTarget = {q.vPosition.x + dx, 0, q.vPosition.z};
        EXPECT_EQ(oct().FindPath(q, 100, 0), dx >= 50) << dx;
    }
}

TEST_F(PathRequests, CombatMovesShortOfTheArrivalDistanceAreOneLeg)
{
    Grid(false);
    path().ulFlags |= PATH_NODE_PLANNED;
    const Vector3 start = Centre(2, 5);
    struct Case
    {
        float distance;
        float arrival;
        float legLength;
    };
    // Inside the arrival distance: no move; within 500 beyond it: 1.01 x
    // the distance left.
    const Case cases[] = {{600, 800, 0}, {1100, 800, 303}, {800, 800, 0}};
    for (const Case& c : cases)
    {
        q.vPosition = start;
        q.vTarget = {start.x + c.distance, 0, start.z};
        EXPECT_TRUE(oct().FindPath(q, 100, c.arrival)) << c.distance;
        EXPECT_EQ(path().usCount, 1);
        EXPECT_NEAR(Distance(path().vEnd, start), c.legLength, 0.05f) << c.distance;
        EXPECT_NEAR(path().vEnd.z, start.z, 0.01f);
    }
    // Farther: the A* search plans, with the arrival distance as its reach.
    q.vPosition = start;
    q.vTarget = Centre(17, 5);
    EXPECT_TRUE(oct().FindPath(q, 100, 200));
    EXPECT_EQ(path().flArrivalDistance, 200.0f);
    EXPECT_EQ(path().ulFlags & PATH_RESULT_MASK, UINT32(ASTAR_REACHED));
    EXPECT_LT(Distance(path().vEnd, q.vTarget), 200.0f + 2 * CELL);
}

TEST_F(PathRequests, WalkableTargetGetsALegToItselfNotToItsNode)
{
    Grid(false);
    q.vPosition = Centre(2, 2);
    q.vTarget = {1234, 0, 987};
    EXPECT_TRUE(oct().FindPath(q, 100, 0));
    EXPECT_EQ(path().usCount, 1);
    EXPECT_EQ(path().vEnd.x, 1234.0f);
    EXPECT_EQ(path().vEnd.z, 987.0f);
    // A target with no node in or next to its cell cannot be planned to.
    Grid(false);
    oct().pPathing->m_pNodeMap.Reset();
    oct().pPathing->AddNode(PathNodeKey(2, 2), 1 | OPEN);
    q.vTarget = Centre(12, 12);
    EXPECT_FALSE(oct().FindPath(q, 100, 0));
}

TEST_F(PathRequests, NoStraightWalkFallsBackOnWaypointsThenADetour)
{
    // The level has no waypoints, so no waypoint route.
    Grid(true, true);
    q.vPosition = Centre(6, 12);
    q.vTarget = Centre(14, 12);
    EXPECT_TRUE(oct().FindPath(q, 100, 0));
    EXPECT_FALSE(path().ulFlags & PATH_FROM_WAYPOINTS);
    EXPECT_TRUE(path().IsDirect()) << "the detour point is the route's fixed point";
    EXPECT_EQ(path().vFixedPoint.x, oct().pPathing->m_vDetourPoint.x);
    EXPECT_EQ(path().vEnd.x, q.vTarget.x);
    EXPECT_EQ(path().points[path().usCount].x, q.vTarget.x);
    // Without the gap neither exists.
    Grid(true, false);
    path().SetSingleTarget(q.vPosition, q.vPosition);
    EXPECT_FALSE(oct().FindPath(q, 100, 0));
}

TEST_F(PathRequests, NoStraightWalkTakesTheWaypointRouteThroughTheGap)
{
    // Waypoints either side of the gap in the wall, linked both ways.
    Pathing& g = Grid(true, true);
    const UINT16 a = g.AddWayPoint(Centre(8, 16), 0);
    const UINT16 b = g.AddWayPoint(Centre(12, 16), 0);
    g.AddWayPtLink(a, b, LINK_EDITOR_DEFAULT);
    g.AddWayPtLink(b, a, LINK_EDITOR_DEFAULT);
    q.vPosition = Centre(6, 12);
    const Vector3 target = Centre(14, 12);
    q.vTarget = target;
    ASSERT_TRUE(oct().FindPath(q, 100, 0));
    EXPECT_TRUE(path().ulFlags & PATH_FROM_WAYPOINTS);
    EXPECT_FALSE(path().IsDirect());
    ASSERT_EQ(path().usCount, 3);
    EXPECT_EQ(path().pointWaypoints[1], a);
    EXPECT_EQ(path().pointWaypoints[2], b);
    EXPECT_EQ(path().points[3].x, target.x);
    EXPECT_EQ(path().vEnd.z, target.z);
    // The request now heads for the route's current point, the first waypoint.
    EXPECT_EQ(q.vTarget.x, Centre(8, 16).x);
    EXPECT_EQ(q.vTarget.z, Centre(8, 16).z);
    // A mover whose mask the links refuse gets the detour instead.
    q.vTarget = target;
    q.ulLinkMask = 0x00020001; // flyers of group A only
    g.m_pWayPtLinks[g.FindLink(a, b)].ulFlags &= ~0x00020000u;
    g.m_pWayPtLinks[g.FindLink(b, a)].ulFlags &= ~0x00020000u;
    ASSERT_TRUE(oct().FindPath(q, 100, 0));
    EXPECT_FALSE(path().ulFlags & PATH_FROM_WAYPOINTS);
    EXPECT_TRUE(path().IsDirect());
}

TEST_F(PathRequests, PathEndInReachOnlyOnTheLastLeg)
{
    q.flSpeed = 1;
    q.vPosition = {1000, 0, 1000};
    path().SetSingleTarget(q.vPosition, {1400, 0, 1000});
    EXPECT_TRUE(oct().IsPathEndInReach(q));
    path().SetSingleTarget(q.vPosition, {1600, 0, 1000});
    EXPECT_FALSE(oct().IsPathEndInReach(q));
    // Points left before the end: not yet, however near the end is.
    path().SetSingleTarget(q.vPosition, {1100, 0, 1000});
    path().points[2] = path().vEnd;
    path().usCount = 2;
    EXPECT_FALSE(oct().IsPathEndInReach(q));
    path().usCount = 1;
    path().ulFlags |= PATH_DIRECT;
    EXPECT_FALSE(oct().IsPathEndInReach(q));
    PathRequest bare;
    bare.ReleasePath();
    bare.flSpeed = 1;
    bare.vTarget = {400, 0, 0};
    EXPECT_TRUE(oct().IsPathEndInReach(bare));
}
