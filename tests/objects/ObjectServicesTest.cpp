// Through the composition root the rendering layer and the world reach the
// path records, the shakes and the object bookkeeping as the game ships.

#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "fixtures/PathAIWriter.h"
#include "objects/AniMesh.h"
#include "objects/GrCycle.h"
#include "objects/GrObject.h"
#include "objects/PathAI.h"
#include "platform/FileManager.h"
#include "render/CameraPaths.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srNode.h"
#include "wiring/Wiring.h"

namespace
{
// Wires the whole game for each test, so GetObjectServices answers with the implementation the
// game itself uses rather than a fake. The clock starts at 5000 and moves only when a test
// advances it, which makes the distances below exact.
class ObjectServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override { WireSubsystems(); }
    void TearDown() override
    {
        UnwireSubsystems();
        // ReadPath leaves the game directory pointing into m_dir, which is destroyed after this
        // method, so the setting must not outlive the test.
        SetGameDirectory(nullptr);
    }
    // Writes one record to a file and reads it back through the services. The caller owns the path
    // and hands it to FreePathAI; it stays null when the read fails, so tests that can't go on
    // without it assert on it.
    PathAI* ReadPath(const fixtures::PathRecordSpec& spec)
    {
        m_dir.WriteFile("p.bin", fixtures::PathAIRecordBytes(spec));
        SetGameDirectory(m_dir.Path().c_str());
        FileHandle h = FileOpen("p.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        PathAI* p = nullptr;
        EXPECT_TRUE(GetObjectServices().PathAIRead(&p, h));
        FileClose(h);
        return p;
    }
    fixtures::FakeClock m_clock{5000};
    fixtures::TempDir m_dir;
};

TEST_F(ObjectServicesTest, AScriptedCameraFliesItsPathAndReportsTheEnd)
{
    ObjectServices& objects = GetObjectServices();
    fixtures::PathRecordSpec spec;
    spec.points = {{0, 0, 0}, {4, 0, 0}};
    PathAI* p = ReadPath(spec);
    ASSERT_NE(p, nullptr);
    // As the level reader sets up a camera: distance mode with the turn.
    objects.PathAISetCameraMode(p);
    objects.PathAISetIndex(p, 2);
    objects.PathAISetSpeed(p, 1.0f); // 2000 units over 2 points: 1000 a second
    EXPECT_EQ(p->iIndex, 2);
    // The camera path starts from its first point with the clock restarted.
    CameraPathWorld world;
    LevelCameraRecord camera;
    camera.pPath = p;
    // A minute passes before the start. Without a restart of the clock the first step would count
    // 60500 ms and put the camera at the end at once.
    m_clock.Advance(60000);
    StartOrStopCameraPath(&world, &camera, true);
    srNode node;
    m_clock.Advance(500);
    EXPECT_FALSE(objects.CameraPathStep(p, &node));
    // 500 ms at 1000 units a second covers 500 of the 2000 units.
    EXPECT_DOUBLE_EQ(node.getLocation().x, 500.0);
    EXPECT_NEAR(node.getRotation().m[1][2], -1.0, 1e-6) << "turned about x";
    // 500 + 1500 ms cover the full 2000 units, so this step lands on the last point and reports
    // the end.
    m_clock.Advance(1500);
    EXPECT_TRUE(objects.CameraPathStep(p, &node));
    EXPECT_DOUBLE_EQ(node.getLocation().x, 2000.0);
    objects.FreePathAI(p);
    // The camera record does not get the path's release for free: its pointer is cleared here so
    // that it does not dangle.
    camera.pPath = nullptr;
}

TEST_F(ObjectServicesTest, ALightsPathSnapsToWholePointsAndCopies)
{
    ObjectServices& objects = GetObjectServices();
    fixtures::PathRecordSpec spec;
    spec.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    PathAI* p = ReadPath(spec);
    objects.PathAISetPointSnapping(p, true);
    objects.PathAISetDistanceMode(p, false);
    EXPECT_EQ(objects.PathAIPointCount(p), 3);
    // With snapping on, the position is a point's index and not a fraction: 2 picks the third
    // point, stored as 2 and read as 2 x 500 = 1000.
    objects.PathAISetPosition(p, 2);
    srNode light;
    objects.PathAIApplyToNode(p, &light);
    EXPECT_DOUBLE_EQ(light.getLocation().x, 1000.0);
    PathAI* pCopy = objects.PathAIDuplicate(p);
    ASSERT_NE(pCopy, nullptr);
    // The original goes first, so the steps below work only if the copy owns its points.
    objects.FreePathAI(p);
    objects.PathAISetPosition(pCopy, 1);
    objects.PathAIApplyToNode(pCopy, &light);
    EXPECT_DOUBLE_EQ(light.getLocation().x, 500.0);
    objects.FreePathAI(pCopy);
    objects.FreePathAI(nullptr);
}

TEST_F(ObjectServicesTest, ANavigatorsQueueTakesPointsInTurn)
{
    ObjectServices& objects = GetObjectServices();
    PathAI* pQueue = objects.PathAICreate(7);
    objects.PathAISetDistanceMode(pQueue, true);
    // Points added in memory keep their units; the factor of 500 belongs to the file read, so the
    // second point comes back as 2 and not 1000.
    objects.PathAIAddPoint(pQueue, Vector3(1, 0, 0));
    objects.PathAIAddPoint(pQueue, Vector3(2, 0, 0));
    Vector3 at{0, 0, 0};
    EXPECT_TRUE(objects.PathAINextPoint(pQueue, &at));
    EXPECT_TRUE(objects.PathAINextPoint(pQueue, &at));
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_TRUE(objects.PathAIAtEnd(pQueue));
    // Looping takes effect on the end test at once, without another point being asked for.
    objects.PathAISetLooping(pQueue, true);
    EXPECT_FALSE(objects.PathAIAtEnd(pQueue));
    objects.PathAIRestartClock(pQueue);
    EXPECT_EQ(pQueue->uiLastUpdate, m_clock.Now());
    objects.PathAIClearPoints(pQueue);
    EXPECT_EQ(objects.PathAIPointCount(pQueue), 0);
    objects.FreePathAI(pQueue);
}

TEST_F(ObjectServicesTest, TheBookkeepingSetsTheBudgetAndAWorldLoadRestartsTheIds)
{
    ObjectServices& objects = GetObjectServices();
    // A first argument of -1 selects the default budget, 1 << 24 or 16777216 here, while 4096
    // below is taken as it stands.
    objects.StartObjectBookkeeping(-1, -1);
    EXPECT_EQ(AniMeshBudget(), 1 << 24);
    objects.StartObjectBookkeeping(4096, -1);
    EXPECT_EQ(AniMeshBudget(), 4096);
    NextObjectId();
    objects.ResetFrameObjects();
    // The first id after a reset is 2, here with one id already drawn before it.
    EXPECT_EQ(NextObjectId(), 2);
    objects.ShutdownObjectBookkeeping();
    EXPECT_EQ(AniMeshCachedCount(), 0);
}
// The least a cycle object can be: one with no cycles.
class EmptyCycle : public GrCycle
{
  public:
    // The overrides answer zero, false or null, or do nothing: the lookup test needs an object to
    // register, not frames or meshes.
    INT32 GetFrameCount() override { return 0; }
    bool IsCycleSupported(INT32) override { return false; }
    INT32 GetCycleCount() override { return 0; }
    float GetCycleValue() override { return 0.0f; }
    AnimRep* GetRep() override { return nullptr; }
    void SetCycle(INT32) override {}
    AnimObj* GetAnimObj() override { return nullptr; }
    AniMesh* GetLODMesh() override { return nullptr; }
    bool ReadCycleData(MeshReadInfo*, INT32, bool) override { return false; }
};

TEST_F(ObjectServicesTest, TheGameFindsCycleObjectsRegisteredUnderAGraphicsName)
{
    ObjectServices& objects = GetObjectServices();
    EXPECT_FALSE(objects.FindCycleList("Creatures\\Wolf"));
    {
        // The inner scope ends the object's life before the last check. Its destruction alone must
        // take the name out of the registry, as nothing here unregisters it.
        EmptyCycle wolf;
        RegisterCycleByName("Creatures\\Wolf", &wolf);
        // The name is registered with capitals and looked up without them, so the lookup ignores
        // case.
        EXPECT_TRUE(objects.FindCycleList("creatures\\wolf"));
    }
    EXPECT_FALSE(objects.FindCycleList("Creatures\\Wolf")) << "gone with its last object";
}
} // namespace
