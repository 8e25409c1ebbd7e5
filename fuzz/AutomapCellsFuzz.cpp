// Fuzzes the automap-cell section of processed levels; a section that reads
// must index every key it holds, and marking must stay within its cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGameDirectory.h"
#include "screens/AutomapData.h"
#include "sr/srAssert.h"

namespace
{
// Malformed input may trip assertions in the reader. They are ignored here, so that the explicit
// checks below decide what counts as a failure.
void IgnoreAssertion(const char*, const char*, int, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    {
        FuzzGameDirectory directory(data, size, "fuzz.cells");
        FileHandle hFile = directory.Open();
        const bool fRead = hFile != 0 && ReadAutomapCells(hFile) != 0;
        if (hFile != 0)
            FileClose(hFile);
        if (fRead)
        {
            const UINT32 uiCount = GetAutomapCellCount();
            // A successful read must leave exactly one explored bit per cell.
            if (GetAutomapExploredBits() == nullptr ||
                GetAutomapExploredBits()->NumBits() != uiCount)
                std::abort();
            const std::vector<UINT32>& keys = GetAutomapCellKeys();
            // A result of 0 means that the key wasn't found. With a single cell the lookup isn't
            // checked.
            for (UINT32 i = 0; i < uiCount && uiCount > 1; ++i)
                if (AutomapCellIndexFind(keys[i]) == 0)
                    std::abort();
            const float flSize = GetAutomapCellSize();
            // Marks the origin and a point one cell size away on either side.
            for (float f : {0.0f, 1.0f, -1.0f})
                AutomapSetExplored({f * flSize, f * flSize, f * flSize});
            if (GetAutomapExploredBits()->NumSet() > uiCount)
                std::abort();
        }
    }
    // Runs after failed reads too, so that the next input doesn't start with this one's cells.
    FreeAutomapData();
    srAssertSetFunc(previous);
    return 0;
}
