#pragma once
// The cells a segment passes through, as a three-dimensional digital line
// in fixed point of 1/100 game unit: one step along the main axis per
// iteration, side steps when their error terms run out.

#include "platform/Types.h"
#include "world/Vector3.h"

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
    INT32 iApart = 0;
    for (int i = 0; i < 3; ++i)
        iApart += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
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
