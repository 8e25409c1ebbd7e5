/*
 * Creates, fills, locks and releases pixel surfaces and palettes that are held in plain memory.
 * Locking and filling both get their pixels from LockPixels, which hands out a surface's own
 * buffer or asks the video host to lock the frame buffer, so a successful lock needs its matching
 * unlock. The frame buffer is represented by one static surface that owns no pixels, and releasing
 * it frees nothing. Failure is reported as false or null, with no further error code.
 */
#include "platform/DirectDrawCalls.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Blitters.h"
#include "platform/VideoHost.h"

namespace
{
// Rebuilt by each DDFrameBufferSurface call that gets a description from the host: its address
// stays the same, but a colour key set on it earlier is lost.
DDSurface gFrameBufferSurface{};

// For the frame buffer both address and pitch come from the host at each lock; the pitch in its
// own description stays 0.
UINT8* LockPixels(DDSurface* pSurface, UINT32* puiPitch)
{
    if (pSurface->fFrameBuffer)
    {
        return HostLockFrameBuffer(puiPitch);
    }
    *puiPitch = pSurface->desc.uiPitch;
    return pSurface->pPixels;
}

void UnlockPixels(DDSurface* pSurface)
{
    if (pSurface->fFrameBuffer)
    {
        HostUnlockFrameBuffer();
    }
}

void FillRect(UINT8* pPixels, UINT32 uiPitch, UINT32 uiBits, const ClipRect& rect, UINT32 uiValue)
{
    for (INT32 iRow = rect.iTop; iRow < rect.iBottom; ++iRow)
    {
        UINT8* pRow = pPixels + static_cast<size_t>(iRow) * uiPitch;
        if (uiBits == 8)
        {
            std::memset(pRow + rect.iLeft, static_cast<int>(uiValue & 0xFF),
                        static_cast<size_t>(rect.iRight - rect.iLeft));
        }
        else
        {
            // The left edge is added after the cast, so it counts 16-bit pixels, while the pitch
            // above counts bytes.
            UINT16* pPixel = reinterpret_cast<UINT16*>(pRow) + rect.iLeft;
            std::fill(pPixel, pPixel + (rect.iRight - rect.iLeft), static_cast<UINT16>(uiValue));
        }
    }
}
} // namespace

// Both out pointers must be valid. They are nulled before the description is checked, so a failed
// call leaves no stale surface behind.
bool DDCreateSurface(const DDSurfaceDesc* pDesc, DDSurface** ppSurface, DDSurface** ppFirstSurface)
{
    *ppSurface = nullptr;
    *ppFirstSurface = nullptr;
    UINT32 uiNeeded = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    if (!pDesc || (pDesc->uiFlags & uiNeeded) != uiNeeded || pDesc->uiWidth == 0 ||
        pDesc->uiHeight == 0 ||
        (pDesc->pixelFormat.uiRGBBitCount != 8 && pDesc->pixelFormat.uiRGBBitCount != 16))
    {
        return false;
    }
    UINT32 uiBytes = pDesc->pixelFormat.uiRGBBitCount / 8;
    // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes, and (6 + 3) &
    // ~3 gives a pitch of 8.
    UINT32 uiPitch = (pDesc->uiWidth * uiBytes + 3) & ~3u;
    size_t size = static_cast<size_t>(uiPitch) * pDesc->uiHeight;
    DDSurface* pSurface = new (std::nothrow) DDSurface{};
    UINT8* pPixels = new (std::nothrow) UINT8[size]();
    // One allocation may fail without the other. Deleting a null pointer does nothing, so both can
    // be released here.
    if (!pSurface || !pPixels)
    {
        delete pSurface;
        delete[] pPixels;
        return false;
    }
    pSurface->desc = *pDesc;
    pSurface->desc.uiPitch = uiPitch;
    pSurface->desc.uiFlags |= DDSD_PITCH;
    // Every surface lies in system memory here.
    pSurface->desc.uiCaps = (pDesc->uiCaps & ~DDSCAPS_VIDEOMEMORY) | DDSCAPS_SYSTEMMEMORY;
    pSurface->pPixels = pPixels;
    *ppSurface = pSurface;
    *ppFirstSurface = pSurface;
    return true;
}

DDSurface* DDFrameBufferSurface()
{
    UINT16 usWidth = 0, usHeight = 0;
    UINT8 ubDepth = 0;
    VideoHost* pHost = GetVideoHost();
    if (!pHost || !pHost->GetFrameBufferDesc(&usWidth, &usHeight, &ubDepth))
    {
        return nullptr;
    }
    const PixelFormat& format = GetScreenPixelFormat();
    gFrameBufferSurface = DDSurface{};
    gFrameBufferSurface.fFrameBuffer = true;
    DDSurfaceDesc& desc = gFrameBufferSurface.desc;
    desc.uiSize = sizeof(DDSurfaceDesc);
    desc.uiFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.uiWidth = usWidth;
    desc.uiHeight = usHeight;
    desc.pixelFormat =
        DDPixelFormat{DDPF_RGB, ubDepth, format.usRedMask, format.usGreenMask, format.usBlueMask};
    desc.uiCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    return &gFrameBufferSurface;
}

bool DDGetSurfaceDescription(DDSurface* pSurface, DDSurfaceDesc* pDesc)
{
    if (!pSurface || !pDesc)
    {
        return false;
    }
    *pDesc = DDSurfaceDesc{};
    pDesc->uiSize = sizeof(DDSurfaceDesc);
    *pDesc = pSurface->desc;
    // The pixel address is left to DDLockSurface, which also locks the frame buffer where that is
    // needed.
    pDesc->pSurface = nullptr;
    return true;
}

bool DDLockSurface(DDSurface* pSurface, const ClipRect*, DDSurfaceDesc* pDesc, UINT32, void*)
{
    if (!pSurface || !pDesc)
    {
        return false;
    }
    *pDesc = pSurface->desc;
    pDesc->uiSize = sizeof(DDSurfaceDesc);
    UINT32 uiPitch = 0;
    pDesc->pSurface = LockPixels(pSurface, &uiPitch);
    pDesc->uiPitch = uiPitch;
    return pDesc->pSurface != nullptr;
}

bool DDUnlockSurface(DDSurface* pSurface, void*)
{
    if (!pSurface)
    {
        return false;
    }
    UnlockPixels(pSurface);
    return true;
}

bool DDSetColorKey(DDSurface* pSurface, UINT32, UINT32 uiLow, UINT32 uiHigh)
{
    if (!pSurface)
    {
        return false;
    }
    pSurface->uiColorKeyLow = uiLow;
    pSurface->uiColorKeyHigh = uiHigh;
    return true;
}

bool DDBltSurface(DDSurface* pDestination, const ClipRect* pDestRect, UINT32 uiFlags,
                  const DDBltFx* pFx)
{
    if (!pDestination || !pFx || !(uiFlags & DDBLT_COLORFILL))
    {
        return false;
    }
    ClipRect whole{0, 0, static_cast<INT32>(pDestination->desc.uiWidth),
                   static_cast<INT32>(pDestination->desc.uiHeight)};
    ClipRect rect = whole;
    // Without a rectangle the whole surface is filled. When the intersection reports false, the
    // call fails before anything is locked.
    if (pDestRect && !IntersectClipRects(*pDestRect, whole, &rect))
    {
        return false;
    }
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockPixels(pDestination, &uiPitch);
    if (!pPixels)
    {
        return false;
    }
    UINT32 uiBits = pDestination->desc.pixelFormat.uiRGBBitCount;
    FillRect(pPixels, uiPitch, uiBits, rect, pFx->uiFillColor);
    if (uiBits == 16)
    {
        // Reported before the unlock, while the pixel address is still held; fills of 8-bit
        // surfaces are not reported.
        ReportDrawnRect(pPixels, uiPitch, rect.iLeft, rect.iTop, rect.iRight, rect.iBottom);
    }
    UnlockPixels(pDestination);
    return true;
}

void DDReleaseSurface(DDSurface** ppSurface, DDSurface** ppFirstSurface)
{
    // DDCreateSurface stores the same object in both pointers, so one is picked and deleted once,
    // and then both are nulled.
    DDSurface* pSurface =
        ppFirstSurface && *ppFirstSurface ? *ppFirstSurface : (ppSurface ? *ppSurface : nullptr);
    if (pSurface && !pSurface->fFrameBuffer)
    {
        delete[] pSurface->pPixels;
        delete pSurface;
    }
    if (ppSurface)
    {
        *ppSurface = nullptr;
    }
    if (ppFirstSurface)
    {
        *ppFirstSurface = nullptr;
    }
}

bool DDCreatePalette(UINT32, const PaletteEntry* pEntries, DDPalette** ppPalette)
{
    *ppPalette = new (std::nothrow) DDPalette{};
    if (!*ppPalette)
    {
        return false;
    }
    // The caller's array must hold all 256 entries; without one the palette stays zeroed.
    if (pEntries)
    {
        std::memcpy((*ppPalette)->entries, pEntries, sizeof((*ppPalette)->entries));
    }
    return true;
}

bool DDSetPaletteEntries(DDPalette* pPalette, UINT32, UINT32 uiStart, UINT32 uiCount,
                         const PaletteEntry* pEntries)
{
    // Comparing with 256 - uiStart avoids a sum that could wrap. Start 250 with count 10 is
    // refused because 10 > 6; start 256 with count 0 passes and copies nothing.
    if (!pPalette || !pEntries || uiStart > 256 || uiCount > 256 - uiStart)
    {
        return false;
    }
    std::memcpy(pPalette->entries + uiStart, pEntries, uiCount * sizeof(PaletteEntry));
    return true;
}

bool DDGetPaletteEntries(DDPalette* pPalette, UINT32, UINT32 uiStart, UINT32 uiCount,
                         PaletteEntry* pEntries)
{
    if (!pPalette || !pEntries || uiStart > 256 || uiCount > 256 - uiStart)
    {
        return false;
    }
    std::memcpy(pEntries, pPalette->entries + uiStart, uiCount * sizeof(PaletteEntry));
    return true;
}

void DDReleasePalette(DDPalette* pPalette)
{
    delete pPalette;
}
