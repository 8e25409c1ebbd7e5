// Detours: when neither a straight walk nor a waypoint route joins two
// points, two fans of rays over the path nodes, one from each end, meet in
// the cell that is cheapest to reach from both; that cell's centre becomes
// the route's fixed point. Also the look-ahead on a route's next point and
// the key sorts used with candidate lists.
#include <cmath>
#include <utility>

#include "world/Path.h"
#include "world/Pathing.h"

namespace
{
constexpr float MAX_DETOUR_LENGTH = 25000.0f;
constexpr float SWEEP_TURN_LIMIT = 0.9f;
constexpr UINT32 UNSET_PRIORITY = 0xFFFFFFFF;
// Ranges of more elements than this are partitioned, smaller ones sorted
// by insertion.
constexpr UINT32 INSERTION_SORT_LIMIT = 9;
} // namespace

bool Pathing::FindDetour(Path& path)
{
    const Vector3 a = path.vStart, b = path.vEnd;
    Vector3 d;
    if (Vector3Subtract(d, b, a).Length() > MAX_DETOUR_LENGTH)
        return false;
    m_pSearchMap.Reset();
    m_ulBestNode = 0;
    m_ulBestPriority = 0;
    SweepToward(a, b);
    m_ulBestPriority = UNSET_PRIORITY;
    SweepToward(b, a);
    if (m_ulBestNode == 0)
        return false;
    path.vFixedPoint = m_vDetourPoint;
    path.ulFlags |= PATH_DIRECT;
    return true;
}

void Pathing::SweepToward(const Vector3& from, const Vector3& to)
{
    Vector3 d;
    Vector3Subtract(d, to, from);
    const float h = d.Length();
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (!(horizontal > 0) || !(m_flCellSize > 0))
        return;
    // From one perpendicular of d, through d, to the other: each step
    // turns the ray by about one cell at its end. A whole turn bounds the
    // count should rounding keep a product from turning negative.
    Vector3 ray(-d.z, 0, d.x);
    SweepRay(from, Vector3(from.x + ray.x, from.y, from.z + ray.z));
    const double maxRays = 2 * 3.14159265358979 * h / m_flCellSize + 16;
    bool fPastMiddle = false;
    for (double n = 0; n < maxRays; ++n)
    {
        const float len = std::sqrt(ray.x * ray.x + ray.z * ray.z);
        if (!(len > 0))
            return;
        // Perpendicular to the ray, turned toward d (clockwise from the
        // first ray).
        Vector3 next(ray.x + ray.z / len * m_flCellSize, 0, ray.z - ray.x / len * m_flCellSize);
        const float nextLen = std::sqrt(next.x * next.x + next.z * next.z);
        if (!(nextLen > 0))
            return;
        next.x *= h / nextLen;
        next.z *= h / nextLen;
        const float dot = next.x * d.x + next.z * d.z;
        if (dot > SWEEP_TURN_LIMIT)
            fPastMiddle = true;
        else if (fPastMiddle && dot < 0)
            return;
        ray = next;
        SweepRay(from, Vector3(from.x + ray.x, from.y, from.z + ray.z));
    }
}

bool Pathing::SkipReachedPoint(const Vector3& position, Path& path)
{
    path.usScratch = path.IsDirect() ? path.usCurrent : UINT16(path.usCurrent + 1);
    if (path.usScratch >= path.usCount || path.usScratch >= path.points.size())
        return false;
    Vector3 next = path.points[path.usScratch];
    return CanWalk(position, next, false, false);
}

namespace
{
template <class Value>
void InsertionSortRange(Value* values, UINT32* keys, UINT32 first, UINT32 end)
{
    for (UINT32 i = first + 1; i < end; ++i)
    {
        const UINT32 key = keys[i];
        const Value value = values[i];
        UINT32 j = i;
        for (; j > first && keys[j - 1] > key; --j)
        {
            keys[j] = keys[j - 1];
            values[j] = values[j - 1];
        }
        keys[j] = key;
        values[j] = value;
    }
}

template <class Value> void QuickSortRange(Value* values, UINT32* keys, INT64 first, INT64 last)
{
    while (last - first > INT64(INSERTION_SORT_LIMIT) - 1)
    {
        const UINT32 pivot = keys[last];
        INT64 i = first - 1, j = last;
        for (;;)
        {
            while (keys[++i] < pivot)
            {
            }
            while (j > 0 && keys[--j] > pivot)
            {
            }
            if (i >= j)
                break;
            std::swap(keys[i], keys[j]);
            std::swap(values[i], values[j]);
        }
        std::swap(keys[i], keys[last]);
        std::swap(values[i], values[last]);
        QuickSortRange(values, keys, first, i - 1);
        first = i + 1;
    }
    if (last > first)
        InsertionSortRange(values, keys, UINT32(first), UINT32(last + 1));
}
} // namespace

void SortByKey(UINT32 values[], UINT32 keys[], UINT32 first, UINT32 last)
{
    QuickSortRange(values, keys, first, last);
}

void SortByKeyShort(UINT16 values[], UINT32 keys[], UINT32 first, UINT32 last)
{
    QuickSortRange(values, keys, first, last);
}

void InsertionSortByKey(UINT32 values[], UINT32 keys[], UINT32 first, UINT32 end)
{
    InsertionSortRange(values, keys, first, end);
}

void InsertionSortByKeyShort(UINT16 values[], UINT32 keys[], UINT32 first, UINT32 end)
{
    InsertionSortRange(values, keys, first, end);
}
