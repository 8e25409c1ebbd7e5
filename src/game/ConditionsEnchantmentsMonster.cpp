// Conditions and timed enchantments of monsters, the transfers between a
// character and a monster, the cures of the whole level, and the links
// characters hold on a monster that leaves.

#include <cstring>

#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"

namespace
{
constexpr UINT32 PALETTE_MONSTERS = 9;
constexpr UINT32 TEXT_MONSTER_CONDITION_REMOVED = 580;
constexpr UINT32 SPELL_DAMAGE_SHIELD = 21;
// Condition n shows effect n - 1 and enchantment e shows effect 16 + e, so poison (7) is effect 6
// and the damage shield (2) is effect 18.
constexpr INT32 ENCHANTMENT_EFFECT_BASE = 16;
constexpr UINT32 LAST_CONDITION_WITH_EFFECT = 18;
// Conditions from 14 up make a monster motionless; COND_TURNED, at 13, does not.
constexpr UINT32 MOTIONLESS_ABOVE = 13;

// Conditions each monster type cannot have, padded with 0 as the table is
// stored, so that condition 0 counts as listed for these types.
struct TypeImmunity
{
    UINT32 uiType;
    UINT32 auiConditions[CONDITION_COUNT];
};
const TypeImmunity TYPE_IMMUNITIES[] = {
    {20, {2, 7, 17, 3, 6, 11, 15, 4}},
    {22, {2, 7, 4, 3, 6, 15}},
    {17, {11, 6, 4}},
};

// AddMonsterCondition gives these four DURATION_LASTING whatever duration it was passed.
bool GivenLasting(UINT32 uiCondition)
{
    return uiCondition == COND_DISEASED || uiCondition == COND_DARK_SIGHT_SOURCE ||
           uiCondition == COND_DEAD || uiCondition == COND_BOUND_TO_MONSTER;
}

bool AffectsSight(UINT32 uiCondition)
{
    return uiCondition == COND_DARK_SIGHT || uiCondition == COND_LIGHT;
}

// Callers must test the result for null before they touch the entry.
MonsterInfoEntry* FindMonster(UINT32 uiMonsterID)
{
    return MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
}

// In combat every change is reported; outside it, just those of a monster whose awareness state is
// not AWARE_NONE.
bool MessagesShown(const MonsterInfoEntry* pMonster)
{
    return gXStatus.fCombatMode || pMonster->Awareness.ubState != AWARE_NONE;
}

void MonsterLine(const WideString& text)
{
    GetMainScreenServices().MGSTextBoxAddMessage(PALETTE_MONSTERS, text.c_str(), -1, -1, false);
}

// Worst condition, the group's able count and the motionless state follow a
// change of the conditions.
void ConditionsChanged(MonsterInfoEntry* pMonster)
{
    // Must come first, because the motionless test below reads the worst condition this call
    // stores.
    RecalcMonsterWorstCondition(pMonster);
    MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    if (pGroup != nullptr)
        RecountAble(pGroup);
    if (pMonster->fActive)
        MonsterInfoSetMotionless(pMonster, pMonster->uiWorstCondition > MOTIONLESS_ABOVE);
}

// Swaps hostile and friendly and returns any other disposition unchanged; AddMonsterCondition
// turns neutral monsters away before it asks.
UINT8 OtherSide(UINT8 ubDisposition)
{
    if (ubDisposition == DISP_HOSTILE)
        return DISP_FRIENDLY;
    if (ubDisposition == DISP_FRIENDLY)
        return DISP_HOSTILE;
    return ubDisposition;
}

// Takes the entry itself, so ReduceMonsterEnchantment and ClearAllEnchantments, which already hold
// one, need no second lookup by id. The caller must have checked the enchantment number, as it
// indexes the array directly.
void ClearEnchantmentSlot(MonsterInfoEntry* pMonster, UINT32 uiEnchantment)
{
    std::memset(&pMonster->Enchantment[uiEnchantment], 0, sizeof(EnchantmentRecord));
    // Without a 3D object there is no effect to stop, but the record, modifiers and sight are
    // still brought up to date.
    if (pMonster->p3D != nullptr)
        GetObjectServices().MonsterStopEffect(pMonster->p3D,
                                              INT32(uiEnchantment) + ENCHANTMENT_EFFECT_BASE);
    UpdateMonsterConditionMods(INT32(pMonster->uiMonsterID));
    if (uiEnchantment == ENCH_LIGHT)
        GetCombatServices().UpdateMonsterSight(pMonster);
}
} // namespace

// For type 17 the conditions 4, 6 and 11 are refused while 7 passes. A type that is not in the
// table resists nothing.
bool MonsterTypeImmuneTo(UINT32 uiType, UINT32 uiCondition)
{
    for (const TypeImmunity& immunity : TYPE_IMMUNITIES)
        if (immunity.uiType == uiType)
            for (UINT32 uiListed : immunity.auiConditions)
                if (uiListed == uiCondition)
                    return true;
    return false;
}

// The highest running condition number is the worst. The field is set to 0 first, so a monster
// without conditions ends with 0.
void RecalcMonsterWorstCondition(MonsterInfoEntry* pMonster)
{
    pMonster->uiWorstCondition = 0;
    for (INT32 c = INT32(CONDITION_COUNT) - 1; c >= 0; --c)
        if (pMonster->uiCondition[c] != 0)
        {
            pMonster->uiWorstCondition = UINT32(c);
            return;
        }
}

// A longer duration replaces the running one and sets off the side effects; a shorter or equal one
// can still raise the poison strength and name the source as killer. The side effects of a first
// start, such as sight, change of side and visible effect, depend on the condition having been
// absent.
void AddMonsterCondition(UINT32 uiMonsterID, UINT32 uiCondition, UINT32 uiDuration,
                         UINT32 uiPoisonStrength, const UINT8* pSource, bool fMessage)
{
    MONSTER_ASSERT(uiPoisonStrength == 0 || uiCondition == COND_POISONED,
                   "(uiPoisonStrength == 0) || (uiCondition == COND_POISONED)");
    MonsterInfoEntry* pMonster = FindMonster(uiMonsterID);
    if (pMonster == nullptr || uiCondition >= CONDITION_COUNT)
        return;
    if (uiCondition == COND_POISONED && uiPoisonStrength == 0)
        return;
    // Placed ahead of the test for 0, so these conditions need no duration from the caller.
    if (GivenLasting(uiCondition))
        uiDuration = DURATION_LASTING;
    // A monster at 0 HP takes no more conditions, so this routine does not start its death again.
    if (uiDuration == 0 || pMonster->uiHP == 0)
        return;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr || MonsterTypeImmuneTo(pSpecies->ubType, uiCondition))
        return;
    CombatServices& combat = GetCombatServices();
    bool fChanged = false;
    if (pMonster->uiCondition[uiCondition] < uiDuration)
    {
        // Read before the new duration is stored; afterwards a fresh condition could not be told
        // from a lengthened one.
        bool fNew = pMonster->uiCondition[uiCondition] == 0;
        pMonster->uiCondition[uiCondition] = uiDuration;
        if (fNew && AffectsSight(uiCondition))
            combat.UpdateMonsterSight(pMonster);
        if (fNew && uiCondition == COND_TURNED)
        {
            // A neutral monster has no other side to go to, so the duration just stored is taken
            // back. The return comes before ConditionsChanged, which leaves the worst condition
            // and the group count as they were.
            if (pMonster->ubDisposition == DISP_NEUTRAL)
            {
                pMonster->uiCondition[uiCondition] = 0;
                return;
            }
            combat.ChangeMonsterSide(pMonster, OtherSide(pMonster->ubDisposition));
        }
        ConditionsChanged(pMonster);
        if (fNew && uiCondition >= 1 && uiCondition <= LAST_CONDITION_WITH_EFFECT &&
            pMonster->p3D != nullptr)
            GetObjectServices().MonsterStartEffect(pMonster->p3D, INT32(uiCondition) - 1);
        // The standing amount grows with condition number and monster level, in whole numbers:
        // condition 6 on a level 5 monster gives 6 * 5 / 3 = 10, condition 2 on level 1 gives 0.
        if (pMonster->fInCombat && pSource != nullptr && combat.SourceIsCharacter(pSource, false))
            combat.AddCharStandingOnMonster(pMonster, combat.SourceCharacter(pSource),
                                            uiCondition * pSpecies->ubLevel / 3);
        fChanged = true;
    }
    // Recorded even when the duration did not grow, so a repeated direct hit still replaces the
    // killer. Indirect sources are left out.
    if (pSource != nullptr &&
        (combat.SourceIsCharacter(pSource, false) || combat.SourceIsMonster(pSource, false)) &&
        !combat.SourceIsIndirect(pSource))
        std::memcpy(pMonster->Killer, pSource, SOURCE_RECORD_SIZE);
    // Keeps the stronger of the two poisons, whichever lasts longer.
    if (uiPoisonStrength > pMonster->uiConditionStrength)
        pMonster->uiConditionStrength = uiPoisonStrength;
    UpdateMonsterConditionMods(INT32(pMonster->uiMonsterID));
    if (!fChanged)
        return;
    // From COND_TURNED (13) up the monster's target is initialised again; lesser conditions leave
    // it alone.
    if (uiCondition > 12)
        combat.InitTarget(pMonster->Target);
    // COND_DEAD and COND_BOUND_TO_MONSTER, 18 and 19, skip the message and the hit reaction and go
    // on to MonsterStartsDying.
    if (uiCondition < COND_DEAD)
    {
        if (fMessage && MessagesShown(pMonster))
            MonsterLine(FormatToWideString(u"%s %s!", MonsterName(pMonster, nullptr, false).c_str(),
                                           GameTextOrEmpty(ConditionExclamationText(uiCondition))));
        // The hit reaction plays once, and just when the 3D object's present cycle may be
        // interrupted for it.
        if (pMonster->p3D != nullptr &&
            GetObjectServices().MonsterCycleInterruptable(pMonster->p3D, CYCLE_GET_HIT))
            StartMonsterCycle(pMonster, CYCLE_GET_HIT, BEHAVIOUR_ONCE);
        return;
    }
    MonsterStartsDying(pMonster, fMessage);
}

// Takes no message flag; MessagesShown alone decides whether the player reads of it. A monster at
// 0 HP keeps its conditions, since the call returns early.
void RemoveMonsterCondition(UINT32 uiMonsterID, UINT32 uiCondition)
{
    MonsterInfoEntry* pMonster = FindMonster(uiMonsterID);
    if (pMonster == nullptr || uiCondition >= CONDITION_COUNT || pMonster->uiHP == 0)
        return;
    MONSTER_ASSERT(pMonster->uiCondition[uiCondition] > 0,
                   "pMonsterInfo->uiCondition[uiCondition] > 0");
    if (pMonster->uiCondition[uiCondition] == 0)
        return;
    CombatServices& combat = GetCombatServices();
    // The monster goes back to its group's disposition, not to one remembered from before it was
    // turned. Without a group it stays on its present side.
    if (uiCondition == COND_TURNED)
    {
        const MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
        if (pGroup != nullptr)
            combat.ChangeMonsterSide(pMonster, pGroup->ubDisposition);
    }
    if (MessagesShown(pMonster))
        MonsterLine(FormatToWideString(GameTextOrEmpty(TEXT_MONSTER_CONDITION_REMOVED),
                                       MonsterName(pMonster, nullptr, false).c_str(),
                                       GameTextOrEmpty(ConditionNameText(uiCondition))));
    // Cleared before ConditionsChanged, which would otherwise still find the condition when it
    // scans for the worst one.
    pMonster->uiCondition[uiCondition] = 0;
    ConditionsChanged(pMonster);
    if (uiCondition >= 1 && uiCondition <= LAST_CONDITION_WITH_EFFECT && pMonster->p3D != nullptr)
        GetObjectServices().MonsterStopEffect(pMonster->p3D, INT32(uiCondition) - 1);
    if (uiCondition == 6)
        combat.ClearMonsterSleepFlag(pMonster);
    // The strength has a field of its own and AddMonsterCondition only ever raises it, so a value
    // left here would carry over into the next, weaker poison.
    if (uiCondition == COND_POISONED)
        pMonster->uiConditionStrength = 0;
    if (AffectsSight(uiCondition))
        combat.UpdateMonsterSight(pMonster);
    UpdateMonsterConditionMods(INT32(pMonster->uiMonsterID));
}

// Once uiTurns reaches the duration, RemoveMonsterCondition takes over with its message and side
// effects. Short of that the condition keeps running, so the worst condition needs no new scan.
void ReduceMonsterCondition(UINT32 uiMonsterID, UINT32 uiCondition, UINT32 uiTurns)
{
    MonsterInfoEntry* pMonster = FindMonster(uiMonsterID);
    if (pMonster == nullptr || uiCondition >= CONDITION_COUNT)
        return;
    UINT32 uiDuration = pMonster->uiCondition[uiCondition];
    MONSTER_ASSERT(uiDuration > 0, "pMonsterInfo->uiCondition[uiCondition] > 0");
    if (uiDuration == 0)
        return;
    if (uiTurns >= uiDuration)
    {
        RemoveMonsterCondition(uiMonsterID, uiCondition);
        return;
    }
    if (uiCondition == COND_POISONED)
    {
        UINT64 ullStrength = pMonster->uiConditionStrength;
        // Strength falls in step with time: 4 of 20 turns at strength 10 take 2 points. The
        // product is formed in 64 bits so that large values do not wrap before the division.
        UINT32 uiWeaken = UINT32(UINT64(uiTurns) * ullStrength / uiDuration);
        // At strength 3 the same 4 of 20 turns give 12 / 20 = 0, so one point is taken when
        // Random(100) is below 60.
        if (uiWeaken == 0 && Random(100) < UINT64(uiTurns) * ullStrength * 100 / uiDuration)
            uiWeaken = 1;
        pMonster->uiConditionStrength =
            uiWeaken < pMonster->uiConditionStrength ? pMonster->uiConditionStrength - uiWeaken : 0;
    }
    pMonster->uiCondition[uiCondition] = uiDuration - uiTurns;
}

// Equal strength is accepted here, so casting the same enchantment again renews its duration and
// percentage. A weaker one changes nothing in the record, though the modifiers are still updated.
void SetMonsterEnchantment(UINT32 uiMonsterID, UINT32 uiEnchantment, UINT32 uiStrength,
                           UINT32 uiDuration, UINT32 uiPercent)
{
    MonsterInfoEntry* pMonster = FindMonster(uiMonsterID);
    if (pMonster == nullptr || uiEnchantment >= ENCHANTMENT_COUNT)
        return;
    EnchantmentRecord& slot = pMonster->Enchantment[uiEnchantment];
    if (slot.uiStrength <= uiStrength)
    {
        // Must be read before uiDuration is overwritten; it keeps the visible effect from being
        // started again on a renewal.
        bool fWasEmpty = slot.uiDuration == 0;
        slot.uiStrength = uiStrength;
        slot.usBonusPercent = static_cast<UINT16>(uiPercent);
        slot.uiDuration = uiDuration;
        if (uiEnchantment == ENCH_DAMAGE_SHIELD)
        {
            // Strength 4 and a roll of 7 give a pool of 28; a bonus of 25 percent adds 7 and makes
            // it 35.
            UINT16 usPool = static_cast<UINT16>(
                uiStrength * UINT32(GetCombatServices().RollSpellEffectDice(SPELL_DAMAGE_SHIELD)));
            slot.usPool = static_cast<UINT16>(usPool + uiPercent * usPool / 100);
        }
        if (fWasEmpty && pMonster->p3D != nullptr)
            GetObjectServices().MonsterStartEffect(pMonster->p3D,
                                                   INT32(uiEnchantment) + ENCHANTMENT_EFFECT_BASE);
        if (uiEnchantment == ENCH_LIGHT)
            GetCombatServices().UpdateMonsterSight(pMonster);
    }
    UpdateMonsterConditionMods(INT32(pMonster->uiMonsterID));
}

void ClearMonsterEnchantment(UINT32 uiMonsterID, UINT32 uiEnchantment)
{
    MonsterInfoEntry* pMonster = FindMonster(uiMonsterID);
    if (pMonster != nullptr && uiEnchantment < ENCHANTMENT_COUNT)
        ClearEnchantmentSlot(pMonster, uiEnchantment);
}

// A duration that is used up exactly counts as ended, and an empty record is cleared again with
// the same calls.
void ReduceMonsterEnchantment(UINT32 uiMonsterID, UINT32 uiEnchantment, UINT32 uiTurns)
{
    MonsterInfoEntry* pMonster = FindMonster(uiMonsterID);
    if (pMonster == nullptr || uiEnchantment >= ENCHANTMENT_COUNT)
        return;
    EnchantmentRecord& slot = pMonster->Enchantment[uiEnchantment];
    if (uiTurns >= slot.uiDuration)
        ClearEnchantmentSlot(pMonster, uiEnchantment);
    else
        slot.uiDuration -= uiTurns;
}

// Goes through AddMonsterCondition, so the type's immunities apply and longer durations already on
// the monster stay. The null source means that neither a killer nor a standing change is recorded.
// Poison passes its strength along, since it would be refused without one.
void CopyCharConditionsToMonster(const PCRecord* pPC, UINT32 uiMonsterID)
{
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
        if (pPC->uiCondition[c] != 0)
            AddMonsterCondition(uiMonsterID, c, pPC->uiCondition[c],
                                c == COND_POISONED ? pPC->uiPoisonStrength : 0, nullptr, false);
}

// A record without a slot in the party block is left alone. The rest follows the rules of
// AddCharCondition, including immunities, god mode and the rescue from death, and shows no
// condition message.
void CopyMonsterConditionsToChar(PCRecord* pPC, const MonsterInfoEntry* pMonster)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    if (iSlot < 0)
        return;
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
        if (pMonster->uiCondition[c] != 0)
            AddCharCondition(iSlot, c, pMonster->uiCondition[c],
                             c == COND_POISONED ? pMonster->uiConditionStrength : 0, false, false);
}

// Treats the party first, then the monster list and the unborn list, either of which may be null.
// The test of the duration avoids the assertion in RemoveMonsterCondition.
void RemoveConditionEverywhere(UINT32 uiCondition)
{
    if (uiCondition >= CONDITION_COUNT)
        return;
    RemovePartyCondition(uiCondition);
    for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsUnbornMonsterList})
        for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
        {
            auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
            if (pMonster != nullptr && pMonster->uiCondition[uiCondition] != 0)
                RemoveMonsterCondition(pMonster->uiMonsterID, uiCondition);
        }
}

// Looks for a remaining duration first, so effects, modifiers and sight are touched just for
// enchantments that run. Unborn monsters are included.
void ClearAllEnchantments()
{
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
    {
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
            if (CharOccupied(iSlot) && PartyPC(iSlot)->Enchantment[e].uiDuration != 0)
                ClearCharEnchantment(iSlot, e);
        for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsUnbornMonsterList})
            for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
            {
                auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
                if (pMonster != nullptr && pMonster->Enchantment[e].uiDuration != 0)
                    ClearEnchantmentSlot(pMonster, e);
            }
    }
}

// Characters come first: ReleaseCharDependencies ends their links and tells whether link 0
// belonged to one of them. If bit 0 is set and no character answered for it, the search turns to
// another monster that names this one as its master.
void ReleaseDependencies(MonsterInfoEntry* pMonster)
{
    bool fLinkZeroFound =
        ReleaseCharDependencies(INT32(pMonster->uiMonsterID), pMonster->ubDependencyBits);
    if ((pMonster->ubDependencyBits & 1u) == 0 || fLinkZeroFound)
        return;
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pOther = PLGetAs<MonsterInfoEntry>(pList, i);
        // Stops at the first match, so one call frees at most one such monster.
        if (pOther != nullptr && pOther->iMasterID == INT32(pMonster->uiMonsterID))
        {
            pOther->iMasterID = -1;
            return;
        }
    }
}

// Sets the bit that ReleaseDependencies reads when the monster leaves. An unknown monster or a
// link number out of range changes nothing.
void MarkMonsterDependency(INT32 iMonsterID, UINT32 uiLink)
{
    MonsterInfoEntry* pMonster = FindMonster(UINT32(iMonsterID));
    if (pMonster == nullptr || uiLink >= DEPEND_COND_COUNT)
        return;
    // Link n is bit n, added to those already set: a monster with link 0 that gains link 1 goes
    // from 1 to 3.
    pMonster->ubDependencyBits = static_cast<UINT8>(pMonster->ubDependencyBits | (1u << uiLink));
    MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    // Link 1 alone also takes the monster's whole group away from its generator, through
    // ReleaseGroupFromGenerator.
    if (uiLink == 1 && pGroup != nullptr)
        ReleaseGroupFromGenerator(pGroup);
}
