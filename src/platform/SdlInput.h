#pragma once
// SDL's keyboard and mouse events, turned into the messages the input hooks
// take: Windows virtual-key codes with the extended-key flag, and mouse
// messages at the pointer's screen position.

#include "platform/Types.h"

union SDL_Event;
struct SDL_MouseWheelEvent;

// What a physical key is to the keyboard hook; key code 0 for a key the game
// does not know.
struct SdlKeyCode
{
    UINT32 uiKeyCode;
    bool fExtended;
};
SdlKeyCode SdlScancodeToKeyCode(INT32 iScancode);

// Hands a key, mouse-motion or mouse-button event to the hooks (while they
// are installed) and returns true; false for every other event, the wheel
// included: the window procedure queues the wheel itself.
bool TranslateSdlInputEvent(const SDL_Event& event);

// The wheel message a wheel event stands for: wParam carries the delta (120
// a notch, positive away from the player) in its high word and the held
// buttons and modifiers in its low word; lParam is the mouse position in
// 640x480 game pixels, (y << 16) | x.
void SdlWheelToMessage(const SDL_MouseWheelEvent& wheel, UINT32& wParam, UINT32& lParam);
