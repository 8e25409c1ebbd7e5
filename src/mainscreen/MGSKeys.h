#pragma once
// The key map of the main game screen and the keys that act while held:
// the bindings are read from the keyboard file (or the configuration), and
// each frame the movement commands whose keys are down become the party's
// movement request bits. Key events go through MGSDispatchKey.

#include "platform/Types.h"

class KeyMap;
struct InputEvent;

// Movement request bits of uiMoveRequest.
inline constexpr UINT32 MOVE_SIDEWAYS = 0x1;
inline constexpr UINT32 MOVE_SIDEWAYS_OTHER = 0x2;
inline constexpr UINT32 MOVE_FORWARD = 0x4;
inline constexpr UINT32 MOVE_BACKWARD = 0x8;
inline constexpr UINT32 MOVE_UP = 0x10;
inline constexpr UINT32 MOVE_DOWN = 0x20;
inline constexpr UINT32 MOVE_SKY_ROTATION_ONLY = 0x40;
inline constexpr UINT32 MOVE_RUN = 0x80;
inline constexpr UINT32 MOVE_TURN = 0x100;
inline constexpr UINT32 MOVE_TURN_OTHER = 0x200;
inline constexpr UINT32 MOVE_TILT = 0x400;
inline constexpr UINT32 MOVE_TILT_OTHER = 0x800;
inline constexpr UINT32 MOVE_SLOW_TURN = 0x2000;

// Creates the key map, or empties it, and reads the keyboard file into it;
// the reader's result.
bool MGSLoadKeyboardMap();
KeyMap* MGSGetKeyMap();
void MGSFreeKeyboardMap();

void MGSDispatchKey(const InputEvent& event);
// The command the last key press that reached the key map gave, -1 none.
INT32 MGSLastDispatchedCommand();
void MGSPollKeys();
void MGSPollMovementKeys();
