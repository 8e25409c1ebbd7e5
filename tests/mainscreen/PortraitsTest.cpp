// The portraits: where a slot's portrait lies in each layout, the heights
// of its three bars (a maximum of 0 included), and choosing the selected
// character by a click on the portrait or by its key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPortraits.h"
#include "platform/Input.h"
#include "ui/RegionManager.h"

namespace
{
using mstest::MainScreenTest;

// A packed field by value (the test macros bind references).
template <typename T> T Copy(T value)
{
    return value;
}

// Three living members in the first slots and nobody selected, so slot 5 can stand for an empty
// one. Input is not simulated through the window: the tests fetch a region by number and call its
// callback with an event of their own. Each slot owns a run of six region numbers, of which 34, 36
// and 38 plus six times the slot are used here.
class Portraits : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        for (INT32 s = 0; s < 3; ++s)
        {
            PartyXChar(s)->fOccupied = 1;
            PCRecord* pPC = PartyPC(s);
            pPC->uiHPMax = pPC->uiHP = 20;
            pPC->uiStaminaMax = pPC->uiStamina = 30;
            pPC->uiWorstCondition = 0;
        }
        gStatus.iSelectedCharacter = -1;
        gXStatus = {};
        gMGSModes = {};
        gpMGSV->iOpenSubmenu = -1;
        gpMGSV->iVitalsPopup = gpMGSV->iActionPanelSlot = NO_SLOT;
        gpMGSV->uiLayout = LAYOUT_PORTRAITS;
        // Forgets the bar heights of an earlier test; the bars are worked out again by the next
        // update.
        MGSResetPortraitBars();
        // Has to run before any test calls a region's callback, since the tests call it straight
        // through the pointer.
        MGSInstallPortraitCallbacks();
    }
    void TearDown() override
    {
        FreeStatusChars(&gStatus);
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    // A full click is a press and a release on the same region, sent one after the other without a
    // pause.
    void Click(INT32 iSlot)
    {
        ScreenRegion* pRegion = GetRegion(static_cast<UINT32>(36 + 6 * iSlot));
        InputEvent event{};
        event.usType = LEFT_BUTTON_DOWN;
        pRegion->callback(&event, pRegion);
        event.usType = LEFT_BUTTON_UP;
        pRegion->callback(&event, pRegion);
    }
    size_t Quotes() const { return m_fakes.log.Count("Conversation.PlayPCQuote"); }
};

// A bar is 45 x value / maximum, rounded down and held between 1 and 45: 10 of 20 gives 22, 1 of
// 200 would give 0 and is raised to 1. A value of exactly 0 gives an empty bar. The maxima differ
// at 0: a spell maximum of 0 means no bar, a stamina maximum of 0 still shows one pixel. Zero hit
// points empty all three bars, whatever the other values.
TEST_F(Portraits, BarsScaleToFortyFivePixelsAndNeverDivideByZero)
{
    struct Case
    {
        UINT32 uiHP, uiHPMax;
        INT32 iStamina;
        UINT32 uiStaminaMax;
        INT32 iSP, iSPMax;
        INT32 iHealth, iStaminaBar, iMana;
    };
    const Case cases[] = {
        {1, 200, 30, 30, 0, 0, 1, 45, 0},   // one hit point shows one pixel; no spell bar
        {0, 20, 30, 30, 5, 10, 0, 0, 0},    // no hit points: every bar empty
        {10, 20, -4, 30, -2, 10, 22, 1, 1}, // below zero still shows one pixel
        {10, 20, 5, 0, 5, 10, 22, 1, 22},   // a stamina maximum of 0
        {30, 20, 0, 30, 10, 10, 45, 0, 45}, // above the maximum fills the bar
    };
    for (const Case& c : cases)
    {
        PCRecord* pPC = PartyPC(0);
        pPC->uiHP = c.uiHP;
        pPC->uiHPMax = c.uiHPMax;
        // The record's field is unsigned, so -4 is stored as a huge number; the expected single
        // pixel shows that it is read back as signed and not taken for a full bar.
        pPC->uiStamina = static_cast<UINT32>(c.iStamina);
        pPC->uiStaminaMax = c.uiStaminaMax;
        pPC->iSPMax[2] = c.iSPMax;
        pPC->iSPLeft[2] = c.iSP;
        MGSUpdatePortraitBars();
        const PortraitBars& bars = MGSPortraitBarState(0);
        EXPECT_EQ(bars.iHealthBar, c.iHealth) << c.uiHP << "/" << c.uiHPMax;
        EXPECT_EQ(bars.iStaminaBar, c.iStaminaBar) << c.iStamina << "/" << c.uiStaminaMax;
        EXPECT_EQ(bars.iManaBar, c.iMana) << c.iSP << "/" << c.iSPMax;
    }
}

// The first update after the reset marks the bars as changed even though no value has moved.
TEST_F(Portraits, AChangedBarAsksForABarsOnlyRedraw)
{
    MGSUpdatePortraitBars();
    EXPECT_TRUE(MGSPortraitBarsDirty(0));
    // Cleared so that the bit tested below can only come from the second update, in which slot 1
    // falls from 45 pixels to 22.
    gpMGSV->uiDirtyBits = 0;
    PartyPC(1)->uiHP = 10;
    MGSUpdatePortraitBars();
    EXPECT_TRUE(MGSPortraitBarsDirty(1));
    EXPECT_NE(gpMGSV->uiDirtyBits & DIRTY_CONTROLS, 0u);
    EXPECT_FALSE(MGSPortraitBarsDirty(5)) << "an empty slot has no bars";
}

// Even slots stand at x 0 and odd ones at 512, with rows 85 pixels apart from 18 down: slot 7 is
// in the fourth row, 18 + 3 x 85 = 273. In the wide layouts a portrait moves outwards by 105
// pixels, to -105 on the left and 617 on the right.
TEST_F(Portraits, EachSlotLiesInItsColumnAndTucksInInTheWideLayouts)
{
    struct Case
    {
        UINT32 uiLayout;
        INT32 iSlot;
        PortraitGeometry g;
    };
    const Case cases[] = {
        {LAYOUT_PORTRAITS, 0, {0, 18, 2, 105, 1, 0}},
        {LAYOUT_PORTRAITS, 7, {512, 273, 619, 512, 14, 512}},
        {LAYOUT_SLIDING, 0, {-105, 18, -1, 0, 0, 0}},
        {LAYOUT_BARE, 3, {617, 103, -1, 617, 7, 617}},
    };
    for (const Case& c : cases)
    {
        gpMGSV->uiLayout = c.uiLayout;
        const PortraitGeometry g = MGSGetPortraitGeometry(c.iSlot, true);
        EXPECT_EQ(g.x, c.g.x) << c.iSlot;
        EXPECT_EQ(g.y, c.g.y) << c.iSlot;
        EXPECT_EQ(g.iOuterX, c.g.iOuterX) << c.iSlot;
        EXPECT_EQ(g.iInnerX, c.g.iInnerX) << c.iSlot;
        EXPECT_EQ(g.iStripFrame, c.g.iStripFrame) << c.iSlot;
        EXPECT_EQ(g.iStripX, c.g.iStripX) << c.iSlot;
    }
    gpMGSV->uiLayout = LAYOUT_SLIDING;
    // The flag belongs to one slot and cancels the shift for it alone, while the layout stays the
    // same.
    gpMGSV->fPortraitSlidOut[0] = 1;
    EXPECT_EQ(MGSGetPortraitGeometry(0, true).x, 0) << "a slid-out portrait stands in place";
}

// Selecting marks the slot for redrawing, records that the player made the choice and plays one
// quote. A click on the member already selected must not play another.
TEST_F(Portraits, AClickOnAPortraitSelectsItsCharacterWhoSpeaks)
{
    Click(1);
    EXPECT_EQ(Copy(gStatus.iSelectedCharacter), 1);
    EXPECT_EQ(Quotes(), 1u);
    EXPECT_TRUE(gpMGSV->fPlayerChoseCharacter);
    EXPECT_NE(gpMGSV->uiDirtyBits & DirtySlotBit(1), 0u);

    Click(1);
    EXPECT_EQ(Quotes(), 1u) << "the selected one only turns the party";
    Click(2);
    EXPECT_EQ(Copy(gStatus.iSelectedCharacter), 2);
}

// Nobody is selected at the start, so a refused click leaves -1.
TEST_F(Portraits, ACharacterPastActingCannotBeSelected)
{
    PartyPC(2)->uiWorstCondition = 19;
    Click(2);
    EXPECT_EQ(Copy(gStatus.iSelectedCharacter), -1);
}

// The command number is the first one plus the slot. A key for an empty slot is ignored and keeps
// the earlier selection.
TEST_F(Portraits, ThePartyKeysSelectTheirSlots)
{
    MGSHandleAction(CMD_SELECT_FIRST + 2);
    EXPECT_EQ(Copy(gStatus.iSelectedCharacter), 2);
    MGSHandleAction(CMD_SELECT_FIRST + 5);
    EXPECT_EQ(Copy(gStatus.iSelectedCharacter), 2) << "slot 5 is empty";
}
// The pop-up lives only while the button is held: the press opens it if the member has a
// condition, the release closes it.
TEST_F(Portraits, AJewelOpensItsPopupOnlyWhenItShowsSomething)
{
    gpMGSV->iConditionPopup = NO_SLOT;
    ScreenRegion* pJewel = GetRegion(34 + 6 * 1);
    InputEvent event{};
    event.usType = LEFT_BUTTON_DOWN;
    pJewel->callback(&event, pJewel);
    EXPECT_EQ(gpMGSV->iConditionPopup, NO_SLOT) << "no condition, no pop-up";

    PartyPC(1)->uiWorstCondition = 4;
    pJewel->callback(&event, pJewel);
    EXPECT_EQ(gpMGSV->iConditionPopup, 1);
    event.usType = LEFT_BUTTON_UP;
    pJewel->callback(&event, pJewel);
    EXPECT_EQ(gpMGSV->iConditionPopup, NO_SLOT);
}

// A targeting mode takes the click before selection does. The member clicked is alive, so the
// choice is refused and the selection stays at slot 0.
TEST_F(Portraits, ATargetingClickOnAMemberOfTheWrongKindIsRefusedWithAQuote)
{
    gStatus.iSelectedCharacter = 0;
    SetTargetingMode(7); // a dead member is wanted
    Click(1);
    EXPECT_EQ(Copy(gStatus.iSelectedCharacter), 0) << "targeting does not select";
    const std::vector<std::string> quotes = m_fakes.log.Arguments("Conversation.PlayPCQuote");
    ASSERT_EQ(quotes.size(), 1u);
    // The trailing space belongs to the check: it keeps a longer number that begins with 53 from
    // passing.
    EXPECT_EQ(quotes[0].substr(0, 7), "ptr 53 ");
    // The mode outlives the fixture, as TearDown does not reset it, so it is put back here for the
    // tests that follow.
    SetTargetingMode(0);
}

// An open choice comes before the ordinary targeting action: the slot is handed to the scene as
// its answer, and no member reacts as if an action had been aimed at them.
TEST_F(Portraits, WhileAStorySceneWaitsForAChoiceAPortraitClickGivesItTheSlot)
{
    gStatus.iSelectedCharacter = 0;
    m_fakes.conversation.onCharacterChoiceOpen = [] { return true; };
    SetTargetingMode(1); // the scene wants a living member
    Click(2);
    const std::vector<std::string> chosen =
        m_fakes.log.Arguments("Conversation.EndCharacterChoice");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], "2");
    EXPECT_EQ(m_fakes.log.Count("Conversation.PlayPCReactionQuote"), 0u) << "no member's action";
    m_fakes.conversation.onCharacterChoiceOpen = nullptr;
    SetTargetingMode(0);
}

// The column is split by height: 5 pixels below its top is part 1 and 30 pixels below is part 2.
// Both hands are empty here, so the part is reported even without a weapon.
TEST_F(Portraits, TheWeaponColumnTellsWhichHandTheMouseIsOver)
{
    for (PCItem& item : PartyPC(0)->EquippedItem)
        ClearPCItemRecord(&item);
    ScreenRegion* pColumn = GetRegion(38 + 6 * 0);
    ASSERT_NE(pColumn->callback, nullptr);
    struct Case
    {
        INT32 dy;
        INT32 iPart;
    };
    for (const Case& c : {Case{5, 1}, Case{30, 2}})
    {
        InputEvent event{};
        event.usType = MOUSE_POS;
        // The position packs y into the upper 16 bits and x into the lower ones; y is measured
        // from the region's top edge.
        event.uiPosition = static_cast<UINT32>(pColumn->y1 + c.dy) << 16 | 10u;
        pColumn->callback(&event, pColumn);
        EXPECT_EQ(gpMGSV->iHoverWeaponPart, c.iPart) << c.dy;
    }
}
} // namespace
