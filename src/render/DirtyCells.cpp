/*
 * Keeps a grid of changed screen cells between the drawing that changes them and the flush that
 * copies them. FlagDirtyRect marks cells, and MergeDirtyCells later turns them into pixel
 * rectangles for a callback and empties the grid. The cells and their count serve both frame
 * buffers; the whole-screen flag is kept per buffer, chosen by iBuffer, which FlipDirtyBuffer
 * switches.
 */
#include "render/DirtyCells.h"

#include <algorithm>
#include <cstring>

namespace
{
DirtyCellGrid s_grid;

INT32 RoundUpToCell(INT32 value)
{
    // Division cuts toward zero, so a negative edge rounds toward zero too.
    return (value + DIRTY_CELL_SIZE - 1) / DIRTY_CELL_SIZE * DIRTY_CELL_SIZE;
}

UINT8& Cell(DirtyCellGrid& grid, INT32 iColumn, INT32 iRow)
{
    return grid.aubCells[iRow * DIRTY_CELLS_ACROSS + iColumn];
}
} // namespace

DirtyCellGrid& GetDirtyCells()
{
    return s_grid;
}

void FlagDirtyRect(DirtyCellGrid& grid, INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    if (grid.afWholeScreen[grid.iBuffer])
        return;
    // A rectangle that covers no pixel touched nothing, wherever its edges
    // would round to.
    if (x1 <= x0 || y1 <= y0)
        return;
    x0 = std::clamp(x0, 0, VIRTUAL_SCREEN_WIDTH);
    y0 = std::clamp(y0, 0, VIRTUAL_SCREEN_HEIGHT);
    // The right and bottom edges must reach a cell edge, or the stepping below could miss the last
    // cell; the left and top need no rounding, since the division finds their cell. From x0 = 7 to
    // x1 = 9, x1 becomes 16 and x takes 7 and 15, which flags columns 0 and 1.
    x1 = std::clamp(RoundUpToCell(x1), 0, VIRTUAL_SCREEN_WIDTH);
    y1 = std::clamp(RoundUpToCell(y1), 0, VIRTUAL_SCREEN_HEIGHT);
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return;
    if (x1 - x0 == VIRTUAL_SCREEN_WIDTH && y1 - y0 == VIRTUAL_SCREEN_HEIGHT)
        grid.afWholeScreen[grid.iBuffer] = true;
    for (INT32 y = y0; y < y1; y += DIRTY_CELL_SIZE)
    {
        for (INT32 x = x0; x < x1; x += DIRTY_CELL_SIZE)
        {
            Cell(grid, x / DIRTY_CELL_SIZE, y / DIRTY_CELL_SIZE) = DIRTY_CELL_FLAG;
            ++grid.uiDirtyCount;
        }
    }
}

void ClearDirtyCells(DirtyCellGrid& grid)
{
    std::memset(grid.aubCells, 0, sizeof(grid.aubCells));
    grid.afWholeScreen[0] = grid.afWholeScreen[1] = false;
    grid.uiDirtyCount = 0;
}

bool IsCellDirty(const DirtyCellGrid& grid, INT32 iColumn, INT32 iRow)
{
    // Cells off the grid count as not dirty, which stops the growing loops in MergeDirtyCells at
    // the right and bottom edges.
    if (iColumn < 0 || iColumn >= DIRTY_CELLS_ACROSS || iRow < 0 || iRow >= DIRTY_CELLS_DOWN)
        return false;
    return grid.aubCells[iRow * DIRTY_CELLS_ACROSS + iColumn] == DIRTY_CELL_FLAG;
}

void FlipDirtyBuffer(DirtyCellGrid& grid)
{
    grid.iBuffer ^= 1;
    grid.afWholeScreen[grid.iBuffer] = false;
}

void MergeDirtyCells(DirtyCellGrid& grid, const DirtyRectCopy& copy)
{
    if (grid.uiDirtyCount == 0)
        return;
    for (INT32 row = 0; row < DIRTY_CELLS_DOWN; ++row)
    {
        INT32 column = 0;
        while (column < DIRTY_CELLS_ACROSS)
        {
            if (!IsCellDirty(grid, column, row))
            {
                ++column;
                continue;
            }
            INT32 width = 1;
            while (IsCellDirty(grid, column + width, row))
                ++width;
            // Only the first column is tested, so the rectangle can take in unflagged cells of
            // lower rows. With columns 3 to 5 dirty in row 2 and column 3 also in row 3, copy gets
            // (24, 16, 48, 32).
            INT32 height = 1;
            while (IsCellDirty(grid, column, row + height))
                ++height;
            if (copy)
                copy(column * DIRTY_CELL_SIZE, row * DIRTY_CELL_SIZE,
                     (column + width) * DIRTY_CELL_SIZE, (row + height) * DIRTY_CELL_SIZE);
            for (INT32 r = row; r < row + height; ++r)
                std::memset(&Cell(grid, column, r), 0, static_cast<size_t>(width));
            column += width;
        }
    }
    grid.uiDirtyCount = 0;
}
