// The readable sources of the demo data: the text table and the key file.

#include <gtest/gtest.h>

#include "demo/DemoTexts.h"

// Feeds short source texts to the demo's string-table and key-file parsers and checks the decoded
// result, or the line number in the error. Good input is compared whole; bad input must return
// false with a message that names the place.
TEST(DemoStrings, TextsFillTheirNumbersAndTheRestStayEmpty)
{
    std::vector<std::u16string> texts;
    std::string error;
    // The parser sees the two-character escapes \n and \\, while C3 A9 is the UTF-8 form of
    // U+00E9. The carriage return before a line feed must not reach the text.
    ASSERT_TRUE(ParseDemoStrings("# comment\n@count 4\n\n2\tTwo\\nlines \\\\ \xC3\xA9\r\n0\t\n",
                                 &texts, &error))
        << error;
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], u"");
    EXPECT_EQ(texts[1], u"");
    EXPECT_EQ(texts[2], u"Two\nlines \\ \u00E9");
    EXPECT_EQ(texts[3], u"");
}

TEST(DemoStrings, BadSourcesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* zSource;
        const char* zLine;
    };
    const Case cases[] = {
        {"1\tNo count first\n", "line 1"},           {"@count 2\n2\tOutside the table\n", "line 2"},
        {"@count 2\n1\tOnce\n1\tTwice\n", "line 3"}, {"@count 2\n1 no tab\n", "line 2"},
        {"@count 2\n1\tBad \\t escape\n", "line 2"}, {"@count 0\n", "line 1"},
        {"@count 2\n@count 3\n", "line 2"},          {"# only a comment\n", "no @count"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::u16string> texts;
        std::string error;
        EXPECT_FALSE(ParseDemoStrings(c.zSource, &texts, &error)) << c.zSource;
        // Searches for a fragment, so the wording around the line number may change freely.
        EXPECT_NE(error.find(c.zLine), std::string::npos) << c.zSource << " -> " << error;
    }
}

TEST(DemoKeyboard, LinesBecomeWideCharactersEndedByCarriageReturnAndFeed)
{
    std::vector<UINT8> bytes;
    std::string error;
    ASSERT_TRUE(BuildKeyboardIni("* keys\n12 F5 CTRL_DOWN\n", &bytes, &error)) << error;
    std::u16string text;
    // Joins byte pairs, low byte first: 2A 00 becomes U+002A, the asterisk.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    EXPECT_EQ(text, u"* keys\r\n12 F5 CTRL_DOWN\r\n");
}

TEST(DemoKeyboard, LineWithoutABindingIsRefused)
{
    for (const char* zSource : {"12 F13\n", "12 ab\n", "twelve F5\n"})
    {
        std::vector<UINT8> bytes;
        std::string error;
        EXPECT_FALSE(BuildKeyboardIni(zSource, &bytes, &error)) << zSource;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}
