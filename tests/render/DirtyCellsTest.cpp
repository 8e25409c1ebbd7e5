/*
 * Checks the bookkeeping that limits screen updates to what has changed, on a grid of 80 x 60
 * cells of 8 x 8 pixels. FlagDirtyRect marks the cells a pixel rectangle touches and counts them;
 * MergeDirtyCells then joins marked cells into larger rectangles, passes each to a callback and
 * clears the marks. A flag for each of two buffers records that the whole screen was marked.
 * Merging leaves that flag set, and FlipDirtyBuffer clears it for the buffer that becomes current.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "render/DirtyCells.h"

namespace
{
using Cells = std::set<std::pair<int, int>>; // (column, row)

// Reads the grid through IsCellDirty into a set, so tests can compare cells in any order and do
// not depend on how they are stored.
Cells DirtyCellsOf(const DirtyCellGrid& grid)
{
    Cells cells;
    for (int r = 0; r < DIRTY_CELLS_DOWN; ++r)
        for (int c = 0; c < DIRTY_CELLS_ACROSS; ++c)
            if (IsCellDirty(grid, c, r))
                cells.insert({c, r});
    return cells;
}

struct FlagCase
{
    const char* zName;
    INT32 x0, y0, x1, y1;
    Cells expected;
    UINT32 uiCount;
};

class FlagDirtyRectTest : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(FlagDirtyRectTest, FlagsTheCellsUnderTheRectangle)
{
    const FlagCase& c = GetParam();
    DirtyCellGrid grid;
    FlagDirtyRect(grid, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(DirtyCellsOf(grid), c.expected);
    EXPECT_EQ(grid.uiDirtyCount, c.uiCount);
    EXPECT_FALSE(grid.afWholeScreen[0]);
}

// The right and bottom edges are exclusive. A start is rounded down and an end up: 4 to 9 touches
// columns 0 and 1, and 636 to 700 is cut to 640 and gives column 79. An end of -3 rounds to 0, so
// nothing is left to mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlagDirtyRectTest,
    ::testing::Values(FlagCase{"NegativeCornerClampsToCellZero", -10, -10, 5, 5, {{0, 0}}, 1},
                      FlagCase{
                          "RightEdgePastScreenIsCellSeventyNine", 636, 0, 700, 8, {{79, 0}}, 1},
                      FlagCase{"EmptyWidth", 20, 20, 20, 40, {}, 0},
                      FlagCase{"InvertedWidth", 30, 20, 10, 40, {}, 0},
                      FlagCase{"NegativeRightEdgeRoundsTowardZero", -20, 0, -3, 8, {}, 0},
                      FlagCase{"UnalignedStartStepsFromTheStart", 4, 0, 9, 1, {{0, 0}, {1, 0}}, 2},
                      FlagCase{"OnePixel", 8, 8, 9, 9, {{1, 1}}, 1},
                      FlagCase{"BottomRowOnly", 0, 479, 1, 480, {{0, 59}}, 1},
                      FlagCase{"TwoByTwo", 16, 16, 32, 32, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, 4},
                      FlagCase{"EntirelyBelowTheScreen", 0, 600, 100, 700, {}, 0}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return info.param.zName; });

TEST(DirtyCellsTest, TheWholeScreenSetsTheFlagAndStillFlagsEveryCell)
{
    DirtyCellGrid grid;
    FlagDirtyRect(grid, 0, 0, 640, 480);
    EXPECT_TRUE(grid.afWholeScreen[0]);
    EXPECT_EQ(DirtyCellsOf(grid).size(), size_t(DIRTY_CELL_COUNT));
    EXPECT_EQ(grid.uiDirtyCount, UINT32(DIRTY_CELL_COUNT));
}

TEST(DirtyCellsTest, OnceTheWholeScreenIsFlaggedNothingIsAddedUntilTheBufferChanges)
{
    DirtyCellGrid grid;
    FlagDirtyRect(grid, -5, -5, 700, 500); // clamped to the whole screen
    ASSERT_TRUE(grid.afWholeScreen[0]);
    // Without a callback the cells are still cleared and the count returns to 0, but the
    // whole-screen flag stays, so the next rectangle is ignored.
    MergeDirtyCells(grid, nullptr);
    FlagDirtyRect(grid, 0, 0, 8, 8);
    EXPECT_EQ(grid.uiDirtyCount, 0u) << "still the same buffer";
    FlipDirtyBuffer(grid);
    EXPECT_FALSE(grid.afWholeScreen[1]);
    FlagDirtyRect(grid, 0, 0, 8, 8);
    EXPECT_EQ(grid.uiDirtyCount, 1u);
    EXPECT_TRUE(grid.afWholeScreen[0]) << "the other buffer keeps its flag";
    FlipDirtyBuffer(grid);
    EXPECT_FALSE(grid.afWholeScreen[0]) << "becoming current clears it";
}

struct Copy
{
    INT32 x0, y0, x1, y1;
    bool operator==(const Copy&) const = default;
};

// Lets a failed comparison print the rectangles in readable form.
std::ostream& operator<<(std::ostream& out, const Copy& c)
{
    return out << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
}

struct MergeCase
{
    const char* zName;
    std::vector<std::pair<int, int>> dirty; // cells
    std::vector<Copy> copies;
};

class MergeDirtyCellsTest : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(MergeDirtyCellsTest, CopiesRunsAndClearsEverything)
{
    const MergeCase& c = GetParam();
    DirtyCellGrid grid;
    for (auto [column, row] : c.dirty)
        FlagDirtyRect(grid, column * 8, row * 8, column * 8 + 8, row * 8 + 8);
    std::vector<Copy> copies;
    MergeDirtyCells(grid,
                    [&](INT32 x0, INT32 y0, INT32 x1, INT32 y1) {
                        copies.push_back({x0, y0, x1, y1});
                    });
    // The order counts too: copies come out row by row from the top, and from left to right within
    // a row.
    EXPECT_EQ(copies, c.copies);
    EXPECT_TRUE(DirtyCellsOf(grid).empty());
    EXPECT_EQ(grid.uiDirtyCount, 0u);
}

// A run of marked cells in a row grows downwards as long as its first column is marked, whatever
// the other columns hold. Five cells can so become one 24 x 24 copy that includes four unmarked
// ones. Only cells inside the copy are cleared; the rest wait for their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeDirtyCellsTest,
    ::testing::Values(
        MergeCase{"ThreeSeparateCellsInARowAreThreeCopies",
                  {{1, 0}, {3, 0}, {5, 0}},
                  {{8, 0, 16, 8}, {24, 0, 32, 8}, {40, 0, 48, 8}}},
        MergeCase{"TwoByTwoBlockIsOneCopy", {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, {{16, 16, 32, 32}}},
        MergeCase{"RunExtendsDownWhileItsFirstColumnStaysDirty",
                  {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}},
                  {{0, 0, 24, 24}}},
        MergeCase{"CellsRightOfTheRunInLowerRowsStayForTheirOwnCopy",
                  {{0, 0}, {0, 1}, {4, 1}},
                  {{0, 0, 8, 16}, {32, 8, 40, 16}}},
        MergeCase{"ColumnRunThatDoesNotStartAtTheFirstColumnMissesIt",
                  {{0, 0}, {1, 0}, {1, 1}},
                  {{0, 0, 16, 8}, {8, 8, 16, 16}}},
        MergeCase{"BottomRightCorner", {{79, 59}}, {{632, 472, 640, 480}}},
        MergeCase{"Nothing", {}, {}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.zName; });

TEST(DirtyCellsTest, NothingIsCopiedWhileTheCountIsZero)
{
    DirtyCellGrid grid;
    // The cell is written directly and the count stays 0, which is what the merge goes by. Code
    // that marks cells must therefore keep the count in step.
    grid.aubCells[0] = DIRTY_CELL_FLAG; // flagged behind the count's back
    int copies = 0;
    MergeDirtyCells(grid, [&](INT32, INT32, INT32, INT32) { ++copies; });
    EXPECT_EQ(copies, 0);
}
} // namespace
