#pragma once
// The pieces the run-time octree shares with the level compiler: the build
// node record, the 232-byte region record with its bounding planes, plane
// and containment tests, the triangle-box overlap test, two key sorts and
// the leaf lookups over a tree's node array. None of them allocates.

#include "platform/Types.h"
#include "world/Vector3.h"

class GameData;

// The current level's collision world, null when it has none.
extern GameData* gpGameData;

// Node records of the stored tree: 9 u32, word 0 holds the auto region's
// sub-mesh record number in its upper half, words 1 to 8 the child per
// octant 4x + 2y + z (0 none; below the last level a leaf number).
inline constexpr UINT32 OCT_NODE_WORDS = 9;
inline constexpr UINT32 OCT_LEAF_WORDS = 10;
inline constexpr UINT32 OCT_ROOT_NODE = 1;
inline constexpr UINT32 OCT_NODE_SUBMESH_SHIFT = 16;

// Leaf list slots by kind.
inline constexpr UINT32 OCT_LEAF_SLOT_REGIONS = 1;
inline constexpr UINT32 OCT_LEAF_SLOT_POLYGONS = 2;
inline constexpr UINT32 OCT_LEAF_SLOT_GAME_DATA = 3;

// A node made from a parent whose split field is this is half its size.
inline constexpr UINT16 OCT_SPLIT_HALVES = 1;
inline constexpr UINT16 OCT_SPLIT_RUNTIME_ROOT = 3;

// Bit 31 of the flags: the octree failed to load.
inline constexpr UINT32 OCT_FLAG_FAILED = 0x80000000;

// The level compiler's build node; the run-time octree's root is one, and
// its fields are the tree's geometry.
struct OctNode
{
    UINT32 ulFlags;
    float fTreeSize;
    UINT32 ulTreeSetting; // kept as stored; the compiler's leaf-test size
    Vector3 vOrigin;
    Vector3 vTreeMax;
    Vector3 vBoundsMin;
    Vector3 vBoundsMax;
    UINT16 usDepth;
    UINT16 usNumRegions;
    UINT16 usAutoRegionBits;
    UINT16 usRegionIdCount;
    UINT16 usSplit;
    float fAutoRegionSize;
    float fFrustumMargin;
    UINT32 ulStrideX;
    UINT32 ulStrideY;
    float fCellSize;
    UINT32 ulNumSubMeshes;
    Vector3 vGraphicMin;
    Vector3 vGraphicMax;
    // In the run-time octree the first is the region array; the compiler
    // keeps per-node lists in the other two.
    void* pLists[3];
    // Settings the compiler copies from node to node.
    UINT32 aulSettings[4];
};

// A bounding plane: inside means n.X + d >= 0.
struct OctPlane
{
    Vector3 n;
    float d;
};

static_assert(sizeof(OctPlane) == 16, "a plane is four floats");

// The region record of the octree file's region array.
inline constexpr UINT32 OCT_REGION_RECORD_SIZE = 232;
inline constexpr UINT32 OCT_REGION_CORNERS = 8;
inline constexpr UINT32 OCT_REGION_PLANES = 6;

struct OctRegion
{
    UINT8 abHead[12];                      // not used at run time, kept for writing back
    UINT32 ulSubMesh;                      // sub-mesh record number of the region
    UINT8 abMiddle[12];                    // not used at run time
    Vector3 vReference;                    // for the view-distance test
    Vector3 avCorners[OCT_REGION_CORNERS]; // in SortRegionCorners order
    OctPlane aPlanes[OCT_REGION_PLANES];
};

// Stored form, field by field.
namespace OctRegionLayout
{
inline constexpr UINT32 HEAD = 0;
inline constexpr UINT32 SUBMESH = 12;
inline constexpr UINT32 MIDDLE = 16;
inline constexpr UINT32 REFERENCE = 28;
inline constexpr UINT32 CORNERS = 40;
inline constexpr UINT32 PLANES = 136;
} // namespace OctRegionLayout
static_assert(OctRegionLayout::PLANES + OCT_REGION_PLANES * 16 == OCT_REGION_RECORD_SIZE,
              "the planes end the region record");

void ReadOctRegion(const UINT8* pBytes, OctRegion& region);
void WriteOctRegion(UINT8* pBytes, const OctRegion& region);

// Clears the node and makes it a halving node; with a parent, copies its
// corners, settings and lists, and halves its size one level down when the
// parent halves.
void InitOctNodeFromParent(OctNode* pNode, const OctNode* pParent);
void ClearOctNode(OctNode* pNode);
void ClearOctNodeLists(OctNode* pNode);
void GetGraphicBounds(const OctNode* pNode, Vector3* pMin, Vector3* pMax);
void SetCurrentGameData(GameData* pGameData);

// Normal (q - p) x (r - p), normalized; d = -(n.p + n.q + n.r) / 3.
void PlaneFromPoints(OctPlane* pPlane, const Vector3& p, const Vector3& q, const Vector3& r);
void RegionPlanesFromCorners(const Vector3* pCorners, OctPlane* pPlanes);
// Orders the corners so that corner k has y from bit 2, z from bit 1 and x
// from bit 0 of k (0 the low side).
void SortRegionCorners(Vector3* pCorners);
bool PointInsidePlanes(const Vector3& point, const OctPlane* pPlanes);
bool SphereTouchesPlanes(const Vector3& centre, float flRadius, const OctPlane* pPlanes);
// The region's own planes, in order (a point on a plane is inside).
bool RegionContainsPoint(const OctRegion& region, const Vector3& point);
bool BoxTouchesRegion(const OctRegion& region, const Vector3& boxMin, const Vector3& boxMax);

// Boxes are six floats: minimum x, y, z, then maximum x, y, z.
bool BoxesOverlap(const float* pflA, const float* pflB);
bool BoxContainsPoint(const float* pflBox, const Vector3& point);
bool PointInTriangleProjected(const Vector3* pTriangle, INT32 iAxis, const Vector3& point);
bool TriangleBoxOverlap(const float* pflBox, const Vector3* pTriangle, const Vector3* pNormal);

// Ascending u32 keys over an inclusive index range; the first also moves a
// parallel array of three-u32 records.
void SortKeysWithRecords(UINT32* pulKeys, UINT32* pulRecords, INT32 iFirst, INT32 iLast);
void SortKeys(UINT32* pulKeys, INT32 iFirst, INT32 iLast);

// A tree's node array and leaf grid as both the compiler's and the run-time
// tree hold them.
struct OctTreeView
{
    const UINT32* pulNodes = nullptr; // OCT_NODE_WORDS per node
    UINT32 ulNumNodes = 0;
    UINT32 ulNumLeaves = 0;
    const UINT32* pulLeafGrid = nullptr; // null: found by descent
    UINT32 ulGridX = 0, ulGridY = 0, ulGridZ = 0;
    UINT16 usDepth = 0;
};

struct OctCell
{
    INT32 x, y, z;
};

// The grid (when there is one) or the descent; 0 for no leaf and for a cell
// outside the grid.
UINT32 OctNodeLeafAtCell(const OctTreeView& tree, const OctCell& cell);
// The descent alone, most significant coordinate bit first.
UINT32 OctNodeLeafByDescent(const OctTreeView& tree, const OctCell& cell);
// The node covering an auto-region cell: steps only on the mask's levels.
UINT32 OctNodeAtAutoRegion(const OctTreeView& tree, UINT32 ulMask, const OctCell& cell);
