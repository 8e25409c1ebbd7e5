// Chunk files: the whole tree walked as a reader that wants everything
// would, children read and leaves read in small pieces.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Chunk.h"

namespace
{
constexpr const char* CHUNK_PATH = "Fuzz.chk";
// Bounds the recursion on deeply nested input. The top call passes 1, so a chunk met at depth 64
// is read as a leaf even if it has children.
constexpr UINT32 MAX_DEPTH = 64;

void WalkChildren(CChunkFile& file, UINT32 uiDepth)
{
    UINT32 uiChildren = file.GetChildCount();
    for (UINT32 i = 0; i < uiChildren; ++i)
    {
        if (!file.BeginChunk())
            return;
        if (file.GetChildCount() > 0 && uiDepth < MAX_DEPTH && file.BeginChildren())
        {
            WalkChildren(file, uiDepth + 1);
            file.EndChildren();
        }
        else
        {
            UINT8 buffer[37];
            UINT32 uiRead = 0;
            // A short read ends the loop: 80 bytes of data come as 37, 37 and 6.
            while (file.Read(buffer, sizeof(buffer), &uiRead) && uiRead == sizeof(buffer))
            {
            }
            // Goes back to the start of the data, so that reading after a seek is exercised too.
            file.SeekChunkData();
            file.Read(buffer, 4, &uiRead);
        }
        // Both branches end here, so each successful BeginChunk is paired with an EndChunk before
        // the next sibling.
        file.SkipChunk();
        file.EndChunk();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(CHUNK_PATH, pData, uiSize);
    {
        CChunkFile file;
        if (file.OpenRead(CHUNK_PATH))
        {
            file.GetChunkID();
            file.GetChunkSize();
            WalkChildren(file, 1);
        }
        file.Close();
    }
    return 0;
}
