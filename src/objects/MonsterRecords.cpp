#include "objects/MonsterRecords.h"

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "platform/WideString.h"

namespace
{
MonsterInfoEntry* Record(INT32 iGameplayId)
{
    if (iGameplayId <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iGameplayId), false);
}
} // namespace

bool MonsterRecordExists(INT32 iGameplayId)
{
    return Record(iGameplayId) != nullptr;
}

bool MonsterRecordMotionless(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->fMotionless != 0;
}

UINT32 MonsterRecordSpecies(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr ? pMonster->uiSpecies : 0;
}

bool MonsterRecordConditionActive(INT32 iGameplayId, UINT32 uiCondition)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && uiCondition < CONDITION_COUNT &&
           pMonster->uiCondition[uiCondition] != 0;
}

UINT32 MonsterRecordWorstCondition(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr ? pMonster->uiWorstCondition : 0;
}

std::string MonsterRecordName(INT32 iGameplayId, const char* zFallback)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    if (pMonster == nullptr)
        return zFallback != nullptr ? zFallback : "";
    return ToUtf8(MonsterName(pMonster, MonsterDBFromInfo(pMonster), false));
}

void MonsterRecordRemoveFromPlay(INT32 iGameplayId)
{
    if (Record(iGameplayId) == nullptr)
        return;
    RemoveMonster(MonsterIndex(__LINE__, __FILE__, UINT32(iGameplayId), false), false);
}

bool MonsterRecordHidesUntilSpotted(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    return pSpecies != nullptr && pSpecies->ubCamouflage != 0;
}

bool MonsterRecordSpottedByParty(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->fSeenByParty != 0;
}

bool GameInCombatMode()
{
    return gXStatus.fCombatMode != 0;
}

bool GamePartyMovementMode()
{
    return gXStatus.fPartyMovementMode != 0;
}

bool GamePlacementEditorActive()
{
    // The developer tools' placement editor is not part of this build.
    return false;
}
