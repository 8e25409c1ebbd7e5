/*
 * Gives byte offsets into a spell record and the readers that assemble values from its bytes. The
 * readers check neither pointer nor offset, so the caller must pass a whole record. Many numbers
 * start at odd offsets, which is why no struct or integer pointer is laid over the data.
 */
#pragma once
// The fields the information dialogs read of a spell's stored table record
// (447 bytes, little-endian, read field by field).

#include "platform/Types.h"
#include "platform/WideString.h"

inline constexpr UINT32 SPELL_FIELD_DURATION_PER_LEVEL = 68;
inline constexpr UINT32 SPELL_FIELD_CLASS_FLAG_3 = 72;
inline constexpr UINT32 SPELL_FIELD_COST = 73;
inline constexpr UINT32 SPELL_FIELD_DURATION_BASE = 77;
// Holds a signed 16-bit bonus, then one byte for the number of dice (+2) and one for their sides
// (+3).
inline constexpr UINT32 SPELL_FIELD_AMOUNT_DICE = 81;
inline constexpr UINT32 SPELL_FIELD_LEVEL = 86;
inline constexpr UINT32 SPELL_FIELD_CLASS_FLAG_1 = 90;
inline constexpr UINT32 SPELL_FIELD_NAME = 155;
// Counted in 16-bit characters: 155 + 2 * 66 = 287, where the next field starts.
inline constexpr UINT32 SPELL_FIELD_NAME_LENGTH = 66;
inline constexpr UINT32 SPELL_FIELD_CLASS_FLAG_2 = 287;
inline constexpr UINT32 SPELL_FIELD_CLASS_FLAG_4 = 288;
inline constexpr UINT32 SPELL_FIELD_POWER_CLASS = 299;
inline constexpr UINT32 SPELL_FIELD_RANGE = 303;
inline constexpr UINT32 SPELL_FIELD_REALM = 307;
inline constexpr UINT32 SPELL_FIELD_KIND = 311;
inline constexpr UINT32 SPELL_FIELD_TARGET_EXTENT = 315;
inline constexpr UINT32 SPELL_FIELD_SHOW_AMOUNT = 327;
inline constexpr UINT32 SPELL_RECORD_IMAGE_SIZE = 447;

// The bytes 0F 27 00 00 give 9999. Widening to unsigned first keeps a high top byte from
// overflowing the shift.
inline INT32 SpellRecordInt(const UINT8* pRecord, UINT32 uiOffset)
{
    const UINT8* p = pRecord + uiOffset;
    return static_cast<INT32>(static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
                              (static_cast<UINT32>(p[2]) << 16) |
                              (static_cast<UINT32>(p[3]) << 24));
}

// The cast restores the sign: FE FF gives -2.
inline INT16 SpellRecordShort(const UINT8* pRecord, UINT32 uiOffset)
{
    return static_cast<INT16>(pRecord[uiOffset] | (pRecord[uiOffset + 1] << 8));
}

// The display name, up to its terminator or the end of its field.
inline WideString SpellRecordName(const UINT8* pRecord)
{
    WideString name;
    for (UINT32 i = 0; i < SPELL_FIELD_NAME_LENGTH; ++i)
    {
        const auto wc = static_cast<WCHAR16>(pRecord[SPELL_FIELD_NAME + 2 * i] |
                                             (pRecord[SPELL_FIELD_NAME + 2 * i + 1] << 8));
        if (wc == 0)
            break;
        name += wc;
    }
    return name;
}
