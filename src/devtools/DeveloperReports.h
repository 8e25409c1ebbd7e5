#pragma once
// The developer reports over the game's databases (plain text files in the
// game directory), the database rewrites and the test actions of the main
// game screen's developer keys.

#include <vector>

#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "platform/Types.h"

// Both rewrite the whole file through a temporary beside it; false (and a
// log line) when it cannot be written, the old file then stays whole.
bool SaveMonsterDatabase(const MonsterDBRecord* pRecords, UINT32 uiCount);
bool SaveItemDatabase(const ItemDBRecord* pRecords, UINT32 uiCount);
// The monster database from a copy of its records, which may be empty.
bool SaveMonsterRecords(const std::vector<MonsterDBRecord>& records);

void TestDumpMonsterTypeAndMLS();
void TestDumpMonsterTHACO();
void TestDumpMonsterACs();
void TestDumpMonsterBadAttackModes();
void TestDumpMonsterXPAndLevel();
void TestDumpMonstersMet();
void TestDumpRetiredSpellItems();
void TestDumpDir7DupItems();
void TestDumpProfessionChangeLevels();
void PatchMonsterDatabase();
void PatchItemDatabase();
void PatchMonsterSpells();
void PatchItemSpells();

// The full listings: every monster species by experience value, and every
// item, by type and value when sorted, under a heading per type when grouped.
void PrintNewMonsterDatabase();
void PrintNewItemDatabase(bool fSort, bool fGroup);

void TestExportAllChars();
void TestAfflictParty();
// Missile n from the selected character at the monster (dice of n + 1 each
// part), or from the monster at the selected character.
void TestFireMissileAtMonster(INT32 iMissile, INT32 iMonsterID);
void TestFireMissileAtCharacter(INT32 iMissile, INT32 iMonsterID);
void TestListItemPopulation();

// One run of the profession-change simulation: the level at which both
// professions' requirements are met (51 when not by level 50) and the level
// at which the first one's were (51 when never).
struct ProfessionChangeResult
{
    INT32 iLevel;
    INT32 iFirstMet;
};
ProfessionChangeResult SimulateProfessionChange(const INT32* piAttributes, INT32 iFirst,
                                                INT32 iSecond);

// Report file names.
inline constexpr const char* MONSTER_MLS_REPORT = "MonsterMLS.TXT";
inline constexpr const char* MONSTER_THAC0_REPORT = "MonsterTHAC0s.TXT";
inline constexpr const char* MONSTER_AC_REPORT = "MonsterACs.TXT";
inline constexpr const char* MONSTER_BAD_MODES_REPORT = "MonsterBadAttackModes.TXT";
inline constexpr const char* MONSTER_XP_REPORT = "MonsterXP.TXT";
inline constexpr const char* MONSTER_LEVELS_REPORT = "MonsterLevels.TXT";
inline constexpr const char* MONSTERS_MET_REPORT = "MonstersMet.TXT";
inline constexpr const char* RETIRED_SPELL_REPORT = "RetiredSpellItems.TXT";
inline constexpr const char* DUPLICATE_ITEMS_REPORT = "Dir7DupItems.TXT";
inline constexpr const char* PROFESSION_LEVELS_REPORT = "ProfessionChangeLevels.TXT";
inline constexpr const char* MONSTER_DB_REPORT = "MonsterDBS.TXT";
inline constexpr const char* ITEM_DB_REPORT = "ItemDBS.TXT";
