#pragma once
// A finer index inside the cells of a tree whose leaves hold many polygons.
// A tree of bounded depth has wide leaves in a large level, and a query
// that tests every polygon of a leaf costs the leaf's size, not the
// polygons near it. Each cell of such a leaf is cut into fine cells, each
// listing, in the leaf list's order, the polygons whose box (widened by a
// margin) comes near it; a polygon reaching outside the cell is listed in
// the fine cells of the cell's border. A query that tests the polygons of
// the fine cells it meets tests every polygon of the leaf that can touch
// it, in the leaf's order.

#include <functional>
#include <span>
#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

class Octree;

class LeafFineCells
{
  public:
    // The box of a listed polygon (minimum and maximum corners); false
    // leaves the polygon out (it has no shape to touch anything).
    using PolygonBox = std::function<bool(UINT32 ulPoly, Vector3* pLow, Vector3* pHigh)>;

    struct Options
    {
        float flMargin;      // the widening of each polygon's box
        size_t targetPolys;  // a cell is cut while a fine cell would hold more
        INT32 iMaxSplit;     // fine cells per edge of a cell at most
        bool fSplitY;        // false: fine columns over the whole cell height
    };

    // Indexes the lists of the leaf slot (polygon numbers into pool).
    void Build(const Octree& tree, UINT32 ulSlot, const std::vector<UINT32>& pool,
               const PolygonBox& box, const Options& options);

    // 0 when the grid cell has no fine cells (or lies outside), else 1 +
    // its entry.
    UINT32 EntryOf(const INT32* piCell) const;
    // The fine cell of a coordinate along an axis of the entry's cell,
    // clamped to the cell.
    INT32 FineCoordinate(UINT32 ulEntry, int iAxis, float flValue) const;
    INT32 Split(UINT32 ulEntry, int iAxis) const;
    std::span<const UINT32> Polygons(UINT32 ulEntry, const INT32* piFine) const;
    // The entry's cell: its minimum corner and the fine cell size.
    Vector3 CellLow(UINT32 ulEntry) const;
    float FineSize(UINT32 ulEntry) const;
    bool Empty() const { return m_fine.empty(); }

  private:
    struct Fine
    {
        INT32 aiCell[3];
        INT32 iSplit;     // fine cells per edge across x and z
        INT32 iSplitY;    // and along y
        UINT32 ulStarts;  // first of its cells + 1 entries in m_starts
    };
    void IndexCell(const INT32* piCell, const UINT32* pList, size_t count, const PolygonBox& box,
                   const Options& options);
    size_t FineIndex(const Fine& fine, const INT32* piFine) const;

    Vector3 m_origin;
    float m_flCell = 0.0f;
    UINT32 m_aulGrid[3] = {0, 0, 0};
    std::vector<UINT32> m_cellEntry; // per grid cell: 0, or 1 + its entry in m_fine
    std::vector<Fine> m_fine;
    std::vector<UINT32> m_starts;
    std::vector<UINT32> m_polys;
};
