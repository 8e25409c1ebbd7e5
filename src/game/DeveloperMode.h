#pragma once
// The developer-mode byte of the game state: developer keys and tools act
// only while it is nonzero. Nothing in the shipped game sets it.

#include "platform/Types.h"

extern UINT8 gubDeveloperMode;

inline bool DeveloperMode()
{
    return gubDeveloperMode != 0;
}
