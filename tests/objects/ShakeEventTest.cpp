// Camera shakes through the game's wiring: the summed factor of the running
// events moves the camera by random offsets within the amplitude, forty
// times a second, with range falloff and fading; ended events leave the
// list and run their completion.

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/Fixtures.h"
#include "objects/ShakeEvent.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "render/GDCamera.h"
#include "wiring/Wiring.h"
#include "world/PartyCamera.h"

namespace
{
// Game rand values that make Random(n) give its lowest and its highest answer.
constexpr INT32 LOWEST = 0;
constexpr INT32 HIGHEST = 32766;

// Runs each test on the wired game with a clock that moves only by Step or Advance, starting at
// 1000.
class ShakeEventTest : public ::testing::Test
{
  protected:
    void SetUp() override { WireSubsystems(); }
    void TearDown() override
    {
        // Events still running are dropped first, while the services are wired, since this call
        // goes through them.
        GetObjectServices().ShutdownObjectBookkeeping();
        FreeGDCamera();
        UnwireSubsystems();
    }
    // One shake step after the tick has run out.
    void Step(UINT32 uiMilliseconds = 25)
    {
        // The default of 25 ms is one fortieth of a second, the shortest time after which a new
        // offset is drawn.
        m_clock.Advance(uiMilliseconds);
        UpdateShakes();
    }
    fixtures::FakeClock m_clock{1000};
};

// A completion is a plain function without arguments, so it can report only through a variable
// outside the test. The tests share it, and those that use it set it to 0 first.
int s_iEnded = 0;
void CountEnd()
{
    ++s_iEnded;
}

TEST_F(ShakeEventTest, AFullShakeMovesTheCameraByUpToTheWholeAmplitudeForItsDuration)
{
    CreateShakeEvent(3.0f, 0, 1.0f, 0.0f, nullptr);
    {
        // The three values serve x, y and z in that order. At full strength the offset is
        // Random(500) - 250, so it runs from 0 - 250 = -250 to 499 - 250 = 249.
        fixtures::ScriptedRandom random({LOWEST, HIGHEST, LOWEST});
        Step();
    }
    EXPECT_EQ(gfShakeActive, 1);
    EXPECT_FLOAT_EQ(gvShakeOffset.x, -250.0f);
    EXPECT_FLOAT_EQ(gvShakeOffset.y, 249.0f);
    float offset[3] = {};
    EXPECT_TRUE(GetObjectServices().CameraShakeOffset(offset));
    EXPECT_FLOAT_EQ(offset[1], 249.0f);
    // 25 + 2900 = 2925 ms is still inside the 3 seconds; the next 100 ms pass the end.
    Step(2900);
    EXPECT_EQ(gfShakeActive, 1);
    EXPECT_EQ(ActiveShakeCount(), 1);
    Step(100);
    EXPECT_EQ(gfShakeActive, 0);
    EXPECT_EQ(ActiveShakeCount(), 0);
    // Without a running shake the answer is false and the offset is overwritten with 0, so no old
    // value is left in it.
    EXPECT_FALSE(GetObjectServices().CameraShakeOffset(offset));
    EXPECT_EQ(offset[0], 0.0f);
}

TEST_F(ShakeEventTest, RangeAndFadeAttenuateQuadratically)
{
    Vector3 listener{0, 0, 0};
    GetGDCameraPosition(&listener);
    // Half the range of 1000 away from the camera, and later half way through the two seconds, so
    // both reductions are at work at once.
    const Vector3 at{listener.x + 500, listener.y, listener.z};
    CreateShakeEvent(2.0f, 1, 1.0f, 1000.0f, &at);
    m_clock.Advance(1000);
    fixtures::ScriptedRandom random({HIGHEST});
    UpdateShakes();
    // (0.5 - 1)^2 x (1 - 0.5) = 0.125: amplitude 31.25, n = 62.
    EXPECT_FLOAT_EQ(gvShakeOffset.x, 61.0f - 31.25f);
    EXPECT_EQ(gfShakeActive, 1);
}

TEST_F(ShakeEventTest, TwoFullShakesTogetherStillGiveTheFullAmplitude)
{
    CreateShakeEvent(1.0f, 0, 1.0f, 0.0f, nullptr);
    CreateShakeEvent(1.0f, 0, 1.0f, 0.0f, nullptr);
    fixtures::ScriptedRandom random({HIGHEST});
    Step();
    // The two factors add up to 2 but are limited to 1. Without the limit the highest offset would
    // be 499 and not 249.
    EXPECT_FLOAT_EQ(gvShakeOffset.z, 249.0f);
}

TEST_F(ShakeEventTest, AShakeOutOfRangeGivesNothingButStaysUntilItsEnd)
{
    Vector3 far{0, 0, 0};
    GetGDCameraPosition(&far);
    far.x += 5000;
    ShakeEvent* pEvent = CreateShakeEvent(1.0f, 1, 1.0f, 1000.0f, &far);
    pEvent->pfnDone = CountEnd;
    s_iEnded = 0;
    // At 5000 from the camera with a range of 1000 the factor is 0, so the camera rests, yet the
    // event stays listed. Its time still runs out and its completion still fires, once.
    Step();
    EXPECT_EQ(gfShakeActive, 0);
    EXPECT_EQ(ActiveShakeCount(), 1);
    Step(1000);
    EXPECT_EQ(ActiveShakeCount(), 0);
    EXPECT_EQ(s_iEnded, 1);
}

TEST_F(ShakeEventTest, TheStepRunsAtMostFortyTimesASecond)
{
    CreateShakeEvent(5.0f, 0, 1.0f, 0.0f, nullptr);
    // The first step uses up three values, so the fourth can show only when a second step really
    // draws again.
    fixtures::ScriptedRandom random({LOWEST, LOWEST, LOWEST, HIGHEST});
    Step();
    EXPECT_FLOAT_EQ(gvShakeOffset.x, -250.0f);
    Step(10); // the tick has not run out: the offset stays
    EXPECT_FLOAT_EQ(gvShakeOffset.x, -250.0f);
    // 10 + 15 ms make up the full 25, so now a new offset is drawn.
    Step(15);
    EXPECT_FLOAT_EQ(gvShakeOffset.x, 249.0f);
}

TEST_F(ShakeEventTest, ARepsEventsStartOnTheirFrameAndLeaveWithTheRep)
{
    // These events live on the stack, so they must be off the active list and destroyed before the
    // test returns, or the list would point at dead memory.
    ShakeEvent first;
    ShakeEventInit(&first, 1.0f, 0, 1.0f, 0.0f, nullptr);
    first.iCycle = 4;
    first.iFrame = 2;
    ShakeEvent copy;
    // The copy has not been through ShakeEventInit, so its timer pointer gets a known value before
    // ShakeEventCopy works on it.
    copy.pTimer = nullptr;
    ShakeEventCopy(&copy, &first);
    EXPECT_EQ(copy.iFrame, 2);
    EXPECT_EQ(copy.uiFlags & SHAKE_LISTED, 0u);
    const std::vector<ShakeEvent*> rep = {&first, &copy};
    // Frame 1 is not the events' frame 2, so nothing starts. The next call matches both cycle and
    // frame and gives the events their position.
    StartShakeEvents(rep, 4, 1, 0, Vector3(1, 2, 3));
    EXPECT_EQ(ActiveShakeCount(), 0);
    StartShakeEvents(rep, 4, 2, 0, Vector3(1, 2, 3));
    EXPECT_EQ(ActiveShakeCount(), 2);
    EXPECT_FLOAT_EQ(first.vPosition.y, 2.0f);
    StartShakeEvents(rep, 4, 2, 0, Vector3(1, 2, 3));
    EXPECT_EQ(ActiveShakeCount(), 2) << "a listed event is not listed twice";
    // Takes out just the events of this rep and clears their listed mark, which is what blocked
    // the second listing above.
    RemoveShakeEvents(rep);
    EXPECT_EQ(ActiveShakeCount(), 0);
    EXPECT_EQ(first.uiFlags & SHAKE_LISTED, 0u);
    ShakeEventDestroy(&first);
    ShakeEventDestroy(&copy);
}

// The story's end sequence chains two shakes: the end of the first starts
// the second.
void StartSecondShake()
{
    // Runs as the completion of the first shake, so a new event is added while the ended one is
    // being dealt with.
    ++s_iEnded;
    GetObjectServices().StartCameraShake(3.0f, 1.0f, CountEnd);
}

TEST_F(ShakeEventTest, AShakeStartedThroughTheServicesCanChainTheNext)
{
    s_iEnded = 0;
    GetObjectServices().StartCameraShake(6.0f, 1.0f, StartSecondShake);
    Step();
    EXPECT_EQ(gfShakeActive, 1);
    // 25 + 6000 ms pass the end of the first shake. One completion has run, and the one event
    // still listed is the second shake.
    Step(6000);
    EXPECT_EQ(s_iEnded, 1);
    EXPECT_EQ(ActiveShakeCount(), 1);
    Step();
    EXPECT_EQ(gfShakeActive, 1);
    Step(3000);
    EXPECT_EQ(s_iEnded, 2);
    EXPECT_EQ(ActiveShakeCount(), 0);
}

TEST_F(ShakeEventTest, PausedGameTimeHoldsTheShake)
{
    CreateShakeEvent(1.0f, 0, 1.0f, 0.0f, nullptr);
    Step();
    GetLevelServices().PauseGameTime();
    // Five seconds would end this one-second shake several times over, but they are not counted
    // while game time is paused.
    Step(5000);
    EXPECT_EQ(ActiveShakeCount(), 1);
    GetLevelServices().ResumeGameTime();
    // The 25 ms from before the pause and these 1000 make up more than the second it lasts.
    Step(1000);
    EXPECT_EQ(ActiveShakeCount(), 0);
}
} // namespace
