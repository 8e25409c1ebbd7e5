// The path-node grid's geometry: levels, bands, cell keys, node lookup and
// stepping between neighbouring cells.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "platform/LittleEndian.h"
#include "world/Pathing.h"

namespace
{
// A 10 x 10 grid of 100-unit cells over a box 65534 units high, so one
// level is one unit and the band is trunc(125 / 1) + 1 = 126.
class PathNodeGrid : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        grid.Init(0, 100, 300, 0, 0, 0, 1000, 65534, 1000, "levels/test");
        grid.AddNode(PathNodeKey(2, 3), 1);   // floor at y = 0
        grid.AddNode(PathNodeKey(2, 3), 501); // floor at y = 500
    }
    Pathing grid;
};
} // namespace

TEST_F(PathNodeGrid, InitDerivesLevelHeightAndBand)
{
    EXPECT_FLOAT_EQ(grid.m_flLevelHeight, 1.0f);
    EXPECT_EQ(grid.m_sLevelBand, 126);
    EXPECT_EQ(grid.LevelOf(0), 1);
    EXPECT_EQ(grid.LevelOf(499.5f), 500);
    EXPECT_EQ(grid.m_pszLevelBase, "levels/test");
    EXPECT_EQ(gpPathing, &grid);
}

TEST_F(PathNodeGrid, FlatBoxKeepsTheSmallestBand)
{
    Pathing flat;
    flat.Init(0, 100, 0, 0, 5, 0, 10, 5, 10, nullptr);
    EXPECT_EQ(flat.m_sLevelBand, 1);
    EXPECT_EQ(flat.LevelOf(1000), 1);
}

TEST_F(PathNodeGrid, KeysSplitIntoColumnAndRow)
{
    const UINT32 key = grid.KeyOf({250, 0, 399});
    EXPECT_EQ(key, PathNodeKey(2, 3));
    EXPECT_EQ(PathKeyColumn(key), 2u);
    EXPECT_EQ(PathKeyRow(key), 3u);
}

TEST_F(PathNodeGrid, FindNodeChoosesTheFloorWithinTwiceTheBand)
{
    struct Case
    {
        float y;
        bool found;
        float snappedY;
    };
    // Twice the band is 252 levels: the lower floor answers up to y = 250,
    // the upper from y = 250 on (the chain holds the newest node first).
    const Case cases[] = {{0, true, 0},     {200, true, 0},  {260, true, 500}, {700, true, 500},
                          {751, true, 500}, {753, false, 0}, {-300, false, 0}};
    for (const Case& c : cases)
    {
        Vector3 p{260, c.y, 330};
        EXPECT_EQ(grid.FindNode(p, true), c.found) << c.y;
        if (c.found)
        {
            EXPECT_FLOAT_EQ(p.x, 250) << c.y;
            EXPECT_FLOAT_EQ(p.z, 350) << c.y;
            EXPECT_FLOAT_EQ(p.y, c.snappedY) << c.y;
        }
    }
    Vector3 unsnapped{260, 10, 330};
    EXPECT_TRUE(grid.FindNode(unsnapped, false));
    EXPECT_FLOAT_EQ(unsnapped.x, 260);
    Vector3 emptyCell{50, 0, 50};
    EXPECT_FALSE(grid.FindNode(emptyCell, true));
}

TEST_F(PathNodeGrid, StepCellInDirectionWrapsOnlyOneTurn)
{
    struct Case
    {
        INT32 direction;
        UINT32 cx, cz;
    };
    const Case cases[] = {{0, 5, 6}, {1, 6, 6},  {2, 6, 5},  {3, 6, 4},  {4, 5, 4},
                          {5, 4, 4}, {6, 4, 5},  {7, 4, 6},  {-8, 5, 6}, {-1, 4, 6},
                          {8, 5, 6}, {15, 4, 6}, {16, 5, 5}, {-9, 5, 5}};
    for (const Case& c : cases)
    {
        UINT32 cx = 5, cz = 5;
        Pathing::StepCellInDirection(cx, cz, c.direction);
        EXPECT_EQ(cx, c.cx) << c.direction;
        EXPECT_EQ(cz, c.cz) << c.direction;
    }
}

namespace
{
// Reads a section of these bytes holding that many pairs.
bool ReadSection(Pathing& p, UINT32 ulNodes, const std::vector<UINT8>& bytes)
{
    worldtest::GameDirectory dir;
    dir.Write("nodes.bin", bytes);
    worldtest::OpenFile file("nodes.bin", false);
    p.Init(ulNodes, 100, 0, 0, 0, 0, 1000, 1000, 1000, "");
    return p.ReadPathNodes(file.Handle());
}

std::vector<UINT8> Words(const std::vector<UINT32>& words)
{
    std::vector<UINT8> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
        PutLE32(bytes.data() + i * 4, words[i]);
    return bytes;
}
} // namespace

TEST(PathNodeSection, DamagedSectionsFailThroughTheirInvariant)
{
    struct Case
    {
        const char* what;
        UINT32 nodes;
        std::vector<UINT32> words;
        bool ok;
        size_t assertions;
    };
    const Case cases[] = {
        {"pairs and counts", 1, {7, 8, 0, 0, 0, 0}, true, 0},
        {"no count block", 1, {7, 8, 0, 0}, false, 1},
        // A node count beyond the file: the pairs it holds, no count block.
        {"huge count", 0x7FFFFFFF, {7, 8, 0, 0, 0, 0}, false, 1},
        {"short conditional tables", 0, {1, 2, 2, 0, 0}, false, 1},
        {"huge conditional counts", 0, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}, false, 1},
        {"counts below two read nothing more", 0, {9, 1, 9, 0}, true, 0},
    };
    for (const Case& c : cases)
    {
        worldtest::AssertionsRecorded asserts;
        Pathing p;
        EXPECT_EQ(ReadSection(p, c.nodes, Words(c.words)), c.ok) << c.what;
        EXPECT_EQ(asserts.expressions.size(), c.assertions) << c.what;
        if (c.assertions)
        {
            EXPECT_EQ(asserts.expressions[0], "fSuccess") << c.what;
        }
        EXPECT_EQ(p.m_ulNumCondPaths, 0u) << c.what;
    }
}

TEST(PathNodeSection, WriteThenReadKeepsEveryNode)
{
    Pathing built;
    built.m_ulNumPathNodes = 2;
    built.m_pulNodeHashArray = {PathNodeKey(9, 9), 3, PathNodeKey(0, 1), 4 | PN_OPENABLE};
    worldtest::GameDirectory dir;
    {
        worldtest::OpenFile out("nodes.bin", true);
        ASSERT_TRUE(built.WritePathNodes(out.Handle()));
    }
    EXPECT_EQ(dir.Read("nodes.bin"), built.PathNodeSectionBytes());
    worldtest::OpenFile in("nodes.bin", false);
    Pathing read;
    read.Init(2, 100, 0, 0, 0, 0, 1000, 1000, 1000, "");
    ASSERT_TRUE(read.ReadPathNodes(in.Handle()));
    ASSERT_GE(read.m_pNodeMap.FindFirst(PathNodeKey(0, 1)), 0);
    EXPECT_EQ(UINT32(read.m_pNodeMap.Entries()[read.m_pNodeMap.FindFirst(PathNodeKey(0, 1))].value),
              4 | PN_OPENABLE);
    EXPECT_GE(read.m_pNodeMap.FindFirst(PathNodeKey(9, 9)), 0);
}

namespace
{
// Cells of 100 units, one level per unit, band 126. Cell (2, 2) has
// clearance 2; (3, 2) is an edge node that may only be left westwards;
// (2, 3) is blocked; (1, 2) holds a floor at level 1 (clearance 1) and one
// at level 200; cells (5..10, 2) and (6, 3) are open floor.
class TerrainQueries : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        grid.Init(0, 100, 300, 0, 0, 0, 10000, 65534, 10000, "");
        grid.AddNode(PathNodeKey(2, 2), 1 | (2u << PN_CLEARANCE_SHIFT));
        grid.AddNode(PathNodeKey(3, 2), 1 | PN_EDGE | (1u << (PN_CLEARANCE_SHIFT + 6)));
        grid.AddNode(PathNodeKey(2, 3), 1 | PN_BLOCKED);
        grid.AddNode(PathNodeKey(1, 2), 1 | (1u << PN_CLEARANCE_SHIFT));
        grid.AddNode(PathNodeKey(1, 2), 200);
        for (UINT32 x = 5; x <= 10; ++x)
            grid.AddNode(PathNodeKey(x, 2), 1);
        grid.AddNode(PathNodeKey(6, 3), 1);
        grid.AddNode(PathNodeKey(0, 0), 1);
    }
    Pathing grid;
};
} // namespace

TEST_F(TerrainQueries, NodeValueAndOpenDirections)
{
    EXPECT_EQ(grid.GetNodeValueAt({250, 10, 250}), 1 | (2u << PN_CLEARANCE_SHIFT));
    EXPECT_EQ(grid.GetNodeValueAt({150, 190, 250}), 200u); // the nearer level
    EXPECT_EQ(grid.GetNodeValueAt({50, 0, 50}), 0u);       // the corner cell
    // From (2, 2): east (edge node) and west (level-1 floor) are open; the
    // blocked cell and empty cells are not.
    EXPECT_EQ(grid.OpenDirections(2, 2, 1), 0x44);
    // The edge node only looks where its exit mask lets it.
    EXPECT_EQ(grid.OpenDirections(3, 2, grid.GetNodeValueAt({350, 0, 250})), 0x40);
}

TEST_F(TerrainQueries, ClearanceAndNodeBelow)
{
    struct Case
    {
        Vector3 p;
        float radius;
        bool fits;
    };
    const Case cases[] = {{{250, 0, 250}, 1049, true}, {{250, 0, 250}, 1050, false},
                          {{350, 0, 250}, 49, true},   {{350, 0, 250}, 50, false},
                          {{250, 0, 350}, 1, false},   {{950, 0, 950}, 1, false}};
    for (const Case& c : cases)
    {
        Vector3 p = c.p;
        EXPECT_EQ(grid.HasClearance(p, c.radius, false), c.fits) << c.p.x << " " << c.radius;
    }
    Vector3 snapped{210, 3, 290};
    ASSERT_TRUE(grid.HasClearance(snapped, 1, true));
    EXPECT_FLOAT_EQ(snapped.x, 250);
    EXPECT_FLOAT_EQ(snapped.y, 0);

    Vector3 high{120, 300, 220};
    EXPECT_TRUE(grid.FindNodeBelow(high, false));
    EXPECT_FLOAT_EQ(high.y, 199);
    Vector3 low{120, 100, 220};
    EXPECT_FALSE(grid.FindNodeBelow(low, false)); // only a node with clearance bits
    EXPECT_TRUE(grid.FindNodeBelow(low, true));
    EXPECT_FLOAT_EQ(low.y, 0);
}

TEST_F(TerrainQueries, FindNodeNearFallsBackToTheNearestNeighbour)
{
    Vector3 p{240, 0, 310}; // in the blocked cell
    UINT32 cell[2] = {99, 99};
    EXPECT_EQ(grid.FindNodeNear(p, cell, true), PathNodeKey(2, 2));
    EXPECT_EQ(cell[0], 2u);
    EXPECT_EQ(cell[1], 2u);
    EXPECT_FLOAT_EQ(p.x, 250);
    EXPECT_FLOAT_EQ(p.z, 250);

    Vector3 far{5050, 0, 5050};
    EXPECT_EQ(grid.FindNodeNear(far, cell, true), 0u);
    EXPECT_EQ(cell[0], 50u);
    EXPECT_FLOAT_EQ(far.x, 5050);
}

TEST_F(TerrainQueries, FreeDistanceAndBalance)
{
    // Along an axis the budget counts 1.415 times: 707.5 of room needs seven
    // cells east of (5, 2) and five are there.
    EXPECT_FLOAT_EQ(grid.FreeDistance(5, 2, 2, 1, 500), 500 - 207.5f);
    EXPECT_FLOAT_EQ(grid.FreeDistance(5, 2, 2, 1, 50), 50);
    EXPECT_FLOAT_EQ(grid.FreeDistance(2, 2, 1, 1, 50), 50);
    // Heading +z from (5, 2): north-east (6, 3) is open, north-west is not.
    EXPECT_FLOAT_EQ(grid.ClearanceBalance({550, 0, 250}, {0, 0, 1}, 150), 150);
    EXPECT_FLOAT_EQ(grid.ClearanceBalance({550, 0, 250}, {0.2f, 0, -1}, 150), 0);
}

TEST_F(TerrainQueries, GroundNormalFollowsNodeHeights)
{
    Vector3 flat;
    grid.GetGroundNormal({550, 0, 250}, flat);
    EXPECT_NEAR(flat.y, 1, 1e-5f);
    grid.AddNode(PathNodeKey(20, 20), 1);
    grid.AddNode(PathNodeKey(21, 20), 101);
    grid.AddNode(PathNodeKey(20, 21), 1);
    Vector3 slope;
    grid.GetGroundNormal({2050, 0, 2050}, slope);
    EXPECT_NEAR(slope.x, -0.70710677f, 1e-5f);
    EXPECT_NEAR(slope.y, 0.70710677f, 1e-5f);
    EXPECT_NEAR(slope.z, 0, 1e-5f);
}

TEST_F(TerrainQueries, CanWalkCases)
{
    grid.AddNode(PathNodeKey(8, 2), 1 | PN_BLOCKED); // hides the open node under it
    grid.AddNode(PathNodeKey(4, 2), 1);
    struct Case
    {
        const char* what;
        Vector3 from, to;
        bool ok;
        bool crossedBlocked;
    };
    const Case cases[] = {
        {"along the corridor", {550, 0, 250}, {1050, 0, 250}, true, true},
        {"off its end", {550, 0, 250}, {1250, 0, 250}, false, true},
        {"up to another floor", {550, 0, 250}, {1050, 500, 250}, false, true},
        {"within one cell", {550, 0, 250}, {560, 0, 260}, true, false},
        {"out of the edge node's exit", {350, 0, 250}, {650, 0, 250}, false, false},
        {"through the edge node's exit", {350, 0, 250}, {150, 0, 250}, true, false},
        {"outside the box", {-10, 0, 250}, {150, 0, 250}, false, false},
        {"diagonally", {550, 0, 250}, {650, 0, 350}, true, false},
    };
    for (const Case& c : cases)
    {
        Vector3 to = c.to;
        EXPECT_EQ(grid.CanWalk(c.from, to, false, true), c.ok) << c.what;
        EXPECT_EQ(grid.m_fCrossedBlocked != 0, c.crossedBlocked) << c.what;
    }
    Vector3 to{560, 0, 260};
    grid.CanWalk({550, 0, 250}, to, false, false);
    EXPECT_EQ(grid.m_ulLastOpenMask, 0x46u); // north-east, east and west

    Vector3 snapped{1250, 40, 250};
    EXPECT_FALSE(grid.CanWalk({550, 0, 250}, snapped, true, true));
    EXPECT_FLOAT_EQ(snapped.x, 1050); // back to the last good cell
    EXPECT_FLOAT_EQ(snapped.y, 0);
}
