#include "platform/VideoHost.h"

#include "platform/DebugOutput.h"

namespace
{
VideoHost* gpHost = nullptr;
PixelFormat gPixelFormat = PixelFormat565();
UINT8 gubPixelDepth = 16;

// The frame buffer as the last HostLockFrameBuffer gave it, for ReportDrawnRect.
const UINT8* gpLockedFrameBuffer = nullptr;
UINT32 guiLockedPitch = 0;
UINT32 guiLockedHeight = 0;
UINT32 guiLockCount = 0;
} // namespace

PixelFormat PixelFormat565()
{
    return PixelFormat{0, 0xF800, 0x07E0, 0x001F, 8, 3, -3, 0x7BEF};
}

PixelFormat PixelFormat555()
{
    return PixelFormat{0, 0x7C00, 0x03E0, 0x001F, 7, 2, -3, 0x3DEF};
}

PixelFormat PixelFormat1555()
{
    return PixelFormat{0x8000, 0x7C00, 0x03E0, 0x001F, 7, 2, -3, 0x3DEF};
}

void SetVideoHost(VideoHost* pHost)
{
    gpHost = pHost;
    gpLockedFrameBuffer = nullptr;
    guiLockCount = 0;
    RefreshPixelFormat();
}

VideoHost* GetVideoHost()
{
    return gpHost;
}

const PixelFormat& GetScreenPixelFormat()
{
    return gPixelFormat;
}

void RefreshPixelFormat()
{
    gPixelFormat = gpHost ? gpHost->GetPixelFormat() : PixelFormat565();
}

bool GetPixelMasks(UINT32* puiRed, UINT32* puiGreen, UINT32* puiBlue)
{
    *puiRed = gPixelFormat.usRedMask;
    *puiGreen = gPixelFormat.usGreenMask;
    *puiBlue = gPixelFormat.usBlueMask;
    return true;
}

UINT8 GetPlatformPixelDepth()
{
    return gubPixelDepth;
}

void SetPlatformPixelDepth(INT32 iDepth)
{
    if (iDepth != 16)
    {
        DEBUG_MSG(FormatString(
            "SetPlatformPixelDepth: pixel depth %d is not supported, drawing in 16 bits", iDepth));
    }
    gubPixelDepth = 16;
}

UINT8* HostLockFrameBuffer(UINT32* puiPitch)
{
    if (!gpHost)
    {
        return nullptr;
    }
    UINT8* pPixels = gpHost->LockFrameBuffer(puiPitch);
    if (pPixels)
    {
        UINT16 usWidth = 0, usHeight = 0;
        UINT8 ubDepth = 0;
        gpHost->GetFrameBufferDesc(&usWidth, &usHeight, &ubDepth);
        gpLockedFrameBuffer = pPixels;
        guiLockedPitch = *puiPitch;
        guiLockedHeight = usHeight;
        ++guiLockCount;
    }
    return pPixels;
}

void HostUnlockFrameBuffer()
{
    if (!gpHost)
    {
        return;
    }
    gpHost->UnlockFrameBuffer();
    if (guiLockCount > 0 && --guiLockCount == 0)
    {
        gpLockedFrameBuffer = nullptr;
    }
}

UINT8* HostLockMouseBuffer(UINT32* puiPitch)
{
    return gpHost ? gpHost->LockMouseBuffer(puiPitch) : nullptr;
}

void HostUnlockMouseBuffer()
{
    if (gpHost)
    {
        gpHost->UnlockMouseBuffer();
    }
}

void HostInvalidateScreenRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom, UINT32 uiFlags)
{
    if (gpHost)
    {
        gpHost->InvalidateScreenRect(iLeft, iTop, iRight, iBottom, uiFlags);
    }
}

void ReportDrawnRect(const void* pPixels, UINT32 uiPitch, INT32 iLeft, INT32 iTop, INT32 iRight,
                     INT32 iBottom)
{
    if (!gpHost || !gpLockedFrameBuffer || uiPitch != guiLockedPitch || iRight <= iLeft ||
        iBottom <= iTop)
    {
        return;
    }
    const UINT8* pByte = static_cast<const UINT8*>(pPixels);
    const UINT8* pEnd = gpLockedFrameBuffer + static_cast<size_t>(guiLockedPitch) * guiLockedHeight;
    if (pByte < gpLockedFrameBuffer || pByte >= pEnd)
    {
        return;
    }
    size_t offset = static_cast<size_t>(pByte - gpLockedFrameBuffer);
    INT32 iDeltaY = static_cast<INT32>(offset / guiLockedPitch);
    INT32 iDeltaX = static_cast<INT32>((offset % guiLockedPitch) / 2);
    gpHost->InvalidateScreenRect(iLeft + iDeltaX, iTop + iDeltaY, iRight + iDeltaX,
                                 iBottom + iDeltaY, 1);
}
