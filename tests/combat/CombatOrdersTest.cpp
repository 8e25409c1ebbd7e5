// Orders of party members and actions of monsters, carried out through the
// combat step, and the party's move in combat with its allowance.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CombatFightFixture.h"
#include "combat/CombatActions.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatServicesImpl.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "fixtures/ServiceFakes.h"
#include "game/HealthStaminaMana.h"

namespace
{
using namespace combattest;

// Gives orders to party members and actions to monsters, then checks how the combat step queues,
// starts, continues and finishes them. Some tests run whole rounds through Frame, while others set
// the actor, its phase and the action status in gpCombat by hand and call a single step directly.
// InitCombat must come first, since the records live in gpCombat, and StartCombatRound must come
// before anything that acts. The derived fixtures add a recorded camera and a party walk. Results
// are read from the order records, the service log and the captured debug text.
class CombatOrders : public CombatFight
{
  protected:
    bool Logged(const std::string& text) const
    {
        // Searches all lines captured since the test began, so a line from an earlier case still
        // matches; looped tests need text that tells their cases apart.
        const std::vector<std::string>& lines = debug.Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line)
                           { return line.find(text) != std::string::npos; });
    }

    // Frames until the selected member's or monster's action is over and the
    // step looks for the next actor.
    void RunUntil(const std::function<bool()>& done)
    {
        // Gives up silently after 2000 frames, which is 100 seconds of the fake clock, so callers
        // must assert the state they waited for.
        for (UINT32 i = 0; i < 2000 && !done(); ++i)
            Frame();
    }
};

TEST_F(CombatOrders, OrdersInCombatAreQueuedAndRemembered)
{
    ASSERT_TRUE(InitCombat(true));
    struct Case
    {
        INT32 iCode;
        INT32 iStanding;  // the standing attack mode after the order
        INT32 iNonAttack; // the last non-attack order after it
    };
    // The rows build on each other. Defend, attack and protect replace the standing mode and leave
    // the last non-attack order alone; wait, condition and spell do the reverse. After the attack
    // row, for example, the non-attack order is still the condition order of the row before.
    const Case cases[] = {
        {CHAR_ACTION_DEFEND, CHAR_ACTION_DEFEND, ORDER_WAIT},
        {ORDER_WAIT, CHAR_ACTION_DEFEND, ORDER_WAIT},
        {ORDER_CONDITION, CHAR_ACTION_DEFEND, ORDER_CONDITION},
        {ORDER_ATTACK, ORDER_ATTACK, ORDER_CONDITION},
        {ORDER_SPELL, ORDER_ATTACK, ORDER_SPELL},
        {CHAR_ACTION_PROTECT, CHAR_ACTION_PROTECT, ORDER_SPELL},
    };
    for (const Case& c : cases)
    {
        // The 5 is an arbitrary value that must arrive unchanged in the queued order.
        SetCharAction(2, c.iCode, 5, OrderItem{}, false, false);
        const CharOrders* pOrders = CharOrderRecords(2);
        EXPECT_EQ(pOrders->queued.iCode, c.iCode);
        EXPECT_EQ(pOrders->queued.iValue, 5) << c.iCode;
        EXPECT_EQ(pOrders->current.iCode, ORDER_NONE) << "not carried out before its phase";
        EXPECT_EQ(pOrders->standing.iCode, c.iStanding) << c.iCode;
        EXPECT_EQ(pOrders->iLastNonAttack, c.iNonAttack) << c.iCode;
        EXPECT_EQ(gpCombat->Char[2].fNewOrder, 1);
    }
    // Clearing queues the standing mode again.
    ClearCharAction(2);
    // Protect was the last row to change the standing mode, so that is what comes back.
    EXPECT_EQ(CharQueuedOrder(2), CHAR_ACTION_PROTECT);
}

TEST_F(CombatOrders, OrdersForMissingSlotsOrUnknownCodesAreRefused)
{
    ASSERT_TRUE(InitCombat(true));
    // A valid order goes in first, so that the check after the loop can show that no refusal
    // overwrote it.
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    struct Case
    {
        INT32 iSlot;
        INT32 iCode;
    };
    // The first three rows pair a bad slot with a valid code, the last two a valid slot with a bad
    // code.
    for (const Case c : {Case{5, CHAR_ACTION_DEFEND}, Case{-1, CHAR_ACTION_DEFEND},
                         Case{8, ORDER_WAIT}, Case{2, CHAR_ACTION_COUNT}, Case{2, -2}})
    {
        SetCharAction(c.iSlot, c.iCode, -1, OrderItem{}, false, false);
        EXPECT_TRUE(Logged("SetCharAction: order " + std::to_string(c.iCode) +
                           " refused for party slot " + std::to_string(c.iSlot)));
    }
    EXPECT_EQ(CharQueuedOrder(2), CHAR_ACTION_DEFEND);
    CharOrder order;
    // False is the answer for a slot that does not exist; an empty slot answers true and reports
    // no order.
    EXPECT_FALSE(GetCharQueuedAction(9, ORDER_KIND_QUEUED, &order));
    EXPECT_TRUE(GetCharQueuedAction(2, ORDER_KIND_QUEUED, &order));
    EXPECT_EQ(order.iCode, CHAR_ACTION_DEFEND);
    // An empty slot is not alive: it reports no order.
    EXPECT_TRUE(GetCharQueuedAction(5, ORDER_KIND_QUEUED, &order));
    // The variable still held the defend order from the call before, so this shows that the empty
    // slot's answer was really written.
    EXPECT_EQ(order.iCode, ORDER_NONE);
}

TEST_F(CombatOrders, QueuedOrdersAreCarriedOutAtTheMembersPhasesOfTheNextRound)
{
    ASSERT_TRUE(InitCombat(true));
    // Defending monsters do not strike, which keeps the members' stamina comparable with the
    // values saved below.
    for (MonsterInfoEntry* pMonster : foes)
        pMonster->iCombatAction = MONSTER_ACTION_DEFEND;
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    SetCharAction(3, ORDER_ATTACK, -1, OrderItem{}, false, false);
    const UINT32 uiStamina2 = gStatus.Char[2].uiStamina;
    const UINT32 uiStamina3 = gStatus.Char[3].uiStamina;
    StartCombatRound();
    // Waits for the phase to pass the last one and not for the round to end, because the waiting
    // member keeps the round open.
    RunUntil([] { return gpCombat->uiPhase > PHASES_PER_ROUND; });
    ASSERT_NE(gpCombat, nullptr);

    // The member who waits: its order ran and cost stamina.
    EXPECT_EQ(CharRunningOrder(2), ORDER_WAIT);
    EXPECT_TRUE(
        Logged("StartCharAction (char 2): CombatActionStatus = IN PROGRESS, Action = 9(Wait)"));
    EXPECT_LT(UINT32(gStatus.Char[2].uiStamina), uiStamina2);
    // The attacker's attack cannot be made: it defends instead, at no cost.
    EXPECT_EQ(CharRunningOrder(3), CHAR_ACTION_DEFEND);
    EXPECT_TRUE(
        Logged("StartCharAction (char 3): CombatActionStatus = IN PROGRESS, Action = 4(Defend)"));
    EXPECT_EQ(UINT32(gStatus.Char[3].uiStamina), uiStamina3);
    for (INT32 iSlot : {2, 3})
    {
        // Acted with phase 0 is the state of an actor that is done for this round.
        EXPECT_EQ(gpCombat->Char[iSlot].fActed, 1);
        EXPECT_EQ(gpCombat->Char[iSlot].uiPhase, 0u);
    }
    // Both monsters defended at their phase.
    for (MonsterInfoEntry* pMonster : foes)
    {
        EXPECT_EQ(MonsterCombat(pMonster)->fActed, 1);
        EXPECT_TRUE(Logged("StartMonsterAction (ID " + std::to_string(pMonster->uiMonsterID) +
                           "): CombatActionStatus = IN PROGRESS, Action = 1"));
    }

    // A member left waiting holds the round's end until the review screen
    // cancels its no-op order.
    ASSERT_EQ(gpCombat->fRoundInProgress, 1);
    // This is member 2, whose wait is still its running order; member 3 ended up defending and
    // does not count.
    EXPECT_EQ(gpCombat->uiNoOrderChars, 1);
    CancelNoOpCharActions();
    EXPECT_EQ(CharRunningOrder(2), ORDER_NONE);
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    // RunRound also returns at its frame limit, so the flag is checked to tell a finished round
    // from a stuck one.
    EXPECT_EQ(gpCombat->fRoundInProgress, 0);
}

TEST_F(CombatOrders, MonsterActionsThatCannotStartFallBack)
{
    struct Case
    {
        INT32 iAction;
        INT32 iAfter;
    };
    // Defend always starts; the others need the attack, protect and spell
    // rules, and the AI's new choice, tried once, ends in defending.
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    for (const Case c :
         {Case{MONSTER_ACTION_DEFEND, MONSTER_ACTION_DEFEND}, Case{0, MONSTER_ACTION_DEFEND},
          Case{MONSTER_ACTION_PROTECT, MONSTER_ACTION_DEFEND}, Case{2, MONSTER_ACTION_DEFEND},
          // Following a lure with no lure cast does not start and leaves no
          // action, without a new choice.
          Case{9, -1}, Case{-1, -1}})
    {
        MonsterInfoEntry* pMonster = foes[0];
        pMonster->iCombatAction = c.iAction;
        // Rebuilds by hand what the step sets up when it picks an actor. Each pass needs it again,
        // because FinishMonsterAction clears the actor and the status.
        MonsterCombat(pMonster)->fActed = 0;
        gpCombat->pActionMonsterInfo = pMonster;
        gpCombat->eCombatActionStatus = COMBAT_ACTION_SELECTED;
        StartMonsterAction(pMonster);
        EXPECT_EQ(INT32(pMonster->iCombatAction), c.iAfter) << c.iAction;
        // Holds for the rows that end at -1 as well: an action that did not start still goes in
        // progress, and the next continue call completes it, so the actor gives up its turn in the
        // usual way.
        EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_IN_PROGRESS);
        EXPECT_EQ(ContinueMonsterAction(pMonster), COMBAT_ACTION_COMPLETED);
        // A nonzero phase, so that the 0 expected below can come from FinishMonsterAction alone.
        MonsterCombat(pMonster)->uiPhase = 40;
        FinishMonsterAction(pMonster);
        EXPECT_EQ(MonsterCombat(pMonster)->uiPhase, 0u);
        EXPECT_EQ(gpCombat->pActionMonsterInfo, nullptr);
        EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_NONE);
    }
}

// The party camera and the acting monster: the camera option decides
// whether the camera turns; each turn aims at the monster's target height.
class MonsterCamera : public CombatOrders
{
  protected:
    static constexpr float TARGET_HEIGHT = 650.0f;
    static constexpr UINT32 SMOOTH_TURNS = 1;
    static constexpr INT32 FLEEING = 4; // the flee action

    void SetUp() override
    {
        CombatOrders::SetUp();
        gConfig.fSmoothTurning = SMOOTH_TURNS;
        // Records each aim point in turns, so a test can count the camera's turns and see where
        // they were aimed.
        fakes.world.onTurnGDCameraTowards = [this](const Vector3& point)
        {
            turns.push_back(point);
            return true;
        };
        fakes.objects.onMonster3DAimingHeights = [](Monster*, float* pflFirst, float* pflSecond)
        {
            if (pflFirst != nullptr)
                *pflFirst = TARGET_HEIGHT;
            if (pflSecond != nullptr)
                *pflSecond = TARGET_HEIGHT;
            return true;
        };
        // A monster that has not arrived keeps its move in progress, so a test can continue it as
        // often as it likes.
        fakes.objects.onMonster3DArrived = [](Monster*) { return false; };
    }

    MonsterInfoEntry* Actor(const Vector3& at)
    {
        // Makes the first goblin the selected actor at the given place, without stepping the
        // clock. It writes to gpCombat, so a fight must already be running.
        MonsterInfoEntry* pMonster = foes[0];
        ObjectOf(pMonster).position = at;
        ObjectOf(pMonster).fInWorld = true;
        MonsterCombat(pMonster)->fActed = 0;
        gpCombat->pActionMonsterInfo = pMonster;
        gpCombat->eCombatActionStatus = COMBAT_ACTION_SELECTED;
        return pMonster;
    }

    void AimAt(MonsterInfoEntry* pMonster, INT32 iType, INT32 iChar, INT32 iMonsterID)
    {
        // The target is filled in as a plain Target and then stored into the monster's own record
        // form, which LoadTarget reads back elsewhere.
        Target target;
        InitTarget(&target);
        target.iType = iType;
        target.iChar = iChar;
        target.iMonsterID = iMonsterID;
        StoreTarget(target, pMonster->Target);
    }

    std::vector<Vector3> turns;
};

TEST_F(MonsterCamera, TheCameraFollowsAMonsterAsItsActionStartsAndWhileItMoves)
{
    struct Case
    {
        UINT32 uiOption; // 0 for the selected member only, 1 always, 2 never
        bool fTargetsSelected;
        bool fTurns;
    };
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    const Vector3 at{1200, 0, 5000};
    for (const Case c : {Case{1, false, true}, Case{2, false, false}, Case{2, true, false},
                         Case{0, false, false}, Case{0, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "option " << c.uiOption << " targets selected "
                                        << c.fTargetsSelected);
        gConfig.fLockViewHeading = c.uiOption;
        turns.clear();
        MonsterInfoEntry* pMonster = Actor(at);
        // The selected member's index is passed in both cases, so the target type alone tells
        // whether that member is the target.
        AimAt(pMonster, c.fTargetsSelected ? TARGET_TYPE_CHAR : TARGET_TYPE_NONE,
              gStatus.iSelectedCharacter, -1);
        pMonster->iCombatAction = MONSTER_ACTION_DEFEND;
        StartMonsterAction(pMonster);
        ASSERT_EQ(turns.size(), c.fTurns ? 1u : 0u) << "at the start";

        // Fleeing, it is followed frame by frame until it arrives.
        pMonster->iCombatAction = FLEEING;
        // The monster is moved after its start, so the last turn shows whether the camera uses the
        // present position or a remembered one.
        ObjectOf(pMonster).position = Vector3{1500, 0, 6000};
        EXPECT_EQ(ContinueMonsterAction(pMonster), COMBAT_ACTION_IN_PROGRESS);
        EXPECT_EQ(ContinueMonsterAction(pMonster), COMBAT_ACTION_IN_PROGRESS);
        // One turn at the start and one for each of the two continue calls make 3.
        ASSERT_EQ(turns.size(), c.fTurns ? 3u : 0u) << "while it moves";
        if (c.fTurns)
        {
            EXPECT_FLOAT_EQ(turns[0].x, at.x);
            EXPECT_FLOAT_EQ(turns[0].y, TARGET_HEIGHT) << "at its target height";
            EXPECT_FLOAT_EQ(turns[2].x, 1500.0f) << "where it has got to";
            EXPECT_FLOAT_EQ(turns[2].z, 6000.0f);
        }
        // The flight is still unfinished, so no finish call has released the actor; it is dropped
        // here by hand.
        gpCombat->pActionMonsterInfo = nullptr;
    }
}

TEST_F(MonsterCamera, OnlyAMovingMonsterIsFollowedAfterItsStart)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // Option 1 lets the camera turn for any acting monster, so an empty list below must be due to
    // the action.
    gConfig.fLockViewHeading = 1;
    MonsterInfoEntry* pMonster = Actor(Vector3{1200, 0, 5000});
    for (const INT32 iAction : {MONSTER_ACTION_DEFEND, MONSTER_ACTION_PROTECT, -1})
    {
        turns.clear();
        pMonster->iCombatAction = iAction;
        ContinueMonsterAction(pMonster);
        EXPECT_TRUE(turns.empty()) << iAction;
    }
}

TEST_F(MonsterCamera, TheAimPointIsTheTargetMonsterAtItsHeightOrTheCameraForTheParty)
{
    ASSERT_TRUE(InitCombat(true));
    MonsterInfoEntry* pShooter = foes[0];
    MonsterInfoEntry* pOther = foes[1];
    ObjectOf(pOther).position = Vector3{3000, 100, 4000};
    const Vector3 camera{-400, 1000, 250};
    fakes.render.onGDCameraPosition = [camera](Vector3* pPosition) { *pPosition = camera; };
    struct Case
    {
        INT32 iType;
        Vector3 aim;
    };
    // Matches none of the expected points, so any write to the aim point would show up.
    const Vector3 untouched{-7, -8, -9};
    // The monster row expects y = 100 + 650 = 750, its position plus the target height; both party
    // rows expect the camera's own position with nothing added.
    for (const Case c : {Case{TARGET_TYPE_MONSTER, Vector3{3000, 100 + TARGET_HEIGHT, 4000}},
                         Case{TARGET_TYPE_CHAR, camera}, Case{TARGET_TYPE_PARTY, camera},
                         Case{TARGET_TYPE_3D_POINT, untouched}, Case{TARGET_TYPE_NONE, untouched}})
    {
        Target target;
        InitTarget(&target);
        target.iType = c.iType;
        target.iChar = c.iType == TARGET_TYPE_CHAR ? 2 : -1;
        target.iMonsterID = c.iType == TARGET_TYPE_MONSTER ? INT32(pOther->uiMonsterID) : -1;
        target.vPosition[0] = untouched.x;
        target.vPosition[1] = untouched.y;
        target.vPosition[2] = untouched.z;
        StoreTarget(target, pShooter->Target);
        SetMonsterAimPoint(pShooter);
        Target stored;
        // Read back through LoadTarget, because the record does not hold a plain Target.
        ASSERT_TRUE(LoadTarget(pShooter->Target, &stored, "test"));
        EXPECT_EQ(stored.iType, c.iType) << "the target itself stays";
        EXPECT_FLOAT_EQ(stored.vPosition[0], c.aim.x) << c.iType;
        EXPECT_FLOAT_EQ(stored.vPosition[1], c.aim.y) << c.iType;
        EXPECT_FLOAT_EQ(stored.vPosition[2], c.aim.z) << c.iType;
    }
}

TEST_F(MonsterCamera, ASpecialAttackAimsItsConeWhereItsTargetStands)
{
    ASSERT_TRUE(InitCombat(true));
    MonsterInfoEntry* pGoblin = foes[0];
    MonsterDBRecord* pSpecies = MonsterDBFromInfo(pGoblin);
    ASSERT_NE(pSpecies, nullptr);
    pSpecies->ubGroupAttack = 20; // a poison cone
    pSpecies->ubActionChance[3] = 100;
    pGoblin->uiStamina = pGoblin->uiStaminaMax = 50;
    ObjectOf(foes[0]).position = Vector3{100, 0, 5000};
    ObjectOf(foes[1]).position = Vector3{900, 40, 5200};
    fakes.objects.onMonster3DDistanceToParty = [](Monster*) { return 2000.0f; };
    const Vector3 camera{2500, 900, -1500};
    fakes.render.onGDCameraPosition = [camera](Vector3* pPosition) { *pPosition = camera; };

    ASSERT_TRUE(StartMonsterSpecialAttack(pGoblin));
    Target stored;
    ASSERT_TRUE(LoadTarget(pGoblin->Target, &stored, "test"));
    // The cone goes toward the party camera for a member, toward a monster's
    // target height for a monster.
    Vector3 expected = camera;
    // The attack picks its own target, so the expected point is worked out from the choice it
    // stored. Should it choose the second goblin, that is (900, 40 + 650 = 690, 5200).
    if (stored.iType == TARGET_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pAimed = foes[0]->uiMonsterID == UINT32(stored.iMonsterID)
                                             ? foes[0]
                                             : foes[1];
        // The selection above falls back to the second goblin for any other ID, so the match is
        // confirmed before its position is used.
        ASSERT_EQ(pAimed->uiMonsterID, UINT32(stored.iMonsterID));
        expected = ObjectOf(pAimed).position;
        expected.y += TARGET_HEIGHT;
    }
    else
        ASSERT_TRUE(stored.iType == TARGET_TYPE_CHAR || stored.iType == TARGET_TYPE_PARTY)
            << stored.iType;
    EXPECT_FLOAT_EQ(stored.vPosition[0], expected.x);
    EXPECT_FLOAT_EQ(stored.vPosition[1], expected.y);
    EXPECT_FLOAT_EQ(stored.vPosition[2], expected.z);
}

TEST_F(CombatOrders, ChangingAnOrderMidRoundLosesThePhasesThatPassed)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    StartCombatRound();
    CharCombatRecord& record = gpCombat->Char[2];
    // Sets up a member due at phase 50, counted from base 0, while the round stands at phase 30.
    record.fActed = 0;
    record.uiPhase = 50;
    record.uiBasePhase = 0;
    gpCombat->uiPhase = 30;
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    // The 30 phases since the base are added, 50 + 30 = 80, and the base moves up to 30, so that
    // the next change does not charge them again.
    EXPECT_EQ(record.uiPhase, 80u);
    EXPECT_EQ(record.uiBasePhase, 30u);
    gpCombat->uiPhase = 40;
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    // From base 30 to phase 40 is 10 more: 80 + 10 = 90.
    EXPECT_EQ(record.uiPhase, 90u);
    // The same order again costs nothing.
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    EXPECT_EQ(record.uiPhase, 90u);
    // Late changes stop at the round's last phase.
    gpCombat->uiPhase = 70;
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    // 90 plus the 30 phases since base 40 would be 120, so the result is cut to the last phase.
    EXPECT_EQ(record.uiPhase, PHASES_PER_ROUND);
}

TEST_F(CombatOrders, DefendAndProtectAsStandingOrders)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    StartCombatRound();
    gpCombat->Char[2].fActed = 0;
    EXPECT_FALSE(CharHasOrder(2, CHAR_ACTION_PROTECT, false));
    EXPECT_TRUE(CharHasOrder(2, ORDER_WAIT, false));
    // Defend applies at once and marks that it was not the order given.
    EXPECT_FALSE(CharHasOrder(2, CHAR_ACTION_DEFEND, true));
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    // Once this has been asked, the member counts as having acted and its defence is running,
    // although no frame has passed and its phase has not come.
    EXPECT_TRUE(CharHasOrder(2, CHAR_ACTION_DEFEND, true));
    EXPECT_EQ(gpCombat->Char[2].fActed, 1);
    EXPECT_EQ(CharRunningOrder(2), CHAR_ACTION_DEFEND);
    EXPECT_TRUE(CharHasOrder(2, CHAR_ACTION_DEFEND, false));
}

TEST_F(CombatOrders, ConditionsOverrideOrdersAndActions)
{
    ASSERT_TRUE(InitCombat(true));
    MonsterInfoEntry* pMonster = foes[0];
    Source member;
    SetSourceCharacter(2, &member);
    Source monster;
    SetSourceMonster(pMonster, &monster);
    // -1 means that no condition interferes and the given order stands. The other results used
    // here are 0 to drop the order, 9 to attack a neighbour, 10 to wait and 11 to follow a lure.
    EXPECT_EQ(RollConditionBehaviour(&member), -1) << "no condition";
    EXPECT_EQ(RollConditionBehaviour(&monster), -1);
    // Unconscious with no waking value: the order is cancelled, never woken.
    const UINT32 uiWaking = gStatus.Char[2].Attribute[0].uiCurrent;
    // With this value at 0 the unconscious member cannot wake by chance, which makes the result
    // certain. It is saved and put back at the end, since the second half of the test needs it
    // too.
    gStatus.Char[2].Attribute[0].uiCurrent = 0;
    gStatus.Char[2].uiCondition[14] = 5;
    EXPECT_EQ(RollConditionBehaviour(&member), 0);
    gStatus.Char[2].uiCondition[14] = 0;
    // Turned against the party: it attacks the member beside it, and with
    // nobody left in reach it waits.
    gStatus.Char[2].uiCondition[13] = 5;
    EXPECT_EQ(RollConditionBehaviour(&member), 9);
    // Without hit points member 3 is no longer someone to attack, which leaves the turned member
    // nobody in reach.
    gStatus.Char[3].uiHP = 0;
    EXPECT_EQ(RollConditionBehaviour(&member), 10);
    gStatus.Char[3].uiHP = 20;
    gStatus.Char[2].uiCondition[13] = 0;
    // A lured monster follows the lure.
    pMonster->iMoveMode = 1;
    EXPECT_EQ(RollConditionBehaviour(&monster), 11);
    pMonster->iMoveMode = 0;
    Source nobody;
    EXPECT_EQ(RollConditionBehaviour(&nobody), -1);
    // A null source gets the same answer as a source naming nobody, so callers may pass either.
    EXPECT_EQ(RollConditionBehaviour(nullptr), -1);

    // Through the member's action: the unconscious member's order is dropped
    // and it does not defend instead.
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    StartCombatRound();
    gStatus.Char[2].uiCondition[14] = 5;
    // Member 2 is put forward as the actor by hand, with its acted flag cleared, because no frame
    // runs to choose it.
    gpCombat->Char[2].fActed = 0;
    gpCombat->iActionChar = 2;
    StartCharAction(2);
    EXPECT_EQ(CharRunningOrder(2), ORDER_NONE);
    // The dropped order still passes through in progress; the continue call that follows completes
    // it with no action.
    EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_IN_PROGRESS);
    EXPECT_EQ(ContinueCharAction(2), COMBAT_ACTION_COMPLETED);
    EXPECT_TRUE(
        Logged("ContinueCharAction (char 2): action NO ACTION, CombatActionStatus = COMPLETED"));
    gStatus.Char[2].uiCondition[14] = 0;
    gStatus.Char[2].Attribute[0].uiCurrent = uiWaking;
    // The finish step was not called, so the status and the actor are put back to idle here.
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    gpCombat->iActionChar = BAD_INDEX;
}

// A member turned against the party sets its hands up, goes for the member
// beside it and gives up its own order; with nobody in reach it waits.
TEST_F(CombatOrders, ATurnedMemberAttacksTheMemberWithinItsReach)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    StartCombatRound();
    gStatus.Char[2].uiCondition[13] = 5;
    // Both hands start out unable to attack, so a nonzero flag afterwards must have been set while
    // the action started.
    gStatus.Char[2].Hand[0].fCanAttack = gStatus.Char[2].Hand[1].fCanAttack = 0;
    gpCombat->Char[2].fActed = 0;
    gpCombat->iActionChar = 2;
    StartCharAction(2);
    EXPECT_EQ(CharRunningOrder(2), ORDER_ATTACK);
    const Target victim = CharOrderRecords(2)->current.target;
    EXPECT_EQ(victim.iType, TARGET_TYPE_CHAR);
    // Slot 3 holds the only other member, so it has to be the victim.
    EXPECT_EQ(victim.iChar, 3);
    const UINT8 fCanAttack = gStatus.Char[2].Hand[0].fCanAttack;
    EXPECT_NE(fCanAttack, 0) << "its hands were set up again";
    EXPECT_FALSE(Logged("nobody in range"));

    // Clears the state left by the first attack so that the same member can start again, this time
    // with nobody in reach.
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    gpCombat->Char[2].fActed = 0;
    gStatus.Char[3].uiHP = 0;
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    StartCharAction(2);
    EXPECT_NE(CharRunningOrder(2), ORDER_ATTACK);
    gStatus.Char[3].uiHP = 20;
    gStatus.Char[2].uiCondition[13] = 0;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    gpCombat->iActionChar = BAD_INDEX;
}

// Orders that need no target are acknowledged by the member; a party move
// by a member who speaks for the party; attacks and spells say nothing yet.
TEST_F(CombatOrders, OrdersWithoutATargetAreAcknowledged)
{
    ASSERT_TRUE(InitCombat(true));
    struct Case
    {
        INT32 iCode;
        size_t uiReactions, uiPartyQuotes;
    } cases[] = {
        {ORDER_ATTACK, 0, 0},     {CHAR_ACTION_DEFEND, 1, 0},    {ORDER_WAIT, 1, 0},
        {ORDER_CONDITION, 1, 0},  {ORDER_ABILITY_2, 1, 0},       {CHAR_ACTION_PROTECT, 0, 0},
        {ORDER_PARTY_MOVE, 0, 1}, {ORDER_PARTY_MOVE_FAST, 0, 1},
    };
    for (const Case& c : cases)
    {
        // The log keeps growing through the loop, so each case compares the counts before and
        // after its own order.
        const size_t uiReactions = Calls("Conversation.PlayPCReactionQuote");
        const size_t uiPartyQuotes = Calls("Conversation.PlayRandomPCQuote");
        SetCharAction(2, c.iCode, -1, OrderItem{}, false, false);
        EXPECT_EQ(Calls("Conversation.PlayPCReactionQuote") - uiReactions, c.uiReactions)
            << c.iCode;
        EXPECT_EQ(Calls("Conversation.PlayRandomPCQuote") - uiPartyQuotes, c.uiPartyQuotes)
            << c.iCode;
    }
}

TEST_F(CombatOrders, WaitingIsAnnouncedWhenGivenAndWhenLeft)
{
    ASSERT_TRUE(InitCombat(true));
    // Starts from defending, so that the first wait is a real change of order and the message
    // count has a known base.
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    const auto messages = [this] { return Calls("MainScreen.MGSTextBoxAddMessage"); };
    const size_t uiBefore = messages();
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    EXPECT_EQ(messages(), uiBefore + 1) << "waiting begins";
    SetCharAction(2, ORDER_WAIT, -1, OrderItem{}, false, false);
    EXPECT_EQ(messages(), uiBefore + 1) << "still waiting: nothing new";
    SetCharAction(2, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    EXPECT_EQ(messages(), uiBefore + 2) << "waiting ends";
}

// ---- party movement -------------------------------------------------------------------

TEST(CombatChances, TheCombatLogGoesToTheMessageBoxOnlyWhileTheChancesAreShown)
{
    // This is a plain test without the combat fixture, so it brings its own fakes to catch the
    // message box calls.
    fixtures::ServiceFakes fakes;
    CombatLog("Hit chance %d", 40);
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxAddMessage"), 0u) << "the debug log only";
    SetShowCombatChances(true);
    CombatLog("Hit chance %d", 55);
    // The switch is global, so it is turned off before the assertions; a failed one that leaves
    // the test early cannot leave it on for others.
    SetShowCombatChances(false);
    const std::vector<std::string> calls = fakes.log.Arguments("MainScreen.MGSTextBoxAddMessage");
    // One call, holding 55, shows that the line with 40 stayed out of the message box.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("Hit chance 55"), std::string::npos) << calls[0];
}

TEST(CombatPartySpeed, AverageSpeedOfTheMembers)
{
    struct Case
    {
        std::vector<MemberMoveValues> members;
        bool fOk;
        UINT32 uiAverage;
    };
    // A member's speed is ten times its first value plus its second, and the speeds are averaged:
    // (100 + 200) / 2 = 150, and 10 * 10 + 50 = 150. For 26 the product 260 becomes 260 - 256 = 4.
    // One member whose third value is 0 makes the whole call fail, as does an empty party.
    const Case cases[] = {
        {{{10, 0, 1}, {20, 0, 1}}, true, 150},
        {{{10, 50, 1}}, true, 150},
        // Rates above 25 wrap: the product is kept as a byte.
        {{{26, 0, 1}}, true, 4},
        {{{25, 0, 1}}, true, 250},
        {{{10, 0, 1}, {10, 0, 0}}, false, 0},
        {{}, false, 0},
    };
    for (const Case& c : cases)
    {
        UINT32 uiAverage = 0;
        // data() of an empty vector may be null, so in the last case the count of 0 has to be
        // enough to refuse.
        EXPECT_EQ(AverageMoveSpeedOf(c.members.data(), UINT32(c.members.size()), &uiAverage),
                  c.fOk);
        if (c.fOk)
        {
            EXPECT_EQ(uiAverage, c.uiAverage);
        }
    }
}

// Runs the party's move from the order to the end of its allowance. An order given between rounds
// waits as the next party action, StartCombatRound takes it up, and frames then pass until the
// move is in progress.
class CombatPartyMove : public CombatOrders
{
  protected:
    // Orders the move between rounds and steps until it runs.
    void StartMove(INT32 iOrder)
    {
        // A failed ASSERT leaves just this helper, so the calling test would still carry on.
        ASSERT_TRUE(InitCombat(true));
        for (MonsterInfoEntry* pMonster : foes)
            pMonster->iCombatAction = MONSTER_ACTION_DEFEND;
        SetCharAction(2, iOrder, -1, OrderItem{}, false, false);
        ASSERT_EQ(gpCombat->uiNextPartyAction,
                  iOrder == ORDER_PARTY_MOVE ? PARTY_ACTION_MOVE : PARTY_ACTION_MOVE_FAST);
        StartCombatRound();
        RunUntil([] { return gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED; });
        ASSERT_EQ(gpCombat->uiCurrentPartyActionStatus, ACTION_STATUS_IN_PROGRESS);
    }

    void Walk(float flDistance)
    {
        // This is the distance of a single frame, which the step adds to what was walked before;
        // calling twice adds up.
        movement.flDistanceWalked = flDistance;
        Frame();
    }
};

TEST_F(CombatPartyMove, TheMoveRunsOnTheMovementBudgetAndStopsAtIt)
{
    StartMove(ORDER_PARTY_MOVE);
    EXPECT_EQ(gXStatus.fPartyMovementMode, 1);
    EXPECT_FLOAT_EQ(gXStatus.flPartyMoveDistLimit, 10000.0f);
    EXPECT_NE(movement.ulFlags & MOVE_BUDGETED, 0u);
    EXPECT_EQ(movement.ulFlags & MOVE_HALTED, 0u);
    EXPECT_FLOAT_EQ(movement.flMoveBudget, 10000.0f);
    Walk(2500.0f);
    // 2500 of 10000 is a quarter used, so 75 percent is left.
    EXPECT_EQ(CombatPartyMovePanel().iPercent, 75);
    // Brings the sum to 10100, just past the allowance; the panel stops at 0, and the move
    // finishes by itself in that frame.
    Walk(7600.0f);
    EXPECT_EQ(CombatPartyMovePanel().iPercent, 0);
    EXPECT_EQ(gpCombat->uiCurrentPartyActionStatus, ACTION_STATUS_FINISHED);
    EXPECT_EQ(gXStatus.fPartyMovementMode, 0);
    EXPECT_NE(movement.ulFlags & MOVE_HALTED, 0u);
    // With the allowance used up nobody acts after the move.
    EXPECT_TRUE(Logged("AllowActionsAfterPartyMove: 0% chance of still acting"));
    // A chance of 0 marks both members as done, so the rest of the round passes without them.
    for (INT32 iSlot : {2, 3})
    {
        EXPECT_EQ(gpCombat->Char[iSlot].fActed, 1);
        EXPECT_EQ(gpCombat->Char[iSlot].uiPhase, 0u);
    }
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gpCombat->fRoundInProgress, 0);
}

TEST_F(CombatPartyMove, TheShareLeftGivesTheChanceOfStillActing)
{
    struct Case
    {
        INT32 iOrder;
        float flWalked;
        const char* zChance;
    };
    // The chance is what remains after the share used. A normal move of 6000 out of 10000 uses 60
    // and leaves 40; the fast one uses 9000 out of 15000, 60 percent, which counts as 90 and
    // leaves 10.
    const Case cases[] = {
        {ORDER_PARTY_MOVE, 6000.0f, "40% chance"},
        {ORDER_PARTY_MOVE_FAST, 9000.0f, "10% chance"}, // 60 % used, times 1.5
        {ORDER_PARTY_MOVE, 0.0f, "100% chance"},
    };
    for (const Case& c : cases)
    {
        StartMove(c.iOrder);
        if (c.flWalked > 0.0f)
            Walk(c.flWalked);
        // None of these walks uses up the allowance, so the move would not end by itself and is
        // finished by hand.
        FinishPartyMove();
        // The text before the number keeps "100% chance" from matching a shorter figure, since the
        // search accepts any part of a line.
        EXPECT_TRUE(Logged(std::string("AllowActionsAfterPartyMove: ") + c.zChance)) << c.zChance;
        EndCombat(true);
    }
}

TEST_F(CombatPartyMove, PhasesAdvanceWithTheShareWalked)
{
    StartMove(ORDER_PARTY_MOVE);
    gpCombat->uiPartyActionPhase = 50;
    gpCombat->uiPhase = 50;
    // The step advances once 11/51 of the allowance is walked.
    Walk(10000.0f * 10.0f / 51.0f);
    EXPECT_EQ(gpCombat->uiPhase, 50u);
    EXPECT_FALSE(PartyMoveAllowsPhaseAdvance());
    // Adds about 198 for a sum of 11.01/51, a little over the threshold so that rounding cannot
    // decide the result. The phase then goes up by 10.
    Walk(10000.0f * 1.01f / 51.0f);
    EXPECT_EQ(gpCombat->uiPhase, 60u);
    EXPECT_TRUE(Logged("Party Movement: Advancing to phase 60"));
}

TEST_F(CombatPartyMove, AMoveOrderedAfterAMemberActedWaitsForTheNextRound)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // One member having acted is enough to push the whole party's move into the next round.
    gpCombat->Char[3].fActed = 1;
    SetCharAction(2, ORDER_PARTY_MOVE_FAST, -1, OrderItem{}, false, false);
    EXPECT_EQ(gpCombat->uiCurrentPartyAction, PARTY_ACTION_NONE);
    EXPECT_EQ(gpCombat->uiNextPartyAction, PARTY_ACTION_MOVE_FAST);
    EXPECT_TRUE(PartyMoveDeferred());
    EXPECT_TRUE(PartyActionPending());
    CancelPartyMove();
    // Cancelling also removes a move that is still waiting for its round.
    EXPECT_EQ(gpCombat->uiNextPartyAction, PARTY_ACTION_NONE);
}

TEST_F(CombatPartyMove, AMoveOrderedBeforeAnyoneActedRunsThisRound)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // Nobody may count as having acted, or the move would be put off to the next round.
    for (INT32 iSlot : {2, 3})
        gpCombat->Char[iSlot].fActed = 0;
    gpCombat->uiPhase = 20;
    SetCharAction(2, ORDER_PARTY_MOVE, -1, OrderItem{}, false, false);
    EXPECT_EQ(gpCombat->uiCurrentPartyAction, PARTY_ACTION_MOVE);
    EXPECT_EQ(gpCombat->uiCurrentPartyActionStatus, ACTION_STATUS_NOT_STARTED);
    // The start is placed on a multiple of the step, later than the current phase 20 and still
    // within the round.
    EXPECT_EQ(gpCombat->uiPartyActionPhase % PARTY_MOVE_PHASE_STEP, 0u);
    EXPECT_GT(gpCombat->uiPartyActionPhase, 20u);
    EXPECT_LE(gpCombat->uiPartyActionPhase, PHASES_PER_ROUND);
    // Cancelled before it starts, the members keep their phases.
    CancelPartyMove();
    EXPECT_EQ(gpCombat->uiCurrentPartyAction, PARTY_ACTION_NONE);
}
} // namespace

namespace
{
// A member that dies in the middle of its own action (here its breath leaves
// it exhausted, and the shock of that kills it) has ended the action with
// nobody acting; the step that was running must not mark it completed.
TEST_F(CombatOrders, AMemberDyingDuringItsOwnActionLeavesNobodyActing)
{
    ASSERT_TRUE(InitCombat(true));
    // Sends the death on to combat's real handler, which releases the actor; the checks below
    // depend on that.
    fakes.combat.onCombatCharacterDied = [](INT32 iSlot)
    { CombatServicesImpl().CombatCharacterDied(iSlot); };
    bool fDied = false;
    fakes.conversation.onSpeechReaction = [&](INT32 iSlot, UINT32, UINT32)
    {
        if (iSlot == 2 && !fDied)
        {
            // Set before the death is carried out, so a reaction raised from inside it cannot kill
            // the member a second time.
            fDied = true;
            CharacterDies(2);
        }
    };
    StartCombatRound();
    // The breath order is written as already running, which skips the queue, the phases and the
    // start step.
    CharOrderRecords(2)->current.iCode = ORDER_BREATH;
    // A single point of stamina is used up by the breath, and the reaction to that exhaustion
    // triggers the death.
    gStatus.Char[2].uiStamina = 1;
    gpCombat->pBreathEffect = nullptr;
    gpCombat->iActionChar = 2;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;

    ContinueCharAction(2);
    // If the reaction had not come, the checks below would say nothing about a death, so the test
    // stops here.
    ASSERT_TRUE(fDied);
    // The death has already released the actor; the interrupted step must keep the status at none
    // and not write completed over it.
    EXPECT_EQ(gpCombat->iActionChar, BAD_INDEX);
    EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_NONE);
    EXPECT_FALSE(Logged("ContinueCharAction (char 2)"));
    Frame(); // the step goes on to the next actor
    EXPECT_FALSE(Logged("FALSE"));
}
} // namespace
