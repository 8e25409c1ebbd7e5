#pragma once
// The cycles and behaviours of the 3D monster object, named once for the
// game records that start them and the animated objects that play them.

#include "platform/Types.h"

inline constexpr INT32 CYCLE_FIRST = 0;
inline constexpr INT32 CYCLE_LAST = 26;
inline constexpr INT32 CYCLE_NUM_UNIQUE = 27;

inline constexpr INT32 CYCLE_BIRTH = 0;
inline constexpr INT32 CYCLE_IDLE = 1;
inline constexpr INT32 CYCLE_SPICE = 2;
inline constexpr INT32 CYCLE_TRANSITION = 3;
inline constexpr INT32 CYCLE_WALK = 4;
inline constexpr INT32 CYCLE_DRAW = 5;
inline constexpr INT32 CYCLE_ATTACK_CLOSE = 6;
inline constexpr INT32 CYCLE_ATTACK_RANGED = 7;
// 8 is no cycle.
inline constexpr INT32 CYCLE_ATTACK_SWING = 9;
inline constexpr INT32 CYCLE_ATTACK_THRUST = 10;
inline constexpr INT32 CYCLE_ATTACK_BASH = 11;
inline constexpr INT32 CYCLE_ATTACK_MELEE = 12;
inline constexpr INT32 CYCLE_ATTACK_THROW = 13;
inline constexpr INT32 CYCLE_ATTACK_PUNCH = 14;
inline constexpr INT32 CYCLE_ATTACK_KICK = 15;
inline constexpr INT32 CYCLE_ATTACK_LASH = 16;
inline constexpr INT32 CYCLE_ATTACK_SHOOT = 17;
inline constexpr INT32 CYCLE_ATTACK_SPECIAL = 18;
inline constexpr INT32 CYCLE_DODGE = 19;
inline constexpr INT32 CYCLE_GET_HIT = 20;
inline constexpr INT32 CYCLE_DIE = 21;
inline constexpr INT32 CYCLE_TURN = 22;
inline constexpr INT32 CYCLE_TALK_SPICE = 23;
inline constexpr INT32 CYCLE_TALK = 24;
inline constexpr INT32 CYCLE_SPELL = 25;
inline constexpr INT32 CYCLE_SPECIAL = 26;

// What a cycle does at the end of its frame range.
inline constexpr UINT8 BEHAVIOUR_FIRST = 1;
inline constexpr UINT8 BEHAVIOUR_ONCE = 1;   // plays to the end once and stops
inline constexpr UINT8 BEHAVIOUR_REPORT = 2; // goes on, reporting completion at each end
inline constexpr UINT8 NEVER_STOP = 3;       // loops until replaced
inline constexpr UINT8 BEHAVIOUR_LAST = 3;
