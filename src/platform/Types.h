#pragma once
// Basic types shared by every subsystem.

#include <cstddef>
#include <cstdint>

using INT8 = std::int8_t;
using UINT8 = std::uint8_t;
using INT16 = std::int16_t;
using UINT16 = std::uint16_t;
using INT32 = std::int32_t;
using UINT32 = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;

// Texts the player reads, and every wide string stored in a file.
using WCHAR16 = char16_t;

// The failure result of every operation that returns an id or an index.
inline constexpr INT32 BAD_INDEX = -1;

// The game's 2D screen: every interface coordinate is a pixel of it.
inline constexpr INT32 SCREEN_WIDTH = 640;
inline constexpr INT32 SCREEN_HEIGHT = 480;
