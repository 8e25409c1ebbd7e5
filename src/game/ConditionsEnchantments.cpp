/*
 * Keeps a party character's conditions as remaining durations indexed by condition number, where 0
 * means absent and a higher number ranks as worse. AddCharCondition and RemoveCharCondition change
 * a duration, then call RecalcWorstCondition ahead of their closing CharCanAct test, because that
 * answer rests on the stored worst condition. ReduceCharCondition shortens a duration and hands
 * over to removal once it runs out; the party-wide cures end in the same removal. Enchantments
 * follow a parallel path with a stored top enchantment. Dependency links pair a character with a
 * monster id and level until ReleaseCharDependencies ends them.
 */
#include "game/ConditionsEnchantments.h"

#include "game/PCItem.h"

#include <algorithm>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Abilities.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
constexpr INT32 PORTRAIT_STANDING = 1;
constexpr INT32 PORTRAIT_FALLEN = 2;
constexpr UINT32 FALLEN_CONDITION = 15;

// AddCharCondition replaces the caller's duration with DURATION_LASTING for these four. The
// monster code holds the same list, so a change here alone would make characters and monsters
// differ.
bool GivenLasting(UINT32 uiCondition)
{
    return uiCondition == COND_DISEASED || uiCondition == COND_DARK_SIGHT_SOURCE ||
           uiCondition == COND_DEAD || uiCondition == COND_BOUND_TO_MONSTER;
}

bool AffectsLight(UINT32 uiCondition)
{
    return uiCondition == COND_DARK_SIGHT || uiCondition == COND_LIGHT;
}

void SlotMessage(INT32 iSlot, const WideString& text)
{
    GetMainScreenServices().MGSCharacterMessage(iSlot, text.c_str());
}

const char16_t* ConditionName(UINT32 uiCondition)
{
    return GameTextOrEmpty(ConditionNameText(uiCondition));
}

// Immunities refuse the condition (with the ability's message where it has
// one).
bool CharImmuneTo(INT32 iSlot, const PCRecord* pPC, UINT32 uiCondition, UINT32 uiDuration)
{
    // Tested ahead of the body immunity, which also covers condition 6 but refuses without a
    // message; a character with both abilities still gets text 384.
    if (uiCondition == 6 && CharHasAbility(pPC, ABILITY_SLEEP_IMMUNE))
    {
        SlotMessage(iSlot, GameTextOrEmpty(384));
        return true;
    }
    bool fBodyCondition = uiCondition == COND_DISEASED || uiCondition == 3 || uiCondition == 4 ||
                          uiCondition == 6 || uiCondition == COND_POISONED ||
                          uiCondition == COND_ASLEEP;
    if (fBodyCondition && CharHasAbility(pPC, ABILITY_BODY_IMMUNE))
        return true;
    // A lasting COND_ITEM_BOUND gets past the mind immunity; one with a limited duration is
    // refused.
    bool fMindCondition = (uiCondition == COND_ITEM_BOUND && uiDuration != DURATION_LASTING) ||
                          uiCondition == COND_TURNED;
    if (fMindCondition && CharHasAbility(pPC, ABILITY_MIND_IMMUNE))
    {
        SlotMessage(iSlot, GameTextOrEmpty(385));
        return true;
    }
    return false;
}

// The party slot holding an item outside the item cursor,
// PARTY_INVENTORY_HOLDER when it lies in the party inventory, -1 when the
// party has none.
INT32 PartyItemHolder(INT32 iItemNo)
{
    PCItem* pFound = nullptr;
    PCRecord* pOwner = nullptr;
    if (!PartyFindItem(iItemNo, &pFound, &pOwner, PARTY_SEARCH_INVENTORY, nullptr))
        return -1;
    // The first search may stop at the cursor item, so a second one names that item as the one to
    // leave out.
    if (pFound == &gStatus.CursorItem &&
        !PartyFindItem(iItemNo, &pFound, &pOwner, PARTY_SEARCH_INVENTORY, &gStatus.CursorItem))
        return -1;
    return pOwner != nullptr ? PartyBlockSlot(pOwner) : PARTY_INVENTORY_HOLDER;
}

bool PCHasItem(const PCRecord* pPC, INT32 iItemNo)
{
    return PCFindItem(const_cast<PCRecord*>(pPC), iItemNo, nullptr, true, nullptr);
}

// Condition 11 stays while the binding item is with this character and the
// ward is not.
bool BindingHoldsCondition(INT32 iSlot, const PCRecord* pPC)
{
    INT32 iHolder = PartyItemHolder(ITEM_BINDING);
    if (iHolder == -1)
        return false;
    // An item in the party inventory has no bearer, so it counts as carried by the member
    // LowestResistance4Member picks. Without such a member the holder becomes -1 and matches no
    // slot.
    if (iHolder == PARTY_INVENTORY_HOLDER)
    {
        const PCRecord* pBearer = LowestResistance4Member();
        iHolder = pBearer != nullptr ? PartyBlockSlot(pBearer) : -1;
    }
    return iHolder == iSlot && !PCHasItem(pPC, ITEM_BINDING_WARD);
}

// Serves the enchantment changes; the condition changes mark the same displays inside
// RecalcWorstCondition.
void ConditionDisplayChanged(INT32 iSlot)
{
    GetInterfaceServices().FlagCharDisplayDirty(iSlot);
    if (CurrentScreenId() == SCREEN_MAIN_GAME)
        GetMainScreenServices().MGSSetDirty(MGS_DIRTY_CONDITIONS);
}

// Stores the highest enchantment number with time left. A result of 0 has two meanings, nothing
// running or just enchantment 0 running; CharEnchantmentRunning tells them apart.
void RecalcTopEnchantment(PCRecord* pPC)
{
    pPC->uiTopEnchantment = 0;
    for (INT32 e = INT32(ENCHANTMENT_COUNT) - 1; e >= 0; --e)
        if (pPC->Enchantment[e].uiDuration != 0)
        {
            pPC->uiTopEnchantment = UINT32(e);
            break;
        }
}

// Occupied slot with its record, or null after a broken-invariant report.
PCRecord* OccupiedPC(INT32 iSlot)
{
    SR_ASSERT(CharOccupied(iSlot));
    return CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
}
} // namespace

// Conditions lie four text numbers apart, starting at 840, so condition 7 gives 840 + 28 = 868.
// Conditions 16 and 17 sit in swapped places: the formula would give 904 and 908, the two tests
// return 908 and 904.
UINT32 ConditionNameText(UINT32 uiCondition)
{
    if (uiCondition == 16)
        return 908;
    if (uiCondition == COND_EXHAUSTED)
        return 904;
    return 840 + 4 * uiCondition;
}

// The exclamation directly follows the name: 869 for condition 7, 905 for condition 17.
UINT32 ConditionExclamationText(UINT32 uiCondition)
{
    return ConditionNameText(uiCondition) + 1;
}

// Reads the stored worst condition, not the durations, so code that changes a duration must run
// RecalcWorstCondition before asking. An empty slot or 0 HP gives false.
bool CharCanAct(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    return pPC != nullptr && CharOccupied(iSlot) && pPC->uiHP > 0 &&
           pPC->uiWorstCondition < WORST_CONDITION_CANNOT_ACT;
}

// Returns true only when the duration grew, not when a poison merely got stronger. A shorter or
// equal duration leaves the running one in place: a condition with 8 left that is given 5 stays at
// 8.
bool AddCharCondition(INT32 iSlot, UINT32 uiCondition, UINT32 uiDuration, UINT32 uiPoisonStrength,
                      bool fAltText, bool fMessage)
{
    SR_ASSERT(CharOccupied(iSlot));
    SR_ASSERT((uiPoisonStrength == 0) || (uiCondition == COND_POISONED));
    PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr || uiCondition >= CONDITION_COUNT)
        return false;
    // Poison needs a strength; without one the call ends before it can lengthen a poison already
    // running.
    if (uiCondition == COND_POISONED && uiPoisonStrength == 0)
        return false;
    // The rescue replaces the death, so CharacterDies is not reached and the caller gets false.
    // Exhaustion of 7 or more blocks it, and EscapeDeath adds exhaustion, which limits rescues in
    // quick succession.
    if (uiCondition == COND_DEAD && CharHasAbility(pPC, ABILITY_ESCAPE_DEATH) &&
        pPC->uiCondition[COND_EXHAUSTED] < 7)
    {
        EscapeDeath(iSlot);
        return false;
    }
    // Comes before the test for 0, so these conditions take hold even when the caller passes no
    // duration.
    if (GivenLasting(uiCondition))
        uiDuration = DURATION_LASTING;
    if (uiDuration == 0)
        return false;
    if (gStatus.fGodMode)
    {
        SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(578), ConditionName(uiCondition)));
        return false;
    }
    if (CharImmuneTo(iSlot, pPC, uiCondition, uiDuration))
        return false;

    // Kept from before the change so that the speech reaction fires when the worst condition
    // moved, and not for a lesser condition added beneath a worse one.
    UINT32 uiOldWorst = pPC->uiWorstCondition;
    bool fChanged = false;
    if (pPC->uiCondition[uiCondition] < uiDuration)
    {
        // Light and combat actions are rechecked when a condition starts; lengthening a running
        // one skips this.
        if (pPC->uiCondition[uiCondition] == 0)
        {
            if (AffectsLight(uiCondition))
                FlagPartyLightRecheck();
            if (uiCondition == COND_TURNED)
                GetCombatServices().RecheckActionsOnChar(iSlot, 1);
        }
        pPC->uiCondition[uiCondition] = uiDuration;
        RecalcWorstCondition(iSlot);
        fChanged = true;
    }
    // The stronger poison wins independently of the duration: strength 3 with 10 turns left, hit
    // by strength 5 for 4 turns, becomes strength 5 and keeps the 10 turns.
    if (uiPoisonStrength > pPC->uiPoisonStrength)
        pPC->uiPoisonStrength = uiPoisonStrength;
    // Runs ahead of the early return because the poison strength may have risen although no
    // duration did.
    UpdateCharacterConditionMods(pPC);
    if (!fChanged)
        return false;

    if (uiCondition == COND_DEAD)
    {
        CharacterDies(iSlot);
        GetCombatServices().RecheckActionsOnChar(iSlot, 0);
    }
    else if (uiCondition == COND_BOUND_TO_MONSTER)
    {
        GetCombatServices().RecheckActionsOnChar(iSlot, 0);
    }
    if (pPC->uiWorstCondition != uiOldWorst)
        GetConversationServices().SpeechReaction(iSlot, SPEECH_WORST_CONDITION,
                                                 pPC->uiWorstCondition);
    if (fMessage)
    {
        if (uiCondition == COND_BOUND_TO_MONSTER && fAltText)
            SlotMessage(iSlot, GameTextOrEmpty(469));
        else
            SlotMessage(iSlot, FormatToWideString(
                                   u"%s!", GameTextOrEmpty(ConditionExclamationText(uiCondition))));
    }
    if (!CharCanAct(iSlot) && gXStatus.fCombatMode)
        GetCombatServices().ClearCharAction(iSlot);
    return true;
}

// May leave the condition in place without telling the caller, as dark sight fed by its source and
// a binding that still holds both return early. Otherwise it clears the duration, refreshes the
// worst condition, and then resets the values that belonged to the condition.
void RemoveCharCondition(INT32 iSlot, UINT32 uiCondition, bool fMessage)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || uiCondition >= CONDITION_COUNT)
        return;
    // In god mode an absent condition is accepted quietly, ahead of the assertion that it is
    // present.
    if (pPC->uiCondition[uiCondition] == 0 && gStatus.fGodMode)
        return;
    SR_ASSERT(CharOccupied(iSlot));
    SR_ASSERT(gStatus.Char[iSlot].uiCondition[uiCondition] > 0);
    if (!CharOccupied(iSlot) || pPC->uiCondition[uiCondition] == 0)
        return;
    // Taken before the duration is cleared, since the closing test looks for a change from unable
    // to able and not just for the present state.
    bool fCouldAct = CharCanAct(iSlot);

    // While the source runs, dark sight can be removed only in level regions 9 and 10.
    if (uiCondition == COND_DARK_SIGHT && pPC->uiCondition[COND_DARK_SIGHT_SOURCE] > 0)
    {
        INT32 iRegion = GetLevelServices().GetLevelRegion(gStatus.iCurrentLevel);
        if (iRegion != 9 && iRegion != 10)
            return;
    }
    if (uiCondition == COND_ITEM_BOUND && BindingHoldsCondition(iSlot, pPC))
        return;

    if (fMessage)
        SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(579), ConditionName(uiCondition)));
    pPC->uiCondition[uiCondition] = 0;
    RecalcWorstCondition(iSlot);

    XCharRecord* pXChar = PartyXChar(iSlot);
    switch (uiCondition)
    {
    // The drain lives in fields of its own, so clearing the duration alone would leave the stamina
    // and HP maximum changed.
    case COND_DRAINED:
        pPC->uiStaminaDrain = 0;
        pPC->iHPMaxAdjust = 0;
        break;
    case COND_POISONED:
        pPC->uiPoisonStrength = 0;
        break;
    case COND_DARK_SIGHT:
    case COND_LIGHT:
        FlagPartyLightRecheck();
        break;
    case COND_ITEM_BOUND:
        if (gXStatus.fCombatMode && GetCombatServices().CombatRetargetFlag(iSlot))
            std::memcpy(pXChar->ActionTarget, pXChar->PreviousTarget, TARGET_RECORD_SIZE);
        break;
    case COND_TURNED:
        GetCombatServices().RecheckActionsOnChar(iSlot, 1);
        GetCombatServices().UpdateCharTarget(iSlot);
        break;
    default:
        break;
    }
    UpdateCharacterConditionMods(pPC);
    GetConversationServices().SpeechReaction(iSlot, SPEECH_CONDITION_REMOVED, uiCondition);
    if (!fCouldAct && CharCanAct(iSlot) && gXStatus.fCombatMode &&
        GetCombatServices().CharMayActAgain(iSlot))
        GetCombatServices().RetargetPreviousTarget(iSlot);
}

// A reduction by the full duration or more goes through RemoveCharCondition, so a condition that
// runs out has the same side effects as a cured one. That call may still refuse, and the duration
// then stays as it was.
void ReduceCharCondition(INT32 iSlot, UINT32 uiCondition, UINT32 uiTurns)
{
    SR_ASSERT(CharOccupied(iSlot));
    PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr || uiCondition >= CONDITION_COUNT)
        return;
    SR_ASSERT(gStatus.Char[iSlot].uiCondition[uiCondition] > 0);
    UINT32 uiDuration = pPC->uiCondition[uiCondition];
    if (uiDuration == 0)
        return;
    if (uiTurns >= uiDuration)
    {
        RemoveCharCondition(iSlot, uiCondition, true);
        return;
    }
    if (uiCondition == COND_POISONED)
    {
        // The poison weakens in proportion; a share below one point is
        // taken by chance.
        UINT64 uiDose = UINT64(uiTurns) * pPC->uiPoisonStrength;
        // With 3 turns taken from 10 and a strength of 20, the dose is 60 and the poison loses 6,
        // leaving strength 14 for 7 turns.
        UINT64 uiWeaken = uiDose / uiDuration;
        // With strength 2 the same 3 of 10 turns give a dose of 6 and a whole share of 0; one
        // point is then lost if Random(100) is below 60. Without this a weak poison would keep its
        // full strength until it ended.
        if (uiWeaken == 0 && Random(100) < uiDose * 100 / uiDuration)
            uiWeaken = 1;
        pPC->uiPoisonStrength -= UINT32(std::min<UINT64>(uiWeaken, pPC->uiPoisonStrength));
    }
    // Stays above 0 because uiTurns is smaller here, so the worst condition cannot change and
    // needs no new scan.
    pPC->uiCondition[uiCondition] = uiDuration - uiTurns;
}

// Scans from the highest number down, so the first running condition is the worst; 0 also stands
// for none. The party statistics are refreshed only when the result crosses COND_DEAD in either
// direction, for example from 7 to 18 but not from 18 to 19.
void RecalcWorstCondition(INT32 iSlot)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr)
        return;
    UINT32 uiOld = pPC->uiWorstCondition;
    UINT32 uiWorst = 0;
    for (INT32 c = INT32(CONDITION_COUNT) - 1; c >= 0; --c)
        if (pPC->uiCondition[c] != 0)
        {
            uiWorst = UINT32(c);
            break;
        }
    pPC->uiWorstCondition = uiWorst;
    GetCombatServices().RefreshFormationSlot(iSlot);
    if ((uiOld >= COND_DEAD) != (uiWorst >= COND_DEAD))
        UpdatePartyStats();
    GetInterfaceServices().FlagCharDisplayDirty(iSlot);
    INT32 iExpression = GetConversationServices().PortraitExpression(iSlot);
    // Conditions from 15 up call for the fallen portrait. Below that, just a fallen portrait is
    // reset, so other expressions are not overwritten.
    if (uiWorst < FALLEN_CONDITION && iExpression == PORTRAIT_FALLEN)
        GetConversationServices().SetPortraitExpression(iSlot, PORTRAIT_STANDING);
    else if (uiWorst >= FALLEN_CONDITION && iExpression != PORTRAIT_FALLEN)
        GetConversationServices().SetPortraitExpression(iSlot, PORTRAIT_FALLEN);
    if (CurrentScreenId() == SCREEN_MAIN_GAME)
        GetMainScreenServices().MGSSetDirty(MGS_DIRTY_CONDITIONS);
}

// Only a strictly stronger enchantment replaces the record; one of equal strength does not renew
// the duration, whereas SetMonsterEnchantment does renew it. The modifiers are updated either way.
void SetCharEnchantment(INT32 iSlot, UINT32 uiEnchantment, UINT32 uiStrength, UINT32 uiDuration,
                        UINT32 uiPercent)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr || uiEnchantment >= ENCHANTMENT_COUNT)
        return;
    EnchantmentRecord& enchantment = pPC->Enchantment[uiEnchantment];
    if (enchantment.uiStrength < uiStrength)
    {
        enchantment.uiStrength = uiStrength;
        enchantment.usBonusPercent = UINT16(uiPercent);
        enchantment.uiDuration = uiDuration;
        if (uiEnchantment == ENCH_DAMAGE_SHIELD)
        {
            // The pool is strength times one roll, plus the bonus percentage: strength 3 and a
            // roll of 10 give 30, and 50 percent raises that to 45.
            UINT16 usPool =
                UINT16(uiStrength * UINT32(GetCombatServices().RollSpellEffectDice(21)));
            enchantment.usPool = UINT16(usPool + UINT16(uiPercent * usPool / 100));
        }
        RecalcTopEnchantment(pPC);
        ConditionDisplayChanged(iSlot);
        if (uiEnchantment == ENCH_LIGHT)
            FlagPartyLightRecheck();
    }
    UpdateCharacterConditionMods(pPC);
}

// Wipes the whole record, strength included, because a leftover strength would make
// SetCharEnchantment turn away later enchantments that are not stronger.
void ClearCharEnchantment(INT32 iSlot, UINT32 uiEnchantment)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr || uiEnchantment >= ENCHANTMENT_COUNT)
        return;
    std::memset(&pPC->Enchantment[uiEnchantment], 0, sizeof(EnchantmentRecord));
    RecalcTopEnchantment(pPC);
    ConditionDisplayChanged(iSlot);
    UpdateCharacterConditionMods(pPC);
    if (uiEnchantment == ENCH_LIGHT)
        FlagPartyLightRecheck();
}

void ReduceCharEnchantment(INT32 iSlot, UINT32 uiEnchantment, UINT32 uiTurns)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr || uiEnchantment >= ENCHANTMENT_COUNT)
        return;
    EnchantmentRecord& enchantment = pPC->Enchantment[uiEnchantment];
    if (uiTurns >= enchantment.uiDuration)
        ClearCharEnchantment(iSlot, uiEnchantment);
    else
        enchantment.uiDuration -= uiTurns;
}

void EscapeDeath(INT32 iSlot)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr)
        return;
    SlotMessage(iSlot, GameTextOrEmpty(371));
    // A profession number out of range counts as level 0, which gives the lowest factor, 0.6.
    UINT32 uiLevel = pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT)
                         ? pPC->uiProfessionLevel[pPC->iProfession]
                         : 0;
    // The factor climbs from 0.6 at level 0 to 1.0 at level 20 and stays there. At level 10 it is
    // 0.8, so the exhaustion becomes the old duration - 4 + 7, 3 more than before; from level 20
    // on it is 2 more.
    double flFactor = uiLevel <= 20 ? (2.0 * uiLevel + 60.0) / 100.0 : 1.0;
    INT64 iFaint = INT64(pPC->uiCondition[COND_EXHAUSTED]) - INT64(5.0 * flFactor) + 7;
    // This goes back into the routine that called EscapeDeath, but the rescue there tests for
    // COND_DEAD, so the calls do not loop.
    AddCharCondition(iSlot, COND_EXHAUSTED, UINT32(std::max<INT64>(iFaint, 1)), 0, false, true);
    if (gXStatus.fCombatMode && GetCombatServices().TakeCombatEscapeDeath(iSlot))
    {
        UINT32 uiShare = Random(UINT32(pPC->uiHPMax * 0.5 * flFactor)) + 50;
        pPC->uiHP = UINT32(UINT64(uiShare) * pPC->uiHPMax / 100);
    }
    else
    {
        // The added 1 keeps the character alive when the roll is 0.
        pPC->uiHP = Random(UINT32(pPC->uiHP * flFactor)) + 1;
    }
    // The combat share can pass 100 percent: with an HP maximum of 200 and factor 1.0, a roll of
    // 80 gives 130 percent, or 260 HP, which is cut to 200.
    if (pPC->uiHP > pPC->uiHPMax)
        pPC->uiHP = pPC->uiHPMax;
}

// The mark on the monster lets ReleaseDependencies know later that such a link may exist. Level
// and id are stored together because ReleaseCharDependencies accepts a link only where both match.
void SetCharDependence(INT32 iSlot, UINT32 uiLink, INT32 iMonsterID)
{
    UINT32 uiChar = UINT32(iSlot);
    UINT32 uiDependence = uiLink;
    SR_ASSERT(uiChar < MAX_CHARS);
    SR_ASSERT(uiDependence < DEPEND_COND_COUNT);
    SR_ASSERT(iMonsterID != -1);
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || uiLink >= DEPEND_COND_COUNT || iMonsterID == -1)
        return;
    MarkMonsterDependency(iMonsterID, uiLink);
    DependencyRecord& link = pPC->Dependency[uiLink];
    link.iLevel = gStatus.iCurrentLevel;
    link.iMonsterID = iMonsterID;
    link.fActive = 1;
    UpdateCharacterConditionMods(pPC);
}

UINT8 GetCharDependence(INT32 iSlot, UINT32 uiLink)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || uiLink >= DEPEND_COND_COUNT)
        return 0;
    return pPC->Dependency[uiLink].fActive;
}

void RemovePartyCondition(UINT32 uiCondition)
{
    if (uiCondition >= CONDITION_COUNT)
        return;
    // Testing the duration first keeps RemoveCharCondition from asserting on a character who lacks
    // the condition.
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot) && PartyPC(iSlot)->uiCondition[uiCondition] > 0)
            RemoveCharCondition(iSlot, uiCondition, true);
}

// Covers conditions 0 to 17 except the dark sight source, so death and the bond to a monster
// remain. As the source stays, RemoveCharCondition may also keep dark sight.
void CurePartyConditions()
{
    for (UINT32 c = 0; c < COND_EXHAUSTED + 1; ++c)
        if (c != COND_DARK_SIGHT_SOURCE)
            RemovePartyCondition(c);
}

void ClearPartyEnchantments()
{
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
            if (CharOccupied(iSlot) && PartyPC(iSlot)->Enchantment[e].uiDuration != 0)
                ClearCharEnchantment(iSlot, e);
}

bool CharEnchantmentRunning(const PCRecord* pPC)
{
    if (pPC == nullptr)
        return false;
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
        if (pPC->Enchantment[e].uiDuration != 0)
            return true;
    return false;
}

bool MonsterEnchantmentRunning(const MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr)
        return false;
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
        if (pMonster->Enchantment[e].uiDuration != 0)
            return true;
    return false;
}

// Bit n of uiDependencyBits selects link n, so a value of 3 selects links 0 and 1.
bool ReleaseCharDependencies(INT32 iMonsterID, UINT32 uiDependencyBits)
{
    bool fLinkZeroFound = false;
    for (UINT32 uiLink = 0; uiLink < DEPEND_COND_COUNT; ++uiLink)
    {
        if ((uiDependencyBits & (1u << uiLink)) == 0)
            continue;
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            PCRecord* pPC = PartyPC(iSlot);
            if (pPC == nullptr)
                continue;
            DependencyRecord& link = pPC->Dependency[uiLink];
            // Link 0 counts without a condition; the higher links count only while
            // COND_BOUND_TO_MONSTER runs.
            bool fHasCondition = uiLink == 0 || pPC->uiCondition[COND_BOUND_TO_MONSTER] > 0;
            if (!fHasCondition || link.iLevel != gStatus.iCurrentLevel ||
                link.iMonsterID != iMonsterID)
                continue;
            // Wiped before the condition is removed, so the modifier update inside
            // RemoveCharCondition runs with the link already ended.
            std::memset(&link, 0, sizeof(link));
            if (uiLink == 0)
                fLinkZeroFound = true;
            else if (pPC->fInParty && CharOccupied(iSlot))
                RemoveCharCondition(iSlot, COND_BOUND_TO_MONSTER, true);
        }
    }
    return fLinkZeroFound;
}
