/*
 * Turns mouse input over the 3D view and the monster group list into highlights, name tips,
 * cursors, targets, talk, pickups, information dialogs and mouse-look. A mouse move stores the
 * hovered monster, item or group id in gpMGSV, and the click, tip and cursor code works from those
 * stored ids instead of picking again. The hover functions undo the old highlight before they set
 * a new one, so ids should change through them. Separately, MGSChooseActionTarget reopens the
 * choice of a target for an action a character has already queued. MGSInstallViewCallbacks has to
 * bind both regions before their events can arrive here.
 */
#include "mainscreen/MGSView.h"

#include <algorithm>

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSupport.h"
#include "combat/PointerTargets.h"
#include "combat/SpellBooks.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/Prop.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/WideString.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/Video2.h"
#include "services/ConversationServices.h"
#include "services/DevToolsServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "world/PartyCamera.h"

namespace
{
// One value for no monster, no item, no group and no selected character; test for it before using
// an id or a slot.
constexpr INT32 NONE = -1;
constexpr INT32 SCREEN_RIGHT = 640;
constexpr INT32 SCREEN_BOTTOM = 480;
constexpr INT32 TIP_MARGIN = 2;
constexpr UINT32 TIP_DELAY_MAX_MS = 500;
constexpr float ITEM_PICK_DISTANCE = 5000.0f;
constexpr INT32 GROUP_LINE_HEIGHT = 11;
constexpr INT32 LOOK_CENTRE_X = 320;
constexpr INT32 LOOK_CENTRE_Y = 240;

constexpr UINT32 TEXT_NOT_NOW = 2013;
constexpr UINT32 TEXT_NO_ANSWER = 2014;
constexpr UINT32 MESSAGE_PALETTE = 12;
constexpr UINT32 WORST_CAN_TALK = 15;

// Target kinds of a queued action, and the targeting modes of the same
// numbers.
constexpr INT32 KIND_MEMBER = 1;
constexpr INT32 KIND_MONSTER = 2;
constexpr INT32 KIND_AREA = 3;
constexpr INT32 KIND_BREATH = 4;
constexpr INT32 KIND_GROUP = 5;
// Compared with the targeting mode, not with an action's target kind; while it is set,
// HoverBlockedByMode keeps monsters and groups from being hovered.
constexpr INT32 MODE_NO_HOVER = 6;

// Text of the last tip placed. MGSHoverTipText hands out a pointer into it, and TipDue empties it
// once the overlay image is gone.
WideString gTipText;

// The saved pointer of mouse-look.
INT32 giLookX = 0;
INT32 giLookY = 0;

// When set, one right press starts mouse-look and the next ends it; otherwise it lasts until the
// right button is released.
bool MouseLookToggles()
{
    return gConfig.fMainScreenSwitch67 != 0;
}

bool InfoNeedsCtrl()
{
    return gConfig.fMainScreenSwitch76 != 0;
}

// Zero and negative ids, NONE among them, give null before the lookup, as does an id that is no
// longer listed, so callers must test the result.
MonsterInfoEntry* MonsterOfID(INT32 iMonsterID)
{
    if (iMonsterID <= 0)
        return nullptr;
    // A hovered monster may have left the lists since: its id then names
    // nothing, which is not an error here.
    const UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, static_cast<UINT32>(iMonsterID), false);
    return uiIndex != static_cast<UINT32>(BAD_INDEX) ? MonsterInfo(uiIndex) : nullptr;
}

INT32 Selected()
{
    return gStatus.iSelectedCharacter;
}

// While one of these panels or modes is up, the view shows no monster or item information and does
// not offer the talk cursor.
bool PanelModeOpen()
{
    return gXStatus.fSpellCastMode || gXStatus.fItemSelectMode || gXStatus.fNPCInteractionMode ||
           gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode;
}

// Example: with the Ctrl switch on and no panel open, a right press on a monster shows its
// information while Ctrl is held and starts mouse-look otherwise.
bool InfoAllowed()
{
    return !PanelModeOpen() && (!InfoNeedsCtrl() || fCtrlDown);
}

// Some monster group is counted as visible (the list over the view shows it).
bool GroupsCounted()
{
    return MGSShownGroupAt(0) != NONE;
}

bool ItemsCounted()
{
    return gXStatus.uiActiveItems > 0;
}

// Area and breath targeting aim at a place rather than a monster, and the 3D cursor and mouse-look
// use the mouse for themselves, so no monster or group may be picked up as hovered meanwhile.
bool HoverBlockedByMode()
{
    const INT32 iMode = GetTargetingMode();
    return gXStatus.fNPCInteractionMode || iMode == KIND_AREA || iMode == KIND_BREATH ||
           iMode == MODE_NO_HOVER || Is3DCursorEnabled() || fMouseLook;
}

bool WorldItemVisibleFromCamera(const ITEM_STRUCT* pItem)
{
    float afPosition[3] = {};
    GetItemPosition(pItem, afPosition);
    return IsPointVisibleFromGDCamera(Vector3{afPosition[0], afPosition[1], afPosition[2]});
}

// The name tip above the pointer, moved inside the screen.
void PlaceTip(const char16_t* wzText)
{
    gTipText = wzText;
    // The image has to exist before its size can be asked for, and the clamping below depends on
    // that size.
    CreateOverlayImage(wzText);
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    GetOverlayImageSize(&iWidth, &iHeight);
    INT32 mx = 0;
    INT32 my = 0;
    GetMousePosition(&mx, &my);
    const INT32 iCursor = gXStatus.iCurrentCursor;
    // A negative cursor index has no table entry, so the height then counts as 0 and the tip
    // starts at the pointer's own y.
    const INT32 iCursorHeight = iCursor >= 0 ? CursorTable(iCursor).usHeight : 0;
    INT32 x = mx < 0 ? TIP_MARGIN : mx;
    INT32 y = my - iCursorHeight / 2;
    if (y < 0)
        y = TIP_MARGIN;
    // Example: pointer at x 600 with a tip 100 wide gives 702, past 640, so the tip moves to 640 -
    // 2 - 100 = 538. The bottom edge works the same way with 480.
    if (x + iWidth + TIP_MARGIN >= SCREEN_RIGHT)
        x = SCREEN_RIGHT - TIP_MARGIN - iWidth;
    if (y + iHeight + TIP_MARGIN >= SCREEN_BOTTOM)
        y = SCREEN_BOTTOM - TIP_MARGIN - iHeight;
    SetNodeListOffset(x, y);
}

// True once the delay has run out and no tip is showing, so repeated hover calls for the same
// target build the image once instead of on each call.
bool TipDue()
{
    if (!HasOverlayImage())
        gTipText.clear();
    return ClockRemaining(gpMGSV->uiHoverTipTime) == 0 && !HasOverlayImage();
}

// Takes down the tip that is showing and starts the wait for the next one; called when the hovered
// monster or item changes.
void RestartTipDelay()
{
    FlushOverlayNodeList();
    const UINT32 uiDelay = gConfig.uiHelpDelay; // a packed field, by value
    // The configured delay is capped: 200 ms stays 200, 2000 ms becomes 500. std::min takes
    // references, which cannot bind to a packed field, hence the local copy.
    gpMGSV->uiHoverTipTime = ClockAfter(std::min(uiDelay, TIP_DELAY_MAX_MS));
}

// Counterpart of the tinting in MGSHoverMonster: an action aimed at groups had the whole group
// coloured, other kinds just the one monster. A monster that has left the lists is skipped.
void UntintMonster(INT32 iMonsterID, INT32 iKind)
{
    MonsterInfoEntry* pMonster = MonsterOfID(iMonsterID);
    if (pMonster == nullptr)
        return;
    if (iKind == KIND_GROUP)
        ModifyGroupColor(static_cast<INT32>(pMonster->uiGroupID), HIGHLIGHT_NONE);
    else
        HoverMonster(iMonsterID, Selected(), false);
}

void PrintMessage(UINT32 uiText)
{
    MGSTextBoxAddMessage(MESSAGE_PALETTE, GameTextOrEmpty(uiText), -1, -1, false);
}

// Expects a non-null monster that the caller has found to be within reach. A monster that is no
// NPC, or whose worst condition is 15 or higher, gets the no-answer message and no conversation.
void TalkOrRefuse(MonsterInfoEntry* pMonster, INT32 iMonsterID)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    const bool fNPC = pSpecies != nullptr && (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) != 0;
    if (!fNPC || pMonster->uiWorstCondition >= WORST_CAN_TALK)
    {
        PrintMessage(TEXT_NO_ANSWER);
        return;
    }
    NPCNode* pNode = NPCNodeFromMonsterInfo(pMonster, false);
    // An item held on the cursor goes along with the request; without one the pointer is null.
    const PCItem* pGiven = gStatus.fItemInCursor ? &gStatus.CursorItem : nullptr;
    GetConversationServices().RequestNPCInteraction(pNode, pGiven, -1, 0, 0);
    (void)iMonsterID;
    // Ending the hover removes the highlight and the tip as the conversation is requested.
    MGSHoverMonster(NONE);
}

// Outside combat a click targets the monster if the selected character's action needs a member,
// monster or group, and otherwise may start a talk. In combat it gives a target order, provided
// orders are being taken.
void ClickMonster(INT32 iMonsterID, INT32 iKind)
{
    MonsterInfoEntry* pMonster = MonsterOfID(iMonsterID);
    if (pMonster == nullptr)
        return;
    const INT32 iSelected = Selected();
    if (!gXStatus.fCombatMode)
    {
        if (iKind == KIND_MEMBER || iKind == KIND_MONSTER || iKind == KIND_GROUP)
        {
            SR_ASSERT(gStatus.iSelectedCharacter != -1);
            if (iSelected != NONE)
                TargetClickedMonster(iSelected, iMonsterID, true);
            return;
        }
        // MGSChooseCursor sets the talk cursor, so what the player sees decides whether the click
        // talks. A held item also counts, because the cursor then shows the item.
        const bool fTalkCursor =
            gXStatus.iCurrentCursor == MGS_CURSOR_TALK || gStatus.fItemInCursor;
        if (fTalkCursor && iSelected != NONE &&
            CharCanReachTarget(iSelected, HAND_ANY, pMonster, ORDER_KIND_TARGETING, false))
            TalkOrRefuse(pMonster, iMonsterID);
        return;
    }
    // Orders are taken while combat has them open or during the party movement phase; a missing
    // combat object counts as closed.
    if ((gpCombat == nullptr || !gpCombat->fOrdersOpen) && !gXStatus.fPartyMovementMode)
    {
        PrintMessage(TEXT_NOT_NOW);
        return;
    }
    // With Shift the whole party aims at this monster, skipping empty slots and members with no
    // hit points left. The selected character does not matter here.
    if (fShiftDown)
    {
        for (INT32 s = 0; s < PARTY_SLOTS; ++s)
            if (const PCRecord* pPC = OccupiedChar(s); pPC != nullptr && pPC->uiHP > 0)
                TargetClickedMonster(s, iMonsterID, false);
        return;
    }
    SR_ASSERT(gStatus.iSelectedCharacter != -1);
    // Keeps slot -1 from reaching the targeting code if execution carries on past the assertion.
    if (iSelected != NONE)
        TargetClickedMonster(iSelected, iMonsterID, true);
}

// Tries the meanings of a click in a fixed order and stops at the first that applies: skip speech,
// place the area cursor, aim the breath, act on a monster, drop the held item, pick up an item,
// fire a prop's trigger. Moving a step changes which one wins when several apply.
void LeftClick(const InputEvent& event, ScreenRegion* pRegion, INT32 iKind)
{
    // A release counts only if the press began in this region, so letting go after a press
    // elsewhere does nothing.
    if (!(pRegion->flags & REGION_LEFT_HELD) || fMouseLook)
        return;
    pRegion->flags &= ~REGION_LEFT_HELD;
    ConversationServices& talk = GetConversationServices();
    // While an NPC speaks the click is used up by skipping the speech and never reaches the world
    // behind it.
    if (talk.NPCSpeechInProgress())
    {
        talk.SkipNPCSpeech(0);
        return;
    }
    MGSVars& v = *gpMGSV;
    const bool fCtrl = (event.usModifiers & CTRL_DOWN) != 0;
    const INT32 iMode = GetTargetingMode();
    // Ctrl lets an action that needs an area be aimed even though area targeting is not the
    // current mode; breath works the same way below.
    if (iMode == KIND_AREA || (iKind == KIND_AREA && fCtrl))
    {
        if (!Is3DCursorEnabled())
            Create3DCursor();
        // Set even when the cursor already exists, so that its reach matches the selected
        // character's present action.
        Set3DCursorMaxDistance(CalcRangeDistanceWithPartyRadius(
            CharOrderRangeCategory(Selected(), ORDER_KIND_TARGETING, 0)));
        return;
    }
    if (iMode == KIND_BREATH || (iKind == KIND_BREATH && fCtrl))
    {
        if (Selected() != NONE)
            TargetPointAhead(Selected());
        return;
    }
    if (v.iHoverMonster != NONE)
    {
        ClickMonster(v.iHoverMonster, iKind);
        return;
    }
    // The held item is dropped only when no prop is under the pointer. With a prop there, the
    // click goes on to the pickup and trigger steps.
    if (gStatus.fItemInCursor && GetPickedPropIndex() < 0)
    {
        if (!gMGSModes.fWorldPaused)
            DropItemInFront();
        return;
    }
    if (v.iHoverItem != NONE && !gMGSModes.fWorldPaused)
    {
        if (PickUpWorldItem(v.iHoverItem))
        {
            // The item just taken must no longer count as hovered. The id is cleared directly, not
            // through MGSHoverItem, so the tip has to be flushed by hand.
            v.iHoverItem = NONE;
            FlushOverlayNodeList();
            SetTargetingMode(TARGETING_NONE);
        }
        return;
    }
    if (!gMGSModes.fWorldPaused)
        FirePickedPropTrigger();
}

// Monster information comes first, then item information, and mouse-look only when neither
// applies. Where information is not allowed, a press on a monster or item falls through to
// mouse-look.
bool RightPress(ScreenRegion* pRegion)
{
    pRegion->flags |= REGION_RIGHT_HELD;
    MGSVars& v = *gpMGSV;
    if (v.iHoverMonster != NONE && InfoAllowed())
    {
        MGSShowMonsterInfo(static_cast<UINT32>(v.iHoverMonster));
        return true;
    }
    if (!gStatus.fItemInCursor && v.iHoverItem != NONE && InfoAllowed())
    {
        if (ITEM_STRUCT* pItem = FindWorldItem(v.iHoverItem))
        {
            // The party tries to identify the item before the dialog opens, so the dialog can show
            // the outcome.
            PartyTryIdentifyItem(&pItem->Item);
            MGSShowItemInfo(&pItem->Item, NONE);
        }
        return true;
    }
    if (Is3DCursorEnabled() || gXStatus.fNPCInteractionMode)
        return true;
    // In toggle mode a press during mouse-look ends it. In hold mode such a press does nothing, as
    // the button's release ends it.
    if (MouseLookToggles() && fMouseLook)
        MGSStopMouseLook();
    else if (!fMouseLook)
        MGSStartMouseLook();
    return true;
}

// ---- the placement editor takes the view's buttons and moves while open
bool ViewEditorActive()
{
    return DeveloperMode() && GetDevToolsServices().IsMipeActive();
}

void PassToEditor(const InputEvent& event)
{
    if (ViewEditorActive())
        GetDevToolsServices().MipeMouseEvent(event.usType, EventPositionX(event.uiPosition),
                                             EventPositionY(event.uiPosition));
}

// Monsters take precedence: items are looked for only when no monster is hovered, and the click
// and cursor code tests the two in the same order.
void HoverPass(const InputEvent& event, ScreenRegion* pRegion, INT32 iKind)
{
    MGSVars& v = *gpMGSV;
    const bool fNoMonster = HoverBlockedByMode() || !GroupsCounted();
    MGSHoverMonster(fNoMonster ? NONE : GetNearestVisibleMonsterID());
    if (v.iHoverMonster == NONE)
    {
        const bool fNoItem = !ItemsCounted() || Is3DCursorEnabled() || fMouseLook;
        MGSHoverItem(fNoItem ? NONE : NearestPickableItem(ITEM_PICK_DISTANCE));
    }
    (void)event;
    (void)pRegion;
    (void)iKind;
}

// A portrait that has slid out lies over the view, so the view must not choose the cursor for what
// is behind it.
bool PortraitSlidOutUnderMouse()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        if (OccupiedChar(s) != nullptr && gpMGSV->fPortraitSlidOut[s] && MGSMouseOverPortrait(s))
            return true;
    return false;
}

bool PickedPropUsable()
{
    World* pWorld = GetWorld();
    const INT32 iProp = GetPickedPropIndex();
    // The picked index is checked against the present prop list before use, so a negative or
    // outdated index yields false instead of reading past the end.
    if (pWorld == nullptr || iProp < 0 || static_cast<size_t>(iProp) >= pWorld->plsProps.size())
        return false;
    const Prop* pProp = static_cast<const Prop*>(pWorld->plsProps[static_cast<size_t>(iProp)]);
    // The pick only keeps a prop whose trigger can be clicked from here.
    return pProp != nullptr && pProp->GetTrigger() != nullptr;
}

// The id of the n-th group the list shows, -1 none.
INT32 GroupUnderMouse(const InputEvent& event, const ScreenRegion* pRegion)
{
    if ((pRegion->flags & REGION_LEAVING) || HoverBlockedByMode() || !GroupsCounted())
        return NONE;
    // Lines are 11 pixels high: with the region's top at 100, a pointer at y 125 gives 25 / 11 =
    // 2, the third line.
    const INT32 iLine = (EventPositionY(event.uiPosition) - pRegion->y1) / GROUP_LINE_HEIGHT;
    return MGSShownGroupAt(iLine);
}
} // namespace

void MGSInstallViewCallbacks()
{
    SetRegionCallback(REGION_VIEW, MGSViewCallback, 0);
    SetRegionCallback(REGION_GROUP_LIST, MGSGroupListCallback, 0);
}

// Returns whether the view took the event. Message boxes, the formation popup and a scripted
// camera make it refuse before any button flag or hover state changes.
bool MGSViewCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    PushButtonSoundScheme(0, 1);
    if (pEvent == nullptr || pRegion == nullptr || gpMGSV == nullptr)
        return false;
    if (PopupMessageBoxActive() || gXStatus.fFormationPopupMode || MGSScriptedCameraRuns())
        return false;
    // The kind stays 0 with nobody selected, the same value MGSChooseCursor requires for the talk
    // cursor.
    const INT32 iKind = Selected() != NONE ? GetTargetNeededForCharAction(Selected()) : 0;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        // Refusing the press leaves the held flag unset, so this press cannot turn into a click on
        // release.
        if (fMouseLook)
            return false;
        pRegion->flags |= REGION_LEFT_HELD;
        PassToEditor(*pEvent);
        return true;
    case LEFT_BUTTON_UP:
        LeftClick(*pEvent, pRegion, iKind);
        PassToEditor(*pEvent);
        return true;
    case RIGHT_BUTTON_DOWN:
        if (ViewEditorActive())
        {
            pRegion->flags |= REGION_RIGHT_HELD;
            PassToEditor(*pEvent);
            return true;
        }
        return RightPress(pRegion);
    case RIGHT_BUTTON_UP:
        pRegion->flags &= ~REGION_RIGHT_HELD;
        // In hold mode the release ends mouse-look; in toggle mode mouse-look goes on and the
        // release is merely offered to the editor.
        if (fMouseLook && !MouseLookToggles())
            MGSStopMouseLook();
        else
            PassToEditor(*pEvent);
        return true;
    case MOUSE_POS:
        if (ViewEditorActive())
            GetDevToolsServices().MipeMouseOver();
        else
            HoverPass(*pEvent, pRegion, iKind);
        // Has to follow the hover pass, which may just have found a new target: once the pointer
        // leaves or a modal dialog is up, no highlight may remain.
        if ((pRegion->flags & REGION_LEAVING) || gpMGSModalDialog != nullptr)
        {
            MGSClearHoverTargets();
            return true;
        }
        if (PortraitSlidOutUnderMouse())
            return false;
        MGSChooseCursor(pEvent, iKind);
        return true;
    default:
        return false;
    }
}

// Called again and again with the current target. An unchanged id only brings up the tip once its
// delay is over; a changed one moves the highlight, redraws the group list and restarts the delay.
void MGSHoverMonster(INT32 iMonsterID)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    if (iMonsterID == v.iHoverMonster)
    {
        if (iMonsterID == NONE || !TipDue())
            return;
        MonsterInfoEntry* pMonster = MonsterOfID(iMonsterID);
        if (pMonster == nullptr)
            return;
        // Gives the name with the hit point text in brackets after it. It is built when the tip
        // appears, so it shows the state at that moment.
        const WideString tip =
            MonsterName(pMonster, nullptr, false) + u" (" + MonsterHPText(pMonster) + u")";
        PlaceTip(tip.c_str());
        return;
    }
    const INT32 iSelected = Selected();
    const INT32 iKind = iSelected != NONE ? GetTargetNeededForCharAction(iSelected) : 0;
    // The old highlight must go while the old id is still stored, or nothing would know which
    // monster to reset.
    if (v.iHoverMonster != NONE)
        UntintMonster(v.iHoverMonster, iKind);
    if (iMonsterID == NONE)
    {
        v.iHoverMonster = NONE;
    }
    else if (MonsterInfoEntry* pMonster = MonsterOfID(iMonsterID);
             pMonster != nullptr && MonsterAttachPointVisible(pMonster))
    {
        v.iHoverMonster = iMonsterID;
        const bool fValid = HoverMonster(iMonsterID, iSelected, true);
        v.fHoverTargetValid = fValid ? 1 : 0;
        // An action on a group colours the whole group, green if the target is valid and red if
        // not, to show everything it would be aimed at.
        if (iKind == KIND_GROUP)
            ModifyGroupColor(static_cast<INT32>(pMonster->uiGroupID),
                             fValid ? HIGHLIGHT_GREEN : HIGHLIGHT_RED);
        if (iSelected != NONE)
            MonsterValidForChar(iSelected, iMonsterID, true, false);
    }
    MGSSetDirty(DIRTY_GROUP_LIST);
    RestartTipDelay();
}

// Item counterpart of MGSHoverMonster, with the same split between an unchanged id, which may
// bring up the tip, and a changed one, which moves the highlight.
void MGSHoverItem(INT32 iItemID)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    if (iItemID == v.iHoverItem)
    {
        if (iItemID == NONE || !TipDue())
            return;
        if (ITEM_STRUCT* pItem = FindWorldItem(iItemID))
            PlaceTip(ItemDisplayName(&pItem->Item, true));
        return;
    }
    // A hovered item can have left the world since, in which case there is no highlight to take
    // off.
    if (v.iHoverItem != NONE && FindWorldItem(v.iHoverItem) != nullptr)
        SetItemHighlight(v.iHoverItem, false);
    if (iItemID == NONE)
    {
        v.iHoverItem = NONE;
    }
    else if (ITEM_STRUCT* pItem = FindWorldItem(iItemID);
             pItem != nullptr && WorldItemVisibleFromCamera(pItem))
    {
        v.iHoverItem = iItemID;
        SetItemHighlight(iItemID, true);
    }
    RestartTipDelay();
}

// Hovering a line of the group list highlights monsters in the view and sets the cursor. Unlike
// the monster and item versions it shows no tip.
void MGSHoverGroup(INT32 iGroupID)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    if (iGroupID == v.iHoverGroup)
        return;
    if (v.iHoverGroup != NONE)
        ModifyGroupColor(v.iHoverGroup, HIGHLIGHT_NONE);
    v.iHoverGroup = iGroupID;
    const INT32 iSelected = Selected();
    MonsterGroupEntry* pGroup =
        iGroupID != NONE ? GroupFromID(static_cast<UINT32>(iGroupID)) : nullptr;
    if (pGroup == nullptr)
    {
        v.fHoverTargetValid = 0;
    }
    else
    {
        const bool fValid = iSelected != NONE && GroupValidForChar(iSelected, pGroup);
        v.fHoverTargetValid = fValid ? 1 : 0;
        const INT32 iColour = fValid ? HIGHLIGHT_GREEN : HIGHLIGHT_RED;
        const INT32 iKind = iSelected != NONE ? GetTargetNeededForCharAction(iSelected) : 0;
        // With a group action, or nobody selected, the whole group is coloured; otherwise just the
        // monster that would be targeted next. With nobody selected the target is never valid, so
        // the group turns red.
        if (iKind == KIND_GROUP || iSelected == NONE)
            ModifyGroupColor(iGroupID, iColour);
        else
            HighlightNextInGroup(iSelected, pGroup, iColour);
    }
    SetCurrentCursor(GetTargetingCursor(v.fHoverTargetValid != 0));
    MGSSetDirty(DIRTY_GROUP_LIST);
}

// ---- a target for a queued action ------------------------------------------------------

namespace
{
// Wide enough for attack, breath and protect, which merely set a targeting mode. Spells and items
// tell the two cases apart: open combat orders bring up their panel, the movement phase goes
// straight to a default target.
bool ViewOrdersPossible()
{
    return (gpCombat != nullptr && gpCombat->fOrdersOpen != 0) || gXStatus.fPartyMovementMode != 0;
}

bool ViewCombatTakesOrders()
{
    return gpCombat != nullptr && gpCombat->fOrdersOpen != 0;
}

// The member becomes the selected one; false when the selection refused it.
bool ViewSelect(INT32 iSlot)
{
    MGSSelectCharacter(iSlot);
    return gStatus.iSelectedCharacter == iSlot;
}

void ViewSelectDefaultTarget(INT32 iSpell)
{
    SelectDefaultTarget(GetSpellTableKind(iSpell, false),
                        GetTargetNeededForSpellFriendly(iSpell, false));
}

// Does nothing if the slot is empty, the character cannot cast or the queued spell needs no
// target. In combat the casting panel reopens with the queued power, read from order.item.iWord;
// during movement the spell comes from order.iValue.
void ViewChooseSpellTarget(INT32 iSlot, const CharOrder& order)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || !CanCastAnySpell(pPC) || !CharSpellNeedsTarget(iSlot))
        return;
    if (ViewCombatTakesOrders())
    {
        if (ViewSelect(iSlot) && MGSSSpellCastingInit(iSlot))
            MGSSpellCastingPreselectPower(order.item.iWord);
    }
    else if (gXStatus.fPartyMovementMode != 0 && ViewSelect(iSlot))
        ViewSelectDefaultTarget(order.iValue);
}

void ViewChooseItemTarget(INT32 iSlot, const CharOrder& order)
{
    if (!CharItemNeedsTarget(iSlot))
        return;
    if (ViewCombatTakesOrders())
    {
        if (ViewSelect(iSlot))
        {
            // The panel must be open and its list filled before the remembered line can be chosen
            // again.
            OpenUseItemSelect(iSlot);
            UseReuseItemLine();
        }
    }
    else if (gXStatus.fPartyMovementMode != 0 && ViewSelect(iSlot))
        ViewSelectDefaultTarget(GetItemSpell(order.item.pItem));
}
} // namespace

// Lets the player pick a target for the action the slot has queued. Nothing happens for an empty
// or invalid slot, without a queued action, or when the action cannot be carried out now.
void MGSChooseActionTarget(INT32 iSlot)
{
    if (iSlot < 0 || iSlot >= INT32(MAX_CHARS) || !MGSSlotOccupied(iSlot))
        return;
    if (gpCombat != nullptr && gpCombat->Char[iSlot].fActed != 0)
        return; // its action is under way this round
    CharOrder order;
    if (!GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order))
        return;
    switch (order.iCode)
    {
    case ORDER_ATTACK:
    case ORDER_ATTACK_SPECIAL:
        // ViewSelect stands last in these conditions because it changes the selected character; a
        // failed earlier test leaves the selection alone.
        if (CharHasAttackHand(iSlot) && ViewOrdersPossible() && ViewSelect(iSlot))
            SetTargetingMode(KIND_MONSTER);
        return;
    case ORDER_BREATH:
        if (CanCharReBreathe(iSlot) && ViewOrdersPossible() && ViewSelect(iSlot))
            SetTargetingMode(KIND_BREATH);
        return;
    case CHAR_ACTION_PROTECT:
        if (CharCanTakeProtectAction(iSlot) && ViewOrdersPossible() && ViewSelect(iSlot))
            SetTargetingMode(KIND_MEMBER);
        return;
    case ORDER_SPELL:
        ViewChooseSpellTarget(iSlot, order);
        return;
    case ORDER_ITEM:
        ViewChooseItemTarget(iSlot, order);
        return;
    default:
        return; // defend, the second ability, waiting and moves need no target
    }
}

void MGSClearHoverTargets()
{
    MGSHoverMonster(NONE);
    MGSHoverItem(NONE);
    MGSHoverGroup(NONE);
    // Needed on its own because MGSHoverGroup returns before touching the cursor when no group was
    // hovered.
    SetCurrentCursor(GetTargetingCursor(false));
}

// Takes down the tip but keeps the monster hovered. As the delay has already run out for a tip
// that was showing, the next hover call builds a new one with the current name and hit points.
void MGSDropMonsterTip(const MonsterInfoEntry* pMonster)
{
    if (!MGSIsCurrent() || pMonster == nullptr)
        return;
    if (static_cast<INT32>(pMonster->uiMonsterID) == gpMGSV->iHoverMonster)
        FlushOverlayNodeList();
}

// Picks the cursor in the order monster, pending targeting, item, prop. An item in hand keeps its
// own cursor, and a paused world leaves the cursor unchanged over items and props.
void MGSChooseCursor(const InputEvent* pEvent, INT32 iTargetKind)
{
    (void)pEvent;
    if (gXStatus.iCurrentCursor == MGS_CURSOR_ITEM_IN_HAND || gpMGSV == nullptr)
        return;
    const MGSVars& v = *gpMGSV;
    if (v.iHoverMonster != NONE)
    {
        // Over a monster that is no valid target the present cursor simply stays.
        if (Selected() == NONE || !MonsterValidForChar(Selected(), v.iHoverMonster, true, false))
            return;
        // Talk is offered only outside combat, with no target needed and no panel open;
        // ClickMonster later reads this cursor to decide whether to talk.
        const bool fTalk = iTargetKind == 0 && !gXStatus.fCombatMode && !PanelModeOpen();
        SetCurrentCursor(fTalk ? MGS_CURSOR_TALK : GetTargetingCursor(true));
        return;
    }
    if (TargetingPending())
    {
        SetCurrentCursor(GetTargetingCursor(false));
        return;
    }
    if (v.iHoverItem != NONE)
    {
        if (!gMGSModes.fWorldPaused)
            SetCurrentCursor(MGS_CURSOR_OBJECT);
        return;
    }
    if (GetPickedPropIndex() < 0)
    {
        SetCurrentCursor(GetTargetingCursor(false));
        return;
    }
    if (gMGSModes.fWorldPaused)
        return;
    SetCurrentCursor(PickedPropUsable() ? MGS_CURSOR_USE : MGS_CURSOR_OBJECT);
}

bool MGSGroupListCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr || gpMGSV == nullptr)
        return false;
    const INT32 iGroup = GroupUnderMouse(*pEvent, pRegion);
    // Runs before the buttons are handled, so a click acts on the group under the pointer now. A
    // leaving pointer gives NONE and clears the highlight.
    MGSHoverGroup(iGroup);
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        // Press and release must both fall in the list, and the hover code must have found the
        // target valid.
        if ((pRegion->flags & REGION_LEFT_HELD) && Selected() != NONE && iGroup != NONE &&
            gpMGSV->fHoverTargetValid)
            if (MonsterGroupEntry* pGroup = GroupFromID(static_cast<UINT32>(iGroup)))
                TargetNextInGroup(Selected(), pGroup);
        pRegion->flags &= ~REGION_LEFT_HELD;
        return true;
    case RIGHT_BUTTON_DOWN:
        pRegion->flags |= REGION_RIGHT_HELD;
        return true;
    case RIGHT_BUTTON_UP:
        // Tests the panels directly instead of calling InfoAllowed, so the Ctrl switch has no
        // effect on group information.
        if ((pRegion->flags & REGION_RIGHT_HELD) && iGroup != NONE && !PanelModeOpen())
            PrintGroupInfo(static_cast<UINT32>(iGroup));
        pRegion->flags &= ~REGION_RIGHT_HELD;
        return true;
    default:
        return iGroup == NONE;
    }
}

void MGSStartMouseLook()
{
    // The position must be saved before the pointer is moved to the centre, or MGSStopMouseLook
    // would put it back there instead of where the player left it.
    GetMousePosition(&giLookX, &giLookY);
    HideMouseCursorFlag();
    MoveMouseCursor(0, 0);
    SetCursorPosition(LOOK_CENTRE_X, LOOK_CENTRE_Y);
    fMouseLook = 1;
    fMouseLookForward = 0;
    fQueueMouseMoves = true;
}

void MGSStopMouseLook()
{
    // The pointer returns to its saved place while still hidden, so it does not show at the centre
    // first.
    SetCursorPosition(giLookX, giLookY);
    ShowMouseCursorFlag();
    fMouseLook = 0;
    fMouseLookForward = 0;
    fQueueMouseMoves = false;
}

// Null when no tip is up. The pointer refers to gTipText and must not be kept, since the next tip
// or a call to TipDue can change the text.
const char16_t* MGSHoverTipText()
{
    return HasOverlayImage() ? gTipText.c_str() : nullptr;
}
