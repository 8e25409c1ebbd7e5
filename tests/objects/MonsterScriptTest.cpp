// Monster scripts run from texts the tests write, on the demo's creature,
// over a small path-node floor where the real navigator and steering move
// it: walks that reach their point, turns, waits on the game timer, the
// frame's line budget, the IF rules, orders, fatal messages with the
// script's name and line, shared script nodes, and a walk under way across
// a save and a restore.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "WayPointWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/MonsterFileWriter.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "objects/AniMesh.h"
#include "objects/Monster.h"
#include "objects/MonsterScript.h"
#include "objects/dvScript.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/dvBinIStream.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srClass.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
// A type of its own lets the fatal tests catch exactly this error, while a different exception
// still fails them. The inherited constructors take the message text, which what() gives back for
// the comparison.
struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Installed as the fatal error handler by SetUp. By throwing, it never returns to the code that
// raised the error, so control unwinds out of MonScriptParse into the test's catch block.
void ThrowFatal(const char* zText)
{
    throw FatalThrown(zText);
}

// RecordAssertion fills this list, SetUp empties it for each test, and Creature prints it when
// reading the monster fails, so that the cause shows up in the test's output.
std::vector<std::string> g_asserts;

void RecordAssertion(const char* zExpression, const char*, int, const char* zMessage)
{
    // The message may be null. The expression text then stands in for it, since a std::string must
    // not be built from a null pointer.
    g_asserts.emplace_back(zMessage != nullptr ? zMessage : zExpression);
}

// With 40 cells of 500 units the floor is 20000 units a side, so (10000, 10000) is its middle and
// the points used by the tests lie well inside it.
constexpr float CELL = 500.0f;
constexpr UINT32 CELLS = 40;
constexpr float NEAR = 1000.0f; // where a walk counts as arrived

// Each test writes its script with Script, reads a monster with Creature, attaches the script with
// MonsterSetScript, and then steps it with Frame or calls MonScriptParse directly. The direct call
// leaves the clock and the walk alone, so a test can separate the script's own behaviour from
// movement.
class MonsterScripts : public ::testing::Test
{
  protected:
    // The order matters: the subsystems are wired before the fakes are put in front of them, and
    // the game directory is set and the creature's files are written before any test reads a
    // monster.
    void SetUp() override
    {
        WireSubsystems();
        srInit();
        // The monsters' ground shadow is a Targa texture.
        RegisterTextureStreams();
        srSetTimeSource(GetTickCount32);
        SetGameDirectory(m_dir.Path().c_str());
        // The handlers found here are kept and put back by TearDown, so that no later test in the
        // same process throws or records through this fixture's functions.
        m_previousFatal = SetFatalErrorHandler(ThrowFatal);
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(RecordAssertion);
        g_asserts.clear();
        AniMeshInit(-1, -1);
        QualityInit();
        QualityOn(14);
        SetDebugOutputSink([](const char*, void*) {}, nullptr);
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        m_pFakes->level.onFrameStepTimerLastFraction = [] { return 1.0f; };
        gfNavRealTime = 1; // out of combat
        gfNavFrozenAll = 0;
        // Writes the definition and cycle files that each Creature call reads, so all creatures of
        // a test come from the same data.
        for (const auto& [path, bytes] : fixtures::MonsterFiles(fixtures::DemoMonsterSpec("gob")))
            m_dir.WriteFile(path, bytes);
        m_pWorld = std::make_unique<worldtest::WayPointWorld>(
            CELLS, CELL, std::set<std::pair<UINT32, UINT32>>{});
    }
    // Undoes SetUp from the inside out. The monsters go first, while the floor, the fakes and the
    // wired subsystems they were used with still exist, and the fakes go before the subsystems are
    // unwired.
    void TearDown() override
    {
        for (Monster* p : m_monsters)
            delete p;
        m_pWorld.reset();
        m_pFakes.reset();
        SetDebugOutputSink(nullptr, nullptr);
        QualityFree();
        AniMeshShutdown();
        FreeKitTimer();
        srAssertSetFunc(m_previousAssert);
        SetFatalErrorHandler(m_previousFatal);
        SetGameDirectory(nullptr);
        srSetTimeSource(nullptr);
        srExit();
        UnwireSubsystems();
    }

    // Must run before MonsterSetScript names the file. The bytes are the text alone with no
    // terminating zero, so a script ends where its last line ends.
    void Script(const std::string& name, const std::string& text)
    {
        m_dir.WriteFile("Data/Monsters/Scripts/" + name,
                        std::vector<UINT8>(text.begin(), text.end()));
    }

    // Returns null after adding the recorded assertions as failures, so callers check the result
    // with ASSERT_NE before they use it. A monster that was read belongs to m_monsters and is
    // deleted by TearDown; tests must not delete it themselves.
    Monster* Creature(const Vector3& at = Vector3(5000, 0, 5000))
    {
        Monster* pMonster = nullptr;
        if (!MonsterReadAllCycles(&m_level, "gob", &pMonster, true, 0))
        {
            for (const std::string& a : g_asserts)
                ADD_FAILURE() << a;
            return nullptr;
        }
        m_monsters.push_back(pMonster);
        pMonster->SetLocation(at);
        return pMonster;
    }

    // One frame of what the monster's update does for its script and walk.
    void Frame(Monster* pMonster)
    {
        // Time moves first, then the walk, then the script, so a script line that waits for an
        // arrival or a delay sees the state of this same frame. Ten frames make 1000 on the clock.
        m_clock.Advance(100);
        pMonster->Navigator::Update(0, 0);
        MonScriptParse(pMonster);
    }
    // Returns the number of the frame, counted from 1, after which the condition held, or -1 when
    // iMax frames were not enough. Because -1 is below any lower bound, a check such as
    // ASSERT_GT(frames, 10) also catches a script that never finished.
    int FramesUntil(Monster* pMonster, int iMax, const std::function<bool()>& done)
    {
        for (int i = 1; i <= iMax; ++i)
        {
            // The condition is tested only after a frame has run, so one that already holds still
            // costs one frame and gives 1.
            Frame(pMonster);
            if (done())
                return i;
        }
        return -1;
    }
    // Measured on the ground plane: the height difference is left out, so only x and z decide
    // whether a walk has arrived.
    static float Distance(Monster* pMonster, const Vector3& to)
    {
        Vector3 p;
        pMonster->GetPosition(p);
        return std::hypot(p.x - to.x, p.z - to.z);
    }

    fixtures::TempDir m_dir;
    World m_level;
    fixtures::FakeClock m_clock;
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes; // in front of the wired subsystems
    std::unique_ptr<worldtest::WayPointWorld> m_pWorld;
    // Owning raw pointers; TearDown deletes them before it releases anything else.
    std::vector<Monster*> m_monsters;
    FatalErrorHandler m_previousFatal = nullptr;
    srAssertFunc m_previousAssert = nullptr;
};
} // namespace

TEST_F(MonsterScripts, WalkToReachesItsPointThenTheScriptGoesOnAndEnds)
{
    Script("walk.msf", "WALKTO home\nDISAPPEAR\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    // From (5000, 5000) this is 7000 along x and 4000 along z, a straight distance of about 8062
    // units.
    const Vector3 home(12000, 0, 9000);
    // WALKTO home takes its target from this field, so it is set before the first frame runs the
    // line.
    pMonster->script.vHome = home;
    ASSERT_TRUE(MonsterSetScript(pMonster, "walk.msf", false));
    // One frame starts the walk and leaves the script waiting on it. DISAPPEAR stands behind the
    // wait, so the monster must not be marked as sent away yet.
    Frame(pMonster);
    EXPECT_EQ(pMonster->script.iWait, MSC_WALKTO);
    EXPECT_FALSE(pMonster->uiFlags & MONSTER_SENT_AWAY);
    const int frames =
        FramesUntil(pMonster, 600, [&] { return pMonster->script.pNode == nullptr; });
    ASSERT_GT(frames, 10) << "an 8000-unit walk takes many frames";
    EXPECT_LT(Distance(pMonster, home), NEAR);
    EXPECT_TRUE(pMonster->uiFlags & MONSTER_SENT_AWAY);
    EXPECT_EQ(pMonster->script.iLine, 0);
    EXPECT_EQ(pMonster->script.iWait, SCRIPT_NO_WAIT);
}

TEST_F(MonsterScripts, FaceTurnsOverFramesAndWaitsUntilItFacesThePoint)
{
    Script("face.msf", "FACE home\nDEAF\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    pMonster->SetHeading(0.0f);                       // toward +z
    // The creature stands at (5000, 5000), so this point is due +x. Heading 0 looks along +z and
    // headings grow toward +x, which makes the expected final heading a quarter turn, 1.5707964.
    pMonster->script.vHome = Vector3(15000, 0, 5000); // toward +x
    ASSERT_TRUE(MonsterSetScript(pMonster, "face.msf", false));
    Frame(pMonster);
    EXPECT_EQ(pMonster->script.iWait, MSC_FACE);
    EXPECT_FALSE(pMonster->script.fDeaf);
    // DEAF follows FACE in the script, so its flag marks the frame in which the wait ended. More
    // than one frame shows that the turn is not made in a single jump.
    const int frames = FramesUntil(pMonster, 300, [&] { return pMonster->script.fDeaf != 0; });
    EXPECT_GT(frames, 1);
    EXPECT_NEAR(pMonster->GetHeading(), 1.5707964f, 0.01f);
}

TEST_F(MonsterScripts, DelayWaitsOnTheGameTimerAndZeroDoesNotWait)
{
    Script("delay.msf", "DELAY 0\nDEAF\nDELAY 1000\nDISAPPEAR\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "delay.msf", false));
    // A single call passes DELAY 0, runs DEAF and stops at DELAY 1000. Had the zero delay waited,
    // the deaf flag would still be clear after this call.
    MonScriptParse(pMonster);
    EXPECT_TRUE(pMonster->script.fDeaf);
    EXPECT_EQ(pMonster->script.iWait, MSC_DELAY);
    // 900 is short of the 1000 asked for, so the script keeps waiting. The next 200 bring the
    // total to 1100 and let DISAPPEAR run.
    m_clock.Advance(900);
    MonScriptParse(pMonster);
    EXPECT_FALSE(pMonster->uiFlags & MONSTER_SENT_AWAY);
    m_clock.Advance(200);
    MonScriptParse(pMonster);
    EXPECT_TRUE(pMonster->uiFlags & MONSTER_SENT_AWAY);
}

TEST_F(MonsterScripts, AFrameExaminesAtMost51Lines)
{
    std::string text;
    // Odd values of i add DEAF and even ones an empty line, so the file has 61 lines with
    // DISAPPEAR, of which 31 are stored. That is within the 51 a frame may run, while the 61 file
    // lines would not be.
    for (int i = 0; i < 60; ++i)
        text += i % 2 ? "DEAF\n" : "\n";
    text += "DISAPPEAR\n";
    Script("long.msf", text);
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "long.msf", false));
    MonScriptParse(pMonster);
    // Empty lines are not stored: 30 DEAF lines and DISAPPEAR run in one frame.
    EXPECT_TRUE(pMonster->uiFlags & MONSTER_SENT_AWAY);

    std::string plain;
    // Sixty stored lines exceed the budget. The first call stops with the line index at 51 and the
    // script still attached, and the second runs the other 60 - 51 = 9.
    for (int i = 0; i < 60; ++i)
        plain += "DEAF\n";
    Script("sixty.msf", plain);
    ASSERT_TRUE(MonsterSetScript(pMonster, "sixty.msf", false));
    MonScriptParse(pMonster);
    EXPECT_EQ(pMonster->script.iLine, SCRIPT_LINES_PER_FRAME);
    EXPECT_NE(pMonster->script.pNode, nullptr);
    MonScriptParse(pMonster);
    EXPECT_EQ(pMonster->script.pNode, nullptr) << "the last 9 lines ran and the script ended";
}

TEST_F(MonsterScripts, GotoEndsTheFrameSoALoopRunsOncePerFrame)
{
    Script("loop.msf", "top:\nDEAF\nGOTO top\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "loop.msf", false));
    // Each call runs DEAF, jumps back to the label and returns, so the line index is 0 again after
    // every call and the script stays attached with no end to reach.
    for (int i = 0; i < 3; ++i)
    {
        MonScriptParse(pMonster);
        EXPECT_EQ(pMonster->script.iLine, 0) << i;
    }
    EXPECT_NE(pMonster->script.pNode, nullptr);
}

// DEAF and DISAPPEAR serve as markers in these scripts: each sets a flag that can be read after
// the run, so the two expected values tell which lines ran and which were skipped.
struct IfCase
{
    const char* zName;
    const char* zText;
    bool fDeaf;
    bool fSentAway;
};

class MonsterScriptIf : public MonsterScripts, public ::testing::WithParamInterface<IfCase>
{
};

TEST_P(MonsterScriptIf, ConditionsSelectTheLines)
{
    Script("if.msf", GetParam().zText);
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "if.msf", false));
    // One call has to be enough, so the case scripts contain nothing that waits or ends the frame.
    // Both flags are then compared, which also catches a run of both branches or of neither.
    MonScriptParse(pMonster);
    EXPECT_EQ(pMonster->script.fDeaf != 0, GetParam().fDeaf);
    EXPECT_EQ((pMonster->uiFlags & MONSTER_SENT_AWAY) != 0, GetParam().fSentAway);
}

// RANDOM(100) is used as a condition that always holds and RANDOM(0) as one that never does, which
// keeps the cases repeatable. In the SUNNY case DEAF is skipped, and DISAPPEAR after ENDIF runs
// because the IF is closed by then.
const IfCase IF_CASES[] = {
    {"TrueRunsTheIfBranch", "IF RANDOM(100)\nDEAF\nELSE\nDISAPPEAR\nENDIF\n", true, false},
    {"FalseRunsTheElseBranch", "IF RANDOM(0)\nDEAF\nELSE\nDISAPPEAR\nENDIF\n", false, true},
    {"NotInverts", "IF NOT RANDOM(0)\nDEAF\nENDIF\n", true, false},
    {"AnUnknownConditionIsFalse", "IF SUNNY\nDEAF\nENDIF\nDISAPPEAR\n", false, true},
    // The inner IF in a false block pushes nothing; its ELSE flips the
    // outer value, so the inner else-branch runs, and its ENDIF closes the
    // outer IF.
    {"ANestedIfInAFalseBlockActsOnTheOuterValue",
     "IF RANDOM(0)\nIF RANDOM(100)\nDEAF\nELSE\nDISAPPEAR\nENDIF\n", false, true},
};

// The case's zName becomes part of the test's name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Ifs, MonsterScriptIf, ::testing::ValuesIn(IF_CASES),
                         [](const auto& info) { return std::string(info.param.zName); });

struct FatalCase
{
    const char* zName;
    const char* zText;
    const char* zMessage;
};

// Adds only the parameter; the throwing fatal handler that these cases depend on comes from the
// base fixture's SetUp.
class MonsterScriptFatal : public MonsterScripts, public ::testing::WithParamInterface<FatalCase>
{
};

TEST_P(MonsterScriptFatal, NamesTheScriptAndTheFileLine)
{
    Script("bad.msf", GetParam().zText);
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    // Attaching a faulty script succeeds. The error comes up only when MonScriptParse reaches the
    // line, which is why only that call stands in the try block.
    ASSERT_TRUE(MonsterSetScript(pMonster, "bad.msf", false));
    try
    {
        MonScriptParse(pMonster);
        // Reached only when the call returned normally, so a script that is wrongly accepted fails
        // here instead of passing unnoticed.
        FAIL() << "no fatal error";
    }
    catch (const FatalThrown& e)
    {
        // The whole text is compared, so the script's name, the line number and the wording are
        // all part of what is checked.
        EXPECT_STREQ(e.what(), GetParam().zMessage);
    }
}

const FatalCase FATAL_CASES[] = {
    {"UnknownLocation", "* a comment\nDEAF\n\nWALKTO nowhere\n",
     "MonScript bad.msf Line 4: Unknown location nowhere"},
    {"UnknownCycle", "CYCLE JUMP\n", "MonScript bad.msf Line 1: Unknown cycle JUMP"},
    {"UnknownDirection", "BEGINORDERS\nFACE UP\n",
     "MonScript bad.msf Line 2: Unknown direction UP"},
    {"ElseWithoutIf", "DEAF\nELSE\n", "MonScript bad.msf Line 2: ELSE without matching IF"},
    {"EndifWithoutIf", "ENDIF\n", "MonScript bad.msf Line 1: ENDIF without matching IF"},
    // The nested IF in the false block pushed nothing: its ENDIF closed the
    // outer one, and the outer ENDIF finds none.
    {"TheOuterEndifAfterANestedIfInAFalseBlock", "IF RANDOM(0)\nIF RANDOM(100)\nENDIF\nENDIF\n",
     "MonScript bad.msf Line 4: ENDIF without matching IF"},
    {"MissingLookAboutFrequency", "BEGINORDERS\nLOOKABOUT\n",
     "MonScript bad.msf Line 2: Missing lookabout frequency"},
    {"MissingLookAboutDuration", "BEGINORDERS\nLOOKABOUT 3\n",
     "MonScript bad.msf Line 2: Missing lookabout duration"},
};

INSTANTIATE_TEST_SUITE_P(Fatal, MonsterScriptFatal, ::testing::ValuesIn(FATAL_CASES),
                         [](const auto& info) { return std::string(info.param.zName); });

TEST_F(MonsterScripts, UnknownWordsAndCommandsNoModeRunsDoNothing)
{
    Script("odd.msf", "JUMP high\nCAST 3\nFOLLOW\nNPCNUMBER 4\nGOTO nolabel\nDEAF\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "odd.msf", false));
    // The first four lines pass without effect. GOTO with an unknown label does not jump but still
    // ends the frame, so DEAF runs only in the second call.
    MonScriptParse(pMonster); // the GOTO ends the frame
    EXPECT_FALSE(pMonster->script.fDeaf);
    MonScriptParse(pMonster);
    EXPECT_TRUE(pMonster->script.fDeaf);
}

TEST_F(MonsterScripts, OrdersSetTheirFieldsAndEndOrdersStopsTheScriptForGood)
{
    Script("orders.msf", "BEGINORDERS\nFACE NORTH\nSTAYHOME\nDEAF\nPATROL 10 30\n"
                         "POINTPATROL home off_camera\nPOINTPATROL home\nEND\nENDORDERS\n"
                         "DISAPPEAR\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    // The y and z values differ from x so that no coordinate of the home point can pass for
    // another.
    pMonster->script.vHome = Vector3(1, 2, 3);
    ASSERT_TRUE(MonsterSetScript(pMonster, "orders.msf", false));
    MonScriptParse(pMonster);
    const MonsterScriptState& s = pMonster->script;
    // North is stored as a vector 500 units long along +z, not as an angle.
    EXPECT_NEAR(s.vFacing.x, 0.0f, 0.01f);
    EXPECT_NEAR(s.vFacing.z, 500.0f, 0.01f);
    EXPECT_TRUE(s.fStayHome);
    EXPECT_TRUE(s.fDeaf);
    // The patrol distances are given in steps of 500 units: 10 becomes 5000 and 30 becomes 15000.
    EXPECT_FLOAT_EQ(s.flPatrolMin, 5000.0f);
    EXPECT_FLOAT_EQ(s.flPatrolMax, 15000.0f);
    // Both POINTPATROL lines of the frame make one list; END does nothing here.
    ASSERT_EQ(s.orderPoints.size(), 3u);
    // The off_camera word is kept in the list as a point with this marker coordinate, so it holds
    // its place between the two home points.
    EXPECT_FLOAT_EQ(s.orderPoints[1].x, -10000000.0f);
    EXPECT_EQ(s.ubOrderKind, ORDER_POINT_PATROL);
    EXPECT_TRUE(s.fOrdersDone);
    EXPECT_FALSE(s.fInOrders);
    // DISAPPEAR stands after ENDORDERS. A further call must not reach it, because finished orders
    // keep the script from running.
    MonScriptParse(pMonster);
    EXPECT_FALSE(pMonster->uiFlags & MONSTER_SENT_AWAY) << "orders done: nothing runs again";
    // The last argument asks for a restart, which is what clears the finished flag; without that a
    // monster with finished orders would run no new script.
    ASSERT_TRUE(MonsterSetScript(pMonster, "orders.msf", true));
    EXPECT_FALSE(pMonster->script.fOrdersDone) << "a restart clears it";
}

TEST_F(MonsterScripts, PointPatrolLinesInTwoFramesKeepOnlyTheSecondLinesPoints)
{
    // 51 lines fill the first frame; the second list line runs in the next.
    std::string text = "BEGINORDERS\nPOINTPATROL home off_camera\n";
    // BEGINORDERS and POINTPATROL are two lines, so 51 - 2 = 49 DEAF lines fill the first frame
    // exactly and push RANDOMPOINTPATROL into the second.
    for (int i = 0; i < SCRIPT_LINES_PER_FRAME - 2; ++i)
        text += "DEAF\n";
    text += "RANDOMPOINTPATROL home\nENDORDERS\n";
    Script("two.msf", text);
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "two.msf", false));
    MonScriptParse(pMonster);
    EXPECT_EQ(pMonster->script.orderPoints.size(), 2u);
    EXPECT_EQ(pMonster->script.ubOrderKind, ORDER_POINT_PATROL);
    MonScriptParse(pMonster);
    // The list line of the second frame replaces the two points of the first with its own single
    // one, and the order kind changes with it. Lines within one frame add to the list instead.
    EXPECT_EQ(pMonster->script.orderPoints.size(), 1u);
    EXPECT_EQ(pMonster->script.ubOrderKind, ORDER_RANDOM_POINT_PATROL);
    EXPECT_TRUE(pMonster->script.fOrdersDone);
}

TEST_F(MonsterScripts, PatrolWalksLegAfterLegAroundHomeUntilStopPatrol)
{
    // A ring of waypoints around the middle of the floor to patrol over.
    std::vector<UINT16> ring;
    // Twelve points 30 degrees apart at a radius of 7000 around (10000, 10000) reach from 3000 to
    // 17000 on each axis, so the whole ring lies on the 20000-unit floor.
    for (int i = 0; i < 12; ++i)
    {
        const double a = i * 3.14159265358979 / 6;
        ring.push_back(m_pWorld->P().AddWayPoint(
            {float(10000 + 7000 * std::sin(a)), 0, float(10000 + 7000 * std::cos(a))}, 0));
    }
    // Links are added in both directions, and the index modulo 12 joins the last point to the
    // first, so the patrol can go either way round.
    for (size_t i = 0; i < ring.size(); ++i)
    {
        m_pWorld->P().AddWayPtLink(ring[i], ring[(i + 1) % 12], LINK_EDITOR_DEFAULT);
        m_pWorld->P().AddWayPtLink(ring[(i + 1) % 12], ring[i], LINK_EDITOR_DEFAULT);
    }
    Script("patrol.msf", "PATROL 2 20\nDELAY 30000\nSTOPPATROL\n");
    const Vector3 home(10000, 0, 10000);
    Monster* pMonster = Creature(home);
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "patrol.msf", false));
    std::vector<Vector3> legEnds;
    float flFarthest = 0.0f;
    // 250 frames of 100 take 25000 of the 30000 delay, so STOPPATROL cannot run inside this loop
    // and the patrol mode has to hold in every frame.
    for (int i = 0; i < 250; ++i)
    {
        Frame(pMonster);
        ASSERT_TRUE(pMonster->m_ulMode & NAV_MODE_PATROL) << i;
        const Vector3& e = pMonster->GetPath().vEnd;
        // A change of the path's end point means a new leg. Consecutive frames of the same leg add
        // nothing, so the list's size counts legs.
        if (legEnds.empty() || e.x != legEnds.back().x || e.z != legEnds.back().z)
            legEnds.push_back(e);
        flFarthest = std::max(flFarthest, Distance(pMonster, home));
    }
    EXPECT_FLOAT_EQ(pMonster->script.vHome.x, home.x) << "home is where it stood";
    EXPECT_GE(legEnds.size(), 2u) << "one leg after another";
    EXPECT_GT(flFarthest, 1000.0f);
    // PATROL 2 20 allows up to 20 steps of 500, or 10000 units, from home; the bound leaves 1000
    // more for the walk's inaccuracy.
    EXPECT_LT(flFarthest, 11000.0f);
    // About 50 more frames complete the delay; 100 leave room to spare. STOPPATROL is the last
    // line, so the script's end shows that it ran.
    FramesUntil(pMonster, 100, [&] { return pMonster->script.pNode == nullptr; });
    EXPECT_FALSE(pMonster->m_ulMode & NAV_MODE_PATROL);
}

TEST_F(MonsterScripts, CycleWaitsForItsCycleAndOwnsTheAnimationMeanwhile)
{
    Script("cycle.msf", "CYCLE ATTACK_CLOSE\nDEAF\nCYCLE IDLE NOBLOCK\nDISAPPEAR\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    ASSERT_TRUE(MonsterSetScript(pMonster, "cycle.msf", false));
    // The attack cycle is only pending after this call. The monster's flag and the script's wait
    // are both set, and DEAF stays unreached until the cycle is over.
    MonScriptParse(pMonster);
    EXPECT_EQ(pMonster->Rep()->bPendingCycle, CYCLE_ATTACK_CLOSE);
    EXPECT_TRUE(pMonster->uiFlags & MONSTER_SCRIPT_WAITS);
    EXPECT_EQ(pMonster->script.iWait, MSC_CYCLE);
    const int frames = FramesUntil(pMonster, 100,
                                   [&]
                                   {
                                       // Frame runs only the navigator and the script, so the
                                       // condition also calls the monster's own Update to move the
                                       // animation on; the script is waiting for that animation.
                                       pMonster->Update(1.0f);
                                       return pMonster->script.fDeaf != 0;
                                   });
    EXPECT_GT(frames, 1);
    EXPECT_FALSE(pMonster->uiFlags & MONSTER_SCRIPT_WAITS);
    // CYCLE IDLE NOBLOCK: the rest runs in the next frame.
    EXPECT_FALSE(pMonster->uiFlags & MONSTER_SENT_AWAY);
    MonScriptParse(pMonster);
    EXPECT_TRUE(pMonster->uiFlags & MONSTER_SENT_AWAY);
}

TEST_F(MonsterScripts, TwoMonstersShareOneScriptNodeAndClearingOneLeavesTheOther)
{
    Script("shared.msf", "DELAY 1000\nDISAPPEAR\n");
    Monster* pFirst = Creature();
    Monster* pSecond = Creature(Vector3(8000, 0, 8000));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    ASSERT_TRUE(MonsterSetScript(pFirst, "shared.msf", false));
    ASSERT_TRUE(MonsterSetScript(pSecond, "shared.msf", false));
    // Both monsters hold the same node, so where each one stands in the script must be kept in its
    // own script state and not in the node.
    EXPECT_EQ(pFirst->script.pNode, pSecond->script.pNode);
    EXPECT_EQ(FindScript("shared.msf"), pFirst->script.pNode);
    MonScriptParse(pFirst);
    MonScriptParse(pSecond);
    MonsterClearScript(pFirst);
    // Draining the pool carries out releases that are still pending. A lookup that succeeds after
    // it shows that the second monster's hold alone keeps the node alive.
    srClass::drainAutoReleasePool();
    ASSERT_NE(FindScript("shared.msf"), nullptr);
    // 1100 exceeds the delay of 1000, so the second monster finishes while the first, whose script
    // was cleared, is not touched by DISAPPEAR.
    m_clock.Advance(1100);
    MonScriptParse(pSecond);
    EXPECT_TRUE(pSecond->uiFlags & MONSTER_SENT_AWAY);
    EXPECT_FALSE(pFirst->uiFlags & MONSTER_SENT_AWAY);
    srClass::drainAutoReleasePool();
    EXPECT_EQ(FindScript("shared.msf"), nullptr) << "released with its last monster";
}

TEST_F(MonsterScripts, AMissingScriptFileAttachesNothing)
{
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    EXPECT_FALSE(MonsterSetScript(pMonster, "absent.msf", false));
    EXPECT_EQ(pMonster->script.pNode, nullptr);
    EXPECT_FALSE(pMonster->fHasScript);
}

TEST_F(MonsterScripts, AWalkUnderWayIsIssuedAgainAfterASaveAndARestore)
{
    Script("trip.msf", "DEAF\nWALKTO home\nDISAPPEAR\n");
    const Vector3 home(15000, 0, 5000);
    Monster* pBefore = Creature();
    ASSERT_NE(pBefore, nullptr);
    pBefore->script.vHome = home;
    ASSERT_TRUE(MonsterSetScript(pBefore, "trip.msf", false));
    // Five frames are enough to run DEAF and start the walk, but far too few to cover the 10000
    // units to home.
    for (int i = 0; i < 5; ++i)
        Frame(pBefore);
    ASSERT_EQ(pBefore->script.iWait, MSC_WALKTO);
    const std::vector<UINT8> saved = MonScriptSaveState(pBefore);
    // The record is one byte that says a script is present, 64 bytes for its name and 12 more
    // fixed bytes. Stored IF values would follow; this script has none, which gives 77 bytes.
    ASSERT_EQ(saved.size(), 1u + 64u + 12u);
    EXPECT_EQ(saved[0], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&saved[1]), "trip.msf");

    // The loaded monster stands where the saved one was, not walking.
    Vector3 at;
    pBefore->GetPosition(at);
    Monster* pAfter = Creature(at);
    ASSERT_NE(pAfter, nullptr);
    // The restored walk is issued again toward home, so the new monster needs its home point
    // before the restore.
    pAfter->script.vHome = home;
    ASSERT_TRUE(MonScriptRestoreState(pAfter, saved.data(), saved.size()));
    EXPECT_EQ(pAfter->script.iLine, 2);
    EXPECT_EQ(pAfter->script.iWait, MSC_WALKTO);
    const int frames = FramesUntil(pAfter, 600, [&] { return pAfter->script.pNode == nullptr; });
    ASSERT_GT(frames, 0);
    EXPECT_LT(Distance(pAfter, home), NEAR);
    EXPECT_TRUE(pAfter->uiFlags & MONSTER_SENT_AWAY);
}

TEST_F(MonsterScripts, OrdersAndADelayMidScriptComeBackThroughTheSavedBlocks)
{
    Script("watch.msf", "BEGINORDERS\nPOINTPATROL home off_camera\nFACE NORTH\nSTAYHOME\n"
                        "ENDORDERS\n");
    Script("wait.msf", "IF RANDOM(100)\nDELAY 5000\nGIVE nothing\nENDIF\n");
    Monster* pBefore = Creature();
    ASSERT_NE(pBefore, nullptr);
    pBefore->script.vHome = Vector3(2500, 0, 3000);
    ASSERT_TRUE(MonsterSetScript(pBefore, "watch.msf", false));
    Frame(pBefore);
    ASSERT_EQ(pBefore->script.fOrdersDone, 1);
    // The first script ended with its orders done, which would keep any later one from running;
    // the restart clears that flag but leaves the orders themselves in place.
    ASSERT_TRUE(MonsterSetScript(pBefore, "wait.msf", true));
    Frame(pBefore);
    ASSERT_EQ(pBefore->script.iWait, MSC_DELAY);
    ObjectServices& objects = GetObjectServices();
    // A call with no buffer returns the size needed, and the second call fills a buffer of that
    // size. The monster must not change between the two.
    std::vector<UINT8> script(objects.Monster3DSaveScript(pBefore, nullptr, 0));
    objects.Monster3DSaveScript(pBefore, script.data(), UINT32(script.size()));
    std::vector<UINT8> orders(objects.Monster3DSaveOrders(pBefore, nullptr, 0));
    objects.Monster3DSaveOrders(pBefore, orders.data(), UINT32(orders.size()));
    ASSERT_EQ(script.size(), 1u + 64u + 12u + 1u); // one IF value
    ASSERT_EQ(orders.size(), 4u + 8u + 1u + 4u + 2u * 12u + 12u + 2u);

    Monster* pAfter = Creature();
    ASSERT_NE(pAfter, nullptr);
    ASSERT_TRUE(objects.Monster3DRestoreOrders(pAfter, orders.data(), UINT32(orders.size())));
    ASSERT_TRUE(objects.Monster3DRestoreScript(pAfter, script.data(), UINT32(script.size())));
    const MonsterScriptState& s = pAfter->script;
    EXPECT_EQ(s.strName, "wait.msf");
    EXPECT_EQ(s.iWait, MSC_DELAY);
    EXPECT_EQ(s.iLine, 2);
    EXPECT_EQ(s.conditions, (std::vector<UINT8>{1}));
    EXPECT_EQ(s.ubOrderKind, ORDER_FACE); // FACE NORTH came last
    EXPECT_FLOAT_EQ(s.vFacing.z, 500.0f);
    ASSERT_EQ(s.orderPoints.size(), 2u);
    // Home was turned into coordinates when the order line ran, so the point comes back even
    // though this monster's own home was never set.
    EXPECT_FLOAT_EQ(s.orderPoints[0].x, 2500.0f);
    EXPECT_FLOAT_EQ(s.orderPoints[1].x, -10000000.0f);
    EXPECT_EQ(s.fStayHome, 1);
    EXPECT_EQ(s.fOrdersDone, 0); // the restart let the second script run
    // A block whose point count its bytes do not back is refused.
    orders[13] = 9;
    // The point count starts after 4 + 8 + 1 = 13 bytes. It now claims 9 points where the block
    // holds two, or 24 bytes of them.
    EXPECT_FALSE(objects.Monster3DRestoreOrders(pAfter, orders.data(), UINT32(orders.size())));
    // A monster without a script stores the single 0 and takes it back.
    const UINT8 none = 0;
    // The monster still has its restored script with one IF value, so the size is again 78 bytes.
    EXPECT_EQ(objects.Monster3DSaveScript(pAfter, nullptr, 0), script.size());
    EXPECT_TRUE(objects.Monster3DRestoreScript(pAfter, &none, 1));
}

TEST_F(MonsterScripts, ARestoreRefusesARecordItsBytesDoNotBack)
{
    Script("trip.msf", "DEAF\n");
    Monster* pMonster = Creature();
    ASSERT_NE(pMonster, nullptr);
    // A record built by hand: the zero fill ends the name after its eight letters and sets the
    // line and the wait to zero.
    std::vector<UINT8> record(1 + 64 + 12, 0);
    record[0] = 1;
    std::memcpy(&record[1], "trip.msf", 8);
    record[1 + 64 + 8] = 200; // 200 conditions, none stored
    EXPECT_FALSE(MonScriptRestoreState(pMonster, record.data(), record.size()));
    // Ten bytes are fewer than the 77 of the fixed part, so the record is refused whatever it
    // contains.
    EXPECT_FALSE(MonScriptRestoreState(pMonster, record.data(), 10));
    record[1 + 64 + 8] = 0;
    // The same bytes with a condition count of 0 are accepted, which shows that the count was the
    // reason for the first refusal.
    EXPECT_TRUE(MonScriptRestoreState(pMonster, record.data(), record.size()));
}
