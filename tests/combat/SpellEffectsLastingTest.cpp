// Lasting spell effects and the special spells: party effects on monsters,
// area effects burning a side each turn, the dispel, enchantments running
// out over game time, the striking enchantment's dice, summoning, charm and
// the remembered place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/CombatServicesImpl.h"
#include "combat/CombatSight.h"
#include "combat/Resistances.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectFamilies.h"
#include "combat/SpellEffectSpecials.h"
#include "combat/SpellEffectTables.h"
#include "combat/SpellEffects.h"
#include "fixtures/Fixtures.h"
#include "game/AttackResult.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/SpellTable.h"
#include "services/ServiceRegistry.h"

// Runs the lasting spell effects and the special spells against one monster and one party member,
// and checks the durations, hit points, conditions and groups they leave behind. The fixture
// installs a blank spell table, and each test fills in the few fields it needs before building a
// cast from them or running a turn of effects. Random rolls are scripted as raw generator values,
// so each expected number can be worked out by hand. The spell table, the combat state and the
// game status are globals shared with the code under test, so the fixture sets them up before each
// test and clears or restores much of that state afterwards.
extern SpellTableRecord* s_pSpellTable;

namespace
{
constexpr INT32 SLOT = 2;
constexpr UINT32 GAME_RAND_RANGE = 32768;
// These numbers index the spell table directly, so each must stay below the 150 rows that SetUp
// allocates.
constexpr INT32 SPELL_ENCHANTED_BLADE = 20; // party table, icon 25
constexpr INT32 SPELL_ACID_CLOUD = 48;      // area damage
constexpr INT32 SPELL_ARMOR_MELT = 49;      // area, no damage
constexpr INT32 SPELL_DRAINING_CLOUD = 80;
constexpr INT32 SPELL_DEATH_CLOUD = 93;
constexpr INT32 SPELL_DISPEL = 72;
constexpr INT32 SPELL_HASTE = 56; // enchantment 5
constexpr INT32 SPELL_RAZOR_CLOAK = 27;
constexpr INT32 SPELL_SUMMON = 60;
constexpr INT32 SPELL_CHARM = 3;
constexpr INT32 SPELL_RECALL = 73;

// Gives the smallest raw value r for which r * n / 32768 rounds down to k, for k below n. Rounding
// up matters when the division is not exact: Roll(99, 100) is 32441, which scales back to 99,
// while 32440 would give 98. Roll(2, 4) is exactly 16384. The 64-bit product keeps a large k from
// overflowing.
INT32 Roll(UINT32 k, UINT32 n)
{
    return INT32((UINT64(k) * GAME_RAND_RANGE + n - 1) / n);
}

// Holds one monster of species 7 with 40 hit points and one party member with 300, both outside
// combat until a test calls StartCombat. The large reserve on the member lets damage be read off
// as a plain difference.
class LastingEffects : public monsters::MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        gXStatus.uiMonstersInDatabase = 50; // the summoned species
        // The old table is released first because the next line overwrites the only pointer used
        // here to reach it.
        FreeSpellTables();
        // Zeroed rows mean that any field a test doesn't set counts as 0, such as the level of a
        // spell or its duration per level.
        s_pSpellTable = static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
        s_uiSpellCount = 150;
        // The dice read as bonus, count and sides. One-sided dice make the amount fixed whatever
        // the random source yields: here 0 + 1 = 1 point.
        for (const INT32 iSpell : {SPELL_ACID_CLOUD, SPELL_DRAINING_CLOUD, SPELL_DEATH_CLOUD})
            Spell(iSpell).AmountDice = Dice{0, 1, 1};
        Spell(SPELL_RAZOR_CLOAK).AmountDice = Dice{0, 3, 1};
        DefineSpecies(7, 1);
        pGroup = CreateGroup(7, 1, Vector3{0, 0, 3000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pMonster = Member(pGroup, 0);
        ASSERT_NE(pMonster, nullptr);
        pMonster->uiHP = pMonster->uiHPMax = 40;
        gConfig.fDetailedCombatMessages = 1;
        m_iSavedScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = 0;
        pPC = &gStatus.Char[SLOT];
        pPC->uiHPMax = 300;
        pPC->uiHP = 300;
        pPC->uiStaminaMax = pPC->uiStamina = 20;
    }
    void TearDown() override
    {
        // The monsters' sight of each other goes with them.
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
            ReleaseMonToMonVisibilityList(PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i));
        // Deleting a null pointer is harmless, so tests that never started a combat pass through
        // here too. Clearing the pointer and the mode flag keeps the next test from seeing a
        // combat that is gone.
        delete gpCombat;
        gpCombat = nullptr;
        gXStatus.fCombatMode = 0;
        DeletePendingSpellCasts();
        FreeSpellTables();
        gConfig.fDetailedCombatMessages = 0;
        gCurrentScreen.iScreenId = m_iSavedScreen;
        MonsterWorld::TearDown();
    }

    static SpellTableRecord& Spell(INT32 iSpell) { return s_pSpellTable[iSpell]; }

    // Builds a cast by the party member at either the monster or the member himself. The dice and
    // durations are copied from the spell table at this moment, so a test must set those fields
    // before calling; later changes to the row don't reach the cast. The target and the matching
    // list of those affected are filled together, and the unused target index is set to BAD_INDEX.
    SpellCast Cast(INT32 iSpell, INT32 iPowerLevel, bool fOnMonster)
    {
        SpellCast cast;
        cast.iSpell = iSpell;
        SetSourceCharacter(SLOT, &cast.source);
        cast.target.iType = fOnMonster ? TARGET_TYPE_MONSTER : TARGET_TYPE_CHAR;
        cast.target.iMonsterID = fOnMonster ? INT32(pMonster->uiMonsterID) : BAD_INDEX;
        cast.target.iChar = fOnMonster ? BAD_INDEX : SLOT;
        if (fOnMonster)
            cast.monsters.push_back(INT32(pMonster->uiMonsterID));
        else
            cast.party.push_back(SLOT);
        AttackResult amount;
        InitAttackResult(&amount);
        amount.Amount = Spell(iSpell).AmountDice;
        amount.iPower = 100;
        amount.iPowerLevel = iPowerLevel;
        amount.iDurationBase = Spell(iSpell).iDurationBase;
        amount.iDurationPerLevel = Spell(iSpell).iDurationPerLevel;
        // The cast keeps its amount as a raw block, so the result is filled in as a structure
        // first and then copied over byte for byte.
        std::memcpy(cast.amount, &amount, AMOUNT_BLOCK_SIZE);
        return cast;
    }

    // A combat with the monster in it.
    void StartCombat()
    {
        // The mode flag and the combat state are in place before the monster enters, and the
        // assertion confirms that entering gave it a combat record. Combat() and the monster's own
        // area effects depend on that record.
        gXStatus.fCombatMode = 1;
        gpCombat = new CombatState();
        MonsterEntersCombat(pMonster);
        ASSERT_NE(pMonster->pCombat, nullptr);
    }
    MonsterCombatState* Combat() { return MonsterCombat(pMonster); }

    INT32 IconStarts(INT32 iIcon)
    {
        // Counts how often the icon was started on the monster's object, so a repeated start shows
        // up as 2 rather than being hidden.
        const auto& effects = ObjectOf(pMonster).effects;
        return INT32(std::count(effects.begin(), effects.end(), iIcon));
    }

    // Being a member, it is constructed before SetUp runs and destroyed after TearDown, so the
    // party outlasts everything the fixture does with it.
    monsters::PartyOfOne party;
    MonsterGroupEntry* pGroup = nullptr;
    MonsterInfoEntry* pMonster = nullptr;
    PCRecord* pPC = nullptr;
    INT32 m_iSavedScreen = 0;
};

// The second cast must overwrite power and duration, not add to them: 2 and 5 become 5 and 6,
// where adding would give 7 and 11. Each cast has its own scripted roll in its own scope, so the
// first can't use up the second's.
TEST_F(LastingEffects, APartyEffectCastTwiceOnAMonsterReplacesItsEntry)
{
    Spell(SPELL_ENCHANTED_BLADE).iDurationBase = 4;
    SpellCast first = Cast(SPELL_ENCHANTED_BLADE, 2, true);
    {
        fixtures::ScriptedRandom random({Roll(2, 4)}); // no extra turn
        SetPartySpellEffect(&first);
    }
    const INT32 iPosition = PartyEffectPosition(SPELL_ENCHANTED_BLADE);
    ASSERT_EQ(iPosition, 3);
    // A reference into the monster's own array, so the checks after the second cast read the
    // updated entry. The position is asserted first because it is used as an index.
    const SpellEffectEntry& entry = pMonster->SpellEffect[iPosition];
    EXPECT_EQ(+entry.fActive, 1);
    EXPECT_EQ(INT32(entry.iValue[EFFECT_POWER]), 2);
    EXPECT_EQ(INT32(entry.iValue[EFFECT_DURATION]), 5);
    SpellCast second = Cast(SPELL_ENCHANTED_BLADE, 5, true);
    {
        fixtures::ScriptedRandom random({Roll(0, 4)}); // one extra turn
        SetPartySpellEffect(&second);
    }
    EXPECT_EQ(INT32(entry.iValue[EFFECT_POWER]), 5);
    EXPECT_EQ(INT32(entry.iValue[EFFECT_DURATION]), 6);
    EXPECT_EQ(IconStarts(25), 1) << "the icon shows once";
    EXPECT_TRUE(first.results.fAffected != 0 && second.results.fAffected != 0);
}

TEST_F(LastingEffects, AreaEffectsBurnEachTurnAndStopAtADeadMonster)
{
    StartCombat();
    pMonster->uiHP = 1;
    // These entries live inside the monster's combat record, so the pointer must not be read after
    // the tick below, which kills the monster.
    SpellEffectEntry* pEntries = Combat()->EffectsA;
    pEntries[AreaEffectPosition(SPELL_ACID_CLOUD)] = {1, SPELL_ACID_CLOUD, {1, 0, 5}};
    pEntries[AreaEffectPosition(SPELL_DEATH_CLOUD)] = {1, SPELL_DEATH_CLOUD, {1, 0, 5}};
    pEntries[AreaEffectPosition(SPELL_ARMOR_MELT)] = {1, SPELL_ARMOR_MELT, {1, 0, 5}};
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = INT32(pMonster->uiMonsterID);
    fixtures::ScriptedRandom random({0});
    TickCombatAreaEffects(pEntries, &target);
    EXPECT_EQ(UINT32(pMonster->uiHP), 0U) << "the acid burnt its last point";
    // Its combat record, holding these entries, went with its death: the
    // tick stops there rather than read the death cloud after it.
    EXPECT_NE(UINT32(pMonster->uiCondition[COND_DEAD]), 0U);
}

TEST_F(LastingEffects, ADrainingCloudTakesSpellPointsFromEveryRealm)
{
    StartCombat();
    // A bonus of 4 plus a single one-sided die gives 5. The same 5 comes off the hit points, 300
    // to 295, and off each realm.
    Spell(SPELL_DRAINING_CLOUD).AmountDice = Dice{4, 1, 1}; // 5 a turn
    for (INT32 r = 0; r < 6; ++r)
        pPC->iSPLeft[r] = pPC->iSPMax[r] = 3 + r;
    gpCombat->EffectsA[AreaEffectPosition(SPELL_DRAINING_CLOUD)] = {
        1, SPELL_DRAINING_CLOUD, {1, 0, 5}};
    Target party;
    party.iType = TARGET_TYPE_PARTY;
    fixtures::ScriptedRandom random({0});
    TickCombatAreaEffects(gpCombat->EffectsA, &party);
    EXPECT_EQ(UINT32(pPC->uiHP), 295U);
    // The realms start at 3 to 8 points, so both outcomes are covered: the first three stop at 0
    // instead of going negative, and the last three keep 1, 2 and 3.
    for (INT32 r = 0; r < 6; ++r)
        EXPECT_EQ(INT32(pPC->iSPLeft[r]), std::max(3 + r - 5, 0)) << "realm " << r;
}

// The dispel's level plus the roll, less the effect's level, is weighed against the turns the
// effect has left, which is the last of the three values in each entry. The acid cloud falls to 3
// against 2 turns, while the death cloud, at -2, keeps both of its turns.
TEST_F(LastingEffects, ADispelReachesOnlyWhatItsLevelOutweighs)
{
    StartCombat();
    Spell(SPELL_DISPEL).iLevel = 3;
    Spell(SPELL_ACID_CLOUD).iLevel = 2;
    Spell(SPELL_DEATH_CLOUD).iLevel = 7;
    SpellEffectEntry* pEntries = gpCombat->EffectsA;
    pEntries[AreaEffectPosition(SPELL_ACID_CLOUD)] = {1, SPELL_ACID_CLOUD, {1, 0, 2}};
    pEntries[AreaEffectPosition(SPELL_DEATH_CLOUD)] = {1, SPELL_DEATH_CLOUD, {1, 0, 2}};
    // This spell's level stays 0, so the sum would be 3 + 2 - 0 = 5 against 2 turns and would
    // easily remove it. Its survival therefore shows an exemption for the spell itself, not a lack
    // of strength.
    pEntries[AreaEffectPosition(SPELL_ARMOR_MELT)] = {1, SPELL_ARMOR_MELT, {1, 0, 2}};
    SpellCast dispel = Cast(SPELL_DISPEL, 1, false);
    fixtures::ScriptedRandom random({Roll(2, 4)}); // v = 2
    DispelCombatAreaEffects(&dispel);
    EXPECT_EQ(+pEntries[AreaEffectPosition(SPELL_ACID_CLOUD)].fActive, 0) << "3 + 2 - 2 = 3 >= 2";
    EXPECT_EQ(+pEntries[AreaEffectPosition(SPELL_DEATH_CLOUD)].fActive, 1) << "3 + 2 - 7 < 1";
    EXPECT_EQ(INT32(pEntries[AreaEffectPosition(SPELL_DEATH_CLOUD)].iValue[EFFECT_DURATION]), 2);
    EXPECT_EQ(+pEntries[AreaEffectPosition(SPELL_ARMOR_MELT)].fActive, 1) << "never dispelled";
}

// Quickness and a slowing wear each other down, on a monster as on a member:
// what the slowing has beyond the quickness takes hold.
TEST_F(LastingEffects, QuicknessAndASlowingWearEachOtherDown)
{
    constexpr UINT32 kQuickness = 5;
    // The same number as the quickness, but an index into a different array: one counts
    // enchantments, the other conditions.
    constexpr UINT32 kSlowed = 5;
    struct Case
    {
        UINT32 uiQuickness, uiSlowing;
        UINT32 uiQuicknessLeft, uiSlowedFor;
    } cases[] = {
        {0, 6, 0, 6},  // nothing to wear down
        {4, 6, 0, 2},  // the quickness goes, two turns of slowing stay
        {4, 5, 0, 2},  // one turn left becomes two, as every condition does
        {6, 6, 0, 0},  // both are spent
        {10, 6, 4, 0}, // the quickness outlasts the slowing
    };
    for (const bool fMonster : {true, false})
        for (const Case& c : cases)
        {
            Target target;
            target.iType = fMonster ? TARGET_TYPE_MONSTER : TARGET_TYPE_CHAR;
            target.iMonsterID = fMonster ? INT32(pMonster->uiMonsterID) : BAD_INDEX;
            target.iChar = fMonster ? BAD_INDEX : SLOT;
            // Bound by reference so that the duration read after ApplyCondition is what the call
            // left there, not the value set up here.
            EnchantmentRecord& quick =
                fMonster ? pMonster->Enchantment[kQuickness] : pPC->Enchantment[kQuickness];
            quick.uiDuration = c.uiQuickness;
            quick.uiStrength = c.uiQuickness > 0 ? 1 : 0;
            // The condition is cleared for every case, or the slowing left by the previous one
            // would mix into the result.
            if (fMonster)
                pMonster->uiCondition[kSlowed] = 0;
            else
                pPC->uiCondition[kSlowed] = 0;
            // Success is expected in every case, even when the quickness absorbs the whole slowing
            // and no condition results, as with 6 against 6 or 10 against 6.
            EXPECT_TRUE(ApplyCondition(&target, kSlowed, 0, 100, 0, c.uiSlowing, -1, false, true));
            const UINT32 uiLeft = quick.uiDuration;
            const UINT32 uiSlowed =
                fMonster ? pMonster->uiCondition[kSlowed] : pPC->uiCondition[kSlowed];
            EXPECT_EQ(uiLeft, c.uiQuicknessLeft) << fMonster << " " << c.uiQuickness;
            EXPECT_EQ(uiSlowed, c.uiSlowedFor) << fMonster << " " << c.uiQuickness;
        }
}

TEST_F(LastingEffects, AnEnchantmentRunsOutOverGameTime)
{
    // The game-time rules reach the combat code through its interface.
    CombatServicesImpl combat;
    // The replacement is a local object, so the saved services must be put back before the test
    // returns. The checks in between use EXPECT, which carries on after a failure; an ASSERT would
    // return early and leave the registry pointing at a destroyed object.
    CombatServices* pSaved = &GetCombatServices();
    SetCombatServices(&combat);
    Spell(SPELL_HASTE).iDurationBase = 2;
    SpellCast haste = Cast(SPELL_HASTE, 3, true);
    {
        fixtures::ScriptedRandom random({Roll(2, 4)}); // 3 turns
        ApplySpellQueueEffect(&haste);
    }
    EXPECT_EQ(UINT32(pMonster->Enchantment[5].uiStrength), 3U);
    EXPECT_EQ(UINT32(pMonster->Enchantment[5].uiDuration), 3U);
    // The 3 turns are spent in two steps, 3 - 2 = 1 and then 1 - 1 = 0, to show that the strength
    // is cleared along with the last turn.
    MonsterTurnsPassed(pMonster, 2, false);
    EXPECT_EQ(UINT32(pMonster->Enchantment[5].uiDuration), 1U);
    MonsterTurnsPassed(pMonster, 1, false);
    EXPECT_EQ(UINT32(pMonster->Enchantment[5].uiDuration), 0U);
    EXPECT_EQ(UINT32(pMonster->Enchantment[5].uiStrength), 0U) << "it ran out";
    SetCombatServices(pSaved);
}

TEST_F(LastingEffects, TheStrikingEnchantmentsDiceDoNotWrap)
{
    // Three one-sided dice times a strength of 100 would wrap to 44 in a
    // byte; they stop at 255 instead.
    const UINT32 uiStrength = 100;
    pPC->uiStaminaMax = pPC->uiStamina = 1000; // the blow's fatigue stays harmless
    UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
    RazorCloakStrikeCharacter(SLOT, abSource, &uiStrength);
    // The capped blow leaves 45 hit points; the wrapped one would take only 44 and leave 256.
    EXPECT_EQ(UINT32(pPC->uiHP), 300U - 255U);
    const UINT32 uiNone = 0;
    RazorCloakStrikeCharacter(SLOT, abSource, &uiNone);
    EXPECT_EQ(UINT32(pPC->uiHP), 300U - 255U) << "no strength, no strike";
}

TEST_F(LastingEffects, ASummonedCreatureJoinsTheFightOnThePartysSide)
{
    StartCombat();
    DefineSpecies(29, 3);
    // Kind weights 20 each: 45 of 80 falls in kind 2; power 3 brings 29.
    fixtures::ScriptedRandom random({Roll(45, 80)});
    SpellCast summon = Cast(SPELL_SUMMON, 3, false);
    // Cast lists the caster as the one affected, but a summoning is aimed at a point, so the list
    // is emptied and the target type changed.
    summon.party.clear();
    summon.target.iType = TARGET_TYPE_3D_POINT;
    summon.target.vPosition[2] = 2000.0f;
    SummonCreature(&summon);
    MonsterGroupEntry* pSummoned = GroupFromSpecies(29);
    ASSERT_NE(pSummoned, nullptr);
    MonsterInfoEntry* pCreature = GroupMember(pSummoned, 0);
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(+pCreature->ubDisposition, +DISP_FRIENDLY);
    EXPECT_EQ(INT32(pCreature->iSummoned), SUMMONED_FOR_PARTY);
    EXPECT_EQ(+pSummoned->fInCombat, 1) << "it entered the fight";
    EXPECT_EQ(+GetCharDependence(SLOT, 0), 1);
    if (pCreature->p3D != nullptr)
    {
        const auto& effects = ObjectOf(pCreature).effects;
        EXPECT_EQ(std::count(effects.begin(), effects.end(), 39), 1) << "the Summoned icon";
    }
    // A second one is refused while the first lives.
    SpellCast again = summon;
    // The copy carries the first cast's results, so they are wiped to make sure the report flag
    // checked below comes from the refusal.
    again.results = {};
    SummonCreature(&again);
    EXPECT_EQ(GroupMemberCount(pSummoned), 1);
    EXPECT_EQ(NextGroup(29, pSummoned), nullptr) << "no second group";
    EXPECT_EQ(+again.results.fReported, 1);
}

TEST_F(LastingEffects, SummonsAtTheEdgesOfTheTable)
{
    EXPECT_EQ(SummonSpecies(0, 0), 24) << "power 0 repeats power 1";
    EXPECT_EQ(SummonSpecies(3, 2), 29);
    EXPECT_EQ(SummonSpecies(7, 3), 46);
    // The missing row shows as -1, and the cast at power 8 below must then end without affecting
    // anything or making a creature depend on the caster.
    EXPECT_EQ(SummonSpecies(8, 0), -1) << "power 8 has no row";
    SpellCast summon = Cast(SPELL_SUMMON, 8, false);
    summon.party.clear();
    summon.target.iType = TARGET_TYPE_3D_POINT;
    SummonCreature(&summon);
    EXPECT_EQ(+summon.results.fAffected, 0);
    EXPECT_EQ(+GetCharDependence(SLOT, 0), 0);
}

TEST_F(LastingEffects, ACharmAtTheSamePowerDoesNothingTheSecondTime)
{
    SpellCast charm = Cast(SPELL_CHARM, 2, true);
    fixtures::ScriptedRandom random({Roll(99, 100)}); // the saving roll fails
    CharmMonster(&charm);
    EXPECT_EQ(MonsterCharmStrength(pMonster), 14);
    EXPECT_EQ(IconStarts(38), 1);
    // Counted after the first charm has printed its messages, so equality later proves that the
    // second cast added none.
    const size_t uiMessages = Calls("MainScreen.MGSMonsterMessage");
    SpellCast again = Cast(SPELL_CHARM, 2, true);
    CharmMonster(&again);
    EXPECT_EQ(MonsterCharmStrength(pMonster), 14);
    EXPECT_EQ(Calls("MainScreen.MGSMonsterMessage"), uiMessages) << "nothing printed";
    EndMonsterCharm(pMonster);
    EXPECT_EQ(MonsterCharmStrength(pMonster), 0);
}

TEST_F(LastingEffects, RecallWithoutARememberedPlaceDoesNothing)
{
    gConfig.fDetailedCombatMessages = 0;
    SpellCast recall = Cast(SPELL_RECALL, 1, false);
    // The level is noted beforehand and the level change requests are counted as well, so both an
    // immediate move and a merely requested one would be caught.
    const INT32 iLevel = gStatus.iCurrentLevel;
    ApplySpellQueueEffect(&recall);
    EXPECT_EQ(gStatus.iCurrentLevel, iLevel);
    EXPECT_EQ(Calls("MainScreen.RequestLevelChange"), 0U);
    EXPECT_EQ(+recall.results.fReported, 1) << "only the closing text";
}
} // namespace
