// The 3D view's region and the monster-group list without a world: which
// events they take, mouse-look started and ended by the right button with
// the toggle switch off and on, and a press ignored while mouse-look runs.

#include <gtest/gtest.h>

#include "MainScreenTestSupport.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSView.h"
#include "platform/Input.h"
#include "ui/RegionManager.h"

namespace
{
using mstest::MainScreenTest;

// Starts each test with no character selected, nothing under the pointer and the toggle switch
// off, then installs the view callbacks. The tests send events to a region's callback and read the
// mouse-look state and the region's flags.
class View : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        gStatus.iSelectedCharacter = -1;
        gpMGSV->iHoverMonster = gpMGSV->iHoverItem = gpMGSV->iHoverGroup = -1;
        gConfig.fMainScreenSwitch67 = 0;
        MGSInstallViewCallbacks();
    }
    void TearDown() override
    {
        // A test that stops halfway may leave mouse-look running, and its state is global, so it
        // is ended here.
        if (fMouseLook)
            MGSStopMouseLook();
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    // Calls the callback directly, without the region manager's dispatch. Flag changes seen after
    // it are therefore the callback's own work. The result tells whether the event was taken.
    static bool Send(UINT32 uiRegion, UINT16 usType, INT32 x = 300, INT32 y = 200)
    {
        ScreenRegion* pRegion = GetRegion(uiRegion);
        InputEvent event{};
        event.usType = usType;
        event.uiPosition = MakeEventPosition(x, y);
        return pRegion->callback(&event, pRegion);
    }
};

TEST_F(View, TheRegionsOfTheViewAndTheGroupListCallTheScreen)
{
    EXPECT_EQ(GetRegion(REGION_VIEW)->callback, MGSViewCallback);
    EXPECT_EQ(GetRegion(REGION_GROUP_LIST)->callback, MGSGroupListCallback);
}

TEST_F(View, WithTheToggleOffTheRightButtonHoldsMouseLookWhileItIsDown)
{
    // The press starts mouse-look and the queuing of mouse moves together, and the release ends
    // both.
    EXPECT_TRUE(Send(REGION_VIEW, RIGHT_BUTTON_DOWN));
    EXPECT_TRUE(fMouseLook);
    EXPECT_TRUE(fQueueMouseMoves) << "mouse moves are queued to turn the party";
    EXPECT_FALSE(Send(REGION_VIEW, LEFT_BUTTON_DOWN)) << "no press while looking";
    EXPECT_TRUE(Send(REGION_VIEW, RIGHT_BUTTON_UP));
    EXPECT_FALSE(fMouseLook);
    EXPECT_FALSE(fQueueMouseMoves);
}

// Only the presses count with the switch on: the first turns mouse-look on, its release changes
// nothing, the second turns it off and its release does not bring it back.
TEST_F(View, WithTheToggleOnEachRightClickFlipsMouseLook)
{
    gConfig.fMainScreenSwitch67 = 1;
    Send(REGION_VIEW, RIGHT_BUTTON_DOWN);
    Send(REGION_VIEW, RIGHT_BUTTON_UP);
    EXPECT_TRUE(fMouseLook) << "the release keeps it";
    Send(REGION_VIEW, RIGHT_BUTTON_DOWN);
    EXPECT_FALSE(fMouseLook);
    Send(REGION_VIEW, RIGHT_BUTTON_UP);
    EXPECT_FALSE(fMouseLook);
}

TEST_F(View, ALeftClickNeedsItsPressAndOtherEventsPassThrough)
{
    ScreenRegion* pRegion = GetRegion(REGION_VIEW);
    // The press marks the region as held and the release clears the mark; both are taken, unlike
    // the wheel and the double click below.
    EXPECT_TRUE(Send(REGION_VIEW, LEFT_BUTTON_DOWN));
    EXPECT_TRUE(pRegion->flags & REGION_LEFT_HELD);
    EXPECT_TRUE(Send(REGION_VIEW, LEFT_BUTTON_UP));
    EXPECT_FALSE(pRegion->flags & REGION_LEFT_HELD);
    EXPECT_FALSE(Send(REGION_VIEW, MOUSE_WHEEL));
    EXPECT_FALSE(Send(REGION_VIEW, LEFT_BUTTON_DBL_CLK));
}

TEST_F(View, AGroupListWithoutAGroupUnderThePointerTakesEveryEvent)
{
    // With no group hovered the list still answers true for each of these events, and leaves the
    // hover fields as they were.
    for (UINT16 usType : {LEFT_BUTTON_DOWN, LEFT_BUTTON_UP, RIGHT_BUTTON_DOWN, RIGHT_BUTTON_UP,
                          MOUSE_WHEEL, LEFT_BUTTON_DBL_CLK, MOUSE_POS})
        EXPECT_TRUE(Send(REGION_GROUP_LIST, usType)) << usType;
    EXPECT_EQ(gpMGSV->iHoverGroup, -1);
    EXPECT_EQ(gpMGSV->fHoverTargetValid, 0);
}
} // namespace
