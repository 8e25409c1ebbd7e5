// Key-code translation (keypad and extended keys), the key-to-character
// tables and the wide-character helpers.

#include <gtest/gtest.h>

#include "InputTestSupport.h"

using inputtest::InputTest;

// Checks how raw key codes become game key codes, how key codes map to characters and back, and
// how the wide-character helpers classify and compare text. Each translation case runs twice:
// through TranslateKeyCode alone, then as a press and release through the hook, with Drain
// returning what was queued. The character tests need no fixture; they feed inputs to the
// functions and compare results, with 0 standing for no key or no character.
struct KeyTranslationCase
{
    const char* name;
    UINT32 uiKeyCode;
    // Separates keys that share one code: 38 with the flag is the Up arrow and stays 38, without
    // it keypad 8 and becomes 104.
    bool fExtended;
    UINT32 uiGameCode;
};

class InputKeyTranslationTest : public InputTest,
                                public ::testing::WithParamInterface<KeyTranslationCase>
{
};

TEST_P(InputKeyTranslationTest, TheHookQueuesTheGamesKeyCode)
{
    const KeyTranslationCase& c = GetParam();
    EXPECT_EQ(TranslateKeyCode(c.uiKeyCode, c.fExtended ? KEY_FLAG_EXTENDED : 0), c.uiGameCode)
        << c.name;

    KeyDown(c.uiKeyCode, c.fExtended);
    KeyUp(c.uiKeyCode, c.fExtended);
    auto events = Drain();
    // Holds for code 41 as well: it translates to 0, yet its press and release are still queued,
    // with parameter 0. The assert stops the test before a missing event is indexed.
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_EQ(events[0].usType, KEY_DOWN);
    EXPECT_EQ(events[0].uiParameter, c.uiGameCode) << c.name;
    EXPECT_EQ(events[1].usType, KEY_UP);
    EXPECT_EQ(events[1].uiParameter, c.uiGameCode) << c.name;
}

// The lambda names the tests by position, Case0 to Case18, since googletest names cannot hold the
// spaces and dots of the case names. Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputKeyTranslationTest,
    ::testing::Values(KeyTranslationCase{"keypad 8 without Num Lock", 38, false, 104},
                      KeyTranslationCase{"Up arrow", 38, true, 38},
                      KeyTranslationCase{"keypad 9 without Num Lock", 33, false, 105},
                      KeyTranslationCase{"Page Up", 33, true, 33},
                      KeyTranslationCase{"keypad 3 without Num Lock", 34, false, 99},
                      KeyTranslationCase{"keypad 1 without Num Lock", 35, false, 97},
                      KeyTranslationCase{"keypad 7 without Num Lock", 36, false, 103},
                      KeyTranslationCase{"keypad 4 without Num Lock", 37, false, 100},
                      KeyTranslationCase{"keypad 6 without Num Lock", 39, false, 102},
                      KeyTranslationCase{"keypad 2 without Num Lock", 40, false, 98},
                      KeyTranslationCase{"keypad 0 without Num Lock", 45, false, 96},
                      KeyTranslationCase{"keypad . without Num Lock", 46, false, 110},
                      KeyTranslationCase{"Delete", 46, true, 46},
                      KeyTranslationCase{"keypad 5 without Num Lock", 12, false, 101},
                      KeyTranslationCase{"keypad Enter", 13, true, 108},
                      KeyTranslationCase{"Enter", 13, false, 13},
                      KeyTranslationCase{"keypad 8 with Num Lock", 104, false, 104},
                      KeyTranslationCase{"a key 41 without the extended flag", 41, false, 0},
                      KeyTranslationCase{"F1", 112, false, 112}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(InputTest, TheKeypadAndTheArrowAreDifferentKeysInTheDownTable)
{
    // Both presses send code 38. If they shared one slot of the down table, the second would find
    // the key already down and arrive as KEY_REPEAT.
    KeyDown(38, false);
    KeyDown(38, true);
    auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].usType, KEY_DOWN);
    EXPECT_EQ(events[1].usType, KEY_DOWN);
    EXPECT_TRUE(gfKeyState[104]);
    EXPECT_TRUE(gfKeyState[38]);
}

TEST(InputCharacters, KeyToCharacterFollowsShiftAndRefusesCtrlAndAlt)
{
    struct Case
    {
        UINT32 uiKey;
        UINT16 usModifiers;
        char16_t expected;
    };
    // Ctrl or Alt gives 0 even when Shift is held too. Shift leaves the space and the keypad keys
    // as they are (96 stays '0'), while 13 and 108, the two Enter keys, have no character. 300
    // checks a key beyond 255.
    const Case cases[] = {
        {65, 0, u'a'},
        {65, SHIFT_DOWN, u'A'},
        {65, CTRL_DOWN, 0},
        {65, ALT_DOWN, 0},
        {65, SHIFT_DOWN | CTRL_DOWN, 0},
        {49, 0, u'1'},
        {49, SHIFT_DOWN, u'!'},
        {50, SHIFT_DOWN, u'@'},
        {48, SHIFT_DOWN, u')'},
        {57, SHIFT_DOWN, u'('},
        {32, SHIFT_DOWN, u' '},
        {96, SHIFT_DOWN, u'0'},
        {105, 0, u'9'},
        {106, 0, u'*'},
        {107, SHIFT_DOWN, u'+'},
        {109, 0, u'-'},
        {110, 0, u'.'},
        {111, 0, u'/'},
        {186, 0, u';'},
        {186, SHIFT_DOWN, u':'},
        {187, SHIFT_DOWN, u'+'},
        {188, SHIFT_DOWN, u'<'},
        {189, SHIFT_DOWN, u'_'},
        {190, SHIFT_DOWN, u'>'},
        {191, SHIFT_DOWN, u'?'},
        {192, 0, u'`'},
        {192, SHIFT_DOWN, u'~'},
        {219, SHIFT_DOWN, u'{'},
        {220, 0, u'\\'},
        {220, SHIFT_DOWN, u'|'},
        {221, SHIFT_DOWN, u'}'},
        {222, 0, u'\''},
        {222, SHIFT_DOWN, u'"'},
        {13, 0, 0},
        {108, 0, 0},
        {255, 0, 0},
        {300, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyToCharacter(c.uiKey, c.usModifiers), c.expected)
            << c.uiKey << " " << c.usModifiers;
}

TEST(InputCharacters, CharacterToKeyTakesTheFirstEntryPlainTableFirst)
{
    struct Case
    {
        char16_t character;
        UINT32 uiKey;
    };
    // The result does not tell whether Shift is needed: '!' and '1' both give 49. '-' gives the
    // keypad's 109, not 189, the key that types '_' with Shift.
    const Case cases[] = {{u'!', 49},  {u'1', 49},  {u'a', 65},  {u'A', 65},    {u'-', 109},
                          {u'_', 189}, {u'~', 192}, {u'"', 222}, {u'\u00e9', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CharacterToKey(c.character), c.uiKey) << static_cast<int>(c.character);
}

TEST(InputCharacters, LetterClassesAndCaseChanges)
{
    // Running to 299 covers accented letters and values wider than a byte, which must be in
    // neither class and come back unchanged.
    for (char16_t c = 0; c < 300; ++c)
    {
        bool fUpper = c >= u'A' && c <= u'Z';
        bool fLower = c >= u'a' && c <= u'z';
        EXPECT_EQ(IsUpperCaseLetter(c), fUpper);
        EXPECT_EQ(IsLowerCaseLetter(c), fLower);
        EXPECT_EQ(ToUpperCaseLetter(c), fLower ? c - 32 : c);
        EXPECT_EQ(ToLowerCaseLetter(c), fUpper ? c + 32 : c);
    }
}

TEST(InputCharacters, PunctuationIsTheFourAsciiRangesWithoutBackquoteAndTilde)
{
    // Collecting the matches in ascending order lets one comparison catch both a missing and an
    // extra character.
    std::u16string punctuation;
    for (char16_t c = 0; c < 256; ++c)
        if (IsPunctuation(c))
            punctuation += c;
    EXPECT_EQ(punctuation, u"!\"#$%&'()*+,-./:;<=>?@[\\]^_{|}");
    EXPECT_FALSE(IsPunctuationCharacter(u'`'));
    EXPECT_TRUE(IsPunctuationCharacter(u'}'));
}

TEST(InputCharacters, CompareWideNoCase)
{
    EXPECT_LT(CompareWideNoCase(u"Gold", u"GOLDEN"), 0);
    EXPECT_GT(CompareWideNoCase(u"GOLDEN", u"gold"), 0);
    EXPECT_EQ(CompareWideNoCase(u"Gold", u"gOLD"), 0);
    EXPECT_EQ(CompareWideNoCase(u"", u""), 0);
    // Pins the size of the result, not just its sign: the difference of the folded letters, here
    // 98 - 97 = 1.
    EXPECT_EQ(CompareWideNoCase(u"b", u"A"), 'b' - 'a');
    // Only ASCII letters fold.
    EXPECT_NE(CompareWideNoCase(u"\u00e9", u"\u00c9"), 0);
    // A null pointer compares like an empty string.
    EXPECT_EQ(CompareWideNoCase(nullptr, u""), 0);
    EXPECT_LT(CompareWideNoCase(nullptr, u"a"), 0);
}

TEST(InputCharacters, CompareWideNoCaseNStopsAfterCount)
{
    EXPECT_EQ(CompareWideNoCaseN(u"Gold", u"GOLDEN", 4), 0);
    // The fifth position sets the end of "Gold" against 'E', so the shorter text sorts first. A
    // count of 4 stops before that.
    EXPECT_LT(CompareWideNoCaseN(u"Gold", u"GOLDEN", 5), 0);
    EXPECT_EQ(CompareWideNoCaseN(u"abc", u"xyz", 0), 0);
    // A count past the end is harmless, because equal strings end the comparison at their
    // terminator.
    EXPECT_EQ(CompareWideNoCaseN(u"ab", u"AB", 100), 0);
    EXPECT_GT(CompareWideNoCaseN(u"abd", u"ABC", 3), 0);
}
