/*
 * Builds a small in-memory octree from a game data's surfaces and answers triangle lookups against
 * the same data. BuildQueryWorld lays a uniform grid over the bounds, sorts each surface into the
 * cells it overlaps, then flattens those lists into the octree's leaf arrays. The polygon lookup
 * it fills holds mesh ids, and GetSubMeshTriangle takes the two halves of such an id back to a
 * surface. Octree, mesh source and game data end up joined by raw pointers, so the returned
 * QueryWorld and the game data must live as long as queries run.
 */
#include "QueryWorld.h"

#include <algorithm>
#include <cmath>

#include "world/OctFileLayout.h"
#include "world/OctNode.h"

namespace worldtest
{
// The inverse of MeshIdOf: sub-mesh 2, polygon 5 is surface 60005. A refused request returns false
// before anything is written to pOut.
bool GameDataMeshes::GetSubMeshTriangle(UINT32 ulSubMesh, UINT32 ulPolygon, MeshTriangle* pOut)
{
    if (ulSubMesh == 0 || ulPolygon >= QUERY_POLYGONS_PER_SUBMESH)
        return false;
    // Widened to 64 bits before multiplying, since a large sub-mesh number times 60000 does not
    // fit in 32 and could wrap round to a valid index.
    INT64 iSurface = INT64(ulSubMesh - 1) * QUERY_POLYGONS_PER_SUBMESH + ulPolygon;
    if (iSurface >= m_pGameData->iNumSurfaces)
        return false;
    const GDSurface& s = m_pGameData->m_pSurfaces[iSurface];
    // Trigger planes and environment boxes are no part of the level mesh.
    if (s.ulFlags & (GDS_TRIGGER | GDS_ENVIRON))
        return false;
    pOut->vNormal = s.vNormal;
    pOut->flPlaneD = s.flPlaneD;
    for (int c = 0; c < 3; ++c)
        pOut->avCorners[c] = m_pGameData->m_pVertices[s.aiVertices[c]];
    return true;
}

QueryWorld BuildQueryWorld(GameData* pGameData, float flCellSize, UINT32 ulNumProps)
{
    const GameData& gd = *pGameData;
    OctFileHeader h{};
    h.usVersion = OCT_FILE_VERSION;
    h.fCellSize = flCellSize;
    h.vOrigin = {gd.vMin.x - flCellSize, gd.vMin.y - flCellSize, gd.vMin.z - flCellSize};
    UINT32 aulGrid[3];
    for (int i = 0; i < 3; ++i)
        aulGrid[i] = static_cast<UINT32>(std::ceil((gd.vMax[i] - h.vOrigin[i]) / flCellSize)) + 2;
    h.ulGridX = aulGrid[0];
    h.ulGridY = aulGrid[1];
    h.ulGridZ = aulGrid[2];
    h.vTreeMax = {h.vOrigin.x + aulGrid[0] * flCellSize, h.vOrigin.y + aulGrid[1] * flCellSize,
                  h.vOrigin.z + aulGrid[2] * flCellSize};
    h.fTreeSize = flCellSize * static_cast<float>(*std::max_element(aulGrid, aulGrid + 3));
    h.vBoundsMin = gd.vMin;
    h.vBoundsMax = gd.vMax;
    h.vGraphicMin = gd.vMin;
    h.vGraphicMax = gd.vMax;
    UINT32 ulCells = aulGrid[0] * aulGrid[1] * aulGrid[2];
    h.ulNumLeaves = ulCells;
    // Sub-mesh 0 is counted though no surface uses it: 60001 surfaces need sub-meshes 1 and 2, and
    // 2 + 60001 / 60000 gives 3.
    h.ulNumSubMeshes = 2 + static_cast<UINT32>(gd.iNumSurfaces) / QUERY_POLYGONS_PER_SUBMESH;
    h.ulNumPolyLookup = static_cast<UINT32>(gd.iNumSurfaces);
    h.ulSeenObjects = static_cast<UINT32>(gd.iNumSurfaces);
    h.ulNumProps = ulNumProps;

    // Every surface in every cell its triangle overlaps.
    std::vector<std::vector<UINT32>> cells(ulCells);
    // z runs fastest: in a 5 x 5 x 5 grid, cell (1, 2, 3) has index (1 * 5 + 2) * 5 + 3 = 38.
    auto index = [&](INT32 x, INT32 y, INT32 z)
    { return (UINT32(x) * aulGrid[1] + UINT32(y)) * aulGrid[2] + UINT32(z); };
    for (INT32 i = 0; i < gd.iNumSurfaces; ++i)
    {
        const GDSurface& s = gd.m_pSurfaces[i];
        Vector3 tri[3];
        for (int c = 0; c < 3; ++c)
            tri[c] = gd.m_pVertices[s.aiVertices[c]];
        INT32 lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
        {
            float mn = std::min({tri[0][a], tri[1][a], tri[2][a]});
            float mx = std::max({tri[0][a], tri[1][a], tri[2][a]});
            // The candidate range is one cell wider on both sides and clamped to the grid, so
            // rounding at a cell face cannot lose a cell; the overlap test below decides.
            lo[a] = std::max(0, static_cast<INT32>((mn - h.vOrigin[a]) / flCellSize) - 1);
            hi[a] = std::min(static_cast<INT32>(aulGrid[a]) - 1,
                             static_cast<INT32>((mx - h.vOrigin[a]) / flCellSize) + 1);
        }
        for (INT32 x = lo[0]; x <= hi[0]; ++x)
            for (INT32 y = lo[1]; y <= hi[1]; ++y)
                for (INT32 z = lo[2]; z <= hi[2]; ++z)
                {
                    const float box[6] = {
                        h.vOrigin.x + x * flCellSize,       h.vOrigin.y + y * flCellSize,
                        h.vOrigin.z + z * flCellSize,       h.vOrigin.x + (x + 1) * flCellSize,
                        h.vOrigin.y + (y + 1) * flCellSize, h.vOrigin.z + (z + 1) * flCellSize};
                    if (TriangleBoxOverlap(box, tri, &s.vNormal))
                        cells[index(x, y, z)].push_back(static_cast<UINT32>(i));
                }
    }

    QueryWorld world;
    world.pOctree = std::make_unique<Octree>(nullptr, nullptr);
    Octree& o = *world.pOctree;
    o.InitOctree(&h);
    // Leaf 0 stays unused, hence one leaf more than there are cells; cell c has leaf c + 1.
    o.pLeaves.assign(size_t(ulCells + 1) * OCT_LEAF_WORDS, 0);
    o.pulLeafGrid.assign(ulCells, 0);
    // The leading 0 keeps offset 0 free, so a leaf slot left at 0 stands for a cell without
    // surfaces.
    o.pulGDPolys = {0};
    o.pulLeafPolys = {0};
    for (UINT32 c = 0; c < ulCells; ++c)
    {
        UINT32 ulLeaf = c + 1;
        o.pulLeafGrid[c] = ulLeaf;
        if (cells[c].empty())
            continue;
        // The offsets are taken before the count is appended, so they point at the count with the
        // indices behind it. If the first filled cell holds surfaces 4 and 7, its offset is 1, the
        // array becomes 0, 2, 4, 7 and the next list starts at 4.
        o.pLeaves[size_t(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_GAME_DATA] =
            static_cast<UINT32>(o.pulGDPolys.size());
        o.pLeaves[size_t(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS] =
            static_cast<UINT32>(o.pulLeafPolys.size());
        o.pulGDPolys.push_back(static_cast<UINT32>(cells[c].size()));
        o.pulLeafPolys.push_back(static_cast<UINT32>(cells[c].size()));
        o.pulGDPolys.insert(o.pulGDPolys.end(), cells[c].begin(), cells[c].end());
        o.pulLeafPolys.insert(o.pulLeafPolys.end(), cells[c].begin(), cells[c].end());
    }
    o.ulNumGDPolys = static_cast<UINT32>(o.pulGDPolys.size());
    o.ulNumLeafPolys = static_cast<UINT32>(o.pulLeafPolys.size());
    o.pulPolyLookup.resize(static_cast<size_t>(gd.iNumSurfaces));
    for (INT32 i = 0; i < gd.iNumSurfaces; ++i)
        o.pulPolyLookup[i] = MeshIdOf(i);
    world.pMeshes = std::make_unique<GameDataMeshes>(pGameData);
    o.pMeshSource = world.pMeshes.get();
    pGameData->pOctree = &o;
    gpOctree = &o;
    return world;
}
} // namespace worldtest
