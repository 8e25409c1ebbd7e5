#include "platform/VideoSurface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ImageFile.h"
#include "platform/NodeChain.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"

namespace
{
struct SurfaceNode
{
    VideoSurface* pSurface;
    INT32 iId;
    SurfaceNode* pNext;
    SurfaceNode* pPrev;
};

SurfaceNode* gpHead = nullptr;
SurfaceNode* gpTail = nullptr;
UINT32 guiSurfaceCount = 0;
INT32 giLastId = 0;
VideoSurface* gpFrameBuffer = nullptr;

constexpr UINT32 REGION_QUEUE_START = 5;

void FreeRecord(VideoSurface* pSurface)
{
    if (!pSurface)
    {
        return;
    }
    if (pSurface->pPalette)
    {
        DDReleasePalette(pSurface->pPalette);
    }
    if (pSurface->pSurfaceData1)
    {
        DDReleaseSurface(&pSurface->pSurfaceData, &pSurface->pSurfaceData1);
    }
    FreeMemoryIfSet(pSurface->pRegions);
    delete[] pSurface->pPalette16;
    delete pSurface;
}

void FreeFixedRecords()
{
    FreeRecord(gpFrameBuffer);
    gpFrameBuffer = nullptr;
}

SurfaceNode* FindNode(INT32 iId)
{
    return FindNodeById(gpHead, &SurfaceNode::iId, iId);
}

VideoSurface* FindSurface(INT32 iId)
{
    if (iId == FRAME_BUFFER)
    {
        return gpFrameBuffer;
    }
    if (iId < 2)
    {
        return nullptr;
    }
    SurfaceNode* pNode = FindNode(iId);
    return pNode ? pNode->pSurface : nullptr;
}

bool AppendSurface(VideoSurface* pSurface, INT32* piId)
{
    SurfaceNode* pNode = new (std::nothrow) SurfaceNode{pSurface, giLastId + 2, nullptr, gpTail};
    if (!pNode)
    {
        return false;
    }
    giLastId += 2;
    AppendNode(gpHead, gpTail, pNode);
    ++guiSurfaceCount;
    *piId = pNode->iId;
    return true;
}

UINT8* LockRecord(VideoSurface* pSurface, UINT32* puiPitch)
{
    DDSurfaceDesc desc{};
    if (!DDLockSurface(pSurface->pSurfaceData, nullptr, &desc, 0, nullptr))
    {
        return nullptr;
    }
    *puiPitch = desc.uiPitch;
    return desc.pSurface;
}

void UnlockRecord(VideoSurface* pSurface)
{
    DDUnlockSurface(pSurface->pSurfaceData, nullptr);
}

ClipRect SurfaceRect(const VideoSurface* pSurface)
{
    return ClipRect{0, 0, pSurface->usWidth, pSurface->usHeight};
}

// Blits between surfaces and their fills stay inside the destination only; the
// global clip rectangle is for drawing onto the screen (fills, frames, text).
bool FillRect(VideoSurface* pSurface, const ClipRect& rect, UINT32 uiColour)
{
    ClipRect clipped;
    if (!IntersectClipRects(rect, SurfaceRect(pSurface), &clipped))
    {
        return true;
    }
    DDBltFx fx{sizeof(DDBltFx), uiColour};
    DDBltSurface(pSurface->pSurfaceData, &clipped, DDBLT_COLORFILL, &fx);
    return true;
}

bool GetRegion(const VideoSurface* pSurface, UINT16 usRegion, VideoSurfaceRegion* pRegion)
{
    return pSurface->pRegions && PeekList(pSurface->pRegions, pRegion, usRegion);
}

bool CopySurfacePixels(VideoSurface* pDest, VideoSurface* pSource, INT32 iX, INT32 iY,
                       const ClipRect& source, bool fMirror, const ClipRect& bounds)
{
    INT32 iWidth = source.iRight - source.iLeft;
    INT32 iHeight = source.iBottom - source.iTop;
    UINT32 uiSourcePitch = 0, uiDestPitch = 0;
    UINT8* pSourcePixels = LockRecord(pSource, &uiSourcePitch);
    if (!pSourcePixels)
    {
        return false;
    }
    UINT8* pDestPixels = LockRecord(pDest, &uiDestPitch);
    if (!pDestPixels)
    {
        UnlockRecord(pSource);
        return false;
    }
    if (pDest->ubBitDepth == 16 && fMirror)
    {
        CopyRect16BPPMirroredIn(pDestPixels, uiDestPitch, pSourcePixels, uiSourcePitch, iX, iY,
                                source.iLeft, source.iTop, iWidth, iHeight, bounds);
    }
    else if (pDest->ubBitDepth == 16)
    {
        CopyRect16BPP(pDestPixels, uiDestPitch, pSourcePixels, uiSourcePitch, iX, iY, source.iLeft,
                      source.iTop, iWidth, iHeight);
    }
    else
    {
        CopyRect8BPP(pDestPixels, uiDestPitch, pSourcePixels, uiSourcePitch, iX, iY, source.iLeft,
                     source.iTop, iWidth, iHeight);
    }
    UnlockRecord(pSource);
    UnlockRecord(pDest);
    return true;
}

bool ReadPixelFormat(UINT8 ubDepth, DDPixelFormat* pFormat)
{
    if (ubDepth == 8)
    {
        *pFormat = DDPixelFormat{DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0};
        return true;
    }
    if (ubDepth == 16)
    {
        UINT32 uiRed, uiGreen, uiBlue;
        GetPixelMasks(&uiRed, &uiGreen, &uiBlue);
        *pFormat = DDPixelFormat{DDPF_RGB, 16, uiRed, uiGreen, uiBlue};
        return true;
    }
    return false;
}

UINT32 MemoryFlags(const DDSurfaceDesc& desc)
{
    UINT32 fFlags = 0;
    if (desc.uiCaps & DDSCAPS_SYSTEMMEMORY)
    {
        fFlags |= VSURFACE_SYSTEM_MEM;
    }
    if (desc.uiCaps & DDSCAPS_VIDEOMEMORY)
    {
        fFlags |= VSURFACE_VIDEO_MEM;
    }
    return fFlags;
}

// A surface made from a file takes the image's size: the image's pixel data
// must be able to fill it, whatever its header claims.
bool ImageCanFill(const Image& image)
{
    return image.pPixelData != nullptr && image.ubDepth >= 8 &&
           PixelDataCanFill(image.uiPixelDataSize, (image.fFlags & IMAGE_COMPRESSED) != 0,
                            image.usWidth, image.usHeight, image.ubDepth / 8u);
}

bool TakeImage(VideoSurface* pSurface, Image* pImage)
{
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockRecord(pSurface, &uiPitch);
    if (pPixels)
    {
        // The surface keeps whatever the copy left, also when it failed.
        ImageRect rect{0, 0, pImage->usWidth - 1, pImage->usHeight - 1};
        UINT16 usMode = pImage->ubDepth == 8 ? IMAGE_COPY_8_TO_8 : IMAGE_COPY_16_TO_16;
        CopyImageToBuffer(pImage, usMode, pPixels,
                          static_cast<UINT16>(uiPitch / (pImage->ubDepth / 8)), pSurface->usHeight,
                          0, 0, &rect);
        UnlockRecord(pSurface);
    }
    if (pImage->ubDepth != 8 || !pImage->pPalette)
    {
        return true;
    }
    if (pSurface->pPalette)
    {
        DDSetPaletteEntries(pSurface->pPalette, 0, 0, 256, pImage->pPalette);
    }
    else if (!DDCreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, pImage->pPalette,
                              &pSurface->pPalette))
    {
        return false;
    }
    delete[] pSurface->pPalette16;
    pSurface->pPalette16 = Create16BPPPalette(pImage->pPalette);
    return pSurface->pPalette16 != nullptr;
}
} // namespace

VideoSurface* CreateVideoSurface(const VideoSurfaceDesc* pDesc)
{
    if (!pDesc)
    {
        return nullptr;
    }
    Image* pImage = nullptr;
    UINT16 usWidth = pDesc->usWidth, usHeight = pDesc->usHeight;
    UINT8 ubDepth = pDesc->ubBitDepth;
    if (pDesc->fCreateFlags & VSURFACE_CREATE_FROMFILE)
    {
        char zName[IMAGE_FILE_NAME_SIZE];
        std::memcpy(zName, pDesc->zFileName, sizeof(zName));
        zName[sizeof(zName) - 1] = '\0';
        pImage = LoadImageFile(zName, IMAGE_PALETTE | IMAGE_BITMAPDATA);
        if (!pImage)
        {
            return nullptr;
        }
        usWidth = pImage->usWidth;
        usHeight = pImage->usHeight;
        ubDepth = pImage->ubDepth;
        if (!ImageCanFill(*pImage))
        {
            FreeImage(pImage);
            return nullptr;
        }
    }
    if (static_cast<UINT64>(usWidth) * usHeight > VSURFACE_MAX_PIXELS)
    {
        FreeImage(pImage);
        return nullptr;
    }
    DDSurfaceDesc desc{};
    desc.uiSize = sizeof(desc);
    desc.uiFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.uiWidth = usWidth;
    desc.uiHeight = usHeight;
    desc.uiCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    VideoSurface* pSurface = nullptr;
    DDSurface* pDD = nullptr;
    DDSurface* pFirst = nullptr;
    if (ReadPixelFormat(ubDepth, &desc.pixelFormat) && DDCreateSurface(&desc, &pDD, &pFirst))
    {
        pSurface = new (std::nothrow) VideoSurface{};
        if (pSurface)
        {
            pSurface->usHeight = usHeight;
            pSurface->usWidth = usWidth;
            pSurface->ubBitDepth = ubDepth;
            pSurface->pSurfaceData = pDD;
            pSurface->pSurfaceData1 = pFirst;
            pSurface->pRegions = CreateQueue(REGION_QUEUE_START, sizeof(VideoSurfaceRegion));
        }
        else
        {
            DDReleaseSurface(&pDD, &pFirst);
        }
    }
    if (pSurface)
    {
        DDSurfaceDesc actual{};
        DDGetSurfaceDescription(pSurface->pSurfaceData, &actual);
        bool fRefused = !pSurface->pRegions || ((pDesc->fCreateFlags & VSURFACE_CREATE_VIDEOMEM) &&
                                                (actual.uiCaps & DDSCAPS_SYSTEMMEMORY));
        if (!fRefused)
        {
            pSurface->fFlags = MemoryFlags(actual);
            fRefused = pImage && !TakeImage(pSurface, pImage);
        }
        if (fRefused)
        {
            FreeRecord(pSurface);
            pSurface = nullptr;
        }
    }
    FreeImage(pImage);
    return pSurface;
}

bool InitializeVideoSurfaces()
{
    ShutdownVideoSurfaces();
    DDSurface* pFrame = DDFrameBufferSurface();
    if (!pFrame)
    {
        return false;
    }
    gpFrameBuffer = new (std::nothrow) VideoSurface{};
    if (!gpFrameBuffer)
    {
        return false;
    }
    DDSurfaceDesc desc{};
    DDGetSurfaceDescription(pFrame, &desc);
    gpFrameBuffer->usHeight = static_cast<UINT16>(desc.uiHeight);
    gpFrameBuffer->usWidth = static_cast<UINT16>(desc.uiWidth);
    gpFrameBuffer->ubBitDepth = static_cast<UINT8>(desc.pixelFormat.uiRGBBitCount);
    gpFrameBuffer->pSurfaceData = pFrame;
    gpFrameBuffer->fFlags = MemoryFlags(desc);
    gpFrameBuffer->pRegions = CreateQueue(REGION_QUEUE_START, sizeof(VideoSurfaceRegion));
    return true;
}

bool ShutdownVideoSurfaces()
{
    FreeFixedRecords();
    DeleteAllNodes(gpHead, gpTail, [](SurfaceNode* pNode) { FreeRecord(pNode->pSurface); });
    guiSurfaceCount = 0;
    giLastId = 0;
    return true;
}

bool RestoreVideoSurfaces()
{
    // Listed surfaces lie in system memory and lose nothing.
    return guiSurfaceCount == 0;
}

bool AddVideoSurface(const VideoSurfaceDesc* pDesc, INT32* piId)
{
    VideoSurface* pSurface = CreateVideoSurface(pDesc);
    if (!pSurface)
    {
        return false;
    }
    pSurface->uiColorKey = 0;
    DDSetColorKey(pSurface->pSurfaceData, DDCKEY_SRCBLT, 0, 0);
    if (!AppendSurface(pSurface, piId))
    {
        FreeRecord(pSurface);
        return false;
    }
    return true;
}

bool CreateVideoSurfaceFromFrame(UINT32 uiObjectId, UINT16 usFrame, INT32* piId)
{
    ImageFrame frame;
    if (!GetVideoObjectFrameInfoById(uiObjectId, &frame, usFrame))
    {
        return false;
    }
    VideoSurfaceDesc desc{};
    desc.fCreateFlags = 0x20;
    desc.usWidth = frame.usWidth;
    desc.usHeight = frame.usHeight;
    desc.ubBitDepth = 16;
    INT32 iId = 0;
    if (!AddVideoSurface(&desc, &iId))
    {
        return false;
    }
    if (!BltVideoObjectById(iId, uiObjectId, usFrame, 0, 0, VOBJ_BLT_TRANSPARENT))
    {
        DeleteVideoSurface(iId);
        return false;
    }
    *piId = iId;
    return true;
}

bool DeleteVideoSurface(INT32 iId)
{
    SurfaceNode* pNode = iId >= 2 ? FindNode(iId) : nullptr;
    if (!pNode)
    {
        return false;
    }
    UnlinkNode(gpHead, gpTail, pNode);
    FreeRecord(pNode->pSurface);
    delete pNode;
    --guiSurfaceCount;
    return true;
}

bool GetVideoSurface(VideoSurface** ppSurface, INT32 iId)
{
    VideoSurface* pSurface = FindSurface(iId);
    if (!pSurface || !ppSurface)
    {
        return false;
    }
    *ppSurface = pSurface;
    return true;
}

UINT8* LockVideoSurface(INT32 iId, UINT32* puiPitch)
{
    if (iId == FRAME_BUFFER)
    {
        return HostLockFrameBuffer(puiPitch);
    }
    if (iId == MOUSE_BUFFER)
    {
        return HostLockMouseBuffer(puiPitch);
    }
    VideoSurface* pSurface = FindSurface(iId);
    return pSurface ? LockRecord(pSurface, puiPitch) : nullptr;
}

void UnlockVideoSurface(INT32 iId)
{
    if (iId == FRAME_BUFFER)
    {
        HostUnlockFrameBuffer();
        return;
    }
    if (iId == MOUSE_BUFFER)
    {
        HostUnlockMouseBuffer();
        return;
    }
    VideoSurface* pSurface = FindSurface(iId);
    if (pSurface)
    {
        UnlockRecord(pSurface);
    }
}

bool SetVideoSurfaceColorKey(INT32 iId, UINT32 uiColour)
{
    VideoSurface* pSurface = FindSurface(iId);
    if (!pSurface)
    {
        return false;
    }
    pSurface->uiColorKey = uiColour;
    UINT32 uiKey = pSurface->ubBitDepth == 16 ? RGBToPixel(uiColour) : uiColour;
    DDSetColorKey(pSurface->pSurfaceData, DDCKEY_SRCBLT, uiKey, uiKey);
    return true;
}

bool BltVideoSurface(INT32 iDestId, INT32 iSourceId, UINT16 usRegion, INT32 iX, INT32 iY,
                     UINT32 fFlags, const BltParams* pParams)
{
    VideoSurface* pDest = FindSurface(iDestId);
    VideoSurface* pSource = FindSurface(iSourceId);
    if (!pDest || !pSource)
    {
        return false;
    }
    if ((fFlags & VS_BLT_SRCREGION) && (fFlags & VS_BLT_SRCSUBRECT))
    {
        return false;
    }
    if (fFlags & VS_BLT_DESTREGION)
    {
        VideoSurfaceRegion region;
        if (!pParams || !GetRegion(pDest, pParams->usDestRegion, &region))
        {
            return false;
        }
        iX = region.iLeft;
        iY = region.iTop;
    }
    if (fFlags & VS_BLT_COLORFILL)
    {
        return pParams && FillRect(pDest, SurfaceRect(pDest), pParams->uiFillColor);
    }
    if (fFlags & VS_BLT_COLORFILLRECT)
    {
        return pParams && FillRect(pDest, pParams->destRect, pParams->uiFillColor);
    }

    ClipRect source = SurfaceRect(pSource);
    if (fFlags & VS_BLT_SRCREGION)
    {
        VideoSurfaceRegion region;
        if (!GetRegion(pSource, usRegion, &region))
        {
            return false;
        }
        source = ClipRect{region.iLeft, region.iTop, region.iRight, region.iBottom};
    }
    else if (fFlags & VS_BLT_SRCSUBRECT)
    {
        if (!pParams)
        {
            return false;
        }
        source = pParams->srcRect;
    }
    else if (pDest->usWidth < pSource->usWidth || pDest->usHeight < pSource->usHeight)
    {
        return false;
    }

    INT32 iWidth = source.iRight - source.iLeft;
    INT32 iHeight = source.iBottom - source.iTop;
    if (iX >= pDest->usWidth || iY >= pDest->usHeight || iX + iWidth < 0 || iY + iHeight < 0)
    {
        return false;
    }
    if (pDest->ubBitDepth != pSource->ubBitDepth ||
        (pDest->ubBitDepth != 16 && pDest->ubBitDepth != 8))
    {
        return false;
    }
    if (iWidth <= 0 || iHeight <= 0)
    {
        return true;
    }
    // A source rectangle that leaves its surface is refused, not read past.
    if (source.iLeft < 0 || source.iTop < 0 || source.iRight > pSource->usWidth ||
        source.iBottom > pSource->usHeight)
    {
        return false;
    }
    // The mirrored copy clips against the screen; a smaller destination bounds it too,
    // so it is never written past.
    ClipRect bounds = SurfaceRect(pDest);
    bool fMirror = (fFlags & VS_BLT_MIRROR) && pDest->ubBitDepth == 16;
    if (fMirror)
    {
        const ClipRect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        if (!IntersectClipRects(screen, SurfaceRect(pDest), &bounds))
        {
            return true;
        }
    }
    else
    {
        if (iX < bounds.iLeft)
        {
            source.iLeft += bounds.iLeft - iX;
            iX = bounds.iLeft;
        }
        if (iY < bounds.iTop)
        {
            source.iTop += bounds.iTop - iY;
            iY = bounds.iTop;
        }
        source.iRight = std::min(source.iRight, source.iLeft + (bounds.iRight - iX));
        source.iBottom = std::min(source.iBottom, source.iTop + (bounds.iBottom - iY));
        if (source.iRight <= source.iLeft || source.iBottom <= source.iTop)
        {
            return true;
        }
    }
    return CopySurfacePixels(pDest, pSource, iX, iY, source, fMirror, bounds);
}

bool ColorFillVideoSurface(INT32 iId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                           UINT16 usColour)
{
    VideoSurface* pSurface = FindSurface(iId);
    if (!pSurface)
    {
        return false;
    }
    ClipRect clip;
    GetClipRect(&clip);
    iLeft = std::max(iLeft, clip.iLeft);
    iRight = std::min(iRight, clip.iRight);
    iTop = std::max(iTop, clip.iTop);
    iBottom = std::min(iBottom, clip.iBottom);
    if (iLeft > clip.iRight || iRight < clip.iLeft || iTop > clip.iBottom || iBottom < clip.iTop ||
        iRight <= iLeft || iBottom <= iTop)
    {
        return false;
    }
    return FillRect(pSurface, ClipRect{iLeft, iTop, iRight, iBottom}, usColour);
}

bool TileFillVideoSurfaceRect(INT32 iId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                              VideoObject* pObject, UINT16 usFrame, INT32 iPhaseX, INT32 iPhaseY)
{
    ImageFrame frame;
    VideoSurface* pSurface = FindSurface(iId);
    if (!pSurface || !GetVideoObjectFrameInfo(pObject, &frame, usFrame))
    {
        return false;
    }
    INT32 iTileWidth = frame.usWidth + frame.sOffsetX;
    INT32 iTileHeight = frame.usHeight + frame.sOffsetY;
    if (iTileWidth <= 0 || iTileHeight <= 0 || iRight <= iLeft || iBottom <= iTop)
    {
        return false;
    }
    // The first column and row start at or before the rectangle's corner.
    INT32 iStartX = iLeft + ((iPhaseX % iTileWidth) + iTileWidth) % iTileWidth;
    if (iStartX > iLeft)
    {
        iStartX -= iTileWidth;
    }
    INT32 iStartY = iTop + ((iPhaseY % iTileHeight) + iTileHeight) % iTileHeight;
    if (iStartY > iTop)
    {
        iStartY -= iTileHeight;
    }
    ClipRect saved;
    GetClipRect(&saved);
    ClipRect tileClip;
    if (!IntersectClipRects(ClipRect{iLeft, iTop, iRight, iBottom}, saved, &tileClip))
    {
        return false;
    }
    ClipRect bounds;
    if (!IntersectClipRects(tileClip, SurfaceRect(pSurface), &bounds))
    {
        return true;
    }
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(iId, &uiPitch);
    if (!pPixels)
    {
        return false;
    }
    SetClipRect(&tileClip);
    for (INT32 iY = iStartY; iY < iBottom; iY += iTileHeight)
    {
        for (INT32 iX = iStartX; iX < iRight; iX += iTileWidth)
        {
            BltVideoObjectToBufferIn(pPixels, uiPitch, pObject, usFrame, iX, iY,
                                     VOBJ_BLT_TRANSPARENT, bounds);
        }
    }
    SetClipRect(&saved);
    UnlockVideoSurface(iId);
    return true;
}

bool ShadowVideoSurfaceRect(INT32 iId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom)
{
    VideoSurface* pSurface = FindSurface(iId);
    if (!pSurface || pSurface->ubBitDepth != 16)
    {
        return false;
    }
    iLeft = std::max(iLeft, 0);
    iTop = std::max(iTop, 0);
    if (iRight < 0 || iBottom < 0)
    {
        return false;
    }
    iRight = std::min<INT32>(iRight, pSurface->usWidth - 1);
    iBottom = std::min<INT32>(iBottom, pSurface->usHeight - 1);
    if (iLeft >= pSurface->usWidth || iTop >= pSurface->usHeight || iRight - iLeft <= 0 ||
        iBottom - iTop <= 0)
    {
        return false;
    }
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockRecord(pSurface, &uiPitch);
    if (!pPixels)
    {
        return false;
    }
    ClipRect rect{iLeft, iTop, iRight, iBottom};
    bool fShaded = ShadeRect16BPP(pPixels, uiPitch, &rect);
    UnlockRecord(pSurface);
    return fShaded;
}

bool GetSurfaceBounds(INT32 iId, ClipRect* pBounds)
{
    VideoSurface* pSurface = FindSurface(iId);
    if (pSurface)
    {
        *pBounds = SurfaceRect(pSurface);
        return true;
    }
    UINT16 usWidth = 0, usHeight = 0;
    VideoHost* pHost = GetVideoHost();
    if (iId == MOUSE_BUFFER && pHost && pHost->GetMouseBufferDesc(&usWidth, &usHeight))
    {
        *pBounds = ClipRect{0, 0, usWidth, usHeight};
        return true;
    }
    UINT8 ubDepth = 0;
    if (iId == FRAME_BUFFER && pHost && pHost->GetFrameBufferDesc(&usWidth, &usHeight, &ubDepth))
    {
        *pBounds = ClipRect{0, 0, usWidth, usHeight};
        return true;
    }
    return false;
}

bool SurfaceClipBounds(INT32 iId, ClipRect* pBounds)
{
    ClipRect whole;
    ClipRect clip;
    GetClipRect(&clip);
    return GetSurfaceBounds(iId, &whole) && IntersectClipRects(clip, whole, pBounds);
}
