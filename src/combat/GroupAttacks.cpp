/*
 * Resolves attacks that strike many targets at once, with up to two effects per attack kind, or
 * that bring in a new monster group. GroupAttack turns the attacker's level and remaining stamina
 * into a power and a dice size, then either hands over to the summoning path or strikes the listed
 * party members and monsters one by one. The table row of the kind supplies the effects and the
 * resistance they are tested against. A tally shared by all strikes of one attack gathers
 * successes and amounts per effect, and becomes a single summary line when detailed combat
 * messages are off.
 */
#include "combat/GroupAttacks.h"

#include <algorithm>
#include <cmath>

#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Resistances.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/MonsterSight.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "world/Vector3.h"

namespace
{
constexpr GroupAttackEffect NONE{GROUP_EFFECT_NONE, 0};
constexpr GroupAttackEffect Cond(UINT32 c)
{
    return {GROUP_EFFECT_CONDITION, c};
}
constexpr GroupAttackEffect HP{GROUP_EFFECT_HP_DRAIN, 0};
constexpr GroupAttackEffect SP{GROUP_EFFECT_SP_DRAIN, 0};
constexpr GroupAttackEffect STAMINA{GROUP_EFFECT_STAMINA, 0};
constexpr GroupAttackEffect WOUND{GROUP_EFFECT_WOUND, 0};
constexpr GroupAttackEffect Summon(UINT32 s)
{
    return {GROUP_EFFECT_SUMMON, s};
}

// Indexed by attack kind, so the order of the rows is the numbering of the kinds and must not
// change. Each row gives the two effects in the order they are applied, then the resistance realm
// used for both. Kinds 24 to 29 and 31 summon; their value is a species number, while for Cond it
// is a condition number.
constexpr GroupAttackRow GROUP_ATTACK_TABLE[GROUP_ATTACK_KINDS] = {
    {{NONE, NONE}, 0},        {{Cond(12), NONE}, 1},
    {{Cond(12), NONE}, 1},    {{HP, SP}, 5},
    {{STAMINA, NONE}, 1},     {{Cond(6), Cond(11)}, 4},
    {{Cond(6), Cond(13)}, 5}, {{Cond(6), NONE}, 4},
    {{WOUND, STAMINA}, 0},    {{WOUND, NONE}, 0},
    {{Cond(11), WOUND}, 4},   {{Cond(11), Cond(13)}, 5},
    {{Cond(11), NONE}, 4},    {{Cond(3), NONE}, 3},
    {{Cond(3), NONE}, 2},     {{Cond(4), NONE}, 3},
    {{Cond(4), NONE}, 2},     {{Cond(16), NONE}, 4},
    {{Cond(16), NONE}, 3},    {{Cond(7), Cond(3)}, 1},
    {{Cond(7), WOUND}, 1},    {{Cond(15), NONE}, 2},
    {{Cond(5), Cond(16)}, 1}, {{Cond(5), NONE}, 3},
    {{Summon(153), NONE}, 0}, {{Summon(149), NONE}, 0},
    {{Summon(150), NONE}, 0}, {{Summon(151), NONE}, 0},
    {{Summon(152), NONE}, 0}, {{Summon(148), NONE}, 0},
    {{WOUND, NONE}, 1},       {{Summon(12), NONE}, 0},
};

// The kind whose wound is never reduced by resistance.
constexpr UINT32 KIND_UNRESISTED_WOUND = 10;
// Levels up to the cap count twice, levels above it once: level 10 gives 20, level 20 gives 20 +
// 15 = 35.
constexpr INT32 POWER_LEVEL_CAP = 15;
constexpr INT32 SIZE_BONUS = 5;
constexpr UINT32 MONSTER_SKIPS_EFFECT_0 = 10; // percent
// Applies to the second effect whoever attacks, and is rolled whether or not the first effect took
// hold.
constexpr UINT32 SKIPS_EFFECT_1 = 50;         // percent
constexpr UINT32 SP_DRAIN_REPEATS = 6;
constexpr UINT32 MONSTER_SP_DIVISOR = 6;
constexpr UINT32 MONSTER_CONDITION_SHARE = 3;
constexpr UINT32 TEXT_NO_EFFECT = 421;
constexpr UINT32 TEXT_HP_DRAINED = 449;
constexpr UINT32 TEXT_SP_DRAINED = 450;
constexpr UINT32 TEXT_STAMINA_LOST = 451;
constexpr UINT32 TEXT_WOUNDED = 409;
constexpr UINT32 TEXT_SUMMON_FAILED = 618;
// Distances ahead of the party, tried in this order until the group fits.
constexpr float SUMMON_DISTANCES[] = {0.0f, 1500.0f, 3000.0f};

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

// The condition's first name as a group attack's summary shows it.
UINT32 ConditionSummaryText(UINT32 uiCondition)
{
    constexpr UINT32 FIRST_NAME_BASE = 842;
    constexpr UINT32 TEXT_CONDITION_16 = 910;
    // Names are four texts apart, so condition 6 reads text 842 + 24 = 866. Condition 16 would
    // give 906 by that rule but has its own text, 910.
    return uiCondition == 16 ? TEXT_CONDITION_16 : FIRST_NAME_BASE + 4 * uiCondition;
}

UINT32 Roll(UINT32 uiSize)
{
    return Random(uiSize);
}

// Summing three rolls makes middling amounts more likely than extreme ones. Most callers divide
// the sum by 3 and add 1, so a sum of 14 becomes 14 / 3 + 1 = 5.
UINT32 ThreeRolls(UINT32 uiSize)
{
    const UINT32 a = Roll(uiSize);
    const UINT32 b = Roll(uiSize);
    const UINT32 c = Roll(uiSize);
    return a + b + c;
}

// Works on its own copy of the amount and returns what is left after resistance; the result may be
// zero, and callers then skip the damage. Only a call marked as a wound can bypass resistance, so
// the other effects are reduced for every kind.
UINT32 Reduced(UINT32 uiAmount, const Target& target, UINT32 uiKind, UINT32 uiRealm, INT32 iPower,
               bool fWound)
{
    if (fWound && uiKind == KIND_UNRESISTED_WOUND)
        return uiAmount;
    ReduceByResistance(&uiAmount, &target, uiRealm, iPower);
    return uiAmount;
}

// Adds one success and its amount under the effect's index, 0 or 1. A fully resisted amount of
// zero is no success, and with detailed messages nothing is tallied because no summary follows.
void Count(GroupAttackTally* pTally, UINT32 uiEffect, UINT32 uiAmount, bool fDetailed)
{
    if (fDetailed || uiAmount == 0)
        return;
    ++pTally->auiSuccesses[uiEffect];
    pTally->auiTotal[uiEffect] += uiAmount;
}

// Applies both effects of the row to one party member, each with its own skip roll, dice and
// resistance. The kind must already be a valid table index.
void StrikeMember(const GroupAttackRequest& request, INT32 iSlot, INT32 iPower, UINT32 uiSize,
                  bool fDetailed, GroupAttackTally* pTally)
{
    const GroupAttackRow& row = GROUP_ATTACK_TABLE[request.uiKind];
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iSlot;
    const bool fMonsterAttacker = request.pSource->iType == SOURCE_TYPE_MONSTER;
    for (UINT32 i = 0; i < 2; ++i)
    {
        // Tested again before each effect, since the first one may have changed the member's
        // state.
        if (OccupiedChar(iSlot) == nullptr)
            return;
        // A character's attack never skips the first effect on a member; a monster's does so 10
        // times in 100. The second effect is skipped half the time for both.
        const UINT32 uiSkip =
            i == 0 ? (fMonsterAttacker ? MONSTER_SKIPS_EFFECT_0 : 0) : SKIPS_EFFECT_1;
        if (uiSkip > 0 && Random(100) < uiSkip)
            continue;
        const GroupAttackEffect& effect = row.effect[i];
        switch (effect.eKind)
        {
        case GROUP_EFFECT_CONDITION:
        {
            const UINT32 uiDuration = Roll(uiSize);
            // Only poison carries a strength, at least 1; other conditions pass 0.
            const UINT32 uiStrength = effect.uiValue == COND_POISONED ? Roll(uiSize) + 1 : 0;
            // A false result is what counts as a success here. Conditions add 1 to the total, as
            // they have no amount to average.
            if (!InflictCondition(request.pSource, &target, effect.uiValue, row.uiResistance,
                                  iPower, uiStrength, uiDuration, fDetailed, fDetailed, false))
                Count(pTally, i, 1, fDetailed);
            break;
        }
        case GROUP_EFFECT_HP_DRAIN:
        {
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) / 3 + 1, target, request.uiKind,
                                            row.uiResistance, iPower, false);
            if (uiAmount > 0)
                DrainCharHitPoints(iSlot, uiAmount, true);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        case GROUP_EFFECT_SP_DRAIN:
        {
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) / 3 + 1, target, request.uiKind,
                                            row.uiResistance, iPower, false);
            // The same reduced amount is drained six times from the realm named by the row's
            // resistance, so an amount of 5 asks for 30 points in all. The rolls and the
            // resistance are not repeated.
            for (UINT32 n = 0; uiAmount > 0 && n < SP_DRAIN_REPEATS; ++n)
                DrainCharRealmSP(iSlot, row.uiResistance, uiAmount, true);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        case GROUP_EFFECT_STAMINA:
        {
            // Not divided by 3 as the hit point and wound amounts are, so stamina losses run about
            // three times as high for the same dice size.
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) + 1, target, request.uiKind,
                                            row.uiResistance, iPower, false);
            if (uiAmount > 0)
                FatigueCharacter(iSlot, uiAmount, false, nullptr);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        case GROUP_EFFECT_WOUND:
        {
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) / 3 + 1, target, request.uiKind,
                                            row.uiResistance, iPower, true);
            if (uiAmount > 0)
                WoundCharacter(iSlot, uiAmount, false, fDetailed, false, nullptr, false);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        default:
            break;
        }
    }
}

// The monster counterpart of StrikeMember. The first effect can be skipped whoever attacks, and
// condition durations, spell point amounts and stamina amounts are worked out differently.
void StrikeMonster(const GroupAttackRequest& request, UINT32 uiMonsterID, INT32 iPower,
                   UINT32 uiSize, bool fDetailed, GroupAttackTally* pTally)
{
    const GroupAttackRow& row = GROUP_ATTACK_TABLE[request.uiKind];
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = INT32(uiMonsterID);
    UINT8 abSource[SOURCE_IMAGE_SIZE];
    // The wound calls take the attacker as a stored image, so it is built once for both effects.
    StoreSource(*request.pSource, abSource);
    for (UINT32 i = 0; i < 2; ++i)
    {
        // Looked up by ID again for each effect, so that the second never uses a pointer the first
        // may have made stale. A monster that no longer exists ends the strike.
        MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
        if (pMonster == nullptr)
            return;
        if (Random(100) < (i == 0 ? MONSTER_SKIPS_EFFECT_0 : SKIPS_EFFECT_1))
            continue;
        const GroupAttackEffect& effect = row.effect[i];
        switch (effect.eKind)
        {
        case GROUP_EFFECT_CONDITION:
        {
            // Fixed at a third of the dice size, not rolled as for members: size 20 gives 6, and
            // size 2 would give 0 but is raised to 1.
            const UINT32 uiDuration = std::max(uiSize / MONSTER_CONDITION_SHARE, 1u);
            const UINT32 uiStrength = effect.uiValue == COND_POISONED ? Random(2) + 1 : 0;
            if (!InflictCondition(request.pSource, &target, effect.uiValue, row.uiResistance,
                                  iPower, uiStrength, uiDuration, fDetailed, fDetailed, false))
                Count(pTally, i, 1, fDetailed);
            break;
        }
        case GROUP_EFFECT_HP_DRAIN:
        {
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) / 3 + 1, target, request.uiKind,
                                            row.uiResistance, iPower, false);
            if (uiAmount > 0)
                WoundMonster(pMonster, uiAmount, abSource, false, true, false, nullptr, false);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        case GROUP_EFFECT_SP_DRAIN:
        {
            // Monsters keep no spell-point pool of their own: the drain is
            // counted, nothing falls.
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) / MONSTER_SP_DIVISOR + 1, target,
                                            request.uiKind, row.uiResistance, iPower, false);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        case GROUP_EFFECT_STAMINA:
        {
            // Nothing is added to the sum here, so the amount can be zero even before resistance;
            // such a result neither tires the monster nor counts.
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize), target, request.uiKind,
                                            row.uiResistance, iPower, false);
            if (uiAmount > 0)
                FatigueMonster(pMonster, uiAmount, nullptr);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        case GROUP_EFFECT_WOUND:
        {
            const UINT32 uiAmount = Reduced(ThreeRolls(uiSize) / 3 + 1, target, request.uiKind,
                                            row.uiResistance, iPower, true);
            if (uiAmount > 0)
                WoundMonster(pMonster, uiAmount, abSource, false, fDetailed, false, nullptr, false);
            Count(pTally, i, uiAmount, fDetailed);
            break;
        }
        default:
            break;
        }
    }
}

// Finds room for a freshly created group and returns false if no spot takes it. Near the party the
// group appears along the camera heading, otherwise at the target's position, which gets a single
// try. Neither pointer is tested here; the caller has done so.
bool PlaceSummoned(MonsterGroupEntry* pGroup, const MonsterInfoEntry* pSummoner,
                   const Target* pTarget)
{
    ObjectServices& objects = GetObjectServices();
    // A summoner without a 3D object has no distance to measure and is treated as far away.
    const bool fClose =
        pSummoner->p3D != nullptr &&
        objects.Monster3DDistanceToParty(pSummoner->p3D) <= CalcRangeDistance(RANGE_SHORT);
    if (fClose)
    {
        WorldServices& world = GetWorldServices();
        Vector3 party(0, 0, 0);
        world.GetPartyPosition(&party);
        const float flHeading = world.GetGDCameraHeading();
        for (const float flDistance : SUMMON_DISTANCES)
        {
            // Heading 0 points along +z, so x takes the sine and z the cosine. The first distance
            // is 0, which tries the party's own position before 1500 and 3000 units ahead.
            const Vector3 spot(party.x + flDistance * std::sin(flHeading), party.y,
                               party.z + flDistance * std::cos(flHeading));
            if (GroupFormationPositions(pGroup, spot, AngleToTargetFromParty(spot), true, true,
                                        true, true))
                return true;
        }
        return false;
    }
    const Vector3 spot(pTarget->vPosition[0], pTarget->vPosition[1], pTarget->vPosition[2]);
    return GroupFormationPositions(pGroup, spot, AngleToTargetFromParty(spot), true, true, true,
                                   true);
}
} // namespace

// Returns null for a kind beyond the table, so callers must test the result before reading it.
const GroupAttackRow* GroupAttackTableRow(UINT32 uiKind)
{
    return uiKind < GROUP_ATTACK_KINDS ? &GROUP_ATTACK_TABLE[uiKind] : nullptr;
}

// Both results scale with the share of stamina left and never fall below 1. Level 20 at 50 of 100
// stamina gives P = 35, so power is 50 * 35 / 100 = 17 and size is 50 * 40 / 100 = 20.
void GroupAttackPower(UINT32 uiLevel, UINT32 uiStamina, UINT32 uiStaminaMax, INT32* piPower,
                      UINT32* puiSize)
{
    const INT64 P = INT64(uiLevel) + std::min<INT64>(uiLevel, POWER_LEVEL_CAP);
    // Keeps a maximum of zero from dividing by zero.
    const INT64 M = std::max<INT64>(uiStaminaMax, 1);
    *piPower = INT32(std::max<INT64>(INT64(uiStamina) * P / M, 1));
    *puiSize = UINT32(std::max<INT64>(INT64(uiStamina) * (P + SIZE_BONUS) / M, 1));
}

// Builds one line with a part for each effect that succeeded, joined by a comma when both did. An
// unknown kind or an empty tally gives the no-effect text.
WideString GroupAttackSummary(UINT32 uiKind, const GroupAttackTally& tally)
{
    const GroupAttackRow* pRow = GroupAttackTableRow(uiKind);
    if (pRow == nullptr || (tally.auiSuccesses[0] == 0 && tally.auiSuccesses[1] == 0))
        return WideString(GameTextOrEmpty(TEXT_NO_EFFECT));
    WideString text;
    for (UINT32 i = 0; i < 2; ++i)
    {
        const UINT32 uiCount = tally.auiSuccesses[i];
        if (uiCount == 0)
            continue;
        if (i == 1 && tally.auiSuccesses[0] != 0)
            text += u",";
        // Average per success, rounded down: 17 points over 3 successes show as 5. The zero count
        // was skipped above, so the division is defined.
        const INT32 iAverage = INT32(tally.auiTotal[i] / uiCount);
        const GroupAttackEffect& effect = pRow->effect[i];
        switch (effect.eKind)
        {
        case GROUP_EFFECT_CONDITION:
            text += FormatToWideString(u"%ld %s", long(uiCount),
                                       GameTextOrEmpty(ConditionSummaryText(effect.uiValue)));
            break;
        case GROUP_EFFECT_HP_DRAIN:
            text += FormatToWideString(GameTextOrEmpty(TEXT_HP_DRAINED), INT32(uiCount), iAverage);
            break;
        case GROUP_EFFECT_SP_DRAIN:
            text += FormatToWideString(GameTextOrEmpty(TEXT_SP_DRAINED), INT32(uiCount), iAverage);
            break;
        case GROUP_EFFECT_STAMINA:
            text +=
                FormatToWideString(GameTextOrEmpty(TEXT_STAMINA_LOST), INT32(uiCount), iAverage);
            break;
        case GROUP_EFFECT_WOUND:
            text += FormatToWideString(GameTextOrEmpty(TEXT_WOUNDED), INT32(uiCount), iAverage);
            break;
        default:
            break;
        }
    }
    return text;
}

// The number of the kind's first effect, whatever the second may be; an unknown kind gives 0.
INT32 GroupAttackShape(UINT32 uiKind)
{
    const GroupAttackRow* pRow = GroupAttackTableRow(uiKind);
    return pRow != nullptr ? INT32(pRow->effect[0].eKind) : 0;
}

// Returns without any message when the kind is unknown, the source is null or of another type, or
// the attacker can no longer be found.
void GroupAttack(GroupAttackRequest request)
{
    const GroupAttackRow* pRow = GroupAttackTableRow(request.uiKind);
    if (pRow == nullptr || request.pSource == nullptr)
        return;
    const bool fDetailed = Detailed();
    UINT32 uiLevel = 0, uiStamina = 0, uiStaminaMax = 0;
    if (request.pSource->iType == SOURCE_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(request.pSource->iChar);
        if (pPC == nullptr)
            return;
        uiLevel = pPC->uiExpLevel;
        uiStamina = pPC->uiStamina;
        uiStaminaMax = pPC->uiStaminaMax;
    }
    else if (request.pSource->iType == SOURCE_TYPE_MONSTER)
    {
        // A negative ID is raised to 0 before the cast, which would otherwise turn it into a huge
        // unsigned number.
        const MonsterInfoEntry* pMonster = MonsterInfoFromID(
            __LINE__, __FILE__, UINT32(std::max(request.pSource->iMonsterID, 0)), false);
        const MonsterDBRecord* pSpecies =
            pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
        // A null monster also leaves the species null, so this one test covers both pointers used
        // below.
        if (pSpecies == nullptr)
            return;
        uiLevel = pSpecies->ubLevel;
        uiStamina = pMonster->uiStamina;
        uiStaminaMax = pMonster->uiStaminaMax;
    }
    else
        return;
    INT32 iPower = 1;
    UINT32 uiSize = 1;
    GroupAttackPower(uiLevel, uiStamina, uiStaminaMax, &iPower, &uiSize);

    // Must come before the strike loops: summoning uses the request's target position, not its
    // lists of members and monsters, and no tally summary is printed for it.
    if (pRow->effect[0].eKind == GROUP_EFFECT_SUMMON)
        return GroupAttackSummon(request.uiKind, request.pSource, request.pTarget);

    GroupAttackTally tally;
    for (const INT32 iSlot : request.lsChars)
    {
        SR_ASSERT(iSlot != BAD_INDEX && "iTargetChar != BAD_INDEX");
        // Empty slots in the list are passed over, so they add nothing to the tally.
        if (OccupiedChar(iSlot) != nullptr)
            StrikeMember(request, iSlot, iPower, uiSize, fDetailed, &tally);
    }
    for (const UINT32 uiID : request.lsMonsters)
    {
        SR_ASSERT(INT32(uiID) != BAD_INDEX && "iTargetMonsterID != BAD_INDEX");
        if (INT32(uiID) != BAD_INDEX)
            StrikeMonster(request, uiID, iPower, uiSize, fDetailed, &tally);
    }
    // With detailed messages on the tally stays empty, and a summary would wrongly report no
    // effect.
    if (!fDetailed)
        PrintCombatMessageIn(SourceMessagePalette(request.pSource),
                             GroupAttackSummary(request.uiKind, tally));
}

// Accepts either a summoning kind or a species number. Kind 24 becomes species 153, while 12,
// whose row does not summon, is taken as species 12 itself. Numbers that are summoning kinds are
// therefore always read as kinds. Only monsters can summon, and a target is required for its
// position.
void GroupAttackSummon(UINT32 uiKind, const Source* pSource, const Target* pTarget)
{
    const GroupAttackRow* pRow = GroupAttackTableRow(uiKind);
    const UINT32 uiSpecies = pRow != nullptr && pRow->effect[0].eKind == GROUP_EFFECT_SUMMON
                                 ? pRow->effect[0].uiValue
                                 : uiKind;
    if (pSource == nullptr || pSource->iType != SOURCE_TYPE_MONSTER || pTarget == nullptr)
        return;
    const MonsterInfoEntry* pSummoner =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(std::max(pSource->iMonsterID, 0)), false);
    const MonsterDBRecord* pSpecies = MonsterDBFromSpecies(uiSpecies);
    if (pSummoner == nullptr || pSpecies == nullptr)
        return;
    // The species' own dice decide the count, held between 1 and 9.
    const INT32 iCount = std::clamp(RollDice(&pSpecies->NumberAppearing), 1, 9);
    const Vector3 at(pTarget->vPosition[0], pTarget->vPosition[1], pTarget->vPosition[2]);
    // The target position is only a starting place; PlaceSummoned looks for the final one.
    MonsterGroupEntry* pGroup = CreateGroup(uiSpecies, UINT32(iCount), at, false, false, true);
    if (pGroup == nullptr)
    {
        srAssertFail("pGroup", __FILE__, __LINE__, nullptr);
        return;
    }
    // Summoned monsters side with a friendly summoner; any other disposition makes them hostile.
    MakeGroupHostile(
        pGroup, pSummoner->ubDisposition == DISP_FRIENDLY ? DISP_FRIENDLY : DISP_HOSTILE, false);
    // If no spot fits, the group just created is removed again, so that no unplaced monsters stay
    // behind, and the failure is reported.
    if (!PlaceSummoned(pGroup, pSummoner, pTarget))
    {
        RemoveGroupMonsters(pGroup);
        PrintCombatMessageIn(PALETTE_MONSTER_SOURCE,
                             WideString(GameTextOrEmpty(TEXT_SUMMON_FAILED)));
        return;
    }
    RefreshMonsterSightBoth();
    SetGroupMembers3DFlag(pGroup, 0);
    // Comes last, once the group has its disposition and place and sight has been refreshed.
    GroupEntersCombat(pGroup);
}
