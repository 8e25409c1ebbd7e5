/*
 * Decides whether a straight segment between two points is blocked by the front of a compiled
 * polygon. The constructor cuts crowded leaf cells into finer cells with polygon lists of their
 * own; a query clips the segment to the surroundings of the tree, walks the leaf cells it passes
 * and goes down into the finer cells where a leaf cell has them. Both ways end in the same polygon
 * test, which marks a polygon so that one listed in several cells is tested once per segment. The
 * marks are shared by the whole object and cleared at the end of a walk, so two queries must not
 * run on one object at the same time. The tree and geometry are held by reference and must outlive
 * the object unchanged, because the finer lists are built from them just once.
 */
#include "compiler/OctPreTreeSight.h"

#include <algorithm>
#include <cmath>

#include "world/CellWalk.h"
#include "world/OctNode.h"
#include "world/Octree.h"
#include "world/Vector3.h"

namespace
{
// The end must lie this far behind a plane the start is in front of.
constexpr float BEHIND_PLANE = -5.0f;
// A start closer than this to a plane crosses it where it stands.
constexpr float AT_PLANE = 1.0f;
// A polygon is listed in every fine cell its box comes this near, which
// covers the crossings a start near its plane makes.
constexpr float FINE_MARGIN = 2.0f * AT_PLANE + 0.5f;
// A leaf cell is cut while its polygon count per fine cell would stay above
// this (polygons of a level lie on surfaces: a cut in two on each axis
// leaves about a quarter of them per cell).
constexpr size_t FINE_TARGET_POLYS = 8;
// The split doubles from 1, so it lands on 16 exactly; a cell cut that far has 4096 fine cells.
constexpr INT32 FINE_MAX_SPLIT = 16;
// A tree of depth 6 has 65 cells an axis at most.
constexpr UINT64 MAX_GRID_CELLS = UINT64(1) << 20;
} // namespace

// The tree's leaves and polygon lists must be filled before this runs, since the fine cells are
// made here. The mark array gets one entry per polygon, all unmarked.
CompiledSight::CompiledSight(const Octree& tree, const BuildGeometry& geom)
    : m_tree(tree), m_geom(geom), m_candidate(geom.pPolys.size(), 0)
{
    BuildFineCells();
}

// For each dense leaf cell this gathers pairs of fine cell and polygon, sorts them, and stores one
// run of polygons per fine cell. An early return leaves m_cellFine empty, and TestCell then reads
// the leaf lists directly.
void CompiledSight::BuildFineCells()
{
    const std::vector<UINT32>& list = m_tree.pulLeafPolys;
    const float flCell = m_tree.fCellSize;
    const UINT64 ullCells = UINT64(m_tree.ulGridX) * m_tree.ulGridY * m_tree.ulGridZ;
    // Written as a negated comparison so that a NaN cell size is turned away too.
    if (!(flCell > 0.0f) || ullCells == 0 || ullCells > MAX_GRID_CELLS)
        return;
    m_cellFine.assign(static_cast<size_t>(ullCells), 0);
    const float afOrigin[3] = {m_tree.vOrigin.x, m_tree.vOrigin.y, m_tree.vOrigin.z};
    std::vector<std::pair<UINT32, UINT32>> entries; // fine cell, polygon
    for (UINT32 x = 0; x < m_tree.ulGridX; ++x)
        for (UINT32 y = 0; y < m_tree.ulGridY; ++y)
            for (UINT32 z = 0; z < m_tree.ulGridZ; ++z)
            {
                const UINT32 ulLeaf = m_tree.LeafAtCell(static_cast<INT32>(x),
                                                        static_cast<INT32>(y),
                                                        static_cast<INT32>(z));
                const size_t at = size_t(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS;
                if (ulLeaf == 0 || at >= m_tree.pLeaves.size())
                    continue;
                // Offset 0 stands for a leaf with no list. Otherwise the word at the offset is a
                // count and the polygon numbers follow it.
                const UINT32 ulOffset = m_tree.pLeaves[at];
                if (ulOffset == 0 || ulOffset >= list.size())
                    continue;
                // The count is held to what the list still has: with 100 words and offset 90, at
                // most 9 numbers are read.
                const size_t count = std::min<size_t>(list[ulOffset], list.size() - ulOffset - 1);
                INT32 k = 1;
                // 100 polygons give a split of 4, as 100 is above 8 and 32 but not above 128.
                // Eight or fewer leave the cell uncut.
                while (k < FINE_MAX_SPLIT && count > FINE_TARGET_POLYS * size_t(k) * size_t(k))
                    k *= 2;
                if (k == 1)
                    continue;
                const INT32 aiCell[3] = {static_cast<INT32>(x), static_cast<INT32>(y),
                                         static_cast<INT32>(z)};
                const float flFine = flCell / static_cast<float>(k);
                entries.clear();
                for (size_t i = 0; i < count; ++i)
                {
                    const UINT32 ulPoly = list[ulOffset + 1 + i];
                    if (ulPoly >= m_geom.pPolys.size())
                        continue;
                    const BuildPoly& poly = m_geom.pPolys[ulPoly];
                    float afLo[3] = {0, 0, 0}, afHi[3] = {0, 0, 0};
                    bool fValid = true;
                    for (int c = 0; c < 3; ++c)
                    {
                        const INT32 v = poly.aiCorner[c];
                        // Corner number 0 counts as no vertex. Blocks turns down the same
                        // polygons, so dropping them from the fine lists changes no answer.
                        if (v <= 0 || v >= static_cast<INT32>(m_geom.pVerts.size()))
                        {
                            fValid = false;
                            break;
                        }
                        const Vector3& p = m_geom.pVerts[static_cast<size_t>(v)].vPosition;
                        const float af[3] = {p.x, p.y, p.z};
                        for (int a = 0; a < 3; ++a)
                        {
                            afLo[a] = c == 0 ? af[a] : std::min(afLo[a], af[a]);
                            afHi[a] = c == 0 ? af[a] : std::max(afHi[a], af[a]);
                        }
                    }
                    // The fine cells that the polygon's widened box meets.
                    INT32 aiFirst[3] = {0, 0, 0}, aiLast[3] = {0, 0, 0};
                    for (int a = 0; a < 3 && fValid; ++a)
                    {
                        // Bounds are measured from the cell's low corner in fine cells. In a cell
                        // of 100 units cut in 4, a polygon from 30 to 60 is widened to 27.5 to
                        // 62.5 and gets fine cells 1 to 2.
                        const float flCellLo = afOrigin[a] + static_cast<float>(aiCell[a]) * flCell;
                        const float flLo = (afLo[a] - FINE_MARGIN - flCellLo) / flFine;
                        const float flHi = (afHi[a] + FINE_MARGIN - flCellLo) / flFine;
                        if (!(flHi >= 0.0f && flLo < static_cast<float>(k)))
                        {
                            fValid = false;
                            break;
                        }
                        // Limiting the float before the cast keeps far bounds within what an INT32
                        // can hold; the outer clamp then turns an upper bound of exactly k into
                        // the last cell.
                        aiFirst[a] = std::clamp(static_cast<INT32>(std::max(flLo, 0.0f)), 0, k - 1);
                        aiLast[a] = std::clamp(static_cast<INT32>(std::min(flHi, float(k))), 0, k - 1);
                    }
                    if (!fValid)
                        continue;
                    for (INT32 fx = aiFirst[0]; fx <= aiLast[0]; ++fx)
                        for (INT32 fy = aiFirst[1]; fy <= aiLast[1]; ++fy)
                            for (INT32 fz = aiFirst[2]; fz <= aiLast[2]; ++fz)
                                entries.push_back({static_cast<UINT32>((fx * k + fy) * k + fz), ulPoly});
                }
                // The run builder below takes the pairs in one pass, which works only when they
                // are ordered by fine cell.
                std::sort(entries.begin(), entries.end());
                const UINT32 ulStarts = static_cast<UINT32>(m_fineStarts.size());
                const UINT32 ulFineCells = static_cast<UINT32>(k * k * k);
                size_t e = 0;
                // Goes one past the last fine cell to write a closing start, so that entry f + 1
                // exists for each cell. A split of 2 writes 9 starts for 8 cells.
                for (UINT32 f = 0; f <= ulFineCells; ++f)
                {
                    m_fineStarts.push_back(static_cast<UINT32>(m_finePolys.size()));
                    for (; f < ulFineCells && e < entries.size() && entries[e].first == f; ++e)
                        m_finePolys.push_back(entries[e].second);
                }
                m_fine.push_back({k, ulStarts});
                // The size after the push is the entry's index plus 1, which leaves 0 to mean a
                // cell that was not cut.
                m_cellFine[(size_t(x) * m_tree.ulGridY + y) * m_tree.ulGridZ + z] =
                    static_cast<UINT32>(m_fine.size());
            }
}

// Tests the whole segment, not just the part in the current cell, so the answer is the same from
// whichever cell the polygon was reached. The caller must have checked the polygon number.
bool CompiledSight::Blocks(UINT32 ulPoly, const Ray& ray) const
{
    const BuildPoly& poly = m_geom.pPolys[ulPoly];
    const Vector3& n = poly.vNormal;
    if (Vector3Dot(n, ray.direction) > 0.0f)
        return false;
    const float f = Vector3Dot(n, ray.start) + poly.flDistance;
    // A start on or behind the plane is not blocked. A plane farther away than the length less 1
    // cannot be properly crossed: a segment of 10 units starting 9.5 in front passes.
    if (!(f > 0.0f && f <= ray.flLength - AT_PLANE))
        return false;
    Vector3 crossing = ray.start;
    if (f >= AT_PLANE)
    {
        const float e = Vector3Dot(n, ray.end) + poly.flDistance;
        if (e > BEHIND_PLANE)
            return false;
        // Here f is at least 1 and e at most -5, so the divisor is 6 or more. A start 10 in front
        // and an end 30 behind, 80 units apart, cross at 10 / 40 * 80 = 20 units.
        const float t = f / (f - e) * ray.flLength;
        crossing = {ray.start.x + ray.direction.x * t, ray.start.y + ray.direction.y * t,
                    ray.start.z + ray.direction.z * t};
    }
    Vector3 triangle[3];
    for (int c = 0; c < 3; ++c)
    {
        const INT32 v = poly.aiCorner[c];
        if (v <= 0 || v >= static_cast<INT32>(m_geom.pVerts.size()))
            return false;
        triangle[c] = m_geom.pVerts[static_cast<size_t>(v)].vPosition;
    }
    return PointInTriangleProjected(
        triangle, static_cast<INT32>(poly.ulAxisFlags & BUILD_POLY_AXIS_MASK), crossing);
}

bool CompiledSight::TestCell(const INT32* piCell, const Ray& ray)
{
    // ClipToTree leaves a margin of one cell around the tree, so the walk can hand in cells
    // outside the grid; these must not index m_cellFine.
    if (!m_cellFine.empty() && piCell[0] >= 0 && piCell[1] >= 0 && piCell[2] >= 0 &&
        UINT32(piCell[0]) < m_tree.ulGridX && UINT32(piCell[1]) < m_tree.ulGridY &&
        UINT32(piCell[2]) < m_tree.ulGridZ)
    {
        const UINT32 ulFine =
            m_cellFine[(size_t(piCell[0]) * m_tree.ulGridY + size_t(piCell[1])) * m_tree.ulGridZ +
                       size_t(piCell[2])];
        if (ulFine != 0)
            return TestFineCells(piCell, ulFine - 1, ray);
    }
    const UINT32 ulLeaf = m_tree.LeafAtCell(piCell[0], piCell[1], piCell[2]);
    const size_t at = static_cast<size_t>(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS;
    if (ulLeaf == 0 || at >= m_tree.pLeaves.size())
        return false;
    const UINT32 ulOffset = m_tree.pLeaves[at];
    const std::vector<UINT32>& list = m_tree.pulLeafPolys;
    if (ulOffset == 0 || ulOffset >= list.size())
        return false;
    const size_t count = std::min<size_t>(list[ulOffset], list.size() - ulOffset - 1);
    for (size_t i = 0; i < count; ++i)
        if (TestOnce(list[ulOffset + 1 + i], ray))
            return true;
    return false;
}


// Clips the segment to the leaf cell widened by the listing margin, then walks the fine cells
// along that part. TestOnce still gets the full ray.
bool CompiledSight::TestFineCells(const INT32* piCell, UINT32 ulFine, const Ray& ray)
{
    const FineCells& fine = m_fine[ulFine];
    const float flCell = m_tree.fCellSize;
    const Vector3 lo{m_tree.vOrigin.x + static_cast<float>(piCell[0]) * flCell,
                     m_tree.vOrigin.y + static_cast<float>(piCell[1]) * flCell,
                     m_tree.vOrigin.z + static_cast<float>(piCell[2]) * flCell};
    // The part of the segment inside the cell, widened by the margin.
    const float afStart[3] = {ray.start.x, ray.start.y, ray.start.z};
    const float afDir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float afLo[3] = {lo.x, lo.y, lo.z};
    float t0 = 0.0f, t1 = ray.flLength;
    for (int a = 0; a < 3; ++a)
    {
        const float flMin = afLo[a] - FINE_MARGIN, flMax = afLo[a] + flCell + FINE_MARGIN;
        // A segment that runs level on this axis would divide by zero. It is either within the
        // bounds for its whole length or misses the cell.
        if (afDir[a] == 0.0f)
        {
            if (afStart[a] < flMin || afStart[a] > flMax)
                return false;
            continue;
        }
        // Distances along the ray at which it enters and leaves the bounds on this axis. A
        // negative direction gives them in reverse order, hence the swap.
        float ta = (flMin - afStart[a]) / afDir[a], tb = (flMax - afStart[a]) / afDir[a];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1))
        return false;
    auto at = [&](float t)
    {
        return Vector3{ray.start.x + ray.direction.x * t, ray.start.y + ray.direction.y * t,
                       ray.start.z + ray.direction.z * t};
    };
    const INT32 k = fine.iSplit;
    return WalkSegmentCells(lo, flCell / static_cast<float>(k), at(t0), at(t1),
                            [&](const INT32* piFine)
                            {
                                // The clipped part can start or end in the margin outside the
                                // cell, where fine numbers fall below 0 or reach k; they are moved
                                // to the nearest border cell.
                                const INT32 fx = std::clamp(piFine[0], 0, k - 1);
                                const INT32 fy = std::clamp(piFine[1], 0, k - 1);
                                const INT32 fz = std::clamp(piFine[2], 0, k - 1);
                                const size_t f = fine.ulStarts + size_t((fx * k + fy) * k + fz);
                                for (UINT32 i = m_fineStarts[f]; i < m_fineStarts[f + 1]; ++i)
                                    if (TestOnce(m_finePolys[i], ray))
                                        return true;
                                return false;
                            });
}

// The mark is set before the test. A polygon already marked gives false because its answer for
// this segment was returned the first time.
bool CompiledSight::TestOnce(UINT32 ulPoly, const Ray& ray)
{
    if (ulPoly >= m_candidate.size() || m_candidate[ulPoly])
        return false;
    m_candidate[ulPoly] = 1;
    m_marked.push_back(ulPoly);
    return Blocks(ulPoly, ray);
}

// The limits are found in double, and the two points are written only when the segment was really
// cut. On false they are left as they were.
bool CompiledSight::ClipToTree(Vector3* pFrom, Vector3* pTo) const
{
    const double adLo[3] = {double(m_tree.vOrigin.x) - m_tree.fCellSize,
                            double(m_tree.vOrigin.y) - m_tree.fCellSize,
                            double(m_tree.vOrigin.z) - m_tree.fCellSize};
    const double adHi[3] = {double(m_tree.vTreeMax.x) + m_tree.fCellSize,
                            double(m_tree.vTreeMax.y) + m_tree.fCellSize,
                            double(m_tree.vTreeMax.z) + m_tree.fCellSize};
    const double adFrom[3] = {pFrom->x, pFrom->y, pFrom->z};
    const double adTo[3] = {pTo->x, pTo->y, pTo->z};
    bool fInside = true;
    for (int a = 0; a < 3; ++a)
        fInside = fInside && adFrom[a] >= adLo[a] && adFrom[a] <= adHi[a] &&
                  adTo[a] >= adLo[a] && adTo[a] <= adHi[a];
    if (fInside)
        return true;
    double t0 = 0.0, t1 = 1.0;
    for (int a = 0; a < 3; ++a)
    {
        const double d = adTo[a] - adFrom[a];
        if (d == 0.0)
        {
            if (adFrom[a] < adLo[a] || adFrom[a] > adHi[a])
                return false;
            continue;
        }
        // Fractions of the segment, not distances. With limits of -10 and 110, a segment from -50
        // to 150 is inside from 0.2 to 0.8.
        double ta = (adLo[a] - adFrom[a]) / d, tb = (adHi[a] - adFrom[a]) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1))
        return false;
    auto at = [&](double t)
    {
        return Vector3{static_cast<float>(adFrom[0] + (adTo[0] - adFrom[0]) * t),
                       static_cast<float>(adFrom[1] + (adTo[1] - adFrom[1]) * t),
                       static_cast<float>(adFrom[2] + (adTo[2] - adFrom[2]) * t)};
    };
    const Vector3 from = at(t0), to = at(t1);
    *pFrom = from;
    *pTo = to;
    return true;
}

bool CompiledSight::IsSegmentClear(const Vector3& from, const Vector3& to)
{
    // A segment with no finite end has no place to be clear in.
    for (float f : {from.x, from.y, from.z, to.x, to.y, to.z})
        if (!std::isfinite(f))
            return false;
    // Only the part inside the tree can meet a polygon; a far light or prop
    // would otherwise walk cells without end.
    Vector3 walkFrom = from, walkTo = to;
    if (!ClipToTree(&walkFrom, &walkTo))
        return true;
    // The ray keeps the uncut ends, because Blocks measures how far the real start and end lie
    // from each plane. Only the walk uses the cut points.
    Ray ray{from, to, {to.x - from.x, to.y - from.y, to.z - from.z}, 0.0f};
    ray.flLength = ray.direction.Length();
    // Two equal points are clear, and leaving here avoids dividing the direction by zero.
    if (!(ray.flLength > 0.0f))
        return true;
    ray.direction = {ray.direction.x / ray.flLength, ray.direction.y / ray.flLength,
                     ray.direction.z / ray.flLength};
    const bool fBlocked =
        WalkSegmentCells(m_tree.vOrigin, m_tree.fCellSize, walkFrom, walkTo,
                         [&](const INT32* piCell) { return TestCell(piCell, ray); });
    // Runs after a blocked walk as well, or the next segment would skip these polygons. Clearing
    // only the marked ones costs less than resetting the whole array.
    for (UINT32 ulPoly : m_marked)
        m_candidate[ulPoly] = 0;
    m_marked.clear();
    return !fBlocked;
}
