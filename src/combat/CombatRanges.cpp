#include "combat/CombatRanges.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

bool NearestTarget([[maybe_unused]] MonsterInfoEntry* pMonster, [[maybe_unused]] Target* pTarget)
{
    ReportNotBuilt("CombatRanges.NearestTarget");
    return false;
}
