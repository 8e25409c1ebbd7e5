/*
 * Turns mouse events on the party's portraits, jewels, stats and weapon columns, action icons and
 * compass into game actions, and supplies the slot geometry and bar heights that drawing uses.
 * MGSInstallPortraitCallbacks ties each screen region to a handler and stores the slot as the
 * region's user value. The handlers keep hover, hold and pop-up state in gpMGSV and set dirty
 * bits, so the repaint follows later. Buttons that act on release first set a held flag on the
 * press, and a release without that flag does nothing. Bar heights go from the party records into
 * s_bars, where a per-slot flag stays set until the bars have been drawn.
 */
#include "mainscreen/MGSPortraits.h"

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSCombatPanel.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSPanels.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSRadar.h"
#include "mainscreen/MGSUseItem.h"
#include "mainscreen/MGSView.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"

namespace
{
constexpr INT32 PORTRAIT_TOP = 18;
constexpr INT32 PORTRAIT_ROW = 85;
constexpr INT32 RIGHT_COLUMN_X = 512;
constexpr INT32 LEFT_OUTER_X = 2;
constexpr INT32 LEFT_INNER_X = 105;
constexpr INT32 RIGHT_OUTER_X = 619;
// Tucking moves a portrait 105 pixels outwards. On the left the inner column goes from 105 to 0,
// and on the right it goes from 512 to 617, so that column stays in view on both sides.
constexpr INT32 TUCKED_LEFT_X = -105;
constexpr INT32 TUCKED_RIGHT_X = 617;
// Each row has four strip pictures: left tucked, left out, right out, right tucked, in that order.
constexpr INT32 STRIP_FRAMES_PER_ROW = 4;
constexpr INT32 SPELL_REALMS = 8;

constexpr INT32 FIRST_PORTRAIT_REGION = 36;
constexpr INT32 REGIONS_PER_SLOT = 6;
constexpr INT32 FIRST_SIDE_REGION = 90;
constexpr INT32 FIRST_JEWEL_REGION = 34;
constexpr UINT32 STATS_REGION_OFFSET = 5;
constexpr UINT32 WEAPON_REGION_OFFSET = 4;
constexpr INT32 WEAPON_PART_PRIMARY = 1;
constexpr INT32 WEAPON_PART_SECONDARY = 2;
constexpr INT32 WEAPON_PART_TWO_HANDED = 3;
// Measured from the top of the weapon region. An offset of 24 still counts as the primary hand and
// 25 is the first that means the secondary.
constexpr INT32 WEAPON_SPLIT_Y = 24;
// Condition numbers are compared by size: 19 and above keep a member from being selected.
constexpr INT32 WORST_CANNOT_SELECT = 19;
constexpr UINT32 SELECTION_REFRESH_MS = 500;
constexpr UINT32 HOLD_FOR_VITALS_MS = 500;
constexpr UINT32 HOLD_FOR_REVIEW_MS = 1000;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr INT32 ITEM_HELP_TEXT = 30;
constexpr INT32 PORTRAIT_HELP_TEXT = 29;

// The last heights worked out per slot. The drawing code reads them through MGSPortraitBarState,
// and UpdateSlotBars compares against them to find changes.
PortraitBars s_bars[MGS_SLOTS] = {};

bool ValidSlot(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < MGS_SLOTS;
}

// False before the screen's state exists, so callers may ask at any time.
bool WideLayout()
{
    return gpMGSV != nullptr && gpMGSV->uiLayout != LAYOUT_PORTRAITS;
}

// The three bars of one slot; true when one of them changed.
bool UpdateSlotBars(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
        return false;
    PortraitBars& bars = s_bars[iSlot];
    const UINT32 uiHP = pPC->uiHP;
    if (uiHP == 0)
    {
        // A character who fell is redrawn by its damage animation.
        bars.iHealthBar = bars.iStaminaBar = bars.iManaBar = 0;
        // All values are zeroed and no change is reported, so the caller leaves the dirty flag as
        // it was.
        bars.iBarHitPoints = 0;
        return false;
    }
    // Health is given a minimum of one row, so a living member never shows an empty health bar.
    // The other two bars may be empty.
    const INT32 iHealth = MGSBarHeight(static_cast<INT32>(uiHP), pPC->uiHPMax, true);
    const INT32 iStamina =
        MGSBarHeight(static_cast<INT32>(pPC->uiStamina), pPC->uiStaminaMax, false);
    // The spell bar shows the realm of the largest spell-point maximum.
    INT32 iRealm = 0;
    // The comparison is strict, so the lowest realm wins a tie: with maxima 0, 12, 20, 20 the loop
    // ends on realm 2. The fill then comes from that realm's remaining points and not from the sum
    // of all realms.
    for (INT32 r = 1; r < SPELL_REALMS; ++r)
        if (pPC->iSPMax[r] > pPC->iSPMax[iRealm])
            iRealm = r;
    const INT32 iManaMax = pPC->iSPMax[iRealm];
    const INT32 iMana =
        iManaMax > 0 ? MGSBarHeight(pPC->iSPLeft[iRealm], static_cast<UINT32>(iManaMax), false) : 0;
    // A small wound can leave the bar at the same height, so the hit points themselves are
    // compared as well, but only while the number is displayed.
    const bool fChanged =
        iHealth != bars.iHealthBar || iStamina != bars.iStaminaBar || iMana != bars.iManaBar ||
        (gConfig.fShowPortraitNumbers && static_cast<INT32>(uiHP) != bars.iBarHitPoints);
    bars.iHealthBar = iHealth;
    bars.iStaminaBar = iStamina;
    bars.iManaBar = iMana;
    bars.iBarHitPoints = static_cast<INT32>(uiHP);
    return fChanged;
}

// The review screen puts an open conversation into the background itself.
void OpenReviewScreen(INT32 iSlot)
{
    MGSSetInfoCharacter(iSlot, false);
}

// While the conversation lists keywords, the portrait handlers leave the highlight, the cursor and
// the right-button hold alone.
bool KeywordListShown()
{
    return gXStatus.fNPCInteractionMode && GetConversationServices().NPCTalkKeywordListShown();
}

// The cursor's item goes to the member (or, party-first, to the party
// inventory before it), and an open use-item panel lists what is there now.
void PortraitGiveCursorItem(INT32 iSlot, bool fPartyFirst)
{
    PutCursorItemToPC(iSlot, fPartyFirst);
    // Giving the item away may change what the open panel lists, so the list is refreshed after
    // the transfer and not before.
    if (gXStatus.fItemSelectMode)
        RefreshUseItemList();
}

void ClosePortraitVitals(INT32 iSlot)
{
    MGSVars& v = *gpMGSV;
    // Acts only if the open vitals pop-up belongs to this slot, so leaving one portrait cannot
    // close another member's pop-up.
    if (v.iVitalsPopup != iSlot)
        return;
    v.iVitalsPopup = NO_SLOT;
    MGSClosePopup();
    MGSSetDirty(DIRTY_VIEW | DIRTY_PORTRAITS);
}

// Whether a click on a portrait picks a party member as a target, and
// whether that member can be one.
enum class PortraitTargeting
{
    // No target is being chosen, so the click keeps its ordinary meaning. Invalid differs from
    // this: a target is wanted, but this member cannot be it.
    None,
    Living,
    Dead,
    Invalid
};

constexpr INT32 TARGET_KIND_LIVING = 1;
constexpr INT32 TARGET_KIND_DEAD = 7;
constexpr INT32 QUOTE_INVALID_TARGET = 53;
constexpr INT32 ACTION_SLOT_FOR_PORTRAIT = 6;

// Decides from the targeting mode and, with Ctrl held, from what the selected member's action
// needs. It changes nothing, so Inside can call it on every mouse move to pick the cursor.
PortraitTargeting ClassifyPortraitTarget(INT32 iSlot, UINT16 usModifiers)
{
    const INT32 iSelected = gStatus.iSelectedCharacter;
    if (!ValidSlot(iSelected))
        return PortraitTargeting::None;
    const INT32 iMode = GetTargetingMode();
    const bool fCtrl = (usModifiers & CTRL_DOWN) != 0;
    // Ctrl matters only when no targeting mode is active. An active mode decides by itself.
    const INT32 iNeed =
        iMode == TARGETING_NONE && fCtrl ? GetTargetNeededForCharAction(iSelected) : TARGETING_NONE;
    if (iMode == TARGET_KIND_LIVING || iNeed == TARGET_KIND_LIVING)
    {
        CharOrder order;
        // A queued protect order needs somebody else, so the selected member is refused as its own
        // target. The order is read only if the call reports that one is queued.
        const bool fProtect = GetCharQueuedAction(iSelected, ORDER_KIND_QUEUED, &order) &&
                              order.iCode == CHAR_ACTION_PROTECT;
        if (!CharIsAlive(iSlot) || (fProtect && iSlot == iSelected))
            return PortraitTargeting::Invalid;
        return PortraitTargeting::Living;
    }
    if (iMode == TARGET_KIND_DEAD || iNeed == TARGET_KIND_DEAD)
        return CharIsDead(iSlot) ? PortraitTargeting::Dead : PortraitTargeting::Invalid;
    // Other target kinds do not concern party members, so the portrait behaves as usual.
    return PortraitTargeting::None;
}

void TargetPortrait(INT32 iSlot, PortraitTargeting targeting)
{
    const INT32 iSelected = gStatus.iSelectedCharacter;
    ConversationServices& talk = GetConversationServices();
    // The selected member speaks the refusal and targeting goes on, so the player can pick again.
    // This comes before the story choice below, which therefore also gets only members that passed
    // the living or dead test.
    if (targeting == PortraitTargeting::Invalid)
    {
        talk.PlayPCQuote(PartyPC(iSelected), QUOTE_INVALID_TARGET, 0, 0, QUOTE_VOLUME);
        return;
    }
    // A story scene waiting for the party to choose one of its members
    // takes the slot instead of the selected member's action.
    if (talk.CharacterChoiceOpen())
    {
        talk.EndCharacterChoice(iSlot);
        return;
    }
    if (targeting == PortraitTargeting::Dead)
        TargetDeadCharacter(iSelected, iSlot, ACTION_SLOT_FOR_PORTRAIT);
    else
        TargetCharacter(iSelected, iSlot, ACTION_SLOT_FOR_PORTRAIT);
    talk.PlayPCReactionQuote(iSelected, false);
}

// A release can mean several things, tried in a fixed order: close this slot's vitals pop-up,
// answer the conversation, pick a target, hand over the cursor's item, select the member. The
// first that applies ends the handling, so moving a step changes which meaning wins.
void LeftRelease(INT32 iSlot, UINT16 usModifiers)
{
    MGSVars& v = *gpMGSV;
    if (v.iVitalsPopup == iSlot)
    {
        ClosePortraitVitals(iSlot);
        return;
    }
    // The conversation takes the slot while it lists keywords or waits for
    // a pickpocket's choice of member.
    if (gXStatus.fNPCInteractionMode && GetConversationServices().NPCTalkCharacterChosen(iSlot))
        return;
    const PortraitTargeting targeting = ClassifyPortraitTarget(iSlot, usModifiers);
    if (targeting != PortraitTargeting::None)
    {
        TargetPortrait(iSlot, targeting);
        return;
    }
    // The item the use-item panel waits to use stays on the cursor.
    if (gStatus.fItemInCursor && UseItemConsidered() != &gStatus.CursorItem)
    {
        // In combat, or when the member cannot act, the party inventory is tried before the
        // member.
        PortraitGiveCursorItem(iSlot, gXStatus.fCombatMode != 0 || !CharCanAct(iSlot));
        return;
    }
    // In the wide layouts a click that selects also sends the portrait back in.
    if (WideLayout())
        MGSSlidePortraitIn(iSlot);
    MGSSelectCharacter(iSlot);
}

void Entering(INT32 iSlot, UINT32 uiRegion)
{
    MGSVars& v = *gpMGSV;
    if (!v.fPortraitSlidOut[iSlot])
        SetRegionHelp(uiRegion, 1, gStatus.fItemInCursor ? ITEM_HELP_TEXT : PORTRAIT_HELP_TEXT);
    // A hold started over another portrait must not carry over and open the review screen for this
    // one.
    v.fRightHeld = 0;
    if (!KeywordListShown())
        MGSRequestHighlight(HIGHLIGHT_PORTRAIT, iSlot);
}

void Leaving(INT32 iSlot)
{
    gpMGSV->fRightHeld = 0;
    if (!KeywordListShown())
    {
        // NO_SLOT asks for the portrait highlight to be removed. It goes through the same request
        // as lighting one, so a later request for another slot replaces it.
        MGSRequestHighlight(HIGHLIGHT_PORTRAIT, NO_SLOT);
        SetCurrentCursor(GetTargetingCursor(true));
    }
    // The vitals pop-up is tied to holding the button over this portrait, so moving off closes it.
    ClosePortraitVitals(iSlot);
}

constexpr INT32 TARGET_CURSOR = 4;

void Inside(INT32 iSlot, UINT16 usModifiers)
{
    MGSVars& v = *gpMGSV;
    // Opens the review screen while the right button is still down, once the hold time has run
    // out. The flag is cleared first so that the next mouse move does not open it again.
    if (v.fRightHeld && ClockRemaining(v.uiRightHoldTime) == 0)
    {
        v.fRightHeld = 0;
        OpenReviewScreen(iSlot);
        return;
    }
    if (KeywordListShown())
        return;
    // Checked again on each move, because pressing or releasing Ctrl over the same portrait can
    // change whether it is a target.
    const PortraitTargeting targeting = ClassifyPortraitTarget(iSlot, usModifiers);
    if (targeting == PortraitTargeting::Living || targeting == PortraitTargeting::Dead)
        SetCurrentCursor(TARGET_CURSOR);
    else
        SetCurrentCursor(GetTargetingCursor(true));
}
// One pop-up field of the screen and the jewel or column that opens it.
struct PopupSpot
{
    // A pointer to the field of MGSVars that holds the slot whose pop-up is open, or NO_SLOT. It
    // lets one callback serve the condition, enchantment and vitals pop-ups.
    INT32 MGSVars::*pPopup;
    INT32 iHighlight;
};

void ClosePopupOf(INT32 MGSVars::*pPopup)
{
    MGSVars& v = *gpMGSV;
    // Nothing happens if this kind is not open, so releases and leaves can call it freely without
    // forcing a redraw of the view.
    if (v.*pPopup == NO_SLOT)
        return;
    v.*pPopup = NO_SLOT;
    MGSClosePopup();
    MGSSetDirty(DIRTY_VIEW);
}

// Only records the slot and marks the view dirty; no drawing happens here.
void OpenPopupOf(INT32 MGSVars::*pPopup, INT32 iSlot)
{
    gpMGSV->*pPopup = iSlot;
    MGSSetDirty(DIRTY_VIEW);
}

// The jewels and the inner column: a press opens the pop-up, a release or
// leaving closes it, entering lights the spot (and opens it with the
// button down). fShows is whether the spot has something to show.
bool PopupSpotCallback(const InputEvent* pEvent, ScreenRegion* pRegion, const PopupSpot& spot,
                       bool fShows)
{
    const INT32 iSlot = static_cast<INT32>(pRegion->uiUserValue);
    switch (pEvent->usType)
    {
    // The press is taken even when there is nothing to show.
    case LEFT_BUTTON_DOWN:
        if (fShows)
            OpenPopupOf(spot.pPopup, iSlot);
        return true;
    case LEFT_BUTTON_UP:
        ClosePopupOf(spot.pPopup);
        return true;
    case MOUSE_POS:
        if ((pRegion->flags & REGION_ENTERING) != 0)
        {
            if (fShows)
            {
                MGSRequestHighlight(spot.iHighlight, iSlot);
                // With the button already down, dragging from one jewel to the next closes the
                // first pop-up on leaving and opens the second on entering, without a new press.
                if (fLeftButtonDown)
                    OpenPopupOf(spot.pPopup, iSlot);
                EnableRegionHelp(pRegion);
            }
            else
            {
                DisableRegionHelp(pRegion);
            }
        }
        else if ((pRegion->flags & REGION_LEAVING) != 0)
        {
            // Done whether or not the spot still has something to show, because a condition may
            // have ended while the mouse was over its jewel.
            MGSRequestHighlight(spot.iHighlight, NO_SLOT);
            ClosePopupOf(spot.pPopup);
        }
        return false;
    default:
        return false;
    }
}

// Shared precondition of the jewel, column and icon callbacks. The pointers are tested before the
// slot is read, and the slot range before the occupied test.
bool SpotReady(const InputEvent* pEvent, const ScreenRegion* pRegion)
{
    return pEvent != nullptr && pRegion != nullptr && gpMGSV != nullptr &&
           ValidSlot(pRegion->uiUserValue) && MGSSlotOccupied(pRegion->uiUserValue);
}
} // namespace

bool MGSConditionJewelCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!SpotReady(pEvent, pRegion))
        return false;
    const PCRecord* pPC = PartyPC(pRegion->uiUserValue);
    return PopupSpotCallback(pEvent, pRegion, {&MGSVars::iConditionPopup, HIGHLIGHT_CONDITION},
                             pPC != nullptr && pPC->uiWorstCondition != 0);
}

bool MGSEnchantmentJewelCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!SpotReady(pEvent, pRegion))
        return false;
    const PCRecord* pPC = PartyPC(pRegion->uiUserValue);
    return PopupSpotCallback(pEvent, pRegion, {&MGSVars::iEnchantmentPopup, HIGHLIGHT_ENCHANTMENT},
                             pPC != nullptr && pPC->uiTopEnchantment != 0);
}

// The stats column has something to show for any member, so its pop-up does not depend on the
// member's state.
bool MGSStatsColumnCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!SpotReady(pEvent, pRegion))
        return false;
    return PopupSpotCallback(pEvent, pRegion, {&MGSVars::iVitalsPopup, HIGHLIGHT_STATS}, true);
}

bool MGSWeaponColumnCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!SpotReady(pEvent, pRegion) || !CharCanAct(static_cast<INT32>(pRegion->uiUserValue)))
        return false;
    const INT32 iSlot = static_cast<INT32>(pRegion->uiUserValue);
    MGSVars& v = *gpMGSV;
    const PCRecord* pPC = PartyPC(iSlot);
    const PCItem& primary = pPC->EquippedItem[SLOT_PRIMARY_1];
    const ItemDBRecord* pPrimary = primary.iItemNo == BAD_INDEX ? nullptr : ItemRecord(&primary);
    // The part is settled before the event is looked at, so hovering and clicking agree on the
    // hand. A two-handed item counts as one part whatever the mouse's height.
    INT32 iPart = WEAPON_PART_PRIMARY;
    if (pPrimary != nullptr && (pPrimary->ubFlags & ITEM_FLAG_TWO_HANDED) != 0)
        iPart = WEAPON_PART_TWO_HANDED;
    else if (static_cast<INT32>(pEvent->uiPosition >> 16) - pRegion->y1 > WEAPON_SPLIT_Y)
        iPart = WEAPON_PART_SECONDARY;
    // The slot is redrawn only when the mouse crosses from one part to another, not on every move
    // inside the same part.
    if (iPart != v.iHoverWeaponPart)
        MGSSetDirty(DirtySlotBit(iSlot));
    v.iHoverWeaponPart = iPart;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case RIGHT_BUTTON_DOWN:
        pRegion->flags |= REGION_RIGHT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        // The press was made elsewhere, for example before dragging onto this column, so the
        // release is taken without acting on it.
        if ((pRegion->flags & REGION_LEFT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_LEFT_HELD;
        // Shift readies the whole party's hands instead of this member's alone.
        if ((pEvent->usModifiers & SHIFT_DOWN) != 0)
            ReadyPartyHands();
        else
            ReadyCharacterHands(iSlot, true);
        return true;
    case RIGHT_BUTTON_UP:
    {
        if ((pRegion->flags & REGION_RIGHT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_RIGHT_HELD;
        // A two-handed item is stored in the primary slot, so its part number falls to that side
        // here.
        const PCItem& item =
            pPC->EquippedItem[iPart == WEAPON_PART_SECONDARY ? SLOT_SECOND_1 : SLOT_PRIMARY_1];
        if (item.iItemNo != BAD_INDEX)
            MGSShowItemInfo(&item, iSlot);
        return true;
    }
    case MOUSE_POS:
        if ((pRegion->flags & REGION_ENTERING) != 0)
            MGSRequestHighlight(HIGHLIGHT_WEAPONS, iSlot);
        else if ((pRegion->flags & REGION_LEAVING) != 0)
            MGSRequestHighlight(HIGHLIGHT_WEAPONS, NO_SLOT);
        return false;
    default:
        return false;
    }
}

namespace
{
constexpr INT32 TEXT_QUEUED_SPELL = 104;
constexpr INT32 TEXT_QUEUED_ITEM = 105;

// True only while a combat exists and is accepting orders. Opening the action panel and lighting
// an icon both depend on it.
bool CombatTakesOrders()
{
    return gpCombat != nullptr && gpCombat->fOrdersOpen != 0;
}

const char16_t* PortraitGameText(INT32 iText)
{
    return LookUpGameText(iText);
}

// The help of an action icon: the queued spell with its power, or the
// queued item; none for other actions.
void SetActionIconHelp(INT32 iSlot, ScreenRegion* pRegion)
{
    CharOrder order;
    if (!GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order))
    {
        DisableRegionHelp(pRegion);
        return;
    }
    WideString help;
    // The value is looked up as a spell only for a spell order. If there is no such entry, the
    // text stays empty and the help is turned off below.
    const SpellTableRecord* pSpell =
        order.iCode == ORDER_SPELL ? SpellTableEntry(order.iValue) : nullptr;
    if (pSpell != nullptr)
        help = FormatToWideString(u"%s: %s (%d)", PortraitGameText(TEXT_QUEUED_SPELL),
                                  MGSPackedText(pSpell->awcName, sizeof(pSpell->awcName)).c_str(),
                                  order.item.iWord);
    else if (order.iCode == ORDER_ITEM && order.item.pItem != nullptr)
        help = FormatToWideString(u"%s: %s", PortraitGameText(TEXT_QUEUED_ITEM),
                                  ItemDisplayName(order.item.pItem, false));
    if (help.empty())
    {
        DisableRegionHelp(pRegion);
        return;
    }
    // The region is pointed at the current help text before that text is set, so it shows the
    // string built here and not a fixed numbered one.
    pRegion->iHelpText = REGION_CURRENT_HELP;
    SetHelpText(help.c_str());
    EnableRegionHelp(pRegion);
}
} // namespace

bool MGSActionIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!SpotReady(pEvent, pRegion) || !CharCanAct(static_cast<INT32>(pRegion->uiUserValue)))
        return false;
    const INT32 iSlot = static_cast<INT32>(pRegion->uiUserValue);
    MGSVars& v = *gpMGSV;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case RIGHT_BUTTON_DOWN:
        pRegion->flags |= REGION_RIGHT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        if ((pRegion->flags & REGION_LEFT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_LEFT_HELD;
        // A panel open for another member is closed first, even if no new one can open because
        // orders are not being taken.
        if (v.fActionPanelShown && v.iActionPanelSlot != iSlot)
            MGSCloseCombatPanel();
        if (CombatTakesOrders())
        {
            v.iActionPanelSlot = iSlot;
            MGSOpenCombatPanel(iSlot);
        }
        return true;
    case RIGHT_BUTTON_UP:
        if ((pRegion->flags & REGION_RIGHT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_RIGHT_HELD;
        // While a spell or an item is being chosen, the right button does not start picking a
        // target.
        if (!gXStatus.fSpellCastMode && !gXStatus.fItemSelectMode)
            MGSChooseActionTarget(iSlot);
        return true;
    case MOUSE_POS:
        if ((pRegion->flags & REGION_ENTERING) != 0)
        {
            if (CombatTakesOrders())
            {
                v.iHoverActionIcon = iSlot;
                MGSFlagActionIcon(iSlot);
            }
            SetActionIconHelp(iSlot, pRegion);
        }
        else if ((pRegion->flags & REGION_LEAVING) != 0)
        {
            // With no panel open, the remembered slots are dropped and the time of leaving is
            // noted. An open panel keeps its member when the mouse moves off the icon.
            if (!v.fActionPanelShown)
            {
                v.iActionPanelSlot = v.iActionPanelClosedSlot = NO_SLOT;
                v.uiActionPanelTime = GetClock();
            }
            v.iHoverActionIcon = NO_SLOT;
            // Flagged after the hover slot is cleared, so that the icon is drawn again without its
            // hover look.
            MGSFlagActionIcon(iSlot);
            DisableRegionHelp(pRegion);
        }
        return false;
    default:
        return false;
    }
}

// Left click goes to the automap and right click switches the radar's scale, both on release. The
// slot checks of the other callbacks are absent because the compass belongs to no member.
bool MGSCompassCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr || gpMGSV == nullptr)
        return false;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case RIGHT_BUTTON_DOWN:
        pRegion->flags |= REGION_RIGHT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        if ((pRegion->flags & REGION_LEFT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_LEFT_HELD;
        MGSSetOverlayState(MGS_OVERLAY_NONE);
        SetPendingScreen(AUTOMAP_SCREEN);
        return true;
    case RIGHT_BUTTON_UP:
        if ((pRegion->flags & REGION_RIGHT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_RIGHT_HELD;
        MGSRadarToggleScale();
        return true;
    case MOUSE_POS:
        // The radar map is rebuilt only on the two moves that change the hover state, not on every
        // move across the compass.
        if ((pRegion->flags & (REGION_ENTERING | REGION_LEAVING)) != 0)
        {
            gpMGSV->fCompassHovered = (pRegion->flags & REGION_ENTERING) != 0 ? 1 : 0;
            MGSRadarMapCreate();
        }
        return false;
    default:
        return false;
    }
}

INT32 MGSBarHeight(INT32 iValue, UINT32 uiMaximum, bool fAtLeastOne)
{
    // A maximum of 0 shows an empty bar instead of dividing by it; a value
    // above the maximum fills the bar and no more.
    const UINT32 uiValue = iValue > 0 ? static_cast<UINT32>(iValue) : 0;
    // Integer division rounds down: half the maximum gives half of BAR_HEIGHT, with any fraction
    // dropped.
    UINT32 uiHeight = uiMaximum > 0 ? uiValue * BAR_HEIGHT / uiMaximum : 0;
    if (uiHeight > static_cast<UINT32>(BAR_HEIGHT))
        uiHeight = BAR_HEIGHT;
    // A small value that rounds down to nothing still gets one row, so an empty bar means a value
    // of 0. With fAtLeastOne set, the result is one row or more whatever the value.
    if (uiHeight == 0 && (fAtLeastOne || iValue != 0))
        uiHeight = 1;
    return static_cast<INT32>(uiHeight);
}

// Even slots stand on the left and odd ones on the right, two to a row. Slot 5 is on the right in
// row 2, so y = 18 + 85 * 2 = 188 and its strip frame is 4 * 2 + 2 = 10, or 11 when tucked in.
PortraitGeometry MGSGetPortraitGeometry(INT32 iSlot, bool fTucked)
{
    PortraitGeometry g{};
    const INT32 r = iSlot / 2;
    const bool fRight = (iSlot & 1) != 0;
    // fTucked is only a request. It has no effect in the portraits layout, for an invalid slot, or
    // for a portrait that is slid out.
    g.y = PORTRAIT_TOP + PORTRAIT_ROW * r;
    const bool fIn = fTucked && WideLayout() && gpMGSV != nullptr && ValidSlot(iSlot) &&
                     !gpMGSV->fPortraitSlidOut[iSlot];
    if (!fRight)
    {
        g.x = fIn ? TUCKED_LEFT_X : 0;
        // -1 marks that there is no outer column to draw; callers must test for it before using
        // the value as a position.
        g.iOuterX = fIn ? -1 : LEFT_OUTER_X;
        g.iInnerX = fIn ? 0 : LEFT_INNER_X;
        g.iStripFrame = STRIP_FRAMES_PER_ROW * r + (fIn ? 0 : 1);
        g.iStripX = 0;
        return g;
    }
    g.x = fIn ? TUCKED_RIGHT_X : RIGHT_COLUMN_X;
    g.iOuterX = fIn ? -1 : RIGHT_OUTER_X;
    g.iInnerX = fIn ? TUCKED_RIGHT_X : RIGHT_COLUMN_X;
    g.iStripFrame = STRIP_FRAMES_PER_ROW * r + (fIn ? 3 : 2);
    g.iStripX = fIn ? TUCKED_RIGHT_X : RIGHT_COLUMN_X;
    return g;
}

const PortraitBars& MGSPortraitBarState(INT32 iSlot)
{
    // An invalid slot gets this zeroed entry, which outlives the call, so the returned reference
    // can always be read.
    static const PortraitBars none{};
    return ValidSlot(iSlot) ? s_bars[iSlot] : none;
}

void MGSResetPortraitBars()
{
    for (PortraitBars& bars : s_bars)
        bars = {};
}

// Compares each member with the stored heights and flags only the slots that changed. The flag
// stays until the bars are drawn, so a change is not lost if several updates run before the next
// draw.
void MGSUpdatePortraitBars()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        if (!MGSSlotOccupied(s) || !UpdateSlotBars(s))
            continue;
        s_bars[s].fBarsDirty = 1;
        MGSSetDirty(DIRTY_CONTROLS);
    }
}

void MGSClearPortraitBarsDirty(INT32 iSlot)
{
    if (ValidSlot(iSlot))
        s_bars[iSlot].fBarsDirty = 0;
}

bool MGSPortraitBarsDirty(INT32 iSlot)
{
    return ValidSlot(iSlot) && s_bars[iSlot].fBarsDirty != 0;
}

// Makes the member the selected one and brings the state that depends on it up to date: quote,
// targets, facing, panels, submenu and redraws. A member whose worst condition is too severe is
// refused without a message.
void MGSSelectCharacter(INT32 iSlot)
{
    if (!MGSSlotOccupied(iSlot))
    {
        srAssertFail("gStatus.XChar[uiChar].fOccupied", "MainGameScreen", __LINE__, nullptr);
        return;
    }
    if (WorstCondition(iSlot) >= WORST_CANNOT_SELECT)
        return;
    const INT32 iOld = gStatus.iSelectedCharacter;
    // Choosing the selected member again only sets the party's facing; there is no quote and
    // targeting stays as it is.
    if (iOld == iSlot)
    {
        SetPartyFacing(iSlot);
        return;
    }
    if (!gXStatus.fCombatMode)
        GetConversationServices().PlayPCQuote(PartyPC(iSlot), QUOTE_SELECTED, 0, 0, QUOTE_VOLUME);
    // Both the old and the new member are flagged, because the selection frame leaves one portrait
    // and appears on the other. The old slot is checked since there may be no selection yet.
    if (ValidSlot(iOld))
        FlagCharDisplayDirty(iOld);
    gStatus.iSelectedCharacter = iSlot;
    FlagCharDisplayDirty(iSlot);
    // Target marks chosen for a spell or item belong to the former member and must not carry over
    // to the new one.
    if (ValidSlot(iOld) && (gXStatus.fSpellCastMode || gXStatus.fItemSelectMode))
        ClearCharTargetBits(iOld);
    if (gpMGSV != nullptr)
    {
        MGSVars& v = *gpMGSV;
        // A second refresh is scheduled for 500 ms after the change, in addition to the redraw
        // requested below.
        v.uiPortraitRefreshTime = ClockAfter(SELECTION_REFRESH_MS);
        v.fPortraitRefreshPending = 1;
        if (gXStatus.fCombatMode)
            v.fRetargetCombat = 1;
        v.fRetarget = 1;
    }
    SetPartyFacing(iSlot);
    MGSPanelsSelectionChanged();
    if (gpMGSV != nullptr && gpMGSV->iOpenSubmenu != -1)
        MGSReopenSubmenu();
    // An action panel still open for somebody else would give orders to the wrong member, so it
    // closes.
    if (gpMGSV != nullptr && gpMGSV->fActionPanelShown && gpMGSV->iActionPanelSlot != iSlot)
        MGSCloseCombatPanel();
    // Any targeting in progress belonged to the earlier selection, so it is dropped.
    SetTargetingMode(TARGETING_NONE);
    MGSSetDirty(DirtySlotBit(iSlot) | DIRTY_STATUS_PLATE | DIRTY_BUTTON_BAR);
    if (gpMGSV != nullptr)
        gpMGSV->fPlayerChoseCharacter = 1;
}

void MGSRequestHighlight(INT32 iKind, INT32 iSlot)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    // Repeating the pending request keeps its first time stamp, so several events over the same
    // spot do not restart the clock.
    if (v.fHighlightRequested && v.iHighlightRequestKind == iKind &&
        v.iHighlightRequestSlot == iSlot)
        return;
    // There is room for one request only: a new kind or slot overwrites the one before it.
    v.fHighlightRequested = 1;
    v.uiHighlightRequestTime = GetTickCount32();
    v.iHighlightRequestSlot = iSlot;
    v.iHighlightRequestKind = iKind;
}

bool MGSPortraitCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr || gpMGSV == nullptr)
        return false;
    const INT32 iSlot = static_cast<INT32>(pRegion->uiUserValue);
    // The slot range is tested before the occupied test, and empty slots ignore the mouse
    // altogether.
    if (!ValidSlot(iSlot) || !MGSSlotOccupied(iSlot))
        return false;
    MGSVars& v = *gpMGSV;
    const bool fTucked = WideLayout() && !v.fPortraitSlidOut[iSlot];
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pRegion->flags |= REGION_LEFT_HELD;
        // Holding the left button on a tucked portrait opens the vitals pop-up. The press sets the
        // deadline 500 ms ahead, and the repeat events below check whether it has passed.
        if (fTucked && v.iVitalsPopup == NO_SLOT)
            v.uiPortraitHoldTime = ClockAfter(HOLD_FOR_VITALS_MS);
        break;
    case LEFT_BUTTON_REPEAT:
        // The held flag shows that the press began on this region, so a button dragged here from
        // elsewhere does not open the pop-up.
        if (fTucked && v.iVitalsPopup == NO_SLOT && ClockRemaining(v.uiPortraitHoldTime) == 0 &&
            (pRegion->flags & REGION_LEFT_HELD) != 0)
        {
            v.iVitalsPopup = iSlot;
            MGSSetDirty(DIRTY_VIEW);
        }
        break;
    case LEFT_BUTTON_UP:
        if ((pRegion->flags & REGION_LEFT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_LEFT_HELD;
        LeftRelease(iSlot, pEvent->usModifiers);
        break;
    case LEFT_BUTTON_DBL_CLK:
        OpenReviewScreen(iSlot);
        break;
    case RIGHT_BUTTON_DOWN:
        pRegion->flags |= REGION_RIGHT_HELD;
        // The hold clock starts once per press. Inside watches it and opens the review screen
        // after 1000 ms.
        if (!v.fRightHeld && !KeywordListShown())
        {
            v.uiRightHoldTime = ClockAfter(HOLD_FOR_REVIEW_MS);
            v.fRightHeld = 1;
        }
        break;
    case RIGHT_BUTTON_UP:
        if ((pRegion->flags & REGION_RIGHT_HELD) == 0)
            return true;
        pRegion->flags &= ~REGION_RIGHT_HELD;
        v.fRightHeld = 0;
        // A right click with an item on the cursor stores the item, trying the party inventory
        // first. Holding Ctrl opens the review screen instead and leaves the item on the cursor.
        if (gStatus.fItemInCursor && !fCtrlDown)
            PortraitGiveCursorItem(iSlot, true);
        else
            OpenReviewScreen(iSlot);
        break;
    case MOUSE_POS:
        if ((pRegion->flags & REGION_ENTERING) != 0)
            Entering(iSlot, RegionNumber(pRegion));
        else if ((pRegion->flags & REGION_LEAVING) != 0)
            Leaving(iSlot);
        else
            Inside(iSlot, pEvent->usModifiers);
        // Mouse moves return before the redraw request below, which would otherwise repaint the
        // slot on every move.
        return false;
    default:
        return false;
    }
    // The button events that get this far may have changed the selection, the items or a pop-up,
    // so the slot and the status plate are both redrawn.
    MGSSetDirty(DirtySlotBit(iSlot) | DIRTY_STATUS_PLATE);
    return true;
}

void MGSInstallPortraitCallbacks()
{
    SetRegionCallback(REGION_COMPASS, MGSCompassCallback, 0);
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        const UINT16 usSlot = static_cast<UINT16>(s);
        SetRegionCallback(static_cast<UINT32>(FIRST_PORTRAIT_REGION + REGIONS_PER_SLOT * s),
                          MGSPortraitCallback, usSlot);
        // Each slot has two regions with the same handler: slot 1 answers in region 36 + 6 = 42
        // and in region 90 + 1 = 91.
        SetRegionCallback(static_cast<UINT32>(FIRST_SIDE_REGION + s), MGSPortraitCallback, usSlot);
        // Jewel, weapon and stats regions are counted from the slot's first jewel. For slot 1 that
        // is 34 + 6 = 40, so the condition is 40, the enchantment 41, the weapons 44 and the stats
        // 45, with its portrait at 42 in between.
        const UINT32 uiFirst = static_cast<UINT32>(FIRST_JEWEL_REGION + REGIONS_PER_SLOT * s);
        SetRegionCallback(uiFirst, MGSConditionJewelCallback, usSlot);
        SetRegionCallback(uiFirst + 1, MGSEnchantmentJewelCallback, usSlot);
        SetRegionCallback(uiFirst + STATS_REGION_OFFSET, MGSStatsColumnCallback, usSlot);
        SetRegionCallback(uiFirst + WEAPON_REGION_OFFSET, MGSWeaponColumnCallback, usSlot);
        SetRegionCallback(REGION_FIRST_ACTION_ICON + static_cast<UINT32>(s), MGSActionIconCallback,
                          usSlot);
    }
}
