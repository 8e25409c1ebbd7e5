// The automatic save in the running game: on the main game screen of the
// demo level, with the setting on, the five-minute timer running out makes
// the game save itself under "AutoSave" on a following frame (written to a
// temporary file, then renamed), and the saved game names the level it was
// made in. With the setting off, and for a game without a name of its own,
// the timer makes no save.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "render/3dapi.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kAutoSaveSettleSteps = 400;
// Past the automatic save's 300 s of real time.
constexpr UINT32 kAutoSaveWaitMs = 301000;
constexpr INT32 kAutoSaveFrames = 4;

class DemoAutoSave : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        m_session.Steps(3);
        m_ubSwitch = gConfig.fAutoSave;
        ASSERT_TRUE(InitNewGameStatus());
        PartyXChar(0)->fOccupied = 1;
        gStatus.iSelectedCharacter = 0;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        m_fLevel = true;
        SetPendingScreen(MAIN_GAME_SCREEN);
        for (INT32 i = 0; i < kAutoSaveSettleSteps && !(MGSIsCurrent() && !ScreenChangePending());
             ++i)
            m_session.Step();
        ASSERT_TRUE(MGSIsCurrent());
        ASSERT_NE(gXStatus.pAutoSaveTimer, nullptr) << "the run-time state's timer";
        ASSERT_EQ(gXStatus.fCombatMode, 0);
    }

    void TearDown() override
    {
        gConfig.fAutoSave = m_ubSwitch;
        if (m_fLevel && GetWorld() != nullptr)
        {
            SetPendingScreen(AUTOMAP_SCREEN);
            m_session.Steps(3);
            EXPECT_TRUE(UnloadLevel(""));
            UnloadSky();
        }
        m_session.Steps(2);
        m_session.Shutdown();
        GameTest::TearDown();
    }

    std::filesystem::path SavePath(const char* zName) const
    {
        return Directory().Path() / "Saves" / (std::string(zName) + ".KGM");
    }

    // The timer runs out; the frames after it.
    void WaitOutTheTimer()
    {
        m_session.Clock().Advance(kAutoSaveWaitMs);
        m_session.Steps(kAutoSaveFrames);
    }

    GameSession m_session;
    bool m_fLevel = false;
    UINT8 m_ubSwitch = 0;
};

TEST_F(DemoAutoSave, TheTimerRunningOutSavesTheGameUnderAutoSave)
{
    gConfig.fAutoSave = 1;
    const std::filesystem::path saved = SavePath(AUTO_SAVE_NAME);
    ASSERT_FALSE(std::filesystem::exists(saved));
    // Not before its time.
    m_session.Clock().Advance(kAutoSaveWaitMs / 2);
    m_session.Steps(kAutoSaveFrames);
    EXPECT_FALSE(std::filesystem::exists(saved));

    WaitOutTheTimer();
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
    EXPECT_EQ(GetSaveGameLevel(AUTO_SAVE_NAME), DEMO_LEVEL_INDEX);
    for (const auto& entry : std::filesystem::directory_iterator(saved.parent_path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();

    // The save restarted the timer: the next one comes five minutes later.
    std::filesystem::remove(saved);
    m_session.Clock().Advance(kAutoSaveWaitMs / 2);
    m_session.Steps(kAutoSaveFrames);
    EXPECT_FALSE(std::filesystem::exists(saved));
    WaitOutTheTimer();
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(DemoAutoSave, WithTheSettingOffTheTimerMakesNoSave)
{
    gConfig.fAutoSave = 0;
    gStatus.fSingleSaveGame = 0;
    WaitOutTheTimer();
    WaitOutTheTimer();
    EXPECT_FALSE(std::filesystem::exists(SavePath(AUTO_SAVE_NAME)));
    EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
}
} // namespace
