// Detours over the path nodes, the look-ahead on a route's next point and
// the key sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/Octree.h"
#include "world/Path.h"
#include "world/Pathing.h"

namespace
{
// Checks a path grid and its key sorts on a small hand-built map. The fixture sets up an empty
// grid for each detour test, and Build must then add the nodes before a query means anything.
// FindDetour, SweepRay and CanWalk leave their results in the grid's own members (search map, best
// node, last wall mask), which the tests read back, so the order of calls within a test matters.
// The sort tests need no grid: they compare with std::sort and check that values travel with their
// keys.
constexpr float CELL = 100.0f;
constexpr UINT32 OPEN = 3u << PN_CLEARANCE_SHIFT;

// The half cell keeps a point off the cell borders: cell (15, 20) gives (1550, 0, 2050).
Vector3 Centre(UINT32 cx, UINT32 cz)
{
    return {(float(cx) + 0.5f) * CELL, 0, (float(cz) + 0.5f) * CELL};
}

// 40 x 40 cells of 100 units; a wall at column 20 with a gap in rows
// 23..25 (none when the gap is empty).
class Detours : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gpOctree = nullptr;
        grid.Init(0, CELL, 300, 0, 0, 0, 4000, 65534, 4000, "levels/test");
    }
    // The map is emptied first, so a test can build twice with different walls. A wall cell is
    // simply one that gets no node.
    void Build(bool fGap)
    {
        grid.m_pNodeMap.Reset();
        for (UINT32 cx = 0; cx < 40; ++cx)
            for (UINT32 cz = 0; cz < 40; ++cz)
                if (cx != 20 || (fGap && cz >= 23 && cz <= 25))
                    grid.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
    }
    Pathing grid;
};
} // namespace

TEST_F(Detours, SweepsMeetInACellWalkableFromBothEnds)
{
    Build(true);
    const Vector3 a = Centre(15, 20), b = Centre(25, 20);
    Vector3 to = b;
    // Row 20 lies outside the gap in rows 23 to 25, so the straight way is blocked and a detour is
    // really needed.
    ASSERT_FALSE(grid.CanWalk(a, to, false, false));
    Path path(a, b);
    ASSERT_TRUE(grid.FindDetour(path));
    EXPECT_TRUE(path.ulFlags & PATH_DIRECT);
    const Vector3 p = path.vFixedPoint;
    EXPECT_EQ(p.x, grid.m_vDetourPoint.x);
    EXPECT_EQ(grid.KeyOf(p), grid.m_ulBestNode);
    // The meeting cell was reached by both sweeps, and lies by the gap.
    const UINT32 code = UINT32(grid.m_pSearchMap.Find(grid.m_ulBestNode)->value);
    // The entry packs two 16-bit costs, one for each sweep. Zero in a half means that sweep did
    // not reach the cell, and the best priority is the sum of both halves.
    EXPECT_NE(code & 0xFFFF, 0u);
    EXPECT_NE(code >> 16, 0u);
    EXPECT_EQ(grid.m_ulBestPriority, (code & 0xFFFF) + (code >> 16));
    EXPECT_GE(grid.CellRow(p.z), 21u);
    // Each walk gets its own copy of the meeting point, so the first call cannot change what the
    // second one checks.
    Vector3 fromA = p, fromB = p;
    EXPECT_TRUE(grid.CanWalk(a, fromA, false, false));
    EXPECT_TRUE(grid.CanWalk(b, fromB, false, false));
}

TEST_F(Detours, NoDetourThroughAClosedWallOrOverTooLongAWay)
{
    Build(false);
    Path path(Centre(15, 20), Centre(25, 20));
    EXPECT_FALSE(grid.FindDetour(path));
    EXPECT_FALSE(path.ulFlags & PATH_DIRECT);
    // The gap is open again, so the closed wall cannot be the reason the long path is refused.
    Build(true);
    Path far({0, 0, 0}, {25001, 0, 0});
    EXPECT_FALSE(grid.FindDetour(far));
}

TEST_F(Detours, ShortRaysCountAsFreeAndRecordNothing)
{
    Build(true);
    // SweepRay is called here without FindDetour, so the search state is cleared by hand.
    grid.m_pSearchMap.Reset();
    grid.m_ulBestPriority = 0;
    EXPECT_TRUE(grid.SweepRay(Centre(5, 5), Centre(6, 5)));
    EXPECT_EQ(grid.m_pSearchMap.Find(PathNodeKey(6, 5)), nullptr);
    // A ray into the wall stops there, after recording the cells before it.
    EXPECT_FALSE(grid.SweepRay(Centre(15, 5), Centre(25, 5)));
    EXPECT_NE(grid.m_pSearchMap.Find(PathNodeKey(19, 5)), nullptr);
    EXPECT_EQ(grid.m_pSearchMap.Find(PathNodeKey(21, 5)), nullptr);
    // Columns 15 to 19 are four cells, or 400 units, recorded as 40 in the low half. The high half
    // is still zero.
    EXPECT_EQ(UINT32(grid.m_pSearchMap.Find(PathNodeKey(19, 5))->value), 40u);
}

TEST_F(Detours, SkipReachedPointLooksAtTheNextPoint)
{
    Build(false);
    Path path(Centre(2, 2), Centre(10, 2));
    path.points[2] = Centre(15, 2);
    path.points[3] = Centre(30, 2); // past the wall
    path.usCount = 3;
    path.usCurrent = 1;
    // From current point 1 the next is index 2, in column 15 before the wall, so the look-ahead
    // succeeds and leaves that index in usScratch.
    EXPECT_TRUE(grid.SkipReachedPoint(Centre(3, 2), path));
    EXPECT_EQ(path.usScratch, 2);
    path.usCurrent = 2;
    EXPECT_FALSE(grid.SkipReachedPoint(Centre(3, 2), path)) << "index 3 is the count";
    // The flag alone turns the same call from false to true, although there is still no next
    // point.
    path.ulFlags |= PATH_DIRECT;
    EXPECT_TRUE(grid.SkipReachedPoint(Centre(3, 2), path));
    EXPECT_EQ(path.usScratch, 2);
}

TEST(KeySorts, SortAscendingUnsignedWithTheirValues)
{
    // Keys with the top bit set would come first if compared as signed. The other rows cover
    // duplicates, descending order and a single element.
    const std::vector<std::vector<UINT32>> inputs = {
        {5, 3, 9, 1},
        {0xFFFFFFFF, 7, 0x80000000, 7, 0, 12, 12, 3, 99, 1, 45, 45, 2, 8, 0xFFFFFFFE},
        {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
        {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {1},
    };
    for (const auto& input : inputs)
    {
        std::vector<UINT32> expected = input;
        std::sort(expected.begin(), expected.end());
        std::vector<UINT32> keys = input, values(input.size());
        std::vector<UINT16> shortValues(input.size());
        for (UINT32 i = 0; i < input.size(); ++i)
        {
            // The value is derived from its key, so a pair that gets separated shows up even among
            // duplicates: key 5 carries 0x5A5A5A5F.
            values[i] = input[i] ^ 0x5A5A5A5A;
            shortValues[i] = UINT16(i);
        }
        // The last argument is an inclusive index here and in SortByKeyShort, while the insertion
        // sorts take one past the end.
        SortByKey(values.data(), keys.data(), 0, UINT32(keys.size() - 1));
        EXPECT_EQ(keys, expected);
        for (UINT32 i = 0; i < keys.size(); ++i)
            EXPECT_EQ(values[i], keys[i] ^ 0x5A5A5A5A);

        keys = input;
        SortByKeyShort(shortValues.data(), keys.data(), 0, UINT32(keys.size() - 1));
        EXPECT_EQ(keys, expected);
        for (UINT32 i = 0; i < keys.size(); ++i)
            EXPECT_EQ(input[shortValues[i]], keys[i]);

        keys = input;
        // The previous sort permuted the indices, so they are refilled; the stability check needs
        // them ascending at the start.
        for (UINT32 i = 0; i < input.size(); ++i)
            shortValues[i] = UINT16(i);
        InsertionSortByKeyShort(shortValues.data(), keys.data(), 0, UINT32(keys.size()));
        EXPECT_EQ(keys, expected);
        // Insertion keeps equal keys in their order.
        for (UINT32 i = 1; i < keys.size(); ++i)
        {
            EXPECT_TRUE(keys[i] != keys[i - 1] || shortValues[i - 1] < shortValues[i]) << i;
        }
    }
}

TEST(KeySorts, OnlyTheGivenRangeMoves)
{
    std::vector<UINT32> keys = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 99, 98};
    std::vector<UINT32> values = keys;
    // Indices 2 to 15 are sorted, both ends included. The outer 9, 8 and 99, 98 would move if the
    // range were overrun.
    SortByKey(values.data(), keys.data(), 2, 15);
    const std::vector<UINT32> expected = {9, 8,  0,  1,  2,  3,  4,  5,  6,
                                          7, 10, 11, 12, 13, 14, 15, 99, 98};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(values, expected);
    keys = {3, 2, 1, 0};
    values = keys;
    // The end is exclusive: only 2 and 1 swap, and the smaller 0 at index 3 stays put.
    InsertionSortByKey(values.data(), keys.data(), 1, 3);
    EXPECT_EQ(keys, (std::vector<UINT32>{3, 1, 2, 0}));
}

TEST_F(Detours, WallNormalsFaceAwayFromClosedDirectionsAhead)
{
    Build(false);
    // Cell (19, 5) has the wall to its +x: directions 1, 2, 3 closed.
    const Vector3 p = Centre(19, 5);
    Vector3 normal;
    // Directions 1 and 3 lie to either side of +x, so their z parts cancel and the normal points
    // straight back along -x.
    ASSERT_TRUE(grid.WallNormalAt(p, {1, 0, 0}, normal));
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-5f);
    // Heading along the wall (+z) faces 7, 0, 1: only 1 is closed.
    ASSERT_TRUE(grid.WallNormalAt(p, {0, 0, 1}, normal));
    EXPECT_NEAR(normal.x, -0.707107f, 1e-5f);
    EXPECT_NEAR(normal.z, -0.707107f, 1e-5f);
    // The wall behind the heading gives no normal; nor does open ground.
    EXPECT_FALSE(grid.WallNormalAt(p, {-1, 0, 0}, normal));
    EXPECT_FALSE(grid.WallNormalAt(Centre(5, 5), {1, 0, 0}, normal));
    EXPECT_FALSE(grid.WallNormalFromMask(0, {1, 0, 0}, normal));
    // The walk into the wall leaves the mask where it stopped.
    Vector3 to = Centre(30, 5);
    EXPECT_FALSE(grid.CanWalk(Centre(15, 5), to, false, false));
    // No position is passed, so the answer rests on the walk just made. It stopped in column 19,
    // which has the same closed directions as p.
    ASSERT_TRUE(grid.LastWallNormal({1, 0, 0}, normal));
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
}
