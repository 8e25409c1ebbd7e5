#pragma once
// A small chained hash table from 32-bit keys to values the user owns.
// Entries live in one array; removed entries are recycled through a free
// list and the table never shrinks. Duplicate keys are allowed: the newest
// entry of a key hides the older ones.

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

    INT32* m_piBuckets = nullptr;
    HashEntry* m_pEntries = nullptr;
    UINT32 m_uiBucketCount = 0;
    INT32 m_iFreeHead = -1;
};
