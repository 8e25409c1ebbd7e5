#pragma once
// Game time and what it does: the game clock fed by the day clock, game
// turns of 120 game seconds and everything that runs per turn, per hour,
// per hazard tick and per stamina tick; resting with its fast clock and
// fades; the turn effects on every party member and monster; and the turns
// a level's monsters missed while the party was away.

#include "platform/Types.h"

struct PCRecord;
struct MonsterInfoEntry;

inline constexpr UINT32 GAME_TURN_MS = 120000;
inline constexpr UINT32 GAME_HOUR_MS = 3600000;
inline constexpr UINT32 HAZARD_TICK_MS = 2500;
inline constexpr UINT32 STAMINA_TICK_MS = 1400;
inline constexpr UINT32 REST_SECONDS = 28800;
inline constexpr UINT32 GAME_DAY_SECONDS = 86400;
inline constexpr float CLOCK_RATE_NORMAL = 12.0f;
inline constexpr float CLOCK_RATE_RESTING = 2880.0f;

// Party movement states (gStatus.uiMoveState).
inline constexpr UINT32 MOVE_STATE_MOVING = 0;
inline constexpr UINT32 MOVE_STATE_RUNNING = 1;
inline constexpr UINT32 MOVE_STATE_FIRST_STANDING = 2;
inline constexpr UINT32 MOVE_STATE_STANDING = 3;

// Rest phases (gXStatus.sRestPhase).
inline constexpr INT16 REST_PHASE_FADE_OUT = 0;
inline constexpr INT16 REST_PHASE_FAST_CLOCK = 1;
inline constexpr INT16 REST_PHASE_FADE_IN = 2;

inline constexpr INT32 ITEM_RECHARGES_HOURLY = 614;
inline constexpr INT32 ITEM_HAZARD_WARD = 485;
inline constexpr INT32 RACE_HAZARD_IMMUNE = 15;
inline constexpr UINT32 REST_MOUSE_REGION = 311;

inline constexpr const char* SPELL_EXPIRY_SOUND = "Data\\Sound\\Misc\\Spell Expiry.wav";
inline constexpr const char* GENERAL_MAGIC_SOUND = "Data\\Sound\\Misc\\GeneralMagic.wav";
inline constexpr const char* CAMPING_PLAYLIST = "Camping.MPL";

void AdvanceGameTime(UINT32 uiMilliseconds);
void GameTurnsPassed(UINT32 uiTurns);
void HazardDamage(UINT32 uiTicks);
void PartyStaminaTick(UINT32 uiTicks);
void CharStaminaTick(INT32 iSlot, UINT32 uiTicks);
void ComputeRegenRates(PCRecord* pPC);
void ComputeMonsterRegenRates(MonsterInfoEntry* pMonster);

// Resting.
void StartRest();
void EnterRestDisplay();
void RestUpdate();
void InterruptRest();
void EndFastClock();
void ResetClockRate();
void EndRestMessages();
void WakeUp();
void EndResting();
void ToggleFastClock();
bool GameClockAccelerated();
// Somebody of the party can act.
bool AnyPartyMemberCanAct();

// Turn effects.
void GameTurnsPassedChar(INT32 iSlot, UINT32 uiTurns);
void MonsterTurnsPassed(MonsterInfoEntry* pMonster, UINT32 uiTurns, bool fCatchingUp);
void CatchUpMonsters();
