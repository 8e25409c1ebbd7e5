#pragma once
// Monster generators and the encounter tables they draw from. A generator
// is an invisible point of a level that, on a randomised countdown, makes a
// monster group from its table while the party is near but cannot see the
// spot. The groups generators made are listed, their number capped by the
// level database, old distant ones removed, and the allowance regained
// while the party is away.

#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/Vector3.h"

class CChunkFile;
class Countdown;
struct Item;
struct MonsterDBRecord;
struct MonsterGroupEntry;
struct World;

// ---- encounter tables -----------------------------------------------------------
inline constexpr const char* ENCOUNTER_TABLES_PATH = "Data\\Databases\\EncounterTables.dbs";
inline constexpr UINT32 ENCOUNTER_NAME_SIZE = 256;
inline constexpr UINT32 ENCOUNTER_SCRIPT_SIZE = 64;
inline constexpr UINT16 ENCOUNTER_VERSION_WITHOUT_TYPE = 1;
// Time of day of an entry.
inline constexpr UINT8 ENCOUNTER_DAY_ONLY = 0;
inline constexpr UINT8 ENCOUNTER_NIGHT_ONLY = 1;
inline constexpr UINT8 ENCOUNTER_ANY_TIME = 2;

// One table: parallel lists, entry i of each describing entry i.
struct EncounterTable
{
    std::vector<UINT16> species;
    std::vector<UINT8> rarity;
    std::vector<UINT8> timeOfDay;
    std::vector<UINT8> level;
    std::vector<std::string> scripts; // at most 63 characters each
    std::string name;                 // at most 255 characters
    UINT32 uiValue = 0;               // kept
    UINT8 ubType = 0;                 // kept; 0 for version-1 records
    UINT16 usVersion = 2;             // the version it was read with
};

// Frees what was loaded and reads the tables; false when the file is missing
// or a count cannot be read (or claims more than the file holds).
bool LoadEncounterTables();
void FreeEncounterTables();
// Null for an index outside the list.
const EncounterTable* GetEncounterTable(INT32 iIndex);
INT32 GetEncounterTableCount();
// The placement editor's category names, in file order.
const std::vector<std::string>& GetEncounterTableNames();
// The first table whose name starts with the text (ignoring case), or -1.
INT32 FindEncounterTable(const char* zText);
// The file image of tables and names as LoadEncounterTables reads it (the
// demo data and the tests write theirs with it).
std::vector<UINT8> BuildEncounterTableFile(const std::vector<EncounterTable>& tables,
                                           const std::vector<std::string>& names);

// The entry of the table a generator uses now (time of day, party level and
// a drawn rarity class); -1 for none.
INT32 ChooseEncounterEntry(const EncounterTable& table);

// ---- generators -----------------------------------------------------------------
inline constexpr UINT32 MONGEN_DISABLED = 0x1;
inline constexpr UINT32 MONGEN_MODEL_SHOWN = 0x4;
inline constexpr UINT32 MONGEN_USE_GLOBAL = 0x8;
inline constexpr UINT32 MONGEN_HARASSMENT = 0x20;
inline constexpr UINT32 MONGEN_NAME_SIZE = 32;
inline constexpr UINT32 MONGEN_CHUNK_VERSION = 5;
inline constexpr UINT8 MONGEN_RECORD_VERSION = 3;
inline constexpr UINT32 MONGEN_STATES_VERSION = 3;
// The party must be this far from a generator, and no nearer.
inline constexpr float MONGEN_NEAREST = 35000.0f;
inline constexpr float MONGEN_FARTHEST = 200000.0f;
inline constexpr const char* MONGEN_MODEL_NAME = "mongen";

class MonGen
{
  public:
    MonGen();
    ~MonGen();
    MonGen(const MonGen&) = delete;
    MonGen& operator=(const MonGen&) = delete;

    void SetName(const char* zName);
    void SetTable(INT32 iTable);
    void SetPosition(const Vector3& position);
    // The placement editor's sign model ("mongen" of the item models),
    // loaded on first use; flag MONGEN_MODEL_SHOWN follows it.
    void ShowModel(bool fShow);
    bool InitModel(bool fShow);
    // A new random duration around the period, restarted.
    void Reset();
    bool CanGenerate(bool fCheckOnly);
    // True when a group was made.
    bool GenerateEncounter(const Vector3& position);

    UINT32 uiFlags = 0;
    UINT8 ubChance = 100;  // percent per attempt
    UINT16 usPeriod = 100; // mean seconds between attempts
    INT16 sReserved = -1;  // kept and saved
    Vector3 position{0.0f, 0.0f, 0.0f};
    Item* pModel = nullptr; // the editor's sign model, owned
    INT32 iTable = -1;
    Countdown* m_pTimer = nullptr;
    char zName[MONGEN_NAME_SIZE] = {};
    UINT8 fActive = 1;

    // Frees the world's generators and reads the "MONG" chunk body.
    static bool LoadAll(FileHandle hFile);
};

// The generation state all generators share.
struct MonGenGlobals
{
    UINT8 fGeneratorsOff = 0;
    INT16 sGlobalChance = 100;
    INT16 sGlobalPeriod = 10;
    INT16 sReserved = -1;
    INT32 iAllowance = 20;
    INT32 iCap = 10;
    INT32 iLifetime = 180; // seconds at the normal clock
    float flTimeRate = 1.0f;
    UINT32 uiNextEditorNumber = 100;
    std::vector<UINT32> generatedGroups; // ids of the groups still alive
};
MonGenGlobals& GetMonGenGlobals();
// Back to the defaults, with no generated groups (a new game).
void ResetMonGenGlobals();

// The generator values of a level's LEVELS.DBS record: six little-endian
// 32-bit values from the record's start.
struct LevelGeneratorLimits
{
    INT32 iCapMax = 0, iCapMin = 0;
    INT32 iAllowanceMax = 0, iAllowanceMin = 0;
    INT32 iSecondsPerGroup = 0; // absence that regains one group; 0 regains none
    INT32 iLifetime = 0;
};
inline constexpr UINT32 LEVEL_DB_GENERATOR_OFFSET = 0;
// False when the current level has no record.
bool CurrentLevelGeneratorLimits(LevelGeneratorLimits* pLimits);

// The current world's generators.
void UpdateMonGens();
INT32 GetMonGenCount();
MonGen* GetMonGen(INT32 iIndex);
// Equal in the first 32 characters, case counting.
MonGen* FindMonGenByName(const char* zName);
void AddMonGen(MonGen* pMonGen);
void DeleteMonGen(MonGen* pMonGen);
void FreeAllMonGens();
void FreeWorldMonGens(World* pWorld);
// The "MONG" and "MGNS" chunk bodies.
bool SaveMonGens(FileHandle hFile);
bool SaveMonGenStates(FileHandle hFile);
bool LoadMonGenStates(FileHandle hFile);

void RememberGeneratedGroup(MonsterGroupEntry* pGroup);
void ForgetGeneratedGroup(MonsterGroupEntry* pGroup);
// Removes every group generators made, with the groups linked to them.
void RemoveSpawnedGroups();
void DespawnOldGroups();
void RepopulateLevel();
// Regains allowance for the time the party was away and ages or
// repopulates the generated groups.
void AdvanceGeneratorsOnEntry(bool fFirstVisit);
void SetMonGenTimeRate(float flRate);
void ResetMonGenTimeRate();
// The size of a group of the species by the difficulty and party level.
INT32 EncounterGroupSize(const MonsterDBRecord& species);
