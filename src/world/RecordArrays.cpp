/*
 * Saves and loads arrays of 16-, 12- or 8-byte records as plain runs of 32-bit words. Writing
 * converts one chunk at a time in a stack buffer, so the caller's array is left untouched; reading
 * fills the caller's array in one call and converts it there. The public functions only fix the
 * record size. No count is stored, so a reader must already know how many records to ask for.
 */
#include "world/RecordArrays.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace
{
constexpr INT32 RECORDS_PER_CHUNK = 256;
// Sizes the buffer in WriteRecords; a larger record size passed there would overrun it.
constexpr UINT32 LARGEST_RECORD = 16;
constexpr UINT32 WORD_SIZE = 4;

// The records are made of 32-bit fields (floats and integers); each is put
// into the file little-endian whatever the host's byte order.
void StoreWords(UINT8* pDestination, const UINT8* pSource, UINT32 uiBytes)
{
    // uiBytes must be a multiple of 4, or the last pass runs past the end.
    for (UINT32 i = 0; i < uiBytes; i += WORD_SIZE)
    {
        UINT32 uiWord;
        std::memcpy(&uiWord, pSource + i, WORD_SIZE);
        PutLE32(pDestination + i, uiWord);
    }
}

void LoadWordsInPlace(UINT8* pBytes, UINT64 ullBytes)
{
    for (UINT64 i = 0; i < ullBytes; i += WORD_SIZE)
    {
        const UINT32 uiWord = GetLE32(pBytes + i);
        std::memcpy(pBytes + i, &uiWord, WORD_SIZE);
    }
}

bool WriteRecords(FileHandle hFile, const void* pArray, INT32 iCount, UINT32 uiRecordSize)
{
    UINT8 buffer[RECORDS_PER_CHUNK * LARGEST_RECORD];
    const UINT8* pSource = static_cast<const UINT8*>(pArray);
    bool fSuccess = true;
    // A count of zero or less writes nothing and succeeds. 600 records of 12 bytes go out as 256,
    // 256 and 88 records, or 3072, 3072 and 1056 bytes. A failed write stops the loop, with
    // earlier chunks already written.
    for (INT32 iDone = 0; fSuccess && iDone < iCount; iDone += RECORDS_PER_CHUNK)
    {
        const INT32 iChunk =
            iCount - iDone < RECORDS_PER_CHUNK ? iCount - iDone : RECORDS_PER_CHUNK;
        const UINT32 uiBytes = static_cast<UINT32>(iChunk) * uiRecordSize;
        StoreWords(buffer, pSource + static_cast<size_t>(iDone) * uiRecordSize, uiBytes);
        fSuccess = FileWrite(hFile, buffer, uiBytes, nullptr) && fSuccess;
    }
    return fSuccess;
}

bool ReadRecords(FileHandle hFile, void* pArray, INT32 iCount, UINT32 uiRecordSize)
{
    if (iCount <= 0)
        return true;
    // Multiplied in 64 bits because the size passed to FileRead has only 32; for 16-byte records
    // the largest accepted count is 268435455.
    const UINT64 ullBytes = static_cast<UINT64>(iCount) * uiRecordSize;
    if (ullBytes > 0xFFFFFFFFull)
        return false;
    if (!FileRead(hFile, pArray, static_cast<UINT32>(ullBytes), nullptr))
        return false;
    LoadWordsInPlace(static_cast<UINT8*>(pArray), ullBytes);
    return true;
}
} // namespace

bool WriteRecords16(FileHandle hFile, const void* pArray, INT32 iCount)
{
    return WriteRecords(hFile, pArray, iCount, 16);
}

bool WriteRecords12(FileHandle hFile, const void* pArray, INT32 iCount)
{
    return WriteRecords(hFile, pArray, iCount, 12);
}

bool WriteRecords8(FileHandle hFile, const void* pArray, INT32 iCount)
{
    return WriteRecords(hFile, pArray, iCount, 8);
}

bool ReadRecords16(FileHandle hFile, void* pArray, INT32 iCount)
{
    return ReadRecords(hFile, pArray, iCount, 16);
}

bool ReadRecords12(FileHandle hFile, void* pArray, INT32 iCount)
{
    return ReadRecords(hFile, pArray, iCount, 12);
}

bool ReadRecords8(FileHandle hFile, void* pArray, INT32 iCount)
{
    return ReadRecords(hFile, pArray, iCount, 8);
}
