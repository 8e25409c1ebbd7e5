#pragma once
// Party movement in combat. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void FinishPartyMove();
void CloseMovementPanel();
void RefreshMovementPanel();
void CombatPartyMoveStep();
void StartCombatPartyAction();
void ResumeCombatPartyAction();
bool PartyMoveAllowsPhaseAdvance();
void CalcPartyActionPhase();
void StartRoundPartyMove(UINT32 uiAction);
