/*
 * Decodes the fields through fixed-size byte buffers and the GetLE helpers. The readers that
 * decode write their output only after a full read, so a failed call leaves that value untouched.
 */
#include "render/ReadLevelStream.h"

#include "platform/LittleEndian.h"

bool ReadLevelBytes(FileHandle hFile, void* pData, size_t uiSize)
{
    if (uiSize == 0)
        return true;
    UINT32 uiRead = 0;
    // A short read is a failure even if FileRead itself reports success.
    return FileRead(hFile, pData, static_cast<UINT32>(uiSize), &uiRead) && uiRead == uiSize;
}

bool ReadLevelU8(FileHandle hFile, UINT8* pValue)
{
    return ReadLevelBytes(hFile, pValue, 1);
}

bool ReadLevelS16(FileHandle hFile, INT16* pValue)
{
    UINT8 bytes[2];
    if (!ReadLevelBytes(hFile, bytes, sizeof(bytes)))
        return false;
    *pValue = static_cast<INT16>(GetLE16(bytes));
    return true;
}

bool ReadLevelU32(FileHandle hFile, UINT32* pValue)
{
    UINT8 bytes[4];
    if (!ReadLevelBytes(hFile, bytes, sizeof(bytes)))
        return false;
    *pValue = GetLE32(bytes);
    return true;
}

bool ReadLevelF32(FileHandle hFile, float* pValue)
{
    UINT8 bytes[4];
    if (!ReadLevelBytes(hFile, bytes, sizeof(bytes)))
        return false;
    *pValue = GetLEFloat(bytes);
    return true;
}

// Stops at the first failure, with the floats read so far already stored; a count of 0 succeeds.
bool ReadLevelFloats(FileHandle hFile, float* pValues, size_t uiCount)
{
    for (size_t i = 0; i < uiCount; ++i)
    {
        if (!ReadLevelF32(hFile, &pValues[i]))
            return false;
    }
    return true;
}
