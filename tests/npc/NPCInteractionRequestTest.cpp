// Asking for a conversation: one request waits at a time and its answers
// tell refusal, a dropped request and a queued one apart; an NPC that
// speaks without the subscreen talks in the background with the world
// paused; an unfriendly NPC answers with its node and no conversation.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/ConversationServicesImpl.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "platform/FileManager.h"

namespace
{
// The tests send conversation requests for one hand-built NPC and judge them mostly by what lands
// in the script queue. A request is stored and an open event queued; OpenPendingNPCInteraction
// later takes the stored request and starts the talk, which BeginNPCInteraction does at once. A
// started talk shows up as a node number in the queue. Queue, interaction state, combat mode and
// world pause are globals, so the order of resets, requests and checks matters.
constexpr INT32 NPC_ID = 3;

class InteractionRequest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        ClearNPCScriptState();
        ClearNPCInteractionState();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        std::strcpy(m_db.zScriptName, "Nobody");
        // The node is tied to its database entry by hand, since no NPC database is loaded here.
        m_node.pNPCData = &m_db;
        m_node.ubNPCDBaseID = NPC_ID;
        // 70 is friendly enough for a conversation; the unfriendly case lowers it to 20.
        m_node.ubAttitude = 70;
        // A new NPC gets the first greeting; GreetNPC clears this flag.
        m_node.fNew = 1;
        m_node.fBound = 1;
        gXStatus.fNPCInteractionMode = 0;
        gMGSModes.fWorldPaused = 0;
    }
    void TearDown() override
    {
        // The interaction state can still point at m_node, as pNPC does after a talk was opened,
        // so it is cleared before the fixture's members are destroyed.
        ClearNPCScriptState();
        ClearNPCInteractionState();
        gXStatus.fNPCInteractionMode = 0;
        gMGSModes.fWorldPaused = 0;
        SetGameDirectory(nullptr);
    }

    // The queued events: a node as its number, another event as -100 - type.
    std::vector<INT32> Queued() const
    {
        std::vector<INT32> out;
        // Node numbers in these tests are 0 or more and other events come out at -100 or below, so
        // one list can hold both without mixing them up.
        for (const auto& pEvent : GetNPCScriptState().Queue)
            out.push_back(pEvent->uiType == STORY_RUN_NODE ? pEvent->iNode
                                                           : -100 - INT32(pEvent->uiType));
        return out;
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    fixtures::CapturedDebugOutput m_debug;
    // The subscreen's later parts, and the monsters' unfreezing when the
    // world resumes.
    fixtures::ExpectNotBuilt m_notBuilt{[](const std::string& name) {
        // rfind with position 0 matches only at the start of the name, so a name that merely
        // contains "Conversation." further on is not accepted.
        return name.rfind("Conversation.", 0) == 0 || name == "Objects.Monster3DUnfreezeAll";
    }};
    NPCDBEntry m_db{};
    NPCNode m_node{};
};

// This must use the same formula as Queued(), or the comparisons with its result fail.
constexpr INT32 OPEN_PENDING = -100 - INT32(STORY_OPEN_PENDING_INTERACTION);

TEST_F(InteractionRequest, ASecondRequestWhileOneWaitsIsDroppedAndTheEventQueuedOnce)
{
    // The copy has equal contents but its own address, so the pNPC check at the end can tell which
    // of the two requests was kept.
    NPCNode other = m_node;
    EXPECT_EQ(RequestNPCInteractionResult(&m_node, nullptr, 5, 1, 0), NPC_REQUEST_QUEUED);
    // The result names the reason, here that a request is already waiting; RequestNPCInteraction
    // reduces the same refusal to false.
    EXPECT_EQ(RequestNPCInteractionResult(&other, nullptr, 9, 1, 0), NPC_REQUEST_PENDING);
    EXPECT_FALSE(RequestNPCInteraction(&other, nullptr, 9, 1, 0));
    EXPECT_EQ(Queued(), (std::vector<INT32>{OPEN_PENDING}));
    EXPECT_TRUE(NPCInteractionRequestPending());

    // The waiting request is the first one: its node runs in the background.
    m_db.fTransient = 1;
    // This empties the queue of the open event but leaves the waiting request, which is kept
    // elsewhere. What is queued afterwards therefore comes from opening alone: node 5 of the first
    // request, not 9.
    ClearNPCScriptState();
    OpenPendingNPCInteraction();
    EXPECT_FALSE(NPCInteractionRequestPending());
    EXPECT_EQ(Queued(), (std::vector<INT32>{5}));
    EXPECT_EQ(GetNPCInteractionState().pNPC, &m_node);
}

TEST_F(InteractionRequest, AnNPCThatSpeaksWithoutTheSubscreenTalksInTheBackground)
{
    m_db.fTransient = 1;
    // A start node of -1 means that none was given, and node 0 is queued in its place.
    BeginNPCInteraction(&m_node, nullptr, -1, 0, 0);
    EXPECT_TRUE(NPCInteractionOpen());
    EXPECT_TRUE(NPCTalkIsInBackground());
    EXPECT_EQ(gMGSModes.fWorldPaused, 1) << "the world stops while it talks";
    EXPECT_EQ(Queued(), (std::vector<INT32>{0})) << "node 0 without a given node";

    // The return value tells whether a conversation was there to end, so the second call gives
    // false.
    EXPECT_TRUE(EndNPCInteraction(false));
    EXPECT_FALSE(NPCInteractionOpen());
    EXPECT_FALSE(EndNPCInteraction(false)) << "nothing left open";
}

TEST_F(InteractionRequest, AnUnfriendlyNPCAnswersWithItsNodeWhateverStartNodeWasAsked)
{
    m_node.ubAttitude = 20;
    // Node 12 is asked for, but with an attitude of 20 node 24 is queued and no conversation
    // opens.
    BeginNPCInteraction(&m_node, nullptr, 12, 1, 0);
    EXPECT_EQ(Queued(), (std::vector<INT32>{24}));
    EXPECT_FALSE(NPCInteractionOpen());
}

TEST_F(InteractionRequest, TheFirstGreetingQueuesNodeZeroAndTeachesTheNameThenNodeOne)
{
    const std::u16string name = u"Brannoc";
    // The copy brings no terminator; the zero-initialised m_db supplies it.
    std::copy(name.begin(), name.end(), m_db.zName);
    // GreetNPC takes no NPC argument and works on this target, so it has to be set first.
    SetNPCInteractionTarget(&m_node, 0);
    GreetNPC(true);
    EXPECT_EQ(m_node.fNew, 0);
    ASSERT_EQ(LearnedKeywords().size(), 1u);
    EXPECT_EQ(std::u16string(LearnedKeywords()[0].wzText), u"Brannoc");
    // fNew is now 0, so the same call takes the other path and queues node 1.
    GreetNPC(true);
    EXPECT_EQ(Queued(), (std::vector<INT32>{0, 1}));
}
} // namespace

namespace
{
TEST_F(InteractionRequest, AMonsterScriptsRequestWaitsForNoTalkAndNoCombat)
{
    // Combat and an open talk are tried one at a time, so each refusal has a single cause.
    gXStatus.fCombatMode = 1;
    EXPECT_FALSE(RequestNPCInteractionIfFree(&m_node, nullptr, -1, 0)) << "in combat";
    gXStatus.fCombatMode = 0;
    gXStatus.fNPCInteractionMode = 1;
    EXPECT_FALSE(RequestNPCInteractionIfFree(&m_node, nullptr, -1, 0)) << "while talking";
    gXStatus.fNPCInteractionMode = 0;
    // A refused request must leave no event behind, or it would open once the obstacle is gone.
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(RequestNPCInteractionIfFree(&m_node, nullptr, -1, 0));
    EXPECT_EQ(Queued(), (std::vector<INT32>{OPEN_PENDING}));
}

// What the level and monster scripts reach through the conversation service.
TEST_F(InteractionRequest, TheServiceLearnsATextsKeywordsAndAsksOnlyWhenFree)
{
    ConversationServicesImpl service;
    // The learned words are global; resetting them here and at the end keeps the count of two
    // independent of other tests.
    ResetLearnedKeywords();
    // The slash separates two keywords, and the category 3 is given to the words of the text.
    service.AddNPCKeywords(u"crypt/ruins", 3);
    // A null text is accepted and adds nothing, so the count stays at 2.
    service.AddNPCKeywords(nullptr, 3);
    ASSERT_EQ(LearnedKeywords().size(), 2u);
    EXPECT_EQ(std::u16string(LearnedKeywords()[0].wzText), u"crypt");
    EXPECT_EQ(std::u16string(LearnedKeywords()[1].wzText), u"ruins");
    EXPECT_EQ(LearnedKeywords()[1].ubCategory, 3);

    gXStatus.fCombatMode = 1;
    EXPECT_FALSE(service.TryNPCInteraction(&m_node, nullptr, 5, true)) << "in combat";
    gXStatus.fCombatMode = 0;
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(service.TryNPCInteraction(&m_node, nullptr, 5, true));
    EXPECT_EQ(Queued(), (std::vector<INT32>{OPEN_PENDING}));
    ResetLearnedKeywords();
}
} // namespace
