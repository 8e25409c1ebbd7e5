#include "mainscreen/MGSTrapDevices.h"

#include <algorithm>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTrapTypes.h"
#include "platform/Blitters.h"
#include "platform/Input.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "ui/ButtonSound.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 IMAGE_BACKGROUNDS = 433;
constexpr INT32 IMAGE_DEVICES = 434;
constexpr INT32 IMAGE_HIGHLIGHT = 435;
constexpr INT32 IMAGE_GLOW = 436;
constexpr INT32 IMAGE_BAR = 437;
constexpr INT32 IMAGE_FILL = 438;
constexpr INT32 DEVICE_PANEL_FRAME = 1;
constexpr INT32 PANEL_X = 211;
constexpr INT32 PANEL_Y = 358;
constexpr INT32 PANEL_RIGHT = 486;
constexpr INT32 PANEL_BOTTOM = 450;
constexpr INT32 DEVICE_COLUMNS = 4;
constexpr INT32 DEVICE_DX = 30;
constexpr INT32 DEVICE_DY = 50;
constexpr INT32 DEVICE_X = 13;
constexpr INT32 DEVICE_Y = 8;
constexpr INT32 FRAMES_PER_DEVICE = 4;
constexpr INT32 HELP_DEVICE = 2001;
constexpr INT32 LIST_LEFT = 142;
constexpr INT32 LIST_TOP = 5;
constexpr INT32 LIST_RIGHT = 252;
constexpr INT32 LIST_BOTTOM = 89;
constexpr INT32 SCROLL_LEFT = 253;
constexpr INT32 SCROLL_RIGHT = 271;
constexpr INT32 ROW_HEIGHT = 14;
constexpr INT32 ROW_DX = 2;
constexpr INT32 ROW_DY = 1;
constexpr INT32 PAGE = 5;
constexpr INT32 NORMAL_PALETTE = 1;
constexpr INT32 HOVER_PALETTE = 3;
constexpr INT32 SELECTED_PALETTE = 2;
constexpr ControlRect BAR_RECT = {12, 41, 132, 51};
constexpr INT32 BAR_PIXELS = 120;
constexpr float GLOW_SECONDS = 0.04f;
constexpr INT32 GLOW_CYCLE = 12;
constexpr INT32 GLOW_TOP = 7;
constexpr INT32 GLOW_X = 1;
constexpr INT32 GLOW_Y = 2;
// The highlight frame over a device by its inspection result 0, 1, 2.
constexpr INT32 RESULT_FRAME[3] = {2, 0, 1};
// Virtual-key codes the list takes.
constexpr UINT32 VK_PAGE_UP = 0x21;
constexpr UINT32 VK_PAGE_DOWN = 0x22;
constexpr UINT32 VK_END = 0x23;
constexpr UINT32 VK_HOME = 0x24;
constexpr UINT32 VK_UP = 0x26;
constexpr UINT32 VK_DOWN = 0x28;
constexpr UINT32 VK_MASK = 0xFF;

INT32 Font()
{
    return giGameFonts[FONT_KAR_TEXT];
}

UINT32 WholeTicks(GameTimer& timer)
{
    const float flTicks = timer.GetElapsedFraction();
    return flTicks >= 1.0f ? static_cast<UINT32>(flTicks) : 0;
}
// The bar image's first w pixels at (x, y).
void DrawBarPixels(INT32 x, INT32 y, INT32 w, INT32 h)
{
    UINT16 usFirst = 0;
    VideoObject* pBar = GetVideoObjectPtr(IMAGE_BAR, 0, &usFirst);
    UINT32 uiPitch = 0;
    UINT8* pBuffer = pBar != nullptr ? LockVideoSurface(FRAME_BUFFER, &uiPitch) : nullptr;
    if (pBuffer == nullptr)
        return;
    const ClipRect bounds{x, y, x + w, y + h};
    BltVideoObjectToBufferIn(pBuffer, uiPitch, pBar, usFirst, x, y, BLT_TRANSPARENT, bounds);
    UnlockVideoSurface(FRAME_BUFFER);
}
} // namespace

// ---- the device buttons ----------------------------------------------------------------

TrapDeviceButton::TrapDeviceButton(Panel* pPanel, INT32 iDevice)
    : TextButton(pPanel, NO_REGION, (iDevice % DEVICE_COLUMNS) * DEVICE_DX + DEVICE_X,
                 (iDevice / DEVICE_COLUMNS) * DEVICE_DY + DEVICE_Y, 0, 0, IMAGE_DEVICES, 0,
                 FRAMES_PER_DEVICE * iDevice, FRAMES_PER_DEVICE * iDevice + 2,
                 FRAMES_PER_DEVICE * iDevice + 1, FRAMES_PER_DEVICE * iDevice + 2,
                 FRAMES_PER_DEVICE * iDevice + 3),
      iDevice(iDevice)
{
    AddStyle(BUTTON_TOGGLE | BUTTON_RADIO_LOOK);
    ButtonSetHelpText(HELP_DEVICE);
}

void TrapDeviceButton::Draw(bool fForced)
{
    const bool fDraw = fVisible && (fDirty || fForced);
    TextButton::Draw(fForced);
    if (!fDraw || iOverlay < 0 || iOverlay > 2 || m_pPanel == nullptr)
        return;
    const ControlRect r = ScreenRect();
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_HIGHLIGHT, 0, RESULT_FRAME[iOverlay], r.x1, r.y1,
                     BLT_TRANSPARENT, 0);
}

void TrapDeviceButton::OnMouseEnter(bool fRedrawPanel)
{
    if (fBlocked)
        SilenceNextButtonSound();
    else
        TextButton::OnMouseEnter(fRedrawPanel);
}

void TrapDeviceButton::OnLeftDown(bool fRedrawPanel)
{
    if (fBlocked)
        SilenceNextButtonSound();
    else
        TextButton::OnLeftDown(fRedrawPanel);
}

void TrapDeviceButton::OnLeftUp(bool fRedrawPanel)
{
    if (fBlocked)
    {
        SilenceNextButtonSound();
        return;
    }
    const bool fWasSelected = IsSelected();
    TextButton::OnLeftUp(fRedrawPanel);
    if (!fWasSelected && IsSelected())
    {
        AddStyle(BUTTON_LATCHED);
        ButtonRedraw(fRedrawPanel);
    }
}

// ---- the trap-type list -------------------------------------------------------------------

TrapTypeList::TrapTypeList(Panel* pPanel, UINT32* puiScrollSet, TrapTypeListener* pListener)
    : ControlBase(pPanel, NO_REGION, LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM),
      uiCount(TRAP_TYPE_COUNT), uiRows((LIST_BOTTOM - LIST_TOP) / ROW_HEIGHT), pListener(pListener)
{
    pScroll = new ScrollPanel(pPanel->x1 + SCROLL_LEFT, pPanel->y1 + LIST_TOP,
                              pPanel->x1 + SCROLL_RIGHT, pPanel->y1 + LIST_BOTTOM, puiScrollSet);
    pScroll->pListener = this;
    pScroll->SliderSetRange(0, uiCount - uiRows);
    pScroll->SliderSetValue(0);
    pScroll->PanelEnable(true);
    pScroll->ScrollPanelEnable(true);
    for (INT32 k = 0; k < TRAP_LIST_ROWS; ++k)
    {
        const ControlRect r = ScreenRect();
        const INT32 y = r.y1 + ROW_DY + ROW_HEIGHT * k;
        rowLabels[k].LabelInit({r.x1 + ROW_DX, y, r.x2, y + ROW_HEIGHT}, u"", Font(),
                               LABEL_LEFT | LABEL_TOP | LABEL_SINGLE_LINE, LABEL_DEFAULT_SHADE);
    }
}

TrapTypeList::~TrapTypeList()
{
    if (pScroll != nullptr && pScroll->m_uiRegionSetId != REGSET_NULL)
        pScroll->PanelEnableRegions(false);
    delete pScroll;
}

void TrapTypeList::EnableScroll(bool fOn)
{
    if (pScroll != nullptr && pScroll->m_uiRegionSetId != REGSET_NULL)
        pScroll->PanelEnableRegions(fOn);
}

void TrapTypeList::Draw(bool fForced)
{
    if (!fVisible || !(fDirty || fForced))
        return;
    const ControlRect r = ScreenRect();
    HostInvalidateScreenRect(r.x1, r.y1, r.x2, r.y2, 0);
    BltVideoObjectRect(FRAME_BUFFER, 0, 0, r.x2 - r.x1, r.y2 - r.y1, IMAGE_FILL, r.x1, r.y1);
    for (INT32 k = 0; k < uiRows && k < TRAP_LIST_ROWS; ++k)
    {
        const INT32 iRow = iTop + k;
        if (iRow >= uiCount)
            break;
        TextLabel& label = rowLabels[k];
        label.LabelSetText(GameTextOrEmpty(static_cast<UINT32>(TrapNameText(iRow))), Font());
        label.iPalette = iRow == iSelected ? SELECTED_PALETTE
                         : iRow == iHover  ? HOVER_PALETTE
                                           : NORMAL_PALETTE;
        label.LabelDraw(0, true, FRAME_BUFFER);
    }
    if (pScroll != nullptr)
    {
        pScroll->PanelAddDirtyRect(nullptr);
        pScroll->PanelDraw();
    }
    fDirty = 0;
}

INT32 TrapTypeList::RowAt(INT32 iMouseY) const
{
    return std::clamp(iTop + iMouseY / ROW_HEIGHT, 0, uiCount - 1);
}

void TrapTypeList::OnMouseLeave(bool)
{
    iHover = -1;
    ControlRedraw(false);
}

void TrapTypeList::OnMouseMove(bool)
{
    const INT32 iRow = RowAt(EventYInControl(*this));
    if (iRow == iHover)
        return;
    iHover = iRow;
    ControlRedraw(false);
}

void TrapTypeList::OnMouseWheel(INT32 iNotches)
{
    if (pScroll == nullptr)
        return;
    for (INT32 i = 0; i < std::abs(iNotches); ++i)
    {
        if (iNotches > 0)
            pScroll->SliderStepUp();
        else
            pScroll->SliderStepDown();
    }
}

void TrapTypeList::OnLeftUp(bool)
{
    Select(RowAt(EventYInControl(*this)));
}

bool TrapTypeList::OnKey(UINT32 uiKey)
{
    INT32 iRow = iSelected;
    switch (uiKey & VK_MASK)
    {
    case VK_PAGE_UP:
        iRow -= PAGE;
        break;
    case VK_PAGE_DOWN:
        iRow += PAGE;
        break;
    case VK_END:
        iRow = uiCount - 1;
        break;
    case VK_HOME:
        iRow = 0;
        break;
    case VK_UP:
        --iRow;
        break;
    case VK_DOWN:
        ++iRow;
        break;
    default:
        return false;
    }
    Select(std::clamp(iRow, 0, uiCount - 1));
    return true;
}

void TrapTypeList::Select(INT32 iRow)
{
    if (iRow == iSelected || iRow < 0 || iRow >= uiCount)
        return;
    iSelected = iRow;
    if (iRow < iTop)
        iTop = iRow;
    else if (iRow >= iTop + uiRows)
        iTop = iRow - (uiRows - 1);
    if (pScroll != nullptr)
        pScroll->SliderSetValue(iTop);
    ControlRedraw(false);
    if (pListener != nullptr)
        pListener->SelectTrapType(iRow);
}

void TrapTypeList::OnControl(ScrollPanel* pPanel)
{
    iTop = std::clamp(pPanel->iPos, 0, std::max(uiCount - uiRows, 0));
    ControlRedraw(false);
}

// ---- the device panel -------------------------------------------------------------------

TrapDevicePanel::TrapDevicePanel(TrapDeviceOwner* pOwner, UINT32* puiDeviceSet, UINT32* puiListSet)
    : Panel(PANEL_X, PANEL_Y, PANEL_RIGHT, PANEL_BOTTOM, IMAGE_BACKGROUNDS, 0, DEVICE_PANEL_FRAME),
      pOwner(pOwner), GlowTimer(GLOW_SECONDS, false)
{
    PanelCreateRegionSet(puiDeviceSet);
    for (INT32 d = 0; d < TRAP_DEVICE_COUNT; ++d)
    {
        apDeviceButtons[d] = new TrapDeviceButton(this, d);
        apDeviceButtons[d]->pListener = this;
    }
    pTypeList = new TrapTypeList(this, puiListSet, this);
    BarLabel.LabelInit({x1 + BAR_RECT.x1, y1 + BAR_RECT.y1, x1 + BAR_RECT.x2, y1 + BAR_RECT.y2},
                       u"", Font(), LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE,
                       LABEL_DEFAULT_SHADE);
    PanelEnable(true);
    EnableRegions(true);
    PanelAddDirtyRect(nullptr);
    // The list starts on type 0 without telling itself: the devices follow.
    iSelectedType = -1;
    SelectTrapType(0);
}

void TrapDevicePanel::EnableRegions(bool fOn)
{
    PanelEnableRegions(fOn);
    pTypeList->EnableScroll(fOn);
}

void TrapDevicePanel::SelectTrapType(INT32 iRow)
{
    iSelectedType = iRow;
    for (TrapDeviceButton* pButton : apDeviceButtons)
    {
        if (pButton->Latched())
            continue;
        pButton->SetEnabled(TrapHasDevice(iRow, pButton->iDevice));
        pButton->ButtonRedraw(false);
    }
    ApplyOverlays();
}

void TrapDevicePanel::ApplyOverlays()
{
    for (TrapDeviceButton* pButton : apDeviceButtons)
    {
        INT32 iOverlay = -1;
        if (piResults != nullptr)
        {
            const INT32 v = piResults[pButton->iDevice];
            if (v != 0 || TrapHasDevice(iSelectedType, pButton->iDevice))
                iOverlay = v;
        }
        if (iOverlay != pButton->iOverlay)
        {
            pButton->iOverlay = iOverlay;
            pButton->ButtonRedraw(false);
        }
    }
}

void TrapDevicePanel::ShowResults(const INT32* piNewResults)
{
    piResults = piNewResults;
    ApplyOverlays();
}

void TrapDevicePanel::OnControl(ControlBase* pControl)
{
    for (TrapDeviceButton* pButton : apDeviceButtons)
    {
        if (pButton != pControl)
            continue;
        pButton->fBlocked = 1;
        pOwner->OnDeviceClicked(pButton->iDevice);
        return;
    }
}

void TrapDevicePanel::BlockDevices(bool fBlock)
{
    for (TrapDeviceButton* pButton : apDeviceButtons)
        if (!pButton->Latched())
            pButton->fBlocked = fBlock ? 1 : 0;
}

void TrapDevicePanel::StartBar(const char16_t* wzLabel, float flEnd, float flSeconds)
{
    fBarActive = 1;
    BarLabel.LabelSetText(wzLabel, Font());
    flBarEnd = flEnd;
    flBarNow = 0;
    iBarDrawn = 0;
    BarTimer.SetDuration(flSeconds);
    BarTimer.Restart();
}

void TrapDevicePanel::StartGlow()
{
    fGlow = 1;
    GlowTimer.Restart();
    fGlowDirty = 1;
}

bool TrapDevicePanel::Step()
{
    if (fGlow)
    {
        const UINT32 uiTicks = WholeTicks(GlowTimer);
        if (uiTicks > 0)
        {
            uiGlowTicks += uiTicks;
            fGlowDirty = 1;
            MGSSetDirty(DIRTY_CONTROLS);
        }
    }
    if (!fBarActive)
        return false;
    const float flNow = BarTimer.GetElapsedFraction();
    if (flNow < flBarEnd)
    {
        flBarNow = flNow;
        MGSSetDirty(DIRTY_CONTROLS);
        return true;
    }
    fBarActive = 0;
    PanelAddDirtyRect(nullptr);
    MGSSetDirty(DIRTY_CONTROLS);
    BlockDevices(false);
    return false;
}

void TrapDevicePanel::Draw(bool fFull)
{
    if (!fVisible)
        return;
    fGlowDirty = 1;
    if (fFull)
        PanelAddDirtyRect(nullptr);
    const bool fWhole = fDirty != 0;
    PanelDraw();
    if (fWhole)
        pTypeList->Draw(true);
    if (fBarActive)
    {
        const INT32 w = static_cast<INT32>(flBarNow * BAR_PIXELS);
        if (w > iBarDrawn || fWhole)
        {
            iBarDrawn = std::max(w, iBarDrawn);
            const INT32 bx = x1 + BAR_RECT.x1;
            const INT32 by = y1 + BAR_RECT.y1;
            HostInvalidateScreenRect(bx, by, x1 + BAR_RECT.x2, y1 + BAR_RECT.y2, 0);
            DrawBarPixels(bx, by, iBarDrawn, BAR_RECT.y2 - BAR_RECT.y1);
            BarLabel.LabelDraw(0, true, FRAME_BUFFER);
        }
    }
    if (fGlow && fGlowDirty)
    {
        const INT32 g = static_cast<INT32>(uiGlowTicks % GLOW_CYCLE);
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_GLOW, 0, g >= GLOW_TOP ? GLOW_CYCLE - g : g,
                         x1 + GLOW_X, y1 + GLOW_Y, BLT_TRANSPARENT, 0);
        fGlowDirty = 0;
    }
}
