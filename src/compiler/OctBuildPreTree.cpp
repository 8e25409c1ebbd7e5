/*
 * Builds the level's octree from its polygons, sorts the geometry into regions and flattens the
 * result into the tables of an OctPreTree. ReadRegions has to run before the first polygon goes
 * in, because a leaf collects its region list when it is made. SortGeometry then compacts the
 * geometry, fills the tree and assigns regions: first those of the region file, then automatic
 * ones made from the tree's cubes at one chosen depth. Particle systems and props are placed after
 * that, since they look up the cubes' regions, and MakeOctPreTree comes last because it frees the
 * nodes. Vertices, polygons and regions are numbered from 1 throughout, and 0 stands for none.
 */
#include "compiler/OctBuildPreTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "world/GameData.h"

namespace
{
constexpr float UNITS_PER_EDITOR_UNIT = 500.0f;
// Reach to each side per unit of stored size: a size of 2 extends 500 units each way in box mode
// and 1000 in sphere mode.
constexpr float PARTICLE_BOX_HALF = 250.0f;
constexpr float PARTICLE_SPHERE_HALF = 500.0f;
constexpr UINT32 MAX_VOTE_REGIONS = 20;
// A region of 1 to 24 polygons may join a neighbour of at most 99. The neighbour is measured
// before the merge, so a merged region can hold up to 123 and then takes no more.
constexpr UINT32 SMALL_REGION_MOST = 24;
constexpr UINT32 MERGE_TARGET_MOST = 99;
constexpr float MERGE_REACH_CUBES = 3.0f;
constexpr float LOWER_FACE_MARGIN = 0.01f;
// Sub-mesh boxes start inside out, with the minimum at plus and the maximum at minus this value,
// so the first vertex replaces both. Coordinates have to stay within it.
constexpr float SUBMESH_BOX_START = 1000000.0f;
constexpr UINT32 MAX_REGION_NUMBER = 0xFFFF;
constexpr UINT32 MAX_PARTICLE_ENTRIES = 0xFFFF;
constexpr const char* CLOUD_PREFIX = "CLOUD";
constexpr float MAX_GRID_AXIS = 1048576.0f;
// The region cubes lie at least one level above the leaves, so a build tree
// of at most this depth never needs a cube index over 255.
static_assert(BUILD_MAX_DEPTH <= MAX_REGION_KEY_DEPTH + 1, "cube keys hold 8-bit cube indexes");

// Particle record fields, counted from the record's start (its version byte).
constexpr size_t PARTICLE_BOUNDS_MODE = 1 + 140;
constexpr size_t PARTICLE_SPHERE_RADIUS = 1 + 156;
constexpr size_t PARTICLE_BOX_SIZE = 1 + 160;
constexpr UINT32 PARTICLE_BOUNDS_BOX = 1;
constexpr UINT32 PARTICLE_BOUNDS_SPHERE = 2;
constexpr size_t BOUND_BOX_SIZE = 24;

// Region file record fields.
constexpr size_t CUB_VALUE1 = 0;
// Bytes 4 and 5 of a record lie between the two values and are not read.
constexpr size_t CUB_VALUE2 = 6;
constexpr size_t CUB_CORNERS = 10;

Vector3 Scaled(const Vector3& v, float f)
{
    return {v.x * f, v.y * f, v.z * f};
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Boxes in this code are six floats, the three minimums and then the three maximums, so entries i
// and i + 3 belong to the same axis.
void BoxAt(const Vector3& vMin, float flEdge, float* pflBox)
{
    pflBox[0] = vMin.x;
    pflBox[1] = vMin.y;
    pflBox[2] = vMin.z;
    pflBox[3] = vMin.x + flEdge;
    pflBox[4] = vMin.y + flEdge;
    pflBox[5] = vMin.z + flEdge;
}

// Bit 4 of the octant picks the upper half in x, bit 2 in y and bit 1 in z; octant 5 is upper x,
// lower y, upper z. CubeNode, CubesAtDepth and MakeOctPreTree split cell indexes by the same
// order, so all of them must change together.
Vector3 OctantMin(const Vector3& nodeMin, float flHalf, INT32 iOctant)
{
    return {nodeMin.x + ((iOctant & 4) != 0 ? flHalf : 0.0f),
            nodeMin.y + ((iOctant & 2) != 0 ? flHalf : 0.0f),
            nodeMin.z + ((iOctant & 1) != 0 ? flHalf : 0.0f)};
}

// Uses the octant bit order: 0 is the minimum corner and 7 the maximum.
Vector3 BoxCornerOf(const float* pflBox, INT32 k)
{
    return {pflBox[(k & 4) != 0 ? 3 : 0], pflBox[(k & 2) != 0 ? 4 : 1],
            pflBox[(k & 1) != 0 ? 5 : 2]};
}

// Boxes that only touch count as meeting, so a point on the face between two cubes meets both, and
// a box shrunk to a point can be tested as well.
bool ClosedBoxesMeet(const float* a, const float* b)
{
    for (INT32 i = 0; i < 3; ++i)
        if (a[i + 3] < b[i] || a[i] > b[i + 3])
            return false;
    return true;
}

// The top byte holds one set bit per level, the lower three the cell's x, y and z. Depth 3 with
// cell (5, 0, 2) gives 0x07050002. An index over 255 would run into the next field, which is why
// ChooseRegionDepth stops a build with deeper cubes.
UINT32 CubeKey(UINT16 usDepth, UINT32 x, UINT32 y, UINT32 z)
{
    const UINT32 ulMask = (1u << usDepth) - 1;
    return (ulMask << 24) | (x << 16) | (y << 8) | z;
}

// The depth mask is dropped, so the caller has to know the depth the cell belongs to; here that is
// m_usRegionDepth.
void KeyCell(UINT32 ulKey, UINT32* px, UINT32* py, UINT32* pz)
{
    *px = (ulKey >> 16) & 0xFF;
    *py = (ulKey >> 8) & 0xFF;
    *pz = ulKey & 0xFF;
}

// Only the first five letters count and their case does not: "Clouds_01" matches, "Clou" is too
// short.
bool StartsWithCloud(const std::string& name)
{
    const size_t uiLength = std::strlen(CLOUD_PREFIX);
    if (name.size() < uiLength)
        return false;
    for (size_t i = 0; i < uiLength; ++i)
    {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != CLOUD_PREFIX[i])
            return false;
    }
    return true;
}

Vector3 StoredVector(const UINT8* p)
{
    return {GetLEFloat(p), GetLEFloat(p + 4), GetLEFloat(p + 8)};
}

// Keeps the first of each value, in order.
template <typename T> void AppendDistinct(std::vector<T>& into, const std::vector<T>& from)
{
    for (const T& v : from)
        if (std::find(into.begin(), into.end(), v) == into.end())
            into.push_back(v);
}
} // namespace

// ---- regions ----------------------------------------------------------------------

bool PreRegion::MeetsCube(const Vector3& cubeMin, float flEdge) const
{
    // Corners decide in both directions: a cube corner inside the region, or a region corner
    // inside the cube. One direction would not do, since a small region can lie wholly within a
    // cube and a small cube wholly within a region.
    float afBox[6];
    BoxAt(cubeMin, flEdge, afBox);
    for (INT32 k = 0; k < 8; ++k)
        if (Contains(BoxCornerOf(afBox, k)))
            return true;
    // The upper faces are left out, so a region corner on the face between two cubes falls in only
    // one of them by this test.
    for (const Vector3& c : avCorners)
        if (c.x >= afBox[0] && c.x < afBox[3] && c.y >= afBox[1] && c.y < afBox[4] &&
            c.z >= afBox[2] && c.z < afBox[5])
            return true;
    return false;
}

OctRegion PreRegion::Stored() const
{
    // Cleared as a whole first, so the fields not set below are zero in the table instead of
    // holding stray bytes.
    OctRegion r;
    std::memset(&r, 0, sizeof(r));
    // Flags 0, then the u16 region number and six reserved bytes.
    PutLE16(r.abHead + 4, static_cast<UINT16>(ulNumber));
    r.ulSubMesh = ulNumber;
    PutLE32(r.abMiddle, ulValue1);
    PutLE32(r.abMiddle + 4, ulPolyCount);
    PutLE32(r.abMiddle + 8, ulValue2);
    r.vReference = vCentre;
    std::copy(std::begin(avCorners), std::end(avCorners), r.avCorners);
    std::copy(std::begin(aPlanes), std::end(aPlanes), r.aPlanes);
    return r;
}

// The first word tells the layout: zero or more is the record count itself, with the records from
// byte 4; REGION_FILE_VERSION is followed by the count, with the records from byte 8; any other
// negative value is a wrong version. Whatever the result, the list holds at least the blank entry
// 0, so loops from 1 work on it.
RegionFileResult ParseRegionFile(const UINT8* pBytes, size_t uiSize,
                                 std::vector<PreRegion>* pRegions)
{
    pRegions->assign(1, PreRegion());
    if (uiSize < 4)
        return RegionFileResult::NoRegions;
    const auto iFirst = static_cast<INT32>(GetLE32(pBytes));
    size_t at = 4;
    UINT32 ulCount = 0;
    if (iFirst >= 0)
        ulCount = static_cast<UINT32>(iFirst);
    else if (iFirst == REGION_FILE_VERSION)
    {
        // The second word must be there before it is read; this also keeps uiSize - at below from
        // wrapping.
        if (uiSize < 8)
            return RegionFileResult::NoRegions;
        ulCount = GetLE32(pBytes + 4);
        at = 8;
    }
    else
        return RegionFileResult::WrongVersion;
    // The count is checked against the limit and the file before anything
    // is allocated for it.
    if (ulCount == 0 || ulCount > REGION_FILE_MAX_COUNT ||
        UINT64(ulCount) * REGION_FILE_RECORD_SIZE > uiSize - at)
        return RegionFileResult::NoRegions;
    pRegions->resize(size_t(ulCount) + 1);
    for (UINT32 i = 1; i <= ulCount; ++i, at += REGION_FILE_RECORD_SIZE)
    {
        const UINT8* p = pBytes + at;
        PreRegion& r = (*pRegions)[i];
        r.ulNumber = i;
        r.ulValue1 = GetLE32(p + CUB_VALUE1);
        r.ulValue2 = GetLE32(p + CUB_VALUE2);
        // The centre is the mean of the corners, so it does not depend on the order they are
        // stored in.
        Vector3 vSum{0.0f, 0.0f, 0.0f};
        for (UINT32 k = 0; k < OCT_REGION_CORNERS; ++k)
        {
            r.avCorners[k] = Scaled(StoredVector(p + CUB_CORNERS + k * 12), UNITS_PER_EDITOR_UNIT);
            vSum = vSum + r.avCorners[k];
        }
        r.vCentre = Scaled(vSum, 1.0f / OCT_REGION_CORNERS);
        // The planes are made from the corners as they stand in the array, so the sort has to come
        // first.
        SortRegionCorners(r.avCorners);
        RegionPlanesFromCorners(r.avCorners, r.aPlanes);
    }
    return RegionFileResult::Read;
}

// ---- the tree -------------------------------------------------------------------

OctBuildPreTree::OctBuildPreTree(float flLeafSize, float* pflBoxMin, float* pflBoxMax,
                                 INT32 iMaxLeafCount)
    : OctBuildTree(flLeafSize, pflBoxMin, pflBoxMax), m_iMaxLeafCount(iMaxLeafCount)
{
    fPreTreeNodes = true;
    // Entry 0 is the blank region. A level without a region file keeps a list of size 1, which is
    // what the later "more than one" test relies on.
    m_regions.assign(1, PreRegion());
    // One counter for each depth from 0 to the deepest that insertion accepts.
    m_nodesAtDepth.assign(PRETREE_MAX_INSERT_DEPTH + 1, 0);
    m_usLeafLimit = usDepth;
}

OctBuildPreTree::~OctBuildPreTree()
{
    FreeNodes();
}

BuildNode* OctBuildPreTree::NewNode()
{
    auto* pNode = new PreTreeNode;
    InitBuildNode(pNode);
    return pNode;
}

// Walks with its own stack and does not look below a leaf, so whoever turns a node into a leaf
// must free its children first. pRoot is cleared, so the destructor finds nothing left after
// MakeOctPreTree has called this.
void OctBuildPreTree::FreeNodes()
{
    std::vector<PreTreeNode*> stack;
    if (pRoot != nullptr)
        stack.push_back(Root());
    pRoot = nullptr;
    while (!stack.empty())
    {
        PreTreeNode* pNode = stack.back();
        stack.pop_back();
        if (!pNode->fLeaf)
            for (INT32 i = 0; i < BUILD_NODE_CHILDREN; ++i)
                if (pNode->Kid(i) != nullptr)
                    stack.push_back(pNode->Kid(i));
        delete pNode;
    }
}

UINT32 OctBuildPreTree::NodesAtDepth(UINT16 usAt) const
{
    return usAt < m_nodesAtDepth.size() ? m_nodesAtDepth[usAt] : 0;
}

// Goes down from the root, taking one bit of each index per level, highest first. At depth 2, cell
// (2, 1, 3) leads through octant 5 and then octant 3. Null means no polygon made a node there, or
// a leaf lies above the depth asked for. Indexes must be below 1 << usAt, since higher bits are
// ignored.
PreTreeNode* OctBuildPreTree::CubeNode(UINT16 usAt, UINT32 x, UINT32 y, UINT32 z) const
{
    PreTreeNode* pNode = Root();
    for (INT32 b = static_cast<INT32>(usAt) - 1; b >= 0 && pNode != nullptr; --b)
    {
        if (pNode->fLeaf)
            return nullptr;
        const INT32 iOctant =
            static_cast<INT32>(4 * ((x >> b) & 1) + 2 * ((y >> b) & 1) + ((z >> b) & 1));
        pNode = pNode->Kid(iOctant);
    }
    return pNode;
}

// Returns the size of the list with its blank entry, so five regions give 6, while m_ulRegionsRead
// is 5. A file that is missing or holds no regions gives 0, and the build goes on with automatic
// regions only.
INT32 OctBuildPreTree::ReadRegions(const char* zLevelName)
{
    const std::string path = std::string(zLevelName) + ".cub";
    m_regions.assign(1, PreRegion());
    m_ulRegionsRead = 0;
    FileHandle hFile = 0;
    if (FileExistsOnDisk(path.c_str()))
        hFile = FileOpen(path.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
    {
        BuildLog(BUILD_LOG_PRINT, "\nWARNING: Could not find and\\or open region file.\n\n");
        return 0;
    }
    BuildLog(BUILD_LOG_PRINT, "\nReading Region File...\n");
    std::vector<UINT8> bytes(FileGetSize(hFile));
    const bool fRead =
        bytes.empty() || FileRead(hFile, bytes.data(), static_cast<UINT32>(bytes.size()), nullptr);
    FileClose(hFile);
    // A failed read is parsed as an empty file, which puts the list back to its blank entry
    // instead of using half-read bytes.
    const RegionFileResult result = fRead ? ParseRegionFile(bytes.data(), bytes.size(), &m_regions)
                                          : ParseRegionFile(nullptr, 0, &m_regions);
    if (result == RegionFileResult::WrongVersion)
        BuildLog(BUILD_LOG_ERROR, "Wrong version for .cub file--get new plug-in!\n");
    BuildLogF(BUILD_LOG_PRINT, "%s\n", path.c_str());
    if (result != RegionFileResult::Read)
        return 0;
    m_ulRegionsRead = static_cast<UINT32>(m_regions.size() - 1);
    return static_cast<INT32>(m_regions.size());
}

// False when the triangle misses the root cube or when no leaf took it. The root is made by the
// first triangle that fits, so a level without any has a null root, which the walks below allow
// for. ulObjectCount rises once per polygon, however many leaves hold it.
bool OctBuildPreTree::InsertPolygon(UINT32 ulNumber, INT32 iKind, const Vector3* pTriangle,
                                    const Vector3& normal)
{
    float afCube[6];
    BoxAt(vCubeMin, flWidth, afCube);
    if (!TriangleBoxOverlap(afCube, pTriangle, &normal))
        return false;
    if (pRoot == nullptr)
    {
        pRoot = NewNode();
        ++m_ulNodeCount;
        ++m_nodesAtDepth[0];
    }
    if (!InsertIntoPreNode(Root(), vCubeMin, flWidth, 0, ulNumber, iKind, pTriangle, normal))
        return false;
    ++ulObjectCount;
    return true;
}

// Goes into each octant the triangle overlaps, halving the edge until it is no larger than
// flLeafTestSize: from 8000 with a test size of 1000 the leaves lie at depth 3. As the edge
// depends on the depth alone, all leaves lie at the same depth, which CollapseOneLevel needs.
bool OctBuildPreTree::InsertIntoPreNode(PreTreeNode* pNode, const Vector3& nodeMin, float flEdge,
                                        UINT16 usAt, UINT32 ulNumber, INT32 iKind,
                                        const Vector3* pTriangle, const Vector3& normal)
{
    // Bounds the recursion when the leaf size is too small for the tree's width; the polygon is
    // then reported as not accepted.
    if (usAt > PRETREE_MAX_INSERT_DEPTH)
        return false;
    usDepth = std::max(usDepth, usAt);
    if (flEdge <= flLeafTestSize)
    {
        // A new node becomes a leaf at its first polygon, and only then is it counted and given
        // its regions. Regions read after that would not reach it.
        if (!pNode->fLeaf)
        {
            pNode->fLeaf = true;
            BuildLog(BUILD_LOG_COUNT_LEAF, nullptr);
            FindLeafRegions(pNode, nodeMin, flEdge);
        }
        (iKind == PRETREE_KIND_GD_POLY ? pNode->gdPolys : pNode->polys).push_back(ulNumber);
        // Stops at 65535 so that a crowded leaf does not wrap round to a small count; the lists
        // themselves go on growing.
        if (pNode->usObjectCount < 0xFFFF)
            ++pNode->usObjectCount;
        usMostObjects = std::max(usMostObjects, pNode->usObjectCount);
        return true;
    }
    const float flHalf = flEdge * 0.5f;
    bool fAccepted = false;
    for (INT32 iOctant = 0; iOctant < BUILD_NODE_CHILDREN; ++iOctant)
    {
        const Vector3 childMin = OctantMin(nodeMin, flHalf, iOctant);
        float afBox[6];
        BoxAt(childMin, flHalf, afBox);
        if (!TriangleBoxOverlap(afBox, pTriangle, &normal))
            continue;
        if (pNode->apSlots[iOctant] == nullptr)
        {
            pNode->apSlots[iOctant] = NewNode();
            ++m_ulNodeCount;
            if (usAt + 1u < m_nodesAtDepth.size())
                ++m_nodesAtDepth[usAt + 1u];
        }
        if (InsertIntoPreNode(pNode->Kid(iOctant), childMin, flHalf, static_cast<UINT16>(usAt + 1),
                              ulNumber, iKind, pTriangle, normal))
            fAccepted = true;
    }
    // True only when some leaf below took the number; overlapping this node's box is not enough.
    return fAccepted;
}

// Region numbers go in ascending order. The limit is tested before each push, so the list never
// holds more than MAX_LEAF_REGIONS entries.
void OctBuildPreTree::FindLeafRegions(PreTreeNode* pLeaf, const Vector3& leafMin, float flEdge)
{
    for (size_t r = 1; r < m_regions.size(); ++r)
    {
        if (!m_regions[r].MeetsCube(leafMin, flEdge))
            continue;
        if (pLeaf->regions.size() >= MAX_LEAF_REGIONS)
            BuildLog(BUILD_LOG_ERROR, "Too many regions in FindLeafRegions.\n");
        pLeaf->regions.push_back(static_cast<UINT16>(r));
    }
    // The longest list and the running total describe the leaves as they are built; a later
    // collapse does not change them.
    m_ulLongestRegionList =
        std::max(m_ulLongestRegionList, static_cast<UINT32>(pLeaf->regions.size()));
    m_ulRegionListEntries += static_cast<UINT32>(pLeaf->regions.size());
}

// ---- SortGeometry -------------------------------------------------------------------

bool OctBuildPreTree::SortGeometry(BuildGeometry& geom)
{
    // Kept as a pointer for the region stages and for the counts in MakeOctPreTree, so the
    // geometry has to stay alive until the tree is handed over.
    m_pGeom = &geom;
    std::vector<BuildVertex>& verts = geom.pVerts;
    std::vector<BuildPoly>& polys = geom.pPolys;
    // Only polygons that will be kept count as users, so a vertex used by degenerate polygons
    // alone is dropped with them.
    std::vector<UINT32> uses(verts.size(), 0);
    for (size_t p = 1; p < polys.size(); ++p)
        if (polys[p].ubDegenerate == 0)
            for (INT32 iCorner : polys[p].aiCorner)
                if (iCorner > 0 && static_cast<size_t>(iCorner) < verts.size())
                    ++uses[static_cast<size_t>(iCorner)];

    // Maps old vertex numbers to new ones, 0 for a dropped vertex. If 2 of the vertices 1 to 4 is
    // unused, then 1, 3 and 4 become 1, 2 and 3.
    std::vector<INT32> newNumber(verts.size(), 0);
    std::vector<BuildVertex> kept(1);
    kept.reserve(verts.size());
    for (size_t v = 1; v < verts.size(); ++v)
    {
        BuildVertex& vertex = verts[v];
        vertex.vNormal.SetLength(1.0);
        if (uses[v] == 0)
            continue;
        newNumber[v] = static_cast<INT32>(kept.size());
        kept.push_back(std::move(vertex));
    }
    std::vector<BuildPoly> keptPolys(1);
    keptPolys.reserve(polys.size());
    for (size_t p = 1; p < polys.size(); ++p)
    {
        BuildPoly& poly = polys[p];
        if (poly.ubDegenerate != 0)
            continue;
        poly.ulNumber = static_cast<UINT32>(keptPolys.size());
        // A corner number out of range becomes 0, the blank vertex, so later code can index the
        // vertices by corner without a test.
        for (INT32& iCorner : poly.aiCorner)
            iCorner = iCorner > 0 && static_cast<size_t>(iCorner) < verts.size()
                          ? newNumber[static_cast<size_t>(iCorner)]
                          : 0;
        keptPolys.push_back(std::move(poly));
    }
    // The old weld targets name vertices by their old numbers, so each kept vertex is made its own
    // target.
    for (size_t v = 1; v < kept.size(); ++v)
        kept[v].iWeldTarget = static_cast<INT32>(v);
    verts = std::move(kept);
    polys = std::move(keptPolys);
    // Both counts include the blank entry 0.
    geom.iVertexCount = static_cast<INT32>(verts.size());
    geom.ulPolyCount = static_cast<UINT32>(polys.size());

    // Insertion waits until the lists are compacted, because the leaves store the new polygon
    // numbers.
    for (size_t p = 1; p < polys.size(); ++p)
    {
        const BuildPoly& poly = polys[p];
        const Vector3 triangle[3] = {verts[static_cast<size_t>(poly.aiCorner[0])].vPosition,
                                     verts[static_cast<size_t>(poly.aiCorner[1])].vPosition,
                                     verts[static_cast<size_t>(poly.aiCorner[2])].vPosition};
        if (!InsertPolygon(poly.ulNumber, PRETREE_KIND_POLY, triangle, poly.vNormal))
        {
            BuildLogF(BUILD_LOG_ERROR, "SortGeometry: Polygon %u cannot be inserted into tree",
                      poly.ulNumber);
            return false;
        }
    }
    // Needs every polygon in the tree, since the depth of the automatic regions is chosen from the
    // tree's depth and its node counts per level.
    AssignRegions();
    return true;
}

// ---- region assignment ------------------------------------------------------------

void OctBuildPreTree::AssignRegions()
{
    // The vertices' polygon lists are rebuilt first because the vote in SettleAmbiguous walks
    // along them. File regions are settled next, and empty ones may go only once all counts are
    // final. Automatic regions come last and take the polygons still at region 0. Old regions and
    // flags are cleared first, so a second call starts afresh.
    BuildLog(BUILD_LOG_PRINT, "Inserting polygons and vertices into regions...\n");
    std::vector<BuildVertex>& verts = m_pGeom->pVerts;
    std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    for (BuildVertex& v : verts)
    {
        v.polys.clear();
        v.iRegion = 0;
        v.ulFlags &= ~BUILD_VERTEX_SHARED;
    }
    for (size_t p = 1; p < polys.size(); ++p)
    {
        polys[p].usRegion = 0;
        polys[p].ulAxisFlags &= ~(BUILD_POLY_AMBIGUOUS_REGION | BUILD_POLY_CENTRE_IN_REGION);
        for (INT32 iCorner : polys[p].aiCorner)
            verts[static_cast<size_t>(iCorner)].polys.push_back(static_cast<UINT32>(p));
    }
    UINT32 ulMostUses = 0;
    for (const BuildVertex& v : verts)
        ulMostUses = std::max(ulMostUses, static_cast<UINT32>(v.polys.size()));
    // The full list stays in polys; only the 16-bit count stops at 65535.
    for (size_t v = 0; v < verts.size(); ++v)
        verts[v].usPolyCount = static_cast<UINT16>(std::min<size_t>(verts[v].polys.size(), 0xFFFF));
    (void)ulMostUses;

    if (m_regions.size() > 1)
    {
        AssignVertexRegions();
        std::vector<UINT32> ambiguous;
        AssignPolygonRegions(&ambiguous);
        SettleAmbiguous(ambiguous);
        RemoveEmptyRegions();
    }
    BuildAutoRegions();
    for (size_t p = 1; p < polys.size(); ++p)
        if (polys[p].usRegion == 0)
            BuildLogF(BUILD_LOG_ONLY, "Poly %u not found in ANY region.\n", static_cast<UINT32>(p));
}

// One region holding the vertex sets iRegion. Two or more leave it at 0 and set the shared flag,
// none leaves it at 0 without the flag, so a reader needs both to tell these cases apart. The
// search ends at the second hit.
void OctBuildPreTree::AssignVertexRegions()
{
    std::vector<BuildVertex>& verts = m_pGeom->pVerts;
    for (size_t v = 1; v < verts.size(); ++v)
    {
        UINT32 ulFound = 0, ulFirst = 0;
        for (size_t r = 1; r < m_regions.size() && ulFound < 2; ++r)
            if (m_regions[r].Contains(verts[v].vPosition))
            {
                ulFirst = ulFound == 0 ? static_cast<UINT32>(r) : ulFirst;
                ++ulFound;
            }
        if (ulFound > 1)
            verts[v].ulFlags |= BUILD_VERTEX_SHARED;
        verts[v].iRegion = ulFound == 1 ? static_cast<INT32>(ulFirst) : 0;
    }
}

// The centre decides when it lies in a region, the corners otherwise. The region set here is
// provisional for polygons marked ambiguous; those are collected for the vote.
void OctBuildPreTree::AssignPolygonRegions(std::vector<UINT32>* pAmbiguous)
{
    std::vector<BuildVertex>& verts = m_pGeom->pVerts;
    std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    for (size_t p = 1; p < polys.size(); ++p)
    {
        BuildPoly& poly = polys[p];
        if (poly.usRegion != 0)
            continue;
        // The lowest-numbered region holding the centre is taken for now, and a second one makes
        // the choice ambiguous.
        UINT32 ulInside = 0, ulFirst = 0;
        for (size_t r = 1; r < m_regions.size() && ulInside < 2; ++r)
            if (m_regions[r].Contains(poly.vCentre))
            {
                ulFirst = ulInside == 0 ? static_cast<UINT32>(r) : ulFirst;
                ++ulInside;
            }
        bool fAmbiguous = false;
        if (ulInside > 0)
        {
            poly.usRegion = static_cast<UINT16>(ulFirst);
            poly.ulAxisFlags |= BUILD_POLY_CENTRE_IN_REGION;
            fAmbiguous = ulInside > 1;
        }
        else
        {
            // The first corner that has a region, or is shared, sets the provisional one; a shared
            // corner sets 0. Corners in regions 0, 4, 0 give region 4 at once. Corners in 0, 4, 4
            // also give 4 but still go to the vote, because more than one corner has a region.
            INT32 iWithRegion = 0;
            bool fTaken = false, fShared = false;
            for (INT32 iCorner : poly.aiCorner)
            {
                const BuildVertex& v = verts[static_cast<size_t>(iCorner)];
                const bool fShares = (v.ulFlags & BUILD_VERTEX_SHARED) != 0;
                if (v.iRegion == 0 && !fShares)
                    continue;
                fShared = fShared || fShares;
                ++iWithRegion;
                if (!fTaken)
                {
                    poly.usRegion = static_cast<UINT16>(fShares ? 0 : v.iRegion);
                    fTaken = true;
                }
            }
            fAmbiguous = fShared || iWithRegion > 1;
        }
        if (fAmbiguous)
        {
            poly.ulAxisFlags |= BUILD_POLY_AMBIGUOUS_REGION;
            pAmbiguous->push_back(static_cast<UINT32>(p));
        }
        else if (poly.usRegion != 0)
            ++m_regions[poly.usRegion].ulPolyCount;
    }
}

// Each ambiguous polygon holds its own vote. The walk spreads from it across shared vertices as
// long as it meets ambiguous polygons, and the settled ones along the edge of that patch each give
// one vote to their region. The region with most votes that also holds the polygon wins.
void OctBuildPreTree::SettleAmbiguous(const std::vector<UINT32>& ambiguous)
{
    std::vector<BuildVertex>& verts = m_pGeom->pVerts;
    std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    // Visit marks by vote number, so no clearing between votes; the walk
    // runs on its own stack, since a patch of ambiguous polygons can be as
    // large as the level.
    std::vector<UINT32> visited(polys.size(), 0);
    std::vector<UINT32> stack;
    UINT32 ulVote = 0;
    for (UINT32 ulPoly : ambiguous)
    {
        ++ulVote;
        std::vector<std::pair<UINT16, UINT32>> counts; // region, count
        visited[ulPoly] = ulVote;
        stack.assign(1, ulPoly);
        while (!stack.empty())
        {
            const UINT32 ulAt = stack.back();
            stack.pop_back();
            for (INT32 iCorner : polys[ulAt].aiCorner)
                for (UINT32 ulNext : verts[static_cast<size_t>(iCorner)].polys)
                {
                    if (visited[ulNext] == ulVote)
                        continue;
                    visited[ulNext] = ulVote;
                    const BuildPoly& next = polys[ulNext];
                    if ((next.ulAxisFlags & BUILD_POLY_AMBIGUOUS_REGION) != 0)
                    {
                        stack.push_back(ulNext);
                        continue;
                    }
                    if (next.usRegion == 0)
                        continue;
                    auto it = std::find_if(counts.begin(), counts.end(),
                                           [&](const auto& c) { return c.first == next.usRegion; });
                    // Votes are kept for the first 20 regions met; a region found after that gets
                    // none.
                    if (it != counts.end())
                        ++it->second;
                    else if (counts.size() < MAX_VOTE_REGIONS)
                        counts.push_back({next.usRegion, 1});
                }
        }
        // The stable sort keeps regions with equal votes in the order the walk met them.
        std::stable_sort(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        BuildPoly& poly = polys[ulPoly];
        const bool fCentre = (poly.ulAxisFlags & BUILD_POLY_CENTRE_IN_REGION) != 0;
        bool fSettled = false;
        for (const auto& [usRegion, ulCount] : counts)
        {
            const PreRegion& region = m_regions[usRegion];
            // A polygon whose centre lies in a region is tested by its centre only; for the others
            // one corner inside the region is enough.
            bool fHolds = fCentre && region.Contains(poly.vCentre);
            for (INT32 k = 0; k < 3 && !fCentre && !fHolds; ++k)
                fHolds = region.Contains(verts[static_cast<size_t>(poly.aiCorner[k])].vPosition);
            if (fHolds)
            {
                poly.usRegion = usRegion;
                fSettled = true;
                break;
            }
        }
        // A polygon no neighbour settles keeps its first region, counted,
        // so that region is never removed under it.
        (void)fSettled;
        if (poly.usRegion != 0)
            ++m_regions[poly.usRegion].ulPolyCount;
    }
    // The marks stay on until every vote is over. Clearing them earlier would let a polygon
    // settled in this loop vote in the next ones, and the result would depend on their order.
    for (UINT32 ulPoly : ambiguous)
        polys[ulPoly].ulAxisFlags &= ~BUILD_POLY_AMBIGUOUS_REGION;
}

void OctBuildPreTree::RemoveEmptyRegions()
{
    // Entry 0 stays 0, so "no region" survives the remapping, and removed regions map to 0 as
    // well. With region 2 of 4 empty the numbers 1, 2, 3, 4 become 1, 0, 2, 3.
    std::vector<UINT16> remap(m_regions.size(), 0);
    std::vector<PreRegion> kept(1);
    for (size_t r = 1; r < m_regions.size(); ++r)
    {
        if (m_regions[r].ulPolyCount == 0)
            continue;
        remap[r] = static_cast<UINT16>(kept.size());
        kept.push_back(m_regions[r]);
        kept.back().ulNumber = remap[r];
    }
    if (kept.size() == m_regions.size())
        return;
    m_regions = std::move(kept);
    // Automatic regions are numbered from this count upwards, so it has to shrink with the list
    // before they are made.
    m_ulRegionsRead = static_cast<UINT32>(m_regions.size() - 1);
    // A region holding a polygon has a count above 0 and is kept, so no polygon loses its region
    // here. Vertices and leaf lists can name a removed region, and that entry then becomes 0 or is
    // left out.
    for (BuildPoly& poly : m_pGeom->pPolys)
        poly.usRegion = remap[poly.usRegion];
    for (BuildVertex& v : m_pGeom->pVerts)
        v.iRegion = remap[static_cast<size_t>(v.iRegion)];
    std::vector<PreTreeNode*> stack;
    if (pRoot != nullptr)
        stack.push_back(Root());
    while (!stack.empty())
    {
        PreTreeNode* pNode = stack.back();
        stack.pop_back();
        if (pNode->fLeaf)
        {
            std::vector<UINT16> list;
            for (UINT16 usRegion : pNode->regions)
                if (remap[usRegion] != 0)
                    list.push_back(remap[usRegion]);
            pNode->regions = std::move(list);
            continue;
        }
        for (INT32 i = 0; i < BUILD_NODE_CHILDREN; ++i)
            if (pNode->Kid(i) != nullptr)
                stack.push_back(pNode->Kid(i));
    }
}

// ---- automatic regions ----------------------------------------------------------------

void OctBuildPreTree::BuildAutoRegions()
{
    // Each step uses the one before it: the depth fixes the cubes, the cubes get provisional
    // regions, merging joins small ones, numbering closes the gaps merging leaves, and the check
    // compares final numbers. Cubes that own no region are filled last, with the final numbers of
    // their polygons.
    ChooseRegionDepth();
    MakeAutoRegionsFromCubes();
    MergeSmallAutoRegions();
    NumberAutoRegions();
    CheckAutoRegions();
    FillEmptyCubes();
}

void OctBuildPreTree::ChooseRegionDepth()
{
    // Climbs from the deepest level to the first with no more nodes than the wanted leaf count:
    // with 30000 nodes at depth 7 and 9000 at depth 6, a limit of 20000 gives 6. Nothing is
    // collapsed yet; MakeOctPreTree does that later.
    m_usLeafLimit = usDepth;
    while (m_usLeafLimit > 0 &&
           NodesAtDepth(m_usLeafLimit) > static_cast<UINT32>(std::max(m_iMaxLeafCount, 0)))
        --m_usLeafLimit;
    // Halves the cube while the half is nearer to the wanted size. A width of 16000 and a wanted
    // size of 3500 stop at 4000, depth 2, as 2000 would be farther off. The depth stays below the
    // leaf limit less one, so collapsing never reaches the region cubes. A wanted size of 0 goes
    // as deep as that allows.
    m_usRegionDepth = 0;
    m_flRegionCubeSize = flWidth;
    while (m_usRegionDepth + 1 < m_usLeafLimit &&
           std::fabs(m_flRegionCubeSize * 0.5f - m_flAutoRegionSize) <
               std::fabs(m_flRegionCubeSize - m_flAutoRegionSize))
    {
        m_flRegionCubeSize *= 0.5f;
        ++m_usRegionDepth;
    }
    if (m_usRegionDepth > MAX_REGION_KEY_DEPTH)
        BuildLogF(BUILD_LOG_ERROR,
                  "Automatic regions %u levels deep need cube indexes over 255; use a larger "
                  "auto region size.\n",
                  m_usRegionDepth);
}

// A polygon sits in every leaf it overlaps, so the gathered numbers are sorted and made distinct;
// the result is ascending. Collision polygons are not included, and a null node gives an empty
// list.
void OctBuildPreTree::GatherPolys(const PreTreeNode* pNode, std::vector<UINT32>* pScratch) const
{
    pScratch->clear();
    std::vector<const PreTreeNode*> stack;
    if (pNode != nullptr)
        stack.push_back(pNode);
    std::vector<UINT32> seen;
    while (!stack.empty())
    {
        const PreTreeNode* pAt = stack.back();
        stack.pop_back();
        if (pAt->fLeaf)
        {
            for (UINT32 ulPoly : pAt->polys)
                seen.push_back(ulPoly);
            continue;
        }
        for (INT32 i = BUILD_NODE_CHILDREN - 1; i >= 0; --i)
            if (pAt->Kid(i) != nullptr)
                stack.push_back(pAt->Kid(i));
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    if (seen.size() > PRETREE_SCRATCH_LIMIT)
        BuildLog(BUILD_LOG_ERROR, "OctBuildPreTree::m_ppPolyList too long.");
    *pScratch = std::move(seen);
}

namespace
{
struct CubeVisit
{
    PreTreeNode* pNode;
    UINT32 x, y, z;
};

// The nodes at the depth in tree order (octant order, depth first).
std::vector<CubeVisit> CubesAtDepth(PreTreeNode* pRoot, UINT16 usAt)
{
    // Children are pushed from 7 down to 0 so that they are popped from 0 up. Region numbers are
    // handed out in this order. A child's cell is twice its parent's plus the octant's bits:
    // octant 5 below cell (1, 0, 0) is (3, 0, 1).
    std::vector<CubeVisit> out;
    struct Step
    {
        CubeVisit cube;
        UINT16 usDepth;
    };
    std::vector<Step> stack;
    if (pRoot != nullptr)
        stack.push_back({{pRoot, 0, 0, 0}, 0});
    while (!stack.empty())
    {
        const Step s = stack.back();
        stack.pop_back();
        if (s.usDepth == usAt)
        {
            out.push_back(s.cube);
            continue;
        }
        // A leaf above the asked depth has no cubes there and adds nothing.
        if (s.cube.pNode->fLeaf)
            continue;
        for (INT32 i = BUILD_NODE_CHILDREN - 1; i >= 0; --i)
            if (PreTreeNode* pKid = s.cube.pNode->Kid(i))
                stack.push_back({{pKid, s.cube.x * 2 + ((i >> 2) & 1),
                                  s.cube.y * 2 + ((i >> 1) & 1), s.cube.z * 2 + (i & 1)},
                                 static_cast<UINT16>(s.usDepth + 1)});
    }
    return out;
}
} // namespace

// Each cube claims the polygons that have no region and whose centre it contains. A polygon
// reaching into several cubes is seen by each of them but taken once, because it has a region from
// then on.
void OctBuildPreTree::MakeAutoRegionsFromCubes()
{
    m_autoRegions.clear();
    std::vector<BuildVertex>& verts = m_pGeom->pVerts;
    std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    std::vector<UINT32> scratch;
    const float flEdge = m_flRegionCubeSize;
    for (const CubeVisit& cube : CubesAtDepth(Root(), m_usRegionDepth))
    {
        GatherPolys(cube.pNode, &scratch);
        const Vector3 cubeMin{vCubeMin.x + cube.x * flEdge, vCubeMin.y + cube.y * flEdge,
                              vCubeMin.z + cube.z * flEdge};
        float afBox[6];
        BoxAt(cubeMin, flEdge, afBox);
        const Vector3 centre{cubeMin.x + flEdge * 0.5f, cubeMin.y + flEdge * 0.5f,
                             cubeMin.z + flEdge * 0.5f};
        // Provisional number: the regions read, plus the place in m_autoRegions, plus one. With
        // three regions read the first is 4. A cube that claims nothing adds no region, so the
        // next cube uses the same number.
        const UINT32 ulNumber = m_ulRegionsRead + static_cast<UINT32>(m_autoRegions.size()) + 1;
        UINT32 ulCount = 0;
        for (UINT32 ulPoly : scratch)
        {
            BuildPoly& poly = polys[ulPoly];
            if (poly.usRegion != 0 || !BoxContainsPoint(afBox, poly.vCentre))
                continue;
            // Tested only when a polygon really needs the number, and before the cast would cut it
            // to 16 bits.
            if (ulNumber > MAX_REGION_NUMBER)
                BuildLog(BUILD_LOG_ERROR,
                         "Too many regions: region numbers are 16-bit; use a larger auto "
                         "region size.\n");
            poly.usRegion = static_cast<UINT16>(ulNumber);
            ++ulCount;
            // Keeps the greatest distance from a cube's centre to a corner of a polygon it
            // claimed, over all cubes; MakeOctPreTree caps it and stores it as the frustum margin.
            for (INT32 iCorner : poly.aiCorner)
                m_flRegionRadius =
                    std::max(m_flRegionRadius,
                             Distance(centre, verts[static_cast<size_t>(iCorner)].vPosition));
        }
        if (ulCount == 0)
            continue;
        AutoRegion region;
        region.cubes.push_back(CubeKey(m_usRegionDepth, cube.x, cube.y, cube.z));
        region.vCentre = centre;
        region.ulPolyCount = ulCount;
        m_autoRegions.push_back(std::move(region));
        cube.pNode->usRegion = static_cast<UINT16>(ulNumber);
        cube.pNode->usObjectCount = static_cast<UINT16>(std::min<UINT32>(ulCount, 0xFFFF));
        // usPreTree keeps this provisional number; merging and renumbering change only usRegion.
        cube.pNode->usPreTree = static_cast<UINT16>(ulNumber);
    }
}

// Follows the merges from region to region until one that was not merged. The walk ends because a
// region only joins one that still has polygons, and a merged one has none, so no circle can form.
// Numbers of file regions come back unchanged, and before NumberAutoRegions has run the survivor's
// provisional number is returned.
UINT32 OctBuildPreTree::FinalAutoNumber(UINT32 ulNumber) const
{
    if (ulNumber <= m_ulRegionsRead)
        return ulNumber;
    size_t i = ulNumber - m_ulRegionsRead - 1;
    if (i >= m_autoRegions.size())
        return ulNumber;
    while (m_autoRegions[i].ulMergedInto != 0)
        i = m_autoRegions[i].ulMergedInto - m_ulRegionsRead - 1;
    return m_autoRegions[i].ulFinal != 0 ? m_autoRegions[i].ulFinal
                                         : static_cast<UINT32>(i) + m_ulRegionsRead + 1;
}

// One pass in order of creation. A small region joins the first of its six face neighbours that
// qualifies, tried as -x, +x, -y, +y, -z, +z; with none it stays as it is.
void OctBuildPreTree::MergeSmallAutoRegions()
{
    const UINT32 ulSide = 1u << m_usRegionDepth;
    const INT32 aiStep[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (size_t i = 0; i < m_autoRegions.size(); ++i)
    {
        AutoRegion& small = m_autoRegions[i];
        if (small.ulMergedInto != 0 || small.ulPolyCount < 1 ||
            small.ulPolyCount > SMALL_REGION_MOST)
            continue;
        UINT32 x, y, z;
        // The front entry is the cube the region was made from, since merges append at the back.
        // Only that cube's neighbours are tried.
        KeyCell(small.cubes.front(), &x, &y, &z);
        for (const auto& step : aiStep)
        {
            // Signed 64-bit, so that a step down from 0 gives -1 and is caught by the range test
            // instead of wrapping.
            const INT64 nx = INT64(x) + step[0], ny = INT64(y) + step[1], nz = INT64(z) + step[2];
            if (nx < 0 || ny < 0 || nz < 0 || nx >= ulSide || ny >= ulSide || nz >= ulSide)
                continue;
            const PreTreeNode* pNext = CubeNode(m_usRegionDepth, static_cast<UINT32>(nx),
                                                static_cast<UINT32>(ny), static_cast<UINT32>(nz));
            // Skips cubes with no node and those without an automatic region.
            if (pNext == nullptr || pNext->usRegion <= m_ulRegionsRead)
                continue;
            // The cube's number already names the region that holds it now.
            const size_t t = pNext->usRegion - m_ulRegionsRead - 1;
            AutoRegion& target = m_autoRegions[t];
            // After an earlier merge the neighbouring cube may already belong to this same region,
            // so t can equal i.
            if (t == i || target.ulPolyCount < 1 || target.ulPolyCount > MERGE_TARGET_MOST ||
                !(Distance(target.vCentre, small.vCentre) < MERGE_REACH_CUBES * m_flRegionCubeSize))
                continue;
            const UINT32 ulTargetNumber = static_cast<UINT32>(t) + m_ulRegionsRead + 1;
            const float flSmallCubes = static_cast<float>(small.cubes.size());
            const float flTargetCubes = static_cast<float>(target.cubes.size());
            // Mean of the two centres weighted by cubes: one cube at x = 0 joining three centred
            // at x = 400 gives 300.
            target.vCentre =
                Scaled(Scaled(target.vCentre, flTargetCubes) + Scaled(small.vCentre, flSmallCubes),
                       1.0f / (flSmallCubes + flTargetCubes));
            target.ulPolyCount += small.ulPolyCount;
            target.cubes.insert(target.cubes.end(), small.cubes.begin(), small.cubes.end());
            // The emptied entry stays in the list, because provisional numbers are places in it;
            // removing it would shift all later ones.
            small.cubes.clear();
            small.ulPolyCount = 0;
            small.ulMergedInto = ulTargetNumber;
            // All cubes of the target are marked again, the old ones for the new count and the new
            // ones for the number, so that a later neighbour test finds the region that holds them
            // now.
            for (UINT32 ulKey : target.cubes)
            {
                UINT32 cx, cy, cz;
                KeyCell(ulKey, &cx, &cy, &cz);
                if (PreTreeNode* pCube = CubeNode(m_usRegionDepth, cx, cy, cz))
                {
                    pCube->usRegion = static_cast<UINT16>(ulTargetNumber);
                    pCube->usObjectCount =
                        static_cast<UINT16>(std::min<UINT32>(target.ulPolyCount, 0xFFFF));
                }
            }
            break;
        }
    }
}

// Surviving regions are numbered without gaps after the file regions. With three regions read and
// 5 merged into 4, region 4 stays 4 and 6 becomes 5.
void OctBuildPreTree::NumberAutoRegions()
{
    UINT32 ulNext = m_ulRegionsRead;
    for (AutoRegion& region : m_autoRegions)
        if (region.ulMergedInto == 0)
            region.ulFinal = ++ulNext;
    m_ulAutoRegions = ulNext - m_ulRegionsRead;
    const UINT32 ulSubMeshes = SubMeshCount();
    std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    // Every ulFinal has to be set before this loop. Each number may be translated only once, as a
    // final number passed through FinalAutoNumber again would be taken for a provisional one.
    for (size_t p = 1; p < polys.size(); ++p)
    {
        BuildPoly& poly = polys[p];
        if (poly.usRegion > m_ulRegionsRead)
            poly.usRegion = static_cast<UINT16>(FinalAutoNumber(poly.usRegion));
        if (poly.usRegion > ulSubMeshes)
            BuildLogF(BUILD_LOG_ONLY, "Polygon %u in invalid submesh %u\n", static_cast<UINT32>(p),
                      static_cast<UINT32>(poly.usRegion));
    }
    for (const CubeVisit& cube : CubesAtDepth(Root(), m_usRegionDepth))
    {
        if (cube.pNode->usRegion > m_ulRegionsRead)
            cube.pNode->usRegion = static_cast<UINT16>(FinalAutoNumber(cube.pNode->usRegion));
        if (cube.pNode->usRegion > ulSubMeshes)
            BuildLogF(BUILD_LOG_ONLY, "Invalid submesh %u\n",
                      static_cast<UINT32>(cube.pNode->usRegion));
    }
}

// Changes no region. A polygon that does not lie in a cube of its region is only logged, while a
// cube with the wrong region, or one that its region's geometry does not touch, is a build error.
void OctBuildPreTree::CheckAutoRegions()
{
    const std::vector<BuildVertex>& verts = m_pGeom->pVerts;
    const std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    const UINT32 ulSubMeshes = SubMeshCount();
    std::vector<std::array<float, 6>> boxes(
        size_t(ulSubMeshes) + 1, {SUBMESH_BOX_START, SUBMESH_BOX_START, SUBMESH_BOX_START,
                                  -SUBMESH_BOX_START, -SUBMESH_BOX_START, -SUBMESH_BOX_START});
    for (size_t p = 1; p < polys.size(); ++p)
    {
        if (polys[p].usRegion == 0 || polys[p].usRegion > ulSubMeshes)
            continue;
        std::array<float, 6>& box = boxes[polys[p].usRegion];
        for (INT32 iCorner : polys[p].aiCorner)
        {
            const Vector3& v = verts[static_cast<size_t>(iCorner)].vPosition;
            for (INT32 a = 0; a < 3; ++a)
            {
                box[a] = std::min(box[a], v[a]);
                box[a + 3] = std::max(box[a + 3], v[a]);
            }
        }
    }
    const float flEdge = m_flRegionCubeSize;
    const INT64 llSide = INT64(1) << m_usRegionDepth;
    for (size_t p = 1; p < polys.size(); ++p)
    {
        const BuildPoly& poly = polys[p];
        if (poly.usRegion <= m_ulRegionsRead)
            continue;
        // A centre less than 0.01 above a cube's lower face may have been claimed by the cube
        // below, so both are tried. With an edge of 1000, an offset of 2000.005 tries cells 1 and
        // 2.
        INT64 aLow[3], aHigh[3];
        for (INT32 a = 0; a < 3; ++a)
        {
            const float flOffset = poly.vCentre[a] - vCubeMin[a];
            // The clamp keeps a centre on or just outside the tree's outer faces within the grid.
            const INT64 i =
                std::clamp<INT64>(static_cast<INT64>(std::floor(flOffset / flEdge)), 0, llSide - 1);
            aHigh[a] = i;
            aLow[a] = (i > 0 && flOffset - static_cast<float>(i) * flEdge < LOWER_FACE_MARGIN)
                          ? i - 1
                          : i;
        }
        bool fFound = false;
        for (INT64 x = aLow[0]; x <= aHigh[0] && !fFound; ++x)
            for (INT64 y = aLow[1]; y <= aHigh[1] && !fFound; ++y)
                for (INT64 z = aLow[2]; z <= aHigh[2] && !fFound; ++z)
                {
                    const PreTreeNode* pCube =
                        CubeNode(m_usRegionDepth, static_cast<UINT32>(x), static_cast<UINT32>(y),
                                 static_cast<UINT32>(z));
                    fFound = pCube != nullptr && pCube->usRegion == poly.usRegion;
                }
        if (!fFound)
            BuildLogF(BUILD_LOG_ONLY, "Poly %u not found in correct region.\n",
                      static_cast<UINT32>(p));
    }
    for (const AutoRegion& region : m_autoRegions)
    {
        // Merged regions have neither cubes nor a final number, so there is nothing to look up for
        // them.
        if (region.ulMergedInto != 0 || region.ulFinal > ulSubMeshes)
            continue;
        const std::array<float, 6>& box = boxes[region.ulFinal];
        for (UINT32 ulKey : region.cubes)
        {
            UINT32 x, y, z;
            KeyCell(ulKey, &x, &y, &z);
            const PreTreeNode* pCube = CubeNode(m_usRegionDepth, x, y, z);
            if (pCube == nullptr || pCube->usRegion != region.ulFinal)
                BuildLog(BUILD_LOG_ERROR, "Region has wrong automesh.");
            float afCube[6];
            BoxAt({vCubeMin.x + x * flEdge, vCubeMin.y + y * flEdge, vCubeMin.z + z * flEdge},
                  flEdge, afCube);
            // A region without polygons still has its inside-out starting box, which meets no cube
            // within the coordinate range and so ends up here as well.
            if (!ClosedBoxesMeet(afCube, box.data()))
                BuildLog(BUILD_LOG_ERROR, "AutoMesh has no vertices inside region. You probably "
                                          "have an old .cub file!");
        }
    }
}

// A cube whose polygons were all claimed elsewhere takes the region that most of them belong to,
// so that CubeRegionsMeeting finds a region there. One without any such polygon stays at 0.
void OctBuildPreTree::FillEmptyCubes()
{
    const std::vector<BuildPoly>& polys = m_pGeom->pPolys;
    std::vector<UINT32> scratch;
    for (const CubeVisit& cube : CubesAtDepth(Root(), m_usRegionDepth))
    {
        if (cube.pNode->usRegion != 0)
            continue;
        GatherPolys(cube.pNode, &scratch);
        std::vector<std::pair<UINT16, UINT32>> counts;
        for (UINT32 ulPoly : scratch)
        {
            const UINT16 usRegion = polys[ulPoly].usRegion;
            if (usRegion == 0)
                continue;
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto& c) { return c.first == usRegion; });
            if (it != counts.end())
                ++it->second;
            else
                counts.push_back({usRegion, 1});
        }
        if (counts.empty())
            continue;
        // The first of equal counts wins. The polygons come in ascending order, so that is the
        // region of the lowest-numbered one.
        const auto best =
            std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        cube.pNode->usRegion = best->first;
        cube.pNode->usObjectCount = static_cast<UINT16>(std::min<UINT32>(best->second, 0xFFFF));
    }
}

// ---- collision polygons, particle systems and props ------------------------------------

void OctBuildPreTree::InsertGameDataPolys(const GameData& gameData)
{
    // A polygon that cannot be inserted is reported and skipped, and the build goes on, unlike in
    // SortGeometry. The leaf stores the polygon's iSurface, while the warning names its place in
    // the list.
    for (size_t i = 0; i < gameData.gpGDPolys.size(); ++i)
    {
        const GameData::CompiledPoly& poly = gameData.gpGDPolys[i];
        Vector3 triangle[3] = {};
        bool fValid = true;
        for (INT32 c = 0; c < 3; ++c)
        {
            const INT32 iVertex = poly.aiVertexRecords[c];
            // Once one index is bad the flag stays false, so the remaining corners are not looked
            // up and the polygon is not offered to the tree.
            fValid = fValid && iVertex >= 0 &&
                     static_cast<size_t>(iVertex) < gameData.m_pVertices.size();
            if (fValid)
                triangle[c] = gameData.m_pVertices[static_cast<size_t>(iVertex)];
        }
        if (fValid && InsertPolygon(static_cast<UINT32>(poly.iSurface), PRETREE_KIND_GD_POLY,
                                    triangle, poly.vNormal))
            continue;
        BuildLogF(BUILD_LOG_PRINT, "Warning: GD Polygon %u cannot be inserted into tree\n",
                  static_cast<UINT32>(i));
        for (INT32 c = 0; c < 3; ++c)
            BuildLogF(BUILD_LOG_PRINT, "\tVertex %d: \t%f  \t%f  \t%f\n%s", c + 1,
                      static_cast<double>(triangle[c].x), static_cast<double>(triangle[c].y),
                      static_cast<double>(triangle[c].z), c == 2 ? "\n" : "");
    }
}

// Regions of the cubes the box touches, each once, in tree order; a subtree that misses the box is
// skipped whole. It reads the regions stored at m_usRegionDepth, so it works only after
// BuildAutoRegions and before the nodes are freed.
std::vector<UINT16> OctBuildPreTree::CubeRegionsMeeting(const float* pflBox) const
{
    std::vector<UINT16> found;
    struct Step
    {
        const PreTreeNode* pNode;
        Vector3 vMin;
        float flEdge;
        UINT16 usDepth;
    };
    std::vector<Step> stack;
    if (pRoot != nullptr)
        stack.push_back({Root(), vCubeMin, flWidth, 0});
    while (!stack.empty())
    {
        const Step s = stack.back();
        stack.pop_back();
        float afNode[6];
        BoxAt(s.vMin, s.flEdge, afNode);
        if (!ClosedBoxesMeet(afNode, pflBox))
            continue;
        if (s.usDepth == m_usRegionDepth)
        {
            if (s.pNode->usRegion != 0 &&
                std::find(found.begin(), found.end(), s.pNode->usRegion) == found.end())
                found.push_back(s.pNode->usRegion);
            continue;
        }
        if (s.pNode->fLeaf)
            continue;
        const float flHalf = s.flEdge * 0.5f;
        for (INT32 i = BUILD_NODE_CHILDREN - 1; i >= 0; --i)
            if (const PreTreeNode* pKid = s.pNode->Kid(i))
                stack.push_back({pKid, OctantMin(s.vMin, flHalf, i), flHalf,
                                 static_cast<UINT16>(s.usDepth + 1)});
    }
    return found;
}

// True when the object is in the region's list afterwards, also when it was there before. Callers
// write the call to the left of ||, since on the right it would be skipped once the object has
// been placed.
bool OctBuildPreTree::RecordIn(std::vector<std::vector<UINT16>>& perRegion, UINT16 usRegion,
                               UINT16 usObject)
{
    if (usRegion == 0 || usRegion >= perRegion.size())
        return false;
    std::vector<UINT16>& list = perRegion[usRegion];
    if (std::find(list.begin(), list.end(), usObject) == list.end())
        list.push_back(usObject);
    return true;
}

// Lays out the unplaced objects, a 0, then each region's objects followed by a 0. With 5 unplaced,
// 2 and 3 in region 1 and 2 in region 3, the entries are 5 0 2 3 0 2 0 and the starts 0 2 0 5. A
// start of 0 means no objects, which is clear because the first 0 always comes before any region's
// list.
void OctBuildPreTree::BuildPlacedList(const std::vector<std::vector<UINT16>>& perRegion,
                                      const std::vector<UINT16>& unplaced, RegionObjectList* pOut,
                                      UINT32 ulLimit, const char* zWhat)
{
    pOut->entries = unplaced;
    pOut->entries.push_back(0);
    pOut->starts.assign(perRegion.size(), 0);
    for (size_t r = 1; r < perRegion.size(); ++r)
    {
        if (perRegion[r].empty())
            continue;
        // The extra one is the closing 0. The test comes before the start is cut to 16 bits and
        // before the entries are copied.
        if (pOut->entries.size() + perRegion[r].size() + 1 > ulLimit)
            BuildLogF(BUILD_LOG_ERROR,
                      "Too many %s in regions: the region list holds at most %u entries.\n", zWhat,
                      ulLimit);
        pOut->starts[r] = static_cast<UINT16>(pOut->entries.size());
        pOut->entries.insert(pOut->entries.end(), perRegion[r].begin(), perRegion[r].end());
        pOut->entries.push_back(0);
    }
    // Catches the case the loop cannot see, where the unplaced objects alone exceed the limit.
    if (pOut->entries.size() > ulLimit)
        BuildLogF(BUILD_LOG_ERROR,
                  "Too many %s in regions: the region list holds at most %u entries.\n", zWhat,
                  ulLimit);
}

// Tries the position first and, if that finds nothing, the corners of the system's bounds; what
// still has no region goes to the front list.
void OctBuildPreTree::PlaceParticleSystems(const LevelRecord& level)
{
    const size_t uiCount = level.particleSystems.size();
    if (uiCount > MAX_PARTICLE_ENTRIES)
        BuildLog(BUILD_LOG_ERROR, "Too many particle systems: at most 65535.\n");
    std::vector<std::vector<UINT16>> perRegion(size_t(SubMeshCount()) + 1);
    std::vector<UINT16> unplaced;
    // The file's regions take precedence: the cubes are asked only when none of those holds the
    // point. One point can still be recorded in several regions.
    auto placeAt = [&](const Vector3& p, UINT16 usNumber)
    {
        bool fPlaced = false;
        for (size_t r = 1; r < m_regions.size(); ++r)
            if (m_regions[r].Contains(p))
                fPlaced = RecordIn(perRegion, static_cast<UINT16>(r), usNumber) || fPlaced;
        if (fPlaced)
            return true;
        const float afPoint[6] = {p.x, p.y, p.z, p.x, p.y, p.z};
        for (UINT16 usRegion : CubeRegionsMeeting(afPoint))
            fPlaced = RecordIn(perRegion, usRegion, usNumber) || fPlaced;
        return fPlaced;
    };
    for (size_t i = 0; i < uiCount; ++i)
    {
        const LevelParticleSystem& system = level.particleSystems[i];
        // Numbers follow the level's list and start at 1, because 0 ends a list. A skipped cloud
        // keeps its number, so the later systems do not move up, but it appears in neither the
        // region lists nor the unplaced one.
        const auto usNumber = static_cast<UINT16>(i + 1);
        if (StartsWithCloud(system.Name()))
            continue;
        const LevelFloat3 at = system.Position();
        const Vector3 p{at.x * UNITS_PER_EDITOR_UNIT, at.y * UNITS_PER_EDITOR_UNIT,
                        at.z * UNITS_PER_EDITOR_UNIT};
        bool fPlaced = placeAt(p, usNumber);
        // The record must reach past the three floats of the size before any bounds field is read.
        if (!fPlaced && system.image.size() >= PARTICLE_BOX_SIZE + 12)
        {
            const UINT32 ulMode = GetLE32(&system.image[PARTICLE_BOUNDS_MODE]);
            const Vector3 size = StoredVector(&system.image[PARTICLE_BOX_SIZE]);
            float flHalf = 0.0f;
            if (ulMode == PARTICLE_BOUNDS_BOX)
                flHalf = PARTICLE_BOX_HALF;
            else if (ulMode == PARTICLE_BOUNDS_SPHERE &&
                     GetLEFloat(&system.image[PARTICLE_SPHERE_RADIUS]) > 0.0f)
                flHalf = PARTICLE_SPHERE_HALF;
            // Stays 0 for other modes and for a sphere without a positive radius; the system is
            // then left unplaced.
            if (flHalf > 0.0f)
            {
                const float afBox[6] = {p.x - size.x * flHalf, p.y - size.y * flHalf,
                                        p.z - size.z * flHalf, p.x + size.x * flHalf,
                                        p.y + size.y * flHalf, p.z + size.z * flHalf};
                for (INT32 k = 0; k < 8; ++k)
                    fPlaced = placeAt(BoxCornerOf(afBox, k), usNumber) || fPlaced;
            }
        }
        if (!fPlaced)
            unplaced.push_back(usNumber);
    }
    BuildPlacedList(perRegion, unplaced, &m_particles, MAX_PARTICLE_ENTRIES, "particle systems");
    m_particles.ulObjectCount = static_cast<UINT32>(uiCount);
}

// Props and bitmaps share one run of numbers: after 10 props the first bitmap is 11. Unlike
// particle systems, a prop is recorded in the cubes' regions even when a file region already holds
// it.
void OctBuildPreTree::PlaceProps(const LevelRecord& level)
{
    std::vector<std::vector<UINT16>> perRegion(size_t(SubMeshCount()) + 1);
    std::vector<UINT16> unplaced;
    UINT32 ulNumber = 0;
    for (const std::vector<LevelProp>* pList : {&level.props, &level.bitmaps})
        for (const LevelProp& prop : *pList)
        {
            ++ulNumber;
            if (ulNumber > MAX_REGION_NUMBER)
                BuildLog(BUILD_LOG_ERROR, "Too many props: at most 65535.\n");
            const auto usNumber = static_cast<UINT16>(ulNumber);
            const std::vector<UINT8>& boxes = prop.animObject.boundBoxes;
            bool fPlaced = false;
            float afAll[6] = {0, 0, 0, 0, 0, 0};
            // Each stored box is 24 bytes, its minimum and then its maximum; an incomplete one at
            // the end is ignored. File regions are tested against the corners of every box, the
            // cubes against the box around them all.
            for (size_t at = 0; at + BOUND_BOX_SIZE <= boxes.size(); at += BOUND_BOX_SIZE)
            {
                const Vector3 lo = Scaled(StoredVector(&boxes[at]), UNITS_PER_EDITOR_UNIT);
                const Vector3 hi = Scaled(StoredVector(&boxes[at + 12]), UNITS_PER_EDITOR_UNIT);
                const float afBox[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
                // The first box is copied instead of merged, because merging with the zeros would
                // stretch the result to the origin.
                for (INT32 a = 0; a < 6; ++a)
                    afAll[a] = at == 0 ? afBox[a]
                                       : (a < 3 ? std::min(afAll[a], afBox[a])
                                                : std::max(afAll[a], afBox[a]));
                for (INT32 k = 0; k < 8; ++k)
                    for (size_t r = 1; r < m_regions.size(); ++r)
                        if (m_regions[r].Contains(BoxCornerOf(afBox, k)))
                            fPlaced =
                                RecordIn(perRegion, static_cast<UINT16>(r), usNumber) || fPlaced;
            }
            // Without a full box afAll is still all zeros and would find the regions around the
            // origin, so the prop is left unplaced instead.
            if (boxes.size() >= BOUND_BOX_SIZE)
                for (UINT16 usRegion : CubeRegionsMeeting(afAll))
                    fPlaced = RecordIn(perRegion, usRegion, usNumber) || fPlaced;
            if (!fPlaced)
                unplaced.push_back(usNumber);
        }
    BuildPlacedList(perRegion, unplaced, &m_props, MAX_REGION_PROP_ENTRIES, "props");
    m_props.ulObjectCount = ulNumber;
}

// ---- the hand-over -------------------------------------------------------------------

void OctBuildPreTree::CollapseOneLevel()
{
    // Turns the parents of the deepest level into leaves. This works because all leaves lie at
    // depth usDepth; each parent takes over the lists of its children without duplicates.
    BuildLog(BUILD_LOG_PRINT, "Collapsing tree by one level.\n");
    const UINT16 usParents = static_cast<UINT16>(usDepth - 1);
    for (const CubeVisit& cube : CubesAtDepth(Root(), usParents))
    {
        PreTreeNode* pNode = cube.pNode;
        if (pNode->fLeaf)
            continue;
        std::vector<UINT16> regions;
        std::vector<UINT32> polys, gdPolys;
        UINT32 ulObjects = 0;
        for (INT32 i = 0; i < BUILD_NODE_CHILDREN; ++i)
        {
            PreTreeNode* pKid = pNode->Kid(i);
            if (pKid == nullptr)
                continue;
            AppendDistinct(regions, pKid->regions);
            AppendDistinct(polys, pKid->polys);
            AppendDistinct(gdPolys, pKid->gdPolys);
            // The child must be freed and its slot cleared here, since FreeNodes does not look
            // below a node once it is a leaf.
            delete pKid;
            pNode->apSlots[i] = nullptr;
        }
        // Tested again because eight lists that each kept the limit can exceed it together.
        if (regions.size() > MAX_LEAF_REGIONS)
            BuildLog(BUILD_LOG_ERROR, "Too many regions in FindLeafRegions.\n");
        ulObjects = static_cast<UINT32>(polys.size() + gdPolys.size());
        pNode->regions = std::move(regions);
        pNode->polys = std::move(polys);
        pNode->gdPolys = std::move(gdPolys);
        pNode->fLeaf = true;
        // An automatic-region cube keeps its region's count.
        if (pNode->usRegion == 0)
            pNode->usObjectCount = static_cast<UINT16>(std::min<UINT32>(ulObjects, 0xFFFF));
    }
    // Depth and width change together: the leaf grid in MakeOctPreTree is measured in flLeafWidth.
    --usDepth;
    flLeafWidth *= 2.0f;
}

// Collapses the tree to the leaf limit, writes nodes and leaves as flat tables, frees the nodes
// and copies the region and object tables. It can do so once only, and everything that looks up
// nodes has to be finished before.
std::unique_ptr<OctPreTree> OctBuildPreTree::MakeOctPreTree()
{
    auto pTree = std::make_unique<OctPreTree>();
    OctPreTree& t = *pTree;
    m_flRegionRadius = std::min(m_flRegionRadius, REGION_RADIUS_CAP);
    // Stops early when the root itself has become a leaf, as it has no parent level to collapse
    // into.
    while (usDepth > m_usLeafLimit && pRoot != nullptr && !Root()->fLeaf)
        CollapseOneLevel();

    // Entry 0 of each table is reserved, so a 0 in a child word or a leaf slot means none.
    t.pNodes.assign(OCT_NODE_WORDS, 0);
    t.pLeaves.assign(OCT_LEAF_WORDS, 0);
    t.pulLeafPolys.assign(1, 0);
    t.pulGDPolys.assign(1, 0);
    t.pusRegionList.assign(1, 0);
    bool fAnyRegions = false;
    struct Found
    {
        UINT32 ulLeaf;
        UINT32 x, y, z;
    };
    std::vector<Found> leaves;

    // Numbers in depth-first order; a node's word of a child is filled once
    // the child has its number.
    struct Step
    {
        PreTreeNode* pNode;
        UINT32 ulParentWord; // index into pNodes of the parent's child word, 0 for the root
        UINT32 x, y, z;
    };
    std::vector<Step> stack;
    if (pRoot != nullptr)
        stack.push_back({Root(), 0, 0, 0, 0});
    while (!stack.empty())
    {
        const Step s = stack.back();
        stack.pop_back();
        PreTreeNode* pNode = s.pNode;
        if (pNode->fLeaf)
        {
            // The number is taken before the table grows, so the first leaf is 1. pLeaf stays
            // valid because pLeaves does not grow again until the next leaf.
            const UINT32 ulLeaf = static_cast<UINT32>(t.pLeaves.size() / OCT_LEAF_WORDS);
            t.pLeaves.resize(t.pLeaves.size() + OCT_LEAF_WORDS, 0);
            UINT32* pLeaf = &t.pLeaves[size_t(ulLeaf) * OCT_LEAF_WORDS];
            if (!pNode->regions.empty())
            {
                // Region lists end with a 0, while the polygon lists below begin with their
                // length. The first leaf with regions 3 and 7 gives 0 3 7 0 and slot 1; with
                // polygons 4 and 9 it gives 0 2 4 9 and slot 1.
                pLeaf[OCT_LEAF_SLOT_REGIONS] = static_cast<UINT32>(t.pusRegionList.size());
                t.pusRegionList.insert(t.pusRegionList.end(), pNode->regions.begin(),
                                       pNode->regions.end());
                t.pusRegionList.push_back(0);
                fAnyRegions = true;
            }
            if (!pNode->polys.empty())
            {
                pLeaf[OCT_LEAF_SLOT_POLYGONS] = static_cast<UINT32>(t.pulLeafPolys.size());
                t.pulLeafPolys.push_back(static_cast<UINT32>(pNode->polys.size()));
                t.pulLeafPolys.insert(t.pulLeafPolys.end(), pNode->polys.begin(),
                                      pNode->polys.end());
            }
            if (!pNode->gdPolys.empty())
            {
                pLeaf[OCT_LEAF_SLOT_GAME_DATA] = static_cast<UINT32>(t.pulGDPolys.size());
                t.pulGDPolys.push_back(static_cast<UINT32>(pNode->gdPolys.size()));
                t.pulGDPolys.insert(t.pulGDPolys.end(), pNode->gdPolys.begin(),
                                    pNode->gdPolys.end());
            }
            // A child word holds a plain number for nodes and leaves alike. All leaves lie at the
            // tree's last level, so the level tells which table it belongs to.
            if (s.ulParentWord != 0)
                t.pNodes[s.ulParentWord] = ulLeaf;
            leaves.push_back({ulLeaf, s.x, s.y, s.z});
            continue;
        }
        const UINT32 ulNode = static_cast<UINT32>(t.pNodes.size() / OCT_NODE_WORDS);
        t.pNodes.resize(t.pNodes.size() + OCT_NODE_WORDS, 0);
        // The first word packs the provisional region number below the final one; the words after
        // it are the eight children.
        t.pNodes[size_t(ulNode) * OCT_NODE_WORDS] =
            UINT32(pNode->usPreTree) | (UINT32(pNode->usRegion) << OCT_NODE_SUBMESH_SHIFT);
        if (s.ulParentWord != 0)
            t.pNodes[s.ulParentWord] = ulNode;
        // Child i of node n has its word at n * OCT_NODE_WORDS + 1 + i. Pushing in reverse makes
        // octant 0 the next one numbered.
        for (INT32 i = BUILD_NODE_CHILDREN - 1; i >= 0; --i)
            if (PreTreeNode* pKid = pNode->Kid(i))
                stack.push_back({pKid, ulNode * OCT_NODE_WORDS + 1 + static_cast<UINT32>(i),
                                 s.x * 2 + ((i >> 2) & 1), s.y * 2 + ((i >> 1) & 1),
                                 s.z * 2 + (i & 1)});
    }
    FreeNodes();

    t.ulNumNodes = static_cast<UINT32>(t.pNodes.size() / OCT_NODE_WORDS);
    t.ulNumLeaves = static_cast<UINT32>(t.pLeaves.size() / OCT_LEAF_WORDS);
    t.ulNumLeafPolys = static_cast<UINT32>(t.pulLeafPolys.size());
    t.ulNumGDPolys = static_cast<UINT32>(t.pulGDPolys.size());
    // When no leaf has regions, no slot points into the list, so the reserved entry can go too.
    if (!fAnyRegions)
        t.pusRegionList.clear();
    t.ulNumRegionList = static_cast<UINT32>(t.pusRegionList.size());

    t.fTreeSize = flWidth;
    t.flLeafTestSize = flLeafTestSize;
    // Copies the float's bits into the integer field; an assignment would convert the value.
    std::memcpy(&t.ulTreeSetting, &flLeafTestSize, sizeof(float));
    t.fCellSize = flLeafWidth;
    t.vOrigin = vCubeMin;
    t.vTreeMax = vCubeMax;
    t.vBoundsMin = vBoxMin;
    t.vBoundsMax = vBoxMax;
    t.vGraphicMin = vVertexBoxMin;
    t.vGraphicMax = vVertexBoxMax;
    t.usDepth = usDepth;

    // The leaf grid, when it stays below the limit.
    UINT64 aullGrid[3];
    for (INT32 a = 0; a < 3; ++a)
    {
        // Whole leaf widths in the box, plus one for the rest: 2500 units with leaves of 1000 give
        // 3 cells. An empty axis still counts as one cell.
        const float flCells = (vBoxMax[a] - vBoxMin[a]) / flLeafWidth;
        // Far more cells than a tree of this depth has would only come from a
        // broken box; the cap keeps the product from wrapping.
        aullGrid[a] =
            flCells > 0.0f && flCells < MAX_GRID_AXIS ? static_cast<UINT64>(flCells) + 1 : 1;
    }
    t.ulGridX = static_cast<UINT32>(aullGrid[0]);
    t.ulGridY = static_cast<UINT32>(aullGrid[1]);
    t.ulGridZ = static_cast<UINT32>(aullGrid[2]);
    // In a grid of 4 by 3 by 5 the strides are 15 and 5, so cell (1, 2, 3) lies at 15 + 10 + 3 =
    // 28. The fill below computes the same place.
    t.ulStrideX = t.ulGridY * t.ulGridZ;
    t.ulStrideY = t.ulGridZ;
    const UINT64 ullCells = aullGrid[0] * aullGrid[1] * aullGrid[2];
    t.pulLeafGrid.clear();
    if (ullCells < OCT_LEAF_GRID_LIMIT)
    {
        t.pulLeafGrid.assign(static_cast<size_t>(ullCells), 0);
        // Cells outside the grid are left out, and a cell without a leaf stays 0. A grid at or
        // over the limit is not built at all, and its table stays empty.
        for (const Found& f : leaves)
            if (f.x < aullGrid[0] && f.y < aullGrid[1] && f.z < aullGrid[2])
                t.pulLeafGrid[(f.x * aullGrid[1] + f.y) * aullGrid[2] + f.z] = f.ulLeaf;
    }

    // Regions.
    t.ulRegionCount = SubMeshCount();
    t.ulNumSubMeshes = SubMeshCount();
    t.usRegionIdCount = static_cast<UINT16>(SubMeshCount() + 1);
    t.usNumRegions = static_cast<UINT16>(m_ulRegionsRead + 1);
    t.pRegions.clear();
    // The table stays empty without file regions. Otherwise a blank entry comes first, so that a
    // region's number is its place in the table.
    if (m_ulRegionsRead > 0)
    {
        t.pRegions.push_back(PreRegion().Stored());
        for (size_t r = 1; r < m_regions.size(); ++r)
            t.pRegions.push_back(m_regions[r].Stored());
    }
    t.usAutoRegionBits = m_usRegionDepth;
    t.fAutoRegionSize = m_flRegionCubeSize;
    t.fFrustumMargin = m_flRegionRadius;
    // Every cube is filed under its region's final number. Regions merged away are skipped, as
    // their cubes have moved to the region they joined.
    for (const AutoRegion& region : m_autoRegions)
        if (region.ulMergedInto == 0)
            for (UINT32 ulKey : region.cubes)
                t.autoRegionCubes.emplace(static_cast<UINT16>(region.ulFinal), ulKey);

    // Placed objects: the region tables stand in for the mesh tables until
    // the sub-mesh stage maps regions to meshes.
    t.particles = m_particles;
    t.props = m_props;
    t.m_ulNumParticles = m_particles.ulObjectCount;
    t.m_ulNumProps = m_props.ulObjectCount;
    t.m_pusMeshParticleLookup = m_particles.starts;
    t.m_pusMeshParticles = m_particles.entries;
    t.m_usMeshParticlesLen = static_cast<UINT16>(m_particles.entries.size());
    t.m_pusMeshPropLookup = m_props.starts;
    t.m_pusMeshProps = m_props.entries;
    t.m_usMeshPropsLen = static_cast<UINT16>(m_props.entries.size());

    // Without SortGeometry there is no geometry, and the two counts keep the values the new tree
    // started with.
    if (m_pGeom != nullptr)
    {
        t.ulNumVertices = static_cast<UINT32>(m_pGeom->iVertexCount);
        t.ulNumPolyLookup = m_pGeom->ulPolyCount;
    }
    return pTree;
}
