/*
 * Draws timed full-screen fades with a coloured overlay polygon and strings them together into the
 * party's death and the story's endings. StartScreenFade fills the one shared fade state,
 * UpdateScreenFade steps it by the clock, and at the end it calls the fade's callback, which may
 * start the next fade. A sequence covers the screen, swaps in its picture behind the cover, then
 * waits in UpdateEndSequence for a key or mouse button. That starts a last fade, whose callback
 * LeaveEndSequence leaves the game. The end-sequence flag stays set over this whole path and tells
 * UpdateScreenFade's caller that the frame is taken.
 */
#include "screens/ScreenFade.h"

#include <cstdio>
#include <string>

#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/LoadSaveGame.h"
#include "game/NPCScriptingFacts.h"
#include "level/Music.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "screens/MainMenuScreen.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 SCREEN_CREDITS = 9;
constexpr UINT32 PARTY_DEAD_FADE_MS = 2000;
constexpr UINT32 PICTURE_FADE_MS = 1200;
constexpr UINT32 ENDGAME_FADE_MS = 1500;
constexpr UINT32 QUICK_FADE_MS = 1;
constexpr UINT32 LEAVE_FADE_MS = 800;
constexpr INT32 IMAGE_PARTY_DEAD = 479;
constexpr UINT32 TEXT_PARTY_DEAD = 1912;
constexpr UINT32 TEXT_PARTY_DEAD_COLLISION = 1911;
constexpr UINT32 TEXT_ENDING_SAVED = 1931;
constexpr INT32 PARTY_DEAD_TEXT_RIGHT = 630;
constexpr INT32 PARTY_DEAD_TEXT_Y = 455;
constexpr UINT32 FACT_GOOD_ENDING = 756;
constexpr UINT32 FACT_ENDING_TWO = 537;
constexpr UINT32 FACT_ENDING_THREE = 539;
constexpr UINT32 FACT_DARK_ENDING = 418;
constexpr ControlRect ENDING_TEXT_RECT = {70, 0, 569, 464};
constexpr UINT32 ENDING_TEXT_ALIGN = 32;
constexpr INT32 ENDING_TEXT_COLOUR = 4;
constexpr const char* PARTY_DEAD_SOUND = "Data\\Sound\\Misc\\PartyDead.wav";
constexpr const char* LOSE_MUSIC = "CombatLose.MPL";
constexpr const char* END_MUSIC = "EndCredit.MPL";
constexpr UINT32 NO_TEXT = 0;
constexpr UINT32 NO_FACT = 0;

// One way the story can end: the fact that selects it and what ShowEnding then shows and plays.
// fClosingWhite matters only when fClosingFade is set.
struct Ending
{
    UINT32 uiFact;
    UINT32 uiText;
    const char* zMusic;
    const char* zVoice;
    INT32 iImage;
    bool fClosingFade;
    bool fClosingWhite;
};

// The order is the priority, since ChooseEnding takes the first row whose fact holds: with facts
// 537 and 539 both set, the row with text 1928 wins. The NO_FACT row matches unconditionally, so
// it must stay last.
constexpr Ending ENDINGS[] = {
    {FACT_GOOD_ENDING, 1927, END_MUSIC, "Data\\Sound\\NPCs\\VOC_ENDGAME1\\VOC_ENDGAME1_005.mp3",
     481, false, false},
    {FACT_ENDING_TWO, 1928, END_MUSIC, "Data\\Sound\\NPCs\\VOC_ENDGAME2\\VOC_ENDGAME2_005.mp3", 482,
     true, false},
    {FACT_ENDING_THREE, 1929, END_MUSIC, "Data\\Sound\\NPCs\\VOC_ENDGAME3\\VOC_ENDGAME3_000.mp3",
     482, true, false},
    {FACT_DARK_ENDING, 1930, LOSE_MUSIC, "Data\\Sound\\NPCs\\VOC_ENDGAME4\\VOC_ENDGAME4_000.mp3",
     483, true, true},
    {NO_FACT, NO_TEXT, END_MUSIC, nullptr, IMAGE_PARTY_DEAD, true, false},
};

struct FadeState
{
    UINT32 uiStart = 0;
    UINT32 uiDuration = 0;
    INT32 iDirection = FADE_TOWARDS;
    // Runs once when the time is up; a fade replaced before that drops its callback uncalled.
    ScreenFadeEnd pfnEnd = nullptr;
    // UpdateScreenFade renders the frame itself on the fade's steps and reports it as finished.
    bool fSelfRender = false;
    bool fRunning = false;
    float flOpacity = 0.0f;
    float flColour[4] = {0, 0, 0, 1};
    dvModelInstance2D* pPolygon = nullptr;
};
FadeState s_fade;
bool s_fEndSequence = false;
bool s_fGoToCredits = false;
// Set by ShowEnding and used up by the first UpdateEndSequence that finds no fade running.
bool s_fMakeEndingSave = false;
SoundId s_voice = NO_SOUND;

void SetMGSFlag(UINT8 MGSVars::*pField, bool fOn)
{
    if (gpMGSV != nullptr)
        gpMGSV->*pField = fOn ? 1 : 0;
}

void ApplyOpacity(float flOpacity)
{
    // Recorded before the early returns, so ScreenFadeOpacity follows the fade even when no
    // polygon could be made.
    s_fade.flOpacity = flOpacity;
    srModel* pModel = s_fade.pPolygon != nullptr ? s_fade.pPolygon->getModel() : nullptr;
    if (pModel == nullptr || !pModel->isKindOf(srMeshModel::CLASS_ID))
        return;
    // The cast relies on the class check above.
    srMaterial* pMaterial = static_cast<srMeshModel*>(pModel)->getMaterial();
    if (pMaterial == nullptr)
        return;
    pMaterial->setDiffuse(s_fade.flColour[0], s_fade.flColour[1], s_fade.flColour[2], flOpacity);
    pMaterial->setChanged(true);
}

void ReleasePolygon()
{
    if (s_fade.pPolygon != nullptr)
        ReleaseOverlayNode(s_fade.pPolygon);
    // Cleared so that a second release does nothing.
    s_fade.pPolygon = nullptr;
}

// Every mouse region but the modal blocker is shut out.
void BlockInput()
{
    ResetRegions();
    SetActiveRegion(REGION_MODAL_BLOCKER);
    FlushOverlayNodeList();
    SetMGSFlag(&MGSVars::fGameOver, true);
}

void ClosePanelsAndWorld()
{
    if (gpMGSV != nullptr)
        MGSCloseFormationAndRadar();
    FlushOverlayNodeList();
    // Stays hidden until LeaveEndSequence shows the world again.
    SetLevelWorldShown(false);
}

// No collision pause flag exists: a dead party's single save is always deleted (text 1912).
bool CollisionPaused()
{
    return false;
}

// A missing picture leaves the screen blank; the sequence goes on.
void DrawPicture(INT32 iImage)
{
    // The path serves only the existence test; the drawing goes by image number.
    const char* zPath =
        ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
    if (zPath == nullptr || !FileExists(zPath))
    {
        DEBUG_MSG(FormatString("ScreenFade: picture %d is missing", iImage));
        return;
    }
    BltVideoObjectEx(FRAME_BUFFER, iImage, 0, 0, 0, 0, 0, 0);
}

void PrintRightAligned(const char16_t* wzText, INT32 iRight, INT32 y, INT32 iFont)
{
    if (wzText == nullptr || *wzText == 0 || GetFontObject(iFont) == nullptr)
        return;
    SetFont(iFont);
    // The text's width is taken off the right edge: 200 pixels of text ending at 630 start at 430.
    // Passing it through a format keeps percent signs in it from being read as format codes.
    PrintText(iRight - StringPixelWidth(wzText, iFont), y, u"%s", wzText);
}

// End callback of the death fade, so the picture is drawn while the screen is fully white, and the
// second fade then uncovers it. That fade has no callback; UpdateEndSequence takes over when it
// ends.
void ShowPartyDeadPicture()
{
    DrawPicture(IMAGE_PARTY_DEAD);
    const UINT32 uiText = CollisionPaused() ? TEXT_PARTY_DEAD_COLLISION : TEXT_PARTY_DEAD;
    PrintRightAligned(GameTextOrEmpty(uiText), PARTY_DEAD_TEXT_RIGHT, PARTY_DEAD_TEXT_Y,
                      giGameFonts[FONT_OPT_TITLE]);
    ClosePanelsAndWorld();
    StartScreenFade(true, FADE_AWAY, PICTURE_FADE_MS, nullptr, true, true);
}

const Ending& ChooseEnding()
{
    for (const Ending& ending : ENDINGS)
        if (ending.uiFact == NO_FACT || CheckFact(ending.uiFact))
            return ending;
    return ENDINGS[sizeof(ENDINGS) / sizeof(ENDINGS[0]) - 1];
}

void ShowEnding()
{
    const Ending& ending = ChooseEnding();
    // The dark ending gets neither credits nor an ending save; the fallback row gets both, as its
    // fact 0 differs from 418.
    s_fGoToCredits = ending.uiFact != FACT_DARK_ENDING;
    s_fMakeEndingSave = s_fGoToCredits;
    DrawPicture(ending.iImage);
    if (ending.uiText != NO_TEXT)
    {
        TextLabel label;
        label.LabelInit(ENDING_TEXT_RECT, GameTextOrEmpty(ending.uiText),
                        giGameFonts[FONT_OPT_DETAIL], ENDING_TEXT_ALIGN, ENDING_TEXT_COLOUR);
        label.LabelDraw(0, true, FRAME_BUFFER);
    }
    ClosePanelsAndWorld();
    PlayMusic(ending.zMusic, 0, 1);
    if (ending.zVoice != nullptr)
    {
        SoundParams params;
        params.iVolume = gConfig.ubSpeechVolume;
        s_voice = PlayStreamedSoundFile(ending.zVoice, &params);
    }
    // The covering polygon is already released when this callback runs, so without a closing fade
    // the picture shows at once.
    if (ending.fClosingFade)
        StartScreenFade(ending.fClosingWhite, FADE_AWAY, PICTURE_FADE_MS, nullptr, true, true);
}

// End callback of the leaving fade; it undoes what BlockInput and ClosePanelsAndWorld set up.
// After a party death s_fGoToCredits is still false, so the music stops instead of the credits
// opening.
void LeaveEndSequence()
{
    ReleaseRegion(REGION_MODAL_BLOCKER);
    if (s_voice != NO_SOUND)
        StopSound(s_voice);
    s_voice = NO_SOUND;
    SetLevelWorldShown(true);
    MGSLeaveGame();
    s_fEndSequence = false;
    SetMGSFlag(&MGSVars::fGameOver, false);
    if (s_fGoToCredits)
    {
        s_fGoToCredits = false;
        SetPendingScreen(SCREEN_CREDITS);
    }
    else
        StopMusic(true);
}

void MakeEndingSave()
{
    // Cleared before the attempt, so a failed save is not tried again on the next frame.
    s_fMakeEndingSave = false;
    char zName[SAVE_NAME_BUFFER];
    if (!NextEndingSaveName(zName, sizeof(zName)) || !SaveGame(zName))
        return;
    std::u16string message = GameTextOrEmpty(TEXT_ENDING_SAVED);
    message += u' ';
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (const char* p = zName; *p != 0; ++p)
        message += static_cast<char16_t>(static_cast<unsigned char>(*p));
    message += u'.';
    for (const char* p = SAVE_GAME_EXTENSION; *p != 0; ++p)
        message += static_cast<char16_t>(*p);
    SetMainMenuMessage(message.c_str());
}

bool IsLeavingEvent(UINT16 usType)
{
    return usType == KEY_DOWN || usType == LEFT_BUTTON_UP || usType == RIGHT_BUTTON_UP;
}
} // namespace

void StartScreenFade(bool fWhite, INT32 iDirection, UINT32 uiDuration, ScreenFadeEnd pfnEnd,
                     bool fOnTop, bool fSelfRender)
{
    // A fade still running is replaced here, and its polygon must go before the pointer is
    // overwritten below.
    ReleasePolygon();
    s_fade.uiDuration = uiDuration;
    s_fade.iDirection = iDirection;
    s_fade.pfnEnd = pfnEnd;
    s_fade.fSelfRender = fSelfRender;
    s_fade.fRunning = true;
    SetMGSFlag(&MGSVars::fScreenFade, true);
    if (fOnTop)
        SetFullScreenOverlayOnTop(true);
    const float flLevel = fWhite ? 1.0f : 0.0f;
    s_fade.flColour[0] = s_fade.flColour[1] = s_fade.flColour[2] = flLevel;
    s_fade.flColour[3] = 1.0f;
    s_fade.pPolygon = Video2DPolyColored(SCREEN_WIDTH, SCREEN_HEIGHT, s_fade.flColour, true);
    if (s_fade.pPolygon != nullptr)
        SetNodeScreenPosition(s_fade.pPolygon, 0, 0, false);
    // Fading away starts fully covered, fading towards starts clear.
    ApplyOpacity(iDirection == FADE_AWAY ? 1.0f : 0.0f);
    // Taken last, so the time spent building the polygon does not count as fade time.
    s_fade.uiStart = GetTickCount32();
}

bool UpdateScreenFade()
{
    if (!s_fade.fRunning)
        return s_fEndSequence;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const UINT32 uiElapsed = GetTickCount32() - s_fade.uiStart;
    // A zero duration ends at the first update and never reaches the division.
    if (uiElapsed <= s_fade.uiDuration && s_fade.uiDuration != 0)
    {
        // 200 ms into an 800 ms fade the part is 0.25: opacity 0.25 when fading towards, 0.75 when
        // fading away.
        const float flPart = static_cast<float>(uiElapsed) / static_cast<float>(s_fade.uiDuration);
        ApplyOpacity(s_fade.iDirection == FADE_TOWARDS ? flPart : 1.0f - flPart);
        if (s_fade.fSelfRender)
            RenderFrame();
        return s_fEndSequence || s_fade.fSelfRender;
    }
    // The old fade is wound up completely before its callback runs. The callback may start a new
    // one, and clearing the flag, polygon or overlay order afterwards would destroy that new fade.
    s_fade.fRunning = false;
    SetMGSFlag(&MGSVars::fScreenFade, false);
    if (s_fade.iDirection == FADE_TOWARDS)
    {
        // The last timed step usually falls short of 1, so full cover is set and rendered before
        // the callback changes what lies behind.
        ApplyOpacity(1.0f);
        RenderFrame();
        RenderFrame();
    }
    ReleasePolygon();
    SetFullScreenOverlayOnTop(false);
    // The frame stays the sequence's even when this end leaves the game: the
    // dead party must not start a second sequence on the way out.
    const bool fOwned = s_fEndSequence;
    if (ScreenFadeEnd pfnEnd = s_fade.pfnEnd)
    {
        // Cleared before the call, because the callback may store its own successor here, as
        // StartEndgameFade stores ShowEnding.
        s_fade.pfnEnd = nullptr;
        pfnEnd();
    }
    // The second test catches a callback that has just begun a sequence, as at the end of
    // StartDarkEndingFade's fade.
    return fOwned || s_fEndSequence;
}

void StartPartyDeadSequence()
{
    // Keeps a repeated call from restarting the fade and sounds while a sequence runs.
    if (s_fEndSequence)
        return;
    if (gStatus.fSingleSaveGame != 0 && !CollisionPaused())
        DeleteNamedGameFiles();
    if (gXStatus.fResting != 0)
        EndResting();
    RestoreCursor();
    PlaySoundFile(PARTY_DEAD_SOUND);
    PlayMusic(LOSE_MUSIC, 0, 1);
    BlockInput();
    StartScreenFade(true, FADE_TOWARDS, PARTY_DEAD_FADE_MS, ShowPartyDeadPicture, true, false);
    s_fEndSequence = true;
}

void StartEndgameFade()
{
    gStatus.fGameEnded = 1;
    RestoreCursor();
    // The dark ending fades to white over 1500 ms, the good ending to black in 1 ms, and the
    // others to black over 1500 ms.
    const bool fWhite = CheckFact(FACT_DARK_ENDING);
    const bool fQuick = !fWhite && CheckFact(FACT_GOOD_ENDING);
    BlockInput();
    s_fEndSequence = true;
    StartScreenFade(fWhite, FADE_TOWARDS, fQuick ? QUICK_FADE_MS : ENDGAME_FADE_MS, ShowEnding,
                    true, fQuick);
}

void UpdateEndSequence()
{
    // Acts only between fades, so input is not read here while a picture is being uncovered or the
    // leaving fade runs.
    if (!s_fEndSequence || s_fade.fRunning)
        return;
    // Must come before the world is unloaded below.
    if (s_fMakeEndingSave)
        MakeEndingSave();
    // Called on each waiting frame, so it has to tolerate repeated calls.
    MGSUnloadWorld();
    bool fLeave = false;
    InputEvent event;
    // Empties the queue even after a leaving event is found, so nothing stale remains for later
    // readers.
    while (GetInputEvent(&event))
        fLeave = fLeave || IsLeavingEvent(event.usType);
    if (fLeave)
        StartScreenFade(false, FADE_TOWARDS, LEAVE_FADE_MS, LeaveEndSequence, true, true);
    RenderFrame();
}

void StartDarkEndingFade()
{
    // The end-sequence flag is not set yet during this fade; self-rendering is what makes
    // UpdateScreenFade claim the frame.
    StartScreenFade(false, FADE_TOWARDS, QUICK_FADE_MS, StartEndgameFade, true, true);
}

float ScreenFadeOpacity()
{
    // Keeps the last applied value after a fade: 1 after fading towards, but possibly a little
    // above 0 after fading away, which has no final step to 0.
    return s_fade.flOpacity;
}

bool ScreenFadeRunning()
{
    return s_fade.fRunning;
}

bool EndSequenceActive()
{
    return s_fEndSequence;
}

void ResetScreenFade()
{
    // The overlay scene owns the polygon and may already be gone with it.
    s_fade = FadeState{};
    s_fEndSequence = s_fGoToCredits = s_fMakeEndingSave = false;
    s_voice = NO_SOUND;
}
