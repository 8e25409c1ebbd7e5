#pragma once
// The level compiler's working octree over the level's graphic polygons:
// it compacts the welded geometry, sorts the polygons into leaves, reads the
// level's region file, assigns every polygon and vertex to a region (the
// file's regions first, automatic octree-cube regions for the rest), places
// the collision polygons, particle systems and props, and hands the result
// over to the octree record that the file writer stores.

#include <cstddef>
#include <memory>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/OctBuildTree.h"
#include "compiler/OctPreTree.h"
#include "platform/Types.h"
#include "world/OctNode.h"

class GameData;
struct LevelRecord;

// Object kinds of the pre-tree.
inline constexpr INT32 PRETREE_KIND_POLY = 2;
inline constexpr INT32 PRETREE_KIND_GD_POLY = 3;
inline constexpr INT32 PRETREE_KIND_PROP_BOX = 5;
inline constexpr INT32 PRETREE_KIND_PARTICLE = 6;

inline constexpr UINT32 MAX_LEAF_REGIONS = 50;
inline constexpr UINT32 MAX_REGION_PROP_ENTRIES = 5000;
inline constexpr UINT32 PRETREE_SCRATCH_LIMIT = 10000;
inline constexpr UINT16 PRETREE_MAX_INSERT_DEPTH = 15;
inline constexpr float REGION_RADIUS_CAP = 4000.0f;
// Cube keys hold 8-bit cube indexes.
inline constexpr UINT16 MAX_REGION_KEY_DEPTH = 8;

// ---- the region file ----------------------------------------------------------
inline constexpr INT32 REGION_FILE_VERSION = -5;
inline constexpr UINT32 REGION_FILE_RECORD_SIZE = 106;
inline constexpr UINT32 REGION_FILE_MAX_COUNT = 65535;

// One region of the region file, as the compiler keeps it. The stored
// 232-byte form is the octree file's region record.
struct PreRegion
{
    UINT32 ulNumber = 0;
    UINT32 ulValue1 = 0;
    UINT32 ulValue2 = 0;
    UINT32 ulPolyCount = 0;
    Vector3 vCentre{0.0f, 0.0f, 0.0f};
    Vector3 avCorners[OCT_REGION_CORNERS] = {};
    OctPlane aPlanes[OCT_REGION_PLANES] = {};

    bool Contains(const Vector3& p) const { return PointInsidePlanes(p, aPlanes); }
    // A cube corner inside the region, or a region corner inside the cube
    // (minimum inclusive, maximum exclusive).
    bool MeetsCube(const Vector3& cubeMin, float flEdge) const;
    OctRegion Stored() const;
};

enum class RegionFileResult
{
    Read,         // regions (possibly none) were read
    NoRegions,    // count 0 or above the limit, or the file is short
    WrongVersion, // a version this compiler does not read
};

// Parses a whole region file. pRegions gets record 0 empty and then the
// regions, numbered from 1, corners in game units.
RegionFileResult ParseRegionFile(const UINT8* pBytes, size_t uiSize,
                                 std::vector<PreRegion>* pRegions);

// ---- the pre-tree ------------------------------------------------------------------
struct PreTreeNode : BuildNode
{
    std::vector<UINT16> regions; // leaf: the regions that meet it
    std::vector<UINT32> polys;   // leaf: graphic polygon numbers
    std::vector<UINT32> gdPolys; // leaf: game-data polygon numbers
    bool fLeaf = false;

    PreTreeNode* Kid(INT32 i) const { return static_cast<PreTreeNode*>(apSlots[i]); }
};

class OctBuildPreTree : public OctBuildTree
{
  public:
    // The box (three floats each) is widened in place as the build tree does.
    OctBuildPreTree(float flLeafSize, float* pflBoxMin, float* pflBoxMax, INT32 iMaxLeafCount);
    ~OctBuildPreTree() override;

    // Regions plus one; 0 without a region file.
    INT32 ReadRegions(const char* zLevelName);
    void SetAutoRegionSize(float flSize) { m_flAutoRegionSize = flSize; }

    // Compacts the geometry, inserts its polygons and assigns regions.
    bool SortGeometry(BuildGeometry& geom);
    // One polygon of kind 2 or 3 with its triangle; true when it reached a leaf.
    bool InsertPolygon(UINT32 ulNumber, INT32 iKind, const Vector3* pTriangle,
                       const Vector3& normal);
    // Every compiled collision polygon as kind 3.
    void InsertGameDataPolys(const GameData& gameData);
    void PlaceParticleSystems(const LevelRecord& level);
    void PlaceProps(const LevelRecord& level);
    // Hands the tree over; the pre-tree's nodes are gone afterwards.
    std::unique_ptr<OctPreTree> MakeOctPreTree();

    // ---- what the statistics and the tests read ----
    const std::vector<PreRegion>& Regions() const { return m_regions; }
    UINT32 RegionsRead() const { return m_ulRegionsRead; }
    UINT32 AutoRegionCount() const { return m_ulAutoRegions; }
    UINT32 SubMeshCount() const { return m_ulRegionsRead + m_ulAutoRegions; }
    UINT16 RegionDepth() const { return m_usRegionDepth; }
    UINT16 LeafLimit() const { return m_usLeafLimit; }
    float RegionCubeSize() const { return m_flRegionCubeSize; }
    float RegionRadius() const { return m_flRegionRadius; }
    UINT32 NodeCount() const { return m_ulNodeCount; }
    UINT32 NodesAtDepth(UINT16 usDepth) const;
    UINT32 LongestRegionList() const { return m_ulLongestRegionList; }
    PreTreeNode* Root() const { return static_cast<PreTreeNode*>(pRoot); }
    // The node of the cube at the depth, null when the tree has none there.
    PreTreeNode* CubeNode(UINT16 usDepth, UINT32 x, UINT32 y, UINT32 z) const;
    const BuildGeometry* Geometry() const { return m_pGeom; }
    const std::vector<UINT16>& ParticleList() const { return m_particles.entries; }
    const std::vector<UINT16>& ParticleStarts() const { return m_particles.starts; }
    const std::vector<UINT16>& PropList() const { return m_props.entries; }
    const std::vector<UINT16>& PropStarts() const { return m_props.starts; }
    UINT32 PropCount() const { return m_props.ulObjectCount; }
    UINT32 ParticleCount() const { return m_particles.ulObjectCount; }

  protected:
    BuildNode* NewNode() override;

  private:
    struct AutoRegion
    {
        std::vector<UINT32> cubes; // cube keys
        Vector3 vCentre{0.0f, 0.0f, 0.0f};
        UINT32 ulPolyCount = 0;
        UINT32 ulMergedInto = 0; // 0: not merged
        UINT32 ulFinal = 0;      // number after renumbering
    };

    std::vector<PreRegion> m_regions; // record 0 empty
    UINT32 m_ulRegionsRead = 0;
    UINT32 m_ulAutoRegions = 0;
    INT32 m_iMaxLeafCount = 0;
    float m_flAutoRegionSize = 0.0f;
    UINT16 m_usRegionDepth = 0;
    UINT16 m_usLeafLimit = 0;
    float m_flRegionCubeSize = 0.0f;
    float m_flRegionRadius = 0.0f;
    UINT32 m_ulNodeCount = 0;
    std::vector<UINT32> m_nodesAtDepth;
    UINT32 m_ulLongestRegionList = 0;
    UINT32 m_ulRegionListEntries = 0;
    BuildGeometry* m_pGeom = nullptr;
    std::vector<AutoRegion> m_autoRegions; // index = first number - regions read - 1
    RegionObjectList m_particles;
    RegionObjectList m_props;

    bool InsertIntoPreNode(PreTreeNode* pNode, const Vector3& nodeMin, float flEdge, UINT16 usDepth,
                           UINT32 ulNumber, INT32 iKind, const Vector3* pTriangle,
                           const Vector3& normal);
    void FindLeafRegions(PreTreeNode* pLeaf, const Vector3& leafMin, float flEdge);
    void AssignRegions();
    void AssignVertexRegions();
    void AssignPolygonRegions(std::vector<UINT32>* pAmbiguous);
    void SettleAmbiguous(const std::vector<UINT32>& ambiguous);
    void RemoveEmptyRegions();
    void BuildAutoRegions();
    void ChooseRegionDepth();
    void MakeAutoRegionsFromCubes();
    void MergeSmallAutoRegions();
    void NumberAutoRegions();
    void CheckAutoRegions();
    void FillEmptyCubes();
    UINT32 FinalAutoNumber(UINT32 ulNumber) const;
    // The distinct graphic polygons below a node, into the scratch list.
    void GatherPolys(const PreTreeNode* pNode, std::vector<UINT32>* pScratch) const;
    // Region-depth cubes that meet the box (or hold the point when the box
    // is a point), with their regions.
    std::vector<UINT16> CubeRegionsMeeting(const float* pflBox) const;
    bool RecordIn(std::vector<std::vector<UINT16>>& perRegion, UINT16 usRegion, UINT16 usObject);
    void BuildPlacedList(const std::vector<std::vector<UINT16>>& perRegion,
                         const std::vector<UINT16>& unplaced, RegionObjectList* pOut,
                         UINT32 ulLimit, const char* zWhat);
    void CollapseOneLevel();
    void FreeNodes();
};
