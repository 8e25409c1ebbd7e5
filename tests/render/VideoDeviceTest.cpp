// Video start-up on the software device, and frames read back from it. These
// tests need a GL context (Xvfb or SDL's offscreen driver); where none can
// be made at all they are skipped with the reason.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "render/3dapi.h"
#include "render/DirtyCells.h"
#include "render/Quality.h"
#include "render/ShellVideo.h"
#include "render/Video2.h"
#include "render/dvSurface2D.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srScene.h"
#include "sr/srStream.h"

namespace
{
// Frame buffer pixels with the alpha bit 0x8000 set: red is 0x8000 + 0x7C00, green 0x8000 +
// 0x03E0. A pixel of 0 has no alpha and is transparent.
constexpr UINT16 RED_1555 = 0xFC00;
constexpr UINT16 GREEN_1555 = 0x83E0;
constexpr UINT16 WHITE_1555 = 0xFFFF;
// Colours as FramePixel returns them, eight bits a channel with alpha on top.
constexpr UINT32 BLUE = 0xFF0000FF;
constexpr UINT32 RED = 0xFFFF0000;
constexpr UINT32 GREEN = 0xFF00FF00;
constexpr UINT32 WHITE = 0xFFFFFFFF;

// A level world that is only a scene with one child and a blue light colour,
// so that the 3D view is cleared to blue and transparent pixels read blue.
class BlueWorld
{
  public:
    BlueWorld()
    {
        m_pScene = new srScene();
        // This object's own reference, given back by srReleaseRef in the destructor.
        m_pScene->addReference();
        (new srNode())->setParent(m_pScene, 1);
        m_world.pStaticScene = m_pScene;
        m_world.lightColour = {0, 0, 1};
        SetWorld(&m_world);
    }
    ~BlueWorld()
    {
        // The world is taken out before its scene is released, so the renderer is not left with a
        // world whose scene is gone.
        SetWorld(nullptr);
        srReleaseRef(m_pScene);
    }
    // A copy would hold the same scene pointer without a reference of its own, and the two
    // destructors would release it twice.
    BlueWorld(const BlueWorld&) = delete;
    BlueWorld& operator=(const BlueWorld&) = delete;

  private:
    srScene* m_pScene;
    World m_world;
};

// Base of the device tests. A test writes a configuration, installs the blue world if it needs a
// known background, and then calls Start; both must come first because start-up reads the file and
// the first frame may draw the world. Put and FramePixel work at the two ends of the pipeline:
// 16-bit pixels go into the frame buffer, and 32-bit pixels come back from the finished frame.
class VideoDeviceTest : public rendertest::GameDirectory
{
  protected:
    // Installs a blue level world for the test (kept until after shutdown).
    void UseBlueWorld() { m_pWorld = std::make_unique<BlueWorld>(); }

    // GoogleTest runs TearDown even when this skips, so the shutdown there also has to cope with
    // video that was not started.
    void SetUp() override
    {
        std::string reason = rendertest::WhyNoGLContext();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        GameDirectory::SetUp();
        SetVideoConfigPath("3DVideo.CFG");
        SetFullScreen(false);
    }
    void TearDown() override
    {
        // Order matters: video stops first because it may still refer to the world released next.
        // The full-screen flag follows last, since on a running device that call reopens the
        // window.
        ShutdownVideo();
        m_pWorld.reset();
        SetFullScreen(true);
        GameDirectory::TearDown();
    }

    void WriteConfig(const std::string& text) { m_dir.WriteFile("3DVideo.CFG", text); }

    // Starts video; the fatal text, or "" when start-up went through.
    std::string Start()
    {
        // Both kinds of failure become text: a fatal error gives its message and a plain false
        // gives a fixed one. Comparing with "" therefore prints the cause when start-up fails.
        try
        {
            return InitializeVideo(nullptr, 0, nullptr) ? "" : "InitializeVideo failed";
        }
        catch (const rendertest::FatalThrown& fatal)
        {
            return fatal.what();
        }
    }

    // Fills a rectangle whose right and bottom edges are excluded. It does not report the change,
    // so the caller has to invalidate the area before the next frame can show it. A failed ASSERT
    // leaves this helper but not the calling test.
    static void Put(INT32 x0, INT32 y0, INT32 x1, INT32 y1, UINT16 usPixel)
    {
        UINT32 uiPitch = 0;
        UINT16* pPixels = LockFrameBuffer(&uiPitch);
        ASSERT_NE(pPixels, nullptr);
        // The pitch is in bytes and a pixel takes two, hence the division by 2.
        for (INT32 y = y0; y < y1; ++y)
            for (INT32 x = x0; x < x1; ++x)
                pPixels[y * (uiPitch / 2) + x] = usPixel;
        UnlockFrameBuffer();
    }

    // The pixel of the last finished frame.
    static UINT32 FramePixel(INT32 x, INT32 y)
    {
        srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
        // EXPECT and not ASSERT, because ASSERT needs a void function. A null frame therefore goes
        // on to give 0, which matches none of the colours above, their alpha being set.
        EXPECT_NE(pFrame, nullptr);
        UINT32 uiPixel = pFrame ? pFrame->getPixel(x, y) | 0xFF000000 : 0;
        GetRenderDevice()->unlockBuffer();
        return uiPixel;
    }

    // Declared in the fixture and not in the test body so that the world outlives the body and is
    // still there when TearDown shuts video down.
    std::unique_ptr<BlueWorld> m_pWorld;
    // Turns a fatal error into the FatalThrown exception that Start catches, so the test can go on
    // to look at the message.
    rendertest::FatalThrows m_fatal;
};

TEST_F(VideoDeviceTest, StartsOnTheDeviceTheConfigurationNames)
{
    // Carriage returns and an upper-case provider, to take both through a complete start-up and
    // not just through the reader.
    WriteConfig("Software\r\n640\r\n480\r\n16\r\nNONE\r\n");
    fixtures::CapturedDebugOutput debug;
    ASSERT_EQ(Start(), "");
    ASSERT_NE(GetRenderDevice(), nullptr);
    EXPECT_STREQ(GetRenderDevice()->getDeviceName(), "Software");
    EXPECT_EQ(GetDeviceKind(), 3);
    EXPECT_FALSE(IsGammaAvailable());
    EXPECT_TRUE(IsVideoActive());
    EXPECT_TRUE(IsDeviceWindowOpen());
    EXPECT_TRUE(GetRenderDevice()->isWindowOpen());
    EXPECT_TRUE(debug.Contains("Initialized video device: Software"));
    EXPECT_TRUE(debug.Contains("Device Version: "));
    EXPECT_EQ(GetRenderDevice()->getWidth(), 640);
    EXPECT_EQ(GetRenderDevice()->getHeight(), 480);
    EXPECT_TRUE(GetQualitySwitch(10)) << "every switch is on after start-up";
    EXPECT_STREQ(srConfig::get("DD_DIRECTX7"), VIDEO_DX_OPTIONS);
    EXPECT_NE(srIStreamOpener::findOpener("tga"), nullptr);

    ASSERT_NE(Get2DSurfaceNode(), nullptr);
    EXPECT_EQ(Get2DSurfaceNode()->getParent(), GetOverlayScene(0));
    EXPECT_STREQ(GetOverlayScene(1)->getName(), "2D Overlay Scene (1)");
    EXPECT_EQ(GetSquareOverlayCamera()->getParent(), GetSquareOverlayScene());

    VideoHooks hooks = MakeShellVideoHooks();
    UINT16 w = 0, h = 0;
    UINT8 depth = 0;
    EXPECT_TRUE(hooks.pFrameBuffer->GetFrameBufferDesc(&w, &h, &depth));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(depth, 16);
    EXPECT_FALSE(hooks.pInputHost->IsFullScreen());
    ScreenRect client = hooks.pInputHost->GetClientScreenRect();
    EXPECT_EQ(client.iRight - client.iLeft, 640);
    EXPECT_EQ(hooks.GetMainWindow(), GetMainWindow());
}

struct FatalCase
{
    const char* zName;
    const char* zConfig; // null: no file
    bool fFullScreen;
    const char* zMessage;
};

// The null and the empty configuration are different cases: null writes no file at all, while ""
// writes an empty one that is found but names no device.
class VideoStartFailureTest : public VideoDeviceTest,
                              public ::testing::WithParamInterface<FatalCase>
{
};

TEST_P(VideoStartFailureTest, EndsStartUpWithTheFatalMessage)
{
    const FatalCase& c = GetParam();
    if (c.zConfig)
        WriteConfig(c.zConfig);
    // Set before Start, while the flag is just stored, so that start-up itself meets the
    // full-screen request. It replaces the windowed setting made by SetUp.
    SetFullScreen(c.fFullScreen);
    EXPECT_EQ(Start(), c.zMessage);
}

// The device name has to stand in the file without its srDD_ prefix. Bytes that cannot be printed
// appear in the message as escapes, so 0x01 and 0xFF read as \x01 and \xFF. The last two cases
// name a real device but a size or depth it does not offer.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoStartFailureTest,
    ::testing::Values(
        FatalCase{"MissingFile", nullptr, false,
                  "3DVideo.CFG: the video configuration file is missing.\n"
                  "Video device cannot be started. Please re-run vidconf."},
        FatalCase{"EmptyFile", "", false,
                  "3DVideo.CFG: it names no video device.\n"
                  "Video device cannot be started. Please re-run vidconf."},
        FatalCase{"UnknownDevice", "Glide2x\n640\n480\n16\nnone\n", false,
                  "3DVideo.CFG: it names the video device \"Glide2x\", which cannot be started.\n"
                  "Video device cannot be started. Please re-run vidconf."},
        FatalCase{"DriverPrefixInTheName", "srDD_Software\n640\n480\n16\nnone\n", false,
                  "3DVideo.CFG: it names the video device \"srDD_Software\", which cannot be "
                  "started.\nVideo device cannot be started. Please re-run vidconf."},
        FatalCase{"DamagedName", "So\x01\xFF" "ware\n640\n480\n16\nnone\n", false,
                  "3DVideo.CFG: it names the video device \"So\\x01\\xFFware\", which cannot be "
                  "started.\nVideo device cannot be started. Please re-run vidconf."},
        FatalCase{"ModeTheDeviceLacks", "Software\n1234\n567\n16\nnone\n", true, VIDEO_MSG_NO_MODE},
        FatalCase{"DepthTheDeviceLacks", "Software\n640\n480\n24\nnone\n", true,
                  VIDEO_MSG_NO_MODE}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.zName; });

TEST_F(VideoDeviceTest, APatternInTheFrameBufferIsShownOverTheClearColour)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    UseBlueWorld();
    ASSERT_EQ(Start(), "");
    SetForceClear(true);

    // The three areas test the limits: a block over several cells, a single pixel, and the last
    // pixel of the screen. The block covers 8 to 23, so (23, 23) is red and (24, 24) is already
    // background.
    Put(8, 8, 24, 24, RED_1555);
    Put(100, 50, 101, 51, GREEN_1555);
    Put(639, 479, 640, 480, WHITE_1555);
    InvalidateScreen();
    const INT32 iBuffer = GetFrameBufferIndex(); // earlier tests' frames flipped it
    RenderFrame();

    EXPECT_EQ(FramePixel(8, 8), RED);
    EXPECT_EQ(FramePixel(23, 23), RED);
    EXPECT_EQ(FramePixel(100, 50), GREEN);
    EXPECT_EQ(FramePixel(639, 479), WHITE);
    EXPECT_EQ(FramePixel(24, 24), BLUE) << "pixel 0 lets the 3D view show";
    EXPECT_EQ(FramePixel(101, 50), BLUE);
    EXPECT_EQ(FramePixel(320, 240), BLUE);
    EXPECT_EQ(GetFrameCount(), 1u);
    // The index alternates between 0 and 1, so one finished frame flips it from whatever value it
    // had.
    EXPECT_EQ(GetFrameBufferIndex(), iBuffer ^ 1);
}

TEST_F(VideoDeviceTest, OnlyDirtyCellsReachTheScreen)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    UseBlueWorld();
    ASSERT_EQ(Start(), "");
    SetForceClear(true);
    RenderFrame(); // everything uploaded once (the start invalidates the screen)

    Put(200, 200, 204, 204, RED_1555); // drawn but not reported
    Put(300, 200, 304, 204, GREEN_1555);
    InvalidateScreenRect(300, 200, 304, 204, 0);
    RenderFrame();
    EXPECT_EQ(FramePixel(201, 201), BLUE) << "never reported: the old picture stays";
    EXPECT_EQ(FramePixel(301, 201), GREEN);

    // Cells are 8 by 8 pixels. 203 / 8 = 25, so this pixel belongs to the cell from 200 to 207,
    // which also holds (201, 201).
    InvalidateScreenRect(203, 203, 204, 204, 0); // one pixel inside the red cell
    RenderFrame();
    EXPECT_EQ(FramePixel(201, 201), RED) << "the whole 8x8 cell is uploaded";

    Put(300, 200, 304, 204, 0);
    // Goes through the layer host this time, which has to mark the same cells as the direct call
    // above.
    GetVideoLayerHost().InvalidateScreenRect(300, 200, 304, 204, 0);
    RenderFrame();
    EXPECT_EQ(FramePixel(301, 201), BLUE) << "cleared to 0 it is transparent again";
}

// The 2D layer costs a quad only for each tile that shows something.
TEST_F(VideoDeviceTest, TheOverlayDrawsOnlyTheTilesThatShowAPixel)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    UseBlueWorld();
    ASSERT_EQ(Start(), "");
    SetForceClear(true);
    SetCursorShown(false);
    // Draws the same scene without and then with the overlays; the difference in triangles is what
    // the overlays cost. The cursor is hidden beforehand because it is drawn with the overlays and
    // would be counted too.
    auto overlayTriangles = []
    {
        SetOverlaysShown(false);
        RenderFrame();
        const INT32 iWithout = GetRenderDevice()->getStatistics().iTrianglesDrawn;
        SetOverlaysShown(true);
        RenderFrame();
        return GetRenderDevice()->getStatistics().iTrianglesDrawn - iWithout;
    };
    InvalidateScreen();
    EXPECT_EQ(overlayTriangles(), 0) << "an empty frame buffer draws no tile";

    Put(8, 8, 9, 9, RED_1555);       // tile 0
    // With tiles 128 pixels wide and high there are five to a row of 640. The block lies in column
    // 130 / 128 = 1 and row 400 / 128 = 3, so its tile is 3 * 5 + 1 = 16.
    Put(130, 400, 140, 410, RED_1555); // tile 16
    InvalidateScreenRect(0, 0, 640, 480, 0);
    // Two tiles show something, and each is a quad of two triangles.
    EXPECT_EQ(overlayTriangles(), 4);
    EXPECT_EQ(FramePixel(8, 8), RED);
    EXPECT_EQ(FramePixel(135, 405), RED);

    // Clears the one pixel tile 0 had. Its quad must go once the cell is reported, which leaves
    // the two triangles of tile 16.
    Put(8, 8, 9, 9, 0);
    InvalidateScreenRect(8, 8, 9, 9, 0);
    EXPECT_EQ(overlayTriangles(), 2);
    EXPECT_EQ(FramePixel(8, 8), BLUE);
    SetCursorShown(true);
    SetForceClear(false);
    ShutdownVideo();
}

TEST_F(VideoDeviceTest, TheFrameIsScaledToTheWindowSize)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    UseBlueWorld();
    ASSERT_EQ(Start(), "");
    SetForceClear(true);
    SDL_SetWindowSize(static_cast<SDL_Window*>(GetMainWindow()), 800, 600);
    // Lets SDL deal with the resize before the window is reopened at its new size.
    SDL_PumpEvents();
    ASSERT_TRUE(ReopenVideoWindow());
    ASSERT_EQ(GetRenderDevice()->getWidth(), 800);
    ASSERT_EQ(GetRenderDevice()->getHeight(), 600);

    Put(16, 16, 32, 32, RED_1555);
    InvalidateScreenRect(16, 16, 32, 32, 0);
    RenderFrame();
    // The block from 16 to 32 lands on 20 to 40 in the window. The samples keep a pixel or two
    // away from those edges, where filtering could mix the colours.
    EXPECT_EQ(FramePixel(21, 21), RED) << "16 * 1.25 = 20";
    EXPECT_EQ(FramePixel(38, 38), RED);
    EXPECT_EQ(FramePixel(42, 42), BLUE) << "32 * 1.25 = 40";
    EXPECT_EQ(FramePixel(700, 500), BLUE);
}

TEST_F(VideoDeviceTest, QualitySwitchesActOnTheDevice)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    ASSERT_EQ(Start(), "");
    srGERD* pDevice = GetRenderDevice();
    // Start-up turns every switch on, so these are the values of the "on" state; the block after
    // QualityAllOff holds their "off" counterparts.
    EXPECT_EQ(pDevice->getTextureDefaultMagFilter(), 3);
    EXPECT_EQ(pDevice->getTextureDefaultMinFilter(), 3);
    EXPECT_EQ(pDevice->getTextureDefaultMipmap(), 2);
    EXPECT_TRUE(pDevice->isEnabled(SR_ENABLE_SPECULAR));
    EXPECT_EQ(pDevice->getSwapInterval(), 1);
    EXPECT_EQ(pDevice->getTextureCacheSize(), 32u * 1048576u);

    QualityAllOff();
    EXPECT_EQ(pDevice->getTextureDefaultMagFilter(), 0);
    EXPECT_EQ(pDevice->getTextureDefaultMinFilter(), 0);
    EXPECT_EQ(pDevice->getTextureDefaultMipmap(), 0);
    EXPECT_FALSE(pDevice->isEnabled(SR_ENABLE_SPECULAR));
    EXPECT_EQ(pDevice->getSwapInterval(), 0);
    EXPECT_EQ(pDevice->getTextureCacheSize(), 16u * 1048576u);
    // Switching off what is already off must change nothing, so that a single QualityOn is enough
    // to bring it back.
    QualityOff(5);
    EXPECT_FALSE(pDevice->isEnabled(SR_ENABLE_SPECULAR)) << "applied twice: still off";
    QualityOn(5);
    EXPECT_TRUE(pDevice->isEnabled(SR_ENABLE_SPECULAR));

    // Puts the cache back to its larger size before it is filled. The next call then asks for the
    // size already set, and the QualityOff after it for a different one.
    QualityOn(12);
    RenderFrame(); // makes the overlay tiles resident
    ASSERT_GT(pDevice->getTextureCacheUsed(), 0u);
    QualityOn(12);
    EXPECT_GT(pDevice->getTextureCacheUsed(), 0u) << "an unchanged size is not set again";
    QualityOff(12);
    EXPECT_EQ(pDevice->getTextureCacheUsed(), 0u) << "a new size drops the resident textures";
}

TEST_F(VideoDeviceTest, WireframeSuspendsTheSkyPass)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    ASSERT_EQ(Start(), "");
    // Wireframe turns switch 10 off while it lasts and gives it back afterwards, so the switch
    // reads as off here although nobody called QualityOff.
    SetWireframe(true);
    EXPECT_TRUE(IsWireframe());
    EXPECT_FALSE(GetQualitySwitch(10));
    SetWireframe(false);
    EXPECT_FALSE(IsWireframe());
    EXPECT_TRUE(GetQualitySwitch(10));
}

TEST_F(VideoDeviceTest, FocusChangesCloseAndReopenTheDeviceWindow)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    ASSERT_EQ(Start(), "");
    DeactivateVideo();
    EXPECT_FALSE(IsVideoActive());
    EXPECT_FALSE(IsDeviceWindowOpen());
    EXPECT_FALSE(GetRenderDevice()->isWindowOpen());
    RenderFrame();
    EXPECT_EQ(GetFrameCount(), 0u) << "nothing is drawn while the screen is given up";
    EXPECT_TRUE(ActivateVideo());
    EXPECT_TRUE(IsDeviceWindowOpen());
    // The reopened window cannot count on earlier uploads, so the whole screen of the current
    // buffer is marked for drawing again.
    EXPECT_TRUE(GetDirtyCells().afWholeScreen[GetDirtyCells().iBuffer]);
    RenderFrame();
    EXPECT_EQ(GetFrameCount(), 1u);
}

TEST_F(VideoDeviceTest, TheExclusiveDisplayShowsThePrimarySurface)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    ASSERT_EQ(Start(), "");
    PrimarySurface* pPrimary = BeginExclusiveDisplay();
    ASSERT_NE(pPrimary, nullptr);
    EXPECT_EQ(pPrimary->iWidth, 640);
    // 640 pixels of two bytes. The index 10 * 640 + 10 used below relies on rows having no
    // padding.
    EXPECT_EQ(pPrimary->uiPitch, 1280u);
    reinterpret_cast<UINT16*>(pPrimary->pPixels)[10 * 640 + 10] = GREEN_1555;
    RenderFrame();
    EXPECT_EQ(GetFrameCount(), 0u) << "the frame stays away during the movie";
    ASSERT_TRUE(PresentExclusiveDisplay());
    EXPECT_EQ(FramePixel(10, 10), GREEN);
    // Written without reporting any cell: presenting the primary surface does not depend on dirty
    // cells.
    reinterpret_cast<UINT16*>(pPrimary->pPixels)[10 * 640 + 10] = WHITE_1555;
    ASSERT_TRUE(PresentExclusiveDisplay());
    EXPECT_EQ(FramePixel(10, 10), WHITE) << "every present shows the new picture";
    EndExclusiveDisplay();
    EXPECT_FALSE(IsExclusiveDisplay());
    RenderFrame();
    EXPECT_EQ(GetFrameCount(), 1u);
}
} // namespace

namespace
{
TEST_F(VideoDeviceTest, PickingRunsWhileTheMouseIsOnTheViewportEdgesIncluded)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    // A local world ends with the test body, before TearDown runs. That is why this test calls
    // ShutdownVideo itself at the end, while the world, the cursor and the counter still exist.
    BlueWorld world;
    INT32 iPicks = 0;
    m_fakes.level.onUpdatePropPick = [&iPicks] { ++iPicks; };
    rendertest::FakeSystemCursor cursor;
    ASSERT_EQ(Start(), "");
    SetLevelWorldShown(true);
    // The corners given are the last pixels inside, 319 and 239. The picking test also accepts the
    // column after them, so 320 picks and 321 does not.
    SetViewport3D(0, 0, 319, 239);

    cursor.x = 320; // the right edge (x1) still counts
    cursor.y = 100;
    RenderFrame();
    EXPECT_EQ(iPicks, 1);
    cursor.x = 321;
    RenderFrame();
    EXPECT_EQ(iPicks, 1) << "outside: rendered without picking";
    EnablePicking(false);
    // Well inside the viewport, so the count can stay at 1 for no other reason than picking being
    // disabled.
    cursor.x = 10;
    RenderFrame();
    EXPECT_EQ(iPicks, 1);
    EXPECT_EQ(GetPickedNode(), nullptr);
    EnablePicking(true);
    SetLevelWorldShown(false);
    ShutdownVideo();
}

TEST_F(VideoDeviceTest, TheCursorIsDrawnOnlyWithTheOverlays)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    UseBlueWorld();
    rendertest::FakeSystemCursor cursor;
    ASSERT_EQ(Start(), "");
    SetForceClear(true);
    // A red block at the top left of the cursor image, the cursor at (100, 100).
    UINT32 uiPitch = 0;
    UINT8* pPixels = GetCursorSurfacePixels(&uiPitch);
    ASSERT_NE(pPixels, nullptr);
    // The pitch is in bytes, so the row is found on the byte pointer and cast to 16-bit pixels
    // afterwards.
    for (INT32 y = 0; y < 16; ++y)
        for (INT32 x = 0; x < 16; ++x)
            reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x] = RED_1555;
    // Called after the pixels are written, so that the cursor drawn in the frames below has the
    // new image.
    RefreshMouseCursor();
    cursor.x = cursor.y = 100;
    struct Case
    {
        bool fOverlays;
        bool fCursor;
        UINT32 uiPixel;
    };
    // The cursor needs both switches: one row of the four expects red.
    const Case cases[] = {
        {true, true, RED}, {false, true, BLUE}, {true, false, BLUE}, {false, false, BLUE}};
    for (const Case& c : cases)
    {
        SetOverlaysShown(c.fOverlays);
        SetCursorShown(c.fCursor);
        RenderFrame();
        // Eight pixels into the 16-pixel red block whose corner is at (100, 100).
        EXPECT_EQ(FramePixel(108, 108), c.uiPixel) << c.fOverlays << c.fCursor;
        EXPECT_EQ(FramePixel(90, 90), BLUE) << "nothing of the cursor before its corner";
    }
    SetOverlaysShown(true);
    SetCursorShown(true);
    SetForceClear(false);
    ShutdownVideo();
}

TEST_F(VideoDeviceTest, FrameRateTimingRestartsAfterFiftyOneFrames)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    // Made before Start, so that the frame timing begins on the fake clock at 5000.
    fixtures::FakeClock clock(5000);
    ASSERT_EQ(Start(), "");
    for (int i = 1; i <= 50; ++i)
    {
        clock.Advance(20);
        RenderFrame();
    }
    EXPECT_EQ(GetFrameCount(), 50u);
    // 50 frames in 50 * 20 = 1000 milliseconds are 50 a second, or 0.02 seconds each.
    EXPECT_FLOAT_EQ(GetFrameRate(), 50.0f);
    EXPECT_FLOAT_EQ(GetFrameTime(), 0.02f);
    clock.Advance(20);
    RenderFrame();
    EXPECT_EQ(GetFrameCount(), 0u) << "the 51st frame restarts the timing";
    SetStatisticsMode(2);
    DrawVideoStatistics(0, 0); // no font loaded: the area is cleared, nothing printed
    SetStatisticsMode(0);
    clock.Advance(10);
    RenderFrame();
    EXPECT_EQ(GetFrameCount(), 1u);
    // One frame in the 10 milliseconds since the restart gives 100. Had the earlier 51 frames
    // still counted, the rate would be near 50.
    EXPECT_FLOAT_EQ(GetFrameRate(), 100.0f);
}
} // namespace

namespace
{
TEST_F(VideoDeviceTest, TheWorldIsPicturedIntoASurface)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    UseBlueWorld();
    ASSERT_EQ(Start(), "");
    srColorSurface* pThumbnail = new srColorSurface(64, 48, SR_PIXEL_RGB565);
    // The test's own reference, which keeps the surface alive through the drawing and is given
    // back by release at the end.
    pThumbnail->addReference();
    EXPECT_TRUE(RenderWorldToSurface(pThumbnail, nullptr, true));
    // Full blue passes through 565 unchanged, so it can be compared exactly. Opposite corners show
    // that the picture fills the surface.
    EXPECT_EQ(pThumbnail->getPixel(0, 0), BLUE);
    EXPECT_EQ(pThumbnail->getPixel(63, 47), BLUE);
    pThumbnail->release();
}

TEST_F(VideoDeviceTest, SettingFullScreenReopensTheDeviceInTheConfiguredMode)
{
    WriteConfig("Software\n640\n480\n32\nnone\n");
    ASSERT_EQ(Start(), "");
    // Called on a running device, so unlike the call before start-up it has to close and reopen
    // the window at once.
    SetFullScreen(true);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_TRUE(IsDeviceWindowOpen());
    EXPECT_EQ(GetRenderDevice()->getWidth(), 640);
    EXPECT_STREQ(getenv("FX_GLIDE_NO_SPLASH"), "1");
    SetFullScreen(false);
    EXPECT_TRUE(GetRenderDevice()->isWindowOpen());
}
} // namespace

namespace
{
TEST_F(VideoDeviceTest, DrawingOutsideTheFrameHandlesThePresentFlag)
{
    WriteConfig("Software\n640\n480\n16\nnone\n");
    ASSERT_EQ(Start(), "");
    srGERD* pDevice = GetRenderDevice();
    ASSERT_TRUE(pDevice->isEnabled(SR_ENABLE_PRESENT));
    // Clearing turns presenting off and leaves it off, and FlipFrame turns it on again. The
    // picture can be read back in between.
    ClearScreenBlue();
    EXPECT_FALSE(pDevice->isEnabled(SR_ENABLE_PRESENT));
    EXPECT_EQ(FramePixel(320, 240), BLUE);
    // A second clear meets the flag already off and must leave it so; one that merely toggled it
    // would turn presenting back on.
    ClearScreenBlue();
    EXPECT_FALSE(pDevice->isEnabled(SR_ENABLE_PRESENT)) << "turned off only when on";
    FlipFrame();
    EXPECT_TRUE(pDevice->isEnabled(SR_ENABLE_PRESENT));
    SetDeviceFlag(true);
    EXPECT_TRUE(pDevice->isEnabled(SR_ENABLE_PRESENT));
    EXPECT_TRUE(CanLockBuffer());
}
} // namespace
