/*
 * Lets the player rearrange the party in a pop-up and draws the small formation rim with its view
 * cone on the main screen. Opening copies the live formation into a working copy; drags change
 * just that copy, accepting hands it to the live formation or, in combat, to the requested one,
 * and cancelling drops it. A spot number, quadrant x 3 + slot, ties together a button, its
 * region's user value and the spot map. The rim shows the live formation and is rebuilt whole
 * whenever its look changes.
 */
#include "mainscreen/MGSFormation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "combat/Formation.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPortraits.h"
#include "mainscreen/MGSRadar.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srNode.h"
#include "ui/ButtonSound.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
// The shared "none" for spots, members, controls and frame bases. The helpers accept it, so a
// failed lookup can be passed straight on.
constexpr INT32 kFormNone = -1;
// The pop-up.
constexpr INT32 kFormPanelX1 = 214;
constexpr INT32 kFormPanelY1 = 60;
constexpr INT32 kFormPanelX2 = 427;
constexpr INT32 kFormPanelY2 = 303;
// Inner square in screen coordinates, where a drag stays alive. Relative to the panel it runs from
// 20 to 192 both ways, and the spots reach from 28 to 152 + 32 = 184, so all lie inside it.
constexpr INT32 kFormInnerX1 = 234;
constexpr INT32 kFormInnerY1 = 80;
constexpr INT32 kFormInnerX2 = 406;
constexpr INT32 kFormInnerY2 = 252;
constexpr INT32 kFormImagePanel = 158;
constexpr INT32 kFormImageSpot = 159;
constexpr INT32 kFormImageJewel = 160;
constexpr INT32 kFormImageControls = 142;
constexpr INT32 kFormImageReset = 143;
constexpr INT32 kFormSpotSide = 32;
// Half of the spot's side, which puts the hot point in the middle of the dragged symbol.
constexpr INT32 kFormCursorHot = 16;
// How long the button must be held on a spot before a drag starts; leaving the spot with the
// button held starts it sooner.
constexpr UINT32 kFormDragDelayMs = 250;
// The spots take regions 161 to 175, the controls 176 to 178 and the backdrop 179, so the ranges
// touch: another spot or control would need new numbers.
constexpr UINT32 kFormRegionFirstSpot = 161;
constexpr UINT32 kFormRegionFirstControl = 176;
constexpr UINT32 kFormRegionBackdrop = 179;
constexpr UINT32 kFormRegionCircle = 99;
constexpr UINT32 kFormRegionSectionBlocker = 100;
constexpr UINT32 kFormTextPending = 2009;
constexpr UINT32 kFormPendingPalette = 8;
constexpr UINT32 kFormButtonSoundScheme = 0;
// Frames per facing or colour: normal, highlighted (and pressed), disabled.
constexpr INT32 kFormFramesPerLook = 3;
constexpr INT32 kFormLitFrame = 1;
constexpr INT32 kFormDisabledFrame = 2;
// The rim section.
constexpr INT32 kFormImageRim = 153;
constexpr INT32 kFormImageRimLit = 154;
constexpr INT32 kFormImageCone = 155;
constexpr INT32 kFormImageFacingBadge = 156;
constexpr INT32 kFormImageColourBadge = 157;
constexpr INT32 kFormRimX = 519;
constexpr INT32 kFormRimY = 359;
constexpr INT32 kFormBadgeBox = 10;
constexpr INT32 kFormFullCircle = 360;
// The hover information's kind for a member under the rim (it also rebuilds the rim).
constexpr INT32 kFormHoverKind = 6;

struct FormSpotPoint
{
    INT32 x;
    INT32 y;
};
// Spot i = quadrant x 3 + slot: inside the pop-up panel, and inside the rim image.
constexpr FormSpotPoint kFormSpotAt[FORMATION_SPOTS] = {
    {90, 28},  {61, 37}, {119, 37}, {152, 90}, {143, 61}, {143, 119}, {90, 152}, {119, 143},
    {61, 143}, {28, 90}, {37, 119}, {37, 61},  {90, 72},  {72, 97},   {108, 97}};
// Same spot order as the table above, and it must stay so. Spot 0 lies at 38,9 in the image, which
// is 519 + 38 = 557 and 359 + 9 = 368 on the screen.
constexpr FormSpotPoint kFormRimBadgeAt[FORMATION_SPOTS] = {
    {38, 9},  {25, 13}, {51, 13}, {67, 38}, {63, 25}, {63, 51}, {38, 67}, {51, 63},
    {25, 63}, {9, 38},  {13, 51}, {13, 25}, {38, 30}, {30, 42}, {46, 42}};

struct FormControlLook
{
    ControlRect rect;
    INT32 iImage;
    INT32 iFirstFrame;
};
// A row's index is the control number that FormRunPendingControl compares with the
// FORMATION_CONTROL constants, so the order matters. The first two share an image: one uses frames
// 0 to 3, the other 4 to 7.
constexpr FormControlLook kFormControls[3] = {
    {{133, 203, 160, 230}, kFormImageControls, 0},
    {{167, 203, 194, 230}, kFormImageControls, 4},
    {{15, 205, 41, 231}, kFormImageReset, 0},
};

// State of the one pop-up. The button pointers do not own anything: the buttons go with pPanel,
// and FormDropPanel clears the pointers along with it.
struct FormationPopup
{
    std::unique_ptr<Panel> pPanel;
    TextButton* apSpots[FORMATION_SPOTS] = {};
    TextButton* apJewels[FORMATION_SPOTS] = {};
    TextButton* apControls[3] = {};
    // Member slot on each spot, -1 when empty. It is derived from working by FormRefreshSpots,
    // except that the start of a drag empties the origin here alone.
    INT32 aiSpotMap[FORMATION_SPOTS] = {};
    // Mostly the spot under the pointer, set on entering and cleared on leaving; it is not the
    // spot of the selected character.
    INT32 iSelectedSpot = kFormNone;
    // Any value but -1 means that a drag is running; iDragMember is set and cleared together with
    // it.
    INT32 iDragSpot = kFormNone;
    INT32 iDragMember = kFormNone;
    // The spot the left button went down on and is still held over, -1 none
    // (the region table drops its held flag before a leaving event arrives).
    INT32 iHeldSpot = kFormNone;
    UINT32 uiDragTime = 0;
    PartyFormation working{};
};
FormationPopup gFormPopup;

bool FormPopupOpen()
{
    // Both are needed: opening builds the panel before setting the mode, and closing drops the
    // panel before clearing it, so callbacks in between are turned away.
    return gXStatus.fFormationPopupMode != 0 && gFormPopup.pPanel != nullptr;
}

bool FormSpotValid(INT32 iSpot)
{
    return iSpot >= 0 && iSpot < FORMATION_SPOTS;
}

bool FormMemberCanAct(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < INT32(MAX_CHARS) && CharIsAbleToAct(UINT32(iSlot));
}

// The spot a formation entry stands on, -1 when it has no place.
INT32 FormSpotOf(const PartyFormation& formation, INT32 iSlot)
{
    if (iSlot < 0 || iSlot >= INT32(MAX_CHARS))
        return kFormNone;
    const FormationSlotEntry& entry = formation.SlotEntry[iSlot];
    if (entry.bQuadrant < 0 || entry.bQuadrant > QUADRANT_MIDDLE || entry.bSlot < 0 ||
        entry.bSlot >= INT8(MAX_CHARS_PER_QUADRANT))
        return kFormNone;
    // Quadrant 3, slot 1 gives 3 x 3 + 1 = spot 10. The checks above keep the result inside the
    // spot tables.
    return entry.bQuadrant * 3 + entry.bSlot;
}

INT32 FormFacingOf(const FormationSlotEntry& entry)
{
    // An entry without a facing is drawn with facing 0, so that the frame number stays inside the
    // image.
    return entry.bFacing < FACING_NONE ? entry.bFacing : 0;
}

INT32 FormColourOf(INT32 iSlot)
{
    // Read by value: the record is packed.
    const INT32 iColour = gStatus.XChar[iSlot].iColour;
    return iColour > 0 ? iColour : 0;
}

// Sets all five frames from a base frame. Facing 2 has base 2 x 3 = 6: an able member gets 6
// normally and 7 when lit or pressed, a disabled one 8 throughout. With base -1 the button draws
// nothing.
void FormSetLook(TextButton* pButton, INT32 iBase, bool fEnabled)
{
    if (pButton == nullptr)
        return;
    if (iBase == kFormNone)
    {
        pButton->iNormalFrame = pButton->iPressedFrame = NO_FRAME;
        pButton->iHoverFrame = pButton->iPressedHoverFrame = pButton->iDisabledFrame = NO_FRAME;
        return;
    }
    const INT32 iLit = iBase + (fEnabled ? kFormLitFrame : kFormDisabledFrame);
    pButton->iNormalFrame = fEnabled ? iBase : iBase + kFormDisabledFrame;
    pButton->iPressedFrame = pButton->iHoverFrame = pButton->iPressedHoverFrame = iLit;
    pButton->iDisabledFrame = iBase + kFormDisabledFrame;
}

void FormPress(INT32 iSpot, bool fPressed)
{
    if (!FormSpotValid(iSpot))
        return;
    // Symbol and jewel lie on top of each other as two buttons, so they must change state
    // together.
    for (TextButton* pButton : {gFormPopup.apSpots[iSpot], gFormPopup.apJewels[iSpot]})
    {
        if (pButton == nullptr)
            continue;
        if (fPressed)
            pButton->uiState |= BUTTON_PRESSED;
        else
            pButton->uiState &= ~BUTTON_PRESSED;
        pButton->ButtonRedraw(false);
    }
}

void FormHighlight(INT32 iSpot, bool fLit)
{
    if (!FormSpotValid(iSpot))
        return;
    for (TextButton* pButton : {gFormPopup.apSpots[iSpot], gFormPopup.apJewels[iSpot]})
        if (pButton != nullptr)
        {
            pButton->SetHover(fLit);
            pButton->ButtonRedraw(false);
        }
}

// Only the spot of iSpot stays pressed.
void FormPressOnly(INT32 iSpot)
{
    // With -1 no index matches and all spots are released.
    for (INT32 i = 0; i < FORMATION_SPOTS; ++i)
        FormPress(i, i == iSpot);
}

// Rebuilds map and looks from the working formation. All spots are emptied first; otherwise a spot
// that a member has left would still show them.
void FormRefreshSpots()
{
    FormationPopup& p = gFormPopup;
    for (INT32 i = 0; i < FORMATION_SPOTS; ++i)
    {
        p.aiSpotMap[i] = kFormNone;
        FormSetLook(p.apSpots[i], kFormNone, true);
        FormSetLook(p.apJewels[i], kFormNone, true);
        FormPress(i, false);
    }
    for (INT32 c = 0; c < INT32(MAX_CHARS); ++c)
    {
        // The formation can hold an entry for a slot nobody occupies, so occupancy is asked first.
        const INT32 iSpot = MGSSlotOccupied(c) ? FormSpotOf(p.working, c) : kFormNone;
        if (iSpot == kFormNone)
            continue;
        p.aiSpotMap[iSpot] = c;
        const bool fCanAct = FormMemberCanAct(c);
        FormSetLook(p.apSpots[iSpot], FormFacingOf(p.working.SlotEntry[c]) * kFormFramesPerLook,
                    fCanAct);
        FormSetLook(p.apJewels[iSpot], FormColourOf(c) * kFormFramesPerLook, fCanAct);
    }
    // Must follow the loops, since the first one released every spot.
    FormPress(FormSpotOf(p.working, gStatus.iSelectedCharacter), true);
    if (p.pPanel != nullptr)
        p.pPanel->PanelAddDirtyRect(nullptr);
    MGSSetDirty(DIRTY_CONTROLS);
}

// The dragged member's symbol with its jewel over it becomes the cursor.
void FormShowDragCursor(INT32 iSlot)
{
    const ScreenDevice& device = GetScreenDevice();
    UINT16 usSymbolFirst = 0;
    UINT16 usJewelFirst = 0;
    VideoObject* pSymbol = GetVideoObjectPtr(kFormImageSpot, 0, &usSymbolFirst);
    VideoObject* pJewel = GetVideoObjectPtr(kFormImageJewel, 0, &usJewelFirst);
    // Symbol and cursor functions are required; a missing jewel just leaves the cursor without its
    // colour.
    if (pSymbol == nullptr || device.SetMouseCursorFromVideoObject == nullptr ||
        device.RefreshMouseCursor == nullptr)
        return;
    const INT32 iFacing = FormFacingOf(gFormPopup.working.SlotEntry[iSlot]);
    // The symbol is laid down first, then the jewel over it, and the refresh comes last. The
    // image's first frame is added because facing and colour count from the image's own start.
    device.SetMouseCursorFromVideoObject(pSymbol,
                                         UINT16(usSymbolFirst + iFacing * kFormFramesPerLook),
                                         kFormCursorHot, kFormCursorHot);
    if (pJewel != nullptr && device.BlitImageToCursor != nullptr)
        device.BlitImageToCursor(
            pJewel, UINT16(usJewelFirst + FormColourOf(iSlot) * kFormFramesPerLook), 0, 0);
    device.RefreshMouseCursor();
    gXStatus.iCurrentCursor = ITEM_CURSOR;
}

void FormStartDrag(INT32 iSpot)
{
    FormationPopup& p = gFormPopup;
    if (!FormSpotValid(iSpot) || p.iDragSpot != kFormNone)
        return;
    // An empty spot yields -1, which FormMemberCanAct rejects, so no separate test is needed.
    const INT32 iSlot = p.aiSpotMap[iSpot];
    if (!FormMemberCanAct(iSlot))
        return;
    FormPressOnly(iSpot);
    if (gStatus.iSelectedCharacter != iSlot)
        MGSSelectCharacter(iSlot);
    // The origin is emptied in the map and on the screen, but working still holds the member. That
    // is why a cancelled drag needs no undo beyond FormRefreshSpots.
    p.aiSpotMap[iSpot] = kFormNone;
    FormSetLook(p.apSpots[iSpot], kFormNone, true);
    FormSetLook(p.apJewels[iSpot], kFormNone, true);
    if (p.pPanel != nullptr)
        p.pPanel->PanelAddDirtyRect(nullptr);
    p.iDragSpot = iSpot;
    p.iDragMember = iSlot;
    FormShowDragCursor(iSlot);
}

// Drops the dragged member on spot iTarget; -1 cancels.
void FormDrop(INT32 iTarget)
{
    FormationPopup& p = gFormPopup;
    if (p.iDragSpot == kFormNone)
        return;
    const INT32 iOrigin = p.iDragSpot;
    const INT32 iMember = p.iDragMember;
    bool fMoved = false;
    // Dropping on the origin changes nothing and counts as a cancel.
    if (FormSpotValid(iTarget) && iTarget != iOrigin)
    {
        const INT32 iOther = p.aiSpotMap[iTarget];
        if (iOther == kFormNone)
        {
            TakeOutOfFormation(&p.working, UINT32(iMember), false);
            // Just the quadrant is passed on: spots 3, 4 and 5 all give 1, and the slot within it
            // is chosen by the call.
            MoveCharToQuadrant(&p.working, UINT32(iMember), INT8(iTarget / 3));
            fMoved = true;
        }
        else if (FormMemberCanAct(iOther))
        {
            // On an occupied spot the two members trade places, provided the other one can act;
            // otherwise the drop is a cancel.
            SwapCharPositions(&p.working, UINT32(iMember), UINT32(iOther));
            fMoved = true;
        }
    }
    p.iDragSpot = p.iDragMember = kFormNone;
    RestoreCursor();
    FormRefreshSpots();
    // The refresh may have pressed this spot again for the selected member; here the jewel alone
    // is released, and the symbol keeps its state.
    if (FormSpotValid(iOrigin) && p.apJewels[iOrigin] != nullptr)
    {
        p.apJewels[iOrigin]->uiState &= ~BUTTON_PRESSED;
        p.apJewels[iOrigin]->ButtonRedraw(false);
    }
    if (!fMoved)
        return;
    // The quadrant's own rule may seat the member beside the spot it was dropped on.
    const INT32 iNewSpot = FormSpotOf(p.working, iMember);
    if (FormSpotValid(iNewSpot) && p.apJewels[iNewSpot] != nullptr)
    {
        p.apJewels[iNewSpot]->uiState |= BUTTON_PRESSED;
        p.apJewels[iNewSpot]->ButtonRedraw(false);
    }
    // Follows the member's real seat, which need not be the spot under the pointer.
    p.iSelectedSpot = iNewSpot;
    if (gpMGSV != nullptr)
        gpMGSV->iFormationHover = iMember;
    MGSSetDirty(DirtySlotBit(iMember));
}

void FormDropPanel()
{
    FormationPopup& p = gFormPopup;
    // Destroys the buttons too, so the pointers are cleared right after. The mode flag, region set
    // and cursor are left to the caller.
    p.pPanel.reset();
    std::fill(std::begin(p.apSpots), std::end(p.apSpots), nullptr);
    std::fill(std::begin(p.apJewels), std::end(p.apJewels), nullptr);
    std::fill(std::begin(p.apControls), std::end(p.apControls), nullptr);
    p.iSelectedSpot = p.iDragSpot = p.iDragMember = p.iHeldSpot = kFormNone;
}

// ---- the controls

void FormAccept()
{
    FormationPopup& p = gFormPopup;
    // Must run before the formation is applied, since afterwards both sides would be equal. A
    // member who changes slot within the same quadrant says nothing.
    for (INT32 c = 0; c < INT32(MAX_CHARS); ++c)
        if (MGSSlotOccupied(c) && FormMemberCanAct(c) &&
            p.working.SlotEntry[c].bQuadrant != gStatus.Formation.SlotEntry[c].bQuadrant)
            GetConversationServices().PlayPCReactionQuote(c, false);
    if (gXStatus.fCombatMode)
    {
        // The end of the combat round applies the requested formation.
        if (std::memcmp(&p.working, &gStatus.Formation, sizeof(PartyFormation)) != 0)
        {
            MGSTextBoxPrintf(kFormPendingPalette, u"%s", GameTextOrEmpty(kFormTextPending));
            std::memcpy(&gXStatus.RequestedFormation, &p.working, sizeof(PartyFormation));
        }
    }
    else
    {
        ApplyRequestedFormation(&p.working, &gStatus.Formation);
        SyncRequestedFormation();
    }
    // Drawn from the live formation, so in combat the rim keeps showing the old places for now.
    MGSRebuildFormationRim();
    MGSRadarMapCreate();
    MGSCloseFormationPopup();
}

void FormReset()
{
    // Goes back to the live formation and keeps the pop-up open, unlike cancel.
    std::memcpy(&gFormPopup.working, &gStatus.Formation, sizeof(PartyFormation));
    FormRefreshSpots();
}

// A control's click only records itself: accept and cancel destroy the
// button, so they run once its region callback has returned.
INT32 giFormPendingControl = kFormNone;

class FormControlListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override
    {
        const FormationPopup& p = gFormPopup;
        // Identifies the control by its pointer, since the region's user value holds a panel index
        // instead.
        for (INT32 i = 0; i < 3; ++i)
            if (pControl == p.apControls[i])
                giFormPendingControl = i;
    }
};
// One static listener serves the three controls, so it outlives the buttons that point to it.
FormControlListener gFormControlListener;

void FormRunPendingControl()
{
    // Taken and cleared before it is run, so that one click cannot be carried out twice.
    const INT32 iControl = giFormPendingControl;
    giFormPendingControl = kFormNone;
    if (iControl == FORMATION_CONTROL_ACCEPT)
        FormAccept();
    else if (iControl == FORMATION_CONTROL_CANCEL)
        MGSCloseFormationPopup();
    else if (iControl == FORMATION_CONTROL_RESET)
        FormReset();
}

bool FormControlCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    // The owner test turns away a region that no longer belongs to the current panel.
    if (!FormPopupOpen() || pRegion == nullptr || pRegion->pOwner != gFormPopup.pPanel.get())
        return false;
    const bool fHandled = ControlRegionCallback(pEvent, pRegion);
    // Accept and cancel destroy the panel here, so the button must not be used afterwards; the
    // result was saved before.
    FormRunPendingControl();
    return fHandled;
}

// ---- the region callbacks

bool FormLeftHeld(const ScreenRegion* pRegion)
{
    return (pRegion->flags & REGION_LEFT_HELD) != 0;
}

bool FormSpotHeld(const ScreenRegion* pRegion)
{
    // Compares with the stored spot instead of the region's flag, because that flag is already
    // gone when the leaving event comes.
    return gFormPopup.iHeldSpot != kFormNone && gFormPopup.iHeldSpot == INT32(pRegion->uiUserValue);
}

// Clears both records of the hold; if iHeldSpot stayed set, a later leaving event could start a
// drag with the button up.
void FormReleaseHold(ScreenRegion* pRegion)
{
    pRegion->flags &= ~REGION_LEFT_HELD;
    gFormPopup.iHeldSpot = kFormNone;
}

void FormShowHover(INT32 iSlot)
{
    MGSRequestHighlight(kFormHoverKind, iSlot);
}

void FormSpotClick(INT32 iSpot)
{
    FormationPopup& p = gFormPopup;
    if (!FormSpotValid(p.iSelectedSpot) || p.iSelectedSpot != iSpot)
        return;
    const INT32 iSlot = p.aiSpotMap[iSpot];
    if (!FormMemberCanAct(iSlot))
        return;
    FormPressOnly(iSpot);
    if (gStatus.iSelectedCharacter != iSlot)
        MGSSelectCharacter(iSlot);
}

bool FormSpotCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr || !FormPopupOpen())
        return false;
    FormationPopup& p = gFormPopup;
    const INT32 iSpot = INT32(pRegion->uiUserValue);
    if (!FormSpotValid(iSpot))
        return false;
    const bool fDragging = p.iDragSpot != kFormNone;
    // During a drag this branch covers the origin too, as its map entry was emptied; letting go
    // there reaches FormDrop with target and origin equal and cancels.
    if (p.aiSpotMap[iSpot] == kFormNone)
    {
        if (pEvent->usType == LEFT_BUTTON_UP && fDragging)
            FormDrop(iSpot);
        else
            PushButtonSoundScheme(kFormButtonSoundScheme, true);
        if (pEvent->usType == LEFT_BUTTON_UP)
            FormReleaseHold(pRegion);
        return true;
    }
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        // Pressing just arms the drag: it notes the spot and the time from which a repeat may
        // start it.
        FormPress(iSpot, true);
        pRegion->flags |= REGION_LEFT_HELD;
        p.iHeldSpot = iSpot;
        p.uiDragTime = ClockAfter(kFormDragDelayMs);
        return true;
    case LEFT_BUTTON_UP:
        FormReleaseHold(pRegion);
        // A release on an occupied spot ends a running drag with a swap; without a drag it is a
        // click that selects the member.
        if (fDragging)
        {
            FormDrop(iSpot);
            return true;
        }
        p.iSelectedSpot = iSpot;
        FormSpotClick(iSpot);
        return true;
    case LEFT_BUTTON_REPEAT:
        // Waits until the delay has run out: a repeat 100 ms after the press still has 150 ms left
        // and does nothing.
        if (!FormSpotHeld(pRegion) || ClockRemaining(p.uiDragTime) > 0 || fDragging ||
            !FormSpotValid(p.iSelectedSpot))
            return true;
        // A member who cannot act ends the hold, so the following repeats do not try again.
        if (FormMemberCanAct(p.aiSpotMap[p.iSelectedSpot]))
            FormStartDrag(p.iSelectedSpot);
        else
            FormReleaseHold(pRegion);
        return true;
    case MOUSE_POS:
        if (pRegion->flags & REGION_LEAVING)
        {
            FormHighlight(iSpot, false);
            // Pulling the pointer off a held spot starts the drag at once, without the delay. This
            // must come before the hold is released, which would make the test fail.
            if (FormSpotHeld(pRegion) && !fDragging && FormMemberCanAct(p.aiSpotMap[iSpot]))
            {
                p.iSelectedSpot = iSpot;
                FormStartDrag(iSpot);
            }
            FormReleaseHold(pRegion);
            p.iSelectedSpot = kFormNone;
            FormShowHover(kFormNone);
        }
        else if (pRegion->flags & REGION_ENTERING)
        {
            FormHighlight(iSpot, true);
            p.iSelectedSpot = iSpot;
            // Passes the member on the spot, not the spot number.
            FormShowHover(p.aiSpotMap[iSpot]);
        }
        return true;
    default:
        return true;
    }
}

bool FormBackdropCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr || !FormPopupOpen())
        return false;
    // Without a drag the event is simply taken.
    if (gFormPopup.iDragSpot == kFormNone)
        return true;
    const INT32 x = EventPositionX(pEvent->uiPosition);
    const INT32 y = EventPositionY(pEvent->uiPosition);
    // A leaving event carries the new position: moving onto a spot is no leaving.
    const bool fOutside =
        x < kFormInnerX1 || x > kFormInnerX2 || y < kFormInnerY1 || y > kFormInnerY2;
    // Letting go between spots, or moving out of the inner square, cancels the drag. The borders
    // count as inside: x = 406 keeps it, 407 ends it.
    if (pEvent->usType == LEFT_BUTTON_UP || (pEvent->usType == MOUSE_POS && fOutside))
        FormDrop(kFormNone);
    return true;
}

// The member whose rim badge holds the point, -1 none.
INT32 FormBadgeAt(INT32 x, INT32 y)
{
    for (INT32 c = 0; c < INT32(MAX_CHARS); ++c)
    {
        const INT32 iSpot = MGSSlotOccupied(c) ? FormSpotOf(gStatus.Formation, c) : kFormNone;
        if (iSpot == kFormNone)
            continue;
        const INT32 bx = kFormRimX + kFormRimBadgeAt[iSpot].x;
        const INT32 by = kFormRimY + kFormRimBadgeAt[iSpot].y;
        // The box is half open: on spot 0 it takes x from 557 to 566 and y from 368 to 377.
        if (x >= bx && x < bx + kFormBadgeBox && y >= by && y < by + kFormBadgeBox)
            return c;
    }
    return kFormNone;
}

void FormSetRimLit(bool fLit)
{
    if (gpMGSV == nullptr)
        return;
    // The flag picks the rim image, so it has to be set before the rebuild.
    gpMGSV->fFormationRimLit = fLit ? 1 : 0;
    MGSRebuildFormationRim();
}

bool FormCircleCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr || gpMGSV == nullptr)
        return false;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        // A release counts just when the press also began on the circle.
        if (!FormLeftHeld(pRegion))
            return true;
        pRegion->flags &= ~REGION_LEFT_HELD;
        // Opening again would copy the live formation over the changes made so far, so an open
        // pop-up is left alone.
        if (!gXStatus.fFormationPopupMode)
            MGSOpenFormationPopup();
        return true;
    case RIGHT_BUTTON_DOWN:
        pRegion->flags |= REGION_RIGHT_HELD;
        return true;
    case MOUSE_POS:
    {
        // Entering goes on to the badge test below, so a member under the pointer is found at
        // once; leaving returns before it.
        if (pRegion->flags & REGION_ENTERING)
            FormSetRimLit(true);
        else if (pRegion->flags & REGION_LEAVING)
        {
            if (gpMGSV->iFormationHover != kFormNone)
                FormShowHover(kFormNone);
            FormSetRimLit(false);
            return true;
        }
        const INT32 iMember =
            FormBadgeAt(EventPositionX(pEvent->uiPosition), EventPositionY(pEvent->uiPosition));
        // Asks for a new highlight just when the member changes, since a highlight of this kind
        // rebuilds the rim.
        if (iMember != gpMGSV->iFormationHover)
            FormShowHover(iMember);
        return true;
    }
    default:
        return true;
    }
}

// A blocker takes the pointer's events so that they go no further; the keys
// pressed while the pointer rests on it still reach the key dispatch.
bool FormBlockerCallback(const RegionEvent* pEvent, ScreenRegion*)
{
    return pEvent == nullptr ||
           (pEvent->usType != KEY_DOWN && pEvent->usType != KEY_UP && pEvent->usType != KEY_REPEAT);
}

// ---- building the pop-up

bool FormBuildPopup()
{
    FormationPopup& p = gFormPopup;
    // On any failure below, the half-built panel is left for MGSOpenFormationPopup to drop. The
    // panel is enabled last, once it is complete.
    p.pPanel.reset(new (std::nothrow) Panel(kFormPanelX1, kFormPanelY1, kFormPanelX2, kFormPanelY2,
                                            kFormImagePanel, 0, 0));
    if (p.pPanel == nullptr)
    {
        DEBUG_MSG("MGSFInitFormationPopup Error: Couldn't create panel");
        DEBUG_MSG("Couldn't create large formation panel");
        return false;
    }
    Panel* pPanel = p.pPanel.get();
    for (INT32 i = 0; i < FORMATION_SPOTS; ++i)
    {
        const FormSpotPoint at = kFormSpotAt[i];
        const UINT32 uiRegion = kFormRegionFirstSpot + UINT32(i);
        // Made without frames; FormRefreshSpots gives the occupied ones their looks. The
        // callback's user value i is how the shared callback knows its spot.
        p.apSpots[i] = new (std::nothrow) TextButton(
            pPanel, INT32(uiRegion), at.x, at.y, at.x + kFormSpotSide, at.y + kFormSpotSide,
            kFormImageSpot, 0, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
        if (p.apSpots[i] == nullptr)
        {
            DEBUG_MSG("Couldn't create large formation symbols");
            return false;
        }
        SetRegionCallback(uiRegion, FormSpotCallback, UINT16(i));
    }
    for (INT32 i = 0; i < FORMATION_SPOTS; ++i)
    {
        const FormSpotPoint at = kFormSpotAt[i];
        // The jewel has no region of its own: it covers the same rectangle as the symbol, whose
        // region takes the mouse for both.
        p.apJewels[i] = new (std::nothrow)
            TextButton(pPanel, NO_REGION, at.x, at.y, at.x + kFormSpotSide, at.y + kFormSpotSide,
                       kFormImageJewel, 0, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
        if (p.apJewels[i] == nullptr)
        {
            DEBUG_MSG("Couldn't create large formation jewels");
            return false;
        }
    }
    for (INT32 i = 0; i < 3; ++i)
    {
        const FormControlLook& look = kFormControls[i];
        const UINT32 uiRegion = kFormRegionFirstControl + UINT32(i);
        const INT32 f = look.iFirstFrame;
        auto* pButton = new (std::nothrow)
            TextButton(pPanel, INT32(uiRegion), look.rect.x1, look.rect.y1, look.rect.x2,
                       look.rect.y2, look.iImage, 0, f, f + 2, f + 1, f + 2, f + 3);
        if (pButton == nullptr)
        {
            DEBUG_MSG("Couldn't create large formation controls");
            return false;
        }
        pButton->pListener = &gFormControlListener;
        // The user value here is the button's index in the panel, not i. The owner set next is
        // what FormControlCallback checks.
        SetRegionCallback(uiRegion, FormControlCallback, UINT16(pPanel->PanelIndexOf(pButton)));
        SetRegionOwner(uiRegion, pPanel);
        p.apControls[i] = pButton;
    }
    SetRegionCallback(kFormRegionBackdrop, FormBackdropCallback, 0);
    pPanel->PanelEnable(true);
    return true;
}

// ---- the rim

dvModelInstance2D*& FormRim()
{
    // Returns a reference so that the slot can be assigned through it; gpMGSV must not be null.
    return gpMGSV->pFormationRim;
}

dvModelInstance2D*& FormCone()
{
    return gpMGSV->pFormationViewCone;
}

// Clears the caller's pointer through the reference, so a second release does nothing.
void FormRelease(dvModelInstance2D*& pNode)
{
    if (pNode != nullptr)
        ReleaseOverlayNode(static_cast<srNode*>(pNode));
    pNode = nullptr;
}

// A surface holding frame 0 of an image; 0 when it cannot be made.
INT32 FormSurfaceOfImage(INT32 iImage)
{
    const UINT32 uiObject = GetVideoObjectImage(iImage, 0);
    INT32 iSurface = 0;
    // A surface returned from here belongs to the caller, who must delete it or hand it to
    // FormNodeOfSurface.
    if (uiObject == 0 ||
        !CreateVideoSurfaceFromFrame(uiObject, GetVideoObjectFrame(iImage), &iSurface))
        return 0;
    return iSurface;
}

// Draws a badge frame when the image has it; a missing one is only logged.
void FormDrawBadge(INT32 iSurface, INT32 iImage, INT32 iFrame, FormSpotPoint at)
{
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    if (!GetSubImageSize(iImage, 0, iFrame, &iWidth, &iHeight))
    {
        DEBUG_MSG("Couldn't get formation badge!");
        return;
    }
    BltVideoObject(iSurface, iImage, 0, iFrame, at.x, at.y, BLT_TRANSPARENT, 0);
}

void FormDrawBadges(INT32 iSurface)
{
    const MGSVars& v = *gpMGSV;
    for (INT32 c = 0; c < INT32(MAX_CHARS); ++c)
    {
        const INT32 iSpot = MGSSlotOccupied(c) ? FormSpotOf(gStatus.Formation, c) : kFormNone;
        if (iSpot == kFormNone)
            continue;
        // Facing 2 is drawn with frame 6, or 7 while the pointer is on that member. The colour
        // badge goes on after the facing badge and so lies over it.
        const INT32 iLit = c == v.iFormationHover ? kFormLitFrame : 0;
        const FormSpotPoint at = kFormRimBadgeAt[iSpot];
        FormDrawBadge(iSurface, kFormImageFacingBadge,
                      FormFacingOf(gStatus.Formation.SlotEntry[c]) * kFormFramesPerLook + iLit, at);
        FormDrawBadge(iSurface, kFormImageColourBadge, FormColourOf(c) * kFormFramesPerLook + iLit,
                      at);
    }
}

dvModelInstance2D* FormNodeOfSurface(INT32 iSurface)
{
    dvModelInstance2D* pNode = MakePolyBrushFromVSurface(iSurface, nullptr, false, 0, true);
    // The surface is deleted even when no node could be made, so the caller must not use or delete
    // it again.
    DeleteVideoSurface(iSurface);
    if (pNode != nullptr)
        PositionOverlayNode(pNode, kFormRimX, kFormRimY);
    return pNode;
}
} // namespace

// ---- the pop-up ----------------------------------------------------------------------------

void MGSOpenFormationPopup()
{
    if (gpMGSV == nullptr)
        return;
    FormDropPanel();
    if (!FormBuildPopup())
    {
        FormDropPanel();
        return;
    }
    FormationPopup& p = gFormPopup;
    p.iSelectedSpot = p.iDragSpot = p.iDragMember = kFormNone;
    p.uiDragTime = GetClock();
    // Set after the panel is built, so a failure leaves the mode off and the world running.
    gXStatus.fFormationPopupMode = 1;
    EnableRegionSet(SET_FORMATION_POPUP);
    MGSSetDirty(DIRTY_BUTTON_BAR);
    // Must come before FormRefreshSpots, which reads the working copy.
    std::memcpy(&p.working, &gStatus.Formation, sizeof(PartyFormation));
    MGSPauseWorld();
    FormRefreshSpots();
}

void MGSCloseFormationPopup()
{
    // Read before it is cleared. A call on a closed pop-up stops early and does not resume a world
    // that opening had not paused.
    const bool fWasOpen = gXStatus.fFormationPopupMode != 0;
    FormDropPanel();
    gXStatus.fFormationPopupMode = 0;
    if (!fWasOpen)
        return;
    // Closing can happen in the middle of a drag, when the cursor still shows the member.
    RestoreCursor();
    DisableRegionSet(SET_FORMATION_POPUP);
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
    ClearFrameBufferRect(kFormPanelX1, kFormPanelY1, kFormPanelX2, kFormPanelY2);
    InvalidateScreenRect(kFormPanelX1, kFormPanelY1, kFormPanelX2, kFormPanelY2, 0);
    MGSResumeWorld();
}

void MGSDrawFormationPopup(bool fFull)
{
    if (!FormPopupOpen())
        return;
    Panel& panel = *gFormPopup.pPanel;
    if (fFull)
    {
        // A full draw marks the whole panel and its screen area first; otherwise just the parts
        // already marked are drawn.
        panel.PanelAddDirtyRect(nullptr);
        InvalidateScreenRect(kFormPanelX1, kFormPanelY1, kFormPanelX2, kFormPanelY2, 0);
    }
    panel.PanelDraw();
}

void MGSFormationPopupSelectionChanged()
{
    // Looks the character up in the working copy, so the right spot is pressed even after
    // unaccepted moves.
    if (FormPopupOpen())
        FormPressOnly(FormSpotOf(gFormPopup.working, gStatus.iSelectedCharacter));
}

// ---- the rim -------------------------------------------------------------------------------

void MGSRebuildFormationRim()
{
    // Done before the tests, so the facing is brought up to date even when the rim is not shown.
    SetPartyFacing(gStatus.iSelectedCharacter);
    if (gpMGSV == nullptr || !gpMGSV->fShowFormation)
        return;
    MGSFormationReleaseOverlays();
    const INT32 iRimSurface =
        FormSurfaceOfImage(gpMGSV->fFormationRimLit ? kFormImageRimLit : kFormImageRim);
    if (iRimSurface == 0)
    {
        DEBUG_MSG("Couldn't get formation rim object!");
        return;
    }
    const INT32 iConeSurface = FormSurfaceOfImage(kFormImageCone);
    if (iConeSurface == 0)
    {
        DEBUG_MSG("Couldn't get view cone!");
        // The rim surface has not become a node yet, so it must be freed by hand here.
        DeleteVideoSurface(iRimSurface);
        return;
    }
    // The badges must be drawn into the surface now, because making the node deletes it.
    FormDrawBadges(iRimSurface);
    FormCone() = FormNodeOfSurface(iConeSurface);
    FormRim() = FormNodeOfSurface(iRimSurface);
    // The new cone node has no rotation yet.
    MGSRotateViewCone();
}

void MGSRotateViewCone()
{
    if (gpMGSV == nullptr || FormCone() == nullptr)
        return;
    // Both angles are reduced first, so adding 360 keeps the difference from being negative:
    // facing 30 and heading 350 give 30 - 350 + 360 = 40.
    const INT32 iDegrees = (INT32(gStatus.uiPartyFacing % kFormFullCircle) -
                            INT32(gStatus.uiViewHeading % kFormFullCircle) + kFormFullCircle) %
                           kFormFullCircle;
    SetNodeRotationDegrees(static_cast<srNode*>(FormCone()), iDegrees);
    InvalidateScreen();
}

void MGSFormationCreateViewport()
{
    // The overlay nodes lie under the frame buffer, which shows the section's
    // picture: the section's layer lifts the rim and the cone over it.
    if (gpMGSV == nullptr || FormRim() == nullptr)
        return;
    SetOverlayNodeOverInterface(FormRim(), true);
    SetOverlayNodeOverInterface(FormCone(), true);
}

void MGSFormationReleaseOverlays()
{
    if (gpMGSV == nullptr)
        return;
    FormRelease(gpMGSV->pFormationViewCone);
    FormRelease(gpMGSV->pFormationRim);
    FormRelease(gpMGSV->pFormationViewport);
}

// Covers the regions used outside the pop-up, and its backdrop; spots and controls get their
// callbacks in FormBuildPopup, since they depend on the buttons.
void MGSInstallFormationCallbacks()
{
    SetRegionCallback(kFormRegionCircle, FormCircleCallback, 0);
    SetRegionCallback(kFormRegionSectionBlocker, FormBlockerCallback, 0);
    SetRegionCallback(REGION_TEXT_BOX_PANEL, FormBlockerCallback, 0);
    SetRegionCallback(kFormRegionBackdrop, FormBackdropCallback, 0);
}

// ---- what tests read -----------------------------------------------------------------------

FormationPopupView GetFormationPopupView()
{
    FormationPopupView view;
    const FormationPopup& p = gFormPopup;
    view.fOpen = FormPopupOpen();
    for (INT32 i = 0; i < FORMATION_SPOTS; ++i)
    {
        // During a drag the origin reads as empty here, while view.working still places the member
        // there.
        view.aiSpotMember[i] = p.aiSpotMap[i];
        view.afSpotPressed[i] = p.apSpots[i] != nullptr && p.apSpots[i]->IsPressed();
    }
    view.iSelectedSpot = p.iSelectedSpot;
    view.iDragSpot = p.iDragSpot;
    view.iDragMember = p.iDragMember;
    view.working = p.working;
    view.fRimBuilt = gpMGSV != nullptr && gpMGSV->pFormationRim != nullptr;
    view.fConeBuilt = gpMGSV != nullptr && gpMGSV->pFormationViewCone != nullptr;
    return view;
}

ControlRect FormationSpotScreenRect(INT32 iSpot)
{
    // A closed pop-up, a bad spot number or a missing button gives an empty rectangle.
    if (!FormPopupOpen() || !FormSpotValid(iSpot) || gFormPopup.apSpots[iSpot] == nullptr)
        return {0, 0, 0, 0};
    return gFormPopup.apSpots[iSpot]->ScreenRect();
}

ControlRect FormationControlScreenRect(INT32 iControl)
{
    if (!FormPopupOpen() || iControl < 0 || iControl >= 3 ||
        gFormPopup.apControls[iControl] == nullptr)
        return {0, 0, 0, 0};
    return gFormPopup.apControls[iControl]->ScreenRect();
}
