// The fact chunk ("NPCF") of a saved game: the file is walked as a chunk
// file and every fact chunk in it is read into the fact store.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/NPCScriptingFacts.h"

namespace
{
constexpr const char* SAVE_PATH = "facts.sav";
constexpr UINT32 ID_NPCF = MakeChunkID("NPCF");
// Enough for any chunk list a small input can hold.
constexpr int MAX_CHUNKS = 64;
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
        if (file.GetChunkID() == ID_NPCF)
            LoadFactsFromSave(&file);
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return 0;
}
