#pragma once
// What a blow, missile or spell carries besides its damage: the chances of
// the 16 special hit effects, the attacker's power, a poison's strength, and
// the amount and duration fields of a spell. Missiles and spell casts keep
// it as the 48-byte amount block of their records; weapon attacks fill it
// for the special effects of a wounding blow.

#include <cstddef>
#include <cstring>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

inline constexpr UINT32 SPECIAL_EFFECT_COUNT = 16;

#pragma pack(push, 1)
struct AttackResult
{
    float fRadius;                                 // 0: an area's radius, 0 one target
    Dice Amount;                                   // 4
    UINT8 ubSpecialChance[SPECIAL_EFFECT_COUNT];   // 8: percent
    INT32 iPower;                                  // 24
    INT32 iPoisonStrength;                         // 28
    INT32 iPowerLevel;                             // 32: 0 for weapons
    INT32 iBonusPercent;                           // 36
    INT32 iDurationBase;                           // 40
    INT32 iDurationPerLevel;                       // 44
};
#pragma pack(pop)
static_assert(sizeof(AttackResult) == 48);
static_assert(offsetof(AttackResult, Amount) == 4);
static_assert(offsetof(AttackResult, ubSpecialChance) == 8);
static_assert(offsetof(AttackResult, iPower) == 24);
static_assert(offsetof(AttackResult, iDurationPerLevel) == 44);

inline void InitAttackResult(AttackResult* pResult)
{
    std::memset(pResult, 0, sizeof(*pResult));
}
