// The interface controls as the shipped program wires them: start-up sets up
// the region tables, a panel built as a screen builds one draws its caption
// in the frame's update, and the frame renderer shows a region's help box
// through the rendering layer's overlay once the mouse has rested on it.

#include <gtest/gtest.h>

#include "GameSession.h"
#include "game/Gameloop.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

struct Ink
{
    INT32 iInside = 0;
    INT32 iOutside = 0;
};

// Pixels that differ from the cleared frame buffer, inside and outside a box.
Ink CountFrameBufferInk(const ControlRect& box)
{
    Ink ink;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return ink;
    for (INT32 y = 0; y < SCREEN_HEIGHT; ++y)
        for (INT32 x = 0; x < SCREEN_WIDTH; ++x)
        {
            if (reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x] == 0)
                continue;
            bool fInside = x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2;
            ++(fInside ? ink.iInside : ink.iOutside);
        }
    UnlockVideoSurface(FRAME_BUFFER);
    return ink;
}

TEST_F(GameTest, TheShippedInterfaceDrawsAPanelAndShowsARegionsHelpBox)
{
    GameSession session;
    session.IdleFirstScreen();
    ASSERT_EQ(session.Start(), "");
    EXPECT_EQ(guiRegionCount, PREDEFINED_REGION_COUNT);
    EXPECT_EQ(guiRegsetCount, PREDEFINED_REGSET_COUNT);
    session.Steps(3);
    RenderFrame();

    UINT32 uiSet = REGSET_NULL;
    Panel panel(200, 150, 440, 330, NO_IMAGE, 0, 0);
    panel.PanelCreateRegionSet(&uiSet);
    auto* pButton = new TextButton(&panel, NO_REGION, 20, 20, 200, 60, NO_IMAGE, NO_FRAME, NO_FRAME,
                                   NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
    pButton->caption.LabelSetText(u"Karrowen", giGameFonts[FONT_LARGE]);
    pButton->ButtonSetHelpText(REGION_CURRENT_HELP);
    panel.PanelEnable(true);
    panel.PanelEnableRegions(true);
    ASSERT_NE(pButton->iRegion, NO_REGION);
    EXPECT_EQ(RegionMouseMove(300, 190), static_cast<UINT32>(pButton->iRegion));

    // Requested, then drawn by the frame's update only.
    panel.PanelInvalidate();
    EXPECT_EQ(CountFrameBufferInk(ControlRect{0, 0, 0, 0}).iOutside, 0);
    panel.PanelDraw();
    Ink ink = CountFrameBufferInk(pButton->ScreenRect());
    EXPECT_GT(ink.iInside, 50);
    EXPECT_EQ(ink.iOutside, 0);

    // The help box waits for the player's delay, then the frame shows it.
    MouseRegionHost* pOverlay = GetMouseRegionHost();
    ASSERT_NE(pOverlay, nullptr);
    INT32 w = 0, h = 0;
    RenderFrame();
    pOverlay->GetOverlayImageSize(w, h);
    EXPECT_EQ(w, 0);
    session.Steps(61);
    RenderFrame();
    pOverlay->GetOverlayImageSize(w, h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(RegionHasFlags(static_cast<UINT32>(pButton->iRegion), REGION_HELP_SHOWN));
    // Leaving the button takes the box away.
    RegionMouseMove(600, 20);
    pOverlay->GetOverlayImageSize(w, h);
    EXPECT_EQ(w, 0);
}
} // namespace
