#include "game/ReadFileLine.h"

#include <cstring>

namespace
{
constexpr UINT32 LINE_FEED = 10;
constexpr UINT32 CARRIAGE_RETURN = 13;

// The one loop both readers share. Unit is char or WCHAR16; fLastLineCounts
// says whether an unterminated last line is a success (it is for 8-bit
// text only).
template <typename Unit>
bool ReadLineOfUnits(FileHandle hFile, Unit* zBuffer, INT32 iCapacity, UINT8* pfMoreData,
                     bool fLastLineCounts)
{
    // A buffer without room for one character and its terminator could
    // never make progress; callers looping on the flag must still stop.
    if (zBuffer == nullptr || iCapacity < 2)
    {
        if (zBuffer != nullptr && iCapacity == 1)
            zBuffer[0] = 0;
        *pfMoreData = 0;
        return false;
    }
    *pfMoreData = 1;
    zBuffer[0] = 0;
    INT32 iStored = 0;
    bool fResult = false;
    for (;;)
    {
        if (iStored >= iCapacity - 1)
            break;
        Unit unit = 0;
        UINT32 uiRead = 0;
        bool fRead = FileRead(hFile, &unit, sizeof(unit), &uiRead);
        if (uiRead == 0 || (!fRead && !fLastLineCounts))
        {
            // End of the file (or, for 16-bit text, a short last unit).
            *pfMoreData = 0;
            fResult = fLastLineCounts && iStored > 0;
            break;
        }
        if (!fRead)
        {
            *pfMoreData = 0;
            break;
        }
        if (static_cast<UINT32>(unit) == LINE_FEED)
        {
            fResult = true;
            break;
        }
        zBuffer[iStored++] = unit;
    }
    zBuffer[iStored] = 0;
    if (iStored > 0 && static_cast<UINT32>(zBuffer[iStored - 1]) == CARRIAGE_RETURN)
        zBuffer[iStored - 1] = 0;
    return fResult;
}
} // namespace

bool ReadFileLine(FileHandle hFile, char* zBuffer, INT32 iCapacity, UINT8* pfMoreData)
{
    return ReadLineOfUnits(hFile, zBuffer, iCapacity, pfMoreData, true);
}

bool ReadFileLineWide(FileHandle hFile, WCHAR16* zBuffer, INT32 iCapacity, UINT8* pfMoreData)
{
    return ReadLineOfUnits(hFile, zBuffer, iCapacity, pfMoreData, false);
}
