// The dynamic-object index: props, monsters and moving objects registered
// in the cells of a loaded octree, and the cell, box and move queries that
// report each object once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "OctFileWriter.h"
#include "WorldTestSupport.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
using namespace worldtest;

// The tests mix this constant with plain coordinates such as 150 and 399, which hold for a cell
// side of 100 and a grid of 4 cells a side.
constexpr float C = SMALL_GRID_CELL;

// Half a cell from each face, so even a zero-size box here touches one cell only: with a side of
// 100, cell 2 gives 250.
Vector3 CellCentre(INT32 x, INT32 y, INT32 z)
{
    return {(x + 0.5f) * C, (y + 0.5f) * C, (z + 0.5f) * C};
}

// Each test gets a freshly loaded small grid, so registrations never carry over from one test to
// another. The helpers look at the index from two sides: InBox and InCell ask the public query,
// while Entries counts raw table entries that a query would merge.
class ObjectIndexTest : public ::testing::Test
{
  protected:
    // The files must exist before the Octree is constructed, because its constructor loads the
    // level. The level is written with a forward slash and opened with a backslash.
    ObjectIndexTest()
    {
        m_dir.Write("CD.ROM", std::vector<UINT8>{});
        m_dir.Write("Levels/Town.oct", SmallGridOctFile().Bytes());
        m_pOctree = std::make_unique<Octree>("Levels\\Town.oct", nullptr);
    }

    // Copies the ids out, since the query fills an array the octree owns. Sorting makes
    // comparisons independent of the order of the tables, but keeps duplicates, so an id reported
    // twice still fails a test.
    std::vector<UINT32> InBox(const Vector3& low, const Vector3& high, UINT32 ulType,
                              INT32 iExcluded = -1)
    {
        UINT32* pIds = nullptr;
        const UINT32 ulCount = m_pOctree->GetObjectsInBox(&pIds, low, high, ulType, iExcluded);
        // Starting from a null pointer makes the query hand back the octree's own array;
        // MonsterBoxQueriesExcludeByTheIdsLowHalf covers a buffer supplied by the caller.
        EXPECT_EQ(pIds, m_pOctree->m_aulGDObjs.data());
        std::vector<UINT32> ids(pIds, pIds + ulCount);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<UINT32> InCell(INT32 x, INT32 y, INT32 z, UINT32 ulType)
    {
        const Vector3 centre = CellCentre(x, y, z);
        return InBox(centre, centre, ulType);
    }
    // Walks every entry stored under the key until -1 ends the chain.
    size_t Entries(const HashTable& table, UINT32 ulKey)
    {
        size_t uiCount = 0;
        for (INT32 i = table.FindFirst(ulKey); i != -1; i = table.FindNext(ulKey, i))
            ++uiCount;
        return uiCount;
    }

    // Declaration order matters: the directory is created before the octree that reads from it and
    // destroyed after it.
    GameDirectory m_dir;
    fixtures::ExpectNotBuilt m_notBuilt{OctreeLoadNotBuilt()};
    std::unique_ptr<Octree> m_pOctree;
};

TEST_F(ObjectIndexTest, CollisionPolygonsOfABoxAreReportedOnce)
{
    ASSERT_FALSE(m_pOctree->Failed());
    const std::vector<UINT32> all = InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_GD_POLYGON);
    // Each of the 64 cells lists two polygons of its own, and all of them list the shared one,
    // which must count once: 64 * 2 + 1 = 129.
    EXPECT_EQ(all.size(), 64u * 2 + 1);
    EXPECT_EQ(std::set<UINT32>(all.begin(), all.end()).size(), all.size());
    // Cell (1, 2, 3) has number 1 * 16 + 2 * 4 + 3 = 27, and its second polygon is 1000 higher.
    EXPECT_EQ(InCell(1, 2, 3, OCT_OBJECT_GD_POLYGON),
              (std::vector<UINT32>{27, 1027, SHARED_POLYGON}));
    // The excluded number never appears.
    const std::vector<UINT32> without =
        InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_GD_POLYGON, SHARED_POLYGON);
    EXPECT_EQ(std::count(without.begin(), without.end(), SHARED_POLYGON), 0);
}

TEST_F(ObjectIndexTest, BoxesPartlyOrWhollyOutsideTheGrid)
{
    // Clipped to the grid, this box covers cell (0, 0, 0) alone.
    EXPECT_EQ(InBox({-500, -500, -500}, {50, 50, 50}, OCT_OBJECT_GD_POLYGON),
              (std::vector<UINT32>{0, 1000, SHARED_POLYGON}));
    EXPECT_TRUE(InBox({500, 0, 0}, {900, 50, 50}, OCT_OBJECT_GD_POLYGON).empty());
    // Misses the grid on x only. A coordinate of 1e30 divided by the cell side does not fit an
    // INT32, so it has to be limited before it becomes a cell number.
    EXPECT_TRUE(InBox({-1e30f, -1e30f, -1e30f}, {-1e29f, 5, 5}, OCT_OBJECT_GD_POLYGON).empty());
    const std::vector<UINT32> huge =
        InBox({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}, OCT_OBJECT_GD_POLYGON);
    EXPECT_EQ(huge.size(), 129u);
}

TEST_F(ObjectIndexTest, AnObjectMovedWithinItsCellKeepsOneEntry)
{
    EXPECT_TRUE(m_pOctree->UpdateObjectCell(4, {10, 10, 10}));
    EXPECT_TRUE(m_pOctree->UpdateObjectCell(4, {90, 20, 30}));
    // The map stores object 4 under number 5, one higher than the caller's number, and queries
    // take the one off again.
    const UINT32 ulKey = MakeObjectKey(OCT_OBJECT_MOVING, 5);
    EXPECT_EQ(Entries(m_pOctree->pObjectMap->ObjectToCells(), ulKey), 1u);
    // Both positions lie below 100 on every axis, so the second update must not add a second pair
    // in either direction of the map.
    EXPECT_EQ(Entries(m_pOctree->pObjectMap->CellToObjects(), MakeCellKey(0, 0, 0)), 1u);
    EXPECT_EQ(InCell(0, 0, 0, OCT_OBJECT_MOVING), (std::vector<UINT32>{4}));
}

TEST_F(ObjectIndexTest, MovingToANewCellLeavesTheOldOne)
{
    m_pOctree->UpdateObjectCell(4, CellCentre(0, 0, 0));
    m_pOctree->UpdateObjectCell(4, CellCentre(2, 1, 3));
    EXPECT_TRUE(InCell(0, 0, 0, OCT_OBJECT_MOVING).empty());
    EXPECT_EQ(InCell(2, 1, 3, OCT_OBJECT_MOVING), (std::vector<UINT32>{4}));
    // Takes the caller's number 4, not the stored 5.
    m_pOctree->RemoveObject(4, OCT_OBJECT_MOVING);
    EXPECT_TRUE(InCell(2, 1, 3, OCT_OBJECT_MOVING).empty());
}

TEST_F(ObjectIndexTest, AMonsterIsAlsoAMovingObjectUntilUnregistered)
{
    m_pOctree->UpdateMonsterCell(0x10007, CellCentre(1, 1, 1));
    EXPECT_EQ(InCell(1, 1, 1, OCT_OBJECT_MONSTER), (std::vector<UINT32>{7}));
    EXPECT_EQ(InCell(1, 1, 1, OCT_OBJECT_MOVING), (std::vector<UINT32>{7})); // reported once
    // One entry as a monster and one as a moving object; unregistering has to drop both.
    EXPECT_EQ(Entries(m_pOctree->pObjectMap->CellToObjects(), MakeCellKey(1, 1, 1)), 2u);
    m_pOctree->UnregisterObject(0x10007);
    EXPECT_TRUE(InCell(1, 1, 1, OCT_OBJECT_MOVING).empty());
    EXPECT_EQ(Entries(m_pOctree->pObjectMap->CellToObjects(), MakeCellKey(1, 1, 1)), 0u);
    m_pOctree->UpdateMonsterCell(0x10000, CellCentre(1, 1, 1)); // low half 0: nothing
    EXPECT_TRUE(InCell(1, 1, 1, OCT_OBJECT_MONSTER).empty());
}

TEST_F(ObjectIndexTest, MonsterBoxQueriesExcludeByTheIdsLowHalf)
{
    // Ids are reduced to their low 16 bits, so 0x20005 is reported as 5.
    for (INT32 iId : {3, 9, 0x20005})
        m_pOctree->UpdateMonsterCell(iId, CellCentre(2, 0, 2));
    UINT32 buffer[OCT_MAX_QUERY_IDS];
    UINT32* pIds = buffer;
    const Vector3 centre = CellCentre(2, 0, 2);
    // The excluded id 0x10009 differs from the registered 9 in its high half, yet still removes
    // it, leaving 3 and 5.
    ASSERT_EQ(m_pOctree->GetMonstersInBox(&pIds, centre, centre, 0x10009), 2u);
    EXPECT_EQ(pIds, buffer); // the caller's buffer is kept
    std::vector<UINT32> ids(buffer, buffer + 2);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<UINT32>{3, 5}));
    // A low half of 0 matches no monster, so nothing is excluded.
    EXPECT_EQ(m_pOctree->GetMonstersInBox(&pIds, centre, centre, 0x30000), 3u);
}

TEST_F(ObjectIndexTest, APropSpanningFourCellsIsFoundInEachAndOnceOverAll)
{
    // Three minimums come first, then three maximums. On x and z, 150 falls in cell 1 and 250 in
    // cell 2.
    const float box[6] = {150, 10, 150, 250, 90, 250}; // cells 1..2 x 0 x 1..2
    m_pOctree->RegisterPropInBox(6, box);
    for (INT32 x : {1, 2})
        for (INT32 z : {1, 2})
            EXPECT_EQ(InCell(x, 0, z, OCT_OBJECT_PROP), (std::vector<UINT32>{6}));
    EXPECT_TRUE(InCell(3, 0, 1, OCT_OBJECT_PROP).empty());
    EXPECT_EQ(InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_PROP), (std::vector<UINT32>{6}));
    EXPECT_TRUE(InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_WAYPOINT).empty());
    // The x minimum of 250 exceeds the maximum of 150, so prop 8 enters no cell and the query
    // still finds prop 6 alone.
    const float inverted[6] = {250, 10, 150, 150, 90, 250};
    m_pOctree->RegisterPropInBox(8, inverted);
    EXPECT_EQ(InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_PROP), (std::vector<UINT32>{6}));
    // An oversized box is cut to the grid, so prop 9 reaches even the last corner cell.
    const float everywhere[6] = {-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f};
    m_pOctree->RegisterPropInBox(9, everywhere);
    EXPECT_EQ(InCell(3, 3, 3, OCT_OBJECT_PROP), (std::vector<UINT32>{9}));
}

TEST_F(ObjectIndexTest, WaypointsInSeveralCellsLoseThemAll)
{
    DynamicObjectMap& map = *m_pOctree->pObjectMap;
    // AddPair takes the stored number directly, so 12 here comes back from queries as 11.
    for (INT32 x = 0; x < 3; ++x)
        map.AddPair(OCT_OBJECT_WAYPOINT, 12, MakeCellKey(x, 1, 1));
    EXPECT_EQ(InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_WAYPOINT), (std::vector<UINT32>{11}));
    EXPECT_EQ(InCell(2, 1, 1, OCT_OBJECT_WAYPOINT), (std::vector<UINT32>{11}));
    EXPECT_TRUE(map.RemoveAll(OCT_OBJECT_WAYPOINT, 12));
    // The first call removed all three pairs, so a repeat finds nothing and reports false.
    EXPECT_FALSE(map.RemoveAll(OCT_OBJECT_WAYPOINT, 12));
    EXPECT_TRUE(InBox({0, 0, 0}, {399, 399, 399}, OCT_OBJECT_WAYPOINT).empty());
}

TEST_F(ObjectIndexTest, ACellOfMoreThanTheLimitYieldsTheFirstTenThousand)
{
    const float box[6] = {10, 10, 10, 20, 20, 20};
    // All props share cell (0, 0, 0), overfilling it by 50. Only the length of the result is
    // checked, not which ids are in it.
    for (INT32 iProp = 0; iProp < 10050; ++iProp)
        m_pOctree->RegisterPropInBox(iProp, box);
    EXPECT_EQ(InCell(0, 0, 0, OCT_OBJECT_PROP).size(), OCT_MAX_QUERY_IDS);
}

TEST_F(ObjectIndexTest, MoveQueriesCoverTheSweptBox)
{
    m_pOctree->UpdateObjectCell(1, CellCentre(0, 0, 0));
    m_pOctree->UpdateObjectCell(2, CellCentre(2, 0, 0));
    m_pOctree->UpdateObjectCell(3, CellCentre(0, 0, 3));
    m_pOctree->UpdateObjectCell(4, CellCentre(3, 0, 0));
    UINT32* pIds = nullptr;
    // One cell along +x: the radius grows to the motion's length, so the box
    // runs from x -50 to 250 and z -50 to 150.
    UINT32 ulCount =
        m_pOctree->GetObjectsAlongMove(&pIds, CellCentre(0, 0, 0), {100, 0, 0}, 10, 13);
    std::vector<UINT32> ids(pIds, pIds + ulCount);
    std::sort(ids.begin(), ids.end());
    // Object 2 is in because x 250 lies in cell 2. Object 4 starts at cell 3, beyond 300, and
    // object 3 lies at z 350, beyond 150.
    EXPECT_EQ(ids, (std::vector<UINT32>{1, 2}));
    // Backwards from cell 3 the box reaches cell 1 only.
    ulCount = m_pOctree->GetObjectsAlongMove(&pIds, CellCentre(3, 0, 0), {-100, 0, 0}, 10, 13);
    ids.assign(pIds, pIds + ulCount);
    std::sort(ids.begin(), ids.end());
    // The move runs from x 350 to 250; widened by 100 it spans 150 to 450, which leaves out object
    // 1 in cell 0.
    EXPECT_EQ(ids, (std::vector<UINT32>{2, 4}));
}

TEST_F(ObjectIndexTest, BoxOccupancyAsksTrianglesThenMonstersThenProps)
{
    // Outside the grid: no candidate.
    EXPECT_FALSE(m_pOctree->IsBoxOccupied({500, 0, 0}, {600, 50, 50}));

    // Collision polygon 1000 of cell (0, 0, 0) is a floor at height 15;
    // the others lie far away. The octree has no navigators and the props
    // no collision data, so only the floor can occupy a box.
    GameData gameData(0, false);
    // Surfaces left at their defaults use vertex 0 for all corners, so its remote position keeps
    // them away from the tested boxes.
    gameData.m_pVertices = {{1e6f, 1e6f, 1e6f}, {0, 15, 0}, {30, 15, 0}, {15, 15, 30}};
    // The shared polygon is a candidate in every cell, so the table must be long enough to index
    // it.
    gameData.m_pSurfaces.assign(SHARED_POLYGON + 1, GDSurface{});
    gameData.m_pSurfaces[1000].aiVertices[0] = 1;
    gameData.m_pSurfaces[1000].aiVertices[1] = 2;
    gameData.m_pSurfaces[1000].aiVertices[2] = 3;
    gameData.m_pSurfaces[1000].vNormal = {0, 1, 0};
    // The global points at a local object and must be restored before that object dies. The checks
    // in between are EXPECTs, which do not leave the test early.
    GameData* pPrevious = gpGameData;
    SetCurrentGameData(&gameData);
    m_pOctree->UpdateMonsterCell(3, CellCentre(0, 0, 0));
    const float box[6] = {10, 10, 10, 20, 20, 20};
    m_pOctree->RegisterPropInBox(4, box);
    EXPECT_TRUE(m_pOctree->IsBoxOccupied({10, 10, 10}, {20, 20, 20}));
    // Same cell and hence the same candidates, but the box starts at height 30, above the floor at
    // 15. The registered monster and prop alone do not make it occupied.
    EXPECT_FALSE(m_pOctree->IsBoxOccupied({10, 30, 10}, {20, 40, 20}));
    SetCurrentGameData(pPrevious);
}

TEST_F(ObjectIndexTest, CellOfPointRefusesPointsOutsideTheRootCube)
{
    OctCell cell;
    ASSERT_NE(m_pOctree->CellOfPoint({399, 0, 150}, &cell), nullptr);
    EXPECT_EQ(cell.x, 3);
    EXPECT_EQ(cell.z, 1);
    // The maximum face counts as inside, although 400 / 100 would give cell 4, one past the last.
    EXPECT_NE(m_pOctree->CellOfPoint({400, 0, 0}, &cell), nullptr); // on the maximum
    // Truncating -0.5 / 100 to an integer would give cell 0, so the point itself must be tested,
    // not just the cell number.
    EXPECT_EQ(m_pOctree->CellOfPoint({-0.5f, 0, 0}, &cell), nullptr);
    EXPECT_EQ(m_pOctree->CellOfPoint({0, 401, 0}, &cell), nullptr);
}

TEST_F(ObjectIndexTest, LoadedPropsAndParticlesStayWithinTheLevelsCounts)
{
    // The small grid has no props: the first one is already too many.
    AssertionsRecorded assertions;
    m_pOctree->AddLoadedProp(nullptr);
    m_pOctree->AddLoadedParticle(nullptr);
    // These are the asserted expressions as source text, so renaming a member or changing the
    // spacing there changes what is expected here.
    EXPECT_EQ(assertions.expressions,
              (std::vector<std::string>{"m_usNumPropsLoaded<(UINT16)m_ulNumProps",
                                        "m_usNumParticlesLoaded<(UINT16)m_ulNumParticles"}));
    EXPECT_EQ(assertions.messages,
              (std::vector<std::string>{"Too many props loaded for Octree",
                                        "Too many particles loaded for Octree"}));
}
} // namespace
