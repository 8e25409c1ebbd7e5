// The route record: construction, retargeting, copying, length caching and
// the three ways a mover advances along it.
#include <gtest/gtest.h>

#include "world/Path.h"

namespace
{
void ExpectNear(const Vector3& got, const Vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// A route through the given points, heading for point 1.
void Fill(Path& path, const std::vector<Vector3>& pts)
{
    // Grow runs until there is at least one slot more than there are points, so 10 points already
    // take a capacity of 20 and 25 points take 30.
    while (pts.size() >= path.usCapacity)
        path.Grow();
    for (size_t i = 0; i < pts.size(); ++i)
    {
        path.points[i] = pts[i];
        // Each slot carries ten times its original index, so a test can tell which point a slot
        // came from after points are copied or shifted.
        path.pointWaypoints[i] = static_cast<UINT16>(i * 10);
    }
    // usCount is the index of the last point, which is also the number of legs: four points give
    // 3.
    path.usCount = static_cast<UINT16>(pts.size() - 1);
    path.usCurrent = 1;
    path.vStart = path.vSegmentStart = pts.front();
    path.vEnd = pts.back();
}
} // namespace

TEST(PathRecord, ConstructionStates)
{
    Path empty;
    EXPECT_EQ(empty.ulFlags, 0u);
    EXPECT_EQ(empty.usCapacity, 10);
    EXPECT_EQ(empty.points.size(), 10u);
    EXPECT_EQ(empty.pointWaypoints, std::vector<UINT16>(10, 0));

    Path two({0, 0, 0}, {300, 0, 400});
    EXPECT_EQ(two.ulFlags, PATH_DESTINATION_SET);
    EXPECT_EQ(two.usCurrent, 1);
    EXPECT_EQ(two.usCount, 1);
    // 300 across and 400 along make a 3-4-5 triangle, hence 500.
    EXPECT_FLOAT_EQ(two.flRemainingLength, 500);
    ExpectNear(two.points[1], {300, 0, 400});
    ExpectNear(two.vEnd, {300, 0, 400});
}

TEST(PathRecord, SingleTargetKeepsOnlyPlanningBits)
{
    Path path;
    // Every bit is set beforehand, so the check below shows exactly which ones survive.
    path.ulFlags = 0xFFFFFFFF;
    path.usJoinCount = 7;
    path.flArrivalDistance = 99;
    path.pointWaypoints[3] = 5;
    path.SetSingleTarget({10, 0, 0}, {10, 0, 50});
    EXPECT_EQ(path.ulFlags, 0x0C810000u | PATH_DESTINATION_SET);
    EXPECT_EQ(path.usJoinCount, 0);
    EXPECT_EQ(path.flArrivalDistance, 0);
    EXPECT_EQ(path.pointWaypoints[3], 0);
    EXPECT_FLOAT_EQ(path.flRemainingLength, 50);
    // The destination is the start point here, not the target at z 50.
    ExpectNear(path.vDestination, {10, 0, 0});
}

TEST(PathRecord, GrowKeepsPointsAndZeroesNewSlots)
{
    Path path;
    Fill(path, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    path.Grow();
    EXPECT_EQ(path.usCapacity, 20);
    EXPECT_EQ(path.points.size(), 20u);
    ExpectNear(path.points[2], {2, 0, 0});
    EXPECT_EQ(path.pointWaypoints[2], 20);
    EXPECT_EQ(path.pointWaypoints[15], 0);
}

TEST(PathRecord, CopyFromResizesAndSkipsPointZero)
{
    Path leader;
    std::vector<Vector3> pts;
    for (int i = 0; i < 25; ++i)
        pts.push_back({float(i) * 100, 0, 0});
    Fill(leader, pts);
    leader.ulFlags = PATH_DIRECT | PATH_LEADER;
    leader.vFixedPoint = {7, 8, 9};

    Path follower;
    follower.points[0] = {-1, -1, -1};
    follower.CopyFrom(leader);
    EXPECT_EQ(follower.usCapacity, 30); // (24 / 10) x 10 + 10
    EXPECT_EQ(follower.usCount, 24);
    ExpectNear(follower.points[24], {2400, 0, 0});
    EXPECT_EQ(follower.pointWaypoints[24], 240);
    ExpectNear(follower.vFixedPoint, {7, 8, 9});
    ExpectNear(follower.vSegmentStart, leader.vStart);
}

TEST(PathRecord, CurrentPointByMode)
{
    Path path;
    Fill(path, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Vector3 out;
    path.GetCurrentPoint(out);
    ExpectNear(out, {1, 0, 0});
    path.usCurrent = 2;
    // The end is moved away from points[2], so the answer shows which of the two was read.
    path.vEnd = {5, 5, 5};
    path.GetCurrentPoint(out);
    ExpectNear(out, {5, 5, 5}); // at the last index the end answers
    // usCurrent is still at the last index, so this also shows that the direct flag takes
    // precedence over the end.
    path.ulFlags |= PATH_DIRECT;
    path.vFixedPoint = {9, 9, 9};
    path.GetCurrentPoint(out);
    ExpectNear(out, {9, 9, 9});
}

TEST(PathRecord, RemainingLengthIsCachedUntilCleared)
{
    Path path;
    Fill(path, {{0, 0, 0}, {0, 0, 300}, {400, 0, 300}});
    // The length counts from the segment start, not from point 0: 200 to point 1, then 400 to
    // point 2.
    path.vSegmentStart = {0, 0, 100};
    EXPECT_FLOAT_EQ(path.GetRemainingLength(), 200 + 400);
    path.points[2] = {1000, 0, 300};
    EXPECT_FLOAT_EQ(path.GetRemainingLength(), 600); // cached
    // Moving a point does not drop the cached length; code that edits points must clear this bit.
    // The fresh sum is 200 + 1000.
    path.ulFlags &= ~PATH_LENGTH_CACHED;
    EXPECT_FLOAT_EQ(path.GetRemainingLength(), 1200);
}

TEST(PathRecord, AdvanceHorizontalShiftsPassedPoints)
{
    Path path;
    Fill(path, {{0, 0, 0}, {100, 0, 0}, {100, 50, 100}, {100, 0, 200}});
    Vector3 p{0, 0, 0};
    // 100 to point 1, then 50 horizontally of the 100 to point 2.
    EXPECT_TRUE(path.AdvanceHorizontal(150, p));
    ExpectNear(p, {100, 25, 50});
    // The passed point is removed by shifting the rest down, so the index stays at 1 while the
    // count falls from 3 to 2.
    EXPECT_EQ(path.usCurrent, 1);
    EXPECT_EQ(path.usCount, 2);
    ExpectNear(path.points[1], {100, 50, 100});
    EXPECT_EQ(path.pointWaypoints[1], 20);
    ExpectNear(path.points[0], p);
    ExpectNear(path.vSegmentStart, p);

    // Only 50 + 100 horizontal units are left, so the position stops at the last point.
    EXPECT_FALSE(path.AdvanceHorizontal(1000, p)); // runs off the end
    ExpectNear(p, {100, 0, 200});
    EXPECT_EQ(path.usCount, 1);
    EXPECT_FALSE(path.AdvanceHorizontal(10, p)); // already there
}

TEST(PathRecord, AdvanceAlongReportsTheEnd)
{
    Path path;
    Fill(path, {{0, 0, 0}, {0, 30, 40}, {0, 30, 140}});
    Vector3 p{0, 0, 0}, dir;
    // The result has the opposite sense to AdvanceHorizontal: true means the end was reached. The
    // first leg is 50 long (30 up, 40 along), which leaves 10 for the second.
    EXPECT_FALSE(path.AdvanceAlong(p, 60, dir));
    ExpectNear(p, {0, 30, 50});
    ExpectNear(dir, {0, 0, 1});
    // Here the index moves on and the points stay in place.
    EXPECT_EQ(path.usCurrent, 2);
    EXPECT_TRUE(path.AdvanceAlong(p, 500, dir));
    ExpectNear(p, {0, 30, 140});
}

TEST(PathRecord, CutAtDistanceCases)
{
    struct Case
    {
        float distance;
        bool cut;
        UINT16 count;
        Vector3 end;
    };
    const Case cases[] = {
        {250, true, 3, {250, 0, 0}},  // cut inside the third leg
        {300, false, 3, {300, 0, 0}}, // reaches exactly at the end: no cut
        {900, false, 3, {300, 0, 0}}, // never reaches: no cut
        {150, true, 2, {150, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Path path;
        Fill(path, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
        // Set beforehand to show that the call clears it even when nothing is cut.
        path.ulFlags = PATH_LENGTH_CACHED;
        EXPECT_EQ(path.CutAtDistance({0, 0, 0}, c.distance), c.cut) << c.distance;
        EXPECT_EQ(path.usCount, c.count) << c.distance;
        ExpectNear(path.vEnd, c.end);
        // The last point and vEnd must agree: a cut at 150 falls in the second leg, so points[2]
        // moves from 200 to 150 and the count becomes 2.
        ExpectNear(path.points[path.usCount], c.end);
        EXPECT_EQ(path.ulFlags & PATH_LENGTH_CACHED, 0u);
    }
}
