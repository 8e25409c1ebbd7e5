// The octree's front door for path requests: which planner a request gets.
#include <cmath>

#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "world/Navigator.h"

#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
constexpr float TARGET_FLOOR_RANGE = 500.0f;
constexpr float MIN_PLAN_DISTANCE = 50.0f;
// Closer than this beyond the arrival distance a combat move is one leg.
constexpr float SHORT_MOVE = 500.0f;
constexpr float SHORT_MOVE_OVERSHOOT = 1.01f;
constexpr float STEP_UNITS = 500.0f;
constexpr float FRAME_STEP_SECONDS = 0.1f;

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
    const float flFloor = GetFloorHeight(floor, &fFound, true, TARGET_FLOOR_RANGE);
    if (fFound)
        q.vTarget.y = flFloor;
    if (pPathing == nullptr)
        return true;
    if (q.pPath == nullptr)
        return false;
    Path& path = *q.pPath;
    const float dx = q.vTarget.x - q.vPosition.x, dz = q.vTarget.z - q.vPosition.z;
    if (std::sqrt(dx * dx + dz * dz) < MIN_PLAN_DISTANCE)
        return false;

    if (path.ulFlags & PATH_NODE_PLANNED)
    {
        // Combat movement over the path nodes.
        const float dist = Distance(q.vTarget, q.vPosition);
        const float d = dist - a;
        if (d < 0)
        {
            path.SetSingleTarget(q.vPosition, q.vPosition);
            return true;
        }
        if (d < SHORT_MOVE)
        {
            Vector3 offset;
            Vector3Subtract(offset, q.vTarget, q.vPosition);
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

bool Octree::IsPathEndInReach(const PathRequest& q) const
{
    const Path* pPath = q.pPath.get();
    if (pPath != nullptr && (pPath->IsDirect() || pPath->usCurrent < pPath->usCount))
        return false;
    const Vector3& end = pPath != nullptr ? pPath->vEnd : q.vTarget;
    return Distance(end, q.vPosition) <= q.flSpeed * STEP_UNITS;
}

INT32 Octree::FollowPathWithoutPlanner(PathRequest& q)
{
    if (gfNavFrozenAll)
        return 1;
    Vector3 offset(q.vTarget.x - q.vPosition.x, 0.0f, q.vTarget.z - q.vPosition.z);
    const float step = GetLevelServices().FrameStepTimerLastFraction() * q.flSpeed *
                       FRAME_STEP_SECONDS * STEP_UNITS;
    const float length = offset.Length();
    INT32 iResult = 1;
    if (step < length)
    {
        Vector3Scale(offset, offset, step / length);
        iResult = 0;
    }
    q.vPosition.x += offset.x;
    q.vPosition.z += offset.z;
    Path& route = *q.pPath;
    route.points[0] = route.vSegmentStart = route.vStart = q.vPosition;
    return iResult;
}

INT32 Octree::FollowPath(PathRequest& q, float flRadius, float flStopDistance)
{
    if (pPathing == nullptr)
        return FollowPathWithoutPlanner(q);
    const bool fDone = gfNavFrozenAll ? pPathing->FollowPathCombat(q, flRadius, flStopDistance)
                                      : pPathing->FollowPathRealTime(q, flRadius, flStopDistance);
    return fDone ? 1 : 0;
}

bool Octree::PlanPatrol(PathRequest& q, float flMinRadius, float flMaxRadius)
{
    if (pPathing == nullptr)
        return false;
    Path& route = *q.pPath;
    route.SetSingleTarget(q.vPosition, q.vTarget);
    const Vector3 motion = q.vMotion;
    if (!pPathing->FindPatrolRoute(route, q.ulLinkMask, q.vTarget, flMinRadius, motion,
                                   flMaxRadius))
    {
        DEBUG_MSG(FormatString("         Patrol failed for Monster %d.", INT32(q.iMoverId)));
        return false;
    }
    route.GetCurrentPoint(q.vTarget);
    Vector3 offset;
    Vector3Subtract(offset, q.vTarget, q.vPosition);
    const float reach = q.flSpeed * STEP_UNITS;
    const float length = offset.Length();
    if (length > reach && length > 0)
    {
        Vector3Scale(offset, offset, reach / length);
        Vector3Add(q.vTarget, q.vPosition, offset);
    }
    return true;
}

bool Octree::PlanRetreat(PathRequest& q, const Vector3& threat, float flDistance)
{
    return pPathing != nullptr &&
           pPathing->WayPointRetreatSearch(*q.pPath, q.ulLinkMask, threat, flDistance);
}

bool Octree::MeasureWayPtRoute(const Vector3& from, const Vector3& to, float* pflLength,
                               INT32* piDoors)
{
    return pPathing != nullptr && pPathing->MeasureWayPtRoute(from, to, pflLength, piDoors);
}
