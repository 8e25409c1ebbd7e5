// The quad tree of a level without octree: its grid, the cells of its
// polygons, the scan of the view triangle and the active polygons; the level
// node's culling and polygon count.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "RenderTestSupport.h"
#include "render/3dapi.h"
#include "render/dvModelInstance.h"
#include "render/quad.h"
#include "sr/srGERD.h"
#include "sr/srModel.h"
#include "sr/srScene.h"

namespace
{
constexpr float CELL = QUAD_CELL_SIZE;

// One small triangle centred in each listed cell (x, z of the cell's centre
// given), under a model instance.
srModelInstance* MeshWithCentroids(const std::vector<srVector3T<float>>& centroids)
{
    // No vertices are shared, so polygon i uses vertices 3i to 3i + 2 and has the index of its
    // centroid in the list. The tests rely on this to name polygons.
    auto* pMesh = new srMeshModel(INT32(centroids.size() * 3), INT32(centroids.size()));
    for (size_t i = 0; i < centroids.size(); ++i)
    {
        const srVector3T<float>& c = centroids[i];
        // The offsets cancel out, -3 + 6 - 3 in x and -3 + 0 + 3 in z, so the average of the three
        // corners is exactly the given point.
        pMesh->getVertexLoc()[i * 3] = {c.x - 3, 0, c.z - 3};
        pMesh->getVertexLoc()[i * 3 + 1] = {c.x + 6, 0, c.z};
        pMesh->getVertexLoc()[i * 3 + 2] = {c.x - 3, 0, c.z + 3};
        pMesh->getPolyVertex()[i] = {{INT32(i * 3), INT32(i * 3 + 1), INT32(i * 3 + 2)}};
    }
    auto* pInstance = new dvModelInstance();
    pInstance->setModel(pMesh);
    // The instance is returned with one reference, which the caller must release or leave to the
    // fixture.
    pInstance->addReference();
    return pInstance;
}

// Groups the listed cells by row. Columns keep the order in which the scan listed them, so a test
// can check that order too.
std::map<INT32, std::vector<INT32>> RowsOf(const QuadTree& tree)
{
    std::map<INT32, std::vector<INT32>> rows;
    for (const QuadCellRef& ref : tree.updateCells)
        rows[ref.iRow].push_back(ref.iColumn);
    return rows;
}

// Owns the world of a test: the quad tree, the level mesh and the camera. Tests that do not call
// GridWorld leave them unset.
class QuadTreeTest : public rendertest::GameDirectory
{
  protected:
    void TearDown() override
    {
        // The tree goes before the mesh it was built from.
        FreeQuadTree(m_world.pQuads);
        if (m_world.pLevelMeshNode != nullptr)
            m_world.pLevelMeshNode->release();
        if (m_pCamera != nullptr)
            m_pCamera->release();
        // The field of view and the culling switch are not part of the world but outlast the test,
        // so they are put back even when a test stops half way.
        SetQuadFieldOfView(60.0f);
        SetViewConeCulling(true);
        GameDirectory::TearDown();
    }

    // A 31 x 31 grid from (0, 0) with one polygon per cell.
    void GridWorld()
    {
        // The x loop is the outer one, so the polygon of column x and row z has the index x * 31 +
        // z. Later tests use this to look up single cells. The box ends at 30 * CELL, and as that
        // border belongs to cell 30 the grid gets 31 columns and rows.
        std::vector<srVector3T<float>> centroids;
        for (INT32 x = 0; x < 31; ++x)
            for (INT32 z = 0; z < 31; ++z)
                centroids.push_back({(x + 0.5f) * CELL, 0, (z + 0.5f) * CELL});
        m_world.pLevelMeshNode = MeshWithCentroids(centroids);
        m_world.pQuads =
            BuildQuadTree(m_world.pLevelMeshNode, {0, 0, 0}, {30 * CELL, 10, 30 * CELL});
        ASSERT_NE(m_world.pQuads, nullptr);
        m_pCamera = new srCamera();
        // This reference is the one TearDown releases. The world only points to the camera.
        m_pCamera->addReference();
        m_world.psrCamera = m_pCamera;
        m_world.flObjectDrawDistance = 55000.0f;
    }

    World m_world;
    srCamera* m_pCamera = nullptr;
};

TEST_F(QuadTreeTest, GridCoversTheBoxAndBordersBelongToTheLargerCell)
{
    // A point on a border goes to the cell above it: x = 5499 is in column 0, 5500 in column 1 and
    // 11000 in column 2. The box ending at 11000 therefore needs three columns and not two.
    srModelInstance* pMesh =
        MeshWithCentroids({{5500.0f, 0, 0.5f}, {5499.0f, 0, 0.5f}, {11000, 0, 1}});
    QuadTree* pTree = BuildQuadTree(pMesh, {0, 0, 0}, {11000, 5, 1});
    ASSERT_NE(pTree, nullptr);
    EXPECT_EQ(pTree->uiColumns, 3u);
    EXPECT_EQ(pTree->uiRows, 1u);
    EXPECT_EQ(pTree->Cell(1, 0)->polygons, (std::vector<INT32>{0}));
    EXPECT_EQ(pTree->Cell(0, 0)->polygons, (std::vector<INT32>{1}));
    EXPECT_EQ(pTree->Cell(2, 0)->polygons, (std::vector<INT32>{2}));
    EXPECT_EQ(pTree->Cell(2, 0)->ubHasPolygons, 1);
    // Columns past the grid give null, so callers have to check the result.
    EXPECT_EQ(pTree->Cell(3, 0), nullptr);
    FreeQuadTree(pTree);
    pMesh->release();

    EXPECT_EQ(BuildQuadTree(nullptr, {0, 0, 0}, {1e30f, 0, 1e30f}), nullptr)
        << "a box no level has is refused";
}

TEST_F(QuadTreeTest, TheGridReachesOnlyAsFarAsTheMeshsPolygonsNeed)
{
    // A damaged level: two polygons near the corner of a box 2e7 units wide
    // (13 million cells).
    srModelInstance* pNear = MeshWithCentroids({{100, 0, 100}, {6000, 0, 200}});
    // The grid is cut down to the furthest centroid: x = 6000 lies in column 1 and z = 200 in row
    // 0, so 2 x 1 cells are enough.
    QuadTree* pTree = BuildQuadTree(pNear, {0, 0, 0}, {2e7f, 0, 2e7f});
    ASSERT_NE(pTree, nullptr);
    EXPECT_EQ(pTree->uiColumns, 2u);
    EXPECT_EQ(pTree->uiRows, 1u);
    EXPECT_EQ(pTree->Cell(1, 0)->polygons, (std::vector<INT32>{1}));
    FreeQuadTree(pTree);
    pNear->release();
    // Two polygons at opposite corners need the whole box: refused, and the
    // level runs without a quad tree.
    srModelInstance* pFar = MeshWithCentroids({{100, 0, 100}, {1.9e7f, 0, 1.9e7f}});
    // Here the furthest centroid is at 1.9e7, about 3450 cells along each side. Cutting the grid
    // down saves little and the build is refused.
    EXPECT_EQ(BuildQuadTree(pFar, {0, 0, 0}, {2e7f, 0, 2e7f}), nullptr);
    pFar->release();
}

TEST_F(QuadTreeTest, ViewTriangleOfTheIdentityCameraCoversSixWideningRows)
{
    GridWorld();
    // The camera stands 100 units inside cell (10, 2), clear of the borders, and looks along +z,
    // which is towards higher rows.
    m_pCamera->setLocation(10 * CELL + 100.0, 0.0, 2 * CELL + 100.0);
    // The result is not the number of listed cells, which is larger, and it is the same with
    // culling switched off.
    EXPECT_EQ(UpdateMesh(&m_world), 8);
    const auto rows = RowsOf(*m_world.pQuads);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.begin()->first, 2);
    EXPECT_EQ(rows.rbegin()->first, 7);
    // The triangle starts as the single column 10 and gets one more on each side. The widening
    // goes along the row only, so row 1 behind the camera stays out.
    EXPECT_EQ(rows.at(2), (std::vector<INT32>{9, 10, 11})) << "the camera's cell, widened";
    EXPECT_EQ(rows.at(3), (std::vector<INT32>{7, 8, 9, 10, 11, 12, 13}));
    size_t uiPrevious = 0;
    // Going away from the camera no row may be narrower than the one before, and each must be one
    // unbroken run of columns in rising order.
    for (const auto& [iRow, columns] : rows)
    {
        EXPECT_GE(columns.size(), uiPrevious) << iRow;
        uiPrevious = columns.size();
        EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
        EXPECT_EQ(INT32(columns.size()), columns.back() - columns.front() + 1) << "one span";
    }
    // The ends lie 8 cells to the sides in the last row, widened by one.
    EXPECT_LE(rows.at(7).front(), 10 - 8 + 1);
    // The ends are checked as limits, at most column 3 and at least column 18, and not as exact
    // columns.
    EXPECT_GE(rows.at(7).back(), 10 + 8);

    // The active polygons are exactly those of the listed cells.
    srMeshModel* pMesh = static_cast<srMeshModel*>(m_world.pLevelMeshNode->getModel());
    // Each cell holds one polygon, so the number of active polygons must equal the number of
    // listed cells.
    ASSERT_EQ(pMesh->getActivePolygonCount(), INT32(m_world.pQuads->updateCells.size()));
    std::set<INT32> active(pMesh->getActivePolygonTable(),
                           pMesh->getActivePolygonTable() + pMesh->getActivePolygonCount());
    // Column 10, row 2 has the index 10 * 31 + 2 = 312, and 311 is its neighbour in row 1.
    EXPECT_TRUE(active.count(10 * 31 + 2)) << "the camera's own cell";
    EXPECT_FALSE(active.count(10 * 31 + 1)) << "the cell behind the camera";
}

TEST_F(QuadTreeTest, TurnedCameraLooksAlongItsHeading)
{
    GridWorld();
    m_pCamera->setLocation(15 * CELL + 100.0, 0.0, 15 * CELL + 100.0);
    m_pCamera->setRotation(0.0, 3.14159265358979 / 2, 0.0); // facing +x
    UpdateMesh(&m_world);
    // Higher than any column of the grid, so the first listed cell replaces it. An empty list
    // would leave 99 and fail the check.
    INT32 iMinColumn = 99;
    for (const QuadCellRef& ref : m_world.pQuads->updateCells)
        iMinColumn = std::min(iMinColumn, ref.iColumn);
    // The camera is in column 15. The one column behind it comes from widening each row by a cell.
    EXPECT_EQ(iMinColumn, 14) << "nothing behind the camera but the widening";
}

TEST_F(QuadTreeTest, ScanListsEachCellOnceAndNothingForFlatTriangles)
{
    GridWorld();
    QuadTree& tree = *m_world.pQuads;
    // All three corners lie in column 3, so the triangle has no width. Nothing is listed although
    // it reaches over rows 2 to 9.
    const QuadCellRef flat[3] = {{3, 2}, {3, 9}, {3, 5}};
    ScanTriangle(tree, flat);
    EXPECT_TRUE(tree.updateCells.empty());

    // The middle corner in row 5 divides the triangle into two parts that meet in that row. Row 5
    // belongs to both and must still be listed once.
    const QuadCellRef split[3] = {{0, 0}, {10, 5}, {2, 10}};
    ScanTriangle(tree, split);
    std::set<std::pair<INT32, INT32>> seen;
    for (const QuadCellRef& ref : tree.updateCells)
        EXPECT_TRUE(seen.insert({ref.iColumn, ref.iRow}).second)
            << ref.iColumn << "," << ref.iRow << " twice";
    const auto rows = RowsOf(tree);
    EXPECT_EQ(rows.size(), 11u) << "rows 0 to 10, the split row once";

    // Every corner has a negative column and row, so no cell of the grid is touched. The empty
    // result also shows that a scan drops the cells listed by the one before.
    const QuadCellRef outside[3] = {{-40, -9}, {-30, -2}, {-35, -20}};
    ScanTriangle(tree, outside);
    EXPECT_TRUE(tree.updateCells.empty());
}

TEST_F(QuadTreeTest, ObjectsOfSeenCellsAreHiddenOncePerStamp)
{
    GridWorld();
    m_pCamera->setLocation(10 * CELL + 100.0, 0.0, 2 * CELL + 100.0);
    srNode node;
    // Both cells are in the camera's view. Only the object of the hidden kind may reach the list,
    // so the entry of kind 0 for the same node must add nothing.
    m_world.pQuads->Cell(10, 2)->objects.push_back({QUAD_OBJECT_HIDDEN_KIND, &node});
    m_world.pQuads->Cell(10, 3)->objects.push_back({0, &node});
    m_world.pQuads->uiStamp = 1;
    UpdateMesh(&m_world);
    // The second update runs under the same stamp and must not list the node again.
    UpdateMesh(&m_world);
    EXPECT_EQ(m_world.nodesToHide, (std::vector<srNode*>{&node}));
    // A new stamp makes the object count as not yet handled. The list is not emptied by an update,
    // so the node is now in it twice.
    ++m_world.pQuads->uiStamp;
    UpdateMesh(&m_world);
    EXPECT_EQ(m_world.nodesToHide.size(), 2u);
}

TEST_F(QuadTreeTest, WithoutViewConeCullingEveryPolygonStaysActive)
{
    GridWorld();
    m_pCamera->setLocation(10 * CELL + 100.0, 0.0, 2 * CELL + 100.0);
    srMeshModel* pMesh = static_cast<srMeshModel*>(m_world.pLevelMeshNode->getModel());
    // With culling off the scan no longer limits the mesh, and all 31 x 31 = 961 polygons are
    // active, including number 311 behind the camera.
    SetViewConeCulling(false);
    EXPECT_EQ(UpdateMesh(&m_world), 8);
    ASSERT_EQ(pMesh->getActivePolygonCount(), 31 * 31);
    std::set<INT32> active(pMesh->getActivePolygonTable(),
                           pMesh->getActivePolygonTable() + pMesh->getActivePolygonCount());
    EXPECT_TRUE(active.count(10 * 31 + 1)) << "the cell behind the camera";
    SetViewConeCulling(true);
    // The switch takes effect at the next update, which cuts the table back to the listed cells.
    UpdateMesh(&m_world);
    EXPECT_EQ(pMesh->getActivePolygonCount(), INT32(m_world.pQuads->updateCells.size()));
}

TEST_F(QuadTreeTest, AllPolygonsActiveAndMissingPieces)
{
    // Called before GridWorld on purpose, while the world has no mesh yet.
    SetAllPolygonsActive(&m_world); // no level mesh: nothing
    GridWorld();
    SetAllPolygonsActive(&m_world);
    srMeshModel* pMesh = static_cast<srMeshModel*>(m_world.pLevelMeshNode->getModel());
    ASSERT_EQ(pMesh->getActivePolygonCount(), 31 * 31);
    // With everything active the table is the plain sequence, each entry holding its own index.
    EXPECT_EQ(pMesh->getActivePolygonTable()[100], 100);

    fixtures::AssertionsThrow asserts;
    EXPECT_THROW(UpdateMesh(nullptr), fixtures::AssertionFailure);
    // A world without quad tree, mesh and camera is refused by an assertion, just like a null
    // world.
    World bare;
    EXPECT_THROW(UpdateMesh(&bare), fixtures::AssertionFailure);
}

// ---- the level node ----------------------------------------------------------------

TEST_F(QuadTreeTest, LevelNodeSkipsHiddenSubMeshesAndCountsWhatItDraws)
{
    srGERD* pDevice = srGERD::loadDevice("srDD_Software");
    if (pDevice == nullptr)
        GTEST_SKIP() << "no software device";
    srScene* pScene = new srScene();
    pScene->addReference();
    // The level and everything below it hang on the scene, so releasing the scene at the end is
    // the only clean-up needed.
    auto* pLevel = new dvLevel(pScene);
    srCamera* pCamera = new srCamera(pScene);
    pCamera->setClipRange(1.0, 10000.0);
    pCamera->setViewPlane(1.0, 1.0);
    // Three one-polygon meshes 100 units ahead; one behind the camera.
    std::vector<dvModelInstance*> meshes;
    const double z[4] = {100, 100, 100, -500};
    for (int i = 0; i < 4; ++i)
    {
        srModelInstance* p = MeshWithCentroids({{0, 0, 0}});
        auto* pInstance = static_cast<dvModelInstance*>(p);
        pInstance->setParent(pLevel, 1);
        // Gives back the reference from MeshWithCentroids. The order matters: the level must hold
        // the instance first, or this release would delete it.
        pInstance->release();
        pInstance->setLocation(0.0, 0.0, z[i]);
        pInstance->SetMultiMeshIndex(i);
        // The vertices were written directly into the mesh, so its bounds have to be worked out
        // before the level can cull by them.
        static_cast<srMeshModel*>(pInstance->getModel())->calculateBounds();
        meshes.push_back(pInstance);
    }
    meshes[1]->setFlag(SR_NODE_HIDDEN);
    meshes[2]->setFlag(SR_NODE_HIDDEN);
    // The index -1 exempts a mesh from the hidden flag. Of the four, mesh 0 and this one are drawn
    // with one polygon each, which makes the 2 expected below.
    meshes[2]->SetMultiMeshIndex(-1); // the single mesh of a level without octree

    srTraverseInfo info;
    pLevel->traverse(info);
    ASSERT_EQ(info.iCount, 1) << "only the level node is queued";
    pDevice->setCamera(pCamera);
    srProcessInfo process;
    process.pDevice = pDevice;
    process.pCamera = pCamera;
    pLevel->process(process, 0);
    EXPECT_EQ(pLevel->uiDrawnPolygons, 2u) << "mesh 0 and the level mesh; 1 hidden, 3 behind";
    pScene->release();
}
TEST_F(QuadTreeTest, WithoutViewConeCullingTheLevelNodeDrawsWhatLiesBehind)
{
    srGERD* pDevice = srGERD::loadDevice("srDD_Software");
    if (pDevice == nullptr)
        GTEST_SKIP() << "no software device";
    srScene* pScene = new srScene();
    pScene->addReference();
    auto* pLevel = new dvLevel(pScene);
    srCamera* pCamera = new srCamera(pScene);
    pCamera->setClipRange(1.0, 10000.0);
    pCamera->setViewPlane(1.0, 1.0);
    // One one-polygon mesh ahead of the camera, one behind it.
    for (double z : {100.0, -500.0})
    {
        auto* pInstance = static_cast<dvModelInstance*>(MeshWithCentroids({{0, 0, 0}}));
        pInstance->setParent(pLevel, 1);
        // The level already holds the instance, so only the helper's extra reference is dropped.
        pInstance->release();
        pInstance->setLocation(0.0, 0.0, z);
        static_cast<srMeshModel*>(pInstance->getModel())->calculateBounds();
    }
    pDevice->setCamera(pCamera);
    srProcessInfo process;
    process.pDevice = pDevice;
    process.pCamera = pCamera;
    // Culling is switched on, off and on again for the same scene. The last pass shows that the
    // switch is read in each call and that the polygon count starts afresh, going from 2 back to
    // 1.
    const struct
    {
        bool fCulling;
        UINT32 uiDrawn;
    } passes[] = {{true, 1}, {false, 2}, {true, 1}};
    for (const auto& pass : passes)
    {
        SetViewConeCulling(pass.fCulling);
        pLevel->process(process, 0);
        EXPECT_EQ(pLevel->uiDrawnPolygons, pass.uiDrawn) << pass.fCulling;
    }
    pScene->release();
}
} // namespace
