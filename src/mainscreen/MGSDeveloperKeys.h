#pragma once
// The main game screen's developer commands: in developer mode every key
// command, after its normal action, is offered here as well.

#include "platform/Types.h"

// Command numbers of the developer commands this screen carries itself.
inline constexpr INT32 CMD_DEV_FREE_MOVEMENT = 1008;
inline constexpr INT32 CMD_DEV_COLLISIONS = 1009;
inline constexpr INT32 CMD_DEV_GOD_MODE = 1100;
inline constexpr INT32 CMD_DEV_CONDITION_17 = 1101;
inline constexpr INT32 CMD_DEV_CONDITION_18 = 1102;
inline constexpr INT32 CMD_DEV_AFFLICT_PARTY = 1105;
inline constexpr INT32 CMD_DEV_SUPER_REST = 1106;
inline constexpr INT32 CMD_DEV_ADD_GOLD = 1107;
inline constexpr INT32 CMD_DEV_REMOVE_GOLD = 1108;
inline constexpr INT32 CMD_DEV_KILL_ALL = 1201;
inline constexpr INT32 CMD_DEV_KILL_HOVERED = 1206;
inline constexpr INT32 CMD_DEV_KILL_IN_COMBAT = 1207;
inline constexpr INT32 CMD_DEV_PLACEMENT_EDITOR = 1300;
inline constexpr INT32 CMD_DEV_RESET_NPCS = 1310;
inline constexpr INT32 CMD_DEV_SAVE_LEVEL_STATUS = 1301;
inline constexpr INT32 CMD_DEV_SPELL_ANIM_FLAG = 1501;
inline constexpr INT32 CMD_DEV_NOON_MIDNIGHT = 1600;
inline constexpr INT32 CMD_DEV_PRINT_TIME = 1604;
inline constexpr INT32 CMD_DEV_LEAVE = 1607;
inline constexpr INT32 CMD_DEV_CAST_COUNTS = 1611;
inline constexpr INT32 CMD_DEV_EXPORT_CHARS = 1612;
inline constexpr INT32 CMD_DEV_PLAY_INTRO = 1615;
inline constexpr INT32 CMD_DEV_NOTES = 1616;
inline constexpr INT32 CMD_DEV_NEXT_QUOTE = 1609;
inline constexpr INT32 CMD_DEV_PORTRAIT_DOWN = 5012;
inline constexpr INT32 CMD_DEV_PORTRAIT_UP = 5013;
inline constexpr INT32 CMD_DEV_RANDOM_QUOTE = 5017;
inline constexpr INT32 CMD_DEV_MOTIONLESS = 5018;
inline constexpr INT32 CMD_DEV_CONDITION_15 = 5019;

void MGSDeveloperKeys(INT32 iCommand);
// The test flag of the spell-animation commands (on at start).
bool MGSDeveloperPositiveSpellAnims();
void MGSResetDeveloperKeys();
