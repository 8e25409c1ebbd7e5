#pragma once
// The game's side of the program's life: start-up (InitializeGame), one step
// of the screen loop per main-loop turn (Gameloop), and the way down again
// (GameloopExit, ShutdownGame). Everything the player sees is one of twelve
// screens; this module owns their table, the record of the running screen,
// the record of a requested screen change and the stack of suspended screens.

#include <cstddef>
#include <string>

#include "platform/StackQueue.h"
#include "platform/Types.h"

inline constexpr INT32 NO_SCREEN = -1;
inline constexpr INT32 SCREEN_COUNT = 12;

// Screen ids (rows of the screen table).
inline constexpr INT32 MOVIE_SCREEN = 0;
inline constexpr INT32 MAIN_MENU_SCREEN = 1;
inline constexpr INT32 CUTSCENE_PICKER_SCREEN = 2;
inline constexpr INT32 CHARACTER_GENERATION_SCREEN = 3;
inline constexpr INT32 LEVEL_LOADING_SCREEN = 4;
inline constexpr INT32 PARTY_CREATION_SCREEN = 5;
inline constexpr INT32 REVIEW_CHARACTER_SCREEN = 6;
inline constexpr INT32 MAIN_GAME_SCREEN = 7;
inline constexpr INT32 AUTOMAP_SCREEN = 8;
inline constexpr INT32 CREDITS_SCREEN = 9;
inline constexpr INT32 OPTIONS_SCREEN = 10;
inline constexpr INT32 JOURNAL_SCREEN = 11;

// iOperation of the level-loading screen: load the saved game in zFileName.
inline constexpr INT32 LEVEL_LOADING_LOAD_SAVED_GAME = 1;

inline constexpr UINT32 SCREEN_FILE_NAME_SIZE = 128;

#pragma pack(push, 1)
struct ScreenRecord
{
    INT32 iScreenId;
    INT32 iOperation;
    INT32 iLevelId;
    UINT32 uiParam1;
    UINT32 uiParam2;
    UINT32 uiParam3;
    char zFileName[SCREEN_FILE_NAME_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(ScreenRecord) == 152);
static_assert(offsetof(ScreenRecord, iLevelId) == 8);
static_assert(offsetof(ScreenRecord, uiParam3) == 20);
static_assert(offsetof(ScreenRecord, zFileName) == 24);

// ---- pointers a screen record carries
// A screen record's parameter words are 32 bits; a record that hands a
// character to the next screen stores a handle to it instead. Handles stay
// valid until 64 other pointers have been handed over; 0 stands for none.
UINT32 ScreenPointerHandle(void* pPointer);
void* ScreenPointerFromHandle(UINT32 uiHandle);

// One row of the screen table. A missing entry (null) that the screen does
// not have does nothing and succeeds; every entry that it has the composition
// root sets (one left out fails).
struct ScreenEntry
{
    bool (*pInit)();
    bool (*pLoad)();
    void (*pHandle)();
    bool (*pUnload)(bool fFinish);
    bool (*pShutdown)();
};

extern ScreenEntry ScreenTable[SCREEN_COUNT];
// The first entry of the screen table that a screen has but nobody set
// ("FrontEnd.MainMenu Init"); empty when the table is whole.
std::string MissingScreenEntry();
extern ScreenRecord gCurrentScreen;
extern ScreenRecord gNextScreen;
extern ElementStack gScreenStack;
extern bool gfExitCurrentScreen;
extern INT32 giPreviousScreen;
extern INT32 giSuspendedScreen;
extern bool gfLargeMemory;

inline constexpr UINT32 TEXT_PALETTE_COUNT = 15;
inline constexpr UINT32 TEXT_PALETTE_ENTRIES = 256;
extern UINT16* TextPalettes[TEXT_PALETTE_COUNT];

// The game's fonts, one slot per entry of the font table.
enum GameFont
{
    FONT_LARGE,
    FONT_SMALL,
    FONT_SMALL_2,
    FONT_KAR_TEXT,
    FONT_CALLIGRAPHY,
    FONT_CALLIGRAPHY_FULL_SHADOW,
    FONT_SMFNT,
    FONT_TINY_MONO,
    FONT_BUTTON,
    FONT_ENGRAVED,
    FONT_EMBOSSED,
    FONT_KAR_TEXT_2,
    FONT_KAR_TEXT_BOLD,
    FONT_KAR_TEXT_MONOPALETTE,
    FONT_OPT_TITLE,
    FONT_OPT_DETAIL,
    FONT_PROFESSION,
    FONT_10_ARIAL,
    FONT_DIALOG,
    FONT_MONSTER_DAMAGE,
    FONT_12_POINT,
    GAME_FONT_COUNT
};
extern INT32 giGameFonts[GAME_FONT_COUNT];

bool InitializeGame();
void Gameloop();
void GameloopExit(bool fUnloadScreens);
void ShutdownGame();

// Writes the version text: the product name with fName, the version always,
// the build with fBuild, the build stamp with fStamp.
void FormatVersionString(char* zBuffer, UINT32 uiCapacity, bool fName, bool fBuild, bool fStamp);
bool SetUpFonts();
