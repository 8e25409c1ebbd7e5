#pragma once
// The thin layer through which the surface table reaches its pixel surfaces.
// Surfaces here are plain buffers in system memory (or the video device's
// frame buffer, reached through the video host); each call keeps the result
// its DirectDraw namesake gives. A plain buffer is never busy, so nothing
// has to be retried.

#include "platform/ImageFile.h"
#include "platform/Types.h"

struct ClipRect;

// Pixel format flags.
inline constexpr UINT32 DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr UINT32 DDPF_RGB = 0x40;

// Surface description fields given.
inline constexpr UINT32 DDSD_CAPS = 0x01;
inline constexpr UINT32 DDSD_HEIGHT = 0x02;
inline constexpr UINT32 DDSD_WIDTH = 0x04;
inline constexpr UINT32 DDSD_PITCH = 0x08;
inline constexpr UINT32 DDSD_PIXELFORMAT = 0x1000;

// Surface caps.
inline constexpr UINT32 DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr UINT32 DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr UINT32 DDSCAPS_VIDEOMEMORY = 0x4000;

inline constexpr UINT32 DDCKEY_SRCBLT = 0x08;
inline constexpr UINT32 DDBLT_COLORFILL = 0x400;
inline constexpr UINT32 DDPCAPS_8BIT = 0x04;
inline constexpr UINT32 DDPCAPS_ALLOW256 = 0x40;

struct DDPixelFormat
{
    UINT32 uiFlags;
    UINT32 uiRGBBitCount;
    UINT32 uiRedMask;
    UINT32 uiGreenMask;
    UINT32 uiBlueMask;
};

struct DDSurfaceDesc
{
    UINT32 uiSize;
    UINT32 uiFlags;
    UINT32 uiHeight;
    UINT32 uiWidth;
    UINT32 uiPitch;
    UINT8* pSurface;
    DDPixelFormat pixelFormat;
    UINT32 uiCaps;
};

struct DDBltFx
{
    UINT32 uiSize;
    UINT32 uiFillColor;
};

struct DDPalette
{
    PaletteEntry entries[256];
};

// A pixel surface: a buffer of its own, or the video device's frame buffer.
struct DDSurface
{
    DDSurfaceDesc desc;
    UINT8* pPixels;
    bool fFrameBuffer;
    UINT32 uiColorKeyLow;
    UINT32 uiColorKeyHigh;
};

// Creates a zeroed surface from a description with caps, width, height and
// pixel format given; both interfaces are the one surface here.
bool DDCreateSurface(const DDSurfaceDesc* pDesc, DDSurface** ppSurface, DDSurface** ppFirstSurface);
// The surface that stands for the video device's frame buffer (not owned).
DDSurface* DDFrameBufferSurface();
bool DDGetSurfaceDescription(DDSurface* pSurface, DDSurfaceDesc* pDesc);
// Fills pDesc->pSurface and pDesc->uiPitch; NULL pixels when refused.
bool DDLockSurface(DDSurface* pSurface, const ClipRect* pRect, DDSurfaceDesc* pDesc, UINT32 uiFlags,
                   void* pEvent);
bool DDUnlockSurface(DDSurface* pSurface, void* pPixels);
bool DDSetColorKey(DDSurface* pSurface, UINT32 uiFlags, UINT32 uiLow, UINT32 uiHigh);
// Only colour fills (DDBLT_COLORFILL) are done; the rectangle (right and
// bottom exclusive, NULL for all) is cut to the surface.
bool DDBltSurface(DDSurface* pDestination, const ClipRect* pDestRect, UINT32 uiFlags,
                  const DDBltFx* pFx);
void DDReleaseSurface(DDSurface** ppSurface, DDSurface** ppFirstSurface);

bool DDCreatePalette(UINT32 uiFlags, const PaletteEntry* pEntries, DDPalette** ppPalette);
bool DDSetPaletteEntries(DDPalette* pPalette, UINT32 uiFlags, UINT32 uiStart, UINT32 uiCount,
                         const PaletteEntry* pEntries);
bool DDGetPaletteEntries(DDPalette* pPalette, UINT32 uiFlags, UINT32 uiStart, UINT32 uiCount,
                         PaletteEntry* pEntries);
void DDReleasePalette(DDPalette* pPalette);
