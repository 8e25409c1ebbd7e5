/*
 * Checks the scrambled string table from raw bytes up to lookup by number. Most tests build an
 * image with BuildStringTableImage, change some bytes where a fault is wanted, write the image to
 * a temporary game directory and call LoadStringTable on it. The loader leaves its result in the
 * globals gppStringList and giStringListLen, which the tests read directly and the fixture
 * releases afterwards. Failing loads are seen as a thrown AssertionThrown, and the globals are
 * then checked to be empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameloopTestSupport.h"
#include "game/Strings.h"
#include "platform/Library.h"
#include "platform/LibraryWriter.h"

namespace
{
using gametest::AssertionThrown;

// The table lives in globals rather than in the fixture, so a test that loads one would pass it on
// to the next test if the destructor did not free it.
class StringTable : public ::testing::Test
{
  protected:
    // The destructor body runs before the members are destroyed, so the table is freed while the
    // game directory and the assertion handling still exist. It also runs after failed loads and
    // after an explicit FreeStringTable, so freeing an empty table has to work.
    ~StringTable() override { FreeStringTable(); }

    void WriteImage(const std::vector<UINT8>& image) { dir.WriteFile(PATH, image); }

    static constexpr const char* PATH = "Data\\Strings\\StringData.DAT";
    gametest::ThrowingFailures failures;
    gametest::GameDirectory dir;
};

TEST(StringScrambler, ScramblingTwiceGivesTheTextBack)
{
    std::u16string text = u"Schwert des Lichts \u00e9\u4e2d";
    std::u16string scrambled = text;
    // The length counts 16-bit units, not bytes, and leaves out the terminator.
    ScrambleText(scrambled.data(), static_cast<UINT32>(scrambled.size()));
    EXPECT_NE(scrambled, text);
    UnscrambleText(scrambled.data(), static_cast<UINT32>(scrambled.size()));
    EXPECT_EQ(scrambled, text);
}

TEST(StringScrambler, StoredFormHidesThePlainText)
{
    // The stored bytes must not contain the text's characters in the clear.
    std::vector<UINT8> image = BuildStringTableImage({u"AAAAAAAA"});
    // Four bytes hold the number of texts and four the length of the first text. Eight letters and
    // the terminator then make 9 units, or 18 bytes.
    ASSERT_EQ(image.size(), 4u + 4u + 18u);
    int iPlainUnits = 0;
    // The scan starts at byte 8, behind the count and the length, and steps by whole little-endian
    // units, so a plain letter would appear as 'A' followed by 0.
    for (size_t i = 8; i + 1 < image.size(); i += 2)
        iPlainUnits += (image[i] == 'A' && image[i + 1] == 0) ? 1 : 0;
    EXPECT_LE(iPlainUnits, 1);
}

TEST_F(StringTable, TextsComeBackThroughWriterAndLoader)
{
    // The set covers a text with nothing but a terminator, plain ASCII, format marks that must
    // pass through untouched, and letters beyond ASCII.
    const std::vector<std::u16string> texts = {u"", u"Sword", u"%s hits %s for %d!",
                                               u"\u00c4rger \u00fcber \u00df"};
    std::filesystem::create_directories(dir / "Data/Strings");
    ASSERT_TRUE(WriteStringTable(PATH, texts));
    // A finished write must not leave its temporary file beside the table.
    EXPECT_FALSE(dir.Exists("Data\\Strings\\StringData.DAT.tmp"));
    ASSERT_TRUE(LoadStringTable(PATH));
    // This has to stop the test on a mismatch, because the loop below would otherwise index past
    // the loaded table.
    ASSERT_EQ(giStringListLen, texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::u16string(gppStringList[i]), texts[i]) << "text " << i;
}

TEST_F(StringTable, EmptyTextIsStoredAsTwoBytes)
{
    std::vector<UINT8> image = BuildStringTableImage({u""});
    ASSERT_EQ(image.size(), 10u);
    // Byte 4 is the low byte of the first length. The length is in bytes and includes the
    // terminator, so an empty text has length 2, never 0.
    EXPECT_EQ(image[4], 2);
    WriteImage(image);
    ASSERT_TRUE(LoadStringTable(PATH));
    EXPECT_EQ(gppStringList[0][0], u'\0');
}

TEST_F(StringTable, ALookupOfATextTheDataLacksIsReportedOnceWithItsNumber)
{
    WriteImage(BuildStringTableImage({u"Sword", u"", u"Shield"}));
    ASSERT_TRUE(LoadStringTable(PATH));
    fixtures::CapturedDebugOutput debug;
    // The record of missing numbers is global and could still hold entries from lookups made
    // earlier.
    ClearMissingGameTexts();
    EXPECT_EQ(std::u16string(LookUpGameText(0u)), u"Sword");
    EXPECT_EQ(std::u16string(LookUpGameText(2)), u"Shield");
    // Empty, past the table, and again: each number is remembered once.
    EXPECT_EQ(std::u16string(LookUpGameText(1u)), u"");
    EXPECT_EQ(std::u16string(LookUpGameText(7)), u"");
    EXPECT_EQ(std::u16string(LookUpGameText(1)), u"");
    // A negative number is no text at all.
    EXPECT_EQ(std::u16string(LookUpGameText(-1)), u"");
    // The numbers stand in the order they were first missed. Text 1 was asked for twice and is
    // listed once, and -1 is not listed.
    EXPECT_EQ(MissingGameTexts(), (std::vector<UINT32>{1, 7}));
    INT32 iReports = 0;
    for (const std::string& line : debug.Lines())
        iReports += line.find("Game text 1 is missing") != std::string::npos ? 1 : 0;
    EXPECT_EQ(iReports, 1);
    ClearMissingGameTexts();
    EXPECT_TRUE(MissingGameTexts().empty());
}

TEST_F(StringTable, FreeEmptiesTheTable)
{
    WriteImage(BuildStringTableImage({u"a", u"b"}));
    ASSERT_TRUE(LoadStringTable(PATH));
    FreeStringTable();
    EXPECT_EQ(gppStringList, nullptr);
    EXPECT_EQ(giStringListLen, 0u);
}

TEST_F(StringTable, MissingFileRaisesTheOpenAssertion)
{
    try
    {
        LoadStringTable(PATH);
        FAIL() << "no assertion";
    }
    catch (const AssertionThrown& failure)
    {
        // The expression is the failed condition as text, so renaming the loader's file handle
        // would break this check.
        EXPECT_EQ(failure.expression, "hFile");
        EXPECT_EQ(failure.message, "Failed to open localization string table.\n"
                                   "Data\\Strings\\StringData.DAT was not found.");
    }
    EXPECT_EQ(gppStringList, nullptr);
}

TEST_F(StringTable, ADamagedLibraryIsNamedWithItsFault)
{
    LibraryWriter writer("Data", "Data\\");
    writer.AddFile("Strings\\StringData.DAT", BuildStringTableImage({u"a"}));
    std::vector<UINT8> library = writer.Build();
    // The one entry's offset points far past the file.
    library[library.size() - LIBRARY_ENTRY_SIZE + LIBRARY_ENTRY_OFFSET_OFFSET + 3] = 0x7F;
    dir.WriteFile("Data/Data.dvl", library);
    // Opening the database still succeeds with the damaged entry, and the fault shows when the
    // file is requested.
    ASSERT_TRUE(InitializeFileDatabase());
    try
    {
        LoadStringTable(PATH);
        FAIL() << "no assertion";
    }
    catch (const AssertionThrown& failure)
    {
        EXPECT_EQ(failure.message,
                  "Failed to open localization string table.\nData\\Strings\\StringData.DAT "
                  "cannot be read: the library Data\\Data.dvl is damaged (entry 0 lies outside the "
                  "file's data).");
    }
    ShutdownFileDatabase();
}

// Damaged files: each raises an assertion and leaves no table behind.
struct DamagedFile
{
    // This becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* zName;
    std::vector<UINT8> image;
    // Compared character by character with the loader's asserted condition, so both must change
    // together.
    const char* zExpression;
};

class DamagedStringTable : public StringTable, public ::testing::WithParamInterface<DamagedFile>
{
};

// Cuts bytes off the end of a copy. uiDrop must not exceed the image size, since the unsigned
// subtraction would wrap.
std::vector<UINT8> Truncated(std::vector<UINT8> image, size_t uiDrop)
{
    image.resize(image.size() - uiDrop);
    return image;
}

// Overwrites the first text's length in bytes 4 to 7, low byte first, and leaves the text as it
// was. The image must have at least 8 bytes.
std::vector<UINT8> WithLength(std::vector<UINT8> image, UINT32 uiLength)
{
    for (int i = 0; i < 4; ++i)
        image[4 + i] = static_cast<UINT8>(uiLength >> (8 * i));
    return image;
}

// "Hello" and "World" take 12 bytes each, so the image has 4 + 16 + 16 = 36 bytes. Dropping 3
// leaves 9 bytes for a text that claims 12, while dropping 16 removes the second length as well,
// so reading it fails. The lengths 11 and 0 break the even and at-least-2 parts of the same
// condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStringTable,
    ::testing::Values(
        DamagedFile{"Empty", {}, "giStringListLen"},
        DamagedFile{"ZeroCount", {0, 0, 0, 0}, "giStringListLen"},
        DamagedFile{
            "CountBeyondFile", {0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 0, 0}, "giStringListLen"},
        DamagedFile{"TextCut", Truncated(BuildStringTableImage({u"Hello", u"World"}), 3),
                    "uiLength >= 2 && uiLength % 2 == 0 && uiLength <= uiLeft"},
        DamagedFile{"LengthMissing", Truncated(BuildStringTableImage({u"Hello", u"World"}), 16),
                    "FileRead"},
        DamagedFile{"OddLength", WithLength(BuildStringTableImage({u"Hello"}), 11),
                    "uiLength >= 2 && uiLength % 2 == 0 && uiLength <= uiLeft"},
        DamagedFile{"ZeroLength", WithLength(BuildStringTableImage({u"Hello"}), 0),
                    "uiLength >= 2 && uiLength % 2 == 0 && uiLength <= uiLeft"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return info.param.zName; });

TEST_P(DamagedStringTable, RaisesAnAssertionAndLeavesNoTable)
{
    WriteImage(GetParam().image);
    try
    {
        LoadStringTable(PATH);
        FAIL() << "no assertion";
    }
    catch (const AssertionThrown& failure)
    {
        EXPECT_EQ(failure.expression, GetParam().zExpression);
    }
    EXPECT_EQ(gppStringList, nullptr);
    EXPECT_EQ(giStringListLen, 0u);
}

TEST_F(StringTable, UnterminatedStoredTextEndsInsideItsBlock)
{
    // A text whose stored last unit is not zero still ends within its bytes.
    std::vector<UINT8> image = BuildStringTableImage({u"abc"});
    // The block of "abc" has four units with its terminator, so these four letters fill it exactly
    // and leave no zero at its end.
    std::u16string stored = u"abcd";
    // The loader unscrambles what it reads, so the replacement has to be stored scrambled too.
    ScrambleText(stored.data(), 4);
    for (size_t i = 0; i < 4; ++i)
    {
        image[8 + 2 * i] = static_cast<UINT8>(stored[i] & 0xFF);
        image[9 + 2 * i] = static_cast<UINT8>(stored[i] >> 8);
    }
    WriteImage(image);
    ASSERT_TRUE(LoadStringTable(PATH));
    // The last unit gives way to the terminator, so 'd' is lost and reading the text cannot run
    // beyond its block.
    EXPECT_EQ(std::u16string(gppStringList[0]), u"abc");
}
} // namespace
