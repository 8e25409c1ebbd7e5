/*
 * Arranges the main game screen: which bottom-panel sections are open, where the portraits stand,
 * which 3D viewport fits and which mouse regions answer. MGSSetLayout closes the open sections,
 * takes the new layout, opens that layout's sections and has MGSRefreshModeRegions set the regions
 * from the resulting state. Switching a section changes its flag in gpMGSV, marks dirty bits and
 * may pick the viewport again, so flags and layout must be current before MGSGetViewportIndex is
 * asked.
 */
#include "mainscreen/MGSLayout.h"

#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "render/Video2.h"
#include "ui/RegionManager.h"

// MGSGetViewportIndex picks among rows 0, 1, 2 and 4. With exclusive right and bottom edges, row 0
// is 617 - 23 = 594 wide and 450 - 18 = 432 high.
const ViewportRect ViewportTable[VIEWPORT_ROWS] = {
    {23, 18, 617, 450},  {23, 18, 617, 358},  {128, 18, 512, 358}, {128, 18, 512, 279},
    {128, 18, 512, 450}, {128, 18, 512, 416}, {23, 18, 617, 416},
};

namespace
{
constexpr INT32 VIEW_FULL = 0;
constexpr INT32 VIEW_ABOVE_PANEL = 1;
constexpr INT32 VIEW_BETWEEN_COLUMNS = 2;
constexpr INT32 VIEW_BETWEEN_COLUMNS_TALL = 4;
constexpr INT32 HIGHLIGHT_CLEAR = -1;
// The configuration's panel switches: the message box of layout 0, then
// radar, message box and formation of layout 1.
constexpr INT32 SWITCH_LAYOUT0_MESSAGE_BOX = 0;
constexpr INT32 SWITCH_LAYOUT1_RADAR = 1;
constexpr INT32 SWITCH_LAYOUT1_MESSAGE_BOX = 2;
constexpr INT32 SWITCH_LAYOUT1_FORMATION = 3;

enum Section
{
    SECTION_RADAR,
    SECTION_MESSAGE_BOX,
    SECTION_FORMATION,
    SECTION_COUNT
};
// The state in which each section last reselected the viewport.
UINT8 s_sectionViewportState[SECTION_COUNT] = {};

// Returns a reference so that SectionOn and SectionOff can write the flag through it. Needs gpMGSV
// to be set.
UINT8& SectionFlag(Section section)
{
    MGSVars& v = *gpMGSV;
    if (section == SECTION_RADAR)
        return v.fShowRadar;
    if (section == SECTION_MESSAGE_BOX)
        return v.fShowMessageBox;
    return v.fShowFormation;
}

void EnableTextBoxRegions()
{
    EnableRegionSet(SET_MESSAGE_BOX);
    EnableRegion(REGION_TEXT_BOX_PANEL);
    for (UINT32 r = REGION_FIRST_TEXT_BOX; r <= REGION_LAST_TEXT_TAB; ++r)
        EnableRegion(r);
}

void SectionOn(Section section)
{
    MGSVars& v = *gpMGSV;
    SectionFlag(section) = 1;
    switch (section)
    {
    case SECTION_RADAR:
        v.fCompassHovered = 0;
        EnableRegionSet(SET_RADAR);
        EnableRegion(REGION_COMPASS);
        MGSRadarSetOn(true);
        if (gXStatus.fCombatMode)
            MGSRadarSetLarge();
        else
            MGSRadarSetSmall();
        break;
    case SECTION_MESSAGE_BOX:
        EnableTextBoxRegions();
        break;
    default:
        v.fFormationRimLit = 0;
        EnableRegionSet(SET_FORMATION);
        MGSRebuildFormationRim();
        break;
    }
}

void SectionOff(Section section)
{
    SectionFlag(section) = 0;
    switch (section)
    {
    case SECTION_RADAR:
        DisableRegion(REGION_COMPASS);
        DisableRegionSet(SET_RADAR);
        MGSRadarSetOn(false);
        MGSRadarRelease();
        break;
    case SECTION_MESSAGE_BOX:
        for (UINT32 r = REGION_FIRST_TEXT_BOX; r <= REGION_LAST_TEXT_TAB; ++r)
            DisableRegion(r);
        DisableRegion(REGION_TEXT_BOX_PANEL);
        DisableRegionSet(SET_MESSAGE_BOX);
        break;
    default:
        DisableRegionSet(SET_FORMATION);
        MGSFormationReleaseOverlays();
        break;
    }
}

// Unlike CloseSection, this does its work even when the section is already in the wanted state.
void SwitchSection(Section section, bool fOn)
{
    if (gpMGSV == nullptr)
        return;
    if (fOn)
        SectionOn(section);
    else
        SectionOff(section);
    MGSSetDirty(DIRTY_VIEW | DIRTY_BOTTOM_PANEL);
    const UINT8 ubState = fOn ? 1 : 0;
    // The flag has already changed, so MGSGetViewportIndex sees the new state. Showing the radar
    // twice from a stored 0 reselects the viewport at the first call only, since the second finds
    // a stored 1.
    if (ubState != s_sectionViewportState[section])
        MGSSetViewport(MGSGetViewportIndex());
    s_sectionViewportState[section] = ubState;
}

// A shown section goes off; the viewport follows when it had moved for it.
void CloseSection(Section section)
{
    if (!SectionFlag(section))
        return;
    SectionOff(section);
    MGSSetDirty(DIRTY_VIEW | DIRTY_BOTTOM_PANEL);
    if (s_sectionViewportState[section])
        MGSSetViewport(MGSGetViewportIndex());
    s_sectionViewportState[section] = 0;
}

void SlideIn(INT32 iSlot);

// Every slot slides in, also when the layout taken is already the portrait
// layout (which refuses a single slide).
void SlideAllIn()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        SlideIn(s);
}

// Layout 0 opens formation and radar regardless and leaves the message box to its switch; layout 1
// asks a switch for each of the three; layout 2 opens none. The caller closes the sections
// beforehand, as nothing is turned off here.
void ApplySections(UINT32 uiLayout)
{
    MGSVars& v = *gpMGSV;
    const UINT8* pSwitch = gConfig.fPanelSwitch;
    if (uiLayout == LAYOUT_PORTRAITS)
    {
        MGSShowFormation(true);
        MGSShowRadar(true);
        if (pSwitch[SWITCH_LAYOUT0_MESSAGE_BOX])
            MGSShowMessageBox(true);
        SlideAllIn();
        v.fShowPortraits = 1;
    }
    else if (uiLayout == LAYOUT_SLIDING)
    {
        if (pSwitch[SWITCH_LAYOUT1_FORMATION])
            MGSShowFormation(true);
        if (pSwitch[SWITCH_LAYOUT1_RADAR])
            MGSShowRadar(true);
        if (pSwitch[SWITCH_LAYOUT1_MESSAGE_BOX])
            MGSShowMessageBox(true);
        v.fShowPortraits = 0;
    }
    else
    {
        v.fShowPortraits = 0;
    }
}

void RequestHighlightClear()
{
    MGSVars& v = *gpMGSV;
    v.fHighlightRequested = 1;
    v.uiHighlightRequestTime = 0;
    v.iHighlightRequestSlot = HIGHLIGHT_CLEAR;
    v.iHighlightRequestKind = HIGHLIGHT_CLEAR;
}

bool SlotOccupied(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    return pXChar != nullptr && pXChar->fOccupied != 0;
}

bool CombatPanelOpenFor(INT32 iSlot)
{
    const MGSVars& v = *gpMGSV;
    return v.fActionPanelShown && v.iActionPanelSlot == iSlot;
}

void SetPortraitSet(INT32 iSlot, bool fOn)
{
    const UINT32 uiSet = SET_FIRST_PORTRAIT + static_cast<UINT32>(iSlot);
    if (fOn)
    {
        EnableRegionSet(uiSet);
        EnableRegionsInSet(uiSet);
    }
    else
    {
        DisableRegionSet(uiSet);
        DisableRegionsInSet(uiSet);
    }
}

void SetSideRegion(INT32 iSlot, bool fOn)
{
    const UINT32 uiRegion = REGION_FIRST_SIDE + static_cast<UINT32>(iSlot);
    if (fOn)
        EnableRegion(uiRegion);
    else
        DisableRegion(uiRegion);
}

// An empty slot, or one with its combat panel open, gets no active portrait regions. Otherwise
// layout 0 enables them. In the other layouts a hidden portrait has its side region on, and a
// slid-out one has the portrait set on instead, so one of the two answers at a time.
void UpdateSlotRegions(INT32 s)
{
    const MGSVars& v = *gpMGSV;
    const bool fLayout0 = v.uiLayout == LAYOUT_PORTRAITS;
    const UINT32 uiSet = SET_FIRST_PORTRAIT + static_cast<UINT32>(s);
    if (!SlotOccupied(s) || CombatPanelOpenFor(s))
    {
        if (fLayout0 || !SlotOccupied(s))
            DisableRegionsInSet(uiSet);
        if (!fLayout0)
        {
            SetSideRegion(s, false);
            if (SlotOccupied(s))
                SetPortraitSet(s, false);
        }
        return;
    }
    if (fLayout0)
    {
        EnableRegionsInSet(uiSet);
        return;
    }
    SetSideRegion(s, !v.fPortraitSlidOut[s]);
    SetPortraitSet(s, v.fPortraitSlidOut[s] != 0);
}

// The regions of the panel or mode that owns the bottom panel.
void EnableModeRegions()
{
    const MGSVars& v = *gpMGSV;
    // The lock and trap panels lie over the message box: its regions wait.
    if (v.fShowMessageBox && !gXStatus.fLockPickMode && !gXStatus.fTrapDisarmMode)
        EnableTextBoxRegions();
    // A subscreen in the panel takes the place of formation and radar, so their sets are not
    // enabled.
    if (MGSSubscreenInPanel())
    {
        MGSEnableOpenPanelRegions();
        return;
    }
    if (v.fShowFormation)
        EnableRegionSet(SET_FORMATION);
    if (v.fShowRadar)
        EnableRegionSet(SET_RADAR);
}
} // namespace

// Region, dirty rectangle and 3D viewport change together here so that mouse input, redraws and
// rendering follow the same row. Rows outside 0 to 6, VIEWPORT_NONE among them, are ignored, and
// so is the row already in use.
void MGSSetViewport(INT32 iRow)
{
    if (gpMGSV == nullptr || iRow < 0 || iRow >= VIEWPORT_ROWS || iRow == gpMGSV->iViewport)
        return;
    const ViewportRect& r = ViewportTable[iRow];
    // The table's edges are exclusive, while the region takes the last pixel inside: row 0 gives
    // 616 and 449.
    SetRegionRect(REGION_VIEW, r.iLeft, r.iTop, r.iRight - 1, r.iBottom - 1);
    MGSDirtyRect& row = MGSDirtyRects[DIRTY_ROW_VIEW];
    row.iLeft = r.iLeft;
    row.iTop = r.iTop;
    row.iRight = r.iRight;
    row.iBottom = r.iBottom;
    SetViewport3D(r.iLeft, r.iTop, r.iRight, r.iBottom);
    gpMGSV->iViewport = iRow;
}

// Without a subscreen, layout 0 with radar and formation open gives row 4 when the message box is
// closed and row 2 when it is open; any other closed section gives row 0. A subscreen counts as a
// full panel whatever the flags say. With the panel full, layout 1 gives row 1 and layout 2 row 0.
// Needs gpMGSV to be set.
INT32 MGSGetViewportIndex()
{
    const MGSVars& v = *gpMGSV;
    const bool fPanel = MGSSubscreenInPanel();
    if (!fPanel && !v.fShowMessageBox && v.fShowRadar && v.fShowFormation &&
        v.uiLayout == LAYOUT_PORTRAITS)
        return VIEW_BETWEEN_COLUMNS_TALL;
    if (!fPanel && (!v.fShowMessageBox || !v.fShowRadar || !v.fShowFormation))
        return VIEW_FULL;
    if (v.uiLayout == LAYOUT_SLIDING)
        return VIEW_ABOVE_PANEL;
    if (v.uiLayout == LAYOUT_BARE)
        return VIEW_FULL;
    return VIEW_BETWEEN_COLUMNS;
}

void MGSSetLayout(UINT32 uiLayout, bool fApplySections)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    // gConfig still holds the layout being left, so this catches both leaving and entering the
    // portrait layout.
    if (gConfig.uiCurrentLayout == LAYOUT_PORTRAITS || uiLayout == LAYOUT_PORTRAITS)
        RequestHighlightClear();
    // The old layout is still in force here, so a viewport picked while closing follows it.
    CloseSection(SECTION_FORMATION);
    if (v.fShowRadar)
        MGSShowRadar(false);
    if (v.fShowMessageBox)
        MGSShowMessageBox(false);
    // The layout is taken before the sections open, so that their viewport
    // rule sees it.
    v.uiLayout = uiLayout;
    // With a subscreen in the panel the sections stay closed and only the portraits follow the
    // layout. Each path sets fShowPortraits, on which the column offset below depends.
    if (fApplySections && !MGSSubscreenInPanel())
        ApplySections(uiLayout);
    else if (uiLayout == LAYOUT_PORTRAITS)
    {
        SlideAllIn();
        v.fShowPortraits = 1;
    }
    else
        v.fShowPortraits = 0;
    gConfig.uiCurrentLayout = uiLayout;
    LeaveHoveredRegion();
    v.iPortraitColumnOffset = v.fShowPortraits ? 0 : PORTRAIT_COLUMN_OFFSET;
    v.iBottomPanelOffset = v.fShowMessageBox ? 0 : BOTTOM_PANEL_OFFSET;
    if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN)
        v.uiDirtyBits = DIRTY_ALL;
    ResetRegions();
    MGSRefreshModeRegions();
}

void MGSShowRadar(bool fOn)
{
    SwitchSection(SECTION_RADAR, fOn);
}

void MGSShowMessageBox(bool fOn)
{
    SwitchSection(SECTION_MESSAGE_BOX, fOn);
}

void MGSShowFormation(bool fOn)
{
    SwitchSection(SECTION_FORMATION, fOn);
}

// Closes the message box as well as the two in the name; a section already hidden is skipped.
void MGSCloseFormationAndRadar()
{
    if (gpMGSV == nullptr)
        return;
    CloseSection(SECTION_FORMATION);
    CloseSection(SECTION_RADAR);
    CloseSection(SECTION_MESSAGE_BOX);
}

// The panel region and the set stay on while the message box is shown; the other regions go off
// regardless.
void MGSDisableTextBoxRegions()
{
    for (UINT32 r = REGION_FIRST_TEXT_BOX; r <= REGION_LAST_TEXT_TAB; ++r)
        DisableRegion(r);
    if (gpMGSV != nullptr && !gpMGSV->fShowMessageBox)
    {
        DisableRegion(REGION_TEXT_BOX_PANEL);
        DisableRegionSet(SET_MESSAGE_BOX);
    }
}

void MGSRefreshModeRegions()
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    MoveMouseCursor(0, 0);
    EnableRegionSet(SET_SCREEN_BASE);
    if (v.iGroupLines > 0)
        EnableRegion(REGION_GROUP_LIST);
    else
        DisableRegion(REGION_GROUP_LIST);
    // Guards the index into SET_LAYOUT_BASE, which has entries for layouts 0 to 2; layout 1 gives
    // set 16.
    if (v.uiLayout <= LAYOUT_BARE)
    {
        MGSSetViewport(MGSGetViewportIndex());
        EnableRegionSet(SET_LAYOUT_BASE[v.uiLayout]);
    }
    MGSUpdatePortraitRegions();
    if (gXStatus.fCombatMode)
    {
        MGSEnableCombatRegions();
        MGSHideLevelUpButtons();
    }
    else
    {
        MGSDisableCombatRegions();
        MGSUpdateLevelUpRegions();
    }
    MGSShowConditionButtons(v.uiLayout != LAYOUT_PORTRAITS);
    if (v.uiLayout != LAYOUT_BARE)
        EnableModeRegions();
    if (gMGSModes.fPartyMovePanelOpen && !gMGSModes.fWorldPaused)
        MGSRefreshMovementButtons();
    if (gXStatus.fFormationPopupMode)
        EnableRegionSet(SET_FORMATION_POPUP);
    if (v.fActionPanelShown)
        MGSEnableCombatPanelRegions();
    if (v.iOpenSubmenu != -1)
        MGSEnableSubmenuRegions();
    MGSRequestTargetUpdate();
    MGSSetDirty(DIRTY_ROOF);
}

void MGSUpdatePortraitRegions()
{
    if (gpMGSV == nullptr)
        return;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        UpdateSlotRegions(s);
}

// Does nothing in the portrait layout, for a portrait already out, or for one whose combat panel
// is open.
void MGSSlidePortraitOut(INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return;
    MGSVars& v = *gpMGSV;
    if (v.uiLayout == LAYOUT_PORTRAITS || v.fPortraitSlidOut[iSlot])
        return;
    if (CombatPanelOpenFor(iSlot))
        return;
    // A popup of this slot is closed, while one of another slot stays open and only has the view
    // redrawn.
    for (INT32* pPopup : {&v.iStatusPopup, &v.iVitalsPopup})
    {
        if (*pPopup == iSlot)
        {
            *pPopup = NO_SLOT;
            MGSClosePopup();
            MGSSetDirty(DIRTY_VIEW | DIRTY_PORTRAITS);
        }
        else if (*pPopup != NO_SLOT)
        {
            MGSSetDirty(DIRTY_VIEW);
        }
    }
    MGSSetOverlayState(MGS_OVERLAY_SLID_PORTRAIT);
    v.iHoverName = NO_SLOT;
    v.fPortraitSlidOut[iSlot] = 1;
    // This offset of 105 cancels the hidden column's 105, which brings this one portrait back to
    // its place in MGSDirtyRects.
    v.iPortraitSlideOffset[iSlot] = PORTRAIT_SLIDE_OFFSET;
    MGSSetDirty(DirtySlotBit(iSlot));
    SetSideRegion(iSlot, false);
    SetPortraitSet(iSlot, true);
}

// The layout test stands here and not in SlideIn, so that SlideAllIn still works once layout 0 is
// taken.
void MGSSlidePortraitIn(INT32 iSlot)
{
    if (gpMGSV == nullptr || gpMGSV->uiLayout == LAYOUT_PORTRAITS)
        return;
    SlideIn(iSlot);
}

namespace
{
void SlideIn(INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return;
    MGSVars& v = *gpMGSV;
    if (!v.fPortraitSlidOut[iSlot])
        return;
    v.fPortraitSlidOut[iSlot] = 0;
    v.iPortraitSlideOffset[iSlot] = 0;
    // A slid-out portrait stands at its unmoved row because the two offsets cancel, so the row is
    // cleared without a shift.
    const MGSDirtyRect& r = MGSDirtyRects[iSlot];
    ClearFrameBufferRect(r.iLeft - 1, r.iTop, r.iRight + 2, r.iBottom + 1);
    InvalidateScreenRect(r.iLeft - 1, r.iTop, r.iRight + 2, r.iBottom + 1, 0);
    MGSSetDirty(DirtySlotBit(iSlot));
    SetSideRegion(iSlot, true);
    SetPortraitSet(iSlot, false);
    MGSSetDirty(DIRTY_VIEW);
}
} // namespace

// Hidden even slots lie to the left and odd ones to the right. With a column offset of 105, hidden
// slot 2 shifts by 0 - 105 = -105 and hidden slot 3 by 105 - 0 = 105; slid out, both shift by 0.
bool MGSMouseOverPortrait(INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return false;
    const MGSVars& v = *gpMGSV;
    MGSDirtyRect r = MGSDirtyRects[iSlot];
    const INT32 iShift = iSlot % 2 == 0 ? v.iPortraitSlideOffset[iSlot] - v.iPortraitColumnOffset
                                        : v.iPortraitColumnOffset - v.iPortraitSlideOffset[iSlot];
    r.iLeft += iShift;
    r.iRight += iShift;
    // A rectangle wholly left of the screen cannot be hit; one partly outside is cut to start at
    // 0.
    if (r.iRight < 0)
        return false;
    if (r.iLeft < 0)
        r.iLeft = 0;
    return IsMouseInRect(r.iLeft, r.iTop, r.iRight, r.iBottom);
}

void MGSEnableCombatRegions()
{
    EnableRegionSet(SET_COMBAT_ICONS);
}

// Takes down the set and the regions in it, where MGSEnableCombatRegions switches on the set
// alone.
void MGSDisableCombatRegions()
{
    DisableRegionSet(SET_COMBAT_ICONS);
    DisableRegionsInSet(SET_COMBAT_ICONS);
}

// The section flags stay as they are. Hiding a section still shown then makes no new viewport
// choice, as 0 equals the stored 0, while the next showing does.
void MGSResetSectionMemory()
{
    for (UINT8& ubState : s_sectionViewportState)
        ubState = 0;
}
