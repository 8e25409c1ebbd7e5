/*
 * Walks every grid cell of an octree, looks up the polygon list of its leaf, and sorts a long list
 * into smaller cells by bounding box. Build drives this and IndexCell appends the results to three
 * shared arrays: one record per cut cell, the start offsets, and the polygon numbers. A query
 * calls EntryOf first, then FineCoordinate per axis, then Polygons. Entry numbers count from 1,
 * and the methods that take one subtract 1 unchecked, so a caller must stop at 0.
 */
#include "world/LeafFineCells.h"

#include <algorithm>
#include <cmath>

#include "world/OctNode.h"
#include "world/Octree.h"

namespace
{
// A tree of depth 6 has 65 cells an axis at most.
constexpr UINT64 MAX_GRID_CELLS = UINT64(1) << 20;

INT32 ClampedFine(float flOffset, float flFine, INT32 iSplit)
{
    const float f = std::floor(flOffset / flFine);
    // The negated test also sends NaN to cell 0. The upper bound is compared as a float, before
    // the cast, so a huge offset never reaches the integer conversion. With 4 cells of size 2.5,
    // offset 11 floors to 4 and is clamped to 3.
    if (!(f >= 0.0f))
        return 0;
    return f >= static_cast<float>(iSplit - 1) ? iSplit - 1 : static_cast<INT32>(f);
}
} // namespace

void LeafFineCells::Build(const Octree& tree, UINT32 ulSlot, const std::vector<UINT32>& pool,
                          const PolygonBox& box, const Options& options)
{
    m_cellEntry.clear();
    m_fine.clear();
    m_starts.clear();
    m_polys.clear();
    m_origin = tree.vOrigin;
    m_flCell = tree.fCellSize;
    m_aulGrid[0] = tree.ulGridX;
    m_aulGrid[1] = tree.ulGridY;
    m_aulGrid[2] = tree.ulGridZ;
    const UINT64 ullCells = UINT64(m_aulGrid[0]) * m_aulGrid[1] * m_aulGrid[2];
    // Returning here leaves m_cellEntry empty, so EntryOf answers 0 for every cell.
    if (!(m_flCell > 0.0f) || !std::isfinite(m_flCell) || ullCells == 0 ||
        ullCells > MAX_GRID_CELLS)
        return;
    m_cellEntry.assign(static_cast<size_t>(ullCells), 0);
    for (UINT32 x = 0; x < m_aulGrid[0]; ++x)
        for (UINT32 y = 0; y < m_aulGrid[1]; ++y)
            for (UINT32 z = 0; z < m_aulGrid[2]; ++z)
            {
                const INT32 aiCell[3] = {static_cast<INT32>(x), static_cast<INT32>(y),
                                         static_cast<INT32>(z)};
                const UINT32 ulLeaf = tree.LeafAtCell(aiCell[0], aiCell[1], aiCell[2]);
                const size_t at = size_t(ulLeaf) * OCT_LEAF_WORDS + ulSlot;
                if (ulLeaf == 0 || at >= tree.pLeaves.size())
                    continue;
                const UINT32 ulOffset = tree.pLeaves[at];
                if (ulOffset == 0 || ulOffset >= pool.size())
                    continue;
                // The pool word at the offset is the list's length and the polygon numbers follow
                // it; the length is cut to what the pool still holds.
                const size_t count = std::min<size_t>(pool[ulOffset], pool.size() - ulOffset - 1);
                IndexCell(aiCell, &pool[ulOffset + 1], count, box, options);
            }
}

void LeafFineCells::IndexCell(const INT32* piCell, const UINT32* pList, size_t count,
                              const PolygonBox& box, const Options& options)
{
    INT32 k = 1;
    // Assumes an even spread over k * k columns, whether or not Y is split. With 100 polygons, a
    // target of 8 and a limit of 16, k goes 1, 2, 4 and stops, since 100 is not above 128.
    while (k < options.iMaxSplit && count > options.targetPolys * size_t(k) * size_t(k))
        k *= 2;
    if (k == 1)
        return;
    Fine fine{{piCell[0], piCell[1], piCell[2]}, k, options.fSplitY ? k : 1,
              static_cast<UINT32>(m_starts.size())};
    // Must be stored before the boxes are placed, because FineCoordinate reads the split and cell
    // position back through the entry number.
    m_fine.push_back(fine);
    const UINT32 ulEntry = static_cast<UINT32>(m_fine.size());
    // Fine cell and place in the leaf list: sorting keeps the leaf's order.
    std::vector<std::pair<UINT32, UINT32>> entries;
    for (size_t i = 0; i < count; ++i)
    {
        Vector3 low, high;
        if (!box(pList[i], &low, &high))
            continue;
        INT32 aiFirst[3], aiLast[3];
        for (int a = 0; a < 3; ++a)
        {
            aiFirst[a] = FineCoordinate(ulEntry, a, low[a] - options.flMargin);
            aiLast[a] = FineCoordinate(ulEntry, a, high[a] + options.flMargin);
        }
        for (INT32 fx = aiFirst[0]; fx <= aiLast[0]; ++fx)
            for (INT32 fy = aiFirst[1]; fy <= aiLast[1]; ++fy)
                for (INT32 fz = aiFirst[2]; fz <= aiLast[2]; ++fz)
                {
                    const INT32 aiFine[3] = {fx, fy, fz};
                    entries.push_back({static_cast<UINT32>(FineIndex(fine, aiFine)),
                                       static_cast<UINT32>(i)});
                }
    }
    std::sort(entries.begin(), entries.end());
    const UINT32 ulFineCells = static_cast<UINT32>(k * k * fine.iSplitY);
    size_t e = 0;
    // The extra last pass stores only the closing offset. Fine cells holding 2, 0, 1 and 3
    // polygons add the starts 0, 2, 2, 3, 6 when m_polys was empty before.
    for (UINT32 f = 0; f <= ulFineCells; ++f)
    {
        m_starts.push_back(static_cast<UINT32>(m_polys.size()));
        for (; f < ulFineCells && e < entries.size() && entries[e].first == f; ++e)
            m_polys.push_back(pList[entries[e].second]);
    }
    m_cellEntry[(size_t(piCell[0]) * m_aulGrid[1] + size_t(piCell[1])) * m_aulGrid[2] +
                size_t(piCell[2])] = ulEntry;
}

size_t LeafFineCells::FineIndex(const Fine& fine, const INT32* piFine) const
{
    return (size_t(piFine[0]) * size_t(fine.iSplitY) + size_t(piFine[1])) * size_t(fine.iSplit) +
           size_t(piFine[2]);
}

UINT32 LeafFineCells::EntryOf(const INT32* piCell) const
{
    // Build sets the grid size even when it gives up, so the range test alone would let an index
    // into an empty array through.
    if (m_cellEntry.empty())
        return 0;
    for (int a = 0; a < 3; ++a)
        if (piCell[a] < 0 || UINT32(piCell[a]) >= m_aulGrid[a])
            return 0;
    return m_cellEntry[(size_t(piCell[0]) * m_aulGrid[1] + size_t(piCell[1])) * m_aulGrid[2] +
                       size_t(piCell[2])];
}

INT32 LeafFineCells::Split(UINT32 ulEntry, int iAxis) const
{
    const Fine& fine = m_fine[ulEntry - 1];
    return iAxis == 1 ? fine.iSplitY : fine.iSplit;
}

Vector3 LeafFineCells::CellLow(UINT32 ulEntry) const
{
    const Fine& fine = m_fine[ulEntry - 1];
    return {m_origin.x + static_cast<float>(fine.aiCell[0]) * m_flCell,
            m_origin.y + static_cast<float>(fine.aiCell[1]) * m_flCell,
            m_origin.z + static_cast<float>(fine.aiCell[2]) * m_flCell};
}

float LeafFineCells::FineSize(UINT32 ulEntry) const
{
    return m_flCell / static_cast<float>(m_fine[ulEntry - 1].iSplit);
}

INT32 LeafFineCells::FineCoordinate(UINT32 ulEntry, int iAxis, float flValue) const
{
    const INT32 iSplit = Split(ulEntry, iAxis);
    // FineSize follows the x and z split, so an uncut Y axis must not be divided by it.
    if (iSplit == 1)
        return 0;
    return ClampedFine(flValue - CellLow(ulEntry)[iAxis], FineSize(ulEntry), iSplit);
}

std::span<const UINT32> LeafFineCells::Polygons(UINT32 ulEntry, const INT32* piFine) const
{
    const Fine& fine = m_fine[ulEntry - 1];
    // piFine is not range-checked here. The span points into m_polys and is invalid after another
    // Build.
    const size_t f = fine.ulStarts + FineIndex(fine, piFine);
    return {m_polys.data() + m_starts[f], m_polys.data() + m_starts[f + 1]};
}
