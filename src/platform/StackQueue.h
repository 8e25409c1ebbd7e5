#pragma once
// Containers of fixed-size elements copied by value, each kept with its
// header in one heap block. Growing may move the block: callers keep the
// pointer that Push and InsertInQueue return.

#include "platform/Types.h"

// Header of a stack block; the elements follow it.
struct ElementStackHeader
{
    UINT32 uiCount;
    UINT32 uiElementSize;
    UINT32 uiBlockSize;
};
static_assert(sizeof(ElementStackHeader) == 12);

// Header of a queue block; the elements follow it.
struct ElementQueueHeader
{
    UINT32 uiCount;
    UINT32 uiElementSize;
    UINT32 uiBlockSize;
    UINT32 uiHeadOffset;
    UINT32 uiTailOffset;
};
static_assert(sizeof(ElementQueueHeader) == 20);

using ElementStack = ElementStackHeader*;
using ElementQueue = ElementQueueHeader*;

ElementStack CreateStack(UINT32 uiCapacity, UINT32 uiElementSize);
ElementStack Push(ElementStack pStack, const void* pElement);
bool Pop(ElementStack pStack, void* pDestination);
bool PeekStack(ElementStack pStack, void* pDestination);
// The element count of a stack or a queue (both headers start with it).
UINT32 StackSize(const void* pContainer);

ElementQueue CreateQueue(UINT32 uiCapacity, UINT32 uiElementSize);
ElementQueue InsertInQueue(ElementQueue pQueue, const void* pElement, UINT32 uiPosition);
bool PeekList(ElementQueue pQueue, void* pDestination, UINT32 uiPosition);
bool PokeList(ElementQueue pQueue, const void* pElement, UINT32 uiPosition);

bool FreeMemoryIfSet(void* pBlock);
