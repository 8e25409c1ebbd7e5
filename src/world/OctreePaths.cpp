// The octree's front door for path requests: planning a route, following it
// for one frame, and the patrol, retreat and measuring plans.

#include <algorithm>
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
constexpr float FRAME_STEP_SECONDS = 0.1f;
constexpr float STEP_UNITS = 500.0f;
constexpr float FLOOR_RANGE = 500.0f;
constexpr float MIN_HORIZONTAL_REQUEST = 50.0f;
constexpr float SHORT_COMBAT_MOVE = 500.0f;
constexpr float SHORT_MOVE_STRETCH = 1.01f;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}
} // namespace

bool Octree::FindPath(PathRequest& q, float flRadius, float flArrival)
{
    q.vTarget.y = std::min(q.vTarget.y, vBoundsMax.y);
    Vector3 floor = q.vTarget;
    bool fFound = false;
    GetFloorHeight(floor, &fFound, true, FLOOR_RANGE);
    if (fFound)
        q.vTarget.y = floor.y;
    if (pPathing == nullptr)
        return true;
    Path& route = *q.pPath;
    const float dx = q.vTarget.x - q.vPosition.x, dz = q.vTarget.z - q.vPosition.z;
    if (std::sqrt(dx * dx + dz * dz) < MIN_HORIZONTAL_REQUEST)
        return false;
    if (route.ulFlags & PATH_NODE_PLANNED)
    {
        const float flDistance = Distance(q.vPosition, q.vTarget);
        const float d = flDistance - flArrival;
        if (d < 0)
        {
            route.SetSingleTarget(q.vPosition, q.vPosition);
            return true;
        }
        if (d < SHORT_COMBAT_MOVE)
        {
            Vector3 offset;
            Vector3Subtract(offset, q.vTarget, q.vPosition);
            if (flDistance != 0)
                Vector3Scale(offset, offset, d * SHORT_MOVE_STRETCH / flDistance);
            Vector3 end;
            route.SetSingleTarget(q.vPosition, Vector3Add(end, q.vPosition, offset));
            return true;
        }
        route.SetSingleTarget(q.vPosition, q.vTarget);
        route.flArrivalDistance = flArrival;
        return pPathing->AStar(q, flRadius, flArrival) != 0;
    }
    Vector3 G = q.vTarget;
    if (pPathing->FindNodeNear(G, nullptr, true) == 0)
        return false;
    Vector3 walkEnd = G;
    if (pPathing->CanWalk(q.vPosition, walkEnd, false, false))
    {
        route.SetSingleTarget(q.vPosition, q.vTarget);
        return true;
    }
    route.SetSingleTarget(q.vPosition, G);
    route.flArrivalDistance = flArrival;
    if (pPathing->FindWayPtPath(route, q.ulLinkMask))
    {
        route.points[route.usCount] = route.vEnd = q.vTarget;
        pPathing->SkipReachedPoint(q.vPosition, route);
        route.GetCurrentPoint(q.vTarget);
        return true;
    }
    if (!pPathing->FindDetour(route))
        return false;
    route.points[route.usCount] = route.vEnd = q.vTarget;
    return true;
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

bool Octree::IsPathEndInReach(const PathRequest& q) const
{
    const Path* pRoute = q.pPath.get();
    if (pRoute != nullptr && (pRoute->usCurrent < pRoute->usCount || pRoute->IsDirect()))
        return false;
    const Vector3& end = pRoute != nullptr ? pRoute->vEnd : q.vTarget;
    return Distance(end, q.vPosition) <= q.flSpeed * STEP_UNITS;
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
