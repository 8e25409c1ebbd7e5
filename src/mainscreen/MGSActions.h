#pragma once
// The main-game commands: the numbers bound in the key map and what each
// does on the main game screen, and the seventeen main-game actions that
// are the keyboard's way to the action buttons and their submenu entries.

#include "platform/Types.h"

// Command numbers of the key map.
inline constexpr INT32 CMD_CANCEL = 0;
inline constexpr INT32 CMD_QUIT = 100;
inline constexpr INT32 CMD_FULL_SCREEN = 101;
inline constexpr INT32 CMD_OPTIONS_SAVE = 102;
inline constexpr INT32 CMD_OPTIONS_LOAD = 103;
inline constexpr INT32 CMD_COMBAT_SLOWER = 104;
inline constexpr INT32 CMD_COMBAT_FASTER = 105;
inline constexpr INT32 CMD_MESSAGES_SLOWER = 106;
inline constexpr INT32 CMD_MESSAGES_FASTER = 107;
inline constexpr INT32 CMD_VERSION = 108;
inline constexpr INT32 CMD_LEVEL_VIEW = 214;
inline constexpr INT32 CMD_PAUSE_WORLD = 300;
inline constexpr INT32 CMD_NEXT_LAYOUT = 301;
inline constexpr INT32 CMD_PREVIOUS_LAYOUT = 302;
inline constexpr INT32 CMD_AUTOMAP = 303;
inline constexpr INT32 CMD_OPTIONS = 304;
inline constexpr INT32 CMD_JOURNAL = 305;
inline constexpr INT32 CMD_CHARACTER_INFO = 306;
inline constexpr INT32 CMD_USE_ITEM = 307;
inline constexpr INT32 CMD_REPEAT_ITEM = 308;
inline constexpr INT32 CMD_MAGIC = 309;
inline constexpr INT32 CMD_REPEAT_SPELL = 310;
inline constexpr INT32 CMD_REST = 311;
inline constexpr INT32 CMD_SEARCH = 312;
inline constexpr INT32 CMD_COMBAT = 313;
inline constexpr INT32 CMD_QUICK_SAVE = 314;
inline constexpr INT32 CMD_QUICK_LOAD = 315;
inline constexpr INT32 CMD_RADAR_SCALE = 316;
inline constexpr INT32 CMD_REPEAT_QUOTE = 317;
inline constexpr INT32 CMD_READY_HANDS = 318;
inline constexpr INT32 CMD_READY_PARTY_HANDS = 319;
inline constexpr INT32 CMD_SELECT_FIRST = 400;
inline constexpr INT32 CMD_SELECT_LAST = 407;
inline constexpr INT32 CMD_BOX_PAGE_UP = 500;
inline constexpr INT32 CMD_BOX_PAGE_DOWN = 501;
inline constexpr INT32 CMD_BOX_FIRST = 502;
inline constexpr INT32 CMD_BOX_LAST = 503;
inline constexpr INT32 CMD_BOX_CLEAR = 504;
inline constexpr INT32 CMD_COMBAT_ROUND = 600;
inline constexpr INT32 CMD_TOGGLE_PAUSE = 601;
inline constexpr INT32 CMD_DEFAULT_TARGET = 603;
inline constexpr INT32 CMD_COMBAT_ACTION_0 = 604;
inline constexpr INT32 CMD_COMBAT_ACTION_LAST = 614;
inline constexpr INT32 CMD_NPC_REPORT = 1109;
inline constexpr INT32 CMD_PORTRAIT_OPTION = 5002;
inline constexpr INT32 CMD_KEYBOARD_CLICK = 5003;
inline constexpr INT32 CMD_SELECT_NEXT = 5004;
inline constexpr INT32 CMD_BOX_LINE_UP = 5005;
inline constexpr INT32 CMD_BOX_LINE_DOWN = 5006;
inline constexpr INT32 CMD_BOX_CENTRE = 5007;

// Main-game actions.
inline constexpr INT16 ACTION_JOURNAL = 0;
inline constexpr INT16 ACTION_USE_ITEM = 1;
inline constexpr INT16 ACTION_REPEAT_ITEM = 2;
inline constexpr INT16 ACTION_MAGIC = 3;
inline constexpr INT16 ACTION_REPEAT_SPELL = 4;
inline constexpr INT16 ACTION_BREATH = 5;
inline constexpr INT16 ACTION_REBREATHE = 6;
inline constexpr INT16 ACTION_REPEAT_LAST = 16;
inline constexpr INT16 MAIN_GAME_ACTION_COUNT = 17;

// Executes a main-game command; numbers without a meaning do nothing.
void MGSHandleAction(INT32 iCommand);

bool MGSMainGameActionPossible(INT16 iAction);
void MGSExecuteMainGameAction(INT16 iAction);
void MGSDoMainGameAction(INT16 iAction);

// The action that action 16 stands for after a last action of that kind,
// -1 for none.
INT16 MGSRepeatedAction(UINT8 ubLastKind);

// The quick-save slot name ("Quick n") that a quick save takes now.
bool MGSQuickSaveName(char* zName, UINT32 uiCapacity);
// Loads a saved game through the level-loading screen, as quick load does.
void MGSLoadSavedGame(const char* zName);
