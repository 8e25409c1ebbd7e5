/*
 * Runs the six-entry menu as a frame-driven screen whose state sits in one shared struct. Load
 * scans for saved games, hooks a mouse region to each entry, draws the menu and may open a message
 * dialog; Handle then runs once a frame and serves the dialog, a pop-up box or the input, in that
 * order. Mouse callbacks and keys meet in Select, which moves the highlight, and in
 * MainMenuChoose, which names the next screen or clears the main loop's running flag. Load has to
 * come before Handle, and Unload deletes a dialog that is still open.
 */
#include "screens/MainMenuScreen.h"

#include <array>
#include <memory>
#include <string>

#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/Strings.h"
#include "level/Music.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/ImageFile.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "screens/IntroScreen.h"
#include "services/DevToolsServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/MessageDialog.h"

// The main loop's running flag (the shell's).
extern bool fGameRunning;

namespace
{
// The entry images hold one frame per menu entry, so DrawEntry passes the entry number as the
// frame and picks the image by state.
constexpr INT32 IMAGE_BACKGROUND = 232;
constexpr INT32 IMAGE_NORMAL = 234;
constexpr INT32 IMAGE_PRESSED = 235;
constexpr INT32 IMAGE_HIGHLIGHTED = 236;
constexpr INT32 IMAGE_DISABLED = 237;
constexpr INT32 ENTRY_X = 152;
constexpr INT32 ENTRY_RIGHT = 498;
constexpr UINT32 REGION_SET_MENU = 1;
constexpr UINT32 FIRST_MENU_REGION = 1;
constexpr INT32 SCREEN_MOVIE = 0;
constexpr INT32 SCREEN_PARTY_CREATION = 5;
constexpr INT32 SCREEN_CREDITS = 9;
constexpr INT32 SCREEN_OPTIONS = 10;
constexpr INT32 OPERATION_OPTIONS = 0;
constexpr INT32 OPERATION_LOAD = 1;
constexpr INT32 TEXT_LOW_DISK = 2030;
constexpr INT32 VERSION_RIGHT = 635;
constexpr INT32 VERSION_Y = 5;
constexpr UINT32 VERSION_PALETTE = 4;
constexpr UINT32 VERSION_SIZE = 128;
constexpr INT32 MESSAGE_W = 250;
constexpr INT32 MESSAGE_H = 200;
constexpr UINT16 MESSAGE_LINE = 350;
constexpr const char* MENU_MUSIC = "MainMenu.MPL";

constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_PAGE_UP = 33;
constexpr UINT32 KEY_PAGE_DOWN = 34;
constexpr UINT32 KEY_UP = 38;
constexpr UINT32 KEY_DOWN_ARROW = 40;

// The screen rows an entry covers. The bottom row is inclusive, which is why DrawEntry adds one
// when it invalidates: Load, 235 to 274, is invalidated down to 275.
struct EntryRows
{
    INT32 iTop;
    INT32 iBottom;
};
// Indexed by MainMenuEntry, so the order here has to follow that enum.
constexpr std::array<EntryRows, MENU_ENTRY_COUNT> ENTRY_ROWS = {
    {{138, 177}, {187, 225}, {235, 274}, {284, 325}, {335, 403}, {423, 467}}};

// State kept between frames and between visits to the screen. The dialog is owned here and deleted
// by CloseDialog or by the unload. fLowDiskWarned is not reset by a new load, which limits the
// warning to one a run.
struct MenuState
{
    INT16 sSelected = 0;
    bool fSavesExist = false;
    bool fRedraw = false;
    CDialog* pDialog = nullptr;
    std::u16string pendingMessage;
    bool fHasMessage = false;
    bool fLowDiskWarned = false;
};
MenuState s_menu;
bool (*s_pfnDiskSpace)() = nullptr;

// Out-of-range entries are ignored, so callers may pass MENU_NO_ENTRY without a check of their
// own.
void DrawEntry(INT16 sEntry, INT32 iImage)
{
    if (sEntry < 0 || sEntry >= MENU_ENTRY_COUNT)
        return;
    // Without saves the Load entry looks disabled whatever state was asked for, even when it is
    // highlighted or pressed.
    if (sEntry == MENU_LOAD && !s_menu.fSavesExist)
        iImage = IMAGE_DISABLED;
    const EntryRows& rows = ENTRY_ROWS[static_cast<size_t>(sEntry)];
    BltVideoObjectEx(FRAME_BUFFER, iImage, 0, sEntry, ENTRY_X, rows.iTop, BLT_TRANSPARENT, 0);
    HostInvalidateScreenRect(ENTRY_X, rows.iTop, ENTRY_RIGHT, rows.iBottom + 1, 0);
}

// The background goes first, because the entries are blitted transparently on top of it and would
// be covered otherwise.
void DrawMenu()
{
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BACKGROUND, 0, 0, 0, 0, 0, 0);
    for (INT16 e = 0; e < MENU_ENTRY_COUNT; ++e)
        DrawEntry(e, e == s_menu.sSelected ? IMAGE_HIGHLIGHTED : IMAGE_NORMAL);
    HostInvalidateScreenRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
}

// Moves the highlight by redrawing only the two entries concerned. Coming from MENU_NO_ENTRY, the
// first DrawEntry draws nothing. Selecting the current entry again returns early and leaves its
// picture as it is.
void Select(INT16 sEntry)
{
    if (sEntry == s_menu.sSelected)
        return;
    DrawEntry(s_menu.sSelected, IMAGE_NORMAL);
    s_menu.sSelected = sEntry;
    DrawEntry(sEntry, IMAGE_HIGHLIGHTED);
}

// Prints the version right-aligned: the text's pixel width is taken off 635, so a text 100 pixels
// wide starts at x 535. Nothing is printed when the font is not loaded.
void PrintVersion()
{
    char zVersion[VERSION_SIZE] = {};
    FormatVersionString(zVersion, sizeof(zVersion), false, false, false);
    const std::u16string text(zVersion, zVersion + std::char_traits<char>::length(zVersion));
    const INT32 iFont = giGameFonts[FONT_OPT_DETAIL];
    if (GetFontObject(iFont) == nullptr)
        return;
    // The font is shared with other code, so its own palette is remembered here and put back after
    // printing.
    UINT16* pOwn = GetFontPalette(iFont);
    if (TextPalettes[VERSION_PALETTE] != nullptr)
        SetFontPalette(iFont, TextPalettes[VERSION_PALETTE]);
    SetFont(iFont);
    PrintText(VERSION_RIGHT - StringPixelWidth(text.c_str(), iFont), VERSION_Y, u"%s",
              text.c_str());
    SetFontPalette(iFont, pOwn);
}

// Opens the dialog that the handler then serves until it is no longer active. Call it only with no
// dialog open, since the stored pointer is replaced without a delete. If no dialog can be created,
// the menu simply carries on without the message.
void ShowMessage(const WCHAR16* wzText)
{
    auto* pDialog = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
    if (pDialog == nullptr)
        return;
    pDialog->SetSizeCentered(MESSAGE_W, MESSAGE_H);
    pDialog->SetMessage(wzText, 1, MESSAGE_LINE, 1, 0, 1, 1, 0, 0);
    s_menu.pDialog = pDialog;
}

// Callback of the six entry regions; the region's user value is the entry number set at load.
// Entering falls through to the button checks, while leaving clears the selection and ends there.
bool MenuRegion(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    const INT16 sEntry = static_cast<INT16>(pRegion->uiUserValue);
    if (pRegion->flags & REGION_ENTERING)
        Select(sEntry);
    else if (pRegion->flags & REGION_LEAVING)
    {
        DrawEntry(sEntry, IMAGE_NORMAL);
        s_menu.sSelected = MENU_NO_ENTRY;
        return true;
    }
    // Pressing only changes the picture; the action waits for the button's release.
    if (pEvent->usType == LEFT_BUTTON_DOWN)
        DrawEntry(sEntry, IMAGE_PRESSED);
    else if (pEvent->usType == LEFT_BUTTON_UP)
        MainMenuChoose(sEntry);
    // Keys are the screen's own.
    return (pEvent->usType & (KEY_DOWN | KEY_UP | KEY_REPEAT)) == 0;
}

// Takes key codes, not characters, so the letter cases stand for the keys whether or not Shift is
// held. Letters act at once, while the arrow and page keys only move the selection that Enter then
// carries out.
void HandleKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case KEY_ENTER:
        // After the mouse has left an entry nothing is selected, and Enter then does nothing.
        if (s_menu.sSelected != MENU_NO_ENTRY)
        {
            DrawEntry(s_menu.sSelected, IMAGE_PRESSED);
            MainMenuChoose(s_menu.sSelected);
        }
        break;
    case 'L':
        MainMenuChoose(MENU_LOAD);
        break;
    case 'O':
        MainMenuChoose(MENU_OPTIONS);
        break;
    case 'S':
        MainMenuChoose(MENU_NEW_PARTY);
        break;
    case KEY_ESCAPE:
    case 'E':
    case 'X':
        MainMenuChoose(MENU_QUIT);
        break;
    case KEY_PAGE_UP:
        Select(MENU_INTRO);
        break;
    case KEY_PAGE_DOWN:
        Select(MENU_QUIT);
        break;
    case KEY_UP:
        // Wraps upwards: entry 3 goes to 2, while entry 0 or no selection (-1) goes to Quit, 5.
        Select(s_menu.sSelected <= 0 ? static_cast<INT16>(MENU_QUIT)
                                     : static_cast<INT16>(s_menu.sSelected - 1));
        break;
    case KEY_DOWN_ARROW:
        // Wraps downwards: entry 3 goes to 4, while Quit or no selection goes to Intro, 0.
        Select(s_menu.sSelected < 0 || s_menu.sSelected >= MENU_QUIT
                   ? static_cast<INT16>(MENU_INTRO)
                   : static_cast<INT16>(s_menu.sSelected + 1));
        break;
    default:
        break;
    }
}

// ---- developer mode: Alt+Backspace switches it; while it is on, the
// developer reports and database rewrites have keys of their own.
constexpr UINT32 KEY_BACKSPACE = 8;
constexpr INT32 DEVELOPER_TEXT_X = 5;
constexpr INT32 DEVELOPER_TEXT_Y = 5;
constexpr UINT32 KEY_F2 = 113;
constexpr UINT32 KEY_F3 = 114;
constexpr UINT32 KEY_F4 = 115;
constexpr UINT32 KEY_F5 = 116;
constexpr UINT32 KEY_F8 = 119;
constexpr UINT32 KEY_F9 = 120;

void PrintDeveloperState(const char16_t* wzText)
{
    const INT32 iFont = giGameFonts[FONT_OPT_DETAIL];
    if (GetFontObject(iFont) == nullptr)
        return;
    // Sets the print area itself instead of relying on what was printed last.
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    SetFont(iFont);
    PrintText(DEVELOPER_TEXT_X, DEVELOPER_TEXT_Y, u"%s", wzText);
}

// Returns true for a key it used, which keeps that key from HandleKey. None of the keys here is
// also a menu key, so the menu stays fully usable in developer mode.
bool DeveloperReportKey(UINT32 uiKey)
{
    DevToolsServices& tools = GetDevToolsServices();
    switch (uiKey)
    {
    case 'D':
        tools.TestDumpDir7DupItems();
        return true;
    case 'M':
        tools.TestDumpMonsterXPAndLevel();
        return true;
    case 'P':
        tools.TestDumpProfessionChangeLevels();
        return true;
    case 'Z':
        tools.TestDumpMonsterTypeAndMLS();
        return true;
    case KEY_F2:
        tools.PrintNewItemDatabase(true, true);
        return true;
    case KEY_F3:
        tools.PatchItemDatabase();
        return true;
    case KEY_F4:
        tools.PrintNewMonsterDatabase();
        return true;
    case KEY_F5:
        tools.PatchMonsterDatabase();
        return true;
    case KEY_F8:
        tools.PatchMonsterSpells();
        tools.PatchItemSpells();
        return true;
    case KEY_F9:
        tools.TestDumpRetiredSpellItems();
        return true;
    default:
        return false;
    }
}

// True when the key was a developer key.
bool MainMenuDeveloperKey(const InputEvent& event)
{
    // The switch is tested before the mode, as it has to work while developer mode is off.
    if (event.uiParameter == KEY_BACKSPACE && (event.usModifiers & ALT_DOWN) != 0)
    {
        gubDeveloperMode = DeveloperMode() ? 0 : 1;
        // The mode is read again after the change, so the text names the new state.
        PrintDeveloperState(DeveloperMode() ? u"Developer mode enabled."
                                            : u"Developer mode disabled.");
        return true;
    }
    return DeveloperMode() && DeveloperReportKey(event.uiParameter);
}

// Clearing the pointer gives the input back to the menu on the next frame. DrawMenu paints over
// the dialog's pixels, and fRedraw has the whole screen invalidated later in the same frame.
void CloseDialog()
{
    delete s_menu.pDialog;
    s_menu.pDialog = nullptr;
    s_menu.fRedraw = true;
    DrawMenu();
}
} // namespace

// One match is enough, so the search is closed after the first result, found or not.
bool AnySaveGameExists()
{
    FileFindRecord record{};
    const bool fFound = FileFindFirst("Saves\\*.KGM", &record);
    FileFindClose(&record);
    return fFound;
}

void SetDiskSpaceCheck(bool (*pfnCheck)())
{
    s_pfnDiskSpace = pfnCheck;
}

INT16 MainMenuSelection()
{
    return s_menu.sSelected;
}

bool MainMenuSavesExist()
{
    return s_menu.fSavesExist;
}

void SetMainMenuMessage(const WCHAR16* wzText)
{
    // Null withdraws a waiting message. An empty text is different: it still counts as a message
    // and opens a dialog.
    s_menu.fHasMessage = wzText != nullptr;
    s_menu.pendingMessage = wzText ? wzText : u"";
}

// Shared by mouse and keys. Values outside the menu, MENU_NO_ENTRY among them, do nothing.
void MainMenuChoose(INT16 sEntry)
{
    switch (sEntry)
    {
    case MENU_INTRO:
        FlagScreenExit();
        gConfig.fMovieSeen = 0;
        SetMovieToPlay(MOVIE_INTRO);
        SetPendingScreen(SCREEN_MOVIE);
        break;
    case MENU_NEW_PARTY:
        SetPendingScreen(SCREEN_PARTY_CREATION);
        break;
    case MENU_LOAD:
        // The L key and a click still reach this case when the entry is drawn disabled, so the
        // check is needed here too.
        if (!s_menu.fSavesExist)
            break;
        // Load and Options open the same screen; iOperation tells it which of the two was chosen,
        // so both cases have to set it.
        gNextScreen.iOperation = OPERATION_LOAD;
        SetPendingScreen(SCREEN_OPTIONS);
        break;
    case MENU_CREDITS:
        SetPendingScreen(SCREEN_CREDITS);
        break;
    case MENU_OPTIONS:
        gNextScreen.iOperation = OPERATION_OPTIONS;
        SetPendingScreen(SCREEN_OPTIONS);
        break;
    case MENU_QUIT:
        // Only the flag changes here; leaving is up to the main loop.
        fGameRunning = false;
        break;
    default:
        break;
    }
}

bool MainMenuScreenInit()
{
    s_menu.sSelected = 0;
    return true;
}

bool MainMenuScreenLoad()
{
    ResetScreen();
    gStatus.fGameStarted = 0;
    // Has to be known before DrawMenu, as DrawEntry chooses the Load entry's picture by it.
    s_menu.fSavesExist = AnySaveGameExists();
    s_menu.fRedraw = true;
    ClearFrameBuffer();
    SetLevelWorldShown(false);
    s_menu.sSelected = 0;
    for (UINT32 r = 0; r < MENU_ENTRY_COUNT; ++r)
    {
        // Region 1 gets entry 0 and region 6 entry 5; MenuRegion reads the number back from the
        // user value.
        SetRegionCallback(FIRST_MENU_REGION + r, MenuRegion, static_cast<UINT16>(r));
    }
    DrawMenu();
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    // Printed after DrawMenu, whose background would cover the text.
    PrintVersion();
    InitMouseRegions();
    ResetRegions();
    EnableRegionSet(REGION_SET_MENU);
    SR_ASSERT(gXStatus.uiMonstersInDatabase <= MAX_MONSTERS_IN_DATABASE);
    // Returning from the options screen does not start the menu music again.
    if (giPreviousScreen != SCREEN_OPTIONS)
        PlayMusic(MENU_MUSIC, 0, 1);
    RestoreCursor();
    SetCursorShown(true);
    // A waiting message goes before the disk warning. The disk check is then not made and the
    // warning not marked as given, so a later load can still show it.
    if (s_menu.fHasMessage)
    {
        ShowMessage(s_menu.pendingMessage.c_str());
        s_menu.fHasMessage = false;
        s_menu.pendingMessage.clear();
    }
    else if (s_pfnDiskSpace != nullptr && !s_pfnDiskSpace() && !s_menu.fLowDiskWarned)
    {
        s_menu.fLowDiskWarned = true;
        // A string table that is absent, too short or has no such entry gives an empty text
        // instead of a bad read.
        const WCHAR16* wzText = TEXT_LOW_DISK < static_cast<INT32>(giStringListLen) && gppStringList
                                    ? gppStringList[TEXT_LOW_DISK]
                                    : nullptr;
        ShowMessage(wzText ? wzText : u"");
    }
    return true;
}

// One frame of the menu. An open dialog or pop-up box shuts out the branch that reads input, so
// the entries below cannot be chosen meanwhile.
void MainMenuScreenHandle()
{
    if (s_menu.pDialog != nullptr)
    {
        DialogProcess(s_menu.pDialog);
        if (!DialogIsActive(s_menu.pDialog))
            CloseDialog();
    }
    else if (PopupMessageBoxActive())
        PopupMessageBoxUpdate();
    else
    {
        INT32 x = 0, y = 0;
        // The regions learn the pointer's position before the queued events are handled, so the
        // hover state is up to date when a click arrives.
        GetHookMousePosition(x, y);
        RegionMouseMove(x, y);
        InputEvent event{};
        while (GetInputEvent(&event))
        {
            // Events a region has used, and anything but a key press, stop here; the rest go to
            // the developer keys first and then to the menu.
            if (RegionMouseButton(&event) || event.usType != KEY_DOWN)
                continue;
            if (!MainMenuDeveloperKey(event))
                HandleKey(event.uiParameter);
        }
    }
    // A menu at rest skips the full invalidation, since DrawEntry already invalidates the rows it
    // changes.
    if (s_menu.fRedraw || PopupMessageBoxActive() || s_menu.pDialog != nullptr)
    {
        if (s_menu.pDialog != nullptr)
            DialogProcess(s_menu.pDialog);
        // Draws an open pop-up box and takes down an answered one.
        if (PopupMessageBoxActive())
            PopupMessageBoxClose();
        HostInvalidateScreenRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
        s_menu.fRedraw = false;
    }
    RenderFrame();
}

bool MainMenuScreenUnload(bool)
{
    // The screen can be left with a dialog still open; deleting null is harmless when there is
    // none.
    delete s_menu.pDialog;
    s_menu.pDialog = nullptr;
    ShutdownMouseRegions();
    ResetRegions();
    return true;
}
