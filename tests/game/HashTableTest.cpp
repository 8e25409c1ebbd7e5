/*
 * Checks a hash table that maps 32-bit keys to values wide enough for a pointer. Its entries lie
 * in one array and are chained by index, either from a bucket or from the free list. CountEntries
 * walks both kinds of chain, so tests can check that entries sit in their own bucket and that none
 * is lost. The rule behind many of the tests is that the newest entry of a key comes first, also
 * after the table has grown. A long random run compares the table with a std::multimap.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "game/HashTable.h"

namespace
{
// Number of entries reachable from the buckets plus those on the free list.
UINT32 CountEntries(const HashTable& table, UINT32* puiFree)
{
    UINT32 uiUsed = 0;
    for (UINT32 b = 0; b < table.BucketCount(); ++b)
    {
        for (INT32 i = table.BucketHead(b); i != -1; i = table.Entries()[i].iNext)
        {
            // After growing, an entry left in its old bucket would be missed by Find; this check
            // shows it.
            EXPECT_EQ(table.BucketOf(table.Entries()[i].uiKey), b);
            ++uiUsed;
        }
    }
    *puiFree = 0;
    // The free list uses the same iNext as the buckets, so an entry can be on only one of the two
    // at a time.
    for (INT32 i = table.FreeHead(); i != -1; i = table.Entries()[i].iNext)
    {
        ++*puiFree;
    }
    return uiUsed;
}
} // namespace

TEST(HashTableTest, NewTableHasNoStorageAndFindsNothing)
{
    HashTable table;
    EXPECT_EQ(table.BucketCount(), 0u);
    EXPECT_EQ(table.FreeHead(), -1);
    // With no buckets there is no chain to look at, so lookup and both removals have to end before
    // they touch storage.
    EXPECT_EQ(table.Find(7), nullptr);
    table.Remove(7); // nothing to remove
    table.RemoveValue(7, 1);
}

TEST(HashTableTest, FirstInsertGrowsToFourAndTheFifthKeyToEight)
{
    HashTable table;
    table.Insert(100, 1);
    EXPECT_EQ(table.BucketCount(), 4u);
    for (UINT32 k = 101; k < 104; ++k)
    {
        // The value is the key less 99, so keys 100 to 104 hold 1 to 5 and one formula checks them
        // all after growing.
        table.Insert(k, HashValue(k - 99));
    }
    EXPECT_EQ(table.BucketCount(), 4u);
    table.Insert(104, 5);
    EXPECT_EQ(table.BucketCount(), 8u);
    for (UINT32 k = 100; k < 105; ++k)
    {
        ASSERT_NE(table.Find(k), nullptr) << k;
        EXPECT_EQ(table.Find(k)->value, HashValue(k - 99));
    }
    UINT32 uiFree = 0;
    EXPECT_EQ(CountEntries(table, &uiFree), 5u);
    // Storage has one entry for each bucket, so five used entries out of eight leave three free.
    EXPECT_EQ(uiFree, 3u);
}

TEST(HashTableTest, HashMixesHighBitsIntoTheBucket)
{
    struct Case
    {
        UINT32 uiKey;
        UINT32 uiBuckets;
        UINT32 uiBucket;
    };
    // The bucket is (key ^ key >> 10 ^ key >> 20) & (buckets - 1), which needs a power of two as
    // the bucket count. For 1048576, key >> 20 is 1 and the other two parts have no low bits set,
    // so it lands in bucket 1 of 8.
    for (const Case& c : {Case{1048576, 8, 1}, Case{0, 8, 0}, Case{1024, 8, 1}, Case{7, 4, 3},
                          Case{0xFFFFFFFF, 16, (0x3FFFFFu ^ 0xFFFu ^ 0xFFFFFFFFu) & 15}})
    {
        EXPECT_EQ(HashTable::Hash(c.uiKey, c.uiBuckets), c.uiBucket) << c.uiKey;
    }
}

TEST(HashTableTest, InsertReturnsTheBucket)
{
    HashTable table;
    table.Insert(1, 0);
    table.Insert(2, 0);
    table.Insert(3, 0);
    table.Insert(4, 0);
    table.Insert(5, 0); // now 8 buckets
    EXPECT_EQ(table.Insert(1048576, 9), 1);
}

TEST(HashTableTest, DuplicateKeyHidesTheOlderUntilRemoved)
{
    HashTable table;
    table.Insert(42, 1);
    table.Insert(42, 2);
    // Find and Remove both take the first match in the chain, and the newer entry stands in front.
    EXPECT_EQ(table.Find(42)->value, 2);
    table.Remove(42);
    ASSERT_NE(table.Find(42), nullptr);
    EXPECT_EQ(table.Find(42)->value, 1);
    table.Remove(42);
    EXPECT_EQ(table.Find(42), nullptr);
}

TEST(HashTableTest, RemoveValueTakesOnlyTheMatchingEntry)
{
    HashTable table;
    table.Insert(42, 1);
    table.Insert(42, 2);
    // The older entry lies behind the newer one, so it has to be unlinked from within the chain
    // without disturbing the entry before it.
    table.RemoveValue(42, 1);
    EXPECT_EQ(table.Find(42)->value, 2);
    table.RemoveValue(42, 7); // no such value: nothing happens
    EXPECT_EQ(table.Find(42)->value, 2);
    table.RemoveValue(42, 2);
    EXPECT_EQ(table.Find(42), nullptr);
}

TEST(HashTableTest, RemovedEntriesAreRecycledWithoutGrowing)
{
    HashTable table;
    for (UINT32 k = 0; k < 4; ++k)
    {
        table.Insert(k, 0);
    }
    table.Remove(2);
    // This is the fifth insert, but it reuses the entry freed by the removal, so the table has no
    // reason to grow.
    table.Insert(99, 5);
    EXPECT_EQ(table.BucketCount(), 4u);
    EXPECT_EQ(table.Find(99)->value, 5);
    EXPECT_EQ(table.Find(2), nullptr);
}

TEST(HashTableTest, PointersSurviveAsValues)
{
    HashTable table;
    int target = 0;
    table.Insert(5, reinterpret_cast<HashValue>(&target));
    EXPECT_EQ(reinterpret_cast<int*>(table.Find(5)->value), &target);
}

TEST(HashTableTest, AgreesWithAReferenceMapUnderRandomUse)
{
    HashTable table;
    std::multimap<UINT32, HashValue> reference; // newest last per key
    std::mt19937 rng(1234);
    for (int step = 0; step < 5000; ++step)
    {
        const UINT32 uiKey = rng() % 200 * 1031; // collisions on purpose
        // Inserts outnumber removals two to one, so the table grows and keys pile up duplicates.
        // The fixed seed makes each run the same.
        if (rng() % 3 != 0)
        {
            table.Insert(uiKey, step);
            reference.emplace(uiKey, step);
        }
        else
        {
            table.Remove(uiKey);
            auto range = reference.equal_range(uiKey);
            if (range.first != range.second)
            {
                // A multimap keeps equal keys in the order of insertion, so the last of the range
                // is the newest, the one that Remove takes.
                reference.erase(std::prev(range.second));
            }
        }
    }
    for (UINT32 k = 0; k < 200; ++k)
    {
        const UINT32 uiKey = k * 1031;
        auto range = reference.equal_range(uiKey);
        const HashEntry* pEntry = table.Find(uiKey);
        if (range.first == range.second)
        {
            EXPECT_EQ(pEntry, nullptr) << uiKey;
        }
        else
        {
            ASSERT_NE(pEntry, nullptr) << uiKey;
            EXPECT_EQ(pEntry->value, std::prev(range.second)->second);
        }
    }
    UINT32 uiFree = 0;
    EXPECT_EQ(CountEntries(table, &uiFree), reference.size());
    EXPECT_EQ(CountEntries(table, &uiFree) + uiFree, table.BucketCount());
}

TEST(HashTableTest, GrowKeepsNewestFirstWithinAKey)
{
    HashTable grown;
    grown.Insert(8, 1);
    grown.Insert(8, 2);
    grown.Insert(1, 0);
    grown.Insert(2, 0);
    grown.Insert(3, 0); // grows to 8 buckets
    EXPECT_EQ(grown.Find(8)->value, 2);

    HashTable table;
    table.Insert(8, 1);
    table.Insert(8, 2);
    table.Insert(8, 3);
    table.Insert(8, 4);
    // Five entries fill more than four buckets, even though they share one key. Moving the chain
    // entry by entry to the front of a new one would reverse it and bring back value 1.
    table.Insert(8, 5); // grows: the chain must keep its order
    EXPECT_EQ(table.Find(8)->value, 5);
    table.Remove(8);
    EXPECT_EQ(table.Find(8)->value, 4);
}

TEST(HashTableTest, MoveHandsOverTheStorage)
{
    HashTable table;
    table.Insert(3, 30);
    HashTable moved(std::move(table));
    EXPECT_EQ(moved.Find(3)->value, 30);
    EXPECT_EQ(table.BucketCount(), 0u);
    HashTable assigned;
    assigned.Insert(9, 1);
    // What the target held before is dropped, so key 9 is gone afterwards.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Find(3)->value, 30);
    EXPECT_EQ(assigned.Find(9), nullptr);
}
