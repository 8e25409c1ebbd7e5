#pragma once
// The placement editor: menus printed into the main game screen's message
// box, keys and mouse of its own; it places monster groups and items at the
// 3D cursor, selects and drags monsters, tunes a monster's speed and cycle,
// edits the locks and treasure of props, and makes and edits monster
// generators and volume-trigger cubes.

#include <vector>

#include "platform/Input.h"
#include "platform/Types.h"
#include "platform/WideString.h"

class MonGen;

inline constexpr INT32 MIPE_PAGE_MAIN = 0;
inline constexpr INT32 MIPE_PAGE_CREATE_MONSTER = 1;
inline constexpr INT32 MIPE_PAGE_CREATE_ITEM = 2;
inline constexpr INT32 MIPE_PAGE_MOVE = 4;
inline constexpr INT32 MIPE_PAGE_EDIT_MENU = 5;
inline constexpr INT32 MIPE_PAGE_MONSTER_LIST = 6;
inline constexpr INT32 MIPE_PAGE_ITEM_LIST = 7;
inline constexpr INT32 MIPE_PAGE_EDIT_MONSTER = 8;
inline constexpr INT32 MIPE_PAGE_SELECT = 9;
inline constexpr INT32 MIPE_PAGE_SPEED = 11;
inline constexpr INT32 MIPE_PAGE_TRIGGERS = 12;
inline constexpr INT32 MIPE_PAGE_PROP = 13;
inline constexpr INT32 MIPE_PAGE_CUBE_MENU = 15;
inline constexpr INT32 MIPE_PAGE_CUBE_PARAMETERS = 16;
inline constexpr INT32 MIPE_PAGE_MOVE_CUBE = 17;
inline constexpr INT32 MIPE_PAGE_SCALE_CUBE = 18;
inline constexpr INT32 MIPE_PAGE_SELECT_CUBE = 19;
inline constexpr INT32 MIPE_PAGE_GENERATORS = 21;
inline constexpr INT32 MIPE_PAGE_EDIT_GENERATOR = 22;
inline constexpr INT32 MIPE_PAGE_ENCOUNTER_LIST = 23;
inline constexpr INT32 MIPE_PAGE_GENERATOR_NAME = 25;
inline constexpr INT32 MIPE_PAGE_LOCKS = 27;
inline constexpr INT32 MIPE_PAGE_KEY_ID = 28;
inline constexpr INT32 MIPE_PAGE_TREASURE_LIST = 29;

// The mouse event of every frame (the main game screen's move).
inline constexpr UINT16 MIPE_MOUSE_MOVE = MOUSE_POS;

void MipeToggle();
bool IsMipeActive();
bool MipeHandleKey(const InputEvent& event);
// A mouse event of the 3D view (a button, or the frame's move): true when
// the editor took it.
bool MipeMouseEvent(UINT16 usType, INT32 x, INT32 y);
void MipeMouseOver();
bool MipeAllowsWorldInput();
bool MipeFullKeyHandling();
bool MipeGeneratorNearCamera();
// The line "frame/frames state" of the first selected monster while the
// edit-monster page has been opened; false when there is none to print.
bool MipeAnimationLine(WideString* pLine);

INT32 MipePage();
UINT32 MipeCount();
INT16 MipeCurrentMonster();
INT16 MipeCurrentItem();
UINT8 MipeCreationMethod();
UINT8 MipeCategory();
// The ids of the selected monsters.
const std::vector<UINT32>& MipeSelection();
bool MipeDragging();
// The generator the editor's generator pages work on, or null.
MonGen* MipeSelectedGenerator();
float MipeSpeedIncrement();
// Frees what the editor holds (the program's end, the tests).
void MipeReset();
