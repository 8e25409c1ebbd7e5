#pragma once
// Little-endian fields of stored records, read and written byte by byte so
// that nothing depends on the host's byte order or alignment.

#include <bit>
#include <cstddef>
#include <vector>

#include "platform/Types.h"

inline UINT16 GetLE16(const UINT8* p)
{
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}
inline UINT32 GetLE32(const UINT8* p)
{
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
           (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24);
}
inline float GetLEFloat(const UINT8* p)
{
    return std::bit_cast<float>(GetLE32(p));
}
inline void PutLE16(UINT8* p, UINT16 value)
{
    p[0] = static_cast<UINT8>(value);
    p[1] = static_cast<UINT8>(value >> 8);
}
inline void PutLE32(UINT8* p, UINT32 value)
{
    p[0] = static_cast<UINT8>(value);
    p[1] = static_cast<UINT8>(value >> 8);
    p[2] = static_cast<UINT8>(value >> 16);
    p[3] = static_cast<UINT8>(value >> 24);
}
inline void PutLEFloat(UINT8* p, float value)
{
    PutLE32(p, std::bit_cast<UINT32>(value));
}

// Appends little-endian fields to a byte buffer.
inline void AppendLE32(std::vector<UINT8>& bytes, UINT32 value)
{
    size_t at = bytes.size();
    bytes.resize(at + 4);
    PutLE32(bytes.data() + at, value);
}
inline void AppendLEFloat(std::vector<UINT8>& bytes, float value)
{
    AppendLE32(bytes, std::bit_cast<UINT32>(value));
}
