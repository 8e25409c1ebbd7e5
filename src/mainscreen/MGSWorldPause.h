#pragma once
// The pause key's pause of the world with its banner and view capture, and
// the full-screen fade that hides the passing of time while the party rests
// (darken, show the camping picture, and back to the 3D view at the end).

#include "platform/Types.h"

struct InputEvent;
struct ScreenRegion;

inline constexpr UINT32 TIME_FADE_MS = 500;
inline constexpr UINT32 IMAGE_PAUSED_BANNER = 169;
inline constexpr UINT32 IMAGE_CAMPING = 480;

void MGSTogglePauseWorld();
void MGSDrawPausedBanner();
// Callback of the view's blocking region: clicks and bound keys resume the
// pause and break off a rest.
bool MGSViewBlockCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
// Gives the blocking region its callback (the screen's Load).
void MGSInstallViewBlock();

// The time fade: the node made transparent, then darkened by the toggle.
void MGSStartTimeFade();
void MGSToggleTimeFade();
// One frame of the fade; true when a fade towards transparency ended.
bool MGSStepTimeFade();
// The fade and the camping picture released (the end of a rest).
void MGSReleaseTimeFade();

// The fade's state, for the screen's tests.
bool MGSTimeFadeExists();
float MGSTimeFadeOpacity();
bool MGSTimeFadeDarkening();
bool MGSRestPictureShown();
