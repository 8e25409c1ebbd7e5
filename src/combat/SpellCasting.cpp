/*
 * Works out and carries out spell casts for party members, monsters and bare points in the world.
 * A request first gets a power level, chosen from what the target lacks, what the spell points pay
 * for and how likely the cast is to fail. CastSpell then makes one roll for fizzle or backfire,
 * finds who is hit, and puts source, target and amount into one record that launches missiles or
 * shows effects. That record is either queued as a cast in flight or applied and deleted on the
 * spot. The checks on silence, targets and regions belong before CastSpell, which does not repeat
 * them. The last part judges whether a member's cast was useful, which decides whether it trains
 * skills, and keeps the cooldown timers shared by those judgements.
 */
#include "combat/SpellCasting.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/MonsterActionChoice.h"
#include "combat/Resistances.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectTables.h"
#include "combat/SpellEffects.h"
#include "combat/SpellTargets.h"
#include "combat/Targeting.h"
#include "game/AttackResult.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "level/scripts/MasterFunctionList.h"
#include "objects/Missile.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "platform/Sound.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

// ---- caster levels -----------------------------------------------------------------------
namespace
{
// Marks a class that gives no caster levels. CasterLevelForClass tests for it before adding the
// offset, so this value never enters the arithmetic.
constexpr INT32 NO_CASTING = INT32_MIN;
// One bit for each of the four spell lists, in the same layout SpellListMask builds: 1, 2, 4 and
// 8. Class 12 holds 15 and so shares a list with any spell that is on one. Both class tables are
// indexed by class number and must keep the same order.
constexpr UINT32 CLASS_LIST_MASK[CLASS_COUNT] = {0, 2, 2, 4, 1, 4, 8, 0, 0, 0, 2, 4, 15, 8, 1};
// Added to the class level to give the caster level. Classes 1 to 6 start late: level 4 gives 0
// and level 5 gives 1, while classes 10 to 14 count their full level.
constexpr INT32 CLASS_LEVEL_OFFSET[CLASS_COUNT] = {
    NO_CASTING, -4, -4, -4, -4, -4, -4, NO_CASTING, NO_CASTING, NO_CASTING, 0, 0, 0, 0, 0};
constexpr UINT32 LIST_SKILL_FIRST = 24;
// The realm number is added to this, so realms 0 to 5 use skills 28 to 33.
constexpr UINT32 REALM_SKILL_FIRST = 28;
constexpr UINT32 SKILL_CAST_BONUS = 35;
constexpr INT32 REALM_COUNT = 6;

const SpellTableRecord* Record(INT32 iSpell)
{
    return SpellTableEntry(iSpell);
}

// Gives -1 both for a missing table entry and for a realm outside 0 to 5. Callers rely on this
// range before they use the result as an index or a skill offset.
INT32 RealmOf(INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    const INT32 iRealm = p != nullptr ? INT32(p->iRealm) : -1;
    return iRealm >= 0 && iRealm < REALM_COUNT ? iRealm : -1;
}

INT32 CostOf(INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    return p != nullptr ? INT32(p->iSPCost) : 0;
}

INT32 LevelOf(INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    return p != nullptr ? INT32(p->iLevel) : 0;
}

// Only the lower bound is checked, so the realm should come from RealmOf, whose -1 reads as no
// points here.
INT32 PointsOf(const PCRecord* pPC, INT32 iRealm)
{
    return pPC != nullptr && iRealm >= 0 ? pPC->iSPLeft[iRealm] : 0;
}

// Every other class the character has levels in whose lists meet the mask.
INT32 OtherCasterLevels(const PCRecord* pPC, UINT32 uiMask)
{
    INT32 iSum = 0;
    for (INT32 iClass = 0; iClass < CLASS_COUNT; ++iClass)
    {
        // The profession is left out because the callers add its level themselves; counting it
        // here would double it.
        if (iClass == pPC->iProfession || pPC->uiProfessionLevel[iClass] == 0 ||
            (CLASS_LIST_MASK[iClass] & uiMask) == 0)
            continue;
        // A late-starting class can be below zero, such as level 3 with offset -4 giving -1. Such
        // a class is skipped so that it does not take levels away from the others.
        const INT32 iLevel = CasterLevelForClass(pPC, iClass);
        if (iLevel > 0)
            iSum += iLevel;
    }
    return iSum;
}
} // namespace

UINT32 ClassListMask(INT32 iClass)
{
    return iClass >= 0 && iClass < CLASS_COUNT ? CLASS_LIST_MASK[iClass] : 0;
}

// Bit 0 stands for the first list and bit 3 for the fourth, so a spell on lists 1 and 3 gives 5. A
// missing spell gives 0, which matches no class.
UINT32 SpellListMask(INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    if (p == nullptr)
        return 0;
    return (p->fList1 != 0 ? 1U : 0U) | (p->fList2 != 0 ? 2U : 0U) | (p->fList3 != 0 ? 4U : 0U) |
           (p->fList4 != 0 ? 8U : 0U);
}

// Class -1 stands for the character's own profession. The result is -1 for a class without
// casting, but a late-starting class can also come out at zero or below (level 2 gives -2), so
// callers should test for a positive value and not for -1 alone.
INT32 CasterLevelForClass(const PCRecord* pPC, INT32 iClass)
{
    if (pPC == nullptr)
        return -1;
    if (iClass == -1)
    {
        iClass = pPC->iProfession;
        if (iClass == -1)
        {
            srAssertFail("iProfession != -1", __FILE__, __LINE__, nullptr);
            return -1;
        }
    }
    if (iClass < 0 || iClass >= CLASS_COUNT || CLASS_LEVEL_OFFSET[iClass] == NO_CASTING)
        return -1;
    return INT32(pPC->uiProfessionLevel[iClass]) + CLASS_LEVEL_OFFSET[iClass];
}

// Without fForce, a profession that has no caster level yet blocks the help of the other classes.
// With a profession at -1 and 6 levels from other classes, the result is -1 unforced and 5 forced.
INT32 SpellCasterLevel(const PCRecord* pPC, UINT32 uiListMask, bool fForce)
{
    const INT32 iPrimary = CasterLevelForClass(pPC, -1);
    if (iPrimary <= 0 && !fForce)
        return iPrimary;
    return iPrimary + OtherCasterLevels(pPC, uiListMask);
}

// ---- failure chances ----------------------------------------------------------------------
namespace
{
constexpr INT32 SPELL_SELF_CURE = 74;
// Percentage points StartCharSpell adds to the failure chance when a member aims spell 74 at
// itself.
constexpr INT32 SELF_CURE_PENALTY = 50;
constexpr INT32 REALM_SKILL_WEIGHT = 4;
constexpr INT32 SKILL_VALUE_DIVISOR = 5;
} // namespace

// Changes the chance in place by the member's phase and the difficulty setting. Outside combat it
// leaves the chance alone, and a negative answer from the adjustment also means no change.
void CombatFailureAdjust(INT32 iSlot, INT32* piFailure)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot) || piFailure == nullptr)
        return;
    const INT32 iAdjusted =
        CombatFailureAdjusted(*piFailure, gpCombat->Char[iSlot].uiPhase, gConfig.uiDifficulty);
    if (iAdjusted >= 0)
        *piFailure = iAdjusted;
}

// Builds the chance in three steps: from the skills, from power beyond the caster's levels, and
// from the combat situation. A missing character or an invalid realm gives certain failure. The
// sum is not capped here, so callers must cope with more than 100.
INT32 CharFailureWithSkill(const PCRecord* pPC, INT32 iSlot, UINT32 uiListSkill, INT32 iSpell,
                           INT32 iPower, bool fCombat)
{
    const INT32 iRealm = RealmOf(iSpell);
    if (pPC == nullptr || iRealm < 0)
        return 100;
    // A weighted mean in which the realm skill counts four times as much as the list skill: list
    // 30 and realm 50 give (30 + 200) / 5 = 46.
    const UINT32 uiValue = (SkillCurrent(pPC, uiListSkill) +
                            REALM_SKILL_WEIGHT * SkillCurrent(pPC, REALM_SKILL_FIRST + iRealm)) /
                           SKILL_VALUE_DIVISOR;
    INT32 iFailure = SpellFailureChance(uiValue, iSpell, iPower);
    const INT32 iLevels =
        CasterLevelForClass(pPC, -1) + OtherCasterLevels(pPC, SpellListMask(iSpell));
    // Power is free of penalty up to the caster's levels. Tier 3 at power 4 with 5 levels gives 3
    // + 4 - 5 - 1 = 1 step too many, which adds the spell's level once to the failure chance.
    const INT32 iExcess = GetSpellTableTier(iSpell) + iPower - iLevels - 1;
    if (iExcess > 0)
        iFailure += LevelOf(iSpell) * iExcess;
    if (fCombat)
        CombatFailureAdjust(iSlot, &iFailure);
    return iFailure;
}

// Picks the member's best list skill for this spell and power, then uses it for the chance. An
// empty slot or a spell for which no skill is found counts as certain failure, so the level
// searches below turn away from it.
INT32 CharSpellFailure(INT32 iSlot, INT32 iSpell, INT32 iPower)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return 100;
    const INT32 iSkill = BestSpellListSkill(pPC, iSlot, iSpell, true, true, iPower);
    if (iSkill < 0)
        return 100;
    return CharFailureWithSkill(pPC, iSlot, UINT32(iSkill), iSpell, iPower, true);
}

// Turns the chance into a grade from 5 (cannot fail) to 1: 1 to 5 percent gives 4, 6 to 15 gives
// 3, 16 to 40 gives 2 and 41 or more gives 1. The automatic power has no chance of its own yet and
// gives 0.
INT32 CharSpellFailureRating(INT32 iSlot, INT32 iSpell, INT32 iPower)
{
    if (iPower == SPELL_POWER_AUTO)
        return 0;
    const INT32 iFailure = CharSpellFailure(iSlot, iSpell, iPower);
    if (iFailure == 0)
        return 5;
    if (iFailure <= 5)
        return 4;
    if (iFailure <= 15)
        return 3;
    return iFailure < 41 ? 2 : 1;
}

// ---- power levels -------------------------------------------------------------------------
namespace
{
constexpr INT32 SPELL_HEAL = 6;
constexpr INT32 SPELL_REFRESH = 13;
constexpr INT32 SPELL_RESTORE = 100;
constexpr INT32 SPELL_CURE_MIND = 16;
constexpr INT32 SPELL_FREE = 34;
constexpr INT32 SPELL_CURE_POISON = 35;
constexpr INT32 SPELL_CURE_DISEASE = 51;
constexpr INT32 SPELL_REMOVE_CURSE = 58;
constexpr INT32 SPELL_PARTY_REFRESH = 44;
constexpr INT32 SPELL_PARTY_HEAL = 68;
constexpr INT32 SPELL_IDENTIFY = 23;
// HealLevel does not go up to a level whose failure chance is above this percentage.
constexpr INT32 HEAL_FAILURE_LIMIT = 10;
// A condition of exactly this strength skips CureLevel's search and takes level 1.
constexpr UINT32 CURE_ANYTHING = 9999;
constexpr INT32 SPELL_MONSTER_CONE = 119;
constexpr INT32 MONSTER_FAILURE_LIMIT = 8;

// The character or monster a queued target names, with its pools.
struct Pools
{
    // At most one of the two pointers is set. With both null, as for a point or party target, the
    // deficits and conditions below all read as 0.
    const PCRecord* pPC = nullptr;
    const MonsterInfoEntry* pMonster = nullptr;
};

Pools PoolsOf(const Target& target)
{
    Pools pools;
    if (target.iType == TARGET_TYPE_CHAR || target.iType == TARGET_TYPE_DEAD_CHAR)
        pools.pPC = OccupiedChar(target.iChar);
    else if (target.iType == TARGET_TYPE_MONSTER && target.iMonsterID > 0)
        pools.pMonster = MonsterInfoFromID(__LINE__, __FILE__, UINT32(target.iMonsterID), false);
    return pools;
}

UINT32 ConditionOf(const Pools& pools, UINT32 uiCondition)
{
    if (uiCondition >= CONDITION_COUNT)
        return 0;
    if (pools.pPC != nullptr)
        return pools.pPC->uiCondition[uiCondition];
    return pools.pMonster != nullptr ? pools.pMonster->uiCondition[uiCondition] : 0;
}

// The values are unsigned, so a pool above its maximum has to be caught: 30 of 25 would otherwise
// give 4294967291 instead of 0.
UINT32 Deficit(UINT32 uiMax, UINT32 uiNow)
{
    return uiMax > uiNow ? uiMax - uiNow : 0;
}

UINT32 HPDeficit(const Pools& pools)
{
    if (pools.pPC != nullptr)
        return Deficit(pools.pPC->uiHPMax, pools.pPC->uiHP);
    return pools.pMonster != nullptr ? Deficit(pools.pMonster->uiHPMax, pools.pMonster->uiHP) : 0;
}

UINT32 StaminaDeficit(const Pools& pools)
{
    if (pools.pPC != nullptr)
        return Deficit(pools.pPC->uiStaminaMax, pools.pPC->uiStamina);
    return pools.pMonster != nullptr
               ? Deficit(pools.pMonster->uiStaminaMax, pools.pMonster->uiStamina)
               : 0;
}

UINT32 LargestCondition(const Pools& pools, std::initializer_list<UINT32> conditions)
{
    UINT32 uiLargest = 0;
    for (const UINT32 c : conditions)
        uiLargest = std::max(uiLargest, ConditionOf(pools, c));
    return uiLargest;
}

// Copies the target of the member's current action, or gives a default target when there is none.
// The level choice and the target check both read it, so the action has to be queued before they
// run.
Target QueuedTarget(INT32 iSlot)
{
    const Target* pTarget = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    return pTarget != nullptr ? *pTarget : Target{};
}

// The level the equipped items' curses call for (a third of the strongest
// curse value, rounded up); 0 without cursed items.
INT32 EquippedCurseLevel(const PCRecord* pPC)
{
    if (pPC == nullptr)
        return 0;
    // The item rules keep no curse strength yet: no item calls for a level.
    return 0;
}
} // namespace

// Finds the lowest level whose average amount is above the deficit, stopping early where failure
// gets too likely. Nothing to heal, or a missing table entry, gives level 1.
INT32 HealLevel(INT32 iSlot, INT32 iSpell, INT32 iBonus, UINT32 uiDeficit)
{
    if (uiDeficit == 0)
        return 1;
    const SpellTableRecord* p = Record(iSpell);
    if (p == nullptr)
        return 1;
    const Dice dice = p->AmountDice;
    for (INT32 iLevel = 1; iLevel <= SPELL_POWER_MAX; ++iLevel)
    {
        // The level before the risky one is taken, but at least 1, so a spell that is already too
        // risky at level 1 is still cast at level 1.
        if (CharSpellFailure(iSlot, iSpell, iLevel) > HEAL_FAILURE_LIMIT)
            return std::max(iLevel - 1, 1);
        // The level multiplies the number of dice and the bonus is added once. With 2 dice of 6
        // sides and bonus 3, level 1 averages (15 + 5) / 2 = 10 and level 2 averages (27 + 7) / 2
        // = 17. A deficit of 16 therefore takes level 2, while 17 goes on to level 3, as the
        // average must be larger.
        const INT64 n = INT64(dice.ubNumber) * iLevel;
        const INT64 iAverage = ((iBonus + INT64(dice.ubSides) * n) + (iBonus + n)) / 2;
        if (iAverage > INT64(uiDeficit))
            return iLevel;
    }
    return SPELL_POWER_MAX;
}

// Looks for the level that removes the condition for the fewest spell points in total, counting
// repeated casts. Only levels the member can pay for once are tried; 0 means that not even level 1
// can be paid, or there is no such member.
INT32 CureLevel(INT32 iSlot, INT32 iSpell, UINT32 uiStrength)
{
    if (uiStrength == CURE_ANYTHING)
        return 1;
    const PCRecord* pPC = OccupiedChar(iSlot);
    const INT32 iCost = CostOf(iSpell);
    const INT32 iPoints = PointsOf(pPC, RealmOf(iSpell));
    INT32 iBest = 0;
    INT64 iBestTotal = INT64_MAX;
    // With strength 10, cost 3 and no failure, level 1 needs 10 casts (30 points), level 2 needs 3
    // (18), level 3 needs 2 (18) and level 4 needs 1 (12), so level 4 wins if 12 points are there.
    // A tie keeps the lower level.
    for (INT32 i = 1; i <= SPELL_POWER_MAX && INT64(i) * iCost <= iPoints; ++i)
    {
        const INT32 f = CharSpellFailure(iSlot, iSpell, i);
        // The expected cure is the level squared, less the share lost to failure. Level 3 at 30
        // percent gives 9 - 270 / 100 = 7 in whole numbers. A chance above 100 makes it negative,
        // which the next test also catches.
        const INT64 u = INT64(i) * i - INT64(i) * i * f / 100;
        // A level that fails every time promises no cure: it never wins.
        if (u <= 0)
        {
            // The first hopeless level is kept as a fallback in case no level works. The best
            // total stays at its maximum, so the first level with a real chance replaces it.
            if (iBest == 0)
                iBest = i;
            continue;
        }
        // Rounded up, since a part of a cast is not possible. Strength 0 needs no casts and so
        // settles on the first level that can work.
        const INT64 iCasts = (INT64(uiStrength) + u - 1) / u;
        const INT64 iTotal = iCasts * iCost * i;
        if (iTotal < iBestTotal)
        {
            iBest = i;
            iBestTotal = iTotal;
        }
    }
    return iBest;
}

// Chooses the level for an automatic request from the target queued for the member, so that target
// must already be in place. Healing spells go by the missing points, curing spells by the
// condition's strength and identifying by the item; other spells stay at level 1.
INT32 AutoPowerLevel(INT32 iSlot, INT32 iSpell, INT32 iBonus)
{
    const Target target = QueuedTarget(iSlot);
    const Pools pools = PoolsOf(target);
    INT32 iLevel = 1;
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    if (iKind == 1)
    {
        switch (iSpell)
        {
        case SPELL_HEAL:
            iLevel = HealLevel(iSlot, iSpell, iBonus, HPDeficit(pools));
            break;
        case SPELL_REFRESH:
            iLevel = HealLevel(iSlot, iSpell, iBonus, StaminaDeficit(pools));
            break;
        case SPELL_RESTORE:
            // Hit points come first; stamina sets the level only when no hit points are missing.
            iLevel = HealLevel(iSlot, iSpell, iBonus,
                               HPDeficit(pools) != 0 ? HPDeficit(pools) : StaminaDeficit(pools));
            break;
        case SPELL_CURE_MIND:
            iLevel = CureLevel(iSlot, iSpell, LargestCondition(pools, {4, 6, 15, 12}));
            break;
        case SPELL_FREE:
            iLevel = CureLevel(iSlot, iSpell, ConditionOf(pools, 16));
            break;
        case SPELL_CURE_POISON:
            iLevel = CureLevel(iSlot, iSpell, ConditionOf(pools, 7));
            break;
        case SPELL_CURE_DISEASE:
            iLevel = CureLevel(iSlot, iSpell, ConditionOf(pools, 2));
            break;
        case SPELL_REMOVE_CURSE:
            iLevel = CureLevel(iSlot, iSpell, ConditionOf(pools, 9));
            if (pools.pPC != nullptr)
                iLevel = std::max(iLevel, EquippedCurseLevel(pools.pPC));
            break;
        case SPELL_SELF_CURE:
            iLevel = CureLevel(iSlot, iSpell, LargestCondition(pools, {11, 13, 15}));
            break;
        default:
            iLevel = 1;
            break;
        }
    }
    else if (iKind == 2 && (iSpell == SPELL_PARTY_REFRESH || iSpell == SPELL_PARTY_HEAL))
        iLevel = HealLevel(iSlot, iSpell, iBonus, 0);
    else if (iKind == 9 && iSpell == SPELL_IDENTIFY && target.pPCItem != nullptr)
        iLevel = INT32(IdentifyPowerNeeded(target.pPCItem, UINT32(std::max(iBonus, 0))));
    // CureLevel can answer 0 when the points do not pay for one level. It is raised to 1 here, and
    // StartCharSpell then checks the price itself.
    return iLevel == 0 ? 1 : std::min(iLevel, SPELL_POWER_MAX);
}

// The budget takes the place a character's skill value has in SpellFailureChance. A species budget
// of 0 is only logged; the monster's own bonus is still added, and a negative sum counts as 0 so
// the unsigned conversion in the callers holds.
INT32 MonsterSpellBudget(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return 0;
    if (pSpecies->iSpellPower == 0)
        DEBUG_MSG(FormatString("DATA ERROR: Monster %s casting spells with SP Budget of 0",
                               ToUtf8(MonsterName(pMonster, pSpecies, false))));
    return std::max(pSpecies->iSpellPower + pMonster->iSpellPowerBonus, 0);
}

// Takes the highest level reached before failure rises above 8 percent, at least 1, and then
// varies it a little. Spell 119 has no choice of level and gives 0.
INT32 MonsterChoosePowerLevel(const MonsterInfoEntry* pMonster, INT32 iSpell)
{
    if (iSpell == SPELL_MONSTER_CONE)
        return 0;
    const UINT32 uiBudget = UINT32(MonsterSpellBudget(pMonster));
    INT32 iLevel = SPELL_POWER_MAX;
    for (INT32 i = 1; i <= SPELL_POWER_MAX; ++i)
    {
        if (SpellFailureChance(uiBudget, iSpell, i) > MONSTER_FAILURE_LIMIT)
        {
            iLevel = std::max(i - 1, 1);
            break;
        }
    }
    // One result in four lowers the level, one raises it and two leave it. A level of 3 becomes 2,
    // 4 or stays 3. Lowering does not go below 2, and raising may take the monster past the
    // failure limit used above.
    switch (Random(4))
    {
    case 0:
        if (iLevel > 2)
            --iLevel;
        break;
    case 1:
        if (iLevel < SPELL_POWER_MAX)
            ++iLevel;
        break;
    default:
        break;
    }
    return iLevel;
}

// ---- casting ------------------------------------------------------------------------------
namespace
{
constexpr INT32 SPELL_ALWAYS_WORKS = 118;
constexpr INT32 SPELL_SUMMON = 60;
constexpr INT32 SPELL_NO_SHOW = 95;
constexpr INT32 SPELL_QUAKE_BLAST = 98;
constexpr INT32 SPELL_READ_AS_SINGLE = 49;
constexpr INT32 SPELL_FLASH_A = 73;
constexpr INT32 SPELL_FLASH_B = 75;
constexpr INT32 REALM_WOBBLE = 0;
constexpr INT32 BACKFIRE_FLOOR_FAILURE = 100;
constexpr INT32 CASTER_KIND_SKILL_A = 2;
constexpr INT32 CASTER_KIND_SKILL_B = 3;
constexpr INT32 FIZZLE_QUOTE_PERCENT = 70;
constexpr UINT32 TEXT_FIZZLED = 406;
constexpr UINT32 TEXT_FIZZLED_KIND_A = 426;
constexpr UINT32 TEXT_FIZZLED_KIND_B = 427;
constexpr UINT32 TEXT_BACKFIRED = 407;
constexpr INT32 QUOTE_BACKFIRE_OTHER = 17;
constexpr INT32 QUOTE_BACKFIRE_SELF = 16;
constexpr UINT32 PALETTE_SPELL_NOTE = 12;
constexpr INT32 SCORE_CUT_A = 2; // spell 70
constexpr INT32 SCORE_CUT_B = 4; // spell 87
constexpr INT32 SCORE_CUT_C = 6; // spells 90, 93, 94
constexpr INT32 MAIN_GAME_SCREEN = 7;
constexpr float POINT_LOWERING = 1000.0f;
constexpr const char* SOUND_FIZZLE = "Data\\Sound\\Misc\\Spell Fizzle 01.wav";
constexpr const char* SOUND_BACKFIRE = "Data\\Sound\\Misc\\Spell Backfire.wav";
constexpr const char* SOUND_GENERAL = "Data\\Sound\\Misc\\GeneralMagic.wav";
constexpr const char* DEFAULT_FLASH = "Default";

bool s_fAlwaysFail = false;

float PartyEyeHeight()
{
    return IsWorldServicesRegistered() ? GetWorldServices().PartyEyeHeight() : 0.0f;
}

// A lure holds for the duration its amount block gives.
INT32 LureDurationTurns(const SpellCast* pCast)
{
    // The cast holds its amount as raw bytes, so it is copied into a typed block before it is
    // read. FillAmount must have run first. The cap keeps a very long unsigned duration from
    // turning negative.
    AttackResult amount;
    std::memcpy(&amount, pCast->amount, AMOUNT_BLOCK_SIZE);
    return INT32(std::min<UINT32>(CalcSpellDuration(&amount), INT32_MAX));
}

void Note(const WideString& text, UINT32 uiPalette = PALETTE_SPELL_NOTE)
{
    PrintCombatMessageIn(uiPalette, text);
}

// A character speaks through the main screen. Other sources, and characters while that screen's
// services are missing, get a plain combat message instead.
void CasterSays(const Source& source, const char16_t* wzText)
{
    if (source.iType == SOURCE_TYPE_CHAR && IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSCharacterMessage(source.iChar, wzText);
    else
        Note(WideString(wzText));
}

bool WobbleOn()
{
    return IsWorldServicesRegistered() && GetWorldServices().IsWobbleActive();
}

std::string EffectName(INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    if (p == nullptr)
        return std::string();
    // The length is bounded by the field size, because a name that fills the field need not end in
    // a zero.
    return std::string(p->acEffectName, strnlen(p->acEffectName, SPELL_EFFECT_NAME_SIZE));
}

// The cast record keeps the pointer, so the effect must not remove itself when it finishes and
// leave that pointer dangling. A null effect is ignored, which lets callers pass the result of a
// create call straight in.
void KeepEffect(SpellCast* pCast, Spell* pEffect)
{
    if (pEffect == nullptr)
        return;
    pEffect->fRemoveWhenFinished = 0;
    pCast->effects.push_back(pEffect);
}

Vector3 TargetPoint(const Target& target)
{
    return Vector3(target.vPosition[0], target.vPosition[1], target.vPosition[2]);
}

// Works out the strength score that goes into the amount block. A character's source with
// fNameSelf set brings a ready score; other characters use their caster levels, monsters their
// species level, and anything else level 0. It expects the source as it stands after any backfire.
INT32 PowerScoreOf(INT32 iSpell, const Source& source, INT32 iPower, INT32 iBonus)
{
    INT32 iScore = 0;
    if (source.iType == SOURCE_TYPE_CHAR && source.fNameSelf != 0)
        iScore = source.ubItemPowerScore;
    else if (source.iType == SOURCE_TYPE_CHAR)
        iScore =
            PowerScore(SpellCasterLevel(OccupiedChar(source.iChar), SpellListMask(iSpell), true),
                       iSpell, iPower);
    else if (source.iType == SOURCE_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(source.iMonsterID), false);
        const MonsterDBRecord* pSpecies =
            pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
        iScore = PowerScore(pSpecies != nullptr ? pSpecies->ubLevel : 0, iSpell, iPower);
    }
    else
    {
        if (source.iType != SOURCE_TYPE_3D_POINT)
            srAssertFail("pSource->iType == SOURCE_TYPE_3D_POINT", __FILE__, __LINE__, nullptr);
        iScore = PowerScore(0, iSpell, iPower);
    }
    if (iSpell == 70)
        iScore -= SCORE_CUT_A;
    else if (iSpell == 87)
        iScore -= SCORE_CUT_B;
    else if (iSpell == 90 || iSpell == 93 || iSpell == 94)
        iScore -= SCORE_CUT_C;
    // The cuts above can push the score below zero, so it is clamped before it becomes unsigned.
    // Half the bonus is then added as a percentage: a bonus of 13 adds 6 percent.
    UINT32 uiScore = UINT32(std::max(iScore, 0));
    AddPercent(&uiScore, UINT32(std::max(iBonus, 0) / 2));
    return INT32(uiScore);
}

// Puts dice, score, level, bonus and duration into the block that missiles and effects read later.
// Spells without power dice keep the initial amount but still get their score and duration.
void FillAmount(SpellCast* pCast, INT32 iSpell, INT32 iPower, INT32 iBonus, INT32 iScore)
{
    AttackResult amount;
    InitAttackResult(&amount);
    const SpellTableRecord* p = Record(iSpell);
    if (p != nullptr && !IsSpellWithoutPowerDice(iSpell))
    {
        amount.Amount = p->AmountDice;
        // The dice count is one byte wide. Without the cap, 40 dice at level 7 would be 280 and
        // wrap round to 24.
        amount.Amount.ubNumber =
            UINT8(std::min<INT32>(INT32(amount.Amount.ubNumber) * iPower, 255));
    }
    amount.iPower = iScore;
    amount.iPowerLevel = iPower;
    amount.iBonusPercent = iBonus;
    if (p != nullptr)
    {
        amount.iDurationBase = p->iDurationBase;
        amount.iDurationPerLevel = p->iDurationPerLevel;
    }
    std::memcpy(pCast->amount, &amount, AMOUNT_BLOCK_SIZE);
}

// Launches one missile at a point for kind 6, or one for each monster and member in the cast's
// lists. The lists, source, target and amount must therefore be complete before the call.
void FireSpellMissiles(SpellCast* pCast, INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    if (p == nullptr || !IsCombatServicesRegistered())
        return;
    CombatServices& combat = GetCombatServices();
    UINT8 abSource[SOURCE_IMAGE_SIZE];
    StoreSource(pCast->source, abSource);
    auto fire = [&](const Target& target)
    {
        UINT8 abTarget[TARGET_IMAGE_SIZE];
        StoreTarget(target, abTarget);
        Missile* pMissile = combat.FireMissileSourceToTarget(p->iMissileType, abSource, abTarget,
                                                             pCast->amount, true, -1, 9999);
        if (pMissile != nullptr)
            pCast->missiles.push_back(pMissile);
        return pMissile;
    };
    if (GetSpellTableKind(iSpell, false) == 6)
    {
        // Works on a copy, so only the missile aims half an eye height up and the cast's own
        // target stays where it was.
        Target at = pCast->target;
        at.vPosition[1] += PartyEyeHeight() / 2;
        // The flag is set only when a missile really exists, so that nothing is left pending for
        // one that was not created.
        if (fire(at) != nullptr)
            pCast->fPointMissilePending = 1;
        return;
    }
    for (const INT32 iMonsterID : pCast->monsters)
    {
        Target target;
        target.iType = TARGET_TYPE_MONSTER;
        target.iMonsterID = iMonsterID;
        // A backfired or reflected spell does not provoke the monsters it hits, because the
        // recorded source no longer stands for a deliberate attack on them.
        if (!IsRedirectedSource(pCast->source))
            ProvokeTarget(&pCast->source, &target);
        fire(target);
    }
    for (const INT32 iSlot : pCast->party)
    {
        Target target;
        target.iType = TARGET_TYPE_CHAR;
        target.iChar = iSlot;
        fire(target);
    }
}

// The members a spell of a single-target kind lands on show its realm's
// burst on their portraits. It looks good when the spell does them good: a
// friendly spell that landed as meant, or a hostile one that backfired.
void ShowPortraitEffects(const SpellCast* pCast, INT32 iSpell, INT32 iKind)
{
    const bool fSingleKind = iKind == 0 || iKind == 1 || iKind == 3;
    if (!fSingleKind || iSpell == SPELL_FLASH_A || iSpell == SPELL_FLASH_B ||
        !IsMainScreenServicesRegistered())
        return;
    const bool fBackfired = pCast->source.fBackfire != 0;
    const bool fGood = SpellIsHostile(iSpell) == fBackfired;
    for (const INT32 iMember : pCast->party)
        GetMainScreenServices().MGSPortraitSpell(iMember, RealmOf(iSpell), fGood, iSpell);
}

// Chooses the visuals by spell kind for casts without missiles and stores each effect in the cast.
// It reads the monster and party lists, so they must be filled first.
void ShowCastVisuals(SpellCast* pCast, INT32 iSpell, INT32 iPower)
{
    INT32 iKind = GetSpellTableKind(iSpell, false);
    // Spell 49 is treated as a single-target kind here whatever the table says, so it gets
    // portrait bursts and one effect for each monster hit.
    if (iSpell == SPELL_READ_AS_SINGLE)
        iKind = 3;
    ShowPortraitEffects(pCast, iSpell, iKind);
    const std::string name = EffectName(iSpell);
    // This is a reference, so lowering the target below also moves the target stored in the cast
    // record.
    Target& target = pCast->target;
    // A spell the table gives no effect name shows nothing.
    if (name.empty() && iKind <= 10 && iSpell != SPELL_LURE)
        return;
    // Each call lowers the stored point again, so it may run only once for a cast.
    auto lowered = [&]
    {
        target.vPosition[1] -= POINT_LOWERING;
        return TargetPoint(target);
    };
    auto onMonsters = [&]
    {
        for (const INT32 iMonsterID : pCast->monsters)
            KeepEffect(pCast, CreateSpellTargetEffect(name.c_str(), iPower, iMonsterID, 0, 0));
    };
    if (iKind > 10)
    {
        KeepEffect(pCast, CreateSpellFlashEffect(DEFAULT_FLASH, 0, 0, 0));
        PlaySoundFile(SOUND_GENERAL);
        return;
    }
    switch (iKind)
    {
    case 2:
    case 4:
    case 7:
        if (iSpell == SPELL_NO_SHOW)
            break;
        // Spell 98 shows a single explosion at its point instead of an effect on each monster.
        if (iSpell == SPELL_QUAKE_BLAST)
        {
            KeepEffect(pCast, CreateSpellExplosionEffect(lowered(), name.c_str(), iPower, 0, 0));
            break;
        }
        onMonsters();
        // However many members are hit, the party gets one flash, as it shares one view.
        if (!pCast->party.empty())
            KeepEffect(pCast, CreateSpellFlashEffect(name.c_str(), iPower, 0, 0));
        break;
    case 5:
        if (pCast->source.iType == SOURCE_TYPE_MONSTER)
            KeepEffect(pCast,
                       CreateSpellConeEffect(name.c_str(), iPower, pCast->source.iMonsterID, 0, 0));
        else
            KeepEffect(pCast, CreateSpellConeEffect(name.c_str(), iPower, -1, 0, 0));
        break;
    case 6:
        // When spell 118 catches the party, its explosion is placed at the party's feet, which is
        // the camera position less the eye height, and at strength 2. Elsewhere it uses strength 1
        // and ignores the cast's power.
        if (iSpell == SPELL_ALWAYS_WORKS && !pCast->party.empty())
        {
            Vector3 at(0, 0, 0);
            GetGDCameraPosition(&at);
            at.y -= PartyEyeHeight();
            KeepEffect(pCast, CreateSpellExplosionEffect(at, name.c_str(), 2, 0, 0));
        }
        else
            KeepEffect(pCast,
                       CreateSpellExplosionEffect(lowered(), name.c_str(),
                                                  iSpell == SPELL_ALWAYS_WORKS ? 1 : iPower, 0, 0));
        break;
    case 8:
        if (iSpell == SPELL_LURE)
            LureVisuals(pCast, iPower, &target);
        else
            KeepEffect(pCast, CreateSpellExplosionEffect(
                                  iSpell == SPELL_SUMMON ? TargetPoint(target) : lowered(),
                                  name.c_str(), iPower, 0, 0));
        break;
    case 9:
        break;
    case 10:
        KeepEffect(pCast, CreateSpellFlashEffect(name.c_str(), iPower, 0, 0));
        break;
    default:
        if (iSpell == SPELL_FLASH_A || iSpell == SPELL_FLASH_B)
        {
            KeepEffect(pCast, CreateSpellFlashEffect(name.c_str(), iPower, 0, 0));
            break;
        }
        onMonsters();
        break;
    }
}

// Plays the sound and picks the text by caster kind. Kinds 2 and 3 have texts of their own and
// need a character as the source. In the short message style the text starts with a dash, so that
// it reads on from the casting line printed before it.
void ReportFizzle(const Source& source, INT32 iCasterKind)
{
    PlaySoundFile(SOUND_FIZZLE);
    if (source.iType == SOURCE_TYPE_CHAR)
        (void)(INT32(Random(100)) < FIZZLE_QUOTE_PERCENT); // its fizzle line has no quote kind
    UINT32 uiText = TEXT_FIZZLED;
    if (iCasterKind == CASTER_KIND_SKILL_A || iCasterKind == CASTER_KIND_SKILL_B)
    {
        if (source.iType != SOURCE_TYPE_CHAR)
            srAssertFail("pSource->iType == SOURCE_TYPE_CHAR", __FILE__, __LINE__, nullptr);
        uiText = iCasterKind == CASTER_KIND_SKILL_A ? TEXT_FIZZLED_KIND_A : TEXT_FIZZLED_KIND_B;
    }
    if (gConfig.fDetailedCombatMessages != 0)
    {
        if (uiText == TEXT_FIZZLED)
            Note(WideString(GameTextOrEmpty(uiText)));
        else
            CasterSays(source, GameTextOrEmpty(uiText));
    }
    else
        Note(FormatToWideString(u" -- %s", GameTextOrEmpty(uiText)));
}

// Takes the original caster and not the source in the record, since the backfire may have changed
// that one. For the sure-item kind it prints nothing and only marks the results as reported.
void ReportBackfire(SpellCast* pCast, const Source& caster, INT32 iCasterKind)
{
    if (iCasterKind == CASTER_KIND_SURE_ITEM)
    {
        pCast->results.fReported = 1;
        return;
    }
    if (gConfig.fDetailedCombatMessages != 0)
        Note(WideString(GameTextOrEmpty(TEXT_BACKFIRED)));
    else
    {
        Note(FormatToWideString(u" -- %s", GameTextOrEmpty(TEXT_BACKFIRED)));
        pCast->results.fReported = 1;
    }
    if (caster.iType != SOURCE_TYPE_CHAR)
        return;
    // Half the time a randomly picked member comments, and otherwise the caster does. The draw is
    // made before the services are checked, so it happens with or without them.
    const bool fOther = Random(2) == 0;
    if (!IsConversationServicesRegistered())
        return;
    if (fOther)
        GetConversationServices().PlayRandomPCQuote(QUOTE_BACKFIRE_OTHER);
    else if (PCRecord* pPC = OccupiedChar(caster.iChar))
        GetConversationServices().PlayPCQuote(pPC, QUOTE_BACKFIRE_SELF, 0, 0, 127);
}

// Away from the main game screen, or during an NPC interaction, a cast is applied immediately
// instead of being put among the casts in flight.
bool AppliesAtOnce()
{
    return CurrentScreenId() != MAIN_GAME_SCREEN || gXStatus.fNPCInteractionMode != 0;
}

// A fizzled spell leaves no cast in flight that could end the monster's turn, so the action is
// marked completed here. This happens only if the caster is the monster acting now; another
// monster's fizzle must not end that action.
void CompleteMonsterAction(const Source& caster)
{
    if (caster.iType != SOURCE_TYPE_MONSTER || gpCombat == nullptr)
        return;
    if (caster.iMonsterID == BAD_INDEX)
    {
        srAssertFail("pOrigSource->iMonsterID != -1", __FILE__, __LINE__, nullptr);
        return;
    }
    const MonsterInfoEntry* pActing = gpCombat->pActionMonsterInfo;
    if (pActing == nullptr || INT32(pActing->uiMonsterID) != caster.iMonsterID)
        return;
    DEBUG_MSG(FormatString("SpellCastingDone (Monster ID %d): CombatActionStatus = COMPLETED",
                           caster.iMonsterID));
    gpCombat->eCombatActionStatus = COMBAT_ACTION_COMPLETED;
}
} // namespace

// True when the spell no longer follows its caster's aim. Such spells are not misdirected a second
// time and do not provoke their targets.
bool IsRedirectedSource(const Source& source)
{
    return source.fBackfire != 0 || source.fReflection != 0;
}

void SetSpellsAlwaysFail(bool fOn)
{
    s_fAlwaysFail = fOn;
}

bool SpellsAlwaysFail()
{
    return s_fAlwaysFail;
}

// Runs one cast from the failure roll to the finished record. It returns nothing, fizzled,
// backfired or done, and does not spend points itself: the caller charges for the power reported
// through piPowerUsed. It checks neither silence nor valid targets, so those tests belong before
// it.
INT32 CastSpell(INT32 iSpell, const Source& sourceIn, const Target& targetIn, INT32 iPower,
                INT32 iBonus, INT32 iFailure, bool fRepeat, INT32* piPowerUsed, INT32 iCasterKind,
                const std::vector<INT32>* pMonsters, const std::vector<INT32>* pParty)
{
    // Cleared first, so a call that ends without a cast costs the caller nothing.
    if (piPowerUsed != nullptr)
        *piPowerUsed = 0;
    if (Record(iSpell) == nullptr)
        return CAST_NOTHING;
    auto pCast = std::make_unique<SpellCast>();
    pCast->iSpell = iSpell;
    // The request is kept as it came in, while the local copies below may be changed by a backfire
    // or a misdirection.
    pCast->firstSource = sourceIn;
    pCast->firstTarget = targetIn;
    Source source = sourceIn;
    Target target = targetIn;
    source.fBackfire = 0;

    bool fForced = false;
    bool fNoBackfire = false;
    // Forced failure comes first and spares only spell 118. An active wobble comes next: realm 0
    // spells then always fail, but cannot backfire. Only without either does the caster kind
    // adjust the chance.
    if (s_fAlwaysFail && iSpell != SPELL_ALWAYS_WORKS)
    {
        iFailure = BACKFIRE_FLOOR_FAILURE;
        fForced = true;
    }
    else if (WobbleOn() && RealmOf(iSpell) == REALM_WOBBLE)
    {
        iFailure = BACKFIRE_FLOOR_FAILURE;
        fNoBackfire = true;
    }
    else
        iFailure = CasterKindFailure(iFailure, iCasterKind);
    CombatLog("Chance of FAILURE: %d", iFailure);

    bool fBackfired = false;
    if (iFailure > 0)
    {
        // One roll settles fizzle and backfire together, as the outcome is read from the same
        // number against both chances. A chance of zero or less skips the roll.
        const INT32 iRoll = INT32(Random(100));
        const INT32 iBackfire = fNoBackfire ? 0
                                            : SpellBackfireChance(iFailure, iCasterKind, fForced,
                                                                  SpellCanBackfire(iSpell));
        CombatLog("Chance of BACKFIRE: %d (roll %d)", iBackfire, iRoll);
        const INT32 iOutcome = SpellRollOutcome(iFailure, iBackfire, iRoll);
        if (iOutcome == CAST_FIZZLED)
        {
            ReportFizzle(source, iCasterKind);
            // A fizzle still reports its full power, so the caster pays for the failed attempt.
            if (piPowerUsed != nullptr)
                *piPowerUsed = iPower;
            CompleteMonsterAction(sourceIn);
            return CAST_FIZZLED;
        }
        if (iOutcome == CAST_BACKFIRED)
        {
            // The backfire rewrites source and target before the hits are looked up, so the rest
            // of the cast simply follows the new aim. The repeat request is dropped, or the mishap
            // would be repeated too.
            SpellBackfires(iSpell, &source, &target);
            source.fBackfire = 1;
            fBackfired = true;
            PlaySoundFile(SOUND_BACKFIRE);
            fRepeat = false;
        }
    }
    if (!IsRedirectedSource(source) && SpellMisdirectAllowed(iSpell, source))
        SpellMisdirect(iSpell, source, &target);

    // Lists handed in replace the search for targets completely. If only one is given, the other
    // stays empty.
    if (pMonsters != nullptr || pParty != nullptr)
    {
        if (pMonsters != nullptr)
            pCast->monsters = *pMonsters;
        if (pParty != nullptr)
            pCast->party = *pParty;
    }
    else if (!fBackfired || target.iType != TARGET_TYPE_NONE)
    {
        // Fills both lists from the target. A backfire that leaves no target skips this step, and
        // the cast then hits nobody.
        ApplySpellEffect(iSpell, iPower, source, target, pCast->monsters, pCast->party, false);
        if (iSpell == SPELL_SUMMON)
            target.vPosition[1] -= POINT_LOWERING;
    }
    pCast->source = source;
    pCast->target = target;
    // The score depends on the source after any backfire, and missiles, visuals and the lure's
    // duration all read this block, so it has to be filled at this point.
    FillAmount(pCast.get(), iSpell, iPower, iBonus, PowerScoreOf(iSpell, source, iPower, iBonus));
    const SpellTableRecord* p = Record(iSpell);
    if (p->fMissile != 0)
        FireSpellMissiles(pCast.get(), iSpell);
    else
        ShowCastVisuals(pCast.get(), iSpell, iPower);
    pCast->fRepeat = fRepeat ? 1 : 0;
    if (iSpell == SPELL_LURE)
    {
        pCast->fLure = 1;
        pCast->iTurnsLeft = LureDurationTurns(pCast.get());
        // Only one lure holds at a time. The search comes before the new record is handed on; the
        // older lure is run down to zero turns, and living monsters are set back to move mode 0 so
        // they stop following it.
        if (SpellCast* pOld = FindActiveLureEffect())
        {
            pOld->iTurnsLeft = 0;
            for (MonsterInfoEntry* m = NextMonsterInfo(true); m != nullptr;
                 m = NextMonsterInfo(false))
            {
                if (m->uiHP > 0 &&
                    !(m->p3D != nullptr && GetObjectServices().Monster3DIsDying(m->p3D)))
                    SetMonsterMoveMode(m, 0);
            }
        }
    }
    // From here the record belongs either to the casts in flight or, when applied at once, to this
    // function, which deletes it below.
    SpellCast* pRecord = pCast.release();
    const bool fAtOnce = AppliesAtOnce();
    if (fAtOnce)
    {
        ApplySpellQueueEffect(pRecord);
        // This record is deleted shortly, so its effects are told to remove themselves; otherwise
        // nobody would be left to do it.
        if (gXStatus.fNPCInteractionMode != 0)
            for (Spell* pEffect : pRecord->effects)
                pEffect->fRemoveWhenFinished = 1;
    }
    else
        AddSpellCastInFlight(pRecord);
    ShowAttackTargetInfo(&source, &target);
    if (fBackfired)
        ReportBackfire(pRecord, sourceIn, iCasterKind);
    // Must stay behind the backfire report, which still writes to the record.
    if (fAtOnce)
        DeleteAppliedCast(pRecord);
    if (piPowerUsed != nullptr)
        *piPowerUsed = iPower;
    return fBackfired ? CAST_BACKFIRED : CAST_DONE;
}

// Casts from a fixed point at the party, with no failure chance of its own. Power 0 is refused and
// the automatic power becomes 1, since there is no caster to choose a level. True means the cast
// was attempted, so a fizzle or backfire also counts.
bool PointCastSpell(float x, float y, float z, INT32 iSpell, INT32 iPower)
{
    if (iPower == 0)
        return false;
    Source source;
    source.iType = SOURCE_TYPE_3D_POINT;
    source.fHasPosition = 1;
    source.vPosition[0] = x;
    source.vPosition[1] = y;
    source.vPosition[2] = z;
    Target target;
    switch (GetSpellTableKind(iSpell, false))
    {
    case 2:
    case 4:
        target.iType = TARGET_TYPE_PARTY;
        break;
    case 5:
        // The target starts as the party so that a position can be taken from it, and only then
        // becomes a point. Changing the type first would leave nothing to take the position from.
        target.iType = TARGET_TYPE_PARTY;
        SetTargetPointFromTarget(&target, false);
        target.iType = TARGET_TYPE_3D_POINT;
        break;
    case 6:
    case 8:
        target.iType = TARGET_TYPE_PARTY;
        SetTargetPointFromTarget(&target, true);
        target.iType = TARGET_TYPE_3D_POINT;
        break;
    case 7:
    case 9:
    case 10:
        srAssertFail(FormatString("PointCastSpell: ERROR - Invalid spell target for %d", iSpell),
                     __FILE__, __LINE__, nullptr);
        return false;
    default:
        if (GetSpellTableKind(iSpell, false) > 10)
        {
            srAssertFail(
                FormatString("PointCastSpell: ERROR - Invalid spell target for %d", iSpell),
                __FILE__, __LINE__, nullptr);
            return false;
        }
        target.iType = TARGET_TYPE_CHAR;
        // Spells for one target pick a random member; with nobody to pick, nothing is cast.
        target.iChar = RandomPartyMember(0, 1, -1, 255);
        if (target.iChar < 0)
            return false;
        break;
    }
    const INT32 iResult = CastSpell(iSpell, source, target, iPower < SPELL_POWER_AUTO ? iPower : 1,
                                    0, 0, false, nullptr, CASTER_KIND_ANY, nullptr, nullptr);
    return iResult != CAST_NOTHING;
}

// ---- who may cast -------------------------------------------------------------------------
namespace
{
constexpr UINT32 COND_SILENCED = 8;
constexpr UINT32 SKILL_LIST_3 = 26;
constexpr INT32 REGION_EVENT_CAST = 4;
constexpr INT32 SPELL_NEEDS_NOTHING = 30;
constexpr INT32 SPELL_REMEMBER = 75;
constexpr UINT32 TEXT_NO_TARGET_QUIET = 440;
constexpr UINT32 TEXT_NO_TARGET = 439;
constexpr INT32 QUOTE_REFUSED = 53;
constexpr UINT8 TYPE_SPEAKS_A = 4;
constexpr UINT8 TYPE_SPEAKS_B = 5;
constexpr UINT8 TYPE_SPEAKS_C = 13;

bool RegionRefuses(MonsterInfoEntry* pMonster, UINT8 ubArgument)
{
    // A region of the level that forbids magic takes the event.
    return DispatchRegionEvent(pMonster, REGION_EVENT_CAST, ubArgument);
}
} // namespace

// Silence does not stop a spell on the third list if the character has any of skill 26. Without
// the silencing condition the answer is false for all spells.
bool CharSilencedForSpell(const PCRecord* pPC, INT32 iSpell)
{
    if (pPC == nullptr || !CharHasCondition(pPC, COND_SILENCED))
        return false;
    const SpellTableRecord* p = Record(iSpell);
    return !(p != nullptr && p->fList3 != 0 && SkillCurrent(pPC, SKILL_LIST_3) != 0);
}

// Looks up the targets for the queued aim before any points are spent, and tells the player when
// there are none. It then asks the region and applies the extra rules of spell 75. fQuiet changes
// only the text used, leaving out the spell's name.
bool CharSpellTargetsOK(INT32 iSlot, INT32 iSpell, INT32 iPower, bool fQuiet, bool fIgnoreRegion)
{
    Source source;
    SetSourceCharacter(iSlot, &source);
    Target target = QueuedTarget(iSlot);
    std::vector<INT32> monsters, party;
    ApplySpellEffect(iSpell, iPower, source, target, monsters, party, true);
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    // Spell 30 and the kinds 8, 9 and 10 may be cast without hitting a monster or member, so empty
    // lists do not refuse them.
    bool fValid = iSpell == SPELL_NEEDS_NOTHING || !monsters.empty() || !party.empty() ||
                  iKind == 8 || iKind == 9 || iKind == 10;
    if (!fValid)
    {
        if (fQuiet)
            CasterSays(source, GameTextOrEmpty(TEXT_NO_TARGET_QUIET));
        else
            CasterSays(source, FormatToWideString(GameTextOrEmpty(TEXT_NO_TARGET),
                                                  SpellNameText(iSpell).c_str())
                                   .c_str());
    }
    else if (!fIgnoreRegion && RegionRefuses(nullptr, 1))
        fValid = false;
    // A place is remembered only while the party stands still on firm
    // ground, not while something carries it.
    if (fValid && iSpell == SPELL_REMEMBER && MovementFlag1())
        fValid = false;
    if (fValid && iSpell == SPELL_REMEMBER && IsWorldServicesRegistered())
    {
        WorldServices& world = GetWorldServices();
        if (!world.MovementFlag10() || world.DidPartyMoveLastUpdate())
            fValid = false;
    }
    if (fValid)
        return true;
    // A hostile spell gets no spoken complaint when a fight has had hostiles but none are counted
    // now; running out of enemies is not the member's mistake.
    const bool fSilentRefusal = gpCombat != nullptr && SpellIsHostile(iSpell) &&
                                gXStatus.uiHostileMonsters == 0 && gpCombat->fHostilesSeen != 0;
    if (!fSilentRefusal && IsConversationServicesRegistered())
        if (PCRecord* pPC = OccupiedChar(iSlot))
            GetConversationServices().PlayPCQuote(pPC, QUOTE_REFUSED, 0, 0, 127);
    return false;
}

// Besides answering, this changes the monster's stored target: kind 0 spells aim it at itself, and
// a target out of range is cleared. The target must be settled before the range test, and it is
// loaded only afterwards for the last checks, including that no neutral would be hit.
bool MonsterOKToCastSpell(MonsterInfoEntry* pMonster, INT32 iSpell)
{
    const SpellTableRecord* p = Record(iSpell);
    if (pMonster == nullptr || p == nullptr)
        return false;
    if (p->fMonsterCastable == 0)
    {
        srAssertFail(
            FormatString("MonsterOKToCastSpell: spell %d is not castable by monsters", iSpell),
            __FILE__, __LINE__, nullptr);
        return false;
    }
    if (MonsterSilencedForSpell(pMonster, iSpell))
        return false;
    if (GetSpellTableKind(iSpell, false) != 0)
    {
        if (!MonsterTargetMatchesSpell(pMonster, iSpell))
            return false;
    }
    else
        SetMonsterTargetMonster(pMonster, INT32(pMonster->uiMonsterID));
    if (!MonsterAttackInRange(pMonster, MonsterDBFromInfo(pMonster), 0, nullptr))
    {
        ClearMonsterTarget(pMonster);
        return false;
    }
    if (RegionRefuses(pMonster, 0))
        return false;
    Target target;
    LoadTarget(pMonster->Target, &target, "MonsterOKToCastSpell");
    return MonsterSpellTargetOK(pMonster, iSpell, target) &&
           !SpellWouldHitNeutral(pMonster, iSpell, target);
}

// Casts at the target already stored in the monster, which MonsterOKToCastSpell leaves in place.
// It returns the adjusted level for the power used, or 0 when the monster, its species or the
// spell cannot be found.
INT32 MonsterStartSpell(MonsterInfoEntry* pMonster, INT32 iSpell, INT32 iPower)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pMonster == nullptr || pSpecies == nullptr || Record(iSpell) == nullptr)
        return 0;
    Source source;
    SetSourceMonster(pMonster, &source);
    Target target;
    LoadTarget(pMonster->Target, &target, "MonsterStartSpell");
    const WideString name = MonsterName(pMonster, pSpecies, false);
    const WideString targetText = SpellTargetString(source, target);
    // The announcement is printed before the cast, so that a fizzle or backfire note from
    // CastSpell follows it.
    if (gConfig.fDetailedCombatMessages != 0)
        Note(FormatToWideString(GameTextOrEmpty(398), name.c_str(), SpellNameText(iSpell).c_str(),
                                iPower, targetText.c_str()),
             PALETTE_MONSTER_SOURCE);
    else
        Note(FormatToWideString(GameTextOrEmpty(399), name.c_str(), SpellNameText(iSpell).c_str(),
                                targetText.c_str()),
             PALETTE_MONSTER_SOURCE);
    // Uses the same budget as MonsterChoosePowerLevel, so the risk rolled here is the one the
    // level was chosen by, apart from the random step up or down.
    const INT32 iFailure = SpellFailureChance(UINT32(MonsterSpellBudget(pMonster)), iSpell, iPower);
    INT32 iPowerUsed = 0;
    CastSpell(iSpell, source, target, iPower, 0, iFailure, false, &iPowerUsed, CASTER_KIND_ANY,
              nullptr, nullptr);
    return SpellAdjustedLevel(UINT32(iSpell), iPowerUsed);
}

// Looks the special up in a fixed table, so special 6 gives spell 79. Numbers that are not listed,
// such as 16 or 33, give 0.
INT32 BreathSpellForSpecial(INT32 iSpecial)
{
    static constexpr std::array<std::pair<INT32, INT32>, 19> MAP = {{{1, 1},
                                                                     {2, 5},
                                                                     {3, 10},
                                                                     {4, 11},
                                                                     {5, 25},
                                                                     {6, 79},
                                                                     {7, 47},
                                                                     {8, 93},
                                                                     {9, 48},
                                                                     {10, 80},
                                                                     {11, 55},
                                                                     {12, 36},
                                                                     {13, 81},
                                                                     {14, 57},
                                                                     {15, 76},
                                                                     {30, 87},
                                                                     {31, 31},
                                                                     {32, 122},
                                                                     {34, 121}}};
    for (const auto& [iType, iSpell] : MAP)
    {
        if (iType == iSpecial)
            return iSpell;
    }
    return 0;
}

// ---- a party member's cast ----------------------------------------------------------------
namespace
{
constexpr INT32 MODE_LOWERABLE = 0;
constexpr INT32 MODE_REPEATS = 1;
constexpr INT32 MODE_AUTO_STAYS = 2;
constexpr INT32 MODE_ONE = 3;
constexpr UINT32 TEXT_NO_POINTS = 394;
constexpr UINT32 TEXT_CASTS_DETAILED = 395;
constexpr UINT32 TEXT_CASTS = 396;
constexpr UINT32 TEXT_CASTS_ITEM = 397;
constexpr INT32 USAGE_FLOOR = 2;
constexpr INT32 STATISTICS_SPELLS = 114;

// Adds one chance for each spell from 1 to 113 the member could have cast at this moment. It has
// to run before points are spent, or spells the member could afford until now would be missed.
void CountChances(const PCRecord* pPC)
{
    for (INT32 iSpell = 1; iSpell < STATISTICS_SPELLS; ++iSpell)
    {
        const SpellTableRecord* p = Record(iSpell);
        if (p != nullptr && SpellCastableNow(pPC, iSpell) && SpellUsableNow(iSpell, false))
            CountSpellChance(iSpell);
    }
}

// The points come from the spell's level plus the power used. Level 5 at power 3 gives 8: the
// realm skill trains by 8, the list skill by (8 + 2) / 4 = 2, and skill 35 also by 2 if it is
// usable.
void TrainCast(PCRecord* pPC, INT32 iSpell, INT32 iPowerUsed, UINT32 uiListSkill)
{
    const INT32 iUsage = LevelOf(iSpell) + iPowerUsed;
    if (iUsage < USAGE_FLOOR)
    {
        srAssertFail("uiUsagePoints >= 2", __FILE__, __LINE__, nullptr);
        return;
    }
    TrainCharSkill(pPC, uiListSkill, UINT32(iUsage + 2) / 4, false);
    TrainCharSkill(pPC, REALM_SKILL_FIRST + UINT32(RealmOf(iSpell)), UINT32(iUsage), false);
    if (SkillUsable(pPC, SKILL_CAST_BONUS))
        TrainCharSkill(pPC, SKILL_CAST_BONUS, UINT32(iUsage + 2) / 4, false);
}
} // namespace

// Takes a member's queued spell through payment, checks, choice of level, cast and training. It
// returns 0 when it stops before the cast, and no points are spent then; otherwise it returns
// CastSpell's result. puiValue, if given, receives the adjusted level and is 0 on early exits.
INT32 StartCharSpell(INT32 iSlot, INT32 iSpell, INT32 iPower, UINT32* puiValue, bool fFromItem)
{
    if (puiValue != nullptr)
        *puiValue = 0;
    PCRecord* pPC = OccupiedChar(iSlot);
    const SpellTableRecord* p = Record(iSpell);
    const INT32 iRealm = RealmOf(iSpell);
    if (pPC == nullptr || p == nullptr || iRealm < 0)
        return 0;
    const INT32 iCost = p->iSPCost;
    const INT32 iMode = p->iPowerMode;
    const INT32 iPoints = pPC->iSPLeft[iRealm];
    bool fRepeat = false;
    bool fLowerable = true;
    // The table's mode decides whether a request that is too expensive may be lowered. Mode 1
    // repeats, but only for an automatic request outside combat; mode 2 keeps an automatic request
    // as it is; mode 3 forces level 1. Other modes lower only when the cast comes from an item.
    switch (iMode)
    {
    case MODE_LOWERABLE:
        break;
    case MODE_REPEATS:
        if (gpCombat == nullptr && iPower == SPELL_POWER_AUTO)
        {
            fRepeat = true;
            fLowerable = false;
        }
        break;
    case MODE_AUTO_STAYS:
        fLowerable = iPower != SPELL_POWER_AUTO;
        break;
    case MODE_ONE:
        iPower = 1;
        fLowerable = false;
        break;
    default:
        fLowerable = fFromItem;
        break;
    }
    const WideString spellName = SpellNameText(iSpell);
    auto noPoints = [&]
    {
        CasterSays(Source{SOURCE_TYPE_CHAR, iSlot},
                   FormatToWideString(GameTextOrEmpty(TEXT_NO_POINTS), spellName.c_str()).c_str());
        return 0;
    };
    // A request that may not be lowered needs the price of one level, and at least one point even
    // when the spell costs nothing.
    if (!fLowerable && iPoints < std::max(iCost, 1))
        return noPoints();
    // The automatic level too is lowered to what the points pay for; only a
    // request the points cover in full goes on to choose its level.
    if (fLowerable && iCost > 0 && iPoints < iPower * iCost)
        iPower = iPoints / iCost;
    // Lowering rounds down: power 5 at cost 3 with 10 points becomes 3, while 2 points give 0 and
    // end here.
    if (iPower <= 0)
        return noPoints();
    // The target check reports its own refusals; silence stops the cast without a message.
    if (!CharSpellTargetsOK(iSlot, iSpell, iPower, false, false) ||
        CharSilencedForSpell(pPC, iSpell))
        return 0;
    Source source;
    SetSourceCharacter(iSlot, &source);
    // A usable skill 35 always gives something: a value of 20 gives 6, and a value below 4 still
    // gives 1.
    const INT32 iBonus =
        SkillUsable(pPC, SKILL_CAST_BONUS) ? INT32(SkillCurrent(pPC, SKILL_CAST_BONUS) / 4 + 1) : 0;
    if (iPower == SPELL_POWER_AUTO)
    {
        iPower = AutoPowerLevel(iSlot, iSpell, iBonus);
        if (iPower == 0)
            return 0;
        // The level chosen by need may cost more than the member has, so it is cut to what can be
        // paid.
        if (iCost > 0 && iPoints < iPower * iCost)
            iPower = iPoints / iCost;
        if (iPower <= 0)
            return noPoints();
    }
    const Target target = QueuedTarget(iSlot);
    const WideString targetText = SpellTargetString(source, target);
    if (gConfig.fDetailedCombatMessages != 0)
        CasterSays(source, FormatToWideString(GameTextOrEmpty(TEXT_CASTS_DETAILED),
                                              spellName.c_str(), iPower, targetText.c_str())
                               .c_str());
    else
        Note(FormatToWideString(GameTextOrEmpty(fFromItem ? TEXT_CASTS_ITEM : TEXT_CASTS),
                                spellName.c_str(), targetText.c_str()),
             PALETTE_CHAR_SOURCE);
    // The skill is picked only now because the choice takes the final power. The same skill is
    // used for the failure chance and for the training.
    const INT32 iSkill = BestSpellListSkill(pPC, iSlot, iSpell, true, true, iPower);
    if (iSkill < 0)
        return 0;
    INT32 iFailure = CharFailureWithSkill(pPC, iSlot, UINT32(iSkill), iSpell, iPower, true);
    if (iSpell == SPELL_SELF_CURE && target.iType == TARGET_TYPE_CHAR && target.iChar == iSlot)
        iFailure += SELF_CURE_PENALTY;
    CountChances(pPC);
    CountSpellCast(iSpell);
    // Must be judged before the cast, because a spell applied at once may already have healed or
    // cured the target. The call also restarts the timer of spells with a cooldown, so it should
    // be made once for each cast.
    const bool fUseful = SpellWorthCasting(iSlot, iSpell, target, iPower);
    if (!fFromItem)
        (void)Random(2); // which of its two casting lines it says; they have no quote kind
    INT32 iPowerUsed = 0;
    const INT32 iResult = CastSpell(iSpell, source, target, iPower, iBonus, iFailure, fRepeat,
                                    &iPowerUsed, CASTER_KIND_ANY, nullptr, nullptr);
    // Fizzles and backfires report their power too and are paid for in the same way. Training
    // follows only when the cast was judged useful, so pointless casts cost points without
    // teaching anything.
    if (iPowerUsed > 0)
    {
        SpendCharSP(iSlot, UINT32(iRealm), UINT32(iPowerUsed * iCost));
        if (fUseful)
            TrainCast(pPC, iSpell, iPowerUsed, UINT32(iSkill));
    }
    if (puiValue != nullptr)
        *puiValue = UINT32(std::max(SpellAdjustedLevel(UINT32(iSpell), iPowerUsed), 0));
    return iResult;
}

// ---- whether a cast would change anything -------------------------------------------------
namespace
{
// Three minutes in milliseconds.
constexpr UINT32 COOLDOWN_MS = 180000;
// A spell's position here is also the position of its timer, whose array takes its size from this
// one.
constexpr std::array<INT32, 14> COOLDOWN_SPELLS = {30, 38, 75, 73, 32, 33, 17,
                                                   20, 8,  40, 26, 45, 64, 58};
constexpr float FRESH_SHARE = 0.25f;
constexpr UINT32 DURATION_FOREVER = 9999;

struct Cooldown
{
    // Needed because a start time of 0 is a valid clock value and cannot mean that the timer was
    // not started.
    bool fRunning = false;
    UINT32 uiStarted = 0;
};
std::array<Cooldown, COOLDOWN_SPELLS.size()> s_cooldowns;

Cooldown* CooldownOf(INT32 iSpell)
{
    for (size_t i = 0; i < COOLDOWN_SPELLS.size(); ++i)
    {
        if (COOLDOWN_SPELLS[i] == iSpell)
            return &s_cooldowns[i];
    }
    return nullptr;
}

bool HostilesPresent()
{
    return gpCombat != nullptr && gXStatus.uiHostileMonsters > 0;
}

// Whether an effect with this many turns left is due again: at most a quarter
// of a new cast's duration remains.
bool RemainingFresh(UINT32 uiRemaining, UINT32 uiDuration)
{
    // Avoids a division by zero; an effect without duration is due only when nothing remains.
    // Otherwise 5 turns left of 20 is exactly a quarter and due, while 6 is not.
    if (uiDuration == 0)
        return uiRemaining == 0;
    return float(uiRemaining) / float(uiDuration) <= FRESH_SHARE;
}

// The spell's entry of an effect table is missing, inactive or nearly spent.
bool Fresh(const SpellEffectEntry* pTable, size_t uiEntries, INT32 iSpell, UINT32 uiDuration)
{
    // There is no ward table outside combat, and a missing table means that nothing is in effect.
    if (pTable == nullptr)
        return true;
    for (size_t i = 0; i < uiEntries; ++i)
    {
        const SpellEffectEntry& e = pTable[i];
        if (e.fActive == 0 || e.iSpell != iSpell)
            continue;
        // The first active entry of the spell decides; later entries are not looked at.
        return RemainingFresh(UINT32(e.iValue[EFFECT_DURATION]), uiDuration);
    }
    return true;
}

bool TimedFresh(const EnchantmentRecord& e, UINT32 uiDuration)
{
    return e.uiDuration == 0 || RemainingFresh(e.uiDuration, uiDuration);
}

// Some present member's enchantment of the spell is missing or nearly spent.
bool SomeMemberTimedFresh(INT32 iSpell, UINT32 uiDuration)
{
    const UINT32 uiEnchantment = SpellToEnchantment(UINT32(iSpell));
    // A spell without a matching enchantment would index past the table, so it counts as not worth
    // casting.
    if (uiEnchantment >= ENCHANTMENT_COUNT)
        return false;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC != nullptr && TimedFresh(pPC->Enchantment[uiEnchantment], uiDuration))
            return true;
    }
    return false;
}

bool HasAnyCondition(const Pools& pools, std::initializer_list<UINT32> conditions)
{
    for (const UINT32 c : conditions)
        if (ConditionOf(pools, c) != 0)
            return true;
    return false;
}

bool SomeMemberBelow(bool fHitPoints)
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        // Members whose worst condition is 19 or above are passed over, so their missing points do
        // not make a party spell useful.
        if (pPC == nullptr || pPC->uiWorstCondition >= 19)
            continue;
        if (fHitPoints ? pPC->uiHP < pPC->uiHPMax : pPC->uiStamina < pPC->uiStaminaMax)
            return true;
    }
    return false;
}
} // namespace

// Answers whether three minutes have passed since the last question, and restarts the timer each
// time, whatever the answer. Asked at 0, 2 and 4 minutes, it says yes, no and no, as the third is
// measured from the second. Spells without a timer always get yes.
bool SpellCooldownOver(INT32 iSpell)
{
    Cooldown* p = CooldownOf(iSpell);
    if (p == nullptr)
        return true;
    const UINT32 uiNow = GetTickCount32();
    // The unsigned difference stays right when the millisecond counter wraps round to zero.
    const bool fOver = !p->fRunning || uiNow - p->uiStarted >= COOLDOWN_MS;
    p->fRunning = true;
    p->uiStarted = uiNow;
    return fOver;
}

void ResetSpellCooldowns()
{
    s_cooldowns = {};
}

// Decides whether the cast could change something, which StartCharSpell uses only to allow
// training. Depending on the spell, this means hostiles present, an effect nearly spent, a lack or
// condition in the target, or a cooldown that is over. Asking can restart a cooldown, so it is not
// a pure test.
bool SpellWorthCasting(INT32 iSlot, INT32 iSpell, const Target& target, INT32 iPower)
{
    const SpellTableRecord* p = Record(iSpell);
    if (p == nullptr)
        return false;
    // The length a new cast would have, which the remaining turns are compared with. Base 10 with
    // 5 for each level at power 2 gives 20, then 21 with the extra turn. The value 9999 is kept
    // exact because it stands for an effect without end.
    UINT32 uiDuration = UINT32(std::max(p->iDurationBase + iPower * p->iDurationPerLevel, 0));
    if (uiDuration != DURATION_FOREVER)
        ++uiDuration;
    const Pools pools = PoolsOf(target);
    const bool fCombat = gpCombat != nullptr;
    const SpellEffectEntry* pWards = fCombat ? gpCombat->EffectsB : nullptr;
    switch (iSpell)
    {
    case 2:
    case 53:
    case 59:
    case 62:
        return HostilesPresent() && Fresh(pWards, COMBAT_EFFECTS_B, iSpell, uiDuration);
    case 20:
    case 26:
    case 32:
    case 40:
        // In combat the party's own effect table is consulted; outside it the cooldown limits how
        // often a recast counts.
        return fCombat ? Fresh(gStatus.PartySpellEffect, PARTY_SPELL_EFFECTS, iSpell, uiDuration)
                       : SpellCooldownOver(iSpell);
    case 19:
    case 21:
    case 27:
    case 54:
    case 61:
    case 65:
    {
        // These spells need hostiles. A monster target is then accepted without looking at its
        // enchantments, a character must have the enchantment missing or nearly spent, and a
        // target that is neither is refused.
        if (!HostilesPresent() || pools.pPC == nullptr)
            return HostilesPresent() && pools.pMonster != nullptr;
        const UINT32 uiEnchantment = SpellToEnchantment(UINT32(iSpell));
        return uiEnchantment < ENCHANTMENT_COUNT &&
               TimedFresh(pools.pPC->Enchantment[uiEnchantment], uiDuration);
    }
    case SPELL_HEAL:
        return HPDeficit(pools) > 0;
    case SPELL_REFRESH:
        return fCombat && StaminaDeficit(pools) > 0;
    case SPELL_CURE_MIND:
        return HasAnyCondition(pools, {3, 4, 6, 15, 12});
    case SPELL_SELF_CURE:
        return HasAnyCondition(pools, {11, 13});
    case SPELL_RESTORE:
        return HasAnyCondition(pools,
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) ||
               HPDeficit(pools) > 0 || StaminaDeficit(pools) > 0;
    case SPELL_FREE:
        return ConditionOf(pools, 16) != 0;
    case SPELL_CURE_POISON:
        return ConditionOf(pools, 7) != 0;
    case SPELL_CURE_DISEASE:
        return ConditionOf(pools, 2) != 0;
    case 120:
        return ConditionOf(pools, 1) != 0;
    case 88:
        return ConditionOf(pools, 18) != 0;
    case SPELL_IDENTIFY:
        return target.pPCItem != nullptr && target.pPCItem->fIdentified == 0;
    case 30:
    case SPELL_LURE:
        // With hostiles in combat the timer is neither asked nor restarted.
        return fCombat && HostilesPresent() ? true : SpellCooldownOver(iSpell);
    case 8:
    case 17:
    case 33:
    case 45:
    case 64:
    case SPELL_FLASH_A:
    case SPELL_REMEMBER:
        return SpellCooldownOver(iSpell);
    case SPELL_PARTY_REFRESH:
        return fCombat && SomeMemberBelow(false);
    case 56:
        // Aimed at the whole party, it is useful as soon as one member needs it; any other target
        // needs only hostiles.
        return HostilesPresent() && (target.iType != TARGET_TYPE_PARTY ||
                                     SomeMemberTimedFresh(iSpell, uiDuration));
    case SPELL_REMOVE_CURSE:
        // Outside combat the cooldown is asked first, so its timer restarts even when there turns
        // out to be no curse to remove.
        return (fCombat || SpellCooldownOver(iSpell)) &&
               (ConditionOf(pools, 9) != 0 ||
                (pools.pPC != nullptr && EquippedCurseLevel(pools.pPC) != 0));
    case SPELL_PARTY_HEAL:
        return SomeMemberBelow(true);
    case 72:
        if (!fCombat)
            return false;
        // Useful when any entry of this combat table is active, whichever spell it belongs to.
        for (UINT32 i = 0; i < COMBAT_EFFECTS_A; ++i)
            if (gpCombat->EffectsA[i].fActive != 0)
                return true;
        return false;
    default:
        (void)iSlot;
        // Spells without a rule of their own count as useful whenever they are cast.
        return true;
    }
}
