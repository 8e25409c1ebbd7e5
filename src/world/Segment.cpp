/*
 * Sets up cast segments and answers distance and overlap questions about points, segments, boxes
 * and spheres. Both point-to-segment functions share one routine that works on plain float arrays
 * in two or three dimensions: it finds the foot's parameter, limits it to the segment, then
 * measures. The box functions handle each axis separately.
 */
#include "world/Segment.h"

#include <cmath>

Segment& Segment::Set(const Vector3& start, const Vector3& end)
{
    vStart = start;
    vEnd = end;
    // vDir holds the full difference until its length is taken, and is scaled to unit length after
    // that. From (0,0,0) to (0,0,5) this gives length 5 and direction (0,0,1).
    Vector3Subtract(vDir, end, start);
    flLength = vDir.Length();
    if (flLength > 0.0f)
        Vector3Scale(vDir, vDir, 1.0 / flLength);
    else
        vDir.Clear();
    flNearest = flLength;
    ulSpare = 0;
    return *this;
}

Segment& Segment::Reset()
{
    vStart.Clear();
    vEnd.Clear();
    vDir.Clear();
    flLength = 0.0f;
    ulSpare = 0;
    // Unlike Set, which starts the nearest distance at the segment's length, this leaves it at the
    // far limit.
    flNearest = SEGMENT_FAR;
    return *this;
}

namespace
{
// The parameter of the point's foot on a..b, or a negative value when the
// segment has no length (the foot is then a).
float FootParameter(const float* p, const float* a, const float* b, int dims)
{
    float flDot = 0.0f;
    float flLengthSq = 0.0f;
    for (int i = 0; i < dims; ++i)
    {
        float d = b[i] - a[i];
        flDot += (p[i] - a[i]) * d;
        flLengthSq += d * d;
    }
    // A point lying before a also yields a negative parameter; the caller treats both cases alike,
    // since the nearest point is a either way.
    if (flLengthSq <= 0.0f)
        return -1.0f;
    return flDot / flLengthSq;
}

float PointToSegment(float* p, const float* a, const float* b, int dims, bool fMovePoint, float* pT)
{
    float t = FootParameter(p, a, b, dims);
    // Room for three components, so dims must not exceed 3.
    float nearest[3];
    for (int i = 0; i < dims; ++i)
    {
        if (t <= 0.0f)
            nearest[i] = a[i];
        else if (t > 1.0f)
            nearest[i] = b[i];
        else
            nearest[i] = a[i] + (b[i] - a[i]) * t;
    }
    // Measured before p is moved, otherwise the result would be 0 whenever fMovePoint is set.
    float flDistSq = 0.0f;
    for (int i = 0; i < dims; ++i)
    {
        float d = p[i] - nearest[i];
        flDistSq += d * d;
    }
    if (fMovePoint)
        for (int i = 0; i < dims; ++i)
            p[i] = nearest[i];
    // Limited just as the nearest point was: on a segment from 0 to 10, a point at 13 has t = 1.3,
    // reports 1 and is at distance 3.
    if (pT)
        *pT = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return std::sqrt(flDistSq);
}
} // namespace

float DistancePointToSegment(Vector3* pPoint, const Vector3& a, const Vector3& b, bool fMovePoint,
                             float* pT)
{
    float p[3] = {pPoint->x, pPoint->y, pPoint->z};
    const float fa[3] = {a.x, a.y, a.z};
    const float fb[3] = {b.x, b.y, b.z};
    float flDistance = PointToSegment(p, fa, fb, 3, fMovePoint, pT);
    pPoint->x = p[0];
    pPoint->y = p[1];
    pPoint->z = p[2];
    return flDistance;
}

float DistancePointToSegment2D(float* pPoint, const float* a, const float* b, bool fMovePoint,
                               float* pT)
{
    return PointToSegment(pPoint, a, b, 2, fMovePoint, pT);
}

bool GrowBox(const Vector3& point, Vector3* pMin, Vector3* pMax)
{
    bool fGrew = false;
    const float* p = &point.x;
    float* lo = &pMin->x;
    float* hi = &pMax->x;
    for (int i = 0; i < 3; ++i)
    {
        // Two independent tests, not an else-if, so a box that starts inverted (huge minimum, tiny
        // maximum) takes both bounds from its first point.
        if (lo[i] > p[i])
        {
            lo[i] = p[i];
            fGrew = true;
        }
        if (hi[i] < p[i])
        {
            hi[i] = p[i];
            fGrew = true;
        }
    }
    return fGrew;
}

bool SphereTouchesBox(const Vector3& centre, float flRadius, const float* pBox)
{
    const float* c = &centre.x;
    float flDistSq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The centre limited to the box on this axis; a centre inside adds nothing to the
        // distance.
        float nearest = c[i];
        if (c[i] < pBox[i])
            nearest = pBox[i];
        else if (c[i] > pBox[i + 3])
            nearest = pBox[i + 3];
        float d = c[i] - nearest;
        flDistSq += d * d;
    }
    // Strict, so a sphere that just reaches a face does not count: a gap of 2 with radius 2
    // compares 4 < 4.
    return flDistSq < flRadius * flRadius;
}
