/*
 * Runs one world-changing operation per visit (new game, load, save or level change) behind a
 * loading picture. Load allocates the state in gpPWSV and copies the request into it. Handle then
 * draws, renders two frames and calls RunOperation, which blocks until the work is done. If the
 * level's disc is missing, the state is marked as waiting, and later Handle calls poll for the
 * disc and then start the operation again. Finished work leaves through HandOver, or through
 * FailToMainMenu when no world is left. Long-running loaders call PleaseWaitScreenProgress to
 * animate the indicator meanwhile.
 */
#include "screens/PleaseWaitScreen.h"

#include <cstring>
#include <memory>
#include <string>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/NPCScriptingFacts.h"
#include "level/Levels.h"
#include "level/Music.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/Blitters.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Library.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "platform/StackQueue.h"
#include "platform/VideoSurface.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "screens/IntroScreen.h"
#include "screens/MainMenuScreen.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/MessageDialog.h"

namespace
{
constexpr const char* FONT_FILE = "Data\\Level Load\\levelload_font.dvg";
constexpr const char* DISC_MARKER_FILE = "CD.ROM";
constexpr const char* LEVEL_LIBRARY_FILE = "Levels\\Levels.dvl";
constexpr const char* WORKING_COPY = "Saves\\CurrentGame.SAV";
constexpr const char* QUICK_PREFIX = "Quick";

constexpr INT32 IMAGE_PROGRESS = 477;
constexpr INT32 IMAGE_CAPTION_BAR = 478;
constexpr INT32 IMAGE_OTHER_LEVEL = 228;
constexpr INT32 PROGRESS_X = 0;
constexpr INT32 PROGRESS_Y = 389;
constexpr INT32 CAPTION_BAR_Y = 446;
constexpr INT32 CAPTION_X = 106;
constexpr INT32 CAPTION_Y = 455;
constexpr UINT32 LINE_PITCH_BYTES = 1280;

constexpr UINT32 TEXT_DISC_PROMPT = 1774;
constexpr UINT32 TEXT_NEW_GAME = 1775;
constexpr UINT32 TEXT_LOADING = 1776;
constexpr UINT32 TEXT_QUICK_LOADING = 1777;
constexpr UINT32 TEXT_SAVING = 1778;
constexpr UINT32 TEXT_ENTERING = 1779;
constexpr UINT32 TEXT_SAVED = 1780;
constexpr UINT32 TEXT_SAVE_FAILED = 1782;
constexpr UINT32 SAVE_FAILED_PALETTE = 12;
constexpr UINT32 MESSAGE_PALETTE = 0;

constexpr INT32 NEW_GAME_DISC_LEVEL = 8;
// Passed to LoadLevel in place of an entry number when the level comes from a saved game.
constexpr INT32 RESTORED_ENTRY = -1;
// Turns a level number into a character code for the caption: level 47 plus 2 is 49, which %c
// prints as "1".
constexpr INT32 TEST_LEVEL_DIGIT_OFFSET = 2;

constexpr UINT32 DISC_POLL_MS = 200;
// Five failed polls at least 200 ms apart bring the prompt back after about one second without the
// disc.
constexpr UINT32 DISC_POLLS_BEFORE_PROMPT = 5;
constexpr INT32 PROMPT_X = 240;
constexpr INT32 PROMPT_Y = 190;
constexpr INT32 PROMPT_W = 160;
constexpr INT32 PROMPT_H = 100;
constexpr UINT16 PROMPT_LINE = 160;
constexpr UINT8 ANSWER_YES = 1;
constexpr INT32 FRAMES_BEFORE_WORK = 2;

// clang-format off
constexpr INT32 LOAD_PICTURES[PLEASE_WAIT_PICTURE_COUNT] = {
    444, 445, 446, 447, 448, 450, 449, 451, 452, 453,
    454, 228, 455, 456, 457, 458, 459, 460, 461, 462,
    463, 464, 465, 228, 466, 467, 468, 469, 228, 470,
    228, 471, 472, 473, 228, 228, 474, 475, 476, 228,
    0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

// The screen's state: made by Load, freed by the finishing Unload.
struct PleaseWaitState
{
    char16_t wzCaption[PLEASE_WAIT_CAPTION_SIZE];
    INT32 iOperation;
    INT32 iLevel;
    INT32 iEntry;
    // Set by DiscCheck and cleared by HandleWaiting. While it is set, Handle does not start the
    // operation.
    UINT8 fWaitingForDisc;
    char zFileName[SCREEN_FILE_NAME_SIZE];
    // Filled only for a save, and freed by RunSave whether or not the save succeeded.
    std::unique_ptr<SaveGameThumbnail> pThumbnail;
    // Shared by two timers, the disc poll and the progress indicator. They do not run together,
    // because no operation is loading while the screen waits for a disc.
    UINT32 uiLastStep;
    INT32 iProgressFrame;
    // When Load ran; a save keeps the picture up 500 ms from here.
    UINT32 uiLoadTime;
    // The operation ran; a save then waits for its 500 ms over frames.
    bool fDone;
};

// Null outside the screen's life, which is how the public functions tell whether it is active.
PleaseWaitState* gpPWSV = nullptr;
INT32 s_iFont = -1;
// Read once in Init. When the marker file was not found then, DiscCheck lets every level pass and
// the prompt does not appear.
bool s_fDiscInDrive = false;
dvMessageDialog* s_pDiscPrompt = nullptr;
// Kept apart from the dialog pointer, because after a Yes the dialog object stays allocated for
// the next prompt although it is no longer shown.
bool s_fPromptShown = false;
UINT32 s_uiPolls = 0;
// Holds the thumbnail between SetPleaseWaitThumbnail and the Load of the save that takes it, since
// gpPWSV does not exist yet at that time.
std::unique_ptr<SaveGameThumbnail> s_pHandedThumbnail;
// The save a rename replaces: it goes once the new save is whole.
std::string s_replacedSave;

const char16_t* Text(UINT32 uiNumber)
{
    return GameTextOrEmpty(uiNumber);
}

// Null gives an empty caption, and longer text is cut to 120 characters so that the terminator
// still fits in the 121.
void SetCaption(const char16_t* wzText)
{
    std::u16string text = wzText != nullptr ? wzText : u"";
    if (text.size() >= PLEASE_WAIT_CAPTION_SIZE)
        text.resize(PLEASE_WAIT_CAPTION_SIZE - 1);
    std::memcpy(gpPWSV->wzCaption, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// The first three operations have fixed captions. A level change leaves the switch and builds its
// caption from the target level.
void ComposeCaption()
{
    char16_t wzBuffer[PLEASE_WAIT_CAPTION_SIZE] = {};
    switch (gpPWSV->iOperation)
    {
    case PLEASE_WAIT_NEW_GAME:
        SetCaption(Text(TEXT_NEW_GAME));
        return;
    case PLEASE_WAIT_LOAD:
        // Only the first five characters count and case matters, so a name such as "Quick2" gets
        // the quick-load caption and "quick2" the ordinary one.
        SetCaption(
            Text(std::strncmp(gpPWSV->zFileName, QUICK_PREFIX, std::strlen(QUICK_PREFIX)) == 0
                     ? TEXT_QUICK_LOADING
                     : TEXT_LOADING));
        return;
    case PLEASE_WAIT_SAVE:
        SetCaption(Text(TEXT_SAVING));
        return;
    default:
        break;
    }
    const INT32 iLevel = gpPWSV->iLevel;
    // The range test guards the index into gLevelNameText. Numbers outside the table are test
    // levels.
    if (iLevel >= 0 && iLevel < LEVEL_COUNT)
        FormatWideText(wzBuffer, PLEASE_WAIT_CAPTION_SIZE, u"%s %s...", Text(TEXT_ENTERING),
                       Text(gLevelNameText[iLevel]));
    else if (iLevel == DEFAULT_TEST_LEVEL)
        FormatWideText(wzBuffer, PLEASE_WAIT_CAPTION_SIZE, u"Entering default level...");
    else
        FormatWideText(wzBuffer, PLEASE_WAIT_CAPTION_SIZE, u"Entering test level %c...",
                       static_cast<int>(iLevel + TEST_LEVEL_DIGIT_OFFSET));
    SetCaption(wzBuffer);
}

// Draws the indicator alone, so that a progress step does not have to repaint the picture and the
// caption.
void DrawProgress()
{
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_PROGRESS, 0, gpPWSV->iProgressFrame, PROGRESS_X,
                     PROGRESS_Y, BLT_TRANSPARENT, 0);
}

void DrawScreen()
{
    // Levels without a picture of their own show the screen cleared.
    ClearFrameBuffer();
    // Levels 40 to 46 have picture 0 in the table, so they show only the caption bar, the caption
    // and the indicator.
    const INT32 iPicture = LevelLoadPicture(gpPWSV->iLevel);
    if (iPicture != 0)
        BltVideoObjectEx(FRAME_BUFFER, iPicture, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_CAPTION_BAR, 0, 0, 0, CAPTION_BAR_Y, BLT_TRANSPARENT, 0);
    // A font that failed to load costs only the caption. The rest of the screen is still drawn.
    if (GetFontObject(s_iFont) != nullptr)
    {
        SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
        SetFont(s_iFont);
        PrintText(CAPTION_X, CAPTION_Y, u"%s", gpPWSV->wzCaption);
    }
    DrawProgress();
    InvalidateScreen();
}

void DeletePrompt()
{
    delete s_pDiscPrompt;
    s_pDiscPrompt = nullptr;
    s_fPromptShown = false;
}

void ShowPrompt()
{
    // The dialog is built on the first call and reused afterwards. If it cannot be created, the
    // prompt stays hidden and HandleWaiting goes on polling.
    if (s_pDiscPrompt == nullptr)
    {
        s_pDiscPrompt = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
        if (s_pDiscPrompt == nullptr)
            return;
        s_pDiscPrompt->SetPosition(PROMPT_X, PROMPT_Y);
        s_pDiscPrompt->SetSize(PROMPT_W, PROMPT_H);
        s_pDiscPrompt->SetBackground(DIALOG_BACKGROUND_FILE, 0);
    }
    char16_t wzText[PLEASE_WAIT_CAPTION_SIZE] = {};
    FormatWideText(wzText, PLEASE_WAIT_CAPTION_SIZE, u"%s%d", Text(TEXT_DISC_PROMPT),
                   static_cast<int>(GetLevelDisc(gpPWSV->iLevel)));
    s_pDiscPrompt->SetMessage(wzText, 1, PROMPT_LINE, 1, 1, 0, 0, 0, 0);
    s_fPromptShown = true;
    // Load hid the cursor, and the player needs it to answer the dialog.
    ShowMouseCursorFlag();
}

// True when the level's files can be read now; otherwise the screen waits
// for the disc with the prompt.
bool DiscCheck(INT32 iLevel)
{
    // A level library on the hard disk makes the disc unnecessary, so this is tested before the
    // drive is looked at.
    if (FileExistsOnDisk(LEVEL_LIBRARY_FILE) || !s_fDiscInDrive)
        return true;
    if (!IsLevelDiscMissing(iLevel))
    {
        // The disc may have been changed since the libraries were opened, so they are opened again
        // before anything is read from them.
        ReopenLibraries();
        return true;
    }
    gpPWSV->fWaitingForDisc = 1;
    // The prompt and the later polls take the level from the state, so it has to be stored before
    // ShowPrompt composes its text.
    gpPWSV->iLevel = iLevel;
    gpPWSV->uiLastStep = GetTickCount32();
    ShowPrompt();
    return false;
}

// Alternates between two phases. While the prompt is up, only the dialog is processed; after a
// Yes, the disc is polled until it is found or the prompt is due again. Once the disc is there the
// waiting flag drops, and the next Handle call starts the operation from the beginning.
void HandleWaiting()
{
    if (s_fPromptShown && s_pDiscPrompt != nullptr)
    {
        DialogProcess(s_pDiscPrompt);
        if (!DialogIsActive(s_pDiscPrompt))
        {
            // Any result other than Yes gives up the operation and ends the screen.
            const bool fYes = DialogGetResult(s_pDiscPrompt) == ANSWER_YES;
            if (!fYes)
            {
                DeletePrompt();
                FlagScreenExit();
                return;
            }
            s_fPromptShown = false;
            // Repaints the area the closed dialog covered.
            DrawScreen();
        }
    }
    else if (GetTickCount32() - gpPWSV->uiLastStep >= DISC_POLL_MS)
    {
        if (IsLevelDiscMissing(gpPWSV->iLevel))
        {
            if (++s_uiPolls >= DISC_POLLS_BEFORE_PROMPT)
            {
                s_uiPolls = 0;
                ShowPrompt();
            }
        }
        else
        {
            gpPWSV->fWaitingForDisc = 0;
            ReopenLibraries();
            s_fPromptShown = false;
        }
        // Restarts the interval after the check, so the time the check itself takes does not
        // shorten the next pause.
        gpPWSV->uiLastStep = GetTickCount32();
    }
    RenderFrame();
}

// The suspended screen the end of this one returns to is the given one.
bool ScreenBelowIs(INT32 iScreen)
{
    ScreenRecord below{};
    // An empty stack counts as no match, and peeking leaves the record in place.
    return StackSize(gScreenStack) > 0 && PeekStack(gScreenStack, &below) &&
           below.iScreenId == iScreen;
}

// The operation left the running game without a world: the main menu
// takes over with the reason, and the main game screen is not entered.
void FailToMainMenu(const char16_t* wzReason)
{
    DeletePrompt();
    SetMainMenuMessage(wzReason);
    FlagScreenExit();
    // When the main menu is already suspended below, ending this screen returns to it, so asking
    // for it again would enter it twice.
    if (!ScreenBelowIs(MAIN_MENU_SCREEN))
        SetPendingScreen(MAIN_MENU_SCREEN);
}

void HandOver()
{
    DeletePrompt();
    FlagScreenExit();
    // Only a loaded game can lead into the cutscene first. The other operations go straight to the
    // main game screen, which is not requested again if it is already pending.
    if (gpPWSV->iOperation == PLEASE_WAIT_LOAD && gStatus.fPlayIntroOnLevelLoad)
    {
        SetMovieToPlay(MOVIE_CUTSCENE_NEW_PARTY);
        SetPendingScreen(MOVIE_SCREEN);
    }
    else if (!(ScreenChangePending() && GetPendingScreen() == MAIN_GAME_SCREEN))
        SetPendingScreen(MAIN_GAME_SCREEN);
}

void DeleteReplacedSave(bool fSaved)
{
    // Taken out and cleared before any test, so the name serves one save only. A failed save does
    // not leave it behind to delete a file after some later save.
    const std::string name = std::move(s_replacedSave);
    s_replacedSave.clear();
    char zPath[SAVE_PATH_BUFFER];
    // The comparison with the new name matters: saving under the same name would otherwise delete
    // the file just written.
    if (!fSaved || name.empty() || name == gpPWSV->zFileName ||
        !SaveGamePath(name.c_str(), zPath, sizeof(zPath)) || !FileExistsOnDisk(zPath))
        return;
    // A read-only attribute could make the deletion fail.
    FileClearAttributes(zPath);
    if (!FileDelete(zPath))
        DEBUG_MSG(FormatString("PleaseWaitScreenHandle: WARNING - %s was not deleted", zPath));
}

// A save: the message, the thumbnail freed; the screen then stays until
// 500 ms have passed since Load (over frames, not in a busy wait).
void RunSave()
{
    const bool fSaved = SaveGame(gpPWSV->zFileName, gpPWSV->pThumbnail.get());
    DeleteReplacedSave(fSaved);
    if (fSaved)
        MGSTextBoxPrintf(MESSAGE_PALETTE, u"%s", Text(TEXT_SAVED));
    else
        MGSTextBoxPrintf(SAVE_FAILED_PALETTE, u"%s", Text(TEXT_SAVE_FAILED));
    gpPWSV->pThumbnail.reset();
}

// Counts from Load and not from the end of the save: a save finished after 200 ms keeps the screen
// up 300 ms more, while one that took 700 ms adds no wait.
bool SaveWaitOver()
{
    return GetTickCount32() - gpPWSV->uiLoadTime >= PLEASE_WAIT_STEP_MS;
}

// Runs the operation; false when it waits for the disc. A failure that left
// no world sends the game to the main menu.
bool RunOperation()
{
    switch (gpPWSV->iOperation)
    {
    case PLEASE_WAIT_NEW_GAME:
    {
        if (!DiscCheck(NEW_GAME_DISC_LEVEL))
            return false;
        // Stands after the disc check, because a false return repeats the whole case later and the
        // running game must not be cleared while the disc is still missing.
        ClearRunningGame();
        INT32 iLevel = gpPWSV->iLevel;
        INT32 iEntry = 0;
        // Both values are passed by address and can come back changed, so the level is stored
        // again before it is loaded.
        PlaceStartingNPCs(&iLevel, &iEntry);
        gpPWSV->iLevel = iLevel;
        // A failure is only logged here. Whether the game can go on is decided by the GetWorld
        // test after the switch.
        if (!LoadLevel(iLevel, iEntry, false))
            DEBUG_MSG(FormatString("PleaseWaitScreenHandle: ERROR - LoadLevel %d failed", iLevel));
        break;
    }
    case PLEASE_WAIT_LOAD:
        if (!DiscCheck(gpPWSV->iLevel))
            return false;
        if (!LoadGame(gpPWSV->zFileName))
        {
            DEBUG_MSG(FormatString("PleaseWaitScreenHandle: ERROR - LoadGame %s failed",
                                   gpPWSV->zFileName));
            // A damaged file changes nothing: a game that was running goes
            // on with the reason in its message box.
            if (GetWorld() != nullptr && ScreenBelowIs(MAIN_GAME_SCREEN))
            {
                MGSTextBoxPrintf(SAVE_FAILED_PALETTE, u"%s", PLEASE_WAIT_LOAD_FAILED_TEXT);
                HandOver();
            }
            else
                FailToMainMenu(PLEASE_WAIT_LOAD_FAILED_TEXT);
            return true;
        }
        // The level comes from gStatus after LoadGame. The one in the request served the picture
        // and the disc check.
        if (!LoadLevel(gStatus.iCurrentLevel, RESTORED_ENTRY, true))
            DEBUG_MSG(FormatString("PleaseWaitScreenHandle: ERROR - LoadLevel %d failed",
                                   gStatus.iCurrentLevel));
        break;
    case PLEASE_WAIT_SAVE:
        RunSave();
        // No HandOver here: Handle does it once the minimum display time is over.
        gpPWSV->fDone = true;
        return true;
    case PLEASE_WAIT_CHANGE_LEVEL:
        if (!DiscCheck(gpPWSV->iLevel))
            return false;
        // The automatic save follows only a successful change, so a failed one does not overwrite
        // it.
        if (ChangeLevel(gpPWSV->iLevel, gpPWSV->iEntry))
            AutoSaveGame(true);
        else
            DEBUG_MSG(FormatString("PleaseWaitScreenHandle: ERROR - ChangeLevel %d failed",
                                   gpPWSV->iLevel));
        break;
    default:
        DEBUG_MSG(FormatString("PleaseWaitScreenHandle: ERROR - unknown operation %d",
                               gpPWSV->iOperation));
        FlagScreenExit();
        return true;
    }
    // Reached by new game, load and level change, also after a logged failure. Play continues only
    // if a world exists.
    if (GetWorld() == nullptr)
    {
        FailToMainMenu(gpPWSV->iOperation == PLEASE_WAIT_LOAD ? PLEASE_WAIT_LOAD_FAILED_TEXT
                                                              : PLEASE_WAIT_LEVEL_FAILED_TEXT);
        return true;
    }
    HandOver();
    return true;
}

// Has side effects for a new game (facts reset, message boxes freed, working copy deleted), so
// Load calls it only when it has just created the state.
void FillFromRecord()
{
    gpPWSV->iOperation = gCurrentScreen.iOperation;
    switch (gpPWSV->iOperation)
    {
    case PLEASE_WAIT_NEW_GAME:
        NewGameFacts();
        gpPWSV->iLevel = StartingLevel();
        MGSTextBoxFreeAll();
        FileDelete(WORKING_COPY);
        break;
    case PLEASE_WAIT_LOAD:
        gpPWSV->iLevel = gCurrentScreen.iLevelId;
        std::memcpy(gpPWSV->zFileName, gCurrentScreen.zFileName, SCREEN_FILE_NAME_SIZE);
        break;
    case PLEASE_WAIT_SAVE:
        gpPWSV->iLevel = gStatus.iCurrentLevel;
        std::memcpy(gpPWSV->zFileName, gCurrentScreen.zFileName, SCREEN_FILE_NAME_SIZE);
        // Moves the ownership, which leaves the static pointer empty for the next save.
        gpPWSV->pThumbnail = std::move(s_pHandedThumbnail);
        break;
    case PLEASE_WAIT_CHANGE_LEVEL:
        gpPWSV->iLevel = gCurrentScreen.iLevelId;
        // The record's field is unsigned. The cast restores a negative entry number.
        gpPWSV->iEntry = static_cast<INT32>(gCurrentScreen.uiParam1);
        break;
    default:
        break;
    }
    // The names are copied as whole buffers, so the last byte is forced to zero before they are
    // used as strings.
    gpPWSV->zFileName[SCREEN_FILE_NAME_SIZE - 1] = '\0';
}
} // namespace

// Level 5 gives picture 450 and level 6 gives 449, while -1 or 47 lies outside the table and gives
// 228.
INT32 LevelLoadPicture(INT32 iLevel)
{
    if (iLevel >= 0 && iLevel < PLEASE_WAIT_PICTURE_COUNT)
        return LOAD_PICTURES[iLevel];
    return IMAGE_OTHER_LEVEL;
}

void SetPleaseWaitThumbnail(SaveGameThumbnail* pThumbnail)
{
    // A thumbnail handed over earlier but not yet taken by a save is freed here.
    s_pHandedThumbnail.reset(pThumbnail);
}

void SetPleaseWaitReplacedSave(const char* zOldName)
{
    s_replacedSave = zOldName != nullptr ? zOldName : "";
}

// The pointer leads into the state and dies with it at the finishing Unload.
const char16_t* PleaseWaitCaption()
{
    return gpPWSV != nullptr ? gpPWSV->wzCaption : u"";
}

INT32 PleaseWaitProgressFrame()
{
    return gpPWSV != nullptr ? gpPWSV->iProgressFrame : -1;
}

bool PleaseWaitScreenActive()
{
    return gpPWSV != nullptr;
}

bool PleaseWaitScreenInit()
{
    s_fDiscInDrive = FileExistsOnDisk(DISC_MARKER_FILE);
    s_iFont = LoadFont(FONT_FILE);
    // Only a warning: the screen works without its font, so Init still succeeds.
    if (s_iFont < 0)
        DEBUG_MSG(FormatString("PleaseWaitScreenInit: WARNING - LoadFont %s failed", FONT_FILE));
    return true;
}

bool PleaseWaitScreenLoad()
{
    // State that survived an Unload without finish is kept, so the request is not read a second
    // time. The timers and the indicator start again in either case.
    if (gpPWSV == nullptr)
    {
        gpPWSV = new (std::nothrow) PleaseWaitState{};
        if (gpPWSV == nullptr)
        {
            DEBUG_MSG("PleaseWaitScreenLoad: ERROR - MemAlloc gpPWSV failed");
            return false;
        }
        FillFromRecord();
    }
    InitMouseRegions();
    ResetRegions();
    SetLineDrawRegion(LINE_PITCH_BYTES, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    SetOverlayMode(false);
    HideMouseCursorFlag();
    gpPWSV->iProgressFrame = 0;
    gpPWSV->uiLastStep = GetTickCount32();
    gpPWSV->uiLoadTime = gpPWSV->uiLastStep;
    s_uiPolls = 0;
    return true;
}

void PleaseWaitScreenHandle()
{
    if (gpPWSV == nullptr)
        return;
    if (gpPWSV->fWaitingForDisc)
    {
        HandleWaiting();
        return;
    }
    if (gpPWSV->fDone)
    {
        // A save stays up its 500 ms, a frame at a time.
        if (SaveWaitOver())
            HandOver();
        RenderFrame();
        return;
    }
    ComposeCaption();
    DrawScreen();
    // The picture has to be on the display before RunOperation, because that call blocks and
    // Handle draws nothing more until it returns.
    for (INT32 i = 0; i < FRAMES_BEFORE_WORK; ++i)
        RenderFrame();
    HideMouseCursorFlag();
    if (!RunOperation())
        return;
    // A save that already used up its display time leaves in this same call.
    if (gpPWSV->fDone && SaveWaitOver())
        HandOver();
}

bool PleaseWaitScreenUnload(bool fFinish)
{
    if (fFinish)
    {
        // Also frees a thumbnail that no save has used.
        delete gpPWSV;
        gpPWSV = nullptr;
    }
    InitMouseRegions();
    ResetRegions();
    ShowMouseCursorFlag();
    return true;
}

void PleaseWaitScreenProgress()
{
    // Stands before the state test, so sound and music are serviced even when this screen is not
    // active.
    ServiceSounds();
    UpdateMusic();
    if (gpPWSV == nullptr)
        return;
    const UINT32 uiNow = GetTickCount32();
    // Unsigned subtraction keeps the interval right when the tick counter wraps around.
    if (uiNow - gpPWSV->uiLastStep < PLEASE_WAIT_STEP_MS)
        return;
    gpPWSV->iProgressFrame = (gpPWSV->iProgressFrame + 1) % PLEASE_WAIT_PROGRESS_FRAMES;
    // Set to the current time and not advanced by 500, so a gap of 1300 ms gives one step and no
    // burst to catch up.
    gpPWSV->uiLastStep = uiNow;
    DrawProgress();
    RenderFrame();
}
