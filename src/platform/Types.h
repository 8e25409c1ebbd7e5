#pragma once
// Basic types shared by every subsystem.

// The fixed-width integer names are the rendering library's, which sits
// below every subsystem.
#include "sr/srTypes.h"

// Texts the player reads, and every wide string stored in a file.
using WCHAR16 = char16_t;

// The failure result of every operation that returns an id or an index.
inline constexpr INT32 BAD_INDEX = -1;

// The game's 2D screen: every interface coordinate is a pixel of it.
inline constexpr INT32 SCREEN_WIDTH = 640;
inline constexpr INT32 SCREEN_HEIGHT = 480;
