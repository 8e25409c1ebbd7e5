#pragma once
// The platform clock, the one time source behind every clock of the
// program, and the game's random numbers.

#include <functional>

#include "platform/Types.h"

// ---- time source -------------------------------------------------------
// Milliseconds since an arbitrary start, wrapping at 2^32 like a system tick
// count. Every tick count of the program reads it; tests install their own.
using TimeSource = std::function<UINT32()>;
void SetTimeSource(TimeSource source); // empty restores the real clock
UINT32 GetTickCount32();

// ---- the 10 ms platform clock -----------------------------------------
inline constexpr UINT32 CLOCK_TIMER_PERIOD = 10;

bool StartClock();
void StopClock();
bool IsClockRunning();
// The timer's work: clock = tick count - base.
void ClockTimerProc();
// Called by the main loop between game-loop steps: runs ClockTimerProc when
// the timer is running and a period has passed since it last ran.
void ServiceClockTimer();
UINT32 GetClock();
UINT32 ClockAfter(UINT32 uiMilliseconds);
UINT32 ClockRemaining(UINT32 uiDeadline);

// ---- random numbers ----------------------------------------------------
inline constexpr INT32 GAME_RAND_MAX = 32767;

// The game's own 15-bit generator (0 to 32767).
INT32 GameRand();
void GameSeedRand(UINT32 uiSeed);
// The generator's state, for code that draws from a seed of its own and
// then puts the shared sequence back (GameSeedRand with this value).
UINT32 GameRandState();
// Replaces the generator (tests script the values); empty restores it.
using RandSource = std::function<INT32()>;
void SetRandSource(RandSource source);

void SeedRandom();
UINT32 Random(UINT32 n);
bool Chance(UINT32 uiPercent);
