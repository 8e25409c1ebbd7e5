/*
 * Decides whether a condition or spell takes hold of a monster or character, and how much of its
 * amount or duration survives resistance. InflictCondition runs the full path: immunities, a
 * saving roll, a character's protections, then ApplyCondition, which shortens the duration and
 * passes it on. Mind the return values: InflictCondition and the saving rolls give true when the
 * target gets off, ApplyCondition when the effect was dealt with. A character's resistances are
 * read as RecalcCharResistances last stored them, so it must run again after their inputs change,
 * while a monster's are summed on each query.
 */
#include "combat/Resistances.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "combat/Attacks.h"
#include "combat/CombatSupport.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayMods.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Points added to the chance to save, indexed by condition number: condition 1 adds 1, condition
// 15 adds 20. SpellSavingRoll checks the index first, and a number outside the table adds nothing.
constexpr INT32 CONDITION_SAVE_BASE[CONDITION_COUNT] = {0, 1,  2,  3,  4,  4,  5,  6,  7,  8,
                                                        9, 10, 12, 14, 16, 20, 18, 22, 24, 22};
// With the upper bound, keeps each clamped save open to both outcomes, however far level and power
// lie apart.
constexpr INT32 SAVE_MIN = 5;
constexpr INT32 SAVE_MAX = 95;
constexpr INT32 LEVEL_FACTOR = 3;
constexpr UINT32 WORST_BEYOND_HELP = 18;
constexpr UINT32 SKILL_RESISTANCE_TRAINING = 36;
constexpr UINT32 CONDITION_DEPENDENT = 19;
constexpr UINT32 CONDITION_SLOWED = 5;
constexpr UINT32 TEXT_RESISTED = 435;
constexpr UINT32 TEXT_FEARLESS = 384;
constexpr UINT32 TEXT_STEADFAST = 385;
constexpr UINT32 ABILITY_FEARLESS = 3;
constexpr UINT32 ABILITY_BODY_WARD = 30;
constexpr UINT32 ABILITY_STEADFAST = 14;

// Null for a missing target, another target type or an ID of zero or less. The ID is tested while
// still signed, because the cast would turn a negative one into a large number. A target has one
// type, so at most one of this and TargetCharOf gives a record.
const MonsterInfoEntry* TargetMonsterOf(const Target* pTarget)
{
    if (pTarget == nullptr || pTarget->iType != TARGET_TYPE_MONSTER || pTarget->iMonsterID <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
}

PCRecord* TargetCharOf(const Target* pTarget)
{
    if (pTarget == nullptr || pTarget->iType != TARGET_TYPE_CHAR)
        return nullptr;
    return OccupiedChar(pTarget->iChar);
}

// A target that resolves to neither a monster nor a character counts as beyond help, so callers
// that test for 18 or more leave it alone.
UINT32 TargetWorstCondition(const Target* pTarget)
{
    if (const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget); pMonster != nullptr)
        return pMonster->uiWorstCondition;
    if (const PCRecord* pPC = TargetCharOf(pTarget); pPC != nullptr)
        return pPC->uiWorstCondition;
    return WORST_BEYOND_HELP;
}

void ReportResisted(const Target* pTarget)
{
    if (gConfig.fDetailedCombatMessages == 0)
        return;
    if (const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget); pMonster != nullptr)
        GetMainScreenServices().MGSMonsterMessage(pMonster->uiMonsterID,
                                                  GameTextOrEmpty(TEXT_RESISTED));
    else if (TargetCharOf(pTarget) != nullptr)
        GetMainScreenServices().MGSCharacterMessage(pTarget->iChar, GameTextOrEmpty(TEXT_RESISTED));
}

// A character's own protection against a condition the roll let through.
bool CharProtected(PCRecord* pPC, INT32 iSlot, UINT32 uiCondition, UINT32 uiDuration, bool fPrint)
{
    // Tested ahead of the body ward, which also covers condition 6, so a character with both
    // abilities still gets the message.
    if (uiCondition == 6 && CharHasAbility(pPC, ABILITY_FEARLESS))
    {
        if (fPrint)
            GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(TEXT_FEARLESS));
        return true;
    }
    const bool fBodyCondition = uiCondition == 2 || uiCondition == 3 || uiCondition == 4 ||
                                uiCondition == 6 || uiCondition == 7 || uiCondition == 15;
    // This ward works without a message, even when fPrint is set.
    if (fBodyCondition && CharHasAbility(pPC, ABILITY_BODY_WARD))
        return true;
    // Condition 11 is stopped only when it would wear off; a permanent one goes through. Condition
    // 13 is stopped whatever its duration.
    if (((uiCondition == 11 && uiDuration != DURATION_PERMANENT) || uiCondition == 13) &&
        CharHasAbility(pPC, ABILITY_STEADFAST))
    {
        if (fPrint)
            GetMainScreenServices().MGSCharacterMessage(
                iSlot, FormatToWideString(GameTextOrEmpty(TEXT_STEADFAST),
                                          GameTextOrEmpty(ConditionNameText(uiCondition)))
                           .c_str());
        return true;
    }
    return false;
}
} // namespace

// A kind out of range gives 0, which also keeps the array reads below in bounds. A monster's value
// is its species' resistance plus its own modifiers, with no cap here, while a character's was
// capped at 100 when stored.
INT32 TargetResistance(const Target* pTarget, UINT32 uiKind)
{
    if (uiKind >= RESISTANCE_KIND_COUNT)
        return 0;
    if (const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        return ModValue(&pMonster->bMods, MOD_FIRST_RESISTANCE + uiKind) +
               (pSpecies != nullptr ? pSpecies->ubResistance[uiKind] : 0);
    }
    if (const PCRecord* pPC = TargetCharOf(pTarget); pPC != nullptr)
        return pPC->Resistance[uiKind].iCurrent;
    return 0;
}

INT32 TargetLevel(const Target* pTarget)
{
    if (const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        return pSpecies != nullptr ? pSpecies->ubLevel : 0;
    }
    if (const PCRecord* pPC = TargetCharOf(pTarget); pPC != nullptr)
        return INT32(pPC->uiExpLevel);
    return 0;
}

// True when the target saves. The chance is three points per level above the power, plus the
// condition's base and the resistance: level 10 against power 7, condition 15 and resistance 25
// give 9 + 20 + 25 = 54 before difficulty scaling.
bool SpellSavingRoll(const Target* pTarget, UINT32 uiKind, INT32 iPower, UINT32 uiCondition)
{
    const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget);
    PCRecord* pPC = TargetCharOf(pTarget);
    SR_ASSERT((pMonster != nullptr || pPC != nullptr) && "pTarget->iType == TARGET_TYPE_CHAR");
    if (pMonster == nullptr && pPC == nullptr)
        return true;
    // A target in this state counts as having saved, so no roll is spent and no skill is trained.
    if (TargetWorstCondition(pTarget) >= WORST_BEYOND_HELP)
        return true;
    INT32 iChance = LEVEL_FACTOR * (TargetLevel(pTarget) - iPower) +
                    (uiCondition < CONDITION_COUNT ? CONDITION_SAVE_BASE[uiCondition] : 0) +
                    TargetResistance(pTarget, uiKind);
    // Difficulty is applied before the clamp, so it cannot push the chance outside 5 to 95.
    if (pPC != nullptr)
        DifficultyScale(pTarget->iChar, &iChance);
    else
        MonsterDifficultyScale(pMonster, &iChance);
    ClampInt(&iChance, SAVE_MIN, SAVE_MAX);
    if (INT32(Random(100)) >= iChance)
        return false;
    // Only a successful save trains the skill, and only for a character who can use it.
    if (pPC != nullptr && SkillUsable(pPC, SKILL_RESISTANCE_TRAINING))
        TrainCharSkill(pPC, SKILL_RESISTANCE_TRAINING, 2, false);
    return true;
}

// Takes a random percentage off the amount, centred near the resistance plus three points per
// level above the power. Permanent amounts stay whole, and a total of zero or less takes nothing
// off, so a weak target does not lengthen the effect.
void ReduceByResistance(UINT32* puiAmount, const Target* pTarget, UINT32 uiKind, INT32 iPower)
{
    if (*puiAmount == DURATION_PERMANENT)
        return;
    const INT32 r =
        TargetResistance(pTarget, uiKind) + LEVEL_FACTOR * (TargetLevel(pTarget) - iPower);
    if (r <= 0)
        return;
    // Rounding up keeps h at 1 or more for any positive r, so neither Random call below is given
    // zero.
    const INT32 h = (r + 1) / 2;
    // Two smaller rolls make middling results likelier than one wide roll would. Taking Random(n)
    // as 0 to n - 1, r = 40 gives h = 20 and a percentage from 20 to 59. The division rounds down,
    // so a nonzero amount reaches zero only at 100 percent, which needs r of at least 67. The
    // 64-bit product keeps large amounts from overflowing.
    const INT32 p = std::min(h + INT32(Random(UINT32(r + 1 - h))) + INT32(Random(UINT32(h))), 100);
    *puiAmount -= UINT32(UINT64(*puiAmount) * UINT64(p) / 100);
}

UINT32 CalcSpellDuration(const AttackResult* pAmount)
{
    // Permanence is recognised on the raw sum, before the extra turn and the bonus could alter it.
    const INT32 iBase = pAmount->iDurationPerLevel * pAmount->iPowerLevel + pAmount->iDurationBase;
    if (iBase == INT32(DURATION_PERMANENT))
        return DURATION_PERMANENT;
    UINT32 d = UINT32(std::max(iBase, 0)) + 1;
    const UINT32 r = Random(4);
    // One more is added at random. A base of 0 gives d = 1, raised only by a roll of 1; a base of
    // 1 gives d = 2, raised by 0 or 1; from a base of 2 upward only a roll of 0 raises it.
    if ((r == 0 && d > 1) || (r == 1 && d <= 2))
        ++d;
    AddPercent(&d, UINT32(std::max(pAmount->iBonusPercent, 0)));
    return d;
}

// A negative roll counts as 0 before the bonus percentage is added, and a negative bonus counts as
// none.
UINT32 RollSpellAmount(const AttackResult* pAmount)
{
    const INT32 iRolled = RollDice(&pAmount->Amount);
    UINT32 a = UINT32(std::max(iRolled, 0));
    if (a != DURATION_PERMANENT)
        AddPercent(&a, UINT32(std::max(pAmount->iBonusPercent, 0)));
    return a;
}

namespace
{
constexpr UINT32 kEnchantQuickness = 5;
constexpr UINT32 kMonsterLinePalette = 9;

// Quickness and slowing wear each other down: the quickness loses the
// slowing's duration and the slowing what the quickness had left. True when
// nothing of the slowing remains; the target then shows it shook it off.
bool SlowedAgainstQuickness(const Target* pTarget, UINT32* puiDuration, bool fPrintAdd)
{
    const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget);
    const PCRecord* pPC = pMonster == nullptr ? TargetCharOf(pTarget) : nullptr;
    // Read before the reduction below, because the comparison after it needs the quickness as it
    // stood.
    const UINT32 uiQuickness = pMonster != nullptr
                                   ? pMonster->Enchantment[kEnchantQuickness].uiDuration
                               : pPC != nullptr ? pPC->Enchantment[kEnchantQuickness].uiDuration
                                                : 0;
    if (uiQuickness == 0)
        return false;
    if (pMonster != nullptr)
        ReduceMonsterEnchantment(pMonster->uiMonsterID, kEnchantQuickness, *puiDuration);
    else
        ReduceCharEnchantment(pTarget->iChar, kEnchantQuickness, *puiDuration);
    // Slowing 10 against quickness 4 goes on with 6. Slowing 4 against quickness 4 or more is used
    // up, and the caller adds no condition.
    if (*puiDuration > uiQuickness)
    {
        *puiDuration -= uiQuickness;
        return false;
    }
    if (fPrintAdd && IsMainScreenServicesRegistered())
    {
        const char16_t* wzSlowed = GameTextOrEmpty(ConditionExclamationText(CONDITION_SLOWED));
        if (pMonster != nullptr)
        {
            const WideString name = MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
            GetMainScreenServices().MGSTextBoxAddMessage(
                kMonsterLinePalette,
                FormatToWideString(u"%ls %ls!", name.c_str(), wzSlowed).c_str(), -1, -1, false);
        }
        else
            GetMainScreenServices().MGSCharacterMessage(
                pTarget->iChar, FormatToWideString(u"%ls!", wzSlowed).c_str());
    }
    return true;
}
} // namespace

// True means the effect was dealt with, which includes a slowing used up by quickness; false means
// resistance left no duration, the target is neither monster nor character, or AddCharCondition
// refused it. fFlag matters to characters only.
bool ApplyCondition(const Target* pTarget, UINT32 uiCondition, UINT32 uiKind, INT32 iPower,
                    UINT32 uiStrength, UINT32 uiDuration, [[maybe_unused]] INT32 iSourceChar,
                    bool fFlag, bool fPrintAdd)
{
    // Resistance counts a second time here: after InflictCondition's saving roll has failed, it
    // still shortens the duration.
    ReduceByResistance(&uiDuration, pTarget, uiKind, iPower);
    if (uiDuration == 0)
        return false;
    if (uiCondition == CONDITION_SLOWED && SlowedAgainstQuickness(pTarget, &uiDuration, fPrintAdd))
        return true;
    // Comes after the quickness step, so a slowing of 5 cut to 1 by a quickness of 4 is also
    // raised to 2.
    if (uiDuration == 1)
        uiDuration = 2;
    if (const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget); pMonster != nullptr)
    {
        AddMonsterCondition(pMonster->uiMonsterID, uiCondition, uiDuration, uiStrength, nullptr,
                            fPrintAdd);
        return true;
    }
    if (TargetCharOf(pTarget) != nullptr)
        return AddCharCondition(pTarget->iChar, uiCondition, uiDuration, uiStrength, fFlag,
                                fPrintAdd);
    return false;
}

// False only when the condition was applied or a slowing was used up against quickness. The early
// exits for a missing target, an immunity or a protection return true without the resisted
// message, which is kept for a successful save or a failed ApplyCondition.
bool InflictCondition(const Source* pSource, const Target* pTarget, UINT32 uiCondition,
                      UINT32 uiKind, INT32 iPower, UINT32 uiStrength, UINT32 uiDuration,
                      bool fPrint, bool fPrintAdd, bool fFlag)
{
    const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget);
    PCRecord* pPC = TargetCharOf(pTarget);
    if (pMonster == nullptr && pPC == nullptr)
        return true;
    if (pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        // Immunity is settled before the saving roll, so an immune monster uses no random number.
        // Without a species record neither immunity applies.
        if (pSpecies != nullptr &&
            ((pSpecies->fImmuneToInstantDeath != 0 && uiCondition == COND_DEAD) ||
             MonsterTypeImmuneTo(pSpecies->ubType, uiCondition)))
            return true;
    }
    // Above 17 is the same limit as WORST_BEYOND_HELP. CONDITION_DEPENDENT is refused for
    // monsters, and for a character who already has it; pPC is not null there, since one of the
    // two records exists.
    if (TargetWorstCondition(pTarget) > 17 ||
        (uiCondition == CONDITION_DEPENDENT &&
         (pMonster != nullptr || CharHasCondition(pPC, CONDITION_DEPENDENT))))
        return true;
    bool fResisted = SpellSavingRoll(pTarget, uiKind, iPower, uiCondition);
    if (!fResisted)
    {
        // CharProtected prints its own message where it has one, so this returns past the general
        // report.
        if (pPC != nullptr && CharProtected(pPC, pTarget->iChar, uiCondition, uiDuration, fPrint))
            return true;
        const INT32 iSourceChar =
            pMonster != nullptr && pSource != nullptr && pSource->iType == SOURCE_TYPE_CHAR
                ? pSource->iChar
                : -1;
        fResisted = !ApplyCondition(pTarget, uiCondition, uiKind, iPower, uiStrength, uiDuration,
                                    iSourceChar, fFlag, fPrintAdd);
        if (!fResisted)
            return false;
    }
    if (fPrint)
        ReportResisted(pTarget);
    return fResisted;
}

// ---- a character's resistances ------------------------------------------------------------
namespace
{
constexpr INT32 RESIST_BASE = 25;
constexpr INT32 RESIST_BASE_TRAINED = 30;
constexpr INT32 REALM_SKILL_DIVISOR = 10;
constexpr INT32 TRAINING_DIVISOR = 5;
constexpr INT32 CLASS_RESISTANT = 14;
constexpr INT32 CLASS_BONUS = 5;
// Marks a race amount as an attribute reference: 1003 stands for attribute 3, whose base of 55
// would give 55 / 5 = 11 points.
constexpr INT32 ATTRIBUTE_AMOUNT = 1000;
constexpr INT32 ATTRIBUTE_DIVISOR = 5;
constexpr UINT32 ATTRIBUTE_BODY = 1;
constexpr UINT32 ATTRIBUTE_MIND = 2;
constexpr UINT32 ATTRIBUTE_THRESHOLD = 80;
constexpr UINT32 KIND_BODY = 4;
constexpr UINT32 KIND_MIND = 5;
constexpr INT32 RESIST_CAP = 100;
constexpr UINT32 REALM_SKILL_FIRST = 28;
constexpr UINT32 RESIST_RACE_COUNT = 11;
constexpr INT32 RACE_ENTRIES = 6;

// One resistance kind and the points a race adds to it or, when negative, takes from it.
struct RaceResistance
{
    INT32 iKind;
    INT32 iAmount;
};

// Per race up to six {kind, amount}; -1 ends a row; an amount above 1000
// is the base of attribute (amount - 1000) / 5.
constexpr RaceResistance RACE_RESISTANCES[RESIST_RACE_COUNT][RACE_ENTRIES] = {
    {{-1, 0}},
    {{4, 20}, {2, 10}, {-1, 0}},
    {{0, 1003}, {-1, 0}},
    {{4, 1003}, {3, 10}, {-1, 0}},
    {{3, 1003}, {-1, 0}},
    {{2, 15}, {3, 15}, {4, 15}, {5, 15}, {-1, 0}},
    {{1, 10}, {3, 10}, {0, 15}, {5, -10}, {4, -10}, {-1, 0}},
    {{1, 15}, {2, 5}, {5, -5}, {4, -5}, {-1, 0}},
    {{1, -15}, {3, 10}, {2, 10}, {4, 10}, {-1, 0}},
    {{1, 10}, {3, 5}, {5, 15}, {-1, 0}},
    {{5, 10}, {1, 15}, {4, 15}, {-1, 0}},
};
} // namespace

// Rebuilds each kind from skills, profession, race, high attributes and modifiers, starting from
// fixed values, so repeated calls do not add up.
void RecalcCharResistances(PCRecord* pPC)
{
    if (pPC == nullptr)
        return;
    INT32 aiBase[RESISTANCE_KIND_COUNT] = {};
    const bool fTrained = SkillUsable(pPC, SKILL_RESISTANCE_TRAINING);
    for (UINT32 k = 0; k < RESISTANCE_KIND_COUNT; ++k)
    {
        // The realm skills are numbered in the order of the kinds, from 28. A trained character
        // with realm skill 45 and resistance training 52 gets 30 + 4 + 10 = 44; an untrained one
        // gets 25 + 4 = 29.
        const INT32 iRealmSkill = INT32(SkillCurrent(pPC, REALM_SKILL_FIRST + k));
        aiBase[k] = fTrained
                        ? RESIST_BASE_TRAINED + iRealmSkill / REALM_SKILL_DIVISOR +
                              INT32(SkillCurrent(pPC, SKILL_RESISTANCE_TRAINING)) / TRAINING_DIVISOR
                        : RESIST_BASE + iRealmSkill / REALM_SKILL_DIVISOR;
        if (pPC->iProfession == CLASS_RESISTANT)
            aiBase[k] += CLASS_BONUS;
    }
    // A race outside the table adds nothing, and the test keeps the row index in bounds.
    if (pPC->iRace >= 0 && UINT32(pPC->iRace) < RESIST_RACE_COUNT)
    {
        for (const RaceResistance& entry : RACE_RESISTANCES[pPC->iRace])
        {
            if (entry.iKind < 0)
                break;
            INT32 iAmount = entry.iAmount;
            if (iAmount > ATTRIBUTE_AMOUNT)
                iAmount =
                    INT32(pPC->Attribute[iAmount - ATTRIBUTE_AMOUNT].uiBase) / ATTRIBUTE_DIVISOR;
            aiBase[entry.iKind] += iAmount;
        }
    }
    // Half of what lies above 80 is added, rounded down: 95 gives 7. The values are unsigned, so
    // the comparison must come before the subtraction. This uses the current attribute, whereas
    // the race table uses the base.
    const UINT32 uiBody = AttributeCurrent(pPC, ATTRIBUTE_BODY);
    if (uiBody > ATTRIBUTE_THRESHOLD)
        aiBase[KIND_BODY] += INT32(uiBody - ATTRIBUTE_THRESHOLD) / 2;
    const UINT32 uiMind = AttributeCurrent(pPC, ATTRIBUTE_MIND);
    if (uiMind > ATTRIBUTE_THRESHOLD)
        aiBase[KIND_MIND] += INT32(uiMind - ATTRIBUTE_THRESHOLD) / 2;
    const INT32 iGeneral = ModValue(&pPC->TotalMods, MOD_ALL_RESISTANCES);
    for (UINT32 k = 0; k < RESISTANCE_KIND_COUNT; ++k)
    {
        // iBase leaves out the modifiers and the cap. iCurrent takes both: 60 with a general 30
        // and 20 for the kind makes 110, stored as 100. There is no lower bound, so penalties can
        // make it negative.
        pPC->Resistance[k].iBase = aiBase[k];
        pPC->Resistance[k].iCurrent = std::min(
            aiBase[k] + iGeneral + ModValue(&pPC->TotalMods, MOD_FIRST_RESISTANCE + k), RESIST_CAP);
    }
}

void ReduceByResistanceAndReport(UINT32* puiAmount, const Target* pTarget, UINT32 uiKind,
                                 INT32 iPower)
{
    // An amount that was already 0 on entry is reported as resisted too.
    ReduceByResistance(puiAmount, pTarget, uiKind, iPower);
    if (*puiAmount == 0)
        ReportResisted(pTarget);
}

// True when the lure fails, which is certain for a target that is no monster, has no species
// record, is of type 20 or has a worst condition above 17. Otherwise level 12 against power 10
// with resistance 20 gives 6 + 20 = 26. Unlike SpellSavingRoll it adds no condition base and no
// difficulty scaling.
bool LureSavingRoll(const Target* pTarget, INT32 iPower)
{
    constexpr UINT8 TYPE_UNDEAD = 20;
    constexpr UINT32 KIND_LURE = 4;
    const MonsterInfoEntry* pMonster = TargetMonsterOf(pTarget);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    if (pSpecies == nullptr || pSpecies->ubType == TYPE_UNDEAD || pMonster->uiWorstCondition > 17)
        return true;
    INT32 iChance =
        LEVEL_FACTOR * (INT32(pSpecies->ubLevel) - iPower) + TargetResistance(pTarget, KIND_LURE);
    ClampInt(&iChance, SAVE_MIN, SAVE_MAX);
    return INT32(Random(100)) < iChance;
}

// ---- the monster-type immunity table ----------------------------------------------------

namespace
{
using ImmunityRowBytes = std::array<UINT8, IMMUNITY_ROW_SIZE>;

// Packs a row as bytes: type, flag, then each condition as four little-endian bytes from offset 2.
// For type 17 the values 11, 6 and 4 start at bytes 2, 6 and 10.
ImmunityRowBytes MakeImmunityRow(UINT8 ubType, UINT8 ubFlag,
                                 std::initializer_list<INT32> conditions)
{
    // Strictly fewer conditions than slots, so at least one slot after the last condition keeps
    // the zero it was initialised with.
    SR_ASSERT(conditions.size() < IMMUNITY_ROW_SLOTS);
    ImmunityRowBytes row{};
    row[0] = ubType;
    row[1] = ubFlag;
    UINT32 uiAt = 2;
    for (INT32 iCondition : conditions)
    {
        PutLE32(row.data() + uiAt, static_cast<UINT32>(iCondition));
        uiAt += 4;
    }
    return row;
}

const std::array<ImmunityRowBytes, 3>& ImmunityRows()
{
    // Built on the first call and kept until the program ends, so pointers into the rows stay
    // valid.
    static const std::array<ImmunityRowBytes, 3> s_rows = {
        MakeImmunityRow(20, 1, {2, 7, 17, 3, 6, 11, 15, 4}),
        MakeImmunityRow(22, 0, {2, 7, 4, 3, 6, 15}),
        MakeImmunityRow(17, 1, {11, 6, 4}),
    };
    return s_rows;
}
} // namespace

// Gives a pointer into the shared static rows, which the caller must not free, or null for a type
// without a row.
const UINT8* MonsterTypeImmunityRow(UINT32 uiMonsterType)
{
    for (const ImmunityRowBytes& row : ImmunityRows())
        if (row[0] == uiMonsterType)
            return row.data();
    return nullptr;
}
