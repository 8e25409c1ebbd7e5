#pragma once
// Keyboard and mouse input: the two hook procedures that turn raw key and
// mouse messages into time-stamped InputEvents, the 256-event ring the
// screens read from, the held-key and held-button state, the key-to-character
// tables and a few wide-character helpers.
//
// The hooks are fed by the SDL layer (platform/SdlInput.h); what they need of
// the main window comes through InputHost, which the video layer implements.

#include "platform/Types.h"

// ---- the event record ----------------------------------------------------
struct InputEvent
{
    UINT32 uiTime;      // tick count when queued
    UINT16 usModifiers; // SHIFT_DOWN | CTRL_DOWN | ALT_DOWN
    UINT16 usType;      // one event type bit
    UINT32 uiParameter; // key code; wheel wParam; 0 for mouse events
    UINT32 uiPosition;  // (y << 16) | x
};
static_assert(sizeof(InputEvent) == 16);

inline constexpr UINT16 SHIFT_DOWN = 0x01;
inline constexpr UINT16 CTRL_DOWN = 0x02;
inline constexpr UINT16 ALT_DOWN = 0x04;

inline constexpr UINT16 KEY_DOWN = 0x0001;
inline constexpr UINT16 KEY_UP = 0x0002;
inline constexpr UINT16 KEY_REPEAT = 0x0004;
inline constexpr UINT16 LEFT_BUTTON_DOWN = 0x0008;
inline constexpr UINT16 LEFT_BUTTON_UP = 0x0010;
inline constexpr UINT16 LEFT_BUTTON_DBL_CLK = 0x0020;
inline constexpr UINT16 LEFT_BUTTON_REPEAT = 0x0040;
inline constexpr UINT16 RIGHT_BUTTON_DOWN = 0x0080;
inline constexpr UINT16 RIGHT_BUTTON_UP = 0x0100;
inline constexpr UINT16 RIGHT_BUTTON_REPEAT = 0x0200;
inline constexpr UINT16 MOUSE_POS = 0x0400;
inline constexpr UINT16 MOUSE_WHEEL = 0x0800;

inline constexpr UINT32 INPUT_QUEUE_SIZE = 256;
inline constexpr UINT32 DOUBLE_CLICK_TIME = 300;   // between two left releases
inline constexpr UINT32 BUTTON_REPEAT_DELAY = 250; // press to first repeat
inline constexpr UINT32 BUTTON_REPEAT_PERIOD = 50; // between repeats
inline constexpr INT32 WHEEL_DELTA = 120;          // one wheel notch

inline constexpr UINT32 MakeEventPosition(INT32 x, INT32 y)
{
    return (static_cast<UINT32>(y & 0xFFFF) << 16) | static_cast<UINT32>(x & 0xFFFF);
}
inline constexpr INT32 EventPositionX(UINT32 uiPosition)
{
    return uiPosition & 0xFFFF;
}
inline constexpr INT32 EventPositionY(UINT32 uiPosition)
{
    return uiPosition >> 16;
}

// ---- virtual-key codes the input code itself treats specially -------------
inline constexpr UINT32 VK_CODE_TAB = 9;
inline constexpr UINT32 VK_CODE_CLEAR = 12; // keypad 5 without Num Lock
inline constexpr UINT32 VK_CODE_RETURN = 13;
inline constexpr UINT32 VK_CODE_SHIFT = 16;
inline constexpr UINT32 VK_CODE_CONTROL = 17;
inline constexpr UINT32 VK_CODE_MENU = 18;     // Alt
inline constexpr UINT32 VK_CODE_SNAPSHOT = 44; // Print Screen
inline constexpr UINT32 VK_CODE_NUMPAD0 = 96;
inline constexpr UINT32 VK_CODE_NUMPAD_ENTER = 108;

// Key flags as the keyboard hook receives them.
inline constexpr UINT32 KEY_FLAG_EXTENDED = 1u << 24;
inline constexpr UINT32 KEY_FLAG_WAS_DOWN = 1u << 30;
inline constexpr UINT32 KEY_FLAG_RELEASED = 1u << 31;

// Mouse messages as the mouse hook receives them.
inline constexpr UINT32 MSG_NCLBUTTONDOWN = 161; // on the window frame
inline constexpr UINT32 MSG_NCLBUTTONUP = 162;
inline constexpr UINT32 MSG_MOUSEMOVE = 512;
inline constexpr UINT32 MSG_LBUTTONDOWN = 513;
inline constexpr UINT32 MSG_LBUTTONUP = 514;
inline constexpr UINT32 MSG_LBUTTONDBLCLK = 515;
inline constexpr UINT32 MSG_RBUTTONDOWN = 516;
inline constexpr UINT32 MSG_RBUTTONUP = 517;
inline constexpr UINT32 MSG_MBUTTONDOWN = 519;
inline constexpr UINT32 MSG_MBUTTONUP = 520;
inline constexpr UINT32 MSG_MOUSEWHEEL = 522;
inline constexpr UINT32 MSG_XBUTTONDOWN = 523;
inline constexpr UINT32 MSG_XBUTTONUP = 524;

// ---- what the input code needs of the main window ------------------------
// A rectangle in screen coordinates, right and bottom exclusive.
struct ScreenRect
{
    INT32 iLeft;
    INT32 iTop;
    INT32 iRight;
    INT32 iBottom;
};

// Implemented by the video layer; tests install fakes. Without a host the
// game runs full screen on a 640x480 screen at the origin.
class InputHost
{
  public:
    virtual ~InputHost() = default;
    virtual bool IsFullScreen() = 0;
    // The main window's client area in screen coordinates.
    virtual ScreenRect GetClientScreenRect() = 0;
    // Where the 640x480 picture is shown, in screen coordinates; pointer
    // positions are scaled from it. The whole client area unless the video
    // layer letterboxes the picture.
    virtual ScreenRect GetGameScreenRect() { return GetClientScreenRect(); }
    // The game's mouse point (cursor position plus hot spot).
    virtual void GetMousePosition(INT32& x, INT32& y);
    virtual void MinimizeMainWindow() = 0;
    virtual void RequestScreenshot() = 0;
    virtual void ReleaseCursorClip() = 0;
};

// Null removes the host.
void SetInputHost(InputHost* pHost);
InputHost* GetInputHost();

// The last position the mouse hook stored, in 640x480 game pixels.
void GetHookMousePosition(INT32& x, INT32& y);

// The shell's active flag: while it is clear the hooks pass every message on
// and queue nothing.
void SetApplicationActive(bool fActive);
bool IsApplicationActive();

// ---- state other code reads -----------------------------------------------
extern bool gfKeyState[256]; // true between a key's down and up events
extern bool fShiftDown;
extern bool fCtrlDown;
extern bool fAltDown;
extern bool fLeftButtonDown;
extern bool fRightButtonDown;
extern bool gfQueueMouseMoves; // queue MOUSE_POS events (off at start)
// Other names by which callers know the same flags.
extern bool& gfControlHeld;
extern bool& fQueueMouseMoves;

// ---- operations ---------------------------------------------------------
bool InitializeInput();
void ShutdownInput();
bool AreInputHooksInstalled();
// Whether the hooks took any key or mouse message in the last uiMilliseconds
// (false before the first one).
bool InputSeenWithin(UINT32 uiMilliseconds);

void QueueInputEvent(UINT16 usType, UINT32 uiParameter, UINT32 uiPosition);
bool GetInputEvent(InputEvent* pEvent);
void ReleaseCursorClip();
INT32 GetWheelNotches(UINT32 uiParameter);

// The hooks: hook code (negative passes the message on), message data.
// They return 1 when the message was taken, else the next hook's result.
INT32 KeyboardHookProc(INT32 iCode, UINT32 uiKeyCode, UINT32 uiKeyFlags);
// (x, y) is the pointer's position in screen coordinates.
INT32 MouseHookProc(INT32 iCode, UINT32 uiMessage, INT32 iScreenX, INT32 iScreenY);
// The key code the game sees for a raw key code and its flags.
UINT32 TranslateKeyCode(UINT32 uiKeyCode, UINT32 uiKeyFlags);

// ---- characters -------------------------------------------------------------
WCHAR16 KeyToCharacter(UINT32 uiKeyCode, UINT16 usModifiers);
UINT32 CharacterToKey(WCHAR16 wcCharacter);

bool IsUpperCaseLetter(WCHAR16 wc);
bool IsLowerCaseLetter(WCHAR16 wc);
bool IsPunctuation(WCHAR16 wc);
inline bool IsPunctuationCharacter(WCHAR16 wc)
{
    return IsPunctuation(wc);
}
WCHAR16 ToUpperCaseLetter(WCHAR16 wc);
WCHAR16 ToLowerCaseLetter(WCHAR16 wc);
// A null string compares as an empty one.
INT32 CompareWideNoCase(const WCHAR16* pA, const WCHAR16* pB);
INT32 CompareWideNoCaseN(const WCHAR16* pA, const WCHAR16* pB, UINT32 uiCount);
