// Stored monster and group records as a saved game holds them, each put into
// the monster lists the way the level status puts them back, and then the
// rules that follow the records' ids and links: names, lookups, follower
// links, the load passes, chase flags, leadership and removal.
//
// Input: entries of a kind byte (even: group, odd: monster), a u16 stored
// size and that many bytes (fewer at the end of the input).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/LittleEndian.h"

namespace
{
constexpr UINT32 FUZZ_SPECIES = 8;

void DefineSpecies()
{
    gXStatus.uiMonstersInDatabase = FUZZ_SPECIES;
    for (UINT32 i = 0; i < FUZZ_SPECIES; ++i)
        if (gXStatus.pMonsterDBCache[i] == nullptr)
        {
            auto* pRecord = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
            pRecord->zName[0] = u'A' + char16_t(i);
            pRecord->ubFlags = static_cast<UINT8>(i & MONSTER_FLAG_AUTO_IDENTIFIED);
            pRecord->usDBIndex = static_cast<UINT16>(i == 7 ? SPECIES_NAMED_AFTER_MEMBER : i);
            pRecord->iHostileRange = INT32(i) - 1;
            gXStatus.pMonsterDBCache[i] = pRecord;
        }
}

void AdoptGroup(const UINT8* pImage, UINT32 uiSize)
{
    auto* pGroup = new MonsterGroupEntry();
    if (!LoadMonsterGroupRecord(pImage, uiSize, pGroup))
    {
        delete pGroup;
        return;
    }
    pGroup->plsMonsterIDList = ILCreate();
    pGroup->uiNumMonsters = 0;
    pGroup->uiNumAble = 0;
    PList* pList =
        (pGroup->uiVersion & 1) ? gXStatus.plsUnbornMonsterGroupList : gXStatus.plsMonsterGroupList;
    PLAdoptAppend(pList, pGroup);
}

void AdoptMonster(const UINT8* pImage, UINT32 uiSize)
{
    auto* pMonster = new MonsterInfoEntry();
    if (!LoadMonsterInfoRecord(pImage, uiSize, pMonster))
    {
        delete pMonster;
        return;
    }
    MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    if (pGroup != nullptr && pGroup->uiNumMonsters < MAX_GROUP_MEMBERS)
    {
        ILAppend(pGroup->plsMonsterIDList, INT32(pMonster->uiMonsterID));
        ++pGroup->uiNumMonsters;
    }
    else
        pMonster->uiGroupID = 0;
    PLAdoptAppend(GroupIsUnborn(pGroup) ? gXStatus.plsUnbornMonsterList : gXStatus.plsMonsterList,
                  pMonster);
}

void ExerciseGroups()
{
    FixLinksAfterLoad();
    volatile size_t uiLength = 0;
    for (PList* pList : {gXStatus.plsMonsterGroupList, gXStatus.plsUnbornMonsterGroupList})
        for (INT32 i = 0; i < PLLength(pList); ++i)
        {
            auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, i);
            uiLength = uiLength + GroupName(pGroup).size();
            GroupHasBadlyHurtMember(pGroup->uiGroupID);
            SetGroupGaveUpChase(pGroup->uiGroupID, true);
            RecountAble(pGroup);
            LinkGroups(pGroup->uiFollowedGroupID, pGroup->uiGroupID);
            LinkGroups(pGroup->uiFollowerGroupIDs[0], pGroup->uiGroupID);
        }
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        uiLength = uiLength + MonsterName(pMonster, nullptr, i & 1).size();
        MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false);
    }
    // Removing the live groups one by one passes leadership along the links.
    while (PLLength(gXStatus.plsMonsterGroupList) > 0)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, 0);
        INT32 iBefore = PLLength(gXStatus.plsMonsterGroupList);
        if (GroupMemberCount(pGroup) > 0)
            RemoveGroupMonsters(pGroup);
        if (PLLength(gXStatus.plsMonsterGroupList) == iBefore)
            RemoveGroup(pGroup, nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    DefineSpecies();
    if (!InitMonsterLists())
        return 0;
    size_t uiAt = 0;
    while (uiAt + 3 <= uiSize)
    {
        UINT8 ubKind = pData[uiAt];
        UINT32 uiStored = GetLE16(pData + uiAt + 1);
        uiAt += 3;
        UINT32 uiAvailable = UINT32(uiSize - uiAt < uiStored ? uiSize - uiAt : uiStored);
        if (ubKind & 1)
            AdoptMonster(pData + uiAt, uiAvailable);
        else
            AdoptGroup(pData + uiAt, uiAvailable);
        uiAt += uiAvailable;
    }
    ExerciseGroups();
    ReleaseMonsterLists();
    return 0;
}
