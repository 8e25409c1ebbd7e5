#pragma once
// The interface's click and hover sounds. A scheme names a sound file for
// each of four sounds (0 enter a region, 1 leave it, 2 press, 3 release);
// the scheme on top of a small stack is in force, and a one-shot scheme
// overrides it for exactly the next sound (scheme 0, silence, is how a
// control keeps the next sound quiet).

#include "platform/Types.h"

inline constexpr UINT32 BUTTON_SOUND_ENTER = 0;
inline constexpr UINT32 BUTTON_SOUND_LEAVE = 1;
inline constexpr UINT32 BUTTON_SOUND_PRESS = 2;
inline constexpr UINT32 BUTTON_SOUND_RELEASE = 3;
inline constexpr UINT32 BUTTON_SOUND_SCHEME_SILENT = 0;
inline constexpr INT32 SCHEME_STACK_SIZE = 32;

void PlayButtonSound(UINT32 uiSound);
void PushButtonSoundScheme(UINT32 uiScheme, bool fOneShot);
void ClearOneShotButtonSound();
// Back to the start: scheme 1 alone on the stack, no one-shot scheme.
void ResetButtonSounds();
