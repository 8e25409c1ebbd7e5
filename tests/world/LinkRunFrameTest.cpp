// The link runs on the software device: a synthetic octree of 4 x 4 x 4
// auto regions of 100 units whose sub-mesh nodes are quads round a camera
// in region 1. What each candidate draws (its samples that pass the depth
// test) decides the links.

#include "../sr/GERDFixture.h"
#include <cmath>

#include "fixtures/CellOctree.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/dvMeshModel.h"
#include "world/Octree.h"

namespace
{
using fixtures::BoxRegion;
constexpr double PI = 3.14159265358979;

using fixtures::RecordOf;

// The records of the scene. B lies straight behind A but has the lower
// record number, so it draws first and is seen only until A's depth is in
// the frame. C stands behind the camera, facing it; D is a speck; E is
// already linked to region 1.
const UINT32 A = RecordOf(2, 2, 2);
const UINT32 B = RecordOf(1, 2, 1);
const UINT32 C = RecordOf(3, 2, 1);
const UINT32 D = RecordOf(3, 2, 2);
const UINT32 E = RecordOf(1, 2, 2);
constexpr UINT32 REGION = 1;
const Vector3 EYE{250, 250, 150};

class LinkRunFrame : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        m_pDevice->setViewPort(0, 0, gerd::WIDTH, gerd::HEIGHT);
        BuildOctree();
        m_pCamera = camera(1.0, 1000.0);
        m_pCamera->setLocation(10.0, 20.0, 30.0);
        m_world.psrCamera = m_pCamera;
        m_world.psrMeshes.assign(m_octree.ulNumMeshes, nullptr);
        Place(A, 250, 350, 80, false);
        Place(B, 250, 380, 40, false);
        Place(C, 250, -50, 80, true);
        Place(D, 350, 350, 1, false);
        Place(E, 150, 350, 80, false);
        m_octree.pRegionLinks->Insert(REGION, HashValue(E));
        SetWorld(&m_world);
        SetLinkDevice(m_pDevice);
    }
    void TearDown() override
    {
        SetLinkDevice(nullptr);
        SetWorld(nullptr);
        DeviceFixture::TearDown();
    }

    void BuildOctree()
    {
        OctFileHeader h = fixtures::CellOctreeHeader();
        m_octree.InitOctree(&h);
        fixtures::FillCellOctreeNodes(m_octree);
        for (UINT32 r = 1; r <= h.ulNumSubMeshes; ++r)
            m_octree.pSubMeshes[size_t(r) * OCT_SUBMESH_RECORD_WORDS + 1] = r - 1;
        m_octree.pRegions = {OctRegion{}, BoxRegion({200, 200, 100}, {300, 300, 200}, 0)};
        m_octree.fLinksLoaded = true;
    }

    void Place(UINT32 ulRecord, double x, double z, float flSize, bool fTurned)
    {
        srModelInstance* pQuad =
            quad(m_pScene, x, 250.0, z, flSize, flSize, colourMaterial(1, 1, 1));
        if (fTurned)
            pQuad->setRotation(0.0, PI, 0.0);
        m_world.psrMeshes[ulRecord - 1] = pQuad;
    }

    bool Linked(UINT32 r) const { return m_octree.pLinkedMeshes->Test(r); }
    bool Hidden(UINT32 r) const { return m_world.psrMeshes[r - 1]->isFlagSet(SR_NODE_HIDDEN); }

    fixtures::ServiceFakes m_fakes;
    Octree m_octree{nullptr, nullptr};
    World m_world;
    srCamera* m_pCamera = nullptr;
};

TEST_F(LinkRunFrame, ASamplePointLinksWhatTheDeviceSeesAllRound)
{
    EXPECT_EQ(m_octree.LinkSamplePoint(EYE, true, true, 0), REGION) << "the point's region";

    struct Case
    {
        const char* zWhat;
        UINT32 ulRecord;
        bool fLinked;
    };
    for (const Case& c : {Case{"A in front", A, true}, Case{"B behind A", B, false},
                          Case{"C behind the camera", C, true}, Case{"D a speck", D, false},
                          Case{"E linked before", E, false}})
    {
        EXPECT_EQ(Linked(c.ulRecord), c.fLinked) << c.zWhat;
        EXPECT_TRUE(Hidden(c.ulRecord)) << c.zWhat << ": every candidate is hidden afterwards";
    }
    const srVector3T<double> at = m_pCamera->getLocation();
    EXPECT_EQ(Vector3(float(at.x), float(at.y), float(at.z)), EYE);
}

TEST_F(LinkRunFrame, LinkedMeshesAreNotDrawnSoWhatTheyHidIsMeasured)
{
    // A and C linked before: A is not drawn, so B behind it is seen.
    m_octree.pRegionLinks->Insert(REGION, HashValue(A));
    m_octree.pRegionLinks->Insert(REGION, HashValue(C));
    EXPECT_EQ(m_octree.LinkSamplePoint(EYE, true, true, REGION), REGION);
    EXPECT_TRUE(Linked(B));
    EXPECT_FALSE(Linked(A) || Linked(C) || Linked(E));

    // With B linked too, nothing new is seen: no key.
    m_octree.pRegionLinks->Insert(REGION, HashValue(B));
    EXPECT_EQ(m_octree.LinkSamplePoint(EYE, true, true, REGION), 0u);
    EXPECT_EQ(m_octree.pLinkedMeshes->NumSet(), 0u);
}

class LinkRunLevel : public LinkRunFrame
{
  protected:
    void SetUp() override
    {
        LinkRunFrame::SetUp();
        if (IsSkipped())
            return;
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.WriteFile("Levels/keep.txt", std::string("the level's folder"));
        ASSERT_TRUE(m_octree.SetLevelName(LEVEL));
        m_octree.fNodeSpacing = 100.0f;
    }
    void TearDown() override
    {
        m_octree.fLinksChanged = m_octree.fPointsChanged = false;
        SetGameDirectory("");
        LinkRunFrame::TearDown();
    }
    static constexpr const char* LEVEL = "Levels\\Keep.oct";
    fixtures::TempDir m_dir;
};

TEST_F(LinkRunLevel, ALinkRunSamplesTheStoredPointsIntoAFreshTableAndSavesIt)
{
    ASSERT_TRUE(m_octree.AddSamplePoint(EYE));
    const srMatrix3T<double> rotation = m_pCamera->getRotation();
    double l, b, r, t, d;
    m_pCamera->getViewPlane(l, b, r, t, d);

    ASSERT_TRUE(m_octree.LinkLevel(false));

    // The old link of E is gone with the old table, so E is measured too.
    EXPECT_TRUE(m_octree.HasRegionLink(REGION, UINT16(A)));
    EXPECT_TRUE(m_octree.HasRegionLink(REGION, UINT16(C)));
    EXPECT_TRUE(m_octree.HasRegionLink(REGION, UINT16(E)));
    EXPECT_FALSE(m_octree.HasRegionLink(REGION, UINT16(B)));
    EXPECT_FALSE(m_octree.HasRegionLink(REGION, UINT16(D)));
    EXPECT_TRUE(m_octree.fLinksChanged && m_octree.fLinksLoaded && m_octree.fVisibilityPending);

    // The camera is back where it was, with its view.
    EXPECT_EQ(m_pCamera->getLocation().z, 30.0);
    EXPECT_EQ(m_pCamera->getRotation().m[2][2], rotation.m[2][2]);
    double l2, b2, r2, t2, d2;
    m_pCamera->getViewPlane(l2, b2, r2, t2, d2);
    EXPECT_EQ(std::make_tuple(l2, b2, r2, t2, d2), std::make_tuple(l, b, r, t, d));

    // The file holds the three links and reads back into another octree.
    Octree reread{nullptr, nullptr};
    reread.InitOctree(nullptr);
    ASSERT_TRUE(reread.ReadRegionLinks(LEVEL));
    EXPECT_TRUE(reread.HasRegionLink(REGION, UINT16(A)));
    EXPECT_TRUE(reread.HasRegionLink(REGION, UINT16(E)));
    EXPECT_FALSE(reread.HasRegionLink(REGION, UINT16(B)));
    EXPECT_EQ(m_octree.samplePoints.size(), 1u);
}

TEST_F(LinkRunLevel, AFullRunDiscardsTheSamplePointsAndTheirFile)
{
    ASSERT_TRUE(m_octree.AddSamplePoint(EYE));
    ASSERT_TRUE(m_octree.SaveSamplePoints(LEVEL));
    ASSERT_TRUE(FileExists("Levels\\Keep.pts"));
    SetPlainInstances(true);

    ASSERT_TRUE(m_octree.LinkLevel(true));
    EXPECT_FALSE(IsPlainInstances()) << "the run ends a developer's flat drawing";
    EXPECT_TRUE(m_octree.samplePoints.empty());
    EXPECT_FALSE(FileExists("Levels\\Keep.pts"));
    // No path planner: no floor was sampled, so no link was made.
    EXPECT_FALSE(m_octree.HasRegionLink(REGION, UINT16(E))) << "the old links are replaced";
}
TEST_F(LinkRunLevel, ASamplePointAtTheCameraLinksFromThereOnceAndARelinkStartsItAfresh)
{
    m_pCamera->setLocation(EYE.x, EYE.y, EYE.z);
    double l, b, r, t, d;
    m_pCamera->getViewPlane(l, b, r, t, d);
    ASSERT_TRUE(m_octree.AddSamplePointAtCamera());
    ASSERT_EQ(m_octree.samplePoints.size(), 1u);
    EXPECT_EQ(m_octree.samplePoints[0].z, EYE.z);
    EXPECT_TRUE(m_octree.HasRegionLink(REGION, UINT16(A)));
    EXPECT_FALSE(m_octree.HasRegionLink(REGION, UINT16(D))) << "a speck draws too little";
    EXPECT_TRUE(m_octree.fPointsChanged && m_octree.fLinksChanged && m_octree.fVisibilityPending);
    double l2, b2, r2, t2, d2;
    m_pCamera->getViewPlane(l2, b2, r2, t2, d2);
    EXPECT_EQ(std::make_tuple(l2, b2, r2, t2, d2), std::make_tuple(l, b, r, t, d));
    EXPECT_EQ(m_pCamera->getLocation().z, double(EYE.z));
    // The same place again adds nothing.
    EXPECT_FALSE(m_octree.AddSamplePointAtCamera());
    EXPECT_EQ(m_octree.samplePoints.size(), 1u);

    // The relink deletes the region's links and its point, then samples again.
    UINT32 ulLinks = 0, ulPoints = 0;
    m_octree.RelinkAtCamera(&ulLinks, &ulPoints);
    EXPECT_GE(ulLinks, 2u) << "E's and A's links at least";
    EXPECT_EQ(ulPoints, 1u);
    EXPECT_EQ(m_octree.samplePoints.size(), 1u);
    EXPECT_TRUE(m_octree.HasRegionLink(REGION, UINT16(A)));
}
} // namespace
