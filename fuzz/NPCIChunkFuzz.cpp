// The saved game's "NPCI" chunk (the learned keywords): the input is walked
// as a chunk file; every NPCI chunk is proved as a load proves it and read;
// the keywords read are learned again, as the game's new words would be,
// and written back into a chunk file as the next save writes them.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "npc/NPCKeywords.h"

namespace
{
constexpr const char* SAVE_PATH = "npci.sav";
constexpr const char* RESAVE_PATH = "npci-again.sav";
constexpr UINT32 ID_NPCI = MakeChunkID("NPCI");
constexpr int MAX_CHUNKS = 64;

void SaveAgain()
{
    for (const LearnedKeyword& keyword : std::vector<LearnedKeyword>(LearnedKeywords()))
        LearnKeyword(keyword.wzText, KEYWORD_ALL);
    CChunkFile out;
    if (out.Create(RESAVE_PATH) && out.BeginChunk(ID_NPCI))
    {
        WriteNPCIChunk(&out);
        out.EndChunk();
    }
    out.Close();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    CChunkFile file;
    if (file.OpenRead(SAVE_PATH))
    {
        for (int i = 0; i < MAX_CHUNKS && file.BeginChunk(); ++i)
        {
            if (file.GetChunkID() == ID_NPCI)
            {
                CheckNPCIChunk(&file);
                file.SeekChunkData();
                ReadNPCIChunk(&file);
            }
            file.SkipChunk();
            file.EndChunk();
        }
        file.Close();
        SaveAgain();
    }
    ResetLearnedKeywords();
    return 0;
}
