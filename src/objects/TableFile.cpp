/*
 * Reads a counted file of fixed-size records into one contiguous block, dropping the word in front
 * of each record. The outputs are cleared first and set only once the whole table is read, so a
 * failure leaves null and 0.
 */
#include "objects/TableFile.h"

#include <cstdlib>

#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"

namespace
{
constexpr UINT32 HEADER_SIZE = 8;
constexpr UINT32 PREFIX_SIZE = 4;

struct TableFile
{
    FileHandle hFile = 0;
    // Closes the file on each return path, so the early returns below need no cleanup of their
    // own.
    ~TableFile()
    {
        if (hFile != 0)
            FileClose(hFile);
    }
    // A short read counts as a failure, so a record is never accepted half filled.
    bool Read(void* pBuffer, UINT32 uiCount) const
    {
        UINT32 uiRead = 0;
        return FileRead(hFile, pBuffer, uiCount, &uiRead) && uiRead == uiCount;
    }
};
} // namespace

bool LoadPrefixedRecordTable(const char* zPath, UINT32 uiRecordSize, void** ppBlock,
                             UINT32* puiCount)
{
    *ppBlock = nullptr;
    *puiCount = 0;
    TableFile file;
    file.hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (file.hFile == 0)
    {
        DEBUG_MSG(FormatString("LoadPrefixedRecordTable: ERROR - cannot open %s", zPath));
        return false;
    }
    UINT8 header[HEADER_SIZE];
    if (!file.Read(header, HEADER_SIZE))
        return false;
    const UINT32 uiCount = GetLE32(header);
    // Worked out in 64 bits so that a huge count cannot wrap to a small size. For 150 records of
    // 447 bytes it is 8 + 150 * 451 = 67658; extra bytes at the end of the file are accepted.
    const UINT64 ullNeeded =
        HEADER_SIZE + static_cast<UINT64>(uiCount) * (PREFIX_SIZE + uiRecordSize);
    if (ullNeeded > FileGetSize(file.hFile))
    {
        DEBUG_MSG(FormatString("LoadPrefixedRecordTable: ERROR - %s holds fewer than %d records",
                               zPath, static_cast<INT32>(uiCount)));
        return false;
    }
    if (uiCount == 0)
        return true;
    auto* pBlock = static_cast<UINT8*>(std::malloc(static_cast<size_t>(uiCount) * uiRecordSize));
    if (pBlock == nullptr)
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT8 prefix[PREFIX_SIZE];
        if (!file.Read(prefix, PREFIX_SIZE) ||
            !file.Read(pBlock + static_cast<size_t>(i) * uiRecordSize, uiRecordSize))
        {
            std::free(pBlock);
            return false;
        }
    }
    *ppBlock = pBlock;
    *puiCount = uiCount;
    return true;
}
