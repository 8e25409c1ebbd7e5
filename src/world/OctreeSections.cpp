// What the octree takes from other parts of the world: the path-node and
// game-data sections of its file, and the overlap tests of the collision
// world, the navigators and the props. The path-node section is passed over
// until the path planner exists.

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

bool OctPolygonTouchesBox(Octree* /*pOctree*/, UINT32 ulPolygon, const float* pflBox)
{
    const GameData* pGameData = gpGameData;
    if (pGameData == nullptr || ulPolygon >= pGameData->m_pSurfaces.size())
        return false;
    const GDSurface& surface = pGameData->m_pSurfaces[ulPolygon];
    Vector3 triangle[3];
    for (int k = 0; k < 3; ++k)
    {
        const INT32 iVertex = surface.aiVertices[k];
        if (iVertex < 0 || static_cast<size_t>(iVertex) >= pGameData->m_pVertices.size())
            return false;
        triangle[k] = pGameData->m_pVertices[static_cast<size_t>(iVertex)];
    }
    return TriangleBoxOverlap(pflBox, triangle, &surface.vNormal);
}

bool OctMonsterInsideBox(Octree* pOctree, UINT32 ulMonster, const float* pflBox)
{
    CreatureSphere sphere;
    if (!pOctree->pNeighbours ||
        !pOctree->pNeighbours->GetMonsterSphere(static_cast<INT32>(ulMonster), 0, &sphere))
        return false;
    for (int a = 0; a < 3; ++a)
        if (!(sphere.vPosition[a] > pflBox[a] - sphere.flRadius &&
              sphere.vPosition[a] < pflBox[a + 3] + sphere.flRadius))
            return false;
    return true;
}

bool OctPropTouchesBox(Octree* /*pOctree*/, UINT32 ulProp, const float* pflBox)
{
    const GameData* pGD = gpGameData;
    PropCollision prop;
    if (!pGD || !pGD->pPropSource ||
        !pGD->pPropSource->GetShownPropCollision(static_cast<INT32>(ulProp), &prop))
        return false;
    for (INT32 i = 0; i < prop.iNumSurfaces; ++i)
    {
        const GDSurface& s = prop.pSurfaces[i];
        Vector3 corners[3];
        bool fInside = true;
        for (int c = 0; c < 3 && fInside; ++c)
        {
            fInside = s.aiVertices[c] >= 0 && s.aiVertices[c] < prop.iNumVertices;
            if (fInside)
                corners[c] = prop.pVertices[s.aiVertices[c]];
        }
        if (fInside && TriangleBoxOverlap(pflBox, corners, &s.vNormal))
            return true;
    }
    return false;
}
