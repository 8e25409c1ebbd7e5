#pragma once
// One of the rendering library's image importers under the fuzzer: the
// bytes imported from a memory stream and the surface's pixels read.

#include <algorithm>
#include <cstdint>

#include "sr/srClass.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"

namespace fuzz
{
inline void ImportSurface(srSurfaceImporter* pImporter, const uint8_t* pData, size_t uiSize)
{
    static const bool s_started = [] {
        srInit();
        return true;
    }();
    (void)s_started;
    srBinIMStream stream(pData, uiSize);
    srColorSurface* pSurface = pImporter->importSurface(stream, 0);
    if (pSurface == nullptr)
        return;
    pSurface->addReference();
    volatile UINT32 uiSum = 0;
    const INT32 iWidth = std::min(pSurface->getWidth(), 32);
    const INT32 iHeight = std::min(pSurface->getHeight(), 32);
    for (INT32 y = 0; y < iHeight; ++y)
        for (INT32 x = 0; x < iWidth; ++x)
            uiSum = uiSum + pSurface->getPixel(x, y);
    uiSum = uiSum + pSurface->getPixel(pSurface->getWidth() - 1, pSurface->getHeight() - 1);
    srReleaseRef(pSurface);
}
} // namespace fuzz
