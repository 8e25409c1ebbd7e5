#pragma once
// The steps the end-to-end tests of conversations on the demo level share: a
// new game from the main menu onto the level's main screen, a conversation's
// turns (the clock moves on as the speech needs), keys and clicks a turn
// apart, an NPC of the demo database asked to talk as a click on him asks,
// the game's end off the level, and the run's end that holds the not-built
// answers to the later conversation steps alone.

#include <functional>

#include "FrontEndSteps.h"
#include "GameSession.h"
#include "platform/Types.h"
#include "ui/Controls.h"

struct NPCNode;

namespace e2e
{
inline constexpr INT32 kDemoTalkSteps = 400;
inline constexpr UINT32 kDemoTalkMsPerTurn = 190;
inline constexpr INT32 kDemoTalkWellDisposed = 0;

// The NPC of the demo database (made when the level has not made it yet)
// with the attitude band; null when the database has no such NPC.
NPCNode* DemoNPCWithAttitude(INT32 iNPC, INT32 iBand = kDemoTalkWellDisposed);
// The NPC, well disposed, asked to talk as a click on him asks: the
// conversation opens on a later turn. Null when he is missing or the request
// was refused.
NPCNode* AskDemoNPCToTalk(INT32 iNPC);

class DemoTalkTest : public GameTest
{
  protected:
    // The debug output when the test failed, then no not-built answer but
    // the later conversation steps'; the intro movie comes first again.
    void FinishDemoTalk();

    // A turn of the main loop with the clock moved on.
    void Turn();
    bool TurnUntil(const std::function<bool()>& done);
    // Turns until the NPC has said everything queued.
    void Silence();
    void Key(UINT32 uiKey);
    // Untimed main-loop turns until the screen is current and stays.
    void StepUntilScreen(INT32 iScreen);
    // The game started, the intro skipped, a new game with one member in slot
    // 0 on the demo level's main screen. Asserts.
    void NewGame();
    // The conversation closed and forgotten, the level and its sky unloaded,
    // the game shut down.
    void EndTalkGame();
    // The NPC asked to talk, the turns until the conversation is in talk
    // mode, then until his greeting is over; null when it did not open.
    NPCNode* OpenTalkWith(INT32 iNPC);

    // The pointer moves, the left button goes down and up, a turn each.
    void TalkPressAt(INT32 x, INT32 y);
    // The pointer aside and a double click's time on, apart from the next
    // click.
    void TalkPointerAside();
    void TalkClickAt(INT32 x, INT32 y);
    void TalkClick(const ControlRect& r);
    // A click on a line of the trade list.
    void TalkClickLine(INT32 iLine);

    GameSession m_session;
};
} // namespace e2e
