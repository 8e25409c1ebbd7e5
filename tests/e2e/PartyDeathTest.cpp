// The party's death in the running game: the demo level played on the main
// game screen, its last member falling, the white fade, the game-over
// picture fading in, a key that ends it all with the fade to black, and the
// screen left for the menu with the single-save game's files gone.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>

#include "GameSession.h"
#include "WindowKeys.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "render/Video2.h"
#include "screens/ScreenFade.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// A step is one 10 ms timer period of the session's clock.
constexpr INT32 WHITE_FADE_STEPS = 2000 / 10 + 5;
constexpr INT32 PICTURE_FADE_STEPS = 1200 / 10 + 5;
constexpr INT32 BLACK_FADE_STEPS = 800 / 10 + 5;

void PushKeyDown(SDL_Scancode scancode)
{
    e2e::PushWindowKey(SDL_KEYDOWN, scancode);
}

// The drawn frame's pixel at a point of the 640x480 screen is the red of
// the demo's game-over sun.
bool DeathFrameIsRed(INT32 x, INT32 y)
{
    srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
    if (pFrame == nullptr)
        return false;
    const UINT32 uiPixel =
        pFrame->getPixel(x * pFrame->getWidth() / 640, y * pFrame->getHeight() / 480);
    GetRenderDevice()->unlockBuffer();
    const UINT32 r = (uiPixel >> 16) & 0xFF, g = (uiPixel >> 8) & 0xFF, b = uiPixel & 0xFF;
    return r >= 180 && g <= 60 && b <= 50;
}

// Later steps of the level and of the leaving that other subsystems' parts
// still answer as not built.
bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",

        "FrontEnd.CurrentSaveName",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

TEST_F(GameTest, ThePartysDeathFadesToTheGameOverPictureAndAKeyLeavesTheGame)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    Directory().WriteFile("Saves/CurrentGame.SAV", "the working copy");
    Directory().WriteFile("Saves/Other.KGM", "another game");
    {
        fixtures::ServiceFakes props(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        PartyXChar(0)->fOccupied = 1;
        PartyPC(0)->uiHP = 10;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        SetPendingScreen(MAIN_GAME_SCREEN);
        session.Steps(3);
        ASSERT_EQ(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN);
        ASSERT_NE(gpMGSV, nullptr);
        EXPECT_FALSE(EndSequenceActive()) << "a living party plays on";

        gStatus.fSingleSaveGame = 1;
        gStatus.fGameStarted = 1;
        PartyPC(0)->uiHP = 0;
        session.Step();
        ASSERT_TRUE(EndSequenceActive());
        EXPECT_TRUE(gpMGSV->fGameOver);
        EXPECT_TRUE(gpMGSV->fScreenFade);
        EXPECT_FALSE(Directory().Exists("Saves/CurrentGame.SAV")) << "the single save is gone";
        EXPECT_TRUE(Directory().Exists("Saves/Other.KGM"));

        session.Steps(WHITE_FADE_STEPS);
        EXPECT_TRUE(ScreenFadeRunning()) << "the picture fades in";
        session.Steps(PICTURE_FADE_STEPS);
        EXPECT_FALSE(ScreenFadeRunning());
        session.Steps(5);
        EXPECT_TRUE(DeathFrameIsRed(340, 270)) << "the demo's game-over picture: its red sun";
        EXPECT_EQ(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN) << "the picture waits for a key";
        EXPECT_TRUE(EndSequenceActive());

        PushKeyDown(SDL_SCANCODE_SPACE);
        session.Steps(2);
        EXPECT_TRUE(ScreenFadeRunning()) << "the key starts the fade to black";
        session.Steps(BLACK_FADE_STEPS + 3);
        EXPECT_FALSE(EndSequenceActive());
        EXPECT_FALSE(ScreenFadeRunning()) << "no second sequence on the way out";
        EXPECT_NE(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN);
        EXPECT_EQ(e2e::Copy(gStatus.fGameStarted), 0);
        if (gStatus.iCurrentLevel != NO_LEVEL)
            UnloadLevel("");
        UnloadSky();
    }
    session.Steps(2);
    session.Shutdown();
    m_builtButNotBuilt.erase(
        std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterStep),
        m_builtButNotBuilt.end());
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}
} // namespace
