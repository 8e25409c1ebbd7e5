#pragma once
// What the 2D drawing code needs of the video device: the 640x480 frame
// buffer (surface -14) and the mouse-cursor buffer (surface -13) as lockable
// 16-bit buffers, the device's pixel format, and the dirty-rectangle report.
// The video device installs its implementation at start; tests install one
// over a plain buffer. Without a host there is no frame buffer, drawing
// reports nothing and colours use the 5-6-5 format.

#include "platform/Types.h"

// The screen's 16-bit pixel format. A positive shift moves an 8-bit channel
// value left, a negative one right; usAlphaMask is set in every non-zero
// pixel (0x8000 on a 1-5-5-5 screen, else 0).
struct PixelFormat
{
    UINT16 usAlphaMask;
    UINT16 usRedMask;
    UINT16 usGreenMask;
    UINT16 usBlueMask;
    INT16 sRedShift;
    INT16 sGreenShift;
    INT16 sBlueShift;
    UINT32 uiHalfMask;
};

// The three formats the video device can report.
PixelFormat PixelFormat565();
PixelFormat PixelFormat555();
PixelFormat PixelFormat1555();

class VideoHost
{
  public:
    virtual ~VideoHost() = default;

    // False when the device has no frame buffer; else its size and depth.
    virtual bool GetFrameBufferDesc(UINT16* pusWidth, UINT16* pusHeight, UINT8* pubDepth) = 0;
    // Pixel pointer and pitch in bytes, or NULL when the lock is refused.
    virtual UINT8* LockFrameBuffer(UINT32* puiPitch) = 0;
    virtual void UnlockFrameBuffer() = 0;
    // False when the device has no mouse-cursor buffer; else its size.
    virtual bool GetMouseBufferDesc(UINT16* pusWidth, UINT16* pusHeight) = 0;
    virtual UINT8* LockMouseBuffer(UINT32* puiPitch) = 0;
    virtual void UnlockMouseBuffer() = 0;
    virtual PixelFormat GetPixelFormat() = 0;
    // Right and bottom exclusive.
    virtual void InvalidateScreenRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                                      UINT32 uiFlags) = 0;
};

// Installs the host (NULL removes it) and takes over its pixel format.
void SetVideoHost(VideoHost* pHost);
VideoHost* GetVideoHost();

// The pixel format of the installed host, 5-6-5 without one. Cached: a
// host whose format changes calls RefreshPixelFormat.
const PixelFormat& GetScreenPixelFormat();
void RefreshPixelFormat();

// The red, green and blue masks of the screen's format.
bool GetPixelMasks(UINT32* puiRed, UINT32* puiGreen, UINT32* puiBlue);

// The depth in which frames and texts are drawn. Only 16 is drawn here:
// any other value is logged and 16 is kept.
UINT8 GetPlatformPixelDepth();
void SetPlatformPixelDepth(INT32 iDepth);

// Frame-buffer access through the host; each fails (NULL, false) without one.
// While the frame buffer is locked through here, drawing into it is reported
// to the host (see ReportDrawnRect).
UINT8* HostLockFrameBuffer(UINT32* puiPitch);
void HostUnlockFrameBuffer();
UINT8* HostLockMouseBuffer(UINT32* puiPitch);
void HostUnlockMouseBuffer();
void HostInvalidateScreenRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom, UINT32 uiFlags);

// Every drawing routine calls this with the rectangle it touched (right and
// bottom exclusive, in the coordinates of pPixels). When pPixels lies in the
// frame buffer as it is locked now, the rectangle goes to the host; drawing
// into any other buffer reports nothing.
void ReportDrawnRect(const void* pPixels, UINT32 uiPitch, INT32 iLeft, INT32 iTop, INT32 iRight,
                     INT32 iBottom);
