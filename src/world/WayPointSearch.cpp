// The searches over the waypoint graph: routes, retreats, patrol legs and
// route measurement, the entry waypoint of a point, and the waypoints' and
// links' state that follows the doors.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "sr/srAssert.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
constexpr float ESTIMATE_WEIGHT = 1.2f;
constexpr float IMPROVEMENT_MARGIN = 10.0f;
// MeasureWayPtRoute puts this back into m_flCostLimit after a capped search.
constexpr float DEFAULT_COST_LIMIT = 1e10f;
// A retreat asked for 5000 ends its search early at the first waypoint tried that lies more than
// 15000 from the threat.
constexpr float FAR_EXTRA = 10000.0f;
constexpr UINT32 CANDIDATE_LIMIT = 20;
constexpr float RETREAT_KEY_BASE = 1001.0f;
constexpr float RETREAT_KEY_SCALE = 1000.0f;
constexpr UINT32 PATROL_SPREAD = 900;
constexpr float PATROL_SPREAD_BASE = 100.0f;
constexpr float PATROL_SPREAD_SCALE = 0.001f;
constexpr float PATROL_LEG_CAP = 250000.0f;
// Half sizes of the box searched for entry waypoints: around x 0 it runs from -25000 to 25000, but
// only 12500 up and down.
constexpr float ENTRY_BOX_HALF_XZ = 25000.0f;
constexpr float ENTRY_BOX_HALF_Y = 12500.0f;
constexpr UINT32 ENTRY_LIST_LIMIT = 200;
constexpr UINT32 ENTRY_NEAR_3D = 1000;
constexpr float ENTRY_NEAR_XZ = 500.0f;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

float HorizontalDistance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// For equal points the zero vector comes back undivided, so nothing is divided by zero, and the
// dot product in RetreatFrom is then 0.
Vector3 UnitFromTo(const Vector3& from, const Vector3& to)
{
    Vector3 d;
    Vector3Subtract(d, to, from);
    const float len = d.Length();
    if (len > 0)
        Vector3Divide(d, d, len);
    return d;
}

// A candidate of a depth-first step: a waypoint and its sort key.
struct Candidate
{
    UINT16 usWayPt;
    // A distance in FindNearestWayPoint, a direction score in RetreatFrom and a visit stamp in
    // RecursePatrolLinks; the smallest is tried first.
    UINT32 ulKey;
};

// One level of a depth-first search that keeps its own stack. The level is used up once ulNext
// reaches ulCount, and the search then falls back to the level before it.
struct DepthFrame
{
    Candidate candidates[CANDIDATE_LIMIT];
    UINT32 ulCount = 0;
    UINT32 ulNext = 0;
};

// Ascending by key; equal keys keep their order.
void SortCandidates(DepthFrame& frame)
{
    std::stable_sort(frame.candidates, frame.candidates + frame.ulCount,
                     [](const Candidate& a, const Candidate& b) { return a.ulKey < b.ulKey; });
}

// Room is kept for one point beyond the index: with a capacity of 8, writing index 7 already grows
// the route.
void SetPoint(Path& route, UINT32 index, const Vector3& p, UINT16 usWayPt)
{
    while (index + 1 >= route.usCapacity)
        route.Grow();
    route.points[index] = p;
    route.pointWaypoints[index] = usWayPt;
}

} // namespace

// Costs and predecessors in the waypoints stay as the last search left them, so a search must
// write them before it reads them.
void Pathing::ResetWayPtSearch()
{
    m_ReachedSet.ClearAll();
    m_ClosedSet.ClearAll();
    if (m_pOpenList.pHeap)
        m_pOpenList.pHeap->heapsize = 0;
}

// Gathers the waypoints in a box around p and picks one that is very near, else the nearest with a
// straight walk from p. With fAllowDetour a caller that gets 0 must also look at
// m_usDetourWayPoint, and do so before the next call, which clears it.
UINT16 Pathing::FindNearestWayPoint(const Vector3& p, bool fAllowDetour)
{
    m_usDetourWayPoint = 0;
    Vector3 probe = p;
    if (gpOctree == nullptr || m_ulNumWayPoints <= 1 || !FindNode(probe, false))
        return 0;
    const Vector3 lo(p.x - ENTRY_BOX_HALF_XZ, p.y - ENTRY_BOX_HALF_Y, p.z - ENTRY_BOX_HALF_XZ);
    const Vector3 hi(p.x + ENTRY_BOX_HALF_XZ, p.y + ENTRY_BOX_HALF_Y, p.z + ENTRY_BOX_HALF_XZ);
    UINT32* pIds = nullptr;
    const UINT32 ulFound = gpOctree->GetObjectsInBox(&pIds, lo, hi, OCT_OBJECT_WAYPOINT, -1);
    std::vector<Candidate> list;
    // Record 0 is reserved and a waypoint with number 0 is not in use; neither may become an
    // entry.
    for (UINT32 i = 0; i < ulFound; ++i)
        if (pIds[i] > 0 && pIds[i] < m_ulNumWayPoints && m_pWayPoints[pIds[i]].usNumber != 0)
            list.push_back({UINT16(pIds[i]), 0});
    // The list holds 199 waypoints; a box holding more gives no entry
    // waypoint rather than a partial choice.
    if (list.size() >= ENTRY_LIST_LIMIT)
    {
        DEBUG_MSG("Too many nodes in list");
        return 0;
    }
    if (list.empty())
        return 0;
    if (list.size() > 1)
    {
        UINT16 usNear = 0;
        for (Candidate& c : list)
        {
            const Vector3& w = m_pWayPoints[c.usWayPt].vPosition;
            c.ulKey = UINT32(Distance(w, p));
            // Both limits must hold: 300 across and 800 up gives a distance of 854 and passes. No
            // walk is tested for such a waypoint, and if several qualify the last in the list
            // wins, which need not be the nearest.
            if (c.ulKey < ENTRY_NEAR_3D && HorizontalDistance(w, p) < ENTRY_NEAR_XZ)
                usNear = c.usWayPt;
        }
        if (usNear != 0)
            return usNear;
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.ulKey < b.ulKey; });
    }
    // The list now runs from near to far, so the first walk that succeeds leads to the nearest
    // waypoint that has one. A list of one skipped the nearness test and always has to pass
    // CanWalk.
    for (const Candidate& c : list)
    {
        Vector3 to = m_pWayPoints[c.usWayPt].vPosition;
        if (CanWalk(p, to, false, false))
            return c.usWayPt;
    }
    if (!fAllowDetour)
        return 0;
    // No straight walk: the first waypoint a detour reaches is the fallback;
    // the result stays 0.
    m_ulBestNode = 0;
    m_vDetourPoint = Vector3(0, 0, 0);
    for (const Candidate& c : list)
    {
        const Vector3 w = m_pWayPoints[c.usWayPt].vPosition;
        // Each candidate starts with a reset map and no best node, or the result for the one
        // before it would be taken for its own.
        m_pSearchMap.Reset();
        m_ulBestNode = 0;
        m_ulBestPriority = 0;
        SweepToward(p, w);
        m_ulBestPriority = 0xFFFFFFFF;
        SweepToward(w, p);
        if (m_ulBestNode != 0)
        {
            m_usDetourWayPoint = c.usWayPt;
            break;
        }
    }
    return 0;
}

// A best-first search from the entry waypoint of vStart to that of vEnd. It returns the end
// waypoint, whose predecessors lead back to the start, or 0; ChainIntoRoute turns that chain into
// points. The heap is used here without a test, so callers must make sure first that it exists.
UINT16 Pathing::SearchWayPts(Path& route, UINT32 ulMask)
{
    const UINT16 S = FindNearestWayPoint(route.vStart, false);
    if (S == 0)
        return 0;
    const UINT16 E = FindNearestWayPoint(route.vEnd, false);
    if (E == 0)
        return 0;
    ResetWayPtSearch();
    m_ReachedSet.TestAndSet(S);
    m_pWayPoints[S].usPredecessor = 0;
    m_pWayPoints[S].flCost = 0;
    // The predecessor is already 0, so the chain is this single waypoint.
    if (S == E)
        return E;
    const Vector3 goal = m_pWayPoints[E].vPosition;
    dvHeap& open = *m_pOpenList.pHeap;
    UINT16 W = S, usResult = 0;
    // A waypoint stays in the open list while a pass over its links still changes something. It is
    // closed on a later pass that changes nothing, once it is back on top.
    for (;;)
    {
        bool fChanged = false;
        for (UINT16 j = m_pWayPoints[W].usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
        {
            const WayPtLink& link = m_pWayPtLinks[j];
            const UINT16 T = link.usTo;
            if (T == 0 || T == W || m_ClosedSet.Test(T) ||
                !LinkAdmits(link, ulMask, m_pWayPoints[T]))
                continue;
            WayPoint& t = m_pWayPoints[T];
            const float c = m_pWayPoints[W].flCost + link.flCost;
            if (!m_ReachedSet.TestAndSet(T))
            {
                t.flCost = c;
                // At or over the limit a waypoint is marked as reached but does not enter the open
                // list. This is how the cap set by MeasureWayPtRoute takes effect.
                if (c >= m_flCostLimit)
                    continue;
                t.flEstimate = ESTIMATE_WEIGHT * Distance(goal, t.vPosition);
                t.usPredecessor = W;
                t.usFlags |= WP_OPEN;
                // The weight enters twice: a distance of 100 gives an estimate of 120 and adds 144
                // to the key. This draws the search towards the goal, but the route found need not
                // be the cheapest.
                t.flKey = t.flCost + ESTIMATE_WEIGHT * t.flEstimate;
                // Each waypoint enters once, and the list holds them all;
                // should it ever be full the search fails.
                if (open.heapsize >= open.maxheapsize)
                {
                    m_pWayPoints[S].usPredecessor = 0;
                    return 0;
                }
                open.Insert({T, UINT32(t.flKey)});
                fChanged = true;
            }
            else if (c + IMPROVEMENT_MARGIN < t.flCost && c < m_flCostLimit)
            {
                // Gains of 10 or less are ignored: at a cost of 500, a way costing 492 changes
                // nothing, while one costing 480 takes over and its gain of 20 is passed on.
                t.usPredecessor = W;
                PropagateImprovement(T, t.flCost - c);
                fChanged = true;
            }
        }
        if (!fChanged)
        {
            // The start is expanded without ever being in the list, so the top must be compared
            // before it is removed.
            if (open.heapsize > 0 && open.Top().ulItem == W)
                open.RemoveTop();
            m_pWayPoints[W].usFlags &= ~WP_OPEN;
            m_ClosedSet.TestAndSet(W);
        }
        W = open.heapsize > 0 ? UINT16(open.Top().ulItem) : 0;
        // The search ends when the end waypoint comes to the top, not when a link first reaches
        // it, so a cheaper way found in between still counts.
        if (W == 0 || W == E)
        {
            usResult = W;
            break;
        }
    }
    m_pWayPoints[S].usPredecessor = 0;
    return usResult;
}

// Takes the gain off the waypoint and those reached through it: if 4 gets 20 cheaper and 7 has 4
// as its predecessor, so does 7. Children are not stored; they are the link targets that name this
// waypoint as predecessor.
void Pathing::PropagateImprovement(UINT16 usWayPt, float flAmount)
{
    // Down the tree of predecessors, without recursion: a long chain must
    // not exhaust the stack.
    std::vector<UINT16> pending{usWayPt};
    while (!pending.empty())
    {
        WayPoint& w = m_pWayPoints[pending.back()];
        pending.pop_back();
        w.flCost -= flAmount;
        if (w.flCost < 0)
            continue;
        w.flKey -= flAmount;
        for (UINT16 j = w.usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
        {
            // Predecessors outlive a search, so a waypoint may still name this one from an earlier
            // run; the reached set rules that out.
            const UINT16 T = m_pWayPtLinks[j].usTo;
            if (T != 0 && T != w.usNumber && m_ReachedSet.Test(T) &&
                m_pWayPoints[T].usPredecessor == w.usNumber)
                pending.push_back(T);
        }
    }
}

// Follows the predecessors back to the start and writes the waypoints in travel order from point 1
// on. The chain 7, 4, 2 becomes points 1 to 3 as 2, 4, 7, and the result is 3. It reuses
// m_ReachedSet to notice a loop, so the search must be over by then; after a loop the waypoints
// gathered so far still form the route.
UINT32 Pathing::ChainIntoRoute(Path& route, UINT16 usLast, const char* zCycleMessage)
{
    m_ReachedSet.ClearAll();
    UINT32 n = 0;
    for (UINT16 w = usLast; w != 0; w = m_pWayPoints[w].usPredecessor)
    {
        if (m_ReachedSet.TestAndSet(w))
        {
            if (zCycleMessage != nullptr)
                DEBUG_MSG(zCycleMessage);
            break;
        }
        if (n >= m_ulNumWayPoints || n >= m_pusRouteBuffer.size())
        {
            srAssertFail("i < m_ulNumWayPoints", __FILE__, __LINE__, nullptr);
            break;
        }
        m_pusRouteBuffer[n++] = w;
    }
    for (UINT32 i = 0; i < n; ++i)
    {
        const UINT16 w = m_pusRouteBuffer[n - 1 - i];
        SetPoint(route, i + 1, m_pWayPoints[w].vPosition, w);
    }
    route.ulFlags &= ~PATH_LENGTH_CACHED;
    return n;
}

// Builds a route through the waypoints to vEnd, with usCount as the index of the last point. When
// no route is found, the points and usCount are left as they were.
bool Pathing::FindWayPtPath(Path& route, UINT32 ulMask)
{
    if (!m_pOpenList.pHeap || m_ulNumWayPoints <= 1)
        return false;
    ResetWayPtSearch();
    const UINT16 E = SearchWayPts(route, ulMask);
    if (E == 0)
        return false;
    const UINT32 n =
        ChainIntoRoute(route, E, "ERROR: Circular path in FindWayPtPath--terminating loop!");
    SetPoint(route, n + 1, route.vEnd, 0);
    route.usCount = UINT16(n + 1);
    if (route.usCurrent < route.usCount || route.IsDirect())
    {
        Vector3 end = route.vEnd;
        // If the end can be walked to from the point before the last waypoint, that waypoint is
        // dropped. Points 3, 9, end become 3, end, and usCount falls from 3 to 2.
        if (n >= 1 && CanWalk(route.points[n - 1], end, false, false))
        {
            route.points[n] = route.vEnd;
            route.pointWaypoints[n] = 0;
            route.usCount = UINT16(n);
        }
    }
    route.ulFlags |= PATH_FROM_WAYPOINTS;
    route.ulFlags &= ~PATH_LENGTH_CACHED;
    return true;
}

// Tries for a waypoint far beyond the distance first. Failing that, it routes to the one found
// farthest from the threat, provided it lies beyond flDistance, and then shortens the route.
bool Pathing::WayPointRetreatSearch(Path& route, UINT32 ulMask, const Vector3& threat,
                                    float flDistance)
{
    m_flRetreatDistance = flDistance;
    m_flFarDistance = flDistance + FAR_EXTRA;
    m_vThreat = threat;
    m_ulRunningMask = ulMask;
    m_usDetourWayPoint = 0;
    if (!m_pOpenList.pHeap || m_ulNumWayPoints <= 1)
        return false;
    UINT16 S = FindNearestWayPoint(route.vStart, true);
    // Decided now, because SearchWayPts further down calls FindNearestWayPoint, which clears
    // m_usDetourWayPoint.
    const bool fFallback = S == 0 && m_usDetourWayPoint != 0;
    if (fFallback)
        S = m_usDetourWayPoint;
    if (S == 0)
        return false;
    const Vector3 detour = m_vDetourPoint;
    ResetWayPtSearch();
    m_ReachedSet.TestAndSet(S);
    m_usBestWayPt = S;
    // The start's own distance is the mark to beat: m_usBestWayPt leaves S only for a waypoint
    // farther from the threat than the start is.
    m_flBestDistance = Distance(threat, route.vStart);
    m_pWayPoints[S].usPredecessor = 0;
    m_pWayPoints[S].flCost = m_flBestDistance;
    UINT16 G = RetreatFrom(S);
    if (m_fCandidatesFull)
    {
        DEBUG_MSG("Too many links for waypoint in RetreatFrom");
        return false;
    }
    if (G == 0)
    {
        if (!(flDistance < m_flBestDistance))
            return false;
        route.vEnd = m_pWayPoints[m_usBestWayPt].vPosition;
        // This search replaces the predecessors of the depth-first one, so the route need not
        // follow the way the waypoint was found.
        G = SearchWayPts(route, ulMask);
        if (G == 0)
            return false;
    }
    const UINT32 n = ChainIntoRoute(
        route, G, "ERROR: Circular path in WayPointRetreatSearch--terminating loop!");
    if (n == 0)
        return false;
    route.usCount = UINT16(n);
    route.vEnd = route.points[n];
    // With 5000 asked for and points at 3000, 4500 and 6200, the third is the first one beyond, so
    // the route ends at the second. If point 1 is already beyond, the route is just the leg to it,
    // cut by CutAtDistance.
    for (UINT32 k = 1; k <= n; ++k)
    {
        const float d = Distance(route.points[k], threat);
        if (d < flDistance)
            continue;
        if (d > flDistance)
        {
            if (k == 1)
            {
                route.usCurrent = 1;
                route.CutAtDistance(threat, flDistance);
                route.usCount = 1;
            }
            else
            {
                route.usCount = UINT16(k - 1);
                route.vEnd = route.points[k - 1];
            }
        }
        break;
    }
    if (fFallback)
    {
        route.vFixedPoint = detour;
        route.ulFlags |= PATH_DIRECT;
    }
    route.ulFlags |= PATH_FROM_WAYPOINTS;
    route.ulFlags &= ~PATH_LENGTH_CACHED;
    return true;
}

// Goes depth first, trying steps away from the threat before others, and returns the first
// waypoint beyond m_flFarDistance. The result is 0 both when there is none and when a candidate
// list overflowed, so the caller tests m_fCandidatesFull first.
UINT16 Pathing::RetreatFrom(UINT16 usWayPt)
{
    const auto expand = [this](UINT16 W, DepthFrame& f)
    {
        const WayPoint& w = m_pWayPoints[W];
        for (UINT16 j = w.usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
        {
            const WayPtLink& link = m_pWayPtLinks[j];
            const UINT16 T = link.usTo;
            if ((link.ulFlags & LINK_TELEPORTAL) || T == 0 || m_ClosedSet.Test(T) ||
                !LinkAdmits(link, m_ulRunningMask, m_pWayPoints[T]))
                continue;
            if (f.ulCount >= CANDIDATE_LIMIT)
            {
                // The list holds 20 targets: more ends the search.
                m_fCandidatesFull = 1;
                return;
            }
            WayPoint& t = m_pWayPoints[T];
            t.flCost = w.flCost + link.flCost;
            // Overwritten when a waypoint not yet closed is met again, so the chain follows the
            // latest way to it.
            t.usPredecessor = W;
            const float D = Distance(t.vPosition, m_vThreat);
            if (D > m_flBestDistance)
            {
                m_flBestDistance = D;
                m_usBestWayPt = T;
            }
            const Vector3 u = UnitFromTo(m_vThreat, t.vPosition);
            const Vector3 v = UnitFromTo(w.vPosition, t.vPosition);
            // A step straight away from the threat has a dot product of 1 and key 1, a sideways
            // step 1001, a step straight towards it 2001. Rounding must not leave a negative
            // value, which has no defined conversion to unsigned.
            const float flKey = RETREAT_KEY_BASE - RETREAT_KEY_SCALE * Vector3Dot(u, v);
            f.candidates[f.ulCount++] = {T, UINT32(std::max(flKey, 0.0f))};
        }
        SortCandidates(f);
        m_ClosedSet.TestAndSet(W);
    };
    m_fCandidatesFull = 0;
    std::vector<DepthFrame> stack(1);
    expand(usWayPt, stack.back());
    while (!stack.empty() && !m_fCandidatesFull)
    {
        DepthFrame& f = stack.back();
        if (f.ulNext >= f.ulCount)
        {
            stack.pop_back();
            continue;
        }
        const UINT16 T = f.candidates[f.ulNext++].usWayPt;
        if (Distance(m_pWayPoints[T].vPosition, m_vThreat) > m_flFarDistance)
            return T;
        if (m_ClosedSet.Test(T))
            continue; // each waypoint is expanded once
        // Adding a frame may move the others in memory, so f must not be used after this; T was
        // copied out before.
        stack.emplace_back();
        expand(T, stack.back());
    }
    return 0;
}

// Beyond flMax from the centre, the route leads to route.vEnd as the caller set it. Otherwise a
// leg of the wanted length is looked for, then the waypoint with the lowest visit stamp, then the
// one with the highest cost.
bool Pathing::FindPatrolRoute(Path& route, UINT32 ulMask, Vector3& centre, float flMin,
                              const Vector3& /*unused*/, float flMax)
{
    if (flMin >= flMax)
        return false;
    m_flPatrolMin = flMin;
    m_flPatrolMax = flMax;
    const Vector3 start = route.vStart;
    m_vPatrolCentre = centre;
    m_ulRunningMask = ulMask;
    m_flBestDistance = 0;
    route.ulFlags |= PATH_PATROL_LEG;
    if (Distance(start, centre) > flMax)
    {
        const bool fFound = FindWayPtPath(route, ulMask);
        if (!fFound)
            DEBUG_MSG("PATROL FAILED: Monster cannot patrol because he can't get back to his "
                      "patrol radius.");
        return fFound;
    }
    const UINT32 r = Random(PATROL_SPREAD);
    // With flMax 10000 and r 400 the wanted length is 10000 + 10000 * 500 * 0.001 = 15000.
    m_flPatrolLength = flMax + flMax * (float(r) + PATROL_SPREAD_BASE) * PATROL_SPREAD_SCALE;
    UINT16 S = m_pOpenList.pHeap && m_ulNumWayPoints > 1 ? FindNearestWayPoint(start, true) : 0;
    const bool fFallback = S == 0 && m_usDetourWayPoint != 0;
    if (fFallback)
        S = m_usDetourWayPoint;
    if (S == 0)
    {
        DEBUG_MSG("PATROL FAILED: Monster cannot patrol because starting position has no "
                  "waypoints nearby.");
        return false;
    }
    const Vector3 detour = m_vDetourPoint;
    ResetWayPtSearch();
    m_usBestWayPt = 0;
    m_usLeastVisited = 0;
    m_ReachedSet.TestAndSet(S);
    m_ulLeastVisitStamp = m_pWayPoints[S].ulLastVisit;
    m_pWayPoints[S].flCost = Distance(m_pWayPoints[S].vPosition, start);
    m_pWayPoints[S].usPredecessor = 0;
    UINT16 G = RecursePatrolLinks(S);
    if (m_fCandidatesFull)
    {
        DEBUG_MSG("Too many links for waypoint in RecursePatrolLinks");
        return false;
    }
    if (G == 0)
        G = m_usLeastVisited != 0 ? m_usLeastVisited : m_usBestWayPt;
    if (G == 0)
    {
        DEBUG_MSG("PATROL FAILED: Monster cannot find patrol route.");
        return false;
    }
    const UINT32 n = ChainIntoRoute(route, G, nullptr);
    if (n == 0)
        return false;
    route.usCount = UINT16(n);
    route.vEnd = route.points[n];
    if (fFallback)
    {
        route.vFixedPoint = detour;
        route.ulFlags |= PATH_DIRECT;
    }
    route.ulFlags |= PATH_FROM_WAYPOINTS;
    return true;
}

// Works like RetreatFrom, but tries the lowest visit stamp first and leaves out waypoints at
// m_flPatrolMax or more from the centre. A leg is long enough above m_flPatrolLength or above
// 250000, whichever comes first, and its end must lie farther than m_flPatrolMin from the centre.
UINT16 Pathing::RecursePatrolLinks(UINT16 usWayPt)
{
    const auto expand = [this](UINT16 W, DepthFrame& f)
    {
        const WayPoint& w = m_pWayPoints[W];
        for (UINT16 j = w.usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
        {
            const WayPtLink& link = m_pWayPtLinks[j];
            const UINT16 T = link.usTo;
            // W is closed only after its links are read, so a link back to itself needs a test of
            // its own.
            if ((link.ulFlags & LINK_TELEPORTAL) || T == W || T == 0 || m_ClosedSet.Test(T) ||
                !LinkAdmits(link, m_ulRunningMask, m_pWayPoints[T]))
                continue;
            WayPoint& t = m_pWayPoints[T];
            const float D = Distance(t.vPosition, m_vPatrolCentre);
            if (D >= m_flPatrolMax)
                continue;
            if (f.ulCount >= CANDIDATE_LIMIT - 1)
            {
                // A 20th candidate ends the search.
                m_fCandidatesFull = 1;
                return;
            }
            t.flCost = w.flCost + link.flCost;
            t.usPredecessor = W;
            f.candidates[f.ulCount++] = {T, t.ulLastVisit};
            // From a start stamp of 50: stamp 70 at cost 300 sets only m_usBestWayPt, stamp 50 at
            // cost 400 then sets both, and stamp 20 takes m_usLeastVisited at any cost.
            if (t.ulLastVisit < m_ulLeastVisitStamp)
            {
                m_ulLeastVisitStamp = t.ulLastVisit;
                m_usLeastVisited = T;
            }
            else if (t.ulLastVisit == m_ulLeastVisitStamp && t.flCost > m_flBestDistance)
            {
                m_flBestDistance = t.flCost;
                m_usLeastVisited = m_usBestWayPt = T;
            }
            else if (m_usLeastVisited == 0 && t.flCost > m_flBestDistance)
            {
                m_flBestDistance = t.flCost;
                m_usBestWayPt = T;
            }
        }
        SortCandidates(f);
        m_ClosedSet.TestAndSet(W);
    };
    m_fCandidatesFull = 0;
    std::vector<DepthFrame> stack(1);
    expand(usWayPt, stack.back());
    while (!stack.empty() && !m_fCandidatesFull)
    {
        DepthFrame& f = stack.back();
        if (f.ulNext >= f.ulCount)
        {
            stack.pop_back();
            continue;
        }
        const UINT16 T = f.candidates[f.ulNext++].usWayPt;
        const WayPoint& t = m_pWayPoints[T];
        if ((t.flCost > m_flPatrolLength || t.flCost > PATROL_LEG_CAP) &&
            Distance(t.vPosition, m_vPatrolCentre) > m_flPatrolMin)
            return T;
        if (m_ClosedSet.Test(T))
            continue;
        stack.emplace_back();
        expand(T, stack.back());
    }
    return 0;
}

// A positive *pflLength going in caps the search; on success the route's length comes out. Without
// a route neither output is written. Mask 0 admits links of every kind unless they are blocked or
// lead to a closed waypoint.
bool Pathing::MeasureWayPtRoute(const Vector3& from, const Vector3& to, float* pflLength,
                                INT32* piDoors)
{
    Path route(from, to);
    if (pflLength != nullptr && *pflLength > 0)
        m_flCostLimit = *pflLength;
    const bool fFound = FindWayPtPath(route, 0);
    // Put back before either return, or this caller's cap would apply to later searches.
    m_flCostLimit = DEFAULT_COST_LIMIT;
    if (!fFound)
        return false;
    // Read before the loop below moves usCurrent along the route.
    if (pflLength != nullptr)
        *pflLength = route.GetRemainingLength();
    INT32 iDoors = 0;
    for (; route.usCurrent < route.usCount; ++route.usCurrent)
        if (IsClosedDoorOnLeg(route))
            ++iDoors;
    if (piDoors != nullptr)
        *piDoors = iDoors;
    return true;
}

// Must run before CheckConditionalLinkStatus for the same change, because that reads WP_CLOSED of
// each link's start.
void Pathing::CheckConditionalWayPtStatus(UINT32 ulCount, const UINT16* pusWayPts)
{
    for (UINT32 i = 0; i < ulCount; ++i)
    {
        const UINT16 n = pusWayPts[i];
        if (n >= m_ulNumWayPoints)
        {
            srAssertFail("pusWayPts[i] < (UINT16)m_ulNumWayPoints", __FILE__, __LINE__,
                         "Pathing::CheckConditionalWayPtStatus: WayPt Index out of range.");
            continue;
        }
        WayPoint& w = m_pWayPoints[n];
        if (GetNodeValueAt(w.vPosition) & PN_BLOCKED)
            w.usFlags |= WP_CLOSED;
        else
            w.usFlags &= ~WP_CLOSED;
    }
}

void Pathing::CheckConditionalLinkStatus(UINT32 ulCount, const UINT16* pusLinks)
{
    for (UINT32 i = 0; i < ulCount; ++i)
    {
        const UINT16 j = pusLinks[i];
        if (j >= m_ulNumWayPtLinks)
        {
            srAssertFail("pusLinks[i] < (UINT16)m_ulNumWayPtLinks", __FILE__, __LINE__,
                         "Pathing::CheckConditionalLinkStatus: Link Index out of range.");
            continue;
        }
        WayPtLink& link = m_pWayPtLinks[j];
        if (!(link.ulFlags & LINK_CONDITIONAL) || link.usFrom >= m_ulNumWayPoints ||
            link.usTo >= m_ulNumWayPoints)
            continue;
        const WayPoint& from = m_pWayPoints[link.usFrom];
        Vector3 to = m_pWayPoints[link.usTo].vPosition;
        // Only the start is tested for being closed, since LinkAdmits itself refuses a closed
        // target.
        if ((from.usFlags & WP_CLOSED) || !CanWalk(from.vPosition, to, false, false))
            link.ulFlags |= LINK_BLOCKED;
        else
            link.ulFlags &= ~LINK_BLOCKED;
    }
}

// The numbers offered are those CheckConditionalWayPtStatus takes. They hold only until
// CompactWayPoints renumbers the waypoints.
void Pathing::RegisterConditionalWayPts(
    const std::function<void(UINT16, UINT32, UINT32)>& offer) const
{
    for (UINT32 i = 1; i < m_ulNumWayPoints; ++i)
    {
        const WayPoint& w = m_pWayPoints[i];
        if (w.usNumber != 0 && (w.usFlags & WP_CONDITIONAL))
            offer(UINT16(i), CellColumn(w.vPosition.x), CellRow(w.vPosition.z));
    }
}

// Offers the cells of both ends, not those between them, and skips the same links as
// CheckConditionalLinkStatus.
void Pathing::RegisterConditionalLinks(
    const std::function<void(UINT16, UINT32, UINT32, UINT32, UINT32)>& offer) const
{
    for (UINT32 j = 1; j < m_ulNumWayPtLinks; ++j)
    {
        const WayPtLink& link = m_pWayPtLinks[j];
        if (!(link.ulFlags & LINK_CONDITIONAL) || link.usFrom >= m_ulNumWayPoints ||
            link.usTo >= m_ulNumWayPoints)
            continue;
        const Vector3& a = m_pWayPoints[link.usFrom].vPosition;
        const Vector3& b = m_pWayPoints[link.usTo].vPosition;
        offer(UINT16(j), CellColumn(a.x), CellRow(a.z), CellColumn(b.x), CellRow(b.z));
    }
}
