/*
 * Keeps the entries in one calloc'd array, where the children of index i sit at 2i + 1 and 2i + 2
 * and the smallest key is at 0. Insert appends an entry and sifts it up; RemoveTop moves the last
 * entry to the root and sifts it down. Both rely on heapsize as the end of the filled part.
 */
#include "world/dvHeap.h"

#include <cstdlib>

#include "sr/srAssert.h"

dvHeap::dvHeap(INT32 iCapacity)
{
    // calloc may answer null for a count of 0, which would look like a failed allocation.
    const size_t uiCount = iCapacity > 0 ? static_cast<size_t>(iCapacity) : 1;
    hlist = static_cast<dvHeapEntry*>(std::calloc(uiCount, sizeof(dvHeapEntry)));
    if (hlist == nullptr)
    {
        srAssertFail("hlist", __FILE__, __LINE__, nullptr);
        return;
    }
    // Left at 0 when the allocation fails, so Insert then refuses instead of writing through null.
    maxheapsize = iCapacity > 0 ? iCapacity : 0;
}

dvHeap::~dvHeap()
{
    if (ulBorrowed == 0)
        std::free(hlist);
}

bool dvHeap::Insert(const dvHeapEntry& entry)
{
    if (!(heapsize < maxheapsize))
    {
        srAssertFail("heapsize < maxheapsize", __FILE__, __LINE__, "dvHeap overflow");
        return false;
    }
    hlist[heapsize] = entry;
    SiftUp(heapsize);
    ++heapsize;
    return true;
}

dvHeapEntry dvHeap::RemoveTop()
{
    if (!(heapsize > 0))
    {
        srAssertFail("heapsize > 0", __FILE__, __LINE__, "Delete called on empty dvHeap");
        return {0, 0};
    }
    const dvHeapEntry top = hlist[0];
    // Lowered before SiftDown, which must not see the vacated last slot as a child.
    --heapsize;
    if (heapsize > 0)
    {
        hlist[0] = hlist[heapsize];
        SiftDown(0);
    }
    return top;
}

void dvHeap::SiftUp(INT32 i)
{
    const dvHeapEntry e = hlist[i];
    while (i > 0 && hlist[(i - 1) / 2].ulKey > e.ulKey)
    {
        hlist[i] = hlist[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    hlist[i] = e;
}

void dvHeap::SiftDown(INT32 i)
{
    const dvHeapEntry e = hlist[i];
    for (INT32 c = 2 * i + 1; c < heapsize; c = 2 * i + 1)
    {
        if (c + 1 < heapsize && hlist[c + 1].ulKey <= hlist[c].ulKey)
            ++c;
        if (e.ulKey <= hlist[c].ulKey)
            break;
        hlist[i] = hlist[c];
        i = c;
    }
    hlist[i] = e;
}
