/*
 * Creates characters and raises them by a level, keeping a PCRecord in step with a ChargenState
 * that holds the point pools, what was spent and how far spending may go. A change of race, gender
 * or profession runs ChargenRecompute, which at the first level rebuilds attributes from tables,
 * pays the profession's minimums, puts the spent points back on top and then refreshes skills and
 * spell offers. Spent points are already part of the record's base values, so a base and its spent
 * count have to move together. The limit functions derive caps from the pools and trim spending to
 * fit, so a pool must be set before they run. ChargenCommit turns the spell choices into learned
 * spells and sets the next experience goal.
 */
#include "game/CharGeneration.h"

#include <algorithm>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

// clang-format off
const INT32 gRaceBaseAttributes[PC_RACE_COUNT][ATTR_COUNT] = {
    {45, 45, 45, 45, 45, 45, 45}, {35, 50, 50, 35, 50, 45, 40}, {55, 30, 50, 60, 35, 35, 35},
    {35, 50, 40, 50, 50, 35, 45}, {40, 40, 30, 45, 55, 50, 50}, {25, 55, 35, 30, 50, 60, 45},
    {60, 25, 25, 70, 40, 50, 30}, {55, 35, 30, 60, 50, 40, 30}, {40, 40, 30, 35, 50, 60, 50},
    {40, 30, 55, 50, 40, 40, 50}, {50, 50, 25, 50, 35, 35, 55},
};

// A 0 means the profession asks nothing of that attribute. Columns follow the same attribute order
// as gRaceBaseAttributes, because shortfalls are found by subtracting one from the other.
const INT32 gProfessionMinimums[PROF_COUNT][ATTR_COUNT] = {
    {55, 0, 0, 50, 50, 0, 0},    {55, 0, 55, 55, 50, 50, 0},  {50, 0, 55, 55, 50, 50, 0},
    {50, 50, 0, 50, 55, 0, 55},  {50, 55, 0, 50, 55, 55, 0},  {50, 50, 0, 50, 55, 55, 50},
    {0, 50, 50, 0, 50, 55, 55},  {0, 0, 0, 0, 55, 50, 50},    {45, 55, 0, 0, 60, 0, 55},
    {45, 50, 0, 0, 55, 0, 55},   {0, 0, 60, 55, 0, 0, 0},     {0, 55, 0, 0, 60, 0, 0},
    {0, 55, 55, 0, 55, 0, 55},   {0, 55, 0, 0, 0, 0, 60},     {0, 60, 0, 0, 55, 0, 0},
};

// Attribute numbers in the order ChargenAutoAttributes fills them. The first entry takes as much
// as its cap allows before the second gets anything.
const INT32 gPreferredAttributes[PROF_COUNT][PREFERRED_ATTRIBUTE_COUNT] = {
    {0, 4, 3}, {0, 4, 2}, {3, 0, 2}, {4, 1, 6}, {4, 5, 1}, {4, 5, 1}, {5, 4, 6}, {4, 5, 6},
    {4, 6, 1}, {4, 1, 6}, {2, 1, 3}, {1, 4, 2}, {1, 4, 2}, {1, 6, 2}, {1, 4, 2},
};

// Rows are picked by StartingItemRow, mostly by profession number. An entry of -1 is skipped,
// while 0 is looked up like other item numbers and gives something only if ItemRecord knows it.
const INT32 gStartingItems[STARTING_ITEM_ROWS][STARTING_ITEMS_PER_ROW] = {
    {143, 153, 203, 246, -1, -1}, {35, 1, 158, 204, 247, 210},   {75, 170, 197, 246, 215, -1},
    {110, 125, 157, 188, 247, -1}, {38, 49, 165, 192, 246, -1},  {105, 230, 180, 209, 253, -1},
    {79, 105, 165, 192, 246, -1}, {0, 0, 99, 156, 187, 247},     {132, 156, 187, 246, -1, -1},
    {769, 116, 132, 156, 187, -1}, {165, 192, 246, 335, -1, -1}, {28, 165, 192, 246, 350, -1},
    {82, 165, 192, 246, 223, -1}, {0, 165, 192, 246, 347, -1},   {28, 165, 192, 246, 385, -1},
    {63, 169, 196, 335, 358, 0},
};

// Indexed by profession, then gender. Rows 15 and 16 lie past the professions and are picked by
// SetProfessionDefaults for some male characters of races 6 and 2.
const AppearanceDefault gAppearanceDefaults[APPEARANCE_ROWS][GENDER_COUNT] = {
    {{0, 2}, {0, 1}}, {{6, 1}, {0, 1}}, {{0, 1}, {2, 2}}, {{0, 1}, {8, 1}}, {{7, 2}, {7, 2}},
    {{7, 2}, {7, 2}}, {{7, 2}, {7, 2}}, {{4, 1}, {4, 1}}, {{1, 1}, {5, 2}}, {{7, 1}, {6, 2}},
    {{6, 2}, {6, 1}}, {{3, 2}, {3, 2}}, {{5, 1}, {1, 1}}, {{1, 2}, {5, 2}}, {{1, 1}, {1, 2}},
    {{2, 1}, {2, 1}}, {{2, 2}, {2, 2}},
};

// Indexed by gender, race and profession. Profession 5 has one portrait per gender whatever the
// race, 56 in the first block and 57 in the second.
const INT32 gDefaultPortraits[GENDER_COUNT][RACE_COUNT][PROF_COUNT] = {
    {
        {3, 1, 0, 0, 3, 56, 4, 2, 1, 2, 5, 4, 24, 4, 5},
        {13, 12, 0, 12, 13, 56, 13, 12, 12, 12, 14, 14, 14, 14, 14},
        {19, 19, 0, 19, 19, 56, 20, 20, 20, 20, 18, 18, 18, 18, 18},
        {24, 24, 0, 24, 24, 56, 24, 24, 25, 25, 25, 25, 25, 25, 25},
        {28, 28, 0, 28, 28, 56, 28, 28, 29, 29, 29, 29, 29, 29, 29},
        {32, 32, 0, 32, 32, 56, 32, 32, 33, 33, 33, 33, 33, 33, 33},
        {36, 36, 0, 36, 36, 56, 36, 36, 37, 37, 37, 37, 37, 37, 37},
        {40, 40, 0, 40, 40, 56, 41, 40, 41, 40, 41, 41, 41, 41, 41},
        {45, 45, 0, 45, 45, 56, 44, 44, 44, 44, 44, 44, 44, 44, 44},
        {48, 48, 0, 48, 48, 56, 48, 48, 49, 49, 49, 49, 49, 49, 49},
        {52, 52, 0, 52, 52, 56, 52, 52, 53, 53, 53, 53, 53, 53, 53},
    },
    {
        {9, 11, 9, 10, 9, 57, 10, 11, 7, 7, 7, 8, 8, 8, 8},
        {15, 15, 15, 17, 15, 57, 17, 17, 16, 16, 17, 16, 16, 17, 16},
        {22, 21, 22, 22, 22, 57, 22, 21, 21, 23, 23, 23, 23, 23, 23},
        {26, 26, 26, 26, 26, 57, 26, 26, 27, 27, 27, 27, 27, 27, 27},
        {30, 30, 30, 30, 30, 57, 30, 30, 31, 31, 31, 31, 31, 31, 31},
        {35, 35, 35, 35, 35, 57, 35, 35, 34, 34, 34, 34, 34, 34, 34},
        {38, 38, 38, 38, 38, 57, 38, 38, 39, 39, 39, 39, 39, 39, 39},
        {42, 42, 42, 42, 42, 57, 42, 42, 43, 43, 43, 43, 43, 43, 43},
        {47, 47, 47, 47, 47, 57, 47, 47, 46, 46, 46, 46, 46, 46, 46},
        {50, 50, 50, 50, 50, 57, 50, 50, 51, 51, 51, 51, 51, 51, 51},
        {55, 55, 55, 55, 55, 57, 55, 55, 52, 52, 52, 52, 52, 52, 52},
    },
};
// clang-format on

namespace
{
// Pool at level 0 or 1; the LATER values below apply from level 2 on.
constexpr INT32 FIRST_LEVEL_ATTRIBUTE_POINTS = 60;
constexpr INT32 LATER_ATTRIBUTE_POINTS = 6;
constexpr INT32 FIRST_LEVEL_SKILL_POINTS = 15;
constexpr INT32 LATER_SKILL_POINTS = 9;
constexpr INT32 POINT_STEP = 5;
// Keeps small pools usable: a third of 6 points would allow just 2 on one attribute, and this
// lifts it to 3.
constexpr INT32 MIN_ATTRIBUTE_SPEND = 3;
// Spending may not lift an attribute above this, though a value already higher is left alone.
constexpr INT32 ATTRIBUTE_CREATION_CEILING = 100;
constexpr INT32 SKILL_CREATION_CEILING = 75;
// A level to which a key skill is lifted, not an amount added: a skill at 3 gains 2, one at 5 or
// more gains nothing.
constexpr INT32 KEY_SKILL_FREE_POINTS = 5;
// Shared evenly among the profession's key skills before the attribute average scales each share.
constexpr INT32 DEFAULT_SKILL_POOL = 60;
constexpr INT32 DEBT_PERCENT_PER_POINT = 2;
constexpr INT32 FIRST_LEVEL_SPELL_PICKS = 2;
constexpr INT32 LATER_SPELL_PICKS = 1;
// These two spells are chosen and given back together, and the pair costs one pick.
constexpr UINT32 SPELL_PAIR_A = 73;
constexpr UINT32 SPELL_PAIR_B = 75;
constexpr UINT32 REALM_SKILL_END = FIRST_ATTRIBUTE_SKILL;
constexpr UINT32 PREVIEW_SPELLS[] = {12, 6, 7, 5, 3, 11};

// Has to stay 0, since ChargenSpellPointPreview clears the whole status array with memset.
constexpr INT32 SPELL_NOT_LEARNED = 0;
constexpr INT32 SPELL_LEARNED = 1;
// Picked in this session and still reversible; ConfirmSpellChoices turns it into SPELL_LEARNED.
constexpr INT32 SPELL_CHOSEN = 2;
constexpr INT32 SPELL_OFFERED = -1;

// Guards the tables indexed by profession; a negative or too large number counts as no choice yet.
bool ProfessionChosen(const PCRecord* pPC)
{
    return pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT);
}

bool RaceChosen(const PCRecord* pPC)
{
    return pPC->iRace >= 0 && pPC->iRace < INT32(PC_RACE_COUNT);
}

bool GenderChosen(const PCRecord* pPC)
{
    return pPC->iGender == GENDER_MALE || pPC->iGender == GENDER_FEMALE;
}

// Level 0 counts as the first level too, in agreement with AttributePointsForLevel.
bool FirstLevel(const PCRecord* pPC)
{
    return pPC->uiExpLevel <= 1;
}

INT32 Minimum(const PCRecord* pPC, UINT32 a)
{
    return ProfessionChosen(pPC) ? gProfessionMinimums[pPC->iProfession][a] : 0;
}

// Capped to the INT32 range so that a huge stored base can't turn negative in the subtractions of
// the callers.
INT32 Base(const PCRecord* pPC, UINT32 a)
{
    const UINT32 uiBase = pPC->Attribute[a].uiBase;
    return INT32(std::min<UINT32>(uiBase, 0x7FFFFFFF));
}

// Changes an attribute's base and current value together, never below 0.
void ShiftAttribute(PCRecord* pPC, UINT32 a, INT32 iBy)
{
    AttributeRecord& attribute = pPC->Attribute[a];
    // The sum is taken in 64 bits because an unsigned base plus a negative change would wrap. With
    // base 3 and a change of -5 the result is 0, and a later +5 gives 5, so a shift can be undone
    // only when the floor wasn't reached.
    attribute.uiBase = UINT32(std::max<INT64>(0, INT64(attribute.uiBase) + iBy));
    attribute.uiCurrent = UINT32(std::max<INT64>(0, INT64(attribute.uiCurrent) + iBy));
}

// Base and current are held at 0 separately, so a gap between them, such as the primary skill
// bonus, survives unless one of them hits the floor.
void ShiftSkill(PCRecord* pPC, UINT32 s, INT32 iBy)
{
    SkillRecord& skill = pPC->Skill[s];
    skill.uiBase = UINT32(std::max<INT64>(0, INT64(skill.uiBase) + iBy));
    skill.uiCurrent = UINT32(std::max<INT64>(0, INT64(skill.uiCurrent) + iBy));
}

// Worth 0 until both race and profession are known, so no points can be spent before the minimums
// can be worked out. With both chosen, a first-level character with a step of 10 has 70.
INT32 AttributePool(const PCRecord* pPC, const ChargenState* pState)
{
    if (!ProfessionChosen(pPC) || !RaceChosen(pPC))
        return 0;
    return std::max(0, AttributePointsForLevel(pPC->uiExpLevel) + pState->iAttrStep);
}

// Unlike the attribute pool this doesn't wait for race and profession; a skill that isn't usable
// gets a cap of 0 in ChargenSkillLimits instead.
INT32 SkillPool(const PCRecord* pPC, const ChargenState* pState)
{
    INT32 iPoints = FirstLevel(pPC) ? FIRST_LEVEL_SKILL_POINTS : LATER_SKILL_POINTS;
    return std::max(0, iPoints + pState->iSkillStep);
}

INT32 SpentTotal(const INT32* piSpent, UINT32 uiCount)
{
    INT32 iTotal = 0;
    for (UINT32 i = 0; i < uiCount; ++i)
        iTotal += piSpent[i];
    return iTotal;
}

// Done also when points remain but no attribute can take them. A pool in debt has zero or fewer
// points left and so counts as done.
void UpdateAttributesDone(ChargenState* pState)
{
    bool fAllCapped = true;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        if (pState->iAttrSpent[a] < pState->iAttrCap[a])
            fAllCapped = false;
    pState->fAttrDone = (pState->iAttrPointsLeft <= 0 || fAllCapped) ? 1 : 0;
}

// Skills that aren't usable have cap 0 and nothing spent after clamping, so they don't hold this
// back.
void UpdateSkillsDone(ChargenState* pState)
{
    bool fAllCapped = true;
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        if (pState->iSkillSpent[s] < pState->iSkillCap[s])
            fAllCapped = false;
    pState->fSkillsDone = (pState->iSkillPointsLeft <= 0 || fAllCapped) ? 1 : 0;
}

// A change bounded below by what was spent, above by what is left and by
// the cap.
INT32 BoundedChange(INT32 iModifier, INT32 iSpent, INT32 iLeft, INT32 iCap)
{
    // Taking back stops at what was spent: with 4 spent, a request of -10 becomes -4.
    if (iModifier < -iSpent)
    {
        // Reached with a modifier of 0 or more only if iSpent is negative, which breaks the rule
        // that spent counts stay at or above 0.
        if (!(iModifier < 0))
        {
            srAssertFail("iModifier < 0", __FILE__, __LINE__, nullptr);
            return 0;
        }
        iModifier = -iSpent;
    }
    // Callers may ask for more than fits and rely on these two limits. A request of 10 with 7
    // left, cap 20 and 15 spent first becomes 7, then 5.
    iModifier = std::min(iModifier, iLeft);
    iModifier = std::min(iModifier, iCap - iSpent);
    return iModifier;
}

// These values are worked out anew from the record, so call this after the attributes have their
// final values for the step.
void RecalcPoolsAndArmor(PCRecord* pPC)
{
    RecalcCharMaxHP(pPC);
    RecalcCharStamina(pPC);
    RecalcCarryCapacity(pPC);
    CalcCarriedWeight(pPC);
    RecalcCharSpellPoints(pPC);
    CalcArmorClasses(pPC);
}

void RecalcResistances(PCRecord* pPC)
{
    GetCombatServices().RecalcCharResistances(pPC);
}

// Callers tell three cases apart: -1 for no profession, 0 for no casting, and above 0 for a
// caster.
INT32 CastingLevelOf(const PCRecord* pPC)
{
    // A record without a profession cannot cast.
    if (!ProfessionChosen(pPC))
        return -1;
    return GetCombatServices().CastingLevel(pPC, -1);
}

bool CastingSkillUsable(const PCRecord* pPC, UINT32 k)
{
    return SkillUsable(pPC, FIRST_CASTING_SKILL + k);
}

INT32 ListedSkillCount(INT32 iProfession)
{
    INT32 n = 0;
    for (INT32 iSkill : gListedSkills[iProfession])
        if (iSkill >= 0)
            ++n;
    return n;
}

// The profession's primary skill and its listed skills.
template <typename F> void ForEachKeySkill(INT32 iProfession, F fn)
{
    // The primary skill comes first, so it gets first claim on points in ChargenAutoSkills. Its
    // table entry is used without a range check, and iProfession must be valid.
    fn(UINT32(gPrimarySkill[iProfession]));
    for (INT32 iSkill : gListedSkills[iProfession])
        if (iSkill >= 0 && iSkill < INT32(SKILL_COUNT))
            fn(UINT32(iSkill));
}

// Undoes what the former profession was granted at this level-up, before a new one is applied.
// Forced attribute points were paid from the pool and go back to it; free skill points never came
// from the skill pool, so they are just removed.
void GiveBackFreePoints(PCRecord* pPC, ChargenState* pState)
{
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        if (pState->iAttrForced[a] > 0)
        {
            ShiftAttribute(pPC, a, -pState->iAttrForced[a]);
            pState->iAttrPoints += pState->iAttrForced[a];
            pState->iAttrForced[a] = 0;
        }
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        if (pState->iSkillFree[s] > 0)
        {
            ShiftSkill(pPC, s, -pState->iSkillFree[s]);
            pState->iSkillFree[s] = 0;
        }
}

void GiveKeySkillPoints(PCRecord* pPC, ChargenState* pState)
{
    ForEachKeySkill(pPC->iProfession,
                    [&](UINT32 s)
                    {
                        // Points the player spent don't count towards the 5. A base of 7 with 4
                        // spent is an own value of 3, so the skill gains 2 and ends at 9 with the
                        // 4 spent points still on top.
                        INT32 iOwn = INT32(pPC->Skill[s].uiBase) - pState->iSkillSpent[s];
                        if (iOwn >= KEY_SKILL_FREE_POINTS)
                            return;
                        INT32 iRise = KEY_SKILL_FREE_POINTS - iOwn;
                        ShiftSkill(pPC, s, iRise);
                        // Recorded so that GiveBackFreePoints can take away exactly this amount if
                        // the profession changes again.
                        pState->iSkillFree[s] += iRise;
                    });
}

void SetSpellStatusPaired(PCRecord* pPC, UINT32 uiSpell, INT32 iStatus, INT32 iOnlyFrom)
{
    // 0 stands for no partner, which works because spell numbers in use start at 1.
    UINT32 uiPartner = uiSpell == SPELL_PAIR_A   ? SPELL_PAIR_B
                       : uiSpell == SPELL_PAIR_B ? SPELL_PAIR_A
                                                 : 0;
    // The partner moves only from the expected status, so one that is already learned, or isn't on
    // offer, stays as it is.
    if (uiPartner != 0 && pPC->iSpellStatus[uiPartner] == iOnlyFrom)
        pPC->iSpellStatus[uiPartner] = iStatus;
}

bool ChooseOffered(PCRecord* pPC, ChargenState* pState, UINT32 uiSpell)
{
    if (pState->iSpellPicksLeft <= 0 || pPC->iSpellStatus[uiSpell] != SPELL_OFFERED)
        return false;
    pPC->iSpellStatus[uiSpell] = SPELL_CHOSEN;
    // One pick is taken here, before the partner is marked, so a pair costs the same as a single
    // spell.
    --pState->iSpellPicksLeft;
    SetSpellStatusPaired(pPC, uiSpell, SPELL_CHOSEN, SPELL_OFFERED);
    return true;
}

// Spending of this creation on the casting and realm skills is left out
// while the offer is tested.
void ShiftMagicSpending(PCRecord* pPC, const ChargenState* pState, INT32 iSign)
{
    // Used as a pair of calls, first -1 and then +1, with the offer test between them. The second
    // call restores the values exactly as long as base and current each hold at least the spent
    // amount.
    for (UINT32 s = FIRST_CASTING_SKILL; s < REALM_SKILL_END; ++s)
        if (pState->iSkillSpent[s] != 0)
            ShiftSkill(pPC, s, iSign * pState->iSkillSpent[s]);
}

// Finds the kept pick that pays for a learned spell. A usable casting skill that can cast the
// spell pays first, then the general picks, and for PROFESSION_ANY_SPELL_PICKS alone a usable
// casting skill that needn't match. The result points into the record, or is null when nothing is
// left to pay with.
UINT8* KeptChoiceFor(PCRecord* pPC, UINT32 uiSpell)
{
    CombatServices& combat = GetCombatServices();
    for (UINT32 k = 0; k < CASTING_SKILL_COUNT; ++k)
        if (pPC->ubSpellPicks[k] > 0 && CastingSkillUsable(pPC, k) &&
            combat.SpellCastableBySkill(uiSpell, FIRST_CASTING_SKILL + k))
            return &pPC->ubSpellPicks[k];
    if (pPC->ubSpellPicksAny > 0)
        return &pPC->ubSpellPicksAny;
    if (pPC->iProfession == PROFESSION_ANY_SPELL_PICKS)
        for (UINT32 k = 0; k < CASTING_SKILL_COUNT; ++k)
            if (pPC->ubSpellPicks[k] > 0 && CastingSkillUsable(pPC, k))
                return &pPC->ubSpellPicks[k];
    return nullptr;
}

// Holds the byte within 0 to 255 instead of letting it wrap: 254 plus 3 gives 255, and 0 minus 1
// stays 0.
void AddKept(UINT8* pubPicks, INT32 iAmount)
{
    *pubPicks = UINT8(std::clamp<INT32>(INT32(*pubPicks) + iAmount, 0, 255));
}

// Adds the picks stored in pKept for casting skills usable in pUsableIn. If pNotUsableIn is given,
// skills also usable there are left out, which leaves the ones lost between two states of a
// character.
UINT32 KeptChoicesOfUsableSkills(const PCRecord* pKept, const PCRecord* pUsableIn,
                                 const PCRecord* pNotUsableIn)
{
    UINT32 uiSum = 0;
    for (UINT32 k = 0; k < CASTING_SKILL_COUNT; ++k)
        if (CastingSkillUsable(pUsableIn, k) &&
            (pNotUsableIn == nullptr || !CastingSkillUsable(pNotUsableIn, k)))
            uiSum += pKept->ubSpellPicks[k];
    return uiSum;
}

void GiveStartingItem(PCRecord* pPC, INT32 iItemNo)
{
    // Item numbers without a record are passed over silently, so a table entry can be absent from
    // the item data.
    if (ItemRecord(iItemNo) == nullptr)
        return;
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), true, true, true);
    GiveItemToPC(pPC, &item, true, false, false);
}
} // namespace

// ---- creation and level-up -----------------------------------------------------

INT32 AttributePointsForLevel(UINT32 uiLevel)
{
    return uiLevel <= 1 ? FIRST_LEVEL_ATTRIBUTE_POINTS : LATER_ATTRIBUTE_POINTS;
}

void ChargenResetCharacter(PCRecord* pPC, ChargenState* pState)
{
    // Zeroes the spent, forced and free counts along with the steps, which matches the blank
    // record made next.
    std::memset(pState, 0, sizeof(*pState));
    InitBlankCharacter(pPC);
    ClearAllPCItems(pPC);
    pState->iAttrPoints = pState->iAttrPointsLeft = AttributePool(pPC, pState);
    // The caps come from iAttrPoints, so the pool has to be set on the line before; the same holds
    // for the skill pair below.
    ChargenAttributeLimits(pPC, pState);
    pState->iSkillPoints = pState->iSkillPointsLeft = SkillPool(pPC, pState);
    ChargenSkillLimits(pPC, pState);
}

void ChargenSetClass(PCRecord* pPC, ChargenState* pState, INT32 iProfession)
{
    if (iProfession < 0 || iProfession >= INT32(PROF_COUNT))
        return;
    // One level counts for the current profession; a first choice gets it.
    if (ProfessionChosen(pPC))
    {
        // The level count is unsigned, so a count of 0 is kept at 0 rather than wrapping.
        const UINT32 uiOld = pPC->uiProfessionLevel[pPC->iProfession];
        pPC->uiProfessionLevel[pPC->iProfession] = uiOld > 0 ? uiOld - 1 : 0;
    }
    ++pPC->uiProfessionLevel[iProfession];
    pPC->iProfession = iProfession;
    if (iProfession == PROFESSION_WOMEN_ONLY && pPC->iGender == GENDER_MALE)
    {
        pPC->iGender = GENDER_FEMALE;
        // Remembers that the gender was changed by the profession and not by the player, so that
        // moving on to another profession can restore it.
        pState->fForcedFemale = 1;
    }
    else if (iProfession != PROFESSION_WOMEN_ONLY && pState->fForcedFemale)
    {
        pPC->iGender = GENDER_MALE;
        pState->fForcedFemale = 0;
    }
    if (!FirstLevel(pPC))
    {
        // The old profession's grants must go before the new ones are worked out; otherwise a
        // skill lifted to 5 for the former profession would look like the character's own value.
        GiveBackFreePoints(pPC, pState);
        GiveKeySkillPoints(pPC, pState);
    }
    ChargenRecompute(pPC, pState);
}

// The number isn't checked here. An out-of-range race is stored and treated as not chosen by
// RaceChosen.
void ChargenSetRace(PCRecord* pPC, ChargenState* pState, INT32 iRace)
{
    pPC->iRace = iRace;
    ChargenRecompute(pPC, pState);
}

void ChargenSetGender(PCRecord* pPC, ChargenState* pState, INT32 iGender)
{
    pPC->iGender = iGender;
    ChargenRecompute(pPC, pState);
}

// Safe to repeat at the first level, since attributes restart from the race table each time
// instead of building on the last result. At later levels the record's own values are kept and
// just topped up to the profession's minimums.
void ChargenRecompute(PCRecord* pPC, ChargenState* pState)
{
    const bool fFirstLevel = FirstLevel(pPC);
    if (RaceChosen(pPC))
    {
        if (fFirstLevel)
            for (UINT32 a = 0; a < ATTR_COUNT; ++a)
                pPC->Attribute[a].uiBase = pPC->Attribute[a].uiCurrent =
                    UINT32(gRaceBaseAttributes[pPC->iRace][a]);
        if (ProfessionChosen(pPC) && fFirstLevel)
        {
            // The minimums are paid from the race's values; the points spent
            // so far go on top afterwards and are then held to the new caps.
            INT32 iSpent[ATTR_COUNT];
            // Spent points are set aside first, because left in the counts they would be
            // subtracted from bases that no longer contain them.
            std::memcpy(iSpent, pState->iAttrSpent, sizeof(iSpent));
            std::memset(pState->iAttrSpent, 0, sizeof(pState->iAttrSpent));
            pState->iAttrPoints = pState->iAttrPointsLeft = AttributePool(pPC, pState);
            ChargenAttributeLimits(pPC, pState);
            pPC->iFirstProfession = pPC->iProfession;
            // With race 0 and profession 0 the needs are 10, 5 and 5, so 20 of the 60 points go
            // and 40 remain.
            ChargenApplyProfessionMinimums(pPC, pState);
            CharStatCategory(pPC);
            // The counts return before the bases are shifted, and the limits run last to trim
            // both. With 40 points left one attribute may take 14, so 15 spent earlier on it are
            // cut to 14 and one point is free again.
            std::memcpy(pState->iAttrSpent, iSpent, sizeof(iSpent));
            for (UINT32 a = 0; a < ATTR_COUNT; ++a)
                ShiftAttribute(pPC, a, pState->iAttrSpent[a]);
            ChargenAttributeLimits(pPC, pState);
        }
        else if (ProfessionChosen(pPC))
        {
            ChargenApplyProfessionMinimums(pPC, pState);
        }
        // Skill access has to be current before the pick count, which adds the kept picks of
        // usable casting skills.
        RecalcCharSkillAccess(pPC);
        ChargenSpellPickCount(pPC, pState);
        GetCombatServices().RecountRealmSpells(pPC);
        // Follows ChargenSpellPickCount because the offer starts from the picks and picks left set
        // there.
        ChargenOfferSpells(pPC, pState);
        RecalcCharSkillAccess(pPC);
        // Reads SkillUsable for each skill, so access is refreshed just before it.
        ChargenSkillLimits(pPC, pState);
        if (fFirstLevel)
            for (UINT32 a = 0; a < ATTR_COUNT; ++a)
                pPC->Attribute[a].uiCurrent = pPC->Attribute[a].uiBase;
        RecalcPoolsAndArmor(pPC);
    }
    else if (ProfessionChosen(pPC))
    {
        // Without a race the attributes show the bare minimums of the profession; choosing a race
        // replaces them at the first level.
        for (UINT32 a = 0; a < ATTR_COUNT; ++a)
            pPC->Attribute[a].uiBase = pPC->Attribute[a].uiCurrent = UINT32(Minimum(pPC, a));
    }
    RecalcResistances(pPC);
    if (fFirstLevel && GenderChosen(pPC) && ProfessionChosen(pPC) && RaceChosen(pPC))
        ChargenDefaultSkills(pPC, pState);
    if (fFirstLevel)
    {
        // At the first level each recompute drops the appearance choices, so
        // ChargenResetAppearance or the player has to fill them in afterwards.
        pPC->iPortrait = -1;
        pPC->iPersonality = -1;
        pPC->iAppearanceState = -1;
        pPC->iVoice = 0;
    }
}

// Answers for each profession whether the character could switch to it, without changing the
// record or the state.
void ChargenClassAvailability(const PCRecord* pPC, const ChargenState* pState,
                              UINT8 pfAvailable[PROF_COUNT])
{
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
    {
        // The current profession stays selectable even if its minimums are not covered, as happens
        // with an attribute debt.
        if (INT32(p) == pPC->iProfession)
        {
            pfAvailable[p] = 1;
            continue;
        }
        if (INT32(p) == PROFESSION_WOMEN_ONLY && pPC->iGender != GENDER_FEMALE)
        {
            pfAvailable[p] = 0;
            continue;
        }
        INT64 iCost = 0;
        bool fReachable = true;
        for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        {
            INT32 iMinimum = gProfessionMinimums[p][a];
            // Shortfalls are counted from the base with spent points included and summed over the
            // attributes, since all of them are paid from one pool.
            iCost += std::max(0, iMinimum - Base(pPC, a));
            // The highest value the attribute can get: its cap on top of the value without spent
            // points. A base of 50 with 5 spent and a cap of 15 reaches 60, so a minimum of 60
            // passes and 61 would not.
            UINT32 uiReach = UINT32(pState->iAttrCap[a] + Base(pPC, a) - pState->iAttrSpent[a]);
            if (uiReach < UINT32(iMinimum))
                fReachable = false;
        }
        pfAvailable[p] = (iCost <= pState->iAttrPoints && fReachable) ? 1 : 0;
    }
}

void ChargenApplyProfessionMinimums(PCRecord* pPC, ChargenState* pState)
{
    const bool fLevelUp = !FirstLevel(pPC);
    INT32 iNeed = 0;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        iNeed += std::max(0, Minimum(pPC, a) - Base(pPC, a));
    // The debt is kept as a negative number, so adding it to the pool shows at once whether the
    // pool covers it: 6 points and a need of 9 give -3.
    pPC->iAttributeDebt = -iNeed;
    if (pState->iAttrPoints + pPC->iAttributeDebt < 0)
    {
        ChargenPayAttributeDebt(pPC, pState);
    }
    else
    {
        // The pool covers the whole need, so a debt from an earlier level is settled as well.
        pPC->iAttributeDebt = 0;
        pPC->uiDebtLevel = 0;
        for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        {
            const INT32 iMinimum = Minimum(pPC, a);
            const INT32 d = iMinimum - Base(pPC, a);
            if (d > 0)
            {
                // The missing points are bought straight into base and current. At the first level
                // no record of this is kept, because the next recompute restarts from the race
                // table; at a level-up it goes into iAttrForced to be refunded on a change of
                // profession.
                ShiftAttribute(pPC, a, d);
                pState->iAttrPoints -= d;
                if (fLevelUp)
                    pState->iAttrForced[a] = d;
                continue;
            }
            // The base meets the minimum only thanks to points the player spent, so these become
            // forced points one by one. With minimum 50 and base 52 of which 5 were spent, 3 are
            // converted, leaving 2 spent and 3 forced while the base stays 52.
            while (fLevelUp && pState->iAttrSpent[a] > 0 &&
                   Base(pPC, a) - pState->iAttrSpent[a] < iMinimum)
            {
                --pState->iAttrSpent[a];
                --pState->iAttrPoints;
                ++pState->iAttrForced[a];
            }
        }
    }
    // Set to the full pool for the moment; ChargenAttributeLimits subtracts the spent points
    // through its clamp.
    pState->iAttrPointsLeft = pState->iAttrPoints;
    ChargenAttributeLimits(pPC, pState);
}

// Used when the pool may not cover the minimums. It spends the pool point by point on the largest
// shortfalls and records what is still owed.
void ChargenPayAttributeDebt(PCRecord* pPC, ChargenState* pState)
{
    struct Need
    {
        UINT32 uiAttribute;
        INT32 iNeed;
    };
    Need needs[ATTR_COUNT];
    INT32 iDebt = 0;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        needs[a] = {a, std::max(0, Minimum(pPC, a) - Base(pPC, a))};
        iDebt -= needs[a].iNeed;
    }
    // Largest need first, with equal needs in attribute order. The loop below relies on this order
    // and preserves it, since it lowers only an entry that is greater than its successor.
    std::stable_sort(needs, needs + ATTR_COUNT,
                     [](const Need& x, const Need& y) { return x.iNeed > y.iNeed; });
    while (pState->iAttrPoints > 0 && iDebt < 0)
    {
        // The first entry that stands above the one after it takes a point,
        // so the largest needs are levelled down together.
        UINT32 i = 0;
        // With needs 5, 3, 3 and 4 points, the first falls to 3, then the third and the second
        // each drop to 2. The result is 3, 2, 2 and a debt of -7.
        while (i < ATTR_COUNT && !(needs[i].iNeed >= 1 &&
                                   (i + 1 == ATTR_COUNT || needs[i].iNeed > needs[i + 1].iNeed)))
            ++i;
        // No need of 1 or more is left.
        if (i == ATTR_COUNT)
            break;
        ShiftAttribute(pPC, needs[i].uiAttribute, 1);
        ++iDebt;
        --needs[i].iNeed;
        --pState->iAttrPoints;
    }
    pPC->iAttributeDebt = iDebt;
    if (iDebt < 0)
    {
        // A negative pool marks the debt for the other functions: ChargenAttributeLimits then
        // allows no spending and ChargenDefaultSkills shrinks its shares.
        pState->iAttrPoints = iDebt;
        pPC->uiDebtLevel = pPC->uiExpLevel;
    }
    else if (pState->iAttrPointsLeft > pState->iAttrPoints)
    {
        pState->iAttrPointsLeft = pState->iAttrPoints;
    }
}

void ChargenAttributeLimits(PCRecord* pPC, ChargenState* pState)
{
    if (pState->iAttrPoints >= 0)
    {
        // Forced points count towards the size of the pool, so paying for minimums at a level-up
        // doesn't shrink the limit for one attribute.
        INT32 t = pState->iAttrPoints + SpentTotal(pState->iAttrForced, ATTR_COUNT);
        // A third, rounded up: 60 points allow 20. For 6 points the result 2 is raised to 3, and
        // for 2 points the result 1 becomes 2, since no more than the pool itself can be allowed.
        pState->iAttrMaxSpend = (t + 2) / 3;
        if (pState->iAttrMaxSpend < MIN_ATTRIBUTE_SPEND)
            pState->iAttrMaxSpend = std::min(MIN_ATTRIBUTE_SPEND, t);
    }
    else
    {
        pState->iAttrMaxSpend = 0;
    }
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        // Forced points already used part of the allowance of this attribute. The second term
        // leaves out spent points, so the cap is a total and not a remainder: an own value of 90
        // leaves a cap of 10 however much is spent.
        INT32 iCap = std::min(pState->iAttrMaxSpend - pState->iAttrForced[a],
                              ATTRIBUTE_CREATION_CEILING - (Base(pPC, a) - pState->iAttrSpent[a]));
        pState->iAttrCap[a] = std::max(0, iCap);
    }
    ChargenClampAttributeSpend(pPC, pState);
}

// Brings spending back within the caps first and within the pool second, then sets the points
// left.
void ChargenClampAttributeSpend(PCRecord* pPC, ChargenState* pState)
{
    // Spent points are part of the base, so both fall together.
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        if (pState->iAttrSpent[a] > pState->iAttrCap[a])
        {
            ShiftAttribute(pPC, a, pState->iAttrCap[a] - pState->iAttrSpent[a]);
            pState->iAttrSpent[a] = pState->iAttrCap[a];
        }
    INT32 iTotal = SpentTotal(pState->iAttrSpent, ATTR_COUNT);
    const INT32 iAllowed = std::max(0, pState->iAttrPoints);
    // Takes one point from each attribute in turn, so the loss is spread: 5 and 3 spent with 6
    // allowed become 4 and 2. The loop ends because iAllowed is never below 0 and spent counts
    // aren't negative.
    for (UINT32 a = 0; iTotal > iAllowed; a = (a + 1) % ATTR_COUNT)
        if (pState->iAttrSpent[a] > 0)
        {
            --pState->iAttrSpent[a];
            ShiftAttribute(pPC, a, -1);
            --iTotal;
        }
    // In debt nothing stays spent, so this carries the negative pool over and the attributes count
    // as done.
    pState->iAttrPointsLeft = pState->iAttrPoints - iTotal;
    UpdateAttributesDone(pState);
}

void ChargenAdjustAttribute(PCRecord* pPC, ChargenState* pState, UINT32 uiAttribute,
                            INT32 iModifier)
{
    if (uiAttribute >= ATTR_COUNT)
        return;
    const UINT32 a = uiAttribute;
    INT32 iChange = BoundedChange(iModifier, pState->iAttrSpent[a], pState->iAttrPointsLeft,
                                  pState->iAttrCap[a]);
    ShiftAttribute(pPC, a, iChange);
    pState->iAttrPointsLeft -= iChange;
    pState->iAttrSpent[a] += iChange;
    UpdateAttributesDone(pState);
    RecalcPoolsAndArmor(pPC);
    RecalcResistances(pPC);
    // First-level skill values are scaled by attribute averages, so they are rebuilt for the new
    // attributes. Later levels keep the skills already earned.
    if (FirstLevel(pPC))
        ChargenDefaultSkills(pPC, pState);
    ChargenOfferSpells(pPC, pState);
    RecalcCharSkillAccess(pPC);
    ChargenSkillLimits(pPC, pState);
}

// Goes through ChargenAdjustAttribute for each attribute, so pools, skills and spell offers follow
// the refund.
void ChargenResetAttributes(PCRecord* pPC, ChargenState* pState)
{
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        if (pState->iAttrSpent[a] > 0)
            ChargenAdjustAttribute(pPC, pState, a, -pState->iAttrSpent[a]);
}

void ChargenSkillLimits(PCRecord* pPC, ChargenState* pState)
{
    RecalcSkillAttributeAverages(pPC);
    // A third, rounded up: 15 points allow 5 on one skill and 9 allow 3.
    pState->iSkillMaxSpend = (pState->iSkillPoints + 2) / 3;
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        if (!SkillUsable(pPC, s))
        {
            // A cap of 0 makes the clamp below take back what was spent on a skill that stopped
            // being usable.
            pState->iSkillCap[s] = 0;
            continue;
        }
        const UINT32 uiBase = pPC->Skill[s].uiBase;
        INT32 iOwn = INT32(std::min<UINT32>(uiBase, 0x7FFFFFFF)) - pState->iSkillSpent[s];
        // The ceiling holds for the value with spent points included: an own value of 73 leaves
        // room for 2, and one above 75 for none.
        INT32 iCap = std::min(pState->iSkillMaxSpend, SKILL_CREATION_CEILING - iOwn);
        pState->iSkillCap[s] = std::max(0, iCap);
    }
    ChargenClampSkillSpend(pPC, pState);
}

// Works like ChargenClampAttributeSpend. Points removed from a skill reappear in iSkillPointsLeft,
// as that is worked out anew from the pool and the remaining total.
void ChargenClampSkillSpend(PCRecord* pPC, ChargenState* pState)
{
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        if (pState->iSkillSpent[s] > pState->iSkillCap[s])
        {
            ShiftSkill(pPC, s, pState->iSkillCap[s] - pState->iSkillSpent[s]);
            pState->iSkillSpent[s] = pState->iSkillCap[s];
        }
    INT32 iTotal = SpentTotal(pState->iSkillSpent, SKILL_COUNT);
    const INT32 iAllowed = std::max(0, pState->iSkillPoints);
    for (UINT32 s = 0; iTotal > iAllowed; s = (s + 1) % SKILL_COUNT)
        if (pState->iSkillSpent[s] > 0)
        {
            --pState->iSkillSpent[s];
            ShiftSkill(pPC, s, -1);
            --iTotal;
        }
    pState->iSkillPointsLeft = pState->iSkillPoints - iTotal;
    UpdateSkillsDone(pState);
}

void ChargenAdjustSkill(PCRecord* pPC, ChargenState* pState, UINT32 uiSkill, INT32 iModifier)
{
    if (uiSkill >= SKILL_COUNT)
        return;
    const UINT32 s = uiSkill;
    INT32 iChange = BoundedChange(iModifier, pState->iSkillSpent[s], pState->iSkillPointsLeft,
                                  pState->iSkillCap[s]);
    ShiftSkill(pPC, s, iChange);
    pState->iSkillPointsLeft -= iChange;
    pState->iSkillSpent[s] += iChange;
    UpdateSkillsDone(pState);
    ChargenOfferSpells(pPC, pState);
    RecalcCharSkillAccess(pPC);
    // The clamp in here may still trim spending, so it runs after access has been refreshed.
    ChargenSkillLimits(pPC, pState);
    RecalcResistances(pPC);
}

void ChargenResetSkills(PCRecord* pPC, ChargenState* pState)
{
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        if (pState->iSkillSpent[s] > 0)
            ChargenAdjustSkill(pPC, pState, s, -pState->iSkillSpent[s]);
}

void ChargenEnableSkill(PCRecord* pPC, ChargenState* pState, UINT32 uiSkill)
{
    if (uiSkill >= SKILL_COUNT)
        return;
    pPC->Skill[uiSkill].fEnabledNow = 1;
    pState->iSkillSpent[uiSkill] = 0;
    if (uiSkill < FIRST_CASTING_SKILL || uiSkill >= FIRST_REALM_SKILL || !ProfessionChosen(pPC))
        return;
    const INT32 g = gCastingGate[pPC->iProfession];
    const INT64 iLevel = pPC->uiProfessionLevel[pPC->iProfession];
    // A negative gate g stands for casting that starts at profession level 1 - g, for instance
    // level 5 with g = -4. The free points come just at that level, not after it.
    if (g < -254 || g > -1 || iLevel != 1 - g)
        return;
    SkillRecord& skill = pPC->Skill[uiSkill];
    if (skill.uiBase >= UINT32(KEY_SKILL_FREE_POINTS))
        return;
    INT32 iRise = KEY_SKILL_FREE_POINTS - INT32(skill.uiBase);
    ShiftSkill(pPC, uiSkill, iRise);
    // Booked as free so that a change of profession during the level-up removes them again.
    pState->iSkillFree[uiSkill] += iRise;
}

void ChargenDisableSkill(PCRecord* pPC, ChargenState* pState, UINT32 uiSkill)
{
    if (uiSkill >= SKILL_COUNT)
        return;
    SkillRecord& skill = pPC->Skill[uiSkill];
    INT32 iSpent = pState->iSkillSpent[uiSkill];
    // The spent points return to the pool before the count is cleared. Other parts of the base
    // stay.
    pState->iSkillPointsLeft += iSpent;
    skill.uiBase = UINT32(std::max<INT64>(0, INT64(skill.uiBase) - iSpent));
    pState->iSkillSpent[uiSkill] = 0;
    // Current is set equal to base, which also drops a bonus that was held in current alone.
    skill.uiCurrent = skill.uiBase;
}

// Rebuilds all skills from the profession and the attribute averages, so earlier values, apart
// from the points spent in this creation, are lost. Returns the primary skill's bonus, or 0
// without a profession.
UINT32 ChargenDefaultSkills(PCRecord* pPC, ChargenState* pState)
{
    if (!ProfessionChosen(pPC))
        return 0;
    for (SkillRecord& skill : pPC->Skill)
        skill.uiBase = skill.uiCurrent = 0;
    RecalcSkillAttributeAverages(pPC);
    const INT32 n = 1 + ListedSkillCount(pPC->iProfession);
    // With three listed skills the pool of 60 is split four ways, 15 each; an attribute average of
    // 50 then gives a starting value of 7.
    INT64 d = DEFAULT_SKILL_POOL / n;
    if (pState->iAttrPoints < 0)
        d -= d * DEBT_PERCENT_PER_POINT * -INT64(pState->iAttrPoints) / 100;
    d = std::max<INT64>(0, d);
    ForEachKeySkill(pPC->iProfession,
                    [&](UINT32 s)
                    {
                        SkillRecord& skill = pPC->Skill[s];
                        skill.uiBase = skill.uiCurrent = UINT32(d * skill.uiAttributeAverage / 100);
                    });
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        SkillRecord& skill = pPC->Skill[s];
        // Puts the player's points back on top, so changing an attribute doesn't undo skill
        // choices.
        skill.uiBase = UINT32(std::max<INT64>(0, INT64(skill.uiBase) + pState->iSkillSpent[s]));
        skill.uiCurrent = skill.uiBase;
    }
    const UINT32 uiPrimary = UINT32(gPrimarySkill[pPC->iProfession]);
    const UINT32 uiBonus = PrimarySkillBonus(pPC, uiPrimary);
    // Added after the loop above, which would overwrite it, and to current alone, so the bonus
    // doesn't count towards the creation ceiling.
    pPC->Skill[uiPrimary].uiCurrent += uiBonus;
    return uiBonus;
}

// Fills in only what is still open and keeps valid choices, except that a male character of the
// women-only profession becomes female.
void ChargenRandomize(PCRecord* pPC, ChargenState* pState)
{
    if (!ProfessionChosen(pPC))
        ChargenSetClass(pPC, pState, INT32(Random(PROF_COUNT)));
    if (!RaceChosen(pPC))
    {
        pPC->iRace = INT32(Random(PC_RACE_COUNT));
        ChargenRecompute(pPC, pState);
    }
    INT32 iGender = pPC->iGender;
    if (!GenderChosen(pPC))
        iGender = pPC->iProfession == PROFESSION_WOMEN_ONLY ? GENDER_FEMALE : INT32(Random(2));
    else if (iGender == GENDER_MALE && pPC->iProfession == PROFESSION_WOMEN_ONLY)
        iGender = GENDER_FEMALE;
    if (iGender != pPC->iGender)
    {
        pPC->iGender = iGender;
        ChargenRecompute(pPC, pState);
    }
}

void ChargenAutoAttributes(PCRecord* pPC, ChargenState* pState)
{
    if (pState->fAttrDone || !ProfessionChosen(pPC))
        return;
    // Each call asks for all points left and the cap cuts it down. With 40 points and a cap of 14,
    // three attributes well below the ceiling get 14, 14 and 12.
    for (INT32 a : gPreferredAttributes[pPC->iProfession])
        ChargenAdjustAttribute(pPC, pState, UINT32(a), pState->iAttrPointsLeft);
    // Spreads what the preferred attributes could not take, in attribute order.
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        ChargenAdjustAttribute(pPC, pState, a, pState->iAttrPointsLeft);
}

void ChargenAutoSkills(PCRecord* pPC, ChargenState* pState)
{
    if (pState->fSkillsDone || !ProfessionChosen(pPC))
        return;
    ForEachKeySkill(pPC->iProfession, [&](UINT32 s)
                    { ChargenAdjustSkill(pPC, pState, s, pState->iSkillPointsLeft); });
    UINT32 uiOrder[SKILL_COUNT];
    UINT32 uiValue[SKILL_COUNT];
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        uiOrder[s] = s;
        // Values are copied before spending starts, so the order stays fixed while the calls below
        // change the bases. Skills that aren't usable or stand at 0 get no points.
        uiValue[s] = SkillUsable(pPC, s) ? pPC->Skill[s].uiBase : 0;
    }
    // Highest value first; equal values keep the order of their skill numbers.
    std::stable_sort(uiOrder, uiOrder + SKILL_COUNT,
                     [&](UINT32 x, UINT32 y) { return uiValue[x] > uiValue[y]; });
    for (UINT32 s : uiOrder)
        if (uiValue[s] > 0)
            ChargenAdjustSkill(pPC, pState, s, pState->iSkillPointsLeft);
}

void ChargenStepAttributePoints(PCRecord* pPC, ChargenState* pState, bool fUp)
{
    if (fUp)
        pState->iAttrStep += POINT_STEP;
    else if (pState->iAttrStep >= POINT_STEP)
        pState->iAttrStep -= POINT_STEP;
    pState->iAttrPoints = AttributePool(pPC, pState);
    ChargenAttributeLimits(pPC, pState);
}

void ChargenStepSkillPoints(PCRecord* pPC, ChargenState* pState, bool fUp)
{
    if (fUp)
        pState->iSkillStep += POINT_STEP;
    else if (pState->iSkillStep >= POINT_STEP)
        pState->iSkillStep -= POINT_STEP;
    pState->iSkillPoints = pState->iSkillPointsLeft = SkillPool(pPC, pState);
    // Subtracts the points already spent from the new pool, or takes some back if it became too
    // small.
    ChargenSkillLimits(pPC, pState);
}

void ChargenStepSpellPicks(PCRecord* pPC, ChargenState* pState, bool fUp)
{
    if (fUp)
        ++pState->iSpellStep;
    else if (pState->iSpellStep > 0)
        --pState->iSpellStep;
    ChargenSpellPickCount(pPC, pState);
    ChargenOfferSpells(pPC, pState);
}

void ChargenStartLevelUp(PCRecord* pPC, ChargenState* pState)
{
    // Clears the counts of the last session, so points spent then now belong to the character's
    // own values and can't be taken back.
    std::memset(pState, 0, sizeof(*pState));
    // Raised before the pools are set, because they depend on the level: going from 1 to 2 gives 6
    // attribute and 9 skill points.
    ++pPC->uiExpLevel;
    if (ProfessionChosen(pPC))
        ++pPC->uiProfessionLevel[pPC->iProfession];
    pState->iAttrPoints = pState->iAttrPointsLeft = AttributePool(pPC, pState);
    ChargenAttributeLimits(pPC, pState);
    pState->iSkillPoints = pState->iSkillPointsLeft = SkillPool(pPC, pState);
    ChargenSkillLimits(pPC, pState);
    // A debt left from an earlier level is paid from the new points first.
    if (pPC->iAttributeDebt < 0)
        ChargenPayAttributeDebt(pPC, pState);
    CharStatCategory(pPC);
    RecalcCharMaxHP(pPC);
    RecalcCharStamina(pPC);
    RecalcCharSpellPoints(pPC);
    CalcArmorClasses(pPC);
    ChargenSpellPickCount(pPC, pState);
}

void ChargenCommit(PCRecord* pPC, ChargenState* pState, bool fGiveItems)
{
    UpdateCharacterStats(pPC);
    if (fGiveItems)
        ChargenGiveStartingItems(pPC);
    // Runs before ComputeSpellPoints so that the new spells already count as learned there.
    ConfirmSpellChoices(pPC, pState);
    ComputeSpellPoints(pPC);
    // The goal just reached becomes the start of the next level, so it is copied before CalcXPGoal
    // sets a new one.
    pPC->uiExpLevelStart = pPC->uiExpGoal;
    CalcXPGoal(pPC);
    CharStatCategory(pPC);
}

// ---- spell choices --------------------------------------------------------------

INT32 ChargenSpellPickCount(PCRecord* pPC, ChargenState* pState)
{
    // Picks minus picks left gives the number of choices made so far, which must be known before
    // the total changes.
    const INT32 iPrevious = pState->iSpellPicks;
    const INT32 iPreviousLeft = pState->iSpellPicksLeft;
    if (CastingLevelOf(pPC) <= 0)
    {
        pState->iSpellPicks = 0;
    }
    else
    {
        // Picks granted by this level are kept apart from the ones saved earlier, because
        // ConfirmSpellChoices adds just this part to the record.
        pState->iSpellPicksExtra =
            (FirstLevel(pPC) ? FIRST_LEVEL_SPELL_PICKS : LATER_SPELL_PICKS) + pState->iSpellStep;
        INT32 iPicks = pPC->ubSpellPicksAny + pState->iSpellPicksExtra;
        for (UINT32 k = 0; k < CASTING_SKILL_COUNT; ++k)
            if (CastingSkillUsable(pPC, k))
                iPicks += pPC->ubSpellPicks[k];
        pState->iSpellPicks = iPicks;
    }
    INT32 c = iPrevious - iPreviousLeft;
    // If the total shrank, surplus choices are dropped from the lowest spell number up. With 3
    // chosen and 2 picks, the first chosen spell goes.
    for (UINT32 uiSpell = 1; uiSpell < SPELL_COUNT && c > pState->iSpellPicks; ++uiSpell)
        if (pPC->iSpellStatus[uiSpell] == SPELL_CHOSEN)
        {
            pPC->iSpellStatus[uiSpell] = SPELL_NOT_LEARNED;
            --c;
        }
    c = std::max(0, c);
    pState->iSpellPicksLeft = pState->iSpellPicks - c;
    pState->fSpellsDone = pState->iSpellPicksLeft <= 0 ? 1 : 0;
    return pState->iSpellPicksLeft;
}

// Tests each spell that isn't learned against the character as it is now, keeps choices that are
// still allowed and returns how many spells are on offer, chosen ones included.
INT32 ChargenOfferSpells(PCRecord* pPC, ChargenState* pState)
{
    INT32 c = pState->iSpellPicks - pState->iSpellPicksLeft;
    // Without picks all offers and choices are withdrawn; learned spells stay.
    if (pState->iSpellPicks <= 0)
    {
        for (UINT32 uiSpell = 0; uiSpell < SPELL_COUNT; ++uiSpell)
        {
            const INT32 iStatus = pPC->iSpellStatus[uiSpell];
            if (iStatus == SPELL_OFFERED || iStatus == SPELL_CHOSEN)
                pPC->iSpellStatus[uiSpell] = SPELL_NOT_LEARNED;
        }
        pState->fSpellsDone = 1;
        return 0;
    }
    CombatServices& combat = GetCombatServices();
    // The skills must be restored below on the way out, so nothing between the two calls may
    // return early.
    ShiftMagicSpending(pPC, pState, -1);
    INT32 iOffered = 0;
    for (UINT32 uiSpell = 1; uiSpell < SPELL_COUNT; ++uiSpell)
    {
        const INT32 iStatus = pPC->iSpellStatus[uiSpell];
        if (iStatus == SPELL_LEARNED)
            continue;
        if (combat.SpellAllowedForProfession(pPC, uiSpell))
        {
            if (iStatus != SPELL_CHOSEN)
                pPC->iSpellStatus[uiSpell] = SPELL_OFFERED;
            ++iOffered;
            continue;
        }
        // A choice that is no longer allowed is dropped and its pick becomes free again.
        if (iStatus == SPELL_CHOSEN)
            --c;
        pPC->iSpellStatus[uiSpell] = SPELL_NOT_LEARNED;
    }
    ShiftMagicSpending(pPC, pState, +1);
    c = std::max(0, c);
    // There can't be more picks than spells to pick. With 4 picks, 3 offered and 1 of them chosen,
    // the picks become 3 with 2 left. The lower number stands until ChargenSpellPickCount runs
    // again.
    if (iOffered < pState->iSpellPicks)
    {
        pState->iSpellPicks = iOffered;
        pState->iSpellPicksLeft = std::max(0, iOffered - c);
    }
    else
    {
        pState->iSpellPicksLeft = pState->iSpellPicks - c;
    }
    pState->fSpellsDone = (pState->iSpellPicks == 0 || pState->iSpellPicksLeft == 0) ? 1 : 0;
    return iOffered;
}

void ChargenChooseSpell(PCRecord* pPC, ChargenState* pState, UINT32 uiSpell)
{
    // The range check comes first, as ChooseOffered indexes the status array with the number.
    if (uiSpell >= SPELL_COUNT || !ChooseOffered(pPC, pState, uiSpell))
        return;
    pState->fSpellsDone = pState->iSpellPicksLeft <= 0 ? 1 : 0;
    RecalcCharSpellPoints(pPC);
}

void ChargenUnchooseSpell(PCRecord* pPC, ChargenState* pState, UINT32 uiSpell)
{
    // Only a choice of this creation can be taken back.
    if (uiSpell >= SPELL_COUNT || pPC->iSpellStatus[uiSpell] != SPELL_CHOSEN)
        return;
    pPC->iSpellStatus[uiSpell] = SPELL_OFFERED;
    SetSpellStatusPaired(pPC, uiSpell, SPELL_OFFERED, SPELL_CHOSEN);
    // One pick comes back for a pair as well, mirroring the single pick taken by ChooseOffered.
    ++pState->iSpellPicksLeft;
    pState->fSpellsDone = 0;
    RecalcCharSpellPoints(pPC);
}

void ChargenResetSpellChoices(PCRecord* pPC, ChargenState* pState)
{
    for (UINT32 uiSpell = 0; uiSpell < SPELL_COUNT; ++uiSpell)
        if (pPC->iSpellStatus[uiSpell] == SPELL_CHOSEN)
            pPC->iSpellStatus[uiSpell] = SPELL_OFFERED;
    // Set outright instead of counted up, so pairs need no special treatment here.
    pState->iSpellPicksLeft = pState->iSpellPicks;
    pState->fSpellsDone = 0;
}

// Takes offers from the lowest spell number up. Once spell 73 has marked its partner as chosen,
// the check on the status passes over 75.
void ChargenAutoSpells(PCRecord* pPC, ChargenState* pState)
{
    for (UINT32 uiSpell = 1; uiSpell < SPELL_COUNT && pState->iSpellPicksLeft > 0; ++uiSpell)
    {
        if (pPC->iSpellStatus[uiSpell] != SPELL_OFFERED)
            continue;
        ChooseOffered(pPC, pState, uiSpell);
        RecalcCharSpellPoints(pPC);
    }
    if (pState->iSpellPicksLeft <= 0)
        pState->fSpellsDone = 1;
}

// Estimates the spell points a new caster would have. At later levels it just sums the realm
// maxima of the record.
INT32 ChargenSpellPointPreview(PCRecord* pPC, ChargenState* pState)
{
    if (!FirstLevel(pPC))
    {
        INT32 iSum = 0;
        for (UINT32 r = 0; r < REALM_COUNT; ++r)
            iSum += pPC->iSPMax[r];
        return iSum;
    }
    if (pState->iSpellPicks <= 0)
        return 0;
    // While picks are open the player's spells don't show the final result, so a fixed set of
    // spells stands in for them during the calculation.
    const bool fOpen = pState->iSpellPicksLeft > 0;
    INT32 iSaved[SPELL_COUNT];
    if (fOpen)
    {
        std::memcpy(iSaved, pPC->iSpellStatus, sizeof(iSaved));
        std::memset(pPC->iSpellStatus, 0, sizeof(pPC->iSpellStatus));
        CombatServices& combat = GetCombatServices();
        for (UINT32 uiSpell : PREVIEW_SPELLS)
            if (combat.SpellAllowedForProfession(pPC, uiSpell))
                pPC->iSpellStatus[uiSpell] = SPELL_LEARNED;
    }
    RecalcCharSpellPoints(pPC);
    INT32 iRealm[REALM_COUNT];
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        iRealm[r] = pPC->iSPMax[r];
    std::sort(iRealm, iRealm + REALM_COUNT, [](INT32 x, INT32 y) { return x > y; });
    // Counts as many of the best realms as there are picks: realm values 8, 6 and 5 with 2 picks
    // give 14.
    const INT32 iTaken = std::min<INT32>(pState->iSpellPicks, INT32(REALM_COUNT));
    INT32 iSum = 0;
    for (INT32 i = 0; i < iTaken; ++i)
        iSum += iRealm[i];
    if (fOpen)
    {
        // The statuses are put back and the points worked out once more, because the trial run
        // also overwrote the realm maxima in the record.
        std::memcpy(pPC->iSpellStatus, iSaved, sizeof(iSaved));
        RecalcCharSpellPoints(pPC);
    }
    return iSum;
}

UINT32 ChargenSpellPicksLost(const PCRecord* pBefore, const PCRecord* pAfter)
{
    // A character who can still cast loses only the picks of casting skills that were usable
    // before and no longer are. A result of -1, no profession, takes this path too.
    if (CastingLevelOf(pAfter) != 0)
        return KeptChoicesOfUsableSkills(pBefore, pBefore, pAfter);
    if (CastingLevelOf(pBefore) <= 0)
        return 0;
    // With casting gone altogether, the picks of all formerly usable casting skills and the
    // general ones are lost.
    return KeptChoicesOfUsableSkills(pBefore, pBefore, nullptr) + pBefore->ubSpellPicksAny;
}

void ConfirmSpellChoices(PCRecord* pPC, ChargenState* pState)
{
    if (pPC->iProfession == PROFESSION_ANY_SPELL_PICKS)
    {
        AddKept(&pPC->ubSpellPicksAny, pState->iSpellPicksExtra);
    }
    else
    {
        // The picks go to the first usable casting skill and not to each one, or they would be
        // multiplied.
        for (UINT32 k = 0; k < CASTING_SKILL_COUNT; ++k)
            if (CastingSkillUsable(pPC, k))
            {
                AddKept(&pPC->ubSpellPicks[k], pState->iSpellPicksExtra);
                break;
            }
    }
    for (UINT32 uiSpell = 1; uiSpell < SPELL_COUNT; ++uiSpell)
    {
        if (pPC->iSpellStatus[uiSpell] != SPELL_CHOSEN)
            continue;
        // New picks were added above, so choices can be paid from them, and what isn't used stays
        // for the next level: 2 picks and one paid choice leave 1.
        pPC->iSpellStatus[uiSpell] = SPELL_LEARNED;
        // The partner, spell 75, pays for the pair, so this one becomes learned without costing a
        // pick.
        if (uiSpell == SPELL_PAIR_A)
            continue;
        if (UINT8* pubKept = KeptChoiceFor(pPC, uiSpell))
            AddKept(pubKept, -1);
    }
}

// ---- starting items and appearance ---------------------------------------------

UINT32 StartingItemRow(const PCRecord* pPC)
{
    // The race decides before the profession is looked at, so this row applies even with no
    // profession chosen.
    if (pPC->iRace == RACE_OWN_STARTING_ITEMS)
        return STARTING_ITEM_ROW_RACE_5;
    // STARTING_ITEM_ROWS is one past the last row and means no row; callers must check for it
    // before indexing.
    return ProfessionChosen(pPC) ? UINT32(pPC->iProfession) : STARTING_ITEM_ROWS;
}

INT32 ExtraStartingItem(const PCRecord* pPC)
{
    switch (pPC->iProfession)
    {
    case 0:
        // The item follows the better of the two skills, and a tie gives 7. In case 10 a tie gives
        // 82.
        return SkillCurrent(pPC, 0) < SkillCurrent(pPC, 1) ? 18 : 7;
    case 8:
        return 599;
    case 9:
        return 324;
    case 10:
        return SkillCurrent(pPC, 5) < SkillCurrent(pPC, 3) ? 22 : 82;
    default:
        return -1;
    }
}

void ChargenGiveStartingItems(PCRecord* pPC)
{
    // Existing items are removed first, so a second call replaces the starting items instead of
    // doubling them.
    ClearAllPCItems(pPC);
    const UINT32 uiRow = StartingItemRow(pPC);
    if (uiRow < STARTING_ITEM_ROWS)
        for (INT32 iItemNo : gStartingItems[uiRow])
            if (iItemNo != -1)
                GiveStartingItem(pPC, iItemNo);
    INT32 iExtra = ExtraStartingItem(pPC);
    if (iExtra != -1)
        GiveStartingItem(pPC, iExtra);
    UpdateCharacterMods(pPC);
}

// Hands the items out for real, adds up their values and then removes everything. Whatever the
// character carried before is gone afterwards, so call it before items that matter are given.
UINT32 StartingItemsValue(PCRecord* pPC)
{
    ChargenGiveStartingItems(pPC);
    UINT64 uiSum = 0;
    // Negative stack values count as 0 so that they can't lower the sum.
    for (UINT32 s = 0; s < SLOT_COUNT; ++s)
        if (!PCItemIsEmpty(pPC->EquippedItem[s]))
            uiSum += UINT64(std::max(0, ItemStackValue(&pPC->EquippedItem[s])));
    for (UINT32 s = 0; s < MAX_CARRY_ITEM_SLOTS; ++s)
        if (!PCItemIsEmpty(pPC->CarriedItem[s]))
            uiSum += UINT64(std::max(0, ItemStackValue(&pPC->CarriedItem[s])));
    ClearAllPCItems(pPC);
    // The sum is built in 64 bits and cut to the largest UINT32, so a huge total reads as too
    // expensive rather than wrapping to a small price.
    return UINT32(std::min<UINT64>(uiSum, 0xFFFFFFFFu));
}

// Empties the character's inventory as a side effect of StartingItemsValue.
bool CanAffordStartingItems(PCRecord* pPC)
{
    return gStatus.uiPartyGold >= StartingItemsValue(pPC);
}

void ChargenResetAppearance(PCRecord* pPC)
{
    // The values are cleared first because both helpers leave the record alone when a choice is
    // missing, and -1 then marks them as not set.
    pPC->iPortrait = -1;
    pPC->iAppearanceState = -1;
    pPC->iPersonality = -1;
    SetProfessionDefaults(pPC);
    LookupRaceProfessionValue(pPC);
}

void SetProfessionDefaults(PCRecord* pPC)
{
    if (!ProfessionChosen(pPC) || !GenderChosen(pPC))
        return;
    UINT32 uiRow = UINT32(pPC->iProfession);
    const INT32 p = pPC->iProfession;
    // Male characters of these four professions use a row of their own for race 2 or 6; with other
    // races they keep the profession's row.
    if (pPC->iGender == GENDER_MALE && (p == 0 || p == 1 || p == 3 || p == 7))
    {
        if (pPC->iRace == 2)
            uiRow = 16;
        else if (pPC->iRace == 6)
            uiRow = 15;
    }
    const AppearanceDefault& entry = gAppearanceDefaults[uiRow][pPC->iGender];
    pPC->iPersonality = entry.iPersonality;
    // Voice code 1 is stored as voice 0, other codes as voice 1.
    pPC->iVoice = entry.iVoiceCode == 1 ? 0 : 1;
    pPC->iAppearanceState = 0;
}

void LookupRaceProfessionValue(PCRecord* pPC)
{
    // Only a race number that is too large raises the assertion. A negative one means not chosen
    // yet and returns quietly below.
    if (!(pPC->iRace < INT32(PC_RACE_COUNT)))
    {
        srAssertFail("pPC->iRace < PC_RACE_COUNT", __FILE__, __LINE__, nullptr);
        return;
    }
    if (!RaceChosen(pPC) || !ProfessionChosen(pPC) || !GenderChosen(pPC))
        return;
    pPC->iPortrait = gDefaultPortraits[pPC->iGender][pPC->iRace][pPC->iProfession];
}
