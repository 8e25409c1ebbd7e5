// The settings pages of the options screen and the working copy of the
// settings they edit. Most widgets are bound to the working copy, which is
// read from gConfig, the game's difficulty and the quality switches when the
// screen opens and written back when it closes; the volumes, the help texts
// and the gamma are edited in place and apply at once.

#include <cmath>
#include <cstddef>
#include <cstring>

#include "combat/Combat.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "level/AmbientSound.h"
#include "level/Music.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "screens/OptionsScreen.h"
#include "ui/RegionManager.h"

namespace
{
// Moves settings between one shared working copy and the game, and builds the widgets that edit
// that copy. Exchange runs the same field list in either direction, as uiDirection says, so the
// read has to come before a page is built and the write after the last edit. SettingsPage::Build
// picks a page by iType and hands most widgets pointers into s_settings. Volumes, mutes, the help
// delay and gamma take another path: their widgets name the page as listener, and OnControl and
// OnControlRight pass the change straight on to gConfig or to the sound and video code.
OptionsSettings s_settings{};

constexpr UINT32 ROW_GAP = 22;
constexpr float MAX_DELAY = 5000.0f;
// The inverse of MAX_DELAY: 1 / 5000 = 0.0002. The two must change together, or the speed slider
// no longer spans 0 to 1.
constexpr float SPEED_PER_MS = 0.0002f;
constexpr float MIN_MOVE_FACTOR = 1.0f;
constexpr float MAX_MOVE_FACTOR = 5.0f;
constexpr float MAX_HELP_DELAY = 1200.0f;
constexpr float MAX_VOLUME = 127.0f;
constexpr float MIN_GAMMA = 0.1f;
constexpr float MAX_GAMMA = 1.9f;
// The camera choice has three values but is stored in two fields. This one goes into
// fLockViewHeading itself; 0 and 1 go into fSmoothTurning while fLockViewHeading holds 1.
constexpr UINT32 CAMERA_FOLLOWS = 2;
// Lies outside the slider range of 0 to 127, so one byte can hold either this mark or the volume
// put aside by muting.
constexpr UINT8 NOT_MUTED = 255;
constexpr UINT32 FOOTSTEP_SWITCH = 15;
constexpr INT32 SAMPLE_TERRAIN = 5;
constexpr INT32 SAMPLE_STEP_KIND = 9;
constexpr const char* EFFECTS_SAMPLE = "Data\\Sound\\Misc\\Interface Swoosh 01.wav";
constexpr const char* SPEECH_SAMPLE = "Data\\Sound\\Misc\\Interface Vox 01.wav";
constexpr UINT32 TEXT_HELP_TOGGLE_HELP = 2064;

// The values index aflVolumes, apVolumeSliders, apMuteToggles and VOLUME_LABELS, so the order here
// is also the order of the rows on the page. The switches below handle ROW_SPEECH in their default
// branch.
enum VolumeRow
{
    ROW_MUSIC,
    ROW_EFFECTS,
    ROW_FOOTSTEPS,
    ROW_SPEECH,
};
// Follows VolumeRow, not the numeric order of the texts: footsteps take 2081 and speech takes
// 2080.
constexpr UINT32 VOLUME_LABELS[4] = {2078, 2079, 2081, 2080};
constexpr UINT32 TEXT_MUTE = 2082;

// gConfig's unaligned fields by their stored offsets.
UINT8* ConfigBytes()
{
    return reinterpret_cast<UINT8*>(&gConfig);
}

UINT32 ConfigU32(size_t uiOffset)
{
    UINT32 v = 0;
    // Copied bytewise because the field may not be aligned for a UINT32; reading it through a cast
    // pointer would be undefined.
    std::memcpy(&v, ConfigBytes() + uiOffset, sizeof(v));
    return v;
}

void SetConfigU32(size_t uiOffset, UINT32 v)
{
    std::memcpy(ConfigBytes() + uiOffset, &v, sizeof(v));
}

float ConfigFloat(size_t uiOffset)
{
    float v = 0.0f;
    std::memcpy(&v, ConfigBytes() + uiOffset, sizeof(v));
    return v;
}

void SetConfigFloat(size_t uiOffset, float v)
{
    std::memcpy(ConfigBytes() + uiOffset, &v, sizeof(v));
}

// A switch byte: the low byte of its slot, and no more.
void ExchangeByte(UINT32* puiSlot, size_t uiOffset, bool fWrite)
{
    // Reading widens the byte to the whole 32-bit slot and clears its upper bits. Writing touches
    // one byte, so the neighbouring config fields survive; a slot value of 256 would be stored as
    // 0.
    if (fWrite)
        ConfigBytes()[uiOffset] = static_cast<UINT8>(*puiSlot & 0xFF);
    else
        *puiSlot = ConfigBytes()[uiOffset];
}

void ExchangeFloat(float* pflSlot, size_t uiOffset, bool fWrite)
{
    if (fWrite)
        SetConfigFloat(uiOffset, *pflSlot);
    else
        *pflSlot = ConfigFloat(uiOffset);
}

// Finds the working-copy slot that Exchange pairs with a quality switch, by the switch's place in
// OPTIONS_QUALITY_SWITCHES. The result is null for a switch missing from that table, so a check
// box for a new switch needs a table entry first.
UINT32* QualitySlot(UINT32 uiSwitch)
{
    for (size_t i = 0; i < OPTIONS_QUALITY_SWITCHES.size(); ++i)
        if (OPTIONS_QUALITY_SWITCHES[i] == uiSwitch)
            return &s_settings.auiQuality[i];
    return nullptr;
}

UINT32 SliderVolume(float flValue)
{
    // Clamps before rounding, so the result fits a UINT8: -3 gives 0, 63.5 gives 64 and 130 gives
    // 127.
    return static_cast<UINT32>(std::lround(std::fmax(0.0f, std::fmin(flValue, MAX_VOLUME))));
}

bool SingleSaveGameRunning()
{
    return gStatus.fGameStarted != 0 && gStatus.fSingleSaveGame != 0;
}

void SetSliderRange(OptionsSlider* pSlider, float flMin, float flMax, float flValue)
{
    // The thumb is updated last because its place follows from the value within the new range.
    pSlider->flMinimum = flMin;
    pSlider->flMaximum = flMax;
    pSlider->flValue = flValue;
    pSlider->FloatSliderUpdateThumb();
}

bool SpeechMuted()
{
    // ubQuoteSwitch doubles as flag and store: 255 means audible, and another value is the volume
    // to bring back.
    return gConfig.ubQuoteSwitch != NOT_MUTED;
}

// Speech keeps its volume in the mute byte while muted, as music and the
// effects do.
void MuteSpeechVolume(bool fMute)
{
    // Without this test a second mute would store the 0 over the saved volume, and a second unmute
    // would copy 255 into the volume.
    if (fMute == SpeechMuted())
        return;
    if (fMute)
    {
        // Save first, then silence. With a volume of 90, muting leaves 90 in ubQuoteSwitch and 0
        // in ubSpeechVolume; unmuting puts 90 back and sets the mark to 255.
        gConfig.ubQuoteSwitch = gConfig.ubSpeechVolume;
        gConfig.ubSpeechVolume = 0;
        return;
    }
    gConfig.ubSpeechVolume = gConfig.ubQuoteSwitch;
    gConfig.ubQuoteSwitch = NOT_MUTED;
}

bool RowMuted(INT32 iRow)
{
    switch (iRow)
    {
    case ROW_MUSIC:
        return MusicMuted();
    case ROW_EFFECTS:
        return AmbientSoundsMuted();
    case ROW_FOOTSTEPS:
        // Footsteps have no stored-volume byte. Their mute is a quality switch turned off, which
        // is why RowVolume returns the same field for them in both states.
        return !GetQualitySwitch(FOOTSTEP_SWITCH);
    default:
        return SpeechMuted();
    }
}

// What a row's slider shows: the stored volume while muted, else the live one.
float RowVolume(INT32 iRow)
{
    const bool fMuted = RowMuted(iRow);
    switch (iRow)
    {
    case ROW_MUSIC:
        return fMuted ? gConfig.ubMusicSwitch : gConfig.ubMusicVolume;
    case ROW_EFFECTS:
        return fMuted ? gConfig.ubAmbientSwitch : gConfig.ubSoundVolume;
    case ROW_FOOTSTEPS:
        return gConfig.ubFootstepVolume;
    default:
        return fMuted ? gConfig.ubQuoteSwitch : gConfig.ubSpeechVolume;
    }
}

void PlaySample(const char* zPath, UINT8 ubVolume)
{
    // Plays once at the given volume; the callers pass the level that has just been set, so the
    // user hears the new setting.
    SoundParams params;
    params.iVolume = ubVolume;
    params.iLoopCount = 1;
    PlaySoundFile(zPath, &params);
}
} // namespace

// Hands out the static object itself, not a copy. Widgets keep pointers into it, so those pointers
// stay good when a page goes away.
OptionsSettings& GetOptionsSettings()
{
    return s_settings;
}

void OptionsSettings::Exchange()
{
    // Anything other than OPTIONS_WRITE reads. A plain field needs one line below for both
    // directions; fields whose stored form differs from the widget's form branch on fWrite.
    const bool fWrite = uiDirection == OPTIONS_WRITE;
    ExchangeByte(&uiSwitch65, offsetof(ConfigRecord, fMainScreenSwitch65), fWrite);
    ExchangeByte(&uiSwitch67, offsetof(ConfigRecord, fMainScreenSwitch67), fWrite);
    ExchangeByte(&uiInvertMouse, offsetof(ConfigRecord, fInvertMouse), fWrite);
    ExchangeByte(&uiSwitch76, offsetof(ConfigRecord, fMainScreenSwitch76), fWrite);
    if (fWrite)
    {
        // Difficulty is written to the running game and to the configuration, but the read below
        // takes it from the configuration alone.
        gStatus.uiDifficulty = uiDifficulty;
        SetConfigU32(offsetof(ConfigRecord, uiDifficulty), uiDifficulty);
        if (uiCamera == CAMERA_FOLLOWS)
            SetConfigU32(offsetof(ConfigRecord, fLockViewHeading), CAMERA_FOLLOWS);
        else
        {
            // The value 1 marks that the choice is to be found in fSmoothTurning. When the camera
            // follows, fSmoothTurning is left as it was.
            SetConfigU32(offsetof(ConfigRecord, fLockViewHeading), 1);
            SetConfigU32(offsetof(ConfigRecord, fSmoothTurning), uiCamera);
        }
        // The pause mode is changed through TogglePause instead of being stored here, so it is
        // called just when the two differ. Both sides are reduced to true or false first, so 1 and
        // 2 count as equal.
        if ((uiCombatMode != 0) != (gConfig.fCombatPause != 0))
            TogglePause();
    }
    else
    {
        uiDifficulty = ConfigU32(offsetof(ConfigRecord, uiDifficulty));
        uiCamera = ConfigU32(offsetof(ConfigRecord, fLockViewHeading)) == CAMERA_FOLLOWS
                       ? CAMERA_FOLLOWS
                       : ConfigU32(offsetof(ConfigRecord, fSmoothTurning));
        uiCombatMode = gConfig.fCombatPause;
    }
    ExchangeByte(&uiSwitch1, offsetof(ConfigRecord, fShowPortraitNumbers), fWrite);
    ExchangeByte(&uiSwitch79, offsetof(ConfigRecord, fCombatSwitch79), fWrite);
    ExchangeByte(&uiScriptTexts, offsetof(ConfigRecord, fScriptKeywords), fWrite);
    ExchangeByte(&uiSwitch68, offsetof(ConfigRecord, fDetailedCombatMessages), fWrite);
    ExchangeByte(&uiSwitch77, offsetof(ConfigRecord, fTargeting), fWrite);
    ExchangeByte(&uiSwitch11, offsetof(ConfigRecord, fCombatSelectNext), fWrite);
    ExchangeByte(&uiFriendlyTargets, offsetof(ConfigRecord, fDefaultTarget), fWrite);
    ExchangeByte(&uiSubtitles, offsetof(ConfigRecord, fStoryEvents), fWrite);
    if (fWrite)
    {
        // Rounded, not truncated: the speed read back from a whole number of
        // milliseconds is a float just below it, and truncation would add a
        // millisecond of delay on every visit.
        const long lDelay =
            std::lround(std::fmin(std::fmax(flCombatSpeed, 0.0f), 1.0f) * MAX_DELAY);
        // The slider holds speed and the configuration holds delay, so the value is turned round:
        // speed 0.75 gives 3750, and 5000 - 3750 stores a delay of 1250. The clamp above keeps the
        // subtraction from going below zero.
        SetConfigU32(offsetof(ConfigRecord, uiCombatDelay),
                     static_cast<UINT32>(static_cast<long>(MAX_DELAY) - lDelay));
        // Truncation does no harm here, because whole milliseconds up to 5000 are exact in a
        // float: 1500 read is 1500 written. A negative value becomes 0 before the unsigned cast.
        SetConfigU32(offsetof(ConfigRecord, uiMessageDelay),
                     static_cast<UINT32>(std::fmax(0.0f, std::trunc(flMessageTime))));
    }
    else
    {
        const UINT32 uiDelay = ConfigU32(offsetof(ConfigRecord, uiCombatDelay));
        // A delay of 1250 gives 3750 * 0.0002 = 0.75. A stored delay above 5000 gives a negative
        // speed, which the write clamps to 0 and so turns into 5000.
        flCombatSpeed = (MAX_DELAY - static_cast<float>(uiDelay)) * SPEED_PER_MS;
        flMessageTime = static_cast<float>(ConfigU32(offsetof(ConfigRecord, uiMessageDelay)));
    }
    ExchangeFloat(&flMoveFactor, offsetof(ConfigRecord, flMoveSpeed), fWrite);
    ExchangeByte(&uiAutoSave, offsetof(ConfigRecord, fAutoSave), fWrite);
    ExchangeFloat(&flGamma, offsetof(ConfigRecord, flGamma), fWrite);
    // auiQuality runs parallel to OPTIONS_QUALITY_SWITCHES. A write calls QualityOn or QualityOff
    // for each entry, including those the user left alone.
    for (size_t i = 0; i < OPTIONS_QUALITY_SWITCHES.size(); ++i)
    {
        const UINT32 uiSwitch = OPTIONS_QUALITY_SWITCHES[i];
        if (!fWrite)
            auiQuality[i] = GetQualitySwitch(uiSwitch) ? 1 : 0;
        else if (auiQuality[i] != 0)
            QualityOn(uiSwitch);
        else
            QualityOff(uiSwitch);
    }
    ExchangeByte(&uiGroundShadows, offsetof(ConfigRecord, fFrameSounds), fWrite);
    ExchangeByte(&uiSwitch73, offsetof(ConfigRecord, fMonsterObjects), fWrite);
    ExchangeByte(&uiSwitch74, offsetof(ConfigRecord, fProps), fWrite);
    ExchangeByte(&uiPartyQuotes, offsetof(ConfigRecord, fPartyQuotes), fWrite);
    ExchangeByte(&uiSwitch66, offsetof(ConfigRecord, fSpeechBoxes), fWrite);
}

// ---- the pages ----------------------------------------------------------------------------------

void SettingsPage::Build()
{
    // Leaves one empty row above the first widget; the builders go on from iRowY.
    iRowY += ROW_GAP;
    switch (iType)
    {
    case 0:
        BuildGameplay();
        break;
    case 1:
        BuildSwitches();
        break;
    case 2:
        BuildHelp();
        break;
    case 3:
        BuildSound();
        break;
    case 4:
        BuildDisplay();
        break;
    default:
        BuildQuality();
        break;
    }
}

void SettingsPage::BuildGameplay()
{
    OptionsSettings& s = s_settings;
    // The slider is bound to the working copy, but its range and first thumb position still have
    // to be set by hand from the same value.
    SetSliderRange(AddSlider(2053, &s.flCombatSpeed, false), 0.0f, 1.0f, s.flCombatSpeed);
    iRowY += ROW_GAP;
    SetSliderRange(AddSlider(2060, &s.flMessageTime, false), 0.0f, MAX_DELAY, s.flMessageTime);
    iRowY += ROW_GAP;
    SetSliderRange(AddSlider(2050, &s.flMoveFactor, true), MIN_MOVE_FACTOR, MAX_MOVE_FACTOR,
                   s.flMoveFactor);
    iRowY += ROW_GAP;
    AddRadioGroup(2039, {2040, 2041, 2042}, &s.uiDifficulty);
    AddRadioGroup(2036, {2038, 2037}, &s.uiCombatMode);
    AddRadioGroup(2045, {2046, 2047, 2048}, &s.uiCamera);
}

void SettingsPage::BuildSwitches()
{
    OptionsSettings& s = s_settings;
    AddCheckBox(2032, &s.uiSwitch65);
    AddCheckBox(2033, &s.uiSwitch67);
    AddCheckBox(2034, &s.uiInvertMouse);
    AddCheckBox(2049, &s.uiLooseSwitch);
    AddCheckBox(2057, &s.uiFriendlyTargets);
    AddCheckBox(2052, &s.uiSwitch11);
    AddCheckBox(2056, &s.uiSwitch77);
    // The box is left out while a single-save game runs. Exchange still carries uiAutoSave, so the
    // stored setting is written back unchanged.
    if (!SingleSaveGameRunning())
        AddCheckBox(2061, &s.uiAutoSave);
}

void SettingsPage::BuildHelp()
{
    OptionsSettings& s = s_settings;
    flHelpDelay = static_cast<float>(gConfig.uiHelpDelay);
    // No slot is bound to this slider. OnControlRight reads its value and stores it in gConfig,
    // outside the working copy.
    pHelpSlider = AddSlider(2062, nullptr, false);
    SetSliderRange(pHelpSlider, 0.0f, MAX_HELP_DELAY, flHelpDelay);
    pHelpSlider->pListener = this;
    pHelpToggle = AddRadioButton(2063);
    pHelpToggle->AddStyle(BUTTON_TOGGLE);
    pHelpToggle->ButtonSetHelpText(TEXT_HELP_TOGGLE_HELP);
    pHelpToggle->pListener = this;
    // The toggle works in reverse: pressed means help is off, and then the delay slider is
    // disabled too.
    if (gConfig.fShowHelp == 0)
    {
        pHelpToggle->uiState |= BUTTON_PRESSED | BUTTON_SELECTED;
        pHelpSlider->SetEnabled(false);
    }
    iRowY += ROW_GAP;
    AddCheckBox(2059, &s.uiScriptTexts);
    AddCheckBox(2055, &s.uiSwitch68);
    AddCheckBox(2035, &s.uiSwitch76);
    AddCheckBox(2044, &s.uiSubtitles);
    AddCheckBox(2054, &s.uiSwitch1);
    AddCheckBox(2058, &s.uiSwitch79);
}

void SettingsPage::BuildSound()
{
    OptionsSettings& s = s_settings;
    for (INT32 iRow = 0; iRow < 4; ++iRow)
    {
        const size_t r = static_cast<size_t>(iRow);
        iRowY += ROW_GAP;
        // The slider is bound to a member of this page, so the page has to outlive its sliders.
        // While muted it shows the stored volume rather than 0.
        aflVolumes[r] = RowVolume(iRow);
        apVolumeSliders[r] = AddSlider(VOLUME_LABELS[r], &aflVolumes[r], false);
        SetSliderRange(apVolumeSliders[r], 0.0f, MAX_VOLUME, aflVolumes[r]);
        apVolumeSliders[r]->pListener = this;
        apMuteToggles[r] = AddRadioButton(TEXT_MUTE);
        apMuteToggles[r]->AddStyle(BUTTON_TOGGLE);
        apMuteToggles[r]->pListener = this;
        if (RowMuted(iRow))
        {
            apMuteToggles[r]->uiState |= BUTTON_PRESSED | BUTTON_SELECTED;
            apVolumeSliders[r]->SetEnabled(false);
        }
    }
    iRowY += ROW_GAP;
    AddCheckBox(2083, &s.uiPartyQuotes);
    AddCheckBox(2084, &s.uiSwitch66);
}

void SettingsPage::BuildDisplay()
{
    OptionsSettings& s = s_settings;
    pGammaSlider = AddSlider(2065, &s.flGamma, false);
    SetSliderRange(pGammaSlider, MIN_GAMMA, MAX_GAMMA, s.flGamma);
    pGammaSlider->pListener = this;
    // Without gamma support the slider still shows the value but cannot be moved.
    pGammaSlider->SetEnabled(IsGammaAvailable());
    iRowY += ROW_GAP;
    AddCheckBox(2070, QualitySlot(13));
    AddCheckBox(2073, &s.uiSwitch73);
    AddCheckBox(2074, &s.uiSwitch74);
    AddCheckBox(2075, QualitySlot(11));
    AddCheckBox(2072, &s.uiGroundShadows);
    AddCheckBox(2071, QualitySlot(14));
    AddCheckBox(2077, QualitySlot(16));
}

void SettingsPage::BuildQuality()
{
    AddCheckBox(2069, QualitySlot(10));
    AddCheckBox(2068, QualitySlot(5));
    AddCheckBox(2066, QualitySlot(4));
    AddCheckBox(2076, QualitySlot(12));
    AddCheckBox(2067, QualitySlot(9));
}

void SettingsPage::ApplyVolume(INT32 iRow)
{
    // Reads the bound float, not the slider, so the slider must have updated it before the
    // listener runs. SliderVolume keeps it within 127, which makes the UINT8 casts below lossless.
    const UINT32 uiVolume = SliderVolume(aflVolumes[static_cast<size_t>(iRow)]);
    switch (iRow)
    {
    case ROW_MUSIC:
        SetMusicVolume(uiVolume);
        break;
    case ROW_EFFECTS:
        SetAmbientSoundVolume(uiVolume);
        break;
    case ROW_FOOTSTEPS:
        gConfig.ubFootstepVolume = static_cast<UINT8>(uiVolume);
        break;
    default:
        gConfig.ubSpeechVolume = static_cast<UINT8>(uiVolume);
        break;
    }
}

void SettingsPage::ToggleMute(INT32 iRow)
{
    const size_t r = static_cast<size_t>(iRow);
    // The toggle has already changed when this is called, so its state is the wanted one.
    // aflVolumes is left alone, and the slider keeps showing the level that unmuting restores.
    const bool fMute = apMuteToggles[r]->IsSelected();
    switch (iRow)
    {
    case ROW_MUSIC:
        MuteMusic(fMute);
        break;
    case ROW_EFFECTS:
        MuteAmbientSounds(fMute);
        break;
    case ROW_FOOTSTEPS:
        if (fMute)
            QualityOff(FOOTSTEP_SWITCH);
        else
            QualityOn(FOOTSTEP_SWITCH);
        break;
    default:
        MuteSpeechVolume(fMute);
        break;
    }
    apVolumeSliders[r]->SetEnabled(!fMute);
    apVolumeSliders[r]->ControlRedraw(false);
}

void SettingsPage::OnControl(ControlBase* pControl)
{
    // The null test matters on a page without a gamma slider: a null pControl would equal the null
    // member and then be dereferenced.
    if (pControl == pGammaSlider && pGammaSlider != nullptr)
    {
        SetVideoGamma(pGammaSlider->flValue);
        // Kept in step with the screen, so the next write by Exchange stores the gamma that was
        // applied last.
        s_settings.flGamma = pGammaSlider->flValue;
        return;
    }
    if (pControl == pHelpToggle && pHelpToggle != nullptr)
    {
        const bool fHelpOn = !pHelpToggle->IsSelected();
        gConfig.fShowHelp = fHelpOn ? 1 : 0;
        pHelpSlider->SetEnabled(fHelpOn);
        pHelpSlider->ControlRedraw(false);
        return;
    }
    for (INT32 iRow = 0; iRow < 4; ++iRow)
    {
        const size_t r = static_cast<size_t>(iRow);
        if (pControl == apVolumeSliders[r])
            ApplyVolume(iRow);
        else if (pControl == apMuteToggles[r])
            ToggleMute(iRow);
    }
}

void SettingsPage::OnControlRight(ControlBase* pControl)
{
    if (pControl == pHelpSlider && pHelpSlider != nullptr)
    {
        // The slider ends at 1200, so the rounded delay also fits the UINT16 below.
        const UINT32 uiDelay = static_cast<UINT32>(std::lround(pHelpSlider->flValue));
        gConfig.uiHelpDelay = uiDelay;
        SetMouseRegionHelpDelay(static_cast<UINT16>(uiDelay));
        SetRegionHelpDelay(0);
        return;
    }
    for (INT32 iRow = 0; iRow < 4; ++iRow)
    {
        if (pControl != apVolumeSliders[static_cast<size_t>(iRow)])
            continue;
        // The volume is applied before the sample plays, so the sample uses the new level. The
        // music row has no sample.
        ApplyVolume(iRow);
        if (iRow == ROW_EFFECTS)
            PlaySample(EFFECTS_SAMPLE, gConfig.ubSoundVolume);
        else if (iRow == ROW_FOOTSTEPS)
            PlayFootstepSound(0, SAMPLE_TERRAIN, SAMPLE_STEP_KIND);
        else if (iRow == ROW_SPEECH)
            PlaySample(SPEECH_SAMPLE, gConfig.ubSpeechVolume);
    }
}
