/*
 * Shared geometry and lookup routines for the octree: they work on build nodes, region records,
 * boxes, triangles and the stored node array. A region's eight corners are sorted first, its six
 * planes are derived from that order, and the point, sphere and box tests then read those planes,
 * whose normals point inward. The triangle-box test goes from cheap answers to edge crossings. A
 * leaf lookup turns a cell into a leaf number through the grid table or by walking down one
 * coordinate bit per level, with 0 for nothing found. Apart from gpGameData, the routines keep no
 * state of their own.
 */
#include "world/OctNode.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/LittleEndian.h"

GameData* gpGameData = nullptr;

namespace
{
constexpr float ONE_THIRD = 0.33333334f;
constexpr float HALF = 0.5f;
// Edges shorter than this along an axis do not cross that axis's faces.
constexpr float MIN_EDGE_EXTENT = 0.0001f;
// A normal this close to an axis makes the plane test redundant.
constexpr float AXIS_ALIGNED_NORMAL = 0.9999f;
// Runs of at most this many keys are left to the insertion sort.
constexpr INT32 INSERTION_SORT_LIMIT = 8;
constexpr UINT32 RECORD_WORDS = 3;
constexpr UINT32 FLOAT_SIZE = 4;
constexpr UINT32 PLANE_SIZE = 16;

// Plane k of a region is made from these three sorted corners.
constexpr int REGION_PLANE_CORNERS[OCT_REGION_PLANES][3] = {
    {1, 5, 4}, {6, 7, 3}, {0, 2, 3}, {4, 5, 7}, {4, 6, 2}, {1, 3, 7},
};

float PlaneDistance(const OctPlane& plane, const Vector3& point)
{
    return plane.n.x * point.x + plane.n.y * point.y + plane.n.z * point.z + plane.d;
}

// Bit 0 of k picks the high x, bit 1 the high y and bit 2 the high z, so k = 5 gives (max x, min
// y, max z). This is not the order of SortRegionCorners, where y has bit 2 and z has bit 1.
Vector3 BoxCorner(const float* pflBox, int k)
{
    return {pflBox[(k & 1) ? 3 : 0], pflBox[(k & 2) ? 4 : 1], pflBox[(k & 4) ? 5 : 2]};
}

// Stable insertion sort of a run of corners by one axis.
void SortCornersByAxis(Vector3* pCorners, int iCount, int iAxis)
{
    for (int i = 1; i < iCount; ++i)
    {
        const Vector3 corner = pCorners[i];
        int j = i - 1;
        // The strict comparison leaves equal corners in their old order, which is what makes the
        // sort stable.
        while (j >= 0 && pCorners[j][iAxis] > corner[iAxis])
        {
            pCorners[j + 1] = pCorners[j];
            --j;
        }
        pCorners[j + 1] = corner;
    }
}

// Does the edge from s to e cross the face plane d = flFace inside the
// face's rectangle? The crossing point goes to pCrossing.
bool EdgeCrossesFace(const Vector3& s, const Vector3& e, int d, float flFace, Vector3* pCrossing)
{
    const float flExtent = e[d] - s[d];
    // An edge almost parallel to the face would divide by nearly zero below. The negated form also
    // turns away a NaN extent.
    if (!(std::fabs(flExtent) > MIN_EDGE_EXTENT))
        return false;
    // The crossing as a fraction of the edge: from s = 1 to e = 5, a face at 2 gives t = 0.25.
    // Outside 0 to 1 the line meets the plane beyond the edge's ends.
    const float t = (flFace - s[d]) / flExtent;
    if (t < 0.0f || t > 1.0f)
        return false;
    *pCrossing = Vector3(s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.z + (e.z - s.z) * t);
    (*pCrossing)[d] = flFace;
    return true;
}

// Compares only the two axes in the face; a point on the border counts as inside.
bool InsideFaceRectangle(const Vector3& point, int d, const float* pflBox)
{
    for (int a = 0; a < 3; ++a)
    {
        if (a == d)
            continue;
        if (point[a] < pflBox[a] || point[a] > pflBox[a + 3])
            return false;
    }
    return true;
}

// The segment between two crossings of a face plane against the four
// border lines of the face's rectangle.
bool SegmentCrossesFaceBorder(const Vector3& a, const Vector3& b, int d, const float* pflBox)
{
    for (int u = 0; u < 3; ++u)
    {
        if (u == d)
            continue;
        // The three axis numbers add up to 3, so this is the remaining axis: d = 0 and u = 1 give
        // w = 2.
        const int w = 3 - d - u;
        const float flExtent = b[u] - a[u];
        if (!(std::fabs(flExtent) > MIN_EDGE_EXTENT))
            continue;
        for (const float flBorder : {pflBox[u], pflBox[u + 3]})
        {
            const float t = (flBorder - a[u]) / flExtent;
            if (t < 0.0f || t > 1.0f)
                continue;
            // Where the segment meets the border line, measured along the other axis; it counts
            // only between the rectangle's own ends.
            const float flOther = a[w] + (b[w] - a[w]) * t;
            if (flOther >= pflBox[w] && flOther <= pflBox[w + 3])
                return true;
        }
    }
    return false;
}

// Cuts the triangle's edges with the planes of the six box faces in turn. A crossing inside a
// face's rectangle settles it at once; the ones outside are kept for the segment test.
bool TriangleEdgesMeetFaces(const float* pflBox, const Vector3* pTriangle)
{
    for (int d = 0; d < 3; ++d)
    {
        for (const float flFace : {pflBox[d], pflBox[d + 3]})
        {
            Vector3 crossings[3];
            int iCrossings = 0;
            for (int k = 0; k < 3; ++k)
            {
                Vector3 crossing;
                if (!EdgeCrossesFace(pTriangle[k], pTriangle[(k + 1) % 3], d, flFace, &crossing))
                    continue;
                if (InsideFaceRectangle(crossing, d, pflBox))
                    return true;
                crossings[iCrossings++] = crossing;
            }
            // Two crossings bound the line along which the triangle cuts the face plane. Both may
            // lie outside the rectangle while the line between them still passes through it.
            if (iCrossings == 2 && SegmentCrossesFaceBorder(crossings[0], crossings[1], d, pflBox))
                return true;
        }
    }
    return false;
}

// Moves a key together with its three-word record, so index i keeps naming the same pair in both
// arrays. SortKeys passes null records.
void SwapKeys(UINT32* pulKeys, UINT32* pulRecords, INT32 i, INT32 j)
{
    std::swap(pulKeys[i], pulKeys[j]);
    if (pulRecords != nullptr)
        for (UINT32 w = 0; w < RECORD_WORDS; ++w)
            std::swap(pulRecords[i * RECORD_WORDS + w], pulRecords[j * RECORD_WORDS + w]);
}

void InsertionSortKeys(UINT32* pulKeys, UINT32* pulRecords, INT32 iFirst, INT32 iLast)
{
    for (INT32 i = iFirst + 1; i <= iLast; ++i)
        for (INT32 j = i; j > iFirst && pulKeys[j - 1] > pulKeys[j]; --j)
            SwapKeys(pulKeys, pulRecords, j - 1, j);
}

// Quicksort with the last key as pivot. It recurses into the left part and loops on the right part
// until a short run is left for the insertion sort. Equal keys may change their order.
void SortKeyRange(UINT32* pulKeys, UINT32* pulRecords, INT32 iFirst, INT32 iLast)
{
    while (iLast - iFirst + 1 > INSERTION_SORT_LIMIT)
    {
        const UINT32 ulPivot = pulKeys[iLast];
        INT32 iStore = iFirst;
        // Keys below the pivot gather at the front. With 5, 3, 9, 4 the pivot is 4: 3 swaps with
        // 5, then the pivot goes to index 1, giving 3, 4, 9, 5.
        for (INT32 i = iFirst; i < iLast; ++i)
            if (pulKeys[i] < ulPivot)
                SwapKeys(pulKeys, pulRecords, i, iStore++);
        SwapKeys(pulKeys, pulRecords, iStore, iLast);
        SortKeyRange(pulKeys, pulRecords, iFirst, iStore - 1);
        // The pivot at iStore is already in its final place, so neither part includes it and both
        // parts shrink.
        iFirst = iStore + 1;
    }
    InsertionSortKeys(pulKeys, pulRecords, iFirst, iLast);
}

UINT32 NodeWord(const OctTreeView& tree, UINT32 ulNode, UINT32 ulWord)
{
    return tree.pulNodes[static_cast<size_t>(ulNode) * OCT_NODE_WORDS + ulWord];
}

// Shifting a 32-bit value by 32 or more is undefined, so levels beyond the coordinate's bits read
// as 0.
UINT32 CellBit(INT32 iCoordinate, INT32 iBit)
{
    return iBit < 32 ? (static_cast<UINT32>(iCoordinate) >> iBit) & 1u : 0u;
}

// Picks the child slot for one level: cell (5, 2, 1) at bit 0 has the bits 1, 0, 1 and gives
// octant 5.
UINT32 OctantOf(const OctCell& cell, INT32 iBit)
{
    return 4 * CellBit(cell.x, iBit) + 2 * CellBit(cell.y, iBit) + CellBit(cell.z, iBit);
}

// Signs are tested before the casts, as a negative coordinate would become a huge unsigned number.
bool CellInsideGrid(const OctTreeView& tree, const OctCell& cell)
{
    return cell.x >= 0 && cell.y >= 0 && cell.z >= 0 &&
           static_cast<UINT32>(cell.x) < tree.ulGridX &&
           static_cast<UINT32>(cell.y) < tree.ulGridY && static_cast<UINT32>(cell.z) < tree.ulGridZ;
}
} // namespace

// Decodes from fixed byte offsets instead of copying the struct, so neither padding nor the
// machine's byte order matters. The caller must supply OCT_REGION_RECORD_SIZE bytes.
void ReadOctRegion(const UINT8* pBytes, OctRegion& region)
{
    using namespace OctRegionLayout;
    std::memcpy(region.abHead, pBytes + HEAD, sizeof(region.abHead));
    region.ulSubMesh = GetLE32(pBytes + SUBMESH);
    std::memcpy(region.abMiddle, pBytes + MIDDLE, sizeof(region.abMiddle));
    region.vReference = ReadStoredVector3(pBytes + REFERENCE);
    for (UINT32 k = 0; k < OCT_REGION_CORNERS; ++k)
        region.avCorners[k] = ReadStoredVector3(pBytes + CORNERS + k * VECTOR3_STORED_SIZE);
    for (UINT32 k = 0; k < OCT_REGION_PLANES; ++k)
    {
        const UINT8* pPlane = pBytes + PLANES + k * PLANE_SIZE;
        region.aPlanes[k].n = ReadStoredVector3(pPlane);
        region.aPlanes[k].d = GetLEFloat(pPlane + 3 * FLOAT_SIZE);
    }
}

// The mirror of ReadOctRegion with the same offsets; a change to one needs the same change in the
// other. The unused head and middle bytes go back as they were read.
void WriteOctRegion(UINT8* pBytes, const OctRegion& region)
{
    using namespace OctRegionLayout;
    std::memcpy(pBytes + HEAD, region.abHead, sizeof(region.abHead));
    PutLE32(pBytes + SUBMESH, region.ulSubMesh);
    std::memcpy(pBytes + MIDDLE, region.abMiddle, sizeof(region.abMiddle));
    WriteStoredVector3(pBytes + REFERENCE, region.vReference);
    for (UINT32 k = 0; k < OCT_REGION_CORNERS; ++k)
        WriteStoredVector3(pBytes + CORNERS + k * VECTOR3_STORED_SIZE, region.avCorners[k]);
    for (UINT32 k = 0; k < OCT_REGION_PLANES; ++k)
    {
        UINT8* pPlane = pBytes + PLANES + k * PLANE_SIZE;
        WriteStoredVector3(pPlane, region.aPlanes[k].n);
        PutLEFloat(pPlane + 3 * FLOAT_SIZE, region.aPlanes[k].d);
    }
}

void InitOctNodeFromParent(OctNode* pNode, const OctNode* pParent)
{
    if (pParent == nullptr)
    {
        ClearOctNode(pNode);
        pNode->usSplit = OCT_SPLIT_HALVES;
        return;
    }
    // Everything is inherited; only the size and depth step down a level.
    const OctNode parent = *pParent; // the node may be its own parent
    *pNode = parent;
    // A halving parent of size 64 at depth 2 gives size 32 at depth 3. A parent with another split
    // value, such as the run-time root, passes on its size and depth unchanged.
    if (parent.usSplit == OCT_SPLIT_HALVES)
    {
        pNode->fTreeSize = parent.fTreeSize * HALF;
        pNode->usDepth = static_cast<UINT16>(parent.usDepth + 1);
    }
    pNode->usSplit = OCT_SPLIT_HALVES;
}

void ClearOctNode(OctNode* pNode)
{
    // Only sizeof(OctNode) bytes are cleared, also when the node is the base of a larger object.
    std::memset(static_cast<void*>(pNode), 0, sizeof(OctNode));
}

// Drops the pointers without freeing what they point to; the lists belong to others.
void ClearOctNodeLists(OctNode* pNode)
{
    for (void*& pList : pNode->pLists)
        pList = nullptr;
}

void GetGraphicBounds(const OctNode* pNode, Vector3* pMin, Vector3* pMax)
{
    *pMin = pNode->vGraphicMin;
    *pMax = pNode->vGraphicMax;
}

void SetCurrentGameData(GameData* pGameData)
{
    gpGameData = pGameData;
}

// The order of the points decides which side is inside. Averaging d over the three points spreads
// the rounding error instead of favouring one of them.
void PlaneFromPoints(OctPlane* pPlane, const Vector3& p, const Vector3& q, const Vector3& r)
{
    Vector3 n = Vector3(q - p).cross(r - p);
    n.SetLength(1.0);
    pPlane->n = n;
    pPlane->d = -(Vector3Dot(n, p) + Vector3Dot(n, q) + Vector3Dot(n, r)) * ONE_THIRD;
}

// Expects the corners in SortRegionCorners order, since the table's indices rest on it. For an
// axis-aligned box the planes come out as low z, high z, low y, high y, low x, high x, with each
// normal pointing into the box.
void RegionPlanesFromCorners(const Vector3* pCorners, OctPlane* pPlanes)
{
    for (UINT32 k = 0; k < OCT_REGION_PLANES; ++k)
    {
        const int* piCorners = REGION_PLANE_CORNERS[k];
        PlaneFromPoints(&pPlanes[k], pCorners[piCorners[0]], pCorners[piCorners[1]],
                        pCorners[piCorners[2]]);
    }
}

void SortRegionCorners(Vector3* pCorners)
{
    constexpr int X = 0, Y = 1, Z = 2;
    // Sorting all eight by y splits them into a low and a high four; each four is then split by z
    // and each pair by x. The later sorts stay within their group, so they keep the earlier split.
    SortCornersByAxis(pCorners, 8, Y);
    SortCornersByAxis(pCorners, 4, Z);
    SortCornersByAxis(pCorners + 4, 4, Z);
    for (int i = 0; i < 8; i += 2)
        SortCornersByAxis(pCorners + i, 2, X);
}

bool PointInsidePlanes(const Vector3& point, const OctPlane* pPlanes)
{
    // Written as a negated >= so that a NaN distance counts as outside.
    for (UINT32 k = 0; k < OCT_REGION_PLANES; ++k)
        if (!(PlaneDistance(pPlanes[k], point) >= 0.0f))
            return false;
    return true;
}

// Rejects only when the centre lies more than the radius outside some plane: with radius 2, a
// distance of -1.5 passes and -2.5 fails. Near a region's edge it can accept a sphere that does
// not quite reach it.
bool SphereTouchesPlanes(const Vector3& centre, float flRadius, const OctPlane* pPlanes)
{
    for (UINT32 k = 0; k < OCT_REGION_PLANES; ++k)
        if (PlaneDistance(pPlanes[k], centre) < -flRadius)
            return false;
    return true;
}

bool RegionContainsPoint(const OctRegion& region, const Vector3& point)
{
    return PointInsidePlanes(point, region.aPlanes);
}

bool BoxTouchesRegion(const OctRegion& region, const Vector3& boxMin, const Vector3& boxMax)
{
    const float box[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    for (int k = 0; k < 8; ++k)
        if (PointInsidePlanes(BoxCorner(box, k), region.aPlanes))
            return true;
    // The upper bounds are exclusive, so a region corner on the border between two adjoining boxes
    // counts for one of them only.
    for (const Vector3& c : region.avCorners)
        if (c.x >= boxMin.x && c.x < boxMax.x && c.y >= boxMin.y && c.y < boxMax.y &&
            c.z >= boxMin.z && c.z < boxMax.z)
            return true;
    return false;
}

// The comparisons are strict, so boxes that merely share a face do not overlap; BoxContainsPoint,
// by contrast, counts the border as inside.
bool BoxesOverlap(const float* pflA, const float* pflB)
{
    for (int a = 0; a < 3; ++a)
        if (!(pflA[a + 3] > pflB[a] && pflA[a] < pflB[a + 3]))
            return false;
    return true;
}

bool BoxContainsPoint(const float* pflBox, const Vector3& point)
{
    for (int a = 0; a < 3; ++a)
        if (!(pflBox[a] <= point[a] && point[a] <= pflBox[a + 3]))
            return false;
    return true;
}

// Drops axis iAxis and counts the edges that lie beyond the point along w; an odd count means
// inside. For iAxis = 1 the test runs in x and z.
bool PointInTriangleProjected(const Vector3* pTriangle, INT32 iAxis, const Vector3& point)
{
    const int u = (iAxis + 2) % 3;
    const int w = (iAxis + 1) % 3;
    bool fInside = false;
    for (int k = 0; k < 3; ++k)
    {
        const Vector3& s = pTriangle[k];
        const Vector3& e = pTriangle[(k + 1) % 3];
        // One end of the span is inclusive and the other exclusive, so a vertex shared by two
        // edges is not counted twice. It also makes s[u] and e[u] differ, which the division below
        // needs.
        const bool fSpans =
            (point[u] >= s[u] && point[u] < e[u]) || (point[u] >= e[u] && point[u] < s[u]);
        if (!fSpans)
            continue;
        const float flEdgeW = s[w] + (e[w] - s[w]) * (point[u] - s[u]) / (e[u] - s[u]);
        if (flEdgeW > point[w])
            fInside = !fInside;
    }
    return fInside;
}

// Tries vertices inside the box, then the box's slabs, then the triangle's plane, and last the
// edges against the faces. Without a normal only the vertex test is made.
bool TriangleBoxOverlap(const float* pflBox, const Vector3* pTriangle, const Vector3* pNormal)
{
    for (int k = 0; k < 3; ++k)
        if (BoxContainsPoint(pflBox, pTriangle[k]))
            return true;
    if (pNormal == nullptr)
        return false;

    bool fSkipPlaneTest = false;
    for (int a = 0; a < 3; ++a)
    {
        const float flMin = pflBox[a], flMax = pflBox[a + 3];
        if (pTriangle[0][a] < flMin && pTriangle[1][a] < flMin && pTriangle[2][a] < flMin)
            return false;
        if (pTriangle[0][a] > flMax && pTriangle[1][a] > flMax && pTriangle[2][a] > flMax)
            return false;
        // With the normal along this axis the triangle is flat in it, and its first vertex already
        // lies within the box's slab, so the plane test could reject nothing.
        if (std::fabs((*pNormal)[a]) > AXIS_ALIGNED_NORMAL && pTriangle[0][a] >= flMin &&
            pTriangle[0][a] <= flMax)
            fSkipPlaneTest = true;
    }
    const Vector3 centroid = Vector3(pTriangle[0] + pTriangle[1] + pTriangle[2]) * ONE_THIRD;

    if (!fSkipPlaneTest)
    {
        // The plane can cut the box only if the corners are not all strictly on one side; a corner
        // on the plane sets both flags.
        bool fAnyNotAbove = false, fAnyNotBelow = false;
        for (int k = 0; k < 8; ++k)
        {
            const float flSide = Vector3Dot(*pNormal, BoxCorner(pflBox, k) - centroid);
            fAnyNotAbove = fAnyNotAbove || flSide <= 0.0f;
            fAnyNotBelow = fAnyNotBelow || flSide >= 0.0f;
        }
        if (!fAnyNotAbove || !fAnyNotBelow)
            return false;
    }
    return TriangleEdgesMeetFaces(pflBox, pTriangle);
}

void SortKeysWithRecords(UINT32* pulKeys, UINT32* pulRecords, INT32 iFirst, INT32 iLast)
{
    // Both ends are inclusive, so an empty range arrives as iLast = iFirst - 1 and is left alone.
    if (iFirst < iLast)
        SortKeyRange(pulKeys, pulRecords, iFirst, iLast);
}

void SortKeys(UINT32* pulKeys, INT32 iFirst, INT32 iLast)
{
    if (iFirst < iLast)
        SortKeyRange(pulKeys, nullptr, iFirst, iLast);
}

UINT32 OctNodeLeafAtCell(const OctTreeView& tree, const OctCell& cell)
{
    if (!CellInsideGrid(tree, cell))
        return 0;
    UINT32 ulLeaf;
    // The index matches the file's layout, x * Y * Z + y * Z + z: in a 4 x 4 x 4 grid, cell (1, 2,
    // 3) is at 16 + 8 + 3 = 27.
    if (tree.pulLeafGrid != nullptr)
        ulLeaf = tree.pulLeafGrid[static_cast<size_t>(cell.x) * tree.ulGridY * tree.ulGridZ +
                                  static_cast<size_t>(cell.y) * tree.ulGridZ +
                                  static_cast<size_t>(cell.z)];
    else
        ulLeaf = OctNodeLeafByDescent(tree, cell);
    // Leaf numbers come from the file; one above the leaf count becomes 0 so that callers do not
    // index past the leaf array.
    return ulLeaf > tree.ulNumLeaves ? 0 : ulLeaf;
}

UINT32 OctNodeLeafByDescent(const OctTreeView& tree, const OctCell& cell)
{
    UINT32 ulNode = OCT_ROOT_NODE;
    // One step per level: at depth 3 the bits 2, 1, 0 are used, so x = 5 (binary 101) picks the
    // high, low and high half. Coordinate bits above the depth are ignored, so the caller checks
    // the cell against the grid.
    for (INT32 iBit = static_cast<INT32>(tree.usDepth) - 1; iBit >= 0; --iBit)
    {
        // A child number outside the node array (a damaged file) ends the
        // descent as a missing child does.
        if (ulNode >= tree.ulNumNodes)
            return 0;
        ulNode = NodeWord(tree, ulNode, 1 + OctantOf(cell, iBit));
        if (ulNode == 0)
            return 0;
    }
    // After the last step the value read is a leaf number and no longer a node number, so it is
    // checked against the leaf count.
    return ulNode > tree.ulNumLeaves ? 0 : ulNode;
}

// Levels whose mask bit is clear are passed over without a step: mask 6 steps on bits 2 and 1
// only. Where a child is missing the deepest node reached is the answer, so the result is never 0.
UINT32 OctNodeAtAutoRegion(const OctTreeView& tree, UINT32 ulMask, const OctCell& cell)
{
    UINT32 ulNode = OCT_ROOT_NODE;
    for (INT32 iBit = 31; iBit >= 0 && ulMask != 0; --iBit)
    {
        if (!(ulMask & (1u << iBit)))
            continue;
        // Clearing the used bit ends the loop once no levels are left.
        ulMask &= ~(1u << iBit);
        if (ulNode >= tree.ulNumNodes)
            break;
        const UINT32 ulChild = NodeWord(tree, ulNode, 1 + OctantOf(cell, iBit));
        if (ulChild == 0 || ulChild >= tree.ulNumNodes)
            break;
        ulNode = ulChild;
    }
    return ulNode;
}
