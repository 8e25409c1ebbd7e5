// The special effects of a wounding blow: each of the 16 chances of an
// AttackResult is rolled in turn against the target until it dies.

#include <algorithm>

#include "combat/AttackReports.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "combat/Resistances.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// A worst condition of this value or above ends the effect loop. WorstCondition also returns it
// for a target that cannot be found, so a vanished target stops the loop as well.
constexpr UINT32 WORST_BEYOND_HELP = 18;
constexpr UINT32 SHORT_DURATION_CAP = 12;
constexpr UINT32 TEXT_SLAIN = 383;
constexpr UINT32 TEXT_DEAD = 913;
constexpr INT32 QUOTE_EXTRA_DICE = 516;
constexpr INT32 QUOTE_KILL = 56;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr UINT32 CONDITION_DEPENDENT = 19;

// The kind picks the branch in ApplyAttackSpecialEffects. Two kinds depend on who strikes whom:
// the monster-only condition needs a monster striking a member, and dependence needs a monster
// attacker.
enum EffectKind
{
    EFFECT_CONDITION,
    EFFECT_POISON,
    EFFECT_INSTANT_DEATH,
    EFFECT_DEPENDENCE,
    EFFECT_MONSTER_ONLY_CONDITION,
    EFFECT_HP_DRAIN,
    EFFECT_STAMINA_DRAIN,
    EFFECT_SP_DRAIN,
};

// Short durations are capped at SHORT_DURATION_CAP, poison has no cap, and lasting effects skip
// the calculation and become permanent.
enum DurationKind
{
    DURATION_SHORT,  // D1
    DURATION_POISON, // D2
    DURATION_LASTING,
};

// One row per effect. The drain kinds use only the kind and the resistance; their condition and
// duration entries are not read.
struct SpecialEffect
{
    EffectKind eKind;
    UINT32 uiCondition;
    UINT32 uiResistanceKind;
    DurationKind eDuration;
};

// The row index is also the index into ubSpecialChance, so rows must stay in the order of the
// chances. Moving one would give its effect another effect's chance.
constexpr SpecialEffect EFFECTS[SPECIAL_EFFECT_COUNT] = {
    {EFFECT_CONDITION, 15, 2, DURATION_SHORT},
    {EFFECT_CONDITION, 16, 1, DURATION_SHORT},
    {EFFECT_POISON, COND_POISONED, 1, DURATION_POISON},
    {EFFECT_CONDITION, 9, 5, DURATION_SHORT},
    {EFFECT_CONDITION, 2, 1, DURATION_LASTING},
    {EFFECT_INSTANT_DEATH, COND_DEAD, 5, DURATION_LASTING},
    {EFFECT_CONDITION, 17, 3, DURATION_SHORT},
    {EFFECT_CONDITION, 12, 0, DURATION_SHORT},
    {EFFECT_CONDITION, 6, 4, DURATION_SHORT},
    {EFFECT_DEPENDENCE, CONDITION_DEPENDENT, 5, DURATION_LASTING},
    {EFFECT_MONSTER_ONLY_CONDITION, 13, 5, DURATION_SHORT},
    {EFFECT_HP_DRAIN, 0, 3, DURATION_SHORT},
    {EFFECT_STAMINA_DRAIN, 0, 1, DURATION_SHORT},
    {EFFECT_SP_DRAIN, 0, 5, DURATION_SHORT},
    {EFFECT_CONDITION, 4, 2, DURATION_SHORT},
    {EFFECT_CONDITION, 11, 4, DURATION_SHORT},
};

UINT32 WorstCondition(const Target* pTarget)
{
    if (pTarget->iType == TARGET_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
        return pMonster != nullptr ? pMonster->uiWorstCondition : WORST_BEYOND_HELP;
    }
    const PCRecord* pPC = OccupiedChar(pTarget->iChar);
    return pPC != nullptr ? pPC->uiWorstCondition : WORST_BEYOND_HELP;
}

// A roll of count dice of sides plus a bonus, through the spell amount.
UINT32 RollAmount(const AttackResult* pResult, INT32 iCount, INT32 iSides, INT32 iBonus)
{
    // Works on a copy, so the caller's dice stay as they were while the other fields of the blow
    // still reach RollSpellAmount.
    AttackResult dice = *pResult;
    dice.Amount.sBonus = INT16(std::clamp(iBonus, -32768, 32767));
    // Clamped before narrowing, because a plain cast would wrap: 300 dice would become 44 instead
    // of 255.
    dice.Amount.ubNumber = UINT8(std::clamp(iCount, 0, 255));
    dice.Amount.ubSides = UINT8(std::clamp(iSides, 0, 255));
    return RollSpellAmount(&dice);
}

// A calculated duration of 2 or more is kept; a smaller one is replaced by a roll that grows with
// iP. With iP 3, a short effect rolls 3d2+1 and adds 1, giving 5 to 8. Poison of strength 4 rolls
// 9d2+4 and adds 1, giving 14 to 23.
UINT32 EffectDuration(const AttackResult* pResult, DurationKind eKind, INT32 iP)
{
    if (eKind == DURATION_LASTING)
        return DURATION_PERMANENT;
    UINT32 d = CalcSpellDuration(pResult);
    if (d < 2)
        d = eKind == DURATION_SHORT ? RollAmount(pResult, iP, 2, 1) + 1
                                    : RollAmount(pResult, 3 * iP, 2, pResult->iPoisonStrength) + 1;
    d = std::max(d, 1u);
    return eKind == DURATION_SHORT ? std::min(d, SHORT_DURATION_CAP) : d;
}

// Takes the spell duration as the amount when it is at least 2, and otherwise rolls by kind. With
// iP 3, hit points give 4 to 7, stamina 16 to 40 and spell points 7 to 22, before resistance. The
// result can be 0, which the caller skips.
UINT32 DrainAmount(const AttackResult* pResult, EffectKind eKind, INT32 iP, const Target* pTarget,
                   UINT32 uiKind)
{
    UINT32 a = CalcSpellDuration(pResult);
    if (a < 2)
    {
        if (eKind == EFFECT_HP_DRAIN)
            a = RollAmount(pResult, iP, 2, 0) + 1;
        else if (eKind == EFFECT_STAMINA_DRAIN)
            a = RollAmount(pResult, 2 * iP, 5, 3 * iP) + 1;
        else
            a = RollAmount(pResult, iP, 6, iP) + 1;
    }
    ReduceByResistance(&a, pTarget, uiKind, pResult->iPower);
    return a;
}

// Applies the drain and notes it in the report. The monster branch does not look at the kind,
// because the caller lets only stamina drains through for monsters; a new kind of monster drain
// would need its own case here.
void Drain(const Target* pTarget, EffectKind eKind, UINT32 uiAmount, AttackReport* pLocal)
{
    if (pTarget->iType == TARGET_TYPE_CHAR)
    {
        if (eKind == EFFECT_HP_DRAIN)
            DrainCharHitPoints(pTarget->iChar, uiAmount, true);
        else if (eKind == EFFECT_STAMINA_DRAIN)
            FatigueCharacter(pTarget->iChar, uiAmount, false, nullptr);
        else
        {
            DrainCharSP(pTarget->iChar, uiAmount, true);
            if (gStatus.iSelectedCharacter == pTarget->iChar)
                GetMainScreenServices().MGSRefreshCombatPanel(pTarget->iChar);
        }
    }
    else if (MonsterInfoEntry* pMonster =
                 MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
             pMonster != nullptr)
        FatigueMonster(pMonster, uiAmount, nullptr);
    // Null when the caller asked for no report; the drain itself has been applied by then. The
    // totals take the amount asked for, not a measured loss.
    if (pLocal == nullptr)
        return;
    if (eKind == EFFECT_HP_DRAIN)
        pLocal->uiHitPointsDrained += uiAmount;
    else if (eKind == EFFECT_STAMINA_DRAIN)
        pLocal->uiStaminaDrained += uiAmount;
    else
        pLocal->uiSpellPointsDrained += uiAmount;
    // This slot only marks that a drain took place. PrintConditions passes over it, since the
    // drained totals have lines of their own.
    ++pLocal->uiConditionCount[REPORT_DRAIN_NOTE];
}

void AnnounceInstantDeath(const Source* pSource, const Target* pTarget)
{
    const bool fCharAttacker = pSource->iType == SOURCE_TYPE_CHAR;
    GetMainScreenServices().MGSTextBoxAddMessage(fCharAttacker ? PALETTE_CHAR_SOURCE
                                                               : PALETTE_MONSTER_SOURCE,
                                                 GameTextOrEmpty(TEXT_SLAIN), -1, -1, false);
    if (fCharAttacker)
    {
        // At most one quote is played. A roll below 50 picks the first; otherwise the second
        // follows only while more than one hostile monster is counted.
        PCRecord* pPC = OccupiedChar(pSource->iChar);
        if (pPC != nullptr && Random(100) < 50)
            GetConversationServices().PlayPCQuote(pPC, QUOTE_EXTRA_DICE, 0, 0, QUOTE_VOLUME);
        else if (pPC != nullptr && gXStatus.uiHostileMonsters > 1)
            GetConversationServices().PlayPCQuote(pPC, QUOTE_KILL, 0, 0, QUOTE_VOLUME);
    }
    if (pTarget->iType == TARGET_TYPE_CHAR)
        GetMainScreenServices().MGSCharacterMessage(
            pTarget->iChar, FormatToWideString(u"%s!", GameTextOrEmpty(TEXT_DEAD)).c_str());
}

// Adds up damage, hits, condition counts and drains only. The target, the healed amount and the
// kill list of pTo are left alone.
void AddReport(AttackReport* pTo, const AttackReport& from)
{
    pTo->uiDamage += from.uiDamage;
    pTo->uiHits += from.uiHits;
    for (UINT32 c = 0; c < REPORT_CONDITION_COUNT; ++c)
        pTo->uiConditionCount[c] += from.uiConditionCount[c];
    pTo->uiHitPointsDrained += from.uiHitPointsDrained;
    pTo->uiStaminaDrained += from.uiStaminaDrained;
    pTo->uiSpellPointsDrained += from.uiSpellPointsDrained;
}
} // namespace

// Goes through the effect table in order, rolling each chance and applying what succeeds, while
// the target's worst condition stays below the limit. Findings gather in a local report and reach
// pReport only at the end, where a kill is treated differently from other outcomes.
void ApplyAttackSpecialEffects(const Source* pSource, const Target* pTarget,
                               const AttackResult* pResult, bool fPrintAdd, bool fPrint,
                               AttackReport* pReport)
{
    const bool fMember = pTarget != nullptr && pTarget->iType == TARGET_TYPE_CHAR;
    const bool fMonster = pTarget != nullptr && pTarget->iType == TARGET_TYPE_MONSTER;
    SR_ASSERT((fMember && pTarget->iChar != BAD_INDEX && OccupiedChar(pTarget->iChar) != nullptr) ||
              (fMonster && pTarget->iMonsterID != BAD_INDEX));
    // Repeats the main conditions of the assert, so a bad call still leaves here if SR_ASSERT lets
    // execution go on.
    if (pSource == nullptr || pResult == nullptr || (!fMember && !fMonster) ||
        (fMember && OccupiedChar(pTarget->iChar) == nullptr))
        return;
    const bool fMonsterAttacker = pSource->iType == SOURCE_TYPE_MONSTER;
    // The strength step behind the dice rolls. Integer division plus one keeps it at 1 for powers
    // 0 to 2; power 7 gives 3.
    const INT32 iP = pResult->iPower / 3 + 1;
    // Kept apart from pReport so that an instant death can discard the drains and conditions
    // gathered before it. pLocal is null without a report, and the branches below test for that
    // before counting.
    AttackReport local;
    AttackReport* pLocal = pReport != nullptr ? &local : nullptr;
    bool fKilled = false;
    UINT32 uiWorst = WorstCondition(pTarget);
    for (UINT32 i = 0; i < SPECIAL_EFFECT_COUNT && uiWorst < WORST_BEYOND_HELP; ++i)
    {
        // A chance of 0 is skipped before Random is called, so absent effects use up no random
        // numbers.
        const UINT32 uiChance = pResult->ubSpecialChance[i];
        if (uiChance == 0 || Random(100) >= uiChance)
            continue;
        const SpecialEffect& effect = EFFECTS[i];
        switch (effect.eKind)
        {
        case EFFECT_CONDITION:
        case EFFECT_POISON:
        case EFFECT_MONSTER_ONLY_CONDITION:
        {
            // This break leaves the switch, not the loop, so the remaining effects still get their
            // rolls.
            if (effect.eKind == EFFECT_MONSTER_ONLY_CONDITION && (!fMonsterAttacker || fMonster))
                break;
            // A negative strength is raised to 0 before the cast; -1 would otherwise turn into
            // 4294967295.
            const UINT32 uiStrength =
                effect.eKind == EFFECT_POISON ? UINT32(std::max(pResult->iPoisonStrength, 0)) : 0;
            const UINT32 uiDuration = EffectDuration(pResult, effect.eDuration, iP);
            // A false return is taken here and below to mean that the condition took hold, so only
            // then is it counted.
            if (!InflictCondition(pSource, pTarget, effect.uiCondition, effect.uiResistanceKind,
                                  pResult->iPower, uiStrength, uiDuration, fPrint, fPrintAdd,
                                  false) &&
                pLocal != nullptr)
                ++pLocal->uiConditionCount[effect.uiCondition];
            break;
        }
        case EFFECT_INSTANT_DEATH:
            if (!InflictCondition(pSource, pTarget, COND_DEAD, effect.uiResistanceKind,
                                  pResult->iPower, 0, DURATION_PERMANENT, fPrint, fPrintAdd, false))
            {
                AnnounceInstantDeath(pSource, pTarget);
                // Remembered until after the loop, where it decides how pReport is filled.
                fKilled = true;
                if (pLocal != nullptr)
                    ++pLocal->uiConditionCount[COND_DEAD];
            }
            break;
        case EFFECT_DEPENDENCE:
            if (!fMonsterAttacker)
                break;
            // A member gets the permanent condition, and the attacking monster's ID is stored as
            // the one depended on. PrintConditions later checks that stored ID before it prints
            // the line. A monster target gets the death condition instead, and that result is not
            // counted in the report.
            if (fMember)
            {
                if (!InflictCondition(pSource, pTarget, CONDITION_DEPENDENT,
                                      effect.uiResistanceKind, pResult->iPower, 0,
                                      DURATION_PERMANENT, fPrint, fPrintAdd, true))
                {
                    if (pLocal != nullptr)
                        ++pLocal->uiConditionCount[CONDITION_DEPENDENT];
                    SetCharDependence(pTarget->iChar, 1, pSource->iMonsterID);
                }
            }
            else
                InflictCondition(pSource, pTarget, COND_DEAD, effect.uiResistanceKind,
                                 pResult->iPower, 0, DURATION_PERMANENT, fPrint, fPrintAdd, false);
            break;
        case EFFECT_HP_DRAIN:
        case EFFECT_STAMINA_DRAIN:
        case EFFECT_SP_DRAIN:
        {
            if (fMonster && effect.eKind != EFFECT_STAMINA_DRAIN)
                break;
            // Resistance works twice on a drain: a successful saving roll cancels it here, and
            // DrainAmount then reduces what is left by the same resistance kind.
            if (SpellSavingRoll(pTarget, effect.uiResistanceKind, pResult->iPower, 0))
                break;
            const UINT32 uiAmount =
                DrainAmount(pResult, effect.eKind, iP, pTarget, effect.uiResistanceKind);
            if (uiAmount > 0)
                Drain(pTarget, effect.eKind, uiAmount, pLocal);
            break;
        }
        }
        // Read again after each successful chance, since the effect may have changed the target's
        // state. Without this the loop would go on striking a target that is already dead.
        uiWorst = WorstCondition(pTarget);
    }
    if (pReport == nullptr)
        return;
    if (fKilled)
    {
        // A kill wipes the other conditions and drains, including those pReport held from earlier,
        // and drops the local findings. Only the death count carries on: 1 before becomes 2.
        // Damage and hits stay, though PrintReport skips the attacker's lines once a death is
        // counted.
        const UINT32 uiDeaths = pReport->uiConditionCount[COND_DEAD] + 1;
        for (UINT32& uiCount : pReport->uiConditionCount)
            uiCount = 0;
        pReport->uiConditionCount[COND_DEAD] = uiDeaths;
        pReport->uiHitPointsDrained = pReport->uiStaminaDrained = pReport->uiSpellPointsDrained = 0;
    }
    else
        AddReport(pReport, local);
}
