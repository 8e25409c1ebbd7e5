#include "combat/MonsterActionChoice.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void ChooseAllMonsterCombatActions()
{
    ReportNotBuilt("MonsterActionChoice.ChooseAllMonsterCombatActions");
}
