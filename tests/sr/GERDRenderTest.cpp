// Frames rendered on the device and read back.

#include "GERDFixture.h"

#include <SDL.h>

using namespace gerd;

namespace
{
class GERDRendering : public DeviceFixture
{
};

::testing::AssertionResult HasColour(const Rgb& seen, int r, int g, int b, int tolerance = 8)
{
    // Each channel is compared by itself, so a pixel passes only when all three lie within the
    // tolerance.
    if (std::abs(seen.r - r) <= tolerance && std::abs(seen.g - g) <= tolerance &&
        std::abs(seen.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel is (" << seen.r << ", " << seen.g << ", " << seen.b << "), expected (" << r
           << ", " << g << ", " << b << ")";
}
} // namespace

// The quad spans 0.25..0.75 of a 64 x 48 output, so columns 16 to 47 and rows 12 to 35 are red.
// Pixel (17, 13) is just inside its corner and (14, 24) just left of its edge. The material is
// white so that the texture's red comes through unchanged.
TEST_P(GERDRendering, RedTexturedQuadReadsBackRedInsideAndClearColourOutside)
{
    m_pDevice->setClearColor(0, 0, 1, 1);
    quad(m_pScene, 0.5, 0.5, 0, 0.5f, 0.5f, colourMaterial(1, 1, 1), solidTexture(0xFFFF0000),
         TEXTURED_SHADER);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(2, 2), 0, 0, 255));
    EXPECT_TRUE(HasColour(pixel(WIDTH - 3, HEIGHT - 3), 0, 0, 255));
    // The quad covers the middle half: its edges fall a quarter in from each side.
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4 + 1, HEIGHT / 4 + 1), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4 - 2, HEIGHT / 2), 0, 0, 255));
}

TEST_P(GERDRendering, UpperHalfOfTheOutputIsTheUpperHalfOfTheScene)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // Spans y 0.5..1, the upper half of the scene. Pixel rows count from the top, so row 4 is
    // green and row 44 keeps the clear colour; an upside-down read-back would swap them.
    quad(m_pScene, 0.5, 0.75, 0, 1.0f, 0.5f, colourMaterial(0, 1, 0));
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, 4), 0, 255, 0));
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT - 4), 0, 0, 0));
}

TEST_P(GERDRendering, ViewportMapsTheSceneIntoItsRectangleOnly)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 0));
    // The callback runs after renderOrtho has set its full viewport and cleared, so the narrower
    // viewport governs the scene alone. The full-size quad is squeezed into columns 0 to 31:
    // column 16 is yellow, column 48 still black.
    renderOrtho([&] { m_pDevice->setViewPort(0, 0, WIDTH / 2, HEIGHT); });
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 255, 255, 0));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 2), 0, 0, 0));
}

TEST_P(GERDRendering, ScissorConfinesDrawingAndClearing)
{
    m_pDevice->setClearColor(1, 1, 1, 1);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 0, 0));
    // The frame is written out by hand because the scissor has to change between two clears and
    // the draw, which renderOrtho does not allow for.
    m_pDevice->beginFrame();
    m_pDevice->clear(true, true); // whole output white
    m_pDevice->setClearColor(0, 0, 0, 1);
    m_pDevice->setScissor(0, 0, WIDTH, HEIGHT / 2); // top half, origin top left
    m_pDevice->clear(true, true);
    // The quad would fill the output, so this rectangle alone decides where red appears. The three
    // pixels read below, (16, 12), (48, 12) and (16, 36), each show the last step that reached
    // them.
    m_pDevice->setScissor(0, 0, WIDTH / 2, HEIGHT / 2); // top left quarter
    m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
    m_pDevice->loadIdentity();
    m_pScene->render(m_pDevice, nullptr);
    m_pDevice->endFrame();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 4), 255, 0, 0));         // drawn
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 4), 0, 0, 0));       // cleared, not drawn
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, 3 * HEIGHT / 4), 255, 255, 255)); // neither
}

TEST_P(GERDRendering, SubImageChangesOnlyItsRectangle)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // At 16 texels a side over the full output, the 8 x 8 block sent later is exactly one quarter
    // of the picture.
    srTextureMap* texture = solidTexture(0xFFFF0000, 16);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 1), texture, TEXTURED_SHADER);
    // This first frame makes the texture resident; a partial upload to a texture that is not
    // resident fails.
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0));

    // The whole image turns blue; only its top left 8 x 8 texels are sent.
    srColorSurface* surface = texture->getSurface();
    for (INT32 y = 0; y < 16; ++y)
        for (INT32 x = 0; x < 16; ++x)
            surface->setPixel(x, y, 0xFF0000FF);
    // The partial upload also has to settle the surface's change. If the next draw still took the
    // surface as changed and sent it whole, the other three quarters would turn blue as well.
    ASSERT_TRUE(m_pDevice->setTextureSubImage(texture, 0, 0, 8, 8));
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 4), 0, 0, 255));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 4), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, 3 * HEIGHT / 4), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, 3 * HEIGHT / 4), 255, 0, 0));
}

TEST_P(GERDRendering, SubImageOfATextureNotYetResidentFails)
{
    // The texture has been created but neither set nor drawn, so the device holds no copy to
    // update. A null texture is refused in the same way, with false.
    srTextureMap* texture = solidTexture(0xFFFF0000);
    EXPECT_FALSE(m_pDevice->setTextureSubImage(texture, 0, 0, 4, 4));
    EXPECT_FALSE(m_pDevice->setTextureSubImage(nullptr, 0, 0, 4, 4));
}

TEST_P(GERDRendering, ChangedSurfaceIsUploadedAgainWhenDrawn)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    srTextureMap* texture = solidTexture(0xFFFF0000);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 1), texture, TEXTURED_SHADER);
    // Uploads the red image. The green written afterwards is never sent by hand, so the second
    // frame shows it only if the draw notices that the surface changed.
    renderOrtho();
    texture->getSurface()->setPixel(0, 0, 0xFF00FF00);
    for (INT32 y = 0; y < 8; ++y)
        for (INT32 x = 0; x < 8; ++x)
            texture->getSurface()->setPixel(x, y, 0xFF00FF00);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 0, 255, 0));
}

TEST_P(GERDRendering, PolygonOffsetKeepsAnEarlierCoplanarQuadOnTop)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    auto* first = new HookNode;
    first->setParent(m_pScene);
    // Made without a parent so that the scene does not draw it by itself. The hook draws it from
    // its process step, ahead of the red quad, and the hold keeps it alive for both frames.
    srModelInstance* blue = quad(nullptr, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(0, 0, 1));
    hold(blue);
    first->fnProcess = [&](srGERD* device)
    {
        // A positive offset brings what is drawn nearer to the viewer. It goes back to zero
        // straight after, or the red quad would be shifted too and the two would tie again.
        device->setPolygonOffset(2.0f);
        srRenderModelInstance(device, blue);
        device->setPolygonOffset(0.0f);
    };
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 0, 0));
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 0, 0, 255));

    // Without the offset the later quad wins its equal depth.
    first->fnProcess = [&](srGERD* device) { srRenderModelInstance(device, blue); };
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0));
}

TEST_P(GERDRendering, NegativeDepthValueDrawsOverEverythingAfterTheScene)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    srModelInstance* cursor = quad(m_pScene, 0.5, 0.5, 5, 0.5f, 0.5f, colourMaterial(1, 1, 1));
    // The depth value belongs to the mesh, not the instance, so instances sharing the mesh would
    // share it. Here quad() has made a mesh for this instance alone. Without the value the red
    // quad at z 0 would cover the one at z 5.
    static_cast<srMeshModel*>(cursor->getModel())->setDepthValue(-100000.0f);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 0, 0)); // nearer, drawn later
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 255, 255));
    EXPECT_TRUE(HasColour(pixel(2, 2), 255, 0, 0));
}

TEST_P(GERDRendering, FogColoursAFarQuadAndLeavesANearOne)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    m_pScene->setFogColor(0, 1, 0);
    auto* fog = new srFog(m_pScene);
    // Distances up to 10 get no fog and those from 20 on get it in full. The quads stand at 5 and
    // 30, well clear of the blend between, so one stays pure red and the other turns pure green.
    fog->setStart(10);
    fog->setEnd(20);
    // The fog node alone is not enough: a mesh takes fog only with this bit in its shader.
    const UINT32 fogged = FLAT_SHADER | SR_SHADE_FOG;
    srCamera* cam = camera();
    quad(m_pScene, -2.5, 0, 5, 4.0f, 4.0f, colourMaterial(1, 0, 0), nullptr, fogged);  // left, near
    // At depth 30 the view reaches 30 units to each side, so the quad's 15..35 starts at half of
    // the right side, column 48. That is why the pixel read is 4 columns beyond 48 and not on the
    // edge.
    quad(m_pScene, 25, 0, 30, 20.0f, 20.0f, colourMaterial(1, 0, 0), nullptr, fogged); // right, far
    renderWith(cam);
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4 + 4, HEIGHT / 2), 0, 255, 0));
}

TEST_P(GERDRendering, OrthographicCameraDrawsNearAndFarQuadsAtOneSize)
{
    // Two 4-unit quads, one 5 and one 80 units away, through a box 16 by 12
    // units: each is a quarter of the width (16 pixels) at any depth. A
    // pyramid camera of the same plane shows the far one much smaller.
    auto redRun = [this](INT32 x0, INT32 x1)
    {
        // Counts the red pixels along the middle row. The caller gives one half of the row at a
        // time, so the near quad on the left and the far one on the right are measured apart.
        int iCount = 0;
        for (INT32 x = x0; x < x1; ++x)
            iCount += HasColour(pixel(x, HEIGHT / 2), 255, 0, 0) ? 1 : 0;
        return iCount;
    };
    m_pDevice->setClearColor(0, 0, 0, 1);
    srCamera* cam = camera(1, 100);
    // The plane is 16 x 12 units at distance 8. Under the parallel projection the left quad's x
    // range of -6..-2 falls on columns 8 to 23, and the right one's 2..6 on columns 40 to 55.
    cam->setViewPlane(-8, -6, 8, 6, 8);
    cam->setProjectionType(SR_PROJECTION_ORTHOGRAPHIC);
    quad(m_pScene, -4, 0, 5, 4.0f, 4.0f, colourMaterial(1, 0, 0));
    quad(m_pScene, 4, 0, 80, 4.0f, 4.0f, colourMaterial(1, 0, 0));
    // Spans y 2..6, rows 0 to 15 of the output, so row 8 would be green if the far distance of 100
    // did not cut it off.
    quad(m_pScene, 0, 4, 150, 4.0f, 4.0f, colourMaterial(0, 1, 0)); // beyond the far clip
    renderWith(cam);
    EXPECT_NEAR(redRun(0, WIDTH / 2), 16, 1);
    EXPECT_NEAR(redRun(WIDTH / 2, WIDTH), 16, 1);
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2 - 16), 0, 0, 0)) << "past the far clip";

    // At depth 80 the same plane is 160 units wide, so 4 units shrink to 64 * 4 / 160, or about 2
    // pixels, well under the limit of 8.
    cam->setProjectionType(SR_PROJECTION_PERSPECTIVE);
    renderWith(cam);
    EXPECT_LT(redRun(WIDTH / 2, WIDTH), 8) << "a pyramid shrinks the far one";
}

TEST_P(GERDRendering, PointLightLightsAQuadInFrontAndTheQuadBehindIsNotDrawn)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // The fixture makes the scene colour white, which would light the quad even with no light in
    // the scene.
    m_pScene->setColor(0, 0, 0); // no ambient light
    srCamera* cam = camera();
    auto* light = new srLight(1);
    light->setParent(m_pScene);
    light->setLocation(0, 0, 0);
    quad(m_pScene, 0, 0, 5, 4.0f, 4.0f, colourMaterial(1, 1, 1), nullptr, LIT_SHADER);
    srModelInstance* behind =
        quad(m_pScene, 0, 0, -5, 40.0f, 40.0f, colourMaterial(1, 0, 0), nullptr, FLAT_SHADER);
    // Facing the camera, it cannot be missing merely because its back is culled. At 40 units wide
    // it would fill the view if it were drawn, so a black corner pixel and a count of 2 triangles
    // show that it was left out.
    behind->setRotation(0, 3.14159265358979, 0); // facing the camera from behind it
    m_pDevice->resetStatistics();
    renderWith(cam);
    Rgb lit = pixel(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(lit.r, 200);
    // White light on a white material must leave the channels equal.
    EXPECT_EQ(lit.r, lit.g);
    EXPECT_TRUE(HasColour(pixel(1, 1), 0, 0, 0));
    EXPECT_EQ(m_pDevice->getStatistics().iTrianglesDrawn, 2);

    // Without the light the same quad has nothing to reflect.
    light->setFlag(SR_NODE_HIDDEN);
    renderWith(cam);
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 0, 0, 0));
}

TEST_P(GERDRendering, StatisticsCountTrianglesAndVisibleSamples)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // The centres are 0.2, 0.5 and 0.8 and each quad is 0.2 wide, so they never overlap and no
    // sample is hidden or counted twice. Two triangles each make 6.
    for (int i = 0; i < 3; ++i)
        quad(m_pScene, 0.2 + 0.3 * i, 0.5, 0, 0.2f, 0.2f, colourMaterial(1, 1, 1));
    m_pDevice->resetStatistics();
    renderOrtho();
    const srDeviceStatistics& stats = m_pDevice->getStatistics();
    EXPECT_EQ(stats.iTrianglesDrawn, 6);
    EXPECT_EQ(stats.iTrianglesSubmitted, 6);
    EXPECT_EQ(stats.iMeshes, 3);
    EXPECT_EQ(stats.iFrames, 1);
    // Each quad covers about 0.2 x 0.2 of the output.
    EXPECT_GT(stats.iVisibleSamples, 9);
    // 3 * 0.04 of 3072 pixels is about 369 samples. The margin of about 154 leaves room for edges
    // that fall between pixels.
    EXPECT_NEAR(stats.iVisibleSamples, 3 * 0.04 * WIDTH * HEIGHT, 0.05 * WIDTH * HEIGHT);
}

TEST_P(GERDRendering, HiddenQuadCountsNoVisibleSamples)
{
    // An occluder in front; the measured frame draws the hidden quad only.
    srModelInstance* front = quad(m_pScene, 0.5, 0.5, -1, 1.0f, 1.0f, colourMaterial(1, 1, 1));
    srModelInstance* hidden = quad(m_pScene, 0.5, 0.5, 1, 0.3f, 0.3f, colourMaterial(1, 0, 0));
    // The first frame draws only the occluder, to fill the depth buffer. The flags are then
    // swapped, so the second frame draws only the quad behind it.
    hidden->setFlag(SR_NODE_HIDDEN);
    renderOrtho();
    front->setFlag(SR_NODE_HIDDEN);
    hidden->clearFlag(SR_NODE_HIDDEN);
    m_pDevice->resetStatistics();
    // Written out by hand because renderOrtho clears the depth, and without the occluder's depth
    // the quad would show about 0.09 * 3072, or 276 samples.
    m_pDevice->beginFrame();
    m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
    m_pDevice->loadIdentity();
    m_pScene->render(m_pDevice, nullptr); // depth kept from the frame before
    m_pDevice->endFrame();
    EXPECT_LE(m_pDevice->getStatistics().iVisibleSamples, 9);
    // Triangles count as drawn even when the depth test hides every sample of them.
    EXPECT_EQ(m_pDevice->getStatistics().iTrianglesDrawn, 2);
}

TEST_P(GERDRendering, CullModeAndWindingChooseTheFaceDrawn)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    srModelInstance* q = quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 1));
    struct Case
    {
        // Turning the quad shows its back, and winding 1 swaps which side counts as the front. Two
        // swaps cancel out: in the last case the quad is turned and the winding is 1, so culling
        // backs leaves it drawn.
        INT32 iCull, iWinding;
        bool fTurned, fDrawn;
    };
    const Case cases[] = {
        {SR_CULL_BACK, 0, false, true},   {SR_CULL_BACK, 0, true, false},
        {SR_CULL_FRONT, 0, false, false}, {SR_CULL_NONE, 0, true, true},
        {SR_CULL_BACK, 1, false, false},  {SR_CULL_BACK, 1, true, true},
    };
    for (const Case& c : cases)
    {
        // The rotation is set afresh for each case, not added to the last one. The quad turns
        // about its own centre, so it covers the same pixels either way.
        q->setRotation(0, c.fTurned ? 3.14159265358979 : 0.0, 0);
        // Cull mode and winding are device state that renderOrtho leaves alone, so they can be set
        // before the frame.
        m_pDevice->setCullMode(c.iCull);
        m_pDevice->setWinding(c.iWinding);
        renderOrtho();
        int expected = c.fDrawn ? 255 : 0;
        EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), expected, expected, expected))
            << " cull " << c.iCull << " winding " << c.iWinding << " turned " << c.fTurned;
    }
}

TEST_P(GERDRendering, ClipPlaneCutsAwayItsNegativeSide)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 1));
    // The plane keeps points where x - 0.5 is not negative. Column 16 lies at about x 0.25, giving
    // -0.25, and is cut; column 48 lies at about 0.75, giving 0.25, and stays.
    renderOrtho([&] { m_pDevice->setClipPlane(0, {1, 0, 0, -0.5f}); }); // keeps x >= 0.5
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 0, 0, 0));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 2), 255, 255, 255));
    // renderOrtho does not reset clip planes, so the plane has to be switched off by hand before
    // the next frame.
    m_pDevice->disableClipPlane(0);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 255, 255, 255));
}

TEST_P(GERDRendering, ExclusionMaskTakesTheTextureAway)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // Yellow multiplied by the blue texture would be black, so a yellow pixel proves that the
    // texture was left out and not just tinted.
    srModelInstance* q = quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 0),
                              solidTexture(0xFF0000FF), TEXTURED_SHADER);
    q->setExclusionMask(SR_SHADE_TEXTURE);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 255, 0));
    // The instance's mask applies to its own draw only; left on the device it would strip the
    // texture from whatever is drawn next.
    EXPECT_EQ(m_pDevice->getExclusionMask(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, GERDRendering, ::testing::Values("srDD_OpenGL", "srDD_Software"),
                         DriverTestName);

namespace
{
class GERDOutput : public DeviceFixture
{
  protected:
    // Adds a new quad to the scene on each call and renders one frame, red over columns 16 to 47
    // and rows 12 to 35, blue elsewhere.
    void drawRedQuad()
    {
        m_pDevice->setClearColor(0, 0, 1, 1);
        quad(m_pScene, 0.5, 0.5, 0, 0.5f, 0.5f, colourMaterial(1, 0, 0));
        renderOrtho();
    }
};
} // namespace

TEST_P(GERDOutput, ClosedWindowStillRendersAndReadsBack)
{
    // Closed before anything is drawn, so the frame has to land somewhere other than an open
    // window and still be readable.
    m_pDevice->closeWindow(0);
    EXPECT_FALSE(m_pDevice->isWindowOpen());
    drawRedQuad();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(1, 1), 0, 0, 255));
}

TEST_P(GERDOutput, FrameHeldBackFromPresentingCanStillBeReadAndFlipped)
{
    m_pDevice->toggle(SR_ENABLE_PRESENT);
    // toggle flips the current state instead of setting one, so this makes sure that presenting is
    // now off.
    ASSERT_FALSE(m_pDevice->isEnabled(SR_ENABLE_PRESENT));
    drawRedQuad();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0));
    m_pDevice->toggle(SR_ENABLE_PRESENT);
    // Shows the held frame outside beginFrame and endFrame, and must not leave a frame open behind
    // it.
    m_pDevice->flipFrame();
    EXPECT_FALSE(m_pDevice->isInFrame());
}

TEST_P(GERDOutput, FullScreenModeDrawsAtTheModesSize)
{
    // Gives the index of a mode, or a negative number when none matches. openWindow takes that
    // index, and -1 for a plain window.
    INT32 mode = m_pDevice->getDisplayMode(640, 480, 16);
    ASSERT_GE(mode, 0);
    ASSERT_EQ(m_pDevice->openWindow(mode), SR_OK);
    EXPECT_EQ(m_pDevice->getWidth(), 640);
    EXPECT_EQ(m_pDevice->getHeight(), 480);
    drawRedQuad();
    // renderOrtho draws into the fixture's WIDTH x HEIGHT viewport at the top left.
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0));
    srColorSurface* frame = m_pDevice->lockBuffer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 640);
    EXPECT_EQ(frame->getHeight(), 480);
    m_pDevice->unlockBuffer();
    ASSERT_EQ(m_pDevice->openWindow(-1), SR_OK); // back to a window
    // Valid indexes end at count - 1, so the count itself is the first one that must be refused.
    EXPECT_EQ(m_pDevice->openWindow(m_pDevice->getDisplayModeCount()), SR_ERROR_BAD_MODE);
}

// The instantiation covers every TEST_P of the suite, including those that come after it.
INSTANTIATE_TEST_SUITE_P(Drivers, GERDOutput, ::testing::Values("srDD_OpenGL", "srDD_Software"),
                         DriverTestName);

TEST_P(GERDOutput, GammaBrightensMidTones)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(0.25f, 0.25f, 0.25f));
    renderOrtho();
    // 0.25 * 255 is about 64. With gamma 2 the value becomes the square root of 0.25, which is
    // 0.5, or about 128. The tolerance of 3 is tighter than usual because the exact level is what
    // is tested.
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 64, 64, 64, 3));
    m_pDevice->setGamma(2.0f, 2.0f, 2.0f);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 128, 128, 128, 3));
}

TEST_P(GERDOutput, ReductionShrinksUploadsAndTheCacheKeepsToItsSize)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    srTextureMap* first = solidTexture(0xFFFF0000, 64);
    srTextureMap* second = solidTexture(0xFF00FF00, 64);
    ASSERT_TRUE(m_pDevice->setTexture(first));
    EXPECT_EQ(m_pDevice->getTextureCacheUsed(), 64u * 64u * 4u);

    // Drops the full-size copy, so that the next setTexture has to upload again and takes the new
    // reduction into account. One step halves each side: 64 x 64 becomes 32 x 32, a quarter of the
    // bytes.
    m_pDevice->invalidateTextures();
    EXPECT_EQ(m_pDevice->getTextureCacheUsed(), 0u);
    m_pDevice->setTextureReduction(1);
    ASSERT_TRUE(m_pDevice->setTexture(first));
    EXPECT_EQ(m_pDevice->getTextureCacheUsed(), 32u * 32u * 4u);

    // A cache with room for one texture keeps the one used last.
    m_pDevice->setTextureReduction(0);
    // Room for 16384 bytes, exactly one 64 x 64 texture at 4 bytes a texel. Setting the second one
    // therefore pushes the first out.
    m_pDevice->setTextureCacheSize(64u * 64u * 4u);
    ASSERT_TRUE(m_pDevice->setTexture(first));
    ASSERT_TRUE(m_pDevice->setTexture(second));
    EXPECT_EQ(m_pDevice->getTextureCacheUsed(), 64u * 64u * 4u);
    EXPECT_EQ(m_pDevice->getStatistics().iResidentTextures, 1);
    // Both still draw: the dropped one is uploaded again when it is needed.
    quad(m_pScene, 0.25, 0.5, 0, 0.5f, 1.0f, colourMaterial(1, 1, 1), first, TEXTURED_SHADER);
    quad(m_pScene, 0.75, 0.5, 0, 0.5f, 1.0f, colourMaterial(1, 1, 1), second, TEXTURED_SHADER);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 2), 0, 255, 0));
}

TEST_P(GERDOutput, TextureWithNothingToShowDrawsUntextured)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    auto* empty = hold(new srTextureMap); // no surface: frame handle 0
    // False tells the caller that there is nothing to bind. The mesh below still asks for a
    // texture in its shader, and has to come out in its plain material colour.
    EXPECT_FALSE(m_pDevice->setTexture(empty));
    quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(0, 1, 1), empty, TEXTURED_SHADER);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 0, 255, 255));
}

TEST_P(GERDOutput, FilteredShaderBitSamplesFilteredOverANearestTexture)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // Left half black, right half white: the middle column blends only when filtered.
    srTextureMap* texture = solidTexture(0xFF000000, 2);
    texture->getSurface()->setPixel(1, 0, 0xFFFFFFFF);
    texture->getSurface()->setPixel(1, 1, 0xFFFFFFFF);
    srModelInstance* q =
        quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 1), texture, TEXTURED_SHADER);
    renderOrtho();
    Rgb nearest = pixel(WIDTH / 2, HEIGHT / 2);
    // The middle pixel falls on one texel or the other, so it is nearly black or nearly white;
    // which of the two does not matter.
    EXPECT_TRUE(nearest.r < 10 || nearest.r > 245) << nearest.r;
    static_cast<srMeshModel*>(q->getModel())->setShader(TEXTURED_SHADER | SR_SHADE_FILTERED);
    renderOrtho();
    Rgb filtered = pixel(WIDTH / 2, HEIGHT / 2);
    // The middle column lies almost exactly between the two texel centres, so a linear blend gives
    // about 128, well inside these limits.
    EXPECT_GT(filtered.r, 60);
    EXPECT_LT(filtered.r, 195);
}

namespace
{
// A device drawing into a window that its caller made, as the game's shell does.
class GERDCallerWindow : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(GERDCallerWindow, ContextOnTheCallersWindowRendersAndReadsBack)
{
    // This suite does not use DeviceFixture, so library start, device loading and shutdown are all
    // done here.
    srInit();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no video: " << SDL_GetError();
    // The window needs the OpenGL flag from the start for a context to be made on it. Its 80 x 60
    // differs from the fixture's size, so the sizes checked below must come from this window.
    SDL_Window* window = SDL_CreateWindow("caller", 0, 0, 80, 60, SDL_WINDOW_OPENGL);
    if (!window)
        GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
    srGERD* device = srGERD::loadDevice(GetParam());
    ASSERT_NE(device, nullptr);
    if (!device->createContext(window))
    {
        SDL_DestroyWindow(window);
        GTEST_SKIP() << "no OpenGL context: " << device->getLastError();
    }
    ASSERT_EQ(device->openWindow(-1), SR_OK);
    EXPECT_EQ(device->getWidth(), 80);
    EXPECT_EQ(device->getHeight(), 60);
    device->setClearColor(0, 1, 0, 1);
    device->beginFrame();
    device->clear(true, true);
    device->endFrame();
    srColorSurface* frame = device->lockBuffer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 80);
    EXPECT_TRUE(HasColour(Split(frame->getPixel(40, 30)), 0, 255, 0));
    device->unlockBuffer();
    // The context goes while its window still exists, and the window is destroyed only after the
    // device is unloaded.
    device->deleteContext();
    EXPECT_FALSE(device->isContextCreated());
    srGERD::unloadAll();
    SDL_DestroyWindow(window); // the caller's window outlives the context
    srExit();
}

INSTANTIATE_TEST_SUITE_P(Drivers, GERDCallerWindow,
                         ::testing::Values("srDD_OpenGL", "srDD_Software"), DriverTestName);
