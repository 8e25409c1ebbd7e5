// The dialog framework on the platform's buttons: a dialog's window made
// by its first update, driven by input through the real queue and closed
// with its result; dialog buttons with their sounds and the open-dialog
// level; the scroll bar over a text list; the text list's lines, filter,
// sorting and looks; the number field's typing.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Gameloop.h"
#include "platform/Button.h"
#include "platform/MouseRegion.h"
#include "ui/Screens.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/NumberEntry.h"
#include "ui/dialogs/dvButton.h"
#include "ui/dialogs/dvTextList.h"

namespace
{
using uitest::FONT_HEIGHT;
using uitest::GLYPH_WIDTH;

constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT16 OK_W = 30;
constexpr UINT16 OK_H = 16;
constexpr UINT16 TRACK_W = 16;
// The arrows are cut from the track's height: 132 - 2 x 16 = 100.
constexpr UINT16 TRACK_H = 132; // 100 pixels between the two 16-pixel arrows
constexpr UINT8 BORDER_INDEX = 20;
constexpr UINT8 BACKGROUND_INDEX = 22;
// The dialogs ask for names with backslashes, while SetUp writes the same files with forward
// slashes.
const char* const OK_FILE = "Data\\Dialogs\\popup_confirmationbuttons.dvg";
const char* const TRACK_FILE = "Data\\Dialogs\\track.dvg";

// The callbacks that fill these cannot capture a fixture, so the results are kept at file scope,
// and SetUp clears this list and both counters before each test.
std::vector<std::array<INT32, 4>> s_cleared;
int s_iClicks = 0;
int s_iCloses = 0;
bool s_fWindowAtClose = false;

void CountClick(dvButton*)
{
    ++s_iClicks;
}

// A dialog with one push button that closes it and leaves a result.
class OkDialog : public CDialog
{
  public:
    // The window is made first and the button after it. A failure of either ends creation with the
    // status that tells why.
    UINT32 Create() override
    {
        if (CDialog::Create() != DIALOG_OK)
            return uiStatus;
        if (!ok.Create(OK_FILE, 3, 0, 1, 4, 2, Clicked, nullptr, false, 127, -1))
            return uiStatus = DIALOG_NO_WINDOW;
        // The click callback is given only the button, so the dialog's address travels in the
        // button's user data.
        SetButtonUserData(ok.ButtonId(), 1, reinterpret_cast<uintptr_t>(this));
        ok.SetPosition(x + 20, y + 20);
        return DIALOG_OK;
    }
    // The base draws the window first, so the button is painted on top of it.
    void Update() override
    {
        CDialog::Update();
        ok.Draw();
    }
    static void Clicked(dvButton* pButton)
    {
        // Reads back the pointer stored by Create. It was stored as an OkDialog pointer, so the
        // cast must name the same type.
        auto* pDialog = reinterpret_cast<OkDialog*>(pButton->GetValue());
        pDialog->ubResult = 1;
        // Only marks the dialog closed. Whoever made it still has to delete it, and can read
        // ubResult until then.
        pDialog->fOpen = 0;
    }
    // A member of the derived class, so it is destroyed before the base class takes the window
    // away.
    dvButton ok;
    UINT8 ubResult = 0;
};

// Writes small one-colour images to disk, starts the mouse regions and buttons, and records every
// area the dialogs clear. TearDown undoes this in the opposite direction.
class DialogTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        s_cleared.clear();
        s_iClicks = 0;
        s_iCloses = 0;
        InitMouseRegions();
        std::vector<DvciFrameSource> border(8, fixtures::SolidFrame(4, 4, BORDER_INDEX));
        border.push_back(fixtures::SolidFrame(1, 1, 21));
        fixtures::WriteImageFile(m_dir, "Data/Dialogs/DialogBorder.DVG",
                                 WriteDvciFrames(fixtures::TestPalette(), border));
        fixtures::WriteImageFile(m_dir, "Data/Dialogs/DialogBackground.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(),
                                                 {fixtures::SolidFrame(8, 8, BACKGROUND_INDEX)}));
        std::vector<DvciFrameSource> ok(5, fixtures::SolidFrame(OK_W, OK_H, 23));
        fixtures::WriteImageFile(m_dir, "Data/Dialogs/popup_confirmationbuttons.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(), ok));
        std::vector<DvciFrameSource> track(2, fixtures::SolidFrame(TRACK_W, TRACK_H, 24));
        fixtures::WriteImageFile(m_dir, "Data/Dialogs/track.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(), track));
        // The arrows 16 x 16, every thumb frame 12 high.
        std::vector<DvciFrameSource> scroll(12, fixtures::SolidFrame(16, 16, 25));
        // Frames 4 to 7 are the thumb's. At 12 pixels high they leave 100 - 12 = 88 pixels of
        // travel in the test track.
        for (int f = 4; f < 8; ++f)
            scroll[f] = fixtures::SolidFrame(16, 12, 26);
        fixtures::WriteImageFile(m_dir, "Data/Main Interface/main_scroll.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(), scroll));
        for (const char* zName : {"Data/Message Box/GENBUTN.DVG", "Data/Message Box/GENBUTN2.DVG",
                                  "Data/Message Box/GENBUTN3.DVG", "Data/Message Box/GENBUTN4.DVG"})
            fixtures::WriteImageFile(m_dir, zName,
                                     WriteDvciFrames(fixtures::TestPalette(), border));
        ASSERT_TRUE(InitializeButtons());
        ScreenDevice device;
        device.ClearFrameBufferRect = [](INT32 x1, INT32 y1, INT32 x2, INT32 y2) {
            s_cleared.push_back({x1, y1, x2, y2});
        };
        SetScreenDevice(device);
        // Dialogs that set no font of their own take this one, as CreateDialog's do.
        SetDialogDefaults(m_iFont, 1, 255, 0);
    }
    void TearDown() override
    {
        // The count of open dialogs is global and decides whose buttons react, so a test that
        // forgets to delete a dialog fails here.
        EXPECT_EQ(GetOpenDialogCount(), 0);
        SetDialogDefaults(-1, 0, 0, 0);
        SetScreenDevice(ScreenDevice{});
        // Buttons go before the images they show and before the mouse regions, since each button
        // holds a region.
        RemoveAllButtons();
        UnloadAllButtonImages();
        ShutdownMouseRegions();
        UiTest::TearDown();
    }
    static void Key(UINT32 uiKey) { QueueInputEvent(KEY_DOWN, uiKey, 0); }
    // A click through the hooks, each step followed by the dialog's input.
    static void ClickIn(CDialog& dialog, INT32 x, INT32 y)
    {
        // Input is processed after each step, so the button sees the pointer arrive before the
        // press, and the press before the release.
        MouseTo(x, y);
        dialog.ProcessInput();
        LeftDown(x, y);
        dialog.ProcessInput();
        LeftUp(x, y);
        dialog.ProcessInput();
    }
};
} // namespace

// Each case breaks one requirement, and the status names that one. The last case has everything
// and succeeds.
TEST_F(DialogTest, CreationFailsWithTheStatusOfWhatIsMissing)
{
    struct Case
    {
        INT32 x, y, w, h, iFont;
        const char* zBackground;
        UINT32 uiStatus;
    };
    const Case cases[] = {
        {-1, 10, 100, 100, 0, DIALOG_BACKGROUND_FILE, DIALOG_NO_POSITION},
        {10, 10, -1, 100, 0, DIALOG_BACKGROUND_FILE, DIALOG_NO_SIZE},
        {10, 10, 100, 100, -1, DIALOG_BACKGROUND_FILE, DIALOG_NO_FONT},
        {10, 10, 100, 100, 0, nullptr, DIALOG_NO_BACKGROUND},
        {10, 10, 100, 100, 0, "Data\\Dialogs\\missing.dvg", DIALOG_NO_BACKGROUND},
        {10, 10, 100, 100, 0, DIALOG_BACKGROUND_FILE, DIALOG_OK},
    };
    for (const Case& c : cases)
    {
        CDialog dialog;
        // 0 in the table stands for the test font, whose number is known only at run time; -1 is
        // passed on as no font.
        dialog.iFont = c.iFont == 0 ? m_iFont : c.iFont;
        dialog.SetPosition(c.x, c.y);
        dialog.SetSize(c.w, c.h);
        dialog.SetBackground(c.zBackground, 0);
        // Creation has no call of its own here: the first Update tries it and leaves the outcome
        // in uiStatus.
        dialog.Update();
        EXPECT_EQ(dialog.uiStatus, c.uiStatus) << c.x << " " << c.w << " " << c.iFont;
        EXPECT_EQ(dialog.iWindow != -1, c.uiStatus == DIALOG_OK);
        EXPECT_EQ(dialog.fCreated, c.uiStatus == DIALOG_OK ? 1 : 0);
    }
    // Neither the failed attempts nor the successful dialog may leave a loaded image behind.
    EXPECT_EQ(GetButtonImageCount(), 0);
}

TEST_F(DialogTest, CreateDialogMakesTheTestDialogAndNothingForUnknownTypes)
{
    EXPECT_EQ(CreateDialog(2), nullptr);
    EXPECT_EQ(CreateDialog(4), nullptr);
    CDialog* pDialog = CreateDialog(0);
    ASSERT_NE(pDialog, nullptr);
    // The dialog counts as open from its construction, before it has a window.
    EXPECT_EQ(GetOpenDialogCount(), 1);
    EXPECT_EQ(std::u16string(pDialog->Title()), u"Test Dialog");
    // 320 wide on a 640-pixel screen, so the left edge is at 160.
    EXPECT_EQ(pDialog->x, 160);
    EXPECT_EQ(pDialog->w, 320);
    EXPECT_EQ(pDialog->iFont, m_iFont);
    EXPECT_EQ(pDialog->GetDialogType(), DIALOG_TYPE_BASE);
    DialogProcess(pDialog);
    ASSERT_NE(pDialog->iWindow, -1);
    EXPECT_EQ(GetButtonX(pDialog->iWindow), 160);
    EXPECT_EQ(GetButtonWidth(pDialog->iWindow), 320);
    // Drawn: the border's colour at the corner, the background inside.
    EXPECT_NE(m_host.Pixel(160, 120), uitest::BACKGROUND);
    EXPECT_NE(m_host.Pixel(300, 200), uitest::BACKGROUND);
    delete pDialog;
    // The window is itself a platform button; deleting the dialog frees its place in the button
    // table.
    EXPECT_EQ(GetButton(0), nullptr);
}

TEST_F(DialogTest, AClickThroughTheQueueClosesTheDialogWithItsResult)
{
    auto* pDialog = new OkDialog;
    pDialog->SetPosition(100, 100);
    pDialog->SetSize(200, 100);
    pDialog->SetBackground(DIALOG_BACKGROUND_FILE, 0);
    DialogSetCloseCallback(pDialog,
                           [](CDialog* p)
                           {
                               ++s_iCloses;
                               s_fWindowAtClose = p->iWindow != -1;
                           });
    DialogProcess(pDialog);
    ASSERT_TRUE(DialogIsActive(pDialog));
    // A click on the window itself does nothing.
    ClickIn(*pDialog, 250, 180);
    // The point (250, 180) is inside the window but off the button, which covers (120, 120) to
    // (150, 136).
    EXPECT_TRUE(DialogIsActive(pDialog));
    ClickIn(*pDialog, 125, 125);
    EXPECT_FALSE(DialogIsActive(pDialog));
    EXPECT_EQ(pDialog->ubResult, 1);
    // One sound each for entering, pressing and releasing; the click on the bare window added
    // none.
    EXPECT_EQ(Sounds(), (std::vector<INT32>{1, 1, 1}));
    delete pDialog;
    EXPECT_EQ(s_iCloses, 1);
    // The close callback runs before the window is removed, so it may still use it.
    EXPECT_TRUE(s_fWindowAtClose);
    // The window's area (one pixel wider and taller) is cleared.
    ASSERT_FALSE(s_cleared.empty());
    // The right and bottom edges are 100 + 200 + 1 = 301 and 100 + 100 + 1 = 201.
    EXPECT_EQ(s_cleared.back(), (std::array<INT32, 4>{100, 100, 301, 201}));
}

TEST_F(DialogTest, EscapeAndTheRightButtonReachEveryDialog)
{
    CDialog* pDialog = CreateDialog(0);
    DialogProcess(pDialog);
    RightDown(10, 10);
    // The point (10, 10) is outside the dialog. The right button is noted all the same, but does
    // not close a plain dialog.
    EXPECT_TRUE(DialogIsActive(pDialog));
    EXPECT_EQ(pDialog->fRightDown, 1);
    Key(KEY_ESCAPE);
    // Nothing else takes the queued key between these lines: DialogIsActive handles waiting input
    // itself before it answers.
    EXPECT_FALSE(DialogIsActive(pDialog));
    delete pDialog;
}

TEST_F(DialogTest, AResizedDialogClearsItsOldAreaAndResizesAtTheNextUpdate)
{
    CDialog* pDialog = CreateDialog(0);
    DialogProcess(pDialog);
    // The old area is cleared at once, as its size is about to be lost, while the window button
    // keeps its 320 pixels until the next DialogProcess.
    pDialog->SetSize(100, 50);
    ASSERT_EQ(s_cleared.size(), 1u);
    EXPECT_EQ(s_cleared[0], (std::array<INT32, 4>{160, 120, 481, 361}));
    EXPECT_EQ(GetButtonWidth(pDialog->iWindow), 320);
    DialogProcess(pDialog);
    EXPECT_EQ(GetButtonWidth(pDialog->iWindow), 100);
    EXPECT_EQ(GetButtonHeight(pDialog->iWindow), 50);
    delete pDialog;
}

TEST_F(DialogTest, TheButtonsOfACoveredDialogIgnoreTheMouseUntilTheUpperOneCloses)
{
    auto* pLower = new OkDialog;
    pLower->SetPosition(10, 10);
    pLower->SetSize(100, 100);
    pLower->SetBackground(DIALOG_BACKGROUND_FILE, 0);
    DialogProcess(pLower);
    CDialog* pUpper = CreateDialog(0);
    DialogProcess(pUpper);
    // The point is on the lower dialog's button and outside the upper one, which starts at (160,
    // 120). So the button is blocked by the open-dialog level and not by being hidden under a
    // window.
    ClickIn(*pUpper, 35, 35);
    EXPECT_TRUE(pLower->ProcessInput());
    EXPECT_FALSE(pLower->ok.IsOn());
    // A blocked button does not even make the enter sound.
    EXPECT_EQ(Sounds(), (std::vector<INT32>{0, 0, 0}));
    delete pUpper;
    // Takes the pointer off the button first, so the next click begins with a proper enter.
    MouseTo(300, 300);
    pLower->ProcessInput();
    ClickIn(*pLower, 35, 35);
    EXPECT_FALSE(pLower->ProcessInput());
    delete pLower;
}

TEST_F(DialogTest, PushToggleAndRepeatButtonsCallAndSoundAsTheyShould)
{
    dvButton push, toggle, repeat;
    ASSERT_TRUE(push.Create(OK_FILE, 3, 0, 1, 4, 2, CountClick, nullptr, false, 127, -1));
    ASSERT_TRUE(toggle.Create(OK_FILE, 3, 0, 1, 4, 2, CountClick, nullptr, true, 127, -1));
    ASSERT_TRUE(repeat.Create(OK_FILE, 3, 0, 1, 4, 2, CountClick, nullptr, false, 127, -1));
    // With this set, the repeat ticks call the click callback while the button is held.
    repeat.fAutoRepeat = 1;

    // Pressed, left and released outside: nothing but the leave sound.
    push.HandleReason(MOUSE_REASON_GAIN_MOUSE);
    // HandleReason is called directly, so this test depends on neither pointer positions nor
    // queued input.
    push.HandleReason(MOUSE_REASON_LBUTTON_DOWN);
    push.HandleReason(MOUSE_REASON_LOST_MOUSE);
    push.HandleReason(MOUSE_REASON_LBUTTON_UP);
    EXPECT_EQ(s_iClicks, 0);
    EXPECT_FALSE(push.IsOn());

    // A toggle calls at the press with its new state.
    bool fOnAtCall = false;
    // The callback cannot capture, so it reaches the local flag through a static pointer.
    static bool* s_pOn = nullptr;
    s_pOn = &fOnAtCall;
    toggle.pfnLeftClick = [](dvButton* p) { *s_pOn = p->fOn != 0; };
    // The toggle's callback was replaced above, so this call does not count in s_iClicks.
    toggle.HandleReason(MOUSE_REASON_LBUTTON_DOWN);
    EXPECT_TRUE(fOnAtCall);
    EXPECT_TRUE(toggle.IsOn());

    // Held with auto-repeat: each tick acts, the release does not.
    repeat.HandleReason(MOUSE_REASON_LBUTTON_DOWN);
    repeat.HandleReason(MOUSE_REASON_LBUTTON_REPEAT);
    repeat.HandleReason(MOUSE_REASON_LBUTTON_REPEAT);
    repeat.HandleReason(MOUSE_REASON_LBUTTON_UP);
    // Two ticks make two calls. The release adds none because the press has already acted.
    EXPECT_EQ(s_iClicks, 2);
    repeat.HandleReason(MOUSE_REASON_LBUTTON_DOWN);
    repeat.HandleReason(MOUSE_REASON_LBUTTON_UP);
    // Without a tick in between, the release acts like that of an ordinary push button and makes
    // the third call.
    EXPECT_EQ(s_iClicks, 3);
    // Sounds: one enter; presses of the push and repeat buttons (3);
    // releases: the toggle, two repeats and one click (4).
    EXPECT_EQ(Sounds(), (std::vector<INT32>{1, 3, 4}));

    // A double click calls its own callback and the release after it nothing.
    push.pfnDoubleClick = [](dvButton*) { s_iClicks += 100; };
    push.HandleReason(MOUSE_REASON_LBUTTON_DOWN);
    push.HandleReason(MOUSE_REASON_LBUTTON_UP);
    push.HandleReason(MOUSE_REASON_LBUTTON_DBL_CLK);
    push.HandleReason(MOUSE_REASON_LBUTTON_UP);
    // 3 calls so far, 1 for the ordinary click and 100 for the double click. If the last release
    // acted too, the sum would be 105.
    EXPECT_EQ(s_iClicks, 104);
}

namespace
{
// The scroll callback gets the bar and the new top line but not the list, so the list is
// remembered here.
dvTextList* s_pScrolled = nullptr;
void ScrollText(dvScrollBar*, INT32 iTop)
{
    s_pScrolled->ScrollToLine(iTop);
}
} // namespace

TEST_F(DialogTest, TheScrollBarStepsAndJumpsThroughAHundredLines)
{
    dvTextList list;
    list.SetRect(ControlRect{100, 100, 300, 100 + 8 * FONT_HEIGHT}, m_iFont, TEXTLIST_ONE_LINE);
    for (int i = 0; i < 100; ++i)
        list.AddText(nullptr, uitest::ToWide("Line " + std::to_string(i)).c_str(), 15, 15, 0);
    // The text height is a number of lines, not pixels.
    ASSERT_EQ(list.GetTextHeight(), 100);
    s_pScrolled = &list;
    dvScrollBar bar;
    ASSERT_TRUE(bar.Create(ScrollBarDesc{SCROLL_ARROW_FILE, TRACK_FILE, 1, ScrollText}));
    bar.SetPosition(310, 100, list.GetTextHeight(), 0, list.GetLineHeight(), 8 * FONT_HEIGHT);
    // The bar works out the visible lines itself: 8 line heights of room divided by one line
    // height.
    ASSERT_EQ(bar.Visible(), 8);
    // The track runs between the arrows: from 100 + 16 to 100 + 132 - 16.
    EXPECT_EQ(bar.iTrackY1, 116);
    EXPECT_EQ(bar.iTrackY2, 216);

    CDialog host;            // takes the input as a dialog does
    ClickIn(host, 318, 108); // up arrow at the top: nothing
    EXPECT_EQ(bar.iTop, 0);
    for (int i = 0; i < 3; ++i)
        ClickIn(host, 318, 100 + TRACK_H - 8);
    EXPECT_EQ(bar.iTop, 3);
    // The list has moved with the bar, so each step went through ScrollText.
    EXPECT_EQ(list.iTopItem, 3);
    ClickIn(host, 318, 108);
    EXPECT_EQ(bar.iTop, 2);
    // The very bottom of the track is the last page, its top the first.
    ClickIn(host, 318, 215);
    EXPECT_EQ(bar.iTop, 92);
    EXPECT_EQ(list.iTopItem, 92);
    EXPECT_FALSE(list.LineDown(true));
    ClickIn(host, 300 + 2, 116); // left of the track: the list, not the bar
    EXPECT_EQ(bar.iTop, 92);
    ClickIn(host, 312, 117); // one pixel into the 88 of room
    // 92 steps over 88 pixels: one pixel gives 92 / 88, which is 1 after rounding down.
    EXPECT_EQ(bar.iTop, 1);
    ClickIn(host, 312, 116);
    EXPECT_EQ(bar.iTop, 0);
    bar.Draw(false);
    EXPECT_NE(m_host.Pixel(312, 150), uitest::BACKGROUND);
}

TEST_F(DialogTest, TheThumbSitsInProportionAndAShortTrackDoesNotDivideByZero)
{
    dvScrollBar bar;
    ASSERT_TRUE(bar.Create(ScrollBarDesc{SCROLL_ARROW_FILE, TRACK_FILE, 1, nullptr}));
    // Thumb 12 high: 88 pixels of room over 12 steps.
    bar.SetPosition(0, 0, 20, 6, 10, 80);
    EXPECT_EQ(GetButtonY(bar.aiButton[dvScrollBar::THUMB]), 16 + 88 * 6 / 12);
    // All lines fit: grayed arrows, a thumb without a region at the top.
    dvScrollBar fits;
    ASSERT_TRUE(fits.Create(ScrollBarDesc{SCROLL_ARROW_FILE, TRACK_FILE, 1, nullptr}));
    // Twelve lines fit and there are only 10, so nothing can scroll and the top stays 0.
    fits.SetPosition(100, 0, 10, 0, 10, 120);
    EXPECT_FALSE(GetButton(fits.aiButton[dvScrollBar::UP_ARROW])->uiFlags & BUTTON_ENABLED);
    EXPECT_FALSE(GetButton(fits.aiButton[dvScrollBar::THUMB])->region.uiFlags &
                 MOUSE_REGION_ENABLED);
    EXPECT_EQ(fits.iTop, 0);
    // A track as short as its thumb: the track file's frame 0 is 16 x 44.
    std::vector<DvciFrameSource> shortTrack = {fixtures::SolidFrame(16, 44, 24)};
    // The two arrows take 32 of the 44 pixels and the thumb the other 12, so the thumb has no room
    // to move and a division by that room must be avoided.
    fixtures::WriteImageFile(m_dir, "Data/Dialogs/short.dvg",
                             WriteDvciFrames(fixtures::TestPalette(), shortTrack));
    dvScrollBar tight;
    ASSERT_TRUE(
        tight.Create(ScrollBarDesc{SCROLL_ARROW_FILE, "Data\\Dialogs\\short.dvg", 0, nullptr}));
    tight.SetPosition(200, 0, 50, 10, 10, 50);
    // TrackClick takes no position, so the pointer is moved onto the track beforehand.
    MouseTo(208, 30);
    tight.TrackClick();
    EXPECT_GE(tight.iTop, 0);
    // 50 lines with 5 visible make 45 the greatest top line.
    EXPECT_LE(tight.iTop, 45);
    // A bar that cannot be made leaves nothing behind.
    const INT32 iImages = GetButtonImageCount();
    dvScrollBar broken;
    // The arrow file exists and the track file does not, so images loaded on the way to the
    // failure have to be given back.
    EXPECT_FALSE(broken.Create(ScrollBarDesc{SCROLL_ARROW_FILE, "Data\\none.dvg", 1, nullptr}));
    EXPECT_EQ(GetButtonImageCount(), iImages);
}

TEST_F(DialogTest, AButtonsStatesAndHelpTextLiveInItsPlatformButton)
{
    dvButton never;
    // A button that was never created answers queries with false and 0 instead of reaching for a
    // platform button.
    EXPECT_FALSE(never.IsEnabled());
    EXPECT_EQ(never.GetWidth(), 0);
    never.SetHelpTextNumber(5);
    EXPECT_EQ(never.iHelpText, -1) << "not stored without a platform button";
    EXPECT_FALSE(never.Create("Data\\Dialogs\\none.dvg", 3, 0, 1, 4, 2, CountClick, nullptr, false,
                              127, -1));
    EXPECT_EQ(GetButtonImageCount(), 0);

    CDialog host; // first, so that the button belongs to it
    dvButton button;
    ASSERT_TRUE(button.Create(OK_FILE, 3, 0, 1, 4, 2, CountClick, nullptr, false, 127, 7));
    // A reference into the live platform button, so the checks below see every later change
    // without fetching it again.
    const MouseRegion& region = GetButton(button.ButtonId())->region;
    ASSERT_NE(region.pHelpText, nullptr);
    EXPECT_EQ(std::u16string(region.pHelpText), u"Text 7");
    button.ShowHelpText(false);
    EXPECT_EQ(region.pHelpText, nullptr);
    button.SetHelpTextNumber(9);
    // Setting a new number brings back the text that ShowHelpText(false) had removed.
    EXPECT_EQ(std::u16string(region.pHelpText), u"Text 9");

    button.SetPosition(50, 60);
    EXPECT_EQ(std::pair(button.GetX(), button.GetY()), std::pair(50, 60));
    button.Draw();
    // Drawing clears the dirty flag, so the 1 seen after SetEnabled(false) comes from that call.
    EXPECT_EQ(button.fDirty, 0);
    button.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_EQ(button.fDirty, 1);
    ClickIn(host, 60, 65);
    EXPECT_EQ(s_iClicks, 0) << "a disabled button does not act";
    button.SetEnabled(true);
    button.SetOn(true);
    EXPECT_TRUE(button.IsOn());
    button.SetOn(false);

    // Taking the region away while hovered lets it hear the leave.
    MouseTo(60, 65);
    host.ProcessInput();
    // Sound counts only grow, so the last check compares against this copy.
    const std::vector<INT32> before = Sounds();
    button.SetRegionEnabled(false);
    EXPECT_FALSE(region.uiFlags & MOUSE_REGION_ENABLED);
    EXPECT_FALSE(region.uiFlags & MOUSE_REGION_INSIDE);
    ClickIn(host, 60, 65);
    EXPECT_EQ(s_iClicks, 0);
    button.SetRegionEnabled(true);
    ClickIn(host, 60, 65);
    EXPECT_EQ(s_iClicks, 1);
    // Two more clicks followed, but the one made while the region was off entered nothing, so the
    // count rises by one only.
    EXPECT_EQ(Sounds()[0], before[0] + 1) << "entered again";
}
