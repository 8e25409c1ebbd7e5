// Corridors over waypoint legs: the half-width at a waypoint is its radius
// class x 500 and varies along a leg; distances are horizontal.
#include <gtest/gtest.h>

#include "world/Path.h"
#include "world/Pathing.h"

namespace
{
// The start (no waypoint), A at x = 1000 (class 2: 1000 wide) and B at
// x = 3000 (class 4: 2000 wide).
class Corridor : public ::testing::Test
{
  protected:
    Corridor() : route({0, 0, 0}, {3000, 0, 0})
    {
        a = planner.AddWayPoint({1000, 0, 0}, 2 << WP_RADIUS_SHIFT);
        b = planner.AddWayPoint({3000, 0, 0}, 4 << WP_RADIUS_SHIFT);
        route.points[1] = {1000, 0, 0};
        route.pointWaypoints[1] = a;
        route.points[2] = {3000, 0, 0};
        route.pointWaypoints[2] = b;
        route.usCount = 2;
        route.usCurrent = 1;
    }
    Pathing planner; // gpPathing while alive
    Path route;
    UINT16 a = 0, b = 0;
};
} // namespace

TEST_F(Corridor, TheFirstLegWidthGrowsBetweenItsWaypoints)
{
    EXPECT_TRUE(route.IsWithinLegWidth({2000, 0, 1400})); // 1500 wide halfway
    EXPECT_FALSE(route.IsWithinLegWidth({2000, 0, 1600}));
    EXPECT_TRUE(route.IsWithinLegWidth({1000, 800, 900})); // height is not measured
    route.usCurrent = 0;
    EXPECT_FALSE(route.IsWithinLegWidth({2000, 0, 0}));
    route.usCurrent = 1;
    route.usCount = 1;
    EXPECT_FALSE(route.IsWithinLegWidth({2000, 0, 0}));
}

TEST_F(Corridor, TheCurrentLegsIncludeTheNextOneOverAWaypoint)
{
    // The leg from the start is 0 wide at its start (no waypoint there).
    EXPECT_FALSE(route.IsWithinCurrentLegs({0, 0, 100}));
    EXPECT_TRUE(route.IsWithinCurrentLegs({2000, 0, 1200}));
    route.pointWaypoints[2] = 0;
    EXPECT_FALSE(route.IsWithinCurrentLegs({2000, 0, 1200}));
}

TEST_F(Corridor, SteppingFollowsTheLegAndPassesOnToTheNext)
{
    struct Case
    {
        float flDistance;
        bool fNextIsWayPoint;
        bool fPassed;
        float flX;
        float flLeft;
    };
    const Case cases[] = {
        {200, true, false, 700, 200},
        {700, true, true, 1200, 200},
        {700, false, true, 1000, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flDistance);
        Path leg({0, 0, 0}, {1000, 0, 0});
        leg.points[2] = {3000, 0, 0};
        leg.pointWaypoints[2] = c.fNextIsWayPoint ? b : 0;
        leg.usCount = 2;
        Vector3 p(500, 40, 300);
        float d = c.flDistance;
        EXPECT_EQ(leg.StepAlongCorridor(p, d), c.fPassed);
        EXPECT_FLOAT_EQ(p.x, c.flX);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        EXPECT_FLOAT_EQ(p.y, 40.0f);
        EXPECT_FLOAT_EQ(d, c.flLeft);
    }
}
