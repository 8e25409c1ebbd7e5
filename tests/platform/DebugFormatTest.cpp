/*
 * Pins down printf-style formatting into shared buffers, strings and bounded arrays, and the debug
 * lines that reach a sink. DEBUG_MSG and DebugMessage send tagged text to the listening sink,
 * which CapturedDebugOutput records here; with the sink detached nothing is sent, and the macro
 * does not even evaluate its argument. The string formatters take a va_list, so two small variadic
 * wrappers let the tests call them with plain arguments. The expected strings fix exact padding,
 * rounding and character conversion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/Fixtures.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"

TEST(FormatStringTest, RingOfEightBuffers)
{
    const char* first = FormatString("%d", 1);
    EXPECT_STREQ(first, "1");
    for (int i = 2; i <= 8; ++i)
        EXPECT_NE(FormatString("%d", i), first);
    // Returned pointers are borrowed from the ring. The ninth call overwrites the text of the
    // first, so a result that must outlive seven further calls has to be copied.
    const char* ninth = FormatString("%s", "ninth");
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(first, "ninth");
}

TEST(FormatStringTest, LongTextIsCutTo511Characters)
{
    std::string text(600, 'x');
    const char* result = FormatString("%s", text.c_str());
    EXPECT_EQ(std::strlen(result), 511u);
}

TEST(DebugMessageTest, TagsTheLineWithFileAndLine)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Code\\Game\\Levels.cpp", "Loading level... [Levels.cpp/421]\n"},
        {"/src/game/Levels.cpp", "Loading level... [Levels.cpp/421]\n"},
        {"Levels.cpp", "Loading level... [Levels.cpp/421]\n"},
        {"Makefile", "Loading level... [Makefile/421]\n"},
    };
    for (const Case& c : cases)
    {
        fixtures::CapturedDebugOutput output;
        DebugMessage("Loading level...", 421, c.path);
        ASSERT_EQ(output.Lines().size(), 1u);
        EXPECT_EQ(output.Lines()[0], c.expected) << c.path;
    }
}

// At 511 characters the line is already full, so the tag and its newline are dropped and the text
// arrives whole.
TEST(DebugMessageTest, LongTextLosesItsTag)
{
    fixtures::CapturedDebugOutput output;
    std::string text(511, 'a');
    DebugMessage(text.c_str(), 7, "x.cpp");
    ASSERT_EQ(output.Lines().size(), 1u);
    EXPECT_EQ(output.Lines()[0], text);
}

namespace
{
// Counts how often a debug line's text is built.
const char* CountedText(int* pCount)
{
    ++*pCount;
    return "counted";
}
} // namespace

TEST(DebugMessageTest, NothingIsFormattedOrSentWhileNoSinkListens)
{
    fixtures::CapturedDebugOutput output;
    int iBuilt = 0;
    DEBUG_MSG(CountedText(&iBuilt));
    EXPECT_EQ(iBuilt, 1);
    ASSERT_EQ(output.Lines().size(), 1u);
    EXPECT_TRUE(DebugOutputListened());

    DetachDebugOutputSink();
    EXPECT_FALSE(DebugOutputListened());
    DEBUG_MSG(CountedText(&iBuilt));
    DebugMessage("direct", 1, "x.cpp");
    EXPECT_EQ(iBuilt, 1) << "the text of an unheard line is never built";
    // A line in an if without braces and in a void return still reads as one statement.
    if (iBuilt == 1)
        DEBUG_MSG(CountedText(&iBuilt));
    else
        ADD_FAILURE();
    EXPECT_EQ(iBuilt, 1);

    SetDebugOutputSink(nullptr, nullptr);
    EXPECT_TRUE(DebugOutputListened()) << "null brings the default sink back";
    fixtures::CapturedDebugOutput again;
    DEBUG_MSG(CountedText(&iBuilt));
    EXPECT_EQ(iBuilt, 2);
    ASSERT_EQ(again.Lines().size(), 1u);
    EXPECT_EQ(output.Lines().size(), 1u) << "nothing reached the first sink while detached";
}

namespace
{
// A va_list carries no types, so each argument must match its conversion in the format.
std::string Narrow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatToStringV(format, args);
    va_end(args);
    return out;
}

std::u16string Wide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out = FormatToWideStringV(format, args);
    va_end(args);
    return out;
}
} // namespace

TEST(FormatterTest, NarrowConversions)
{
    struct Case
    {
        std::string actual;
        const char* expected;
    };
    // Under %hd, 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and under %hhu 257 keeps 1.
    // The width in %05d counts the sign, giving -0042. A star takes its number from the argument
    // before the value, and an unknown or unfinished conversion is copied as it stands.
    const Case cases[] = {
        {Narrow("%d|%5d|%-5d|%05d", 42, 42, 42, -42), "42|   42|42   |-0042"},
        {Narrow("%u %x %X %#x %o", 4294967295u, 255u, 255u, 255u, 8u), "4294967295 ff FF 0xff 10"},
        {Narrow("%+d % d %.3d", 5, 5, 5), "+5  5 005"},
        {Narrow("%lld %I64d %zu", -9000000000ll, 9000000000ll, static_cast<size_t>(7)),
         "-9000000000 9000000000 7"},
        {Narrow("%hd %hhu", 70000, 257), "4464 1"},
        {Narrow("%.2f %8.3f %-8.1f| %e", 3.14159, -2.5, 1.25, 1000.0),
         "3.14   -2.500 1.2     | 1.000000e+03"},
        {Narrow("%05.1f", -1.5), "-01.5"},
        {Narrow("%s|%10s|%-10s|%.3s", "abc", "abc", "abc", "abcdef"),
         "abc|       abc|abc       |abc"},
        {Narrow("%S and %ls", u"wide", u"\u00e9t\u00e9"), "wide and \xc3\xa9t\xc3\xa9"},
        {Narrow("%c%c%%", 'o', 'k'), "ok%"},
        {Narrow("%*d|%-*d|%.*s", 4, 1, 3, 2, 2, "xyz"), "   1|2  |xy"},
        {Narrow("%s", static_cast<const char*>(nullptr)), "(null)"},
        {Narrow("%q"), "%q"},
        {Narrow("end %"), "end %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// In a wide format %s takes wide text and %S narrow text, the reverse of the narrow formatter,
// while %hs and %ls name the width outright. Narrow text is read as UTF-8, so the five bytes
// "caf\xc3\xa9" become four characters.
TEST(FormatterTest, WideConversionsSwapTheStringLetters)
{
    EXPECT_EQ(Wide(u"%s has %d gold", u"Ardent", 150), u"Ardent has 150 gold");
    EXPECT_EQ(Wide(u"%S/%hs/%ls", "narrow", "h", u"l"), u"narrow/h/l");
    EXPECT_EQ(Wide(u"%c%C", static_cast<int>(u'\u00e9'), 'x'), u"\u00e9x");
    EXPECT_EQ(Wide(u"%-6s|%6s", u"ab", u"cd"), u"ab    |    cd");
    EXPECT_EQ(Wide(u"%S", "caf\xc3\xa9"), u"caf\u00e9");
    EXPECT_EQ(Wide(u"%.1f%%", 99.95), u"100.0%");
}

// The result is the length of the full text, not of what was stored: 10 for a buffer that keeps 7
// characters. A result not below the buffer size therefore means the text was cut, and a null
// buffer of size 0 only measures.
TEST(FormatterTest, BoundedOutputIsCutAndTerminated)
{
    char buffer[8];
    EXPECT_EQ(FormatText(buffer, sizeof(buffer), "%s", "0123456789"), 10u);
    EXPECT_STREQ(buffer, "0123456");
    char16_t wide[4];
    EXPECT_EQ(FormatWideText(wide, 4, u"%d", 123456), 6u);
    EXPECT_EQ(std::u16string(wide), u"123");
    EXPECT_EQ(FormatText(nullptr, 0, "%d", 12), 2u);
}
