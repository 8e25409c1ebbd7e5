// The developer check of all conversation scripts: every spoken line is
// counted, lines too long for the speech box are listed, totals follow.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/Fixtures.h"
#include "npc/NPCScriptReport.h"
#include "npc/NPCScriptWriter.h"
#include "platform/FileManager.h"

namespace
{
class ScriptReport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        // A line wraps to as many lines as it has characters of 'w' plus one.
        SetReportLineCounter(
            [](const char16_t* wzText)
            {
                UINT32 uiLines = 1;
                for (const char16_t* p = wzText; *p != 0; ++p)
                    uiLines += *p == u'w' ? 1 : 0;
                return uiLines;
            });
    }
    void TearDown() override
    {
        SetReportLineCounter(nullptr);
        SetGameDirectory(nullptr);
    }

    // A report file as the game names it (its folder in any letter case).
    static std::string Read(const char* zPath)
    {
        char zHost[512];
        if (!ResolveGamePath(zPath, zHost, sizeof(zHost)))
            return "(missing)";
        std::ifstream file(zHost, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    fixtures::TempDir m_dir;
    fixtures::CapturedDebugOutput m_debug;
};

TEST_F(ScriptReport, LinesAreCountedPerScriptAndLongOnesListed)
{
    NPCScriptSource first;
    NPCScriptSourceNode node;
    // 7 lines is not too long; 8 is. Markers are skipped, SOUND is counted.
    node.Lines = {u"wwwwww", u"wwwwwww", u"", u"empty", u"Unknown", u"SOUND"};
    first.Nodes = {NPCScriptSourceNode{}, node};
    m_dir.WriteFile("Data\\NPC Scripts\\NPC_A.nsf", BuildNPCScriptFile(first));
    // A damaged script is skipped without a line.
    m_dir.WriteFile("Data\\NPC Scripts\\NPC_B.nsf", std::vector<UINT8>{1, 2, 3});

    ASSERT_TRUE(WriteNPCScriptReport());
    const std::string report = Read(QUOTE_REPORT_PATH);
    EXPECT_EQ(report.rfind("Script Report File: ", 0), 0u);
    EXPECT_NE(report.find(std::string(49, '-') + "\n"), std::string::npos);
    EXPECT_NE(report.find("Script: NPC_A.nsf\n  #quotes: 3\n  #lines: 16\n"), std::string::npos);
    EXPECT_EQ(report.find("NPC_B"), std::string::npos);
    EXPECT_NE(report.find("Total lines: 16\nTotal Quotes: 3\nTotal Scripts: 1"), std::string::npos);
    EXPECT_EQ(Read(LONG_QUOTES_PATH), "Long Quote: #1, subquote: #1, script file: NPC_A.nsf \n\n");
    EXPECT_TRUE(m_debug.Contains("Testing Quote File: NPC_A.nsf"));
}

TEST_F(ScriptReport, AFolderWithoutScriptsGivesTheHeaderAndZeroTotals)
{
    std::filesystem::create_directories(m_dir.Path() / "Data");
    ASSERT_TRUE(WriteNPCScriptReport());
    const std::string report = Read(QUOTE_REPORT_PATH);
    EXPECT_NE(report.find("Total lines: 0\nTotal Quotes: 0\nTotal Scripts: 0"), std::string::npos);
    EXPECT_EQ(Read(LONG_QUOTES_PATH), "");
}
} // namespace
