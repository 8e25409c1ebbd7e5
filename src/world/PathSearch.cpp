// The A* search over the path-node cells, with its retreat and approach
// forms: a greedy search (1.5 x the straight distance to the goal) bounded
// by a budget of search nodes, whose result is then smoothed into the
// route's points over the cells it searched.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/UtilityFunctions.h"
#include "platform/DebugOutput.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/DynamicObjectMap.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
// Just above the square root of 2, so a diagonal step is not costed below its true length: 1415
// for a cell of 1000.
constexpr float DIAGONAL_COST = 1.415f;
constexpr float LEVEL_CHANGE_COST = 1.5f;
constexpr float GOAL_WEIGHT = 1.5f;
constexpr float CLEARANCE_PENALTY = 0.51f;
constexpr float CLEARANCE_STEP = 500.0f;
constexpr float RETREAT_BASE = 1000000.0f;
constexpr float AVOIDED_PENALTY = 1000000.0f;
constexpr UINT32 POOL_GROWTH = 50;
// Enough for every node of the budget to be reopened several times.
constexpr INT32 OPEN_LIST_CAPACITY = 8 * INT32(ASTAR_NODE_BUDGET);
constexpr float MAX_MOVE_ASIDE = 250.0f;
constexpr float MOVE_ASIDE_ALIGNMENT = 0.9f;
constexpr float DEFAULT_NAVIGATOR_RADIUS = 500.0f;
constexpr float DEFAULT_AIM_HEIGHT = 500.0f;
constexpr float MELEE_DISTANCE = 1000.0f;
constexpr INT32 RANGE_MELEE = 0;
constexpr INT32 RANGE_SHORT = 1;
constexpr float TRIM_SCALE = 0.99f;
constexpr UINT32 UNSET_PRIORITY = 0xFFFFFFFF;
// Used for ApproachSearch's trial run: the crowd is cut down to the target, and AStar returns its
// result without building a route.
constexpr UINT32 PROBE_FLAGS = PATH_AVOID_TARGET_ONLY | PATH_PROBE;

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

// Priorities go into the open list truncated and compared unsigned.
UINT32 TruncatedKey(float f)
{
    // Written as a negation so that a value that is not a number also becomes 0.
    if (!(f > 0))
        return 0;
    // The bound is the largest float below 2 to the 32nd, beyond which the conversion is
    // undefined. Capping at one below UNSET_PRIORITY keeps a real priority distinct from the unset
    // mark.
    return f >= 4294967040.0f ? UNSET_PRIORITY - 1 : static_cast<UINT32>(f);
}

// The heading from one point to another: 0 faces +z, growing toward +x.
float HeadingTo(const Vector3& from, const Vector3& to)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    float a;
    // Handles a zero dz apart from the arc tangent. Two equal points have no direction and come
    // out as a quarter turn, facing +x.
    if (dz == 0.0f)
        a = dx < 0 ? -1.570796f : 1.570796f;
    else
        a = std::atan2(dx, dz);
    return std::isfinite(a) ? a : 0.0f;
}

OctreeNeighbours* Neighbours()
{
    return gpOctree != nullptr ? gpOctree->pNeighbours : nullptr;
}

// The party navigator's position and fight radius.
bool PartyCreature(CreatureSphere* pOut)
{
    OctreeNeighbours* pN = Neighbours();
    return pN != nullptr && pN->GetPartySphere(pOut);
}

// A monster with a 3D object whose navigator is collidable.
bool MonsterCreature(INT32 iId, CreatureSphere* pOut)
{
    OctreeNeighbours* pN = Neighbours();
    return pN != nullptr && pN->GetMonsterSphere(iId, 0, pOut);
}

float LargestNavigatorRadius()
{
    OctreeNeighbours* pN = Neighbours();
    return pN != nullptr ? pN->LargestNavigatorRadius() : DEFAULT_NAVIGATOR_RADIUS;
}

void ResetPartyRadius()
{
    if (OctreeNeighbours* pN = Neighbours())
        pN->ResetPartyRadius();
}

// Appends a point (no waypoint) at index count.
void AppendPoint(Path& path, const Vector3& p)
{
    // The count is the next free index here and ends one past the new point; BuildRoute takes one
    // off when it has added the last point, so that the count then names the end.
    while (UINT32(path.usCount) + 1 >= path.usCapacity)
        path.Grow();
    path.points[path.usCount] = p;
    path.pointWaypoints[path.usCount] = 0;
    ++path.usCount;
    path.ulFlags &= ~PATH_LENGTH_CACHED;
}

// Where the search runs to: the threat in a retreat, else the route's
// current target.
Vector3 SearchGoal(const PathRequest& q, bool fFleeing)
{
    if (fFleeing)
        return q.vTarget;
    const Path& path = *q.pPath;
    if (path.IsDirect())
        return path.vFixedPoint;
    if (path.usCurrent < path.usCount && path.usCurrent < path.points.size())
        return path.points[path.usCurrent];
    return path.vEnd;
}

// The search nodes of the running search by cell key: an open-addressed
// mirror of the search map for the search's inner loop, where the chained
// map's lookups cost more than the rest of a step. The search map is still
// filled, for the route building and the displays that read it afterwards.
class SearchCellIndex
{
  public:
    // Forgets the last search's cells (only the slots it filled).
    void Clear()
    {
        // The old keys may stay in the slots, because a node of 0 marks a slot as empty whatever
        // its key says.
        for (UINT32 uiSlot : m_used)
            m_slots[uiSlot].uiNode = 0;
        m_used.clear();
    }

    // The node of a cell, 0 when the search has none.
    UINT32 Find(UINT32 key) const
    {
        // Linear probing: the walk ends at the key or at the first empty slot. That holds because
        // entries are not removed one by one, which would leave gaps in the chains.
        for (UINT32 uiSlot = SlotOf(key);; uiSlot = (uiSlot + 1) & SLOT_MASK)
        {
            const Entry& e = m_slots[uiSlot];
            if (e.uiNode == 0 || e.uiKey == key)
                return e.uiNode;
        }
    }

    void Insert(UINT32 key, UINT32 uiNode)
    {
        if (m_used.size() >= MAX_FILLED)
            return; // never reached within the node budget (see below)
        // Does not look for the key first, so the caller must have had 0 from Find; a second entry
        // for the same cell would stay hidden behind the first.
        UINT32 uiSlot = SlotOf(key);
        while (m_slots[uiSlot].uiNode != 0)
            uiSlot = (uiSlot + 1) & SLOT_MASK;
        m_slots[uiSlot] = {key, uiNode};
        m_used.push_back(uiSlot);
    }

  private:
    static constexpr UINT32 SLOT_BITS = 12;
    static constexpr UINT32 SLOT_COUNT = 1u << SLOT_BITS;
    static constexpr UINT32 SLOT_MASK = SLOT_COUNT - 1;
    static constexpr size_t MAX_FILLED = SLOT_COUNT / 2;
    // A search hands out at most its budget plus one expansion's nodes;
    // the table stays at most half full, so that probes stay short and an
    // empty slot always ends them.
    static_assert(ASTAR_NODE_BUDGET + PATH_DIRECTIONS + 1 <= MAX_FILLED);

    struct Entry
    {
        UINT32 uiKey = 0;
        UINT32 uiNode = 0; // node indices start at 1: 0 marks an empty slot
    };

    // Multiplies and keeps the top 12 bits, giving slots 0 to 4095 and scattering neighbouring
    // cells: key 1 goes to slot 2531 and key 2 to slot 966.
    static UINT32 SlotOf(UINT32 key) { return (key * 2654435761u) >> (32 - SLOT_BITS); }

    std::vector<Entry> m_slots = std::vector<Entry>(SLOT_COUNT);
    std::vector<UINT32> m_used;
};

// One table serves every Pathing object. AStar clears it at its start, so a search must not begin
// while another is running.
SearchCellIndex& SearchCells()
{
    static SearchCellIndex s_cells;
    return s_cells;
}

// One cell's step in a direction 0..7 (0 faces +z, turning toward +x).
constexpr INT32 SEARCH_STEP[PATH_DIRECTIONS][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                                   {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
} // namespace

// ---- the open list and the node pool ----

void Pathing::CreateOpenList(INT32 iCapacity)
{
    m_pOpenList.pHeap = std::make_unique<dvHeap>(iCapacity);
    m_pOpenList.ulCurrent = 0;
}

// Takes the cheapest open node as the current one, or 0 when the list is empty or not yet made,
// and then closes the given node. A node number of 0 or outside the pool is not marked.
void Pathing::CloseAndTakeNext(UINT32 ulNode)
{
    dvHeap* pHeap = m_pOpenList.pHeap.get();
    if (pHeap == nullptr || pHeap->heapsize == 0)
        m_pOpenList.ulCurrent = 0;
    else
        m_pOpenList.ulCurrent = pHeap->RemoveTop().ulItem;
    if (ulNode != 0 && ulNode < m_pSearchNodes.size())
        Node(ulNode).usFlags |= SN_CLOSED;
}

// Hands out indices from 1, as 0 stands for no node in parent links, the cell index and the best
// node. The pool grows by 50 when the index meets the capacity (index 50 of 50 makes it 100),
// which can move the nodes, so references taken earlier must not be used afterwards.
UINT32 Pathing::NewSearchNode()
{
    const UINT32 ulIndex = m_ulSearchNodesUsed + 1;
    if (ulIndex >= m_ulSearchNodeCapacity)
    {
        m_ulSearchNodeCapacity += POOL_GROWTH;
        m_pSearchNodes.resize(m_ulSearchNodeCapacity, SearchNode{});
    }
    m_ulSearchNodesUsed = ulIndex;
    SearchNode& n = Node(ulIndex);
    n = SearchNode{};
    n.usIndex = UINT16(ulIndex);
    return ulIndex;
}

// The heap stores the priority as it is at this moment, so the caller must have computed flF
// first. False means the list is full, which ends the search.
bool Pathing::PushOpen(UINT32 ulNode)
{
    dvHeap* pHeap = m_pOpenList.pHeap.get();
    if (pHeap->heapsize >= pHeap->maxheapsize)
        return false;
    pHeap->Insert({ulNode, TruncatedKey(Node(ulNode).flF)});
    return true;
}

// ---- the pieces of the search ----

UINT32 Pathing::AdmitNode(UINT32 key, INT64 level, bool fMayOpen) const
{
    // A cell can hold several nodes at different heights. The first one in the chain that passes
    // is returned as its packed value, and 0 means that none can be entered.
    const INT64 band = m_sLevelBand;
    for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0; i = m_pNodeMap.FindNext(key, i))
    {
        const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
        const INT64 d = INT64(PathNodeLevel(v)) - level;
        // The band is exclusive at both ends: a band of 3 admits level differences from -2 to 2.
        if (!(-band < d && d < band) || (v & PN_NEVER_ENTERED))
            continue;
        // A blocked node passes when it is openable and the mover may open doors; AStar then marks
        // the search node, so that BuildRoute opens what stands there.
        if (!(v & PN_BLOCKED) || (fMayOpen && (v & PN_OPENABLE)))
            return v;
    }
    return 0;
}

namespace
{
float ClearanceOf(UINT32 v)
{
    // An edge node counts as clearance 0, whatever is stored in its bits. The half step takes the
    // middle of the range: 0 gives 250 and 3 gives 1750.
    const UINT32 c = (v & PN_EDGE) ? 0 : (v & PN_CLEARANCE_MASK) >> PN_CLEARANCE_SHIFT;
    return (float(c) + 0.5f) * CLEARANCE_STEP;
}
} // namespace

// Measures the distance to the goal again, so it is needed when a node is new or has moved;
// PriorityFromH is enough when only the cost from the start has changed.
float Pathing::Priority(SearchNode& n, const Vector3& goal, float r) const
{
    n.flH = Distance(goal, n.vPosition);
    return PriorityFromH(n, r);
}

float Pathing::PriorityFromH(SearchNode& n, float r) const
{
    float f;
    // In a retreat the lowest priority is the node farthest from the threat, and the path cost
    // does not count. A distance of 3000 gives 997000, and a cell too narrow for the radius comes
    // a further 1000000 behind.
    if (m_fFleeing)
        f = RETREAT_BASE - n.flH + (r > n.flClearance ? RETREAT_BASE : 0.0f);
    else
    {
        // Weighting the distance above the cost draws the search toward the goal, at the price of
        // a shortest route. With distance 2000, cost 1000, radius 750 and clearance 250 it is 3000
        // + 1000 + 0.51 x 500 = 4255, so narrow cells are disfavoured but not shut out.
        f = GOAL_WEIGHT * n.flH + n.flG;
        if (r - n.flClearance > 0)
            f += CLEARANCE_PENALTY * (r - n.flClearance);
    }
    // Pushes cells near avoided creatures behind the ordinary ones but keeps them open, since the
    // mover may have to cross them to get away.
    if (n.usFlags & SN_AVOIDED)
        f += AVOIDED_PENALTY;
    n.flF = f;
    return f;
}

// Replaces the crowd with the ids in a cube around the centre, reaching flReach each way; without
// an octree the crowd is left empty. The party is tested apart from this list.
void Pathing::GatherCrowd(const Vector3& centre, float flReach, INT32 iMoverId)
{
    m_pulCrowdIds.clear();
    m_ulNumCrowd = 0;
    if (gpOctree == nullptr)
        return;
    const Vector3 reach(flReach, flReach, flReach);
    Vector3 low, high;
    Vector3Subtract(low, centre, reach);
    Vector3Add(high, centre, reach);
    UINT32* pIds = nullptr;
    const UINT32 n = gpOctree->GetMonstersInBox(&pIds, low, high, iMoverId);
    if (pIds != nullptr)
        m_pulCrowdIds.assign(pIds, pIds + n);
    m_ulNumCrowd = UINT32(m_pulCrowdIds.size());
}

// Tests a new node against the party and the crowd. It may shift the node's position or mark it as
// avoided, so AStar computes the priority afterwards. AStar compares the result with the plain
// numbers 0, 1 and 3, which must stay in step with the names here.
INT32 Pathing::CrowdingTest(UINT32 ulNode, float r, float n, INT32 iTargetId)
{
    constexpr INT32 FREE = 0, BLOCKED = 1, TARGET_REACHED = 3;
    if (m_fFleeing)
        n = 0;
    INT32 result = FREE;
    Vector3 dir(0, 0, 0);
    auto unitFrom = [&](const Vector3& from)
    {
        Vector3 u;
        Vector3Subtract(u, Node(ulNode).vPosition, from);
        const float len = u.Length();
        if (len > 0)
            Vector3Divide(u, u, len);
        return u;
    };
    CreatureSphere party;
    if (PartyCreature(&party))
    {
        const float d = Distance(party.vPosition, Node(ulNode).vPosition);
        // Id 0 names the party as target, and then the reach n is added to the two radii. Touching
        // the party otherwise, or in a retreat, blocks the cell.
        if (d < party.flFightRadius + r + (iTargetId == 0 ? n : 0.0f))
        {
            if (iTargetId != 0 || m_fFleeing)
                return BLOCKED;
            result = TARGET_REACHED;
            dir = unitFrom(party.vPosition);
        }
    }
    for (UINT32 id : m_pulCrowdIds)
    {
        SearchNode& node = Node(ulNode);
        const float radius = r;
        // A creature the mover already overlapped at the start does not block the cell, as the
        // mover could otherwise be walled in where it stands; the cell is marked and pays the
        // penalty instead.
        if (IsAvoided(INT32(id), &radius, node.vPosition))
        {
            node.usFlags |= SN_AVOIDED;
            continue;
        }
        CreatureSphere m;
        if (!MonsterCreature(INT32(id), &m))
            continue;
        const bool fTarget = INT32(id) == iTargetId && !m_fFleeing;
        const float d = Distance(node.vPosition, m.vPosition);
        if (!(d < m.flFightRadius + r + (fTarget ? n : 0.0f)))
            continue;
        if (fTarget)
        {
            result = TARGET_REACHED;
            dir = unitFrom(m.vPosition);
            continue;
        }
        const Vector3 away = unitFrom(m.vPosition);
        const float overlap = m.flFightRadius + r - d;
        // Once the target is in reach, a shift is allowed only roughly along the line to the
        // target, where the cosine is 0.9 or more either way, so that the node is not pushed round
        // its side.
        const bool fAligned =
            result != TARGET_REACHED || std::fabs(Vector3Dot(away, dir)) >= MOVE_ASIDE_ALIGNMENT;
        // A small overlap moves the node out to the rim instead of blocking it: with radii 500 and
        // 400 and a distance of 700 the overlap is 200, and the node goes to 900 from the
        // creature. This happens once per node, and a distance of 0 gives no direction to move in.
        if (!(node.usFlags & SN_MOVED_ASIDE) && d > 0 && overlap <= MAX_MOVE_ASIDE && fAligned)
        {
            Vector3 offset;
            Vector3Scale(offset, away, m.flFightRadius + r);
            Vector3Add(node.vPosition, m.vPosition, offset);
            node.usFlags |= SN_MOVED_ASIDE;
            continue;
        }
        return BLOCKED;
    }
    return result;
}

// ---- the avoid list ----

UINT32 Pathing::BuildAvoidList(PathRequest& q, float r)
{
    // Lists the creatures the mover overlaps at its start. The crowd gathered here is a narrow one
    // around the mover, and AStar replaces it with the wider one after this call.
    m_ulNumAvoid = 0;
    GatherCrowd(q.vPosition, LargestNavigatorRadius() + r, q.iMoverId);
    auto tooClose = [&](const CreatureSphere& s, float* pflDistance)
    {
        *pflDistance = Distance(s.vPosition, q.vPosition);
        // Half the smaller radius is allowed as ordinary contact: radii 500 and 400 count as too
        // close below 900 - 200 = 700.
        return *pflDistance < s.flFightRadius + r - 0.5f * std::min(s.flFightRadius, r);
    };
    float d = 0;
    CreatureSphere party;
    if (PartyCreature(&party) && tooClose(party, &d))
        m_Avoid[m_ulNumAvoid++] = {0, party.flFightRadius, d, party.vPosition};
    for (UINT32 id : m_pulCrowdIds)
    {
        if (m_ulNumAvoid >= MAX_AVOID)
            break;
        CreatureSphere m;
        if (MonsterCreature(INT32(id), &m) && tooClose(m, &d))
            m_Avoid[m_ulNumAvoid++] = {INT32(id), m.flFightRadius, d, m.vPosition};
    }
    return m_ulNumAvoid;
}

// Without a radius, being on the list is enough. With one, the point must be farther from the
// creature than the mover was at the start yet still within both radii: from a recorded 600 with
// radii adding up to 900, points between 600 and 900 pass. Moving outward is tolerated; moving
// closer is not.
bool Pathing::IsAvoided(INT32 iId, const float* pflRadius, const Vector3& p) const
{
    for (UINT32 i = 0; i < m_ulNumAvoid && i < MAX_AVOID; ++i)
    {
        const AvoidRecord& a = m_Avoid[i];
        if (a.iId != iId)
            continue;
        if (pflRadius == nullptr)
            return true;
        const float d = Distance(a.vPosition, p);
        if (a.flDistance < d && d < *pflRadius + a.flRadius)
            return true;
    }
    return false;
}

// ---- sight and attack positions ----

Vector3 Pathing::ShotOrigin(const Vector3& from, const Vector3& target) const
{
    // The shot offset belongs to the heading in m_flHeadingOffset, so it is turned by the
    // difference between that and the heading to the target. The origin thus lies where it would
    // if the mover stood at this point facing the target.
    const float angle = NormalizeAngle(HeadingTo(from, target)) - NormalizeAngle(m_flHeadingOffset);
    Matrix3 turn;
    turn.SetIdentity();
    turn.RotateY(angle);
    Vector3 offset, origin;
    turn.Transform(offset, m_vShotOffset);
    return Vector3Add(origin, from, offset);
}

// Traces from the shot origin to the target point raised by the aim height, and takes a result of
// 0 as a clear view. Without an octree nothing can be in the way, so the answer is true.
bool Pathing::HasSightOfTarget(const Vector3& from, const PathRequest& q) const
{
    if (gpOctree == nullptr)
        return true;
    const Vector3 origin = ShotOrigin(from, q.vTarget);
    Vector3 end(q.vTarget.x, q.vTarget.y + m_flAimHeight, q.vTarget.z);
    return gpOctree->TraceSegment(origin, end, true, -3, -3, true, false) == 0;
}

// Ids of 0 and below mean the party, which includes the -1 that ApproachSearch stores for it. When
// nothing is found the outputs keep the caller's values.
bool Pathing::TargetSphere(INT32 iTargetId, Vector3* pPosition, float* pflFightRadius) const
{
    CreatureSphere s;
    const bool fFound = iTargetId <= 0 ? PartyCreature(&s) : MonsterCreature(iTargetId, &s);
    if (fFound)
    {
        *pPosition = s.vPosition;
        *pflFightRadius = s.flFightRadius;
    }
    return fFound;
}

bool Pathing::CanAttackFrom(const Vector3& p, PathRequest& q)
{
    Vector3 target;
    float flTargetRadius = 0;
    if (!TargetSphere(m_iTargetMonster, &target, &flTargetRadius))
        return false;
    CreatureSphere mover;
    const float flMoverRadius = MonsterCreature(q.iMoverId, &mover) ? mover.flFightRadius : 0.0f;
    // The range is measured between the two rims and not below 0: centres 2000 apart with radii
    // 500 and 400 leave 1100. A mover without a sphere counts as a point.
    const float d = std::max(0.0f, Distance(p, target) - flMoverRadius - flTargetRadius);
    if (d > m_flAttackRange)
        return false;
    if (gpOctree == nullptr)
        return true;
    const Vector3 origin = ShotOrigin(p, q.vTarget);
    Vector3 end(q.vTarget.x, q.vTarget.y + m_flAimHeight, q.vTarget.z);
    const bool fSoft = d > MELEE_DISTANCE && m_iRangeCategory == RANGE_SHORT;
    const INT32 hit =
        gpOctree->TraceSegment(origin, end, true, q.iMoverId, m_iTargetMonster, true, fSoft);
    if (hit == 1)
        return false;
    // A trace result of -1 rules out the melee and short categories and leaves the others able to
    // attack; a result of 1 has already ruled out all of them.
    if (hit == -1)
        return m_iRangeCategory != RANGE_MELEE && m_iRangeCategory != RANGE_SHORT;
    return true;
}

// ---- building the route ----

bool Pathing::LineOverSearchedCells(const Vector3& a, UINT32 ulTarget, float r) const
{
    const Vector3& t = Node(ulTarget).vPosition;
    const UINT32 targetKey = KeyOf(t);
    // A cell qualifies when this search made a node for it, the crowd does not block it and its
    // clearance is above the radius. The target's own cell is exempt from this, as the walk
    // returns before testing it.
    auto qualifies = [&](UINT32 key)
    {
        const HashEntry* e = m_pSearchMap.Find(key);
        const UINT32 idx = e != nullptr ? UINT32(e->value) : 0;
        return idx != 0 && idx <= m_ulSearchNodesUsed && !(Node(idx).usFlags & SN_BLOCKED) &&
               Node(idx).flClearance > r;
    };
    if (!(m_flCellSize > 0))
        return KeyOf(a) == targetKey;
    // Every cell the line crosses, in order (heights ignored): from cell to
    // cell across whichever boundary the line meets first. Sampling one
    // point per cell would let the line cut the corner of a cell it never
    // sampled.
    const double dCell = m_flCellSize;
    // Positions are counted in cells from the grid's corner, so that cell boundaries fall on whole
    // numbers.
    const double ax = (double(a.x) - m_vMin.x) / dCell, az = (double(a.z) - m_vMin.z) / dCell;
    const double dx = (double(t.x) - m_vMin.x) / dCell - ax;
    const double dz = (double(t.z) - m_vMin.z) / dCell - az;
    // Far outside the grid there is nothing searched to cross.
    constexpr double FAR_CELLS = 1e6;
    if (!(std::fabs(ax) < FAR_CELLS && std::fabs(az) < FAR_CELLS && std::fabs(dx) < FAR_CELLS &&
          std::fabs(dz) < FAR_CELLS))
        return false;
    INT64 cx = INT64(std::floor(ax)), cz = INT64(std::floor(az));
    const INT64 stepX = dx > 0 ? 1 : -1, stepZ = dz > 0 ? 1 : -1;
    constexpr double NEVER = 1e300;
    const double deltaX = dx != 0 ? 1.0 / std::fabs(dx) : NEVER;
    const double deltaZ = dz != 0 ? 1.0 / std::fabs(dz) : NEVER;
    // The line's parameter runs from 0 to 1, and this is where it meets the first boundary in x.
    // From 2.25 with a run of 3 that is (3 - 2.25) / 3 = 0.25, with further boundaries every 1/3;
    // with a run of -3 it is (2 - 2.25) / -3, about 0.083.
    double nextX = dx != 0 ? (double(cx + (dx > 0)) - ax) / dx : NEVER;
    double nextZ = dz != 0 ? (double(cz + (dz > 0)) - az) / dz : NEVER;
    // The key of the cell the line runs through between two of its
    // parameters: that of its middle point, so that cells are named as
    // every other lookup names them.
    auto keyBetween = [&](double t0, double t1)
    {
        const double m = (t0 + std::min(t1, 1.0)) * 0.5;
        return KeyOf(Vector3(float(a.x + (t.x - a.x) * m), a.y, float(a.z + (t.z - a.z) * m)));
    };
    // Bounds the walk by the boundaries the line can cross, with a few to spare, so that rounding
    // cannot keep it going; running out counts as not clear.
    const INT64 cells = INT64(std::fabs(dx)) + INT64(std::fabs(dz)) + 4;
    double entered = 0;
    for (INT64 i = 0; i < cells && entered <= 1.0; ++i)
    {
        const double leave = std::min(nextX, nextZ);
        const UINT32 key = keyBetween(entered, leave);
        if (key == targetKey)
            return true;
        if (!qualifies(key))
            return false;
        // An exact tie means the line passes through a corner. Both side cells must qualify, or a
        // mover with some width would clip one of them; then both axes advance together.
        if (nextX == nextZ && leave < 1.0)
        {
            // Through a corner: the two cells beside it touch the line too.
            const Vector3 cornerX(float(m_vMin.x + (double(cx + stepX) + 0.5) * dCell), a.y,
                                  float(m_vMin.z + (double(cz) + 0.5) * dCell));
            const Vector3 cornerZ(float(m_vMin.x + (double(cx) + 0.5) * dCell), a.y,
                                  float(m_vMin.z + (double(cz + stepZ) + 0.5) * dCell));
            for (const Vector3& side : {cornerX, cornerZ})
                if (KeyOf(side) != targetKey && !qualifies(KeyOf(side)))
                    return false;
            cx += stepX;
            cz += stepZ;
            nextX += deltaX;
            nextZ += deltaZ;
        }
        else if (nextX < nextZ)
        {
            cx += stepX;
            nextX += deltaX;
        }
        else
        {
            cz += stepZ;
            nextZ += deltaZ;
        }
        entered = leave;
    }
    return false;
}

void Pathing::OpenDoorsAt(UINT32 ulNode, bool fQueryOnly)
{
    if (gpOctree == nullptr)
        return;
    const SearchNode& n = Node(ulNode);
    const float half = m_flCellSize / 2;
    // The box is one cell wide around the node and two cells high from its floor, so it takes in a
    // door that stands in the cell.
    const Vector3 low(n.vPosition.x - half, n.vPosition.y, n.vPosition.z - half);
    const Vector3 high(n.vPosition.x + half, n.vPosition.y + 2 * m_flCellSize,
                       n.vPosition.z + half);
    UINT32* pIds = nullptr;
    const UINT32 count = gpOctree->GetObjectsInBox(&pIds, low, high, OCT_OBJECT_PROP, -1);
    // The ids are copied: opening a door may run queries of its own.
    std::vector<UINT32> props(pIds, pIds + (pIds != nullptr ? count : 0));
    for (UINT32 id : props)
    {
        Prop* pProp = id < gpOctree->m_ppProps.size() ? gpOctree->m_ppProps[id] : nullptr;
        if (pProp != nullptr)
            GetLevelServices().PropOpenForMover(pProp, n.usCellX, n.usCellZ, true);
        if (fQueryOnly)
            break;
    }
}

void Pathing::RegisterDestination(PathRequest& q, const Vector3& p)
{
    q.pPath->ulFlags |= PATH_DESTINATION_SET;
    q.pPath->vDestination = p;
    if (gpOctree != nullptr)
        gpOctree->UpdateObjectCell(q.iMoverId, p);
}

// Ends a search without a walk: the destination, the route's last point and its end are all put at
// the mover's position, and the result is written into the route's flags as well as returned.
INT16 Pathing::StayAtStart(PathRequest& q, INT16 sResult)
{
    Path& path = *q.pPath;
    const Vector3 start = q.vPosition;
    RegisterDestination(q, start);
    if (path.usCount < path.points.size())
        path.points[path.usCount] = start;
    path.vEnd = start;
    ResetPartyRadius();
    path.ulFlags = (path.ulFlags & ~PATH_RESULT_MASK) | UINT32(sResult);
    if (m_fPathNodeDisplay)
        BuildFloodMesh();
    return sResult;
}

void Pathing::TrimRouteEnd(PathRequest& q, float r, float n)
{
    Vector3 target;
    float flFightRadius = 0;
    if (!TargetSphere(q.iTargetId, &target, &flFightRadius))
        return;
    Path& path = *q.pPath;
    const float R = flFightRadius + r;
    Vector3 e = path.points[path.usCount];
    const float d = Distance(e, target);
    const float gap = d - R;
    // Trims when the end lies outside the reach by less than half a cell. With radii adding up to
    // 900, reach 200, cell 1000 and a distance of 1400, the gap of 500 lies between 200 and 700,
    // and the end moves in to 0.99 x 1100 = 1089 from the target, just inside the reach.
    if (!(n < gap && gap < n + m_flCellSize / 2) || d == 0)
        return;
    Vector3 offset;
    Vector3Subtract(offset, e, target);
    Vector3Scale(offset, offset, TRIM_SCALE * (R + n) / d);
    Vector3Add(e, target, offset);
    path.points[path.usCount] = path.vEnd = e;
    if (!(path.ulFlags & PATH_QUERY_ONLY))
        RegisterDestination(q, e);
}

// Turns the finished search into route points in two passes: back from the best node to mark the
// route and look for sight of the target, then forward to keep the corners. It reads m_ulBestNode
// and must run before another search reuses the nodes.
INT16 Pathing::BuildRoute(PathRequest& q, float r, float n, INT16 sResult)
{
    Path& path = *q.pPath;
    const float maxLen = q.flMoveAllowance - q.flMoved;
    constexpr UINT32 START = 1;

    // Back from the best node: mark the route, turn the links round so that
    // each node names its successor, and find the first node (from the end)
    // that sees the target.
    UINT32 cut = 0, next = 0;
    // A retreat needs no sight of the threat, so it counts as found from the start and no cut is
    // made.
    bool fSightFound = m_fFleeing != 0;
    for (UINT32 k = m_ulBestNode, guard = 0; k != 0 && guard <= m_ulSearchNodesUsed; ++guard)
    {
        SearchNode& node = Node(k);
        node.usFlags |= SN_ON_ROUTE;
        if (!fSightFound && k != START)
        {
            if (HasSightOfTarget(node.vPosition, q))
            {
                cut = k;
                fSightFound = true;
            }
            else
                node.usFlags |= SN_NO_SIGHT;
        }
        const UINT32 parent = node.usParent;
        // From here on usParent names the next node toward the goal and no longer the one before
        // it. The forward pass below depends on that, and the guard ends either walk if the links
        // should form a ring.
        node.usParent = UINT16(next);
        next = k;
        k = parent;
    }
    if (!fSightFound)
    {
        // When no later node sees the target but the start does, walking would lose the view, so
        // the mover stays. When the start does not see it either, cut remains 0 and the whole
        // route is walked.
        if (HasSightOfTarget(Node(START).vPosition, q))
            return StayAtStart(q, ASTAR_NO_ROUTE);
        Node(START).usFlags |= SN_NO_SIGHT;
    }

    // Forward from the start, keeping a corner wherever the straight line
    // from the last kept point leaves the searched cells.
    path.usCount = 1;
    UINT32 lastKept = START, previous = START, last = START;
    for (UINT32 k = Node(START).usParent, guard = 0; k != 0 && guard <= m_ulSearchNodesUsed;
         ++guard)
    {
        last = k;
        if (Node(k).usFlags & SN_ENTERED_BLOCKED)
            OpenDoorsAt(k, (path.ulFlags & PATH_QUERY_ONLY) != 0);
        // When the straight line to this node fails, the node before it becomes a corner, as the
        // line to that one still held. Nodes in between are dropped, which removes the zigzag of
        // cell steps.
        if (!LineOverSearchedCells(Node(lastKept).vPosition, k, r))
        {
            AppendPoint(path, Node(previous).vPosition);
            lastKept = previous;
        }
        previous = k;
        bool fStop = false;
        if (m_fApproach)
        {
            // In an approach the walk ends at the first node from which the target can be
            // attacked, and the result becomes reached even if the search itself stopped short.
            // Nodes without sight skip the costlier attack test.
            if (Node(k).usFlags & SN_NO_SIGHT)
                Node(k).usFlags |= SN_NOT_ATTACK_POSITION;
            else if (CanAttackFrom(Node(k).vPosition, q))
            {
                m_ulBestNode = k;
                sResult = ASTAR_REACHED;
                fStop = true;
            }
            else
                Node(k).usFlags |= SN_NOT_ATTACK_POSITION;
        }
        const UINT32 successor = Node(k).usParent;
        // Stops at the node nearest the goal that sees the target, or at the last one whose
        // successor would exceed the movement left. With 5000 left and lengths of 4000 and 5415,
        // the route ends at 4000.
        if (k == cut || (successor != 0 && Node(successor).flLength > maxLen))
        {
            m_ulBestNode = k;
            fStop = true;
        }
        if (fStop)
            break;
        k = successor;
    }
    AppendPoint(path, Node(last).vPosition);
    // With one corner the appended points are 1 and 2 and the count stands at 3; taking one off
    // makes it the index of the last point, which the lines below read.
    if (path.usCount > 1)
        --path.usCount;
    path.vEnd = path.points[path.usCount];

    if (!(path.ulFlags & PATH_QUERY_ONLY))
        RegisterDestination(q, Node(m_ulBestNode).vPosition);
    // Comes after the destination is registered, since a trimmed end registers its own in place of
    // the node's.
    if (q.iTargetId >= 0 && !m_fFleeing)
        TrimRouteEnd(q, r, n);
    path.ulFlags = (path.ulFlags & ~PATH_RESULT_MASK) | UINT32(sResult);
    ResetPartyRadius();
    // The route's nodes show on the path-node display.
    if (m_fPathNodeDisplay)
        BuildFloodMesh();
    return sResult;
}

// ---- the search ----

INT16 Pathing::AStar(PathRequest& q, float r, float n)
{
    if (q.pPath == nullptr)
        return ASTAR_NO_ROUTE;
    Path& path = *q.pPath;

    // Set-up.
    if (!m_fApproach)
    {
        m_vShotOffset = {0, DEFAULT_AIM_HEIGHT, 0};
        m_iRangeCategory = 0;
        m_flAimHeight = DEFAULT_AIM_HEIGHT;
    }
    // Every node is zeroed as it is handed out (NewSearchNode).
    m_ulSearchNodesUsed = 0;
    m_ulBestNode = 0;
    m_ulBestPriority = UNSET_PRIORITY;
    // The list is kept from search to search and made again only when missing or too small; the
    // reference to it must be taken after this.
    if (!m_pOpenList.pHeap || m_pOpenList.pHeap->maxheapsize < OPEN_LIST_CAPACITY)
        CreateOpenList(OPEN_LIST_CAPACITY);
    dvHeap& open = *m_pOpenList.pHeap;
    open.heapsize = 0;
    path.ulFlags &= ~(PATH_RESULT_MASK | PATH_DESTINATION_SET);
    // One search node per cell: the map's bucket count orders nothing, so
    // its storage is kept from search to search.
    m_pSearchMap.Clear();
    SearchCellIndex& cells = SearchCells();
    cells.Clear();
    const bool fMayOpen = (q.ulLinkMask & LINK_THROUGH_DOOR) != 0;
    const Vector3 start = q.vPosition;
    const Vector3 goal = SearchGoal(q, m_fFleeing != 0);
    const float maxLen = q.flMoveAllowance - q.flMoved;
    const float cell = m_flCellSize;

    // Who may crowd the route.
    if (path.ulFlags & PATH_AVOID_TARGET_ONLY)
    {
        // The crowd is the target alone, if it is a monster, and no creature is on the avoid list.
        // The party is still tested, as CrowdingTest asks for it separately.
        m_ulNumAvoid = 0;
        m_pulCrowdIds.clear();
        if (q.iTargetId >= 1)
            m_pulCrowdIds.push_back(UINT32(q.iTargetId));
        m_ulNumCrowd = UINT32(m_pulCrowdIds.size());
    }
    else
    {
        // Must come before the crowd is gathered for the route, because it fills the same list
        // with the mover's near surroundings.
        BuildAvoidList(q, r);
        // Covers the longer of the way to the goal and the movement left, plus the largest
        // creature and the mover, so that creatures whose rim alone touches the area are found.
        const float reach = std::max(Distance(goal, start), maxLen) + LargestNavigatorRadius() + r;
        GatherCrowd(start, reach, q.iMoverId);
    }

    // The start node, at the start point itself.
    const UINT32 startIndex = NewSearchNode();
    {
        SearchNode& s = Node(startIndex);
        s.usCellX = UINT16(CellColumn(start.x));
        s.usCellZ = UINT16(CellRow(start.z));
        s.usLevel = UINT16(LevelOf(start.y));
        s.vPosition = start;
        // The start may be a blocked but openable cell whatever the mover's mask says, as the
        // mover is already standing there. Without any node it gets its own radius as clearance
        // and so pays no penalty.
        const UINT32 v = AdmitNode(KeyOf(start), s.usLevel, true);
        s.flClearance = v != 0 ? ClearanceOf(v) : r;
        m_pSearchMap.Insert(KeyOf(start), HashValue(startIndex));
        cells.Insert(KeyOf(start), startIndex);
        // The start's priority is the mark to beat while m_ulBestNode stays 0: if no node does
        // better and none arrives, there is nowhere worth walking to.
        m_ulBestPriority = TruncatedKey(Priority(s, goal, r));
    }
    PushOpen(startIndex);
    m_pOpenList.ulCurrent = startIndex;

    // A retreat has arrived once it is farther than n from the threat. Otherwise either limit will
    // do: with a cell of 1000 and a reach of 500, anything below 1415 counts.
    auto arrived = [&](float toGoal)
    { return m_fFleeing ? toGoal > n : (toGoal < cell * DIAGONAL_COST || toGoal < n); };
    bool fEnded = false, fOpenFull = false;
    INT16 sResult = ASTAR_NO_ROUTE;
    UINT32 current = startIndex;
    // The budget is checked between expansions, so the last one can exceed it by up to its eight
    // new nodes; the cell index leaves room for them.
    while (current != 0 && !fEnded && m_ulSearchNodesUsed < ASTAR_NODE_BUDGET)
    {
        // A copy: new nodes may move the pool.
        const SearchNode c = Node(current);
        for (INT32 d = 0; d < INT32(PATH_DIRECTIONS) && !fEnded; ++d)
        {
            const UINT32 cx = UINT32(INT32(c.usCellX) + SEARCH_STEP[d][0]);
            const UINT32 cz = UINT32(INT32(c.usCellZ) + SEARCH_STEP[d][1]);
            const UINT32 key = PathNodeKey(cx, cz);
            const float s = (d & 1) ? cell * DIAGONAL_COST : cell;
            const float length = c.flLength + s;
            float g = c.flG + s;

            // A cell seen before gets no second node. If this way in is cheaper, its cost and
            // parent are replaced; blocked cells stay blocked.
            if (const UINT32 z = cells.Find(key); z != 0)
            {
                SearchNode& Z = Node(z);
                if (Z.usFlags & SN_BLOCKED)
                    continue;
                // A change of level costs 1.5 times its height on top of the step: a straight step
                // of 1000 over two levels of 100 costs 1300. The plain length used for the
                // movement allowance leaves this out.
                const float g2 = g + float(std::abs(INT32(c.usLevel) - INT32(Z.usLevel))) *
                                         m_flLevelHeight * LEVEL_CHANGE_COST;
                if (g2 < Z.flG)
                {
                    Z.flG = g2;
                    // Its position, and so its distance to the goal, stay.
                    PriorityFromH(Z, r);
                    Z.flLength = length;
                    Z.usParent = UINT16(current);
                    // A closed node has left the list and must be pushed again for its neighbours
                    // to profit from the cheaper way. One still open is not pushed twice and keeps
                    // its place there.
                    if (Z.usFlags & SN_CLOSED)
                    {
                        Z.usFlags &= UINT16(~SN_CLOSED);
                        if (!PushOpen(z))
                            fEnded = fOpenFull = true;
                    }
                }
                continue;
            }

            const UINT32 v = AdmitNode(key, c.usLevel, fMayOpen);
            if (v == 0)
                continue;
            const UINT32 level = PathNodeLevel(v);
            g += float(std::abs(INT32(level) - INT32(c.usLevel))) * m_flLevelHeight *
                 LEVEL_CHANGE_COST;

            const UINT32 ni = NewSearchNode();
            m_pSearchMap.Insert(key, HashValue(ni));
            cells.Insert(key, ni);
            SearchNode& N = Node(ni);
            N.usFlags = (v & PN_BLOCKED) ? SN_ENTERED_BLOCKED : 0;
            N.usCellX = UINT16(cx);
            N.usCellZ = UINT16(cz);
            N.usLevel = UINT16(level);
            N.usParent = UINT16(current);
            N.flG = g;
            N.flLength = length;
            N.flClearance = ClearanceOf(v);
            N.vPosition = NodePosition(cx, cz, level);

            // Goes before the priority, which depends on the position and the avoided mark that
            // this test may change.
            const INT32 crowd = CrowdingTest(ni, r, n, q.iTargetId);
            Priority(N, goal, r);
            if (crowd == 1)
            {
                // The blocked node stays in the map, so that the cell is not tested again from its
                // other neighbours and straight lines do not cross it.
                N.usFlags |= SN_BLOCKED;
                continue;
            }
            if (crowd == 3)
            {
                // Coming within reach of the target creature ends the search at this node, without
                // comparing its priority with the best so far.
                fEnded = true;
                sResult = ASTAR_REACHED;
                m_ulBestNode = ni;
                break;
            }
            // The priority measured the straight distance to the goal.
            if (arrived(N.flH))
            {
                // The node that arrived ends the route, whatever its
                // priority, unless the best node (or the start) has
                // arrived already: a cheaper node short of an obstacle
                // would send the mover away from a goal the search reached.
                fEnded = true;
                sResult = ASTAR_REACHED;
                const Vector3& best = Node(m_ulBestNode != 0 ? m_ulBestNode : startIndex).vPosition;
                if (!arrived(Distance(goal, best)))
                {
                    m_ulBestNode = ni;
                    m_ulBestPriority = TruncatedKey(N.flF);
                }
            }
            else if (crowd == 0 && TruncatedKey(N.flF) < m_ulBestPriority)
            {
                m_ulBestNode = ni;
                m_ulBestPriority = TruncatedKey(N.flF);
            }
            if (!PushOpen(ni))
                fEnded = fOpenFull = true;
        }
        const UINT32 expanded = current;
        // The next node is taken before the expanded one is closed; 0, from an empty list or a
        // finished search, ends the loop.
        current = fEnded || open.heapsize == 0 ? 0 : open.RemoveTop().ulItem;
        m_pOpenList.ulCurrent = current;
        Node(expanded).usFlags |= SN_CLOSED;
        if (current > m_ulSearchNodesUsed)
        {
            srAssertFail("(ulBestNode <= m_ulSearchNodesUsed)", __FILE__, __LINE__,
                         FormatString("A*, Invalid node index %d from Queue", INT32(current)));
            current = 0;
        }
    }

    if (path.ulFlags & PATH_PROBE)
    {
        // A probe reports its own result only if the search came to an end by arriving; an empty
        // list, a spent budget or a full list all read as out of reach. No route is built and the
        // mover's destination is not registered.
        const INT16 sProbe = fEnded && !fOpenFull ? sResult : ASTAR_OUT_OF_REACH;
        path.ulFlags = (path.ulFlags & ~PATH_RESULT_MASK) | UINT32(sProbe);
        return sProbe;
    }
    // A spent budget outweighs an arrival in the same expansion. The route to the best node is
    // still built, so the mover gets as near as the search came.
    const bool fBudgetSpent = m_ulSearchNodesUsed >= ASTAR_NODE_BUDGET;
    if (m_ulBestNode == 0)
        // Without a node to walk to the mover stays; a goal reached at the
        // start is still reported as reached.
        return StayAtStart(q, fEnded && !fOpenFull && !fBudgetSpent ? sResult : ASTAR_NO_ROUTE);
    if (fBudgetSpent)
    {
        DEBUG_MSG(FormatString("Monster ID %d: %d nodes were searched, target position was not "
                               "reached.",
                               INT32(q.iMoverId), INT32(ASTAR_NODE_BUDGET)));
        sResult = ASTAR_OUT_OF_REACH;
    }
    else if (!fEnded || fOpenFull)
        sResult = ASTAR_OUT_OF_REACH;
    return BuildRoute(q, r, n, sResult);
}

// Runs the same search with the threat as the point to get away from and flDistance as the
// distance to gain. The request's target is overwritten with the threat and stays so; the flag is
// cleared for later searches.
INT16 Pathing::RetreatSearch(PathRequest& q, const Vector3& threat, float r, float flDistance)
{
    m_fFleeing = 1;
    q.vTarget = threat;
    const INT16 result = AStar(q, r, flDistance);
    m_fFleeing = 0;
    return result;
}

// Finds a route to a place from which the target can be attacked. The shot values are stored in
// members because BuildRoute and its sight and attack tests read them there, and the approach flag
// keeps AStar from replacing them with defaults.
INT16 Pathing::ApproachSearch(PathRequest& q, INT32 iTargetMonster, float r, float flReach,
                              float flRange, float flOffsetX, float flOffsetY, float flOffsetZ,
                              INT32 iRangeCategory, float flAimHeight, float flHeadingOffset,
                              bool* pfReachable)
{
    m_flAttackRange = flRange;
    m_vShotOffset = {flOffsetX, flOffsetY, flOffsetZ};
    m_iRangeCategory = iRangeCategory;
    m_flAimHeight = flAimHeight;
    m_flHeadingOffset = flHeadingOffset;
    m_iTargetMonster = iTargetMonster == 0 ? -1 : iTargetMonster;
    m_fApproach = 1;
    struct ClearApproach
    {
        UINT8& flag;
        // Clears the flag on every way out, so that a later plain search sets its own shot values
        // and does not stop at attack positions.
        ~ClearApproach() { flag = 0; }
    } clear{m_fApproach};

    // Done first, since the distances, the sight lines and the search all use the corrected target
    // point.
    if (gpOctree != nullptr)
        gpOctree->SnapPointToFloorFromAbove(q.vTarget, true);
    if (q.pPath == nullptr || !(q.pPath->ulFlags & PATH_NODE_PLANNED))
        return ASTAR_NO_ROUTE;
    Path& path = *q.pPath;
    Vector3 target;
    float flTargetRadius = 0;
    if (!TargetSphere(m_iTargetMonster, &target, &flTargetRadius))
        flTargetRadius = 0;
    const float gap = HorizontalDistance(q.vTarget, q.vPosition) - r - flTargetRadius;
    // A mover already close enough and able to attack gets a route onto its own position. The
    // reachable flag is false here although the target is in range, so callers must not read it as
    // out of reach.
    if (gap <= flReach && CanAttackFrom(q.vPosition, q))
    {
        path.SetSingleTarget(q.vPosition, q.vPosition);
        if (pfReachable != nullptr)
            *pfReachable = false;
        return ASTAR_NO_ROUTE;
    }
    path.SetSingleTarget(q.vPosition, q.vTarget);
    path.flArrivalDistance = flReach;
    if (pfReachable != nullptr)
    {
        // The trial run asks whether the target could be reached if no other monsters stood in the
        // way. The route is then set up afresh, so that the real search below begins from a clean
        // state with the whole crowd counted.
        path.ulFlags |= PROBE_FLAGS;
        *pfReachable = AStar(q, r, flReach) == ASTAR_REACHED;
        path.ulFlags &= ~PROBE_FLAGS;
        path.SetSingleTarget(q.vPosition, q.vTarget);
        path.flArrivalDistance = flReach;
    }
    return AStar(q, r, flReach);
}
