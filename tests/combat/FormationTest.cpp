// The party's formation: places in the quadrants as members join, move,
// fall and rise; the requested formation at the end of a combat round with
// members who cannot act; the formation from before a combat coming back;
// facing toward members and the sectors around the party.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "combat/Combat.h"
#include "combat/Formation.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "platform/WideString.h"

namespace
{
// Serves both as the index into a member's condition array and as the value of the worst
// condition. Tests that put a member to sleep set both.
constexpr UINT32 COND_ASLEEP = 15;

// Runs the formation code on the global status with two empty formations, the party's own and the
// requested one. What members say and what the text box prints are collected separately, so tests
// can compare exact texts and their order.
class FormationTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Keeps the whole global status before the characters are allocated in it, so that
        // TearDown can put the earlier one back.
        m_saved = gStatus;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        gStatus.fGameStarted = 1;
        gXStatus.fNPCInteractionMode = 0;
        gXStatus.fCombatMode = 0;
        InitPartyFormation(&gStatus.Formation);
        InitPartyFormation(&gXStatus.RequestedFormation);
        // Game texts that name their number and the quadrant.
        std::vector<std::u16string> texts(600);
        // Text 588 becomes "T588 %s", so a collected "T588 Front" tells both which text was chosen
        // and which quadrant was named.
        for (UINT32 n = 584; n <= 590; ++n)
            texts[n] = u"T" + ToU16(std::to_string(n)) + u" %s";
        // This text is printed without a quadrant, so it carries no placeholder.
        texts[587] = u"T587";
        m_dir.EnterAsWorkingDirectory();
        ASSERT_TRUE(WriteStringTable("Strings.DAT", texts));
        ASSERT_TRUE(LoadStringTable("Strings.DAT"));
        fakes.mainScreen.onMGSCharacterMessage = [this](INT32 iSlot, const char16_t* wzText)
        { said.emplace_back(iSlot, ToUtf8(WideString(wzText))); };
        fakes.mainScreen.onMGSTextBoxAddMessage =
            [this](UINT32 uiPalette, const char16_t* wzText, INT32, INT32, bool)
        { printed.emplace_back(INT32(uiPalette), ToUtf8(WideString(wzText))); };
    }
    void TearDown() override
    {
        FreeStringTable();
        // Must come before gStatus is overwritten below. The allocation is reached through gStatus
        // and would be lost after the copy.
        FreeStatusChars(&gStatus);
        gXStatus.fCombatMode = 0;
        // Only some tests create a combat. For the others the pointer is null, and deleting null
        // does nothing.
        delete gpCombat;
        gpCombat = nullptr;
        gStatus = m_saved;
    }

    // Widens each char on its own, which is right for the plain ASCII used here but would not
    // decode UTF-8.
    static std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    // Makes the slot an occupied one with hit points but gives it no place. The formation learns
    // of the member only through a later move or placement.
    static void Join(INT32 iSlot)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.Char[iSlot].uiHP = 10;
        gStatus.Char[iSlot].uiHPMax = 10;
    }
    static PartyFormation& Party() { return gStatus.Formation; }
    // -1 means that the member stands in no quadrant.
    static INT32 QuadrantOf(INT32 iSlot) { return Party().SlotEntry[iSlot].bQuadrant; }
    static INT32 SlotOf(INT32 iSlot) { return Party().SlotEntry[iSlot].bSlot; }
    static INT32 FacingOf(INT32 iSlot) { return Party().SlotEntry[iSlot].bFacing; }
    // Members are placed in the order listed, and that order matters because a later arrival can
    // shift those already in the quadrant. A member that has joined before is simply set up and
    // moved again.
    static void PlaceAll(std::initializer_list<std::pair<INT32, INT8>> places)
    {
        for (const auto& [iSlot, bQuadrant] : places)
        {
            Join(iSlot);
            MoveCharToQuadrant(&Party(), UINT32(iSlot), bQuadrant);
        }
    }

    // Every place names a member standing there, and the counts agree.
    static void ExpectConsistent()
    {
        for (INT32 q = 0; q < INT32(QUADRANT_COUNT); ++q)
        {
            INT32 iCount = 0;
            for (INT32 s = 0; s < INT32(MAX_CHARS_PER_QUADRANT); ++s)
            {
                const INT32 iChar = Party().bOccupantChar[q][s];
                if (iChar == -1)
                    continue;
                ++iCount;
                EXPECT_EQ(QuadrantOf(iChar), q);
                EXPECT_EQ(SlotOf(iChar), s);
            }
            // The unary plus turns the small count into an int, so a failure prints a number and
            // not a character.
            EXPECT_EQ(iCount, +Party().ubQuadrantOccupants[q]) << "quadrant " << q;
        }
    }

    GameStatus m_saved;
    fixtures::TempDir m_dir;
    fixtures::AssertionsThrow assertions;
    fixtures::ServiceFakes fakes;
    std::vector<std::pair<INT32, std::string>> said;
    std::vector<std::pair<INT32, std::string>> printed;
};

TEST_F(FormationTest, ASecondMemberInAQuadrantSendsTheFirstToTheSide)
{
    PlaceAll({{0, QUADRANT_REAR}});
    EXPECT_EQ(QuadrantOf(0), QUADRANT_REAR);
    EXPECT_EQ(SlotOf(0), 0) << "alone in the middle place";
    EXPECT_EQ(FacingOf(0), 2) << "the rear looks back";
    // Place 0 is the middle, 1 and 2 are the sides. The arrival moves member 0 from the middle to
    // 1 and takes 2 itself, which leaves the middle free for a third.
    PlaceAll({{1, QUADRANT_REAR}});
    EXPECT_EQ(SlotOf(0), 1);
    EXPECT_EQ(SlotOf(1), 2);
    PlaceAll({{2, QUADRANT_REAR}});
    EXPECT_EQ(SlotOf(2), 0) << "the third takes the middle";
    EXPECT_EQ(+Party().ubQuadrantOccupants[QUADRANT_REAR], 3);
    // Leaving a full quadrant compacts it: the two left stand at the sides.
    MoveCharToQuadrant(&Party(), 1, QUADRANT_LEFT);
    EXPECT_EQ(+Party().ubQuadrantOccupants[QUADRANT_REAR], 2);
    EXPECT_EQ(Party().bOccupantChar[QUADRANT_REAR][0], -1);
    EXPECT_EQ(FacingOf(1), 3) << "the left looks left";
    // The compacting also changes sides: member 0 goes from 1 to 2, and member 2 from the middle
    // to 1. Code that remembers a place across a move must read it again.
    EXPECT_EQ(SlotOf(0), 2);
    EXPECT_EQ(SlotOf(2), 1);
    // Member 3 takes the last of three places. Member 4 is then turned away, and is the one who
    // says text 590 with the name of the full quadrant.
    PlaceAll({{3, QUADRANT_REAR}, {4, QUADRANT_REAR}});
    EXPECT_EQ(QuadrantOf(4), -1) << "the rear is full";
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), std::make_pair(4, std::string("T590 Rear")));
}

TEST_F(FormationTest, NewMembersFillTheFrontThenTheCentreThenTheRear)
{
    for (INT32 iSlot = 0; iSlot < 8; ++iSlot)
    {
        Join(iSlot);
        PlaceNewMember(&Party(), UINT32(iSlot));
    }
    // Three places each in front (0) and centre (4), then the last two members in the rear (2).
    // The left and right stay empty, as newcomers are not sent there.
    const INT32 expected[8] = {0, 0, 0, 4, 4, 4, 2, 2};
    for (INT32 iSlot = 0; iSlot < 8; ++iSlot)
        EXPECT_EQ(QuadrantOf(iSlot), expected[iSlot]) << "slot " << iSlot;
    EXPECT_EQ(FacingOf(3), 0) << "the centre looks ahead";
    EXPECT_EQ(said.front(), std::make_pair(0, std::string("T588 Front")));
    // With front, centre and rear full a newcomer stays out.
    SetCharFormationPosition(&Party(), 7, QUADRANT_NONE, -1, false, true, false);
    // Only member 6 still stands in the rear, but the count is raised to 3 by hand. Placement goes
    // by this count and finds no room.
    Party().ubQuadrantOccupants[QUADRANT_REAR] = 3;
    said.clear();
    PlaceNewMember(&Party(), 7);
    EXPECT_EQ(QuadrantOf(7), -1);
    EXPECT_TRUE(said.empty());
}

TEST_F(FormationTest, AFallenMemberReturnsToItsQuadrantWhenRaised)
{
    PlaceAll({{0, QUADRANT_LEFT}, {1, QUADRANT_FRONT}});
    // Changing the condition moves nobody by itself. The update that follows compares condition
    // and place and then acts.
    gStatus.Char[0].uiWorstCondition = COND_DEAD;
    UpdateFormationForCondition(&Party(), 0);
    EXPECT_EQ(QuadrantOf(0), -1);
    // The quadrant is remembered on the fall and forgotten once the member is back, so an old one
    // cannot steer a later return.
    EXPECT_EQ(Party().SlotEntry[0].bPrevQuadrant, QUADRANT_LEFT);
    EXPECT_EQ(+Party().ubQuadrantOccupants[QUADRANT_LEFT], 0);
    gStatus.Char[0].uiWorstCondition = 0;
    UpdateFormationForCondition(&Party(), 0);
    EXPECT_EQ(QuadrantOf(0), QUADRANT_LEFT);
    EXPECT_EQ(Party().SlotEntry[0].bPrevQuadrant, -1);
    // Without room there it joins as a newcomer would.
    gStatus.Char[0].uiWorstCondition = COND_DEAD;
    UpdateFormationForCondition(&Party(), 0);
    // Fills the remembered quadrant while member 0 is down. The front holds only member 1, so the
    // raised member finds a place there.
    PlaceAll({{2, QUADRANT_LEFT}, {3, QUADRANT_LEFT}, {4, QUADRANT_LEFT}});
    gStatus.Char[0].uiWorstCondition = 0;
    UpdateFormationForCondition(&Party(), 0);
    EXPECT_EQ(QuadrantOf(0), QUADRANT_FRONT);
}

TEST_F(FormationTest, AtTheRoundsEndAbleMembersMoveAndTheSleepingStay)
{
    PlaceAll({{0, QUADRANT_FRONT}, {1, QUADRANT_FRONT}, {2, QUADRANT_LEFT}});
    gStatus.Char[1].uiCondition[COND_ASLEEP] = 5;
    gStatus.Char[1].uiWorstCondition = COND_ASLEEP;
    PartyFormation& asked = gXStatus.RequestedFormation;
    // The request starts as a copy of the current formation and is edited apart from it. The party
    // itself does not move until the request is applied.
    asked = Party();
    // The able member asks for the right, the sleeping one for the rear.
    MoveCharToQuadrant(&asked, 0, QUADRANT_RIGHT);
    MoveCharToQuadrant(&asked, 1, QUADRANT_REAR);
    // Drops whatever the moves within the request made members say, so only the messages of
    // applying it are compared.
    said.clear();
    ApplyRequestedFormation(&asked, &Party());
    EXPECT_EQ(QuadrantOf(0), QUADRANT_RIGHT);
    EXPECT_EQ(FacingOf(0), 1) << "its facing follows the new quadrant";
    EXPECT_EQ(QuadrantOf(1), QUADRANT_FRONT) << "asleep: it stays";
    EXPECT_EQ(QuadrantOf(2), QUADRANT_LEFT);
    // Order matters here: the able member announces its new quadrant, then the sleeper gives two
    // texts that both name the front, where it remains.
    const std::vector<std::pair<INT32, std::string>> expected = {
        {0, "T588 Right"}, {1, "T584 Front"}, {1, "T585 Front"}};
    EXPECT_EQ(said, expected);
    // Comparing bytes covers the whole record, including the sleeper's wish for the rear, which
    // must be gone from the request.
    EXPECT_EQ(0, std::memcmp(&asked, &Party(), sizeof(PartyFormation)))
        << "the request now matches what happened";

    // Three able members take the front: the sleeper goes to the centre.
    PlaceAll({{3, QUADRANT_LEFT}});
    asked = Party();
    // The sleeper leaves the front of the request first. With it still there, the third of the
    // able members would find that quadrant full.
    MoveCharToQuadrant(&asked, 1, QUADRANT_REAR);
    for (const UINT32 c : {0U, 2U, 3U})
        MoveCharToQuadrant(&asked, c, QUADRANT_FRONT);
    said.clear();
    ApplyRequestedFormation(&asked, &Party());
    EXPECT_EQ(QuadrantOf(1), QUADRANT_MIDDLE);
    EXPECT_EQ(said.back(), std::make_pair(1, std::string("T586 Center")));
    ExpectConsistent();
}

TEST_F(FormationTest, TheFormationFromBeforeTheCombatComesBack)
{
    PlaceAll({{0, QUADRANT_FRONT}, {1, QUADRANT_REAR}});
    gXStatus.fCombatMode = 1;
    gpCombat = new CombatState();
    // Taken while the combat exists and before anyone moves. The restore compares against this
    // formation and prints text 587 only if something differs.
    SaveFormationForCombat();
    MoveCharToQuadrant(&Party(), 0, QUADRANT_LEFT);
    RestoreFormationAfterCombat();
    EXPECT_EQ(QuadrantOf(0), QUADRANT_FRONT);
    ASSERT_EQ(printed.size(), 1U);
    EXPECT_EQ(printed[0], std::make_pair(8, std::string("T587")));
    // The requested formation is brought back as well, so a move asked for during the fight does
    // not remain in it.
    EXPECT_EQ(0, std::memcmp(&gXStatus.RequestedFormation, &Party(), sizeof(PartyFormation)));
    // Unchanged: nothing is said.
    SaveFormationForCombat();
    RestoreFormationAfterCombat();
    EXPECT_EQ(printed.size(), 1U);
}

TEST_F(FormationTest, FacingTowardMembersAndFromBehind)
{
    PlaceAll({{0, QUADRANT_FRONT},
              {1, QUADRANT_MIDDLE},
              {2, QUADRANT_RIGHT},
              {3, QUADRANT_LEFT},
              {4, QUADRANT_REAR}});
    // Facings run clockwise: 0 ahead, 1 right, 2 back, 3 left. The last case is a diagonal: from
    // the front, a member in the left quadrant is seen to the left, not behind.
    const struct
    {
        INT32 iFrom, iTo;
        UINT32 uiFacing;
    } cases[] = {
        {0, 1, 2}, // from the front toward the centre: turn round
        {2, 1, 3}, {4, 1, 0}, {3, 1, 1}, {1, 2, 1}, {1, 4, 2}, {0, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuadrantFacing(UINT32(c.iFrom), UINT32(c.iTo)), c.uiFacing)
            << c.iFrom << " toward " << c.iTo;
    PlaceAll({{5, QUADRANT_FRONT}});
    // Members sharing a quadrant have no direction between them, yet they count as facing each
    // other. Callers must handle FACING_NONE before using the result as a direction.
    EXPECT_EQ(QuadrantFacing(0, 5), FACING_NONE) << "the same quadrant";
    EXPECT_TRUE(IsCharFacingChar(0, 5));

    // The front member faces forward; the centre is behind it.
    EXPECT_TRUE(IsCharBehindChar(1, 0));
    Target atCentre;
    atCentre.iType = TARGET_TYPE_CHAR;
    atCentre.iChar = 1;
    FaceCharTowardTarget(0, &atCentre);
    EXPECT_EQ(FacingOf(0), 2);
    EXPECT_FALSE(IsCharBehindChar(1, 0)) << "it turned round";
    EXPECT_TRUE(IsCharFacingChar(0, 1));
    // No facing yet never has a back.
    Party().SlotEntry[0].bFacing = FACING_NONE;
    EXPECT_FALSE(IsCharBehindChar(1, 0));
}

TEST_F(FormationTest, SectorsAroundThePartyHeading)
{
    // The sector comes from the angle less the heading, wrapped into 0 to 359. For 80 against 350
    // that is -270, or 90, which is sector 1. Each sector includes its lower edge: 45 is already
    // 1, 314 is still 3, and 315 is 0.
    const struct
    {
        INT32 iDegrees;
        UINT32 uiHeading, uiSector;
    } cases[] = {
        {50, 0, 1},  {44, 0, 0},   {45, 0, 1},   {315, 0, 0},  {314, 0, 3},
        {180, 0, 2}, {10, 350, 0}, {80, 350, 1}, {350, 90, 3}, {260, 90, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SectorOfHeading(c.iDegrees, c.uiHeading), c.uiSector)
            << c.iDegrees << " against " << c.uiHeading;
}
TEST_F(FormationTest, ALoadedFormationLosesTheAbsentAndMendsADamagedImage)
{
    PlaceAll({{0, QUADRANT_FRONT}, {1, QUADRANT_FRONT}, {2, QUADRANT_LEFT}});
    // Slot 1 left the party; slot 2's record names a place out of range; a
    // stray occupant names slot 6.
    gStatus.XChar[1].fOccupied = 0;
    Party().SlotEntry[2].bQuadrant = 9;
    Party().SlotEntry[2].bFacing = 200;
    Party().bOccupantChar[QUADRANT_REAR][2] = 6;
    // The count is raised along with the stray entry, so the two agree with each other. The entry
    // can be recognised only by its slot, which nobody occupies.
    Party().ubQuadrantOccupants[QUADRANT_REAR] = 1;
    RemoveAbsentFromFormation(&Party());
    EXPECT_EQ(QuadrantOf(1), -1);
    EXPECT_EQ(QuadrantOf(0), QUADRANT_FRONT);
    // Any valid quadrant will do, since the damaged record no longer tells where the member stood.
    EXPECT_TRUE(QuadrantOf(2) >= 0 && QuadrantOf(2) < INT32(QUADRANT_COUNT)) << "placed again";
    EXPECT_LE(FacingOf(2), 4);
    ExpectConsistent();
}

TEST_F(FormationTest, AMemberJoiningARecordNeverSetUpTakesTheFrontWithoutAssertion)
{
    // A record left all zero names every slot at the front's first place,
    // while the grid holds nobody there for it.
    std::memset(&Party(), 0, sizeof(PartyFormation));
    for (auto& row : Party().bOccupantChar)
        for (INT8& bChar : row)
            bChar = -1;
    PlaceNewMember(&Party(), 2);
    EXPECT_EQ(QuadrantOf(2), QUADRANT_FRONT);
    EXPECT_EQ(SlotOf(2), 0);
    EXPECT_EQ(+Party().ubQuadrantOccupants[QUADRANT_FRONT], 1);
    // The record of slot 3 still names the place where member 2 now stands. Taking slot 3 out must
    // check who is really there, or it would remove member 2 and lower the count.
    TakeOutOfFormation(&Party(), 3, false);
    EXPECT_EQ(QuadrantOf(3), -1) << "slot 3 only forgets its place";
    EXPECT_EQ(QuadrantOf(2), QUADRANT_FRONT);
}
} // namespace
