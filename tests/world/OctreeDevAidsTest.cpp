// The octree's developer aids: the region-mesh link check and the point the
// editor commands work at.
#include <gtest/gtest.h>

#include "PathEditorSupport.h"
#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include <cmath>

#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/ModelInstances.h"
#include "render/Video2.h"
#include "render/VideoInternal.h"
#include "sr/srCore.h"
#include "sr/srScene.h"
#include "world/GameData.h"

namespace
{
using namespace worldtest;

// A one-triangle sub-mesh spanning the box's diagonal in x and z.
dvModelInstance* SubMeshNode(const Vector3& lo, const Vector3& hi)
{
    dvMeshModel* pModel = ConstructMeshObject(1, 3);
    pModel->getVertexLoc()[0] = srVertLoc(lo.x, lo.y, lo.z);
    pModel->getVertexLoc()[1] = srVertLoc(hi.x, lo.y, lo.z);
    pModel->getVertexLoc()[2] = srVertLoc(hi.x, hi.y, hi.z);
    pModel->getPolyVertex()[0] = {{0, 1, 2}};
    // The bounds are worked out from the vertices, so this has to follow the writes above.
    pModel->calculateBounds();
    dvModelInstance* pNode = DV_CreateInstance(pModel);
    // This reference belongs to the caller: whoever replaces or drops the node in the level's mesh
    // list must release it.
    pNode->addReference();
    return pNode;
}

class OctreeDevAids : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        fakes.interface.onShowScreenMessage = [this](const char16_t* wz)
        { shown.push_back(ToUtf8(wz)); };
    }
    void TearDown() override
    {
        // The current world is the fixture's own member, so the global pointer is cleared before
        // its meshes are released and it is destroyed.
        SetWorld(nullptr);
        for (srModelInstance* p : level.psrMeshes)
            if (p != nullptr)
                p->release();
    }

    // The root (node 1) with one child in octant 7 (the upper corner), the
    // auto-region level, whose region names sub-mesh record 1, drawn by
    // world mesh 0.
    void BuildTree(Octree& o)
    {
        // Three nodes: the unused node 0, the root and its child. Child words start after the
        // node's first word, hence the 1 + 7 for octant 7.
        o.pNodes.assign(3 * OCT_NODE_WORDS, 0);
        o.pNodes[1 * OCT_NODE_WORDS + 1 + 7] = 2;
        // The upper bits of a node's first word hold its sub-mesh record number.
        o.pNodes[2 * OCT_NODE_WORDS] = 1u << OCT_NODE_SUBMESH_SHIFT;
        o.usAutoRegionBits = 1;
        o.pSubMeshes.assign(2 * OCT_SUBMESH_RECORD_WORDS, 0);
        // Word 1 of a sub-mesh record is the index into the world's mesh list.
        o.pSubMeshes[1 * OCT_SUBMESH_RECORD_WORDS + 1] = 0;
        SetWorld(&level);
    }

    GameDirectory dir; // the octree writes its waypoints back when it goes
    fixtures::ServiceFakes fakes;
    std::vector<std::string> shown;
    World level;
};
} // namespace

TEST_F(OctreeDevAids, RegionMeshLinksAreGoodWhenEachMeshOverlapsItsRegion)
{
    struct Case
    {
        const char* zName;
        Vector3 lo, hi;
        bool fGood;
    };
    // The child cube of a 20 x 500 grid from (0, -500, 0): (5000, 4500, 5000)
    // to (10000, 9500, 10000). A mesh's box takes in the origin too.
    const Case cases[] = {
        {"inside", {6000, 5000, 6000}, {7000, 5100, 7000}, true},
        {"reaching its corner", {1000, 0, 1000}, {5000, 4500, 5000}, true},
        {"below it", {1000, 0, 1000}, {2000, 100, 2000}, false},
        {"beside it", {6000, 5000, 1000}, {7000, 5100, 2000}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        WayPointWorld world(20, 500, {});
        BuildTree(*world.pOctree);
        // The list is about to be overwritten, and the reference to the previous case's mesh would
        // be lost with it.
        for (srModelInstance* p : level.psrMeshes)
            if (p != nullptr)
                p->release();
        level.psrMeshes = {SubMeshNode(c.lo, c.hi), nullptr};
        // The fixture gathers messages across the loop, so an earlier bad link would otherwise
        // show up in this case.
        shown.clear();
        EXPECT_EQ(world.pOctree->CheckRegionMeshLinks(), c.fGood);
        if (c.fGood)
        {
            EXPECT_TRUE(shown.empty());
        }
        else
        {
            EXPECT_EQ(shown, std::vector<std::string>{" 1 Bad Region-Mesh Links!"});
        }
    }
}

TEST_F(OctreeDevAids, ARegionWithoutSubMeshIsNoBadLink)
{
    WayPointWorld world(20, 500, {});
    BuildTree(*world.pOctree);
    // Sub-mesh number 0 means the region has none, so there is nothing to compare and nothing is
    // reported.
    world.pOctree->pNodes[2 * OCT_NODE_WORDS] = 0;
    EXPECT_TRUE(world.pOctree->CheckRegionMeshLinks());
    EXPECT_TRUE(shown.empty());
}

TEST_F(OctreeDevAids, TheEditorPointIsTheCameraWhileTheCursorIsAtTheOrigin)
{
    WayPointWorld world(20, 500, {});
    Octree& o = *world.pOctree;
    o.vCameraPosition = Vector3(1250, 0, 3250);
    // With no source set and no cursor object, the cursor counts as being at the origin, and the
    // camera's position is used instead.
    SetCursorPositionSource(nullptr);
    const Vector3 camera = o.EditorPoint();
    EXPECT_FLOAT_EQ(camera.x, 1250);
    EXPECT_FLOAT_EQ(camera.z, 3250);
    SetCursorPositionSource([] { return Vector3(4250, 0, 250); });
    const Vector3 cursor = o.EditorPoint();
    EXPECT_FLOAT_EQ(cursor.x, 4250);
    EXPECT_FLOAT_EQ(cursor.z, 250);
    // The source is global state and would carry over into later tests.
    SetCursorPositionSource(nullptr);
}

TEST_F(OctreeDevAids, TheEditorPointFollowsTheReal3DCursor)
{
    WayPointWorld world(20, 500, {});
    Octree& o = *world.pOctree;
    o.vCameraPosition = Vector3(1250, 0, 3250);
    // A source would take the place of the real cursor, so it is removed before gp3DCursor is
    // tried.
    SetCursorPositionSource(nullptr);
    Cursor3D cursor;
    cursor.vPosition = Vector3(4250, 0, 250);
    gp3DCursor = &cursor;
    const Vector3 point = o.EditorPoint();
    // The cursor is a local object, so the global pointer must not outlive this test.
    gp3DCursor = nullptr;
    EXPECT_FLOAT_EQ(point.x, 4250);
    EXPECT_FLOAT_EQ(point.z, 250);
    EXPECT_FLOAT_EQ(o.EditorPoint().x, 1250) << "no cursor: the camera";
}

TEST_F(OctreeDevAids, TheCameraCellIsOutlinedInRed)
{
    ASSERT_TRUE(StartDirectDraw());
    Octree o(nullptr, nullptr);
    o.fCellSize = 100.0f;
    o.vOrigin = Vector3(0, 0, 0);
    World world;
    srScene* pScene = new srScene;
    pScene->addReference();
    srCamera* pCamera = new srCamera(pScene);
    pCamera->setViewPlane(-1, -1, 1, 1, 1);
    pCamera->setClipRange(1.0, 10000.0);
    // The front face is 250 away and reaches 50 to either side of the view axis, a ratio of 0.2.
    // On half a screen, 320 by 240, that is 64 pixels across and 48 down from the centre (320,
    // 240).
    pCamera->setLocation(150.0, 150.0, -250.0);
    world.psrCamera = pCamera;
    SetWorld(&world);
    // The party camera stands in cell (1, 1, 0): the box 100..200 on x and
    // y, 0..100 on z, seen from 250 before its front face.
    fakes.render.onGDCameraPosition = [](Vector3* p) { *p = Vector3(150, 150, 50); };
    EXPECT_TRUE(o.DrawCameraCell());
    // The world is a local object as well, so it is withdrawn before it goes out of scope.
    SetWorld(nullptr);
    pScene->release();
    // The front face spans x 256..384 and y 192..288 on the 640 x 480 screen.
    const UINT16* pPixels = GetFrameBufferPixels();
    ASSERT_NE(pPixels, nullptr);
    // Pixels are 16 bits with red in the top five, so 0xF800 is full red. The two red samples are
    // the middle of the top edge and of the left edge.
    EXPECT_EQ(pPixels[192 * 640 + 320], 0xF800);
    EXPECT_EQ(pPixels[240 * 640 + 256], 0xF800);
    // The centre stays black because the cell is drawn as lines. The back face, 350 away, appears
    // smaller but still leaves the centre clear.
    EXPECT_EQ(pPixels[240 * 640 + 320], 0);
}

TEST_F(OctreeDevAids, TheCommandsNeedAPathPlanner)
{
    WayPointWorld world(20, 500, {});
    Octree& o = *world.pOctree;
    // The planner is taken out for the calls and put back afterwards, so the world is whole again
    // when it is destroyed and the planner can be checked for way points added meanwhile.
    Pathing* pPathing = o.pPathing;
    o.pPathing = nullptr;
    EXPECT_EQ(o.EditorWayPointKey(), 0);
    o.CycleDisplays();
    o.UpdatePathDisplays();
    o.EditorLinkTeleportals({250, 0, 250}, {2250, 0, 2250});
    o.pPathing = pPathing;
    EXPECT_EQ(pPathing->m_ulNumWayPoints, 0u);
}

TEST_F(OctreeDevAids, TheGameDataViewReplacesTheLevelMeshesAndGivesThemBack)
{
    WayPointWorld world(20, 500, {});
    Octree& o = *world.pOctree;
    BuildTree(o);
    // A flat floor triangle and an upright wall triangle.
    GameData gd(0, true);
    // The triangles share no vertices, although some positions coincide, so each can have its own
    // colours: 0 to 2 for the floor, 3 to 5 for the wall.
    gd.m_pVertices = {{0, 0, 0}, {1000, 0, 0}, {0, 0, 1000}, {0, 0, 0}, {0, 1000, 0}, {0, 0, 1000}};
    gd.iNumVertices = 6;
    gd.m_pSurfaces.assign(2, GDSurface{});
    gd.m_pSurfaces[0].ulFlags = GDS_FLOOR;
    gd.m_pSurfaces[0].aiVertices[0] = 0;
    gd.m_pSurfaces[0].aiVertices[1] = 1;
    gd.m_pSurfaces[0].aiVertices[2] = 2;
    gd.m_pSurfaces[1].aiVertices[0] = 3;
    gd.m_pSurfaces[1].aiVertices[1] = 4;
    gd.m_pSurfaces[1].aiVertices[2] = 5;
    gd.iNumSurfaces = 2;
    // The global is put back at the end, because gd lives on this test's stack.
    GameData* pPrevious = gpGameData;
    gpGameData = &gd;
    srScene* pScene = new srScene();
    pScene->addReference();
    level.pStaticScene = pScene;
    dvModelInstance* pMesh = SubMeshNode({6000, 5000, 6000}, {7000, 5100, 7000});
    pMesh->SetMultiMeshIndex(0);
    level.psrMeshes = {pMesh, nullptr};

    // The first toggle builds the view's node, hangs it in the static scene and hides the level's
    // own mesh.
    o.ToggleGameDataView(&level);
    ASSERT_TRUE(o.fGameDataView);
    ASSERT_NE(o.m_pGameDataViewNode, nullptr);
    EXPECT_EQ(o.m_pGameDataViewNode->getParent(), pScene);
    EXPECT_FALSE(o.m_pGameDataViewNode->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_TRUE(pMesh->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_EQ(o.m_pGameDataViewNode->getIlluminationValue(), 2);
    dvMeshModel* pModel = static_cast<dvModelInstance*>(o.m_pGameDataViewNode)->GetMeshModel();
    ASSERT_NE(pModel, nullptr);
    EXPECT_STREQ(pModel->getName(), "GameData Mesh");
    EXPECT_EQ(pModel->getPolygonCount(), 2);
    // The floor shows its (unit) normal; the wall a dark tint.
    const srVector3T<float>* pColours = pModel->getVertexColors(0);
    EXPECT_NEAR(pColours[0].length(), 1.0f, 1e-5f);
    // The normal may point up or down depending on the winding, so its sign is left out.
    EXPECT_NEAR(std::fabs(pColours[0].y), 1.0f, 1e-5f);
    // The wall lies in the plane x = 0, so its normal has no y part, and neither has its tint.
    EXPECT_EQ(pColours[3].y, 0.0f);
    EXPECT_GE(pColours[3].length(), 0.3f - 1e-5f);
    EXPECT_LT(pColours[3].length(), 0.5f);

    // Off again: the view is hidden and the next pass recomputes the level.
    o.fVisibilityPending = false;
    o.ToggleGameDataView(&level);
    EXPECT_FALSE(o.fGameDataView);
    // The node is kept and hidden, not removed from the scene.
    EXPECT_TRUE(o.m_pGameDataViewNode->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_TRUE(o.fVisibilityPending);

    gpGameData = pPrevious;
    // The level outlives this test's scene, so it must let go of the scene before the release. The
    // mesh stays in the level's list and is released in TearDown.
    level.pStaticScene = nullptr;
    pScene->release();
}
