#pragma once
// Special abilities (0..31) that professions and races grant: who has which,
// the level scaling many of them apply, and the abilities that are actions
// of their own (item creation, curse lifting, the random intervention and
// the group effect).

#include "game/CharacterRecord.h"
#include "platform/Types.h"

struct MonsterDBRecord;

inline constexpr UINT32 ABILITY_COUNT = 32;
inline constexpr UINT32 PROFESSION_ABILITY_SLOTS = 3;
inline constexpr UINT32 RACE_ABILITY_SLOTS = 5;
inline constexpr UINT32 TEXT_ABILITY_NAME = 808;

inline constexpr UINT32 ABILITY_BORROWED_ENCHANTMENT = 28;
inline constexpr UINT32 ENCH_ABILITY_28 = 1;
inline constexpr UINT32 ABILITY_ITEM_CREATION = 18;
inline constexpr INT32 PROFESSION_ITEM_CREATOR = 11;
inline constexpr UINT32 ITEM_CREATION_TURNS = 360;
inline constexpr UINT32 TEXT_ITEM_CREATED = 387;
// Levels up to this scale an ability's value; above it the value stands.
inline constexpr UINT32 ABILITY_SCALE_LEVEL_CAP = 20;

// -1 marks an empty entry.
extern const INT32 gProfessionAbilities[PROF_COUNT][PROFESSION_ABILITY_SLOTS];
extern const INT32 gRaceAbilities[RACE_COUNT][RACE_ABILITY_SLOTS];

// One row of the item creation table: the item and the levels in the
// creating profession that may make it (iHighest -1: no upper bound).
struct AbilityItemRow
{
    INT32 iItemNo;
    INT32 iLowest;
    INT32 iHighest;
};
inline constexpr UINT32 ABILITY_ITEM_ROWS = 37;
extern const AbilityItemRow gAbilityItemTable[ABILITY_ITEM_ROWS];

// Outcome weights of the random intervention.
inline constexpr UINT32 ABILITY_11_OUTCOMES = 14;
extern const INT32 gAbility11Weights[ABILITY_11_OUTCOMES];

bool CharHasAbility(const PCRecord* pPC, UINT32 uiAbility);
// The value scaled by the level in the current profession; computed wide
// (callers take the integer part or a float as they need).
double ScaleByClassLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue);
double MonsterScaleByLevel(const MonsterDBRecord* pSpecies, UINT32 uiAbility, float flValue);

void CreateAbilityItem(PCRecord* pPC);
// 0 no curse lifted, 1 some, 2 all.
UINT32 RemoveCursesByAbility(INT32 iUserSlot, INT32 iOwnerSlot);

inline constexpr UINT32 ABILITY_INTERVENTION = 11;
inline constexpr UINT32 ABILITY_GROUP_EFFECT = 17;

// Whether the main screen offers the random intervention or the group
// effect now. The intervention answers its stamina cost, 0 when it could
// not be used; the group effect how many monsters it struck (fOwnAction
// clear: borrowed by the intervention, which neither checks nor marks it).
bool Ability11Ready(INT32 iSlot);
UINT32 UseAbility11(INT32 iSlot);
bool Ability17Ready(INT32 iSlot);
UINT32 UseAbility17(INT32 iSlot, UINT32* puiCost, bool fOwnAction);
