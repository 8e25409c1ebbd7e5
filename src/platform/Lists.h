#pragma once
// Growable lists of pointers (PList) and of 32-bit integers (IList).
// A list starts with room for 10 entries, grows by exactly 5 when full and
// never shrinks. A PList never owns what its entries point to.

#include "platform/Types.h"

inline constexpr INT32 LIST_INITIAL_SLOTS = 10;
inline constexpr INT32 LIST_GROWTH_SLOTS = 5;

struct PList
{
    void** ppEntries;
    INT32 iNumAllocated;
    INT32 iNumUsed;
};

struct IList
{
    INT32* piEntries;
    INT32 iNumAllocated;
    INT32 iNumUsed;
};

PList* PLCreate();
bool PLInit(PList* ppl);
bool PLDestroy(PList* ppl);
bool PLRelease(PList* ppl);
INT32 PLAdoptAppend(PList* ppl, void* pEntry);
// A position past the end appends; a negative position inserts at the front.
INT32 PLInsert(PList* ppl, INT32 iPosition, void* pEntry);
void PLClear(PList* ppl);
void* PLRemove(PList* ppl, void* pEntry);
void* PLRemoveAt(PList* ppl, INT32 iPosition);
void* PLGet(const PList* ppl, INT32 iPosition);
INT32 PLFind(const PList* ppl, const void* pEntry);
INT32 PLLength(const PList* ppl);

IList* ILCreate();
bool ILInit(IList* pls);
bool ILDestroy(IList* pls);
bool ILRelease(IList* pls);
INT32 ILAppend(IList* pls, INT32 iValue);
void ILClear(IList* pls);
INT32 ILRemove(IList* pls, INT32 iValue);
INT32 ILGet(const IList* pls, INT32 iPosition);
INT32 ILFind(const IList* pls, INT32 iValue);
INT32 ILLength(const IList* pls);

// Typed access for the many lists whose entries are all of one type.
template <typename T> T* PLGetAs(const PList* ppl, INT32 iPosition)
{
    return static_cast<T*>(PLGet(ppl, iPosition));
}
