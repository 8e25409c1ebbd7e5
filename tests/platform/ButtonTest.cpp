// Buttons: the tables and their limits, the region callbacks, removal from
// inside callbacks, and the faces, looks and borders drawn into the frame
// buffer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "fixtures/Fixtures.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/MouseRegion.h"

namespace
{
// Mouse event types of the input queue.
constexpr UINT16 LEFT_DOWN = 8;
constexpr UINT16 LEFT_UP = 16;
constexpr UINT16 MOVE = 1024;

// One recorded callback. The defaulted comparison lets a test compare whole vectors, which checks
// the order and number of calls along with their contents.
struct Call
{
    INT32 iId;
    UINT32 uiReason;
    bool operator==(const Call&) const = default;
};

std::vector<Call> g_calls;
// An optional hook run by RecordCallback, used to act from inside a callback. The lambdas stored
// here capture locals of the test by reference, so the hook must be cleared before anything can
// call it after the test body ends.
std::function<void(Button*, UINT32)> g_onCallback;

void RecordCallback(Button* pButton, UINT32 uiReason)
{
    // The id is copied before the hook runs, because the hook may remove the button and leave
    // pButton dangling.
    g_calls.push_back({pButton->iId, uiReason});
    if (g_onCallback)
        g_onCallback(pButton, uiReason);
}

// Index i of a frame: border piece i of a generic image is a solid 16x16
// block of index 10 + i; frame 8 holds the face colour index.
constexpr UINT8 FACE_INDEX = 77;
constexpr UINT8 BorderIndex(int iFrame)
{
    return static_cast<UINT8>(10 + iFrame);
}

// The shift separates two images made from the same pieces: with 20 the border indexes are 30 to
// 37 instead of 10 to 17, while the face frame stays the same.
std::vector<DvciFrameSource> BorderFrames(UINT8 ubShift = 0)
{
    std::vector<DvciFrameSource> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(
            fixtures::SolidFrame(16, 16, static_cast<UINT8>(BorderIndex(i) + ubShift)));
    frames.push_back(fixtures::SolidFrame(1, 1, FACE_INDEX));
    return frames;
}

// Gives each test a running clock, fresh mouse regions and an empty call record. InitializeButtons
// is left to the tests, since some of them check its result and those that look at pixels need it
// to make the frame buffer the destination.
class ButtonTest : public GraphicsTest
{
  protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        StartClock();
        InitMouseRegions();
        g_calls.clear();
        g_onCallback = nullptr;
        m_host.Fill(0);
    }
    void TearDown() override
    {
        // Comes first, since the locals captured by the hook are already gone and the removals
        // below must not reach them.
        g_onCallback = nullptr;
        // Each button record contains its mouse region, so the buttons go before the region system
        // is shut down.
        RemoveAllButtons();
        ShutdownMouseRegions();
        StopClock();
        GraphicsTest::TearDown();
    }

    // Writes the off image and, unless fWithOn is false, the on image. The files stay in m_dir, so
    // a call with false tests a missing on image only if no full set was written before it.
    void WriteGenericSet0(bool fWithOn = true)
    {
        std::vector<UINT8> bytes = WriteDvciFrames(fixtures::TestPalette(), BorderFrames());
        fixtures::WriteImageFile(m_dir, "Data/Message Box/GENBUTN.DVG", bytes);
        if (fWithOn)
            fixtures::WriteImageFile(m_dir, "Data/Message Box/GENBUTN2.DVG",
                                     WriteDvciFrames(fixtures::TestPalette(), BorderFrames(20)));
    }

    // An image of five 20x10 frames: frame f is solid index 100 + f.
    INT32 LoadFiveFrameImage(INT32 iGrayed, INT32 iOff, INT32 iOffHover, INT32 iOn, INT32 iOnHover)
    {
        // The arguments choose a frame for each state, and -1 means that the state has none. As
        // frame f has colour index 100 + f, a single pixel tells which frame was drawn.
        std::vector<DvciFrameSource> frames;
        for (int f = 0; f < 5; ++f)
            frames.push_back(fixtures::SolidFrame(20, 10, static_cast<UINT8>(100 + f)));
        fixtures::WriteImageFile(m_dir, "five.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(), frames));
        return LoadButtonImage("five.dvg", iGrayed, iOff, iOffHover, iOn, iOnHover);
    }

    static void Click(INT32 x, INT32 y)
    {
        // The fourth argument is the state of the left button: held for the press, up again for
        // the release at the same spot.
        MouseRegionHandleEvent(LEFT_DOWN, x, y, true, false);
        MouseRegionHandleEvent(LEFT_UP, x, y, false, false);
    }
};
} // namespace

// ---- tables -------------------------------------------------------------
TEST_F(ButtonTest, FourHundredButtonsFillTheTableAndTheLowestFreeIdIsReused)
{
    // Ids are handed out in rising order from 0, so the return value equals the loop counter until
    // the table is full.
    for (INT32 i = 0; i < MAX_BUTTONS; ++i)
        ASSERT_EQ(CreateTextButton(u"x", 0, 1, -1, 0, 0, 0, 10, 10, 0, 1, nullptr, nullptr), i);
    EXPECT_EQ(CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 10, 10, 0, 1, nullptr, nullptr), -1);
    // 123 is freed before 7, yet 7 is handed out first: the search takes the lowest free id,
    // neither the oldest nor the latest one freed.
    RemoveButton(123);
    RemoveButton(7);
    EXPECT_EQ(CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 10, 10, 0, 1, nullptr, nullptr), 7);
    EXPECT_EQ(CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 10, 10, 0, 1, nullptr, nullptr), 123);
}

TEST_F(ButtonTest, TextButtonRegionIsAtLeastFourByThree)
{
    // The requested size of 2 by 1 is raised to the minimum of 4 by 3.
    INT32 iId = CreateTextButton(nullptr, 0, 1, -1, -1, 30, 40, 2, 1, 0, 1, nullptr, nullptr);
    EXPECT_EQ(GetButtonWidth(iId), 4);
    EXPECT_EQ(GetButtonHeight(iId), 3);
    ResizeButton(iId, 50, 20);
    INT32 l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(GetButtonArea(iId, &l, &t, &r, &b));
    // The corner stays at 30, 40, and right and bottom are exclusive: 30 + 50 and 40 + 20.
    EXPECT_EQ((std::vector<INT32>{l, t, r, b}), (std::vector<INT32>{30, 40, 80, 60}));
    SetButtonPosition(iId, 5, 6);
    EXPECT_EQ(GetButtonX(iId), 5);
    EXPECT_EQ(GetButtonY(iId), 6);
    // Moving the button keeps the size set by ResizeButton.
    EXPECT_EQ(GetButtonWidth(iId), 50);
}

TEST_F(ButtonTest, MissingButtonsGiveTheQueryDefaultsAndWarnOnRange)
{
    // No button exists in this test. A missing one reports position 0 but size -1, so a position
    // of 0 alone does not tell whether a button is there.
    EXPECT_EQ(GetButtonX(5), 0);
    EXPECT_EQ(GetButtonY(5), 0);
    EXPECT_EQ(GetButtonWidth(5), -1);
    EXPECT_EQ(GetButtonHeight(400), -1);
    EXPECT_FALSE(DrawButton(5));
    EXPECT_FALSE(DrawButton(-1));
    EXPECT_FALSE(DisableButton(3));
    INT32 l = 0;
    EXPECT_FALSE(GetButtonArea(5, &l, &l, &l, &l));
    // 400 is the first id past the table, whose last is 399.
    RemoveButton(400);
    EXPECT_STREQ(GetButtonWarningText(),
                 "Attempting to RemoveButton with out of range buttonID 400.");
    // Id 9 is within range but free, and setting its position still leaves a warning.
    SetButtonPosition(9, 1, 1);
    EXPECT_STREQ(GetButtonWarningText(), "Attempting to set button position with buttonID 9");
    EXPECT_EQ(CreateTextButton(nullptr, 0, 1, -1, 40, 0, 0, 9, 9, 0, 1, nullptr, nullptr), -1);
    EXPECT_STREQ(GetButtonWarningText(),
                 "Attempting to CreateTextButton with out of range iconID 40.");
}

TEST_F(ButtonTest, ButtonImageSlotsRefuseEmptyFrameSetsAndA257thImage)
{
    // An 8 by 6 frame of index 3 with offsets 2 and 1, which makes the image size 10 by 7 further
    // down.
    VideoObject* pObject = MakeObject({fixtures::SolidFrame(8, 6, 3, 2, 1)});
    ASSERT_NE(pObject, nullptr);
    // A set with no frame for any state is refused, although the object itself is valid.
    EXPECT_EQ(UseVideoObjectForButtonImage(pObject, -1, -1, -1, -1, -1), -1);
    EXPECT_EQ(LoadButtonImage("missing.dvg", 0, 0, 0, 0, 0), -1);
    // The same object may fill all the slots, because a slot made this way does not own it.
    for (INT32 i = 0; i < MAX_BUTTON_IMAGES; ++i)
        ASSERT_EQ(UseVideoObjectForButtonImage(pObject, -1, 0, -1, -1, -1), i);
    EXPECT_EQ(UseVideoObjectForButtonImage(pObject, -1, 0, -1, -1, -1), -1);
    // Width and height are extent plus offset.
    EXPECT_EQ(GetButtonImage(0)->uiWidth, 10u);
    EXPECT_EQ(GetButtonImage(0)->uiHeight, 7u);
    // A frame the object lacks is refused.
    UnloadButtonImage(5);
    // Slot 5 has just been freed, so this refusal comes from the missing frame 1 and not from a
    // full table.
    EXPECT_EQ(UseVideoObjectForButtonImage(pObject, -1, 1, -1, -1, -1), -1);
    // The shared object outlives its slots.
    UnloadAllButtonImages();
    EXPECT_EQ(GetButtonImageCount(), 0);
    // Reading the object after every slot has been unloaded shows that unloading did not free it.
    EXPECT_EQ(pObject->usNumberOfFrames, 1);
}

TEST_F(ButtonTest, QuickCreateButtonOnAFreeSlotFailsWithoutWarning)
{
    // Leaves a known warning text behind. If it is still there after the failed creation below,
    // that failure added no warning of its own.
    RemoveButton(-7);
    EXPECT_EQ(QuickCreateButton(3, 0, 0, 0, 1, nullptr, nullptr), -1);
    EXPECT_STREQ(GetButtonWarningText(),
                 "Attempting to RemoveButton with out of range buttonID -7.");
    // 256 is one past the last image slot. Unlike a free slot within range, it replaces the
    // warning text.
    EXPECT_EQ(QuickCreateButton(256, 0, 0, 0, 1, nullptr, nullptr), -1);
    EXPECT_STREQ(GetButtonWarningText(),
                 "Attempting to QuickCreateButton with out of range ImageID 256.");
}

TEST_F(ButtonTest, InitializeButtonsLoadsSetZeroWithItsFaceColour)
{
    EXPECT_FALSE(InitializeButtons());
    WriteGenericSet0(false);
    // With only the off image present, set 0 must still fail: the on image is required too.
    EXPECT_FALSE(InitializeButtons());
    WriteGenericSet0(true);
    ASSERT_TRUE(InitializeButtons());
    const GenericButtonSet* pSet = GetGenericButtonSet(0);
    ASSERT_NE(pSet->pOff, nullptr);
    ASSERT_NE(pSet->pOn, nullptr);
    // The hover image is optional. Its absence leaves a null pointer and does not fail the load.
    EXPECT_EQ(pSet->pOffHover, nullptr);
    // The face colour is the pixel of frame 8, looked up in the image's palette.
    EXPECT_EQ(pSet->usFaceColour, PaletteColour(FACE_INDEX));
    RemoveAllButtons();
    // RemoveAllButtons unloads the generic sets as well as the buttons.
    EXPECT_EQ(GetGenericButtonSet(0)->pOff, nullptr);
}

TEST_F(ButtonTest, LoadGenericButtonIconTakesTheFirstFreeSetAndFreesItOnFailure)
{
    std::vector<UINT8> bytes = WriteDvciFrames(fixtures::TestPalette(), BorderFrames());
    fixtures::WriteImageFile(m_dir, "b.dvg", bytes);
    // The second name is the off image and the fourth the on image. Without an on image the set is
    // refused.
    EXPECT_EQ(LoadGenericButtonIcon(nullptr, "b.dvg", nullptr, nullptr, nullptr, nullptr, 0, 0, 0),
              -1);
    EXPECT_EQ(LoadGenericButtonIcon(nullptr, "b.dvg", nullptr, "b.dvg", nullptr, nullptr, 0, 0, 0),
              0);
    // A missing image frees what the set had loaded: the caller, given -1,
    // has no set to unload. More failures than sets lose none.
    for (INT32 i = 0; i < 2 * MAX_GENERIC_BUTTON_SETS; ++i)
    {
        EXPECT_EQ(
            LoadGenericButtonIcon(nullptr, "b.dvg", nullptr, "gone.dvg", nullptr, nullptr, 0, 0, 0),
            -1);
        EXPECT_EQ(GetGenericButtonSet(1)->pOff, nullptr);
    }
    EXPECT_EQ(
        LoadGenericButtonIcon("gone.dvg", "b.dvg", nullptr, "b.dvg", nullptr, nullptr, 0, 0, 0),
        -1);
    EXPECT_EQ(GetGenericButtonSet(1)->pOn, nullptr);
    // Set 1 is handed out again, which shows that the failures above did not use it up.
    EXPECT_EQ(LoadGenericButtonIcon(nullptr, "b.dvg", nullptr, "b.dvg", nullptr, nullptr, 0, 0, 0),
              1);
    EXPECT_TRUE(UnloadGenericButtonImage(1));
    EXPECT_EQ(GetGenericButtonSet(1)->pOff, nullptr);
    EXPECT_FALSE(UnloadGenericButtonImage(40));
}

// ---- callbacks ------------------------------------------------------------
TEST_F(ButtonTest, RegionReasonsReachTheOwnerWithTheButtonRecord)
{
    // The last two arguments are the move callback and the click callback. Both record into
    // g_calls, so the expected list gives their combined order.
    INT32 iId = CreateTextButton(nullptr, 0, 1, -1, 0, 100, 100, 20, 20, 0, 1, RecordCallback,
                                 RecordCallback);
    MouseRegionHandleEvent(MOVE, 105, 105, false, false);
    Click(105, 105);
    MouseRegionHandleEvent(MOVE, 300, 300, false, false);
    // The first move into the region yields two reasons, gain and then move. The move away yields
    // only the loss.
    std::vector<Call> expected = {{iId, MOUSE_REASON_GAIN_MOUSE},
                                  {iId, MOUSE_REASON_MOVE},
                                  {iId, MOUSE_REASON_LBUTTON_DOWN},
                                  {iId, MOUSE_REASON_LBUTTON_UP},
                                  {iId, MOUSE_REASON_LOST_MOUSE}};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(ButtonTest, ButtonWithoutCallbackTogglesOnEveryLeftPressUnlessNoToggle)
{
    INT32 iToggle = CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 20, 20, 0, 1, nullptr, nullptr);
    // Differs from the toggling button in its flags, 0x8004, which keep a press from flipping it.
    INT32 iFixed =
        CreateTextButton(nullptr, 0, 1, -1, 0, 100, 0, 20, 20, 0x8004, 1, nullptr, nullptr);
    Click(5, 5);
    EXPECT_TRUE(GetButton(iToggle)->uiFlags & BUTTON_ON);
    // A double click is a press (0x04) and then 0x404: two flips.
    Click(5, 5);
    Click(5, 5);
    // The bit was on after the first click and is on again after two more, so these two add an
    // even number of flips.
    EXPECT_TRUE(GetButton(iToggle)->uiFlags & BUTTON_ON);
    Click(105, 5);
    EXPECT_FALSE(GetButton(iFixed)->uiFlags & BUTTON_ON);
    // A disabled button ignores the press.
    DisableButton(iToggle);
    Click(5, 5);
    // Still on: a press that got through to the disabled button would have cleared the bit.
    EXPECT_TRUE(GetButton(iToggle)->uiFlags & BUTTON_ON);
}

TEST_F(ButtonTest, ButtonRemovedInItsOwnCallbackStaysUntilTheCallbackReturns)
{
    // The button sits at x 50 because GetButtonX gives 0 for a missing button. A reading of 50
    // inside the callback therefore proves that the record is still there.
    INT32 iId =
        CreateTextButton(nullptr, 0, 1, -1, 0, 50, 60, 20, 20, 0, 1, nullptr, RecordCallback);
    INT32 iLeftDuring = -1;
    g_onCallback = [&](Button* pButton, UINT32)
    {
        // Called from the click callback, RemoveButton only sets BUTTON_REMOVE_DEFERRED. The
        // record is freed once the callback has returned, so pButton may still be read after this.
        RemoveButton(pButton->iId);
        iLeftDuring = GetButtonX(pButton->iId);
        EXPECT_TRUE(pButton->uiFlags & BUTTON_REMOVE_DEFERRED);
    };
    MouseRegionHandleEvent(LEFT_DOWN, 55, 65, true, false);
    EXPECT_EQ(iLeftDuring, 50);
    EXPECT_EQ(GetButton(iId), nullptr);
    // The region went with it: the release finds no button.
    MouseRegionHandleEvent(LEFT_UP, 55, 65, false, false);
    // Only the press was recorded.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ButtonTest, RemoveAllButtonsInACallbackDefersEveryRemovalAndUnloadsImagesAtOnce)
{
    VideoObject* pObject = MakeObject({fixtures::SolidFrame(8, 8, 3)});
    INT32 iSlot = UseVideoObjectForButtonImage(pObject, -1, 0, -1, -1, -1);
    INT32 iImage = QuickCreateButton(iSlot, 0, 0, 0, 1, nullptr, nullptr);
    INT32 iOther = CreateTextButton(nullptr, 0, 1, -1, 0, 100, 0, 20, 20, 0, 1, nullptr, nullptr);
    INT32 iId =
        CreateTextButton(nullptr, 0, 1, -1, 0, 50, 50, 20, 20, 0, 1, nullptr, RecordCallback);
    g_onCallback = [&](Button*, UINT32)
    {
        RemoveAllButtons();
        EXPECT_NE(GetButton(iImage), nullptr);
        EXPECT_NE(GetButton(iOther), nullptr);
        // Images are not deferred. The pending image button now refers to an empty slot, which
        // DrawButtons has to cope with.
        EXPECT_EQ(GetButtonImage(iSlot)->pObject, nullptr);
        // Still drawn while pending, without its unloaded image.
        SetAllButtonsDirty();
        DrawButtons();
    };
    Click(55, 55);
    // All three are gone once the click callback has returned, including the two that were not
    // being clicked.
    for (INT32 i : {iImage, iOther, iId})
        EXPECT_EQ(GetButton(i), nullptr);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ButtonTest, NestedDispatchDoesNotFreeTheButtonOfTheOuterCallback)
{
    INT32 iOuter =
        CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 20, 20, 0, 1, nullptr, RecordCallback);
    INT32 iInner =
        CreateTextButton(nullptr, 0, 1, -1, 0, 100, 0, 20, 20, 0, 1, nullptr, RecordCallback);
    // Set at the end of the hook's nested part, so the test fails if that part is never reached.
    bool fNestedChecked = false;
    g_onCallback = [&](Button* pButton, UINT32 uiReason)
    {
        // Runs for both buttons: the outer callback marks its own button first, and the nested
        // call then marks the inner one and returns at the next test.
        RemoveButton(pButton->iId);
        if (pButton->iId != iOuter || uiReason != MOUSE_REASON_LBUTTON_DOWN)
            return;
        // A modal loop inside the callback dispatches to another button; the
        // inner callback's end must not free the outer record.
        QuickButtonCallbackMButn(&GetButton(iInner)->region, MOUSE_REASON_LBUTTON_DOWN);
        // Both removals are still pending here. Freeing waits for the outermost callback to
        // return, since otherwise pButton would dangle in the lines that follow.
        EXPECT_NE(GetButton(iOuter), nullptr);
        EXPECT_NE(GetButton(iInner), nullptr);
        EXPECT_EQ(pButton->iId, iOuter);
        fNestedChecked = true;
    };
    MouseRegionHandleEvent(LEFT_DOWN, 5, 5, true, false);
    EXPECT_TRUE(fNestedChecked);
    EXPECT_EQ(GetButton(iOuter), nullptr);
    EXPECT_EQ(GetButton(iInner), nullptr);
}

TEST_F(ButtonTest, ButtonRemovedInItsMoveCallbackGoesAtOnce)
{
    INT32 iId = CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 20, 20, 0, 1, RecordCallback, nullptr);
    // Removal from a move callback is not deferred, so the record is gone when RemoveButton
    // returns and the hook must not touch pButton afterwards.
    g_onCallback = [&](Button* pButton, UINT32) { RemoveButton(pButton->iId); };
    MouseRegionHandleEvent(MOVE, 5, 5, false, false);
    EXPECT_EQ(GetButton(iId), nullptr);
    MouseRegionHandleEvent(MOVE, 6, 6, false, false);
    // Entering a region normally records gain and then move. Here the button vanishes during the
    // gain, so the move reason and the second event find nothing.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ButtonTest, UserDataHoldsPointers)
{
    INT32 iId = CreateTextButton(nullptr, 0, 1, -1, 0, 0, 0, 20, 20, 0, 1, nullptr, nullptr);
    int iTarget = 0;
    // The value is a uintptr_t, so a whole pointer survives the round trip.
    SetButtonUserData(iId, 3, reinterpret_cast<uintptr_t>(&iTarget));
    SetButtonUserData(iId, 4, 99);
    EXPECT_EQ(reinterpret_cast<int*>(GetButtonUserData(GetButton(iId), 3)), &iTarget);
    // Index 4 is past the last usable entry: the write of 99 is dropped and reading gives 0.
    EXPECT_EQ(GetButtonUserData(GetButton(iId), 4), 0u);
}

// ---- drawing ----------------------------------------------------------------
TEST_F(ButtonTest, ImageButtonShowsTheFrameOfItsState)
{
    InitializeButtons(); // the frame buffer becomes the destination
    // Frames 0 to 4 stand for grayed, off, off with hover, on, and on with hover, so the colours
    // 100 to 104 below name the state drawn.
    INT32 iSlot = LoadFiveFrameImage(0, 1, 2, 3, 4);
    ASSERT_EQ(iSlot, 0);
    INT32 iId = QuickCreateButton(iSlot, 40, 30, 0, 1, nullptr, nullptr);
    DrawButtons();
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(101));
    // 59, 39 is the last pixel of the 20 by 10 image drawn at 40, 30, and column 60 is the first
    // outside it.
    EXPECT_EQ(m_host.Pixel(59, 39), PaletteColour(101));
    EXPECT_EQ(m_host.Pixel(60, 30), 0);
    // Clean: nothing is drawn again.
    m_host.Fill(0);
    DrawButtons();
    EXPECT_EQ(m_host.Pixel(40, 30), 0);
    // Hover sets dirty; the on bit set directly is noticed.
    MouseRegionHandleEvent(MOVE, 45, 35, false, false);
    DrawButtons();
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(102));
    GetButton(iId)->uiFlags |= BUTTON_ON;
    DrawButtons();
    // On and hovered at once selects frame 4. After the mouse has left, the same bit selects frame
    // 3.
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(104));
    MouseRegionHandleEvent(MOVE, 300, 300, false, false);
    DrawButtons();
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(103));
    DisableButton(iId);
    DrawButtons();
    // The on bit is still set, yet the grayed frame is shown: being disabled outranks it.
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(100));
}

TEST_F(ButtonTest, DisabledButtonWithoutGrayedFrameIsCheckeredOrShadedWithText)
{
    InitializeButtons();
    // There is no grayed frame and no hover frame, so the disabled look has to be made from the
    // off frame.
    INT32 iSlot = LoadFiveFrameImage(-1, 1, -1, 3, -1);
    INT32 iId = QuickCreateButton(iSlot, 40, 30, 0, 1, nullptr, nullptr);
    DisableButton(iId);
    DrawButtons();
    const UINT16 usOff = PaletteColour(101);
    int iBlack = 0;
    int iOff = 0;
    for (int y = 30; y < 40; ++y)
        for (int x = 40; x < 60; ++x)
        {
            iBlack += m_host.Pixel(x, y) == 0;
            iOff += m_host.Pixel(x, y) == usOff;
        }
    // The image has 20 times 10 pixels, and the checker turns exactly half of the 200 to 0.
    EXPECT_EQ(iBlack, 100);
    EXPECT_EQ(iOff, 100);
    EXPECT_NE(m_host.Pixel(40, 30), m_host.Pixel(41, 30));

    // With a text the off frame is darkened through the shade table instead.
    m_host.Fill(0);
    SetButtonText(iId, u"x");
    DrawButton(iId);
    // Two neighbours are tested because a checker would have left one of them at 0. Both being
    // shaded shows that the text replaces the checker.
    EXPECT_EQ(m_host.Pixel(40, 30), GetShadeTable()[usOff]);
    EXPECT_EQ(m_host.Pixel(41, 30), GetShadeTable()[usOff]);
}

TEST_F(ButtonTest, TextButtonBorderRunsFromTheCornerAndLiesFlushRightAndBottom)
{
    WriteGenericSet0();
    ASSERT_TRUE(InitializeButtons());
    // 50 wide, 40 high on 16x16 pieces: nx 3, rx 2, ny 2, ry 8.
    const INT32 x = 100, y = 200;
    // The right pieces start at 50 - 16 = 34 and the bottom ones at 40 - 16 = 24. The top run has
    // pieces at 16 and 32, and the corner covers the second from 34 on, so column 33 still shows
    // frame 1. The left and right sides start at row 8, which makes them end at the bottom pieces
    // and cover the lower half of the top corners.
    INT32 iId = CreateTextButton(nullptr, 0, 1, -1, -1, x, y, 50, 40, 0, 1, nullptr, nullptr);
    DrawButtons();
    struct Case
    {
        int iX;
        int iY;
        int iFrame;
    };
    const Case cases[] = {
        {x, y, 0},           {x + 15, y, 0},      {x + 16, y, 1},      {x + 32, y, 1},
        {x + 33, y, 1},      {x + 34, y, 2},      {x + 49, y, 2},      {x, y + 7, 0},
        {x, y + 8, 3},       {x + 34, y + 8, 4},  {x, y + 24, 5},      {x + 16, y + 24, 6},
        {x + 34, y + 24, 7}, {x + 49, y + 39, 7}, {x + 15, y + 39, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_host.Pixel(c.iX, c.iY), PaletteColour(BorderIndex(c.iFrame)))
            << c.iX - x << "," << c.iY - y;
    EXPECT_EQ(m_host.Pixel(x + 50, y), 0);

    // Pressed: the on image of the set.
    GetButton(iId)->uiFlags |= BUTTON_ON;
    DrawButtons();
    // The on image was written with a shift of 20, so its top left piece has index 30.
    EXPECT_EQ(m_host.Pixel(x, y), PaletteColour(BorderIndex(0) + 20));
}

TEST_F(ButtonTest, DrawButtonRedrawsACleanButtonButNotOneWithItsRegionDisabled)
{
    InitializeButtons();
    INT32 iSlot = LoadFiveFrameImage(0, 1, 2, 3, 4);
    INT32 iId = QuickCreateButton(iSlot, 40, 30, 0, 1, nullptr, nullptr);
    DrawButtons();
    m_host.Fill(0);
    // DrawButtons would skip this clean button, while a direct DrawButton paints it regardless.
    EXPECT_TRUE(DrawButton(iId));
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(101));
    m_host.Fill(0);
    DisableButtonMouseRegion(iId);
    // A disabled region suppresses the drawing but still counts as success, so the return value
    // does not tell whether anything was painted.
    EXPECT_TRUE(DrawButton(iId));
    DrawButtons();
    EXPECT_EQ(m_host.Pixel(40, 30), 0);
    EnableButtonMouseRegion(iId);
    DrawButtons();
    // The button was clean when its region was disabled, yet DrawButtons paints it once the region
    // is enabled again.
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(101));
}

TEST_F(ButtonTest, EmptyTextRemovesTheTextWithoutMakingTheButtonDirty)
{
    INT32 iId = CreateTextButton(u"OK", 0, 1, -1, 0, 0, 0, 20, 20, 0, 1, nullptr, nullptr);
    // Clears the dirty bit left from creation. Without this pass the check after the empty text
    // would say nothing.
    DrawButtons();
    SetButtonText(iId, u"");
    // An empty string is stored as no text at all, so a null pText is the only form of a button
    // without text.
    EXPECT_EQ(GetButton(iId)->pText, nullptr);
    EXPECT_FALSE(GetButton(iId)->uiFlags & BUTTON_DIRTY);
    SetButtonText(iId, u"Cancel");
    EXPECT_TRUE(GetButton(iId)->uiFlags & BUTTON_DIRTY);
}

TEST_F(ButtonTest, EnabledBitChangedInTheRecordIsNoticedByTheNextDrawButtons)
{
    InitializeButtons();
    INT32 iSlot = LoadFiveFrameImage(0, 1, 2, 3, 4);
    INT32 iId = QuickCreateButton(iSlot, 40, 30, 0, 1, nullptr, nullptr);
    DrawButtons();
    ASSERT_EQ(m_host.Pixel(40, 30), PaletteColour(101));

    // Owners clear and set the bit themselves, without the dirty bit.
    struct Step
    {
        bool fEnabled;
        UINT16 usExpected;
    };
    // Disabled shows the grayed frame 0, and enabled again the off frame 1.
    const Step steps[] = {{false, PaletteColour(100)}, {true, PaletteColour(101)}};
    for (const Step& step : steps)
    {
        m_host.Fill(0);
        if (step.fEnabled)
            GetButton(iId)->uiFlags |= BUTTON_ENABLED;
        else
            GetButton(iId)->uiFlags &= ~BUTTON_ENABLED;
        // With the dirty bit clear, DrawButtons can find the change only by comparing uiFlags with
        // the flags it last drew, kept in uiDrawnFlags.
        ASSERT_FALSE(GetButton(iId)->uiFlags & BUTTON_DIRTY);
        DrawButtons();
        EXPECT_EQ(m_host.Pixel(40, 30), step.usExpected) << step.fEnabled;
        // Noticed once: the next pass finds nothing changed.
        m_host.Fill(0);
        DrawButtons();
        EXPECT_EQ(m_host.Pixel(40, 30), 0) << step.fEnabled;
    }

    // A button whose region is off is not compared: the change waits until
    // the region is on again.
    DisableButtonMouseRegion(iId);
    GetButton(iId)->uiFlags |= BUTTON_ON;
    DrawButtons();
    // The skipped pass must not copy the new bit into uiDrawnFlags. If it did, the comparison
    // after enabling the region would find no difference and the on frame would never appear.
    EXPECT_EQ(GetButton(iId)->uiDrawnFlags & BUTTON_ON, 0u);
    EnableButtonMouseRegion(iId);
    m_host.Fill(0);
    DrawButtons();
    EXPECT_EQ(m_host.Pixel(40, 30), PaletteColour(103));
}
