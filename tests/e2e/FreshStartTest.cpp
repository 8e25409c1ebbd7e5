// A start of the game after an earlier game of the same process: whatever
// movie the earlier game played last (a new game's cutscene), the fresh
// start plays the maker's logo and the intro and then waits at the main
// menu, as the first start does.

#include <gtest/gtest.h>

#include "GameSession.h"
#include "game/Gameloop.h"
#include "platform/Input.h"
#include "screens/IntroScreen.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr UINT32 KEY_ESCAPE_FRESH = 27;

class FreshStartTest : public GameTest
{
};

TEST_F(FreshStartTest, AStartAfterANewGamesCutscenePlaysTheLogoAndReachesTheMainMenu)
{
    // What a new game leaves behind: its cutscene as the movie to play.
    SetMovieToPlay(MOVIE_CUTSCENE_NEW_PARTY);
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    EXPECT_EQ(GetMovieToPlay(), MOVIE_LOGO);
    session.Steps(5);
    QueueInputEvent(KEY_DOWN, KEY_ESCAPE_FRESH, MakeEventPosition(320, 240));
    session.Steps(3);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
    session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}
} // namespace
