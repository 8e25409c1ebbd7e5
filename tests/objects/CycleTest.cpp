// Cycle objects: the frame clock, one frame step over behaviour, direction
// and frame method, pending cycles, the level-of-detail choice, the name
// registry, and cycle files read into anim objects whose copies share the
// decoded meshes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCycle.h"
#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/GrCycle.h"
#include "objects/Missile.h"
#include "objects/Monster.h"
#include "objects/PathAI.h"
#include "objects/Spell.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LittleEndian.h"
#include "render/Quality.h"
#include "render/ReadMesh.h"
#include "render/dvLight.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srNode.h"

namespace
{
using cycletest::TestCycle;
using cycletest::TestRep;

// Fatal errors get their own type, so that EXPECT_THROW cannot be satisfied by some other runtime
// error.
struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Assertions are collected here, not thrown, so the code under test runs on past a failed check
// and its return value can be tested too. SetUp empties the list before each test.
std::vector<std::string> g_asserts;

void RecordAssertion(const char* zExpression, const char*, int, const char* zMessage)
{
    g_asserts.emplace_back(zMessage != nullptr ? zMessage : zExpression);
}

// The exception takes control out of the failing call, so a fatal error ends the call and not the
// test program.
void ThrowFatal(const char* zText)
{
    throw FatalThrown(zText);
}

// The fixture gives each test a fake clock, an empty game directory and an unlimited run of
// recorded assertions. Both handlers it replaces are saved first and put back in TearDown.
class CycleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        srSetTimeSource(GetTickCount32);
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        g_asserts.clear();
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(RecordAssertion);
        m_previousFatal = SetFatalErrorHandler(ThrowFatal);
        AniMeshInit(-1, -1);
        // The timer is freed before and after each test, so no time base is carried from one fake
        // clock to the next.
        FreeKitTimer();
    }
    void TearDown() override
    {
        FreeKitTimer();
        AniMeshShutdown();
        SetFatalErrorHandler(m_previousFatal);
        srAssertSetFunc(m_previousAssert);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        srSetTimeSource(nullptr);
        srExit();
    }

    // A cycle playing cycle 1 of 12 frames from frame 0, forward, wrapping.
    static void Start(TestCycle& cycle)
    {
        AnimRep& rep = cycle.Rep();
        rep.bCycle = 1;
        rep.fAnimating = 1;
        rep.bDirection = FRAME_FORWARD;
        rep.bFrameMethod = DIR_WRAP;
        rep.bBehaviour = NEVER_STOP;
        rep.uiLastFrameTime = KitTimerMilliseconds();
    }

    fixtures::FakeClock m_clock;
    fixtures::TempDir m_dir;
    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

TEST_F(CycleTest, TheClockAdvancesWholeFramesAndCarriesTheFraction)
{
    TestCycle cycle;
    Start(cycle);
    const UINT32 uiStart = cycle.Rep().uiLastFrameTime;
    // At 15 frames a second, 100 ms are 1.5 frames: one step is taken and half a frame remains.
    // The last frame time moves on by one frame, 66 ms, which leaves 34 ms for the next update.
    m_clock.Advance(100);
    cycle.Update(1.0f);
    EXPECT_EQ(cycle.Rep().bFrame, 1);
    EXPECT_NEAR(cycle.FrameFraction(), 0.5f, 1e-4f);
    EXPECT_EQ(cycle.Rep().uiLastFrameTime - uiStart, 66u);
    EXPECT_EQ(cycle.LastFrame(), 1);

    // Double speed: 66 ms more make two frames.
    // Double speed: the 34 ms carried and 66 ms more make three frames.
    m_clock.Advance(66);
    // The speed factor doubles the rate to 30 frames a second, so the 100 ms now due are 3 frames,
    // from frame 1 to frame 4.
    cycle.Update(2.0f);
    EXPECT_EQ(cycle.Rep().bFrame, 4);
}

TEST_F(CycleTest, AStallPlaysAtMostOneSecond)
{
    TestCycle cycle;
    // With 40 frames the 15 steps cannot wrap. With the usual 12, frame 15 would come out as frame
    // 3 and hide the number of steps.
    cycle.Rep().frames = 40;
    Start(cycle);
    m_clock.Advance(5000);
    cycle.Update(1.0f);
    EXPECT_EQ(cycle.Rep().bFrame, 15);
    // The clock is brought up to now, so the four seconds beyond the limit are dropped and not
    // played by later updates.
    EXPECT_EQ(cycle.Rep().uiLastFrameTime, KitTimerMilliseconds());
}

TEST_F(CycleTest, NotAnimatingOrNoFramesMeansNoStep)
{
    TestCycle cycle;
    Start(cycle);
    cycle.Rep().fAnimating = 0;
    m_clock.Advance(500);
    cycle.Update(1.0f);
    EXPECT_EQ(cycle.Rep().bFrame, 0);

    // Animating is switched on again, so that only the frame count of zero can hold the frame
    // still.
    cycle.Rep().fAnimating = 1;
    cycle.Rep().frames = 0;
    cycle.Update(1.0f);
    EXPECT_EQ(cycle.Rep().bFrame, 0);
}

TEST_F(CycleTest, AHugeFrameRateCannotSpinOneUpdate)
{
    TestCycle cycle;
    Start(cycle);
    // One step per due frame would need about 1e30 steps here. That the test ends at all is part
    // of what it checks, besides the frame staying within the 12.
    cycle.flRate = 1e30f;
    m_clock.Advance(1000);
    cycle.Update(1.0f);
    EXPECT_LT(cycle.Rep().bFrame, 12);
}

// One row of the step table: the state before a single step, then the frame, direction, animating
// flag and wrap flag expected after it. The values are plain numbers and must keep the order of
// the fields.
struct StepCase
{
    UINT8 bBehaviour, bDirection, bMethod, bFrame;
    UINT8 bWantFrame, bWantDirection;
    bool fWantAnimating, fWantWrapped;
};

// Reversing turns and steps at once: from 9 the next frame is 8, so the end frame is not shown
// twice. Staying at an end keeps the object animating, while playing once clears the flag there.
// The wrap flag is set by a forward wrap but not by a backward one.
TEST_F(CycleTest, AdvanceFrameFollowsBehaviourDirectionAndMethod)
{
    // Range 2..9.
    const StepCase cases[] = {
        {1, 1, 1, 4, 5, 1, true, false},  // once, forward: a step
        {1, 1, 1, 9, 9, 1, false, false}, // once, at last: stops
        {1, 3, 1, 4, 3, 3, true, false},  // once, backward: a step
        {1, 3, 1, 2, 2, 3, false, false}, // once, at first: stops
        {2, 1, 1, 4, 5, 1, true, false},  // repeat, forward: a step
        {2, 1, 1, 9, 2, 1, true, true},   // wrap at last
        {2, 1, 2, 9, 8, 3, true, false},  // reverse at last
        {2, 1, 3, 9, 9, 1, true, false},  // stay at last
        {3, 1, 0, 9, 9, 1, true, false},  // method 0 stays too
        {2, 1, 1, 12, 2, 1, true, true},  // past the last: wraps, no run up
        {2, 3, 1, 4, 3, 3, true, false},  // repeat, backward: a step
        {2, 3, 1, 2, 9, 3, true, false},  // wrap at first
        {2, 3, 2, 2, 3, 1, true, false},  // reverse at first
        {2, 3, 4, 2, 2, 3, true, false},  // stay at first
        {2, 2, 1, 4, 4, 2, true, false},  // held forward
        {1, 4, 2, 4, 4, 4, true, false},  // held backward
    };
    for (const StepCase& c : cases)
    {
        // A new object for each row, because the direction, the animating flag and the wrap flag
        // of one step would otherwise reach the next row.
        TestCycle cycle;
        AnimRep& rep = cycle.Rep();
        rep.bFirstFrame = 2;
        rep.bLastFrame = 9;
        rep.fAnimating = 1;
        rep.bBehaviour = c.bBehaviour;
        rep.bDirection = c.bDirection;
        rep.bFrameMethod = c.bMethod;
        rep.bFrame = c.bFrame;
        // The 12 is the cycle's frame count. The range 2 to 9 lies inside it, so the range and not
        // the count decides where the ends are.
        cycle.AdvanceFrame(12);
        // The values are cast to int because a UINT8 would be printed as a character.
        SCOPED_TRACE(testing::Message()
                     << "behaviour " << int(c.bBehaviour) << " direction " << int(c.bDirection)
                     << " method " << int(c.bMethod) << " frame " << int(c.bFrame));
        EXPECT_EQ(rep.bFrame, c.bWantFrame);
        EXPECT_EQ(rep.bDirection, c.bWantDirection);
        EXPECT_EQ(rep.fAnimating != 0, c.fWantAnimating);
        EXPECT_EQ(cycle.Wrapped(), c.fWantWrapped);
    }
}

TEST_F(CycleTest, APendingCycleStartsWithItsFrameAndBehaviour)
{
    TestCycle cycle;
    Start(cycle);
    AnimRep& rep = cycle.Rep();
    // Frame 15 is past the new cycle's 12 frames as well. With the pending frame refused, the
    // current one is kept but cut to the last valid frame, 11.
    rep.bFrame = 15;
    rep.bPendingCycle = 2;
    rep.sPendingFrame = 20; // past the cycle's 12 frames: ignored
    rep.bPendingBehaviour = BEHAVIOUR_ONCE;
    // Starting a pending cycle also sets a stopped object going again, which the check on the flag
    // below relies on.
    rep.fAnimating = 0;
    EXPECT_TRUE(cycle.StartPendingCycle());
    EXPECT_EQ(rep.bCycle, 2);
    EXPECT_EQ(rep.bFrame, 11);
    EXPECT_EQ(rep.sPendingFrame, -1);
    EXPECT_EQ(rep.bBehaviour, BEHAVIOUR_ONCE);
    EXPECT_EQ(rep.bPendingBehaviour, NO_BEHAVIOUR);
    EXPECT_EQ(rep.bPendingCycle, NO_CYCLE);
    EXPECT_TRUE(rep.fAnimating);
    EXPECT_FALSE(cycle.StartPendingCycle()) << "nothing pending";

    rep.bPendingCycle = 2;
    // This frame lies within the cycle, so it replaces the current one.
    rep.sPendingFrame = 4;
    EXPECT_TRUE(cycle.StartPendingCycle());
    EXPECT_EQ(rep.bFrame, 4);

    rep.bPendingCycle = 2;
    // The bad behaviour does not stop the change of cycle: the call succeeds, the old behaviour
    // stays, and an assertion is recorded. That assertion has no message, so its expression is
    // what the list holds.
    rep.bPendingBehaviour = 7;
    EXPECT_TRUE(cycle.StartPendingCycle());
    EXPECT_EQ(rep.bBehaviour, BEHAVIOUR_ONCE) << "a behaviour out of range is refused";
    ASSERT_FALSE(g_asserts.empty());
    EXPECT_EQ(g_asserts.back(),
              "(bBehaviour >= BEHAVIOUR_FIRST) && (bBehaviour <= BEHAVIOUR_LAST)");
}

// When a step leads to a new cycle, the steps still due belong to the old one and must not be
// played on the new one.
TEST_F(CycleTest, AFrameStepThatStartsThePendingCycleEndsTheUpdate)
{
    // The cycle change is asked for after the start of the update.
    struct Pending : TestCycle
    {
        INT32 iSteps = 0;
        void AdvanceFrame(INT32 n) override
        {
            TestCycle::AdvanceFrame(n);
            // The request is made after the second step has been taken, as an override acting in
            // the middle of an update would do it.
            if (++iSteps == 2)
                Rep().bPendingCycle = 2;
        }
    } pending;
    Start(pending);
    pending.iCycleTwoFrames = 30;
    m_clock.Advance(400); // six frames due
    // At 15 frames a second 400 ms are six steps. Two are taken, the cycle changes with frame 2
    // carried over, and the other four are dropped; had they been played, the frame would be 6.
    pending.Update(1.0f);
    EXPECT_EQ(pending.iSteps, 2);
    EXPECT_EQ(pending.Rep().bCycle, 2);
    EXPECT_EQ(pending.Rep().bFrame, 2);
}

// The index into available is the level of detail. Level 2 is the finest and level 0 the coarsest.
struct LODCase
{
    float flDistance;
    std::array<bool, 3> available;
    INT8 bWant;
};

TEST_F(CycleTest, TheLevelOfDetailFollowsDistanceAvailabilityAndBias)
{
    TestCycle cycle;
    Start(cycle);
    // Near objects want level 2 and fall back to 1, then 0. The middle distance wants 1 and
    // prefers the finer 2 when 1 is missing. Far objects want 0 and move up to 1, then 2.
    const LODCase byDistance[] = {
        {1000, {true, true, true}, 2},   {1000, {true, true, false}, 1},
        {1000, {true, false, false}, 0}, {5000, {true, true, true}, 1},
        {5000, {true, false, true}, 2},  {9000, {true, true, true}, 0},
        {9000, {false, true, true}, 1},  {9000, {false, false, true}, 2},
    };
    for (const LODCase& c : byDistance)
    {
        cycle.Rep().available = c.available;
        cycle.ChooseLOD(Vector3(c.flDistance, 0, 0));
        EXPECT_EQ(cycle.Rep().bLOD, c.bWant) << "distance " << c.flDistance;
    }

    // The finest bias takes LOD 2 wherever it exists.
    ApplyQualitySwitch(8, 1);
    ASSERT_LE(GetLODBias(), 0.1f);
    cycle.Rep().available = {true, true, true};
    cycle.ChooseLOD(Vector3(9000, 0, 0));
    EXPECT_EQ(cycle.Rep().bLOD, 2);
    // The coarsest turns LOD 2 into 1 when there is one, not into 0.
    ApplyQualitySwitch(8, 0);
    ASSERT_GE(GetLODBias(), 0.9f);
    // At 1000 the distance alone would choose level 2, so the 1 comes from the bias.
    cycle.ChooseLOD(Vector3(1000, 0, 0));
    EXPECT_EQ(cycle.Rep().bLOD, 1);
    cycle.Rep().available = {true, false, true};
    cycle.ChooseLOD(Vector3(1000, 0, 0));
    EXPECT_EQ(cycle.Rep().bLOD, 2) << "without LOD 1 the choice ends at 2";

    // With no level at all there is nothing to draw, and that is a fatal error and not a recorded
    // assertion.
    cycle.Rep().available = {false, false, false};
    EXPECT_THROW(cycle.ChooseLOD(Vector3(0, 0, 0)), FatalThrown);
}

TEST_F(CycleTest, TheRegistryIgnoresLetterCaseAndDropsEmptyLists)
{
    // The registry is shared by the whole process, so counts are compared with what was there at
    // the start and not with zero.
    const INT32 iBefore = CycleListCount();
    TestCycle a, b;
    // A new name returns the new number of lists. A name already known returns 1 here and adds no
    // list.
    EXPECT_EQ(RegisterCycleByName("Goblin", &a), iBefore + 1);
    EXPECT_EQ(RegisterCycleByName("GOBLIN", &b), 1);
    EXPECT_EQ(CycleListCount(), iBefore + 1);
    EXPECT_EQ(FindCycleList("goblin"), &a);
    // The list keeps the spelling it was first registered with, even for an object that joined
    // under another.
    EXPECT_STREQ(GetCycleListName(&b), "Goblin");
    EXPECT_FALSE(IsLastOfName(&a));
    // Purging takes the object out and returns true only when that emptied the list. Here b is
    // still in it, so the name lives on.
    EXPECT_FALSE(PurgeCycleLists(&a));
    EXPECT_TRUE(IsLastOfName(&b));
    EXPECT_EQ(FindCycleList("Goblin"), &b);
    EXPECT_TRUE(PurgeCycleLists(&b));
    EXPECT_EQ(FindCycleList("Goblin"), nullptr);
    EXPECT_EQ(CycleListCount(), iBefore);
    EXPECT_TRUE(IsLastOfName(&b)) << "not registered";

    // A destroyed object leaves the registry.
    {
        TestCycle c;
        RegisterCycleByName("Troll", &c);
    }
    EXPECT_EQ(FindCycleList("troll"), nullptr);
}

// Level l has l + 1 frames, so a frame count alone tells which level was read.
fixtures::CycleFileSpec ThreeLODCycle()
{
    fixtures::CycleFileSpec spec;
    spec.anim.lods = {
        {0, {fixtures::TriangleMesh(0, 1)}},
        {1, {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 2)}},
        {2,
         {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 2),
          fixtures::TriangleMesh(0, 3)}},
    };
    return spec;
}

TEST_F(CycleTest, ACycleFileBringsAnAnimObjectWithThreeLevelsOfDetail)
{
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    fixtures::CycleFileSpec spec = ThreeLODCycle();
    fixtures::PathRecordSpec path;
    path.points = {{0, 0, 0}, {1, 0, 0}};
    // The path record is what gives the cycle its AI, which the test checks after the read.
    spec.path = path;
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(spec));

    TestCycle cycle;
    // A pointer that already holds an object makes Read fill that object. The kind tests further
    // down pass null and get a new one.
    GrCycle* pCycle = &cycle;
    int iWorld = 0;
    ASSERT_TRUE(
        GrCycle::Read(&iWorld, "Imp", &pCycle, 1, true, "Monsters", CYCLE_KIND_MONSTER, nullptr));
    EXPECT_TRUE(g_asserts.empty());
    EXPECT_NE(cycle.GetAI(), nullptr);
    AnimObj* pao = cycle.Rep().cycles.at(1);
    // Asking for frame l of level l takes the last frame of each level: 0, 1 and 2.
    for (UINT8 l = 0; l < 3; ++l)
    {
        EXPECT_EQ(AnimObjFrameCount(pao, l), l + 1);
        EXPECT_NE(AnimObjGetFrameMesh(pao, l, l), nullptr);
        EXPECT_EQ(AnimObjGetMorph(pao, l, 0)->strBitmapDir, "Monsters\\Bitmaps");
    }
    // Level 2 has three frames, so its last index, 2, becomes the end of the loop.
    EXPECT_EQ(pao->ubLastLoopFrame, 2) << "from the finest level of detail";
    EXPECT_FLOAT_EQ(pao->flFrameRate, 15.0f);
    EXPECT_EQ(AnimObjGetMorphNode(pao, 0, 0), nullptr) << "no parts in a morph object";
    EXPECT_EQ(AnimObjGetLODEntry(pao, 0, 0), nullptr);

    // Start selects cycle 1, the number the file was read under. The frame count and bounds below
    // are those of that cycle at the current level.
    Start(cycle);
    cycle.Rep().bLOD = 2;
    EXPECT_EQ(cycle.GetFrameCount(), 3);
    Vector3 lo, hi;
    ASSERT_TRUE(cycle.GetBounds(&lo, &hi));
    EXPECT_GT(hi.y, lo.y);
    cycle.RefreshRadius();
    EXPECT_GT(cycle.Rep().flRadius, 0.0f);
}

// Copying a cycle duplicates its anim objects and their scene nodes but not the decoded models, so
// each copy can be placed and posed alone without decoding the meshes again.
TEST_F(CycleTest, CopiesShareTheDecodedMeshes)
{
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(ThreeLODCycle()));
    TestCycle cycle;
    GrCycle* pCycle = &cycle;
    int iWorld = 0;
    ASSERT_TRUE(GrCycle::Read(&iWorld, "Imp", &pCycle, 1, true, "Monsters", 0, nullptr));
    TestCycle copy(cycle);
    AnimObj* pSource = cycle.Rep().cycles.at(1);
    AnimObj* pCopy = copy.Rep().cycles.at(1);
    auto* pA = static_cast<dvModelInstance*>(AnimObjGetFrameMesh(pSource, 2, 1));
    auto* pB = static_cast<dvModelInstance*>(AnimObjGetFrameMesh(pCopy, 2, 1));
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_NE(pA, pB) << "each copy has its own node";
    EXPECT_EQ(pA->GetMeshModel(), pB->GetMeshModel()) << "over one decoded model";
    EXPECT_EQ(pCopy->ubLastLoopFrame, pSource->ubLastLoopFrame);
}

// A file that is missing is fatal, while one that is there but damaged makes Read return false and
// record an assertion. The same object is used throughout, so the last check covers all the failed
// reads.
TEST_F(CycleTest, BadCycleFilesAreRefused)
{
    TestCycle cycle;
    GrCycle* pCycle = &cycle;
    int iWorld = 0;
    EXPECT_THROW(GrCycle::Read(&iWorld, "None", &pCycle, 1, true, "Monsters", 0, nullptr),
                 FatalThrown);

    fixtures::CycleFileSpec spec = ThreeLODCycle();
    // This is the version of the cycle file itself. The anim record inside it has its own version,
    // for which 2 is accepted.
    spec.ubVersion = 2;
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(spec));
    EXPECT_FALSE(GrCycle::Read(&iWorld, "Imp", &pCycle, 1, true, "Monsters", 0, nullptr));
    ASSERT_FALSE(g_asserts.empty());
    EXPECT_EQ(g_asserts.back(),
              "GrCycle::Read: ERROR - Read Monsters\\Imp.mon in Monsters\\Bitmaps failed");

    // Four entries are more levels of detail than there are.
    spec = ThreeLODCycle();
    spec.anim.iEntryCount = 4;
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(spec));
    EXPECT_FALSE(GrCycle::Read(&iWorld, "Imp", &pCycle, 1, true, "Monsters", 0, nullptr));

    // Cut short in the path record.
    spec = ThreeLODCycle();
    fixtures::PathRecordSpec path;
    path.points = {{0, 0, 0}};
    // The record claims 200 points but has one, and the file is cut to 40 bytes, so the reader
    // meets the end of the file while it still expects data.
    path.iCount = 200;
    spec.path = path;
    std::vector<UINT8> bytes = fixtures::CycleFileBytes(spec);
    bytes.resize(40);
    m_dir.WriteFile("Monsters\\Imp.mon", bytes);
    EXPECT_FALSE(GrCycle::Read(&iWorld, "Imp", &pCycle, 1, true, "Monsters", 0, nullptr));
    EXPECT_TRUE(cycle.Rep().cycles.empty()) << "nothing half-built is kept";
}

// With a null pointer passed in, Read makes the object itself and the kind decides its class. The
// caller owns the result and deletes it.
TEST_F(CycleTest, TheMonsterKindReadsTheCycleIntoANewMonster)
{
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(ThreeLODCycle()));
    int iWorld = 0;
    // The file becomes a monster's first sub-cycle.
    GrCycle* pCycle = nullptr;
    ASSERT_TRUE(
        GrCycle::Read(&iWorld, "Imp", &pCycle, 1, true, "Monsters", CYCLE_KIND_MONSTER, nullptr));
    auto* pMonster = dynamic_cast<Monster*>(pCycle);
    ASSERT_NE(pMonster, nullptr);
    EXPECT_TRUE(pMonster->IsCycleSupported(1));
    // The first cycle read also becomes the current one.
    EXPECT_EQ(pMonster->GetRep()->bCycle, 1);
    delete pCycle;
}

TEST_F(CycleTest, TheMissileKindReadsTheCycleIntoANewMissile)
{
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(ThreeLODCycle()));
    int iWorld = 0;
    GrCycle* pCycle = nullptr;
    // The cycle number goes to the missile unchanged, so only the explosion is supported and the
    // flight cycle is not.
    ASSERT_TRUE(GrCycle::Read(&iWorld, "Imp", &pCycle, MISSILE_CYCLE_EXPLODE, true, "Monsters",
                              CYCLE_KIND_MISSILE, nullptr));
    auto* pMissile = dynamic_cast<Missile*>(pCycle);
    ASSERT_NE(pMissile, nullptr);
    EXPECT_TRUE(pMissile->IsCycleSupported(MISSILE_CYCLE_EXPLODE));
    EXPECT_FALSE(pMissile->IsCycleSupported(MISSILE_CYCLE_FLY));
    delete pMissile;
}

TEST_F(CycleTest, TheSpellKindReadsTheCycleIntoANewSpellEffect)
{
    m_dir.WriteFile("Monsters\\Imp.mon", fixtures::CycleFileBytes(ThreeLODCycle()));
    int iWorld = 0;
    GrCycle* pCycle = nullptr;
    // A spell takes its cycle under the number 9 and still counts one cycle: the count is of
    // cycles present, not of the highest number.
    ASSERT_TRUE(
        GrCycle::Read(&iWorld, "Imp", &pCycle, 9, true, "Monsters", CYCLE_KIND_SPELL, nullptr));
    auto* pSpell = dynamic_cast<Spell*>(pCycle);
    ASSERT_NE(pSpell, nullptr);
    EXPECT_TRUE(pSpell->IsCycleSupported(9));
    EXPECT_EQ(pSpell->GetCycleCount(), 1);
    delete pSpell;
}

TEST_F(CycleTest, OlderAnimRecordsTakeTheirDefaults)
{
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    fixtures::AnimObjSpec spec;
    // Version 2 stores neither the frame rate nor the first loop frame, so the 30 and the 3 set
    // here must not come back; the defaults of 15 and 0 do.
    spec.ubVersion = 2;
    spec.flFrameRate = 30.0f; // not written in version 2
    spec.ubFirstLoopFrame = 3;
    spec.lods = {{2, std::vector<fixtures::MeshSpec>(12, fixtures::TriangleMesh(0, 1))}};
    m_dir.WriteFile("anim.bin", fixtures::AnimObjRecordBytes(spec));
    // The world is only an opaque pointer to the reader, so the address of any object will do.
    MeshReadInfo info{&m_dir, 0, "Bitmaps", "anim.bin"};
    info.hFile = FileOpen("anim.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    AnimObj* pao = AnimObjCreate();
    EXPECT_TRUE(AnimObjReadFromFile(&info, pao, false, nullptr));
    FileClose(info.hFile);
    EXPECT_FLOAT_EQ(pao->flFrameRate, 15.0f);
    EXPECT_EQ(pao->ubFirstLoopFrame, 0);
    EXPECT_EQ(pao->fRandomStart, 0);
    EXPECT_FLOAT_EQ(pao->flRandomChance, 1.0f);
    // The loop end comes from the 12 meshes of level 2, 12 - 1 = 11, though the meshes are not
    // loaded at once here.
    EXPECT_EQ(pao->ubLastLoopFrame, 11);
    EXPECT_TRUE(pao->pfKnownBBoxFrames.empty());
    AnimObjFree(pao);
}

TEST_F(CycleTest, KnownBoxesAreScaledAndRigidPartsMoveByFrame)
{
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    fixtures::AnimObjSpec spec;
    spec.ubKind = ANIMOBJ_RIGID_PARTS;
    spec.ubFirstLoopFrame = 3;
    // The table has one box, for frame 0 only. Its corners are in metres and are scaled by 500: -1
    // becomes -500 and 2 becomes 1000.
    spec.boxes = {{{-1, 0, -1}, {1, 2, 1}}};
    fixtures::AnimPartSpec part;
    part.ubLOD = 0;
    part.mesh = fixtures::TriangleMesh(0, 1);
    // The three points of the path give the object its three frames, as the part has only one
    // mesh.
    part.path.points = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    spec.partEntries = {{part}};
    m_dir.WriteFile("anim.bin", fixtures::AnimObjRecordBytes(spec));
    MeshReadInfo info{&m_dir, 0, "Bitmaps", "anim.bin"};
    info.hFile = FileOpen("anim.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    AnimObj* pao = AnimObjCreate();
    ASSERT_TRUE(AnimObjReadFromFile(&info, pao, true, nullptr));
    FileClose(info.hFile);
    EXPECT_EQ(pao->ubLastLoopFrame, 3) << "no LOD mesh: the first loop frame";
    EXPECT_EQ(AnimObjFrameCount(pao, 0), 3);
    EXPECT_EQ(AnimObjMeshCount(pao, 0), 1);
    Vector3 lo, hi;
    ASSERT_TRUE(AnimObjGetFrameBounds(pao, 0, 0, &lo, &hi));
    EXPECT_FLOAT_EQ(lo.x, -500.0f);
    EXPECT_FLOAT_EQ(hi.y, 1000.0f);
    // Frame 2 is not in the table: the part's path moves it to x = 2000.
    ASSERT_TRUE(AnimObjGetFrameBounds(pao, 0, 2, &lo, &hi));
    // The path's last point is x = 4, scaled by 500 to 2000, and the part's mesh reaches on from
    // there.
    EXPECT_GE(hi.x, 2000.0f);
    EXPECT_EQ(pao->pfKnownBBoxFrames.size(), 1u) << "a frame past the table is not stored";
    AnimObj* pCopy = AnimObjDuplicate(pao);
    ASSERT_NE(AnimObjGetLODEntry(pCopy, 0, 0), nullptr);
    // The copy has its own part entries, which is why both objects are freed.
    EXPECT_NE(AnimObjGetLODEntry(pCopy, 0, 0), AnimObjGetLODEntry(pao, 0, 0));
    AnimObjFree(pCopy);
    AnimObjFree(pao);
}
} // namespace

namespace
{
// Appends each float as four little-endian bytes, the form the record is stored in.
void PutFloats(std::vector<UINT8>& out, std::initializer_list<float> values)
{
    for (float f : values)
    {
        UINT8 b[4];
        PutLEFloat(b, f);
        out.insert(out.end(), b, b + 4);
    }
}

// A flickering light (type 2) and a key-framed one (type 3, kind 2).
std::vector<UINT8> TwoLights()
{
    std::vector<UINT8> out = {2};
    PutFloats(out, {1, 2, 3, 1, 0.5f, 0.25f, 0.8f, 4});
    std::vector<UINT8> wave(60, 0);
    PutLE32(wave.data() + 52, 2); // first on-frame
    PutLE32(wave.data() + 56, 5); // last on-frame
    out.insert(out.end(), wave.begin(), wave.end());
    out.push_back(3);
    PutFloats(out, {0, 1, 0, 1, 1, 1, 1, 2});
    out.push_back(2);
    out.push_back(0);
    PutFloats(out, {0.5f, 30.0f});
    // The times are out of order and run past the end time of 30 on purpose, to show how the
    // reader corrects them.
    for (INT32 t : {0, 5, 4, 40, 50, 60})
    {
        UINT8 b[4];
        PutLE32(b, static_cast<UINT32>(t));
        out.insert(out.end(), b, b + 4);
        PutFloats(out, {1, 1, 0.5f, 0.25f});
    }
    return out;
}
} // namespace

TEST_F(CycleTest, LightsTravelInTheCallersListWithTheirAnimation)
{
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    fixtures::AnimObjSpec spec;
    spec.ubLightCount = 2;
    spec.lightBytes = TwoLights();
    spec.lods = {{0, {fixtures::TriangleMesh(0, 1)}}};
    m_dir.WriteFile("anim.bin", fixtures::AnimObjRecordBytes(spec));
    MeshReadInfo info{&m_dir, 0, "Bitmaps", "anim.bin"};
    info.hFile = FileOpen("anim.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    std::vector<dvLight*> lights;
    AnimObj* pao = AnimObjCreate();
    ASSERT_TRUE(AnimObjReadFromFile(&info, pao, true, &lights));
    // The anim object is freed before the lights are looked at: they belong to the caller's list
    // and outlive it.
    AnimObjFree(pao);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_STREQ(lights[0]->getName(), "MonsterLight");
    EXPECT_EQ(lights[0]->getGroupMask(), 2u);
    // The light's offset from its owner is scaled like the meshes: 3 m become 1500.
    EXPECT_FLOAT_EQ(lights[0]->aflOwnerOffset[2], 1500.0f);
    ASSERT_NE(lights[0]->pAnimation, nullptr);
    EXPECT_TRUE(lights[0]->pAnimation->IsActiveAt(5));
    // The range of on-frames, 2 to 5, includes its last frame.
    EXPECT_FALSE(lights[0]->pAnimation->IsActiveAt(6));
    auto* pKeys = static_cast<KeyedLightAnimation*>(lights[1]->pAnimation);
    ASSERT_NE(pKeys, nullptr);
    ASSERT_EQ(pKeys->Kind(), LIGHT_ANIM_KEYED);
    // A time must be at least one more than the one before and no more than the end time: 4 after
    // 5 becomes 6, and 40, 50 and 60 are all cut to 30.
    EXPECT_EQ(pKeys->creatorValues, (std::vector<INT32>{0, 5, 6, 30, 30, 30}));
    for (dvLight* pLight : lights)
        pLight->release();

    // Without a list the record cannot be taken.
    FileSeek(info.hFile, 0, FILE_SEEK_FROM_START);
    pao = AnimObjCreate();
    EXPECT_FALSE(AnimObjReadFromFile(&info, pao, true, nullptr));
    AnimObjFree(pao);
    FileClose(info.hFile);
    ASSERT_FALSE(g_asserts.empty());
    EXPECT_EQ(g_asserts.back(), "AnimObjReadFromFile: Where is the light list?");
}

namespace
{
constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_VALUE = std::numeric_limits<float>::infinity();

// One anim record with a damaged float, and the field its refusal names.
struct DamagedAnimCase
{
    const char* zField;
    std::function<void(fixtures::AnimObjSpec&)> damage;
};

// The two lights of TwoLights with one float of their records replaced.
std::vector<UINT8> LightsWithFloatAt(size_t offset, float value)
{
    std::vector<UINT8> bytes = TwoLights();
    PutLEFloat(bytes.data() + offset, value);
    return bytes;
}

// Offsets are counted from the first light's type byte. The eighth float of its header is the
// range, 1 + 7 * 4 = 29.
constexpr size_t FIRST_LIGHT_POSITION_X = 1;
constexpr size_t FIRST_LIGHT_RANGE = 29;
constexpr size_t WAVE_PERIOD = 33 + 40;
constexpr size_t SECOND_LIGHT = 33 + 60;
// Past the second light's 33-byte header come two single bytes and one float, then the end time,
// at 93 + 33 + 2 + 4 = 132.
constexpr size_t KEY_END_TIME = SECOND_LIGHT + 33 + 2 + 4;
// The end time and the first key's integer time, four bytes each, lie between, which puts the
// intensity at 140.
constexpr size_t FIRST_KEY_INTENSITY = KEY_END_TIME + 4 + 4;
} // namespace

TEST_F(CycleTest, AnimRecordFloatsThatAreNotFiniteAreRefusedByName)
{
    // The value 1e20 is finite but still refused, as key times are held as 32-bit integers. The
    // two end time cases therefore look for different wording.
    const DamagedAnimCase cases[] = {
        {"frame rate", [](fixtures::AnimObjSpec& s) { s.flFrameRate = NAN_VALUE; }},
        {"random start chance", [](fixtures::AnimObjSpec& s) { s.flRandomChance = INF_VALUE; }},
        {"box maximum y",
         [](fixtures::AnimObjSpec& s) {
             s.boxes = {{{0, 0, 0}, {1, -INF_VALUE, 1}}};
         }},
        {"light position x", [](fixtures::AnimObjSpec& s)
         { s.lightBytes = LightsWithFloatAt(FIRST_LIGHT_POSITION_X, NAN_VALUE); }},
        {"light range", [](fixtures::AnimObjSpec& s)
         { s.lightBytes = LightsWithFloatAt(FIRST_LIGHT_RANGE, INF_VALUE); }},
        {"flicker period", [](fixtures::AnimObjSpec& s)
         { s.lightBytes = LightsWithFloatAt(WAVE_PERIOD, NAN_VALUE); }},
        {"light key end time is not", [](fixtures::AnimObjSpec& s)
         { s.lightBytes = LightsWithFloatAt(KEY_END_TIME, NAN_VALUE); }},
        {"light key end time 1e+20 is out of range",
         [](fixtures::AnimObjSpec& s) { s.lightBytes = LightsWithFloatAt(KEY_END_TIME, 1e20f); }},
        {"light key intensity", [](fixtures::AnimObjSpec& s)
         { s.lightBytes = LightsWithFloatAt(FIRST_KEY_INTENSITY, NAN_VALUE); }},
    };
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    for (const DamagedAnimCase& c : cases)
    {
        SCOPED_TRACE(c.zField);
        fixtures::AnimObjSpec spec;
        spec.ubLightCount = 2;
        spec.lightBytes = TwoLights();
        spec.lods = {{0, {fixtures::TriangleMesh(0, 1)}}};
        c.damage(spec);
        m_dir.WriteFile("anim.bin", fixtures::AnimObjRecordBytes(spec));
        MeshReadInfo info{&m_dir, 0, "Bitmaps", "anim.bin"};
        info.hFile = FileOpen("anim.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        std::vector<dvLight*> lights;
        // The list is emptied for each case, so a message left by the case before cannot satisfy
        // the checks.
        g_asserts.clear();
        AnimObj* pao = AnimObjCreate();
        EXPECT_FALSE(AnimObjReadFromFile(&info, pao, true, &lights));
        AnimObjFree(pao);
        FileClose(info.hFile);
        // A read that fails may already have put lights in the list, for instance the first when
        // the second is damaged. They are the caller's to release.
        for (dvLight* pLight : lights)
            pLight->release();
        ASSERT_FALSE(g_asserts.empty());
        EXPECT_THAT(g_asserts.back(), ::testing::HasSubstr("anim.bin: the"));
        EXPECT_THAT(g_asserts.back(), ::testing::HasSubstr(c.zField));
    }
}
