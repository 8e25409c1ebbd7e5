/*
 * Turns the commands of the main game screen into actions. MGSHandleAction offers a command to
 * three handlers in turn, then to the character slots, and translates what is left into a
 * main-game action number. Such an action is first checked by MGSMainGameActionPossible against
 * the open modes, the combat state and the selected character, and only then carried out by
 * MGSExecuteMainGameAction. The mode flags in gXStatus and gMGSModes, the selection in gStatus and
 * the screen state behind gpMGSV are shared by nearly all of it, and gpMGSV may be null.
 */
#include "mainscreen/MGSActions.h"

#include <cstring>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatPartyMove.h"
#include "combat/PointerTargets.h"
#include "combat/SpellBooks.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/LoadSaveGame.h"
#include "game/PCItem.h"
#include "game/Search.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPortraits.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MGSWorldPause.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "platform/Input.h"
#include "render/Cursor3d.h"
#include "render/Video2.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/PopupMessageBox.h"
#include "ui/Screens.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr UINT32 MESSAGE_PALETTE = 12;
constexpr UINT32 TEXT_LEAVE_QUESTION = 1913;
constexpr UINT32 TEXT_QUIT_QUESTION = 2096;
constexpr UINT32 TEXT_MESSAGE_TIME = 1975;
constexpr UINT32 TEXT_MESSAGE_SLOWEST = 1976;
constexpr UINT32 TEXT_MESSAGE_FASTEST = 1977;
constexpr UINT32 TEXT_COMBAT_PACE = 1978;
constexpr UINT32 TEXT_COMBAT_SLOWEST = 1979;
constexpr UINT32 TEXT_COMBAT_FASTEST = 1980;
constexpr UINT32 TEXT_NO_SAVE_HERE = 2092;
constexpr UINT32 TEXT_NO_SAVE_IN_COMBAT = 1908;
constexpr UINT32 TEXT_SAVED = 1781;
constexpr UINT32 TEXT_SAVE_FAILED = 1782;
constexpr UINT32 TEXT_NO_QUICK_SAVE = 1926;
constexpr UINT32 TEXT_SELECT_NEXT_ON = 2010;
constexpr UINT32 TEXT_SELECT_NEXT_OFF = 2011;

// The message box's text rectangle, given back to the 3D layer after a
// cancel.
constexpr INT32 TEXT_RECT_LEFT = 168;
constexpr INT32 TEXT_RECT_TOP = 366;
constexpr INT32 TEXT_RECT_RIGHT = 452;
constexpr INT32 TEXT_RECT_BOTTOM = 442;

constexpr INT32 DELAY_STEP = 250;
constexpr INT32 DELAY_LIMIT = 5000;
// 5000 / 250 gives 20 steps, the highest number PrintDelay shows.
constexpr INT32 DELAY_STEPS = DELAY_LIMIT / DELAY_STEP;
constexpr UINT32 BOX_PAGE_LINES = 7;

constexpr INT32 OPTIONS_FIRST_PAGE = 0;
constexpr INT32 OPTIONS_SAVE_PAGE = 1;
constexpr INT32 OPTIONS_LOAD_PAGE = 2;
constexpr UINT32 LAYOUT_COUNT = 3;

constexpr UINT32 VERSION_CHARS = 128;

// Entry rows and kinds of the combat action table.
constexpr INT32 ROW_COMBAT = 0;
constexpr INT32 ROW_GUARD = 1;
constexpr INT32 ROW_ITEMS = 2;
constexpr INT32 ROW_MAGIC = 3;

// Combat action codes the actions queue.
constexpr INT32 CODE_PARTY_MOVE = 10;
constexpr INT32 CODE_PARTY_WITHDRAW = 11;

// iRow and iKind name the entry whose state EntryUsable asks for; iCode is what
// MGSExecuteMainGameAction queues. Rows with -1 are carried out by their own case in the switch
// there.
struct ActionEntry
{
    INT16 iAction;
    INT32 iRow;
    INT32 iKind;
    INT32 iCode; // the combat action it queues, -1 none
};
// Actions checked through their entry of the combat action table.
constexpr ActionEntry ENTRY_ACTIONS[] = {
    {1, ROW_ITEMS, 1, -1},  {2, ROW_ITEMS, 2, -1}, {3, ROW_MAGIC, 0, -1}, {4, ROW_MAGIC, 1, -1},
    {5, ROW_COMBAT, 2, 2},  {7, ROW_COMBAT, 0, 0}, {8, ROW_COMBAT, 1, 1}, {9, ROW_COMBAT, 3, 3},
    {10, ROW_COMBAT, 4, 6}, {11, ROW_GUARD, 0, 4}, {12, ROW_GUARD, 1, 5}, {13, ROW_ITEMS, 0, 9},
};

// Returns null for an action without a row, such as 0, 6, 14 or 15, so callers deal with those
// before they use the result.
const ActionEntry* FindEntryAction(INT16 iAction)
{
    for (const ActionEntry& entry : ENTRY_ACTIONS)
        if (entry.iAction == iAction)
            return &entry;
    return nullptr;
}

// Links the kind of a character's last combat action to the main-game action that does it again.
// Kind 3 leads to action 9, whose row in ENTRY_ACTIONS queues code 3.
struct RepeatRow
{
    UINT8 ubKind;
    INT16 iAction;
};
constexpr RepeatRow REPEAT_ACTIONS[] = {{2, 6}, {3, 9}, {6, 10}, {7, 4}, {8, 2}, {9, 13}};

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

INT32 Selected()
{
    return gStatus.iSelectedCharacter;
}

// The range is tested first because the selection is used as a slot index; a slot in range must
// also hold a character.
bool HasSelection()
{
    return Selected() >= 0 && Selected() < MGS_SLOTS && PartyPC(Selected()) != nullptr;
}

bool NoPanelOpen()
{
    return !MGSSubscreenInPanel();
}

bool DeveloperModeOn()
{
    return DeveloperMode();
}

const char16_t* Text(UINT32 uiNumber)
{
    return GameTextOrEmpty(uiNumber);
}

void Print(UINT32 uiText)
{
    MGSTextBoxAddMessage(MESSAGE_PALETTE, Text(uiText), -1, -1, false);
}

bool AnyCharCanAct()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        if (MGSSlotOccupied(s) && CharCanAct(s))
            return true;
    return false;
}

// ---- the two delays ---------------------------------------------------------------

void PrintDelay(UINT32 uiText, const char16_t* wzFormat, UINT32 uiDelay)
{
    // The number shown runs against the delay, so a higher one means faster: a delay of 0 shows
    // 20, 1250 shows 15 and 5000 shows 0.
    const INT32 iShown = DELAY_STEPS - static_cast<INT32>(uiDelay) / DELAY_STEP;
    MGSTextBoxPrintf(MESSAGE_PALETTE, wzFormat, Text(uiText), iShown);
}

// The delays are packed fields of the configuration: they go by value.
UINT32 SlowerDelay(UINT32 uiDelay, UINT32 uiText, UINT32 uiLimitText)
{
    // At the limit the value stays as it is, and the brackets in the format mark that the end was
    // reached.
    if (uiDelay >= static_cast<UINT32>(DELAY_LIMIT))
    {
        PrintDelay(uiLimitText, u"%s (%d)", uiDelay);
        return uiDelay;
    }
    // Goes up to the next multiple of 250, so an uneven value is evened out: 300 becomes 500 and
    // 500 becomes 750. Values below 5000 cannot pass 5000 this way.
    uiDelay = (uiDelay / DELAY_STEP + 1) * DELAY_STEP;
    PrintDelay(uiText, u"%s %d", uiDelay);
    return uiDelay;
}

// The counterpart of SlowerDelay. Zero is turned away first, since subtracting from an unsigned 0
// would wrap to a huge delay.
UINT32 FasterDelay(UINT32 uiDelay, UINT32 uiText, UINT32 uiLimitText)
{
    if (uiDelay == 0)
    {
        PrintDelay(uiLimitText, u"%s (%d)", uiDelay);
        return uiDelay;
    }
    // An uneven value first drops to the multiple below it, 300 to 250, and an even one loses a
    // whole step, 250 to 0.
    if (uiDelay % DELAY_STEP != 0)
        uiDelay = uiDelay / DELAY_STEP * DELAY_STEP;
    else
        uiDelay -= DELAY_STEP;
    PrintDelay(uiText, u"%s %d", uiDelay);
    return uiDelay;
}

// ---- cancel ----------------------------------------------------------------------

bool CancelSomething()
{
    // The order is the priority: one press ends the first thing found and returns, so whatever
    // lies below it needs another press. True tells Cancel that the press was used.
    if (Is3DCursorEnabled())
    {
        Ensure3DCursor();
        return true;
    }
    if (gXStatus.fResting)
    {
        InterruptRest();
        return true;
    }
    if (gXStatus.fSpellCastMode)
    {
        SpellCastingCloseAction();
        return true;
    }
    if (gXStatus.fLockPickMode)
    {
        MGSCloseLockPanel(false);
        return true;
    }
    if (gXStatus.fItemSelectMode)
    {
        UseItemConfirm();
        return true;
    }
    if (GetTargetingMode() != TARGETING_NONE)
    {
        SetTargetingMode(TARGETING_NONE);
        return true;
    }
    if (gXStatus.fFormationPopupMode)
    {
        MGSCloseFormationPopup();
        return true;
    }
    ConversationServices& talk = GetConversationServices();
    if (talk.NPCSpeechInProgress())
    {
        talk.SkipNPCSpeech(1);
        return true;
    }
    if (talk.IsQuotePlaying())
    {
        talk.EndCurrentQuote();
        return true;
    }
    return false;
}

// With nothing else to cancel, the key tries to leave combat, and after that asks whether to leave
// the game.
void Cancel()
{
    if (!CancelSomething())
    {
        bool fAsk = true;
        if (InCombat())
        {
            RequestCombatToggle();
            // The mode is read again after the request: if combat has ended the press is spent,
            // and if it goes on the question follows.
            fAsk = InCombat();
        }
        if (fAsk)
            MGSMessageDialog(Text(TEXT_LEAVE_QUESTION), MGSLeaveGameCallback, true, true);
    }
    InvalidateScreenRect(TEXT_RECT_LEFT, TEXT_RECT_TOP, TEXT_RECT_RIGHT, TEXT_RECT_BOTTOM, 0);
}

// ---- the screens the keys open -------------------------------------------------------

void OpenOptionsAt(INT32 iMode)
{
    // The page number travels in gNextScreen, so it is written before the screen is requested.
    gNextScreen.iOperation = iMode;
    MGSRequestScreen(OPTIONS_SCREEN);
}

// Lock and trap panels that are still pending block the options as well as open ones, and so does
// a party whose movement is not free.
bool OptionsAllowed()
{
    return !gXStatus.fNPCInteractionMode && !gXStatus.fLockPickMode && !gXStatus.fTrapDisarmMode &&
           !gMGSModes.fLockPickPending && !gMGSModes.fTrapDisarmPending &&
           !gMGSModes.fNPCTextMode && IsMovementFree();
}

// Steps round three layouts, with a step of 2 going back by one: from layout 0 it gives 2, from
// layout 2 it gives 1. Does nothing without the screen state.
void NextLayout(UINT32 uiStep)
{
    if (gpMGSV == nullptr)
        return;
    const UINT32 uiLayout = gpMGSV->uiLayout;
    UINT32 uiNext = (uiLayout + uiStep) % LAYOUT_COUNT;
    // With a subscreen in the panel the step is ignored, and the key switches between the sliding
    // and the portrait layout.
    if (MGSSubscreenInPanel())
        uiNext = uiLayout == LAYOUT_SLIDING ? LAYOUT_PORTRAITS : LAYOUT_SLIDING;
    MGSSetLayout(uiNext, true);
    // The lock and trap panels give back the layout the player chose last.
    if (gXStatus.fLockPickMode)
        LockPanelSetSavedLayout(static_cast<INT32>(uiNext));
    if (gXStatus.fTrapDisarmMode)
        TrapPanelSetSavedLayout(static_cast<INT32>(uiNext));
    if (gXStatus.fSpellCastMode)
        SpellCastingSetSavedLayout(static_cast<INT32>(uiNext));
    if (gXStatus.fItemSelectMode)
        SetUseItemSavedLayout(static_cast<INT32>(uiNext));
}

bool LayoutSwitchAllowed()
{
    return !gXStatus.fNPCInteractionMode && !gMGSModes.fNPCTextMode;
}

// ---- quick save and load ---------------------------------------------------------------

void QuickSave()
{
    // A single-save game refuses quick saves unless developer mode is on; QuickLoad makes the same
    // test.
    if (gStatus.fSingleSaveGame && !DeveloperModeOn())
    {
        Print(TEXT_NO_SAVE_HERE);
        return;
    }
    if (InCombat())
    {
        Print(TEXT_NO_SAVE_IN_COMBAT);
        return;
    }
    char zName[SCREEN_FILE_NAME_SIZE] = {};
    // The save is tried only if a name was found. A failure of either leaves the current save name
    // unchanged.
    if (!MGSQuickSaveName(zName, sizeof(zName)) || !SaveGame(zName))
    {
        Print(TEXT_SAVE_FAILED);
        return;
    }
    char16_t wzName[SCREEN_FILE_NAME_SIZE] = {};
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9. The loop stops one short of the zeroed array, so the name stays
    // terminated.
    for (UINT32 i = 0; i + 1 < SCREEN_FILE_NAME_SIZE && zName[i] != '\0'; ++i)
        wzName[i] = static_cast<char16_t>(static_cast<unsigned char>(zName[i]));
    GetFrontEndServices().SetCurrentSaveName(wzName);
    Print(TEXT_SAVED);
}

void QuickLoad()
{
    // Unlike QuickSave, loading is not refused in combat.
    if (gStatus.fSingleSaveGame && !DeveloperModeOn())
    {
        Print(TEXT_NO_SAVE_HERE);
        return;
    }
    char zName[SCREEN_FILE_NAME_SIZE] = {};
    if (!FindNewestQuickSave(zName, sizeof(zName)))
    {
        Print(TEXT_NO_QUICK_SAVE);
        return;
    }
    MGSLoadSavedGame(zName);
}

// ---- small commands -----------------------------------------------------------------------

void SelectSlot(INT32 iSlot)
{
    if (!MGSSlotOccupied(iSlot) || gpMGSV == nullptr)
        return;
    // Selecting the character who is already selected slides the portrait in or out instead,
    // except in the portrait layout.
    if (Selected() == iSlot && gpMGSV->uiLayout != LAYOUT_PORTRAITS)
    {
        gpMGSV->fPortraitSlidOut[iSlot] = gpMGSV->fPortraitSlidOut[iSlot] ? 0 : 1;
        MGSSetDirty(DirtySlotBit(iSlot));
        return;
    }
    MGSSelectCharacter(iSlot);
}

void CombatRoundKey()
{
    if (gpCombat == nullptr)
        return;
    // One key has two uses: between rounds it starts the next round, and during a round it ends
    // the party's move.
    if (!gpCombat->fRoundInProgress)
    {
        StartCombatRound();
        return;
    }
    // The move is ended only when no character has an action pending and movement is free;
    // otherwise the key does nothing.
    if (gXStatus.fPartyMovementMode && !AnyCharActionPending() && IsMovementFree())
        FinishPartyMove();
}

void KeyboardClick()
{
    if (!IsCursorInViewport())
        return;
    INT32 x = 0;
    INT32 y = 0;
    GetMousePosition(&x, &y);
    // Packs the position with y in the high 16 bits and x in the low 16: x 100 and y 50 give
    // 0x00320064.
    const UINT32 uiPosition = (static_cast<UINT32>(y) << 16) | (static_cast<UINT32>(x) & 0xFFFF);
    // Press and release are queued as a pair at the same position, so the click is complete. The
    // held flag is then cleared, so the button does not count as still down.
    QueueInputEvent(LEFT_BUTTON_DOWN, 0, uiPosition);
    QueueInputEvent(LEFT_BUTTON_UP, 0, uiPosition);
    fLeftButtonDown = false;
}

void PrintVersion()
{
    char zVersion[VERSION_CHARS] = {};
    FormatVersionString(zVersion, sizeof(zVersion), true, true, true);
    // The version is a narrow string, hence %S where the wide texts in PrintDelay use %s.
    MGSTextBoxPrintf(MESSAGE_PALETTE, u"%S", zVersion);
}

void ToggleSelectNext()
{
    gConfig.fCombatSelectNext = gConfig.fCombatSelectNext ? 0 : 1;
    Print(gConfig.fCombatSelectNext ? TEXT_SELECT_NEXT_ON : TEXT_SELECT_NEXT_OFF);
}

// Levels the camera by setting the pitch to 0 while keeping the heading. With the 3D cursor on,
// the key places that cursor instead and leaves the camera alone.
void LevelView()
{
    if (Is3DCursorEnabled())
    {
        Place3DCursorInFront();
        return;
    }
    float afHeading[GD_CAMERA_ANGLE_FLOATS] = {};
    float afPitch[GD_CAMERA_ANGLE_FLOATS] = {};
    GetGDCameraAngles(afHeading, afPitch);
    float flHeading = afHeading[0];
    float flPitch = 0.0f;
    SetGDCameraAngles(&flHeading, &flPitch, nullptr);
    // Mouse look is ended too, with the cursor shown and the queueing of mouse moves switched off,
    // so the three stay in step.
    if (fMouseLook)
    {
        ShowMouseCursorFlag();
        fMouseLook = 0;
        gfQueueMouseMoves = false;
    }
}

// Gives the main-game action for a command, or -1 when there is none, which MGSHandleAction
// ignores.
INT16 ActionOfCommand(INT32 iCommand)
{
    switch (iCommand)
    {
    case CMD_JOURNAL:
        return 0;
    case CMD_USE_ITEM:
        return 1;
    case CMD_REPEAT_ITEM:
        return 2;
    case CMD_MAGIC:
        return 3;
    case CMD_REPEAT_SPELL:
        return 4;
    case 604:
        return 7;
    case 605:
        return 8;
    case 606:
        return 5;
    case 607:
        return 9;
    case 608:
        return 10;
    default:
        break;
    }
    // The remaining combat commands run in step with the actions from 11 on: 609 gives 11, 612
    // gives 14 and 613 gives 15.
    if (iCommand >= 609 && iCommand <= CMD_COMBAT_ACTION_LAST)
        return static_cast<INT16>(iCommand - 609 + 11);
    return -1;
}

// Commands that need no panel open, or something else first; true when
// the command is one of them.
bool HandlePanelCommand(INT32 iCommand)
{
    // A command known here returns true even when its conditions stop it, so it is not passed on
    // to the other handlers.
    switch (iCommand)
    {
    case CMD_OPTIONS_SAVE:
    case CMD_OPTIONS_LOAD:
        if (NoPanelOpen() && IsMovementFree())
            OpenOptionsAt(iCommand == CMD_OPTIONS_SAVE ? OPTIONS_SAVE_PAGE : OPTIONS_LOAD_PAGE);
        return true;
    case CMD_AUTOMAP:
        if (NoPanelOpen())
            MGSOpenAutomap();
        return true;
    case CMD_OPTIONS:
        if (OptionsAllowed())
            OpenOptionsAt(OPTIONS_FIRST_PAGE);
        return true;
    case CMD_SEARCH:
        if (NoPanelOpen())
            ToggleSearchMode();
        return true;
    case CMD_COMBAT:
        if (NoPanelOpen())
            RequestCombatToggle();
        return true;
    case CMD_QUICK_SAVE:
        // Saving also needs free movement, while the quick load below asks only that no panel is
        // open.
        if (NoPanelOpen() && IsMovementFree())
            QuickSave();
        return true;
    case CMD_QUICK_LOAD:
        if (NoPanelOpen())
            QuickLoad();
        return true;
    case CMD_READY_HANDS:
        if (NoPanelOpen() && HasSelection())
            ReadyCharacterHands(Selected(), true);
        return true;
    case CMD_READY_PARTY_HANDS:
        if (NoPanelOpen())
            ReadyPartyHands();
        return true;
    case CMD_TOGGLE_PAUSE:
        if (NoPanelOpen())
            TogglePause();
        return true;
    default:
        return false;
    }
}

bool HandleBoxCommand(INT32 iCommand)
{
    switch (iCommand)
    {
    case CMD_BOX_PAGE_UP:
        MGSTextBoxScrollUp(BOX_PAGE_LINES);
        return true;
    case CMD_BOX_PAGE_DOWN:
        MGSTextBoxScrollDown(BOX_PAGE_LINES);
        return true;
    case CMD_BOX_FIRST:
        MGSTextBoxSetTopLine(0);
        return true;
    case CMD_BOX_LAST:
        MGSTextBoxScrollToEnd();
        return true;
    case CMD_BOX_CLEAR:
        // The text is kept while a spell is being cast or an item chosen.
        if (!gXStatus.fSpellCastMode && !gXStatus.fItemSelectMode)
            MGSTextBoxClear(MGSTextBoxCurrentBuffer());
        return true;
    case CMD_BOX_LINE_UP:
        MGSTextBoxScrollUp(1);
        return true;
    case CMD_BOX_LINE_DOWN:
        MGSTextBoxScrollDown(1);
        return true;
    case CMD_BOX_CENTRE:
        if (gpMGSV != nullptr)
        {
            // The flag alone changes nothing on screen; the dirty mark makes the message box draw
            // again with the new setting.
            gpMGSV->fCentreLines = gpMGSV->fCentreLines ? 0 : 1;
            MGSSetDirty(DIRTY_MESSAGE_BOX);
        }
        return true;
    default:
        return false;
    }
}

// Takes the commands that are not tied to the common panel test. Where one has conditions, they
// are tested in its own case, and a refused command still counts as handled.
bool HandleOtherCommand(INT32 iCommand)
{
    switch (iCommand)
    {
    case CMD_CANCEL:
        Cancel();
        return true;
    case CMD_QUIT:
        MGSMessageDialog(Text(TEXT_QUIT_QUESTION), MGSQuitProgramCallback, true, true);
        return true;
    case CMD_FULL_SCREEN:
        InvalidateScreen();
        MGSRedrawAll();
        SetFullScreen(!IsFullScreen());
        return true;
    case CMD_COMBAT_SLOWER:
        gConfig.uiCombatDelay =
            SlowerDelay(gConfig.uiCombatDelay, TEXT_COMBAT_PACE, TEXT_COMBAT_SLOWEST);
        return true;
    case CMD_COMBAT_FASTER:
        gConfig.uiCombatDelay =
            FasterDelay(gConfig.uiCombatDelay, TEXT_COMBAT_PACE, TEXT_COMBAT_FASTEST);
        return true;
    case CMD_MESSAGES_SLOWER:
        gConfig.uiMessageDelay =
            SlowerDelay(gConfig.uiMessageDelay, TEXT_MESSAGE_TIME, TEXT_MESSAGE_SLOWEST);
        return true;
    case CMD_MESSAGES_FASTER:
        gConfig.uiMessageDelay =
            FasterDelay(gConfig.uiMessageDelay, TEXT_MESSAGE_TIME, TEXT_MESSAGE_FASTEST);
        return true;
    case CMD_VERSION:
        PrintVersion();
        return true;
    case CMD_LEVEL_VIEW:
        LevelView();
        return true;
    case CMD_PAUSE_WORLD:
        MGSTogglePauseWorld();
        return true;
    case CMD_NEXT_LAYOUT:
    case CMD_PREVIOUS_LAYOUT:
        // The previous layout is reached by stepping forward by LAYOUT_COUNT - 1, which keeps the
        // unsigned sum from going below 0.
        if (LayoutSwitchAllowed())
            NextLayout(iCommand == CMD_NEXT_LAYOUT ? 1 : LAYOUT_COUNT - 1);
        return true;
    case CMD_CHARACTER_INFO:
        if (!gXStatus.fNPCInteractionMode && !gMGSModes.fNPCTextMode && HasSelection())
            MGSSetInfoCharacter(Selected(), false);
        return true;
    case CMD_REST:
        StartRest();
        return true;
    case CMD_RADAR_SCALE:
        if (gpMGSV != nullptr && gpMGSV->fShowRadar)
            MGSRadarToggleScale();
        return true;
    case CMD_REPEAT_QUOTE:
        if (HasSelection())
            GetConversationServices().RepeatSelectedQuote();
        return true;
    case CMD_COMBAT_ROUND:
        if (InCombat() && !gXStatus.fSpellCastMode && !gXStatus.fItemSelectMode)
            CombatRoundKey();
        return true;
    case CMD_DEFAULT_TARGET:
        if (HasSelection())
            AimAtDefaultTarget(Selected());
        return true;
    case CMD_NPC_REPORT:
        GetConversationServices().WriteNPCScriptReport();
        return true;
    case CMD_PORTRAIT_OPTION:
        MGSToggleWideBars();
        return true;
    case CMD_KEYBOARD_CLICK:
        KeyboardClick();
        return true;
    case CMD_SELECT_NEXT:
        ToggleSelectNext();
        return true;
    default:
        return false;
    }
}

// ---- the main-game actions ---------------------------------------------------------------

void QueueCombatAction(INT32 iCode)
{
    // The action goes to the selected character, so a selection is expected by the time this runs.
    SetCharAction(Selected(), iCode, -1, OrderItem{}, false, true);
    MGSDrawStatusPlate();
}

// An entry can be used in state 0 or 1, and only while the selected character can act. State -1
// means the row and kind name no valid entry, so it is asserted and refused.
bool EntryUsable(const ActionEntry& entry)
{
    const INT32 iState = MGSUpdateEntryState(entry.iRow, entry.iKind, Selected());
    if (iState == -1)
    {
        srAssertFail("iActionState != -1", "MainGameScreen", __LINE__,
                     "Error with handling main game action keyboard equivalent");
        return false;
    }
    return (iState == 0 || iState == 1) && CharCanAct(Selected());
}

bool PanelsForbid(INT16 iAction)
{
    if (gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode || gXStatus.fFormationPopupMode)
        return true;
    // Choosing an item blocks other actions but lets ACTION_USE_ITEM through, because that action
    // closes the choice again. ACTION_MAGIC is let through below in the same way.
    if (gXStatus.fItemSelectMode && iAction != ACTION_USE_ITEM)
        return true;
    if (gXStatus.fSpellCastMode && iAction != ACTION_MAGIC)
        return true;
    return gXStatus.fResting || gMGSModes.fNPCTextMode;
}
} // namespace

// The names come from the game itself: at most SCREEN_FILE_NAME_SIZE - 1 are kept.
void MGSLoadSavedGame(const char* zName)
{
    char16_t wzName[SCREEN_FILE_NAME_SIZE] = {};
    for (UINT32 i = 0; i + 1 < SCREEN_FILE_NAME_SIZE && zName[i] != '\0'; ++i)
        wzName[i] = static_cast<char16_t>(static_cast<unsigned char>(zName[i]));
    GetFrontEndServices().SetCurrentSaveName(wzName);
    ClearItemCursor();
    gNextScreen.iOperation = LEVEL_LOADING_LOAD_SAVED_GAME;
    // Zeroed first and filled to at most one byte less than its size, so the file name stays
    // terminated even if it is cut.
    std::memset(gNextScreen.zFileName, 0, sizeof(gNextScreen.zFileName));
    std::memcpy(gNextScreen.zFileName, zName, strnlen(zName, sizeof(gNextScreen.zFileName) - 1));
    // The level comes from the save itself. It and the operation must be in gNextScreen before the
    // loading screen is requested at the end.
    gNextScreen.iLevelId = GetSaveGameLevel(zName);
    MGSCloseFormationAndRadar();
    MGSSetOverlayState(MGS_OVERLAY_NONE);
    MGSRequestScreen(LEVEL_LOADING_SCREEN);
}

// Gives -1 for a kind that cannot be repeated. Kind 7 gives action 4, the repeated spell, while
// kind 0 has no row.
INT16 MGSRepeatedAction(UINT8 ubLastKind)
{
    for (const RepeatRow& row : REPEAT_ACTIONS)
        if (row.ubKind == ubLastKind)
            return row.iAction;
    return -1;
}

bool MGSQuickSaveName(char* zName, UINT32 uiCapacity)
{
    return ChooseQuickSaveSlot(zName, uiCapacity);
}

void MGSHandleAction(INT32 iCommand)
{
    // The first handler that knows the command ends the search; slot selection and main-game
    // actions are tried only after all three decline.
    if (HandleOtherCommand(iCommand) || HandlePanelCommand(iCommand) || HandleBoxCommand(iCommand))
        return;
    if (iCommand >= CMD_SELECT_FIRST && iCommand <= CMD_SELECT_LAST)
    {
        SelectSlot(iCommand - CMD_SELECT_FIRST);
        return;
    }
    const INT16 iAction = ActionOfCommand(iCommand);
    if (iAction >= 0)
        MGSDoMainGameAction(iAction);
}

// Answers without changing anything. The loop exists for ACTION_REPEAT_LAST, which is replaced by
// the action it stands for and then tested from the start.
bool MGSMainGameActionPossible(INT16 iAction)
{
    for (;;)
    {
        // In a conversation the journal is the one action allowed, and only while the keyword list
        // is hidden and the talk is not in the background.
        if (gXStatus.fNPCInteractionMode)
        {
            ConversationServices& talk = GetConversationServices();
            return iAction == ACTION_JOURNAL && !talk.NPCTalkKeywordListShown() &&
                   !talk.NPCTalkIsInBackground();
        }
        if (PanelsForbid(iAction))
            return false;
        if (!InCombat())
        {
            if (iAction == ACTION_JOURNAL)
                return true;
            // Outside combat only the item and spell actions remain. They have rows in
            // ENTRY_ACTIONS, which the unchecked lookup below relies on.
            if (iAction < ACTION_USE_ITEM || iAction > ACTION_REPEAT_SPELL)
                return false;
            return HasSelection() && EntryUsable(*FindEntryAction(iAction));
        }
        // In combat, actions are taken only while orders are open.
        if (gpCombat == nullptr || !gpCombat->fOrdersOpen)
            return false;
        if (iAction < 0 || iAction >= MAIN_GAME_ACTION_COUNT)
        {
            srAssertFail("FALSE", "MainGameScreen", __LINE__,
                         "Error with handling main game action keyboard equivalent");
            return false;
        }
        if (iAction == ACTION_JOURNAL)
            return false;
        if (iAction == ACTION_REPEAT_LAST)
        {
            const XCharRecord* pXChar = PartyXChar(Selected());
            if (pXChar == nullptr)
                return false;
            // A last action of kind 3 becomes action 9 here and goes round again, so the real
            // action must pass the same tests as if it had been chosen directly.
            iAction = MGSRepeatedAction(pXChar->ubCombatActionKind);
            if (iAction < 0)
                return false;
            continue;
        }
        // Party moves are the party's: any member who can act may order one.
        if (iAction == 14 || iAction == 15)
            return AnyCharCanAct();
        if (!HasSelection())
            return false;
        // The breath has no row in ENTRY_ACTIONS, so it is answered before the lookup, which would
        // give null.
        if (iAction == ACTION_REBREATHE)
            return CharCanAct(Selected()) && BreathAttackPossible(Selected());
        return EntryUsable(*FindEntryAction(iAction));
    }
}

// Carries out an action without asking whether it is possible; MGSDoMainGameAction makes that
// check first. An open submenu and the combat panel are closed before the action starts.
void MGSExecuteMainGameAction(INT16 iAction)
{
    if (gpMGSV != nullptr && gpMGSV->iOpenSubmenu != -1)
        MGSCloseSubmenu();
    if (gpMGSV != nullptr && gpMGSV->fActionPanelShown)
        MGSCloseCombatPanel();
    // Worked out again here, because the check resolved its own copy of the number and the caller
    // still passes on the repeat action.
    if (iAction == ACTION_REPEAT_LAST)
    {
        const XCharRecord* pXChar = PartyXChar(Selected());
        iAction = pXChar != nullptr ? MGSRepeatedAction(pXChar->ubCombatActionKind) : -1;
        if (iAction < 0)
            return;
    }
    switch (iAction)
    {
    case ACTION_JOURNAL:
        if (gXStatus.fNPCInteractionMode)
        {
            // Opened from a conversation, the journal sets both flags before the screen changes;
            // fNPCTextMode then blocks the other main-game actions through PanelsForbid.
            gMGSModes.fNPCTextMode = 1;
            gMGSModes.fJournalReturn = 1;
        }
        MGSRequestScreen(JOURNAL_SCREEN);
        return;
    case ACTION_USE_ITEM:
        // The action works as a switch: it closes the item choice if that is open and opens it for
        // the selected character if not. Magic below does the same.
        if (gXStatus.fItemSelectMode)
            MGSCloseUseItem();
        else
            OpenUseItemSelect(Selected());
        return;
    case ACTION_REPEAT_ITEM:
        CharThrowsItem(Selected());
        return;
    case ACTION_MAGIC:
        if (gXStatus.fSpellCastMode)
            MGSCloseSpellCasting();
        else
            MGSSSpellCastingInit(Selected());
        return;
    case ACTION_REPEAT_SPELL:
        // The last spell again at its remembered power.
        CharStartsUsingItem(Selected(), 0);
        return;
    case ACTION_REBREATHE:
        CharStartsBreath(Selected());
        return;
    // Actions 14 and 15 are the party's moves. They have no row in ENTRY_ACTIONS, so their codes
    // are queued here.
    case 14:
        QueueCombatAction(CODE_PARTY_MOVE);
        return;
    case 15:
        QueueCombatAction(CODE_PARTY_WITHDRAW);
        return;
    default:
        break;
    }
    const ActionEntry* pEntry = iAction >= 0 ? FindEntryAction(iAction) : nullptr;
    // What reaches this point needs a row with a code to queue: action 10 queues 6, action 11
    // queues 4. A missing row or a code of -1 is asserted and nothing is queued.
    if (pEntry == nullptr || pEntry->iCode < 0)
    {
        srAssertFail("FALSE", "MainGameScreen", __LINE__,
                     "Error executing main game screen action");
        return;
    }
    QueueCombatAction(pEntry->iCode);
}

void MGSDoMainGameAction(INT16 iAction)
{
    if (MGSMainGameActionPossible(iAction))
        MGSExecuteMainGameAction(iAction);
}
