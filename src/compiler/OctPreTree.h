#pragma once
// The compiler's form of the run-time octree: made from the pre-tree once
// regions are assigned, completed by the sub-mesh and path-node stages and
// written to the level's octree file. It keeps the file's arrays in the
// octree's own members, so what the writer stores is what the reader fills.
// The hand-over sets the sub-mesh count to the region count and the mesh
// particle and prop lookups to one entry per region; the sub-mesh stage
// replaces them with its meshes' counts and tables.

#include <map>
#include <memory>
#include <vector>

#include "platform/Types.h"
#include "world/Octree.h"

class GameData;
struct BuildGeometry;

// A placed object list as the pre-tree hands it over: the unplaced objects
// followed by 0, then per region in order its objects followed by 0; the
// start table has one entry per region number (0 for none).
struct RegionObjectList
{
    std::vector<UINT16> entries;
    std::vector<UINT16> starts;
    UINT32 ulObjectCount = 0;
};

class OctPreTree : public Octree
{
  public:
    OctPreTree();
    ~OctPreTree();
    OctPreTree(const OctPreTree&) = delete;
    OctPreTree& operator=(const OctPreTree&) = delete;

    void SetVertexBox(const Vector3& vMin, const Vector3& vMax);
    void GetVertexBox(Vector3* pMin, Vector3* pMax) const;

    // The leaf width x 1.0001 of the tree before any collapse.
    float flLeafTestSize = 0.0f;
    // Region number -> cube key of its automatic-region cubes.
    std::multimap<UINT16, UINT32> autoRegionCubes;
    // Regions read and automatic, without region 0.
    UINT32 ulRegionCount = 0;
    UINT32 ulAlphaPolyCount = 0;
    UINT32 ulSunlightCount = 0;
    RegionObjectList particles;
    RegionObjectList props;
    // Edge nodes of the path-node generator plus 1; 0 without path nodes.
    UINT32 ulEdgeNodeCount = 0;
};

// The process-wide current pre-tree while one lives, else null.
extern OctPreTree* gpOctPreTree;

// Writes "NewLevel.oct" in the current directory; failures end the build.
bool WriteOctFile(OctPreTree* pTree, const BuildGeometry& geom, const GameData& gameData);
