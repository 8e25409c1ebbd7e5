// The active lure ("HYPN") of a saved game: the file is walked as a chunk
// file, every lure chunk is checked and read into the casts in flight, and
// the lure is then run as the game runs it (frames, turns, saving again)
// until it ends.

#include <cstdint>

#include "FuzzSupport.h"
#include "combat/SpellCasts.h"
#include "game/Chunk.h"

namespace
{
constexpr const char* SAVE_PATH = "lure.sav";
constexpr UINT32 ID_HYPN = MakeChunkID("HYPN");
constexpr int MAX_CHUNKS = 64;
constexpr int TURNS_RUN = 4;

void RunLures()
{
    for (int i = 0; i < TURNS_RUN; ++i)
    {
        SpellCastingDone();
        SpellCastsTurnPassed();
        // What was read must save and read back.
        if (SpellCast* pLure = FindActiveLureEffect())
        {
            UINT8 image[HYPN_CHUNK_SIZE];
            StoreLureRecord(*pLure, image);
            SpellCast copy;
            if (!LoadLureRecord(image, HYPN_CHUNK_SIZE, &copy))
                __builtin_trap();
        }
    }
    DeletePendingSpellCasts();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    CChunkFile file;
    if (!file.OpenRead(SAVE_PATH))
        return 0;
    for (int i = 0; i < MAX_CHUNKS && file.BeginChunk(); ++i)
    {
        if (file.GetChunkID() == ID_HYPN)
        {
            CheckLureChunk(&file);
            if (file.SeekChunkData())
                LoadLureChunk(&file);
        }
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    RunLures();
    return 0;
}
