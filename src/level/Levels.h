#pragma once
// The level table, the level files of a level index, and the three level
// transitions: loading a level, unloading it and changing levels. Also the
// sky world of a level, the level's music, the disc queries and the
// developer level list.

#include "platform/Types.h"
#include "world/Vector3.h"

inline constexpr INT32 LEVEL_COUNT = 47;      // rows of the level table
inline constexpr INT32 FIRST_TEST_LEVEL = 47; // test levels 1 to 9
inline constexpr INT32 DEFAULT_TEST_LEVEL = 56;
inline constexpr INT32 TEST_LEVEL_COUNT = 57;
inline constexpr INT32 NO_LEVEL = -1;
inline constexpr INT8 NO_SKY = -1;
inline constexpr UINT8 NO_DISC = 255;
inline constexpr UINT8 NO_SKY_LOADED = 255;
inline constexpr INT32 SKY_COUNT = 11;
// The floor under an entry trigger is trusted within this distance of it.
inline constexpr float ENTRY_FLOOR_TOLERANCE = 2500.0f;
inline constexpr float ENTRY_EYE_HEIGHT = 1000.0f;

#pragma pack(push, 1)
struct LevelInfo
{
    char zDirectory[50];
    char zFile[50];
    char zKey[4];
    INT8 bSky;
    UINT8 ubDisc;
    UINT8 ubRegion;
};
#pragma pack(pop)
static_assert(sizeof(LevelInfo) == 107, "a level table row is 107 bytes");

extern const LevelInfo gLevelInfo[LEVEL_COUNT];
// The game-text number of each row's display name.
extern const UINT32 gLevelNameText[LEVEL_COUNT];
extern const char* const gSkyNames[SKY_COUNT];

struct LevelName
{
    char zDirectory[100];
    char zFile[100];
    char zBitmapDirectory[100];
    char zPath[256];
    char zSkyDirectory[100];
    char zSkyFile[100];
    char zSkyBitmapDirectory[100];
    char zSkyPath[256];
};

// Fills the record; true when the level (and its sky, or the default sky)
// can be loaded. An index outside the table and the test levels is refused.
bool LevelFilesExist(INT32 iLevel, LevelName* pName);

// While set, a level's teardown renders frames between its steps so that
// the loading screen keeps updating.
extern UINT8 gfRenderDuringTeardown;

bool LoadLevel(INT32 iLevel, INT32 iEntry, bool fRestore);
// A non-empty directory stores the level's status into the working copy
// first.
bool UnloadLevel(const char* zSaveDirectory);
bool ChangeLevel(INT32 iLevel, INT32 iEntry);
// Loads the level's sky world unless the loaded one is the same; null
// record: the level's files are looked up.
bool LoadSky(INT32 iLevel, LevelName* pName);
bool UnloadSky();
// The sky index loaded, NO_SKY_LOADED while there is none.
UINT8 LoadedSkyIndex();

INT32 TranslateStringToLevel(const char* zKey);
bool TranslateLevelToString(INT32 iLevel, char* zOut);
const char* GetLevelDirectory(INT32 iLevel);
// Levels\<directory>\<file>.STS, the level's master (static) status file;
// false (empty path) for an index that names no level.
bool LevelStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity);
INT32 GetCurrentLevel();
INT32 GetLevelRegion(INT32 iLevel);

// The current level's own values in its LEVELS.DBS record, after the six
// generator limits: a little-endian u32 at byte 24, nonzero when the level
// hurts the party over time, and a little-endian float at byte 28, the
// generator value whose inverse is the world's rate while the party rests.
inline constexpr UINT32 LEVEL_DB_HAZARD_OFFSET = 24;
inline constexpr UINT32 LEVEL_DB_GENERATOR_VALUE_OFFSET = 28;
// False when the level has no record.
bool CurrentLevelHasHazard();
// 0 when the level has no record or its value is not a positive number.
float CurrentLevelGeneratorValue();
UINT8 GetLevelDisc(INT32 iLevel);
void StartLevelMusic(INT32 iFlag1, INT32 iFlag2);
// The level's playlist: its own under Data\Music when there is one.
void LevelPlaylist(INT32 iLevel, char* zOut, UINT32 uiCapacity);

// Disc queries. This system has no CD-ROM drives: every level is on the
// disc that is present.
bool FindDiscDrive(char* zRootOut, INT32 iDisc);
bool IsLevelDiscMissing(INT32 iLevel);
INT32 FoundDiscNumber();

// The developer list box of levels ("Select Level:"), the current level
// selected; the caller shows and deletes it. Null when none can be made.
void* CreateLevelSelectDialog();
// The levels the dialog lists, in its order.
UINT32 LevelSelectEntries(INT32* pLevels, UINT32 uiMax);

// The camera height over an entry trigger: the floor under it plus the eye
// height, or the trigger's own height when the floor is missing or too far
// from it.
float EntryCameraHeight(float flTriggerHeight, bool fFloorFound, float flFloor);

// The reload request of the current level, which a developer key sets; a
// level that loads clears it.
void RequestLevelReload();
bool LevelReloadRequested();

// Forgets the module state (tests, and the end of a game).
void ResetLevelState();
