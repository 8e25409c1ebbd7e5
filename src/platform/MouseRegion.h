#pragma once
// Mouse regions: rectangles of the 640x480 screen that are told when the
// mouse enters, moves in and leaves them and when buttons go down, up or
// repeat over them. They lie in one list, highest priority first, ending in a
// base region that covers everything; the first enabled region under the
// mouse gets each event. The records belong to their callers.

#include "platform/Types.h"

struct MouseRegion;
using MouseCallback = void (*)(MouseRegion* pRegion, UINT32 uiReason);

struct MouseRegion
{
    UINT16 usId;
    INT8 bPriority;
    UINT32 uiFlags;
    INT16 sLeft; // all four edges are inside
    INT16 sTop;
    INT16 sRight;
    INT16 sBottom;
    UINT16 usMouseX; // last position seen inside
    UINT16 usMouseY;
    UINT16 usRelativeX; // that position from left, top
    UINT16 usRelativeY;
    UINT16 usButtonState; // MOUSE_REGION_LEFT_HELD | MOUSE_REGION_RIGHT_HELD
    UINT16 usCursor;      // MOUSE_REGION_NO_CURSOR for none
    MouseCallback pMoveCallback;
    MouseCallback pButtonCallback;
    UINT32 uiUserData[4];
    INT16 sHelpCountdown; // milliseconds before the help text shows
    WCHAR16* pHelpText;   // heap copy owned by a defined region
    UINT32 uiReserved;
    MouseRegion* pNext;
    MouseRegion* pPrev;
};

// uiFlags
inline constexpr UINT32 MOUSE_REGION_INSIDE = 0x01;
inline constexpr UINT32 MOUSE_REGION_HAS_CURSOR = 0x02;
inline constexpr UINT32 MOUSE_REGION_HAS_MOVE_CALLBACK = 0x04;
inline constexpr UINT32 MOUSE_REGION_HAS_BUTTON_CALLBACK = 0x08;
inline constexpr UINT32 MOUSE_REGION_DEFINED = 0x10;
inline constexpr UINT32 MOUSE_REGION_ENABLED = 0x40;
inline constexpr UINT32 MOUSE_REGION_HELP_SHOWN = 0x80;
inline constexpr UINT32 MOUSE_REGION_HELP_STARTED = 0x400;

inline constexpr UINT16 MOUSE_REGION_LEFT_HELD = 0x01;
inline constexpr UINT16 MOUSE_REGION_RIGHT_HELD = 0x02;
inline constexpr UINT16 MOUSE_REGION_NO_CURSOR = 0xFFFE;

// Reasons of the move callback.
inline constexpr UINT32 MOUSE_REASON_MOVE = 0x02;
inline constexpr UINT32 MOUSE_REASON_LOST_MOUSE = 0x40;
inline constexpr UINT32 MOUSE_REASON_GAIN_MOUSE = 0x80;
// Reasons of the button callback.
inline constexpr UINT32 MOUSE_REASON_LBUTTON_DOWN = 0x04;
inline constexpr UINT32 MOUSE_REASON_LBUTTON_UP = 0x08;
inline constexpr UINT32 MOUSE_REASON_RBUTTON_DOWN = 0x10;
inline constexpr UINT32 MOUSE_REASON_RBUTTON_UP = 0x20;
inline constexpr UINT32 MOUSE_REASON_LBUTTON_REPEAT = 0x100;
inline constexpr UINT32 MOUSE_REASON_RBUTTON_REPEAT = 0x200;
inline constexpr UINT32 MOUSE_REASON_LBUTTON_DBL_CLK = 0x404;

inline constexpr UINT32 MOUSE_REGION_DOUBLE_CLICK_TIME = 400;
inline constexpr UINT16 MOUSE_REGION_DEFAULT_HELP_DELAY = 600;

// What the regions need of the overlay layer (the help box) and of the
// cursor; implemented above the platform, faked in tests. Without a host no
// help box is shown.
class MouseRegionHost
{
  public:
    virtual ~MouseRegionHost() = default;
    // Makes the help box for the text, only when none is shown.
    virtual void CreateOverlayImage(const WCHAR16* pText) = 0;
    // The size of the help box shown (0, 0 without one).
    virtual void GetOverlayImageSize(INT32& iWidth, INT32& iHeight) = 0;
    virtual void SetNodeListOffset(INT32 x, INT32 y) = 0;
    // Hides the help box.
    virtual void FlushOverlayNodeList() = 0;
    // The cursor hook; region cursors change nothing unless a host wants them.
    virtual bool SetRegionCursor(UINT32 uiCursor)
    {
        (void)uiCursor;
        return false;
    }
};
void SetMouseRegionHost(MouseRegionHost* pHost);
// The installed host, null for none; the game's own regions show their help
// boxes through the same overlay.
MouseRegionHost* GetMouseRegionHost();

bool InitMouseRegions();
void ShutdownMouseRegions();

void DefineMouseRegion(MouseRegion* pRegion, INT16 sLeft, INT16 sTop, INT16 sRight, INT16 sBottom,
                       INT8 bPriority, UINT16 usCursor, MouseCallback pMoveCallback,
                       MouseCallback pButtonCallback);
void RemoveMouseRegion(MouseRegion* pRegion);
void UnlinkMouseRegion(MouseRegion* pRegion);
void EnableMouseRegion(MouseRegion* pRegion);
void DisableMouseRegion(MouseRegion* pRegion);
void SetMouseRegionUserData(MouseRegion* pRegion, INT32 iIndex, UINT32 uiValue);
UINT32 GetMouseRegionUserData(const MouseRegion* pRegion, INT32 iIndex);

// 0: captured now; 1: a capture was already active; 2: not in the list.
INT32 CaptureMouseRegion(MouseRegion* pRegion);
void ReleaseMouseRegionCapture(MouseRegion* pRegion);
inline void ReleaseMouseRegion(MouseRegion* pRegion)
{
    ReleaseMouseRegionCapture(pRegion);
}

void SetMouseRegionHelpText(MouseRegion* pRegion, const WCHAR16* pText);
void SetMouseRegionHelpDelay(UINT16 usMilliseconds);
void EnableMouseRegionHelp();
void DisableMouseRegionHelp();
bool IsMouseRegionHelpEnabled();
UINT16 GetMouseRegionHelpDelay();
void ClearMouseRegionButtonHeld();

// One mouse event of the input queue's types at (x, y).
void MouseRegionHandleEvent(UINT16 usType, INT32 x, INT32 y, bool fLeftHeld, bool fRightHeld);
// The per-frame help timing.
void UpdateMouseRegionHelp();

// For callers and tests that look at the list.
bool IsMouseRegionLinked(const MouseRegion* pRegion);
MouseRegion* GetMouseRegionUnderMouse();
