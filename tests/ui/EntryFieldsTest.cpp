// The text entry fields: typing with each input flag and format, the caret
// and the selection under the editing keys, a full field, scrolling, groups
// that stack, Tab, the mouse through the platform's regions, and drawing
// into the frame buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Gameloop.h"
#include "platform/MouseRegion.h"
#include "ui/Screens.h"
#include "ui/dialogs/EntryFields.h"

namespace
{
using uitest::GLYPH_WIDTH;

// The codes are those of the Windows virtual keys, where a letter key has the code of its capital.
// That is why 'A', 'S', 'X' and 'Z' serve as key codes in the tests below.
constexpr UINT32 KEY_BACKSPACE = 8;
constexpr UINT32 KEY_TAB = 9;
constexpr UINT32 KEY_RETURN = 13;
constexpr UINT32 KEY_END = 35;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_RIGHT = 39;
constexpr UINT32 KEY_DELETE = 46;
constexpr UINT32 KEY_F1 = 112;
// With these numbers a field covers x 100 to 299 and y 100 to 115, so a second one placed 30 lower
// starts clear of it.
constexpr INT32 FIELD_X = 100;
constexpr INT32 FIELD_Y = 100;
constexpr INT32 FIELD_W = 200;
constexpr INT32 FIELD_H = 16;

// A key code with the modifiers held.
struct Key
{
    UINT32 uiCode;
    UINT16 usModifiers = 0;
};
Key Shift(UINT32 uiCode)
{
    return {uiCode, SHIFT_DOWN};
}
Key Ctrl(UINT32 uiCode)
{
    return {uiCode, CTRL_DOWN};
}

// The key that types a character, with Shift when it needs it.
Key KeyFor(char16_t wc)
{
    const UINT32 uiCode = CharacterToKey(wc);
    // The key is tried without modifiers first. If that does not give the wanted character, Shift
    // is assumed, so a capital letter comes out as its letter key with SHIFT_DOWN.
    return {uiCode, static_cast<UINT16>(KeyToCharacter(uiCode, 0) == wc ? 0 : SHIFT_DOWN)};
}

// Each byte becomes one key press, so the text must be plain ASCII; a UTF-8 sequence would be
// split into wrong characters.
std::vector<Key> Typed(const std::string& text)
{
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back(KeyFor(static_cast<char16_t>(c)));
    return keys;
}

// Hands the event straight to the fields without going through the input queue. The result tells
// whether the field took the key, which is not the same as whether the text changed.
bool Press(const Key& key)
{
    InputEvent event{};
    event.usType = KEY_DOWN;
    event.uiParameter = key.uiCode;
    event.usModifiers = key.usModifiers;
    return EntryFieldHandleKey(event);
}

std::u16string FieldText(UINT8 ubId)
{
    // A field's limit is a UINT8, so 300 units hold the longest text of 255 and its terminator.
    // The returned string is a copy and outlives the buffer.
    WCHAR16 buffer[300];
    GetEntryFieldText(ubId, buffer, 300);
    return buffer;
}

class EntryFieldTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        InitMouseRegions();
        // The font table is a global. Pointing each entry at the test font gives the glyphs a
        // known width, and the saved copy lets TearDown put the table back for the tests that
        // follow.
        std::copy(std::begin(giGameFonts), std::end(giGameFonts), m_savedFonts);
        std::fill(std::begin(giGameFonts), std::end(giGameFonts), m_iFont);
        // The lambda reads the flag at the time of the call, so a test can switch the modal dialog
        // on and off without installing the fake again.
        m_fakes.mainScreen.onMGSHasModalDialog = [this] { return m_fModal; };
        // The text cursor over a field and the pointer after it.
        fixtures::WriteImageFile(
            m_dir, "Data/Cursors/2D-Cursors.dvg",
            WriteDvciFrames(fixtures::TestPalette(),
                            std::vector<DvciFrameSource>(64, fixtures::SolidFrame(4, 4, 3))));
        // The cursor calls are stubs that do nothing or report success, so moving the pointer over
        // a field works without a real cursor.
        ScreenDevice device;
        device.SetMouseCursorFromVideoObject = [](VideoObject*, UINT16, INT32, INT32)
        { return true; };
        device.BlitImageToCursor = [](VideoObject*, UINT16, INT32, INT32) { return true; };
        device.RefreshMouseCursor = [] {};
        device.SetMouseCursorSize = [](INT32, INT32) { return true; };
        device.SetCursorTexture = [](dvTextureAnim*) {};
        device.RestartTextureAnim = [](dvTextureAnim*, INT32) {};
        device.MoveMouseCursor = [](INT32, INT32) {};
        SetScreenDevice(device);
        // Each test starts with an open, empty group. A test that calls ResetEntryFields has to
        // begin a group again before it adds fields.
        BeginEntryFieldGroup(1);
    }
    void TearDown() override
    {
        // The fields go first, while the mouse regions and the screen device are still there; the
        // base class comes last, as it was set up first.
        ResetEntryFields();
        SetScreenDevice(ScreenDevice{});
        ShutdownMouseRegions();
        std::copy(std::begin(m_savedFonts), std::end(m_savedFonts), giGameFonts);
        UiTest::TearDown();
    }
    // A field of the game's usual kind, made active.
    static UINT8 ActiveField(const char16_t* wzText, UINT8 ubMax = 20, UINT16 usFlags = ENTRY_TEXT,
                             INT32 iWidth = FIELD_W)
    {
        // Activating a field selects its whole text and puts the caret at the end. Tests that want
        // a plain caret therefore press End or Home first.
        const UINT8 ubId =
            AddEntryField(FIELD_X, FIELD_Y, iWidth, FIELD_H, 127, wzText, ubMax, usFlags, 0);
        SetActiveEntryField(ubId);
        return ubId;
    }
    // The queued mouse events as a dialog hands them to the platform's regions.
    static void Dispatch()
    {
        // The regions are told the current pointer position before the queued events, so a button
        // event finds them up to date.
        INT32 x = 0, y = 0;
        GetHookMousePosition(x, y);
        MouseRegionHandleEvent(MOUSE_POS, x, y, fLeftButtonDown, fRightButtonDown);
        InputEvent event{};
        // The queue is emptied completely, so no event is left over for the next click.
        while (GetInputEvent(&event))
            MouseRegionHandleEvent(event.usType, EventPositionX(event.uiPosition),
                                   EventPositionY(event.uiPosition), fLeftButtonDown,
                                   fRightButtonDown);
    }

    // Must be as long as giGameFonts, because std::copy does not check the room at its
    // destination.
    INT32 m_savedFonts[GAME_FONT_COUNT] = {};
    bool m_fModal = false;
};
} // namespace

TEST_F(EntryFieldTest, TypingTakesWhatTheFlagsAndFormatsAllow)
{
    struct Case
    {
        const char* zWhat;
        const char16_t* wzStart;
        UINT8 ubMax;
        UINT16 usFlags;
        std::vector<Key> keys;
        const char16_t* wzText;
        UINT8 ubCaret;
    };
    // End drops the selection made on activation. Without it the first typed character would
    // replace the whole text.
    const std::vector<Key> end = {{KEY_END}};
    // Takes the first list by value, so the caller's keys stay as they were and can be used for
    // another case.
    auto then = [](std::vector<Key> a, const std::vector<Key>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the full field x replaces i and then y replaces x, which leaves abcdefghy. In a time the
    // colon comes by itself: 1230 gives 12:30, five characters from four keys. In 0961 the 6 is
    // refused as a tens digit of the minutes and the 1 after it is taken, giving 09:1 with the
    // caret at 4. In a name the leading 1 is refused, but the 2 after a letter stays.
    const Case cases[] = {
        {"typing replaces the selected start text", u"Hello", 20, ENTRY_TEXT, Typed("Jo b"),
         u"Jo b", 4},
        {"a full field replaces its last character", u"abcdefghi", 9, ENTRY_TEXT,
         then(end, Typed("xy")), u"abcdefghy", 9},
        {"a refused character still deletes the selection", u"abc", 20, ENTRY_LETTERS, Typed("1"),
         u"", 0},
        {"letters only: no blank, no punctuation", u"", 20, ENTRY_LETTERS, Typed("a b.c"), u"abc",
         3},
        {"capitals made of small letters", u"", 20, ENTRY_LETTERS | ENTRY_UPPER_CASE, Typed("aB"),
         u"AB", 2},
        {"small letters made of capitals", u"", 20, ENTRY_LETTERS | ENTRY_LOWER_CASE, Typed("aB"),
         u"ab", 2},
        {"a leading hyphen with letters, no later one", u"", 20, ENTRY_LETTERS, Typed("-a-"), u"-a",
         2},
        {"digits only", u"", 20, ENTRY_DIGITS, Typed("4a2 "), u"42", 2},
        {"a name: no digit first", u"", 20, ENTRY_FORMAT_NAME, Typed("1a_2.b"), u"a_2.b", 5},
        {"a letter, then digits", u"", 20, ENTRY_FORMAT_LETTER_NUMBER, Typed("B1c2"), u"b12", 3},
        {"a time of day", u"", 20, ENTRY_FORMAT_TIME, Typed("1230"), u"12:30", 5},
        {"no hour above 23", u"", 20, ENTRY_FORMAT_TIME, Typed("24"), u"2", 1},
        {"no minutes above 59", u"", 20, ENTRY_FORMAT_TIME, Typed("0961"), u"09:1", 4},
        {"a formatted value that is no format takes nothing", u"", 20, 0x1003, Typed("a1"), u"", 0},
    };
    for (const Case& c : cases)
    {
        // Clears text, caret and groups of the previous case, so the order of the cases does not
        // matter.
        ResetEntryFields();
        BeginEntryFieldGroup(1);
        const UINT8 ubId = ActiveField(c.wzStart, c.ubMax, c.usFlags);
        // A character refused by the flags or the format still counts as handled, so Press returns
        // true for it as well.
        for (const Key& key : c.keys)
            EXPECT_TRUE(Press(key)) << c.zWhat;
        EXPECT_EQ(FieldText(ubId), c.wzText) << c.zWhat;
        EXPECT_EQ(GetEntryFieldCaret(), c.ubCaret) << c.zWhat;
        EXPECT_EQ(GetEntryFieldLength(ubId), std::u16string(c.wzText).size()) << c.zWhat;
    }
}

TEST_F(EntryFieldTest, TheEditingKeysMoveTheCaretAndTheSelectionWithinTheText)
{
    struct Case
    {
        const char* zWhat;
        std::vector<Key> keys;
        const char16_t* wzText;
        UINT8 ubCaret;
        bool fSelection;
    };
    // Each case starts with abcd fully selected and the caret at 4. For Backspace and Delete
    // inside, Home and two Rights put the caret at 2, Backspace removes b and moves it to 1, and
    // Delete then removes c, leaving ad. For Shift+Home, the caret stands at 3, abc is selected,
    // and Z takes its place.
    const Case cases[] = {
        {"Left at the start goes nowhere", {{KEY_HOME}, {KEY_LEFT}}, u"abcd", 0, false},
        {"Right at the end goes nowhere", {{KEY_END}, {KEY_RIGHT}}, u"abcd", 4, false},
        {"Left on a selection goes to its left end", {{KEY_LEFT}}, u"abcd", 0, false},
        {"Right on a selection goes to its right end", {{KEY_RIGHT}}, u"abcd", 4, false},
        {"Ctrl+Left is Left", {{KEY_END}, Ctrl(KEY_LEFT), Ctrl(KEY_LEFT)}, u"abcd", 2, false},
        {"Backspace at the start changes nothing",
         {{KEY_HOME}, {KEY_BACKSPACE}},
         u"abcd",
         0,
         false},
        {"Delete at the end changes nothing", {{KEY_END}, {KEY_DELETE}}, u"abcd", 4, false},
        {"Backspace and Delete inside",
         {{KEY_HOME}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_BACKSPACE}, {KEY_DELETE}},
         u"ad",
         1,
         false},
        {"Ctrl+Delete empties the field", {{KEY_HOME}, Ctrl(KEY_DELETE)}, u"", 0, false},
        {"Shift+Left selects from the caret",
         {{KEY_END}, Shift(KEY_LEFT), Shift(KEY_LEFT)},
         u"abcd",
         2,
         true},
        {"Shift+Home then typing replaces the selection",
         {{KEY_END}, {KEY_LEFT}, Shift(KEY_HOME), {'Z', SHIFT_DOWN}},
         u"Zd",
         1,
         false},
        {"Shift+End then Backspace",
         {{KEY_HOME}, {KEY_RIGHT}, Shift(KEY_END), {KEY_BACKSPACE}},
         u"a",
         1,
         false},
    };
    for (const Case& c : cases)
    {
        ResetEntryFields();
        BeginEntryFieldGroup(1);
        const UINT8 ubId = ActiveField(u"abcd");
        for (const Key& key : c.keys)
            EXPECT_TRUE(Press(key)) << c.zWhat;
        EXPECT_EQ(FieldText(ubId), c.wzText) << c.zWhat;
        EXPECT_EQ(GetEntryFieldCaret(), c.ubCaret) << c.zWhat;
        UINT8 ubStart = 0, ubEnd = 0;
        const bool fOn = GetEntryFieldSelection(&ubStart, &ubEnd);
        // A selection whose two ends are equal is empty and counts as none here, whatever the
        // function returns.
        EXPECT_EQ(fOn && ubStart != ubEnd, c.fSelection) << c.zWhat;
    }
}

TEST_F(EntryFieldTest, KeysThatAreNotTheFieldsAreLeftToTheScreen)
{
    const UINT8 ubId = ActiveField(u"abc");
    // Drops the selection, since a key wrongly taken as a character could otherwise wipe the text.
    Press({KEY_END});
    // Here the result is false, unlike for a character the flags refuse. The percent sign and the
    // backslash are not taken from the keyboard even by an ENTRY_TEXT field, and 27 is Escape.
    for (const Key& key : {Key{KEY_TAB}, Key{KEY_RETURN}, Key{27}, Key{KEY_F1}, Key{'X', ALT_DOWN},
                           Ctrl('X'), KeyFor(u'%'), KeyFor(u'\\')})
        EXPECT_FALSE(Press(key)) << key.uiCode;
    EXPECT_EQ(FieldText(ubId), u"abc");
    // The release of a letter key must not type it; the letter belongs to KEY_DOWN.
    InputEvent up{};
    up.usType = KEY_UP;
    up.uiParameter = 'A';
    EXPECT_FALSE(EntryFieldHandleKey(up));
    DeactivateEntryField();
    EXPECT_FALSE(Press({'A'})) << "no active field";
    EXPECT_EQ(GetActiveEntryFieldId(), NO_ENTRY_FIELD);
}

TEST_F(EntryFieldTest, ALongTextScrollsToKeepTheCaretInView)
{
    // 50 pixels wide: 40 of room, so five glyphs of 8 show.
    const UINT8 ubId = ActiveField(u"abcdefghijkl", 20, ENTRY_TEXT, 50);
    EXPECT_EQ(GetEntryFieldCaret(), 12);
    // The offset counts characters: with the caret at 12 and five glyphs in view, the first one
    // shown is 12 - 5 = 7.
    EXPECT_EQ(GetEntryFieldScrollOffset(), 12 - 40 / GLYPH_WIDTH);
    Press({KEY_HOME});
    EXPECT_EQ(GetEntryFieldScrollOffset(), 0);
    Press({KEY_END});
    Press({KEY_LEFT});
    // The caret is at 11, still inside the view that starts at 7, so nothing scrolls.
    EXPECT_EQ(GetEntryFieldScrollOffset(), 7);
    // Five more steps take the caret from 11 to 6. At 7 it is still on the left edge; the last
    // step passes that edge and pulls the offset along to 6.
    for (int i = 0; i < 5; ++i)
        Press({KEY_LEFT});
    EXPECT_EQ(GetEntryFieldCaret(), 6);
    EXPECT_EQ(GetEntryFieldScrollOffset(), 6);
    EXPECT_EQ(FieldText(ubId), u"abcdefghijkl");
}

TEST_F(EntryFieldTest, TabWalksTheEnabledFieldsAndALonelyFieldStopsEditing)
{
    const UINT8 a = AddEntryField(10, 10, 100, 16, 127, u"first", 20, ENTRY_TEXT, 0);
    EXPECT_EQ(GetActiveEntryFieldId(), NO_ENTRY_FIELD) << "a first field is not active by itself";
    SetActiveEntryField(a);
    EXPECT_TRUE(IsEntryFieldEditing());
    // With a single field the next one is the field itself: it stays active, but editing ends.
    ActivateNextEntryField();
    EXPECT_EQ(GetActiveEntryFieldId(), a);
    EXPECT_FALSE(IsEntryFieldEditing());

    const UINT8 b = AddEntryField(10, 30, 100, 16, 127, u"second", 20, ENTRY_TEXT, 0);
    EXPECT_EQ(b, a + 1);
    // Moving on works from an active field that is no longer being edited, and editing starts
    // again in the new one.
    ActivateNextEntryField();
    EXPECT_EQ(GetActiveEntryFieldId(), b);
    EXPECT_TRUE(IsEntryFieldEditing());
    // The odd start values show that the call really writes both ends; second has six letters, so
    // the selection runs from 0 to 6.
    UINT8 ubStart = 9, ubEnd = 9;
    EXPECT_TRUE(GetEntryFieldSelection(&ubStart, &ubEnd));
    EXPECT_EQ(ubStart, 0);
    EXPECT_EQ(ubEnd, 6);
    ActivateNextEntryField();
    EXPECT_EQ(GetActiveEntryFieldId(), a) << "from the last back to the first";
    // Removing the active field does not pass activity on to the one that remains.
    RemoveEntryField(a);
    EXPECT_EQ(GetActiveEntryFieldId(), NO_ENTRY_FIELD);
    // An id that names no field is ignored. Entry mode ends once the last field is gone.
    RemoveEntryField(77);
    RemoveEntryField(b);
    EXPECT_FALSE(IsEntryModeOn());
}

TEST_F(EntryFieldTest, ANewerGroupDisablesTheOlderOneUntilItIsRemoved)
{
    const UINT8 ubOld = ActiveField(u"older");
    BeginEntryFieldGroup(0);
    // The count covers the groups put aside, not the current one, so the group opened in SetUp is
    // counted from this point on.
    EXPECT_EQ(GetSavedEntryGroupCount(), 1u);
    EXPECT_EQ(GetActiveEntryFieldId(), NO_ENTRY_FIELD);
    EXPECT_EQ(GetEntryFieldStyle()->iFont, m_iFont);
    const UINT8 ubNew = ActiveField(u"newer");
    EXPECT_EQ(ubNew, 0) << "ids count within the group";
    Press({KEY_END});
    Press({'S'});
    EXPECT_EQ(FieldText(0), u"newers");
    // Removes the current group and brings the saved one back as it was: active field, editing
    // state, text and caret at 5. The second call further down finds no saved group and ends entry
    // mode.
    RemoveAllEntryFields();
    EXPECT_EQ(GetSavedEntryGroupCount(), 0u);
    EXPECT_EQ(GetActiveEntryFieldId(), ubOld);
    EXPECT_TRUE(IsEntryFieldEditing());
    EXPECT_EQ(FieldText(ubOld), u"older");
    EXPECT_EQ(GetEntryFieldCaret(), 5);
    RemoveAllEntryFields();
    EXPECT_FALSE(IsEntryModeOn());
    EXPECT_FALSE(IsEntryFieldEditing());
}

TEST_F(EntryFieldTest, TextsAreCutToTheFieldAndCopiedOutWithinTheBuffer)
{
    const UINT8 ubId = ActiveField(u"a text far too long for it", 6);
    EXPECT_EQ(FieldText(ubId), u"a text");
    SetEntryFieldText(ubId, u"100% sure");
    EXPECT_EQ(FieldText(ubId), u"100% s");
    // Setting the text moves the caret to the start, whereas activation puts it at the end.
    EXPECT_EQ(GetEntryFieldCaret(), 0);
    // The size given includes the terminator, so four units hold 100 and a zero. The x filling
    // makes a missing terminator show up.
    WCHAR16 small[4] = {u'x', u'x', u'x', u'x'};
    GetEntryFieldText(ubId, small, 4);
    EXPECT_EQ(std::u16string(small), u"100");
    // An unknown id gives an empty string instead of leaving the buffer untouched, and its length
    // is 0.
    GetEntryFieldText(9, small, 4);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(GetEntryFieldLength(9), 0);
    // A null text empties the field.
    SetEntryFieldText(ubId, nullptr);
    EXPECT_EQ(GetEntryFieldLength(ubId), 0);
}

TEST_F(EntryFieldTest, TheMouseActivatesPlacesTheCaretAndSelectsAWord)
{
    const UINT8 a =
        AddEntryField(FIELD_X, FIELD_Y, FIELD_W, FIELD_H, 127, u"one two", 20, ENTRY_TEXT, 0);
    const UINT8 b = AddEntryField(FIELD_X, FIELD_Y + 30, FIELD_W, FIELD_H, 127, u"three four", 20,
                                  ENTRY_TEXT, 0);
    SetActiveEntryField(a);
    // Clicks are kept apart by more than the double-click time unless a
    // double click is meant.
    auto clickAt = [this](INT32 x, INT32 y)
    {
        Advance(500);
        Click(x, y);
        Dispatch();
    };
    // A click in the other field makes it the active one.
    clickAt(FIELD_X + 10, FIELD_Y + 35);
    EXPECT_EQ(GetActiveEntryFieldId(), b);
    // In the active field the caret goes between the characters nearest
    // the mouse: the left half of the third glyph puts it before it.
    clickAt(FIELD_X + 2 * GLYPH_WIDTH + 2, FIELD_Y + 35);
    EXPECT_EQ(GetEntryFieldCaret(), 2);
    UINT8 ubStart = 0, ubEnd = 0;
    EXPECT_FALSE(GetEntryFieldSelection(&ubStart, &ubEnd));
    // A double click selects the word under the mouse; the caret stays.
    clickAt(FIELD_X + 8 * GLYPH_WIDTH, FIELD_Y + 35);
    const UINT8 ubCaret = GetEntryFieldCaret();
    // Calls Click directly, without the pause in clickAt, so together with the click before it
    // this makes a double click.
    Click(FIELD_X + 8 * GLYPH_WIDTH, FIELD_Y + 35);
    Dispatch();
    EXPECT_TRUE(GetEntryFieldSelection(&ubStart, &ubEnd));
    // The word three and the blank take positions 0 to 5, so four starts at 6; the end, 10, is one
    // past its last letter.
    EXPECT_EQ(ubStart, 6);
    EXPECT_EQ(ubEnd, 10);
    EXPECT_EQ(GetEntryFieldCaret(), ubCaret);
    // Locked, or under a modal dialog of the main screen, a field ignores the mouse.
    SetEntryFieldLocked(a, true);
    clickAt(FIELD_X + 10, FIELD_Y + 5);
    EXPECT_EQ(GetActiveEntryFieldId(), b);
    // The lock is lifted before the dialog is faked, so that the next refusal can come from the
    // dialog alone.
    SetEntryFieldLocked(a, false);
    m_fModal = true;
    clickAt(FIELD_X + 10, FIELD_Y + 5);
    EXPECT_EQ(GetActiveEntryFieldId(), b);
    m_fModal = false;
    // The same click now works, which shows that the two refusals came from the lock and the
    // dialog and not from a missed position.
    clickAt(FIELD_X + 10, FIELD_Y + 5);
    EXPECT_EQ(GetActiveEntryFieldId(), a);
}

TEST_F(EntryFieldTest, FieldsAreDrawnWithTheirTextTheSelectionAndTheCaret)
{
    const UINT8 ubId = ActiveField(u"ab");
    AddEntryField(FIELD_X, FIELD_Y + 30, FIELD_W, FIELD_H, 127, u"cd", 20, ENTRY_TEXT, 1);
    // Without a selection the glyphs stand on the plain field colour, and the caret is after the
    // second one.
    Press({KEY_END});
    DrawEntryFields();
    // The text is centred vertically, so this is the top row of the glyphs and of the caret's
    // check.
    const INT32 y = FIELD_Y + (FIELD_H - uitest::FONT_HEIGHT) / 2;
    // One pixel in from the corner is left of the text, which starts at 3, so this samples the
    // bare background.
    const UINT16 usField = m_host.Pixel(FIELD_X + 1, FIELD_Y + 1);
    EXPECT_EQ(usField, GetEntryFieldStyle()->usFieldColour);
    EXPECT_NE(m_host.Pixel(FIELD_X + 3, y), usField) << "the first glyph";
    EXPECT_NE(m_host.Pixel(FIELD_X + 3 + GLYPH_WIDTH, y), usField) << "the second glyph";
    // The caret: one pixel wide, two pixels after the text.
    const INT32 iCaretX = FIELD_X + 2 * GLYPH_WIDTH + 2;
    EXPECT_EQ(m_host.Pixel(iCaretX, y), GetEntryFieldStyle()->usCaretColour);
    EXPECT_EQ(m_host.Pixel(iCaretX + 1, y), usField);
    // The highlighted field that is not active shows the highlight colour.
    EXPECT_EQ(m_host.Pixel(FIELD_X + 1, FIELD_Y + 31), GetEntryFieldStyle()->usHighlightColour);
    // Half a second later the caret is off.
    Advance(500);
    DrawEntryFields();
    EXPECT_EQ(m_host.Pixel(iCaretX, y), usField);
    EXPECT_EQ(FieldText(ubId), u"ab");
}
