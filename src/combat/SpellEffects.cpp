/*
 * Runs the effect step of a queued cast once its source, targets and amount are in the SpellCast.
 * ApplySpellQueueEffect filters missile spells, lets Dispatch choose the effect by spell number,
 * then prints a closing line, repeats unfinished healing or curing, and lets a reflecting
 * enchantment throw a hostile spell back. The steps talk through the queue's results: fAffected
 * picks the closing text and fReported suppresses it. The source's fBackfire flag turns many
 * helpful spells into their harmful counterpart. Smaller helpers map spells to enchantments and
 * read a target's condition.
 */
#include "combat/SpellEffects.h"

#include <algorithm>
#include <cstring>

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Resistances.h"
#include "combat/SpellCasting.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectFamilies.h"
#include "combat/SpellEffectSpecials.h"
#include "combat/SpellEffectTables.h"
#include "combat/SpellTargets.h"
#include "game/AttackResult.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Highest spell number handed to Dispatch; anything above it, or below 1, gets the not-implemented
// message instead.
constexpr INT32 LAST_EFFECT_SPELL = 131;
constexpr UINT32 TEXT_SOMETHING_HAPPENED = 432;
constexpr UINT32 TEXT_NOTHING_HAPPENED = 421;
constexpr UINT32 TEXT_REFLECTED = 408;
constexpr UINT32 TEXT_GOLD_SOME = 437;
constexpr UINT32 TEXT_GOLD_ALL = 438;
constexpr UINT32 PALETTE_NOT_IMPLEMENTED = 7;
// The number SpellToEnchantment gives for spell 54, and the index into the Enchantment arrays of
// characters and monsters alike. It must follow if the order of that table changes.
constexpr UINT32 ENCHANT_REFLECTION = 4;
constexpr INT32 REVIEW_SCREEN = 6;
constexpr INT32 SPELL_IDENTIFY = 23;
// Both the cap on the rolled percent and the value at which GoldLoss switches to the text for
// losing everything.
constexpr UINT32 GOLD_PERCENT_ALL = 100;
constexpr UINT32 SP_DRAIN_PER_LEVEL = 50;
// A repeated cast stops after this many casts whatever its checks say.
constexpr INT32 REPEAT_GUARD = 64;

// The same spells that Dispatch sends to SetCombatAreaEffect. Keep the two lists in step: a
// missile spell missing here can be turned away in ApplySpellQueueEffect before it reaches
// Dispatch.
constexpr INT32 MISSILE_AREA_SPELLS[] = {48, 49, 76, 80, 81, 93};

bool IsMissileAreaSpell(INT32 iSpell)
{
    return std::find(std::begin(MISSILE_AREA_SPELLS), std::end(MISSILE_AREA_SPELLS), iSpell) !=
           std::end(MISSILE_AREA_SPELLS);
}

void NotImplemented(const SpellCast* pQueue)
{
    PrintCombatMessageIn(PALETTE_NOT_IMPLEMENTED,
                         FormatToWideString(u"%s - spell effect not implemented",
                                            SpellNameText(pQueue->iSpell).c_str()));
}

// Prints the general outcome line only when nothing else has spoken for the cast: detailed
// messages are off, no step set fReported, and the spell did not backfire. An effect that prints
// its own result must therefore set fReported, or the player may get a second line.
void ClosingText(SpellCast* pQueue)
{
    if (gConfig.fDetailedCombatMessages != 0 || pQueue->results.fReported != 0 ||
        pQueue->source.fBackfire != 0)
        return;
    AppendSpellText(
        pQueue,
        WideString(GameTextOrEmpty(pQueue->results.fAffected != 0 ? TEXT_SOMETHING_HAPPENED
                                                                  : TEXT_NOTHING_HAPPENED)),
        true);
}

// Casts a healing or curing spell again while work is left and the character can pay for it. The
// finished cast is charged in stamina first, then new casts are started until one does not fizzle,
// stamina or spell points run short, or the guard is reached. Sources other than characters are
// not repeated.
void RepeatCast(SpellCast* pQueue)
{
    const Source& source = pQueue->source;
    const AttackResult amount = SpellAmount(pQueue);
    if (source.iType != SOURCE_TYPE_CHAR)
        return;
    const INT32 iSlot = source.iChar;
    const PCRecord* pPC = OccupiedChar(iSlot);
    const SpellTableRecord* pRecord = SpellTableEntry(pQueue->iSpell);
    // The realm indexes iSPLeft below, so a record with a realm outside 0..5 must not get past
    // this point.
    if (pPC == nullptr || pRecord == nullptr || pRecord->iRealm < 0 || pRecord->iRealm >= 6)
        return;
    FatigueCharacter(
        iSlot, UINT32(std::max(SpellAdjustedLevel(UINT32(pQueue->iSpell), amount.iPowerLevel), 0)),
        true, nullptr);
    // pPC points at the live record, so each round tests the stamina and spell points left after
    // the previous attempt.
    for (INT32 iGuard = 0; iGuard < REPEAT_GUARD; ++iGuard)
    {
        // The least the character must afford is the spell at power level 1. Stamina is widened to
        // a signed 64-bit value so that the comparison stays signed and large stamina values do
        // not wrap.
        if (INT64(pPC->uiStamina) < SpellAdjustedLevel(UINT32(pQueue->iSpell), 1) ||
            pPC->iSPLeft[pRecord->iRealm] < pRecord->iSPCost)
            return;
        UINT32 uiValue = 0;
        // Only a fizzle continues the loop; a cast that started, or was refused for another
        // reason, ends it here. The fizzled attempt still costs the stamina reported in uiValue.
        if (StartCharSpell(iSlot, pQueue->iSpell, SPELL_POWER_AUTO, &uiValue, true) != CAST_FIZZLED)
            return;
        FatigueCharacter(iSlot, uiValue, true, nullptr);
    }
}

// The strongest reflecting enchantment found so far. Strength 0 means none was found; a non-null
// pMonster marks a monster, otherwise iSlot names the party member.
struct Reflector
{
    UINT32 uiStrength = 0;
    INT32 iSlot = BAD_INDEX;
    MonsterInfoEntry* pMonster = nullptr;
};

// Finds the strongest reflecting enchantment among the targets, casts the spell back at no more
// than that strength, and takes one point from it. Only one target reflects, however many wear the
// enchantment.
void ReflectSpell(SpellCast* pQueue)
{
    const Source& source = pQueue->source;
    // A cast sent back carries fReflection, so it stops here when its own effect is applied.
    // Without this test two reflecting sides could throw one spell back and forth without end.
    if (!SpellIsHostile(pQueue->iSpell) || source.fNoRetaliation != 0 || source.fBackfire != 0 ||
        source.fReflection != 0)
        return;
    Reflector best;
    for (const INT32 iSlot : pQueue->party)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiWorstCondition >= COND_DEAD)
            continue;
        const EnchantmentRecord& e = pPC->Enchantment[ENCHANT_REFLECTION];
        // The comparison is strict, so on equal strength the earlier target keeps the place, and
        // party members, searched first, win over monsters.
        if (e.uiDuration != 0 && e.uiStrength > best.uiStrength)
            best = Reflector{e.uiStrength, iSlot, nullptr};
    }
    for (const INT32 iMonsterID : pQueue->monsters)
    {
        MonsterInfoEntry* pMonster = SpellMonster(iMonsterID);
        if (pMonster == nullptr || pMonster->uiWorstCondition >= COND_DEAD)
            continue;
        const EnchantmentRecord& e = pMonster->Enchantment[ENCHANT_REFLECTION];
        if (e.uiDuration != 0 && e.uiStrength > best.uiStrength)
            best = Reflector{e.uiStrength, BAD_INDEX, pMonster};
    }
    if (best.uiStrength == 0)
        return;
    // SpellBackfires is given copies to rework, so the queue keeps its own source and target.
    Source back = pQueue->source;
    Target at = pQueue->target;
    AttackResult amount = SpellAmount(pQueue);
    // The enchantment caps the returned power: a level 5 spell against strength 3 comes back at
    // level 3, while a level 2 spell stays at 2.
    const INT32 iPower = std::min(amount.iPowerLevel, INT32(best.uiStrength));
    // When this answers false nothing is cast back, yet the message below still appears and the
    // point of strength is still spent.
    if (SpellBackfires(pQueue->iSpell, &back, &at))
    {
        back.fReflection = 1;
        CastSpell(pQueue->iSpell, back, at, iPower, amount.iBonusPercent, 0, false, nullptr,
                  CASTER_KIND_ANY, nullptr, nullptr);
    }
    if (best.pMonster != nullptr)
    {
        if (IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSMonsterMessage(best.pMonster->uiMonsterID,
                                                      GameTextOrEmpty(TEXT_REFLECTED));
        // The strength is at least 1 here because weaker entries were never chosen, so the
        // decrement cannot wrap. At 0 the whole enchantment is cleared, even if it had duration
        // left.
        if (--best.pMonster->Enchantment[ENCHANT_REFLECTION].uiStrength == 0)
            ClearMonsterEnchantment(best.pMonster->uiMonsterID, ENCHANT_REFLECTION);
        return;
    }
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSCharacterMessage(best.iSlot, GameTextOrEmpty(TEXT_REFLECTED));
    PCRecord* pPC = OccupiedChar(best.iSlot);
    if (--pPC->Enchantment[ENCHANT_REFLECTION].uiStrength == 0)
        ClearCharEnchantment(best.iSlot, ENCHANT_REFLECTION);
}

void GoldLoss(SpellCast* pQueue)
{
    if (pQueue->party.empty())
        return;
    const AttackResult amount = SpellAmount(pQueue);
    // A negative roll counts as 0 and a roll above 100 as 100, so the subtraction below can never
    // take more than the party owns.
    const UINT32 uiPercent =
        std::min<UINT32>(UINT32(std::max(RollDice(&amount.Amount), 0)), GOLD_PERCENT_ALL);
    // The product is formed in 64 bits, since 50,000,000 gold at 90 percent already exceeds 32
    // bits. The division rounds the loss down: 1234 gold at 25 percent loses 308 and leaves 926.
    gStatus.uiPartyGold -= UINT32(UINT64(gStatus.uiPartyGold) * uiPercent / 100);
    AppendSpellText(
        pQueue,
        WideString(GameTextOrEmpty(uiPercent < GOLD_PERCENT_ALL ? TEXT_GOLD_SOME : TEXT_GOLD_ALL)),
        true);
}

void RestoreSpellPoints(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    // The amount is rolled anew for each member, so members of one party can regain different
    // totals.
    for (const INT32 iSlot : pQueue->party)
        RestoreCharSPSpread(iSlot, RollSpellAmount(&amount));
    pQueue->results.fAffected = 1;
}

void DrainPartySpellPoints(SpellCast* pQueue)
{
    if (pQueue->party.empty())
        return;
    const AttackResult amount = SpellAmount(pQueue);
    // A power level of 3 gives 150 points before the bonus percent is added; a negative level
    // counts as 0.
    UINT32 uiAmount = UINT32(std::max(amount.iPowerLevel, 0)) * SP_DRAIN_PER_LEVEL;
    AddPercent(&uiAmount, UINT32(std::max(amount.iBonusPercent, 0)));
    DrainPartySP(uiAmount, false);
    // Draining the points also ends the party's lasting effects, whatever amount was drained.
    ClearPartySpellEffects();
    pQueue->results.fReported = 1;
}

void Backfired16(SpellCast* pQueue)
{
    // The same five conditions that spell 16 cures when it works. The argument of Random must
    // match the length of this array.
    static constexpr UINT32 CONDITIONS[] = {3, 4, 6, 15, 12};
    InflictSpellCondition(pQueue, CONDITIONS[Random(5)], 100, 0);
}

// Cures both conditions, the second whatever the first answers; true when
// both were cured.
bool CureBothConditions(SpellCast* pQueue, UINT32 uiFirst, UINT32 uiSecond)
{
    const bool fFirst = CureSpellCondition(pQueue, uiFirst, false);
    // The second cure stands left of && on purpose: with the operands swapped, a false fFirst
    // would skip it.
    return CureSpellCondition(pQueue, uiSecond, false) && fFirst;
}

// Spell 100: hit points, stamina and every condition 2..17 but 10.
bool Restoration(SpellCast* pQueue)
{
    // Every step is called before its result is joined with fDone, so one unfinished step does not
    // stop the others, and the answer is true only if all of them finished.
    bool fDone = HealSpellTargets(pQueue);
    fDone = RestoreSpellTargetsStamina(pQueue) && fDone;
    for (UINT32 c = 2; c <= 17; ++c)
    {
        if (c != 10)
            fDone = CureSpellCondition(pQueue, c, true) && fDone;
    }
    return fDone;
}

// Heals with the amount as cast, then restores stamina with twice the dice number. The order
// matters, because the doubled amount replaces the one in the queue and would otherwise apply to
// the healing too.
bool DoubleRestore(SpellCast* pQueue)
{
    bool fDone = HealSpellTargets(pQueue);
    AttackResult amount = SpellAmount(pQueue);
    // ubNumber holds one byte, so the doubling is done in INT32 and capped: 3 becomes 6, while 200
    // becomes 255 rather than wrapping to 144.
    amount.Amount.ubNumber = UINT8(std::min(INT32(amount.Amount.ubNumber) * 2, 255));
    std::memcpy(pQueue->amount, &amount, AMOUNT_BLOCK_SIZE);
    fDone = RestoreSpellTargetsStamina(pQueue) && fDone;
    pQueue->results.fReported = 1;
    return fDone;
}

// Runs the spell's effect; false when a healing or curing cast left work.
// *pfNoStep: the spell has no effect step of its own.
bool Dispatch(SpellCast* pQueue, bool* pfNoStep)
{
    const INT32 iSpell = pQueue->iSpell;
    const bool fBackfire = pQueue->source.fBackfire != 0;
    // Cases that return true count as finished, so fRepeat has no influence on them. Only cases
    // passing on the answer of a healing, stamina or curing step can lead to RepeatCast.
    switch (iSpell)
    {
    case 1:
    case 5:
    case 10:
    case 11:
    case 25:
    case 79:
        *pfNoStep = true;
        return true;
    case 2:
    case 53:
    case 59:
    case 62:
        SetCombatWardEffect(pQueue);
        return true;
    case 3:
        CharmMonster(pQueue);
        return true;
    case 4:
    case 9:
    case 22:
    case 28:
    case 36:
    case 43:
    case 47:
    case 50:
    case 52:
    case 55:
    case 57:
    case 63:
    case 66:
    case 77:
    case 83:
    case 96:
    case 97:
    case 98:
    case 101:
    case 118:
    case 131:
        DamageSpellTargets(pQueue);
        return true;
    case 6:
    case 68:
        if (fBackfire)
        {
            DamageSpellTargets(pQueue);
            return true;
        }
        return HealSpellTargets(pQueue);
    case 7:
        InflictSpellCondition(pQueue, 3, 100, 0);
        return true;
    case 8:
    case 17:
    case 20:
    case 26:
    case 32:
    case 33:
    case 40:
    case 45:
    case 64:
        SetPartySpellEffect(pQueue);
        return true;
    case 12:
        InflictSpellCondition(pQueue, 15, 100, 0);
        return true;
    case 13:
    case 44:
        if (fBackfire)
        {
            DrainSpellTargetsStamina(pQueue);
            return true;
        }
        return RestoreSpellTargetsStamina(pQueue);
    case 14:
    case 117:
        InflictSpellCondition(pQueue, 6, 100, 0);
        return true;
    case 15:
        InflictSpellCondition(pQueue, 12, 100, 0);
        return true;
    case 16:
        if (fBackfire)
        {
            Backfired16(pQueue);
            return true;
        }
        {
            // All five cures run even after one answers false, and a single false leaves the cast
            // open for repeating.
            bool fDone = true;
            for (const UINT32 c : {3U, 4U, 6U, 15U, 12U})
                fDone = CureSpellCondition(pQueue, c, false) && fDone;
            return fDone;
        }
    case 18:
        LockAndTrapSpell(pQueue, true);
        return true;
    case 19:
    case 21:
    case 27:
    case 54:
    case 56:
    case 61:
    case 65:
        // On a backfire spells 19, 27 and 56 harm the targets instead; 21, 54, 61 and 65 do
        // nothing. In neither case is an enchantment laid.
        if (fBackfire)
        {
            if (iSpell == 19)
                InflictSpellCondition(pQueue, 4, 100, 0);
            else if (iSpell == 27)
                DamageSpellTargets(pQueue);
            else if (iSpell == 56)
                InflictSpellCondition(pQueue, 5, 100, 0);
            return true;
        }
        EnchantSpellTargets(pQueue, SpellToEnchantment(UINT32(iSpell)));
        pQueue->results.fAffected = 1;
        return true;
    case SPELL_IDENTIFY:
    {
        if (!SourceIsCharacter(&pQueue->source, false))
            srAssertFail("SourceIsCharacter(&(pQueue->Source))", __FILE__, __LINE__, nullptr);
        PCItem* pItem = pQueue->target.pPCItem;
        const AttackResult amount = SpellAmount(pQueue);
        // Counts as affected only if the item ends up identified; a missing item or a failed
        // attempt leads to the nothing-happened text.
        if (pItem != nullptr &&
            IdentifyBySpell(pItem, UINT32(std::max(amount.iPowerLevel, 0)),
                            UINT32(std::max(amount.iBonusPercent, 0))) &&
            pItem->fIdentified != 0)
            pQueue->results.fAffected = 1;
        return true;
    }
    case 24:
        InflictSpellCondition(pQueue, 11, 100, 0);
        return true;
    case 29:
        InflictSpellCondition(pQueue, 5, 100, 0);
        return true;
    case 30:
    case 123:
        InflictSpellCondition(pQueue, 6, 100, 0);
        // Outside combat the cast counts as affected whatever the condition step did, so the
        // closing text reports that something happened.
        if (gpCombat == nullptr)
            pQueue->results.fAffected = 1;
        SpellNoise(pQueue);
        return true;
    case 31:
        InflictSpellCondition(pQueue, 14, 100, 0);
        return true;
    case 34:
        if (fBackfire)
        {
            InflictSpellCondition(pQueue, 16, 100, 0);
            return true;
        }
        return CureBothConditions(pQueue, 16, 14);
    case 35:
        if (fBackfire)
        {
            StrengthenPoison(pQueue);
            return true;
        }
        return CureSpellCondition(pQueue, 7, false);
    case 37:
    case 67:
        InflictSpellCondition(pQueue, 16, 100, 0);
        return true;
    case 38:
        LureMonsters(pQueue);
        return true;
    case 39:
        LockAndTrapSpell(pQueue, false);
        return true;
    case 41:
        SpellPersuadeNPC(pQueue);
        // Suppresses the general closing line for this spell, whatever the persuasion led to.
        pQueue->results.fReported = 1;
        return true;
    case 42:
        DamageSpellTargets(pQueue);
        InflictSpellCondition(pQueue, 4, 90, 0);
        InflictSpellCondition(pQueue, 17, 25, 0);
        return true;
    case 46:
        InflictSpellCondition(pQueue, 8, 100, 0);
        return true;
    case 48:
    case 49:
    case 76:
    case 80:
    case 81:
    case 93:
        SetCombatAreaEffect(pQueue);
        return true;
    case 51:
        return CureSpellCondition(pQueue, 2, false);
    case 58:
        if (fBackfire)
        {
            InflictSpellCondition(pQueue, 9, 100, 0);
            return true;
        }
        return CureSpellCondition(pQueue, 9, false);
    case 60:
        SummonCreature(pQueue);
        return true;
    case 69:
        InflictSpellCondition(pQueue, 9, 100, 0);
        return true;
    case 70:
    case 87:
    case 90:
    case 94:
        InflictSpellCondition(pQueue, COND_DEAD, 100, 0);
        return true;
    case 71:
        DamageSpellTargets(pQueue);
        InflictSpellCondition(pQueue, 11, 25, 0);
        return true;
    case 72:
        DispelCombatAreaEffects(pQueue);
        pQueue->results.fAffected = 1;
        return true;
    case 73:
        RecallToRememberedPlace(pQueue);
        pQueue->results.fAffected = 1;
        return true;
    case 74:
        if (fBackfire)
        {
            InflictSpellCondition(pQueue, 11, 100, 0);
            return true;
        }
        return CureBothConditions(pQueue, 11, 13);
    case 75:
        RememberPlace(pQueue);
        pQueue->results.fAffected = 1;
        return true;
    case 78:
        DamageSpellTargets(pQueue);
        InflictSpellCondition(pQueue, 12, 25, 0);
        return true;
    case 82:
    case 84:
        DamageAndDrainSpellTargets(pQueue);
        return true;
    case 85:
        InflictConditionOrAlternate(pQueue, 11, 6, 100, 0, 0);
        return true;
    case 86:
    case 99:
        ChaosSpellTargets(pQueue);
        pQueue->results.fReported = 1;
        return true;
    case 88:
        return CureSpellCondition(pQueue, COND_DEAD, false);
    case 89:
        InflictSpellCondition(pQueue, 13, 100, 0);
        return true;
    case 91:
        DamageSpellTargets(pQueue);
        InflictSpellCondition(pQueue, 11, 75, 0);
        return true;
    case 92:
        DamageSpellTargets(pQueue);
        InflictSpellCondition(pQueue, 17, 50, 0);
        return true;
    case 95:
        EarthquakeShake(pQueue);
        DamageSpellTargets(pQueue);
        return true;
    case 100:
        return Restoration(pQueue);
    case 114:
        return DoubleRestore(pQueue);
    case 115:
        RestoreSpellPoints(pQueue);
        return true;
    case 116:
        return CureBothConditions(pQueue, 17, 15);
    case 120:
        return CureSpellCondition(pQueue, 1, true);
    case 124:
        GoldLoss(pQueue);
        return true;
    case 125:
        DrainSpellTargetsHitPoints(pQueue);
        return true;
    case 126:
        DestroyConsumableItems(pQueue);
        return true;
    case 127:
        DrainPartySpellPoints(pQueue);
        return true;
    case 129:
        DamageSpellTargets(pQueue);
        InflictSpellCondition(pQueue, 16, 50, 0);
        return true;
    case 130:
        RandomCharSpellEffect(pQueue);
        return true;
    default:
        // 102..113, 119, 121, 122, 128 and the numbers without an effect.
        NotImplemented(pQueue);
        return true;
    }
}
} // namespace

// Runs the reflection alone, without an effect step. ApplySpellQueueEffect already ends with the
// same pass, so calling this as well for one cast could send the spell back twice and spend two
// points of strength.
void SpellReflectionPass(SpellCast* pQueue)
{
    if (pQueue != nullptr)
        ReflectSpell(pQueue);
}

// The order of the steps is fixed by what they read: Dispatch fills the results that ClosingText
// prints and the answer that decides on a repeat. Reflection comes last, so the targets suffer the
// spell even when it is also thrown back.
void ApplySpellQueueEffect(SpellCast* pQueue)
{
    if (pQueue == nullptr)
        return;
    const INT32 iSpell = pQueue->iSpell;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord != nullptr && pRecord->fMissile != 0 && !IsMissileAreaSpell(iSpell))
    {
        // A missile spell outside the area list goes on only for kinds 2 and 6. Any other kind
        // leaves here without effect, text, repeat or reflection.
        const INT32 iKind = GetSpellTableKind(iSpell, false);
        if (iKind != 2 && iKind != 6)
            return;
    }
    bool fNoStep = false;
    bool fDone = true;
    if (iSpell < 1 || iSpell > LAST_EFFECT_SPELL)
        NotImplemented(pQueue);
    else
        fDone = Dispatch(pQueue, &fNoStep);
    // Spells without a step of their own also skip the closing text, the repeat and the
    // reflection.
    if (fNoStep)
        return;
    ClosingText(pQueue);
    if (pQueue->fRepeat != 0 && !fDone)
        RepeatCast(pQueue);
    ReflectSpell(pQueue);
    // On the review screen the last message is shown in a popup as well, except for the
    // identifying spell.
    if (iSpell != SPELL_IDENTIFY && CurrentScreenId() == REVIEW_SCREEN &&
        IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSTextBoxPopupLastMessage(-1);
}

// The enchantment number is the position in the table plus one: spell 19 gives 1, spell 27 gives 3
// and spell 65 gives 7. Reordering or inserting entries renumbers the enchantments. Any other
// spell asserts and yields 0.
UINT32 SpellToEnchantment(UINT32 uiSpell)
{
    static constexpr UINT32 SPELLS[] = {19, 21, 27, 54, 56, 61, 65};
    for (UINT32 i = 0; i < std::size(SPELLS); ++i)
    {
        if (SPELLS[i] == uiSpell)
            return i + 1;
    }
    srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
    return 0;
}

// Returns the target's entry for one condition, or 0 for a null queue, a condition out of range or
// a target that cannot be found. piStrength may be null and is written only for condition 7, so
// the caller must set it beforehand if it reads it for others.
UINT32 GetTargetCondition(const SpellCast* pQueue, UINT32 uiCondition, INT32* piStrength)
{
    if (pQueue == nullptr || uiCondition >= CONDITION_COUNT)
        return 0;
    const Target& target = pQueue->target;
    constexpr UINT32 COND_POISONED = 7;
    if (target.iType == TARGET_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(target.iChar);
        if (pPC == nullptr)
            return 0;
        if (uiCondition == COND_POISONED && piStrength != nullptr)
            *piStrength = INT32(pPC->uiPoisonStrength);
        return pPC->uiCondition[uiCondition];
    }
    if (target.iType == TARGET_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pMonster = SpellMonster(target.iMonsterID);
        if (pMonster == nullptr)
            return 0;
        if (uiCondition == COND_POISONED && piStrength != nullptr)
            *piStrength = INT32(pMonster->uiConditionStrength);
        return pMonster->uiCondition[uiCondition];
    }
    // Only a single character or a single monster can be asked; any other target type asserts and
    // yields 0.
    srAssertFail("0", __FILE__, __LINE__, nullptr);
    return 0;
}

void EndCombatSpellEffects()
{
    ClearCombatSpellEffects();
}
