/*
 * Holds a route as an array of points and walks a position along it. Slot 0 is the start, slots 1
 * to usCount are the points to visit, and usCurrent is the one being approached. A parallel array
 * carries a waypoint number for each point, so both arrays are resized and shifted together. The
 * advance methods consume the route, the corridor methods only test or move a position against the
 * legs around usCurrent, and CutAtDistance shortens the route. The remaining length is cached
 * behind a flag that must be cleared when the route ahead changes.
 */
#include "world/Path.h"

#include <algorithm>
#include <cmath>

#include "world/Pathing.h"

namespace
{
float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

// Ignores y, so a climb or drop uses up none of a horizontal step.
float HorizontalDistance(const Vector3& a, const Vector3& b)
{
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// a + (b - a) x t in all three coordinates.
Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
} // namespace

Path::Path() : points(PATH_CAPACITY_STEP, Vector3(0, 0, 0)), pointWaypoints(PATH_CAPACITY_STEP, 0)
{
}

// The default constructor runs first, so both arrays already have their slots when points 0 and 1
// are written.
Path::Path(const Vector3& start, const Vector3& end) : Path()
{
    ulFlags = PATH_DESTINATION_SET;
    usCurrent = 1;
    usCount = 1;
    points[0] = vStart = vSegmentStart = start;
    points[1] = vEnd = end;
    flRemainingLength = Distance(end, start);
}

// Swaps in zero-filled arrays of the new size. The copy runs through usCount inclusive because
// slot 0 is the start, not a counted point; with fKeep false the old contents are dropped.
void Path::Reallocate(UINT16 usNewCapacity, bool fKeep)
{
    std::vector<Vector3> newPoints(usNewCapacity, Vector3(0, 0, 0));
    std::vector<UINT16> newWaypoints(usNewCapacity, 0);
    if (fKeep)
    {
        for (UINT32 i = 0; i <= usCount && i < usCapacity && i < usNewCapacity; ++i)
        {
            newPoints[i] = points[i];
            newWaypoints[i] = pointWaypoints[i];
        }
    }
    points.swap(newPoints);
    pointWaypoints.swap(newWaypoints);
    usCapacity = usNewCapacity;
}

void Path::Grow()
{
    Reallocate(static_cast<UINT16>(usCapacity + PATH_CAPACITY_STEP), true);
}

void Path::SetSingleTarget(const Vector3& start, const Vector3& target)
{
    ulFlags = (ulFlags & PATH_KEPT_ON_RETARGET) | PATH_DESTINATION_SET;
    usCount = 1;
    usCurrent = 1;
    flArrivalDistance = 0;
    flRemainingLength = Distance(target, start);
    vStart = points[0] = vSegmentStart = vDestination = start;
    vEnd = points[1] = target;
    usJoinCount = 0;
    for (UINT16& w : pointWaypoints)
        w = 0;
}

void Path::CopyFrom(const Path& other)
{
    ulFlags = other.ulFlags;
    usCurrent = other.usCurrent;
    usCount = other.usCount;
    usJoinCount = other.usJoinCount;
    flRemainingLength = other.flRemainingLength;
    flArrivalDistance = other.flArrivalDistance;
    vStart = vSegmentStart = other.vStart;
    vEnd = other.vEnd;
    if (other.IsDirect())
        vFixedPoint = other.vFixedPoint;
    // Index usCount must fit, so the size is rounded to the next multiple of the step strictly
    // above usCount: a count equal to one step gives two steps. Old contents need not survive
    // because the loop below refills the slots from 1.
    if (usCount + 1 >= usCapacity)
        Reallocate(static_cast<UINT16>((usCount / PATH_CAPACITY_STEP) * PATH_CAPACITY_STEP +
                                       PATH_CAPACITY_STEP),
                   false);
    // The other route's arrays may be shorter than its count claims only
    // when it is in direct mode; copy what it holds.
    for (UINT32 i = 1; i <= usCount && i < other.points.size(); ++i)
    {
        points[i] = other.points[i];
        pointWaypoints[i] = other.pointWaypoints[i];
    }
}

// Direct mode bypasses the point list. On the last leg the answer comes from vEnd rather than the
// array, so code that moves the last point must keep vEnd equal to it.
void Path::GetCurrentPoint(Vector3& out) const
{
    if (IsDirect())
        out = vFixedPoint;
    else if (usCurrent < usCount)
        out = points[usCurrent];
    else
        out = vEnd;
}

void Path::SetDestination(const Vector3& p)
{
    vDestination = p;
    ulFlags |= PATH_DESTINATION_SET;
}

float Path::GetRemainingLength()
{
    if (ulFlags & PATH_LENGTH_CACHED)
        return flRemainingLength;
    // Slot 0 is the start, so summing begins at 1 at the earliest. From a segment start at (0,0,0)
    // through (3,0,4) and (3,0,10), the result is 5 + 6 = 11.
    UINT32 first = usCurrent == 0 ? 1 : usCurrent;
    float sum = 0;
    Vector3 previous = vSegmentStart;
    for (UINT32 k = first; k <= usCount && k < points.size(); ++k)
    {
        sum += Distance(points[k], previous);
        previous = points[k];
    }
    flRemainingLength = sum;
    ulFlags |= PATH_LENGTH_CACHED;
    return sum;
}

// Spends d over the legs in the horizontal plane, while y follows by interpolation. False means
// the end: either p was already within 1 of the last point and is left alone, or d overran the
// route and p becomes vEnd.
bool Path::AdvanceHorizontal(float d, Vector3& p)
{
    ulFlags &= ~PATH_LENGTH_CACHED;
    if (usCurrent > usCount || usCount >= points.size())
        usCurrent = usCount;
    Vector3 from = p;
    float g = HorizontalDistance(p, points[usCurrent]);
    if (g < 1 && usCurrent == usCount)
        return false;
    // With 3 left on this leg, 4 on the next and d = 5, the first leg is used up, d drops to 2 and
    // p lands halfway along the second. A step that exactly reaches a point stays on that leg, and
    // the next call moves past it.
    while (g < d && usCurrent <= usCount)
    {
        d -= g;
        from = points[usCurrent];
        ++usCurrent;
        if (usCurrent > usCount)
            break;
        g = HorizontalDistance(from, points[usCurrent]);
    }
    bool fOnRoute;
    if (usCurrent > usCount)
    {
        p = vEnd;
        usCurrent = usCount;
        fOnRoute = false;
    }
    else
    {
        // g is at least d here, and d is positive unless the caller asked
        // for no movement; a zero leg leaves the mover where it stands.
        p = g > 0 ? Lerp(from, points[usCurrent], d / g) : from;
        fOnRoute = true;
    }
    // Drops the points already passed by shifting the rest down to slot 1. With usCount 5 and
    // usCurrent 3, points 3, 4 and 5 become 1, 2 and 3 and usCount becomes 3. Copying upward is
    // sound because each target slot lies below its source.
    if (usCurrent >= 2)
    {
        usScratch = 1;
        for (UINT32 k = usCurrent; k <= usCount; ++k, ++usScratch)
        {
            points[usScratch] = points[k];
            pointWaypoints[usScratch] = pointWaypoints[k];
        }
        usCount = static_cast<UINT16>(usCount - usCurrent + 1);
        usCurrent = 1;
    }
    // The route now begins at the mover, so the next length sum measures from here.
    points[0] = vStart = vSegmentStart = p;
    return fOnRoute;
}

// Walks in all three dimensions and moves only usCurrent, leaving the points in place. True means
// the last point was reached; usCurrent then stays on it. dir is left as the unit direction of the
// last leg tried, or zero for a leg without length.
bool Path::AdvanceAlong(Vector3& p, float d, Vector3& dir)
{
    while (usCurrent <= usCount && usCurrent < points.size() && d > 0)
    {
        Vector3Subtract(dir, points[usCurrent], p);
        float len = dir.Length();
        if (len > 0)
            Vector3Divide(dir, dir, len);
        if (d < len)
        {
            Vector3 step;
            p.AddInPlace(Vector3Scale(step, dir, d));
            d = 0;
        }
        else
        {
            p = points[usCurrent];
            d -= len;
            if (usCurrent == usCount)
                return true;
            ++usCurrent;
        }
    }
    return false;
}

// Ends the route about f away from target. It looks from the current point onward for the first
// one at least f away and pulls that point back along its leg. False means no cut was made,
// because the point found is not beyond f or has no predecessor.
bool Path::CutAtDistance(const Vector3& target, float f)
{
    UINT32 index = usCurrent < points.size() ? usCurrent : points.size() - 1;
    float e = Distance(points[index], target);
    float prev = e;
    if (e < f)
    {
        while (index < usCount && index + 1 < points.size())
        {
            ++index;
            prev = e;
            e = Distance(points[index], target);
            if (e >= f)
                break;
        }
    }
    if (e <= f || index == 0)
    {
        ulFlags &= ~PATH_LENGTH_CACHED;
        return false;
    }
    prev = Distance(points[index - 1], target);
    // Interpolates on distance to the target: with f = 10, 4 at the near point and 16 at the far
    // one, t is 6 / 12 = 0.5. This is exact only where the leg runs straight away from the target;
    // otherwise it is an approximation.
    float t = e != prev ? (f - prev) / (e - prev) : 0.0f;
    // The array slot and vEnd change together because GetCurrentPoint and AdvanceHorizontal take
    // the end from vEnd.
    points[index] = vEnd = Lerp(points[index - 1], points[index], t);
    usCount = static_cast<UINT16>(index);
    ulFlags &= ~PATH_LENGTH_CACHED;
    return true;
}

namespace
{
// Without pathing data the width is 0, so the corridor tests then accept only positions exactly on
// the leg.
float HalfWidthOf(UINT16 usWayPt)
{
    return gpPathing != nullptr ? gpPathing->WayPointHalfWidth(usWayPt) : 0.0f;
}

// The horizontal distance from p to the leg a..b and the parameter of the
// nearest point, clamped to the leg.
float LegDistance(const Vector3& p, const Vector3& a, const Vector3& b, float* pT)
{
    const float ux = b.x - a.x, uz = b.z - a.z;
    const float len2 = ux * ux + uz * uz;
    // A leg without horizontal length would divide by zero; t = 0 measures to a instead.
    float t = len2 > 0 ? ((p.x - a.x) * ux + (p.z - a.z) * uz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    *pT = t;
    const float dx = a.x + ux * t - p.x, dz = a.z + uz * t - p.z;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

bool Path::IsWithinLegWidth(const Vector3& p) const
{
    if (usCurrent == 0)
        return false;
    // The leg from slot 0 is never tested: usCurrent 1 and 2 both select the leg from point 1 to
    // point 2. A route with a single point therefore gives false.
    const UINT32 i = usCurrent == 1 ? 1u : usCurrent - 1u;
    if (usCount < i + 1 || i + 1 >= points.size())
        return false;
    float t;
    const float d = LegDistance(p, points[i], points[i + 1], &t);
    const float wa = HalfWidthOf(pointWaypoints[i]), wb = HalfWidthOf(pointWaypoints[i + 1]);
    // The allowed width blends between both ends: half-widths 2 and 6 at t = 0.25 allow 3.
    return d <= wa + (wb - wa) * t;
}

// Unlike IsWithinLegWidth, this includes the leg from slot 0. The following leg is considered too,
// if its far point has a nonzero waypoint number, so cutting a corner still counts as inside. The
// nearer leg supplies the width.
bool Path::IsWithinCurrentLegs(const Vector3& p) const
{
    if (usCurrent == 0 || usCurrent >= points.size())
        return false;
    const UINT32 c = usCurrent;
    float t;
    float d = LegDistance(p, points[c - 1], points[c], &t);
    float width = HalfWidthOf(pointWaypoints[c - 1]) +
                  (HalfWidthOf(pointWaypoints[c]) - HalfWidthOf(pointWaypoints[c - 1])) * t;
    if (c < usCount && c + 1 < points.size() && pointWaypoints[c + 1] != 0)
    {
        float t2;
        const float d2 = LegDistance(p, points[c], points[c + 1], &t2);
        if (d2 < d)
        {
            d = d2;
            width = HalfWidthOf(pointWaypoints[c]) +
                    (HalfWidthOf(pointWaypoints[c + 1]) - HalfWidthOf(pointWaypoints[c])) * t2;
        }
    }
    return d <= width;
}

// Snaps p onto the centre line of the current leg, then moves it up to d along it, leaving y
// alone. It turns at most one corner and does not advance usCurrent; the true result tells the
// caller that the current point was passed.
bool Path::StepAlongCorridor(Vector3& p, float& d) const
{
    if (usCurrent == 0 || usCurrent >= points.size())
        return false;
    const UINT32 c = usCurrent;
    const Vector3& a = points[c - 1];
    const Vector3& b = points[c];
    float t;
    LegDistance(p, a, b, &t);
    float px = a.x + (b.x - a.x) * t, pz = a.z + (b.z - a.z) * t;
    float dirX = b.x - a.x, dirZ = b.z - a.z;
    float r = std::sqrt((b.x - px) * (b.x - px) + (b.z - pz) * (b.z - pz));
    const bool fPassed = r < d;
    if (fPassed && c < usCount && c + 1 < points.size() && pointWaypoints[c + 1] != 0)
    {
        d -= r;
        px = b.x;
        pz = b.z;
        const Vector3& n = points[c + 1];
        dirX = n.x - b.x;
        dirZ = n.z - b.z;
        r = std::sqrt(dirX * dirX + dirZ * dirZ);
    }
    // On return d holds only the distance covered on the leg where p ended. With 3 left here, a
    // next leg of 4 and d = 10, d becomes 7, is clipped to 4, and p stops at the end of the next
    // leg.
    d = std::min(d, r);
    const float len = std::sqrt(dirX * dirX + dirZ * dirZ);
    if (d > 0 && len > 0)
    {
        p.x = px + dirX / len * d;
        p.z = pz + dirZ / len * d;
    }
    else
    {
        p.x = px;
        p.z = pz;
    }
    return fPassed;
}
