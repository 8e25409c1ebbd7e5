// The tables that both the import and character generation use exist once;
// each rule's own listing of them is kept here and checked against that one
// source, so a slip in either shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/PartyImport.h"

namespace
{
using Rows = std::vector<std::vector<INT32>>;

// As the import rules list them.
const Rows kImportRaceBase = {
    {45, 45, 45, 45, 45, 45, 45}, {35, 50, 50, 35, 50, 45, 40}, {55, 30, 50, 60, 35, 35, 35},
    {35, 50, 40, 50, 50, 35, 45}, {40, 40, 30, 45, 55, 50, 50}, {25, 55, 35, 30, 50, 60, 45},
    {60, 25, 25, 70, 40, 50, 30}, {55, 35, 30, 60, 50, 40, 30}, {40, 40, 30, 35, 50, 60, 50},
    {40, 30, 55, 50, 40, 40, 50}, {50, 50, 25, 50, 35, 35, 55}};
// One row per profession and one column per attribute, in the same column order as the race rows
// above. A 0 demands nothing of that attribute.
const Rows kImportMinimums = {
    {55, 0, 0, 50, 50, 0, 0},   {55, 0, 55, 55, 50, 50, 0}, {50, 0, 55, 55, 50, 50, 0},
    {50, 50, 0, 50, 55, 0, 55}, {50, 55, 0, 50, 55, 55, 0}, {50, 50, 0, 50, 55, 55, 50},
    {0, 50, 50, 0, 50, 55, 55}, {0, 0, 0, 0, 55, 50, 50},   {45, 55, 0, 0, 60, 0, 55},
    {45, 50, 0, 0, 55, 0, 55},  {0, 0, 60, 55, 0, 0, 0},    {0, 55, 0, 0, 60, 0, 0},
    {0, 55, 55, 0, 55, 0, 55},  {0, 55, 0, 0, 0, 0, 60},    {0, 60, 0, 0, 55, 0, 0}};
// These are attribute numbers, not values, and their order counts because rows are compared as
// vectors. Row 0 names attributes 0, 4 and 3, the same three columns that have nonzero minimums in
// row 0 above.
const Rows kImportKeyAttributes = {{0, 4, 3}, {0, 4, 2}, {3, 0, 2}, {4, 1, 6}, {4, 5, 1},
                                   {4, 5, 1}, {5, 4, 6}, {4, 5, 6}, {4, 6, 1}, {4, 1, 6},
                                   {2, 1, 3}, {1, 4, 2}, {1, 4, 2}, {1, 6, 2}, {1, 4, 2}};
// Sixteen rows, one more than the profession tables have. Rows differ in length because empty
// slots are left out here, and a 0 is an item number, as in rows 7 and 15.
const Rows kImportStartingItems = {
    {143, 153, 203, 246},       {35, 1, 158, 204, 247, 210}, {75, 170, 197, 246, 215},
    {110, 125, 157, 188, 247},  {38, 49, 165, 192, 246},     {105, 230, 180, 209, 253},
    {79, 105, 165, 192, 246},   {0, 0, 99, 156, 187, 247},   {132, 156, 187, 246},
    {769, 116, 132, 156, 187},  {165, 192, 246, 335},        {28, 165, 192, 246, 350},
    {82, 165, 192, 246, 223},   {0, 165, 192, 246, 347},     {28, 165, 192, 246, 385},
    {63, 169, 196, 335, 358, 0}};
// Indexed by profession; each entry is a skill number.
const std::vector<INT32> kImportPrimary = {16, 18, 2, 17, 0, 19, 14, 10, 7, 22, 25, 26, 20, 27, 24};
// Two to four skills per profession. Their order carries no meaning, since the test turns each row
// into a set.
const Rows kImportSecondary = {{17, 0, 1, 6},    {16, 0, 4},      {16, 21, 1},     {15, 8, 21},
                               {16, 18, 19},     {16, 14, 9, 11}, {16, 19, 5, 11}, {4, 18, 13, 11},
                               {17, 23, 10},     {12, 21, 20},    {3, 5, 22},      {21, 9},
                               {26, 24, 25, 27}, {22, 21, 32},    {28, 29, 30, 32}};

// As character generation lists them (minimums and preferred attributes in
// one table; starting items six to a row with -1 for none).
const Rows kCreationRaceBase = kImportRaceBase;
// Columns 0 to 6 are the minimums and columns 7 to 9 the preferred attributes. Row 0 therefore
// splits into {55, 0, 0, 50, 50, 0, 0} and {0, 4, 3}.
const Rows kCreationMinimumsAndPreferred = {
    {55, 0, 0, 50, 50, 0, 0, 0, 4, 3},   {55, 0, 55, 55, 50, 50, 0, 0, 4, 2},
    {50, 0, 55, 55, 50, 50, 0, 3, 0, 2}, {50, 50, 0, 50, 55, 0, 55, 4, 1, 6},
    {50, 55, 0, 50, 55, 55, 0, 4, 5, 1}, {50, 50, 0, 50, 55, 55, 50, 4, 5, 1},
    {0, 50, 50, 0, 50, 55, 55, 5, 4, 6}, {0, 0, 0, 0, 55, 50, 50, 4, 5, 6},
    {45, 55, 0, 0, 60, 0, 55, 4, 6, 1},  {45, 50, 0, 0, 55, 0, 55, 4, 1, 6},
    {0, 0, 60, 55, 0, 0, 0, 2, 1, 3},    {0, 55, 0, 0, 60, 0, 0, 1, 4, 2},
    {0, 55, 55, 0, 55, 0, 55, 1, 4, 2},  {0, 55, 0, 0, 0, 0, 60, 1, 6, 2},
    {0, 60, 0, 0, 55, 0, 0, 1, 4, 2}};
// A copy made during start-up, so it has to stay below kImportStartingItems: objects in one source
// file are initialised from top to bottom.
const Rows kCreationStartingItems = kImportStartingItems;

// Turns a plain array row into a vector, so that EXPECT_EQ compares the elements and prints both
// rows when they differ.
std::vector<INT32> Row(const INT32* piRow, UINT32 uiCount)
{
    // Pointers do not convert to INT32, so the braces select the vector's range constructor and
    // not a list of two elements.
    return {piRow, piRow + uiCount};
}

// Drops only the -1 fillers and keeps order, repeats and zeros, so a full row such as {0, 0, 99,
// 156, 187, 247} comes back with all six entries.
std::vector<INT32> WithoutNone(const INT32* piRow, UINT32 uiCount)
{
    std::vector<INT32> row;
    for (UINT32 i = 0; i < uiCount; ++i)
        if (piRow[i] != -1)
            row.push_back(piRow[i]);
    return row;
}
} // namespace

TEST(CharacterTables, RaceBaseValuesMatchBothListings)
{
    // The listings are indexed without a bounds check, so a larger PC_RACE_COUNT needs new rows in
    // them first. The same holds for the other count-driven loops here.
    for (UINT32 r = 0; r < PC_RACE_COUNT; ++r)
    {
        EXPECT_EQ(Row(gRaceBaseAttributes[r], ATTR_COUNT), kImportRaceBase[r]) << r;
        EXPECT_EQ(Row(gRaceBaseAttributes[r], ATTR_COUNT), kCreationRaceBase[r]) << r;
    }
}

TEST(CharacterTables, ProfessionMinimumsAndPreferredAttributesMatchBothListings)
{
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
    {
        const std::vector<INT32>& creation = kCreationMinimumsAndPreferred[p];
        EXPECT_EQ(Row(gProfessionMinimums[p], ATTR_COUNT), kImportMinimums[p]) << p;
        // The literal 7 is where the minimums end in the combined row and has to agree with
        // ATTR_COUNT.
        EXPECT_EQ(Row(gProfessionMinimums[p], ATTR_COUNT),
                  std::vector<INT32>(creation.begin(), creation.begin() + 7))
            << p;
        EXPECT_EQ(Row(gPreferredAttributes[p], 3), kImportKeyAttributes[p]) << p;
        EXPECT_EQ(Row(gPreferredAttributes[p], 3),
                  std::vector<INT32>(creation.begin() + 7, creation.end()))
            << p;
    }
}

TEST(CharacterTables, StartingItemsMatchBothListingsWithItemZeroAsARealItem)
{
    for (UINT32 r = 0; r < STARTING_ITEM_ROWS; ++r)
    {
        std::vector<INT32> row = WithoutNone(gStartingItems[r], STARTING_ITEMS_PER_ROW);
        EXPECT_EQ(row, kImportStartingItems[r]) << r;
        EXPECT_EQ(row, kCreationStartingItems[r]) << r;
    }
    // These look at the raw table, before any filtering, to pin that the zeros really sit in the
    // first slot of row 7 and the last slot of row 15.
    EXPECT_EQ(gStartingItems[7][0], 0);
    EXPECT_EQ(gStartingItems[15][5], 0);
}

// The import's table of key skills lists the primary skill and the
// secondary ones. The skill rules' listed skills are the same sets: no
// profession lists its primary skill again.
TEST(CharacterTables, PrimaryAndListedSkillsMatchTheImportListing)
{
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
    {
        EXPECT_EQ(gPrimarySkill[p], kImportPrimary[p]) << p;
        // The table gives every profession four slots. A set folds repeated -1 fillers into one,
        // so a single erase clears them, and it does nothing when all four slots are used.
        std::set<INT32> listed(gListedSkills[p], gListedSkills[p] + 4);
        listed.erase(-1);
        std::set<INT32> secondary(kImportSecondary[p].begin(), kImportSecondary[p].end());
        EXPECT_EQ(listed, secondary) << p;
        EXPECT_EQ(listed.count(gPrimarySkill[p]), 0u) << p;
    }
}

TEST(CharacterTables, ProfessionAndRaceAbilities)
{
    // One expected row; fRace selects which of the two ability tables uiIndex refers to.
    struct Holder
    {
        bool fRace;
        UINT32 uiIndex;
        std::set<INT32> abilities;
    };
    // All fifteen professions appear, but only those races that have abilities. Race 15 lies
    // beyond the eleven rows of the race base listing, which is why the last loop runs to
    // RACE_COUNT and not to PC_RACE_COUNT.
    const std::vector<Holder> kHolders = {{false, 0, {0, 19, 20}},
                                          {false, 1, {1}},
                                          {false, 2, {2}},
                                          {false, 3, {4, 12}},
                                          {false, 4, {3, 16}},
                                          {false, 5, {5, 21}},
                                          {false, 6, {6, 7}},
                                          {false, 7, {9}},
                                          {false, 8, {8}},
                                          {false, 9, {10}},
                                          {false, 10, {11, 17}},
                                          {false, 11, {18}},
                                          {false, 12, {13, 17}},
                                          {false, 13, {3, 14}},
                                          {false, 14, {15}},
                                          {true, 2, {29}},
                                          {true, 5, {22, 26, 23, 25, 24}},
                                          {true, 6, {27}},
                                          {true, 7, {28}},
                                          {true, 15, {30, 31}}};
    std::set<UINT32> racesWithAbilities;
    for (const Holder& holder : kHolders)
    {
        const INT32* piRow =
            holder.fRace ? gRaceAbilities[holder.uiIndex] : gProfessionAbilities[holder.uiIndex];
        // The two tables have their own row widths, so the count must be chosen together with the
        // pointer or the set would be read from the wrong number of slots.
        UINT32 uiCount = holder.fRace ? RACE_ABILITY_SLOTS : PROFESSION_ABILITY_SLOTS;
        std::set<INT32> row(piRow, piRow + uiCount);
        row.erase(-1);
        EXPECT_EQ(row, holder.abilities) << holder.fRace << " " << holder.uiIndex;
        // Remembered so that the loop below can tell which races were already checked.
        if (holder.fRace)
            racesWithAbilities.insert(holder.uiIndex);
    }
    // Races not listed above must have nothing but -1 in every slot, so an ability added to
    // another race fails here until it is listed.
    for (UINT32 r = 0; r < RACE_COUNT; ++r)
    {
        if (racesWithAbilities.count(r) != 0)
            continue;
        for (INT32 iAbility : gRaceAbilities[r])
        {
            EXPECT_EQ(iAbility, -1) << r;
        }
    }
}
