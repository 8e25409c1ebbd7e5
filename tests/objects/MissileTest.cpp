// Missiles: definitions read from "Data\Missiles" with their cycle files,
// launched from the missile table along the octree's segment tests over a
// small compiled collision world (a floor and a wall at x = 2500), hitting
// the party's sphere at the time their speed gives, stopped by the wall,
// passing through the party when a character shot them, ending at their
// range, and handed to combat's hit resolution.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MissileParty.h"
#include "QueryWorld.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "objects/AniMesh.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/ShakeEvent.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/GameData.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/OctreeNeighbours.h"

namespace
{
constexpr float CELL = 1000.0f;
constexpr float EYE = 700.0f;
// 10 units per clock unit of 2 ms: 5000 units a second.
constexpr float SPEED = 10000.0f;
// These are row numbers in the table SetUp writes, so they must follow the order of its names.
// Rows 3 and 4 are used as bare numbers, and a test that writes its own table gives the numbers
// new meanings.
constexpr INT32 BOLT = 0;
constexpr INT32 PLAIN = 1;
constexpr INT32 BAD_NAME = 2;

// Thrown by the assert and fatal error handlers SetUp installs, so that a failure inside the
// engine unwinds into the test framework and fails the one test.
struct Thrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The octree's view of the creatures around it: no monsters, and a party sphere of radius 200 that
// is always present. The other answers are fixed and put nothing in a missile's way.
class PartyOnly : public OctreeNeighbours
{
  public:
    bool GetMonsterSphere(INT32, UINT32, CreatureSphere*) override { return false; }
    bool GetPartySphere(CreatureSphere* pOut) override
    {
        *pOut = {party, 200.0f, party, 200.0f};
        return true;
    }
    float LargestNavigatorRadius() override { return 200.0f; }
    bool BuildAvoidList(INT32) override { return false; }
    bool IsAvoided(INT32) override { return false; }
    bool HasPathPlanner() override { return false; }
    bool FindNode(const Vector3&) override { return true; }
    bool HasClearance(const Vector3&, float) override { return true; }
    bool CanWalk(const Vector3&, const Vector3&) override { return true; }
    Vector3 GetGroundNormal(const Vector3&) override { return {0, 1, 0}; }
    float RangeDistance(INT32) override { return 1000.0f; }
    bool IsPointInTriggerRing(const Vector3&) override { return false; }
    // Public so that a test can move the party. From a launch at x = 500 the default centre is
    // 1000 units away and the sphere's near edge, at x = 1300, is 800 away.
    Vector3 party{1500, EYE, 1000};
};

// Builds the table file in memory: an 8-byte header, then for each name a 4-byte prefix and a
// zeroed record with the name at offset 256. The count is written as a single byte, so at most 255
// names can be described.
std::vector<UINT8> MissileTable(const std::vector<std::string>& names, UINT8 fSpell = 0)
{
    std::vector<UINT8> file(8, 0);
    file[0] = static_cast<UINT8>(names.size());
    for (const std::string& name : names)
    {
        file.insert(file.end(), 4, 0);
        std::vector<UINT8> record(MISSILE_RECORD_SIZE, 0);
        std::copy(name.begin(), name.end(), record.begin() + 256);
        record[320] = 7; // the amount word
        record[340] = fSpell;
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

// At 50 frames a second a frame lasts 20 ms, the same as one call of Frame(). All three levels of
// detail share the same triangle frames, so the choice of level does not alter the timing.
std::vector<UINT8> CycleFile(UINT8 ubFrames, UINT8 ubPlayMode)
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubPlayMode = ubPlayMode;
    spec.anim.flFrameRate = 50.0f;
    std::vector<fixtures::MeshSpec> frames;
    for (UINT8 i = 0; i < ubFrames; ++i)
        frames.push_back(fixtures::TriangleMesh(0, 0.1f));
    spec.anim.lods = {{0, frames}, {1, frames}, {2, frames}};
    return fixtures::CycleFileBytes(spec);
}

// Runs the real missile code over a compiled level, with time, pausing and combat replaced by
// fakes. Tests advance the clock through Frame() and read what combat was told from m_hits and
// m_fDeflected.
class MissileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc([](const char* z, const char*, int, const char*) { throw Thrown(z); });
        m_previousFatal = SetFatalErrorHandler([](const char* z) { throw Thrown(z); });
        AniMeshInit(-1, -1);
        m_dir.WriteFile("level.kgd", fixtures::KgdBytes());
        m_pGD = ReadGameData("level.kgd", true);
        // A failure here ends SetUp early and skips the test body, but TearDown still runs, so it
        // has to cope with a fixture that is only partly built.
        ASSERT_TRUE(m_pGD);
        m_pGD->CompileGameData();
        m_query = worldtest::BuildQueryWorld(m_pGD.get(), CELL);
        // The octree keeps a plain pointer to the fixture's neighbours, so moving
        // m_neighbours.party takes effect on the next segment test without rebuilding anything.
        m_query.pOctree->pNeighbours = &m_neighbours;
        gpPartyNavigator = &m_party;
        missiletest::SetUpParty();
        SetWorld(&m_world);

        // The flight cycle runs on without end, while the explosion plays its three frames once.
        // An exploding missile can therefore finish and leave the world.
        m_dir.WriteFile("Data/Missiles/fly.mon", CycleFile(4, NEVER_STOP));
        m_dir.WriteFile("Data/Missiles/boom.mon", CycleFile(3, BEHAVIOUR_ONCE));
        // Keywords come in both cases and lines end in CR LF, so the reader has to accept both.
        // The shake line gives no strength or range, which leaves those to the defaults.
        m_dir.WriteFile("Data/Missiles/Bolt.mls",
                        std::string("# a crossbow bolt\r\nvelocity 20\r\nFLY fly\r\n"
                                    "EXPLODE boom\r\nSHAKE_FRAME EXPLODE 1\r\n"
                                    "SOUND_FRAME FLY 0 whizz LOOP\r\n"));
        m_dir.WriteFile("Data/Missiles/Plain.mls", std::string("fly fly\r\n"));
        // Row 2 climbs out of the folder, row 3 has neither a definition nor a cycle file, and row
        // 4 has a cycle file but no definition.
        WriteTable({"Bolt", "Plain", "..\\Bolt", "Gone", "fly"});

        // The services are wired before the fakes are created, and TearDown takes them down in the
        // reverse order.
        WireSubsystems();
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        m_pFakes->level.onSharedClockMilliseconds = [this] { return m_uiClock; };
        m_pFakes->level.onPauseGameTime = [] { return true; };
        m_pFakes->level.onResumeGameTime = [] {};
        m_pFakes->mainScreen.onMGSWorldPaused = [this] { return m_fPaused; };
        // A chance of 0 keeps deflection out of the tests; the one that needs it sets the
        // missile's result by hand.
        m_pFakes->combat.onMissileDeflectionChance = [](const UINT8*) { return 0; };
        m_pFakes->combat.onResolveMissileHit = [this](Missile* pMissile, bool fDeflected)
        {
            // Combat is not run; the fake notes which missile was handed over and whether it was
            // deflected.
            m_hits.push_back(pMissile);
            m_fDeflected = fDeflected;
        };
    }
    void TearDown() override
    {
        // Missiles go first, while the world, the fakes and the wired services they may call are
        // still in place. The handlers are restored near the end, so an assert raised during
        // cleanup still throws.
        DestroyWorldMissiles(&m_world);
        SetWorld(nullptr);
        m_pFakes.reset();
        UnwireSubsystems();
        gpPartyNavigator = nullptr;
        missiletest::TearDownParty();
        // The global points at a tree this fixture's query world provides, and must not outlast
        // it.
        gpOctree = nullptr;
        FreeMissileTables();
        AniMeshShutdown();
        SetFatalErrorHandler(m_previousFatal);
        srAssertSetFunc(m_previousAssert);
        SetGameDirectory("");
        srExit();
    }
    void WriteTable(const std::vector<std::string>& names, UINT8 fSpell = 0)
    {
        m_dir.WriteFile("Data/Databases/MissileTables.dbs", MissileTable(names, fSpell));
        ASSERT_TRUE(LoadMissileTables());
    }
    // A monster's missile (source type 2, id 9) launched along +x.
    Missile* Launch(INT32 iType, const Vector3& to, float flSpeed = SPEED, float flRange = 50000.0f)
    {
        // LaunchMissileAt takes no source, so the source is written into the missile afterwards.
        // That must happen before the first Frame(), because the source decides whether the party
        // can be hit. A refused launch returns null and is passed on to the test.
        Missile* pMissile =
            LaunchMissileAt(iType, Vector3(500, EYE, 1000), to, flSpeed, 1, true, flRange);
        if (pMissile != nullptr)
        {
            SetMissileRecordField(pMissile->abSource, RECORD_TYPE_OFFSET, MISSILE_SOURCE_MONSTER);
            SetMissileRecordField(pMissile->abSource, RECORD_MONSTER_OFFSET, 9);
        }
        return pMissile;
    }
    // Frames of 20 ms until the missile is gone or the time runs out; the
    // milliseconds flown.
    UINT32 FlyUntilGone(UINT32 uiLimitMs)
    {
        // The result is a multiple of 20. A missile that never leaves makes it reach the limit, so
        // a stuck flight shows up as a failed time check instead of an endless loop.
        UINT32 uiFlown = 0;
        while (!m_world.plsMissiles.empty() && uiFlown < uiLimitMs)
        {
            Frame();
            uiFlown += 20;
        }
        return uiFlown;
    }
    void Frame()
    {
        // Both clocks advance together: the shared clock drives the flight and the kit clock is
        // kept in step with it. At SPEED one frame moves a missile 100 units.
        m_uiClock += 20;
        m_kit.Advance(20);
        GetObjectServices().UpdateMissilesAndSpellEffects(&m_world);
    }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_kit{1000};
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_query;
    PartyOnly m_neighbours;
    Navigator m_party;
    World m_world;
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
    UINT32 m_uiClock = 100000;
    bool m_fPaused = false;
    // Kept for counting and comparing. A missile may already be destroyed when a test looks here,
    // so the pointers should not be followed.
    std::vector<Missile*> m_hits;
    // Starts as true so that a false after a hit proves the callback wrote it.
    bool m_fDeflected = true;
    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

TEST_F(MissileTest, TheDefinitionGivesCyclesSwitchesSpeedSoundsAndShakes)
{
    Missile* pMissile = CreateMissile(BOLT);
    ASSERT_NE(pMissile, nullptr);
    EXPECT_EQ(pMissile->iType, BOLT);
    EXPECT_TRUE(pMissile->IsCycleSupported(MISSILE_CYCLE_FLY));
    EXPECT_TRUE(pMissile->IsCycleSupported(MISSILE_CYCLE_EXPLODE));
    EXPECT_EQ(pMissile->GetCycleCount(), 2);
    // A file velocity is multiplied by 500 when it is read: 20 becomes 10000, the same value as
    // SPEED.
    EXPECT_FLOAT_EQ(pMissile->flSpeed, 20.0f * 500.0f);
    ASSERT_NE(pMissile->ShakeEvents(), nullptr);
    ASSERT_EQ(pMissile->ShakeEvents()->size(), 1u);
    const ShakeEvent* pShake = pMissile->ShakeEvents()->front();
    EXPECT_EQ(pShake->iCycle, MISSILE_CYCLE_EXPLODE);
    EXPECT_EQ(pShake->iFrame, 1);
    // The definition names only a cycle and a frame, so strength 1 and range 5000 are the defaults
    // for a shake line.
    EXPECT_FLOAT_EQ(pShake->flStrength, 1.0f);
    EXPECT_FLOAT_EQ(pShake->flRange, 5000.0f);
    ASSERT_NE(pMissile->SoundEvents(), nullptr);
    EXPECT_EQ(pMissile->SoundEvents()->size(), 1u);
    EXPECT_EQ(m_world.plsMissiles.size(), 1u);

    // A second missile of the name is a copy of the first, with its own id.
    Missile* pSecond = CreateMissile(BOLT);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond->iId, pMissile->iId);
    // The copy has an animation object of its own, so playing one missile does not advance the
    // other.
    EXPECT_NE(pSecond->Rep().apAnim[0], pMissile->Rep().apAnim[0]);
    EXPECT_FLOAT_EQ(pSecond->flSpeed, pMissile->flSpeed);
    EXPECT_EQ(pSecond->ShakeEvents()->size(), 1u);
}

TEST_F(MissileTest, WithoutVelocityOrDefinitionTheDefaultsHold)
{
    // "fly" has no definition: its own name is read as the FLY cycle file.
    Missile* pBare = CreateMissile(4);
    ASSERT_NE(pBare, nullptr);
    // 15000 world units: a file velocity of 30, not 15000 scaled once more.
    EXPECT_FLOAT_EQ(pBare->flSpeed, 15000.0f);
    EXPECT_FALSE(pBare->IsCycleSupported(MISSILE_CYCLE_EXPLODE));
    // Speed 0 at launch takes the missile's own.
    Missile* pLaunched = Launch(BOLT, Vector3(2000, EYE, 1000), 0.0f);
    ASSERT_NE(pLaunched, nullptr);
    // The step speed is in units per clock unit: 10000 * 0.001 gives 10.
    EXPECT_FLOAT_EQ(pLaunched->AI()->flStepSpeed, 20.0f * 500.0f * 0.001f);
}

TEST_F(MissileTest, TypesAndNamesOutsideTheTableOrFolderAreRefused)
{
    // The table has rows 0 to 4, so -1 and 5 are the nearest numbers outside it on either side.
    EXPECT_EQ(CreateMissile(-1), nullptr);
    EXPECT_EQ(CreateMissile(5), nullptr);
    EXPECT_EQ(CreateMissile(BAD_NAME), nullptr) << "a name that leaves the folder";
    EXPECT_EQ(CreateMissile(3), nullptr) << "no definition and no cycle file";
    EXPECT_EQ(Launch(3, Vector3(2000, EYE, 1000)), nullptr);
    // A refused missile must not stay in the world's list, whichever step refused it.
    EXPECT_TRUE(m_world.plsMissiles.empty());
}

TEST_F(MissileTest, AMissileHitsThePartyAtTheTimeItsSpeedGives)
{
    Missile* pMissile = Launch(PLAIN, Vector3(2000, EYE, 1000));
    ASSERT_NE(pMissile, nullptr);
    // The stop distance is measured at launch against the level alone: 2500 - 500 = 2000, even
    // though the party's sphere begins after 800. The party can move, so it has to be tested
    // during the flight.
    EXPECT_FLOAT_EQ(pMissile->AI()->flStopDistance, 2000.0f) << "the wall at x = 2500";
    // The sphere's edge is 800 units off: 160 ms at 5000 units a second.
    for (int i = 0; i < 8; ++i)
        Frame();
    // Eight frames cover 8 * 100 = 800 units, which only touches the sphere's edge and does not
    // count yet. The ninth frame goes past it and hits.
    EXPECT_TRUE(m_hits.empty());
    EXPECT_TRUE(pMissile->InFlight());
    Frame();
    ASSERT_EQ(m_hits.size(), 1u);
    EXPECT_EQ(m_hits[0], pMissile);
    EXPECT_FALSE(m_fDeflected);
    EXPECT_EQ(MissileRecordField(pMissile->abTarget, RECORD_TYPE_OFFSET), MISSILE_TARGET_CHAR);
    EXPECT_EQ(MissileRecordField(pMissile->abTarget, RECORD_CHAR_OFFSET), 2) << "the one member";
    EXPECT_FALSE(pMissile->fRetargeted) << "it had no target";
    // No EXPLODE cycle: done at once, and gone with the next frame.
    EXPECT_TRUE(pMissile->fDone);
    Frame();
    EXPECT_TRUE(m_world.plsMissiles.empty());
}

TEST_F(MissileTest, AWallBetweenStopsTheMissileAndItExplodesThere)
{
    // The sphere's near edge is at x = 2800, beyond the wall at 2500, so the wall must end the
    // flight first.
    m_neighbours.party = {3000, EYE, 1000};
    Missile* pMissile = Launch(BOLT, Vector3(3000, EYE, 1000));
    ASSERT_NE(pMissile, nullptr);
    // 2000 units to the wall: 400 ms, then the three frames of EXPLODE.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(pMissile->fExploding);
    Vector3 at;
    pMissile->GetPosition(at);
    EXPECT_NEAR(at.x, 2500.0f, 1.0f);
    // Three frames at 50 a second take about 60 ms; the bound of 200 leaves room for the frames
    // that start and remove the explosion. An explosion that never ended would return 2000 and
    // fail.
    const UINT32 uiMore = FlyUntilGone(2000);
    EXPECT_LT(uiMore, 200u);
    EXPECT_TRUE(m_hits.empty()) << "the party behind the wall is not hit";
}

TEST_F(MissileTest, ACharactersMissilePassesThroughThePartyAndEndsAtItsRange)
{
    // Launch() would mark the missile as a monster's, so this one is launched directly and given a
    // character as its source.
    Missile* pMissile = LaunchMissileAt(PLAIN, Vector3(500, EYE, 1000), Vector3(2000, EYE, 1000),
                                        SPEED, 1, true, 1500.0f);
    ASSERT_NE(pMissile, nullptr);
    SetMissileRecordField(pMissile->abSource, RECORD_TYPE_OFFSET, MISSILE_SOURCE_CHAR);
    const UINT32 uiFlown = FlyUntilGone(5000);
    EXPECT_TRUE(m_hits.empty());
    // The range of 1500 units ends the flight one step early: 280 ms.
    EXPECT_GE(uiFlown, 280u);
    EXPECT_LE(uiFlown, 320u);
}

TEST_F(MissileTest, APausedWorldHoldsTheMissileAndALongStallIsCut)
{
    Missile* pMissile = Launch(PLAIN, Vector3(2000, EYE, 1000));
    ASSERT_NE(pMissile, nullptr);
    // The clocks keep running for 100 ms, which would be 500 units of flight, yet the missile must
    // stay at its launch point.
    m_fPaused = true;
    for (int i = 0; i < 5; ++i)
        Frame();
    Vector3 at;
    pMissile->GetPosition(at);
    EXPECT_FLOAT_EQ(at.x, 500.0f);
    m_fPaused = false;
    // A 2-second stall moves at most 250 clock units: 2500 units.
    m_pFakes->level.onSharedClockMilliseconds = [this] { return m_uiClock + 1000; };
    // The party is lifted 5000 units off the line of flight so that it cannot be hit. The step is
    // then called directly, not through Frame(), to measure the distance of a single step.
    m_neighbours.party = {1500, EYE + 5000, 1000};
    MissileAIStep(pMissile->GetAI(), 1);
    pMissile->GetPosition(at);
    EXPECT_NEAR(at.x, 500.0f + 2500.0f, 0.5f);
}

TEST_F(MissileTest, TheFlightRecordIsCopiedWithoutItsMissile)
{
    Missile* pMissile = Launch(PLAIN, Vector3(2000, EYE, 1000));
    ASSERT_NE(pMissile, nullptr);
    // The duplicate is chosen by the record's ubType, which is why the type is checked before the
    // cast to MissileAI.
    PathAI* pCopy = PathAIDuplicateByType(pMissile->GetAI());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->ubType, MISSILE_AI_TYPE);
    auto* pFlight = static_cast<MissileAI*>(pCopy);
    // The copy keeps the flight's numbers but drops the link, so it cannot act on a missile that
    // belongs to the original record.
    EXPECT_EQ(pFlight->pMissile, nullptr);
    EXPECT_FLOAT_EQ(pFlight->flStopDistance, 2000.0f);
    // The copy belongs to the caller and is freed here; the original stays with its missile.
    FreePathAI(pCopy);
    UINT8 amount[MISSILE_AMOUNT_SIZE];
    std::fill(std::begin(amount), std::end(amount), 0x11);
    // The caller's bytes are taken over except for the first word, which comes from the table row.
    // Bytes 0 to 3 therefore read 7 instead of 0x11111111, and byte 4 keeps 0x11.
    MissileSetTable(pMissile, amount);
    EXPECT_EQ(MissileRecordField(pMissile->abAmount, 0), 7) << "the row's amount word";
    EXPECT_EQ(pMissile->abAmount[4], 0x11);
}

// The end of a flight hands on what magic needs: the rocket's blast where it
// ends (unless its hit was deflected) and a spell missile's hits to its cast.
TEST_F(MissileTest, ARocketBlastsWhereItsFlightEndsAndASpellMissileHandsOnItsHits)
{
    // The rocket is recognised by its row number, so the table needs MISSILE_TYPE_ROCKET + 1 rows
    // for that number to exist.
    WriteTable(std::vector<std::string>(MISSILE_TYPE_ROCKET + 1, "Plain"));
    std::vector<std::pair<UINT32, UINT32>> casts;
    Vector3 blast;
    // The fake holds references to casts and blast and lives until TearDown, so the rockets must
    // be flown out before these locals go.
    m_pFakes->combat.onCastSpellAtPoint =
        [&](UINT32 uiSpell, UINT32 uiPower, const UINT8* pSource, const float* pPoint)
    {
        casts.emplace_back(uiSpell, uiPower);
        blast = Vector3(pPoint[0], pPoint[1], pPoint[2]);
        EXPECT_EQ(MissileRecordField(pSource, RECORD_TYPE_OFFSET), MISSILE_SOURCE_CHAR);
    };
    // With a character as source it flies through the party, so the blast can only come from
    // reaching the range, near x = 1900.
    Missile* pRocket = LaunchMissileAt(MISSILE_TYPE_ROCKET, Vector3(500, EYE, 1000),
                                       Vector3(2000, EYE, 1000), SPEED, 1, true, 1500.0f);
    ASSERT_NE(pRocket, nullptr);
    SetMissileRecordField(pRocket->abSource, RECORD_TYPE_OFFSET, MISSILE_SOURCE_CHAR);
    FlyUntilGone(5000);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0], std::make_pair(131u, 1u));
    EXPECT_GT(blast.x, 1500.0f) << "near the end of its 1500-unit range";
    EXPECT_NEAR(blast.y, EYE, 1.0f);

    // A deflected rocket ends without a blast.
    casts.clear();
    pRocket = LaunchMissileAt(MISSILE_TYPE_ROCKET, Vector3(500, EYE, 1000),
                              Vector3(2000, EYE, 1000), SPEED, 1, true, 1500.0f);
    ASSERT_NE(pRocket, nullptr);
    SetMissileRecordField(pRocket->abSource, RECORD_TYPE_OFFSET, MISSILE_SOURCE_CHAR);
    // Set before the first frame, in place of a real deflected hit, which the fake's chance of 0
    // rules out.
    pRocket->ubHitResult = MISSILE_RESULT_DEFLECTED;
    FlyUntilGone(5000);
    EXPECT_TRUE(casts.empty());

    // The same missile with the spell flag set at byte 340 of its record; nothing else in the row
    // marks it as a spell's.
    WriteTable({"Plain"}, 1);
    std::vector<Missile*> collected;
    m_pFakes->combat.onSpellCastCollectMissile = [&](Missile* p) { collected.push_back(p); };
    Missile* pSpell = LaunchMissileAt(0, Vector3(500, EYE, 1000), Vector3(2000, EYE, 1000), SPEED,
                                      1, true, 1500.0f);
    ASSERT_NE(pSpell, nullptr);
    SetMissileRecordField(pSpell->abSource, RECORD_TYPE_OFFSET, MISSILE_SOURCE_CHAR);
    FlyUntilGone(5000);
    ASSERT_EQ(collected.size(), 1u);
    // The missile has left the world by now, so its address is compared and not followed.
    EXPECT_EQ(collected[0], pSpell);
}

// A cycle's lights are read with it and every missile of the kind carries
// its own copies.
TEST_F(MissileTest, AMissileCarriesTheLightsOfItsCycle)
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubPlayMode = NEVER_STOP;
    spec.anim.flFrameRate = 50.0f;
    // The count and the light bytes describe the same data and have to agree.
    spec.anim.ubLightCount = 1;
    spec.anim.lightBytes = fixtures::AnimLightBytes(fixtures::AnimLightSpec{});
    const std::vector<fixtures::MeshSpec> frames(2, fixtures::TriangleMesh(0, 0.1f));
    spec.anim.lods = {{0, frames}, {1, frames}, {2, frames}};
    m_dir.WriteFile("Data/Missiles/glow.mon", fixtures::CycleFileBytes(spec));
    m_dir.WriteFile("Data/Missiles/Glow.mls", std::string("FLY glow\r\n"));
    // This replaces the five rows from SetUp, so type 0 now means Glow and no longer Bolt.
    WriteTable({"Glow"});
    Missile* pFirst = Launch(0, Vector3(2000, EYE, 1000));
    Missile* pSecond = Launch(0, Vector3(2000, EYE, 1000));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // One frame moves both missiles 100 units, well short of the party's edge at 800, so both are
    // still alive when their lights are compared.
    Frame();
    ASSERT_NE(pFirst->Lights(), nullptr);
    ASSERT_NE(pSecond->Lights(), nullptr);
    ASSERT_EQ(pFirst->Lights()->size(), 1u);
    ASSERT_EQ(pSecond->Lights()->size(), 1u);
    EXPECT_NE(pFirst->Lights()->front(), pSecond->Lights()->front());
}
} // namespace
