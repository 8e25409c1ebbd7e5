#include "platform/VideoObject.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/Blitters.h"
#include "platform/NodeChain.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"

namespace
{
struct ObjectNode
{
    VideoObject* pObject;
    UINT32 uiId;
    ObjectNode* pNext;
    ObjectNode* pPrev;
};

ObjectNode* gpHead = nullptr;
ObjectNode* gpTail = nullptr;
UINT32 guiObjectCount = 0;
UINT32 guiLastId = 1;
bool gfInitialized = false;

// The two shared 8-bit translation tables; nothing fills them.
UINT8 gTranslation8[1024];
UINT8 gTranslation8Second[1024];

constexpr UINT32 SHADE_SCALES[16] = {0,   293, 281, 268, 255, 195, 165, 135,
                                     105, 75,  45,  36,  27,  18,  9,   0};
constexpr UINT32 NORMAL_SHADE = 4;

ObjectNode* FindNode(UINT32 uiId)
{
    return FindNodeById(gpHead, &ObjectNode::uiId, uiId);
}

// True when the frame's rows lie within the pixel data and none is wider
// than the frame, so that the blitters can walk it without checks.
bool FrameDataValid(const ImageFrame& frame, const UINT8* pPixels, UINT32 uiSize)
{
    if (frame.uiDataOffset > uiSize || frame.uiDataLength > uiSize - frame.uiDataOffset)
    {
        return false;
    }
    const UINT8* pData = pPixels + frame.uiDataOffset;
    const UINT8* pEnd = pPixels + uiSize;
    for (UINT32 uiRow = 0; uiRow < frame.usHeight; ++uiRow)
    {
        UINT32 uiColumn = 0;
        for (;;)
        {
            if (pData >= pEnd)
            {
                return false;
            }
            UINT8 ubControl = *pData++;
            if (ubControl == 0)
            {
                // Each row is exactly the frame's width: a frame cannot claim
                // more pixels than its runs give.
                if (uiColumn != frame.usWidth)
                {
                    return false;
                }
                break;
            }
            UINT32 uiCount = ubControl & 0x7F;
            if (!(ubControl & 0x80))
            {
                if (uiCount > static_cast<size_t>(pEnd - pData))
                {
                    return false;
                }
                pData += uiCount;
            }
            uiColumn += uiCount;
            if (uiColumn > frame.usWidth)
            {
                return false;
            }
        }
    }
    return true;
}

// Compressed frame data is inflated once, to the end of the last frame.
bool InflateFrameData(VideoObject* pObject)
{
    UINT64 ullNeeded = 0;
    for (UINT32 i = 0; i < pObject->usNumberOfFrames; ++i)
    {
        const ImageFrame& frame = pObject->pFrames[i];
        ullNeeded = std::max<UINT64>(ullNeeded,
                                     static_cast<UINT64>(frame.uiDataOffset) + frame.uiDataLength);
    }
    if (ullNeeded > static_cast<UINT64>(pObject->uiPixelDataSize) * ZLIB_MAX_EXPANSION +
                        ZLIB_EXPANSION_SLACK)
    {
        return false;
    }
    UINT32 uiNeeded = static_cast<UINT32>(ullNeeded);
    UINT8* pInflated = new (std::nothrow) UINT8[uiNeeded ? uiNeeded : 1];
    Inflater* pInflater = CreateInflater(pObject->pPixelData, pObject->uiPixelDataSize);
    bool fOk = pInflated && pInflater;
    UINT32 uiDone = 0;
    while (fOk && uiDone < uiNeeded)
    {
        UINT32 uiGot = InflateBytes(pInflater, pInflated + uiDone, uiNeeded - uiDone);
        fOk = uiGot > 0;
        uiDone += uiGot;
    }
    FreeInflater(pInflater);
    if (!fOk)
    {
        delete[] pInflated;
        return false;
    }
    delete[] pObject->pPixelData;
    pObject->pPixelData = pInflated;
    pObject->uiPixelDataSize = uiNeeded;
    return true;
}

UINT16* BuildShade(const PaletteEntry* pPalette, UINT32 uiRedScale, UINT32 uiGreenScale,
                   UINT32 uiBlueScale, bool fGrey)
{
    UINT16* pShade = new (std::nothrow) UINT16[256];
    if (!pShade)
    {
        return nullptr;
    }
    const PixelFormat& format = GetScreenPixelFormat();
    for (int i = 0; i < 256; ++i)
    {
        const PaletteEntry& entry = pPalette[i];
        UINT32 uiRed = entry.ubRed, uiGreen = entry.ubGreen, uiBlue = entry.ubBlue;
        if (fGrey)
        {
            UINT32 uiGrey = uiRed * 299 / 1000 + uiGreen * 587 / 1000 + uiBlue * 114 / 1000;
            uiRed = uiGreen = uiBlue = uiGrey;
        }
        UINT32 uiShadedRed = std::min<UINT32>(uiRed * uiRedScale / 256, 255);
        UINT32 uiShadedGreen = std::min<UINT32>(uiGreen * uiGreenScale / 256, 255);
        UINT32 uiShadedBlue = std::min<UINT32>(uiBlue * uiBlueScale / 256, 255);
        UINT16 usPixel = RGBToPixel(MakeRGB(uiShadedRed, uiShadedGreen, uiShadedBlue));
        bool fBlack = entry.ubRed == 0 && entry.ubGreen == 0 && entry.ubBlue == 0;
        if (usPixel == 0 && !fBlack)
        {
            usPixel = static_cast<UINT16>(format.usAlphaMask + 1);
        }
        pShade[i] = usPixel;
    }
    return pShade;
}

void ReleaseShade(VideoObject* pObject, UINT32 uiSlot)
{
    UINT16*& pSlot = pObject->pShades[uiSlot];
    if (pSlot && pSlot != pObject->pPalette16 && !(pObject->fFlags & VOBJ_SHADES_NOT_OWNED))
    {
        delete[] pSlot;
    }
    if (pObject->pShadeCurrent == pSlot && pSlot != pObject->pPalette16)
    {
        pObject->pShadeCurrent = pObject->pPalette16;
    }
    pSlot = nullptr;
}

ClipRect BufferClip(UINT32 uiPitch)
{
    ClipRect clip;
    GetClipRect(&clip);
    clip.iLeft = std::max(clip.iLeft, 0);
    clip.iTop = std::max(clip.iTop, 0);
    clip.iRight = std::min(clip.iRight, static_cast<INT32>(uiPitch / 2));
    return clip;
}

bool Inside(const ClipRect& box, const ClipRect& bounds)
{
    return box.iLeft >= bounds.iLeft && box.iTop >= bounds.iTop && box.iRight <= bounds.iRight &&
           box.iBottom <= bounds.iBottom;
}
} // namespace

bool InitializeVideoObjects()
{
    gpHead = gpTail = nullptr;
    guiObjectCount = 0;
    gfInitialized = true;
    return true;
}

void ShutdownVideoObjects()
{
    DeleteAllNodes(gpHead, gpTail, [](ObjectNode* pNode) { FreeVideoObject(pNode->pObject); });
    guiObjectCount = 0;
    gfInitialized = false;
    guiLastId = 1;
}

bool VideoObjectsInitialized()
{
    return gfInitialized;
}

VideoObject* CreateVideoObject(const VideoObjectDesc* pDesc)
{
    if (!pDesc)
    {
        return nullptr;
    }
    Image* pImage = nullptr;
    bool fOwnsImage = false;
    if (pDesc->fCreateFlags & VOBJ_CREATE_FROMFILE)
    {
        char zName[IMAGE_FILE_NAME_SIZE];
        std::memcpy(zName, pDesc->zFileName, sizeof(zName));
        zName[sizeof(zName) - 1] = '\0';
        pImage = LoadImageFile(zName, IMAGE_PALETTE | IMAGE_BITMAPDATA);
        fOwnsImage = true;
    }
    else if (pDesc->fCreateFlags & VOBJ_CREATE_FROMIMAGE)
    {
        pImage = pDesc->pImage;
    }
    if (!pImage)
    {
        return nullptr;
    }
    VideoObject* pObject = nullptr;
    bool fOk = (pImage->fFlags & IMAGE_SUBIMAGES) && pImage->pFrames && pImage->pPixelData &&
               (pImage->ubDepth != 8 || pImage->pPalette);
    if (fOk)
    {
        pObject = new (std::nothrow) VideoObject{};
        fOk = pObject && CopyImageFrames(pImage, &pObject->pFrames, &pObject->usNumberOfFrames,
                                         &pObject->pPixelData, &pObject->uiPixelDataSize);
    }
    if (fOk)
    {
        pObject->ubBitDepth = pImage->ubDepth;
        if (pImage->fFlags & IMAGE_COMPRESSED)
        {
            fOk = InflateFrameData(pObject);
        }
        for (UINT32 i = 0; fOk && i < pObject->usNumberOfFrames; ++i)
        {
            fOk =
                FrameDataValid(pObject->pFrames[i], pObject->pPixelData, pObject->uiPixelDataSize);
        }
    }
    if (fOk && pImage->ubDepth == 8)
    {
        pObject->pTranslation8 = gTranslation8;
        pObject->pTranslation8Second = gTranslation8Second;
        pObject->pPalette = new (std::nothrow) PaletteEntry[256];
        fOk = pObject->pPalette != nullptr;
        if (fOk)
        {
            std::memcpy(pObject->pPalette, pImage->pPalette, 256 * sizeof(PaletteEntry));
            pObject->pPalette16 = Create16BPPPalette(pObject->pPalette);
            pObject->pShadeCurrent = pObject->pPalette16;
            fOk = pObject->pPalette16 != nullptr;
        }
    }
    if (fOwnsImage)
    {
        FreeImage(pImage);
    }
    if (!fOk)
    {
        FreeVideoObject(pObject);
        return nullptr;
    }
    return pObject;
}

bool FreeVideoObject(VideoObject* pObject)
{
    if (!pObject)
    {
        return false;
    }
    if (!(pObject->fFlags & VOBJ_SHADES_NOT_OWNED))
    {
        for (UINT16*& pShade : pObject->pShades)
        {
            if (pShade == pObject->pPalette16)
            {
                pObject->pPalette16 = nullptr;
            }
            delete[] pShade;
            pShade = nullptr;
        }
    }
    delete[] pObject->pPalette16;
    pObject->pPalette16 = nullptr;
    pObject->pShadeCurrent = nullptr;
    pObject->pCleared = nullptr;
    delete[] pObject->pPalette;
    delete[] pObject->pPixelData;
    delete[] pObject->pFrames;
    if (pObject->pFrameExtras)
    {
        for (UINT32 i = 0; i < pObject->usNumberOfFrames; ++i)
        {
            delete[] pObject->pFrameExtras[i].pBlock;
        }
        delete[] pObject->pFrameExtras;
    }
    if (pObject->pExtraRecords)
    {
        for (UINT32 i = 0; i < pObject->usExtraRecordCount; ++i)
        {
            delete[] pObject->pExtraRecords[i].pBlock;
        }
        delete[] pObject->pExtraRecords;
    }
    delete pObject;
    return true;
}

bool AddVideoObject(const VideoObjectDesc* pDesc, UINT32* puiId)
{
    VideoObject* pObject = CreateVideoObject(pDesc);
    if (!pObject)
    {
        return false;
    }
    pObject->uiReserved = 0;
    ObjectNode* pNode = new (std::nothrow) ObjectNode{pObject, guiLastId + 2, nullptr, gpTail};
    if (!pNode)
    {
        FreeVideoObject(pObject);
        return false;
    }
    guiLastId += 2;
    AppendNode(gpHead, gpTail, pNode);
    ++guiObjectCount;
    *puiId = pNode->uiId;
    return true;
}

bool GetVideoObjectById(VideoObject** ppObject, UINT32 uiId)
{
    ObjectNode* pNode = FindNode(uiId);
    if (!pNode || !ppObject)
    {
        return false;
    }
    *ppObject = pNode->pObject;
    return true;
}

bool DeleteVideoObject(UINT32 uiId)
{
    ObjectNode* pNode = FindNode(uiId);
    if (!pNode)
    {
        return false;
    }
    UnlinkNode(gpHead, gpTail, pNode);
    FreeVideoObject(pNode->pObject);
    delete pNode;
    --guiObjectCount;
    return true;
}

bool BltVideoObjectToBufferIn(UINT8* pBuffer, UINT32 uiPitch, VideoObject* pObject, UINT16 usFrame,
                              INT32 iX, INT32 iY, UINT32 fFlags, const ClipRect& bounds)
{
    if (!pBuffer || !pObject || usFrame >= pObject->usNumberOfFrames)
    {
        return false;
    }
    if (pObject->ubBitDepth != 8)
    {
        return true;
    }
    // Flags naming no blit (0 among them) draw nothing, and that is no
    // failure: the frame and the buffer were good. Only 16-bit drawing is
    // done (see SetPlatformPixelDepth).
    if (fFlags & VOBJ_BLT_MIRROR)
    {
        if (Inside(MirroredFrameBox(pObject, iX, iY, usFrame), bounds))
        {
            Blt8BPPTo16BPPMirrored(pBuffer, uiPitch, pObject, iX, iY, usFrame);
        }
    }
    else if (fFlags & VOBJ_BLT_TRANSPARENT)
    {
        if (Inside(FrameBox(pObject, iX, iY, usFrame), bounds))
        {
            Blt8BPPTo16BPPTransparent(pBuffer, uiPitch, pObject, iX, iY, usFrame);
        }
        else
        {
            Blt8BPPTo16BPPTransparentClip(pBuffer, uiPitch, pObject, iX, iY, usFrame, &bounds);
        }
    }
    else if (fFlags & VOBJ_BLT_SHADOW)
    {
        if (Inside(FrameBox(pObject, iX, iY, usFrame), bounds))
        {
            Blt8BPPTo16BPPShadow(pBuffer, uiPitch, pObject, iX, iY, usFrame);
        }
        else
        {
            Blt8BPPTo16BPPShadowClip(pBuffer, uiPitch, pObject, iX, iY, usFrame, &bounds);
        }
    }
    return true;
}

bool BltVideoObjectToBuffer(UINT8* pBuffer, UINT32 uiPitch, VideoObject* pObject, UINT16 usFrame,
                            INT32 iX, INT32 iY, UINT32 fFlags)
{
    return BltVideoObjectToBufferIn(pBuffer, uiPitch, pObject, usFrame, iX, iY, fFlags,
                                    BufferClip(uiPitch));
}

bool BltVideoObjectToSurface(INT32 iSurfaceId, VideoObject* pObject, UINT16 usFrame, INT32 iX,
                             INT32 iY, UINT32 fFlags)
{
    VideoSurface* pSurface = nullptr;
    if (GetVideoSurface(&pSurface, iSurfaceId) && pSurface->ubBitDepth != 16)
    {
        return false;
    }
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(iSurfaceId, &uiPitch);
    if (!pPixels)
    {
        return false;
    }
    bool fOk = false;
    ClipRect bounds;
    if (SurfaceClipBounds(iSurfaceId, &bounds))
    {
        fOk = BltVideoObjectToBufferIn(pPixels, uiPitch, pObject, usFrame, iX, iY, fFlags, bounds);
    }
    else
    {
        // Nothing of the surface lies inside the clip rectangle.
        fOk = pObject && usFrame < pObject->usNumberOfFrames;
    }
    UnlockVideoSurface(iSurfaceId);
    return fOk;
}

bool BltVideoObjectById(INT32 iSurfaceId, UINT32 uiObjectId, UINT16 usFrame, INT32 iX, INT32 iY,
                        UINT32 fFlags)
{
    VideoObject* pObject = nullptr;
    if (!GetVideoObjectById(&pObject, uiObjectId))
    {
        return false;
    }
    return BltVideoObjectToSurface(iSurfaceId, pObject, usFrame, iX, iY, fFlags);
}

bool BuildVideoObjectShades(VideoObject* pObject, UINT32 uiKind)
{
    if (!pObject || !pObject->pPalette)
    {
        return false;
    }
    for (UINT32 uiSlot = 0; uiSlot < 16; ++uiSlot)
    {
        ReleaseShade(pObject, uiSlot);
    }
    static constexpr UINT32 MONO_SCALES[4][3] = {
        {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 0}};
    if (uiKind < 4)
    {
        pObject->pShades[0] = BuildShade(pObject->pPalette, MONO_SCALES[uiKind][0],
                                         MONO_SCALES[uiKind][1], MONO_SCALES[uiKind][2], true);
    }
    for (UINT32 uiSlot = 1; uiSlot < 16; ++uiSlot)
    {
        if (uiSlot == NORMAL_SHADE && pObject->pPalette16)
        {
            pObject->pShades[uiSlot] = pObject->pPalette16;
            continue;
        }
        UINT32 uiScale = SHADE_SCALES[uiSlot];
        pObject->pShades[uiSlot] = BuildShade(pObject->pPalette, uiScale, uiScale, uiScale, false);
        if (uiSlot == NORMAL_SHADE)
        {
            pObject->pPalette16 = pObject->pShades[uiSlot];
        }
    }
    pObject->pShadeCurrent = pObject->pShades[NORMAL_SHADE];
    return std::all_of(std::begin(pObject->pShades), std::end(pObject->pShades),
                       [](const UINT16* pShade) { return pShade != nullptr; });
}

bool SetVideoObjectShade(VideoObject* pObject, UINT32 uiSlot)
{
    if (!pObject || uiSlot >= VOBJ_SHADE_SLOTS || !pObject->pShades[uiSlot])
    {
        return false;
    }
    pObject->pShadeCurrent = pObject->pShades[uiSlot];
    return true;
}

bool GetVideoObjectPixel(UINT8* pubIndex, const VideoObject* pObject, UINT16 usFrame, UINT16 usX,
                         UINT16 usY)
{
    if (!pubIndex || !pObject || usFrame >= pObject->usNumberOfFrames)
    {
        return false;
    }
    const ImageFrame& frame = pObject->pFrames[usFrame];
    if (usX >= frame.usWidth || usY >= frame.usHeight)
    {
        return false;
    }
    const UINT8* pData = pObject->pPixelData + frame.uiDataOffset;
    for (UINT32 uiRow = 0; uiRow < usY; ++uiRow)
    {
        for (UINT8 ubControl = *pData++; ubControl != 0; ubControl = *pData++)
        {
            if (!(ubControl & 0x80))
            {
                pData += ubControl;
            }
        }
    }
    UINT32 uiColumn = 0;
    for (UINT8 ubControl = *pData++; ubControl != 0; ubControl = *pData++)
    {
        UINT32 uiCount = ubControl & 0x7F;
        if (usX < uiColumn + uiCount)
        {
            *pubIndex = (ubControl & 0x80) ? 0 : pData[usX - uiColumn];
            return true;
        }
        uiColumn += uiCount;
        if (!(ubControl & 0x80))
        {
            pData += uiCount;
        }
    }
    // A row shorter than the frame: the rest is transparent.
    *pubIndex = 0;
    return true;
}

bool GetVideoObjectFrameInfo(const VideoObject* pObject, ImageFrame* pFrame, UINT16 usFrame)
{
    if (!pObject || !pFrame || usFrame >= pObject->usNumberOfFrames)
    {
        return false;
    }
    *pFrame = pObject->pFrames[usFrame];
    return true;
}

bool GetVideoObjectFrameInfoById(UINT32 uiId, ImageFrame* pFrame, UINT16 usFrame)
{
    VideoObject* pObject = nullptr;
    return GetVideoObjectById(&pObject, uiId) && GetVideoObjectFrameInfo(pObject, pFrame, usFrame);
}

bool GetVideoObjectFrameSize(UINT32 uiId, UINT16 usFrame, UINT16* pusWidth, UINT16* pusHeight)
{
    ImageFrame frame;
    if (!GetVideoObjectFrameInfoById(uiId, &frame, usFrame))
    {
        return false;
    }
    *pusWidth = frame.usWidth;
    *pusHeight = frame.usHeight;
    return true;
}

bool CopyVideoObjectPalette16BPP(UINT32 uiId, UINT16* pPalette16)
{
    VideoObject* pObject = nullptr;
    if (!GetVideoObjectById(&pObject, uiId) || !pObject->pPalette16 || !pPalette16)
    {
        return false;
    }
    std::memcpy(pPalette16, pObject->pPalette16, 256 * sizeof(UINT16));
    return true;
}
