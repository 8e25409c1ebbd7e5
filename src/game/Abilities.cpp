/*
 * Decides which characters hold an ability and carries out those that act on their own: making an
 * item, lifting curses, a random intervention in combat and a group effect. Ownership comes from
 * static profession and race tables, or from a running enchantment. The intervention builds its
 * cumulative weight table, rolls against it with combat round and odds mixed in, then walks down
 * from the rolled outcome until one takes hold, and it may borrow the group effect on the way.
 * Spells, messages and used marks go through the services, which identify the caster by party slot
 * rather than by record.
 */
#include "game/Abilities.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"

// clang-format off
const INT32 gProfessionAbilities[PROF_COUNT][PROFESSION_ABILITY_SLOTS] = {
    {0, 19, 20}, {1, -1, -1},  {2, -1, -1},  {4, 12, -1}, {3, 16, -1},
    {5, 21, -1}, {6, 7, -1},   {9, -1, -1},  {8, -1, -1}, {10, -1, -1},
    {11, 17, -1}, {18, -1, -1}, {13, 17, -1}, {3, 14, -1}, {15, -1, -1},
};

// Indexed by race number, so a new race needs a row at its own position. Ability numbers start at
// 0, which is why -1 fills the empty entries.
const INT32 gRaceAbilities[RACE_COUNT][RACE_ABILITY_SLOTS] = {
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {29, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {22, 26, 23, 25, 24}, {27, -1, -1, -1, -1}, {28, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {30, 31, -1, -1, -1},
};

// Level bounds are inclusive and the ranges overlap. At level 1 item 335 is the sole candidate;
// from level 18 on the six rows without an upper bound remain.
const AbilityItemRow gAbilityItemTable[ABILITY_ITEM_ROWS] = {
    {335, 1, 2},   {346, 2, 4},   {336, 3, 5},   {264, 4, -1},  {345, 5, 9},   {337, 6, 12},
    {317, 6, 12},  {269, 3, 8},   {334, 6, 9},   {347, 6, 12},  {341, 10, 13}, {342, 11, 14},
    {348, 13, 15}, {339, 17, -1}, {429, 18, -1}, {598, 5, 8},   {46, 6, 9},    {47, 7, 10},
    {69, 10, 12},  {338, 11, 13}, {260, 13, 14}, {359, 2, 4},   {358, 3, 6},   {360, 4, 8},
    {364, 12, 13}, {361, 14, -1}, {363, 15, -1}, {349, 4, 7},   {353, 7, 10},  {350, 8, 11},
    {357, 8, 11},  {354, 12, 14}, {362, 12, 13}, {355, 14, 15}, {356, 16, -1}, {343, 10, 13},
    {258, 12, 15},
};

// Entries follow InterventionOutcomeCode. They add up to 115, with running sums 5, 10, 20, 30, 40,
// 60, 70, 80, 90, 95, 100, 105, 110 and 115; changing one weight shifts the rolls of each later
// outcome.
const INT32 gAbility11Weights[ABILITY_11_OUTCOMES] = {5, 5, 10, 10, 10, 20, 10,
                                                     10, 10, 5, 5, 5, 5, 5};
// clang-format on

namespace
{
// Exclusive limit: a worst condition of 17 already stops item creation, 16 does not.
constexpr INT32 ABILITY_ITEM_MAX_WORST_CONDITION = 17;
constexpr UINT32 CURSE_LEVELS_PER_POWER = 4;
constexpr UINT8 MONSTER_TYPE_GROUP_EFFECT = 20;

// Linear search over one table row. Empty entries of -1 can't match an ability number from 0 to
// 31.
bool Lists(const INT32* piEntries, UINT32 uiCount, UINT32 uiAbility)
{
    for (UINT32 i = 0; i < uiCount; ++i)
        if (piEntries[i] == INT32(uiAbility))
            return true;
    return false;
}

UINT32 CurrentProfessionLevel(const PCRecord* pPC)
{
    // A profession outside the table yields level 0, which also keeps the array index below in
    // range.
    if (pPC->iProfession < 0 || pPC->iProfession >= INT32(PROF_COUNT))
        return 0;
    return pPC->uiProfessionLevel[pPC->iProfession];
}

// (2L + 60) % of the value up to the level cap, the value itself above it;
// the percent is applied as the single-precision 0.01 in extended precision.
double ScaleByLevel(UINT32 uiLevel, float flValue)
{
    // At the cap the percent reaches 100, so the curve meets the plain value there. Level 10 gives
    // 80 %, turning 50 into about 40.
    if (uiLevel > ABILITY_SCALE_LEVEL_CAP)
        return flValue;
    // The float constant lies slightly below 0.01, so results fall just short of round numbers:
    // level 20 with 100 gives about 99.999998, and a caller that cuts off the fraction gets 99.
    const long double ldPercent = 0.01f;
    return double((long double)(uiLevel * 2 + 60) * (long double)flValue * ldPercent);
}

// A hostile monster fighting the party with hit points (of monster type 20
// when asked).
bool HostileFighterExists(bool fTypeTwenty)
{
    PList* pList = gXStatus.plsMonsterList;
    const UINT32 uiCount = pList != nullptr ? UINT32(PLLength(pList)) : 0;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        const MonsterInfoEntry* pMonster = MonsterInfo(i);
        if (pMonster == nullptr || pMonster->ubDisposition != DISP_HOSTILE || !pMonster->fActive ||
            !pMonster->fInCombat || pMonster->uiHP == 0)
            continue;
        if (!fTypeTwenty)
            return true;
        // The species is looked up just when the type matters; an entry without a species record
        // can't satisfy the type test.
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        if (pSpecies != nullptr && pSpecies->ubType == MONSTER_TYPE_GROUP_EFFECT)
            return true;
    }
    return false;
}

// Common gate of both combat abilities. The record is checked for null before the ability test
// uses it, and the scan over the monsters comes last.
bool AbilityReady(INT32 iSlot, UINT32 uiAbility, bool fTypeTwenty)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharOccupied(iSlot) || !CharHasAbility(pPC, uiAbility) ||
        !gXStatus.fCombatMode)
        return false;
    if (GetCombatServices().CharCombatAbilityUsed(iSlot, uiAbility))
        return false;
    return HostileFighterExists(fTypeTwenty);
}

bool RowHasLevel(const AbilityItemRow& row, INT32 iLevel)
{
    // A row of 4 to 8 accepts both 4 and 8, while 4 to -1 accepts 4 and everything above.
    return iLevel >= row.iLowest && (row.iHighest == -1 || iLevel <= row.iHighest);
}

// ---- the random intervention and the group effect

constexpr INT32 FATIGUE_ACTION_ABILITY = 6;
constexpr INT32 FATIGUE_ACTION_GROUP_EFFECT = 3;
constexpr UINT32 TEXT_INTERVENTION = 372;
constexpr UINT32 TEXT_INTERVENTION_TIRED = 373;
constexpr UINT32 TEXT_NOTHING_HAPPENS = 374;
constexpr UINT32 TEXT_GOLD_GIFT = 375;
constexpr UINT32 TEXT_EXPERIENCE_GIFT = 376;
constexpr UINT32 TEXT_HELP_ARRIVES = 377;
constexpr UINT32 TEXT_MEMBER_SHIELDED = 378;
constexpr UINT32 TEXT_PARTY_BLESSED = 379;
constexpr UINT32 TEXT_FOES_STRUCK = 380;
constexpr UINT32 TEXT_ABILITY_NOT_NOW = 439;
constexpr UINT32 TEXT_ABILITY_NOT_NOW_ARG = 1298;
constexpr UINT32 TEXT_GROUP_EFFECT = 386;
// Base number; the caster's gender is added to it to pick the word.
constexpr UINT32 TEXT_GENDER_WORD = 727;

constexpr INT32 TARGET_KIND_NONE = 0;
constexpr INT32 TARGET_KIND_CHAR = 1;
constexpr INT32 TARGET_KIND_PARTY = 2;
constexpr INT32 TARGET_KIND_MONSTER = 3;
constexpr INT32 TARGET_KIND_FOES_IN_RANGE = 5;

// Bits of the caster's source record flag bytes.
constexpr UINT32 SOURCE_FLAG_FIRST = 1u << 0;
constexpr UINT32 SOURCE_FLAG_THIRD = 1u << 2;
// The borrowed group effect ends up with the same two bits, whereas its use as an action of its
// own carries the third bit alone.
constexpr UINT32 INTERVENTION_SOURCE_FLAGS = SOURCE_FLAG_FIRST | SOURCE_FLAG_THIRD;

// Cap applied cast by cast, not when the power is derived. Intervention power starts as level / 3
// + 2, so it passes 7 from level 18 on, and the cure and heal outcomes use that surplus to switch
// to another form.
constexpr UINT32 MAX_ABILITY_SPELL_POWER = 7;
constexpr UINT32 INTERVENTION_GOLD = 100;
constexpr UINT32 INTERVENTION_EXPERIENCE = 10;
constexpr UINT32 INTERVENTION_CONDITIONS_CURED = 18; // conditions 0..17
constexpr UINT32 CONDITION_OUT_OF_ACTION = 18;
constexpr UINT32 CONDITION_GROUP_EFFECT_IMMUNE = 6;
constexpr UINT32 CONDITION_CURABLE_A = 11;
constexpr UINT32 CONDITION_CURABLE_B = 13;
constexpr UINT32 INTERVENTION_WARD_ENTRIES = 6;
constexpr UINT32 EARLY_ROUNDS = 4;
constexpr INT32 EARLY_ROUND_STEP = 15;
constexpr INT32 EARLY_ROUND_OFFSET = 60;
constexpr UINT32 LATE_ROUNDS = 8;
constexpr UINT32 LATE_ROUND_BONUS = 10;
constexpr INT32 ODDS_SHIFT = 10;
constexpr UINT32 ODDS_FAVOURABLE = 0;
constexpr UINT32 ODDS_UNFAVOURABLE = 2;

constexpr UINT32 SPELL_RESTORE_STAMINA = 44;
constexpr UINT32 SPELL_SHIELD = 21;
constexpr UINT32 SPELL_CURE = 74;
constexpr UINT32 SPELL_HEAL_PARTY = 68;
constexpr UINT32 SPELL_HEAL = 6;
constexpr UINT32 SPELL_WARD = 2;
constexpr UINT32 SPELL_STRIKE = 25;
constexpr UINT32 SPELL_AREA_A = 59;
constexpr UINT32 SPELL_AREA_B = 53;
constexpr UINT32 SPELL_PARTY_BUFFS[] = {40, 20, 32, 26};
constexpr UINT32 SPELL_FOES_STRIKE = 117;
constexpr UINT32 SPELL_BLAST = 96;
constexpr UINT32 SPELL_GROUP_EFFECT = 129;
constexpr INT32 PROFESSION_GROUP_EFFECT_A = 10;
constexpr INT32 PROFESSION_GROUP_EFFECT_B = 12;
constexpr UINT32 GROUP_EFFECT_BORROWED_LEVELS = 10;
// Size of the target arrays on the stack, and the limit handed to the code that fills them.
constexpr UINT32 GROUP_EFFECT_MAX_TARGETS = 256;

// The values index the weight table, and their order is also the fallback order, since a failed
// outcome hands over to the next lower one. The number of entries must stay equal to
// ABILITY_11_OUTCOMES, and the lowest two have to succeed unconditionally so that the walk ends.
enum InterventionOutcomeCode : UINT32
{
    INTERVENE_NOTHING,
    INTERVENE_GIFT,
    INTERVENE_STAMINA,
    INTERVENE_SHIELD,
    INTERVENE_CURE,
    INTERVENE_HEAL,
    INTERVENE_WARD,
    INTERVENE_STRIKE,
    INTERVENE_GROUP_EFFECT,
    INTERVENE_CLEANSE,
    INTERVENE_AREAS,
    INTERVENE_PARTY_BUFFS,
    INTERVENE_FOES_STRIKE,
    INTERVENE_BLAST,
};

// Cumulative outcome weights, built on first use and kept for the run.
INT32 s_aiInterventionSums[ABILITY_11_OUTCOMES + 1] = {};

// The extra last element holds the total and doubles as the built flag, so the weights must not
// add up to 0.
void FillInterventionTable()
{
    if (s_aiInterventionSums[ABILITY_11_OUTCOMES] != 0)
        return;
    INT32 iSum = 0;
    for (UINT32 k = 0; k < ABILITY_11_OUTCOMES; ++k)
        s_aiInterventionSums[k] = iSum += gAbility11Weights[k];
    s_aiInterventionSums[ABILITY_11_OUTCOMES] = iSum;
}

// Expects FillInterventionTable to have run, because the total of 115 bounds the random number.
// The result may be negative or exceed the total; InterventionOutcome copes with both.
INT32 InterventionRoll()
{
    INT32 iRoll = INT32(Random(UINT32(s_aiInterventionSums[ABILITY_11_OUTCOMES])));
    const UINT32 uiRound = GetCombatServices().CombatRoundCounter();
    // Round 0 subtracts 60, round 1 45, round 2 30 and round 3 15, which keeps the high outcomes
    // out of reach early on. Round 0 yields at most 114 - 60 = 54 before the odds, which is the
    // heal outcome. Rounds 4 to 8 leave the roll alone, and later ones add 0 to 9.
    if (uiRound < EARLY_ROUNDS)
        iRoll += EARLY_ROUND_STEP * INT32(uiRound) - EARLY_ROUND_OFFSET;
    else if (uiRound > LATE_ROUNDS)
        iRoll += INT32(Random(LATE_ROUND_BONUS));
    // Favourable odds lower the roll and so lead to lower outcomes; unfavourable odds raise it.
    // Other ratings leave it unchanged.
    const UINT32 uiOdds = GetCombatServices().CombatOddsRating();
    if (uiOdds == ODDS_FAVOURABLE)
        iRoll -= ODDS_SHIFT;
    else if (uiOdds == ODDS_UNFAVOURABLE)
        iRoll += ODDS_SHIFT;
    return iRoll;
}

// The first outcome whose running sum reaches the roll; past the end 0.
UINT32 InterventionOutcome(INT32 iRoll)
{
    // The sums are inclusive upper bounds: rolls 21 to 30 give the shield, and everything up to 5,
    // negatives included, gives nothing. A late roll such as 114 + 9 + 10 = 133 passes the last
    // sum and also ends as nothing.
    for (UINT32 k = 0; k < ABILITY_11_OUTCOMES; ++k)
        if (iRoll <= s_aiInterventionSums[k])
            return k;
    return INTERVENE_NOTHING;
}

void AppendInterventionText(const char16_t* wzText)
{
    GetMainScreenServices().MGSTextBoxAppend(wzText, -1);
}

void AppendInterventionGameText(UINT32 uiText)
{
    AppendInterventionText(GameTextOrEmpty(uiText));
}

// Puts the intervention's source flags on each of its casts. With the defaults the spell gets no
// explicit target. The callers ignore the returned value, so what a cast answers does not affect
// whether an outcome counts as taken.
INT32 CastForIntervention(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower,
                          INT32 iKind = TARGET_KIND_NONE, INT32 iIndex = -1, bool fFlag = false,
                          const UINT32* puiIDs = nullptr, UINT32 uiIDs = 0)
{
    return GetCombatServices().CastAbilitySpell(iSlot, uiSpell, uiPower, iKind, iIndex, puiIDs,
                                                uiIDs, INTERVENTION_SOURCE_FLAGS, fFlag);
}

// An occupied member with hit points.
const PCRecord* LivingMember(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharOccupied(iSlot) || pPC->uiHP == 0)
        return nullptr;
    return pPC;
}

// Narrower than LivingMember: hit points alone are not enough, the worst condition must also lie
// below 18.
const PCRecord* ActiveLivingMember(INT32 iSlot)
{
    const PCRecord* pPC = LivingMember(iSlot);
    return pPC != nullptr && pPC->uiWorstCondition < CONDITION_OUT_OF_ACTION ? pPC : nullptr;
}

// Collects the slots that pass the test and picks one with equal chance. Returns -1 when none
// passes, which also avoids drawing from an empty range.
template <typename Test> INT32 RandomMemberWhere(Test test)
{
    INT32 aiSlots[MAX_CHARS];
    UINT32 uiCount = 0;
    for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
        if (const PCRecord* pPC = ActiveLivingMember(i); pPC != nullptr && test(*pPC))
            aiSlots[uiCount++] = i;
    return uiCount == 0 ? -1 : aiSlots[Random(uiCount)];
}

// Null is accepted and answers false, so callers can pass a list lookup straight in.
bool HostileFighter(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->ubDisposition == DISP_HOSTILE && pMonster->fActive &&
           pMonster->fInCombat && pMonster->uiHP != 0;
}

// The ids of the hostile fighters within the spell's range of the party.
UINT32 HostileFightersInRange(UINT32 uiSpell, UINT32* puiIDs, UINT32 uiMax)
{
    // The reach comes from the spell's range category, so a monster can be in range for one spell
    // and out of range for another.
    const float flRange =
        GetCombatServices().CalcRangeDistance(GetCombatServices().SpellRangeCategory(uiSpell));
    PList* pList = gXStatus.plsMonsterList;
    const UINT32 uiMonsters = pList != nullptr ? UINT32(PLLength(pList)) : 0;
    UINT32 uiCount = 0;
    // Stops once the array is full. With uiMax 1 this becomes a plain test whether a target
    // exists, giving the first in list order.
    for (UINT32 i = 0; i < uiMonsters && uiCount < uiMax; ++i)
    {
        const MonsterInfoEntry* pMonster = MonsterInfo(i);
        if (HostileFighter(pMonster) &&
            GetObjectServices().Monster3DDistanceToParty(pMonster->p3D) <= flRange)
            puiIDs[uiCount++] = pMonster->uiMonsterID;
    }
    return uiCount;
}

// Looks through the whole list without regard to distance. A condition entry of 0 means the
// monster does not have that condition.
bool HostileFighterWithout(UINT32 uiCondition)
{
    PList* pList = gXStatus.plsMonsterList;
    const UINT32 uiMonsters = pList != nullptr ? UINT32(PLLength(pList)) : 0;
    for (UINT32 i = 0; i < uiMonsters; ++i)
    {
        const MonsterInfoEntry* pMonster = MonsterInfo(i);
        if (HostileFighter(pMonster) && pMonster->uiCondition[uiCondition] == 0)
            return true;
    }
    return false;
}

bool PartyHasSpellEffect(UINT32 uiSpell)
{
    for (const SpellEffectEntry& e : gStatus.PartySpellEffect)
        if (e.fActive != 0 && e.iSpell == INT32(uiSpell))
            return true;
    return false;
}

// Returns a static buffer that the next call overwrites, so the text must be used up at once. The
// extra zeroed character ends the string even when the name fills its whole field.
const char16_t* MemberNameText(const PCRecord& pc)
{
    static char16_t s_wzName[sizeof(pc.wszName) / sizeof(char16_t) + 1];
    std::memset(s_wzName, 0, sizeof(s_wzName));
    std::memcpy(s_wzName, pc.wszName, sizeof(pc.wszName));
    return s_wzName;
}

// Tests living members even when their condition rules them out for the other member picks. The
// cast uses power 7 whatever the caster's level.
bool InterveneStamina(INT32 iSlot)
{
    bool fTired = false;
    for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
        if (const PCRecord* pPC = LivingMember(i);
            pPC != nullptr && pPC->uiStamina < pPC->uiStaminaMax)
            fTired = true;
    if (!fTired)
        return false;
    AppendInterventionGameText(TEXT_HELP_ARRIVES);
    CastForIntervention(iSlot, SPELL_RESTORE_STAMINA, MAX_ABILITY_SPELL_POWER, TARGET_KIND_NONE, -1,
                        true);
    return true;
}

// Candidates are members without a running damage shield, so the outcome fails when everyone
// eligible has one.
bool InterveneShield(INT32 iSlot, UINT32 uiPower)
{
    const INT32 iMember = RandomMemberWhere(
        [](const PCRecord& pc) { return pc.Enchantment[ENCH_DAMAGE_SHIELD].uiDuration == 0; });
    if (iMember < 0)
        return false;
    AppendInterventionText(
        FormatWide(GameTextOrEmpty(TEXT_MEMBER_SHIELDED), MemberNameText(*PartyPC(iMember))));
    CastForIntervention(iSlot, SPELL_SHIELD, std::min(uiPower, MAX_ABILITY_SPELL_POWER),
                        TARGET_KIND_CHAR, iMember);
    return true;
}

bool InterveneCure(INT32 iSlot, UINT32 uiPower)
{
    const INT32 iMember = RandomMemberWhere(
        [](const PCRecord& pc) {
            return pc.uiCondition[CONDITION_CURABLE_A] != 0 ||
                   pc.uiCondition[CONDITION_CURABLE_B] != 0;
        });
    if (iMember < 0)
        return false;
    AppendInterventionGameText(TEXT_HELP_ARRIVES);
    // Power 8 is cut to 7 and the surplus is expressed through the cast flag instead; power 7
    // stays 7 with the flag clear.
    const bool fStrong = uiPower > MAX_ABILITY_SPELL_POWER;
    CastForIntervention(iSlot, SPELL_CURE, fStrong ? MAX_ABILITY_SPELL_POWER : uiPower,
                        TARGET_KIND_CHAR, iMember, fStrong);
    return true;
}

bool InterveneHeal(INT32 iSlot, UINT32 uiPower)
{
    // Surplus power heals the whole party without looking for wounds, so this branch does not
    // fail.
    if (uiPower > MAX_ABILITY_SPELL_POWER)
    {
        AppendInterventionGameText(TEXT_HELP_ARRIVES);
        // Half the power, capped at 7: 9 gives 4, 14 gives 7 and 20 still gives 7.
        const UINT32 uiHalf =
            uiPower >= 2 * MAX_ABILITY_SPELL_POWER ? MAX_ABILITY_SPELL_POWER : uiPower / 2;
        CastForIntervention(iSlot, SPELL_HEAL_PARTY, uiHalf, TARGET_KIND_PARTY, -1, true);
        return true;
    }
    INT32 iWeakest = -1;
    for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
    {
        const PCRecord* pPC = ActiveLivingMember(i);
        // Compares absolute hit points, not the share of the maximum: a member at 8 of 10 is
        // preferred to one at 20 of 90. On a tie the earlier slot stays.
        if (pPC != nullptr && pPC->uiHP < pPC->uiHPMax &&
            (iWeakest < 0 || pPC->uiHP < PartyPC(iWeakest)->uiHP))
            iWeakest = i;
    }
    if (iWeakest < 0)
        return false;
    AppendInterventionGameText(TEXT_HELP_ARRIVES);
    CastForIntervention(iSlot, SPELL_HEAL, uiPower, TARGET_KIND_CHAR, iWeakest);
    return true;
}

// Picks one hostile in range at random. Its id goes to the cast both as the target index and as a
// one-entry id list.
bool InterveneStrike(INT32 iSlot, UINT32 uiPower)
{
    UINT32 auiIDs[GROUP_EFFECT_MAX_TARGETS];
    const UINT32 uiCount = HostileFightersInRange(SPELL_STRIKE, auiIDs, GROUP_EFFECT_MAX_TARGETS);
    if (uiCount == 0)
        return false;
    const UINT32 uiID = auiIDs[Random(uiCount)];
    AppendInterventionGameText(TEXT_HELP_ARRIVES);
    CastForIntervention(iSlot, SPELL_STRIKE, std::min(uiPower, MAX_ABILITY_SPELL_POWER),
                        TARGET_KIND_MONSTER, INT32(uiID), false, &uiID, 1);
    return true;
}

// Has no precondition, so the walk ends here when it arrives. Conditions from 18 upwards are not
// touched.
void InterveneCleanse()
{
    AppendInterventionGameText(TEXT_HELP_ARRIVES);
    for (UINT32 c = 0; c < INTERVENTION_CONDITIONS_CURED; ++c)
        RemovePartyCondition(c);
    GetCombatServices().ClearCombatAreaEffects();
}

bool InterveneAreas(INT32 iSlot, UINT32 uiPower)
{
    CombatServices& combat = GetCombatServices();
    // Fails when both spells are already running. If one is missing, both are cast, the running
    // one included.
    if (combat.CombatSpellActive(SPELL_AREA_A, COMBAT_EFFECT_TABLE_ENTRIES,
                                 INTERVENTION_WARD_ENTRIES) &&
        combat.CombatSpellActive(SPELL_AREA_B, COMBAT_EFFECT_TABLE_ENTRIES,
                                 INTERVENTION_WARD_ENTRIES))
        return false;
    AppendInterventionGameText(TEXT_PARTY_BLESSED);
    CastForIntervention(iSlot, SPELL_AREA_A, uiPower, TARGET_KIND_PARTY);
    CastForIntervention(iSlot, SPELL_AREA_B, uiPower, TARGET_KIND_PARTY);
    return true;
}

bool IntervenePartyBuffs(INT32 iSlot, UINT32 uiPower)
{
    // One missing effect among the four is enough to cast them all again.
    if (std::all_of(std::begin(SPELL_PARTY_BUFFS), std::end(SPELL_PARTY_BUFFS),
                    PartyHasSpellEffect))
        return false;
    AppendInterventionGameText(TEXT_PARTY_BLESSED);
    for (UINT32 uiSpell : SPELL_PARTY_BUFFS)
        CastForIntervention(iSlot, uiSpell, uiPower, TARGET_KIND_PARTY);
    return true;
}

bool InterveneFoesStrike(INT32 iSlot, UINT32 uiPower)
{
    // One hostile without the condition suffices, at any distance; when all of them have it, the
    // outcome fails.
    if (!HostileFighterWithout(CONDITION_GROUP_EFFECT_IMMUNE))
        return false;
    const PCRecord* pPC = PartyPC(iSlot);
    // The message takes a word chosen by the caster's gender: gender 1 reads text 728.
    AppendInterventionText(FormatWide(GameTextOrEmpty(TEXT_FOES_STRUCK),
                                      GameTextOrEmpty(TEXT_GENDER_WORD + UINT32(pPC->iGender))));
    CastForIntervention(iSlot, SPELL_FOES_STRIKE, uiPower, TARGET_KIND_FOES_IN_RANGE);
    return true;
}

// One outcome; false when its condition fails and the one below is tried.
bool TryInterventionOutcome(INT32 iSlot, UINT32 uiOutcome, UINT32* puiPower)
{
    const UINT32 uiPower = *puiPower;
    switch (uiOutcome)
    {
    case INTERVENE_GIFT:
        // An even draw between 100 gold and a combat experience bonus of 10. One of them is given
        // in each case, so this outcome cannot fail.
        if (Random(2) != 0)
        {
            AppendInterventionGameText(TEXT_GOLD_GIFT);
            AddPartyGold(INTERVENTION_GOLD, true);
        }
        else
        {
            AppendInterventionGameText(TEXT_EXPERIENCE_GIFT);
            GetCombatServices().AddCombatExperienceBonus(INTERVENTION_EXPERIENCE);
        }
        return true;
    case INTERVENE_STAMINA:
        return InterveneStamina(iSlot);
    case INTERVENE_SHIELD:
        return InterveneShield(iSlot, uiPower);
    case INTERVENE_CURE:
        return InterveneCure(iSlot, uiPower);
    case INTERVENE_HEAL:
        return InterveneHeal(iSlot, uiPower);
    case INTERVENE_WARD:
        if (GetCombatServices().CombatSpellActive(SPELL_WARD, 0, INTERVENTION_WARD_ENTRIES))
            return false;
        AppendInterventionGameText(TEXT_PARTY_BLESSED);
        CastForIntervention(iSlot, SPELL_WARD, uiPower);
        return true;
    case INTERVENE_STRIKE:
        return InterveneStrike(iSlot, uiPower);
    case INTERVENE_GROUP_EFFECT:
        // Passing false skips the readiness check and the used mark and grants the extra levels. A
        // result of 0 targets moves on to the strike.
        return UseAbility17(iSlot, nullptr, false) > 0;
    case INTERVENE_CLEANSE:
        InterveneCleanse();
        return true;
    case INTERVENE_AREAS:
        return InterveneAreas(iSlot, uiPower);
    case INTERVENE_PARTY_BUFFS:
        return IntervenePartyBuffs(iSlot, uiPower);
    case INTERVENE_FOES_STRIKE:
        return InterveneFoesStrike(iSlot, uiPower);
    case INTERVENE_BLAST:
    {
        // Halves the power for itself and every outcome below it.
        *puiPower = uiPower / 2;
        UINT32 uiID = 0;
        // One id is enough to know that something is in range; the cast itself gets no target
        // list.
        if (HostileFightersInRange(SPELL_BLAST, &uiID, 1) > 0)
        {
            AppendInterventionGameText(TEXT_HELP_ARRIVES);
            CastForIntervention(iSlot, SPELL_BLAST, *puiPower);
        }
        // Reports failure even after casting, so a blast is followed by a further outcome at the
        // halved power. Starting power 8 becomes 4, which then turns the heal into one for a
        // single member.
        return false;
    }
    default:
        // Reached by a direct roll of outcome 0, as the gift above it never passes on.
        AppendInterventionGameText(TEXT_NOTHING_HAPPENS);
        return true;
    }
}

void RunInterventionOutcome(INT32 iSlot, UINT32 uiOutcome, UINT32 uiPower)
{
    // Counts down to 0 inclusive without unsigned wraparound, because the comparison precedes the
    // decrement. uiPower lives across the passes, so a halving persists.
    for (UINT32 k = uiOutcome + 1; k-- > 0;)
        if (TryInterventionOutcome(iSlot, k, &uiPower))
            return;
}
} // namespace

// Checks the current profession, the race and finally the enchantment that lends ability 28.
// Levels gained in other professions do not count.
bool CharHasAbility(const PCRecord* pPC, UINT32 uiAbility)
{
    if (pPC == nullptr)
        return false;
    if (pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT) &&
        Lists(gProfessionAbilities[pPC->iProfession], PROFESSION_ABILITY_SLOTS, uiAbility))
        return true;
    if (pPC->iRace >= 0 && pPC->iRace < INT32(RACE_COUNT) &&
        Lists(gRaceAbilities[pPC->iRace], RACE_ABILITY_SLOTS, uiAbility))
        return true;
    return uiAbility == ABILITY_BORROWED_ENCHANTMENT &&
           pPC->Enchantment[ENCH_ABILITY_28].uiDuration > 0;
}

// Uses the level in the current profession, not a total over professions. Null gives 0.
double ScaleByClassLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue)
{
    (void)uiAbility;
    if (pPC == nullptr)
        return 0.0;
    return ScaleByLevel(CurrentProfessionLevel(pPC), flValue);
}

// Same curve as for characters, fed with the species level: level 5 gives 70 % of the value.
double MonsterScaleByLevel(const MonsterDBRecord* pSpecies, UINT32 uiAbility, float flValue)
{
    (void)uiAbility;
    if (pSpecies == nullptr)
        return 0.0;
    return ScaleByLevel(pSpecies->ubLevel, flValue);
}

// Makes one random item suited to the creator's level, announces it, hands it over and restarts
// the timer. Each refusal leaves the timer as it was.
void CreateAbilityItem(PCRecord* pPC)
{
    // Also filters out null and records outside the party array, both of which get slot -1, before
    // pPC is used.
    INT32 iSlot = PartyBlockSlot(pPC);
    if (iSlot < 0 || !CharOccupied(iSlot) ||
        pPC->uiWorstCondition >= UINT32(ABILITY_ITEM_MAX_WORST_CONDITION) ||
        !CharHasAbility(pPC, ABILITY_ITEM_CREATION))
        return;
    const INT32 iLevel = INT32(pPC->uiProfessionLevel[PROFESSION_ITEM_CREATOR]);
    UINT32 uiCount = 0;
    // The first pass counts the matching rows, the second walks to the drawn one. Both must use
    // the same test, or the draw could miss.
    for (const AbilityItemRow& row : gAbilityItemTable)
        if (RowHasLevel(row, iLevel))
            ++uiCount;
    if (uiCount == 0)
        return;
    UINT32 uiPick = Random(uiCount);
    INT32 iItemNo = -1;
    // The short circuit makes uiPick drop on matching rows alone. With three matches and a draw of
    // 2, the third match is taken.
    for (const AbilityItemRow& row : gAbilityItemTable)
        if (RowHasLevel(row, iLevel) && uiPick-- == 0)
        {
            iItemNo = row.iItemNo;
            break;
        }
    // A table number without an item record ends here, before anything is created.
    if (ItemRecord(iItemNo) == nullptr)
        return;
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), false, true, true);
    // A new item may come as a stack; one piece of it is given.
    if (item.ubCount > 1)
        item.ubCount = 1;
    char16_t wzName[ITEM_DISPLAY_NAME_LENGTH + 1] = {};
    const char16_t* wzItem = ItemDisplayName(&item, false);
    for (UINT32 i = 0; wzItem != nullptr && i < ITEM_DISPLAY_NAME_LENGTH && wzItem[i]; ++i)
        wzName[i] = wzItem[i];
    char16_t wzChar[sizeof(pPC->wszName) / sizeof(char16_t) + 1] = {};
    std::memcpy(wzChar, pPC->wszName, sizeof(pPC->wszName));
    const char16_t* wzText = FormatWide(GameTextOrEmpty(TEXT_ITEM_CREATED), wzChar, wzName);
    GetMainScreenServices().MGSCharacterMessage(iSlot, wzText);
    GiveItemToPCOrParty(pPC, &item, false, false, false);
    pPC->uiItemCreationTimer = ITEM_CREATION_TURNS;
}

UINT32 RemoveCursesByAbility(INT32 iUserSlot, INT32 iOwnerSlot)
{
    const PCRecord* pUser = PartyPC(iUserSlot);
    if (pUser == nullptr || PartyPC(iOwnerSlot) == nullptr)
        return 0;
    // Strength comes from the user, while the curses lifted are the owner's. Levels 0 to 3 give
    // power 1, level 4 gives 2 and level 11 gives 3.
    UINT32 uiPower = CurrentProfessionLevel(pUser) / CURSE_LEVELS_PER_POWER + 1;
    return RemoveCurseBySpell(iOwnerSlot, uiPower, 0);
}

// Any hostile fighter will do, whereas the group effect asks for one of type 20.
bool Ability11Ready(INT32 iSlot)
{
    return AbilityReady(iSlot, ABILITY_INTERVENTION, false);
}

// Order matters: the readiness check also guarantees a valid record, and the table must exist
// before the roll. The used mark is set once an outcome has run.
UINT32 UseAbility11(INT32 iSlot)
{
    if (!Ability11Ready(iSlot))
        return 0;
    FillInterventionTable();
    PCRecord* pPC = PartyPC(iSlot);
    const UINT32 uiCost = CharActionFatigueCost(iSlot, FATIGUE_ACTION_ABILITY);
    // Too little stamina means a chance of failure, not a refusal. With cost 20 and stamina 5,
    // draws 6 to 19 fail, which is 70 %. The cost is still returned, but the ability is not marked
    // as used.
    if (pPC->uiStamina < uiCost && Random(uiCost) > pPC->uiStamina)
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot,
                                                    GameTextOrEmpty(TEXT_INTERVENTION_TIRED));
        return uiCost;
    }
    GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(TEXT_INTERVENTION));
    // With detailed combat messages off, the separator and append mode join the outcome text to
    // the announcement.
    if (gConfig.fDetailedCombatMessages == 0)
    {
        GetMainScreenServices().MGSTextBoxSetAppend(true, -1);
        GetMainScreenServices().MGSTextBoxAppend(u" -- ", -1);
        GetMainScreenServices().MGSTextBoxSetAppend(true, -1);
    }
    const UINT32 uiOutcome = InterventionOutcome(InterventionRoll());
    // Power grows by one for three levels: level 1 gives 2, level 9 gives 5 and level 18 gives 8.
    RunInterventionOutcome(iSlot, uiOutcome, CurrentProfessionLevel(pPC) / 3 + 2);
    GetCombatServices().MarkCharCombatAbilityUsed(iSlot, ABILITY_INTERVENTION);
    return uiCost;
}

bool Ability17Ready(INT32 iSlot)
{
    return AbilityReady(iSlot, ABILITY_GROUP_EFFECT, true);
}

// Spreads the caster's levels over the targets as spell power. Returns 0 when refused or without
// targets; puiCost is written after a cast and keeps its old content otherwise.
UINT32 UseAbility17(INT32 iSlot, UINT32* puiCost, bool fOwnAction)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (fOwnAction)
    {
        if (!Ability17Ready(iSlot))
        {
            const char16_t* wzText = FormatWide(GameTextOrEmpty(TEXT_ABILITY_NOT_NOW),
                                                GameTextOrEmpty(TEXT_ABILITY_NOT_NOW_ARG));
            GetMainScreenServices().MGSCharacterMessage(iSlot, wzText);
            return 0;
        }
        // Marked before the targets are known, so an attempt that finds none still uses it up.
        GetCombatServices().MarkCharCombatAbilityUsed(iSlot, ABILITY_GROUP_EFFECT);
    }
    // Needed for the borrowed path, which skipped the readiness check.
    if (pPC == nullptr || !CharOccupied(iSlot))
        return 0;
    // The levels of both professions that own the effect add up, whichever is current.
    UINT32 uiLevels = pPC->uiProfessionLevel[PROFESSION_GROUP_EFFECT_A] +
                      pPC->uiProfessionLevel[PROFESSION_GROUP_EFFECT_B];
    UINT32 uiSourceFlags = SOURCE_FLAG_THIRD;
    if (fOwnAction)
        GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(TEXT_GROUP_EFFECT));
    else
    {
        // Ten extra levels strengthen the borrowed effect: 2 own levels count as 12.
        uiLevels += GROUP_EFFECT_BORROWED_LEVELS;
        uiSourceFlags |= SOURCE_FLAG_FIRST;
    }
    UINT32 auiIDs[GROUP_EFFECT_MAX_TARGETS] = {};
    UINT32 uiCount = GetCombatServices().GatherCharSpellTargets(iSlot, SPELL_GROUP_EFFECT, auiIDs,
                                                                GROUP_EFFECT_MAX_TARGETS);
    // Also guards the division below.
    if (uiCount == 0)
        return 0;
    GetMainScreenServices().MGSTextBoxSetAppend(true, -1);
    // Integer share for each target: 12 levels over 5 targets give power 2, while 30 over 3 would
    // be 10 and is cut to 7.
    UINT32 uiPower = std::min(uiLevels / uiCount, MAX_ABILITY_SPELL_POWER);
    if (uiPower == 0)
    {
        // More targets than levels: random ones are dropped, each hole filled with the last id,
        // until there is one level for each. Levels 3 and 5 targets end with 3 targets at power 1.
        while (uiCount > uiLevels)
        {
            const UINT32 uiDrop = Random(uiCount);
            auiIDs[uiDrop] = auiIDs[--uiCount];
        }
        uiPower = 1;
    }
    // With no levels at all the loop above has dropped every target.
    if (uiCount == 0)
        return 0;
    GetCombatServices().CastAbilitySpell(iSlot, SPELL_GROUP_EFFECT, uiPower, TARGET_KIND_NONE, -1,
                                         auiIDs, uiCount, uiSourceFlags, false);
    if (puiCost != nullptr)
        *puiCost = CharActionFatigueCost(iSlot, FATIGUE_ACTION_GROUP_EFFECT);
    return uiCount;
}
