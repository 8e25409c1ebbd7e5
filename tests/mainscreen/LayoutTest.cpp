// The interface layouts: which 3D viewport the open sections leave, what
// each layout opens from the configuration's panel switches, and the
// portraits sliding out of their hidden columns and back.

#include <gtest/gtest.h>

#include "MainScreenTestSupport.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"

namespace
{
using mstest::MainScreenTest;

// Puts the globals the layout code reads into one known state before each test: no panel mode on,
// portraits as the configured layout and all four panel switches on. A test then changes just the
// part it is about.
class Layout : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function only, so it has to be
        // checked here before the main screen's state is touched.
        if (HasFatalFailure())
            return;
        gXStatus.fSpellCastMode = gXStatus.fItemSelectMode = 0;
        gXStatus.fLockPickMode = gXStatus.fTrapDisarmMode = 0;
        gXStatus.fNPCInteractionMode = 0;
        gXStatus.fFormationPopupMode = 0;
        gConfig.uiCurrentLayout = LAYOUT_PORTRAITS;
        for (UINT8& fSwitch : gConfig.fPanelSwitch)
            fSwitch = 1;
        // Reset here and again in TearDown, so that section state left by one test can't decide
        // what a layout opens in the next.
        MGSResetSectionMemory();
    }
    void TearDown() override
    {
        // Spell casting is the one panel mode these tests switch on, so it is the one to switch
        // off again.
        gXStatus.fSpellCastMode = 0;
        MGSResetSectionMemory();
        MainScreenTest::TearDown();
    }
    // Writes the layout and section flags straight into the state without going through
    // MGSSetLayout. MGSGetViewportIndex can then be checked for combinations that no layout would
    // open by itself.
    static void Sections(UINT32 uiLayout, bool fMessage, bool fRadar, bool fFormation)
    {
        gpMGSV->uiLayout = uiLayout;
        gpMGSV->fShowMessageBox = fMessage;
        gpMGSV->fShowRadar = fRadar;
        gpMGSV->fShowFormation = fFormation;
    }
};

// One combination of layout, sections and panel mode, with iRow as the viewport row it must give.
struct ViewportCase
{
    const char* zName;
    UINT32 uiLayout;
    bool fMessage, fRadar, fFormation, fPanelMode;
    INT32 iRow;
};

// In the portrait layout the radar and the formation must both be open to leave row 0, and the
// message box then chooses between row 2 and row 4. A panel mode gives the same row as all three
// sections open, 2 or 1, even though every section flag is false. The bare layout stays at row 0
// throughout.
const ViewportCase VIEWPORT_CASES[] = {
    {"portraits, all three sections", LAYOUT_PORTRAITS, true, true, true, false, 2},
    {"portraits, no message box", LAYOUT_PORTRAITS, false, true, true, false, 4},
    {"portraits, no radar", LAYOUT_PORTRAITS, true, false, true, false, 0},
    {"portraits, no formation", LAYOUT_PORTRAITS, true, true, false, false, 0},
    {"sliding, all three sections", LAYOUT_SLIDING, true, true, true, false, 1},
    {"sliding, no message box", LAYOUT_SLIDING, false, true, true, false, 0},
    {"bare, all three flags", LAYOUT_BARE, true, true, true, false, 0},
    {"panel mode over a closed panel, portraits", LAYOUT_PORTRAITS, false, false, false, true, 2},
    {"panel mode over a closed panel, sliding", LAYOUT_SLIDING, false, false, false, true, 1},
    {"panel mode, bare", LAYOUT_BARE, false, false, false, true, 0},
};

TEST_F(Layout, TheViewportFollowsTheLayoutTheSectionsAndAPanelMode)
{
    for (const ViewportCase& c : VIEWPORT_CASES)
    {
        SCOPED_TRACE(c.zName);
        Sections(c.uiLayout, c.fMessage, c.fRadar, c.fFormation);
        // Written for every case, false included, so a mode set by one case doesn't carry over
        // into the next.
        gXStatus.fSpellCastMode = c.fPanelMode;
        EXPECT_EQ(MGSGetViewportIndex(), c.iRow);
    }
}

TEST_F(Layout, SettingAViewportMovesTheViewsDirtyRowAndIgnoresBadOrRepeatedRows)
{
    MGSSetViewport(3);
    EXPECT_EQ(gpMGSV->iViewport, 3);
    MGSDirtyRect& row = MGSDirtyRects[DIRTY_ROW_VIEW];
    EXPECT_EQ(row.iLeft, 128);
    EXPECT_EQ(row.iTop, 18);
    EXPECT_EQ(row.iRight, 512);
    EXPECT_EQ(row.iBottom, 279);

    row.iRight = 1; // marks the row: a repeated or bad row leaves it alone
    MGSSetViewport(3);
    // -1 and VIEWPORT_ROWS lie just outside the valid rows, which run from 0 to VIEWPORT_ROWS - 1.
    MGSSetViewport(-1);
    MGSSetViewport(VIEWPORT_ROWS);
    EXPECT_EQ(gpMGSV->iViewport, 3);
    // The marker is what shows that nothing was rewritten. After a repeated row iViewport would
    // read 3 either way, but a rewrite would have put iRight back to 512.
    EXPECT_EQ(row.iRight, 1);

    // A valid row that differs from the current one does rewrite the rectangle, so the marker
    // gives way to 617.
    MGSSetViewport(6);
    EXPECT_EQ(row.iRight, 617);
    EXPECT_EQ(row.iBottom, 416);
    // The dirty rectangles are global, so a full row is written back to keep viewport 6's
    // rectangle from staying behind for later tests.
    MGSDirtyRects[DIRTY_ROW_VIEW] = {128, 18, 511, 357, 0, 0, -1};
}

// afSwitch is copied into the configuration's panel switches by index; the fields after it are
// what MGSSetLayout must make of them.
struct LayoutCase
{
    const char* zName;
    UINT32 uiLayout;
    UINT8 afSwitch[4];
    bool fMessage, fRadar, fFormation, fPortraits;
    INT32 iViewport;
};

// In the portrait layout switch 0 decides the message box, while radar and formation open whether
// switches 1 to 3 are on or off. In the sliding layout switch 0 alone opens nothing, and {1, 1, 0,
// 0} shows that switch 1 opens the radar.
const LayoutCase LAYOUT_CASES[] = {
    {"portraits with the message box", LAYOUT_PORTRAITS, {1, 0, 0, 0}, true, true, true, true, 2},
    {"portraits without it", LAYOUT_PORTRAITS, {0, 1, 1, 1}, false, true, true, true, 4},
    {"sliding with every switch", LAYOUT_SLIDING, {0, 1, 1, 1}, true, true, true, false, 1},
    {"sliding, radar only", LAYOUT_SLIDING, {1, 1, 0, 0}, false, true, false, false, 0},
    {"sliding, no switch", LAYOUT_SLIDING, {1, 0, 0, 0}, false, false, false, false, 0},
    {"bare opens nothing", LAYOUT_BARE, {1, 1, 1, 1}, false, false, false, false, 0},
};

TEST_F(Layout, EachLayoutOpensTheSectionsItsSwitchesAskForAndMovesTheColumns)
{
    for (const LayoutCase& c : LAYOUT_CASES)
    {
        SCOPED_TRACE(c.zName);
        // Start from the other extreme every time.
        MGSSetLayout(c.uiLayout == LAYOUT_BARE ? LAYOUT_PORTRAITS : LAYOUT_BARE, true);
        // The switches change only after the starting layout is in place, so the sections checked
        // below come from the second MGSSetLayout call.
        for (int i = 0; i < 4; ++i)
            gConfig.fPanelSwitch[i] = c.afSwitch[i];
        MGSSetLayout(c.uiLayout, true);
        EXPECT_EQ(gpMGSV->uiLayout, c.uiLayout);
        // EXPECT_EQ takes its arguments by reference, and a reference can't be bound to a packed
        // field that may be misaligned, so the value is copied to a local first.
        const UINT32 uiCurrent = gConfig.uiCurrentLayout; // packed
        EXPECT_EQ(uiCurrent, c.uiLayout);
        EXPECT_EQ(gpMGSV->fShowMessageBox != 0, c.fMessage);
        EXPECT_EQ(gpMGSV->fShowRadar != 0, c.fRadar);
        EXPECT_EQ(gpMGSV->fShowFormation != 0, c.fFormation);
        EXPECT_EQ(gpMGSV->fShowPortraits != 0, c.fPortraits);
        // The columns must already be at their final offsets when the call returns: 0 for a shown
        // panel, the full offset for a hidden one.
        EXPECT_EQ(gpMGSV->iPortraitColumnOffset, c.fPortraits ? 0 : PORTRAIT_COLUMN_OFFSET);
        EXPECT_EQ(gpMGSV->iBottomPanelOffset, c.fMessage ? 0 : BOTTOM_PANEL_OFFSET);
        EXPECT_EQ(gpMGSV->iViewport, c.iViewport);
        EXPECT_EQ(gpMGSV->uiDirtyBits, DIRTY_ALL);
        // The mouse regions must agree with the section flags, or a closed section would still
        // take input and an open one would not.
        EXPECT_EQ(IsRegionSetActive(SET_RADAR), c.fRadar);
        EXPECT_EQ(IsRegionSetActive(SET_MESSAGE_BOX), c.fMessage);
        EXPECT_EQ(IsRegionSetActive(SET_FORMATION), c.fFormation);
    }
}

TEST_F(Layout, InAPanelModeTheLayoutOpensNoSectionAndTheViewportStaysAbovePanel)
{
    MGSSetLayout(LAYOUT_BARE, true);
    // Switches 1 to 3 are still on from SetUp, and in LAYOUT_CASES they open all three sections of
    // the sliding layout. The panel mode is therefore what keeps them closed here.
    gXStatus.fSpellCastMode = 1;
    MGSSetLayout(LAYOUT_SLIDING, true);
    EXPECT_FALSE(gpMGSV->fShowRadar);
    EXPECT_FALSE(gpMGSV->fShowMessageBox);
    EXPECT_FALSE(gpMGSV->fShowFormation);
    EXPECT_EQ(gpMGSV->iViewport, 1);
}

TEST_F(Layout, ClosingTheSectionsReturnsTheViewportToTheFullView)
{
    MGSSetLayout(LAYOUT_PORTRAITS, true);
    // Without this starting point the 0 expected below could simply be a viewport that never
    // moved.
    ASSERT_EQ(gpMGSV->iViewport, 2);
    // Closes the message box as well as the two sections it is named for.
    MGSCloseFormationAndRadar();
    EXPECT_FALSE(gpMGSV->fShowRadar);
    EXPECT_FALSE(gpMGSV->fShowMessageBox);
    EXPECT_FALSE(gpMGSV->fShowFormation);
    EXPECT_EQ(gpMGSV->iViewport, 0);
    EXPECT_FALSE(IsRegionSetActive(SET_RADAR));
    MGSCloseFormationAndRadar(); // nothing left to close
    EXPECT_EQ(gpMGSV->iViewport, 0);
}

// Adds to Layout what the portraits need: character records, two occupied slots, no open popup,
// submenu or action panel, and a known rectangle for every slot.
class Slide : public Layout
{
  protected:
    void SetUp() override
    {
        Layout::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        // Slots 0 and 1 are one portrait on each side, enough to check both slide directions.
        for (INT32 s = 0; s < 2; ++s)
            PartyXChar(s)->fOccupied = 1;
        gpMGSV->iStatusPopup = gpMGSV->iVitalsPopup = NO_SLOT;
        gpMGSV->iConditionPopup = gpMGSV->iEnchantmentPopup = NO_SLOT;
        gpMGSV->iOpenSubmenu = -1;
        gpMGSV->iActionPanelSlot = NO_SLOT;
        // Even slots stand on the left and odd ones on the right, 80 pixels apart from row to row.
        // Slot 5 gets left 535, top 20 + 80 * 2 = 180, right 639 and bottom 259. The fifth value
        // is -1 on the left and 1 on the right, as the two columns hide in opposite directions.
        for (INT32 s = 0; s < MGS_SLOTS; ++s)
            MGSDirtyRects[s] = {s % 2 == 0 ? 0 : 535,
                                20 + 80 * (s / 2),
                                s % 2 == 0 ? 104 : 639,
                                99 + 80 * (s / 2),
                                s % 2 == 0 ? -1 : 1,
                                0,
                                s};
    }
    void TearDown() override
    {
        FreeStatusChars(&gStatus);
        // Replaces the rectangles SetUp wrote by hand, which would otherwise outlive the fixture
        // in the global table.
        ResetDirtyRects();
        Layout::TearDown();
    }
};

TEST_F(Slide, APortraitSlidesOutOfItsHiddenColumnAndBack)
{
    MGSSetLayout(LAYOUT_SLIDING, true);
    ASSERT_EQ(gpMGSV->iPortraitColumnOffset, PORTRAIT_COLUMN_OFFSET);
    gpMGSV->iStatusPopup = 0;
    // MGSSetLayout leaves every dirty bit set, so they are cleared to show that the slide itself
    // marks the slot.
    gpMGSV->uiDirtyBits = 0;
    MGSSlidePortraitOut(0);
    EXPECT_TRUE(gpMGSV->fPortraitSlidOut[0]);
    EXPECT_EQ(gpMGSV->iPortraitSlideOffset[0], PORTRAIT_SLIDE_OFFSET);
    EXPECT_EQ(gpMGSV->iStatusPopup, NO_SLOT) << "the slot's own popup closes";
    EXPECT_NE(gpMGSV->uiDirtyBits & DirtySlotBit(0), 0u);
    EXPECT_TRUE(IsRegionSetActive(SET_FIRST_PORTRAIT + 0));

    // Slid out, the left portrait is back on screen where its column was.
    const MGSDirtyRect out = MovedDirtyRect(0);
    // These are the edges SetUp gave slot 0: the slide offset exactly cancels the hidden column's
    // offset.
    EXPECT_EQ(out.iLeft, 0);
    EXPECT_EQ(out.iRight, 104);
    // The right column slides the other way.
    MGSSlidePortraitOut(1);
    EXPECT_EQ(MovedDirtyRect(1).iLeft, 535);
    const MGSDirtyRect hidden = MovedDirtyRect(2);
    EXPECT_EQ(hidden.iRight, 104 - PORTRAIT_COLUMN_OFFSET) << "an unslid slot stays off screen";

    MGSSlidePortraitIn(0);
    EXPECT_FALSE(gpMGSV->fPortraitSlidOut[0]);
    EXPECT_EQ(gpMGSV->iPortraitSlideOffset[0], 0);
    EXPECT_FALSE(IsRegionSetActive(SET_FIRST_PORTRAIT + 0));
    EXPECT_NE(gpMGSV->uiDirtyBits & DIRTY_VIEW, 0u);
}

TEST_F(Slide, SlidingIsRefusedInThePortraitLayoutForBadSlotsAndUnderAnOpenCombatPanel)
{
    MGSSetLayout(LAYOUT_PORTRAITS, true);
    MGSSlidePortraitOut(0);
    EXPECT_FALSE(gpMGSV->fPortraitSlidOut[0]) << "the portrait layout shows every column";

    MGSSetLayout(LAYOUT_SLIDING, true);
    MGSSlidePortraitOut(-1);
    MGSSlidePortraitOut(MGS_SLOTS);
    // The open panel belongs to slot 1, so it holds back that portrait alone and slot 0 can still
    // slide out.
    gpMGSV->fActionPanelShown = 1;
    gpMGSV->iActionPanelSlot = 1;
    MGSSlidePortraitOut(1);
    EXPECT_FALSE(gpMGSV->fPortraitSlidOut[1]);
    MGSSlidePortraitOut(0);
    EXPECT_TRUE(gpMGSV->fPortraitSlidOut[0]);
    MGSSlidePortraitOut(0); // twice is once
    // The offset is set and not added to, so a second call doesn't push the portrait further.
    EXPECT_EQ(gpMGSV->iPortraitSlideOffset[0], PORTRAIT_SLIDE_OFFSET);

    // Back to the portrait layout, every slot slides in.
    MGSSetLayout(LAYOUT_PORTRAITS, true);
    EXPECT_EQ(gpMGSV->iPortraitSlideOffset[0], 0);
    EXPECT_FALSE(gpMGSV->fPortraitSlidOut[0]);
}
} // namespace
