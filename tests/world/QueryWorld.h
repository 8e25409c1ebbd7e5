#pragma once
// An octree over a game data, made in memory for the query tests and the
// benchmarks: a uniform grid of cells, one leaf per cell, each leaf listing
// the surfaces that overlap its cell both as collision polygons and as
// level-mesh polygons (sub-mesh 1 + index / 60000, polygon index % 60000),
// with a mesh source that hands the game data's triangles out as the
// level mesh's.

#include <memory>
#include <vector>

#include "world/GameData.h"
#include "world/Octree.h"
#include "world/OctreeNeighbours.h"

namespace worldtest
{
inline constexpr UINT32 QUERY_POLYGONS_PER_SUBMESH = 60000;

class GameDataMeshes : public LevelMeshSource
{
  public:
    explicit GameDataMeshes(const GameData* pGameData) : m_pGameData(pGameData) {}
    bool GetSubMeshTriangle(UINT32 ulSubMesh, UINT32 ulPolygon, MeshTriangle* pOut) override;

  private:
    const GameData* m_pGameData;
};

// The mesh id of a surface.
inline UINT32 MeshIdOf(INT32 iSurface)
{
    UINT32 s = static_cast<UINT32>(iSurface);
    return ((1 + s / QUERY_POLYGONS_PER_SUBMESH) << 16) | (s % QUERY_POLYGONS_PER_SUBMESH);
}

struct QueryWorld
{
    std::unique_ptr<Octree> pOctree;
    std::unique_ptr<GameDataMeshes> pMeshes;
};

// The octree over the game data's bounds grown by one cell on every side;
// the props' count is reserved for RegisterPropInBox. gpOctree becomes the
// new octree.
QueryWorld BuildQueryWorld(GameData* pGameData, float flCellSize, UINT32 ulNumProps = 0);
} // namespace worldtest
