#pragma once
// Basic types of the rendering library. The names match the game's own
// aliases (identical alias declarations may meet in one program), but the
// library includes nothing of the game.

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
