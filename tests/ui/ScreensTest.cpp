// Screen requests, the mouse cursor with its animation on the fake clock,
// the item carried on the cursor and the requests passed to the current
// screen, with the 3D layer's cursor routines recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "platform/StackQueue.h"
#include "ui/Screens.h"

namespace
{
// Runs the cursor and screen-change routines against a ScreenDevice that draws nothing and notes
// each call as text in s_device, so a test compares both the calls and their order. The fixture
// swaps the game's global state for a small known one: the main game screen current, no request,
// an empty screen stack and four blank item records. TearDown puts the old state back. Asking for
// the cursor already in use makes no device call, so tests often put another cursor number in
// place first.
constexpr UINT16 SHEET_FRAMES = 38;
// An index into the four records SetUp installs, so it must stay below 4. Its record is
// value-initialised, and the tests expect the 50-wide Dagger picture for it.
constexpr INT32 CARRIED_ITEM = 2;

// Kept at file scope because the device callbacks capture nothing. It outlives a single test, so
// SetUp clears it.
std::vector<std::string> s_device;
// Each frame's width tells which frame the device was given.
std::string FrameName(VideoObject* pObject, UINT16 usFrame)
{
    // Zeroed first: a lookup that writes nothing gives the name "0", which no picture made here
    // has (they are 1 to 38 and 50 wide).
    ImageFrame frame{};
    GetVideoObjectFrameInfo(pObject, &frame, usFrame);
    return std::to_string(frame.usWidth);
}

// The callbacks that return a result report success, so the tests follow the path of a working
// device.
ScreenDevice RecordingDevice()
{
    ScreenDevice device;
    device.SetMouseCursorFromVideoObject = [](VideoObject* p, UINT16 f, INT32 hx, INT32 hy)
    {
        s_device.push_back("picture " + FrameName(p, f) + " at " + std::to_string(hx) + "," +
                           std::to_string(hy));
        return true;
    };
    device.BlitImageToCursor = [](VideoObject* p, UINT16 f, INT32 x, INT32 y)
    {
        s_device.push_back("over " + FrameName(p, f) + " at " + std::to_string(x) + "," +
                           std::to_string(y));
        return true;
    };
    device.RefreshMouseCursor = [] { s_device.push_back("refresh"); };
    device.SetMouseCursorSize = [](INT32 w, INT32 h)
    {
        s_device.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
        return true;
    };
    // The texture pointer is neither noted nor read, which is why GiveTexture can pass the address
    // of a plain int.
    device.SetCursorTexture = [](dvTextureAnim*) { s_device.push_back("texture"); };
    device.RestartTextureAnim = [](dvTextureAnim*, INT32 iFrame)
    { s_device.push_back("restart " + std::to_string(iFrame)); };
    device.MoveMouseCursor = [](INT32 hx, INT32 hy)
    { s_device.push_back("hot " + std::to_string(hx) + "," + std::to_string(hy)); };
    return device;
}

class ScreensTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        s_device.clear();
        SetScreenDevice(RecordingDevice());
        // Sheet frame f is 1 + f wide: the picture's width names the frame.
        std::vector<DvciFrameSource> frames;
        for (UINT16 f = 0; f < SHEET_FRAMES; ++f)
            frames.push_back(fixtures::SolidFrame(static_cast<UINT16>(1 + f), 2, 3));
        fixtures::WriteImageFile(m_dir, "Data/Cursors/2D-Cursors.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(), frames));
        // 50 lies outside the sheet's widths of 1 to 38, so the item's picture cannot be taken for
        // a cursor frame.
        fixtures::WriteImageFile(
            m_dir, "Data/Items/Dagger.dvg",
            WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(50, 2, 3)}));

        m_savedCurrent = gCurrentScreen;
        m_savedNext = gNextScreen;
        m_savedStack = gScreenStack;
        m_fSavedExit = gfExitCurrentScreen;
        m_pSavedItems = gpItemDB;
        m_uiSavedItemCount = gXStatus.uiItemsInDatabase;
        m_savedCursor = gXStatus.iCurrentCursor;
        // The old stack is already held in m_savedStack. This one belongs to the test, and
        // TearDown frees it.
        gScreenStack = CreateStack(4, sizeof(ScreenRecord));
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        gNextScreen.iScreenId = NO_SCREEN;
        gfExitCurrentScreen = false;
        // gpItemDB only borrows this vector's storage, so m_items must not be resized during a
        // test. The item count and the cursor cache use the same 4.
        m_items.assign(4, ItemDBRecord{});
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = 4;
        ItemCursorCacheCreate(4);
        gXStatus.iCurrentCursor = NORMAL_CURSOR;
        ClearPCItemRecord(&gStatus.CursorItem);
        gStatus.fItemInCursor = 0;
        ResetCursorTable();
    }
    // The test's stack has to be freed before the saved pointer overwrites gScreenStack, or it
    // would leak. The cursor cache goes while gpItemDB and the item count are still the test's
    // own.
    void TearDown() override
    {
        ResetCursorTable();
        ItemCursorCacheDestroy();
        FreeMemoryIfSet(gScreenStack);
        gScreenStack = m_savedStack;
        gCurrentScreen = m_savedCurrent;
        gNextScreen = m_savedNext;
        gfExitCurrentScreen = m_fSavedExit;
        gpItemDB = m_pSavedItems;
        gXStatus.uiItemsInDatabase = m_uiSavedItemCount;
        gXStatus.iCurrentCursor = m_savedCursor;
        ClearPCItemRecord(&gStatus.CursorItem);
        gStatus.fItemInCursor = 0;
        SetScreenDevice(ScreenDevice{});
        UiTest::TearDown();
    }
    // Writes the two fields directly instead of calling SetItemCursor, so carrying an item leaves
    // s_device empty and the current cursor unchanged.
    void Carry(INT32 iItem)
    {
        gStatus.CursorItem.iItemNo = iItem;
        gStatus.fItemInCursor = 1;
    }
    // Gives a cursor a texture, as the main game screen does when it loads.
    void GiveTexture(INT32 iCursor)
    {
        // This changes the live table, which TearDown resets before the fixture holding
        // m_textureStandIn is destroyed.
        CursorTableEntry& entry = CursorTable(iCursor);
        entry.pTexture = reinterpret_cast<dvTextureAnim*>(&m_textureStandIn);
        entry.usWidth = 32;
        entry.usHeight = 24;
        entry.usHotX = 3;
        entry.usHotY = 4;
    }

    int m_textureStandIn = 0;
    std::vector<ItemDBRecord> m_items;
    ScreenRecord m_savedCurrent{};
    ScreenRecord m_savedNext{};
    ElementStack m_savedStack = nullptr;
    bool m_fSavedExit = false;
    ItemDBRecord* m_pSavedItems = nullptr;
    UINT32 m_uiSavedItemCount = 0;
    INT32 m_savedCursor = NORMAL_CURSOR;
};
} // namespace

TEST_F(ScreensTest, ALaterScreenRequestReplacesAnEarlierOneAndTheExitFlagCountsAsPending)
{
    EXPECT_FALSE(ScreenChangePending());
    SetPendingScreen(OPTIONS_SCREEN);
    SetPendingScreen(JOURNAL_SCREEN);
    EXPECT_TRUE(ScreenChangePending());
    EXPECT_EQ(GetPendingScreen(), JOURNAL_SCREEN);
    // Taking the request away by hand shows that the exit flag below is enough on its own.
    gNextScreen.iScreenId = NO_SCREEN;
    EXPECT_FALSE(ScreenChangePending());
    FlagScreenExit();
    EXPECT_TRUE(gfExitCurrentScreen);
    EXPECT_TRUE(ScreenChangePending());
}

TEST_F(ScreensTest, WithNothingRequestedThePendingScreenIsTheSuspendedOneElseNone)
{
    EXPECT_EQ(GetPendingScreen(), NO_SCREEN);
    ScreenRecord suspended{};
    suspended.iScreenId = MAIN_GAME_SCREEN;
    ASSERT_NE(Push(gScreenStack, &suspended), nullptr);
    // The current screen is moved off the main game screen so that the expected answer can only
    // come from the stack.
    gCurrentScreen.iScreenId = OPTIONS_SCREEN;
    EXPECT_EQ(GetPendingScreen(), MAIN_GAME_SCREEN);
    SetPendingScreen(JOURNAL_SCREEN);
    EXPECT_EQ(GetPendingScreen(), JOURNAL_SCREEN);
}

TEST_F(ScreensTest, AnAnimatedCursorStepsEvery250MsAndWraps)
{
    GiveTexture(5); // four frames
    SetCurrentCursor(5);
    EXPECT_EQ(gXStatus.iCurrentCursor, 5);
    EXPECT_EQ(s_device,
              (std::vector<std::string>{"size 32x24", "texture", "restart 0", "hot 3,4"}));
    s_device.clear();
    // 240 ms is short of the 250 ms period. The loop's first pass adds the missing 10, later
    // passes a full 250.
    Advance(240);
    UpdateCursorAnimation();
    EXPECT_TRUE(s_device.empty());
    std::vector<std::string> restarts;
    for (int i = 0; i < 4; ++i)
    {
        Advance(i == 0 ? 10 : 250);
        UpdateCursorAnimation();
        UpdateCursorAnimation(); // not due again yet
    }
    // Keeps only the lines beginning with "restart". Eight updates must give four of them, one per
    // period.
    for (const std::string& call : s_device)
        if (call.rfind("restart", 0) == 0)
            restarts.push_back(call);
    EXPECT_EQ(restarts,
              (std::vector<std::string>{"restart 1", "restart 2", "restart 3", "restart 0"}));
    // The same cursor again changes nothing.
    s_device.clear();
    SetCurrentCursor(5);
    EXPECT_TRUE(s_device.empty());
}

TEST_F(ScreensTest, ACursorWithoutItsTextureIsTakenButShowsNothing)
{
    SetCurrentCursor(TEXT_CURSOR);
    EXPECT_EQ(gXStatus.iCurrentCursor, GetTextCursor());
    EXPECT_TRUE(s_device.empty());
    // A still cursor is never due.
    GiveTexture(TEXT_CURSOR);
    // TEXT_CURSOR is already current from the first call, so asking again would be ignored. Going
    // through cursor 1 gets it applied with its new texture.
    SetCurrentCursor(1);
    SetCurrentCursor(TEXT_CURSOR);
    s_device.clear();
    Advance(1000);
    UpdateCursorAnimation();
    EXPECT_TRUE(s_device.empty());
}

TEST_F(ScreensTest, TheNormalStateShowsTheCarriedItemOnlyOnTheItemScreens)
{
    Carry(CARRIED_ITEM);
    // SetUp leaves the normal pointer current, so another cursor takes its place first; otherwise
    // the request would draw nothing.
    gXStatus.iCurrentCursor = 3;
    gCurrentScreen.iScreenId = OPTIONS_SCREEN;
    SetCurrentCursor(NORMAL_CURSOR);
    // Width 1 is sheet frame 0, the plain pointer. The carried item is not drawn on the options
    // screen.
    EXPECT_EQ(s_device, (std::vector<std::string>{"picture 1 at 0,0"}));
    EXPECT_EQ(gXStatus.iCurrentCursor, NORMAL_CURSOR);

    // On both screens a request for NORMAL_CURSOR ends as ITEM_CURSOR, because an item is carried.
    for (INT32 iScreen : {MAIN_GAME_SCREEN, REVIEW_CHARACTER_SCREEN})
    {
        s_device.clear();
        gXStatus.iCurrentCursor = 3;
        gCurrentScreen.iScreenId = iScreen;
        SetCurrentCursor(NORMAL_CURSOR);
        // The item (Dagger, 50 wide) with the normal pointer over it.
        EXPECT_EQ(s_device,
                  (std::vector<std::string>{"picture 50 at 0,0", "over 1 at 0,0", "refresh"}))
            << iScreen;
        EXPECT_EQ(gXStatus.iCurrentCursor, ITEM_CURSOR);
    }
    // Restoring repaints the item cursor even while it is in use.
    s_device.clear();
    RestoreCursor();
    EXPECT_EQ(s_device.size(), 3u);
}

TEST_F(ScreensTest, TheItemCursorDrawsTheOverlayAndClearingItGoesBackToThePointer)
{
    SetItemCursor(0);
    EXPECT_TRUE(s_device.empty()); // nothing carried
    // fItemInCursor is still 0 here, so the 1 expected below must come from SetItemCursor.
    gStatus.CursorItem.iItemNo = CARRIED_ITEM;
    // Overlay 16 shows up as the 38-wide picture, sheet frame 37. That is the last of
    // SHEET_FRAMES, so a shorter sheet would lack it.
    SetItemCursor(16);
    EXPECT_EQ(gStatus.fItemInCursor, 1);
    EXPECT_EQ(s_device,
              (std::vector<std::string>{"picture 50 at 0,0", "over 38 at 0,0", "refresh"}));
    EXPECT_EQ(gXStatus.iCurrentCursor, ITEM_CURSOR);
    s_device.clear();
    ClearItemCursor();
    const INT32 iCarried = gStatus.CursorItem.iItemNo;
    EXPECT_EQ(iCarried, BAD_INDEX);
    EXPECT_EQ(gStatus.fItemInCursor, 0);
    EXPECT_EQ(s_device, (std::vector<std::string>{"picture 1 at 0,0"}));
    EXPECT_EQ(gXStatus.iCurrentCursor, NORMAL_CURSOR);
    // With the pointer already in use no cursor changes.
    s_device.clear();
    ClearItemCursor();
    EXPECT_TRUE(s_device.empty());
}

TEST_F(ScreensTest, ApplyingTheNormalPointerIsABrokenInvariant)
{
    // SetCurrentCursor shows the normal pointer as a picture, so ApplyCursor must not be reached
    // with it. The failed assertion arrives as an exception the test can catch.
    gXStatus.iCurrentCursor = NORMAL_CURSOR;
    EXPECT_THROW(ApplyCursor(), fixtures::AssertionFailure);
}

TEST_F(ScreensTest, CharacterRedrawsAndMessagesGoToTheCurrentScreenOnly)
{
    struct Case
    {
        INT32 iScreen;
        std::vector<std::string> routines;
    };
    // The routines are compared in call order, redraw first. An empty list means the screen is
    // passed neither call.
    const Case cases[] = {
        {MAIN_GAME_SCREEN, {"MainScreen.MGSSetDirty", "MainScreen.MGSMessageDialog"}},
        {REVIEW_CHARACTER_SCREEN, {"FrontEnd.RCSSetDirty", "FrontEnd.RCSShowMessage"}},
        {OPTIONS_SCREEN, {}},
    };
    for (const Case& c : cases)
    {
        m_fakes.log.Clear();
        gCurrentScreen.iScreenId = c.iScreen;
        FlagCharDisplayDirty(3);
        ShowScreenMessage(u"Hello");
        EXPECT_EQ(m_fakes.log.Routines(), c.routines) << c.iScreen;
    }
    m_fakes.log.Clear();
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    FlagCharDisplayDirty(3);
    // Character 3 reaches the main screen as a mask: 1 << 3 = 8.
    EXPECT_EQ(m_fakes.log.Arguments("MainScreen.MGSSetDirty"), (std::vector<std::string>{"8"}));
    gCurrentScreen.iScreenId = REVIEW_CHARACTER_SCREEN;
    FlagCharDisplayDirty(3);
    // The review screen gets 256 for the same character, so the two screens' dirty values are not
    // interchangeable.
    EXPECT_EQ(m_fakes.log.Arguments("FrontEnd.RCSSetDirty"), (std::vector<std::string>{"256"}));
}

TEST_F(ScreensTest, APartyMembersTextColourFollowsThePortraitByte)
{
    // Indexed by the portrait byte, 0 to 7: byte 0 gives colour 7, byte 3 gives 2.
    const UINT32 expected[] = {7, 4, 6, 2, 5, 8, 9, 3};
    for (UINT8 i = 0; i < 8; ++i)
        EXPECT_EQ(PortraitTextColour(i), expected[i]) << int(i);
}
