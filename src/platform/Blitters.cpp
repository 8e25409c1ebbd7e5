/*
 * Draws 8-bit frames, copied rectangles, shaded or patterned areas and lines into 16-bit buffers.
 * Frames are stored as runs: a control byte with the top bit set skips that many transparent
 * pixels, one without it is followed by that many palette indexes, and 0 ends the row. The frame
 * blitters check the frame, compute its box, walk the runs with a small per-pixel function and
 * report the box drawn. The clipping variants and the area fills share one clip rectangle, shading
 * goes through one lookup table that must be built first, and lines use a region and pitch of
 * their own.
 */
#include "platform/Blitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ImageFile.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

namespace
{
// Right and bottom are exclusive. It stands in wherever a caller passes no clip rectangle of its
// own.
ClipRect gClipRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
// Indexed by a 16-bit pixel, giving its darkened pixel. It holds zeros until BuildShadeTable runs,
// so shading before that writes 0.
UINT16 gShadeTable[65536];
float gfShadeFactor = 0.48f;

// The bounds are inclusive, unlike those of ClipRect, and the pitch is in bytes.
struct LineRegion
{
    UINT32 uiPitch;
    INT32 iXMin;
    INT32 iXMax;
    INT32 iYMin;
    INT32 iYMax;
};
LineRegion gLineRegion = {SCREEN_WIDTH * 2, 0, SCREEN_WIDTH - 1, 0, SCREEN_HEIGHT - 1};

// The pitch counts bytes, so the row offset is added before the cast to 16-bit pixels. The row
// must not be negative.
inline UINT16* PixelRow(UINT8* pBuffer, UINT32 uiPitch, INT32 iRow)
{
    return reinterpret_cast<UINT16*>(pBuffer + static_cast<size_t>(iRow) * uiPitch);
}

inline const UINT8* FrameData(const VideoObject* pObject, UINT16 usFrame)
{
    return pObject->pPixelData + pObject->pFrames[usFrame].uiDataOffset;
}

// Does not look at the palette; the blitters that translate indexes check pShadeCurrent
// themselves.
inline bool ValidFrame(const VideoObject* pObject, UINT16 usFrame)
{
    return pObject && pObject->pFrames && pObject->pPixelData &&
           usFrame < pObject->usNumberOfFrames;
}

// Past the row's terminating 0.
inline const UINT8* SkipRow(const UINT8* pData)
{
    for (;;)
    {
        UINT8 ubControl = *pData++;
        if (ubControl == 0)
        {
            return pData;
        }
        // Only literal runs carry data bytes. They must be stepped over, since a palette index of
        // 0 among them would otherwise be taken for the end of the row.
        if (!(ubControl & 0x80))
        {
            pData += ubControl;
        }
    }
}

// Walks the encoded rows of an unclipped frame whose rows start at the given
// column of box's rows. drawRun(pDest, pData, ubControl) draws or skips one
// run (ubControl: its non-zero control byte) and moves both pointers past it.
template <typename DrawRun>
void DrawFrameRows(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, UINT16 usFrame,
                   const ClipRect& box, INT32 iStartColumn, DrawRun drawRun)
{
    const UINT8* pData = FrameData(pObject, usFrame);
    INT32 iRows = box.iBottom - box.iTop;
    for (INT32 iRow = 0; iRow < iRows; ++iRow)
    {
        // The destination restarts from the buffer row each time, while pData simply runs on,
        // because the next row's data begins right after the terminating 0.
        UINT16* pDest = PixelRow(pBuffer, uiPitch, box.iTop + iRow) + iStartColumn;
        for (UINT8 ubControl = *pData++; ubControl != 0; ubControl = *pData++)
        {
            drawRun(pDest, pData, ubControl);
        }
    }
}

// The clip rectangle cut to what a buffer of this pitch can hold: no column
// left of 0 or past the pitch, no row above 0.
ClipRect BufferBounds(const ClipRect& clip, UINT32 uiPitch)
{
    // A pixel takes two bytes, so a pitch of 1280 allows columns 0 to 639. The pitch says nothing
    // about the buffer's height, so the bottom edge of the clip rectangle has to fit the buffer
    // already.
    ClipRect bounds = clip;
    bounds.iLeft = std::max(bounds.iLeft, 0);
    bounds.iTop = std::max(bounds.iTop, 0);
    bounds.iRight = std::min(bounds.iRight, static_cast<INT32>(uiPitch / 2));
    return bounds;
}

// Walks the visible part of a frame: literal(destination, index) for each
// visible literal pixel, transparent(destination) for each visible
// transparent one. Returns the box drawn, empty when nothing was.
template <typename Literal, typename Transparent>
ClipRect DrawFrameClipped(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                          INT32 iY, UINT16 usFrame, const ClipRect& clip, Literal literal,
                          Transparent transparent)
{
    const ImageFrame& frame = pObject->pFrames[usFrame];
    ClipRect bounds = BufferBounds(clip, uiPitch);
    INT32 iWidth = frame.usWidth;
    INT32 iHeight = frame.usHeight;
    INT32 iBoxLeft = iX + frame.sOffsetX;
    INT32 iBoxTop = iY + frame.sOffsetY;
    // Each cut is the number of columns or rows hidden on that side, held between 0 and the
    // frame's size. A box starting at column -5 with width 20 and bounds from 0 to 640 gets a left
    // cut of 5 and a right cut of 0, leaving frame columns 5 to 19.
    INT32 iLeftCut = std::clamp(bounds.iLeft - iBoxLeft, 0, iWidth);
    INT32 iRightCut = std::clamp(iBoxLeft + iWidth - bounds.iRight, 0, iWidth);
    INT32 iTopCut = std::clamp(bounds.iTop - iBoxTop, 0, iHeight);
    INT32 iBottomCut = std::clamp(iBoxTop + iHeight - bounds.iBottom, 0, iHeight);
    INT32 iVisibleRight = iWidth - iRightCut;
    INT32 iRows = iHeight - iTopCut - iBottomCut;
    if (iVisibleRight <= iLeftCut || iRows <= 0)
    {
        return ClipRect{0, 0, 0, 0};
    }
    const UINT8* pData = FrameData(pObject, usFrame);
    // Encoded rows differ in length, so the hidden top rows have to be walked through one by one
    // to find the first visible one.
    for (INT32 i = 0; i < iTopCut; ++i)
    {
        pData = SkipRow(pData);
    }
    for (INT32 iRow = 0; iRow < iRows; ++iRow)
    {
        // Indexes from the row start: the box may begin left of column 0.
        UINT16* pRow = PixelRow(pBuffer, uiPitch, iBoxTop + iTopCut + iRow);
        INT32 iColumn = 0;
        for (;;)
        {
            UINT8 ubControl = *pData++;
            if (ubControl == 0)
            {
                break;
            }
            INT32 iCount = ubControl & 0x7F;
            // Keeps only the part of the run inside the visible columns. A run of 8 starting at
            // column 3 with a left cut of 5 draws columns 5 to 10 and reads its data from offset
            // 2. A run wholly outside gives iTo <= iFrom and draws nothing.
            INT32 iFrom = std::max(iColumn, iLeftCut);
            INT32 iTo = std::min(iColumn + iCount, iVisibleRight);
            if (ubControl & 0x80)
            {
                for (INT32 i = iFrom; i < iTo; ++i)
                {
                    transparent(pRow[iBoxLeft + i]);
                }
            }
            else
            {
                for (INT32 i = iFrom; i < iTo; ++i)
                {
                    literal(pRow[iBoxLeft + i], pData[i - iColumn]);
                }
                // Moves past the whole run, including its hidden pixels, so that pData stands on a
                // control byte again.
                pData += iCount;
            }
            iColumn += iCount;
            // Nothing further in this row can be visible. SkipRow has to start on a control byte,
            // which the advance above ensures, and it also consumes the row's closing 0.
            if (iColumn >= iVisibleRight)
            {
                pData = SkipRow(pData);
                break;
            }
        }
    }
    return ClipRect{iBoxLeft + iLeftCut, iBoxTop + iTopCut, iBoxLeft + iVisibleRight,
                    iBoxTop + iTopCut + iRows};
}

void ReportBox(UINT8* pBuffer, UINT32 uiPitch, const ClipRect& box)
{
    ReportDrawnRect(pBuffer, uiPitch, box.iLeft, box.iTop, box.iRight, box.iBottom);
}

// Makes no bounds check; the line code must have brought the coordinates inside the buffer.
inline void PutPixel(UINT8* pBuffer, UINT32 uiPitch, INT32 iX, INT32 iY, UINT16 usColour)
{
    PixelRow(pBuffer, uiPitch, iY)[iX] = usColour;
}

// Liang-Barsky clipping: the line is a start plus t times its direction, and each of the four
// edges narrows the range of t from 0 to 1. For (-10,5) to (10,5) with the left edge at 0, p is
// -20 and q is -10, so t starts at 0.5 and the new start is (0,5). Returns false when no part lies
// inside, leaving the end points unchanged.
bool ClipLine(float& fX0, float& fY0, float& fX1, float& fY1, const LineRegion& region)
{
    float fDX = fX1 - fX0;
    float fDY = fY1 - fY0;
    float p[4] = {-fDX, fDX, -fDY, fDY};
    float q[4] = {fX0 - region.iXMin, region.iXMax - fX0, fY0 - region.iYMin, region.iYMax - fY0};
    float fT0 = 0.0f, fT1 = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        // The line runs parallel to this edge: it is either outside it along its whole length or
        // not limited by it. This also keeps the division below away from zero.
        if (p[i] == 0.0f)
        {
            if (q[i] < 0.0f)
            {
                return false;
            }
            continue;
        }
        float fT = q[i] / p[i];
        // A negative p means the line enters across this edge and can only raise the start; a
        // positive one means it leaves and can only lower the end. Once the two cross, nothing is
        // visible.
        if (p[i] < 0.0f)
        {
            if (fT > fT1)
            {
                return false;
            }
            fT0 = std::max(fT0, fT);
        }
        else
        {
            if (fT < fT0)
            {
                return false;
            }
            fT1 = std::min(fT1, fT);
        }
    }
    // The new start waits in temporaries because the new end is still computed from the old start.
    float fStartX = fX0 + fT0 * fDX, fStartY = fY0 + fT0 * fDY;
    fX1 = fX0 + fT1 * fDX;
    fY1 = fY0 + fT1 * fDY;
    fX0 = fStartX;
    fY0 = fStartY;
    return true;
}

// Run-length slice line: runs along the major axis, one step on the minor
// axis after each run.
void DrawSlices(UINT8* pBuffer, UINT32 uiPitch, INT32 iX, INT32 iY, INT32 iXStep, INT32 iMajor,
                INT32 iMinor, bool fSteep, UINT16 usColour)
{
    // Needs iMinor above 0 and iMajor greater than iMinor, which DrawLine arranges. The runs add
    // up to iMajor + 1 pixels: for 10 by 3 the whole part is 3 and the remainder 1, and the runs
    // are 2, 3, 4 and 2, together 11.
    INT32 iWhole = iMajor / iMinor;
    INT32 iRemainder = iMajor % iMinor;
    INT32 iError = iRemainder - 2 * iMinor;
    // The first and last runs are each about half a full one. An odd length does not halve evenly,
    // so the error term starts iMinor higher to make up for it.
    if (iWhole & 1)
    {
        iError += iMinor;
    }
    INT32 iFirst = iWhole / 2 + 1;
    // With an even length and no remainder both halves would be rounded up, giving one pixel too
    // many. For 4 by 2 the runs become 1, 2 and 2, the 5 pixels needed.
    if (iRemainder == 0 && (iWhole & 1) == 0)
    {
        --iFirst;
    }
    INT32 iLast = iWhole / 2 + 1;
    // Changes iX and iY by reference, so each run begins where the previous one ended, one step
    // further on the minor axis. The step after the last run has no effect.
    auto drawRun = [&](INT32 iLength)
    {
        for (INT32 i = 0; i < iLength; ++i)
        {
            PutPixel(pBuffer, uiPitch, iX, iY, usColour);
            if (fSteep)
            {
                ++iY;
            }
            else
            {
                iX += iXStep;
            }
        }
        if (fSteep)
        {
            iX += iXStep;
        }
        else
        {
            ++iY;
        }
    };
    drawRun(iFirst);
    for (INT32 i = 0; i < iMinor - 1; ++i)
    {
        INT32 iLength = iWhole;
        // Carries the remainder from run to run in units of 2 * iMinor; when it passes zero, this
        // run gets one extra pixel.
        iError += 2 * iRemainder;
        if (iError > 0)
        {
            ++iLength;
            iError -= 2 * iMinor;
        }
        drawRun(iLength);
    }
    drawRun(iLast);
}
} // namespace

// Null leaves the current rectangle in place. The values are stored unchecked; DrawFrameClipped
// and ClipInclusive cut them to the buffer's pitch when they draw.
void SetClipRect(const ClipRect* pRect)
{
    if (pRect)
    {
        gClipRect = *pRect;
    }
}

void GetClipRect(ClipRect* pRect)
{
    if (pRect)
    {
        *pRect = gClipRect;
    }
}

// Writes the result even when it returns false, and it may then have right below left. Rectangles
// that only touch, such as columns 0 to 10 and 10 to 20, do not intersect, because right and
// bottom are exclusive. The result is complete before it is stored, so pResult may point to a or
// b.
bool IntersectClipRects(const ClipRect& a, const ClipRect& b, ClipRect* pResult)
{
    ClipRect result{std::max(a.iLeft, b.iLeft), std::max(a.iTop, b.iTop),
                    std::min(a.iRight, b.iRight), std::min(a.iBottom, b.iBottom)};
    *pResult = result;
    return result.iRight > result.iLeft && result.iBottom > result.iTop;
}

// Rebuilds the table at once, so shading that follows uses the new factor; pixels already drawn
// keep their colour.
void SetShadeTableFactor(float fFactor)
{
    gfShadeFactor = fFactor;
    BuildShadeTable();
}

// Packs each sampled colour to find its entry and stores the packed colour scaled by the factor;
// at 0.5 a channel of 200 becomes 100. The 64 steps per channel make 262144 colours for 65536
// entries, so colours that pack to the same pixel overwrite one another and the last one stays.
void BuildShadeTable()
{
    for (UINT32 uiRed = 0; uiRed <= 252; uiRed += 4)
    {
        for (UINT32 uiGreen = 0; uiGreen <= 252; uiGreen += 4)
        {
            for (UINT32 uiBlue = 0; uiBlue <= 252; uiBlue += 4)
            {
                UINT16 usPixel = RGBToPixel(MakeRGB(uiRed, uiGreen, uiBlue));
                gShadeTable[usPixel] =
                    RGBToPixel(MakeRGB(static_cast<UINT32>(uiRed * gfShadeFactor),
                                       static_cast<UINT32>(uiGreen * gfShadeFactor),
                                       static_cast<UINT32>(uiBlue * gfShadeFactor)));
            }
        }
    }
}

// Points at the live table, so a later rebuild shows through a pointer already held.
const UINT16* GetShadeTable()
{
    return gShadeTable;
}

// Right and bottom are exclusive. An x of 100 with an offset of -5 and a width of 20 gives columns
// 95 to 115. The frame number is not checked here, so callers run ValidFrame first.
ClipRect FrameBox(const VideoObject* pObject, INT32 iX, INT32 iY, UINT16 usFrame)
{
    const ImageFrame& frame = pObject->pFrames[usFrame];
    INT32 iLeft = iX + frame.sOffsetX;
    INT32 iTop = iY + frame.sOffsetY;
    return ClipRect{iLeft, iTop, iLeft + frame.usWidth, iTop + frame.usHeight};
}

// The horizontal offset is subtracted instead of added: an x of 100 with an offset of -5 puts the
// left edge at 105. The vertical offset works as in FrameBox.
ClipRect MirroredFrameBox(const VideoObject* pObject, INT32 iX, INT32 iY, UINT16 usFrame)
{
    const ImageFrame& frame = pObject->pFrames[usFrame];
    INT32 iLeft = iX - frame.sOffsetX;
    INT32 iTop = iY + frame.sOffsetY;
    return ClipRect{iLeft, iTop, iLeft + frame.usWidth, iTop + frame.usHeight};
}

bool FrameNeedsClipping(const VideoObject* pObject, INT32 iX, INT32 iY, UINT16 usFrame,
                        const ClipRect* pRect)
{
    // An unusable frame counts as needing clipping, which sends the caller to a clipping blitter;
    // those check the frame again and refuse it.
    if (!ValidFrame(pObject, usFrame))
    {
        return true;
    }
    const ClipRect& clip = pRect ? *pRect : gClipRect;
    ClipRect box = FrameBox(pObject, iX, iY, usFrame);
    return box.iLeft < clip.iLeft || box.iTop < clip.iTop || box.iRight > clip.iRight ||
           box.iBottom > clip.iBottom;
}

// Draws without clipping. Only a box starting left of or above the buffer is refused; the caller
// must know that it also fits on the right and at the bottom, for which FrameNeedsClipping can be
// asked.
bool Blt8BPPTo16BPPTransparent(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                               INT32 iY, UINT16 usFrame)
{
    if (!ValidFrame(pObject, usFrame) || !pObject->pShadeCurrent)
    {
        return false;
    }
    ClipRect box = FrameBox(pObject, iX, iY, usFrame);
    if (box.iLeft < 0 || box.iTop < 0)
    {
        return false;
    }
    const UINT16* pPalette = pObject->pShadeCurrent;
    DrawFrameRows(pBuffer, uiPitch, pObject, usFrame, box, box.iLeft,
                  [pPalette](UINT16*& pDest, const UINT8*& pData, UINT8 ubControl)
                  {
                      if (ubControl & 0x80)
                      {
                          pDest += ubControl & 0x7F;
                          return;
                      }
                      UINT32 uiCount = ubControl;
                      // Copies the odd pixel, then a pair, then groups of four, so the low two
                      // bits of the count are dealt with before the loop. A run of 7 goes as 1, 2
                      // and 4.
                      if (uiCount & 1)
                      {
                          *pDest++ = pPalette[*pData++];
                      }
                      if (uiCount & 2)
                      {
                          pDest[0] = pPalette[pData[0]];
                          pDest[1] = pPalette[pData[1]];
                          pDest += 2;
                          pData += 2;
                      }
                      for (uiCount >>= 2; uiCount > 0; --uiCount)
                      {
                          pDest[0] = pPalette[pData[0]];
                          pDest[1] = pPalette[pData[1]];
                          pDest[2] = pPalette[pData[2]];
                          pDest[3] = pPalette[pData[3]];
                          pDest += 4;
                          pData += 4;
                      }
                  });
    ReportBox(pBuffer, uiPitch, box);
    return true;
}

// A null pClip means the shared clip rectangle. A frame that lies wholly outside still returns
// true, with an empty box reported; false means an unusable frame or no palette.
bool Blt8BPPTo16BPPTransparentClip(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject,
                                   INT32 iX, INT32 iY, UINT16 usFrame, const ClipRect* pClip)
{
    if (!ValidFrame(pObject, usFrame) || !pObject->pShadeCurrent)
    {
        return false;
    }
    const UINT16* pPalette = pObject->pShadeCurrent;
    ClipRect box = DrawFrameClipped(
        pBuffer, uiPitch, pObject, iX, iY, usFrame, pClip ? *pClip : gClipRect,
        [pPalette](UINT16& dest, UINT8 ubIndex) { dest = pPalette[ubIndex]; }, [](UINT16&) {});
    ReportBox(pBuffer, uiPitch, box);
    return true;
}

bool Blt8BPPTo16BPPMirrored(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                            INT32 iY, UINT16 usFrame)
{
    if (!ValidFrame(pObject, usFrame) || !pObject->pShadeCurrent)
    {
        return false;
    }
    ClipRect box = MirroredFrameBox(pObject, iX, iY, usFrame);
    // The first pixel is written at iRight - 1 and the row ends at iLeft, so both must lie inside
    // the buffer. As in the unmirrored version, fitting on the right and at the bottom is up to
    // the caller.
    if (box.iRight - 1 < 0 || box.iTop < 0 || box.iLeft < 0)
    {
        return false;
    }
    const UINT16* pPalette = pObject->pShadeCurrent;
    // Mirrored rows are drawn from their right end leftwards.
    DrawFrameRows(pBuffer, uiPitch, pObject, usFrame, box, box.iRight - 1,
                  [pPalette](UINT16*& pDest, const UINT8*& pData, UINT8 ubControl)
                  {
                      // Transparent pixels also move the destination to the left, which keeps the
                      // mirrored runs in line with each other.
                      if (ubControl & 0x80)
                      {
                          pDest -= ubControl & 0x7F;
                          return;
                      }
                      for (UINT32 i = 0; i < ubControl; ++i)
                      {
                          *pDest-- = pPalette[*pData++];
                      }
                  });
    ReportBox(pBuffer, uiPitch, box);
    return true;
}

// Uses the frame only as a shape: the pixels already under its literal runs are replaced by their
// darkened values. The palette is not needed, and drawing the same shadow twice darkens twice.
bool Blt8BPPTo16BPPShadow(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                          INT32 iY, UINT16 usFrame)
{
    if (!ValidFrame(pObject, usFrame))
    {
        return false;
    }
    ClipRect box = FrameBox(pObject, iX, iY, usFrame);
    if (box.iLeft < 0 || box.iTop < 0)
    {
        return false;
    }
    DrawFrameRows(pBuffer, uiPitch, pObject, usFrame, box, box.iLeft,
                  [](UINT16*& pDest, const UINT8*& pData, UINT8 ubControl)
                  {
                      UINT32 uiCount = ubControl & 0x7F;
                      if (!(ubControl & 0x80))
                      {
                          for (UINT32 i = 0; i < uiCount; ++i)
                          {
                              pDest[i] = gShadeTable[pDest[i]];
                          }
                          // The indexes are not used but still have to be stepped over to reach
                          // the next control byte.
                          pData += uiCount;
                      }
                      pDest += uiCount;
                  });
    ReportBox(pBuffer, uiPitch, box);
    return true;
}

// The same darkening as Blt8BPPTo16BPPShadow, cut to pClip or, when that is null, to the shared
// clip rectangle.
bool Blt8BPPTo16BPPShadowClip(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                              INT32 iY, UINT16 usFrame, const ClipRect* pClip)
{
    if (!ValidFrame(pObject, usFrame))
    {
        return false;
    }
    ClipRect box = DrawFrameClipped(
        pBuffer, uiPitch, pObject, iX, iY, usFrame, pClip ? *pClip : gClipRect,
        [](UINT16& dest, UINT8) { dest = gShadeTable[dest]; }, [](UINT16&) {});
    ReportBox(pBuffer, uiPitch, box);
    return true;
}

bool Blt8BPPTo16BPPTextClip(UINT8* pBuffer, UINT32 uiPitch, const VideoObject* pObject, INT32 iX,
                            INT32 iY, UINT16 usFrame, const ClipRect* pClip, UINT16 usForeground,
                            UINT16 usBackground, UINT16 usShadow)
{
    if (!ValidFrame(pObject, usFrame))
    {
        return false;
    }
    ClipRect box = DrawFrameClipped(
        pBuffer, uiPitch, pObject, iX, iY, usFrame, pClip ? *pClip : gClipRect,
        [=](UINT16& dest, UINT8 ubIndex)
        {
            // Index 0 takes the background colour, 1 the shadow colour and the others the
            // foreground. A colour of 0 means leave the pixel alone, so text cannot be drawn in
            // pixel value 0.
            UINT16 usColour = ubIndex == 0 ? usBackground : ubIndex == 1 ? usShadow : usForeground;
            if (usColour != 0)
            {
                dest = usColour;
            }
        },
        [=](UINT16& dest)
        {
            // Transparent runs are part of the background too, so a background colour fills the
            // whole visible box of the frame.
            if (usBackground != 0)
            {
                dest = usBackground;
            }
        });
    ReportBox(pBuffer, uiPitch, box);
    return true;
}

namespace
{
// Copies a rectangle of iPixelBytes-byte pixels row by row; source and
// destination may overlap.
void CopyPixelRows(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                   UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft, INT32 iSourceTop,
                   INT32 iWidth, INT32 iHeight, INT32 iPixelBytes)
{
    for (INT32 iRow = 0; iRow < iHeight; ++iRow)
    {
        // The columns and the width are scaled by the pixel size, while the pitches are already in
        // bytes. memmove allows the two ranges of a row to overlap.
        std::memmove(pDestination + static_cast<size_t>(iY + iRow) * uiDestPitch + iX * iPixelBytes,
                     pSource + static_cast<size_t>(iSourceTop + iRow) * uiSourcePitch +
                         iSourceLeft * iPixelBytes,
                     static_cast<size_t>(iWidth) * iPixelBytes);
    }
}
} // namespace

// Does no clipping, so the rectangle must fit both buffers. An empty one counts as success and
// reports nothing drawn.
bool CopyRect16BPP(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                   UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft, INT32 iSourceTop,
                   INT32 iWidth, INT32 iHeight)
{
    if (iWidth <= 0 || iHeight <= 0)
    {
        return true;
    }
    CopyPixelRows(pDestination, uiDestPitch, pSource, uiSourcePitch, iX, iY, iSourceLeft,
                  iSourceTop, iWidth, iHeight, 2);
    ReportDrawnRect(pDestination, uiDestPitch, iX, iY, iX + iWidth, iY + iHeight);
    return true;
}

// Copies a rectangle flipped left to right, cut to bounds, whose right and bottom are exclusive.
// Source and destination must not overlap, since each row is written in the reverse of the order
// in which it is read.
bool CopyRect16BPPMirroredIn(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                             UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft,
                             INT32 iSourceTop, INT32 iWidth, INT32 iHeight, const ClipRect& bounds)
{
    INT32 iLeftCut = std::max(0, bounds.iLeft - iX);
    INT32 iRightCut = std::max(0, iX + iWidth - bounds.iRight);
    INT32 iTopCut = std::max(0, bounds.iTop - iY);
    INT32 iBottomCut = std::max(0, iY + iHeight - bounds.iBottom);
    INT32 iColumns = iWidth - iLeftCut - iRightCut;
    INT32 iRows = iHeight - iTopCut - iBottomCut;
    if (iColumns <= 0 || iRows <= 0)
    {
        return true;
    }
    // Because of the flip, columns cut on the destination's right come off the source's left. With
    // iX 635, width 10 and a right bound of 640, the cut is 5: source columns 5 to 9 go to
    // destination columns 639 down to 635.
    INT32 iRightEnd = iX + iWidth - 1 - iRightCut;
    for (INT32 iRow = 0; iRow < iRows; ++iRow)
    {
        UINT16* pDest = PixelRow(pDestination, uiDestPitch, iY + iTopCut + iRow);
        const UINT16* pSrc =
            reinterpret_cast<const UINT16*>(
                pSource + static_cast<size_t>(iSourceTop + iTopCut + iRow) * uiSourcePitch) +
            iSourceLeft + iRightCut;
        for (INT32 i = 0; i < iColumns; ++i)
        {
            pDest[iRightEnd - i] = pSrc[i];
        }
    }
    ReportDrawnRect(pDestination, uiDestPitch, iRightEnd - iColumns + 1, iY + iTopCut,
                    iRightEnd + 1, iY + iTopCut + iRows);
    return true;
}

// Clips to the screen size whatever the destination is, so a smaller buffer needs
// CopyRect16BPPMirroredIn with its own bounds.
bool CopyRect16BPPMirrored(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                           UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft,
                           INT32 iSourceTop, INT32 iWidth, INT32 iHeight)
{
    return CopyRect16BPPMirroredIn(pDestination, uiDestPitch, pSource, uiSourcePitch, iX, iY,
                                   iSourceLeft, iSourceTop, iWidth, iHeight,
                                   ClipRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
}

// Copies palette indexes unchanged and, unlike the 16-bit copies, does not report a drawn
// rectangle.
bool CopyRect8BPP(UINT8* pDestination, UINT32 uiDestPitch, const UINT8* pSource,
                  UINT32 uiSourcePitch, INT32 iX, INT32 iY, INT32 iSourceLeft, INT32 iSourceTop,
                  INT32 iWidth, INT32 iHeight)
{
    if (iWidth <= 0 || iHeight <= 0)
    {
        return true;
    }
    CopyPixelRows(pDestination, uiDestPitch, pSource, uiSourcePitch, iX, iY, iSourceLeft,
                  iSourceTop, iWidth, iHeight, 1);
    return true;
}

// Translates the source's indexes through its own 16-bit palette. The source rectangle has
// exclusive right and bottom edges; an empty one succeeds without drawing. Only negative
// destination coordinates are refused, so the caller must make sure that the rest fits.
bool CopyRect8BPPTo16BPP(UINT8* pDestination, UINT32 uiDestPitch, const VideoSurface* pSource,
                         const UINT8* pSourcePixels, UINT32 uiSourcePitch, INT32 iX, INT32 iY,
                         const ClipRect* pSourceRect)
{
    if (iX < 0 || iY < 0 || !pSource || !pSource->pPalette16 || !pSourceRect)
    {
        return false;
    }
    INT32 iWidth = pSourceRect->iRight - pSourceRect->iLeft;
    INT32 iHeight = pSourceRect->iBottom - pSourceRect->iTop;
    if (iWidth <= 0 || iHeight <= 0)
    {
        return true;
    }
    const UINT16* pPalette = pSource->pPalette16;
    for (INT32 iRow = 0; iRow < iHeight; ++iRow)
    {
        UINT16* pDest = PixelRow(pDestination, uiDestPitch, iY + iRow) + iX;
        const UINT8* pSrc = pSourcePixels +
                            static_cast<size_t>(pSourceRect->iTop + iRow) * uiSourcePitch +
                            pSourceRect->iLeft;
        for (INT32 i = 0; i < iWidth; ++i)
        {
            pDest[i] = pPalette[pSrc[i]];
        }
    }
    ReportDrawnRect(pDestination, uiDestPitch, iX, iY, iX + iWidth, iY + iHeight);
    return true;
}

namespace
{
// Clips an inclusive rectangle to the clip rectangle (and the buffer's pitch).
bool ClipInclusive(const ClipRect& rect, UINT32 uiPitch, ClipRect* pResult)
{
    // The clip rectangle's right and bottom are exclusive and the incoming ones inclusive, hence
    // the - 1: a right edge of 700 under a clip of 640 becomes 639. For the same reason equal left
    // and right edges still mean one column.
    ClipRect bounds = BufferBounds(gClipRect, uiPitch);
    ClipRect result{std::max(rect.iLeft, bounds.iLeft), std::max(rect.iTop, bounds.iTop),
                    std::min(rect.iRight, bounds.iRight - 1),
                    std::min(rect.iBottom, bounds.iBottom - 1)};
    *pResult = result;
    return result.iRight >= result.iLeft && result.iBottom >= result.iTop;
}
} // namespace

// Darkens the inclusive rectangle in place through the shade table. False also covers a rectangle
// with no visible part, not just a null argument.
bool ShadeRect16BPP(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect)
{
    ClipRect rect;
    if (!pBuffer || !pRect || !ClipInclusive(*pRect, uiPitch, &rect))
    {
        return false;
    }
    for (INT32 iRow = rect.iTop; iRow <= rect.iBottom; ++iRow)
    {
        UINT16* pRow = PixelRow(pBuffer, uiPitch, iRow);
        for (INT32 i = rect.iLeft; i <= rect.iRight; ++i)
        {
            pRow[i] = gShadeTable[pRow[i]];
        }
    }
    // ReportDrawnRect is given exclusive edges throughout, so the inclusive right and bottom grow
    // by one.
    ReportDrawnRect(pBuffer, uiPitch, rect.iLeft, rect.iTop, rect.iRight + 1, rect.iBottom + 1);
    return true;
}

// The pattern is 64 bytes, eight rows of eight; a non-zero byte writes usValue and a zero leaves
// the pixel alone. It repeats from the top left corner of the clipped rectangle, so cutting the
// left or top edge shifts it against the buffer.
bool PatternFillRect16BPP(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect,
                          const UINT8* pPattern, UINT16 usValue)
{
    ClipRect rect;
    if (!pBuffer || !pRect || !pPattern || !ClipInclusive(*pRect, uiPitch, &rect))
    {
        return false;
    }
    for (INT32 j = 0; j <= rect.iBottom - rect.iTop; ++j)
    {
        UINT16* pRow = PixelRow(pBuffer, uiPitch, rect.iTop + j) + rect.iLeft;
        const UINT8* pPatternRow = pPattern + (j % 8) * 8;
        for (INT32 i = 0; i <= rect.iRight - rect.iLeft; ++i)
        {
            if (pPatternRow[i % 8])
            {
                pRow[i] = usValue;
            }
        }
    }
    ReportDrawnRect(pBuffer, uiPitch, rect.iLeft, rect.iTop, rect.iRight + 1, rect.iBottom + 1);
    return true;
}

// Writes 0 to alternate pixels, beginning with the top left one of the visible part, and leaves
// those between untouched.
bool CheckerRect16BPP(UINT8* pBuffer, UINT32 uiPitch, const ClipRect* pRect)
{
    UINT8 pattern[64];
    for (int j = 0; j < 8; ++j)
    {
        for (int i = 0; i < 8; ++i)
        {
            pattern[j * 8 + i] = ((i + j) % 2 == 0) ? 1 : 0;
        }
    }
    return PatternFillRect16BPP(pBuffer, uiPitch, pRect, pattern, 0);
}

// Turns a position and size into inclusive edges: x 0 with width 640 gives 0 to 639. DrawLine
// takes its pitch from here even without clipping, so this must match the buffer before lines are
// drawn into it.
void SetLineDrawRegion(UINT32 uiPitch, INT32 iX, INT32 iY, INT32 iWidth, INT32 iHeight)
{
    gLineRegion = LineRegion{uiPitch, iX, iX + iWidth - 1, iY, iY + iHeight - 1};
}

// Both end points are drawn. Without fClip the coordinates are used as given and must already lie
// inside the buffer.
void DrawLine(bool fClip, INT32 iX0, INT32 iY0, INT32 iX1, INT32 iY1, UINT16 usColour,
              UINT8* pBuffer)
{
    if (!pBuffer)
    {
        return;
    }
    const LineRegion& region = gLineRegion;
    if (fClip)
    {
        float fX0 = static_cast<float>(iX0), fY0 = static_cast<float>(iY0);
        float fX1 = static_cast<float>(iX1), fY1 = static_cast<float>(iY1);
        // An empty region is turned away first, because std::clamp needs a lower limit that is not
        // above the upper one.
        if (region.iXMax < region.iXMin || region.iYMax < region.iYMin ||
            !ClipLine(fX0, fY0, fX1, fY1, region))
        {
            return;
        }
        // Cut to whole numbers, so that an end point computed as 28.99998 on
        // an edge at 29 stays on the edge and none leaves the region.
        auto cut = [](float fValue, INT32 iMin, INT32 iMax)
        { return std::clamp(static_cast<INT32>(std::floor(fValue + 0.001f)), iMin, iMax); };
        iX0 = cut(fX0, region.iXMin, region.iXMax);
        iY0 = cut(fY0, region.iYMin, region.iYMax);
        iX1 = cut(fX1, region.iXMin, region.iXMax);
        iY1 = cut(fY1, region.iYMin, region.iYMax);
    }
    // Orders the ends from top to bottom, so iDY is never negative; DrawSlices only ever steps
    // downwards.
    if (iY0 > iY1)
    {
        std::swap(iX0, iX1);
        std::swap(iY0, iY1);
    }
    UINT32 uiPitch = region.uiPitch;
    INT32 iDX = iX1 - iX0;
    INT32 iDY = iY1 - iY0;
    INT32 iXStep = iDX < 0 ? -1 : 1;
    INT32 iAbsDX = iDX < 0 ? -iDX : iDX;
    // Vertical and horizontal lines must be taken out before DrawSlices, which divides by the
    // shorter of the two distances.
    if (iDX == 0)
    {
        for (INT32 i = 0; i <= iDY; ++i)
        {
            PutPixel(pBuffer, uiPitch, iX0, iY0 + i, usColour);
        }
    }
    else if (iDY == 0)
    {
        for (INT32 i = 0; i <= iAbsDX; ++i)
        {
            PutPixel(pBuffer, uiPitch, iX0 + i * iXStep, iY0, usColour);
        }
    }
    else if (iAbsDX == iDY)
    {
        for (INT32 i = 0; i <= iDY; ++i)
        {
            PutPixel(pBuffer, uiPitch, iX0 + i * iXStep, iY0 + i, usColour);
        }
    }
    else if (iAbsDX < iDY)
    {
        // The longer distance is passed as the major axis: y for a steep line, x in the other case
        // below.
        DrawSlices(pBuffer, uiPitch, iX0, iY0, iXStep, iDY, iAbsDX, true, usColour);
    }
    else
    {
        DrawSlices(pBuffer, uiPitch, iX0, iY0, iXStep, iAbsDX, iDY, false, usColour);
    }
    // The ends were ordered by y above, so only the x values still need sorting.
    ReportDrawnRect(pBuffer, uiPitch, std::min(iX0, iX1), iY0, std::max(iX0, iX1) + 1, iY1 + 1);
}

// The corners are inclusive. Each side is clipped on its own, so a rectangle partly outside the
// line region shows only the pieces of its sides that lie inside, with no edge drawn along the
// cut.
void DrawRectangle(bool fClip, INT32 iX0, INT32 iY0, INT32 iX1, INT32 iY1, UINT16 usColour,
                   UINT8* pBuffer)
{
    DrawLine(fClip, iX0, iY0, iX1, iY0, usColour, pBuffer);
    DrawLine(fClip, iX0, iY1, iX1, iY1, usColour, pBuffer);
    DrawLine(fClip, iX0, iY0, iX0, iY1, usColour, pBuffer);
    DrawLine(fClip, iX1, iY0, iX1, iY1, usColour, pBuffer);
}

// A null block or a count of 0 does nothing.
void ZeroBytes(void* pBlock, UINT32 uiCount)
{
    if (pBlock && uiCount > 0)
    {
        std::memset(pBlock, 0, uiCount);
    }
}
