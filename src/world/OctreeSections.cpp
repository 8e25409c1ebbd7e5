// What the octree takes from other parts of the world: the path-node and
// game-data sections of its file, and the overlap tests of the collision
// world, the navigators and the props.

#include <memory>

#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Pathing.h"

// Init takes the node count, spacing, bounds and level name from the octree, so those must be
// filled in before this call. Any earlier Pathing is deleted first, which makes a repeated read
// possible; after a failed read the new one stays in pPathing.
bool ReadOctPathNodeSection(FileHandle hFile, Octree* pOctree)
{
    delete pOctree->pPathing;
    pOctree->pPathing = new Pathing();
    const Vector3& lo = pOctree->vOrigin;
    const Vector3& hi = pOctree->vTreeMax;
    pOctree->pPathing->Init(pOctree->ulNumPathNodes, pOctree->fNodeSpacing, pOctree->fHeadRoom,
                            lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, pOctree->pszLevelName.data());
    return pOctree->pPathing->ReadPathNodes(hFile);
}

// On success the caller takes ownership of the GameData. On failure it is freed here and the
// caller's pointer stays null.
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

// Works on the global gpGameData, not on data reached through the octree. A polygon or vertex
// index out of range counts as no contact.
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

// Grows the box by the sphere's radius on each axis and asks whether the position lies strictly
// inside. For a box from 0 to 100 and a radius of 20, positions between -20 and 120 pass. Near a
// corner this accepts positions that the round sphere would not reach.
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

// Stops at the first surface that overlaps the box, so the cost is highest for props that miss it.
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
            // A surface with a bad vertex index is passed over, and the prop's remaining surfaces
            // are still tested.
            fInside = s.aiVertices[c] >= 0 && s.aiVertices[c] < prop.iNumVertices;
            if (fInside)
                corners[c] = prop.pVertices[s.aiVertices[c]];
        }
        if (fInside && TriangleBoxOverlap(pflBox, corners, &s.vNormal))
            return true;
    }
    return false;
}
