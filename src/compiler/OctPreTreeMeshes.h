#pragma once
// The compiled tree's sub-meshes: the level's compiled polygons cut per
// region into one opaque mesh and, chained behind it, one mesh per alpha
// kind, each with its own vertex list, face order, UV map and arrays, ready
// as sub-mesh model records; with the polygon lookup, the sub-mesh table and
// the alpha bits that the octree file stores.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "platform/Types.h"
#include "render/OctMeshModel.h"
#include "world/BitArray.h"
#include "world/OctNode.h"
#include "world/Vector3.h"

class Octree;

inline constexpr UINT32 SUBMESH_MOVED_TO_HEAD = 0x1;
inline constexpr UINT32 SUBMESH_POLY_WARNING = 5000;

// What the sub-mesh stage takes from the tree.
struct SubMeshSetup
{
    // Regions are numbered 1 to this; each region mesh is the mesh of that
    // number until empty meshes are removed.
    UINT32 ulRegionCount = 0;
    // Regions 1 to this came from the region file; the others are automatic.
    UINT32 ulFileRegionCount = 0;
    UINT32 ulSunlightCount = 0;
    // Region -> its automatic-region cubes (mask << 24 | x << 16 | y << 8 | z).
    const std::multimap<UINT16, UINT32>* pAutoRegionCubes = nullptr;
    Vector3 vCubeMin{0.0f, 0.0f, 0.0f};
    float flRegionCubeSize = 0.0f;
    // The region of the tree's node at a region-depth cell; null: the tree
    // checks are left out.
    std::function<UINT32(const OctCell&)> regionOfCell;
};

// One mesh while the sub-meshes are made (mesh 0 stays empty).
struct BuildMesh
{
    UINT32 ulFlags = 0;
    INT32 iRegion = 0;
    INT32 iKind = 0;
    INT32 iPrevious = 0;
    INT32 iNext = 0;
    std::vector<UINT32> vertices; // compiled vertex numbers
    std::vector<UINT32> faces;    // compiled polygon numbers
    std::vector<srPolyVertex> polyVertex;
    std::vector<srPolyUVIndex> polyUV;
    std::vector<srMap> uvMap;
};

struct LevelSubMeshResult
{
    std::vector<OctMeshModel> models; // empty: none made
    std::vector<UINT32> polyLookup;   // per compiled polygon: model << 16 | face
    std::vector<UINT32> subMeshTable; // 4 words a record, record 0 empty
    std::unique_ptr<BitArray> pAlphaBits;
    std::vector<UINT32> modelRegions; // the region of each model
    UINT32 ulMeshInstances = 0;
    UINT32 ulOpaque = 0;
    UINT32 ulSubtractive = 0;

    LevelSubMeshResult() = default;
    LevelSubMeshResult(LevelSubMeshResult&&) = default;
    LevelSubMeshResult& operator=(LevelSubMeshResult&&) = default;
    ~LevelSubMeshResult();
};

LevelSubMeshResult CreateSubMeshes(const BuildGeometry& geom, const SubMeshSetup& setup);
// The steps of CreateSubMeshes.
std::vector<BuildMesh> AllocateSubMesh(const BuildGeometry& geom, const SubMeshSetup& setup);
void CheckRegionPolys(const BuildGeometry& geom, const SubMeshSetup& setup);
void SplitMeshes(const BuildGeometry& geom, std::vector<BuildMesh>& meshes,
                 const SubMeshSetup& setup);
// The UV map entry count.
UINT32 SplitUVMaps(BuildMesh& mesh, const BuildGeometry& geom);
void CheckAutoMeshes(const BuildGeometry& geom, const std::vector<BuildMesh>& meshes,
                     const SubMeshSetup& setup);

// The region of a region-depth cell as the tree's nodes give it: the node
// reached by the automatic-region descent carries it in the upper half of
// its first word.
UINT32 TreeRegionOfCell(const Octree& tree, const OctCell& cell);

// Moves the polygon lookup, the sub-mesh table, the alpha bits and the
// counts into the tree, and turns the tree's per-region particle and prop
// starts into per-mesh-instance starts; the models stay in the result.
void StoreSubMeshes(Octree& tree, LevelSubMeshResult& result);
