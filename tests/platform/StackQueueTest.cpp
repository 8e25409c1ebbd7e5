/*
 * Checks the element stack and queue, which copy elements of a fixed size into one block behind a
 * header. Push and InsertInQueue return the block to use from then on, because it can move when
 * its element area doubles, so callers replace their pointer with the result. A refused insertion
 * returns null and leaves the old block valid, still to be freed with FreeMemoryIfSet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/StackQueue.h"

namespace
{
struct Screen
{
    char bytes[152];
};

Screen ScreenNamed(int n)
{
    Screen s{};
    // Filling the whole struct lets a test check the first or the last byte and so notice an
    // element copied only in part.
    std::memset(s.bytes, n, sizeof(s.bytes));
    return s;
}

std::string QueueText(ElementQueue q)
{
    std::string out;
    for (UINT32 i = 0; i < StackSize(q); ++i)
    {
        char c = 0;
        EXPECT_TRUE(PeekList(q, &c, i));
        out += c;
    }
    return out;
}

ElementQueue QueueOf(const std::string& text, UINT32 capacity = 10)
{
    ElementQueue q = CreateQueue(capacity, 1);
    // Inserting at the current size appends.
    for (char c : text)
        q = InsertInQueue(q, &c, StackSize(q));
    return q;
}
} // namespace

TEST(ElementStackTest, DoublesItsElementAreaWhenFull)
{
    ElementStack s = CreateStack(5, 152);
    ASSERT_NE(s, nullptr);
    // Five elements of 152 bytes are 760, plus a 12-byte header. The sixth push doubles the area
    // to ten elements: 1520 + 12 = 1532.
    EXPECT_EQ(s->uiBlockSize, 772u);
    for (int i = 0; i < 6; ++i)
    {
        Screen screen = ScreenNamed(i + 1);
        s = Push(s, &screen);
        ASSERT_NE(s, nullptr);
    }
    EXPECT_EQ(s->uiBlockSize, 1532u);
    EXPECT_EQ(StackSize(s), 6u);

    Screen top{};
    EXPECT_TRUE(PeekStack(s, &top));
    EXPECT_EQ(top.bytes[0], 6);
    EXPECT_EQ(StackSize(s), 6u);
    for (int expected = 6; expected >= 1; --expected)
    {
        ASSERT_TRUE(Pop(s, &top));
        EXPECT_EQ(top.bytes[151], expected);
    }
    // A pop from the empty stack must not write to its output, so the 42 has to survive.
    Screen untouched = ScreenNamed(42);
    EXPECT_FALSE(Pop(s, &untouched));
    EXPECT_EQ(untouched.bytes[0], 42);
    EXPECT_TRUE(FreeMemoryIfSet(s));
}

TEST(ElementStackTest, RefusesBadArguments)
{
    EXPECT_EQ(CreateStack(0, 4), nullptr);
    EXPECT_EQ(CreateStack(4, 0), nullptr);
    EXPECT_EQ(StackSize(nullptr), 0u);
    EXPECT_EQ(Push(nullptr, "x"), nullptr);
    EXPECT_FALSE(FreeMemoryIfSet(nullptr));
    ElementStack s = CreateStack(1, 1);
    EXPECT_EQ(Push(s, nullptr), nullptr);
    EXPECT_FALSE(Pop(s, nullptr));
    FreeMemoryIfSet(s);
}

TEST(ElementQueueTest, InsertPositions)
{
    struct Case
    {
        const char* start;
        UINT32 position;
        const char* expected; // null: the insertion is refused
    };
    const Case cases[] = {
        {"AB", 0, "XAB"}, {"AB", 1, "AXB"}, {"AB", 2, "ABX"}, {"AB", 3, nullptr}, {"", 0, "X"},
    };
    for (const Case& c : cases)
    {
        ElementQueue q = QueueOf(c.start);
        char x = 'X';
        // Kept apart from q: when the insertion is refused, q is still needed for the check and
        // for freeing.
        ElementQueue result = InsertInQueue(q, &x, c.position);
        if (c.expected)
        {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(QueueText(result), c.expected);
            q = result;
        }
        else
        {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(QueueText(q), c.start);
        }
        FreeMemoryIfSet(q);
    }
}

TEST(ElementQueueTest, EleventhElementDoublesTheArea)
{
    ElementQueue q = QueueOf("ABCDEFGHIJ");
    // Ten one-byte elements behind a 20-byte header; doubled, 20 + 20 = 40.
    EXPECT_EQ(q->uiBlockSize, 30u);
    char k = 'K';
    q = InsertInQueue(q, &k, 10);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->uiBlockSize, 40u);
    EXPECT_EQ(QueueText(q), "ABCDEFGHIJK");
    // The tail offset counts from the start of the block: 20 header bytes and 11 elements.
    EXPECT_EQ(q->uiTailOffset, 31u);
    FreeMemoryIfSet(q);
}

TEST(ElementQueueTest, PeekAndPokeByPosition)
{
    ElementQueue q = QueueOf("ABC");
    char c = 'z';
    // Positions run from 0 to 2, so 3 is refused and c keeps its value.
    EXPECT_FALSE(PeekList(q, &c, 3));
    EXPECT_EQ(c, 'z');
    char y = 'Y';
    EXPECT_TRUE(PokeList(q, &y, 1));
    EXPECT_EQ(QueueText(q), "AYC");
    EXPECT_FALSE(PokeList(q, &y, 3));
    FreeMemoryIfSet(q);
    ElementQueue empty = CreateQueue(2, 1);
    EXPECT_FALSE(PeekList(empty, &c, 0));
    FreeMemoryIfSet(empty);
}
