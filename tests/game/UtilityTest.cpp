/*
 * Checks the game's small helper functions against worked values: dice, integer arithmetic, text
 * formatting, angles, rectangles and the choice of party slots. Where a helper draws random
 * numbers, a ScriptedRandom supplies the raw draws, so the result can be computed by hand. The
 * party tests work on the globals gStatus and gXStatus, which their fixture resets before a test,
 * and they build a party by writing slots directly. Broken preconditions are observed by letting
 * assertions throw for the life of an AssertionsThrow object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "fixtures/Fixtures.h"
#include "fixtures/StartStandIns.h"
#include "game/GameplayInit.h"
#include "game/UtilityFunctions.h"

// ---- dice and arithmetic ----------------------------------------------

TEST(UtilityDiceTest, RollStaysWithinBonusPlusCountToCountTimesSides)
{
    Dice dice;
    InitDice(&dice, 3, 6, 2);
    // The unary plus turns the small field into an int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(+(dice.ubNumber), 3);
    EXPECT_EQ(+(dice.ubSides), 6);
    EXPECT_EQ(+(dice.sBonus), 2);
    {
        // The single scripted value serves all three dice. Each shows 1, and the bonus makes 3 + 2
        // = 5.
        fixtures::ScriptedRandom lowest({0});
        EXPECT_EQ(RollDice(&dice), 5);
    }
    {
        // Each die shows its highest face, so the total is 3 * 6 + 2 = 20.
        fixtures::ScriptedRandom highest({32766}); // Random(6) -> 5
        EXPECT_EQ(RollDice(&dice), 20);
    }
    {
        // 16383 * 6 / 32767 is just under 3 and is cut to 2, which gives face 3. With the bonus
        // the total is 1 + 6 + 3 + 2 = 12.
        fixtures::ScriptedRandom mixed({0, 32766, 16383}); // 1 + 6 + 3
        EXPECT_EQ(RollDice(&dice), 12);
    }
}

TEST(UtilityDiceTest, NoDiceGiveTheBonusAndDrawNothing)
{
    fixtures::ScriptedRandom random({32766});
    Dice dice;
    InitDice(&dice, 0, 6, 2);
    EXPECT_EQ(RollDice(&dice), 2);
    // Zero sides are harmless here because no die is rolled, and a negative bonus comes back
    // unchanged.
    InitDice(&dice, 0, 0, -4);
    EXPECT_EQ(RollDice(&dice), -4);
    // Drawing a number for nothing would shift the random sequence for whatever is rolled next.
    EXPECT_EQ(random.Drawn(), 0u);
}

TEST(UtilityArithmeticTest, IntPowerTable)
{
    struct Case
    {
        INT32 iBase;
        UINT32 uiExp;
        INT32 iResult;
    };
    // An exponent of 0 gives 1 even for base 0. The result 10^9 still fits a signed 32-bit
    // integer, whose limit is 2147483647, while 10^10 would not.
    for (const Case& c : {Case{2, 0, 1}, Case{0, 0, 1}, Case{2, 10, 1024}, Case{-3, 3, -27},
                          Case{10, 9, 1000000000}, Case{7, 1, 7}})
    {
        EXPECT_EQ(IntPower(c.iBase, c.uiExp), c.iResult) << c.iBase << "^" << c.uiExp;
    }
}

TEST(UtilityArithmeticTest, ClampsReturnTheOldValue)
{
    INT32 iValue = 10;
    // The value is clamped in place and the return value is what stood there before, so the caller
    // can tell whether it changed.
    EXPECT_EQ(ClampInt(&iValue, 0, 5), 10);
    EXPECT_EQ(iValue, 5);
    iValue = -7;
    EXPECT_EQ(ClampInt(&iValue, -5, 5), -7);
    EXPECT_EQ(iValue, -5);
    iValue = 3;
    EXPECT_EQ(ClampInt(&iValue, 0, 5), 3);
    EXPECT_EQ(iValue, 3);

    UINT32 uiValue = 0x80000000u; // would be negative as a signed value
    EXPECT_EQ(ClampUInt(&uiValue, 1, 100), 0x80000000u);
    // A signed comparison would see a negative number and clamp to 1, so the 100 shows that the
    // comparison is unsigned.
    EXPECT_EQ(uiValue, 100u);
    uiValue = 0;
    ClampUInt(&uiValue, 1, 100);
    EXPECT_EQ(uiValue, 1u);
}

TEST(UtilityArithmeticTest, ComparisonsSortAsNamed)
{
    // 0xFFFFFFFF would be -1 as a signed value and would sort last, so finding it first proves an
    // unsigned order.
    UINT32 auiValues[] = {3, 0xFFFFFFFFu, 7, 0};
    std::qsort(auiValues, 4, sizeof(UINT32), CompareUIntDescending);
    EXPECT_EQ(auiValues[0], 0xFFFFFFFFu);
    EXPECT_EQ(auiValues[3], 0u);

    struct Keyed
    {
        // The comparers read an INT32 at the address they are given, so the key has to be the
        // first field of a record sorted this way.
        INT32 iKey;
        char c;
    };
    Keyed records[] = {{5, 'a'}, {-2, 'b'}, {9, 'c'}};
    std::qsort(records, 3, sizeof(Keyed), CompareIntAscending);
    EXPECT_EQ(+(records[0].c), 'b');
    EXPECT_EQ(+(records[2].c), 'c');
    std::qsort(records, 3, sizeof(Keyed), CompareIntDescending);
    EXPECT_EQ(+(records[0].c), 'c');
    EXPECT_EQ(+(records[2].c), 'b');
    const INT32 iSame = 4;
    // Equal keys must compare as 0, since qsort needs a consistent order.
    EXPECT_EQ(CompareIntAscending(&iSame, &iSame), 0);
}

TEST(UtilityArithmeticTest, PercentAdditions)
{
    struct ByteCase
    {
        UINT8 ubValue;
        UINT32 uiPercent;
        UINT8 ubResult;
    };
    // The byte version rounds to nearest and wraps: 3 + 1.5 = 4.5 becomes 5, and 200 + 100 = 300
    // keeps its low byte, 44.
    for (const ByteCase& c :
         {ByteCase{10, 50, 15}, ByteCase{3, 50, 5} /* 4.5 rounds up */,
          ByteCase{200, 50, UINT8(300 & 0xFF)}, ByteCase{0, 90, 0}, ByteCase{1, 0, 1}})
    {
        UINT8 ubValue = c.ubValue;
        AddPercentByte(&ubValue, c.uiPercent);
        EXPECT_EQ(ubValue, c.ubResult) << unsigned(c.ubValue) << " + " << c.uiPercent << "%";
    }
    UINT32 uiValue = 99;
    AddPercent(&uiValue, 10); // 99 + 9.9 rounded down
    EXPECT_EQ(uiValue, 108u);
    uiValue = 4000000000u;
    // 4000000000 * 50 needs more than 32 bits, and the sum of 6000000000 lies above the largest
    // UINT32.
    AddPercent(&uiValue, 50); // the product does not wrap; the sum saturates
    EXPECT_EQ(uiValue, 0xFFFFFFFFu);
    uiValue = 2000000000u;
    // The sum fits, but the product 20000000000 does not, so a 32-bit product would give a wrong
    // result here.
    AddPercent(&uiValue, 10);
    EXPECT_EQ(uiValue, 2200000000u);
}

// ---- formatting --------------------------------------------------------

TEST(UtilityFormatTest, ThousandsTable)
{
    struct Case
    {
        UINT32 uiValue;
        const char16_t* wzText;
    };
    for (const Case& c : {Case{0, u"0"}, Case{7, u"7"}, Case{999, u"999"}, Case{1000, u"1,000"},
                          Case{1000005, u"1,000,005"}, Case{1000000000, u"1,000,000,000"},
                          Case{12345678, u"12,345,678"}, Case{4294967295u, u"4,294,967,295"}})
    {
        char16_t wzBuffer[32];
        // Filling the buffer first makes a missing terminator visible, because stray x characters
        // would follow the number. The longest case needs 13 characters and a terminator.
        std::fill(std::begin(wzBuffer), std::end(wzBuffer), u'x');
        EXPECT_EQ(FormatThousands(wzBuffer, c.uiValue), wzBuffer);
        EXPECT_EQ(std::u16string(wzBuffer), c.wzText) << c.uiValue;
    }
}

TEST(UtilityFormatTest, TitleCaseTable)
{
    struct Case
    {
        const char* zIn;
        const char* zOut;
    };
    // A letter at the start or after a space, an apostrophe, '(', '-', '&', '*', '.', '?' or '2'
    // becomes a capital. After ')' or '3' it does not, hence "(Mage)staff" and "X3y" beside "E2F".
    // Other letters are lowered, as "RING" shows.
    for (const Case& c : {Case{"the hound's tooth", "The Hound'S Tooth"},
                          Case{"(mage)staff", "(Mage)staff"}, Case{"RING OF-FIRE", "Ring Of-Fire"},
                          Case{"a&b*c.d?e2f", "A&B*C.D?E2F"}, Case{"x3y", "X3y"}, Case{"", ""}})
    {
        // The text is changed in place, so the case's literal is copied into writable memory
        // first.
        std::string text = c.zIn;
        EXPECT_EQ(TitleCase(text.data()), text.data());
        EXPECT_EQ(text, c.zOut) << c.zIn;
    }
}

TEST(UtilityFormatTest, NarrowFormatStopsAt199Characters)
{
    const std::string longText(500, 'a');
    const char* zResult = FormatNarrow("%s-%d", longText.c_str(), 5);
    // The full result would have 500 + 2 characters. It is cut to 199 and still terminated.
    EXPECT_EQ(std::strlen(zResult), 199u);
    // In a narrow format %S takes a wide string.
    EXPECT_STREQ(FormatNarrow("%d %S", 42, u"wide"), "42 wide");
}

TEST(UtilityFormatTest, WideFormatUsesTheGamesConventions)
{
    // In a wide format the two marks swap roles: %s takes a wide string and %S a narrow one.
    EXPECT_EQ(std::u16string(FormatWide(u"%s has %d %S", u"Ayla", 3, "coins")),
              u"Ayla has 3 coins");
    const std::u16string longText(5000, u'z');
    // 4095 characters and a terminator make 4096 units, and a longer text is cut there.
    EXPECT_EQ(std::u16string(FormatWide(u"%s", longText.c_str())).size(), 4095u);
}

TEST(UtilityFormatTest, ConversionsShareTheWideBufferSafely)
{
    // The pointer leads into a shared buffer that later calls overwrite, so its text is checked
    // before the next conversion.
    const char16_t* wzWide = NarrowToWide("Hello");
    EXPECT_EQ(std::u16string(wzWide), u"Hello");
    // Each result may be handed straight back, although it lies in the buffer
    // being written.
    EXPECT_STREQ(WideToNarrow(NarrowToWide("round trip")), "round trip");
    EXPECT_EQ(std::u16string(NarrowToWide(WideToNarrow(u"again"))), u"again");
    // The inner result "12" lies in the same buffer the outer call writes. The outer call must not
    // destroy its argument before reading it, or the brackets would enclose something else.
    EXPECT_EQ(std::u16string(FormatWide(u"[%s]", FormatWide(u"%d", 12))), u"[12]");
}

TEST(UtilityFormatTest, TruncateAtHashCutsTheFirstHash)
{
    // An array and not a pointer to a literal, because the function writes a terminator into the
    // text.
    char16_t wzText[] = u"Sword#internal#x";
    char16_t* pHash = TruncateAtHash(wzText);
    ASSERT_NE(pHash, nullptr);
    // The returned pointer marks where the first hash stood, at index 5, just behind "Sword". The
    // second hash has no effect.
    EXPECT_EQ(pHash, wzText + 5);
    EXPECT_EQ(std::u16string(wzText), u"Sword");
    char16_t wzPlain[] = u"Plain";
    EXPECT_EQ(TruncateAtHash(wzPlain), nullptr);
    EXPECT_EQ(std::u16string(wzPlain), u"Plain");
    EXPECT_EQ(TruncateAtHash(nullptr), nullptr);
}

TEST(UtilityFormatTest, LogMessageWritesOneDebugLine)
{
    fixtures::CapturedDebugOutput output;
    LogMessage(nullptr, "LoadThing: ERROR - %s %d", "bad", 7);
    // "other " has 6 characters, so a line cut at 199 holds 193 of the 400 letters.
    LogError(nullptr, "other %s", std::string(400, 'q').c_str());
    ASSERT_EQ(output.Lines().size(), 2u);
    EXPECT_TRUE(output.Contains("LoadThing: ERROR - bad 7"));
    // A run of 195 letters followed by " [" would appear if the cut came later or did not happen
    // at all.
    EXPECT_EQ(output.Lines()[1].find(std::string(195, 'q') + " ["), std::string::npos)
        << "the line is cut to 199 characters";
}

// ---- angles and rectangles ----------------------------------------------

TEST(UtilityAngleTest, NormalizeTable)
{
    struct Case
    {
        float flIn;
        float flOut;
    };
    // The circle includes 0 and excludes the full turn, so 6.283185 becomes 0. The last two cases
    // need several turns added or removed: 20 - 3 * 6.283185 is about 1.15.
    for (const Case& c :
         {Case{-0.1f, 6.183185f}, Case{6.283185f, 0.0f}, Case{0.0f, 0.0f}, Case{3.0f, 3.0f},
          Case{-6.283185f * 3 - 1.0f, 6.283185f - 1.0f}, Case{20.0f, 20.0f - 3 * 6.283185f}})
    {
        const float flResult = NormalizeAngle(c.flIn);
        // Removing several turns in float arithmetic loses some low digits, so the comparison
        // allows 0.00002.
        EXPECT_NEAR(flResult, c.flOut, 2e-5f) << c.flIn;
        EXPECT_GE(flResult, 0.0f);
        EXPECT_LT(flResult, 6.283185f);
    }
}

TEST(UtilityAngleTest, HugeAnglesStillEndInTheCircle)
{
    // At these sizes neighbouring floats lie much further apart than one turn, so taking away
    // single turns would change nothing and never finish. The remainder has no exact meaning, so
    // just its range is checked.
    for (float flAngle : {1e9f, -3e12f, 1e30f})
    {
        const float flResult = NormalizeAngle(flAngle);
        EXPECT_GE(flResult, 0.0f) << flAngle;
        EXPECT_LT(flResult, 6.283185f) << flAngle;
    }
}

TEST(UtilityAngleTest, NonFiniteAngleIsABrokenAssertion)
{
    // While this object lives, a failed assertion arrives as an exception and does not end the
    // program.
    fixtures::AssertionsThrow assertions;
    try
    {
        NormalizeAngle(std::nanf(""));
        FAIL() << "no assertion";
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "_finite(flAngle)");
    }
    EXPECT_THROW(NormalizeAngle(INFINITY), fixtures::AssertionFailure);
}

TEST(UtilityAngleTest, DifferenceTakesTheShorterWay)
{
    // The direct way is 6.1, and the way across zero is 6.283185 - 6.1 = 0.183185. Swapping the
    // arguments gives the same size.
    EXPECT_NEAR(AngleDifference(0.1f, 6.2f), 0.183185f, 1e-4f);
    EXPECT_NEAR(AngleDifference(6.2f, 0.1f), 0.183185f, 1e-4f);
    EXPECT_NEAR(AngleDifference(1.0f, 2.5f), 1.5f, 1e-5f);
    // Half a turn is the largest possible difference, as both ways are then equally long.
    EXPECT_NEAR(AngleDifference(0.0f, 3.14159265f), 3.14159265f, 1e-5f);
}

TEST(UtilityRectTest, UnionAndPointInside)
{
    const GameRect a{10, 20, 30, 40};
    const GameRect b{-5, 25, 15, 100};
    GameRect result;
    // The union takes the smaller left and top and the larger right and bottom, here min(10, -5) =
    // -5 and max(40, 100) = 100.
    RectUnion(&a, &b, &result);
    EXPECT_EQ(result.iLeft, -5);
    EXPECT_EQ(result.iTop, 20);
    EXPECT_EQ(result.iRight, 30);
    EXPECT_EQ(result.iBottom, 100);
    GameRect aliased = a; // the destination may be one of the sources
    RectUnion(&aliased, &b, &aliased);
    EXPECT_EQ(aliased.iLeft, -5);
    EXPECT_EQ(aliased.iBottom, 100);

    struct Case
    {
        GamePoint point;
        bool fInside;
    };
    // Left and top edges belong to the rectangle, right and bottom edges do not: x = 29 is inside
    // and x = 30 is outside.
    for (const Case& c : {Case{{10, 20}, true}, Case{{29, 39}, true}, Case{{30, 25}, false},
                          Case{{15, 40}, false}, Case{{9, 25}, false}, Case{{15, 19}, false}})
    {
        EXPECT_EQ(PointInRect(&a, &c.point), c.fInside) << c.point.iX << "," << c.point.iY;
    }
    const GamePoint point{15, 25};
    // A missing rectangle or point counts as outside and is not an error.
    EXPECT_FALSE(PointInRect(nullptr, &point));
    EXPECT_FALSE(PointInRect(&a, nullptr));
}

// ---- party slots -----------------------------------------------------------

class PartyChoiceTest : public ::testing::Test
{
  protected:
    // The character blocks must exist before a test writes to gStatus.Char, so a failed reset
    // stops the test here.
    void SetUp() override
    {
        ASSERT_TRUE(ResetGameStatus(true));
        InitRuntimeState();
    }
    // One test frees the blocks itself, so this call must also cope with blocks that are already
    // gone.
    void TearDown() override { FreeStatusChars(&gStatus); }
    fixtures::GameplayHookStandIns m_hooks;

    // A party member with hit points and a worst condition.
    static void Member(INT32 iSlot, UINT32 uiHP, UINT32 uiWorst, INT32 iGender = 0)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.Char[iSlot].fInParty = 1;
        gStatus.Char[iSlot].uiHP = uiHP;
        gStatus.Char[iSlot].uiWorstCondition = uiWorst;
        gStatus.Char[iSlot].iGender = iGender;
    }
};

TEST_F(PartyChoiceTest, NextSlotWrapsAndWidensItsFilters)
{
    Member(2, 10, 0);
    Member(5, 10, 15); // alive, not able
    Member(6, 0, 18);  // dead
    // The first filter asks for living members and the second for able ones. Starting from -1, the
    // search begins at slot 0.
    EXPECT_EQ(NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, -1), 2);
    EXPECT_EQ(NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, 2), 2); // around to itself
    // Dropping the able filter lets slot 5 through, and dropping both in the next call lets the
    // dead member in slot 6 through.
    EXPECT_EQ(NextPartySlot(FILTER_REQUIRED, FILTER_ANY, 2), 5);
    EXPECT_EQ(NextPartySlot(FILTER_ANY, FILTER_ANY, 5), 6);
    EXPECT_EQ(NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, 7), 2); // 7 looks at 0 first

    Member(0, 10, 0);
    EXPECT_EQ(NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, 7), 0);

    // Nobody able: the able filter is dropped, then the alive filter.
    ASSERT_TRUE(ResetGameStatus(true));
    // The party now has one dead member, so both filters must fall away before slot 3 is found.
    Member(3, 0, 18);
    EXPECT_EQ(NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, -1), 3);
    ASSERT_TRUE(ResetGameStatus(true));
    // With an empty party, widening cannot help and the result is -1.
    EXPECT_EQ(NextPartySlot(FILTER_ANY, FILTER_ANY, -1), -1);
}

TEST_F(PartyChoiceTest, RandomMemberCountsPassingSlotsCyclically)
{
    Member(1, 10, 0, 0);
    Member(4, 10, 0, 1);
    Member(6, 10, 0, 0);
    struct Case
    {
        INT32 iRand; // Random(8) = iRand * 8 / 32767
        INT32 iExcludedSlot;
        INT32 iExcludedGender;
        INT32 iExpected;
    };
    // The draw says how many passing slots to step over, going round when they run out. 4096 * 8 /
    // 32767 is cut to 1, so with slots 1, 4 and 6 passing the second one, slot 4, is chosen.
    // Excluding slot 4, or gender 1, leaves 1 and 6, and the same draw then gives 6.
    for (const Case& c : {Case{0, -1, -1, 1}, Case{4096, -1, -1, 4}, Case{8192, -1, -1, 6},
                          Case{12288, -1, -1, 1} /* n = 3 wraps around */, Case{4096, 4, -1, 6},
                          Case{4096, -1, 1, 6}, Case{0, 1, 0, 4}})
    {
        fixtures::ScriptedRandom random({c.iRand});
        EXPECT_EQ(
            RandomPartyMember(FILTER_REQUIRED, FILTER_REQUIRED, c.iExcludedSlot, c.iExcludedGender),
            c.iExpected)
            << c.iRand << " " << c.iExcludedSlot << " " << c.iExcludedGender;
    }
}

TEST_F(PartyChoiceTest, RandomMemberWidensThenGivesUp)
{
    Member(3, 10, 15); // alive but not able
    {
        fixtures::ScriptedRandom random({0});
        EXPECT_EQ(RandomPartyMember(FILTER_REQUIRED, FILTER_REQUIRED, -1, -1), 3);
    }
    {
        fixtures::ScriptedRandom random({0});
        // Widening relaxes the filters but not the exclusion, so the one member present is still
        // refused.
        EXPECT_EQ(RandomPartyMember(FILTER_REQUIRED, FILTER_REQUIRED, 3, -1), -1);
    }
}

TEST_F(PartyChoiceTest, RandomMembersCollectsInOrderWhenFewEnough)
{
    Member(0, 10, 0);
    Member(1, 10, 0);
    Member(3, 0, 0);   // no hit points
    Member(5, 10, 18); // dead
    Member(7, 10, 0);
    // The value -9 is no slot number, so it shows which entries were left untouched.
    INT32 aiSlots[8] = {-9, -9, -9, -9, -9, -9, -9, -9};

    EXPECT_EQ(RandomPartyMembers(FILTER_REQUIRED, FILTER_REQUIRED, -1, aiSlots, 0, false), 0);
    EXPECT_EQ(aiSlots[0], -9);

    // Three wanted, three pass: all of them in slot order.
    ASSERT_EQ(RandomPartyMembers(FILTER_REQUIRED, FILTER_REQUIRED, -1, aiSlots, 3, false), 3);
    EXPECT_EQ(std::vector<INT32>(aiSlots, aiSlots + 3), (std::vector<INT32>{0, 1, 7}));

    // Skipping the first two and excluding 7 leaves nobody who passes, so the
    // alive filter widens (slot 5), then the hit-point filter (slot 3).
    ASSERT_EQ(RandomPartyMembers(FILTER_REQUIRED, FILTER_REQUIRED, 7, aiSlots, 4, true), 2);
    // Slots are appended as the filters widen, so slot 5 comes before slot 3. Four were wanted and
    // two exist, and the return value says how many entries are valid.
    EXPECT_EQ(std::vector<INT32>(aiSlots, aiSlots + 2), (std::vector<INT32>{5, 3}));
}

TEST_F(PartyChoiceTest, RandomMembersPicksDistinctSlots)
{
    for (INT32 i = 0; i < 8; ++i)
    {
        Member(i, 10, 0);
    }
    // Draws: Random(8)=7 -> slot 7; Random(7)=6 -> position 6 (slot 6);
    // Random(6)=5 -> position 5.
    fixtures::ScriptedRandom random({32766, 32766, 32766});
    INT32 aiSlots[3];
    ASSERT_EQ(RandomPartyMembers(FILTER_REQUIRED, FILTER_REQUIRED, -1, aiSlots, 3, false), 3);
    EXPECT_EQ(std::vector<INT32>(aiSlots, aiSlots + 3), (std::vector<INT32>{7, 6, 5}));

    // A draw that lands on a picked candidate moves forward to the next free one.
    fixtures::ScriptedRandom again({0, 0, 0});
    ASSERT_EQ(RandomPartyMembers(FILTER_REQUIRED, FILTER_REQUIRED, -1, aiSlots, 3, false), 3);
    EXPECT_EQ(std::vector<INT32>(aiSlots, aiSlots + 3), (std::vector<INT32>{0, 1, 2}));
}

TEST_F(PartyChoiceTest, RecordPointersMapBackToSlots)
{
    fixtures::AssertionsThrow assertions;
    // The slot lookup asserts this mark before it searches, so the record needs it even though it
    // lies in the array.
    gStatus.Char[4].fInParty = 1;
    EXPECT_EQ(PCPtrToPCSlot(&gStatus.Char[4]), 4);
    EXPECT_TRUE(IsPartyPCPtr(&gStatus.Char[4]));
    EXPECT_EQ(RPCPtrToPCSlot(&gXStatus.RPC[6]), 6);

    // A record outside gStatus.Char, zeroed so that its party mark is off and the first assertion
    // is the one that fires.
    auto pStranger = std::make_unique<PCRecord>();
    std::memset(static_cast<void*>(pStranger.get()), 0, sizeof(PCRecord));
    EXPECT_FALSE(IsPartyPCPtr(pStranger.get()));
    EXPECT_FALSE(IsPartyPCPtr(nullptr));
    try
    {
        PCPtrToPCSlot(pStranger.get());
        FAIL() << "no assertion";
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "pPC->fInParty");
    }
    // With the mark set, the stranger passes the first check. The search then finds no matching
    // slot and ends in the second assertion.
    pStranger->fInParty = 1;
    try
    {
        PCPtrToPCSlot(pStranger.get());
        FAIL() << "no assertion";
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "FALSE");
    }
    RPCRecord stranger{};
    EXPECT_THROW(RPCPtrToPCSlot(&stranger), fixtures::AssertionFailure);
}

TEST_F(PartyChoiceTest, FiltersWithoutCharacterBlocksAssert)
{
    fixtures::AssertionsThrow assertions;
    // The filters read the character blocks, so using them after the release is a broken
    // precondition.
    FreeStatusChars(&gStatus);
    EXPECT_THROW(NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, -1), fixtures::AssertionFailure);
}
