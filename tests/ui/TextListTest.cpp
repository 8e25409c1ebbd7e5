// The text list's lines, scrolling, filter, sorting and looks, and the
// number field's typing, editing, limits and caret.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Gameloop.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/NumberEntry.h"
#include "ui/dialogs/dvTextList.h"

namespace
{
using uitest::FONT_HEIGHT;
using uitest::GLYPH_WIDTH;

// The list stands away from the screen corner, so screen and list coordinates differ. The tests
// pass small x values such as 0, left of the list, to ItemAt and HoverAt, because the item is
// found from y alone.
constexpr INT32 LIST_X = 100;
constexpr INT32 LIST_Y = 50;

class TextListTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The global table is saved before its pointers are replaced by ones into this fixture's
        // arrays, and TearDown must put them back before those arrays die.
        std::copy(std::begin(TextPalettes), std::end(TextPalettes), m_saved);
        // Each look's palette paints the glyphs in a colour of its own.
        for (UINT32 p = 0; p < TEXT_PALETTE_COUNT; ++p)
        {
            // Only the index that the test font's ink uses gets a colour, so the pixel value names
            // the palette: palette 10 paints 0x100A.
            m_palettes[p].fill(0);
            m_palettes[p][uitest::GLYPH_INDEX] = static_cast<UINT16>(0x1000 + p);
            TextPalettes[p] = m_palettes[p].data();
        }
    }
    void TearDown() override
    {
        std::copy(std::begin(m_saved), std::end(m_saved), TextPalettes);
        UiTest::TearDown();
    }
    // The rectangle is ten text lines high. Only the width varies, since it decides where lines
    // wrap.
    void SetUpList(dvTextList& list, INT32 iWidth, INT32 iOptions)
    {
        list.SetRect(ControlRect{LIST_X, LIST_Y, LIST_X + iWidth, LIST_Y + 10 * FONT_HEIGHT},
                     m_iFont, iOptions);
    }
    // Collects the texts in display order, after filter and sorting. GetShownText returning false
    // at the first position past the end stops the loop.
    static std::vector<std::u16string> Shown(const dvTextList& list)
    {
        std::vector<std::u16string> texts;
        WCHAR16 buffer[64];
        for (INT32 i = 0; list.GetShownText(i, buffer, 64); ++i)
            texts.emplace_back(buffer);
        return texts;
    }
    UINT16 PixelAt(INT32 x, INT32 y) const { return m_host.Pixel(x, y); }

    std::array<std::array<UINT16, TEXT_PALETTE_ENTRIES>, TEXT_PALETTE_COUNT> m_palettes{};
    UINT16* m_saved[TEXT_PALETTE_COUNT] = {};
};

// Records the number of the control with each notification, so a test can check both who reported
// and how often.
struct Owner : CDialog
{
    void OnControlChanged(INT32 iControl) override { changes.push_back(iControl); }
    std::vector<INT32> changes;
};
} // namespace

TEST_F(TextListTest, LinesCountWithSpacingAndScrollByLine)
{
    dvTextList list;
    // A width of 100 holds 12 glyphs of 8 pixels. The 17 characters of the first text therefore
    // wrap to two lines and the 26 of the third to three.
    SetUpList(list, 100, 0);
    list.SetItemSpacing(1);
    list.AddText(nullptr, u"aaaaaaaa bbbbbbbb", 15, 15, 0);
    list.AddText(nullptr, u"aaa", 15, 15, 0);
    list.AddText(nullptr, u"aaaaaaaa bbbbbbbb cccccccc", 15, 15, 0);
    ASSERT_EQ(list.GetItem(0)->uiLines, 2u);
    ASSERT_EQ(list.GetItem(2)->uiLines, 3u);
    // The texts take 2 + 1 + 3 lines and a spacing line stands between neighbours, 6 + 2 = 8. No
    // spacing is counted after the last item.
    EXPECT_EQ(list.GetTextHeight(), 8);
    list.ScrollToLine(3);
    EXPECT_EQ(std::pair(list.iTopItem, list.iTopLine), std::pair(1, 0));
    list.ScrollToLine(2);
    EXPECT_EQ(std::pair(list.iTopItem, list.iTopLine), std::pair(0, 2));
    list.ScrollToLine(8); // beyond the last line
    EXPECT_EQ(std::pair(list.iTopItem, list.iTopLine), std::pair(0, 2));
    // Item 1 has one line and its spacing line; item 0 two and one.
    list.ScrollToItem(2);
    ASSERT_TRUE(list.LineUp(false));
    EXPECT_EQ(std::pair(list.iTopItem, list.iTopLine), std::pair(1, 1));
    list.LineUp(false);
    list.LineUp(false);
    EXPECT_EQ(std::pair(list.iTopItem, list.iTopLine), std::pair(0, 2));
    // Everything fits in ten lines: no line down.
    EXPECT_FALSE(list.LineDown(true));
    // The item under a point counts from the top line.
    EXPECT_EQ(list.ItemAt(0, LIST_Y), 0);
    // The top is item 0's spacing line, so row 0 still belongs to item 0, rows 1 and 2 to item 1
    // with its spacing and rows 3 to 5 to item 2. Row 9 and the pixel above the rectangle hit
    // nothing.
    EXPECT_EQ(list.ItemAt(0, LIST_Y + FONT_HEIGHT), 1);
    EXPECT_EQ(list.ItemAt(0, LIST_Y + 3 * FONT_HEIGHT), 2);
    EXPECT_EQ(list.ItemAt(0, LIST_Y + 9 * FONT_HEIGHT), -1);
    EXPECT_EQ(list.ItemAt(0, LIST_Y - 1), -1);
}

TEST_F(TextListTest, AScrolledListDrawsFromItsTopLineAndStepsLineByLine)
{
    dvTextList list;
    list.SetRect(ControlRect{LIST_X, LIST_Y, LIST_X + 200, LIST_Y + 3 * FONT_HEIGHT}, m_iFont,
                 TEXTLIST_ONE_LINE);
    for (const char16_t* wz : {u"one", u"two", u"three", u"four", u"five"})
        list.AddText(nullptr, wz, 15, 15, 0);
    // With true, LineDown only answers whether a step is possible. The two steps with false that
    // follow are what bring item 2 to the top.
    EXPECT_TRUE(list.LineDown(true));
    ASSERT_TRUE(list.LineDown(false));
    ASSERT_TRUE(list.LineDown(false));
    EXPECT_EQ(list.iTopItem, 2);
    EXPECT_FALSE(list.LineDown(false)) << "three lines left fill the rectangle";
    list.Draw(false);
    EXPECT_EQ(list.shown[2]->rect.y1, LIST_Y);
    EXPECT_EQ(list.shown[4]->rect.y1, LIST_Y + 2 * FONT_HEIGHT);
    // GlyphAt also wants background just above the glyph, so item 1, scrolled out at the top, must
    // have left no ink there.
    EXPECT_TRUE(GlyphAt(LIST_X, LIST_Y));
    // Nothing of the items below the rectangle reaches the frame buffer.
    EXPECT_EQ(PixelAt(LIST_X + 1, LIST_Y + 3 * FONT_HEIGHT + 1), uitest::BACKGROUND);
    EXPECT_TRUE(list.LineUp(false));
    EXPECT_EQ(list.ItemAt(0, LIST_Y), 1);
}

TEST_F(TextListTest, FilterAndSortRebuildFromTheFirstLine)
{
    dvTextList list;
    SetUpList(list, 200, TEXTLIST_ONE_LINE | TEXTLIST_HOVER);
    list.AddText(nullptr, u"beta", 15, 15, 3);
    list.AddText(nullptr, u"Alpha", 15, 15, 1);
    list.AddText(nullptr, u"alpha", 15, 15, 3);
    list.SetSorted(true);
    EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"Alpha", u"alpha", u"beta"}));
    // Selection, hover and scroll position are set first so that the filter has something to
    // reset. iHovered counts shown positions: the third row is 2.
    list.Select(1);
    list.HoverAt(0, LIST_Y + 2 * FONT_HEIGHT);
    EXPECT_EQ(list.iHovered, 2);
    list.ScrollToItem(1);
    // The item of category 1 drops out although 1 and 3 share a bit, so a common bit is not enough
    // to pass the filter.
    list.SetFilter(3);
    EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"alpha", u"beta"}));
    EXPECT_EQ(list.iSelected, -1);
    EXPECT_EQ(list.iHovered, -1);
    EXPECT_EQ(list.iTopItem, 0);
    // The first shown item, "alpha", was added third. GetItemIndex leads from the shown position
    // back to that index, 2, which sorting and filtering leave alone.
    EXPECT_EQ(list.GetItemIndex(0), 2);
    // The items carry flags of their own besides the list's two indexes, and both must be cleared,
    // also on items the filter hides.
    for (dvTextLabel* pItem : list.items)
        EXPECT_FALSE(pItem->fSelected || pItem->fHovered);
    list.SetSorted(false);
    // With sorting off and all categories let through, the order of adding returns.
    list.SetFilter(TEXTLIST_ALL_CATEGORIES);
    EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"beta", u"Alpha", u"alpha"}));
    list.RemoveText(0);
    // An index past the end removes nothing.
    list.RemoveText(7);
    EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"Alpha", u"alpha"}));
}

TEST_F(TextListTest, HoverFollowsTheMouseOnlyWithHoverTracking)
{
    dvTextList plain, hover;
    SetUpList(plain, 200, TEXTLIST_ONE_LINE);
    SetUpList(hover, 200, TEXTLIST_ONE_LINE | TEXTLIST_HOVER);
    for (dvTextList* pList : {&plain, &hover})
        for (const char16_t* wz : {u"one", u"two"})
            pList->AddText(nullptr, wz, 15, 15, 0);
    // Without TEXTLIST_HOVER the calls report no change and leave the hovered index at -1.
    EXPECT_FALSE(plain.HoverAt(0, LIST_Y));
    EXPECT_FALSE(plain.EndHover());
    EXPECT_EQ(plain.iHovered, -1);
    EXPECT_TRUE(hover.HoverAt(0, LIST_Y));
    // The result tells whether the hovered item changed, not whether one was hit: this second
    // point is still within item 0.
    EXPECT_FALSE(hover.HoverAt(5, LIST_Y + 1));
    EXPECT_TRUE(hover.HoverAt(0, LIST_Y + FONT_HEIGHT));
    EXPECT_FALSE(hover.items[0]->fHovered);
    EXPECT_TRUE(hover.items[1]->fHovered);
    EXPECT_TRUE(hover.HoverAt(0, LIST_Y + 5 * FONT_HEIGHT)); // below the items: off
    EXPECT_EQ(hover.iHovered, -1);
    hover.SetHover(0);
    // EndHover follows the same rule, true while an item is hovered and false once none is.
    EXPECT_TRUE(hover.EndHover());
    EXPECT_FALSE(hover.EndHover());
}

TEST_F(TextListTest, TheHeadingAndTheBodyDrawInTheirLooksPalettes)
{
    dvTextList list;
    SetUpList(list, 300, TEXTLIST_ONE_LINE);
    list.AddText(u"Range", u"Short", 10, 15, 0);
    // The heading is followed by a colon and a space, 5 + 2 = 7 glyphs, so the body starts 56
    // pixels after it.
    const INT32 iBodyX = LIST_X + 7 * GLYPH_WIDTH; // after "Range: "
    const INT32 y = LIST_Y + 1;
    // Samples the first ink column of heading and body, one row below the top, from the latest
    // drawing.
    auto colours = [&]() { return std::pair(PixelAt(LIST_X, y), PixelAt(iBodyX, y)); };
    list.Draw(true);
    // Palette 15 is the font's own: a colour of no look.
    const UINT16 usOwn = colours().second;
    EXPECT_EQ(colours().first, 0x1000 + 10);
    EXPECT_NE(usOwn, uitest::BACKGROUND);
    EXPECT_TRUE(usOwn < 0x1000 || usOwn >= 0x1000 + TEXT_PALETTE_COUNT);
    EXPECT_EQ(std::u16string(list.items[0]->LabelText()), u"Range: Short");
    // Selection recolours the heading alone and the body keeps its own colour, while hovering
    // recolours both. The selection is cleared before the hover so that each look is seen by
    // itself.
    list.Select(0);
    list.Draw(false);
    const UINT16 usSelected = 0x1000 + TEXT_PALETTE_SELECTED;
    EXPECT_EQ(colours(), std::make_pair(usSelected, usOwn));
    list.ClearSelection();
    list.SetHover(0);
    list.Draw(false);
    const UINT16 usHovered = 0x1000 + TEXT_PALETTE_HOVERED;
    EXPECT_EQ(colours(), std::make_pair(usHovered, usHovered));
}

TEST_F(TextListTest, ShortenedTextsEndInAnEllipsisOnlyWhenTooWide)
{
    // The limit is 80 pixels. The 16 letters are cut to eight plus three dots, so a shortened
    // result can be 11 glyphs long. The spaced text has 19 characters but only ten letters, and it
    // stays whole.
    const INT32 iWidth = 10 * GLYPH_WIDTH;
    EXPECT_EQ(ShortenTextToWidth(u"short", iWidth, m_iFont), u"short");
    EXPECT_EQ(ShortenTextToWidth(u"abcdefghijklmnop", iWidth, m_iFont), u"abcdefgh...");
    EXPECT_EQ(ShortenTextToWidth(u"abcdefg ijklmnop", iWidth, m_iFont), u"abcdef...");
    EXPECT_EQ(ShortenTextToWidth(u"a b c d e f g h i j", iWidth, m_iFont), u"a b c d e f g h i j");
    EXPECT_EQ(ShortenTextToWidth(u"", iWidth, m_iFont), u"");
}

TEST_F(TextListTest, NumberEntryTypesEditsAndKeepsItsLimits)
{
    struct Case
    {
        INT32 iValue;
        INT32 iMaximum;
        // Counted in digits from the right end: in 123, caret 0 stands after the 3, caret 1 before
        // it and caret 3 before the 1.
        INT32 iCaret;
        std::vector<UINT32> keys;
        INT32 iExpected;
        INT32 iCaretAfter;
        bool fTold; // the owner heard of a change
    };
    // Windows virtual-key codes; digits in the main row equal their characters, so '5' serves as a
    // key code too.
    constexpr UINT32 BACK = 8, DEL = 46, LEFT = 37, RIGHT = 39, PAD_3 = 99;
    const Case cases[] = {
        {12, -1, 0, {'5'}, 12, 0, false},       // no maximum: nothing typed is taken
        {12, 1000, 0, {'5'}, 125, 0, true},     // appended at the right end
        {12, 1000, 1, {'5'}, 15, 0, true},      // replaces the digit right of the caret
        {12, 100, 0, {'5'}, 12, 0, false},      // above the maximum
        {12, 1000, 0, {PAD_3}, 123, 0, true},   // the keypad
        {7, 1000, 0, {BACK}, 0, 0, true},       // one digit gone: 0
        {123, 1000, 1, {BACK}, 13, 1, true},    // the digit left of the caret
        {123, 1000, 3, {BACK}, 123, 3, false},  // nothing at the left end
        {123, 1000, 2, {DEL}, 13, 1, true},     // the digit right of the caret
        {123, 1000, 0, {DEL}, 123, 0, false},   // nothing at the right end
        {123, 1000, 3, {LEFT}, 123, 3, false},  // Left at the left end
        {123, 1000, 0, {RIGHT}, 123, 0, false}, // Right at the right end
        {123, 1000, 0, {LEFT, LEFT, '9'}, 193, 1, true},
        {999999999, INT32_MAX, 0, {'9'}, 999999999, 0, false}, // ten characters: no more
        {105, 1000, 3, {DEL}, 5, 1, true},                     // a leading zero disappears
    };
    for (const Case& c : cases)
    {
        Owner owner;
        // The shared focus pointer names the entry being edited. The test points it at the entry
        // itself, so that Escape can be seen to clear it.
        NumberEntry* pFocus = nullptr;
        NumberEntry entry(4, ControlRect{0, 0, 100, 20}, c.iValue, m_iFont, &owner, nullptr,
                          &pFocus);
        pFocus = &entry;
        entry.iMaximum = c.iMaximum;
        entry.SetEditing(true);
        entry.iCaret = c.iCaret;
        // A key the entry understands counts as handled even if it changes nothing, such as Left
        // at the left end or a digit over the maximum.
        for (UINT32 uiKey : c.keys)
            EXPECT_TRUE(entry.HandleKey(InputEvent{0, 0, KEY_DOWN, uiKey, 0}));
        EXPECT_EQ(entry.iValue, c.iExpected) << c.iValue << " caret " << c.iCaret;
        EXPECT_EQ(entry.iCaret, c.iCaretAfter) << c.iValue << " caret " << c.iCaret;
        // One notification at most is expected, carrying control number 4. In the row with Left,
        // Left and 9 only the digit reports.
        EXPECT_EQ(owner.changes, c.fTold ? std::vector<INT32>{4} : std::vector<INT32>{});
        // Letters and key releases are refused, so the caller can offer them elsewhere.
        EXPECT_FALSE(entry.HandleKey(InputEvent{0, 0, KEY_DOWN, 'A', 0}));
        EXPECT_FALSE(entry.HandleKey(InputEvent{0, 0, KEY_UP, '5', 0}));
        // Key 27 is Escape. It ends editing: the caret goes to -1, which means no caret.
        entry.HandleKey(InputEvent{0, 0, KEY_DOWN, 27, 0});
        EXPECT_EQ(entry.iCaret, -1);
        EXPECT_EQ(pFocus, nullptr);
    }
}

TEST_F(TextListTest, NumberEntryDrawsRightAlignedWithItsCaret)
{
    Owner owner;
    // The click positions are relative to the control's left edge. The digits cover 84 to 91 and
    // 92 to 99, so 90 lies next to the boundary between them.
    NumberEntry entry(0, ControlRect{200, 100, 300, 130}, 42, m_iFont, &owner, nullptr);
    // A click between the two digits puts the caret there.
    entry.BeginEdit(true, 100 - GLYPH_WIDTH - 2);
    EXPECT_EQ(entry.iCaret, 1);
    entry.Draw(false);
    // The text is centred in the height of 30: 100 + (30 - 10) / 2 = 110.
    const INT32 y = 100 + (30 - FONT_HEIGHT) / 2;
    EXPECT_TRUE(GlyphAt(300 - 2 * GLYPH_WIDTH, y));
    EXPECT_TRUE(GlyphAt(300 - GLYPH_WIDTH, y) || PixelAt(300 - GLYPH_WIDTH, y) != 0);
    // Column 291 is the last transparent column of the first digit, so the white caret covers no
    // ink.
    EXPECT_EQ(PixelAt(300 - GLYPH_WIDTH - 1, y + 3), 0xFFFF);
    entry.BeginEdit(true, 0);
    EXPECT_EQ(entry.iCaret, 2);
    entry.BeginEdit(true, 99);
    EXPECT_EQ(entry.iCaret, 0);
}
