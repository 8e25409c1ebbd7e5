// The game timers over the shared clock: periods re-arm by whole windows,
// pauses freeze game time but not real time, rate changes keep the elapsed
// fraction, spans survive the 32-bit wrap, and the saved forms are the
// little-endian floats the chunks hold.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/GameplayInit.h"
#include "level/GameTimer.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "sr/srCore.h"

namespace
{
// Runs the timers on a fake clock that starts at 5000 ms and moves only through Seconds, so that
// fractions and tick counts can be checked against exact numbers. The calendar is set to a known
// day and time, and the save helpers pass timer bytes through files in a temporary directory.
class GameTimerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srSetTimeSource(GetTickCount32);
        gStatus.uiDayNumber = 3;
        gStatus.uiTimeOfDay = 1000;
    }
    void TearDown() override
    {
        srSetTimeSource(nullptr);
        SetGameDirectory(nullptr);
    }
    // The added 0.5 rounds to the nearest millisecond; plain truncation could lose one when a
    // product such as 0.03 * 1000 falls just short of 30.
    void Seconds(double d) { m_clock.Advance(static_cast<UINT32>(d * 1000.0 + 0.5)); }

    std::vector<UINT8> SaveBytes(const Countdown& timer)
    {
        SetGameDirectory(m_dir.Path().c_str());
        // Creating the file anew each time keeps a shorter save from being followed by bytes of a
        // longer one, since the tests check the size.
        FileHandle h = FileOpen("t.bin", FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS,
                                false);
        EXPECT_NE(h, 0u);
        EXPECT_TRUE(timer.Save(h));
        // The handle is closed before the file is read back, so the whole save is there to read.
        FileClose(h);
        return m_dir.ReadFile("t.bin");
    }
    FileHandle OpenBytes(const std::vector<UINT8>& bytes)
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.WriteFile("in.bin", bytes);
        return FileOpen("in.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    }

    fixtures::FakeClock m_clock{5000};
    fixtures::TempDir m_dir;
};

TEST_F(GameTimerTest, ATwoSecondTimerAfterFiveSecondsReArmsByTwoPeriods)
{
    GameTimer timer(2.0f, false);
    const UINT32 uiStart = timer.uiStart;
    Seconds(5);
    // Game time runs at 10 ticks per millisecond, so 5 s is 50000 ticks over a period of 20000, or
    // 2.5. Asking also re-arms the timer: the start moves up by the two whole periods, 40000, and
    // the 10000 ticks left over give 0.5 on the next call. Two calls in a row can therefore
    // differ.
    EXPECT_FLOAT_EQ(timer.GetElapsedFraction(), 2.5f);
    EXPECT_EQ(timer.uiStart - uiStart, 40000u);
    EXPECT_EQ(timer.uiEnd - uiStart, 60000u);
    EXPECT_FLOAT_EQ(timer.GetElapsedFraction(), 0.5f);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(timer.GetElapsedFraction(), 0.75f);
}

TEST_F(GameTimerTest, PausedGameTimeFreezesGameTimersButNotRealTimeOnes)
{
    GameTimer game(4.0f, false);
    GameTimer real(4.0f, true);
    Seconds(1);
    ASSERT_TRUE(PauseGameTime());
    const UINT32 uiPaused = game.Now();
    Seconds(2);
    // While paused, a game timer reports 0, not the 0.25 it had reached. The real-time one counts
    // all 3 of its 4 seconds.
    EXPECT_EQ(game.GetElapsedFraction(), 0.0f);
    EXPECT_EQ(game.Now(), uiPaused);
    EXPECT_FLOAT_EQ(real.GetElapsedFraction(), 0.75f);
    ResumeGameTime();
    // The two paused seconds are left out, so the fraction picks up at 1 s of 4.
    EXPECT_FLOAT_EQ(game.GetElapsedFraction(), 0.25f);
    Seconds(1);
    EXPECT_FLOAT_EQ(game.GetElapsedFraction(), 0.5f);
}

TEST_F(GameTimerTest, ThePauseDoesNotNestAndAResumeWithoutPauseChangesNothing)
{
    GameTimer game(10.0f, false);
    ResumeGameTime();
    Seconds(1);
    EXPECT_FLOAT_EQ(game.GetElapsedFraction(), 0.1f);
    PauseGameTime();
    Seconds(1);
    PauseGameTime(); // moves the paused time up to now
    Seconds(1);
    ResumeGameTime(); // the first resume ends the pause
    EXPECT_FALSE(gfGameTimePaused);
    // The second before the first pause and the one between the two pauses count; the one after
    // the second pause does not. That makes 2 s of 10.
    EXPECT_FLOAT_EQ(game.GetElapsedFraction(), 0.2f);
}

TEST_F(GameTimerTest, AOneShotCountdownStaysDoneUntilRestarted)
{
    Countdown once(1.0f, false, true);
    EXPECT_EQ(once.CheckElapsed(), 0);
    Seconds(2.5);
    // Two whole periods fit in 2.5 s. The first check that finds any marks the one-shot as done.
    EXPECT_EQ(once.CheckElapsed(), 2);
    EXPECT_EQ(once.fDone, 1);
    Seconds(10);
    // Once done it answers 1 and no longer counts periods, however much time has passed.
    EXPECT_EQ(once.CheckElapsed(), 1);
    once.Restart();
    EXPECT_EQ(once.fDone, 0);
    EXPECT_EQ(once.CheckElapsed(), 0);
    Countdown repeating(1.0f, false, false);
    Seconds(3.5);
    // The check uses up the three whole periods, so a second one finds none and the half period
    // left shows as progress.
    EXPECT_EQ(repeating.CheckElapsed(), 3);
    EXPECT_EQ(repeating.CheckElapsed(), 0);
    EXPECT_FLOAT_EQ(repeating.GetProgress(), 0.5f);
}

TEST_F(GameTimerTest, ARateChangeKeepsTheElapsedFraction)
{
    GameTimer timer(10.0f, false);
    Seconds(3);
    // 3 s of 10 s is 0.3. Doubling the rate factor makes the period 200000 ticks, and the result
    // is the elapsed part of it, 0.3 * 200000 = 60000.
    EXPECT_EQ(timer.SetRate(2.0f), 60000u);
    EXPECT_EQ(timer.uiPeriod, 200000u);
    EXPECT_NEAR(timer.GetElapsedFraction(), 0.3f, 1e-6);
    timer.SetRate(0.25f);
    // The factor multiplies the period, so a value below one shortens it, and the flag marks such
    // a timer.
    EXPECT_TRUE(timer.usFlags & TIMER_FAST);
    EXPECT_NEAR(timer.GetElapsedFraction(), 0.3f, 1e-6);
    timer.ResetRate();
    EXPECT_FALSE(timer.usFlags & TIMER_FAST);
    EXPECT_EQ(timer.uiPeriod, 100000u);
    EXPECT_NEAR(timer.GetElapsedFraction(), 0.3f, 1e-6);
}

TEST_F(GameTimerTest, SpansComeOutRightAcrossTheWrapOfTheTickCount)
{
    // The shared clock lives only as long as some timer does, and game time counts from its
    // creation. This timer keeps it running through the long advance; without it the next timer
    // would start a new clock far from the wrap.
    GameTimer clockHolder;
    // Game time (ms x 10) just below 2^32.
    Seconds(429496.0);
    GameTimer timer(2.0f, false);
    ASSERT_GT(timer.uiStart, 0xFFF00000u);
    // The start is at 4294960000, 7296 ticks short of the wrap, so 50000 more bring Now() round to
    // 42704. Unsigned subtraction still gives a span of 50000 over a period of 20000.
    Seconds(5);
    EXPECT_LT(timer.Now(), timer.uiStart);
    EXPECT_FLOAT_EQ(timer.GetElapsedFraction(), 2.5f);
    Countdown once(3.0f, false, true);
    Seconds(3.1);
    EXPECT_EQ(once.CheckElapsed(), 1);
}

TEST_F(GameTimerTest, SetDurationOfZeroKeepsTheSecondsAndAppliesTheRate)
{
    GameTimer timer(4.0f, false);
    // Set directly and not through SetRate, so the period is still the old one until SetDuration
    // works it out again.
    timer.flRateFactor = 0.5f;
    // Zero means keep the present length: 4 s * 10000 * 0.5 = 20000 ticks. The 1 s set below gives
    // 5000 in the same way.
    EXPECT_EQ(timer.SetDuration(0.0f), 20000u);
    EXPECT_FLOAT_EQ(timer.flSeconds, 4.0f);
    EXPECT_EQ(timer.uiEnd - timer.uiStart, 20000u);
    EXPECT_EQ(timer.SetDuration(1.0f), 5000u);
}

TEST_F(GameTimerTest, ACalendarTimerFollowsOnlyTheGameClock)
{
    GameTimer timer(2.0f, false);
    timer.SetTimeBase(TIMER_BASE_CALENDAR);
    // The calendar start is made from gStatus: three days of 864000000 ticks, plus the time of
    // day, 1000 ms, as 10000 ticks.
    EXPECT_EQ(timer.uiStart, 3u * 864000000u + 10000u);
    Seconds(60);
    EXPECT_EQ(timer.GetElapsedFraction(), 0.0f);
    // Only a change in gStatus moves this timer: 1000 ms more is 10000 of its 20000 ticks.
    gStatus.uiTimeOfDay += 1000;
    EXPECT_FLOAT_EQ(timer.GetElapsedFraction(), 0.5f);
}

TEST_F(GameTimerTest, TheFrameStepTimerStepsFractionsAndStandsStillThroughAPause)
{
    RateTimer step;
    // Pausing and resuming reach the step timer through this global pointer.
    gpFrameStepTimer = &step;
    Seconds(0.05);
    // A step is measured in periods of 100 ms, so 50 ms is half of one.
    EXPECT_FLOAT_EQ(step.Step(), 0.5f);
    Seconds(1);
    EXPECT_FLOAT_EQ(step.Step(), 2.0f); // capped at 2 periods
    // The ticks are capped along with the step: 2 periods of 1000, not the 10000 that passed.
    EXPECT_EQ(step.uiLastTicks, 2000u);
    Seconds(0.03);
    PauseGameTime();
    EXPECT_TRUE(step.usFlags & TIMER_STOPPED);
    Seconds(5);
    // A stopped timer steps by 0 and leaves the 30 ms from before the pause for the first step
    // after it.
    EXPECT_EQ(step.Step(), 0.0f);
    ResumeGameTime();
    EXPECT_FALSE(step.usFlags & TIMER_STOPPED);
    Seconds(0.02);
    EXPECT_NEAR(step.Step(), 0.5f, 1e-5); // the 30 ms before and 20 ms after
    step.SetRate(0.25f);
    // The cap is divided by the factor, so it stands for the same real time: 8 periods of 25 ms
    // are 200 ms, as 2 of 100 ms were.
    EXPECT_FLOAT_EQ(step.flStepCap, 8.0f);
    Seconds(0.1);
    EXPECT_FLOAT_EQ(step.Step(), 4.0f);
    // The total adds up the steps as returned, after capping.
    EXPECT_FLOAT_EQ(step.flAccumulated, 0.5f + 2.0f + 0.5f + 4.0f);
    // The timer is a local, so the pointer must be cleared before it goes, or a later pause would
    // reach a dead object.
    gpFrameStepTimer = nullptr;
}

TEST_F(GameTimerTest, TheHoldReportsZeroForGameTimersOnly)
{
    GameTimer game(1.0f, false);
    GameTimer real(1.0f, true);
    Seconds(0.5);
    gfGameTimeHeld = true;
    EXPECT_EQ(game.GetElapsedFraction(), 0.0f);
    EXPECT_FLOAT_EQ(real.GetElapsedFraction(), 0.5f);
    gfGameTimeHeld = false;
    // The hold only masked the fraction: the half period reached before it is still there.
    EXPECT_FLOAT_EQ(game.GetElapsedFraction(), 0.5f);
}

TEST_F(GameTimerTest, TheSavedFormsAreLittleEndianFloats)
{
    Countdown repeating(4.0f, false, false);
    repeating.SetRate(0.5f);
    Seconds(1);
    std::vector<UINT8> bytes = SaveBytes(repeating);
    // A repeating timer saves two floats, the elapsed fraction and then the rate factor. At factor
    // 0.5 the 4 s period lasts 2 s, so 1 s is half of it.
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_FLOAT_EQ(GetLEFloat(bytes.data()), 0.5f);
    EXPECT_FLOAT_EQ(GetLEFloat(bytes.data() + 4), 0.5f);

    Countdown loaded(4.0f, false, false);
    FileHandle h = OpenBytes(bytes);
    // The rate must be restored with the fraction: the period shrinks from 40000 to 20000 ticks,
    // and the start is placed so that half of that has gone.
    ASSERT_TRUE(loaded.Load(h));
    FileClose(h);
    EXPECT_FLOAT_EQ(loaded.flRateFactor, 0.5f);
    EXPECT_EQ(loaded.uiPeriod, 20000u);
    EXPECT_FLOAT_EQ(loaded.GetElapsedFraction(), 0.5f);

    Countdown once(10.0f, false, true);
    Seconds(4);
    bytes = SaveBytes(once);
    // A one-shot saves a single float, the seconds left: 10 - 4 = 6.
    ASSERT_EQ(bytes.size(), 4u);
    // The time still to run: a loaded countdown ends when the saved one would.
    EXPECT_FLOAT_EQ(GetLEFloat(bytes.data()), 6.0f);
    Countdown again(10.0f, false, true);
    h = OpenBytes(bytes);
    ASSERT_TRUE(again.Load(h));
    FileClose(h);
    Seconds(5.9);
    EXPECT_EQ(again.CheckElapsed(), 0);
    Seconds(0.2);
    EXPECT_EQ(again.CheckElapsed(), 1);
}

TEST_F(GameTimerTest, ADoneOneShotLoadedWithNoTimeLeftIsDoneAtOnce)
{
    Countdown once(1.0f, false, true);
    Seconds(2);
    once.CheckElapsed();
    const std::vector<UINT8> bytes = SaveBytes(once);
    // The time left stops at 0 and does not go negative, although the timer ran a second over.
    EXPECT_EQ(GetLEFloat(bytes.data()), 0.0f);
    Countdown loaded(1.0f, false, true);
    FileHandle h = OpenBytes(bytes);
    ASSERT_TRUE(loaded.Load(h));
    FileClose(h);
    // A period of 0 cannot be divided by, so the timer has to count as elapsed with a fraction of
    // 1. A repeating one built with no duration also reports one period.
    EXPECT_EQ(loaded.uiPeriod, 0u);
    EXPECT_EQ(loaded.CheckElapsed(), 1);
    EXPECT_EQ(loaded.fDone, 1);
    EXPECT_FLOAT_EQ(loaded.GetElapsedFraction(), 1.0f);
    Countdown repeating(0.0f, false, false);
    EXPECT_EQ(repeating.CheckElapsed(), 1);
}

TEST_F(GameTimerTest, ALoadThatReadsNothingChangesNothing)
{
    GameTimer timer(2.0f, false);
    const UINT32 uiStart = timer.uiStart;
    FileHandle h = OpenBytes({});
    // A read that gets nothing must fail before any field is changed.
    EXPECT_FALSE(timer.Load(h));
    FileClose(h);
    EXPECT_EQ(timer.uiStart, uiStart);
    EXPECT_FLOAT_EQ(timer.flRateFactor, 1.0f);
    // Only the fraction: the rate stays as constructed.
    Seconds(5);
    std::vector<UINT8> half(4);
    PutLEFloat(half.data(), 0.5f);
    h = OpenBytes(half);
    // A lone fraction is enough for a load to succeed. Without it the 5 s would read as 2.5
    // periods, so the 0.5 below comes from the file.
    EXPECT_TRUE(timer.Load(h));
    FileClose(h);
    EXPECT_FLOAT_EQ(timer.flRateFactor, 1.0f);
    EXPECT_FLOAT_EQ(timer.GetElapsedFraction(), 0.5f);
}

TEST_F(GameTimerTest, SavedTimingsThatAreNotFiniteOrRatesNotPositiveAreRefused)
{
    const float INF = std::numeric_limits<float>::infinity();
    const float NAN_ = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float flFraction, flFactor;
        const char* zRefusal; // null: loaded
    };
    const char* const FRACTION = "the saved elapsed fraction is not a finite number.";
    const char* const RATE = "the saved rate factor is not a positive finite number.";
    // A fraction only has to be finite, so -0.5 loads. A factor must also be above zero, so 0 is
    // refused. NaN fails every ordered comparison and would slip past a plain check for values of
    // zero or less.
    const Case cases[] = {
        {NAN_, 1.0f, FRACTION}, {INF, 1.0f, FRACTION},  {-INF, 1.0f, FRACTION}, {0.5f, NAN_, RATE},
        {0.5f, INF, RATE},      {0.5f, -INF, RATE},     {0.5f, 0.0f, RATE},     {0.5f, -2.0f, RATE},
        {0.0f, 0.5f, nullptr},  {-0.5f, 2.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flFraction << " " << c.flFactor);
        Countdown timer(4.0f, false, false);
        const UINT32 uiStart = timer.uiStart, uiPeriod = timer.uiPeriod;
        std::vector<UINT8> bytes(8);
        PutLEFloat(bytes.data(), c.flFraction);
        PutLEFloat(bytes.data() + 4, c.flFactor);
        fixtures::CapturedDebugOutput output;
        FileHandle h = OpenBytes(bytes);
        EXPECT_EQ(timer.Load(h), c.zRefusal == nullptr);
        FileClose(h);
        if (c.zRefusal == nullptr)
        {
            EXPECT_FLOAT_EQ(timer.flRateFactor, c.flFactor);
            continue;
        }
        EXPECT_TRUE(output.Contains(std::string("GameTimer::Load: ") + c.zRefusal));
        // A refused load leaves the timer as it was, so both values must be checked before either
        // is stored: a good fraction beside a bad rate may not move the start.
        EXPECT_EQ(timer.uiStart, uiStart);
        EXPECT_EQ(timer.uiPeriod, uiPeriod);
        EXPECT_FLOAT_EQ(timer.flRateFactor, 1.0f);
    }
    // The time left of a one-shot countdown.
    for (float flBad : {NAN_, INF, -INF})
    {
        Countdown once(10.0f, false, true);
        std::vector<UINT8> bytes(4);
        PutLEFloat(bytes.data(), flBad);
        FileHandle h = OpenBytes(bytes);
        // The one-shot form is refused in the same way, and its length stays at 10 s.
        EXPECT_FALSE(once.Load(h)) << flBad;
        FileClose(h);
        EXPECT_FLOAT_EQ(once.flSeconds, 10.0f);
    }
}

TEST_F(GameTimerTest, TheLastTimerTakesTheSharedClockWithIt)
{
    // This holds only if no earlier test left a timer alive.
    ASSERT_EQ(gpGameClock, nullptr);
    {
        GameTimer a;
        // The copy takes its own reference to the clock. Without that, two destructors would give
        // back a single reference.
        GameTimer b(a);
        EXPECT_NE(gpGameClock, nullptr);
        EXPECT_EQ(gpSharedClock, gpGameClock);
        EXPECT_EQ(giGameClockRefs, 2);
    }
    EXPECT_EQ(gpGameClock, nullptr);
    EXPECT_EQ(giGameClockRefs, 0);
}
} // namespace
