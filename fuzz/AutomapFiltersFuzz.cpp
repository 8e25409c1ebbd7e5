// Fuzzes the automap's filter file reader for every section it may pick:
// the layer list keeps its first element, the one that clips nothing, and
// every layer above it has a plane; the layer of any height is within the
// list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGameDirectory.h"
#include "screens/AutomapScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "MapFilters.txt");
    for (INT32 iLevel : {0, 1, 2, 40})
    {
        AutomapResetLayers();
        AutomapReadFilterLayersFrom("MapFilters.txt", iLevel);
        const INT32 iCount = GetAutomapView().iLayerCount;
        if (iCount < 1 || AutomapLayerExists(0))
            std::abort();
        for (INT32 i = 1; i < iCount; ++i)
            if (!AutomapLayerExists(i))
                std::abort();
        for (float flHeight : {-1.0e9f, 0.0f, 1000.0f, 1.0e9f})
        {
            const INT32 iLayer = AutomapLayerOf(flHeight);
            if (iLayer < -1 || iLayer >= iCount)
                std::abort();
        }
    }
    AutomapResetLayers();
    return 0;
}
