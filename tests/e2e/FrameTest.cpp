// Text printed into the 640x480 frame buffer with the platform's own font
// calls, in a font the game loaded at start, shows in the frame the device
// renders, pixel for pixel at the same place; pixels left 0 let the cleared
// 3D view show through.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "GameSession.h"
#include "game/Gameloop.h"
#include "platform/Font.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "sr/srNode.h"
#include "sr/srScene.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr UINT32 CLEAR_COLOUR = 0xFF0000FF; // the world's light colour below

// A level world that is one empty scene with a blue light, so that the 3D
// view is cleared to blue; installed for the whole run.
class BlueWorld
{
  public:
    BlueWorld()
    {
        m_pScene = new srScene();
        m_pScene->addReference();
        (new srNode())->setParent(m_pScene, 1);
        m_world.pStaticScene = m_pScene;
        m_world.lightColour = {0, 0, 1};
        m_pPrevious = GetWorld();
        SetWorld(&m_world);
    }
    ~BlueWorld()
    {
        SetWorld(m_pPrevious);
        srReleaseRef(m_pScene);
    }
    BlueWorld(const BlueWorld&) = delete;
    BlueWorld& operator=(const BlueWorld&) = delete;

  private:
    srScene* m_pScene;
    World m_world;
    World* m_pPrevious = nullptr;
};

// An n-bit channel widened to 8 bits by repeating its top bits.
UINT32 Widen(UINT32 uiValue, UINT32 uiBits)
{
    UINT32 uiWide = uiValue << (8 - uiBits);
    return uiWide | (uiWide >> uiBits);
}

UINT32 Channel(UINT16 usPixel, UINT16 usMask)
{
    if (usMask == 0)
        return 0;
    UINT32 uiShift = static_cast<UINT32>(__builtin_ctz(usMask));
    UINT32 uiBits = static_cast<UINT32>(__builtin_popcount(usMask));
    return Widen((usPixel & usMask) >> uiShift, uiBits);
}

// What a frame-buffer pixel looks like on the screen.
UINT32 ShownColour(UINT16 usPixel, const PixelFormat& format)
{
    if (usPixel == 0)
        return CLEAR_COLOUR;
    return 0xFF000000 | Channel(usPixel, format.usRedMask) << 16 |
           Channel(usPixel, format.usGreenMask) << 8 | Channel(usPixel, format.usBlueMask);
}

std::vector<UINT16> CopyFrameBuffer()
{
    std::vector<UINT16> pixels(SCREEN_WIDTH * SCREEN_HEIGHT);
    UINT32 uiPitch = 0;
    const UINT16* pPixels = LockFrameBuffer(&uiPitch);
    if (pPixels == nullptr)
        return {};
    for (INT32 y = 0; y < SCREEN_HEIGHT; ++y)
        for (INT32 x = 0; x < SCREEN_WIDTH; ++x)
            pixels[y * SCREEN_WIDTH + x] = pPixels[y * (uiPitch / 2) + x];
    UnlockFrameBuffer();
    return pixels;
}

// The pixels of the frame that differ from the frame buffer as shown, the
// first few described in *pReport.
INT32 CountDifferences(const std::vector<UINT16>& frameBuffer, std::string* pReport)
{
    srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
    if (pFrame == nullptr)
    {
        *pReport = "the device gives no frame";
        return -1;
    }
    const PixelFormat& format = GetScreenPixelFormat();
    std::ostringstream report;
    INT32 iDifferences = 0;
    for (INT32 y = 0; y < SCREEN_HEIGHT; ++y)
        for (INT32 x = 0; x < SCREEN_WIDTH; ++x)
        {
            UINT16 usPixel = frameBuffer[y * SCREEN_WIDTH + x];
            UINT32 uiShown = pFrame->getPixel(x, y) | 0xFF000000;
            UINT32 uiWanted = ShownColour(usPixel, format);
            if (uiShown == uiWanted)
                continue;
            if (++iDifferences <= 5)
                report << std::hex << "(" << std::dec << x << "," << y << std::hex
                       << ") frame buffer 0x" << usPixel << " wants 0x" << uiWanted << ", shows 0x"
                       << uiShown << "; ";
        }
    GetRenderDevice()->unlockBuffer();
    *pReport = report.str();
    return iDifferences;
}

struct Ink
{
    INT32 iInside = 0;
    INT32 iOutside = 0;
};

// The non-zero pixels inside and outside a box (right and bottom exclusive).
Ink CountInk(const std::vector<UINT16>& frameBuffer, INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    Ink ink;
    for (INT32 y = 0; y < SCREEN_HEIGHT; ++y)
        for (INT32 x = 0; x < SCREEN_WIDTH; ++x)
        {
            if (frameBuffer[y * SCREEN_WIDTH + x] == 0)
                continue;
            bool fInside = x >= x0 && x < x1 && y >= y0 && y < y1;
            ++(fInside ? ink.iInside : ink.iOutside);
        }
    return ink;
}

TEST_F(GameTest, TextPrintedIntoTheFrameBufferShowsInTheRenderedFrame)
{
    BlueWorld world;
    GameSession session;
    session.IdleFirstScreen();
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    SetForceClear(true);
    // The mouse pointer is drawn over the frame; this compares the frame
    // buffer alone.
    HideMouseCursorFlag();
    // The first frame uploads the whole (cleared) frame buffer; from then on
    // only what drawing reports reaches the screen.
    RenderFrame();
    std::string report;
    std::vector<UINT16> before = CopyFrameBuffer();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(CountDifferences(before, &report), 0) << report;

    const INT32 iFont = giGameFonts[FONT_LARGE];
    ASSERT_TRUE(SetFont(iFont));
    ASSERT_TRUE(SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false));
    const INT32 x = 101, y = 203; // off the 8-pixel cell grid
    PrintText(x, y, u"Karrowen %d", 8);
    const INT32 iWidth = StringPixelWidth(u"Karrowen 8", iFont);
    const INT32 iHeight = GetFontHeight(iFont);
    ASSERT_GT(iWidth, 40);

    session.Step();
    RenderFrame();
    std::vector<UINT16> after = CopyFrameBuffer();
    // The text inked the frame buffer where it was printed, and only there
    // (a glyph's outline may reach a pixel past the measured box).
    Ink ink = CountInk(after, x - 1, y - 1, x + iWidth + 2, y + iHeight + 2);
    EXPECT_GT(ink.iInside, 100);
    EXPECT_EQ(ink.iOutside, 0);
    EXPECT_EQ(CountDifferences(after, &report), 0) << report;
    ShowMouseCursorFlag();
    SetForceClear(false);
}
} // namespace
