#pragma once
// A key event in the display server's queue for the focused window, as a key
// pressed on the game's window would come.

#include <gtest/gtest.h>

#include <SDL.h>

namespace e2e
{
inline void PushWindowKey(Uint32 uiType, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = uiType;
    event.key.type = uiType;
    event.key.state = uiType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
} // namespace e2e
