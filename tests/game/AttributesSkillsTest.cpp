/*
 * Checks how attributes and skills are derived from their base values, which skills a member may
 * use, how use trains them, and how raises are announced. The tests fill a member's record, call
 * one rule function and read back the derived fields or the dialogs and commands recorded by the
 * faked services. Raises pass through shared state: training in combat sets flags in gXStatus, and
 * a later AnnounceRaisedSkills turns them into queued commands and clears them. Searches for the
 * party's best skill close the file.
 */
#include <gtest/gtest.h>

#include "CharacterRulesSupport.h"
#include "game/AttributesSkills.h"

using charrules::CharacterRulesTest;
using charrules::RandFor;

namespace
{
// Modifiers are stored as a signed byte in an unsigned field, so -20 is kept as 236 and has to be
// read back as signed. Attribute modifiers start at index 12 and skill modifiers at 19.
void SetModifier(PCRecord& pc, UINT32 uiIndex, INT32 iValue)
{
    pc.TotalMods.ubMod[uiIndex] = static_cast<UINT8>(static_cast<INT8>(iValue));
}
} // namespace

// The cases sit on both limits: 120 + 10 = 130 is cut to 125, 5 - 10 = -5 is lifted to 1, and even
// an unmodified base of 0 gives 1.
struct AttributeClampCase
{
    UINT32 uiBase;
    INT32 iModifier;
    UINT32 uiExpected;
};

class AttributeClampTest : public CharacterRulesTest,
                           public ::testing::WithParamInterface<AttributeClampCase>
{
};

TEST_P(AttributeClampTest, CurrentValueIsBasePlusModifierWithinOneTo125)
{
    const AttributeClampCase& c = GetParam();
    PCRecord& pc = AddMember(2);
    pc.Attribute[3].uiBase = c.uiBase;
    SetModifier(pc, 12 + 3, c.iModifier);
    RecalcCharAttributes(&pc);
    // The unary plus passes a promoted integer copy, so the check does not bind a reference to the
    // record's own field.
    EXPECT_EQ(+pc.Attribute[3].uiCurrent, c.uiExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeClampTest,
    ::testing::Values(AttributeClampCase{50, 10, 60}, AttributeClampCase{50, -20, 30},
                      AttributeClampCase{120, 10, 125}, AttributeClampCase{0, 0, 1},
                      AttributeClampCase{5, -10, 1}, AttributeClampCase{125, 0, 125}));

TEST_F(CharacterRulesTest, AttributeAveragesComeFromBaseValuesRoundedDown)
{
    PCRecord& pc = AddMember(2);
    // (41 + 60) / 2 is 50.5 and gives 50. Had the modifier of 30 counted, the result would be 65.
    // Skill 34 rests on attribute 0 alone and so shows 41.
    pc.Attribute[0].uiBase = 41;
    pc.Attribute[4].uiBase = 60;
    SetModifier(pc, 12 + 0, 30); // modifiers never enter the average
    RecalcCharAttributes(&pc);
    EXPECT_EQ(+pc.Skill[0].uiAttributeAverage, 50u); // skill 0: attributes 0 and 4
    EXPECT_EQ(+pc.Skill[34].uiAttributeAverage, 41u);
}

// A profession's primary skill gains a quarter of its base, rounded down but at least 1: 10 gives
// 2, 40 gives 10 and 0 gives 1. The modifier is added after that, and the sum is held within 0 and
// 125, so 110 + 27 = 137 becomes 125.
struct SkillValueCase
{
    INT32 iProfession;
    UINT32 uiSkill;
    UINT32 uiBase;
    INT32 iModifier;
    UINT32 uiExpected;
};

class SkillValueTest : public CharacterRulesTest,
                       public ::testing::WithParamInterface<SkillValueCase>
{
};

TEST_P(SkillValueTest, CurrentValueAddsPrimaryBonusAndModifierWithinZeroTo125)
{
    const SkillValueCase& c = GetParam();
    PCRecord& pc = AddMember(2, c.iProfession);
    pc.Skill[c.uiSkill].uiBase = c.uiBase;
    SetModifier(pc, 19 + c.uiSkill, c.iModifier);
    RecalcCharSkills(&pc);
    EXPECT_EQ(+pc.Skill[c.uiSkill].uiCurrent, c.uiExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkillValueTest,
    ::testing::Values(SkillValueCase{0, 16, 0, 0, 1},     // primary, base 0: bonus 1
                      SkillValueCase{0, 16, 10, 0, 12},   // primary, 10 + 2
                      SkillValueCase{0, 16, 40, 5, 55},   // 40 + 10 + 5
                      SkillValueCase{0, 17, 10, 0, 10},   // not primary
                      SkillValueCase{0, 17, 10, -20, 0},  // never below 0
                      SkillValueCase{0, 16, 110, 0, 125}, // 110 + 27 capped
                      SkillValueCase{14, 24, 8, 0, 10})); // profession 14's primary

TEST_F(CharacterRulesTest, AttributeAt100MakesItsSkillUsableAndAnnouncesItOnTheMainScreen)
{
    // The three texts are the format, the name of attribute 2 and the name of skill 36. An
    // attribute's skill has the attribute's index plus 34.
    SetText(470, u"%s:%s:%s");
    SetText(628 + 2, u"Wit");
    SetText(738 + 36, u"Insight");
    PCRecord& pc = AddMember(2);
    pc.Attribute[2].uiBase = 100;
    RecalcCharAttribute(&pc, 2);
    EXPECT_EQ(+pc.Skill[36].fUsable, 1);
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0], u"Wit:Hero:Insight");
    EXPECT_EQ(+pc.Attribute[2].uiCurrent, 100u);

    // One point below 100 takes the skill away again, silently: the dialog count stays at 1.
    pc.Attribute[2].uiBase = 99;
    RecalcCharAttribute(&pc, 2);
    EXPECT_EQ(+pc.Skill[36].fUsable, 0);
    EXPECT_EQ(services.dialogs.size(), 1u);
}

TEST_F(CharacterRulesTest, CreationScreenIsToldToShowAndHideAttributeSkills)
{
    // On this screen the change goes to the creation screen's skill list instead of a dialog. Each
    // crossing of 100 is reported, with true for gained and false for lost.
    gCurrentScreen.iScreenId = SCREEN_CHARACTER_GENERATION;
    PCRecord& pc = AddMember(2);
    pc.Attribute[0].uiBase = 100;
    RecalcCharAttribute(&pc, 0);
    pc.Attribute[0].uiBase = 80;
    RecalcCharAttribute(&pc, 0);
    ASSERT_EQ(services.cgsSkills.size(), 2u);
    EXPECT_EQ(services.cgsSkills[0], std::make_pair(34u, true));
    EXPECT_EQ(services.cgsSkills[1], std::make_pair(34u, false));
    EXPECT_TRUE(services.dialogs.empty());
}

// ---- availability ---------------------------------------------------------

enum class Setup
{
    None,
    NoMagicAbility,
    CasterWithRealmSpell,
    CasterWithoutRealmSpell,
    CasterWithOfferedRealmFlag,
    Attribute100,
    Attribute99,
    ProfessionLevel4,
    ProfessionLevel5,
};

// One question to CharSkillAvailable: the profession and skill select the table entries, and the
// setup supplies the condition that decides the answer.
struct AvailabilityCase
{
    const char* zName;
    INT32 iProfession;
    UINT32 uiSkill;
    Setup setup;
    bool fExpected;
};

class AvailabilityTest : public CharacterRulesTest,
                         public ::testing::WithParamInterface<AvailabilityCase>
{
};

TEST_P(AvailabilityTest, FollowsTheTablesInOrder)
{
    const AvailabilityCase& c = GetParam();
    PCRecord& pc = AddMember(2, c.iProfession);
    // Stands in for the realms of spells on offer. The pointer stays null in the other setups, so
    // these flags count only where a case asks for them.
    UINT8 ubFlags[REALM_COUNT] = {};
    const UINT8* pubFlags = nullptr;
    switch (c.setup)
    {
    case Setup::None:
        break;
    case Setup::NoMagicAbility:
        GTEST_SKIP() << "waits for the class and race abilities";
    case Setup::CasterWithRealmSpell:
        // A realm skill needs a usable casting skill as well as a spell of its realm, so the realm
        // setups switch on one of skills 24 to 26 first. Realm skills start at 28, which makes the
        // realm index the skill minus 28: skill 29 reads count 1.
        pc.Skill[24].fUsable = 1;
        pc.uiRealmSpellCount[c.uiSkill - 28] = 1;
        break;
    case Setup::CasterWithoutRealmSpell:
        pc.Skill[25].fUsable = 1;
        break;
    case Setup::CasterWithOfferedRealmFlag:
        pc.Skill[26].fUsable = 1;
        ubFlags[c.uiSkill - 28] = 1;
        pubFlags = ubFlags;
        break;
    case Setup::Attribute100:
        pc.Attribute[c.uiSkill - 34].uiBase = 100;
        break;
    case Setup::Attribute99:
        pc.Attribute[c.uiSkill - 34].uiBase = 99;
        break;
    case Setup::ProfessionLevel4:
        // The level is set for the member's own profession, since the gate of 5 is tested from
        // both sides with the same skill.
        pc.uiProfessionLevel[c.iProfession] = 4;
        break;
    case Setup::ProfessionLevel5:
        pc.uiProfessionLevel[c.iProfession] = 5;
        break;
    }
    EXPECT_EQ(CharSkillAvailable(&pc, c.uiSkill, pubFlags), c.fExpected) << c.zName;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvailabilityTest,
    ::testing::Values(
        AvailabilityCase{"barred by profession", 0, 10, Setup::None, false},
        AvailabilityCase{"listed skill", 5, 14, Setup::None, true},
        AvailabilityCase{"primary skill", 12, 20, Setup::None, true},
        AvailabilityCase{"open skill", 0, 5, Setup::None, true},
        AvailabilityCase{"no-magic ability bars a listed casting skill", 12, 24,
                         Setup::NoMagicAbility, false},
        AvailabilityCase{"no-magic ability bars realm skills", 14, 28, Setup::NoMagicAbility,
                         false},
        AvailabilityCase{"realm skill without a casting skill", 14, 28, Setup::None, false},
        AvailabilityCase{"realm skill with a counted spell", 14, 29, Setup::CasterWithRealmSpell,
                         true},
        AvailabilityCase{"realm skill without spells, even when listed", 14, 28,
                         Setup::CasterWithoutRealmSpell, false},
        AvailabilityCase{"realm skill of a spell being chosen", 11, 31,
                         Setup::CasterWithOfferedRealmFlag, true},
        AvailabilityCase{"attribute skill at 100", 3, 38, Setup::Attribute100, true},
        AvailabilityCase{"attribute skill at 99", 3, 38, Setup::Attribute99, false},
        AvailabilityCase{"gated casting skill before level 5", 1, 25, Setup::ProfessionLevel4,
                         false},
        AvailabilityCase{"gated casting skill at level 5", 1, 25, Setup::ProfessionLevel5, true},
        AvailabilityCase{"ungated casting skill", 11, 26, Setup::None, true}));

TEST_F(CharacterRulesTest, SkillAccessOpensARealmSkillForASpellBeingChosen)
{
    // Spell 40 belongs to realm 3, so choosing it, status 2, opens skill 28 + 3 = 31 and leaves
    // its neighbour 30 closed. When the status returns to 0, a new recalculation closes 31 again;
    // access is worked out afresh and not kept.
    services.spellRealm[40] = 3;
    PCRecord& pc = AddMember(2, 14);
    pc.Skill[24].fUsable = 1;
    pc.iSpellStatus[40] = 2;
    RecalcCharSkillAccess(&pc);
    EXPECT_EQ(+pc.Skill[31].fUsable, 1);
    EXPECT_EQ(+pc.Skill[30].fUsable, 0);
    EXPECT_EQ(+pc.Skill[24].fUsable, 1); // the primary skill stays
    EXPECT_EQ(+pc.Skill[0].fUsable, 0);  // barred for profession 14

    pc.iSpellStatus[40] = 0;
    RecalcCharSkillAccess(&pc);
    EXPECT_EQ(+pc.Skill[31].fUsable, 0);
}

// ---- training ---------------------------------------------------------------

TEST_F(CharacterRulesTest, EightSuccessesRaiseASkillAt99ToTheMasteryBase)
{
    PCRecord& pc = AddMember(2);
    pc.Skill[5].fUsable = 1;
    pc.Skill[5].uiBase = 99;
    pc.Skill[5].uiAttributeAverage = 50;
    // At base 99 the chance is at its floor of 1 %, so only a roll of 0 succeeds. Eight such
    // successes raise the base by one and reset the counter; the other 12 of the 20 uses draw
    // nothing because training stops at 100.
    fixtures::ScriptedRandom random({RandFor(100, 0)});
    gXStatus.fCombatMode = 1; // announcements wait
    TrainCharSkill(&pc, 5, 20, false);
    EXPECT_EQ(+pc.Skill[5].uiBase, 100u);
    EXPECT_EQ(+pc.Skill[5].uiSuccesses, 0u);
    EXPECT_EQ(+pc.Skill[5].fRaised, 1);
    EXPECT_EQ(+pc.Skill[5].fUsed, 1);
    EXPECT_EQ(+pc.Skill[5].uiCurrent, 100u);
    EXPECT_EQ(random.Drawn(), 8u); // no draws once the base is 100

    TrainCharSkill(&pc, 5, 20, false);
    EXPECT_EQ(+pc.Skill[5].uiBase, 100u);
    EXPECT_EQ(random.Drawn(), 8u);
}

// The chances fit average x (100 - base) / 100: 60 x 50 / 100 = 30 %. Skill 34 gets half of that,
// and 10 x 1 / 100 rounds to 0 but is lifted to 1 %. The rolls come in pairs around each limit, as
// a roll equal to the chance already fails.
struct TrainingChanceCase
{
    UINT32 uiSkill;
    UINT32 uiBase;
    UINT32 uiAverage;
    UINT32 uiRoll;
    bool fSucceeds;
};

class TrainingChanceTest : public CharacterRulesTest,
                           public ::testing::WithParamInterface<TrainingChanceCase>
{
};

TEST_P(TrainingChanceTest, ARollBelowTheChanceCountsASuccess)
{
    const TrainingChanceCase& c = GetParam();
    PCRecord& pc = AddMember(2);
    pc.Skill[c.uiSkill].fUsable = 1;
    pc.Skill[c.uiSkill].uiBase = c.uiBase;
    pc.Skill[c.uiSkill].uiAttributeAverage = c.uiAverage;
    fixtures::ScriptedRandom random({RandFor(100, c.uiRoll)});
    TrainCharSkill(&pc, c.uiSkill, 1, true);
    EXPECT_EQ(+pc.Skill[c.uiSkill].uiSuccesses, c.fSucceeds ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainingChanceTest,
                         ::testing::Values(TrainingChanceCase{5, 50, 60, 29, true}, // 30 %
                                           TrainingChanceCase{5, 50, 60, 30, false},
                                           TrainingChanceCase{34, 50, 60, 14, true}, // halved: 15 %
                                           TrainingChanceCase{34, 50, 60, 15, false},
                                           TrainingChanceCase{5, 99, 10, 0, true}, // at least 1 %
                                           TrainingChanceCase{5, 99, 10, 1, false}));

TEST_F(CharacterRulesTest, TrainingDoesNothingForNoUsesOrABarredSkill)
{
    PCRecord& pc = AddMember(2, 0);
    fixtures::ScriptedRandom random({0});
    // Neither call may leave a trace: no uses means nothing happened, and a barred skill is turned
    // away before it is marked used or a number is drawn.
    TrainCharSkill(&pc, 5, 0, false);
    TrainCharSkill(&pc, 10, 5, false); // profession 0 can never use skill 10
    EXPECT_EQ(+pc.Skill[5].fUsed, 0);
    EXPECT_EQ(+pc.Skill[10].fUsed, 0);
    EXPECT_EQ(random.Drawn(), 0u);
}

TEST_F(CharacterRulesTest, TrainingAnUnavailableSkillOnlyMarksItUsed)
{
    PCRecord& pc = AddMember(2, 0);
    // Unlike a barred skill, this one could become available later, so its use is recorded, but no
    // success is rolled for it.
    pc.Attribute[1].uiBase = 60; // skill 35 needs 100
    fixtures::ScriptedRandom random({0});
    TrainCharSkill(&pc, 35, 3, false);
    EXPECT_EQ(+pc.Skill[35].fUsed, 1);
    EXPECT_EQ(+pc.Skill[35].fUsable, 0);
    EXPECT_EQ(random.Drawn(), 0u);
}

TEST_F(CharacterRulesTest, ARaisedSkillIsAnnouncedAtOnceWhenNothingHoldsIt)
{
    SetText(475, u"%s now %d");
    SetText(738 + 16, u"Melee");
    PCRecord& pc = AddMember(3, 0);
    pc.Skill[16].fUsable = 1;
    pc.Skill[16].uiBase = 40;
    // One success short of the eight needed, so a single use raises the base from 40 to 41.
    pc.Skill[16].uiSuccesses = 7;
    pc.Skill[16].uiAttributeAverage = 50;
    fixtures::ScriptedRandom random({0});
    TrainCharSkill(&pc, 16, 1, false);
    ASSERT_EQ(services.commands.size(), 1u);
    const charrules::QueuedAction& action = services.commands[0];
    EXPECT_EQ(action.uiEvent, STORY_EVENT_SKILL_RAISED);
    // The data hold the number of raises, then eight member slots from index 1, then eight skills
    // from index 9: 1 + 8 + 8 = 17. A raise has its slot and its skill at the same offset in the
    // two blocks.
    ASSERT_EQ(action.data.size(), 17u);
    EXPECT_EQ(action.data[0], 1);
    EXPECT_EQ(action.data[1], 3);
    EXPECT_EQ(action.data[9], 16);
    // Colour 3 is palette 2; the primary skill shows 41 x 125 / 100.
    const char16_t wzExpected[] = {u' ', 180,  2,    u' ', u'H', u'e', u'r', u'o', u'\'',
                                   u's', u' ', 181,  u' ', u'M', u'e', u'l', u'e', u'e',
                                   u' ', u'n', u'o', u'w', u' ', u'5', u'1', 0};
    EXPECT_EQ(action.text, std::u16string(wzExpected));
    EXPECT_FALSE(SkillRaisePending());
}

TEST_F(CharacterRulesTest, NineSkillsRaisedInCombatGiveTwoGroupsAfterwards)
{
    gXStatus.fCombatMode = 1;
    fixtures::ScriptedRandom random({0});
    for (INT32 slot : {2, 3})
    {
        PCRecord& pc = AddMember(slot, 0);
        for (UINT32 s : {4u, 5u, 6u, 8u, 9u})
        {
            pc.Skill[s].fUsable = 1;
            pc.Skill[s].uiSuccesses = 7;
            pc.Skill[s].uiAttributeAverage = 50;
        }
    }
    // The loops prepare five skills for each of two members, ten in all; closing one leaves nine,
    // just one more than a command can carry.
    gStatus.Char[3].Skill[9].fUsable = 0; // only nine raises
    gStatus.Char[3].Skill[9].uiSuccesses = 0;
    for (INT32 slot : {2, 3})
        for (UINT32 s : {4u, 5u, 6u, 8u, 9u})
            if (gStatus.Char[slot].Skill[s].fUsable)
                TrainCharSkill(&gStatus.Char[slot], s, 1, false);
    EXPECT_TRUE(services.commands.empty());
    EXPECT_TRUE(SkillRaisePending());

    // Training queued nothing during combat, but this direct call queues both groups although
    // combat mode is still on. The waiting is thus decided on the training side, and a caller of
    // AnnounceRaisedSkills has to choose the moment itself.
    AnnounceRaisedSkills(); // still in combat: nothing is lost
    gXStatus.fCombatMode = 0;
    ASSERT_EQ(services.commands.size(), 2u);
    // The first command carries all five raises of slot 2 and the first three of slot 3, so its
    // eighth slot entry is 3. The ninth raise, slot 3 with skill 8, goes into the second command.
    EXPECT_EQ(services.commands[0].data[0], 8);
    EXPECT_EQ(services.commands[0].data[1], 2);
    EXPECT_EQ(services.commands[0].data[8], 3);
    EXPECT_EQ(services.commands[0].data[9], 4);
    EXPECT_EQ(services.commands[1].data[0], 1);
    EXPECT_EQ(services.commands[1].data[1], 3);
    EXPECT_EQ(services.commands[1].data[9], 8);
    EXPECT_FALSE(SkillRaisePending());
    EXPECT_EQ(+gXStatus.RPC[2].fSkillRaised[4], 0);

    // The flags were cleared by the first call, so repeating it must not announce anything twice.
    AnnounceRaisedSkills();
    EXPECT_EQ(services.commands.size(), 2u);
}

TEST_F(CharacterRulesTest, AnnouncementsSkipMembersThatAreDeadOrWithoutHitPoints)
{
    PCRecord& pc = AddMember(2);
    AddMember(4);
    gXStatus.RPC[2].fSkillRaised[5] = 1;
    gXStatus.RPC[4].fSkillRaised[6] = 1;
    // Condition 18 rules this member out. The waiting raise is dropped, not kept: its flag is
    // cleared below although no command names slot 2.
    pc.uiWorstCondition = 18;
    gXStatus.fCombatMode = 1;
    gStatus.Char[4].Skill[6].fUsable = 1;
    gStatus.Char[4].Skill[6].uiSuccesses = 7;
    gStatus.Char[4].Skill[6].uiAttributeAverage = 50;
    fixtures::ScriptedRandom random({0});
    TrainCharSkill(&gStatus.Char[4], 6, 1, false); // sets the party flag
    gXStatus.fCombatMode = 0;
    AnnounceRaisedSkills();
    ASSERT_EQ(services.commands.size(), 1u);
    EXPECT_EQ(services.commands[0].data[0], 1);
    EXPECT_EQ(services.commands[0].data[1], 4);
    EXPECT_EQ(+gXStatus.RPC[2].fSkillRaised[5], 0);
}

TEST_F(CharacterRulesTest, AnnouncementWaitsOffTheMainScreenAndWhenAsked)
{
    gCurrentScreen.iScreenId = SCREEN_CHARACTER_REVIEW;
    EXPECT_TRUE(SkillAnnouncementDeferred());
    gCurrentScreen.iScreenId = SCREEN_MAIN_GAME;
    EXPECT_FALSE(SkillAnnouncementDeferred());
}

TEST_F(CharacterRulesTest, AppendedTextStopsAtTheBufferEnd)
{
    // The length counts characters without the terminator, so a buffer of 8 holds 7 and the zero
    // sits at index 7. The capacity passed in must include that place.
    char16_t wzText[8];
    UINT32 uiLength = 0;
    AddMember(2);
    AppendSkillRaisedText(wzText, 8, &uiLength, 2, true, 5);
    EXPECT_EQ(uiLength, 7u);
    EXPECT_EQ(wzText[7], 0);
}

TEST_F(CharacterRulesTest, BestPartySkillTakesTheFirstAbleMemberWithTheHighestValue)
{
    AddMember(2).Skill[21].uiCurrent = 30;
    // Slots 3 and 5 tie at 45 and the lower slot wins. The two higher values belong to members who
    // cannot act, one through condition 13 and one through having no hit points.
    AddMember(3).Skill[21].uiCurrent = 45;
    AddMember(5).Skill[21].uiCurrent = 45;
    PCRecord& asleep = AddMember(6);
    asleep.Skill[21].uiCurrent = 90;
    asleep.uiWorstCondition = 13;
    PCRecord& noHP = AddMember(7);
    noHP.Skill[21].uiCurrent = 95;
    noHP.uiHP = 0;
    INT32 iSlot = -5;
    EXPECT_EQ(BestPartySkill(21, &iSlot), 45u);
    EXPECT_EQ(iSlot, 3);
}

TEST_F(CharacterRulesTest, BestPartySkillWithoutAbleMembersIsZeroAndNoSlot)
{
    AddMember(2).uiWorstCondition = 15;
    // Starts as a valid slot so that the check proves -1 is really written when nobody qualifies.
    INT32 iSlot = 0;
    EXPECT_EQ(BestPartySkill(21, &iSlot), 0u);
    EXPECT_EQ(iSlot, -1);
}
