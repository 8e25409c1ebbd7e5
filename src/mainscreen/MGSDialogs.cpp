/*
 * Takes the player from the main screen to other screens and puts up its modal dialogs. A screen
 * change fills the shared gNextScreen words and then sets the pending screen, after a check that
 * the screen table can load it, so that a refusal leaves the player where they are. A level change
 * is spread over time: the request stores level and entry in gpMGSV, a question is shown, and the
 * close callback either enters the stored level or puts the party back. Dialogs hang on
 * gpMGSModalDialog, with one more waiting in gpMGSQueuedDialog.
 */
#include "mainscreen/MGSDialogs.h"

#include <new>

#include "combat/Combat.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/UtilityFunctions.h"
#include "level/Levels.h"
#include "level/scripts/MasterFunctionList.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Shell.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "services/ObjectServices.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/AssayDialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/MonsterInfoDialog.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 MESSAGE_WIDTH = 250;
constexpr INT32 MESSAGE_HEIGHT = 200;
constexpr UINT32 MESSAGE_LINES = 1;
constexpr UINT16 MESSAGE_LINE_LENGTH = 50;
constexpr INT32 MESSAGE_MAX_HEIGHT = 350;
constexpr INT32 NO_WIDTH_LIMIT = 0;
constexpr INT32 ITEM_INFO_X = 128;
constexpr INT32 ITEM_INFO_Y = 72;
constexpr UINT32 TEXT_LEVEL_CLOSED = 349;
constexpr UINT32 TEXT_ENTER_LEVEL = 1945;
// Highest index WriteLevelQuestion uses in gLevelNameText; raising it needs a name entry for the
// added levels.
constexpr INT32 LAST_NAMED_LEVEL = 46;
// Added to a level id to get the character printed for a test level: 63 + 2 = 65, which prints as
// A.
constexpr INT32 TEST_LEVEL_CHARACTER_OFFSET = 2;

// The Load entries of the screens the main screen leaves for, by the name
// they report as a missing seam when the screen table lacks them.
struct ScreenName
{
    INT32 iScreen;
    const char* zLoad;
};
constexpr ScreenName SCREEN_NAMES[] = {
    {LEVEL_LOADING_SCREEN, "FrontEnd.LevelLoadingLoad"},
    {REVIEW_CHARACTER_SCREEN, "FrontEnd.ReviewCharacterLoad"},
    {AUTOMAP_SCREEN, "FrontEnd.AutomapLoad"},
    {OPTIONS_SCREEN, "FrontEnd.OptionsLoad"},
    {JOURNAL_SCREEN, "FrontEnd.JournalLoad"},
};

// Finds the row by linear search; a screen without a row gets the general name, so the result is
// never null.
const char* LoadName(INT32 iScreen)
{
    for (const ScreenName& row : SCREEN_NAMES)
        if (row.iScreen == iScreen)
            return row.zLoad;
    return "FrontEnd.ScreenLoad";
}

// The item information dialog over its own copy of the item, which the
// caller may free at once.
struct ShownItem
{
    PCItem item;
};
// ShownItem stands first in the base list because bases are built in that order: the copy must
// exist before AssayDialog receives its address, and it is destroyed after AssayDialog.
class ItemInfoDialog : private ShownItem, public AssayDialog
{
  public:
    ItemInfoDialog(const PCItem& item, PCRecord* pCharacter)
        : ShownItem{item}, AssayDialog(&this->ShownItem::item, pCharacter)
    {
    }
};

void CloseOverlay()
{
    MGSSetOverlayState(MGS_OVERLAY_NONE);
}

// Back to where the party stood before the step that took it into the
// level's link; the world's camera light goes with it.
void RestorePartyPosition()
{
    // The zeros in saved are a placeholder. Without a world or a saved position the party is left
    // where it is.
    World* pWorld = GetWorld();
    Vector3 saved{0.0f, 0.0f, 0.0f};
    if (pWorld == nullptr || !SavedCameraPosition(&saved))
        return;
    const float position[3] = {saved.x, saved.y, saved.z};
    SetWorldCameraPosition(pWorld, position);
}

// Closes the old overlay before marking the message overlay, as CloseOverlay would otherwise reset
// the new state. The close callback is attached before the dialog becomes modal. Returns null when
// no dialog could be created.
dvMessageDialog* OpenMessageDialog(const char16_t* wzText, void (*pfnCallback)(CDialog*),
                                   bool fFirst, bool fSecond)
{
    CloseOverlay();
    eMGSOverlay = MGS_OVERLAY_MESSAGE;
    auto* pDialog = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
    if (pDialog == nullptr)
        return nullptr;
    pDialog->SetSizeCentered(MESSAGE_WIDTH, MESSAGE_HEIGHT);
    pDialog->SetMessage(wzText, MESSAGE_LINES, MESSAGE_LINE_LENGTH, fFirst ? 1 : 0, fSecond ? 1 : 0,
                        1, 1, NO_WIDTH_LIMIT, MESSAGE_MAX_HEIGHT);
    DialogSetCloseCallback(pDialog, pfnCallback);
    MGSSetModalDialog(pDialog);
    return pDialog;
}

// A null dialog counts as no, and any result other than 0 as yes.
bool Answer(CDialog* pDialog)
{
    return pDialog != nullptr && DialogGetResult(pDialog) != 0;
}

// The modes are tested one by one, without else, so several open panels are closed in one call.
void ClosePanelsForScreen()
{
    if (gXStatus.fLockPickMode)
        MGSCloseLockPanel(true);
    if (gXStatus.fTrapDisarmMode)
        MGSCloseTrapPanel(true);
    if (gXStatus.fSpellCastMode)
        MGSCloseSpellCasting();
    if (gXStatus.fItemSelectMode)
        MGSCloseUseItem();
    if (gXStatus.fFormationPopupMode)
        MGSCloseFormationPopup();
}

// The level-change question for a level id.
void WriteLevelQuestion(INT32 iLevel)
{
    // Levels 0 to 46 are asked for by name, 56 has its own wording, and the rest are shown by a
    // character. The range test comes first because it guards the name table's index.
    const char16_t* wzQuestion = nullptr;
    if (iLevel >= 0 && iLevel <= LAST_NAMED_LEVEL)
        wzQuestion = FormatWide(u"%s %s?", GameTextOrEmpty(TEXT_ENTER_LEVEL),
                                GameTextOrEmpty(gLevelNameText[iLevel]));
    else if (iLevel == LEVEL_DEFAULT)
        wzQuestion = u"Enter default level ?";
    else
        wzQuestion = FormatWide(u"Enter test level %c ?", iLevel + TEST_LEVEL_CHARACTER_OFFSET);
    // Copies at most MGS_SCRATCH_CHARS - 1 characters, which keeps room for the terminator; longer
    // text is cut, and a null question leaves an empty string.
    INT32 i = 0;
    for (; i < MGS_SCRATCH_CHARS - 1 && wzQuestion != nullptr && wzQuestion[i] != u'\0'; ++i)
        gpMGSV->wszScratch[i] = wzQuestion[i];
    gpMGSV->wszScratch[i] = u'\0';
}
} // namespace

bool MGSRequestScreen(INT32 iScreen)
{
    // The range test must come before the table is indexed.
    if (iScreen < 0 || iScreen >= SCREEN_COUNT)
        return false;
    if (ScreenTable[iScreen].pLoad == nullptr)
    {
        // The screen cannot be entered: the player stays on the main screen.
        ReportMissingSeam(LoadName(iScreen));
        return false;
    }
    SetPendingScreen(iScreen);
    return true;
}

void MGSSetModalDialog(CDialog* pDialog)
{
    // The former pointer is overwritten, not deleted, so MGSShowItemInfo moves an open dialog to
    // the queue before it gets here.
    gpMGSModalDialog = pDialog;
    SetActiveRegion(REGION_MODAL_BLOCKER);
}

bool MGSHasModalDialog()
{
    return gpMGSModalDialog != nullptr;
}

void MGSMessageDialog(const char16_t* wzText, void (*pfnCallback)(CDialog*), bool fFirstButton,
                      bool fSecondButton)
{
    OpenMessageDialog(wzText, pfnCallback, fFirstButton, fSecondButton);
}

void MGSShowMonsterInfo(UINT32 uiMonsterID)
{
    // Opens nothing for an unknown, inactive or dead monster, nor for one whose model is still
    // playing its death. A monster without a model passes the last test.
    MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, "MainGameScreen", uiMonsterID, false);
    if (pMonster == nullptr || !pMonster->fActive || pMonster->uiHP == 0)
        return;
    if (pMonster->p3D != nullptr && GetObjectServices().Monster3DIsDying(pMonster->p3D))
        return;
    auto* pDialog = new (std::nothrow) MonsterInfoDialog(static_cast<INT32>(uiMonsterID));
    if (pDialog == nullptr)
        return;
    pDialog->SetTitle(u"");
    DialogSetCloseCallback(pDialog, [](CDialog*) { MGSRedrawAll(); });
    MGSSetModalDialog(pDialog);
}

void MGSShowItemInfo(const PCItem* pItem, INT32 iSlot)
{
    if (pItem == nullptr)
        return;
    if (gpMGSModalDialog != nullptr)
    {
        // Only one dialog waits underneath; one already waiting is closed.
        delete gpMGSQueuedDialog;
        // With dialog A shown and B waiting, a new item dialog C deletes B, moves A to the queue
        // and takes the screen.
        gpMGSQueuedDialog = gpMGSModalDialog;
        gpMGSModalDialog = nullptr;
    }
    // A negative slot means that no party member is involved, and the dialog then gets a null
    // character.
    auto* pDialog =
        new (std::nothrow) ItemInfoDialog(*pItem, iSlot >= 0 ? PartyPC(iSlot) : nullptr);
    if (pDialog == nullptr)
        return;
    pDialog->SetTitle(u"");
    pDialog->SetPosition(ITEM_INFO_X, ITEM_INFO_Y);
    DialogSetCloseCallback(pDialog, [](CDialog*) { MGSRedrawAll(); });
    MGSSetModalDialog(pDialog);
}

// The load entry is tested before anything is changed, so a refusal neither suspends a
// conversation nor touches gNextScreen.
void MGSSetInfoCharacter(INT32 iSlot, bool fInventory)
{
    if (ScreenTable[REVIEW_CHARACTER_SCREEN].pLoad == nullptr)
    {
        ReportMissingSeam(LoadName(REVIEW_CHARACTER_SCREEN));
        return;
    }
    if (gXStatus.fNPCInteractionMode)
        GetConversationServices().SuspendNPCInteraction();
    // The two character words hold the slot's record as a screen handle: a
    // record's address does not fit a stored word.
    const UINT32 uiRecord = ScreenPointerHandle(PartyPC(iSlot));
    gNextScreen.uiParam1 = static_cast<UINT32>(iSlot);
    gNextScreen.uiParam2 = uiRecord;
    // The third word doubles as the inventory switch: the same handle when the inventory is
    // wanted, 0 otherwise.
    gNextScreen.uiParam3 = fInventory ? uiRecord : 0;
    CloseOverlay();
    SetPendingScreen(REVIEW_CHARACTER_SCREEN);
    ClosePanelsForScreen();
    SetOverlayMode(false);
}

// Tests the load entry itself instead of calling MGSRequestScreen, so that the overlay is closed
// just when the change will happen.
void MGSOpenAutomap()
{
    if (ScreenTable[AUTOMAP_SCREEN].pLoad == nullptr)
    {
        ReportMissingSeam(LoadName(AUTOMAP_SCREEN));
        return;
    }
    CloseOverlay();
    SetPendingScreen(AUTOMAP_SCREEN);
}

void MGSOpenOptions()
{
    // gNextScreen is shared by the screen changes, and entering a level leaves 3 here, so the
    // operation is cleared first.
    gNextScreen.iOperation = 0;
    MGSRequestScreen(OPTIONS_SCREEN);
}

void MGSEnterPendingLevel()
{
    if (gpMGSV == nullptr || ScreenTable[LEVEL_LOADING_SCREEN].pLoad == nullptr)
    {
        ReportMissingSeam(LoadName(LEVEL_LOADING_SCREEN));
        // The party already stands on the link; if the level cannot be loaded it must be moved off
        // again.
        RestorePartyPosition();
        return;
    }
    gNextScreen.iOperation = LEVEL_LOADING_ENTER_LEVEL;
    gNextScreen.iLevelId = gpMGSV->iPendingLevel;
    gNextScreen.uiParam1 = static_cast<UINT32>(gpMGSV->iPendingLevelEntry);
    CloseOverlay();
    SetPendingScreen(LEVEL_LOADING_SCREEN);
}

void MGSRequestLevelChange(INT32 iLevel, INT32 iEntry, bool fConfirm)
{
    if (gpMGSV == nullptr)
        return;
    // Tests the number as the caller gave it, before ResolveCampLevel may change it.
    if (iLevel == LEVEL_NOT_ENTERABLE)
    {
        OpenMessageDialog(GameTextOrEmpty(TEXT_LEVEL_CLOSED), nullptr, true, false);
        RestorePartyPosition();
        return;
    }
    iLevel = ResolveCampLevel(iLevel);
    // Stored before the question is asked, because the close callback receives just the dialog and
    // reads level and entry from here.
    gpMGSV->iPendingLevel = iLevel;
    gpMGSV->iPendingLevelEntry = iEntry;
    if (!fConfirm)
    {
        MGSEnterPendingLevel();
        return;
    }
    WriteLevelQuestion(iLevel);
    // A recruited member who will not go there voices it itself.
    if (WarnBeforeLevelChange(iLevel))
    {
        RestorePartyPosition();
        return;
    }
    // The party stays on the link while the question is open; MGSLevelChangeCallback moves it back
    // on a no.
    OpenMessageDialog(gpMGSV->wszScratch, MGSLevelChangeCallback, true, true);
}

void MGSLevelChangeCallback(CDialog* pDialog)
{
    if (Answer(pDialog))
        MGSEnterPendingLevel();
    else
        RestorePartyPosition();
}

void MGSLeaveGame()
{
    CloseOverlay();
    PopupMessageBoxAbort();
    // A fight is ended without an autosave. Outside combat the game is saved if a member is active
    // and the game has not ended, and this happens before fGameStarted is cleared below.
    if (gXStatus.fCombatMode)
        EndCombat(true);
    else if (AnyPartyMemberActive() && !gStatus.fGameEnded)
        AutoSaveGame(true);
    if (gXStatus.fResting)
        EndResting();
    gStatus.fGameStarted = 0;
    ClearItemCursor();
    FlagScreenExit();
    SetOverlayMode(false);
}

void MGSLeaveGameCallback(CDialog* pDialog)
{
    if (Answer(pDialog))
        MGSLeaveGame();
}

void MGSQuitProgramCallback(CDialog* pDialog)
{
    if (!Answer(pDialog))
        return;
    // The save must come before fGameRunning is cleared, which asks the program to stop.
    if (AnyPartyMemberActive())
        AutoSaveGame(true);
    fGameRunning = false;
}
