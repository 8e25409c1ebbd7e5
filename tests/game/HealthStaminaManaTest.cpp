/*
 * Checks the rules for hit points, stamina and spell points of party members: their maxima,
 * fatigue, wounds, healing, draining and the searches for the weakest member. A test fills a
 * character slot, sets the fields that matter, calls a rule and reads the same record again.
 * Random numbers are scripted and messages are collected, so each result can be worked out by
 * hand. Many expectations rest on one rule: when a maximum changes, the current value moves by the
 * same difference.
 */
#include <gtest/gtest.h>

#include "CharacterRulesSupport.h"
#include "NPCTestSupport.h"
#include "PlayedSounds.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayDatabase.h"
#include "game/HealthStaminaMana.h"
#include "game/NPCManager.h"
#include "game/UtilityFunctions.h"

using charrules::CharacterRulesTest;
using charrules::RandFor;

// ---- maximum hit points -------------------------------------------------------

struct MaxHPCase
{
    // Printed when a case fails, since the numbers alone do not tell which rule was tested.
    const char* zName;
    UINT32 uiAttribute3;
    UINT32 uiLevel0;  // levels in profession 0, the first profession
    UINT32 uiLevel10; // levels in profession 10
    INT32 iAdjust;
    UINT32 uiExpected;
};

class MaxHPTest : public CharacterRulesTest, public ::testing::WithParamInterface<MaxHPCase>
{
};

TEST_P(MaxHPTest, SumsProfessionLevelsScaledByAttribute3)
{
    const MaxHPCase& c = GetParam();
    PCRecord& pc = AddMember(2, 0);
    pc.Attribute[3].uiCurrent = c.uiAttribute3;
    pc.uiProfessionLevel[0] = c.uiLevel0;
    pc.uiProfessionLevel[10] = c.uiLevel10;
    pc.iHPMaxAdjust = c.iAdjust;
    // Hit points fall by as much as the maximum does. Starting both at 500 lets them end together
    // at the new maximum, at least 1, so no case kills the character on the way.
    pc.uiHPMax = pc.uiHP = 500;
    RecalcCharMaxHP(&pc);
    // The unary plus makes a promoted copy of the value, so the macro binds its reference to that
    // and not to the field of the record.
    EXPECT_EQ(+pc.uiHPMax, c.uiExpected) << c.zName;
}

// The cases build on the first one's 18. Attribute 3 at 100 gives 18 x 1.4 = 25.2, cut to 25; an
// adjustment of -5 gives 13, and one of -100 is held at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaxHPTest,
    ::testing::Values(MaxHPCase{"first profession counts one level more", 50, 1, 0, 0, 18},
                      MaxHPCase{"attribute 3 at 100 gives 1.4 per level", 100, 1, 0, 0, 25},
                      MaxHPCase{"two professions", 50, 2, 1, 0, 32},
                      MaxHPCase{"adjustment added", 50, 1, 0, -5, 13},
                      MaxHPCase{"never below 1", 50, 1, 0, -100, 1}));

TEST_F(CharacterRulesTest, LoweringTheMaximumLowersHitPointsAndReachingZeroKills)
{
    PCRecord& pc = AddMember(2, 0);
    pc.uiHPMax = 18;
    pc.uiHP = 10;
    pc.Attribute[3].uiBase = pc.Attribute[3].uiCurrent = 100; // maximum 25: seven more
    RecalcCharMaxHP(&pc);
    EXPECT_EQ(+pc.uiHP, 17u);
    pc.uiHP = 3;
    pc.iHPMaxAdjust = -20; // maximum 5: twenty fewer
    RecalcCharMaxHP(&pc);
    EXPECT_EQ(+pc.uiHPMax, 5u);
    // 3 - 20 would fall below zero, so it is held at 0. That is a real death, with the condition
    // set and the death counted, although no blow was struck.
    EXPECT_EQ(+pc.uiHP, 0u);
    EXPECT_EQ(+pc.uiWorstCondition, COND_DEAD);
    EXPECT_EQ(+pc.uiTimesDied, 1u);
}

TEST_F(CharacterRulesTest, NoProfessionLeavesHitPointsAlone)
{
    // A profession of -1 means none. There are no levels to sum, so the old maximum stays.
    PCRecord& pc = AddMember(2, -1);
    pc.uiHPMax = 7;
    RecalcCharMaxHP(&pc);
    EXPECT_EQ(+pc.uiHPMax, 7u);
}

// ---- stamina ----------------------------------------------------------------

TEST_F(CharacterRulesTest, MaximumStaminaFollowsAttributesLevelAndDrain)
{
    PCRecord& pc = AddMember(2);
    pc.uiStaminaMax = 100;
    pc.uiStamina = 60;
    RecalcCharStamina(&pc); // 150 / 3 x 2.1 = 105
    EXPECT_EQ(+pc.uiStaminaMax, 105u);
    // The maximum rose from 100 to 105, so the current stamina rises by the same 5. The drain
    // below takes the 5 from both again.
    EXPECT_EQ(+pc.uiStamina, 65u);
    pc.uiStaminaDrain = 5;
    RecalcCharStamina(&pc);
    EXPECT_EQ(+pc.uiStaminaMax, 100u);
    EXPECT_EQ(+pc.uiStamina, 60u);
    EXPECT_EQ(+pc.uiFatigueLevel, 0u);
}

TEST_F(CharacterRulesTest, DrainAtOrAboveTheComputedMaximumLeavesNoStaminaAndNoDivision)
{
    PCRecord& pc = AddMember(2);
    // The drain is larger than the computed maximum, which is held at 0. The used share cannot be
    // calculated from that, so the fatigue level is simply the highest, 4.
    pc.uiStaminaDrain = 500;
    RecalcCharStamina(&pc);
    EXPECT_EQ(+pc.uiStaminaMax, 0u);
    EXPECT_EQ(+pc.uiStamina, 0u);
    EXPECT_EQ(+pc.uiFatigueLevel, 4u);
}

TEST(FatigueLevelTest, UsedShareGivesTheLevel)
{
    struct Case
    {
        UINT32 uiStamina, uiMax, uiLevel;
    };
    // The levels change at 50, 30, 15 and 5 percent of stamina left, and the limit itself already
    // belongs to the worse level: 51 of 100 is level 0, 50 is level 1.
    for (const Case& c : {Case{100, 100, 0}, Case{51, 100, 0}, Case{50, 100, 1}, Case{31, 100, 1},
                          Case{30, 100, 2}, Case{16, 100, 2}, Case{15, 100, 3}, Case{6, 100, 3},
                          Case{5, 100, 4}, Case{0, 100, 4}, Case{0, 0, 4}})
        EXPECT_EQ(FatigueLevelFor(c.uiStamina, c.uiMax), c.uiLevel) << c.uiStamina;
    EXPECT_EQ(LoadCategoryPenalty(3), 20u);
    EXPECT_EQ(LoadCategoryPenalty(9), 9u);
}

struct FatigueCase
{
    const char* zName;
    UINT32 uiLoadCategory;
    bool fCondition5;
    bool fEnchantment5;
    bool fScale;
    UINT32 uiExpectedLoss;
};

class FatigueScaleTest : public CharacterRulesTest,
                         public ::testing::WithParamInterface<FatigueCase>
{
};

TEST_P(FatigueScaleTest, LoadConditionAndEnchantmentScaleTheLoss)
{
    const FatigueCase& c = GetParam();
    PCRecord& pc = AddMember(2);
    pc.uiLoadCategory = c.uiLoadCategory;
    if (c.fCondition5)
        pc.uiCondition[COND_FATIGUED] = 5;
    if (c.fEnchantment5)
        pc.Enchantment[ENCH_CONDITION_ABSORB].uiDuration = 5;
    FatigueCharacter(2, 10, c.fScale, nullptr);
    EXPECT_EQ(FULL_STAMINA - pc.uiStamina, c.uiExpectedLoss) << c.zName;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FatigueScaleTest,
    ::testing::Values(FatigueCase{"unscaled", 4, false, false, false, 10},
                      FatigueCase{"category 0", 0, false, false, true, 10},
                      FatigueCase{"category 2", 2, false, false, true, 15},
                      FatigueCase{"category 4", 4, false, false, true, 30},
                      FatigueCase{"condition 5 lowers", 2, true, true, true, 12},
                      FatigueCase{"enchantment 5 raises", 2, false, true, true, 17},
                      FatigueCase{"condition 5 below zero percent", 0, true, false, true, 8}));

TEST_F(CharacterRulesTest, RunningOutOfStaminaKnocksOutOnce)
{
    PCRecord& pc = AddMember(2);
    pc.uiStamina = 5;
    AttackReport result;
    FatigueCharacter(2, 50, false, &result);
    EXPECT_EQ(+pc.uiStamina, 0u);
    EXPECT_EQ(+pc.uiCondition[COND_EXHAUSTED], DURATION_LASTING);
    EXPECT_EQ(result.uiConditionCount[COND_EXHAUSTED], 1u);
    EXPECT_TRUE(services.slotMessages.empty()); // a result record means no message
    // The character is already exhausted, so a second call must not count the condition in the
    // report again.
    FatigueCharacter(2, 50, false, &result);
    EXPECT_EQ(result.uiConditionCount[COND_EXHAUSTED], 1u);
}

TEST_F(CharacterRulesTest, HeavyFatigueComplaintIsSpokenOnceUntilRested)
{
    PCRecord& pc = AddMember(2);
    FatigueCharacter(2, 86, false, nullptr); // level 3
    FatigueCharacter(2, 5, false, nullptr);  // level 4
    // Both calls reach a heavy level, but the first one sets fHeavyLoadWarned and that keeps the
    // second silent.
    ASSERT_EQ(services.quotes.size(), 1u);
    EXPECT_EQ(services.quotes[0].second, INT32(QUOTE_HEAVY_LOAD));
    EXPECT_EQ(+pc.fHeavyLoadWarned, 1);
    RestoreCharStamina(2, 80, false);
    FatigueCharacter(2, 1, false, nullptr); // level 1 clears the warning
    EXPECT_EQ(+pc.fHeavyLoadWarned, 0);
}

TEST_F(CharacterRulesTest, RestoringStaminaWakesFromExhaustionAboveNine)
{
    SetText(606, u"+%d");
    PCRecord& pc = AddMember(2);
    pc.uiStamina = 0;
    pc.uiCondition[COND_EXHAUSTED] = DURATION_LASTING;
    pc.uiWorstCondition = COND_EXHAUSTED;
    // Nine points are not enough to wake; the tenth, given by the next call, lifts the condition
    // and brings the worst condition up to date.
    RestoreCharStamina(2, 9, true);
    EXPECT_EQ(+pc.uiCondition[COND_EXHAUSTED], DURATION_LASTING);
    RestoreCharStamina(2, 1, true);
    EXPECT_EQ(+pc.uiCondition[COND_EXHAUSTED], 0u);
    EXPECT_EQ(+pc.uiWorstCondition, 0u);
    EXPECT_EQ(services.slotMessages.front().text, u"+9");
    RestoreCharStamina(2, 500, true);
    EXPECT_EQ(+pc.uiStamina, FULL_STAMINA);
    // Filling stamina up uses a different text from a partial gain. No text was set for it, so its
    // number appears instead.
    EXPECT_EQ(services.slotMessages.back().text, u"604");
}

TEST_F(CharacterRulesTest, ActionFatigueCosts)
{
    PCRecord& pc = AddMember(2);
    pc.uiStaminaMax = 50;
    EXPECT_EQ(CharActionFatigueCost(2, 3), 20u);
    pc.uiStaminaMax = 200;
    EXPECT_EQ(CharActionFatigueCost(2, 6), 40u);
    EXPECT_EQ(CharActionFatigueCost(2, 2), 0u);
    // The one scripted entry answers each Random(4) with 3, so the empty hand costs 3 + 3 = 6 and
    // kind 1 comes to twice that.
    fixtures::ScriptedRandom random({RandFor(4, 3)});
    EXPECT_EQ(CharActionFatigueCost(2, 0), 6u); // empty hand: Random(4) + 3
    EXPECT_EQ(CharActionFatigueCost(2, 1), 12u);
    pc.uiCondition[COND_DISEASED] = DURATION_LASTING;
    EXPECT_EQ(CharActionFatigueCost(2, 9), 12u);
}

// ---- damage ---------------------------------------------------------------------

TEST_F(CharacterRulesTest, DamageEqualToTheShieldPoolIsAbsorbedAndTheShieldStays)
{
    PCRecord& pc = AddMember(2);
    pc.Enchantment[ENCH_DAMAGE_SHIELD] = {5, 0, 8, 10};
    AttackReport result;
    // A blow equal to the pool uses it up but lets nothing through. The shield ends only when
    // damage goes beyond the pool, so its duration stays. The report counts a hit with no damage.
    EXPECT_EQ(WoundCharacter(2, 8, false, true, false, &result, false), 0u);
    EXPECT_EQ(+pc.Enchantment[ENCH_DAMAGE_SHIELD].usPool, 0);
    EXPECT_EQ(+pc.Enchantment[ENCH_DAMAGE_SHIELD].uiDuration, 10u);
    EXPECT_EQ(+pc.uiHP, FULL_HP);
    EXPECT_EQ(result.uiHits, 1u);
    EXPECT_EQ(result.uiDamage, 0u);
}

TEST_F(CharacterRulesTest, DamageBeyondTheShieldBreaksItAndHurts)
{
    PCRecord& pc = AddMember(2);
    pc.Enchantment[ENCH_DAMAGE_SHIELD] = {5, 0, 3, 10};
    // Set beforehand to show that breaking the shield also brings the top enchantment up to date.
    pc.uiTopEnchantment = 2;
    AttackReport result;
    // The shield takes 3 of the 9 points and the remaining 6 reach the hit points. The return
    // value and the report give these 6, not the full blow.
    EXPECT_EQ(WoundCharacter(2, 9, false, false, false, &result, false), 6u);
    EXPECT_EQ(+pc.uiHP, FULL_HP - 6);
    EXPECT_EQ(+pc.Enchantment[ENCH_DAMAGE_SHIELD].uiDuration, 0u);
    EXPECT_EQ(+pc.uiTopEnchantment, 0u);
    EXPECT_EQ(+pc.uiStamina, FULL_STAMINA - 4); // 2 x 6 / 3
    EXPECT_EQ(result.uiDamage, 6u);
}

TEST_F(CharacterRulesTest, DamageBeyondHitPointsIsCappedAndKills)
{
    SetText(597, u"-%d%s");
    gametest::PlayedSounds sounds({CHARACTER_DEAD_SOUND});
    ASSERT_TRUE(sounds.Started());
    PCRecord& pc = AddMember(2);
    pc.uiHP = 5;
    pc.uiCondition[3] = 4;
    EXPECT_EQ(WoundCharacter(2, 9, false, true, false, nullptr, false), 5u);
    EXPECT_EQ(+pc.uiHP, 0u);
    EXPECT_EQ(+pc.uiWorstCondition, COND_DEAD);
    EXPECT_EQ(+pc.uiCondition[3], 0u);
    EXPECT_EQ(+pc.uiTimesDied, 1u);
    EXPECT_EQ(+pc.uiStamina, 0u);
    EXPECT_EQ(sounds.PlayCount(CHARACTER_DEAD_SOUND), 1);
    // The message names the whole blow of 9, while the return value is the 5 points the character
    // really had to lose.
    EXPECT_EQ(services.slotMessages.front().text, u"-9");
    // Somebody already dead loses nothing more, and the call returns 0.
    EXPECT_EQ(WoundCharacter(2, 9, false, true, false, nullptr, false), 0u);
}

TEST_F(CharacterRulesTest, AKillIsRecordedAndARecruitedCharacterIsFlaggedDead)
{
    AddMember(0).uiHP = 3;
    // A one-NPC table whose node sits at position 0.
    gametest::NPCDatabase npcs(1);
    npcs.Reset();
    // This index links the character in slot 0 to the entry in the NPC table. Through it the death
    // reaches the node's usDead flag.
    gStatus.XChar[0].iNPCIndex = 0;
    AttackReport result;
    WoundCharacter(0, 3, true, true, false, &result, false);
    ASSERT_EQ(result.kills.size(), 1u);
    EXPECT_EQ(result.kills[0].iKind, INT32(KILL_ENTRY_CHARACTER));
    EXPECT_EQ(result.kills[0].iSlot, 0);
    ASSERT_NE(NPCNodeByIndex(0), nullptr);
    EXPECT_EQ(NPCNodeByIndex(0)->usDead, 1);
}

TEST_F(CharacterRulesTest, EscapingDeathFaintsAndKeepsAShareOfHitPoints)
{
    GTEST_SKIP() << "waits for the class and race abilities";
    PCRecord& pc = AddMember(2);
    pc.uiHP = 10;
    fixtures::ScriptedRandom random({RandFor(6, 4)}); // level 1: f = 0.62, Random(6)
    EXPECT_EQ(WoundCharacter(2, 30, false, false, false, nullptr, false), 10u);
    EXPECT_EQ(+pc.uiHP, 5u);
    EXPECT_EQ(+pc.uiCondition[COND_EXHAUSTED], 4u); // 0 - 3 + 7
    EXPECT_EQ(+pc.uiWorstCondition, COND_EXHAUSTED);
    EXPECT_EQ(+pc.uiTimesDied, 0u);
}

TEST_F(CharacterRulesTest, GodModeTakesNoDamage)
{
    gStatus.fGodMode = 1;
    PCRecord& pc = AddMember(2);
    EXPECT_EQ(WoundCharacter(2, 10, false, true, false, nullptr, false), 0u);
    EXPECT_EQ(+pc.uiHP, FULL_HP);
    // No damage is done, yet the blow still prints its message.
    EXPECT_EQ(services.slotMessages.size(), 1u);
}

TEST_F(CharacterRulesTest, DamageMayWakeASleeper)
{
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_ASLEEP] = 5;
    pc.uiWorstCondition = COND_ASLEEP;
    // Waking needs Random(100) below 75, so 75 fails and 74 succeeds. The poison in between draws
    // no number, which leaves the 74 for the third blow.
    fixtures::ScriptedRandom random({RandFor(100, 75), RandFor(100, 74)});
    WoundCharacter(2, 1, false, false, false, nullptr, false); // needs below 75
    EXPECT_EQ(+pc.uiCondition[COND_ASLEEP], 5u);
    WoundCharacter(2, 1, true, false, false, nullptr, false); // poison never wakes
    EXPECT_EQ(+pc.uiCondition[COND_ASLEEP], 5u);
    WoundCharacter(2, 1, false, false, false, nullptr, false);
    EXPECT_EQ(+pc.uiCondition[COND_ASLEEP], 0u);
}

// ---- healing ------------------------------------------------------------------

TEST_F(CharacterRulesTest, HealingStopsAtTheMaximumAndNeverRaisesTheDead)
{
    SetText(602, u"+%d");
    PCRecord& pc = AddMember(2);
    pc.uiHP = 10;
    EXPECT_EQ(HealCharacter(2, 4, true), 4u);
    EXPECT_EQ(services.slotMessages.back().text, u"+4");
    // The return value is what was really gained. With 14 points already there, only the rest up
    // to the maximum counts, not the 50 offered.
    EXPECT_EQ(HealCharacter(2, 50, true), FULL_HP - 14);
    EXPECT_EQ(+pc.uiHP, FULL_HP);
    EXPECT_EQ(services.slotMessages.back().text, u"600");
    EXPECT_EQ(HealCharacter(2, 5, true), 0u);
    // Hit points of 0 are enough to bar healing; no death condition is set here.
    pc.uiHP = 0;
    EXPECT_EQ(HealCharacter(2, 5, true), 0u);
    EXPECT_EQ(+pc.uiHP, 0u);
}

TEST_F(CharacterRulesTest, RestoringFullyClearsConditionsAndFillsEveryPool)
{
    PCRecord& pc = AddMember(2);
    pc.uiHP = 3;
    pc.uiStamina = 1;
    pc.iSPMax[2] = 9; // the rebuild that clears the poison recomputes it
    pc.uiCondition[COND_POISONED] = 5;
    pc.uiPoisonStrength = 4;
    pc.uiWorstCondition = COND_POISONED;
    RestoreCharFully(2);
    EXPECT_EQ(+pc.uiHP, FULL_HP);
    EXPECT_EQ(+pc.uiStamina, FULL_STAMINA);
    EXPECT_EQ(+pc.iSPLeft[2], +pc.iSPMax[2]);
    EXPECT_EQ(+pc.uiWorstCondition, 0u);
    EXPECT_EQ(+pc.uiPoisonStrength, 0u);
    // One message covers the whole restoration instead of one for each pool.
    EXPECT_EQ(services.slotMessages.size(), 1u);
}

// ---- spell points -----------------------------------------------------------------

TEST_F(CharacterRulesTest, SpellPointsPerRealmFromSkillsLevelAndKnownSpells)
{
    services.spellRealm = {{10, 1}, {11, 2}};
    services.spellCost = {{10, 7}, {11, 20}};
    PCRecord& pc = AddMember(2, 14);
    pc.iSpellStatus[10] = 1;
    pc.iSpellStatus[11] = 2;
    pc.Skill[24].uiCurrent = 40;
    pc.Skill[25].uiCurrent = 20;
    pc.Skill[26].uiCurrent = 8;
    // The four skills count by rank and not by position: the highest whole, the next by half, then
    // a quarter and an eighth. That is 40 + 20 / 2 + 16 / 4 + 8 / 8 = 55.
    pc.Skill[27].uiCurrent = 16; // 40 + 10 + 4 + 1 = 55
    pc.Skill[29].uiCurrent = 10;
    pc.Attribute[2].uiCurrent = 50;
    pc.iSPMax[1] = 5;
    pc.iSPLeft[1] = 2;
    pc.iSPMax[3] = 4;
    pc.iSPLeft[3] = 4;
    RecalcCharSpellPoints(&pc);
    EXPECT_EQ(+pc.uiRealmSpellCount[1], 1u);
    EXPECT_EQ(+pc.iSPMax[1], 8); // 135 x 0.02 x 3 = 8.1
    // The maximum rose from 5 to 8, so the points left rise by the same 3, from 2 to 5.
    EXPECT_EQ(+pc.iSPLeft[1], 5);
    EXPECT_EQ(+pc.iSPMax[2], 20); // the spell's base cost is the floor
    EXPECT_EQ(+pc.iSPMax[3], 0);  // no spells in the realm
    EXPECT_EQ(+pc.iSPLeft[3], 0);
    // The floor from a spell's cost is not counted here: realm 2 ends at 20, but the highest value
    // stays 8.
    EXPECT_EQ(+pc.iSPMaxHighest, 8);

    pc.iProfession = 0; // a profession without magic
    RecalcCharSpellPoints(&pc);
    EXPECT_EQ(+pc.iSPMaxHighest, 0);
    // Without magic only the highest value is cleared. The maxima of the realms keep what the last
    // calculation gave them.
    EXPECT_EQ(+pc.iSPMax[1], 8);
}

TEST_F(CharacterRulesTest, DrainingWithNothingLeftTriesFiftyTimesAndTakesNothing)
{
    PCRecord& pc = AddMember(2);
    // Each draw picks realm 0, which is empty. The limit of fifty tries ends a search that could
    // otherwise go on forever.
    fixtures::ScriptedRandom random({0});
    DrainCharSP(2, 10, true);
    EXPECT_EQ(random.Drawn(), 50u);
    EXPECT_TRUE(services.boxLines.empty());
    EXPECT_EQ(TotalCharSPLeft(&pc), 0);
}

TEST_F(CharacterRulesTest, DrainingTakesFromRandomRealmsUntilTheAmountIsGone)
{
    SetText(611, u"%d %s");
    SetText(779 + 1, u"Air");
    PCRecord& pc = AddMember(2);
    pc.iSPLeft[1] = 3;
    pc.iSPLeft[4] = 9;
    // The draws pick realm 0, which is empty and passed over, then realm 1, which gives all its 3
    // points, then realm 4, which gives the missing 2. Only the two realms that lost points print
    // a line.
    fixtures::ScriptedRandom random({RandFor(6, 0), RandFor(6, 1), RandFor(6, 4)});
    DrainCharSP(2, 5, true);
    EXPECT_EQ(+pc.iSPLeft[1], 0);
    EXPECT_EQ(+pc.iSPLeft[4], 7);
    ASSERT_EQ(services.boxLines.size(), 2u);
    EXPECT_EQ(services.boxLines[0].text, u"3 Air");
    EXPECT_EQ(services.boxLines[0].uiPalette, 8u);
}

TEST_F(CharacterRulesTest, RealmDrainIsCappedAtWhatIsLeft)
{
    PCRecord& pc = AddMember(2);
    pc.iSPLeft[5] = 4;
    DrainCharRealmSP(2, 5, 10, false);
    EXPECT_EQ(+pc.iSPLeft[5], 0);
    // Nothing is taken from a negative count, and it is not raised to zero either. GetCharSPLeft
    // reports it as 0.
    pc.iSPLeft[5] = -2;
    DrainCharRealmSP(2, 5, 10, false);
    EXPECT_EQ(+pc.iSPLeft[5], -2);
    EXPECT_EQ(GetCharSPLeft(&pc, 5), 0);
}

TEST_F(CharacterRulesTest, SpreadRestoreFavoursTheEmptiestRealms)
{
    SetText(419, u"got %d");
    PCRecord& pc = AddMember(2);
    pc.iSPMax[0] = 5;
    pc.iSPMax[1] = 3;
    pc.iSPMax[2] = 3;
    // Points go out one at a time to the realm missing the most, the lowest number first on a tie.
    // The missing points start as 5, 3, 3. Realm 0 gets two, then each realm gets one, and at 2,
    // 2, 2 the sixth goes to realm 0 again, which makes 4, 1, 1.
    RestoreCharSPSpread(2, 6);
    EXPECT_EQ(+pc.iSPLeft[0], 4);
    EXPECT_EQ(+pc.iSPLeft[1], 1);
    EXPECT_EQ(+pc.iSPLeft[2], 1);
    EXPECT_EQ(services.slotMessages.back().text, u"got 6");
    RestoreCharSPSpread(2, 100);
    EXPECT_EQ(TotalCharSPLeft(&pc), 11);
    // Only 11 - 6 = 5 points were missing, so 5 is reported and not the 100 offered.
    EXPECT_EQ(services.slotMessages.back().text, u"got 5");
}

TEST_F(CharacterRulesTest, DrainingHitPointsLowersTheMaximumUntilCured)
{
    PCRecord& pc = AddMember(2, 0);
    // 18 is the maximum that the rules give this character. With another value the recalculation
    // after the drain would shift the result by more than the 6 points.
    pc.uiHPMax = pc.uiHP = 18;
    DrainCharHitPoints(2, 6, false);
    EXPECT_EQ(+pc.iHPMaxAdjust, -6);
    EXPECT_EQ(+pc.uiHPMax, 12u);
    EXPECT_EQ(+pc.uiHP, 12u);
    EXPECT_EQ(+pc.uiCondition[COND_DRAINED], DURATION_LASTING);
    RemoveCharCondition(2, COND_DRAINED, false);
    EXPECT_EQ(+pc.iHPMaxAdjust, 0);
}

TEST_F(CharacterRulesTest, SpendAndRestoreRealmPoints)
{
    // Turns a failed assertion into an exception, so that spending more than is left can be tested
    // without ending the program.
    fixtures::AssertionsThrow assertions;
    PCRecord& pc = AddMember(2);
    pc.iSPMax[0] = 10;
    pc.iSPLeft[0] = 4;
    SpendCharSP(2, 0, 3);
    EXPECT_EQ(+pc.iSPLeft[0], 1);
    EXPECT_THROW(SpendCharSP(2, 0, 2), fixtures::AssertionFailure);
    // Restoring stops at the realm's maximum of 10, however much is offered.
    RestoreCharRealmSP(2, 0, 50);
    EXPECT_EQ(+pc.iSPLeft[0], 10);
}

// ---- party searches ------------------------------------------------------------------

TEST_F(CharacterRulesTest, WeakestMembersSkipTheDeadAndTheHealthy)
{
    AddMember(2).uiHP = 20;
    AddMember(3).uiHP = 10;
    AddMember(4).uiHP = 10;
    PCRecord& dead = AddMember(5);
    dead.uiHP = 0;
    dead.uiWorstCondition = COND_DEAD;
    // Slots 3 and 4 are tied at 10, and the first one found wins. The dead member has fewer hit
    // points but is passed over.
    EXPECT_EQ(WeakestHPMember(), 3);
    gStatus.Char[3].uiHP = gStatus.Char[4].uiHP = 20;
    // With all the living at 20 nobody counts as weak, and the answer is 0.
    EXPECT_EQ(WeakestHPMember(), 0);

    gStatus.Char[4].iSPMax[0] = 10;
    gStatus.Char[4].iSPLeft[0] = 2;
    EXPECT_EQ(WeakestSPMember(), 4);

    gStatus.Char[2].Resistance[4].iCurrent = 30;
    gStatus.Char[3].Resistance[4].iCurrent = 20;
    gStatus.Char[4].Resistance[4].iCurrent = 25;
    dead.Resistance[4].iCurrent = 0;
    // The dead member's 0 would be lowest but does not count, so 20 wins. This search returns the
    // record itself and not a slot number.
    EXPECT_EQ(LowestResistance4Member(), &gStatus.Char[3]);
}

TEST_F(CharacterRulesTest, PartyDamageRollsForEachLivingMember)
{
    AddMember(2);
    AddMember(3).uiWorstCondition = COND_DEAD;
    Dice dice;
    InitDice(&dice, 1, 1, 2); // always 3
    AttackReport result;
    WoundParty(&dice, &result, false);
    EXPECT_EQ(+gStatus.Char[2].uiHP, FULL_HP - 3);
    EXPECT_EQ(+gStatus.Char[3].uiHP, FULL_HP);
    // The dead member is neither hurt nor added to the report, so the total is one roll of 3 and
    // not 6.
    EXPECT_EQ(result.uiDamage, 3u);
}
