// The A* search over path-node grids built by the tests: open floors,
// walls with gaps, ramps between floors, doors, the node budget, probes
// and retreats. No octree is loaded, so there are no creatures and every
// line of sight is clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixtures/Fixtures.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"
#include "world/WorldServicesImpl.h"

namespace
{
constexpr float CELL = 100.0f;
// Clearance 3: a usable radius of 1750.
constexpr UINT32 OPEN = 3u << PN_CLEARANCE_SHIFT;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

Vector3 Centre(UINT32 cx, UINT32 cz, float y = 0)
{
    return {(float(cx) + 0.5f) * CELL, y, (float(cz) + 0.5f) * CELL};
}

// A 40 x 40 grid of 100-unit cells over a box 65534 units high: one level
// per unit of height, a band of 126 levels.
class SearchGrid : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gpOctree = nullptr;
        grid.Init(0, CELL, 300, 0, 0, 0, 4000, 65534, 4000, "levels/test");
        q.iMoverId = 7;
        q.flMoveAllowance = 1e6f;
    }
    // Nodes over the inclusive cell rectangle at one floor level.
    void Floor(UINT32 x0, UINT32 z0, UINT32 x1, UINT32 z1, UINT32 level = 1, UINT32 extra = OPEN)
    {
        for (UINT32 cx = x0; cx <= x1; ++cx)
            for (UINT32 cz = z0; cz <= z1; ++cz)
                grid.AddNode(PathNodeKey(cx, cz), level | extra);
    }
    INT16 Plan(const Vector3& from, const Vector3& to, float radius = 100, float reach = 0)
    {
        q.vPosition = from;
        q.vTarget = to;
        q.pPath->SetSingleTarget(from, to);
        return grid.AStar(q, radius, reach);
    }
    Path& path() { return *q.pPath; }
    // Whether any point sampled along the route lies in the cell rectangle.
    bool RouteCrosses(UINT32 x0, UINT32 z0, UINT32 x1, UINT32 z1)
    {
        for (UINT32 i = 0; i < path().usCount; ++i)
        {
            const Vector3 a = path().points[i], b = path().points[i + 1];
            for (int s = 0; s <= 100; ++s)
            {
                const float t = float(s) / 100;
                const UINT32 cx = grid.CellColumn(a.x + (b.x - a.x) * t);
                const UINT32 cz = grid.CellRow(a.z + (b.z - a.z) * t);
                if (cx >= x0 && cx <= x1 && cz >= z0 && cz <= z1)
                    return true;
            }
        }
        return false;
    }

    Pathing grid;
    PathRequest q;
};
} // namespace

TEST_F(SearchGrid, OpenFloorGivesOneStraightLegToTheGoal)
{
    Floor(0, 0, 39, 39);
    const Vector3 goal = Centre(30, 5);
    EXPECT_EQ(Plan(Centre(2, 5), goal), ASTAR_REACHED);
    EXPECT_EQ(path().ulFlags & PATH_RESULT_MASK, UINT32(ASTAR_REACHED));
    // Straight over searched cells: no corner between start and end.
    EXPECT_EQ(path().usCount, 1);
    EXPECT_LT(Distance(path().vEnd, goal), CELL * 1.415f);
    EXPECT_EQ(path().points[1].x, path().vEnd.x);
    EXPECT_TRUE(path().ulFlags & PATH_DESTINATION_SET);
    EXPECT_EQ(path().vDestination.x, path().vEnd.x);
    EXPECT_FALSE(path().ulFlags & PATH_LENGTH_CACHED);
}

TEST_F(SearchGrid, WallWithAGapIsPassedThroughTheGap)
{
    Floor(0, 0, 39, 39);
    // A wall two cells thick at x 10..11 over rows 0..29; the gap is rows 30..39.
    grid.m_pNodeMap.Reset();
    Floor(0, 0, 9, 39);
    Floor(12, 0, 39, 39);
    Floor(10, 30, 11, 39);
    const Vector3 goal = Centre(20, 5);
    EXPECT_EQ(Plan(Centre(3, 5), goal), ASTAR_REACHED);
    EXPECT_GE(path().usCount, 2) << "the route needs corners";
    EXPECT_FALSE(RouteCrosses(10, 0, 11, 28));
    EXPECT_LT(Distance(path().vEnd, goal), CELL * 1.415f);
    // Every corner is a node position on the floor.
    for (UINT32 i = 1; i <= path().usCount; ++i)
        EXPECT_NE(grid.GetNodeValueAt(path().points[i]), 0u) << i;
}

TEST_F(SearchGrid, EnclosedGoalGivesTheRouteToTheNearestNode)
{
    // Start region 0..9 x 0..9; the goal's region is separate.
    Floor(0, 0, 9, 9);
    Floor(20, 0, 29, 9);
    EXPECT_EQ(Plan(Centre(2, 2), Centre(25, 5)), ASTAR_OUT_OF_REACH);
    EXPECT_EQ(path().ulFlags & PATH_RESULT_MASK, UINT32(ASTAR_OUT_OF_REACH));
    // The best node is the one of the start region nearest the goal.
    // The route ends at the start region's edge toward the goal, at the
    // node of lowest priority.
    EXPECT_EQ(grid.CellColumn(path().vEnd.x), 9u);
    EXPECT_EQ(grid.m_ulBestPriority, UINT32(grid.Node(grid.m_ulBestNode).flF));
}

TEST_F(SearchGrid, SpentBudgetReportsOutOfReachWithTheMessage)
{
    // 40 x 40 = 1600 cells is under the budget: use a wider grid.
    Pathing wide;
    wide.Init(0, CELL, 300, 0, 0, 0, 20000, 65534, 20000, "levels/wide");
    for (UINT32 cx = 0; cx < 100; ++cx)
        for (UINT32 cz = 0; cz < 100; ++cz)
            if (cx != 60)
                wide.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
    fixtures::CapturedDebugOutput debug;
    q.vPosition = Centre(10, 50);
    q.vTarget = Centre(90, 50);
    q.pPath->SetSingleTarget(q.vPosition, q.vTarget);
    EXPECT_EQ(wide.AStar(q, 100, 0), ASTAR_OUT_OF_REACH);
    // The budget is tested before each expansion, which may add up to 8.
    EXPECT_GE(wide.m_ulSearchNodesUsed, ASTAR_NODE_BUDGET);
    EXPECT_LT(wide.m_ulSearchNodesUsed, ASTAR_NODE_BUDGET + 8);
    EXPECT_TRUE(debug.Contains("Monster ID 7: 2000 nodes were searched, target position was not "
                               "reached."));
    // The route still leads toward the goal.
    EXPECT_GT(path().vEnd.x, q.vPosition.x + 1000);
}

TEST_F(SearchGrid, NoAdmissibleNeighbourLeavesTheMoverAtTheStart)
{
    Floor(5, 5, 5, 5);
    const Vector3 start = Centre(5, 5);
    EXPECT_EQ(Plan(start, Centre(20, 20)), ASTAR_NO_ROUTE);
    EXPECT_EQ(path().ulFlags & PATH_RESULT_MASK, 0u);
    EXPECT_EQ(path().vEnd.x, start.x);
    EXPECT_EQ(path().vEnd.z, start.z);
    EXPECT_EQ(path().vDestination.x, start.x);
    EXPECT_TRUE(path().ulFlags & PATH_DESTINATION_SET);
}

TEST_F(SearchGrid, GoalAtTheStartIsReachedWithoutMoving)
{
    Floor(0, 0, 9, 9);
    const Vector3 start = Centre(4, 4);
    EXPECT_EQ(Plan(start, start), ASTAR_REACHED);
    EXPECT_EQ(path().vEnd.x, start.x);
    EXPECT_EQ(path().vEnd.z, start.z);
}

TEST_F(SearchGrid, RampLeadsBetweenFloorsAndTheBandKeepsFloorsApart)
{
    // Lower floor rows 0..9 at level 1; an upper floor at level 1001 over
    // the same cells (a bridge, not reachable directly); a ramp in columns
    // 20..29 of rows 10..19 rising 100 levels a row to the upper floor.
    Floor(0, 0, 39, 9, 1);
    Floor(0, 0, 39, 9, 1001);
    for (UINT32 cz = 10; cz <= 19; ++cz)
        Floor(20, cz, 29, cz, 1 + (cz - 9) * 100);
    Floor(20, 20, 29, 25, 1001);
    const Vector3 start = Centre(25, 22, 1000);
    const Vector3 goal = Centre(25, 3, 0);
    EXPECT_EQ(Plan(start, goal), ASTAR_REACHED);
    EXPECT_NEAR(path().vEnd.y, 0, 1);
    EXPECT_LT(Distance(path().vEnd, goal), CELL * 1.415f);
    // A goal below the bridge's far end is reached by the lower floor.
    EXPECT_EQ(Plan(Centre(2, 2, 0), Centre(35, 2, 0)), ASTAR_REACHED);
    for (UINT32 i = 1; i <= path().usCount; ++i)
        EXPECT_NEAR(path().points[i].y, 0, 1) << i;
}

TEST_F(SearchGrid, DoorsAdmitOnlyMoversThatMayOpenThem)
{
    // Two rooms joined by one door cell (column 10, row 5).
    Floor(0, 0, 9, 9);
    Floor(11, 0, 20, 9);
    struct Case
    {
        UINT32 doorValue;
        UINT32 linkMask;
        INT16 result;
    };
    const Case cases[] = {
        {1 | OPEN, 0, ASTAR_REACHED},                                   // open
        {1 | OPEN | PN_BLOCKED, LINK_THROUGH_DOOR, ASTAR_OUT_OF_REACH}, // barred
        {1 | OPEN | PN_BLOCKED | PN_OPENABLE, 0, ASTAR_OUT_OF_REACH},   // may not
        {1 | OPEN | PN_BLOCKED | PN_OPENABLE, LINK_THROUGH_DOOR, ASTAR_REACHED},
        {1 | OPEN | PN_NEVER_ENTERED, LINK_THROUGH_DOOR, ASTAR_OUT_OF_REACH},
        {1 | OPEN | PN_OPENABLE | PN_NEVER_ENTERED | PN_BLOCKED, LINK_THROUGH_DOOR,
         ASTAR_OUT_OF_REACH},
    };
    for (const Case& c : cases)
    {
        grid.m_pNodeMap.Reset();
        Floor(0, 0, 9, 9);
        Floor(11, 0, 20, 9);
        grid.AddNode(PathNodeKey(10, 5), c.doorValue);
        q.ulLinkMask = c.linkMask;
        EXPECT_EQ(Plan(Centre(2, 5), Centre(18, 5)), c.result) << std::hex << c.doorValue;
        if (c.result == ASTAR_REACHED)
        {
            const UINT32 door = UINT32(grid.m_pSearchMap.Find(PathNodeKey(10, 5))->value);
            EXPECT_TRUE(grid.Node(door).usFlags & SN_ON_ROUTE);
            EXPECT_EQ((grid.Node(door).usFlags & SN_ENTERED_BLOCKED) != 0,
                      (c.doorValue & PN_BLOCKED) != 0);
        }
        else
            EXPECT_LT(path().vEnd.x, 1000);
    }
}

TEST_F(SearchGrid, ProbeAnswersWithoutTouchingTheRoute)
{
    Floor(0, 0, 9, 9);
    Floor(20, 0, 29, 9);
    const Vector3 start = Centre(2, 2);
    q.vPosition = start;
    q.vTarget = Centre(25, 5);
    path().SetSingleTarget(start, q.vTarget);
    path().ulFlags |= PATH_PROBE;
    EXPECT_EQ(grid.AStar(q, 100, 0), ASTAR_OUT_OF_REACH);
    EXPECT_EQ(path().usCount, 1);
    EXPECT_EQ(path().points[1].x, q.vTarget.x);
    EXPECT_FALSE(path().ulFlags & PATH_DESTINATION_SET);
    EXPECT_EQ(path().ulFlags & PATH_RESULT_MASK, UINT32(ASTAR_OUT_OF_REACH));

    q.vTarget = Centre(8, 8);
    path().SetSingleTarget(start, q.vTarget);
    path().ulFlags |= PATH_PROBE;
    EXPECT_EQ(grid.AStar(q, 100, 0), ASTAR_REACHED);
    EXPECT_EQ(path().points[1].x, q.vTarget.x);
}

TEST_F(SearchGrid, MoveAllowanceEndsTheRouteEarly)
{
    Floor(0, 0, 39, 9);
    q.flMoveAllowance = 1000;
    q.flMoved = 400;
    const Vector3 start = Centre(2, 5);
    EXPECT_EQ(Plan(start, Centre(35, 5)), ASTAR_REACHED);
    // The route ends at the last node within 600 units of walking.
    EXPECT_LE(Distance(path().vEnd, start), 600 + 1);
    EXPECT_GT(Distance(path().vEnd, start), 600 - CELL * 1.5f);
}

// Whether the segment a-b passes through the inside of the cell's square
// (touching its rim does not count): the slab test on x and z.
bool LegEntersCell(const Vector3& a, const Vector3& b, UINT32 cx, UINT32 cz)
{
    constexpr double RIM = 0.01;
    double t0 = 0, t1 = 1;
    const double lo[2] = {cx * CELL + RIM, cz * CELL + RIM};
    const double hi[2] = {(cx + 1) * CELL - RIM, (cz + 1) * CELL - RIM};
    const double p[2] = {a.x, a.z}, d[2] = {double(b.x) - a.x, double(b.z) - a.z};
    for (int k = 0; k < 2; ++k)
    {
        if (d[k] == 0)
        {
            if (p[k] <= lo[k] || p[k] >= hi[k])
                return false;
            continue;
        }
        double e0 = (lo[k] - p[k]) / d[k], e1 = (hi[k] - p[k]) / d[k];
        if (e0 > e1)
            std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
    }
    return t0 < t1;
}

TEST_F(SearchGrid, SmoothedRoutesNeverCutTheCornersOfWallCells)
{
    // Rooms of random wall blocks; every leg of every route must keep out
    // of every wall cell, however shallowly it would clip one.
    constexpr UINT32 SIZE = 24;
    UINT32 seed = 41;
    auto next = [&](UINT32 n)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int iRoutes = 0;
    for (int world = 0; world < 30; ++world)
    {
        bool wall[SIZE][SIZE] = {};
        for (int b = 0; b < 12; ++b)
        {
            const UINT32 x0 = next(SIZE), z0 = next(SIZE);
            const UINT32 x1 = std::min(SIZE - 1, x0 + next(4)), z1 = std::min(SIZE - 1, z0 + next(4));
            for (UINT32 x = x0; x <= x1; ++x)
                for (UINT32 z = z0; z <= z1; ++z)
                    wall[x][z] = true;
        }
        grid.m_pNodeMap.Reset();
        for (UINT32 x = 0; x < SIZE; ++x)
            for (UINT32 z = 0; z < SIZE; ++z)
                if (!wall[x][z])
                    Floor(x, z, x, z);
        for (int r = 0; r < 20; ++r)
        {
            UINT32 sx, sz, gx, gz;
            do
            {
                sx = next(SIZE), sz = next(SIZE);
            } while (wall[sx][sz]);
            do
            {
                gx = next(SIZE), gz = next(SIZE);
            } while (wall[gx][gz]);
            if (Plan(Centre(sx, sz), Centre(gx, gz)) == ASTAR_NO_ROUTE)
                continue;
            ++iRoutes;
            for (UINT32 i = 0; i < path().usCount; ++i)
                for (UINT32 x = 0; x < SIZE; ++x)
                    for (UINT32 z = 0; z < SIZE; ++z)
                        ASSERT_FALSE(wall[x][z] &&
                                     LegEntersCell(path().points[i], path().points[i + 1], x, z))
                            << "world " << world << " route " << r << " leg " << i << " cell "
                            << x << "," << z;
        }
    }
    EXPECT_GT(iRoutes, 400);
}

TEST_F(SearchGrid, NarrowPassageIsAvoidedByAWideMover)
{
    // Two equal corridors between two rooms: row 0 of edge nodes (radius
    // 250), row 2 of open nodes; row 1 between them is solid.
    Floor(0, 0, 4, 2);
    Floor(16, 0, 20, 2);
    Floor(5, 0, 15, 0, 1, PN_EDGE | (0xFFu << PN_CLEARANCE_SHIFT));
    Floor(5, 2, 15, 2);
    const Vector3 start = Centre(2, 1), goal = Centre(18, 1);
    // Radius 1500: each narrow node costs 0.51 x 1250 more priority.
    EXPECT_EQ(Plan(start, goal, 1500), ASTAR_REACHED);
    EXPECT_FALSE(RouteCrosses(5, 0, 15, 0));
    EXPECT_TRUE(RouteCrosses(5, 2, 15, 2));
    // The narrow corridor costs priority only: with the open one gone the
    // wide mover still gets through.
    grid.m_pNodeMap.Reset();
    Floor(0, 0, 4, 2);
    Floor(16, 0, 20, 2);
    Floor(5, 0, 15, 0, 1, PN_EDGE | (0xFFu << PN_CLEARANCE_SHIFT));
    EXPECT_EQ(Plan(start, goal, 1500), ASTAR_REACHED);
    EXPECT_TRUE(RouteCrosses(5, 0, 15, 0));
}

TEST_F(SearchGrid, RetreatRunsUntilFarEnoughFromTheThreat)
{
    Floor(0, 0, 39, 39);
    const Vector3 start = Centre(20, 20);
    q.vPosition = start;
    path().SetSingleTarget(start, start);
    const Vector3 threat = Centre(18, 20);
    EXPECT_EQ(grid.RetreatSearch(q, threat, 100, 1200), ASTAR_REACHED);
    EXPECT_EQ(q.vTarget.x, threat.x);
    EXPECT_GT(Distance(path().vEnd, threat), 1200);
    EXPECT_GT(path().vEnd.x, start.x) << "away from the threat";
    EXPECT_EQ(grid.m_fFleeing, 0);
}

TEST_F(SearchGrid, SearchNodePoolGrowsByFiftyAndIsReused)
{
    Floor(0, 0, 39, 39);
    Plan(Centre(1, 1), Centre(38, 38));
    const UINT32 capacity = grid.m_ulSearchNodeCapacity;
    EXPECT_EQ(capacity % 50, 0u);
    EXPECT_GT(capacity, grid.m_ulSearchNodesUsed);
    Plan(Centre(1, 1), Centre(3, 1));
    EXPECT_EQ(grid.m_ulSearchNodeCapacity, capacity) << "the pool never shrinks";
    for (UINT32 i = 1; i <= grid.m_ulSearchNodesUsed; ++i)
        EXPECT_EQ(grid.Node(i).usIndex, i);
}

TEST_F(SearchGrid, WorldServiceFindsNodesOfTheLevelsGrid)
{
    Floor(3, 3, 4, 4);
    WorldServicesImpl world;
    EXPECT_TRUE(world.PathingFindNode(Centre(3, 4)));
    EXPECT_FALSE(world.PathingFindNode(Centre(8, 8)));
    EXPECT_FALSE(world.PathingFindNode({Centre(3, 4).x, 5000, Centre(3, 4).z}));
}

TEST_F(SearchGrid, StartWithoutANodeSearchesFromItsOwnLevel)
{
    // The start cell (5, 5) has no node; its neighbours do.
    Floor(0, 0, 19, 19);
    grid.m_pNodeMap.Reset();
    for (UINT32 cx = 0; cx < 20; ++cx)
        for (UINT32 cz = 0; cz < 20; ++cz)
            if (cx != 5 || cz != 5)
                grid.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
    const Vector3 start{560, 40, 530}; // off the cell centre, 40 above the floor
    EXPECT_EQ(Plan(start, Centre(15, 5), 120), ASTAR_REACHED);
    const SearchNode& s = grid.Node(1);
    EXPECT_EQ(s.usLevel, 41);
    EXPECT_FLOAT_EQ(s.flClearance, 120.0f) << "the mover's own radius";
    EXPECT_EQ(s.vPosition.x, start.x) << "the start node stands at the start point";
    EXPECT_EQ(path().points[0].x, start.x);
    EXPECT_LT(Distance(path().vEnd, Centre(15, 5)), 2 * CELL);
}

TEST_F(SearchGrid, CloseAndTakeNextTakesTheSmallestKeyAndClosesTheNode)
{
    Floor(0, 0, 9, 9);
    Plan(Centre(1, 1), Centre(8, 8)); // leaves nodes in the pool
    grid.CreateOpenList(4);
    dvHeap& open = *grid.m_pOpenList.pHeap;
    open.Insert({3, 70});
    open.Insert({2, 50});
    grid.Node(1).usFlags = 0;
    grid.CloseAndTakeNext(1);
    EXPECT_EQ(grid.m_pOpenList.ulCurrent, 2u);
    EXPECT_TRUE(grid.Node(1).usFlags & SN_CLOSED);
    grid.CloseAndTakeNext(2);
    EXPECT_EQ(grid.m_pOpenList.ulCurrent, 3u);
    grid.CloseAndTakeNext(3);
    EXPECT_EQ(grid.m_pOpenList.ulCurrent, 0u) << "an empty list gives no node";
    EXPECT_TRUE(grid.Node(3).usFlags & SN_CLOSED);
    // A small open list left by the waypoint file is replaced by the search.
    EXPECT_EQ(Plan(Centre(1, 1), Centre(8, 8)), ASTAR_REACHED);
    EXPECT_GE(grid.m_pOpenList.pHeap->maxheapsize, INT32(ASTAR_NODE_BUDGET));
}
