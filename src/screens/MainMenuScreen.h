#pragma once
// The main menu (row 1 of the screen table): Intro, New Party, Load,
// Credits, Options and Quit, by mouse or keyboard, with the menu music, the
// version text and a once-a-run warning when little disk space is free.

#include "platform/Types.h"

inline constexpr INT32 MENU_ENTRY_COUNT = 6;
inline constexpr INT16 MENU_NO_ENTRY = -1;

enum MainMenuEntry : INT16
{
    MENU_INTRO,
    MENU_NEW_PARTY,
    MENU_LOAD,
    MENU_CREDITS,
    MENU_OPTIONS,
    MENU_QUIT,
};

bool MainMenuScreenInit();
bool MainMenuScreenLoad();
void MainMenuScreenHandle();
bool MainMenuScreenUnload(bool fFinish);

// The entry the keys and the mouse selected, MENU_NO_ENTRY for none.
INT16 MainMenuSelection();
bool MainMenuSavesExist();
// Carries out an entry's action (the Load entry only when saves exist).
void MainMenuChoose(INT16 sEntry);
// A text the main menu shows in a message dialog when it opens next (a
// copy is kept).
void SetMainMenuMessage(const WCHAR16* wzText);
// A saved game (.KGM) is in Saves.
bool AnySaveGameExists();
// Whether the game directory's drive has more than 255 MB free; set by the
// wiring (none: enough).
void SetDiskSpaceCheck(bool (*pfnCheck)());
