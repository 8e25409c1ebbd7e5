#pragma once
// The 2D image table: every interface picture is an image id whose parts
// are files loaded on first use. The table itself is not built yet; until
// it is, these answer as not built (false, nothing drawn).

#include "platform/Types.h"

inline constexpr INT32 NO_IMAGE = -1;
inline constexpr UINT32 BLT_TRANSPARENT = 0x0002;

// Draws a frame of an image at (x, y) into a surface.
bool BltVideoObject(INT32 iSurface, INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                    UINT32 uiFlags, INT32 iExtra);
// The same, then the frame's rectangle is flagged for the screen update.
bool BltVideoObjectEx(INT32 iSurface, INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                      UINT32 uiFlags, INT32 iExtra);
bool GetVideoObjectSize(INT32 iImage, INT32 iPart, INT32 iFrame, INT32* piWidth, INT32* piHeight);
