/*
 * Runs the party's walk inside a combat round: a move gets a distance allowance and a phase, is
 * used up as the party walks, and at its end decides which members may still act. The start
 * functions set the allowance and open the panel, StartCombatPartyAction begins the walk,
 * CombatPartyMoveStep adds distance until the share left reaches 0, and FinishPartyMove closes the
 * action. The state is split between gPanel (distance walked, share left), gpCombat (action,
 * status, phases) and gXStatus (mode, allowance). The allowance must be set before a share is
 * computed, because the share divides by it.
 */
#include "combat/CombatPartyMove.h"

#include <algorithm>
#include <cmath>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSupport.h"
#include "combat/MonsterAI.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyMovement.h"

namespace
{
// During a walk iPercent is derived from flWalked and the allowance, so change the distance and
// recompute instead of setting the percentage alone.
PartyMovePanel gPanel;

constexpr UINT32 WORST_CAN_ACT = 15;
constexpr UINT32 COND_GONE = 19;
// Used twice: it stretches the allowance from 10000 to 15000, and it makes the used share of a
// fast move cost more when the chance of still acting is worked out.
constexpr float FAST_MOVE_FACTOR = 1.5f;
constexpr float ALLOWANCE_UNITS = 10000.0f;
constexpr UINT32 SPEED_RATE_FACTOR = 10;
constexpr INT32 PHASE_ROLL_RANGE = 4;
constexpr INT32 PHASE_VALUE_MAX = 90;
// With the value held in -10..89, the phase 90 - value stays within 1 (90 - 89) and 100 (90 + 10).
constexpr INT32 PHASE_VALUE_LOW = -10;
constexpr INT32 PHASE_VALUE_HIGH = 89;
constexpr UINT32 MOVE_TIMER_MS = 1000;
constexpr UINT32 DRAIN_DELAY_DIVISOR = 200;
constexpr UINT32 DRAIN_STEPS_MIN = 10;
constexpr UINT32 DRAIN_STEPS_MAX = 60;

constexpr UINT32 TEXT_MOVE_STARTS = 539;
constexpr UINT32 TEXT_MOVE_INTERRUPTED = 540;
constexpr UINT32 TEXT_MOVE_RESUMES = 541;
constexpr INT32 MOVE_MESSAGE_BUFFER = 8;

bool IsMove(UINT32 uiAction)
{
    return uiAction == PARTY_ACTION_MOVE || uiAction == PARTY_ACTION_MOVE_FAST;
}

// Non-zero lets the bar of an idle party drain on a timer; at 0 only walked distance lowers it.
bool Continuous()
{
    return gConfig.fCombatPause != 0;
}

void PrintText(UINT32 uiText, INT32 iBuffer = -1)
{
    PrintCombatMessage(GameTextOrEmpty(uiText), iBuffer);
}

// Null while no main screen is registered; callers then still update the panel's state and only
// leave out the drawing.
MainScreenServices* Screen()
{
    return IsMainScreenServicesRegistered() ? &GetMainScreenServices() : nullptr;
}

// The main game screen draws the panel; its bar follows the share kept here.
void RedrawBar()
{
    gPanel.iDrawnPercent = gPanel.iPercent;
    if (MainScreenServices* pScreen = Screen(); pScreen != nullptr && gPanel.fOpen)
        pScreen->MGSSetPartyMovementPercent(gPanel.iPercent);
}

void OpenPanel()
{
    // Only a closed panel is opened on the screen; one already open just gets its buttons and bar
    // refreshed.
    const bool fWasOpen = gPanel.fOpen;
    gPanel.fOpen = true;
    MainScreenServices* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    if (!fWasOpen && !pScreen->MGSOpenPartyMovementPanel())
    {
        // A screen that refuses leaves the flag down, so the next OpenPanel tries again from the
        // closed state.
        pScreen->MGSClosePartyMovementPanel();
        gPanel.fOpen = false;
        return;
    }
    pScreen->MGSRefreshMovementButtons();
    pScreen->MGSSetPartyMovementPercent(gPanel.iPercent);
}

void SetPercentFromWalked()
{
    SR_ASSERT(gXStatus.flPartyMoveDistLimit > 0.0f);
    // Written as a negation so that a NaN allowance fails too. The resulting 0 percent makes
    // CombatPartyMoveStep finish the move.
    if (!(gXStatus.flPartyMoveDistLimit > 0.0f))
    {
        gPanel.iPercent = 0;
        return;
    }
    // For an allowance of 15000 with 6000 walked this gives 100 - 40 = 60. Rounding means the bar
    // reaches 0 once less than half a percent is left, and the clamp absorbs a walk past the
    // allowance.
    const float flLeft = 100.0f - gPanel.flWalked * 100.0f / gXStatus.flPartyMoveDistLimit;
    const INT32 iPercent = std::clamp(INT32(std::lround(flLeft)), 0, 100);
    if (iPercent != gPanel.iPercent)
    {
        gPanel.iPercent = iPercent;
        RedrawBar();
    }
    // Restarted by every walked distance and every drain step, so an idle party loses at most one
    // step per MOVE_TIMER_MS.
    if (Continuous())
        gpCombat->uiPartyMoveTime = GetTickCount32() + MOVE_TIMER_MS;
}

bool MemberActsInRound(INT32 iSlot)
{
    return CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_ACT);
}
} // namespace

const PartyMovePanel& CombatPartyMovePanel()
{
    return gPanel;
}

void ClearPartyMovementPanelFlags()
{
    gXStatus.fPartyMovementMode = 0;
    gXStatus.flPartyMoveDistLimit = 0.0f;
    gPanel = PartyMovePanel{};
}

// Each rate times 10 is cut to a byte before its percentage is added: a rate of 25 gives 250, but
// 26 gives 260 - 256 = 4. The mean is rounded down, and on false the output is left unwritten.
bool AverageMoveSpeedOf(const MemberMoveValues* pValues, UINT32 uiCount, UINT32* puiAverage)
{
    if (pValues == nullptr || uiCount == 0 || puiAverage == nullptr)
        return false;
    UINT64 ulSum = 0;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (pValues[i].uiAvailable == 0)
            return false;
        // The product is kept as a byte: rates above 25 wrap.
        UINT32 uiSpeed = UINT8(pValues[i].ubRate * SPEED_RATE_FACTOR);
        AddPercent(&uiSpeed, pValues[i].usPercent);
        ulSum += uiSpeed;
    }
    *puiAverage = UINT32(ulSum / uiCount);
    return true;
}

bool AveragePartySpeed(UINT32* puiAverage)
{
    // The character record keeps no movement values of its own: those bytes
    // are reserved and always zero, and a member whose movement-available
    // value is zero leaves the average unformed. Every party therefore moves
    // on the base allowance.
    (void)puiAverage;
    return false;
}

float PartyMoveAllowance(UINT32 uiAction)
{
    const float flFactor = uiAction == PARTY_ACTION_MOVE_FAST ? FAST_MOVE_FACTOR : 1.0f;
    UINT32 uiAverage = 0;
    if (AveragePartySpeed(&uiAverage))
        return (flFactor + float(uiAverage) * 0.01f) * ALLOWANCE_UNITS;
    return flFactor * ALLOWANCE_UNITS;
}

// The living member with the lowest initiative plus roll sets the phase for everyone: a lowest
// value of 30 puts the action at phase 60. With nobody alive the value stays at 90, is clamped to
// 89 and gives phase 1.
void CalcPartyActionPhase()
{
    if (gpCombat == nullptr)
        return;
    INT32 iValue = PHASE_VALUE_MAX;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiHP == 0)
            continue;
        iValue = std::min(iValue, INT32(Random(PHASE_ROLL_RANGE)) + pPC->iInitiative);
    }
    iValue = std::clamp(iValue, PHASE_VALUE_LOW, PHASE_VALUE_HIGH);
    UINT32 uiPhase = UINT32(PHASE_VALUE_MAX - iValue);
    if (IsMove(gpCombat->uiCurrentPartyAction))
    {
        // Adding half a step before the integer division rounds to the nearest whole step; the
        // clamp then lifts a result of 0 to one full step.
        uiPhase =
            (uiPhase + PARTY_MOVE_PHASE_STEP / 2) / PARTY_MOVE_PHASE_STEP * PARTY_MOVE_PHASE_STEP;
        uiPhase = std::clamp<UINT32>(uiPhase, PARTY_MOVE_PHASE_STEP, PHASES_PER_ROUND);
    }
    SR_ASSERT((uiPhase > 0) && (uiPhase <= PHASES_PER_ROUND));
    gpCombat->uiPartyActionPhase = uiPhase;
}

// The walked distance is not touched here; StartCombatPartyAction zeroes it when the walk really
// begins.
void StartRoundPartyMove(UINT32 uiAction)
{
    gXStatus.flPartyMoveDistLimit = PartyMoveAllowance(uiAction);
    gPanel.iPercent = gPanel.iDrawnPercent = 100;
    OpenPanel();
}

void StartPartyActionThisRound(UINT32 uiAction)
{
    SR_ASSERT(uiAction != PARTY_ACTION_NONE);
    if (gpCombat == nullptr || uiAction == PARTY_ACTION_NONE ||
        gpCombat->uiCurrentPartyAction == uiAction)
        return;
    // Must be set before CalcPartyActionPhase, which rounds the phase to whole steps only when the
    // current action is a move.
    gpCombat->uiCurrentPartyAction = uiAction;
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_NOT_STARTED;
    StartRoundPartyMove(uiAction);
    CalcPartyActionPhase();
    // The calculated phase counts from the start of a round, so the phase already reached is
    // added: 40 calculated at phase 30 becomes 70, capped at the round's end.
    gpCombat->uiPartyActionPhase =
        std::min(gpCombat->uiPartyActionPhase + gpCombat->uiPhase, PHASES_PER_ROUND);
    SnapAllPhases();
    // The current phase is snapped last because SnapAllPhases compares the pending phases with it.
    SnapCombatPhase(&gpCombat->uiPhase, gpCombat->uiPhase);
}

void SnapAllPhases()
{
    if (gpCombat == nullptr)
        return;
    const UINT32 uiNow = gpCombat->uiPhase;
    SnapCombatPhase(&gpCombat->uiPartyActionPhase, uiNow);
    // Members who have acted, or whose phase has already gone by, keep their phase; the monsters
    // below follow the same rule.
    for (CharCombatRecord& record : gpCombat->Char)
        if (record.fActed == 0 && record.uiPhase >= uiNow)
            SnapCombatPhase(&record.uiPhase, uiNow);
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        if (MonsterCombatState* pCombat = MonsterCombat(p);
            pCombat != nullptr && p->fInCombat != 0 && pCombat->fActed == 0 &&
            pCombat->uiPhase >= uiNow)
            SnapCombatPhase(&pCombat->uiPhase, uiNow);
}

// Serves both the first start and the return from an interruption; the status, still unchanged at
// this point, tells the two apart for the message.
void ResumeCombatPartyAction()
{
    if (gpCombat == nullptr)
        return;
    if (IsMove(gpCombat->uiCurrentPartyAction))
    {
        if (IsPartyMovementHalted() &&
            gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_INTERRUPTED)
            PrintText(TEXT_MOVE_RESUMES, MOVE_MESSAGE_BUFFER);
        ResumePartyMovement();
        if (gpCombat->uiCurrentPartyAction == PARTY_ACTION_MOVE_FAST)
            SetPartyRunFlag();
        OpenPanel();
        RedrawBar();
        // The idle timer starts afresh, so time spent interrupted does not drain the bar.
        if (Continuous())
            gpCombat->uiPartyMoveTime = GetTickCount32() + MOVE_TIMER_MS;
    }
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_IN_PROGRESS;
}

void StartCombatPartyAction()
{
    if (gpCombat == nullptr)
        return;
    const UINT32 uiAction = gpCombat->uiCurrentPartyAction;
    if (IsMove(uiAction))
    {
        gXStatus.fPartyMovementMode = 1;
        PrintText(TEXT_MOVE_STARTS, MOVE_MESSAGE_BUFFER);
        // Cleared before the first step, or the distance of the previous move would count against
        // this allowance.
        gPanel.flWalked = 0.0f;
        // The party walks on the movement's combat budget, which stops it
        // at the allowance.
        StartPartyMoveBudget(gXStatus.flPartyMoveDistLimit, false,
                             uiAction == PARTY_ACTION_MOVE_FAST);
    }
    ResumeCombatPartyAction();
    gpCombat->fOnlyDefended = 0;
}

void InterruptPartyAction()
{
    if (gpCombat == nullptr || !IsMove(gpCombat->uiCurrentPartyAction))
        return;
    // Repeated interruptions of a party already halted print and log nothing more.
    if (!IsPartyMovementHalted())
    {
        PrintText(TEXT_MOVE_INTERRUPTED, MOVE_MESSAGE_BUFFER);
        CombatLog("InterruptPartyAction: Interrupted on phase %d", INT32(gpCombat->uiPhase));
    }
    HaltPartyMovement();
    RedrawBar();
    // Stops CombatPartyMoveStep from counting until ResumeCombatPartyAction sets the status back
    // to in progress.
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_INTERRUPTED;
}

void CombatPartyMoveStep()
{
    if (gpCombat == nullptr || gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_IN_PROGRESS)
        return;
    float flWalked = 0.0f;
    float flRun = 0.0f;
    if (TakePartyDistances(&flWalked, &flRun))
    {
        // Walking and running use up the allowance alike; only the fatigue call keeps them apart.
        gPanel.flWalked += flWalked + flRun;
        if (MainScreenServices* pScreen = Screen())
            pScreen->MGSFatiguePartyForDistances(flWalked, flRun);
        SetPercentFromWalked();
    }
    else if (Continuous() && static_cast<INT32>(GetTickCount32() - gpCombat->uiPartyMoveTime) >= 0)
    {
        // An idle party's bar drains by itself.
        const UINT32 uiSteps = std::clamp(gConfig.uiCombatDelay / DRAIN_DELAY_DIVISOR + 10,
                                          DRAIN_STEPS_MIN, DRAIN_STEPS_MAX);
        // A combat delay of 4000 gives 4000 / 200 + 10 = 30 steps, so each takes a thirtieth of
        // the allowance. The signed tick difference in the condition keeps the timer right when
        // the 32-bit tick count wraps.
        gPanel.flWalked += gXStatus.flPartyMoveDistLimit / float(uiSteps);
        SetPercentFromWalked();
    }
    if (gPanel.iPercent == 0)
        FinishPartyMove();
}

// The current action must be in progress and gpCombat set, since it is read without a null test.
bool PartyMoveAllowsPhaseAdvance()
{
    SR_ASSERT(gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_IN_PROGRESS);
    SR_ASSERT(gXStatus.fPartyMovementMode);
    SR_ASSERT(gXStatus.flPartyMoveDistLimit > 0);
    if (!(gXStatus.flPartyMoveDistLimit > 0.0f))
        return true;
    const INT32 p = INT32(gpCombat->uiPhase);
    const INT32 s = INT32(gpCombat->uiPartyActionPhase);
    const INT32 iAhead = gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE ? 11 : 2;
    const float flShare = gPanel.flWalked / gXStatus.flPartyMoveDistLimit;
    // The share needed grows in a straight line with the phase. For a move that began at phase 40,
    // phase 40 needs 11/61, about 18 percent of the allowance, and phase 90 needs 61/61, all of
    // it.
    if (flShare < float(p - s + iAhead) / float(101 - s))
        return false;
    CombatLog("Party Movement: Advancing to phase %d", p + INT32(PARTY_MOVE_PHASE_STEP));
    return true;
}

void AllowActionsAfterPartyMove()
{
    SR_ASSERT(gPanel.iPercent >= 0);
    SR_ASSERT(gPanel.iPercent <= 100);
    CombatLog("AllowActionsAfterPartyMove: %d%% of movement remains unused", gPanel.iPercent);
    INT32 iUsed = 100 - gPanel.iPercent;
    // With 60 percent left, a normal move used 40 and leaves a 60 percent chance; a fast one
    // counts as 60 used and leaves 40. From 67 percent used, a fast move leaves no chance.
    if (gpCombat->uiCurrentPartyAction == PARTY_ACTION_MOVE_FAST)
        iUsed = INT32(float(iUsed) * FAST_MOVE_FACTOR);
    const INT32 iChance = iUsed < 100 ? 100 - iUsed : 0;
    CombatLog("AllowActionsAfterPartyMove: %d%% chance of still acting", iChance);
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        if (!MemberActsInRound(iSlot))
            continue;
        CharCombatRecord& record = gpCombat->Char[iSlot];
        // A member who has already acted is ruled out before a roll is spent on him.
        if (record.fActed != 0 || INT32(Random(100)) >= iChance)
        {
            CombatLog("AllowActionsAfterPartyMove: Char %d (%ls) won't act this turn", iSlot,
                      CharName(OccupiedChar(iSlot)).c_str());
            // Losing the turn takes all three: the acted flag, phase 0 and no current order.
            record.fActed = 1;
            record.uiPhase = 0;
            if (CharOrders* pOrders = CharOrderRecords(iSlot); pOrders != nullptr)
                pOrders->current.iCode = ORDER_NONE;
        }
        else
            CatchUpPhase(&record);
    }
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSRefreshPortraits();
}

void CatchUpPhase(CharCombatRecord* pRecord)
{
    // Keeps the wait the member still had: phase 50 set at base 20 is a wait of 30, so at phase 60
    // it becomes 90.
    UINT32 uiPhase = pRecord->uiPhase + gpCombat->uiPhase - pRecord->uiBasePhase;
    uiPhase = std::min(uiPhase, PHASES_PER_ROUND);
    SnapCombatPhase(&uiPhase, gpCombat->uiPhase);
    pRecord->uiPhase = uiPhase;
    // Moving the base along makes a second call at the same phase add nothing.
    pRecord->uiBasePhase = gpCombat->uiPhase;
}

void FinishPartyMove()
{
    if (gpCombat == nullptr)
        return;
    CombatLog("FinishPartyMove - PARTY MOVEMENT DONE");
    HaltPartyMovement();
    // The finished status has to be in place before RefreshMovementPanel, which would otherwise
    // still see a current move and keep the panel open.
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_FINISHED;
    gXStatus.fPartyMovementMode = 0;
    UpdateMonsterGroupsAI();
    // Reads the share left, so it must run before RefreshMovementPanel, which sets that share to
    // 100 when another move is queued.
    AllowActionsAfterPartyMove();
    CloseMonstersFaceParty(false);
    RefreshMovementPanel();
}

void SetNextPartyAction(INT32 iOrder)
{
    SR_ASSERT(gXStatus.fCombatMode);
    if (gpCombat == nullptr)
        return;
    gpCombat->uiNextPartyAction =
        iOrder == ORDER_PARTY_MOVE_FAST ? PARTY_ACTION_MOVE_FAST : PARTY_ACTION_MOVE;
}

void ClearNextPartyAction(INT32 iExceptSlot)
{
    if (gpCombat == nullptr)
        return;
    gpCombat->uiNextPartyAction = PARTY_ACTION_NONE;
    (void)iExceptSlot; // the members' target indicators are the targeting's, not built
    RefreshMovementPanel();
}

bool PartyActionPending()
{
    SR_ASSERT(gXStatus.fCombatMode);
    if (gpCombat == nullptr)
        return false;
    // An unfinished current action decides alone: pending while not started, not pending once it
    // runs, even if a next action is queued.
    if (gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE &&
        gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_FINISHED)
        return gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_NOT_STARTED;
    return gpCombat->uiNextPartyAction != PARTY_ACTION_NONE;
}

// The status keeps its old value; PartyActionPending and RefreshMovementPanel test the action
// first, so it no longer counts there.
void CancelCurrentPartyAction()
{
    if (gpCombat == nullptr)
        return;
    gpCombat->uiCurrentPartyAction = PARTY_ACTION_NONE;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        if (OccupiedChar(iSlot) == nullptr)
            continue;
        CharCombatRecord& record = gpCombat->Char[iSlot];
        // A member whose phase went by while waiting for the move is brought up to now instead of
        // being passed over.
        if (record.fActed == 0 && record.uiPhase < gpCombat->uiPhase)
            record.uiPhase = gpCombat->uiPhase;
        record.uiBasePhase = gpCombat->uiPhase;
        if (record.uiPhase > PHASES_PER_ROUND)
        {
            record.fActed = 1;
            record.uiPhase = 0;
            if (CharOrders* pOrders = CharOrderRecords(iSlot); pOrders != nullptr)
                pOrders->current.iCode = ORDER_NONE;
        }
    }
    RefreshMovementPanel();
}

void CancelPartyMove()
{
    SR_ASSERT(gXStatus.fCombatMode);
    if (gpCombat == nullptr)
        return;
    if (gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE)
    {
        // A move under way is left alone, and so is a queued next one; only a current action that
        // has not started is dropped.
        if (gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_NOT_STARTED)
            CancelCurrentPartyAction();
        return;
    }
    ClearNextPartyAction(-1);
}

void RefreshMovementPanel()
{
    if (gpCombat == nullptr)
    {
        CloseMovementPanel();
        return;
    }
    const bool fCurrent = gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE &&
                          gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_FINISHED;
    if (fCurrent || gpCombat->uiNextPartyAction != PARTY_ACTION_NONE)
    {
        // The walked distance is kept, so the next step of a running move computes its true share
        // again.
        gPanel.iPercent = gPanel.iDrawnPercent = 100;
        OpenPanel();
        return;
    }
    CloseMovementPanel();
}

void CloseMovementPanel()
{
    if (MainScreenServices* pScreen = Screen(); pScreen != nullptr && gPanel.fOpen)
        pScreen->MGSClosePartyMovementPanel();
    gPanel.fOpen = false;
}
