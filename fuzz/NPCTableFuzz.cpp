// The NPC table chunk ("NPCT") of a saved game: the file is walked as a chunk
// file and every NPC table chunk in it is read against a small NPC database.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"

namespace
{
constexpr const char* SAVE_PATH = "npcs.sav";
constexpr UINT32 ID_NPCT = MakeChunkID("NPCT");
constexpr UINT32 NPC_COUNT = 8;
// Enough for any chunk list a small input can hold.
constexpr int MAX_CHUNKS = 64;

void InstallDatabase()
{
    static std::vector<NPCDBEntry> records(NPC_COUNT);
    for (UINT32 i = 0; i < NPC_COUNT; ++i)
    {
        records[i].iNPCID = INT32(i);
        records[i].fTransient = i % 3 == 2 ? 1 : 0;
    }
    gpNPCDB = records.data();
    gXStatus.uiNPCsInDatabase = NPC_COUNT;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    InstallDatabase();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    CChunkFile file;
    if (!file.OpenRead(SAVE_PATH))
        return 0;
    for (int i = 0; i < MAX_CHUNKS && file.BeginChunk(); ++i)
    {
        if (file.GetChunkID() == ID_NPCT)
            LoadNPCTable(&file);
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    DestroyNPCTable();
    return 0;
}
