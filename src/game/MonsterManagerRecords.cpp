// The monster and group records: their stored images and the values derived
// from a species record.

#include <algorithm>
#include <bit>
#include <cstring>

#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "sr/srAssert.h"

// The images are the file's bytes: little-endian fields in record order.
static_assert(std::endian::native == std::endian::little);

namespace
{
constexpr UINT32 MONSTER_ATTRIBUTE_MIN = 1;
constexpr UINT32 MONSTER_ATTRIBUTE_MAX = 125;
constexpr float MONSTER_SPEED_FACTOR = 20.0f;
// Monster attributes 0..4 take the character attribute modifiers 0, 1, 4, 5, 6.
constexpr UINT32 MONSTER_ATTRIBUTE_MOD_ATTRIBUTE[MONSTER_ATTR_COUNT] = {0, 1, 4, 5, 6};
// Where the attribute modifiers begin in ubMod. Monster attribute 2 maps to character attribute 4
// and so reads entry 12 + 4 = 16.
constexpr UINT32 ATTRIBUTE_MOD_INDEX = 12;
// The random share of the size: -0.2 to +0.2 of the scale range.
constexpr UINT32 SIZE_RANDOM_STEPS = 1000;
constexpr float SIZE_RANDOM_STEP = 0.0004f;
constexpr float SIZE_RANDOM_OFFSET = 0.2f;

// A stored image can't hold a usable address, so a link is written as 1 when present and 0 when
// not.
UINT32 Placeholder(const void* pLink)
{
    return pLink != nullptr ? 1u : 0u;
}

// Both bounds count: the number of species loaded and the fixed limit of the database.
bool SpeciesInDatabase(UINT32 uiSpecies)
{
    return uiSpecies < gXStatus.uiMonstersInDatabase && uiSpecies < MAX_MONSTERS_IN_DATABASE;
}
} // namespace

// Copies just the record part of the entry and replaces its links by placeholders. pImage must
// have room for a whole MonsterInfoRecord.
void StoreMonsterInfoRecord(const MonsterInfoEntry* pMonster, UINT8* pImage)
{
    MonsterInfoRecord image = *pMonster;
    image.p3DSlot = Placeholder(pMonster->p3D);
    image.pCombatSlot = Placeholder(pMonster->pCombat);
    image.plsVisMonToMonSlot = Placeholder(pMonster->plsVisMonToMon);
    std::memcpy(pImage, &image, sizeof(image));
}

// Checks a stored image in a local copy before the entry takes it, so after a failure pMonster
// holds a blank entry. The entry is overwritten without freeing anything, so it must own nothing
// when passed in.
bool LoadMonsterInfoRecord(const UINT8* pImage, UINT32 uiSize, MonsterInfoEntry* pMonster)
{
    *pMonster = MonsterInfoEntry{};
    if (uiSize > MONSTER_INFO_RECORD_SIZE)
    {
        DEBUG_MSG(FormatString("LoadMonster: ERROR - record size %u is more than %u", uiSize,
                               MONSTER_INFO_RECORD_SIZE));
        return false;
    }
    // An image shorter than the record is accepted; the fields it does not reach stay zero.
    MonsterInfoRecord image{};
    std::memcpy(&image, pImage, uiSize);
    if (image.uiMonsterID == 0)
    {
        DEBUG_MSG("LoadMonster: ERROR - monster id 0");
        return false;
    }
    if (!SpeciesInDatabase(image.uiSpecies))
    {
        DEBUG_MSG(FormatString("LoadMonster: ERROR - species %u of monster %u is not in the "
                               "database (%u species)",
                               image.uiSpecies, image.uiMonsterID, gXStatus.uiMonstersInDatabase));
        return false;
    }
    if (image.uiWorstCondition >= CONDITION_COUNT)
    {
        DEBUG_MSG(FormatString("LoadMonster: ERROR - worst condition %u of monster %u",
                               image.uiWorstCondition, image.uiMonsterID));
        return false;
    }
    static_cast<MonsterInfoRecord&>(*pMonster) = image;
    // The slots held placeholders, not links. With both flags at 0 as well, PlaceMonster and
    // MonsterEntersCombat accept the monster and build its 3D object and combat record afresh.
    pMonster->p3DSlot = 0;
    pMonster->pCombatSlot = 0;
    pMonster->plsVisMonToMonSlot = 0;
    pMonster->fActive = 0;
    pMonster->fInCombat = 0;
    return true;
}

void StoreMonsterGroupRecord(const MonsterGroupEntry* pGroup, UINT8* pImage)
{
    MonsterGroupRecord image = *pGroup;
    image.plsMonsterIDListSlot = Placeholder(pGroup->plsMonsterIDList);
    std::memcpy(pImage, &image, sizeof(image));
}

// Follows the same course as LoadMonsterInfoRecord, with a limit on the member count besides. The
// list of member IDs is not part of the image; just its placeholder is, and that is cleared.
bool LoadMonsterGroupRecord(const UINT8* pImage, UINT32 uiSize, MonsterGroupEntry* pGroup)
{
    *pGroup = MonsterGroupEntry{};
    if (uiSize > MONSTER_GROUP_RECORD_SIZE)
    {
        DEBUG_MSG(FormatString("LoadMonsterGroup: ERROR - record size %u is more than %u", uiSize,
                               MONSTER_GROUP_RECORD_SIZE));
        return false;
    }
    MonsterGroupRecord image{};
    std::memcpy(&image, pImage, uiSize);
    if (image.uiGroupID == 0)
    {
        DEBUG_MSG("LoadMonsterGroup: ERROR - group id 0");
        return false;
    }
    if (image.uiNumMonsters > MAX_GROUP_MEMBERS)
    {
        DEBUG_MSG(FormatString("LoadMonsterGroup: ERROR - group %u has %u members, at most %u",
                               image.uiGroupID, image.uiNumMonsters, MAX_GROUP_MEMBERS));
        return false;
    }
    if (!SpeciesInDatabase(image.uiSpecies))
    {
        DEBUG_MSG(FormatString("LoadMonsterGroup: ERROR - species %u of group %u is not in the "
                               "database (%u species)",
                               image.uiSpecies, image.uiGroupID, gXStatus.uiMonstersInDatabase));
        return false;
    }
    static_cast<MonsterGroupRecord&>(*pGroup) = image;
    pGroup->plsMonsterIDListSlot = 0;
    return true;
}

// A fixed value of 0 means none is set, and the computed one counts.
UINT32 MonsterXPValue(const MonsterDBRecord* pSpecies)
{
    return pSpecies->uiFixedXP != 0 ? pSpecies->uiFixedXP : pSpecies->uiComputedXP;
}

// Adds the monster's modifier to the species value and holds the sum within 1 to 125. Base 120
// with modifier +10 gives 125, and base 5 with -10 gives 1. An invalid attribute gives 1.
UINT8 MonsterAttributeValue(const MonsterDBRecord* pSpecies, const MonsterInfoRecord* pMonster,
                            UINT32 uiMonsterAttribute)
{
    if (!(uiMonsterAttribute < MONSTER_ATTR_COUNT))
    {
        SR_ASSERT(uiMonsterAttribute < MONSTER_ATTR_COUNT);
        DEBUG_MSG("ConvertMonsterAttribute: ERROR - Invalid monster attribute");
        return MONSTER_ATTRIBUTE_MIN;
    }
    UINT32 uiMod = ATTRIBUTE_MOD_INDEX + MONSTER_ATTRIBUTE_MOD_ATTRIBUTE[uiMonsterAttribute];
    // The modifier byte is signed: 0xF6 means -10 and would count as 246 without the cast.
    INT32 iValue = INT32(pSpecies->ubAttributes[uiMonsterAttribute]) +
                   INT32(static_cast<INT8>(pMonster->bMods.ubMod[uiMod]));
    iValue = std::clamp(iValue, INT32(MONSTER_ATTRIBUTE_MIN), INT32(MONSTER_ATTRIBUTE_MAX));
    return static_cast<UINT8>(iValue);
}

void ConvertMonsterAttribute(MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return;
    for (UINT32 i = 0; i < MONSTER_ATTR_COUNT; ++i)
        pMonster->ubAttribute[i] = MonsterAttributeValue(pSpecies, pMonster, i);
}

float MonsterMoveSpeed(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    return pSpecies != nullptr ? pSpecies->flCombatMoveRate * MONSTER_SPEED_FACTOR : 0.0f;
}

// Places the rolled hit points within the range the species' dice allow and maps that to the scale
// range, plus a random share. For 2d6+3 the range is 5 to 15, so 10 points on a scale of 0.8 to
// 1.2 give 1.0, shifted by up to 0.08.
float ComputeMonsterSize(const MonsterDBRecord* pSpecies, UINT32 uiHPMax, float flMinScale,
                         float flMaxScale, float flOwnScale)
{
    // A zero limit means there is no range to work with, so the model keeps its own scale.
    if (flMinScale == 0.0f || flMaxScale == 0.0f)
        return flOwnScale;
    const Dice& hp = pSpecies->HitPoints;
    INT32 iLow = INT32(hp.sBonus) + INT32(hp.ubNumber);
    INT32 iHigh = INT32(hp.sBonus) + INT32(hp.ubNumber) * INT32(hp.ubSides);
    // Dice with a single possible result would make the division below divide by zero.
    if (iLow == iHigh)
        return flMinScale;
    float flRange = flMaxScale - flMinScale;
    float flSize =
        flMinScale + float(INT32(uiHPMax) - iLow) * flRange / float(iHigh - iLow) +
        (float(Random(SIZE_RANDOM_STEPS)) * SIZE_RANDOM_STEP - SIZE_RANDOM_OFFSET) * flRange;
    // The random share can push the size past either end. The limits are put in order first
    // because std::clamp needs the lower one first.
    return std::clamp(flSize, std::min(flMinScale, flMaxScale), std::max(flMinScale, flMaxScale));
}
