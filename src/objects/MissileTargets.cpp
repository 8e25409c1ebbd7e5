/*
 * Looks a monster up by id; ids of zero or below and ids without an entry count as none.
 */
#include "objects/MissileTargets.h"

#include "game/MonsterManager.h"

bool MissileMonsterHasHitPoints(INT32 iMonsterId)
{
    if (iMonsterId <= 0)
        return false;
    const MonsterInfoEntry* pInfo =
        MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(iMonsterId), false);
    return pInfo != nullptr && pInfo->uiHP != 0;
}
