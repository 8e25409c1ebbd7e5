/*
 * Exercises the pointer lists (PL calls) and the integer lists (IL calls) through their return
 * values and header fields such as iNumAllocated, so growth steps are pinned as well as contents.
 * A typical pointer test builds a list with ListOf, changes it, and has Entries copy the result
 * into a vector that compares in one go. The lists hold addresses and the ints behind them are
 * never read. Tests that expect an assertion create an AssertionsThrow guard before the bad call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/Lists.h"

namespace
{
// Serves as a pool of distinct addresses; the tests reach index 29 at most, in the growth test.
int g_items[40];

PList* ListOf(std::initializer_list<int> indexes)
{
    PList* ppl = PLCreate();
    for (int i : indexes)
        PLAdoptAppend(ppl, &g_items[i]);
    return ppl;
}

std::vector<void*> Entries(const PList* ppl)
{
    std::vector<void*> out;
    for (INT32 i = 0; i < PLLength(ppl); ++i)
        out.push_back(PLGet(ppl, i));
    return out;
}
} // namespace

TEST(PListTest, GrowsByFiveFromTenAndNeverShrinks)
{
    PList* ppl = PLCreate();
    ASSERT_NE(ppl, nullptr);
    EXPECT_EQ(ppl->iNumAllocated, 10);
    EXPECT_EQ(PLLength(ppl), 0);
    struct Step
    {
        int appends;
        INT32 allocated;
    };
    // Each step tops the same list up to a total, so 11 means one more append after 10. That
    // append raises the capacity to 15, and the 16th entry raises it to 20.
    for (Step step : {Step{10, 10}, Step{11, 15}, Step{15, 15}, Step{16, 20}, Step{30, 30}})
    {
        while (PLLength(ppl) < step.appends)
        {
            INT32 expectedIndex = PLLength(ppl);
            EXPECT_EQ(PLAdoptAppend(ppl, &g_items[expectedIndex]), expectedIndex);
        }
        EXPECT_EQ(ppl->iNumAllocated, step.allocated) << step.appends << " entries";
    }
    // Removing from the front empties the list one entry at a time; the capacity must still be 30
    // afterwards.
    while (PLLength(ppl) > 0)
        PLRemoveAt(ppl, 0);
    EXPECT_EQ(ppl->iNumAllocated, 30);
    PLDestroy(ppl);
}

TEST(PListTest, ClearKeepsTheBuffer)
{
    PList* ppl = ListOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Eleven entries have pushed the capacity to 15, so the 15 appends after the clear just fit.
    // An unchanged address shows that no new buffer was needed.
    void** buffer = ppl->ppEntries;
    PLClear(ppl);
    for (int i = 0; i < 15; ++i)
        PLAdoptAppend(ppl, &g_items[i]);
    EXPECT_EQ(ppl->ppEntries, buffer);
    EXPECT_EQ(ppl->iNumAllocated, 15);
    PLDestroy(ppl);
}

TEST(PListTest, InsertPositions)
{
    // Positions outside the list are clamped: with three entries 7 inserts at 3 and -5 at 0. The
    // return value is the index really used.
    struct Case
    {
        std::initializer_list<int> start;
        INT32 position;
        INT32 expectedIndex;
        std::vector<int> expected; // -1 stands for the inserted X
    };
    const Case cases[] = {
        {{1, 2, 3}, 0, 0, {-1, 1, 2, 3}},  {{1, 2, 3}, 7, 3, {1, 2, 3, -1}},
        {{1, 2, 3}, 3, 3, {1, 2, 3, -1}},  {{1, 2, 3}, 1, 1, {1, -1, 2, 3}},
        {{1, 2, 3}, -5, 0, {-1, 1, 2, 3}}, {{}, 0, 0, {-1}},
    };
    int x = 0;
    for (const Case& c : cases)
    {
        PList* ppl = ListOf(c.start);
        EXPECT_EQ(PLInsert(ppl, c.position, &x), c.expectedIndex);
        std::vector<void*> expected;
        for (int i : c.expected)
            expected.push_back(i < 0 ? static_cast<void*>(&x) : &g_items[i]);
        EXPECT_EQ(Entries(ppl), expected) << "position " << c.position;
        PLDestroy(ppl);
    }
}

TEST(PListTest, InsertIntoAFullListGrowsIt)
{
    // Ten entries fill the first allocation, so this insert must grow the list and shift
    // everything up; g_items[9] moves from index 9 to 10.
    PList* ppl = ListOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    int x = 0;
    EXPECT_EQ(PLInsert(ppl, 0, &x), 0);
    EXPECT_EQ(ppl->iNumAllocated, 15);
    EXPECT_EQ(PLGet(ppl, 10), &g_items[9]);
    PLDestroy(ppl);
}

TEST(PListTest, RemoveKeepsOrderAndTakesTheFirstMatch)
{
    PList* ppl = ListOf({1, 2, 3});
    EXPECT_EQ(PLRemoveAt(ppl, 1), &g_items[2]);
    EXPECT_EQ(Entries(ppl), (std::vector<void*>{&g_items[1], &g_items[3]}));
    PLDestroy(ppl);

    // The value at indexes 0 and 2 is the same address. Removing it takes index 0, leaving 2, 1,
    // 3, so the surviving copy is then found at 1.
    ppl = ListOf({1, 2, 1, 3});
    EXPECT_EQ(PLRemove(ppl, &g_items[1]), &g_items[1]);
    EXPECT_EQ(Entries(ppl), (std::vector<void*>{&g_items[2], &g_items[1], &g_items[3]}));
    EXPECT_EQ(PLRemove(ppl, &g_items[9]), nullptr);
    EXPECT_EQ(PLLength(ppl), 3);
    EXPECT_EQ(PLFind(ppl, &g_items[1]), 1);
    EXPECT_EQ(PLFind(ppl, &g_items[9]), -1);
    PLDestroy(ppl);
}

TEST(PListTest, OutOfRangeReadsAndNullLists)
{
    PList* ppl = ListOf({1, 2});
    EXPECT_EQ(PLGet(ppl, 2), nullptr);
    EXPECT_EQ(PLGet(ppl, -1), nullptr);
    EXPECT_EQ(PLGet(nullptr, 0), nullptr);
    EXPECT_EQ(PLLength(nullptr), 0);
    EXPECT_EQ(ILLength(nullptr), 0);
    PLDestroy(ppl);
}

TEST(PListTest, BrokenPreconditionsAssertWithTheirExpression)
{
    fixtures::AssertionsThrow guard;
    struct Case
    {
        const char* expression;
        void (*call)(PList*);
    };
    // Index 2 is the first invalid one in a list of two, which tests the strict bound. The same
    // index only gives nullptr from PLGet.
    const Case cases[] = {
        {"ppl", [](PList*) { PLAdoptAppend(nullptr, nullptr); }},
        {"ppl", [](PList*) { PLClear(nullptr); }},
        {"iPosition < ppl->iNumUsed", [](PList* ppl) { PLRemoveAt(ppl, 2); }},
        {"pEntry", [](PList* ppl) { PLFind(ppl, nullptr); }},
    };
    for (const Case& c : cases)
    {
        PList* ppl = ListOf({1, 2});
        try
        {
            c.call(ppl);
            ADD_FAILURE() << "no assertion for " << c.expression;
        }
        catch (const fixtures::AssertionFailure& failure)
        {
            EXPECT_EQ(failure.expression, c.expression);
        }
        PLDestroy(ppl);
    }
}

TEST(PListTest, InitAndReleaseAnEmbeddedHeader)
{
    // The header lives on the stack, so it is paired with PLInit and PLRelease rather than
    // PLCreate and PLDestroy. After the release iNumUsed still says 1 while the buffer pointer is
    // null, so the count says nothing about readable entries.
    PList list;
    ASSERT_TRUE(PLInit(&list));
    PLAdoptAppend(&list, &g_items[0]);
    EXPECT_TRUE(PLRelease(&list));
    EXPECT_EQ(list.ppEntries, nullptr);
    EXPECT_EQ(list.iNumUsed, 1);
}

TEST(IListTest, AppendFindRemoveAndGrowth)
{
    IList* pls = ILCreate();
    ASSERT_NE(pls, nullptr);
    // Sixteen appends pass both limits, 10 and 15, and end at a capacity of 20. The values are ten
    // times their index, which keeps value and index apart in the checks below.
    for (INT32 i = 0; i < 16; ++i)
        EXPECT_EQ(ILAppend(pls, i * 10), i);
    EXPECT_EQ(pls->iNumAllocated, 20);
    EXPECT_EQ(ILFind(pls, 50), 5);
    // Removal goes by value and returns that value, and 60 slides down into index 5. A missing
    // value and an index past the end both give -1, so a stored -1 could not be told from a
    // failure.
    EXPECT_EQ(ILRemove(pls, 50), 50);
    EXPECT_EQ(ILGet(pls, 5), 60);
    EXPECT_EQ(ILRemove(pls, 55), -1);
    EXPECT_EQ(ILGet(pls, ILLength(pls)), -1);
    ILClear(pls);
    EXPECT_EQ(ILLength(pls), 0);
    EXPECT_EQ(pls->iNumAllocated, 20);
    ILDestroy(pls);
}

TEST(IListTest, NullListAsserts)
{
    fixtures::AssertionsThrow guard;
    EXPECT_THROW(ILAppend(nullptr, 1), fixtures::AssertionFailure);
    try
    {
        ILFind(nullptr, 1);
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "pls");
    }
}
