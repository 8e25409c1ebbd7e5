/*
 * Exercises the rules for the conditions, enchantments and monster links of party members. A test
 * adds a member to a slot, often sets fields of the record or global state directly, calls a rule
 * by slot number and looks at the result in the record. Global flags and the fake services show
 * the side effects: the services collect messages and dropped actions, and supply values such as
 * the level region and a dice result. Random rolls are scripted so that expected numbers are
 * exact. Tables of cases cover immunities, binding items and the weakening of poison.
 */
#include <gtest/gtest.h>

#include "CharacterRulesSupport.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"

using charrules::CharacterRulesTest;
using charrules::RandFor;

TEST_F(CharacterRulesTest, GivingAConditionSetsItsDurationAndTheWorstCondition)
{
    SetText(ConditionExclamationText(4), u"Dazed");
    PCRecord& pc = AddMember(2);
    EXPECT_TRUE(AddCharCondition(2, 4, 6, 0, false, true));
    // The unary plus turns the field into a plain value, so EXPECT_EQ does not bind a reference to
    // the field itself.
    EXPECT_EQ(+pc.uiCondition[4], 6u);
    EXPECT_EQ(+pc.uiWorstCondition, 4u);
    // The last argument asked for this message. With false, as in later tests, the condition is
    // set silently. The exclamation mark is added by the rule and is not part of the text.
    ASSERT_EQ(services.slotMessages.size(), 1u);
    EXPECT_EQ(services.slotMessages[0].text, u"Dazed!");
}

TEST_F(CharacterRulesTest, AShorterDurationChangesNothingButMayStrengthenPoison)
{
    PCRecord& pc = AddMember(2);
    EXPECT_TRUE(AddCharCondition(2, COND_POISONED, 8, 3, false, false));
    // 4 turns lose against the 8 already there, so the call reports no change and gives no
    // message, yet strength 9 replaces 3. A false result therefore does not mean that the record
    // is untouched.
    EXPECT_FALSE(AddCharCondition(2, COND_POISONED, 4, 9, false, true));
    EXPECT_EQ(+pc.uiCondition[COND_POISONED], 8u);
    EXPECT_EQ(+pc.uiPoisonStrength, 9u);
    EXPECT_TRUE(services.slotMessages.empty());
}

TEST_F(CharacterRulesTest, PoisonWithoutStrengthAndZeroDurationsDoNothing)
{
    PCRecord& pc = AddMember(2);
    // Poison is refused here for its strength of 0, condition 4 below for its duration of 0. Both
    // come back as false and not as an assertion.
    EXPECT_FALSE(AddCharCondition(2, COND_POISONED, 8, 0, false, false));
    EXPECT_FALSE(AddCharCondition(2, 4, 0, 0, false, false));
    EXPECT_EQ(+pc.uiCondition[COND_POISONED], 0u);
    EXPECT_EQ(+pc.uiCondition[4], 0u);
}

TEST_F(CharacterRulesTest, StrengthOnAnotherConditionIsABrokenInvariant)
{
    // While this object lives a failed assertion throws, which is what EXPECT_THROW needs.
    fixtures::AssertionsThrow assertions;
    AddMember(2);
    // A strength of 5 on a condition other than poison asserts. The next call asserts because slot
    // 5 has no member.
    EXPECT_THROW(AddCharCondition(2, 4, 3, 5, false, false), fixtures::AssertionFailure);
    EXPECT_THROW(AddCharCondition(5, 4, 3, 0, false, false), fixtures::AssertionFailure);
}

TEST_F(CharacterRulesTest, SomeConditionsAreAlwaysLasting)
{
    PCRecord& pc = AddMember(2);
    // The 3 turns asked for are replaced by the lasting duration, so a caller cannot put a time
    // limit on these conditions.
    for (UINT32 c : {COND_DISEASED, COND_DARK_SIGHT_SOURCE, COND_BOUND_TO_MONSTER})
    {
        AddCharCondition(2, c, 3, 0, false, false);
        EXPECT_EQ(+pc.uiCondition[c], DURATION_LASTING) << c;
    }
    EXPECT_EQ(+pc.uiWorstCondition, COND_BOUND_TO_MONSTER);
}

TEST_F(CharacterRulesTest, ConditionNineteenIsWorstWhateverElseIsPresent)
{
    SetText(469, u"bound");
    PCRecord& pc = AddMember(2);
    AddCharCondition(2, COND_EXHAUSTED, DURATION_LASTING, 0, false, false);
    // An older lasting condition does not keep this one from becoming the worst.
    AddCharCondition(2, COND_BOUND_TO_MONSTER, 1, 0, true, true);
    EXPECT_EQ(+pc.uiWorstCondition, COND_BOUND_TO_MONSTER);
    // The message is text 469 as it stands, without the exclamation mark that condition 4 gets.
    EXPECT_EQ(services.slotMessages.back().text, u"bound");
    RemoveCharCondition(2, COND_BOUND_TO_MONSTER, false);
    RemoveCharCondition(2, COND_EXHAUSTED, false);
    // Removal works out the worst condition again. With both gone it is 0, which stands for none.
    EXPECT_EQ(+pc.uiWorstCondition, 0u);
}

struct ImmunityCase
{
    const char* zName;
    UINT32 uiAbility;
    UINT32 uiCondition;
    UINT32 uiDuration;
    bool fRefused;
    const char16_t* wzMessage; // null: none
};

class ImmunityTest : public CharacterRulesTest, public ::testing::WithParamInterface<ImmunityCase>
{
};

TEST_P(ImmunityTest, AbilitiesRefuseTheirConditions)
{
    const ImmunityCase& c = GetParam();
    GTEST_SKIP() << "waits for the class and race abilities";
    PCRecord& pc = AddMember(2);
    // Poison without strength is refused and strength on another condition asserts, so each row
    // gets a strength that its condition accepts.
    UINT32 uiStrength = c.uiCondition == COND_POISONED ? 5 : 0;
    bool fChanged = AddCharCondition(2, c.uiCondition, c.uiDuration, uiStrength, false, false);
    EXPECT_EQ(fChanged, !c.fRefused) << c.zName;
    EXPECT_EQ(pc.uiCondition[c.uiCondition] == 0, c.fRefused) << c.zName;
    if (c.wzMessage != nullptr)
    {
        ASSERT_EQ(services.slotMessages.size(), 1u) << c.zName;
        EXPECT_EQ(services.slotMessages[0].text, c.wzMessage) << c.zName;
    }
    else
    {
        EXPECT_TRUE(services.slotMessages.empty()) << c.zName;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImmunityTest,
    ::testing::Values(
        ImmunityCase{"sleep immunity", ABILITY_SLEEP_IMMUNE, 6, 5, true, u"384"},
        ImmunityCase{"body immunity to poison", ABILITY_BODY_IMMUNE, COND_POISONED, 5, true,
                     nullptr},
        ImmunityCase{"body immunity to disease", ABILITY_BODY_IMMUNE, COND_DISEASED, 5, true,
                     nullptr},
        ImmunityCase{"body immunity to sleep", ABILITY_BODY_IMMUNE, COND_ASLEEP, 5, true, nullptr},
        ImmunityCase{"body immunity leaves others", ABILITY_BODY_IMMUNE, 5, 5, false, nullptr},
        ImmunityCase{"mind immunity to 13", ABILITY_MIND_IMMUNE, COND_TURNED, 5, true, u"385"},
        ImmunityCase{"mind immunity to a timed 11", ABILITY_MIND_IMMUNE, COND_ITEM_BOUND, 5, true,
                     u"385"},
        ImmunityCase{"mind immunity yields to a lasting 11", ABILITY_MIND_IMMUNE, COND_ITEM_BOUND,
                     DURATION_LASTING, false, nullptr}));

TEST_F(CharacterRulesTest, GodModeOnlyReports)
{
    SetText(578, u"no %s");
    SetText(ConditionNameText(4), u"daze");
    gStatus.fGodMode = 1;
    PCRecord& pc = AddMember(2);
    // The record stays as it was, but since a message was requested, text 578 is shown with the
    // condition's name in place of %s.
    EXPECT_FALSE(AddCharCondition(2, 4, 5, 0, false, true));
    EXPECT_EQ(+pc.uiCondition[4], 0u);
    EXPECT_EQ(services.slotMessages.back().text, u"no daze");
}

TEST_F(CharacterRulesTest, ConditionTextsSwapSixteenAndSeventeen)
{
    // The name of condition n is text 840 + 4n, and its exclamation is the next number: condition
    // 5 gives 840 + 20 + 1 = 861. By that rule 16 would be 904 and 17 would be 908, but these two
    // are exchanged. 18 is regular again with 840 + 72 = 912.
    EXPECT_EQ(ConditionNameText(0), 840u);
    EXPECT_EQ(ConditionExclamationText(5), 861u);
    EXPECT_EQ(ConditionNameText(16), 908u);
    EXPECT_EQ(ConditionNameText(17), 904u);
    EXPECT_EQ(ConditionNameText(18), 912u);
}

TEST_F(CharacterRulesTest, DeathRunsTheDeathRules)
{
    PCRecord& pc = AddMember(2);
    pc.uiCondition[4] = 3;
    pc.uiCondition[COND_DARK_SIGHT_SOURCE] = DURATION_LASTING;
    gXStatus.fCombatMode = 1;
    // A pending action and target, so the checks below can see death reset them to -1 and 0.
    gStatus.XChar[2].iAction = 3;
    gStatus.XChar[2].ActionTarget[0] = 9;
    EXPECT_TRUE(AddCharCondition(2, COND_DEAD, 1, 0, false, true));
    // Death turns the requested single turn into a lasting duration. It wipes condition 4 but
    // leaves the source of dark sight in place.
    EXPECT_EQ(+pc.uiCondition[COND_DEAD], DURATION_LASTING);
    EXPECT_EQ(+pc.uiCondition[4], 0u);
    EXPECT_EQ(+pc.uiCondition[COND_DARK_SIGHT_SOURCE], DURATION_LASTING);
    EXPECT_EQ(+pc.uiHP, 0u);
    EXPECT_EQ(+pc.uiTimesDied, 1u);
    EXPECT_EQ(+gStatus.XChar[2].iAction, -1);
    EXPECT_EQ(+gStatus.XChar[2].ActionTarget[0], 0);
    // One entry means that the action was dropped a single time, for slot 2.
    EXPECT_EQ(services.droppedActions, std::vector<INT32>{2});
    EXPECT_FALSE(CharCanAct(2));
}

TEST_F(CharacterRulesTest, AbilityTwoTurnsDeathIntoUnconsciousness)
{
    GTEST_SKIP() << "waits for the class and race abilities";
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_EXHAUSTED] = 6;
    pc.uiWorstCondition = COND_EXHAUSTED;
    pc.uiHP = 8;
    fixtures::ScriptedRandom random({RandFor(4, 2)}); // Random(integer part of 8 x 0.62)
    EXPECT_FALSE(AddCharCondition(2, COND_DEAD, 1, 0, false, false));
    EXPECT_EQ(+pc.uiCondition[COND_DEAD], 0u);
    EXPECT_EQ(+pc.uiCondition[COND_EXHAUSTED], 10u); // 6 - 3 + 7
    EXPECT_EQ(+pc.uiHP, 3u);
    EXPECT_EQ(services.slotMessages.front().text, u"371");

    pc.uiCondition[COND_EXHAUSTED] = 7; // from 7 turns on the rescue fails
    EXPECT_TRUE(AddCharCondition(2, COND_DEAD, 1, 0, false, false));
    EXPECT_EQ(+pc.uiWorstCondition, COND_DEAD);
}

TEST_F(CharacterRulesTest, FirstRescueInCombatRestoresAShareOfTheMaximum)
{
    PCRecord& pc = AddMember(2);
    pc.uiProfessionLevel[0] = 30; // f = 1
    UpdateCharacterMods(&pc);
    // The first rebuild gives the maximum without the correction, and the second adds the
    // difference. If the first gave 25, the adjustment would be 15 and the second would reach 40.
    // Setting uiHPMax directly would be lost at the next rebuild.
    pc.iHPMaxAdjust = 40 - INT32(pc.uiHPMax); // a maximum of 40 that the rebuilds keep
    UpdateCharacterMods(&pc);
    ASSERT_EQ(+pc.uiHPMax, 40u);
    gXStatus.fCombatMode = 1;
    services.fFirstEscapeInCombat = true;
    // Scripts one roll: asked for a number over a range of 20, it answers 10, which is the 10 in
    // the sum below.
    fixtures::ScriptedRandom random({RandFor(20, 10)});
    EscapeDeath(2);
    EXPECT_EQ(+pc.uiHP, 24u);                       // (10 + 50) x 40 / 100
    EXPECT_EQ(+pc.uiCondition[COND_EXHAUSTED], 2u); // 0 - 5 + 7
}

TEST_F(CharacterRulesTest, RemovingAnAbsentConditionIsABrokenInvariant)
{
    fixtures::AssertionsThrow assertions;
    AddMember(2);
    // Callers must know that the condition is present before they remove it. God mode lifts this
    // rule, as AddCharCondition may have refused the condition there.
    EXPECT_THROW(RemoveCharCondition(2, 4, false), fixtures::AssertionFailure);
    gStatus.fGodMode = 1;
    EXPECT_NO_THROW(RemoveCharCondition(2, 4, false));
}

TEST_F(CharacterRulesTest, RemovingAConditionReportsAndClearsItsCompanions)
{
    SetText(579, u"%s gone");
    SetText(ConditionNameText(COND_POISONED), u"poison");
    PCRecord& pc = AddMember(2);
    AddCharCondition(2, COND_POISONED, 5, 4, false, false);
    // Removal clears more than the duration: the poison strength and the worst condition go back
    // to 0 as well. The last argument asks for text 579 with the name filled in.
    RemoveCharCondition(2, COND_POISONED, true);
    EXPECT_EQ(+pc.uiPoisonStrength, 0u);
    EXPECT_EQ(+pc.uiWorstCondition, 0u);
    EXPECT_EQ(services.slotMessages.back().text, u"poison gone");
}

TEST_F(CharacterRulesTest, DarkSightStaysWhileItsSourceLastsOutsideRegionsNineAndTen)
{
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_DARK_SIGHT] = 5;
    pc.uiCondition[COND_DARK_SIGHT_SOURCE] = DURATION_LASTING;
    services.iLevelRegion = 3;
    // In region 3 the lasting source holds dark sight in place, so the call leaves both the 5
    // turns and the light flag alone.
    RemoveCharCondition(2, COND_DARK_SIGHT, true);
    EXPECT_EQ(+pc.uiCondition[COND_DARK_SIGHT], 5u);
    EXPECT_EQ(+gfPartyLightRecheck, 0u) << "nothing changed";
    // In region 10 the source no longer holds it, and the same call now takes effect.
    services.iLevelRegion = 10;
    RemoveCharCondition(2, COND_DARK_SIGHT, true);
    EXPECT_EQ(+pc.uiCondition[COND_DARK_SIGHT], 0u);
    EXPECT_EQ(+gfPartyLightRecheck, 1u) << "the light is looked at again";
}

// Says where the binding item is and whether condition 11 survives an attempt to remove it.
// fOnCursor has a default, so rows without an item on the cursor can leave it out.
struct BindingCase
{
    const char* zName;
    INT32 iHolder; // -1: nobody in the party has the binding item
    bool fWard;
    bool fStays;
    bool fOnCursor = false; // a binding item on the cursor as well
};

class BindingTest : public CharacterRulesTest, public ::testing::WithParamInterface<BindingCase>
{
};

TEST_P(BindingTest, TheBindingItemKeepsConditionElevenOnItsBearer)
{
    const BindingCase& c = GetParam();
    PCRecord& pc = AddMember(2);
    // The resistances decide who bears an item in the shared inventory. With 10 against 50, member
    // 2 is the more exposed one.
    AddMember(3).Resistance[4].iCurrent = 50;
    pc.Resistance[4].iCurrent = 10;
    pc.uiCondition[COND_ITEM_BOUND] = DURATION_LASTING;
    // Clears the whole record before setting number and count, so nothing earlier in the slot can
    // influence the rule.
    auto place = [](PCItem& item, INT32 iItemNo)
    {
        ClearPCItemRecord(&item);
        item.iItemNo = iItemNo;
        item.ubCount = 1;
    };
    if (c.fOnCursor)
        place(gStatus.CursorItem, ITEM_BINDING);
    // The inventory marker is tested before the index check, so it is not used as an index into
    // Char.
    if (c.iHolder == PARTY_INVENTORY_HOLDER)
    {
        place(gStatus.PartyItem[0], ITEM_BINDING);
        gStatus.uiPartyItemCount = 1;
    }
    else if (c.iHolder >= 0)
        place(gStatus.Char[c.iHolder].CarriedItem[0], ITEM_BINDING);
    if (c.fWard)
        place(pc.CarriedItem[1], ITEM_BINDING_WARD);
    // The call gives no result, so the condition itself shows whether the item held on to it.
    RemoveCharCondition(2, COND_ITEM_BOUND, false);
    EXPECT_EQ(pc.uiCondition[COND_ITEM_BOUND] != 0, c.fStays) << c.zName;
}

// An item carried by member 2 keeps the condition unless the ward is carried too. An item carried
// by member 3, or lying on the cursor alone, does not. In the shared inventory it holds the member
// with the lower resistance.
INSTANTIATE_TEST_SUITE_P(Cases, BindingTest,
                         ::testing::Values(BindingCase{"no binding item", -1, false, false},
                                           BindingCase{"held by this character", 2, false, true},
                                           BindingCase{"held with the ward", 2, true, false},
                                           BindingCase{"held by another", 3, false, false},
                                           BindingCase{"in the inventory, this one most exposed",
                                                       PARTY_INVENTORY_HOLDER, false, true},
                                           BindingCase{"only on the cursor", -1, false, false,
                                                       true},
                                           BindingCase{"on the cursor and held by this character",
                                                       2, false, true, true}));

// Poison loses strength x turns / duration. uiRoll is the scripted answer to a roll over 100,
// which settles the fraction that the division leaves.
struct PoisonReduceCase
{
    UINT32 uiStrength;
    UINT32 uiDuration;
    UINT32 uiTurns;
    UINT32 uiRoll;
    UINT32 uiStrengthAfter;
};

class PoisonReduceTest : public CharacterRulesTest,
                         public ::testing::WithParamInterface<PoisonReduceCase>
{
};

TEST_P(PoisonReduceTest, PoisonWeakensWithItsDuration)
{
    const PoisonReduceCase& c = GetParam();
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_POISONED] = c.uiDuration;
    pc.uiPoisonStrength = c.uiStrength;
    fixtures::ScriptedRandom random({RandFor(100, c.uiRoll)});
    ReduceCharCondition(2, COND_POISONED, c.uiTurns);
    EXPECT_EQ(+pc.uiPoisonStrength, c.uiStrengthAfter);
    // Each row takes fewer turns than the duration, so the unsigned difference cannot wrap and the
    // poison is still present.
    EXPECT_EQ(+pc.uiCondition[COND_POISONED], c.uiDuration - c.uiTurns);
}

// 10 x 2 / 4 takes off exactly 5, so even a roll of 99 changes nothing. 1 x 1 / 4 has no whole
// part, and the roll decides: 24 is below 25 and takes the last point, 25 leaves it.
INSTANTIATE_TEST_SUITE_P(Cases, PoisonReduceTest,
                         ::testing::Values(PoisonReduceCase{10, 4, 2, 99, 5},
                                           PoisonReduceCase{1, 4, 1, 24, 0}, // 25 % chance
                                           PoisonReduceCase{1, 4, 1, 25, 1}));

TEST_F(CharacterRulesTest, ReducingByTheWholeDurationRemovesWithMessage)
{
    PCRecord& pc = AddMember(2);
    AddCharCondition(2, 4, 3, 0, false, false);
    // 5 turns are taken from 3, so the duration has to stop at 0 and not wrap. The condition was
    // added silently, which leaves its removal as the source of the one message.
    ReduceCharCondition(2, 4, 5);
    EXPECT_EQ(+pc.uiCondition[4], 0u);
    EXPECT_EQ(services.slotMessages.size(), 1u);
}

TEST_F(CharacterRulesTest, AWeakerEnchantmentNeverReplacesAStrongerOne)
{
    PCRecord& pc = AddMember(2);
    SetCharEnchantment(2, 4, 5, 10, 0);
    // Strength 3 loses against 5. Equal strength does not renew the time either, so the duration
    // remains 10 after both calls.
    SetCharEnchantment(2, 4, 3, 50, 0);
    SetCharEnchantment(2, 4, 5, 50, 0);
    EXPECT_EQ(+pc.Enchantment[4].uiStrength, 5u);
    EXPECT_EQ(+pc.Enchantment[4].uiDuration, 10u);
    EXPECT_EQ(+pc.uiTopEnchantment, 4u);
    EXPECT_EQ(+gfPartyLightRecheck, 0u) << "slot 4 is no light";
    // Slot 6 becomes the top with strength 1 while slot 4 has 5, so the top is not chosen by
    // strength.
    SetCharEnchantment(2, 6, 1, 2, 0);
    EXPECT_EQ(+pc.uiTopEnchantment, 6u);
    EXPECT_EQ(+gfPartyLightRecheck, 1u) << "slot 6 lights the party";
    // Reset by hand, so that a later 1 must come from the calls that follow.
    gfPartyLightRecheck = 0;
    ReduceCharEnchantment(2, 6, 1);
    EXPECT_EQ(+pc.Enchantment[6].uiDuration, 1u);
    EXPECT_EQ(+gfPartyLightRecheck, 0u) << "still lit";
    // The last turn is used up. This clears the strength along with the duration and hands the top
    // back to slot 4.
    ReduceCharEnchantment(2, 6, 1);
    EXPECT_EQ(+pc.Enchantment[6].uiStrength, 0u);
    EXPECT_EQ(+pc.uiTopEnchantment, 4u);
    EXPECT_EQ(+gfPartyLightRecheck, 1u) << "the light went out";
    ClearCharEnchantment(2, 4);
    EXPECT_EQ(+pc.uiTopEnchantment, 0u);
}

TEST_F(CharacterRulesTest, TheDamageShieldPoolIsStrengthTimesTheRollPlusItsPercent)
{
    PCRecord& pc = AddMember(2);
    // Fixes the dice result at 6, so strength 5 gives 5 x 6 = 30. The last argument below is the
    // percentage put on top, here 6 more points.
    services.iSpellDiceRoll = 6;
    SetCharEnchantment(2, ENCH_DAMAGE_SHIELD, 5, 10, 20);
    EXPECT_EQ(+pc.Enchantment[ENCH_DAMAGE_SHIELD].usPool, 36); // 30 + 20 %
    EXPECT_EQ(+pc.Enchantment[ENCH_DAMAGE_SHIELD].usBonusPercent, 20);
}

TEST_F(CharacterRulesTest, DependencyLinksBindAndRelease)
{
    // Set before the link is made, because the link records the level on which it was formed.
    gStatus.iCurrentLevel = 12;
    PCRecord& pc = AddMember(2);
    SetCharDependence(2, 1, 77);
    AddCharCondition(2, COND_BOUND_TO_MONSTER, 1, 0, false, false);
    EXPECT_EQ(GetCharDependence(2, 1), 1);
    EXPECT_EQ(+pc.Dependency[1].iLevel, 12);
    // The second argument is a bit mask of link kinds: 0x2 selects kind 1 and 0x1 selects kind 0.
    // Member 2 is linked to monster 77, so releasing 78 frees nothing.
    EXPECT_FALSE(ReleaseCharDependencies(78, 0x2));
    EXPECT_EQ(+pc.uiCondition[COND_BOUND_TO_MONSTER], DURATION_LASTING);
    // The monster matches, so the link goes and takes the lasting condition with it. The result is
    // false all the same, while releasing the kind 0 link further down gives true. It does not
    // tell whether a kind 1 link was freed.
    EXPECT_FALSE(ReleaseCharDependencies(77, 0x2));
    EXPECT_EQ(+pc.uiCondition[COND_BOUND_TO_MONSTER], 0u);
    EXPECT_EQ(GetCharDependence(2, 1), 0);

    SetCharDependence(2, 0, 5);
    EXPECT_TRUE(ReleaseCharDependencies(5, 0x1));
    EXPECT_EQ(GetCharDependence(2, 0), 0);
}

TEST_F(CharacterRulesTest, DependenceWithoutAMonsterIsABrokenInvariant)
{
    fixtures::AssertionsThrow assertions;
    AddMember(2);
    // A link needs a real monster number, so -1 asserts. The next call asserts on link kind 2,
    // where the test above uses 0 and 1.
    EXPECT_THROW(SetCharDependence(2, 0, -1), fixtures::AssertionFailure);
    EXPECT_THROW(SetCharDependence(2, 2, 4), fixtures::AssertionFailure);
}

TEST_F(CharacterRulesTest, CuringThePartyLeavesLastingSourcesDeathAndBinding)
{
    PCRecord& a = AddMember(2);
    PCRecord& b = AddMember(3);
    // Direct writes keep the duration at 3, which AddCharCondition would turn into a lasting one
    // for the last two. The u suffixes give the braced list a single element type.
    for (UINT32 c : {1u, 4u, 16u, 17u, COND_DARK_SIGHT_SOURCE, COND_BOUND_TO_MONSTER})
        a.uiCondition[c] = 3;
    b.uiCondition[COND_POISONED] = 2;
    CurePartyConditions();
    EXPECT_EQ(+a.uiCondition[4], 0u);
    EXPECT_EQ(+a.uiCondition[17], 0u);
    EXPECT_EQ(+a.uiCondition[COND_DARK_SIGHT_SOURCE], 3u);
    EXPECT_EQ(+a.uiCondition[COND_BOUND_TO_MONSTER], 3u);
    // Nothing above set this field, so the cure itself must have worked out the worst of what
    // remains.
    EXPECT_EQ(+a.uiWorstCondition, COND_BOUND_TO_MONSTER);
    EXPECT_EQ(+b.uiCondition[COND_POISONED], 0u);
}

TEST_F(CharacterRulesTest, ClearingPartyEnchantmentsEmptiesEverySlot)
{
    PCRecord& a = AddMember(2);
    SetCharEnchantment(2, 1, 2, 5, 0);
    SetCharEnchantment(2, 7, 2, 5, 0);
    ClearPartyEnchantments();
    EXPECT_EQ(+a.Enchantment[7].uiDuration, 0u);
    // Had slot 1 survived, it would now be the top, so this check covers both slots.
    EXPECT_EQ(+a.uiTopEnchantment, 0u);
}

TEST_F(CharacterRulesTest, ActingNeedsHitPointsAndAWorstConditionBelowThirteen)
{
    PCRecord& pc = AddMember(2);
    EXPECT_TRUE(CharCanAct(2));
    // The limit lies between 12 and 13. Writing the worst condition directly reaches both sides of
    // it without giving the member a real condition.
    pc.uiWorstCondition = 12;
    EXPECT_TRUE(CharCanAct(2));
    pc.uiWorstCondition = 13;
    EXPECT_FALSE(CharCanAct(2));
    // Back to 0 first, so that the missing hit points alone explain the next refusal.
    pc.uiWorstCondition = 0;
    pc.uiHP = 0;
    EXPECT_FALSE(CharCanAct(2));
    // No member was added to slots 4 and 9, and the answer for them is a plain false.
    EXPECT_FALSE(CharCanAct(4));
    EXPECT_FALSE(CharCanAct(9));
}
