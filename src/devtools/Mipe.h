#pragma once
// The placement editor: menus printed into the main game screen's message
// box, keys of its own, and monster groups placed at the 3D cursor. Built so
// far: opening and closing, the main menu, the create-monster page with its
// creation methods and the monster list; the other pages report not built.

#include "platform/Input.h"
#include "platform/Types.h"

inline constexpr INT32 MIPE_PAGE_MAIN = 0;
inline constexpr INT32 MIPE_PAGE_CREATE_MONSTER = 1;
inline constexpr INT32 MIPE_PAGE_MONSTER_LIST = 6;

void MipeToggle();
bool IsMipeActive();
bool MipeHandleKey(const InputEvent& event);
INT32 MipePage();
UINT32 MipeCount();
INT16 MipeCurrentMonster();
UINT8 MipeCreationMethod();
// Frees what the editor holds (the program's end, the tests).
void MipeReset();
