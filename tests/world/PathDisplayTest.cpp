// The developer displays of the path data: the display mesh's layout, the
// switching of the displays, the path-node flood and the waypoint display.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "PathEditorSupport.h"
#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include "sr/srCore.h"
#include "world/Navigator.h"
#include "world/PathRequest.h"

namespace
{
using namespace worldtest;

constexpr float CELL = 500;
constexpr UINT16 CLASS2 = 2 << WP_RADIUS_SHIFT;

class PathDisplay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        DrainInput();
        RecordMessages(fakes, messages);
        Pathing::ForgetFloodCell();
        gfNavRealTime = 1;
    }
    void TearDown() override
    {
        Pathing::ForgetFloodCell();
        gfNavRealTime = 1;
    }

    // The colour of a vertex of the display mesh.
    static Vector3 Colour(const Pathing& p, INT32 v)
    {
        const srVector3T<float> c = DisplayMesh(p)->getVertexColors(0)[v];
        return Vector3(c.x, c.y, c.z);
    }
    // Every active polygon names vertices of the mesh and lies in the layout.
    static void ExpectInsideLayout(Pathing& p)
    {
        dvMeshModel* pMesh = DisplayMesh(p);
        ASSERT_NE(pMesh, nullptr);
        const INT32 n = pMesh->getActivePolygonCount();
        const INT32* pActive = pMesh->getActivePolygonTable();
        ASSERT_TRUE(n == 0 || pActive != nullptr);
        for (INT32 i = 0; i < n; ++i)
        {
            ASSERT_GE(pActive[i], 0);
            ASSERT_LT(pActive[i], PD_POLYGONS);
            for (INT32 c = 0; c < 3; ++c)
            {
                const INT32 v = pMesh->getPolyVertex()[pActive[i]].v[c];
                ASSERT_GE(v, 0);
                ASSERT_LT(v, PD_VERTICES);
            }
        }
    }

    GameDirectory dir; // the octree writes its waypoints back when it goes
    fixtures::ServiceFakes fakes;
    std::vector<MessageBoxLine> messages;
};

bool Same(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST_F(PathDisplay, TheMeshHasOneLayoutForFiguresAndBars)
{
    dvModelInstance* pNode = CreateWayPointMesh();
    ASSERT_NE(pNode, nullptr);
    pNode->addReference();
    dvMeshModel* pMesh = pNode->GetMeshModel();
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->getVertexCount(), 12500);
    EXPECT_EQ(pMesh->getPolygonCount(), 12600);
    EXPECT_STREQ(pNode->getName(), "WayPoint Mesh");
    EXPECT_TRUE(pNode->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_TRUE(pNode->isFlagSet(1));
    EXPECT_EQ(pNode->getIlluminationValue(), 3);
    // Each figure's six triangles use its own five vertices, each bar's its six.
    const srPolyVertex* pPolys = pMesh->getPolyVertex();
    for (INT32 p = 0; p < PD_POLYGONS; ++p)
    {
        const bool fFigure = p < PD_FIRST_BAR_POLYGON;
        const INT32 first = fFigure ? (p / 6) * 5 : 500 + ((p - 600) / 6) * 6;
        const INT32 count = fFigure ? 5 : 6;
        for (INT32 c = 0; c < 3; ++c)
        {
            ASSERT_GE(pPolys[p].v[c], first) << p;
            ASSERT_LT(pPolys[p].v[c], first + count) << p;
        }
    }
    EXPECT_EQ(pPolys[0].v[0], 0); // (A, B, C)
    EXPECT_EQ(pPolys[4].v[0], 1); // (B, E, D)
    EXPECT_EQ(pPolys[4].v[1], 4);
    EXPECT_EQ(pPolys[600].v[2], 503); // (P, Q, S)
    const srVector3T<float>* pDIG = pMesh->getVertexDIG();
    EXPECT_EQ(pDIG[4].x, 1.0f);
    EXPECT_EQ(pDIG[5].z, 1.0f);
    EXPECT_EQ(pDIG[499].z, 1.0f);
    EXPECT_EQ(pMesh->getShadeIndexTable()[12499], 12499);
    pNode->release();
}

TEST_F(PathDisplay, CyclingReportsEachDisplayAndSkipsWayPointsWhenThereAreNone)
{
    struct Case
    {
        bool fWayPoints;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true,
         {"Turned on waypoint display", "Switched to pathnode display",
          "Turned off all pathing displays", "Turned on waypoint display"}},
        {false,
         {"Switched to pathnode display", "Turned off all pathing displays",
          "Switched to pathnode display", "Turned off all pathing displays"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fWayPoints);
        WayPointWorld world(8, CELL, {});
        if (c.fWayPoints)
            world.P().AddWayPoint({250, 0, 250}, CLASS2);
        messages.clear();
        for (size_t i = 0; i < c.expected.size(); ++i)
            world.P().CycleDisplays();
        ASSERT_EQ(messages.size(), c.expected.size());
        for (size_t i = 0; i < messages.size(); ++i)
        {
            EXPECT_EQ(messages[i].text, c.expected[i]);
            EXPECT_EQ(messages[i].uiPalette, 7u);
            EXPECT_EQ(messages[i].iBuffer, -1);
            EXPECT_EQ(messages[i].iWidth, -1);
        }
        EXPECT_FALSE(world.P().m_fWayPointDisplay && world.P().m_fPathNodeDisplay);
    }
}

TEST_F(PathDisplay, TheFloodRunsOncePerCellAndNotInCombat)
{
    WayPointWorld world(12, CELL, {});
    Pathing& p = world.P();
    p.m_fPathNodeDisplay = 1;
    p.UpdatePathDisplays({3250, 0, 3250}, {0, 0, 1});
    ASSERT_GT(p.m_ulSearchNodesUsed, 100u);
    EXPECT_FALSE(p.m_pPathModelInstance->isFlagSet(SR_NODE_HIDDEN));

    // Standing in the same cell: nothing runs again.
    p.m_ulSearchNodesUsed = 0;
    p.UpdatePathDisplays({3400, 0, 3100}, {0, 0, 1});
    EXPECT_EQ(p.m_ulSearchNodesUsed, 0u);
    // Another cell floods again.
    p.UpdatePathDisplays({3750, 0, 3250}, {0, 0, 1});
    EXPECT_GT(p.m_ulSearchNodesUsed, 100u);

    // In combat the flood does not run and forgets its cell.
    gfNavRealTime = 0;
    p.m_ulSearchNodesUsed = 0;
    p.UpdatePathDisplays({250, 0, 250}, {0, 0, 1});
    EXPECT_EQ(p.m_ulSearchNodesUsed, 0u);
    gfNavRealTime = 1;
    p.UpdatePathDisplays({3750, 0, 3250}, {0, 0, 1});
    EXPECT_GT(p.m_ulSearchNodesUsed, 100u) << "the cell was forgotten in combat";

    // Both displays off: the node is hidden.
    p.m_fPathNodeDisplay = 0;
    p.UpdatePathDisplays({3750, 0, 3250}, {0, 0, 1});
    EXPECT_TRUE(p.m_pPathModelInstance->isFlagSet(SR_NODE_HIDDEN));
}

TEST_F(PathDisplay, TheFloodReachesEveryNodeWithinItsRangeOnce)
{
    // 40 x 40 cells of 1000: about 700 cell centres lie within 15000 of the
    // middle, fewer than the budget, so the range alone stops the flood.
    constexpr float BIG = 1000;
    WayPointWorld world(40, BIG, {{20, 21}});
    Pathing& p = world.P();
    p.m_fPathNodeDisplay = 1;
    const Vector3 origin(20500, 1, 20500);
    p.UpdatePathDisplays(origin, {0, 0, 1});
    UINT32 ulWithin = 0;
    for (UINT32 cx = 0; cx < 40; ++cx)
        for (UINT32 cz = 0; cz < 40; ++cz)
            if (!(cx == 20 && cz == 21) && (p.NodePosition(cx, cz, 1) - origin).length() < 15000.0f)
                ++ulWithin;
    std::set<std::pair<UINT16, UINT16>> cells;
    for (UINT32 i = 2; i <= p.m_ulSearchNodesUsed; ++i)
    {
        const SearchNode& n = p.Node(i);
        EXPECT_LT((n.vPosition - origin).length(), 15000.0f);
        EXPECT_TRUE(cells.insert({n.usCellX, n.usCellZ}).second) << "one node per cell";
    }
    // The start cell's own node is the start node itself.
    EXPECT_EQ(cells.size() + 1, ulWithin);
    ExpectInsideLayout(p);
}

TEST_F(PathDisplay, TheFloodStopsAtItsBudgetInsideTheMesh)
{
    WayPointWorld world(100, 250, {});
    Pathing& p = world.P();
    p.m_fPathNodeDisplay = 1;
    p.UpdatePathDisplays({12500, 1, 12500}, {0, 0, 1});
    EXPECT_GE(p.m_ulSearchNodesUsed, ASTAR_NODE_BUDGET);
    EXPECT_LE(p.m_ulSearchNodesUsed, ASTAR_NODE_BUDGET + 8);
    dvMeshModel* pMesh = DisplayMesh(p);
    EXPECT_EQ(pMesh->getActivePolygonCount(), INT32(ASTAR_NODE_BUDGET - 1) * 4);
    ExpectInsideLayout(p);
}

TEST_F(PathDisplay, FloodBeaconsAreColouredByTheNodeState)
{
    // A row of cells from (1, 1) to (4, 1): (2, 1) blocked, (3, 1) touching a
    // conditional; the flood goes on through the blocked node.
    std::set<std::pair<UINT32, UINT32>> walls;
    for (UINT32 cx = 0; cx < 6; ++cx)
        for (UINT32 cz = 0; cz < 6; ++cz)
            if (cz != 1 || cx < 1 || cx > 4)
                walls.insert({cx, cz});
    WayPointWorld world(6, CELL, walls);
    Pathing& p = world.P();
    for (auto [cx, bits] : {std::pair<UINT32, UINT32>{2, PN_BLOCKED}, {3, PN_TOUCHES_CONDITIONAL}})
    {
        p.m_pNodeMap.RemovePair(PathNodeKey(cx, 1), 1);
        p.AddNode(PathNodeKey(cx, 1), 1 | bits);
    }
    p.m_fPathNodeDisplay = 1;
    p.UpdatePathDisplays({750, 1, 750}, {0, 0, 1});
    ASSERT_EQ(p.m_ulSearchNodesUsed, 4u);
    // Nodes 1 .. used - 1 are drawn (beacon k is node k + 1): the start,
    // then the row in order of distance; the last node found has none.
    ASSERT_EQ(DisplayMesh(p)->getActivePolygonCount(), 3 * 4);
    const Vector3 expected[] = {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}};
    for (INT32 k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.Node(UINT32(k) + 1).usCellX, k + 1);
        for (INT32 v = 0; v < 5; ++v)
            EXPECT_TRUE(Same(Colour(p, PD_FIRST_FLOOD_VERTEX + k * 5 + v), expected[k]));
        // The apex stands 125 above the node.
        EXPECT_FLOAT_EQ(DisplayMesh(p)->getVertexLoc()[PD_FIRST_FLOOD_VERTEX + k * 5].y,
                        p.Node(UINT32(k) + 1).vPosition.y + 125);
    }
}

TEST_F(PathDisplay, WayPointBeaconsAndBandsFollowTheSelection)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({2250, 0, 2250}, CLASS2);
    const UINT16 b = p.AddWayPoint({2250, 0, 4250}, CLASS2);
    const UINT16 c = p.AddWayPoint({4250, 0, 2250}, CLASS2);
    const UINT16 d = p.AddWayPoint({250, 0, 250}, CLASS2 | WP_CLOSED);
    p.AddWayPtLink(a, b, LINK_EDITOR_DEFAULT);
    p.AddWayPtLink(b, a, LINK_EDITOR_DEFAULT);
    p.AddWayPtLink(a, c, LINK_EDITOR_DEFAULT | LINK_TELEPORTAL);
    p.AddWayPtLink(a, d, LINK_EDITOR_DEFAULT);
    p.m_fWayPointDisplay = 1;
    // Standing at a looking toward b: a is selected, b its linked target.
    p.UpdatePathDisplays({2250, 0, 2300}, {0, 0, 1});
    EXPECT_EQ(p.SelectedWayPoint(), a);
    EXPECT_EQ(p.m_usTargetWayPt, b);
    ASSERT_NE(DisplayMesh(p), nullptr);
    EXPECT_FALSE(p.m_pPathModelInstance->isFlagSet(SR_NODE_HIDDEN));

    // Figures in index order of the shown set; their colours by role.
    std::vector<Vector3> colours;
    const INT32 iActive = DisplayMesh(p)->getActivePolygonCount();
    const INT32* pActive = DisplayMesh(p)->getActivePolygonTable();
    INT32 iFigures = 0, iBars = 0;
    for (INT32 i = 0; i < iActive; ++i)
        (pActive[i] < PD_FIRST_BAR_POLYGON ? iFigures : iBars)++;
    iFigures /= 6;
    iBars /= 6;
    EXPECT_EQ(iFigures, 4);
    // a <-> b is one band, a -> c and a -> d one each.
    EXPECT_EQ(iBars, 3);
    for (INT32 f = 0; f < iFigures; ++f)
        colours.push_back(Colour(p, f * 5));
    EXPECT_TRUE(Same(colours[0], Vector3(1, 1, 0))) << "the selected waypoint";
    EXPECT_TRUE(Same(colours[1], Vector3(0, 1, 0))) << "the reachable target";
    EXPECT_TRUE(Same(colours[2], Vector3(0, 0, 1))) << "any other waypoint";
    EXPECT_TRUE(Same(colours[3], Vector3(0, 0, 0))) << "d is closed";
    // The figure stands 500 above its waypoint, scaled by its size class.
    const srVertLoc apex = DisplayMesh(p)->getVertexLoc()[0];
    EXPECT_FLOAT_EQ(apex.y, 0 + 500 + 250 * 0.5f * 2);
    const srVertLoc corner = DisplayMesh(p)->getVertexLoc()[1];
    EXPECT_FLOAT_EQ(std::fabs(corner.x - 2250), 125 * 4 * 2);
    // A band's ends sit 550 above the waypoints.
    EXPECT_FLOAT_EQ(DisplayMesh(p)->getVertexLoc()[PD_FIRST_BAR_VERTEX].y, 550);
    ExpectInsideLayout(p);

    // Without a waypoint near, nothing is shown.
    p.UpdatePathDisplays({9250, 0, 9250}, {0, 0, 1});
    EXPECT_TRUE(p.m_pPathModelInstance->isFlagSet(SR_NODE_HIDDEN));
}

TEST_F(PathDisplay, AFarTargetIsRedUntilAStraightWalkLeadsThere)
{
    // A wall between a and b: the target in view cannot be walked to.
    std::set<std::pair<UINT32, UINT32>> wall;
    for (UINT32 cx = 0; cx < 20; ++cx)
        wall.insert({cx, 6});
    WayPointWorld world(20, CELL, wall);
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({2250, 0, 2250}, CLASS2);
    const UINT16 b = p.AddWayPoint({2250, 0, 4250}, CLASS2);
    p.m_fWayPointDisplay = 1;
    p.UpdatePathDisplays({2250, 0, 2300}, {0, 0, 1});
    EXPECT_EQ(p.SelectedWayPoint(), a);
    EXPECT_EQ(p.m_usTargetWayPt, b);
    EXPECT_EQ(p.m_fTargetReachable, 0);
    Vector3 colour;
    p.WayPointColour(b, colour);
    EXPECT_TRUE(Same(colour, Vector3(1, 0, 0)));
}

TEST_F(PathDisplay, AtMostNinetyNineBeaconsAreDrawn)
{
    WayPointWorld world(40, CELL, {});
    Pathing& p = world.P();
    for (UINT32 i = 0; i < 150; ++i)
        p.AddWayPoint({250.0f + 500.0f * float(i % 15), 0, 250.0f + 500.0f * float(i / 15)},
                      CLASS2);
    p.m_fWayPointDisplay = 1;
    p.UpdatePathDisplays({250, 0, 250}, {0, 0, 1});
    ASSERT_NE(DisplayMesh(p), nullptr);
    EXPECT_EQ(DisplayMesh(p)->getActivePolygonCount(), 99 * 6);
    ExpectInsideLayout(p);
}

TEST_F(PathDisplay, TheWayPointDisplayRewritesTheBarsAfterAFlood)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({2250, 0, 2250}, CLASS2);
    const UINT16 b = p.AddWayPoint({2250, 0, 4250}, CLASS2);
    p.AddWayPtLink(a, b, LINK_EDITOR_DEFAULT);
    p.m_fPathNodeDisplay = 1;
    p.UpdatePathDisplays({2250, 0, 2250}, {0, 0, 1});
    p.m_fPathNodeDisplay = 0;
    p.m_fWayPointDisplay = 1;
    p.UpdatePathDisplays({2250, 0, 2300}, {0, 0, 1});
    const srPolyVertex* pPolys = DisplayMesh(p)->getPolyVertex();
    for (INT32 t = 0; t < 6; ++t)
        for (INT32 c = 0; c < 3; ++c)
        {
            EXPECT_GE(pPolys[600 + t].v[c], 500);
            EXPECT_LT(pPolys[600 + t].v[c], 506);
        }
}

TEST_F(PathDisplay, InCombatTheDisplayShowsTheLastSearchWithItsRoute)
{
    WayPointWorld world(12, CELL, {});
    Pathing& p = world.P();
    p.m_fPathNodeDisplay = 1;
    gfNavRealTime = 0;
    p.UpdatePathDisplays({750, 1, 750}, {0, 0, 1});
    ASSERT_NE(DisplayMesh(p), nullptr);
    EXPECT_EQ(DisplayMesh(p)->getActivePolygonCount(), 0) << "no flood in combat";

    PathRequest q;
    q.flMoveAllowance = 1e6f;
    q.vPosition = {750, 1, 750};
    q.vTarget = {4750, 1, 750};
    q.pPath->SetSingleTarget(q.vPosition, q.vTarget);
    ASSERT_EQ(p.AStar(q, 100, 0), ASTAR_REACHED);
    const INT32 iBeacons = INT32(p.m_ulSearchNodesUsed) - 1;
    EXPECT_EQ(DisplayMesh(p)->getActivePolygonCount(), iBeacons * 4);
    INT32 iWhite = 0;
    for (INT32 k = 0; k < iBeacons; ++k)
        if (Same(Colour(p, PD_FIRST_FLOOD_VERTEX + k * 5), Vector3(1, 1, 1)))
            ++iWhite;
    EXPECT_GE(iWhite, 3) << "the route's nodes are white";
    ExpectInsideLayout(p);
}
