// The build-time region and set tables: the game's fixed mouse areas.

#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace
{
// One expected record of the region table, compared field by field with the entry numbered
// uiRegion. For a circle, x1 and y1 are the centre, x2 is the radius and y2 stays 0, as in region
// 34 with centre (32, 27) and radius 8. Rows whose coordinates are all 0 have no place in the
// table itself.
struct RegionRow
{
    UINT32 uiRegion;
    // Compared with the whole flags value, so a row also demands that no state bit, such as
    // disabled, is set at the start.
    UINT32 uiShape;
    INT16 x1, y1, x2, y2;
    UINT8 fHelp;
    INT32 iHelpText;
    UINT16 uiUserValue;
};

// A row of every group of the table, the first and last of a run where
// the run is numbered.
const RegionRow REGION_ROWS[] = {
    {0, REGION_RECT, 0, 0, 0, 0, 0, -1, 0},
    {1, REGION_RECT, 174, 138, 467, 182, 0, -1, 0},
    {6, REGION_RECT, 279, 423, 364, 467, 0, -1, 0},
    {7, REGION_RECT, 286, 382, 351, 402, 0, -1, 0},
    {8, REGION_RECT, 0, 0, 639, 479, 0, -1, 0},
    {9, REGION_RECT, 0, 0, 0, 0, 0, -1, 0},
    {10, REGION_RECT, 24, 68, 42, 85, 0, -1, 0},
    {11, REGION_RECT, 595, 68, 613, 85, 0, -1, 1},
    {16, REGION_RECT, 24, 323, 42, 340, 0, -1, 6},
    {17, REGION_RECT, 595, 323, 613, 340, 0, -1, 7},
    {18, REGION_RECT, 0, 0, 0, 0, 1, 1984, 0},
    {25, REGION_RECT, 0, 0, 0, 0, 1, 1984, 0},
    {33, REGION_RECT, 0, 0, 0, 0, 1, 1985, 0},
    {34, REGION_CIRCLE, 32, 27, 8, 0, 1, 25, 0},
    {35, REGION_CIRCLE, 95, 27, 8, 0, 1, 26, 0},
    {36, REGION_RECT, 23, 18, 104, 89, 0, -1, 0},
    {37, REGION_RECT, 21, 91, 105, 101, 0, -1, 0},
    {38, REGION_RECT, 4, 42, 19, 90, 1, 28, 0},
    {39, REGION_RECT, 109, 42, 123, 90, 1, 24, 0},
    {42, REGION_RECT, 535, 18, 616, 89, 0, -1, 1},   // slot 1's portrait
    {78, REGION_RECT, 535, 273, 616, 344, 0, -1, 7}, // slot 7's portrait
    {81, REGION_RECT, 621, 297, 635, 345, 1, 24, 7}, // slot 7's right bar
    {82, REGION_RECT, 457, 363, 472, 378, 0, -1, 0},
    {85, REGION_RECT, 166, 362, 456, 445, 0, -1, 0},
    {86, REGION_RECT, 140, 362, 163, 377, 1, 33, 0},
    {87, REGION_RECT, 140, 383, 163, 398, 1, 34, 1},
    {88, REGION_RECT, 140, 404, 163, 419, 1, 35, 3},
    {89, REGION_RECT, 128, 358, 511, 450, 0, -1, 0},
    {90, REGION_RECT, 0, 18, 21, 102, 1, -1, 0},
    {97, REGION_RECT, 617, 273, 639, 357, 1, -1, 7},
    {98, REGION_CIRCLE, 75, 402, 46, 0, 1, 31, 0},
    {99, REGION_CIRCLE, 564, 402, 40, 0, 1, 32, 0},
    {100, REGION_RECT, 512, 358, 617, 450, 0, -1, 0},
    {101, REGION_RECT, 0, 0, 0, 0, 0, -1, 9},
    {129, REGION_RECT, 0, 0, 0, 0, 0, -1, 37},
    {130, REGION_RECT, 0, 0, 0, 0, 0, -1, 1},
    {137, REGION_RECT, 0, 0, 0, 0, 0, -1, 8},
    {138, REGION_RECT, 0, 0, 0, 0, 0, -1, 39},
    {145, REGION_CIRCLE, 0, 0, 0, 0, 1, 46, 0},
    {153, REGION_CIRCLE, 0, 0, 0, 0, 1, 54, 0},
    {154, REGION_RECT, 0, 0, 0, 0, 1, 55, 0},
    {155, REGION_RECT, 0, 0, 0, 0, 1, 17, 0},
    {156, REGION_RECT, 0, 0, 0, 0, 1, 96, 0},
    {160, REGION_RECT, 0, 0, 0, 0, 1, 17, 0},
    {176, REGION_RECT, 0, 0, 0, 0, 1, 1981, 0},
    {178, REGION_RECT, 0, 0, 0, 0, 1, 1983, 0},
    {179, REGION_RECT, 214, 60, 427, 303, 0, -1, 0},
    {200, REGION_RECT, 0, 0, 0, 0, 1, 37, 0},
    {201, REGION_RECT, 0, 0, 0, 0, 1, 38, 0},
    {229, REGION_RECT, 0, 0, 0, 0, 1, 36, 0},
    {231, REGION_RECT, 0, 0, 0, 0, 1, 1984, 0},
    {232, REGION_RECT, 0, 0, 0, 0, 1, 2385, 0},
    {233, REGION_RECT, 164, 12, 254, 84, 1, 2366, 0},
    {242, REGION_RECT, 106, 96, 302, 109, 1, 2360, 0},
    {243, REGION_RECT, 106, 124, 302, 133, 1, 2361, 0},
    {272, REGION_RECT, 0, 0, 0, 0, 1, 2376, 0},
    {280, REGION_RECT, 0, 0, 0, 0, 1, 2384, 0},
    {287, REGION_RECT, 0, 0, 0, 0, 1, 2362, 0},
    {288, REGION_RECT, 0, 0, 0, 0, 1, 2365, 0},
    {291, REGION_RECT, 0, 0, 0, 0, 1, 2366, 0},
    {292, REGION_RECT, 0, 0, 0, 0, 1, 2367, 0},
    {299, REGION_RECT, 0, 0, 0, 0, 1, 2374, 0},
    {300, REGION_RECT, 0, 0, 639, 479, 0, -1, 0},
    {301, REGION_RECT, 0, 0, 639, 479, 0, -1, 0},
    {312, REGION_RECT, 0, 0, 0, 0, 0, -1, 0},
};

// A set is the run of region numbers from uiFirst to uiLast, both included, so a set with equal
// numbers other than 0 holds one region.
struct SetRow
{
    UINT32 uiSet;
    UINT32 uiFirst;
    UINT32 uiLast;
};

// Sets may overlap: 15 covers 34 to 81 and so contains 7 and 14, and 16 and 17 are the same run.
// Renumbering a region therefore affects every set whose range crosses it. Sets 7 and 14 are six
// regions each, seven steps apart: 34 + 6 * 7 = 76.
const SetRow SET_ROWS[] = {
    {0, 0, 0},      {1, 1, 6},      {2, 8, 8},      {3, 9, 9},      {4, 10, 17},    {5, 18, 25},
    {6, 26, 33},    {7, 34, 39},    {14, 76, 81},   {15, 34, 81},   {16, 90, 97},   {17, 90, 97},
    {18, 98, 98},   {19, 99, 100},  {20, 82, 89},   {21, 82, 85},   {22, 101, 115}, {23, 116, 129},
    {24, 130, 138}, {25, 139, 155}, {26, 156, 160}, {27, 161, 179}, {28, 200, 201}, {29, 302, 302},
    {36, 309, 309}, {37, 310, 310}, {38, 180, 193}, {39, 194, 199}, {40, 205, 230}, {41, 231, 243},
    {42, 244, 263}, {43, 264, 280}, {44, 281, 286}, {45, 287, 291}, {46, 292, 299}, {47, 300, 300},
    {48, 301, 301}, {49, 0, 0},     {50, 0, 0},
};

// Adds no sets or regions of its own, so the tests see the tables just as the base set-up leaves
// them.
class RegionTablesTest : public uitest::UiTest
{
};
} // namespace

TEST_F(RegionTablesTest, TheTablesHoldTheFixedRegionsAndSets)
{
    // Numbers start at 0, so the last region is 312 and the last set is 50. Regions and sets made
    // at run time follow directly after these.
    EXPECT_EQ(guiRegionCount, 313u);
    EXPECT_EQ(guiRegsetCount, 51u);
    for (const RegionRow& row : REGION_ROWS)
    {
        const ScreenRegion& region = gRegions[row.uiRegion];
        // The loop continues after a failed expectation, and the trace tells which row it came
        // from.
        SCOPED_TRACE(row.uiRegion);
        EXPECT_EQ(region.flags, row.uiShape);
        EXPECT_EQ(region.x1, row.x1);
        EXPECT_EQ(region.y1, row.y1);
        EXPECT_EQ(region.x2, row.x2);
        EXPECT_EQ(region.y2, row.y2);
        EXPECT_EQ(region.fHelp, row.fHelp);
        EXPECT_EQ(region.iHelpText, row.iHelpText);
        EXPECT_EQ(region.uiUserValue, row.uiUserValue);
    }
    for (const SetRow& row : SET_ROWS)
    {
        SCOPED_TRACE(row.uiSet);
        // No listed set is active at the start: a screen has to enable its set before the mouse
        // reaches its regions.
        EXPECT_EQ(gRegionSets[row.uiSet].fActive, 0u);
        EXPECT_EQ(gRegionSets[row.uiSet].uiFirst, row.uiFirst);
        EXPECT_EQ(gRegionSets[row.uiSet].uiLast, row.uiLast);
    }
}

TEST_F(RegionTablesTest, TheFixedCallbacksAnswerAsTheirRolesNeed)
{
    RegionEvent event{0, 0, LEFT_BUTTON_DOWN, 0, 0};
    // An assertion and not an expectation, since the calls below would go through a null callback
    // if one were missing.
    ASSERT_NE(gRegions[154].callback, nullptr);
    ASSERT_NE(gRegions[312].callback, nullptr);
    // The same press gets opposite answers: region 154 returns false and leaves it unanswered,
    // region 312 returns true and claims it.
    EXPECT_FALSE(gRegions[154].callback(&event, &gRegions[154]));
    EXPECT_TRUE(gRegions[312].callback(&event, &gRegions[312]));
    // Every other region's owner binds its callback at run time.
    EXPECT_EQ(gRegions[1].callback, nullptr);
}

TEST_F(RegionTablesTest, EveryPortraitPanelSitsAtItsSlotsPortrait)
{
    // Slot n's portrait region (the third of its six) lies inside slot n's
    // side strip's rows, in the column of its side.
    for (UINT32 s = 0; s < 8; ++s)
    {
        // Slots have six regions each, counted from 34, and the portrait is at offset 2: slot 0
        // has region 36 and slot 7 has 34 + 42 + 2 = 78.
        const ScreenRegion& portrait = gRegions[34 + 6 * s + 2];
        const ScreenRegion& side = gRegions[90 + s];
        SCOPED_TRACE(s);
        // Slots run in pairs down the screen, 85 apart: s / 2 is the row and the lowest bit of s
        // the side, even on the left at 23 and odd on the right at 535. Slot 7 is in row 3 on the
        // right, at 18 + 85 * 3 = 273. The cast keeps the sum signed like the coordinate it is
        // compared with.
        EXPECT_EQ(portrait.y1, 18 + 85 * static_cast<INT32>(s / 2));
        EXPECT_EQ(portrait.x1, (s & 1) ? 535 : 23);
        // The strip must cover the portrait's full height: for slot 0 it runs from 18 to 102 and
        // the portrait from 18 to 89.
        EXPECT_LE(side.y1, portrait.y1);
        EXPECT_GE(side.y2, portrait.y2);
        // All six regions carry the slot number as their user value, so the slot can be read from
        // the region that was hit without working back from its number.
        for (UINT32 i = 0; i < 6; ++i)
            EXPECT_EQ(gRegions[34 + 6 * s + i].uiUserValue, s);
    }
}
