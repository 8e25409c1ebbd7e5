// Buttons, groups, sliders and scroll panels driven by mouse events through
// the input queue, read back from their state, their listeners, the
// interface sounds and the frame buffer.

#include <gtest/gtest.h>

#include "UiTestSupport.h"

using uitest::ListenerLog;

namespace
{
// The panel's corner on the screen. Controls are placed relative to it, while mouse events and
// pixel reads use screen coordinates, so a button made at (10, 10) starts at (110, 60).
constexpr INT32 PANEL_X = 100;
constexpr INT32 PANEL_Y = 50;
// The frames of the test's image buttons are transparent: their caption and
// state are what shows.
constexpr INT32 SOME_IMAGE = uitest::BUTTON_IMAGE;

// The two callbacks take no arguments and so have nowhere else to count. The counters outlive a
// test, which is why SetUp clears them.
int s_iClicks = 0;
int s_iDoubleClicks = 0;
void CountClick()
{
    ++s_iClicks;
}
void CountDoubleClick()
{
    ++s_iDoubleClicks;
}

class ButtonsTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        s_iClicks = 0;
        s_iDoubleClicks = 0;
        m_pPanel =
            std::make_unique<Panel>(PANEL_X, PANEL_Y, PANEL_X + 400, PANEL_Y + 200, NO_IMAGE, 0, 0);
        m_pPanel->PanelCreateRegionSet(&m_uiSet);
    }
    // Undoes SetUp in reverse: the panel goes while the base fixture's setup still stands.
    void TearDown() override
    {
        m_pPanel.reset();
        UiTest::TearDown();
    }
    // Tests call this after creating their controls, so that PanelEnableRegions finds the
    // controls' regions already there.
    void Show()
    {
        m_pPanel->PanelEnable(true);
        m_pPanel->PanelEnableRegions(true);
    }
    // An image button of 80 x 20 at (x, y) of the panel with a caption.
    TextButton* MakeButton(INT32 x, INT32 y, const char16_t* wzCaption = u"AB")
    {
        auto* pButton = new TextButton(m_pPanel.get(), NO_REGION, x, y, x + 80, y + 20, SOME_IMAGE,
                                       0, 0, 1, 2, 3, NO_FRAME);
        pButton->caption.LabelSetText(wzCaption, m_iFont);
        // The listener and the plain callbacks are both hooked up, because some tests expect one
        // of them to be told and the other not.
        pButton->pListener = &m_listener;
        pButton->pfnClick = CountClick;
        pButton->pfnDoubleClick = CountDoubleClick;
        return pButton;
    }
    // Mouse events in the middle of a button.
    void ClickOn(const TextButton* pButton)
    {
        ControlRect r = pButton->ScreenRect();
        // For the button at (10, 10) the middle is (150, 70), the same point the tests spell as
        // PANEL_X + 50, PANEL_Y + 20.
        INT32 x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        MouseTo(x, y);
        // A frame follows each event, so that the move, the press and the release are handled one
        // after another and not in a single batch.
        Frame();
        LeftDown(x, y);
        Frame();
        LeftUp(x, y);
        Frame();
        Advance(500); // the next click is no double click
    }
    // True when the caption "AB" is drawn where a button of MakeButton at
    // (x, y) puts it, moved by its press offset when pressed.
    bool CaptionAt(INT32 x, INT32 y, INT32 iOffset)
    {
        // The caption "AB" is 16 pixels wide and centred in the 80 of the button. For (10, 10)
        // that gives 100 + 10 + 32 = 142 across and 50 + 10 + 5 = 65 down, or (143, 66) when
        // pressed. A caption of another width would need another formula.
        return GlyphAt(PANEL_X + x + (80 - 16) / 2 + iOffset, PANEL_Y + y + 5 + iOffset);
    }
    // Flattens the listener's log into strings such as "click" or "group 2", so that a whole
    // sequence is compared at once, order included. An event without a value is its bare kind; -1
    // is a real value and shows as "group -1".
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const ListenerLog::Event& event : m_listener.events)
        {
            std::string kind = event.kind;
            if (event.iValue != ListenerLog::NO_VALUE)
                kind += ' ' + std::to_string(event.iValue);
            kinds.push_back(kind);
        }
        return kinds;
    }

    UINT32 m_uiSet = REGSET_NULL;
    std::unique_ptr<Panel> m_pPanel;
    // Controls keep its address in pListener, so it has to outlive them. TearDown drops the panel
    // before the members of the fixture are destroyed.
    ListenerLog m_listener;
};
} // namespace

TEST_F(ButtonsTest, APushButtonClickedInsideSoundsAndNotifiesOnce)
{
    TextButton* pButton = MakeButton(10, 10);
    Show();
    ClickOn(pButton);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"click"}));
    EXPECT_EQ(s_iClicks, 1);
    EXPECT_FALSE(pButton->IsPressed());
    // Entering, pressing and releasing have a sound each, and one click plays each of them once.
    EXPECT_EQ(Sounds(), (std::vector<INT32>{1, 1, 1}));
}

TEST_F(ButtonsTest, APressTakenOffTheButtonIsForgottenEvenWhenTheMouseComesBack)
{
    TextButton* pButton = MakeButton(10, 10);
    Show();
    const INT32 x = PANEL_X + 50, y = PANEL_Y + 20;
    MouseTo(x, y);
    Frame();
    LeftDown(x, y);
    Frame();
    EXPECT_TRUE(pButton->IsPressed());
    // The point (350, 170) is off the button but still inside the panel. The press is dropped as
    // soon as the mouse leaves, not at the release.
    MouseTo(x + 200, y + 100);
    Frame();
    EXPECT_FALSE(pButton->IsPressed());
    // The mouse button is still held here. Coming back must not arm the button again, or the
    // release below would count as a click.
    MouseTo(x, y);
    Frame();
    LeftUp(x, y);
    Frame();
    EXPECT_TRUE(m_listener.events.empty());
    EXPECT_EQ(s_iClicks, 0);
    // The release was not the button's: no release sound.
    EXPECT_EQ(PlayCount(uitest::SOUND_RELEASE), 0);
}

TEST_F(ButtonsTest, ALatchedRadioGroupSelectsOneMemberAndShowsItPressed)
{
    // The group is a local, so it is destroyed at the end of the test body, before TearDown drops
    // the panel with the buttons.
    ButtonGroup group;
    group.pListener = &m_listener;
    // The order of adding gives the index that the group reports: the button at y = 70 is member
    // 2.
    TextButton* apButtons[3] = {MakeButton(10, 10), MakeButton(10, 40), MakeButton(10, 70)};
    for (TextButton* pButton : apButtons)
        ASSERT_GE(group.ButtonGroupAdd(pButton), 0);
    Show();
    ClickOn(apButtons[0]);
    EXPECT_EQ(group.Selected(), 0);
    // The group and its members share one listener, so the log shows that a member's own "click"
    // is replaced by the group's event. The member's pfnClick still runs, as the count below
    // shows.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"group 0"}));
    EXPECT_EQ(s_iClicks, 1);
    // Clicking the selected member again changes nothing and tells no one.
    ClickOn(apButtons[0]);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"group 0"}));
    EXPECT_EQ(s_iClicks, 1);
    EXPECT_TRUE(apButtons[0]->IsSelected());
    ClickOn(apButtons[2]);
    // Changing from member 0 to member 2 gives a single event with the new index; the deselected
    // member sends none.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"group 0", "group 2"}));
    EXPECT_FALSE(apButtons[0]->IsSelected());
    EXPECT_FALSE(apButtons[0]->IsPressed());
    EXPECT_TRUE(apButtons[2]->IsSelected());
    // The frame's draw shows the selected member's caption pressed in.
    m_pPanel->PanelAddDirtyRect(nullptr);
    m_pPanel->PanelDraw();
    EXPECT_TRUE(CaptionAt(10, 10, 0));
    EXPECT_TRUE(CaptionAt(10, 40, 0));
    EXPECT_TRUE(CaptionAt(10, 70, 1));
    // A pressed caption must have left its old place, so the unpressed position is checked for
    // absence as well.
    EXPECT_FALSE(CaptionAt(10, 70, 0));
}

TEST_F(ButtonsTest, SelectingThroughTheGroupDeselectsTheOldMemberFirst)
{
    ButtonGroup group;
    group.pListener = &m_listener;
    TextButton* pA = MakeButton(10, 10);
    TextButton* pB = MakeButton(10, 40);
    group.ButtonGroupAdd(pA);
    group.ButtonGroupAdd(pB);
    // Selection works here without Show and without the mouse. Selecting 1 twice is reported once,
    // and -1 clears the selection, which is reported too.
    group.ButtonGroupSelect(1);
    group.ButtonGroupSelect(1);
    group.ButtonGroupSelect(-1);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"group 1", "group -1"}));
    EXPECT_FALSE(pB->IsSelected());
    // With two members the valid arguments are -1, 0 and 1. Index 2 fails an assertion, which the
    // fixtures turn into an exception.
    EXPECT_THROW(group.ButtonGroupSelect(2), fixtures::AssertionFailure);
}

TEST_F(ButtonsTest, AToggleFlipsOnEachClickAndHearsDoubleClicksOnlyWhileSelected)
{
    TextButton* pToggle = MakeButton(10, 10);
    pToggle->AddStyle(BUTTON_TOGGLE);
    Show();
    const INT32 x = PANEL_X + 50, y = PANEL_Y + 20;
    MouseTo(x, y);
    Frame();
    // The toggle is not selected yet, so this double click must go uncounted.
    Queue(LEFT_BUTTON_DBL_CLK, x, y);
    Frame();
    EXPECT_EQ(s_iDoubleClicks, 0);
    ClickOn(pToggle);
    EXPECT_TRUE(pToggle->IsSelected());
    m_pPanel->PanelDraw();
    // A selected toggle stays drawn pressed in after the mouse button is up, hence the offset of
    // 1.
    EXPECT_TRUE(CaptionAt(10, 10, 1));
    // A double click counts where both of its releases fell: the click's
    // release and this one on the toggle.
    LeftUp(x, y);
    Frame();
    Queue(LEFT_BUTTON_DBL_CLK, x, y);
    Frame();
    EXPECT_EQ(s_iDoubleClicks, 1);
    ClickOn(pToggle);
    EXPECT_FALSE(pToggle->IsSelected());
    // The earlier draw left the caption at offset 1. Wiping the buffer makes sure that what is
    // read next comes from the new draw.
    m_host.Fill(uitest::BACKGROUND);
    m_pPanel->PanelDraw();
    EXPECT_TRUE(CaptionAt(10, 10, 0));
    // The two ClickOn calls are counted. Neither the double clicks nor the extra release add to
    // the plain clicks.
    EXPECT_EQ(s_iClicks, 2);
}

TEST_F(ButtonsTest, AnAutoRepeatButtonClicksOnEveryRepeatAndNotAgainAtTheRelease)
{
    TextButton* pButton = MakeButton(10, 10);
    pButton->AddStyle(BUTTON_AUTO_REPEAT);
    Show();
    const INT32 x = PANEL_X + 50, y = PANEL_Y + 20;
    MouseTo(x, y);
    Frame();
    LeftDown(x, y);
    Frame();
    // The press itself does not click. The first repeat comes after 250 and the next ones after 50
    // each, so 350 after the press the count is 3.
    EXPECT_EQ(s_iClicks, 0);
    Advance(250); // the first repeat
    Frame();
    Advance(50);
    Frame();
    Advance(50);
    Frame();
    EXPECT_EQ(s_iClicks, 3);
    LeftUp(x, y);
    Frame();
    // A plain button clicks at its release. Here that would make a fourth click for the same
    // press, so the count has to stay at 3.
    EXPECT_EQ(s_iClicks, 3);
    EXPECT_EQ(m_listener.events.size(), 3u);
    // A release sound per repeat; the release itself is silenced.
    EXPECT_EQ(PlayCount(uitest::SOUND_RELEASE), 3);
}

TEST_F(ButtonsTest, ADisabledButtonIsDrawnDarkenedAndCallsNothing)
{
    TextButton* pButton = MakeButton(10, 10);
    pButton->SetEnabled(false);
    Show();
    ClickOn(pButton);
    EXPECT_TRUE(m_listener.events.empty());
    EXPECT_EQ(s_iClicks, 0);
    // Silenced: no press, no release.
    EXPECT_EQ(PlayCount(uitest::SOUND_PRESS), 0);
    m_pPanel->PanelAddDirtyRect(nullptr);
    m_pPanel->PanelDraw();
    // The button covers x 110 to 189 and y 60 to 79, and its frames are transparent, so a changed
    // pixel at (112, 62) comes from the darkening. The points at (108, 62) and (112, 85) lie just
    // left of it and below it and must stay untouched.
    EXPECT_NE(m_host.Pixel(PANEL_X + 12, PANEL_Y + 12), uitest::BACKGROUND);
    EXPECT_EQ(m_host.Pixel(PANEL_X + 8, PANEL_Y + 12), uitest::BACKGROUND);
    EXPECT_EQ(m_host.Pixel(PANEL_X + 12, PANEL_Y + 35), uitest::BACKGROUND);
}

TEST_F(ButtonsTest, AHelpTextButtonShowsItsOwnTextAfterTheDelay)
{
    auto* pSpot = new HelpTextButton(m_pPanel.get(), NO_REGION, 10, 10, 90, 30);
    pSpot->HelpTextButtonSetText(u"Gold in the purse");
    Show();
    MouseTo(PANEL_X + 20, PANEL_Y + 20);
    Frame();
    // The mouse has to rest on the spot for the delay before UpdateRegionHelp hands out the text.
    Advance(600);
    UpdateRegionHelp();
    EXPECT_EQ(m_help.texts, (std::vector<std::u16string>{u"Gold in the purse"}));
    // No enter sound for it.
    EXPECT_EQ(PlayCount(uitest::SOUND_ENTER), 0);
    // A text of 200 characters does not fit. It is refused whole, not cut short, and the previous
    // text stays.
    std::u16string tooLong(200, u'x');
    pSpot->HelpTextButtonSetText(tooLong.c_str());
    EXPECT_EQ(std::u16string(pSpot->HelpText()), u"Gold in the purse");
}

// ---- sliders ----

namespace
{
// A slider of the test's slider image: 100 pixels wide with a thumb of 10,
// so the thumb travels 90.
FloatSlider* MakeSlider(Panel* pPanel)
{
    return new FloatSlider(pPanel, NO_REGION, 20, 100, uitest::SLIDER_IMAGE, 0, 0, 1, 2, 3);
}
} // namespace

TEST_F(ButtonsTest, ASliderJumpsToAClickBesideItsThumbAndFollowsTheDrag)
{
    FloatSlider* pSlider = MakeSlider(m_pPanel.get());
    EXPECT_EQ(pSlider->x2 - pSlider->x1, uitest::SLIDER_WIDTH);
    EXPECT_EQ(pSlider->iTrackLength, 90);
    pSlider->pListener = &m_listener;
    // Brings the thumb in line with the current value before the first mouse event.
    pSlider->FloatSliderUpdateThumb();
    Show();
    const INT32 sx = PANEL_X + 20, sy = PANEL_Y + 105;
    MouseTo(sx + 50, sy);
    Frame();
    LeftDown(sx + 50, sy);
    Frame();
    // The thumb is centred on the click: 50 less half its width of 10 is 45, and 45 of the 90
    // pixels of travel make 0.5.
    EXPECT_FLOAT_EQ(pSlider->flValue, 0.5f);
    EXPECT_EQ(pSlider->iThumbOffset, 45);
    EXPECT_EQ(GetActiveRegion(), static_cast<UINT32>(pSlider->iRegion));
    // Dragged, also below the slider: the capture keeps the mouse.
    MouseTo(sx + 68, sy + 40);
    Frame();
    // (68 - 5) / 90 = 0.7, although the mouse is 35 pixels below the slider. Likewise 95 gives 90
    // / 90, the end of the track.
    EXPECT_NEAR(pSlider->flValue, 0.7f, 1e-5);
    MouseTo(sx + 95, sy + 40);
    Frame();
    EXPECT_FLOAT_EQ(pSlider->flValue, 1.0f);
    // Beyond the end of the track the drag is not followed.
    MouseTo(sx + 99, sy);
    Frame();
    EXPECT_FLOAT_EQ(pSlider->flValue, 1.0f);
    EXPECT_EQ(pSlider->iThumbOffset, 90);
    LeftUp(sx + 99, sy);
    Frame();
    EXPECT_EQ(GetActiveRegion(), 0u);
    // The press and the two drags that were followed give one "click" each; the move past the end
    // adds none.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"click", "click", "click", "right"}));
    // Sliders make no interface sounds.
    EXPECT_EQ(Sounds(), (std::vector<INT32>{0, 0, 0}));
}

TEST_F(ButtonsTest, ASliderDrawsItsTrackAndTheThumbAtItsValue)
{
    FloatSlider* pSlider = MakeSlider(m_pPanel.get());
    pSlider->flValue = 0.5f;
    pSlider->FloatSliderUpdateThumb();
    Show();
    m_pPanel->PanelAddDirtyRect(nullptr);
    m_pPanel->PanelDraw();
    const INT32 x = PANEL_X + 20, y = PANEL_Y + 100;
    const UINT16 usTrack = m_host.Pixel(x, y + 5);
    const UINT16 usThumb = m_host.Pixel(x + 45, y + 5);
    EXPECT_NE(usTrack, uitest::BACKGROUND);
    EXPECT_NE(usThumb, usTrack);
    // The thumb covers 45..54 of the track; the track shows on both sides.
    EXPECT_EQ(m_host.Pixel(x + 54, y + 9), usThumb);
    EXPECT_EQ(m_host.Pixel(x + 44, y + 5), usTrack);
    EXPECT_EQ(m_host.Pixel(x + 55, y + 5), usTrack);
    EXPECT_EQ(m_host.Pixel(x + 99, y + 9), usTrack);
    // The slider is 100 wide and 10 high with its far edges excluded, so column 100 and row 10 are
    // the first that must show the background.
    EXPECT_EQ(m_host.Pixel(x + 100, y + 5), uitest::BACKGROUND);
    EXPECT_EQ(m_host.Pixel(x + 45, y + 10), uitest::BACKGROUND);
    // With the mouse over it, the thumb shows its hover frame.
    MouseTo(x + 10, y + 5);
    Frame();
    // The first move entered the slider beside the thumb; this one goes onto the thumb at 45 to
    // 54.
    MouseTo(x + 50, y + 5);
    Frame();
    EXPECT_TRUE(pSlider->fHover);
    m_pPanel->PanelAddDirtyRect(nullptr);
    m_pPanel->PanelDraw();
    EXPECT_NE(m_host.Pixel(x + 45, y + 5), usThumb);
    EXPECT_NE(m_host.Pixel(x + 45, y + 5), usTrack);
}

TEST_F(ButtonsTest, ASliderWithoutATrackOrARangeStaysAtItsStart)
{
    FloatSlider* pSlider = MakeSlider(m_pPanel.get());
    // The slider shrinks to the size of its thumb, which leaves no travel, and below its minimum
    // equals its maximum. Both the travel and the range are natural divisors when mouse position
    // and value are converted, and both are zero here.
    pSlider->iTrackLength = 0;
    pSlider->x2 = pSlider->x1 + 10;
    pSlider->y2 = pSlider->y1 + 10;
    pSlider->ControlSetRegion(pSlider->iRegion);
    pSlider->flMinimum = pSlider->flMaximum = 3.0f;
    // A value outside the range is pulled back to it: 7 becomes 3, the one value allowed.
    pSlider->flValue = 7.0f;
    pSlider->FloatSliderUpdateThumb();
    EXPECT_FLOAT_EQ(pSlider->flValue, 3.0f);
    Show();
    MouseTo(PANEL_X + 25, PANEL_Y + 105);
    LeftDown(PANEL_X + 25, PANEL_Y + 105);
    Frame();
    // The drag ends at the last pixel inside the 10-pixel slider. With no travel, neither the
    // value nor the thumb may move.
    MouseTo(PANEL_X + 29, PANEL_Y + 105);
    Frame();
    EXPECT_FLOAT_EQ(pSlider->flValue, 3.0f);
    EXPECT_EQ(pSlider->iThumbOffset, 0);
}

namespace
{
// Adds a scroll panel right of the button panel, whose columns end at 499. It reports to the same
// listener, so Kinds serves here too.
class ScrollPanelTest : public ButtonsTest
{
  protected:
    void SetUp() override
    {
        ButtonsTest::SetUp();
        // 116 high: the thumb's rectangle is (0, 16)-(16, 100), its track 84
        // less the thumb's own 12.
        m_pScroll = std::make_unique<ScrollPanel>(500, 100, 516, 216, &m_uiScrollSet);
        m_pScroll->pListener = &m_listener;
        m_pScroll->SliderSetRange(0, 9);
        m_pScroll->PanelEnable(true);
        m_pScroll->PanelEnableRegions(true);
    }
    void TearDown() override
    {
        // The scroll panel points to the base fixture's listener, so it goes first.
        m_pScroll.reset();
        ButtonsTest::TearDown();
    }
    UINT32 m_uiScrollSet = REGSET_NULL;
    std::unique_ptr<ScrollPanel> m_pScroll;
};
} // namespace

TEST_F(ScrollPanelTest, TheThumbStandsAtTheTopTheBottomAndInBetween)
{
    ASSERT_EQ(m_pScroll->pThumb->iTrackLength, 72);
    struct Case
    {
        INT32 iPos;
        INT32 iOffset;
    };
    // Inner positions place the thumb at the middle of their tenth of the travel: (4 + 0.5) / 10 *
    // 72 = 32.4, cut to 32. The ends are pinned, since the same formula would give 3 for position
    // 0 and 68 for position 9. Positions 12 and -3 are clamped to the ends.
    for (Case c : {Case{0, 0}, Case{9, 72}, Case{4, static_cast<INT32>(4.5f / 10 * 72)},
                   Case{12, 72}, Case{-3, 0}})
    {
        m_pScroll->SliderSetValue(c.iPos);
        EXPECT_EQ(m_pScroll->pThumb->iThumbOffset, c.iOffset) << c.iPos;
    }
    // Setting the value from code tells no listener; the events in the other tests come from the
    // mouse.
    EXPECT_TRUE(m_listener.events.empty());
}

TEST_F(ScrollPanelTest, TheWheelOverAnArrowStepsOncePerNotchWhileEnabled)
{
    m_pScroll->SliderSetValue(5);
    MouseTo(505, 105);
    Frame();
    Queue(MOUSE_WHEEL, 505, 105, 0x00F00000); // two notches forward
    Frame();
    EXPECT_EQ(m_pScroll->iPos, 5);
    m_pScroll->ScrollPanelEnable(true);
    Queue(MOUSE_WHEEL, 505, 105, 0x00F00000);
    Frame();
    // The high word 0x00F0 is 240, two notches of 120. Forward lowers the position, and the
    // notches are reported singly, as 4 and then 3. The same event before ScrollPanelEnable left
    // the position at 5.
    EXPECT_EQ(m_pScroll->iPos, 3);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"scroll 4", "scroll 3"}));
}

TEST_F(ScrollPanelTest, TheArrowsStepAndTheThumbDragsThePosition)
{
    m_pScroll->ScrollPanelEnable(true);
    ClickOn(m_pScroll->pDown);
    ClickOn(m_pScroll->pDown);
    EXPECT_EQ(m_pScroll->iPos, 2);
    ClickOn(m_pScroll->pUp);
    EXPECT_EQ(m_pScroll->iPos, 1);
    // Forgets the arrow steps, so that the log below holds the drag alone.
    m_listener.events.clear();
    // A press on the track jumps there; dragging to the bottom reaches 9.
    MouseTo(508, 116 + 42);
    Frame();
    LeftDown(508, 116 + 42);
    Frame();
    // The press is 42 below the start of the track. Less half the thumb's 12 that puts its top at
    // 36, halfway along the 72 of travel, which reads as position 5.
    EXPECT_EQ(m_pScroll->iPos, 5);
    // Row 300 is far below the panel, which ends at 216. The held thumb still follows and stops at
    // the last position.
    MouseTo(508, 300);
    Frame();
    EXPECT_EQ(m_pScroll->iPos, 9);
    LeftUp(508, 300);
    Frame();
    EXPECT_EQ(GetActiveRegion(), 0u);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"scroll 5", "scroll 9"}));
}

TEST_F(ScrollPanelTest, ADisabledThumbShowsOnlyItsTrack)
{
    m_pScroll->ScrollPanelEnable(false);
    m_pScroll->PanelAddDirtyRect(nullptr);
    m_pScroll->PanelDraw();
    EXPECT_EQ(m_host.Pixel(508, 150), SCROLL_TRACK_COLOUR);
    EXPECT_EQ(m_host.Pixel(508, 116 + 85), uitest::BACKGROUND);
}

TEST_F(ScrollPanelTest, AHeldArrowStepsOnEveryRepeat)
{
    m_pScroll->ScrollPanelEnable(true);
    const INT32 x = 508, y = 100 + 116 - 8; // the down arrow
    MouseTo(x, y);
    Frame();
    LeftDown(x, y);
    Frame();
    // The arrow steps at the press already, unlike the auto-repeat button above. The repeats after
    // 250 and another 50 then bring it to 3.
    EXPECT_EQ(m_pScroll->iPos, 1);
    Advance(250);
    Frame();
    Advance(50);
    Frame();
    EXPECT_EQ(m_pScroll->iPos, 3);
    LeftUp(x, y);
    Frame();
    // Long enough for another repeat, had the release not ended them.
    Advance(250);
    Frame();
    EXPECT_EQ(m_pScroll->iPos, 3);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"scroll 1", "scroll 2", "scroll 3"}));
}
