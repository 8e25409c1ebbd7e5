// The octree's collision and visibility queries on the shared test world:
// a floor at height 0 over 0..5000 on x and z, a wall at x = 2500 facing -x
// (0..1500 high), a door panel at z = 4000 facing -z over x 500..1500 and
// y 0..1000, a trigger plane and an environment box that casts pass.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "QueryWorld.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/OctreeNeighbours.h"

namespace
{
constexpr float CELL = 1000.0f;

class FakeNeighbours : public OctreeNeighbours
{
  public:
    std::map<INT32, CreatureSphere> monsters;
    bool fParty = false;
    CreatureSphere party = {};
    bool fPlanner = false;
    std::vector<Vector3> blockedNodes; // FindNode / HasClearance refuse near these
    std::vector<INT32> avoided;
    bool fTriggerRing = false;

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
    float LargestNavigatorRadius() override { return 100.0f; }
    bool BuildAvoidList(INT32) override { return !avoided.empty(); }
    bool IsAvoided(INT32 id) override
    {
        return std::find(avoided.begin(), avoided.end(), id) != avoided.end();
    }
    bool HasPathPlanner() override { return fPlanner; }
    bool FindNode(const Vector3& p) override { return !Blocked(p); }
    bool HasClearance(const Vector3& p, float) override { return !Blocked(p); }
    bool CanWalk(const Vector3&, const Vector3&) override { return fWalkable; }
    bool fWalkable = true;
    Vector3 GetGroundNormal(const Vector3&) override { return {0, 0, 1}; }
    float RangeDistance(INT32) override { return 1000.0f; }
    bool IsPointInTriggerRing(const Vector3&) override { return fTriggerRing; }

  private:
    bool Blocked(const Vector3& p) const
    {
        for (const Vector3& b : blockedNodes)
            if (std::fabs(b.x - p.x) < 1 && std::fabs(b.z - p.z) < 1)
                return true;
        return false;
    }
};

// Props whose collision data is one square wall across x facing -x.
class WallProps : public PropCollisionSource
{
  public:
    // A wall across x facing -x.
    void Add(float x) { AddQuad({{{x, 0, 0}, {x, 0, 5000}, {x, 1500, 0}, {x, 1500, 5000}}}); }
    // A platform facing up over the floor.
    void AddPlatform(float y)
    {
        AddQuad({{{0, y, 0}, {0, y, 5000}, {5000, y, 0}, {5000, y, 5000}}});
    }
    void AddQuad(std::array<Vector3, 4> corners)
    {
        Prop p;
        p.vertices.assign(corners.begin(), corners.end());
        for (std::array<INT32, 3> c : {std::array<INT32, 3>{0, 1, 2}, {2, 1, 3}})
        {
            GDSurface s = {};
            for (int k = 0; k < 3; ++k)
                s.aiVertices[k] = c[k];
            GameData::SetupSurface(&s, p.vertices.data());
            s.ulFlags |= std::fabs(s.vNormal.y) > 0.5f ? 1u : 0u; // projection axis
            p.surfaces.push_back(s);
        }
        props.push_back(p);
    }
    bool GetPropCollision(INT32 i, PropCollision* pOut) override
    {
        if (i < 0 || i >= static_cast<INT32>(props.size()))
            return false;
        pOut->pSurfaces = props[i].surfaces.data();
        pOut->iNumSurfaces = static_cast<INT32>(props[i].surfaces.size());
        pOut->pVertices = props[i].vertices.data();
        pOut->iNumVertices = static_cast<INT32>(props[i].vertices.size());
        return true;
    }
    bool Compiling() override { return false; }
    bool GetShownPropCollision(INT32 i, PropCollision* pOut) override
    {
        return !hidden && GetPropCollision(i, pOut);
    }
    bool hidden = false;

  private:
    struct Prop
    {
        std::vector<Vector3> vertices;
        std::vector<GDSurface> surfaces;
    };
    std::vector<Prop> props;
};

class OctreeQueries : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.WriteFile("level.kgd", fixtures::KgdBytes());
        m_pGD = ReadGameData("level.kgd", true);
        ASSERT_TRUE(m_pGD);
        const Vector3 quad[4] = {{0, 0, 5}, {0, 2, 5}, {4, 2, 5}, {4, 0, 5}};
        m_pGD->AddTriggerPlaneFromQuad(quad);
        std::vector<Vector3> box;
        for (const auto& c : fixtures::BoxCorners({6, 0, 1}, {9, 3, 4}))
            box.push_back({c[0], c[1], c[2]});
        INT32 iDirection = 7;
        m_pGD->AddEnvironBox(box.data(), 0.5f, 2.0f, &iDirection);
        m_pGD->CompileGameData();
        m_pGD->pPropSource = &m_props;
        m_world = worldtest::BuildQueryWorld(m_pGD.get(), CELL, 4);
        oct().pNeighbours = &m_neighbours;
    }
    void TearDown() override
    {
        gpOctree = nullptr;
        SetGameDirectory("");
    }
    Octree& oct() { return *m_world.pOctree; }
    void PlaceMonster(INT32 id, const Vector3& at, float flRadius)
    {
        m_neighbours.monsters[id] = {at, flRadius, at, flRadius};
        INT32 c[3] = {static_cast<INT32>((at.x - oct().vOrigin.x) / CELL),
                      static_cast<INT32>((at.y - oct().vOrigin.y) / CELL),
                      static_cast<INT32>((at.z - oct().vOrigin.z) / CELL)};
        oct().pObjectMap->Move(OCT_OBJECT_MONSTER, static_cast<UINT32>(id) + 1,
                               MakeCellKey(c[0], c[1], c[2]));
    }
    void PlacePropWall(INT32 iProp, float x)
    {
        m_props.Add(x);
        const float box[6] = {x, 0, 0, x, 1500, 5000};
        oct().RegisterPropInBox(iProp, box);
    }

    fixtures::TempDir m_dir;
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_world;
    FakeNeighbours m_neighbours;
    WallProps m_props;
};

TEST_F(OctreeQueries, FloorHeightFindsTheFirstFloorBelow)
{
    bool fFound = false;
    Vector3 p = {1000, 800, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 0.0f), 0.0f);
    EXPECT_TRUE(fFound);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // Far above the level: first lowered to its top, then the floor.
    p = {1000, 1e6f, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 0.0f), 0.0f);
    EXPECT_TRUE(fFound);
    // Range 0 on the floor itself finds nothing; 0.5 above hits at the start.
    p = {1000, 0, 1000};
    oct().GetFloorHeight(p, &fFound, false, 0.0f);
    EXPECT_FALSE(fFound);
    p = {1000, 0.5f, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 0.0f), 0.5f);
    EXPECT_TRUE(fFound);
    // Below the floor, and outside the grid: nothing, the height kept.
    p = {1000, -200, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 0.0f), -200.0f);
    EXPECT_FALSE(fFound);
    p = {-90000, 300, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 0.0f), 300.0f);
    EXPECT_FALSE(fFound);
    // The range reaches a floor above the point.
    p = {1000, -200, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 500.0f), 0.0f);
    EXPECT_TRUE(fFound);
}

TEST_F(OctreeQueries, SnappingMovesDownOnlyUnlessFromAbove)
{
    Vector3 p = {1000, 300, 1000};
    EXPECT_TRUE(oct().SnapPointToFloor(p, false));
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = {1000, -300, 1000};
    EXPECT_FALSE(oct().SnapPointToFloor(p, false));
    EXPECT_FLOAT_EQ(p.y, -300.0f);
    EXPECT_TRUE(oct().SnapPointToFloorFromAbove(p, false));
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = {1000, -600, 1000};
    EXPECT_FALSE(oct().SnapPointToFloorFromAbove(p, false));
}

TEST_F(OctreeQueries, FloorSearchWithPropsFindsAPropPlatform)
{
    m_props.AddPlatform(200);
    const float box[6] = {0, 200, 0, 5000, 200, 5000};
    oct().RegisterPropInBox(0, box);
    Vector3 p = {1000, 800, 1000};
    bool fFound = false;
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, true, 0.0f), 200.0f);
    EXPECT_EQ(oct().iLastHit, 0);
    p = {1000, 800, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, false, 0.0f), 0.0f);
    // Below the platform the floor is the nearer hit.
    p = {1000, 150, 1000};
    EXPECT_FLOAT_EQ(oct().GetFloorHeight(p, &fFound, true, 0.0f), 0.0f);
    EXPECT_EQ(oct().iLastHit, -1);
}

TEST_F(OctreeQueries, LineOfSightStopsAtTheMeshAndAlphaMeshesDoNotBlock)
{
    Vector3 end = {4000, 700, 1000};
    EXPECT_FALSE(oct().IsLineClear({1000, 700, 1000}, end, false));
    EXPECT_NEAR(end.x, 2500.0f, 0.01f);
    // Alongside the wall nothing is hit.
    end = {2000, 700, 3000};
    EXPECT_TRUE(oct().IsLineClear({1000, 700, 500}, end, false));
    // The wall's sub-mesh drawn with alpha lets the line through.
    oct().m_pAlphaBits = std::make_unique<BitArray>(8);
    oct().m_pAlphaBits->TestAndSet(worldtest::MeshIdOf(0) >> 16);
    end = {4000, 700, 1000};
    EXPECT_TRUE(oct().IsLineClear({1000, 700, 1000}, end, false));
    // A start 0.5 in front of the wall, inside it, hits at the start.
    oct().m_pAlphaBits.reset();
    end = {4000, 700, 1000};
    EXPECT_FALSE(oct().IsLineClear({2499.5f, 700, 1000}, end, false));
    EXPECT_FLOAT_EQ(end.x, 2499.5f);
}

TEST_F(OctreeQueries, LineOfSightWithPropsStopsAtTheProp)
{
    PlacePropWall(0, 1500);
    Vector3 end = {2400, 700, 1000};
    EXPECT_TRUE(oct().IsLineClear({1000, 700, 1000}, end, false));
    end = {2400, 700, 1000};
    EXPECT_FALSE(oct().IsLineClear({1000, 700, 1000}, end, true));
    EXPECT_NEAR(end.x, 1500.0f, 0.01f);
    EXPECT_EQ(oct().iLastHit, 0);
}

TEST_F(OctreeQueries, TraceStopsAtSurfacesAndFollowsTheDoor)
{
    Vector3 end = {4000, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({1000, 700, 1000}, end, false, -3, -1, true, false), 1);
    EXPECT_NEAR(end.x, 2500.0f, 0.01f);
    // Without geometry nothing is tested.
    end = {4000, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({1000, 700, 1000}, end, false, -3, -1, false, false), 0);
    EXPECT_FLOAT_EQ(end.x, 4000.0f);
    // Through the door's lower left half (its first closed panel only).
    Vector3 doorEnd = {700, 300, 4500};
    EXPECT_EQ(oct().TraceSegment({700, 300, 3500}, doorEnd, false, -3, -1, true, false), 1);
    EXPECT_NEAR(doorEnd.z, 4000.0f, 0.01f);
    INT32 iDoor = m_pGD->FindInterfaceByName(fixtures::DOOR_NAME);
    ASSERT_TRUE(m_pGD->SetInterfaceState(iDoor, 1));
    doorEnd = {700, 300, 4500};
    EXPECT_EQ(oct().TraceSegment({700, 300, 3500}, doorEnd, false, -3, -1, true, false), 0);
    // The trigger plane at z = 2500 and the environment box let traces pass.
    end = {1000, 700, 3000};
    EXPECT_EQ(oct().TraceSegment({1000, 700, 2000}, end, false, -3, -1, true, false), 0);
    end = {4000, 700, 1500};
    EXPECT_EQ(oct().TraceSegment({3000, 700, 1500}, end, false, -3, -1, true, false), 0);
}

TEST_F(OctreeQueries, TraceReportsCreaturesOnlyWithoutGeometryHits)
{
    PlaceMonster(5, {1500, 700, 1000}, 200);
    // The end is pulled back from the segment's end by the sphere's half
    // chord at the monster's distance from the line (here its radius).
    Vector3 end = {2000, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({500, 700, 1000}, end, false, -2, -1, true, false), -1);
    EXPECT_NEAR(end.x, 1800.0f, 0.01f);
    // Object mode -3 or less tests no creatures.
    end = {2000, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({500, 700, 1000}, end, false, -3, -1, true, false), 0);
    // The monster behind the wall: the wall is reported.
    PlaceMonster(6, {3000, 700, 2000}, 200);
    end = {3500, 700, 2000};
    EXPECT_EQ(oct().TraceSegment({500, 700, 2000}, end, false, -2, -1, true, false), 1);
    EXPECT_NEAR(end.x, 2500.0f, 0.01f);
    // The excluded object is passed by.
    end = {2000, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({500, 700, 1000}, end, false, 5, -1, true, false), 0);
}

TEST_F(OctreeQueries, CreatureHitsPullTheEndBackOntoTheSphere)
{
    PlaceMonster(3, {2000, 700, 600}, 300);
    // Centre at the segment's end: pulled back by the radius.
    Vector3 end = {2000, 700, 600};
    INT32 iId = 7;
    EXPECT_TRUE(oct().FindObjectOnSegment({1000, 700, 600}, end, -2, &iId, 7, 0, false));
    EXPECT_EQ(iId, 3);
    EXPECT_NEAR(end.x, 1700.0f, 0.01f);
    // Passed at 180 from the line: pulled back from the end by 240.
    end = {2000, 700, 780};
    EXPECT_TRUE(oct().FindObjectOnSegment({1000, 700, 780}, end, -2, &iId, 7, 0, false));
    EXPECT_NEAR(end.x, 2000.0f - 240.0f, 0.05f);
    // The mover itself is not a hit; nothing met leaves the id -1.
    end = {2000, 700, 600};
    iId = 3;
    EXPECT_FALSE(oct().FindObjectOnSegment({1000, 700, 600}, end, -2, &iId, 3, 0, false));
    EXPECT_EQ(iId, -1);
}

TEST_F(OctreeQueries, ThePartyIsMetOnlyWithoutMonstersAndNotForThePartyItself)
{
    m_neighbours.fParty = true;
    m_neighbours.party = {{3000, 700, 3000}, 250, {3000, 200, 3000}, 300};
    Vector3 end = {3000, 700, 3000};
    INT32 iId = 4;
    EXPECT_TRUE(oct().FindObjectOnSegment({3000, 700, 1000}, end, -2, &iId, 4, 0, false));
    EXPECT_EQ(iId, 0);
    EXPECT_NEAR(end.z, 2750.0f, 0.01f);
    // Excluded id -1 or mover id -1: the party is never reported.
    end = {3000, 700, 3000};
    EXPECT_FALSE(oct().FindObjectOnSegment({3000, 700, 1000}, end, -1, &iId, 4, 0, false));
    end = {3000, 700, 3000};
    iId = -1;
    EXPECT_FALSE(oct().FindObjectOnSegment({3000, 700, 1000}, end, -2, &iId, -1, 0, false));
    // A monster on the way is reported instead.
    PlaceMonster(9, {3000, 700, 2000}, 100);
    end = {3000, 700, 3000};
    iId = 4;
    EXPECT_TRUE(oct().FindObjectOnSegment({3000, 700, 1000}, end, -2, &iId, 4, 0, false));
    EXPECT_EQ(iId, 9);
    // An avoided monster is passed by.
    m_neighbours.avoided = {9};
    m_neighbours.fPlanner = true;
    end = {3000, 700, 3000};
    iId = 4;
    EXPECT_TRUE(oct().FindObjectOnSegment({3000, 700, 1000}, end, -2, &iId, 4, 0, false));
    EXPECT_EQ(iId, 0);
}

TEST_F(OctreeQueries, PropsOnASegmentAndInTraces)
{
    PlacePropWall(0, 2000);
    PlacePropWall(1, 1500);
    Vector3 end = {2400, 700, 1000};
    EXPECT_EQ(oct().FindPropOnSegment({1000, 700, 1000}, end, false, false), 2);
    EXPECT_NEAR(end.x, 1500.0f, 0.01f);
    EXPECT_EQ(oct().iLastHit, 1);
    // A trace with props stops at the prop nearer than the wall.
    end = {4000, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({1000, 700, 1000}, end, true, -3, -1, true, false), 1);
    EXPECT_NEAR(end.x, 1500.0f, 0.01f);
    end = {1200, 700, 1000};
    EXPECT_EQ(oct().FindPropOnSegment({1000, 700, 1000}, end, false, false), 0);
    EXPECT_EQ(oct().iLastHit, -1);
}

TEST_F(OctreeQueries, FloorPolygonsUnderAPointAreSortedAndEnded)
{
    const UINT32* pList = oct().GetFloorPolysUnder({1000, 100, 1000}, 200, 500);
    std::vector<UINT32> ids;
    for (const UINT32* p = pList; *p; ++p)
        ids.push_back(*p);
    // The floor triangle under the point only (the other lies off the box).
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], worldtest::MeshIdOf(0));
    // A box over the diagonal takes both, ascending.
    pList = oct().GetFloorPolysUnder({2500, 100, 2500}, 200, 500);
    ids.clear();
    for (const UINT32* p = pList; *p; ++p)
        ids.push_back(*p);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (UINT32 id : ids)
    {
        MeshTriangle tri;
        ASSERT_TRUE(m_world.pMeshes->GetSubMeshTriangle(id >> 16, id & 0xffff, &tri));
        EXPECT_GE(tri.vNormal.y, 0.5f);
    }
    // Nothing under a point outside the level: the 0 alone.
    pList = oct().GetFloorPolysUnder({-50000, 100, 1000}, 200, 500);
    EXPECT_EQ(pList[0], 0u);
}

TEST_F(OctreeQueries, FreeSpotsLieBehindTheHeadingOnTheFloor)
{
    Vector3 p = {2000, 100, 2000};
    Vector3 spots[8];
    // Ring 0: only the point's own cell.
    UINT32 n = oct().FindFreeSpots(p, 0.0f, 300, 4, spots, false, false, false, 0, false);
    ASSERT_EQ(n, 1u);
    EXPECT_FLOAT_EQ(spots[0].x, 2000.0f);
    EXPECT_FLOAT_EQ(spots[0].y, 0.0f);
    EXPECT_FLOAT_EQ(spots[0].z, 2000.0f);
    // Ring 1 around it, with keep height.
    p = {2000, 100, 2000};
    n = oct().FindFreeSpots(p, 0.0f, 300, 4, spots, false, true, false, 1, false);
    ASSERT_EQ(n, 4u);
    for (UINT32 k = 0; k < n; ++k)
    {
        EXPECT_FLOAT_EQ(spots[k].y, 100.0f);
        EXPECT_LE(std::fabs(spots[k].x - 2000.0f), 330.0f);
        EXPECT_LE(std::fabs(spots[k].z - 2000.0f), 330.0f);
    }
    // A path planner that refuses the first cell: the next cell of the ring.
    m_neighbours.fPlanner = true;
    m_neighbours.blockedNodes = {{2000, 0, 2000}};
    p = {2000, 100, 2000};
    n = oct().FindFreeSpots(p, 0.0f, 300, 1, spots, false, false, false, 1, false);
    ASSERT_EQ(n, 1u);
    // Heading 0 faces +z: the forward step behind it is -z and the side
    // step +x, so cell (-1, -1) lies at +z and -x.
    EXPECT_NEAR(spots[0].z, 2300.0f, 0.01f);
    EXPECT_NEAR(spots[0].x, 1700.0f, 0.01f);
    // Off the floor there is nothing.
    p = {-40000, 100, 2000};
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 4, spots, false, false, false, 2, false), 0u);
}

TEST_F(OctreeQueries, FreeSpotsKeepClearOfCreaturesAndTriggerRings)
{
    m_neighbours.fParty = true;
    m_neighbours.party = {{2000, 1000, 2000}, 250, {2000, 0, 2000}, 200};
    Vector3 p = {2000, 100, 2000};
    Vector3 spots[4];
    // The party stands on the point: ring 0 has no room.
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 1, spots, true, false, false, 0, false), 0u);
    m_neighbours.fParty = false;
    PlaceMonster(2, {2000, 0, 2000}, 100);
    p = {2000, 100, 2000};
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 1, spots, true, false, false, 0, false), 0u);
    m_neighbours.monsters.clear();
    m_neighbours.fTriggerRing = true;
    p = {2000, 100, 2000};
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 1, spots, false, false, true, 0, false), 0u);
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 1, spots, false, false, false, 0, false), 1u);
}

TEST_F(OctreeQueries, FormationSpotsFillRowsBehindTheLeader)
{
    fixtures::ScriptedRandom random({16384}); // jitter 500 x 0.0004 - 0.2 = 0
    Vector3 spots[12];
    UINT32 n = oct().FindFormationSpots({2000, 100, 3000}, 0.0f, 200, 11, spots, false, false);
    ASSERT_EQ(n, 11u);
    // Five columns for eleven: centre, right, left, second right, second
    // left, each relative to the first spot once it stands.
    const float side[] = {0, 1, -1, 2, -2};
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_NEAR(spots[c].x, 2000.0f + 200.0f * side[c], 1.0f) << c;
        EXPECT_NEAR(spots[c].z, 3000.0f, 1.0f) << c;
        EXPECT_FLOAT_EQ(spots[c].y, 0.0f);
    }
    EXPECT_NEAR(spots[5].z, 3000.0f - 200.0f, 1.0f);
    // Three columns for ten or fewer, heights kept on request.
    n = oct().FindFormationSpots({2000, 100, 3000}, 0.0f, 200, 4, spots, false, true);
    ASSERT_EQ(n, 4u);
    EXPECT_NEAR(spots[3].x, 2000.0f, 1.0f);
    EXPECT_NEAR(spots[3].z, 2800.0f, 1.0f);
    EXPECT_FLOAT_EQ(spots[3].y, 100.0f);
}

TEST_F(OctreeQueries, SoftEdgesNarrowTheDistanceTowardTheEnd)
{
    // Passed at 260 by a sphere of 200: a miss with hard edges; with soft
    // edges the distance shrinks by (1000 / 2000 x 0.15 + 0.1) x 500.
    PlaceMonster(2, {2000, 700, 860}, 200);
    Vector3 end = {3000, 700, 600};
    INT32 iId = 7;
    EXPECT_FALSE(oct().FindObjectOnSegment({1000, 700, 600}, end, -2, &iId, 7, 0, false));
    end = {3000, 700, 600};
    iId = 7;
    ASSERT_TRUE(oct().FindObjectOnSegment({1000, 700, 600}, end, -2, &iId, 7, 0, true));
    EXPECT_EQ(iId, 2);
    float q = 260.0f - 87.5f;
    EXPECT_NEAR(end.x, 1000.0f + 2000.0f - std::sqrt(200.0f * 200.0f - q * q), 0.1f);
}

TEST_F(OctreeQueries, FreeSpotsThatMustBeWalkable)
{
    m_neighbours.fPlanner = true;
    m_neighbours.fWalkable = false;
    Vector3 spots[4];
    Vector3 p = {2000, 100, 2000};
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 4, spots, false, false, false, 1, true), 0u);
    p = {2000, 100, 2000};
    EXPECT_EQ(oct().FindFreeSpots(p, 0.0f, 300, 4, spots, false, false, false, 1, false), 4u);
    // Formation spots after the first need a walk to it.
    EXPECT_EQ(oct().FindFormationSpots({2000, 100, 2000}, 0.0f, 200, 4, spots, false, false), 1u);
}

TEST_F(OctreeQueries, BoxOccupancyByTrianglesMonstersAndShownProps)
{
    // A box resting on the floor touches it; one in the air touches nothing.
    EXPECT_TRUE(oct().IsBoxOccupied({1000, -10, 1000}, {1200, 100, 1200}));
    EXPECT_FALSE(oct().IsBoxOccupied({1000, 100, 1000}, {1200, 300, 1200}));
    // A monster within its radius of the box.
    PlaceMonster(4, {1100, 450, 1100}, 200);
    EXPECT_TRUE(oct().IsBoxOccupied({1000, 100, 1000}, {1200, 300, 1200}));
    m_neighbours.monsters.clear();
    // A shown prop's wall through the box; a hidden prop is not asked.
    PlacePropWall(0, 1100);
    EXPECT_TRUE(oct().IsBoxOccupied({1000, 100, 1000}, {1200, 300, 1200}));
    m_props.hidden = true;
    EXPECT_FALSE(oct().IsBoxOccupied({1000, 100, 1000}, {1200, 300, 1200}));
}

TEST_F(OctreeQueries, SegmentsWithoutLengthHitNothing)
{
    PlaceMonster(5, {1500, 700, 1000}, 200);
    Vector3 end = {1500, 700, 1000};
    EXPECT_EQ(oct().TraceSegment({1500, 700, 1000}, end, true, -2, -1, true, true), -1);
    EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z));
    end = {2500, 700, 1000};
    EXPECT_TRUE(oct().IsLineClear({2500, 700, 1000}, end, true));
    EXPECT_FLOAT_EQ(end.x, 2500.0f);
}

TEST_F(OctreeQueries, GroundNormalAndGroundHeight)
{
    Vector3 n;
    oct().GetGroundNormal({1000, 0, 1000}, &n);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    m_neighbours.fPlanner = true;
    oct().GetGroundNormal({1000, 0, 1000}, &n);
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    bool fFound = false;
    EXPECT_FLOAT_EQ(GroundHeightAt({1000, 300, 1000}, &fFound), 0.0f);
    EXPECT_TRUE(fFound);
    gpOctree = nullptr;
    EXPECT_FLOAT_EQ(GroundHeightAt({1000, 300, 1000}, &fFound), 300.0f);
    EXPECT_FALSE(fFound);
}
} // namespace

namespace
{
// A rolling heightfield of 2 x 30 x 30 triangles.
std::unique_ptr<GameData> Heightfield()
{
    auto pGD = std::make_unique<GameData>(0, true);
    GameData& gd = *pGD;
    constexpr INT32 QUADS = 30;
    constexpr float QUAD = 500.0f;
    auto height = [](float x, float z)
    { return 400.0f * std::sin(x * 0.0011f) * std::cos(z * 0.0007f); };
    for (INT32 i = 0; i <= QUADS; ++i)
        for (INT32 j = 0; j <= QUADS; ++j)
            gd.m_pVertices.push_back({i * QUAD, height(i * QUAD, j * QUAD), j * QUAD});
    auto v = [](INT32 i, INT32 j) { return i * (QUADS + 1) + j; };
    auto add = [&](INT32 a, INT32 b, INT32 c)
    {
        GDSurface s = {};
        s.aiVertices[0] = a;
        s.aiVertices[1] = b;
        s.aiVertices[2] = c;
        s.iIndex = static_cast<INT32>(gd.m_pSurfaces.size());
        GameData::SetupSurface(&s, gd.m_pVertices.data());
        s.ulFlags |= 1; // nearly level: projected along y
        gd.m_pSurfaces.push_back(s);
    };
    for (INT32 i = 0; i < QUADS; ++i)
        for (INT32 j = 0; j < QUADS; ++j)
        {
            add(v(i, j), v(i, j + 1), v(i + 1, j));
            add(v(i + 1, j), v(i, j + 1), v(i + 1, j + 1));
        }
    gd.iNumVertices = static_cast<INT32>(gd.m_pVertices.size());
    gd.iNumSurfaces = static_cast<INT32>(gd.m_pSurfaces.size());
    for (const Vector3& p : gd.m_pVertices)
        GrowBox(p, &gd.vMin, &gd.vMax);
    gd.vMax.y += 1000.0f;
    return pGD;
}
} // namespace

TEST(OctreeQueriesAgainstBruteForce, TracesAndSightTestsFindWhatEveryTriangleFinds)
{
    std::unique_ptr<GameData> pGD = Heightfield();
    worldtest::QueryWorld world = worldtest::BuildQueryWorld(pGD.get(), 1000.0f);
    Octree& o = *world.pOctree;
    UINT32 seed = 99;
    auto next = [&](float range)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 100000) / 100000.0f * range;
    };
    int hits = 0;
    for (int k = 0; k < 1500; ++k)
    {
        Vector3 a = {next(15000), 300 + next(600), next(15000)};
        Vector3 b = {next(15000), -500 + next(1200), next(15000)};
        if (k % 3 == 0) // short ones too
            b = {a.x + next(1000) - 500, a.y - next(1000), a.z + next(1000) - 500};
        Segment seg;
        seg.Set(a, b);
        bool fBrute = pGD->TestSurfaces(pGD->iNumSurfaces, nullptr, &seg, false, 0);
        Vector3 end = b;
        INT32 iTrace = o.TraceSegment(a, end, false, -3, -1, true, false);
        ASSERT_EQ(iTrace == 1, fBrute) << k;
        if (fBrute)
        {
            ++hits;
            EXPECT_NEAR(end.x, seg.vEnd.x, 0.5f) << k;
            EXPECT_NEAR(end.y, seg.vEnd.y, 0.5f) << k;
            EXPECT_NEAR(end.z, seg.vEnd.z, 0.5f) << k;
        }
        Vector3 sightEnd = b;
        EXPECT_EQ(!o.IsLineClear(a, sightEnd, false), fBrute) << k;
    }
    EXPECT_GT(hits, 300);
    gpOctree = nullptr;
}
