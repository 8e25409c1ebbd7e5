// Speech boxes on the real platform with the test font (8 pixels a glyph,
// 10 high) as the 12-point font: the box sizes the text asks for, the
// refusals, the wrapped printer's control codes read back from the box's
// own surface, and a box drawn into the frame buffer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Gameloop.h"
#include "platform/ImageWriters.h"
#include "ui/SpeechBox.h"

namespace
{
using uitest::FONT_HEIGHT;
using uitest::GLYPH_INK;
using uitest::GLYPH_WIDTH;

constexpr UINT8 BACK_INDEX = 90;
constexpr INT32 LINE = FONT_HEIGHT + 2;

// The frame buffer's 565 value of an index of the test palette.
UINT16 Colour(UINT8 ubIndex)
{
    const UINT32 r = ubIndex, g = 255u - ubIndex, b = (ubIndex * 7u) & 0xFFu;
    return static_cast<UINT16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

class SpeechBoxTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_iSavedFont = giGameFonts[FONT_12_POINT];
        giGameFonts[FONT_12_POINT] = m_iFont;
        WriteResources();
    }
    void TearDown() override
    {
        for (INT32 i = 0; i < SPEECH_BOX_SLOTS; ++i)
            DeleteSpeechBox(i);
        giGameFonts[FONT_12_POINT] = m_iSavedFont;
        UiTest::TearDown();
    }

    void WriteResources(bool fFrame = true)
    {
        const std::vector<UINT8> back(400u * 300u, BACK_INDEX);
        m_dir.WriteFile("data/NPC Interaction/npc_popup_back.pcx",
                        WritePcx(fixtures::TestPalette(), 400, 300, back));
        std::vector<DvciFrameSource> pieces;
        for (UINT8 f = 0; f < 8; ++f)
            pieces.push_back(
                fixtures::SolidFrame(f == 4 ? 8 : 16, 16, static_cast<UINT8>(100 + f)));
        if (fFrame)
            fixtures::WriteImageFile(m_dir, "data/NPC Interaction/npc_PopUp_edge.dvg",
                                     WriteDvciFrames(fixtures::TestPalette(), pieces));
    }

    struct Box
    {
        INT32 iSlot;
        UINT16 usWidth;
        UINT16 usHeight;
    };
    static Box Make(const std::u16string& text, INT32 iMaxWidth, INT32 iColour = -1)
    {
        Box box{-1, 0, 0};
        box.iSlot = CreateSpeechBox(-1, 0, 0, text.c_str(), iMaxWidth, 0, 0, 0, &box.usWidth,
                                    &box.usHeight, iColour);
        return box;
    }

    // A pixel of a box's own surface.
    static UINT16 BoxPixel(INT32 iSlot, INT32 x, INT32 y)
    {
        UINT32 uiPitch = 0;
        const INT32 iSurface = GetSpeechBoxSurface(iSlot);
        UINT8* pPixels = LockVideoSurface(iSurface, &uiPitch);
        if (pPixels == nullptr)
            return 0;
        const UINT16 usValue = reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x];
        UnlockVideoSurface(iSurface);
        return usValue;
    }
    // A glyph of the text colour begins at (x, y) of the box.
    static bool GlyphIn(INT32 iSlot, INT32 x, INT32 y, UINT8 ubColour = SPEECH_DEFAULT_COLOUR)
    {
        const UINT16 usInk = Colour(ubColour);
        return BoxPixel(iSlot, x, y) == usInk && BoxPixel(iSlot, x - 1, y) != usInk &&
               BoxPixel(iSlot, x + GLYPH_INK - 1, y + FONT_HEIGHT - 1) == usInk &&
               BoxPixel(iSlot, x + GLYPH_INK, y) != usInk;
    }

    INT32 m_iSavedFont = -1;
};

TEST_F(SpeechBoxTest, AShortLineGivesABoxTwentyFourWiderThanTheLineAndOneLineHigh)
{
    const Box box = Make(u"Hello there", 200);
    ASSERT_GE(box.iSlot, 0);
    EXPECT_EQ(box.usWidth, 11 * GLYPH_WIDTH + 24);
    EXPECT_EQ(box.usHeight, 24 + FONT_HEIGHT + 2);
    EXPECT_EQ(std::u16string(GetSpeechBoxText(box.iSlot)), u"Hello there");
    // The text starts 12 in, the frame's corner sits at the top left.
    EXPECT_TRUE(GlyphIn(box.iSlot, 12, 12));
    EXPECT_EQ(BoxPixel(box.iSlot, 0, 0), Colour(100));
    EXPECT_EQ(BoxPixel(box.iSlot, box.usWidth - 8, 16), Colour(104));
}

TEST_F(SpeechBoxTest, ATextThatOvershootsTheWidthByAFewPixelsWidensTheBoxInsteadOfWrapping)
{
    // Maximum 100: text width T = 77; "aaaaaaaaa bb" reaches 9 * 8 + 8 + 16 = 96 on its first
    // line, less than 20 beyond T, so the box grows to that and keeps one line.
    const Box box = Make(u"aaaaaaaaa bb", 100);
    ASSERT_GE(box.iSlot, 0);
    EXPECT_EQ(box.usWidth, 96 + 24);
    EXPECT_EQ(box.usHeight, 24 + LINE);
    // Far beyond: the box keeps the maximum width and wraps.
    const Box wrapped = Make(u"aaaaaaaaa bbbbbbbbbbbbbbbb", 100);
    ASSERT_GE(wrapped.iSlot, 0);
    EXPECT_EQ(wrapped.usWidth, 100);
    EXPECT_EQ(wrapped.usHeight, 24 + 2 * LINE);
}

TEST_F(SpeechBoxTest, RefusesWhatItCannotHold)
{
    EXPECT_EQ(Make(u"Hi", 640).iSlot, -1);
    std::u16string tall;
    for (int i = 0; i < 20; ++i)
        tall += u"word \x000A ";
    EXPECT_EQ(Make(tall, 200).iSlot, -1);
    for (INT32 i = 0; i < SPEECH_BOX_SLOTS; ++i)
        EXPECT_EQ(Make(u"Hi", 200).iSlot, i);
    EXPECT_EQ(Make(u"Hi", 200).iSlot, -1) << "the eleventh box at once";
    EXPECT_TRUE(DeleteSpeechBox(3));
    EXPECT_FALSE(DeleteSpeechBox(3));
    EXPECT_FALSE(DeleteSpeechBox(-1));
    EXPECT_EQ(Make(u"Hi", 200).iSlot, 3);
}

TEST_F(SpeechBoxTest, AMissingFrameImageRefusesTheBox)
{
    std::filesystem::remove(m_dir.Path() / "data" / "NPC Interaction" / "npc_PopUp_edge.dvg");
    EXPECT_EQ(Make(u"Hi", 200).iSlot, -1);
    for (INT32 i = 0; i < SPEECH_BOX_SLOTS; ++i)
        EXPECT_EQ(GetSpeechBoxText(i), nullptr);
}

TEST_F(SpeechBoxTest, TheControlCodesBreakCentreAndColourTheLinesAsPrinted)
{
    struct Case
    {
        const char* zName;
        std::u16string text;
        std::vector<std::pair<INT32, INT32>> glyphs; // box coordinates of glyphs that must start
    };
    const INT32 L = 12, T = 12;
    const std::vector<Case> cases = {
        {"10 ends the line", u"ab \x000A cd", {{L, T}, {L, T + LINE}}},
        {"10 needs a word of its own",
         u"ab\x000A"
         u"cd",
         {{L, T}}},
        {"179 centres until the next", u"\x00B3 ab \x00B3 cd", {{L, T + LINE}}},
        {"180 and 181 change no place",
         u"a \x00B4\x00D0 b \x00B5 c",
         {{L, T}, {L + GLYPH_WIDTH * 2, T}, {L + GLYPH_WIDTH * 4, T}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        const Box box = Make(c.text, 300);
        ASSERT_GE(box.iSlot, 0);
        for (const auto& [x, y] : c.glyphs)
            EXPECT_TRUE(GlyphIn(box.iSlot, x, y)) << x << "," << y;
        DeleteSpeechBox(box.iSlot);
    }
    // The centred line: "ab " (24 wide) centred in the text width of the box.
    const Box centred = Make(u"\x00B3 ab \x00B3 cd", 300);
    ASSERT_GE(centred.iSlot, 0);
    const INT32 iTextWidth = centred.usWidth - 24 + 1;
    EXPECT_TRUE(GlyphIn(centred.iSlot, L + (iTextWidth - 3 * GLYPH_WIDTH + 1) / 2, T));
    EXPECT_FALSE(GlyphIn(centred.iSlot, L, T));
}

TEST_F(SpeechBoxTest, ColourCodesPrintInTheNamedColourAndBackInTheCallersColour)
{
    const Box box = Make(u"a \x00B4"
                         u"7 b \x00B5 c",
                         300);
    ASSERT_GE(box.iSlot, 0);
    EXPECT_TRUE(GlyphIn(box.iSlot, 12, 12));
    EXPECT_TRUE(GlyphIn(box.iSlot, 12 + 2 * GLYPH_WIDTH, 12, '7'));
    EXPECT_TRUE(GlyphIn(box.iSlot, 12 + 4 * GLYPH_WIDTH, 12));
    // A blank after the code names no colour.
    const Box blank = Make(u"a \x00B4 b", 300);
    ASSERT_GE(blank.iSlot, 0);
    EXPECT_TRUE(GlyphIn(blank.iSlot, 12 + 2 * GLYPH_WIDTH, 12));
    // A caller's colour replaces 208 for the whole text.
    const Box own = Make(u"a", 300, 7);
    ASSERT_GE(own.iSlot, 0);
    EXPECT_TRUE(GlyphIn(own.iSlot, 12, 12, 7));
}

TEST_F(SpeechBoxTest, TheWrappedHeightCountsLinesAndTheFirstLineWidthIncludesTheWordThatWrapped)
{
    INT32 iFirst = 0;
    EXPECT_EQ(WrappedTextHeight(0, 0, 60, 2, m_iFont, u"aaa bbb ccc", &iFirst), 2 * LINE);
    EXPECT_EQ(iFirst, 8 * GLYPH_WIDTH + 3 * GLYPH_WIDTH);
    EXPECT_EQ(WrappedTextHeight(0, 0, 40, 2, m_iFont, u"", &iFirst), 0);
    // A word wider than the line stands on the first line rather than after an empty one.
    EXPECT_EQ(WrappedTextHeight(0, 0, 16, 2, m_iFont, u"abcdefgh", nullptr), LINE);
}

TEST_F(SpeechBoxTest, DrawingCopiesTheBoxIntoTheFrameBuffer)
{
    const Box box = Make(u"Hi", 200);
    ASSERT_GE(box.iSlot, 0);
    EXPECT_TRUE(DrawSpeechBox(box.iSlot, 100, 50, FRAME_BUFFER));
    EXPECT_EQ(m_host.Pixel(100, 50), Colour(100));
    EXPECT_EQ(m_host.Pixel(112, 62), Colour(SPEECH_DEFAULT_COLOUR));
    EXPECT_EQ(m_host.Pixel(99, 50), uitest::BACKGROUND);
    EXPECT_FALSE(DrawSpeechBox(-1, 0, 0, FRAME_BUFFER));
    EXPECT_FALSE(DrawSpeechBox(9, 0, 0, FRAME_BUFFER));
}
} // namespace
