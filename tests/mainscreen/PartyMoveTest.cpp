// The party-movement panel of a combat move and the fatigue of walking:
// what each load category costs, in and out of combat, over many frames,
// and what the panel's bar, end sprite, label and buttons show.

#include <gtest/gtest.h>

#include "MainScreenTestSupport.h"
#include "combat/Combat.h"
#include "fixtures/Fixtures.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSPartyMove.h"
#include "platform/Input.h"
#include "ui/RegionManager.h"
#include "world/PartyMovement.h"

namespace
{
using mstest::MainScreenTest;

// Drives the movement and fatigue code through its globals and reads back the party's records and
// a view of the drawn panel. The first fixture feeds walked and run distances into gpMovement,
// lets HandlePartyMovement take them, and compares the stamina lost with the distance carried
// over. The second opens the panel on its own combat state; each draw there sets the percent,
// forces a redraw and returns what was shown. Both point globals at their own members, so TearDown
// has to clear those pointers before the fixture goes.
constexpr UINT32 STAMINA = 1000;

// A packed field by value (the test macros bind references).
template <typename T> T Copy(T value)
{
    return value;
}

// Four occupied slots start with full stamina, no condition, the lightest load and nothing carried
// over, so a test has to set only the fields it is about.
class PartyFatigue : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only; without this check
        // the lines below would still run on a screen that was not set up.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        for (INT32 s = 0; s < 4; ++s)
        {
            PartyXChar(s)->fOccupied = 1;
            PartyXChar(s)->flMoveFatigue = 0.0f;
            PCRecord* pPC = PartyPC(s);
            pPC->uiHPMax = pPC->uiHP = 20;
            pPC->uiStaminaMax = pPC->uiStamina = STAMINA;
            pPC->uiWorstCondition = 0;
            pPC->uiLoadCategory = 0;
        }
        gStatus.fSearchMode = 0;
        gStatus.flWalkDistance = gStatus.flRunDistance = 0.0f;
        gXStatus.fCombatMode = 0;
        gpMovement = &m_movement;
    }
    void TearDown() override
    {
        gpMovement = nullptr;
        FreeStatusChars(&gStatus);
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    // One frame of movement. Both distances are written anew each time because the handler takes
    // them, and the result says whether the party moved at all. The null pointers decline the
    // distances the handler can hand back.
    bool Walk(float flWalked, float flRun)
    {
        m_movement.flDistanceWalked = flWalked;
        m_movement.flDistanceRun = flRun;
        return HandlePartyMovement(nullptr, nullptr);
    }
    static UINT32 Lost(INT32 iSlot) { return STAMINA - PartyPC(iSlot)->uiStamina; }
    static float Left(INT32 iSlot) { return PartyXChar(iSlot)->flMoveFatigue; }

    PartyMovement m_movement;
};

// The weighted distance is added to what the slot carried over. Only a sum above 2500 costs
// stamina, one point for each whole 2500 in it, and the rest is carried on. Load 1 in search mode,
// 2400 walked and 1000 run: (1200 + 1000) x 1.25 = 2750, so one point and 250 kept. Load 3 and
// 5000 run: 10000, so four points and nothing kept.
TEST_F(PartyFatigue, EachLoadCategoryAndModeCostsItsWeightedDistance)
{
    struct Case
    {
        UINT32 uiLoad;
        bool fCombat, fDiseased, fSearch;
        float flWalked, flRun;
        UINT32 uiLost;
        float flLeft;
    };
    const Case cases[] = {
        // Exactly 2500 costs nothing yet; the part above it is kept.
        {0, false, false, false, 0.0f, 2500.0f, 0, 2500.0f},
        {0, false, false, false, 0.0f, 2600.0f, 1, 100.0f},
        // Walking outside search mode and combat tires no one.
        {2, false, false, false, 10000.0f, 0.0f, 0, 0.0f},
        // Search mode counts half of the walk.
        {1, false, false, true, 2000.0f, 1000.0f, 0, 2500.0f},
        {1, false, false, true, 2400.0f, 1000.0f, 1, 250.0f},
        // Combat doubles the factor and counts half of the walk.
        {0, true, false, false, 1000.0f, 1000.0f, 1, 500.0f},
        // Diseased, fully loaded, in combat: 3 x 2 x 1.5 = 9.
        {4, true, true, false, 0.0f, 1000.0f, 3, 1500.0f},
        {3, false, false, false, 0.0f, 5000.0f, 4, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "load " << c.uiLoad << " combat " << c.fCombat << " run "
                                        << c.flRun << " walk " << c.flWalked);
        PCRecord* pPC = PartyPC(0);
        // The rows share slot 0 and the global modes, so stamina and carried distance start over
        // here; otherwise the remainder of one row would count in the next.
        pPC->uiStamina = STAMINA;
        pPC->uiLoadCategory = c.uiLoad;
        pPC->uiCondition[2] = c.fDiseased ? 1 : 0;
        PartyXChar(0)->flMoveFatigue = 0.0f;
        gXStatus.fCombatMode = c.fCombat ? 1 : 0;
        gStatus.fSearchMode = c.fSearch ? 1 : 0;
        EXPECT_TRUE(Walk(c.flWalked, c.flRun));
        EXPECT_EQ(Lost(0), c.uiLost);
        EXPECT_FLOAT_EQ(Left(0), c.flLeft);
    }
}

// At load 0 the carried sum is exactly 2500 after frame 25 and costs nothing; frame 26 makes it
// 2600, takes a point and keeps 100. Further points follow every 25 frames up to frame 226, nine
// in all. Loads 2 and 3 reach 37500 and 50000, 15 and 20 times the threshold, but the last one is
// met and not passed: 14 and 19. Load 1 reaches 31250, 12.5 times, hence 12.
TEST_F(PartyFatigue, HeavierLoadsTireFasterOverAWalkOfManyFrames)
{
    // Slot s carries load category s; the party runs 100 units a frame.
    for (INT32 s = 0; s < 4; ++s)
        PartyPC(s)->uiLoadCategory = static_cast<UINT32>(s);
    for (INT32 iFrame = 0; iFrame < 250; ++iFrame)
        ASSERT_TRUE(Walk(0.0f, 100.0f));
    // 25000 units weighted 1, 1.25, 1.5 and 2, one point for each 2500
    // beyond the first threshold crossed.
    EXPECT_EQ(Lost(0), 9u);
    EXPECT_EQ(Lost(1), 12u);
    EXPECT_EQ(Lost(2), 14u);
    EXPECT_EQ(Lost(3), 19u);
    EXPECT_LT(Lost(0), Lost(1));
    // The party's total counts the plain distance, 250 x 100, without any load factor.
    EXPECT_EQ(Copy(gStatus.flRunDistance), 25000.0f) << "the running total of the party";
}

// Condition 15 exempts a member while 14 does not: slot 3 pays 5000 / 2500 = 2 points. The others
// are checked by their carried distance, since Lost would report 1000 for slot 0, whose stamina is
// set to 0 by hand.
TEST_F(PartyFatigue, ExhaustedOrFallenMembersGainNothing)
{
    PartyPC(0)->uiStamina = 0;
    PartyPC(1)->uiWorstCondition = 15;
    PartyPC(2)->uiWorstCondition = 15;
    PartyPC(3)->uiWorstCondition = 14;
    EXPECT_TRUE(Walk(0.0f, 5000.0f));
    EXPECT_EQ(Left(0), 0.0f);
    EXPECT_EQ(Left(1), 0.0f);
    EXPECT_EQ(Left(2), 0.0f);
    EXPECT_EQ(Lost(3), 2u);
}

TEST_F(PartyFatigue, AnInvalidLoadCategoryIsABrokenInvariant)
{
    for (UINT32 uiCategory : {5u, 7u, 0xFFFFFFFFu})
    {
        PartyPC(2)->uiLoadCategory = uiCategory;
        // Must exist before Walk is called, so that the failed assertion arrives as an exception
        // the catch below can inspect.
        fixtures::AssertionsThrow assertions;
        try
        {
            Walk(0.0f, 5000.0f);
            // Reached only if Walk returned, that is, if the bad category raised no assertion.
            ADD_FAILURE() << "category " << uiCategory << " passed";
        }
        catch (const fixtures::AssertionFailure& failure)
        {
            EXPECT_EQ(failure.expression, "FALSE") << uiCategory;
        }
        EXPECT_EQ(Copy(PartyPC(2)->uiStamina), STAMINA);
    }
}

// Distances as small as these count as standing still: the handler returns false and nothing is
// carried over.
TEST_F(PartyFatigue, AFrameWithoutMovementTiresNoOne)
{
    EXPECT_FALSE(Walk(0.0005f, 0.001f));
    EXPECT_EQ(Left(0), 0.0f);
    EXPECT_FALSE(Walk(0.0f, 0.0f));
    // No distance is negative, so a value the handler failed to write would show. The first
    // pointer receives the walked distance, the second the run one.
    float d1 = -1.0f, d2 = -1.0f;
    m_movement.flDistanceWalked = 30.0f;
    m_movement.flDistanceRun = 40.0f;
    EXPECT_TRUE(HandlePartyMovement(&d1, &d2));
    EXPECT_EQ(d1, 30.0f);
    EXPECT_EQ(d2, 40.0f);
    EXPECT_EQ(m_movement.flDistanceRun, 0.0f) << "the distances were taken";
}

class MovementPanel : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The halted row of the slow pace takes frames 48 to 59, so 60 frames cover the rows
        // tested below.
        mstest::WriteSolidImages(m_dir, {147, 148, 149, 150}, 60);
        gpCombat = &m_combat;
        gXStatus.fCombatMode = 1;
        gpMovement = &m_movement;
        ASSERT_TRUE(MGSOpenPartyMovementPanel());
    }
    void TearDown() override
    {
        MGSClosePartyMovementPanel();
        gpMovement = nullptr;
        gpCombat = nullptr;
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    // Sets the percent directly instead of moving the party, and invalidates the panel first so
    // that a repeated draw with the same percent is a full one too.
    PartyMovePanelView Draw(INT32 iPercent)
    {
        gpMGSV->iPartyMovementPercent = iPercent;
        InvalidateMovementPanel();
        MGSDrawPartyMovementPanel();
        PartyMovePanelView view{};
        EXPECT_TRUE(MGSPartyMovePanelView(&view));
        return view;
    }
    CombatState m_combat;
    PartyMovement m_movement;
};

// The end moves linearly over 246 pixels, from 195 when full to 441 when empty: at 50 percent 441
// - 123 = 318.
TEST_F(MovementPanel, TheBarEndFollowsThePercentLeft)
{
    m_combat.uiCurrentPartyAction = PARTY_ACTION_MOVE;
    m_combat.uiCurrentPartyActionStatus = ACTION_STATUS_IN_PROGRESS;
    EXPECT_TRUE(gMGSModes.fPartyMovePanelOpen);
    EXPECT_EQ(gpMGSV->iPartyMovementPercent, 100);
    EXPECT_EQ(Draw(100).iBarX, 195);
    EXPECT_EQ(Draw(50).iBarX, 318);
    EXPECT_EQ(Draw(0).iBarX, 441);
}

// A sprite frame is a state base (0 moving, 12 halted, 24 queued) plus a pace offset (0 fast, 36
// slow), in rows of twelve. Dividing by 12 gives the row whatever the animation step: a halted
// walk is 12 + 36 = 48, row 4.
TEST_F(MovementPanel, TheLabelSaysWhatThePartyDoes)
{
    // A move under way: the finish button, the ready text only while full.
    m_combat.uiCurrentPartyAction = PARTY_ACTION_MOVE;
    m_combat.uiCurrentPartyActionStatus = ACTION_STATUS_IN_PROGRESS;
    PartyMovePanelView view = Draw(100);
    ASSERT_NE(view.wzLabel, nullptr);
    EXPECT_TRUE(view.fFinishShown);
    EXPECT_FALSE(view.fCancelShown);
    EXPECT_EQ(Draw(60).wzLabel, nullptr) << "a partly used bar shows no text";
    EXPECT_EQ(Draw(60).iSpriteFrame / 12, 3) << "a walk animates slowly (offset 36)";

    // Halted: the halted sprite row.
    HaltPartyMovement();
    view = Draw(60);
    EXPECT_NE(view.wzLabel, nullptr);
    EXPECT_EQ(view.iSpriteFrame / 12, 4) << "the halted row (base 12) of the slow pace";
    ResumePartyMovement();

    // A run queued for the next round: the cancel button, the queued row.
    m_combat.uiCurrentPartyAction = PARTY_ACTION_NONE;
    m_combat.uiNextPartyAction = PARTY_ACTION_MOVE_FAST;
    m_combat.fOrdersOpen = 1;
    view = Draw(100);
    EXPECT_TRUE(view.fCancelShown);
    EXPECT_FALSE(view.fFinishShown);
    EXPECT_EQ(view.iSpriteFrame / 12, 2) << "a queued run: base 24, the fast pace's offset 0";
}

TEST_F(MovementPanel, ButtonRegionsPassPressesToTheShownButton)
{
    m_combat.uiCurrentPartyAction = PARTY_ACTION_MOVE;
    m_combat.uiCurrentPartyActionStatus = ACTION_STATUS_IN_PROGRESS;
    Draw(100);
    ScreenRegion* pRegion = GetRegion(REGION_FINISH_MOVE);
    ASSERT_EQ(pRegion->callback, MGSMovementButtonCallback);
    InputEvent press{};
    press.usType = LEFT_BUTTON_DOWN;
    EXPECT_TRUE(pRegion->callback(&press, pRegion));
    EXPECT_TRUE(pRegion->flags & REGION_LEFT_HELD);
    InputEvent wheel{};
    wheel.usType = MOUSE_WHEEL;
    EXPECT_FALSE(pRegion->callback(&wheel, pRegion));

    // The region pointer is kept on purpose: its callback must refuse a press after closing.
    // TearDown closes the panel a second time, so closing has to tolerate a closed panel.
    MGSClosePartyMovementPanel();
    EXPECT_FALSE(gMGSModes.fPartyMovePanelOpen);
    EXPECT_FALSE(pRegion->callback(&press, pRegion)) << "a closed panel takes nothing";
    EXPECT_FALSE(IsRegionSetActive(SET_PARTY_MOVE));
}
} // namespace
