// The pop-up message box on the platform's buttons: its size and place, the
// answers by key and by button, the callback two redraws after the answer,
// and a box that cannot be made.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/Button.h"
#include "platform/MouseRegion.h"
#include "ui/PopupMessageBox.h"
#include "ui/Screens.h"

namespace
{
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
// The size of the Ok and Cancel images; the expected button places below depend on the width.
constexpr UINT16 BUTTON_W = 30;
constexpr UINT16 BUTTON_H = 16;

// Kept outside the fixture because the callback is a plain function without access to the test
// object. SetUp sets it back to zero for each test.
int s_iCallbacks = 0;
void CountCallback()
{
    ++s_iCallbacks;
}

std::vector<DvciFrameSource> GenericFrames()
{
    // Nine frames, the last a single pixel in another index, serve both generic button images.
    std::vector<DvciFrameSource> frames(8, fixtures::SolidFrame(4, 4, 20));
    frames.push_back(fixtures::SolidFrame(1, 1, 21));
    return frames;
}

class PopupMessageBoxTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The counter is static and outlives the fixture, so a count from an earlier test would
        // otherwise carry over.
        s_iCallbacks = 0;
        InitMouseRegions();
        for (const char* zName : {"Data/Message Box/GENBUTN.DVG", "Data/Message Box/GENBUTN2.DVG"})
            fixtures::WriteImageFile(m_dir, zName,
                                     WriteDvciFrames(fixtures::TestPalette(), GenericFrames()));
        fixtures::WriteImageFile(
            m_dir, "Data/Dialogs/DialogBackground.DVG",
            WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(8, 8, 22)}));
        std::vector<DvciFrameSource> states(5, fixtures::SolidFrame(BUTTON_W, BUTTON_H, 23));
        for (const char* zName : {"Data/Message Box/Ok.dvg", "Data/Message Box/Cancel.dvg"})
            fixtures::WriteImageFile(m_dir, zName,
                                     WriteDvciFrames(fixtures::TestPalette(), states));
        ScreenDevice device;
        // The lambda captures nothing, which works because s_cleared is static. It records each
        // cleared rectangle so that a test can compare it with the area of the box.
        device.ClearFrameBufferRect = [](INT32 x1, INT32 y1, INT32 x2, INT32 y2) {
            s_cleared.push_back({x1, y1, x2, y2});
        };
        SetScreenDevice(device);
        s_cleared.clear();
    }
    // A test may end with its box still up. Abort brings it to the closed state and the one Close
    // after it takes it down, before the buttons and images it uses are removed.
    void TearDown() override
    {
        if (PopupMessageBoxActive())
        {
            PopupMessageBoxAbort();
            PopupMessageBoxClose();
        }
        SetScreenDevice(ScreenDevice{});
        RemoveAllButtons();
        UnloadAllButtonImages();
        ShutdownMouseRegions();
        UiTest::TearDown();
    }
    bool Open(const char16_t* wzText, bool fOk, bool fCancel)
    {
        return PopupMessageBox(wzText, m_iFont, 0, fOk, fCancel, CountCallback);
    }
    // Queues only a key press, directly and without the keyboard hook; no release follows.
    static void Key(UINT32 uiKey) { QueueInputEvent(KEY_DOWN, uiKey, 0); }
    // One frame of a hosting screen: input, then the redraw.
    UINT8 Step()
    {
        // The result matters only on the redraw that ends a box. An answer given in this update
        // has already gone through its first redraw when Step returns, so tests that call Finish
        // use PopupMessageBoxUpdate instead.
        PopupMessageBoxUpdate();
        return PopupMessageBoxClose();
    }
    // Clicks the middle of a platform button.
    void ClickButton(INT32 iButton)
    {
        // Move, press and release each get an update of their own. No redraw happens in between,
        // so after an answering click the box is still in the state Finish expects.
        INT32 x = GetButtonX(iButton) + GetButtonWidth(iButton) / 2;
        INT32 y = GetButtonY(iButton) + GetButtonHeight(iButton) / 2;
        MouseTo(x, y);
        PopupMessageBoxUpdate();
        LeftDown(x, y);
        PopupMessageBoxUpdate();
        LeftUp(x, y);
        PopupMessageBoxUpdate();
    }
    // Runs the redraws after an answer; the result of the one that ends it.
    UINT8 Finish()
    {
        // An answered box needs two calls of PopupMessageBoxClose. The first only moves it from
        // answered to closed. The second returns the result, runs the callback if the answer was
        // OK, and ends the box. The counter must be zero on entry, or the check between the two
        // calls fails.
        EXPECT_EQ(GetPopupMessageBoxState().iState, POPUP_ANSWERED);
        PopupMessageBoxClose();
        EXPECT_EQ(GetPopupMessageBoxState().iState, POPUP_CLOSED);
        EXPECT_EQ(s_iCallbacks, 0);
        UINT8 ubResult = PopupMessageBoxClose();
        EXPECT_FALSE(PopupMessageBoxActive());
        return ubResult;
    }

    static std::vector<std::vector<INT32>> s_cleared;
};
std::vector<std::vector<INT32>> PopupMessageBoxTest::s_cleared;
} // namespace

TEST_F(PopupMessageBoxTest, TheBoxIsCentredAndSizedByItsTextAndButtons)
{
    struct Case
    {
        std::u16string text;
        bool fButtons;
        INT32 iWidth;
        INT32 iHeight;
    };
    // Glyphs are 8 pixels apart: 12 letters are 96 + 10, 14 are 112 + 10.
    const Case cases[] = {
        {u"", false, 120, 88},
        {std::u16string(11, u'a'), true, 120, 108},
        {std::u16string(12, u'a'), true, 106, 108},
        {std::u16string(14, u'a'), false, 122, 88},
        {std::u16string(74, u'a'), true, 600, 108},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Open(c.text.c_str(), c.fButtons, false)) << c.text.size();
        INT32 iBox = GetPopupMessageBoxState().iBoxButton;
        EXPECT_EQ(GetButtonWidth(iBox), c.iWidth) << c.text.size();
        EXPECT_EQ(GetButtonHeight(iBox), c.iHeight) << c.text.size();
        EXPECT_EQ(GetButtonX(iBox), (640 - c.iWidth) / 2);
        EXPECT_EQ(GetButtonY(iBox), (480 - c.iHeight) / 2);
        // The box must be gone before the next case, because a second request is refused while one
        // is up.
        PopupMessageBoxAbort();
        PopupMessageBoxClose();
    }
}

TEST_F(PopupMessageBoxTest, TheButtonsStandAtTheirPlacesAndDisableTheBox)
{
    ASSERT_TRUE(Open(u"Export?", true, true));
    const PopupMessageBoxState& box = GetPopupMessageBoxState();
    // Both buttons are 30 wide and stand 30 to either side of x 305, where a lone button goes:
    // (640 - 30) / 2 = 305.
    EXPECT_EQ(GetButtonX(box.iOkButton), 275);
    EXPECT_EQ(GetButtonX(box.iCancelButton), 335);
    EXPECT_EQ(GetButtonY(box.iOkButton), (480 - 108) / 2 + 70);
    // With buttons of its own the box must not take clicks itself; it does so only when it has
    // none.
    EXPECT_FALSE(GetButton(box.iBoxButton)->uiFlags & BUTTON_ENABLED);
    EXPECT_TRUE(PopupMessageBoxActive());
    // A second box is refused while one is up.
    EXPECT_FALSE(Open(u"Again", true, false));
    PopupMessageBoxAbort();
    PopupMessageBoxClose();
    ASSERT_TRUE(Open(u"Only", false, true));
    EXPECT_EQ(GetButtonX(GetPopupMessageBoxState().iCancelButton), 305);
    // A button that wasn't asked for has the index -1, so check it before passing it on.
    EXPECT_EQ(GetPopupMessageBoxState().iOkButton, -1);
}

TEST_F(PopupMessageBoxTest, KeysAnswerOkOrCancelByTheButtonsTheBoxHas)
{
    struct Case
    {
        bool fCancel;
        UINT32 uiKey;
        UINT8 ubResult;
    };
    // Without a Cancel button Esc and N also mean OK, as there is no other answer to give. With
    // one they cancel. Letters count in either case.
    const Case cases[] = {
        {false, KEY_ENTER, POPUP_RESULT_OK}, {false, ' ', POPUP_RESULT_OK},
        {false, 'y', POPUP_RESULT_OK},       {false, KEY_ESCAPE, POPUP_RESULT_OK},
        {false, 'N', POPUP_RESULT_OK},       {true, KEY_ENTER, POPUP_RESULT_OK},
        {true, 'Y', POPUP_RESULT_OK},        {true, KEY_ESCAPE, POPUP_RESULT_CANCEL},
        {true, 'n', POPUP_RESULT_CANCEL},
    };
    for (const Case& c : cases)
    {
        s_iCallbacks = 0;
        ASSERT_TRUE(Open(u"Sure?", true, c.fCancel));
        Key('Q'); // no answer
        Step();
        EXPECT_EQ(GetPopupMessageBoxState().iState, POPUP_OPEN);
        Key(c.uiKey);
        // Only the input is handled here, without a redraw, because Finish wants to see the box
        // just answered.
        PopupMessageBoxUpdate();
        EXPECT_EQ(Finish(), c.ubResult) << c.uiKey << " cancel " << c.fCancel;
        // A cancelled box never runs the callback.
        EXPECT_EQ(s_iCallbacks, c.ubResult == POPUP_RESULT_OK ? 1 : 0) << c.uiKey;
        // The callback runs once only.
        PopupMessageBoxClose();
        EXPECT_EQ(s_iCallbacks, c.ubResult == POPUP_RESULT_OK ? 1 : 0);
    }
}

TEST_F(PopupMessageBoxTest, TheButtonsAnswerOnAReleaseAfterAPressAndTakeTheBoxDown)
{
    ASSERT_TRUE(Open(u"Keep it?", true, true));
    PopupMessageBoxClose(); // drawn
    const INT32 iCancel = GetPopupMessageBoxState().iCancelButton;
    ClickButton(iCancel);
    INT32 iBox = GetPopupMessageBoxState().iBoxButton;
    INT32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The area is read now because the buttons no longer exist once Finish has returned.
    ASSERT_TRUE(GetButtonArea(iBox, &x1, &y1, &x2, &y2));
    EXPECT_EQ(Finish(), POPUP_RESULT_CANCEL);
    EXPECT_EQ(s_iCallbacks, 0);
    // Taking the box down clears exactly one rectangle, its own area.
    EXPECT_EQ(s_cleared, (std::vector<std::vector<INT32>>{{x1, y1, x2, y2}}));
    // The old indices must lead nowhere after the box has gone, so don't keep them across its end.
    EXPECT_EQ(GetButton(iCancel), nullptr);
    EXPECT_EQ(GetButton(iBox), nullptr);

    ASSERT_TRUE(Open(u"Keep it?", true, true));
    ClickButton(GetPopupMessageBoxState().iOkButton);
    EXPECT_EQ(Finish(), POPUP_RESULT_OK);
    EXPECT_EQ(s_iCallbacks, 1);
}

TEST_F(PopupMessageBoxTest, ABoxWithoutButtonsIsAnsweredByClickingIt)
{
    ASSERT_TRUE(Open(u"Done.", false, false));
    // A release without a press in the box answers nothing.
    INT32 iBox = GetPopupMessageBoxState().iBoxButton;
    INT32 x = GetButtonX(iBox) + 5, y = GetButtonY(iBox) + 5;
    // The release comes without a press, so the state has to remain open; the full click after it
    // then answers OK and runs the callback.
    LeftUp(x, y);
    PopupMessageBoxUpdate();
    EXPECT_EQ(GetPopupMessageBoxState().iState, POPUP_OPEN);
    ClickButton(iBox);
    EXPECT_EQ(Finish(), POPUP_RESULT_OK);
    EXPECT_EQ(s_iCallbacks, 1);
}

TEST_F(PopupMessageBoxTest, WhileOpenTheBoxTakesEveryQueuedEvent)
{
    ASSERT_TRUE(Open(u"Wait", true, false));
    Key('Q');
    Queue(MOUSE_WHEEL, 10, 10, 0x00780000);
    LeftDown(10, 10);
    // One update empties the queue, including events that mean nothing to the box, so the screen
    // beneath never gets them.
    PopupMessageBoxUpdate();
    InputEvent event{};
    EXPECT_FALSE(GetInputEvent(&event));
}

TEST_F(PopupMessageBoxTest, AbortingEndsTheBoxAsCancelledWithoutTheCallback)
{
    PopupMessageBoxAbort(); // nothing open: nothing happens
    EXPECT_FALSE(PopupMessageBoxActive());
    ASSERT_TRUE(Open(u"Bye", true, false));
    PopupMessageBoxAbort();
    // Aborting skips the answered state and goes straight to closed, so a single Close is enough
    // to get the result.
    EXPECT_EQ(GetPopupMessageBoxState().iState, POPUP_CLOSED);
    EXPECT_EQ(PopupMessageBoxClose(), POPUP_RESULT_CANCEL);
    EXPECT_EQ(s_iCallbacks, 0);
    EXPECT_FALSE(PopupMessageBoxActive());
}

TEST_F(PopupMessageBoxTest, AMissingButtonImageFailsTheRequestAndLeavesNothingBehind)
{
    // The Ok image is still there, so the request can fail with part of its work done.
    std::filesystem::remove(m_dir.Path() / "Data/Message Box/Cancel.dvg");
    EXPECT_FALSE(Open(u"Broken", true, true));
    EXPECT_FALSE(PopupMessageBoxActive());
    // Every slot is checked, not just those the box would name, so any button left by the failed
    // request is found. The image count does the same for loaded images.
    for (INT32 i = 0; i < MAX_BUTTONS; ++i)
        EXPECT_EQ(GetButton(i), nullptr) << i;
    EXPECT_EQ(GetButtonImageCount(), 0);
    // The next box can be made once the file is back.
    std::vector<DvciFrameSource> states(5, fixtures::SolidFrame(BUTTON_W, BUTTON_H, 23));
    fixtures::WriteImageFile(m_dir, "Data/Message Box/Cancel.dvg",
                             WriteDvciFrames(fixtures::TestPalette(), states));
    // A new box succeeds only if the failed one neither counts as open nor blocks the image from
    // being loaded again. TearDown takes this one down.
    EXPECT_TRUE(Open(u"Fixed", true, true));
}
