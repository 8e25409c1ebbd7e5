// Script text files: stored lines with their file line numbers, labels with
// the index of the line after them, comments and blank lines skipped, case
// free label lookup and over-long lines.

#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "objects/dvScript.h"
#include "platform/FileManager.h"

namespace
{
// Points the game directory at a temporary one, so scripts are loaded by bare name.
class ScriptTest : public ::testing::Test
{
  protected:
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override { SetGameDirectory(nullptr); }
    // Rewrites the same file on each call and passes on the loader's answer, so a test can load
    // several texts in turn.
    bool Load(dvScript& script, const std::string& text)
    {
        m_dir.WriteFile("s.msf", text);
        return script.LoadFile("s.msf");
    }
    fixtures::TempDir m_dir;
};

TEST_F(ScriptTest, LinesKeepTheirTextAndFileLineAndLabelsPointPastThemselves)
{
    dvScript script;
    // Nine file lines, of which the third, fifth and seventh are stored. They get the indexes 0 to
    // 2 but keep 3, 5 and 7 as line numbers. Words after a label's colon are dropped.
    ASSERT_TRUE(Load(script, "* comment\r\n\r\n  WALK 1 2\r\nStart: ignored words\r\n\tWAIT 3\r\n"
                             "*also a comment\r\nSAY *not a comment\r\n   \t \r\nEnd:"));
    ASSERT_EQ(script.LineCount(), 3);
    EXPECT_STREQ(script.LineText(0), "  WALK 1 2");
    EXPECT_EQ(script.LineNumber(0), 3);
    EXPECT_STREQ(script.LineText(1), "\tWAIT 3");
    EXPECT_EQ(script.LineNumber(1), 5);
    // A star opens a comment only at the start of a line; further in it is plain text.
    EXPECT_STREQ(script.LineText(2), "SAY *not a comment");
    EXPECT_EQ(script.LineNumber(2), 7);
    EXPECT_EQ(script.FindLabel("Start"), 1);
    // The last label has no line after it, so its index equals the line count. Code that jumps
    // there must expect null text and line number -1, as checked below.
    EXPECT_EQ(script.FindLabel("end"), 3);
    EXPECT_EQ(script.LineNumber(3), -1);
    EXPECT_EQ(script.FindLabel("Missing"), -1);
    EXPECT_EQ(script.FindLabel(nullptr), -1);
    EXPECT_EQ(script.LineText(3), nullptr);
}

TEST_F(ScriptTest, AFileOfCommentsAndLabelsHasNoLinesAndEveryLabelAtZero)
{
    dvScript script;
    ASSERT_TRUE(Load(script, "*x\nA:\n\nB:\n"));
    EXPECT_EQ(script.LineCount(), 0);
    // With nothing stored, 0 is also the line count, so both labels point at the end of the
    // script.
    EXPECT_EQ(script.FindLabel("A"), 0);
    EXPECT_EQ(script.FindLabel("B"), 0);
}

TEST_F(ScriptTest, TheFirstOfTwoLabelsAlikeInCaseOrFirst31CharactersWins)
{
    // The two long names differ only in their 32nd character. Labels keep 31, so they become the
    // same name.
    const std::string longName(31, 'q');
    dvScript script;
    ASSERT_TRUE(Load(script, "Here:\nONE\nHERE:\nTWO\n" + longName + "a:\nTHREE\n" + longName +
                                 "b:\nFOUR\n"));
    EXPECT_EQ(script.LabelCount(), 2);
    EXPECT_EQ(script.FindLabel("here"), 0);
    EXPECT_EQ(script.FindLabel("HERE"), 0);
    // Index 2 is the line THREE after the first of the pair; the dropped second label would have
    // given 3.
    EXPECT_EQ(script.FindLabel((longName + "b").c_str()), 2);
    EXPECT_EQ(std::string(script.Label(1)->acName), longName);
}

TEST_F(ScriptTest, AnOverLongLineKeepsItsStartAndDropsTheRest)
{
    const std::string longLine = "MOVE " + std::string(400, 'x');
    dvScript script;
    ASSERT_TRUE(Load(script, "FIRST\n" + longLine + "\nLAST\n"));
    ASSERT_EQ(script.LineCount(), 3);
    // One character of the line size is kept for the terminating zero.
    EXPECT_EQ(std::string(script.LineText(1)), longLine.substr(0, SCRIPT_LINE_SIZE - 1));
    // The cut part must not turn into a line of its own, which would move LAST to a later index.
    EXPECT_STREQ(script.LineText(2), "LAST");
    EXPECT_EQ(script.LineNumber(2), 3);
}

TEST_F(ScriptTest, AMissingFileLeavesTheScriptAsItWas)
{
    dvScript script;
    ASSERT_TRUE(Load(script, "KEEP\n"));
    // A failed load must not clear first: the line loaded before is still counted below.
    EXPECT_FALSE(script.LoadFile("nothing.msf"));
    EXPECT_FALSE(script.LoadFile(nullptr));
    EXPECT_EQ(script.LineCount(), 1);
    script.Clear();
    EXPECT_EQ(script.LineCount(), 0);
}

TEST_F(ScriptTest, ALoadedScriptIsFoundByNameAndCopiesOwnTheirLines)
{
    auto* pScript = new dvScript();
    // The script is counted by reference. This one is the test's own, and the release further down
    // gives it back.
    pScript->addReference();
    ASSERT_TRUE(Load(*pScript, "Top:\nGO\n"));
    pScript->setName("Guard.msf");
    EXPECT_EQ(FindScript("Guard.msf"), pScript);
    EXPECT_EQ(FindScript("Other.msf"), nullptr);
    EXPECT_EQ(std::string(pScript->vGetClassName()), "dvScript");
    EXPECT_EQ(pScript->vGetClassID(), 0x1000Du);
    auto* pCopy = static_cast<dvScript*>(pScript->vCopy());
    ASSERT_NE(pCopy, nullptr);
    pCopy->addReference();
    // The original goes before the copy's lines and labels are read, so the copy must hold its
    // own.
    pScript->release();
    EXPECT_EQ(FindScript("Guard.msf"), pCopy) << "the copy takes the name";
    ASSERT_EQ(pCopy->LineCount(), 1);
    EXPECT_STREQ(pCopy->LineText(0), "GO");
    EXPECT_EQ(pCopy->FindLabel("top"), 0);
    pCopy->release();
    // With the last reference gone, the name must no longer lead to the destroyed script.
    EXPECT_EQ(FindScript("Guard.msf"), nullptr);
}
} // namespace
