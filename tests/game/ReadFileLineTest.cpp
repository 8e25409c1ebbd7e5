/*
 * Runs the 8-bit and 16-bit line readers on small files in a temp directory and compares text,
 * result and more-data flag after each call. The fixture keeps one open handle, and successive
 * calls go on from where the last one stopped, so a list of calls describes how a whole file is
 * consumed. Both readers share one table of cases, with their expected results held apart.
 * Separate tests cover the file position, odd byte counts, buffers without room and reading from a
 * library.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/ReadFileLine.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LibraryWriter.h"

namespace
{
// One call's outcome: the line, the result and the more-data flag.
struct Line
{
    std::string text;
    bool fResult;
    int iMoreData;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << "{\"" << line.text << "\", " << line.fResult << ", " << line.iMoreData << "}";
}

// Going through unsigned char keeps a byte above 0x7F from being sign-extended. Units are stored
// in the byte order of the machine.
std::vector<UINT8> WideBytes(const std::string& text)
{
    std::vector<UINT8> bytes;
    for (unsigned char c : text)
    {
        char16_t unit = c;
        const auto* p = reinterpret_cast<const UINT8*>(&unit);
        bytes.insert(bytes.end(), p, p + sizeof(unit));
    }
    return bytes;
}

class ReadFileLineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
    }
    void TearDown() override
    {
        // Handle 0 means nothing is open. The table tests set it to 0 after closing a file, so it
        // is not closed twice here.
        if (m_hFile != 0)
            FileClose(m_hFile);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    void Open(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("lines.txt", bytes);
        OpenPath("lines.txt");
    }
    void OpenPath(const char* zPath)
    {
        m_hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with its
        // next statement.
        ASSERT_NE(m_hFile, 0u);
    }

    Line Narrow(INT32 iCapacity = 64)
    {
        // The buffer is eight characters longer than the capacity the reader is told, all of them
        // 'z'. A terminator written a little too late still lands inside and shows up as extra
        // characters in the text.
        std::vector<char> buffer(static_cast<size_t>(iCapacity) + 8, 'z');
        // 7 is neither of the expected values 0 and 1, so a flag the reader leaves unset fails the
        // comparison.
        UINT8 fMore = 7;
        bool fResult = ReadFileLine(m_hFile, buffer.data(), iCapacity, &fMore);
        return {buffer.data(), fResult, fMore};
    }
    Line Wide(INT32 iCapacity = 64)
    {
        std::vector<WCHAR16> buffer(static_cast<size_t>(iCapacity) + 8, u'z');
        UINT8 fMore = 7;
        bool fResult = ReadFileLineWide(m_hFile, buffer.data(), iCapacity, &fMore);
        std::string text;
        // The cast keeps the low byte only, which is enough for the plain text of the table; wider
        // units need a direct call.
        for (size_t i = 0; buffer[i] != 0; ++i)
            text += static_cast<char>(buffer[i]);
        return {text, fResult, fMore};
    }

    std::vector<Line> AllNarrow(size_t calls, INT32 iCapacity = 64)
    {
        std::vector<Line> lines;
        for (size_t i = 0; i < calls; ++i)
            lines.push_back(Narrow(iCapacity));
        return lines;
    }
    std::vector<Line> AllWide(size_t calls, INT32 iCapacity = 64)
    {
        std::vector<Line> lines;
        for (size_t i = 0; i < calls; ++i)
            lines.push_back(Wide(iCapacity));
        return lines;
    }

    fixtures::TempDir m_dir;
    FileHandle m_hFile = 0;
};

// The length of narrow and wide also decides how many calls are made for the case.
struct LineCase
{
    const char* zName;
    std::string text;
    INT32 iCapacity;
    std::vector<Line> narrow;
    std::vector<Line> wide;
};

// The results table of both readers, including the end-of-file asymmetry:
// an unterminated last line is a success in 8-bit text only.
const std::vector<LineCase>& LineCases()
{
    // A capacity of 4 leaves three characters and the terminator. "abcde" therefore comes back as
    // "abc" with false, then "de" with true. With "abc" the line feed no longer fits, so the next
    // call finds it alone and returns an empty line. In "ab\rcd" the three characters end in a
    // carriage return, which is dropped although no line feed follows it.
    static const std::vector<LineCase> cases = {
        {"CrLfThenUnterminated",
         "ab\r\ncd",
         64,
         {{"ab", true, 1}, {"cd", true, 0}, {"", false, 0}},
         {{"ab", true, 1}, {"cd", false, 0}, {"", false, 0}}},
        {"OnlyOneCarriageReturnRemoved",
         "x\r\r\n",
         64,
         {{"x\r", true, 1}, {"", false, 0}},
         {{"x\r", true, 1}, {"", false, 0}}},
        {"OverLongLineComesBackInPieces",
         "abcde\n",
         4,
         {{"abc", false, 1}, {"de", true, 1}, {"", false, 0}},
         {{"abc", false, 1}, {"de", true, 1}, {"", false, 0}}},
        {"LineOfCapacityLessOneLeavesItsLineFeed",
         "abc\nd\n",
         4,
         {{"abc", false, 1}, {"", true, 1}, {"d", true, 1}, {"", false, 0}},
         {{"abc", false, 1}, {"", true, 1}, {"d", true, 1}, {"", false, 0}}},
        {"LineFeedAloneIsAnEmptyLine",
         "\n",
         64,
         {{"", true, 1}, {"", false, 0}},
         {{"", true, 1}, {"", false, 0}}},
        {"EmptyFile", "", 64, {{"", false, 0}, {"", false, 0}}, {{"", false, 0}, {"", false, 0}}},
        {"TruncatedLineEndingInCarriageReturnLosesIt",
         "ab\rcd\n",
         4,
         {{"ab", false, 1}, {"cd", true, 1}},
         {{"ab", false, 1}, {"cd", true, 1}}},
        {"CapacityTwoTakesOneCharacterAtATime",
         "ab\n",
         2,
         {{"a", false, 1}, {"b", false, 1}, {"", true, 1}, {"", false, 0}},
         {{"a", false, 1}, {"b", false, 1}, {"", true, 1}, {"", false, 0}}},
    };
    return cases;
}

TEST_F(ReadFileLineTest, NarrowLinesFollowTheResultsTable)
{
    for (const LineCase& c : LineCases())
    {
        SCOPED_TRACE(c.zName);
        Open(std::vector<UINT8>(c.text.begin(), c.text.end()));
        EXPECT_EQ(AllNarrow(c.narrow.size(), c.iCapacity), c.narrow);
        // Each case opens the same file name again, so the handle is closed before Open overwrites
        // it.
        FileClose(m_hFile);
        m_hFile = 0;
    }
}

TEST_F(ReadFileLineTest, WideLinesFollowTheResultsTable)
{
    for (const LineCase& c : LineCases())
    {
        SCOPED_TRACE(c.zName);
        Open(WideBytes(c.text));
        EXPECT_EQ(AllWide(c.wide.size(), c.iCapacity), c.wide);
        FileClose(m_hFile);
        m_hFile = 0;
    }
}

TEST_F(ReadFileLineTest, FilePositionAdvancesByTheBytesConsumed)
{
    // The first call takes three bytes and leaves the position at 3. The second takes "de" and its
    // line feed, which makes 6 and leaves 'f' unread.
    Open({'a', 'b', 'c', 'd', 'e', '\n', 'f'});
    EXPECT_EQ(Narrow(4), (Line{"abc", false, 1}));
    EXPECT_EQ(FileGetPos(m_hFile), 3);
    EXPECT_EQ(Narrow(4), (Line{"de", true, 1}));
    EXPECT_EQ(FileGetPos(m_hFile), 6);
}

TEST_F(ReadFileLineTest, WideReaderEndsAtAnOddLastByteWithoutStoringIt)
{
    // Two units make four bytes; the fifth is only half a unit.
    std::vector<UINT8> bytes = WideBytes("ab");
    bytes.push_back('c');
    Open(bytes);
    EXPECT_EQ(Wide(), (Line{"ab", false, 0}));
    EXPECT_EQ(Wide(), (Line{"", false, 0}));
}

TEST_F(ReadFileLineTest, WideReaderKeepsUnitsAboveOneByte)
{
    // U+4E2D has a non-zero high byte, so losing it would change the text. The result is compared
    // as 16-bit text because Wide() would cut it down.
    std::u16string text = u"\u00e9\u4e2d\n";
    std::vector<UINT8> bytes(reinterpret_cast<const UINT8*>(text.data()),
                             reinterpret_cast<const UINT8*>(text.data() + text.size()));
    Open(bytes);
    WCHAR16 buffer[8] = {};
    UINT8 fMore = 0;
    EXPECT_TRUE(ReadFileLineWide(m_hFile, buffer, 8, &fMore));
    EXPECT_EQ(std::u16string(buffer), u"\u00e9\u4e2d");
}

TEST_F(ReadFileLineTest, ABufferWithoutRoomForACharacterEndsTheLoop)
{
    // A capacity of 1 holds the terminator alone. The flag starts at 1 and must be cleared,
    // otherwise a loop that runs while there is more data would not end. The null buffer must give
    // the same answer, and neither call may move the file position.
    Open({'a', '\n'});
    char cBuffer[1] = {'z'};
    UINT8 fMore = 1;
    EXPECT_FALSE(ReadFileLine(m_hFile, cBuffer, 1, &fMore));
    EXPECT_EQ(fMore, 0);
    EXPECT_EQ(cBuffer[0], 0);
    EXPECT_FALSE(ReadFileLine(m_hFile, nullptr, 10, &fMore));
    EXPECT_EQ(fMore, 0);
    EXPECT_EQ(FileGetPos(m_hFile), 0);
}

TEST_F(ReadFileLineTest, LinesReadAlikeFromALibraryFile)
{
    LibraryWriter data("Data", "Data\\");
    std::string text = "first\r\nsecond";
    data.AddFile("Lists\\Sounds.txt", std::vector<UINT8>(text.begin(), text.end()));
    m_dir.WriteFile("Data/Data.dvl", data.Build());
    ASSERT_TRUE(InitializeFileDatabase());
    // With no such file on disk, the text read below can only come from the library.
    ASSERT_FALSE(FileExistsOnDisk("Data\\Lists\\Sounds.txt"));
    OpenPath("Data\\Lists\\Sounds.txt");
    EXPECT_EQ(AllNarrow(3),
              (std::vector<Line>{{"first", true, 1}, {"second", true, 0}, {"", false, 0}}));
}
} // namespace
