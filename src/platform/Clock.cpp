/*
 * Keeps a millisecond clock that moves only when its timer work runs, and draws the game's random
 * numbers. ServiceClockTimer stores the time source's count less the base taken by StartClock;
 * GetClock and the deadline helpers read that stored value, so they agree with each other between
 * two updates. Random and Chance each scale one GameRand draw.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

#include "platform/DebugOutput.h"

namespace
{
UINT32 RealTickCount()
{
    using namespace std::chrono;
    static const steady_clock::time_point s_start = steady_clock::now();
    return static_cast<UINT32>(duration_cast<milliseconds>(steady_clock::now() - s_start).count());
}

TimeSource s_timeSource;
UINT32 s_uiClockBase = 0;
UINT32 s_uiClock = 0;
UINT32 s_uiLastTimerTick = 0;
bool s_fClockRunning = false;

UINT32 s_uiRandState = 1;
RandSource s_randSource;
} // namespace

void SetTimeSource(TimeSource source) { s_timeSource = std::move(source); }

UINT32 GetTickCount32() { return s_timeSource ? s_timeSource() : RealTickCount(); }

bool StartClock()
{
    s_uiClockBase = GetTickCount32();
    s_uiLastTimerTick = s_uiClockBase;
    s_uiClock = 0;
    s_fClockRunning = true;
    return true;
}

void StopClock() { s_fClockRunning = false; }

bool IsClockRunning() { return s_fClockRunning; }

void ClockTimerProc() { s_uiClock = GetTickCount32() - s_uiClockBase; }

void ServiceClockTimer()
{
    if (!s_fClockRunning)
        return;
    UINT32 now = GetTickCount32();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFFA to 4 gives 10, a
    // full period.
    if (now - s_uiLastTimerTick >= CLOCK_TIMER_PERIOD)
    {
        s_uiLastTimerTick = now;
        ClockTimerProc();
    }
}

UINT32 GetClock() { return s_uiClock; }

UINT32 ClockAfter(UINT32 uiMilliseconds) { return s_uiClock + uiMilliseconds; }

UINT32 ClockRemaining(UINT32 uiDeadline)
{
    return uiDeadline > s_uiClock ? uiDeadline - s_uiClock : 0;
}

INT32 GameRand()
{
    // The mask keeps a scripted value in range (-1 becomes 32767); the generator's own state does
    // not advance.
    if (s_randSource)
        return s_randSource() & GAME_RAND_MAX;
    s_uiRandState = s_uiRandState * 214013u + 2531011u;
    return static_cast<INT32>((s_uiRandState >> 16) & GAME_RAND_MAX);
}

void GameSeedRand(UINT32 uiSeed) { s_uiRandState = uiSeed; }

UINT32 GameRandState() { return s_uiRandState; }

void SetRandSource(RandSource source) { s_randSource = std::move(source); }

void SeedRandom() { GameSeedRand(static_cast<UINT32>(std::time(nullptr))); }

UINT32 Random(UINT32 n)
{
    if (n == 0)
    {
        DEBUG_MSG("Random: WARNING - called with 0");
        return 0;
    }
    UINT32 r = static_cast<UINT32>(GameRand());
    // With n = 6, a draw of 16384 gives 3. The top draw, 32767, gives 6, which the remainder folds
    // back to 0.
    return (n * r) / GAME_RAND_MAX % n;
}

bool Chance(UINT32 uiPercent)
{
    UINT32 r = static_cast<UINT32>(GameRand());
    // The scaled draw lies in 0 to 99, so 0 percent never succeeds and 100 always does.
    return (r * 100u) / GAME_RAND_MAX % 100u < uiPercent;
}
