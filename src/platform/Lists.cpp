/*
 * Implements two parallel sets of list functions over malloc'ed arrays, one for pointers and one
 * for integers, on shared templates that allocate, grow and close gaps. Appending and inserting go
 * through GrowIfFull before they write, and removal moves later entries down, so the used slots
 * stay contiguous from 0 and positions after a removed entry shift by one. A list must pass
 * through PLInit or ILInit, directly or by its create function, before other calls. Failures are
 * reported as null, false or BAD_INDEX.
 */
#include "platform/Lists.h"

#include <cstdlib>
#include <cstring>

#include "sr/srAssert.h"

namespace
{
// Grows a buffer of slots of type T by LIST_GROWTH_SLOTS when it is full.
template <typename T> bool GrowIfFull(T*& buffer, INT32& iNumAllocated, INT32 iNumUsed)
{
    // Room for one more slot is all that is promised: 10 used of 10 grows to 15, 9 of 10 changes
    // nothing.
    if (iNumUsed < iNumAllocated)
        return true;
    size_t newCount = static_cast<size_t>(iNumAllocated) + LIST_GROWTH_SLOTS;
    // The new block is filled before the old one is freed, so a failed allocation leaves the list
    // intact. Pointers into the old buffer are invalid after growth.
    T* pTemp = static_cast<T*>(std::malloc(newCount * sizeof(T)));
    SR_ASSERT(pTemp);
    if (!pTemp)
        return false;
    if (iNumUsed > 0)
        std::memcpy(pTemp, buffer, static_cast<size_t>(iNumUsed) * sizeof(T));
    std::free(buffer);
    buffer = pTemp;
    iNumAllocated = static_cast<INT32>(newCount);
    return true;
}

// Overwrites the buffer pointer without freeing it, so the record must be raw or already released.
// On failure the counts are left unset.
template <typename T> bool InitBuffer(T*& buffer, INT32& iNumAllocated, INT32& iNumUsed)
{
    buffer = static_cast<T*>(std::calloc(LIST_INITIAL_SLOTS, sizeof(T)));
    if (!buffer)
        return false;
    iNumAllocated = LIST_INITIAL_SLOTS;
    iNumUsed = 0;
    return true;
}

template <typename T> void RemoveSlot(T* buffer, INT32& iNumUsed, INT32 iPosition)
{
    // With 5 used and position 1, three slots move down from 2..4 to 1..3; for the last position
    // nothing moves. The caller has checked the range.
    std::memmove(buffer + iPosition, buffer + iPosition + 1,
                 static_cast<size_t>(iNumUsed - iPosition - 1) * sizeof(T));
    --iNumUsed;
}
} // namespace

PList* PLCreate()
{
    PList* ppl = static_cast<PList*>(std::malloc(sizeof(PList)));
    SR_ASSERT(ppl);
    if (!ppl)
        return nullptr;
    if (!PLInit(ppl))
    {
        std::free(ppl);
        return nullptr;
    }
    return ppl;
}

bool PLInit(PList* ppl)
{
    SR_ASSERT(ppl);
    if (!ppl)
        return false;
    return InitBuffer(ppl->ppEntries, ppl->iNumAllocated, ppl->iNumUsed);
}

// Frees the record too, so it fits lists from PLCreate. A list initialised in place with PLInit
// takes PLRelease instead.
bool PLDestroy(PList* ppl)
{
    SR_ASSERT(ppl);
    if (!ppl)
        return true;
    std::free(ppl->ppEntries);
    std::free(ppl);
    return true;
}

// Leaves the record to its owner. The counts keep their old values, so the list needs PLInit
// before it is used again.
bool PLRelease(PList* ppl)
{
    SR_ASSERT(ppl);
    if (!ppl)
        return true;
    std::free(ppl->ppEntries);
    ppl->ppEntries = nullptr;
    return true;
}

// Returns the position of the new entry, which is the length before the call.
INT32 PLAdoptAppend(PList* ppl, void* pEntry)
{
    SR_ASSERT(ppl);
    if (!ppl || !GrowIfFull(ppl->ppEntries, ppl->iNumAllocated, ppl->iNumUsed))
        return BAD_INDEX;
    ppl->ppEntries[ppl->iNumUsed] = pEntry;
    return ppl->iNumUsed++;
}

INT32 PLInsert(PList* ppl, INT32 iPosition, void* pEntry)
{
    SR_ASSERT(ppl);
    if (!ppl)
        return BAD_INDEX;
    if (iPosition >= ppl->iNumUsed)
        return PLAdoptAppend(ppl, pEntry);
    if (iPosition < 0)
        iPosition = 0;
    if (!GrowIfFull(ppl->ppEntries, ppl->iNumAllocated, ppl->iNumUsed))
        return BAD_INDEX;
    // With 4 used and position 1, slots 1..3 move to 2..4. memmove is needed because the ranges
    // overlap.
    std::memmove(ppl->ppEntries + iPosition + 1, ppl->ppEntries + iPosition,
                 static_cast<size_t>(ppl->iNumUsed - iPosition) * sizeof(void*));
    ppl->ppEntries[iPosition] = pEntry;
    ++ppl->iNumUsed;
    return iPosition;
}

// Forgets the entries but keeps the buffer, so refilling up to the old capacity allocates nothing.
void PLClear(PList* ppl)
{
    SR_ASSERT(ppl);
    if (ppl)
        ppl->iNumUsed = 0;
}

// Hands the pointer back, since the list does not free what it points to.
void* PLRemoveAt(PList* ppl, INT32 iPosition)
{
    SR_ASSERT(ppl);
    if (!ppl)
        return nullptr;
    SR_ASSERT(iPosition < ppl->iNumUsed);
    if (iPosition < 0 || iPosition >= ppl->iNumUsed)
        return nullptr;
    void* pEntry = ppl->ppEntries[iPosition];
    RemoveSlot(ppl->ppEntries, ppl->iNumUsed, iPosition);
    return pEntry;
}

// Removes the first match only; a pointer stored twice stays in the list once.
void* PLRemove(PList* ppl, void* pEntry)
{
    SR_ASSERT(ppl);
    if (!ppl)
        return nullptr;
    for (INT32 i = 0; i < ppl->iNumUsed; ++i)
    {
        if (ppl->ppEntries[i] == pEntry)
            return PLRemoveAt(ppl, i);
    }
    return nullptr;
}

// Out-of-range positions give null without an assert, which a stored null entry also gives.
void* PLGet(const PList* ppl, INT32 iPosition)
{
    if (!ppl || iPosition < 0 || iPosition >= ppl->iNumUsed)
        return nullptr;
    return ppl->ppEntries[iPosition];
}

INT32 PLFind(const PList* ppl, const void* pEntry)
{
    SR_ASSERT(ppl);
    SR_ASSERT(pEntry);
    if (!ppl)
        return BAD_INDEX;
    for (INT32 i = 0; i < ppl->iNumUsed; ++i)
    {
        if (ppl->ppEntries[i] == pEntry)
            return i;
    }
    return BAD_INDEX;
}

INT32 PLLength(const PList* ppl) { return ppl ? ppl->iNumUsed : 0; }

IList* ILCreate()
{
    IList* pls = static_cast<IList*>(std::malloc(sizeof(IList)));
    SR_ASSERT(pls);
    if (!pls)
        return nullptr;
    if (!ILInit(pls))
    {
        std::free(pls);
        return nullptr;
    }
    return pls;
}

bool ILInit(IList* pls)
{
    SR_ASSERT(pls);
    if (!pls)
        return false;
    return InitBuffer(pls->piEntries, pls->iNumAllocated, pls->iNumUsed);
}

bool ILDestroy(IList* pls)
{
    SR_ASSERT(pls);
    if (!pls)
        return true;
    std::free(pls->piEntries);
    std::free(pls);
    return true;
}

bool ILRelease(IList* pls)
{
    SR_ASSERT(pls);
    if (!pls)
        return true;
    std::free(pls->piEntries);
    pls->piEntries = nullptr;
    return true;
}

// Returns the new value's position, not the value.
INT32 ILAppend(IList* pls, INT32 iValue)
{
    SR_ASSERT(pls);
    if (!pls || !GrowIfFull(pls->piEntries, pls->iNumAllocated, pls->iNumUsed))
        return BAD_INDEX;
    pls->piEntries[pls->iNumUsed] = iValue;
    return pls->iNumUsed++;
}

void ILClear(IList* pls)
{
    SR_ASSERT(pls);
    if (pls)
        pls->iNumUsed = 0;
}

// Returns the removed value itself rather than its position, and drops only the first match.
INT32 ILRemove(IList* pls, INT32 iValue)
{
    SR_ASSERT(pls);
    if (!pls)
        return BAD_INDEX;
    for (INT32 i = 0; i < pls->iNumUsed; ++i)
    {
        if (pls->piEntries[i] == iValue)
        {
            RemoveSlot(pls->piEntries, pls->iNumUsed, i);
            return iValue;
        }
    }
    return BAD_INDEX;
}

// A stored value equal to BAD_INDEX looks the same as a bad position, so check against ILLength
// where that matters.
INT32 ILGet(const IList* pls, INT32 iPosition)
{
    SR_ASSERT(pls);
    if (!pls || iPosition < 0 || iPosition >= pls->iNumUsed)
        return BAD_INDEX;
    return pls->piEntries[iPosition];
}

INT32 ILFind(const IList* pls, INT32 iValue)
{
    SR_ASSERT(pls);
    if (!pls)
        return BAD_INDEX;
    for (INT32 i = 0; i < pls->iNumUsed; ++i)
    {
        if (pls->piEntries[i] == iValue)
            return i;
    }
    return BAD_INDEX;
}

INT32 ILLength(const IList* pls) { return pls ? pls->iNumUsed : 0; }
