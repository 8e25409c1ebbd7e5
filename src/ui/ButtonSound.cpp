/*
 * Picks the sound file for an interface event from a table of schemes and plays it at half the
 * configured sound volume. PlayButtonSound takes the scheme in force, looks up the file and holds
 * back hover sounds that follow too closely. The scheme stack, the one-shot scheme and the hover
 * deadline are shared state that ResetButtonSounds restores.
 */
#include "ui/ButtonSound.h"

#include "game/Configuration.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 SCHEME_COUNT = 4;
constexpr UINT32 SOUNDS_PER_SCHEME = 4;
constexpr UINT32 DEFAULT_SCHEME = 1;
constexpr INT32 NO_SCHEME = -1;
// Enter and leave sounds closer together than this would chatter.
constexpr UINT32 HOVER_SOUND_GAP = 200;

const char* const WHOOSH = "Data\\Sound\\Misc\\Interface Whoosh 01 Soft.wav";
const char* const CLICK_PRESS = "Data\\Sound\\Misc\\Interface Click 02.wav";
const char* const CLICK_RELEASE = "Data\\Sound\\Misc\\Interface Click 01.wav";

// Rows are schemes and columns are the BUTTON_SOUND_ values; a null entry is silent.
const char* const SCHEMES[SCHEME_COUNT][SOUNDS_PER_SCHEME] = {
    {nullptr, nullptr, nullptr, nullptr},
    {WHOOSH, nullptr, CLICK_PRESS, CLICK_RELEASE},
    {nullptr, nullptr, CLICK_PRESS, CLICK_RELEASE},
    {WHOOSH, nullptr, CLICK_PRESS, CLICK_RELEASE},
};

INT32 s_aiSchemeStack[SCHEME_STACK_SIZE] = {DEFAULT_SCHEME};
INT32 giSchemeStackTop = 0;
INT32 s_iOneShotScheme = NO_SCHEME;
UINT32 s_uiNextHoverSound = 0;
bool s_fHoverSoundPlayed = false;

// Reading the one-shot scheme also clears it, so a second call falls back to the stack top.
INT32 TakeScheme()
{
    if (s_iOneShotScheme != NO_SCHEME)
    {
        INT32 iScheme = s_iOneShotScheme;
        s_iOneShotScheme = NO_SCHEME;
        return iScheme;
    }
    return giSchemeStackTop >= 0 ? s_aiSchemeStack[giSchemeStackTop] : NO_SCHEME;
}

// False while the last enter or leave sound is younger than the gap.
bool HoverSoundAllowed()
{
    // The flag lets the first hover sound through, before any deadline has been set.
    if (s_fHoverSoundPlayed && ClockRemaining(s_uiNextHoverSound) > 0)
        return false;
    s_fHoverSoundPlayed = true;
    s_uiNextHoverSound = ClockAfter(HOVER_SOUND_GAP);
    return true;
}
} // namespace

void PlayButtonSound(UINT32 uiSound)
{
    // A one-shot scheme is used up here even when no sound follows.
    INT32 iScheme = TakeScheme();
    if (iScheme < 0 || static_cast<UINT32>(iScheme) >= SCHEME_COUNT || uiSound >= SOUNDS_PER_SCHEME)
        return;
    const char* zFile = SCHEMES[iScheme][uiSound];
    if (zFile == nullptr)
        return;
    bool fHover = uiSound == BUTTON_SOUND_ENTER || uiSound == BUTTON_SOUND_LEAVE;
    // Tested last, so a scheme without a file for this sound does not start the gap.
    if (fHover && !HoverSoundAllowed())
        return;
    SoundParams params;
    params.iVolume = gConfig.ubSoundVolume / 2;
    PlaySoundFile(zFile, &params);
}

void PushButtonSoundScheme(UINT32 uiScheme, bool fOneShot)
{
    if (fOneShot)
    {
        s_iOneShotScheme = static_cast<INT32>(uiScheme);
        return;
    }
    // With 32 slots the top index may reach 31; a push beyond that is dropped.
    if (!(giSchemeStackTop + 1 < SCHEME_STACK_SIZE))
    {
        srAssertFail("giSchemeStackTop < SCHEME_STACK_SIZE", __FILE__, __LINE__, nullptr);
        return;
    }
    s_aiSchemeStack[++giSchemeStackTop] = static_cast<INT32>(uiScheme);
}

void ClearOneShotButtonSound()
{
    s_iOneShotScheme = NO_SCHEME;
}

void ResetButtonSounds()
{
    s_aiSchemeStack[0] = DEFAULT_SCHEME;
    giSchemeStackTop = 0;
    s_iOneShotScheme = NO_SCHEME;
    s_fHoverSoundPlayed = false;
    s_uiNextHoverSound = 0;
}
