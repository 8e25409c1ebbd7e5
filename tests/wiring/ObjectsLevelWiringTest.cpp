// The composition root registers the animated world objects and the level
// runtime, and hands the rendering library's timers the platform's one time
// source, so that the game clock and the animation clocks follow it.

#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/StartStandIns.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
TEST(ObjectsLevelWiring, TheLibrarysTicksFollowThePlatformsTimeSource)
{
    fixtures::FakeClock clock{123456};
    WireSubsystems();
    EXPECT_TRUE(IsObjectServicesRegistered());
    EXPECT_TRUE(IsLevelServicesRegistered());
    EXPECT_EQ(srGetTickCount(), 123456u);
    clock.Advance(40);
    EXPECT_EQ(srGetTickCount(), 123496u);
    GameTimer* pTimer = GetLevelServices().CreateGameTimer(0.1f, false);
    clock.Advance(50);
    EXPECT_FLOAT_EQ(GetLevelServices().GameTimerElapsedFraction(pTimer), 0.5f);
    GetLevelServices().DestroyGameTimer(pTimer);
    UnwireSubsystems();
}

TEST(ObjectsLevelWiring, TheRunTimeStateGetsAFiveMinuteRealTimeAutoSaveTimer)
{
    fixtures::FakeClock clock{5000};
    WireSubsystems();
    {
        // The quote manager's conversation layer is not built yet; the timer
        // hooks stay the wired ones.
        fixtures::GameplayHookStandIns hooks;
        ASSERT_TRUE(InitRuntimeState());
        ASSERT_NE(gXStatus.pAutoSaveTimer, nullptr);
        GetLevelServices().PauseGameTime();
        clock.Advance(150000);
        EXPECT_FLOAT_EQ(GetLevelServices().GameTimerElapsedFraction(gXStatus.pAutoSaveTimer),
                        0.5f);
        GetLevelServices().ResumeGameTime();
        ReleaseRuntimeState();
        EXPECT_EQ(gXStatus.pAutoSaveTimer, nullptr);
    }
    UnwireSubsystems();
    EXPECT_EQ(GetGameplayInitHooks().CreateGameTimer, nullptr);
}
TEST(ObjectsLevelWiring, TheAutomaticSaveIsFlaggedWhenItsRealTimeTimerRunsOut)
{
    fixtures::FakeClock clock{5000};
    WireSubsystems();
    const UINT8 ubSavedSwitch = gConfig.fAutoSave;
    {
        fixtures::GameplayHookStandIns hooks;
        ASSERT_TRUE(InitRuntimeState());
        // The level runtime keeps the timer; the party stands free to save.
        LevelServices& level = GetLevelServices();
        fixtures::ServiceFakes fakes;
        fakes.level.pForward = &level;
        fakes.world.onIsMovementFree = [] { return true; };
        gConfig.fAutoSave = 1;
        RestartAutoSaveTimer();
        // Paused game time does not hold a real-time timer.
        level.PauseGameTime();
        clock.Advance(299990);
        ServiceAutoSave();
        EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
        clock.Advance(10);
        ServiceAutoSave();
        EXPECT_EQ(+gXStatus.fAutoSavePending, 1);
        level.ResumeGameTime();
        // Restarted when it ran out: the next five minutes flag nothing.
        gXStatus.fAutoSavePending = 0;
        clock.Advance(299990);
        ServiceAutoSave();
        EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
        ReleaseRuntimeState();
    }
    gConfig.fAutoSave = ubSavedSwitch;
    UnwireSubsystems();
}
} // namespace
