// Fonts: the glyph table, loading, colours, measuring, alignment and
// printing into surfaces and buffers.

#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "platform/Font.h"

namespace
{
// Checks the font code end to end: a made-up font file is loaded for each test, text is printed,
// and single pixels or whole-buffer counts are compared with what the glyph pattern predicts. Each
// glyph's ink colour follows from its number, so a pixel read back shows which glyph was drawn
// there. The current font, its destination, clip, colours and overflow count are state shared by
// the free functions, so the fixture sets the font and destination up before each test, and a test
// that changes them sets its own values first.
constexpr UINT16 NARROW_GLYPH = 34; // 'i' is 7 pixels wide, every other glyph 8
constexpr UINT8 BLACK_INDEX = 250;

// Glyph g: columns 0-5 index 2 + g % 100, column 6 index 1 (the shadow
// value), the last column transparent; 10 rows, placed one row down.
std::vector<UINT8> FontFile()
{
    // The ink index runs from 2 to 101, so it cannot meet 0 (transparent), 1 (shadow) or
    // BLACK_INDEX. Glyphs 100 apart share a colour: 0 and 100 both use index 2. The 7-pixel glyph
    // ends at its shadow column and has no transparent one.
    std::vector<DvciFrameSource> glyphs;
    for (int g = 0; g < GLYPH_TABLE_SIZE; ++g)
    {
        UINT16 usWidth = g == NARROW_GLYPH ? 7 : 8;
        DvciFrameSource frame{0, 1, usWidth, 10, {}};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < usWidth; ++x)
                frame.indexes.push_back(x < 6 ? static_cast<UINT8>(2 + g % 100) : x == 6 ? 1 : 0);
        glyphs.push_back(frame);
    }
    Palette256 palette = fixtures::TestPalette();
    palette[BLACK_INDEX] = PaletteEntry{0, 0, 0, 0};
    return WriteDvciFrames(palette, glyphs);
}

class FontTest : public GraphicsTest
{
  protected:
    // The base class must run first, because it sets the game directory that LoadFont reads from.
    // The glyph table has to exist before the font is loaded, and the first font loaded gets
    // number 0, which many expectations below rely on.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        GlyphTable* pTable = BuildGlyphTable();
        ASSERT_TRUE(InitializeFonts(pTable, 8));
        delete pTable;
        fixtures::WriteImageFile(m_dir, "font.dvg", FontFile());
        m_iFont = LoadFont("font.dvg");
        ASSERT_EQ(m_iFont, 0);
        SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, false);
    }
    // Fonts go before the base class tears down the surfaces and the game directory.
    void TearDown() override
    {
        FreeGlyphTable();
        FreeFonts();
        GraphicsTest::TearDown();
    }

    UINT16 GlyphColour(UINT16 usGlyph)
    {
        return PaletteColour(static_cast<UINT8>(2 + usGlyph % 100));
    }
    // True when glyph g is drawn through the test palette with its top-left
    // pixel at x, y (the box's top row is y + 1).
    bool GlyphAt(UINT16 usGlyph, int iX, int iY)
    {
        return m_host.Pixel(iX, iY + 1) == GlyphColour(usGlyph) &&
               m_host.Pixel(iX + 5, iY + 10) == GlyphColour(usGlyph) &&
               m_host.Pixel(iX + 6, iY + 1) == PaletteColour(1);
    }

    INT32 m_iFont = -1;
};
} // namespace

TEST_F(FontTest, GlyphTableGivesEachCharacterItsPosition)
{
    struct Case
    {
        char16_t wc;
        UINT16 usGlyph;
    };
    // The mapping is not in code order everywhere: 193 comes before 192, and 255 before 223. The
    // last two characters have no glyph of their own and fall back to 0, the same glyph as 'A'.
    const Case cases[] = {{u'A', 0},     {u'Z', 25}, {u'a', 26}, {u'z', 51},  {u'0', 52},
                          {u'9', 61},    {u'!', 62}, {u'@', 63}, {u'/', 91},  {u' ', 92},
                          {193, 93},     {192, 94},  {223, 148}, {255, 147},  {0xFFF0, 149},
                          {0xFFF4, 153}, {191, 250}, {161, 251}, {0x263A, 0}, {u'~', 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GlyphOfCharacter(c.wc), c.usGlyph) << int(c.wc);
    }
}

TEST_F(FontTest, TwentySixthFontIsRefusedAndTheFirstIsCurrent)
{
    EXPECT_EQ(GetCurrentFont(), 0);
    // SetUp already took slot 0, so this fills slots 1 to MAX_FONTS - 1. Each load returns its
    // slot number, and none of them changes the current font.
    for (int i = 1; i < MAX_FONTS; ++i)
    {
        EXPECT_EQ(LoadFont("font.dvg"), i);
    }
    EXPECT_EQ(LoadFont("font.dvg"), -1);
    EXPECT_EQ(GetCurrentFont(), 0);
    EXPECT_EQ(LoadFont("missing.dvg"), -1);
}

TEST_F(FontTest, MeasuresSumTheAdvances)
{
    // Ten glyph rows plus the one-row offset make 11.
    EXPECT_EQ(GetFontHeight(m_iFont), 11);
    EXPECT_EQ(StringPixelWidth(u"AAi", m_iFont), 23);
    EXPECT_EQ(StringPixelWidth(u"", m_iFont), 0);
    EXPECT_EQ(StringPixelWidth(nullptr, m_iFont), 0);
    // Nothing is loaded as font 7, so the width is 0 and not an error.
    EXPECT_EQ(StringPixelWidth(u"AB", 7), 0);
    // The count is a limit in characters: two of "AiA" give 8 + 7 = 15, while a count beyond the
    // end measures all 23.
    EXPECT_EQ(SubstringPixelWidth(u"AiA", 2, m_iFont), 15);
    EXPECT_EQ(SubstringPixelWidth(u"AiA", 100, m_iFont), 23);
    // The limit applies to the formatted text "1234x", of which "123" is measured: 3 * 8 = 24.
    EXPECT_EQ(FormattedStringWidth(m_iFont, 3, u"%d%s", 1234, u"x"), 24);
    EXPECT_EQ(FormattedStringWidth(m_iFont, 10, u""), 0);
}

TEST_F(FontTest, AlignmentCentresAndRightAlignsInTheBox)
{
    INT32 iX = 0, iY = 0;
    // "AAAi" is 31 wide, so 69 of the 100 columns are spare and the left edge lands at 35, half of
    // that rounded up. Vertically (20 - 11) / 2 gives 4.
    AlignTextCenter(0, 0, 100, 20, m_iFont, &iX, &iY, u"AAA%s", u"i");
    EXPECT_EQ(iX, 35);
    EXPECT_EQ(iY, 4);
    // The third argument is a width and not a right edge: 10 + 100 - 31 = 79.
    AlignTextRight(10, 7, 100, 10, m_iFont, &iX, &iY, u"AAAi");
    EXPECT_EQ(iX, 79);
    EXPECT_EQ(iY, 7); // (10 - 11) / 2 drops toward 0
}

TEST_F(FontTest, PrintTextDrawsGlyphsThroughTheFontPalette)
{
    PrintText(100, 50, u"A%dB", 7);
    EXPECT_TRUE(GlyphAt(0, 100, 50));
    EXPECT_TRUE(GlyphAt(GlyphOfCharacter(u'7'), 108, 50));
    EXPECT_TRUE(GlyphAt(1, 116, 50));
    // Column 107 is the blank last column of the first 'A', and row 50 lies above the glyph box.
    // Both must keep the old pixel.
    EXPECT_EQ(m_host.Pixel(107, 51), 0);
    EXPECT_EQ(m_host.Pixel(100, 50), 0);
    // Three glyphs with 7 drawn columns and 10 rows each: 210 pixels, and nothing else may be
    // touched.
    EXPECT_EQ(m_host.CountNot(0), 3 * 7 * 10);

    m_host.Fill(0);
    PrintText(0, 0, u"\u263A");
    EXPECT_TRUE(GlyphAt(0, 0, 0));
}

TEST_F(FontTest, PrintTextColoredUsesTheCurrentColours)
{
    // Coloured printing ignores the font's palette: ink takes the foreground, index 1 the shadow
    // and index 0 the background. With no background set, column 7 stays as it was.
    SetFontForeground(10);
    SetFontShadow(20);
    PrintTextColored(0, 0, u"AB");
    EXPECT_EQ(m_host.Pixel(0, 1), PaletteColour(10));
    EXPECT_EQ(m_host.Pixel(6, 1), PaletteColour(20));
    EXPECT_EQ(m_host.Pixel(7, 1), 0);
    EXPECT_EQ(m_host.Pixel(8, 1), PaletteColour(10));

    SetFontBackground(30);
    // A shadow of 0 leaves column 6 unpainted even though the background now fills column 7.
    // Printing at row 20 keeps clear of the first text, which covers rows 1 to 10.
    SetFontShadow(0);
    PrintTextColored(0, 20, u"A");
    EXPECT_EQ(m_host.Pixel(0, 21), PaletteColour(10));
    EXPECT_EQ(m_host.Pixel(6, 21), 0);
    EXPECT_EQ(m_host.Pixel(7, 21), PaletteColour(30));
    FontSettings settings = GetFontSettings();
    EXPECT_EQ(settings.ubForegroundIndex, 10);
    EXPECT_EQ(settings.ubBackgroundIndex, 30);
}

TEST_F(FontTest, ShadowFromABlackEntryIsStillDrawn)
{
    // Zero means no shadow, so a black palette entry has to become 1 to be drawn at all. Only
    // index 0 itself gives 0.
    EXPECT_EQ(SetFontShadow(BLACK_INDEX), 1);
    EXPECT_EQ(SetFontShadow(0), 0);
    EXPECT_EQ(SetFontShadow(20), PaletteColour(20));
    // No font is loaded in slot 30, so there is no palette to look the index up in and the
    // previous shadow stays.
    SetFont(30);
    EXPECT_EQ(SetFontShadow(BLACK_INDEX), PaletteColour(20));
    SetFontShadowRGB(0, 0, 255);
    EXPECT_EQ(GetFontSettings().usShadow, 0x001F);
}

TEST_F(FontTest, WrappedTextContinuesAtTheStartingX)
{
    SetFontDestination(FRAME_BUFFER, 0, 0, 100, 480, true);
    PrintText(10, 0, u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD");
    // Eleven glyphs fit from 10 to 98; the twelfth would cross 100.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(GlyphAt(static_cast<UINT16>(i), 10 + 8 * i, 0)) << i;
    // Lines are 11 rows apart and hold 11 glyphs each, so 30 characters make rows of 11, 11 and 8.
    // A new line starts at 10, where printing began, and not at the clip's left edge 0.
    EXPECT_TRUE(GlyphAt(11, 10, 11));
    EXPECT_TRUE(GlyphAt(21, 10 + 8 * 10, 11));
    EXPECT_TRUE(GlyphAt(22, 10, 22));
    for (int y = 0; y < 480; ++y)
        for (int x = 100; x < 640; ++x)
            ASSERT_EQ(m_host.Pixel(x, y), 0);
}

TEST_F(FontTest, TextIsClippedToTheTextClipAndToTheSurface)
{
    SetFontDestination(FRAME_BUFFER, 3, 0, 12, 6, false);
    PrintText(0, 0, u"AA");
    // Right and bottom are exclusive. The first glyph keeps columns 3 to 6, the second columns 8
    // to 11, and rows 1 to 5 remain: 8 * 5 = 40 pixels.
    EXPECT_EQ(m_host.CountNot(0), (6 - 3 + 1 + 4) * 5);
    EXPECT_EQ(m_host.Pixel(2, 1), 0);
    EXPECT_EQ(m_host.Pixel(3, 1), GlyphColour(0));
    EXPECT_EQ(m_host.Pixel(11, 5), GlyphColour(0));
    EXPECT_EQ(m_host.Pixel(12, 5), 0);

    // The clip is far larger than this 10 x 5 surface, so the surface's own size has to bound the
    // drawing. Pixel (9, 4) is its last corner.
    INT32 iSmall = AddEmptySurface(10, 5, 16);
    SetFontDestination(iSmall, -100, -100, 1000, 1000, false);
    PrintText(5, 0, u"AAAA");
    EXPECT_EQ(SurfacePixel(iSmall, 5, 1), GlyphColour(0));
    EXPECT_EQ(SurfacePixel(iSmall, 9, 4), GlyphColour(0));
}

TEST_F(FontTest, NothingIsPrintedWithoutADestinationOrFont)
{
    SetFontDestination(NO_SURFACE, 0, 0, 640, 480, false);
    PrintText(0, 0, u"A");
    // Text is not drawn into an 8-bit surface.
    SetFontDestination(AddEmptySurface(16, 16, 8), 0, 0, 640, 480, false);
    PrintText(0, 0, u"A");
    SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, false);
    SetFont(-1);
    PrintText(0, 0, u"A");
    // Slot 24 is empty, as only font 0 is loaded.
    SetFont(24);
    PrintTextColored(0, 0, u"A");
    EXPECT_EQ(m_host.CountNot(0), 0);
}

TEST_F(FontTest, PrintTextAndInvalidateReportsTheFirstLineBox)
{
    m_host.ClearDirty();
    PrintTextAndInvalidate(20, 30, u"AiA");
    ASSERT_FALSE(m_host.Dirty().empty());
    const fixtures::DirtyRect& rect = m_host.Dirty().back();
    EXPECT_EQ(rect.iLeft, 20);
    EXPECT_EQ(rect.iTop, 30);
    // 20 + 23 columns and 30 + 11 rows, both edges exclusive.
    EXPECT_EQ(rect.iRight, 43);
    EXPECT_EQ(rect.iBottom, 41);
    EXPECT_EQ(rect.uiFlags, 1u);
}

TEST_F(FontTest, PrintingToABufferUsesTheGivenFontAndTheTextClip)
{
    std::vector<UINT16> buffer(32 * 16, 0);
    SetFontDestination(NO_SURFACE, 0, 0, 12, 16, false);
    // The pitch is in bytes: 64 bytes are the 32 pixels that the indexes below multiply by. The
    // clip still applies without a destination, so 'B' at column 8 is cut from column 12 on.
    PrintTextToBuffer(reinterpret_cast<UINT8*>(buffer.data()), 64, m_iFont, 0, 0, u"AB");
    EXPECT_EQ(buffer[1 * 32 + 0], GlyphColour(0));
    EXPECT_EQ(buffer[1 * 32 + 8], GlyphColour(1));
    EXPECT_EQ(buffer[1 * 32 + 12], 0);
    SetFontForeground(9);
    PrintTextColoredToBuffer(reinterpret_cast<UINT8*>(buffer.data()), 64, m_iFont, 0, 0, u"A");
    EXPECT_EQ(buffer[1 * 32 + 0], PaletteColour(9));
    EXPECT_EQ(m_host.CountNot(0), 0);
}

TEST_F(FontTest, SavedSettingsComeBackWhole)
{
    SetFontForeground(10);
    SetFontDestination(FRAME_BUFFER, 1, 2, 3, 4, true);
    SaveFontSettings();
    SetFontForeground(11);
    SetFontDestination(NO_SURFACE, 0, 0, 0, 0, false);
    SetFont(3);
    RestoreFontSettings();
    FontSettings settings = GetFontSettings();
    EXPECT_EQ(settings.iCurrentFont, 0);
    EXPECT_EQ(settings.iDestination, FRAME_BUFFER);
    EXPECT_EQ(settings.clip.iRight, 3);
    EXPECT_TRUE(settings.fWrap);
    EXPECT_EQ(settings.ubForegroundIndex, 10);
}

TEST_F(FontTest, ASetPaletteIsUsedAndStaysTheCallers)
{
    // Static, because the font still points at this array when TearDown runs, after the test body
    // has returned.
    static UINT16 palette[256];
    for (UINT16& entry : palette)
        entry = 0x4242;
    UINT16* pOwn = GetFontPalette(m_iFont);
    SetFontPalette(m_iFont, palette);
    EXPECT_EQ(GetFontPalette(m_iFont), palette);
    PrintText(0, 0, u"A");
    EXPECT_EQ(m_host.Pixel(0, 1), 0x4242);
    EXPECT_NE(pOwn, nullptr);
    // FreeFonts in TearDown must free the font's own palette, not this one.
}

TEST_F(FontTest, OverlongTextIsCutAt511Characters)
{
    std::u16string text(700, u'A');
    SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, true);
    PrintText(0, 0, u"%s", text.c_str());
    // The limit of 1000 is above the 700 characters given, so it is the formatted text itself that
    // ends at 511.
    EXPECT_EQ(FormattedStringWidth(m_iFont, 1000, u"%s", text.c_str()), 511 * 8);
}

TEST_F(FontTest, TextPastItsBoxsRightOrBottomIsCountedOncePerPrint)
{
    // A glyph's box is 8 x 10, one row below the print position: six
    // columns of ink, one of shadow, one blank.
    struct Case
    {
        const char16_t* zText;
        INT32 iX, iY;
        ClipRect box;
        UINT32 uiCounted;
    };
    const Case cases[] = {
        {u"AA", 0, 0, {0, 0, 16, 11}, 0},   // exactly inside
        {u"AA", 0, 0, {0, 0, 15, 11}, 0},   // only the blank column past the right
        {u"AA", 0, 0, {0, 0, 14, 11}, 1},   // the shadow past the right
        {u"AA", 0, 0, {0, 0, 16, 10}, 1},   // one row past the bottom
        {u"AAAA", 0, 0, {0, 0, 8, 5}, 1},   // many glyphs out: one print
        {u"AA", -4, -4, {0, 0, 16, 11}, 0}, // left and top are not checked
    };
    for (const Case& c : cases)
    {
        // The count and the reports add up across prints, so each case starts from zero.
        ClearTextOverflows();
        SetFontDestination(FRAME_BUFFER, c.box.iLeft, c.box.iTop, c.box.iRight, c.box.iBottom,
                           false);
        PrintText(c.iX, c.iY, c.zText);
        EXPECT_EQ(TextOverflowCount(), c.uiCounted)
            << c.box.iRight << "x" << c.box.iBottom << " at " << c.iX << "," << c.iY;
        EXPECT_EQ(TextOverflowReports().size(), c.uiCounted);
    }
    // Printing into a buffer is checked against the text clip too.
    ClearTextOverflows();
    SetFontDestination(FRAME_BUFFER, 0, 0, 10, 20, false);
    std::vector<UINT16> buffer(64 * 32, 0);
    // The second glyph covers columns 8 to 14 and the clip ends at 10, so this print counts once.
    PrintTextToBuffer(reinterpret_cast<UINT8*>(buffer.data()), 128, m_iFont, 0, 0, u"AA");
    EXPECT_EQ(TextOverflowCount(), 1u);
    ASSERT_EQ(TextOverflowReports().size(), 1u);
    EXPECT_EQ(TextOverflowReports()[0], "\"AA\" at 0,0 in 0,0-10,20");
    // A scrolling text is not counted while counting is off.
    ClearTextOverflows();
    SetTextOverflowCounted(false);
    PrintTextToBuffer(reinterpret_cast<UINT8*>(buffer.data()), 128, m_iFont, 0, 0, u"AA");
    // The switch outlives the call, so it is turned back on here; the next print shows that
    // counting resumes.
    SetTextOverflowCounted(true);
    EXPECT_EQ(TextOverflowCount(), 0u);
    PrintTextToBuffer(reinterpret_cast<UINT8*>(buffer.data()), 128, m_iFont, 0, 0, u"AA");
    EXPECT_EQ(TextOverflowCount(), 1u);
    ClearTextOverflows();
    EXPECT_EQ(TextOverflowCount(), 0u);
}
