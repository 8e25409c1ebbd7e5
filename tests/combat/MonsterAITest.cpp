// The monster AI and its combat action choice over the monster rules' test
// world: a stand-in body records what the AI asks of the 3D monsters, and
// the game's random source is scripted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatServicesImpl.h"
#include "combat/CombatSight.h"
#include "combat/Factions.h"
#include "combat/MonsterAI.h"
#include "combat/MonsterActionChoice.h"
#include "combat/SourceTarget.h"
#include "game/GameplayMods.h"
#include "level/Prop.h"
#include "objects/AnimObj.h"
#include "objects/MonsterScript.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"

extern SpellTableRecord* s_pSpellTable;

namespace
{
using namespace monsters;

constexpr UINT32 SPECIES = 1;
constexpr INT32 RAND_TOP = 32767;

// The rand() value that makes Random(n) give k.
INT32 RandFor(UINT32 n, UINT32 k)
{
    // Rounding up finds the smallest draw that reaches k. For n 100 and k 50 it gives (50 x 32767
    // + 99) / 100 = 16384, and 16384 x 100 / 32767 is 50; rounding down would give 16383 and a
    // result of 49. The product is formed in 64 bits so a large k cannot overflow.
    return INT32((UINT64(k) * RAND_TOP + n - 1) / n);
}

// ---- the stand-in body ---------------------------------------------------------------------

struct Body
{
    // Script states are made on first request and owned here, so they live exactly as long as the
    // Body of one test.
    std::map<Monster*, std::unique_ptr<MonsterScriptState>> orders;
    std::map<Monster*, Vector3> positions;
    std::vector<std::string> calls;
    std::vector<Vector3> walks;
    std::vector<Vector3> faced;
    // The switches start out granting what the AI asks for; a test clears one to see how the AI
    // copes with a refusal.
    bool fAtRest = true;
    bool fFollows = true;
    bool fPatrols = true;
    bool fWalks = true;
    bool fRoute = true;
    float flRouteLength = 0.0f;
    INT32 iRouteDoors = 0;
    float flClip = 10000.0f;
    bool fCanWalk = true;
    float flPathToParty = 1000.0f;
};
// The body callbacks capture nothing, so this pointer is their one way to the running test's Body.
// SetUp sets it and TearDown clears it; a callback that uses it outside that span would follow a
// null pointer.
Body* gpBody = nullptr;

MonsterAIBody StandInBody()
{
    MonsterAIBody b;
    b.pFollowParty = [](Monster*, float) -> UINT32
    {
        gpBody->calls.push_back("follow");
        return gpBody->fFollows ? 1 : 0;
    };
    b.pFleeParty = [](Monster*) -> UINT32
    {
        gpBody->calls.push_back("flee");
        return 1;
    };
    b.pWalkTo = [](Monster*, const Vector3& p)
    {
        // The request is logged before the answer is given, so a refused walk still shows up in
        // calls and walks.
        gpBody->calls.push_back("walk");
        gpBody->walks.push_back(p);
        return gpBody->fWalks;
    };
    b.pFollowNavigator = [](Monster*, void*, float) -> UINT32 { return 0; };
    b.pFaceNavigator = [](Monster*, void*) {};
    b.pStop = [](Monster*) { gpBody->calls.push_back("stop"); };
    b.pStartIdle = [](Monster*) { gpBody->calls.push_back("idle"); };
    b.pPatrol = [](Monster*, const Vector3&, float, float, bool fResume)
    {
        // Fresh and resumed patrols are logged under different names, so a test can tell them
        // apart.
        gpBody->calls.push_back(fResume ? "resume patrol" : "patrol");
        return gpBody->fPatrols;
    };
    b.pStopPatrol = [](Monster*) { gpBody->calls.push_back("stop patrol"); };
    b.pAtRest = [](Monster*) { return gpBody->fAtRest; };
    b.pTurnLeft = [](Monster*) { return 0.0f; };
    b.pFaceTowards = [](Monster*, const Vector3& p)
    {
        gpBody->calls.push_back("face");
        gpBody->faced.push_back(p);
    };
    b.pOrders = [](Monster* p) -> MonsterScriptState*
    {
        // Indexing the map creates an empty slot for a monster not seen before. The state is then
        // built once and the same pointer returned from there on, so orders a test writes are the
        // ones the AI reads.
        auto& slot = gpBody->orders[p];
        if (!slot)
            slot = std::make_unique<MonsterScriptState>();
        return slot.get();
    };
    b.pPosition = [](Monster* p) { return gpBody->positions[p]; };
    b.pRouteTo = [](Monster*, const Vector3&, float flLimit, float* pflLength, INT32* piDoors)
    {
        *pflLength = gpBody->flRouteLength;
        *piDoors = gpBody->iRouteDoors;
        // Length and door count are filled in even when the answer is no. A route counts as found
        // up to and including the limit: with a limit of 15000 a route of 16000 is refused.
        return gpBody->fRoute && gpBody->flRouteLength <= flLimit;
    };
    b.pPathToParty = [](Monster*, float, float* pflLength)
    {
        *pflLength = gpBody->flPathToParty;
        return true;
    };
    b.pCanWalkToParty = [](const Vector3&) { return gpBody->fCanWalk; };
    b.pMarkMetParty = [](Monster*) { gpBody->calls.push_back("met party"); };
    b.pCameraPosition = [] { return Vector3(0, 0, 0); };
    b.pRefreshSight = [](bool) {};
    b.pFarClipDistance = [] { return gpBody->flClip; };
    return b;
}

// One group of one monster and a party of one in slot 2, the monster with a
// melee attack the party stands within.
class AIWorld : public MonsterWorld
{
  protected:
    // The base world comes first because the species and the group are made in it. gpBody is set
    // before the body is installed, so no callback can run without a Body behind it. The fakes are
    // wired last, once the monster they serve exists.
    void SetUp() override
    {
        MonsterWorld::SetUp();
        gpBody = &body;
        SetMonsterAIBody(StandInBody());
        gStatus.uiGameSeconds = 1000;
        gStatus.Char[2].uiHPMax = 10;
        MonsterDBRecord& s = DefineSpecies(SPECIES, 3);
        s.Attack[0].fHasAttack = 1;
        s.Attack[0].ubExtraRange = RANGE_MELEE;
        s.Attack[0].usAttackModes = 0x8 | 0x1; // modes 0 and 3
        s.ubAttacksPerRound = 1;
        // One attack a round with two swings gives the 2 attacks left that the choice test
        // expects.
        s.ubSwingsPerAttack = 2;
        s.ubMorale = 1;
        s.flCombatMoveRate = 10.0f;
        pSpecies = &s;
        pGroup = CreateGroup(SPECIES, 1, Vector3{0, 0, 5000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pMonster = Member(pGroup, 0);
        ASSERT_NE(pMonster, nullptr);
        ActivateGroup(pGroup);
        // The 3D pointer is the key of the Body maps and the argument of the body callbacks, so
        // the tests cannot go on without it.
        ASSERT_NE(pMonster->p3D, nullptr);
        pMonster->fActive = 1;
        pGroup->ubDisposition = pMonster->ubDisposition = DISP_HOSTILE;
        // With a maximum of 100, a health value can be read directly as a percentage in the tests
        // below.
        pMonster->uiHP = pMonster->uiHPMax = 100;
        pMonster->uiStamina = pMonster->uiStaminaMax = 50;

        auto& o = fakes.objects;
        // The lambda reads flDistance when it is called, so a test moves the party just by
        // assigning to that field. Distances between monsters use the same figure.
        o.onMonster3DDistanceToParty = [this](Monster*) { return flDistance; };
        o.onMonster3DDistanceTo = [this](Monster*, Monster*) { return flDistance; };
        o.onMonster3DIsCycleSupported = [](Monster*, INT32) { return true; };
        fakes.combat.onReleaseMonToMonVisibilityList = [](MonsterInfoEntry* p)
        { ReleaseMonToMonVisibilityList(p); };
        // The action list goes with the combat record, as the game routes it.
        fakes.combat.onFreeMonsterCombatActions = [](MonsterInfoEntry* p)
        { FreeMonsterCombatActionList(p); };
        fakes.combat.onDestroyMonsterAI = [](MonsterInfoEntry* p) { DestroyMonsterAI(p); };
        InitFactionTables();
    }

    // Combat is ended while the body and the fakes are still in place, since leaving combat may
    // call back into them. Only then is the body replaced by an empty one, gpBody cleared and the
    // base world torn down.
    void TearDown() override
    {
        if (gpCombat != nullptr)
            EndCombat(true);
        // Releases the table that Spell allocated, so the next test starts without spells.
        FreeSpellTables();
        gXStatus.fCombatMode = 0;
        SetMonsterAIBody(MonsterAIBody{});
        gpBody = nullptr;
        MonsterWorld::TearDown();
    }

    // The monster sees the party with a clear line.
    void SeeParty(MonsterInfoEntry* m)
    {
        m->PartySight.fSeesParty = SEEN_NOW;
        m->PartySight.fLineOfSight = 1;
        m->PartySight.fTraceClear = 1;
        m->PartySight.fTraceNoWall = 1;
        m->PartySight.fSpellLine = 1;
    }

    void EnterCombat()
    {
        // The mode and the group's flag are set before the monster enters, so the world already
        // counts as being in combat when its combat record is made. The choice functions need that
        // record. A failed assertion here returns from this helper, not from the calling test.
        gXStatus.fCombatMode = 1;
        pGroup->fInCombat = 1;
        MonsterEntersCombat(pMonster);
        ASSERT_NE(pMonster->pCombat, nullptr);
    }

    // Needs a monster with a 3D body, because the state is looked up by that pointer.
    MonsterScriptState& Orders(MonsterInfoEntry* m) { return *GetMonsterAIBody().pOrders(m->p3D); }

    // A spell table of 150 spells, all absent until a test fills one.
    SpellTableRecord& Spell(INT32 iSpell)
    {
        // The table is built on first use and shared by later calls in the same test, so several
        // spells can be filled in one after another. Zeroed records have fMonsterCastable 0, which
        // makes them unusable to monsters. The index is not checked and must stay below 150.
        if (s_pSpellTable == nullptr)
        {
            FreeSpellTables();
            s_pSpellTable =
                static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
            s_uiSpellCount = 150;
        }
        return s_pSpellTable[iSpell];
    }

    // The mask is needed because the same field also carries other bits, such as
    // RT_AI_REAPPLY_BIT.
    UINT8 Mode() const { return pMonster->ubMoveFlags & RT_AI_MODE_MASK; }

    Body body;
    PartyOfOne party;
    MonsterDBRecord* pSpecies = nullptr;
    MonsterGroupEntry* pGroup = nullptr;
    MonsterInfoEntry* pMonster = nullptr;
    // 500 units lies within the melee reach of the attack set up above; tests raise it to put the
    // party out of reach.
    float flDistance = 500.0f;
    // Searching from position 0 matches just the start of the name, so the predicate is false for
    // names beginning with "MonsterAI." and true for the rest.
    fixtures::ExpectNotBuilt laterParts{[](const std::string& name)
                                        { return name.rfind("MonsterAI.", 0) != 0; }};
};

// ---- the combat action choice ----------------------------------------------------------------

struct ChoiceCase
{
    const char* zName;
    UINT8 ubFlee;
    UINT8 ubMorale;
    UINT8 ubDisposition;
    UINT8 fNeutralStays;
    // Written straight into uiHP, which works as a percentage because the maximum is 100.
    INT32 iHPPercent;
    float flDistance;
    UINT32 uiWorst;
    bool fHeld;
    bool fMovedAway;
    bool fGaveUpChase;
    // The action codes seen here are -1 for none, 0 attack, 4 flee, 5 approach, 6 move away and 7
    // hurry closer.
    INT32 iExpected;
};

TEST_F(AIWorld, TheActionFollowsTheSpeciesPercentagesAndTheSituation)
{
    // The roll is 50 in each row, so a flee chance of 60 flees and 40 does not. The rows share one
    // monster, so each states all the inputs the loop writes.
    const ChoiceCase cases[] = {
        {"flee 60 against a roll of 50", 60, 1, DISP_HOSTILE, 0, 100, 500, 0, false, false, false,
         4},
        {"flee 40 against 50: attack the member in reach", 40, 1, DISP_HOSTILE, 0, 100, 500, 0,
         false, false, false, 0},
        {"flee 0 and morale 0 always flee", 0, 0, DISP_HOSTILE, 0, 100, 500, 0, false, false, false,
         4},
        {"a neutral moves away", 0, 1, DISP_NEUTRAL, 0, 100, 500, 0, false, false, false, 6},
        {"a neutral that will not retreat does nothing", 0, 1, DISP_NEUTRAL, 1, 100, 500, 0, false,
         false, false, -1},
        {"healthy and out of reach approaches", 0, 1, DISP_HOSTILE, 0, 100, 5000, 0, false, false,
         false, 5},
        {"hurt (95 percent) and out of reach hurries", 0, 1, DISP_HOSTILE, 0, 95, 5000, 0, false,
         false, false, 7},
        {"held and out of reach moves away", 0, 1, DISP_HOSTILE, 0, 100, 5000, 0, true, false,
         false, 6},
        {"too badly off to act", 0, 1, DISP_HOSTILE, 0, 100, 500, 15, false, false, false, -1},
        {"moved away, now within short range: comes back", 0, 1, DISP_HOSTILE, 0, 100, 1500, 0,
         false, true, false, 5},
        {"moved away and still far: flees on", 0, 1, DISP_HOSTILE, 0, 100, 2500, 0, false, true,
         false, 4},
        {"gave up the chase: an approach becomes moving away", 0, 1, DISP_HOSTILE, 0, 100, 5000, 0,
         false, false, true, 6},
        {"gave up the chase, but an attack on the party stays", 0, 1, DISP_HOSTILE, 0, 100, 500, 0,
         false, false, true, 0},
    };
    EnterCombat();
    SeeParty(pMonster);
    for (const ChoiceCase& c : cases)
    {
        // A fresh script for each row keeps the first roll at 50, however many draws the row
        // before used up.
        fixtures::ScriptedRandom random({RandFor(100, 50)});
        pSpecies->ubActionChance[4] = c.ubFlee;
        pSpecies->ubMorale = c.ubMorale;
        pSpecies->fNeutralNoRetreat = c.fNeutralStays;
        pMonster->ubDisposition = c.ubDisposition;
        pMonster->uiHP = UINT32(c.iHPPercent);
        pMonster->uiWorstCondition = c.uiWorst;
        // A non-zero value in condition 12 holds the monster in place, which rules out walking up
        // to the party.
        pMonster->uiCondition[12] = c.fHeld ? 9999 : 0;
        flDistance = c.flDistance;
        // This flag and the two below are changed by the choice itself or by an earlier row, so
        // they are rewritten to keep the rows independent.
        MonsterCombat(pMonster)->fMovedAway = c.fMovedAway ? 1 : 0;
        MonsterCombat(pMonster)->fActed = 0;
        pGroup->fGaveUpChase = c.fGaveUpChase ? 1 : 0;
        Target none;
        // Storing an empty target wipes the one an attack row left behind.
        StoreTarget(none, pMonster->Target);

        EXPECT_EQ(ChooseMonsterCombatAction(pMonster), c.iExpected) << c.zName;
        EXPECT_EQ(INT32(pMonster->iCombatAction), c.iExpected) << c.zName;
        if (c.iExpected == 0)
        {
            Target target;
            LoadTarget(pMonster->Target, &target, "test");
            EXPECT_EQ(target.iType, TARGET_TYPE_CHAR) << c.zName;
            EXPECT_EQ(target.iChar, 2) << c.zName;
            // The attack mode bits are 0x9, so modes 0 and 3 are both valid picks and the test
            // accepts either.
            EXPECT_TRUE(INT32(pMonster->iActionParam) == 0 || INT32(pMonster->iActionParam) == 3)
                << c.zName;
            EXPECT_EQ(UINT32(MonsterCombat(pMonster)->uiAttacksLeft), 2u) << c.zName << ": swings";
        }
        if (c.uiWorst >= 15)
        {
            // A monster too badly off is also marked as having acted, so its turn is used up
            // although it chose nothing.
            EXPECT_EQ(MonsterCombat(pMonster)->fActed, 1) << c.zName;
        }
        if (c.fMovedAway && c.iExpected != 4)
        {
            // At 1500 the monster turns back and the flag is cleared; at 2500 it goes on fleeing,
            // and that row is left out of this check.
            EXPECT_EQ(MonsterCombat(pMonster)->fMovedAway, 0) << c.zName;
        }
    }
}

TEST_F(AIWorld, AnUnnoticedOnlyTargetLeavesTheMonsterDefendingAndMayTrainEvasion)
{
    EnterCombat();
    SeeParty(pMonster);
    // 75 percent of 200 is 150, above what a roll out of 100 can reach, so the member evades
    // notice for certain.
    gStatus.Char[2].Skill[11].uiCurrent = 200; // 75 % of it exceeds any roll
    gStatus.Char[2].Skill[11].fUsable = 1;
    fixtures::ScriptedRandom random({RandFor(100, 50)});
    EXPECT_FALSE(SelectMonsterCombatAction(pMonster, false, false, true));
    EXPECT_EQ(MonsterCombatActionCount(pMonster), 0);
    // With no entry to pick from, the choice falls back to action 1, defending.
    EXPECT_EQ(ChooseMonsterCombatAction(pMonster), 1);

    // A skill of 0 takes the evasion away, so the same call now finds its target.
    gStatus.Char[2].Skill[11].uiCurrent = 0;
    ASSERT_TRUE(SelectMonsterCombatAction(pMonster, false, false, true));
    // One entry for each attack mode bit.
    ASSERT_EQ(MonsterCombatActionCount(pMonster), 2);
    EXPECT_EQ(MonsterCombatActionAt(pMonster, 0)->iValue, 0);
    EXPECT_EQ(MonsterCombatActionAt(pMonster, 1)->iValue, 3);
    // The selection leaves its list on the monster, so the test frees it and checks that the count
    // is back to 0.
    FreeMonsterCombatActionList(pMonster);
    EXPECT_EQ(MonsterCombatActionCount(pMonster), 0);
}

TEST_F(AIWorld, AKeptTargetThatIsNoLongerValidGivesNoAction)
{
    EnterCombat();
    SeeParty(pMonster);
    Target gone;
    gone.iType = TARGET_TYPE_MONSTER;
    gone.iMonsterID = 9999;
    StoreTarget(gone, pMonster->Target);
    fixtures::ScriptedRandom random({RandFor(100, 99)});
    // The stored target names a monster that does not exist. When told to keep its target, the
    // selection must fail and not switch to the party member in reach.
    EXPECT_FALSE(SelectMonsterCombatAction(pMonster, true, false, false));
    StoreTarget(Target{}, pMonster->Target);
    Target member;
    member.iType = TARGET_TYPE_CHAR;
    member.iChar = 2;
    StoreTarget(member, pMonster->Target);
    // The same call succeeds once the kept target is the member in slot 2, so the failure above
    // came from the target alone.
    EXPECT_TRUE(SelectMonsterCombatAction(pMonster, true, false, false));
}

TEST_F(AIWorld, TheSpellSlotsWeighFiveTenAndFifteen)
{
    EnterCombat();
    SeeParty(pMonster);
    for (INT32 iSpell : {1, 4, 5}) // spells that always profit
    {
        SpellTableRecord& r = Spell(iSpell);
        r.fMonsterCastable = 1;
        r.iTargetKind = 0; // the caster itself
        r.iRealm = 1;
    }
    pSpecies->ubSpells[0] = 1;
    pSpecies->ubSpells[3] = 4;
    pSpecies->ubSpells[7] = 5;
    EXPECT_EQ(MonsterSpellSlotWeight(0), 5);
    EXPECT_EQ(MonsterSpellSlotWeight(6), 10);
    EXPECT_EQ(MonsterSpellSlotWeight(9), 15);
    const struct
    {
        UINT32 uiRoll;
        // The filled slots 0, 3 and 7 weigh 5, 10 and 15, together 30. Rolls 0 to 4 therefore give
        // spell 1, 5 to 14 spell 4 and 15 to 29 spell 5; the rows test both ends of each band.
        INT32 iSpell;
    } cases[] = {{0, 1}, {4, 1}, {5, 4}, {14, 4}, {15, 5}, {29, 5}};
    for (const auto& c : cases)
    {
        fixtures::ScriptedRandom random({RandFor(30, c.uiRoll)});
        EXPECT_EQ(ChooseMonsterSpell(pMonster, pSpecies), c.iSpell) << c.uiRoll;
    }
}

TEST_F(AIWorld, AHealerCastsOnlyAtAWoundedAlly)
{
    EnterCombat();
    SeeParty(pMonster);
    SpellTableRecord& heal = Spell(6);
    heal.fMonsterCastable = 1;
    heal.iTargetKind = 1; // a friend
    heal.iRealm = 1;
    pSpecies->ubSpells[0] = 6;
    // A chance of 100 against the roll of 10 below makes the monster cast whenever it has a spell
    // it can use.
    pSpecies->ubActionChance[2] = 100;
    // The ally stands in a group of its own, so the healer has to find it beyond its own group.
    MonsterGroupEntry* pFriends = CreateGroup(SPECIES, 1, Vector3{0, 0, 6000}, false, false, false);
    ASSERT_NE(pFriends, nullptr);
    ActivateGroup(pFriends);
    MonsterInfoEntry* pAlly = Member(pFriends, 0);
    pAlly->fActive = 1;
    pFriends->ubDisposition = pAlly->ubDisposition = DISP_HOSTILE;
    pFriends->fInCombat = 1;
    MonsterEntersCombat(pAlly);
    pAlly->uiHP = pAlly->uiHPMax = 40;
    fakes.objects.onMonsterCanSeeMonster = [](Monster*, Monster*) { return true; };
    // This pass creates the record that the lookup below returns, so it has to run after the ally
    // is in combat and the sight fake is set.
    UpdateAllMonstersLOSAndLOF(pMonster, false, false);
    MonsterVisibility* pRecord = FindMonToMonVisibility(pMonster, pAlly);
    ASSERT_NE(pRecord, nullptr);
    // Sight and clear lines are forced by hand, so the ally's health is the one thing left to
    // decide the outcome.
    pRecord->ubSeen = SEEN_NOW;
    pRecord->fTraceClear = pRecord->fTraceNoWall = pRecord->fSpellLine = 1;
    pRecord->fLineOfSight = 1;

    EXPECT_FALSE(MonsterCanCastSpell(pMonster, 6, true)) << "the ally is whole";
    // One point missing out of 40 is enough to make the ally worth healing.
    pAlly->uiHP = 39;
    ASSERT_TRUE(MonsterCanCastSpell(pMonster, 6, true));
    fixtures::ScriptedRandom random({RandFor(100, 10)});
    pMonster->uiCondition[12] = 9999; // held: no approach, the spell rule decides
    EXPECT_EQ(ChooseMonsterCombatAction(pMonster), 2);
    EXPECT_EQ(INT32(pMonster->iActionParam), 6);
    Target target;
    LoadTarget(pMonster->Target, &target, "test");
    EXPECT_EQ(target.iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(target.iMonsterID, INT32(pAlly->uiMonsterID));
    EXPECT_FALSE(MonsterActionEngagesParty(pMonster)) << "healing engages nobody";
}

TEST_F(AIWorld, SilenceSummoningAndLowGravityRefuseASpell)
{
    SpellTableRecord& r = Spell(60);
    r.fMonsterCastable = 1;
    r.iRealm = 0;
    r.iTargetKind = 8;
    EXPECT_TRUE(MonsterCanCastSpell(pMonster, 60, true));
    EXPECT_FALSE(MonsterCanCastSpell(pMonster, 0, false));
    // A value of 7 refuses this spell and -1 lifts the refusal, so the field is put back before
    // silence is tested.
    pMonster->iMasterID = 7;
    EXPECT_FALSE(MonsterCanCastSpell(pMonster, 60, false)) << "a summoner holding a dependent";
    pMonster->iMasterID = -1;
    pMonster->uiCondition[8] = 9999;
    EXPECT_FALSE(MonsterCanCastSpell(pMonster, 60, false)) << "silenced";
    // Silence is still in force here. A list 3 spell stays refused for the species as set up, but
    // once its type is 5 the same spell passes despite the condition.
    r.fList3 = 1;
    EXPECT_FALSE(MonsterCanCastSpell(pMonster, 60, false)) << "list 3 needs a speaking type";
    pSpecies->ubType = 5;
    EXPECT_TRUE(MonsterCanCastSpell(pMonster, 60, false));
    // Without this mark the spell is refused, even for the type that could cast it a moment ago.
    r.fMonsterCastable = 0;
    EXPECT_FALSE(MonsterCanCastSpell(pMonster, 60, false));
}

// ---- the real-time modes -----------------------------------------------------------------------

TEST_F(AIWorld, AHostileLeaderThatSeesThePartyChargesUnlessBadlyHurt)
{
    SeeParty(pMonster);
    const struct
    {
        UINT32 uiHP;
        UINT8 ubMode;
        const char* zCall;
    } cases[] = {{20, RT_AI_MODE_FLEE, "flee"}, {21, RT_AI_MODE_CHARGE_PARTY, "follow"}};
    // At 20 of 100 health the monster flees and at 21 it charges, so the limit itself still counts
    // as badly hurt.
    for (const auto& c : cases)
    {
        body.calls.clear();
        pMonster->ubMoveFlags = 0;
        pMonster->uiHP = c.uiHP;
        DoMonsterRTAI(pMonster, true);
        EXPECT_EQ(Mode(), c.ubMode) << c.uiHP;
        ASSERT_FALSE(body.calls.empty());
        EXPECT_EQ(body.calls.back(), c.zCall) << c.uiHP;
    }
    // The charge that cannot start leaves the monster standing.
    body.fFollows = false;
    // Clearing the mode makes the leader decide afresh; a charge already under way could hide the
    // refused start.
    pMonster->ubMoveFlags = 0;
    pMonster->uiHP = 100;
    DoMonsterRTAI(pMonster, true);
    EXPECT_EQ(Mode(), RT_AI_MODE_NONE);
}

TEST_F(AIWorld, AGuardWalksBackFromFifteenHundredAway)
{
    MonsterScriptState& orders = Orders(pMonster);
    orders.fOrdersDone = 1;
    orders.ubOrderKind = ORDER_GUARD;
    orders.vHome = Vector3(0, 0, 0);
    const struct
    {
        // The limit is inclusive: at exactly 1500 from home the guard walks back, at 1499 it
        // stays.
        float flAway;
        UINT8 ubMode;
    } cases[] = {{1500.0f, RT_AI_MODE_GO_TO_POINT}, {1499.0f, RT_AI_MODE_NONE}};
    for (const auto& c : cases)
    {
        pMonster->ubMoveFlags = RT_AI_MODE_FACE;
        body.positions[pMonster->p3D] = Vector3(c.flAway, 0, 0);
        DoMonsterRTAI(pMonster, true);
        EXPECT_EQ(Mode(), c.ubMode) << c.flAway;
    }
    // A guard that cannot path home waits and is counted as stuck.
    body.fWalks = false;
    body.positions[pMonster->p3D] = Vector3(5000, 0, 0);
    pMonster->ubMoveFlags = RT_AI_MODE_FACE;
    pMonster->ubAIState = 0;
    DoMonsterRTAI(pMonster, true);
    EXPECT_EQ(Mode(), RT_AI_MODE_NONE);
    // The refused walk sets a wait of 20 and raises the state from 0 to 2.
    EXPECT_EQ(pMonster->ubAITimer, 20);
    EXPECT_EQ(pMonster->ubAIState, 2);
}

TEST_F(AIWorld, ARandomPointPatrolNeverPicksItsCurrentPointTwice)
{
    MonsterScriptState& orders = Orders(pMonster);
    orders.fOrdersDone = 1;
    orders.ubOrderKind = ORDER_RANDOM_POINT_PATROL;
    orders.orderPoints = {Vector3(0, 0, 0)};
    body.positions[pMonster->p3D] = Vector3(0, 0, 0);
    pMonster->ubMoveFlags = RT_AI_MODE_GO_TO_POINT;
    DoMonsterRTAI(pMonster, true);
    // With a single point there is no other to pick, so the index stays 0.
    EXPECT_EQ(orders.iOrderPoint, 0) << "one point";

    orders.orderPoints = {Vector3(0, 0, 0), Vector3(9000, 0, 0), Vector3(0, 0, 9000)};
    for (UINT32 uiRoll = 0; uiRoll < 3; ++uiRoll)
    {
        // One of the other two points is drawn, so the range is 2 and the rolls run 0, 1, 0.
        fixtures::ScriptedRandom random({RandFor(2, uiRoll % 2)});
        const INT8 iBefore = orders.iOrderPoint;
        // Standing on its current point counts as having arrived, which makes the AI pick the next
        // one.
        body.positions[pMonster->p3D] = orders.orderPoints[size_t(iBefore)];
        pMonster->ubMoveFlags = RT_AI_MODE_GO_TO_POINT;
        DoMonsterRTAI(pMonster, true);
        EXPECT_NE(orders.iOrderPoint, iBefore) << uiRoll;
        EXPECT_EQ(Mode(), RT_AI_MODE_GO_TO_POINT);
        EXPECT_FLOAT_EQ(body.walks.back().x, orders.orderPoints[size_t(orders.iOrderPoint)].x);
    }
}

TEST_F(AIWorld, ANoiseDrawsTheMonsterOnlyWhenItCarriesPastTheDoors)
{
    MonsterScriptState& orders = Orders(pMonster);
    orders.fOrdersDone = 1;
    orders.ubOrderKind = ORDER_GUARD;
    const struct
    {
        // One door keeps a noise of 10000 from drawing the monster over a route of 6000, while
        // 40000 carries through it. Without doors 10000 is enough up to 15000 units, so a route of
        // 16000 fails.
        INT32 iLoudness;
        float flRoute;
        INT32 iDoors;
        UINT8 ubMode;
    } cases[] = {
        {10000, 6000.0f, 1, RT_AI_MODE_LISTEN},
        {40000, 6000.0f, 1, RT_AI_MODE_GO_TO_NOISE},
        {10000, 6000.0f, 0, RT_AI_MODE_GO_TO_NOISE},
        {10000, 16000.0f, 0, RT_AI_MODE_LISTEN}, // beyond 1.5 x the loudness
    };
    for (const auto& c : cases)
    {
        pMonster->ubMoveFlags = 0;
        // A listening row leaves the timer at 30, which would hold up the next row.
        pMonster->ubAITimer = 0;
        pMonster->iNoiseLoudness = c.iLoudness;
        pMonster->vNoisePosition[0] = 6000.0f;
        body.flRouteLength = c.flRoute;
        body.iRouteDoors = c.iDoors;
        body.calls.clear();
        DoMonsterRTAI(pMonster, true);
        EXPECT_EQ(Mode(), c.ubMode) << c.iLoudness << " " << c.iDoors;
        if (c.ubMode == RT_AI_MODE_LISTEN)
        {
            EXPECT_EQ(INT32(pMonster->iNoiseLoudness), 0) << "a heard noise is spent";
            EXPECT_EQ(pMonster->ubAITimer, 30);
            EXPECT_FLOAT_EQ(body.faced.back().x, 6000.0f);
        }
        else
            EXPECT_FLOAT_EQ(body.walks.back().x, 6000.0f);
    }
}

TEST_F(AIWorld, SwitchingTheRealTimeAIOffStopsMovingMonsters)
{
    SeeParty(pMonster);
    DoMonsterRTAI(pMonster, true);
    ASSERT_EQ(Mode(), RT_AI_MODE_CHARGE_PARTY);
    body.calls.clear();
    ToggleMonsterRealTimeAI();
    EXPECT_FALSE(MonsterRealTimeAIOn());
    EXPECT_EQ(Mode(), RT_AI_MODE_NONE);
    EXPECT_EQ(body.calls.front(), "stop");
    EXPECT_EQ(Calls("MainScreen.MGSTextBoxAddMessage"), 1u);
    // The group pass no longer decides for the leader.
    pMonster->uiHP = 10;
    MonsterGroupsRealTimePass(false);
    EXPECT_EQ(Mode(), RT_AI_MODE_NONE);
    // The switch is not part of the fixture, so it is turned back on for the tests that follow.
    ToggleMonsterRealTimeAI();
    EXPECT_TRUE(MonsterRealTimeAIOn());
}

// In combat the periodic pass looks again at what the monsters see only once
// something changed it: here a door prop that ran its once-played opening to
// its end. Outside combat it looks every time.
TEST_F(AIWorld, APropThatStopsHasTheMonstersLookAgainInCombat)
{
    MonsterAIBody counting = StandInBody();
    counting.pRefreshSight = [](bool) { gpBody->calls.push_back("refresh sight"); };
    SetMonsterAIBody(counting);
    auto refreshes = [this]
    { return std::count(body.calls.begin(), body.calls.end(), std::string("refresh sight")); };
    gfSightRecheck = 0;
    gXStatus.fCombatMode = 1;
    MonsterAIPeriodicPass();
    EXPECT_EQ(refreshes(), 0) << "nothing changed";

    Prop door;
    PropRep& r = *door.Rep();
    r.pAnimObj = AnimObjCreate();
    r.pAnimObj->ubKind = ANIMOBJ_RIGID_PARTS;
    r.pAnimObj->ubFrameCount = 10;
    r.ubEndMode = PROP_END_WRAP;
    r.ubPlayMode = PROP_PLAY_ONCE;
    r.ubActive = 1;
    r.ubLastFrame = 9;
    r.ubFrame = 8;
    r.ubDirection = PROP_FORWARD;
    r.fRunning = 1;
    // From frame 8, five steps run past the last frame, 9, so the once-played opening ends and the
    // prop stops. That stop asks for the new look.
    door.AdvanceFrames(5, door.GetFrameCount());
    ASSERT_EQ(r.fRunning, 0) << "the door has stopped";
    MonsterAIPeriodicPass();
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(gfSightRecheck, 0);
    MonsterAIPeriodicPass();
    EXPECT_EQ(refreshes(), 1) << "once for each change";

    gXStatus.fCombatMode = 0;
    MonsterAIPeriodicPass();
    MonsterAIPeriodicPass();
    // The one refresh from combat plus one for each of the two passes outside it makes 3.
    EXPECT_EQ(refreshes(), 3);
}

// ---- the group passes ------------------------------------------------------------------------

TEST_F(AIWorld, AGroupActivatesAndDeactivatesByDistance)
{
    pGroup->fActive = 0;
    const struct
    {
        float flDistance;
        UINT8 fActiveBefore;
        UINT8 fActiveAfter;
    } cases[] = {{14999.0f, 0, 1}, {15001.0f, 0, 0}, {20001.0f, 1, 0}, {19999.0f, 1, 1}};
    // A group wakes below 15000 and sleeps beyond 20000. In between it keeps its state, so a party
    // moving around one limit does not switch it back and forth.
    for (const auto& c : cases)
    {
        if (c.fActiveBefore != 0 && pGroup->fActive == 0)
            ActivateGroup(pGroup);
        if (c.fActiveBefore == 0 && pGroup->fActive != 0)
            DeactivateGroup(pGroup);
        flDistance = c.flDistance;
        MonsterGroupsRealTimePass(false);
        EXPECT_EQ(pGroup->fActive, c.fActiveAfter) << c.flDistance;
    }
}

TEST_F(AIWorld, AfterARestartTheStaggeredPassVisitsANearGroupOnItsFifthFrame)
{
    // Whatever passes ran before (an earlier level, an earlier game of the
    // process), a restart puts group 0 on the same frames again. A visit
    // shows as the inactive group's activation.
    for (const INT32 iEarlierPasses : {0, 3, 7})
    {
        for (INT32 i = 0; i < iEarlierPasses; ++i)
            MonsterGroupsRealTimePass(true);
        // The earlier passes may have woken the group, so it is put to sleep again just before the
        // restart.
        pGroup->fActive = 0;
        RestartMonsterGroupPass();
        for (UINT32 uiFrame = 1; uiFrame < 5; ++uiFrame)
        {
            MonsterGroupsRealTimePass(true);
            EXPECT_EQ(pGroup->fActive, 0) << iEarlierPasses << " earlier, frame " << uiFrame;
        }
        MonsterGroupsRealTimePass(true);
        EXPECT_EQ(MonsterGroupPassFrame(), 5u);
        EXPECT_EQ(pGroup->fActive, 1) << iEarlierPasses << " earlier passes";
    }
}

TEST_F(AIWorld, AHostileGroupThatSeesThePartyEntersCombat)
{
    flDistance = 3000.0f;
    EXPECT_FALSE(GroupShouldEnterCombat(pGroup)) << "it has not seen the party";
    SeeParty(pMonster);
    pMonster->PartySight.fTraceNoWall = 0;
    EXPECT_FALSE(GroupShouldEnterCombat(pGroup)) << "a wall between";
    SeeParty(pMonster);
    // Out of reach, but close enough to charge in a straight line.
    EXPECT_TRUE(GroupShouldEnterCombat(pGroup));
    // At 3000 the attack does not reach, so entering combat hangs on a straight walk to the party;
    // at 500 it no longer matters.
    body.fCanWalk = false;
    EXPECT_FALSE(GroupShouldEnterCombat(pGroup));
    flDistance = 500.0f;
    EXPECT_TRUE(GroupShouldEnterCombat(pGroup)) << "its attack reaches now";
    pGroup->ubDisposition = DISP_NEUTRAL;
    EXPECT_FALSE(GroupShouldEnterCombat(pGroup));
    pGroup->ubDisposition = DISP_HOSTILE;
    flDistance = 40000.0f;
    EXPECT_FALSE(GroupShouldEnterCombat(pGroup)) << "beyond its senses";

    flDistance = 500.0f;
    MonsterGroupsRealTimePass(false);
    EXPECT_EQ(pGroup->fInCombat, 1);
}

// Outside a fight a group of a species that turns hostile when approached
// does so once it sees the party within that distance; and when its
// disposition has had its time, it goes back to its species' default.
TEST_F(AIWorld, AnApproachedGroupTurnsHostileAndLaterFallsBackToItsDefault)
{
    CombatServicesImpl combat;
    fakes.combat.onGroupSeesParty = [&](MonsterGroupEntry* g) { return combat.GroupSeesParty(g); };
    fakes.combat.onSetGroupDisposition = [&](MonsterGroupEntry* g, UINT8 ubDisposition, bool f)
    { combat.SetGroupDisposition(g, ubDisposition, f); };
    pSpecies->iHostileRange = 3; // 1500 units
    pGroup->ubDisposition = pMonster->ubDisposition = DISP_NEUTRAL;
    pGroup->uiDispositionTime = gStatus.uiGameSeconds; // its time has not run out
    SeeParty(pMonster);
    // The game rules measure from the monster's navigator to the party.
    fakes.world.onNavigatorGetPosition = [this](Navigator*, Vector3* pPosition)
    {
        *pPosition = Vector3{0, 0, flDistance};
        return true;
    };
    fakes.world.onGetPartyPosition = [](Vector3* pPosition)
    {
        *pPosition = Vector3{0, 0, 0};
        return true;
    };
    const struct
    {
        float flDistance;
        bool fSees;
        UINT8 ubAfter;
    } cases[] = {{1600.0f, true, DISP_NEUTRAL},
                 {1400.0f, false, DISP_NEUTRAL},
                 {1400.0f, true, DISP_HOSTILE}};
    for (const auto& c : cases)
    {
        flDistance = c.flDistance;
        pMonster->PartySight.fSeesParty = c.fSees ? SEEN_NOW : 0;
        MonsterGroupsRealTimePass(false);
        EXPECT_EQ(pGroup->ubDisposition, c.ubAfter) << c.flDistance << " " << c.fSees;
        // Once the group is fighting, the rule for approached groups no longer applies, so the
        // loop stops.
        if (pGroup->fInCombat != 0)
            break;
    }

    // Far off, with its time run out, it takes the default again.
    if (gpCombat != nullptr)
        EndCombat(true);
    pGroup->fInCombat = 0;
    gXStatus.fCombatMode = 0;
    flDistance = 5000.0f;
    // A stamp of 0 against a clock of 1000 lets the disposition run out, and 5000 units is too far
    // to provoke the group again. The fallback stamps the current time.
    pGroup->uiDispositionTime = 0;
    MonsterGroupsRealTimePass(false);
    EXPECT_EQ(pGroup->ubDisposition, DISP_NEUTRAL);
    const UINT32 uiTime = pGroup->uiDispositionTime;
    EXPECT_EQ(uiTime, UINT32(gStatus.uiGameSeconds));
}

TEST_F(AIWorld, AGroupThatHearsTheNoiseWalksToIt)
{
    MonsterScriptState& orders = Orders(pMonster);
    orders.fOrdersDone = 1;
    orders.ubOrderKind = ORDER_GUARD;
    pSpecies->ubReserved451[1] = 100; // hearing: every margin is heard
    pMonster->vPosition[0] = pMonster->vPosition[1] = pMonster->vPosition[2] = 0;
    body.flRouteLength = 2000.0f;
    MakeNoise(Vector3(3000, 0, 0), 40000, NOISE_PARTY);
    ASSERT_GT(INT32(pMonster->iNoiseLoudness), 0);
    MonsterGroupsRealTimePass(false);
    EXPECT_EQ(Mode(), RT_AI_MODE_GO_TO_NOISE);
    ASSERT_FALSE(body.walks.empty());
    EXPECT_FLOAT_EQ(body.walks.back().x, 3000.0f);
    // Once there and at rest, the noise is done with.
    body.positions[pMonster->p3D] = Vector3(3000, 0, 0);
    body.fAtRest = true;
    MonsterGroupsRealTimePass(false);
    // Arriving clears the loudness, so the same noise cannot draw the monster a second time.
    EXPECT_EQ(INT32(pMonster->iNoiseLoudness), 0);
}

TEST_F(AIWorld, AWoundedMonsterWithoutMoraleFleesInTheRoundAndAfterIt)
{
    pSpecies->ubMorale = 0;
    pSpecies->ubActionChance[4] = 0;
    EnterCombat();
    SeeParty(pMonster);
    pMonster->uiHP = 15;
    // 99 is the highest roll out of 100, so fleeing here shows that a chance of 100 cannot fail.
    fixtures::ScriptedRandom random({RandFor(100, 99)});
    EXPECT_EQ(MonsterFleeChance(pMonster, pSpecies), 100);
    EXPECT_EQ(ChooseMonsterCombatAction(pMonster), 4);
    // Out of combat the same monster runs from the party it sees.
    MonsterLeavesCombat(pMonster);
    pGroup->fInCombat = 0;
    gXStatus.fCombatMode = 0;
    body.calls.clear();
    DoMonsterRTAI(pMonster, true);
    EXPECT_EQ(Mode(), RT_AI_MODE_FLEE);
    EXPECT_EQ(body.calls.back(), "flee");
}

TEST_F(AIWorld, AGroupOutOfContactLeavesCombatAndItsLeaderTakesUpItsMode)
{
    EnterCombat();
    // Both sight and awareness are cleared, since either could count as contact and keep the group
    // fighting.
    pMonster->PartySight.fSeesParty = SEEN_NOT;
    pMonster->Awareness.ubState = AWARE_NONE;
    UpdateGroupsLeavingCombat();
    EXPECT_EQ(pGroup->fInCombat, 0);
    // The bit marks that the leader's real-time mode is to be taken up again after the fight.
    EXPECT_NE(pMonster->ubMoveFlags & RT_AI_REAPPLY_BIT, 0);
}
} // namespace
