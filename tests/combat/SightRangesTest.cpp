// Sight ranges, the memory of sightings, noise, range categories and the
// formation rows, over the monster rules' test world and the service fakes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "game/Gameloop.h"
#include "platform/Clock.h"

namespace
{
using namespace monsters;

// Passed to SightRange as the full range, so 100 percent comes out as 10000 units and the 2
// percent floor as 200.
constexpr float VIEWING = 10000.0f;

// ---- the sight range ----------------------------------------------------------------

struct RangeCase
{
    const char* zName;
    float flTargetHeading; // radians from the viewer's heading of 0
    INT32 iSight;
    INT32 iLevel;
    float flDistance;
    INT32 iConcealment;
    INT32 iAlert;
    INT32 iBonus;
    bool fBlind;
    bool fSeesBlind;
    bool fAllRound;
    // Share of VIEWING that SightRange should return, in percent; 10 stands for a range of 1000.
    float flExpectedPercent;
};

// Each row changes a few inputs from a plain viewer. The skill rows fit sight minus twice the
// target's level: 20 - 2 * 5 gives 10 percent, and a 50 percent bonus lifts that to 15. 8 - 10 is
// negative, so the floor of 2 holds. Concealment takes 10 points a step, or 5 when alerted: 100 -
// 30 = 70 against 100 - 15 = 85. Blindness is the one result below the floor.
TEST(SightRange, PercentOfTheViewingDistance)
{
    // Pi radians, directly behind a viewer whose heading is 0. Rows that must not profit from the
    // front cone use it.
    constexpr float BEHIND = 3.14159f;
    const RangeCase cases[] = {
        {"facing away, sight 20 against level 5 at half distance", BEHIND, 20, 5, 5000, 0, 0, 0,
         false, false, false, 10},
        {"sight below twice the level gets the floor", BEHIND, 8, 5, 5000, 0, 0, 0, false, false,
         false, 2},
        {"in the front cone", 0.5f, 0, 50, 9000, 0, 0, 0, false, false, false, 100},
        {"alert sees all round", BEHIND, 0, 50, 9000, 0, 1, 0, false, false, false, 100},
        {"the party's all-round sight", BEHIND, 0, 50, 9000, 0, 0, 0, false, false, true, 100},
        {"concealment 3 unalerted", 0.0f, 0, 0, 9000, 3, 0, 0, false, false, false, 70},
        {"concealment 3 alerted", BEHIND, 0, 0, 9000, 3, 1, 0, false, false, false, 85},
        {"deep concealment keeps the floor", 0.0f, 0, 0, 9000, 20, 0, 0, false, false, false, 2},
        {"a bonus of 50 percent", BEHIND, 20, 5, 5000, 0, 0, 50, false, false, false, 15},
        {"blind", 0.0f, 0, 0, 100, 0, 0, 0, true, false, false, 0},
        {"blind but sees blind", 0.0f, 0, 0, 100, 0, 0, 0, true, true, false, 100},
        {"far beyond the viewing distance", BEHIND, 100, 0, 20000, 0, 0, 0, false, false, false, 2},
    };
    for (const RangeCase& c : cases)
    {
        SightTest test;
        test.viewer = Vector3(0, 0, 0);
        // Heading 0 looks along +z, so sine goes to x and cosine to z. BEHIND at distance 5000
        // puts the target near (0, 0, -5000). The position has to agree with flDistance, which is
        // passed separately below.
        test.target = Vector3(std::sin(c.flTargetHeading) * c.flDistance, 0,
                              std::cos(c.flTargetHeading) * c.flDistance);
        test.flHeading = 0.0f;
        test.iSight = c.iSight;
        test.iTargetLevel = c.iLevel;
        test.flDistance = c.flDistance;
        test.iConcealment = c.iConcealment;
        test.iAlert = c.iAlert;
        test.iBonusPercent = c.iBonus;
        test.fBlind = c.fBlind;
        test.fSeesBlind = c.fSeesBlind;
        test.fAllRound = c.fAllRound;
        // The range is compared, not a seen or unseen verdict: a target at 9000 with concealment 3
        // expects 7000, which is shorter than its own distance.
        EXPECT_FLOAT_EQ(SightRange(test, VIEWING), c.flExpectedPercent * VIEWING / 100.0f)
            << c.zName;
    }
}

// ---- range categories ------------------------------------------------------------------

TEST(CombatRangeCategories, DistancesAndClasses)
{
    // Turns failed assertions into exceptions for this scope, which the out-of-range category
    // below relies on.
    fixtures::AssertionsThrow assertions;
    const struct
    {
        INT32 iCategory;
        float flDistance;
        INT32 iClass;
    } cases[] = {{-1, 0, -1}, {0, 1000, 0}, {1, 2000, 0}, {2, 12500, 1}, {3, 25000, 1}};
    // Categories pair up into classes: 0 and 1 give class 0, 2 and 3 give class 1. Category -1
    // means no range and has distance 0 rather than failing.
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(CalcRangeDistance(c.iCategory), c.flDistance) << c.iCategory;
        EXPECT_EQ(RangeClass(c.iCategory), c.iClass) << c.iCategory;
    }
    // The two named distances must stay in step with the table: the maximum equals category 3 and
    // the long range equals category 2.
    EXPECT_FLOAT_EQ(MaxCombatRangeDistance(), 25000.0f);
    EXPECT_FLOAT_EQ(LongRangeDistance(), 12500.0f);
    // RangeClass hands an unknown category back unchanged, while CalcRangeDistance asserts on one,
    // so the two differ in how they treat values above 3.
    EXPECT_EQ(RangeClass(7), 7);
    EXPECT_THROW(CalcRangeDistance(4), fixtures::AssertionFailure);
    // The numbers fit the total divided by the last argument, less what is used: 100000 / 2 -
    // 20000 = 30000.
    EXPECT_FLOAT_EQ(PathBudgetLeft(100000.0f, 20000.0f, 2), 30000.0f);
}

// ---- the world of monsters ---------------------------------------------------------------

class SightWorld : public MonsterWorld
{
  protected:
    // Builds one active hostile monster and routes its distance, sight and trace queries to the
    // fixture's fields. The lambdas capture this, so a test can change flDistance or fLineClear
    // later and the next query sees the new value.
    void SetUp() override
    {
        MonsterWorld::SetUp();
        // Saved before the ASSERT lines below, because TearDown still runs after a fatal failure
        // in SetUp and needs a value to restore.
        m_iScreenBefore = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        gXStatus.fCombatMode = 0;
        gStatus.uiGameSeconds = 1000;
        DefineSpecies(SPECIES, 3);
        pGroup = CreateGroup(SPECIES, 1, Vector3{0, 0, 5000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pMonster = Member(pGroup, 0);
        ASSERT_NE(pMonster, nullptr);
        pMonster->fActive = 1;
        pGroup->fActive = 1;
        // Group and monster each carry a disposition, so both are set; the noise test later
        // changes the group's alone.
        pGroup->ubDisposition = pMonster->ubDisposition = DISP_HOSTILE;

        auto& o = fakes.objects;
        o.onMonster3DDistanceToParty = [this](Monster*) { return flDistance; };
        o.onMonster3DDistanceTo = [this](Monster*, Monster*) { return flDistance; };
        o.onMonsterCanSeeParty = [this](Monster*) { return fLineClear; };
        o.onPartyCanSeeMonster = [this](Monster*, bool) { return fLineClear; };
        // Both trace answers follow the same field, so a test that needs them to differ has to
        // fill a record by hand or replace the fake.
        o.onMonsterTraceToParty = [this](Monster*, bool* pfClear, bool* pfNoWall)
        { *pfClear = *pfNoWall = fLineClear; };
        o.onMonsterTraceFromPoint = [this](Monster*, bool* pfClear, bool* pfNoWall, const Vector3*)
        { *pfClear = *pfNoWall = fLineClear; };
        // A fixed heading of 0 and an eye at the origin take orientation out of the results.
        o.onMonsterHeading = [](Monster*) { return 0.0f; };
        o.onMonsterEyePosition = [](Monster*, Vector3* pEye) { *pEye = Vector3(0, 0, 0); };
        // The records of the sight lists are the sight rules' to free.
        fakes.combat.onReleaseMonToMonVisibilityList = [](MonsterInfoEntry* p)
        { ReleaseMonToMonVisibilityList(p); };
        // Has to follow DefineSpecies, since it writes through the species' cached database
        // record. Zero leaves hearing to the margin alone.
        SetHearing(0);
    }
    // The sight passes run only on the main screen; later tests must not
    // find themselves there.
    void TearDown() override
    {
        gCurrentScreen.iScreenId = m_iScreenBefore;
        MonsterWorld::TearDown();
    }
    INT32 m_iScreenBefore = 0;

    void SetHearing(UINT8 ubHearing)
    {
        // The array begins at byte 451 of the record, so subtracting 451 turns a record offset
        // into an array index. The value belongs to the species, which means monsters of the same
        // species share it.
        gXStatus.pMonsterDBCache[SPECIES]->ubReserved451[SPECIES_OFFSET_HEARING - 451] = ubHearing;
    }

    // The viewing distance of these tests: no world camera, so the pass is
    // run with the ranges themselves.
    static constexpr UINT32 SPECIES = 4;
    MonsterGroupEntry* pGroup = nullptr;
    MonsterInfoEntry* pMonster = nullptr;
    // Answers both the distance to the party and the distance between monsters; a test that needs
    // two different values installs its own fakes.
    float flDistance = 1000.0f;
    bool fLineClear = true;
};

TEST_F(SightWorld, WithoutAWorldCameraThePartyPassAssertsAndChangesNothing)
{
    // The viewing distance is the world camera's far clip; none exists here.
    EXPECT_THROW(UpdateAllMonstersLOSAndLOF(pMonster, true, false), fixtures::AssertionFailure);
    // The faked distance and clear line would favour a sighting, so an unchanged state shows that
    // the assertion comes before the result is written.
    EXPECT_EQ(INT32(pMonster->PartySight.fSeesParty), SEEN_NOT);
}

TEST_F(SightWorld, VisibilityFlagsReadTheRightByteAndStandInForMissingLines)
{
    // The missile and spell bytes are set opposite to the trace bytes that replace them, so
    // reading the wrong one changes the answer.
    MonsterVisibility record;
    record.ubSeen = SEEN_RECENTLY;
    record.fSighted = 1;
    record.fTraceClear = 1;
    record.fTraceNoWall = 0;
    record.fMissileLine = 0;
    record.fSpellLine = 1;
    record.fLineOfSight = 1;
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_SEEN), SEEN_RECENTLY);
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_SIGHTED), 1);
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_TRACE_CLEAR), 1);
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_TRACE_NO_WALL), 0);
    // A monster that shoots no missiles and casts no spells uses its traces.
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_MISSILE_LINE), 1);
    // The fallbacks differ: the missile line takes fTraceClear, which is 1 here, and the spell
    // line takes fTraceNoWall, which is 0.
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_SPELL_LINE), 0);
    // With both fire lines enabled the record's own bytes count again, so the two answers swap.
    SetMonsterFireLines(pMonster, true, true);
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_MISSILE_LINE), 0);
    EXPECT_EQ(VisibilityFlag(pMonster, &record, VIS_SPELL_LINE), 1);
    EXPECT_EQ(MonsterFireKind(pMonster), 3);
    // An unknown flag number is tolerated and yields 1 for this record, whereas a null record
    // yields 0.
    EXPECT_EQ(VisibilityFlag(pMonster, &record, 99), 1);
    EXPECT_EQ(VisibilityFlag(pMonster, nullptr, VIS_SEEN), 0);
}

// Sight records are held per viewer, so releasing a monster has to clear two things: its own list
// and the records other monsters keep about it. A record left behind would describe a monster that
// is gone.
TEST_F(SightWorld, RecordsAboutAMonsterAreReleasedWithIt)
{
    gXStatus.fCombatMode = 1;
    MonsterGroupEntry* pOthers = CreateGroup(SPECIES, 2, Vector3{0, 0, 9000}, false, false, false);
    ASSERT_NE(pOthers, nullptr);
    std::vector<MonsterInfoEntry*> all{pMonster, Member(pOthers, 0), Member(pOthers, 1)};
    for (MonsterInfoEntry* p : all)
    {
        p->fActive = 1;
        p->fInCombat = 1;
    }
    fakes.objects.onMonsterCanSeeMonster = [](Monster*, Monster*) { return false; };
    // No world camera: every other monster is beyond the viewing distance,
    // so the pass only makes the records.
    flDistance = 1.0f;
    // The first flag is false here, unlike in the party pass that asserts without a camera. Each
    // viewer should end up with a record for the two others, hence a length of 2.
    for (MonsterInfoEntry* p : all)
        UpdateAllMonstersLOSAndLOF(p, false, false);
    for (MonsterInfoEntry* p : all)
        EXPECT_EQ(PLLength(p->plsVisMonToMon), 2) << p->uiMonsterID;
    ASSERT_NE(FindMonToMonVisibility(pMonster, all[1]), nullptr);
    // A new record starts as not seen, and the pass had no reason to change that.
    EXPECT_EQ(FindMonToMonVisibility(pMonster, all[1])->ubSeen, SEEN_NOT);

    ReleaseMonToMonVisibilityList(all[1]);
    EXPECT_EQ(all[1]->plsVisMonToMon, nullptr);
    // The viewer's list drops from 2 to 1: the record about the released monster goes, the one
    // about the third monster stays.
    EXPECT_EQ(PLLength(pMonster->plsVisMonToMon), 1);
    EXPECT_EQ(FindMonToMonVisibility(pMonster, all[1]), nullptr);
    EXPECT_NE(FindMonToMonVisibility(pMonster, all[2]), nullptr);
    // The rest goes with the monster lists (the fixture's tear-down).
}

// ---- noise ---------------------------------------------------------------------------------

struct NoiseCase
{
    const char* zName;
    INT32 iLoudness;
    INT32 iKind;
    UINT8 ubDisposition;
    UINT8 fDeaf;
    UINT8 fGodMode;
    bool fHeard;
};

// A noise is heard when its margin, loudness minus distance, is above zero and the hearing roll
// succeeds. 25000 - 20000 leaves 5000; 20000 - 20000 leaves 0 and is too faint even with hearing
// 100. The distance comes from vPosition, not from the faked 1000.
TEST_F(SightWorld, NoiseReachesTheGroupsItConcerns)
{
    // The leader stands 20000 from the noise; hearing 100 always hears.
    SetHearing(100);
    pMonster->vPosition[0] = 0;
    pMonster->vPosition[1] = 0;
    pMonster->vPosition[2] = 20000;
    const NoiseCase cases[] = {
        {"loud enough", 25000, NOISE_PARTY, DISP_HOSTILE, 0, 0, true},
        {"too faint", 20000, NOISE_PARTY, DISP_HOSTILE, 0, 0, false},
        {"party noise leaves a neutral group alone", 25000, NOISE_PARTY, DISP_NEUTRAL, 0, 0, false},
        {"other noise reaches any group", 25000, 2, DISP_NEUTRAL, 0, 0, true},
        {"a deaf leader", 25000, NOISE_PARTY, DISP_HOSTILE, 1, 0, false},
        {"god mode", 25000, NOISE_PARTY, DISP_HOSTILE, 0, 1, false},
    };
    for (const NoiseCase& c : cases)
    {
        // Clears the held noise, since one kept from the previous case would look like a new
        // hearing.
        pMonster->iNoiseLoudness = 0;
        pMonster->iNoiseMargin = 0;
        pMonster->fDeaf = c.fDeaf;
        // Changing the group alone is enough, because the group's disposition decides whether
        // party noise concerns it.
        pGroup->ubDisposition = c.ubDisposition;
        gStatus.fGodMode = c.fGodMode;
        MakeNoise(Vector3(0, 0, 0), c.iLoudness, c.iKind);
        // A loudness other than zero marks a held noise; margin and kind are compared only in that
        // case.
        EXPECT_EQ(pMonster->iNoiseLoudness != 0, c.fHeard) << c.zName;
        if (c.fHeard)
        {
            EXPECT_EQ(INT32(pMonster->iNoiseMargin), c.iLoudness - 20000) << c.zName;
            EXPECT_EQ(INT32(pMonster->iNoiseKind), c.iKind) << c.zName;
        }
    }
    // The next part needs a hostile group that can hear, and god mode is global state.
    gStatus.fGodMode = 0;
    pMonster->fDeaf = 0;
    pGroup->ubDisposition = DISP_HOSTILE;

    // A held noise with a larger margin is kept; a louder one replaces it.
    pMonster->iNoiseLoudness = 0;
    MakeNoise(Vector3(0, 0, 0), 30000, NOISE_PARTY);
    // Less loud than the held noise, yet it wins: it starts only 10000 away, so 25000 - 10000
    // leaves 15000. The margin at the listener decides, not the loudness.
    MakeNoise(Vector3(0, 0, 10000), 25000, NOISE_PARTY); // margin 15000 > 10000
    EXPECT_EQ(INT32(pMonster->iNoiseMargin), 15000);
    // The position has to change together with the margin, or the monster would hold the strength
    // of one noise and the place of another.
    EXPECT_FLOAT_EQ(float(pMonster->vNoisePosition[2]), 10000.0f);
    MakeNoise(Vector3(0, 0, 0), 30000, NOISE_PARTY); // margin 10000 does not replace it
    EXPECT_EQ(INT32(pMonster->iNoiseMargin), 15000);
}

TEST_F(SightWorld, TheHearingRollAddsAPointPerThousandOfMargin)
{
    // Hearing 0: margin 5000 hears on a roll below 5, i.e. sometimes.
    pMonster->vPosition[2] = 20000;
    INT32 iHeard = 0;
    constexpr INT32 TRIES = 400;
    // A fixed seed makes the count below repeatable.
    GameSeedRand(7);
    for (INT32 i = 0; i < TRIES; ++i)
    {
        // Without this reset the first noise heard would stay held and be counted in the later
        // tries as well.
        pMonster->iNoiseLoudness = 0;
        pMonster->iNoiseMargin = 0;
        MakeNoise(Vector3(0, 0, 0), 25000, NOISE_PARTY);
        iHeard += pMonster->iNoiseLoudness != 0 ? 1 : 0;
    }
    // A margin of 5000 adds 5 points, about 20 hits in 400 tries. The bounds of 8 and 36 leave
    // room for the random spread while still excluding no chance at all or double the chance.
    EXPECT_GT(iHeard, TRIES * 2 / 100);
    EXPECT_LT(iHeard, TRIES * 9 / 100);
}

// ---- formation rows ---------------------------------------------------------------------------

struct RowsCase
{
    const char* zName;
    INT32 iMemberQuadrant;
    INT32 iMonsterQuadrant;
    bool fBlockerWithMonster;
    bool fBlockerInCentre;
    INT32 iRows;
};

// Each blocked step between member and monster counts one row. An adjacent quadrant can only be
// blocked by a member standing there; the opposite one also has the centre in between, so it can
// reach 2. From the centre itself just the monster's quadrant counts.
TEST_F(SightWorld, FormationRowsLowerShortCategories)
{
    PartyOfOne party; // slot 2
    const RowsCase cases[] = {
        {"own quadrant", 0, 0, true, true, 0},
        {"side quadrant, blocked", 0, 1, true, false, 1},
        {"side quadrant, open", 0, 1, false, true, 0},
        {"opposite, centre blocked", 0, 2, false, true, 1},
        {"opposite, both blocked", 0, 2, true, true, 2},
        {"opposite, open", 0, 2, false, false, 0},
        {"from the centre", 4, 2, true, true, 1},
    };
    INT32 iMonsterQuadrant = 0;
    // Captured by reference, so assigning iMonsterQuadrant moves the monster without installing a
    // new fake.
    fakes.world.onOctreeAreaIndex = [&](const Vector3&) { return iMonsterQuadrant; };
    for (const RowsCase& c : cases)
    {
        PartyFormation& formation = gStatus.Formation;
        // Filling with bytes of -1 empties each place, since 0 would be a valid character slot.
        std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
        formation.SlotEntry[2].bQuadrant = INT8(c.iMemberQuadrant);
        // The formation is stored in both directions, slot to quadrant and quadrant to occupants,
        // and the two have to agree.
        formation.bOccupantChar[c.iMemberQuadrant][0] = 2;
        // A second living member stands where the case needs a blocker.
        gStatus.XChar[5].fOccupied = 1;
        // Copying the living member of slot 2 makes slot 5 count as a blocker.
        gStatus.Char[5] = gStatus.Char[2];
        // Starts at 1 because place 0 holds slot 2 when the member and the monster share a
        // quadrant.
        INT32 iPlace = 1;
        if (c.fBlockerWithMonster)
            formation.bOccupantChar[c.iMonsterQuadrant][iPlace++] = 5;
        // With the member in the centre, writing here would overwrite its own place.
        if (c.fBlockerInCentre && c.iMemberQuadrant != 4)
            formation.bOccupantChar[4][0] = 5;
        iMonsterQuadrant = c.iMonsterQuadrant;
        EXPECT_EQ(FormationRows(2, pMonster), c.iRows) << c.zName;
        gStatus.XChar[5].fOccupied = 0;
    }

    // In combat: melee across a blocked centre reaches nothing, short range
    // still reaches at melee.
    gXStatus.fCombatMode = 1;
    // One row is blocked from here on: slot 2 in quadrant 0, the monster in 2, slot 5 in the
    // centre. Char[5] still holds the living copy made in the loop.
    PartyFormation& formation = gStatus.Formation;
    std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
    formation.SlotEntry[2].bQuadrant = 0;
    formation.bOccupantChar[0][0] = 2;
    gStatus.XChar[5].fOccupied = 1;
    formation.SlotEntry[5].bQuadrant = 4;
    formation.bOccupantChar[4][0] = 5;
    iMonsterQuadrant = 2;
    EXPECT_EQ(ApplyFormationRows(pMonster, 2, RANGE_MELEE), RANGE_NONE);
    EXPECT_EQ(ApplyFormationRows(pMonster, 2, RANGE_SHORT), RANGE_MELEE);
    // Long range is not lowered by the same row; the blocking applies to the short categories.
    EXPECT_EQ(ApplyFormationRows(pMonster, 2, RANGE_LONG), RANGE_LONG);
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(ApplyFormationRows(pMonster, 2, RANGE_MELEE), RANGE_MELEE) << "outside combat";
    gStatus.XChar[5].fOccupied = 0;
}

// Target choice goes by distance until the monster may move; then a seen party wins even when it
// is farther away.
TEST_F(SightWorld, TheNearestTargetPrefersThePartyWhenTheMonsterMayMove)
{
    gXStatus.fCombatMode = 1;
    MonsterGroupEntry* pFriends = CreateGroup(SPECIES, 1, Vector3{0, 0, 9000}, false, false, false);
    ASSERT_NE(pFriends, nullptr);
    MonsterInfoEntry* pOther = Member(pFriends, 0);
    pOther->fActive = 1;
    pOther->ubDisposition = DISP_FRIENDLY;
    MonsterEntersCombat(pOther);
    MonsterEntersCombat(pMonster);
    ASSERT_NE(pMonster->pCombat, nullptr);
    pMonster->PartySight.fSeesParty = SEEN_NOW;
    // Replaces the fixture's shared distance, because the party at 5000 and the other monster at
    // 1000 have to differ.
    fakes.objects.onMonster3DDistanceToParty = [](Monster*) { return 5000.0f; };
    fakes.objects.onMonster3DDistanceTo = [](Monster*, Monster*) { return 1000.0f; };
    fakes.objects.onMonsterCanSeeMonster = [](Monster*, Monster*) { return false; };
    // The pass makes the monster's record about the other; it has seen it.
    UpdateAllMonstersLOSAndLOF(pMonster, false, false);
    MonsterVisibility* pRecord = FindMonToMonVisibility(pMonster, pOther);
    ASSERT_NE(pRecord, nullptr);
    // Set by hand, as the faked sight check answers false and the pass would not mark the other
    // monster as seen.
    pRecord->ubSeen = SEEN_NOW;

    Target target;
    EXPECT_FLOAT_EQ(NearestTarget(pMonster, VIS_SEEN, &target), 1000.0f);
    EXPECT_EQ(target.iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(target.iMonsterID, INT32(pOther->uiMonsterID));

    // The same two candidates now give the party at 5000, although the other monster is still only
    // 1000 away.
    MonsterCombat(pMonster)->fMayMove = 1;
    EXPECT_FLOAT_EQ(NearestTarget(pMonster, VIS_SEEN, &target), 5000.0f);
    EXPECT_EQ(target.iType, TARGET_TYPE_PARTY);

    // With neither candidate seen, the target record itself must be reset, not left naming the
    // party from the call before.
    pMonster->PartySight.fSeesParty = SEEN_NOT;
    pRecord->ubSeen = SEEN_NOT;
    EXPECT_FLOAT_EQ(NearestTarget(pMonster, VIS_SEEN, &target), NO_TARGET_DISTANCE);
    EXPECT_EQ(target.iType, TARGET_TYPE_NONE);
    // Both leave combat before the mode is switched off, undoing the entries made above.
    MonsterLeavesCombat(pMonster);
    MonsterLeavesCombat(pOther);
    gXStatus.fCombatMode = 0;
}
} // namespace
