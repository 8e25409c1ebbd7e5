#pragma once
// The cells a segment passes through, as a three-dimensional digital line
// in fixed point of 1/100 game unit: one step along the main axis per
// iteration, side steps when their error terms run out.

#include "platform/Types.h"
#include "world/Vector3.h"

#include <cmath>

struct CellWalk
{
    INT32 aiFirst[3];
    INT32 aiStep[3];
    INT32 iMain, iSideP, iSideQ;
    INT32 iSteps;
    INT32 tP, eP, mP;
    INT32 tQ, eQ, mQ;
};

// Prepares the walk from start to end over the grid at the origin.
void StartCellWalkOver(const Vector3& origin, float flCellSize, const Vector3& start,
                       const Vector3& end, CellWalk* pWalk);

// The cell of a point: the offset from the origin over the cell size,
// truncated toward zero.
void CellCoordinates(const Vector3& origin, float flCellSize, const Vector3& point, INT32* piCell);

// Visits the cells of the segment; visit(cell) returns true on a hit, which
// ends the walk. Start and end cells at most one step apart are visited
// alone (the end's after the start's). Returns whether a visit hit.
template <class Visit>
bool WalkSegmentCells(const Vector3& origin, float flCellSize, const Vector3& start,
                      const Vector3& end, Visit&& visit)
{
    INT32 a[3], b[3];
    CellCoordinates(origin, flCellSize, start, a);
    CellCoordinates(origin, flCellSize, end, b);
    // Far points lie billions of cells apart: the distance needs 64 bits.
    INT64 iApart = 0;
    for (int i = 0; i < 3; ++i)
        iApart += a[i] > b[i] ? INT64(a[i]) - b[i] : INT64(b[i]) - a[i];
    if (iApart <= 1)
        return visit(a) || (iApart == 1 && visit(b));

    CellWalk w;
    StartCellWalkOver(origin, flCellSize, start, end, &w);
    INT32 cell[3] = {w.aiFirst[0], w.aiFirst[1], w.aiFirst[2]};
    INT32 eP = w.eP, eQ = w.eQ;
    auto side = [&](INT32 axis, INT32& e, INT32 m)
    {
        cell[axis] += w.aiStep[axis];
        e += m;
        return visit(cell);
    };
    for (INT32 n = 0; n < w.iSteps; ++n)
    {
        if (visit(cell))
            return true;
        // The side whose boundary the line crossed first steps first.
        if (static_cast<INT64>(eP) * w.tQ < static_cast<INT64>(eQ) * w.tP)
        {
            if (eP < 0 && side(w.iSideP, eP, w.mP))
                return true;
            if (eQ < 0 && side(w.iSideQ, eQ, w.mQ))
                return true;
        }
        else
        {
            if (eQ < 0 && side(w.iSideQ, eQ, w.mQ))
                return true;
            if (eP < 0 && side(w.iSideP, eP, w.mP))
                return true;
        }
        cell[w.iMain] += w.aiStep[w.iMain];
        eQ -= w.tQ;
        eP -= w.tP;
    }
    return false;
}

// Where the walk reaches a cell along one axis: the distance from the start
// to the cell's near face on that axis, over the segment's length per unit
// of that axis. Cells truncate toward zero, so cell 0 reaches one cell
// below the origin.
inline double CellEntryAlong(const Vector3& origin, float flCellSize, const Vector3& start,
                             double dPerUnit, INT32 iAxis, INT32 iCell, bool fRising)
{
    INT64 face = iCell;
    if (fRising && iCell <= 0)
        face = INT64(iCell) - 1;
    else if (!fRising && iCell >= 0)
        face = INT64(iCell) + 1;
    return (origin[iAxis] + double(face) * flCellSize - start[iAxis]) * dPerUnit;
}

// Visits the cells of the segment as WalkSegmentCells does, where
// test(cell) returns whether the cell gave a hit. A hit does not end the
// walk: a polygon gathered in an early cell may be hit far beyond a nearer
// one of a later cell. The walk ends once it has passed the nearest hit so
// far, whose distance from the start nearest() gives. Returns whether any
// test hit.
template <class Test, class Nearest>
bool WalkSegmentCellsToNearest(const Vector3& origin, float flCellSize, const Vector3& start,
                               const Vector3& end, Test&& test, Nearest&& nearest)
{
    // The axis the segment runs farthest along: every step of the walk goes
    // forward on it, so the cells' entries along it only grow.
    INT32 iAxis = 0;
    double adSpan[3], dLength2 = 0;
    for (int i = 0; i < 3; ++i)
    {
        adSpan[i] = double(end[i]) - start[i];
        dLength2 += adSpan[i] * adSpan[i];
        if (std::fabs(adSpan[i]) > std::fabs(adSpan[iAxis]))
            iAxis = i;
    }
    const bool fRising = adSpan[iAxis] > 0;
    const double dPerUnit = adSpan[iAxis] != 0 ? std::sqrt(dLength2) / adSpan[iAxis] : 0.0;
    bool fHit = false;
    WalkSegmentCells(origin, flCellSize, start, end,
                     [&](const INT32* cell)
                     {
                         if (fHit && dPerUnit != 0 &&
                             CellEntryAlong(origin, flCellSize, start, dPerUnit, iAxis,
                                            cell[iAxis], fRising) > nearest())
                             return true;
                         if (test(cell))
                             fHit = true;
                         return false;
                     });
    return fHit;
}
