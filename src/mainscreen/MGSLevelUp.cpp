/*
 * Keeps two rows of small buttons on the party portraits, with one panel per row and one button
 * per slot. The update functions decide from the party's state which buttons show, and the region
 * callbacks turn mouse events into button calls by working the slot out of the region number. A
 * level-up click passes its slot on through giLevelUpChar, a pressed condition button through
 * gpMGSV->iConditionPopup. The updates do nothing until the row has been created; each create
 * function destroys the old row first, so it can be called again.
 */
#include "mainscreen/MGSLevelUp.h"

#include <memory>

#include "combat/CombatSupport.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 NONE = -1;
constexpr INT32 IMAGE_LEVEL_UP = 167;
constexpr INT32 IMAGE_CONDITION_RIM = 168;
constexpr INT32 IMAGE_FIRST_CONDITION = 182;
constexpr INT32 IMAGE_FIRST_ENCHANTMENT = 201;
constexpr UINT32 FIRST_LEVEL_UP_REGION = 18;
constexpr UINT32 FIRST_CONDITION_REGION = 26;
constexpr UINT32 SET_LEVEL_UP = 5;
constexpr UINT32 SET_CONDITIONS = 6;
constexpr INT32 LEVEL_UP_SIZE = 18;
constexpr INT32 CONDITION_SIZE = 19;
constexpr INT32 ROW_STEP = 85;
// Members at this level or above get a message instead of the character screen: level 9 goes on to
// level up, level 10 does not.
constexpr UINT32 LEVEL_CAP = 10;
constexpr INT32 CHAR_GEN_SCREEN = 3;
constexpr INT32 CHAR_GEN_LEVEL_UP = 2;
constexpr INT32 TEXT_LEVEL_CAP = 350;
// Means that there is no icon to show. Zero could not serve for this, as it is KIND_CONDITION.
constexpr UINT8 KIND_NOTHING = 255;
constexpr UINT8 KIND_CONDITION = 0;
constexpr UINT8 KIND_ENCHANTMENT = 1;

// A condition button also draws the icon of what it shows.
class ConditionButton final : public TextButton
{
  public:
    // The region number is the base plus the slot, so slot 2 gets region 28.
    // ConditionRegionCallback subtracts the same base to find the slot again, so the two must stay
    // in step.
    ConditionButton(Panel* pPanel, INT32 iSlot, INT32 x, INT32 y)
        : TextButton(pPanel, static_cast<INT32>(FIRST_CONDITION_REGION) + iSlot, x, y,
                     x + CONDITION_SIZE, y + CONDITION_SIZE, IMAGE_CONDITION_RIM, 0, 0, 0, 1, 1,
                     NO_FRAME),
          iSlot(iSlot)
    {
    }

    void Draw(bool fForced) override
    {
        // The rim goes down first so that the icon, set two pixels in from the image position,
        // lies on top of it.
        TextButton::Draw(fForced);
        if (ubKind == KIND_NOTHING || !fVisible)
            return;
        INT32 x = 0;
        INT32 y = 0;
        ButtonGetImagePos(&x, &y);
        // Both kinds count from their own first image: condition 3 is image 185, enchantment 3 is
        // image 204.
        const INT32 iImage =
            static_cast<INT32>(uiNumber) +
            (ubKind == KIND_CONDITION ? IMAGE_FIRST_CONDITION : IMAGE_FIRST_ENCHANTMENT);
        BltVideoObjectEx(FRAME_BUFFER, iImage, 0, 0, x + 2, y + 2, BLT_TRANSPARENT, 0);
    }

    void OnMouseLeave(bool fRedrawPanel) override
    {
        TextButton::OnMouseLeave(fRedrawPanel);
        ClosePopup();
    }

    void OnLeftDown(bool fRedrawPanel) override
    {
        TextButton::OnLeftDown(fRedrawPanel);
        if (gpMGSV != nullptr)
        {
            // Takes the pop-up over for this slot, even if another slot had it.
            gpMGSV->iConditionPopup = iSlot;
            MGSSetDirty(DIRTY_VIEW);
        }
    }

    void OnLeftUp(bool fRedrawPanel) override
    {
        TextButton::OnLeftUp(fRedrawPanel);
        ClosePopup();
    }

    // Closes the pop-up only if it belongs to this slot, so that leaving one button can't shut the
    // pop-up of another. Closing also marks the portraits for redraw, which opening does not.
    void ClosePopup() const
    {
        if (gpMGSV == nullptr || gpMGSV->iConditionPopup != iSlot)
            return;
        gpMGSV->iConditionPopup = NONE;
        MGSSetDirty(DIRTY_VIEW | DIRTY_PORTRAITS);
    }

    // What the button shows, written by MGSUpdateConditionButtons before it makes the button
    // visible, because Draw leaves out the icon while the kind is KIND_NOTHING.
    UINT8 ubKind = KIND_NOTHING;
    UINT32 uiNumber = 0;
    INT32 iSlot;
};

std::unique_ptr<Panel> gpLevelButtonsPanel;
// Plain pointers to buttons made for the panel above. Nothing here deletes them one by one: the
// destroy function resets the panel and then nulls them, so other code tests for null before use.
TextButton* gpLevelButtons[MGS_SLOTS] = {};
// The slot of the last level-up button released after a press. It goes back to NONE when the
// pointer leaves that row's button or when the row is built or destroyed.
INT32 giLevelUpChar = NONE;
std::unique_ptr<Panel> gpConditionButtonsPanel;
ConditionButton* gpConditionButtons[MGS_SLOTS] = {};

INT32 ColumnX(INT32 iSlot, INT32 xLeft, INT32 xRight)
{
    return (iSlot & 1) ? xRight : xLeft;
}

// Slots run in pairs, even on the left and odd on the right. With yFirst 70, slots 2 and 3 share
// row 1 at y = 155, and ColumnX picks the side from the lowest bit.
INT32 RowY(INT32 iSlot, INT32 yFirst)
{
    return yFirst + ROW_STEP * (iSlot / 2);
}

bool MayLevel(INT32 iSlot)
{
    return CharCounterReached(iSlot) && gXStatus.RPC[iSlot].fLevelUpAvailable != 0;
}

void LevelUpClick()
{
    // The click handler takes no argument, so the slot comes from giLevelUpChar. It is checked
    // again here because it may be NONE, and an empty slot raises an assertion before the click is
    // dropped.
    const INT32 s = giLevelUpChar;
    if (s < 0 || s >= MGS_SLOTS)
        return;
    const PCRecord* pPC = OccupiedChar(s);
    if (pPC == nullptr)
    {
        srAssertFail("fCHAR_OCCUPIED(giLevelUpChar)", __FILE__, __LINE__, nullptr);
        return;
    }
    if (pPC->uiExpLevel < LEVEL_CAP)
    {
        // The character screen takes the record as a screen handle, as the
        // review screen hands it over.
        gNextScreen.iOperation = CHAR_GEN_LEVEL_UP;
        gNextScreen.uiParam2 = ScreenPointerHandle(PartyPC(s));
        SetPendingScreen(CHAR_GEN_SCREEN);
        return;
    }
    GetMainScreenServices().MGSMessageDialog(LookUpGameText(TEXT_LEVEL_CAP), 0);
}

bool LevelUpRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    // A region number below the base ends up negative after the cast and is turned away by the
    // range check, as is one past the last slot.
    const INT32 s = static_cast<INT32>(RegionNumber(pRegion) - FIRST_LEVEL_UP_REGION);
    if (pEvent == nullptr || s < 0 || s >= MGS_SLOTS || gpLevelButtons[s] == nullptr)
        return false;
    TextButton* pButton = gpLevelButtons[s];
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pButton->OnLeftDown(false);
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        if (pRegion->flags & REGION_LEFT_HELD)
        {
            // The slot has to be stored before the button gets the release, because LevelUpClick
            // reads it from here. A release without an earlier press on this region is swallowed
            // without a click.
            giLevelUpChar = s;
            pButton->OnLeftUp(false);
            pRegion->flags &= ~REGION_LEFT_HELD;
        }
        return true;
    case MOUSE_POS:
        if (pRegion->flags & REGION_LEAVING)
        {
            giLevelUpChar = NONE;
            pButton->OnMouseLeave(false);
        }
        else if (pRegion->flags & REGION_ENTERING)
            pButton->OnMouseEnter(false);
        return true;
    default:
        return true;
    }
}

bool ConditionRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    const INT32 s = static_cast<INT32>(RegionNumber(pRegion) - FIRST_CONDITION_REGION);
    if (pEvent == nullptr || s < 0 || s >= MGS_SLOTS || gpConditionButtons[s] == nullptr)
        return false;
    ConditionButton* pButton = gpConditionButtons[s];
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        pButton->OnLeftDown(false);
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        // The release is passed on without asking whether the press began here. That does no harm
        // to other slots, since ClosePopup acts only on its own.
        pButton->OnLeftUp(false);
        pRegion->flags &= ~REGION_LEFT_HELD;
        return true;
    case MOUSE_POS:
        if (pRegion->flags & REGION_LEAVING)
            pButton->OnMouseLeave(false);
        else if (pRegion->flags & REGION_ENTERING)
            pButton->OnMouseEnter(false);
        return true;
    default:
        return true;
    }
}

void CloseConditionPopupOf(INT32 iSlot)
{
    if (gpMGSV != nullptr && gpMGSV->iConditionPopup == iSlot)
    {
        gpMGSV->iConditionPopup = NONE;
        MGSSetDirty(DIRTY_VIEW | DIRTY_PORTRAITS);
    }
}

// A portrait counts as tucked in when the layout is not the portrait layout and this slot's
// portrait has not slid out. Without gpMGSV the answer is false.
bool Tucked(INT32 iSlot)
{
    return gpMGSV != nullptr && gpMGSV->uiLayout != LAYOUT_PORTRAITS &&
           !gpMGSV->fPortraitSlidOut[iSlot];
}

// Acts only when the visibility really changes, so the update functions can call it over and over
// without causing a redraw each time.
void ShowButton(TextButton* pButton, bool fShow)
{
    if (pButton->fVisible != (fShow ? 1 : 0))
    {
        pButton->ButtonEnable(fShow);
        pButton->ButtonRedraw(false);
    }
}
} // namespace

void MGSCreateLevelUpButtons()
{
    MGSDestroyLevelUpButtons();
    gpLevelButtonsPanel = std::make_unique<Panel>(0, 0, 640, 480, NO_IMAGE, 0, 0);
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        const INT32 x = ColumnX(s, 25, 596);
        const INT32 y = RowY(s, 70);
        auto* pButton = new TextButton(
            gpLevelButtonsPanel.get(), static_cast<INT32>(FIRST_LEVEL_UP_REGION) + s, x, y,
            x + LEVEL_UP_SIZE, y + LEVEL_UP_SIZE, IMAGE_LEVEL_UP, 0, 0, 2, 1, 4, 3);
        pButton->pfnClick = LevelUpClick;
        SetRegionCallback(FIRST_LEVEL_UP_REGION + static_cast<UINT32>(s), LevelUpRegionCallback,
                          static_cast<UINT16>(s));
        // Buttons start hidden; MGSUpdateLevelUpButtons shows those whose member may level.
        pButton->ButtonEnable(false);
        gpLevelButtons[s] = pButton;
    }
    giLevelUpChar = NONE;
    gpLevelButtonsPanel->PanelEnable(true);
}

void MGSDestroyLevelUpButtons()
{
    gpLevelButtonsPanel.reset();
    for (TextButton*& pButton : gpLevelButtons)
        pButton = nullptr;
    giLevelUpChar = NONE;
}

void MGSCreateConditionButtons()
{
    MGSDestroyConditionButtons();
    gpConditionButtonsPanel = std::make_unique<Panel>(0, 0, 640, 480, NO_IMAGE, 0, 0);
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        auto* pButton =
            new ConditionButton(gpConditionButtonsPanel.get(), s, ColumnX(s, 23, 598), RowY(s, 19));
        SetRegionCallback(FIRST_CONDITION_REGION + static_cast<UINT32>(s), ConditionRegionCallback,
                          static_cast<UINT16>(s));
        pButton->ButtonEnable(false);
        gpConditionButtons[s] = pButton;
    }
    // The new row starts with its regions and its panel off, and needs
    // MGSShowConditionButtons(true) to come to life.
    DisableRegionSet(SET_CONDITIONS);
    gpConditionButtonsPanel->PanelEnable(false);
    // A pop-up left open from the old row would have no pressed button to close it, so it is
    // closed here.
    if (gpMGSV != nullptr && gpMGSV->iConditionPopup != NONE)
        CloseConditionPopupOf(gpMGSV->iConditionPopup);
}

void MGSDestroyConditionButtons()
{
    gpConditionButtonsPanel.reset();
    for (ConditionButton*& pButton : gpConditionButtons)
        pButton = nullptr;
}

void MGSUpdateLevelUpButtons()
{
    if (gpLevelButtonsPanel == nullptr)
        return;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        if (gpLevelButtons[s] != nullptr)
        {
            const bool fShow = !gXStatus.fNPCInteractionMode && MayLevel(s);
            // A button about to appear marks the whole panel dirty, and this must be asked before
            // ShowButton changes fVisible.
            if (fShow && !gpLevelButtons[s]->fVisible)
                gpLevelButtonsPanel->PanelAddDirtyRect(nullptr);
            ShowButton(gpLevelButtons[s], fShow);
        }
    gpLevelButtonsPanel->PanelDraw();
}

void MGSUpdateLevelUpRegions()
{
    EnableRegionSet(SET_LEVEL_UP);
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        const UINT32 uiRegion = FIRST_LEVEL_UP_REGION + static_cast<UINT32>(s);
        if (MayLevel(s))
            EnableRegion(uiRegion);
        else
            DisableRegion(uiRegion);
    }
}

void MGSHideLevelUpButtons()
{
    DisableRegionSet(SET_LEVEL_UP);
    for (TextButton* pButton : gpLevelButtons)
        if (pButton != nullptr)
            ShowButton(pButton, false);
}

void MGSRedrawLevelUpButton(INT32 iSlot)
{
    if (iSlot >= 0 && iSlot < MGS_SLOTS && gpLevelButtons[iSlot] != nullptr &&
        OccupiedChar(iSlot) != nullptr)
        gpLevelButtons[iSlot]->ButtonRedraw(false);
}

void MGSRedrawLevelUpPanel()
{
    if (gpLevelButtonsPanel != nullptr && !gXStatus.fCombatMode)
    {
        gpLevelButtonsPanel->PanelAddDirtyRect(nullptr);
        gpLevelButtonsPanel->PanelDraw();
    }
}

void MGSShowConditionButtons(bool fShow)
{
    if (gpConditionButtonsPanel == nullptr)
        return;
    if (fShow)
    {
        // The condition row belongs to the wide layouts only; showing it in the portrait layout
        // trips this assertion.
        SR_ASSERT(gConfig.uiCurrentLayout != LAYOUT_PORTRAITS &&
                  "gConfig.uiCurrentLayout != LAYOUT_NORMAL");
        EnableRegionSet(SET_CONDITIONS);
        gpConditionButtonsPanel->PanelEnable(true);
        return;
    }
    DisableRegionSet(SET_CONDITIONS);
    gpConditionButtonsPanel->PanelEnable(false);
}

// Works out what each slot should show and changes the button only where that differs. A condition
// beats an enchantment: with condition 4 and enchantment 7 the button shows image 186, and once
// the condition is 0 it shows image 208. Empty slots, portraits that are not tucked in and the
// slot with the open action panel show nothing.
void MGSUpdateConditionButtons()
{
    if (gpConditionButtonsPanel == nullptr || gpMGSV == nullptr)
        return;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        ConditionButton* pButton = gpConditionButtons[s];
        if (pButton == nullptr)
            continue;
        const PCRecord* pPC = OccupiedChar(s);
        const bool fPanelOpen = gpMGSV->fActionPanelShown && gpMGSV->iActionPanelSlot == s;
        UINT8 ubKind = KIND_NOTHING;
        UINT32 uiNumber = 0;
        if (pPC != nullptr && Tucked(s) && !fPanelOpen)
        {
            if (pPC->uiWorstCondition != 0)
            {
                ubKind = KIND_CONDITION;
                uiNumber = pPC->uiWorstCondition;
            }
            else if (pPC->uiTopEnchantment != 0)
            {
                ubKind = KIND_ENCHANTMENT;
                uiNumber = pPC->uiTopEnchantment;
            }
        }
        if (ubKind != KIND_NOTHING)
        {
            // Kind and number are compared together, since condition 3 and enchantment 3 share a
            // number but not an image.
            if (ubKind != pButton->ubKind || uiNumber != pButton->uiNumber)
            {
                pButton->ubKind = ubKind;
                pButton->uiNumber = uiNumber;
                pButton->ButtonRedraw(false);
            }
            ShowButton(pButton, true);
            continue;
        }
        if (pButton->fVisible)
        {
            ShowButton(pButton, false);
            // The hidden button's pixels are wiped only while the portrait is still tucked in and
            // no subscreen fills the panel; otherwise something else may be drawn at that place.
            if (Tucked(s) && !MGSSubscreenInPanel())
                ClearFrameBufferRect(pButton->x1, pButton->y1, pButton->x2, pButton->y2);
            CloseConditionPopupOf(s);
        }
        // Resetting the kind makes the next icon count as a change, so it gets its redraw even if
        // it is the same one as before.
        pButton->ubKind = KIND_NOTHING;
    }
    gpConditionButtonsPanel->PanelDraw();
}

bool MGSLevelUpButtonShown(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < MGS_SLOTS && gpLevelButtons[iSlot] != nullptr &&
           gpLevelButtons[iSlot]->fVisible != 0;
}

INT32 MGSLevelUpChar()
{
    return giLevelUpChar;
}

bool MGSConditionButtonShown(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < MGS_SLOTS && gpConditionButtons[iSlot] != nullptr &&
           gpConditionButtons[iSlot]->fVisible != 0;
}

// A hidden button reports KIND_NOTHING, whatever kind it still stores.
UINT8 MGSConditionButtonKind(INT32 iSlot)
{
    return MGSConditionButtonShown(iSlot) ? gpConditionButtons[iSlot]->ubKind : KIND_NOTHING;
}

UINT32 MGSConditionButtonNumber(INT32 iSlot)
{
    return MGSConditionButtonShown(iSlot) ? gpConditionButtons[iSlot]->uiNumber : 0;
}
