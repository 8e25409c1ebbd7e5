/*
 * Drives character creation and level-up through the Chargen calls and checks the record and the
 * working state after each step. The shared fixture stands in a rules world, a blank record and a
 * state, and its helper runs reset, race, class and gender in that order. Tests then spend points,
 * choose spells or change race and class, and commit, which turns pending choices into permanent
 * ones. A level-up starts from a committed record, so those tests commit first. Parameterized
 * cases cover whole creations and appearance defaults, and the last tests cover starting items,
 * replacement of a party member, and skills opening or closing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "RulesWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/CharGeneration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"

using rulestest::RulesWorld;

namespace
{
UINT32 Base(const PCRecord& pc, UINT32 a)
{
    return pc.Attribute[a].uiBase;
}

UINT32 SkillBase(const PCRecord& pc, UINT32 s)
{
    return pc.Skill[s].uiBase;
}

// As the tests below use the values: -1 is a spell on offer, 0 one not on offer, 2 one chosen but
// not yet committed, and 1 one the character knows after the commit.
INT32 Status(const PCRecord& pc, UINT32 uiSpell)
{
    return pc.iSpellStatus[uiSpell];
}

INT32 CountStatus(const PCRecord& pc, INT32 iStatus)
{
    INT32 iStatuses[SPELL_COUNT];
    // The record is packed: its size of 6242 bytes is no multiple of four, so its INT32 fields
    // need not be aligned. The copy gives std::count an ordinary array to walk. For the same
    // reason the checks write +pc.field, which hands gtest a value instead of a reference to the
    // field.
    std::memcpy(iStatuses, pc.iSpellStatus, sizeof(iStatuses));
    return INT32(std::count(iStatuses, iStatuses + SPELL_COUNT, iStatus));
}

// Collects equipped and carried items alike and sorts them, so a comparison ignores which slot an
// item landed in. Duplicates stay in the list, so an item given twice makes the comparison fail.
std::vector<INT32> ItemsOf(const PCRecord& pc)
{
    std::vector<INT32> items;
    for (UINT32 s = 0; s < SLOT_COUNT; ++s)
        if (!PCItemIsEmpty(pc.EquippedItem[s]))
            items.push_back(itemtest::No(pc.EquippedItem[s]));
    for (UINT32 s = 0; s < MAX_CARRY_ITEM_SLOTS; ++s)
        if (!PCItemIsEmpty(pc.CarriedItem[s]))
            items.push_back(itemtest::No(pc.CarriedItem[s]));
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<INT32> Sorted(std::vector<INT32> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// Spells 1 to 20 are allowed and castable with each of the skills 24 to 27. Spells 73 and 75 are
// allowed too but get no entry in castableBy, which matters when a commit charges spells to a
// casting skill.
class ChargenTest : public ::testing::Test
{
  protected:
    ChargenTest()
    {
        gStatus.fGameStarted = 0;
        gCurrentScreen.iScreenId = SCREEN_CHARACTER_GENERATION;
        for (UINT32 s = 1; s <= 20; ++s)
            world.allowedSpells.insert(s);
        for (UINT32 s = 1; s <= 20; ++s)
            for (UINT32 k = 24; k <= 27; ++k)
                world.castableBy.insert({s, k});
        // Spells 73 and 75 are a pair that casters may choose.
        world.allowedSpells.insert(73);
        world.allowedSpells.insert(75);
    }

    // Brings record and state to a fresh first-level creation. The reset has to come first because
    // the three setters build on the state it leaves, and tests that need another race or class
    // afterwards call the setters again themselves.
    void Create(INT32 iRace, INT32 iProfession, INT32 iGender)
    {
        ChargenResetCharacter(&pc, &state);
        ChargenSetRace(&pc, &state, iRace);
        ChargenSetClass(&pc, &state, iProfession);
        ChargenSetGender(&pc, &state, iGender);
    }

    RulesWorld world;
    PCRecord pc{};
    ChargenState state{};
};
} // namespace

// ---- a whole creation -----------------------------------------------------------------

// The extra item that depends on the skills the creation ended with.
constexpr INT32 EXTRA_BY_SKILLS = -2;

struct CreationCase
{
    INT32 iRace;
    INT32 iProfession;
    INT32 iGender;
    // What is left of the 60 creation points once attributes have been raised from the race's base
    // to the profession's minimums.
    INT32 iPointsAfterMinimums;
    // The most one attribute may take: a third of the pool, rounded up, so 40 gives 14 and 25
    // gives 9.
    INT32 iMaxSpend;
    INT32 iSpellPicks;
    // Index into gStartingItems. It is mostly the profession, but race 5 uses row 15 and a male of
    // race 6 with profession 1 uses row 1.
    UINT32 uiItemRow;
    // An item number, -1 for no extra item, or EXTRA_BY_SKILLS when the expected item has to be
    // worked out after the commit.
    INT32 iExtraItem;
    INT32 iPortrait;
    INT32 iPersonality;
    INT32 iVoice;
};

class CreationRunTest : public ChargenTest, public ::testing::WithParamInterface<CreationCase>
{
};

// Walks one character through the whole sequence: minimums, automatic spending, appearance and
// commit. The expected numbers come partly from the case and partly from the game's own race and
// profession tables.
TEST_P(CreationRunTest, ResetChooseAutoAndCommit)
{
    const CreationCase& c = GetParam();
    Create(c.iRace, c.iProfession, c.iGender);
    EXPECT_EQ(state.iAttrPoints, c.iPointsAfterMinimums);
    EXPECT_EQ(state.iAttrPointsLeft, c.iPointsAfterMinimums);
    EXPECT_EQ(state.iAttrMaxSpend, c.iMaxSpend);
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        // An attribute starts at the higher of race base and profession minimum, so a race already
        // above the minimum pays nothing for it and keeps its surplus.
        UINT32 uiExpected = UINT32(
            std::max(gRaceBaseAttributes[c.iRace][a], gProfessionMinimums[c.iProfession][a]));
        EXPECT_EQ(Base(pc, a), uiExpected) << a;
    }
    // Default skills: the key skills only, the primary one with its bonus.
    const UINT32 uiPrimary = UINT32(gPrimarySkill[c.iProfession]);
    EXPECT_GT(SkillBase(pc, uiPrimary), 0u);
    // The primary skill's bonus goes into uiCurrent only; uiBase stays the plain default value.
    EXPECT_GT(+pc.Skill[uiPrimary].uiCurrent, SkillBase(pc, uiPrimary));
    EXPECT_EQ(SkillBase(pc, 38), 0u);
    EXPECT_EQ(state.iSkillPoints, 15);
    // The same third as for attributes: 15 points allow 5 on one skill.
    EXPECT_EQ(state.iSkillMaxSpend, 5);
    EXPECT_EQ(state.iSpellPicks, c.iSpellPicks);

    ChargenAutoAttributes(&pc, &state);
    ChargenAutoSkills(&pc, &state);
    ChargenAutoSpells(&pc, &state);
    EXPECT_EQ(state.iAttrPointsLeft, 0);
    EXPECT_EQ(std::accumulate(state.iAttrSpent, state.iAttrSpent + ATTR_COUNT, 0),
              c.iPointsAfterMinimums);
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        EXPECT_LE(state.iAttrSpent[a], state.iAttrCap[a]) << a;
    // Automatic assignment fills the preferred attributes first.
    EXPECT_EQ(state.iAttrSpent[gPreferredAttributes[c.iProfession][0]], c.iMaxSpend);
    EXPECT_EQ(state.iSkillPointsLeft, 0);
    EXPECT_EQ(state.iSkillSpent[uiPrimary], 5);
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        EXPECT_LE(state.iSkillSpent[s], state.iSkillCap[s]) << s;
    EXPECT_EQ(state.iSpellPicksLeft, 0);
    // Automatic choices are still pending here, so they carry status 2; the commit below turns the
    // same number of them into status 1.
    EXPECT_EQ(CountStatus(pc, 2), c.iSpellPicks);

    ChargenResetAppearance(&pc);
    EXPECT_EQ(+pc.iPortrait, c.iPortrait);
    EXPECT_EQ(+pc.iPersonality, c.iPersonality);
    EXPECT_EQ(+pc.iVoice, c.iVoice);

    // Passing true makes the commit hand out the starting items as well. Tests that don't look at
    // items, or that get them another way, pass false.
    ChargenCommit(&pc, &state, true);
    EXPECT_EQ(CountStatus(pc, 2), 0);
    EXPECT_EQ(CountStatus(pc, 1), c.iSpellPicks);
    std::vector<INT32> expected;
    for (INT32 iItem : gStartingItems[c.uiItemRow])
        if (iItem != -1)
            expected.push_back(iItem);
    if (c.iExtraItem == EXTRA_BY_SKILLS)
        expected.push_back(ExtraStartingItem(&pc));
    else if (c.iExtraItem != -1)
        expected.push_back(c.iExtraItem);
    EXPECT_EQ(ItemsOf(pc), Sorted(expected));
    EXPECT_GT(+pc.uiHPMax, 0u);
    EXPECT_GT(+pc.uiExpGoal, 0u);
    EXPECT_EQ(+pc.uiExpLevelStart, 0u);
    // Health and stamina are filled up first, so that the record invariants are checked on a
    // character at full strength.
    pc.uiHP = pc.uiHPMax;
    pc.uiStamina = pc.uiStaminaMax;
    rulestest::ExpectRecordInvariants(pc);
}

// Points after minimums: 60 less what the profession's minimums cost the
// race; the largest spend per attribute is a third of them, rounded up.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CreationRunTest,
    ::testing::Values(
        // human fighter: 10 + 5 + 5 paid, 40 left
        CreationCase{0, 0, GENDER_MALE, 40, 14, 0, 0, EXTRA_BY_SKILLS, 3, 0, 1},
        // profession 10 casts from the first level: two spell choices
        CreationCase{1, 10, GENDER_FEMALE, 30, 10, 2, 10, EXTRA_BY_SKILLS, 17, 6, 0},
        CreationCase{3, 12, GENDER_MALE, 25, 9, 2, 12, -1, 25, 5, 0},
        // race 5 takes row 15 whatever its profession; its minimums take
        // all 60 points
        CreationCase{5, 3, GENDER_FEMALE, 0, 0, 0, 15, -1, 35, 8, 0},
        CreationCase{4, 8, GENDER_MALE, 30, 10, 0, 8, 599, 29, 1, 0},
        CreationCase{9, 9, GENDER_FEMALE, 15, 5, 0, 9, 324, 51, 6, 1},
        // a male of profession 1 and race 6 uses the row for race 6
        CreationCase{6, 1, GENDER_MALE, 20, 7, 0, 1, -1, 36, 2, 0}));

// ---- minimums, debt and availability ------------------------------------------------------

TEST_F(ChargenTest, MinimumsCostingMoreThanThePoolLeaveADebtLevelledFromTheTop)
{
    // Race 6 with profession 12 needs 30, 30, 15 and 25 points: 100 of 60.
    Create(6, 12, GENDER_MALE);
    // 60 less 100. The pool itself goes negative, and the same amount is stored in the record as a
    // debt that outlives the creation.
    EXPECT_EQ(state.iAttrPoints, -40);
    EXPECT_EQ(+pc.iAttributeDebt, -40);
    EXPECT_EQ(+pc.uiDebtLevel, 1u);
    // A pool below zero leaves nothing to spend, so the largest spend is 0, not a third of a
    // negative number.
    EXPECT_EQ(state.iAttrMaxSpend, 0);
    // The 40 missing points are taken from the four attributes the minimums raised, highest first,
    // until all stand level at 45.
    EXPECT_EQ(Base(pc, 1), 45u);
    EXPECT_EQ(Base(pc, 2), 45u);
    EXPECT_EQ(Base(pc, 4), 45u);
    EXPECT_EQ(Base(pc, 6), 45u);
    // Attribute 0 is higher than 45 but keeps its 60: only attributes that were paid for are
    // levelled down.
    EXPECT_EQ(Base(pc, 0), 60u);
    // Default skills shrink by 2 % per point of debt: 12 becomes 3.
    const UINT32 uiAverage = pc.Skill[26].uiAttributeAverage;
    // 40 points of debt cut the default by 80 %. That would leave 2.4 of 12, and 3 is what counts;
    // the attribute average is then applied as a percentage with the fraction dropped.
    EXPECT_EQ(SkillBase(pc, 26), 3 * uiAverage / 100);

    UINT8 fAvailable[PROF_COUNT] = {};
    ChargenClassAvailability(&pc, &state, fAvailable);
    EXPECT_EQ(+fAvailable[12], 1); // the current one always
    EXPECT_EQ(+fAvailable[2], 0);  // women only
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
    {
        if (p != 12)
        {
            EXPECT_EQ(+fAvailable[p], 0) << p;
        }
    }
}

// Profession 13's key skills are its primary skill 27 and the listed 21, 22
// and 32: four in all, so each gets a quarter of the 60 default points.
TEST_F(ChargenTest, ANewProfessionThirteenCharacterSharesTheDefaultPointsAmongItsFourKeySkills)
{
    Create(0, 13, GENDER_MALE); // minimums raise attributes 1 and 6 to 55 and 60
    ASSERT_EQ(+pc.Skill[21].uiAttributeAverage, 57u);
    ASSERT_EQ(+pc.Skill[32].uiAttributeAverage, 50u);
    // 60 / 4 = 15 points a key skill, times its attribute average.
    EXPECT_EQ(SkillBase(pc, 21), 8u);
    EXPECT_EQ(SkillBase(pc, 22), 8u);
    // 15 * 50 / 100 is 7.5 and the fraction is dropped, giving 7. An average of 57 gives 8.55 and
    // so 8 for skill 21.
    EXPECT_EQ(SkillBase(pc, 32), 7u);
    EXPECT_EQ(SkillBase(pc, 27), 8u);
    EXPECT_EQ(+pc.Skill[27].uiCurrent, 10u); // with its primary bonus of 2
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        if (s != 21 && s != 22 && s != 27 && s != 32)
        {
            EXPECT_EQ(SkillBase(pc, s), 0u) << s;
        }
    }
}

TEST_F(ChargenTest, AvailabilityAllowsWhatThePointsCanPay)
{
    // The character is a woman so that profession 2, closed to the man in the debt test above, can
    // be open here.
    Create(0, 7, GENDER_FEMALE); // 10 + 5 + 5 paid: 40 left
    UINT8 fAvailable[PROF_COUNT] = {};
    ChargenClassAvailability(&pc, &state, fAvailable);
    EXPECT_EQ(+fAvailable[7], 1);
    EXPECT_EQ(+fAvailable[2], 1);  // a woman, and its minimums are met by 40
    EXPECT_EQ(+fAvailable[13], 1); // 10 + 15 more
    EXPECT_EQ(+fAvailable[1], 1);
}

// A forced change of gender is remembered and undone when the profession is left, while a gender
// the player picked is not touched.
TEST_F(ChargenTest, ProfessionTwoForcesFemaleAndAnotherChoiceGivesItBack)
{
    Create(0, 0, GENDER_MALE);
    ChargenSetClass(&pc, &state, 2);
    EXPECT_EQ(+pc.iGender, GENDER_FEMALE);
    ChargenSetClass(&pc, &state, 0);
    EXPECT_EQ(+pc.iGender, GENDER_MALE);
    // During creation the single level moves with the profession, so the one left behind drops
    // back to 0.
    EXPECT_EQ(+pc.uiProfessionLevel[0], 1u);
    EXPECT_EQ(+pc.uiProfessionLevel[2], 0u);
    // A woman by choice stays one.
    ChargenSetGender(&pc, &state, GENDER_FEMALE);
    // Nothing is forced this time because the gender already fits, so leaving profession 2 has
    // nothing to restore.
    ChargenSetClass(&pc, &state, 2);
    ChargenSetClass(&pc, &state, 0);
    EXPECT_EQ(+pc.iGender, GENDER_FEMALE);
}

TEST_F(ChargenTest, SpendingIsHeldToCapsAndPoolAndTakenBackNoFurtherThanSpent)
{
    Create(0, 0, GENDER_MALE);
    // 50 is asked for and the cap of 14 granted, taking the attribute from 45 to 59 and the pool
    // from 40 to 26.
    ChargenAdjustAttribute(&pc, &state, 2, 50);
    EXPECT_EQ(state.iAttrSpent[2], 14);
    EXPECT_EQ(Base(pc, 2), 59u);
    EXPECT_EQ(state.iAttrPointsLeft, 26);
    // Taking back 30 returns just the 14 spent, so an attribute can't be pushed below its minimum
    // to gain points.
    ChargenAdjustAttribute(&pc, &state, 2, -30);
    EXPECT_EQ(state.iAttrSpent[2], 0);
    EXPECT_EQ(Base(pc, 2), 45u);
    EXPECT_EQ(state.iAttrPointsLeft, 40);

    // Skills: a third of 15 at most, and never past 75 from this creation.
    ChargenAdjustSkill(&pc, &state, 16, 9);
    EXPECT_EQ(state.iSkillSpent[16], 5);
    pc.Skill[1].uiBase = 73;
    // The caps are stored in the state, so they must be worked out again after the base is written
    // directly. From 73 to the limit of 75 leaves room for 2, less than the usual 5.
    ChargenSkillLimits(&pc, &state);
    EXPECT_EQ(state.iSkillCap[1], 2);
    ChargenAdjustSkill(&pc, &state, 1, 5);
    EXPECT_EQ(SkillBase(pc, 1), 75u);
    // Seven points were spent by now, 5 on skill 16 and 2 on skill 1, and all of them come back.
    ChargenResetSkills(&pc, &state);
    EXPECT_EQ(state.iSkillPointsLeft, 15);
}

TEST_F(ChargenTest, ARaceChangeKeepsTheSpendingWithinTheNewPool)
{
    Create(0, 0, GENDER_MALE); // 40 to spend
    ChargenAutoAttributes(&pc, &state);
    ASSERT_EQ(state.iAttrPointsLeft, 0);
    // A larger pool leaves earlier spending alone: the 40 points stay spent and the 10 gained are
    // open.
    ChargenSetRace(&pc, &state, 6); // race 6 pays only 10: 50 to spend
    INT32 iSpent = std::accumulate(state.iAttrSpent, state.iAttrSpent + ATTR_COUNT, 0);
    EXPECT_EQ(iSpent, 40);
    EXPECT_EQ(state.iAttrPointsLeft, 10);
    ChargenSetRace(&pc, &state, 5); // race 5 pays 30 + 20: 10 to spend, 4 a piece
    iSpent = std::accumulate(state.iAttrSpent, state.iAttrSpent + ATTR_COUNT, 0);
    EXPECT_EQ(iSpent, 10);
    // The new cap of 4 on three attributes would still allow 12 points, two more than the pool of
    // 10, so two of the three end at 3.
    EXPECT_EQ(state.iAttrSpent[0], 3);
    EXPECT_EQ(state.iAttrSpent[3], 3);
    EXPECT_EQ(state.iAttrSpent[4], 4);
    EXPECT_EQ(state.iAttrPointsLeft, 0);
    // Bases are rebuilt from the new race's start plus the remaining spending; nothing of the
    // earlier races may linger in them.
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        EXPECT_EQ(Base(pc, a),
                  UINT32(std::max(gRaceBaseAttributes[5][a], gProfessionMinimums[0][a])) +
                      UINT32(state.iAttrSpent[a]))
            << a;
}

TEST_F(ChargenTest, RandomizeFillsWhatIsOpen)
{
    ChargenResetCharacter(&pc, &state);
    ChargenSetGender(&pc, &state, GENDER_MALE);
    // The rolls are used in order, profession first and race second. The first is 4369, the
    // smallest number for which r * 15 / 32767 reaches 2, as 4369 * 15 is 65535.
    fixtures::ScriptedRandom random({32767 * 2 / 15 + 1, 0}); // profession 2, race 0
    ChargenRandomize(&pc, &state);
    EXPECT_EQ(+pc.iProfession, 2);
    EXPECT_EQ(+pc.iRace, 0);
    // The gender was set to male before the roll, yet profession 2 forces it just as a choice by
    // hand does.
    EXPECT_EQ(+pc.iGender, GENDER_FEMALE);
    EXPECT_EQ(state.iAttrPoints, 60 - 5 - 10 - 10 - 5 - 5);
}

TEST_F(ChargenTest, DeveloperStepsMovePoolsByFiveAndNeverBelowTheirStart)
{
    Create(0, 0, GENDER_MALE);
    ChargenStepAttributePoints(&pc, &state, true);
    // The step counts from the full 60 points, not from the 40 left after the minimums.
    EXPECT_EQ(state.iAttrPoints, 65);
    ChargenStepAttributePoints(&pc, &state, false);
    // The first step down returns to 60 and this second one changes nothing, as 60 is the floor.
    ChargenStepAttributePoints(&pc, &state, false);
    EXPECT_EQ(state.iAttrPoints, 60);
    ChargenStepSkillPoints(&pc, &state, true);
    EXPECT_EQ(state.iSkillPoints, 20);
    EXPECT_EQ(state.iSkillPointsLeft, 20);
}

// ---- level-up -------------------------------------------------------------------------------

TEST_F(ChargenTest, LevelUpPoolsAllowThreeToOneAttributeOrSkill)
{
    Create(0, 4, GENDER_MALE);
    ChargenAutoAttributes(&pc, &state);
    ChargenAutoSkills(&pc, &state);
    ChargenCommit(&pc, &state, false);
    // Read after the commit, so it includes what the creation spent. This is the floor for the
    // level-up.
    const UINT32 uiStrength = Base(pc, 0);

    ChargenStartLevelUp(&pc, &state);
    EXPECT_EQ(+pc.uiExpLevel, 2u);
    EXPECT_EQ(+pc.uiProfessionLevel[4], 2u);
    EXPECT_EQ(state.iAttrPoints, 6);
    EXPECT_EQ(state.iAttrMaxSpend, 3);
    EXPECT_EQ(state.iSkillPoints, 9);
    EXPECT_EQ(state.iSkillMaxSpend, 3);
    // Six points are in the pool but one attribute takes at most 3, so half of the request is
    // refused and 3 points stay open.
    ChargenAdjustAttribute(&pc, &state, 0, 6);
    EXPECT_EQ(Base(pc, 0), uiStrength + 3);
    EXPECT_EQ(state.iAttrPointsLeft, 3);
    // The attributes keep what the first level gave them.
    ChargenAdjustAttribute(&pc, &state, 0, -6);
    EXPECT_EQ(Base(pc, 0), uiStrength);
}

TEST_F(ChargenTest, AProfessionChangeAtALevelUpRefundsForcedPointsAndGivesKeySkills)
{
    Create(0, 0, GENDER_MALE);
    ChargenAutoAttributes(&pc, &state);
    ChargenCommit(&pc, &state, false);
    // Written before the level-up starts, so that they count as the character's own values.
    // Attribute 1 is then high enough for profession 11 and attribute 4 falls 3 short.
    pc.Attribute[1].uiBase = 55;
    pc.Attribute[4].uiBase = 57;
    for (UINT32 s : {26u, 9u, 21u})
        pc.Skill[s].uiBase = 2;

    ChargenStartLevelUp(&pc, &state);
    ChargenSetClass(&pc, &state, 11); // attribute 4 needs 60: 3 forced
    // The level just gained moves to the new profession, while the one earned earlier stays with
    // profession 0.
    EXPECT_EQ(+pc.uiProfessionLevel[0], 1u);
    EXPECT_EQ(+pc.uiProfessionLevel[11], 1u);
    EXPECT_EQ(state.iAttrForced[4], 3);
    EXPECT_EQ(Base(pc, 4), 60u);
    // The 3 forced points are paid from the level-up's 6.
    EXPECT_EQ(state.iAttrPoints, 3);
    // A key skill of the new profession is lifted from 2 to 5. The 3 points are recorded as free,
    // so that they can be taken away again if the player changes back.
    EXPECT_EQ(SkillBase(pc, 26), 5u);
    EXPECT_EQ(state.iSkillFree[26], 3);

    ChargenSetClass(&pc, &state, 0); // back: the forced and free points return
    EXPECT_EQ(state.iAttrForced[4], 0);
    EXPECT_EQ(Base(pc, 4), 57u);
    EXPECT_EQ(state.iAttrPoints, 6);
    EXPECT_EQ(SkillBase(pc, 26), 2u);
    EXPECT_EQ(state.iSkillFree[26], 0);
    EXPECT_EQ(+pc.uiProfessionLevel[0], 2u);
    EXPECT_EQ(+pc.uiProfessionLevel[11], 0u);
    for (UINT32 s : {16u, 0u, 1u, 6u, 17u})
        EXPECT_GE(SkillBase(pc, s), 5u) << s;
}

// A level-up brings 6 attribute points, which go to the debt first: -40 becomes -34. The pool
// shows the same negative number, so nothing can be spent yet.
TEST_F(ChargenTest, AnOpenDebtIsPaidFromTheNextLevelUp)
{
    Create(6, 12, GENDER_MALE); // 40 points short
    ChargenCommit(&pc, &state, false);
    ChargenStartLevelUp(&pc, &state);
    EXPECT_EQ(+pc.iAttributeDebt, -34);
    EXPECT_EQ(state.iAttrPoints, -34);
    EXPECT_EQ(+pc.uiDebtLevel, 2u);
}

// ---- spells ---------------------------------------------------------------------------------

TEST_F(ChargenTest, ThePairedSpellsTakeOneChoiceTogether)
{
    Create(0, 10, GENDER_MALE);
    ASSERT_EQ(state.iSpellPicks, 2);
    ChargenChooseSpell(&pc, &state, 1);
    ChargenChooseSpell(&pc, &state, 75);
    EXPECT_EQ(Status(pc, 75), 2);
    EXPECT_EQ(Status(pc, 73), 2);
    EXPECT_EQ(state.iSpellPicksLeft, 0);
    EXPECT_EQ(+state.fSpellsDone, 1);
    ChargenChooseSpell(&pc, &state, 2); // no choice left
    EXPECT_EQ(Status(pc, 2), -1);
    ChargenUnchooseSpell(&pc, &state, 75);
    EXPECT_EQ(Status(pc, 75), -1);
    EXPECT_EQ(Status(pc, 73), -1);
    EXPECT_EQ(state.iSpellPicksLeft, 1);
    // A spell that isn't chosen must not return a choice, or repeated calls would build up choices
    // without end.
    ChargenUnchooseSpell(&pc, &state, 75); // not chosen: nothing
    EXPECT_EQ(state.iSpellPicksLeft, 1);
    ChargenResetSpellChoices(&pc, &state);
    EXPECT_EQ(Status(pc, 1), -1);
    EXPECT_EQ(state.iSpellPicksLeft, 2);
}

TEST_F(ChargenTest, LoweringACastingSkillWithdrawsASpellItNoLongerReaches)
{
    // Makes spell 10 depend on the base of skill 25, which the test then moves across the limit of
    // 12. The hook is set before Create so that the first offer follows it too.
    world.fakes.combat.onSpellAllowedForProfession = [](const PCRecord* pPC, UINT32 uiSpell)
    { return uiSpell < 10 || (uiSpell == 10 && pPC->Skill[25].uiBase >= 12); };
    Create(0, 10, GENDER_MALE);
    // The offer leaves out this creation's spending on casting skills.
    pc.Skill[25].uiBase = 12;
    state.iSkillSpent[25] = 3;
    // 12 less the 3 points spent counts as 9, too low for spell 10. The spending is only set aside
    // during the offer: the base reads 12 again afterwards.
    ChargenOfferSpells(&pc, &state);
    EXPECT_EQ(Status(pc, 10), 0);
    EXPECT_EQ(SkillBase(pc, 25), 12u);
    state.iSkillSpent[25] = 0;
    ChargenOfferSpells(&pc, &state);
    ASSERT_EQ(Status(pc, 10), -1);
    ChargenChooseSpell(&pc, &state, 10);
    ASSERT_EQ(Status(pc, 10), 2);
    pc.Skill[25].uiBase = 8;
    // Offering again also reviews choices already made. Spell 10 is out of reach at 8, so it is
    // withdrawn and its choice goes back to the pool.
    ChargenOfferSpells(&pc, &state);
    EXPECT_EQ(Status(pc, 10), 0);
    EXPECT_EQ(state.iSpellPicksLeft, 2);
}

TEST_F(ChargenTest, ProfessionTwelveKeepsUnusedChoicesForAnySpell)
{
    Create(0, 12, GENDER_MALE);
    ASSERT_EQ(state.iSpellPicks, 2);
    ChargenChooseSpell(&pc, &state, 3);
    ChargenCommit(&pc, &state, false);
    EXPECT_EQ(Status(pc, 3), 1);
    // Two choices less one used leaves one, kept for a later level and not tied to a casting
    // skill.
    EXPECT_EQ(+pc.ubSpellPicksAny, 1);

    PCRecord second{};
    ChargenState secondState{};
    pc = second;
    state = secondState;
    Create(0, 12, GENDER_MALE);
    ChargenChooseSpell(&pc, &state, 3);
    ChargenChooseSpell(&pc, &state, 4);
    ChargenCommit(&pc, &state, false);
    EXPECT_EQ(+pc.ubSpellPicksAny, 0);
}

TEST_F(ChargenTest, OtherCastersKeepTheirChoicesWithTheFirstCastingSkill)
{
    Create(0, 10, GENDER_MALE);
    UINT32 k = 0;
    // Skills 24 to 27 are the casting skills. The search stops at the first usable one, and k is
    // also the index of its kept choices in ubSpellPicks.
    while (k < 4 && !SkillUsable(&pc, 24 + k))
        ++k;
    ASSERT_LT(k, 4u);
    // Narrowed after Create, when the spells are already on offer. At the commit, spell 3 is then
    // the one spell that can be charged to skill 24 + k.
    world.castableBy.clear();
    world.castableBy.insert({3, 24 + k});
    ChargenChooseSpell(&pc, &state, 3);
    ChargenChooseSpell(&pc, &state, 73); // chooses 75 with it; 73 uses no choice
    ChargenCommit(&pc, &state, false);
    EXPECT_EQ(Status(pc, 73), 1);
    EXPECT_EQ(Status(pc, 75), 1);
    // Two kept by the first usable casting skill, one used by spell 3;
    // spell 75 finds no kept choice of a skill that casts it.
    EXPECT_EQ(+pc.ubSpellPicks[k], 1);
    EXPECT_EQ(+pc.ubSpellPicksAny, 0);
}

TEST_F(ChargenTest, NoCastingLevelMeansNoChoicesAndChosenSpellsGoBack)
{
    Create(0, 10, GENDER_MALE);
    ChargenChooseSpell(&pc, &state, 5);
    // Losing the ability to cast clears the offer completely: the pending spell goes to 0, not
    // back to -1, and nothing stays on offer.
    ChargenSetClass(&pc, &state, 0); // cannot cast
    EXPECT_EQ(state.iSpellPicks, 0);
    EXPECT_EQ(Status(pc, 5), 0);
    EXPECT_EQ(CountStatus(pc, -1), 0);
}

TEST_F(ChargenTest, SpellChoicesLostWhenALevelUpChangesTheProfession)
{
    Create(0, 10, GENDER_MALE);
    PCRecord before = pc;
    for (UINT32 k = 0; k < 4; ++k)
        before.Skill[24 + k].fUsable = k < 2 ? 1 : 0;
    before.ubSpellPicks[0] = 1;
    before.ubSpellPicks[1] = 2;
    before.ubSpellPicks[2] = 4; // its skill is not usable
    before.ubSpellPicksAny = 1;
    PCRecord noCasting = before;
    noCasting.iProfession = 0;
    for (UINT32 k = 0; k < 4; ++k)
        noCasting.Skill[24 + k].fUsable = 0;
    // 1 + 2 for the two skills that stop being usable. The 4 belong to a skill that was unusable
    // before, so they are not a new loss.
    EXPECT_EQ(ChargenSpellPicksLost(&before, &noCasting), 3u);
    PCRecord levelZero = before;
    levelZero.uiProfessionLevel[10] = 0; // casting level exactly 0
    // The skills stay usable here, but a casting level of 0 costs their 3 choices and the one for
    // any spell as well.
    EXPECT_EQ(ChargenSpellPicksLost(&before, &levelZero), 4u);
    EXPECT_EQ(ChargenSpellPicksLost(&before, &before), 0u);
}

// ---- starting items and appearance ------------------------------------------------------------

TEST_F(ChargenTest, AFighterWithMoreSkillOneThanZeroGetsItemEighteen)
{
    Create(0, 0, GENDER_MALE);
    pc.Skill[0].uiBase = pc.Skill[0].uiCurrent = 10;
    pc.Skill[1].uiBase = pc.Skill[1].uiCurrent = 20;
    EXPECT_EQ(ExtraStartingItem(&pc), 18);
    ChargenGiveStartingItems(&pc);
    EXPECT_EQ(ItemsOf(pc), Sorted({143, 153, 203, 246, 18}));
    // Lowering uiCurrent alone changes the result although the base stays at 20, so the comparison
    // uses the current values. On a tie the item is 7.
    pc.Skill[1].uiCurrent = 10;
    EXPECT_EQ(ExtraStartingItem(&pc), 7);
}

TEST_F(ChargenTest, StartingItemsAreMadeWholeIdentifiedAndPricedForTheParty)
{
    // The count dice would give a different number than a full stack of 20, so the count checked
    // below shows that starting items ignore them.
    world.Stackable(143, 13, 10, u"arrows", 20).CountDice = {0, 4, 5};
    world.Item(153, 13, 11, u"cloak").iValue = 40;
    gpItemDB[143].iValue = 3;
    Create(0, 0, GENDER_MALE);
    ChargenGiveStartingItems(&pc);
    PCItem* pArrows = nullptr;
    ASSERT_TRUE(PCFindItem(&pc, 143, &pArrows, true, nullptr));
    EXPECT_EQ(+pArrows->ubCount, 20);
    EXPECT_EQ(+pArrows->fIdentified, 1);
    EXPECT_EQ(+pArrows->fCurseKnown, 1);

    // 20 arrows at 3 each and a cloak at 40 make 100. Working out the value also empties the
    // record, so the arrows are looked at before this call.
    EXPECT_EQ(StartingItemsValue(&pc), 20u * 3u + 40u);
    EXPECT_TRUE(ItemsOf(pc).empty());
    // One coin short is refused and the exact price is enough.
    gStatus.uiPartyGold = 99;
    EXPECT_FALSE(CanAffordStartingItems(&pc));
    gStatus.uiPartyGold = 100;
    EXPECT_TRUE(CanAffordStartingItems(&pc));
}

struct AppearanceCase
{
    INT32 iRace;
    INT32 iProfession;
    INT32 iGender;
    INT32 iPersonality;
    INT32 iVoice;
    INT32 iPortrait;
};

// Needs no rules world: the defaults depend on just the record's profession, race and gender.
class AppearanceTest : public ::testing::TestWithParam<AppearanceCase>
{
};

TEST_P(AppearanceTest, DefaultsComeFromTheRowsForProfessionRaceAndGender)
{
    const AppearanceCase& c = GetParam();
    PCRecord pc;
    InitBlankCharacter(&pc);
    pc.iRace = c.iRace;
    pc.iProfession = c.iProfession;
    pc.iGender = c.iGender;
    ChargenResetAppearance(&pc);
    EXPECT_EQ(+pc.iPersonality, c.iPersonality);
    EXPECT_EQ(+pc.iVoice, c.iVoice);
    EXPECT_EQ(+pc.iAppearanceState, 0);
    EXPECT_EQ(+pc.iPortrait, c.iPortrait);
}

INSTANTIATE_TEST_SUITE_P(Rows, AppearanceTest,
                         ::testing::Values(AppearanceCase{0, 0, GENDER_MALE, 0, 1, 3},
                                           AppearanceCase{2, 0, GENDER_MALE, 2, 1, 19}, // row 16
                                           AppearanceCase{6, 7, GENDER_MALE, 2, 0, 36}, // row 15
                                           AppearanceCase{6, 7, GENDER_FEMALE, 4, 0,
                                                          38}, // women keep their row
                                           AppearanceCase{2, 4, GENDER_MALE, 7, 1, 19},
                                           AppearanceCase{10, 14, GENDER_FEMALE, 1, 1, 52},
                                           AppearanceCase{5, 3, GENDER_FEMALE, 8, 0, 35}));

TEST(Appearance, ARaceOutsideTheTableIsABrokenInvariant)
{
    PCRecord pc;
    InitBlankCharacter(&pc);
    pc.iRace = 11;
    pc.iProfession = 0;
    pc.iGender = 0;
    // While this object lives, a failed assertion throws, so the test can catch it. Race 11 lies
    // one past the highest race used in the cases above.
    fixtures::AssertionsThrow assertions;
    EXPECT_THROW(LookupRaceProfessionValue(&pc), fixtures::AssertionFailure);
}

TEST_F(ChargenTest, AReplacementBoughtWithPartyGoldReceivesItsStartingItems)
{
    world.Item(143, 13, 10, u"bow").iValue = 120;
    world.Item(246, 13, 11, u"pack").iValue = 30;
    gStatus.fGameStarted = 0;
    PCRecord* pMember = world.Member(2);
    pMember->iProfession = 4;
    pMember->iRace = 0;
    pMember->iGender = GENDER_MALE;
    gStatus.uiPCsInParty = 1;
    gStatus.uiCharsInParty = 1;
    Create(0, 0, GENDER_MALE);
    // Committed without items, so that whatever the new member carries must have come from the
    // replacement.
    ChargenCommit(&pc, &state, false);
    gStatus.uiPartyGold = 500;
    ASSERT_EQ(ReplacePartyCharacter(pMember, &pc, true), 2);
    // 500 less 120 for the bow and 30 for the pack. The items follow the new character's
    // profession 0, not the 4 of the member who leaves.
    EXPECT_EQ(+gStatus.uiPartyGold, 350u);
    std::vector<INT32> expected = {143, 153, 203, 246, ExtraStartingItem(&gStatus.Char[2])};
    EXPECT_EQ(ItemsOf(gStatus.Char[2]), Sorted(expected));
}

TEST_F(ChargenTest, ACastingSkillOpeningAtThisLevelStartsWithFivePointsFree)
{
    Create(0, 3, GENDER_MALE); // gate -4: casting opens at level 5
    pc.uiProfessionLevel[3] = 5;
    pc.Skill[25].uiBase = pc.Skill[25].uiCurrent = 2;
    state.iSkillSpent[25] = 4;
    // Level 5 is exactly where the skill opens, so it starts afresh: points spent on it are
    // cleared and the base rises from 2 to 5, with the 3 added recorded as free.
    ChargenEnableSkill(&pc, &state, 25);
    EXPECT_EQ(+pc.Skill[25].fEnabledNow, 1);
    EXPECT_EQ(state.iSkillSpent[25], 0);
    EXPECT_EQ(SkillBase(pc, 25), 5u);
    EXPECT_EQ(+pc.Skill[25].uiCurrent, 5u);
    EXPECT_EQ(state.iSkillFree[25], 3);

    pc.uiProfessionLevel[3] = 6; // opened earlier: nothing free
    pc.Skill[26].uiBase = 1;
    ChargenEnableSkill(&pc, &state, 26);
    EXPECT_EQ(SkillBase(pc, 26), 1u);
    EXPECT_EQ(state.iSkillFree[26], 0);
}

TEST_F(ChargenTest, DisablingASkillReturnsItsPoints)
{
    Create(0, 0, GENDER_MALE);
    const UINT32 uiBefore = SkillBase(pc, 16);
    ChargenAdjustSkill(&pc, &state, 16, 4);
    ASSERT_EQ(state.iSkillPointsLeft, 11);
    // The 4 points spent go back to the pool, 11 to 15, and both base and current value return to
    // where they were.
    ChargenDisableSkill(&pc, &state, 16);
    EXPECT_EQ(state.iSkillPointsLeft, 15);
    EXPECT_EQ(state.iSkillSpent[16], 0);
    EXPECT_EQ(SkillBase(pc, 16), uiBefore);
    EXPECT_EQ(+pc.Skill[16].uiCurrent, uiBefore);
}

TEST_F(ChargenTest, SpellPointPreviewLeavesTheChoicesAsTheyWere)
{
    Create(0, 10, GENDER_MALE);
    ChargenChooseSpell(&pc, &state, 4);
    INT32 iBefore[SPELL_COUNT];
    // The preview works on the same record, so a byte copy taken before it shows whether any spell
    // status was left changed.
    std::memcpy(iBefore, pc.iSpellStatus, sizeof(iBefore));
    ChargenSpellPointPreview(&pc, &state);
    EXPECT_EQ(std::memcmp(iBefore, pc.iSpellStatus, sizeof(iBefore)), 0);
    EXPECT_GT(world.fakes.log.Count("Combat.SpellAllowedForProfession"), 0u);

    pc.uiExpLevel = 3; // above the first level: the realms' maximums
    const INT32 kMax[REALM_COUNT] = {4, 0, 7, 1, 0, 2};
    std::memcpy(pc.iSPMax, kMax, sizeof(kMax));
    // The sum over all realms: 4 + 0 + 7 + 1 + 0 + 2.
    EXPECT_EQ(ChargenSpellPointPreview(&pc, &state), 14);
}
