#pragma once
// The main game screen's timed full-screen fades, the party's death and the
// end of the story. Everything runs inside the main game screen's frame.

#include "platform/Types.h"
#include "services/FrontEndServices.h"

inline constexpr INT32 FADE_TOWARDS = 0;
inline constexpr INT32 FADE_AWAY = 1;

void StartScreenFade(bool fWhite, INT32 iDirection, UINT32 uiDuration, ScreenFadeEnd pfnEnd,
                     bool fOnTop, bool fSelfRender);
// One fade step; true when the frame is finished (an end sequence owns it).
bool UpdateScreenFade();
void StartPartyDeadSequence();
void StartEndgameFade();
void UpdateEndSequence();
// The dark ending's movie entry: a 1 ms black fade that starts the end.
void StartDarkEndingFade();

// For tests: the running fade's opacity and whether an end sequence runs.
float ScreenFadeOpacity();
bool ScreenFadeRunning();
bool EndSequenceActive();
// Back to idle (a fresh game state).
void ResetScreenFade();
