// Through the composition root the level runtime answers the frame-step
// timer, the pause and the game timers of the objects below it.

#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "game/Configuration.h"
#include "game/LoadSaveGame.h"
#include "level/GameTimer.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "wiring/Wiring.h"

namespace
{
// The clock is a member, so it exists before SetUp wires the subsystems and is still there when
// TearDown frees the timer.
class LevelServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override { WireSubsystems(); }
    void TearDown() override
    {
        // Freed while the subsystems are still wired, because the call goes through
        // GetLevelServices(). It also runs after tests that never made a frame-step timer.
        GetLevelServices().FreeFrameStepTimer();
        UnwireSubsystems();
    }
    fixtures::FakeClock m_clock{1000};
};

TEST_F(LevelServicesTest, TheFrameStepTimerIsMadeOnceAndStepsByTheClock)
{
    LevelServices& level = GetLevelServices();
    EXPECT_EQ(level.FrameStepTimerFlags(), 0u);
    ASSERT_TRUE(level.CreateFrameStepTimer());
    RateTimer* pFirst = gpFrameStepTimer;
    // A second create succeeds but keeps the existing timer, so pointers taken earlier stay valid.
    ASSERT_TRUE(level.CreateFrameStepTimer());
    EXPECT_EQ(gpFrameStepTimer, pFirst);
    m_clock.Advance(150);
    // At the normal rate one step is 100 clock units, so 150 units give 1.5.
    EXPECT_FLOAT_EQ(level.StepFrameStepTimer(), 1.5f);
    EXPECT_FLOAT_EQ(level.FrameStepTimerLastFraction(), 1.5f);
    EXPECT_TRUE(level.PauseGameTime());
    EXPECT_TRUE(level.IsGameTimePaused());
    EXPECT_EQ(level.FrameStepTimerFlags() & TIMER_STOPPED, TIMER_STOPPED);
    m_clock.Advance(500);
    // The 500 units that pass during the pause are dropped, and the sum at the end confirms they
    // are not made up later.
    EXPECT_EQ(level.StepFrameStepTimer(), 0.0f);
    level.ResumeGameTime();
    EXPECT_EQ(level.FrameStepTimerFlags(), 0u);
    level.RateTimerSetRate(0.25f);
    EXPECT_EQ(level.FrameStepTimerFlags(), UINT32(TIMER_FAST));
    m_clock.Advance(25);
    // The rate scales the length of a step: at 0.25 a step takes 25 units instead of 100, so 25
    // units give 1.0.
    EXPECT_FLOAT_EQ(level.StepFrameStepTimer(), 1.0f);
    level.RateTimerResetRate();
    EXPECT_EQ(level.FrameStepTimerFlags(), 0u);
    // 1.5 before the pause, 0 during it and 1.0 at the fast rate.
    EXPECT_FLOAT_EQ(level.FrameStepTimerAccumulated(), 2.5f);
}

TEST_F(LevelServicesTest, GameTimersOfTheObjectsRunOnGameTime)
{
    LevelServices& level = GetLevelServices();
    GameTimer* pTimer = level.CreateGameTimer(2.0f, false);
    ASSERT_NE(pTimer, nullptr);
    EXPECT_FLOAT_EQ(level.GameTimerSeconds(pTimer), 2.0f);
    m_clock.Advance(1000);
    EXPECT_FLOAT_EQ(level.GameTimerElapsedFraction(pTimer), 0.5f);
    level.PauseGameTime();
    // A paused timer reads 0, not the 0.5 it had reached.
    EXPECT_EQ(level.GameTimerElapsedFraction(pTimer), 0.0f);
    level.ResumeGameTime();
    level.GameTimerRestart(pTimer);
    m_clock.Advance(500);
    // Restart discards the earlier 1000 units: 500 of 2000 is 0.25, where a running total would
    // give 0.75.
    EXPECT_FLOAT_EQ(level.GameTimerElapsedFraction(pTimer), 0.25f);
    level.DestroyGameTimer(pTimer);
    EXPECT_EQ(gpGameClock, nullptr);
}

TEST_F(LevelServicesTest, TheAmbientVolumeAndMuteComeFromTheSettings)
{
    LevelServices& level = GetLevelServices();
    gConfig.ubSoundVolume = 90;
    gConfig.ubAmbientSwitch = 255;
    EXPECT_EQ(level.GetAmbientSoundVolume(), 90u);
    EXPECT_FALSE(level.AmbientSoundsMuted());
    gConfig.ubAmbientSwitch = 90;
    EXPECT_TRUE(level.AmbientSoundsMuted());
    // gConfig is global and outlives the test, so the switch is left at its unmuted value.
    gConfig.ubAmbientSwitch = 255;
}
} // namespace

namespace
{
TEST_F(LevelServicesTest, TheMasterStatusPathOfEachLevelIsItsLevelTableFileAsSts)
{
    struct Case
    {
        INT32 iLevel;
        const char* zPath; // null: no level of that index
    };
    // Indexes 47 to 55 map to level1 to level9 and 56 to the default level; 57 is the first one
    // refused.
    const Case cases[] = {
        {0, "Levels\\Belmora\\Belmora2.STS"},
        {10, "Levels\\MtKorvath\\MtKorvathWaterCaves.STS"},
        {46, "Levels\\Spare20\\Spare20.STS"},
        {47, "Levels\\Test\\level1.STS"},
        {55, "Levels\\Test\\level9.STS"},
        {56, "Levels\\Test\\DefaultLevel.STS"},
        {57, nullptr},
        {56 + 'A', nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases)
    {
        // Prefilled so that a refused index has to empty the buffer, not merely leave it alone.
        char zPath[SAVE_PATH_BUFFER] = "stale";
        EXPECT_EQ(MasterStatusPath(zPath, sizeof(zPath), c.iLevel), c.zPath != nullptr) << c.iLevel;
        EXPECT_STREQ(zPath, c.zPath != nullptr ? c.zPath : "") << c.iLevel;
    }
}
} // namespace
