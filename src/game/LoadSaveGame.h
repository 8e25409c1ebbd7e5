#pragma once
// Saved games, the working copy of the running game, level status and
// character files.
//
// A saved game is a chunk file Saves\<name>.KGM. The running game keeps a
// working copy, Saves\CurrentGame.SAV: the status of every level left is
// appended to it, and characters stored during play go there too. Saving
// writes the working copy's live chunks of other levels and characters, then
// the game-wide chunks and the current level's status.
//
// Every saved game is written to a temporary file beside it, flushed to the
// disk and renamed over the old file only when complete; a failed save leaves
// the previous one whole. Loading proves the whole file before anything of
// the running game changes.
//
// The owners of the other chunks (message box, trigger variables, NPC
// interaction, NPC table, facts, factions, journal, lure; and the per-level
// chunks of cube objects, triggers, props, locks, lights and the rest) hand
// their writers and readers over with RegisterSaveChunkOwner.

#include <vector>

#include "game/Chunk.h"
#include "platform/FileManager.h"
#include "platform/Types.h"

struct GameStatus;
struct PCRecord;

// The three directories saved games and character files live in.
inline constexpr const char* DATA_SUBDIRS[3] = {"Saves", "Saves\\Characters", "Saves\\NPCs"};
inline constexpr const char* SAVES_DIRECTORY = "Saves";
inline constexpr const char* SAVE_GAME_EXTENSION = "KGM";
inline constexpr const char* CURRENT_GAME_NAME = "CurrentGame";
inline constexpr const char* CURRENT_GAME_PATH = "Saves\\CurrentGame.SAV";
inline constexpr const char* CLEANUP_GAME_NAME = "CleanUp";
inline constexpr const char* QUICK_SAVE_NAME = "Quick";
inline constexpr const char* AUTO_SAVE_NAME = "AutoSave";
inline constexpr const char* ENDING_SAVE_NAME = "Ending";
inline constexpr UINT32 QUICK_SAVE_SLOTS = 3;
inline constexpr UINT32 ENDING_SAVE_SLOTS = 20;
inline constexpr UINT32 MAX_SAVE_NAME_LENGTH = 63;
inline constexpr UINT32 SAVE_NAME_BUFFER = MAX_SAVE_NAME_LENGTH + 1;
inline constexpr UINT32 SAVE_PATH_BUFFER = 260;

inline constexpr UINT32 CHUNK_ID_CHAR = MakeChunkID("CHAR");
inline constexpr UINT32 CHUNK_ID_LVLS = MakeChunkID("LVLS");
inline constexpr UINT32 CHUNK_ID_GSTA = MakeChunkID("GSTA");
inline constexpr UINT32 CHUNK_ID_SHOT = MakeChunkID("SHOT");
inline constexpr UINT32 CHUNK_ID_JRNL = MakeChunkID("JRNL");
inline constexpr UINT32 CHUNK_ID_NPCF = MakeChunkID("NPCF");
inline constexpr UINT32 CHUNK_ID_NPCT = MakeChunkID("NPCT");
inline constexpr UINT32 CHUNK_ID_NPCI = MakeChunkID("NPCI");
inline constexpr UINT32 CHUNK_ID_STAT = MakeChunkID("STAT");
inline constexpr UINT32 CHUNK_ID_MONS = MakeChunkID("MONS");
inline constexpr UINT32 CHUNK_ID_ITEM = MakeChunkID("ITEM");

// ---- names ---------------------------------------------------------------
// The one check a name typed by the player passes before it becomes a file
// name inside "Saves": 1 to 63 characters, none of them a control character,
// a path separator or one of <>:"|?*, not "." or "..", no leading blank,
// no trailing blank or dot, and not a device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension).
bool IsSafeSaveName(const char* zName);
// Saves\<name>.KGM; false (and an empty path) when the name is refused.
bool SaveGamePath(const char* zName, char* zPath, UINT32 uiCapacity);

// ---- the thumbnail ---------------------------------------------------------
inline constexpr UINT32 THUMBNAIL_WIDTH = 80;
inline constexpr UINT32 THUMBNAIL_HEIGHT = 60;

#pragma pack(push, 1)
struct SaveGameThumbnail
{
    float flVersion;
    UINT8 ubCaptured; // nonzero when the picture was taken
    UINT8 ubReserved5;
    UINT16 usPixels[THUMBNAIL_WIDTH * THUMBNAIL_HEIGHT];
    UINT8 ubReserved9606[2];
};
#pragma pack(pop)
static_assert(sizeof(SaveGameThumbnail) == 9608);
inline constexpr UINT32 THUMBNAIL_SIZE = sizeof(SaveGameThumbnail);

// Sets the version 1.0 and takes the picture. No frame capture of the
// rendering layer is wired to saving yet: the record says "not taken".
void CaptureThumbnail(SaveGameThumbnail* pThumbnail);

// ---- the hand-over of chunk owners --------------------------------------------
// Where an owner's chunk goes: among the game-wide chunks, inside a level's
// status container, or inside a master status container.
enum class SaveChunkPlace
{
    Game,
    LevelStatus,
    MasterStatus,
};

struct SaveChunkOwner
{
    UINT32 uiChunkID = 0;
    // Writes the chunk's contents into the open file (the chunk is begun and
    // ended around it); false fails the save.
    bool (*pfnWrite)(CChunkFile* pFile) = nullptr;
    // Reads the contents (the file positioned at the chunk's data; reads stop
    // at its end); false fails the load.
    bool (*pfnRead)(CChunkFile* pFile) = nullptr;
    // Optional: false leaves the chunk out of this save.
    bool (*pfnShouldWrite)() = nullptr;
    // Optional: proves the contents readable without changing anything, so
    // that a load refuses a bad file before the running game changes.
    bool (*pfnCheck)(CChunkFile* pFile) = nullptr;
};

// Registers (or replaces) the owner of a chunk id at a place. Known ids take
// their fixed place in the file order; others follow them in registration
// order.
void RegisterSaveChunkOwner(SaveChunkPlace place, const SaveChunkOwner& owner);
void UnregisterSaveChunkOwner(SaveChunkPlace place, UINT32 uiChunkID);
void ClearSaveChunkOwners();
// The owners of a place in file order.
std::vector<SaveChunkOwner> SaveChunkOwners(SaveChunkPlace place);
// Registers the chunk owners of the game rules that exist (facts, journal).
// Each further owner is one RegisterSaveChunkOwner line here or in the
// composition root.
void RegisterGameSaveChunks();

// ---- saving and loading --------------------------------------------------------
// Writes Saves\<name>.KGM; pThumbnail may be null (a picture is taken now).
// The reserved names are refused.
bool SaveGame(const char* zName, const SaveGameThumbnail* pThumbnail = nullptr);
// "CurrentGame" and "CleanUp" in any case: the working copy's and its
// compaction's names, never a player's saved game.
bool IsReservedSaveName(const char* zName);
// Writes the saved game to a path: the working copy's live chunks of other
// levels and characters, the game and the current level, written beside
// the path and renamed over it when whole. The compaction of the working
// copy writes it over the working copy itself.
bool SaveGameFile(const char* zPath, const SaveGameThumbnail* pThumbnail);
// Makes Saves\<name>.KGM the running game. The file is copied beside the
// working copy and proven whole first; a bad file changes nothing.
bool LoadGame(const char* zName);
// Reads a "GSTA" chunk's data into pStatus (whose character blocks must
// exist). Extra steps for the live gStatus: item links and formation.
bool LoadGameStatus(CChunkFile* pFile, GameStatus* pStatus);
// The level id stored in a saved game's "GSTA", 0 when it cannot be read.
INT32 GetSaveGameLevel(const char* zName);
bool SavedGameExists(const char* zName);
bool AnySavedGameExists();
// The resets that precede a new game or a load.
void ClearRunningGame();
// Deletes the saved game of the running game's own name and the working copy.
void DeleteNamedGameFiles();
// Makes sure every data directory exists and is writable; false (with its
// line in the debug output) at the first one that is not.
bool VerifyDataSubdirs();

// The fixed value the save time is combined with in gStatus.
inline constexpr UINT64 SAVE_TIME_KEY = 0x6B61723853415645ull;

// ---- the list of saved games -----------------------------------------------------
struct SavedGameEntry
{
    char16_t wzName[SAVE_NAME_BUFFER];
    FileTime LastWrite; // local time
    UINT16 usYear, usMonth, usDay, usHour, usMinute, usSecond;
    UINT32 uiDayNumber;
    UINT32 uiTimeOfDay;
    INT32 iLevel;
    UINT8 fNamedGame;
    SaveGameThumbnail Thumbnail;
};

// Appends an entry for every saved game whose game has not ended, newest
// first (equal times keep the order found). The caller owns the entries.
void BuildSaveGameList(std::vector<SavedGameEntry*>* pList);
void FreeSaveGameList(std::vector<SavedGameEntry*>* pList);
void FillCurrentGameEntry(SavedGameEntry* pEntry);

// ---- quick, ending and automatic saves -----------------------------------------
bool FindNewestQuickSave(char* zName, UINT32 uiCapacity);
bool ChooseQuickSaveSlot(char* zName, UINT32 uiCapacity);
bool NextEndingSaveName(char* zName, UINT32 uiCapacity);

// Whether an automatic save may be made now; fIgnoreSwitch leaves the
// player's automatic-save switch out (only a named game then counts).
bool AutoSaveAllowed(bool fIgnoreSwitch);
bool AutoSaveGame(bool fIgnoreSwitch);
void RequestAutoSave(bool fIgnoreSwitch);
void ServiceAutoSave();
void RestartAutoSaveTimer();
inline constexpr UINT32 AUTOSAVE_PENDING_TEXT = 1923;
inline constexpr UINT32 AUTOSAVE_DONE_TEXT = 1924;
inline constexpr UINT32 AUTOSAVE_FAILED_TEXT = 1925;

// ---- level status ---------------------------------------------------------------
inline constexpr float LEVEL_STATUS_VERSION = 2.0f;
inline constexpr UINT32 LEVEL_STATUS_HEADER_SIZE = 788;
inline constexpr UINT32 MONSTER_ENTRY_VERSION = 7;
inline constexpr UINT32 COMPACT_DELETED_PERCENT = 50;

// Set while a master status is built or read.
extern bool gfMasterStatus;

// Stores the current level's container into the chunk file at path (the
// working copy, or a master status file). The level's earlier containers in
// it are flagged deleted; a working copy more than half deleted is rewritten.
bool SaveLevelStatus(const char* zPath);
// Writes the current level's "LVLS" into an open chunk file.
bool SaveLevelStatus(CChunkFile* pFile);
// Destroys the live monsters whose 3D object is flagged to be removed, so
// that no status stores them.
void DestroyMonstersMarkedForRemoval();
bool LoadLevelStatus(const char* zPath, INT32 iLevel);
// A monster read from a level status gets back its 3D object's script and
// orders once it has an object (placement).
struct MonsterInfoEntry;
void ApplySavedObjectState(MonsterInfoEntry* pMonster);
// Finds the first live "LVLS" of the level among the top-level chunks and
// reads it.
bool LoadItemStatus(CChunkFile* pFile, INT32 iLevel);
// Builds the master status path of a level; false when the level's files are
// not known.
bool MasterStatusPath(char* zPath, UINT32 uiCapacity, INT32 iLevel);
// Reads the master-only chunks (cube objects, generators, locks, treasure)
// of the level's master status file.
bool LoadMasterStatusExtras(INT32 iLevel);
// Builds the current level's master status file (a developer key).
bool NewMasterLevelStatus();
// Appends to pPiles every world-item pile stored for the level in the working
// copy, without putting them into the world. The caller frees the piles.
struct ITEM_STRUCT;
bool LoadLevelItems(INT32 iLevel, std::vector<ITEM_STRUCT*>* pPiles);

// ---- characters -------------------------------------------------------------------
inline constexpr UINT32 CHARACTER_KEY_SIZE = 64;
inline constexpr UINT32 CHARACTER_SAVED_TEXT = 480;
inline constexpr UINT32 CHARACTER_LOAD_FAILED_TEXT = 481;

// Builds the path of a character file from the wide name or a narrow file
// name; false when the name is refused.
bool CharacterFilePath(const char16_t* wzName, char* zPath, UINT32 uiCapacity, INT32 iNPCIndex);
bool CharacterFilePathNarrow(const char* zFileName, char* zPath, UINT32 uiCapacity,
                             INT32 iNPCIndex);
// Stores a character (iNPCIndex -1 for a player's character): while a game
// runs into the working copy, else as a .CHR file.
bool SaveCharacter(PCRecord* pPC, INT32 iNPCIndex, bool fShowError,
                   void (*pfnCallback)() = nullptr);
bool LoadCharacter(const char* zFileName, PCRecord* pPC, INT32 iNPCIndex, bool fShowError);
bool StoreCharacterInWorkingCopy(const char* zKey, const PCRecord* pPC);
bool FlagStoredCharacterDeleted(const char* zKey);
bool FindStoredCharacter(const char* zKey, PCRecord* pPC);
