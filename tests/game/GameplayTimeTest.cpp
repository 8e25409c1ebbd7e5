// Game time: the clock over short and long spans, held turns, hours and
// recharges, hazards, stamina ticks, resting and the per-turn effects on a
// party.

#include "game/GameplayTime.h"
#include "WorldRulesSupport.h"
#include "game/ConditionsEnchantments.h"

using worldrules::RandFor;
using worldrules::WorldRulesTest;

namespace
{
// Hands back a copy of the value, so the EXPECT macros, which take their arguments by reference,
// bind to a temporary and not to the field inside the global record.
template <typename T> T V(T value)
{
    return value;
}

// The modules of the monster and NPC rules that land separately.
const std::vector<std::string> PENDING = {"MonsterManager.*", "NPCManager.*", "ClassAbilities.*"};

// Runs the game clock against faked world, level and screen calls. Most of the fakes answer from
// the flags at the end of this class, so a test changes the situation by assigning a flag, even
// between two calls of the code under test.
class GameTimeTest : public WorldRulesTest
{
  protected:
    // The first profession recovers stamina half as fast again; this one does not.
    static constexpr INT32 PROFESSION_WITHOUT_STAMINA_RECOVERY = 1;

    void SetUp() override
    {
        WorldRulesTest::SetUp();
        // The getter and the setter share one variable, so a rate that the code sets is the rate
        // it reads back later. The tests of resting and of the fast clock rest on this.
        fakes->render.onGetDayClockRate = [this] { return clockRate; };
        fakes->render.onSetDayClockRate = [this](float flRate) { clockRate = flRate; };
        fakes->mainScreen.onMGSNoSubscreenOpen = [] { return true; };
        fakes->world.onMovementFlag10 = [this] { return fSurface; };
        fakes->world.onPartyIsMoving = [this] { return fMoving; };
        fakes->level.onCurrentLevelHasHazard = [this] { return fHazard; };
        fakes->level.onCurrentLevelGeneratorValue = [] { return 4.0f; };
        fakes->mainScreen.onMGSTimeFadeDone = [this] { return fFadeDone; };
        fakes->mainScreen.onGameTurnsHeld = [this] { return fTurnsHeld; };
        // Standing is the starting point because hit points regenerate on turns spent standing but
        // not on turns spent moving. Tests about movement overwrite it.
        gStatus.uiMoveState = MOVE_STATE_STANDING;
    }

    // A party effect that counts turns: what is left of it shows the turns.
    SpellEffectEntry& Counter(INT32 iTurns)
    {
        // This is always entry 0, so a second call in the same test replaces the first counter
        // instead of adding another. The reference points into gStatus.
        SpellEffectEntry& entry = gStatus.PartySpellEffect[0];
        entry.fActive = 1;
        entry.iSpell = 32;
        entry.iValue[2] = iTurns;
        return entry;
    }

    // The game texts printed to the message box, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : Calls("MainScreen.MGSTextBoxAddMessage"))
        {
            // A recorded call is one string holding all its arguments. The message is what stands
            // between the first two double quotes, so a quote inside a message would cut it short.
            const size_t first = line.find('"');
            texts.push_back(line.substr(first + 1, line.find('"', first + 1) - first - 1));
        }
        return texts;
    }

    // These are the answers of the fakes set up above. By default a rest is allowed: the party is
    // on the surface, stands still and meets no hazard. The fade is not done, so a rest stays in
    // its first phase until a test says otherwise.
    float clockRate = CLOCK_RATE_NORMAL;
    bool fSurface = true;
    bool fMoving = false;
    bool fHazard = false;
    bool fFadeDone = false;
    bool fTurnsHeld = false;
    fixtures::ExpectNotBuilt pending{PENDING};
};

TEST_F(GameTimeTest, QuarterSecondsMakeSecondsAndTurns)
{
    Counter(100);
    for (int i = 0; i < 4; ++i)
        AdvanceGameTime(250);
    // Four steps of 250 ms make exactly 1000 ms, which moves over into one second and leaves no
    // remainder.
    EXPECT_EQ(V(gStatus.uiGameSeconds), 1u);
    EXPECT_EQ(V(gStatus.uiGameMsRemainder), 0u);
    // This brings the total to 479 steps or 119,750 ms, one step short of a turn of 120,000 ms.
    // The counter must still show 100; the 480th step completes the turn and empties the turn
    // accumulator.
    for (int i = 4; i < 479; ++i)
        AdvanceGameTime(250);
    EXPECT_EQ(V(gStatus.PartySpellEffect[0].iValue[2]), 100);
    AdvanceGameTime(250);
    EXPECT_EQ(V(gStatus.PartySpellEffect[0].iValue[2]), 99);
    EXPECT_EQ(V(gStatus.uiTurnAccum), 0u);
    EXPECT_EQ(V(gStatus.uiGameSeconds), 120u);
}

TEST_F(GameTimeTest, LongSpansAddUpWithoutLosingARemainder)
{
    struct Case
    {
        // The expected numbers all follow from the total, uiChunk x uiCalls. Divided by 1000 it
        // gives the seconds and the milliseconds left, by 120,000 the turns and the turn
        // accumulator, and its rest after whole hours of 3,600,000 ms is the hour accumulator.
        UINT32 uiChunk;
        UINT32 uiCalls;
        UINT32 uiSeconds;
        UINT32 uiMsLeft;
        INT32 iTurns;
        UINT32 uiTurnAccum;
        UINT32 uiHourAccum;
    };
    // The second case shows a lost remainder at once: each step is 7 seconds and 777 ms, so
    // dropping the rest each time would give 7000 seconds instead of 7777. Its total of 7,777,000
    // ms is 64 turns (7,680,000) plus 97,000, and two hours plus 577,000.
    const Case cases[] = {
        // ten days in hours
        {3600000, 240, 864000, 0, 7200, 0, 0},
        // 7,777,000 ms in odd steps
        {7777, 1000, 7777, 0, 64, 97000, 577000},
        // 1,234,567 ms in steps of 1,234,567 / 7 rounded down, seven times
        {176366, 7, 1234, 562, 10, 34562, 1234562},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiChunk);
        // All cases run on the same global record. Without this reset the third case would start
        // with the 97,000 ms that the second leaves in the turn accumulator.
        gStatus.uiGameSeconds = 0;
        gStatus.uiGameMsRemainder = 0;
        gStatus.uiTurnAccum = 0;
        gStatus.uiHourAccum = 0;
        // The count must stay above the 7200 turns of the longest case, or the effect would run
        // out and its value would no longer tell the turns passed.
        Counter(100000);
        for (UINT32 i = 0; i < c.uiCalls; ++i)
            AdvanceGameTime(c.uiChunk);
        EXPECT_EQ(V(gStatus.uiGameSeconds), c.uiSeconds);
        EXPECT_EQ(V(gStatus.uiGameMsRemainder), c.uiMsLeft);
        EXPECT_EQ(V(gStatus.PartySpellEffect[0].iValue[2]), 100000 - c.iTurns);
        EXPECT_EQ(V(gStatus.uiTurnAccum), c.uiTurnAccum);
        EXPECT_EQ(V(gStatus.uiHourAccum), c.uiHourAccum);
    }
}

TEST_F(GameTimeTest, HeldTurnsWaitAndThenRunAllAtOnce)
{
    Counter(10);
    fTurnsHeld = true;
    // While turns are held the time is still collected, 3 x 100,000 ms, but no turn is cut from
    // it, so the counter does not move.
    for (int i = 0; i < 3; ++i)
        AdvanceGameTime(100000);
    EXPECT_EQ(V(gStatus.uiTurnAccum), 300000u);
    EXPECT_EQ(V(gStatus.PartySpellEffect[0].iValue[2]), 10);
    fTurnsHeld = false;
    // Passing no time at all is enough to release the waiting turns, because they are taken from
    // the accumulator: 300,000 = 2 x 120,000 + 60,000. The counter drops from 10 to 8 and 60,000
    // ms stay behind.
    AdvanceGameTime(0);
    EXPECT_EQ(V(gStatus.PartySpellEffect[0].iValue[2]), 8);
    EXPECT_EQ(V(gStatus.uiTurnAccum), 60000u);
}

TEST_F(GameTimeTest, PartyEffectsEndWhenTheirTurnsRunOut)
{
    Counter(2);
    gStatus.PartySpellEffect[1] = {1, 33, {0, 0, 9999}};
    // Three turns pass in one call although the first effect has only two left. It must be cleared
    // once, not once for each turn beyond its end.
    AdvanceGameTime(GAME_TURN_MS * 3);
    EXPECT_EQ(Calls("Combat.ClearSpellEffectEntry").size(), 1u);
    EXPECT_EQ(V(gStatus.PartySpellEffect[1].iValue[2]), 9999); // lasting
    EXPECT_EQ(Calls("MainScreen.MGSSetDirty"), (std::vector<std::string>{"256"}));
}

TEST_F(GameTimeTest, EveryWholeHourRechargesTheHourlyItem)
{
    ItemDBRecord& wand = Item(ITEM_RECHARGES_HOURLY);
    wand.ubMultiKind = MULTI_CHARGED;
    wand.CountDice = {0, 1, 10};
    PCRecord& pc = AddMember(2);
    PCItem item;
    ClearPCItemRecord(&item);
    item.iItemNo = ITEM_RECHARGES_HOURLY;
    pc.CarriedItem[3] = item;
    // The item is copied, so the carried wand and the one in the party's pool are two separate
    // records, and each has to receive its own charges.
    gStatus.PartyItem[0] = item;
    gStatus.uiPartyItemCount = 1;
    // One millisecond short of the hour must give nothing. The next call adds that millisecond and
    // two further hours, so three recharges fall due in a single call.
    AdvanceGameTime(GAME_HOUR_MS - 1);
    EXPECT_EQ(V(pc.CarriedItem[3].ubCharges), 0);
    AdvanceGameTime(1 + 2 * GAME_HOUR_MS);
    EXPECT_EQ(V(pc.CarriedItem[3].ubCharges), 3);
    EXPECT_EQ(V(gStatus.PartyItem[0].ubCharges), 3);
}

TEST_F(GameTimeTest, AHazardHurtsOncePerTickWithDiceThatGrowInARow)
{
    fHazard = true;
    PCRecord& pc = AddMember(2);
    pc.uiStamina = 50;
    // Tick 1: 1d2 rolls 2.
    {
        fixtures::ScriptedRandom random({RandFor(2, 1)});
        // A hazard tick takes 2500 ms. At 2499 nothing is rolled; the next millisecond completes
        // the tick and the scripted roll of 2 takes stamina from 50 to 48.
        AdvanceGameTime(2499);
        EXPECT_EQ(V(pc.uiStamina), 50u);
        AdvanceGameTime(1);
        EXPECT_EQ(V(pc.uiStamina), 48u);
    }
    EXPECT_EQ(V(gStatus.uiHazardTicks), 1u);
    EXPECT_EQ(V(gStatus.fHazardWarned), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"474"}));
    // Six ticks in a row: the dice have three sides; 2d3 rolling 3 and 3.
    gStatus.uiHazardTicks = 6;
    {
        fixtures::ScriptedRandom random({RandFor(3, 2)});
        // These 5000 ms hold two ticks and so two dice. The single scripted entry answers both
        // throws with 3, which takes stamina from 48 to 42, and the row of ticks grows from 6 to
        // 8.
        AdvanceGameTime(5000);
    }
    EXPECT_EQ(V(pc.uiStamina), 42u);
    EXPECT_EQ(V(gStatus.uiHazardTicks), 8u);
    // Still the one message from the first tick: fHazardWarned is set, so the party is not warned
    // again.
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(GameTimeTest, AHazardSparesTheWardedAndTheImmuneAndThenForgets)
{
    fHazard = true;
    Item(ITEM_HAZARD_WARD);
    PCRecord& warded = AddMember(2);
    PCItem ward;
    ClearPCItemRecord(&ward);
    ward.iItemNo = ITEM_HAZARD_WARD;
    warded.CarriedItem[0] = ward;
    AddMember(3).iRace = RACE_HAZARD_IMMUNE;
    // Both values are preset so that the reset can be seen. When a tick finds nobody it can hurt,
    // the row starts over with small dice and the next hazard gives its warning again.
    gStatus.uiHazardTicks = 9;
    gStatus.fHazardWarned = 1;
    AdvanceGameTime(2500);
    EXPECT_EQ(V(warded.uiStamina), FULL_STAMINA);
    EXPECT_EQ(V(gStatus.uiHazardTicks), 0u);
    EXPECT_EQ(V(gStatus.fHazardWarned), 0);
}

TEST_F(GameTimeTest, InCombatAHazardStrikesWithFourDicePerTurn)
{
    fHazard = true;
    gXStatus.fCombatMode = 1;
    PCRecord& pc = AddMember(2);
    pc.uiStamina = 50;
    // In combat the hazard works by turns. A call that completes no turn clears the time collected
    // so far, which is why the value has to be set again below.
    gStatus.uiHazardAccum = 12000;
    AdvanceGameTime(1000); // no turn: the hazard state is forgotten
    EXPECT_EQ(V(gStatus.uiHazardAccum), 0u);
    EXPECT_EQ(V(pc.uiStamina), 50u);
    gStatus.uiHazardAccum = 12000;
    {
        fixtures::ScriptedRandom random({RandFor(2, 0)});
        AdvanceGameTime(GAME_TURN_MS); // 4d2 rolling 1s
    }
    // 12,000 + 120,000 ms hold 52 ticks of 2500 and leave 2000 in the accumulator. Combat still
    // throws four dice and not 52, so four rolls of 1 take stamina from 50 to 46.
    EXPECT_EQ(V(pc.uiStamina), 46u);
    EXPECT_EQ(V(gStatus.uiHazardAccum), 2000u);
}

TEST_F(GameTimeTest, AHazardBeyondStaminaWounds)
{
    PCRecord& pc = AddMember(2);
    pc.uiStamina = 1;
    fixtures::ScriptedRandom random({RandFor(2, 1)});
    HazardDamage(3); // 3d2 = 6: 1 from stamina, 5 wounds
    EXPECT_EQ(V(pc.uiStamina), 0u);
    EXPECT_EQ(V(pc.uiHP), FULL_HP - 5);
}

TEST_F(GameTimeTest, StandingRecoversStaminaFiveTimesFasterThanWalking)
{
    struct Case
    {
        bool fRunning;
        bool fMoved;
        UINT32 uiGain;
    };
    // At a rate of 1 and over 100 ticks, standing gives 0.5 a tick, walking 0.1 and running
    // nothing.
    const Case cases[] = {{false, false, 50}, {false, true, 10}, {true, true, 0}};
    for (const Case& c : cases)
    {
        PCRecord& pc = AddMember(2, PROFESSION_WITHOUT_STAMINA_RECOVERY);
        pc.uiStamina = 10;
        pc.flStaminaRegenRate = 1.0f;
        // The accumulator keeps fractions between ticks. It starts at zero in each round, so that
        // no rest from the previous case can add a point.
        pc.flStaminaRegenAccum = 0.0f;
        fakes->world.onMovementFlag100 = [&] { return c.fRunning; };
        fakes->world.onDidPartyMoveLastUpdate = [&] { return c.fMoved; };
        PartyStaminaTick(100);
        EXPECT_EQ(V(pc.uiStamina), 10 + c.uiGain) << c.fRunning << c.fMoved;
    }
}

TEST_F(GameTimeTest, StaminaTicksComeEvery1400Milliseconds)
{
    PCRecord& pc = AddMember(2, PROFESSION_WITHOUT_STAMINA_RECOVERY);
    pc.uiStamina = 10;
    pc.flStaminaRegenRate = 2.0f;
    AdvanceGameTime(1399);
    EXPECT_EQ(V(pc.uiStamina), 10u);
    // Together with the 1399 ms before, this makes 2800, which is two whole ticks and leaves
    // nothing in the accumulator.
    AdvanceGameTime(1401); // two ticks standing: 0.5 x 2 x 2
    EXPECT_EQ(V(pc.uiStamina), 12u);
    EXPECT_EQ(V(gStatus.uiStaminaAccum), 0u);
}

TEST_F(GameTimeTest, RegenerationRatesFollowThePools)
{
    PCRecord& pc = AddMember(2);
    pc.uiHPMax = 100;
    pc.uiStaminaMax = 200;
    pc.iSPMax[1] = 40;
    pc.TotalMods.ubMod[67] = 1;
    ComputeRegenRates(&pc);
    // A maximum of 100 hit points gives 60 / 240 = 0.25. For stamina, 200 / 240 x 1.5 = 1.25,
    // where 1.5 is the bonus that the other stamina tests avoid with
    // PROFESSION_WITHOUT_STAMINA_RECOVERY.
    EXPECT_FLOAT_EQ(V(pc.flHPRegenRate), 60.0f / 240.0f);
    EXPECT_FLOAT_EQ(V(pc.flStaminaRegenRate), 200.0f / 240.0f * 1.5f);
    EXPECT_FLOAT_EQ(V(pc.SPRegen[1][0]), 46.0f / 240.0f);
    // A realm that was given no maximum does not regenerate.
    EXPECT_EQ(V(pc.SPRegen[0][0]), 0.0f);
}

// ---- resting ---------------------------------------------------------------

TEST_F(GameTimeTest, RestIsRefusedInCombatAndWhileMoving)
{
    AddMember(2);
    // Each cause is switched off before the next one is set, so each refusal has a single reason.
    // Combat has its own message, 1908; moving and being off the surface share 1942.
    gXStatus.fCombatMode = 1;
    StartRest();
    gXStatus.fCombatMode = 0;
    fMoving = true;
    StartRest();
    fMoving = false;
    fSurface = false;
    StartRest();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1908", "1942", "1942"}));
    EXPECT_FALSE(gXStatus.fResting);
}

TEST_F(GameTimeTest, ARegionCanRefuseTheRest)
{
    AddMember(2);
    // A nonzero answer to event kind 3 forbids the rest. Other kinds get 0, so the rest is refused
    // only if StartRest really sends that kind.
    fakes->level.onDispatchRegionEvent = [](void*, UINT32 uiKind, UINT32)
    { return uiKind == 3 ? 1 : 0; };
    StartRest();
    EXPECT_FALSE(gXStatus.fResting);
}

TEST_F(GameTimeTest, ARestRunsItsEightHoursThroughFadesAndTheFastClock)
{
    AddMember(2);
    gStatus.uiGameSeconds = 1000;
    StartRest();
    ASSERT_TRUE(gXStatus.fResting);
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FADE_OUT);
    EXPECT_EQ(Calls("Level.PlayMusic"), (std::vector<std::string>{"\"Camping.MPL\" 0 1"}));
    EXPECT_EQ(Calls("Interface.EnableTableRegion"), (std::vector<std::string>{"311 true"}));
    // RestUpdate moves the rest on by at most one phase here, and leaves the fade-out only when
    // the screen reports that the fade is done.
    RestUpdate();
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FADE_OUT);

    fFadeDone = true;
    RestUpdate();
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FAST_CLOCK);
    // The end is the game time at the start of the fast clock plus eight hours: 1000 + 8 x 3600 =
    // 29,800.
    EXPECT_EQ(V(gXStatus.uiRestEnd), 29800u);
    EXPECT_EQ(clockRate, CLOCK_RATE_RESTING);
    EXPECT_EQ(Calls("Level.RateTimerSetRate"), (std::vector<std::string>{"0.25"}));
    EXPECT_EQ(Calls("World.SetAllNavigatorsFrozen"), (std::vector<std::string>{"true"}));

    // The test moves the game clock by hand. One second before the end nothing changes; reaching
    // the end time exactly is enough, it need not be passed.
    gStatus.uiGameSeconds = 29799;
    RestUpdate();
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FAST_CLOCK);
    gStatus.uiGameSeconds = 29800;
    RestUpdate();
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FADE_IN);
    EXPECT_EQ(clockRate, CLOCK_RATE_NORMAL);
    EXPECT_EQ(Calls("Level.StartLevelMusic"), (std::vector<std::string>{"1 1"}));

    // fFadeDone is still true, so the fade-in ends on this first update and the rest is closed.
    RestUpdate();
    EXPECT_FALSE(gXStatus.fResting);
    // A rest that ran its full time closes with 1937; the interrupted one in the next test closes
    // with 1938.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1936", "1937"}));
    EXPECT_EQ(Calls("Interface.DisableTableRegion"), (std::vector<std::string>{"311"}));
    EXPECT_EQ(Calls("MainScreen.MGSEnableButtons").size(), 1u);
}

TEST_F(GameTimeTest, AnInterruptedRestIsCutShort)
{
    AddMember(2);
    StartRest();
    fFadeDone = true;
    RestUpdate();
    // Only 100 of the 28,800 seconds have passed, so the jump to the fade-in can come from
    // InterruptRest alone and not from the end time.
    gStatus.uiGameSeconds += 100;
    InterruptRest();
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FADE_IN);
    RestUpdate();
    EXPECT_EQ(Texts().back(), "1938");
}

TEST_F(GameTimeTest, ANightWhenNobodyCanActBecomesAnAutomaticRest)
{
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_ASLEEP] = 5;
    // The worst condition is stored beside the single durations. A test that writes a duration
    // directly has to keep both in step, here and when the sleeper wakes below.
    pc.uiWorstCondition = COND_ASLEEP;
    // Ten milliseconds complete no turn, so the check for a party that cannot act does not wait
    // for one.
    AdvanceGameTime(10);
    ASSERT_TRUE(gXStatus.fResting);
    EXPECT_TRUE(gXStatus.fAutoRest);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1940"}));
    fFadeDone = true;
    RestUpdate();
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FAST_CLOCK);
    gStatus.uiGameSeconds += 100000;
    RestUpdate(); // an automatic rest has no end time
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FAST_CLOCK);
    // An automatic rest cannot be interrupted: the last message is still the one from its start.
    InterruptRest();
    EXPECT_EQ(Texts().back(), "1940");

    pc.uiCondition[COND_ASLEEP] = 0;
    pc.uiWorstCondition = 0;
    // The automatic rest ends from AdvanceGameTime as soon as somebody can act again. RestUpdate
    // then only finishes the fade and prints 1941.
    AdvanceGameTime(10);
    EXPECT_EQ(gXStatus.sRestPhase, REST_PHASE_FADE_IN);
    RestUpdate();
    EXPECT_EQ(Texts().back(), "1941");
    EXPECT_FALSE(gXStatus.fAutoRest);
}

TEST_F(GameTimeTest, WakingAfterACombatAmbushMayLeaveSleepers)
{
    PCRecord& sleeper = AddMember(2);
    // Attribute 6 lowers the throw for sleeping on: 0 takes nothing off and 100 takes off 70.
    sleeper.Attribute[6].uiCurrent = 0;
    AddMember(3).Attribute[6].uiCurrent = 100;
    gXStatus.fCombatMode = 1;
    fakes->combat.onCombatInterruptedRest = [] { return true; };
    // Slot 2: 99 - 20 - 0 = 79 stays asleep for 79 / 30 + 1 = 3 turns; slot
    // 3: 99 - 20 - 70 = 9, also asleep, 1 turn.
    fixtures::ScriptedRandom random({RandFor(100, 99)});
    WakeUp();
    EXPECT_EQ(V(sleeper.uiCondition[COND_ASLEEP]), 3u);
    EXPECT_EQ(V(gStatus.Char[3].uiCondition[COND_ASLEEP]), 1u);
    // The wake flag is set although this character still has three turns of sleep left.
    EXPECT_EQ(gXStatus.RPC[2].fWake, 1);
}

TEST_F(GameTimeTest, TheStoryConditionEndsAfterADayAtTheNextRest)
{
    fixtures::ExpectNotBuilt journal({"Journal.*"});
    PCRecord& pc = AddMember(2);
    // A lasting duration does not count down with the turns, so the condition can only go through
    // the check made at the end of a rest.
    pc.uiCondition[COND_BOUND_TO_MONSTER] = DURATION_LASTING;
    gStatus.fCond19Pending = 1;
    gStatus.uiCond19Start = 100;
    // The three fields belong together: a pending flag, the start in game seconds, and the slot
    // whose condition is lifted.
    gStatus.iCond19Slot = 2;
    gStatus.uiGameSeconds = 100 + GAME_DAY_SECONDS;
    EndRestMessages();
    EXPECT_EQ(V(gStatus.fCond19Pending), 1); // not more than a day yet
    gStatus.uiGameSeconds += 1;
    EndRestMessages();
    EXPECT_EQ(V(gStatus.fCond19Pending), 0);
    EXPECT_EQ(V(gStatus.fCond19Ended), 1);
    EXPECT_EQ(V(pc.uiCondition[COND_BOUND_TO_MONSTER]), 0u);
    EXPECT_EQ(Calls("Conversation.PlayPCQuote"), (std::vector<std::string>{"ptr 52 0 0 127"}));
}

TEST_F(GameTimeTest, TheDeveloperFastClockTogglesTheRate)
{
    // Two toggles must bring back the normal rate, which works because the fake clock remembers
    // the rate that was set.
    ToggleFastClock();
    EXPECT_TRUE(GameClockAccelerated());
    ToggleFastClock();
    EXPECT_FALSE(GameClockAccelerated());
}

// ---- turn effects on characters ----------------------------------------------

TEST_F(GameTimeTest, PoisonHurtsMoreWhenThePartyMoves)
{
    struct Case
    {
        UINT32 uiMoveState;
        UINT32 uiDamage;
    };
    // A modifier of 2 over three turns costs 2 x 3 = 6 hit points while standing, and half as much
    // again, 9, while moving.
    for (const Case& c : {Case{MOVE_STATE_STANDING, 6}, Case{MOVE_STATE_MOVING, 9}})
    {
        PCRecord& pc = AddMember(2);
        pc.uiHP = 50;
        pc.uiHPMax = 50;
        pc.TotalMods.ubMod[8] = 2;
        gStatus.uiMoveState = c.uiMoveState;
        GameTurnsPassedChar(2, 3);
        EXPECT_EQ(V(pc.uiHP), 50 - c.uiDamage);
    }
}

TEST_F(GameTimeTest, HitPointsRegenerateByRestAndMovement)
{
    struct Case
    {
        bool fResting;
        UINT32 uiMoveState;
        UINT32 uiHPGain;
        INT32 iSPGain;
    };
    // The rate is 1 over ten turns. Resting gives the full 10 and outweighs the move state;
    // standing gives half. On the move hit points gain nothing, while spell points still come back
    // at half.
    const Case cases[] = {
        {true, MOVE_STATE_MOVING, 10, 10},
        {false, MOVE_STATE_STANDING, 5, 5},
        {false, MOVE_STATE_MOVING, 0, 5},
    };
    for (const Case& c : cases)
    {
        PCRecord& pc = AddMember(2);
        pc.uiHP = 5;
        pc.uiHPMax = 50;
        pc.flHPRegenRate = 1.0f;
        pc.iSPMax[0] = 50;
        pc.iSPLeft[0] = 5;
        pc.SPRegen[0][0] = 1.0f;
        gXStatus.fResting = c.fResting;
        gStatus.uiMoveState = c.uiMoveState;
        GameTurnsPassedChar(2, 10);
        EXPECT_EQ(V(pc.uiHP), 5 + c.uiHPGain) << c.fResting << c.uiMoveState;
        EXPECT_EQ(V(pc.iSPLeft[0]), 5 + c.iSPGain) << c.fResting << c.uiMoveState;
    }
}

TEST_F(GameTimeTest, FractionsOfAPointWaitInTheAccumulator)
{
    PCRecord& pc = AddMember(2);
    pc.uiHP = 5;
    pc.uiHPMax = 50;
    pc.flHPRegenRate = 0.3f;
    gXStatus.fResting = 1;
    GameTurnsPassedChar(2, 3); // 0.9
    EXPECT_EQ(V(pc.uiHP), 5u);
    GameTurnsPassedChar(2, 1); // 1.2
    EXPECT_EQ(V(pc.uiHP), 6u);
    EXPECT_NEAR(V(pc.flHPRegenAccum), 0.2f, 1e-5f);
    // At full hit points the collected fraction is dropped. If it were kept, it would count
    // towards healing the next wound.
    pc.uiHP = 50;
    GameTurnsPassedChar(2, 1);
    EXPECT_EQ(V(pc.flHPRegenAccum), 0.0f);
}

TEST_F(GameTimeTest, DiseaseStrikesWithAChanceOfTurnsInTenTimesAttributeThree)
{
    // Random(500) is ten times an attribute three of 50, so 100 turns at once give a chance of 100
    // in 500, or 20 percent.
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_DISEASED] = DURATION_LASTING;
    pc.uiHPMax = 50;
    pc.uiHP = 50;
    // Random(500) gives 100: not below 100 turns; 99 is.
    {
        fixtures::ScriptedRandom random({RandFor(500, 100)});
        GameTurnsPassedChar(2, 100);
        EXPECT_EQ(V(pc.uiHPMax), 50u);
    }
    {
        fixtures::ScriptedRandom random({RandFor(500, 99), RandFor(4, 2), RandFor(4, 2)});
        GameTurnsPassedChar(2, 100);
    }
    EXPECT_EQ(V(pc.uiHPMax), 47u);
    // The loss is also booked in iHPMaxAdjust, which is added whenever the maximum is calculated
    // anew. Lowering uiHPMax alone would not outlast the next recalculation.
    EXPECT_EQ(V(pc.iHPMaxAdjust), -3);
}

TEST_F(GameTimeTest, ConditionsAndEnchantmentsCountDown)
{
    PCRecord& pc = AddMember(2);
    pc.uiCondition[COND_FATIGUED] = 3;
    pc.uiCondition[COND_LIGHT] = DURATION_LASTING;
    pc.Enchantment[2].uiStrength = 5;
    pc.Enchantment[2].uiDuration = 2;
    pc.Enchantment[3].uiStrength = 5;
    pc.Enchantment[3].uiDuration = 5;
    // Two turns take the fatigue from 3 to 1 and the longer enchantment from 5 to 3. The shorter
    // one ends at exactly 0, and the lasting condition is left alone.
    GameTurnsPassedChar(2, 2);
    EXPECT_EQ(V(pc.uiCondition[COND_FATIGUED]), 1u);
    EXPECT_EQ(V(pc.uiCondition[COND_LIGHT]), DURATION_LASTING);
    EXPECT_EQ(V(pc.Enchantment[2].uiDuration), 0u);
    EXPECT_EQ(V(pc.Enchantment[3].uiDuration), 3u);
}

TEST_F(GameTimeTest, ModifiersHealHurtAndDrainEachTurn)
{
    PCRecord& pc = AddMember(2);
    pc.uiHP = 10;
    pc.uiHPMax = 50;
    pc.uiStamina = 50;
    pc.TotalMods.ubMod[9] = 2;                // +2 hit points a turn
    // The modifiers are stored as unsigned bytes but read as signed ones. Taken as unsigned, -3
    // would be 253; over four turns it has to take 12 stamina.
    pc.TotalMods.ubMod[10] = UINT8(INT8(-3)); // -3 stamina a turn
    gStatus.uiMoveState = MOVE_STATE_MOVING;  // no regeneration
    GameTurnsPassedChar(2, 4);
    EXPECT_EQ(V(pc.uiHP), 18u);
    EXPECT_EQ(V(pc.uiStamina), 38u);
}

TEST_F(GameTimeTest, MovementStateSettlesAfterTheTurnsTheyStood)
{
    gStatus.uiMoveState = MOVE_STATE_RUNNING;
    gStatus.flRunDistance = 0.0f;
    gStatus.flWalkDistance = 0.0f;
    // A turn without distance turns running into the first standing state, and only a second such
    // turn makes it plain standing.
    GameTurnsPassed(1);
    EXPECT_EQ(V(gStatus.uiMoveState), MOVE_STATE_FIRST_STANDING);
    GameTurnsPassed(1);
    EXPECT_EQ(V(gStatus.uiMoveState), MOVE_STATE_STANDING);
    gStatus.flRunDistance = 40.0f;
    GameTurnsPassed(1);
    EXPECT_EQ(V(gStatus.uiMoveState), MOVE_STATE_RUNNING);
    // The distance is used up by the turn that judged it, so the next turn starts measuring from
    // zero.
    EXPECT_EQ(V(gStatus.flRunDistance), 0.0f);
}
} // namespace
