// Ground shadows: the texture coordinates projected from above, the runs of
// floor polygons per level mesh, the copy of a creature's shadow, and what
// a frame asks of the octree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../sr/GERDFixture.h"
#include "RenderTestSupport.h"
#include "fixtures/TargaWriter.h"
#include "render/3dapi.h"
#include "render/dvBinIStream.h"
#include "render/dvGroundShadow.h"
#include "render/dvTriMeshPipeline.h"
#include "sr/srCore.h"
#include "sr/srTexture.h"

namespace
{
constexpr float HALF_PI = 1.5707963f;

TEST(GroundShadowTexCoordsTest, FollowTheHeadingAndBothSizes)
{
    struct Case
    {
        float flHeading, flHalfLength, flHalfWidth, dx, dz, u, v;
    };
    // Along the heading, u = 0.5 + along / (2 * half length); across it, v = 0.5 + across / (2 *
    // half width). In the sixth case v = 0.5 + 300 / 1000 = 0.8, and the zero length leaves u at
    // 0.5 instead of dividing by zero. The last case gives u = 0.5 + 700 / 1000 = 1.2, so
    // coordinates beyond the shadow's edge are not clamped.
    const Case cases[] = {
        {0, 500, 500, 0, 500, 1.0f, 0.5f},       // ahead: the far end of the length
        {0, 500, 500, 500, 0, 0.5f, 1.0f},       // to +x: the far side of the width
        {HALF_PI, 500, 500, 0, 500, 0.5f, 0.0f}, // turned a quarter: ahead is across
        {0, 1000, 250, 0, -1000, 0.0f, 0.5f},    // the near end of a long shadow
        {0, 1000, 250, -250, 0, 0.5f, 0.0f},
        {0, 0, 500, 300, 700, 0.5f, 0.8f}, // no length: no spread along it
        {0, 500, 0, 300, 700, 1.2f, 0.5f},
    };
    for (const Case& c : cases)
    {
        // Starts from values that no case expects, so an output left unwritten fails.
        float u = -1, v = -1;
        GroundShadowTexCoords(c.flHeading, c.flHalfLength, c.flHalfWidth, c.dx, c.dz, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-5) << c.flHeading << " " << c.dx << " " << c.dz;
        EXPECT_NEAR(v, c.v, 1e-5) << c.flHeading << " " << c.dx << " " << c.dz;
    }
}

TEST(GroundShadowRunsTest, OneRunPerMeshOfAtMostThirtyPolygons)
{
    // An id holds the mesh in its upper 16 bits and the polygon in its lower 16, and a zero ends
    // the list. Mesh 2 gets 35 polygons, five more than a run takes.
    std::vector<UINT32> ids;
    for (UINT32 p = 1; p <= 35; ++p)
        ids.push_back((2u << 16) | p);
    ids.push_back((5u << 16) | 7);
    ids.push_back(0);
    ids.push_back((9u << 16) | 1); // past the end
    const std::vector<GroundShadowRun> runs = GroundShadowRuns(ids.data());
    // Polygons 31 to 35 do not open a second run for mesh 2, and the entry after the zero is not
    // read; either mistake would give a third run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].uiMesh, 2u);
    ASSERT_EQ(runs[0].polygons.size(), 30u) << "the rest of the run is skipped";
    EXPECT_EQ(runs[0].polygons.front(), 1);
    EXPECT_EQ(runs[0].polygons.back(), 30);
    EXPECT_EQ(runs[1].uiMesh, 5u);
    EXPECT_EQ(runs[1].polygons, (std::vector<INT32>{7}));
    EXPECT_TRUE(GroundShadowRuns(nullptr).empty());
}

// Runs without a device: the octree query is faked, its arguments are recorded in m_asked and its
// answer comes from m_ids.
class GroundShadowTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        srInit();
        RegisterTextureStreams();
        fixtures::TargaImage image{2, 2, {0x80000000, 0x80000000, 0x80000000, 0x80000000}};
        fixtures::TargaOptions options;
        options.iBits = 32;
        // The first shadow loads the shared texture, so the file has to exist before a test makes
        // one. 32 bits keep the alpha channel, which is where the shadow's darkness lies.
        m_dir.WriteFile("Data/Monsters/Bitmaps/Shadow.tga", fixtures::WriteTarga(image, options));
        m_fakes.world.onOctreeFloorPolysUnder = [this](const Vector3& p, float w, float d)
        {
            // Of the point only the height is kept. The returned pointer leads into m_ids, so the
            // list must not change while the caller still reads it.
            m_asked.push_back({p.y, w, d});
            return m_ids.data();
        };
    }
    void TearDown() override
    {
        // The option is a global that one test switches off, so it is put back for the tests that
        // follow.
        SetGroundShadowsEnabled(true);
        srExit();
        GameDirectory::TearDown();
    }
    struct Query
    {
        float flY, flHalfWidth, flDepth;
    };
    std::vector<Query> m_asked;
    // A lone zero is an empty list: by default there is no floor under the shadow.
    std::vector<UINT32> m_ids{0};
    fixtures::AssertionsThrow m_asserts;
};

TEST_F(GroundShadowTest, ANewShadowIsAThousandUnitsSquareAndItsCopyKeepsItsShape)
{
    auto* pParent = new srNode();
    pParent->addReference();
    auto* pShadow = new dvGroundShadow(pParent);
    pShadow->setName("Ground Shadow");
    EXPECT_EQ(pShadow->flHalfWidth, 500.0f);
    EXPECT_EQ(pShadow->flHalfLength, 500.0f);
    EXPECT_NE(GetGroundShadowTexture(), nullptr) << "the shared texture is made once";
    // Heading and sizes differ from those of a new shadow, so a copy that merely started from the
    // defaults would fail.
    pShadow->flHeading = 1.0f;
    pShadow->flHalfWidth = 300.0f;
    pShadow->flHalfLength = 700.0f;
    dvGroundShadow* pCopy = CopyGroundShadow(pShadow);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->getParent(), pParent);
    EXPECT_STREQ(pCopy->getName(), "Ground Shadow");
    EXPECT_EQ(pCopy->flHeading, 1.0f);
    EXPECT_EQ(pCopy->flHalfWidth, 300.0f);
    EXPECT_EQ(pCopy->flHalfLength, 700.0f);
    auto* pKitCopy = static_cast<dvGroundShadow*>(pShadow->vCopy());
    EXPECT_EQ(pKitCopy->flHalfLength, 700.0f);
    // This copy is released by the test itself, apart from the parent's release below, which
    // covers the shadow and the first copy.
    pKitCopy->release();
    pParent->release();
}

TEST_F(GroundShadowTest, AFrameAsksForTheFloorUnderTheRaisedLocationUnlessTheOptionIsOff)
{
    auto* pShadow = new dvGroundShadow(nullptr);
    pShadow->flHalfWidth = 200.0f;
    pShadow->flHalfLength = 400.0f;
    pShadow->setLocation(10.0, 100.0, 20.0);
    // Two polygons of the same mesh, so they have to come back as one run.
    m_ids = {(3u << 16) | 4, (3u << 16) | 9, 0};
    const std::vector<GroundShadowRun> runs = pShadow->FloorRuns();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].flY, 600.0f) << "raised by 500";
    EXPECT_EQ(m_asked[0].flHalfWidth, 400.0f) << "the larger half size";
    // The half size r is the larger of 200 and 400, so the depth is 2 * 400 + 500 = 1300, measured
    // from a point raised from 100 to 600.
    EXPECT_EQ(m_asked[0].flDepth, 1300.0f) << "2r + 500";
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].polygons, (std::vector<INT32>{4, 9}));

    SetGroundShadowsEnabled(false);
    EXPECT_TRUE(pShadow->FloorRuns().empty());
    // The option is back on for the second call, so each of the two conditions is tested alone. A
    // zero width is enough, although the length is still 400.
    pShadow->flHalfWidth = 0.0f;
    SetGroundShadowsEnabled(true);
    EXPECT_TRUE(pShadow->FloorRuns().empty());
    EXPECT_EQ(m_asked.size(), 1u) << "option off or zero size: no query";
    pShadow->release();
}
} // namespace

TEST_F(GroundShadowTest, TheLastShadowGoingReleasesTheSharedTextureAndMaterial)
{
    auto* pFirst = new dvGroundShadow();
    // The shadows have no parent, so this reference is what keeps them; releasing it destroys
    // them.
    pFirst->addReference();
    auto* pSecond = new dvGroundShadow();
    pSecond->addReference();
    srTexture* pTexture = GetGroundShadowTexture();
    ASSERT_NE(pTexture, nullptr);
    // The count is taken with two shadows alive and must not change when one goes: the shadows
    // share one hold on the texture instead of each adding its own.
    const INT32 iHeld = pTexture->getReferenceCount();
    pFirst->release();
    EXPECT_EQ(GetGroundShadowTexture(), pTexture) << "still shared by the second";
    EXPECT_EQ(pTexture->getReferenceCount(), iHeld);
    pSecond->release();
    EXPECT_EQ(GetGroundShadowTexture(), nullptr);
    EXPECT_EQ(GetGroundShadowMaterial(), nullptr);
    // A later shadow loads them again.
    auto* pThird = new dvGroundShadow();
    pThird->addReference();
    EXPECT_NE(GetGroundShadowTexture(), nullptr);
    EXPECT_NE(GetGroundShadowMaterial(), nullptr);
    pThird->release();
}

namespace
{
// A white floor square filling the view from above, as level mesh 1, and a
// ground shadow of opaque black over it, drawn on the software device with
// and without a pick running at the view's centre.
class GroundShadowFrameTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }

    void SetUp() override
    {
        ShutdownFileDatabase();
        m_dir.EnterAsWorkingDirectory();
        SetGameDirectory(m_dir.Path().c_str());
        DeviceFixture::SetUp();
        // The base fixture may skip the test. What follows needs its device, so nothing more is
        // built, and TearDown then finds no world to destroy.
        if (IsSkipped())
            return;
        RegisterTextureStreams();
        InstallTriMeshPipeline(m_pDevice);
        fixtures::TargaImage image{2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}};
        fixtures::TargaOptions options;
        options.iBits = 32;
        m_dir.WriteFile("Data/Monsters/Bitmaps/Shadow.tga", fixtures::WriteTarga(image, options));
        m_pWorld = CreateWorld();
        ASSERT_NE(m_pWorld, nullptr);
        SetWorld(m_pWorld);
        m_pFloor = quad(m_pScene, 0, 0, 0, 1, 1, colourMaterial(1, 1, 1));
        // Slot 0 stays empty so that the floor becomes mesh 1, the number the ids in m_floorIds
        // carry.
        m_pWorld->psrMeshes = {nullptr, m_pFloor};
        // Both triangles of mesh 1 lie under the shadow.
        m_fakes.world.onOctreeFloorPolysUnder = [this](const Vector3&, float, float)
        { return m_floorIds.data(); };
        // Made last, because the texture file must exist by then. As a child of the scene it is
        // drawn with the scene's render call.
        m_pShadow = new dvGroundShadow(m_pScene);
    }
    void TearDown() override
    {
        if (m_pWorld != nullptr)
        {
            // The floor was made under the scene, so the world lets go of it before it is
            // destroyed. The global pointer is cleared first too, so that it never names a freed
            // world.
            m_pWorld->psrMeshes.clear();
            SetWorld(nullptr);
            DestroyWorld(m_pWorld);
        }
        DeviceFixture::TearDown();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    // One frame; with fPick a pick runs at the centre, and what it found.
    srNode* Frame(bool fPick)
    {
        srNode* pFound = nullptr;
        m_pDevice->beginFrame();
        m_pDevice->setViewPort(0, 0, gerd::WIDTH, gerd::HEIGHT);
        m_pDevice->setScissor(0, 0, gerd::WIDTH, gerd::HEIGHT);
        m_pDevice->clear(true, true);
        // The view is one unit wide and high, so the floor square fills it exactly and its middle
        // lies at the centre pixel.
        m_pDevice->setOrthographic(-0.5, 0.5, -0.5, 0.5, -10, 10);
        m_pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
        m_pDevice->loadIdentity();
        if (fPick)
        {
            m_pDevice->setPickKey(nullptr);
            // Pick coordinates count from the middle of the view, so 0, 0 is the same spot that
            // CentreBrightness reads.
            m_pDevice->pushPick(0, 0);
        }
        m_pScene->render(m_pDevice, nullptr);
        if (fPick)
        {
            // Checked before popPick, which ends the pick. A shadow that suspends picking while it
            // draws must have resumed it by now.
            EXPECT_TRUE(m_pDevice->isPicking()) << "the shadow gives the pick back";
            pFound = m_pDevice->popPick();
        }
        m_pDevice->flushRenderers();
        m_pDevice->endFrame();
        return pFound;
    }
    // The sum of the three channels, from 0 for black to 765 for white.
    int CentreBrightness()
    {
        const gerd::Rgb c = pixel(gerd::WIDTH / 2, gerd::HEIGHT / 2);
        return c.r + c.g + c.b;
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    fixtures::ExpectNotBuilt m_pendingRender{
        {"Environment.*", "3dapi.*", "dvMeshModel.*", "Video2.*"}};
    World* m_pWorld = nullptr;
    srModelInstance* m_pFloor = nullptr;
    dvGroundShadow* m_pShadow = nullptr;
    // Polygon 0 of mesh 1 is 65536, not zero, so it does not end the list; only polygon 0 of mesh
    // 0 would be taken for the end.
    std::vector<UINT32> m_floorIds{(1u << 16) | 0, (1u << 16) | 1, 0};
};

TEST_F(GroundShadowFrameTest, AShadowIsDrawnWhilePickingAndIsNeverPicked)
{
    // The first frame hides the shadow to measure the bare floor, which the shadowed frames are
    // compared with.
    m_pShadow->setFlag(SR_NODE_HIDDEN);
    Frame(false);
    const int iFloor = CentreBrightness();
    ASSERT_GT(iFloor, 600) << "the floor alone is white";
    m_pShadow->clearFlag(SR_NODE_HIDDEN);
    Frame(false);
    const int iShadowed = CentreBrightness();
    EXPECT_LT(iShadowed, iFloor / 2) << "the shadow darkens the floor";

    EXPECT_EQ(Frame(true), m_pFloor) << "the floor under the shadow is picked, not the shadow";
    // Exactly equal, not just darker: a running pick must not change how the shadow is drawn.
    EXPECT_EQ(CentreBrightness(), iShadowed) << "the shadow is drawn with the pick running";
}
} // namespace
