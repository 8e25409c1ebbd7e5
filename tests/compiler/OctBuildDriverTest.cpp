/*
 * Tests the parts of the level build that talk to the user: the build log, the scrolling status
 * area, the options screen and a small text helper. The log and the status area are reached
 * through global functions, so one call's effect stays visible to the next, and the tests check
 * state after whole sequences of calls. Screen output and key input go through RecordingDisplay,
 * which keeps prints, clears and frame counts for comparison. Where the build would end the
 * program, BuildFatalThrows raises a BuildFatal that the test can catch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// Gives each test its own game directory, display and fatal handler. The members exist before
// SetUp runs and outlive TearDown, so the directory is still there when the log is closed.
class BuildDriverTest : public ::testing::Test
{
  protected:
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override
    {
        // Closes a log that a failed assertion left open. After a test that closed its own log
        // this is a second close, which has to be harmless.
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        SetGameDirectory("");
    }
    std::string LogText(const std::string& name) const
    {
        std::vector<UINT8> bytes = m_dir.ReadFile(name);
        return std::string(bytes.begin(), bytes.end());
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
};

// ---- the build log ---------------------------------------------------------------
TEST_F(BuildDriverTest, LogReceivesPrintedAndLogOnlyTextsUnchangedAndStatistics)
{
    BuildLog(BUILD_LOG_OPEN, "build.log");
    ASSERT_TRUE(IsBuildLogOpen());
    BuildLog(BUILD_LOG_PRINT, "shown\tand logged\n");
    BuildLog(BUILD_LOG_ONLY, "only logged %d\n");
    BuildLog(BUILD_LOG_COUNT_LEAF, "ignored");
    // Two leaf counts, one with a text and one without, give the "Number of Leaves: 2" below; the
    // text is not written.
    BuildLog(BUILD_LOG_COUNT_LEAF, nullptr);
    // The 9 and the 4 come back in the statistics as the number of nodes and the most objects in a
    // node.
    SetBuildLogTreeCounts(9, 4);
    BuildLog(BUILD_LOG_STATISTICS, "Width: 1\n");
    BuildLog(1, "op one does nothing");
    BuildLog(BUILD_LOG_CLOSE, nullptr);
    EXPECT_FALSE(IsBuildLogOpen());
    // The "%d" arrives as typed, so log texts are not treated as format strings.
    EXPECT_EQ(LogText("build.log"), "shown\tand logged\nonly logged %d\nWidth: 1\n"
                                    "Number of Nodes: 9             Number of Leaves: 2\n"
                                    "Most Objects in Any Node: 4\n\n");
    // Only the printed text reached the status area, control characters dropped.
    ASSERT_EQ(GetBuildStatus().iLinesUsed, 1);
    EXPECT_EQ(GetBuildStatus().lines[0], u"shownand logged");
}

TEST_F(BuildDriverTest, OpenWithLogSwitchedOffKeepsThePathForALaterReopen)
{
    gfBuildLog = false;
    // Counts a leaf first, so that the 0 checked below shows that opening resets the count even
    // when no file is opened.
    BuildLog(BUILD_LOG_COUNT_LEAF, nullptr);
    BuildLog(BUILD_LOG_OPEN, "quiet.log");
    EXPECT_FALSE(IsBuildLogOpen());
    EXPECT_EQ(GetBuildLogLeafCount(), 0);
    BuildLog(BUILD_LOG_PRINT, "not logged\n");
    // A null path reopens the remembered one, here "quiet.log", although gfBuildLog is still
    // false. The text printed in between is not kept for the file.
    BuildLog(BUILD_LOG_OPEN, nullptr);
    ASSERT_TRUE(IsBuildLogOpen());
    BuildLog(BUILD_LOG_ONLY, "reopened\n");
    // A second open while one is open changes nothing.
    BuildLog(BUILD_LOG_OPEN, "other.log");
    BuildLog(BUILD_LOG_CLOSE, nullptr);
    EXPECT_EQ(LogText("quiet.log"), "reopened\n");
    EXPECT_FALSE(m_dir.Exists("other.log"));
}

TEST_F(BuildDriverTest, ErrorWritesTheTextClosesTheLogAndEndsTheProgram)
{
    BuildLog(BUILD_LOG_OPEN, "error.log");
    BuildLog(BUILD_LOG_ONLY, "before");
    try
    {
        BuildLog(BUILD_LOG_ERROR, "Could not process LVL file.\n");
        // Reached only if the error call came back, which would let a build carry on after a fatal
        // error.
        FAIL() << "the error returned";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "Could not process LVL file.\n");
    }
    EXPECT_FALSE(IsBuildLogOpen());
    // The error puts two line ends before its text in the file, while the exception carries the
    // bare text.
    EXPECT_EQ(LogText("error.log"), "before\n\nCould not process LVL file.\n");
}

TEST_F(BuildDriverTest, ErrorWithoutALogStillEndsTheProgram)
{
    EXPECT_THROW(BuildLog(BUILD_LOG_ERROR, "no log\n"), BuildFatal);
}

// ---- the status area ----------------------------------------------------------------
TEST_F(BuildDriverTest, EachTextTakesItsOwnLineUntilSixThenTheAreaScrolls)
{
    for (int i = 1; i <= 6; ++i)
        BuildScreenPrint(("line " + std::to_string(i) + "\n").c_str());
    EXPECT_EQ(m_display.iFogSaves, 1);
    ASSERT_EQ(m_display.prints.size(), 6u);
    // Lines are 13 pixels apart from y = 401, so the sixth is at 401 + 65 = 466.
    EXPECT_EQ(m_display.prints[5].y, 401 + 13 * 5);
    BuildScreenPrint("line 7");
    BuildStatusView status = GetBuildStatus();
    EXPECT_EQ(status.iLinesUsed, 6);
    EXPECT_EQ(status.lines[0], u"line 2");
    EXPECT_EQ(status.lines[5], u"line 7");
    // Scrolling redraws all six lines over the whole area.
    ASSERT_EQ(m_display.prints.size(), 12u);
    EXPECT_EQ(m_display.clears.back(), (std::vector<INT32>{0, 400, 639, 479}));
    // Each of the seven texts shows two frames, whether or not it made the area scroll.
    EXPECT_EQ(m_display.iFrames, 2 * 7);
}

// Six texts fill the area, and "30%" then scrolls "10%" out. As "30%" ended in a carriage return,
// "40%" replaces it in the last line, and "done" replaces "40%" for the same reason. The filler
// above stays where it is.
TEST_F(BuildDriverTest, CarriageReturnTextIsOverwrittenOnlyOnceTheAreaIsFull)
{
    BuildScreenPrint("  10% Complete \r");
    BuildScreenPrint("  20% Complete \r");
    EXPECT_EQ(GetBuildStatus().iLinesUsed, 2) << "before six lines each text takes a line";
    for (int i = 0; i < 4; ++i)
        BuildScreenPrint("filler\n");
    BuildScreenPrint("  30% Complete \r");
    EXPECT_FALSE(GetBuildStatus().fFinished);
    BuildScreenPrint("  40% Complete \r");
    BuildScreenPrint("done\n");
    BuildStatusView status = GetBuildStatus();
    EXPECT_EQ(status.lines[4], u"filler");
    EXPECT_EQ(status.lines[5], u"done");
    EXPECT_TRUE(status.fFinished);
    // The overwrites cleared just the last band.
    EXPECT_EQ(m_display.clears.back(), (std::vector<INT32>{0, 465, 639, 478}));
}

// A release restores the fog, and the next text saves it again, hence two saves. The count goes on
// from 1, so "two" becomes the second line.
TEST_F(BuildDriverTest, NullTextReleasesTheLinesButKeepsTheLineCount)
{
    BuildScreenPrint("one");
    BuildScreenPrint(nullptr);
    EXPECT_TRUE(GetBuildStatus().fReleased);
    EXPECT_EQ(m_display.iFogRestores, 1);
    BuildScreenPrint("two");
    EXPECT_EQ(GetBuildStatus().iLinesUsed, 2);
    EXPECT_EQ(m_display.iFogSaves, 2);
}

// ---- the options screen ------------------------------------------------------------------
TEST_F(BuildDriverTest, OptionLinesShowTheDefaults)
{
    BuildOptionsEditor editor;
    auto lines = editor.Lines();
    EXPECT_EQ(lines[0], "OCTBUILD VERSION 34 -- OPTIONS: ");
    EXPECT_EQ(lines[1], "(L)og ON                ");
    EXPECT_EQ(lines[2], "(P)athing ON    (N)ode Spacing:  1.00m    (H)ead Room:    2.00m    "
                        "(D)elete Percentage: 10");
    EXPECT_EQ(lines[3], "(R)ename Alphas OFF    (M)esh Linking ON ");
    EXPECT_EQ(lines[4], "Min. Leaf (S)ize  2.00m    Max. Leaf (C)ount 20000    (A)uto Region Size  "
                        "0.00m     ");
    EXPECT_EQ(lines[6], std::string(44, ' '));
}

TEST_F(BuildDriverTest, KeysToggleSwitchesAndTypeValues)
{
    struct Case
    {
        const char* zKeys;
        const char* zCheck;
    };
    BuildOptionsEditor editor;
    // Key returns true only when the options are accepted, so each key pressed through this helper
    // has to return false.
    auto press = [&](const std::string& keys)
    {
        for (char c : keys)
            EXPECT_FALSE(editor.Key(static_cast<UINT8>(c)));
    };
    press("lmr");
    EXPECT_FALSE(gfBuildLog);
    EXPECT_TRUE(gfRenameAlphas);
    EXPECT_FALSE(gfMeshLinking);
    // The "x" is no part of a number and is dropped.
    press("s3.5x");
    EXPECT_EQ(editor.Typing(), 'S');
    EXPECT_EQ(editor.Typed(), "3.5");
    EXPECT_EQ(editor.Lines()[6].substr(0, 23), " Minimum Leaf Size: 3.5");
    press("\r");
    // Sizes are typed in metres and stored in units of 500 per metre: 3.5 * 500 = 1750.
    EXPECT_FLOAT_EQ(gflMinLeafSize, 1750.0f);
    // The backspace removes the 3, so 12 followed by 4 gives 124.
    press("c123\b4\r");
    EXPECT_EQ(giMaxLeafCount, 124);
    press("n\r");
    EXPECT_EQ(gflPathNodeSpacing, 0.0f) << "an empty value stores 0";
    press("p");
    EXPECT_FALSE(gfBuildPathing);
    EXPECT_EQ(editor.Lines()[2], "(P)athing OFF                                         ");
    press("dh");
    EXPECT_EQ(editor.Typing(), 0) << "D and H need pathing";
    press("p");
    EXPECT_EQ(editor.Lines()[2].substr(0, 14), "(P)athing ON  ");
    // Of the 23 digits typed, 19 are kept.
    press("a12345678901234567890123");
    EXPECT_EQ(editor.Typed().size(), 19u);
    press("\r");
    EXPECT_TRUE(editor.Key('\r')) << "ENTER on the choice line accepts";
}

TEST_F(BuildDriverTest, EscapeEndsTheProgramFromAnyLine)
{
    BuildOptionsEditor editor;
    editor.Key('N');
    EXPECT_THROW(editor.Key(27), BuildFatal);
}

TEST_F(BuildDriverTest, OptionsScreenWaitsForKeysUnlessAllLevelsRun)
{
    // The first key switches the log off and the second accepts. Both have to be used up.
    m_display.keys = {'l', '\r'};
    OctBuildOptionsScreen("levels\\box");
    EXPECT_FALSE(gfBuildLog);
    EXPECT_TRUE(m_display.keys.empty());
    EXPECT_EQ(m_display.prints.back().text.substr(0, 47),
              "OCTBUILD VERSION 34 -- Preprocessing levels\\box");
    EXPECT_EQ(m_display.prints.back().text.size(), 90u);
    EXPECT_EQ(m_display.iFogRestores, 1);

    // The key queue is empty now, so this call can only finish because it does not wait for input.
    // The flag is global and is put back for later tests.
    gfAllLevelsRun = true;
    OctBuildOptionsScreen("levels\\box");
    gfAllLevelsRun = false;
    EXPECT_FALSE(gfBuildLog) << "the options of the first build stay";
}

TEST(TrimLowerTest, TrimsAndLowersShortTextsOnly)
{
    // The text is changed in place, so it has to be a writable array. The space between the words
    // stays.
    char zText[] = "  Big SUN  ";
    TrimLower(zText);
    EXPECT_STREQ(zText, "big sun");
    std::string longText(1024, 'A');
    TrimLower(longText.data());
    EXPECT_EQ(longText, std::string(1024, 'A'));
}
} // namespace
