#include "game/Abilities.h"

#include <cstring>

#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/NotBuilt.h"
#include "services/ServiceRegistry.h"

// clang-format off
const INT32 gProfessionAbilities[PROF_COUNT][PROFESSION_ABILITY_SLOTS] = {
    {0, 19, 20}, {1, -1, -1},  {2, -1, -1},  {4, 12, -1}, {3, 16, -1},
    {5, 21, -1}, {6, 7, -1},   {9, -1, -1},  {8, -1, -1}, {10, -1, -1},
    {11, 17, -1}, {18, -1, -1}, {13, 17, -1}, {3, 14, -1}, {15, -1, -1},
};

const INT32 gRaceAbilities[RACE_COUNT][RACE_ABILITY_SLOTS] = {
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {29, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {22, 26, 23, 25, 24}, {27, -1, -1, -1, -1}, {28, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {30, 31, -1, -1, -1},
};

const AbilityItemRow gAbilityItemTable[ABILITY_ITEM_ROWS] = {
    {335, 1, 2},   {346, 2, 4},   {336, 3, 5},   {264, 4, -1},  {345, 5, 9},   {337, 6, 12},
    {317, 6, 12},  {269, 3, 8},   {334, 6, 9},   {347, 6, 12},  {341, 10, 13}, {342, 11, 14},
    {348, 13, 15}, {339, 17, -1}, {429, 18, -1}, {598, 5, 8},   {46, 6, 9},    {47, 7, 10},
    {69, 10, 12},  {338, 11, 13}, {260, 13, 14}, {359, 2, 4},   {358, 3, 6},   {360, 4, 8},
    {364, 12, 13}, {361, 14, -1}, {363, 15, -1}, {349, 4, 7},   {353, 7, 10},  {350, 8, 11},
    {357, 8, 11},  {354, 12, 14}, {362, 12, 13}, {355, 14, 15}, {356, 16, -1}, {343, 10, 13},
    {258, 12, 15},
};

const INT32 gAbility11Weights[ABILITY_11_OUTCOMES] = {5, 5, 10, 10, 10, 20, 10,
                                                     10, 10, 5, 5, 5, 5, 5};
// clang-format on

namespace
{
constexpr INT32 ABILITY_ITEM_MAX_WORST_CONDITION = 17;
constexpr UINT32 CURSE_LEVELS_PER_POWER = 4;
constexpr UINT8 MONSTER_TYPE_GROUP_EFFECT = 20;

bool Lists(const INT32* piEntries, UINT32 uiCount, UINT32 uiAbility)
{
    for (UINT32 i = 0; i < uiCount; ++i)
        if (piEntries[i] == INT32(uiAbility))
            return true;
    return false;
}

UINT32 CurrentProfessionLevel(const PCRecord* pPC)
{
    if (pPC->iProfession < 0 || pPC->iProfession >= INT32(PROF_COUNT))
        return 0;
    return pPC->uiProfessionLevel[pPC->iProfession];
}

// (2L + 60) % of the value up to the level cap, the value itself above it;
// the percent is applied as the single-precision 0.01 in extended precision.
double ScaleByLevel(UINT32 uiLevel, float flValue)
{
    if (uiLevel > ABILITY_SCALE_LEVEL_CAP)
        return flValue;
    const long double ldPercent = 0.01f;
    return double((long double)(uiLevel * 2 + 60) * (long double)flValue * ldPercent);
}

// A hostile monster fighting the party with hit points (of monster type 20
// when asked).
bool HostileFighterExists(bool fTypeTwenty)
{
    PList* pList = gXStatus.plsMonsterList;
    const UINT32 uiCount = pList != nullptr ? UINT32(PLLength(pList)) : 0;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        const MonsterInfoEntry* pMonster = MonsterInfo(i);
        if (pMonster == nullptr || pMonster->ubDisposition != DISP_HOSTILE || !pMonster->fActive ||
            !pMonster->fInCombat || pMonster->uiHP == 0)
            continue;
        if (!fTypeTwenty)
            return true;
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        if (pSpecies != nullptr && pSpecies->ubType == MONSTER_TYPE_GROUP_EFFECT)
            return true;
    }
    return false;
}

bool AbilityReady(INT32 iSlot, UINT32 uiAbility, bool fTypeTwenty)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharOccupied(iSlot) || !CharHasAbility(pPC, uiAbility) ||
        !gXStatus.fCombatMode)
        return false;
    if (GetCombatServices().CharCombatAbilityUsed(iSlot, uiAbility))
        return false;
    return HostileFighterExists(fTypeTwenty);
}

bool RowHasLevel(const AbilityItemRow& row, INT32 iLevel)
{
    return iLevel >= row.iLowest && (row.iHighest == -1 || iLevel <= row.iHighest);
}
} // namespace

bool CharHasAbility(const PCRecord* pPC, UINT32 uiAbility)
{
    if (pPC == nullptr)
        return false;
    if (pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT) &&
        Lists(gProfessionAbilities[pPC->iProfession], PROFESSION_ABILITY_SLOTS, uiAbility))
        return true;
    if (pPC->iRace >= 0 && pPC->iRace < INT32(RACE_COUNT) &&
        Lists(gRaceAbilities[pPC->iRace], RACE_ABILITY_SLOTS, uiAbility))
        return true;
    return uiAbility == ABILITY_BORROWED_ENCHANTMENT &&
           pPC->Enchantment[ENCH_ABILITY_28].uiDuration > 0;
}

double ScaleByClassLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue)
{
    (void)uiAbility;
    if (pPC == nullptr)
        return 0.0;
    return ScaleByLevel(CurrentProfessionLevel(pPC), flValue);
}

double MonsterScaleByLevel(const MonsterDBRecord* pSpecies, UINT32 uiAbility, float flValue)
{
    (void)uiAbility;
    if (pSpecies == nullptr)
        return 0.0;
    return ScaleByLevel(pSpecies->ubLevel, flValue);
}

void CreateAbilityItem(PCRecord* pPC)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    if (iSlot < 0 || !CharOccupied(iSlot) ||
        pPC->uiWorstCondition >= UINT32(ABILITY_ITEM_MAX_WORST_CONDITION) ||
        !CharHasAbility(pPC, ABILITY_ITEM_CREATION))
        return;
    const INT32 iLevel = INT32(pPC->uiProfessionLevel[PROFESSION_ITEM_CREATOR]);
    UINT32 uiCount = 0;
    for (const AbilityItemRow& row : gAbilityItemTable)
        if (RowHasLevel(row, iLevel))
            ++uiCount;
    if (uiCount == 0)
        return;
    UINT32 uiPick = Random(uiCount);
    INT32 iItemNo = -1;
    for (const AbilityItemRow& row : gAbilityItemTable)
        if (RowHasLevel(row, iLevel) && uiPick-- == 0)
        {
            iItemNo = row.iItemNo;
            break;
        }
    if (ItemRecord(iItemNo) == nullptr)
        return;
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), false, true, true);
    if (item.ubCount > 1)
        item.ubCount = 1;
    char16_t wzName[ITEM_DISPLAY_NAME_LENGTH + 1] = {};
    const char16_t* wzItem = ItemDisplayName(&item, false);
    for (UINT32 i = 0; wzItem != nullptr && i < ITEM_DISPLAY_NAME_LENGTH && wzItem[i]; ++i)
        wzName[i] = wzItem[i];
    char16_t wzChar[sizeof(pPC->wszName) / sizeof(char16_t) + 1] = {};
    std::memcpy(wzChar, pPC->wszName, sizeof(pPC->wszName));
    const char16_t* wzText = FormatWide(GameTextOrEmpty(TEXT_ITEM_CREATED), wzChar, wzName);
    GetMainScreenServices().MGSCharacterMessage(iSlot, wzText);
    GiveItemToPCOrParty(pPC, &item, false, false, false);
    pPC->uiItemCreationTimer = ITEM_CREATION_TURNS;
}

UINT32 RemoveCursesByAbility(INT32 iUserSlot, INT32 iOwnerSlot)
{
    const PCRecord* pUser = PartyPC(iUserSlot);
    if (pUser == nullptr || PartyPC(iOwnerSlot) == nullptr)
        return 0;
    UINT32 uiPower = CurrentProfessionLevel(pUser) / CURSE_LEVELS_PER_POWER + 1;
    return RemoveCurseBySpell(iOwnerSlot, uiPower, 0);
}

bool Ability11Ready(INT32 iSlot)
{
    return AbilityReady(iSlot, ABILITY_INTERVENTION, false);
}

UINT32 UseAbility11(INT32 iSlot)
{
    (void)iSlot;
    ReportNotBuilt("Abilities.UseAbility11");
    return 0;
}

bool Ability17Ready(INT32 iSlot)
{
    return AbilityReady(iSlot, ABILITY_GROUP_EFFECT, true);
}

UINT32 UseAbility17(INT32 iSlot, UINT32* puiCost, bool fOwnAction)
{
    (void)iSlot;
    (void)puiCost;
    (void)fOwnAction;
    ReportNotBuilt("Abilities.UseAbility17");
    return 0;
}
