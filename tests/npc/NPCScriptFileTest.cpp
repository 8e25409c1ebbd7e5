// Conversation script files: the reader keeps every node, line, action and
// parameter as stored, and refuses damaged files whole.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/NPCManager.h"
#include "npc/NPCScript.h"
#include "npc/NPCScriptWriter.h"
#include "platform/FileManager.h"

namespace
{
// Checks the script reader by building files in memory, writing them to a temporary game directory
// and reading them back. BuildNPCScriptFile turns a source description into bytes, which some
// tests then alter by hand; the fixture's Read stores them at this path and hands the result of
// ReadNPCScriptFile to the test. A refused file comes back as null with a message in the captured
// debug output, while a loaded script has to be released with FreeNPCScript. The last test leaves
// Read aside and checks how the file name is formed from an NPCNode and then loaded.
constexpr const char* SCRIPT_PATH = "Data\\NPC Scripts\\NPC_Test.nsf";

class NPCScriptFile : public ::testing::Test
{
  protected:
    // SCRIPT_PATH is relative, so the game directory has to point at the temporary folder before a
    // test calls Read.
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    // Runs before m_dir is destroyed, so the global setting does not outlive the folder it names.
    void TearDown() override { SetGameDirectory(nullptr); }

    // The caller owns the returned script; null means the file was refused.
    NPCScript* Read(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile(SCRIPT_PATH, bytes);
        return ReadNPCScriptFile(SCRIPT_PATH);
    }

    static NPCScriptSource TwoNodeScript()
    {
        NPCScriptSource script;
        script.Title = "Tobin";
        NPCScriptSourceNode greeting;
        greeting.Lines = {u"Hello there.", u"", u"Caf\u00e9 \u4e2d!"};
        // The three parameters carry text, empty text and no text. The last two must stay distinct
        // after reading, as "" and a null pointer.
        greeting.Actions.push_back({.ubType = 4,
                                    .a = 0,
                                    .b = 0,
                                    .c = 0,
                                    .Params = {{.iValue = 7, .Text = "rumours"},
                                               {.iValue = -3, .Text = ""},
                                               {.iValue = 9, .Text = std::nullopt}}});
        // Reading b as a single byte would turn 0x101 into 1, and reading c as an unsigned byte
        // would turn -1 into 255, so both values expose a field read too narrow.
        greeting.Actions.push_back({.ubType = 7, .a = 120, .b = 0x101, .c = -1, .Params = {}});
        NPCScriptSourceNode quiet;
        // Gives a node record with no line block behind it, the second layout the reader has to
        // follow.
        quiet.fNoLineBlock = true;
        quiet.fTextOnly = true;
        script.Nodes = {greeting, quiet};
        return script;
    }

    fixtures::TempDir m_dir;
    fixtures::CapturedDebugOutput m_debug;
};

TEST_F(NPCScriptFile, EveryFieldReadsBackAsWritten)
{
    NPCScript* pScript = Read(BuildNPCScriptFile(TwoNodeScript()));
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pScript->usNodeCount, 2);
    EXPECT_EQ(pScript->Title, "Tobin");
    ASSERT_EQ(pScript->Nodes.size(), 2u);

    const NPCScriptNode& greeting = pScript->Nodes[0];
    EXPECT_EQ(greeting.ubLineCount, 3);
    ASSERT_EQ(greeting.Lines.size(), 3u);
    EXPECT_EQ(greeting.Lines[0], "Hello there.");
    EXPECT_EQ(greeting.Lines[1], "");
    // Units below 256 keep their byte; the rest become one fixed stand-in.
    EXPECT_EQ(greeting.Lines[2], std::string("Caf\xe9 ?!"));
    EXPECT_EQ(greeting.fTextOnly, 0);
    ASSERT_EQ(greeting.ActionCount(), 2u);
    const ScriptAction& keyword = greeting.ActionAt(0);
    EXPECT_EQ(keyword.ubType, 4);
    ASSERT_EQ(keyword.ubParamCount, 3);
    EXPECT_EQ(keyword.pParams[0].iValue, 7);
    EXPECT_STREQ(keyword.pParams[0].zText, "rumours");
    EXPECT_EQ(keyword.pParams[1].iValue, -3);
    EXPECT_STREQ(keyword.pParams[1].zText, "");
    EXPECT_EQ(keyword.pParams[2].zText, nullptr);
    const ScriptAction& fact = greeting.ActionAt(1);
    // The source's a, b and c come back as iValue, iB and iC.
    EXPECT_EQ(fact.iValue, 120);
    EXPECT_EQ(fact.iB, 0x101);
    EXPECT_EQ(fact.iC, -1);
    EXPECT_EQ(fact.ubParamCount, 0);

    const NPCScriptNode& quiet = pScript->Nodes[1];
    EXPECT_EQ(quiet.ubLineCount, 0);
    EXPECT_TRUE(quiet.Lines.empty());
    EXPECT_EQ(quiet.fTextOnly, 1);
    EXPECT_EQ(quiet.ActionCount(), 0u);
    FreeNPCScript(pScript);
}

TEST_F(NPCScriptFile, AnEmptyScriptHasNoNodes)
{
    NPCScript* pScript = Read(BuildNPCScriptFile({}));
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pScript->usNodeCount, 0);
    EXPECT_FALSE(pScript->fHasTitle);
    EXPECT_TRUE(pScript->Nodes.empty());
    FreeNPCScript(pScript);
}

TEST_F(NPCScriptFile, TheLineBlockCountBeatsTheNodeRecordAndNoBlockMeansNoLines)
{
    NPCScriptSource source;
    NPCScriptSourceNode node;
    node.Lines = {u"one", u"two"};
    source.Nodes = {node, node};
    std::vector<UINT8> bytes = BuildNPCScriptFile(source);
    // Node 0's record claims three lines; its block holds two.
    bytes[NSF_HEADER_SIZE] = 3;
    // Node 1's record claims lines but says no block follows: its block's
    // bytes are then cut away.
    const size_t node1 = NSF_HEADER_SIZE + NSF_NODE_RECORD_SIZE + 1 + 2 * (2 + 3 * 2);
    // Node 0's block takes 17 bytes: one count byte, then two lines of 2 length bytes and three
    // 2-byte units. Node 1's record therefore starts 17 bytes after the end of node 0's, and its
    // second byte tells whether a line block follows.
    bytes[node1 + 1] = 0;
    // The file now ends right after node 1's record. A reader that still looked for a block would
    // run past the end, and the test would get null instead of a script.
    bytes.resize(node1 + NSF_NODE_RECORD_SIZE);
    NPCScript* pScript = Read(bytes);
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pScript->Nodes[0].ubLineCount, 2);
    EXPECT_EQ(pScript->Nodes[1].ubLineCount, 0);
    EXPECT_TRUE(pScript->Nodes[1].Lines.empty());
    FreeNPCScript(pScript);
}

TEST_F(NPCScriptFile, ActionsOfUnknownTypesLoadAndAreNamedInTheLog)
{
    NPCScriptSource source;
    NPCScriptSourceNode node;
    node.Lines = {u"x"};
    node.Actions.push_back({.ubType = 200, .a = 1, .b = 2, .c = 3, .Params = {}});
    source.Nodes = {node};
    NPCScript* pScript = Read(BuildNPCScriptFile(source));
    ASSERT_NE(pScript, nullptr);
    // The type is kept as stored, so an unknown one is not a reason to refuse the file.
    EXPECT_EQ(pScript->Nodes[0].ActionAt(0).ubType, 200);
    EXPECT_TRUE(m_debug.Contains("type 200"));
    FreeNPCScript(pScript);
}

// Each damaged file is refused whole, with a line saying why.
TEST_F(NPCScriptFile, DamagedFilesAreRefused)
{
    const std::vector<UINT8> good = BuildNPCScriptFile(TwoNodeScript());
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside the last parameter text", {good.begin(), good.end() - 1}});
    cases.push_back({"cut inside the header", {good.begin(), good.begin() + 10}});
    {
        std::vector<UINT8> bytes = good;
        bytes[4] = 0xFF; // 65535 nodes in a file of a few dozen bytes
        bytes[5] = 0xFF;
        cases.push_back({"a node count beyond the file", bytes});
    }
    {
        NPCScriptSource source;
        NPCScriptSourceNode node;
        // One unit over the limit, the other side of the boundary from the test that loads exactly
        // 1999 units.
        node.Lines = {std::u16string(NSF_MAX_LINE_UNITS + 1, u'a')};
        source.Nodes = {node};
        cases.push_back({"a line of 2000 units", BuildNPCScriptFile(source)});
    }
    {
        NPCScriptSource source;
        NPCScriptSourceNode node;
        node.Actions.push_back({.ubType = 4, .a = 0, .b = 0, .c = 0, .Params = {{1, "w"}}});
        source.Nodes = {node};
        std::vector<UINT8> bytes = BuildNPCScriptFile(source);
        // The node claims 60000 actions.
        bytes[NSF_HEADER_SIZE + 9] = 0x60;
        // The count is stored low byte first: 0x60 and then 0xEA give 0xEA60, which is 60000,
        // while the file holds a single action.
        bytes[NSF_HEADER_SIZE + 10] = 0xEA;
        cases.push_back({"an action count beyond the file", bytes});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Without this, the "refused" message of the previous case would satisfy the check for
        // this one.
        m_debug.Clear();
        EXPECT_EQ(Read(c.bytes), nullptr);
        EXPECT_TRUE(m_debug.Contains("refused"));
    }
}

TEST_F(NPCScriptFile, ALineOfExactly1999UnitsLoads)
{
    NPCScriptSource source;
    NPCScriptSourceNode node;
    node.Lines = {std::u16string(NSF_MAX_LINE_UNITS, u'a')};
    source.Nodes = {node};
    NPCScript* pScript = Read(BuildNPCScriptFile(source));
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pScript->Nodes[0].Lines[0].size(), NSF_MAX_LINE_UNITS);
    FreeNPCScript(pScript);
}

// The file name of an NPC's script follows its standing with the party.
TEST_F(NPCScriptFile, TheScriptNameCarriesThePrefixOfTheNPCsStanding)
{
    NPCDBEntry db{};
    std::strcpy(db.zScriptName, "Tobin");
    NPCNode node{};
    // The node refers to db by pointer, so the loop can change the voiced flag in db and the name
    // formatter sees it.
    node.pNPCData = &db;
    struct Case
    {
        UINT8 fInParty;
        UINT8 fVoiced;
        bool fForced;
        const char* zExpected;
    };
    // The voiced flag outranks the other two: the last case is in the party and forced, yet gets
    // VOC_. Forcing matters for an unvoiced party member, whose RPC_ becomes NPC_.
    const Case cases[] = {
        {0, 0, false, "NPC_Tobin"}, {0, 1, false, "VOC_Tobin"}, {1, 0, false, "RPC_Tobin"},
        {1, 0, true, "NPC_Tobin"},  {1, 1, true, "VOC_Tobin"},
    };
    for (const Case& c : cases)
    {
        node.fInParty = c.fInParty;
        db.fTalkWithoutMonster = c.fVoiced;
        SetForceNPCScriptName(c.fForced);
        char zName[64];
        FormatNPCScriptName(&node, zName, sizeof(zName));
        EXPECT_STREQ(zName, c.zExpected);
    }
    // The setting is global and would otherwise carry over into the load below and into later
    // tests.
    SetForceNPCScriptName(false);

    // The loader reads the prefixed file; a missing file leaves no script.
    node.fInParty = 0;
    db.fTalkWithoutMonster = 0;
    // With both flags at zero the name is NPC_Tobin, and that file has not been written yet.
    EXPECT_FALSE(LoadNPCScript(&node));
    EXPECT_EQ(node.pScript, nullptr);
    m_dir.WriteFile("Data\\NPC Scripts\\NPC_Tobin.nsf", BuildNPCScriptFile(TwoNodeScript()));
    ASSERT_TRUE(LoadNPCScript(&node));
    ASSERT_NE(node.pScript, nullptr);
    EXPECT_EQ(node.pScript->Nodes[0].Lines[0], "Hello there.");
    FreeNPCScript(node.pScript);
}
} // namespace
