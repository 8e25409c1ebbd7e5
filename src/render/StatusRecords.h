#pragma once
// The level-status payloads of lights and particle systems share one form:
// a version byte, a 32-bit count, then that many fixed-size records.

#include <cstddef>
#include <vector>

#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "platform/Types.h"

inline constexpr size_t STATUS_PAYLOAD_HEADER_SIZE = 5;

// Applies each whole record of a payload in memory. False when it is cut
// short; *puiUsed (when given) gets the bytes taken either way.
template <size_t RecordSize, class Apply>
bool ApplyStatusRecords(const UINT8* pBytes, size_t uiSize, size_t* puiUsed, Apply apply)
{
    if (puiUsed != nullptr)
        *puiUsed = 0;
    if (pBytes == nullptr || uiSize < STATUS_PAYLOAD_HEADER_SIZE)
        return false;
    const UINT32 ulCount = GetLE32(pBytes + 1);
    size_t uiAt = STATUS_PAYLOAD_HEADER_SIZE;
    bool fWhole = true;
    for (UINT32 i = 0; i < ulCount; ++i)
    {
        if (uiSize - uiAt < RecordSize)
        {
            fWhole = false;
            break;
        }
        apply(pBytes + uiAt);
        uiAt += RecordSize;
    }
    if (puiUsed != nullptr)
        *puiUsed = uiAt;
    return fWhole;
}

// The same from a file, one record at a time: the count never sizes an
// allocation.
template <size_t RecordSize, class Apply> bool ReadStatusRecords(FileHandle hFile, Apply apply)
{
    UINT8 head[STATUS_PAYLOAD_HEADER_SIZE];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, head, sizeof(head), &uiRead) || uiRead != sizeof(head))
        return false;
    const UINT32 ulCount = GetLE32(head + 1);
    for (UINT32 i = 0; i < ulCount; ++i)
    {
        UINT8 record[RecordSize];
        if (!FileRead(hFile, record, sizeof(record), &uiRead) || uiRead != sizeof(record))
            return false;
        apply(record);
    }
    return true;
}

inline bool WriteStatusBytes(FileHandle hFile, const std::vector<UINT8>& bytes)
{
    UINT32 uiWritten = 0;
    return FileWrite(hFile, bytes.data(), static_cast<UINT32>(bytes.size()), &uiWritten) &&
           uiWritten == bytes.size();
}
