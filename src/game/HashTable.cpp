/*
 * Stores values under 32-bit keys in chains that run by index through one entry array, with a
 * second array holding the chain heads. Both arrays have the same length, so one count bounds
 * bucket numbers and entry indexes alike. Insert takes an entry from the free list, growing the
 * table first when the list is empty, and puts it at the head of its chain; the removals unlink an
 * entry and push it back onto the free list. Growth gives entries new indexes, so an index or
 * entry pointer must not be kept across an Insert.
 */
#include "game/HashTable.h"

#include <memory>
#include <new>
#include <utility>

namespace
{
// Must be a power of two: Hash masks with the count minus one, and doubling from here keeps that
// mask valid.
constexpr UINT32 MIN_BUCKET_COUNT = 4;
}

HashTable::~HashTable()
{
    Release();
}

// Leaves the source with count 0 and an empty free list, the same state as a new table, so its
// next Insert simply allocates again.
HashTable::HashTable(HashTable&& other) noexcept
    : m_piBuckets(std::exchange(other.m_piBuckets, nullptr)),
      m_pEntries(std::exchange(other.m_pEntries, nullptr)),
      m_uiBucketCount(std::exchange(other.m_uiBucketCount, 0)),
      m_iFreeHead(std::exchange(other.m_iFreeHead, -1))
{
}

HashTable& HashTable::operator=(HashTable&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_piBuckets = std::exchange(other.m_piBuckets, nullptr);
        m_pEntries = std::exchange(other.m_pEntries, nullptr);
        m_uiBucketCount = std::exchange(other.m_uiBucketCount, 0);
        m_iFreeHead = std::exchange(other.m_iFreeHead, -1);
    }
    return *this;
}

void HashTable::Release()
{
    delete[] m_piBuckets;
    delete[] m_pEntries;
    m_piBuckets = nullptr;
    m_pEntries = nullptr;
    m_uiBucketCount = 0;
    m_iFreeHead = -1;
}

UINT32 HashTable::BucketOf(UINT32 uiKey) const
{
    return m_uiBucketCount == 0 ? 0 : Hash(uiKey, m_uiBucketCount);
}

INT32 HashTable::BucketHead(UINT32 uiBucket) const
{
    return uiBucket < m_uiBucketCount ? m_piBuckets[uiBucket] : -1;
}

bool HashTable::HashMapGrow()
{
    const UINT32 uiOldCount = m_uiBucketCount;
    // Counts run 4, 8, 16 and so on. At 2147483648 the doubling wraps to 0, the minimum of 4 is
    // taken instead, and the test below refuses it because 4 is not larger than the old count.
    const UINT32 uiNewCount = uiOldCount * 2 < MIN_BUCKET_COUNT ? MIN_BUCKET_COUNT : uiOldCount * 2;
    if (uiNewCount <= uiOldCount)
    {
        return false; // the index space is exhausted
    }
    INT32* piBuckets = new (std::nothrow) INT32[uiNewCount];
    HashEntry* pEntries = new (std::nothrow) HashEntry[uiNewCount];
    // The old arrays stay in place until all three allocations have succeeded, so a failed growth
    // leaves the table as it was.
    if (piBuckets == nullptr || pEntries == nullptr)
    {
        delete[] piBuckets;
        delete[] pEntries;
        return false;
    }
    for (UINT32 i = 0; i < uiNewCount; ++i)
    {
        piBuckets[i] = -1;
    }

    // Copy in bucket order, each chain from its head, into 0, 1, 2, ...
    // Each copy goes to the end of its new chain, so that within a chain the
    // newest entry of a key stays in front of the older ones it hides.
    std::unique_ptr<INT32[]> piTails(new (std::nothrow) INT32[uiNewCount]);
    if (piTails == nullptr)
    {
        delete[] piBuckets;
        delete[] pEntries;
        return false;
    }
    for (UINT32 i = 0; i < uiNewCount; ++i)
    {
        piTails[i] = -1;
    }
    UINT32 uiCopied = 0;
    for (UINT32 uiBucket = 0; uiBucket < uiOldCount; ++uiBucket)
    {
        for (INT32 i = m_piBuckets[uiBucket]; i != -1; i = m_pEntries[i].iNext)
        {
            HashEntry& entry = pEntries[uiCopied];
            entry.uiKey = m_pEntries[i].uiKey;
            entry.value = m_pEntries[i].value;
            entry.iNext = -1;
            const UINT32 uiNewBucket = Hash(entry.uiKey, uiNewCount);
            if (piTails[uiNewBucket] == -1)
            {
                piBuckets[uiNewBucket] = INT32(uiCopied);
            }
            else
            {
                pEntries[piTails[uiNewBucket]].iNext = INT32(uiCopied);
            }
            piTails[uiNewBucket] = INT32(uiCopied);
            ++uiCopied;
        }
    }

    // The rest form the free list in ascending order.
    for (UINT32 i = uiCopied; i < uiNewCount; ++i)
    {
        pEntries[i].iNext = i + 1 < uiNewCount ? INT32(i + 1) : -1;
        pEntries[i].uiKey = 0;
        pEntries[i].value = 0;
    }
    delete[] m_piBuckets;
    delete[] m_pEntries;
    m_piBuckets = piBuckets;
    m_pEntries = pEntries;
    m_uiBucketCount = uiNewCount;
    m_iFreeHead = uiCopied < uiNewCount ? INT32(uiCopied) : -1;
    return true;
}

INT32 HashTable::HashMapNewEntry()
{
    if (m_iFreeHead == -1 && !HashMapGrow())
    {
        return -1;
    }
    if (m_iFreeHead == -1)
    {
        return -1;
    }
    const INT32 iEntry = m_iFreeHead;
    m_iFreeHead = m_pEntries[iEntry].iNext;
    m_pEntries[iEntry].iNext = -1;
    return iEntry;
}

INT32 HashTable::Insert(UINT32 uiKey, HashValue value)
{
    const INT32 iEntry = HashMapNewEntry();
    if (iEntry == -1)
    {
        return -1;
    }
    // Hashed only after the entry was obtained, since HashMapNewEntry may have grown the table and
    // changed the bucket count.
    const UINT32 uiBucket = Hash(uiKey, m_uiBucketCount);
    HashEntry& entry = m_pEntries[iEntry];
    entry.uiKey = uiKey;
    entry.value = value;
    entry.iNext = m_piBuckets[uiBucket];
    m_piBuckets[uiBucket] = iEntry;
    return INT32(uiBucket);
}

HashEntry* HashTable::Find(UINT32 uiKey)
{
    return const_cast<HashEntry*>(std::as_const(*this).Find(uiKey));
}

void HashTable::Unlink(UINT32 uiKey, bool fMatchValue, HashValue value)
{
    if (m_uiBucketCount == 0)
    {
        return;
    }
    // Points at the link that leads to the current entry, first the bucket head and then some
    // iNext. Writing through it unlinks the head and an inner entry in the same way, without
    // tracking a previous entry.
    INT32* piLink = &m_piBuckets[Hash(uiKey, m_uiBucketCount)];
    while (*piLink != -1)
    {
        HashEntry& entry = m_pEntries[*piLink];
        if (entry.uiKey == uiKey && (!fMatchValue || entry.value == value))
        {
            const INT32 iEntry = *piLink;
            *piLink = entry.iNext;
            entry.iNext = m_iFreeHead;
            m_iFreeHead = iEntry;
            return;
        }
        piLink = &entry.iNext;
    }
}

void HashTable::Remove(UINT32 uiKey)
{
    Unlink(uiKey, false, 0);
}

void HashTable::RemoveValue(UINT32 uiKey, HashValue value)
{
    Unlink(uiKey, true, value);
}

void HashTable::RemoveAt(INT32 iIndex)
{
    if (iIndex < 0 || UINT32(iIndex) >= m_uiBucketCount)
    {
        return;
    }
    UnlinkIndex(iIndex);
}

void HashTable::UnlinkIndex(INT32 iIndex)
{
    // The stored key leads to the chain to search. An index that lies on the free list is not met
    // in that chain, so nothing changes.
    INT32* piLink = &m_piBuckets[Hash(m_pEntries[iIndex].uiKey, m_uiBucketCount)];
    while (*piLink != -1)
    {
        if (*piLink == iIndex)
        {
            *piLink = m_pEntries[iIndex].iNext;
            m_pEntries[iIndex].iNext = m_iFreeHead;
            m_iFreeHead = iIndex;
            return;
        }
        piLink = &m_pEntries[*piLink].iNext;
    }
}

bool HashTable::Reset()
{
    Release();
    return HashMapGrow();
}

bool HashTable::Clear()
{
    if (m_uiBucketCount == 0)
        return Reset();
    for (UINT32 i = 0; i < m_uiBucketCount; ++i)
    {
        // Relinks every entry as free in ascending order. Old keys and values stay in the array,
        // but no bucket leads to them any more.
        m_piBuckets[i] = -1;
        m_pEntries[i].iNext = i + 1 < m_uiBucketCount ? INT32(i + 1) : -1;
    }
    m_iFreeHead = 0;
    return true;
}
