#pragma once
// The engine's fixed-capacity binary min-heap of (item, key) pairs: the open
// list of the path searches. Keys compare unsigned; an entry never rises
// above one of equal key, and the right child wins ties on the way down.

#include "platform/Types.h"

struct dvHeapEntry
{
    UINT32 ulItem;
    UINT32 ulKey;
};

static_assert(sizeof(dvHeapEntry) == 8, "a heap entry is two u32");

class dvHeap
{
  public:
    explicit dvHeap(INT32 iCapacity);
    ~dvHeap();
    dvHeap(const dvHeap&) = delete;
    dvHeap& operator=(const dvHeap&) = delete;

    // False (after the overflow invariant) when the heap is full.
    bool Insert(const dvHeapEntry& entry);
    // The entry of smallest key; an empty heap reports its invariant and
    // answers a zero entry.
    dvHeapEntry RemoveTop();
    void SiftUp(INT32 i);
    void SiftDown(INT32 i);

    const dvHeapEntry& Top() const { return hlist[0]; }
    const dvHeapEntry& At(INT32 i) const { return hlist[i]; }

    INT32 heapsize = 0;
    INT32 maxheapsize = 0;

  private:
    dvHeapEntry* hlist = nullptr;
    UINT32 ulBorrowed = 0;
};
