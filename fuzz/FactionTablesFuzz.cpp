// The faction tables ("FATA") of a saved game: the file is walked as a chunk
// file, every faction chunk is checked and read, and the tables read are
// then used as the game uses them (bands, relations, a kill, saving again).

#include <cstdint>

#include "FuzzSupport.h"
#include "combat/Factions.h"
#include "game/Chunk.h"

namespace
{
constexpr const char* SAVE_PATH = "factions.sav";
constexpr UINT32 ID_FATA = MakeChunkID("FATA");
constexpr int MAX_CHUNKS = 64;

void UseTables()
{
    for (INT32 a = 0; a < FACTION_COUNT; ++a)
    {
        GetFactionAttitude(a);
        for (INT32 b = 0; b < FACTION_COUNT; ++b)
            FactionRelation(a, b);
    }
    AdjustFaction(FACTION_ADJUST_KILL, 1, 6, -1);
    AdjustFaction(1, 1, 4, -5);
    // What was read and used must save and read back.
    UINT8 image[FACTION_CHUNK_SIZE];
    StoreFactionTables(image);
    if (!ParseFactionTables(image, FACTION_CHUNK_SIZE, false))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    InitFactionTables();
    CChunkFile file;
    if (!file.OpenRead(SAVE_PATH))
        return 0;
    for (int i = 0; i < MAX_CHUNKS && file.BeginChunk(); ++i)
    {
        if (file.GetChunkID() == ID_FATA)
        {
            CheckFactionTables(&file);
            if (file.SeekChunkData() && FactionTables(&file))
                UseTables();
        }
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return 0;
}
