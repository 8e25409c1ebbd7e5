#include "combat/Hostility.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

bool CharOrderIsHostile([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iOrder)
{
    ReportNotBuilt("Hostility.CharOrderIsHostile");
    return false;
}

void UpdateHostileMonsterCount()
{
    ReportNotBuilt("Hostility.UpdateHostileMonsterCount");
}

void ProvokeTarget([[maybe_unused]] const Source* pSource, [[maybe_unused]] const Target* pTarget)
{
    ReportNotBuilt("Hostility.ProvokeTarget");
}

bool MonsterActionIsHostile([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("Hostility.MonsterActionIsHostile");
    return false;
}
