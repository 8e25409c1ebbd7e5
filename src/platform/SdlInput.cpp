/*
 * Turns SDL key, motion and button events into calls of the keyboard and mouse hook procedures,
 * and wheel events into message parameters. TranslateSdlInputEvent sorts the events; keys go
 * through the scancode lookup, while pointer events get a message number and are moved from window
 * to screen coordinates. Nothing reaches the hooks while they are not installed. The wheel takes a
 * separate path: SdlWheelToMessage only fills in two values, using the button, modifier and
 * position state kept on the hook side.
 */
#include "platform/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Input.h"

namespace
{
// One row of the lookup table. The extended flag separates keys that share a code: Return and
// keypad Enter are both 13, and only the latter is extended.
struct ScancodeEntry
{
    SDL_Scancode scancode;
    UINT8 uiKeyCode;
    bool fExtended;
};

// Keys whose codes do not follow from a run of scancodes. The keypad keys
// get their own codes directly, whatever the Num Lock state; its Enter is the
// extended Return, as on the original keyboard.
constexpr ScancodeEntry s_scancodeTable[] = {
    {SDL_SCANCODE_RETURN, 13, false},
    {SDL_SCANCODE_ESCAPE, 27, false},
    {SDL_SCANCODE_BACKSPACE, 8, false},
    {SDL_SCANCODE_TAB, 9, false},
    {SDL_SCANCODE_SPACE, 32, false},
    {SDL_SCANCODE_MINUS, 189, false},
    {SDL_SCANCODE_EQUALS, 187, false},
    {SDL_SCANCODE_LEFTBRACKET, 219, false},
    {SDL_SCANCODE_RIGHTBRACKET, 221, false},
    {SDL_SCANCODE_BACKSLASH, 220, false},
    {SDL_SCANCODE_NONUSHASH, 220, false},
    {SDL_SCANCODE_SEMICOLON, 186, false},
    {SDL_SCANCODE_APOSTROPHE, 222, false},
    {SDL_SCANCODE_GRAVE, 192, false},
    {SDL_SCANCODE_COMMA, 188, false},
    {SDL_SCANCODE_PERIOD, 190, false},
    {SDL_SCANCODE_SLASH, 191, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, false},
    {SDL_SCANCODE_CAPSLOCK, 20, false},
    {SDL_SCANCODE_PRINTSCREEN, 44, true},
    {SDL_SCANCODE_SCROLLLOCK, 145, false},
    {SDL_SCANCODE_PAUSE, 19, false},
    {SDL_SCANCODE_INSERT, 45, true},
    {SDL_SCANCODE_HOME, 36, true},
    {SDL_SCANCODE_PAGEUP, 33, true},
    {SDL_SCANCODE_DELETE, 46, true},
    {SDL_SCANCODE_END, 35, true},
    {SDL_SCANCODE_PAGEDOWN, 34, true},
    {SDL_SCANCODE_RIGHT, 39, true},
    {SDL_SCANCODE_LEFT, 37, true},
    {SDL_SCANCODE_DOWN, 40, true},
    {SDL_SCANCODE_UP, 38, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144, true},
    {SDL_SCANCODE_KP_DIVIDE, 111, true},
    {SDL_SCANCODE_KP_MULTIPLY, 106, false},
    {SDL_SCANCODE_KP_MINUS, 109, false},
    {SDL_SCANCODE_KP_PLUS, 107, false},
    {SDL_SCANCODE_KP_ENTER, 13, true},
    {SDL_SCANCODE_KP_0, 96, false},
    {SDL_SCANCODE_KP_PERIOD, 110, false},
    {SDL_SCANCODE_APPLICATION, 93, true},
    {SDL_SCANCODE_LCTRL, 17, false},
    {SDL_SCANCODE_LSHIFT, 16, false},
    {SDL_SCANCODE_LALT, 18, false},
    {SDL_SCANCODE_LGUI, 91, true},
    {SDL_SCANCODE_RCTRL, 17, true},
    {SDL_SCANCODE_RSHIFT, 16, false},
    {SDL_SCANCODE_RALT, 18, true},
    {SDL_SCANCODE_RGUI, 92, true},
};

// The mouse hook's message for an SDL button; 0 for none.
UINT32 ButtonMessage(UINT8 uiButton, bool fDown)
{
    // Both side buttons yield the same message, so the hook cannot tell them apart.
    switch (uiButton)
    {
    case SDL_BUTTON_LEFT:
        return fDown ? MSG_LBUTTONDOWN : MSG_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return fDown ? MSG_RBUTTONDOWN : MSG_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return fDown ? MSG_MBUTTONDOWN : MSG_MBUTTONUP;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        return fDown ? MSG_XBUTTONDOWN : MSG_XBUTTONUP;
    default:
        return 0;
    }
}

// SDL reports the pointer relative to the window; the hook wants it on the
// screen, where the client rectangle lives.
void WindowToScreen(INT32 iWindowX, INT32 iWindowY, INT32& iScreenX, INT32& iScreenY)
{
    // Without a host the client area is taken to start at (0, 0), so window coordinates pass
    // through unchanged. With a client area at (100, 50), window point (10, 20) becomes (110, 70).
    ScreenRect client{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (InputHost* pHost = GetInputHost())
        client = pHost->GetClientScreenRect();
    iScreenX = client.iLeft + iWindowX;
    iScreenY = client.iTop + iWindowY;
}

// Keys without a code are dropped here and never reach the hook.
void TranslateKey(const SDL_KeyboardEvent& key)
{
    SdlKeyCode code = SdlScancodeToKeyCode(key.keysym.scancode);
    if (code.uiKeyCode == 0)
        return;
    // A first press carries neither state flag, an automatic repeat carries "was down", and a
    // release carries "released" and "was down". That is how the hook can tell a held key from a
    // new press.
    UINT32 uiFlags = code.fExtended ? KEY_FLAG_EXTENDED : 0;
    if (key.type == SDL_KEYUP)
        uiFlags |= KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN;
    else if (key.repeat != 0)
        uiFlags |= KEY_FLAG_WAS_DOWN;
    KeyboardHookProc(0, code.uiKeyCode, uiFlags);
}

// Message 0, which ButtonMessage gives for an unknown button, ends here without a hook call.
void TranslateMouse(UINT32 uiMessage, INT32 iWindowX, INT32 iWindowY)
{
    if (uiMessage == 0)
        return;
    INT32 iScreenX = 0;
    INT32 iScreenY = 0;
    WindowToScreen(iWindowX, iWindowY, iScreenX, iScreenY);
    MouseHookProc(0, uiMessage, iScreenX, iScreenY);
}
} // namespace

// Tries the runs of consecutive scancodes first and then searches the table; a scancode in neither
// yields code 0. The codes in the runs are computed by offset, so each run must be unbroken on
// both sides.
SdlKeyCode SdlScancodeToKeyCode(INT32 iScancode)
{
    if (iScancode >= SDL_SCANCODE_A && iScancode <= SDL_SCANCODE_Z)
        return {static_cast<UINT32>('A' + iScancode - SDL_SCANCODE_A), false};
    if (iScancode >= SDL_SCANCODE_1 && iScancode <= SDL_SCANCODE_9)
        return {static_cast<UINT32>('1' + iScancode - SDL_SCANCODE_1), false};
    // SDL places 0 after 9, whereas its character code comes before '1', so it cannot join the run
    // above.
    if (iScancode == SDL_SCANCODE_0)
        return {'0', false};
    if (iScancode >= SDL_SCANCODE_F1 && iScancode <= SDL_SCANCODE_F12)
        return {static_cast<UINT32>(112 + iScancode - SDL_SCANCODE_F1), false};
    // F13 to F24 need their own run because their scancodes do not follow F12 directly, although
    // the key codes do: F12 is 123 and F13 is 124.
    if (iScancode >= SDL_SCANCODE_F13 && iScancode <= SDL_SCANCODE_F24)
        return {static_cast<UINT32>(124 + iScancode - SDL_SCANCODE_F13), false};
    // Keypad 7 gives 97 + 6 = 103. Keypad 0 comes after 9 in SDL's order and is therefore found in
    // the table, as 96.
    if (iScancode >= SDL_SCANCODE_KP_1 && iScancode <= SDL_SCANCODE_KP_9)
        return {static_cast<UINT32>(97 + iScancode - SDL_SCANCODE_KP_1), false};
    for (const ScancodeEntry& entry : s_scancodeTable)
        if (entry.scancode == iScancode)
            return {entry.uiKeyCode, entry.fExtended};
    return {0, false};
}

// The result tells whether the event is of a kind handled here, not whether a hook was called: it
// is also true for an unknown key or while the hooks are not installed.
bool TranslateSdlInputEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (AreInputHooksInstalled())
            TranslateKey(event.key);
        return true;
    case SDL_MOUSEMOTION:
        if (AreInputHooksInstalled())
            TranslateMouse(MSG_MOUSEMOVE, event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (AreInputHooksInstalled())
            TranslateMouse(ButtonMessage(event.button.button, event.type == SDL_MOUSEBUTTONDOWN),
                           event.button.x, event.button.y);
        return true;
    default:
        return false;
    }
}

void SdlWheelToMessage(const SDL_MouseWheelEvent& wheel, UINT32& wParam, UINT32& lParam)
{
    // SDL reverses the sign for a flipped wheel; negating it again gives one meaning to the
    // direction.
    INT32 iNotches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        iNotches = -iNotches;
    // The delta travels in 16 bits: a wild spin is cut to whole notches.
    constexpr INT32 MAX_NOTCHES = INT16_MAX / WHEEL_DELTA;
    // The limit is 32767 / 120 = 273 notches, so 300 notches become 273 and a delta of 32760.
    // Without the cut, 300 * 120 = 36000 would turn negative in 16 bits.
    iNotches = std::clamp(iNotches, -MAX_NOTCHES, MAX_NOTCHES);
    INT32 iDelta = iNotches * WHEEL_DELTA;

    // The key-state bits of a wheel message: buttons, Shift, Ctrl.
    UINT32 uiKeyState = (fLeftButtonDown ? 0x01u : 0) | (fRightButtonDown ? 0x02u : 0) |
                        (fShiftDown ? 0x04u : 0) | (fCtrlDown ? 0x08u : 0);
    // The cast to 16 bits before widening keeps a negative delta's sign bits inside the high word:
    // one notch back is -120, or 0xFF88, giving 0xFF880000 plus the key state.
    wParam = (static_cast<UINT32>(static_cast<UINT16>(iDelta)) << 16) | uiKeyState;

    // The position is the one the mouse hook last kept, not one taken from the wheel event.
    INT32 x = 0;
    INT32 y = 0;
    GetHookMousePosition(x, y);
    lParam = MakeEventPosition(x, y);
}
