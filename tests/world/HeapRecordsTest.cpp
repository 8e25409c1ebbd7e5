// The binary heap of the path searches and the record-array file helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "WorldTestSupport.h"
#include "fixtures/Fixtures.h"
#include "world/RecordArrays.h"
#include "world/dvHeap.h"

namespace
{
using worldtest::GameDirectory;
using worldtest::OpenFile;

// Checks the order in which the heap gives up its entries, how it handles equal keys and its
// limits, then writes and reads record arrays of three sizes through real files. The heap tests
// need no setup, while the file tests create a GameDirectory first and open their files inside it.
TEST(dvHeapTest, RemovesInKeyOrderComparedUnsigned)
{
    dvHeap heap(100);
    std::mt19937 random(7);
    std::vector<UINT32> keys;
    for (UINT32 i = 0; i < 100; ++i)
    {
        // Ten keys get the top bit, which a signed comparison would put first. The small range
        // forces duplicates, so only keys are compared on removal.
        const UINT32 ulKey = random() % 50 + (i % 10 == 0 ? 0x80000000u : 0u);
        keys.push_back(ulKey);
        ASSERT_TRUE(heap.Insert({i, ulKey}));
    }
    std::sort(keys.begin(), keys.end());
    for (UINT32 ulKey : keys)
        EXPECT_EQ(heap.RemoveTop().ulKey, ulKey);
    EXPECT_EQ(heap.heapsize, 0);
}

// An inserted entry does not pass a parent with an equal key.
TEST(dvHeapTest, EqualKeysOnOneRootPathLeaveInInsertionOrder)
{
    dvHeap heap(4);
    heap.Insert({1, 5});
    heap.Insert({2, 5});
    EXPECT_EQ(heap.RemoveTop().ulItem, 1u);
    EXPECT_EQ(heap.RemoveTop().ulItem, 2u);
}

TEST(dvHeapTest, TheRightChildWinsTiesOnTheWayDown)
{
    dvHeap heap(4);
    heap.Insert({1, 1});
    heap.Insert({2, 7}); // left child
    heap.Insert({3, 7}); // right child
    heap.Insert({4, 9});
    // Entry 4 takes the root's place and sinks below the smaller of its children; both have key 7,
    // and the right one, item 3, moves up.
    EXPECT_EQ(heap.RemoveTop().ulItem, 1u);
    EXPECT_EQ(heap.Top().ulItem, 3u);
}

// No last entry is left to move into the root here.
TEST(dvHeapTest, RemovingTheOnlyEntryEmptiesTheHeap)
{
    dvHeap heap(1);
    heap.Insert({42, 3});
    const dvHeapEntry top = heap.RemoveTop();
    EXPECT_EQ(top.ulItem, 42u);
    EXPECT_EQ(heap.heapsize, 0);
}

TEST(dvHeapTest, OverflowAndEmptyRemovalAreBrokenInvariants)
{
    // While this object lives, a failed assertion throws, so the test can catch it and compare the
    // text of the condition.
    fixtures::AssertionsThrow assertions;
    dvHeap heap(1);
    heap.Insert({1, 1});
    try
    {
        heap.Insert({2, 2});
        FAIL() << "no overflow reported";
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "heapsize < maxheapsize");
    }
    // The refused insert must not have changed the count.
    EXPECT_EQ(heap.heapsize, 1);
    heap.RemoveTop();
    try
    {
        heap.RemoveTop();
        FAIL() << "no empty removal reported";
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "heapsize > 0");
    }
}

// The multiplier is odd, so all words differ and a misplaced one shows.
std::vector<UINT32> Words(UINT32 ulCount)
{
    std::vector<UINT32> words(ulCount);
    for (UINT32 i = 0; i < ulCount; ++i)
        words[i] = i * 2654435761u;
    return words;
}

struct RecordCase
{
    // In bytes; dividing by 4 gives the words of a record.
    UINT32 ulRecordSize;
    bool (*pWrite)(FileHandle, const void*, INT32);
    bool (*pRead)(FileHandle, void*, INT32);
};

const RecordCase RECORD_CASES[] = {
    {16, WriteRecords16, ReadRecords16},
    {12, WriteRecords12, ReadRecords12},
    {8, WriteRecords8, ReadRecords8},
};

TEST(RecordArraysTest, ChunkedWritesLeaveTheBytesOfOneWrite)
{
    GameDirectory dir;
    for (const RecordCase& c : RECORD_CASES)
    {
        // The counts cover an empty array and both sides of 256 records.
        for (INT32 iCount : {0, 1, 256, 257, 600})
        {
            const std::vector<UINT32> words = Words(iCount * c.ulRecordSize / 4);
            {
                // The inner scope closes the file before its bytes are read.
                OpenFile out("Records.bin", true);
                ASSERT_TRUE(c.pWrite(out.Handle(), words.data(), iCount));
            }
            const std::vector<UINT8> bytes = dir.Read("Records.bin");
            ASSERT_EQ(bytes.size(), iCount * c.ulRecordSize);
            // Assembling each word from bytes fixes the file's order as low byte first.
            for (size_t i = 0; i < words.size(); ++i)
                ASSERT_EQ(bytes[i * 4] | (bytes[i * 4 + 1] << 8) | (bytes[i * 4 + 2] << 16) |
                              (UINT32(bytes[i * 4 + 3]) << 24),
                          words[i]);
            // The filler is not zero, so an untouched buffer cannot pass for word 0, which is 0.
            std::vector<UINT32> back(words.size() + 1, 0xABABABAB);
            OpenFile in("Records.bin", false);
            ASSERT_TRUE(c.pRead(in.Handle(), back.data(), iCount));
            back.pop_back();
            EXPECT_EQ(back, words) << c.ulRecordSize << " x " << iCount;
        }
    }
}

TEST(RecordArraysTest, AShortFileFailsTheRead)
{
    GameDirectory dir;
    // One byte short of three records.
    dir.Write("Records.bin", std::vector<UINT8>(16 * 3 - 1, 0));
    std::vector<UINT32> back(12);
    OpenFile in("Records.bin", false);
    EXPECT_FALSE(ReadRecords16(in.Handle(), back.data(), 3));
}

TEST(RecordArraysTest, AFailingWriteStopsTheWriter)
{
    GameDirectory dir;
    dir.Write("Records.bin", std::vector<UINT8>{1});
    const std::vector<UINT32> words = Words(257 * 2);
    OpenFile in("Records.bin", false); // read-only: every write fails
    EXPECT_FALSE(WriteRecords8(in.Handle(), words.data(), 257));
    // A negative count writes nothing, so it succeeds even on a read-only handle.
    EXPECT_TRUE(WriteRecords8(in.Handle(), words.data(), -3));
}
} // namespace
