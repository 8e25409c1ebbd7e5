// The databases. The first byte picks the database, the rest is its file:
// 0 items, 1 drop tables, 2 monsters, 3 NPCs, 4 facts, 5 levels.

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"

namespace
{
constexpr UINT32 MONSTER_RECORDS_READ = 8;

struct Database
{
    const char* zFile;
    void (*pLoad)();
};

void LoadItems()
{
    LoadItemDatabase();
    FreeItemDatabase();
}

void LoadDrops()
{
    LoadDropItemDatabase();
    FreeDropItemDatabase();
}

// Reads single records and a range only after the database has loaded. The pointer starts as null,
// so the free is harmless if the load never sets it, and the count is cleared so that the next
// input does not inherit it.
void LoadMonsters()
{
    MonsterDBRecord* pMonsters = nullptr;
    if (LoadMonsterDatabase(&pMonsters))
    {
        MonsterDBRecord record;
        for (UINT32 i = 0; i < MONSTER_RECORDS_READ; ++i)
            LoadMonsterRecord(i, &record);
        MonsterDBRecord range[2];
        LoadMonsterRecordRange(1, 2, range);
    }
    std::free(pMonsters);
    gXStatus.uiMonstersInDatabase = 0;
}

void LoadNPCs()
{
    LoadNPCDatabase();
    FreeNPCDatabase();
}

void LoadFacts()
{
    LoadFactDatabase();
    FreeFactDatabase();
}

void LoadLevels()
{
    LoadLevelDatabase();
    FreeLevelDatabase();
}

// The position in this table is what the input's first byte selects, so reordering entries changes
// what existing inputs test.
const Database DATABASES[] = {
    {"Items", LoadItems}, {"ItemTables", LoadDrops}, {"Monsters", LoadMonsters},
    {"NPC", LoadNPCs},    {"FACT", LoadFacts},       {"LEVELS", LoadLevels},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    // The first byte is read below and uiSize - 1 would wrap at zero.
    if (uiSize == 0)
        return 0;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    // The remainder keeps any byte in range: with six entries, 8 picks index 2, the monsters.
    const Database& database = DATABASES[pData[0] % std::size(DATABASES)];
    const std::string path = std::string(DATABASE_DIRECTORY) + "\\" + database.zFile + "." +
                             DATABASE_EXTENSION;
    fuzz::WriteGameFile(path, pData + 1, uiSize - 1);
    database.pLoad();
    // Removed only after the loader has run, so that no later input finds this file.
    fuzz::RemoveGameFile(path);
    return 0;
}
