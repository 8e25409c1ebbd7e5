#pragma once
// The 2D image table: every interface picture is an image id whose parts are
// files, loaded on first use as platform video objects (multi-frame images)
// or video surfaces (single pictures) and kept until UnloadAllVideoObjects.
// Image id i, part p, frame f is file entry (first file of row i) + p and
// frame (first frame of row i) + f. Rows 491 and up and file entries 656 and
// up are filled at run time with the cursor images of the items.
//
// A file that cannot be loaded, a draw that fails and a delete that fails are
// data faults: they end the game through the assertion routine.

#include "platform/Types.h"

inline constexpr INT32 NO_IMAGE = -1;
inline constexpr UINT32 BLT_TRANSPARENT = 0x0002;

inline constexpr UINT32 IMAGE_FILE_ENTRIES = 1657;
inline constexpr UINT32 IMAGE_ROWS = 1492;
inline constexpr UINT32 BUILT_IN_FILE_ENTRIES = 656;
inline constexpr UINT32 BUILT_IN_IMAGE_ROWS = 491;
inline constexpr UINT32 ITEM_CURSOR_IMAGE_LIMIT = 1000;
inline constexpr UINT32 IMAGE_PATH_SIZE = 48;

inline constexpr INT32 IMAGE_CURSOR_SHEET = 0;
inline constexpr INT32 IMAGE_TEXT_PALETTES = 484;
inline constexpr UINT32 TEXT_PALETTE_PARTS = 15;

inline constexpr UINT32 IMAGE_KIND_OBJECT = 0;
inline constexpr UINT32 IMAGE_KIND_SURFACE = 1;

struct ImageFileEntry
{
    char zPath[IMAGE_PATH_SIZE];
    UINT32 uiKind;
    UINT8 fLoaded;
    UINT32 uiHandle; // the video object or surface id while loaded
};

struct ImageRow
{
    UINT32 uiFirstFile;
    UINT16 usFirstFrame;
    UINT16 usReserved; // always 0
};

struct VideoObject;

// The table as it stands (tests read its rows and entries).
const ImageFileEntry& ImageTableFile(UINT32 uiEntry);
const ImageRow& ImageTableRow(UINT32 uiImage);
// Back to the built-in table: item cursor rows and entries emptied, nothing
// marked loaded (the caller has unloaded what was).
void ResetImageTable();

bool LoadVideoObject(INT32 iImage, INT32 iPart);
// Draws a frame of an image at (x, y) into a surface.
bool BltVideoObject(INT32 iSurface, INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                    UINT32 uiFlags, INT32 iExtra);
// The same, then the frame's rectangle is flagged for the screen update.
bool BltVideoObjectEx(INT32 iSurface, INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                      UINT32 uiFlags, INT32 iExtra);
void InvalidateVideoObjectRect(INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                               UINT32 uiMode);
// The platform handle of a part; 0 when the image has no such part.
UINT32 GetVideoObjectImage(INT32 iImage, INT32 iPart);
UINT16 GetVideoObjectFrame(INT32 iImage);
// The platform record of a video-object part (and the row's first frame when
// asked); null for a surface.
VideoObject* GetVideoObjectPtr(INT32 iImage, INT32 iPart, UINT16* pusFirstFrame = nullptr);
// Answer only for video-object parts; a surface leaves the outputs alone.
bool GetVideoObjectSize(INT32 iImage, INT32 iPart, INT32 iFrame, INT32* piWidth, INT32* piHeight);
bool GetSubImageSize(INT32 iImage, INT32 iPart, INT32 iFrame, INT32* piWidth, INT32* piHeight);
// Copies (x1, y1)-(x2, y2) of the image's 8-bit surface into a 16-bit
// surface at (x, y) through the source's palette.
bool BltVideoObjectRect(INT32 iDestSurface, INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 iImage,
                        INT32 x, INT32 y);
UINT8* LockImageSurface(INT32 iImage, INT32 iPart, UINT32* puiPitch);
void UnlockImageSurface(INT32 iImage, INT32 iPart);
// A new 256-entry copy of a part's 16-bit palette (free with delete[]), null
// on failure.
UINT16* GetVideoObjectPalette(INT32 iImage, INT32 iPart);
void UnloadAllVideoObjects();
// At game shutdown, before the platform's video objects go: every loaded
// file deleted and the table back to its built-in rows, so that a later
// start in the same process loads afresh.
void ShutdownImageTable();

// The cursor images of the items: one record per item of the item database.
void ItemCursorCacheCreate(UINT32 uiItems);
void ItemCursorCacheDestroy();
// The image id of an item's cursor image, 0 (the cursor sheet) when none can
// be added.
INT32 GetItemCursorImage(INT32 iItemNo);
