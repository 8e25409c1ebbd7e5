/*
 * Wraps malloc so that each block carries a header in front of the pointer the caller gets. The
 * other allocating calls go through allocate, so they share its totals and its failure countdown.
 * Releases go through free, which steps back to the header to learn how many bytes to subtract.
 */
#include "sr/srHeap.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Every block starts with a header that keeps its size, so that the totals
// stay right and reallocate knows how much to keep.
struct BlockHeader
{
    size_t size;
    size_t pad; // keeps the payload 16-byte aligned
};

size_t s_blockCount = 0;
size_t s_byteCount = 0;
size_t s_failAfter = 0;

// Counts down to 1 and stays there: with 3, two allocations pass and the third and later ones
// fail. Requests of size 0 return before this runs and use up no step.
bool ShouldFail()
{
    if (s_failAfter == 0)
        return false;
    if (s_failAfter == 1)
        return true;
    --s_failAfter;
    return false;
}

BlockHeader* HeaderOf(void* block)
{
    return static_cast<BlockHeader*>(block) - 1;
}
} // namespace

void* srHeap::allocate(size_t size)
{
    if (size == 0 || ShouldFail())
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    header->size = size;
    ++s_blockCount;
    s_byteCount += size;
    return header + 1;
}

void* srHeap::allocateZeroed(size_t size)
{
    void* block = allocate(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void* srHeap::reallocate(void* block, size_t size)
{
    if (!block)
        return allocate(size);
    if (size == 0)
    {
        free(block);
        return nullptr;
    }
    // The old block is released only after the copy, so both count in the totals for a moment.
    void* fresh = allocate(size);
    if (!fresh)
        return nullptr;
    size_t oldSize = HeaderOf(block)->size;
    std::memcpy(fresh, block, oldSize < size ? oldSize : size);
    free(block);
    return fresh;
}

void srHeap::free(void* block)
{
    if (!block)
        return;
    BlockHeader* header = HeaderOf(block);
    --s_blockCount;
    s_byteCount -= header->size;
    std::free(header);
}

size_t srHeap::getBlockCount()
{
    return s_blockCount;
}

size_t srHeap::getByteCount()
{
    return s_byteCount;
}

void srHeap::setFailAfter(size_t count)
{
    s_failAfter = count;
}
