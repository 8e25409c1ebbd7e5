// The credits: the kinds of line a credits file holds, as read from files
// the tests write (byte-order sign, CR LF, comments, lines too long for the
// buffer, a last line without its line feed), measured in two fonts of
// different glyph widths so that the font of each kind shows; and the
// screen's scroll over them on the fake clock until the last line has left.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/PlainVideoHost.h"
#include "game/Gameloop.h"
#include "platform/Blitters.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/ImageWriters.h"
#include "platform/Input.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "screens/Credits.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Every glyph of the heading font is 9 pixels wide, of the normal font 5.
constexpr int HEADING_GLYPH = 9;
constexpr int NORMAL_GLYPH = 5;
constexpr int FONT_ROWS = 10;
constexpr UINT32 CREDITS_BACKGROUND = 233;
constexpr UINT16 BACKGROUND = 0x1234;

std::vector<UINT8> FontFile(int iGlyphWidth)
{
    std::vector<DvciFrameSource> glyphs;
    for (int g = 0; g < GLYPH_TABLE_SIZE; ++g)
        glyphs.push_back(fixtures::SolidFrame(static_cast<UINT16>(iGlyphWidth), FONT_ROWS, 40));
    return WriteDvciFrames(fixtures::TestPalette(), glyphs);
}

// UTF-16LE with a byte-order sign, as the credits file is stored.
std::vector<UINT8> Utf16(const std::u16string& text)
{
    std::vector<UINT8> bytes = {0xFF, 0xFE};
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<UINT8>(c & 0xFF));
        bytes.push_back(static_cast<UINT8>(c >> 8));
    }
    return bytes;
}

class CreditsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        fixtures::WriteImageFile(m_dir, "heading.dvg", FontFile(HEADING_GLYPH));
        fixtures::WriteImageFile(m_dir, "normal.dvg", FontFile(NORMAL_GLYPH));
        const char* zBackground =
            ImageTableFile(ImageTableRow(CREDITS_BACKGROUND).uiFirstFile).zPath;
        fixtures::WriteImageFile(
            m_dir, zBackground,
            WriteDvciRgbPicture(
                SCREEN_WIDTH, SCREEN_HEIGHT,
                std::vector<UINT16>(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, BACKGROUND)));
        ClipRect clip{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        SetClipRect(&clip);
        ASSERT_TRUE(InitializeVideoObjects());
        ASSERT_TRUE(InitializeVideoSurfaces());
        GlyphTable* pTable = BuildGlyphTable();
        ASSERT_TRUE(InitializeFonts(pTable, 8));
        delete pTable;
        m_iSavedTitle = giGameFonts[FONT_OPT_TITLE];
        m_iSavedDetail = giGameFonts[FONT_OPT_DETAIL];
        giGameFonts[FONT_OPT_TITLE] = LoadFont("heading.dvg");
        giGameFonts[FONT_OPT_DETAIL] = LoadFont("normal.dvg");
        ASSERT_GE(giGameFonts[FONT_OPT_TITLE], 0);
        ASSERT_GE(giGameFonts[FONT_OPT_DETAIL], 0);
        InitializeInput();
        SetApplicationActive(true);
        StartClock();
        InitRegionManager();
        gfExitCurrentScreen = false;
    }
    void TearDown() override
    {
        gfExitCurrentScreen = false;
        ShutdownRegionManager();
        StopClock();
        SetApplicationActive(false);
        ShutdownInput();
        giGameFonts[FONT_OPT_TITLE] = m_iSavedTitle;
        giGameFonts[FONT_OPT_DETAIL] = m_iSavedDetail;
        FreeGlyphTable();
        FreeFonts();
        UnloadAllVideoObjects();
        ResetImageTable();
        ShutdownVideoSurfaces();
        ShutdownVideoObjects();
        SetGameDirectory(nullptr);
    }

    // The fake time moves on and the clock's timer runs.
    void Advance(UINT32 uiMilliseconds)
    {
        m_clock.Advance(uiMilliseconds);
        ClockTimerProc();
    }
    std::vector<CreditLine> Read(const std::u16string& text)
    {
        m_dir.WriteFile("credits.txt", Utf16(text));
        return ReadCreditLines("credits.txt");
    }
    void WriteCredits(const std::u16string& text)
    {
        m_dir.WriteFile("Data/Options/Credits.txt", Utf16(text));
    }

    fixtures::AssertionsThrow m_asserts;
    fixtures::FakeClock m_clock{2000};
    fixtures::TempDir m_dir;
    fixtures::PlainVideoHost m_host;
    INT32 m_iSavedTitle = -1;
    INT32 m_iSavedDetail = -1;
};

TEST_F(CreditsTest, EachKindOfLineKeepsItsTextWidthAndHeight)
{
    struct Case
    {
        std::u16string line;
        CreditKind kind;
        std::u16string text;
        std::u16string right;
        INT32 iWidth;
        INT32 iHeight;
    };
    const Case cases[] = {
        // A heading loses its "!" and is measured in the heading font.
        {u"!Cast", CreditKind::Heading, u"Cast", u"", 4 * HEADING_GLYPH, 25},
        // Two columns: the character before "&" and the one after it are
        // not shown; the left text is measured in the normal font.
        {u"Lead & Someone", CreditKind::TwoColumns, u"Lead", u"Someone", 4 * NORMAL_GLYPH, 20},
        {u"Ab&Cd", CreditKind::TwoColumns, u"A", u"d", NORMAL_GLYPH, 20},
        {u"&xRight", CreditKind::TwoColumns, u"", u"Right", 0, 20},
        {u"Left &", CreditKind::TwoColumns, u"Left", u"", 4 * NORMAL_GLYPH, 20},
        {u"Just one", CreditKind::Single, u"Just one", u"", 8 * NORMAL_GLYPH, 20},
        {u"", CreditKind::Blank, u"", u"", 0, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        CreditLine line;
        ASSERT_TRUE(MakeCreditLine(c.line, &line));
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.right, c.right);
        EXPECT_EQ(line.iWidth, c.iWidth);
        EXPECT_EQ(line.iHeight, c.iHeight);
    }
    CreditLine comment;
    EXPECT_FALSE(MakeCreditLine(u"* a comment & more", &comment));
}

TEST_F(CreditsTest, AFileKeepsItsLinesInOrderWithoutCommentsOrTheLastUnendedLine)
{
    const std::vector<CreditLine> lines =
        Read(u"* header comment\r\n!Team\r\nArt & Painter\n\n*another\nThanks\nno line feed");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, CreditKind::Heading);
    EXPECT_EQ(lines[0].text, u"Team"); // the carriage return is gone
    EXPECT_EQ(lines[1].kind, CreditKind::TwoColumns);
    EXPECT_EQ(lines[1].right, u"Painter");
    EXPECT_EQ(lines[2].kind, CreditKind::Blank);
    EXPECT_EQ(lines[3].text, u"Thanks");
}

TEST_F(CreditsTest, ALineTooLongForTheBufferIsDroppedWithItsRest)
{
    // 127 code units fill the buffer; the line's rest comes back from the
    // reader and must not become a line of its own.
    const std::u16string longLine = std::u16string(CREDITS_LINE_SIZE + 20, u'x') + u" & tail";
    std::vector<CreditLine> lines = Read(u"Before\n" + longLine + u"\nAfter\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"Before");
    EXPECT_EQ(lines[1].text, u"After");

    // One code unit less than the buffer is still a line.
    const std::u16string fits(CREDITS_LINE_SIZE - 2, u'y');
    lines = Read(fits + u"\nAfter\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, fits);
}

TEST_F(CreditsTest, AMissingFileGivesNoLines)
{
    EXPECT_TRUE(ReadCreditLines("absent.txt").empty());
    m_dir.WriteFile("empty.txt", std::vector<UINT8>{});
    EXPECT_TRUE(ReadCreditLines("empty.txt").empty());
}

TEST_F(CreditsTest, TheScreenScrollsAPixelEvery35MsAndEndsWhenTheLastLineHasLeft)
{
    // A heading (25) and two columns (20): 45 pixels in all.
    WriteCredits(u"!Heading\nAb & Cd\n");
    ASSERT_TRUE(CreditsScreenLoad());
    ASSERT_EQ(CreditsLines().size(), 2u);
    CreditsScreenHandle();
    EXPECT_EQ(CreditsTopY(), CREDITS_START_Y);
    Advance(3500); // a hundred steps
    CreditsScreenHandle();
    EXPECT_EQ(CreditsTopY(), CREDITS_START_Y - 100);
    EXPECT_FALSE(gfExitCurrentScreen);
    // The heading (7 glyphs of 9) is centred at 288..350 on row 379; the
    // left column ends at 310 and the right begins at 330 on row 404.
    const int iHeadingRow = CREDITS_START_Y - 100 + 2;
    const int iPairRow = iHeadingRow + 25;
    EXPECT_EQ(m_host.Pixel(287, iHeadingRow), BACKGROUND);
    EXPECT_NE(m_host.Pixel(288, iHeadingRow), BACKGROUND);
    EXPECT_NE(m_host.Pixel(350, iHeadingRow), BACKGROUND);
    EXPECT_EQ(m_host.Pixel(351, iHeadingRow), BACKGROUND);
    EXPECT_EQ(m_host.Pixel(299, iPairRow), BACKGROUND);
    EXPECT_NE(m_host.Pixel(300, iPairRow), BACKGROUND);
    EXPECT_NE(m_host.Pixel(309, iPairRow), BACKGROUND);
    EXPECT_EQ(m_host.Pixel(310, iPairRow), BACKGROUND);
    EXPECT_EQ(m_host.Pixel(329, iPairRow), BACKGROUND);
    EXPECT_NE(m_host.Pixel(330, iPairRow), BACKGROUND);
    EXPECT_NE(m_host.Pixel(339, iPairRow), BACKGROUND);
    EXPECT_EQ(m_host.Pixel(340, iPairRow), BACKGROUND);

    // The heading leaves once its last row is above the top: the next line
    // takes its place at the same y.
    Advance(CREDITS_STEP_MS * (CREDITS_START_Y - 100 + 25));
    CreditsScreenHandle();
    EXPECT_EQ(CreditsFirstLine(), 0u); // at y -25 its last row is still at the top
    Advance(CREDITS_STEP_MS);
    CreditsScreenHandle();
    EXPECT_EQ(CreditsFirstLine(), 1u);
    EXPECT_EQ(CreditsTopY(), -26 + 25);
    EXPECT_FALSE(gfExitCurrentScreen);
    Advance(CREDITS_STEP_MS * 19);
    CreditsScreenHandle();
    EXPECT_FALSE(gfExitCurrentScreen); // the line's last row at y 0
    Advance(CREDITS_STEP_MS);
    CreditsScreenHandle();
    EXPECT_TRUE(gfExitCurrentScreen);
    EXPECT_TRUE(CreditsScreenUnload(true));
    EXPECT_TRUE(CreditsLines().empty());
}

TEST_F(CreditsTest, AKeyEndsTheScreenAndNoFileEndsItAtOnce)
{
    WriteCredits(u"Line\n");
    ASSERT_TRUE(CreditsScreenLoad());
    CreditsScreenHandle();
    EXPECT_FALSE(gfExitCurrentScreen);
    QueueInputEvent(KEY_DOWN, 'A', 0);
    CreditsScreenHandle();
    EXPECT_TRUE(gfExitCurrentScreen);
    CreditsScreenUnload(true);

    gfExitCurrentScreen = false;
    std::filesystem::remove(std::filesystem::path(m_dir.Path()) / "Data/Options/Credits.txt");
    ASSERT_TRUE(CreditsScreenLoad());
    CreditsScreenHandle();
    EXPECT_TRUE(gfExitCurrentScreen);
    CreditsScreenUnload(true);
}
} // namespace
