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
} // namespace

CompiledSight::CompiledSight(const Octree& tree, const BuildGeometry& geom)
    : m_tree(tree), m_geom(geom), m_candidate(geom.pPolys.size(), 0)
{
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
    {
        const UINT32 ulPoly = list[ulOffset + 1 + i];
        if (ulPoly >= m_candidate.size() || m_candidate[ulPoly])
            continue;
        m_candidate[ulPoly] = 1;
        m_marked.push_back(ulPoly);
        if (Blocks(ulPoly, ray))
            return true;
    }
    return false;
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
        WalkSegmentCells(m_tree.vOrigin, m_tree.fCellSize, from, to,
                         [&](const INT32* piCell) { return TestCell(piCell, ray); });
    for (UINT32 ulPoly : m_marked)
        m_candidate[ulPoly] = 0;
    m_marked.clear();
    return !fBlocked;
}
