#pragma once
// Software drawing on locked pixel buffers (pointer and pitch in bytes): the
// global clip rectangle, the shade table that darkens 16-bit pixels, the
// run-length frame blitters, rectangle copies, in-place shading and pattern
// fills, and clipped lines.

#include "platform/Types.h"

struct VideoObject;
struct VideoSurface;

// Right and bottom exclusive, unless an operation says otherwise.
struct ClipRect
{
    INT32 iLeft;
    INT32 iTop;
    INT32 iRight;
    INT32 iBottom;
};

void SetClipRect(const ClipRect* pRect);
void GetClipRect(ClipRect* pRect);

// The 65536-entry shade table: entry p is pixel p darkened by the factor.
void SetShadeTableFactor(float fFactor);
void BuildShadeTable();
const UINT16* GetShadeTable();

// True when any part of the frame's box lies outside the rectangle (the
// global clip rectangle when pRect is NULL).
bool FrameNeedsClipping(const VideoObject* pObject, INT32 iX, INT32 iY, UINT16 usFrame,
                        const ClipRect* pRect);

// The frame blitters: 8-bit run-length frames into 16-bit buffers.
bool Blt8BPPTo16BPPTransparent(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                               INT32 iY, UINT16 usFrame);
bool Blt8BPPTo16BPPTransparentClip(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject,
                                   INT32 iX, INT32 iY, UINT16 usFrame, const ClipRect* pClip);
bool Blt8BPPTo16BPPMirrored(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                            INT32 iY, UINT16 usFrame);
bool Blt8BPPTo16BPPShadow(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                          INT32 iY, UINT16 usFrame);
bool Blt8BPPTo16BPPShadowClip(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                              INT32 iY, UINT16 usFrame, const ClipRect* pClip);
// Text: glyph value 0 and transparent runs take the background, 1 the
// shadow colour, 2 and above the foreground; a colour 0 is not drawn.
bool Blt8BPPTo16BPPTextClip(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                            INT32 iY, UINT16 usFrame, const ClipRect* pClip, UINT16 usForeground,
                            UINT16 usBackground, UINT16 usShadow);

// The box a frame covers when drawn at x, y (right and bottom exclusive).
ClipRect FrameBox(const VideoObject* pObject, INT32 iX, INT32 iY, UINT16 usFrame);
// The box a mirrored frame covers when drawn at x, y.
ClipRect MirroredFrameBox(const VideoObject* pObject, INT32 iX, INT32 iY, UINT16 usFrame);

bool CopyRect16BPP(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                   UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft, INT32 iSourceTop,
                   INT32 iWidth, INT32 iHeight);
// Mirrored copy, clipped to the 640x480 screen.
bool CopyRect16BPPMirrored(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                           UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft,
                           INT32 iSourceTop, INT32 iWidth, INT32 iHeight);
// Mirrored copy clipped to the given bounds.
bool CopyRect16BPPMirroredIn(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                             UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft,
                             INT32 iSourceTop, INT32 iWidth, INT32 iHeight, const ClipRect& bounds);
bool CopyRect8BPP(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                  UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft, INT32 iSourceTop,
                  INT32 iWidth, INT32 iHeight);
// Each source index written as its entry of the source surface's palette16.
bool CopyRect8BPPTo16BPP(UINT8* pDestination, UINT32 uiDestPitch, const VideoSurface* pSource,
                         const UINT8* pSourcePixels, UINT32 uiSourcePitch, INT32 iX, INT32 iY,
                         const ClipRect* pSourceRect);

// Rectangles with inclusive right and bottom, clipped to the clip rectangle.
bool ShadeRect16BPP(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect);
bool PatternFillRect16BPP(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect,
                          const UINT8* pPattern, UINT16 usValue);
bool CheckerRect16BPP(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect);
// Later subsystems name the shading of a locked rectangle this way.
inline bool ShadeVideoSurfaceRect(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect)
{
    return ShadeRect16BPP(pBuffer, uiPitch, pRect);
}

// Pitch and inclusive clip bounds of line drawing.
void SetLineDrawRegion(UINT32 uiPitch, INT32 iX, INT32 iY, INT32 iWidth, INT32 iHeight);
// With fClip clear the caller keeps the line inside the buffer.
void DrawLine(bool fClip, INT32 iX0, INT32 iY0, INT32 iX1, INT32 iY1, UINT16 usColour,
              UINT8* pBuffer);
void DrawRectangle(bool fClip, INT32 iX0, INT32 iY0, INT32 iX1, INT32 iY1, UINT16 usColour,
                   UINT8* pBuffer);
inline void DrawRectangleOutline(bool fClip, INT32 iX0, INT32 iY0, INT32 iX1, INT32 iY1,
                                 UINT16 usColour, UINT8* pBuffer)
{
    DrawRectangle(fClip, iX0, iY0, iX1, iY1, usColour, pBuffer);
}

void ZeroBytes(void* pBlock, UINT32 uiCount);

// The intersection of two rectangles (right and bottom exclusive); false
// when it is empty.
bool IntersectClipRects(const ClipRect& a, const ClipRect& b, ClipRect* pResult);
