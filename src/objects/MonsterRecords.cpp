/*
 * Answers questions about monsters by gameplay id and carries out changes to them, so callers pass
 * an id rather than a record. Most functions fetch the record afresh through one local lookup and
 * give a neutral answer, such as false, 0, -1 or null, when there is none. Group disposition
 * changes go to the combat services and camera turns to the render services. A few functions just
 * report mode flags from gXStatus.
 */
#include "objects/MonsterRecords.h"

#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "platform/WideString.h"
#include "services/CombatServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"

namespace
{
// Zero and negative ids are turned away before the cast, because -1 would otherwise become
// 4294967295 as a UINT32. The result can be null, so callers test it before use.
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

// A result of 0 also covers a missing record; call MonsterRecordExists to tell the cases apart.
UINT32 MonsterRecordSpecies(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr ? pMonster->uiSpecies : 0;
}

bool MonsterRecordConditionActive(INT32 iGameplayId, UINT32 uiCondition)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    // The range test must come before the array read: an index equal to CONDITION_COUNT is already
    // past the end and gives false.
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
    // The fallback is used only when there is no record. A null fallback becomes an empty string,
    // since std::string must not be built from a null pointer.
    if (pMonster == nullptr)
        return zFallback != nullptr ? zFallback : "";
    return ToUtf8(MonsterName(pMonster, MonsterDBFromInfo(pMonster), false));
}

void MonsterRecordRemoveFromPlay(INT32 iGameplayId)
{
    if (Record(iGameplayId) == nullptr)
        return;
    // RemoveMonster is given an index, not a gameplay id, so the id is translated first. The check
    // above keeps ids without a record from getting this far.
    RemoveMonster(MonsterIndex(__LINE__, __FILE__, UINT32(iGameplayId), false), false);
}

// Camouflage is read from the species data, so this doesn't change once the monster has been
// spotted; MonsterRecordSpottedByParty reports that separately.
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

bool MonsterRecordSightedByParty(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->PartyView.fSighted != 0;
}

// Reads the line-clear flag alone. Sighting and viewing distance are separate flags in PartyView,
// and neither is consulted here.
bool MonsterRecordVisibleToParty(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->PartyView.fLineClear != 0;
}

bool MonsterRecordWithinViewingDistance(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->PartyView.fWithinViewingDistance != 0;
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

// ---- what the monster scripts and services read and ask of the records

INT32 MonsterRecordMoveMode(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    // Here a missing record gives -1 rather than 0, so it can't be confused with a stored mode of
    // 0.
    return pMonster != nullptr ? pMonster->iMoveMode : -1;
}

bool MonsterRecordSeesParty(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->PartySight.fSeesParty != 0;
}

bool MonsterRecordSeenByParty(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    return pMonster != nullptr && pMonster->fSeenByParty != 0;
}

// Looks up the species data directly from the id without fetching the monster's record, so it
// needs its own test for positive ids.
bool MonsterRecordCamouflaged(INT32 iGameplayId)
{
    const MonsterDBRecord* pSpecies =
        iGameplayId > 0 ? MonsterDBFromID(UINT32(iGameplayId)) : nullptr;
    return pSpecies != nullptr && pSpecies->ubCamouflage != 0;
}

NPCNode* MonsterRecordNPC(INT32 iGameplayId)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    // Node 0 is looked up like any other; only a negative node number means the monster has no
    // NPC.
    return pMonster != nullptr && pMonster->iNPCNode >= 0 ? NPCNodeFromID(pMonster->iNPCNode)
                                                          : nullptr;
}

NPCNode* NPCFromID(INT32 iNPCId)
{
    return NPCNodeFromID(iNPCId);
}

// Acts on the monster's whole group. False means nothing was changed, because the record or its
// group wasn't found; a group id of 0 counts as having no group.
bool MonsterRecordSetGroupDisposition(INT32 iGameplayId, UINT8 ubDisposition)
{
    const MonsterInfoEntry* pMonster = Record(iGameplayId);
    MonsterGroupEntry* pGroup = pMonster != nullptr && pMonster->uiGroupID != 0
                                    ? GroupFromID(pMonster->uiGroupID)
                                    : nullptr;
    if (pGroup == nullptr)
        return false;
    GetCombatServices().SetGroupDisposition(pGroup, ubDisposition, false);
    return true;
}

void SpeciesGroupTurnsHostile(UINT32 uiSpecies, bool fEnterCombat)
{
    MonsterGroupEntry* pGroup = GroupFromSpecies(uiSpecies);
    if (pGroup == nullptr)
        return;
    // The group is made hostile before it enters combat, and it turns hostile even when
    // fEnterCombat is false.
    GetCombatServices().SetGroupDisposition(pGroup, DISP_HOSTILE, false);
    if (fEnterCombat)
        GroupEntersCombat(pGroup);
}

void MonsterRecordSetLookAbout(INT32 iGameplayId, UINT8 ubFrequency)
{
    // MonsterLookAbout yields something assignable, so the frequency is stored through its result.
    if (MonsterInfoEntry* pMonster = Record(iGameplayId))
        MonsterLookAbout(pMonster) = ubFrequency;
}

void MonsterRecordTurnCameraTo(INT32 iGameplayId)
{
    if (MonsterInfoEntry* pMonster = Record(iGameplayId))
        GetRenderServices().TurnCameraToMonster(pMonster);
}

void MonsterRecordAddCondition(INT32 iGameplayId, UINT32 uiCondition, UINT32 uiDuration)
{
    if (Record(iGameplayId) == nullptr)
        return;
    // The empty braces set all SOURCE_RECORD_SIZE bytes to zero, so no uninitialised data is
    // passed on.
    const UINT8 aubSource[SOURCE_RECORD_SIZE] = {};
    AddMonsterCondition(UINT32(iGameplayId), uiCondition, uiDuration, 0, aubSource, true);
}

Monster* Monster3DOfID(INT32 iGameplayId)
{
    return iGameplayId > 0 ? Monster3DFromID(iGameplayId) : nullptr;
}
