// The shared hash table used as a multimap by the octree's indexes.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/HashTable.h"

namespace
{
// Checks insertion, lookup, growth and removal when one key holds several values. Entries are
// reached by index: FindFirst and FindNext yield positions in Entries() until -1, and this helper
// gathers their values in that order, so the tests can compare both content and sequence. Reset
// and Clear both empty the table, but only Reset returns a grown table to four buckets.
std::vector<HashValue> ValuesOf(const HashTable& table, UINT32 ulKey)
{
    std::vector<HashValue> values;
    for (INT32 i = table.FindFirst(ulKey); i != -1; i = table.FindNext(ulKey, i))
        values.push_back(table.Entries()[i].value);
    return values;
}

TEST(HashTableMultimapTest, GrowthAtTheFirstAndFifthInsertKeepsEveryPair)
{
    HashTable table;
    // A lookup must work before the first insert has allocated anything.
    EXPECT_EQ(table.FindFirst(1), -1);
    table.Insert(1, 10);
    EXPECT_EQ(table.BucketCount(), 4u);
    for (UINT32 k = 2; k <= 4; ++k)
        table.Insert(k, k * 10);
    EXPECT_EQ(table.BucketCount(), 4u);
    table.Insert(1 << 10, 5); // the fifth insert grows the table
    EXPECT_EQ(table.BucketCount(), 8u);
    // Growth has to carry the older pairs over, not just accept the new one.
    for (UINT32 k = 1; k <= 4; ++k)
        EXPECT_EQ(ValuesOf(table, k), (std::vector<HashValue>{HashValue(k * 10)}));
    EXPECT_EQ(ValuesOf(table, 1 << 10), (std::vector<HashValue>{5}));
}

TEST(HashTableMultimapTest, AKeyCarriesSeveralEntriesNewestFirst)
{
    HashTable table;
    table.Reset();
    // The fifth of these inserts grows the table, so the newest-first order must survive that too.
    for (HashValue v : {1, 2, 3, 4, 5, 6})
        table.Insert(77, v);
    EXPECT_EQ(ValuesOf(table, 77), (std::vector<HashValue>{6, 5, 4, 3, 2, 1}));
    // Starting from -1 makes FindNext begin at the first entry.
    EXPECT_EQ(table.FindNext(77, -1), table.FindFirst(77));
}

TEST(HashTableMultimapTest, RemovePairTakesOneMatchingEntryOnly)
{
    HashTable table;
    table.Insert(5, 1);
    table.Insert(5, 2);
    table.Insert(5, 2);
    table.RemovePair(5, 3); // no such value: unchanged
    EXPECT_EQ(ValuesOf(table, 5).size(), 3u);
    // Two equal pairs exist and one must stay.
    table.RemovePair(5, 2);
    EXPECT_EQ(ValuesOf(table, 5), (std::vector<HashValue>{2, 1}));
    // Despite its name this removes a single entry, the newest one.
    table.RemoveKey(5);
    EXPECT_EQ(ValuesOf(table, 5), (std::vector<HashValue>{1}));
}

TEST(HashTableMultimapTest, RemovingEveryEntryOfAKeyByIndex)
{
    HashTable table;
    for (HashValue v = 0; v < 20; ++v)
        table.Insert(static_cast<UINT32>(v % 3), v);
    const UINT32 ulBuckets = table.BucketCount();
    // The search restarts each time because the index just removed can no longer be followed.
    for (INT32 i = table.FindFirst(1); i != -1; i = table.FindFirst(1))
        table.RemoveAt(i);
    EXPECT_TRUE(ValuesOf(table, 1).empty());
    EXPECT_EQ(ValuesOf(table, 0).size(), 7u);
    EXPECT_EQ(ValuesOf(table, 2).size(), 6u);
    // Key 1 held seven values (1, 4 up to 19), so seven inserts fit without growth.
    for (HashValue v = 0; v < 7; ++v) // the freed entries are reused
        table.Insert(9, v);
    EXPECT_EQ(table.BucketCount(), ulBuckets);
    // Indexes outside the table are ignored.
    table.RemoveAt(-1);
    table.RemoveAt(100000);
}

TEST(HashTableMultimapTest, ResetEmptiesToFourBuckets)
{
    HashTable table;
    for (UINT32 k = 0; k < 40; ++k)
        table.Insert(k, 1);
    // Forty inserts have grown the table well past four buckets by now.
    EXPECT_TRUE(table.Reset());
    EXPECT_EQ(table.BucketCount(), 4u);
    EXPECT_EQ(table.FindFirst(3), -1);
}

TEST(HashTableMultimapTest, ClearEmptiesButKeepsTheStorage)
{
    HashTable table;
    EXPECT_TRUE(table.Clear()) << "an unallocated table is made";
    EXPECT_EQ(table.BucketCount(), 4u);
    for (UINT32 k = 0; k < 40; ++k)
        table.Insert(k, HashValue(k));
    const UINT32 buckets = table.BucketCount();
    EXPECT_TRUE(table.Clear());
    EXPECT_EQ(table.BucketCount(), buckets);
    for (UINT32 k = 0; k < 40; ++k)
        EXPECT_EQ(table.FindFirst(k), -1) << k;
    // Every entry is free again: refilling needs no growth.
    for (UINT32 k = 100; k < 100 + buckets; ++k)
        table.Insert(k, HashValue(k));
    EXPECT_EQ(table.BucketCount(), buckets);
    for (UINT32 k = 100; k < 100 + buckets; ++k)
        EXPECT_EQ(table.Find(k)->value, HashValue(k));
}
} // namespace
