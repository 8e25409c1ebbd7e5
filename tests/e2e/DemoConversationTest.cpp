// A conversation with old Tobin on the demo level as the shipped program
// wires it: binding him reads his script from the demo's library through
// the conversation services, his greeting is spoken, a keyword finds its
// node and both of its lines follow in turn, his question is answered and
// the answer sets its fact, and his farewell ends the talk. The party's quote
// manager steps the conversation each frame of the screens with portraits;
// the level runs here without one, so the test steps the party's speech
// after each main-loop turn as those screens do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "demo/DemoScripts.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/Levels.h"
#include "level/scripts/MasterFunctionList.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "render/3dapi.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 TOBIN = 1;
constexpr INT32 FRAME_LIMIT = 400;
// Lines stay seconds: each turn lets this much more time pass.
constexpr UINT32 EXTRA_MS_PER_TURN = 190;

class DemoConversation : public GameTest
{
  protected:
    void TearDown() override
    {
        PrintDebugOnFailure();
        GameTest::TearDown();
    }
    void Turn()
    {
        m_session.Clock().Advance(EXTRA_MS_PER_TURN);
        m_session.Step();
        GetConversationServices().UpdatePartySpeech();
    }

    // Main-loop turns with the conversation's frame after each, until the
    // line on show changes (or nothing is left to say); the new line.
    std::u16string NextLine()
    {
        const std::u16string before = GetNPCScriptState().ShownText;
        for (INT32 i = 0; i < FRAME_LIMIT; ++i)
        {
            Turn();
            const std::u16string now = GetNPCScriptState().ShownText;
            if (NPCSpeechInProgress() && now != before && !now.empty())
                return now;
            if (!NPCSpeechInProgress() && StoryQueueEmpty() && before.empty())
                return {};
        }
        return GetNPCScriptState().ShownText;
    }

    // The turns until the NPC has finished speaking.
    void SilenceFalls()
    {
        for (INT32 i = 0; i < FRAME_LIMIT && (NPCSpeechInProgress() || !StoryQueueEmpty()); ++i)
            Turn();
        // A frame with the queue found empty begins the next exchange.
        Turn();
    }

    void Say(INT32 iNode) { QueueScriptEvent(iNode, true, false, false); }

    GameSession m_session;
};

TEST_F(DemoConversation, TobinGreetsAnswersAKeywordAndAQuestionAndTakesHisLeave)
{
    ASSERT_EQ(m_session.Start(), "");
    m_session.Steps(3);
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));

    // Binding him loads his script, through the conversation services, from
    // the library the demo packed it into.
    NPCNode* pTobin = CreateNPCNode(TOBIN);
    ASSERT_NE(pTobin, nullptr);
    AttachNPCToMonster(TOBIN, false, 0);
    ASSERT_NE(pTobin->pScript, nullptr);
    EXPECT_EQ(pTobin->pScript->usNodeCount, 6);

    BeginNPCScript(pTobin, false);
    Say(NODE_GREETING);
    EXPECT_EQ(NextLine(),
              u"Tobin:  \"Well met, travellers. Old Tobin hears all the rumours of the road.\"");
    EXPECT_EQ(pTobin->fNew, 0) << "the greeting was spoken";
    SilenceFalls();

    // A keyword typed in any case finds its node; both lines follow.
    const INT32 iNode = FindNPCScriptKeyword(u"RUMOURS", nullptr, nullptr);
    ASSERT_EQ(iNode, DEMO_TOBIN_NODE_RUMOURS);
    Say(iNode);
    EXPECT_EQ(NextLine(), u"Tobin:  \"They say a liche walks the crypt on the Thornmere road.\"");
    EXPECT_EQ(NextLine(), u"Tobin:  \"Nobody who went in has come back out.\"");
    SilenceFalls();

    // His question holds the queue for its answer.
    Say(FindNPCScriptKeyword(u"crypt", nullptr, nullptr));
    EXPECT_EQ(NextLine(), u"Tobin:  \"The crypt? Will you go there yourselves?\"");
    EXPECT_EQ(GetNPCInteractionState().fQuestionPending, NPC_QUESTION_ABOUT_TO_OPEN);
    SilenceFalls();
    const INT32 iAnswer = FindNPCScriptAnswerNode(u"Yes");
    ASSERT_EQ(iAnswer, DEMO_TOBIN_NODE_YES);
    GetNPCInteractionState().fQuestionPending = 0;
    EXPECT_FALSE(CheckFact(DEMO_TOBIN_PROMISE_FACT));
    Say(iAnswer);
    EXPECT_EQ(NextLine(), u"Tobin:  \"Brave souls. Take a torch, and the gods go with you.\"");
    EXPECT_TRUE(CheckFact(DEMO_TOBIN_PROMISE_FACT));
    SilenceFalls();
    // He hands over the key to the hall's locked door: with no subscreen
    // open it comes on the item cursor.
    EXPECT_EQ(e2e::Copy(gStatus.CursorItem.iItemNo), DEMO_TOBIN_GIFT_ITEM);
    EXPECT_EQ(e2e::Copy(gStatus.fItemInCursor), 1);

    // The farewell ends the talk for the level scripts.
    gfConversationEnded = false;
    Say(FindNPCScriptKeyword(u"bye", nullptr, nullptr));
    EXPECT_EQ(NextLine(), u"Tobin:  \"Farewell, then.\"");
    SilenceFalls();
    EXPECT_TRUE(gfConversationEnded);
    EXPECT_TRUE(StoryQueueEmpty());

    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    m_session.Steps(3);
    m_session.Shutdown();
    // The level loader's step of the automap is not built.
    std::erase(m_builtButNotBuilt, std::string("FrontEnd.AutomapResetForLevel"));
}
} // namespace
