// A level status file (the working copy, or a master status file): every
// level container in it is loaded into fresh monster and item lists, and its
// item piles are read on their own. The cube markers its chunks make (the
// master status's cubes, the level's user data for them) are then used as
// the level uses them: their boxes, places and user data read, a point
// looked up in them, and the whole set written out and read back.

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
#include "render/dvCube.h"
#include "sr/srCore.h"

namespace
{
constexpr const char* STATUS_PATH = "Saves\\CurrentGame.SAV";
constexpr size_t MAX_INPUT = 1u << 20;
constexpr UINT32 SPECIES = 8;
constexpr int MAX_LEVELS = 4;
constexpr const char* CUBES_PATH = "Saves\\Cubes.bin";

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

void UseCubes()
{
    for (UINT32 i = 0; i < GetCubeCount(); ++i)
    {
        CubeMarker* pCube = GetCube(i);
        Vector3 min{}, max{}, at{};
        GetCubeBox(pCube, &min, &max);
        GetCubeLocation(pCube, &at);
        UINT8* pData = nullptr;
        UINT32 uiSize = 0;
        GetCubeUserData(pCube, &pData, &uiSize);
        volatile UINT32 uiSum = 0;
        for (UINT32 b = 0; b < uiSize; ++b)
            uiSum = uiSum + pData[b];
        FindCubeContaining(nullptr, at);
    }
    const FileHandle hOut = FileOpen(CUBES_PATH, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hOut == 0)
        return;
    const bool fWritten = SaveCubes(hOut) && SaveCubeUserData(hOut);
    FileClose(hOut);
    const FileHandle hIn = FileOpen(CUBES_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (fWritten && hIn != 0)
    {
        FreeAllCubes();
        LoadCubes(hIn);
        LoadCubeUserData(hIn);
    }
    if (hIn != 0)
        FileClose(hIn);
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
    static const bool s_fStarted = []
    {
        srInit();
        RegisterCubeSaveChunks();
        return true;
    }();
    (void)s_fStarted;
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
            UseCubes();
            FreeAllCubes();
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
    fuzz::RemoveGameFile(CUBES_PATH);
    return 0;
}
