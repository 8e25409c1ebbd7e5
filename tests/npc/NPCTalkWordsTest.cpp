// What the party's typed words become: the phrase, then pairs of words,
// then single words are looked up in the NPC's keywords, and the nodes
// found are queued (two with the "and" node between, three or more with
// the "too many" node, none with a shrug); and the price of a payment.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/NPCManager.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScript.h"
#include "npc/NPCScriptWriter.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkWords.h"
#include "npc/StoryEvents.h"
#include "platform/FileManager.h"
#include "ui/dialogs/EntryFields.h"

namespace
{
// WordsScript gives this action type to the nodes that own a keyword, with the keyword as the text
// of the action's first parameter.
constexpr UINT8 kWordsKeywordAction = 4;
constexpr INT32 kWordsApple = 40;
constexpr INT32 kWordsPear = 41;
constexpr INT32 kWordsPlum = 42;
constexpr INT32 kWordsRedApple = 50;
constexpr INT32 kWordsSecret = 89;
// The count has to stay above 89, the highest index WordsScript writes to. It also covers nodes
// 32, 33, 35 and 36, which carry no keyword but are expected in the queue.
constexpr INT32 kWordsNodes = 96;

// Searching backwards from position 0 can match at the start alone, so this is a prefix test. A
// name with "Conversation." further inside is not accepted.
bool IsWordsNeighbour(const std::string& name)
{
    return name.rfind("Conversation.", 0) == 0;
}

NPCScriptSource WordsScript()
{
    NPCScriptSource source;
    source.Title = std::nullopt;
    source.Nodes.resize(kWordsNodes);
    const std::pair<INT32, const char*> words[] = {{kWordsApple, "apple"},
                                                   {kWordsPear, "pear"},
                                                   {kWordsPlum, "plum"},
                                                   {kWordsRedApple, "red apple"},
                                                   {kWordsSecret, "secret"}};
    for (const auto& [iNode, zWord] : words)
        source.Nodes[size_t(iNode)].Actions.push_back(
            {.ubType = kWordsKeywordAction,
             .a = 0,
             .b = 0,
             .c = 0,
             .Params = {{.iValue = 0, .Text = std::string(zWord)}}});
    // The nodes without a keyword get a line too, so the "and", "too many" and shrug nodes have
    // something to say like the rest.
    for (NPCScriptSourceNode& node : source.Nodes)
        node.Lines = {u"..."};
    return source;
}

// Runs the typed-text path against a small script loaded from a real file. The script and
// interaction states are global, so they are cleared on both sides of a test; Say then drives the
// entry field and reads the result back from the script queue.
class TalkWords : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        std::strcpy(m_db.zScriptName, "W");
        m_node.pNPCData = &m_db;
        m_node.fBound = 1;
        ClearNPCScriptState();
        ClearNPCInteractionState();
        // The file has to exist before LoadNPCScript runs, and its name has to agree with
        // zScriptName: "W" belongs to NPC_W.nsf.
        m_dir.WriteFile("Data\\NPC Scripts\\NPC_W.nsf", BuildNPCScriptFile(WordsScript()));
        ASSERT_TRUE(LoadNPCScript(&m_node));
        BeginNPCScript(&m_node, false);
        GetNPCInteractionState().pNPC = &m_node;
        // Say writes its text through TALK_ENTRY_FIELD, so the group and its field must be set up
        // before a test calls it.
        BeginEntryFieldGroup(1);
        AddEntryField(10, 10, 100, 18, 0, u"", 127, ENTRY_TEXT, 1);
    }

    void TearDown() override
    {
        ResetEntryFields();
        FreeNPCScript(m_node.pScript);
        ClearNPCScriptState();
        ClearNPCInteractionState();
        // The directory belongs to m_dir, which is destroyed after this method, so the global
        // setting must not go on pointing at it.
        SetGameDirectory(nullptr);
    }

    // Types the text, submits it and returns the queued node numbers in order. An event of another
    // type shows as -1, so an unexpected one makes the comparison fail instead of going unnoticed.
    std::vector<INT32> Say(const char16_t* wzText)
    {
        // One test calls this several times on the same fixture; without clearing, the nodes of
        // the previous phrase would be returned again.
        GetNPCScriptState().Queue.clear();
        SetEntryFieldText(TALK_ENTRY_FIELD, wzText);
        SubmitTypedText();
        std::vector<INT32> nodes;
        for (const auto& pEvent : GetNPCScriptState().Queue)
            nodes.push_back(pEvent->uiType == STORY_RUN_NODE ? pEvent->iNode : -1);
        return nodes;
    }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock;
    fixtures::CapturedDebugOutput m_debug;
    fixtures::ExpectNotBuilt m_neighbours{IsWordsNeighbour};
    NPCDBEntry m_db{};
    NPCNode m_node{};
};

TEST_F(TalkWords, TypedWordsQueueTheNodesOfTheirKeywords)
{
    struct Case
    {
        const char16_t* wzText;
        std::vector<INT32> nodes;
    };
    // "apple and pear" gives 40, 33, 41, with the joining node in the middle. A word said twice
    // counts once, three different finds are replaced by node 32 alone, and the secret drops the
    // apple whichever of them is typed first.
    const Case cases[] = {
        {u"apple", {kWordsApple}},
        {u"Apple!", {kWordsApple}},
        {u"red apple", {kWordsRedApple}},           // the phrase before its words
        {u"give me a red apple", {kWordsRedApple}}, // a pair before single words
        {u"apple and pear", {kWordsApple, 33, kWordsPear}},
        {u"apple apple", {kWordsApple}},
        {u"apple pear plum", {32}},
        {u"secret apple", {kWordsSecret}},
        {u"apple secret", {kWordsSecret}},
    };
    // The failure label is made of the first three characters, so a phrase added to the table
    // needs at least that many.
    for (const Case& c : cases)
        EXPECT_EQ(Say(c.wzText), c.nodes) << std::string(c.wzText, c.wzText + 3);
    EXPECT_TRUE(Say(u"").empty()) << "nothing typed, nothing said";
}

TEST_F(TalkWords, AWordThatIsNoKeywordGetsAShrugAndTheFieldEmpties)
{
    const std::vector<INT32> nodes = Say(u"dragons");
    ASSERT_EQ(nodes.size(), 1u);
    // Either of the two shrug nodes will do, so the test does not depend on which one is picked.
    EXPECT_TRUE(nodes[0] == 35 || nodes[0] == 36) << nodes[0];
    char16_t wzLeft[TALK_TYPED_CAPACITY] = {};
    GetEntryFieldText(TALK_ENTRY_FIELD, wzLeft, TALK_TYPED_CAPACITY);
    EXPECT_EQ(std::u16string(wzLeft), u"");
}

TEST_F(TalkWords, APendingQuestionTakesTheTextAsItsAnswer)
{
    GetNPCInteractionState().fQuestionPending = 1;
    EXPECT_TRUE(Say(u"apple").empty()) << "no keyword node while a question waits";
    EXPECT_EQ(GetNPCInteractionState().fQuestionPending, 0);
}

TEST_F(TalkWords, AppendingAWordAddsItAfterOneBlank)
{
    // With false the word replaces the field's content, with true it is added behind. The comma
    // after "apple" is gone from the joined text, leaving one blank between the words.
    AppendWordToEntry(u"apple,", false);
    AppendWordToEntry(u"pear", true);
    char16_t wzText[TALK_TYPED_CAPACITY] = {};
    GetEntryFieldText(TALK_ENTRY_FIELD, wzText, TALK_TYPED_CAPACITY);
    EXPECT_EQ(std::u16string(wzText), u"apple pear");
    AppendWordToEntry(u"plum", false);
    GetEntryFieldText(TALK_ENTRY_FIELD, wzText, TALK_TYPED_CAPACITY);
    EXPECT_EQ(std::u16string(wzText), u"plum");
}

TEST(TalkPayment, ThePriceDropsByTheSpellBonusThenTheTradeSkillAndStaysAtLeastOne)
{
    struct Case
    {
        INT32 iPrice, iBonus, iSkill, iExpected;
    };
    // For 100 with bonus 10 and skill 50, the bonus takes a tenth and leaves 90, then the skill
    // takes a tenth of that and leaves 81. A price of 3 at skill 250 comes to 2, and even a price
    // of 0 is raised to 1.
    const Case cases[] = {
        {100, 0, 50, 90}, {100, 10, 50, 81}, {100, 10, 0, 90}, {1, 0, 100, 1},
        {1, 50, 0, 1},    {3, 0, 250, 2},    {0, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustedPaymentPrice(c.iPrice, c.iBonus, c.iSkill), c.iExpected)
            << c.iPrice << " " << c.iBonus << " " << c.iSkill;
}
} // namespace
