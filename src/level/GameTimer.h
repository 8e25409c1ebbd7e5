#pragma once
// The game's timers. Every one reads the shared game clock (ticks of 1/10000
// s, modulo 2^32), so that pausing game time stops all of them at once; a
// real-time timer runs on through a pause, and a calendar timer follows the
// day and time of day of the saved game state.

#include "platform/FileManager.h"
#include "platform/Types.h"

class srTimer;

inline constexpr UINT32 TIMER_TICKS_PER_SECOND = 10000;
inline constexpr INT32 TIMER_BASE_GAME = 0;
inline constexpr INT32 TIMER_BASE_CALENDAR = 1;

inline constexpr UINT16 TIMER_REAL_TIME = 0x1;
inline constexpr UINT16 TIMER_ONE_SHOT = 0x2;
inline constexpr UINT16 TIMER_STOPPED = 0x8;
inline constexpr UINT16 TIMER_FAST = 0x10;

// The frame step of the party movement: 0.1 s.
inline constexpr float FRAME_STEP_SECONDS = 0.1f;

// The shared clock and the pause state.
extern srTimer* gpGameClock;
extern srTimer* gpSharedClock;
extern INT32 giGameClockRefs;
extern bool gfGameTimePaused;
extern UINT32 guiPausedTime;
extern UINT32 guiPauseOffset;
extern bool gfGameTimeHeld;

struct GameTimer
{
  public:
    // One second of game time.
    GameTimer();
    // GameTimerWithDuration: so many seconds, of real time with the flag.
    GameTimer(float flSeconds, bool fRealTime);
    GameTimer(const GameTimer& other);
    GameTimer& operator=(const GameTimer& other);
    virtual ~GameTimer();

    UINT32 Now() const;
    UINT32 SetTimeBase(INT32 iBase);
    UINT32 SetDuration(float flSeconds);
    UINT32 Restart();
    UINT32 SetRate(float flFactor);
    UINT32 ResetRate();
    float GetElapsedFraction();
    void SetElapsedFraction(float flFraction);
    // The repeating form: elapsed fraction and rate factor.
    bool Load(FileHandle hFile);
    bool SaveRepeating(FileHandle hFile) const;

    INT32 iTimeBase = TIMER_BASE_GAME;
    UINT16 usFlags = 0;
    srTimer* pClock = nullptr;
    UINT32 uiStart = 0;
    UINT32 uiEnd = 0;
    UINT32 uiPeriod = TIMER_TICKS_PER_SECOND;
    float flSeconds = 1.0f;
    float flRateFactor = 1.0f;

  protected:
    // Whether a query reports 0 now: stopped, or game time paused or held.
    bool Frozen() const;
    bool HeldOrPaused() const;
    // The raw fraction, re-arming by whole periods.
    float AdvanceWindow();
    UINT32 ChangePeriod(float flFraction, UINT32 uiNewPeriod);

  private:
    void TakeClock();
};

class Countdown : public GameTimer
{
  public:
    Countdown();
    Countdown(float flSeconds, bool fRealTime, bool fOneShot);

    UINT32 Restart();
    INT32 CheckElapsed();
    float GetProgress() const;
    bool Save(FileHandle hFile) const;
    bool Load(FileHandle hFile);

    UINT8 fDone = 0;
};

class RateTimer : public GameTimer
{
  public:
    RateTimer();

    UINT32 SetRate(float flFactor);
    UINT32 ResetRate();
    float Step();

    float flStepCap = 2.0f;
    float flLastFraction = 0.0f;
    UINT32 uiLastTicks = 0;
    float flAccumulated = 0.0f;
};

// The frame-step timer the party movement steps (created on request).
extern RateTimer* gpFrameStepTimer;

// false only without a shared clock; the pause does not nest.
bool PauseGameTime();
void ResumeGameTime();
// The shared clock's game time now (paused time while paused).
UINT32 GameTimeNow();
