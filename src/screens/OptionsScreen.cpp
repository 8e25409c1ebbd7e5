/*
 * Runs the options screen as a set of tabbed menus built on demand. Loading the screen reads the
 * settings and creates the one OptionsMenuSet; the handler calls its Frame, which serves an open
 * dialog, then input, then drawing; unloading writes the settings back and deletes the set. A tab
 * reaches ShowPage through the button group, and the navigator turns pages within a menu. Dialogs
 * and the name field report back to whoever opened them. Initialisation must come first, because
 * pages keep their region set ids in an array it allocates.
 */
#include "screens/OptionsScreen.h"

#include <algorithm>
#include <memory>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "level/AmbientSound.h"
#include "level/Music.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "sr/srAssert.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/EntryFields.h"

// The main loop's running flag (the shell's).
extern bool fGameRunning;

namespace
{
// One region set id per page type, indexed by iType. Pages hand the address of their element to
// PanelCreateRegionSet, so the array must outlive the menu set.
std::unique_ptr<UINT32[]> s_puiPageRegionSets;
UINT32 s_uiMenuBarRegionSet = REGSET_NULL;
UINT32 s_uiNavigatorRegionSet = REGSET_NULL;
INT32 s_iLastMenu = OPTIONS_MENU_SAVE;
OptionsMenuSet* s_pMenuSet = nullptr;
bool s_fFirstFrame = false;

constexpr INT32 PAGE_X = 260;
constexpr INT32 LABEL_HEIGHT = 22;
constexpr INT32 ROW_STEP = 22;
constexpr INT32 CHECK_ROW_STEP = 44;
constexpr INT32 CHECK_BOX_X = 333;
constexpr INT32 RADIO_LABEL_RIGHT = 327;
constexpr INT32 RADIO_BUTTON_X = 337;
constexpr INT32 SLIDER_X = 201;
constexpr INT32 TEXT_INSET = 20;
constexpr INT32 MESSAGE_INSET = 30;
constexpr INT32 MESSAGE_GAP = 44;
constexpr UINT32 ALIGN_LEFT_TOP = LABEL_LEFT | LABEL_TOP;
constexpr UINT32 ALIGN_CENTRE_TOP = LABEL_CENTRE | LABEL_TOP;
constexpr UINT32 ALIGN_RIGHT_TOP = LABEL_RIGHT | LABEL_TOP;
constexpr INT32 LABEL_SHADE = 4;
constexpr INT32 PRESSED_SHADE = 13;
constexpr INT32 HOVER_SHADE = 14;
constexpr INT32 TITLE_X = 12;
constexpr INT32 TITLE_Y = 15;
constexpr INT32 NAVIGATOR_X = 283;
constexpr INT32 NAVIGATOR_Y = 424;
// List menus have buttons at y 432 at the foot of the page, so the navigator moves 40 pixels up to
// make room.
constexpr INT32 NAVIGATOR_LIST_Y = 384;
constexpr INT32 NAVIGATOR_LEFT_X = 3;
constexpr INT32 NAVIGATOR_RIGHT_X = 287;
constexpr INT32 NAVIGATOR_ARROW_Y = 3;
constexpr INT32 SLIDER_BAR_START = 13;
constexpr INT32 SLIDER_GAP_START = 74;
constexpr INT32 SLIDER_GAP_END = 82;
constexpr INT32 SLIDER_BAR_HEIGHT = 3;
constexpr INT32 ALTERNATE_THUMB = 4;
constexpr INT32 DIALOG_X = 240;
constexpr INT32 DIALOG_Y = 190;
constexpr INT32 DIALOG_W = 160;
constexpr INT32 DIALOG_H = 100;
constexpr INT32 DIALOG_FINAL_W = 250;
constexpr INT32 DIALOG_FINAL_H = 200;
constexpr UINT16 DIALOG_LINE = 350;
constexpr INT32 NAME_FIELD_W = 250;
constexpr INT32 NAME_FIELD_H = 12;
constexpr UINT8 NAME_FIELD_LENGTH = 59;
constexpr UINT32 TEXT_QUIT = 2096;
constexpr UINT32 TEXT_SINGLE_SAVE = 2092;
constexpr UINT32 TEXT_IN_COMBAT = 2091;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;

// First and last page of each menu.
constexpr std::array<std::array<INT32, 2>, OPTIONS_MENU_COUNT> MENU_PAGES = {
    {{0, 2}, {3, 3}, {4, 5}, {6, 10}, {11, 11}, {12, 12}}};

// One row of the menu bar. Positions are relative to the bar, the four states are frames of the
// tab picture, and iTitle is the heading drawn while the tab is selected; NO_FRAME means the tab
// has none.
struct TabRow
{
    INT32 x, y;
    INT32 iNormal, iPressed, iHover, iDisabled;
    INT32 iTitle;
};
// The order is the tab number: the first six rows match MENU_PAGES, followed by quit and done. The
// load and save rows alone have a disabled frame, being the tabs RefreshTabs can disable.
constexpr std::array<TabRow, OPTIONS_TAB_COUNT> TABS = {{
    {16, 194, 0, 2, 1, NO_FRAME, 1},
    {16, 220, 3, 5, 4, NO_FRAME, 4},
    {16, 246, 6, 8, 7, NO_FRAME, 3},
    {16, 272, 9, 11, 10, NO_FRAME, 2},
    {7, 322, 12, 14, 13, 25, NO_FRAME},
    {7, 360, 15, 17, 16, 24, NO_FRAME},
    {7, 398, 18, 20, 19, NO_FRAME, NO_FRAME},
    {7, 436, 21, 23, 22, NO_FRAME, NO_FRAME},
}};
constexpr INT32 TAB_QUIT = 6;
constexpr INT32 TAB_DONE = 7;

// A clickable area of the menu bar that opens a tab. The corner x2, y2 belongs to the area, so
// BuildMenuBar adds 1: 20 to 69 becomes 20 to 70.
struct ExtraArea
{
    INT32 iTab;
    ControlRect rect;
};
constexpr std::array<ExtraArea, 5> EXTRA_AREAS = {{
    {0, {20, 51, 69, 137}},
    {1, {90, 72, 117, 117}},
    {1, {217, 72, 244, 117}},
    {2, {132, 29, 201, 102}},
    {3, {124, 141, 194, 172}},
}};

INT32 OptionsFont()
{
    return giGameFonts[FONT_OPT_DETAIL];
}

bool GameRunning()
{
    return gStatus.fGameStarted != 0;
}

bool SingleSaveGameRunning()
{
    return GameRunning() && gStatus.fSingleSaveGame != 0;
}

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

// The file-name characters a typed save name cannot hold.
bool IsRefusedNameCharacter(WCHAR16 wc)
{
    return wc != 0 && std::u16string_view(u"\\/:*?\"<>|").find(wc) != std::u16string_view::npos;
}

UINT16 PureGreen()
{
    // The mask has every green bit set, so it is full green in whichever 16-bit format the screen
    // uses: 0x07E0 in 5-6-5, 0x03E0 in 5-5-5.
    return GetScreenPixelFormat().usGreenMask;
}

INT32 StartMenu(INT32 iOperation)
{
    switch (iOperation)
    {
    case OPTIONS_OPERATION_LOAD:
        return OPTIONS_MENU_LOAD;
    case OPTIONS_OPERATION_SAVE:
        return OPTIONS_MENU_SAVE;
    case OPTIONS_OPERATION_LAST_MENU:
        // Load and save are not simply reopened, since the state of the game decides: a
        // single-save game starts on menu 0, combat on load because saving is barred then, and
        // otherwise it is save.
        if (s_iLastMenu == OPTIONS_MENU_LOAD || s_iLastMenu == OPTIONS_MENU_SAVE)
        {
            if (SingleSaveGameRunning())
                return 0;
            return InCombat() ? OPTIONS_MENU_LOAD : OPTIONS_MENU_SAVE;
        }
        return s_iLastMenu;
    default:
        return 0;
    }
}

// Called from the screen's handler so that ambient sound and music keep running while the options
// are open. Without a world there are no emitters, but the music is still updated.
void RefreshWorldSound()
{
    if (World* pWorld = GetWorld())
    {
        RefreshAmbientEmitters(pWorld);
        UpdateAmbientSounds(pWorld);
    }
    UpdateMusic();
}
} // namespace

// ---- widgets -------------------------------------------------------------------------------

OptionsTabButton::OptionsTabButton(Panel* pPanel, INT32 x, INT32 y, INT32 iNormal, INT32 iPressed,
                                   INT32 iHover, INT32 iDisabled, INT32 iTitle)
    : TextButton(pPanel, NO_REGION, x, y, 0, 0, OPTIONS_IMAGE_TABS, 0, iNormal, iPressed, iHover,
                 NO_FRAME, iDisabled),
      iTitleFrame(iTitle)
{
}

void OptionsTabButton::Draw(bool fForced)
{
    if (fVisible && IsSelected() && iTitleFrame != NO_FRAME && (fForced || fDirty))
        BltVideoObjectEx(FRAME_BUFFER, OPTIONS_IMAGE_TITLES, 0, iTitleFrame, TITLE_X, TITLE_Y,
                         BLT_TRANSPARENT, 0);
    TextButton::Draw(fForced);
}

void OptionsTabButton::Select(bool fRedrawPanel)
{
    TextButton::Select(fRedrawPanel);
    // The title picture lies outside the button: the whole bar is drawn.
    if (m_pPanel != nullptr)
        m_pPanel->PanelAddDirtyRect(nullptr);
}

OptionsCheckBox::OptionsCheckBox(Panel* pPanel, INT32 x, INT32 y, UINT32* puiBoundValue)
    : TextButton(pPanel, NO_REGION, x, y, 0, 0, OPTIONS_IMAGE_CONTROLS, 0, 2, 0, 3, 1, NO_FRAME),
      puiBound(puiBoundValue)
{
    AddStyle(BUTTON_TOGGLE);
}

void OptionsCheckBox::OnLeftUp(bool fRedrawPanel)
{
    // The press is noted before the base class handles the release, so letting go over a box that
    // was not pressed does not write. The bound value becomes BUTTON_SELECTED or 0, not
    // necessarily 1, so readers have to test for non-zero.
    const bool fWasPressed = IsPressed();
    TextButton::OnLeftUp(fRedrawPanel);
    if (fWasPressed && fEnabled && puiBound != nullptr)
        *puiBound = IsSelected() ? BUTTON_SELECTED : 0;
}

OptionsRadioButton::OptionsRadioButton(Panel* pPanel, INT32 x, INT32 y)
    : TextButton(pPanel, NO_REGION, x, y, 0, 0, OPTIONS_IMAGE_CONTROLS, 0, 4, 6, 5, 7, NO_FRAME)
{
}

OptionsSlider::OptionsSlider(Panel* pPanel, INT32 x, INT32 y, float* pflBoundValue,
                             bool fAlternateThumb)
    : FloatSlider(pPanel, NO_REGION, x, y, OPTIONS_IMAGE_SLIDER, 0, 0,
                  fAlternateThumb ? ALTERNATE_THUMB + 1 : 1,
                  fAlternateThumb ? ALTERNATE_THUMB + 2 : 2,
                  fAlternateThumb ? ALTERNATE_THUMB + 3 : 3),
      pflBound(pflBoundValue)
{
    if (pflBound != nullptr)
        flValue = *pflBound;
}

// The base class draws first, then the green bar is filled up to the thumb in two pieces around
// the gap. With the thumb at 100 they are 13 to 74 and 82 to 100; at 50 the second would run
// backwards and is skipped.
void OptionsSlider::Draw(bool fForced)
{
    const bool fDraw = fVisible && (fForced || fDirty);
    FloatSlider::Draw(fForced);
    if (!fDraw)
        return;
    const ControlRect screen = ScreenRect();
    const INT32 iEnd = iThumbOffset;
    const INT32 iY = screen.y1 + (screen.y2 - screen.y1 - SLIDER_BAR_HEIGHT) / 2;
    const auto bar = [&](INT32 iFrom, INT32 iTo)
    {
        if (iTo > iFrom)
            ColorFillVideoSurface(FRAME_BUFFER, screen.x1 + iFrom, iY, screen.x1 + iTo,
                                  iY + SLIDER_BAR_HEIGHT, PureGreen());
    };
    bar(SLIDER_BAR_START, std::min(iEnd, SLIDER_GAP_START));
    bar(std::max(SLIDER_BAR_START, SLIDER_GAP_END), iEnd);
}

void OptionsSlider::CopyToBound()
{
    if (pflBound != nullptr)
        *pflBound = flValue;
}

void OptionsSlider::OnMouseMove(bool fLeftHeld)
{
    FloatSlider::OnMouseMove(fLeftHeld);
    if (fDragging)
        CopyToBound();
}

void OptionsSlider::OnLeftDown(bool fRedrawPanel)
{
    // A press beside the thumb moves it there: the bound value follows.
    FloatSlider::OnLeftDown(fRedrawPanel);
    if (fDragging)
        CopyToBound();
}

// The bound value is the index of the selected button, so the order in which buttons are added is
// part of the meaning of the setting. With nothing selected it is left as it was.
void OptionsRadioGroup::OnControl(ControlBase* pControl)
{
    ButtonGroup::OnControl(pControl);
    if (puiBound != nullptr && iSelected >= 0)
        *puiBound = static_cast<UINT32>(iSelected);
}

OptionsTextButton::OptionsTextButton(Panel* pPanel, INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2,
                                     const WCHAR16* wzCaption)
    : TextButton(pPanel, NO_REGION, iX1, iY1, iX2, iY2, NO_IMAGE, NO_FRAME, NO_FRAME, NO_FRAME,
                 NO_FRAME, NO_FRAME, NO_FRAME),
      iDefaultShade(LABEL_SHADE)
{
    const ControlRect screen = ScreenRect();
    caption.LabelInit(screen, wzCaption, OptionsFont(), LABEL_CENTRE | LABEL_VCENTRE, LABEL_SHADE);
}

void OptionsTextButton::Draw(bool fForced)
{
    if (!fVisible || !(fForced || fDirty))
        return;
    // Pressed outranks hover. The caption's rectangle is taken anew at each draw, so it follows
    // the button if its panel moves.
    caption.iShade = IsPressed() ? PRESSED_SHADE : (fHover ? HOVER_SHADE : iDefaultShade);
    caption.rect = ScreenRect();
    caption.clip = caption.rect;
    caption.LabelDraw(0, true, FRAME_BUFFER);
    fDirty = 0;
}

void OptionsTextButton::OnMouseEnter(bool fRedrawPanel)
{
    TextButton::OnMouseEnter(fRedrawPanel);
    SetHover(true);
    ButtonRedraw(true);
}

void OptionsTextButton::OnMouseLeave(bool fRedrawPanel)
{
    TextButton::OnMouseLeave(fRedrawPanel);
    SetHover(false);
    ButtonRedraw(true);
}

// ---- the navigator ---------------------------------------------------------------------------

OptionsPageNavigator::OptionsPageNavigator()
{
    INT32 iW = 0, iH = 0;
    GetVideoObjectSize(OPTIONS_IMAGE_NAVIGATOR, 0, 0, &iW, &iH);
    PanelInit(NAVIGATOR_X, NAVIGATOR_Y, NAVIGATOR_X + iW, NAVIGATOR_Y + iH, OPTIONS_IMAGE_NAVIGATOR,
              0, 0);
    PanelCreateRegionSet(&s_uiNavigatorRegionSet);
    pLeft = new TextButton(this, NO_REGION, NAVIGATOR_LEFT_X, NAVIGATOR_ARROW_Y, 0, 0,
                           OPTIONS_IMAGE_ARROWS, 0, 0, 2, 1, NO_FRAME, 3);
    pRight = new TextButton(this, NO_REGION, NAVIGATOR_RIGHT_X, NAVIGATOR_ARROW_Y, 0, 0,
                            OPTIONS_IMAGE_ARROWS, 0, 4, 6, 5, NO_FRAME, 7);
    pLeft->pListener = this;
    pRight->pListener = this;
    label.LabelInit(ControlRect{x1, y1, x2, y2}, wzCounter, OptionsFont(),
                    LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE, LABEL_SHADE);
}

void OptionsPageNavigator::PanelDraw()
{
    // Read before Panel::PanelDraw, which may clear it: repainting the panel covers the counter,
    // so the label must then be drawn again.
    const bool fWhole = fVisible && fDirty;
    Panel::PanelDraw();
    if (fVisible && (fWhole || label.fDirty))
        label.LabelDraw(0, true, FRAME_BUFFER);
}

// Brings the position, counter and arrows in line with pMenu. It reads iSubPages and the current
// page as they stand, so callers have to update those first.
void OptionsPageNavigator::Refresh()
{
    if (s_pMenuSet == nullptr)
    {
        srAssertFail("m_pMenuSet", "OptionsScreen", __LINE__, nullptr);
        return;
    }
    const INT32 iY = pMenu != nullptr && pMenu->fListPage ? NAVIGATOR_LIST_Y : NAVIGATOR_Y;
    // Moving uncovers what lay beneath the old place, hence the full redraw. The label takes the
    // panel's corners after the move.
    if (iY != y1)
    {
        s_pMenuSet->fRedrawAll = true;
        PanelSetRect(x1, iY, x2, iY + (y2 - y1));
        label.LabelSetRect(ControlRect{x1, y1, x2, y2}, true, false);
    }
    INT32 iCount = 1, iCurrent = 0;
    if (pMenu != nullptr)
    {
        OptionsListPage* pPage = pMenu->pages.empty() ? nullptr : pMenu->pages[0];
        // A list menu is one page object stepping through sub-pages; other menus have one object
        // per page. The counter starts at 1, so sub-page 0 of 3 reads "1 / 3".
        if (pMenu->fListPage)
        {
            iCount = std::max(1, pMenu->iSubPages);
            iCurrent = pPage != nullptr ? pPage->iSubPage : 0;
        }
        else
        {
            iCount = std::max<INT32>(1, static_cast<INT32>(pMenu->pages.size()));
            iCurrent = pMenu->iCurrentPage;
        }
    }
    // A message page has nothing to turn. A list keeps its navigator even with one sub-page, while
    // other menus need two pages or more.
    const bool fEnabled =
        pMenu != nullptr && !pMenu->fMessagePage && (pMenu->fListPage || pMenu->pages.size() >= 2);
    PanelEnable(fEnabled);
    PanelEnableRegions(fEnabled);
    pRight->SetEnabled(iCurrent < iCount - 1);
    pLeft->SetEnabled(iCurrent > 0);
    FormatWideText(wzCounter, sizeof(wzCounter) / sizeof(wzCounter[0]), u"%d / %d", iCurrent + 1,
                   iCount);
    label.LabelSetText(wzCounter, OptionsFont());
    label.fDirty = 1;
    PanelAddDirtyRect(nullptr);
    if (!fEnabled && s_pMenuSet != nullptr)
        s_pMenuSet->fRedrawAll = true;
}

void OptionsPageNavigator::Step(INT32 iDelta)
{
    if (pMenu == nullptr)
        return;
    if (pMenu->fListPage)
    {
        OptionsListPage* pPage = pMenu->pages.empty() ? nullptr : pMenu->pages[0];
        if (pPage == nullptr)
            return;
        const INT32 iNext =
            std::clamp(pPage->iSubPage + iDelta, 0, std::max(0, pMenu->iSubPages - 1));
        if (iNext != pPage->iSubPage)
            pPage->ShowSubPage(iNext);
    }
    else
    {
        // With no pages iLast is -1, the upper bound becomes 0 and iNext equals the current page
        // 0, so the empty vector is not indexed.
        const INT32 iLast = static_cast<INT32>(pMenu->pages.size()) - 1;
        const INT32 iNext = std::clamp(pMenu->iCurrentPage + iDelta, 0, std::max(0, iLast));
        if (iNext != pMenu->iCurrentPage)
        {
            pMenu->pages[static_cast<size_t>(pMenu->iCurrentPage)]->Show(false);
            pMenu->iCurrentPage = iNext;
            pMenu->pages[static_cast<size_t>(iNext)]->Show(true);
            if (s_pMenuSet != nullptr)
                s_pMenuSet->fRedrawAll = true;
        }
    }
    Refresh();
}

void OptionsPageNavigator::OnControl(ControlBase* pControl)
{
    Step(pControl == pLeft ? -1 : 1);
}

// ---- the page base ----------------------------------------------------------------------------

OptionsListPage::OptionsListPage(OptionsMenuSet* pMenuSet, INT32 iPageType)
    : m_pMenuSet(pMenuSet), iType(iPageType)
{
    INT32 iW = 0, iH = 0;
    GetVideoObjectSize(OPTIONS_IMAGE_PAGE, 0, 0, &iW, &iH);
    PanelInit(PAGE_X, 0, PAGE_X + iW, iH, OPTIONS_IMAGE_PAGE, 0, 0);
    PanelCreateRegionSet(OptionsPageRegionSet(static_cast<UINT32>(iType)));
}

OptionsListPage::~OptionsListPage()
{
    // The controls go first: a radio group's buttons are the panel's.
    PanelDeleteControls();
    for (TextLabel* pLabel : m_lsLabels)
        delete pLabel;
    for (OptionsRadioGroup* pGroup : m_lsGroups)
        delete pGroup;
}

void OptionsListPage::PanelDraw()
{
    const bool fWhole = fVisible && fDirty;
    Panel::PanelDraw();
    if (!fVisible)
        return;
    for (TextLabel* pLabel : m_lsLabels)
        if (fWhole || pLabel->fDirty)
            pLabel->LabelDraw(0, true, FRAME_BUFFER);
}

void OptionsListPage::Redraw()
{
    PanelAddDirtyRect(nullptr);
    for (ControlBase* pControl : m_lsControls)
        pControl->fDirty = 1;
}

// Mouse regions are switched together with the panel; otherwise a hidden page would go on taking
// clicks meant for the one shown.
void OptionsListPage::Show(bool fShow)
{
    if (m_uiRegionSetId != REGSET_NULL)
        PanelEnableRegions(fShow);
    PanelEnable(fShow);
    Redraw();
}

void OptionsListPage::ShowSubPage(INT32 iNewSubPage)
{
    iSubPage = iNewSubPage;
    Redraw();
}

// Takes positions relative to the page and adds its corner, as labels draw in screen coordinates:
// iX1 20 on a page at 260 becomes 280. The page owns the label and deletes it. iRowY is not
// advanced here; that is left to the callers.
TextLabel* OptionsListPage::AddLabel(UINT32 uiText, INT32 iX1, INT32 iX2, INT32 iY, UINT32 uiAlign)
{
    auto* pLabel = new TextLabel();
    pLabel->LabelInit(ControlRect{x1 + iX1, y1 + iY, x1 + iX2, y1 + iY + LABEL_HEIGHT},
                      GameTextOrEmpty(uiText), OptionsFont(), uiAlign, LABEL_SHADE);
    m_lsLabels.push_back(pLabel);
    return pLabel;
}

OptionsCheckBox* OptionsListPage::AddCheckBox(UINT32 uiText, UINT32* puiBound)
{
    AddLabel(uiText, TEXT_INSET, Width(), iRowY, ALIGN_LEFT_TOP);
    auto* pBox = new OptionsCheckBox(this, CHECK_BOX_X, iRowY - 2, puiBound);
    if (puiBound != nullptr && *puiBound != 0)
        pBox->uiState |= BUTTON_PRESSED | BUTTON_SELECTED;
    iRowY += CHECK_ROW_STEP;
    return pBox;
}

OptionsRadioButton* OptionsListPage::AddRadioButton(UINT32 uiText)
{
    AddLabel(uiText, 0, RADIO_LABEL_RIGHT, iRowY, ALIGN_RIGHT_TOP);
    auto* pButton = new OptionsRadioButton(this, RADIO_BUTTON_X, iRowY + 1);
    iRowY += ROW_STEP;
    return pButton;
}

OptionsSlider* OptionsListPage::AddSlider(UINT32 uiText, float* pflBound, bool fAlternateThumb)
{
    AddLabel(uiText, TEXT_INSET, Width(), iRowY, ALIGN_LEFT_TOP);
    auto* pSlider = new OptionsSlider(this, SLIDER_X, iRowY - 2, pflBound, fAlternateThumb);
    iRowY += ROW_STEP;
    return pSlider;
}

// The title does not use up a row: it stands left of the first button, whose label is
// right-aligned. Three buttons take 66 pixels and the gap after them 22, so iRowY grows by 88.
OptionsRadioGroup* OptionsListPage::AddRadioGroup(UINT32 uiText, const std::vector<UINT32>& texts,
                                                  UINT32* puiBound)
{
    AddLabel(uiText, TEXT_INSET, Width(), iRowY, ALIGN_LEFT_TOP);
    auto* pGroup = new OptionsRadioGroup(puiBound);
    m_lsGroups.push_back(pGroup);
    for (UINT32 uiButtonText : texts)
        pGroup->ButtonGroupAdd(AddRadioButton(uiButtonText));
    const INT32 iChosen = puiBound != nullptr ? static_cast<INT32>(*puiBound) : -1;
    // A stored value outside the group selects no button and is kept until the player picks one.
    if (iChosen >= 0 && iChosen < static_cast<INT32>(pGroup->Count()))
        pGroup->ButtonGroupSelect(iChosen);
    iRowY += ROW_STEP;
    return pGroup;
}

void OptionsMessagePage::Build()
{
    iRowY += MESSAGE_GAP;
    AddLabel(uiText, MESSAGE_INSET, Width() - MESSAGE_INSET, iRowY, ALIGN_CENTRE_TOP);
}

// Makes the page for a type: 0 to 5 settings, 6 to 10 key bindings, 11 load, 12 save. Load and
// save can give way to a message page. The two flags tell the navigator which kind it serves, and
// the caller owns the result, which is null for an unknown type.
OptionsListPage* NewOptionsPage(OptionsMenuSet* pMenuSet, INT32 iType, bool* pfList,
                                bool* pfMessage)
{
    *pfList = false;
    *pfMessage = false;
    if (iType < 0 || iType > OPTIONS_PAGE_SAVE)
        return nullptr;
    if (iType <= 5)
        return new SettingsPage(pMenuSet, iType);
    if (iType <= 10)
        return new KeyBindingPage(pMenuSet, iType);
    if (iType == OPTIONS_PAGE_LOAD)
    {
        if (SingleSaveGameRunning())
        {
            *pfMessage = true;
            return new OptionsMessagePage(pMenuSet, TEXT_SINGLE_SAVE);
        }
        *pfList = true;
        return new SaveListPage(pMenuSet, iType);
    }
    if (GameRunning() && (gStatus.fSingleSaveGame != 0 || InCombat()))
    {
        *pfMessage = true;
        return new OptionsMessagePage(pMenuSet, gStatus.fSingleSaveGame != 0 ? TEXT_SINGLE_SAVE
                                                                             : TEXT_IN_COMBAT);
    }
    *pfList = true;
    return new SaveListPage(pMenuSet, iType);
}

// Returns true while the dialog is open. On closing, the modal blocker is released before the
// answer is given, because OnAnswer may open another dialog that needs it active again.
bool OptionsMessageDialog::ProcessInput()
{
    if (dvMessageDialog::ProcessInput())
        return true;
    ReleaseRegion(REGION_MODAL_BLOCKER);
    if (pAnswer != nullptr)
    {
        // Detached first, so the answer is delivered once. The listener may retire this dialog
        // during the call; OpenMessageDialog then sets it aside instead of deleting it, and Frame
        // frees it after this function has returned.
        OptionsAnswerListener* pListener = pAnswer;
        pAnswer = nullptr;
        pListener->OnAnswer(ubResult, iKind);
    }
    return false;
}

// ---- the menu set -------------------------------------------------------------------------------

OptionsMenuSet::OptionsMenuSet()
{
    // Entry 0 stands for the current game and exists even without one, left zeroed, so indices
    // into the list mean the same either way.
    auto* pCurrent = new SavedGameEntry{};
    if (GameRunning())
        FillCurrentGameEntry(pCurrent);
    m_lsSaves.push_back(pCurrent);
    // Sorted on their own: entry 0 stays first whatever its time.
    std::vector<SavedGameEntry*> saves;
    BuildSaveGameList(&saves);
    m_lsSaves.insert(m_lsSaves.end(), saves.begin(), saves.end());
}

OptionsMenuSet::~OptionsMenuSet()
{
    // The fields are removed directly, not through CloseNameField, which would call back into a
    // page about to be deleted.
    if (pNameFieldOwner != nullptr)
    {
        RemoveAllEntryFields();
        pNameFieldOwner = nullptr;
    }
    if (pDialog != nullptr)
        ReleaseRegion(REGION_MODAL_BLOCKER);
    delete pDialog;
    delete pRetiredDialog;
    for (OptionsMenu* pMenu : apMenus)
    {
        if (pMenu == nullptr)
            continue;
        for (OptionsListPage* pPage : pMenu->pages)
            delete pPage;
        delete pMenu;
    }
    delete pNavigator;
    delete pMenuBar;
    // Last, because the slots hold pointers to these entries.
    FreeSaveGameList(&m_lsSaves);
}

void OptionsMenuSet::BuildMenuBar()
{
    pMenuBar = new Panel(0, 0, PAGE_X, SCREEN_HEIGHT, NO_IMAGE, 0, 0);
    pMenuBar->PanelCreateRegionSet(&s_uiMenuBarRegionSet);
    for (INT32 i = 0; i < OPTIONS_TAB_COUNT; ++i)
    {
        const TabRow& row = TABS[static_cast<size_t>(i)];
        apTabs[static_cast<size_t>(i)] =
            new OptionsTabButton(pMenuBar, row.x, row.y, row.iNormal, row.iPressed, row.iHover,
                                 row.iDisabled, row.iTitle);
        // The first six tabs belong to the group, where selecting one leads to OnButtonGroup and
        // ShowPage. Quit and done are plain buttons that report to OnControl.
        if (i < OPTIONS_MENU_COUNT)
            menuGroup.ButtonGroupAdd(apTabs[static_cast<size_t>(i)]);
        else
            apTabs[static_cast<size_t>(i)]->pListener = this;
    }
    menuGroup.pListener = this;
    for (size_t a = 0; a < EXTRA_AREAS.size(); ++a)
    {
        const ControlRect& r = EXTRA_AREAS[a].rect;
        auto* pArea = new TextButton(pMenuBar, NO_REGION, r.x1, r.y1, r.x2 + 1, r.y2 + 1, NO_IMAGE,
                                     NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
        pArea->pListener = this;
        aiExtraAreaTab[a] = EXTRA_AREAS[a].iTab;
        m_lsExtraAreas.push_back(pArea);
    }
    pMenuBar->PanelEnable(true);
    pMenuBar->PanelEnableRegions(true);
    RefreshTabs();
    pNavigator = new OptionsPageNavigator();
}

void OptionsMenuSet::RefreshTabs()
{
    apTabs[OPTIONS_MENU_LOAD]->SetEnabled(m_lsSaves.size() >= 2);
    apTabs[OPTIONS_MENU_SAVE]->SetEnabled(GameRunning());
    pMenuBar->PanelAddDirtyRect(nullptr);
}

OptionsListPage* OptionsMenuSet::CurrentPage() const
{
    OptionsMenu* pMenu = Menu(iCurrentMenu);
    if (pMenu == nullptr || pMenu->pages.empty())
        return nullptr;
    return pMenu->pages[static_cast<size_t>(pMenu->iCurrentPage)];
}

// Rounds up to whole sub-pages. With N slots and N files the list has N + 1 entries: loading skips
// entry 0 and needs (N - 1) / N + 1 = 1, saving shows it and needs N / N + 1 = 2. With no files
// the load sum has -1 / N, which truncates to 0 for N above 1, so one sub-page remains.
void OptionsMenuSet::RecountSubPages()
{
    const INT32 iCount = static_cast<INT32>(m_lsSaves.size());
    if (OptionsMenu* pLoad = Menu(OPTIONS_MENU_LOAD))
        pLoad->iSubPages = (iCount - 2) / OPTIONS_SLOTS_PER_PAGE + 1;
    if (OptionsMenu* pSave = Menu(OPTIONS_MENU_SAVE))
        pSave->iSubPages = (iCount - 1) / OPTIONS_SLOTS_PER_PAGE + 1;
}

// Switches to a menu: hides the old page, builds the new menu if this is its first showing, then
// shows its first page. Built menus are kept until the set is deleted, so the choice between list
// and message page is made once per visit to the screen.
void OptionsMenuSet::ShowPage(INT32 iMenu, bool fSelectTab)
{
    if (iMenu == iCurrentMenu || iMenu < 0 || iMenu >= OPTIONS_MENU_COUNT)
        return;
    // Done while the old page is still current, since the page owning the field is told the edit
    // has ended.
    CloseNameField(false);
    if (OptionsMenu* pOld = Menu(iCurrentMenu))
    {
        if (OptionsListPage* pPage = CurrentPage())
            pPage->Show(false);
        pOld->fShown = false;
    }
    iCurrentMenu = iMenu;
    OptionsMenu*& pMenu = apMenus[static_cast<size_t>(iMenu)];
    if (pMenu == nullptr)
    {
        pMenu = new OptionsMenu();
        const auto& range = MENU_PAGES[static_cast<size_t>(iMenu)];
        for (INT32 iPage = range[0]; iPage <= range[1]; ++iPage)
        {
            bool fList = false, fMessage = false;
            OptionsListPage* pPage = NewOptionsPage(this, iPage, &fList, &fMessage);
            if (pPage == nullptr)
                continue;
            pMenu->fListPage = pMenu->fListPage || fList;
            pMenu->fMessagePage = pMenu->fMessagePage || fMessage;
            pMenu->pages.push_back(pPage);
            pPage->Build();
            pPage->Show(false);
        }
    }
    if (!pMenu->fShown)
        pMenu->iCurrentPage = 0;
    RecountSubPages();
    pNavigator->pMenu = pMenu;
    if (OptionsListPage* pPage = CurrentPage())
        pPage->Show(true);
    pMenu->fShown = true;
    pNavigator->Refresh();
    // This can lead back through OnButtonGroup into ShowPage; iCurrentMenu is already set by now,
    // so the second call returns at once.
    if (fSelectTab)
        menuGroup.ButtonGroupSelect(iMenu);
    fRedrawAll = true;
    s_iLastMenu = iMenu;
}

void OptionsMenuSet::OpenMessageDialog(OptionsAnswerListener* pAnswer, bool fYesNo, UINT32 uiText,
                                       INT32 iKind)
{
    fKeepDialog = true;
    if (pDialog != nullptr)
    {
        // The old dialog may be the one whose answer is running now.
        delete pRetiredDialog;
        pRetiredDialog = pDialog;
        pDialog = nullptr;
    }
    auto* pNew = new OptionsMessageDialog(iKind, pAnswer);
    pNew->SetPosition(DIALOG_X, DIALOG_Y);
    pNew->SetSize(DIALOG_W, DIALOG_H);
    pNew->SetBackground(DIALOG_BACKGROUND_FILE, 0);
    pNew->SetSizeCentered(DIALOG_FINAL_W, DIALOG_FINAL_H);
    pNew->SetMessage(GameTextOrEmpty(uiText), 1, DIALOG_LINE, 1, fYesNo ? 1 : 0, 0, 1, 0, 0);
    pDialog = pNew;
    SetActiveRegion(REGION_MODAL_BLOCKER);
}

void OptionsMenuSet::OpenNameField(SaveListPage* pOwner, INT32 x, INT32 y, const WCHAR16* wzText)
{
    // One field at a time: an open one is closed and its text dropped, with its owner told.
    // CloseNameField reads field 0, so no other field may be added ahead of this one.
    CloseNameField(false);
    BeginEntryFieldGroup(0);
    const UINT8 ubId = AddEntryField(x, y, NAME_FIELD_W, NAME_FIELD_H, 0, wzText, NAME_FIELD_LENGTH,
                                     ENTRY_TEXT, 1);
    SetActiveEntryField(ubId);
    pNameFieldOwner = pOwner;
}

// The text is read before the fields are removed. The owner is cleared before it is called,
// because NameEntryEnded may start a save or open a dialog, and a nested close then finds nothing
// to do.
void OptionsMenuSet::CloseNameField(bool fConfirmed)
{
    SaveListPage* pOwner = pNameFieldOwner;
    if (pOwner == nullptr)
        return;
    WCHAR16 wzText[SAVE_NAME_BUFFER] = u"";
    GetEntryFieldText(0, wzText, SAVE_NAME_BUFFER);
    RemoveAllEntryFields();
    pNameFieldOwner = nullptr;
    SetCurrentCursor(NORMAL_CURSOR);
    fRedrawAll = true;
    pOwner->NameEntryEnded(fConfirmed, wzText);
}

// Returns true when the event is used up; otherwise Frame offers it to the mouse regions and tests
// for Escape. With the name field open, mouse events go to the field and still count as unused, so
// a click can also reach a slot or button.
bool OptionsMenuSet::HandleKey(const InputEvent& event)
{
    if (pNameFieldOwner != nullptr)
    {
        if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        {
            MGSForwardMouseEvent(event);
            return false;
        }
        // Returning true after Escape keeps the same key press from also closing the screen.
        // Repeats do not count, so a key held down from earlier does not close the field.
        if (event.usType == KEY_DOWN &&
            (event.uiParameter == KEY_ENTER || event.uiParameter == KEY_ESCAPE))
        {
            CloseNameField(event.uiParameter == KEY_ENTER);
            return true;
        }
        // Swallowed here, before the field sees the key, so such a character cannot be typed into
        // the name.
        if (IsRefusedNameCharacter(KeyToCharacter(event.uiParameter, event.usModifiers)))
            return true;
        EntryFieldHandleKey(event);
        return false;
    }
    if (pKeyReceiver != nullptr && event.usType == KEY_DOWN)
        return pKeyReceiver->KeyReceived(event.uiParameter, event.usModifiers);
    return false;
}

void OptionsMenuSet::OnControl(ControlBase* pControl)
{
    if (pControl == apTabs[TAB_DONE])
    {
        FlagScreenExit();
        return;
    }
    if (pControl == apTabs[TAB_QUIT])
    {
        CloseNameField(false);
        OpenMessageDialog(this, true, TEXT_QUIT, OPTIONS_KIND_QUIT);
        return;
    }
    for (size_t a = 0; a < m_lsExtraAreas.size(); ++a)
        if (m_lsExtraAreas[a] == pControl)
            menuGroup.ButtonGroupSelect(aiExtraAreaTab[a]);
}

void OptionsMenuSet::OnButtonGroup(ButtonGroup*, INT32 iSelected)
{
    if (iSelected >= 0)
        ShowPage(iSelected, false);
}

void OptionsMenuSet::OnAnswer(UINT8 ubAnswer, INT32)
{
    if (ubAnswer != 1)
        return;
    // Quitting saves first, but only with a game running, outside combat and with an active party
    // member. Clearing the flag ends the main loop in either case.
    if (GameRunning() && !InCombat() && AnyPartyMemberActive())
        AutoSaveGame(true);
    fGameRunning = false;
}

// Runs one frame: an open dialog first, then queued input, then painting. Painting goes from page
// to bar, navigator, dialog and name field, so later ones lie on top.
void OptionsMenuSet::Frame()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    if (pNameFieldOwner != nullptr)
    {
        InputEvent move{};
        move.usType = MOUSE_POS;
        move.uiPosition = MakeEventPosition(x, y);
        MGSForwardMouseEvent(move);
    }
    if (pDialog != nullptr)
    {
        OptionsMessageDialog* pOpen = pDialog;
        fKeepDialog = false;
        if (!pOpen->ProcessInput())
        {
            // An answer that opened the next dialog retired this one.
            if (!fKeepDialog && pDialog == pOpen)
            {
                delete pDialog;
                pDialog = nullptr;
            }
            fRedrawAll = true;
            pMenuBar->PanelAddDirtyRect(nullptr);
            if (OptionsListPage* pPage = CurrentPage())
                pPage->Redraw();
            pNavigator->PanelAddDirtyRect(nullptr);
        }
        fKeepDialog = false;
        delete pRetiredDialog;
        pRetiredDialog = nullptr;
    }
    RegionMouseMove(x, y);
    InputEvent event{};
    // Stops as soon as an event opens a dialog, leaving the remaining events queued, so they do
    // not act on the page behind it.
    while (pDialog == nullptr && GetInputEvent(&event))
    {
        if (HandleKey(event))
            continue;
        if (RegionMouseButton(&event))
            continue;
        if (event.usType == KEY_DOWN && event.uiParameter == KEY_ESCAPE &&
            pNameFieldOwner == nullptr)
            FlagScreenExit();
    }
    if (fRedrawAll)
    {
        ClearFrameBuffer();
        BltVideoObjectEx(FRAME_BUFFER, OPTIONS_IMAGE_BACKGROUND, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
        pMenuBar->PanelAddDirtyRect(nullptr);
        for (ControlBase* pControl : pMenuBar->m_lsControls)
            pControl->fDirty = 1;
        if (OptionsListPage* pPage = CurrentPage())
            pPage->Redraw();
        pNavigator->PanelAddDirtyRect(nullptr);
        for (ControlBase* pControl : pNavigator->m_lsControls)
            pControl->fDirty = 1;
        fRedrawAll = false;
    }
    if (OptionsListPage* pPage = CurrentPage())
        pPage->PanelDraw();
    pMenuBar->PanelDraw();
    pNavigator->PanelDraw();
    if (pDialog != nullptr)
        DialogProcess(pDialog);
    if (pNameFieldOwner != nullptr)
        DrawEntryFields();
}

// ---- screen entries ----------------------------------------------------------------------------

bool OptionsScreenInit()
{
    s_puiPageRegionSets = std::make_unique<UINT32[]>(OPTIONS_PAGE_TYPE_COUNT);
    s_uiMenuBarRegionSet = REGSET_NULL;
    s_uiNavigatorRegionSet = REGSET_NULL;
    s_iLastMenu = OPTIONS_MENU_SAVE;
    // A run starts without a saved game of its own.
    SetCurrentSaveName(u"");
    return true;
}

bool OptionsScreenLoad()
{
    SetViewport3D(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SetOverlayMode(false);
    // Mouse regions must be ready before the panels create their region sets.
    InitMouseRegions();
    ResetRegions();
    RestoreCursor();
    OptionsSettings& settings = GetOptionsSettings();
    // Settings are read before the pages are built, as sliders, check boxes and radio groups take
    // the bound value when created.
    settings.uiDirection = OPTIONS_READ;
    settings.Exchange();
    delete s_pMenuSet;
    s_pMenuSet = new OptionsMenuSet();
    s_pMenuSet->BuildMenuBar();
    s_pMenuSet->ShowPage(StartMenu(gCurrentScreen.iOperation), true);
    s_fFirstFrame = true;
    return true;
}

void OptionsScreenHandle()
{
    RefreshWorldSound();
    if (s_pMenuSet != nullptr)
        s_pMenuSet->Frame();
    if (s_fFirstFrame)
    {
        s_fFirstFrame = false;
        SetDeviceFlag(false);
        RenderFrame();
        SetDeviceFlag(true);
    }
    RenderFrame();
}

bool OptionsScreenUnload(bool)
{
    OptionsSettings& settings = GetOptionsSettings();
    settings.uiDirection = OPTIONS_WRITE;
    settings.Exchange();
    delete s_pMenuSet;
    s_pMenuSet = nullptr;
    // Follows the deletion, so the panels are gone before the mouse regions are shut down.
    ShutdownMouseRegions();
    ResetRegions();
    return true;
}

bool OptionsScreenShutdown()
{
    delete s_pMenuSet;
    s_pMenuSet = nullptr;
    // The array goes after the menu set, whose panels were given addresses inside it.
    s_puiPageRegionSets.reset();
    return true;
}

// Null before initialisation, after shutdown and for a type out of range. The pointer stays good
// until shutdown.
UINT32* OptionsPageRegionSet(UINT32 uiPageType)
{
    if (!s_puiPageRegionSets || uiPageType >= OPTIONS_PAGE_TYPE_COUNT)
        return nullptr;
    return &s_puiPageRegionSets[uiPageType];
}

OptionsMenuSet* GetOptionsMenuSet()
{
    return s_pMenuSet;
}

INT32 OptionsLastMenu()
{
    return s_iLastMenu;
}
