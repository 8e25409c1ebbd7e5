// The message box's view: the rows it draws and their colours (read back
// from the frame buffer), scrolling and its limits, the thumb, the fade of
// the box over the world, hovered and chosen messages, and a clicked word
// reaching the open mode's handler.

#include <gtest/gtest.h>

#include <string>

#include "MainScreenTestSupport.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSTextBox.h"
#include "ui/RegionManager.h"

namespace
{
using mstest::MainScreenTest;

// The distance in pixels from one text row to the next.
constexpr INT32 ROW_HEIGHT = 11;

// The palette comes before the width here, the other way round from the helper of the same name in
// MessageBoxTest.cpp.
void Add(const std::string& text, INT32 iBuffer = 0, UINT32 uiPalette = 12, INT32 iWidth = -1)
{
    const std::u16string wide(text.begin(), text.end());
    MGSTextBoxAddMessage(uiPalette, wide.c_str(), iBuffer, iWidth, false);
}

class MessageBoxView : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // The base fixture leaves the box hidden, and lines over the world fade once their reading
        // time is over.
        gpMGSV->fShowMessageBox = 1;
    }
    INT32 DrawnRowPalette(INT32 r)
    {
        // Ink from an earlier drawing would otherwise be read again. The row is sampled one pixel
        // below its top, so row 2 is read at TEXT_BOX_TOP + 23.
        m_host.Fill(uitest::BACKGROUND);
        MGSTextBoxDrawLines(false);
        return InkPaletteInRow(TEXT_BOX_TOP + ROW_HEIGHT * r + 1, TEXT_BOX_LEFT, TEXT_BOX_RIGHT);
    }
};

TEST_F(MessageBoxView, EightLinesScrollUntilTheEighthIsOnTheTopRow)
{
    for (int i = 0; i < 8; ++i)
        Add("line " + std::to_string(i));
    EXPECT_EQ(gpMGSV->uiTopLine[0], 1u) << "the view follows the newest line";
    // Scrolling stops with the last line on the top row, 8 - 1 = 7, however large the step.
    // Upwards, 7 - 3 gives 4 and the step of 30 stops at 0.
    MGSTextBoxScrollDown(20);
    EXPECT_EQ(gpMGSV->uiTopLine[0], 7u);
    EXPECT_FALSE(MGSTextBoxCanScrollDown());
    MGSTextBoxScrollUp(3);
    EXPECT_EQ(gpMGSV->uiTopLine[0], 4u);
    MGSTextBoxScrollUp(30);
    EXPECT_EQ(gpMGSV->uiTopLine[0], 0u);
    EXPECT_FALSE(MGSTextBoxCanScrollUp());
}

TEST_F(MessageBoxView, WithAPanelModeTheLastPageStaysFull)
{
    for (int i = 0; i < 8; ++i)
        Add("line " + std::to_string(i));
    // With this mode on, the limit is the last full page, 8 - 7 = 1, instead of the last line.
    gXStatus.fSpellCastMode = 1;
    MGSTextBoxSetTopLine(0);
    MGSTextBoxScrollDown(20);
    EXPECT_EQ(gpMGSV->uiTopLine[0], 1u) << "lines 2 to 8 fill the box";
    // MainScreenTest's SetUp and TearDown do not touch this flag, so the test has to clear it for
    // those that follow.
    gXStatus.fSpellCastMode = 0;
}

TEST_F(MessageBoxView, DraggingTheThumbToTheEndShowsTheLastPageAndReleasingFollowsAgain)
{
    for (int i = 0; i < 30; ++i)
        Add("line " + std::to_string(i));
    MGSTextBoxSetTopLine(0);
    // The set and its regions are both switched on before any mouse input is sent.
    EnableRegionSet(SET_MESSAGE_BOX);
    for (UINT32 r = REGION_FIRST_TEXT_BOX; r <= REGION_LAST_TEXT_TAB; ++r)
        EnableRegion(r);
    const INT32 x = TEXT_BOX_RIGHT + 12;
    MouseTo(x, 380);
    LeftDown(x, 380);
    Frame();
    MouseTo(x, 428);
    Frame();
    // The thumb reaches as far as scrolling does: the last of the 30 lines, 29, on the top row.
    // Following is off while the button is held.
    EXPECT_EQ(gpMGSV->uiTopLine[0], 29u);
    EXPECT_EQ(gpMGSV->fFollowNewest, 0);
    LeftUp(x, 428);
    Frame();
    MouseTo(x, 427);
    Frame();
    EXPECT_EQ(gpMGSV->fFollowNewest, 1);
}

TEST_F(MessageBoxView, RowsShowTheirLinesInTheLinesPalettes)
{
    Add("first", 0, 2);
    Add("second", 0, 15);
    EXPECT_EQ(DrawnRowPalette(0), 2);
    EXPECT_EQ(DrawnRowPalette(1), 15) << "palette 15 is the box's own";
    EXPECT_EQ(DrawnRowPalette(2), -1);
}

TEST_F(MessageBoxView, AHoveredContinuationLineLightsItsWholeMessage)
{
    Add("abc defg", 0, 12, 40);
    Add("other");
    MGSTextBoxSetHoverLine(1, 0);
    EXPECT_EQ(MGSTextBoxGetHoverLine(0), 0) << "walked back to the message's first line";
    EXPECT_EQ(DrawnRowPalette(0), 5);
    EXPECT_EQ(DrawnRowPalette(1), 5);
    EXPECT_EQ(DrawnRowPalette(2), 12);
    MGSTextBoxSetSelectedLine(2, 0);
    // A chosen line draws in palette 3.
    EXPECT_EQ(DrawnRowPalette(2), 3);
    // A line below the rows on view is not taken.
    MGSTextBoxSetHoverLine(9, 0);
    EXPECT_EQ(MGSTextBoxGetHoverLine(0), 0);
}

TEST_F(MessageBoxView, ASpannedLineDrawsItsPiecesAndAHoveredWordOverItsOwnCharacters)
{
    Add("red and blue");
    MGSTextBoxColourSpan(4, 4, 7, 0);
    m_host.Fill(uitest::BACKGROUND);
    MGSTextBoxDrawLines(false);
    const INT32 y = TEXT_BOX_TOP + 1;
    // Character n starts at pixel 8 * n: "red" at 0, "and" at 4 * 8 = 32 and "blue" at 8 * 8 = 64,
    // so each check reads the first glyph of its word.
    EXPECT_EQ(InkPaletteInRow(y, TEXT_BOX_LEFT, TEXT_BOX_LEFT + 8), 12);
    EXPECT_EQ(InkPaletteInRow(y, TEXT_BOX_LEFT + 32, TEXT_BOX_LEFT + 40), 4);
    EXPECT_EQ(InkPaletteInRow(y, TEXT_BOX_LEFT + 64, TEXT_BOX_LEFT + 72), 12);
    // The word "and" under the mouse: its three glyphs light, in place.
    MGSTextBoxHoverLinkAt(0, TEXT_BOX_LEFT + 40, y);
    // Pixel 40 falls on the "n" of "and". The hover colour 5 covers the span's 4 from the first
    // glyph of the word to the last.
    EXPECT_EQ(InkPaletteInRow(y, TEXT_BOX_LEFT + 32, TEXT_BOX_LEFT + 40), 5);
    EXPECT_EQ(InkPaletteInRow(y, TEXT_BOX_LEFT + 48, TEXT_BOX_LEFT + 56), 5);
    EXPECT_EQ(InkPaletteInRow(y, TEXT_BOX_LEFT + 56, TEXT_BOX_LEFT + 64), 12)
        << "the blank after the word keeps the line's colour";
}

TEST_F(MessageBoxView, RightAlignedTextEndsAtTheBoxsRightEdge)
{
    Add("Sword");
    MGSTextBoxAddRightText(u"12", 0);
    m_host.Fill(uitest::BACKGROUND);
    MGSTextBoxDrawLines(false);
    // The two glyphs of "12" take 16 pixels, so the first begins 16 pixels left of the edge.
    EXPECT_TRUE(GlyphAt(TEXT_BOX_RIGHT - 16, TEXT_BOX_TOP));
    EXPECT_TRUE(GlyphAt(TEXT_BOX_RIGHT - 8, TEXT_BOX_TOP));
}

TEST_F(MessageBoxView, OverTheWorldTheLinesFadeOnceTheNewestHasBeenRead)
{
    gpMGSV->fShowMessageBox = 0;
    Add("news");
    EXPECT_EQ(DrawnRowPalette(0), 12);
    // "news" has four characters, and the extra 10 takes the clock past its reading time.
    Advance(MGSTextLineReadingTime(4) + 10);
    EXPECT_EQ(MGSTextBoxNewestExpiredLine(), 0);
    EXPECT_EQ(DrawnRowPalette(0), -1);
    gpMGSV->fShowMessageBox = 1;
    // Fading removes nothing from the buffer, so the same line is drawn again once the box is
    // shown.
    EXPECT_EQ(DrawnRowPalette(0), 12) << "the shown box keeps its lines";
}

TEST_F(MessageBoxView, ATabShowsItsBufferAndTheTranscriptItsLatestLines)
{
    Add("fight", 1);
    for (int i = 0; i < 10; ++i)
        Add("said " + std::to_string(i), CONVERSATION_BUFFER);
    EnableRegionSet(SET_MESSAGE_BOX);
    for (UINT32 r = REGION_FIRST_TEXT_BOX; r <= REGION_LAST_TEXT_TAB; ++r)
        EnableRegion(r);
    Click(150, 390);
    Frame();
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), 1);
    // The click only changes the buffer; its line counts as shown after the reveal below.
    EXPECT_EQ(MGSTextBoxLinesShown(1), 0u);
    MGSTextBoxRevealPending();
    EXPECT_EQ(MGSTextBoxLinesShown(1), 1u);
    Click(150, 410);
    Frame();
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), CONVERSATION_BUFFER);
    EXPECT_EQ(gpMGSV->uiTopLine[CONVERSATION_BUFFER], 3u);
}

// The handler the open mode installs on the text area.
struct ClickedWord
{
    // The handler is a plain function with no object behind it, so it leaves its results in static
    // members, and the test resets the count before clicking.
    static inline std::u16string word;
    static inline int calls = 0;
    static bool Handler(const InputEvent* pEvent, INT32 x, INT32 y)
    {
        // Only the release is counted, so a whole click gives one call. Other events are reported
        // as not handled.
        if (pEvent->usType != LEFT_BUTTON_UP)
            return false;
        ++calls;
        INT32 iLine = -1;
        const TextLink* pLink = MGSTextBoxLinkAt(MGSTextBoxCurrentBuffer(), x, y, &iLine);
        char16_t wzWord[32] = {};
        MGSTextBoxGetLinkText(pLink, wzWord, sizeof(wzWord), MGSTextBoxCurrentBuffer(), iLine);
        word = wzWord;
        return true;
    }
};

TEST_F(MessageBoxView, AClickedKeywordReachesTheOpenModesHandler)
{
    Add("Ask about the tower");
    MGSTextBoxSetAreaHandler(ClickedWord::Handler);
    EnableRegionSet(SET_MESSAGE_BOX);
    for (UINT32 r = REGION_FIRST_TEXT_BOX; r <= REGION_LAST_TEXT_TAB; ++r)
        EnableRegion(r);
    ClickedWord::calls = 0;
    // "tower" starts at character 14.
    const INT32 x = TEXT_BOX_LEFT + 14 * 8 + 3;
    // The point is 14 * 8 + 3 = 115 pixels into the line, inside the "t", which covers 112 to 119.
    MouseTo(x, TEXT_BOX_TOP + 4);
    Click(x, TEXT_BOX_TOP + 4);
    Frame();
    EXPECT_EQ(ClickedWord::calls, 1);
    EXPECT_EQ(ClickedWord::word, u"tower");
}

TEST_F(MessageBoxView, TheArrowsShowWhetherTheViewCanScroll)
{
    for (int i = 0; i < 9; ++i)
        Add("line " + std::to_string(i));
    // The arrow states change with the calls themselves; no frame has to run in between.
    MGSTextBoxSetTopLine(0);
    EXPECT_EQ(gpMGSV->iUpArrowState, UP_ARROW_DISABLED);
    EXPECT_EQ(gpMGSV->iDownArrowState, DOWN_ARROW_NORMAL);
    MGSTextBoxScrollDown(1);
    EXPECT_EQ(gpMGSV->iUpArrowState, UP_ARROW_NORMAL);
    // An empty buffer has nothing to scroll to, so both arrows are disabled.
    MGSTextBoxClear(0);
    EXPECT_EQ(gpMGSV->iUpArrowState, UP_ARROW_DISABLED);
    EXPECT_EQ(gpMGSV->iDownArrowState, DOWN_ARROW_DISABLED);
}
} // namespace
