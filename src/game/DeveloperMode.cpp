/*
 * Defines the developer-mode byte, which is zero, hence off, at start.
 */
#include "game/DeveloperMode.h"

UINT8 gubDeveloperMode = 0;
