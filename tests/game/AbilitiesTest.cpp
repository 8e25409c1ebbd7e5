/*
 * Checks who holds an ability, how a value scales with level, and what item creation leaves on a
 * character. The ability and scaling tests build a bare record on the stack, while the item tests
 * work on a party member inside a RulesWorld, whose fake log records the messages. Where the item
 * drawn matters, a scripted random number is put in place before CreateAbilityItem runs, so each
 * expected item follows from a known roll.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RulesWorld.h"
#include "fixtures/Fixtures.h"
#include "game/Abilities.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"

using rulestest::RulesWorld;

namespace
{
// Searches upward for the smallest roll that n equal shares map to v. A roll of GAME_RAND_MAX
// gives a quotient of n, which the modulo wraps to 0. The fallback 0 is also the valid answer for
// v = 0, so v must be below n.
INT32 RandFor(UINT32 n, UINT32 v)
{
    for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        if ((n * UINT32(r)) / GAME_RAND_MAX % n == v)
            return r;
    return 0;
}

PCRecord Character(INT32 iProfession, INT32 iRace)
{
    PCRecord pc;
    InitBlankCharacter(&pc);
    pc.iProfession = iProfession;
    pc.iRace = iRace;
    pc.iGender = GENDER_MALE;
    return pc;
}
} // namespace

TEST(Abilities, ProfessionAndRaceBothGrant)
{
    PCRecord pc = Character(3, 5);
    EXPECT_TRUE(CharHasAbility(&pc, 4));
    EXPECT_TRUE(CharHasAbility(&pc, 12));
    EXPECT_TRUE(CharHasAbility(&pc, 24));
    EXPECT_FALSE(CharHasAbility(&pc, 0));
    EXPECT_FALSE(CharHasAbility(nullptr, 4));

    // With -1 for both profession and race there is no source for an ability, so every index must
    // come back false.
    PCRecord none = Character(-1, -1);
    for (UINT32 k = 0; k < ABILITY_COUNT; ++k)
        EXPECT_FALSE(CharHasAbility(&none, k)) << k;
}

TEST(Abilities, AbilityTwentyEightFollowsEnchantmentOne)
{
    PCRecord pc = Character(0, 0);
    EXPECT_FALSE(CharHasAbility(&pc, 28));
    pc.Enchantment[1].uiDuration = 3;
    EXPECT_TRUE(CharHasAbility(&pc, 28));
    PCRecord race7 = Character(0, 7);
    EXPECT_TRUE(CharHasAbility(&race7, 28));
}

struct ScaleCase
{
    UINT32 uiLevel;
    double flFactor;
    // The result for 15 after truncation to an integer, which exposes rounding that the tolerance
    // on flFactor hides.
    INT32 iIntegerOf15;
};

class ScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(ScaleTest, ValueScalesWithTheLevelInTheCurrentProfession)
{
    const ScaleCase& c = GetParam();
    PCRecord pc = Character(6, 0);
    pc.uiProfessionLevel[6] = c.uiLevel;
    pc.uiProfessionLevel[0] = 99; // other professions play no part
    EXPECT_NEAR(ScaleByClassLevel(&pc, 6, 10.0f), 10.0 * c.flFactor, 1e-5);
    // The percent is the single-precision 0.01, so whole results fall just
    // short and truncate one lower.
    EXPECT_EQ(INT32(ScaleByClassLevel(&pc, 6, 15.0f)), c.iIntegerOf15);
}

// The factor grows by 0.02 a level from 0.6, so level 10 gives 0.8. Levels 20 and 21 pin the cap:
// both are about 1.0, yet 15 truncates to 14 at level 20 and stays 15 at level 21.
INSTANTIATE_TEST_SUITE_P(Levels, ScaleTest,
                         ::testing::Values(ScaleCase{0, 0.6, 8}, ScaleCase{10, 0.8, 11},
                                           ScaleCase{20, 1.0, 14}, ScaleCase{21, 1.0, 15},
                                           ScaleCase{50, 1.0, 15}));

TEST(Abilities, MonstersScaleByTheirSpeciesLevel)
{
    MonsterDBRecord species{};
    species.ubLevel = 10;
    EXPECT_NEAR(MonsterScaleByLevel(&species, 0, 10.0f), 8.0, 1e-5);
    species.ubLevel = 30;
    EXPECT_DOUBLE_EQ(MonsterScaleByLevel(&species, 0, 10.0f), 10.0);
}

class AbilityItemTest : public ::testing::Test
{
  protected:
    RulesWorld world;

    // Returns the same world member on each call and resets only these fields; carried items,
    // condition and timer persist between calls.
    PCRecord& Maker(UINT32 uiLevel)
    {
        PCRecord* pPC = world.Member(2);
        pPC->iProfession = 11;
        pPC->iRace = 0;
        pPC->iGender = GENDER_FEMALE;
        pPC->uiProfessionLevel[11] = uiLevel;
        return *pPC;
    }
};

TEST_F(AbilityItemTest, LevelElevenDrawsAmongItsElevenItems)
{
    const INT32 kExpected[] = {264, 337, 317, 347, 341, 342, 69, 338, 350, 357, 343};
    world.SetTexts({{TEXT_ITEM_CREATED, u"%s made %s"}});
    for (UINT32 v = 0; v < 11; ++v)
    {
        PCRecord& pc = Maker(11);
        // Empties the member first, so that this round's item lands in slot 0 instead of behind
        // the previous one.
        ClearAllPCItems(&pc);
        fixtures::ScriptedRandom random({RandFor(11, v)});
        CreateAbilityItem(&pc);
        EXPECT_EQ(itemtest::No(pc.CarriedItem[0]), kExpected[v]) << v;
        // The unary plus hands the macro a copied value instead of a reference to the record's
        // field.
        EXPECT_EQ(+pc.uiItemCreationTimer, ITEM_CREATION_TURNS);
    }
    std::vector<std::string> messages = world.fakes.log.Arguments("MainScreen.MGSCharacterMessage");
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(messages[0], "2 \"Ann made thing\"");
}

TEST_F(AbilityItemTest, NothingWithoutTheAbilityOrWhenOutOfAction)
{
    PCRecord& pc = Maker(5);
    pc.iProfession = 4;
    CreateAbilityItem(&pc);
    EXPECT_TRUE(PCItemIsEmpty(pc.CarriedItem[0]));
    // Restores the profession that creates items, leaving the condition as the only reason to
    // refuse.
    pc.iProfession = 11;
    pc.uiWorstCondition = 17;
    CreateAbilityItem(&pc);
    EXPECT_TRUE(PCItemIsEmpty(pc.CarriedItem[0]));
    EXPECT_EQ(+pc.uiItemCreationTimer, 0u);
}

TEST_F(AbilityItemTest, NoRowForTheLevelMakesNothing)
{
    PCRecord& pc = Maker(0);
    CreateAbilityItem(&pc);
    EXPECT_TRUE(PCItemIsEmpty(pc.CarriedItem[0]));
    EXPECT_EQ(+pc.uiItemCreationTimer, 0u);
}

TEST_F(AbilityItemTest, StacksAreCreatedAsOne)
{
    world.Stackable(335, 13, 40, u"potion", 10).CountDice = {0, 3, 6};
    PCRecord& pc = Maker(1); // only item 335 is made at level 1
    // The highest roll is the edge case: with a single candidate it must still select that item.
    fixtures::ScriptedRandom random({GAME_RAND_MAX});
    CreateAbilityItem(&pc);
    EXPECT_EQ(itemtest::No(pc.CarriedItem[0]), 335);
    // The count is 1 even though the item has count dice set up above.
    EXPECT_EQ(+pc.CarriedItem[0].ubCount, 1);
}
