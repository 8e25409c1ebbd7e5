// Mouse regions driven through the platform's input hooks and queue: hit
// tests, enter, move and leave, capture, the delayed help text and the
// region sets that panels build at run time.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/InterfaceServicesImpl.h"

using uitest::Call;

namespace
{
// Gives every test two empty region sets on top of the fixed tables. A test adds recording
// regions, enables the sets it needs, moves the mouse or queues buttons, and calls Frame to have
// them dispatched. The recording callback appends to s_calls, so a test compares the whole
// sequence of calls and clears the list when only the later ones matter.
class RegionDispatchTest : public uitest::UiTest
{
  protected:
    // Two sets of test regions, both active.
    void SetUp() override
    {
        UiTest::SetUp();
        // Created first, this set has the lower number, and the order of the two numbers decides
        // which set wins where their regions overlap.
        m_uiLow = CreateRegionSet();
        m_uiHigh = CreateRegionSet();
    }
    UINT32 m_uiLow = 0;
    UINT32 m_uiHigh = 0;
};

// Region 0 stands for no region in the results for hovering and capture, which works because it is
// the record new regions copy and not a mouse area.
constexpr UINT32 NONE = 0;
} // namespace

TEST_F(RegionDispatchTest, HitTestsTakeRectangleEdgesAndCircleRimsAsInside)
{
    UINT32 uiRect = AddRecordedRegion(m_uiLow, 100, 50, 140, 70);
    UINT32 uiCircle = AddRegionToSet(m_uiLow);
    // For a circle the first two values are the centre and the third is the radius: centre (300,
    // 200), radius 10.
    SetRegionRect(uiCircle, 300, 200, 10, 0);
    gRegions[uiCircle].flags = REGION_CIRCLE;
    struct Case
    {
        UINT32 uiRegion;
        INT32 x, y;
        bool fHit;
    };
    // The rim counts as inside: (306, 208) gives 36 + 64 = 100, equal to 10 squared, while (307,
    // 208) gives 49 + 64 = 113. In the last row each square is 2^30 and their sum 2^31, one more
    // than a signed 32-bit value holds. A sum that wrapped to a negative number would pass as
    // inside.
    const Case cases[] = {
        {uiRect, 100, 50, true},
        {uiRect, 140, 70, true},
        {uiRect, 141, 70, false},
        {uiRect, 140, 71, false},
        {uiRect, 99, 60, false},
        {uiCircle, 310, 200, true},
        {uiCircle, 300, 190, true},
        {uiCircle, 306, 208, true},
        {uiCircle, 307, 208, false},
        {uiCircle, 311, 200, false},
        // Differences of 32768 both ways: their squares do not fit 32 bits.
        {uiCircle, 300 + 32768, 200 + 32768, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionHitTest(c.uiRegion, c.x, c.y), c.fHit) << c.x << "," << c.y;
    // A disabled region fails the hit test even at a point well inside it, and enabling it
    // restores the same rectangle.
    DisableRegion(uiRect);
    EXPECT_FALSE(RegionHitTest(uiRect, 120, 60));
    EnableRegion(uiRect);
    EXPECT_TRUE(RegionHitTest(uiRect, 120, 60));
}

TEST_F(RegionDispatchTest, TheFirstHitOfTheActiveSetsInSetAndRegionOrderTakesTheMouse)
{
    UINT32 uiLowA = AddRecordedRegion(m_uiLow, 0, 0, 200, 200);
    UINT32 uiLowB = AddRecordedRegion(m_uiLow, 0, 0, 300, 300);
    UINT32 uiHigh = AddRecordedRegion(m_uiHigh, 0, 0, 400, 400);
    EnableRegionSet(m_uiHigh);
    struct Step
    {
        const char* zWhat;
        std::function<void()> change;
        INT32 x, y;
        UINT32 uiExpected;
    };
    // The steps build on each other, so their order matters: a set or region switched in one step
    // stays that way in the next. The point (50, 50) lies in all three regions, (250, 250) is
    // outside the first low one, and (350, 350) is only in the high one.
    const Step steps[] = {
        {"the low set is inactive", [] {}, 50, 50, uiHigh},
        {"the lower set wins", [this] { EnableRegionSet(m_uiLow); }, 50, 50, uiLowA},
        {"the lower region of a set wins", [] {}, 250, 250, uiLowB},
        {"a disabled region hides nothing", [uiLowA] { DisableRegion(uiLowA); }, 50, 50, uiLowB},
        {"outside all of them", [] {}, 500, 450, NONE},
        {"an inactive set is never hit", [this] { DisableRegionSet(m_uiHigh); }, 350, 350, NONE},
    };
    for (const Step& step : steps)
    {
        step.change();
        // The direct query is checked first, then the same point sent through the queue. The
        // hovered region changes only when the frame runs.
        EXPECT_EQ(RegionUnderMouse(step.x, step.y), step.uiExpected) << step.zWhat;
        MouseTo(step.x, step.y);
        Frame();
        EXPECT_EQ(GetHoveredRegion(), step.uiExpected) << step.zWhat;
    }
}

TEST_F(RegionDispatchTest, ARegionHearsOneCallPerMoveWithTheLeaveBeforeTheNextEnter)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    UINT32 b = AddRecordedRegion(m_uiLow, 100, 0, 199, 99);
    EnableRegionSet(m_uiLow);
    // Two points on the first region, one on the second and one on neither. The move that enters a
    // region is its only call for that frame, with no plain move added after it.
    for (auto [x, y] : {std::pair{10, 10}, {20, 20}, {150, 10}, {300, 300}})
    {
        MouseTo(x, y);
        Frame();
    }
    const std::vector<Call> expected = {
        {a, MOUSE_POS, REGION_ENTERING}, {a, MOUSE_POS, 0},
        {a, MOUSE_POS, REGION_LEAVING},  {b, MOUSE_POS, REGION_ENTERING},
        {b, MOUSE_POS, REGION_LEAVING},
    };
    EXPECT_EQ(s_calls, expected);
    // After the leave only the shape bit remains, so no hover state is left behind in the flags.
    EXPECT_EQ(gRegions[a].flags, REGION_RECT);
    // Entering plays the enter sound (200 ms apart at most); leaving is
    // silent in the default scheme.
    EXPECT_EQ(Sounds(), (std::vector<INT32>{1, 0, 0}));
    // Sounds counts enter, press and release in that order and keeps adding up. The enters of both
    // regions fell close together and gave one sound; after 300 ms a further enter is heard again
    // and makes it two.
    Advance(300);
    MouseTo(10, 10);
    Frame();
    EXPECT_EQ(Sounds(), (std::vector<INT32>{2, 0, 0}));
}

TEST_F(RegionDispatchTest, ButtonsGoToTheRegionUnderTheMouseWithPressAndReleaseSounds)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    EnableRegionSet(m_uiLow);
    MouseTo(10, 10);
    Frame();
    s_calls.clear();
    LeftDown(10, 10);
    // Frame returns the number of button events it handled: one for a press alone, and two for the
    // later click although no region lies there.
    EXPECT_EQ(Frame(), 1);
    // The recording callback never sets the held bit: the release is silent.
    LeftUp(10, 10);
    Frame();
    Advance(500);    // no double click
    Click(500, 400); // on no region
    EXPECT_EQ(Frame(), 2);
    // A frame reports the mouse position before its button, even when the mouse has not moved. The
    // click outside gives the region a leave and no button.
    const std::vector<Call> expected = {
        {a, MOUSE_POS, 0},      {a, LEFT_BUTTON_DOWN, 0},       {a, MOUSE_POS, 0},
        {a, LEFT_BUTTON_UP, 0}, {a, MOUSE_POS, REGION_LEAVING},
    };
    EXPECT_EQ(s_calls, expected);
    EXPECT_EQ(Sounds(), (std::vector<INT32>{1, 1, 0}));
}

// The queue pairs any two quick releases into a double click; a region
// hears it only when both releases fell on it.
TEST_F(RegionDispatchTest, ADoubleClickReachesOnlyTheRegionBothOfItsReleasesFellOn)
{
    struct Case
    {
        const char* zName;
        INT32 xFirst, yFirst; // the first quick click; the second is on region b
        bool fHeard;
    };
    const Case cases[] = {
        {"both on b", 150, 10, true},
        {"the first on a", 10, 10, false},
        {"the first on no region", 500, 400, false},
    };
    // The second click of every case, at (150, 10), lands on the second region; the first click
    // lands there, on its neighbour or on neither.
    const UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    const UINT32 b = AddRecordedRegion(m_uiLow, 100, 0, 199, 99);
    EnableRegionSet(m_uiLow);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        MouseTo(c.xFirst, c.yFirst);
        Frame();
        Click(c.xFirst, c.yFirst);
        Frame();
        MouseTo(150, 10);
        Frame();
        // Drops the calls of the first click so that only the second is compared.
        s_calls.clear();
        Click(150, 10);
        Frame();
        std::vector<Call> buttons;
        for (const Call& call : s_calls)
            if (call.usType != MOUSE_POS)
                buttons.push_back(call);
        // The press and release of the second click arrive in every case. The double click is an
        // extra call after the release and does not replace it.
        std::vector<Call> expected = {{b, LEFT_BUTTON_DOWN, 0}, {b, LEFT_BUTTON_UP, 0}};
        if (c.fHeard)
            expected.push_back({b, LEFT_BUTTON_DBL_CLK, 0});
        EXPECT_EQ(buttons, expected);
        Advance(500); // the next case's first click starts a new pair
    }
    (void)a;
}

TEST_F(RegionDispatchTest, ACapturingRegionTakesEveryEventWithoutEnterOrLeave)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    UINT32 b = AddRecordedRegion(m_uiLow, 100, 0, 199, 99);
    EnableRegionSet(m_uiLow);
    MouseTo(150, 10);
    Frame();
    s_calls.clear();
    // Capturing sends the leave to the hovered region from inside the call, before any frame runs.
    SetActiveRegion(a);
    EXPECT_EQ(GetActiveRegion(), a);
    EXPECT_EQ(s_calls, (std::vector<Call>{{b, MOUSE_POS, REGION_LEAVING}}));
    s_calls.clear();
    // The first point is over the other region and the second over none, yet both go to the
    // capturing region as plain moves, without an enter.
    MouseTo(160, 20);
    RightDown(160, 20);
    Frame();
    MouseTo(600, 400);
    RightUp(600, 400);
    Frame();
    const std::vector<Call> expected = {
        {a, MOUSE_POS, 0}, {a, RIGHT_BUTTON_DOWN, 0}, {a, MOUSE_POS, 0}, {a, RIGHT_BUTTON_UP, 0}};
    EXPECT_EQ(s_calls, expected);
    // Only the region that holds the capture can release it. Any other gets false and the capture
    // stays.
    EXPECT_FALSE(ReleaseRegion(b));
    EXPECT_EQ(GetActiveRegion(), a);
    EXPECT_TRUE(ReleaseRegion(a));
    EXPECT_EQ(GetActiveRegion(), NONE);
    s_calls.clear();
    // With the capture gone the hit test decides again, and the region under the mouse gets a
    // fresh enter.
    MouseTo(150, 10);
    Frame();
    EXPECT_EQ(s_calls, (std::vector<Call>{{b, MOUSE_POS, REGION_ENTERING}}));
}

TEST_F(RegionDispatchTest, LeavingTheHoveredRegionLetsTheNextMoveOverItBeAPlainMove)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    EnableRegionSet(m_uiLow);
    MouseTo(10, 10);
    Frame();
    // The region hears its leave at once. The next move over it makes it the hovered region again
    // without an enter, so here it gets two leaves for one enter. A callback that counts enters
    // against leaves would go wrong.
    LeaveHoveredRegion();
    EXPECT_EQ(GetHoveredRegion(), NONE);
    MouseTo(20, 20);
    Frame();
    MouseTo(300, 300);
    Frame();
    const std::vector<Call> expected = {{a, MOUSE_POS, REGION_ENTERING},
                                        {a, MOUSE_POS, REGION_LEAVING},
                                        {a, MOUSE_POS, 0},
                                        {a, MOUSE_POS, REGION_LEAVING}};
    EXPECT_EQ(s_calls, expected);
}

TEST_F(RegionDispatchTest, HelpTextAppearsAfterTheDelayAndGoesWithTheMouse)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 100, 100, 199, 199);
    SetRegionHelp(a, 1, 25);
    EnableRegionSet(m_uiLow);
    MouseTo(150, 150);
    Frame();
    // The delay is 600 ms and its end is included: nothing shows at 590, and ten more bring the
    // text.
    Advance(590);
    UpdateRegionHelp();
    EXPECT_TRUE(m_help.texts.empty());
    Advance(10);
    UpdateRegionHelp();
    ASSERT_EQ(m_help.texts, (std::vector<std::u16string>{u"Text 25"}));
    EXPECT_TRUE(RegionHasFlags(a, REGION_HELP_SHOWN));
    // Above the pointer, its left edge at the pointer.
    EXPECT_EQ(m_help.iX, 150);
    EXPECT_EQ(m_help.iY, 150 - (m_help.iBoxHeight + 2));
    // A text already on the screen is not shown a second time by a further update.
    UpdateRegionHelp();
    EXPECT_EQ(m_help.texts.size(), 1u);
    // Leaving hides the box and also clears the flag that marks it as shown, so a later stay can
    // show it again.
    MouseTo(300, 300);
    Frame();
    EXPECT_FALSE(m_help.fShown);
    EXPECT_FALSE(RegionHasFlags(a, REGION_HELP_SHOWN));
}

TEST_F(RegionDispatchTest, HelpTextsStayOnTheScreen)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 639, 479);
    SetRegionHelp(a, 1, REGION_CURRENT_HELP);
    EnableRegionSet(m_uiLow);
    struct Case
    {
        INT32 mx, my, x, y;
    };
    // The box is 62 x 22 with its border.
    const Case cases[] = {{630, 300, 640 - 62, 278}, {10, 5, 10, 2}, {600, 10, 578, 2}};
    for (const Case& c : cases)
    {
        MouseTo(c.mx, c.my);
        Frame();
        // The refresh shows the text at once: the clock is not advanced in this test.
        RefreshRegionHelp(false);
        EXPECT_EQ(m_help.iX, c.x) << c.mx;
        EXPECT_EQ(m_help.iY, c.y) << c.my;
    }
    // Without a text of its own the region shows the current help text,
    // "Region n" unless its callback set another.
    EXPECT_EQ(m_help.texts.back(), u"Region " + uitest::ToWide(std::to_string(a)));
}

TEST_F(RegionDispatchTest, WithHelpOffOnlyTheForcedHelpShowsUntilTheNextLeave)
{
    gConfig.fShowHelp = 0;
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    SetRegionHelp(a, 1, 26);
    EnableRegionSet(m_uiLow);
    MouseTo(10, 10);
    Frame();
    Advance(1000);
    UpdateRegionHelp();
    EXPECT_TRUE(m_help.texts.empty());
    // The forced mode shows the text at the next update although help is switched off in the
    // configuration.
    SetRegionHelpMode(true);
    UpdateRegionHelp();
    EXPECT_EQ(m_help.texts.size(), 1u);
    // Leaving ends the forced mode. A second stay of a full second adds nothing, so the list of
    // texts shown, which only grows here, still has one entry.
    MouseTo(300, 300);
    Frame();
    MouseTo(10, 10);
    Frame();
    Advance(1000);
    UpdateRegionHelp();
    EXPECT_EQ(m_help.texts.size(), 1u);
}

TEST_F(RegionDispatchTest, APressRestartsTheHelpDelayAndADisabledRegionShowsNone)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    SetRegionHelp(a, 1, 27);
    SetRegionHelpDelay(100);
    EnableRegionSet(m_uiLow);
    MouseTo(10, 10);
    Frame();
    Advance(100);
    UpdateRegionHelp();
    EXPECT_TRUE(m_help.fShown);
    // The press hides the text and starts the delay of 100 ms over, so 50 ms later it is still
    // hidden.
    LeftDown(10, 10);
    Frame();
    EXPECT_FALSE(m_help.fShown);
    Advance(50);
    UpdateRegionHelp();
    EXPECT_FALSE(m_help.fShown);
    // By the next update the full 100 ms since the press have passed, so only the disabled state
    // keeps the text away.
    DisableRegion(a);
    Advance(50);
    UpdateRegionHelp();
    EXPECT_FALSE(m_help.fShown);
    EXPECT_EQ(m_help.texts.size(), 1u);
}

TEST_F(RegionDispatchTest, AReopenedSetGetsItsRegionsBackAndGrowsIntoTheNextSet)
{
    UINT32 uiFirst = AddRegionToSet(m_uiLow);
    UINT32 uiSecond = AddRegionToSet(m_uiLow);
    UINT32 uiOther = AddRecordedRegion(m_uiHigh, 10, 20, 30, 40);
    // Regions of all sets share one table and are numbered in the order they are added, here 313,
    // 314 and 315. A set is just a range of these numbers.
    EXPECT_EQ(uiSecond, uiFirst + 1);
    EXPECT_EQ(uiOther, uiSecond + 1);
    UINT32 uiCount = guiRegionCount;
    // Opening rewinds the set without freeing anything: the next two adds return the same numbers
    // and the table does not grow.
    OpenRegionSet(m_uiLow);
    EXPECT_EQ(AddRegionToSet(m_uiLow), uiFirst);
    EXPECT_EQ(AddRegionToSet(m_uiLow), uiSecond);
    // A third is the other set's region, taken over as it stands; region 0,
    // the record new regions copy, is left alone.
    EXPECT_EQ(AddRegionToSet(m_uiLow), uiOther);
    EXPECT_EQ(guiRegionCount, uiCount);
    // The range now ends, inclusively, on a region that the high set also holds. A change to that
    // record through one set is seen by the other.
    EXPECT_EQ(gRegionSets[m_uiLow].uiLast, uiOther);
    EXPECT_EQ(gRegions[uiOther].x1, 10);
    EXPECT_EQ(gRegions[uiOther].y2, 40);
    EXPECT_EQ(gRegions[0].x1, 0);
    EXPECT_FALSE(gRegions[0].callback);
    // Past the other set it reaches the end of the table and adds a record.
    EXPECT_EQ(AddRegionToSet(m_uiLow), uiCount);
    EXPECT_EQ(guiRegionCount, uiCount + 1);
    // The last set of the table still grows.
    EXPECT_EQ(AddRegionToSet(m_uiHigh), uiOther + 1);
}

TEST_F(RegionDispatchTest, TheEmptyPredefinedSetsTakeRegionsOfTheirOwn)
{
    // Both sets are stored with first and last 0, which marks them as empty. Their first region is
    // taken from the end of the table, at 313, and does not follow on from region 0.
    UINT32 uiRegion = AddRegionToSet(49);
    EXPECT_EQ(uiRegion, 313u);
    EXPECT_EQ(gRegionSets[49].uiFirst, 313u);
    EXPECT_EQ(AddRegionToSet(50), 314u);
}

TEST_F(RegionDispatchTest, ResetEnablesEveryRegionAndLeavesEverySetInactive)
{
    UINT32 a = AddRecordedRegion(m_uiLow, 0, 0, 99, 99);
    EnableRegionSet(m_uiLow);
    EnableRegionSet(1);
    // One region and set made at run time and one from the fixed tables, so that the reset is seen
    // to cover both kinds. Region 3 belongs to set 1.
    DisableRegion(a);
    DisableRegion(3);
    gRegions[a].flags |= REGION_DISABLED2;
    ResetRegions();
    EXPECT_EQ(gRegions[a].flags, REGION_RECT);
    EXPECT_EQ(gRegions[3].flags, REGION_RECT);
    EXPECT_FALSE(IsRegionSetActive(m_uiLow));
    EXPECT_FALSE(IsRegionSetActive(1));
}

TEST_F(RegionDispatchTest, ABadRegionOrSetNumberIsABrokenInvariant)
{
    // The counts are one past the last valid number, so these are the smallest numbers that must
    // fail. The test build turns a failed assertion into an exception that can be expected here.
    EXPECT_THROW(EnableRegion(guiRegionCount), fixtures::AssertionFailure);
    EXPECT_THROW(EnableRegionSet(guiRegsetCount), fixtures::AssertionFailure);
    EXPECT_THROW(OpenRegionSet(REGSET_LIMIT), fixtures::AssertionFailure);
}

TEST_F(RegionDispatchTest, TheTableRefusesTheRegionAfterItsLast)
{
    // The loop ends because the high set sits at the end of the table, so each add appends a
    // record and raises the count.
    while (guiRegionCount < REGION_LIMIT)
        AddRegionToSet(m_uiHigh);
    EXPECT_THROW(AddRegionToSet(m_uiHigh), fixtures::AssertionFailure);
    // The refused add leaves the count untouched: the check comes before the table is changed.
    EXPECT_EQ(guiRegionCount, REGION_LIMIT);
}

TEST_F(RegionDispatchTest, TheRestBlockerIsCapturedAndLetGoThroughTheInterfaceService)
{
    InterfaceServicesImpl services;
    // Disabled first, so that the enabled state found below is the work of the service call.
    DisableRegion(REGION_REST_BLOCKER);
    services.EnableTableRegion(REGION_REST_BLOCKER, true);
    EXPECT_EQ(GetActiveRegion(), REGION_REST_BLOCKER);
    EXPECT_FALSE(RegionHasFlags(REGION_REST_BLOCKER, REGION_DISABLED));
    // Without the main screen's callback the blocker takes events unanswered.
    RegionEvent press{0, 0, LEFT_BUTTON_DOWN, 0, MakeEventPosition(10, 10)};
    EXPECT_FALSE(RegionMouseButton(&press));
    // Disabling has to give up the capture too, or the disabled blocker would go on holding the
    // mouse.
    services.DisableTableRegion(REGION_REST_BLOCKER);
    EXPECT_EQ(GetActiveRegion(), NONE);
    EXPECT_TRUE(RegionHasFlags(REGION_REST_BLOCKER, REGION_DISABLED));
}
