// 2D overlay drawing, the mouse cursor, screenshots and the assertion
// routine with video started on the software device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/ServiceFakes.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/InputMapper.h"
#include "platform/ImageWriters.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srScene.h"
#include "sr/srSurfaceIO.h"
#include "sr/srTexture.h"

namespace
{
// The alpha bit and all five red bits set, in the 16-bit layout of the image buffers. Drawn to the
// frame it must come out as RED.
constexpr UINT16 RED_1555 = 0xFC00;
constexpr UINT32 RED = 0xFFFF0000;
// What the tests expect where no overlay covers the frame.
constexpr UINT32 BLACK = 0xFF000000;

// The label of the help box: one line as wide as four pixels a character.
class LabelInterface : public fixtures::RecordingInterfaceServices
{
  public:
    // Gives predictable sizes without a font: "Open" is 16 wide and one line high.
    bool LabelMeasure(const char16_t* wzText, INT32, INT32, INT32, INT32* piWidth,
                      INT32* piLines) override
    {
        ++iMeasured;
        *piWidth = static_cast<INT32>(std::u16string(wzText).size()) * 4;
        *piLines = 1;
        return true;
    }
    // Draws nothing and reports success, since the tests look at the size and place of the box and
    // not at its text.
    bool LabelRenderText(const char16_t*, INT32, INT32, INT32, UINT8*, UINT32, INT32,
                         INT32) override
    {
        return true;
    }
    // Counts the measurements, which shows whether a second request for a help box got as far as
    // laying out its text.
    INT32 iMeasured = 0;
};

// Prepares the game directory and the video configuration but leaves starting the video to each
// test through Start(), so a test can install a fake clock or interface services first.
class OverlayCursorTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        std::string reason = rendertest::WhyNoGLContext();
        // GTEST_SKIP returns from SetUp, so on a machine without a GL context the test body does
        // not run and the reason is reported.
        if (!reason.empty())
            GTEST_SKIP() << reason;
        GameDirectory::SetUp();
        SetVideoConfigPath("3DVideo.CFG");
        // Full screen or window has to be chosen before Start(); a derived fixture picks it
        // through m_fFullScreen.
        SetFullScreen(m_fFullScreen);
        m_dir.WriteFile("3DVideo.CFG", "Software\n640\n480\n16\nnone\n");
    }
    void TearDown() override
    {
        ShutdownVideo();
        // The full-screen setting and the screenshot counter are global and outlive the fixture,
        // so they are put back for the test that runs next.
        SetFullScreen(true);
        ResetScreenshotCounter();
        GameDirectory::TearDown();
    }

    // Returns an empty string on success and otherwise the reason, so ASSERT_EQ(Start(), "")
    // prints the fatal message when it fails.
    std::string Start()
    {
        try
        {
            return InitializeVideo(nullptr, 0, nullptr) ? "" : "InitializeVideo failed";
        }
        catch (const rendertest::FatalThrown& fatal)
        {
            return fatal.what();
        }
    }

    // Reads one pixel of the finished frame between lock and unlock. Alpha is forced to 0xFF so
    // that results compare directly with RED and BLACK; a missing frame gives 0, which equals
    // neither.
    static UINT32 FramePixel(INT32 x, INT32 y)
    {
        srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
        EXPECT_NE(pFrame, nullptr);
        UINT32 uiPixel = pFrame ? pFrame->getPixel(x, y) | 0xFF000000 : 0;
        GetRenderDevice()->unlockBuffer();
        return uiPixel;
    }

    // A frame over a blue 3D view.
    void Frame()
    {
        // Asks for a clear so that what an earlier frame drew does not count in the pixel checks.
        SetForceClear(true);
        RenderFrame();
    }

    bool m_fFullScreen = false;
    // Lives as long as the fixture, so a fatal error in a test arrives as an exception, which
    // Start() turns into text.
    rendertest::FatalThrows m_fatal;
    // Stands in for the system cursor: tests set x and y to move the mouse, and read them back to
    // see where the code under test put it.
    rendertest::FakeSystemCursor m_cursor;
};

// The casts are unchecked. The node must carry a dvMeshModel whose first texture is an
// srTextureMap, as the overlay quads here do.
srTextureMap* QuadTexture(dvModelInstance2D* pNode)
{
    auto* pMesh = static_cast<dvMeshModel*>(pNode->getModel());
    return static_cast<srTextureMap*>(pMesh->getTexture(0));
}

TEST(OverlaySideTest, ImagesTakeTheSmallestSideThatHoldsTheirBorder)
{
    struct Case
    {
        INT32 iImage, iSide;
    } cases[] = {{14, 16}, {16, 32}, {30, 32}, {126, 128}, {127, 256}, {254, 256}, {255, 0}};
    // The + 2 is one border pixel on each side. 14 + 2 just fits 16, 16 + 2 = 18 needs 32, and 255
    // + 2 = 257 is past the largest side of 256, which gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(OverlayTextureSide(c.iImage + 2), c.iSide) << c.iImage;
}

TEST(AssertionTextTest, NamesModuleLineExpressionAndMessage)
{
    EXPECT_EQ(FormatAssertionText("pWorld", "World.cpp", 7, "no world"),
              std::string(ASSERT_PREAMBLE) +
                  "Debug assertion in module World.cpp line 7 failed:\n\nExpression [ pWorld ] "
                  "evaluates to false.\n\nno world\n");
    const std::string plain = std::string(ASSERT_PREAMBLE) +
                              "Debug assertion in module a.cpp line 1 failed:\n\nExpression [ x "
                              "] evaluates to false.\n";
    EXPECT_EQ(FormatAssertionText("x", "a.cpp", 1, nullptr), plain);
    EXPECT_EQ(FormatAssertionText("x", "a.cpp", 1, ""), plain) << "an empty message is none";
    std::string longText = FormatAssertionText("x", "a.cpp", 1, std::string(5000, 'm').c_str());
    // The limit counts the formatted detail alone; the preamble comes on top of it and is not cut.
    EXPECT_EQ(longText.size(), std::string(ASSERT_PREAMBLE).size() + ASSERT_DETAIL_LIMIT);
}

TEST(AssertionTextTest, NamesTheSourceFileWithoutItsBuildPath)
{
    // Covers an absolute path, a relative path and one with backslashes. Each must shrink to the
    // bare file name.
    for (const char* zPath : {"/home/build/karrowen/src/game/Strings.cpp",
                              "../../src/game/Strings.cpp", "C:\\Build\\Strings.cpp"})
        EXPECT_NE(FormatAssertionText("hFile", zPath, 129, "m")
                      .find("Debug assertion in module Strings.cpp line 129 failed:"),
                  std::string::npos)
            << zPath;
}

TEST(AssertionRoutineTest, EndsThroughFatalErrorWithTheTextAndCancelsTheScreenRequest)
{
    rendertest::FatalThrows fatal;
    fixtures::CapturedDebugOutput debug;
    InstallAssertionRoutine();
    // A pending screen request that the assertion routine has to cancel.
    gNextScreen.iScreenId = 3;
    try
    {
        srAssertFail("hFile", "Strings.cpp", 12, "Failed to open");
        // Reached if the routine comes back to its caller, which it must not do.
        ADD_FAILURE() << "the routine returned";
    }
    catch (const rendertest::FatalThrown& thrown)
    {
        EXPECT_EQ(std::string(thrown.what()),
                  FormatAssertionText("hFile", "Strings.cpp", 12, "Failed to open"));
    }
    EXPECT_EQ(gNextScreen.iScreenId, -1);
    EXPECT_TRUE(debug.Contains("Debug assertion in module Strings.cpp line 12 failed:"));
    EXPECT_FALSE(debug.Contains("You are viewing")) << "only the formatted part is logged";
    // The routine and the screen request are global, so both are reset for the tests that follow.
    RemoveAssertionRoutine();
    gNextScreen.iScreenId = NO_SCREEN;
}

// Needs the game directory but no video, so unlike OverlayCursorTest it is not skipped where there
// is no GL context.
class MissingKeyFileTest : public rendertest::GameDirectory
{
};

TEST_F(MissingKeyFileTest, EndsThroughFatalErrorWithTheFileNamed)
{
    rendertest::FatalThrows fatal;
    InstallAssertionRoutine();
    KeyMap keys;
    try
    {
        // The directory holds no key file, so opening it has to fail.
        keys.LoadKeyboardIni(KEYBOARD_INI_PATH);
        ADD_FAILURE() << "a missing key file went unnoticed";
    }
    catch (const rendertest::FatalThrown& thrown)
    {
        // Looks for the message inside the thrown text, because the assertion routine wraps it in
        // the preamble, module and line.
        EXPECT_NE(std::string(thrown.what())
                      .find("Couldn't open keyboard init file Data\\Strings\\MGSKeyboard.ini"),
                  std::string::npos)
            << thrown.what();
    }
    RemoveAssertionRoutine();
    gNextScreen.iScreenId = NO_SCREEN;
}

TEST_F(OverlayCursorTest, ImageQuadsShowTheirPixelsWithABorderedTexture)
{
    ASSERT_EQ(Start(), "");
    // A 640 x 480 image of 16-bit pixels, which makes the pitch 1280 bytes. Everything outside the
    // 14 x 14 red square stays 0.
    std::vector<UINT16> pixels(640 * 480, 0);
    for (INT32 y = 100; y < 114; ++y)
        for (INT32 x = 200; x < 214; ++x)
            pixels[size_t(y) * 640 + x] = RED_1555;
    // Right and bottom are exclusive: 214 - 200 gives the 14 pixels filled above.
    VideoRect rect = {200, 100, 214, 114};
    dvModelInstance2D* pNode =
        Video2DRectToPolygon(rect, pixels.data(), 1280, GetUserOverlayScene(), false);
    ASSERT_NE(pNode, nullptr);
    EXPECT_STREQ(pNode->getName(), "Video2DRectToPolygon");
    EXPECT_EQ(pNode->m_usWidth, 14);
    EXPECT_EQ(pNode->m_ubKind, GetFrameBufferIndex());
    srColorSurface* pSurface = QuadTexture(pNode)->getSurface();
    ASSERT_EQ(pSurface->getWidth(), 16);
    EXPECT_EQ(pSurface->getPixel(0, 0) & 0xFFFFFF, RED & 0xFFFFFF) << "the border repeats";
    EXPECT_EQ(pSurface->getPixel(15, 15) & 0xFFFFFF, RED & 0xFFFFFF) << "14 + 2 fills 16";
    Frame();
    // (207, 107) is the middle of the quad. (196, 107) is four pixels left of its edge and must be
    // untouched, so the border may not show on the screen.
    EXPECT_EQ(FramePixel(207, 107), RED);
    EXPECT_EQ(FramePixel(196, 107), BLACK);

    VideoRect sixteen = {0, 0, 16, 16};
    dvModelInstance2D* p16 =
        Video2DRectToSquarePolygon(sixteen, pixels.data(), 1280, GetSquareOverlayScene(), true);
    ASSERT_NE(p16, nullptr);
    // 16 + 2 = 18 no longer fits 16, so the side doubles to 32. This node also reports 32 as its
    // width, while the plain quad above reports its image's 14.
    EXPECT_EQ(QuadTexture(p16)->getSurface()->getWidth(), 32);
    EXPECT_EQ(p16->m_iSquare, 1);
    EXPECT_EQ(p16->m_usWidth, 32);
    // 255 + 2 = 257 fits no texture side, so no node is made and there is nothing to release.
    VideoRect wide = {0, 0, 255, 10};
    EXPECT_EQ(Video2DRectToPolygon(wide, pixels.data(), 1280, GetUserOverlayScene(), false),
              nullptr);
    ReleaseOverlayNode(pNode);
    ReleaseOverlayNode(p16);
}

TEST_F(OverlayCursorTest, NodesArePlacedAtTheirCentreInOverlayFractions)
{
    ASSERT_EQ(Start(), "");
    dvModelInstance2D* pNode =
        Video2DMakePolygonBrush(GetUserOverlayScene(), nullptr, 0.1f, 0.1f, 0, 0, 1, 1, false);
    ASSERT_NE(pNode, nullptr);
    // Sizes are given as fractions of the 640 x 480 overlay: 0.1 is 64 pixels across and 48 down.
    EXPECT_EQ(pNode->m_usWidth, 64);
    EXPECT_EQ(pNode->m_usHeight, 48);
    PositionOverlayNode(pNode, 100, 50);
    // The node's location is its centre, so half its size, 0.05, is added to the corner: 0.15625 +
    // 0.05 = 0.20625. Vertically the scene counts upwards while pixels count downwards, hence 1 -
    // 0.15417 = 0.84583.
    EXPECT_NEAR(pNode->getLocation().x, 100.0 / 640 + 0.05, 1e-6);
    EXPECT_NEAR(pNode->getLocation().y, 1.0 - (50.0 / 480 + 0.05), 1e-6);
    EXPECT_NEAR(pNode->getLocation().z, -0.0001, 1e-9);
    // Setting the field on the same node shows the difference in placement alone. A square scene
    // is 0.75 high, the ratio 480 / 640, so y becomes 0.75 - 0.15417 * 0.75 = 0.63438.
    pNode->m_iSquare = 1;
    PositionOverlayNode(pNode, 100, 50);
    EXPECT_NEAR(pNode->getLocation().y, 0.75 - (50.0 / 480 + 0.05) * 0.75, 1e-6);
    EXPECT_EQ(pNode->m_usX, 100);
    // The height follows the third scale component, not the second: 64 * 2 = 128 and 48 * 3 = 144.
    pNode->setScale(2, 1, 3);
    EXPECT_EQ(GetOverlayNodeWidth(pNode), 128);
    EXPECT_EQ(GetOverlayNodeHeight(pNode), 144);
    SetNodeRotationDegrees(pNode, 90);
    HideNode(pNode);
    EXPECT_TRUE(pNode->isFlagSet(SR_NODE_HIDDEN));
    ReleaseOverlayNode(pNode);
}

TEST_F(OverlayCursorTest, PostersAndTextureBrushesShowTheirTextures)
{
    ASSERT_EQ(Start(), "");
    auto* pSurface = new srColorSurface(32, 32, 9);
    // The test's own reference keeps the surface alive until the last line, whatever the poster
    // does with it.
    pSurface->addReference();
    dvModelInstance* pPoster = VideoMakePoster(pSurface, 0.5f, 0.5f, true);
    ASSERT_NE(pPoster, nullptr);
    // The poster is in no scene, so the test has to hold it itself.
    pPoster->addReference();
    EXPECT_STREQ(pPoster->getName(), "VideoMakePoster");
    EXPECT_EQ(pPoster->getParent(), nullptr);
    EXPECT_TRUE(pPoster->isFlagSet(4));
    auto* pPosterMesh = static_cast<dvMeshModel*>(pPoster->getModel());
    auto* pPosterTexture = static_cast<srTextureMap*>(pPosterMesh->getTexture(0));
    EXPECT_EQ(pPosterTexture->getSurface(), pSurface);
    EXPECT_FLOAT_EQ(pPosterTexture->getParms().fMipmapBias, -8.0f);
    EXPECT_TRUE(pPosterMesh->getCullFlags() & SR_CULL_SEE_THROUGH) << "alpha";
    // Without a surface there is no poster.
    EXPECT_EQ(VideoMakePoster(nullptr, 1, 1, false), nullptr);

    dvModelInstance2D* pBrush = MakePolyBrushFromTexture(pPosterTexture, 0.25f, 0.5f, false, true);
    ASSERT_NE(pBrush, nullptr);
    pBrush->addReference();
    EXPECT_EQ(pBrush->getParent(), nullptr);
    EXPECT_EQ(pBrush->m_iSquare, 1);
    // 0.25 of 640 and 0.5 of 480.
    EXPECT_EQ(pBrush->m_usWidth, 160);
    EXPECT_EQ(pBrush->m_usHeight, 240);
    // The brush uses the very texture it was given and not a copy of it.
    EXPECT_EQ(static_cast<dvMeshModel*>(pBrush->getModel())->getTexture(0), pPosterTexture);
    pBrush->release();
    pPoster->release();
    pSurface->release();
}

TEST_F(OverlayCursorTest, AColouredQuadBlendsOverTheViewAndMovesToTheFullScreenScene)
{
    ASSERT_EQ(Start(), "");
    const float red[4] = {1, 0, 0, 1};
    dvModelInstance2D* pNode = Video2DPolyColored(640, 480, red, false);
    ASSERT_NE(pNode, nullptr);
    // The last argument chooses the scene: false puts the quad in the user overlay scene, true in
    // the full-screen one.
    EXPECT_EQ(pNode->getParent(), GetUserOverlayScene());
    EXPECT_EQ(pNode->m_ubKind, OVERLAY_KIND_KEEP);
    PositionOverlayNode(pNode, 0, 0);
    Frame();
    EXPECT_EQ(FramePixel(320, 240), RED);
    // Released before the second quad is drawn; otherwise the half red would blend over full red
    // instead of black.
    ReleaseOverlayNode(pNode);

    const float halfRed[4] = {1, 0, 0, 0.5f};
    pNode = Video2DPolyColored(640, 480, halfRed, true);
    EXPECT_EQ(pNode->getParent(), GetFullScreenOverlayScene());
    PositionOverlayNode(pNode, 0, 0);
    Frame();
    UINT32 uiMixed = FramePixel(320, 240);
    // Half of 255 is about 128; the tolerance leaves room for rounding and for a frame with fewer
    // bits per colour.
    EXPECT_NEAR(INT32((uiMixed >> 16) & 0xFF), 128, 4) << "half of the red over black";
    EXPECT_EQ(uiMixed & 0xFFFF, 0u) << "over the black view";
    ReleaseOverlayNode(pNode);
}

TEST_F(OverlayCursorTest, PolyBrushesFromVideoSurfacesTakeTheWholeSurfaceOrRefuse)
{
    ASSERT_EQ(Start(), "");
    // The surfaces need their host first. The end of the test undoes both steps in the opposite
    // order.
    SetVideoHost(&GetVideoLayerHost());
    ASSERT_TRUE(InitializeVideoSurfaces());
    fixtures::CapturedDebugOutput debug;
    VideoSurfaceDesc desc{};
    desc.fCreateFlags = 0x04 | 0x20;
    desc.ubBitDepth = 16;
    desc.usWidth = 40;
    desc.usHeight = 20;
    INT32 iSmall = 0, iWide = 0;
    ASSERT_TRUE(AddVideoSurface(&desc, &iSmall));
    desc.usWidth = 300;
    ASSERT_TRUE(AddVideoSurface(&desc, &iWide));

    // A null rectangle means the whole surface, here 40 x 20.
    dvModelInstance2D* pWhole = MakePolyBrushFromVSurface(iSmall, nullptr, false, 0, false);
    ASSERT_NE(pWhole, nullptr);
    EXPECT_EQ(pWhole->m_usWidth, 40);
    EXPECT_EQ(pWhole->m_usHeight, 20);
    EXPECT_EQ(pWhole->m_ubKind, OVERLAY_KIND_KEEP);
    EXPECT_EQ(pWhole->getParent(), GetUserOverlayScene());
    dvModelInstance2D* pSquare = MakePolyBrushFromVSurface(iSmall, nullptr, true, 0, false);
    ASSERT_NE(pSquare, nullptr);
    EXPECT_EQ(pSquare->m_usHeight, 40) << "square: both the larger side";
    EXPECT_EQ(pSquare->getParent(), GetSquareOverlayScene());

    // 300 pixels are more than the largest texture side of 256, so the brush is refused and the
    // failure logged.
    EXPECT_EQ(MakePolyBrushFromVSurface(iWide, nullptr, false, 0, false), nullptr);
    EXPECT_TRUE(debug.Contains("Failed creation of poly brush from VSurface!"));
    VideoRect tooLarge = {0, 0, 50, 10};
    // Empties the log so that the next message found can only come from the next call.
    debug.Clear();
    EXPECT_EQ(MakePolyBrushFromVSurface(iSmall, &tooLarge, false, 0, false), nullptr);
    EXPECT_TRUE(debug.Contains("Specified rect is larger than surface size!"));
    // An index that no surface was added under gives no brush.
    EXPECT_EQ(MakePolyBrushFromVSurface(9999, nullptr, false, 0, false), nullptr);
    // The nodes go before the surfaces they were made from are shut down.
    ReleaseOverlayNode(pWhole);
    ReleaseOverlayNode(pSquare);
    ShutdownVideoSurfaces();
    SetVideoHost(nullptr);
}

TEST_F(OverlayCursorTest, TheHelpBoxIsMadeOnceAndSitsAboveTheCursor)
{
    LabelInterface labels;
    SetInterfaceServices(&labels);
    ASSERT_EQ(Start(), "");
    m_cursor.x = 100;
    m_cursor.y = 200;
    // The code under test learns of the new cursor position by polling, and the help box is placed
    // by that position.
    PollMouseCursor();
    CreateOverlayImage(u"Open");
    ASSERT_TRUE(HasOverlayImage());
    ASSERT_EQ(GetOverlayNodeCount(), 1);
    dvModelInstance2D* pBox = GetOverlayListNode(0);
    EXPECT_EQ(pBox->getParent(), GetMouseCursorScene());
    // Four characters at 4 pixels each, plus 4 pixels around the text, make 20.
    EXPECT_EQ(pBox->m_usWidth, 4 * 4 + 4);
    EXPECT_EQ(pBox->m_usX, 100);
    EXPECT_LT(pBox->m_usY, 200) << "above the cursor";
    CreateOverlayImage(u"Something else");
    EXPECT_EQ(GetOverlayNodeCount(), 1) << "a help box is shown already";
    // The second request ended before any text was measured, so the first box stays as it was.
    EXPECT_EQ(labels.iMeasured, 1);
    SetNodeListOffset(10, 20);
    // The offset is the new position and not a shift, or the box would now be at 110.
    EXPECT_EQ(pBox->m_usX, 10);
    FlushOverlayNodeList();
    EXPECT_FALSE(HasOverlayImage());
    // The fake is a local object and TearDown runs after it is gone, so the global pointer to it
    // must be cleared here.
    SetInterfaceServices(nullptr);
}

TEST_F(OverlayCursorTest, ChangingTheHotSpotKeepsTheMousePoint)
{
    // Time stands still unless the test advances it, which makes the elapsed milliseconds exact.
    fixtures::FakeClock clock(5000);
    ASSERT_EQ(Start(), "");
    m_cursor.x = 100;
    m_cursor.y = 100;
    INT32 mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    clock.Advance(250);
    EXPECT_EQ(GetMsSinceCursorMoved(), 250u) << "the move was noted";
    PollMouseCursor();
    EXPECT_EQ(GetMsSinceCursorMoved(), 250u) << "no move, no new tick";
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 100);
    // Sets the hot spot. The mouse point is the system cursor plus the hot spot, so keeping it at
    // (100, 100) takes the system cursor to (95, 93).
    MoveMouseCursor(5, 7);
    GetMousePosition(&mx, &my);
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 100);
    EXPECT_EQ(m_cursor.x, 95) << "the system cursor moved by the difference";
    EXPECT_EQ(m_cursor.y, 93);
    InputEvent event{};
    // The event packs y into the upper 16 bits and x into the lower 16. The hot spot is added to
    // both: 40 + 5 = 45 and 50 + 7 = 57.
    event.uiPosition = (50u << 16) | 40u;
    EXPECT_EQ(MouseXFromEvent(event), 45);
    EXPECT_EQ(MouseYFromEvent(event), 57);
    // A rectangle of a single point still contains that point; in the next line the left edge at
    // 101 already excludes it.
    EXPECT_TRUE(IsMouseInRect(100, 100, 100, 100)) << "edges included";
    EXPECT_FALSE(IsMouseInRect(101, 0, 200, 200));

    // Outside the client area the system cursor shows, inside it hides.
    m_cursor.x = 700;
    // 700 lies past the 640 pixel wide client area; the change takes effect with the poll.
    PollMouseCursor();
    EXPECT_TRUE(m_cursor.fShown);
    m_cursor.x = 300;
    PollMouseCursor();
    EXPECT_FALSE(m_cursor.fShown);
    srVector3T<float> fractions;
    GetMouseFractions(&fractions);
    // The hot spot counts here as well: 300 + 5 = 305.
    EXPECT_FLOAT_EQ(fractions.x, 305.0f / 640);
}

TEST_F(OverlayCursorTest, ACursorFromAVideoObjectKeepsTheMousePointAndIsDrawnAtTheCorner)
{
    ASSERT_EQ(Start(), "");
    SetVideoHost(&GetVideoLayerHost());
    ASSERT_TRUE(InitializeVideoObjects());
    // Two frames of one colour: the first is 10 x 12, the second 300 wide, more than a texture can
    // take.
    m_dir.WriteFile("cursor.dvg",
                    WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(10, 12, 5),
                                                              fixtures::SolidFrame(300, 4, 5)}));
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
    std::strcpy(desc.zFileName, "cursor.dvg");
    VideoObject* pObject = CreateVideoObject(&desc);
    ASSERT_NE(pObject, nullptr);

    m_cursor.x = 100;
    m_cursor.y = 100;
    ASSERT_TRUE(SetMouseCursorFromVideoObject(pObject, 0, 3, 4));
    INT32 mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 100);
    // The hot spot (3, 4) is taken off the mouse point: 100 - 3 and 100 - 4.
    EXPECT_EQ(m_cursor.x, 97);
    EXPECT_EQ(m_cursor.y, 96);
    srColorSurface* pSurface = GetCursorSurface();
    ASSERT_NE(pSurface, nullptr);
    EXPECT_EQ(pSurface->getWidth(), 16) << "11 x 13 needs the side 16";
    // (9, 11) is the last pixel of the 10 x 12 frame, and x = 10 is the first column beyond it.
    EXPECT_NE(pSurface->getPixel(9, 11) & 0xFFFFFF, 0u);
    EXPECT_EQ(pSurface->getPixel(10, 0) & 0xFFFFFF, 0u) << "past the frame";
    EXPECT_TRUE(IsCursorInViewport());

    Frame();
    // The image is drawn with its corner at the system cursor, (97, 96). Two pixels in lies inside
    // the frame; twelve to the right is inside the 16 wide texture but past the frame, so the
    // background must show.
    UINT32 uiPixel = FramePixel(97 + 2, 96 + 2);
    EXPECT_GT((uiPixel >> 8) & 0xFF, 200u) << "the frame's green";
    EXPECT_LT((uiPixel >> 16) & 0xFF, 40u);
    EXPECT_EQ(FramePixel(97 + 12, 96 + 2), BLACK) << "transparent past the frame";
    EXPECT_FALSE(SetMouseCursorFromVideoObject(pObject, 7, 0, 0)) << "no frame 7";

    // An animated texture of the frames; one wider than 256 has no texture.
    dvTextureAnim* pAnim = VideoVObjecttoTextureAnim(pObject, 0, 2, false);
    ASSERT_NE(pAnim, nullptr);
    pAnim->addReference();
    EXPECT_STREQ(pAnim->getName(), "VideoVObjecttoTextureAnim");
    // Two frames were asked for, but the 300 wide one is left out. The first needs 10 + 2 by 12 +
    // 2 pixels and so again the side 16.
    ASSERT_EQ(pAnim->GetFrameCount(), 1);
    auto* pFrame = static_cast<srTextureMap*>(pAnim->GetFrame(0));
    EXPECT_EQ(pFrame->getSurface()->getWidth(), 16);
    EXPECT_NE(pFrame->getSurface()->getPixel(0, 0) & 0xFFFFFF, 0u);
    // The animation and the video object are given up before the video objects are shut down.
    pAnim->release();
    FreeVideoObject(pObject);
    ShutdownVideoObjects();
    SetVideoHost(nullptr);
}

class FullScreenCursorTest : public OverlayCursorTest
{
  protected:
    // Set in the constructor because SetUp, which runs afterwards, reads it.
    FullScreenCursorTest() { m_fFullScreen = true; }
};

TEST_F(FullScreenCursorTest, TheCursorIsPulledBackOntoTheScreen)
{
    ASSERT_EQ(Start(), "");
    // Off the screen to the right and above the top. In a window the same x would just show the
    // system cursor; in full screen it is moved back.
    m_cursor.x = 700;
    m_cursor.y = -5;
    PollMouseCursor();
    INT32 cx = 0, cy = 0;
    GetCursorState(&cx, &cy, nullptr, nullptr);
    // The right limit is the width itself, 640, and not the last pixel column, 639.
    EXPECT_EQ(cx, 640);
    EXPECT_EQ(cy, 0);
    EXPECT_EQ(m_cursor.x, 640) << "the system cursor follows";
    EXPECT_EQ(m_cursor.y, 0);
}

TEST_F(OverlayCursorTest, ScreenshotsAreNumberedAfterTheHighestFileAndDecodeToTheOutputSize)
{
    ASSERT_EQ(Start(), "");
    // The number 4 is the highest in the directory, so the next screenshot is 5. The lower-case
    // name still counts, while Kar8notes has no number and is passed over.
    m_dir.WriteFile("kar800004.jpg", "an earlier run's");
    m_dir.WriteFile("Kar8notes.JPG", "not a screenshot");
    const float red[4] = {1, 0, 0, 1};
    dvModelInstance2D* pRed = Video2DPolyColored(640, 480, red, false);
    PositionOverlayNode(pRed, 0, 0);
    Frame();
    // Taken at once from the frame just drawn, whereas RequestScreenshot below waits for the next
    // frame.
    ASSERT_TRUE(TakeScreenshot());
    Frame();
    RequestScreenshot();
    Frame(); // served at the end of the frame
    EXPECT_EQ(m_dir.ReadFile("kar800004.jpg").size(), std::string("an earlier run's").size())
        << "never overwritten";
    for (const char* zName : {"Kar800005.JPG", "Kar800006.JPG"})
    {
        ASSERT_TRUE(std::filesystem::exists(m_dir.Path() / zName)) << zName;
        srColorSurface* pShot = srCore::getSurfaceIOManager()->importSurface(zName, 0);
        ASSERT_NE(pShot, nullptr) << zName;
        // The file must have the size of the render device's output, which the test asks for
        // rather than assuming.
        EXPECT_EQ(pShot->getWidth(), GetRenderDevice()->getWidth());
        EXPECT_EQ(pShot->getHeight(), GetRenderDevice()->getHeight());
        UINT32 uiCentre = pShot->getPixel(pShot->getWidth() / 2, pShot->getHeight() / 2);
        // Limits instead of exact values, because JPEG does not keep colours exactly.
        EXPECT_GT((uiCentre >> 16) & 0xFF, 200u) << "the red quad";
        EXPECT_LT(uiCentre & 0xFF, 50u);
        delete pShot;
    }
    // The counter holds the next free number: 5 and 6 have been used.
    EXPECT_EQ(GetScreenshotCounter(), 7u);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "no temporary file is left";
}
} // namespace
