#pragma once
// A byte image of one stored record, filled field by field at the offsets of
// the game's record layouts, little-endian whatever the host. Texts are cut
// to their field and always keep a terminating zero.

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

class RecordImage
{
  public:
    explicit RecordImage(size_t size) : m_bytes(size, 0) {}

    template <typename T> void Put(size_t offset, T value)
    {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            Byte(offset + i) = static_cast<UINT8>(bits >> (8 * i));
    }
    void PutFloat(size_t offset, float value) { Put(offset, std::bit_cast<UINT32>(value)); }
    void PutDice(size_t offset, const Dice& dice)
    {
        Put(offset, dice.sBonus);
        Put(offset + 2, dice.ubNumber);
        Put(offset + 3, dice.ubSides);
    }
    // A wide text field of `capacity` 16-bit units.
    void PutWide(size_t offset, size_t capacity, const std::u16string& text)
    {
        size_t length = std::min(text.size(), capacity - 1);
        for (size_t i = 0; i < capacity; ++i)
            Put(offset + 2 * i, static_cast<UINT16>(i < length ? text[i] : 0));
    }
    // A narrow text field of `capacity` bytes.
    void PutNarrow(size_t offset, size_t capacity, const std::string& text)
    {
        size_t length = std::min(text.size(), capacity - 1);
        for (size_t i = 0; i < capacity; ++i)
            Byte(offset + i) = static_cast<UINT8>(i < length ? text[i] : 0);
    }
    void Fill(size_t offset, size_t count, UINT8 value)
    {
        for (size_t i = 0; i < count; ++i)
            Byte(offset + i) = value;
    }

    const std::vector<UINT8>& Bytes() const { return m_bytes; }

  private:
    UINT8& Byte(size_t offset) { return m_bytes.at(offset); }

    std::vector<UINT8> m_bytes;
};

// Appends a little-endian u32 (the counts in front of the database records).
inline void AppendU32(std::vector<UINT8>& bytes, UINT32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<UINT8>(value >> (8 * i)));
}
