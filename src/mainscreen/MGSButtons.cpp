/*
 * Builds the main screen's button groups, decides from the current game modes which of them are
 * visible, enabled or lit, and carries out their clicks. MGSCreateMainButtons must run before the
 * groups are useful; MGSRefreshButtons then reapplies the rules, and the draw functions paint a
 * background piece followed by the buttons whose regions take input. Some clicks open a submenu,
 * which is built from the combat action table for the selected character and ends in
 * MGSRunActionEntry. The open submenu is recorded both in gSubmenu and in the screen variables'
 * iOpenSubmenu, so the two must be set and cleared together. Most changes are not painted at once
 * but passed to MGSSetDirty as dirty bits.
 */
#include "mainscreen/MGSButtons.h"

#include <algorithm>
#include <array>
#include <memory>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSupport.h"
#include "combat/SpellBooks.h"
#include "game/Abilities.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/PCItem.h"
#include "game/Search.h"
#include "game/Strings.h"
#include "mainscreen/MGSCombatPanel.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/SpellTable.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/dvButton.h"

namespace
{
constexpr INT32 NONE = -1;
constexpr INT8 BUTTON_PRIORITY = 127;
constexpr INT32 BAR_Y = 452;
constexpr INT32 BAR_TOP = 450;

// ---- images
constexpr const char* ICONS_STANDARD = "Data\\Main Interface\\icons_standard.dvg";
constexpr const char* ICON_COMBAT_TOGGLE = "Data\\Main Interface\\icon_combat_toggle.dvg";
constexpr const char* SCROLL_ARROWS = "Data\\Main Interface\\main_scroll_arrows.dvg";
constexpr const char* OPTIONS_DISK = "Data\\Main Interface\\options_disk.dvg";
constexpr const char* ROOF_BUTTONS = "Data\\Main Interface\\main_roof_buttons.dvg";
constexpr const char* LAYOUT_ARROWS = "Data\\Main Interface\\main_layout_arrows.dvg";
// The order is the numbering that MGSShownCombatControl returns: its result 3, for example, shows
// the fourth image. COMBAT_CONTROL_HELP runs parallel to this list.
constexpr const char* COMBAT_CONTROL_FILES[COMBAT_CONTROL_COUNT] = {
    "Data\\Main Interface\\attack_confirm.dvg", "Data\\Main Interface\\combat_stop.dvg",
    "Data\\Main Interface\\cont_start.dvg", "Data\\Main Interface\\cont_toggle.dvg",
    "Data\\Main Interface\\cont_pending.dvg"};
constexpr INT32 IMAGE_BOTTOM_BAR = 126;
constexpr INT32 IMAGE_SUBMENU_BAR = 127;
constexpr INT32 IMAGE_ROOF = 133;
constexpr INT32 IMAGE_SUBMENU_ICONS = 137;
constexpr INT32 CLOSE_FRAME = 189;
constexpr INT32 CLOSE_HOVER_FRAME = 191;
constexpr INT32 CLOSE_HELP = 17;

// ---- screens and game texts
constexpr INT32 JOURNAL_SCREEN = 11;
constexpr INT32 OPTIONS_SCREEN = 10;
constexpr INT32 OPTIONS_VARIANT = 3;
constexpr INT32 TEXT_CLASS_NAMES = 676;
constexpr INT32 TEXT_ACTION_NAMES = 1295;
constexpr INT32 TEXT_WEAPON_NAMES = 1114;
constexpr INT32 TEXT_EMPTY_HAND = 1464;
constexpr INT32 TEXT_NO_ACTION = 2017;
constexpr INT32 TEXT_REPEAT_ITEM = 93;

// One button's image file, frames, help text number and position. CreateGroup passes these to
// dvButton::Create, so the frame order here has to stay as it is.
struct ButtonDesc
{
    const char* zFile;
    INT32 aiFrames[5]; // disabled, up, up-hover, down, down-hover
    bool fToggle;
    INT32 iHelp;
    INT32 x;
    INT32 y;
};

void ClickJournal(dvButton*);
void ClickRest(dvButton*);
void ClickSearch(dvButton*);
void ClickUseItem(dvButton*);
void ClickMagic(dvButton*);
void ClickDefendMenu(dvButton*);
void ClickAttackMenu(dvButton*);
void ClickCombatToggle(dvButton*);
void ClickScrollLeft(dvButton*);
void ClickScrollRight(dvButton*);
void ClickPartyMenu(dvButton*);
void ClickFormation(dvButton*);
void ClickOptions(dvButton*);
void ClickCombatControl(dvButton*);
void RightClickCombatControl(dvButton*);
void ClickLayout(dvButton*);
void ClickPanelArrow(dvButton*);

// The order must match the MB_ indexes and MAIN_CLICKS, because the enabling rules and the clicks
// find a button by its place. The last two are the combat toggle pair: they lie one pixel apart,
// and MainButtonTakesInput gives input to one of them at a time, depending on combat mode.
constexpr ButtonDesc MAIN_BUTTONS[MAIN_BUTTON_COUNT] = {
    {ICONS_STANDARD, {43, 40, 41, 42, 44}, false, 66, 40, BAR_Y},
    {ICONS_STANDARD, {3, 0, 1, 2, 4}, false, 67, 70, BAR_Y},
    {ICONS_STANDARD, {8, 5, 6, 7, 9}, true, 68, 100, BAR_Y},
    {ICONS_STANDARD, {23, 20, 21, 22, 24}, true, 69, 130, BAR_Y},
    {ICONS_STANDARD, {28, 25, 26, 27, 29}, true, 70, 160, BAR_Y},
    {ICONS_STANDARD, {18, 15, 16, 17, 19}, false, 74, 232, BAR_Y},
    {ICONS_STANDARD, {13, 10, 11, 12, 14}, false, 73, 262, BAR_Y},
    {ICON_COMBAT_TOGGLE, {3, 0, 1, 2, 2}, false, 71, 199, BAR_Y},
    {ICON_COMBAT_TOGGLE, {7, 4, 5, 6, 6}, false, 72, 200, BAR_Y},
};
constexpr dvButtonCallbackFn MAIN_CLICKS[MAIN_BUTTON_COUNT] = {
    ClickJournal,    ClickRest,       ClickSearch,       ClickUseItem,     ClickMagic,
    ClickDefendMenu, ClickAttackMenu, ClickCombatToggle, ClickCombatToggle};
constexpr ButtonDesc SCROLL_BUTTONS[SCROLL_BUTTON_COUNT] = {
    {SCROLL_ARROWS, {3, 0, 1, 2, 2}, false, 75, 300, 456},
    {SCROLL_ARROWS, {7, 4, 5, 6, 6}, false, 76, 323, 456},
};
constexpr ButtonDesc PARTY_BUTTONS[PARTY_BUTTON_COUNT] = {
    {ICONS_STANDARD, {33, 30, 31, 32, 34}, false, 77, 541, BAR_Y},
    {ICONS_STANDARD, {38, 35, 36, 37, 39}, true, 78, 571, BAR_Y},
};
constexpr ButtonDesc OPTIONS_BUTTON = {OPTIONS_DISK, {3, 0, 1, 2, 2}, false, 65, 0, BAR_TOP};
constexpr INT32 COMBAT_CONTROL_HELP[COMBAT_CONTROL_COUNT] = {79, 80, 79, 81, 80};
constexpr INT32 COMBAT_CONTROL_X = 610;
// A button's index is also the layout number that ClickLayout passes to MGSSetLayout and that
// RefreshLayoutButtons compares with the configuration, so reordering these would select the wrong
// layout.
constexpr ButtonDesc LAYOUT_BUTTONS[LAYOUT_BUTTON_COUNT] = {
    {ROOF_BUTTONS, {9, 0, 6, 3, 6}, true, 56, 10, 1},
    {ROOF_BUTTONS, {10, 1, 7, 4, 7}, true, 57, 39, 1},
    {ROOF_BUTTONS, {11, 2, 8, 5, 8}, true, 58, 68, 1},
};
// The first three arrows close a section and the last three open it, in the same section order.
// Both arrows of a pair share a position, as 1 and 4 do at y 394, and RefreshPanelArrows lets at
// most one of them take input.
constexpr ButtonDesc PANEL_ARROWS[PANEL_ARROW_COUNT] = {
    {LAYOUT_ARROWS, {6, 0, 1, -1, 2}, false, 62, 0, 371},
    {LAYOUT_ARROWS, {14, 8, 9, -1, 10}, false, 63, 0, 394},
    {LAYOUT_ARROWS, {22, 16, 17, -1, 18}, false, 64, 0, 417},
    {LAYOUT_ARROWS, {7, 3, 4, -1, 5}, false, 59, 0, 371},
    {LAYOUT_ARROWS, {15, 11, 12, -1, 13}, false, 60, 0, 394},
    {LAYOUT_ARROWS, {23, 19, 20, -1, 21}, false, 61, 0, 417},
};
constexpr INT32 ARROW_RADAR = 0;
constexpr INT32 ARROW_MESSAGE_BOX = 1;
constexpr INT32 ARROW_FORMATION = 2;
constexpr INT32 OPEN_ARROW_OFFSET = 3;
// The configuration's layout memories of the sections.
constexpr INT32 SWITCH_LAYOUT0_MESSAGE_BOX = 0;
// These are indexes into gConfig.fPanelSwitch. The message box has a separate memory for the
// portraits layout and for the sliding one, so closing it in one leaves the other's memory as it
// was.
constexpr INT32 SWITCH_LAYOUT1_RADAR = 1;
constexpr INT32 SWITCH_LAYOUT1_MESSAGE_BOX = 2;
constexpr INT32 SWITCH_LAYOUT1_FORMATION = 3;
constexpr INT32 WEAPON_SLOT_PRIMARY = 6;

// Main button indexes.
constexpr INT32 MB_JOURNAL = 0;
constexpr INT32 MB_REST = 1;
constexpr INT32 MB_SEARCH = 2;
constexpr INT32 MB_USE_ITEM = 3;
constexpr INT32 MB_MAGIC = 4;
constexpr INT32 MB_DEFEND = 5;
constexpr INT32 MB_ATTACK = 6;
constexpr INT32 MB_COMBAT_ON = 7;
constexpr INT32 MB_COMBAT_OFF = 8;

using ButtonArray = std::vector<std::unique_ptr<dvButton>>;
ButtonArray gpMainButtons;
ButtonArray gpScrollButtons;
ButtonArray gpPartyButtons;
ButtonArray gpOptionsButton;
ButtonArray gpCombatControlButtons;
ButtonArray gpLayoutButtons;
ButtonArray gpPanelArrowButtons;

// ---- the combat action table
constexpr INT32 DYNAMIC_HELP = -1;
// Each entry gives row, kind, first icon frame, help text, candidate action code and the repeat
// mark. Icons take seven frames each. Row 0 kind 0 has nine weapon variants, frames 0 to 62, which
// is why the next entry starts at 63; row 3 kind 1 has six spell realms, frames 112 to 153, just
// below the 154 of row 2.
constexpr CombatActionEntry ACTION_TABLE[] = {
    {0, 0, 0, 82, 0, false},    {0, 1, 63, 83, 1, false},
    {0, 2, 70, 84, 2, false},   {0, 3, 77, 85, 3, false},
    {0, 4, 84, 86, 6, false},   {1, 0, 91, 87, 4, false},
    {1, 1, 98, 88, 5, false},   {2, 0, 154, 91, 9, false},
    {2, 1, 161, 92, 8, false},  {2, 2, 168, DYNAMIC_HELP, 8, true},
    {3, 0, 105, 89, 7, false},  {3, 1, 112, DYNAMIC_HELP, 7, true},
    {4, 0, 175, 95, 10, false}, {4, 1, 182, 94, 11, false},
};
constexpr UINT32 ABILITY_ATTACK_1 = 20;
constexpr UINT32 ABILITY_ATTACK_2 = 28;
constexpr INT32 VALIDITY_KIND = 6;
constexpr INT32 FRAMES_PER_ICON = 7;

// ---- the submenu
constexpr INT32 SUBMENU_FIRST_REGION = 194;
constexpr INT32 SUBMENU_PANEL_REGION = 199;
constexpr UINT32 SET_SUBMENU = 39;
constexpr INT32 SUBMENU_MAX_BUTTONS = 5;
constexpr INT32 SUBMENU_Y = 451;
constexpr INT32 SUBMENU_HEIGHT = 28;
constexpr UINT32 SUBMENU_CLOSE_DELAY = 500;
// Indexed by the number of buttons including the close button. The smallest submenu has one entry
// and the close button, so it uses the width 47 and the first two places are not reached.
constexpr INT32 SUBMENU_WIDTHS[SUBMENU_MAX_BUTTONS + 1] = {0, 0, 47, 66, 85, 103};

// Ties a submenu to its row of the action table: the left edge of its panel and the number of
// kinds, counted from 0, that BuildSubmenu tries.
struct SubmenuKind
{
    INT32 iKind;
    INT32 iRow;
    INT32 x;
    INT32 iKinds;
};
// Each panel starts one pixel left of the button that opens it, as the attack submenu at 261 does
// for the button at 262. Row 3 is absent because the magic button opens spell casting directly.
constexpr SubmenuKind SUBMENUS[] = {
    {SUBMENU_ITEMS, 2, 129, 3},
    {SUBMENU_DEFEND, 1, 231, 2},
    {SUBMENU_ATTACK, 0, 261, 5},
    {SUBMENU_PARTY, 4, 540, 2},
};

// What the open submenu needs after it is built: its row and rectangle, the kind behind each
// button and the closing timer. sButtons counts the close button too, so the entries are the
// indexes below sButtons - 1.
struct SubmenuState
{
    INT32 iRow = 0;
    INT32 x = 0;
    INT32 iWidth = 0;
    INT16 sButtons = 0;
    INT16 asEntryKind[SUBMENU_MAX_BUTTONS] = {};
    UINT32 uiCloseTime = 0;
    UINT8 fTimerRunning = 0;
    std::unique_ptr<Panel> pPanel;
};
SubmenuState gSubmenu;
// The entry whose region event is being passed to its button.
INT32 giDispatchedEntry = NONE;

// Holds the scroll, options, layout and arrow buttons disabled across refreshes. Without it the
// next MGSRefreshButtons would enable them again after MGSDisableButtons.
bool gfButtonsDisabled = false;

MGSVars& V()
{
    return *gpMGSV;
}

const WCHAR16* GameText(INT32 iText)
{
    return LookUpGameText(iText);
}

INT32 Selected()
{
    return gStatus.iSelectedCharacter;
}

bool InCombatNow()
{
    return gXStatus.fCombatMode != 0 && gpCombat != nullptr;
}

bool CombatAcceptsOrders()
{
    return gpCombat != nullptr && gpCombat->fOrdersOpen != 0;
}

// Tests gpMGSV first, so it may be called while the screen variables do not exist. A true result
// therefore also means that V() can be used.
bool SubmenuOpen()
{
    return gpMGSV != nullptr && V().iOpenSubmenu != NONE;
}

bool SlotCanCastAny(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CanCastAnySpell(pPC);
}

// Returns null for an index outside the group, which includes every index of a group that failed
// to build. SetEnabled, SetOn and SetInput accept that null, so the refresh code needs no checks
// of its own for missing buttons.
dvButton* At(ButtonArray& group, INT32 i)
{
    return i >= 0 && static_cast<size_t>(i) < group.size() ? group[static_cast<size_t>(i)].get()
                                                           : nullptr;
}

// Builds one group; a failing button frees the group made so far.
bool CreateGroup(ButtonArray& group, const ButtonDesc* pDescs, INT32 iCount,
                 const dvButtonCallbackFn* pfnClicks, dvButtonCallbackFn pfnRight = nullptr)
{
    group.clear();
    for (INT32 i = 0; i < iCount; ++i)
    {
        const ButtonDesc& d = pDescs[i];
        auto pButton = std::make_unique<dvButton>();
        if (!pButton->Create(d.zFile, d.aiFrames[0], d.aiFrames[1], d.aiFrames[2], d.aiFrames[3],
                             d.aiFrames[4], pfnClicks[i], nullptr, d.fToggle, BUTTON_PRIORITY,
                             d.iHelp, pfnRight))
        {
            DEBUG_MSG(
                FormatToString("MGSCreateMainButtons: couldn't create a button of %s", d.zFile)
                    .c_str());
            group.clear();
            return false;
        }
        // The button is placed and stored after a successful Create, so the group's indexes follow
        // the descriptions without gaps.
        pButton->SetPosition(d.x, d.y);
        group.push_back(std::move(pButton));
    }
    return true;
}

INT32 IndexIn(const ButtonArray& group, const dvButton* pButton)
{
    for (size_t i = 0; i < group.size(); ++i)
        if (group[i].get() == pButton)
            return static_cast<INT32>(i);
    return NONE;
}

// Touches the button just when the state differs, so a refresh that changes nothing leaves it
// alone.
void SetEnabled(dvButton* pButton, bool fEnabled)
{
    if (pButton != nullptr && pButton->IsEnabled() != fEnabled)
        pButton->SetEnabled(fEnabled);
}

void SetOn(dvButton* pButton, bool fOn)
{
    if (pButton != nullptr && pButton->IsOn() != fOn)
        pButton->SetOn(fOn);
}

// Switches the button's mouse region, which here also stands for being shown: DrawShown and
// MGSRefreshButtons skip a button whose region is off. A button that is merely disabled keeps its
// region and is still drawn.
void SetInput(dvButton* pButton, bool fInput)
{
    if (pButton != nullptr)
        pButton->SetRegionEnabled(fInput);
}

void BarBlit(INT32 iFrame, INT32 x, INT32 y)
{
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BOTTOM_BAR, 0, iFrame, x, y, BLT_TRANSPARENT, 0);
}

void DrawShown(ButtonArray& group)
{
    for (auto& pButton : group)
        if (MGSButtonTakesInput(pButton.get()))
        {
            // The caller has just painted the background over the buttons, so each shown one is
            // marked dirty before it is drawn, even if its own state did not change.
            pButton->fDirty = 1;
            pButton->Draw();
        }
}

// ---- enabling rules

bool MainButtonTakesInput(INT32 i)
{
    const bool fCombat = gXStatus.fCombatMode != 0;
    if (i == MB_DEFEND || i == MB_ATTACK || i == MB_COMBAT_OFF)
        return fCombat;
    if (i == MB_COMBAT_ON)
        return !fCombat;
    return true;
}

// The blocks shared by the main buttons. Item selection leaves the use-item button free and spell
// casting leaves the magic button free, because a second click on that button is what ends the
// mode. An open submenu blocks the whole group until it is closed.
bool MainButtonBlocked(INT32 i)
{
    // A journal opened from a conversation keeps the conversation waiting.
    if (gXStatus.fNPCInteractionMode || gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode ||
        gXStatus.fFormationPopupMode)
        return true;
    if (gXStatus.fItemSelectMode && i != MB_USE_ITEM)
        return true;
    if (gXStatus.fSpellCastMode && i != MB_MAGIC)
        return true;
    if (gXStatus.fResting || gMGSModes.fJournalReturn)
        return true;
    // In combat the buttons work while orders are open, so they go dead once the combat state
    // stops accepting them.
    if (gXStatus.fCombatMode && !CombatAcceptsOrders())
        return true;
    return SubmenuOpen();
}

// Applies the shared blocks first and then the button's own needs. Magic asks for more than
// acting: the selected character must also have some spell that can be cast, the same test that
// ClickMagic repeats.
bool MainButtonEnabled(INT32 i)
{
    if (MainButtonBlocked(i))
        return false;
    const bool fCombat = gXStatus.fCombatMode != 0;
    switch (i)
    {
    case MB_JOURNAL:
    case MB_REST:
    case MB_SEARCH:
    case MB_COMBAT_ON:
        return !fCombat;
    case MB_COMBAT_OFF:
        return fCombat;
    case MB_DEFEND:
    case MB_ATTACK:
        return fCombat && CharCanAct(Selected());
    case MB_USE_ITEM:
        return CharCanAct(Selected());
    case MB_MAGIC:
        return CharCanAct(Selected()) && SlotCanCastAny(Selected());
    default:
        return false;
    }
}

// Formation popup mode is left out of these blocks on purpose of use: the formation button must
// stay enabled while its popup is open, since clicking it again closes the popup.
bool PartyButtonsFree()
{
    return !gXStatus.fResting && !gXStatus.fLockPickMode && !gXStatus.fTrapDisarmMode &&
           !gXStatus.fNPCInteractionMode && !gXStatus.fSpellCastMode && !gXStatus.fItemSelectMode &&
           !SubmenuOpen() && AnyCharActionPending();
}

// Covers lock picking and trap disarming both while they run and while they are pending, so the
// options screen cannot be opened in the gap before such a mode starts.
bool OptionsEnabled()
{
    return !gXStatus.fNPCInteractionMode && !gXStatus.fLockPickMode && !gXStatus.fTrapDisarmMode &&
           !gMGSModes.fJournalReturn && !gMGSModes.fLockPickPending &&
           !gMGSModes.fTrapDisarmPending;
}

// Modes during which the section arrows and the bare-layout button take no input at all, rather
// than being shown disabled.
bool SidePanelBusy()
{
    return gXStatus.fNPCInteractionMode || gXStatus.fSpellCastMode || gXStatus.fItemSelectMode ||
           gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode;
}

void RefreshScrollButtons()
{
    const bool fEnabled = !gfButtonsDisabled && !SubmenuOpen() && !gXStatus.fNPCInteractionMode &&
                          !gMGSModes.fJournalReturn;
    for (auto& pButton : gpScrollButtons)
        SetEnabled(pButton.get(), fEnabled);
}

// The party menu gives combat orders and so needs an open order phase; the formation button needs
// just the common conditions and works outside combat. Its lit state follows the popup mode, not
// the click.
void RefreshPartyButtons()
{
    const bool fFree = PartyButtonsFree();
    SetEnabled(At(gpPartyButtons, 0), fFree && InCombatNow() && CombatAcceptsOrders());
    SetEnabled(At(gpPartyButtons, 1), fFree);
    SetOn(At(gpPartyButtons, 1), gXStatus.fFormationPopupMode != 0);
}

void RefreshOptionsButton()
{
    SetEnabled(At(gpOptionsButton, 0), !gfButtonsDisabled && OptionsEnabled());
}

// The five controls share one position. The one that MGSShownCombatControl names gets input and
// the rest lose it; with NONE, outside combat, they all lose it. The dirty bit is set when a
// control appears or vanishes, so the image is repainted on a change and not at each refresh.
void RefreshCombatControl()
{
    const INT32 iShown = MGSShownCombatControl();
    const bool fEnabled =
        !gXStatus.fSpellCastMode && !gXStatus.fItemSelectMode && !gXStatus.fFormationPopupMode;
    for (INT32 i = 0; i < COMBAT_CONTROL_COUNT; ++i)
    {
        dvButton* pButton = At(gpCombatControlButtons, i);
        if (pButton == nullptr)
            continue;
        const bool fWasShown = MGSButtonTakesInput(pButton);
        SetInput(pButton, i == iShown);
        if (i == iShown)
            SetEnabled(pButton, fEnabled);
        if (fWasShown != (i == iShown))
            MGSSetDirty(DIRTY_COMBAT_CONTROL);
    }
}

// The lit button follows the configured layout, so it is right even when the layout was changed by
// something other than a click. The bare-layout button is hidden by switching its input, while the
// other two remain visible and are disabled.
void RefreshLayoutButtons()
{
    const UINT32 uiLayout = gConfig.uiCurrentLayout;
    for (INT32 i = 0; i < LAYOUT_BUTTON_COUNT; ++i)
    {
        dvButton* pButton = At(gpLayoutButtons, i);
        SetOn(pButton, static_cast<UINT32>(i) == uiLayout);
        if (i == static_cast<INT32>(LAYOUT_BARE))
            SetInput(pButton, !gfButtonsDisabled && !SidePanelBusy());
        else
            SetEnabled(pButton, !gfButtonsDisabled && !gXStatus.fNPCInteractionMode &&
                                    !gMGSModes.fJournalReturn);
    }
}

bool SectionOpen(INT32 iArrow)
{
    if (gpMGSV == nullptr)
        return false;
    switch (iArrow)
    {
    case ARROW_RADAR:
        return V().fShowRadar != 0;
    case ARROW_MESSAGE_BOX:
        return V().fShowMessageBox != 0;
    default:
        return V().fShowFormation != 0;
    }
}

// For each section the close arrow takes input while the section is open and the open arrow while
// it is closed; a busy side panel takes input from both. In the portraits layout the radar and
// formation close arrows stay visible but disabled, while the message box may still be closed.
void RefreshPanelArrows()
{
    const bool fBusy = SidePanelBusy();
    for (INT32 a = 0; a < OPEN_ARROW_OFFSET; ++a)
    {
        dvButton* pClose = At(gpPanelArrowButtons, a);
        dvButton* pOpen = At(gpPanelArrowButtons, a + OPEN_ARROW_OFFSET);
        const bool fOpen = SectionOpen(a);
        const bool fWasClose = MGSButtonTakesInput(pClose);
        SetInput(pClose, !fBusy && fOpen);
        SetInput(pOpen, !fBusy && !fOpen);
        if (fWasClose != MGSButtonTakesInput(pClose))
            MGSSetDirty(DIRTY_BOTTOM_PANEL);
        const bool fCloseAllowed =
            a == ARROW_MESSAGE_BOX || gConfig.uiCurrentLayout != LAYOUT_PORTRAITS;
        SetEnabled(pClose, !gfButtonsDisabled && fCloseAllowed);
        SetEnabled(pOpen, !gfButtonsDisabled);
    }
}

// ---- clicks

void StatusPlateChanged()
{
    MGSSetDirty(DIRTY_BOTTOM_PANEL | DIRTY_STATUS_PLATE);
}

void ClickJournal(dvButton* pButton)
{
    // The button is put back up before the screen changes. From a conversation, fJournalReturn is
    // set first; it then blocks the main, scroll and options buttons as long as it remains set.
    pButton->SetOn(false);
    if (gXStatus.fNPCInteractionMode)
        gMGSModes.fJournalReturn = 1;
    SetPendingScreen(JOURNAL_SCREEN);
}

void ClickRest(dvButton*)
{
    StartRest();
    StatusPlateChanged();
}

// The lit state is read back from fSearchMode after the toggle, so the button shows the mode
// actually reached, even if the toggle did not change it.
void ClickSearch(dvButton* pButton)
{
    ToggleSearchMode();
    pButton->SetOn(gStatus.fSearchMode != 0);
    StatusPlateChanged();
}

// Three cases: a running selection is closed, outside combat the selection opens directly, and in
// combat the item submenu comes first because there are several item actions to choose from.
void ClickUseItem(dvButton*)
{
    if (gXStatus.fItemSelectMode)
        CloseUseItemSelect();
    else if (!gXStatus.fCombatMode)
        OpenUseItemSelect(Selected());
    else
        MGSOpenSubmenu(SUBMENU_ITEMS);
}

void ClickMagic(dvButton*)
{
    if (!SlotCanCastAny(Selected()))
        return;
    if (gXStatus.fSpellCastMode)
        MGSCloseSpellCasting();
    else if (!MGSSSpellCastingInit(Selected()))
        DEBUG_MSG("MGSBMainMagic: ERROR - MGSSSpellCastingInit failed");
}

void ClickDefendMenu(dvButton*)
{
    MGSOpenSubmenu(SUBMENU_DEFEND);
}

void ClickAttackMenu(dvButton*)
{
    MGSOpenSubmenu(SUBMENU_ATTACK);
}

// The submenu's entries are combat orders for the current state, so it is closed before the
// request to enter or leave combat is made.
void ClickCombatToggle(dvButton*)
{
    MGSCloseSubmenu();
    RequestCombatToggle();
    StatusPlateChanged();
}

// Does nothing when the search found nobody or came back to the character already selected.
// Otherwise both the old and the new slot are marked dirty, since the selection mark has to go
// from one and appear on the other.
void SelectScrolled(INT32 iNew)
{
    const INT32 iOld = Selected();
    if (iNew == NONE || iNew == iOld)
        return;
    MGSSelectCharacter(iNew);
    UINT32 uiBits = DirtySlotBit(iNew) | DIRTY_STATUS_PLATE;
    if (iOld >= 0 && iOld < MGS_SLOTS)
        uiBits |= DirtySlotBit(iOld);
    MGSSetDirty(uiBits);
}

// Looks for the nearest lower slot whose character can act, then wraps to the highest. From slot 2
// it tests 1 and 0, then the last slot down to 2. The starting slot comes last, so a lone able
// character is found again and SelectScrolled leaves the selection alone. Clamping keeps the start
// valid if the selection is out of range.
void ClickScrollLeft(dvButton*)
{
    const INT32 s = std::clamp(Selected(), 0, MGS_SLOTS - 1);
    INT32 iFound = NONE;
    for (INT32 i = s - 1; i >= 0 && iFound == NONE; --i)
        if (CharCanAct(i))
            iFound = i;
    for (INT32 i = MGS_SLOTS - 1; i >= s && iFound == NONE; --i)
        if (CharCanAct(i))
            iFound = i;
    SelectScrolled(iFound);
}

// The mirror of ClickScrollLeft: from slot 2 it tests 3 up to the last slot, then 0, 1 and 2.
void ClickScrollRight(dvButton*)
{
    const INT32 s = std::clamp(Selected(), 0, MGS_SLOTS - 1);
    INT32 iFound = NONE;
    for (INT32 i = s + 1; i < MGS_SLOTS && iFound == NONE; ++i)
        if (CharCanAct(i))
            iFound = i;
    for (INT32 i = 0; i <= s && iFound == NONE; ++i)
        if (CharCanAct(i))
            iFound = i;
    SelectScrolled(iFound);
}

void ClickPartyMenu(dvButton*)
{
    MGSOpenSubmenu(SUBMENU_PARTY);
}

void ClickFormation(dvButton*)
{
    if (gXStatus.fFormationPopupMode)
        MGSCloseFormationPopup();
    else
        MGSOpenFormationPopup();
}

void ClickOptions(dvButton*)
{
    if (!GetWorldServices().IsMovementFree())
        return;
    // The options variant is stored before the screen change is requested, so the request finds it
    // in place.
    gNextScreen.iOperation = OPTIONS_VARIANT;
    SetPendingScreen(OPTIONS_SCREEN);
}

// During a round the button pauses or resumes. Between rounds it starts one. If the automatic
// round timer still has time left then, it is set to the current clock, so it counts as run out
// and MGSShownCombatControl stops showing the waiting control.
void ClickCombatControl(dvButton*)
{
    if (!InCombatNow())
        return;
    if (gpCombat->fRoundInProgress)
    {
        TogglePause();
        return;
    }
    StartCombatRound();
    // gpCombat is tested again because StartCombatRound has run since the check at the top.
    if (gConfig.fCombatPause != 0 && gpCombat != nullptr &&
        ClockRemaining(gpCombat->uiAutoRoundTime) > 0)
        gpCombat->uiAutoRoundTime = GetClock();
}

void RightClickCombatControl(dvButton*)
{
    if (InCombatNow())
        TogglePause();
}

void ClickLayout(dvButton* pButton)
{
    const INT32 i = IndexIn(gpLayoutButtons, pButton);
    if (i == NONE)
        return;
    MGSSetLayout(static_cast<UINT32>(i), true);
    MGSSetDirty(DIRTY_ROOF | DIRTY_BOTTOM_PANEL);
}

void SwitchLayout(UINT32 uiLayout)
{
    MGSSetLayout(uiLayout, true);
}

// The radar and the formation section behave alike; pOwn is the section's
// memory, pOther1 and pOther2 the other two sections' memories.
void ClickSideSection(bool fOpen, UINT8* pOwn, UINT8* pOther1, UINT8* pOther2, bool fOthersClosed,
                      void (*pfnShow)(bool))
{
    const UINT32 uiLayout = V().uiLayout;
    if (fOpen)
    {
        if (fOthersClosed)
            SwitchLayout(LAYOUT_BARE);
        else
        {
            *pOwn = 0;
            pfnShow(false);
        }
        return;
    }
    *pOwn = 1;
    // The memories are written before SwitchLayout so that the layout change already finds the
    // wanted sections.
    if (uiLayout == LAYOUT_BARE)
    {
        *pOther1 = *pOther2 = 0;
        SwitchLayout(LAYOUT_SLIDING);
    }
    else
        pfnShow(true);
}

// Works like ClickSideSection, but the message box also exists in the portraits layout and keeps a
// separate memory there. The layout is read once at the start, so the later tests still refer to
// the layout at the time of the click even after SwitchLayout.
void ClickMessageBoxArrow(bool fOpen)
{
    const UINT32 uiLayout = V().uiLayout;
    if (fOpen)
    {
        if (uiLayout == LAYOUT_SLIDING)
        {
            // With the radar and the formation closed, the message box was the last open section,
            // so the sliding layout gives way to the bare one.
            if (!V().fShowRadar && !V().fShowFormation)
                SwitchLayout(LAYOUT_BARE);
            gConfig.fPanelSwitch[SWITCH_LAYOUT1_MESSAGE_BOX] = 0;
        }
        else if (uiLayout == LAYOUT_PORTRAITS)
            gConfig.fPanelSwitch[SWITCH_LAYOUT0_MESSAGE_BOX] = 0;
        MGSShowMessageBox(false);
        return;
    }
    if (uiLayout == LAYOUT_BARE)
    {
        gConfig.fPanelSwitch[SWITCH_LAYOUT1_RADAR] =
            gConfig.fPanelSwitch[SWITCH_LAYOUT1_FORMATION] = 0;
        gConfig.fPanelSwitch[SWITCH_LAYOUT1_MESSAGE_BOX] = 1;
        SwitchLayout(LAYOUT_SLIDING);
    }
    else
    {
        if (uiLayout == LAYOUT_PORTRAITS)
            gConfig.fPanelSwitch[SWITCH_LAYOUT0_MESSAGE_BOX] = 1;
        else
            gConfig.fPanelSwitch[SWITCH_LAYOUT1_MESSAGE_BOX] = 1;
        MGSShowMessageBox(true);
    }
}

void ClickPanelArrow(dvButton* pButton)
{
    const INT32 i = IndexIn(gpPanelArrowButtons, pButton);
    if (i == NONE || gpMGSV == nullptr)
        return;
    // Arrows 0 to 2 and 3 to 5 fold onto the same three sections: arrow 4 gives section 1, the
    // message box. Whether to open or close is taken from the section's present state, not from
    // which arrow of the pair was clicked.
    const INT32 a = i % OPEN_ARROW_OFFSET;
    const bool fOpen = SectionOpen(a);
    if (a == ARROW_RADAR)
        ClickSideSection(fOpen, &gConfig.fPanelSwitch[SWITCH_LAYOUT1_RADAR],
                         &gConfig.fPanelSwitch[SWITCH_LAYOUT1_MESSAGE_BOX],
                         &gConfig.fPanelSwitch[SWITCH_LAYOUT1_FORMATION],
                         !V().fShowMessageBox && !V().fShowFormation, MGSShowRadar);
    else if (a == ARROW_FORMATION)
        ClickSideSection(fOpen, &gConfig.fPanelSwitch[SWITCH_LAYOUT1_FORMATION],
                         &gConfig.fPanelSwitch[SWITCH_LAYOUT1_RADAR],
                         &gConfig.fPanelSwitch[SWITCH_LAYOUT1_MESSAGE_BOX],
                         !V().fShowMessageBox && !V().fShowRadar, MGSShowFormation);
    else
        ClickMessageBoxArrow(fOpen);
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

// ---- the submenu

const SubmenuKind* FindSubmenu(INT32 iKind)
{
    for (const SubmenuKind& k : SUBMENUS)
        if (k.iKind == iKind)
            return &k;
    return nullptr;
}

// Releases the regions and the panel but leaves iOpenSubmenu to the caller, which must set it to
// NONE as well. It can be called when nothing is open, and the failure paths rely on this to undo
// a build.
void FreeSubmenu()
{
    DisableRegionsInSet(SET_SUBMENU);
    DisableRegionSet(SET_SUBMENU);
    gSubmenu.pPanel.reset();
    gSubmenu.sButtons = 0;
    gSubmenu.fTimerRunning = 0;
}

// Handles the mouse events of a submenu button. It returns at once when the panel is gone, since
// the regions could still report an event after the submenu was freed. The region's user value is
// the button index that BuildSubmenu gave it.
bool SubmenuRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (gSubmenu.pPanel == nullptr || pEvent == nullptr)
        return false;
    const INT32 j = static_cast<INT32>(pRegion->uiUserValue);
    const bool fEntering = pEvent->usType == MOUSE_POS && (pRegion->flags & REGION_ENTERING);
    if (fEntering && j < gSubmenu.sButtons - 1 && V().iOpenSubmenu == SUBMENU_ITEMS &&
        gSubmenu.asEntryKind[j] == 2)
    {
        // The repeat entry names the item it would use again; the item
        // rules that keep the last item use are not here yet.
        SetRegionHelpMode(true);
        SetHelpText(GameText(TEXT_REPEAT_ITEM));
    }
    // The click functions of the buttons take no arguments, so the index is left here for
    // ClickedSubmenuButton while the event runs. It is reset afterwards, so a call from elsewhere
    // finds no clicked button.
    giDispatchedEntry = j;
    const bool fHandled = ControlRegionCallback(pEvent, pRegion);
    giDispatchedEntry = NONE;
    MGSSetDirty(DIRTY_CONTROLS);
    return fHandled;
}

// A right click on the panel beside the buttons closes the submenu when the button is released.
// Right-button and movement events are reported as handled; left clicks are not.
bool SubmenuPanelCallback(const RegionEvent* pEvent, ScreenRegion*)
{
    if (pEvent->usType == RIGHT_BUTTON_UP)
        MGSCloseSubmenu();
    return pEvent->usType == RIGHT_BUTTON_DOWN || pEvent->usType == RIGHT_BUTTON_UP ||
           pEvent->usType == MOUSE_POS;
}

void SubmenuEntryClick();
void SubmenuClose()
{
    MGSCloseSubmenu();
}

// The button that was clicked is the one whose region event runs.
INT32 ClickedSubmenuButton()
{
    const INT32 j = giDispatchedEntry;
    return j >= 0 && j < gSubmenu.sButtons ? j : NONE;
}

void SubmenuEntryClick()
{
    const INT32 j = ClickedSubmenuButton();
    if (j == NONE || gpMGSV == nullptr)
        return;
    // Row, kind and slot are copied before MGSCloseSubmenu clears the submenu state. Closing comes
    // before running the entry, because the action may open item selection or spell casting and
    // should not start under an open submenu.
    const INT32 iRow = gSubmenu.iRow;
    const INT32 iKind = gSubmenu.asEntryKind[j];
    const INT32 iSlot = Selected();
    if (iRow == 4 && !AnyCharActionPending())
        return;
    MGSCloseSubmenu();
    MGSRunActionEntry(iRow, iKind, iSlot);
}

// Builds the panel, its entry buttons and a close button for the selected character, and returns
// false without touching gSubmenu if no entry is offered. Entries that are offered but not valid
// still get a button, with the icon frames of that state. The state is published to gSubmenu and
// iOpenSubmenu after the panel is complete.
bool BuildSubmenu(const SubmenuKind& k)
{
    const INT32 iSlot = Selected();
    INT32 aiStates[ACTION_KINDS] = {};
    INT32 m = 0;
    INT16 asKinds[SUBMENU_MAX_BUTTONS] = {};
    for (INT32 i = 0; i < k.iKinds; ++i)
    {
        aiStates[i] = MGSUpdateEntryState(k.iRow, i, iSlot);
        // The bar holds four entries and the close button: a fifth is not
        // offered.
        if (aiStates[i] != ENTRY_NOT_OFFERED && m < SUBMENU_MAX_BUTTONS - 1)
            asKinds[m++] = static_cast<INT16>(i);
    }
    if (m == 0)
        return false;
    const INT32 n = m + 1;
    const INT32 iWidth = SUBMENU_WIDTHS[n];
    // The background frame follows the number of entries: one entry and the close button make n 2
    // and frame 0, four entries make n 5 and frame 3.
    auto pPanel = std::make_unique<Panel>(k.x, SUBMENU_Y, k.x + iWidth, SUBMENU_Y + SUBMENU_HEIGHT,
                                          IMAGE_SUBMENU_BAR, 0, n - 2);
    for (INT32 j = 0; j < m; ++j)
    {
        const INT32 iKind = asKinds[j];
        const INT32 iState = aiStates[iKind];
        // Offsets into an icon's seven frames, indexed by the entry state. State 0 shows f and,
        // under the mouse, f + 2; state 1 shows f + 1 and also moves to f + 2. States 2 and 3 do
        // the same with 3, 4 and 5. HOVER is added to a frame that already contains ADD.
        static constexpr INT32 ADD[4] = {0, 1, 3, 4};
        static constexpr INT32 HOVER[4] = {2, 1, 2, 1};
        const INT32 f = MGSEntryIconFrame(k.iRow, iKind, iSlot) + ADD[iState];
        // Buttons are 18 wide and stand 19 apart from x 5. The close button follows the same rule:
        // with three buttons it starts at 43, which is 19 * 2 + 5, and ends at 61 inside the width
        // of 66.
        const INT32 x = 19 * j + 5;
        // The button gets the panel as its parent, and no other pointer to it is kept here.
        auto* pButton = new TextButton(pPanel.get(), SUBMENU_FIRST_REGION + j, x, 5, x + 18, 23,
                                       IMAGE_SUBMENU_ICONS, 0, f, f, f + HOVER[iState],
                                       f + HOVER[iState], NO_FRAME);
        pButton->pfnClick = SubmenuEntryClick;
        pButton->pfnRightClick = SubmenuClose;
        // The entry exists here: a missing table entry would have been reported as not offered and
        // left out of asKinds.
        const CombatActionEntry* pEntry = MGSCombatActionEntry(k.iRow, iKind);
        SetRegionHelp(SUBMENU_FIRST_REGION + j, 1,
                      pEntry->iHelpText == DYNAMIC_HELP ? REGION_CURRENT_HELP : pEntry->iHelpText);
    }
    const INT32 xClose = 19 * n - 14;
    auto* pClose = new TextButton(pPanel.get(), SUBMENU_FIRST_REGION + n - 1, xClose, 5,
                                  xClose + 18, 23, IMAGE_SUBMENU_ICONS, 0, CLOSE_FRAME, CLOSE_FRAME,
                                  CLOSE_HOVER_FRAME, CLOSE_HOVER_FRAME, NO_FRAME);
    pClose->pfnClick = SubmenuClose;
    pClose->pfnRightClick = SubmenuClose;
    SetRegionHelp(SUBMENU_FIRST_REGION + n - 1, 1, CLOSE_HELP);
    for (INT32 j = 0; j < n; ++j)
    {
        const UINT32 uiRegion = static_cast<UINT32>(SUBMENU_FIRST_REGION + j);
        // The index goes in as the region's user value, which is how SubmenuRegionCallback knows
        // the button.
        SetRegionCallback(uiRegion, SubmenuRegionCallback, static_cast<UINT16>(j));
        SetRegionOwner(uiRegion, pPanel.get());
    }
    pPanel->PanelEnable(true);
    gSubmenu.pPanel = std::move(pPanel);
    gSubmenu.iRow = k.iRow;
    gSubmenu.x = k.x;
    gSubmenu.iWidth = iWidth;
    gSubmenu.sButtons = static_cast<INT16>(n);
    std::copy(std::begin(asKinds), std::end(asKinds), gSubmenu.asEntryKind);
    V().iOpenSubmenu = static_cast<INT16>(k.iKind);
    SetRegionRect(SUBMENU_PANEL_REGION, k.x, SUBMENU_Y, k.x + iWidth, SUBMENU_Y + SUBMENU_HEIGHT);
    SetRegionCallback(SUBMENU_PANEL_REGION, SubmenuPanelCallback, 0);
    EnableRegionSet(SET_SUBMENU);
    EnableRegion(SUBMENU_PANEL_REGION);
    // Regions beyond the last button are switched off, because a smaller submenu leaves some of
    // the five without a button to serve.
    for (INT32 j = 0; j < SUBMENU_MAX_BUTTONS; ++j)
    {
        if (j < n)
            EnableRegion(static_cast<UINT32>(SUBMENU_FIRST_REGION + j));
        else
            DisableRegion(static_cast<UINT32>(SUBMENU_FIRST_REGION + j));
    }
    return true;
}

// The edges count as inside. The rectangle comes from the last successful build, so the result has
// meaning while a submenu is open.
bool MouseInSubmenu()
{
    INT32 x = 0;
    INT32 y = 0;
    GetMousePosition(&x, &y);
    return x >= gSubmenu.x && x <= gSubmenu.x + gSubmenu.iWidth && y >= SUBMENU_Y &&
           y <= SUBMENU_Y + SUBMENU_HEIGHT;
}

// ---- the status plate

constexpr INT32 PLATE_X = 343;
constexpr INT32 PLATE_WIDTH = 185;
constexpr INT32 PLATE_LINE_1 = 454;
constexpr INT32 PLATE_LINE_2 = 465;
constexpr UINT32 PLATE_TEXT = 120;

std::u16string ShortName(const PCRecord* pPC)
{
    return MGSPackedText(pPC->wszName, sizeof(pPC->wszName));
}

std::u16string SpellName(INT32 iSpell)
{
    const SpellTableRecord* pSpell = SpellTableEntry(iSpell);
    return pSpell != nullptr ? MGSPackedText(pSpell->awcName, sizeof(pSpell->awcName))
                             : std::u16string();
}

// Hands 0 and 1 are equipment slots 6 and 7. A negative item number or a missing item record gives
// the empty-hand text; otherwise the record's subtype picks the name, so subtype 3 is text 1117.
const WCHAR16* WeaponName(const PCRecord* pPC, INT32 iHand)
{
    const PCItem& item = pPC->EquippedItem[WEAPON_SLOT_PRIMARY + iHand];
    const ItemDBRecord* pRecord =
        item.iItemNo >= 0 ? ItemRecord(static_cast<INT32>(item.iItemNo)) : nullptr;
    if (pRecord == nullptr)
        return GameText(TEXT_EMPTY_HAND);
    return GameText(TEXT_WEAPON_NAMES + static_cast<INT32>(pRecord->usSubtype));
}

// Names both weapons when both hands can attack, but falls back to the first alone if that line is
// not narrower than the plate's 185 pixels. With one attacking hand that hand is named, and with
// none the empty-hand text stands in.
void AttackLine(INT32 iSlot, const PCRecord* pPC, char16_t* wz, UINT32 uiSize)
{
    const INT32 iFont = giGameFonts[FONT_SMFNT];
    const bool fFirst = pPC->Hand[0].fCanAttack != 0;
    const bool fSecond = pPC->Hand[1].fCanAttack != 0;
    const WCHAR16* wzAction = GameText(TEXT_ACTION_NAMES + ORDER_ATTACK_CODE);
    (void)iSlot;
    if (fFirst && fSecond)
    {
        FormatWideText(wz, uiSize, u"%s - %s/%s", wzAction, WeaponName(pPC, 0), WeaponName(pPC, 1));
        if (StringPixelWidth(wz, iFont) < PLATE_WIDTH)
            return;
        FormatWideText(wz, uiSize, u"%s - %s", wzAction, WeaponName(pPC, 0));
        return;
    }
    const WCHAR16* wzWeapon = fFirst    ? WeaponName(pPC, 0)
                              : fSecond ? WeaponName(pPC, 1)
                                        : GameText(TEXT_EMPTY_HAND);
    FormatWideText(wz, uiSize, u"%s - %s", wzAction, wzWeapon);
}

// Describes the queued order on the plate's second line. The order record supplies the detail:
// whom to protect, which spell with the item word in brackets, or which item. If that detail
// cannot be read, the line falls back to the action's name; a code outside the action range gives
// the no-action text.
void CombatLine(INT32 iSlot, const PCRecord* pPC, char16_t* wz, UINT32 uiSize)
{
    const INT32 k = CharQueuedOrder(iSlot);
    const WCHAR16* wzAction =
        k >= 0 && k < CHAR_ACTION_COUNT ? GameText(TEXT_ACTION_NAMES + k) : u"";
    CharOrder order;
    const bool fOrder = GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order);
    if (k < 0 || k >= CHAR_ACTION_COUNT)
        FormatWideText(wz, uiSize, u"%s", GameText(TEXT_NO_ACTION));
    else if (k == ORDER_ATTACK_CODE)
        AttackLine(iSlot, pPC, wz, uiSize);
    else if (k == CHAR_ACTION_PROTECT && fOrder && order.target.iType == TARGET_TYPE_CHAR &&
             OccupiedChar(order.target.iChar) != nullptr)
        FormatWideText(wz, uiSize, u"%s - %s", wzAction,
                       ShortName(OccupiedChar(order.target.iChar)).c_str());
    else if (k == CHAR_ACTION_PROTECT)
        FormatWideText(wz, uiSize, u"%s", wzAction);
    else if (k == ORDER_SPELL && fOrder && SpellTableEntry(order.iValue) != nullptr)
        FormatWideText(wz, uiSize, u"%s - %s (%d)", wzAction, SpellName(order.iValue).c_str(),
                       order.item.iWord);
    else if (k == ORDER_ITEM && fOrder && order.item.pItem != nullptr)
        FormatWideText(wz, uiSize, u"%s - %s", wzAction, ItemDisplayName(order.item.pItem, false));
    else
        FormatWideText(wz, uiSize, u"%s ", wzAction);
}

void PrintCentred(const char16_t* wz, INT32 y)
{
    const INT32 iFont = giGameFonts[FONT_SMFNT];
    // Text 85 pixels wide starts at 343 + (185 - 85) / 2 = 393. Text wider than the plate gets a
    // negative half and starts left of the plate's edge.
    const INT32 x = PLATE_X + (PLATE_WIDTH - StringPixelWidth(wz, iFont)) / 2;
    PrintText(x, y, u"%s", wz);
}
} // namespace

// ---- the combat action table

const CombatActionEntry* MGSCombatActionEntry(INT32 iRow, INT32 iKind)
{
    for (const CombatActionEntry& e : ACTION_TABLE)
        if (e.iRow == iRow && e.iKind == iKind)
            return &e;
    return nullptr;
}

namespace
{
// Decides whether an entry appears at all, before its validity is judged. Row and kind are folded
// into one number with five kinds to a row, so row 3 kind 1 is case 16. Entries without a case are
// offered to any occupied slot, and an empty slot is offered nothing.
bool EntryOffered(const CombatActionEntry& e, INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return false;
    switch (e.iRow * ACTION_KINDS + e.iKind)
    {
    case 1:
        return CharHasAbility(pPC, ABILITY_ATTACK_1);
    case 2:
        return CharHasAbility(pPC, ABILITY_ATTACK_2);
    case 3:
        return Ability17Ready(iSlot);
    case 4:
        return Ability11Ready(iSlot);
    case 10: // row 2 kind 0
        return gXStatus.fCombatMode != 0;
    case 11:
        return PCCountUsableItems(pPC) > 0;
    case 12:
        return CharItemActionValid(iSlot);
    case 15:
        return CanCastAnySpell(pPC);
    case 16:
        // Repeating a spell is offered if the last spell action is valid or if the character has a
        // spell chosen as the current action's spell.
        return CharSpellActionValid(iSlot) || CharActionSpell(iSlot) > 0;
    default:
        return true;
    }
}

// The validity of a candidate action: the combat rules judge the slot's
// queued order, so the candidate stands in for it while they look.
bool CandidateValid(INT32 iSlot, INT32 iCandidate)
{
    CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders == nullptr)
        return false;
    const CharOrder saved = pOrders->queued;
    // If the candidate is already the queued action, its value and item are kept, so the order is
    // judged with its real details. Another candidate gets neither, because those of the queued
    // order belong to a different action. The target is left as it was in both cases.
    if (pOrders->queued.iCode != iCandidate)
    {
        pOrders->queued.iCode = iCandidate;
        pOrders->queued.iValue = NONE;
        pOrders->queued.item = OrderItem{};
    }
    const bool fValid = CheckCharActionValid(iSlot, VALIDITY_KIND, false, false);
    // The player's real order is put back before the result is returned. An early return added
    // between the swap and this line would leave the candidate queued.
    pOrders->queued = saved;
    return fValid;
}
} // namespace

// Gives the state that BuildSubmenu turns into icon frames: not offered, or valid or not valid,
// each with or without being the queued action. The party row and the repeat entries skip the
// check and count as valid once offered.
INT32 MGSUpdateEntryState(INT32 iRow, INT32 iKind, INT32 iSlot)
{
    const CombatActionEntry* pEntry = MGSCombatActionEntry(iRow, iKind);
    if (pEntry == nullptr || !EntryOffered(*pEntry, iSlot))
        return ENTRY_NOT_OFFERED;
    if (iRow == 4 || pEntry->fRepeat)
        return ENTRY_VALID;
    if (gpMGSV != nullptr)
    {
        // The candidate is also published in the screen variables while the validity check runs,
        // and cleared directly after it, so no candidate remains between calls.
        V().iCandidateAction = pEntry->iCandidate;
        V().iCandidateValue = NONE;
        V().fCandidateRepeat = 0;
    }
    const bool fQueued = CharQueuedOrder(iSlot) == pEntry->iCandidate;
    const bool fValid = CandidateValid(iSlot, pEntry->iCandidate);
    if (gpMGSV != nullptr)
    {
        V().iCandidateAction = V().iCandidateValue = NONE;
        V().fCandidateRepeat = 0;
    }
    return (fQueued ? ENTRY_VALID_QUEUED : ENTRY_VALID) + (fValid ? 0 : ENTRY_NOT_VALID);
}

// Maps the primary hand's holds value to one of the nine icon variants, 0 being the default for
// unlisted values and for an empty slot. The result must stay within 0 to 8, as a ninth step would
// reach the icons of the next table entry.
INT32 MGSWeaponVariant(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return 0;
    // The hand record's holds value is the attack kind the icons follow.
    switch (pPC->Hand[0].uiHolds)
    {
    case 1:
        return 4;
    case 2:
        return 7;
    case 3:
        return 3;
    case 5:
        return 6;
    case 7:
        return 8;
    case 8:
        return 1;
    case 9:
        return 2;
    case 14:
        return 5;
    default:
        return 0;
    }
}

// Gives 0 when there is no last spell or its number is not in the table. The clamp to 0 to 5 keeps
// the icon within the six realm icons of the repeat-spell entry.
INT32 MGSLastSpellRealm(INT32 iSlot)
{
    CharOrder order;
    if (!GetCharQueuedAction(iSlot, ORDER_KIND_LAST_SPELL, &order))
        return 0;
    const SpellTableRecord* pSpell = SpellTableEntry(order.iValue);
    if (pSpell == nullptr)
        return 0;
    // The record is packed: its field is copied before std::clamp binds it.
    const INT32 iRealm = pSpell->iRealm;
    return std::clamp(iRealm, 0, 5);
}

// Two entries have an icon that depends on the character. A variant of 6 for the attack gives 0 +
// 7 * 6 = 42, and realm 2 for the repeated spell gives 112 + 7 * 2 = 126; BuildSubmenu adds the
// state offset to that.
INT32 MGSEntryIconFrame(INT32 iRow, INT32 iKind, INT32 iSlot)
{
    const CombatActionEntry* pEntry = MGSCombatActionEntry(iRow, iKind);
    if (pEntry == nullptr)
        return 0;
    if (iRow == 0 && iKind == 0)
        return pEntry->iBaseFrame + FRAMES_PER_ICON * MGSWeaponVariant(iSlot);
    if (iRow == 3 && iKind == 1)
        return pEntry->iBaseFrame + FRAMES_PER_ICON * MGSLastSpellRealm(iSlot);
    return pEntry->iBaseFrame;
}

void MGSQueueCharAction(INT32 iSlot, INT32 iAction)
{
    SetCharAction(iSlot, iAction, NONE, OrderItem{}, false, true);
}

// Runs one table entry for a slot, using the same row and kind numbering as EntryOffered. Using an
// item and casting a spell return early because they just open a selection and no order has been
// queued yet. The rest change the character's order, so the status plate is redrawn.
void MGSRunActionEntry(INT32 iRow, INT32 iKind, INT32 iSlot)
{
    const CombatActionEntry* pEntry = MGSCombatActionEntry(iRow, iKind);
    if (pEntry == nullptr || OccupiedChar(iSlot) == nullptr)
        return;
    switch (iRow * ACTION_KINDS + iKind)
    {
    case 11: // use an item
        if (!gXStatus.fItemSelectMode)
            OpenUseItemSelect(iSlot);
        return;
    case 12:
        CharThrowsItem(iSlot);
        break;
    case 15: // cast a spell
        if (!gXStatus.fSpellCastMode)
            MGSSSpellCastingInit(iSlot);
        return;
    case 16:
        MGSRepeatLastSpell(iSlot);
        break;
    default:
        MGSQueueCharAction(iSlot, pEntry->iCandidate);
        break;
    }
    MGSSetDirty(DIRTY_STATUS_PLATE);
}

// ---- the button groups

void MGSCreateMainButtons()
{
    static constexpr dvButtonCallbackFn SCROLL_CLICKS[] = {ClickScrollLeft, ClickScrollRight};
    static constexpr dvButtonCallbackFn PARTY_CLICKS[] = {ClickPartyMenu, ClickFormation};
    static constexpr dvButtonCallbackFn OPTIONS_CLICKS[] = {ClickOptions};
    static constexpr dvButtonCallbackFn LAYOUT_CLICKS[] = {ClickLayout, ClickLayout, ClickLayout};
    static constexpr dvButtonCallbackFn ARROW_CLICKS[] = {ClickPanelArrow, ClickPanelArrow,
                                                          ClickPanelArrow, ClickPanelArrow,
                                                          ClickPanelArrow, ClickPanelArrow};
    static constexpr dvButtonCallbackFn CONTROL_CLICKS[] = {ClickCombatControl, ClickCombatControl,
                                                            ClickCombatControl, ClickCombatControl,
                                                            ClickCombatControl};
    // The five controls differ in image and help text alone, so their descriptions are filled in
    // here rather than written out in a table.
    ButtonDesc controls[COMBAT_CONTROL_COUNT];
    for (INT32 i = 0; i < COMBAT_CONTROL_COUNT; ++i)
        controls[i] = {COMBAT_CONTROL_FILES[i], {3, 0, 1, 2, 2},  false,
                       COMBAT_CONTROL_HELP[i],  COMBAT_CONTROL_X, BAR_TOP};
    gfButtonsDisabled = false;
    // The groups are built independently: one that fails is left empty and the others still go on.
    // Its missing buttons are later handled as null by At and the setters.
    CreateGroup(gpMainButtons, MAIN_BUTTONS, MAIN_BUTTON_COUNT, MAIN_CLICKS);
    CreateGroup(gpScrollButtons, SCROLL_BUTTONS, SCROLL_BUTTON_COUNT, SCROLL_CLICKS);
    CreateGroup(gpPartyButtons, PARTY_BUTTONS, PARTY_BUTTON_COUNT, PARTY_CLICKS);
    CreateGroup(gpOptionsButton, &OPTIONS_BUTTON, 1, OPTIONS_CLICKS);
    CreateGroup(gpCombatControlButtons, controls, COMBAT_CONTROL_COUNT, CONTROL_CLICKS,
                RightClickCombatControl);
    CreateGroup(gpLayoutButtons, LAYOUT_BUTTONS, LAYOUT_BUTTON_COUNT, LAYOUT_CLICKS);
    CreateGroup(gpPanelArrowButtons, PANEL_ARROWS, PANEL_ARROW_COUNT, ARROW_CLICKS);
    // Until the first refresh nothing that a mode forbids takes input.
    for (INT32 i = 0; i < COMBAT_CONTROL_COUNT; ++i)
        SetInput(At(gpCombatControlButtons, i), false);
}

// The submenu goes first, and iOpenSubmenu is touched only if the screen variables still exist.
// FreeSubmenu runs in either case, so the regions are switched off even without them.
void MGSDestroyMainButtons()
{
    if (SubmenuOpen())
        V().iOpenSubmenu = NONE;
    FreeSubmenu();
    for (ButtonArray* pGroup : {&gpMainButtons, &gpScrollButtons, &gpPartyButtons, &gpOptionsButton,
                                &gpCombatControlButtons, &gpLayoutButtons, &gpPanelArrowButtons})
        pGroup->clear();
}

void MGSDrawRoof()
{
    BltVideoObject(FRAME_BUFFER, IMAGE_ROOF, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
    DrawShown(gpLayoutButtons);
    MGSSetDirty(DIRTY_ROUND_BAR);
}

// Each background piece is drawn before the buttons that stand on it. The middle piece has its own
// frame for combat, where defend and attack are shown, and the status plate is marked to be drawn
// again afterwards.
void MGSDrawButtonBar()
{
    BarBlit(4, 30, BAR_TOP);
    BarBlit(gXStatus.fCombatMode ? 9 : 8, 196, BAR_TOP);
    DrawShown(gpMainButtons);
    BarBlit(7, 528, BAR_TOP);
    DrawShown(gpPartyButtons);
    BarBlit(5, 292, BAR_TOP);
    DrawShown(gpScrollButtons);
    MGSSetDirty(DIRTY_STATUS_PLATE);
}

// Both buffers are emptied first, so an empty slot yields two empty strings rather than old text.
// Both must hold uiSize characters. The first line is name and profession; the second is the
// queued order in combat, or else the worst condition, and stays empty without one.
void MGSStatusPlateLines(INT32 iSlot, char16_t* wzFirst, char16_t* wzSecond, UINT32 uiSize)
{
    wzFirst[0] = wzSecond[0] = 0;
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return;
    FormatWideText(wzFirst, uiSize, u"%s - %s", ShortName(pPC).c_str(),
                   GameText(TEXT_CLASS_NAMES + pPC->iProfession));
    if (gXStatus.fCombatMode)
        CombatLine(iSlot, pPC, wzSecond, uiSize);
    else if (pPC->uiWorstCondition != 0)
        FormatWideText(wzSecond, uiSize, u"%s",
                       GameText(static_cast<INT32>(ConditionNameText(pPC->uiWorstCondition))));
}

// Does nothing if the selection is not a slot. The text takes the character's colour when that is
// a valid palette index with a loaded palette; otherwise the font's palette is left as it is.
void MGSDrawStatusPlate()
{
    const INT32 iSlot = Selected();
    if (iSlot < 0 || iSlot >= MGS_SLOTS)
        return;
    BarBlit(6, PLATE_X, BAR_TOP);
    char16_t wzFirst[PLATE_TEXT];
    char16_t wzSecond[PLATE_TEXT];
    MGSStatusPlateLines(iSlot, wzFirst, wzSecond, PLATE_TEXT);
    const XCharRecord* pX = PartyXChar(iSlot);
    SetFont(giGameFonts[FONT_SMFNT]);
    if (pX != nullptr)
        if (pX->iColour >= 0 && pX->iColour < static_cast<INT32>(TEXT_PALETTE_COUNT) &&
            TextPalettes[pX->iColour] != nullptr)
            SetFontPalette(giGameFonts[FONT_SMFNT], TextPalettes[pX->iColour]);
    SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, false);
    PrintCentred(wzFirst, PLATE_LINE_1);
    if (wzSecond[0] != 0)
        PrintCentred(wzSecond, PLATE_LINE_2);
    InvalidateScreenRect(PLATE_X, BAR_TOP, PLATE_X + PLATE_WIDTH, 480, 0);
}

void MGSDrawOptionsButton()
{
    BarBlit(2, 0, BAR_TOP);
    DrawShown(gpOptionsButton);
}

void MGSDrawCombatControl()
{
    BarBlit(3, COMBAT_CONTROL_X, BAR_TOP);
    DrawShown(gpCombatControlButtons);
}

void MGSDrawPanelArrows()
{
    BarBlit(0, 0, PANEL_TOP);
    BarBlit(1, 617, PANEL_TOP);
    InvalidateScreenRect(617, PANEL_TOP, 640, 450, 0);
    DrawShown(gpPanelArrowButtons);
}

// Sets visibility first, then permission, then the lit state for the three buttons that stand for
// a mode. A change of visibility marks the whole bar dirty, since the background has to replace a
// vanished button; a change of permission redraws just the button.
void MGSRefreshMainButton(INT32 i)
{
    dvButton* pButton = At(gpMainButtons, i);
    if (pButton == nullptr)
        return;
    const bool fWasShown = MGSButtonTakesInput(pButton);
    SetInput(pButton, MainButtonTakesInput(i));
    if (fWasShown != MGSButtonTakesInput(pButton))
        MGSSetDirty(DIRTY_BUTTON_BAR);
    const bool fWasEnabled = pButton->IsEnabled();
    SetEnabled(pButton, MainButtonEnabled(i));
    if (i == MB_SEARCH)
        SetOn(pButton, gStatus.fSearchMode != 0);
    else if (i == MB_USE_ITEM)
        SetOn(pButton, gXStatus.fItemSelectMode != 0);
    else if (i == MB_MAGIC)
        SetOn(pButton, gXStatus.fSpellCastMode != 0);
    if (fWasEnabled != pButton->IsEnabled() && MGSButtonTakesInput(pButton))
        pButton->Draw();
}

// Brings the groups in line with the game state first and then draws those that are both dirty and
// shown. Drawing comes last so that a button whose state changes is painted with the final result.
void MGSRefreshButtons()
{
    for (INT32 i = 0; i < MAIN_BUTTON_COUNT; ++i)
        MGSRefreshMainButton(i);
    RefreshScrollButtons();
    RefreshPartyButtons();
    RefreshOptionsButton();
    RefreshCombatControl();
    RefreshLayoutButtons();
    RefreshPanelArrows();
    for (ButtonArray* pGroup : {&gpMainButtons, &gpScrollButtons, &gpPartyButtons, &gpOptionsButton,
                                &gpCombatControlButtons, &gpLayoutButtons, &gpPanelArrowButtons})
        for (auto& pButton : *pGroup)
            if (pButton->fDirty && MGSButtonTakesInput(pButton.get()))
                pButton->Draw();
}

// Main, party and combat control buttons are not included; their own rules keep deciding for them.
// The flag is set together with the states so that the next refresh does not undo this.
void MGSDisableButtons()
{
    gfButtonsDisabled = true;
    for (ButtonArray* pGroup :
         {&gpScrollButtons, &gpOptionsButton, &gpLayoutButtons, &gpPanelArrowButtons})
        for (auto& pButton : *pGroup)
            SetEnabled(pButton.get(), false);
}

// Enables the four groups at once, and the next refresh may disable some again by its mode rules.
// The bare-layout button depends on this call, because RefreshLayoutButtons switches its input but
// does not change its enabled state.
void MGSEnableButtons()
{
    gfButtonsDisabled = false;
    for (ButtonArray* pGroup :
         {&gpScrollButtons, &gpOptionsButton, &gpLayoutButtons, &gpPanelArrowButtons})
        for (auto& pButton : *pGroup)
            SetEnabled(pButton.get(), true);
}

void MGSSetMainButtonHelp(bool fOn)
{
    for (ButtonArray* pGroup : {&gpMainButtons, &gpScrollButtons, &gpPartyButtons})
        for (auto& pButton : *pGroup)
            pButton->ShowHelpText(fOn);
}

dvButton* MGSGroupButton(MGSButtonGroup group, INT32 iIndex)
{
    switch (group)
    {
    case MGSButtonGroup::MAIN:
        return At(gpMainButtons, iIndex);
    case MGSButtonGroup::SCROLL:
        return At(gpScrollButtons, iIndex);
    case MGSButtonGroup::PARTY:
        return At(gpPartyButtons, iIndex);
    case MGSButtonGroup::OPTIONS:
        return At(gpOptionsButton, iIndex);
    case MGSButtonGroup::COMBAT_CONTROL:
        return At(gpCombatControlButtons, iIndex);
    case MGSButtonGroup::LAYOUT:
        return At(gpLayoutButtons, iIndex);
    case MGSButtonGroup::PANEL_ARROWS:
        return At(gpPanelArrowButtons, iIndex);
    }
    return nullptr;
}

// Reads the flag from the platform's record of the button, so it reflects what SetRegionEnabled
// last did. A null button or a missing record counts as not taking input. Much of this code uses
// the answer to mean that the button is visible.
bool MGSButtonTakesInput(const dvButton* pButton)
{
    const Button* pRecord = pButton != nullptr ? GetButton(pButton->ButtonId()) : nullptr;
    return pRecord != nullptr && (pRecord->region.uiFlags & MOUSE_REGION_ENABLED) != 0;
}

// Chooses the control for the combat state, or NONE outside combat. With fCombatPause at 0 it is 3
// during a round and 0 between rounds. Otherwise a running timer gives 2; once it has run out,
// open orders give 1 and closed ones 4.
INT32 MGSShownCombatControl()
{
    if (!InCombatNow())
        return NONE;
    if (gConfig.fCombatPause == 0)
        return gpCombat->fRoundInProgress ? 3 : 0;
    // The combat state keeps no round-pending flag of its own: a round that
    // may start is one whose timer ran out.
    const bool fTimerOut = ClockRemaining(gpCombat->uiAutoRoundTime) == 0;
    if (fTimerOut)
        return CombatAcceptsOrders() ? 1 : 4;
    return 2;
}

// ---- the action submenus

bool MGSOpenSubmenu(INT32 iKind)
{
    if (gpMGSV == nullptr)
        return false;
    if (SubmenuOpen())
    {
        MGSSetMainButtonHelp(true);
        FreeSubmenu();
        V().iOpenSubmenu = NONE;
        MGSSetDirty(DIRTY_BOTTOM_PANEL);
    }
    MGSCloseSubpanel(false);
    const SubmenuKind* pKind = FindSubmenu(iKind);
    if (pKind == nullptr || !BuildSubmenu(*pKind))
    {
        DEBUG_MSG("Failed submenu building");
        FreeSubmenu();
        V().iOpenSubmenu = NONE;
        MGSSetDirty(DIRTY_BOTTOM_PANEL);
        return false;
    }
    MGSSetMainButtonHelp(false);
    gSubmenu.fTimerRunning = 0;
    MGSSetDirty(DIRTY_BOTTOM_PANEL | DIRTY_SUBMENU);
    return true;
}

void MGSCloseSubmenu()
{
    if (!SubmenuOpen())
        return;
    MGSSetMainButtonHelp(true);
    V().iOpenSubmenu = NONE;
    FreeSubmenu();
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

// Builds the same submenu again so that its entries and states fit the present character and
// orders. The kind is saved before the state is cleared. Help texts stay off through a successful
// rebuild and come back if no entry is left to offer.
void MGSRebuildSubmenu()
{
    if (!SubmenuOpen())
        return;
    const INT32 iKind = V().iOpenSubmenu;
    FreeSubmenu();
    V().iOpenSubmenu = NONE;
    const SubmenuKind* pKind = FindSubmenu(iKind);
    if (pKind == nullptr || !BuildSubmenu(*pKind))
    {
        DEBUG_MSG("Failed submenu building");
        MGSSetMainButtonHelp(true);
        FreeSubmenu();
        V().iOpenSubmenu = NONE;
    }
    MGSSetDirty(DIRTY_BOTTOM_PANEL | DIRTY_SUBMENU);
}

void MGSReopenSubmenu()
{
    MGSRebuildSubmenu();
}

void MGSDrawSubmenu(bool fFull)
{
    if (gSubmenu.pPanel == nullptr)
        return;
    // A full draw marks the whole panel dirty first; otherwise PanelDraw works with what the panel
    // has collected.
    if (fFull)
        gSubmenu.pPanel->PanelAddDirtyRect(nullptr);
    gSubmenu.pPanel->PanelDraw();
}

// Closes the submenu after the mouse has been outside it for SUBMENU_CLOSE_DELAY clock units
// without a break. The first call outside starts the timer, a return inside cancels it, and
// leaving again starts the full delay anew. It has to be called repeatedly while the submenu is
// open.
void MGSUpdateSubmenuTimer()
{
    if (!SubmenuOpen())
        return;
    if (MouseInSubmenu())
    {
        gSubmenu.fTimerRunning = 0;
        return;
    }
    if (!gSubmenu.fTimerRunning)
    {
        gSubmenu.fTimerRunning = 1;
        gSubmenu.uiCloseTime = ClockAfter(SUBMENU_CLOSE_DELAY);
        return;
    }
    if (ClockRemaining(gSubmenu.uiCloseTime) == 0)
        MGSCloseSubmenu();
}

// Turns the regions back on for the submenu that is still open, covering just the buttons in use
// so that the spare regions stay off.
void MGSEnableSubmenuRegions()
{
    if (!SubmenuOpen())
        return;
    EnableRegionSet(SET_SUBMENU);
    EnableRegion(SUBMENU_PANEL_REGION);
    for (INT32 j = 0; j < gSubmenu.sButtons; ++j)
        EnableRegion(static_cast<UINT32>(SUBMENU_FIRST_REGION + j));
}

INT32 MGSSubmenuButtonCount()
{
    return SubmenuOpen() ? gSubmenu.sButtons : 0;
}

// The last button is the close button and has no kind, so it gives NONE, as does an index out of
// range. With no submenu built sButtons is 0 and no index passes.
INT32 MGSSubmenuEntryKind(INT32 j)
{
    return j >= 0 && j < gSubmenu.sButtons - 1 ? gSubmenu.asEntryKind[j] : NONE;
}
