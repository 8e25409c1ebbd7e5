// Mouse regions: priority and hit testing, enter/move/leave, buttons and
// double clicks, capture, help timing and placement, and regions removed
// from inside their own callbacks.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"

namespace
{
// Copies the id and reason at the moment of the callback, because the region may be freed before
// the test looks. Afterwards pRegion serves just for comparing addresses and must not be followed.
struct Call
{
    const MouseRegion* pRegion;
    UINT16 usId;
    UINT32 uiReason;
    bool fMove;
    bool operator==(const Call&) const = default;
};

std::vector<Call> g_calls;
// What a callback does besides recording itself.
std::function<void(MouseRegion*, UINT32)> g_onCallback;

// The call is recorded before the hook runs, since the hook may free pRegion and its usId could
// then no longer be read. RecordButton keeps the same order.
void RecordMove(MouseRegion* pRegion, UINT32 uiReason)
{
    g_calls.push_back({pRegion, pRegion->usId, uiReason, true});
    if (g_onCallback)
        g_onCallback(pRegion, uiReason);
}

void RecordButton(MouseRegion* pRegion, UINT32 uiReason)
{
    g_calls.push_back({pRegion, pRegion->usId, uiReason, false});
    if (g_onCallback)
        g_onCallback(pRegion, uiReason);
}

// Stands in for the drawing side: it notes what the help code asks for and draws nothing. A box
// counts as shown from CreateOverlayImage until FlushOverlayNodeList.
class FakeHelpHost : public MouseRegionHost
{
  public:
    void CreateOverlayImage(const WCHAR16* pText) override
    {
        // Repeated calls while the box is shown are counted but leave the text alone, so shownText
        // is the text that opened the box.
        ++iCreates;
        if (!fShown)
            shownText = pText;
        fShown = true;
    }
    void GetOverlayImageSize(INT32& iWidth, INT32& iHeight) override
    {
        // The size is zero until an image has been created, so code that asks for it too early
        // would place an empty box.
        iWidth = fShown ? iBoxWidth : 0;
        iHeight = fShown ? iBoxHeight : 0;
    }
    void SetNodeListOffset(INT32 x, INT32 y) override
    {
        iX = x;
        iY = y;
    }
    void FlushOverlayNodeList() override
    {
        fShown = false;
        ++iFlushes;
    }
    bool SetRegionCursor(UINT32 uiCursor) override
    {
        cursors.push_back(uiCursor);
        return false;
    }

    INT32 iBoxWidth = 100;
    INT32 iBoxHeight = 20;
    bool fShown = false;
    std::u16string shownText;
    int iCreates = 0;
    int iFlushes = 0;
    INT32 iX = -1;
    INT32 iY = -1;
    std::vector<UINT32> cursors;
};

class MouseRegionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The call log and the hook are globals that outlive a test, so they are reset here. The
        // help delay and the help switch are also put back, because some tests change them.
        g_calls.clear();
        g_onCallback = nullptr;
        StartClock();
        SetMouseRegionHost(&host);
        SetMouseRegionHelpDelay(MOUSE_REGION_DEFAULT_HELP_DELAY);
        EnableMouseRegionHelp();
        InitMouseRegions();
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now.
        // Clearing the hook first keeps a callback during shutdown from touching them.
        g_onCallback = nullptr;
        ShutdownMouseRegions();
        SetMouseRegionHost(nullptr);
        StopClock();
    }

    // The defaults put a region at priority 31 with no cursor of its own, and both recorders are
    // attached, so its callbacks land in g_calls.
    void Define(MouseRegion& region, INT16 sLeft, INT16 sTop, INT16 sRight, INT16 sBottom,
                INT8 bPriority = 31, UINT16 usCursor = MOUSE_REGION_NO_CURSOR)
    {
        DefineMouseRegion(&region, sLeft, sTop, sRight, sBottom, bPriority, usCursor, RecordMove,
                          RecordButton);
    }
    // Moves the fake time and then runs the timer procedure once, however large the step is.
    void Advance(UINT32 uiMilliseconds)
    {
        clock.Advance(uiMilliseconds);
        ClockTimerProc();
    }
    // The last two arguments are the left and right button states. A plain move reports both as
    // up, so a drag has to call MouseRegionHandleEvent itself with the left state set.
    void MoveTo(INT32 x, INT32 y) { MouseRegionHandleEvent(MOUSE_POS, x, y, false, false); }
    void LeftDown(INT32 x, INT32 y) { MouseRegionHandleEvent(LEFT_BUTTON_DOWN, x, y, true, false); }
    void LeftUp(INT32 x, INT32 y) { MouseRegionHandleEvent(LEFT_BUTTON_UP, x, y, false, false); }
    // Time passes before the help update in each round, so Frames(5, 100) ends with an update that
    // sees 500 ms gone by.
    void Frames(int iCount, UINT32 uiStep)
    {
        for (int i = 0; i < iCount; ++i)
        {
            Advance(uiStep);
            UpdateMouseRegionHelp();
        }
    }
    // Filters the log by region and by callback kind and keeps the order of the calls. Order
    // between two regions is lost here, so tests that need it compare g_calls directly.
    static std::vector<UINT32> ReasonsOf(const MouseRegion* pRegion, bool fMove)
    {
        std::vector<UINT32> reasons;
        for (const Call& call : g_calls)
            if (call.pRegion == pRegion && call.fMove == fMove)
                reasons.push_back(call.uiReason);
        return reasons;
    }
    static std::vector<UINT32> ButtonReasons(const MouseRegion* pRegion)
    {
        return ReasonsOf(pRegion, false);
    }

    // Regions outlive the test body, so that TearDown can still take
    // whatever a test left in the list out of it.
    MouseRegion& NewRegion() { return m_regions.emplace_back(); }

    // A region at (200,200)-(299,299) that carries help text.
    MouseRegion& NewHelpRegion(const char16_t* zText)
    {
        MouseRegion& region = NewRegion();
        Define(region, 200, 200, 299, 299);
        SetMouseRegionHelpText(&region, zText);
        return region;
    }
    // Moves from outside into the help region and starts its help countdown.
    void EnterHelpRegion()
    {
        // The first point lies outside the region, so the second move is a real entry. The update
        // at the end gives the countdown its starting point before any time is added.
        MoveTo(10, 10);
        MoveTo(250, 250);
        UpdateMouseRegionHelp();
    }

    fixtures::FakeClock clock{5000};
    FakeHelpHost host;
    // A deque keeps references to existing elements valid when another is added at the end. Tests
    // hold such references, and the region list works with the same records, so a vector that
    // reallocates would break both.
    std::deque<MouseRegion> m_regions;
};

using ReasonList = std::vector<UINT32>;

// ---- priority and hit testing ---------------------------------------------
TEST_F(MouseRegionTest, LaterRegionOfEqualPriorityWinsAndHigherPriorityBeatsBoth)
{
    // The three regions cover the same area, so priority and order of definition alone decide who
    // gets the press.
    MouseRegion &high = NewRegion(), &first = NewRegion(), &second = NewRegion();
    Define(high, 0, 0, 100, 100, 40);
    Define(first, 0, 0, 100, 100, 31);
    Define(second, 0, 0, 100, 100, 31);
    LeftDown(50, 50);
    EXPECT_EQ(ButtonReasons(&high), ReasonList{MOUSE_REASON_LBUTTON_DOWN});

    g_calls.clear();
    DisableMouseRegion(&high);
    // Ends the press that went to the high region. The next check sees a single press on the
    // second region, so this release was not handed to it, and its press is not paired with the
    // earlier one as a double click.
    LeftUp(51, 51);
    LeftDown(52, 52);
    EXPECT_EQ(ButtonReasons(&second), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
    EXPECT_TRUE(ButtonReasons(&first).empty());
}

TEST_F(MouseRegionTest, PriorityMinusOneMeans31AndNegativeMeans0)
{
    struct Case
    {
        INT8 bGiven;
        INT8 bStored;
    };
    // -1 is a special value that selects the default 31, while other negatives are raised to 0.
    // Both ends of the INT8 range are covered.
    const Case cases[] = {{-1, 31}, {-5, 0}, {-128, 0}, {0, 0}, {1, 1}, {127, 127}};
    for (const Case& c : cases)
    {
        MouseRegion& region = NewRegion();
        Define(region, 0, 0, 1, 1, c.bGiven);
        EXPECT_EQ(region.bPriority, c.bStored) << int(c.bGiven);
        RemoveMouseRegion(&region);
    }
}

TEST_F(MouseRegionTest, AllFourEdgesAreInside)
{
    MouseRegion& region = NewRegion();
    Define(region, 10, 20, 30, 40);
    struct Case
    {
        INT32 x, y;
        bool fInside;
    };
    // Right and bottom are inclusive, so (30,40) hits a region defined as 10,20 to 30,40. The
    // misses each lie one pixel beyond a single edge.
    const Case cases[] = {{10, 20, true},  {30, 40, true},  {30, 20, true}, {10, 40, true},
                          {31, 40, false}, {30, 41, false}, {9, 25, false}, {20, 19, false}};
    for (const Case& c : cases)
    {
        g_calls.clear();
        LeftDown(c.x, c.y);
        LeftUp(c.x, c.y);
        EXPECT_EQ(!ButtonReasons(&region).empty(), c.fInside) << c.x << "," << c.y;
        Advance(1000); // no double clicks between cases
    }
}

// The base region holds id 0, so the first region defined gets 1. Once a and b are both removed
// the counter starts over, which means an id can be reused by a later region.
TEST_F(MouseRegionTest, IdsCountFromOneAndRestartWhenOnlyTheBaseIsLeft)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 1, 1);
    Define(b, 0, 0, 1, 1);
    EXPECT_EQ(a.usId, 1);
    EXPECT_EQ(b.usId, 2);
    RemoveMouseRegion(&a);
    RemoveMouseRegion(&b);
    Define(a, 0, 0, 1, 1);
    EXPECT_EQ(a.usId, 1);
}

TEST_F(MouseRegionTest, RemovingZeroesTheRecordAndUnlinksIt)
{
    MouseRegion& region = NewRegion();
    Define(region, 0, 0, 10, 10);
    SetMouseRegionUserData(&region, 2, 77);
    EXPECT_TRUE(IsMouseRegionLinked(&region));
    RemoveMouseRegion(&region);
    EXPECT_FALSE(IsMouseRegionLinked(&region));
    // A fresh record is all zeros, so the byte comparison also shows that the 77 in the user data
    // and the callback pointers are gone.
    MouseRegion& zero = NewRegion();
    EXPECT_EQ(std::memcmp(&region, &zero, sizeof(region)), 0);
}

TEST_F(MouseRegionTest, RemovingARecordTwiceLeavesTheBaseRegionInPlace)
{
    // A removal that went by id alone would take the base region out on the second call, so a
    // record has to be recognised as linked before it is unlinked.
    MouseRegion &region = NewRegion(), &other = NewRegion();
    Define(region, 0, 0, 10, 10);
    RemoveMouseRegion(&region);
    RemoveMouseRegion(&region); // its id is 0 now, the base region's
    UnlinkMouseRegion(&region);

    // The base region still catches the mouse: a region entered from it is
    // told so.
    Define(other, 100, 100, 110, 110);
    MoveTo(50, 50);
    MoveTo(105, 105);
    EXPECT_EQ(ReasonsOf(&other, true), (ReasonList{MOUSE_REASON_GAIN_MOUSE, MOUSE_REASON_MOVE}));
    EXPECT_NE(GetMouseRegionUnderMouse(), nullptr);
}

TEST_F(MouseRegionTest, DefiningALinkedRegionAgainMovesItInsteadOfLinkingItTwice)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 10, 10, 10);
    Define(b, 0, 0, 10, 10, 20);
    // Redefining must take the old entry out before placing the new one. With two links a single
    // removal would leave one behind, pointing at a cleared record.
    Define(a, 0, 0, 10, 10, 30); // now above b
    LeftDown(5, 5);
    EXPECT_EQ(ButtonReasons(&a), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
    RemoveMouseRegion(&a);
    RemoveMouseRegion(&b);
    EXPECT_FALSE(IsMouseRegionLinked(&a));
    EXPECT_FALSE(IsMouseRegionLinked(&b));
}

TEST_F(MouseRegionTest, UserDataOutsideTheFourWordsIsIgnored)
{
    MouseRegion& region = NewRegion();
    Define(region, 0, 0, 1, 1);
    SetMouseRegionUserData(&region, 0, 11);
    SetMouseRegionUserData(&region, 3, 44);
    // Valid indexes are 0 to 3. Writes at 4 and -1 are dropped and reads there give 0, so
    // neighbouring fields of the record stay untouched.
    SetMouseRegionUserData(&region, 4, 55);
    SetMouseRegionUserData(&region, -1, 66);
    EXPECT_EQ(GetMouseRegionUserData(&region, 0), 11u);
    EXPECT_EQ(GetMouseRegionUserData(&region, 3), 44u);
    EXPECT_EQ(GetMouseRegionUserData(&region, 4), 0u);
    EXPECT_EQ(GetMouseRegionUserData(&region, -1), 0u);
}

// ---- enter, move, leave -----------------------------------------------------
TEST_F(MouseRegionTest, MovingFromAToBGivesALeaveThenBEnterAndMove)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 99, 99);
    Define(b, 100, 0, 199, 99);
    MoveTo(50, 50);
    g_calls.clear();
    MoveTo(150, 50);
    // The whole log is compared because the order matters: A is told that it lost the mouse before
    // B hears that it gained it, and B's move comes last.
    EXPECT_EQ(g_calls, (std::vector<Call>{{&a, a.usId, MOUSE_REASON_LOST_MOUSE, true},
                                          {&b, b.usId, MOUSE_REASON_GAIN_MOUSE, true},
                                          {&b, b.usId, MOUSE_REASON_MOVE, true}}));
    EXPECT_FALSE(a.uiFlags & MOUSE_REGION_INSIDE);
    EXPECT_TRUE(b.uiFlags & MOUSE_REGION_INSIDE);
    EXPECT_EQ(b.usMouseX, 150);
    // Relative positions count from the region's top left corner: 150 - 100 gives 50 across and 50
    // - 0 gives 50 down.
    EXPECT_EQ(b.usRelativeX, 50);
    EXPECT_EQ(b.usRelativeY, 50);
}

TEST_F(MouseRegionTest, AMoveToTheSamePointDoesNothingUnlessTheListChanged)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 99, 99);
    MoveTo(50, 50);
    g_calls.clear();
    MoveTo(50, 50);
    EXPECT_TRUE(g_calls.empty());

    // A region defined under the still mouse takes it at the next move.
    Define(b, 40, 40, 60, 60);
    MoveTo(50, 50);
    EXPECT_EQ(ReasonsOf(&a, true), ReasonList{MOUSE_REASON_LOST_MOUSE});
    EXPECT_EQ(ReasonsOf(&b, true), (ReasonList{MOUSE_REASON_GAIN_MOUSE, MOUSE_REASON_MOVE}));
}

TEST_F(MouseRegionTest, ADisabledRegionIsPassedOverAndGetsNoCallbacks)
{
    MouseRegion &top = NewRegion(), &below = NewRegion();
    Define(below, 0, 0, 99, 99, 10);
    // The disabled region has the higher priority, so the mouse reaches the lower one just because
    // disabled regions are skipped in the search.
    Define(top, 0, 0, 99, 99, 20);
    DisableMouseRegion(&top);
    MoveTo(10, 10);
    LeftDown(10, 10);
    EXPECT_TRUE(ReasonsOf(&top, true).empty());
    EXPECT_TRUE(ButtonReasons(&top).empty());
    EXPECT_EQ(ButtonReasons(&below), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
    // Enabled again it takes the mouse, but not the release of a press that
    // went down in the region below.
    EnableMouseRegion(&top);
    LeftUp(11, 11);
    EXPECT_TRUE(ButtonReasons(&top).empty());
    EXPECT_EQ(ButtonReasons(&below), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
    // Puts the next press well past the 400 ms window, so it is reported as a plain press.
    Advance(1000);
    LeftDown(11, 11);
    LeftUp(11, 11);
    EXPECT_EQ(ButtonReasons(&top),
              (ReasonList{MOUSE_REASON_LBUTTON_DOWN, MOUSE_REASON_LBUTTON_UP}));
}

TEST_F(MouseRegionTest, TheCursorComesFromTheRegionOrTheFirstLaterOneWithACursor)
{
    MouseRegion &plain = NewRegion(), &withCursor = NewRegion(), &underneath = NewRegion();
    // At (10,10) the plain region is hit but has no cursor, so the search goes on to the one
    // underneath and finds 7. At (60,10) the region hit supplies 3 itself. At (10,60) both upper
    // regions are missed and 7 comes back.
    Define(underneath, 0, 0, 99, 99, 5, 7);
    Define(plain, 0, 0, 49, 49, 20);
    Define(withCursor, 50, 0, 99, 49, 20, 3);
    MoveTo(10, 10);
    MoveTo(60, 10);
    MoveTo(10, 60);
    EXPECT_EQ(host.cursors, (std::vector<UINT32>{7, 3, 7}));
}

// ---- buttons and double clicks ---------------------------------------------
struct RegionDoubleClickCase
{
    // Measured from the first press, not from the release. It must be at least 100, because the
    // test subtracts the time already spent and the type is unsigned.
    UINT32 uiSecondPressAfter;
    UINT32 uiSecondReason;
};

class MouseRegionDoubleClickTest : public MouseRegionTest,
                                   public ::testing::WithParamInterface<RegionDoubleClickCase>
{
};

TEST_P(MouseRegionDoubleClickTest, SecondPressWithin400msOfTheFirstIsADoubleClick)
{
    MouseRegion& region = NewRegion();
    Define(region, 0, 0, 99, 99);
    LeftDown(10, 10);
    Advance(100);
    LeftUp(10, 10);
    // The release used up 100 ms, so a case of 400 advances another 300 here.
    Advance(GetParam().uiSecondPressAfter - 100);
    LeftDown(10, 10);
    EXPECT_EQ(ButtonReasons(&region),
              (ReasonList{MOUSE_REASON_LBUTTON_DOWN, MOUSE_REASON_LBUTTON_UP,
                          GetParam().uiSecondReason}));
}

// The limit itself still counts: 400 gives a double click and 450 a second plain press.
INSTANTIATE_TEST_SUITE_P(Gaps, MouseRegionDoubleClickTest,
                         ::testing::Values(RegionDoubleClickCase{200, MOUSE_REASON_LBUTTON_DBL_CLK},
                                           RegionDoubleClickCase{400, MOUSE_REASON_LBUTTON_DBL_CLK},
                                           RegionDoubleClickCase{450, MOUSE_REASON_LBUTTON_DOWN}));

TEST_F(MouseRegionTest, ADoubleClickNeedsBothPressesAndTheReleaseInTheSameRegion)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 99, 99);
    Define(b, 100, 0, 199, 99);
    // No time passes in this test, so the 400 ms window is met throughout and the region alone
    // decides. The press in A does not pair with the first one in B, but B's own two presses do.
    LeftDown(10, 10);
    LeftUp(10, 10);
    LeftDown(150, 10);
    LeftUp(150, 10);
    LeftDown(150, 10);
    EXPECT_EQ(ButtonReasons(&b), (ReasonList{MOUSE_REASON_LBUTTON_DOWN, MOUSE_REASON_LBUTTON_UP,
                                             MOUSE_REASON_LBUTTON_DBL_CLK}));
    // After a double click the memory starts again.
    LeftUp(150, 10);
    // Without the reset a third quick press would pair with the second and report another double
    // click.
    LeftDown(150, 10);
    EXPECT_EQ(ButtonReasons(&b).back(), MOUSE_REASON_LBUTTON_DOWN);
}

TEST_F(MouseRegionTest, AReleaseOutsideThePressedRegionReachesNeitherRegionsButtons)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 99, 99);
    Define(b, 100, 0, 199, 99);
    LeftDown(10, 10);
    g_calls.clear();
    // Sent directly because MoveTo would report the left button as up, and this step has to be a
    // drag with the button still held.
    MouseRegionHandleEvent(MOUSE_POS, 150, 10, true, false);
    LeftUp(150, 10);
    EXPECT_TRUE(ButtonReasons(&a).empty());
    EXPECT_TRUE(ButtonReasons(&b).empty());
    EXPECT_EQ(ReasonsOf(&b, true), (ReasonList{MOUSE_REASON_GAIN_MOUSE, MOUSE_REASON_MOVE}));

    // The held flag was cleared: B's next press and release are its own, and
    // the stale release is not handed on by the next move.
    MoveTo(151, 10);
    EXPECT_TRUE(ButtonReasons(&b).empty());
    LeftDown(151, 10);
    LeftUp(151, 10);
    EXPECT_EQ(ButtonReasons(&b), (ReasonList{MOUSE_REASON_LBUTTON_DOWN, MOUSE_REASON_LBUTTON_UP}));
}

TEST_F(MouseRegionTest, RightButtonsAndRepeatsHaveTheirReasons)
{
    // Double clicks are worked out from the presses themselves, so a double click event from the
    // queue adds no reason of its own. A key event is ignored in the same way.
    MouseRegion& region = NewRegion();
    Define(region, 0, 0, 99, 99);
    MouseRegionHandleEvent(RIGHT_BUTTON_DOWN, 5, 5, false, true);
    MouseRegionHandleEvent(RIGHT_BUTTON_REPEAT, 5, 5, false, true);
    MouseRegionHandleEvent(RIGHT_BUTTON_UP, 5, 5, false, false);
    LeftDown(5, 5);
    MouseRegionHandleEvent(LEFT_BUTTON_REPEAT, 6, 6, true, false);
    MouseRegionHandleEvent(LEFT_BUTTON_DBL_CLK, 6, 6, true, false); // not taken from the queue
    MouseRegionHandleEvent(KEY_DOWN, 6, 6, true, false);
    EXPECT_EQ(
        ButtonReasons(&region),
        (ReasonList{MOUSE_REASON_RBUTTON_DOWN, MOUSE_REASON_RBUTTON_REPEAT, MOUSE_REASON_RBUTTON_UP,
                    MOUSE_REASON_LBUTTON_DOWN, MOUSE_REASON_LBUTTON_REPEAT}));
    // The right button was released and the left was not, so just the left flag is still set.
    EXPECT_EQ(region.usButtonState, MOUSE_REGION_LEFT_HELD);
}

// ---- capture ------------------------------------------------------------------
TEST_F(MouseRegionTest, ACapturedRegionGetsTheMouseEverywhereUntilReleased)
{
    MouseRegion &a = NewRegion(), &b = NewRegion(), &unlinked = NewRegion();
    Define(a, 0, 0, 99, 99);
    Define(b, 100, 0, 199, 99);
    MoveTo(10, 10);
    // The results are 2 for a region that is not in the list, 0 for success and 1 when another
    // region already holds the capture.
    EXPECT_EQ(CaptureMouseRegion(&unlinked), 2);
    EXPECT_EQ(CaptureMouseRegion(&a), 0);
    EXPECT_EQ(CaptureMouseRegion(&b), 1);
    g_calls.clear();

    MoveTo(150, 10);
    LeftDown(150, 10);
    EXPECT_TRUE(ReasonsOf(&b, true).empty());
    // The mouse is over B, yet A gets no leave, and the press at the same point adds no second
    // move. The relative position goes on counting from A's left edge, so 150 lies beyond its
    // width of 100.
    EXPECT_EQ(ReasonsOf(&a, true), ReasonList{MOUSE_REASON_MOVE});
    EXPECT_EQ(ButtonReasons(&a), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
    EXPECT_EQ(a.usRelativeX, 150);

    LeftUp(150, 10);
    g_calls.clear();
    ReleaseMouseRegionCapture(&b); // not the holder: nothing
    EXPECT_TRUE(g_calls.empty());
    // Letting go needs no mouse event to take effect. A is told it lost the mouse and B that it
    // gained it, but B gets no move because the mouse stayed where it was.
    ReleaseMouseRegion(&a); // the hover update runs at once
    EXPECT_EQ(ReasonsOf(&a, true), ReasonList{MOUSE_REASON_LOST_MOUSE});
    EXPECT_EQ(ReasonsOf(&b, true), ReasonList{MOUSE_REASON_GAIN_MOUSE});
    EXPECT_EQ(CaptureMouseRegion(&b), 0);
}

TEST_F(MouseRegionTest, UnlinkingTheCapturedRegionReleasesTheCapture)
{
    MouseRegion &a = NewRegion(), &b = NewRegion();
    Define(a, 0, 0, 99, 99);
    Define(b, 100, 0, 199, 99);
    CaptureMouseRegion(&a);
    UnlinkMouseRegion(&a);
    // A result of 1 here would mean that the unlinked region still held the capture and nobody
    // else could take it.
    EXPECT_EQ(CaptureMouseRegion(&b), 0);
    UnlinkMouseRegion(&a); // not in the list: nothing
    RemoveMouseRegion(&a);
}

// ---- help -------------------------------------------------------------------
TEST_F(MouseRegionTest, HelpShowsAfterTheDelayOfRestingFramesAndAClickRestartsIt)
{
    MouseRegion& region = NewHelpRegion(u"Open the door");
    EnterHelpRegion();

    // Five frames reach 500 ms and are too few; the sixth reaches 600 ms and brings the box up.
    Frames(5, 100);
    EXPECT_FALSE(host.fShown);
    Frames(1, 100);
    EXPECT_TRUE(host.fShown);
    EXPECT_EQ(host.shownText, u"Open the door");
    EXPECT_TRUE(region.uiFlags & MOUSE_REGION_HELP_SHOWN);
    // The box starts 10 to the right of the region's left edge. It sits above the top edge by 15,
    // which is three quarters of its height of 20.
    EXPECT_EQ(host.iX, 210);
    EXPECT_EQ(host.iY, 200 - 15);

    LeftDown(250, 250);
    EXPECT_FALSE(host.fShown);
    EXPECT_FALSE(region.uiFlags & MOUSE_REGION_HELP_SHOWN);
    Frames(10, 100); // the button is held: no countdown
    EXPECT_FALSE(host.fShown);
    // The release starts a full new countdown, so it again takes six frames; time spent holding
    // the button earns nothing.
    LeftUp(250, 250);
    Frames(5, 100);
    EXPECT_FALSE(host.fShown);
    Frames(1, 100);
    EXPECT_TRUE(host.fShown);
}

TEST_F(MouseRegionTest, LeavingTheRegionHidesItsHelp)
{
    NewHelpRegion(u"Help");
    EnterHelpRegion();
    // One frame more than needed, so the box is certainly up before the mouse leaves. The ten
    // frames after leaving show that no countdown goes on for a region without the mouse.
    Frames(7, 100);
    ASSERT_TRUE(host.fShown);
    MoveTo(10, 10);
    EXPECT_FALSE(host.fShown);
    Frames(10, 100);
    EXPECT_FALSE(host.fShown);
}

TEST_F(MouseRegionTest, HelpFollowsTheDelayAndTheSwitch)
{
    NewHelpRegion(u"Help");
    // The switch wins over the delay: a full second passes with help off and nothing appears.
    // After it is turned on, two frames of 100 ms make up the shorter delay.
    SetMouseRegionHelpDelay(200);
    DisableMouseRegionHelp();
    EnterHelpRegion();
    Frames(10, 100);
    EXPECT_FALSE(host.fShown);
    EnableMouseRegionHelp();
    Frames(2, 100);
    EXPECT_TRUE(host.fShown);
}

// One region corner and box size with the position expected for the box. The region itself is
// small, so placement follows from the corner and the box alone.
struct HelpPlacementCase
{
    INT16 sLeft, sTop;
    INT32 iBoxWidth, iBoxHeight;
    INT32 iX, iY;
};

class MouseRegionHelpPlacementTest : public MouseRegionTest,
                                     public ::testing::WithParamInterface<HelpPlacementCase>
{
};

TEST_P(MouseRegionHelpPlacementTest, TheBoxStaysOnTheScreen)
{
    const HelpPlacementCase& c = GetParam();
    host.iBoxWidth = c.iBoxWidth;
    host.iBoxHeight = c.iBoxHeight;
    MouseRegion& region = NewRegion();
    Define(region, c.sLeft, c.sTop, c.sLeft + 5, c.sTop + 5);
    SetMouseRegionHelpText(&region, u"Help");
    // Starts well outside the region, also for the case with a negative left edge, so the next
    // move is an entry.
    MoveTo(-100, -100);
    MoveTo(c.sLeft + 1, c.sTop + 1);
    UpdateMouseRegionHelp();
    // A single step of 600 ms is enough, since the elapsed time counts and not the number of
    // frames.
    Frames(1, 600);
    ASSERT_TRUE(host.fShown);
    EXPECT_EQ(host.iX, c.iX);
    EXPECT_EQ(host.iY, c.iY);
}

// The natural place is left + 10 and top minus three quarters of the height. So 440 - 30 gives
// 410, while 475 - 30 = 445 would end at 485 and is pulled up to 425. With left 630 a box 80 wide
// would start at 640 and is moved back to 556. A corner at (-30,5) would give -20 and -10, both
// raised to 0.
INSTANTIATE_TEST_SUITE_P(Edges, MouseRegionHelpPlacementTest,
                         ::testing::Values(HelpPlacementCase{100, 100, 80, 20, 110, 85},
                                           HelpPlacementCase{630, 100, 80, 20, 556, 85},
                                           HelpPlacementCase{-30, 5, 80, 20, 0, 0},
                                           HelpPlacementCase{100, 440, 80, 40, 110, 410},
                                           HelpPlacementCase{100, 475, 80, 40, 110, 425}));

TEST_F(MouseRegionTest, HelpTextIsCopiedAndOnlyForDefinedRegions)
{
    MouseRegion &region = NewRegion(), &undefined = NewRegion();
    Define(region, 0, 0, 10, 10);
    std::u16string text = u"Temporary";
    SetMouseRegionHelpText(&region, text.c_str());
    // The new text has the same nine characters' length, so the string can reuse its buffer. A
    // region that had kept the pointer instead of a copy would then show the new words.
    text = u"Changed!!";
    ASSERT_NE(region.pHelpText, nullptr);
    EXPECT_EQ(std::u16string(region.pHelpText), u"Temporary");
    // An empty text removes the help, leaving the pointer null rather than pointing at an empty
    // string.
    SetMouseRegionHelpText(&region, u"");
    EXPECT_EQ(region.pHelpText, nullptr);
    SetMouseRegionHelpText(&region, u"Again");
    // A record that was never defined is refused, so it gets no copy that nobody would free.
    SetMouseRegionHelpText(&undefined, u"Nothing");
    EXPECT_EQ(undefined.pHelpText, nullptr);
    // RemoveMouseRegion frees the copy (the leak checker watches).
}

// ---- lifecycle ------------------------------------------------------------------
TEST_F(MouseRegionTest, AfterShutdownEventsDoNothingUntilInitRunsAgain)
{
    MouseRegion& region = NewRegion();
    Define(region, 0, 0, 99, 99);
    SetMouseRegionHelpText(&region, u"Help");
    ShutdownMouseRegions();
    EXPECT_FALSE(IsMouseRegionLinked(&region));
    EXPECT_EQ(region.pHelpText, nullptr);

    // Defining while the system is down is harmless but gives no working region: the press finds
    // nothing, and after InitMouseRegions the region has to be defined again.
    Define(region, 0, 0, 99, 99);
    LeftDown(10, 10);
    EXPECT_TRUE(g_calls.empty());
    InitMouseRegions();
    EXPECT_FALSE(IsMouseRegionLinked(&region));
    Define(region, 0, 0, 99, 99);
    LeftDown(10, 10);
    EXPECT_EQ(ButtonReasons(&region), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
}

// ---- regions removed by their callbacks -----------------------------------------
// The regions live on the heap and are freed inside the callbacks, as an
// owner does when it drops a control: any later touch is a use after free.
struct HeapRegion
{
    std::unique_ptr<MouseRegion> p = std::make_unique<MouseRegion>();
    void Free()
    {
        // The region must leave the list before its memory goes, or the list would keep a dangling
        // pointer.
        RemoveMouseRegion(p.get());
        p.reset();
    }
};

TEST_F(MouseRegionTest, ARegionFreedInItsOwnButtonCallbackIsNotTouchedAfterwards)
{
    HeapRegion region;
    Define(*region.p, 0, 0, 99, 99);
    // The help text gives the removal a second allocation to free while the press is still being
    // dispatched.
    SetMouseRegionHelpText(region.p.get(), u"Help");
    g_onCallback = [&](MouseRegion*, UINT32 uiReason)
    {
        if (uiReason == MOUSE_REASON_LBUTTON_DOWN)
            region.Free();
    };
    // With no move beforehand, this one event produces the entry, the move and the press, and the
    // region is freed in the last of them.
    LeftDown(10, 10);
    EXPECT_EQ(GetMouseRegionUnderMouse(), nullptr);
    ASSERT_EQ(g_calls.size(), 3u); // enter, move, press
    EXPECT_EQ(g_calls.back().uiReason, MOUSE_REASON_LBUTTON_DOWN);
    g_onCallback = nullptr;
    // Release, move and help update each could reach for the region remembered from before. The
    // count staying at 3 shows that no callback came from it.
    LeftUp(10, 10);
    MoveTo(20, 20);
    UpdateMouseRegionHelp();
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(MouseRegionTest, ARegionFreedInItsEnterCallbackIsNotTouchedAfterwards)
{
    HeapRegion region;
    // The region carries a cursor of its own, so an update that carried on after the entry
    // callback would show up in host.cursors.
    Define(*region.p, 0, 0, 99, 99, 31, 5);
    g_onCallback = [&](MouseRegion*, UINT32 uiReason)
    {
        if (uiReason == MOUSE_REASON_GAIN_MOUSE)
            region.Free();
    };
    // Places the mouse outside first, so the next move is the one that enters and frees the
    // region.
    MoveTo(200, 200);
    MoveTo(10, 10);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(host.cursors.empty());
    g_onCallback = nullptr;
    MoveTo(11, 11);
    LeftDown(11, 11);
}

TEST_F(MouseRegionTest, ARegionFreedInItsMoveCallbackGetsNoButtonCallback)
{
    HeapRegion region;
    Define(*region.p, 0, 0, 99, 99);
    // Enters the region before the hook is set, because entering also sends a move and would free
    // the region too soon.
    MoveTo(10, 10);
    g_onCallback = [&](MouseRegion*, UINT32 uiReason)
    {
        if (uiReason == MOUSE_REASON_MOVE)
            region.Free();
    };
    g_calls.clear();
    LeftDown(12, 12); // moved: the move callback comes first
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].uiReason, MOUSE_REASON_MOVE);
}

TEST_F(MouseRegionTest, ALeaveCallbackThatFreesTheRegionBeingEnteredStopsTheUpdate)
{
    MouseRegion& a = NewRegion();
    HeapRegion b;
    Define(a, 0, 0, 99, 99);
    Define(*b.p, 100, 0, 199, 99);
    MoveTo(10, 10);
    g_onCallback = [&](MouseRegion* pRegion, UINT32 uiReason)
    {
        if (pRegion == &a && uiReason == MOUSE_REASON_LOST_MOUSE)
            b.Free();
    };
    g_calls.clear();
    // One event has to leave A, enter B and press in B. B is gone after the first step, so the
    // entry, the move and the press are all dropped and a single call remains.
    LeftDown(150, 10);
    EXPECT_EQ(g_calls.size(), 1u);
    g_onCallback = nullptr;
    LeftUp(150, 10);
    // A press in the surviving region still works, so the interrupted update left the list and the
    // button state usable.
    LeftDown(50, 10);
    EXPECT_EQ(ButtonReasons(&a), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
}

TEST_F(MouseRegionTest, ACallbackThatShutsTheRegionsDownEndsTheDispatch)
{
    HeapRegion region;
    Define(*region.p, 0, 0, 99, 99);
    g_onCallback = [&](MouseRegion*, UINT32 uiReason)
    {
        if (uiReason == MOUSE_REASON_LBUTTON_DOWN)
        {
            // Shutting down already unlinks the region, so the memory can be freed directly,
            // without the RemoveMouseRegion that Free would call.
            ShutdownMouseRegions();
            region.p.reset();
        }
    };
    LeftDown(10, 10);
    g_onCallback = nullptr;
    InitMouseRegions();
    MouseRegion& other = NewRegion();
    Define(other, 0, 0, 99, 99);
    // The press belonged to the time before the restart and is forgotten, so the release is not
    // held back as one from another region. It goes to the region now under the mouse.
    LeftUp(10, 10);
    EXPECT_EQ(ButtonReasons(&other), ReasonList{MOUSE_REASON_LBUTTON_UP});
}

TEST_F(MouseRegionTest, ARegionRedefinedInTheSameRecordDoesNotFinishADoubleClick)
{
    MouseRegion& region = NewRegion();
    Define(region, 0, 0, 99, 99);
    LeftDown(10, 10);
    LeftUp(10, 10);
    // With only the base region left the ids start again, so the new region has the same address
    // and the same id 1 as the old one. Neither can tell them apart; the remembered click has to
    // be dropped on removal.
    RemoveMouseRegion(&region);
    Define(region, 0, 0, 99, 99);
    g_calls.clear();
    LeftDown(10, 10);
    EXPECT_EQ(ButtonReasons(&region), ReasonList{MOUSE_REASON_LBUTTON_DOWN});
}
} // namespace

TEST_F(MouseRegionTest, AModalLoopInsideAButtonCallbackDoesNotSeeTheSamePressAgain)
{
    HeapRegion region;
    Define(*region.p, 0, 0, 99, 99);
    int presses = 0;
    g_onCallback = [&](MouseRegion*, UINT32 uiReason)
    {
        // Moves sent from inside the hook come back to it with another reason and return here. The
        // count stops an endless nesting if the press were delivered again, and the check below
        // then reports it.
        if (uiReason != MOUSE_REASON_LBUTTON_DOWN || ++presses > 1)
            return;
        // A dialog's own loop dispatches a move while the press is handled.
        MoveTo(20, 20);
    };
    LeftDown(10, 10);
    g_onCallback = nullptr;
    EXPECT_EQ(presses, 1);
    // The region is a local and would be destroyed before TearDown runs, so it has to leave the
    // list here.
    region.Free();
}
