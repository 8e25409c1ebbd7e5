/*
 * Drives the front end by queuing keys and stepping the main loop until gCurrentScreen shows the
 * wanted screen. The waits are bounded and do not fail by themselves; the two longer routines
 * build on them and assert the final screen, so a stuck screen shows up there.
 */
#include "FrontEndSteps.h"

#include <algorithm>
#include <iterator>

#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "platform/Input.h"
#include "screens/IntroScreen.h"
#include "ui/Screens.h"

namespace e2e
{
namespace
{
constexpr UINT32 kFrontEndEscape = 27;
constexpr INT32 kFrontEndKeyX = 320, kFrontEndKeyY = 240;
constexpr INT32 kFrontEndIntroSteps = 5;
} // namespace

void QueueKeyDown(UINT32 uiKey)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(kFrontEndKeyX, kFrontEndKeyY));
}

INT32 StepsUntilScreen(GameSession& session, INT32 iScreen, INT32 iLimit)
{
    // The screen is tested before each step, so a screen that is already current costs no steps
    // and returns 0. Reaching the limit returns iLimit.
    for (INT32 i = 0; i < iLimit; ++i)
    {
        if (gCurrentScreen.iScreenId == iScreen && !ScreenChangePending())
            return i;
        session.Step();
    }
    return iLimit;
}

void StepsUntilEntered(GameSession& session, INT32 iScreen, INT32 iLimit)
{
    // Ignores pending changes, so a screen that is already about to hand over still counts as
    // entered.
    for (INT32 i = 0; i < iLimit && gCurrentScreen.iScreenId != iScreen; ++i)
        session.Step();
}

void SkipIntroToMainMenu(GameSession& session)
{
    SetMovieToPlay(MOVIE_INTRO);
    session.Steps(kFrontEndIntroSteps);
    if (gCurrentScreen.iScreenId != MAIN_MENU_SCREEN)
        QueueKeyDown(kFrontEndEscape);
    StepsUntilScreen(session, MAIN_MENU_SCREEN);
    ASSERT_EQ(Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
}

void StartOneMemberNewGame(GameSession& session, INT32 iLimit)
{
    ASSERT_TRUE(InitNewGameStatus());
    // The slot is marked occupied after the status is initialised and before the new game starts
    // from it.
    PartyXChar(0)->fOccupied = 1;
    gStatus.iSelectedCharacter = 0;
    StartNewGame(true, nullptr);
    StepsUntilEntered(session, LEVEL_LOADING_SCREEN, iLimit);
    StepsUntilScreen(session, MAIN_GAME_SCREEN, iLimit);
    ASSERT_EQ(Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
}

bool IsLaterNewGameConversationStep(const std::string& call)
{
    static const char* const steps[] = {
        "Conversation.LevelEntryEvents",
        "Conversation.InitNewGameTables",
    };
    return std::find(std::begin(steps), std::end(steps), call) != std::end(steps);
}
} // namespace e2e
