#pragma once
// The 2D layer's record of what changed in the 640x480 frame buffer: a grid
// of 80 x 60 cells of 8 x 8 pixels (cell (c, r) covers pixels 8c..8c+7,
// 8r..8r+7, index r * 80 + c) and, for each of the two alternating frame
// buffers, a flag that the whole screen is dirty.

#include <functional>

#include "platform/Types.h"

inline constexpr INT32 DIRTY_CELL_SIZE = 8;
inline constexpr INT32 DIRTY_CELLS_ACROSS = 80;
inline constexpr INT32 DIRTY_CELLS_DOWN = 60;
inline constexpr INT32 DIRTY_CELL_COUNT = DIRTY_CELLS_ACROSS * DIRTY_CELLS_DOWN;
inline constexpr UINT8 DIRTY_CELL_FLAG = 0x40;
inline constexpr INT32 VIRTUAL_SCREEN_WIDTH = 640;
inline constexpr INT32 VIRTUAL_SCREEN_HEIGHT = 480;

struct DirtyCellGrid
{
    UINT8 aubCells[DIRTY_CELL_COUNT] = {};
    bool afWholeScreen[2] = {false, false};
    INT32 iBuffer = 0;
    // Cells flagged since the last flush (a cell flagged twice counts twice).
    UINT32 uiDirtyCount = 0;
};

// The grid the frame uses.
DirtyCellGrid& GetDirtyCells();

// Flags the cells under (x0, y0)-(x1, y1), right and bottom exclusive; does
// nothing once the current buffer's whole screen is flagged.
void FlagDirtyRect(DirtyCellGrid& grid, INT32 x0, INT32 y0, INT32 x1, INT32 y1);
// Clears every cell, both whole-screen flags and the count.
void ClearDirtyCells(DirtyCellGrid& grid);
bool IsCellDirty(const DirtyCellGrid& grid, INT32 iColumn, INT32 iRow);
// Makes the other buffer current and clears its whole-screen flag.
void FlipDirtyBuffer(DirtyCellGrid& grid);

// Merges the dirty cells into rectangles (runs across, extended downward as
// far as the run's first column stays dirty), hands each pixel rectangle
// (x0, y0, x1, y1; right and bottom exclusive) to copy, clears its cells
// and at the end sets the count to 0. Nothing happens while the count is 0.
using DirtyRectCopy = std::function<void(INT32 x0, INT32 y0, INT32 x1, INT32 y1)>;
void MergeDirtyCells(DirtyCellGrid& grid, const DirtyRectCopy& copy);
