// The world-item piles of a saved level ("ITEM" chunk payload): a pile count
// and piles of 173-byte records chained by their next words.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/Search.h"

namespace
{
constexpr const char* PILE_PATH = "Piles.chk";

bool WritePayload(const uint8_t* pData, size_t uiSize)
{
    CChunkFile file;
    return file.Create(PILE_PATH) && file.BeginChunk(MakeChunkID("ITEM")) &&
           file.Write(pData, UINT32(uiSize)) && file.EndChunk() && file.Close();
}

// Frees what was read without the level services a full release calls.
void FreeLoadedPiles()
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsItemList); ++i)
        FreeItemPile(PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i));
    PLDestroy(gXStatus.plsItemList);
    gXStatus.plsItemList = nullptr;
    ClearSearchables();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > 1u << 20 || !WritePayload(pData, uiSize))
        return 0;
    gXStatus.plsItemList = PLCreate();
    {
        CChunkFile file;
        if (file.OpenRead(PILE_PATH) && file.BeginChunk())
        {
            LoadItemPiles(file, false);
            for (INT32 i = 0; i < PLLength(gXStatus.plsItemList); ++i)
                ItemInfoGetNumInGroup(PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i));
        }
        file.Close();
    }
    FreeLoadedPiles();
    return 0;
}
