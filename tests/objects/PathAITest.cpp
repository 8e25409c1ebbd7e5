// Path AI: points walked by index, by fraction of the points and by
// distance with an injected tick count; the file record read, refused when
// damaged, duplicated and applied to nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/PathAIWriter.h"
#include "objects/PathAI.h"
#include "platform/FileManager.h"
#include "sr/srNode.h"

namespace
{
// Lets a unique_ptr release paths through FreePathAI, so a path is freed even when a failed ASSERT
// leaves the test early.
struct PathDeleter
{
    void operator()(PathAI* p) const { FreePathAI(p); }
};
using PathPtr = std::unique_ptr<PathAI, PathDeleter>;

// Builds a path in memory, point by point. Such a path has no rotations, and its coordinates are
// not multiplied by 500 as those of a file record are.
PathPtr PathOf(const std::vector<Vector3>& points)
{
    PathPtr p(PathAICreate());
    for (const Vector3& point : points)
        PathAIAddPoint(p.get(), point);
    return p;
}

Vector3 PointOf(const PathAI* p)
{
    // No expected point has a coordinate of -1, so an answer that was never written shows up as a
    // mismatch.
    Vector3 at{-1, -1, -1};
    PathAIGetPoint(p, &at);
    return at;
}

// Keeps one temporary directory and a clock that starts at 10000 and stands still between calls to
// Advance. A step therefore sees exactly the milliseconds the test gave it.
class PathAITest : public ::testing::Test
{
  protected:
    void TearDown() override { SetGameDirectory(nullptr); }

    // Reads one record from a file holding the bytes; the read's answer.
    bool Read(const std::vector<UINT8>& bytes, PathAI** ppPath)
    {
        m_dir.WriteFile("path.bin", bytes);
        SetGameDirectory(m_dir.Path().c_str());
        FileHandle h = FileOpen("path.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        // The open must succeed even for an empty file, so that a false answer from Read means a
        // refused record and not a missing file.
        EXPECT_NE(h, 0u);
        // The answer is held until the handle is closed, so refused records do not leave the file
        // open.
        const bool fRead = PathAIRead(ppPath, h);
        FileClose(h);
        return fRead;
    }

    fixtures::FakeClock m_clock{10000};
    fixtures::TempDir m_dir;
};

// Each x is ten times the point's index, so the x read back tells which point was chosen.
const std::vector<Vector3> FIVE = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};

TEST_F(PathAITest, IndexModeAdvancesBySpeedAndStopsOrWrapsAtTheEnd)
{
    PathPtr p = PathOf(FIVE);
    PathAISetIndexMode(p.get(), true);
    // In index mode the speed counts points a second: 10 x 0.1 s moves the position by 1.
    PathAISetSpeed(p.get(), 10.0f);
    PathAIRestartClock(p.get());
    m_clock.Advance(100);
    PathAIStep(p.get(), 1);
    EXPECT_FLOAT_EQ(p->flPosition, 1.0f);
    EXPECT_FLOAT_EQ(PointOf(p.get()).x, 10.0f);
    m_clock.Advance(400);
    PathAIStep(p.get(), 1);
    EXPECT_FLOAT_EQ(p->flPosition, 4.0f); // 5.0 without looping stops on the last point
    PathAISetLooping(p.get(), true);
    // From 4, another 100 ms would give 5, one past the last index; with looping on this becomes
    // 0.
    m_clock.Advance(100);
    PathAIStep(p.get(), 1);
    EXPECT_FLOAT_EQ(p->flPosition, 0.0f);
    m_clock.Advance(100);
    PathAIStep(p.get(), -1);
    EXPECT_FLOAT_EQ(p->flPosition, 4.0f); // below 0 wraps to the last point
}

TEST_F(PathAITest, AOneStepPathMovesOnePointPerUpdateWhateverTheTime)
{
    PathPtr p = PathOf(FIVE);
    PathAISetIndexMode(p.get(), true);
    // With this flag each update moves one whole point. The 5000 ms do not multiply the first
    // step, and the second moves although no time has passed since.
    p->fOneStep = 1;
    m_clock.Advance(5000);
    PathAIStep(p.get(), 1);
    PathAIStep(p.get(), 1);
    EXPECT_FLOAT_EQ(p->flPosition, 2.0f);
    // A direction of 0 counts as backward here, taking the position from 2 to 1.
    PathAIStep(p.get(), 0);
    EXPECT_FLOAT_EQ(p->flPosition, 1.0f);
}

TEST_F(PathAITest, PointModeChoosesTheNearestPointOfTheFraction)
{
    PathPtr p = PathOf(FIVE);
    struct Case
    {
        float flPosition;
        float flX;
    };
    // (points - 1) x position + 0.5, ties to the even point.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, 20.0f}, Case{0.125f, 10.0f}, Case{0.375f, 20.0f},
                          Case{1.0f, 40.0f}, Case{3.0f, 40.0f}})
    {
        // For 0.25 the sum is 4 x 0.25 + 0.5 = 1.5, which rounds to 2 and gives x 20. For 0.0 it
        // is 0.5, which rounds to 0. For 3.0 it is 12.5, far past the end, and the last point is
        // used.
        PathAISetPosition(p.get(), c.flPosition);
        EXPECT_FLOAT_EQ(PointOf(p.get()).x, c.flX) << c.flPosition;
    }
}

TEST_F(PathAITest, DistanceModeWalksTheLengthOfTheSegments)
{
    // One segment of 300 along x and one of 400 along z, so the total is 700 and the coordinate
    // that changes shows which segment is being walked.
    PathPtr p = PathOf({{0, 0, 0}, {300, 0, 0}, {300, 0, 400}});
    PathAISetDistanceMode(p.get(), true);
    EXPECT_FLOAT_EQ(p->flTotalLength, 700.0f);
    // Half of 700 is 350. The first segment uses up 300, which leaves 50 of the second one's 400:
    // segment 1, fraction 0.125, z 50.
    PathAISetPosition(p.get(), 0.5f);
    EXPECT_EQ(p->iSegment, 1);
    EXPECT_FLOAT_EQ(p->flFraction, 0.125f);
    const Vector3 at = PointOf(p.get());
    EXPECT_FLOAT_EQ(at.x, 300.0f);
    EXPECT_FLOAT_EQ(at.z, 50.0f);
    // Speed 3 covers 3 x (700 / 3) = 700 units a second: 140 in 200 ms.
    PathAISetSpeed(p.get(), 3.0f);
    // The step measures time from the last update, so the clock is restarted here to make it count
    // just the 200 ms that follow.
    PathAIRestartClock(p.get());
    m_clock.Advance(200);
    PathAIStep(p.get(), 1);
    // 350 + 140 = 490 units walked, less the 300 of the first segment, gives z 190.
    EXPECT_FLOAT_EQ(PointOf(p.get()).z, 190.0f);
    EXPECT_FALSE(PathAIReachedEnd(p.get()));
    // A further second is worth 700 units where only 210 are left, so the position is held at 1
    // and the end is reported.
    m_clock.Advance(1000);
    PathAIStep(p.get(), 1);
    EXPECT_FLOAT_EQ(p->flPosition, 1.0f);
    EXPECT_FLOAT_EQ(PointOf(p.get()).z, 400.0f);
    EXPECT_TRUE(PathAIReachedEnd(p.get()));
}

TEST_F(PathAITest, UniformModeAdvancesTheFractionEvenlyInTime)
{
    // The segments measure 100, 900 and 10, so walking by length and walking uniformly give
    // clearly different places.
    PathPtr p = PathOf({{0, 0, 0}, {100, 0, 0}, {1000, 0, 0}, {1000, 0, 10}});
    PathAISetUniformMode(p.get());
    PathAISetSpeed(p.get(), 2.0f);
    PathAIRestartClock(p.get());
    m_clock.Advance(750);
    PathAIStep(p.get(), 1);
    EXPECT_FLOAT_EQ(p->flPosition, 0.375f);
    // The fraction is spread over the number of points and not over the length: 0.375 x 4 = 1.5
    // means segment 1, half way, which is 100 + 0.5 x 900 = 550.
    EXPECT_EQ(p->iSegment, 1);
    EXPECT_FLOAT_EQ(p->flFraction, 0.5f);
    EXPECT_FLOAT_EQ(PointOf(p.get()).x, 550.0f);
}

TEST_F(PathAITest, AddingAPointToAWalkingQueueKeepsTheDistanceWalked)
{
    PathPtr p = PathOf({{0, 0, 0}, {100, 0, 0}});
    PathAISetDistanceMode(p.get(), true);
    PathAIAdvanceDistance(p.get(), 50.0f);
    // The new point doubles the length from 100 to 200, so the position must drop from 0.5 to 0.25
    // for the 50 units walked to stay true. Keeping the fraction would throw the walker forward to
    // 100.
    PathAIAddPoint(p.get(), Vector3(100, 0, 100));
    EXPECT_FLOAT_EQ(p->flTravelled, 50.0f);
    EXPECT_FLOAT_EQ(p->flPosition, 0.25f);
    EXPECT_FLOAT_EQ(PointOf(p.get()).x, 50.0f);
}

TEST_F(PathAITest, TheQueueCursorHandsOutPointsInTurnAndWrapsWhenLooping)
{
    PathPtr p = PathOf({{1, 0, 0}, {2, 0, 0}});
    Vector3 at{0, 0, 0};
    EXPECT_FALSE(PathAIAtEnd(p.get()));
    // The cursor moves on with each point handed out and is apart from the walked position. After
    // both points the queue is at its end and refuses a third until looping is set, when it starts
    // over from the first.
    ASSERT_TRUE(PathAINextPoint(p.get(), &at));
    ASSERT_TRUE(PathAINextPoint(p.get(), &at));
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_TRUE(PathAIAtEnd(p.get()));
    EXPECT_FALSE(PathAINextPoint(p.get(), &at));
    PathAISetLooping(p.get(), true);
    EXPECT_FALSE(PathAIAtEnd(p.get()));
    ASSERT_TRUE(PathAINextPoint(p.get(), &at));
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    // A missing path counts as finished, so a caller can ask without checking for null.
    EXPECT_TRUE(PathAIAtEnd(nullptr));
}

TEST_F(PathAITest, ARecordReadsScaledByFiveHundredAndDuplicatesWhole)
{
    fixtures::PathRecordSpec spec;
    spec.ubScaleMode = 2;
    spec.flPosition = 1.0f;
    spec.uiValue = 77;
    // Each point lists its place, the turn's angle, its axis and its scale. The second axis has
    // length 2, so the read must bring it to unit length for the matrix to be a clean quarter
    // turn.
    spec.points = {{1, 2, 3, 0.0f, {0, 1, 0}, {2, 2, 2}},
                   {2, 2, 3, 1.5707964f, {0, 2, 0}, {3, 3, 3}}};
    PathAI* pRead = nullptr;
    ASSERT_TRUE(Read(fixtures::PathAIRecordBytes(spec), &pRead));
    // The raw pointer passes to an owner as soon as the read has succeeded, before any check that
    // could leave the test.
    PathPtr p(pRead);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PathAIPointCount(p.get()), 2);
    // Places are multiplied by 500, so 2 becomes 1000 and 3 becomes 1500. Scales are not: the 3
    // further down stays 3.
    EXPECT_FLOAT_EQ(p->plsPoints[1].x, 1000.0f);
    EXPECT_FLOAT_EQ(p->plsPoints[1].z, 1500.0f);
    EXPECT_EQ(p->uiFileValue, 77u);
    EXPECT_FLOAT_EQ(p->pRotations[0].m[0][0], 1.0f);
    // A quarter turn about y takes +z to +x.
    EXPECT_NEAR(p->pRotations[1].m[0][2], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(p->pvecScales[1].y, 3.0f);

    PathPtr copy(PathAIDuplicateByType(p.get()));
    ASSERT_NE(copy, nullptr);
    // The duplicate must be a record of its own, since both owners free theirs at the end of the
    // test. Its points, rotations and scales are then compared one kind at a time.
    EXPECT_NE(copy.get(), p.get());
    ASSERT_EQ(copy->plsPoints.size(), 2u);
    EXPECT_FLOAT_EQ(copy->plsPoints[1].x, 1000.0f);
    EXPECT_NEAR(copy->pRotations[1].m[0][2], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(copy->pvecScales[0].x, 2.0f);
    EXPECT_FLOAT_EQ(copy->flPosition, p->flPosition);
    EXPECT_FLOAT_EQ(copy->flTotalLength, p->flTotalLength);
}

TEST(PathAIRotation, AStoredAxisOfAnyLengthGivesTheTurnOfItsDirection)
{
    const float flAngle = 0.6f;
    Matrix3 expected;
    expected.SetIdentity();
    expected.FromAxisAngle(std::sin(flAngle), std::cos(flAngle), Vector3{0.0f, 0.6f, 0.8f});
    // The axis (0, 3, 4) has length 5 and so the direction (0, 0.6, 0.8) used for the expected
    // matrix. Both must give the same turn.
    const Matrix3 r = RotationFromAxisAngle(flAngle, Vector3{0.0f, 3.0f, 4.0f});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r.m[i][j], expected.m[i][j], 1e-6f) << i << j;
    // No turn, no axis, or an angle that is not a number: the identity.
    for (const auto& [flBad, axis] :
         {std::pair{0.0f, Vector3{1, 0, 0}}, std::pair{1.0f, Vector3{0, 0, 0}},
          std::pair{std::nanf(""), Vector3{1, 0, 0}}})
    {
        // The comparison below is exact: these inputs must yield the identity itself. An axis of
        // length 0 has no direction to divide out, and an angle that is not a number would
        // otherwise spread through the whole matrix.
        const Matrix3 identity = RotationFromAxisAngle(flBad, axis);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(identity.m[i][j], i == j ? 1.0f : 0.0f);
    }
}

TEST_F(PathAITest, ARecordWithoutPointsGivesNoPathAndSucceeds)
{
    // A pointer that is not null but never followed. Finding null afterwards proves that the read
    // wrote the answer and did not just leave it alone.
    PathAI* p = reinterpret_cast<PathAI*>(this);
    ASSERT_TRUE(Read(fixtures::PathAIRecordBytes({}), &p));
    EXPECT_EQ(p, nullptr);
}

TEST_F(PathAITest, DamagedRecordsAreRefusedAndCreateNothing)
{
    // Every case starts from this sound record of three points and spoils one thing, so the
    // refusal can be put down to that thing.
    fixtures::PathRecordSpec three;
    three.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    std::vector<UINT8> cut = fixtures::PathAIRecordBytes(three);
    cut.resize(cut.size() - 5);
    fixtures::PathRecordSpec huge = three;
    // The count claims 268435456 points while the file holds data for three. It has to be refused
    // and not used as a size.
    huge.iCount = 0x10000000;
    fixtures::PathRecordSpec scaledShort = three;
    scaledShort.ubScaleMode = 2;
    std::vector<UINT8> scaled = fixtures::PathAIRecordBytes(scaledShort);
    scaled.resize(scaled.size() - 12);
    fixtures::PathRecordSpec missile = three;
    // The record is whole but of another type, which this reader does not accept.
    missile.ubType = 3;
    std::vector<UINT8> head = fixtures::PathAIRecordBytes(three);
    head.resize(9);
    // Besides the records above, the list holds one cut to its first nine bytes and an empty file.
    const std::vector<std::vector<UINT8>> cases = {
        cut, fixtures::PathAIRecordBytes(huge), scaled, fixtures::PathAIRecordBytes(missile), head, {}};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        PathAI* p = nullptr;
        EXPECT_FALSE(Read(cases[i], &p)) << "case " << i;
        EXPECT_EQ(p, nullptr) << "case " << i;
    }
}

TEST_F(PathAITest, APositionThatIsNotFiniteIsRefusedAndAHugeOneStaysOnThePath)
{
    fixtures::PathRecordSpec spec;
    spec.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    for (float flBad : {std::nanf(""), INFINITY, -INFINITY})
    {
        spec.flPosition = flBad;
        // Captured anew for each value, so the message found must come from this read and not from
        // an earlier one.
        fixtures::CapturedDebugOutput output;
        PathAI* p = nullptr;
        EXPECT_FALSE(Read(fixtures::PathAIRecordBytes(spec), &p)) << flBad;
        EXPECT_EQ(p, nullptr);
        EXPECT_TRUE(
            output.Contains("PathAIRead: ERROR - the path position is not a finite number"));
    }
    // Finite but far past any point: the point asked for is one of the path's.
    for (float flFar : {3e9f, 1e30f})
    {
        // Both values are too large for a 32-bit integer, and 1e30 for a 64-bit one as well, so
        // the position has to be limited before it can become an index.
        spec.flPosition = flFar;
        PathAI* pRead = nullptr;
        ASSERT_TRUE(Read(fixtures::PathAIRecordBytes(spec), &pRead));
        PathPtr p(pRead);
        for (bool fIndexMode : {true, false})
        {
            p->fIndexMode = fIndexMode;
            Vector3 point{-1, -1, -1};
            PathAIGetPoint(p.get(), &point);
            // All points of the path have y 0 and the answer started at -1, so 0 shows that one of
            // the path's points was written.
            EXPECT_EQ(point.y, 0.0f) << flFar << fIndexMode;
        }
    }
}

TEST_F(PathAITest, ApplyingPlacesTheChildrenOrTheNodeAndBlendsRotations)
{
    fixtures::PathRecordSpec spec;
    spec.points = {{0, 0, 0, 0.0f}, {2, 0, 0, 1.5707964f, {0, 1, 0}}};
    PathAI* pRead = nullptr;
    ASSERT_TRUE(Read(fixtures::PathAIRecordBytes(spec), &pRead));
    PathPtr p(pRead);
    PathAISetDistanceMode(p.get(), true);
    PathAISetPosition(p.get(), 0.5f);
    srNode parent;
    srNode* pChild = new srNode(&parent);
    // A node with children stays where it is and its children are placed: half way to 2 x 500 is
    // 500 for the child, while the parent remains at 0.
    PathAIApplyToNode(p.get(), &parent);
    EXPECT_DOUBLE_EQ(pChild->getLocation().x, 500.0);
    // Half way between no turn and a quarter turn about y.
    EXPECT_NEAR(pChild->getRotation().m[0][2], std::sin(0.7853982), 1e-5);
    EXPECT_DOUBLE_EQ(parent.getLocation().x, 0.0);
    srNode alone;
    PathAISetCameraMode(p.get());
    // A node without children is placed itself.
    PathAIApplyToNode(p.get(), &alone);
    EXPECT_DOUBLE_EQ(alone.getLocation().x, 500.0);
    // The camera turn: a quarter turn about x after the rotation.
    EXPECT_NEAR(alone.getRotation().m[1][2], -1.0, 1e-5);
    // A queue built point by point has no rotations: it only places.
    PathPtr queue = PathOf({{7, 8, 9}});
    srNode placed;
    PathAIApplyToNode(queue.get(), &placed);
    EXPECT_DOUBLE_EQ(placed.getLocation().y, 8.0);
    EXPECT_DOUBLE_EQ(placed.getRotation().m[0][0], 1.0);
}

TEST_F(PathAITest, FreeingReleasesARecordOfAnyType)
{
    // A record of the missile AI's type in the same slot.
    struct OtherAI : PathAI
    {
        // The changed type makes the record look like a foreign one, and the destructor reports
        // through a flag that outlives the object.
        explicit OtherAI(bool* pfFreed) : m_pfFreed(pfFreed) { ubType = MISSILE_AI_TYPE; }
        ~OtherAI() override { *m_pfFreed = true; }
        bool* m_pfFreed;
    };
    bool fFreed = false;
    // Deletion must go through the virtual destructor whatever the type says; otherwise the
    // derived part would not be destroyed and the flag would stay false.
    FreePathAI(new OtherAI(&fFreed));
    EXPECT_TRUE(fFreed);
    FreePathAI(nullptr);
}

TEST_F(PathAITest, ClearingPointsDropsRotationsAndRestartsTheQueue)
{
    fixtures::PathRecordSpec spec;
    spec.ubScaleMode = 2;
    spec.points = {{0, 0, 0}, {1, 0, 0}};
    PathAI* pRead = nullptr;
    ASSERT_TRUE(Read(fixtures::PathAIRecordBytes(spec), &pRead));
    PathPtr p(pRead);
    // Clearing empties the points and rotations but leaves the scales, which still number two
    // below.
    PathAIClearPoints(p.get());
    EXPECT_EQ(PathAIPointCount(p.get()), 0);
    EXPECT_TRUE(p->pRotations.empty());
    EXPECT_EQ(p->pvecScales.size(), 2u);
    // The first point after a clear starts the path afresh at segment 0. A single point spans no
    // segment, so the length is 0.
    PathAIAddPoint(p.get(), Vector3(5, 0, 0));
    EXPECT_EQ(p->iSegment, 0);
    EXPECT_FLOAT_EQ(p->flTotalLength, 0.0f);
}
} // namespace
