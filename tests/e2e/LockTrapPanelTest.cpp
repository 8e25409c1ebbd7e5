// The lock and trap panels in the running game over the demo level: the
// demo door's five-pin lock picked by clicks on its pins, and forced, the
// trapped plate of the second room disarmed device by device, and sprung
// with the spell its type releases. The triggers are set off directly; the
// rest goes through the mouse as the player would.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "level/Trigger.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MGSTrapTypes.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// Both constants are slots in gStatus.Char. SetUp fills both slots and selects PICKER, so a panel
// opens with that member at work until a test selects SECOND.
constexpr INT32 PICKER = 0;
constexpr INT32 SECOND = 1;
constexpr INT32 ALL_THE_STEPS = 400;
constexpr UINT32 LOCK_SKILL_SLOT = 10;

// The generator value that makes Random(n) answer v.
INT32 RandFor(UINT32 v, UINT32 n)
{
    // Adding n - 1 before the division rounds up, giving the smallest r for which r * n reaches v
    // * GAME_RAND_MAX. Rounded down, a value that does not divide evenly would fall just short and
    // belong to v - 1. For v = 0 the result is 0.
    return static_cast<INT32>((v * GAME_RAND_MAX + n - 1) / n);
}

// Each line is searched on its own, so a message wrapped over two lines is not found; pass text
// short enough to stay on one. Lines without a string are passed over.
bool BufferHolds(INT32 iBuffer, const std::u16string& text)
{
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
    {
        const TextLine& line = MGSTextLine(iBuffer, i);
        if (line.wString != nullptr &&
            std::u16string(line.wString).find(text) != std::u16string::npos)
            return true;
    }
    return false;
}

// The demo door's lock: two pins.
constexpr INT32 kDoorPins = 2;

// Each test starts inside the demo level with two members and the triggers of the door and the
// plate at hand. Tests fire a trigger, act on the panel through Click and wait with StepUntil.
// TearDown runs even when SetUp stopped early, so it relies on m_fLevel to know whether there is a
// level to leave.
class LockTrapPanels : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the session starts.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
                Member(PICKER);
                Member(SECOND);
                gStatus.iSelectedCharacter = PICKER;
                gConfig.uiDifficulty = 1;
            },
            &m_fLevel, 2));
        // Both triggers are looked up by name and belong to the loaded level; the fixture only
        // borrows the pointers and never frees them.
        m_pDoor = FindTrigger("door1switch");
        m_pPlate = FindTrigger("TRAPPLATE");
        ASSERT_NE(m_pDoor, nullptr);
        ASSERT_NE(m_pPlate, nullptr);
    }

    void TearDown() override
    {
        // The scripted draws end first, so leaving the level and shutting down do not run on a
        // test's script.
        m_random.reset();
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        EXPECT_FALSE(GetLockPanelView().fExists) << "the screen's unload destroys the lock panel";
        EXPECT_FALSE(GetTrapPanelView().fExists) << "the screen's unload destroys the trap panel";
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        // The panels reach parts of later work (quotes, spell effects): those
        // answers are expected; the panels' own never.
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_TRUE(call.find("Lock") == std::string::npos &&
                        call.find("Trap") == std::string::npos)
                << call;
        // Emptied only after the loop above has looked at every call, and before the base
        // TearDown, which then finds none of them.
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Member(INT32 iSlot)
    {
        PCRecord& pc = e2e::MakeDemoMember(iSlot);
        // Base and current value are both 40. That is below the 50 which the force chance
        // subtracts, so neither member can force a lock until a test raises the current value.
        pc.Attribute[0].uiBase = pc.Attribute[0].uiCurrent = 40;
    }

    // Writes straight into the character record without telling an open panel, so the tests call
    // it before they fire the trigger.
    static void LockSkill(INT32 iSlot, UINT32 uiValue)
    {
        SkillRecord& skill = gStatus.Char[iSlot].Skill[LOCK_SKILL_SLOT];
        skill.fUsable = 1;
        skill.uiBase = skill.uiCurrent = uiValue;
    }

    void Click(const ControlRect& r)
    {
        // An empty rectangle means the control is not there. The assertion leaves only Click, not
        // the test that called it, so the test's later checks still run.
        ASSERT_LT(r.x1, r.x2) << "no such control";
        e2e::GameScreenClickAway(m_session, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    void StepUntil(const std::function<bool()>& done, const char* zWhat)
    {
        e2e::StepSessionUntil(m_session, done, zWhat, ALL_THE_STEPS);
    }

    // True when the panel is ready for the next click or finished: no pin moves and the state is 0
    // or at least 8, so states 1 to 7 count as busy. A panel that is gone also counts as still,
    // otherwise the wait would run to its step limit.
    static bool PinsStill()
    {
        const LockPanelView v = GetLockPanelView();
        if (!v.fExists)
            return true;
        for (INT32 i = 0; i < v.iPinCount; ++i)
            if (v.afMoving[i])
                return false;
        return v.iState == 0 || v.iState >= 8;
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    std::unique_ptr<fixtures::ScriptedRandom> m_random;
    // EnterDemoLevel gets this flag's address and sets it, so a failed entry leaves it false and
    // TearDown does not leave a level that was never entered.
    bool m_fLevel = false;
    Trigger* m_pDoor = nullptr;
    Trigger* m_pPlate = nullptr;
};

// An open panel takes the bottom band: the formation, the radar and the
// message box are not drawn over its controls.
void ExpectBandSectionsHidden()
{
    ASSERT_NE(gpMGSV, nullptr);
    // The unary plus gives the macro a plain value; the macro takes its arguments by reference,
    // which not every kind of record field allows.
    EXPECT_EQ(+gpMGSV->fShowFormation, 0);
    EXPECT_EQ(+gpMGSV->fShowRadar, 0);
    EXPECT_EQ(+gpMGSV->fShowMessageBox, 0);
}

TEST_F(LockTrapPanels, TheDemoDoorsLockIsPickedPinByPinAndTheDoorThenFires)
{
    EXPECT_EQ(m_pDoor->lock.iKind, LOCK_LOCK);
    EXPECT_EQ(m_pDoor->lock.iDifficulty, kDoorPins);
    EXPECT_EQ(m_pDoor->lock.fOpened, 0);
    // At skill 100 every pin stays up: the pick does not hang on the draws.
    LockSkill(PICKER, 100);
    // The fixed seed makes the remaining draws the same on every run.
    GameSeedRand(7400);
    // Cleared first, so that finding it true afterwards proves this use of the door was answered.
    gfTriggerUseHandled = false;
    m_pDoor->Fire(-1);
    EXPECT_TRUE(gfTriggerUseHandled);
    ASSERT_TRUE(gXStatus.fLockPickMode);
    EXPECT_EQ(m_pDoor->lock.fOpened, 0) << "the trigger waits for the panel";
    m_session.Steps(2);
    ExpectBandSectionsHidden();
    // The view is a copy taken at this moment. It has to be fetched again after each click or
    // wait, or the checks would read the old state.
    LockPanelView view = GetLockPanelView();
    ASSERT_EQ(view.iPinCount, kDoorPins);
    EXPECT_TRUE(std::u16string(view.wzPickValue) == u"100%");
    for (INT32 i = 0; i < kDoorPins; ++i)
        EXPECT_TRUE(view.afPinEnabled[i]) << i;
    // Pins count from 0, so index 2 is the first one past the door's two pins.
    EXPECT_FALSE(view.afPinEnabled[kDoorPins]) << "pins beyond the count are not there";

    for (INT32 i = 0; i < kDoorPins; ++i)
    {
        Click(LockPinScreenRect(i));
        StepUntil(PinsStill, "the pin has risen and the pick is resolved");
        view = GetLockPanelView();
        EXPECT_EQ(view.aiOwner[i], PICKER) << "pin " << i;
        EXPECT_TRUE(view.afUp[i]) << "pin " << i;
        EXPECT_EQ(view.iPicker, PICKER);
    }
    // This view was fetched after the last pin; with both pins up the state has gone from 0 to 8.
    EXPECT_EQ(view.iState, 8) << "open, waiting a second";
    EXPECT_TRUE(BufferHolds(0, u"The lock springs open."));
    StepUntil([] { return !GetLockPanelView().fExists; }, "the panel closes after a second");
    EXPECT_FALSE(gXStatus.fLockPickMode);
    EXPECT_EQ(m_pDoor->lock.fOpened, 1);
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), 0) << "the message box is back";
    // Opened, the door answers a use without the panel.
    m_pDoor->Fire(-1);
    EXPECT_FALSE(gXStatus.fLockPickMode);
}

TEST_F(LockTrapPanels, WithoutAChanceEarlierPinsFallAndTheLockIsForcedInstead)
{
    LockSkill(PICKER, 0);
    gConfig.uiDifficulty = 2;
    m_pDoor->Fire(-1);
    ASSERT_TRUE(gXStatus.fLockPickMode);
    m_session.Steps(2);
    Click(LockPinScreenRect(0));
    StepUntil(PinsStill, "the first pin has risen");
    // The first pin holds even without skill, since a pick only puts the pins raised earlier at
    // risk.
    EXPECT_EQ(GetLockPanelView().aiOwner[0], PICKER);
    Click(LockPinScreenRect(1));
    StepUntil(PinsStill, "the second pin has risen and the first fallen");
    LockPanelView view = GetLockPanelView();
    EXPECT_EQ(view.aiOwner[0], -1) << "a chance of 0 lets every earlier pin fall";
    EXPECT_FALSE(view.afUp[0]);
    EXPECT_EQ(view.aiOwner[1], PICKER);
    EXPECT_FALSE(view.fForceEnabled) << "attribute 0 of 40 cannot force";
    EXPECT_EQ(std::u16string(view.wzForceValue), u"-");

    // A strong member takes over: (100 - 50) / 2 = 25 at difficulty 2 on
    // the door's two pins.
    gStatus.Char[SECOND].Attribute[0].uiCurrent = 100;
    // The attribute was raised directly in the record; selecting the member is what makes the
    // panel work out its values for SECOND.
    MGSSelectCharacter(SECOND);
    m_session.Step();
    view = GetLockPanelView();
    EXPECT_TRUE(view.fForceEnabled);
    EXPECT_EQ(std::u16string(view.wzForceValue), u"25%");
    // A failed try first: the roll of 99 misses, and it costs 80 stamina.
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{RandFor(99, 100)});
    Click(LockButtonScreenRect(LOCK_BUTTON_FORCE));
    m_session.Steps(2);
    // The member had 100 stamina, so the failed try leaves 100 - 80 = 20.
    EXPECT_EQ(e2e::Copy(gStatus.Char[SECOND].uiStamina), 20u);
    EXPECT_TRUE(GetLockPanelView().fExists);
    EXPECT_FALSE(GetLockPanelView().fForceEnabled) << "too tired to force again";
    gStatus.Char[SECOND].uiStamina = 100;
    // The stamina was written behind the panel's back, so the panel must be told to look at the
    // member again before the force button comes back on.
    LockPanelCharacterChanged();
    // The scripted draws of one source end with it: the next takes over.
    m_random.reset();
    // Assigning without the reset would build the new source while the old one still stood, and
    // the old one would end after it. The roll of 0 lies under the 25% chance, so this try
    // succeeds.
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    Click(LockButtonScreenRect(LOCK_BUTTON_FORCE));
    m_session.Steps(2);
    // Forcing ends in the same state 8 as picking, with the same wait before the panel closes.
    EXPECT_EQ(GetLockPanelView().iState, 8);
    StepUntil([] { return !GetLockPanelView().fExists; }, "the forced lock opens");
    EXPECT_EQ(m_pDoor->lock.fOpened, 1);
}

TEST_F(LockTrapPanels, TheCloseButtonLeavesTheLockAsItWasAndCombatRefusesThePanel)
{
    m_pDoor->Fire(-1);
    ASSERT_TRUE(gXStatus.fLockPickMode);
    m_session.Steps(2);
    Click(LockButtonScreenRect(LOCK_BUTTON_CLOSE));
    m_session.Steps(2);
    EXPECT_FALSE(GetLockPanelView().fExists);
    EXPECT_FALSE(gXStatus.fLockPickMode);
    EXPECT_EQ(m_pDoor->lock.fOpened, 0);
    gXStatus.fCombatMode = 1;
    gfTriggerUseHandled = false;
    // The return value tells whether the use was dealt with, not whether a panel opened;
    // fLockPickMode shows that.
    EXPECT_TRUE(OpenLockPanel(m_pDoor)) << "refused, yet handled";
    EXPECT_FALSE(gXStatus.fLockPickMode);
    // Combat is switched off again so that the next refusal comes from the open trap panel alone.
    gXStatus.fCombatMode = 0;
    // The trap panel open, the lock panel is not handled at all.
    m_pPlate->Fire(-1);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode);
    EXPECT_FALSE(OpenLockPanel(m_pDoor));
    // Set to true beforehand, so the check below passes only if Fire itself clears it.
    gfTriggerUseHandled = true;
    m_pDoor->Fire(-1);
    EXPECT_FALSE(gfTriggerUseHandled) << "the door's use is not answered";
    CloseTrapPanel(false);
}

TEST_F(LockTrapPanels, TheTrappedPlateIsDisarmedDeviceByDeviceAndThenFires)
{
    EXPECT_EQ(m_pPlate->lock.iKind, LOCK_TRAP);
    EXPECT_EQ(m_pPlate->lock.iDifficulty, 3);
    // -1 stands for a type not chosen yet; firing the plate draws one and stores it in the lock.
    EXPECT_EQ(m_pPlate->lock.iTrapType, -1);
    LockSkill(PICKER, 100);
    // Every draw 0: type 0 (devices 1 and 5), and every roll succeeds.
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    m_pPlate->Fire(-1);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode);
    ExpectBandSectionsHidden();
    EXPECT_EQ(m_pPlate->lock.iTrapType, 0);
    // Compared before any further step, while the game clock still shows the second in which the
    // plate was fired.
    EXPECT_EQ(m_pPlate->lock.iLastDetected, static_cast<INT32>(gStatus.uiGameSeconds));
    m_session.Steps(2);
    TrapPanelView view = GetTrapPanelView();
    EXPECT_EQ(view.iSelectedType, 0);
    for (INT32 d = 0; d < 8; ++d)
        EXPECT_EQ(view.afDeviceEnabled[d], d == 1 || d == 5) << "device " << d;
    EXPECT_TRUE(view.fInspectEnabled);

    for (INT32 d : {1, 5})
    {
        Click(TrapDeviceScreenRect(d));
        view = GetTrapPanelView();
        EXPECT_TRUE(view.fBarActive) << "device " << d;
        EXPECT_TRUE(view.afDeviceLatched[d]);
        StepUntil(
            []
            {
                // After device 1 the panel stays and returns to state 0 once the bar is done;
                // after device 5 it may already have closed, so a missing panel ends the wait too.
                const TrapPanelView v = GetTrapPanelView();
                return !v.fExists || (!v.fBarActive && v.iState == 0);
            },
            "the disarm attempt ends");
        // Only the first device is looked at closely, because after the second the panel may be
        // gone and its view would say nothing.
        if (d == 1)
        {
            view = GetTrapPanelView();
            EXPECT_TRUE(view.afDeviceDisarmed[1]);
            EXPECT_TRUE(view.afDeviceBlocked[1]) << "a latched device stays blocked";
            EXPECT_FALSE(view.afDeviceBlocked[5]);
        }
    }
    StepUntil([] { return !GetTrapPanelView().fExists; }, "the disarmed trap closes its panel");
    EXPECT_FALSE(gXStatus.fTrapDisarmMode);
    EXPECT_EQ(m_pPlate->lock.fOpened, 1);
}

TEST_F(LockTrapPanels, TheSpringButtonSetsTheTrapOffAtThePartyAndTheTriggerFiresAfterTheWait)
{
    // An acid trap (type 5, lowest level 3): at level 3 its spray of power 4
    // reaches three members, here both.
    m_pPlate->lock.iTrapType = 5;
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    m_pPlate->Fire(-1);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode);
    // With every draw 0 a fresh choice would give type 0, as in the disarming test, so finding 5
    // shows that no new type was drawn.
    EXPECT_EQ(m_pPlate->lock.iTrapType, 5) << "a chosen type stays";
    m_session.Steps(2);
    Click(TrapButtonScreenRect(TRAP_BUTTON_SPRING));
    EXPECT_EQ(GetTrapPanelView().iState, 9) << "gone off, waiting";
    // Random (2) of 0: the trap broke the plate's lock.
    EXPECT_EQ(m_pPlate->lock.fOpened, 1);
    StepUntil([] { return !GetTrapPanelView().fExists; }, "the panel closes after the wait");
    EXPECT_FALSE(gXStatus.fTrapDisarmMode);
    EXPECT_LT(e2e::Copy(gStatus.Char[PICKER].uiHP), 40u) << "the acid burnt the picker";
    EXPECT_LT(e2e::Copy(gStatus.Char[SECOND].uiHP), 40u) << "and the other member";
}

TEST_F(LockTrapPanels, TheTypeListTakesItsKeysAndTheDevicesFollowTheChosenType)
{
    LockSkill(PICKER, 100);
    m_pPlate->Fire(-1);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode);
    m_session.Steps(2);
    // Calls the panel's key routine directly instead of queueing input, because the test needs its
    // answer whether the key was taken. The selection changes at once, without a step.
    auto Key = [](UINT32 uiKey)
    {
        InputEvent event{};
        event.usType = KEY_DOWN;
        event.uiParameter = uiKey;
        return TrapPanelKey(event);
    };
    // The type drawn on firing is not scripted here, so End comes first: it leads to the last type
    // from any starting row.
    EXPECT_TRUE(Key(0x23)) << "End";
    EXPECT_EQ(GetTrapPanelView().iSelectedType, 14);
    EXPECT_TRUE(Key(0x26)) << "Up";
    TrapPanelView view = GetTrapPanelView();
    EXPECT_EQ(view.iSelectedType, 13);
    // There are 15 types, 0 to 14, and six rows in sight, so the last possible top row is 15 - 6 =
    // 9. Type 13 is still among rows 9 to 14, so moving up does not scroll.
    EXPECT_EQ(view.iListTop, 9) << "the last six rows stay in sight";
    for (INT32 d = 0; d < 8; ++d)
        EXPECT_EQ(view.afDeviceEnabled[d], d == 1 || d == 5 || d == 6) << "type 13, device " << d;
    EXPECT_TRUE(Key(0x24)) << "Home";
    // Three presses of Down lead from type 0 to type 3.
    EXPECT_TRUE(Key(0x28));
    EXPECT_TRUE(Key(0x28));
    EXPECT_TRUE(Key(0x28));
    EXPECT_EQ(GetTrapPanelView().iSelectedType, 3);
    EXPECT_TRUE(Key(0x21)) << "Page Up";
    // Page Up from type 3 stops at the first type instead of going below 0.
    EXPECT_EQ(GetTrapPanelView().iSelectedType, 0);
    EXPECT_FALSE(Key('A')) << "other keys are not the list's";
    // A click on the list's third row picks type 2.
    const ControlRect list = TrapListScreenRect();
    // Rows are 14 pixels high, so the third begins 28 below the top of the list. The band from 30
    // to 38 has its middle at 34, well inside the row. It is type 2 only because the list is back
    // at its top.
    Click({list.x1, list.y1 + 2 * 14 + 2, list.x2, list.y1 + 2 * 14 + 10});
    EXPECT_EQ(GetTrapPanelView().iSelectedType, 2);
    Click(TrapButtonScreenRect(TRAP_BUTTON_CLOSE));
    m_session.Steps(2);
    EXPECT_FALSE(GetTrapPanelView().fExists);
    EXPECT_EQ(m_pPlate->lock.fOpened, 0);
}
} // namespace
