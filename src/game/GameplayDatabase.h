#pragma once
// The game's fixed data, read once at start from the databases in
// "Data\Databases": items, drop tables, NPCs, facts and levels into heap
// arrays, and the monster species count (species records are read from the
// file one at a time when needed). The counts live in gXStatus.
//
// Every loader logs its failure, closes the file and returns false; a failed
// loader leaves its database empty (count 0, no array), never half-filled.

#include "game/ItemManager.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/Types.h"

inline constexpr const char* DATABASE_DIRECTORY = "Data\\Databases";
inline constexpr const char* DATABASE_EXTENSION = "DBS";

// The level record of LEVELS.DBS; its fields belong to the level runtime.
inline constexpr UINT32 LEVEL_DB_RECORD_SIZE = 216;
struct LevelDBRecord
{
    UINT8 ubData[LEVEL_DB_RECORD_SIZE];
};
static_assert(sizeof(LevelDBRecord) == 216);

// The two kinds of drop table, each an array of pointers to tables of their
// own; the counts are gXStatus.uiDropTablesInDatabase and
// gXStatus.uiNamedDropTablesInDatabase.
struct DropItemDatabase
{
    DropItemTable** ppTables;
    NamedDropItemTable** ppNamedTables;
};

extern ItemDBRecord* gpItemDB;
extern DropItemDatabase* gpDropItemDB;
extern NPCDBEntry* gpNPCDB;
extern FactDBRecord* gpFactDB;
extern LevelDBRecord* gpLevelDB;

// Why the last database load failed, for the player: the file's game path
// and the fault in words ("" while none has failed).
const char* LastDatabaseFault();

bool LoadItemDatabase();
bool LoadDropItemDatabase();
// Always reads the species count; with ppMonsterInfoArray given, also every
// record into a new array that the caller frees with std::free.
bool LoadMonsterDatabase(MonsterDBRecord** ppMonsterInfoArray);
bool LoadMonsterRecord(UINT32 uiMonsterIndex, MonsterDBRecord* pRecord);
bool LoadMonsterRecordRange(UINT32 uiStartIndex, UINT32 uiEndIndex, MonsterDBRecord* pRecords);
bool LoadNPCDatabase();
bool LoadFactDatabase();
bool LoadLevelDatabase();

void FreeItemDatabase();
void FreeDropItemDatabase();
void FreeNPCDatabase();
void FreeFactDatabase();
void FreeLevelDatabase();
