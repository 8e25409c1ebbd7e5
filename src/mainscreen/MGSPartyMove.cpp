/*
 * Runs the small combat panel that shows a party move as a bar with a button to finish or cancel
 * it, and charges the members stamina for the distance covered. Opening builds the panel, its
 * label and both buttons in the shared gMove. A draw then chooses button, bar, text and sprite
 * from the combat and screen state, and notes what it showed for MGSPartyMovePanelView. Mouse
 * events reach the buttons through their region callback, and closing frees the controls. The
 * fatigue code does not need the panel: it works from distances and keeps each member's remainder
 * in gStatus.XChar.
 */
#include "mainscreen/MGSPartyMove.h"

#include <memory>

#include "combat/Combat.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatSupport.h"
#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Blitters.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "sr/srAssert.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 PANEL_X1 = 177;
constexpr INT32 PANEL_Y1 = 319;
constexpr INT32 PANEL_X2 = 463;
constexpr INT32 PANEL_Y2 = 339;
constexpr INT32 IMAGE_PANEL = 147;
constexpr INT32 IMAGE_BUTTON = 148;
constexpr INT32 IMAGE_END_SPRITE = 149;
constexpr INT32 IMAGE_BAR = 150;
constexpr ControlRect LABEL_RECT = {195, 319, 441, 339};
constexpr INT32 BUTTON_X1 = 266;
constexpr INT32 BUTTON_X2 = 286;
constexpr INT32 BUTTON_Y2 = 20;
constexpr INT32 FRAME_NORMAL = 4;
constexpr INT32 FRAME_HOVER = 5;
constexpr INT32 FRAME_PRESSED = 6;
constexpr INT32 FRAME_DISABLED = 7;
constexpr INT32 LABEL_SHADE = 4;
constexpr INT32 SCREEN_BOTTOM = 480;

// The bar runs from x 195 (empty) to 441 (full).
constexpr INT32 BAR_RIGHT = 441;
// Must equal BAR_RIGHT less the left edge of LABEL_RECT, 441 - 195, because the bar image is drawn
// from that edge.
constexpr INT32 BAR_WIDTH = 246;
constexpr INT32 BAR_Y = 324;
constexpr INT32 SPRITE_Y = 322;
constexpr INT32 SPRITE_LEFT = 15;
constexpr INT32 SPRITE_BOTTOM = 336;
constexpr INT32 SPRITE_FRAMES = 12;
// A sprite frame is the speed offset plus the base of its kind plus the counter, 0 to 11. Fast
// frames thus fill 0 to 35 and slow ones 36 to 71: a slow halted sprite at counter 5 is frame 36 +
// 12 + 5 = 53.
constexpr INT32 SPRITE_BASE_PENDING = 24;
constexpr INT32 SPRITE_BASE_HALTED = 12;
constexpr INT32 SPRITE_FAST_OFFSET = 0;
constexpr INT32 SPRITE_SLOW_OFFSET = 36;
constexpr UINT32 SPRITE_FAST_MS = 50;
constexpr UINT32 SPRITE_SLOW_MS = 90;

constexpr UINT32 TEXT_RUN_QUEUED = 1915;
constexpr UINT32 TEXT_MOVE_QUEUED = 1916;
constexpr UINT32 TEXT_HALTED = 1917;
constexpr UINT32 TEXT_READY = 1918;

// The values double as frame numbers of IMAGE_BAR, so they must keep to the order of its frames.
enum SpriteKind : INT32
{
    SPRITE_PENDING = 0,
    SPRITE_MOVING = 1,
    SPRITE_HALTED = 2,
};

// Fatigue: the weighted distance a member walks before losing a point.
constexpr float FATIGUE_STEP = 2500.0f;
// The inverse of FATIGUE_STEP, 1 / 2500. Change the two together, or the points charged no longer
// match the distance taken off the remainder.
constexpr float FATIGUE_PER_UNIT = 0.0004f;
constexpr float COMBAT_FACTOR = 2.0f;
constexpr float DISEASE_FACTOR = 1.5f;
constexpr float WALK_SHARE = 0.5f;
constexpr UINT32 CONDITION_DISEASED = 2;
constexpr UINT32 WORST_TIRES = 15;
// Indexed by load category. No entry may be 0, as LoadFatigueFactor returns 0 for a category
// outside the table.
constexpr float LOAD_FACTORS[] = {1.0f, 1.25f, 1.5f, 2.0f, 3.0f};
constexpr UINT32 LOAD_CATEGORIES = sizeof(LOAD_FACTORS) / sizeof(LOAD_FACTORS[0]);

// A non-null pPanel is what counts as built; the label and both buttons are made and freed with
// it. The sprite counter and the values of the last draw outlive the panel.
struct MovePanel
{
    std::unique_ptr<Panel> pPanel;
    std::unique_ptr<TextLabel> pLabel;
    TextButton* pFinish = nullptr; // owned by the panel
    TextButton* pCancel = nullptr;
    INT32 iSpriteCounter = 0;
    UINT32 uiSpriteTime = 0;
    // What the last draw showed.
    const char16_t* wzShown = nullptr;
    INT32 iBarX = BAR_RIGHT - BAR_WIDTH;
    INT32 iSpriteFrame = 0;
};
MovePanel gMove;

bool PanelBuilt()
{
    return gMove.pPanel != nullptr;
}

TextButton* MakeButton(UINT32 uiRegion)
{
    // Both buttons are built on the same rectangle, so only one of them should be visible at a
    // time; ShowButton sees to that.
    auto* pButton = new TextButton(gMove.pPanel.get(), static_cast<INT32>(uiRegion), BUTTON_X1, 0,
                                   BUTTON_X2, BUTTON_Y2, IMAGE_BUTTON, 0, FRAME_NORMAL,
                                   FRAME_PRESSED, FRAME_HOVER, FRAME_PRESSED, FRAME_DISABLED);
    // The offset from REGION_FINISH_MOVE comes back in the callback as the region's user value: 0
    // means the finish button, anything else the cancel button.
    SetRegionCallback(uiRegion, MGSMovementButtonCallback,
                      static_cast<UINT16>(uiRegion - REGION_FINISH_MOVE));
    SetRegionOwner(uiRegion, gMove.pPanel.get());
    return pButton;
}

void FreePanel()
{
    // Cleared along with the panel because MGSSetFinishMoveEnabled tests pFinish alone, and a
    // stale pointer would lead it to a deleted button.
    gMove.pFinish = gMove.pCancel = nullptr;
    gMove.pPanel.reset(); // deletes the buttons it lists
    gMove.pLabel.reset();
}

bool CombatRunning()
{
    return gpCombat != nullptr && gpCombat->fRoundInProgress != 0;
}

bool PartyActionBegun()
{
    return gpCombat != nullptr && gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED;
}

// Shows one of the two buttons and hides the other.
void ShowButton(TextButton* pShown, TextButton* pHidden)
{
    // Only the change from hidden to shown asks for a redraw, so the draw routine can call this
    // each time without making the button dirty again.
    if (!pShown->fVisible)
    {
        pShown->ButtonEnable(true);
        pShown->ControlRedraw(false);
    }
    pHidden->ButtonEnable(false);
}

void RedrawOpenPopup()
{
    const MGSVars& v = *gpMGSV;
    // The position in this array is the kind number that MGSRedrawPopup receives, so the order
    // matters. The first open pop-up is redrawn and the search ends there.
    const INT32 aiPopups[] = {v.iConditionPopup, v.iEnchantmentPopup, v.iVitalsPopup,
                              v.iStatusPopup};
    for (INT32 iKind = 0; iKind < 4; ++iKind)
        if (aiPopups[iKind] != NO_SLOT)
        {
            MGSRedrawPopup(iKind, aiPopups[iKind]);
            return;
        }
}

// The party action whose pace the end sprite shows.
UINT32 ShownAction()
{
    // The next action is shown only when one is pending and either no round is running or the
    // party's action in it has begun. Otherwise the current action counts. gpCombat must not be
    // null here, which the draw routine makes sure of before it gets this far.
    if (!PartyActionPending() || (CombatRunning() && !PartyActionBegun()))
        return gpCombat->uiCurrentPartyAction;
    return gpCombat->uiNextPartyAction;
}

// Runs the animation on every call but paints only with fDraw set. The counter advances for a
// moving sprite alone, so a pending or halted one holds its pose.
void DrawEndSprite(INT32 x, INT32 iKind, bool fDraw, const char16_t* wzText)
{
    INT32 iBase = 0;
    bool fDue = false;
    if (iKind == SPRITE_PENDING)
        iBase = SPRITE_BASE_PENDING;
    else if (iKind == SPRITE_HALTED)
        iBase = SPRITE_BASE_HALTED;
    else if (ClockRemaining(gMove.uiSpriteTime) == 0)
    {
        gMove.iSpriteCounter = (gMove.iSpriteCounter + 1) % SPRITE_FRAMES;
        fDue = true;
    }
    const bool fFast = ShownAction() == PARTY_ACTION_MOVE_FAST;
    const INT32 iOffset = fFast ? SPRITE_FAST_OFFSET : SPRITE_SLOW_OFFSET;
    // Pending and halted sprites restart the timer on each call, so once the party moves again the
    // sprite waits a full interval from the last such call before it steps.
    if (iKind != SPRITE_MOVING || fDue)
        gMove.uiSpriteTime = ClockAfter(fFast ? SPRITE_FAST_MS : SPRITE_SLOW_MS);
    gMove.iSpriteFrame = iOffset + gMove.iSpriteCounter + iBase;
    if (fDraw)
    {
        BltVideoObject(FRAME_BUFFER, IMAGE_END_SPRITE, 0, gMove.iSpriteFrame, x - SPRITE_LEFT,
                       SPRITE_Y, BLT_TRANSPARENT, 0);
        InvalidateScreenRect(x - SPRITE_LEFT, SPRITE_Y, x - 1, SPRITE_BOTTOM, 0);
        if (wzText != nullptr)
        {
            gMove.pLabel->LabelSetText(wzText, giGameFonts[FONT_KAR_TEXT]);
            gMove.pLabel->LabelDraw(0, true, FRAME_BUFFER);
        }
    }
    else if (fDue)
    {
        // A step that falls due while nothing is being painted asks for a redraw. Without this the
        // animation would stand still on a panel with no other change.
        InvalidateMovementPanel();
    }
}
} // namespace

float LoadFatigueFactor(UINT32 uiLoadCategory)
{
    return uiLoadCategory < LOAD_CATEGORIES ? LOAD_FACTORS[uiLoadCategory] : 0.0f;
}

bool MGSOpenPartyMovementPanel()
{
    gMove.iSpriteCounter = 0;
    // Opening again while a panel exists replaces it, so the old controls must go first.
    FreePanel();
    gMove.pPanel =
        std::make_unique<Panel>(PANEL_X1, PANEL_Y1, PANEL_X2, PANEL_Y2, IMAGE_PANEL, 0, 0);
    gMove.pLabel = std::make_unique<TextLabel>();
    gMove.pLabel->LabelInit(LABEL_RECT, nullptr, giGameFonts[FONT_KAR_TEXT],
                            LABEL_CENTRE | LABEL_VCENTRE, LABEL_SHADE);
    gMove.pFinish = MakeButton(REGION_FINISH_MOVE);
    gMove.pCancel = MakeButton(REGION_CANCEL_MOVE);
    gMove.pFinish->pfnClick = FinishPartyMove;
    gMove.pCancel->pfnClick = CancelPartyMove;
    EnableRegionSet(SET_PARTY_MOVE);
    gMove.pPanel->PanelEnable(true);
    // Both buttons start hidden; MGSRefreshMovementButtons or the next draw shows the one that
    // fits.
    gMove.pFinish->ButtonEnable(false);
    gMove.pCancel->ButtonEnable(false);
    gMGSModes.fPartyMovePanelOpen = 1;
    if (gpMGSV != nullptr)
        gpMGSV->iPartyMovementPercent = gpMGSV->iPartyMovementPercent2 = 100;
    InvalidateMovementPanel();
    return true;
}

void MGSClosePartyMovementPanel()
{
    // With another screen current, nothing is cleared or invalidated, so closing the panel does
    // not paint over that screen.
    if (MGSIsCurrent())
    {
        ClearFrameBufferRect(PANEL_X1, PANEL_Y1, PANEL_X2, PANEL_Y2);
        InvalidateScreenRect(PANEL_X1, PANEL_Y1, PANEL_X2, PANEL_Y2, 0);
        MGSSetDirty(DIRTY_VIEW);
    }
    DisableRegionSet(SET_PARTY_MOVE);
    FreePanel();
    gMGSModes.fPartyMovePanelOpen = 0;
}

void MGSRefreshMovementButtons()
{
    if (!PanelBuilt())
        return;
    EnableRegionSet(SET_PARTY_MOVE);
    if (PartyActionPending())
        ShowButton(gMove.pCancel, gMove.pFinish);
    else
        ShowButton(gMove.pFinish, gMove.pCancel);
}

void MGSDisableMovementPanel()
{
    // Turns off the regions only. The panel stays built, and MGSRefreshMovementButtons turns the
    // regions on again.
    DisableRegionSet(SET_PARTY_MOVE);
}

void InvalidateMovementPanel()
{
    if (PanelBuilt())
        gMove.pPanel->PanelAddDirtyRect(nullptr);
}

void MGSSetFinishMoveEnabled(bool fEnabled)
{
    // The state lives in the button, so it is lost when the panel closes and has to be set again
    // on a new one.
    if (gMove.pFinish != nullptr)
        gMove.pFinish->SetEnabled(fEnabled);
}

void MGSDrawPartyMovementPanel()
{
    if (!PanelBuilt() || gpMGSV == nullptr)
        return;
    const bool fCurrent = gpCombat != nullptr &&
                          gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE &&
                          gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_FINISHED;
    const bool fNext = gpCombat != nullptr && gpCombat->uiNextPartyAction != PARTY_ACTION_NONE;
    SR_ASSERT(gXStatus.fCombatMode);
    SR_ASSERT(fCurrent || fNext);
    // Repeats the asserted conditions so the routine also leaves if execution goes on after a
    // failed assertion. Past this point gpCombat is known to be non-null, since fCurrent and fNext
    // both require it.
    if (!gXStatus.fCombatMode || !(fCurrent || fNext))
        return;
    Panel& panel = *gMove.pPanel;
    // Taken before PanelDraw, which may settle these flags. The bar, sprite and text lie on the
    // panel and have to be painted again after its background.
    const bool fDraw =
        panel.fVisible && (panel.fWholeDirty || panel.fDirty || panel.fChildrenDirty);
    const bool fPending = PartyActionPending();
    if (fPending)
    {
        ShowButton(gMove.pCancel, gMove.pFinish);
        gMove.pCancel->SetEnabled(gpCombat->fOrdersOpen != 0);
    }
    else
    {
        ShowButton(gMove.pFinish, gMove.pCancel);
    }
    panel.PanelDraw();

    const INT32 iPercent = gpMGSV->iPartyMovementPercent;
    // At 100 percent x is 195 and the whole bar shows. At 25 percent it is 441 - 6150 / 100 = 380,
    // leaving only the right-hand part.
    const INT32 x = BAR_RIGHT - iPercent * BAR_WIDTH / 100;
    const char16_t* wzText = nullptr;
    INT32 iKind = SPRITE_PENDING;
    if (fPending)
    {
        // The same choice as in ShownAction, so the text and the sprite's pace speak of the same
        // action.
        const UINT32 uiAction = !CombatRunning() || PartyActionBegun()
                                    ? gpCombat->uiNextPartyAction
                                    : gpCombat->uiCurrentPartyAction;
        wzText = GameTextOrEmpty(uiAction == PARTY_ACTION_MOVE_FAST ? TEXT_RUN_QUEUED
                                                                    : TEXT_MOVE_QUEUED);
    }
    else if (IsPartyMovementHalted())
    {
        wzText = GameTextOrEmpty(TEXT_HALTED);
        iKind = SPRITE_HALTED;
    }
    else
    {
        // While the party is on its way the text is null, and DrawEndSprite then leaves the label
        // out.
        wzText = iPercent == 100 ? GameTextOrEmpty(TEXT_READY) : nullptr;
        iKind = SPRITE_MOVING;
    }
    gMove.wzShown = wzText;
    gMove.iBarX = x;
    if (fDraw)
    {
        ClipRect saved;
        GetClipRect(&saved);
        // The image is always placed at the bar's left edge and the clip rectangle cuts off what
        // lies left of x. The former rectangle must be put back, or later drawing would be cut as
        // well.
        const ClipRect bar = {x, 0, BAR_RIGHT, SCREEN_BOTTOM};
        SetClipRect(&bar);
        BltVideoObject(FRAME_BUFFER, IMAGE_BAR, 0, iKind, LABEL_RECT.x1, BAR_Y, BLT_TRANSPARENT, 0);
        SetClipRect(&saved);
    }
    // Called even when nothing is painted, because the sprite's timer and counter are run in
    // there.
    DrawEndSprite(x, iKind, fDraw, wzText);
    if (fDraw)
        RedrawOpenPopup();
}

bool MGSMovementButtonCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!gMGSModes.fPartyMovePanelOpen || !PanelBuilt() || pEvent == nullptr || pRegion == nullptr)
        return false;
    TextButton* pButton = pRegion->uiUserValue == 0 ? gMove.pFinish : gMove.pCancel;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
    case LEFT_BUTTON_REPEAT:
        pButton->OnLeftDown(false);
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        // The click may close the panel and delete the button.
        pRegion->flags &= ~REGION_LEFT_HELD;
        pButton->OnLeftUp(false);
        return true;
    case MOUSE_POS:
        // An event that carries both flags counts as leaving. Plain movement inside the button
        // returns false, as not handled.
        if (pRegion->flags & REGION_LEAVING)
        {
            pButton->OnMouseLeave(false);
            return true;
        }
        if (pRegion->flags & REGION_ENTERING)
        {
            pButton->OnMouseEnter(false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool MGSPartyMovePanelView(PartyMovePanelView* pView)
{
    if (!PanelBuilt() || pView == nullptr)
        return false;
    *pView = {gMove.wzShown, gMove.iBarX, gMove.iSpriteFrame, gMove.pFinish->fVisible != 0,
              gMove.pCancel->fVisible != 0};
    return true;
}

// The outputs are written even when the party has not moved, and either pointer may be null.
bool HandlePartyMovement(float* pflDistance1, float* pflDistance2)
{
    float d1 = 0.0f;
    float d2 = 0.0f;
    const bool fMoved = TakePartyDistances(&d1, &d2);
    if (pflDistance1 != nullptr)
        *pflDistance1 = d1;
    if (pflDistance2 != nullptr)
        *pflDistance2 = d2;
    if (!fMoved)
        return false;
    FatiguePartyForDistances(d1, d2);
    return true;
}

void FatiguePartyForDistances(float d1, float d2)
{
    const bool fCombat = gXStatus.fCombatMode != 0;
    for (INT32 s = 0; s < PARTY_SLOTS; ++s)
    {
        PCRecord* pPC = OccupiedChar(s);
        // Members skipped here keep the remainder they had, so it counts again once they can tire.
        if (pPC == nullptr || pPC->uiStamina == 0 || pPC->uiWorstCondition >= WORST_TIRES)
            continue;
        // d2 counts in full, d1 by half and only in search mode or combat. With d1 = 1000 and d2 =
        // 2000 the amount is 2500 in combat and 2000 outside it without searching.
        float flAmount = d2;
        if (gStatus.fSearchMode || fCombat)
            flAmount += WALK_SHARE * d1;
        float flFactor = LoadFatigueFactor(pPC->uiLoadCategory);
        if (flFactor == 0.0f)
        {
            // The character rules keep the category in 0 to 4: anything else
            // is a broken record, not a weightless member.
            srAssertFail("FALSE", "MainGameScreen", __LINE__,
                         "HandlePartyMovement: ERROR - Invalid load category");
            continue;
        }
        // The factors multiply: a diseased member of load category 2 in combat has 1.5 * 2 * 1.5 =
        // 4.5.
        if (fCombat)
            flFactor *= COMBAT_FACTOR;
        if (CharHasCondition(pPC, CONDITION_DISEASED))
            flFactor *= DISEASE_FACTOR;
        XCharRecord& x = gStatus.XChar[s];
        float flAccumulated = x.flMoveFatigue + flFactor * flAmount;
        // A remainder of 400 plus 4.5 * 2500 makes 11650. Times 0.0004 that is 4.66, cut to 4
        // points, and 11650 - 10000 = 1650 is carried over to the next call. Exactly 2500 does not
        // yet cost a point.
        if (flAccumulated > FATIGUE_STEP)
        {
            const UINT32 uiLost = static_cast<UINT32>(flAccumulated * FATIGUE_PER_UNIT);
            FatigueCharacter(s, uiLost, false, nullptr);
            flAccumulated -= FATIGUE_STEP * static_cast<float>(uiLost);
        }
        x.flMoveFatigue = flAccumulated;
    }
}
