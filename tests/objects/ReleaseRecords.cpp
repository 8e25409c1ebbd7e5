/*
 * Builds and takes down the global game state that a monster's release of an attack works on: a
 * party with one living member, a species in the monster cache and one monster of it in the list.
 * SetUpRecords must come first, as the other functions use that state, and TearDownRecords must
 * follow it to free the records. In between, SetSight changes what the monster can see and
 * ViewRecord copies out the results in plain types.
 */
#include "ReleaseRecords.h"

#include <cstdlib>
#include <cstring>

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "platform/Lists.h"

namespace releasetest
{
namespace
{
constexpr UINT32 SPECIES = 7;
constexpr INT32 MEMBER = 2;
constexpr UINT32 STAMINA = 40;

INT32 GetInt(const UINT8* p)
{
    // Copied byte by byte because the source is a UINT8 array, which need not be aligned for an
    // INT32.
    INT32 i = 0;
    std::memcpy(&i, p, sizeof(i));
    return i;
}
} // namespace

void SetUpRecords(std::uint32_t uiMonsterID, std::int8_t bMissile, std::uint16_t usModes,
                  std::uint8_t ubLevel)
{
    gStatus.Char = nullptr;
    gStatus.XChar = nullptr;
    AllocateStatusChars(&gStatus);
    gStatus.XChar[MEMBER].fOccupied = 1;
    gStatus.Char[MEMBER].uiHP = 10;
    gStatus.Char[MEMBER].uiHPMax = 10;
    InitMonsterLists();
    // Zeroed memory, so fields not set below read as 0. It comes from calloc because the cache
    // slot is released with free.
    auto* pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
    pSpecies->zName[0] = u'W';
    pSpecies->ubLevel = ubLevel;
    pSpecies->ubNPCIndex = NPC_INDEX_NONE;
    pSpecies->Attack[1].fHasAttack = 1;
    pSpecies->Attack[1].usAttackModes = usModes;
    pSpecies->Attack[1].bMissile = bMissile;
    pSpecies->Attack[1].ubExtraRange = 2;
    pSpecies->Attack[1].Damage = Dice{3, 2, 6};
    pSpecies->Attack[1].ubSpecialStrength = 9;
    // The slot may still hold a record, which is freed before it is replaced; free accepts null.
    std::free(gXStatus.pMonsterDBCache[SPECIES]);
    gXStatus.pMonsterDBCache[SPECIES] = pSpecies;
    auto* pMonster = new MonsterInfoEntry();
    pMonster->uiMonsterID = uiMonsterID;
    pMonster->uiSpecies = SPECIES;
    pMonster->uiStamina = pMonster->uiStaminaMax = STAMINA;
    pMonster->uiHP = pMonster->uiHPMax = 10;
    // The list takes ownership, so the monster is not deleted here but goes with the lists.
    PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
}

void TearDownRecords()
{
    ReleaseMonsterLists();
    std::free(gXStatus.pMonsterDBCache[SPECIES]);
    gXStatus.pMonsterDBCache[SPECIES] = nullptr;
    FreeStatusChars(&gStatus);
    gStatus.Char = nullptr;
    gStatus.XChar = nullptr;
}

RecordView ViewRecord(std::uint32_t uiMonsterID)
{
    const MonsterInfoEntry* p = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
    // An unknown monster gives a view of zeros and not an error.
    if (p == nullptr)
        return {};
    return {p->fMissileReleased,
            p->fSpellReleased,
            p->uiStamina,
            p->iActionParam,
            {GetInt(p->Target), GetInt(p->Target + 4), GetInt(p->Target + 8)}};
}

void SetSight(std::uint32_t uiMonsterID, std::uint8_t ubCamouflage, std::uint8_t fSighted,
              std::uint8_t fLineClear, std::uint8_t fWithin)
{
    MonsterInfoEntry* p = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
    if (p == nullptr)
        return;
    // Camouflage is stored on the shared species record, the party's view on this monster alone.
    gXStatus.pMonsterDBCache[SPECIES]->ubCamouflage = ubCamouflage;
    p->PartyView.fSighted = fSighted;
    p->PartyView.fLineClear = fLineClear;
    p->PartyView.fWithinViewingDistance = fWithin;
}
} // namespace releasetest
