// The game-text file: loaded into the table and every text read.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Strings.h"

// Passes the input through a file at the default table path, then walks each loaded string up to
// its zero terminator.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(STRING_TABLE_DEFAULT_PATH, pData, uiSize);
    if (LoadStringTable(STRING_TABLE_DEFAULT_PATH))
    {
        // Volatile keeps the compiler from dropping the reads, since the sum is never used.
        volatile UINT32 uiSum = 0;
        for (UINT32 i = 0; i < giStringListLen; ++i)
            for (const WCHAR16* p = gppStringList[i]; p != nullptr && *p != 0; ++p)
                uiSum = uiSum + *p;
    }
    // Runs after a failed load too, as the table is global and outlives this call.
    FreeStringTable();
    return 0;
}
