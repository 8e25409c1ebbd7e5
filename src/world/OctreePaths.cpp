// The octree's front door for path requests: which planner a request gets.
#include <cmath>

#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
// Chooses how a path request is answered. FindPath first settles the target's height, then gives a
// path marked PATH_NODE_PLANNED a single leg or the A* search; other paths get a straight walk, a
// way-point path or a detour, in that order. IsPathEndInReach later tells whether the rest can be
// covered.
constexpr float TARGET_FLOOR_RANGE = 500.0f;
constexpr float MIN_PLAN_DISTANCE = 50.0f;
// Closer than this beyond the arrival distance a combat move is one leg.
constexpr float SHORT_MOVE = 500.0f;
constexpr float SHORT_MOVE_OVERSHOOT = 1.01f;
constexpr float STEP_UNITS = 500.0f;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}
} // namespace

bool Octree::FindPath(PathRequest& q, float r, float a)
{
    if (q.vTarget.y > vBoundsMax.y)
        q.vTarget.y = vBoundsMax.y;
    Vector3 floor = q.vTarget;
    bool fFound = false;
    // Looks for a floor within 500 units and, if there is one, sets the target on it; this changes
    // the caller's request.
    const float flFloor = GetFloorHeight(floor, &fFound, true, TARGET_FLOOR_RANGE);
    if (fFound)
        q.vTarget.y = flFloor;
    if (pPathing == nullptr)
        return true;
    if (q.pPath == nullptr)
        return false;
    Path& path = *q.pPath;
    const float dx = q.vTarget.x - q.vPosition.x, dz = q.vTarget.z - q.vPosition.z;
    // Height is left out: offsets of 30 and 30 make 42.4, too near to plan.
    if (std::sqrt(dx * dx + dz * dz) < MIN_PLAN_DISTANCE)
        return false;

    if (path.ulFlags & PATH_NODE_PLANNED)
    {
        // Combat movement over the path nodes.
        const float dist = Distance(q.vTarget, q.vPosition);
        const float d = dist - a;
        // Already within the arrival distance, so the path ends where it starts.
        if (d < 0)
        {
            path.SetSingleTarget(q.vPosition, q.vPosition);
            return true;
        }
        if (d < SHORT_MOVE)
        {
            Vector3 offset;
            Vector3Subtract(offset, q.vTarget, q.vPosition);
            // At distance 400 with an arrival distance of 100, the leg is 300 * 1.01 = 303 long
            // and ends 97 from the target, just inside.
            if (dist > 0)
                Vector3Scale(offset, offset, d * SHORT_MOVE_OVERSHOOT / dist);
            Vector3 end;
            path.SetSingleTarget(q.vPosition, Vector3Add(end, q.vPosition, offset));
            return true;
        }
        path.SetSingleTarget(q.vPosition, q.vTarget);
        path.flArrivalDistance = a;
        return pPathing->AStar(q, r, a) != ASTAR_NO_ROUTE;
    }

    // The node search works on a copy, so q.vTarget keeps the point asked for.
    Vector3 goal = q.vTarget;
    if (pPathing->FindNodeNear(goal, nullptr, true) == 0)
        return false;
    Vector3 walkTo = goal;
    if (pPathing->CanWalk(q.vPosition, walkTo, false, false))
    {
        path.SetSingleTarget(q.vPosition, q.vTarget);
        return true;
    }
    path.SetSingleTarget(q.vPosition, goal);
    path.flArrivalDistance = a;
    if (pPathing->FindWayPtPath(path, q.ulLinkMask))
    {
        // The asked target goes in at index usCount and into vEnd before q.vTarget is handed to
        // GetCurrentPoint.
        path.points[path.usCount] = path.vEnd = q.vTarget;
        pPathing->SkipReachedPoint(q.vPosition, path);
        path.GetCurrentPoint(q.vTarget);
        return true;
    }
    if (!pPathing->FindDetour(path))
        return false;
    path.points[path.usCount] = path.vEnd = q.vTarget;
    return true;
}

// False while the path is direct or has points left. After that a speed of 2 reaches 1000 units.
bool Octree::IsPathEndInReach(const PathRequest& q) const
{
    const Path* pPath = q.pPath.get();
    if (pPath != nullptr && (pPath->IsDirect() || pPath->usCurrent < pPath->usCount))
        return false;
    const Vector3& end = pPath != nullptr ? pPath->vEnd : q.vTarget;
    return Distance(end, q.vPosition) <= q.flSpeed * STEP_UNITS;
}
