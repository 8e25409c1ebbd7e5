/*
 * Gives the developer commands their numbers and declares the function that receives a command,
 * with a test flag that can be read and a reset beside it. A key press reaches MGSDeveloperKeys as
 * a plain INT32, so these numbers are the whole contract between the key table and the code that
 * acts on them. The flag and the reset take no arguments, so the state behind them is kept for the
 * program as a whole and not per caller.
 */
#pragma once
// The main game screen's developer commands: in developer mode every key
// command, after its normal action, is offered here as well.

#include "platform/Types.h"

// Command numbers of the developer commands this screen carries itself.
inline constexpr INT32 CMD_DEV_FREE_MOVEMENT = 1008;
// The values below are all different and must stay so: two equal ones could not be told apart by
// the receiver, and as labels of one switch they would not compile.
inline constexpr INT32 CMD_DEV_COLLISIONS = 1009;
inline constexpr INT32 CMD_DEV_GOD_MODE = 1100;
// The number ending this name, like those of the next constant and of CMD_DEV_CONDITION_15, is no
// part of the command value: 17 goes with 1101, 18 with 1102, but 15 with 5019.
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
// The list is not sorted by value: 1301 follows 1310 here, 1609 follows 1616 and 1103 follows
// 5019. Search the whole list before giving out a number.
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
inline constexpr INT32 CMD_DEV_LEVEL_UP = 1103;
inline constexpr INT32 CMD_DEV_MONSTER_SIZES = 1202;
inline constexpr INT32 CMD_DEV_REAL_TIME_AI = 1203;
// Gaps such as 1205 and 1208 do not show that a number is free, since this list holds just the
// commands the screen carries itself.
inline constexpr INT32 CMD_DEV_CLEAR_SPELL_EFFECT = 1204;
inline constexpr INT32 CMD_DEV_LINK_FIRST = 1209;
inline constexpr INT32 CMD_DEV_LINK_SECOND = 1210;
inline constexpr INT32 CMD_DEV_RESTOCK = 1211;
inline constexpr INT32 CMD_DEV_MONSTER_SCRIPT = 1212;
inline constexpr INT32 CMD_DEV_PATH_PARAMS = 1213;
inline constexpr INT32 CMD_DEV_RESET_CURSOR = 1302;
inline constexpr INT32 CMD_DEV_PATH_DISPLAYS = 1304;
inline constexpr INT32 CMD_DEV_DELETE_WAYPOINT = 1305;
inline constexpr INT32 CMD_DEV_WAYPOINT = 1306;
inline constexpr INT32 CMD_DEV_DELETE_LINK = 1307;
inline constexpr INT32 CMD_DEV_ADD_LINK = 1308;
inline constexpr INT32 CMD_DEV_PRINT_GROUPS = 1309;
inline constexpr INT32 CMD_DEV_RELINK_AT_CAMERA = 1400;
inline constexpr INT32 CMD_DEV_SAMPLE_POINT = 1401;
inline constexpr INT32 CMD_DEV_LIGHTING = 1402;
inline constexpr INT32 CMD_DEV_LINK_LEVEL = 1403;
inline constexpr INT32 CMD_DEV_LINK_LEVEL_FULL = 1404;
inline constexpr INT32 CMD_DEV_RELOAD_LEVEL = 1405;
inline constexpr INT32 CMD_DEV_PORTRAIT_SPELLS = 1500;
inline constexpr INT32 CMD_DEV_WIREFRAME = 1502;
inline constexpr INT32 CMD_DEV_SPELL_TEST_TYPE = 1503;
inline constexpr INT32 CMD_DEV_SPELL_TEST_SPELL = 1504;
inline constexpr INT32 CMD_DEV_SPELL_TEST = 1505;
inline constexpr INT32 CMD_DEV_FOG = 1506;
inline constexpr INT32 CMD_DEV_VIEW_CONE_CULLING = 1507;
inline constexpr INT32 CMD_DEV_LOOK_ANGLES = 1509;
inline constexpr INT32 CMD_DEV_VIDEO_STATS = 1510;
inline constexpr INT32 CMD_DEV_CAMERA_LIGHT = 1511;
inline constexpr INT32 CMD_DEV_OVERLAYS = 1512;
inline constexpr INT32 CMD_DEV_LEVEL_CHOOSER = 1601;
inline constexpr INT32 CMD_DEV_FAST_TIME = 1602;
inline constexpr INT32 CMD_DEV_OCTREE_DISPLAY = 1603;
inline constexpr INT32 CMD_DEV_SONG_CHOOSER = 1605;
inline constexpr INT32 CMD_DEV_COMBAT_CHANCES = 1606;
inline constexpr INT32 CMD_DEV_AUTO_BACKFIRE = 1608;
inline constexpr INT32 CMD_DEV_TEST_CHARACTER = 1610;
inline constexpr INT32 CMD_DEV_NPC_DEBUG = 1613;
inline constexpr INT32 CMD_DEV_FACT_FILE = 1614;
inline constexpr INT32 CMD_DEV_TRIGGER_VARIABLES = 1617;
inline constexpr INT32 CMD_DEV_ITEM_FLAGS = 1618;
inline constexpr INT32 CMD_DEV_UNLOAD_MATERIALS = 5008;
inline constexpr INT32 CMD_DEV_STATISTICS_FRAMES = 5011;
inline constexpr INT32 CMD_DEV_TARGET_NONE = 5015;
inline constexpr INT32 CMD_DEV_FLAT_DRAWING = 5016;
inline constexpr INT32 CMD_DEV_LOAD_SLOT = 5020;
inline constexpr INT32 CMD_DEV_SAVE_SLOT = 5021;

// Returns nothing, so a caller cannot learn whether the number was one of the developer commands.
void MGSDeveloperKeys(INT32 iCommand);
// The test flag of the spell-animation commands (on at start).
bool MGSDeveloperPositiveSpellAnims();
void MGSResetDeveloperKeys();
