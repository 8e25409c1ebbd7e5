// The combat step and its rounds: a fight from its start to its end with two
// party members and two monsters, stepped frame by frame with the injected
// clock, and the phase, initiative, music-tier and quiet-round rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatPartyMove.h"
#include "combat/Factions.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "demo/DemoTables.h"
#include "game/Abilities.h"
#include "game/Configuration.h"
#include "services/MonsterCycles.h"
#include "world/PartyMovement.h"

#include "CombatFightFixture.h"

namespace
{
using namespace combattest;

// Searching backwards from position 0 can match only at the start, so the rest of the text is
// never scanned.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Follows one fight through its stages: the state right after the start, idle frames, one full
// round, the kills and the closing frame. Each stage builds on what the one before it left in
// gpCombat.
TEST_F(CombatFight, AFightFromItsStartToItsEnd)
{
    ASSERT_TRUE(InitCombat(true));
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gXStatus.fCombatMode, 1);
    EXPECT_EQ(gpCombat->fOrdersOpen, 1);
    EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_NONE);
    EXPECT_EQ(gpCombat->fHostilesSeen, 1);
    EXPECT_EQ(gpCombat->fPartySurprised, 0);
    EXPECT_EQ(gpCombat->fMonstersSurprised, 0);
    for (MonsterInfoEntry* pMonster : foes)
    {
        // Between rounds a monster holds no action and counts as having acted.
        EXPECT_EQ(INT32(pMonster->iCombatAction), -1);
        EXPECT_EQ(MonsterCombat(pMonster)->fActed, 1);
    }
    EXPECT_EQ(gpCombat->Char[2].ubLastOrder, 255);
    EXPECT_EQ(gpCombat->Char[3].iLastTarget[1], -1);
    // Entering combat stops the day clock, freezes the monsters and writes
    // the automatic save through the game's saving (switched off here).
    EXPECT_EQ(Calls("Objects.Monster3DFreezeAll"), 1u);

    // Between rounds nothing happens in phased mode; the first frame
    // chooses the music.
    for (INT32 i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(gpCombat->uiRound, 0u);
    EXPECT_EQ(gpCombat->fMusicChosen, 1);

    // Round 1: the member at phase 1, then the other member, then the two
    // monsters in list order.
    StartCombatRound();
    EXPECT_EQ(gpCombat->uiRound, 1u);
    EXPECT_EQ(gpCombat->fOrdersOpen, 0);
    EXPECT_EQ(gpCombat->Char[3].uiPhase, 1u);
    const UINT32 uiSecond = gpCombat->Char[2].uiPhase;
    // The phase is checked against a range. The value itself is read back and used below to build
    // the expected selection text.
    EXPECT_GE(uiSecond, 47u);
    EXPECT_LE(uiSecond, 50u);
    const UINT32 uiFoe0 = MonsterCombat(foes[0])->uiPhase;
    const UINT32 uiFoe1 = MonsterCombat(foes[1])->uiPhase;
    EXPECT_GE(std::min(uiFoe0, uiFoe1), 87u);
    EXPECT_LE(std::max(uiFoe0, uiFoe1), 90u);
    // Clearing the captured output here limits the selections read below to those of this round.
    debug.Clear();
    EXPECT_GT(RunRound(), 0u);
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gpCombat->fRoundInProgress, 0);
    EXPECT_EQ(gpCombat->fOrdersOpen, 1);
    const std::vector<std::string> picks = Selections();
    // Four picks for four combatants: each of them gets exactly one turn.
    ASSERT_EQ(picks.size(), 4u);
    EXPECT_TRUE(StartsWith(picks[0], Pick(1, "Char 3")));
    EXPECT_TRUE(StartsWith(picks[1], Pick(uiSecond, "Char 2")));
    // On equal phases the monster earlier in the list goes first, hence <= and not <.
    const bool fFirstFoeFirst = uiFoe0 <= uiFoe1;
    const MonsterInfoEntry* pEarlier = fFirstFoeFirst ? foes[0] : foes[1];
    const MonsterInfoEntry* pLater = fFirstFoeFirst ? foes[1] : foes[0];
    EXPECT_TRUE(StartsWith(picks[2],
                           Pick(std::min(uiFoe0, uiFoe1),
                                ("Monster ID " + std::to_string(pEarlier->uiMonsterID)).c_str())));
    EXPECT_TRUE(
        StartsWith(picks[3], Pick(std::max(uiFoe0, uiFoe1),
                                  ("Monster ID " + std::to_string(pLater->uiMonsterID)).c_str())));

    // The party kills both monsters; the recount of the other half of
    // combat would then find no hostiles.
    for (MonsterInfoEntry* pMonster : foes)
    {
        // The kill is credited through the Killer record, so it names member 3 before the award is
        // made.
        monsters::MakeCharacterSource(pMonster->Killer, 3);
        pMonster->uiHP = 0;
        AwardMonsterKill(pMonster, true);
    }
    EXPECT_EQ(gpCombat->uiKills, 2u);
    const UINT32 uiSpeciesXP = DemoSpecies().uiFixedXP;
    // Kills fill a common pool that is paid out only when combat ends. Two kills make 2 *
    // uiSpeciesXP, and half of that is uiSpeciesXP for each of the two members.
    EXPECT_EQ(gpCombat->uiExperience, 2 * uiSpeciesXP);
    gXStatus.uiHostileMonsters = 0;
    // The totals are taken before the closing frame, as the payout happens inside it and gpCombat
    // is gone afterwards.
    const UINT32 uiXP2 = gStatus.Char[2].uiExperience;
    const UINT32 uiXP3 = gStatus.Char[3].uiExperience;
    const UINT16 usWon = gStatus.LevelStats[3].usCombatsFought;

    // The next frame between rounds sees the combat over.
    const size_t uiSeenBefore = laterParts.Seen().size();
    Frame();
    EXPECT_EQ(gpCombat, nullptr);
    EXPECT_EQ(gXStatus.fCombatMode, 0);
    // Experience is shared among the two active members.
    EXPECT_EQ(gStatus.Char[2].uiExperience - uiXP2, uiSpeciesXP);
    EXPECT_EQ(gStatus.Char[3].uiExperience - uiXP3, uiSpeciesXP);
    EXPECT_EQ(UINT32(gStatus.LevelStats[3].usCombatsFought), usWon + 1u);
    // The music is the level runtime's own now: none of it reports not built.
    const std::vector<std::string>& seen = laterParts.Seen();
    // Starting at the earlier count looks only at what the end of combat added.
    for (size_t i = uiSeenBefore; i < seen.size(); ++i)
        EXPECT_FALSE(StartsWith(seen[i], "Level.PlayMusic") ||
                     StartsWith(seen[i], "Level.UpdateMusic"))
            << seen[i];
    // Still the single call from the start: neither the round nor the end of combat freezes all
    // monsters again.
    EXPECT_EQ(Calls("Objects.Monster3DFreezeAll"), 1u);
}

// A round in which everyone only waits counts as quiet. One is not enough to end combat while
// hostiles remain, but the second in a row is, and the end then comes from inside RunRound without
// a further frame.
TEST_F(CombatFight, TwoQuietRoundsEndCombatWithHostilesLeft)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    // Nobody did anything but wait: one quiet round.
    EXPECT_EQ(gpCombat->uiQuietRounds, 1);
    Frame();
    ASSERT_NE(gpCombat, nullptr) << "hostiles remain after one quiet round";
    StartCombatRound();
    RunRound();
    // The round's own final check ends it after the second.
    EXPECT_EQ(gpCombat, nullptr);
    EXPECT_EQ(gXStatus.fCombatMode, 0);
}

TEST_F(CombatFight, AMemberAndAMonsterAtOnePhaseActMemberFirst)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // The phases are set by hand: both members and the first monster share phase 30, while phase 0
    // keeps the second monster out of the round.
    for (INT32 iSlot : {2, 3})
        gpCombat->Char[iSlot].uiPhase = 30;
    MonsterCombat(foes[0])->uiPhase = 30;
    MonsterCombat(foes[1])->uiPhase = 0;
    // The search counts upward from the current phase, so it is put back below 30.
    gpCombat->uiPhase = 1;
    std::vector<std::string> order;
    for (INT32 i = 0; i < 3; ++i)
    {
        ASSERT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_NONE);
        // This only chooses the actor. No action runs here, so the loop itself must clear the
        // actor, its phase and the status before it can ask for the next one.
        SelectNextCombatActor();
        ASSERT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_SELECTED);
        EXPECT_EQ(gpCombat->uiPhase, 30u);
        // The pick is either a member or a monster; BAD_INDEX means that it is a monster.
        if (gpCombat->iActionChar != BAD_INDEX)
        {
            order.push_back("char " + std::to_string(gpCombat->iActionChar));
            // Without the zero phase the same member would still be due at 30 and be chosen again.
            gpCombat->Char[gpCombat->iActionChar].uiPhase = 0;
            gpCombat->iActionChar = BAD_INDEX;
        }
        else
        {
            order.push_back(gpCombat->pActionMonsterInfo == foes[0] ? "foe 0" : "foe 1");
            MonsterCombat(gpCombat->pActionMonsterInfo)->uiPhase = 0;
            gpCombat->pActionMonsterInfo = nullptr;
        }
        gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"char 2", "char 3", "foe 0"}));
}

// Member 3 is due first, at phase 5, but has no hit points. The selection takes away its phase,
// marks it as having acted and moves on to member 2 at phase 6, all in a single call.
TEST_F(CombatFight, AMemberWhoCannotActLosesItsTurn)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    gpCombat->Char[3].uiPhase = 5;
    gpCombat->Char[2].uiPhase = 6;
    // Set after the round has begun, so the member already has a turn to lose.
    gStatus.Char[3].uiHP = 0;
    gpCombat->uiPhase = 5;
    SelectNextCombatActor();
    EXPECT_EQ(gpCombat->iActionChar, 2);
    EXPECT_EQ(gpCombat->uiPhase, 6u);
    EXPECT_EQ(gpCombat->Char[3].uiPhase, 0u);
    EXPECT_EQ(gpCombat->Char[3].fActed, 1);
}

TEST_F(CombatFight, ContinuousModeStartsTheFirstRoundAfterTheRoundDelay)
{
    // A value of 1 means continuous combat, in which rounds start by themselves; the other tests
    // call StartCombatRound.
    gConfig.fCombatPause = 1;
    ASSERT_TRUE(InitCombat(true));
    // With an hostile monster the round start is only a matter of time.
    for (UINT32 uiMs = 0; uiMs + FRAME_MS < 5000; uiMs += FRAME_MS)
    {
        Frame();
        // Each pass ends before 5000 ms have gone by, and until then no round may start.
        ASSERT_EQ(gpCombat->uiRound, 0u) << "after " << uiMs + FRAME_MS << " ms";
    }
    // The first of these frames reaches the 5000 ms mark and the second leaves room for the start
    // itself. Were a frame 50 ms long, the loop would stop at 4950 and this frame would arrive at
    // 5000.
    Frame();
    Frame();
    EXPECT_EQ(gpCombat->uiRound, 1u);
}

// Only the first monster to act in a round starts at once. The next one is held back after its
// selection by the configured combat delay.
TEST_F(CombatFight, AnAttackingMonsterWaitsTheActionDelayUnlessItActsFirst)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // Without a phase the members take no turn, so the two monsters are the only actors and come
    // at 20 and 30.
    for (INT32 iSlot : {2, 3})
        gpCombat->Char[iSlot].uiPhase = 0;
    for (MonsterInfoEntry* pMonster : foes)
        pMonster->iCombatAction = 0; // attack
    MonsterCombat(foes[0])->uiPhase = 20;
    MonsterCombat(foes[1])->uiPhase = 30;
    // Frames until the actor of this selection has started; the time taken.
    auto untilStarted = [this]()
    {
        // The first loop runs up to the selection and the second until the actor leaves that
        // state. Only the second is timed, so frames spent on the previous actor don't count.
        while (gpCombat->eCombatActionStatus != COMBAT_ACTION_SELECTED)
            Frame();
        const UINT32 uiSelected = clock.Now();
        while (gpCombat->eCombatActionStatus == COMBAT_ACTION_SELECTED)
            Frame();
        return clock.Now() - uiSelected;
    };
    EXPECT_LE(untilStarted(), FRAME_MS) << "the first monster of the round";
    const UINT32 uiWaited = untilStarted();
    const UINT32 uiDelay = gConfig.uiCombatDelay;
    EXPECT_GE(uiWaited, uiDelay);
    // The clock moves in whole frames, so the start can come up to one frame after the delay has
    // run out.
    EXPECT_LE(uiWaited, uiDelay + FRAME_MS);
}

// The step waits for a monster that has a cycle queued, shrinks, turns, or
// plays anything but a quiet cycle; its own close attack lets the step go on
// from the middle of the cycle.
TEST_F(CombatFight, TheStepWaitsForAMonstersCycleAndTurn)
{
    ASSERT_TRUE(InitCombat(true));
    // The fakes below read this record by reference, so changing a field changes their answers at
    // once. Resetting it to State{} between checks leaves a single reason for being busy at a
    // time.
    struct State
    {
        bool fQueued = false, fShrinking = false, fTurning = false, fHalf = false;
        INT32 iCycle = CYCLE_IDLE;
    } state;
    Monster* p3D = foes[0]->p3D;
    auto& objects = fakes.objects;
    // Comparing with p3D keeps the other monster out of it: any busy answer is due to the first
    // one.
    objects.onMonster3DHasQueuedCycle = [&](Monster* p) { return p == p3D && state.fQueued; };
    objects.onMonster3DIsShrinking = [&](Monster* p) { return p == p3D && state.fShrinking; };
    objects.onMonster3DStillTurning = [&](Monster* p) { return p == p3D && state.fTurning; };
    objects.onMonster3DCycleHalfPlayed = [&](Monster*) { return state.fHalf; };
    objects.onMonster3DCurrentCycle = [&](Monster* p) { return p == p3D ? state.iCycle : -1; };
    objects.onMonster3DIsCyclePlaying = [&](Monster* p, INT32 iCycle)
    { return p == p3D && iCycle == state.iCycle; };
    // The starting point: with an idle cycle and no flag set, nothing holds up the step.
    EXPECT_FALSE(AnyMonsterBusy());
    state.fQueued = true;
    EXPECT_TRUE(AnyMonsterBusy()) << "a cycle waits to start";
    state = State{};
    state.fShrinking = true;
    EXPECT_TRUE(AnyMonsterBusy()) << "it shrinks";
    state = State{};
    state.fTurning = true;
    EXPECT_TRUE(AnyMonsterBusy()) << "it turns";
    state = State{};
    state.iCycle = CYCLE_WALK;
    EXPECT_FALSE(AnyMonsterBusy()) << "walking is quiet";
    state.iCycle = CYCLE_ATTACK_SWING;
    EXPECT_TRUE(AnyMonsterBusy()) << "another monster's blow";
    // The same swing is now judged differently, because the monster playing it is the one whose
    // action is in progress. From here on the half-played answer decides.
    gpCombat->pActionMonsterInfo = foes[0];
    gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;
    EXPECT_TRUE(AnyMonsterBusy()) << "its own blow, before the middle";
    state.fHalf = true;
    EXPECT_FALSE(AnyMonsterBusy()) << "its own blow, past the middle";
    // The staged action is taken back, so that none is left in progress when the test ends.
    gpCombat->pActionMonsterInfo = nullptr;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
}

// A monster's navigator moves only while its action runs.
TEST_F(CombatFight, AnActingMonsterMovesAndStandsStillAgainWhenItsActionEnds)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    constexpr INT32 MOVE_AWAY = 6;
    fakes.objects.onMonster3DFleeParty = [](Monster*) { return 1u; };
    MonsterInfoEntry* pMonster = foes[0];
    for (const INT32 iAction : {MONSTER_ACTION_DEFEND, MOVE_AWAY})
    {
        pMonster->iCombatAction = iAction;
        // No selection runs in this test, so the state it would leave is set by hand: not yet
        // acted, named as the actor, status selected.
        MonsterCombat(pMonster)->fActed = 0;
        gpCombat->pActionMonsterInfo = pMonster;
        gpCombat->eCombatActionStatus = COMBAT_ACTION_SELECTED;
        // Cleared on each pass, so the calls read below belong to this action alone.
        fakes.log.Clear();
        StartMonsterAction(pMonster);
        const std::vector<std::string> frozen = Arguments("Objects.Monster3DSetFrozen");
        if (iAction == MONSTER_ACTION_DEFEND)
        {
            EXPECT_TRUE(frozen.empty()) << "a defender stays where it is";
        }
        else
        {
            EXPECT_EQ(frozen, std::vector<std::string>{"ptr false"}) << "it may move";
        }
        FinishMonsterAction(pMonster);
        // The end of the action freezes the monster whatever it did, even the defender that was
        // never released.
        EXPECT_EQ(Arguments("Objects.Monster3DSetFrozen").back(), "ptr true");
    }
}

// A monster turns over time toward the target it holds unless it already
// faces it; the foes in range and no target turn it nowhere.
TEST_F(CombatFight, AMonsterTurnsToItsTargetUnlessItAlreadyFacesIt)
{
    MonsterInfoEntry* pTurner = foes[0];
    ObjectOf(pTurner).position = Vector3(0, 0, 0);
    ObjectOf(foes[1]).position = Vector3(0, 0, 5000); // straight ahead at heading 0
    float flHeading = 0.0f;
    // Reads the variable by reference, so each case can set the heading without a new fake.
    fakes.objects.onMonsterHeading = [&](Monster*) { return flHeading; };
    struct Case
    {
        INT32 iType;
        float flHeading;
        const char* zTurn; // the routine expected, null for none
    };
    for (const Case c :
         {Case{TARGET_TYPE_MONSTER, 0.0f, nullptr},
          Case{TARGET_TYPE_MONSTER, 2.0f, "Objects.Monster3DFaceMonster"},
          Case{TARGET_TYPE_3D_POINT, 0.0f, nullptr},
          Case{TARGET_TYPE_3D_POINT, 2.0f, "Objects.Monster3DFacePoint"},
          Case{TARGET_TYPE_FOES_IN_RANGE, 2.0f, nullptr}, Case{TARGET_TYPE_NONE, 2.0f, nullptr}})
    {
        // Each case fills in both the monster and a point at the same distance ahead, so only the
        // type decides which of them is used.
        Target target;
        target.iType = c.iType;
        target.iMonsterID = INT32(foes[1]->uiMonsterID);
        target.vPosition[2] = 5000.0f;
        StoreTarget(target, pTurner->Target);
        // Heading 0 already faces the target and needs no turn; 2.0 points away from it.
        flHeading = c.flHeading;
        fakes.log.Clear();
        TurnMonsterToTarget(pTurner);
        // Adding up the three calls catches a turn by the wrong routine as well as a second one.
        // The check below then makes sure that the one call counted is the expected one.
        const size_t uiTurns = Calls("Objects.Monster3DFaceMonster") +
                               Calls("Objects.Monster3DFacePoint") +
                               Calls("Objects.Monster3DGetInfo");
        EXPECT_EQ(uiTurns, c.zTurn != nullptr ? 1u : 0u) << c.iType << " at " << c.flHeading;
        if (c.zTurn != nullptr)
        {
            EXPECT_EQ(Arguments(c.zTurn).size(), 1u) << c.iType;
        }
    }
}

// The key starts a fight at any time outside combat but ends one only under conditions. A running
// round blocks it, and so do hostiles once a round has been fought.
TEST_F(CombatFight, TheCombatKeyEndsCombatOnlyBeforeTheFirstRoundWithFoesAround)
{
    // Outside combat the key starts it.
    RequestCombatToggle();
    ASSERT_NE(gpCombat, nullptr);
    StartCombatRound();
    RequestCombatToggle();
    EXPECT_NE(gpCombat, nullptr) << "a round is running";
    RunRound();
    RequestCombatToggle();
    EXPECT_NE(gpCombat, nullptr) << "hostiles and a round fought";
    // Ends the first fight directly, since the key has just been refused, so that the second part
    // begins with a new one.
    EndCombat(false);

    ASSERT_TRUE(InitCombat(true));
    // With both the flag and the count cleared, and no round fought yet, nothing stands in the way
    // of the key.
    gpCombat->fHostilesSeen = 0;
    gXStatus.uiHostileMonsters = 0;
    RequestCombatToggle();
    EXPECT_EQ(gpCombat, nullptr);
    EXPECT_EQ(gXStatus.fCombatMode, 0);
}

// Switching to continuous combat in the middle of a round gives two results. The first time orders
// stay closed; after a switch back to phased combat in the same round they open.
TEST_F(CombatFight, PausingSwitchesBetweenPhasedAndContinuousCombat)
{
    gStatus.fGameStarted = 1;
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    TogglePause(); // on: orders stay closed until the round ends
    EXPECT_EQ(gConfig.fCombatPause, 1);
    EXPECT_EQ(gpCombat->fOrdersOpen, 0);
    TogglePause(); // off during a round
    EXPECT_EQ(gConfig.fCombatPause, 0);
    EXPECT_EQ(gpCombat->fOrdersOpen, 0);
    // This flag is what makes the next switch differ from the first: it records the switch back,
    // and is used up when orders open.
    EXPECT_EQ(gpCombat->fPausedSinceRoundEnd, 1);
    TogglePause(); // on again: orders open
    EXPECT_EQ(gpCombat->fOrdersOpen, 1);
    EXPECT_EQ(gpCombat->fPausedSinceRoundEnd, 0);
}

// A side is surprised when the other side sees it and it sees nobody itself. The party is spared
// if the player started the fight or if fNoSightSurprise is set; neither spares the monsters.
TEST_F(CombatFight, SurpriseFollowsWhoSeesWhom)
{
    const struct
    {
        const char* zName;
        // Passed to InitCombat. With the same sight values, false surprises the party in the
        // second case and true doesn't in the fifth.
        bool fPlayerStarted;
        UINT8 ubPartySees;
        UINT8 ubMonstersSee;
        UINT8 fPartySurprised;
        UINT8 fMonstersSurprised;
        UINT8 fNoSightSurprise = 0;
    } cases[] = {
        {"everyone sees everyone", false, 1, 1, 0, 0},
        {"the monsters come unseen", false, 0, 1, 1, 0},
        {"the party comes unseen", true, 1, 0, 0, 1},
        {"nobody sees anybody: neither", false, 0, 0, 0, 0},
        {"the player starts it unseen", true, 0, 1, 0, 0},
        {"the monsters come unseen, the sight test off", false, 0, 1, 0, 0, 1},
        {"the party comes unseen, the sight test off", true, 1, 0, 0, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zName);
        gStatus.fNoSightSurprise = c.fNoSightSurprise;
        // Both monsters get the same values, so the result can't depend on which of them is looked
        // at.
        for (MonsterInfoEntry* pMonster : foes)
        {
            pMonster->fSeenByParty = c.ubPartySees;
            pMonster->PartySight.fSeesParty = c.ubMonstersSee;
        }
        ASSERT_TRUE(InitCombat(c.fPlayerStarted));
        EXPECT_EQ(gpCombat->fPartySurprised, c.fPartySurprised);
        EXPECT_EQ(gpCombat->fMonstersSurprised, c.fMonstersSurprised);
        // A surprised party gives no orders before its round.
        EXPECT_EQ(gpCombat->fOrdersOpen, c.fPartySurprised ? 0 : 1);
        // Dropped directly and not through EndCombat, so that no end-of-combat rules run between
        // cases. The mode has to be cleared by hand as well, or the next start would find combat
        // still on.
        delete gpCombat;
        gpCombat = nullptr;
        gXStatus.fCombatMode = 0;
    }
}

// The story's last battle counts as fought once any fight starts after it
// was set up; the word is left alone otherwise.
TEST_F(CombatFight, AFightStartMarksTheLastBattleAsFought)
{
    // Only the value 1 moves, to 2. The others stay as they are, so a further fight leaves a 2
    // alone.
    const struct
    {
        UINT32 uiBefore;
        UINT32 uiAfter;
    } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}};
    for (const auto& c : cases)
    {
        gStatus.uiStoryWords[STORY_WORD_FINAL_BATTLE] = c.uiBefore;
        ASSERT_TRUE(InitCombat(true));
        // EXPECT_EQ takes its arguments by reference, which a field of a packed record doesn't
        // allow, so the value is copied first.
        const UINT32 uiAfter = gStatus.uiStoryWords[STORY_WORD_FINAL_BATTLE]; // packed record
        EXPECT_EQ(uiAfter, c.uiAfter) << c.uiBefore;
        delete gpCombat;
        gpCombat = nullptr;
        gXStatus.fCombatMode = 0;
    }
}

// A fight starts with no party move under way: whatever an earlier move left
// in the running state is cleared.
TEST_F(CombatFight, AFightStartsWithTheMovementPanelCleared)
{
    // Leftovers of an earlier move, set on purpose so that the zeros below prove a reset and not
    // just an untouched state.
    gXStatus.fPartyMovementMode = 1;
    gXStatus.flPartyMoveDistLimit = 12000.0f;
    ASSERT_TRUE(InitCombat(true));
    EXPECT_EQ(gXStatus.fPartyMovementMode, 0);
    EXPECT_EQ(gXStatus.flPartyMoveDistLimit, 0.0f);
    // The panel keeps its own values apart from gXStatus, so both have to be checked: full
    // allowance, nothing walked, closed.
    const PartyMovePanel& panel = CombatPartyMovePanel();
    EXPECT_EQ(panel.iPercent, 100);
    EXPECT_EQ(panel.flWalked, 0.0f);
    EXPECT_FALSE(panel.fOpen);
}

TEST_F(CombatFight, ASurprisedPartysRoundStartsAtOnceAndItsMembersDoNotAct)
{
    // The monsters still see the party but are not seen by it. Together with the false passed to
    // InitCombat, this surprises the party.
    for (MonsterInfoEntry* pMonster : foes)
        pMonster->fSeenByParty = 0;
    ASSERT_TRUE(InitCombat(false));
    ASSERT_EQ(gpCombat->fPartySurprised, 1);
    // A single frame is enough to start the round; StartCombatRound is not called here.
    Frame();
    EXPECT_EQ(gpCombat->uiRound, 1u);
    for (INT32 iSlot : {2, 3})
    {
        // Phase 0 together with fActed keeps the members from being selected in this round, while
        // the monsters do get a phase.
        EXPECT_EQ(gpCombat->Char[iSlot].uiPhase, 0u) << iSlot;
        EXPECT_EQ(gpCombat->Char[iSlot].fActed, 1) << iSlot;
    }
    EXPECT_GT(MonsterCombat(foes[0])->uiPhase, 0u);
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gpCombat->fPartySurprised, 0) << "only for one round";
}

TEST_F(CombatFight, AnExhaustedMemberRegainsStaminaAtTheRoundsEnd)
{
    ASSERT_TRUE(InitCombat(true));
    PCRecord& pc = gStatus.Char[2];
    pc.uiStaminaMax = 100;
    pc.uiStamina = 10;
    pc.uiWorstCondition = 17;
    StartCombatRound();
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    // Two dice of 100 / 20 - 1 = 4 sides, scaled by the class level for a
    // member with the stamina-rest ability.
    const double dScale = CharHasAbility(&pc, 0) ? ScaleByClassLevel(&pc, 0, 3.3f) : 1.0;
    const UINT32 uiStamina = pc.uiStamina;
    // Two dice of four sides give 2 to 8. Without the ability the scale is 1, so stamina ends
    // between 12 and 18.
    EXPECT_GE(uiStamina, 10u + UINT32(2 * dScale));
    EXPECT_LE(uiStamina, 10u + UINT32(8 * dScale));
    EXPECT_EQ(UINT32(gStatus.Char[3].uiStamina), 20u) << "the others rest not";
}

// Losing the whole party ends combat without the final check and with the hostiles still there.
// The members' dead condition is set along the way; the test gives them only zero hit points and a
// worst condition of 15.
TEST_F(CombatFight, AWipedOutPartyIsDead)
{
    ASSERT_TRUE(InitCombat(true));
    for (INT32 iSlot : {2, 3})
    {
        gStatus.Char[iSlot].uiHP = 0;
        gStatus.Char[iSlot].uiWorstCondition = 15;
    }
    EXPECT_TRUE(CheckCombatOver(false));
    EXPECT_EQ(gpCombat, nullptr);
    for (INT32 iSlot : {2, 3})
        EXPECT_NE(UINT32(gStatus.Char[iSlot].uiCondition[COND_DEAD]), 0u) << iSlot;
}

// The argument decides whether missing hostiles end combat. With false only the other endings
// count, so the same state goes on once and ends on the second call.
TEST_F(CombatFight, WithoutTheFinalCheckCombatGoesOnWhenHostilesAreGone)
{
    ASSERT_TRUE(InitCombat(true));
    for (MonsterInfoEntry* pMonster : foes)
        pMonster->ubDisposition = DISP_NEUTRAL;
    gXStatus.uiHostileMonsters = 0;
    EXPECT_FALSE(CheckCombatOver(false));
    EXPECT_NE(gpCombat, nullptr);
    EXPECT_TRUE(CheckCombatOver(true));
    EXPECT_EQ(gpCombat, nullptr);
}

TEST_F(CombatFight, TheBonusIsGivenUndividedToEveryMember)
{
    ASSERT_TRUE(InitCombat(true));
    gpCombat->uiExperience = 101;
    gpCombat->uiExperienceBonus = 7;
    const UINT32 uiXP = gStatus.Char[2].uiExperience;
    EndCombat(false);
    // The pool is divided with its remainder dropped, 101 / 2 = 50, and the bonus is added whole:
    // 57. A shared bonus would add only 3.
    EXPECT_EQ(gStatus.Char[2].uiExperience - uiXP, 101u / 2 + 7);
}

TEST_F(CombatFight, AKillCostsStandingWithTheFactionBySpecies)
{
    constexpr INT32 RUDIVI = 4;
    // The fake passes the call on to the real routine; without that the standing would not change.
    fakes.combat.onAdjustFaction = [](INT32 iKind, INT32 iEnable, INT32 iFaction, INT32 iValue)
    { AdjustFaction(iKind, iEnable, iFaction, iValue); };
    // A reference into the shared species cache: the changes made for each case hold for both
    // monsters.
    MonsterDBRecord& species = *gXStatus.pMonsterDBCache[SPECIES];
    species.iAlliedFaction = RUDIVI;
    const struct
    {
        const char* zName;
        UINT16 usDBIndex;
        UINT8 ubFlags;
        INT32 iLoss;
    } cases[] = {
        {"the heavy species", 326, 0, 40},
        {"an NPC", 12, MONSTER_FLAG_IS_NPC, 20},
        {"a common member", 12, 0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Resetting the tables brings the standing back to 80 and the kills to 0, so the cases
        // don't add up. The results are 40, 60 and 78, each with one kill.
        InitFactionTables();
        species.usDBIndex = c.usDBIndex;
        species.ubFlags = c.ubFlags;
        // The difference of the addresses is the index of the case: the first two use the first
        // monster, the last one the second.
        MonsterInfoEntry* pMonster = foes[&c - cases < 2 ? 0 : 1];
        monsters::MakeCharacterSource(pMonster->Killer, 2);
        pMonster->fInCombat = 0;
        AwardMonsterKill(pMonster, false);
        EXPECT_EQ(GetFactionStanding(RUDIVI), 80 - c.iLoss);
        EXPECT_EQ(FactionStandingOf(RUDIVI).iKills, 1);
    }
}

// ---- rules without a fight ------------------------------------------------------------

TEST(CombatRules, InitiativeGivesPhasesOneToAHundred)
{
    // The phase is 90 minus the initiative, held within 1 to 100. 88 gives 2 and -10 gives 100,
    // while 200 would give -110 and is raised to 1, and -500 would give 590 and is cut to 100.
    const std::pair<INT32, UINT32> cases[] = {{89, 1}, {200, 1},   {88, 2},
                                              {0, 90}, {-10, 100}, {-500, 100}};
    for (const auto& [iInitiative, uiPhase] : cases)
        EXPECT_EQ(InitiativePhase(iInitiative), uiPhase) << iInitiative;
}

TEST(CombatRules, APartyMoveSnapsPhasesToTheTenGrid)
{
    // Turns a failed assertion into an exception, which the check for phase 0 at the end relies
    // on.
    fixtures::AssertionsThrow assertions;
    CombatState state;
    gpCombat = &state;
    UINT32 uiPhase = 37;
    SnapCombatPhase(&uiPhase, 1);
    EXPECT_EQ(uiPhase, 37u) << "no party action: unchanged";
    EXPECT_EQ(CombatPhaseStep(), 1u);

    // While the party moves, phases advance in steps of ten, so each actor's phase has to lie on a
    // multiple of ten to be met.
    state.uiCurrentPartyAction = PARTY_ACTION_MOVE;
    EXPECT_EQ(CombatPhaseStep(), 10u);
    const struct
    {
        UINT32 uiPhase;
        UINT32 uiCurrent;
        UINT32 uiSnapped;
    } cases[] = {{37, 1, 40},   {35, 1, 40},  {34, 1, 30},   {4, 1, 10},
                 {100, 1, 100}, {12, 31, 40}, {98, 91, 100}, {1, 10, 10}};
    // Phases go to the nearest ten with halves going up: 35 gives 40 and 34 gives 30. The result
    // never falls below 10, so 4 gives 10, nor behind the current phase: 12 would give 10, but at
    // phase 31 the next step still to come is 40.
    for (const auto& c : cases)
    {
        uiPhase = c.uiPhase;
        SnapCombatPhase(&uiPhase, c.uiCurrent);
        EXPECT_EQ(uiPhase, c.uiSnapped) << c.uiPhase << " at " << c.uiCurrent;
    }
    state.uiCurrentPartyAction = PARTY_ACTION_NONE;
    uiPhase = 0;
    // Phase 0 means no turn and must not be passed in. The assertion comes even without a party
    // action, when a valid phase would be left unchanged.
    EXPECT_THROW(SnapCombatPhase(&uiPhase, 1), fixtures::AssertionFailure);
    gpCombat = nullptr;
}

TEST(CombatRules, MusicTierFromStrengthAndEncounterLevel)
{
    const struct
    {
        UINT32 uiStrength;
        UINT32 uiLevel;
        INT32 iTier;
    } cases[] = {
        {6, 5, MUSIC_TIER_EASY},                             // +20 %
        {5, 5, MUSIC_TIER_NORMAL}, {4, 5, MUSIC_TIER_LOUSY}, // -20 %
        {2, 0, MUSIC_TIER_EASY},                             // level 0 counts as 1
        {1, 0, MUSIC_TIER_NORMAL}, {0, 3, MUSIC_TIER_LOUSY},
    };
    // The limits themselves count: 6 against 5 is exactly 20 percent above and already easy, 4
    // against 5 exactly 20 percent below and already lousy. Taking level 0 as 1 avoids comparing
    // with nothing, so strength 1 is normal there and 2 is easy.
    for (const auto& c : cases)
        EXPECT_EQ(CombatMusicTier(c.uiStrength, c.uiLevel), c.iTier)
            << c.uiStrength << " against " << c.uiLevel;
}
} // namespace
