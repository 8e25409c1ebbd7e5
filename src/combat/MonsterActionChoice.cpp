#include "combat/MonsterActionChoice.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void ChooseAllMonsterCombatActions()
{
    ReportNotBuilt("MonsterActionChoice.ChooseAllMonsterCombatActions");
}

INT32 ChooseMonsterCombatAction([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("MonsterActionChoice.ChooseMonsterCombatAction");
    return -1;
}
