/*
 * Builds stacks and queues whose header and elements share one malloc block. The create functions
 * fix the element size, and later calls read it from the header to work out byte offsets, so
 * callers' buffers must hold at least that many bytes. Push and InsertInQueue enlarge a full block
 * and return its current address, while peeks, pokes and pops work in place. Failure comes back as
 * null or false.
 */
#include "platform/StackQueue.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr UINT32 STACK_HEADER_SIZE = sizeof(ElementStackHeader);
constexpr UINT32 QUEUE_HEADER_SIZE = sizeof(ElementQueueHeader);

UINT8* Bytes(void* pBlock) { return static_cast<UINT8*>(pBlock); }

// Size in bytes of a block for n elements, or 0 when it would not fit in 32 bits.
UINT32 BlockSizeFor(UINT32 n, UINT32 size, UINT32 header)
{
    // The sum is taken in 64 bits so that an oversized request is detected instead of wrapping to
    // a small size. Zero can mean failure because a valid size includes the header.
    UINT64 total = static_cast<UINT64>(n) * size + header;
    return total > 0xFFFFFFFFu ? 0 : static_cast<UINT32>(total);
}

// The byte offset of queue position p, wrapping past the end of the block.
UINT32 QueueOffset(const ElementQueueHeader* pQueue, UINT32 uiPosition)
{
    UINT64 offset = pQueue->uiHeadOffset + static_cast<UINT64>(uiPosition) * pQueue->uiElementSize;
    // An offset at or past the block's end continues after the header: in a 36-byte block, 36
    // becomes 20. Callers check the position against the count first.
    if (offset >= pQueue->uiBlockSize)
        offset = QUEUE_HEADER_SIZE + (offset - pQueue->uiBlockSize);
    return static_cast<UINT32>(offset);
}
} // namespace

ElementStack CreateStack(UINT32 uiCapacity, UINT32 uiElementSize)
{
    if (uiCapacity == 0 || uiElementSize == 0)
        return nullptr;
    UINT32 uiBlockSize = BlockSizeFor(uiCapacity, uiElementSize, STACK_HEADER_SIZE);
    if (uiBlockSize == 0)
        return nullptr;
    auto* pStack = static_cast<ElementStackHeader*>(std::malloc(uiBlockSize));
    if (!pStack)
        return nullptr;
    *pStack = {0, uiElementSize, uiBlockSize};
    return pStack;
}

ElementStack Push(ElementStack pStack, const void* pElement)
{
    if (!pStack || !pElement)
        return nullptr;
    const UINT32 size = pStack->uiElementSize;
    UINT64 needed = static_cast<UINT64>(pStack->uiCount) * size + STACK_HEADER_SIZE + size;
    if (needed > pStack->uiBlockSize)
    {
        // Doubles the element area but not the header: 4 elements of 8 bytes take 44 bytes, which
        // become 88 - 12 = 76, room for 8. A block starts with room for at least one element, so
        // one doubling is enough.
        UINT64 newSize = 2ull * pStack->uiBlockSize - STACK_HEADER_SIZE;
        if (newSize > 0xFFFFFFFFu)
            return nullptr;
        // If realloc fails, the old block stays allocated and unchanged, so the caller still needs
        // its own pointer when null comes back.
        auto* pGrown = static_cast<ElementStackHeader*>(std::realloc(pStack, newSize));
        if (!pGrown)
            return nullptr;
        pStack = pGrown;
        pStack->uiBlockSize = static_cast<UINT32>(newSize);
    }
    std::memcpy(Bytes(pStack) + STACK_HEADER_SIZE + static_cast<size_t>(pStack->uiCount) * size,
                pElement, size);
    ++pStack->uiCount;
    return pStack;
}

bool PeekStack(ElementStack pStack, void* pDestination)
{
    if (!pStack || !pDestination || pStack->uiCount == 0)
        return false;
    const UINT32 size = pStack->uiElementSize;
    std::memcpy(pDestination,
                Bytes(pStack) + STACK_HEADER_SIZE + static_cast<size_t>(pStack->uiCount - 1) * size,
                size);
    return true;
}

bool Pop(ElementStack pStack, void* pDestination)
{
    if (!PeekStack(pStack, pDestination))
        return false;
    // Lowering the count is the whole removal; the block keeps its size for later pushes.
    --pStack->uiCount;
    return true;
}

UINT32 StackSize(const void* pContainer)
{
    if (!pContainer)
        return 0;
    UINT32 uiCount;
    std::memcpy(&uiCount, pContainer, sizeof(uiCount));
    return uiCount;
}

ElementQueue CreateQueue(UINT32 uiCapacity, UINT32 uiElementSize)
{
    if (uiCapacity == 0 || uiElementSize == 0)
        return nullptr;
    UINT32 uiBlockSize = BlockSizeFor(uiCapacity, uiElementSize, QUEUE_HEADER_SIZE);
    if (uiBlockSize == 0)
        return nullptr;
    auto* pQueue = static_cast<ElementQueueHeader*>(std::malloc(uiBlockSize));
    if (!pQueue)
        return nullptr;
    *pQueue = {0, uiElementSize, uiBlockSize, QUEUE_HEADER_SIZE, QUEUE_HEADER_SIZE};
    return pQueue;
}

ElementQueue InsertInQueue(ElementQueue pQueue, const void* pElement, UINT32 uiPosition)
{
    // A position equal to the count appends.
    if (!pQueue || !pElement || uiPosition > pQueue->uiCount)
        return nullptr;
    const UINT32 size = pQueue->uiElementSize;
    if (static_cast<UINT64>(pQueue->uiTailOffset) + size > pQueue->uiBlockSize)
    {
        UINT64 newSize = 2ull * pQueue->uiBlockSize - QUEUE_HEADER_SIZE;
        if (newSize > 0xFFFFFFFFu)
            return nullptr;
        auto* pGrown = static_cast<ElementQueueHeader*>(std::realloc(pQueue, newSize));
        if (!pGrown)
            return nullptr;
        pQueue = pGrown;
        pQueue->uiBlockSize = static_cast<UINT32>(newSize);
    }
    // Nothing is ever taken from the front, so the elements lie in order from
    // the start of the element area and an insertion is one block move.
    size_t insertOffset = QUEUE_HEADER_SIZE + static_cast<size_t>(uiPosition) * size;
    // The ranges can overlap, hence memmove. With three 4-byte elements, inserting at position 1
    // moves 32 - 24 = 8 bytes from offset 24 to 28; an append moves none.
    std::memmove(Bytes(pQueue) + insertOffset + size, Bytes(pQueue) + insertOffset,
                 pQueue->uiTailOffset - insertOffset);
    std::memcpy(Bytes(pQueue) + insertOffset, pElement, size);
    pQueue->uiTailOffset += size;
    ++pQueue->uiCount;
    return pQueue;
}

bool PeekList(ElementQueue pQueue, void* pDestination, UINT32 uiPosition)
{
    if (!pQueue || !pDestination || pQueue->uiCount == 0 || uiPosition >= pQueue->uiCount)
        return false;
    std::memcpy(pDestination, Bytes(pQueue) + QueueOffset(pQueue, uiPosition),
                pQueue->uiElementSize);
    return true;
}

bool PokeList(ElementQueue pQueue, const void* pElement, UINT32 uiPosition)
{
    // Only an existing element can be overwritten, so a position equal to the count fails here,
    // unlike in InsertInQueue.
    if (!pQueue || !pElement || pQueue->uiCount == 0 || uiPosition >= pQueue->uiCount)
        return false;
    std::memcpy(Bytes(pQueue) + QueueOffset(pQueue, uiPosition), pElement, pQueue->uiElementSize);
    return true;
}

bool FreeMemoryIfSet(void* pBlock)
{
    if (!pBlock)
        return false;
    // The pointer was passed by value, so the caller's copy keeps the old address and must not be
    // used again.
    std::free(pBlock);
    return true;
}
