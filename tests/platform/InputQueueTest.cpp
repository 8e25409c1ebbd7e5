// The input hooks and the event ring: clicks and double clicks, button
// repeats, keys and modifiers, the ring's limits, and the mouse hook's view
// of the window.

#include <gtest/gtest.h>

#include "InputTestSupport.h"

using inputtest::InputTest;
using TypeList = std::vector<UINT16>;

namespace
{
// Sends mouse messages, key presses and directly queued events into the input code and checks
// which events come out, in what order and with what time, position and modifiers. Mouse, KeyDown
// and KeyUp feed the hooks, which update the key and button state and fill the ring; Drain then
// empties it. The tests control time through the clock and the window, screen and mouse point
// through the host. Button repeats appear only when the queue is polled, so those tests advance
// the clock first and drain afterwards.
constexpr UINT16 LD = LEFT_BUTTON_DOWN;
constexpr UINT16 LU = LEFT_BUTTON_UP;
constexpr UINT16 DBL = LEFT_BUTTON_DBL_CLK;
} // namespace

// ---- double clicks --------------------------------------------------------
struct DoubleClickCase
{
    // Milliseconds from the first release to the second; the second press falls halfway between
    // them.
    UINT32 uiGapBetweenReleases;
    bool fDoubleClick;
};

class InputDoubleClickTest : public InputTest, public ::testing::WithParamInterface<DoubleClickCase>
{
};

TEST_P(InputDoubleClickTest, TwoReleasesCloserThan300msMakeADoubleClick)
{
    Mouse(MSG_LBUTTONDOWN);
    Mouse(MSG_LBUTTONUP);
    clock.Advance(GetParam().uiGapBetweenReleases / 2);
    Mouse(MSG_LBUTTONDOWN);
    // Adds the remainder, so that odd gaps come out exact: 299 is split into 149 and 150. With a
    // gap of 300 the second press comes only 150 ms after the first release and still makes no
    // double click, so the releases are what counts.
    clock.Advance(GetParam().uiGapBetweenReleases - GetParam().uiGapBetweenReleases / 2);
    Mouse(MSG_LBUTTONUP);

    // The double click follows the release that completes it and does not replace it.
    TypeList expected = {LD, LU, LD, LU};
    if (GetParam().fDoubleClick)
        expected.push_back(DBL);
    auto events = Drain();
    EXPECT_EQ(TypesOf(events), expected);
    if (GetParam().fDoubleClick)
    {
        // Index 3 is the completing release and index 4 the double click, which shares its moment
        // and place.
        EXPECT_EQ(events[4].uiTime, events[3].uiTime);
        EXPECT_EQ(events[4].uiPosition, events[3].uiPosition);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, InputDoubleClickTest,
                         ::testing::Values(DoubleClickCase{0, true}, DoubleClickCase{299, true},
                                           DoubleClickCase{300, false},
                                           DoubleClickCase{1000, false}));

TEST_F(InputTest, ThreeQuickClicksGiveOneDoubleClickAndTheThirdStartsANewPair)
{
    // Four clicks are sent, with releases at 1050, 1150, 1250 and 1350. The third comes only 100
    // ms after the second but makes no double click, because a completed pair is forgotten; the
    // fourth pairs with the third.
    for (int i = 0; i < 4; ++i)
    {
        Mouse(MSG_LBUTTONDOWN);
        clock.Advance(50);
        Mouse(MSG_LBUTTONUP);
        clock.Advance(50);
    }
    EXPECT_EQ(DrainTypes(), (TypeList{LD, LU, LD, LU, DBL, LD, LU, LD, LU, DBL}));
}

TEST_F(InputTest, AFirstReleaseSoonAfterTheTickCountStartsIsNoDoubleClick)
{
    clock.Set(100); // "no release yet" is a release time of 0
    Mouse(MSG_LBUTTONDOWN);
    // This release is 100 ms away from the stored 0, under the 300 ms limit, so taking that 0 for
    // a real release would report a double click.
    Mouse(MSG_LBUTTONUP);
    EXPECT_EQ(DrainTypes(), (TypeList{LD, LU}));
}

TEST_F(InputTest, DoubleClickWithShiftCarriesTheModifierOnBothEvents)
{
    // Shift queues no event of its own, so the five events below all come from the mouse: index 3
    // is the second release and index 4 the double click.
    KeyDown(VK_CODE_SHIFT);
    Mouse(MSG_LBUTTONDOWN);
    Mouse(MSG_LBUTTONUP);
    Mouse(MSG_LBUTTONDOWN);
    Mouse(MSG_LBUTTONUP);
    auto events = Drain();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].usModifiers, SHIFT_DOWN);
    EXPECT_EQ(events[4].usType, DBL);
    EXPECT_EQ(events[4].usModifiers, SHIFT_DOWN);
}

TEST_F(InputTest, EventsCarryTheClockAndThePositionOfTheirMoment)
{
    Mouse(MSG_LBUTTONDOWN, 12, 34);
    clock.Advance(7);
    Mouse(MSG_RBUTTONDOWN, 600, 470);
    // The left button has been held for 7 ms by now, too short for a repeat to join the two
    // presses.
    auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].uiTime, 1000u);
    EXPECT_EQ(events[0].uiPosition, MakeEventPosition(12, 34));
    EXPECT_EQ(events[0].uiParameter, 0u);
    EXPECT_EQ(events[1].uiTime, 1007u);
    EXPECT_EQ(EventPositionX(events[1].uiPosition), 600);
    EXPECT_EQ(EventPositionY(events[1].uiPosition), 470);
    EXPECT_TRUE(fLeftButtonDown);
    EXPECT_TRUE(fRightButtonDown);
}

// ---- button repeats ---------------------------------------------------------
struct RepeatCase
{
    UINT32 uiDownMessage;
    UINT32 uiUpMessage;
    UINT16 usRepeatType;
};

class InputButtonRepeatTest : public InputTest, public ::testing::WithParamInterface<RepeatCase>
{
};

TEST_P(InputButtonRepeatTest, FirstAfter250msThenOnePerPollAtLeast50msApartUntilRelease)
{
    const RepeatCase& c = GetParam();
    Mouse(c.uiDownMessage);
    // Removes the press, so that the loop below sees nothing but repeats.
    Drain();

    // Polled every 10 ms for 400 ms: repeats at 250, 300, 350 and 400.
    std::vector<UINT32> repeatTimes;
    for (int step = 0; step < 40; ++step)
    {
        // Advancing before the drain makes the polls fall at 10, 20 and so on up to 400 ms, with
        // 400 included. Two repeats in one poll would show up as the same time twice.
        clock.Advance(10);
        for (const InputEvent& event : Drain())
        {
            EXPECT_EQ(event.usType, c.usRepeatType);
            // A repeat carries the time of the poll that produced it; the clock starts at 1000.
            repeatTimes.push_back(event.uiTime - 1000);
        }
    }
    EXPECT_EQ(repeatTimes, (std::vector<UINT32>{250, 300, 350, 400}));

    // A late poll gets one repeat, not a burst for the time missed.
    clock.Advance(500);
    // The last repeat came at 400 ms and this poll is at 900, a gap with room for ten repeats at
    // 50 ms each.
    EXPECT_EQ(DrainTypes(), TypeList{c.usRepeatType});

    Mouse(c.uiUpMessage);
    Drain();
    // Far beyond both the 250 ms delay and the 50 ms spacing, so a repeat that outlived the
    // release would show here.
    clock.Advance(1000);
    EXPECT_TRUE(Drain().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, InputButtonRepeatTest,
    ::testing::Values(RepeatCase{MSG_LBUTTONDOWN, MSG_LBUTTONUP, LEFT_BUTTON_REPEAT},
                      RepeatCase{MSG_RBUTTONDOWN, MSG_RBUTTONUP, RIGHT_BUTTON_REPEAT}));

TEST_F(InputTest, RepeatsUseTheHostsMousePoint)
{
    // The host's point differs from the 10, 10 of the press, which shows that a repeat asks the
    // host for its position and does not reuse that of the press.
    host.fOwnMousePoint = true;
    host.iMouseX = 77;
    host.iMouseY = 88;
    Mouse(MSG_LBUTTONDOWN, 10, 10);
    clock.Advance(250);
    auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].usType, LEFT_BUTTON_REPEAT);
    EXPECT_EQ(events[1].uiPosition, MakeEventPosition(77, 88));
}

// ---- the ring ---------------------------------------------------------------
TEST_F(InputTest, The257thEventIsDroppedAndTheFirst256ComeOutInOrder)
{
    // The parameter numbers the events, so the check below shows that the newest event, 256, is
    // the one lost and that no older one is overwritten.
    for (UINT32 i = 0; i < 257; ++i)
        QueueInputEvent(KEY_DOWN, i, 0);
    auto events = Drain();
    ASSERT_EQ(events.size(), 256u);
    for (UINT32 i = 0; i < 256; ++i)
        EXPECT_EQ(events[i].uiParameter, i);
}

TEST_F(InputTest, TheRingWrapsAroundItsEnd)
{
    InputEvent event{};
    // Each round fills and empties 200 of the 256 slots, so the second and third rounds cross the
    // end of the ring. Adding round * 1000 makes a leftover from an earlier round recognisable.
    for (UINT32 round = 0; round < 3; ++round)
    {
        for (UINT32 i = 0; i < 200; ++i)
            QueueInputEvent(KEY_DOWN, round * 1000 + i, 0);
        for (UINT32 i = 0; i < 200; ++i)
        {
            ASSERT_TRUE(GetInputEvent(&event));
            EXPECT_EQ(event.uiParameter, round * 1000 + i);
        }
    }
    EXPECT_FALSE(GetInputEvent(&event));
}

struct OverflowCase
{
    // Events in the ring before the completing release, the first release among them.
    UINT32 uiQueuedBefore;
    size_t expectedCount;
    bool fDoubleClickQueued;
};

class InputOverflowTest : public InputTest, public ::testing::WithParamInterface<OverflowCase>
{
};

TEST_P(InputOverflowTest, AReleaseCompletingADoubleClickNeedsTwoFreeSlots)
{
    // The first release, then filler, then the release that completes it.
    QueueInputEvent(LEFT_BUTTON_UP, 0, 0);
    for (UINT32 i = 1; i < GetParam().uiQueuedBefore; ++i)
        QueueInputEvent(KEY_DOWN, i, 0);
    // The clock has not moved, so this release is within the double-click limit. With 254 queued,
    // it and the double click take the last two slots. With 255 queued, one slot is free, but the
    // release is dropped along with the double click and the count stays at 255.
    QueueInputEvent(LEFT_BUTTON_UP, 0, 0);

    auto events = Drain();
    EXPECT_EQ(events.size(), GetParam().expectedCount);
    EXPECT_EQ(events.back().usType == DBL, GetParam().fDoubleClickQueued);
}

INSTANTIATE_TEST_SUITE_P(Fill, InputOverflowTest,
                         ::testing::Values(OverflowCase{255, 255, false},
                                           OverflowCase{254, 256, true}));

TEST_F(InputTest, AFailedDoubleClickKeepsTheEarlierReleaseForTheNextOne)
{
    QueueInputEvent(LEFT_BUTTON_UP, 0, 0);
    for (UINT32 i = 1; i < 255; ++i)
        QueueInputEvent(KEY_DOWN, i, 0); // 255 queued
    // Dropped for want of a second slot, as in the 255 case above.
    QueueInputEvent(LEFT_BUTTON_UP, 0, 0);
    Drain();
    // Pairs with the very first release, whose time was kept. Had the dropped one cleared it, only
    // a plain release would come out here.
    QueueInputEvent(LEFT_BUTTON_UP, 0, 0);
    EXPECT_EQ(DrainTypes(), (TypeList{LU, DBL}));
}

TEST_F(InputTest, InitializeInputEmptiesTheRingAndResetsTheState)
{
    KeyDown('A');
    KeyDown(VK_CODE_SHIFT);
    Mouse(MSG_LBUTTONDOWN, 5, 6);
    gfQueueMouseMoves = true;
    InitializeInput();

    InputEvent event{};
    EXPECT_FALSE(GetInputEvent(&event));
    EXPECT_FALSE(gfKeyState[int{'A'}]);
    EXPECT_FALSE(fShiftDown);
    EXPECT_FALSE(fLeftButtonDown);
    EXPECT_FALSE(gfQueueMouseMoves);
    INT32 x = 0;
    INT32 y = 0;
    GetHookMousePosition(x, y);
    // The position goes back to the centre of the 640x480 screen and not to the 5, 6 of the last
    // click.
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    // No repeat survives either.
    clock.Advance(1000);
    EXPECT_FALSE(GetInputEvent(&event));
}

// ---- keys ---------------------------------------------------------------------
TEST_F(InputTest, HoldingALetterGivesDownRepeatsAndOneUp)
{
    KeyDown('A');
    // Key repeats come from further presses of a key that is already down, not from the clock as
    // button repeats do.
    KeyDown('A');
    KeyDown('A');
    KeyUp('A');
    KeyUp('A'); // a second release finds the key up: nothing
    auto events = Drain();
    EXPECT_EQ(TypesOf(events), (TypeList{KEY_DOWN, KEY_REPEAT, KEY_REPEAT, KEY_UP}));
    for (const InputEvent& event : events)
        EXPECT_EQ(event.uiParameter, static_cast<UINT32>('A'));
}

TEST_F(InputTest, ModifierKeysQueueNothingButMarkEveryEvent)
{
    KeyDown(VK_CODE_SHIFT);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(fShiftDown);
    KeyDown('A');
    KeyDown(VK_CODE_CONTROL);
    // The extended form of Alt sets the same modifier as the plain one.
    KeyDown(VK_CODE_MENU, true);
    KeyDown('B');
    KeyUp(VK_CODE_SHIFT);
    KeyUp(VK_CODE_CONTROL);
    KeyDown('C');
    KeyUp(VK_CODE_MENU, true);
    KeyDown('D');

    // Nothing is drained until the modifiers have changed several times, so the differing values
    // show that they are stamped when an event is queued, not when it is read. The four events are
    // the presses of A, B, C and D.
    auto events = Drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].uiParameter, static_cast<UINT32>('A'));
    EXPECT_EQ(events[0].usModifiers, SHIFT_DOWN);
    EXPECT_EQ(events[1].usModifiers, SHIFT_DOWN | CTRL_DOWN | ALT_DOWN);
    EXPECT_EQ(events[2].usModifiers, ALT_DOWN);
    EXPECT_EQ(events[3].usModifiers, 0);
    EXPECT_FALSE(fShiftDown);
    EXPECT_FALSE(gfControlHeld);
    EXPECT_FALSE(fAltDown);
}

TEST_F(InputTest, KeyDownTableFollowsTheKeys)
{
    // The flag has to match on press and release: without it, code 38 means keypad 8 and would
    // touch slot 104.
    KeyDown(38, true);
    EXPECT_TRUE(gfKeyState[38]);
    KeyUp(38, true);
    EXPECT_FALSE(gfKeyState[38]);
}

TEST_F(InputTest, KeyEventsCarryTheHostsMousePoint)
{
    host.fOwnMousePoint = true;
    host.iMouseX = 639;
    host.iMouseY = 1;
    KeyDown(VK_CODE_RETURN);
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uiPosition, MakeEventPosition(639, 1));
}

TEST_F(InputTest, NothingIsQueuedWhileInactiveAndAReleaseThenIsMissed)
{
    KeyDown('A');
    // From here to the reactivation the hooks neither queue events nor update the key table.
    SetApplicationActive(false);
    KeyUp('A');
    KeyDown('B');
    Mouse(MSG_LBUTTONDOWN);
    // A result of 0 passes the message on, 1 swallows it.
    EXPECT_EQ(KeyboardHookProc(0, 'C', 0), 0);
    EXPECT_EQ(MouseHookProc(0, MSG_LBUTTONUP, 1, 1), 0);
    SetApplicationActive(true);

    EXPECT_EQ(DrainTypes(), TypeList{KEY_DOWN});
    EXPECT_TRUE(gfKeyState[int{'A'}]); // stays down until its next release is seen
    // The table still has A down from before the pause, so a new press counts as a repeat.
    KeyDown('A');
    EXPECT_EQ(DrainTypes(), TypeList{KEY_REPEAT});
}

TEST_F(InputTest, ANegativeHookCodePassesTheMessageOn)
{
    EXPECT_EQ(KeyboardHookProc(-1, 'A', 0), 0);
    EXPECT_EQ(MouseHookProc(-1, MSG_LBUTTONDOWN, 1, 1), 0);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(fLeftButtonDown);
    // The same key with code 0 is taken and swallowed, so it was the negative code that let it
    // through above.
    EXPECT_EQ(KeyboardHookProc(0, 'A', 0), 1);
}

TEST_F(InputTest, ATabReleaseWithAltHeldAndNoPressSeenMinimisesTheWindow)
{
    KeyDown(VK_CODE_MENU);
    // The key table has Tab up, so this release had no visible press; together with Alt held, that
    // is what minimises the window.
    KeyUp(VK_CODE_TAB);
    EXPECT_EQ(host.iMinimized, 1);
    // Alt is cleared although no release of it was sent. The next Tab release therefore finds Alt
    // up, and the count stays at 1.
    EXPECT_FALSE(fAltDown);
    EXPECT_TRUE(Drain().empty());

    // Alt released already, or Tab seen going down: no minimising.
    KeyUp(VK_CODE_TAB);
    KeyDown(VK_CODE_MENU);
    KeyDown(VK_CODE_TAB);
    KeyUp(VK_CODE_TAB);
    EXPECT_EQ(host.iMinimized, 1);
    EXPECT_EQ(DrainTypes(), (TypeList{KEY_DOWN, KEY_UP}));
}

TEST_F(InputTest, PrintScreenRequestsAScreenshotOnReleaseUnlessCtrlIsHeld)
{
    KeyDown(VK_CODE_SNAPSHOT, true);
    EXPECT_EQ(host.iScreenshots, 0);
    KeyUp(VK_CODE_SNAPSHOT, true);
    EXPECT_EQ(host.iScreenshots, 1);
    KeyDown(VK_CODE_CONTROL);
    KeyDown(VK_CODE_SNAPSHOT, true);
    KeyUp(VK_CODE_SNAPSHOT, true);
    // The count runs on from the first half of the test, so 1 means that the release with Ctrl
    // held added nothing.
    EXPECT_EQ(host.iScreenshots, 1);
    // Covers the whole test: unlike an ordinary key, Print Screen queues neither its press nor its
    // release.
    EXPECT_TRUE(Drain().empty());
}

TEST_F(InputTest, ReleaseCursorClipGoesToTheHost)
{
    ReleaseCursorClip();
    EXPECT_EQ(host.iClipReleases, 1);
    SetInputHost(nullptr);
    ReleaseCursorClip(); // no host: nothing to release
}

// ---- the mouse hook ---------------------------------------------------------
TEST_F(InputTest, MovesAreQueuedOnlyWhileTheSwitchIsOn)
{
    Mouse(MSG_MOUSEMOVE, 10, 20);
    EXPECT_TRUE(Drain().empty());
    INT32 x = 0;
    INT32 y = 0;
    // The hook's position follows the pointer even when the move itself is not queued.
    GetHookMousePosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    fQueueMouseMoves = true;
    Mouse(MSG_MOUSEMOVE, 11, 21);
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].usType, MOUSE_POS);
    EXPECT_EQ(events[0].uiPosition, MakeEventPosition(11, 21));
}

TEST_F(InputTest, OtherMouseMessagesAreSwallowedAndTheWheelIsLeftToTheWindow)
{
    // The system's own double-click message queues nothing, since double clicks are worked out
    // from the times of the releases.
    EXPECT_EQ(MouseHookProc(0, MSG_LBUTTONDBLCLK, 1, 1), 1);
    EXPECT_EQ(MouseHookProc(0, MSG_MBUTTONDOWN, 1, 1), 1);
    EXPECT_EQ(MouseHookProc(0, MSG_MBUTTONUP, 1, 1), 1);
    EXPECT_EQ(MouseHookProc(0, MSG_MOUSEWHEEL, 1, 1), 0);
    EXPECT_TRUE(Drain().empty());
}

struct ScalingCase
{
    const char* name;
    bool fFullScreen;
    // The window's client area in screen coordinates.
    ScreenRect client;
    bool fLetterbox;
    // The part of the screen the picture fills, which matters only when fLetterbox is set; the
    // other cases leave it empty.
    ScreenRect game;
    INT32 iScreenX, iScreenY;
    // When false, the click must leave no event and the expected game position is not looked at.
    bool fQueued;
    INT32 iGameX, iGameY;
};

class InputMouseScalingTest : public InputTest, public ::testing::WithParamInterface<ScalingCase>
{
};

TEST_P(InputMouseScalingTest, PositionsAreInGamePixelsWhateverTheWindow)
{
    const ScalingCase& c = GetParam();
    host.fFullScreen = c.fFullScreen;
    host.client = c.client;
    host.fLetterbox = c.fLetterbox;
    host.game = c.game;
    Mouse(MSG_LBUTTONDOWN, c.iScreenX, c.iScreenY);
    auto events = Drain();
    ASSERT_EQ(events.size(), c.fQueued ? 1u : 0u) << c.name;
    if (c.fQueued)
    {
        EXPECT_EQ(EventPositionX(events[0].uiPosition), c.iGameX) << c.name;
        EXPECT_EQ(EventPositionY(events[0].uiPosition), c.iGameY) << c.name;
    }
}

// Positions are taken relative to the picture, scaled to 640x480, cut to whole pixels and kept
// within 0 to 639 and 0 to 479. In the 1280x960 window, x 740 gives (740 - 100) * 640 / 1280 =
// 320. On the window's edge, 740 - 100 = 640 becomes 639. Letterboxed, 960 gives (960 - 240) * 640
// / 1440 = 320. A click outside a window is dropped, but in full screen one in the black bar is
// moved to the nearest column, 0.
INSTANTIATE_TEST_SUITE_P(
    Windows, InputMouseScalingTest,
    ::testing::Values(
        ScalingCase{
            "full screen 640x480", true, {0, 0, 640, 480}, false, {}, 123, 456, true, 123, 456},
        ScalingCase{
            "window 640x480 at 100,50", false, {100, 50, 740, 530}, false, {}, 100, 50, true, 0, 0},
        ScalingCase{
            "window 1280x960", false, {100, 50, 1380, 1010}, false, {}, 740, 530, true, 320, 240},
        ScalingCase{"window 1280x960 far corner",
                    false,
                    {100, 50, 1380, 1010},
                    false,
                    {},
                    1379,
                    1009,
                    true,
                    639,
                    479},
        ScalingCase{"window edge counts as inside",
                    false,
                    {100, 50, 740, 530},
                    false,
                    {},
                    740,
                    530,
                    true,
                    639,
                    479},
        ScalingCase{
            "left of the window", false, {100, 50, 740, 530}, false, {}, 99, 60, false, 0, 0},
        ScalingCase{
            "below the window", false, {100, 50, 740, 530}, false, {}, 200, 531, false, 0, 0},
        ScalingCase{"full screen 1920x1080 letterboxed",
                    true,
                    {0, 0, 1920, 1080},
                    true,
                    {240, 0, 1680, 1080},
                    960,
                    540,
                    true,
                    320,
                    240},
        ScalingCase{"full screen pointer in the black bar",
                    true,
                    {0, 0, 1920, 1080},
                    true,
                    {240, 0, 1680, 1080},
                    10,
                    1079,
                    true,
                    0,
                    479}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(InputTest, DraggingTheWindowFrameQueuesNothingUntilTheButtonIsReleased)
{
    host.fFullScreen = false;
    host.client = ScreenRect{100, 50, 740, 530};
    // Above the client area, whose top is at 50, so the press lands on the frame and starts the
    // drag.
    Mouse(MSG_NCLBUTTONDOWN, 150, 30);
    Mouse(MSG_MOUSEMOVE, 200, 200);
    // The telling message: moves are not queued by default, but this press inside the window would
    // be if the drag did not hold it back.
    Mouse(MSG_RBUTTONDOWN, 200, 200);
    Mouse(MSG_LBUTTONUP, 200, 200); // ends the drag; passed on itself
    EXPECT_TRUE(Drain().empty());
    Mouse(MSG_LBUTTONDOWN, 200, 200);
    EXPECT_EQ(DrainTypes(), TypeList{LD});
}

TEST_F(InputTest, TheFrameFlagIsIgnoredInFullScreen)
{
    Mouse(MSG_NCLBUTTONDOWN, 10, 10);
    // In a window this press would be held back by the drag just started.
    Mouse(MSG_LBUTTONDOWN, 10, 10);
    EXPECT_EQ(DrainTypes(), TypeList{LD});
}

TEST_F(InputTest, WithoutAHostTheScreenIs640x480AtTheOrigin)
{
    SetInputHost(nullptr);
    // Both coordinates lie off the screen and are pulled to its edge, 900 to 639 and -4 to 0,
    // where a window would have dropped the click.
    Mouse(MSG_LBUTTONDOWN, 900, -4);
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uiPosition, MakeEventPosition(639, 0));
}

// ---- the wheel ----------------------------------------------------------------
TEST(InputWheel, NotchesAreTheSignedHighWordOver120CutTowardZero)
{
    struct Case
    {
        INT16 sDelta;
        INT32 iNotches;
    };
    const Case cases[] = {{120, 1}, {240, 2},  {-120, -1}, {-360, -3},
                          {119, 0}, {-119, 0}, {-239, -1}, {0, 0}};
    for (const Case& c : cases)
    {
        // Builds the parameter with the delta in the high word: -120 is 0xFF88, giving 0xFF880008.
        // The nonzero low word must not affect the result. -239 tells cutting from rounding down,
        // which would give -2 instead of -1.
        UINT32 uiParameter = (static_cast<UINT32>(static_cast<UINT16>(c.sDelta)) << 16) | 0x0008;
        EXPECT_EQ(GetWheelNotches(uiParameter), c.iNotches) << c.sDelta;
    }
}
