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
// Leaves are cut while their mean polygon count per fine cell stays above
// this (polygons of a level lie on surfaces: a cut in two on each axis
// leaves about a quarter of them per cell).
constexpr UINT64 FINE_TARGET_POLYS = 8;
constexpr INT32 FINE_MAX_SPLIT = 16;
constexpr INT32 FINE_KEY_BITS = 21;
constexpr INT64 FINE_KEY_LIMIT = INT64(1) << FINE_KEY_BITS;

UINT64 FineKey(INT64 x, INT64 y, INT64 z)
{
    return (static_cast<UINT64>(x) << (2 * FINE_KEY_BITS)) |
           (static_cast<UINT64>(y) << FINE_KEY_BITS) | static_cast<UINT64>(z);
}

struct FineEntry
{
    UINT64 ullKey;
    UINT32 ulPoly;
    bool operator<(const FineEntry& o) const
    {
        return ullKey != o.ullKey ? ullKey < o.ullKey : ulPoly < o.ulPoly;
    }
};
} // namespace

CompiledSight::CompiledSight(const Octree& tree, const BuildGeometry& geom)
    : m_tree(tree), m_geom(geom), m_candidate(geom.pPolys.size(), 0)
{
    BuildFineCells();
}

void CompiledSight::BuildFineCells()
{
    const std::vector<UINT32>& list = m_tree.pulLeafPolys;
    const float flCell = m_tree.fCellSize;
    if (!(flCell > 0.0f))
        return;
    // The polygon run of each grid cell's leaf.
    struct Run
    {
        INT32 x, y, z;
        size_t at, count;
    };
    std::vector<Run> runs;
    UINT64 ullEntries = 0;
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
                const UINT32 ulOffset = m_tree.pLeaves[at];
                if (ulOffset == 0 || ulOffset >= list.size())
                    continue;
                const size_t count = std::min<size_t>(list[ulOffset], list.size() - ulOffset - 1);
                if (count == 0)
                    continue;
                runs.push_back({static_cast<INT32>(x), static_cast<INT32>(y),
                                static_cast<INT32>(z), size_t(ulOffset) + 1, count});
                ullEntries += count;
            }
    if (runs.empty())
        return;
    INT32 iSplit = 1;
    while (iSplit < FINE_MAX_SPLIT &&
           ullEntries > FINE_TARGET_POLYS * UINT64(iSplit) * UINT64(iSplit) * runs.size())
        iSplit *= 2;
    const INT64 llAxis = INT64(std::max({m_tree.ulGridX, m_tree.ulGridY, m_tree.ulGridZ})) * iSplit;
    if (iSplit == 1 || llAxis >= FINE_KEY_LIMIT)
        return;
    const float flFine = flCell / static_cast<float>(iSplit);
    std::vector<FineEntry> entries;
    for (const Run& run : runs)
    {
        const INT32 aiCell[3] = {run.x, run.y, run.z};
        const float afOrigin[3] = {m_tree.vOrigin.x, m_tree.vOrigin.y, m_tree.vOrigin.z};
        for (size_t i = 0; i < run.count; ++i)
        {
            const UINT32 ulPoly = list[run.at + i];
            if (ulPoly >= m_geom.pPolys.size())
                continue;
            const BuildPoly& poly = m_geom.pPolys[ulPoly];
            float afLo[3] = {0, 0, 0}, afHi[3] = {0, 0, 0};
            bool fValid = true;
            for (int c = 0; c < 3 && fValid; ++c)
            {
                const INT32 v = poly.aiCorner[c];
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
            if (!fValid)
                continue;
            // The fine cells of this leaf cell that the polygon's widened box meets.
            INT64 aiFirst[3], aiLast[3];
            bool fMeets = true;
            for (int a = 0; a < 3; ++a)
            {
                const float flCellLo = afOrigin[a] + static_cast<float>(aiCell[a]) * flCell;
                const float flLo = (afLo[a] - FINE_MARGIN - flCellLo) / flFine;
                const float flHi = (afHi[a] + FINE_MARGIN - flCellLo) / flFine;
                if (!(flHi >= 0.0f && flLo < static_cast<float>(iSplit)))
                {
                    fMeets = false;
                    break;
                }
                aiFirst[a] = std::clamp<INT64>(static_cast<INT64>(std::floor(flLo)), 0, iSplit - 1);
                aiLast[a] = std::clamp<INT64>(static_cast<INT64>(std::floor(flHi)), 0, iSplit - 1);
            }
            if (!fMeets)
                continue;
            for (INT64 fx = aiFirst[0]; fx <= aiLast[0]; ++fx)
                for (INT64 fy = aiFirst[1]; fy <= aiLast[1]; ++fy)
                    for (INT64 fz = aiFirst[2]; fz <= aiLast[2]; ++fz)
                        entries.push_back({FineKey(aiCell[0] * iSplit + fx, aiCell[1] * iSplit + fy,
                                                   aiCell[2] * iSplit + fz),
                                           ulPoly});
        }
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const FineEntry& a, const FineEntry& b)
                              { return a.ullKey == b.ullKey && a.ulPoly == b.ulPoly; }),
                  entries.end());
    m_finePolys.reserve(entries.size());
    for (const FineEntry& e : entries)
    {
        if (m_fineKeys.empty() || m_fineKeys.back() != e.ullKey)
        {
            m_fineKeys.push_back(e.ullKey);
            m_fineStarts.push_back(static_cast<UINT32>(m_finePolys.size()));
        }
        m_finePolys.push_back(e.ulPoly);
    }
    m_fineStarts.push_back(static_cast<UINT32>(m_finePolys.size()));
    m_iSplit = iSplit;
    m_flFineSize = flFine;
}

bool CompiledSight::Blocks(UINT32 ulPoly, const Ray& ray) const
{
    const BuildPoly& poly = m_geom.pPolys[ulPoly];
    const Vector3& n = poly.vNormal;
    if (Vector3Dot(n, ray.direction) > 0.0f)
        return false;
    const float f = Vector3Dot(n, ray.start) + poly.flDistance;
    if (!(f > 0.0f && f <= ray.flLength - AT_PLANE))
        return false;
    Vector3 crossing = ray.start;
    if (f >= AT_PLANE)
    {
        const float e = Vector3Dot(n, ray.end) + poly.flDistance;
        if (e > BEHIND_PLANE)
            return false;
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

bool CompiledSight::TestFineCell(const INT32* piCell, const Ray& ray)
{
    for (int a = 0; a < 3; ++a)
        if (piCell[a] < 0 || piCell[a] >= FINE_KEY_LIMIT)
            return false;
    const UINT64 ullKey = FineKey(piCell[0], piCell[1], piCell[2]);
    const auto it = std::lower_bound(m_fineKeys.begin(), m_fineKeys.end(), ullKey);
    if (it == m_fineKeys.end() || *it != ullKey)
        return false;
    const size_t k = static_cast<size_t>(it - m_fineKeys.begin());
    for (UINT32 i = m_fineStarts[k]; i < m_fineStarts[k + 1]; ++i)
        if (TestOnce(m_finePolys[i], ray))
            return true;
    return false;
}

bool CompiledSight::TestOnce(UINT32 ulPoly, const Ray& ray)
{
    if (ulPoly >= m_candidate.size() || m_candidate[ulPoly])
        return false;
    m_candidate[ulPoly] = 1;
    m_marked.push_back(ulPoly);
    return Blocks(ulPoly, ray);
}

bool CompiledSight::IsSegmentClear(const Vector3& from, const Vector3& to)
{
    Ray ray{from, to, {to.x - from.x, to.y - from.y, to.z - from.z}, 0.0f};
    ray.flLength = ray.direction.Length();
    if (!(ray.flLength > 0.0f))
        return true;
    ray.direction = {ray.direction.x / ray.flLength, ray.direction.y / ray.flLength,
                     ray.direction.z / ray.flLength};
    const bool fBlocked =
        m_iSplit > 1
            ? WalkSegmentCells(m_tree.vOrigin, m_flFineSize, from, to,
                               [&](const INT32* piCell) { return TestFineCell(piCell, ray); })
            : WalkSegmentCells(m_tree.vOrigin, m_tree.fCellSize, from, to,
                               [&](const INT32* piCell) { return TestCell(piCell, ray); });
    for (UINT32 ulPoly : m_marked)
        m_candidate[ulPoly] = 0;
    m_marked.clear();
    return !fBlocked;
}
