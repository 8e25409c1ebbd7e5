#include "combat/CombatPartyMove.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void FinishPartyMove()
{
    ReportNotBuilt("CombatPartyMove.FinishPartyMove");
}

void CloseMovementPanel()
{
    ReportNotBuilt("CombatPartyMove.CloseMovementPanel");
}

void RefreshMovementPanel()
{
    ReportNotBuilt("CombatPartyMove.RefreshMovementPanel");
}

void CombatPartyMoveStep()
{
    ReportNotBuilt("CombatPartyMove.CombatPartyMoveStep");
}

void StartCombatPartyAction()
{
    ReportNotBuilt("CombatPartyMove.StartCombatPartyAction");
}

void ResumeCombatPartyAction()
{
    ReportNotBuilt("CombatPartyMove.ResumeCombatPartyAction");
}

bool PartyMoveAllowsPhaseAdvance()
{
    ReportNotBuilt("CombatPartyMove.PartyMoveAllowsPhaseAdvance");
    return true;
}

void CalcPartyActionPhase()
{
    ReportNotBuilt("CombatPartyMove.CalcPartyActionPhase");
}

void StartRoundPartyMove([[maybe_unused]] UINT32 uiAction)
{
    ReportNotBuilt("CombatPartyMove.StartRoundPartyMove");
}
