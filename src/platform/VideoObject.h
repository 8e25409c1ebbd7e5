#pragma once
// Video objects: multi-frame 8-bit pictures (one DVCI image with its
// sub-images as frames) with their palette and 16-bit shade palettes, drawn
// frame by frame into 16-bit buffers. Listed objects have odd ids from 3.

#include "platform/ImageFile.h"
#include "platform/Types.h"

inline constexpr UINT32 VOBJ_SHADES_NOT_OWNED = 0x100;
inline constexpr int VOBJ_SHADE_SLOTS = 48;

// Video-object description flags.
inline constexpr UINT32 VOBJ_CREATE_FROMFILE = 0x40;
inline constexpr UINT32 VOBJ_CREATE_FROMIMAGE = 0x80;

// Frame blit flags.
inline constexpr UINT32 VOBJ_BLT_TRANSPARENT = 0x02;
inline constexpr UINT32 VOBJ_BLT_SHADOW = 0x200;
inline constexpr UINT32 VOBJ_BLT_MIRROR = 0x1000;

// Optional tables of the record; the platform frees them but never fills them.
struct VideoObjectExtraRecord
{
    UINT8* pBlock;
    UINT32 uiValues[3];
};
struct VideoObjectFrameExtra
{
    UINT8* pBlock;
};

struct VideoObject
{
    UINT32 fFlags;
    UINT32 uiPixelDataSize;
    PaletteEntry* pPalette;
    UINT32 uiReserved;
    UINT16* pPalette16;
    UINT8* pPixelData;
    ImageFrame* pFrames;
    VideoObjectExtraRecord* pExtraRecords;
    UINT16* pShades[VOBJ_SHADE_SLOTS];
    UINT16* pShadeCurrent;
    void* pCleared;
    UINT8* pTranslation8;
    UINT8* pTranslation8Second;
    VideoObjectFrameExtra* pFrameExtras;
    UINT16 usExtraRecordCount;
    UINT16 usNumberOfFrames;
    UINT8 ubBitDepth;
};

struct VideoObjectDesc
{
    UINT32 fCreateFlags;
    char zFileName[IMAGE_FILE_NAME_SIZE];
    Image* pImage;
};

bool InitializeVideoObjects();
void ShutdownVideoObjects();
bool VideoObjectsInitialized();
bool AddVideoObject(const VideoObjectDesc* pDesc, UINT32* puiId);
bool GetVideoObjectById(VideoObject** ppObject, UINT32 uiId);
bool DeleteVideoObject(UINT32 uiId);

// An object that no list holds (fonts and button images keep their own).
VideoObject* CreateVideoObject(const VideoObjectDesc* pDesc);
bool FreeVideoObject(VideoObject* pObject);

bool BltVideoObjectById(INT32 iSurfaceId, UINT32 uiObjectId, UINT16 usFrame, INT32 iX, INT32 iY,
                        UINT32 fFlags);
bool BltVideoObjectToSurface(INT32 iSurfaceId, VideoObject* pObject, UINT16 usFrame, INT32 iX,
                             INT32 iY, UINT32 fFlags);
// Draws into a locked 16-bit buffer (pitch in bytes), clipped to the global
// clip rectangle.
bool BltVideoObjectToBuffer(UINT8* pBuffer, UINT32 uiPitch, VideoObject* pObject, UINT16 usFrame,
                            INT32 iX, INT32 iY, UINT32 fFlags);

struct ClipRect;
// As BltVideoObjectToBuffer, clipped to pBounds (the global clip rectangle
// already cut to the destination) instead of the global clip rectangle.
bool BltVideoObjectToBufferIn(UINT8* pBuffer, UINT32 uiPitch, VideoObject* pObject, UINT16 usFrame,
                              INT32 iX, INT32 iY, UINT32 fFlags, const ClipRect& bounds);

bool BuildVideoObjectShades(VideoObject* pObject, UINT32 uiKind);
bool SetVideoObjectShade(VideoObject* pObject, UINT32 uiSlot);
bool GetVideoObjectPixel(UINT8* pubIndex, const VideoObject* pObject, UINT16 usFrame, UINT16 usX,
                         UINT16 usY);
bool GetVideoObjectFrameInfo(const VideoObject* pObject, ImageFrame* pFrame, UINT16 usFrame);
bool GetVideoObjectFrameInfoById(UINT32 uiId, ImageFrame* pFrame, UINT16 usFrame);
bool GetVideoObjectFrameSize(UINT32 uiId, UINT16 usFrame, UINT16* pusWidth, UINT16* pusHeight);
bool CopyVideoObjectPalette16BPP(UINT32 uiId, UINT16* pPalette16);

// Later subsystems name the id blit this way.
inline bool BltVideoObjectFromId(INT32 iSurfaceId, UINT32 uiObjectId, UINT16 usFrame, INT32 iX,
                                 INT32 iY, UINT32 fFlags)
{
    return BltVideoObjectById(iSurfaceId, uiObjectId, usFrame, iX, iY, fFlags);
}
