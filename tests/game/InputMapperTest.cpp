/*
 * Exercises key bindings along their whole path: a text line parsed into a KeyBinding, keyboard
 * files and stored binary bindings loaded into a KeyMap, and input events or held keys looked up
 * in that map. The file tests write their input through a GameDirectory and load it by the same
 * relative name. Several expectations rest on one rule: a command has a single binding, and
 * binding it again drops the old entry and appends the new one. RebindingRun works out that result
 * independently, and the two large loads are compared with it under a time limit. The held-key and
 * event-queue tests work on global input state instead of a fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <map>
#include <string>

#include "GameloopTestSupport.h"
#include "game/InputMapper.h"
#include "platform/FileManager.h"
#include "platform/Input.h"

namespace
{
using gametest::AssertionThrown;

constexpr const char* INI_PATH = "Data\\Strings\\MGSKeyboard.ini";

struct LineCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold no
    // blanks or punctuation.
    const char* zName;
    std::u16string line;
    // When false, the line must be refused and the three numbers after it are not looked at; the
    // table fills them with 0.
    bool fBinds;
    INT32 iCommand;
    UINT16 usKey;
    UINT16 usModifiers;
};

class KeyboardIniLine : public ::testing::TestWithParam<LineCase>
{
};

// Expected modifiers are sums of SHIFT_DOWN 1, CTRL_DOWN 2 and ALT_DOWN 4, so CTRL_DOWN with
// SHIFT_DOWN gives 3. Function keys count up from F1 at 112, which puts F5 at 116. A single
// character stands for its key, not its character code: "a" gives 65, the code of the A key, and
// "/" gives 191. An unknown modifier leaves the binding valid, while an unknown key name refuses
// the whole line.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardIniLine,
    ::testing::Values(
        LineCase{"NamedKeyWithTwoModifiers", u"12 F5 CTRL_DOWN SHIFT_DOWN", true, 12, 116, 3},
        LineCase{"SingleCharacter", u"7 a", true, 7, 65, 0},
        LineCase{"TwoCharactersIgnored", u"7 ab", false, 0, 0, 0},
        LineCase{"TabsAndAlt", u"1000\tNUM_8\tALT_DOWN", true, 1000, 104, 4},
        LineCase{"NameBeforeCharacter", u"5 / SHIFT_DOWN", true, 5, 191, 1},
        LineCase{"DashName", u"6 -", true, 6, 189, 0}, LineCase{"DigitKey", u"8 1", true, 8, 49, 0},
        LineCase{"UnknownModifierAddsNothing", u"9 ESC FOO_DOWN", true, 9, 27, 0},
        LineCase{"NamesAreCaseSensitive", u"9 esc", false, 0, 0, 0},
        LineCase{"Comment", u"*12 F5", false, 0, 0, 0},
        LineCase{"FirstTokenNotDigit", u"x12 F5", false, 0, 0, 0},
        LineCase{"NoKey", u"12", false, 0, 0, 0}, LineCase{"Empty", u"", false, 0, 0, 0},
        LineCase{"LeadingBlanks", u"   602  SPACE", true, 602, 32, 0},
        LineCase{"CharacterWithoutKey", u"3 \u00e9", false, 0, 0, 0},
        LineCase{"CommandTooLarge", u"99999999999 F1", false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.zName; });

TEST_P(KeyboardIniLine, ParsesAsExpected)
{
    KeyBinding binding{};
    const LineCase& c = GetParam();
    // An assertion, because the field checks below mean nothing if the parser's answer is already
    // wrong.
    ASSERT_EQ(ParseKeyboardIniLine(c.line.c_str(), &binding), c.fBinds);
    if (!c.fBinds)
        return;
    // The unary plus makes a temporary copy of the field, since gtest takes its arguments by
    // reference and a packed field cannot be bound that way.
    EXPECT_EQ(+(binding.iCommand), c.iCommand);
    EXPECT_EQ(+(binding.usKeyCode), c.usKey);
    EXPECT_EQ(+(binding.usModifiers), c.usModifiers);
    // The line has no word for the event type; each accepted line is expected to bind to key down.
    EXPECT_EQ(+(binding.usEventType), KEY_BINDING_EVENT_KEY_DOWN);
}

// gtest builds a new fixture object for each test, so each one starts with its own directory
// object and its own KeyMap.
class KeyMapFile : public ::testing::Test
{
  protected:
    void WriteIni(const std::u16string& text)
    {
        dir.WriteFile(INI_PATH, gametest::WideFileBytes(text));
    }

    // MissingFileIsAnAssertion depends on this: it expects a failed assertion to arrive as an
    // AssertionThrown exception that it can catch.
    gametest::ThrowingFailures failures;
    gametest::GameDirectory dir;
    KeyMap map;
};

TEST_F(KeyMapFile, LaterLineReplacesEarlierBindingAndMovesToTheEnd)
{
    // Command 1 is bound twice. The list goes from [1, 2] to [2, 1] with the third line, so
    // command 2 slides down to index 0 and command 1 ends at index 1 with F3, key 114.
    WriteIni(u"* default keys\r\n1 F1\r\n2 F2\r\n1 F3 SHIFT_DOWN\r\n");
    ASSERT_TRUE(map.LoadKeyboardIni(INI_PATH));
    ASSERT_EQ(map.BindingCount(), 2);
    EXPECT_EQ(+(map.GetKeyBinding(0)->iCommand), 2);
    EXPECT_EQ(+(map.GetKeyBinding(1)->iCommand), 1);
    EXPECT_EQ(+(map.GetKeyBinding(1)->usKeyCode), 114);
    EXPECT_EQ(map.FindKeyBinding(1), 1);
    EXPECT_EQ(map.FindKeyBinding(2), 0);
    // A command without a binding is reported as -1, which is never a valid index.
    EXPECT_EQ(map.FindKeyBinding(3), -1);
}

TEST_F(KeyMapFile, LinesWithoutFeedOrTooLongAreNotUsed)
{
    // Five characters and 195 blanks make 200, one more than the longest line that is accepted.
    // The padding is blank so that only the length can be the reason for refusal.
    std::u16string longLine = u"4 F4 " + std::u16string(195, u' ');
    ASSERT_EQ(longLine.size(), 200u);
    std::u16string longestLine = u"5 F5 " + std::u16string(194, u' ');
    ASSERT_EQ(longestLine.size(), 199u);
    // Both padded lines have 200 characters before their line feed, but in the second the last is
    // a carriage return, which must not count towards the limit. The final "6 F6" is a valid
    // binding in itself and is dropped only because no line feed ends it.
    WriteIni(longLine + u"\n" + longestLine + u"\r\n6 F6");
    ASSERT_TRUE(map.LoadKeyboardIni(INI_PATH));
    EXPECT_EQ(map.FindKeyBinding(4), -1);
    // Index 0 shows that the refused line before it left no entry behind.
    EXPECT_EQ(map.FindKeyBinding(5), 0);
    EXPECT_EQ(map.FindKeyBinding(6), -1);
}

TEST_F(KeyMapFile, FileWithoutBindingsGivesFalse)
{
    // The three lines are a comment, an empty line and one whose first token is not a number, so
    // the file opens and reads well but yields nothing.
    WriteIni(u"* nothing here\n\nfoo bar\n");
    EXPECT_FALSE(map.LoadKeyboardIni(INI_PATH));
    EXPECT_EQ(map.BindingCount(), 0);
}

TEST_F(KeyMapFile, OddByteCountIsReadUpToTheLastWholeCharacter)
{
    std::vector<UINT8> bytes = gametest::WideFileBytes(u"1 F1\n");
    // Half of a two-byte character. The complete line before it must still be bound.
    bytes.push_back(0x41);
    dir.WriteFile(INI_PATH, bytes);
    EXPECT_TRUE(map.LoadKeyboardIni(INI_PATH));
    EXPECT_EQ(map.BindingCount(), 1);
}

TEST_F(KeyMapFile, MissingFileIsAnAssertion)
{
    try
    {
        map.LoadKeyboardIni(INI_PATH);
        // FAIL returns from the test, so a load that comes back normally cannot pass unnoticed.
        FAIL() << "no assertion";
    }
    catch (const AssertionThrown& failure)
    {
        EXPECT_EQ(failure.expression, "hFile");
        EXPECT_EQ(failure.message, std::string("Couldn't open keyboard init file ") + INI_PATH);
    }
}

TEST_F(KeyMapFile, StoredBindingsRoundTripAndReplaceOnlyTheirCommands)
{
    // The braces give key code, modifiers, event type and command, in the order in which the
    // fields are stored.
    map.AddKeyBinding({116, 2, 1, 12});
    map.AddKeyBinding({65, 0, 1, 7});
    FileHandle hFile = FileOpen("keys.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_NE(hFile, 0u);
    ASSERT_TRUE(map.SaveKeyBindings(hFile));
    // The file is closed before it is read back, so that the bytes compared below are the finished
    // file.
    FileClose(hFile);

    std::vector<UINT8> bytes = dir.ReadFile("keys.bin");
    // A 4-byte count comes first, then 10 bytes a binding: three 16-bit fields and a 32-bit
    // command, low byte first. Two bindings make 24 bytes.
    ASSERT_EQ(bytes.size(), 4u + 2 * 10u);
    EXPECT_EQ(bytes[0], 2);
    // First binding: key 116, modifiers 2, event type 1, command 12.
    const std::vector<UINT8> first = {116, 0, 2, 0, 1, 0, 12, 0, 0, 0};
    EXPECT_EQ(std::vector<UINT8>(bytes.begin() + 4, bytes.begin() + 14), first);

    KeyMap defaults;
    defaults.AddKeyBinding({112, 0, 1, 12});
    defaults.AddKeyBinding({113, 0, 1, 99});
    hFile = FileOpen("keys.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    // With false as the second argument the existing bindings stay unless a stored one has the
    // same command. Command 12 changes from key 112 to 116, 99 keeps 113 and 7 is added, which
    // makes three.
    ASSERT_TRUE(defaults.LoadKeyBindings(hFile, false));
    FileClose(hFile);
    ASSERT_EQ(defaults.BindingCount(), 3);
    EXPECT_EQ(+(defaults.GetKeyBinding(defaults.FindKeyBinding(12))->usKeyCode), 116);
    EXPECT_EQ(+(defaults.GetKeyBinding(defaults.FindKeyBinding(99))->usKeyCode), 113);
    EXPECT_EQ(+(defaults.GetKeyBinding(defaults.FindKeyBinding(7))->usKeyCode), 65);
}

TEST_F(KeyMapFile, TruncatedStoredBindingsStopWithFalse)
{
    fixtures::ByteWriter writer;
    // The count promises 1000 bindings, but the data holds one whole record and the first two
    // bytes of another.
    writer.U32(1000).U16(65).U16(0).U16(1).I32(3).U16(66);
    dir.WriteFile("keys.bin", writer.Data());
    FileHandle hFile = FileOpen("keys.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    EXPECT_FALSE(map.LoadKeyBindings(hFile, true));
    FileClose(hFile);
    // The record read before the data ran out stays in the map although the load answers false, so
    // a caller cannot take false to mean an unchanged map.
    EXPECT_EQ(map.BindingCount(), 1);
}

// Bindings that rebind the same commands over and over, and the map that
// replacing one binding at a time gives (on a list with an index of the
// commands' places, not the way the key map does it).
struct RebindingRun
{
    std::vector<KeyBinding> bindings;
    std::vector<KeyBinding> expected;

    // Fixed seed and arithmetic give the same run every time, so a failure can be repeated.
    // uiCommands must not be 0, as it is used as a divisor.
    RebindingRun(UINT32 uiBindings, UINT32 uiCommands)
    {
        // KeyName and ModifierNames have to cover these values. A new entry here needs a matching
        // name there, or the keyboard file text will no longer describe the same binding.
        const UINT16 keyCodes[] = {112, 118, 9, 101, 65, 90, 55};
        const UINT16 modifierBits[] = {0, 1, 6};
        std::list<KeyBinding> reference;
        std::map<INT32, std::list<KeyBinding>::iterator> places;
        UINT32 uiState = 12345;
        for (UINT32 i = 0; i < uiBindings; ++i)
        {
            // Unsigned arithmetic wraps at 32 bits, which is well defined and part of the
            // sequence.
            uiState = uiState * 1103515245u + 12345u;
            const INT32 iCommand = INT32((uiState >> 8) % uiCommands);
            const KeyBinding binding{keyCodes[(uiState >> 4) % 7], modifierBits[i % 3],
                                     KEY_BINDING_EVENT_KEY_DOWN, iCommand};
            bindings.push_back(binding);
            // Erasing from a std::list leaves iterators to other elements valid, so the remaining
            // places need no update. The erased iterator is overwritten by the assignment that
            // follows.
            if (auto place = places.find(iCommand); place != places.end())
                reference.erase(place->second);
            places[iCommand] = reference.insert(reference.end(), binding);
        }
        expected.assign(reference.begin(), reference.end());
    }

    // Returns void because the ASSERT macros need it; a failure ends this function but not the
    // calling test.
    void ExpectLoaded(const KeyMap& loaded) const
    {
        ASSERT_EQ(size_t(loaded.BindingCount()), expected.size());
        for (INT32 i = 0; i < loaded.BindingCount(); ++i)
        {
            const KeyBinding& want = expected[size_t(i)];
            const KeyBinding* pHave = loaded.GetKeyBinding(i);
            ASSERT_EQ(+pHave->iCommand, +want.iCommand) << i;
            ASSERT_EQ(+pHave->usKeyCode, +want.usKeyCode) << i;
            ASSERT_EQ(+pHave->usModifiers, +want.usModifiers) << i;
            // Checks the lookup by command against the position, so an index left stale when
            // entries moved is noticed even if the list itself is right.
            ASSERT_EQ(loaded.FindKeyBinding(want.iCommand), i);
        }
    }
};

std::u16string KeyName(UINT16 usKeyCode)
{
    switch (usKeyCode)
    {
    case 112:
        return u"F1";
    case 118:
        return u"F7";
    case 9:
        return u"TAB";
    case 101:
        return u"NUM_5";
    default:
        // Serves 65, 90 and 55, whose key codes equal the characters "A", "Z" and "7".
        return std::u16string(1, char16_t(usKeyCode));
    }
}

std::u16string ModifierNames(UINT16 usModifiers)
{
    switch (usModifiers)
    {
    case 1:
        return u" SHIFT_DOWN";
    case 6:
        return u" CTRL_DOWN ALT_DOWN";
    default:
        return u"";
    }
}

using SteadyClock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the measurement.
double SecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A keyboard file of many lines for the same commands gives the bindings of
// one line at a time.
TEST_F(KeyMapFile, AKeyboardFileOfManyRebindingsGivesTheBindingsOfOneLineAtATime)
{
    // 20000 lines for at most 6000 commands, so at least 14000 lines replace an earlier binding.
    const RebindingRun run(20000, 6000);
    std::u16string text;
    for (const KeyBinding& binding : run.bindings)
    {
        for (char c : std::to_string(INT32(binding.iCommand)))
            text.push_back(char16_t(c));
        text += u" " + KeyName(binding.usKeyCode) + ModifierNames(binding.usModifiers) + u"\r\n";
    }
    WriteIni(text);
    // Timing starts after the text is built and written, so it covers the load alone.
    const SteadyClock::time_point start = SteadyClock::now();
    ASSERT_TRUE(map.LoadKeyboardIni(INI_PATH));
    EXPECT_LT(SecondsSince(start), 3.0);
    run.ExpectLoaded(map);
}

// Stored bindings by the hundred thousand load in time proportional to
// their number: one pass over the whole map per binding took hours.
TEST_F(KeyMapFile, AMapOfManyStoredRebindingsLoadsQuicklyWithTheSameBindings)
{
    const RebindingRun run(200000, 60000);
    fixtures::ByteWriter writer;
    writer.U32(UINT32(run.bindings.size()));
    for (const KeyBinding& binding : run.bindings)
        writer.U16(binding.usKeyCode)
            .U16(binding.usModifiers)
            .U16(binding.usEventType)
            .I32(binding.iCommand);
    dir.WriteFile("keys.bin", writer.Data());
    // ExpectLoaded compares the number of bindings too, so this passes only if the run itself
    // binds command 7 and replaces the default.
    map.AddKeyBinding({65, 0, 1, 7}); // a default that the stored ones replace
    FileHandle hFile = FileOpen("keys.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_NE(hFile, 0u);
    const SteadyClock::time_point start = SteadyClock::now();
    ASSERT_TRUE(map.LoadKeyBindings(hFile, false));
    EXPECT_LT(SecondsSince(start), 3.0);
    FileClose(hFile);
    run.ExpectLoaded(map);
}

TEST(KeyMap, ClearRemovesEveryBinding)
{
    KeyMap map;
    map.AddKeyBinding({65, 0, 1, 1});
    map.AddKeyBinding({66, 0, 1, 2});
    map.ClearKeyBindings();
    EXPECT_EQ(map.BindingCount(), 0);
    EXPECT_EQ(map.FindKeyBinding(1), -1);
    EXPECT_EQ(map.GetKeyBinding(0), nullptr);
    // Adding after the clear shows that no old position of command 1 survives: it must be found at
    // index 0.
    map.AddKeyBinding({67, 0, 1, 1});
    EXPECT_EQ(map.FindKeyBinding(1), 0);
}

TEST(KeyMap, FindKeyCommandMatchesTypeModifiersAndKeyExactly)
{
    KeyMap map;
    map.AddKeyBinding({116, CTRL_DOWN, KEY_DOWN, 12});
    map.AddKeyBinding({116, 0, KEY_DOWN, 13});
    InputEvent event{0, CTRL_DOWN, KEY_DOWN, 116, 0};
    EXPECT_EQ(map.FindKeyCommand(event), 12);
    event.usModifiers = 0;
    EXPECT_EQ(map.FindKeyCommand(event), 13);
    // An additional modifier is a mismatch too: CTRL_DOWN with SHIFT_DOWN matches neither the
    // CTRL_DOWN binding nor the plain one.
    event.usModifiers = CTRL_DOWN | SHIFT_DOWN;
    EXPECT_EQ(map.FindKeyCommand(event), -1);
    event = {0, 0, KEY_UP, 116, 0};
    EXPECT_EQ(map.FindKeyCommand(event), -1);
}

TEST(KeyMap, CommandKeyHeldNeedsTheKeyAndExactModifiers)
{
    KeyMap map;
    map.AddKeyBinding({38, SHIFT_DOWN, KEY_DOWN, 1000});
    map.AddKeyBinding({4000, 0, KEY_DOWN, 1001}); // a stored code outside the key table
    // The key table and modifier flags are globals shared with other tests, so the test sets them
    // back by its end.
    gfKeyState[38] = true;
    fShiftDown = true;
    EXPECT_TRUE(map.IsCommandKeyHeld(1000));
    fCtrlDown = true;
    EXPECT_FALSE(map.IsCommandKeyHeld(1000));
    fCtrlDown = false;
    fShiftDown = false;
    EXPECT_FALSE(map.IsCommandKeyHeld(1000));
    // Key code 4000 must answer false instead of being used as an index into the key table.
    EXPECT_FALSE(map.IsCommandKeyHeld(1001));
    EXPECT_FALSE(map.IsCommandKeyHeld(5));
    gfKeyState[38] = false;
}
TEST(KeyMapInput, FlushInputEventsEmptiesTheQueue)
{
    QueueInputEvent(KEY_DOWN, 65, 0);
    QueueInputEvent(KEY_UP, 65, 0);
    QueueInputEvent(KEY_DOWN, 66, 0);
    InputEvent event;
    // Takes one of the three events, so the queue is known to work and still holds events when it
    // is flushed.
    ASSERT_TRUE(GetInputEvent(&event));
    FlushInputEvents();
    EXPECT_FALSE(GetInputEvent(&event));
}
} // namespace
