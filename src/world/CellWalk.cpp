/*
 * Turns points into grid cells and sets up the integer state for stepping along a segment.
 * StartCellWalkOver picks the longest axis as the main one and gives each side axis an error term,
 * which WalkSegmentCells lowers per main step and refills by m on a side step.
 */
#include "world/CellWalk.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr float FIXED_POINT = 100.0f;
// Fixed-point coordinates are kept well inside 32 bits.
constexpr double FIXED_LIMIT = 1.0e9;
constexpr double CELL_LIMIT = 2.0e9;

// The negated comparison also catches NaN, whose cast to an integer would be undefined.
INT32 ToFixed(float flOffset)
{
    double d = static_cast<double>(flOffset) * FIXED_POINT;
    if (!(d > -FIXED_LIMIT))
        d = -FIXED_LIMIT;
    if (d > FIXED_LIMIT)
        d = FIXED_LIMIT;
    return static_cast<INT32>(d);
}
} // namespace

void CellCoordinates(const Vector3& origin, float flCellSize, const Vector3& point, INT32* piCell)
{
    for (int i = 0; i < 3; ++i)
    {
        double d = (static_cast<double>(point[i]) - origin[i]) / flCellSize;
        if (!(d > -CELL_LIMIT))
            d = -CELL_LIMIT;
        if (d > CELL_LIMIT)
            d = CELL_LIMIT;
        piCell[i] = static_cast<INT32>(d);
    }
}

void StartCellWalkOver(const Vector3& origin, float flCellSize, const Vector3& start,
                       const Vector3& end, CellWalk* pWalk)
{
    CellWalk& w = *pWalk;
    INT32 m = static_cast<INT32>(flCellSize * FIXED_POINT);
    // Keeps the divisions and remainders by m defined for tiny cells.
    if (m < 1)
        m = 1;
    float flCellFixed = flCellSize * FIXED_POINT;
    INT32 a[3], d[3], D[3];
    float fraction[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = ToFixed(start[i] - origin[i]);
        INT32 b = ToFixed(end[i] - origin[i]);
        float f = static_cast<float>(a[i] % m) / flCellFixed;
        d[i] = b - a[i];
        if (d[i] < 0)
        {
            w.aiStep[i] = -1;
            fraction[i] = f;
        }
        else
        {
            w.aiStep[i] = 1;
            // The share of a cell left before the next boundary in the walking direction.
            fraction[i] = 1.0f - f;
        }
        D[i] = std::abs(d[i]);
        w.aiFirst[i] = a[i] / m;
    }
    INT32 M = 0;
    for (int i = 1; i < 3; ++i)
        if (D[i] > D[M])
            M = i;
    INT32 P = (M + 1) % 3, Q = (M + 2) % 3;
    w.iMain = M;
    w.iSideP = P;
    w.iSideQ = Q;
    // A walk without length has no side steps.
    auto slope = [&](INT32 side)
    {
        return d[M] == 0 ? 0
                         : static_cast<INT32>(std::fabs(static_cast<float>(d[side]) / d[M]) *
                                              flCellFixed);
    };
    w.tP = slope(P);
    w.tQ = slope(Q);
    // Negative means the side boundary comes before the main one. With m 200, tP 100 and fractions
    // 0.25 (side) and 0.75 (main), eP is 50 - 75 = -25.
    w.eP = static_cast<INT32>(m * fraction[P] - w.tP * fraction[M]);
    w.eQ = static_cast<INT32>(m * fraction[Q] - w.tQ * fraction[M]);
    w.mP = w.mQ = m;
    w.iSteps = D[M] % m != 0 ? D[M] / m + 2 : D[M] / m + 1;
}
