// The screen's redraw bits: a bit asks for its part of the interface, the
// pass draws it, and exactly that part's rectangle, moved by the column and
// panel offsets, is handed to the dirty cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "MainScreenTestSupport.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "render/DirtyCells.h"

namespace
{
using mstest::MainScreenTest;
using Cells = std::set<std::pair<INT32, INT32>>;

// Collects the flagged cells as column and row pairs, the same form CellsOf gives, so the two sets
// can be compared directly.
Cells DirtyCellsNow()
{
    Cells cells;
    for (INT32 r = 0; r < DIRTY_CELLS_DOWN; ++r)
        for (INT32 c = 0; c < DIRTY_CELLS_ACROSS; ++c)
            if (IsCellDirty(GetDirtyCells(), c, r))
                cells.insert({c, r});
    return cells;
}

// The cells an inclusive rectangle covers on screen.
Cells CellsOf(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom)
{
    // The edges are clamped to the screen first. A rectangle from x -104 to -1 would run from 0 to
    // -1, so it adds nothing and the set stays empty.
    Cells cells;
    for (INT32 y = std::max(iTop, 0); y <= std::min(iBottom, VIRTUAL_SCREEN_HEIGHT - 1); ++y)
        for (INT32 x = std::max(iLeft, 0); x <= std::min(iRight, VIRTUAL_SCREEN_WIDTH - 1); ++x)
            cells.insert({x / DIRTY_CELL_SIZE, y / DIRTY_CELL_SIZE});
    return cells;
}

class Interface : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before the screen's variables are used.
        if (HasFatalFailure())
            return;
        mstest::WriteSolidImages(m_dir, mstest::PortraitImages(), mstest::PORTRAIT_IMAGE_FRAMES);
        MGSVars& v = *gpMGSV;
        // With popups, submenu and modes all closed, a test draws only what its own bits ask for.
        v.iStatusPopup = v.iVitalsPopup = v.iConditionPopup = v.iEnchantmentPopup = NO_SLOT;
        v.iOpenSubmenu = -1;
        v.iActionPanelSlot = NO_SLOT;
        gXStatus.fSpellCastMode = gXStatus.fItemSelectMode = 0;
        gXStatus.fLockPickMode = gXStatus.fTrapDisarmMode = 0;
        gXStatus.fNPCInteractionMode = gXStatus.fFormationPopupMode = 0;
        gMGSModes = {};
        m_host.Fill(uitest::BACKGROUND);
        // Cleared last, so cells flagged during the set-up don't count in a test.
        ClearDirtyCells(GetDirtyCells());
    }
    static void Redraw(UINT32 uiBits)
    {
        // The bits are assigned, not added, so the pass sees exactly those the test names.
        gpMGSV->uiDirtyBits = uiBits;
        MGSRedrawDirty();
    }
};

// One redraw bit with the row of the rectangle table it should flag and the panel offset in force.
struct BitCase
{
    const char* zName;
    UINT32 uiBit;
    INT32 iRow;
    INT32 iBottomPanelOffset;
};

// The last two cases lower the panel for one row that belongs to it and one that doesn't.
const BitCase BIT_CASES[] = {
    {"roof", DIRTY_ROOF, 8, 0},
    {"radar", DIRTY_RADAR, 10, 0},
    {"formation", DIRTY_FORMATION, 14, 0},
    {"button bar", DIRTY_BUTTON_BAR, 12, 0},
    {"options button", DIRTY_OPTIONS_BUTTON, 18, 0},
    {"radar under a lowered panel", DIRTY_RADAR, 10, BOTTOM_PANEL_OFFSET},
    {"roof under a lowered panel", DIRTY_ROOF, 8, BOTTOM_PANEL_OFFSET},
};

TEST_F(Interface, EachBitHandsOnlyItsMovedRectangleToTheDirtyCells)
{
    for (const BitCase& c : BIT_CASES)
    {
        SCOPED_TRACE(c.zName);
        gpMGSV->iBottomPanelOffset = c.iBottomPanelOffset;
        // Flagged cells add up between passes, so each case starts from none.
        ClearDirtyCells(GetDirtyCells());
        Redraw(c.uiBit);
        const MGSDirtyRect r = MovedDirtyRect(c.iRow);
        EXPECT_EQ(DirtyCellsNow(), CellsOf(r.iLeft, r.iTop, r.iRight, r.iBottom));
        EXPECT_EQ(gpMGSV->uiDirtyBits, 0u);
    }
    // A panel row moved by the whole panel's height is off the screen but
    // for its first rows.
    gpMGSV->iBottomPanelOffset = BOTTOM_PANEL_OFFSET;
    EXPECT_EQ(MovedDirtyRect(10).iTop, 360 + BOTTOM_PANEL_OFFSET);
    EXPECT_EQ(MovedDirtyRect(8).iTop, 0) << "the roof is not part of the panel";
}

TEST_F(Interface, ABitForAHiddenColumnSlotLandsWhereTheColumnHasMoved)
{
    // Row 0 gets a known rectangle, left 0, top 20, right 104 and bottom 99, so the expected cells
    // can be written as plain numbers.
    MGSDirtyRects[0] = {0, 20, 104, 99, -1, 0, 0};
    gpMGSV->iPortraitColumnOffset = PORTRAIT_COLUMN_OFFSET;
    Redraw(DirtySlotBit(0));
    EXPECT_TRUE(DirtyCellsNow().empty()) << "the hidden column is left of the screen";

    // The slot's own slide is expected to cancel the column's offset, which brings the rectangle
    // back to where row 0 puts it.
    gpMGSV->iPortraitSlideOffset[0] = PORTRAIT_SLIDE_OFFSET;
    Redraw(DirtySlotBit(0));
    EXPECT_EQ(DirtyCellsNow(), CellsOf(0, 20, 104, 99));
    // The rectangle table is global, so the changed row must not reach the next test.
    ResetDirtyRects();
}

TEST_F(Interface, TheWholeScreenBitFlagsEverything)
{
    Redraw(DIRTY_ALL);
    // The whole-screen flag is kept per buffer, so the current buffer's flag is the one to check.
    EXPECT_TRUE(GetDirtyCells().afWholeScreen[GetDirtyCells().iBuffer]);
    EXPECT_EQ(gpMGSV->uiDirtyBits, 0u);
}

// (Clearing goes to the render layer's frame, which this platform lacks.)
TEST_F(Interface, AShownSectionIsDrawnAndAHiddenOneNot)
{
    gpMGSV->fShowRadar = 1;
    gpMGSV->fShowFormation = 0;
    // Both bits are asked for, so only the show flags can make the difference between the two
    // panels.
    Redraw(DIRTY_RADAR | DIRTY_FORMATION);
    EXPECT_NE(Pixel(24, 359), uitest::BACKGROUND) << "radar panel image";
    // Zero is ruled out as well, so a pixel that was merely blacked out does not pass as the panel
    // image.
    EXPECT_NE(Pixel(24, 359), 0);
    EXPECT_EQ(Pixel(513, 359), uitest::BACKGROUND) << "no formation panel";
    EXPECT_EQ(Pixel(300, 200), uitest::BACKGROUND) << "the view is left alone";
}

TEST_F(Interface, TheBottomPanelBitRedrawsEverySectionAndTheButtonBarBelowIt)
{
    gpMGSV->fShowRadar = 1;
    gpMGSV->fShowFormation = 1;
    Redraw(DIRTY_BOTTOM_PANEL);
    EXPECT_NE(Pixel(24, 359), uitest::BACKGROUND);
    EXPECT_NE(Pixel(513, 359), uitest::BACKGROUND);
    // The button bar below the panel is drawn with it and flags its pieces
    // (here the status plate) as they are drawn.
    const Cells cells = DirtyCellsNow();
    // The flagged cells are held between two bounds: at least rows 358 to 449, the panel, and at
    // most rows 358 to 479, the panel with the bar.
    const Cells panel = CellsOf(0, 358, 639, 449);
    const Cells withBar = CellsOf(0, 358, 639, 479);
    EXPECT_TRUE(std::includes(cells.begin(), cells.end(), panel.begin(), panel.end()));
    EXPECT_TRUE(std::includes(withBar.begin(), withBar.end(), cells.begin(), cells.end()));
    // Row 460 lies below the panel's last row, 449, so this cell has to come from the button bar.
    EXPECT_TRUE(cells.count({343 / DIRTY_CELL_SIZE, 460 / DIRTY_CELL_SIZE}));
}

TEST_F(Interface, BitsAreOnlyTakenWhileTheScreenIsCurrent)
{
    MGSSetDirty(DIRTY_RADAR);
    EXPECT_EQ(gpMGSV->uiDirtyBits, DIRTY_RADAR);
    gpMGSV->uiDirtyBits = 0;
    // The next id stands for any other screen; both calls below must then leave the bits at zero.
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN + 1;
    MGSSetDirty(DIRTY_RADAR);
    MGSRedrawAll();
    EXPECT_EQ(gpMGSV->uiDirtyBits, 0u);
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    MGSRedrawAll();
    EXPECT_EQ(gpMGSV->uiDirtyBits, DIRTY_ALL);
}
} // namespace
