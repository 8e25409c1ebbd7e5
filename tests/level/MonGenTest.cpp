// Monster generators over the game's monster groups and a stand-in of the
// 3D monsters: the randomised countdown, the conditions of an attempt, the
// entry choice by rarity, level and time of day, group sizes by difficulty,
// the generated list with its allowance, cap, despawning and repopulation,
// and the "MONG" and "MGNS" chunk bodies.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/Configuration.h"
#include "game/GameplayDatabase.h"
#include "game/MonsterTestSupport.h"
#include "game/NPCScriptingFacts.h"
#include "level/GameTimer.h"
#include "level/MonGen.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "sr/srCore.h"
#include "world/PartyCamera.h"

namespace
{
// Each test drives the generator code with controlled inputs: a fake millisecond clock, scripted
// random draws, and encounter tables and level limits written by the fixture. Control runs from an
// expired countdown through UpdateMonGens to a new monster group, whose ID joins the shared list
// in MonGenGlobals. Two times matter: m_clock moves the countdowns, while gStatus.uiGameSeconds
// ages groups and measures absences, so a test must advance the right one. Tables and limits have
// to be in place before a generator is added, and the globals are reset around every test because
// they outlive the fixture.
constexpr UINT32 WOLF = 1;
constexpr UINT32 RAT = 2;
constexpr INT32 LEVEL = 3; // the monster fixture's current level

// Gives the raw random value that a draw scaled to n sides turns into k. The division rounds up,
// so the result is the smallest r for which r * n / GAME_RAND_MAX reaches k; rounding down could
// land on k - 1. A k of 0 gives 0, and k must stay below n.
INT32 RandFor(UINT32 k, UINT32 n)
{
    return static_cast<INT32>((k * GAME_RAND_MAX + n - 1) / n);
}

class MonGenTest : public monsters::MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        // The timers must read the fake clock from the moment they are made, so the time source is
        // set before the game clock holder is created.
        srSetTimeSource(GetTickCount32);
        // The game keeps timers of its own alive, and with them the game clock.
        m_pGameClockHolder = std::make_unique<GameTimer>();
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        // The monster code reports groups through the level service, and these hooks pass the
        // calls on to the real generator list. Without them a spawned or removed group would leave
        // that list out of step; forgetting and releasing end in the same function.
        auto& level = fakes.level;
        level.onForgetGeneratedGroup = [](MonsterGroupEntry* p) { ForgetGeneratedGroup(p); };
        level.onRegisterGeneratedGroup = [](MonsterGroupEntry* p) { RememberGeneratedGroup(p); };
        level.onReleaseGeneratedGroup = [](MonsterGroupEntry* p) { ForgetGeneratedGroup(p); };
        ResetMonGenGlobals();
        SetWorld(&m_world);
        // God mode lifts the distance and sight conditions, so a test can spawn at any spot. Tests
        // about those conditions turn it off themselves.
        gStatus.fGodMode = 1;
        // Noon in milliseconds, 43,200,000, which lies well inside the day span of the encounter
        // tables.
        gStatus.uiTimeOfDay = 12 * 3600 * 1000;
        gConfig.uiDifficulty = 1;
        gStatus.Char[2].uiExpLevel = 1;
        // The dice fields are a fixed base, the number of dice and their sides: {0, 2, 1} is 0 + 1
        // + 1 = 2, whatever is drawn. Group sizes are thus known without scripting the rolls.
        DefineSpecies(WOLF).NumberAppearing = Dice{0, 2, 1}; // always 2
        DefineSpecies(RAT).NumberAppearing = Dice{1, 0, 0};  // always 1
        // A wolf stands in each of the rarities 3, 7, 20 and 70, at the party's own level 1, so
        // every rarity draw finds a wolf and unscripted randomness can't leave an attempt empty.
        WriteTables({Table("Wilds", {WOLF, WOLF, WOLF, WOLF}, {3, 7, 20, 70}, {1, 1, 1, 1})});
        SetLimits({/*cap*/ 4, 1, /*allowance*/ 6, 2, /*seconds per group*/ 100, /*lifetime*/ 10});
    }
    void TearDown() override
    {
        // The generators go first, while their world is still current and the game clock their
        // timers use is still held. The time source is cleared only after the last holder is gone.
        FreeWorldMonGens(&m_world);
        SetWorld(nullptr);
        ResetMonGenGlobals();
        FreeEncounterTables();
        delete[] gpLevelDB;
        gpLevelDB = nullptr;
        gXStatus.uiLevelsInDatabase = 0;
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        m_pGameClockHolder.reset();
        srSetTimeSource(nullptr);
        MonsterWorld::TearDown();
    }

    // Builds one table from parallel vectors: entry i takes its species, rarity, level and time
    // from index i, so all of them need the same length. Leaving out the times makes each entry
    // valid at any hour.
    static EncounterTable Table(const std::string& name, std::vector<UINT16> species,
                                std::vector<UINT8> rarity, std::vector<UINT8> level,
                                std::vector<UINT8> time = {})
    {
        EncounterTable table;
        table.name = name;
        table.species = species;
        table.rarity = rarity;
        table.level = level;
        table.timeOfDay =
            time.empty() ? std::vector<UINT8>(species.size(), ENCOUNTER_ANY_TIME) : time;
        table.scripts.assign(species.size(), "");
        return table;
    }
    // Tables are numbered in the order given, starting at 0, and a second call in a test replaces
    // those from SetUp. A failed load ends only this helper, not the calling test.
    void WriteTables(const std::vector<EncounterTable>& tables)
    {
        m_dir.WriteFile("Data/Databases/EncounterTables.dbs", BuildEncounterTableFile(tables, {}));
        ASSERT_TRUE(LoadEncounterTables());
    }
    // Writes the limits in the form the game reads them: six little-endian 32-bit values in a row
    // inside the level's record. The array has LEVEL + 1 = 4 records so that index 3 exists. The
    // old array is deleted first, which lets a test change the limits midway.
    void SetLimits(const LevelGeneratorLimits& limits)
    {
        delete[] gpLevelDB;
        gpLevelDB = new LevelDBRecord[LEVEL + 1]{};
        gXStatus.uiLevelsInDatabase = LEVEL + 1;
        const INT32 values[] = {limits.iCapMax,       limits.iCapMin,          limits.iAllowanceMax,
                                limits.iAllowanceMin, limits.iSecondsPerGroup, limits.iLifetime};
        for (size_t i = 0; i < std::size(values); ++i)
            PutLE32(gpLevelDB[LEVEL].ubData + LEVEL_DB_GENERATOR_OFFSET + 4 * i,
                    static_cast<UINT32>(values[i]));
    }
    // Adds a ready generator on table 0 and hands its ownership to the current world's list; the
    // returned pointer is only for looking. It stops being usable once MonGen::LoadAll has
    // replaced the list, so look the generator up by name after that.
    MonGen* AddGenerator(const char* zName, UINT16 usPeriod = 10, UINT8 ubChance = 100)
    {
        auto* pMonGen = new MonGen();
        pMonGen->SetName(zName);
        pMonGen->SetTable(0);
        pMonGen->usPeriod = usPeriod;
        pMonGen->ubChance = ubChance;
        pMonGen->SetPosition(Vector3(5000.0f, 0.0f, 60000.0f));
        // Reset draws the countdown from the period, so it has to follow the period's assignment.
        pMonGen->Reset();
        AddMonGen(pMonGen);
        return pMonGen;
    }
    // The chunk body a writer makes, read back by a reader.
    template <typename W, typename R> bool RoundTrip(W write, R read)
    {
        // Both halves use one file in the test's game directory, and both have to succeed. A test
        // can pass a lambda as reader to change the live state between writing and reading.
        FileHandle hFile = FileOpen("chunk.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        const bool fWritten = hFile != 0 && write(hFile);
        FileClose(hFile);
        hFile = FileOpen("chunk.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        const bool fRead = hFile != 0 && read(hFile);
        FileClose(hFile);
        return fWritten && fRead;
    }
    // Feeds a handmade chunk body to a reader and returns the reader's own verdict, for bodies
    // that the writers would not produce.
    template <typename R> bool ReadBytes(const std::vector<UINT8>& bytes, R read)
    {
        m_dir.WriteFile("bytes.bin", bytes);
        FileHandle hFile = FileOpen("bytes.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        const bool fRead = hFile != 0 && read(hFile);
        FileClose(hFile);
        return fRead;
    }
    // Counts the listed groups only; chum groups that follow a leader are not in this list.
    size_t Generated() const { return GetMonGenGlobals().generatedGroups.size(); }

    fixtures::FakeClock m_clock{1000};
    fixtures::TempDir m_dir;
    monsters::PartyOfOne m_party;
    World m_world;
    std::unique_ptr<GameTimer> m_pGameClockHolder;
};

TEST_F(MonGenTest, TheCountdownRunsAFifthEitherSideOfThePeriod)
{
    struct Case
    {
        UINT16 usPeriod;
        bool fGlobal;
        UINT32 uiDraw, uiSides;
        float flSeconds;
    };
    // The countdown is 0.8 x P plus a whole-second draw of 2P / 5 + 1 sides, with the division cut
    // off. For P = 7 that is 5.6 plus 0 to 2 s, for P = 100 it is 80 plus 0 to 40 s. In the last
    // case the global flag makes the generator ignore its own 500 and use the global period of 10:
    // 8 + 4 = 12 s.
    const Case cases[] = {
        {7, false, 0, 3, 5.6f},     {7, false, 1, 3, 6.6f},       {7, false, 2, 3, 7.6f},
        {100, false, 0, 41, 80.0f}, {100, false, 40, 41, 120.0f}, {500, true, 4, 5, 12.0f},
    };
    for (const Case& c : cases)
    {
        MonGen generator;
        generator.usPeriod = c.usPeriod;
        generator.uiFlags = c.fGlobal ? MONGEN_USE_GLOBAL : 0;
        fixtures::ScriptedRandom random({RandFor(c.uiDraw, c.uiSides)});
        generator.Reset();
        ASSERT_NE(generator.m_pTimer, nullptr);
        EXPECT_NEAR(generator.m_pTimer->flSeconds, c.flSeconds, 1e-4f) << c.usPeriod;
    }
}

TEST_F(MonGenTest, AGeneratorSpawnsAGroupWhenItsCountdownRunsOut)
{
    // The script's last value repeats when it runs out, so this one draw also serves the later
    // choices and the restarted countdown, which is why the second group again takes 10 s.
    fixtures::ScriptedRandom random({RandFor(2, 5)}); // P = 10: 8 + 2 s
    MonGen* pMonGen = AddGenerator("MonGen100");
    m_clock.Advance(9999);
    UpdateMonGens();
    EXPECT_EQ(Generated(), 0u);
    m_clock.Advance(2);
    UpdateMonGens();
    ASSERT_EQ(Generated(), 1u);
    MonsterGroupEntry* pGroup = GroupFromID(GetMonGenGlobals().generatedGroups[0]);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(UINT32{pGroup->uiSpecies}, WOLF);
    EXPECT_EQ(pGroup->fGenerated, 1);
    EXPECT_EQ(+pGroup->uiNumMonsters, 2u);
    EXPECT_FLOAT_EQ(pGroup->vCentre[2], pMonGen->position.z);
    EXPECT_EQ(ObjectOf(Member(pGroup, 0)).script, "Default.MSF");
    // The countdown started again: the next group comes 10 s later.
    m_clock.Advance(9000);
    UpdateMonGens();
    EXPECT_EQ(Generated(), 1u);
    m_clock.Advance(1001);
    UpdateMonGens();
    EXPECT_EQ(Generated(), 2u);
}

TEST_F(MonGenTest, TheChanceDecidesEachAttempt)
{
    AddGenerator("Never", 10, 0);
    AddGenerator("Always", 10, 100);
    for (int i = 0; i < 3; ++i)
    {
        // A period of 10 gives at most 12 s, so 12,001 ms runs out both countdowns whatever was
        // drawn. Three rounds then make exactly three groups, all from the generator with chance
        // 100.
        m_clock.Advance(12001);
        UpdateMonGens();
    }
    EXPECT_EQ(Generated(), 3u);
    for (UINT32 uiGroupID : GetMonGenGlobals().generatedGroups)
        EXPECT_FLOAT_EQ(GroupFromID(uiGroupID)->vCentre[0], 5000.0f);
}

// The argument of CanGenerate waives distance and sight but none of the blocking states. The band
// runs from 35,000 to 200,000 units, and the first two cases lie one unit outside its ends.
TEST_F(MonGenTest, AnAttemptNeedsTheDistanceBandAndTheSpotOutOfSight)
{
    MonGen* pMonGen = AddGenerator("Band");
    gStatus.fGodMode = 0;
    Vector3 camera{0, 0, 0};
    GetGDCameraPosition(&camera);
    struct Case
    {
        const char* zWhat;
        float flDistance;
    };
    // Without level geometry nothing hides a spot: in the band it is seen.
    for (const Case& c : {Case{"too near", 34999.0f}, Case{"too far", 200001.0f},
                          Case{"in the band but in sight", 50000.0f}})
    {
        // Only z differs from the camera, so the distance is exactly the case's number.
        pMonGen->SetPosition(Vector3(camera.x, camera.y, camera.z + c.flDistance));
        EXPECT_FALSE(pMonGen->CanGenerate(false)) << c.zWhat;
        EXPECT_TRUE(pMonGen->CanGenerate(true)) << c.zWhat;
    }
    pMonGen->SetPosition(Vector3(camera.x, camera.y, camera.z + 34999.0f));
    gStatus.fGodMode = 1;
    EXPECT_TRUE(pMonGen->CanGenerate(false)) << "god mode lifts distance and sight";
    struct Block
    {
        const char* zWhat;
        UINT8* pFlag;
    };
    for (const Block& b :
         {Block{"generators off", &GetMonGenGlobals().fGeneratorsOff},
          Block{"combat", &gXStatus.fCombatMode},
          Block{"a conversation", &gXStatus.fNPCInteractionMode}, Block{"inactive", nullptr}})
    {
        // The generator's own fActive blocks when it is 0, the other flags when they are 1; a null
        // pointer marks that reversed case. The old value is put back so that each state is tested
        // alone.
        UINT8& flag = b.pFlag != nullptr ? *b.pFlag : pMonGen->fActive;
        const UINT8 ubSaved = flag;
        flag = b.pFlag != nullptr ? 1 : 0;
        EXPECT_FALSE(pMonGen->CanGenerate(true)) << b.zWhat;
        flag = ubSaved;
    }
}

// CanGenerate is more than a query: with the list at its cap it removes groups that are past their
// lifetime and far enough away, then answers by the room this made. The list is therefore empty
// after the second call, before anything new is spawned.
TEST_F(MonGenTest, AtTheCapOldDistantGroupsGoFirst)
{
    GetMonGenGlobals().iCap = 1;
    GetMonGenGlobals().iLifetime = 10; // 120 game seconds
    MonGen* pMonGen = AddGenerator("Cap");
    ASSERT_TRUE(pMonGen->GenerateEncounter(pMonGen->position));
    EXPECT_FALSE(pMonGen->CanGenerate(true)) << "a young group holds the cap";
    gStatus.uiGameSeconds += 121;
    EXPECT_TRUE(pMonGen->CanGenerate(true)) << "god mode: any distance";
    EXPECT_EQ(Generated(), 0u);
    // Near the party an old group stays.
    gStatus.fGodMode = 0;
    ASSERT_TRUE(pMonGen->GenerateEncounter(pMonGen->position));
    gStatus.uiGameSeconds += 121;
    Vector3 camera{0, 0, 0};
    GetGDCameraPosition(&camera);
    MonsterGroupEntry* pGroup = GroupFromID(GetMonGenGlobals().generatedGroups[0]);
    // The distance is taken from the monsters themselves, not from the generator, so moving the
    // members to the camera is what keeps this expired group alive.
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        ObjectOf(Member(pGroup, i)).position = camera;
    DespawnOldGroups();
    EXPECT_EQ(Generated(), 1u);
}

// A draw out of 100 picks a rarity class, and an entry's rarity is lowered first when its level is
// above the party's. If no entry ends in the drawn class, one whose unadjusted rarity equals the
// class is taken, and failing that the result is -1.
TEST_F(MonGenTest, EntriesAreChosenByRarityClassLevelAndTimeOfDay)
{
    gStatus.Char[2].uiExpLevel = 10;
    WriteTables({Table("T", {WOLF, RAT}, {30, 20}, {14, 1}),
                 Table("Time", {WOLF, RAT}, {70, 70}, {10, 10},
                       {ENCOUNTER_DAY_ONLY, ENCOUNTER_NIGHT_ONLY})});
    const EncounterTable& levels = *GetEncounterTable(0);
    // Class 20 drawn: level 14 at party level 10 has f 0.4 and 30 x 0.28 =
    // 8.4, class 7: no candidate; the fallback takes rarity 20 exactly.
    {
        fixtures::ScriptedRandom random({RandFor(25, 100)});
        EXPECT_EQ(ChooseEncounterEntry(levels), 1);
    }
    {
        fixtures::ScriptedRandom random({RandFor(5, 100)}); // class 7
        EXPECT_EQ(ChooseEncounterEntry(levels), 0);
    }
    {
        fixtures::ScriptedRandom random({RandFor(99, 100)}); // class 70: none
        EXPECT_EQ(ChooseEncounterEntry(levels), -1);
    }
    const EncounterTable& times = *GetEncounterTable(1);
    // The limits are 22:00 (79,200,000 ms) and 05:00 (18,000,000 ms). Day lasts up to and
    // including 22:00, and 05:00 itself still counts as night. Both entries have rarity 70 and the
    // party's level, so the draw of 50 leaves only the time to decide.
    struct Case
    {
        UINT32 uiTime;
        INT32 iEntry;
    };
    for (const Case& c :
         {Case{79200000, 0}, Case{79200001, 1}, Case{18000000, 1}, Case{18000001, 0}})
    {
        gStatus.uiTimeOfDay = c.uiTime;
        fixtures::ScriptedRandom random({RandFor(50, 100)});
        EXPECT_EQ(ChooseEncounterEntry(times), c.iEntry) << c.uiTime;
    }
}

TEST_F(MonGenTest, GroupSizesFollowDifficultyAndTheSpeciesLevel)
{
    MonsterDBRecord& wolf = DefineSpecies(WOLF);
    wolf.NumberAppearing = Dice{1, 2, 4}; // 3 to 9, mean 6
    struct Case
    {
        const char* zWhat;
        UINT8 ubLevel; // party level 10
        UINT32 uiDifficulty;
        std::vector<INT32> draws; // of Random(4) per die
        INT32 iSize;
    };
    // These are the lowest and highest faces, 1 and 4, so a roll is 1 + 1 + 1 = 3 with two lows
    // and 1 + 4 + 4 = 9 with two highs. For the minimum and maximum cases the script holds the
    // opposite face, so a size that was really rolled would show.
    const INT32 lo = RandFor(0, 4), hi = RandFor(3, 4);
    const Case cases[] = {
        {"strong species, easy: the minimum", 12, 0, {hi}, 3},
        {"strong species, hard: one roll", 12, 2, {hi, hi}, 9},
        {"strong species, normal: rolled again while above the mean", 12, 1, {hi, hi, lo, lo}, 3},
        {"strong species, normal: always above, gives up at the mean", 12, 1, {hi}, 6},
        {"weak species, hard: the maximum", 8, 2, {lo}, 9},
        {"weak species, normal: rolled again while below the mean", 8, 1, {lo, lo, hi, hi}, 9},
        {"even match: one roll", 10, 0, {lo, hi}, 6},
    };
    gStatus.Char[2].uiExpLevel = 10;
    for (const Case& c : cases)
    {
        wolf.ubLevel = c.ubLevel;
        gConfig.uiDifficulty = c.uiDifficulty;
        fixtures::ScriptedRandom random(c.draws);
        EXPECT_EQ(EncounterGroupSize(wolf), c.iSize) << c.zWhat;
    }
}

TEST_F(MonGenTest, ChumsJoinByTheirChanceAndFollowTheGroup)
{
    MonsterDBRecord& wolf = DefineSpecies(WOLF);
    wolf.Chums[0] = MonsterChum{INT16(RAT), 100};
    wolf.Chums[1] = MonsterChum{INT16(RAT), 0};
    MonGen* pMonGen = AddGenerator("Pack");
    ASSERT_TRUE(pMonGen->GenerateEncounter(pMonGen->position));
    ASSERT_EQ(Generated(), 1u) << "a chum group follows; it is not listed itself";
    MonsterGroupEntry* pLead = GroupFromID(GetMonGenGlobals().generatedGroups[0]);
    // The leader keeps its followers' group IDs in slots, where 0 means empty: the chum with
    // chance 100 fills the first and the one with chance 0 leaves the second unused.
    MonsterGroupEntry* pChum = GroupFromID(pLead->uiFollowerGroupIDs[0]);
    ASSERT_NE(pChum, nullptr);
    EXPECT_EQ(UINT32{pChum->uiSpecies}, RAT);
    EXPECT_EQ(pChum->fGenerated, 1);
    EXPECT_EQ(UINT32{pLead->uiFollowerGroupIDs[1]}, 0u);
    // Removing the generated groups takes the linked chums along.
    const UINT32 uiChum = pChum->uiGroupID;
    RemoveSpawnedGroups();
    EXPECT_EQ(GroupFromID(uiChum), nullptr);
}

// The three attempts change one condition at a time: hostile without the fact, the fact without
// hostility, then both. Band 0 is the hostile one. The test never sets the harassment flag itself;
// the generator already carries it when AddGenerator returns.
TEST_F(MonGenTest, AHarassmentGeneratorNeedsHostilityAndAFact)
{
    WriteTables(
        {Table("Harassment Wolves", {WOLF, WOLF, WOLF, WOLF}, {3, 7, 20, 70}, {1, 1, 1, 1})});
    MonGen* pMonGen = AddGenerator("Harass");
    EXPECT_NE(pMonGen->uiFlags & MONGEN_HARASSMENT, 0u);
    iFactionBand = 0;
    EXPECT_FALSE(pMonGen->GenerateEncounter(pMonGen->position)) << "no fact";
    SetFact(34, 1, true);
    iFactionBand = 1;
    EXPECT_FALSE(pMonGen->GenerateEncounter(pMonGen->position)) << "not hostile";
    iFactionBand = 0;
    EXPECT_TRUE(pMonGen->GenerateEncounter(pMonGen->position));
    // The fact is put back so that it doesn't stay set for later tests.
    SetFact(34, 0, true);
}

// Forgetting a group only takes it off the list, so the same group can be listed again for the
// next step. The allowance drops from 5 to 4 in combat, and the repeated call costs nothing since
// the group is no longer listed.
TEST_F(MonGenTest, KilledInCombatAGroupCostsAllowanceAndOutsideItDoesNot)
{
    MonGen* pMonGen = AddGenerator("Kill");
    GetMonGenGlobals().iAllowance = 5;
    ASSERT_TRUE(pMonGen->GenerateEncounter(pMonGen->position));
    MonsterGroupEntry* pGroup = GroupFromID(GetMonGenGlobals().generatedGroups[0]);
    ForgetGeneratedGroup(pGroup);
    EXPECT_EQ(GetMonGenGlobals().iAllowance, 5);
    RememberGeneratedGroup(pGroup);
    gXStatus.fCombatMode = 1;
    ForgetGeneratedGroup(pGroup);
    ForgetGeneratedGroup(pGroup); // no longer listed: nothing more
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(GetMonGenGlobals().iAllowance, 4);
    EXPECT_EQ(GetMonGenGlobals().iCap, 4);
    GetMonGenGlobals().iAllowance = 2;
    RememberGeneratedGroup(pGroup);
    gXStatus.fCombatMode = 1;
    ForgetGeneratedGroup(pGroup);
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(GetMonGenGlobals().iAllowance, 2) << "held at the allowance minimum";
}

TEST_F(MonGenTest, OnReturnTheAbsenceRegainsAllowanceAndDecidesOnRepopulating)
{
    MonGen* pMonGen = AddGenerator("Return");
    ASSERT_TRUE(pMonGen->GenerateEncounter(pMonGen->position));
    const UINT32 uiOld = GetMonGenGlobals().generatedGroups[0];
    const UINT32 uiStamp = GroupFromID(uiOld)->uiCreationTime;
    GetMonGenGlobals().iAllowance = 2;
    // Setting the leaving time to now and then advancing the game time makes the difference
    // exactly the absence under test.
    gStatus.LevelStats[LEVEL].uiTimeLastLeft = gStatus.uiGameSeconds;
    gStatus.uiGameSeconds += 36000;
    AdvanceGeneratorsOnEntry(false);
    EXPECT_EQ(GetMonGenGlobals().iAllowance, 6) << "2 + 360 groups, held at the maximum";
    ASSERT_NE(GroupFromID(uiOld), nullptr);
    // The creation time moves along with the absence, so a group doesn't age while the party is
    // away. An absence of 36,000 s still keeps the old groups; one second more replaces them.
    EXPECT_EQ(UINT32{GroupFromID(uiOld)->uiCreationTime}, uiStamp + 36000);
    gStatus.LevelStats[LEVEL].uiTimeLastLeft = gStatus.uiGameSeconds;
    gStatus.uiGameSeconds += 36001;
    AdvanceGeneratorsOnEntry(false);
    EXPECT_EQ(GroupFromID(uiOld), nullptr);
    EXPECT_EQ(Generated(), 1u) << "repopulated at its one generator";
    // No seconds per group in the record: nothing regained, nothing divided.
    SetLimits({4, 1, 6, 2, 0, 10});
    GetMonGenGlobals().iAllowance = 3;
    gStatus.LevelStats[LEVEL].uiTimeLastLeft = gStatus.uiGameSeconds;
    gStatus.uiGameSeconds += 500;
    AdvanceGeneratorsOnEntry(false);
    EXPECT_EQ(GetMonGenGlobals().iAllowance, 3);
    AdvanceGeneratorsOnEntry(true);
    EXPECT_EQ(GetMonGenGlobals().iAllowance, 6) << "a first visit starts at the maximum";
}

TEST_F(MonGenTest, GeneratorsAreFoundByTheirExactName)
{
    AddGenerator("MonGen101");
    EXPECT_NE(FindMonGenByName("MonGen101"), nullptr);
    EXPECT_EQ(FindMonGenByName("mongen101"), nullptr);
    EXPECT_EQ(FindMonGenByName("MonGen10"), nullptr);
    // This generator is never added to the world's list, so it belongs to the test alone. Its name
    // is cut to 31 characters, which leaves one of the 32 bytes for the terminator.
    MonGen generator;
    generator.SetName("A name that is much longer than thirty-one characters");
    EXPECT_EQ(std::strlen(generator.zName), 31u);
}

TEST_F(MonGenTest, TheMongChunkKeepsEveryGeneratorAndItsCountdown)
{
    fixtures::ScriptedRandom random({RandFor(10, 21)}); // P = 50: 40 + 10 s
    MonGen* pMonGen = AddGenerator("Keep", 50, 40);
    // The flags change after the countdown was drawn, so the running timer still has the 50 s of
    // the generator's own period. The global period is set to 50 as well, so the length is the
    // same by either period.
    pMonGen->uiFlags = MONGEN_USE_GLOBAL | MONGEN_MODEL_SHOWN;
    pMonGen->fActive = 0;
    pMonGen->sReserved = 77;
    pMonGen->iTable = 0;
    AddGenerator("Second", 20, 90);
    MonGenGlobals& g = GetMonGenGlobals();
    g.fGeneratorsOff = 1;
    g.sGlobalChance = 33;
    g.sGlobalPeriod = 50;
    g.uiNextEditorNumber = 123;
    // Above the level's maximum of 6 on purpose, to show that loading applies the level's limits
    // to a stored allowance.
    g.iAllowance = 9;
    m_clock.Advance(20000); // 20 of the 50 s gone
    ASSERT_TRUE(RoundTrip(SaveMonGens, MonGen::LoadAll));
    ASSERT_EQ(GetMonGenCount(), 2);
    MonGen* pLoaded = FindMonGenByName("Keep");
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->uiFlags, MONGEN_USE_GLOBAL) << "the editor model is hidden";
    EXPECT_EQ(pLoaded->fActive, 0);
    EXPECT_EQ(pLoaded->ubChance, 40);
    EXPECT_EQ(pLoaded->usPeriod, 50);
    EXPECT_EQ(pLoaded->sReserved, 77);
    EXPECT_EQ(pLoaded->position.z, 60000.0f);
    EXPECT_EQ(pLoaded->iTable, 0);
    EXPECT_EQ(g.fGeneratorsOff, 1);
    EXPECT_EQ(g.sGlobalChance, 33);
    EXPECT_EQ(g.uiNextEditorNumber, 123u);
    EXPECT_EQ(g.iAllowance, 6) << "clamped to the level's allowance";
    EXPECT_EQ(g.iCap, 4);
    EXPECT_EQ(g.iLifetime, 10);
    // 30 of 50 s were left: the countdown runs out 30 s on, not sooner.
    EXPECT_FLOAT_EQ(pLoaded->m_pTimer->flSeconds, 50.0f);
    m_clock.Advance(29900);
    EXPECT_EQ(pLoaded->m_pTimer->CheckElapsed(), 0);
    m_clock.Advance(200);
    EXPECT_EQ(pLoaded->m_pTimer->CheckElapsed(), 1);
}

TEST_F(MonGenTest, TheMgnsChunkRestoresStatesByNameAndDropsStrangers)
{
    fixtures::ScriptedRandom random({RandFor(5, 11)}); // P = 25: 20 + 5 s
    MonGen* pMonGen = AddGenerator("Known", 25);
    pMonGen->fActive = 0;
    pMonGen->uiFlags = MONGEN_DISABLED;
    m_clock.Advance(15000);
    ASSERT_TRUE(RoundTrip(SaveMonGenStates,
                          [&](FileHandle hFile)
                          {
                              // The live state is spoiled before reading, including a fresh 25 s
                              // countdown, so the checks below can pass only with values from the
                              // chunk. Unlike LoadAll, this reader updates the existing
                              // generators, so pMonGen stays usable.
                              pMonGen->fActive = 1;
                              pMonGen->uiFlags = 0;
                              pMonGen->Reset();
                              return LoadMonGenStates(hFile);
                          }));
    EXPECT_EQ(pMonGen->fActive, 0);
    EXPECT_EQ(pMonGen->uiFlags, MONGEN_DISABLED);
    m_clock.Advance(9900);
    EXPECT_EQ(pMonGen->m_pTimer->CheckElapsed(), 0) << "10 of 25 s were left";
    m_clock.Advance(200);
    EXPECT_EQ(pMonGen->m_pTimer->CheckElapsed(), 1);

    // A stranger's timer is read and dropped; the entry after it applies.
    fixtures::ByteWriter w;
    // The last header word announces three entries, each a 32-byte name, the active byte, the
    // flags and two floats for the timer. The unknown name's entry has to be consumed in full, or
    // the next one would be read from the wrong place.
    w.U32(3).U8(0).U32(3);
    w.FixedString("Stranger", 32).U8(1).U32(0).F32(0.5f).F32(1.0f);
    w.FixedString("Known", 32).U8(1).U32(MONGEN_HARASSMENT).F32(0.25f).F32(1.0f);
    w.FixedString("Known", 32).U8(0); // cut short: the reading ends
    EXPECT_TRUE(ReadBytes(w.Data(), LoadMonGenStates));
    EXPECT_EQ(pMonGen->fActive, 1);
    EXPECT_EQ(pMonGen->uiFlags, MONGEN_HARASSMENT);
    // Three bytes can't fill the first 32-bit word, and a body without a complete header is a
    // failure, whereas one that breaks off among its entries still succeeds.
    EXPECT_FALSE(ReadBytes({3, 0, 0}, LoadMonGenStates));
}

TEST_F(MonGenTest, MongBodiesWithBadCountsStopAtTheirData)
{
    fixtures::ByteWriter w;
    // The final header word claims 1,000,000 records though little more than one follows, so the
    // reader has to stop where the data ends and not trust the count.
    w.U32(5).U32(100).U32(7).U32(180).U8(0).U16(100).U16(10).U16(0xFFFF).U32(1000000);
    w.U8(1).U32(0).U8(100).U16(100).U16(0xFFFF).F32(1).F32(2).F32(3).I32(-1); // version 1
    w.U8(3).FixedString("Cut", 32);
    EXPECT_TRUE(ReadBytes(w.Data(), MonGen::LoadAll));
    ASSERT_EQ(GetMonGenCount(), 1) << "the cut record is dropped";
    EXPECT_EQ(GetMonGen(0)->position.y, 2.0f);
    // The version 1 record ends without timer values, yet the loaded generator must have a
    // countdown of its own.
    EXPECT_NE(GetMonGen(0)->m_pTimer, nullptr);
    EXPECT_FALSE(ReadBytes({5, 0, 0, 0}, MonGen::LoadAll));
    // The generator from the previous body is gone too: a failed load leaves an empty list, not
    // the old one.
    EXPECT_EQ(GetMonGenCount(), 0);
}
} // namespace
