// Region visibility measured by what the software device draws: the
// sub-mesh nodes are quads in a synthetic octree of 4 x 4 x 4 auto regions
// of 100 units, and each pass is followed by a frame whose visible samples
// (the device's occlusion count) and pixels show which sub-meshes were left
// to draw.

#include "../sr/GERDFixture.h"

#include "fixtures/CellOctree.h"
#include "fixtures/ServiceFakes.h"
#include "render/3dapi.h"
#include "world/Octree.h"

namespace
{
using fixtures::BoxRegion;
// The device's visible-sample count above which a node counts as seen.
constexpr INT32 SEEN_SAMPLES = 9;

using fixtures::RecordOf;

class RegionVisibilityFrame : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        m_pDevice->setClearColor(0, 0, 0, 1);
        BuildOctree();
        // The camera stands in cell (2, 2, 1) and looks along +z with a
        // 90-degree view; two quads two cells ahead face it: A in cell
        // (2, 2, 3), B (green) in cell (1, 2, 3).
        m_pCamera = camera(1.0, 1000.0);
        m_pCamera->setLocation(250.0, 250.0, 150.0);
        m_world.psrCamera = m_pCamera;
        m_world.psrMeshes.assign(m_octree.ulNumMeshes, nullptr);
        Place(RecordOf(2, 2, 3), 250.0, colourMaterial(1, 1, 1));
        Place(RecordOf(1, 2, 3), 150.0, colourMaterial(0, 1, 0));
        SetWorld(&m_world);
    }
    void TearDown() override
    {
        SetWorld(nullptr);
        DeviceFixture::TearDown();
    }

    void BuildOctree()
    {
        OctFileHeader h = fixtures::CellOctreeHeader();
        m_octree.InitOctree(&h);
        fixtures::FillCellOctreeNodes(m_octree);
        // Record r names mesh node r - 1.
        for (UINT32 r = 1; r <= h.ulNumSubMeshes; ++r)
            m_octree.pSubMeshes[size_t(r) * OCT_SUBMESH_RECORD_WORDS + 1] = r - 1;
        // Region 1 holds the camera's cell and names no sub-mesh of its own.
        m_octree.pRegions = {OctRegion{}, BoxRegion({200, 200, 100}, {300, 300, 200}, 0)};
        m_octree.fLinksLoaded = true;
    }

    // A quad of 80 units in the cell of the record, two cells ahead.
    void Place(UINT32 ulRecord, double x, srMaterial* pMaterial)
    {
        m_world.psrMeshes[ulRecord - 1] = quad(m_pScene, x, 250.0, 350.0, 80.0f, 80.0f, pMaterial);
    }

    // One visibility pass, then a frame: the samples that passed the depth test.
    INT32 PassAndMeasure()
    {
        m_octree.UpdateVisibility();
        m_pDevice->resetStatistics();
        renderWith(m_pCamera);
        return m_pDevice->getStatistics().iVisibleSamples;
    }

    // A pixel of quad B, left of the centre, from 200 and from 300 units.
    gerd::Rgb QuadB() { return pixel(20, gerd::HEIGHT / 2); }
    gerd::Rgb QuadA() { return pixel(gerd::WIDTH / 2, gerd::HEIGHT / 2); }

    fixtures::ServiceFakes m_fakes;
    Octree m_octree{nullptr, nullptr};
    World m_world;
    srCamera* m_pCamera = nullptr;
};

TEST_F(RegionVisibilityFrame, TheDeviceDrawsOnlyTheSubMeshesTheRegionsLeaveShown)
{
    // A region without links: both quads are in view and drawn.
    const INT32 iBoth = PassAndMeasure();
    EXPECT_TRUE(m_octree.fCameraInRegion);
    EXPECT_FALSE(m_octree.fLinksFound);
    EXPECT_GT(iBoth, 2 * SEEN_SAMPLES);
    EXPECT_GT(QuadA().r, 200) << "quad A is drawn";
    EXPECT_GT(QuadB().g, 200) << "quad B is drawn";

    // Linked to A only, B is hidden though the device would see it.
    m_octree.pRegionLinks->Insert(1, HashValue(RecordOf(2, 2, 3)));
    const INT32 iLinked = PassAndMeasure();
    EXPECT_TRUE(m_octree.fLinksFound);
    EXPECT_GT(iLinked, SEEN_SAMPLES) << "A is still drawn";
    EXPECT_LT(iLinked, iBoth) << "B's samples are gone";
    EXPECT_GT(QuadA().r, 200);
    EXPECT_EQ(QuadB().g, 0);
    EXPECT_TRUE(m_world.psrMeshes[RecordOf(1, 2, 3) - 1]->isFlagSet(SR_NODE_HIDDEN));

    // A step back out of the region (into cell (2, 2, 0)) leaves its links
    // behind: B is drawn again.
    m_pCamera->setLocation(250.0, 250.0, 50.0);
    EXPECT_GT(PassAndMeasure(), 2 * SEEN_SAMPLES);
    EXPECT_FALSE(m_octree.fCameraInRegion);
    EXPECT_GT(QuadB().g, 200);

    // Turned round, both lie outside the octree's view and are hidden.
    m_pCamera->setRotation(0.0, 3.14159265358979, 0.0);
    EXPECT_EQ(PassAndMeasure(), 0);
    EXPECT_TRUE(m_world.psrMeshes[RecordOf(2, 2, 3) - 1]->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_TRUE(m_world.psrMeshes[RecordOf(1, 2, 3) - 1]->isFlagSet(SR_NODE_HIDDEN));

    // Turned back, one pass shows both again.
    m_pCamera->setRotation(0.0, 0.0, 0.0);
    EXPECT_GT(PassAndMeasure(), 2 * SEEN_SAMPLES);
    EXPECT_GT(QuadA().r, 200);
    EXPECT_GT(QuadB().g, 200);
}
} // namespace
