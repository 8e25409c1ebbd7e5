// The searches among creatures and walls: monsters and the party crowd the
// route, the avoid list, attack positions with their sight and range, the
// approach search, doors opened on the route and the destination the
// octree records. The collision world is the shared test level: a floor at
// height 0 over 0..5000 on x and z and a wall at x = 2500 (0..1500 high).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "QueryWorld.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "platform/FileManager.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/OctreeNeighbours.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
constexpr float OCT_CELL = 1000.0f;
constexpr float CELL = 250.0f;
constexpr UINT32 OPEN = 3u << PN_CLEARANCE_SHIFT;
constexpr INT32 MOVER = 9;

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + dx * t - p.x, ez = a.z + dz * t - p.z;
    return std::sqrt(ex * ex + ez * ez);
}

Vector3 Centre(UINT32 cx, UINT32 cz)
{
    return {(float(cx) + 0.5f) * CELL, 0, (float(cz) + 0.5f) * CELL};
}

class Creatures : public OctreeNeighbours
{
  public:
    std::map<INT32, CreatureSphere> monsters;
    bool fParty = false;
    CreatureSphere party = {};
    UINT32 resets = 0;

    bool GetMonsterSphere(INT32 id, UINT32, CreatureSphere* pOut) override
    {
        auto it = monsters.find(id);
        if (it == monsters.end())
            return false;
        *pOut = it->second;
        return true;
    }
    bool GetPartySphere(CreatureSphere* pOut) override
    {
        *pOut = party;
        return fParty;
    }
    float LargestNavigatorRadius() override { return 500.0f; }
    bool BuildAvoidList(INT32) override { return false; }
    bool IsAvoided(INT32) override { return false; }
    void ResetPartyRadius() override { ++resets; }
    bool HasPathPlanner() override { return true; }
    bool FindNode(const Vector3&) override { return true; }
    bool HasClearance(const Vector3&, float) override { return true; }
    bool CanWalk(const Vector3&, const Vector3&) override { return true; }
    Vector3 GetGroundNormal(const Vector3&) override { return {0, 1, 0}; }
    float RangeDistance(INT32) override { return 1000.0f; }
    bool IsPointInTriggerRing(const Vector3&) override { return false; }
};

class WorldSearch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.WriteFile("level.kgd", fixtures::KgdBytes());
        m_pGD = ReadGameData("level.kgd", true);
        ASSERT_TRUE(m_pGD);
        m_pGD->CompileGameData();
        m_world = worldtest::BuildQueryWorld(m_pGD.get(), OCT_CELL, 4);
        oct().pNeighbours = &creatures;
        grid.Init(0, CELL, 300, 0, 0, 0, 5000, 65534, 5000, "levels/test");
        for (UINT32 cx = 0; cx < 20; ++cx)
            for (UINT32 cz = 0; cz < 20; ++cz)
                grid.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
        q.iMoverId = MOVER;
        q.flMoveAllowance = 1e6f;
        creatures.monsters[MOVER] = Sphere({0, 0, 0}, 150);
    }
    void TearDown() override
    {
        gpOctree = nullptr;
        SetGameDirectory("");
    }
    Octree& oct() { return *m_world.pOctree; }
    static CreatureSphere Sphere(const Vector3& at, float flRadius)
    {
        return {{at.x, at.y + 500, at.z}, flRadius, at, flRadius};
    }
    void PlaceMonster(INT32 id, const Vector3& at, float flRadius)
    {
        creatures.monsters[id] = Sphere(at, flRadius);
        const INT32 c[3] = {INT32((at.x - oct().vOrigin.x) / OCT_CELL),
                            INT32((at.y - oct().vOrigin.y) / OCT_CELL),
                            INT32((at.z - oct().vOrigin.z) / OCT_CELL)};
        oct().pObjectMap->Move(OCT_OBJECT_MONSTER, UINT32(id) + 1, MakeCellKey(c[0], c[1], c[2]));
    }
    void PlaceParty(const Vector3& at, float flRadius)
    {
        creatures.fParty = true;
        creatures.party = Sphere(at, flRadius);
    }
    INT16 Plan(const Vector3& from, const Vector3& to, float radius = 100, float reach = 0)
    {
        q.vPosition = from;
        q.vTarget = to;
        q.pPath->SetSingleTarget(from, to);
        return grid.AStar(q, radius, reach);
    }
    Path& path() { return *q.pPath; }
    float ClosestLegDistance(const Vector3& p)
    {
        float best = 1e9f;
        for (UINT32 i = 0; i < path().usCount; ++i)
            best = std::min(best, DistanceToSegment(p, path().points[i], path().points[i + 1]));
        return best;
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_world;
    Creatures creatures;
    Pathing grid;
    PathRequest q;
};
} // namespace

TEST_F(WorldSearch, MonsterOnTheWayIsWalkedRound)
{
    const Vector3 monster = Centre(14, 10);
    PlaceMonster(3, monster, 300);
    EXPECT_EQ(Plan(Centre(14, 2), Centre(14, 18)), ASTAR_REACHED);
    EXPECT_GT(ClosestLegDistance(monster), 300.0f);
    for (UINT32 i = 1; i <= path().usCount; ++i)
        EXPECT_GE(Distance(path().points[i], monster), 400.0f - 1) << i;
    // Some node near it was blocked, some was moved aside by at most 250.
    bool fBlocked = false, fMoved = false;
    for (UINT32 i = 1; i <= grid.m_ulSearchNodesUsed; ++i)
    {
        const SearchNode& n = grid.Node(i);
        fBlocked |= (n.usFlags & SN_BLOCKED) != 0;
        if (n.usFlags & SN_MOVED_ASIDE)
        {
            fMoved = true;
            const Vector3 centre = grid.NodePosition(n.usCellX, n.usCellZ, n.usLevel);
            EXPECT_LE(Distance(centre, n.vPosition), 250.0f + 0.01f);
            EXPECT_NEAR(Distance(n.vPosition, monster), 400.0f, 0.5f);
        }
    }
    EXPECT_TRUE(fBlocked);
    EXPECT_TRUE(fMoved);
    EXPECT_EQ(creatures.resets, 1u);
}

TEST_F(WorldSearch, TargetMonsterIsReachedWithinItsRadiusAndTheEndTrimmed)
{
    const Vector3 monster = Centre(14, 15);
    PlaceMonster(3, monster, 300);
    q.iTargetId = 3;
    EXPECT_EQ(Plan(Centre(14, 2), monster, 100, 50), ASTAR_REACHED);
    // Reached when a node within 300 + 100 + 50 was made; the end is then
    // pulled in to 0.99 x (R + n) when it lies less than half a cell beyond.
    const float d = Distance(path().vEnd, monster);
    EXPECT_LT(d, 450.0f + CELL / 2);
    EXPECT_TRUE(std::fabs(d - 0.99f * 450.0f) < 0.5f || d <= 450.0f) << d;
    EXPECT_EQ(path().vDestination.x, path().vEnd.x);
    // The octree records the mover at its destination.
    UINT32* pIds = nullptr;
    const Vector3 lo(path().vEnd.x - 1, -1, path().vEnd.z - 1);
    const Vector3 hi(path().vEnd.x + 1, 1, path().vEnd.z + 1);
    const UINT32 n = oct().GetObjectsInBox(&pIds, lo, hi, OCT_OBJECT_MOVING, -1);
    EXPECT_TRUE(std::find(pIds, pIds + n, UINT32(MOVER)) != pIds + n);
}

TEST_F(WorldSearch, PartyBlocksUnlessItIsTheTarget)
{
    const Vector3 party = Centre(14, 10);
    PlaceParty(party, 300);
    // In the way of a route to elsewhere: walked round.
    EXPECT_EQ(Plan(Centre(14, 2), Centre(14, 18)), ASTAR_REACHED);
    EXPECT_GT(ClosestLegDistance(party), 300.0f);
    // The target: the first node within its radius ends the search.
    q.iTargetId = 0;
    EXPECT_EQ(Plan(Centre(14, 2), party), ASTAR_REACHED);
    EXPECT_LT(Distance(path().vEnd, party), 400.0f + CELL / 2);
    // A retreat never walks into it.
    q.iTargetId = -1;
    q.vPosition = Centre(14, 8);
    path().SetSingleTarget(q.vPosition, q.vPosition);
    EXPECT_EQ(grid.RetreatSearch(q, Centre(14, 5), 100, 1500), ASTAR_REACHED);
    EXPECT_GT(ClosestLegDistance(party), 300.0f);
}

TEST_F(WorldSearch, AvoidListHoldsTheCreaturesTheMoverStandsIn)
{
    const Vector3 start = Centre(10, 10);
    q.vPosition = start;
    PlaceParty({start.x + 300, 0, start.z}, 300);
    // Within r + radius - half the smaller: 100 + 300 - 50 = 350.
    for (INT32 id = 1; id <= 6; ++id)
        PlaceMonster(id, {start.x, 0, start.z + 100 + 10 * float(id)}, 300);
    PlaceMonster(7, {start.x, 0, start.z - 360}, 300); // just outside
    EXPECT_EQ(grid.BuildAvoidList(q, 100), MAX_AVOID);
    EXPECT_EQ(grid.m_Avoid[0].iId, 0);
    EXPECT_NEAR(grid.m_Avoid[0].flDistance, 300.0f, 0.01f);
    for (UINT32 i = 1; i < MAX_AVOID; ++i)
        EXPECT_NE(grid.m_Avoid[i].iId, 7);

    const INT32 id = grid.m_Avoid[1].iId;
    const Vector3 m = grid.m_Avoid[1].vPosition;
    const float r = 100;
    struct Case
    {
        float dz; // from the monster, away from the start
        bool avoided;
    };
    const float startGap = grid.m_Avoid[1].flDistance;
    const Case cases[] = {{startGap - 5, false}, {startGap + 5, true}, {399, true}, {401, false}};
    for (const Case& c : cases)
        EXPECT_EQ(grid.IsAvoided(id, &r, {m.x, 0, m.z - c.dz}), c.avoided) << c.dz;
    EXPECT_TRUE(grid.IsAvoided(id, nullptr, {0, 0, 0}));
    EXPECT_FALSE(grid.IsAvoided(7, nullptr, {0, 0, 0}));
}

TEST_F(WorldSearch, MoverStartingInsideAMonsterGetsAwayAtACost)
{
    const Vector3 start = Centre(10, 10);
    PlaceMonster(3, {start.x, 0, start.z + 150}, 300);
    EXPECT_EQ(Plan(start, Centre(10, 2)), ASTAR_REACHED);
    // Nodes farther from the monster than the start but still within
    // reach of it were avoided, not blocked.
    bool fAvoided = false;
    for (UINT32 i = 1; i <= grid.m_ulSearchNodesUsed; ++i)
        fAvoided |= (grid.Node(i).usFlags & SN_AVOIDED) != 0;
    EXPECT_TRUE(fAvoided);
    EXPECT_LT(path().vEnd.z, start.z);
}

TEST_F(WorldSearch, AttackPositionNeedsRangeAndAClearShot)
{
    const Vector3 party = {1000, 0, 1000};
    PlaceParty(party, 200);
    struct Case
    {
        Vector3 from;
        INT32 category;
        float range;
        bool attack;
    };
    // The mover's radius 150 and the party's 200 come off the distance.
    const Case cases[] = {
        {{1000, 0, 1800}, 0, 500, true},  // 800 - 350 = 450
        {{1000, 0, 1900}, 0, 500, false}, // 550 beyond the range
        {{1000, 0, 1000}, 0, 0, true},    // inside: 0, not negative
    };
    for (const Case& c : cases)
    {
        q.vTarget = party;
        grid.ApproachSearch(q, 0, 100, 0, c.range, 0, 500, 0, c.category, 500, 0, nullptr);
        EXPECT_EQ(grid.CanAttackFrom(c.from, q), c.attack) << c.from.x << " " << c.from.z;
    }
    // The wall between (its face toward the shooter).
    PlaceParty({3000, 0, 1000}, 200);
    q.vTarget = {3000, 0, 1000};
    grid.ApproachSearch(q, 0, 100, 0, 1500, 0, 500, 0, 2, 500, 0, nullptr);
    EXPECT_FALSE(grid.CanAttackFrom({2000, 0, 1000}, q));
    EXPECT_TRUE(grid.CanAttackFrom({2600, 0, 1000}, q));
    PlaceParty(party, 200);
    // A monster on the line of fire: melee and short range fail, others pass.
    PlaceMonster(4, {1000, 0, 1800}, 100);
    for (INT32 category : {0, 1, 2})
    {
        q.vTarget = party;
        grid.ApproachSearch(q, 0, 100, 0, 3000, 0, 500, 0, category, 500, 0, nullptr);
        EXPECT_EQ(grid.CanAttackFrom({1000, 0, 2400}, q), category == 2) << category;
    }
}

TEST_F(WorldSearch, ApproachStopsAtTheFirstAttackPosition)
{
    const Vector3 party = Centre(14, 16);
    PlaceParty(party, 200);
    const Vector3 start = Centre(14, 2);
    q.vPosition = start;
    q.vTarget = party;
    q.iTargetId = 0;
    path().ulFlags |= PATH_NODE_PLANNED;
    bool fReachable = false;
    EXPECT_EQ(grid.ApproachSearch(q, 0, 100, 0, 1000, 0, 500, 0, 2, 500, 0, &fReachable),
              ASTAR_REACHED);
    EXPECT_TRUE(fReachable);
    EXPECT_EQ(grid.m_fApproach, 0);
    EXPECT_FALSE(path().ulFlags & (PATH_PROBE | PATH_AVOID_TARGET_ONLY));
    // The end is an attack position, near the range's edge (not next to
    // the party): 1000 + 150 + 200 away at most.
    EXPECT_LE(Distance(path().vEnd, party), 1350.0f + 1);
    EXPECT_GT(Distance(path().vEnd, party), 1350.0f - 2 * CELL);
    EXPECT_TRUE(grid.CanAttackFrom(path().vEnd, q));

    // Already in range: no route, and not reported reachable.
    q.vPosition = path().vEnd;
    fReachable = true;
    EXPECT_EQ(grid.ApproachSearch(q, 0, 100, 2000, 1000, 0, 500, 0, 2, 500, 0, &fReachable),
              ASTAR_NO_ROUTE);
    EXPECT_FALSE(fReachable);
    EXPECT_EQ(path().vEnd.x, q.vPosition.x);
    EXPECT_EQ(path().vEnd.z, q.vPosition.z);

    // Without path-node planning there is no search.
    path().ulFlags &= ~PATH_NODE_PLANNED;
    q.vPosition = start;
    EXPECT_EQ(grid.ApproachSearch(q, 0, 100, 0, 1000, 0, 500, 0, 2, 500, 0, &fReachable),
              ASTAR_NO_ROUTE);
    EXPECT_EQ(grid.m_fApproach, 0);
}

TEST_F(WorldSearch, RouteEndsAtTheLastNodeThatSeesTheTarget)
{
    // The wall (1500 high) faces -x: from x < 2500 no node sees past it.
    // Every node of the route lies behind it, the start does see the
    // target point: the mover stays.
    const Vector3 start = Centre(10, 2); // x 2625
    q.vPosition = start;
    q.vTarget = {3000, 0, 625};
    path().SetSingleTarget(start, Centre(3, 2));
    EXPECT_EQ(grid.AStar(q, 100, 0), ASTAR_NO_ROUTE) << "the start already sees the target";
    EXPECT_EQ(path().vEnd.x, start.x);
    EXPECT_EQ(path().vEnd.z, start.z);

    // A route over the wall's line: it is cut at the last node before the
    // wall, the first one that sees the target (walking back).
    const Vector3 from = Centre(13, 10);
    q.vPosition = from;
    path().SetSingleTarget(from, Centre(3, 10));
    q.vTarget = {3500, 0, 4900};
    EXPECT_NE(grid.AStar(q, 100, 0), ASTAR_NO_ROUTE);
    EXPECT_GT(path().vEnd.x, 2500.0f);
    EXPECT_LT(path().vEnd.x, 2500.0f + 2 * CELL);
    bool fNoSight = false;
    for (UINT32 i = 1; i <= grid.m_ulSearchNodesUsed; ++i)
        if ((grid.Node(i).usFlags & SN_ON_ROUTE) && grid.Node(i).vPosition.x < 2500)
            fNoSight |= (grid.Node(i).usFlags & SN_NO_SIGHT) != 0;
    EXPECT_TRUE(fNoSight);
}

TEST_F(WorldSearch, DoorsOnTheRouteAreAskedToOpen)
{
    // The door cell (10, 10) between two halves; two props registered there.
    for (UINT32 cz = 0; cz < 20; ++cz)
        grid.m_pNodeMap.RemoveKey(PathNodeKey(10, cz));
    grid.AddNode(PathNodeKey(10, 10), 1 | OPEN | PN_BLOCKED | PN_OPENABLE);
    static int door1, door2;
    oct().m_ppProps = {reinterpret_cast<Prop*>(&door1), reinterpret_cast<Prop*>(&door2), nullptr,
                       nullptr};
    const Vector3 c = Centre(10, 10);
    const float box[6] = {c.x - 10, 0, c.z - 10, c.x + 10, 100, c.z + 10};
    oct().RegisterPropInBox(0, box);
    oct().RegisterPropInBox(1, box);
    std::vector<std::pair<void*, UINT32>> asked;
    m_fakes.level.onPropOpenForMover = [&](Prop* p, UINT32 cx, UINT32 cz, bool fFire)
    {
        EXPECT_TRUE(fFire);
        asked.push_back({p, cx * 100 + cz});
        return true;
    };
    q.ulLinkMask = LINK_THROUGH_DOOR;
    EXPECT_EQ(Plan(Centre(5, 10), Centre(15, 10)), ASTAR_REACHED);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].second, 1010u);
    // A query-only search asks the first prop only and registers nothing.
    asked.clear();
    path().ulFlags |= PATH_QUERY_ONLY;
    q.vPosition = Centre(5, 10);
    q.vTarget = Centre(15, 10);
    path().SetSingleTarget(q.vPosition, q.vTarget);
    EXPECT_EQ(grid.AStar(q, 100, 0), ASTAR_REACHED);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(path().ulFlags & PATH_DESTINATION_SET);
}
