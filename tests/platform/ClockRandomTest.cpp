/*
 * Checks a clock that moves only when its timer procedure runs, and a random source built on
 * 15-bit draws. The clock tests advance a fake tick count by hand, run the timer directly or
 * through ServiceClockTimer, and then read GetClock. The Random and Chance tests script the raw
 * draw, so each result can be worked out exactly, and several walk the whole range from 0 to
 * GAME_RAND_MAX. The fake clock and the scripted draws are scoped objects that must exist before
 * the calls they feed.
 */
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "platform/Clock.h"

TEST(ClockTest, StandsStillUntilTheTimerRuns)
{
    // The count starts 256 ms before the 32-bit wrap, so 500 ms later it reads 244. An unsigned
    // difference still gives 500, while comparing the two readings would see time run backwards.
    fixtures::FakeClock time(0xFFFFFF00u); // the tick count wraps during the test
    StartClock();
    EXPECT_EQ(GetClock(), 0u);
    time.Advance(500);
    EXPECT_EQ(GetClock(), 0u);
    ClockTimerProc();
    EXPECT_EQ(GetClock(), 500u);
    EXPECT_EQ(ClockAfter(0), GetClock());
    EXPECT_EQ(ClockAfter(250), 750u);
    StopClock();
}

TEST(ClockTest, ServiceRunsTheTimerEveryTenMilliseconds)
{
    fixtures::FakeClock time;
    StartClock();
    time.Advance(9);
    ServiceClockTimer();
    EXPECT_EQ(GetClock(), 0u);
    time.Advance(1);
    ServiceClockTimer();
    EXPECT_EQ(GetClock(), 10u);
    StopClock();
    // After StopClock the service call must leave the time alone, even with 100 ms due.
    time.Advance(100);
    ServiceClockTimer();
    EXPECT_EQ(GetClock(), 10u);
}

TEST(ClockTest, RemainingNeverGoesNegative)
{
    fixtures::FakeClock time;
    StartClock();
    time.Advance(100);
    ClockTimerProc();
    EXPECT_EQ(ClockRemaining(150), 50u);
    EXPECT_EQ(ClockRemaining(100), 0u);
    EXPECT_EQ(ClockRemaining(20), 0u);
    StopClock();
}

TEST(RandomTest, BoundaryValuesOfEveryDraw)
{
    struct Case
    {
        UINT32 n;
        INT32 r;
        UINT32 expected;
    };
    // For n = 6 the steps lie where 6 * r passes a multiple of 32767: 5461 gives 32766, still 0,
    // and 5462 gives 32772, so 1. The top draw 32767 gives 6, which the remainder brings back to
    // 0.
    const Case cases[] = {
        {1, 0, 0},     {1, 32767, 0}, {6, 0, 0},     {6, 5461, 0},     {6, 5462, 1},  {6, 27305, 4},
        {6, 27306, 5}, {6, 32766, 5}, {6, 32767, 0}, {100, 16383, 49}, {0, 12345, 0},
    };
    for (const Case& c : cases)
    {
        fixtures::ScriptedRandom random({c.r});
        EXPECT_EQ(Random(c.n), c.expected) << "n " << c.n << " r " << c.r;
    }
}

TEST(RandomTest, EveryFifteenBitValueStaysInRange)
{
    // 131076 is the largest n whose product with 32767 still fits in 32 bits: 4294967292.
    for (UINT32 n : {2u, 6u, 20u, 100u, 131076u})
    {
        for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        {
            fixtures::ScriptedRandom random({r});
            ASSERT_LT(Random(n), n);
        }
    }
}

TEST(RandomTest, ChanceOverEveryFifteenBitValue)
{
    struct Case
    {
        UINT32 percent;
        int minimumTrue;
        int maximumTrue;
    };
    // For 1 percent, draws 0 to 327 scale to 0 and draw 32767 wraps from 100 to 0, so 329 draws
    // succeed.
    for (Case c : {Case{0, 0, 0}, Case{100, 32768, 32768}, Case{250, 32768, 32768},
                   Case{50, 16000, 16800}, Case{1, 300, 360}})
    {
        int trueCount = 0;
        for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        {
            fixtures::ScriptedRandom random({r});
            trueCount += Chance(c.percent) ? 1 : 0;
        }
        EXPECT_GE(trueCount, c.minimumTrue) << c.percent;
        EXPECT_LE(trueCount, c.maximumTrue) << c.percent;
    }
}

TEST(RandomTest, OwnGeneratorIsFifteenBitAndRepeatable)
{
    GameSeedRand(1234);
    INT32 first[5];
    for (INT32& value : first)
    {
        value = GameRand();
        EXPECT_GE(value, 0);
        EXPECT_LE(value, GAME_RAND_MAX);
    }
    GameSeedRand(1234);
    for (INT32 value : first)
        EXPECT_EQ(GameRand(), value);
}

// Every draw of the 15-bit generator against the arithmetic the game relies
// on: Random(n) = ((n * r) / 32767) mod n and Chance(p) = ((r * 100) / 32767)
// mod 100 < p, both in unsigned 32-bit arithmetic.
TEST(RandomTest, EveryFifteenBitValueGivesTheScaledRemainder)
{
    for (UINT32 n : {1u, 2u, 3u, 6u, 7u, 10u, 100u, 255u, 1000u, 32767u, 32768u, 131076u})
    {
        for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        {
            fixtures::ScriptedRandom random({r});
            UINT32 uiExpected = (n * static_cast<UINT32>(r) / 32767u) % n;
            ASSERT_EQ(Random(n), uiExpected) << "n " << n << " r " << r;
        }
    }
}

TEST(RandomTest, ChanceOfEveryFifteenBitValueComparesItsPercentage)
{
    for (UINT32 p : {0u, 1u, 2u, 33u, 50u, 99u, 100u, 101u, 0xFFFFFFFFu})
    {
        for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        {
            fixtures::ScriptedRandom random({r});
            bool fExpected = (static_cast<UINT32>(r) * 100u / 32767u) % 100u < p;
            ASSERT_EQ(Chance(p), fExpected) << "p " << p << " r " << r;
        }
    }
}

TEST(RandomTest, RandomOfZeroGivesZeroAndLogsTheMistake)
{
    fixtures::CapturedDebugOutput output;
    fixtures::ScriptedRandom random({77, 77, 77});
    EXPECT_EQ(Random(0), 0u);
    ASSERT_EQ(output.Lines().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(output.Lines()[0].rfind("Random: ", 0), 0u) << "the line names its routine first";
}
