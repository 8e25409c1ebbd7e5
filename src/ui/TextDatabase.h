#pragma once
// The indexed text databases of the information dialogs (item descriptions,
// spell effect and description texts): string n of a file is read by its
// index entry, not by walking the records. All numbers little-endian:
//
//   0                        4 bytes, not read
//   4                        1 byte, scramble flag (not 0: texts stored scrambled)
//   string records           at the offsets of the index, each: u32 extra 1,
//                            u32 extra 2, u32 character count n (at most
//                            MSG_STRING_MAX_LENGTH), n UTF-16 units
//   end - 8 - 4 x count      index: u32 absolute offset of each record
//   end - 8                  u32 count
//   end - 4                  4 bytes, not read
//
// The scrambling is defined here once and used by the reader and by the
// writer (the demo data generator and the tests write through it).

#include <string>
#include <vector>

#include "platform/Types.h"

inline constexpr UINT32 MSG_STRING_MAX_LENGTH = 2000;
// A buffer that ReadMSGString fills: the longest text and its terminator.
inline constexpr UINT32 MSG_STRING_BUFFER_SIZE = MSG_STRING_MAX_LENGTH + 1;

inline constexpr const char* ITEM_DESC_DATABASE = "Data\\Databases\\ItemDesc.dbs";
inline constexpr const char* SPELL_EFFECT_DATABASE = "Data\\Databases\\SpellEffect.dbs";
inline constexpr const char* SPELL_DESC_DATABASE = "Data\\Databases\\SpellDesc.dbs";

// One stored code unit turned back into a plain one, and the reverse.
WCHAR16 UnscrambleMSGUnit(WCHAR16 wcStored);
WCHAR16 ScrambleMSGUnit(WCHAR16 wcPlain);

// String iString of the file into pBuffer (MSG_STRING_BUFFER_SIZE units),
// with the record's two extra values where asked. False with an empty buffer
// when the file cannot be opened, the number is not below the count, the
// length is above MSG_STRING_MAX_LENGTH, or the index or the record does not
// lie inside the file.
bool ReadMSGString(const char* zPath, INT32 iString, WCHAR16* pBuffer, UINT32* puiExtra1,
                   UINT32* puiExtra2);

struct MSGStringEntry
{
    std::u16string text;
    UINT32 uiExtra1 = 0;
    UINT32 uiExtra2 = 0;
};

// The file image of the strings in order, scrambled when asked; texts longer
// than MSG_STRING_MAX_LENGTH are cut to it.
std::vector<UINT8> BuildMSGStringEntriesImage(const std::vector<MSGStringEntry>& entries,
                                              bool fScrambled);
std::vector<UINT8> BuildMSGStringFileImage(const std::vector<std::u16string>& texts,
                                           bool fScrambled);
// That image written through a temporary file renamed over the old one.
bool WriteMSGStringFile(const char* zPath, const std::vector<std::u16string>& texts,
                        bool fScrambled);
