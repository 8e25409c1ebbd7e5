// The profession, race, attribute, skill and statistic pages: their texts
// filled from the game texts, the character rules' tables and the item
// database, the attribute values of the side column read back from the
// frame, the wheel scrolling the text, and the indexes the pages refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InfoDialogSupport.h"
#include "fixtures/Fixtures.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/GameplayDatabase.h"
#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/ProfRaceInfoDialog.h"
#include "ui/dialogs/StatInfoDialog.h"

namespace
{
using infotest::Colour;
using infotest::FrameIndex;
using uitest::GLYPH_WIDTH;

// Item 599, the closing item of profession 8, is the highest number the tests look up, so fewer
// records would not do.
constexpr size_t NAMED_ITEMS = 600;

// Gives the path at which a test must write an image for the game's table to find it. The table
// separates folders with backslashes, which are turned into forward slashes for the test's folder.
std::string DiskPath(INT32 iImage)
{
    std::string path = ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}

class CharacterInfoDialogsTest : public infotest::InfoDialogTest
{
  protected:
    // Points the detail font and the item database, both global, at test data. The old values are
    // saved first because TearDown has to put them back for the tests that follow.
    void SetUp() override
    {
        InfoDialogTest::SetUp();
        m_iSavedDetailFont = giGameFonts[FONT_OPT_DETAIL];
        giGameFonts[FONT_OPT_DETAIL] = m_iFont;
        const auto frames = [](std::vector<DvciFrameSource> f)
        { return WriteDvciFrames(fixtures::TestPalette(), f); };
        fixtures::WriteImageFile(
            m_dir, "Data/Dialogs/popup_race_profession.dvg",
            frames({fixtures::SolidFrame(8, 8, 22), fixtures::SolidFrame(16, 184, FrameIndex(1))}));
        // The icon frames are solid and take their colours from FrameIndex, so one pixel on the
        // screen tells which frame was drawn.
        std::vector<DvciFrameSource> icons;
        for (INT32 f = 0; f < 32; ++f)
            icons.push_back(fixtures::SolidFrame(20, 20, FrameIndex(f)));
        fixtures::WriteImageFile(m_dir, DiskPath(IMAGE_PROFESSION_ICONS), frames(icons));
        fixtures::WriteImageFile(m_dir, DiskPath(IMAGE_RACE_ICONS), frames(icons));
        // Items named after their numbers, for the starting equipment.
        m_pSavedDB = gpItemDB;
        m_uiSavedCount = gXStatus.uiItemsInDatabase;
        // The copy below writes no terminator; the empty records provide it after names such as
        // "Item599".
        m_named.assign(NAMED_ITEMS, ItemDBRecord{});
        for (size_t i = 0; i < NAMED_ITEMS; ++i)
        {
            const std::u16string name = W("Item" + std::to_string(i));
            std::copy(name.begin(), name.end(), m_named[i].zName);
        }
        // The global now points into m_named, so the vector must not grow or be reassigned until
        // TearDown has restored the old pointer.
        gpItemDB = m_named.data();
        gXStatus.uiItemsInDatabase = NAMED_ITEMS;
    }
    void TearDown() override
    {
        gpItemDB = m_pSavedDB;
        gXStatus.uiItemsInDatabase = m_uiSavedCount;
        giGameFonts[FONT_OPT_DETAIL] = m_iSavedDetailFont;
        InfoDialogTest::TearDown();
    }

    // Assigning the string may move its characters, so the pointer table is refreshed as well.
    // Call it before the dialog that shows the text is run.
    void SetText(INT32 iText, const std::u16string& text)
    {
        m_texts[static_cast<size_t>(iText)] = text;
        m_textPointers[static_cast<size_t>(iText)] = m_texts[static_cast<size_t>(iText)].data();
    }
    // Builds a heading line as the pages show it. An empty text leaves the colon and the space,
    // which is how a heading above a list looks.
    std::u16string H(INT32 iHeading, const std::u16string& text) const
    {
        return T(iHeading) + u": " + text;
    }
    static std::u16string Item(INT32 i) { return W("Item" + std::to_string(i)); }

    std::vector<ItemDBRecord> m_named;
    ItemDBRecord* m_pSavedDB = nullptr;
    UINT32 m_uiSavedCount = 0;
    INT32 m_iSavedDetailFont = -1;
};

// The heading and the body of an empty line the page adds: how the list holds them.
std::u16string Blank(const std::vector<std::u16string>& lines, size_t i)
{
    return i < lines.size() ? lines[i] : u"<none>";
}

TEST_F(CharacterInfoDialogsTest, AProfessionPageListsItsFiveSectionsFromTheTables)
{
    // Profession 3: abilities 4 and 12, special skill 17, skills 8, 15, 21, items
    // 110, 125, 157, 188, 247, and no closing line of its own.
    ProfessionInfoDialog dialog(3);
    Run(dialog);
    const std::vector<std::u16string> lines = Lines(dialog.Text);
    // The blank line is taken from the page itself, so its exact content need not be known here.
    // It must then recur at each later gap.
    const std::u16string blank = Blank(lines, 1);
    // The numbers follow from the tables: description 691 + 3 = 694, abilities 808 + 4 and 808 +
    // 12, special skill 738 + 17 = 755, skills 738 + 8, 15 and 21. The list ends with the last
    // item, which shows that no closing line was added.
    const std::vector<std::u16string> expected = {
        H(339, T(694)), blank,       H(333, u""), T(812),    T(820),   blank, H(334, T(755)),
        blank,          H(335, u""), T(746),      T(753),    T(759),   blank, H(336, u""),
        Item(110),      Item(125),   Item(157),   Item(188), Item(247)};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(dialog.iTitle, 679);
    EXPECT_EQ(dialog.iIconFrame, 2);
}

TEST_F(CharacterInfoDialogsTest, ProfessionsWithAClosingLineAddItsItems)
{
    // The default text has no placeholders, so the two item names could not show up in it.
    // Professions 8 and 9 close with one item and print just its name.
    SetText(337, u"%s or %s");
    struct Case
    {
        UINT32 uiProfession;
        std::u16string last;
    };
    const std::vector<Case> cases = {{0, Item(18) + u" or " + Item(7)},
                                     {10, Item(22) + u" or " + Item(82)},
                                     {8, Item(599)},
                                     {9, Item(324)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiProfession);
        ProfessionInfoDialog dialog(c.uiProfession);
        Run(dialog);
        const std::vector<std::u16string> lines = Lines(dialog.Text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
    }
}

TEST_F(CharacterInfoDialogsTest, ARacePageListsItsAbilitiesOrSaysItHasNone)
{
    {
        RaceInfoDialog dialog(5);
        Run(dialog);
        const std::vector<std::u16string> lines = Lines(dialog.Text);
        // Description, blank line, heading and five abilities make eight. The abilities are
        // expected in the order given, which is not sorted by number.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0], H(339, T(665)));
        EXPECT_EQ(lines[2], H(333, u""));
        EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 3, lines.end()),
                  (std::vector<std::u16string>{T(830), T(834), T(831), T(833), T(832)}));
    }
    // The first dialog ended with its block, so one dialog exists at a time. For a race without
    // abilities, text 340 takes the place of the list.
    RaceInfoDialog none(0);
    Run(none);
    const std::vector<std::u16string> lines = Lines(none.Text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], T(340));
}

TEST_F(CharacterInfoDialogsTest, TheAttributeColumnShowsValuesForPlayableRacesOnly)
{
    // A value is drawn right-aligned in its 22-pixel field: ink just left of the field's end.
    const auto valueInk = [this](const CDialog& d, INT32 iRow)
    {
        // Rows are 14 pixels apart from y + 55. The scan covers 12 rows of the field from x + 133
        // to x + 154, and a single pixel that differs from the window colour counts as ink.
        const INT32 y = d.y + 55 + 14 * iRow;
        for (INT32 x = d.x + 133; x < d.x + 155; ++x)
            for (INT32 dy = 0; dy < 12; ++dy)
                if (m_host.Pixel(x, y + dy) != Colour(infotest::WINDOW_INDEX))
                    return true;
        return false;
    };
    RaceInfoDialog playable(2);
    Run(playable);
    for (INT32 a = 0; a < 7; ++a)
        EXPECT_TRUE(valueInk(playable, a)) << a;
    EXPECT_EQ(playable.aiAttributes[0], INT32(gRaceBaseAttributes[2][0]));
    playable.Release();
    // Wiped after the release, so that the values of the playable race cannot be taken for those
    // of the next page.
    m_host.Fill(uitest::BACKGROUND);

    RaceInfoDialog other(12);
    Run(other);
    for (INT32 a = 0; a < 7; ++a)
        EXPECT_FALSE(valueInk(other, a)) << a;
    // The names stand beside the empty values, and the icon of the race's frame at (13, 13).
    EXPECT_TRUE(GlyphOnWindow(other.x + 16, other.y + 55 + 1) ||
                GlyphAt(other.x + 16, other.y + 56));
    EXPECT_EQ(m_host.Pixel(other.x + 14, other.y + 14), Colour(FrameIndex(24)));
}

TEST_F(CharacterInfoDialogsTest, TheWheelScrollsTheTextBothWaysAndTheBarFollows)
{
    // These are the fifteen profession descriptions; profession 0 shows the first of them, 691.
    for (INT32 i = 691; i < 706; ++i)
        SetText(i, u"a long description that wraps over many lines of the narrow text list "
                   u"so that the page has more to show than fits in its window at once");
    // The fill texture that covers the text before it is drawn again.
    m_dir.WriteFile(DiskPath(438), WritePcx(fixtures::TestPalette(), 640, 480,
                                            std::vector<UINT8>(640u * 480u, 23)));
    ProfessionInfoDialog dialog(0);
    Run(dialog);
    // The wrapped text must be taller than the 184 pixels of its window, or there would be nothing
    // to scroll and the checks below would mean little.
    ASSERT_GT(dialog.Text.GetTextHeight() * dialog.Text.GetLineHeight(), 184);
    EXPECT_EQ(dialog.ScrollBar.iTop, 0);
    // The wheel's signed distance travels in the high word: -240 becomes 0xFF10 and then
    // 0xFF100000. The cast through UINT16 drops the sign bits above it before the shift. Two
    // notches back move the text down by two lines.
    Queue(MOUSE_WHEEL, dialog.x + 200, dialog.y + 100,
          static_cast<UINT32>(static_cast<UINT16>(-2 * 120)) << 16);
    Run(dialog);
    EXPECT_EQ(dialog.ScrollBar.iTop, 2);
    // The list keeps its position as an item and a line within it. The test checks their sum and
    // leaves open how the two share it.
    EXPECT_EQ(dialog.Text.iTopLine + dialog.Text.iTopItem, 2);
    // One notch forward takes back one of the two lines.
    Queue(MOUSE_WHEEL, dialog.x + 200, dialog.y + 100, static_cast<UINT32>(120) << 16);
    Run(dialog);
    EXPECT_EQ(dialog.ScrollBar.iTop, 1);
}

TEST_F(CharacterInfoDialogsTest, ASkillPageNamesItsGoverningAttributesAndTheNotesSet)
{
    // Text 345 needs a placeholder for the number, which the default text lacks. With it the third
    // note reads "Bonus 25".
    SetText(345, u"Bonus %d");
    struct Case
    {
        UINT32 uiSkill;
        // In the order of the constructor's flags, which is also the order in which the notes
        // appear: 343, 344 and 345, with a blank line before each.
        bool afNotes[3];
        std::vector<std::u16string> tail; // after the description and its blank line
        INT32 iDescription;
    };
    // Skill 5 is governed by attributes 0 and 4, skill 14 by 4 and 5 and skill 10 by 4 and
    // 1; skills 10 and 14 have their descriptions in the rotated order.
    const std::vector<Case> cases = {
        {5, {false, false, false}, {H(342, u""), T(628), T(632)}, 1660},
        {14, {false, false, true}, {H(342, u""), T(632), T(633), u"<blank>", u"Bonus 25"}, 1665},
        {10,
         {true, true, false},
         {H(342, u""), T(632), T(629), u"<blank>", T(343), u"<blank>", T(344)},
         1666},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiSkill);
        SkillInfoDialog dialog(c.uiSkill, c.afNotes[0], c.afNotes[1], c.afNotes[2]);
        Run(dialog);
        std::vector<std::u16string> lines = Lines(dialog.Text);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], H(341, T(c.iDescription)));
        const std::u16string blank = lines[1];
        std::vector<std::u16string> tail(lines.begin() + 2, lines.end());
        // Blank lines become a marker, so that the table above can name them without knowing their
        // content.
        for (std::u16string& line : tail)
            if (line == blank)
                line = u"<blank>";
        EXPECT_EQ(tail, c.tail);
        EXPECT_EQ(dialog.iTitle, static_cast<INT32>(738 + c.uiSkill));
    }
    // A skill governed by one attribute names it once.
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        if (gSkillTable[s].iAttributeA == gSkillTable[s].iAttributeB)
        {
            SkillInfoDialog dialog(s, false, false, false);
            Run(dialog);
            // Description, blank line, heading and one attribute make four lines; naming the
            // attribute twice would make five.
            EXPECT_EQ(Lines(dialog.Text).size(), 4u) << s;
        }
}

TEST_F(CharacterInfoDialogsTest, AttributeAndStatisticPagesShowTheirTitleAndDescription)
{
    AttributeInfoDialog attribute(3);
    Run(attribute);
    EXPECT_EQ(Lines(attribute.Text).front(), H(341, T(1699)));
    EXPECT_EQ(attribute.iTitle, 631);
    // The title "Text 631" is centred in the 274-pixel field from x + 14.
    const INT32 iTitleX = attribute.x + 14 + (274 - 8 * GLYPH_WIDTH) / 2;
    EXPECT_NE(m_host.Pixel(iTitleX, attribute.y + 17), Colour(infotest::WINDOW_INDEX));
    EXPECT_EQ(m_host.Pixel(iTitleX - 1, attribute.y + 17), Colour(infotest::WINDOW_INDEX));
    StatisticInfoDialog statistic(4);
    Run(statistic);
    EXPECT_EQ(Lines(statistic.Text).front(), H(341, T(1707)));
    EXPECT_EQ(statistic.iTitle, 1712);
}

TEST_F(CharacterInfoDialogsTest, IndexesBeyondTheTablesAreRefused)
{
    // The constructors themselves refuse the index, so no dialog has to be run. Profession 15 is
    // the first past the fifteen descriptions, and attribute 7 the first past the seven rows of
    // the side column.
    EXPECT_THROW(ProfessionInfoDialog(15), fixtures::AssertionFailure);
    EXPECT_THROW(RaceInfoDialog(16), fixtures::AssertionFailure);
    EXPECT_THROW(AttributeInfoDialog(7), fixtures::AssertionFailure);
    EXPECT_THROW(SkillInfoDialog(41, false, false, false), fixtures::AssertionFailure);
    // Statistics 5 and 6 have no texts of their own.
    EXPECT_THROW(StatisticInfoDialog(5), fixtures::AssertionFailure);
    // The highest statistic that is accepted, right below the refused 5.
    EXPECT_NO_THROW(StatisticInfoDialog(4));
}

TEST_F(CharacterInfoDialogsTest, OkEscAndARightClickClose)
{
    RaceInfoDialog ok(1);
    Run(ok);
    ClickIn(ok, ok.OkButton.GetX() + 3, ok.OkButton.GetY() + 3);
    EXPECT_FALSE(ok.fOpen);
    SkillInfoDialog esc(2, false, false, false);
    Run(esc);
    // The key waits in the input queue until the next Run handles it, and that Run returns false
    // because the dialog has closed.
    Key(infotest::KEY_ESCAPE);
    EXPECT_FALSE(Run(esc));
    ProfessionInfoDialog right(4);
    Run(right);
    // The last argument makes it a right click. It lands in the page, away from any need to hit
    // the OK button.
    ClickIn(right, right.x + 100, right.y + 100, true);
    EXPECT_FALSE(right.fOpen);
}
} // namespace
