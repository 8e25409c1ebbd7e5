// Panels and their controls: the regions a panel hands out, the one
// callback that turns region events into control slots, the redraw
// requests and the one draw pass per frame, and text labels.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/InterfaceServicesImpl.h"

using uitest::SlotRecorder;

namespace
{
// With the origin away from 0, a control's panel-relative coordinates differ from its region's
// screen coordinates: x 60 on this panel is x 160 on the screen.
constexpr INT32 PANEL_X = 100;
constexpr INT32 PANEL_Y = 50;

// Gives each test a hidden 300 x 200 panel with a region set of its own. Tests make controls with
// new and delete one only where deletion is the point, because a panel deletes the controls it
// still holds.
class ControlsTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_pPanel =
            std::make_unique<Panel>(PANEL_X, PANEL_Y, PANEL_X + 300, PANEL_Y + 200, NO_IMAGE, 0, 0);
        // Controls made with NO_REGION take their region from this set, so it has to exist before
        // a test creates its first control.
        m_pPanel->PanelCreateRegionSet(&m_uiSet);
    }
    void TearDown() override
    {
        // The panel and the controls it holds go first, while what the base SetUp prepared is
        // still in place.
        m_pPanel.reset();
        UiTest::TearDown();
    }
    // Regions of new controls start disabled, so a test that sends mouse events creates its
    // controls, calls this and only then moves the mouse.
    void Show()
    {
        m_pPanel->PanelEnable(true);
        m_pPanel->PanelEnableRegions(true);
    }
    // Counts the requests logged by the main screen's fake, not any drawing. A request is logged
    // even if the panel was dirty already.
    size_t DirtyRequests() const { return m_fakes.log.Count("MainScreen.MGSSetDirty"); }

    UINT32 m_uiSet = REGSET_NULL;
    std::unique_ptr<Panel> m_pPanel;
};
} // namespace

TEST_F(ControlsTest, AControlTakesTheNextRegionOfItsPanelsSetAndHearsItsEventsThere)
{
    auto* pFirst = new SlotRecorder(m_pPanel.get(), NO_REGION, 0, 0, 49, 19);
    auto* pSecond = new SlotRecorder(m_pPanel.get(), NO_REGION, 60, 0, 109, 19);
    ASSERT_NE(pFirst->iRegion, NO_REGION);
    EXPECT_EQ(pSecond->iRegion, pFirst->iRegion + 1);
    const ScreenRegion& region = gRegions[pSecond->iRegion];
    // The user value is the control's index in its panel, 1 for the second control. Together with
    // pOwner it leads from a region back to its control.
    EXPECT_EQ(region.uiUserValue, 1);
    EXPECT_EQ(region.pOwner, m_pPanel.get());
    // Both corners are shifted by the panel's origin: 60 + 100 = 160 and 109 + 100 = 209 across,
    // 50 and 69 down.
    EXPECT_EQ((std::vector<INT32>{region.x1, region.y1, region.x2, region.y2}),
              (std::vector<INT32>{PANEL_X + 60, PANEL_Y, PANEL_X + 109, PANEL_Y + 19}));
    // New controls stay hidden until their panel is shown.
    EXPECT_TRUE(RegionHasFlags(pSecond->iRegion, REGION_DISABLED));
    Show();
    MouseTo(PANEL_X + 70, PANEL_Y + 5);
    // The first frame over a control gives "enter" alone; "move" starts with the frame after it.
    Frame();
    MouseTo(PANEL_X + 71, PANEL_Y + 5);
    LeftDown(PANEL_X + 71, PANEL_Y + 5);
    Frame();
    MouseTo(PANEL_X + 72, PANEL_Y + 5);
    // The high word 0xFF10 is -240 as a signed 16-bit number, and at 120 a notch that makes the -2
    // of the expected slot.
    Queue(MOUSE_WHEEL, PANEL_X + 72, PANEL_Y + 5, 0xFF100000); // two notches back
    Frame();
    LeftUp(PANEL_X + 72, PANEL_Y + 5);
    RightDown(PANEL_X + 72, PANEL_Y + 5);
    RightUp(PANEL_X + 72, PANEL_Y + 5);
    Frame();
    MouseTo(PANEL_X + 10, PANEL_Y + 5);
    Frame();
    // By frames: enter; move, left down; drag, wheel -2; drag, left up, right down, right up;
    // leave. The fourth frame starts with a drag although the mouse has not moved, because the
    // button is still held from the frame before.
    const std::vector<std::string> expected = {"enter",    "move", "left down", "drag",
                                               "wheel -2", "drag", "left up",   "right down",
                                               "right up", "leave"};
    EXPECT_EQ(pSecond->slots, expected);
    // The last move, to x 110, lies in the first control's region (100 to 149), so the frame that
    // gives the second control its "leave" also gives the first its "enter".
    EXPECT_EQ(pFirst->slots, (std::vector<std::string>{"enter"}));
}

TEST_F(ControlsTest, AReleaseReachesAControlOnlyAfterAPressOnIt)
{
    auto* pControl = new SlotRecorder(m_pPanel.get(), NO_REGION, 0, 0, 49, 19);
    Show();
    const INT32 x = PANEL_X + 10, y = PANEL_Y + 10;
    // A press elsewhere, a release over the control.
    LeftDown(PANEL_X + 200, PANEL_Y + 100);
    Frame();
    MouseTo(x, y);
    Frame();
    LeftUp(x, y);
    Frame();
    // Calling the region code directly shows its return value. The release counts as handled by
    // the region even though the control gets no slot call for it.
    RegionEvent release{0, 0, LEFT_BUTTON_UP, 0, MakeEventPosition(x, y)};
    EXPECT_TRUE(RegionMouseButton(&release)); // taken, though not delivered
    // Pressed over it, then left: leaving drops the held bit.
    Advance(500);
    LeftDown(x, y);
    Frame();
    MouseTo(PANEL_X + 200, PANEL_Y + 100);
    Frame();
    MouseTo(x, y);
    LeftUp(x, y);
    Frame();
    // The two moves belong to the frame of the undelivered release and to the frame of the press.
    // The final "enter" has no "left up" after it, because leaving ended the press.
    const std::vector<std::string> expected = {"enter",     "move",  "move",
                                               "left down", "leave", "enter"};
    EXPECT_EQ(pControl->slots, expected);
}

TEST_F(ControlsTest, ControlsDeletedOrMovedLeaveTheOthersTheirRegions)
{
    auto* pFirst = new SlotRecorder(m_pPanel.get(), NO_REGION, 0, 0, 49, 19);
    auto* pSecond = new SlotRecorder(m_pPanel.get(), NO_REGION, 60, 0, 109, 19);
    Show();
    // Deleting a control directly also takes it out of its panel, so the panel will not delete it
    // a second time in TearDown.
    delete pFirst;
    EXPECT_EQ(m_pPanel->PanelControlCount(), 1u);
    // The second control moves up from index 1 to 0 and its region's user value must follow. With
    // the old value the event below would look for a control that is no longer at that index.
    EXPECT_EQ(gRegions[pSecond->iRegion].uiUserValue, 0);
    MouseTo(PANEL_X + 70, PANEL_Y + 5);
    Frame();
    EXPECT_EQ(pSecond->slots, (std::vector<std::string>{"enter"}));
}

TEST_F(ControlsTest, MovingThePanelMovesEveryControlsRegion)
{
    auto* pControl = new SlotRecorder(m_pPanel.get(), NO_REGION, 10, 20, 59, 39);
    // With the panel at (0, 0) the region equals the control's own rectangle. Before the move it
    // was (110, 70)-(159, 89).
    m_pPanel->PanelSetRect(0, 0, 300, 200);
    const ScreenRegion& region = gRegions[pControl->iRegion];
    EXPECT_EQ((std::vector<INT32>{region.x1, region.y1, region.x2, region.y2}),
              (std::vector<INT32>{10, 20, 59, 39}));
}

TEST_F(ControlsTest, RedrawRequestsOnlyMarkThePanelAndRaiseItsBit)
{
    auto* pControl = new SlotRecorder(m_pPanel.get(), NO_REGION, 0, 0, 49, 19);
    pControl->ControlRedraw(false);
    // A control's request marks the control and the panel's fChildrenDirty, but not the panel's
    // own fDirty, so the panel itself need not be redrawn for it.
    EXPECT_EQ(pControl->fDirty, 1);
    EXPECT_EQ(m_pPanel->fChildrenDirty, 1);
    EXPECT_EQ(m_pPanel->fDirty, 0);
    // The log holds the argument as decimal text: 2147483648 is 0x80000000, the single top bit.
    EXPECT_EQ(m_fakes.log.Arguments("MainScreen.MGSSetDirty"),
              (std::vector<std::string>{"2147483648"}));
    ControlRect a{10, 10, 20, 20}, b{5, 15, 30, 18};
    m_pPanel->PanelAddDirtyRect(&a);
    m_pPanel->PanelAddDirtyRect(&b);
    EXPECT_EQ(m_pPanel->fWholeDirty, 0);
    // The two rectangles merge into the smallest one around both: the lesser of 10 and 5, of 10
    // and 15, then the greater of 20 and 30, of 20 and 18.
    EXPECT_EQ((std::vector<INT32>{m_pPanel->dirtyRect.x1, m_pPanel->dirtyRect.y1,
                                  m_pPanel->dirtyRect.x2, m_pPanel->dirtyRect.y2}),
              (std::vector<INT32>{5, 10, 30, 20}));
    // A null rectangle stands for the whole panel.
    m_pPanel->PanelAddDirtyRect(nullptr);
    EXPECT_EQ(m_pPanel->fWholeDirty, 1);
    // One request from ControlRedraw, two from the rectangles and one from the null rectangle.
    // None is dropped because an earlier one is pending.
    EXPECT_EQ(DirtyRequests(), 4u);
    EXPECT_EQ(m_host.CountNot(uitest::BACKGROUND), 0);
}

TEST_F(ControlsTest, APanelDrawsItsDirtyCaptionsOnceAFrameAndPassesTheRectanglesOn)
{
    // Without an image or frames the caption is the part of the button that this test can see on
    // the screen.
    auto* pOk = new TextButton(m_pPanel.get(), NO_REGION, 10, 10, 89, 29, NO_IMAGE, NO_FRAME,
                               NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
    auto* pCancel = new TextButton(m_pPanel.get(), NO_REGION, 110, 10, 189, 29, NO_IMAGE, NO_FRAME,
                                   NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
    pOk->caption.LabelSetText(u"OK", m_iFont);
    pCancel->caption.LabelSetText(u"NO", m_iFont);
    m_pPanel->PanelEnable(true);
    // Nothing is drawn until the frame's update.
    EXPECT_EQ(m_host.CountNot(uitest::BACKGROUND), 0);
    m_pPanel->PanelInvalidate();
    m_pPanel->PanelDraw();
    // "OK" centred in (110, 60)-(189, 79): 16 pixels wide, 10 high.
    const int okX = PANEL_X + 10 + (79 - 16) / 2, okY = PANEL_Y + 10 + (19 - 10) / 2;
    // okX is 110 + 31 = 141 and okY is 60 + 4 = 64, both halves rounded down. The second letter
    // starts 8 pixels on, and the other button's caption 100 pixels on, since that button has the
    // same size and also two letters.
    EXPECT_TRUE(GlyphAt(okX, okY));
    EXPECT_TRUE(GlyphAt(okX + 8, okY));
    EXPECT_TRUE(GlyphAt(okX + 100, okY));
    bool fOkRect = false;
    // Searches all rectangles passed on, because the button's need not be the only one or the
    // first.
    for (const fixtures::DirtyRect& rect : m_host.Dirty())
        fOkRect |= rect.iLeft == PANEL_X + 10 && rect.iTop == PANEL_Y + 10 &&
                   rect.iRight == PANEL_X + 89 && rect.iBottom == PANEL_Y + 29;
    EXPECT_TRUE(fOkRect);
    // Drawn: the next frame draws nothing until a control asks again.
    m_host.Fill(uitest::BACKGROUND);
    m_host.ClearDirty();
    m_pPanel->PanelDraw();
    EXPECT_EQ(m_host.CountNot(uitest::BACKGROUND), 0);
    EXPECT_TRUE(m_host.Dirty().empty());
    // Only this button asks again, so on the freshly filled screen its caption returns and the
    // other one stays away.
    pCancel->ButtonRedraw(false);
    m_pPanel->PanelDraw();
    EXPECT_FALSE(GlyphAt(okX, okY));
    EXPECT_TRUE(GlyphAt(okX + 100, okY));
}

TEST_F(ControlsTest, AHiddenPanelDrawsNothing)
{
    auto* pButton = new TextButton(m_pPanel.get(), NO_REGION, 10, 10, 89, 29, NO_IMAGE, NO_FRAME,
                                   NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
    pButton->caption.LabelSetText(u"OK", m_iFont);
    // The panel was never enabled, so even an explicit request for a full redraw followed by a
    // draw leaves the screen alone.
    m_pPanel->PanelInvalidate();
    m_pPanel->PanelDraw();
    EXPECT_EQ(m_host.CountNot(uitest::BACKGROUND), 0);
}

// ---- labels ----

namespace
{
// One text laid out in a box iWidth pixels wide, with the line count and the stored text expected
// afterwards.
struct WrapCase
{
    const char16_t* wzText;
    INT32 iWidth;
    UINT32 uiLines;
    const char16_t* wzLaidOut;
};

class LabelWrapTest : public uitest::UiTest, public ::testing::WithParamInterface<WrapCase>
{
};

// Glyphs are 8 pixels wide, spaces too.
const WrapCase WRAP_CASES[] = {
    {u"AB CD", 100, 1, u"AB CD"},       {u"AB CD", 30, 2, u"AB\nCD"},
    {u"AB CD EF", 50, 2, u"AB CD\nEF"}, {u"ABCDEFGH IJ", 40, 2, u"ABCDEFGH\nIJ"},
    {u"ABCDEFGH", 40, 1, u"ABCDEFGH"},
};
} // namespace

// At 8 pixels a character "AB CD" needs 40: it fits 100 but breaks at 30. In 50 pixels "AB CD"
// still fits and "AB CD EF", at 64, does not. A single word wider than the box, such as "ABCDEFGH"
// in 40, is not split but runs over.
TEST_P(LabelWrapTest, WordsWrapAtSpacesThatBecomeLineFeeds)
{
    const WrapCase& c = GetParam();
    TextLabel label;
    label.LabelInit(ControlRect{0, 0, c.iWidth, 100}, c.wzText, m_iFont, 0, 4);
    EXPECT_EQ(label.uiLines, c.uiLines);
    // The line feed replaces the space, so the laid out text is as long as the text given.
    EXPECT_EQ(std::u16string(label.LabelText()), c.wzLaidOut);
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelWrapTest, ::testing::ValuesIn(WRAP_CASES));

class LabelTest : public uitest::UiTest
{
};

TEST_F(LabelTest, ALabelWithoutAlignmentIsCentredBothWays)
{
    TextLabel label;
    label.LabelInit(ControlRect{100, 100, 200, 140}, u"AB", m_iFont, 0, 4);
    // Passing no alignment flags does not leave the flags at 0; LabelInit fills in both centring
    // flags.
    EXPECT_EQ(label.uiFlags, LABEL_CENTRE | LABEL_VCENTRE);
    label.LabelDraw(0, false, FRAME_BUFFER);
    // Two letters take 16 x 10 pixels, so in the 100 x 40 box they start at (142, 115).
    EXPECT_TRUE(GlyphAt(100 + (100 - 16) / 2, 100 + (40 - 10) / 2));
}

TEST_F(LabelTest, ATallLabelDrawsItsFirstLineAndNoneBelowTheBox)
{
    TextLabel label;
    // The box is 30 pixels wide, too narrow for the 40 of the text, and 5 high, less than one
    // 10-pixel line. The first line is drawn all the same, while the second would start at y 110,
    // below the box's end at 105.
    label.LabelInit(ControlRect{100, 100, 130, 105}, u"AB CD", m_iFont, LABEL_LEFT | LABEL_TOP, 4);
    ASSERT_EQ(label.uiLines, 2u);
    // The clip covers the whole screen, so it is the box and not the clip that stops the second
    // line.
    label.clip = ControlRect{0, 0, 640, 480};
    label.LabelDraw(0, true, FRAME_BUFFER);
    EXPECT_TRUE(GlyphAt(100, 100));
    EXPECT_FALSE(GlyphAt(100, 110));
}

TEST_F(LabelTest, LinesAlignRightAndToTheBottom)
{
    TextLabel label;
    label.LabelInit(ControlRect{100, 100, 200, 150}, u"AB", m_iFont, LABEL_RIGHT | LABEL_BOTTOM, 4);
    label.LabelDraw(0, true, FRAME_BUFFER);
    EXPECT_TRUE(GlyphAt(200 - 16, 150 - 10));
}

TEST_F(LabelTest, TheHelpBoxTextIsMeasuredAndRenderedThroughTheInterfaceService)
{
    InterfaceServicesImpl services;
    INT32 iWidth = 0, iLines = 0;
    ASSERT_TRUE(services.LabelMeasure(u"AB CD", 30, 100, m_iFont, &iWidth, &iLines));
    EXPECT_EQ(iLines, 2);
    // "AB " with its trailing space is 3 x 8 = 24 pixels wide.
    EXPECT_EQ(iWidth, 24); // a wrapped line's width keeps its space
    // A 64 x 64 image of 16-bit pixels. The 128 passed below is its row length in bytes, 64 x 2,
    // and the text starts at column 1, row 1.
    std::vector<UINT16> pixels(64 * 64, 0);
    ASSERT_TRUE(services.LabelRenderText(u"AB CD", 30, 100, m_iFont,
                                         reinterpret_cast<UINT8*>(pixels.data()), 128, 1, 1));
    EXPECT_NE(pixels[1 * 64 + 1], 0);  // A
    // Row 11 is the starting row 1 plus one line height of 10.
    EXPECT_NE(pixels[11 * 64 + 1], 0); // C, one line down
    EXPECT_EQ(pixels[1 * 64 + 17], 0); // nothing after "AB"
    // A null text is refused with false.
    EXPECT_FALSE(services.LabelMeasure(nullptr, 30, 100, m_iFont, &iWidth, &iLines));
}

TEST_F(ControlsTest, ARequestedRectangleIsPassedOnByTheNextDrawOnly)
{
    m_pPanel->PanelEnable(true);
    ControlRect a{120, 60, 150, 80}, b{140, 70, 180, 90};
    m_pPanel->PanelAddDirtyRect(&a);
    m_pPanel->PanelAddDirtyRect(&b);
    EXPECT_TRUE(m_host.Dirty().empty());
    m_pPanel->PanelDraw();
    ASSERT_EQ(m_host.Dirty().size(), 1u);
    const fixtures::DirtyRect& rect = m_host.Dirty()[0];
    // Dirty rectangles are in screen coordinates: the merged one reaches the host unchanged,
    // without the panel's origin being added.
    EXPECT_EQ((std::vector<INT32>{rect.iLeft, rect.iTop, rect.iRight, rect.iBottom}),
              (std::vector<INT32>{120, 60, 180, 90}));
    m_host.ClearDirty();
    m_pPanel->PanelDraw();
    EXPECT_TRUE(m_host.Dirty().empty());
}

TEST_F(ControlsTest, AControlMovedToAnotherPanelHearsItsEventsThere)
{
    UINT32 uiOtherSet = REGSET_NULL;
    // A local panel, so it and both controls below are gone before TearDown deletes the fixture's
    // panel.
    Panel other(300, 300, 500, 400, NO_IMAGE, 0, 0);
    other.PanelCreateRegionSet(&uiOtherSet);
    auto* pStays = new SlotRecorder(&other, NO_REGION, 0, 0, 49, 19);
    auto* pMoved = new SlotRecorder(m_pPanel.get(), NO_REGION, 0, 0, 49, 19);
    INT32 iRegion = pMoved->iRegion;
    // The control keeps its region number, but the region's owner, and so its screen position,
    // change to the other panel's. It is added at the end, at index 1 behind pStays.
    pMoved->ControlSetPanel(&other);
    EXPECT_EQ(m_pPanel->PanelControlCount(), 0u);
    EXPECT_EQ(other.PanelIndexOf(pMoved), 1);
    EXPECT_EQ(pMoved->iRegion, iRegion);
    EXPECT_EQ(gRegions[iRegion].pOwner, &other);
    EXPECT_EQ(gRegions[iRegion].x1, 300);
    pMoved->x1 = 100;
    pMoved->x2 = 149;
    // Moves the control clear of pStays, which covers the same rectangle. Its region is now x 400
    // to 449, so the event at (410, 310) can only be meant for this control.
    pMoved->SetRect(pMoved->x1, pMoved->y1, pMoved->x2, pMoved->y2);
    Show();
    other.PanelEnable(true);
    MouseTo(410, 310);
    Frame();
    EXPECT_EQ(pMoved->slots, (std::vector<std::string>{"enter"}));
    EXPECT_TRUE(pStays->slots.empty());
    // The other panel deletes what it holds.
}

TEST_F(ControlsTest, AControlOnAFixedCircleRegionKeepsTheRegionsOwnCallback)
{
    // Naming a region, here 145, uses that one instead of taking the next from the panel's set.
    auto* pControl = new SlotRecorder(m_pPanel.get(), 145, 0, 0, 0, 0);
    pControl->ControlSetCircle(40, 30, 12);
    EXPECT_EQ(gRegions[145].flags & REGION_SHAPE_MASK, REGION_CIRCLE | REGION_DISABLED);
    // For a circle x1 and y1 hold the centre and x2 the radius. The centre is shifted by the
    // panel's origin to (140, 80); the radius stays 12.
    EXPECT_EQ((std::vector<INT32>{gRegions[145].x1, gRegions[145].y1, gRegions[145].x2}),
              (std::vector<INT32>{PANEL_X + 40, PANEL_Y + 30, 12}));
    EXPECT_EQ(gRegions[145].callback, nullptr);
    EXPECT_EQ(gRegions[145].iHelpText, 46);
}
