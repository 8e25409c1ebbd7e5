// The sections of the octree file that belong to other parts of the world:
// the path nodes of the path planner and the processed collision world.
// The path-node section is passed over until the path planner exists.

#include <memory>

#include "platform/LittleEndian.h"
#include "services/NotBuilt.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
constexpr UINT32 PATH_PAIR_SIZE = 8;
constexpr UINT32 PATH_COUNT_BLOCK_SIZE = 16;
constexpr UINT32 CONDITIONAL_PATH_SIZE = 68;
// Conditional tables are stored only when both counts are at least this.
constexpr UINT32 MIN_CONDITIONAL_COUNT = 2;
constexpr INT32 LARGEST_SEEK = 0x40000000;

UINT32 BytesLeft(FileHandle hFile)
{
    const INT32 iPosition = FileGetPos(hFile);
    const UINT32 ulSize = FileGetSize(hFile);
    if (iPosition < 0 || static_cast<UINT32>(iPosition) > ulSize)
        return 0;
    return ulSize - static_cast<UINT32>(iPosition);
}

bool Skip(FileHandle hFile, UINT64 ullBytes)
{
    if (ullBytes > BytesLeft(hFile))
        return false;
    while (ullBytes > 0)
    {
        const INT32 iStep = ullBytes > UINT64(LARGEST_SEEK) ? LARGEST_SEEK : INT32(ullBytes);
        if (!FileSeek(hFile, iStep, FILE_SEEK_FROM_CURRENT))
            return false;
        ullBytes -= UINT64(iStep);
    }
    return true;
}
} // namespace

bool ReadOctPathNodeSection(FileHandle hFile, Octree* pOctree)
{
    ReportNotBuilt("Pathing.ReadPathNodes");
    if (!Skip(hFile, UINT64(pOctree->ulNumPathNodes) * PATH_PAIR_SIZE))
        return false;
    UINT8 counts[PATH_COUNT_BLOCK_SIZE];
    if (BytesLeft(hFile) < sizeof(counts) || !FileRead(hFile, counts, sizeof(counts), nullptr))
        return false;
    const UINT64 ullPaths = GetLE32(counts);
    const UINT64 ullFrames = GetLE32(counts + 4);
    const UINT64 ullNodes = GetLE32(counts + 8);
    if (ullFrames < MIN_CONDITIONAL_COUNT || ullNodes < MIN_CONDITIONAL_COUNT)
        return true;
    // Conditional paths, then the lookup (u32) and frame (u16) arrays of the
    // frames, then the key and value arrays (u32 each) of the nodes.
    return Skip(hFile, ullPaths * CONDITIONAL_PATH_SIZE + ullFrames * (4 + 2) + ullNodes * (4 + 4));
}

bool ReadOctGameDataSection(FileHandle hFile, Octree* pOctree, GameData** ppGameData)
{
    *ppGameData = nullptr;
    auto pGameData = std::make_unique<GameData>(hFile, false);
    if (pGameData->LoadFailed())
        return false;
    pGameData->pOctree = pOctree;
    *ppGameData = pGameData.release();
    return true;
}
