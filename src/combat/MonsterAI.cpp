#include "combat/MonsterAI.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void UpdateMonsterGroupsAI()
{
    ReportNotBuilt("MonsterAI.UpdateMonsterGroupsAI");
}

bool GroupShouldEnterCombat([[maybe_unused]] MonsterGroupEntry* pGroup)
{
    ReportNotBuilt("MonsterAI.GroupShouldEnterCombat");
    return false;
}

void UpdateGroupsLeavingCombat()
{
    ReportNotBuilt("MonsterAI.UpdateGroupsLeavingCombat");
}

void UpdateGiveUpChase()
{
    ReportNotBuilt("MonsterAI.UpdateGiveUpChase");
}
