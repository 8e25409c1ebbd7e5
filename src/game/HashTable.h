#pragma once
// A small chained hash table from 32-bit keys to values the user owns.
// Entries live in one array; removed entries are recycled through a free
// list and the table never shrinks. Duplicate keys are allowed: the newest
// entry of a key hides the older ones. The key map uses it as a map, the
// world's octree and path planner as a multimap (FindFirst and FindNext walk
// every entry of a key).

#include <cstdint>

#include "platform/Types.h"

// Values are often pointers, so a value is as wide as a pointer.
using HashValue = std::intptr_t;

struct HashEntry
{
    INT32 iNext; // next entry of the chain or of the free list, -1 at the end
    UINT32 uiKey;
    HashValue value;
};

class HashTable
{
  public:
    HashTable() = default;
    ~HashTable();
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    HashTable(HashTable&& other) noexcept;
    HashTable& operator=(HashTable&& other) noexcept;

    // Returns the bucket index, -1 when no storage could be had.
    INT32 Insert(UINT32 uiKey, HashValue value);
    // The newest entry of the key, null when none.
    HashEntry* Find(UINT32 uiKey);
    const HashEntry* Find(UINT32 uiKey) const;
    void Remove(UINT32 uiKey);
    void RemoveValue(UINT32 uiKey, HashValue value);

    // ---- the multimap operations ----
    // Index of the first entry of the key's chain with the key, -1 none.
    INT32 FindFirst(UINT32 uiKey) const;
    // The next entry with the key after the index in the same chain; with
    // index -1 the same as FindFirst.
    INT32 FindNext(UINT32 uiKey, INT32 iIndex) const;
    // Unlink the first entry with the key and the value (with the key) onto
    // the free list; nothing when there is none.
    void RemovePair(UINT32 uiKey, HashValue value) { RemoveValue(uiKey, value); }
    void RemoveKey(UINT32 uiKey) { Remove(uiKey); }
    // Unlinks the entry at the index from its chain onto the free list.
    void RemoveAt(INT32 iIndex);
    // Frees the storage and grows the empty table to 4 buckets.
    bool Reset();
    // Empties the table but keeps its storage and bucket count (for maps
    // refilled many times, whose keys are unique so that the bucket count
    // orders nothing); an unallocated table is Reset.
    bool Clear();
    bool Grow() { return HashMapGrow(); }

    bool HashMapGrow();
    // Index of a free entry taken off the free list, -1 when growing failed.
    INT32 HashMapNewEntry();

    UINT32 BucketCount() const { return m_uiBucketCount; }
    UINT32 BucketOf(UINT32 uiKey) const;
    // Head of a bucket's chain and the entry array, for walking the table.
    INT32 BucketHead(UINT32 uiBucket) const;
    const HashEntry* Entries() const { return m_pEntries; }
    INT32 FreeHead() const { return m_iFreeHead; }

    static UINT32 Hash(UINT32 uiKey, UINT32 uiBucketCount);

  private:
    void Release();
    void Unlink(UINT32 uiKey, bool fMatchValue, HashValue value);
    void UnlinkIndex(INT32 iIndex);

    INT32* m_piBuckets = nullptr;
    HashEntry* m_pEntries = nullptr;
    UINT32 m_uiBucketCount = 0;
    INT32 m_iFreeHead = -1;
};

// The lookups are inline: the path searches make millions of them.
inline UINT32 HashTable::Hash(UINT32 uiKey, UINT32 uiBucketCount)
{
    return ((uiKey >> 10) ^ (uiKey >> 20) ^ uiKey) & (uiBucketCount - 1);
}

inline const HashEntry* HashTable::Find(UINT32 uiKey) const
{
    if (m_uiBucketCount == 0)
        return nullptr;
    for (INT32 i = m_piBuckets[Hash(uiKey, m_uiBucketCount)]; i != -1; i = m_pEntries[i].iNext)
        if (m_pEntries[i].uiKey == uiKey)
            return &m_pEntries[i];
    return nullptr;
}

inline INT32 HashTable::FindNext(UINT32 uiKey, INT32 iIndex) const
{
    if (m_uiBucketCount == 0)
        return -1;
    INT32 i = m_piBuckets[Hash(uiKey, m_uiBucketCount)];
    if (iIndex >= 0)
    {
        if (UINT32(iIndex) >= m_uiBucketCount)
            return -1;
        i = m_pEntries[iIndex].iNext;
    }
    for (; i != -1; i = m_pEntries[i].iNext)
        if (m_pEntries[i].uiKey == uiKey)
            return i;
    return -1;
}

inline INT32 HashTable::FindFirst(UINT32 uiKey) const
{
    return FindNext(uiKey, -1);
}
