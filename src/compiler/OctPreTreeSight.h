#pragma once
// The line-of-sight test of the compiled tree that vertex lighting uses: a
// segment is clear when no compiled polygon of the leaves it passes blocks
// it. A polygon blocks only a segment that comes at its front and ends at
// least 5 units behind it; a segment ending within 1 unit in front of a
// polygon is not blocked by it. Where the tree's leaves hold many
// polygons, the test walks finer cells of its own, each listing the
// polygons of its leaf that come near it, so that a segment's cost follows
// the polygons near it rather than the size of the leaves.

#include <vector>

#include "compiler/BuildGeometry.h"
#include "platform/Types.h"
#include "world/Vector3.h"

class Octree;

class CompiledSight final : public LightOcclusion
{
  public:
    // The tree's leaves list compiled polygon numbers of the geometry.
    CompiledSight(const Octree& tree, const BuildGeometry& geom);
    bool IsSegmentClear(const Vector3& from, const Vector3& to) override;

  private:
    struct Ray
    {
        Vector3 start, end, direction;
        float flLength;
    };
    // Adds the leaf's new candidates and tests them; true on a block.
    bool TestCell(const INT32* piCell, const Ray& ray);
    // A dense leaf cell: only the polygons of the fine cells that the part
    // of the segment inside it passes.
    bool TestFineCells(const INT32* piCell, UINT32 ulFine, const Ray& ray);
    // Tests a polygon not yet tested by this segment; true on a block.
    bool TestOnce(UINT32 ulPoly, const Ray& ray);
    bool Blocks(UINT32 ulPoly, const Ray& ray) const;
    void BuildFineCells();
    // Cuts the segment to the tree's cube widened by a cell; false when it
    // passes outside.
    bool ClipToTree(Vector3* pFrom, Vector3* pTo) const;

    struct FineCells
    {
        INT32 iSplit;      // fine cells per edge of the leaf cell
        UINT32 ulStarts;   // first of its iSplit^3 + 1 entries in m_fineStarts
    };

    const Octree& m_tree;
    const BuildGeometry& m_geom;
    std::vector<UINT8> m_candidate;
    std::vector<UINT32> m_marked;
    // Per grid cell of the tree: 0, or 1 + its entry in m_fine.
    std::vector<UINT32> m_cellFine;
    std::vector<FineCells> m_fine;
    std::vector<UINT32> m_fineStarts;
    std::vector<UINT32> m_finePolys;
};
