// The octree's geometric queries: floor height and snapping, the sight
// test against the level mesh, segment traces against the collision world,
// props and creatures, the floor polygons under a point, and free and
// formation spots around a point.
#include <algorithm>
#include <cmath>

#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "world/CellWalk.h"
#include "world/GameData.h"
#include "world/LeafFineCells.h"
#include "world/Octree.h"
#include "world/OctreeNeighbours.h"

namespace
{
// Distance in world units that a floor probe starts above a point, used by both snapping methods
// and by GroundHeightAt.
constexpr float SNAP_RANGE = 500.0f;
constexpr float CREATURE_SEARCH_MARGIN = 2500.0f;
// With soft edges, a sphere's distance from the segment is cut by (fraction * 0.15 + 0.1) * 500:
// 50 units at the segment's start and 125 at its end.
constexpr float SOFT_EDGE_SLOPE = 0.15f;
constexpr float SOFT_EDGE_BASE = 0.1f;
constexpr float SOFT_EDGE_UNITS = 500.0f;
constexpr float FLOOR_NORMAL_Y = 0.5f;
// A spot is raised by 500 and the drop to the floor is measured from there. A drop of 800
// therefore means a floor 300 below the spot's first height.
constexpr float SPOT_RAISE = 500.0f;
constexpr float SPOT_MIN_DROP = 1.0f;
constexpr float SPOT_MAX_DROP = 5000.0f;
constexpr float SPOT_MAX_DROP_LEVEL = 2500.0f;
constexpr float SPOT_MONSTER_REACH = 15.0f;
constexpr UINT32 SPOT_MAX_MONSTERS = 256;
constexpr float BEHIND = 3.1415925f;
constexpr UINT32 JITTER_RANGE = 1000;
constexpr float FREE_JITTER_SCALE = 0.0002f;
constexpr float FREE_JITTER_OFFSET = 0.1f;
constexpr float FORMATION_JITTER_SCALE = 0.0004f;
constexpr float FORMATION_JITTER_OFFSET = 0.2f;
constexpr INT32 FORMATION_ROWS = 10;
constexpr UINT32 FORMATION_WIDE_COUNT = 10;
// Side steps in the order they are tried: the middle file first, then outwards by turns. The
// column count in FindFormationSpots must not exceed these five entries.
constexpr INT32 FORMATION_SIDE_OFFSETS[] = {0, 1, -1, 2, -2};
constexpr INT32 PARTY_CLEARANCE_RANGE = 0;
// A mesh polygon id packs the sub-mesh in its high 16 bits and the polygon in the low 16, so
// 0x00030005 is polygon 5 of sub-mesh 3.
constexpr UINT32 SUBMESH_SHIFT = 16;
constexpr UINT32 POLYGON_MASK = 0xFFFF;

float DistanceSquared(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).LengthSquared();
}

// The axis to project a triangle along: the plane normal's largest part.
INT32 ProjectionAxis(const Vector3& n)
{
    float a = std::fabs(n.x), b = std::fabs(n.y), c = std::fabs(n.z);
    // On equal parts the lower axis wins, because both tests are strict. A normal of (0.2, -0.9,
    // 0.4) gives axis 1, since signs are dropped first.
    if (c > std::max(a, b))
        return 2;
    return b > a ? 1 : 0;
}
} // namespace

// ---- gathering ------------------------------------------------------------

const UINT32* Octree::LeafList(const OctCell& cell, UINT32 ulSlot, const std::vector<UINT32>& pool,
                               UINT32* pulCount) const
{
    *pulCount = 0;
    // Leaf 0 stands for no leaf. For other leaves, the slot word holds an offset into the pool,
    // where a list is stored as its count followed by its entries; offset 0 means an empty list.
    UINT32 ulLeaf = LeafAtCell(cell.x, cell.y, cell.z);
    size_t at = size_t(ulLeaf) * OCT_LEAF_WORDS + ulSlot;
    if (ulLeaf == 0 || at >= pLeaves.size())
        return nullptr;
    UINT32 ulOffset = pLeaves[at];
    if (ulOffset == 0 || ulOffset >= pool.size())
        return nullptr;
    // A count that runs past the pool is cut at its end.
    *pulCount = std::min<UINT32>(pool[ulOffset], static_cast<UINT32>(pool.size() - ulOffset - 1));
    // With an offset of 10 in a pool of 14 words, a stored count of 5 has been cut to 3, the
    // entries at 11 to 13.
    return &pool[ulOffset + 1];
}

// Tells whether one more id fits below the limit. The message is printed once while
// fQueryTruncated stays set, so a query has to clear the flag at its start to report its own
// overflow.
bool Octree::HoldId(UINT32 ulLimit)
{
    if (ulNumGDObjs < ulLimit)
        return true;
    if (!fQueryTruncated)
        DebugMessage("Octree: a query found more ids than its buffer holds; the rest are left out.",
                     __LINE__, __FILE__);
    fQueryTruncated = true;
    return false;
}

// Replaces the id buffer with this cell's polygons, leaving out those already marked in
// pSeenObjects. The marks are not cleared here, so a polygon spanning several cells is gathered
// once per query; the caller clears them before its first cell.
UINT32 Octree::CollectGDPolys(const OctCell& cell)
{
    ulNumGDObjs = 0;
    UINT32 ulCount;
    const UINT32* pList = LeafList(cell, OCT_LEAF_SLOT_GAME_DATA, pulGDPolys, &ulCount);
    for (UINT32 i = 0; i < ulCount && HoldId(OCT_MAX_QUERY_IDS); ++i)
        if (!pSeenObjects->TestAndSet(pList[i]))
            m_aulGDObjs[ulNumGDObjs++] = pList[i];
    return ulNumGDObjs;
}

// Narrows CollectGDPolys for a vertical probe: where the leaf has fine cells, just the polygons of
// the fine cell holding the column's x and z are gathered. The seen marks work as in
// CollectGDPolys.
UINT32 Octree::CollectGDColumnPolys(const OctCell& cell, const Vector3& column)
{
    const INT32 aiCell[3] = {cell.x, cell.y, cell.z};
    const UINT32 ulEntry = m_pGDFineCells ? m_pGDFineCells->EntryOf(aiCell) : 0;
    // The fine y coordinate is fixed at 0 below, which spans the leaf's full height only if the
    // leaf is not split along y. In other cases the whole leaf list is taken.
    if (ulEntry == 0 || m_pGDFineCells->Split(ulEntry, 1) != 1)
        return CollectGDPolys(cell);
    ulNumGDObjs = 0;
    const INT32 aiFine[3] = {m_pGDFineCells->FineCoordinate(ulEntry, 0, column.x), 0,
                             m_pGDFineCells->FineCoordinate(ulEntry, 2, column.z)};
    for (UINT32 ulId : m_pGDFineCells->Polygons(ulEntry, aiFine))
    {
        if (!HoldId(OCT_MAX_QUERY_IDS))
            break;
        if (!pSeenObjects->TestAndSet(ulId))
            m_aulGDObjs[ulNumGDObjs++] = ulId;
    }
    return ulNumGDObjs;
}

// Adds to the buffer without emptying it, so calls for several cells build up one list. The leaf
// holds indices into pulPolyLookup, and the seen marks are kept by that index, not by the packed
// id it leads to.
UINT32 Octree::AppendMeshPolysUpTo(const OctCell& cell, UINT32 ulLimit)
{
    UINT32 ulCount;
    const UINT32* pList = LeafList(cell, OCT_LEAF_SLOT_POLYGONS, pulLeafPolys, &ulCount);
    for (UINT32 i = 0; i < ulCount; ++i)
    {
        UINT32 ulEntry = pList[i];
        if (ulEntry >= pulPolyLookup.size() || pSeenPolys->TestAndSet(ulEntry))
            continue;
        if (!HoldId(ulLimit))
            break;
        UINT32 ulId = pulPolyLookup[ulEntry];
        m_aulGDObjs[ulNumGDObjs++] = ulId;
        // The sub-mesh of a gathered polygon is marked here as well, so pVisibleMeshes has to be
        // cleared together with pSeenPolys when a query starts.
        pVisibleMeshes->TestAndSet(ulId >> SUBMESH_SHIFT);
    }
    return ulNumGDObjs;
}

// Starts a fresh list for the cell, while AppendMeshPolys keeps what is already in the buffer.
// Neither clears the seen marks.
UINT32 Octree::CollectMeshPolys(const OctCell& cell)
{
    ulNumGDObjs = 0;
    return AppendMeshPolysUpTo(cell, OCT_MAX_QUERY_IDS);
}

UINT32 Octree::AppendMeshPolys(const OctCell& cell)
{
    return AppendMeshPolysUpTo(cell, OCT_MAX_QUERY_IDS);
}

void Octree::StartCellWalk(const Vector3& start, const Vector3& end, CellWalk* pWalk) const
{
    StartCellWalkOver(vOrigin, fCellSize, start, end, pWalk);
}

// ---- the level mesh ---------------------------------------------------------

bool Octree::MeshTriangleOf(UINT32 ulId, MeshTriangle* pTriangle) const
{
    UINT32 ulSubMesh = ulId >> SUBMESH_SHIFT;
    if (ulSubMesh >= ulNumSubMeshes || !pMeshSource)
        return false;
    // Alpha-blended sub-meshes do not block.
    if (m_pAlphaBits && m_pAlphaBits->Test(ulSubMesh))
        return false;
    return pMeshSource->GetSubMeshTriangle(ulSubMesh, ulId & POLYGON_MASK, pTriangle);
}

// Tests the gathered triangles against the segment and shortens it to the nearest hit. The heights
// h and g are the distances of the segment's start and end in front of the triangle's plane.
bool Octree::TestMeshPolys(Segment& seg)
{
    bool fHit = false;
    Vector3 hitPoint = seg.vEnd;
    for (UINT32 i = 0; i < ulNumGDObjs; ++i)
    {
        MeshTriangle tri;
        if (!MeshTriangleOf(m_aulGDObjs[i], &tri))
            continue;
        // Triangles whose normal points along the direction of travel are met from behind and do
        // not block.
        if (Vector3Dot(seg.vDir, tri.vNormal) > 0.0f)
            continue;
        float h = Vector3Dot(tri.vNormal, seg.vStart) + tri.flPlaneD;
        // The way to a plane is at least as long as the perpendicular distance h, so a plane
        // further off than the nearest hit cannot improve on it. A start on or behind the plane is
        // passed over too.
        if (h > seg.flNearest || h <= 0.0f)
            continue;
        float t = 0.0f;
        Vector3 point = seg.vStart;
        // A start less than one unit in front of the plane counts as touching it: t stays 0 and
        // the start itself is tested against the triangle.
        if (h >= 1.0f)
        {
            float g = Vector3Dot(tri.vNormal, seg.vEnd) + tri.flPlaneD;
            if (g >= 1.0f)
                continue;
            // Here h is at least 1 and g below 1, so the divisor is positive. With h = 30, g = -10
            // and a length of 80, the plane is met at t = 60.
            t = seg.flLength * h / (h - g);
            Vector3 step;
            Vector3Add(point, seg.vStart, Vector3Scale(step, seg.vDir, t));
        }
        if (t < seg.flNearest &&
            PointInTriangleProjected(tri.avCorners, ProjectionAxis(tri.vNormal), point))
        {
            // Just flNearest changes inside the loop. vEnd and flLength must stay a matching pair
            // until it ends, because g and t of the following triangles are worked out from both.
            seg.flNearest = t;
            hitPoint = point;
            fHit = true;
        }
    }
    // The segment now ends at the hit, so that the next cell's polygons
    // are measured against what is left of it.
    if (fHit)
    {
        seg.vEnd = hitPoint;
        seg.flLength = seg.flNearest;
    }
    return fHit;
}

// ---- floor height -------------------------------------------------------------

float Octree::GetFloorHeight(Vector3& point, bool* pfFound, bool fWithProps, float flRangeAbove)
{
    // Drops one vertical segment from flRangeAbove over the point and walks the grid rows
    // downwards, testing props and then collision polygons in a row. Without a floor, the return
    // value is the point's height after the clamp below.
    bool fFound = false;
    m_segment.Reset();
    ulNumGDObjs = 0;
    fQueryTruncated = false;
    // A search without props leaves the iLastHit of an earlier query untouched.
    if (fWithProps)
        iLastHit = -1;
    pSeenObjects->ClearAll();
    if (fWithProps)
    {
        // Made on the first search with props and sized by m_ulNumProps at that time; the minimum
        // of 1 keeps the array from being empty in a level without props.
        if (!m_pSeenFloorProps)
            m_pSeenFloorProps = std::make_unique<BitArray>(std::max(m_ulNumProps, 1u));
        m_pSeenFloorProps->ClearAll();
    }
    // This writes to the caller's point, even when no floor is found later. A NaN height passes
    // through the minimum unchanged and is turned away by the finite test.
    point.y = std::min(point.y, vBoundsMax.y);
    GameData* pGD = gpGameData;
    if (Vector3IsFinite(point) && std::isfinite(flRangeAbove))
    {
        Vector3 b = {point.x, point.y + flRangeAbove, point.z};
        INT32 c[3];
        CellCoordinates(vOrigin, fCellSize, b, c);
        // Rows above the grid hold nothing: start at its top row.
        c[1] = std::min<INT32>(c[1], static_cast<INT32>(ulGridY) - 1);
        // One segment down past the bottom row: a floor gathered in a row
        // may be hit rows lower, so it is tested once against the whole
        // column, and the rows are walked until they have passed the
        // nearest hit.
        const Vector3 e = {point.x, vOrigin.y - fCellSize, point.z};
        // A start below the grid leaves the row negative, so no segment is set and the search ends
        // with nothing found.
        if (c[1] >= 0)
            m_segment.Set(b, e);
        INT32 iProp = -1;
        while (c[1] >= 0)
        {
            const OctCell cell = {c[0], c[1], c[2]};
            if (fWithProps && pGD)
            {
                ulNumGDObjs = 0;
                // Props keep a seen set of their own: a prop whose number
                // equals a collision polygon's must not hide that polygon.
                std::swap(pSeenObjects, m_pSeenFloorProps);
                GetObjectsInCell(&cell, OCT_OBJECT_PROP);
                std::swap(pSeenObjects, m_pSeenFloorProps);
                if (ulNumGDObjs > 0)
                {
                    INT32 iHit = pGD->TestProps(static_cast<INT32>(ulNumGDObjs),
                                                m_aulGDObjs.data(), &m_segment, false, false);
                    if (iHit != -1)
                    {
                        iProp = iHit;
                        fFound = true;
                    }
                }
            }
            if (pGD)
            {
                // fFloorOnly lives in the shared GameData, and TraceSegment calls the same
                // TestSurfaces. It has to be back at 0 after this test, or later traces would run
                // with it set.
                pGD->fFloorOnly = 1;
                UINT32 n = CollectGDColumnPolys(cell, b);
                // A surface hit after a prop hit lies nearer.
                if (n > 0 && pGD->TestSurfaces(static_cast<INT32>(n),
                                               reinterpret_cast<const INT32*>(m_aulGDObjs.data()),
                                               &m_segment, false, 0))
                {
                    // The prop hit earlier is no longer the floor, so iLastHit will name a prop
                    // only if that prop is the final surface.
                    iProp = -1;
                    fFound = true;
                }
                pGD->fFloorOnly = 0;
            }
            // Rows below this one cannot hold a nearer floor.
            if (fFound && m_segment.vEnd.y >= vOrigin.y + c[1] * fCellSize)
                break;
            --c[1];
        }
        if (fWithProps)
            iLastHit = iProp;
    }
    if (fFound)
        point.y = m_segment.vEnd.y;
    if (pfFound)
        *pfFound = fFound;
    return point.y;
}

// Lowers the probe by SNAP_RANGE and has GetFloorHeight raise it by the same amount, so the search
// starts at the point's own height and a floor above it is not taken. The point is clamped to the
// top of the bounds even on a miss.
bool Octree::SnapPointToFloor(Vector3& point, bool fWithProps)
{
    point.y = std::min(point.y, vBoundsMax.y);
    Vector3 below = {point.x, point.y - SNAP_RANGE, point.z};
    bool fFound = false;
    float flFloor = GetFloorHeight(below, &fFound, fWithProps, SNAP_RANGE);
    if (fFound)
        point.y = flFloor;
    return fFound;
}

// Starts SNAP_RANGE above the point, so a point that has sunk below the floor is lifted back onto
// it. The probe is a copy, which leaves the point unchanged when nothing is found.
bool Octree::SnapPointToFloorFromAbove(Vector3& point, bool fWithProps)
{
    Vector3 probe = point;
    bool fFound = false;
    float flFloor = GetFloorHeight(probe, &fFound, fWithProps, SNAP_RANGE);
    if (fFound)
        point.y = flFloor;
    return fFound;
}

// Works on a copy because GetFloorHeight writes to its point. Props count as ground here, so the
// call also overwrites iLastHit. Without an octree or game data the point's own height comes back,
// marked as not found.
float GroundHeightAt(const Vector3& point, bool* pfFound)
{
    if (!gpOctree || !gpGameData)
    {
        if (pfFound)
            *pfFound = false;
        return point.y;
    }
    Vector3 probe = point;
    return gpOctree->GetFloorHeight(probe, pfFound, true, SNAP_RANGE);
}

// ---- sight and traces -----------------------------------------------------------

bool Octree::IsLineClear(const Vector3& start, Vector3& end, bool fWithProps)
{
    m_segment.Set(start, end);
    // The marks are cleared once for the whole walk. A polygon is tested in the first cell that
    // lists it, against the whole remaining segment, and need not be tested again in later cells.
    pSeenPolys->ClearAll();
    pVisibleMeshes->ClearAll();
    ulNumGDObjs = 0;
    fQueryTruncated = false;
    bool fHit = WalkSegmentCellsToNearest(
        vOrigin, fCellSize, start, end,
        [&](const INT32* c)
        {
            const OctCell cell = {c[0], c[1], c[2]};
            return CollectMeshPolys(cell) > 0 && TestMeshPolys(m_segment);
        },
        [&] { return m_segment.flNearest; });
    if (fHit)
    {
        // The hit must be read before any prop search, since FindPropOnSegment sets m_segment
        // anew.
        end = m_segment.vEnd;
        return false;
    }
    // A prop hit also moves the caller's end, as FindPropOnSegment writes the hit point into it.
    if (fWithProps && FindPropOnSegment(start, end, true, true) != 0)
        return false;
    return true;
}

// Returns 1 for a surface or prop, -1 for a creature or the party and 0 for a clear line; end
// moves only on a hit. Creatures are searched once geometry has left the line clear. iObjectMode
// doubles as the excluded id: 0 and up leaves out that creature, -1 the party, -2 nothing, and a
// lower value skips the search.
INT32 Octree::TraceSegment(const Vector3& start, Vector3& end, bool fWithProps, INT32 iObjectMode,
                           INT32 iMoverId, bool fTestGeometry, bool fSoftEdges)
{
    m_segment.Set(start, end);
    fQueryTruncated = false;
    GameData* pGD = gpGameData;
    if (fTestGeometry)
    {
        ulNumGDObjs = 0;
        pSeenObjects->ClearAll();
        bool fSurfaceHit = false;
        if (pGD)
            fSurfaceHit = WalkSegmentCellsToNearest(
                vOrigin, fCellSize, start, end,
                [&](const INT32* c)
                {
                    const OctCell cell = {c[0], c[1], c[2]};
                    UINT32 n = CollectGDPolys(cell);
                    return n > 0 &&
                           pGD->TestSurfaces(static_cast<INT32>(n),
                                             reinterpret_cast<const INT32*>(m_aulGDObjs.data()),
                                             &m_segment, false, 0);
                },
                [&] { return m_segment.flNearest; });
        bool fPropHit = false;
        if (fWithProps)
        {
            // The prop search runs only as far as the surface hit. It restarts m_segment with that
            // end, so whether or not a prop is struck, m_segment.vEnd afterwards holds the nearest
            // hit of both tests.
            Vector3 propEnd = m_segment.vEnd;
            fPropHit = FindPropOnSegment(start, propEnd, false, false) != 0;
        }
        if (fSurfaceHit || fPropHit)
        {
            end = m_segment.vEnd;
            return 1;
        }
    }
    if (iObjectMode >= -2)
    {
        Vector3 objectEnd = m_segment.vEnd;
        // The id is read before it is written: FindObjectOnSegment takes the mover for its avoid
        // list from it and then stores the creature it found.
        INT32 iId = iMoverId;
        if (FindObjectOnSegment(m_segment.vStart, objectEnd, iObjectMode, &iId, iMoverId, 0,
                                fSoftEdges))
        {
            end = objectEnd;
            return -1;
        }
    }
    return 0;
}

// Looks for a monster first and for the party only if no monster is hit. piId goes in as the mover
// and comes back as the monster's id, 0 for the party or -1 for nothing; end is changed on a hit
// alone.
bool Octree::FindObjectOnSegment(const Vector3& start, Vector3& end, INT32 iExcluded, INT32* piId,
                                 INT32 iMoverId, UINT32 ulClassMask, bool fSoftEdges)
{
    Vector3 span;
    Vector3Subtract(span, end, start);
    float flLength = span.Length();
    OctreeNeighbours* pN = pNeighbours;
    if (!pN)
    {
        if (piId)
            *piId = -1;
        return false;
    }
    // Creatures are looked up by box, so the box around the segment grows by at least the largest
    // navigator radius. Otherwise a big creature standing beside the segment could be missed
    // although its sphere reaches it.
    float flMargin = std::max(CREATURE_SEARCH_MARGIN, pN->LargestNavigatorRadius());
    Vector3 lo = start, hi = start;
    GrowBox(end, &lo, &hi);
    lo = {lo.x - flMargin, lo.y - flMargin, lo.z - flMargin};
    hi = {hi.x + flMargin, hi.y + flMargin, hi.z + flMargin};

    // A null piId gives -3, which lies outside the ids that allow an avoid list: -1 and those from
    // 1 up.
    INT32 iMover = piId ? *piId : -3;
    bool fAvoid =
        (iMover == -1 || iMover >= 1) && pN->HasPathPlanner() && pN->BuildAvoidList(iMover);

    // The distance from the start to where the segment enters a sphere, and
    // the entry vector; false when the sphere is missed.
    auto entry = [&](const CreatureSphere& sphere, Vector3* pW)
    {
        // Goes in as the sphere's centre and is used afterwards as the point of the segment
        // closest to it.
        Vector3 nearest = sphere.vCentre;
        float q = DistancePointToSegment(&nearest, start, end, true);
        if (fSoftEdges && flLength > 0.0f)
        {
            float flAlong = std::sqrt(DistanceSquared(start, nearest));
            q -= (flAlong / flLength * SOFT_EDGE_SLOPE + SOFT_EDGE_BASE) * SOFT_EDGE_UNITS;
            // A distance below zero would grow again when squared, so it stops at 0, which means a
            // hit through the centre.
            q = std::max(q, 0.0f);
        }
        float r = sphere.flRadius;
        // Written as a negated less-than so that a NaN distance counts as a miss.
        if (!(q < r))
            return false;
        if (flLength > 0.0f)
            Vector3Scale(*pW, span, (flLength - std::sqrt(r * r - q * q)) / flLength);
        else
            *pW = span;
        return true;
    };

    UINT32 n = GetObjectsInBox(nullptr, lo, hi, OCT_OBJECT_MONSTER, -1);
    // Copied out of the shared id buffer, so a query that refills m_aulGDObjs cannot change the
    // list while it is being walked.
    std::vector<UINT32> ids(m_aulGDObjs.begin(), m_aulGDObjs.begin() + n);
    INT32 iBest = -1;
    float flBest = 0.0f;
    Vector3 bestW = {0, 0, 0};
    for (UINT32 ulId : ids)
    {
        INT32 iId = static_cast<INT32>(ulId);
        if ((iExcluded >= 0 && iId == iExcluded) || (iMoverId >= 0 && iId == iMoverId))
            continue;
        if (fAvoid && pN->IsAvoided(iId))
            continue;
        CreatureSphere sphere;
        if (!pN->GetMonsterSphere(iId, ulClassMask, &sphere))
            continue;
        Vector3 w;
        if (!entry(sphere, &w))
            continue;
        float flDistance = w.Length();
        // The strict comparison keeps the creature met first when two distances are equal.
        if (iBest < 0 || flDistance < flBest)
        {
            iBest = iId;
            flBest = flDistance;
            bestW = w;
        }
    }
    if (iBest >= 0)
    {
        Vector3Add(end, start, bestW);
        if (piId)
            *piId = iBest;
        return true;
    }
    CreatureSphere party;
    Vector3 w;
    // An id of -1 as the excluded object or as the mover stands for the party, which is then not
    // tested against its own segment.
    if (iExcluded != -1 && iMoverId != -1 && pN->GetPartySphere(&party) && entry(party, &w))
    {
        Vector3Add(end, start, w);
        if (piId)
            *piId = 0;
        return true;
    }
    if (piId)
        *piId = -1;
    return false;
}

// Gathers the props of all cells on the segment first and tests them in one call. The result is
// the prop's index plus one, so prop 0 returns 1 and 0 means no hit; iLastHit keeps the plain
// index or -1. m_segment and the id buffer are overwritten.
INT32 Octree::FindPropOnSegment(const Vector3& start, Vector3& end, bool fSkip8000,
                                bool fSkipFlagged)
{
    m_segment.Set(start, end);
    ulNumGDObjs = 0;
    pSeenObjects->ClearAll();
    WalkSegmentCells(vOrigin, fCellSize, start, end,
                     [&](const INT32* c)
                     {
                         const OctCell cell = {c[0], c[1], c[2]};
                         GetObjectsInCell(&cell, OCT_OBJECT_PROP);
                         // Returning false keeps the walk going to the segment's end, since
                         // nothing is tested until the list is complete.
                         return false;
                     });
    GameData* pGD = gpGameData;
    iLastHit = pGD && ulNumGDObjs > 0
                   ? pGD->TestProps(static_cast<INT32>(ulNumGDObjs), m_aulGDObjs.data(), &m_segment,
                                    fSkip8000, fSkipFlagged)
                   : -1;
    if (iLastHit == -1)
        return 0;
    end = m_segment.vEnd;
    return iLastHit + 1;
}

// ---- floor polygons under a point -------------------------------------------

const UINT32* Octree::GetFloorPolysUnder(const Vector3& point, float flHalfWidth, float flDepth)
{
    ulNumGDObjs = 0;
    fQueryTruncated = false;
    pSeenPolys->ClearAll();
    pVisibleMeshes->ClearAll();
    // The box hangs down from the point: its top is at point.y and its bottom flDepth lower. The
    // three minimum values come first, then the three maximum values.
    const float box[6] = {point.x - flHalfWidth, point.y - flDepth, point.z - flHalfWidth,
                          point.x + flHalfWidth, point.y,           point.z + flHalfWidth};
    INT32 lo[3], hi[3];
    CellCoordinates(vOrigin, fCellSize, {box[0], box[1], box[2]}, lo);
    CellCoordinates(vOrigin, fCellSize, {box[3], box[4], box[5]}, hi);
    // Cells outside the grid hold nothing; one entry stays free for the end.
    const INT32 aiGrid[3] = {static_cast<INT32>(ulGridX), static_cast<INT32>(ulGridY),
                             static_cast<INT32>(ulGridZ)};
    for (int i = 0; i < 3; ++i)
    {
        // A box wholly outside the grid ends up with its low cell above its high cell on some
        // axis, and the loops below do not run.
        lo[i] = std::max(lo[i], 0);
        hi[i] = std::min(hi[i], aiGrid[i] - 1);
    }
    for (INT32 x = lo[0]; x <= hi[0]; ++x)
        for (INT32 y = lo[1]; y <= hi[1]; ++y)
            for (INT32 z = lo[2]; z <= hi[2]; ++z)
                AppendMeshPolysUpTo({x, y, z}, OCT_MAX_QUERY_IDS - 1);

    // The list is filtered in place. ulKept cannot overtake i, so no id is overwritten before it
    // has been read.
    UINT32 ulKept = 0;
    for (UINT32 i = 0; i < ulNumGDObjs; ++i)
    {
        MeshTriangle tri;
        UINT32 ulId = m_aulGDObjs[i];
        // A normal with y below 0.5 leans more than 60 degrees from upright and is no floor. Id 0
        // is dropped because a zero marks the end of the returned list.
        if (!MeshTriangleOf(ulId, &tri) || tri.vNormal.y < FLOOR_NORMAL_Y ||
            !TriangleBoxOverlap(box, tri.avCorners, &tri.vNormal) || ulId == 0)
            continue;
        m_aulGDObjs[ulKept++] = ulId;
    }
    // Sorting puts the polygons of one sub-mesh next to each other, as the sub-mesh forms the high
    // half of the id.
    std::sort(m_aulGDObjs.begin(), m_aulGDObjs.begin() + ulKept);
    m_aulGDObjs[ulKept] = 0;
    ulNumGDObjs = ulKept;
    // The caller gets the octree's own buffer, not a copy, so it must finish with the list before
    // the next query refills it.
    return m_aulGDObjs.data();
}

// ---- free and formation spots ---------------------------------------------------

namespace
{
// A candidate's floor: raised, the ground height under it taken, kept only
// when the drop lies within the limits.
bool SettleOnFloor(Vector3& point, bool fKeepHeight)
{
    point.y += SPOT_RAISE;
    float flFloor = GroundHeightAt(point, nullptr);
    // If no floor is found, GroundHeightAt hands back the height it was given, provided that lies
    // within the bounds. The drop is then 0 and fails the one-unit minimum.
    float dy = std::fabs(point.y - flFloor);
    if (dy < SPOT_MIN_DROP || dy > SPOT_MAX_DROP || (!fKeepHeight && dy > SPOT_MAX_DROP_LEVEL))
        return false;
    point.y = flFloor;
    return true;
}

float Jitter(float flScale, float flOffset)
{
    // With the free-spot values a draw of 0 gives -0.1, 500 gives 0 and 750 gives 0.05, in
    // fractions of a grid step.
    return static_cast<float>(Random(JITTER_RANGE)) * flScale - flOffset;
}
} // namespace

// Collects the monsters within 15 spacings along each axis, at most 256, with the distance a spot
// must keep from them. For a spacing of 100 and a radius of 40, the reach is 1500 and the
// clearance 90.
std::vector<Octree::SpotMonster> Octree::MonstersNear(const Vector3& point, float flSpacing,
                                                      bool fFormation)
{
    std::vector<SpotMonster> monsters;
    if (!pNeighbours)
        return monsters;
    float flReach = SPOT_MONSTER_REACH * flSpacing;
    Vector3 lo = {point.x - flReach, point.y - flReach, point.z - flReach};
    Vector3 hi = {point.x + flReach, point.y + flReach, point.z + flReach};
    UINT32 n =
        std::min(GetObjectsInBox(nullptr, lo, hi, OCT_OBJECT_MONSTER, -1), SPOT_MAX_MONSTERS);
    std::vector<UINT32> ids(m_aulGDObjs.begin(), m_aulGDObjs.begin() + n);
    for (UINT32 ulId : ids)
    {
        CreatureSphere sphere;
        if (!pNeighbours->GetMonsterSphere(static_cast<INT32>(ulId), 0, &sphere))
            continue;
        // Formation spots keep clear of the body radius and free spots of the fight radius.
        float flRadius = fFormation ? sphere.flRadius : sphere.flFightRadius;
        monsters.push_back({sphere.vPosition, flRadius + flSpacing * 0.5f});
    }
    return monsters;
}

// Without neighbours a spot passes, and without a path planner the node test is left out. The
// monster list has to be built beforehand, with the same spacing, by MonstersNear.
bool Octree::SpotIsClear(const Vector3& candidate, float flSpacing, bool fCheckCreatures,
                         bool fAvoidTriggerZones, const std::vector<SpotMonster>& monsters,
                         float flPartyClearance)
{
    OctreeNeighbours* pN = pNeighbours;
    if (pN && pN->HasPathPlanner())
    {
        // When creatures matter, the place must offer half a spacing of clearance; otherwise
        // finding a path node there is enough.
        bool fOnNode = fCheckCreatures ? pN->HasClearance(candidate, flSpacing * 0.5f)
                                       : pN->FindNode(candidate);
        if (!fOnNode)
            return false;
    }
    if (fAvoidTriggerZones && pN && pN->IsPointInTriggerRing(candidate))
        return false;
    if (!fCheckCreatures || !pN)
        return true;
    CreatureSphere party;
    if (pN->GetPartySphere(&party) &&
        DistanceSquared(candidate, party.vPosition) < flPartyClearance * flPartyClearance)
        return false;
    for (const SpotMonster& m : monsters)
        if (DistanceSquared(candidate, m.vPosition) < m.flClearance * m.flClearance)
            return false;
    return true;
}

// Without a path planner there is nothing to ask, so the way counts as walkable and the spot
// searches still give results.
bool Octree::CanWalkBetween(const Vector3& from, const Vector3& to)
{
    return !pNeighbours || !pNeighbours->HasPathPlanner() || pNeighbours->CanWalk(from, to);
}

// Tries a grid around the point in square rings, from the middle outwards, and returns how many
// spots it stored, possibly fewer than ulCount. With iRings = 3 the grid has 49 cells. pOut needs
// room for ulCount spots, and point itself is moved to its floor.
UINT32 Octree::FindFreeSpots(Vector3& point, float flHeading, float flSpacing, UINT32 ulCount,
                             Vector3* pOut, bool fCheckCreatures, bool fKeepHeight,
                             bool fAvoidTriggerZones, INT32 iRings, bool fNeedWalkable)
{
    if (ulCount == 0 || !Vector3IsFinite(point))
        return 0;
    // Taken before the point is settled, because fKeepHeight gives the spots the height the caller
    // passed in.
    float flHeight = point.y;
    OctreeNeighbours* pN = pNeighbours;
    CreatureSphere party = {};
    bool fParty = pN && pN->GetPartySphere(&party);
    float flClearance =
        (pN ? (pN->RangeDistance(PARTY_CLEARANCE_RANGE) + flSpacing) * 0.5f : flSpacing * 0.5f) +
        (fParty ? party.flFightRadius : 0.0f);
    float a = NormalizeAngle(flHeading + BEHIND);
    // The i axis runs opposite to the heading and the j axis at right angles to it, both one
    // spacing long. For heading 0 and spacing 100 they are about (0, -100) and (100, 0) in x and
    // z.
    float fx = flSpacing * std::sin(a), fz = flSpacing * std::cos(a);
    float sx = -flSpacing * std::cos(a), sz = flSpacing * std::sin(a);

    Vector3 base = point;
    SettleOnFloor(point, fKeepHeight);
    if (!Vector3IsFinite(point))
        point = base;
    std::vector<SpotMonster> monsters;
    if (fCheckCreatures)
        monsters = MonstersNear(point, flSpacing, false);

    UINT32 ulFound = 0;
    bool fHaveFirst = false;
    INT32 iFirstI = 0, iFirstJ = 0;
    for (INT32 r = 0; r <= iRings && ulFound < ulCount; ++r)
    {
        bool fRestart = true;
        while (fRestart && ulFound < ulCount)
        {
            fRestart = false;
            for (INT32 i = -r; i <= r && ulFound < ulCount && !fRestart; ++i)
                for (INT32 j = -r; j <= r && ulFound < ulCount && !fRestart; ++j)
                {
                    // Cells inside the ring's edge were tried by smaller rings. For r = 2 this
                    // leaves 16 of the 25 cells.
                    if (i != -r && i != r && j != -r && j != r)
                        continue;
                    // The ring is scanned again after the first spot, and without this test the
                    // first cell could be taken twice.
                    if (fHaveFirst && i == iFirstI && j == iFirstJ)
                        continue;
                    // The first spot lies exactly on the grid; later ones are shifted a little so
                    // that they do not form straight lines.
                    float ji = ulFound ? Jitter(FREE_JITTER_SCALE, FREE_JITTER_OFFSET) : 0.0f;
                    float jj = ulFound ? Jitter(FREE_JITTER_SCALE, FREE_JITTER_OFFSET) : 0.0f;
                    Vector3 c = {point.x + fx * (i + ji) + sx * (j + jj), point.y,
                                 point.z + fz * (i + ji) + sz * (j + jj)};
                    if (!SettleOnFloor(c, fKeepHeight) ||
                        !SpotIsClear(c, flSpacing, fCheckCreatures, fAvoidTriggerZones, monsters,
                                     flClearance))
                        continue;
                    bool fTake = !fNeedWalkable || CanWalkBetween(c, point);
                    // A spot that cannot be reached from the point may still be reached from one
                    // already taken, so the group can spread round an obstacle.
                    if (!fTake)
                        for (UINT32 k = 0; k < ulFound && !fTake; ++k)
                            fTake = CanWalkBetween(c, pOut[k]);
                    if (!fTake)
                        continue;
                    pOut[ulFound++] = c;
                    if (!fHaveFirst)
                    {
                        // The other spots cluster around the first one.
                        fHaveFirst = true;
                        iFirstI = i;
                        iFirstJ = j;
                        // The scan of this ring starts over, since cells turned down before may
                        // now be walkable from the first spot. It happens once, as fHaveFirst
                        // stays set.
                        fRestart = true;
                    }
                }
        }
    }
    // The tests above need the floor height, so the caller's height is put back only at the end.
    if (fKeepHeight)
        for (UINT32 k = 0; k < ulFound; ++k)
            pOut[k].y = flHeight;
    return ulFound;
}

// Fills rows running back from the heading, up to ten rows of three or five files, so at most 30
// or 50 places are tried. Returns the number stored in pOut, which may be below ulCount.
UINT32 Octree::FindFormationSpots(const Vector3& point, float flHeading, float flSpacing,
                                  UINT32 ulCount, Vector3* pOut, bool fCheckCreatures,
                                  bool fKeepHeight)
{
    if (ulCount == 0 || !Vector3IsFinite(point))
        return 0;
    OctreeNeighbours* pN = pNeighbours;
    CreatureSphere party = {};
    bool fParty = pN && pN->GetPartySphere(&party);
    float flClearance = (fParty ? party.flRadius : 0.0f) + flSpacing * 0.5f;
    float a = NormalizeAngle(flHeading + BEHIND);
    float fx = flSpacing * std::sin(a), fz = flSpacing * std::cos(a);
    float sx = -flSpacing * std::cos(a), sz = flSpacing * std::sin(a);
    // Ten spots still use three files; eleven use five.
    INT32 iColumns = ulCount > FORMATION_WIDE_COUNT ? 5 : 3;
    std::vector<SpotMonster> monsters;
    if (fCheckCreatures)
        monsters = MonstersNear(point, flSpacing, true);

    UINT32 ulFound = 0;
    for (INT32 row = 0; row < FORMATION_ROWS && ulFound < ulCount; ++row)
        for (INT32 col = 0; col < iColumns && ulFound < ulCount; ++col)
        {
            // Once a first spot is found, the others are laid out from it instead of from the
            // point, so a shifted leader takes the formation along.
            const Vector3& base = ulFound ? pOut[0] : point;
            float ji = ulFound ? Jitter(FORMATION_JITTER_SCALE, FORMATION_JITTER_OFFSET) : 0.0f;
            float jj = ulFound ? Jitter(FORMATION_JITTER_SCALE, FORMATION_JITTER_OFFSET) : 0.0f;
            INT32 side = FORMATION_SIDE_OFFSETS[col];
            Vector3 c = {base.x + fx * (row + ji) + sx * (side + jj), base.y,
                         base.z + fz * (row + ji) + sz * (side + jj)};
            if (!SettleOnFloor(c, fKeepHeight) ||
                !SpotIsClear(c, flSpacing, fCheckCreatures, false, monsters, flClearance))
                continue;
            // The spots must be walkable to the first one, which itself is not tested against the
            // point.
            if (ulFound > 0 && !CanWalkBetween(c, pOut[0]))
                continue;
            pOut[ulFound++] = c;
        }
    if (fKeepHeight)
        for (UINT32 k = 0; k < ulFound; ++k)
            pOut[k].y = point.y;
    return ulFound;
}

void Octree::GetGroundNormal(const Vector3& point, Vector3* pNormal)
{
    if (pNeighbours && pNeighbours->HasPathPlanner())
        *pNormal = pNeighbours->GetGroundNormal(point);
    else
        *pNormal = {0.0f, 1.0f, 0.0f};
}
