/*
 * Tests of UseItem and the checks around it: whether an item may be used now, which power it casts
 * at, what stamina it costs and whom it targets. UseFixture sets up five items, a party member in
 * slot 2 and fake combat services whose answers come from SpellAnswers, which also records the
 * casts. A test adjusts those answers or the item database, puts an item in CarriedItem[0], calls
 * UseItem and then checks the result, the cost, the recorded casts and the item left behind.
 * Combat and interaction modes are global flags in gXStatus, which the tests switch on and off
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ItemTestSupport.h"
#include "fixtures/Fixtures.h"
#include "game/PCItem.h"
#include "platform/Clock.h"

using itemtest::ItemWorld;
using itemtest::No;

namespace
{
enum : UINT32
{
    SCROLL = 1, // type 14, skill 20 (use type 1), spell 5 of level 2
    WAND,       // type 15, charged, use type 7 (skill 9)
    TRINKET,    // usable but casts nothing
    TONIC,      // type 23: not in combat
    POTION,     // type 16: used on a party member
};

// What the spell services answer: the failure figure of each power and a
// cast result; the powers cast and the sources taken from targets.
struct SpellAnswers
{
    // Indexed directly by power, so a replacement vector needs all eight entries, 0 to 7.
    std::vector<INT32> failureByPower = std::vector<INT32>(8, 0);
    INT32 iCastResult = 1;
    std::vector<UINT32> castPowers;
    std::vector<INT32> sourcesFromTarget;
};

// A GameRand value that Random(100) turns into the roll.
INT32 Roll(UINT32 uiRoll)
{
    // Adding 99 before the division rounds up, so that scaling back down with truncation returns
    // the roll and not one less. With a range of 32767, for instance, roll 21 becomes 6882, and
    // 6882 x 100 / 32767 is 21, where 6881 would give 20.
    return INT32((uiRoll * UINT32(GAME_RAND_MAX) + 99) / 100);
}

// The service callbacks capture this, so a fixture has to stay where it was constructed; a copy or
// a move would leave them writing to the old object.
struct UseFixture
{
    ItemWorld world;
    SpellAnswers spells;
    PCRecord* pPC = nullptr;
    UseFixture()
    {
        ItemDBRecord& scroll = world.Item(SCROLL, 14, 33, u"Scroll");
        scroll.ubUseType = 1;
        scroll.ubSpellNumber = 5;
        ItemDBRecord& wand = world.Item(WAND, 15, 18, u"Wand");
        wand.ubUseType = 7;
        wand.ubSpellNumber = 6;
        wand.ubPower = 3;
        wand.ubMultiKind = MULTI_CHARGED;
        ItemDBRecord& trinket = world.Item(TRINKET, 15, 36, u"Trinket");
        trinket.ubUseType = 2;
        trinket.ubSpellNumber = 0;
        ItemDBRecord& tonic = world.Item(TONIC, 23, 32, u"Tonic");
        tonic.ubUseType = 2;
        tonic.ubSpellNumber = 9;
        ItemDBRecord& potion = world.Item(POTION, 16, 32, u"Potion");
        potion.ubUseType = 2;
        potion.ubSpellNumber = 9;
        fixtures::RecordingCombatServices& combat = world.services.fakes.combat;
        combat.onSetSourceFromTarget = [this](INT32 iSlot)
        { spells.sourcesFromTarget.push_back(iSlot); };
        combat.onSpellFailureChance = [this](UINT32, UINT32, UINT32 uiPower)
        { return spells.failureByPower[uiPower]; };
        // Every spell counts as level 2, which the expected stamina costs and skill figures below
        // depend on.
        combat.onSpellLevel = [](UINT32) { return 2u; };
        combat.onCastSpell = [this](INT32, UINT32, UINT32 uiPower, UINT32, UINT32, INT32, bool)
        {
            spells.castPowers.push_back(uiPower);
            return spells.iCastResult;
        };
        pPC = world.Member(2);
        // Skill 20 is the one that reads scrolls.
        pPC->Skill[20].uiCurrent = 40;
    }
};

TEST(UseItem, ReadingStartsAtTheBestPowerAndStepsDown)
{
    // The rolls sit on both sides of each limit: power 3 needs 21, power 2 needs 14 and power 1
    // needs 7. A roll one short drops the reading to the next lower power with a new roll, so {20,
    // 13, 7} ends at power 1, while {20, 13, 6} runs out of powers and fails.
    struct Case
    {
        std::vector<UINT32> rolls;
        UINT32 uiPower; // 0: the reading fails
    } cases[] = {{{21}, 3}, {{20, 14}, 2}, {{20, 13, 7}, 1}, {{20, 13, 6}, 0}};
    for (const Case& c : cases)
    {
        UseFixture f;
        f.spells.failureByPower = {0, 5, 10, 15, 16, 40, 50, 60};
        std::vector<INT32> values;
        for (UINT32 uiRoll : c.rolls)
        {
            values.push_back(Roll(uiRoll));
        }
        fixtures::ScriptedRandom random(values);
        f.pPC->CarriedItem[0] = ItemWorld::NewItem(SCROLL);
        INT32 iCost = 0;
        const INT32 iResult = UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost);
        // Reading costs 8 for each of the two spell levels plus 20, so 36, and the cost is the
        // same whether or not the reading succeeds.
        EXPECT_EQ(iCost, 8 * 2 + 20);
        if (c.uiPower == 0)
        {
            // A failed reading answers 2, casts nothing and leaves the scroll in its slot.
            EXPECT_EQ(iResult, 2);
            EXPECT_TRUE(f.spells.castPowers.empty());
            EXPECT_EQ(No(f.pPC->CarriedItem[0]), INT32(SCROLL));
        }
        else
        {
            EXPECT_EQ(iResult, 1);
            // Skill 20 lowers the figure to 9/10: power 4 (16) reads as 14.
            EXPECT_EQ(f.spells.castPowers, (std::vector<UINT32>{c.uiPower})) << c.rolls.size();
        }
    }
}

TEST(UseItem, ScrollBeyondEveryPowerAlwaysFailsButCostsStamina)
{
    UseFixture f;
    // Even with the skill's reduction to 9/10, a figure of 90 leaves 81 at each power. No rolls
    // are scripted, so the failure must not depend on the dice.
    f.spells.failureByPower = std::vector<INT32>(8, 90);
    f.pPC->CarriedItem[0] = ItemWorld::NewItem(SCROLL);
    INT32 iCost = 0;
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 2);
    EXPECT_EQ(iCost, 36);
    EXPECT_TRUE(f.spells.castPowers.empty());
}

TEST(UseItem, ChargedItemUsesAChargeAndEmptyItemsRefuse)
{
    UseFixture f;
    f.pPC->CarriedItem[0] = ItemWorld::NewItem(WAND);
    f.pPC->CarriedItem[0].ubCharges = 1;
    INT32 iCost = 0;
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 1);
    EXPECT_EQ(iCost, 10);
    // The wand casts at the power in its own record, 3, with no stepping down. It has no lasting
    // effect, so using its last charge empties the slot.
    EXPECT_EQ(f.spells.castPowers, (std::vector<UINT32>{3}));
    EXPECT_TRUE(PCItemIsEmpty(f.pPC->CarriedItem[0]));

    f.pPC->CarriedItem[0] = ItemWorld::NewItem(WAND);
    // A cast that answers 0 makes UseItem answer 0 as well. The charge is kept and the cost is
    // written back as 0, replacing the 10 left from the call before.
    f.spells.iCastResult = 0;
    f.pPC->CarriedItem[0].ubCharges = 2;
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 0);
    EXPECT_EQ(iCost, 0);
    EXPECT_EQ(f.pPC->CarriedItem[0].ubCharges, 2);

    f.pPC->CarriedItem[0] = ItemWorld::NewItem(TRINKET);
    fixtures::CapturedDebugOutput output;
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 2); // not usable from here
}

TEST(UseItem, UnusableItemIsRefusedWithoutSpendingTheAction)
{
    UseFixture f;
    // An empty profession mask lets nobody use the wand. The cost of -1 sets this refusal apart
    // from a cast that came to nothing, which answers 0 with a cost of 0.
    gpItemDB[WAND].usProfessionMask = 0;
    f.pPC->CarriedItem[0] = ItemWorld::NewItem(WAND);
    f.pPC->CarriedItem[0].ubCharges = 3;
    INT32 iCost = 0;
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 0);
    EXPECT_EQ(iCost, -1);
    EXPECT_TRUE(f.spells.castPowers.empty());
}

TEST(UseItem, NonCombatItemsOnlyOutsideCombatAndModes)
{
    UseFixture f;
    f.pPC->CarriedItem[0] = ItemWorld::NewItem(TONIC);
    EXPECT_TRUE(CanUseItemNow(2, &f.pPC->CarriedItem[0]));
    // Being static, the list needs no capture, so record can be passed as a plain function
    // pointer. It also outlives the test, hence the clear before use.
    static std::vector<std::u16string> messages;
    messages.clear();
    auto record = [](const char16_t* wzText) { messages.push_back(wzText); };
    f.world.SetTexts({{1958, u"Not now"}});
    gXStatus.fCombatMode = 1;
    EXPECT_FALSE(CanUseItemNow(2, &f.pPC->CarriedItem[0]));
    EXPECT_TRUE(RefuseItemUseNow(2, &f.pPC->CarriedItem[0], record));
    gXStatus.fCombatMode = 0;
    gXStatus.fNPCInteractionMode = 1;
    EXPECT_FALSE(CanUseItemNow(2, &f.pPC->CarriedItem[0]));
    gXStatus.fNPCInteractionMode = 0;
    EXPECT_FALSE(RefuseItemUseNow(2, &f.pPC->CarriedItem[0], record));
    // CanUseItemNow stays silent and RefuseItemUseNow reports only when it refuses, so three
    // blocked checks and one permitted use leave a single message.
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"Not now"}));
}

TEST(UseItem, AnItemForAPartyMemberTargetsItsUserInCombat)
{
    UseFixture f;
    // The filler 0xAB makes any byte of the target record that is not rewritten stand out in the
    // full comparison below.
    std::memset(PartyXChar(2)->ItemUseTarget, 0xAB, TARGET_RECORD_SIZE);
    gXStatus.fCombatMode = 1;
    f.pPC->CarriedItem[0] = ItemWorld::NewItem(POTION);
    INT32 iCost = 0;
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 1);
    gXStatus.fCombatMode = 0;
    EXPECT_TRUE(f.spells.sourcesFromTarget.empty());
    // Type 1 (a party member), slot 2, no monster, no group, nothing else.
    std::vector<UINT8> expected(TARGET_RECORD_SIZE, 0);
    expected[0] = 1;
    expected[4] = 2;
    // Bytes 8 to 15 are all ones, the pattern of -1, because 0 would be a valid index.
    for (size_t i = 8; i < 16; ++i)
        expected[i] = 0xFF;
    const UINT8* pTarget = PartyXChar(2)->ItemUseTarget;
    EXPECT_EQ(std::vector<UINT8>(pTarget, pTarget + TARGET_RECORD_SIZE), expected);

    // Outside combat the target record picks the member or monster.
    std::memset(PartyXChar(2)->ItemUseTarget, 0xAB, TARGET_RECORD_SIZE);
    f.pPC->CarriedItem[0] = ItemWorld::NewItem(POTION);
    EXPECT_EQ(UseItem(f.pPC, &f.pPC->CarriedItem[0], &iCost), 1);
    EXPECT_EQ(f.spells.sourcesFromTarget, std::vector<INT32>{2});
    // The filler is still there, so outside combat the record is only read, through the one call
    // for slot 2, and never replaced by the user as it is in combat.
    EXPECT_EQ(PartyXChar(2)->ItemUseTarget[0], 0xAB);
}

TEST(UseItem, SkillChanceAdjustments)
{
    UseFixture f;
    f.spells.failureByPower = std::vector<INT32>(8, 50);
    // The result is a chance to fail, so lower is better. From a figure of 50, skill 9 brings it
    // to 40 and skill 20 to 45, while skill 7 leaves it alone.
    EXPECT_EQ(ItemSkillChance(f.pPC, 9, 0, 5, 1), 40);
    EXPECT_EQ(ItemSkillChance(f.pPC, 20, 0, 5, 1), 45);
    EXPECT_EQ(ItemSkillChance(f.pPC, 7, 0, 5, 1), 50);
    // Level 2: 30 needed; a value of 24 adds 2; power 3 + tier 0 - level 0 - 1 adds 2 x 2.
    EXPECT_EQ(ItemSkillChance(f.pPC, 12, 24, 5, 3), 56);
    EXPECT_EQ(ItemUseSkill(&gpItemDB[WAND]), 9);
    // The skill depends on the spell as well as on the use type: with spell 88 the same wand has
    // no skill, reported as -1.
    gpItemDB[WAND].ubSpellNumber = 88;
    EXPECT_EQ(ItemUseSkill(&gpItemDB[WAND]), -1);
}
} // namespace
