// The frame's bookkeeping that needs no device: the 3D viewport and the
// camera view planes, the pick point, and the frame-buffer helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "render/3dapi.h"
#include "render/DirtyCells.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "render/dvSurface2D.h"
#include "sr/srColorSurface.h"
#include "sr/srMaterial.h"
#include "sr/srScene.h"

namespace
{
// A level world and a sky world, each a scene with a camera, with the
// field-of-view wobble running.
class CameraWorld
{
  public:
    CameraWorld()
    {
        // A reference is held on each scene, while the cameras are attached to their scene by the
        // constructor and are not released separately.
        m_pScene = new srScene();
        m_pScene->addReference();
        m_pCamera = new srCamera(m_pScene);
        m_pSkyScene = new srScene();
        m_pSkyScene->addReference();
        m_pSkyCamera = new srCamera(m_pSkyScene);
        m_level.pStaticScene = m_pScene;
        m_level.psrCamera = m_pCamera;
        m_sky.pStaticScene = m_pSkyScene;
        m_sky.psrCamera = m_pSkyCamera;
        SetWorld(&m_level);
        SetSkyWorld(&m_sky);
        // Counts the queries and answers that no wobble runs, so the field of view stays fixed and
        // the view planes can be worked out exactly.
        m_fakes.world.onIsWobbleActive = [this]
        {
            ++m_uiWobbleQueries;
            return false;
        };
    }
    ~CameraWorld()
    {
        // The worlds are unset before the scenes are released, so that the renderer is not left
        // pointing at members of a destroyed object.
        SetWorld(nullptr);
        SetSkyWorld(nullptr);
        srReleaseRef(m_pScene);
        srReleaseRef(m_pSkyScene);
    }
    // A copy would release the same scenes a second time, and its wobble callback would still
    // count into the original object.
    CameraWorld(const CameraWorld&) = delete;
    CameraWorld& operator=(const CameraWorld&) = delete;

    srScene* m_pScene;
    srCamera* m_pCamera;
    srScene* m_pSkyScene;
    srCamera* m_pSkyCamera;
    World m_level;
    World m_sky;
    fixtures::ServiceFakes m_fakes;
    // How often the viewport asked whether the wobble runs.
    UINT32 m_uiWobbleQueries = 0;
};

class FrameStateTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // The viewport and the dirty cells outlast the test, so the full screen is put back here.
        // m_world is still alive at this point, and the call can reach its cameras.
        SetViewport3D(0, 0, 639, 479);
        ClearDirtyCells(GetDirtyCells());
    }
    CameraWorld m_world;
};

TEST_F(FrameStateTest, TheViewportTakesItsPartOfTheFullScreenView)
{
    SetViewport3D(0, 0, 319, 239); // the top left quarter
    const VideoRect& v = GetViewportRect();
    // SetViewport3D takes inclusive corners and the stored rectangle has exclusive ones, so 319
    // becomes 320. The fraction is then 320 / 640 = 0.5.
    EXPECT_EQ(v.x1, 320);
    EXPECT_EQ(v.y1, 240);
    float fx0, fy0, fx1, fy1;
    GetViewportFractions(&fx0, &fy0, &fx1, &fy1);
    EXPECT_FLOAT_EQ(fx1, 0.5f);
    EXPECT_FLOAT_EQ(fy1, 0.5f);

    // The full screen sees 85 by 71 degrees, which at distance 1 is about 0.916 to each side and
    // 0.713 up and down. The top left quarter runs from the left edge to the centre and from the
    // centre to the top, so its right and bottom are 0.
    double halfWidth = std::tan(85.0 / 2 * M_PI / 180.0);
    double halfHeight = std::tan(71.0 / 2 * M_PI / 180.0);
    for (srCamera* pCamera : {m_world.m_pCamera, m_world.m_pSkyCamera})
    {
        double l, b, r, t, d;
        pCamera->getViewPlane(l, b, r, t, d);
        EXPECT_NEAR(l, -halfWidth, 1e-9);
        EXPECT_NEAR(r, 0.0, 1e-9);
        EXPECT_NEAR(b, 0.0, 1e-9);
        EXPECT_NEAR(t, halfHeight, 1e-9);
        EXPECT_DOUBLE_EQ(d, 1.0);
    }
    EXPECT_GE(m_world.m_uiWobbleQueries, 1u) << "a running wobble re-reads the view";
}

TEST_F(FrameStateTest, TheDeviceViewportLeavesTheCameraAlone)
{
    SetViewport3D(0, 0, 639, 479);
    double l0, b0, r0, t0;
    m_world.m_pCamera->getViewPlane(l0, b0, r0, t0);
    // Unlike SetViewport3D this takes the corners as they are, so 200 stays 200, and the camera's
    // view plane is not recalculated.
    SetDeviceViewport(100, 100, 200, 200);
    EXPECT_EQ(GetViewportRect().x0, 100);
    EXPECT_EQ(GetViewportRect().y1, 200);
    double l, b, r, t;
    m_world.m_pCamera->getViewPlane(l, b, r, t);
    EXPECT_DOUBLE_EQ(l, l0);
    EXPECT_DOUBLE_EQ(t, t0);
}

struct PickCase
{
    const char* zName;
    INT32 mx, my;
    bool fInside;
    float x, y;
};

class PickPointTest : public ::testing::TestWithParam<PickCase>
{
};

TEST_P(PickPointTest, MapsTheMouseOntoTheViewport)
{
    const PickCase& c = GetParam();
    // The centre is (300, 250), so x is (mx - 300) / 200 and y is (250 - my) / 200, with up
    // positive: the top left corner (100, 50) gives (-1, 1).
    VideoRect viewport = {100, 50, 500, 450}; // half sizes 200 and 200
    // 99 lies outside the -1 to 1 range, so an output that was not written cannot pass for a
    // result. For points outside the viewport the outputs are not checked.
    float x = 99, y = 99;
    EXPECT_EQ(ComputePickPoint(c.mx, c.my, viewport, &x, &y), c.fInside);
    if (c.fInside)
    {
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

// The right and bottom edges belong to the pick area even though pixel rectangles exclude them:
// 450 is still inside and 451 is not.
INSTANTIATE_TEST_SUITE_P(Cases, PickPointTest,
                         ::testing::Values(PickCase{"Centre", 300, 250, true, 0.0f, 0.0f},
                                           PickCase{"TopLeftCorner", 100, 50, true, -1.0f, 1.0f},
                                           PickCase{"RightEdgeCounts", 500, 250, true, 1.0f, 0.0f},
                                           PickCase{"BottomEdgeCounts", 300, 450, true, 0.0f,
                                                    -1.0f},
                                           PickCase{"LeftOfIt", 99, 250, false, 0, 0},
                                           PickCase{"BelowIt", 300, 451, false, 0, 0}),
                         [](const ::testing::TestParamInfo<PickCase>& info)
                         { return info.param.zName; });

TEST(FrameBufferTest, ClearsZeroPixelsAndReportTheViewport)
{
    ASSERT_TRUE(StartDirectDraw());
    UINT32 uiPitch = 0;
    UINT16* pPixels = LockFrameBuffer(&uiPitch);
    ASSERT_NE(pPixels, nullptr);
    // The pitch is in bytes, 640 pixels of 2 bytes each, while the indices below count 16-bit
    // pixels and so step by 640 per row.
    EXPECT_EQ(uiPitch, 1280u);
    // Filled with a nonzero value so that a cleared pixel can be told from an untouched one.
    std::fill(pPixels, pPixels + 640 * 480, UINT16(0xFFFF));

    ClearFrameBufferRect(10, 10, 20, 12);
    EXPECT_EQ(pPixels[10 * 640 + 10], 0);
    EXPECT_EQ(pPixels[11 * 640 + 19], 0);
    EXPECT_EQ(pPixels[12 * 640 + 10], 0xFFFF) << "bottom is exclusive";
    EXPECT_EQ(pPixels[10 * 640 + 20], 0xFFFF) << "right is exclusive";
    ClearFrameBufferRect(630, 470, 900, 900); // clipped, not overrun
    EXPECT_EQ(pPixels[479 * 640 + 639], 0);

    ClearDirtyCells(GetDirtyCells());
    // The inclusive corners 64 to 127 cover 64 pixels each way, or 8 cells of 8 pixels. The cells
    // are emptied just before so that the count of 64 comes from this clear alone.
    SetViewport3D(64, 64, 127, 127);
    ClearViewportArea();
    EXPECT_EQ(pPixels[64 * 640 + 64], 0);
    EXPECT_EQ(pPixels[127 * 640 + 127], 0);
    EXPECT_EQ(pPixels[128 * 640 + 128], 0xFFFF);
    EXPECT_EQ(GetDirtyCells().uiDirtyCount, 64u) << "8 x 8 cells reported";

    ResetScreen();
    EXPECT_EQ(std::count(pPixels, pPixels + 640 * 480, UINT16(0)), 640 * 480);
    EXPECT_TRUE(GetDirtyCells().afWholeScreen[GetDirtyCells().iBuffer]);
    UnlockFrameBuffer();

    INT32 h = 0, w = 0, d = 0;
    GetScreenSize(&h, &w, &d);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(d, 16);
    SetViewport3D(0, 0, 639, 479);
    ClearDirtyCells(GetDirtyCells());
}

TEST(FrameBufferTest, ASeriesOfRectanglesStopsOnceTheWholeScreenIsFlagged)
{
    ClearDirtyCells(GetDirtyCells());
    // The first rectangle flags one cell. The second covers the screen and adds its 80 * 60 = 4800
    // cells without subtracting the one already flagged, and the third adds nothing.
    VideoRect rects[] = {{0, 0, 8, 8}, {0, 0, 640, 480}, {16, 16, 24, 24}};
    InvalidateScreenRects(rects, 3, 0);
    EXPECT_EQ(GetDirtyCells().uiDirtyCount, 1u + 4800u);
    InvalidateScreenAll();
    EXPECT_EQ(GetDirtyCells().uiDirtyCount, 4800u) << "cleared first, then the whole screen";
    ClearDirtyCells(GetDirtyCells());
}
} // namespace

namespace
{
TEST(VideoStatisticsTest, TheModeIsKeptModuloFour)
{
    SetStatisticsMode(6);
    EXPECT_EQ(GetStatisticsMode(), 2);
    // The mode wraps round for negative values as well: -1 becomes 3, where the plain C++
    // remainder would be -1.
    SetStatisticsMode(-1);
    EXPECT_EQ(GetStatisticsMode(), 3);
    SetStatisticsMode(0);
}

TEST(VideoStatisticsTest, TheAreaOfTheModeIsClearedAndReported)
{
    ASSERT_TRUE(StartDirectDraw());
    UINT32 uiPitch = 0;
    UINT16* pPixels = LockFrameBuffer(&uiPitch);
    std::fill(pPixels, pPixels + 640 * 480, UINT16(0x7FFF));
    UnlockFrameBuffer();
    ClearDirtyCells(GetDirtyCells());

    // The 275 by 154 area starting at (8, 16) ends at x 282 and y 169. With 8-pixel cells that is
    // cell (1, 2) to cell (35, 21), and column 36 starts at x 288, outside it.
    SetStatisticsMode(2);
    DrawVideoStatistics(8, 16);
    EXPECT_EQ(pPixels[16 * 640 + 8], 0);
    EXPECT_EQ(pPixels[(16 + 153) * 640 + 8 + 274], 0);
    EXPECT_EQ(pPixels[(16 + 154) * 640 + 8], 0x7FFF) << "154 rows";
    EXPECT_EQ(pPixels[16 * 640 + 8 + 275], 0x7FFF) << "275 pixels";
    EXPECT_TRUE(IsCellDirty(GetDirtyCells(), 1, 2));
    EXPECT_TRUE(IsCellDirty(GetDirtyCells(), 35, 21)) << "x 283 and y 169 are inside";
    EXPECT_FALSE(IsCellDirty(GetDirtyCells(), 36, 2));

    SetStatisticsMode(1);
    DrawVideoStatistics(600, 475); // reaches past the screen: clipped
    EXPECT_EQ(pPixels[479 * 640 + 639], 0);
    SetStatisticsMode(0);
    ClearDirtyCells(GetDirtyCells());
}
} // namespace

namespace
{
TEST(OverlaySetTest, IsBuiltOverTheFrameBufferAndEmptiedOfTransientNodes)
{
    // The overlay surface lies over the frame buffer, so DirectDraw has to be started before the
    // scenes are created.
    ASSERT_TRUE(StartDirectDraw());
    ASSERT_TRUE(CreateOverlayScenes());
    EXPECT_STREQ(GetUserOverlayScene()->getName(), "2D User Overlay Scene");
    EXPECT_STREQ(GetFullScreenOverlayScene()->getName(), "Full Screen Overlay Scene");
    EXPECT_STREQ(GetPreRenderScene(1)->getName(), "2D Pre-render Overlay Scene (1)");
    // Overlay scenes 0 and 1 are used here; index 2 gives null, not a scene.
    EXPECT_EQ(GetOverlayScene(2), nullptr);
    EXPECT_STREQ(Get2DOverlayCamera()->getName(), "2D Overlay Camera");
    double l, b, r, t, d;
    GetSquareOverlayCamera()->getViewPlane(l, b, r, t, d);
    EXPECT_DOUBLE_EQ(r, 1.0);
    // 0.75 is the 480 to 640 ratio of the screen.
    EXPECT_DOUBLE_EQ(t, 0.75);
    EXPECT_EQ(Get2DSurfaceNode()->GetSource(), GetFrameBufferColorSurface());
    EXPECT_EQ(GetFrameBufferColorSurface()->getPixelType(), GetPixelFormatCode());
    EXPECT_EQ(GetFrameBufferColorSurface()->getWidth(), 640);
    EXPECT_STREQ(GetBlitRectMaterial()->getName(), "Blit Rect Material");

    // A plain node stays; model instances live only for their frames unless
    // they are kept.
    srNode* pKept = new srNode();
    pKept->setName("kept");
    pKept->setParent(GetOverlayScene(1), 1);
    dvModelInstance2D* pKeptInstance = new dvModelInstance2D(GetOverlayScene(1));
    // This flag spares the instance from the clean-up; the otherwise similar instances below lack
    // it and are removed.
    pKeptInstance->m_ubKind = OVERLAY_KIND_KEEP;
    // The constructor attaches the instance to the scene. No pointer is kept because
    // InvalidateScreen takes the instance away.
    new dvModelInstance2D(GetOverlayScene(1));
    new dvModelInstance2D(GetPreRenderScene(0));

    InvalidateScreen();
    // Two of the three children are left, the plain node and the flagged instance, and they keep
    // their order.
    EXPECT_EQ(GetOverlayScene(1)->getChildCount(), 2);
    EXPECT_EQ(GetOverlayScene(1)->getFirstChild(), pKept);
    EXPECT_EQ(pKept->getNextSibling(), pKeptInstance);
    EXPECT_EQ(GetPreRenderScene(0)->getChildCount(), 0);
    EXPECT_EQ(GetOverlayScene(0)->getChildCount(), 1) << "the surface node stays";

    // Bias and mode are observed through the surface node, so these checks must come before
    // ReleaseOverlayScenes, after which the getter returns null. Both are set back first, so that
    // later tests start from the defaults.
    SetTexelBias(0.5f);
    EXPECT_FLOAT_EQ(Get2DSurfaceNode()->GetTexelOffset(), 0.5f);
    SetOverlayMode(true);
    EXPECT_TRUE(Get2DSurfaceNode()->GetShader() & DV_SURFACE_FILTER_BIT);
    SetOverlayMode(false);
    SetTexelBias(0.0f);

    ReleaseOverlayScenes();
    EXPECT_EQ(GetUserOverlayScene(), nullptr);
    EXPECT_EQ(Get2DSurfaceNode(), nullptr);
    ClearDirtyCells(GetDirtyCells());
}
} // namespace
