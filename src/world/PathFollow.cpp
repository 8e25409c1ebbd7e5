// One frame of a mover along its planned route: the real-time follower with
// its waypoint links and doors, the frozen-time follower of combat, and the
// rejoining of a group member onto its leader's route.

#include <algorithm>
#include <cmath>

#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
// With a full frame fraction, speed 1 and animation rate 1, the node-planned branch moves 0.1 x
// 500 = 50 units; the combat follower uses the same product without the animation rate.
constexpr float FRAME_STEP_SECONDS = 0.1f;
constexpr float STEP_UNITS = 500.0f;
constexpr float POINT_REACHED = 1000.0f;
constexpr float ARRIVED_WITHOUT_TARGET = 250.0f;
constexpr float LEADER_END_MOVED = 1.0f;
constexpr UINT8 DISPOSITION_HOSTILE = 1;
constexpr INT32 LINK_BLOCKED_RESULT = 0;
constexpr INT32 LINK_OPEN_RESULT = 1;
constexpr INT32 LINK_TELEPORTED = 2;
constexpr UINT32 DOOR_MOVER_TRIGGER = 0x100;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

float FrameFraction()
{
    return GetLevelServices().FrameStepTimerLastFraction();
}

// The route of the mover's group leader; none for a leader's own route.
Path* LeaderPathOf(const PathRequest& request)
{
    // Null for a leader, for an id without a navigator and for a member without a leader, so
    // callers test for null before they compare or rejoin.
    if (request.pPath->ulFlags & PATH_LEADER)
        return nullptr;
    Navigator* pNav = MonsterNavigatorFromID(request.iMoverId);
    return pNav != nullptr && pNav->m_pLeader != nullptr ? &pNav->m_pLeader->GetPath() : nullptr;
}

Navigator* MoverNavigator(const PathRequest& request)
{
    return request.iMoverId == 0 ? gpPartyNavigator : MonsterNavigatorFromID(request.iMoverId);
}

// The point the mover heads for: the fixed point in direct mode, else the
// current point while one is left, else the end.
Vector3 CurrentTarget(const Path& path)
{
    Vector3 t;
    path.GetCurrentPoint(t);
    return t;
}

bool Arrived(const PathRequest& q, float d, float flRadius)
{
    const Path& path = *q.pPath;
    // Without a target (negative id) the mover must come within 250, or 1000 when steered. With
    // one, id 0 included, the larger reach decides: an arrival distance of 600 plus radius 500
    // gives 1100, while 200 plus 300 still gives 1000.
    if (q.iTargetId < 0)
        return d < ARRIVED_WITHOUT_TARGET || ((path.ulFlags & PATH_STEERED) && d < POINT_REACHED);
    return d < path.flArrivalDistance + flRadius || d < POINT_REACHED;
}

bool LeaderEndMoved(const Path* pLeader, const Path& path)
{
    return pLeader != nullptr && Distance(pLeader->vEnd, path.vEnd) >= LEADER_END_MOVED;
}

// Writes one point and its waypoint number but leaves usCount alone; the caller sets the count
// once its last point is in. Growing until index + 1 is below the capacity keeps a spare slot
// behind the point.
void SetRoutePoint(Path& route, UINT32 index, const Vector3& p, UINT16 usWayPt)
{
    while (index + 1 >= route.usCapacity)
        route.Grow();
    route.points[index] = p;
    route.pointWaypoints[index] = usWayPt;
}

void RecordCell(const PathRequest& q)
{
    if (gpOctree != nullptr)
        gpOctree->UpdateMonsterCell(q.iMoverId, q.vPosition);
}

UINT32 TimerStamp()
{
    return UINT32(GetLevelServices().FrameStepTimerAccumulated());
}

// The props in the box; the number of props listed.
UINT32 PropsInBox(const Vector3& a, const Vector3& b, std::vector<Prop*>& props)
{
    props.clear();
    if (gpOctree == nullptr)
        return 0;
    // The corners are sorted on each axis because callers pass the two ends of a leg in travel
    // order, which may run toward smaller coordinates.
    const Vector3 lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const Vector3 hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    UINT32* pIds = nullptr;
    const UINT32 n = gpOctree->GetObjectsInBox(&pIds, lo, hi, OCT_OBJECT_PROP, -1);
    // Ids beyond the prop table and empty entries are dropped, so the returned number can be
    // smaller than n.
    for (UINT32 i = 0; i < n; ++i)
        if (pIds[i] < gpOctree->m_ppProps.size() && gpOctree->m_ppProps[pIds[i]] != nullptr)
            props.push_back(gpOctree->m_ppProps[pIds[i]]);
    return UINT32(props.size());
}

// Of the props that pass the test, the only one or the one nearest to the centre.
template <typename Test>
Prop* NearestProp(const std::vector<Prop*>& props, const Vector3& centre, Test passes)
{
    LevelServices& level = GetLevelServices();
    Prop* pBest = nullptr;
    float flBest = 0;
    for (Prop* pProp : props)
    {
        if (!passes(pProp))
            continue;
        Vector3 p(0, 0, 0);
        level.PropGetPosition(pProp, &p);
        const float d = Distance(p, centre);
        // The strict comparison keeps the earlier prop when two are equally near.
        if (pBest == nullptr || d < flBest)
        {
            pBest = pProp;
            flBest = d;
        }
    }
    return pBest;
}

Vector3 Midpoint(const Vector3& a, const Vector3& b)
{
    return Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}
} // namespace

// ---- links and doors met on a route ------------------------------------------------

INT32 Pathing::CheckNextLink(PathRequest& request)
{
    Path& route = *request.pPath;
    const UINT32 i = route.usCurrent;
    // A link needs two ends, so at the last point, or without a following waypoint entry, there is
    // nothing to block the mover.
    if (i >= route.usCount || i + 1 >= route.pointWaypoints.size())
        return LINK_OPEN_RESULT;
    const UINT16 j = FindLink(route.pointWaypoints[i], route.pointWaypoints[i + 1]);
    if (j == 0)
        return LINK_OPEN_RESULT;
    const WayPtLink& link = m_pWayPtLinks[j];
    // A blocked link lets the mover through when LINK_THROUGH_DOOR is set both on the link and in
    // the mover's mask; either one alone leaves it blocked.
    if ((link.ulFlags & LINK_BLOCKED) && !(link.ulFlags & request.ulLinkMask & LINK_THROUGH_DOOR))
        return LINK_BLOCKED_RESULT;
    if (!(link.ulFlags & LINK_TELEPORTAL))
        return LINK_OPEN_RESULT;
    // Both ends of the teleportal are used up at once: current point 3 of 8 becomes 5, and 3 of 4
    // is held at 4. The mover is then put at the far waypoint, and the segment start goes with it,
    // so that the new leg is not measured from the old place.
    route.usCurrent = UINT16(std::min<UINT32>(route.usCurrent + 2u, route.usCount));
    request.vPosition = route.vSegmentStart = m_pWayPoints[link.usTo].vPosition;
    // Toggled rather than set, so a second teleportal restores the earlier state.
    route.ulFlags ^= PATH_TELEPORTAL_PARITY;
    return LINK_TELEPORTED;
}

bool Pathing::IsClosedDoorOnLeg(const Path& route)
{
    const UINT32 i = route.usCurrent;
    if (i >= route.usCount || i + 1 >= route.pointWaypoints.size())
        return false;
    const UINT16 wa = route.pointWaypoints[i], wb = route.pointWaypoints[i + 1];
    const UINT16 j = FindLink(wa, wb);
    if (j == 0)
        return false;
    const UINT32 ulFlags = m_pWayPtLinks[j].ulFlags;
    // The leg counts when its link is a door link and is blocked at present; an open door link
    // ends the test before the octree is asked for props.
    if (!(ulFlags & LINK_THROUGH_DOOR) || !(ulFlags & LINK_BLOCKED))
        return false;
    const Vector3& a = m_pWayPoints[wa].vPosition;
    const Vector3& b = m_pWayPoints[wb].vPosition;
    std::vector<Prop*> props;
    if (PropsInBox(a, b, props) == 0)
        return false;
    LevelServices& level = GetLevelServices();
    // A lone prop is taken without the trigger test, which the lines below then make; among
    // several, those without a trigger are left out before the nearest to the middle of the leg is
    // chosen.
    Prop* pProp = props.size() == 1
                      ? props[0]
                      : NearestProp(props, Midpoint(a, b),
                                    [&](Prop* p) { return level.PropTrigger(p) != nullptr; });
    Trigger* pTrigger = pProp != nullptr ? level.PropTrigger(pProp) : nullptr;
    return pTrigger != nullptr && level.TriggerDoorState(pTrigger) == 1;
}

void Pathing::OpenDoorsOnRoute(PathRequest& request, bool fOnRoute)
{
    if (!(request.ulLinkMask & LINK_THROUGH_DOOR))
        return;
    Vector3 a, b;
    // On a route the box spans the two waypoints of the current leg; otherwise it spans the ground
    // just ahead of the mover, which also covers stretches without waypoints.
    if (fOnRoute)
    {
        const Path& route = *request.pPath;
        const UINT32 i = route.usCurrent;
        if (i >= route.usCount || i + 1 >= route.pointWaypoints.size())
            return;
        const UINT16 wa = route.pointWaypoints[i], wb = route.pointWaypoints[i + 1];
        const UINT16 j = FindLink(wa, wb);
        if (j == 0 || !(m_pWayPtLinks[j].ulFlags & LINK_THROUGH_DOOR) ||
            !(m_pWayPtLinks[j].ulFlags & LINK_BLOCKED))
            return;
        a = m_pWayPoints[wa].vPosition;
        b = m_pWayPoints[wb].vPosition;
    }
    else
    {
        const Vector3& m = request.vMotion;
        if (m.x == 0 && m.y == 0 && m.z == 0)
            return;
        a = request.vPosition;
        // The box reaches two motions ahead: at z 100 with a motion of 40 it runs from 100 to 180.
        b = Vector3(a.x + 2 * m.x, a.y + 2 * m.y, a.z + 2 * m.z);
    }
    std::vector<Prop*> props;
    if (PropsInBox(a, b, props) == 0)
        return;
    LevelServices& level = GetLevelServices();
    Prop* pProp = NearestProp(props, Midpoint(a, b),
                              [&](Prop* p)
                              {
                                  Trigger* pTrigger = level.PropTrigger(p);
                                  return level.PropGetAnimState(p) != 0 && pTrigger != nullptr &&
                                         (level.TriggerFlags(pTrigger) & DOOR_MOVER_TRIGGER) != 0;
                              });
    if (pProp != nullptr)
        level.TriggerOpenDoor(level.PropTrigger(pProp));
}

// ---- the followers ----------------------------------------------------------------

bool Pathing::FollowPathRealTime(PathRequest& request, float flRadius, float /*flStopDistance*/)
{
    gfObjectsMoved = 1;
    Path& path = *request.pPath;
    if (path.ulFlags & PATH_NODE_PLANNED)
    {
        // A query route is reported as finished at once, with the mover left where it stands.
        if (path.ulFlags & PATH_QUERY_ONLY)
            return true;
        const float step = FrameFraction() * request.flAnimRate * request.flSpeed *
                           FRAME_STEP_SECONDS * STEP_UNITS;
        Vector3 p = request.vPosition;
        const bool fOnRoute = path.AdvanceHorizontal(step, p);
        if (p.x != request.vPosition.x || p.y != request.vPosition.y || p.z != request.vPosition.z)
        {
            Vector3 made;
            Vector3Subtract(made, p, request.vPosition);
            // The target is put one more step ahead along the same move: going from x 100 to 130
            // sets it at 160.
            Vector3Add(request.vTarget, p, made);
            request.vPosition = p;
            // The route's start follows the mover, so the next advance begins from the position
            // just reached.
            path.points[0] = path.vSegmentStart = path.vStart = p;
            RecordCell(request);
        }
        if (fOnRoute)
            return false;
        path.ulFlags &= ~PATH_RESULT_MASK;
        return true;
    }

    Path* pLeader = LeaderPathOf(request);
    ObjectServices& objects = GetObjectServices();
    const bool fLeaderFlag = (path.ulFlags & PATH_LEADER) != 0;
    bool fResult = false;
    const UINT16 usCurrentWayPt =
        path.usCurrent < path.pointWaypoints.size() ? path.pointWaypoints[path.usCurrent] : 0;
    // The first leg and points without a waypoint are steered freely; from the second point on,
    // numbered waypoints go through the link check in the other branch.
    if (path.usCurrent == 1 || usCurrentWayPt == 0)
    {
        objects.PathParamsStep(request, fLeaderFlag);
        const float d = Distance(CurrentTarget(path), request.vPosition);
        // Read before the flag is cleared, so the frame that reaches the fixed point does not
        // advance the route as well; the next frame takes up the route's own points.
        const bool fDirect = path.IsDirect();
        if (fDirect && d < POINT_REACHED)
            path.ulFlags &= ~PATH_DIRECT;
        // When the second point is a waypoint, the first need not be reached: coming within the
        // width of the leg is enough to move on to it. The size test guards the read of entry 2.
        if (path.usCurrent == 1 && path.usCount > 1 && path.pointWaypoints.size() > 2 &&
            path.pointWaypoints[2] != 0)
        {
            if (path.IsWithinLegWidth(request.vPosition))
            {
                OpenDoorsOnRoute(request, true);
                ++path.usCurrent;
            }
        }
        else if (fDirect)
            fResult = false;
        else if (path.usCurrent >= path.usCount)
        {
            if (Arrived(request, d, flRadius))
            {
                // If the leader's end has moved by 1 unit or more, the member tries to join the
                // leader's route and goes on; arriving counts as finished when the two ends still
                // agree or there is no leader.
                if (LeaderEndMoved(pLeader, path))
                    ResumePatrolRoute(request);
                else
                    fResult = true;
            }
        }
        else if (d < POINT_REACHED)
            ++path.usCurrent;
        // Runs after the step, since the box ahead is built from the request's position and
        // motion.
        OpenDoorsOnRoute(request, false);
    }
    else
    {
        const UINT8 ucReached = objects.PathParamsWayPointStep(request, fLeaderFlag);
        const float d = Distance(CurrentTarget(path), request.vPosition);
        const bool fAtEnd = path.usCurrent >= path.usCount;
        const bool fReached =
            ucReached != 0 || (fAtEnd ? Arrived(request, d, flRadius) : d < POINT_REACHED);
        if (fReached)
        {
            // The link is checked before the index advances, because it joins the point just
            // reached to the next one.
            switch (CheckNextLink(request))
            {
            case LINK_OPEN_RESULT:
                if (path.usCurrent < path.usCount)
                {
                    OpenDoorsOnRoute(request, true);
                    const UINT16 w = path.pointWaypoints[path.usCurrent];
                    // Number 0 stands for a point without a waypoint, and the upper bound protects
                    // the waypoint table.
                    if (w != 0 && w < m_ulNumWayPoints)
                        m_pWayPoints[w].ulLastVisit = TimerStamp();
                    ++path.usCurrent;
                }
                else if (LeaderEndMoved(pLeader, path))
                    ResumePatrolRoute(request);
                else
                    fResult = true;
                break;
            case LINK_BLOCKED_RESULT:
                // A blocked link ends the route: the caller is told it is finished, though the end
                // was not reached.
                fResult = true;
                break;
            // After a teleportal CheckNextLink has already moved the mover and advanced the index,
            // so nothing is added here.
            default:
                break;
            }
        }
    }
    // Comes last, as a teleportal may have changed the position during this frame.
    RecordCell(request);
    return fResult;
}

bool Pathing::FollowPathCombat(PathRequest& request, float /*flRadius*/, float /*flStopDistance*/)
{
    gfObjectsMoved = 1;
    Navigator* pNav = MoverNavigator(request);
    if (pNav != nullptr)
        pNav->m_fReformGroup = 1;
    // With no time passed the mover stays and the route is not finished, but the request to reform
    // the group above has already been made.
    const float a = FRAME_STEP_SECONDS * FrameFraction();
    if (!(a > 0))
        return false;
    Path& path = *request.pPath;
    const UINT32 ulBefore = path.usCurrent;
    Vector3 direction(0, 0, 0);
    const bool fEnd =
        path.AdvanceAlong(request.vPosition, a * request.flSpeed * STEP_UNITS, direction);
    // At the end the current point counts as passed too: going from index 2 to 4 stamps points 2
    // and 3, and also 4 when the route has ended.
    const UINT32 ulPassedTo = fEnd ? UINT32(path.usCurrent) + 1 : path.usCurrent;
    for (UINT32 k = ulBefore; k < ulPassedTo && k < path.pointWaypoints.size(); ++k)
    {
        const UINT16 w = path.pointWaypoints[k];
        if (w != 0 && w < m_ulNumWayPoints)
            m_pWayPoints[w].ulLastVisit = TimerStamp();
    }
    // A purely vertical or empty move has no heading, so the old one is kept. With x as the first
    // argument, 0 faces +z.
    if (pNav != nullptr && (direction.x != 0 || direction.z != 0))
        pNav->SetHeading(NormalizeAngle(std::atan2(direction.x, direction.z)));
    MonsterInfoEntry* pMonster =
        request.iMoverId > 0 ? MonsterInfoFromID(__LINE__, __FILE__, request.iMoverId, false)
                             : nullptr;
    if (pMonster != nullptr && pMonster->uiGroupID != 0)
    {
        const UINT32 uiIndex = GroupIndex(__LINE__, __FILE__, pMonster->uiGroupID, false);
        MonsterGroupEntry* pGroup = uiIndex == UINT32(-1) ? nullptr : GroupInfo(uiIndex);
        // For a member of a hostile group the sight lines are renewed from the new position before
        // its combat decisions are run.
        if (pGroup != nullptr && pGroup->ubDisposition == DISPOSITION_HOSTILE)
        {
            CombatServices& combat = GetCombatServices();
            combat.UpdateAllMonstersLOSAndLOF(pMonster, 1, 0);
            combat.DoMonsterRTAI(pMonster, 1);
        }
    }
    return fEnd;
}

bool Pathing::ResumePatrolRoute(PathRequest& request)
{
    const Path* pLeader = LeaderPathOf(request);
    return pLeader != nullptr && JoinLeaderRoute(request, *pLeader);
}

bool Pathing::JoinLeaderRoute(PathRequest& request, const Path& L)
{
    // Skips the leader's points without a waypoint from its current one on; if none has one, the
    // search stops at the leader's end point and the member heads there.
    UINT32 idx = L.usCurrent;
    while (idx < L.usCount && idx < L.pointWaypoints.size() && L.pointWaypoints[idx] == 0)
        ++idx;
    if (idx >= L.points.size())
        return false;
    Path& path = *request.pPath;
    // Replaces the member's route before the search, so a failed search does not bring the former
    // route back.
    path.SetSingleTarget(request.vPosition, L.points[idx]);
    if (!FindWayPtPath(path, request.ulLinkMask))
        return false;
    path.usJoinCount = UINT16(path.usCount > L.usCurrent ? path.usCount - L.usCurrent : 0);
    UINT32 n = path.usCount;
    // Copies the leader's remaining points, its end included: joining at 4 of 7 with 3 own points
    // puts the leader's 5, 6 and 7 at 4, 5 and 6.
    for (UINT32 k = idx + 1; k <= L.usCount && k < L.points.size(); ++k)
        SetRoutePoint(path, ++n, L.points[k], L.pointWaypoints[k]);
    path.usCount = UINT16(n);
    // The end must match the last copied point, since later frames compare it with the leader's
    // end; the cached length no longer fits the longer route.
    path.vEnd = path.points[n];
    path.ulFlags &= ~PATH_LENGTH_CACHED;
    return true;
}
