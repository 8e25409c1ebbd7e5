/*
 * Checks the rules for party members: experience and level goals, titles, load, initiative, armour
 * class, attacks, joining and leaving, voices and fall damage. Tests put members straight into the
 * global party state with AddMember, set the fields a rule reads, call the rule and compare the
 * fields it wrote. A plain field write refreshes no derived value, so a test that changes
 * equipment or weights calls the matching calculation before it looks at the result. Messages,
 * script commands and spoken quotes are read back from what the fixture's services recorded.
 * Armour and attack tests install an item database of their own, while load tests set weights by
 * item number.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "CharacterRulesSupport.h"
#include "PlayedSounds.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/HealthStaminaMana.h"
#include "platform/Shell.h"

using charrules::CharacterRulesTest;
using charrules::RandFor;

namespace
{
// An item database of the test's own, installed while alive.
class TestItemDatabase
{
  public:
    // Creates uiCount value-initialised records, so a test fills in just the fields its rule
    // depends on.
    explicit TestItemDatabase(UINT32 uiCount) : m_items(uiCount)
    {
        // The old pointer and count are kept before they are overwritten; the two globals are
        // changed and restored as a pair so that the count fits the array.
        m_pSaved = gpItemDB;
        m_uiSavedCount = gXStatus.uiItemsInDatabase;
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = uiCount;
    }
    // Runs before m_items is destroyed, so the global pointer is back on the old database before
    // this storage goes away. Nested instances must end in reverse order of creation, which
    // scoping ensures for locals.
    ~TestItemDatabase()
    {
        gpItemDB = m_pSaved;
        gXStatus.uiItemsInDatabase = m_uiSavedCount;
    }
    // There is no range check: i must be below the count given to the constructor. Changes made
    // here are seen by the game code at once, since gpItemDB points at the same records.
    ItemDBRecord& operator[](UINT32 i) { return m_items[i]; }

  private:
    // Must not grow after construction, because a reallocation would leave gpItemDB pointing at
    // freed memory.
    std::vector<ItemDBRecord> m_items;
    ItemDBRecord* m_pSaved;
    UINT32 m_uiSavedCount;
};

// Overwrites the slot with one piece of the item and zero in the other fields. Weight, armour and
// attacks are left as they were until the test calls their calculation.
void Equip(PCRecord& pc, UINT32 uiSlot, INT32 iItemNo)
{
    PCItem item{};
    item.iItemNo = iItemNo;
    item.ubCount = 1;
    pc.EquippedItem[uiSlot] = item;
}

// Clears both the worn and the carried slots, since the carried weight is summed over both.
void EmptyEquipment(PCRecord& pc)
{
    for (PCItem& item : pc.EquippedItem)
        ClearPCItemRecord(&item);
    for (PCItem& item : pc.CarriedItem)
        ClearPCItemRecord(&item);
}
} // namespace

// ---- experience --------------------------------------------------------------

struct GoalCase
{
    INT32 iProfession;
    UINT32 uiLevel;
    // Experience at which the level begins; the level's step is added to it to give uiGoal.
    UINT32 uiStart;
    UINT32 uiGoal;
};

class XPGoalTest : public CharacterRulesTest, public ::testing::WithParamInterface<GoalCase>
{
};

// The same profession number selects the member's row of steps, while the start is set by hand so
// that a late level can be tested without walking through the earlier ones.
TEST_P(XPGoalTest, GoalIsTheLevelStartPlusTheStep)
{
    const GoalCase& c = GetParam();
    PCRecord& pc = AddMember(2, c.iProfession);
    pc.uiExpLevel = c.uiLevel;
    pc.uiExpLevelStart = c.uiStart;
    CalcXPGoal(&pc);
    // The unary plus hands the macro a temporary copy of the value instead of a reference to the
    // record's member. The same form is used throughout these tests.
    EXPECT_EQ(+pc.uiExpGoal, c.uiGoal);
}

// The step repeats at level 2 and doubles up to level 10: 1000 x 256 = 256000 for profession 0.
// From level 11 on it grows by a fifth, to 307200 and then 368640. The last case starts at
// 0xF0000000, where only 268435455 is left below the 32-bit limit, so the goal stops at 0xFFFFFFFF
// instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Cases, XPGoalTest,
                         ::testing::Values(GoalCase{0, 1, 0, 1000}, GoalCase{0, 2, 1000, 2000},
                                           GoalCase{0, 3, 2000, 4000}, GoalCase{5, 1, 0, 1600},
                                           GoalCase{10, 10, 0, 1200 * 256},
                                           GoalCase{0, 11, 0, 307200},
                                           GoalCase{0, 12, 5, 5 + 368640},
                                           // Steps past 2^32 / 12 are no longer wrapped
                                           // (in 32 bits level 49 gave 9,473,756).
                                           GoalCase{1, 49, 0, 438970485},
                                           GoalCase{1, 50, 7, 7 + 526764582},
                                           GoalCase{12, 50, 0xF0000000u, 0xFFFFFFFFu}));

// The goal of one level becomes the start of the next: 1000 ends level 1, 2000 ends level 2 and
// 4000 ends level 3. The experience is set to the start of the new level, so it agrees with the
// level.
TEST_F(CharacterRulesTest, SettingALevelWalksTheGoals)
{
    PCRecord& pc = AddMember(2, 0);
    SetCharacterLevel(&pc, 3);
    EXPECT_EQ(+pc.uiExpLevel, 3u);
    EXPECT_EQ(+pc.uiExpLevelStart, 2000u);
    EXPECT_EQ(+pc.uiExpGoal, 4000u);
    EXPECT_EQ(+pc.uiExperience, 2000u);
}

// Just 15 points fit above 0xFFFFFFF0, so the member stops at the limit. The statistics of the
// current dungeon level still count the full awards, 100 + 5 = 105.
TEST_F(CharacterRulesTest, ExperienceSaturatesAndCountsForTheLevel)
{
    gStatus.iCurrentLevel = 4;
    PCRecord& pc = AddMember(2);
    pc.uiExperience = 0xFFFFFFF0u;
    AddCharExperience(&pc, 100);
    EXPECT_EQ(+pc.uiExperience, 0xFFFFFFFFu);
    AddCharExperience(&pc, 5);
    EXPECT_EQ(+pc.uiExperience, 0xFFFFFFFFu);
    EXPECT_EQ(+gStatus.LevelStats[4].uiExperienceGained, 105u);
    EXPECT_EQ(+gXStatus.fLevelUpCheckPending, 1);
}

// Slot 3 is dead and slot 4 has no hit points, so both are passed over and one active member
// remains. The action's data holds two 32-bit little-endian values, the amount 40 and the second
// argument 1.
TEST_F(CharacterRulesTest, PartyExperienceGoesToActiveMembersAndIsAnnounced)
{
    SetText(561, u"won %d");
    AddMember(2);
    AddMember(3).uiWorstCondition = COND_DEAD;
    AddMember(4).uiHP = 0;
    AddPartyExperience(40, 1);
    EXPECT_EQ(+gStatus.Char[2].uiExperience, 40u);
    EXPECT_EQ(+gStatus.Char[3].uiExperience, 0u);
    EXPECT_EQ(+gStatus.Char[4].uiExperience, 0u);
    ASSERT_EQ(services.actions.size(), 1u);
    EXPECT_EQ(services.actions[0].uiEvent, STORY_EVENT_EXPERIENCE);
    EXPECT_EQ(services.actions[0].text, u"won 40");
    EXPECT_EQ(services.actions[0].data, (std::vector<UINT8>{40, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(CountActivePartyMembers(), 1u);
}

// Slot 2 is due with experience exactly equal to its goal, and slot 3 is due but marked quiet.
// Both get the available flag, yet two checks in a row yield a single action and a single script
// command, those for slot 2.
TEST_F(CharacterRulesTest, ADueLevelUpIsAnnouncedOnceUnlessQuiet)
{
    SetText(1907, u"up");
    PCRecord& pc = AddMember(2);
    AddMember(3).uiExperience = 0;
    gStatus.Char[3].uiExpGoal = 10;
    gStatus.XChar[3].fLevelUpQuiet = 1;
    gStatus.Char[3].uiExperience = 20;
    pc.uiExpGoal = 100;
    pc.uiExperience = 100;
    CheckPartyLevelUps();
    CheckPartyLevelUps();
    ASSERT_EQ(services.actions.size(), 1u);
    EXPECT_EQ(services.actions[0].uiEvent, STORY_EVENT_LEVEL_UP);
    // The name stands between the codes 180, 6 and 181, and text 1907 follows it.
    const char16_t wzExpected[] = {u' ', 180,  6,   u' ', u'H', u'e', u'r',
                                   u'o', u' ', 181, u' ', u'u', u'p', 0};
    EXPECT_EQ(services.actions[0].text, std::u16string(wzExpected));
    ASSERT_EQ(services.commands.size(), 1u);
    EXPECT_EQ(services.commands[0].uiEvent, SCRIPT_COMMAND_LEVEL_UP);
    EXPECT_EQ(+gXStatus.RPC[2].fLevelUpAvailable, 1);
    EXPECT_EQ(+gXStatus.RPC[3].fLevelUpAvailable, 1);
    EXPECT_EQ(+gXStatus.fLevelUpCheckPending, 1);

    // With both goals raised above the experience, the next check withdraws the offer. It also
    // clears the quiet mark and the pending flag, which had stayed set while level-ups were
    // available.
    pc.uiExpGoal = 200;
    gStatus.Char[3].uiExpGoal = 200;
    CheckPartyLevelUps();
    EXPECT_EQ(+gXStatus.RPC[2].fLevelUpAvailable, 0);
    EXPECT_EQ(+gStatus.XChar[3].fLevelUpQuiet, 0);
    EXPECT_EQ(+gXStatus.fLevelUpCheckPending, 0);
}

// A stopped check must leave the pending flag alone; clearing it would lose the level-up that the
// second call finds once the stop is lifted.
TEST_F(CharacterRulesTest, NoLevelUpIsCheckedWhileTheyAreStopped)
{
    PCRecord& pc = AddMember(2);
    pc.uiExpGoal = 100;
    pc.uiExperience = 100;
    gXStatus.fLevelUpCheckPending = 1;
    gStatus.fLevelUpsStopped = 1;
    CheckPartyLevelUps();
    EXPECT_TRUE(services.actions.empty());
    EXPECT_EQ(+gXStatus.RPC[2].fLevelUpAvailable, 0);
    EXPECT_EQ(+gXStatus.fLevelUpCheckPending, 1) << "the pending check waits";

    gStatus.fLevelUpsStopped = 0;
    CheckPartyLevelUps();
    EXPECT_EQ(+gXStatus.RPC[2].fLevelUpAvailable, 1);
    EXPECT_EQ(services.actions.size(), 1u);
}

TEST_F(CharacterRulesTest, ALostPartyIsFlaggedAndTheGameClockPaused)
{
    // Static, so the hook's lambda can use it without a capture. It outlives the test body and is
    // therefore cleared before use.
    static std::vector<UINT32> s_events;
    s_events.clear();
    GameHooks game;
    game.FrameTimerEvent = [](UINT32 uiEvent) { s_events.push_back(uiEvent); };
    SetShellHooks(game, VideoHooks{});
    gStatus.fPartyLost = 0;
    FlagPartyLost();
    EXPECT_EQ(+gStatus.fPartyLost, 1);
    EXPECT_EQ(s_events, std::vector<UINT32>{FRAME_TIMER_DEACTIVATED});
    // Puts empty hooks back so that later tests do not report into this list.
    SetShellHooks(GameHooks{}, VideoHooks{});
}

// Indices 0 and 1 give 950 and 951 without regard to the profession, even for -1. From index 2 on
// the profession picks a row, and rows can be shared: professions 6 and 10 both start at 1017. A
// profession or index outside the table gives 0.
TEST_F(CharacterRulesTest, TitlesComeFromTheProfessionTable)
{
    struct Case
    {
        INT32 iProfession;
        UINT32 uiIndex;
        UINT32 uiText;
    };
    const Case cases[] = {
        {0, 0, 950},  {14, 1, 951},  {0, 2, 952},   {0, 8, 958}, {2, 3, 953},
        {6, 2, 1017}, {10, 2, 1017}, {14, 8, 1051}, {7, 5, 999}, {-1, 1, 951},
        {-1, 2, 0},   {15, 2, 0},    {3, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleTextNumber(c.iProfession, c.uiIndex), c.uiText)
            << c.iProfession << " " << c.uiIndex;

    SetText(985, u"Adept");
    PCRecord& pc = AddMember(2, 5);
    pc.uiTitleIndex = 3;
    EXPECT_EQ(std::u16string(CharTitleText(&pc)), u"Adept");
}

struct TitleIndexCase
{
    UINT32 uiLevel;
    UINT32 uiDebt;
    UINT32 uiIndex;
};

class TitleTest : public CharacterRulesTest, public ::testing::WithParamInterface<TitleIndexCase>
{
};

// The member has profession 3, so the level must be written to entry 3 of the profession levels to
// count for the title.
TEST_P(TitleTest, TitleIndexFollowsTheProfessionLevel)
{
    const TitleIndexCase& c = GetParam();
    PCRecord& pc = AddMember(2, 3);
    pc.uiProfessionLevel[3] = c.uiLevel;
    pc.uiDebtLevel = c.uiDebt;
    CharStatCategory(&pc);
    EXPECT_EQ(+pc.uiTitleIndex, c.uiIndex);
}

// The title index rises in uneven steps, for example from 3 at level 6 to 4 at level 7. Debt
// levels are taken off first: 8 - 2 = 6 gives index 3, not the 4 that level 8 would earn.
INSTANTIATE_TEST_SUITE_P(Cases, TitleTest,
                         ::testing::Values(TitleIndexCase{0, 0, 0}, TitleIndexCase{1, 0, 1},
                                           TitleIndexCase{3, 0, 2}, TitleIndexCase{6, 0, 3},
                                           TitleIndexCase{7, 0, 4}, TitleIndexCase{15, 0, 5},
                                           TitleIndexCase{21, 0, 6}, TitleIndexCase{27, 0, 7},
                                           TitleIndexCase{28, 0, 8}, TitleIndexCase{8, 2, 3}));

// ---- load -------------------------------------------------------------------------

TEST(LoadCategoryTest, PercentOfCapacityGivesTheCategory)
{
    // The lower bounds of categories 1 to 3 are 50, 70 and 85 percent and belong to the higher
    // category. Exactly 100 percent is still category 3; one unit more is category 4.
    EXPECT_EQ(LoadCategoryFor(49, 100), 0u);
    EXPECT_EQ(LoadCategoryFor(50, 100), 1u);
    EXPECT_EQ(LoadCategoryFor(70, 100), 2u);
    EXPECT_EQ(LoadCategoryFor(85, 100), 3u);
    EXPECT_EQ(LoadCategoryFor(100, 100), 3u);
    EXPECT_EQ(LoadCategoryFor(101, 100), 4u);
    // A capacity of zero has no percentage: no load gives category 0, and a load gives the highest
    // category.
    EXPECT_EQ(LoadCategoryFor(0, 0), 0u);
    EXPECT_EQ(LoadCategoryFor(5, 0), 4u);
}

// Two living members with capacity 100 carry 40 and 20 of their own, so slot 3 has the larger free
// share at first. With equal capacities the shares can be worked out by hand.
class PartyLoadTest : public CharacterRulesTest
{
  protected:
    void SetUp() override
    {
        CharacterRulesTest::SetUp();
        gStatus.fGameStarted = 1;
        for (INT32 slot : {2, 3})
        {
            PCRecord& pc = AddMember(slot);
            EmptyEquipment(pc);
            pc.uiCarryCapacity = 100;
        }
        gStatus.Char[2].uiCarriedWeight = 40;
        gStatus.Char[3].uiCarriedWeight = 20;
        SetItemWeight(9, 0);
    }

    // Makes the party inventory a single piece of item 9 with the given weight, which must fit in
    // 16 bits. The shares change at the next UpdatePartyStats.
    void SetInventoryWeight(UINT32 uiWeight)
    {
        SetItemWeight(9, UINT16(uiWeight));
        gStatus.PartyItem[0].iItemNo = 9;
        gStatus.PartyItem[0].ubCount = 1;
        gStatus.uiPartyItemCount = 1;
    }
};

// Two points of weight make one unit, so 100 gives 50. After 20 units both members stand at 40,
// and the other 30 split into 15 and 15, which makes shares of 15 and 35.
TEST_F(PartyLoadTest, UnitsGoToTheMemberWithTheMostFreeShare)
{
    SetInventoryWeight(100); // 50 units
    UpdatePartyStats();
    // Slot 3 takes 20 units to draw level, then they alternate from slot 2.
    EXPECT_EQ(+gStatus.Char[2].uiPartyLoadShare, 15u);
    EXPECT_EQ(+gStatus.Char[3].uiPartyLoadShare, 35u);
    // Own weight plus share, 20 + 35 = 55 of 100, which falls in the category that starts at 50
    // percent.
    EXPECT_EQ(+gStatus.Char[3].uiTotalLoad, 55u);
    EXPECT_EQ(+gStatus.Char[3].uiLoadCategory, 1u);
}

// Halving 1 in whole numbers gives no unit to hand out, so the odd point of weight is dropped.
TEST_F(PartyLoadTest, AWeightOfOneSharesNothing)
{
    SetInventoryWeight(1);
    UpdatePartyStats();
    EXPECT_EQ(+gStatus.Char[2].uiPartyLoadShare, 0u);
    EXPECT_EQ(+gStatus.Char[3].uiPartyLoadShare, 0u);
}

// Units can go to living members alone, so the sharing must end with units left over instead of
// looking for a taker forever.
TEST_F(PartyLoadTest, WithNoLivingMemberTheLoopStopsAndCategoriesStay)
{
    SetInventoryWeight(100);
    gStatus.Char[2].uiWorstCondition = COND_DEAD;
    gStatus.Char[3].uiWorstCondition = COND_DEAD;
    // Slot 2 carries 40 of 100, which would be category 0, so the value 2 shows whether the
    // category was recalculated.
    gStatus.Char[2].uiLoadCategory = 2;
    UpdatePartyStats();
    EXPECT_EQ(+gStatus.Char[2].uiPartyLoadShare, 0u);
    EXPECT_EQ(+gStatus.Char[2].uiLoadCategory, 2u);
}

// In combat the call just records that an update is due and leaves the shares alone. The first
// call after combat does the work and clears the flag.
TEST_F(PartyLoadTest, InCombatTheUpdateWaits)
{
    SetInventoryWeight(100);
    gXStatus.fCombatMode = 1;
    UpdatePartyStats();
    EXPECT_EQ(+gXStatus.fPartyLoadUpdatePending, 1);
    EXPECT_EQ(+gStatus.Char[3].uiPartyLoadShare, 0u);
    gXStatus.fCombatMode = 0;
    UpdatePartyStats();
    EXPECT_EQ(+gXStatus.fPartyLoadUpdatePending, 0);
    EXPECT_EQ(+gStatus.Char[3].uiPartyLoadShare, 35u);
}

TEST_F(CharacterRulesTest, CarriedWeightAndCapacity)
{
    PCRecord& pc = AddMember(2);
    EmptyEquipment(pc);
    SetItemWeight(4, 700);
    SetItemWeight(5, 1500);
    // The return value tells whether the capacity changed, hence true here and false for the
    // repeat with the same attributes.
    EXPECT_TRUE(RecalcCarryCapacity(&pc)); // 24 x 50 + 12 x 50
    EXPECT_EQ(+pc.uiCarryCapacity, 1800u);
    EXPECT_FALSE(RecalcCarryCapacity(&pc));
    Equip(pc, 0, 4);
    // The same item worn and carried counts twice: 700 + 700 = 1400, still below the capacity of
    // 1800, so no quote is spoken.
    pc.CarriedItem[3] = pc.EquippedItem[0];
    EXPECT_TRUE(CalcCarriedWeight(&pc));
    EXPECT_EQ(+pc.uiCarriedWeight, 1400u);
    EXPECT_TRUE(services.quotes.empty());
    // The load becomes 700 + 1500 = 2200, above 1800.
    pc.CarriedItem[3].iItemNo = 5;
    CalcCarriedWeight(&pc);
    EXPECT_EQ(services.quotes.size(), 1u); // crossed the capacity
}

TEST_F(CharacterRulesTest, AbilityTwentyFourLowersTheCapacity)
{
    GTEST_SKIP() << "waits for the class and race abilities";
}

// ---- initiative, armour and attacks --------------------------------------------

TEST_F(CharacterRulesTest, InitiativeFromAttributesLevelSkillAndLoad)
{
    PCRecord& pc = AddMember(2);
    CalcInitiative(&pc);
    EXPECT_EQ(+pc.iInitiative, 11); // 10 + 1 + 10 - 10
    pc.uiLoadCategory = 3;
    pc.Skill[39].fUsable = 1;
    pc.Skill[39].uiCurrent = 30;
    // The modifier is a signed value kept in an unsigned byte: -2 is stored as 254 and must be
    // read back as -2. The skill adds 4 and load category 3 takes 4 away, which leaves 9.
    pc.TotalMods.ubMod[0] = UINT8(-2);
    CalcInitiative(&pc);
    EXPECT_EQ(+pc.iInitiative, 11 + 4 - 2 - 4);
}

// LoadCategoryFor yields 0 to 4 in the cases above, so 7 can only come from a damaged record. The
// guard must exist before the call, because it turns the failed assertion into an exception.
TEST_F(CharacterRulesTest, AnInvalidLoadCategoryIsABrokenInvariant)
{
    fixtures::AssertionsThrow assertions;
    PCRecord& pc = AddMember(2);
    pc.uiLoadCategory = 7;
    EXPECT_THROW(CalcInitiative(&pc), fixtures::AssertionFailure);
}

TEST_F(CharacterRulesTest, ArmourClassWeighsTheFiveLocations)
{
    TestItemDatabase items(10);
    items[1].ubType = 5; // a shield
    items[1].bArmorModifier = 4;
    items[2].bArmorModifier = 3;
    items[3].bArmorModifier = 10;
    PCRecord& pc = AddMember(2);
    EmptyEquipment(pc);
    // The three pieces reach the armour class by different ways: the shield in slot 7 through
    // component 3, the piece in slot 2 through component 4, and the piece in slot 4 through its
    // location alone.
    Equip(pc, 7, 1);
    Equip(pc, 2, 2);
    Equip(pc, 4, 3); // covers location 1
    pc.Skill[6].uiCurrent = 50;
    pc.Attribute[5].uiCurrent = 85;
    CalcArmorClasses(&pc);
    EXPECT_EQ(+pc.iACComponent[3], 6); // 4 + min(50 / 25, 4)
    EXPECT_EQ(+pc.iACComponent[4], 3);
    EXPECT_EQ(+pc.iACComponent[1], 1);
    EXPECT_EQ(+pc.iArmorClassBase, 10);
    // The base is 6 + 3 + 1. Location 1 adds its own piece to that, 10 + 10 = 20, and the final
    // value weighs the locations: the piece counts 40 parts in 100, so its 10 points add 400 to
    // the sum.
    EXPECT_EQ(+pc.iLocationAC[1], 20);
    EXPECT_EQ(+pc.iArmorClass, 14); // (1000 + 400 + 50) / 100

    items[3].bArmorModifier = -100;
    pc.uiLoadCategory = 4;
    pc.uiFatigueLevel = 4;
    CalcArmorClasses(&pc);
    EXPECT_EQ(+pc.iArmorClassBase, 10 - 4 - 4);
    EXPECT_EQ(+pc.iArmorClass, -38); // (200 - 3760 - 50) / 100
}

// Skill 14 counts twice in the rating and skill 16 once: 120 + 30 = 150, two thirds of that is
// 100, and 10 / 20 halves it to 50.
TEST_F(CharacterRulesTest, EmptyHandsFightUnarmed)
{
    TestItemDatabase items(4);
    PCRecord& pc = AddMember(2, 0);
    EmptyEquipment(pc);
    pc.Skill[14].uiCurrent = 60; // dice index 5: 3d3
    pc.Skill[16].uiCurrent = 30;
    pc.Attribute[0].uiCurrent = 70;
    CalcAttacks(&pc);
    const HandRecord& hand = pc.Hand[0];
    EXPECT_EQ(+hand.iWeaponSkill, EMPTY_HAND_SKILL);
    EXPECT_EQ(+hand.iCombatSkill, COMBAT_SKILL_CLOSE);
    EXPECT_EQ(+hand.fCanAttack, 1);
    EXPECT_EQ(+hand.uiSkillRating, 50u); // (120 + 30) x 2 / 3 x 10 / 20
    EXPECT_EQ(+hand.usAttackModes, 0x60);
    Dice dice = hand.UnarmedDamage;
    EXPECT_EQ(dice.ubNumber, 3);
    EXPECT_EQ(dice.ubSides, 3);
    EXPECT_EQ(dice.sBonus, 2);
    EXPECT_EQ(+hand.ubSpecialChance[6], 4);
    EXPECT_EQ(+hand.iInitiativeBonus, 5);
    EXPECT_EQ(+hand.iToHitBonus, 2);   // (70 - 50) / 10
    EXPECT_EQ(+hand.iDamageBonus, 40); // 2 x 70 - 100
    // The second hand holds nothing while the first holds nothing: it fights.
    EXPECT_EQ(+pc.Hand[1].fCanAttack, 1);
    EXPECT_EQ(+pc.fDualWield, 0);
    // The first hand's damage bonus of 2 is not given to the second hand.
    Dice second = pc.Hand[1].UnarmedDamage;
    EXPECT_EQ(second.sBonus, 0);
}

// The attribute and skills are set to 125 so that the rating alone would allow more. The limit
// applies to the swings and not to the number of attacks, which stays above 1.
TEST_F(CharacterRulesTest, AnItemOfSubtype144AlwaysSwingsOnce)
{
    TestItemDatabase items(4);
    items[2].bSkill = 2;
    items[2].usSubtype = 144;
    PCRecord& pc = AddMember(2, 0);
    EmptyEquipment(pc);
    Equip(pc, 6, 2);
    pc.Attribute[5].uiCurrent = 125;
    pc.Skill[2].uiCurrent = 125;
    pc.Skill[16].uiCurrent = 125;
    CalcAttacks(&pc);
    EXPECT_EQ(+pc.Hand[0].uiSwings, 1u);
    EXPECT_GT(+pc.Hand[0].uiAttacks, 1u);
}

// The other hand is empty, so there is nothing to shoot. The hand is still classed as a missile
// hand; just its ability to attack is withdrawn.
TEST_F(CharacterRulesTest, ALauncherWithoutAmmunitionCannotAttack)
{
    TestItemDatabase items(4);
    items[3].bSkill = 8;
    items[3].usSubtype = 12;
    PCRecord& pc = AddMember(2, 0);
    EmptyEquipment(pc);
    Equip(pc, 6, 3);
    CalcAttacks(&pc);
    EXPECT_EQ(+pc.Hand[0].iCombatSkill, COMBAT_SKILL_MISSILE);
    EXPECT_EQ(+pc.Hand[0].fCanAttack, 0);
}

// ---- membership ------------------------------------------------------------------

TEST_F(CharacterRulesTest, JoiningTakesTheRightSlotRangeAndAColour)
{
    // The order begins with an entry for slot 5 and is otherwise empty, so the first newcomer
    // lands in place 1. That entry is not a joined member and is absent from the party counts
    // below.
    gStatus.iPartyOrder[0] = 5;
    for (INT32& iEntry : gStatus.iPartyOrder)
        if (iEntry != 5)
            iEntry = -1;
    PCRecord record;
    InitBlankCharacter(&record);
    record.iProfession = 0;
    record.iRace = 0;
    record.iGender = 0;
    // The second argument is the NPC index. With -1 the record joins as a player character,
    // searched from slot 2 up; otherwise it joins as an NPC in slot 0 or 1. The third NPC is
    // refused with -1 although slots further up are free.
    EXPECT_EQ(AddCharacterToParty(&record, -1), 2);
    EXPECT_EQ(AddCharacterToParty(&record, 4), 0);
    EXPECT_EQ(+gStatus.XChar[2].iColour, 1);
    EXPECT_EQ(+gStatus.iPartyOrder[1], 2);
    EXPECT_EQ(+gStatus.XChar[0].iNPCIndex, 4);
    EXPECT_EQ(+gStatus.Char[2].fInParty, 1);
    EXPECT_EQ(+gStatus.uiCharsInParty, 2u);
    EXPECT_EQ(+gStatus.uiPCsInParty, 1u);
    EXPECT_EQ(+gStatus.uiNPCsInParty, 1u);
    EXPECT_EQ(+gStatus.Formation.SlotEntry[2].bPrevQuadrant, -1);
    EXPECT_EQ(AddCharacterToParty(&record, 6), 1);
    EXPECT_EQ(AddCharacterToParty(&record, 7), -1);
}

// The two records take slots 2 and 3. Removing the selected slot 2 hands the selection to slot 3,
// and the next player to join gets both the freed slot and the freed colour 0.
TEST_F(CharacterRulesTest, LeavingFreesTheSlotAndItsColourAndMovesTheSelection)
{
    for (INT32& iEntry : gStatus.iPartyOrder)
        iEntry = -1;
    PCRecord record;
    InitBlankCharacter(&record);
    record.iProfession = 0;
    record.iRace = 0;
    record.iGender = 0;
    AddCharacterToParty(&record, -1);
    AddCharacterToParty(&record, -1);
    gStatus.iSelectedCharacter = 2;
    EXPECT_TRUE(RemoveCharacterFromParty(2, false));
    EXPECT_FALSE(CharOccupied(2));
    EXPECT_EQ(+gStatus.iPartyOrder[0], -1);
    EXPECT_EQ(+gStatus.uiPCsInParty, 1u);
    EXPECT_EQ(+gStatus.iSelectedCharacter, 3);
    EXPECT_EQ(AddCharacterToParty(&record, -1), 2);
    EXPECT_EQ(+gStatus.XChar[2].iColour, 0);
}

TEST_F(CharacterRulesTest, AFailedSaveKeepsTheRecruitInTheParty)
{
    // A game directory without "Saves\NPCs": the NPC's file cannot be written.
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().string().c_str());
    fixtures::CapturedDebugOutput debug;
    PCRecord& pc = AddMember(0);
    gStatus.XChar[0].iNPCIndex = 3;
    // True asks for the character to be saved before it leaves. The save has to come first: when
    // it fails, the member must still be whole and in its slot, since no copy exists elsewhere.
    EXPECT_FALSE(RemoveCharacterFromParty(0, true));
    // Done while dir is still in scope, so the game directory does not go on naming a folder that
    // belonged to this test.
    SetGameDirectory(nullptr);
    EXPECT_TRUE(CharOccupied(0));
    EXPECT_EQ(+pc.fInParty, 1);
    EXPECT_TRUE(debug.Contains("SaveCharacter: FileOpen failed on file Saves\\NPCs\\"));
    EXPECT_TRUE(debug.Contains("RemoveCharacterFromParty: ERROR - SaveCharacter failed"));
}

// Gender, personality and voice all match the member in slot 2. Changing the voice from 0 to 1 is
// enough to tell them apart, so the personality must stay as chosen.
TEST_F(CharacterRulesTest, AMatchingVoiceIsFlippedFirst)
{
    PCRecord& other = AddMember(2);
    other.iPersonality = 3;
    other.iVoice = 0;
    PCRecord newcomer;
    InitBlankCharacter(&newcomer);
    newcomer.iGender = other.iGender;
    newcomer.iPersonality = 3;
    newcomer.iVoice = 0;
    MakeVoiceDistinct(&newcomer);
    EXPECT_EQ(+newcomer.iVoice, 1);
    EXPECT_EQ(+newcomer.iPersonality, 3);
}

// The mean covers slot 0 too, (9 + 4 + 5) / 3 = 6, while the average leaves it out, (4 + 5) / 2 =
// 4.5. Without members the mean is 0 but the average is 1.
TEST_F(CharacterRulesTest, MeanAndAverageLevels)
{
    EXPECT_EQ(MeanPartyLevel(), 0u);
    EXPECT_FLOAT_EQ(AveragePartyLevel(), 1.0f);
    AddMember(0).uiExpLevel = 9;
    AddMember(2).uiExpLevel = 4;
    AddMember(3).uiExpLevel = 5;
    EXPECT_EQ(MeanPartyLevel(), 6u);
    EXPECT_FLOAT_EQ(AveragePartyLevel(), 4.5f);
    EXPECT_EQ(FirstFreePartySlot(2, 8), 4);
    // The upper bound is exclusive: slot 0 is taken and slot 1 lies outside the range, so there is
    // no free slot.
    EXPECT_EQ(FirstFreePartySlot(0, 1), -1);
}

TEST_F(CharacterRulesTest, ASmallFallHurtsEveryLivingMemberWithOneDie)
{
    gametest::PlayedSounds sounds({FALL_IMPACT_SOUND});
    ASSERT_TRUE(sounds.Started());
    AddMember(2);
    AddMember(3).uiWorstCondition = COND_DEAD;
    // The scripted roll counts from zero, so 3 on a six-sided die means 4 points of damage. One
    // roll is enough because the dead member takes no damage.
    fixtures::ScriptedRandom random({RandFor(6, 3)});
    FallDamage(0.3f); // (0.3 + 0.7)^8 = 1
    EXPECT_EQ(+gStatus.Char[2].uiHP, FULL_HP - 4);
    EXPECT_EQ(+gStatus.Char[3].uiHP, FULL_HP);
    EXPECT_EQ(sounds.PlayCount(FALL_IMPACT_SOUND), 1);
    // (0.1 + 0.7)^8 is about 0.17, so neither damage nor another sound follows.
    FallDamage(0.1f); // below one die
    EXPECT_EQ(sounds.PlayCount(FALL_IMPACT_SOUND), 1);
}

// A gender of -1 means the choice is still open, and the update leaves the record alone, even a
// level of 70. Once it is set, the same call limits the level to MAX_LEVEL and fills in the
// derived values.
TEST_F(CharacterRulesTest, StatsWaitForTheChoicesOfCreation)
{
    PCRecord& pc = AddMember(2, 0);
    pc.iGender = -1;
    pc.uiExpLevel = 70;
    UpdateCharacterStats(&pc);
    EXPECT_EQ(+pc.uiExpLevel, 70u);
    pc.iGender = 1;
    EmptyEquipment(pc);
    UpdateCharacterStats(&pc);
    EXPECT_EQ(+pc.uiExpLevel, MAX_LEVEL);
    EXPECT_EQ(+pc.uiCarryCapacity, 1800u);
    EXPECT_EQ(+pc.uiHPMax, 18u);
}

TEST_F(CharacterRulesTest, ReplacingAMemberHandsItsItemsToTheParty)
{
    for (INT32& iEntry : gStatus.iPartyOrder)
        iEntry = -1;
    PCRecord record;
    InitBlankCharacter(&record);
    record.iProfession = 0;
    record.iRace = 0;
    record.iGender = 0;
    EmptyEquipment(record);
    ItemEntry(11);
    ItemEntry(12);
    INT32 iSlot = AddCharacterToParty(&record, -1);
    Equip(gStatus.Char[iSlot], 3, 11);
    // Copies the worn item and renumbers the copy, so that one worn and one carried item can be
    // told apart after the exchange.
    gStatus.Char[iSlot].CarriedItem[5] = gStatus.Char[iSlot].EquippedItem[3];
    gStatus.Char[iSlot].CarriedItem[5].iItemNo = 12;
    record.iProfession = 4;
    EXPECT_EQ(ReplacePartyCharacter(&gStatus.Char[iSlot], &record, false), iSlot);
    // Both items now lie in the party inventory, and nothing else does.
    std::vector<INT32> received;
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount; ++i)
        received.push_back(INT32(gStatus.PartyItem[i].iItemNo));
    // Sorted because the order in which the items arrive is not part of the rule.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<INT32>{11, 12}));
    EXPECT_EQ(+gStatus.uiPartyItemCount, 2u);
    EXPECT_EQ(+gStatus.Char[iSlot].iProfession, 4);
    EXPECT_TRUE(CharOccupied(iSlot));
    EXPECT_EQ(+gStatus.uiPCsInParty, 1u);
}

// Weight 20 gives 10 units, 5 for each member. The test does not call UpdatePartyStats again after
// the death, so adding the condition must itself trigger the new sharing that gives slot 3 all 10.
TEST_F(CharacterRulesTest, DeathResharesThePartyLoad)
{
    gStatus.fGameStarted = 1;
    for (INT32 slot : {2, 3})
    {
        PCRecord& pc = AddMember(slot);
        EmptyEquipment(pc);
        pc.uiCarryCapacity = 100;
    }
    SetItemWeight(9, 20);
    gStatus.PartyItem[0].iItemNo = 9;
    gStatus.PartyItem[0].ubCount = 1;
    gStatus.uiPartyItemCount = 1;
    UpdatePartyStats();
    EXPECT_EQ(+gStatus.Char[2].uiPartyLoadShare, 5u);
    AddCharCondition(2, COND_DEAD, 1, 0, false, false);
    EXPECT_EQ(+gStatus.Char[2].uiPartyLoadShare, 0u);
    EXPECT_EQ(+gStatus.Char[3].uiPartyLoadShare, 10u);
}
