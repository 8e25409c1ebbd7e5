#include "combat/CombatActions.h"

#include "combat/Combat.h"
#include "game/MonsterManager.h"
#include "services/NotBuilt.h"

namespace
{
// Until actions exist an actor does nothing: its action completes at once
// and it does not act again this round, so that the round goes on.
void CompleteAtOnce()
{
    if (gpCombat != nullptr)
        gpCombat->eCombatActionStatus = COMBAT_ACTION_COMPLETED;
}
} // namespace

void StartCharAction([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.StartCharAction");
    CompleteAtOnce();
}

void ContinueCharAction([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.ContinueCharAction");
    CompleteAtOnce();
}

void FinishCharAction(INT32 iSlot)
{
    ReportNotBuilt("CombatActions.FinishCharAction");
    if (gpCombat != nullptr && iSlot >= 0 && iSlot < INT32(MAX_CHARS))
    {
        gpCombat->Char[iSlot].uiPhase = 0;
        gpCombat->Char[iSlot].fActed = 1;
    }
}

void StartMonsterAction([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("CombatActions.StartMonsterAction");
    CompleteAtOnce();
}

void ContinueMonsterAction([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("CombatActions.ContinueMonsterAction");
    CompleteAtOnce();
}

void FinishMonsterAction(MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("CombatActions.FinishMonsterAction");
    if (MonsterCombatState* pCombat = MonsterCombat(pMonster); pCombat != nullptr)
    {
        pCombat->uiPhase = 0;
        pCombat->fActed = 1;
    }
    if (gpCombat != nullptr)
    {
        gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
        gpCombat->pActionMonsterInfo = nullptr;
    }
}

void ClearCharActions([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.ClearCharActions");
}

INT32 CharRunningOrder([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.CharRunningOrder");
    return ORDER_NONE;
}

INT32 CharQueuedOrder([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.CharQueuedOrder");
    return ORDER_NONE;
}

bool CharQueuedOrderValid([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.CharQueuedOrderValid");
    return false;
}

void ClearCharQueuedOrder([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("CombatActions.ClearCharQueuedOrder");
}

bool CharQueuedOrderTarget([[maybe_unused]] INT32 iSlot, [[maybe_unused]] Target* pTarget)
{
    ReportNotBuilt("CombatActions.CharQueuedOrderTarget");
    return false;
}
