#pragma once
// One of the rendering library's image importers under the fuzzer: the
// bytes imported from a memory stream and the surface's pixels read; then
// what a texture file does with it: the texture's levels made for the device
// (each scaled from the one before) as an upload makes them.

#include <algorithm>
#include <cstdint>

#include "sr/srClass.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"
#include "sr/srTexture.h"

namespace fuzz
{
// Pictures up to this many pixels go on to their texture levels; larger ones
// (the importers take up to 16 M) would make each run take seconds.
constexpr INT32 MAX_TEXTURE_PIXELS = 512 * 512;

inline void MakeTextureLevels(srColorSurface* pSurface)
{
    if (pSurface->getWidth() * pSurface->getHeight() > MAX_TEXTURE_PIXELS)
        return;
    auto* pTexture = new srTextureMap(pSurface);
    pTexture->addReference();
    pTexture->setMipmap(SR_MIPMAP_LINEAR);
    srTextureImage image;
    srFetchTextureImage(*pTexture, 1, SR_MIPMAP_LINEAR, image);
    srReleaseRef(pTexture);
}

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
    MakeTextureLevels(pSurface);
    srReleaseRef(pSurface);
}
} // namespace fuzz
