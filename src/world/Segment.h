#pragma once
// The query segment of every cast against the level. A test that hits moves
// the end to the hit point and shortens the nearest distance.

#include "platform/Types.h"
#include "world/Vector3.h"

inline constexpr float SEGMENT_FAR = 1e20f;

struct Segment
{
    Vector3 vStart;
    Vector3 vEnd;
    Vector3 vDir;
    float flNearest;
    float flLength;
    UINT32 ulSpare;

    // A segment whose end equals its start has length 0 and a zero
    // direction, so no cast divides by its length.
    Segment& Set(const Vector3& start, const Vector3& end);
    const Vector3& SetAndDirection(const Vector3& start, const Vector3& end)
    {
        return Set(start, end).vDir;
    }
    Segment& Reset();
};

// Distance from a point to the segment a..b; with fMovePoint the point moves
// to the nearest point of the segment. *pT receives the parameter, 0..1.
float DistancePointToSegment(Vector3* pPoint, const Vector3& a, const Vector3& b, bool fMovePoint,
                             float* pT = nullptr);
// The same in the plane of the first two components.
float DistancePointToSegment2D(float* pPoint, const float* a, const float* b, bool fMovePoint,
                               float* pT = nullptr);
// Widens the box to contain the point; true when a bound moved.
bool GrowBox(const Vector3& point, Vector3* pMin, Vector3* pMax);
// Box: six floats, minimum x, y, z then maximum x, y, z.
bool SphereTouchesBox(const Vector3& centre, float flRadius, const float* pBox);
