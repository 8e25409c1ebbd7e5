#pragma once
// Small services every screen uses: requesting the next screen, choosing the
// mouse cursor (an item carried on it included), passing character redraws
// and messages to whichever screen is current, and the text colour of a
// party member.
//
// The cursor picture, its mesh and the frame buffer's clearing belong to the
// 3D layer; the interface reaches them through the ScreenDevice that the
// composition root installs.

#include "platform/Types.h"

struct VideoObject;
class dvTextureAnim;

inline constexpr INT32 NORMAL_CURSOR = -1;
inline constexpr INT32 ITEM_CURSOR = 7;
inline constexpr INT32 TEXT_CURSOR = 8;
inline constexpr INT32 CURSOR_COUNT = 17;
inline constexpr UINT32 CURSOR_FRAME_MS = 250;

// What the interface asks of the 3D layer.
struct ScreenDevice
{
    bool (*SetMouseCursorFromVideoObject)(VideoObject* pObject, UINT16 usFrame, INT32 iHotX,
                                          INT32 iHotY) = nullptr;
    bool (*BlitImageToCursor)(VideoObject* pObject, UINT16 usFrame, INT32 x, INT32 y) = nullptr;
    void (*RefreshMouseCursor)() = nullptr;
    bool (*SetMouseCursorSize)(INT32 iWidth, INT32 iHeight) = nullptr;
    // None gives the cursor mesh its default texture.
    void (*SetCursorTexture)(dvTextureAnim* pTexture) = nullptr;
    void (*RestartTextureAnim)(dvTextureAnim* pTexture, INT32 iFrame) = nullptr;
    void (*MoveMouseCursor)(INT32 iHotX, INT32 iHotY) = nullptr;
    void (*ClearFrameBufferRect)(INT32 x1, INT32 y1, INT32 x2, INT32 y2) = nullptr;
};
// The composition root sets every routine (MissingScreenDeviceRoutine names
// one left unset; the game does not start then). One unset reports the
// missing seam and does nothing.
void SetScreenDevice(const ScreenDevice& device);
const char* MissingScreenDeviceRoutine(const ScreenDevice& device);
const ScreenDevice& GetScreenDevice();

// One cursor: its picture in the image table, the animated texture the main
// game screen makes of it while it is loaded (none until then), its frame
// count, and the size and hot spot that come with the texture.
struct CursorTableEntry
{
    INT32 iImage; // NO_IMAGE for the item cursor
    dvTextureAnim* pTexture;
    INT32 iFrames;
    UINT16 usWidth;
    UINT16 usHeight;
    UINT16 usHotX;
    UINT16 usHotY;
};
CursorTableEntry& CursorTable(INT32 iCursor);
// Forgets every texture (the main game screen released them).
void ResetCursorTable();

// ---- screen requests
void SetPendingScreen(INT32 iScreenId);
void FlagScreenExit();
bool ScreenChangePending();
// The requested screen, else the one the end of the current screen brings
// back, else NO_SCREEN.
INT32 GetPendingScreen();

// ---- the cursor
void SetCurrentCursor(INT32 iCursor);
void RestoreCursor();
void ApplyCursor();
// The main game screen's per-frame step of an animated cursor: the next
// frame once it is due.
void UpdateCursorAnimation();
INT32 GetTextCursor();
void SetItemCursor(INT32 iOverlayImage);
void ClearItemCursor();

// ---- requests passed to the current screen
void FlagCharDisplayDirty(INT32 iSlot);
void ShowScreenMessage(const char16_t* wzText);
// The text palette of a party member's messages by portrait byte.
UINT32 PortraitTextColour(UINT8 ubPortrait);
