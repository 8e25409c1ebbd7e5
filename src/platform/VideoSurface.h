#pragma once
// The surface table: 8- and 16-bit pixel surfaces addressed by id. Listed
// surfaces get even ids from 2; -14 is the video device's 640x480 frame
// buffer and -13 its mouse-cursor buffer (lock and unlock only); -16 and -15
// never name a surface.

#include "platform/Blitters.h"
#include "platform/DirectDrawCalls.h"
#include "platform/StackQueue.h"
#include "platform/Types.h"

struct VideoObject;

inline constexpr INT32 FRAME_BUFFER = -14;
inline constexpr INT32 MOUSE_BUFFER = -13;
inline constexpr INT32 RESERVED_SURFACE_A = -16;
inline constexpr INT32 NO_SURFACE = -15;

// VideoSurface::fFlags.
inline constexpr UINT32 VSURFACE_VIDEO_MEM = 0x02;
inline constexpr UINT32 VSURFACE_SYSTEM_MEM = 0x04;

// VideoSurfaceDesc::fCreateFlags.
inline constexpr UINT32 VSURFACE_CREATE_VIDEOMEM = 0x02;
inline constexpr UINT32 VSURFACE_CREATE_FROMFILE = 0x40;
// The largest surface made: 16 M pixels (32 MB at 16 bits), far above any
// picture of the game, so that no size field can ask for gigabytes.
inline constexpr UINT64 VSURFACE_MAX_PIXELS = 4096u * 4096u;

// BltVideoSurface flags.
inline constexpr UINT32 VS_BLT_SRCREGION = 0x10;
inline constexpr UINT32 VS_BLT_COLORFILL = 0x20;
inline constexpr UINT32 VS_BLT_SRCSUBRECT = 0x40;
inline constexpr UINT32 VS_BLT_DESTREGION = 0x80;
inline constexpr UINT32 VS_BLT_COLORFILLRECT = 0x100;
inline constexpr UINT32 VS_BLT_MIRROR = 0x1000;

// A region of a surface: a rectangle (right and bottom exclusive) and data
// of its owner.
struct VideoSurfaceRegion
{
    INT32 iLeft;
    INT32 iTop;
    INT32 iRight;
    INT32 iBottom;
    UINT8 ubOwnerData[12];
};
static_assert(sizeof(VideoSurfaceRegion) == 28);

struct VideoSurface
{
    UINT16 usHeight;
    UINT16 usWidth;
    UINT8 ubBitDepth;
    DDSurface* pSurfaceData;
    DDSurface* pSurfaceData1; // the first interface; none for the frame buffer
    UINT32 fFlags;
    DDPalette* pPalette;
    UINT16* pPalette16;
    UINT32 uiColorKey;
    ElementQueue pRegions;
};

struct VideoSurfaceDesc
{
    UINT32 fCreateFlags;
    char zFileName[IMAGE_FILE_NAME_SIZE];
    UINT16 usWidth;
    UINT16 usHeight;
    UINT8 ubBitDepth;
};

struct BltParams
{
    UINT32 uiFillColor;
    ClipRect srcRect;
    ClipRect destRect;
    UINT16 usDestRegion;
};

bool InitializeVideoSurfaces();
bool ShutdownVideoSurfaces();
bool RestoreVideoSurfaces();
bool AddVideoSurface(const VideoSurfaceDesc* pDesc, INT32* piId);
bool CreateVideoSurfaceFromFrame(UINT32 uiObjectId, UINT16 usFrame, INT32* piId);
bool DeleteVideoSurface(INT32 iId);
bool GetVideoSurface(VideoSurface** ppSurface, INT32 iId);
// Pitch in bytes; NULL when the id names no lockable surface or the lock is
// refused. The caller unlocks.
UINT8* LockVideoSurface(INT32 iId, UINT32* puiPitch);
void UnlockVideoSurface(INT32 iId);
bool SetVideoSurfaceColorKey(INT32 iId, UINT32 uiColour);
bool BltVideoSurface(INT32 iDestId, INT32 iSourceId, UINT16 usRegion, INT32 iX, INT32 iY,
                     UINT32 fFlags, const BltParams* pParams);
bool ColorFillVideoSurface(INT32 iId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                           UINT16 usColour);
bool TileFillVideoSurfaceRect(INT32 iId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                              VideoObject* pObject, UINT16 usFrame, INT32 iPhaseX, INT32 iPhaseY);
bool ShadowVideoSurfaceRect(INT32 iId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom);

// Builds a surface without listing it.
VideoSurface* CreateVideoSurface(const VideoSurfaceDesc* pDesc);
// The whole area of a lockable surface (0, 0, width, height); false for an
// id that names none.
bool GetSurfaceBounds(INT32 iId, ClipRect* pBounds);
// The global clip rectangle cut to the surface, for drawing into it; false
// when nothing is left.
bool SurfaceClipBounds(INT32 iId, ClipRect* pBounds);
