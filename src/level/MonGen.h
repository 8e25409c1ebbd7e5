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

// ---- the level sound list and the generators as the level loader uses them ----
// Removes every group generators made, with the groups linked to them.
void RemoveSpawnedGroups();
// Regains allowance for the time the party was away and ages or
// repopulates the generated groups.
void AdvanceGeneratorsOnEntry(bool fFirstVisit);
