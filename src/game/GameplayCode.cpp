/*
 * Derives a character's figures from the attributes, skills, items and levels in its record, and
 * runs experience, level-ups, party membership and fall damage. UpdateCharacterStats drives the
 * recomputation: capacity and carried weight give the load category, which initiative, attacks and
 * armour class then read. Weight in the shared inventory is spread over the members by
 * UpdatePartyStats, so a change to one character can change the load of another. Membership
 * functions seat or release a slot in gStatus and then run the same recomputation. Experience only
 * raises a pending flag in gXStatus, which CheckPartyLevelUps later turns into announcements.
 */
#include "game/GameplayCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/GameplayTime.h"
#include "game/HealthStaminaMana.h"
#include "game/LoadSaveGame.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Experience step of the first levels, indexed by profession; CalcXPGoal scales it for the higher
// ones.
constexpr UINT32 XP_BASE[PROF_COUNT] = {1000, 1400, 1400, 1400, 1400, 1600, 1400, 1000,
                                        1000, 1000, 1200, 1200, 1600, 1200, 1200};
// Indexed by load category 0 to 4. HandBonuses also takes its to-hit load penalty from this table.
constexpr INT32 LOAD_INITIATIVE[LOAD_CATEGORY_COUNT] = {0, -1, -2, -4, -8};
// Goes into sums that are divided by 3 afterwards, so category 4 costs 40 points of tempo, not
// 120.
constexpr INT32 LOAD_ATTACK_PENALTY[LOAD_CATEGORY_COUNT] = {0, -15, -30, -60, -120};
// Chance weights of the hit locations. They must add up to 100, because CalcArmorClasses divides
// the weighted sum by 100.
constexpr INT32 LOCATION_WEIGHT[HIT_LOCATION_COUNT] = {15, 40, 30, 10, 5};
// Equipment slot whose item protects the location, in the same order as LOCATION_WEIGHT.
constexpr UINT32 LOCATION_SLOT[HIT_LOCATION_COUNT] = {0, 4, 10, 5, 11};
// Dice count, sides and bonus of a bare hand, one row per 11 points of skill. HandBonuses caps the
// row at 11, so the table needs all twelve rows.
constexpr UINT8 UNARMED_DICE[12][3] = {{1, 2, 0}, {1, 3, 0}, {2, 2, 0}, {2, 3, 0},
                                       {2, 4, 0}, {3, 3, 0}, {3, 3, 1}, {3, 3, 2},
                                       {3, 5, 0}, {4, 4, 0}, {4, 4, 2}, {4, 4, 4}};
constexpr UINT32 ABILITY_NATURAL_ARMOR = 22;
constexpr UINT32 ABILITY_BURDENED = 24;
constexpr UINT32 ABILITY_THICK_SKIN = 6;
constexpr UINT32 LEVEL_ID_LIMIT = LEVEL_STATISTICS_COUNT;

// Profession and race are checked only at their upper end, so a profession of -1 passes here;
// CalcPhysCombatExperience answers that case with 0.
bool RecordChoicesMade(const PCRecord* pPC)
{
    return pPC->iProfession < INT32(PROF_COUNT) && pPC->iRace < INT32(RACE_COUNT) &&
           pPC->iGender != -1;
}

bool ProfessionValid(const PCRecord* pPC)
{
    return pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT);
}

// Runs before anything else in the recomputation, because the experience sum and initiative read
// these levels.
void CapLevels(PCRecord* pPC)
{
    if (pPC->uiExpLevel > MAX_LEVEL)
        pPC->uiExpLevel = MAX_LEVEL;
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
        if (pPC->uiProfessionLevel[p] > MAX_LEVEL)
            pPC->uiProfessionLevel[p] = MAX_LEVEL;
}

INT32 Attr(const PCRecord* pPC, UINT32 uiAttribute)
{
    return INT32(AttributeCurrent(pPC, uiAttribute));
}

// A skill number outside the table counts as 0, which lets callers pass a hand's skill without
// checking it first.
INT32 Skill(const PCRecord* pPC, INT32 iSkill)
{
    if (iSkill < 0 || iSkill >= INT32(SKILL_COUNT))
        return 0;
    return INT32(SkillCurrent(pPC, UINT32(iSkill)));
}

// Returns null for an empty slot, a database that is not loaded or an item number outside it.
// Callers treat null as nothing held, so an item with an unknown number behaves like a bare hand.
const ItemDBRecord* HeldItemRecord(const PCItem& item)
{
    if (PCItemIsEmpty(item) || gpItemDB == nullptr || item.iItemNo < 0 ||
        UINT32(item.iItemNo) >= gXStatus.uiItemsInDatabase)
        return nullptr;
    return &gpItemDB[item.iItemNo];
}

// Subtypes that can attack only with a compatible item in the other hand; HandCombatSkill enforces
// this, and HandBonuses gives them an extra damage bonus.
bool NeedsPartner(const ItemDBRecord* pItem)
{
    UINT16 usSubtype = pItem->usSubtype;
    return usSubtype == 11 || usSubtype == 12 || usSubtype == 13 || usSubtype == 37 ||
           usSubtype == 131;
}

bool IsSubtype(const ItemDBRecord* pItem, UINT16 usSubtype)
{
    return pItem != nullptr && pItem->usSubtype == usSubtype;
}

// Keeps the load tables from being read out of range: a bad category counts as 0.
UINT32 LoadCategoryOf(const PCRecord* pPC)
{
    return pPC->uiLoadCategory < LOAD_CATEGORY_COUNT ? pPC->uiLoadCategory : 0;
}

// Reports a category outside the tables and returns false. Callers must then skip the lookup or go
// through LoadCategoryOf.
bool LoadCategoryValid(const PCRecord* pPC, const char* zMessage)
{
    if (pPC->uiLoadCategory < LOAD_CATEGORY_COUNT)
        return true;
    srAssertFail(zMessage, __FILE__, __LINE__, zMessage);
    return false;
}

// Sets the hand's weapon skill, combat skill and a first verdict on fCanAttack. Hand h is
// equipment slot 6 + h, so the two hands are slots 6 and 7. SecondHandLimits may still withdraw
// the verdict for hand 1.
void HandCombatSkill(PCRecord* pPC, UINT32 h)
{
    HandRecord& hand = pPC->Hand[h];
    const PCItem& item = pPC->EquippedItem[6 + h];
    const PCItem& other = pPC->EquippedItem[6 + (1 - h)];
    const ItemDBRecord* pItem = HeldItemRecord(item);
    hand.iWeaponSkill = pItem != nullptr ? pItem->bSkill : EMPTY_HAND_SKILL;
    hand.fCanAttack = 1;
    INT32 s = hand.iWeaponSkill;
    // Skills 0 to 6 and the bare hand fight close, 7 to 9 are missile skills, and any other skill
    // leaves the hand unable to attack.
    if ((s >= 0 && s <= 6) || s == EMPTY_HAND_SKILL)
    {
        hand.iCombatSkill = COMBAT_SKILL_CLOSE;
    }
    else if (s >= 7 && s <= 9)
    {
        hand.iCombatSkill = COMBAT_SKILL_MISSILE;
        if (pItem != nullptr && NeedsPartner(pItem) &&
            (PCItemIsEmpty(other) || !CompatiblePartnerItems(item.iItemNo, other.iItemNo)))
            hand.fCanAttack = 0;
        // Items of this kind attack from their own charges, so with none left the hand is out.
        if (pItem != nullptr && pItem->ubMultiKind == 4 && item.ubCharges == 0)
            hand.fCanAttack = 0;
    }
    else
    {
        hand.iCombatSkill = -1;
        hand.fCanAttack = 0;
        // Only the primary hand is reported, since the second may properly hold something that is
        // not a weapon, such as a shield or ammunition.
        if (h == 0)
            DEBUG_MSG(FormatString(
                "CalcAttacks: ERROR - Primary hand can't attack, its skill being %d", s));
    }
}

// Compares the two hands, so HandCombatSkill must have run for both. The second hand drops out
// when it fights with another combat skill than the first, holds a shield or ammunition, or stands
// beside a first-hand item of subtype 131. An empty second hand strikes only when the first is
// empty too.
void SecondHandLimits(PCRecord* pPC)
{
    HandRecord& hand = pPC->Hand[1];
    const HandRecord& first = pPC->Hand[0];
    const ItemDBRecord* pFirstItem = HeldItemRecord(pPC->EquippedItem[6]);
    if (hand.iCombatSkill != first.iCombatSkill || hand.uiHolds == HOLDS_SHIELD ||
        hand.uiHolds == HOLDS_AMMO || IsSubtype(pFirstItem, 131) ||
        (hand.uiHolds == HOLDS_NOTHING && first.uiHolds != HOLDS_NOTHING))
        hand.fCanAttack = 0;
}

// Rating, to-hit base, attacks and swings of a hand that can attack.
void HandAttackFigures(PCRecord* pPC, UINT32 h, INT32 iExperience)
{
    HandRecord& hand = pPC->Hand[h];
    const HandRecord& other = pPC->Hand[1 - h];
    const ItemDBRecord* pItem = HeldItemRecord(pPC->EquippedItem[6 + h]);
    // The weapon skill counts twice and the combat skill once. With skills 60 and 40 this gives
    // 160 * 2 / 3 = 106, and the division below makes it 53 for a lone weapon.
    UINT32 uiRating =
        UINT32(2 * Skill(pPC, hand.iWeaponSkill) + Skill(pPC, hand.iCombatSkill)) * 2 / 3;
    UINT32 uiDivisor = 20;
    // An armed, usable other hand adds half its skill but raises the divisor. With 50 in the other
    // weapon and 30 in skill 18, the 106 becomes 161 and the divisor 35, so the rating falls from
    // 53 to 46.
    if (other.uiHolds == HOLDS_WEAPON && other.fCanAttack)
    {
        uiDivisor = 25;
        uiRating += UINT32(Skill(pPC, other.iWeaponSkill)) / 2;
    }
    if (pPC->fDualWield)
    {
        uiDivisor += 10;
        uiRating += UINT32(Skill(pPC, 18));
    }
    hand.uiSkillRating = uiRating * 10 / uiDivisor;
    INT32 iRating = INT32(hand.uiSkillRating);

    // A bad category is only reported here; the calculation goes on with category 0.
    LoadCategoryValid(pPC, "CalcAttacks: ERROR - Invalid load category");
    INT32 iLoad = LOAD_ATTACK_PENALTY[LoadCategoryOf(pPC)];
    if (hand.iWeaponSkill == 7)
        iLoad /= 2;
    INT32 iDual = 0;
    // Skill 18 reduces the cost of fighting with two weapons but cannot remove the fixed part. At
    // skill 40 the first hand pays 15 + 10 = 25 and the second 15 + 20 = 35.
    if (pPC->fDualWield)
        iDual = -((100 - Skill(pPC, 18)) / 4) - (h == 0 ? 10 : 20);

    // With attribute 4 at 60, rating 53, experience 20 and one weapon: (30 + 106 + 20) / 3 + 60 =
    // 112.
    INT32 iToHitBase = (iDual + Attr(pPC, 4) / 2 + 2 * iRating + iExperience) / 3 + 60;
    INT32 iSlot = PartyBlockSlot(pPC);
    // Halves the base for one particular recruited character while fact 68 is not set. The slot is
    // tested before XChar is indexed, because the record need not belong to the party block.
    if (pPC->iRace == 15 && iSlot >= 0 && pPC->fInParty &&
        NPCDatabaseId(gStatus.XChar[iSlot].iNPCIndex) == NPC_KX42A && !CheckFact(68))
        iToHitBase /= 2;
    hand.iToHitBase = iToHitBase;

    // With rating 53, attributes 4 and 5 at 60, experience 20 and no load, the tempo is 133 / 3 =
    // 44, one attack. The second hand needs 75 for its second attack and never gets a third.
    INT32 iTempo = (iRating + (Attr(pPC, 4) + Attr(pPC, 5)) / 2 + iDual + iExperience + iLoad) / 3;
    if (h == 0)
        hand.uiAttacks = iTempo < 50 ? 1 : iTempo < 100 ? 2 : 3;
    else
        hand.uiAttacks = iTempo < 75 ? 1 : 2;

    INT32 iSpeed =
        (Attr(pPC, 5) + 10 * hand.iInitiativeBonus + iRating + iDual + iExperience + iLoad) / 3;
    hand.uiSwings = iSpeed < 67 ? 1 : iSpeed < 100 ? 2 : 3;
    // This subtype always makes a single swing, whatever the speed.
    if (IsSubtype(pItem, 144))
        hand.uiSwings = 1;
}

// Fills the bonuses for both hands, including one that cannot attack. They are rebuilt from zero,
// so repeated calls do not add up.
void HandBonuses(PCRecord* pPC, UINT32 h)
{
    HandRecord& hand = pPC->Hand[h];
    const PCItem& item = pPC->EquippedItem[6 + h];
    const ItemDBRecord* pItem = HeldItemRecord(item);
    const ItemDBRecord* pOther = HeldItemRecord(pPC->EquippedItem[6 + (1 - h)]);
    hand.iInitiativeBonus = 0;
    hand.iToHitBonus = 0;
    hand.iToHitBonus2 = 0;
    hand.iDamageBonus = 0;
    if (pItem != nullptr)
    {
        hand.iInitiativeBonus = pItem->bInitiativeModifier;
        hand.iToHitBonus = pItem->bToHitModifier;
        // Ammunition in the other hand passes its own to-hit modifier on to the weapon.
        if (pOther != nullptr && pPC->Hand[1 - h].uiHolds == HOLDS_AMMO)
            hand.iToHitBonus += pOther->bToHitModifier;
        if (NeedsPartner(pItem))
            hand.iDamageBonus = 10 * pItem->Damage.sBonus;
    }
    else
    {
        INT32 iSkill = Skill(pPC, hand.iWeaponSkill);
        // Reads the rating that HandAttackFigures has just stored, which is why CalcAttacks calls
        // this function after it.
        hand.iInitiativeBonus = INT32(hand.uiSkillRating / 10);
        hand.usAttackModes = iSkill >= 5 ? 0x60 : 0x20;
        // Skill 50 selects row 4, two four-sided dice, and the first hand adds 2 to the result.
        // Skills of 121 and above all use the last row.
        const UINT8* pDice = UNARMED_DICE[std::min(iSkill / 11, 11)];
        InitDice(&hand.UnarmedDamage, pDice[0], pDice[1], INT16(pDice[2] + (h == 0 ? 2 : 0)));
        std::memset(hand.ubSpecialChance, 0, sizeof(hand.ubSpecialChance));
        // Grows by one for every 5 points of attribute 0 above 50, so 75 gives 5.
        if (Attr(pPC, 0) >= 50)
            hand.ubSpecialChance[6] = UINT8((Attr(pPC, 0) - 50) / 5);
    }

    // Items of these subtypes take no bonus or penalty from attribute 0; a bare hand always does.
    bool fSkipStrength = pItem != nullptr &&
                         (IsSubtype(pItem, 104) || IsSubtype(pItem, 110) || IsSubtype(pItem, 114) ||
                          IsSubtype(pItem, 131) || IsSubtype(pItem, 144));
    if (!fSkipStrength)
    {
        // The effect of attribute 0 is halved for an item whose attack modes all lie within 0x190.
        // The second hand halves a bonus again, but not a penalty. At 80 with d = 1, the first
        // hand gets +3 to hit and +60 damage, the second +1 and +30; at 30 both lose 2 and 20.
        INT32 d = (pItem == nullptr || (pItem->usAttackModes & ~0x190) != 0) ? 1 : 2;
        INT32 iFactor = d * (h == 0 ? 1 : 2);
        INT32 a = Attr(pPC, 0);
        if (a > 50)
        {
            hand.iToHitBonus += (a - 50) / (10 * iFactor);
            hand.iDamageBonus += (2 * a - 100) / iFactor;
        }
        else if (a < 50)
        {
            hand.iToHitBonus -= (50 - a) / (10 * d);
            hand.iDamageBonus -= (50 - a) / d;
        }
    }
    INT32 a4 = Attr(pPC, 4);
    if (a4 > 50)
        hand.iToHitBonus += (a4 - 50) / 10;
    else if (a4 < 50)
        hand.iToHitBonus -= (50 - a4) / 10;
    // Attribute 6 has a wide neutral band: 30 to 70 changes nothing, while 90 gives +2 and 10
    // gives -2.
    INT32 a6 = Attr(pPC, 6);
    if (a6 > 70)
        hand.iToHitBonus += (a6 - 70) / 10;
    else if (a6 < 30)
        hand.iToHitBonus -= (30 - a6) / 10;

    // The second hand suffers half as much again: category 4 costs it 12 instead of 8. Skill 7
    // then halves the result, to 6.
    INT32 iLoad = LOAD_INITIATIVE[LoadCategoryOf(pPC)];
    if (h == 1)
        iLoad = iLoad * 3 / 2;
    if (hand.iWeaponSkill == 7)
        iLoad /= 2;
    hand.iToHitBonus += iLoad;
    // A usable skill is worth at least 1, and skill 45 gives 45 / 20 + 1 = 3.
    if (SkillUsable(pPC, 40) && hand.iCombatSkill == COMBAT_SKILL_MISSILE)
        hand.iToHitBonus += Skill(pPC, 40) / 20 + 1;
    if (SkillUsable(pPC, 34) && hand.iCombatSkill == COMBAT_SKILL_CLOSE)
        hand.iToHitBonus += Skill(pPC, 34) / 20 + 1;
}

bool fCHAR_NPC(UINT32 uiSlot)
{
    return CharIsNPC(INT32(uiSlot));
}

// Decides who earns experience and can level up. The test relies on conditions being ordered, with
// dead and everything worse at the top.
bool SlotAliveAndHealthy(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    return CharOccupied(iSlot) && pPC != nullptr && pPC->uiHP > 0 &&
           pPC->uiWorstCondition < WORST_CONDITION_DEAD;
}

// Adds up every source in a signed 64-bit sum, because modifiers may be negative, and stops at 0
// before storing into the unsigned field. Attribute 3 at 70 with the absorption ability gives 7,
// and skill 37 at 40 adds 15.
void RecalcDamageAbsorption(PCRecord* pPC)
{
    INT64 iAbsorption = 0;
    if (CharHasAbility(pPC, ABILITY_DAMAGE_ABSORPTION))
        iAbsorption += Attr(pPC, 3) / 10;
    if (CharHasAbility(pPC, ABILITY_THICK_SKIN))
        iAbsorption += INT64(ScaleByClassLevel(pPC, ABILITY_THICK_SKIN, 15.0f));
    if (SkillUsable(pPC, 37))
        iAbsorption += Skill(pPC, 37) / 4 + 5;
    iAbsorption += TotalModifierValue(pPC, 6);
    pPC->uiDamageAbsorption = UINT32(std::max<INT64>(iAbsorption, 0));
}

void SpeakOverloaded(PCRecord* pPC)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    if (iSlot < 0)
        return;
    // Elsewhere than the review screen the quote system picks its own kind.
    INT32 iQuote = CurrentScreenId() == SCREEN_CHARACTER_REVIEW ? INT32(QUOTE_OVERLOADED) : -1;
    GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], iQuote, 0, 0, QUOTE_VOLUME_FULL);
}

// The item count is limited to the array size, and the 64-bit sum is clamped rather than wrapped.
UINT32 PartyInventoryWeight()
{
    UINT64 uiWeight = 0;
    UINT32 uiCount = std::min(+gStatus.uiPartyItemCount, PARTY_INVENTORY_SIZE);
    for (UINT32 i = 0; i < uiCount; ++i)
        if (!PCItemIsEmpty(gStatus.PartyItem[i]))
            uiWeight += ItemStackWeight(&gStatus.PartyItem[i]);
    return UINT32(std::min<UINT64>(uiWeight, 0xFFFFFFFFu));
}

// Free capacity in percent, negative for an overloaded character. Using a percentage lets
// UpdatePartyStats compare strong and weak members fairly: 500 free of 2000 is 25.
double FreeShare(const PCRecord* pPC, INT64 iFree)
{
    return pPC->uiCarryCapacity == 0 ? 0.0 : double(iFree) * 100.0 / pPC->uiCarryCapacity;
}

// iPartyOrder is indexed by colour and holds the slot using it, or -1 when the colour is free.
// Returns the lowest free colour, or -1 when all are taken; FreeColourOf gives it back.
INT32 TakeFreeColour(INT32 iSlot)
{
    for (INT32 c = 0; c < INT32(MAX_CHARS); ++c)
        if (gStatus.iPartyOrder[c] == -1)
        {
            gStatus.iPartyOrder[c] = iSlot;
            return c;
        }
    return -1;
}

void FreeColourOf(INT32 iSlot)
{
    for (INT32& iEntry : gStatus.iPartyOrder)
        if (iEntry == iSlot)
            iEntry = -1;
}

void MembershipChanged()
{
    if (CurrentScreenId() == SCREEN_MAIN_GAME)
        GetMainScreenServices().MGSUpdatePortraitRegions();
}

// Copies a record into a slot and sets up the slot around it.
void SeatCharacter(INT32 iSlot, const PCRecord* pRecord, INT32 iNPCIndex)
{
    PCRecord* pPC = &gStatus.Char[iSlot];
    // Overwrites the whole slot, so fInParty has to be set after it. The XChar record is likewise
    // reset before it is filled in.
    std::memmove(pPC, pRecord, sizeof(PCRecord));
    pPC->fInParty = 1;
    ResetXCharRecord(iSlot);
    ResetRPCRecord(iSlot);
    XCharRecord* pXChar = &gStatus.XChar[iSlot];
    pXChar->fOccupied = 1;
    pXChar->iNPCIndex = iNPCIndex;
    pXChar->iColour = TakeFreeColour(iSlot);
    GetCombatServices().SetCharFormationPosition(iSlot);
    gStatus.Formation.SlotEntry[iSlot].bPrevQuadrant = -1;
    // Must stay in step with RemoveCharacterFromParty: the total goes up together with exactly one
    // of the two counts, chosen by whether there is an NPC index.
    ++gStatus.uiCharsInParty;
    if (iNPCIndex == -1)
        ++gStatus.uiPCsInParty;
    else
        ++gStatus.uiNPCsInParty;
}

// The price is held against the gold at hand, so a party that is short ends at 0 instead of
// wrapping around.
void BuyStartingItems(PCRecord* pPC)
{
    const UINT32 uiValue = StartingItemsValue(pPC);
    const UINT32 uiGold = gStatus.uiPartyGold;
    SR_ASSERT(uiValue <= gStatus.uiPartyGold);
    gStatus.uiPartyGold = uiGold - std::min(uiValue, uiGold);
    ChargenGiveStartingItems(pPC);
}

UINT32 CountedDown(UINT32 uiCount)
{
    return uiCount > 0 ? uiCount - 1 : 0;
}
} // namespace

// ---- the recomputation --------------------------------------------------------

void UpdateCharacterStats(PCRecord* pPC)
{
    // Recomputes every derived figure of one record; call it after any change to attributes,
    // items, levels or modifiers. A null record, or one whose basic choices are unfinished, is
    // left untouched.
    if (pPC == nullptr || !RecordChoicesMade(pPC))
        return;
    CapLevels(pPC);
    RecalcCharAttributes(pPC);
    RecalcCharSkills(pPC);
    RecalcCharMaxHP(pPC);
    RecalcCharStamina(pPC);
    RecalcCharSpellPoints(pPC);
    CalcArmorClasses(pPC);
    ComputeRegenRates(pPC);
    RecalcDamageAbsorption(pPC);
    GetCombatServices().RecalcCharResistances(pPC);

    // Capacity comes before weight, since CalcCarriedWeight compares the new weight with it to
    // detect an overload. Both calls must run, so their results are stored rather than joined in
    // one condition that could skip the second.
    bool fCapacityChanged = RecalcCarryCapacity(pPC);
    bool fWeightChanged = CalcCarriedWeight(pPC);
    if (!gStatus.fGameStarted)
        pPC->uiPartyLoadShare = 0;
    else if (fCapacityChanged || fWeightChanged)
        UpdatePartyStats();
    // Repeated here even after UpdatePartyStats, because that call is skipped when nothing changed
    // and returns early during combat, while this record still needs a total matching its new
    // weight.
    pPC->uiTotalLoad = pPC->uiCarriedWeight + pPC->uiPartyLoadShare;
    pPC->uiLoadCategory = LoadCategoryFor(pPC->uiTotalLoad, pPC->uiCarryCapacity);

    CalcInitiative(pPC);
    CalcAttacks(pPC);
    // Armour class is computed a second time because its load penalty reads the category set just
    // above.
    CalcArmorClasses(pPC);
    INT32 iSlot = PartyBlockSlot(pPC);
    if (pPC->fInParty && iSlot >= 0 && CurrentScreenId() != SCREEN_CHARACTER_GENERATION)
        GetInterfaceServices().FlagCharDisplayDirty(iSlot);
}

// Percentages are whole numbers, rounded down: 1300 of 2000 is 65, category 1. A load slightly
// over capacity therefore still counts as 100: with 2000, category 4 begins at 2020.
UINT32 LoadCategoryFor(UINT32 uiTotalLoad, UINT32 uiCapacity)
{
    // No capacity at all: any load is too much, none is nothing.
    if (uiCapacity == 0)
        return uiTotalLoad == 0 ? 0 : 4;
    UINT64 uiPercent = UINT64(uiTotalLoad) * 100 / uiCapacity;
    if (uiPercent < 50)
        return 0;
    if (uiPercent < 70)
        return 1;
    if (uiPercent < 85)
        return 2;
    if (uiPercent <= 100)
        return 3;
    return 4;
}

// Attribute 0 at 60 and attribute 3 at 50 give 1440 + 600 = 2040, or 1360 with the burdened
// ability. Returns whether the value changed, so the caller knows when to share out the party load
// again.
bool RecalcCarryCapacity(PCRecord* pPC)
{
    UINT32 uiCapacity = 24 * AttributeCurrent(pPC, 0) + 12 * AttributeCurrent(pPC, 3);
    if (CharHasAbility(pPC, ABILITY_BURDENED))
        uiCapacity = uiCapacity * 2 / 3;
    bool fChanged = uiCapacity != pPC->uiCarryCapacity;
    pPC->uiCarryCapacity = uiCapacity;
    return fChanged;
}

// Weighs equipped and carried items and returns whether the total changed. The party inventory is
// not included; it arrives through uiPartyLoadShare.
bool CalcCarriedWeight(PCRecord* pPC)
{
    UINT64 uiWeight = 0;
    for (UINT32 s = 0; s < SLOT_COUNT; ++s)
        if (!PCItemIsEmpty(pPC->EquippedItem[s]))
            uiWeight += ItemStackWeight(&pPC->EquippedItem[s]);
    for (UINT32 s = 0; s < MAX_CARRY_ITEM_SLOTS; ++s)
        if (!PCItemIsEmpty(pPC->CarriedItem[s]))
            uiWeight += ItemStackWeight(&pPC->CarriedItem[s]);
    UINT32 uiNew = UINT32(std::min<UINT64>(uiWeight, 0xFFFFFFFFu));
    UINT32 uiOld = pPC->uiCarriedWeight;
    pPC->uiCarriedWeight = uiNew;
    // The character speaks only on crossing from below capacity to above it, so further items
    // picked up while overloaded stay silent.
    if (uiOld < pPC->uiCarryCapacity && uiNew > pPC->uiCarryCapacity)
        SpeakOverloaded(pPC);
    return uiNew != uiOld;
}

// Shares half the weight of the party inventory among the living members, one unit at a time, each
// to whoever has the largest percentage free. With 1000 free of 2000 against 400 free of 1000, the
// first takes about 200 units until both stand at 40 percent; after that it takes two for each one
// of the other. Load categories are refreshed at the end.
void UpdatePartyStats()
{
    if (!gStatus.fGameStarted || gStatus.Char == nullptr)
        return;
    // Loads are not redistributed in the middle of a fight; the flag records that it is still
    // owed.
    if (gXStatus.fCombatMode)
    {
        gXStatus.fPartyLoadUpdatePending = 1;
        return;
    }
    INT64 iFree[MAX_CHARS] = {};
    double flFree[MAX_CHARS] = {};
    bool fCandidate[MAX_CHARS] = {};
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = &gStatus.Char[iSlot];
        // Cleared for every slot, occupied or not, because the loop below only counts upwards.
        pPC->uiPartyLoadShare = 0;
        fCandidate[iSlot] = CharOccupied(iSlot) && pPC->uiWorstCondition < WORST_CONDITION_DEAD;
        iFree[iSlot] = INT64(pPC->uiCarryCapacity) - INT64(pPC->uiCarriedWeight);
        flFree[iSlot] = FreeShare(pPC, iFree[iSlot]);
    }
    UINT32 uiUnits = PartyInventoryWeight() / 2;
    for (UINT32 u = 0; u < uiUnits; ++u)
    {
        INT32 iBest = -1;
        double flBest = -999999.0;
        // The strict comparison gives a tie to the lowest slot, which keeps the result repeatable.
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
            if (fCandidate[iSlot] && flFree[iSlot] > flBest)
            {
                iBest = iSlot;
                flBest = flFree[iSlot];
            }
        if (iBest == -1)
            return;
        PCRecord* pPC = &gStatus.Char[iBest];
        ++pPC->uiPartyLoadShare;
        --iFree[iBest];
        flFree[iBest] = FreeShare(pPC, iFree[iBest]);
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!CharOccupied(iSlot))
            continue;
        PCRecord* pPC = &gStatus.Char[iSlot];
        pPC->uiTotalLoad = pPC->uiCarriedWeight + pPC->uiPartyLoadShare;
        UINT32 uiCategory = LoadCategoryFor(pPC->uiTotalLoad, pPC->uiCarryCapacity);
        // Of the inputs to these three calculations, only the category can change here, so they
        // are skipped when it stays the same. None of them calls back into this function.
        if (uiCategory != pPC->uiLoadCategory)
        {
            pPC->uiLoadCategory = uiCategory;
            CalcInitiative(pPC);
            CalcAttacks(pPC);
            CalcArmorClasses(pPC);
        }
    }
    if (CurrentScreenId() == SCREEN_MAIN_GAME && !GetMainScreenServices().MGSRedrawHeld())
        GetMainScreenServices().MGSSetDirty(0xFFFFFFFFu);
    else if (CurrentScreenId() == SCREEN_CHARACTER_REVIEW)
        GetFrontEndServices().RCSSetDirty(0x2000 | 0x100);
    gXStatus.fPartyLoadUpdatePending = 0;
}

// Attribute 6 at 60, attribute 5 at 50 and level 5 give 12 + 3 + 10 - 10 = 15, before skill 39,
// modifiers and load.
void CalcInitiative(PCRecord* pPC)
{
    INT32 iInitiative = INT32(AttributeCurrent(pPC, 6) / 5 + (pPC->uiExpLevel + 1) / 2 +
                              AttributeCurrent(pPC, 5) / 5) -
                        10;
    if (SkillUsable(pPC, 39))
        iInitiative += Skill(pPC, 39) / 10 + 1;
    iInitiative += TotalModifierValue(pPC, 0);
    if (LoadCategoryValid(pPC, "CalcInitiative: ERROR - Invalid load category"))
        iInitiative += LOAD_INITIATIVE[pPC->uiLoadCategory];
    pPC->iInitiative = iInitiative;
}

UINT32 CalcPhysCombatExperience(const PCRecord* pPC)
{
    SR_ASSERT(pPC != NULL);
    if (pPC == nullptr || pPC->iProfession == -1)
        return 0;
    const INT32 PROF_COUNT = INT32(::PROF_COUNT); // signed, for the assertion's comparison
    SR_ASSERT((pPC->iProfession >= 0) && (pPC->iProfession < PROF_COUNT));
    UINT32 uiTotal = 0;
    // All professions count, not just the current one: 5 levels in profession 2 and 3 levels in
    // profession 8 give 20 + 9 = 29.
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
        uiTotal += pPC->uiProfessionLevel[p] * (p <= 6 ? 4 : p <= 9 ? 3 : 2);
    return uiTotal;
}

// The order matters: both hands are classified first, then the second is limited by the first, and
// only then is it known whether two weapons are in use. The attack figures depend on that flag.
void CalcAttacks(PCRecord* pPC)
{
    for (UINT32 h = 0; h < HAND_COUNT; ++h)
    {
        SetHandType(pPC, 6 + h);
        HandCombatSkill(pPC, h);
    }
    SecondHandLimits(pPC);
    pPC->fDualWield = pPC->Hand[0].uiHolds == HOLDS_WEAPON &&
                              pPC->Hand[1].uiHolds == HOLDS_WEAPON && pPC->Hand[0].fCanAttack &&
                              pPC->Hand[1].fCanAttack
                          ? 1
                          : 0;
    INT32 iExperience = INT32(CalcPhysCombatExperience(pPC));
    for (UINT32 h = 0; h < HAND_COUNT; ++h)
        if (pPC->Hand[h].fCanAttack)
            HandAttackFigures(pPC, h, iExperience);
    for (UINT32 h = 0; h < HAND_COUNT; ++h)
        HandBonuses(pPC, h);
}

// Collects the armour components in c, sums them into a base, and adds each location's own item to
// get its armour class. The overall value is the average weighted by LOCATION_WEIGHT.
void CalcArmorClasses(PCRecord* pPC)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    bool fDefending =
        gXStatus.fCombatMode && iSlot >= 0 && GetCombatServices().CharDefending(iSlot);
    // Copied whole into iACComponent below, so its size must match that field. Component 12 stays
    // 0.
    INT32 c[13] = {};
    for (UINT32 s : {1u, 2u, 3u, 6u, 7u})
    {
        const ItemDBRecord* pItem = HeldItemRecord(pPC->EquippedItem[s]);
        // Items of type 5 get a component of their own because skill 6 can raise it further down.
        if (pItem != nullptr)
            c[pItem->ubType == 5 ? 3 : 4] += pItem->bArmorModifier;
    }
    // For the dead only the components from items count; skills, modifiers and load add nothing.
    if (pPC->uiWorstCondition < WORST_CONDITION_DEAD)
    {
        if (CharHasAbility(pPC, ABILITY_NATURAL_ARMOR))
            c[0] += 2;
        INT32 a5 = Attr(pPC, 5);
        // Each comparison is worth one point: 95 gives +2, 15 gives -1 and 5 gives -2.
        c[1] += (a5 >= 80) + (a5 >= 90) - (a5 < 20) - (a5 < 10);
        c[2] += Skill(pPC, 11) / 10;
        if (SkillUsable(pPC, 38))
            c[11] += Skill(pPC, 38) / 20 + 1;
        if (c[3] > 0)
        {
            // The item limits how much skill 6 can add. With skill 60 and a value of 4, the rise
            // is 2, or 4 while defending, where both the skill's share and the limit are higher.
            INT32 iRise = fDefending ? std::min(Skill(pPC, 6) / 15, c[3] * 3 / 2)
                                     : std::min(Skill(pPC, 6) / 25, c[3]);
            c[3] += iRise;
        }
        c[5] += TotalModifierValue(pPC, 4);
        c[8] += TotalModifierValue(pPC, 75);
        if (fDefending)
            c[10] += 2;
        UINT32 uiLoad = pPC->uiLoadCategory;
        c[7] -= uiLoad == 2 ? 1 : uiLoad == 3 ? 2 : uiLoad == 4 ? 4 : 0;
        c[9] -= INT32(LoadCategoryPenalty(pPC->uiFatigueLevel)) / 10;
        c[6] += TotalModifierValue(pPC, 5);
    }
    INT32 iBase = 0;
    for (UINT32 i = 0; i < 12; ++i)
        if (i != 6)
            iBase += c[i];
    // Any nonzero value of modifier 69 holds the base at -5 or worse.
    if (TotalModifierValue(pPC, 69) != 0 && iBase > -5)
        iBase = -5;
    std::memcpy(pPC->iACComponent, c, sizeof(c));
    pPC->iArmorClassBase = iBase;
    INT64 iSum = 0;
    for (UINT32 j = 0; j < HIT_LOCATION_COUNT; ++j)
    {
        const ItemDBRecord* pItem = HeldItemRecord(pPC->EquippedItem[LOCATION_SLOT[j]]);
        INT32 iLocation = iBase + c[6] + (pItem != nullptr ? pItem->bArmorModifier : 0);
        pPC->iLocationAC[j] = iLocation;
        iSum += INT64(LOCATION_WEIGHT[j]) * iLocation;
    }
    // Rounds to the nearest whole number for both signs: a sum of 250 gives 3 and -250 gives -3,
    // where plain division would give 2 and -2.
    pPC->iArmorClass = INT32(iSum >= 0 ? (iSum + 50) / 100 : (iSum - 50) / 100);
}

void CharStatCategory(PCRecord* pPC)
{
    if (!ProfessionValid(pPC))
        return;
    UINT32 uiLevel = pPC->uiProfessionLevel[pPC->iProfession];
    // Levels in debt do not count towards the title, and the debt applies only to the first
    // profession.
    if (pPC->iProfession == pPC->iFirstProfession)
        uiLevel -= pPC->uiDebtLevel;
    UINT32 uiIndex = uiLevel <= 1    ? uiLevel
                     : uiLevel <= 3  ? 2
                     : uiLevel <= 6  ? 3
                     : uiLevel <= 10 ? 4
                     : uiLevel <= 15 ? 5
                     : uiLevel <= 21 ? 6
                     : uiLevel <= 27 ? 7
                                     : 8;
    pPC->uiTitleIndex = uiIndex;
}

UINT32 TitleTextNumber(INT32 iProfession, UINT32 uiTitleIndex)
{
    // Indexes 2..8 of each profession; 0 and 1 are the same for all.
    static const UINT16 TITLE_TEXTS[PROF_COUNT][TITLE_COUNT - 2] = {
        {952, 953, 954, 955, 956, 957, 958},        {959, 960, 961, 962, 963, 964, 965},
        {966, 953, 967, 962, 968, 969, 970},        {971, 972, 973, 974, 975, 976, 977},
        {978, 979, 980, 981, 982, 957, 983},        {984, 985, 986, 987, 988, 989, 990},
        {1017, 991, 992, 993, 988, 994, 995},       {996, 997, 998, 999, 1000, 1001, 1002},
        {1003, 1004, 1005, 1006, 1007, 1008, 1009}, {1010, 1011, 1012, 1013, 1014, 1015, 1016},
        {1017, 1018, 1019, 1020, 1021, 1022, 1023}, {1024, 1025, 1026, 1027, 1028, 1029, 1030},
        {1031, 1032, 1033, 1034, 1035, 1036, 1037}, {1038, 1039, 1040, 1041, 1042, 1043, 1044},
        {1045, 1046, 1047, 1048, 1049, 1050, 1051},
    };
    // Tested before the profession, so the two common titles also work for a record without one.
    if (uiTitleIndex < 2)
        return FIRST_TITLE_TEXT + uiTitleIndex;
    // 0 means no title; CharTitleText turns it into an empty string.
    if (iProfession < 0 || iProfession >= INT32(PROF_COUNT) || uiTitleIndex >= TITLE_COUNT)
        return 0;
    return TITLE_TEXTS[iProfession][uiTitleIndex - 2];
}

const char16_t* CharTitleText(const PCRecord* pPC)
{
    const UINT32 uiText = TitleTextNumber(pPC->iProfession, pPC->uiTitleIndex);
    return uiText == 0 ? u"" : GameTextOrEmpty(uiText);
}

// ---- experience and levels ------------------------------------------------------

UINT32 CountActivePartyMembers()
{
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (SlotAliveAndHealthy(iSlot))
            ++uiCount;
    return uiCount;
}

bool AnyPartyMemberActive()
{
    return CountActivePartyMembers() > 0;
}

// Adds experience to one character, stopping at the field's maximum. The level-up itself is left
// to CheckPartyLevelUps.
void AddCharExperience(PCRecord* pPC, UINT32 uiAmount)
{
    if (pPC == nullptr || uiAmount == 0)
        return;
    UINT32 uiExperience = pPC->uiExperience;
    pPC->uiExperience =
        uiExperience > 0xFFFFFFFFu - uiAmount ? 0xFFFFFFFFu : uiExperience + uiAmount;
    INT32 iLevel = gStatus.iCurrentLevel;
    if (iLevel >= 0 && UINT32(iLevel) < LEVEL_ID_LIMIT)
    {
        // The level's total grows once per receiving character, so 100 points for three members
        // add 300. A sum that would overflow leaves it unchanged.
        UINT32 uiGained = gStatus.LevelStats[iLevel].uiExperienceGained;
        if (uiGained <= 0xFFFFFFFFu - uiAmount)
            gStatus.LevelStats[iLevel].uiExperienceGained = uiGained + uiAmount;
    }
    gXStatus.fLevelUpCheckPending = 1;
}

// Every active member receives the full amount; it is not divided among them. The message is
// queued even when nobody qualifies.
void AddPartyExperience(UINT32 uiAmount, UINT32 uiKind)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (SlotAliveAndHealthy(iSlot))
            AddCharExperience(PartyPC(iSlot), uiAmount);
    WideString text = FormatToWideString(GameTextOrEmpty(uiKind != 0 ? 561 : 562), uiAmount);
    UINT32 uiRecord[2] = {uiAmount, uiKind};
    GetConversationServices().QueueScriptAction(STORY_EVENT_EXPERIENCE, text.c_str(), uiRecord,
                                                sizeof(uiRecord));
}

void CalcXPGoal(PCRecord* pPC)
{
    SR_ASSERT(pPC != NULL);
    if (pPC == nullptr)
        return;
    SR_ASSERT(pPC->uiExpLevel > 0);
    const INT32 PROF_COUNT = INT32(::PROF_COUNT); // signed, for the assertion's comparison
    SR_ASSERT((pPC->iProfession >= 0) && (pPC->iProfession < PROF_COUNT));
    // Still needed after the assertion: XP_BASE must not be read with a bad index. The old goal is
    // left as it was.
    if (!ProfessionValid(pPC))
    {
        if (pPC->iProfession >= INT32(PROF_COUNT))
            DEBUG_MSG("CalcXPGoal: ERROR - Invalid profession");
        return;
    }
    // 64-bit steps, the goal clamped to its field: the high levels' steps
    // pass 2^32 / 12 and would wrap in 32 bits.
    const UINT64 ullFieldMax = std::numeric_limits<UINT32>::max();
    const UINT32 uiLevel = pPC->uiExpLevel;
    UINT64 ullStep = XP_BASE[pPC->iProfession];
    // The step doubles per level from 2 to 10 and grows by a fifth from 11 on. With a base of
    // 1000, levels 1 and 2 need 1000, level 3 needs 2000, level 10 needs 256000 and level 11 needs
    // 307200.
    if (uiLevel >= 2 && uiLevel <= 10)
        ullStep <<= (uiLevel - 2);
    else if (uiLevel >= 11)
    {
        ullStep *= 256;
        for (UINT32 i = 0; i < uiLevel - 10 && ullStep <= ullFieldMax; ++i)
            ullStep = ullStep * 12 / 10;
    }
    // The goal is total experience, not the amount still missing, so it starts from the total at
    // which this level began.
    pPC->uiExpGoal = static_cast<UINT32>(std::min(pPC->uiExpLevelStart + ullStep, ullFieldMax));
}

// Climbs from level 1, since each level starts at the goal of the one before. With a base of 1000,
// level 3 begins at 2000 experience and aims for 4000. The profession must be valid, or CalcXPGoal
// leaves the goal unset; a level of 0 or 1 gives level 1.
void SetCharacterLevel(PCRecord* pPC, UINT32 uiLevel)
{
    pPC->uiExpLevel = 1;
    pPC->uiExpLevelStart = 0;
    CalcXPGoal(pPC);
    while (pPC->uiExpLevel < uiLevel)
    {
        ++pPC->uiExpLevel;
        pPC->uiExpLevelStart = pPC->uiExpGoal;
        CalcXPGoal(pPC);
    }
    pPC->uiExperience = pPC->uiExpLevelStart;
}

bool CharCounterReached(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    return SlotAliveAndHealthy(iSlot) && pPC->uiExperience >= pPC->uiExpGoal;
}

void CheckPartyLevelUps()
{
    // Returns before the pending flag is cleared, so an owed check survives until level-ups are
    // allowed again.
    if (gStatus.fLevelUpsStopped || GetLevelServices().GetLevelRegion(gStatus.iCurrentLevel) == 14)
        return;
    // Cleared first and raised again below for anyone who still has a level to take, so the check
    // stays pending until it is used.
    gXStatus.fLevelUpCheckPending = 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        RPCRecord& rpc = gXStatus.RPC[iSlot];
        XCharRecord* pXChar = PartyXChar(iSlot);
        PCRecord* pPC = PartyPC(iSlot);
        if (pPC == nullptr)
            continue;
        if (CharCounterReached(iSlot))
        {
            gXStatus.fLevelUpCheckPending = 1;
            // Announces a level once; later checks find the flag set and stay quiet.
            if (!rpc.fLevelUpAvailable)
            {
                rpc.fLevelUpAvailable = 1;
                if (!pXChar->fLevelUpQuiet)
                {
                    // The zeroed buffer supplies the terminator, so the name field must hold no
                    // more than ten characters.
                    char16_t wzName[11] = {};
                    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
                    const char16_t wzOpen[] = {u' ', MESSAGE_SPAN_OPEN,
                                               PartyColourPaletteCode(pXChar->iColour), u' ', 0};
                    const char16_t wzClose[] = {u' ', MESSAGE_SPAN_CLOSE, u' ', 0};
                    WideString text = FormatToWideString(u"%s%s%s%s", wzOpen, wzName, wzClose,
                                                         GameTextOrEmpty(1907));
                    if (text.size() > 1023)
                        text.resize(1023);
                    INT32 iRecord = iSlot;
                    GetConversationServices().QueueScriptAction(STORY_EVENT_LEVEL_UP, text.c_str(),
                                                                &iRecord, sizeof(iRecord));
                    GetConversationServices().QueueScriptCommandData(
                        SCRIPT_COMMAND_LEVEL_UP, nullptr, &iRecord, sizeof(iRecord));
                }
            }
        }
        else if (pPC->uiHP > 0)
        {
            if (rpc.fLevelUpAvailable)
                GetInterfaceServices().FlagCharDisplayDirty(iSlot);
            rpc.fLevelUpAvailable = 0;
            pXChar->fLevelUpQuiet = 0;
        }
        if (CurrentScreenId() == SCREEN_MAIN_GAME)
            GetMainScreenServices().MGSRefreshPortraits();
    }
}

void FlagPartyLost()
{
    gStatus.fPartyLost = 1;
    SendFrameTimerEvent(FRAME_TIMER_DEACTIVATED);
}

UINT32 MeanPartyLevel()
{
    // Whole-number mean over all occupied slots, 0 for an empty party. AveragePartyLevel differs:
    // it skips slots 0 and 1, keeps the fraction and answers 1 when there is nobody.
    UINT64 uiSum = 0;
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
        {
            uiSum += PartyPC(iSlot)->uiExpLevel;
            ++uiCount;
        }
    return uiCount == 0 ? 0 : UINT32(uiSum / uiCount);
}

float AveragePartyLevel()
{
    double flSum = 0.0;
    UINT32 uiCount = 0;
    for (INT32 iSlot = 2; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
        {
            flSum += PartyPC(iSlot)->uiExpLevel;
            ++uiCount;
        }
    return uiCount == 0 ? 1.0f : float(flSum / uiCount);
}

// ---- party membership -------------------------------------------------------------

INT32 FirstFreePartySlot(INT32 iFirst, INT32 iLimit)
{
    // Searches from iFirst up to but not including iLimit, clamped to the party block.
    for (INT32 iSlot = std::max(iFirst, 0); iSlot < std::min(iLimit, INT32(MAX_CHARS)); ++iSlot)
        if (!CharOccupied(iSlot))
            return iSlot;
    return -1;
}

INT32 AddCharacterToParty(const PCRecord* pRecord, INT32 iNPCIndex)
{
    if (pRecord == nullptr || gStatus.Char == nullptr || gStatus.XChar == nullptr)
        return -1;
    // Slots 0 and 1 are for recruited characters, 2 to 7 for the player's own, so one group can be
    // full while the other still has room.
    INT32 iSlot = iNPCIndex == -1 ? FirstFreePartySlot(2, 8) : FirstFreePartySlot(0, 2);
    if (iSlot == -1)
        return -1;
    SeatCharacter(iSlot, pRecord, iNPCIndex);
    if (gStatus.fGameStarted)
        GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(592));
    PCRecord* pPC = &gStatus.Char[iSlot];
    // Modifiers come first, because the recomputation reads their totals.
    RebuildTotalMods(pPC);
    UpdateCharacterStats(pPC);
    MembershipChanged();
    return iSlot;
}

// Releases a slot and its place in the counts, formation and colours. Returns false if the slot is
// empty or the character could not be saved; in the latter case the member stays in the party.
bool RemoveCharacterFromParty(INT32 iSlot, bool fSaveCharData)
{
    UINT32 uiSlot = UINT32(iSlot);
    SR_ASSERT(!fSaveCharData || fCHAR_NPC(uiSlot));
    PCRecord* pPC = PartyPC(iSlot);
    XCharRecord* pXChar = PartyXChar(iSlot);
    if (pPC == nullptr || !CharOccupied(iSlot))
        return false;
    GetConversationServices().DropCharacterQuotes(&gStatus.Char[iSlot]);
    // Cleared before saving so that the stored record is not marked as a party member; the failure
    // path sets it back and recomputes.
    pPC->fInParty = 0;
    if (fSaveCharData && CharIsNPC(iSlot))
    {
        RebuildTotalMods(pPC);
        UpdateCharacterStats(pPC);
        if (!SaveCharacter(pPC, pXChar->iNPCIndex, true))
        {
            pPC->fInParty = 1;
            RebuildTotalMods(pPC);
            UpdateCharacterStats(pPC);
            DEBUG_MSG("RemoveCharacterFromParty: ERROR - SaveCharacter failed");
            return false;
        }
    }
    bool fRecruited = pXChar->iNPCIndex != -1;
    pXChar->fOccupied = 0;
    pPC->uiWorstCondition = 0;
    pPC->uiTopEnchantment = 0;
    GetCombatServices().RemoveFromFormation(iSlot);
    if (gStatus.fGameStarted)
        GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(593));
    FreeColourOf(iSlot);
    gStatus.uiCharsInParty = CountedDown(gStatus.uiCharsInParty);
    if (fRecruited)
        gStatus.uiNPCsInParty = CountedDown(gStatus.uiNPCsInParty);
    else
        gStatus.uiPCsInParty = CountedDown(gStatus.uiPCsInParty);
    MembershipChanged();
    // The selection moves on only after the slot has been released.
    if (gStatus.iSelectedCharacter == iSlot)
        gStatus.iSelectedCharacter = NextPartySlot(1, 1, -1);
    return true;
}

// Seats a new record in the slot of an existing member and returns the slot, or -1 if pMember is
// not an occupied party slot. The old member's items go to the party inventory first, because
// seating overwrites the whole record.
INT32 ReplacePartyCharacter(PCRecord* pMember, const PCRecord* pNew, bool fCharge)
{
    INT32 iSlot = PartyBlockSlot(pMember);
    if (iSlot < 0 || pNew == nullptr || !CharOccupied(iSlot))
        return -1;
    for (UINT32 s = 0; s < SLOT_COUNT; ++s)
        if (!PCItemIsEmpty(pMember->EquippedItem[s]))
            AddItemToPartyInventory(&pMember->EquippedItem[s], false, false);
    for (UINT32 s = 0; s < MAX_CARRY_ITEM_SLOTS; ++s)
        if (!PCItemIsEmpty(pMember->CarriedItem[s]))
            AddItemToPartyInventory(&pMember->CarriedItem[s], false, false);
    PCRecord newRecord;
    std::memcpy(&newRecord, pNew, sizeof(newRecord)); // the new record may be the slot's own
    // Frees the slot's colour and lowers the counts, which SeatCharacter then takes up again. The
    // departing record is not saved.
    RemoveCharacterFromParty(iSlot, false);
    SeatCharacter(iSlot, &newRecord, -1);
    RebuildTotalMods(&gStatus.Char[iSlot]);
    UpdateCharacterStats(&gStatus.Char[iSlot]);
    if (fCharge)
        BuyStartingItems(&gStatus.Char[iSlot]);
    MembershipChanged();
    return iSlot;
}

// Looks for party members sharing gender, personality and voice. The first clash only switches the
// voice, keeping the chosen personality; later ones draw both at random. A change may clash with a
// slot already passed, so only a pass without any clash ends the search.
void MakeVoiceDistinct(PCRecord* pPC)
{
    bool fFirstConflict = true;
    // Bounded: nine personalities and two voices leave room for every member.
    for (UINT32 uiPass = 0; uiPass < 1000; ++uiPass)
    {
        bool fConflict = false;
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS) && gStatus.Char != nullptr; ++iSlot)
        {
            const PCRecord* pOther = &gStatus.Char[iSlot];
            if (pOther == pPC || !pOther->fInParty || pOther->iGender != pPC->iGender ||
                pOther->iPersonality != pPC->iPersonality || pOther->iVoice != pPC->iVoice)
                continue;
            fConflict = true;
            if (fFirstConflict)
            {
                pPC->iVoice = pPC->iVoice == 0 ? 1 : 0;
                fFirstConflict = false;
            }
            else
            {
                pPC->iPersonality = INT32(Random(9));
                pPC->iVoice = INT32(Random(2));
            }
        }
        if (!fConflict)
            return;
    }
}

void FallDamage(float flFall)
{
    // The eighth power makes damage climb steeply: a fall of about 0.3 gives the first die, 1.0
    // gives 1.7 to the eighth, 69 dice, and about 1.3 reaches the limit.
    double flImpact = std::pow(double(flFall) + 0.7, 8.0);
    // Written as a negation so that a value that is not a number also returns here.
    if (!(flImpact >= 1.0))
        return;
    // Limited before the conversion, since the dice count is passed on as a single byte.
    UINT32 uiDice = flImpact > 255.0 ? 255 : UINT32(flImpact);
    GetMainScreenServices().MGSTextBoxAddMessage(8, GameTextOrEmpty(594), -1, -1, false);
    PlaySoundFile(FALL_IMPACT_SOUND);
    Dice dice;
    InitDice(&dice, UINT8(uiDice), 6, 0);
    WoundParty(&dice, nullptr, true);
}

const char16_t* CharPossessiveWord(INT32)
{
    // The game texts hold no possessive words: the messages print an empty word in its place.
    return u"";
}
