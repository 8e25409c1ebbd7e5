/*
 * Builds the pop-up panel of combat actions over one portrait at a time and keeps the
 * queued-action icons of the party slots. Opening builds the panel and turns off the portrait
 * regions beneath it; region events then reach a button through PanelButtonCallback, and a click
 * closes the panel before the table entry is run. The update closes the panel when orders end or
 * the mouse stays away. The icons work apart from that: the update picks state and frame and marks
 * changes, and the draw paints marked icons of slots with no open panel. The panel pointer, its
 * slot and the open flags are shared by these paths and have to change together.
 */
#include "mainscreen/MGSCombatPanel.h"

#include <memory>

#include "combat/SpellBooks.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSupport.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 NONE = -1;
constexpr INT32 IMAGE_PANEL = 166;
constexpr INT32 IMAGE_ICONS = 137;
constexpr INT32 IMAGE_PORTRAIT_ICONS = 138;
constexpr INT32 IMAGE_SHIELD = 139;
constexpr INT32 IMAGE_JEWELS = 140;
constexpr INT32 CLOSE_FRAME = 189;
constexpr INT32 CLOSE_HOVER_FRAME = 191;
constexpr INT32 CLOSE_HELP = 17;
// The buttons take regions 180 to 192 in LAYOUT order, so region minus 180 is the button index,
// and the panel's own region 193 follows directly after them.
constexpr INT32 FIRST_REGION = 180;
constexpr UINT32 PANEL_REGION = 193;
constexpr UINT32 SET_COMBAT_PANEL = 38;
constexpr INT32 CLOSE_INDEX = 12;
constexpr INT32 ACTION_BUTTONS = 12;
constexpr INT32 BUTTON_SIZE = 18;
// Clock units the mouse may stay outside before the panel closes; coming back within that time
// cancels the closing.
constexpr UINT32 CLOSE_DELAY = 600;
// The icon shows as acting only while at most this much time is left until the combat's action
// time.
constexpr UINT32 ACTING_WINDOW = 800;
constexpr UINT32 PULSE_STEP = 100;
constexpr INT32 COLUMN_STEP = 512;
constexpr INT32 PORTRAIT_TOP = 18;
constexpr INT32 ROW_STEP = 85;
constexpr INT32 PANEL_DX = 23;
constexpr INT32 TEXT_REPEAT_SPELL = 90;
constexpr INT32 TEXT_REPEAT_ITEM = 93;
constexpr INT32 TEXT_QUEUED_AT_POWER = 1955;
// From this worst condition upwards a character gets no icon, the same as with no hit points.
constexpr UINT32 WORST_GONE = 18;

// Row and kind select the entry in the combat action table; x and y are relative to the panel's
// corner.
struct PanelButton
{
    INT32 iRow;
    INT32 iKind;
    INT32 x;
    INT32 y;
};
// Twelve action buttons in a ring on an 18 pixel grid, with the close button in the middle as the
// last element. CLOSE_INDEX and ACTION_BUTTONS rely on that place. The close button's row and kind
// of -1 must not be looked up in the action table.
constexpr PanelButton LAYOUT[COMBAT_PANEL_BUTTONS] = {
    {0, 0, 5, 55}, {0, 1, 23, 55}, {0, 2, 41, 55},   {0, 3, 59, 55}, {0, 4, 59, 37},
    {1, 0, 5, 37}, {1, 1, 5, 19},  {2, 0, 5, 1},     {2, 1, 23, 1},  {2, 2, 41, 1},
    {3, 0, 59, 1}, {3, 1, 59, 19}, {-1, -1, 32, 28},
};

std::unique_ptr<Panel> gpCombatPanel;
// Filled from raw pointers when the panel is built and cleared together with it, so a null element
// means there is no button to touch.
TextButton* gpCombatPanelButtons[COMBAT_PANEL_BUTTONS] = {};
// Slot of the open panel, NONE while closed. Closing resets it, so code that still needs the slot
// afterwards copies it first.
INT32 giPanelSlot = NONE;
bool gafPanelOpen[MGS_SLOTS] = {};
ActionIcon gIcons[MGS_SLOTS];
// The button whose region event is being passed to it.
INT32 giDispatchedButton = NONE;

const WCHAR16* GameText(INT32 iText)
{
    return LookUpGameText(iText);
}

// Even slots stand in the left column and odd ones in the right, two to a row. Slot 3 gives x 512
// and y 18 + 85 * 1 = 103.
void PortraitOrigin(INT32 iSlot, INT32* px, INT32* py)
{
    *px = (iSlot & 1) ? COLUMN_STEP : 0;
    *py = PORTRAIT_TOP + ROW_STEP * (iSlot / 2);
}

// Gives NONE for regions outside the button range, among them the panel's own region.
INT32 ButtonIndexOfRegion(UINT32 uiRegion)
{
    const INT32 i = static_cast<INT32>(uiRegion) - FIRST_REGION;
    return i >= 0 && i < COMBAT_PANEL_BUTTONS ? i : NONE;
}

// Pressed frames equal the unpressed ones, so a press does not change the picture. The disabled
// frame stays as BuildPanel set it.
void SetButtonFrames(TextButton* pButton, INT32 iNormal, INT32 iHover)
{
    pButton->iNormalFrame = pButton->iPressedFrame = iNormal;
    pButton->iHoverFrame = pButton->iPressedHoverFrame = iHover;
}

// The slot is copied first because closing sets giPanelSlot to NONE. Closing comes before the
// action so that an entry which opens a panel of its own finds this one gone.
void RunPanelEntry(INT32 iIndex)
{
    const INT32 iSlot = giPanelSlot;
    const PanelButton& b = LAYOUT[iIndex];
    MGSCloseCombatPanel();
    MGSRunActionEntry(b.iRow, b.iKind, iSlot);
}

// The click function gets no argument, so it learns its button from giDispatchedButton, which
// PanelButtonCallback sets just for the length of the call.
void PanelClick()
{
    const INT32 i = giDispatchedButton;
    if (i == NONE || i == CLOSE_INDEX)
    {
        MGSCloseCombatPanel();
        return;
    }
    RunPanelEntry(i);
}

void PanelClose()
{
    MGSCloseCombatPanel();
}

// Writes the help of the two repeat entries, whose table text is made only when the mouse enters.
// Other buttons return early and keep their fixed help.
void SetRepeatHelp(INT32 i)
{
    const PanelButton& b = LAYOUT[i];
    char16_t wz[120];
    if (b.iRow == 3 && b.iKind == 1)
    {
        CharOrder last;
        // The last spell is looked up anew at each entry. Without one, or with the button
        // disabled, the help is the plain repeat text; otherwise the spell's name and the power in
        // brackets follow it.
        const SpellTableRecord* pSpell =
            GetCharQueuedAction(giPanelSlot, ORDER_KIND_LAST_SPELL, &last)
                ? SpellTableEntry(last.iValue)
                : nullptr;
        if (!gpCombatPanelButtons[i]->fEnabled || pSpell == nullptr)
            FormatWideText(wz, 120, u"%s", GameText(TEXT_REPEAT_SPELL));
        else
            FormatWideText(wz, 120, u"%s: %s (%d)", GameText(TEXT_REPEAT_SPELL),
                           MGSPackedText(pSpell->awcName, sizeof(pSpell->awcName)).c_str(),
                           CharActionSpell(giPanelSlot));
    }
    else if (b.iRow == 2 && b.iKind == 2)
        FormatWideText(wz, 120, u"%s", GameText(TEXT_REPEAT_ITEM));
    else
        return;
    SetRegionHelpMode(true);
    SetHelpText(wz);
}

// Sits between the region manager and the control code: it refreshes the repeat help on entry,
// turns a held press into a new press and notes which button is being served. The event is copied
// because the caller's one is const.
bool PanelButtonCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (gpCombatPanel == nullptr || pEvent == nullptr)
        return false;
    const INT32 i = ButtonIndexOfRegion(RegionNumber(pRegion));
    if (i != NONE && pEvent->usType == MOUSE_POS && (pRegion->flags & REGION_ENTERING))
        SetRepeatHelp(i);
    // A held press repeats as a press.
    RegionEvent event = *pEvent;
    if (event.usType == LEFT_BUTTON_REPEAT)
        event.usType = LEFT_BUTTON_DOWN;
    giDispatchedButton = i;
    // The click may close the panel and clear the buttons during this call, so nothing after it
    // may use the panel or a button.
    const bool fHandled = ControlRegionCallback(&event, pRegion);
    giDispatchedButton = NONE;
    return fHandled;
}

// Catches the mouse on the panel between the buttons. Releasing the right button closes the panel,
// and true is returned for every event.
bool PanelRegionCallback(const RegionEvent* pEvent, ScreenRegion*)
{
    if (pEvent->usType == RIGHT_BUTTON_UP && gpMGSV != nullptr && gpMGSV->fActionPanelShown)
        MGSCloseCombatPanel();
    return true;
}

// Creates panel and buttons in local ownership and hands them to gpCombatPanel only when complete.
// The frames set here lack the weapon and realm variants; MGSRefreshCombatPanel puts those in.
bool BuildPanel(INT32 iSlot)
{
    INT32 x = 0;
    INT32 y = 0;
    PortraitOrigin(iSlot, &x, &y);
    x += PANEL_DX;
    auto pPanel = std::make_unique<Panel>(x, y, x + COMBAT_PANEL_WIDTH, y + COMBAT_PANEL_HEIGHT,
                                          IMAGE_PANEL, 0, 0);
    SetRegionRect(PANEL_REGION, x, y, x + COMBAT_PANEL_WIDTH, y + COMBAT_PANEL_HEIGHT);
    SetRegionCallback(PANEL_REGION, PanelRegionCallback, 0);
    for (INT32 i = 0; i < COMBAT_PANEL_BUTTONS; ++i)
    {
        const PanelButton& b = LAYOUT[i];
        const bool fClose = i == CLOSE_INDEX;
        // Only the close button may have no table entry. Each other LAYOUT element must name an
        // existing row and kind, as its entry is read without a further check.
        const CombatActionEntry* pEntry = fClose ? nullptr : MGSCombatActionEntry(b.iRow, b.iKind);
        const INT32 iDisabled = pEntry != nullptr ? pEntry->iBaseFrame + 6 : NO_FRAME;
        const INT32 iNormal = fClose ? CLOSE_FRAME : pEntry->iBaseFrame;
        const INT32 iHover = fClose ? CLOSE_HOVER_FRAME : pEntry->iBaseFrame + 2;
        auto* pButton = new TextButton(pPanel.get(), FIRST_REGION + i, b.x, b.y, b.x + BUTTON_SIZE,
                                       b.y + BUTTON_SIZE, IMAGE_ICONS, 0, iNormal, iNormal, iHover,
                                       iHover, iDisabled);
        pButton->pfnClick = PanelClick;
        pButton->pfnRightClick = PanelClose;
        const UINT32 uiRegion = static_cast<UINT32>(FIRST_REGION + i);
        SetRegionCallback(uiRegion, PanelButtonCallback, static_cast<UINT16>(i));
        SetRegionOwner(uiRegion, pPanel.get());
        const INT32 iHelp = fClose ? CLOSE_HELP : pEntry->iHelpText;
        // A negative help text selects the current help, which is the text SetRepeatHelp writes
        // when the mouse enters.
        SetRegionHelp(uiRegion, 1, iHelp < 0 ? REGION_CURRENT_HELP : iHelp);
        gpCombatPanelButtons[i] = pButton;
    }
    pPanel->PanelEnable(true);
    gpCombatPanel = std::move(pPanel);
    return true;
}

// Destroys the panel and clears the button pointers with it, so the null checks elsewhere hold.
// Calling it with no panel is harmless.
void FreePanel()
{
    gpCombatPanel.reset();
    for (TextButton*& pButton : gpCombatPanelButtons)
        pButton = nullptr;
}

// The icon frame of a queued action code (before the state).
INT32 IconBase(INT32 iSlot, INT32 iCode)
{
    // The bases are multiples of 14, one strip of frames per action. Within a strip, IconFrame
    // adds 0, 2 or 3 for the still states, the acting pulse runs from 4 to 9, and the hover frames
    // lie 10 after the still ones.
    static constexpr INT32 BY_CODE[CHAR_ACTION_COUNT] = {0,   126, 140, 154, 182, 196,
                                                         168, 0,   322, 308, 350, 364};
    // Attack and spell are settled before the table is read: an attack takes its strip from what
    // the first hand holds, with strip 0 for an empty slot or a kind not listed.
    if (iCode == ORDER_ATTACK_CODE)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        switch (pPC != nullptr ? pPC->Hand[0].uiHolds : 0)
        {
        case 1:
            return 56;
        case 2:
            return 98;
        case 3:
            return 42;
        case 5:
            return 84;
        case 7:
            return 112;
        case 8:
            return 14;
        case 9:
            return 28;
        case 14:
            return 70;
        default:
            return 0;
        }
    }
    if (iCode == ORDER_SPELL)
    {
        static constexpr INT32 BY_REALM[6] = {294, 224, 280, 238, 252, 266};
        CharOrder order;
        const SpellTableRecord* pSpell = GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order)
                                             ? SpellTableEntry(order.iValue)
                                             : nullptr;
        // A spell that is not found, or one whose realm is outside 0 to 5, gets the general strip
        // at 210. Realm 1, for example, gives 224.
        if (pSpell == nullptr || pSpell->iRealm < 0 || pSpell->iRealm > 5)
            return 210;
        return BY_REALM[pSpell->iRealm];
    }
    return BY_CODE[iCode];
}

constexpr UINT8 ICON_VALID = 0;
constexpr UINT8 ICON_NOT_VALID = 1;
constexpr UINT8 ICON_CANNOT_ACT = 2;
constexpr UINT8 ICON_ACTING = 3;
constexpr UINT8 ICON_NONE = 255;

// With no usable order code the frame is a single picture: 381 for a character who cannot act,
// otherwise 378 or 380 depending on whether a hand can attack. ubState indexes ADD, so it must be
// 0 to 3 and never ICON_NONE.
INT32 IconFrame(INT32 iSlot, UINT8 ubState)
{
    const INT32 iCode = CharQueuedOrder(iSlot);
    if (iCode < 0 || iCode >= CHAR_ACTION_COUNT)
    {
        if (ubState == ICON_CANNOT_ACT)
            return 381;
        return CharHasAttackHand(iSlot) ? 378 : 380;
    }
    static constexpr INT32 ADD[4] = {0, 2, 3, 4};
    return IconBase(iSlot, iCode) + ADD[ubState];
}

// Marks the icon for drawing only when the frame really changes, so a still icon is not painted
// again on each redraw.
void SetIconFrame(ActionIcon& icon, INT32 iFrame)
{
    if (icon.iFrame != iFrame)
        icon.fDirty = 1;
    icon.iFrame = iFrame;
}

// Chooses the state in order of rank: acting, cannot act, order not valid, valid. Acting is tested
// first, so the character carrying out an action pulses even if it already counts as having acted.
void UpdateIcon(INT32 iSlot)
{
    ActionIcon& icon = gIcons[iSlot];
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || pPC->uiHP == 0 || pPC->uiWorstCondition >= WORST_GONE ||
        gpCombat == nullptr)
    {
        if (icon.ubState != ICON_NONE)
            icon.fDirty = 1;
        icon = ActionIcon{};
        return;
    }
    UINT8 ubState = ICON_VALID;
    if (gpCombat->eCombatActionStatus != COMBAT_ACTION_NONE && gpCombat->iActionChar == iSlot &&
        ClockRemaining(gpCombat->uiActionTime) <= ACTING_WINDOW)
        ubState = ICON_ACTING;
    else if (!CharCanAct(iSlot) || gpCombat->Char[iSlot].fActed)
        ubState = ICON_CANNOT_ACT;
    else if (!CheckCharActionValid(iSlot, ORDER_KIND_QUEUED, false, false))
        ubState = ICON_NOT_VALID;
    const INT32 iFrame = IconFrame(iSlot, ubState);
    if (ubState != ICON_ACTING)
    {
        icon.ubState = ubState;
        icon.iBaseFrame = iFrame;
        SetIconFrame(icon, iFrame);
        // Still states have their hover picture ten frames on: a valid order in strip 126 shows
        // 126, or 136 under the mouse.
        icon.iHoverFrame = iFrame + 10;
        return;
    }
    // The pulse starts afresh when the icon becomes acting or its order changes the base frame.
    // Otherwise the running step is kept, as this is called repeatedly during the action.
    if (icon.ubState != ICON_ACTING || icon.iBaseFrame != iFrame)
    {
        icon.ubState = ICON_ACTING;
        icon.iBaseFrame = iFrame;
        icon.sPulseStep = 1;
        icon.uiPulseTime = ClockAfter(PULSE_STEP);
        icon.iHoverFrame = iFrame;
        SetIconFrame(icon, iFrame);
        return;
    }
    if (ClockRemaining(icon.uiPulseTime) > 0)
        return;
    icon.uiPulseTime = ClockAfter(PULSE_STEP);
    INT32 iShown = icon.iFrame;
    // Steps 1 to 5 raise the frame and steps 6 to 10 lower it; after step 10 it is set back to the
    // base exactly. For strip 126 the base is 126 + 4 = 130, so the icon climbs to 135 and returns
    // in ten steps of 100 clock units.
    if (icon.sPulseStep <= 5)
        ++iShown;
    else if (icon.sPulseStep <= 10)
        --iShown;
    ++icon.sPulseStep;
    if (icon.sPulseStep >= 11)
    {
        iShown = icon.iBaseFrame;
        icon.sPulseStep = 1;
    }
    // While acting, hover and normal frame are the same, so the pulse looks alike under the mouse.
    icon.iHoverFrame = iShown;
    SetIconFrame(icon, iShown);
}

void DrawIcon(INT32 iSlot)
{
    ActionIcon& icon = gIcons[iSlot];
    const bool fRight = (iSlot & 1) != 0;
    const INT32 x = fRight ? 595 : 25;
    const INT32 y = 68 + 85 * (iSlot / 2);
    // The icon is drawn with transparency, so the old picture has to be wiped first. The area
    // starts 13 pixels higher to take in the mark above the icon. It is left alone in the
    // portraits layout and when the portrait is slid out.
    if (gpMGSV->uiLayout != LAYOUT_PORTRAITS && !gpMGSV->fPortraitSlidOut[iSlot])
    {
        ClearFrameBufferRect(x, y - 13, x + 20, y + 20);
        InvalidateScreenRect(x, y - 13, x + 20, y + 20, 0);
    }
    const bool fHovered = gpMGSV->iHoverActionIcon == iSlot;
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_PORTRAIT_ICONS, 0,
                     fHovered ? icon.iHoverFrame : icon.iFrame, x, y, BLT_TRANSPARENT, 0);
    const INT32 xMark = fRight ? 603 : 25;
    CharOrder order;
    // A shield marks an order that is not valid. Failing that, an order aimed at a party member
    // shows a jewel in that member's colour.
    if (icon.ubState == ICON_NOT_VALID)
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_SHIELD, 0, 0, xMark, y - 13, BLT_TRANSPARENT, 0);
    else if (GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order) &&
             order.target.iType == TARGET_TYPE_CHAR && PartyXChar(order.target.iChar) != nullptr)
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_JEWELS, 0, PartyXChar(order.target.iChar)->iColour,
                         xMark, y - 12, BLT_TRANSPARENT, 0);
    icon.fDirty = 0;
}

bool MouseInPanel()
{
    INT32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!MGSCombatPanelRect(&x1, &y1, &x2, &y2))
        return false;
    INT32 x = 0;
    INT32 y = 0;
    GetMousePosition(&x, &y);
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}
} // namespace

// Any earlier panel is freed first, so opening for another slot replaces it. Slot and shown flag
// are set before the character is selected and the panel built.
void MGSOpenCombatPanel(INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return;
    MGSVars& v = *gpMGSV;
    FreePanel();
    giPanelSlot = iSlot;
    v.fActionPanelShown = 1;
    MGSSelectCharacter(iSlot);
    if (!BuildPanel(iSlot))
    {
        DEBUG_MSG("Failed to create combat panel controls");
        MGSCloseCombatPanel();
        return;
    }
    MGSCloseSubpanel(false);
    gafPanelOpen[iSlot] = true;
    v.iActionPanelSlot = iSlot;
    // The panel lies over the portrait, so the portrait's set, side and action icon regions are
    // turned off. MGSCloseCombatPanel brings them back by updating the portrait and combat
    // regions.
    DisableRegionSet(SET_FIRST_PORTRAIT + static_cast<UINT32>(iSlot));
    DisableRegionsInSet(SET_FIRST_PORTRAIT + static_cast<UINT32>(iSlot));
    DisableRegion(REGION_FIRST_SIDE + static_cast<UINT32>(iSlot));
    DisableRegion(REGION_FIRST_ACTION_ICON + static_cast<UINT32>(iSlot));
    MGSEnableCombatPanelRegions();
    MGSRefreshCombatPanel();
    MGSSetDirty(DirtySlotBit(iSlot));
}

// May be called with no panel open: the flags and regions are reset and it returns before any
// portrait is touched. It also copes with the screen's variables being gone.
void MGSCloseCombatPanel()
{
    const INT32 iSlot = giPanelSlot;
    if (iSlot >= 0 && iSlot < MGS_SLOTS)
        gafPanelOpen[iSlot] = false;
    if (gpMGSV != nullptr)
    {
        MGSVars& v = *gpMGSV;
        v.fActionPanelShown = 0;
        v.iActionPanelSlot = NONE;
        v.iActionPanelClosedSlot = iSlot;
        v.fActionPanelClosing = 0;
    }
    DisableRegionsInSet(SET_COMBAT_PANEL);
    DisableRegionSet(SET_COMBAT_PANEL);
    // Has to be read before FreePanel, since only a panel that was really there leaves pixels to
    // clear below.
    const bool fHadPanel = gpCombatPanel != nullptr;
    FreePanel();
    giPanelSlot = NONE;
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return;
    MGSUpdatePortraitRegions();
    if (gXStatus.fCombatMode)
        MGSEnableCombatRegions();
    else
        MGSDisableCombatRegions();
    if (fHadPanel && !gpMGSV->fPortraitSlidOut[iSlot])
    {
        INT32 x = 0;
        INT32 y = 0;
        PortraitOrigin(iSlot, &x, &y);
        x += PANEL_DX;
        ClearFrameBufferRect(x, y, x + COMBAT_PANEL_WIDTH, y + COMBAT_PANEL_HEIGHT);
        InvalidateScreenRect(x, y, x + COMBAT_PANEL_WIDTH, y + COMBAT_PANEL_HEIGHT, 0);
    }
    MGSSetDirty(DirtySlotBit(iSlot));
}

// Sets the twelve action buttons by entry state, counted from the variant's first frame f: f
// valid, f + 1 valid and queued, f + 3 not valid, f + 4 not valid and queued. Hover is f + 2 for
// the valid pair and f + 5 for the other.
void MGSRefreshCombatPanel()
{
    if (!MGSIsCurrent() || gpCombatPanel == nullptr || !gpMGSV->fActionPanelShown)
        return;
    const INT32 iSlot = giPanelSlot;
    for (INT32 i = 0; i < ACTION_BUTTONS; ++i)
    {
        TextButton* pButton = gpCombatPanelButtons[i];
        if (pButton == nullptr)
            continue;
        const PanelButton& b = LAYOUT[i];
        const INT32 iState = MGSUpdateEntryState(b.iRow, b.iKind, iSlot);
        const INT32 f = MGSEntryIconFrame(b.iRow, b.iKind, iSlot);
        switch (iState)
        {
        case ENTRY_VALID:
            SetButtonFrames(pButton, f, f + 2);
            break;
        case ENTRY_VALID_QUEUED:
            SetButtonFrames(pButton, f + 1, f + 2);
            break;
        case ENTRY_NOT_VALID:
            SetButtonFrames(pButton, f + 3, f + 5);
            break;
        case ENTRY_NOT_VALID_QUEUED:
            SetButtonFrames(pButton, f + 4, f + 5);
            break;
        // An entry not offered keeps its old frames, because the button is disabled below and then
        // shows its disabled frame.
        default:
            break;
        }
        pButton->SetEnabled(iState != ENTRY_NOT_OFFERED);
        pButton->ButtonRedraw(false);
    }
}

void MGSDrawCombatPanel(INT32 iSlot, bool fFull)
{
    if (gpCombatPanel == nullptr || iSlot != giPanelSlot || iSlot < 0 || !gafPanelOpen[iSlot])
        return;
    if (fFull)
        gpCombatPanel->PanelAddDirtyRect(nullptr);
    gpCombatPanel->PanelDraw();
}

bool MGSCombatPanelFlagged(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < MGS_SLOTS && gafPanelOpen[iSlot] && gpCombatPanel != nullptr;
}

// Only enabled buttons get their region, so entries not offered take no mouse input.
void MGSEnableCombatPanelRegions()
{
    if (gpCombatPanel == nullptr)
        return;
    EnableRegionSet(SET_COMBAT_PANEL);
    EnableRegion(PANEL_REGION);
    for (INT32 i = 0; i < COMBAT_PANEL_BUTTONS; ++i)
        if (gpCombatPanelButtons[i] != nullptr && gpCombatPanelButtons[i]->fEnabled)
            EnableRegion(static_cast<UINT32>(FIRST_REGION + i));
}

// For slot 3 the rectangle runs from x 512 + 23 = 535 to 617 and from y 103 to 177. The outputs
// are left untouched when false is returned.
bool MGSCombatPanelRect(INT32* px1, INT32* py1, INT32* px2, INT32* py2)
{
    if (gpCombatPanel == nullptr || giPanelSlot == NONE)
        return false;
    PortraitOrigin(giPanelSlot, px1, py1);
    *px1 += PANEL_DX;
    *px2 = *px1 + COMBAT_PANEL_WIDTH;
    *py2 = *py1 + COMBAT_PANEL_HEIGHT;
    return true;
}

bool MGSMouseInCombatPanel()
{
    return MouseInPanel();
}

INT32 MGSCombatPanelSlot()
{
    return giPanelSlot;
}

// Closes the panel at once when combat mode ends, its character cannot act or orders are closed.
// Only after these tests does the mouse matter.
void MGSUpdateCombatPanel()
{
    MGSSetDirty(DIRTY_CONTROLS);
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    if (!gXStatus.fCombatMode)
    {
        if (v.fActionPanelShown)
            MGSCloseCombatPanel();
        return;
    }
    if (v.iActionPanelSlot != NONE && !CharCanAct(v.iActionPanelSlot))
    {
        MGSCloseCombatPanel();
        return;
    }
    if (gpCombat != nullptr && !gpCombat->fOrdersOpen && v.fActionPanelShown)
    {
        MGSCloseCombatPanel();
        return;
    }
    if (!v.fActionPanelShown)
        return;
    if (!v.fActionPanelClosing)
    {
        if (v.iActionPanelSlot == NONE)
            MGSCloseCombatPanel();
        else if (!MouseInPanel())
        {
            // Leaving the panel only starts the delay. Later calls close it when the time runs
            // out, or clear the flag if the mouse is back inside, so a short slip off the edge
            // does no harm.
            v.fActionPanelClosing = 1;
            v.uiActionPanelTime = ClockAfter(CLOSE_DELAY);
        }
        return;
    }
    if (MouseInPanel())
    {
        v.fActionPanelClosing = 0;
        v.uiActionPanelTime = GetClock();
        v.iActionPanelSlot = giPanelSlot;
    }
    else if (ClockRemaining(v.uiActionPanelTime) == 0)
        MGSCloseCombatPanel();
}

void MGSUpdateActionIcons()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        UpdateIcon(s);
}

void MGSDrawActionIcons()
{
    if (gpMGSV == nullptr || !gXStatus.fCombatMode)
        return;
    // An icon hidden by its open panel keeps its mark and is therefore painted once the panel has
    // closed.
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        if (gIcons[s].iFrame != NONE && gIcons[s].fDirty && !gafPanelOpen[s])
            DrawIcon(s);
}

// A slot out of range yields a shared blank icon, so the returned reference is usable for any
// number.
const ActionIcon& MGSActionIcon(INT32 iSlot)
{
    static const ActionIcon NO_ICON;
    return iSlot >= 0 && iSlot < MGS_SLOTS ? gIcons[iSlot] : NO_ICON;
}

INT32 MGSCombatPanelButtonFrame(INT32 iIndex, bool fHover)
{
    if (iIndex < 0 || iIndex >= COMBAT_PANEL_BUTTONS || gpCombatPanelButtons[iIndex] == nullptr)
        return NONE;
    const TextButton* pButton = gpCombatPanelButtons[iIndex];
    if (!pButton->fEnabled)
        return pButton->iDisabledFrame;
    return fHover ? pButton->iHoverFrame : pButton->iNormalFrame;
}

bool MGSCombatPanelButtonEnabled(INT32 iIndex)
{
    return iIndex >= 0 && iIndex < COMBAT_PANEL_BUTTONS &&
           gpCombatPanelButtons[iIndex] != nullptr && gpCombatPanelButtons[iIndex]->fEnabled;
}

// Tries three ways in turn: start with power 0 if the spell action is valid, queue at the stored
// power if that is above zero and the target is valid, or else open spell casting.
void MGSRepeatLastSpell(INT32 iSlot)
{
    if (CharSpellActionValid(iSlot))
    {
        CharStartsUsingItem(iSlot, 0);
        MGSSetDirty(DIRTY_STATUS_PLATE);
        return;
    }
    const INT32 p = CharActionSpell(iSlot);
    if (p > 0 && CharSpellTargetValid(iSlot))
    {
        CharStartsUsingItem(iSlot, p);
        MGSCharacterMessage(iSlot, GameText(TEXT_QUEUED_AT_POWER), p);
    }
    else if (!gXStatus.fSpellCastMode && MGSSSpellCastingInit(iSlot) && p > 0)
        MGSSpellCastingPreselectPower(p);
    MGSSetDirty(DIRTY_STATUS_PLATE);
}

void MGSFlagActionIcon(INT32 iSlot)
{
    if (iSlot >= 0 && iSlot < MGS_SLOTS)
        gIcons[iSlot].fDirty = 1;
}
