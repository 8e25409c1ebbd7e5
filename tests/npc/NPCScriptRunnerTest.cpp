// The conversation runner and the story queue: one line a visit, a node's
// actions with its last line, follow-ups through the queue one event a
// frame, and the lookups the subscreen chooses nodes with.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/GameplayCode.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "npc/ConversationServicesImpl.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScript.h"
#include "npc/NPCScriptWriter.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "platform/FileManager.h"
#include "services/ServiceRegistry.h"
#include "world/PartyMovement.h"

namespace
{
// Drives the conversation runner with small scripts built in memory and watches the text shown,
// the story queue and the facts. Begin writes a script, loads it for the fixture's NPC and makes
// it current; after that a test either runs nodes directly with RunNPCScriptNode or queues events
// and steps frames on a fake clock. The script state, the interaction state and the fact table are
// global, so SetUp clears them before a test. Some tests empty the queue by hand between visits,
// which keeps a queued follow-up from mixing with the next check.
constexpr UINT32 FACT = 300;

// What a, b and c mean depends on the action type; those left out are zero.
NPCScriptSourceAction Act(UINT8 ubType, INT32 a = 0, INT32 b = 0, INT32 c = 0,
                          std::vector<NPCScriptSourceParam> params = {})
{
    return {.ubType = ubType, .a = a, .b = b, .c = c, .Params = std::move(params)};
}

// Builds a parameter that carries text, as keywords and answers need.
NPCScriptSourceParam Text(const char* zText, INT32 iValue = 0)
{
    return {.iValue = iValue, .Text = std::string(zText)};
}

// Builds a parameter without text, used for the fact numbers and wanted values of a conditional
// goto.
NPCScriptSourceParam Value(INT32 iValue)
{
    return {.iValue = iValue, .Text = std::nullopt};
}

NPCScriptSourceNode Lines(std::vector<std::u16string> lines,
                          std::vector<NPCScriptSourceAction> actions = {})
{
    NPCScriptSourceNode node;
    node.Lines = std::move(lines);
    node.Actions = std::move(actions);
    return node;
}

// Conversation names of the not-built neighbours the runner reaches: the
// subscreen, its keyword lists, the question dialogs and the quote manager.
bool IsConversationNeighbour(const std::string& name)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    return name.rfind("Conversation.", 0) == 0;
}

// Holds one NPC, Xander, whose script file is NPC_X.nsf, together with the fake clock and captured
// log the tests share. The NPC's record and node are members, so the pointers between them stay
// valid for the whole test.
class ScriptRunner : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        // Must agree with the file name Begin writes: an unvoiced NPC outside the party gets the
        // prefix NPC_, giving NPC_X.
        std::strcpy(m_db.zScriptName, "X");
        std::u16string name = u"Xander";
        // The copy leaves out the terminator; the name still ends properly because m_db starts
        // zeroed.
        std::copy(name.begin(), name.end(), m_db.zName);
        m_node.pNPCData = &m_db;
        m_node.fBound = 1;
        // Marks the NPC as not yet greeted, so the first test can see the flag drop to 0.
        m_node.fNew = 1;
        ClearNPCScriptState();
        ClearNPCInteractionState();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        ResumePartyMovement();
    }

    void TearDown() override
    {
        // A test that frees the script itself has to set m_node.pScript to null, or it would be
        // freed a second time here.
        FreeNPCScript(m_node.pScript);
        ClearNPCScriptState();
        ClearNPCInteractionState();
        ResumePartyMovement();
        SetGameDirectory(nullptr);
    }

    // Loads the script as the NPC's and makes it the current conversation.
    void Begin(const NPCScriptSource& source)
    {
        m_dir.WriteFile("Data\\NPC Scripts\\NPC_X.nsf", BuildNPCScriptFile(source));
        ASSERT_TRUE(LoadNPCScript(&m_node));
        BeginNPCScript(&m_node, false);
    }

    // Lines end on their display time; one frame of the conversation.
    void Frame(UINT32 uiMs = 100)
    {
        // The clock moves first, so the frame already sees the time that has passed.
        m_clock.Advance(uiMs);
        UpdateConversationFrame();
    }

    // Frames until nothing is said or queued (at most a limit).
    void RunOut()
    {
        // 400 frames of 500 ms allow 200 seconds of fake time, and a script that keeps queueing
        // itself still cannot hang the test.
        for (int i = 0; i < 400 && (NPCSpeechInProgress() || !StoryQueueEmpty()); ++i)
            Frame(500);
    }

    // One visit whose line then ends, as the frames would end it.
    void Visit(INT32 iNode)
    {
        RunNPCScriptNode(iNode, false);
        // Taken before the line is ended, so tests compare the text as it was displayed.
        m_shown = Shown();
        EndNPCSpeechLine(false);
    }

    std::u16string Shown() const { return GetNPCScriptState().ShownText; }

    // Flattens the queue into numbers that are easy to compare. A run-node event gives its node;
    // another type gives -100 minus the type, so type 24 becomes -124 and cannot be mistaken for a
    // node number from zero up.
    std::vector<INT32> QueuedNodes() const
    {
        std::vector<INT32> nodes;
        for (const auto& pEvent : GetNPCScriptState().Queue)
            nodes.push_back(pEvent->uiType == STORY_RUN_NODE ? pEvent->iNode
                                                             : -100 - INT32(pEvent->uiType));
        return nodes;
    }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock;
    fixtures::CapturedDebugOutput m_debug;
    fixtures::ExpectNotBuilt m_neighbours{IsConversationNeighbour};
    NPCDBEntry m_db{};
    NPCNode m_node{};
    std::u16string m_shown;
};

TEST_F(ScriptRunner, ANodeOfThreeLinesShowsOneAVisitAndActsWithTheLast)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"one", u"two", u"three"}, {Act(7, FACT, 1)})}});
    Visit(0);
    EXPECT_EQ(m_shown, u"Xander:  \"one\"");
    EXPECT_EQ(m_node.fNew, 0); // greeted
    // The next line is queued at the head as a continuation.
    ASSERT_EQ(QueuedNodes(), std::vector<INT32>{0});
    EXPECT_EQ(GetNPCScriptState().Queue.front()->fContinuation, 1);
    // Drops the queued continuation, because the test makes the next visit itself.
    GetNPCScriptState().Queue.clear();

    Visit(0);
    EXPECT_EQ(m_shown, u"Xander:  \"two\"");
    EXPECT_FALSE(CheckFact(FACT));
    GetNPCScriptState().Queue.clear();
    Visit(0);
    EXPECT_EQ(m_shown, u"Xander:  \"three\"");
    EXPECT_TRUE(CheckFact(FACT));
    EXPECT_TRUE(StoryQueueEmpty());

    // The fact is reset so that the fourth visit can show both effects of starting over: the first
    // line again, and no action run before the last line.
    gubFacts[FACT] = 0;
    Visit(0);
    EXPECT_EQ(m_shown, u"Xander:  \"one\"");
    EXPECT_FALSE(CheckFact(FACT));
}

TEST_F(ScriptRunner, AVisitOfAnotherNodeInBetweenStartsTheNodeOver)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"a1", u"a2"}), Lines({u"b"})}});
    RunNPCScriptNode(0, false);
    EndNPCSpeechLine(false);
    // Running node 1 makes node 0 lose its place, so the visit below says "a1" rather than "a2".
    RunNPCScriptNode(1, false);
    EndNPCSpeechLine(false);
    GetNPCScriptState().Queue.clear();
    RunNPCScriptNode(0, false);
    EXPECT_EQ(Shown(), u"Xander:  \"a1\"");
}

TEST_F(ScriptRunner, TheNextLineComesBeforeEverythingQueuedEarlier)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"first", u"second"}), Lines({u"later"})}});
    // Node 1 is queued ahead of node 0 to show that plain events keep their order and only the
    // continuation goes to the head.
    QueueScriptEvent(1, false, false, false);
    QueueScriptEvent(0, false, false, false);
    // Node 1 runs, then node 0 says its first line and queues its second at
    // the head: "second" before anything else.
    std::vector<std::u16string> said;
    for (int i = 0; i < 20 && said.size() < 3; ++i)
    {
        // Five seconds outlast these lines: "later" with its name and quotes is 16 characters, so
        // 60 * 16 + 2000 = 2960 ms.
        Frame(5000);
        // One line can stay up for several frames, so text equal to the last entry is not recorded
        // again.
        if (NPCSpeechInProgress() && (said.empty() || said.back() != Shown()))
            said.push_back(Shown());
    }
    EXPECT_EQ(said, (std::vector<std::u16string>{u"Xander:  \"later\"", u"Xander:  \"first\"",
                                                 u"Xander:  \"second\""}));
}

TEST_F(ScriptRunner, AGotoEndsTheActionListSoALaterFactIsNeverSet)
{
    struct Case
    {
        std::vector<NPCScriptSourceAction> actions;
        bool fFactSet;
    };
    // Both orders queue node 1. With the goto first, the fact action behind it is skipped; with
    // the fact first, it has already run.
    const Case cases[] = {
        {{Act(2, 1), Act(7, FACT, 1)}, false},
        {{Act(7, FACT, 1), Act(2, 1)}, true},
    };
    for (const Case& c : cases)
    {
        // Begin loads a new script into the same node, so the script of the previous case has to
        // be released first.
        FreeNPCScript(m_node.pScript);
        m_node.pScript = nullptr;
        ClearNPCScriptState();
        gubFacts[FACT] = 0;
        Begin({.Title = std::nullopt, .Nodes = {Lines({u"go"}, c.actions), Lines({u"there"})}});
        RunNPCScriptNode(0, false);
        EXPECT_EQ(CheckFact(FACT), c.fFactSet);
        EXPECT_EQ(QueuedNodes(), std::vector<INT32>{1});
    }
}

TEST_F(ScriptRunner, ARandomGotoStaysInItsRangeAndABackwardRangeKeepsItsStart)
{
    fixtures::ScriptedRandom random({32767, 0});
    Begin({.Title = std::nullopt,
           .Nodes = {Lines({u"pick"}, {Act(2, 3, 2, 5)}), Lines({u"back"}, {Act(2, 9, 2, 4)})}});
    RunNPCScriptNode(0, false);
    ASSERT_EQ(QueuedNodes().size(), 1u);
    // Here b is 2 and the action picks a node from a to c, which are 3 and 5, both ends included.
    EXPECT_GE(QueuedNodes()[0], 3);
    EXPECT_LE(QueuedNodes()[0], 5);
    GetNPCScriptState().Queue.clear();
    // c below a: the 8-bit difference would wrap to 252; the start holds.
    RunNPCScriptNode(1, false);
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{9});
}

TEST_F(ScriptRunner, AConditionalGotoJumpsOnlyWhenEveryFactMatches)
{
    // The parameters come in pairs of fact and wanted value: fact 300 must be 1 and fact 301 must
    // be 0. If either differs, the list goes on to the plain goto, which leads to node 1.
    Begin({.Title = std::nullopt,
           .Nodes = {Lines({u"check"},
                           {Act(3, 2, 0, 0, {Value(FACT), Value(1), Value(FACT + 1), Value(0)}),
                            Act(2, 1)}),
                     Lines({u"no"}), Lines({u"yes"})}});
    RunNPCScriptNode(0, false);
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{1});
    GetNPCScriptState().Queue.clear();
    // Fact 301 is still 0 from SetUp, so now both pairs match and node 2 is queued alone: the jump
    // also ends the list.
    gubFacts[FACT] = 1;
    RunNPCScriptNode(0, false);
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{2});
}

TEST_F(ScriptRunner, SpecialLinesShowNothingAndUnknownInAnyCaseAsksNode28Or29)
{
    Begin({.Title = std::nullopt,
           .Nodes = {Lines({u"unknown"}), Lines({u"CLASSIFIED"}), Lines({u""})}});
    RunNPCScriptNode(0, false);
    EXPECT_FALSE(NPCSpeechInProgress());
    ASSERT_EQ(QueuedNodes().size(), 1u);
    // The node is picked at random, so either one is accepted.
    EXPECT_TRUE(QueuedNodes()[0] == NODE_UNKNOWN_A || QueuedNodes()[0] == NODE_UNKNOWN_B);
    GetNPCScriptState().Queue.clear();
    RunNPCScriptNode(1, false);
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{NODE_CLASSIFIED});
    GetNPCScriptState().Queue.clear();
    RunNPCScriptNode(2, false);
    EXPECT_FALSE(NPCSpeechInProgress());
    // An empty line is silent and, unlike the two marker words, asks for no other node.
    EXPECT_TRUE(StoryQueueEmpty());
}

TEST_F(ScriptRunner, TheSecondLineOfNode12IsVoicedByItsLetteredFile)
{
    NPCScriptSource source;
    // Thirteen nodes make 12 a valid index; the ones before it stay empty.
    source.Nodes.resize(13);
    source.Nodes[12] = Lines({u"first", u"second"});
    Begin(source);
    Visit(12);
    GetNPCScriptState().Queue.clear();
    RunNPCScriptNode(12, false);
    // The node number is padded to three digits and the second line adds the letter a, giving
    // 012a.
    EXPECT_EQ(GetNPCScriptState().VoicePath, "Data\\Sound\\NPCs\\NPC_X\\NPC_X_012a.wav");
    EXPECT_EQ(Shown(), u"Xander:  \"second\"");
}

TEST_F(ScriptRunner, AnUnvoicedLineStaysSixtyMsACharacterAndTwoSeconds)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"abcd"})}});
    RunNPCScriptNode(0, false);
    const UINT32 uiMs = NPCSpeechDuration(Shown().c_str());
    // The name and quotes count too: the shown text has 15 characters, so the line stays 60 * 15 +
    // 2000 = 2900 ms.
    EXPECT_EQ(uiMs, 60u * Shown().size() + 2000u);
    // One millisecond short of the limit the line must still be up; it ends when the full time is
    // reached.
    m_clock.Advance(uiMs - 1);
    UpdateNPCSpeech();
    EXPECT_TRUE(NPCSpeechInProgress());
    m_clock.Advance(1);
    UpdateNPCSpeech();
    EXPECT_FALSE(NPCSpeechInProgress());
    EXPECT_EQ(GetNPCScriptState().iLastShownNode, 0);
}

TEST_F(ScriptRunner, ASkipWithin500MsOfTheStartDoesNothing)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"a long line to skip"})}});
    RunNPCScriptNode(0, false);
    m_clock.Advance(300);
    SkipNPCSpeech(false);
    EXPECT_TRUE(NPCSpeechInProgress());
    // Now 600 ms have passed. The shown text has 30 characters and would stay 3800 ms, so it is
    // the skip that ends it and not the clock.
    m_clock.Advance(300);
    SkipNPCSpeech(false);
    EXPECT_FALSE(NPCSpeechInProgress());
}

TEST_F(ScriptRunner, ANodeSaidInThePreviousExchangeComesAfterTheAlreadySaidNode)
{
    NPCScriptSource source;
    // Makes room for NODE_ALREADY_SAID, the highest index used here.
    source.Nodes.resize(32);
    source.Nodes[0] = Lines({u"hello"});
    source.Nodes[5] = Lines({u"the news"});
    // Action 29 marks the node as repeatable, which exempts it from the reminder.
    source.Nodes[6] = Lines({u"again and again"}, {Act(29)});
    source.Nodes[NODE_ALREADY_SAID] = Lines({u"I told you."});
    Begin(source);
    // First exchange: node 5, remembered.
    QueueScriptEvent(5, true, false, false);
    RunOut();
    Frame(); // the queue is found empty: a new exchange begins
    // Second exchange: node 5 again comes after node 31.
    QueueScriptEvent(5, true, false, false);
    Frame();
    EXPECT_EQ(Shown(), u"Xander:  \"I told you.\"");
    RunOut();
    // The reminder comes ahead of node 5 and does not replace it: once the queue has run out, node
    // 5 was the last one shown.
    EXPECT_EQ(GetNPCScriptState().iLastShownNode, 5);

    // A repeatable node is never preceded by it.
    QueueScriptEvent(6, true, false, false);
    RunOut();
    // As above, a frame with an empty queue is needed to close the exchange, otherwise node 6
    // would not count as said in the previous one.
    Frame();
    QueueScriptEvent(6, true, false, false);
    Frame();
    EXPECT_EQ(Shown(), u"Xander:  \"again and again\"");
}

TEST_F(ScriptRunner, APaymentGateThatAlwaysAsksSpeaksNode18AndHoldsTheQuestion)
{
    NPCScriptSource source;
    source.Nodes.resize(19);
    // Action 30 is the payment gate, here with an amount of 50.
    source.Nodes[3] = Lines({u"for a price"}, {Act(30, 50)});
    source.Nodes[NODE_PAY_FIRST] = Lines({u"That will cost you."});
    Begin(source);
    Frame(); // the first exchange begins with an empty queue
    QueueScriptEvent(3, false, false, false);
    Frame();
    EXPECT_EQ(Shown(), u"Xander:  \"That will cost you.\"");
    EXPECT_EQ(GetNPCInteractionState().fQuestionPending, NPC_QUESTION_ABOUT_TO_OPEN);
    ASSERT_FALSE(StoryQueueEmpty());
    // The gate's action waits at the head of the queue. The event remembers node 3, the node that
    // asked for payment, although node 18 is the one speaking.
    const StoryEvent& deferred = *GetNPCScriptState().Queue.front();
    EXPECT_EQ(deferred.uiType, STORY_DEFERRED_ACTION);
    EXPECT_EQ(deferred.iDeferredNode, 3);
    ASSERT_NE(deferred.pAction, nullptr);
    EXPECT_EQ(deferred.pAction->ubType, 30);
}

TEST_F(ScriptRunner, TheQueueRunsOneEventAFrameAndWaitsWhileALineShows)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"zero"}), Lines({u"one"})}});
    QueueScriptEvent(0, false, false, false);
    QueueScriptEvent(1, false, false, false);
    Frame();
    EXPECT_EQ(Shown(), u"Xander:  \"zero\"");
    // Only the first event was taken, although both were ready.
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{1});
    // While the line shows the queue waits.
    Frame(100);
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{1});
    // Gives the line its full display time, so it ends and the queue may move on.
    Frame(NPCSpeechDuration(Shown().c_str()));
    Frame();
    EXPECT_EQ(Shown(), u"Xander:  \"one\"");
    EXPECT_TRUE(StoryQueueEmpty());
}

TEST_F(ScriptRunner, AHaltedStoryRunsNothing)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"zero"})}});
    QueueScriptEvent(0, false, false, false);
    HaltStoryEvents();
    Frame();
    Frame();
    EXPECT_FALSE(NPCSpeechInProgress());
    // Halting keeps the event in the queue instead of dropping it.
    EXPECT_EQ(QueuedNodes(), std::vector<INT32>{0});
}

TEST_F(ScriptRunner, AScriptTextIsFramedByHaltsOnlyWhileThePartyMoves)
{
    // Puts a fresh movement object in place of the global one, so the test decides whether the
    // party is moving.
    PartyMovement movement;
    PartyMovement* pPrevious = gpMovement;
    gpMovement = &movement;
    QueueScriptText(u"The ground shakes.");
    // While the party can move, the text event of type 24 stands between two events of type 29;
    // once movement is halted, it is queued alone.
    EXPECT_EQ(QueuedNodes(), (std::vector<INT32>{-100 - 29, -100 - 24, -100 - 29}));
    GetNPCScriptState().Queue.clear();
    HaltPartyMovement();
    QueueScriptText(u"The ground shakes.");
    EXPECT_EQ(QueuedNodes(), (std::vector<INT32>{-100 - 24}));
    EXPECT_EQ(GetNPCScriptState().Queue.front()->Text, u"The ground shakes.");
    // The movement object lives on this test's stack, so the global pointer must be put back
    // before the function returns.
    gpMovement = pPrevious;
}

TEST_F(ScriptRunner, AQueuedTextIsCutTo511Characters)
{
    const std::u16string text(600, u'x');
    QueueScriptTextEvent(STORY_TIMED_TEXT, text.c_str(), nullptr, 0);
    // 600 characters go in and 511 are kept; the excess is cut without rejecting the event.
    EXPECT_EQ(GetNPCScriptState().Queue.front()->Text.size(), STORY_TEXT_MAX_CHARACTERS);
}

TEST_F(ScriptRunner, FreeingAScriptDropsTheDeferredActionsThatPointIntoIt)
{
    Begin({.Title = std::nullopt, .Nodes = {Lines({u"take this"}, {Act(16, 25), Act(17, 10)})}});
    RunNPCScriptNode(0, false);
    // Both actions are deferred, and their events point at action data owned by the script.
    ASSERT_EQ(GetNPCScriptState().Queue.size(), 2u);
    // Adds an event that does not depend on the script, to show that freeing removes only the ones
    // that do.
    QueueScriptCommand(STORY_GAME_TEXT, 1);
    FreeNPCScript(m_node.pScript);
    // Keeps TearDown from freeing the same script again.
    m_node.pScript = nullptr;
    // The two deferred actions went with the script; the other event stays.
    ASSERT_EQ(GetNPCScriptState().Queue.size(), 1u);
    EXPECT_EQ(GetNPCScriptState().Queue.front()->uiType, STORY_GAME_TEXT);
    EXPECT_EQ(GetNPCScriptState().pScript, nullptr);
    // The remaining event has to run out even though no script is current any more.
    RunOut();
}

TEST_F(ScriptRunner, KeywordsAnswersAndItemsFindTheirNodes)
{
    Begin({.Title = std::nullopt,
           .Nodes = {Lines({u"hi"}),
                     Lines({u"news"}, {Act(4, 0, 0, 0, {Text("Rumours"), Text("news")})}),
                     Lines({u"will you?"},
                           {Act(5, 0, 0, 0, {Text("yes"), Text("no")}),
                            Act(6, 3, 0, 3, {Text("yes")}), Act(6, 4, 0, 1), Act(6, 5, 0, 2)}),
                     Lines({u"a gift"}, {Act(15, 77), Act(11, 78)})}});
    INT32 iAction = -1;
    INT32 iParam = -1;
    // Keywords match without regard to case. The result is the node, and the two outputs give the
    // action in it and the parameter that matched, both counted from zero.
    EXPECT_EQ(FindNPCScriptKeyword(u"rUMOURS", &iAction, &iParam), 1);
    EXPECT_EQ(iAction, 0);
    EXPECT_EQ(iParam, 0);
    EXPECT_EQ(FindNPCScriptKeyword(u"NEWS", &iAction, &iParam), 1);
    EXPECT_EQ(iParam, 1);
    EXPECT_EQ(FindNPCScriptKeyword(u"dragons", &iAction, &iParam), -1);

    // Tells the two item actions apart: item 77 is found through type 15 and leaves it false, item
    // 78 through type 11 and sets it.
    bool fEleven = false;
    EXPECT_EQ(FindNPCScriptItemNode(77, &iAction, &fEleven), 3);
    EXPECT_FALSE(fEleven);
    EXPECT_EQ(FindNPCScriptItemNode(78, &iAction, &fEleven), 3);
    EXPECT_TRUE(fEleven);
    EXPECT_EQ(FindNPCScriptItemNode(79, &iAction, &fEleven), -1);

    // Answers are looked up in the current node, which is set by hand because no node has run
    // here.
    GetNPCScriptState().iCurrentNode = 2;
    EXPECT_EQ(FindNPCScriptAnswerNode(u"YES"), 3);
    EXPECT_EQ(FindNPCScriptAnswerNode(u"no"), 4);
    // A word that fits neither yes nor no falls to the action whose c is 2, which leads to node 5.
    EXPECT_EQ(FindNPCScriptAnswerNode(u"perhaps"), 5);
}

TEST_F(ScriptRunner, WordsTheScriptDoesNotKnowFindTheDefaultTopics)
{
    // Faction mask bits of the NPC (the 32-bit field at +96 of its record).
    const UINT32 uiMask = 0x4000 | 0x40;
    // The offset counts from the start of the base record, hence the cast to NPCDBRecord before
    // the bytes are addressed.
    std::memcpy(reinterpret_cast<UINT8*>(static_cast<NPCDBRecord*>(&m_db)) + 96, &uiMask, 4);
    // The NPC's own name is matched regardless of case; -1 in the checks below means that no topic
    // was found.
    EXPECT_EQ(DefaultTopicNode(&m_node, u"xander"), NODE_OWN_NAME);
    EXPECT_EQ(DefaultTopicNode(&m_node, u"Quathren"), 116);
    EXPECT_EQ(DefaultTopicNode(&m_node, u"Ostrel"), -1);
    EXPECT_EQ(DefaultTopicNode(&m_node, u"Kzeth"), 109);
    EXPECT_EQ(DefaultTopicNode(&m_node, u"teapots"), -1);
    char16_t wzName[50];
    ASSERT_TRUE(GetPlaceName(5, wzName, 50));
    EXPECT_EQ(std::u16string(wzName), u"Harrow's Bluff");
    // An index without a place name is reported as false.
    EXPECT_FALSE(GetPlaceName(15, wzName, 50));
}

TEST_F(ScriptRunner, PunctuationIsStrippedFromTypedWords)
{
    // An array and not a pointer to a literal, because the text is edited in place. Spaces,
    // letters and digits stay, so "#1" becomes "1" and "$5!." becomes "5".
    char16_t wzText[] = u"Who, is \"Tobin\"? #1 @home: $5!.";
    StripKeywordPunctuation(wzText);
    EXPECT_EQ(std::u16string(wzText), u"Who is Tobin 1 home 5");
}

TEST_F(ScriptRunner, ATextOnlyNodeShowsATimedMessageWithoutVoice)
{
    NPCScriptSource source;
    NPCScriptSourceNode node = Lines({u"The door creaks."});
    node.fTextOnly = true;
    source.Nodes = {node};
    Begin(source);
    RunNPCScriptNode(0, false);
    // The text stands alone, without the speaker's name and quotes that a spoken line gets.
    EXPECT_EQ(Shown(), u"The door creaks.");
    EXPECT_EQ(GetNPCScriptState().fTimedMessage, 1);
    EXPECT_TRUE(GetNPCScriptState().VoicePath.empty());
    // 16 characters give 60 * 16 + 2000 = 2960 ms, the same rule as for a spoken line.
    m_clock.Advance(NPCSpeechDuration(u"The door creaks."));
    UpdateNPCSpeech();
    EXPECT_FALSE(NPCSpeechInProgress());
}

TEST_F(ScriptRunner, AGreetingNodeWithoutLinesShowsTheMissingQuoteText)
{
    NPCScriptSource source;
    NPCScriptSourceNode node;
    node.Lines = {u"x"};
    source.Nodes = {node};
    Begin(source);
    // The script's node 0 loses its lines in memory, as a damaged node would.
    m_node.pScript->Nodes[0].Lines.clear();
    m_node.pScript->Nodes[0].ubLineCount = 0;
    PlayNPCSpeechLine(&m_node.pScript->Nodes[0], 0, false);
    EXPECT_EQ(Shown(), u"Xander:  Missing quote #0 for Xander.");
}
} // namespace

namespace
{
// The rules queue their announcements through the registered services: the
// text and its record arrive in the story queue as the event's own copies.
TEST_F(ScriptRunner, TheRulesAnnouncementsReachTheQueueThroughTheServices)
{
    ConversationServicesImpl services;
    // Has to be registered before experience is granted, since the rules reach the queue only
    // through this interface.
    SetConversationServices(&services);
    AddPartyExperience(120, 1);
    // Unregistered before the local object goes out of scope. The checks below still find text and
    // data, because the event owns its copies.
    SetConversationServices(nullptr);
    ASSERT_EQ(GetNPCScriptState().Queue.size(), 1u);
    const StoryEvent& event = *GetNPCScriptState().Queue.front();
    EXPECT_EQ(event.uiType, STORY_AMOUNT_TEXT);
    EXPECT_TRUE(event.fHasText);
    ASSERT_EQ(event.Data.size(), 2 * sizeof(UINT32));
    UINT32 uiRecord[2] = {};
    // The record is stored as plain bytes, so it is copied into two integers: the amount 120
    // first, then the 1 passed with it.
    std::memcpy(uiRecord, event.Data.data(), sizeof(uiRecord));
    EXPECT_EQ(uiRecord[0], 120u);
    EXPECT_EQ(uiRecord[1], 1u);
}
} // namespace
