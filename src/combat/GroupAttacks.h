#pragma once
// Group attacks: one special attack that strikes every creature of an area
// at once (a monster species' breath and the like, and a member's breath).
// For every struck creature the attack kind's two effects are rolled -
// conditions, hit-point and spell-point drains, stamina loss, wounds -
// each resisted in the kind's realm; one summary of the whole attack goes
// to the message box. Seven kinds summon a group beside the target instead.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "platform/WideString.h"

inline constexpr UINT32 GROUP_ATTACK_KINDS = 32;
inline constexpr UINT32 GROUP_ATTACK_BREATH = 30; // a member's breath

enum GroupEffectKind : UINT8
{
    GROUP_EFFECT_NONE = 0,
    GROUP_EFFECT_CONDITION = 1,
    GROUP_EFFECT_HP_DRAIN = 2,
    GROUP_EFFECT_SP_DRAIN = 3,
    GROUP_EFFECT_STAMINA = 4,
    GROUP_EFFECT_WOUND = 5,
    GROUP_EFFECT_SUMMON = 6,
};

struct GroupAttackEffect
{
    GroupEffectKind eKind;
    UINT32 uiValue; // the condition, or the summoned species
};

struct GroupAttackRow
{
    GroupAttackEffect effect[2];
    UINT32 uiResistance; // realm 0..5 in which every effect of the kind is resisted
};

const GroupAttackRow* GroupAttackTableRow(UINT32 uiKind);
// The shape of a kind is its first effect: 6 (a summon) is an area around
// the attacker, the others strike along the cone.
INT32 GroupAttackShape(UINT32 uiKind);

struct GroupAttackRequest
{
    UINT32 uiKind = 0;
    const Source* pSource = nullptr;
    const Target* pTarget = nullptr;
    std::vector<INT32> lsChars;     // party slots struck
    std::vector<UINT32> lsMonsters; // monster ids struck
};

// What one call counted per effect (summary mode only).
struct GroupAttackTally
{
    UINT32 auiSuccesses[2] = {};
    UINT32 auiTotal[2] = {};
};

// The attacker's power and roll size: P = L + min(L, 15), power S x P / M,
// size S x (P + 5) / M, both at least 1.
void GroupAttackPower(UINT32 uiLevel, UINT32 uiStamina, UINT32 uiStaminaMax, INT32* piPower,
                      UINT32* puiSize);
void GroupAttack(GroupAttackRequest request);
void GroupAttackSummon(UINT32 uiKind, const Source* pSource, const Target* pTarget);
// The summary line of a call's tally for a kind.
WideString GroupAttackSummary(UINT32 uiKind, const GroupAttackTally& tally);
