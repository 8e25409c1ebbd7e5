#include "combat/CombatSight.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void RefreshMonsterSightBoth()
{
    ReportNotBuilt("CombatSight.RefreshMonsterSightBoth");
}

void RefreshMonsterSight()
{
    ReportNotBuilt("CombatSight.RefreshMonsterSight");
}

void RefreshMonsterSightMonsters()
{
    ReportNotBuilt("CombatSight.RefreshMonsterSightMonsters");
}

void UpdateMonsterSight([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("CombatSight.UpdateMonsterSight");
}

void MakeCombatNoise()
{
    ReportNotBuilt("CombatSight.MakeCombatNoise");
}
