// The main game screen's buttons in the running game over the demo level:
// what each main button allows in each mode, clicks on the demo's button
// pictures doing their actions, and in a fight against a goblin the combat
// orders given through the attack submenu, the portrait's combat action
// panel and the combat control.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DemoFightSteps.h"
#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "Screenshots.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSCombatPanel.h"
#include "mainscreen/MGSLevelUp.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "ui/Screens.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/dvButton.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// Party slots of the two members the fixture creates; they also index gStatus.Char.
constexpr INT32 FIGHTER = 0;
constexpr INT32 SECOND = 1;
constexpr UINT32 DEMO_GOBLIN = 0;
// Distance along x between the camera's eye and the goblin group that StartFight creates.
constexpr float UNITS = 500.0f;

// The hooks take screen coordinates: the game's 640x480 picture lies where
// the window shows it.
constexpr auto& Mouse = e2e::GameScreenMouse;

// Each test gets its own session on the demo level with two swordsmen, sends mouse events, runs
// frames and reads the game's globals. Two kinds of combat occur: a real one from StartFight, and
// m_fakeCombat, which the mode table points gpCombat at. TearDown tells them apart by address, so
// a test that installs another CombatState of its own must remove it before it ends.
class MainButtons : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // ASSERT in the base SetUp returns from that function alone, so its outcome has to be
        // checked here before a session is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        // The callback makes the party as part of entering the level. m_fLevel is handed over by
        // address and read in TearDown, which runs even when SetUp fails and must not leave a
        // level that was not entered.
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
                Member(FIGHTER);
                Member(SECOND);
                gStatus.iSelectedCharacter = FIGHTER;
            },
            &m_fLevel, 2));
    }

    void TearDown() override
    {
        // A real fight is ended while its level is still loaded. The fake is a member of the
        // fixture and was not started by InitCombat, so its pointer is just dropped; left in
        // place, it would dangle once the fixture is destroyed.
        if (gpCombat != nullptr && gpCombat != &m_fakeCombat)
            EndCombat(true);
        if (gpCombat == &m_fakeCombat)
            gpCombat = nullptr;
        // These globals outlive the fixture, and a test that stops at an ASSERT skips its own
        // resets, so they are cleared here for the next one.
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        // The service fakes stay until the level has been left, and go before the last frames and
        // the shutdown.
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        // The buttons lead to panels and rules of later work (use item,
        // spell casting, formation popup, portraits, level-up buttons):
        // their not-built answers are expected here.
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    // A member of the party with the long sword in hand.
    static void Member(INT32 iSlot) { e2e::MakeDemoSwordsman(iSlot).uiExpGoal = 1000; }

    // Move, press and release each get a frame of their own. On return the release's frame has
    // run; effects that appear a frame later need another Step in the test.
    void Click(INT32 x, INT32 y)
    {
        Mouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
        Mouse(MSG_LBUTTONDOWN, x, y);
        m_session.Step();
        Mouse(MSG_LBUTTONUP, x, y);
        m_session.Step();
    }

    // Aims at the button's centre: at x 100 with width 18 the click lands at 109. On a null button
    // the ASSERT records the failure but ends just this helper, and the calling test goes on.
    void ClickButton(const dvButton* pButton)
    {
        ASSERT_NE(pButton, nullptr);
        Click(pButton->GetX() + pButton->GetWidth() / 2,
              pButton->GetY() + pButton->GetHeight() / 2);
    }

    // A hostile goblin before the party, and combat on.
    MonsterInfoEntry* StartFight()
    {
        // Combat starts only with the party standing on the floor.
        gfWalkMode = 1;
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        // Waits at most 300 frames for the party to stand, so a party that does not settle gives a
        // failure and not an endless loop.
        for (INT32 i = 0; i < 300 && !MovementFlag10(); ++i)
            m_session.Step();
        // ASSERT macros need a void function, so this one reports with ADD_FAILURE. Here it
        // carries on after the report; the later failures return null, which the tests assert
        // against.
        if (!MovementFlag10())
            ADD_FAILURE() << "the party does not stand";
        float eye[3] = {};
        GetWorldCameraPosition(GetWorld(), eye);
        // The group shares the eye's z and lies at height 0: for an eye at x 100, z 40 the goblin
        // is placed at (600, 0, 40).
        MonsterGroupEntry* pGroup =
            CreateGroup(DEMO_GOBLIN, 1, Vector3{eye[0] + UNITS, 0, eye[2]}, true, false, true);
        if (pGroup == nullptr)
        {
            ADD_FAILURE() << "no goblin group";
            return nullptr;
        }
        MonsterInfoEntry* pGoblin = e2e::MakeDemoGroupHostile(pGroup);
        // The goblin is made hostile, entered and counted before InitCombat is called; the count
        // of 1 matches the single monster of the group.
        MonsterEntersCombat(pGoblin);
        gXStatus.uiHostileMonsters = 1;
        gConfig.fCombatPause = 0;
        if (!InitCombat(true))
        {
            ADD_FAILURE() << "combat did not start";
            return nullptr;
        }
        // Opens order taking by hand. Without it the bar would be in the table's "not taking
        // orders" state, with all nine buttons disabled.
        gpCombat->fOrdersOpen = 1;
        return pGoblin;
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    bool m_fLevel = false;
    CombatState m_fakeCombat;
};

// Indexes follow ModeCase's order from 0: 2 is search, 3 use item, 5 defend, 6 attack, 7 combat on
// and 8 combat off.
dvButton* MainButton(INT32 i)
{
    return MGSGroupButton(MGSButtonGroup::MAIN, i);
}

// One mode of the screen and which of the nine main buttons it leaves
// enabled (journal, rest, search, use item, magic, defend, attack, combat
// on, combat off).
struct ModeCase
{
    const char* zName;
    bool fCombat;
    // The gXStatus flag that the row raises, or null for a row that needs none.
    UINT8 GameXStatus::*pMode;
    // Kept apart from pMode because this flag lives in gMGSModes, not in gXStatus.
    UINT8 fJournalReturn;
    // Matters in the combat rows alone; elsewhere gpCombat is null and the value goes unread.
    bool fOrdersOpen;
    // An empty initializer in a row means that all nine are disabled.
    bool afEnabled[MAIN_BUTTON_COUNT];
};

const ModeCase MODE_CASES[] = {
    {"exploring", false, nullptr, 0, true, {1, 1, 1, 1, 0, 0, 0, 1, 0}},
    {"in combat taking orders", true, nullptr, 0, true, {0, 0, 0, 1, 0, 1, 1, 0, 1}},
    {"in combat not taking orders", true, nullptr, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"conversation", false, &GameXStatus::fNPCInteractionMode, 0, true, {}},
    {"lock panel", false, &GameXStatus::fLockPickMode, 0, true, {}},
    {"trap panel", false, &GameXStatus::fTrapDisarmMode, 0, true, {}},
    {"formation popup", false, &GameXStatus::fFormationPopupMode, 0, true, {}},
    {"use item", false, &GameXStatus::fItemSelectMode, 0, true, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"spell casting", false, &GameXStatus::fSpellCastMode, 0, true, {}},
    {"resting", false, &GameXStatus::fResting, 0, true, {}},
    {"journal from a conversation", false, nullptr, 1, true, {}},
};

// Each row sets the globals, calls MGSRefreshButtons directly and reads the buttons. No frame is
// run in the loop, so the game does not play on with the fake combat.
TEST_F(MainButtons, EachMainButtonIsEnabledOnlyInTheModesThatAllowIt)
{
    for (const ModeCase& c : MODE_CASES)
    {
        SCOPED_TRACE(c.zName);
        m_fakeCombat = CombatState{};
        m_fakeCombat.fOrdersOpen = c.fOrdersOpen ? 1 : 0;
        gpCombat = c.fCombat ? &m_fakeCombat : nullptr;
        gXStatus.fCombatMode = c.fCombat ? 1 : 0;
        if (c.pMode != nullptr)
            gXStatus.*c.pMode = 1;
        gMGSModes.fJournalReturn = c.fJournalReturn;
        MGSRefreshButtons();
        for (INT32 i = 0; i < MAIN_BUTTON_COUNT; ++i)
        {
            ASSERT_NE(MainButton(i), nullptr) << i;
            EXPECT_EQ(MainButton(i)->IsEnabled(), c.afEnabled[i]) << "button " << i;
        }
        // The two combat toggles share a place: only one takes the mouse.
        EXPECT_NE(MGSButtonTakesInput(MainButton(7)), MGSButtonTakesInput(MainButton(8)));
        // With the check before it this fixes both toggles: out of combat button 7 takes the
        // mouse, in combat button 8. It holds in rows where both are disabled, so taking input is
        // separate from being enabled.
        EXPECT_EQ(MGSButtonTakesInput(MainButton(8)), c.fCombat);
        // The row's flag is lowered again, or it would still disable buttons in the rows that
        // follow.
        if (c.pMode != nullptr)
            gXStatus.*c.pMode = 0;
        gMGSModes.fJournalReturn = 0;
    }
    gpCombat = nullptr;
    gXStatus.fCombatMode = 0;
    MGSRefreshButtons();
}

TEST_F(MainButtons, AMemberWhoCannotActLeavesUseItemDisabled)
{
    // Exploring leaves use item enabled, so the hit points are the one thing that can disable it
    // here.
    gStatus.Char[FIGHTER].uiHP = 0;
    MGSRefreshButtons();
    EXPECT_FALSE(MainButton(3)->IsEnabled());
    gStatus.Char[FIGHTER].uiHP = 40;
    MGSRefreshButtons();
    EXPECT_TRUE(MainButton(3)->IsEnabled());
}

TEST_F(MainButtons, AClickOnTheSearchPictureTogglesSearchModeAndTheButtonFollowsIt)
{
    // The starting mode is not assumed: the first click must change it and the second must bring
    // it back.
    const UINT8 fBefore = gStatus.fSearchMode;
    ClickButton(MainButton(2));
    EXPECT_NE(gStatus.fSearchMode, fBefore);
    // The mode changes with the click itself; the button's picture is given one more frame to
    // follow.
    m_session.Step();
    EXPECT_EQ(MainButton(2)->IsOn(), gStatus.fSearchMode != 0);
    ClickButton(MainButton(2));
    EXPECT_EQ(gStatus.fSearchMode, fBefore);
}

TEST_F(MainButtons, TheRoofsLayoutButtonsSwitchTheLayoutAndExactlyTheCurrentOneIsOn)
{
    // Each pass asks for a different layout from the pass before, and ending on 0 leaves gConfig
    // with layout 0.
    for (UINT32 uiLayout : {1u, 2u, 0u})
    {
        SCOPED_TRACE(uiLayout);
        ClickButton(MGSGroupButton(MGSButtonGroup::LAYOUT, static_cast<INT32>(uiLayout)));
        m_session.Step();
        EXPECT_EQ(e2e::Copy(gConfig.uiCurrentLayout), uiLayout);
        m_session.Steps(2);
        e2e::KeepScreenshot(("MainScreen-Layout" + std::to_string(uiLayout)).c_str());
        for (INT32 i = 0; i < LAYOUT_BUTTON_COUNT; ++i)
            EXPECT_EQ(MGSGroupButton(MGSButtonGroup::LAYOUT, i)->IsOn(),
                      static_cast<UINT32>(i) == uiLayout);
    }
}

// The same arrow is clicked twice. Whichever way it walks, one of the two clicks must pass an end
// of the party, so wrapping is covered without knowing the direction.
TEST_F(MainButtons, TheScrollArrowsWalkTheAbleMembersAndWrap)
{
    gStatus.iSelectedCharacter = FIGHTER;
    ClickButton(MGSGroupButton(MGSButtonGroup::SCROLL, 0));
    m_session.Step();
    // Two members can act: either way round the arrow comes to the other.
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), SECOND);
    ClickButton(MGSGroupButton(MGSButtonGroup::SCROLL, 0));
    m_session.Step();
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), FIGHTER) << "and round again";
}

TEST_F(MainButtons, InAFightTheAttackSubmenuAndTheCombatPanelQueueOrdersAndTheControlStartsTheRound)
{
    MonsterInfoEntry* pGoblin = StartFight();
    ASSERT_NE(pGoblin, nullptr);
    m_session.Steps(2);
    ASSERT_TRUE(MGSButtonTakesInput(MainButton(6))) << "the attack button shows in combat";
    ASSERT_TRUE(MainButton(6)->IsEnabled());
    // Empties the fighter's order, so that the one found later must come from the click.
    ClearCharAction(FIGHTER);

    // The attack submenu above its button: the plain attack and the close
    // button (the member has none of the special attacks).
    ClickButton(MainButton(6));
    ASSERT_EQ(gpMGSV->iOpenSubmenu, SUBMENU_ATTACK);
    e2e::KeepScreenshot("Fight-AttackSubmenu");
    ASSERT_EQ(MGSSubmenuButtonCount(), 2);
    EXPECT_EQ(MGSSubmenuEntryKind(0), 0);
    EXPECT_FALSE(MainButton(6)->IsEnabled()) << "an open submenu holds the bar";
    // The plain attack's place, (275, 465) in the 640x480 picture. It is fixed, so it has to
    // change if the submenu moves.
    Click(261 + 5 + 9, 451 + 5 + 9);
    EXPECT_EQ(gpMGSV->iOpenSubmenu, -1) << "the click closed the submenu";
    EXPECT_EQ(CharQueuedOrder(FIGHTER), ORDER_ATTACK_CODE);

    // The portrait's side button opens the panel (its callback belongs to
    // the portraits); a click on the defend button queues defence.
    MGSOpenCombatPanel(FIGHTER);
    m_session.Step();
    ASSERT_TRUE(gpMGSV->fActionPanelShown);
    INT32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(MGSCombatPanelRect(&x1, &y1, &x2, &y2));
    EXPECT_EQ(x2 - x1, COMBAT_PANEL_WIDTH);
    e2e::KeepScreenshot("Fight-CombatPanel");
    // The expected frames lie seven apart per button: 63 for button 1, 91 for 5 and 98 for 6.
    // Added to that, 0 is the valid picture, 3 the one without a valid target and 6 the disabled
    // one.
    EXPECT_EQ(MGSCombatPanelButtonFrame(5, false), 91) << "defend: offered, valid";
    EXPECT_EQ(MGSCombatPanelButtonFrame(6, false), 98 + 3) << "protect: nobody to protect yet";
    EXPECT_FALSE(MGSCombatPanelButtonEnabled(1)) << "no special attack: not offered";
    EXPECT_EQ(MGSCombatPanelButtonFrame(1, false), 63 + 6) << "its disabled frame";
    Click(x1 + 5 + 9, y1 + 37 + 9);
    EXPECT_FALSE(gpMGSV->fActionPanelShown) << "the click closed the panel";
    // Defence has replaced the attack queued through the submenu: a member holds one order.
    EXPECT_EQ(CharQueuedOrder(FIGHTER), CHAR_ACTION_DEFEND);

    // The combat control starts the round.
    m_session.Steps(2);
    ASSERT_EQ(MGSShownCombatControl(), 0);
    dvButton* pControl = MGSGroupButton(MGSButtonGroup::COMBAT_CONTROL, 0);
    ASSERT_TRUE(pControl->IsEnabled());
    ClickButton(pControl);
    ASSERT_NE(gpCombat, nullptr);
    // Either sign will do, since the round may be running still or already be counted.
    EXPECT_TRUE(gpCombat->fRoundInProgress != 0 || gpCombat->uiRound > 0) << "the round started";
}

TEST_F(MainButtons, TheCombatPanelClosesOnItsOwnWhenTheMouseStaysAwayAndWhenTheMemberFalls)
{
    ASSERT_NE(StartFight(), nullptr);
    m_session.Steps(2);
    MGSOpenCombatPanel(FIGHTER);
    INT32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(MGSCombatPanelRect(&x1, &y1, &x2, &y2));
    Mouse(MSG_MOUSEMOVE, x1 + 40, y1 + 30);
    m_session.Steps(2);
    EXPECT_TRUE(gpMGSV->fActionPanelShown);
    // Away and back within 600 ms keeps it.
    Mouse(MSG_MOUSEMOVE, 320, 200);
    // A frame is 10 ms, so this is 200 ms away, well inside the 600.
    m_session.Steps(20);
    Mouse(MSG_MOUSEMOVE, x1 + 40, y1 + 30);
    m_session.Steps(2);
    EXPECT_TRUE(gpMGSV->fActionPanelShown);
    Mouse(MSG_MOUSEMOVE, 320, 200);
    // 800 ms away, past the limit with 200 to spare.
    m_session.Steps(80);
    EXPECT_FALSE(gpMGSV->fActionPanelShown) << "closed 600 ms after the mouse left";

    MGSOpenCombatPanel(FIGHTER);
    Mouse(MSG_MOUSEMOVE, x1 + 40, y1 + 30);
    m_session.Step();
    ASSERT_TRUE(gpMGSV->fActionPanelShown);
    // The mouse rests on the panel, so the closing that follows cannot come from the mouse having
    // left.
    gStatus.Char[FIGHTER].uiHP = 0;
    m_session.Step();
    EXPECT_FALSE(gpMGSV->fActionPanelShown) << "a member who cannot act loses the panel";
    gStatus.Char[FIGHTER].uiHP = 40;
}

TEST_F(MainButtons, TheSubmenuClosesHalfASecondAfterTheMouseLeftIt)
{
    ASSERT_NE(StartFight(), nullptr);
    m_session.Steps(2);
    ClickButton(MainButton(5));
    ASSERT_EQ(gpMGSV->iOpenSubmenu, SUBMENU_DEFEND);
    EXPECT_EQ(MGSSubmenuButtonCount(), 3) << "defend, protect and close";
    Mouse(MSG_MOUSEMOVE, 320, 200);
    // 200 ms, short of the half second; the 60 frames below bring it to 800 ms.
    m_session.Steps(20);
    EXPECT_EQ(gpMGSV->iOpenSubmenu, SUBMENU_DEFEND);
    m_session.Steps(60);
    EXPECT_EQ(gpMGSV->iOpenSubmenu, -1);
}
} // namespace

namespace
{
TEST_F(MainButtons, AMemberWithTheExperienceGetsALevelUpButtonThatOpensTheLevelUp)
{
    EXPECT_FALSE(MGSLevelUpButtonShown(FIGHTER));
    PCRecord& pc = gStatus.Char[FIGHTER];
    // Experience equal to the goal is enough, 100 of 100. The fixture's goal of 1000 kept the
    // button hidden until now.
    pc.uiExpGoal = 100;
    pc.uiExperience = 100;
    // The record is written directly, so the test raises the pending check itself and gives it
    // three frames.
    gXStatus.fLevelUpCheckPending = 1;
    m_session.Steps(3);
    ASSERT_TRUE(MGSLevelUpButtonShown(FIGHTER));
    EXPECT_FALSE(MGSLevelUpButtonShown(SECOND)) << "the other member has no experience";

    // A press released outside the button opens nothing.
    const INT32 x = 25 + 9;
    const INT32 y = 70 + 9;
    Mouse(MSG_MOUSEMOVE, x, y);
    m_session.Step();
    Mouse(MSG_LBUTTONDOWN, x, y);
    m_session.Step();
    Mouse(MSG_MOUSEMOVE, 320, 200);
    m_session.Step();
    Mouse(MSG_LBUTTONUP, 320, 200);
    m_session.Step();
    EXPECT_EQ(MGSLevelUpChar(), -1);
    EXPECT_EQ(gNextScreen.iScreenId, NO_SCREEN);

    // A click asks for the character screen in its level-up mode.
    Mouse(MSG_MOUSEMOVE, x, y);
    m_session.Step();
    Mouse(MSG_LBUTTONDOWN, x, y);
    m_session.Step();
    Mouse(MSG_LBUTTONUP, x, y);
    m_session.Step();
    EXPECT_EQ(gNextScreen.iScreenId, 3);
    EXPECT_EQ(gNextScreen.iOperation, 2);
    EXPECT_EQ(ScreenPointerFromHandle(gNextScreen.uiParam2), PartyPC(FIGHTER));
    // Withdraws the request before more frames run; the fight below needs the main screen to stay.
    gNextScreen.iScreenId = NO_SCREEN;

    // In combat the button goes.
    ASSERT_NE(StartFight(), nullptr);
    m_session.Steps(2);
    // The experience still meets the goal, so it is the combat that hides the button.
    EXPECT_FALSE(MGSLevelUpButtonShown(FIGHTER));
}

TEST_F(MainButtons, ALevelTenMemberIsToldSoInsteadOfOpeningTheCharacterScreen)
{
    PCRecord& pc = gStatus.Char[FIGHTER];
    pc.uiExpLevel = 10;
    pc.uiExpGoal = 100;
    pc.uiExperience = 100;
    gXStatus.fLevelUpCheckPending = 1;
    m_session.Steps(3);
    ASSERT_TRUE(MGSLevelUpButtonShown(FIGHTER));
    Click(25 + 9, 70 + 9);
    EXPECT_EQ(gNextScreen.iScreenId, NO_SCREEN);
    // The member is told in a message dialog, which the player closes.
    auto* pDialog = dynamic_cast<dvMessageDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    // Stands in for the player's closing click; the next frames then remove the dialog and clear
    // the pointer.
    pDialog->fMessageOpen = 0;
    m_session.Steps(2);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
}

TEST_F(MainButtons, ATuckedPortraitShowsItsWorstConditionElseItsEnchantmentOnItsConditionButton)
{
    ClickButton(MGSGroupButton(MGSButtonGroup::LAYOUT, 2));
    m_session.Steps(2);
    ASSERT_EQ(e2e::Copy(gConfig.uiCurrentLayout), 2u);
    PCRecord& pc = gStatus.Char[FIGHTER];
    pc.uiWorstCondition = 0;
    pc.uiTopEnchantment = 0;
    m_session.Step();
    EXPECT_FALSE(MGSConditionButtonShown(FIGHTER)) << "neither: hidden";
    pc.uiTopEnchantment = 5;
    m_session.Step();
    ASSERT_TRUE(MGSConditionButtonShown(FIGHTER));
    EXPECT_EQ(MGSConditionButtonKind(FIGHTER), 1);
    EXPECT_EQ(MGSConditionButtonNumber(FIGHTER), 5u);
    // The enchantment 5 stays set, so the button has to choose between the two and shows 3.
    pc.uiWorstCondition = 3;
    m_session.Step();
    EXPECT_EQ(MGSConditionButtonKind(FIGHTER), 0) << "the condition comes first";
    EXPECT_EQ(MGSConditionButtonNumber(FIGHTER), 3u);

    // A held press shows the member's condition pop-up; letting go closes it.
    Mouse(MSG_MOUSEMOVE, 23 + 9, 19 + 9);
    m_session.Step();
    // Press and release are sent apart, not through Click, because the pop-up exists only between
    // them.
    Mouse(MSG_LBUTTONDOWN, 23 + 9, 19 + 9);
    m_session.Step();
    EXPECT_EQ(gpMGSV->iConditionPopup, FIGHTER);
    Mouse(MSG_LBUTTONUP, 23 + 9, 19 + 9);
    m_session.Step();
    EXPECT_EQ(gpMGSV->iConditionPopup, -1);
    pc.uiWorstCondition = 0;
    pc.uiTopEnchantment = 0;
    ClickButton(MGSGroupButton(MGSButtonGroup::LAYOUT, 0));
    m_session.Step();
    EXPECT_FALSE(MGSConditionButtonShown(FIGHTER));
}
} // namespace
