/*
 * Times things by windows of ticks, from uiStart to uiEnd, laid over one shared clock that the
 * first timer built creates and the last one destroyed deletes. Queries compare Now() with the
 * window, and repeating timers move it on by whole periods as they are read. Pausing freezes game
 * time at guiPausedTime, and resuming adds the length of the pause to guiPauseOffset, so the
 * windows need no change. The frame-step timer is the exception: pause and resume rewrite its
 * start, and Step() measures from one call to the next.
 */
#include "level/GameTimer.h"

#include <cmath>

#include "game/GameplayInit.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "sr/srTimer.h"

srTimer* gpGameClock = nullptr;
srTimer* gpSharedClock = nullptr;
INT32 giGameClockRefs = 0;
bool gfGameTimePaused = false;
UINT32 guiPausedTime = 0;
UINT32 guiPauseOffset = 0;
// A hold does not stop Now(); it makes GetElapsedFraction() and RateTimer::Step() return 0 for
// timers that are not on real time.
bool gfGameTimeHeld = false;
RateTimer* gpFrameStepTimer = nullptr;

namespace
{
constexpr UINT32 TICKS_PER_DAY = 864000000;
constexpr UINT32 TICKS_PER_MILLISECOND = 10;
constexpr UINT32 ONE_SHOT_FORM_SIZE = 4;

// The shared clock; only its deleting destructor differs from the library's.
class GameClock final : public srTimer
{
  public:
    GameClock() : srTimer(0, 0, 1) {}
};

// Clears the pause state too, since its two times mean something only against the clock they were
// measured on. The count starts at 0 because TakeClock() adds the caller.
void CreateSharedClock()
{
    gfGameTimePaused = false;
    gfGameTimeHeld = false;
    gpGameClock = new GameClock();
    gpSharedClock = gpGameClock;
    gpGameClock->setUserTimeResolution(TIMER_TICKS_PER_SECOND);
    giGameClockRefs = 0;
    guiPauseOffset = 0;
    guiPausedTime = 0;
}

UINT32 ClockUserTime()
{
    return gpGameClock != nullptr ? gpGameClock->getUserTime() : 0;
}

UINT32 SecondsToTicks(double dSeconds)
{
    // Truncated toward zero; a negative or absurd duration gives no period
    // rather than undefined conversion.
    const double dTicks = dSeconds * TIMER_TICKS_PER_SECOND;
    if (!(dTicks > 0.0))
        return 0;
    if (dTicks >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<UINT32>(dTicks);
}

// Unlike SecondsToTicks(), lets a negative amount wrap, so that subtracting it moves a start
// forward: -5.7 becomes 2^32 - 5. NaN gives 0.
UINT32 TruncTicks(double dTicks)
{
    if (!(dTicks > 0.0))
        return dTicks <= -1.0 && dTicks > -4294967296.0
                   ? static_cast<UINT32>(static_cast<INT64>(dTicks))
                   : 0;
    if (dTicks >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<UINT32>(dTicks);
}

bool ReadFloat(FileHandle hFile, float* pflValue)
{
    UINT8 bytes[4];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, bytes, sizeof(bytes), &uiRead) || uiRead != sizeof(bytes))
        return false;
    *pflValue = GetLEFloat(bytes);
    return true;
}

// A saved value that times the game: a fraction, rate or time left that is
// not a finite number, or a rate of 0 or below, would give a period of 0 (a
// timer that runs out every frame) or an undefined one.
bool SavedTimingUsable(const char* zField, float flValue, bool fPositive)
{
    if (std::isfinite(flValue) && (!fPositive || flValue > 0.0f))
        return true;
    DebugMessage(FormatString("GameTimer::Load: the saved %s is not a%s finite number.", zField,
                              fPositive ? " positive" : ""),
                 __LINE__, __FILE__);
    return false;
}

bool WriteFloat(FileHandle hFile, float flValue)
{
    UINT8 bytes[4];
    PutLEFloat(bytes, flValue);
    UINT32 uiWritten = 0;
    return FileWrite(hFile, bytes, sizeof(bytes), &uiWritten) && uiWritten == sizeof(bytes);
}
} // namespace

UINT32 GameTimeNow()
{
    return gfGameTimePaused ? guiPausedTime : ClockUserTime() - guiPauseOffset;
}

// ---- GameTimer -------------------------------------------------------------

void GameTimer::TakeClock()
{
    if (gpGameClock == nullptr)
        CreateSharedClock();
    pClock = gpGameClock;
    ++giGameClockRefs;
}

GameTimer::GameTimer()
{
    TakeClock();
    uiStart = Now();
    uiEnd = uiStart + uiPeriod;
}

GameTimer::GameTimer(float flDuration, bool fRealTime)
{
    TakeClock();
    // The flag goes in before Now(), which picks its time source by it.
    if (fRealTime)
        usFlags |= TIMER_REAL_TIME;
    flSeconds = flDuration;
    uiPeriod = SecondsToTicks(flDuration);
    uiStart = Now();
    uiEnd = uiStart + uiPeriod;
}

GameTimer::GameTimer(const GameTimer& other)
    : iTimeBase(other.iTimeBase), usFlags(other.usFlags), uiStart(other.uiStart),
      uiEnd(other.uiEnd), uiPeriod(other.uiPeriod), flSeconds(other.flSeconds),
      flRateFactor(other.flRateFactor)
{
    // A copy counts as one more user of the clock, because its destructor will count one down.
    TakeClock();
}

// Both timers already hold the clock, so neither pClock nor the count changes.
GameTimer& GameTimer::operator=(const GameTimer& other)
{
    iTimeBase = other.iTimeBase;
    usFlags = other.usFlags;
    uiStart = other.uiStart;
    uiEnd = other.uiEnd;
    uiPeriod = other.uiPeriod;
    flSeconds = other.flSeconds;
    flRateFactor = other.flRateFactor;
    return *this;
}

GameTimer::~GameTimer()
{
    if (--giGameClockRefs > 0)
        return;
    delete gpGameClock;
    gpGameClock = nullptr;
    gpSharedClock = nullptr;
    giGameClockRefs = 0;
}

UINT32 GameTimer::Now() const
{
    // Wraps after about 4.97 days; an unsigned difference such as Now() - uiStart still comes out
    // right across the wrap.
    if (iTimeBase == TIMER_BASE_CALENDAR)
        return gStatus.uiDayNumber * TICKS_PER_DAY + gStatus.uiTimeOfDay * TICKS_PER_MILLISECOND;
    if (usFlags & TIMER_REAL_TIME)
        return ClockUserTime();
    return GameTimeNow();
}

UINT32 GameTimer::SetTimeBase(INT32 iBase)
{
    iTimeBase = iBase;
    return Restart();
}

// A duration of 0 or less keeps the old seconds and only applies the rate factor again. The start
// does not move.
UINT32 GameTimer::SetDuration(float flDuration)
{
    if (flDuration > 0.0f)
        flSeconds = flDuration;
    uiPeriod = SecondsToTicks(static_cast<double>(flRateFactor) * flSeconds);
    uiEnd = uiStart + uiPeriod;
    return uiPeriod;
}

UINT32 GameTimer::Restart()
{
    uiStart = Now();
    uiEnd = uiStart + uiPeriod;
    return uiStart;
}

bool GameTimer::HeldOrPaused() const
{
    if (usFlags & TIMER_REAL_TIME)
        return false;
    return gfGameTimePaused || gfGameTimeHeld;
}

bool GameTimer::Frozen() const
{
    return (usFlags & TIMER_STOPPED) != 0 || HeldOrPaused();
}

float GameTimer::AdvanceWindow()
{
    const UINT32 uiSpan = uiEnd - uiStart;
    // A zero period has always run out (a one-shot loaded after it was done).
    if (uiSpan == 0)
        return 1.0f;
    const UINT32 uiElapsed = Now() - uiStart;
    const double dFraction = static_cast<double>(uiElapsed) / uiSpan;
    const UINT32 uiWhole = uiElapsed / uiSpan;
    if (uiWhole >= 1)
    {
        // With a window from 0 to 1000, a period of 1000 and the time at 2500, the result is 2.5
        // and the window becomes 2000 to 3000, so the next read at 2500 gives 0.5.
        uiStart = uiEnd + (uiWhole - 1) * uiPeriod;
        uiEnd = uiStart + uiPeriod;
    }
    return static_cast<float>(dFraction);
}

// The window advances even when the answer is 0 because the timer is frozen.
float GameTimer::GetElapsedFraction()
{
    const float flFraction = AdvanceWindow();
    return Frozen() ? 0.0f : flFraction;
}

void GameTimer::SetElapsedFraction(float flFraction)
{
    uiStart = Now() - TruncTicks(static_cast<double>(uiPeriod) * flFraction);
    uiEnd = uiStart + uiPeriod;
}

// Keeps the share already done: at a fraction of 0.5, a new period of 5000 ticks counts 2500 as
// past and leaves 2500 to run.
UINT32 GameTimer::ChangePeriod(float flFraction, UINT32 uiNewPeriod)
{
    uiPeriod = uiNewPeriod;
    const UINT32 uiDone = TruncTicks(static_cast<double>(uiPeriod) * flFraction);
    const UINT32 uiNow = Now();
    uiStart = uiNow - uiDone;
    uiEnd = uiNow + uiPeriod - uiDone;
    return uiDone;
}

UINT32 GameTimer::SetRate(float flFactor)
{
    flRateFactor = flFactor;
    if (flFactor < 0.5f)
        usFlags |= TIMER_FAST;
    // Read before the period changes, since the read may re-arm the window with uiPeriod.
    const float flFraction = GetElapsedFraction();
    return ChangePeriod(flFraction, SecondsToTicks(static_cast<double>(flSeconds) * flFactor));
}

UINT32 GameTimer::ResetRate()
{
    flRateFactor = 1.0f;
    usFlags &= ~TIMER_FAST;
    const float flFraction = GetElapsedFraction();
    return ChangePeriod(flFraction, SecondsToTicks(flSeconds));
}

// Fails without touching the timer when neither value can be read, or when one that was read is
// unusable.
bool GameTimer::Load(FileHandle hFile)
{
    float flFraction = 0.0f;
    float flFactor = flRateFactor;
    const bool fFraction = ReadFloat(hFile, &flFraction);
    const bool fFactor = ReadFloat(hFile, &flFactor);
    if (!fFraction && !fFactor)
        return false;
    if ((fFraction && !SavedTimingUsable("elapsed fraction", flFraction, false)) ||
        (fFactor && !SavedTimingUsable("rate factor", flFactor, true)))
        return false;
    // A value that could not be read stays as the owner constructed it.
    if (!fFraction)
        flFraction = 0.0f;
    flRateFactor = flFactor;
    uiPeriod = SecondsToTicks(static_cast<double>(flSeconds) * flRateFactor);
    const UINT32 uiElapsed = TruncTicks(static_cast<double>(uiPeriod) * flFraction);
    const UINT32 uiNow = Now();
    // A start before tick 0 would wrap, so the window then begins at 0: with 3000 ticks elapsed at
    // time 2000 it starts at 0, not at -1000.
    if (uiElapsed > uiNow)
    {
        uiStart = 0;
        uiEnd = uiPeriod;
    }
    else
    {
        uiStart = uiNow - uiElapsed;
        uiEnd = uiStart + uiPeriod;
    }
    return true;
}

bool GameTimer::SaveRepeating(FileHandle hFile) const
{
    const UINT32 uiSpan = uiEnd - uiStart;
    const float flFraction =
        uiSpan != 0 ? static_cast<float>(static_cast<double>(Now() - uiStart) / uiSpan) : 1.0f;
    const bool fFraction = WriteFloat(hFile, flFraction);
    const bool fFactor = WriteFloat(hFile, flRateFactor);
    return fFraction || fFactor;
}

// ---- Countdown -------------------------------------------------------------

Countdown::Countdown() : GameTimer(1.0f, false) {}

Countdown::Countdown(float flDuration, bool fRealTime, bool fOneShot)
    : GameTimer(flDuration, fRealTime)
{
    if (fOneShot)
        usFlags |= TIMER_ONE_SHOT;
}

// Hides the base's non-virtual Restart(): a call through a GameTimer pointer moves the window but
// leaves fDone as it is.
UINT32 Countdown::Restart()
{
    fDone = 0;
    return GameTimer::Restart();
}

// Returns how many whole periods have run out: 2500 ticks into a 1000-tick window gives 2 and
// leaves 500 counted toward the next. A one-shot keeps its window, and once fDone is set it
// answers 1.
INT32 Countdown::CheckElapsed()
{
    if (fDone)
        return 1;
    const UINT32 uiSpan = uiEnd - uiStart;
    // A zero period has run out once per check; a one-shot is done.
    const UINT32 uiWhole = uiSpan != 0 ? (Now() - uiStart) / uiSpan : 1;
    if (static_cast<INT32>(uiWhole) < 1)
        return static_cast<INT32>(uiWhole);
    if (usFlags & TIMER_ONE_SHOT)
        fDone = 1;
    else if (uiSpan != 0)
    {
        uiStart = uiEnd + (uiWhole - 1) * uiPeriod;
        uiEnd = uiStart + uiPeriod;
    }
    return static_cast<INT32>(uiWhole);
}

// Counts in seconds before the rate factor: 4 seconds at a factor of 0.5 last 20000 ticks, and
// after 10000 of them this gives 2. It neither caps nor re-arms, so it can pass flSeconds.
float Countdown::GetProgress() const
{
    const UINT32 uiSpan = uiEnd - uiStart;
    if (uiSpan == 0)
        return flSeconds;
    return static_cast<float>(static_cast<double>(Now() - uiStart) / uiSpan * flSeconds);
}

// The one-shot form is one float and the repeating form two, so Load() must run on a countdown
// built with the same fOneShot. A one-shot of 10 seconds, 40 percent gone, is saved as 6.
bool Countdown::Save(FileHandle hFile) const
{
    if ((usFlags & TIMER_ONE_SHOT) == 0)
        return SaveRepeating(hFile);
    // The time still to run, so that a loaded countdown ends when the saved
    // one would have.
    float flLeft = 0.0f;
    const UINT32 uiSpan = uiEnd - uiStart;
    if (!fDone && uiSpan != 0)
    {
        const double dFraction = static_cast<double>(Now() - uiStart) / uiSpan;
        flLeft = dFraction < 1.0 ? static_cast<float>((1.0 - dFraction) * flSeconds) : 0.0f;
    }
    static_assert(ONE_SHOT_FORM_SIZE == sizeof(float));
    return WriteFloat(hFile, flLeft);
}

bool Countdown::Load(FileHandle hFile)
{
    if ((usFlags & TIMER_ONE_SHOT) == 0)
        return GameTimer::Load(hFile);
    float flLeft = 0.0f;
    if (!ReadFloat(hFile, &flLeft) || !SavedTimingUsable("time left", flLeft, false))
        return false;
    // The time left becomes the whole duration, so GetProgress() starts again from 0. With 0 left
    // the period is 0, which CheckElapsed() takes as run out.
    flSeconds = flLeft;
    uiPeriod = SecondsToTicks(flSeconds);
    uiStart = Now();
    uiEnd = uiStart + uiPeriod;
    return true;
}

// ---- RateTimer -------------------------------------------------------------

RateTimer::RateTimer()
{
    flSeconds = FRAME_STEP_SECONDS;
    uiPeriod = SecondsToTicks(FRAME_STEP_SECONDS);
    uiEnd = uiStart + uiPeriod;
}

UINT32 RateTimer::SetRate(float flFactor)
{
    flRateFactor = flFactor;
    if (flFactor < 0.5f)
        usFlags |= TIMER_FAST;
    // Cap and period move in opposite directions, so the longest step of a 0.1-second timer stays
    // 2000 ticks: a factor of 0.5 gives 4 periods of 500.
    flStepCap = 2.0f / flFactor;
    uiPeriod = SecondsToTicks(static_cast<double>(flFactor) * flSeconds);
    flLastFraction = 0.0f;
    return Restart();
}

UINT32 RateTimer::ResetRate()
{
    usFlags &= ~TIMER_FAST;
    flStepCap = 2.0f;
    flRateFactor = 1.0f;
    uiPeriod = SecondsToTicks(flSeconds);
    flLastFraction = 0.0f;
    return Restart();
}

// Measures the time since the last call in periods: 160 ticks of a 1000-tick period are 0.16,
// while a stall of 50000 ticks is cut to the cap of 2 and the rest dropped. While stopped it must
// leave uiStart alone, as PauseGameTime() keeps the elapsed span there.
float RateTimer::Step()
{
    const bool fPausedHere =
        (usFlags & TIMER_STOPPED) != 0 || (gfGameTimePaused && (usFlags & TIMER_REAL_TIME) == 0);
    if (fPausedHere)
        flLastFraction = 0.0f;
    else
    {
        const UINT32 uiNow = Now();
        const UINT32 uiElapsed = uiNow - uiStart;
        uiStart = uiNow;
        uiLastTicks = uiElapsed;
        float flFraction = uiPeriod != 0 ? static_cast<float>(uiElapsed) / uiPeriod : flStepCap;
        if (flFraction > flStepCap)
        {
            flFraction = flStepCap;
            uiLastTicks = TruncTicks(static_cast<double>(uiPeriod) * flStepCap);
        }
        flLastFraction = flFraction;
        flAccumulated += flFraction;
    }
    // A held timer has still been measured above, so the held time does not arrive as one large
    // step afterwards.
    if (gfGameTimeHeld && (usFlags & TIMER_REAL_TIME) == 0)
        return 0.0f;
    return flLastFraction;
}

// ---- the pause -------------------------------------------------------------

bool PauseGameTime()
{
    gfGameTimePaused = true;
    if (gpGameClock == nullptr)
        return false;
    // Set before the step timer's Now() below, which returns this value while game time is paused.
    guiPausedTime = gpGameClock->getUserTime() - guiPauseOffset;
    RateTimer* pStep = gpFrameStepTimer;
    if (pStep != nullptr && (pStep->usFlags & TIMER_STOPPED) == 0)
    {
        pStep->usFlags |= TIMER_STOPPED;
        // From here to the resume, the start holds the ticks elapsed in the step under way, not a
        // point in time.
        pStep->uiStart = pStep->Now() - pStep->uiStart;
    }
    return true;
}

void ResumeGameTime()
{
    // Resuming running time would move the clock back to the start of the
    // run (the offset would become the whole clock).
    if (!gfGameTimePaused)
        return;
    // The flag and the offset change first so that Now() below reads running time.
    gfGameTimePaused = false;
    if (gpGameClock != nullptr)
    {
        // Paused at 50000 with no earlier offset and resumed at clock 80000, the offset becomes
        // 30000 and game time goes on from 50000.
        guiPauseOffset = gpGameClock->getUserTime() - guiPausedTime;
        guiPausedTime = 0;
    }
    RateTimer* pStep = gpFrameStepTimer;
    // Only a timer the pause stopped holds its elapsed span in its start.
    if (pStep != nullptr && (pStep->usFlags & TIMER_STOPPED) != 0)
    {
        pStep->usFlags &= ~TIMER_STOPPED;
        // Turns the kept span back into a start, so the part step from before the pause still
        // counts.
        pStep->uiStart = pStep->Now() - pStep->uiStart;
        pStep->uiPeriod =
            SecondsToTicks(static_cast<double>(pStep->flSeconds) * pStep->flRateFactor);
        pStep->uiEnd = pStep->uiStart + pStep->uiPeriod;
    }
}
