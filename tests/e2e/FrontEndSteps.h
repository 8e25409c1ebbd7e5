#pragma once
// The steps the end-to-end tests of the front end's screens share: a key
// queued as the keyboard hook queues it, main-loop turns until a screen
// comes, the way to the main menu past the intro, and the not-built
// conversation steps that a new game reaches before their work is done.

#include <string>

#include "GameSession.h"
#include "platform/Types.h"

namespace e2e
{
inline constexpr INT32 kFrontEndEnoughSteps = 300;

// A key-down event in the game's input queue, at the screen's middle.
void QueueKeyDown(UINT32 uiKey);
// Turns until the screen is current with no change pending (at most the
// limit); the turns taken.
INT32 StepsUntilScreen(GameSession& session, INT32 iScreen, INT32 iLimit = kFrontEndEnoughSteps);
// Turns until the screen has been entered (at most the limit).
void StepsUntilEntered(GameSession& session, INT32 iScreen, INT32 iLimit = kFrontEndEnoughSteps);
// The intro movie (which the movie screen keeps as its entry for the run:
// after a new game it would replay the new party's cutscene) skipped to the
// main menu; a run that has seen the intro is at the menu already, and Esc
// there would quit. Asserts.
void SkipIntroToMainMenu(GameSession& session);
// From the main menu a new game of one member in slot 0, as the party screen
// starts it, through the loading screen to the main game screen. Asserts.
void StartOneMemberNewGame(GameSession& session, INT32 iLimit = kFrontEndEnoughSteps);

// A not-built answer of a conversation step a new game reaches that later
// work builds.
bool IsLaterNewGameConversationStep(const std::string& call);
} // namespace e2e
