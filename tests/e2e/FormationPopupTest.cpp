// The formation section and pop-up in the running game over the demo level:
// a click on the rim opens the pop-up, members are dragged between its spots
// with the mouse, and accept, cancel and reset do what their names say.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Formation.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "mainscreen/MGSFormation.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kFormTestMembers = 3;
constexpr INT32 kFormRimX = 564;
constexpr INT32 kFormRimY = 402;
// Spots are numbered three to a quadrant, so 6 is slot 0 of quadrant 2 and 9 is slot 0 of quadrant
// 3. The first test checks that spot 6 starts empty, which the drags onto it rely on.
constexpr INT32 kFormRearSpot = 6;
constexpr INT32 kFormLeftSpot = 9;
// Inside the pop-up's inner area and on no spot.
constexpr INT32 kFormBetweenX = 260;
constexpr INT32 kFormBetweenY = 105;

constexpr auto& FormMouse = e2e::GameScreenMouse;

// Turns a member's quadrant and slot into the index that FormationSpotScreenRect and the view's
// spot arrays use: quadrant 2 with slot 1 gives 2 * 3 + 1 = 7. A negative quadrant gives -1, which
// must not be used as an array index.
INT32 SpotOfMember(const PartyFormation& formation, INT32 iSlot)
{
    const FormationSlotEntry& entry = formation.SlotEntry[iSlot];
    return entry.bQuadrant < 0 ? -1 : entry.bQuadrant * 3 + entry.bSlot;
}

// Compares the raw bytes, padding included, so two formations are equal only if the whole struct
// matches, not just the members' slots.
bool SameFormation(const PartyFormation& a, const PartyFormation& b)
{
    return std::memcmp(&a, &b, sizeof(PartyFormation)) == 0;
}

// Enters the demo level with three placed members, member 0 selected and the formation section
// shown, so each test starts with the pop-up closed. The mouse helpers run a main-loop step after
// each event, so the game handles one event before the next arrives.
class FormationPopupGame : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the session is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
                // The formation is initialised before the loop places members in it, and
                // synchronised after the loop, once all three placements are in.
                InitPartyFormation(&gStatus.Formation);
                for (INT32 s = 0; s < kFormTestMembers; ++s)
                {
                    Member(s);
                    PlaceNewMember(&gStatus.Formation, UINT32(s));
                }
                SyncRequestedFormation();
                gStatus.iSelectedCharacter = 0;
            },
            &m_fLevel, 0));
        MGSShowFormation(true);
        m_session.Steps(2);
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early; m_fLevel is still false if the level was
        // never entered, and then there is nothing to leave.
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        EXPECT_FALSE(GetFormationPopupView().fOpen) << "leaving the screen closes the pop-up";
        // The fakes are released only after the level has been left, and before the last steps and
        // the shutdown.
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        // Only recorded calls that name the formation fail the test. The rest are dropped by the
        // clear below, before the base TearDown runs.
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_EQ(call.find("Formation"), std::string::npos) << call;
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Member(INT32 iSlot)
    {
        gStatus.XChar[iSlot].iColour = iSlot;
        e2e::MakeDemoMember(iSlot);
    }

    void MoveTo(INT32 x, INT32 y)
    {
        FormMouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
    }

    void Click(INT32 x, INT32 y)
    {
        MoveTo(x, y);
        FormMouse(MSG_LBUTTONDOWN, x, y);
        m_session.Step();
        FormMouse(MSG_LBUTTONUP, x, y);
        m_session.Step();
    }

    // Clicks the middle of the rectangle, then parks the pointer at (320, 200). An empty rectangle
    // fails the assertion and nothing is clicked, but the calling test runs on, because the
    // assertion returns only from this helper.
    void Click(const ControlRect& r)
    {
        ASSERT_LT(r.x1, r.x2) << "no such control";
        Click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
        MoveTo(320, 200);
    }

    void OpenPopup()
    {
        Click(kFormRimX, kFormRimY);
        MoveTo(320, 330);
        ASSERT_TRUE(GetFormationPopupView().fOpen);
    }

    // Presses on one spot, leaves it with the button held (through a point of
    // the pop-up that is no spot) and lets go on the other.
    void Drag(INT32 iFrom, INT32 iTo)
    {
        // Both rectangles are read before the press, and an empty one ends the helper while the
        // button is still up.
        const ControlRect from = FormationSpotScreenRect(iFrom);
        const ControlRect to = FormationSpotScreenRect(iTo);
        ASSERT_LT(from.x1, from.x2);
        ASSERT_LT(to.x1, to.x2);
        const INT32 x = (from.x1 + from.x2) / 2;
        const INT32 y = (from.y1 + from.y2) / 2;
        MoveTo(x, y);
        FormMouse(MSG_LBUTTONDOWN, x, y);
        m_session.Step();
        // Leaving the spot with the button held is what starts the drag; a press and release
        // within one spot only selects the member. Without this stop, dragging a spot onto itself
        // would be a plain click.
        MoveTo(kFormBetweenX, kFormBetweenY);
        MoveTo((to.x1 + to.x2) / 2, (to.y1 + to.y2) / 2);
        FormMouse(MSG_LBUTTONUP, (to.x1 + to.x2) / 2, (to.y1 + to.y2) / 2);
        m_session.Step();
        // This also holds when nothing was picked up, so callers check the working formation to
        // learn whether the drag had an effect.
        EXPECT_EQ(GetFormationPopupView().iDragSpot, -1) << "the drop ends the drag";
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    bool m_fLevel = false;
};

TEST_F(FormationPopupGame, TheRimIsBuiltAndAClickOnItOpensThePopupOverThePausedWorld)
{
    FormationPopupView view = GetFormationPopupView();
    EXPECT_TRUE(view.fRimBuilt);
    EXPECT_TRUE(view.fConeBuilt);
    EXPECT_FALSE(view.fOpen);
    OpenPopup();
    view = GetFormationPopupView();
    EXPECT_TRUE(gXStatus.fFormationPopupMode);
    EXPECT_TRUE(gMGSModes.fWorldPaused);
    // aiSpotMember maps a spot to its member, the reverse of SpotOfMember, so going from member to
    // spot and back must give the same number.
    for (INT32 s = 0; s < kFormTestMembers; ++s)
        EXPECT_EQ(view.aiSpotMember[SpotOfMember(gStatus.Formation, s)], s) << s;
    EXPECT_TRUE(view.afSpotPressed[SpotOfMember(gStatus.Formation, 0)]) << "the selected member";
    EXPECT_EQ(view.aiSpotMember[kFormRearSpot], -1);
}

TEST_F(FormationPopupGame, AMemberDraggedToAnotherQuadrantMovesThereOnlyOnAccept)
{
    const PartyFormation before = gStatus.Formation;
    OpenPopup();
    const INT32 iFrom = SpotOfMember(gStatus.Formation, 1);
    Drag(iFrom, kFormRearSpot);
    FormationPopupView view = GetFormationPopupView();
    EXPECT_EQ(view.working.SlotEntry[1].bQuadrant, QUADRANT_REAR);
    // The drop is checked by quadrant and the spot is then computed from the working copy, so the
    // test does not depend on which slot of the rear quadrant the member gets.
    EXPECT_EQ(view.aiSpotMember[SpotOfMember(view.working, 1)], 1);
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), 1) << "the dragged member is selected";
    EXPECT_TRUE(SameFormation(gStatus.Formation, before)) << "only the working copy changed";

    Click(FormationControlScreenRect(FORMATION_CONTROL_ACCEPT));
    EXPECT_FALSE(GetFormationPopupView().fOpen);
    EXPECT_FALSE(gXStatus.fFormationPopupMode);
    EXPECT_FALSE(gMGSModes.fWorldPaused);
    EXPECT_EQ(gStatus.Formation.SlotEntry[1].bQuadrant, QUADRANT_REAR);
    EXPECT_TRUE(SameFormation(gXStatus.RequestedFormation, gStatus.Formation));
    EXPECT_EQ(e2e::Copy(gXStatus.iCurrentCursor), NORMAL_CURSOR);
    EXPECT_TRUE(GetFormationPopupView().fRimBuilt) << "the rim is rebuilt";
}

TEST_F(FormationPopupGame, CancelAfterMovesKeepsThePartysFormationAndResetUndoesThemInThePopup)
{
    const PartyFormation before = gStatus.Formation;
    OpenPopup();
    // Spots taken from the old formation still hold for the second drag, because the first one
    // moved only member 0, and into an empty spot.
    Drag(SpotOfMember(before, 0), kFormRearSpot);
    Drag(SpotOfMember(before, 2), kFormLeftSpot);
    EXPECT_FALSE(SameFormation(GetFormationPopupView().working, before));

    Click(FormationControlScreenRect(FORMATION_CONTROL_RESET));
    FormationPopupView view = GetFormationPopupView();
    EXPECT_TRUE(view.fOpen) << "reset does not close";
    EXPECT_TRUE(SameFormation(view.working, before));
    EXPECT_EQ(view.aiSpotMember[SpotOfMember(before, 2)], 2);

    // Reset has just made the working copy equal to the party's formation, so a new move is needed
    // for cancel to have something to discard.
    Drag(SpotOfMember(before, 0), kFormRearSpot);
    Click(FormationControlScreenRect(FORMATION_CONTROL_CANCEL));
    EXPECT_FALSE(GetFormationPopupView().fOpen);
    EXPECT_TRUE(SameFormation(gStatus.Formation, before));
    EXPECT_FALSE(gMGSModes.fWorldPaused);
}

TEST_F(FormationPopupGame, AMemberWhoCannotActIsNeitherPickedUpNorSwappedWith)
{
    const PartyFormation before = gStatus.Formation;
    // Zero hit points make member 2 unable to act; this is set before the pop-up opens.
    gStatus.Char[2].uiHP = 0;
    OpenPopup();
    const INT32 iFallen = SpotOfMember(before, 2);
    const INT32 iAble = SpotOfMember(before, 0);
    Drag(iFallen, kFormRearSpot);
    EXPECT_TRUE(SameFormation(GetFormationPopupView().working, before)) << "not picked up";
    Drag(iAble, iFallen);
    EXPECT_TRUE(SameFormation(GetFormationPopupView().working, before)) << "not swapped";
    // The same kind of drag between two able members must work, which shows that the refusals
    // above come from the fallen member and not from a drag that never took hold.
    Drag(iAble, SpotOfMember(before, 1));
    const FormationPopupView view = GetFormationPopupView();
    EXPECT_EQ(view.aiSpotMember[iAble], 1) << "two able members swap";
    EXPECT_EQ(view.aiSpotMember[SpotOfMember(before, 1)], 0);
    Click(FormationControlScreenRect(FORMATION_CONTROL_CANCEL));
}

TEST_F(FormationPopupGame, DroppingAMemberOnItsOwnSpotOrAClickWithoutLeavingChangesNothing)
{
    const PartyFormation before = gStatus.Formation;
    OpenPopup();
    const ControlRect r = FormationSpotScreenRect(SpotOfMember(before, 2));
    // Press and release both fall on the middle of member 2's spot; the pointer moves away only
    // after the release. SetUp selected member 0, so the pressed spot has to change from 0 to 2.
    Click(r);
    FormationPopupView view = GetFormationPopupView();
    EXPECT_EQ(view.iDragSpot, -1) << "a quick press starts no drag";
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), 2) << "the click selects the member";
    EXPECT_TRUE(view.afSpotPressed[SpotOfMember(before, 2)]);
    EXPECT_FALSE(view.afSpotPressed[SpotOfMember(before, 0)]);

    // Out of the spot with the button held and back onto it.
    const INT32 iOwn = SpotOfMember(before, 0);
    Drag(iOwn, iOwn);
    view = GetFormationPopupView();
    EXPECT_TRUE(SameFormation(view.working, before));
    EXPECT_EQ(view.aiSpotMember[iOwn], 0) << "back on its spot";
    EXPECT_EQ(e2e::Copy(gXStatus.iCurrentCursor), NORMAL_CURSOR);
    Click(FormationControlScreenRect(FORMATION_CONTROL_CANCEL));
    EXPECT_TRUE(SameFormation(gStatus.Formation, before));
}
} // namespace
