/*
 * Runs the panels and the base behaviour of their controls: layout, mouse regions, redraw requests
 * and event dispatch. A region bound to a control carries the panel as owner and the control's
 * list index as user value, which is how ControlRegionCallback finds the control, so a change to
 * the list order must rewrite those indices. Redraw requests set flags on the panel and raise one
 * bit on the main screen; PanelDraw later draws and clears them. Give a panel its region set
 * before creating controls that need a region from it.
 */
#include "ui/Controls.h"

#include <algorithm>
#include <new>

#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr size_t CONTROL_LIST_START = 5;
// The position of the event ControlRegionCallback is dispatching: the event
// slots take no event, and the sliders need to know where the mouse is.
INT32 s_iEventX = 0;
INT32 s_iEventY = 0;

void RaisePanelRedrawBit()
{
    GetMainScreenServices().MGSSetDirty(MGS_DIRTY_PANELS);
}

bool IsControlRegion(INT32 iRegion, const Panel* pPanel)
{
    // Zero is rejected along with NO_REGION, as TakeSetRegion also treats 0 as no region; the
    // second test keeps the index inside gRegions.
    if (iRegion <= 0 || static_cast<UINT32>(iRegion) >= guiRegionCount)
        return false;
    const ScreenRegion& region = gRegions[iRegion];
    return region.callback == ControlRegionCallback && region.pOwner == pPanel;
}
} // namespace

void SilenceNextButtonSound()
{
    PushButtonSoundScheme(BUTTON_SOUND_SCHEME_SILENT, true);
}

// ---- Panel ----------------------------------------------------------------------------

Panel::Panel()
{
    PanelInitDefault();
}

Panel::Panel(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImageId, INT32 iImagePart,
             INT32 iImageFrame)
{
    PanelInit(iX1, iY1, iX2, iY2, iImageId, iImagePart, iImageFrame);
}

Panel::~Panel()
{
    PanelDeleteControls();
}

void Panel::PanelInitDefault()
{
    PanelInit(0, 0, 0, 0, NO_IMAGE, 0, 0);
}

void Panel::PanelInit(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImageId, INT32 iImagePart,
                      INT32 iImageFrame)
{
    fVisible = 0;
    fDirty = 0;
    fChildrenDirty = 0;
    x1 = iX1;
    y1 = iY1;
    x2 = iX2;
    y2 = iY2;
    iImage = iImageId;
    iPart = iImagePart;
    iFrame = iImageFrame;
    dirtyRect = {-1, 0, 0, 0};
    fWholeDirty = 1;
    // Drops the pointers without deleting the controls, so a panel that still owns some needs
    // PanelDeleteControls first.
    m_lsControls.clear();
    m_lsControls.reserve(CONTROL_LIST_START);
    m_uiRegionSetId = REGSET_NULL;
}

void Panel::PanelEnable(bool fEnable)
{
    fVisible = fEnable ? 1 : 0;
    for (ControlBase* pControl : m_lsControls)
        pControl->ButtonEnable(fEnable);
}

void Panel::PanelAddDirtyRect(const ControlRect* pRect)
{
    fDirty = 1;
    if (pRect == nullptr)
        fWholeDirty = 1;
    else
    {
        fWholeDirty = 0;
        // An x1 of -1 marks an empty rectangle; otherwise the two are joined: {10, 10, 20, 20} and
        // {15, 5, 40, 18} give {10, 5, 40, 20}.
        if (dirtyRect.x1 == -1)
            dirtyRect = *pRect;
        else
        {
            dirtyRect.x1 = std::min(dirtyRect.x1, pRect->x1);
            dirtyRect.y1 = std::min(dirtyRect.y1, pRect->y1);
            dirtyRect.x2 = std::max(dirtyRect.x2, pRect->x2);
            dirtyRect.y2 = std::max(dirtyRect.y2, pRect->y2);
        }
    }
    RaisePanelRedrawBit();
}

void Panel::PanelDraw()
{
    // A hidden panel keeps its flags, so the requests wait until it is shown.
    if (!fVisible)
        return;
    bool fForced = false;
    if (fDirty)
    {
        if (iImage != NO_IMAGE && fWholeDirty)
            BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, iFrame, x1, y1, BLT_TRANSPARENT, 0);
        else
        {
            if (iImage != NO_IMAGE)
                BltVideoObject(FRAME_BUFFER, iImage, iPart, iFrame, x1, y1, BLT_TRANSPARENT, 0);
            if (!fWholeDirty && dirtyRect.x1 != -1)
                HostInvalidateScreenRect(dirtyRect.x1, dirtyRect.y1, dirtyRect.x2, dirtyRect.y2, 0);
        }
        // Cleared before the controls draw, so a PanelAddDirtyRect made from a control's Draw
        // stays pending for the next PanelDraw.
        fDirty = 0;
        dirtyRect = {-1, 0, 0, 0};
        // The background may have covered the controls, so the visible ones must draw themselves
        // again.
        fForced = true;
    }
    else if (!fChildrenDirty)
        return;
    // By index: a control's drawing never changes the list, but the list
    // must not be walked through an iterator a callee could invalidate.
    for (size_t i = 0; i < m_lsControls.size(); ++i)
    {
        if (m_lsControls[i]->fVisible)
            m_lsControls[i]->Draw(fForced);
    }
    fChildrenDirty = 0;
}

void Panel::PanelDeleteControls()
{
    // The control leaves the list and loses its panel pointer before the delete, so its destructor
    // does not call PanelRemoveControl. Taking from the back leaves the other indices unchanged,
    // and testing empty() each time copes with a destructor that deletes further controls.
    while (!m_lsControls.empty())
    {
        ControlBase* pControl = m_lsControls.back();
        m_lsControls.pop_back();
        pControl->m_pPanel = nullptr;
        delete pControl;
    }
}

INT32 Panel::PanelIndexOf(const ControlBase* pControl) const
{
    auto it = std::find(m_lsControls.begin(), m_lsControls.end(), pControl);
    return it == m_lsControls.end() ? -1 : static_cast<INT32>(it - m_lsControls.begin());
}

INT32 Panel::PanelRemoveControl(ControlBase* pControl)
{
    INT32 iIndex = PanelIndexOf(pControl);
    if (iIndex < 0)
        return -1;
    // Removing index 1 of four controls moves indices 2 and 3 down to 1 and 2; their regions must
    // follow, or events would reach the wrong control.
    m_lsControls.erase(m_lsControls.begin() + iIndex);
    // The regions of the controls behind it name their list index.
    BindControlRegions(static_cast<UINT32>(iIndex));
    return iIndex;
}

INT32 Panel::PanelAppendControl(ControlBase* pControl)
{
    try
    {
        // A failed push_back leaves the list as it was, so callers only have to handle the -1.
        m_lsControls.push_back(pControl);
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    return static_cast<INT32>(m_lsControls.size() - 1);
}

void Panel::BindControlRegions(UINT32 uiFrom)
{
    for (UINT32 i = uiFrom; i < m_lsControls.size(); ++i)
    {
        INT32 iControlRegion = m_lsControls[i]->iRegion;
        // Regions with a callback of their own are skipped, since their user value is not a list
        // index of this panel.
        if (IsControlRegion(iControlRegion, this))
            gRegions[iControlRegion].uiUserValue = static_cast<UINT16>(i);
    }
}

ControlBase* Panel::PanelControl(UINT32 uiIndex) const
{
    return uiIndex < m_lsControls.size() ? m_lsControls[uiIndex] : nullptr;
}

// The id is passed in and out: a null id makes a new set and stores it, and later panels handed
// the same variable share that set. If the id is still REGSET_NULL afterwards, controls made
// without a region number get no region.
void Panel::PanelCreateRegionSet(UINT32* puiRegionSet)
{
    if (puiRegionSet == nullptr)
        return;
    if (*puiRegionSet == REGSET_NULL)
        *puiRegionSet = CreateRegionSet();
    m_uiRegionSetId = *puiRegionSet;
    if (m_uiRegionSetId != REGSET_NULL)
        OpenRegionSet(m_uiRegionSetId);
}

void Panel::PanelEnableRegions(bool fEnable)
{
    if (m_uiRegionSetId == REGSET_NULL)
    {
        srAssertFail("m_uiRegionSetId != REGSET_NULL", __FILE__, __LINE__, nullptr);
        return;
    }
    if (fEnable)
        EnableRegionSet(m_uiRegionSetId);
    else
        DisableRegionSet(m_uiRegionSetId);
}

void Panel::PanelInvalidate()
{
    fChildrenDirty = 1;
    RaisePanelRedrawBit();
}

void Panel::PanelSetRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2)
{
    x1 = iX1;
    y1 = iY1;
    x2 = iX2;
    y2 = iY2;
    // The panel-relative rectangles stay the same; setting them again moves the regions to the new
    // origin. For a control at x 10, the region's left edge goes from 110 to 160 when the panel
    // moves from 100 to 150.
    for (size_t i = 0; i < m_lsControls.size(); ++i)
    {
        ControlBase* pControl = m_lsControls[i];
        pControl->SetRect(pControl->x1, pControl->y1, pControl->x2, pControl->y2);
    }
}

// ---- ControlBase ----------------------------------------------------------------------

ControlBase::ControlBase(Panel* pPanel, INT32 iRegionNumber, INT32 iX1, INT32 iY1, INT32 iX2,
                         INT32 iY2)
    : x1(iX1), y1(iY1), x2(iX2), y2(iY2), iRegion(iRegionNumber), m_pPanel(pPanel)
{
    // A region given by number is placed but kept disabled, as a new control starts with fVisible
    // 0.
    if (iRegion != NO_REGION && m_pPanel)
    {
        PlaceRegion();
        DisableRegion(static_cast<UINT32>(iRegion));
    }
    if (m_pPanel == nullptr)
        return;
    if (m_pPanel->PanelAppendControl(this) < 0)
    {
        // With no panel recorded, the destructor will not look for a list entry that was never
        // made.
        m_pPanel = nullptr;
        return;
    }
    // Comes after the append because TakeSetRegion stores this control's list index in the region.
    if (iRegion == NO_REGION && m_pPanel->m_uiRegionSetId != REGSET_NULL)
        TakeSetRegion();
}

ControlBase::~ControlBase()
{
    fVisible = 0;
    if (iRegion != NO_REGION && static_cast<UINT32>(iRegion) < guiRegionCount)
        DisableRegion(static_cast<UINT32>(iRegion));
    if (m_pPanel)
        m_pPanel->PanelRemoveControl(this);
}

void ControlBase::TakeSetRegion()
{
    UINT32 uiRegion = AddRegionToSet(m_pPanel->m_uiRegionSetId);
    // The control then keeps NO_REGION: it can still be drawn but gets no mouse events.
    if (uiRegion == 0)
        return;
    iRegion = static_cast<INT32>(uiRegion);
    PlaceRegion();
    ShowRegion();
    SetRegionCallback(uiRegion, ControlRegionCallback,
                      static_cast<UINT16>(m_pPanel->PanelIndexOf(this)));
    SetRegionOwner(uiRegion, m_pPanel);
}

ControlRect ControlBase::ScreenRect() const
{
    INT32 ox = m_pPanel ? m_pPanel->x1 : 0;
    INT32 oy = m_pPanel ? m_pPanel->y1 : 0;
    return ControlRect{ox + x1, oy + y1, ox + x2, oy + y2};
}

void ControlBase::PlaceRegion()
{
    if (iRegion == NO_REGION || m_pPanel == nullptr)
        return;
    ControlRect screen = ScreenRect();
    SetRegionRect(static_cast<UINT32>(iRegion), screen.x1, screen.y1, screen.x2, screen.y2);
}

void ControlBase::ShowRegion()
{
    if (iRegion == NO_REGION)
        return;
    if (fVisible)
        EnableRegion(static_cast<UINT32>(iRegion));
    else
        DisableRegion(static_cast<UINT32>(iRegion));
}

INT32 ControlBase::EventXInControl(const ControlBase& control)
{
    // Meaningful only during a dispatch; an event at x 130 on a control whose screen x1 is 110
    // gives 20.
    return s_iEventX - control.ScreenRect().x1;
}

INT32 ControlBase::EventYInControl(const ControlBase& control)
{
    return s_iEventY - control.ScreenRect().y1;
}

void ControlBase::SetEnabled(bool fEnable)
{
    fEnabled = fEnable ? 1 : 0;
}

void ControlBase::Draw(bool) {}

void ControlBase::SetRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2)
{
    x1 = iX1;
    y1 = iY1;
    x2 = iX2;
    y2 = iY2;
    // Every control's region follows its rectangle, so that a moved panel
    // takes its sliders' regions along too.
    PlaceRegion();
}

void ControlBase::SetRect(const ControlRect& rect)
{
    SetRect(rect.x1, rect.y1, rect.x2, rect.y2);
}

// The empty slots let a derived control override just the events it reacts to.
void ControlBase::AddStyle(UINT32) {}
void ControlBase::SetHover(bool) {}
void ControlBase::OnMouseEnter(bool) {}
void ControlBase::OnMouseLeave(bool) {}
void ControlBase::OnMouseMove(bool) {}
void ControlBase::OnMouseWheel(INT32) {}
void ControlBase::OnLeftDown(bool) {}
void ControlBase::OnRightDown(bool) {}
void ControlBase::OnLeftUp(bool) {}
void ControlBase::OnRightUp(bool) {}
void ControlBase::OnDoubleClick(bool) {}
void ControlBase::OnLeftRepeat(bool) {}
void ControlBase::OnRightRepeat(bool) {}

void ControlBase::ControlSetPanel(Panel* pPanel)
{
    if (pPanel == m_pPanel)
        return;
    if (m_pPanel)
        m_pPanel->PanelRemoveControl(this);
    // The region still names the old panel as owner here, which shows whether it dispatches to
    // this control. The test must run before m_pPanel changes.
    bool fBoundToOldPanel = IsControlRegion(iRegion, m_pPanel);
    m_pPanel = pPanel;
    if (m_pPanel == nullptr)
        return;
    INT32 iIndex = m_pPanel->PanelAppendControl(this);
    if (iIndex < 0)
    {
        m_pPanel = nullptr;
        return;
    }
    if (iRegion == NO_REGION && m_pPanel->m_uiRegionSetId != REGSET_NULL)
    {
        TakeSetRegion();
        return;
    }
    if (fBoundToOldPanel)
    {
        // The region stays with the control but needs the new panel's index and owner; otherwise
        // events would be looked up in the old panel's list.
        SetRegionCallback(static_cast<UINT32>(iRegion), ControlRegionCallback,
                          static_cast<UINT16>(iIndex));
        SetRegionOwner(static_cast<UINT32>(iRegion), m_pPanel);
    }
    PlaceRegion();
}

void ControlBase::ControlSetRegion(INT32 iRegionNumber)
{
    iRegion = iRegionNumber;
    if (iRegion != NO_REGION && m_pPanel)
        PlaceRegion();
    ShowRegion();
}

void ControlBase::ControlSetCircle(INT32 cx, INT32 cy, INT32 iRadius)
{
    if (iRegion == NO_REGION || m_pPanel == nullptr)
        return;
    // The radius goes where the right edge normally goes, with 0 for the bottom: a panel at 100,
    // 50 with cx 20, cy 30 and radius 8 passes 120, 80, 8, 0. PlaceRegion writes the control's
    // rectangle over this, so set the circle after any SetRect or panel move.
    SetRegionRect(static_cast<UINT32>(iRegion), m_pPanel->x1 + cx, m_pPanel->y1 + cy, iRadius, 0);
}

void ControlBase::ControlRedraw(bool fRedrawPanel)
{
    if (m_pPanel == nullptr)
        return;
    fDirty = 1;
    // A panel redraw repaints the background and forces the visible controls to draw. Otherwise,
    // unless the panel is dirty for another reason, the background is left alone and they get
    // Draw(false).
    if (fRedrawPanel)
        m_pPanel->PanelAddDirtyRect(nullptr);
    else
        m_pPanel->fChildrenDirty = 1;
    RaisePanelRedrawBit();
}

void ControlBase::ButtonEnable(bool fShow)
{
    fVisible = fShow ? 1 : 0;
    ShowRegion();
}

void ControlBase::ButtonSetHelpText(INT32 iText)
{
    if (iRegion != NO_REGION)
        SetRegionHelp(static_cast<UINT32>(iRegion), 1, iText);
}

void ControlBase::ButtonClearHelpText()
{
    if (iRegion != NO_REGION)
        SetRegionHelp(static_cast<UINT32>(iRegion), 0, REGION_CURRENT_HELP);
}

// ---- dispatch -------------------------------------------------------------------------

bool ControlRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    Panel* pPanel = pRegion ? static_cast<Panel*>(pRegion->pOwner) : nullptr;
    // PanelControl returns null for an index past the end of the list, so such an event ends in
    // the assert below.
    ControlBase* pControl = pPanel ? pPanel->PanelControl(pRegion->uiUserValue) : nullptr;
    if (pControl == nullptr || pEvent == nullptr)
    {
        srAssertFail("pControl", __FILE__, __LINE__, nullptr);
        return false;
    }
    s_iEventX = EventPositionX(pEvent->uiPosition);
    s_iEventY = EventPositionY(pEvent->uiPosition);
    // A release or repeat reaches a control only when the press began on it.
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pControl->OnLeftDown(false);
        // Marks the press as begun here; without this flag a later release or repeat returns true
        // but does not reach the control.
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        if (pRegion->flags & REGION_LEFT_HELD)
        {
            pControl->OnLeftUp(false);
            pRegion->flags &= ~REGION_LEFT_HELD;
        }
        return true;
    case LEFT_BUTTON_DBL_CLK:
        pControl->OnDoubleClick(false);
        return true;
    case LEFT_BUTTON_REPEAT:
        if (pRegion->flags & REGION_LEFT_HELD)
            pControl->OnLeftRepeat(false);
        return true;
    case RIGHT_BUTTON_DOWN:
        pControl->OnRightDown(false);
        pRegion->flags |= REGION_RIGHT_HELD;
        return true;
    case RIGHT_BUTTON_UP:
        if (pRegion->flags & REGION_RIGHT_HELD)
        {
            pControl->OnRightUp(false);
            pRegion->flags &= ~REGION_RIGHT_HELD;
        }
        return true;
    case RIGHT_BUTTON_REPEAT:
        if (pRegion->flags & REGION_RIGHT_HELD)
            pControl->OnRightRepeat(false);
        return true;
    case MOUSE_POS:
        if (pRegion->flags & REGION_LEAVING)
            pControl->OnMouseLeave(false);
        else if (pRegion->flags & REGION_ENTERING)
            pControl->OnMouseEnter(false);
        else
            pControl->OnMouseMove((pRegion->flags & REGION_LEFT_HELD) != 0);
        return true;
    case MOUSE_WHEEL:
        // The cast to 16 bits restores the sign: a count of 0xFFFF becomes -1.
        pControl->OnMouseWheel(static_cast<INT16>(GetWheelNotches(pEvent->uiParameter)));
        return true;
    default:
        return false;
    }
}
