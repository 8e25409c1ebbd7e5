// The portrait table of character generation: groups wrap round, a
// portrait outside its group's offered list goes to the group's first, the
// facings the party screen mirrors by; and the pointer array's replacement.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/CharGenScreen.h"
#include "screens/PartyScreen.h"

namespace
{
struct StepCase
{
    INT32 iPortrait;
    INT32 iStep;
    INT32 iExpected;
};

TEST(PortraitTable, GroupStepsWrapRoundTheTwelveOfferedGroups)
{
    const StepCase cases[] = {
        {0, +1, 12},  // group 0 to group 1
        {56, +1, 0},  // after group 11 comes group 0
        {3, -1, 56},  // before group 0 comes group 11
        {76, +1, 12}, // 76 belongs to group 0
        {78, -1, 0},  // 78 belongs to group 1
        {63, +1, 12}, // a portrait of a group not offered counts as group 0's
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(NextPortraitGroupStart(c.iPortrait, c.iStep), c.iExpected)
            << c.iPortrait << " " << c.iStep;
}

TEST(PortraitTable, PortraitStepsFollowTheGroupsListAndWrap)
{
    const StepCase cases[] = {
        {3, +1, 76},                              // the list's order, not the numbers'
        {76, +1, 4},  {11, +1, 0},                // the last wraps to the first
        {0, -1, 11},                              // the first wraps to the last
        {79, +1, 12}, {57, +1, 56}, {58, +1, 52}, // group 10 by the table, but not in its list
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(NextPortraitInGroup(c.iPortrait, c.iStep), c.iExpected)
            << c.iPortrait << " " << c.iStep;
}

TEST(PortraitTable, GroupsAndFacingsOfTheTable)
{
    EXPECT_EQ(PortraitGroup(11), 0);
    EXPECT_EQ(PortraitGroup(58), 10);
    EXPECT_EQ(PortraitGroup(62), 12);
    EXPECT_EQ(PortraitGroup(75), 13);
    EXPECT_EQ(PortraitGroup(80), -1);
    EXPECT_EQ(PortraitGroup(-1), -1);
    EXPECT_EQ(PortraitFacing(0), 1);
    EXPECT_EQ(PortraitFacing(2), 2);
    EXPECT_EQ(PortraitFacing(79), 0);
    EXPECT_EQ(PortraitFacing(80), 0);
}

TEST(PortraitTable, ForbiddenNameCharactersAreTheNineOfFileNames)
{
    for (char16_t c : std::u16string(u"\\/:*?\"<>|"))
    {
        EXPECT_TRUE(IsForbiddenNameCharacter(c)) << char(c);
    }
    for (char16_t c : {u'a', u' ', u'.', u'-', char16_t(0)})
        EXPECT_FALSE(IsForbiddenNameCharacter(c)) << char(c);
}

TEST(PtrArraySetAt, ReplacesInsideTheArrayAndLeavesItAloneOutside)
{
    int a = 1, b = 2, c = 3;
    std::vector<void*> array = {&a, &b};
    EXPECT_EQ(PtrArraySetAt(&array, 1, &c), &b);
    EXPECT_EQ(array[1], &c);
    EXPECT_EQ(PtrArraySetAt(&array, 2, &a), nullptr);
    EXPECT_EQ(PtrArraySetAt(&array, -1, &a), nullptr);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(PtrArraySetAt(nullptr, 0, &a), nullptr);
}
} // namespace
