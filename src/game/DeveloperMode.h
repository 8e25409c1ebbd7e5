#pragma once
// The developer-mode byte of the game state: developer keys and tools act
// only while it is nonzero. Alt+Backspace on the main menu switches it, and
// a developer command of the main game screen clears it.

#include "platform/Types.h"

extern UINT8 gubDeveloperMode;

inline bool DeveloperMode()
{
    return gubDeveloperMode != 0;
}
