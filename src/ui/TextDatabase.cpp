#include "ui/TextDatabase.h"

#include <algorithm>

#include "game/FileReplace.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"

namespace
{
// Unscrambling takes the unit's ones' complement and subtracts this.
constexpr UINT16 SCRAMBLE_CONSTANT = 0x4B1D;

constexpr UINT32 HEADER_SIZE = 5;
constexpr UINT32 SCRAMBLE_FLAG_OFFSET = 4;
constexpr UINT32 TRAILER_SIZE = 8; // the count and 4 bytes not read
constexpr UINT32 RECORD_HEADER_SIZE = 12;
constexpr UINT32 INDEX_ENTRY_SIZE = 4;
constexpr UINT32 HEADER_FILLER = 0x3142534D; // "MSB1" in the bytes not read

bool ReadBytes(FileHandle hFile, void* pBuffer, UINT32 uiCount)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pBuffer, uiCount, &uiRead) && uiRead == uiCount;
}

bool ReadU32At(FileHandle hFile, UINT32 uiOffset, UINT32* puiValue)
{
    UINT8 bytes[4];
    if (!FileSeek(hFile, static_cast<INT32>(uiOffset), FILE_SEEK_FROM_START) ||
        !ReadBytes(hFile, bytes, sizeof(bytes)))
        return false;
    *puiValue = static_cast<UINT32>(bytes[0]) | (static_cast<UINT32>(bytes[1]) << 8) |
                (static_cast<UINT32>(bytes[2]) << 16) | (static_cast<UINT32>(bytes[3]) << 24);
    return true;
}

void AppendU32(std::vector<UINT8>& image, UINT32 uiValue)
{
    for (int i = 0; i < 4; ++i)
        image.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// The record of string iString, found through the index; false when the
// index or the record's fixed part does not lie inside the file.
bool ReadRecord(FileHandle hFile, UINT32 uiFileSize, UINT32 uiString, WCHAR16* pBuffer,
                UINT32* puiExtra1, UINT32* puiExtra2)
{
    if (uiFileSize < HEADER_SIZE + TRAILER_SIZE)
        return false;
    UINT8 header[HEADER_SIZE];
    if (!FileSeek(hFile, 0, FILE_SEEK_FROM_START) || !ReadBytes(hFile, header, HEADER_SIZE))
        return false;
    const bool fScrambled = header[SCRAMBLE_FLAG_OFFSET] != 0;
    UINT32 uiCount = 0;
    if (!ReadU32At(hFile, uiFileSize - TRAILER_SIZE, &uiCount) || uiString >= uiCount)
        return false;
    // The index must lie between the header and the count.
    const UINT32 uiIndexRoom = uiFileSize - TRAILER_SIZE - HEADER_SIZE;
    if (uiCount > uiIndexRoom / INDEX_ENTRY_SIZE)
        return false;
    const UINT32 uiEntry = uiFileSize - TRAILER_SIZE - INDEX_ENTRY_SIZE * (uiCount - uiString);
    UINT32 uiOffset = 0;
    if (!ReadU32At(hFile, uiEntry, &uiOffset) || uiOffset > uiFileSize ||
        uiFileSize - uiOffset < RECORD_HEADER_SIZE)
        return false;
    UINT32 uiExtra1 = 0, uiExtra2 = 0, uiLength = 0;
    if (!ReadU32At(hFile, uiOffset, &uiExtra1) || !ReadU32At(hFile, uiOffset + 4, &uiExtra2) ||
        !ReadU32At(hFile, uiOffset + 8, &uiLength))
        return false;
    if (uiLength > MSG_STRING_MAX_LENGTH ||
        uiFileSize - uiOffset - RECORD_HEADER_SIZE < uiLength * sizeof(WCHAR16))
        return false;
    UINT8 units[MSG_STRING_MAX_LENGTH * sizeof(WCHAR16)];
    if (!ReadBytes(hFile, units, uiLength * sizeof(WCHAR16)))
        return false;
    for (UINT32 i = 0; i < uiLength; ++i)
    {
        const auto wc = static_cast<WCHAR16>(units[2 * i] | (units[2 * i + 1] << 8));
        pBuffer[i] = fScrambled ? UnscrambleMSGUnit(wc) : wc;
    }
    pBuffer[uiLength] = 0;
    if (puiExtra1)
        *puiExtra1 = uiExtra1;
    if (puiExtra2)
        *puiExtra2 = uiExtra2;
    return true;
}
} // namespace

WCHAR16 UnscrambleMSGUnit(WCHAR16 wcStored)
{
    return static_cast<WCHAR16>(static_cast<UINT16>(~wcStored) - SCRAMBLE_CONSTANT);
}

WCHAR16 ScrambleMSGUnit(WCHAR16 wcPlain)
{
    return static_cast<WCHAR16>(~static_cast<UINT16>(wcPlain + SCRAMBLE_CONSTANT));
}

bool ReadMSGString(const char* zPath, INT32 iString, WCHAR16* pBuffer, UINT32* puiExtra1,
                   UINT32* puiExtra2)
{
    if (pBuffer == nullptr)
        return false;
    pBuffer[0] = 0;
    if (zPath == nullptr || iString < 0)
        return false;
    FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return false;
    const bool fRead = ReadRecord(hFile, FileGetSize(hFile), static_cast<UINT32>(iString), pBuffer,
                                  puiExtra1, puiExtra2);
    FileClose(hFile);
    if (!fRead)
        pBuffer[0] = 0;
    return fRead;
}

std::vector<UINT8> BuildMSGStringEntriesImage(const std::vector<MSGStringEntry>& entries,
                                              bool fScrambled)
{
    std::vector<UINT8> image;
    AppendU32(image, HEADER_FILLER);
    image.push_back(fScrambled ? 1 : 0);
    std::vector<UINT32> offsets;
    for (const MSGStringEntry& entry : entries)
    {
        offsets.push_back(static_cast<UINT32>(image.size()));
        const size_t uiLength = std::min<size_t>(entry.text.size(), MSG_STRING_MAX_LENGTH);
        AppendU32(image, entry.uiExtra1);
        AppendU32(image, entry.uiExtra2);
        AppendU32(image, static_cast<UINT32>(uiLength));
        for (size_t i = 0; i < uiLength; ++i)
        {
            const WCHAR16 wc = fScrambled ? ScrambleMSGUnit(entry.text[i]) : entry.text[i];
            image.push_back(static_cast<UINT8>(wc));
            image.push_back(static_cast<UINT8>(wc >> 8));
        }
    }
    for (UINT32 uiOffset : offsets)
        AppendU32(image, uiOffset);
    AppendU32(image, static_cast<UINT32>(entries.size()));
    AppendU32(image, 0);
    return image;
}

std::vector<UINT8> BuildMSGStringFileImage(const std::vector<std::u16string>& texts,
                                           bool fScrambled)
{
    std::vector<MSGStringEntry> entries;
    for (const std::u16string& text : texts)
        entries.push_back(MSGStringEntry{text, 0, 0});
    return BuildMSGStringEntriesImage(entries, fScrambled);
}

bool WriteMSGStringFile(const char* zPath, const std::vector<std::u16string>& texts,
                        bool fScrambled)
{
    const std::vector<UINT8> image = BuildMSGStringFileImage(texts, fScrambled);
    char zTemporary[512];
    TemporaryPathFor(zPath, zTemporary, sizeof(zTemporary));
    FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
    {
        DEBUG_MSG(FormatString("WriteMSGStringFile: ERROR - FileOpen failed on %s", zTemporary));
        return false;
    }
    UINT32 uiWritten = 0;
    const bool fWritten =
        FileWrite(hFile, image.data(), static_cast<UINT32>(image.size()), &uiWritten) &&
        uiWritten == image.size();
    FileClose(hFile);
    if (!fWritten)
    {
        FileDelete(zTemporary);
        DEBUG_MSG(FormatString("WriteMSGStringFile: ERROR - FileWrite failed on %s", zTemporary));
        return false;
    }
    if (!ReplaceFileWithTemporary(zTemporary, zPath))
    {
        DEBUG_MSG(FormatString("WriteMSGStringFile: ERROR - could not replace %s", zPath));
        return false;
    }
    return true;
}
