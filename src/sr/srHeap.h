#pragma once
// The library heap. Every library object and every array that library objects
// own comes from here, so that the totals below tell what the library holds.

#include "sr/srTypes.h"

class srHeap
{
  public:
    // Null when the memory is not available (or for a size of 0).
    static void* allocate(size_t size);
    // Zero-filled block.
    static void* allocateZeroed(size_t size);
    // Keeps the first min(old, new) bytes; null (and the old block intact) on failure.
    static void* reallocate(void* block, size_t size);
    static void free(void* block);

    static size_t getBlockCount();
    static size_t getByteCount();

    // Makes the next allocations fail (tests of out-of-memory paths);
    // 0 = never fail, n = the n-th allocation from now fails, and every one after it.
    static void setFailAfter(size_t count);
};
