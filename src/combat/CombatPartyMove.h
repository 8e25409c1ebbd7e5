#pragma once
// Party movement in combat: a move is a party action with its own phase in
// the round. While it runs the player walks the party up to a distance
// allowance; the round's phases advance with the share walked, and members
// may still act afterwards with a chance that grows with the share left.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct CharCombatRecord;

// What the movement panel shows: the share of the allowance left (0..100)
// and the share last drawn; the distance walked in the current move.
struct PartyMovePanel
{
    INT32 iPercent = 100;
    INT32 iDrawnPercent = 100;
    bool fOpen = false;
    float flWalked = 0.0f;
};
const PartyMovePanel& CombatPartyMovePanel();
// A fight starts with no party move walked and the panel's share full.
void ClearPartyMovementPanelFlags();

// One member's movement values: the rate (byte), the percentage and whether
// it may move at all.
struct MemberMoveValues
{
    UINT8 ubRate = 0;
    UINT16 usPercent = 0;
    UINT32 uiAvailable = 0;
};
// The integer mean of the members' rates x 10 (the product kept as a byte,
// as stored games have it) raised by their percentages; false when a member
// may not move or there are none.
bool AverageMoveSpeedOf(const MemberMoveValues* pValues, UINT32 uiCount, UINT32* puiAverage);
bool AveragePartySpeed(UINT32* puiAverage);
float PartyMoveAllowance(UINT32 uiAction);

void FinishPartyMove();
void AllowActionsAfterPartyMove();
void CloseMovementPanel();
void RefreshMovementPanel();
// Per frame while the move is in progress.
void CombatPartyMoveStep();
// At the move's phase, and when a member can act again after a monster.
void StartCombatPartyAction();
void ResumeCombatPartyAction();
void InterruptPartyAction();
// Whether the walked share lets the round advance to the next phase.
bool PartyMoveAllowsPhaseAdvance();
void CalcPartyActionPhase();
// At a round start with a move ordered for it.
void StartRoundPartyMove(UINT32 uiAction);
void StartPartyActionThisRound(UINT32 uiAction);
void SetNextPartyAction(INT32 iOrder);
void ClearNextPartyAction(INT32 iExceptSlot);
bool PartyActionPending();
void CancelPartyMove();
void CancelCurrentPartyAction();
void SnapAllPhases();
void CatchUpPhase(CharCombatRecord* pRecord);
