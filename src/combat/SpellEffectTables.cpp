/*
 * Stores lasting spell effects as entries at fixed places, one array each for party spells, combat
 * areas and wards, and lets the areas and the fire ring act turn by turn. A cast comes in as a
 * SpellCast: the setters work out power and duration once, write the same entry for the party and
 * for each monster reached, then refresh modifiers and icons. The tick functions read these
 * entries to deal damage, and the ageing functions shorten them and clear the ones that run out.
 * Combat entries need gpCombat or a monster's combat state. The last part strikes back at
 * close-combat attackers.
 */
#include "combat/SpellEffectTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSupport.h"
#include "combat/Resistances.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectFamilies.h"
#include "combat/SpellEffects.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "objects/MonsterSight.h"
#include "objects/SpellTable.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"

namespace
{
// Takes its value by copy: record fields may sit at unaligned addresses.
constexpr INT32 AtLeastZero(INT32 v)
{
    // Used before casts to unsigned, where a negative value would otherwise turn into a huge one.
    return v > 0 ? v : 0;
}

// A spell's index here is also the index of its entry in gStatus.PartySpellEffect and in each
// monster's SpellEffect; spell 17, for instance, lives at place 2. Reordering the table moves the
// meaning of entries already stored.
constexpr INT32 PARTY_TABLE[] = {32, 33, 17, 20, 8, 40, 26, 45, 64};
// Index into EffectsA, both in gpCombat and in a monster's combat state. Spell 49 has a place here
// but does nothing in the turn tick.
constexpr INT32 AREA_TABLE[] = {49, 48, 76, 81, 93, 80};
// Index into EffectsB in the same two records.
constexpr INT32 WARD_TABLE[] = {2, 53, 59, 62};
// The area spells a dispel can reach (the armour melt cannot be dispelled).
constexpr INT32 DISPELLABLE[] = {48, 76, 80, 81, 93};
constexpr INT32 SPELL_DISPEL = 72;
constexpr INT32 SPELL_DRAINING_CLOUD = 80;
constexpr INT32 SPELL_DEATH_CLOUD = 93;
constexpr INT32 SPELL_RING_OF_FIRE = 62;
constexpr INT32 SPELL_RAZOR_CLOAK = 27;
constexpr UINT32 TEXT_HITS = 420;
constexpr UINT32 TEXT_TURN_OF = 430;
constexpr UINT32 TEXT_TURN_SUMMARY = 431;
constexpr UINT32 TEXT_DAMAGE_ONE = 410;
constexpr UINT32 TEXT_DAMAGE_HITS = 409;
constexpr UINT32 TEXT_NOTHING = 421;
constexpr UINT32 PALETTE_AREA = 12;
constexpr UINT32 PALETTE_WARD = 8;
constexpr UINT32 REALMS = 6;
// This 5 indexes enchantments, while the 5 of COND_SLOWED indexes conditions; the two tables are
// unrelated, so the numbers must not be merged.
constexpr UINT32 ENCHANT_QUICKNESS = 5;
constexpr UINT32 COND_SLOWED = 5;
// Multiplies an entry's power when targets resist the fire ring: power 4 resists as 12.
constexpr UINT32 WARD_POWER_FACTOR = 3;
constexpr UINT8 MAX_DICE = 255;
constexpr UINT32 MONSTER_ICON_COUNT = 40;

// Indexed by the iMonsterIcon column of ICONS, so the order is fixed: spell 62 has icon 37, which
// is "Ring_Of_Fire".
constexpr const char* MONSTER_ICON_NAMES[MONSTER_ICON_COUNT] = {
    "Hexed",           "Diseased",     "Irritated",      "Nauseated",      "Slowed",
    "Afraid",          "Poisoned",     "Silenced",       "Hexed",          "Hexed",
    "Insane",          "Blind",        "Turncoat",       "Webbed",         "Asleep",
    "Paralyzed",       "Unconscious",  "Wyrmlin_Breath", "Guardian_Angel", "Razor_Cloak",
    "Eye4Eye",         "Haste",        "Super_Man",      "Body_Stone",     "Armor_Plate",
    "Enchanted_Blade", "Magic_Screen", "Missile_Shield", "Armor_Melt",     "Acid_Cloud",
    "Toxic_Cloud",     "Fire_Storm",   "Death_Cloud",    "Draining_Cloud", "Bless",
    "Element_Shield",  "Soul_Shield",  "Ring_Of_Fire",   "Charmed",        "Summoned"};

// One spell's icons for the two sides; -1 means that side shows none. Spell 3 has only a monster
// icon, spell 8 only a party one.
struct IconRow
{
    INT32 iSpell;
    INT32 iPartyIcon;
    INT32 iMonsterIcon;
};
constexpr IconRow ICONS[] = {
    {2, 224, 34},  {3, -1, 38},   {7, -1, 1},    {8, 213, -1},  {11, -1, 15},  {12, -1, 14},
    {15, -1, 11},  {17, 211, -1}, {20, 212, 25}, {24, -1, 10},  {26, 215, 27}, {30, -1, 4},
    {31, -1, 13},  {32, 209, 24}, {33, 210, -1}, {40, 214, 26}, {45, 216, -1}, {46, -1, 7},
    {48, 219, 29}, {49, 218, 28}, {53, 225, 35}, {56, -1, 21},  {59, 226, 36}, {60, -1, 39},
    {61, -1, 22},  {62, 227, 37}, {64, 217, -1}, {69, -1, 8},   {76, 220, 30}, {80, 223, 33},
    {81, 221, 31}, {89, -1, 12},  {93, 222, 32}};

// Gives the index of the spell, or -1 when the table lacks it. Callers must test for -1 before
// using it as an array index.
template <size_t N> INT32 PositionIn(const INT32 (&table)[N], INT32 iSpell)
{
    const auto* p = std::find(std::begin(table), std::end(table), iSpell);
    return p != std::end(table) ? INT32(p - std::begin(table)) : -1;
}

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

// Does nothing until the main screen services are registered, so effects can change while there is
// no screen to redraw.
void SetDirty()
{
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSSetDirty(SPELL_EFFECT_DIRTY_BITS);
}

void InvalidateIcons()
{
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSInvalidateSpellIcons();
}

// Starts or stops the icon on the monster's 3D object. Spells without a monster icon and monsters
// without an object are passed over, so callers need not check either.
void ShowIcon(MonsterInfoEntry* pMonster, INT32 iSpell, bool fShow)
{
    const INT32 iIcon = SpellIcon(iSpell).iMonsterIcon;
    if (iIcon >= 0 && pMonster->p3D != nullptr)
    {
        if (fShow)
            GetObjectServices().MonsterStartEffect(pMonster->p3D, iIcon);
        else
            GetObjectServices().MonsterStopEffect(pMonster->p3D, iIcon);
    }
}

// Builds a complete entry, so assigning it overwrites whatever its place held. The bonus is stored
// as 0 and the cast's own bonus percent is not kept. The duration goes in as a signed value and
// readers cast it back to UINT32, which keeps EFFECT_LASTING intact.
SpellEffectEntry Entry(INT32 iSpell, INT32 iPower, UINT32 uiDuration)
{
    SpellEffectEntry entry{};
    entry.fActive = 1;
    entry.iSpell = iSpell;
    entry.iValue[EFFECT_POWER] = iPower;
    entry.iValue[EFFECT_BONUS] = 0;
    entry.iValue[EFFECT_DURATION] = INT32(uiDuration);
    return entry;
}

// A monster's entry is set; the icon shows when the place held no such spell.
void SetMonsterEntry(MonsterInfoEntry* pMonster, SpellEffectEntry* pEntry,
                     const SpellEffectEntry& entry)
{
    // Must be tested before the assignment below, which overwrites the old spell number. Recasting
    // the same spell therefore does not start its icon a second time.
    if (pEntry->fActive == 0 || pEntry->iSpell != entry.iSpell)
        ShowIcon(pMonster, entry.iSpell, true);
    *pEntry = entry;
    UpdateMonsterMods(pMonster);
}

// Calls f for each listed monster that can be found. An ID without a monster raises an assert and
// is skipped, so one stale ID does not stop the rest of the cast.
template <typename F> void ForMonsters(const SpellCast* pQueue, F f)
{
    for (const INT32 iMonsterID : pQueue->monsters)
    {
        MonsterInfoEntry* pMonster = SpellMonster(iMonsterID);
        if (pMonster == nullptr)
        {
            srAssertFail("pMonsterInfo", __FILE__, __LINE__, nullptr);
            continue;
        }
        f(pMonster);
    }
}

UINT32 SpellLevelOf(INT32 iSpell)
{
    const SpellTableRecord* p = SpellTableEntry(iSpell);
    return p != nullptr ? UINT32(AtLeastZero(p->iLevel)) : 0;
}

// An unknown spell or a realm outside 0..5 counts as realm 0, so the result is always a valid
// realm index.
UINT32 RealmOfSpell(INT32 iSpell)
{
    const SpellTableRecord* p = SpellTableEntry(iSpell);
    return p != nullptr && p->iRealm >= 0 && p->iRealm < INT32(REALMS) ? UINT32(p->iRealm) : 0;
}

// The spell's dice with the count times a factor, held at the dice's range.
Dice ScaledDice(INT32 iSpell, INT32 iFactor)
{
    Dice dice{};
    if (const SpellTableRecord* p = SpellTableEntry(iSpell))
        dice = p->AmountDice;
    const INT32 iCount = INT32(dice.ubNumber) * AtLeastZero(iFactor);
    // The count is a single byte: 2 dice times a factor of 200 make 400, which would be stored as
    // 144 without the cap and is held at 255 instead.
    dice.ubNumber = UINT8(std::min(iCount, INT32(MAX_DICE)));
    return dice;
}

UINT32 RollAmount(const Dice& dice)
{
    return UINT32(AtLeastZero(RollDice(&dice)));
}

// Tests the record as well as the flag, because callers go on to dereference gpCombat.
bool InCombatNow()
{
    return gXStatus.fCombatMode != 0 && gpCombat != nullptr;
}

// Only reports; the callers still test InCombatNow before touching the combat record.
void AssertCombat()
{
    if (gXStatus.fCombatMode == 0)
        srAssertFail("gXStatus.fCombatMode", __FILE__, __LINE__, nullptr);
}

// The combat record's entry of a monster, entering combat first when asked.
SpellEffectEntry* MonsterCombatEntry(MonsterInfoEntry* pMonster, bool fArea, INT32 iPosition)
{
    // Only looks the entry up and does not bring the monster into combat. A monster without combat
    // state gives null, so a setter has to call EnterCombatFirst beforehand.
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (pCombat == nullptr)
        return nullptr;
    return fArea ? &pCombat->EffectsA[iPosition] : &pCombat->EffectsB[iPosition];
}

// Brings in the monster's whole group, not the monster alone. A monster whose group cannot be
// found is left as it is.
void EnterCombatFirst(MonsterInfoEntry* pMonster)
{
    if (pMonster->fInCombat != 0)
        return;
    if (MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID))
        GroupEntersCombat(pGroup);
}

// Steps 1-3 of the area and ward setters; the number of creatures reached.
UINT32 SetCombatEntries(SpellCast* pQueue, bool fArea)
{
    AssertCombat();
    const INT32 iSpell = pQueue->iSpell;
    const INT32 iPosition = fArea ? PositionIn(AREA_TABLE, iSpell) : PositionIn(WARD_TABLE, iSpell);
    if (iPosition < 0)
    {
        srAssertFail("fFound", __FILE__, __LINE__, nullptr);
        return 0;
    }
    if (!InCombatNow())
        return 0;
    const AttackResult amount = SpellAmount(pQueue);
    // Worked out once and shared, so the party and all monsters of one cast get the same power and
    // duration.
    const SpellEffectEntry entry = Entry(iSpell, amount.iPowerLevel, CalcSpellDuration(&amount));
    UINT32 uiHits = 0;
    // The party has one entry for all its members, even if the cast lists only some of them; that
    // is why the count grows by the number of active members and not by the size of the list.
    if (!pQueue->party.empty())
    {
        (fArea ? gpCombat->EffectsA : gpCombat->EffectsB)[iPosition] = entry;
        UpdatePartyMods();
        SetDirty();
        pQueue->results.fAffected = 1;
        uiHits += CountActivePartyMembers();
    }
    ForMonsters(
        pQueue,
        [&](MonsterInfoEntry* pMonster)
        {
            // Has to come before the lookup, which finds no entry for a monster without combat
            // state.
            EnterCombatFirst(pMonster);
            SpellEffectEntry* pEntry = MonsterCombatEntry(pMonster, fArea, iPosition);
            if (pEntry == nullptr)
                return;
            SetMonsterEntry(pMonster, pEntry, entry);
            // Only area spells cast by a character raise the monster's grudge, and only against
            // that character's slot. It grows by species level times power: level 10 at power 6
            // adds 60, so a grudge of 220 ends at 255 and not 280. The sum is made in 64 bits so
            // that it cannot wrap before the cap.
            if (fArea && pQueue->source.iType == SOURCE_TYPE_CHAR &&
                SlotInRange(pQueue->source.iChar))
            {
                const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
                const UINT32 uiLevel = pSpecies != nullptr ? pSpecies->ubLevel : 0;
                UINT8& ubGrudge = MonsterCombat(pMonster)->ubGrudge[pQueue->source.iChar];
                ubGrudge = UINT8(std::min<UINT64>(
                    UINT64(ubGrudge) + UINT64(uiLevel) * UINT64(AtLeastZero(amount.iPowerLevel)),
                    255));
            }
            ++uiHits;
            pQueue->results.fAffected = 1;
        });
    return uiHits;
}

// A dispel takes d turns off an entry of the spell; a shorter one ends.
bool Dispel(SpellEffectEntry* pEntry, INT32 iSpell, UINT32 d)
{
    // Returns true only when the entry is used up and the caller has to clear it. With 10 turns
    // left, d = 4 leaves 6 and returns false, while d = 10 returns true and leaves the entry
    // untouched for the clearing function, which still needs its spell number.
    if (pEntry->fActive == 0 || pEntry->iSpell != iSpell)
        return false;
    const UINT32 uiDuration = UINT32(pEntry->iValue[EFFECT_DURATION]);
    // A lasting effect is never shortened.
    if (uiDuration == EFFECT_LASTING)
        return false;
    if (uiDuration > d)
    {
        pEntry->iValue[EFFECT_DURATION] = INT32(uiDuration - d);
        return false;
    }
    return true;
}

Target MemberTarget(INT32 iSlot)
{
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iSlot;
    return target;
}

Target MonsterTarget(const MonsterInfoEntry* pMonster)
{
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = INT32(pMonster->uiMonsterID);
    return target;
}

// The area spells that roll damage each turn. The death cloud is kept apart because it asks for a
// saving roll instead.
bool IsAreaDamage(INT32 iSpell)
{
    return iSpell == 48 || iSpell == 76 || iSpell == 80 || iSpell == 81;
}

// The strength that resistance and saving rolls are measured against. Only half the entry's bonus
// percent counts here, whereas AreaDamage adds all of it: a bonus of 20 raises this score by 10
// percent and the damage by 20.
INT32 EffectPower(const SpellEffectEntry& entry)
{
    UINT32 uiPower = UINT32(AtLeastZero(PowerScore(0, entry.iSpell, entry.iValue[EFFECT_POWER])));
    AddPercent(&uiPower, UINT32(AtLeastZero(entry.iValue[EFFECT_BONUS])) / 2);
    return INT32(std::min<UINT32>(uiPower, 0x7FFFFFFF));
}

// Rolls the spell's dice with their count multiplied by the entry's power, adds the bonus, then
// takes off resistance. The bonus comes first, so resistance works on the raised amount. A result
// of 0 is announced as resisted and callers skip the wound.
UINT32 AreaDamage(const SpellEffectEntry& entry, const Target& target, INT32 iPower)
{
    UINT32 a = RollAmount(ScaledDice(entry.iSpell, entry.iValue[EFFECT_POWER]));
    AddPercent(&a, UINT32(AtLeastZero(entry.iValue[EFFECT_BONUS])));
    ReduceByResistance(&a, &target, RealmOfSpell(entry.iSpell), iPower);
    if (a == 0)
        ShowSpellResisted(target);
    return a;
}

// One turn of an area effect on the party. With detailed messages a heading is printed first and
// each wound speaks for itself; otherwise the wounds stay silent here and one summary line
// follows.
void TickPartyArea(const SpellEffectEntry& entry)
{
    const INT32 iSpell = entry.iSpell;
    const INT32 iPower = EffectPower(entry);
    const bool fDamage = iSpell != SPELL_DEATH_CLOUD;
    const WideString name = SpellNameText(iSpell);
    if (Detailed() && fDamage)
        PrintCombatMessageIn(PALETTE_AREA,
                             FormatToWideString(GameTextOrEmpty(TEXT_TURN_OF), name.c_str()));
    UINT64 uiTotal = 0;
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        // Conditions from COND_DEAD upwards take a member out of the turn altogether.
        if (pPC == nullptr || pPC->uiWorstCondition >= COND_DEAD)
            continue;
        const Target target = MemberTarget(iSlot);
        if (!fDamage)
        {
            // The death cloud deals no damage: a member who fails the roll gets the dead condition
            // for good, and one who passes is unharmed this turn.
            if (!SpellSavingRoll(&target, RealmOfSpell(iSpell), iPower, COND_DEAD))
                AddCharCondition(iSlot, COND_DEAD, EFFECT_LASTING, 0, false, true);
            // Skips the totals, so uiCount stays 0 for the death cloud and the summary below is
            // not printed for it.
            continue;
        }
        const UINT32 a = AreaDamage(entry, target, iPower);
        if (a == 0)
            continue;
        WoundCharacter(iSlot, a, false, true, false, nullptr, false);
        uiTotal += a;
        ++uiCount;
        // The full damage is also taken from the spell points of each of the six realms and added
        // as fatigue: 7 damage means 7 from every realm, not 7 shared among them.
        if (iSpell == SPELL_DRAINING_CLOUD)
        {
            for (UINT32 r = 0; r < REALMS; ++r)
                DrainCharRealmSP(iSlot, r, a, true);
            FatigueCharacter(iSlot, a, false, nullptr);
        }
    }
    // Shows the mean per wounded member, rounded down: wounds of 7, 8 and 10 give 3 and 8. The
    // total is what was dealt after resistance, and the count test also guards the division.
    if (!Detailed() && uiCount > 0)
        PrintCombatMessageIn(PALETTE_AREA,
                             FormatToWideString(GameTextOrEmpty(TEXT_TURN_SUMMARY), name.c_str(),
                                                long(uiCount), long(uiTotal / uiCount)));
}

// One entry's turn on a monster; false once the monster has no hit points.
bool TickMonsterArea(MonsterInfoEntry* pMonster, const SpellEffectEntry& entry)
{
    const INT32 iSpell = entry.iSpell;
    const INT32 iPower = EffectPower(entry);
    const Target target = MonsterTarget(pMonster);
    UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
    // The wound carries a default source, so it is not attributed to the caster of the cloud.
    StoreSource(Source{}, abSource);
    if (iSpell == SPELL_DEATH_CLOUD)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        // Immunity is tested before the saving roll, so an immune species makes no roll at all.
        const bool fImmune = pSpecies != nullptr && pSpecies->fImmuneToInstantDeath != 0;
        if (!fImmune && !SpellSavingRoll(&target, RealmOfSpell(iSpell), iPower, COND_DEAD))
            AddMonsterCondition(pMonster->uiMonsterID, COND_DEAD, EFFECT_LASTING, 0, abSource,
                                true);
    }
    else if (const UINT32 a = AreaDamage(entry, target, iPower); a > 0)
    {
        WoundMonster(pMonster, a, abSource, false, true, false, nullptr, false);
        if (iSpell == SPELL_DRAINING_CLOUD)
            FatigueMonster(pMonster, a, nullptr);
    }
    // Lets TickCombatAreaEffects stop, so that the remaining entries do not act on a monster
    // already killed.
    return pMonster->uiHP > 0;
}

// Every live monster in combat.
template <typename F> void ForMonstersInCombat(F f)
{
    // NextMonsterInfo takes only a restart flag and so keeps its own position; f must not start
    // another walk over the monsters.
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        if (p->fActive != 0 && p->fInCombat != 0 && p->uiHP > 0)
            f(p);
    }
}

// Returns true when the entry runs out and leaves the clearing to the caller, since party and
// monster entries are cleared differently. Ageing by 3 turns leaves 2 of 5, and ends an entry of
// 3. Inactive and lasting entries are never touched.
bool AgeEntry(SpellEffectEntry* pEntry, UINT32 uiTurns)
{
    if (pEntry->fActive == 0)
        return false;
    const UINT32 uiDuration = UINT32(pEntry->iValue[EFFECT_DURATION]);
    if (uiDuration == EFFECT_LASTING)
        return false;
    if (uiDuration <= uiTurns)
        return true;
    pEntry->iValue[EFFECT_DURATION] = INT32(uiDuration - uiTurns);
    return false;
}

// The killed entries of a local report join the attack's summary.
void MoveKills(AttackReport* pLocal)
{
    // Without a combat record the kills are simply dropped. The local list is emptied either way,
    // so a second call cannot add them twice.
    if (gpCombat != nullptr)
        gpCombat->Report.kills.insert(gpCombat->Report.kills.end(), pLocal->kills.begin(),
                                      pLocal->kills.end());
    pLocal->kills.clear();
}

UINT32 RazorCloakDamage(const UINT32* pStrength)
{
    // The count times the strength, held at the dice's range.
    const UINT32 uiStrength = *pStrength;
    // The remaining strength multiplies the dice count of spell 27, so a strength of 4 rolls four
    // times as many dice as a strength of 1.
    return RollAmount(
        ScaledDice(SPELL_RAZOR_CLOAK, INT32(uiStrength > 0x7FFFFFFF ? 0x7FFFFFFF : uiStrength)));
}
} // namespace

// ---- icons and table positions ------------------------------------------------------------

SpellIconRecord SpellIcon(INT32 iSpell)
{
    for (const IconRow& row : ICONS)
    {
        if (row.iSpell == iSpell)
            return {row.iPartyIcon, row.iMonsterIcon};
    }
    // Both icons missing is a normal answer, which ShowIcon takes as nothing to show.
    return {-1, -1};
}

const char* MonsterSpellIconName(INT32 iIcon)
{
    return iIcon >= 0 && iIcon < INT32(MONSTER_ICON_COUNT) ? MONSTER_ICON_NAMES[iIcon] : "";
}

// This and the two lookups below return -1 for a spell outside their family.
INT32 PartyEffectPosition(INT32 iSpell)
{
    return PositionIn(PARTY_TABLE, iSpell);
}

INT32 AreaEffectPosition(INT32 iSpell)
{
    return PositionIn(AREA_TABLE, iSpell);
}

INT32 WardEffectPosition(INT32 iSpell)
{
    return PositionIn(WARD_TABLE, iSpell);
}

// ---- the effect-step families -------------------------------------------------------------

void SetPartySpellEffect(SpellCast* pQueue)
{
    const INT32 iPosition = PartyEffectPosition(pQueue->iSpell);
    if (iPosition < 0)
    {
        srAssertFail("fFound", __FILE__, __LINE__, nullptr);
        return;
    }
    const AttackResult amount = SpellAmount(pQueue);
    const SpellEffectEntry entry =
        Entry(pQueue->iSpell, amount.iPowerLevel, CalcSpellDuration(&amount));
    if (!pQueue->party.empty())
    {
        gStatus.PartySpellEffect[iPosition] = entry;
        // Follows the assignment so that the modifiers are computed from the new entry.
        UpdatePartyMods();
        SetDirty();
        pQueue->results.fAffected = 1;
    }
    ForMonsters(pQueue,
                [&](MonsterInfoEntry* pMonster)
                {
                    SetMonsterEntry(pMonster, &pMonster->SpellEffect[iPosition], entry);
                    pQueue->results.fAffected = 1;
                });
}

void SetCombatAreaEffect(SpellCast* pQueue)
{
    const UINT32 uiHits = SetCombatEntries(pQueue, true);
    // Adds to the hits already in the results, and the text reports that running sum.
    pQueue->results.uiHits += uiHits;
    if (pQueue->results.uiHits > 0)
        AppendSpellText(
            pQueue, FormatToWideString(GameTextOrEmpty(TEXT_HITS), long(pQueue->results.uiHits)));
}

void SetCombatWardEffect(SpellCast* pQueue)
{
    SetCombatEntries(pQueue, false);
}

// Takes turns off each dispellable area effect, on the party's side and on each monster listed,
// and ends those that run out. The spell's power decides how many turns are removed.
void DispelCombatAreaEffects(SpellCast* pQueue)
{
    AssertCombat();
    const AttackResult amount = SpellAmount(pQueue);
    UINT32 v = UINT32(AtLeastZero(amount.iPowerLevel));
    // The power is passed through the duration calculation as a base with nothing per level, so it
    // gets the same treatment as a real duration, bonus included. A value equal to EFFECT_LASTING
    // skips this and is used as it stands.
    if (v != EFFECT_LASTING)
    {
        AttackResult once = amount;
        once.iDurationPerLevel = 0;
        once.iDurationBase = INT32(v);
        once.iBonusPercent = amount.iBonusPercent;
        v = CalcSpellDuration(&once);
    }
    const INT32 iDispelLevel = INT32(SpellLevelOf(SPELL_DISPEL));
    for (const INT32 iSpell : DISPELLABLE)
    {
        // The level difference shifts the turns removed. With a dispel of level 5 and v = 4, an
        // area spell of level 3 loses 5 + 4 - 3 = 6 turns, and one of level 9 gives 0 and is left
        // alone. Signed 64 bits allow a negative result and a very large v.
        const INT64 d = INT64(iDispelLevel) + INT64(v) - INT64(SpellLevelOf(iSpell));
        if (d < 1)
            continue;
        const INT32 iPosition = AreaEffectPosition(iSpell);
        if (!pQueue->party.empty() && InCombatNow())
        {
            SpellEffectEntry* pEntry = &gpCombat->EffectsA[iPosition];
            if (Dispel(pEntry, iSpell, UINT32(std::min<INT64>(d, 0xFFFFFFFF))))
                ClearSpellEffectEntry(pEntry);
            pQueue->results.fAffected = 1;
        }
        ForMonsters(pQueue,
                    [&](MonsterInfoEntry* pMonster)
                    {
                        SpellEffectEntry* pEntry = MonsterCombatEntry(pMonster, true, iPosition);
                        if (pEntry == nullptr)
                            return;
                        // Monsters need their own clearing function, which also stops the icon and
                        // refreshes the monster's modifiers.
                        if (Dispel(pEntry, iSpell, UINT32(std::min<INT64>(d, 0xFFFFFFFF))))
                            ClearMonsterSpellEffect(pMonster, pEntry);
                        pQueue->results.fAffected = 1;
                    });
    }
}

// Gives the enchantment to every target, except that quickness is first spent against slowness.
// With d = 10 and 4 turns of slowness, the slowness is reduced by 10 and quickness lasts 6; with d
// = 4 and 10 turns of slowness, only the slowness shrinks.
void EnchantSpellTargets(SpellCast* pQueue, UINT32 uiEnchantment)
{
    const AttackResult amount = SpellAmount(pQueue);
    const UINT32 d = CalcSpellDuration(&amount);
    const UINT32 uiPower = UINT32(AtLeastZero(amount.iPowerLevel));
    const UINT32 uiBonus = UINT32(AtLeastZero(amount.iBonusPercent));
    for (const INT32 iSlot : pQueue->party)
    {
        PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr)
            continue;
        // Read before the reduction, because d - c below needs the slowness as it was.
        const UINT32 c = pPC->uiCondition[COND_SLOWED];
        if (uiEnchantment == ENCHANT_QUICKNESS && c != 0)
        {
            ReduceCharCondition(iSlot, COND_SLOWED, d);
            if (d > c)
                SetCharEnchantment(iSlot, uiEnchantment, uiPower, d - c, uiBonus);
            continue;
        }
        SetCharEnchantment(iSlot, uiEnchantment, uiPower, d, uiBonus);
    }
    // The same trade between slowness and quickness, through the monster functions.
    ForMonsters(pQueue,
                [&](MonsterInfoEntry* pMonster)
                {
                    const UINT32 uiID = pMonster->uiMonsterID;
                    const UINT32 c = pMonster->uiCondition[COND_SLOWED];
                    if (uiEnchantment == ENCHANT_QUICKNESS && c != 0)
                    {
                        ReduceMonsterCondition(uiID, COND_SLOWED, d);
                        if (d > c)
                            SetMonsterEnchantment(uiID, uiEnchantment, uiPower, d - c, uiBonus);
                        return;
                    }
                    SetMonsterEnchantment(uiID, uiEnchantment, uiPower, d, uiBonus);
                });
}

// Clears the party's entries only; the same spells on monsters stay in their SpellEffect arrays.
void ClearPartySpellEffects()
{
    for (SpellEffectEntry& entry : gStatus.PartySpellEffect)
    {
        if (entry.fActive != 0)
            ClearSpellEffectEntry(&entry);
    }
}

// ---- clearing and the turns of combat ------------------------------------------------------

void ClearSpellEffectEntry(SpellEffectEntry* pEntry)
{
    if (pEntry == nullptr)
        return;
    pEntry->fActive = 0;
    pEntry->iSpell = 0;
    pEntry->iValue[EFFECT_POWER] = 0;
    pEntry->iValue[EFFECT_DURATION] = 0;
    // Comes after the fields are reset, so the modifiers are computed without the ended effect.
    UpdatePartyMods();
    InvalidateIcons();
    SetDirty();
}

void ClearMonsterSpellEffect(MonsterInfoEntry* pMonsterInfo, SpellEffectEntry* pEntry)
{
    if (pMonsterInfo == nullptr || pEntry == nullptr)
        return;
    // The icon has to stop before iSpell is reset, since the spell number is what finds it.
    if (pEntry->fActive != 0)
        ShowIcon(pMonsterInfo, pEntry->iSpell, false);
    pEntry->fActive = 0;
    pEntry->iSpell = 0;
    pEntry->iValue[EFFECT_POWER] = 0;
    pEntry->iValue[EFFECT_DURATION] = 0;
    UpdateMonsterMods(pMonsterInfo);
}

void ClearMonsterCombatSpellEffects(MonsterInfoEntry* pMonsterInfo)
{
    MonsterCombatState* pCombat = MonsterCombat(pMonsterInfo);
    if (pCombat == nullptr)
        return;
    for (SpellEffectEntry& entry : pCombat->EffectsA)
    {
        if (entry.fActive != 0)
            ClearMonsterSpellEffect(pMonsterInfo, &entry);
    }
    for (UINT32 i = 0; i < WARD_EFFECT_POSITIONS; ++i)
    {
        if (pCombat->EffectsB[i].fActive != 0)
            ClearMonsterSpellEffect(pMonsterInfo, &pCombat->EffectsB[i]);
    }
}

// Ends the combat effects of both sides. Call it while the monsters still count as in combat: the
// walk visits only active, living monsters with fInCombat set, so any that have already left keep
// their entries.
void ClearCombatSpellEffects()
{
    if (gpCombat != nullptr)
    {
        for (SpellEffectEntry& entry : gpCombat->EffectsA)
        {
            if (entry.fActive != 0)
                ClearSpellEffectEntry(&entry);
        }
        for (UINT32 i = 0; i < WARD_EFFECT_POSITIONS; ++i)
        {
            if (gpCombat->EffectsB[i].fActive != 0)
                ClearSpellEffectEntry(&gpCombat->EffectsB[i]);
        }
    }
    ForMonstersInCombat(ClearMonsterCombatSpellEffects);
}

// Runs one turn of the area effects in pEntries on the party or on one monster. The array and the
// target must belong together, because nothing here checks it.
void TickCombatAreaEffects(SpellEffectEntry* pEntries, const Target* pTarget)
{
    if (pEntries == nullptr || pTarget == nullptr)
        return;
    MonsterInfoEntry* pMonster = nullptr;
    if (pTarget->iType == TARGET_TYPE_MONSTER)
    {
        pMonster = SpellMonster(pTarget->iMonsterID);
        if (pMonster == nullptr)
            return;
    }
    else if (pTarget->iType != TARGET_TYPE_PARTY)
    {
        srAssertFail("0", __FILE__, __LINE__, nullptr);
        return;
    }
    for (UINT32 i = 0; i < AREA_EFFECT_POSITIONS; ++i)
    {
        // A copy, so the turn keeps working with the same values even if the stored entry is
        // changed while wounds are dealt.
        const SpellEffectEntry entry = pEntries[i];
        if (entry.fActive == 0 ||
            !(IsAreaDamage(entry.iSpell) || entry.iSpell == SPELL_DEATH_CLOUD))
            continue;
        if (pMonster == nullptr)
            TickPartyArea(entry);
        else if (!TickMonsterArea(pMonster, entry))
            return;
    }
}

// One turn of the wards. Only the ring of fire acts by itself; other wards are skipped here and
// merely age.
void TickCombatWardEffects(SpellEffectEntry* pEntries)
{
    if (pEntries == nullptr)
        return;
    // Only the first six places hold wards.
    for (UINT32 i = 0; i < WARD_EFFECT_POSITIONS; ++i)
    {
        const SpellEffectEntry entry = pEntries[i];
        if (entry.fActive == 0 || entry.iSpell != SPELL_RING_OF_FIRE)
            continue;
        PrintCombatMessageIn(PALETTE_WARD, FormatToWideString(GameTextOrEmpty(TEXT_TURN_OF),
                                                              SpellNameText(entry.iSpell).c_str()));
        Vector3 centre(0, 0, 0);
        // The ring is centred on the party's camera position, and its reach includes the party's
        // own radius.
        GetGDCameraPosition(&centre);
        const float flRadius = CalcRangeDistanceWithPartyRadius(1);
        // The monsters are gathered before any is wounded, so deaths cannot disturb the walk, and
        // the number in reach is known for the message below.
        std::vector<MonsterInfoEntry*> collected;
        ForMonstersInCombat(
            [&](MonsterInfoEntry* p)
            {
                const Vector3 at(p->vPosition[0], p->vPosition[1], p->vPosition[2]);
                if (PointDistance(centre, at) <= flRadius)
                    collected.push_back(p);
            });
        AttackReport local;
        // With detailed messages each wound prints its own line and no report is kept; otherwise
        // hits, damage and kills are collected for a single line at the end.
        AttackReport* pReport = Detailed() ? nullptr : &local;
        const UINT32 uiPower = UINT32(AtLeastZero(entry.iValue[EFFECT_POWER]));
        UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
        StoreSource(Source{}, abSource);
        for (MonsterInfoEntry* p : collected)
        {
            UINT32 a = RollAmount(ScaledDice(entry.iSpell, entry.iValue[EFFECT_POWER]));
            const Target target = MonsterTarget(p);
            // Each monster gets its own roll, and resists against three times the entry's power
            // and not against the EffectPower score used for area spells.
            ReduceByResistance(&a, &target, RealmOfSpell(entry.iSpell),
                               INT32(std::min<UINT32>(WARD_POWER_FACTOR * uiPower, 0x7FFFFFFF)));
            if (a == 0)
            {
                ShowSpellResisted(target);
                continue;
            }
            WoundMonster(p, a, abSource, false, Detailed(), false, pReport, false);
        }
        if (Detailed())
            continue;
        WideString text;
        // The single-target text depends on how many monsters were in reach, not on how many were
        // hurt: with three in reach and one hurt, the second text appears with a count of 1. That
        // text shows the mean, so 20 damage over 3 hits reads 6. No hits, or nobody in reach,
        // gives the last text.
        if (local.uiHits > 0 && collected.size() == 1)
            text = FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_ONE), long(local.uiDamage));
        else if (local.uiHits > 0)
            text = FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_HITS), long(local.uiHits),
                                      long(local.uiDamage / local.uiHits));
        else
            text = WideString(GameTextOrEmpty(TEXT_NOTHING));
        PrintCombatMessage(FormatToWideString(u" -- %s", text.c_str()));
        PrintSpellKills(&local);
    }
}

// Ages the party's area and ward entries and tells whether at least one ended. Monsters' entries
// are not touched; AgeMonsterCombatEffects does that one monster at a time.
bool AgeCombatSpellEffects(UINT32 uiTurns)
{
    if (gpCombat == nullptr)
        return false;
    bool fEnded = false;
    auto age = [&](SpellEffectEntry* pEntry)
    {
        if (AgeEntry(pEntry, uiTurns))
        {
            ClearSpellEffectEntry(pEntry);
            fEnded = true;
        }
    };
    for (SpellEffectEntry& entry : gpCombat->EffectsA)
        age(&entry);
    for (UINT32 i = 0; i < WARD_EFFECT_POSITIONS; ++i)
        age(&gpCombat->EffectsB[i]);
    return fEnded;
}

void AgeMonsterCombatEffects(MonsterInfoEntry* pMonsterInfo, UINT32 uiTurns)
{
    // A monster without combat state has no such entries to age.
    MonsterCombatState* pCombat = MonsterCombat(pMonsterInfo);
    if (pCombat == nullptr)
        return;
    for (SpellEffectEntry& entry : pCombat->EffectsA)
    {
        if (AgeEntry(&entry, uiTurns))
            ClearMonsterSpellEffect(pMonsterInfo, &entry);
    }
    for (UINT32 i = 0; i < WARD_EFFECT_POSITIONS; ++i)
    {
        if (AgeEntry(&pCombat->EffectsB[i], uiTurns))
            ClearMonsterSpellEffect(pMonsterInfo, &pCombat->EffectsB[i]);
    }
}

// ---- retaliation in close combat -----------------------------------------------------------

void RazorCloakStrikeCharacter(INT32 iAttacker, const UINT8* pDefenderSource,
                               const UINT32* pStrength)
{
    (void)pDefenderSource;
    PCRecord* pPC = OccupiedChar(iAttacker);
    if (pPC == nullptr || pStrength == nullptr || *pStrength == 0)
        return;
    // The roll is capped before the cast, as a larger value would turn negative and be thrown away
    // by the test below.
    const INT32 a = ReduceCharPhysicalDamage(
        pPC, INT32(std::min<UINT32>(RazorCloakDamage(pStrength), 0x7FFFFFFF)));
    if (a <= 0)
        return;
    AttackReport local;
    WoundCharacter(iAttacker, UINT32(a), false, Detailed(), Detailed(), &local, false);
    // The wound is reported locally, so its kills have to be carried over into the attack's report
    // or they would be missing from the summary.
    MoveKills(&local);
}

void RazorCloakStrikeMonster(MonsterInfoEntry* pMonsterInfo, const UINT8* pDefenderSource,
                             const UINT32* pStrength)
{
    if (pMonsterInfo == nullptr || pStrength == nullptr || *pStrength == 0)
        return;
    // Armour and other physical reductions apply to the cloak's cuts too, and a blow reduced to
    // nothing causes no wound.
    const INT32 a = ReduceMonsterPhysicalDamage(
        pMonsterInfo, MonsterDBFromInfo(pMonsterInfo),
        INT32(std::min<UINT32>(RazorCloakDamage(pStrength), 0x7FFFFFFF)));
    if (a > 0)
        WoundMonster(pMonsterInfo, UINT32(a), pDefenderSource, false, Detailed(), Detailed(),
                     nullptr, false);
}

void ReflectDamageToCharacter(INT32 iAttacker, const UINT8* pDefenderSource, UINT32 uiDamage)
{
    (void)pDefenderSource;
    PCRecord* pPC = OccupiedChar(iAttacker);
    if (pPC == nullptr)
        return;
    // The reflected amount passes through the attacker's own physical reduction, so he may take
    // less than he dealt.
    const INT32 a = ReduceCharPhysicalDamage(pPC, INT32(std::min<UINT32>(uiDamage, 0x7FFFFFFF)));
    if (a <= 0)
        return;
    // In detailed mode the wound prints its own messages and needs no report. Otherwise it is
    // silent, and its kills reach the player through the combat report.
    if (Detailed())
    {
        WoundCharacter(iAttacker, UINT32(a), false, true, true, nullptr, true);
        return;
    }
    AttackReport local;
    WoundCharacter(iAttacker, UINT32(a), false, false, false, &local, true);
    MoveKills(&local);
}

void ReflectDamageToMonster(MonsterInfoEntry* pMonsterInfo, const UINT8* pDefenderSource,
                            UINT32 uiDamage)
{
    if (pMonsterInfo == nullptr)
        return;
    const INT32 a = ReduceMonsterPhysicalDamage(pMonsterInfo, MonsterDBFromInfo(pMonsterInfo),
                                                INT32(std::min<UINT32>(uiDamage, 0x7FFFFFFF)));
    if (a <= 0)
        return;
    if (Detailed())
    {
        WoundMonster(pMonsterInfo, UINT32(a), pDefenderSource, false, true, true, nullptr, true);
        return;
    }
    AttackReport local;
    WoundMonster(pMonsterInfo, UINT32(a), pDefenderSource, false, false, false, &local, true);
    MoveKills(&local);
}

namespace
{
// Index into the Enchantment array of characters and monsters alike; its strength drives the
// cloak's retaliation.
constexpr UINT32 ENCHANT_STRIKES_BACK = 3;

// The defender as the source of the retaliation.
void DefenderSource(const Target& defender, UINT8* pImage)
{
    Source source;
    // The monster found counts only if the defender really is one. A monster that no longer exists
    // leaves the source at its default.
    if (const MonsterInfoEntry* pMonster = SpellMonster(defender.iMonsterID);
        defender.iType == TARGET_TYPE_MONSTER && pMonster != nullptr)
        SetSourceMonster(pMonster, &source);
    else if (defender.iType == TARGET_TYPE_CHAR)
        SetSourceCharacter(defender.iChar, &source);
    StoreSource(source, pImage);
}

// Returns a pointer into the live record, not a copy, so the caller can use up strength through
// it. A defender that cannot be found gives null.
EnchantmentRecord* StrikingEnchantment(const Target& defender)
{
    if (defender.iType == TARGET_TYPE_MONSTER)
    {
        MonsterInfoEntry* pMonster = SpellMonster(defender.iMonsterID);
        return pMonster != nullptr ? &pMonster->Enchantment[ENCHANT_STRIKES_BACK] : nullptr;
    }
    PCRecord* pPC = defender.iType == TARGET_TYPE_CHAR ? OccupiedChar(defender.iChar) : nullptr;
    return pPC != nullptr ? &pPC->Enchantment[ENCHANT_STRIKES_BACK] : nullptr;
}
} // namespace

void RetaliateWithRazorCloak(const Source& attacker, const Target& defender)
{
    EnchantmentRecord* pEnchantment = StrikingEnchantment(defender);
    if (pEnchantment == nullptr || pEnchantment->uiStrength == 0)
        return;
    UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
    DefenderSource(defender, abSource);
    // The strike uses the strength from before it is spent: at 3 it rolls triple dice and leaves
    // 2, so each retaliation is weaker than the last until none is left.
    const UINT32 uiStrength = pEnchantment->uiStrength;
    if (attacker.iType == SOURCE_TYPE_CHAR)
        RazorCloakStrikeCharacter(attacker.iChar, abSource, &uiStrength);
    else if (attacker.iType == SOURCE_TYPE_MONSTER)
        RazorCloakStrikeMonster(SpellMonster(attacker.iMonsterID), abSource, &uiStrength);
    // Spent once per call, even if the attacker could not be found or took no damage.
    --pEnchantment->uiStrength;
}

// Looks up no enchantment and uses nothing up, so the caller must already have decided that the
// damage is to be reflected.
void RetaliateWithReflectingArmour(const Source& attacker, const Target& defender, UINT32 uiDamage)
{
    UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
    DefenderSource(defender, abSource);
    if (attacker.iType == SOURCE_TYPE_CHAR)
        ReflectDamageToCharacter(attacker.iChar, abSource, uiDamage);
    else if (attacker.iType == SOURCE_TYPE_MONSTER)
        ReflectDamageToMonster(SpellMonster(attacker.iMonsterID), abSource, uiDamage);
}
