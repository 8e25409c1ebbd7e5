/*
 * Plays a conversation in the running game by feeding keys and mouse messages to the session and
 * stepping its main loop, so results are read after turns and not straight after the input. Turn
 * moves the clock before it steps, and the waits, keys and clicks of a conversation rest on it;
 * start-up and screen waits step without moving the clock here. NewGame has to succeed before a
 * conversation is opened, and EndTalkGame comes last, while the level is still loaded.
 */
#include "DemoTalk.h"

#include <string>

#include "DemoLevelSteps.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "platform/Input.h"
#include "screens/IntroScreen.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"

namespace e2e
{
namespace
{
constexpr UINT32 kDemoTalkEscape = 27;
constexpr INT32 kDemoTalkKeyX = 320, kDemoTalkKeyY = 240;
constexpr INT32 kDemoTalkAsideX = 320, kDemoTalkAsideY = 200;
constexpr INT32 kDemoTalkIntroSteps = 5;
constexpr INT32 kDemoTalkLineIndent = 20;
} // namespace

NPCNode* DemoNPCWithAttitude(INT32 iNPC, INT32 iBand)
{
    NPCNode* pNode = NPCNodeFromID(iNPC);
    if (pNode == nullptr)
        pNode = CreateNPCNode(iNPC);
    // An NPC that cannot be made stays null, and AskDemoNPCToTalk relies on that to skip the
    // request.
    if (pNode != nullptr)
        SetNPCAttitudeBand(pNode, iBand);
    return pNode;
}

NPCNode* AskDemoNPCToTalk(INT32 iNPC)
{
    NPCNode* pNode = DemoNPCWithAttitude(iNPC);
    if (pNode == nullptr ||
        !GetConversationServices().RequestNPCInteraction(pNode, nullptr, -1, 0, 0))
        return nullptr;
    return pNode;
}

void DemoTalkTest::FinishDemoTalk()
{
    PrintDebugOnFailure();
    SetMovieToPlay(MOVIE_INTRO);
    ExpectOnlyLaterCalls(IsLaterNewGameConversationStep);
}

void DemoTalkTest::Turn()
{
    m_session.Clock().Advance(kDemoTalkMsPerTurn);
    m_session.Step();
}

bool DemoTalkTest::TurnUntil(const std::function<bool()>& done)
{
    // The condition is tested before each turn, so one that already holds costs no time. The limit
    // is 400 turns of 190 ms, 76 seconds of game clock. It is evaluated again for the result, so
    // it must not change anything.
    for (INT32 i = 0; i < kDemoTalkSteps && !done(); ++i)
        Turn();
    return done();
}

void DemoTalkTest::Silence()
{
    TurnUntil([] { return !NPCSpeechInProgress() && StoryQueueEmpty(); });
    Turn();
}

void DemoTalkTest::Key(UINT32 uiKey)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(kDemoTalkKeyX, kDemoTalkKeyY));
    Turn();
    QueueInputEvent(KEY_UP, uiKey, MakeEventPosition(kDemoTalkKeyX, kDemoTalkKeyY));
    Turn();
}

void DemoTalkTest::StepUntilScreen(INT32 iScreen)
{
    StepsUntilScreen(m_session, iScreen, kDemoTalkSteps);
}

void DemoTalkTest::NewGame()
{
    ASSERT_EQ(m_session.Start(), "");
    SetMovieToPlay(MOVIE_INTRO);
    m_session.Steps(kDemoTalkIntroSteps);
    QueueInputEvent(KEY_DOWN, kDemoTalkEscape, MakeEventPosition(kDemoTalkKeyX, kDemoTalkKeyY));
    StepUntilScreen(MAIN_MENU_SCREEN);
    StartOneMemberNewGame(m_session, kDemoTalkSteps);
}

void DemoTalkTest::EndTalkGame()
{
    if (NPCInteractionOpen())
        EndNPCInteraction(false);
    // This state is global and would otherwise keep pointing at the NPC after his level is gone.
    GetNPCInteractionState().pNPC = nullptr;
    ResetTradeState();
    ClearNPCScriptState();
    EXPECT_TRUE(UnloadLevel(""));
    UnloadSky();
    m_session.Shutdown();
}

NPCNode* DemoTalkTest::OpenTalkWith(INT32 iNPC)
{
    NPCNode* pNode = AskDemoNPCToTalk(iNPC);
    // An NPC who opens in another mode, such as the attitude menu, uses up the turns and gives
    // null.
    if (pNode == nullptr ||
        !TurnUntil([] { return GetNPCInteractionState().ubMode == NPC_MODE_TALK; }))
        return nullptr;
    Silence();
    return pNode;
}

void DemoTalkTest::TalkPressAt(INT32 x, INT32 y)
{
    GameScreenMouse(MSG_MOUSEMOVE, x, y);
    Turn();
    GameScreenMouse(MSG_LBUTTONDOWN, x, y);
    Turn();
    GameScreenMouse(MSG_LBUTTONUP, x, y);
    Turn();
}

void DemoTalkTest::TalkPointerAside()
{
    GameScreenMouse(MSG_MOUSEMOVE, kDemoTalkAsideX, kDemoTalkAsideY);
    Turn();
    m_session.Clock().Advance(DOUBLE_CLICK_TIME);
}

void DemoTalkTest::TalkClickAt(INT32 x, INT32 y)
{
    TalkPressAt(x, y);
    TalkPointerAside();
}

void DemoTalkTest::TalkClick(const ControlRect& r)
{
    // A failure returns from this helper only; the calling test runs on.
    ASSERT_LT(r.x1, r.x2) << "no such control";
    TalkClickAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
}

void DemoTalkTest::TalkClickLine(INT32 iLine)
{
    const INT32 iRow = iLine - INT32(gpMGSV->uiTopLine[TRADE_LIST_BUFFER]);
    TalkClickAt(TEXT_BOX_LEFT + kDemoTalkLineIndent,
                gpMGSV->iTextTop + iRow * TEXT_ROW_HEIGHT + TEXT_ROW_HEIGHT / 2);
}
} // namespace e2e
