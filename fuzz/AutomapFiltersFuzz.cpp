// Fuzzes the automap's filter file reader for every section it may pick:
// the layer list keeps its first element, the one that clips nothing, and
// every layer above it has a plane; the layer of any height is within the
// list; the section's texture names then filter a small mesh, which keeps
// only polygons it has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGameDirectory.h"
#include "render/dvMeshModel.h"
#include "screens/AutomapScreen.h"
#include "sr/srTexture.h"

namespace
{
// A mesh of three polygons whose textures bear names a filter file may hold.
void FilterAMesh()
{
    auto* pMesh = new dvMeshModel(3, 3);
    pMesh->addReference();
    const char* const azNames[] = {"roof01", "FLOOR", "a"};
    for (INT32 p = 0; p < 3; ++p)
    {
        auto* pTexture = new srTextureMap();
        pTexture->addReference();
        pTexture->setName(azNames[p]);
        pMesh->setPolyTexture(p, pTexture);
        pTexture->release();
    }
    pMesh->SetAutomapFilter(AutomapFilterTextures());
    INT32 iCount = -1;
    const INT32* pActive = pMesh->GetActivePolygons(-1, &iCount, true);
    if (pMesh->HasAutomapFilter() && (pActive == nullptr || iCount < 0 || iCount >= 3))
        std::abort();
    for (INT32 i = 0; pActive != nullptr && i < iCount; ++i)
        if (pActive[i] < 0 || pActive[i] >= 3)
            std::abort();
    pMesh->release();
}
} // namespace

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
        FilterAMesh();
    }
    AutomapResetLayers();
    return 0;
}
