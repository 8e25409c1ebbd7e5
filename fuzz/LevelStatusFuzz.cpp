// A level status file (the working copy, or a master status file): every
// level container in it is loaded into fresh monster and item lists, and its
// item piles are read on their own.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "game/Search.h"

namespace
{
constexpr const char* STATUS_PATH = "Saves\\CurrentGame.SAV";
constexpr size_t MAX_INPUT = 1u << 20;
constexpr UINT32 SPECIES = 8;
constexpr int MAX_LEVELS = 4;

// Species the monster records may name, in the cache a level load empties.
void DefineSpecies()
{
    gXStatus.uiMonstersInDatabase = SPECIES;
    for (UINT32 i = 0; i < SPECIES; ++i)
    {
        MonsterDBRecord*& pRecord = gXStatus.pMonsterDBCache[i];
        if (pRecord == nullptr)
            pRecord = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
        pRecord->fDeleted = i == SPECIES - 1 ? 1 : 0;
    }
}

std::vector<INT32> LevelsIn(const char* zPath)
{
    std::vector<INT32> levels;
    CChunkFile file;
    if (!file.OpenRead(zPath))
        return levels;
    for (UINT32 i = 0; i < file.GetChildCount() && levels.size() < MAX_LEVELS; ++i)
    {
        if (!file.BeginChunk())
            break;
        UINT32 auiHead[2] = {};
        if (file.GetChunkID() == CHUNK_ID_LVLS && file.Read(auiHead, 8))
            levels.push_back(INT32(auiHead[1]));
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return levels;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > MAX_INPUT)
        return 0;
    fuzz::WriteGameFile(STATUS_PATH, pData, uiSize);
    InitMonsterLists();
    InitItemLists();
    for (INT32 iLevel : LevelsIn(STATUS_PATH))
    {
        for (bool fMaster : {false, true})
        {
            DefineSpecies();
            gfMasterStatus = fMaster;
            LoadLevelStatus(STATUS_PATH, iLevel);
        }
        std::vector<ITEM_STRUCT*> piles;
        LoadLevelItems(iLevel, &piles);
        for (ITEM_STRUCT* pPile : piles)
            FreeItemPile(pPile);
    }
    gfMasterStatus = false;
    ReleaseMonsterLists();
    ReleaseItemLists();
    ClearSearchables();
    fuzz::RemoveGameFile(STATUS_PATH);
    return 0;
}
