// A door's change of frame reaches the waypoint graph: the conditional
// waypoints and links inside its cells are checked again, and those outside
// keep their state.
#include <gtest/gtest.h>

#include <cstring>

#include "WayPointWorld.h"
#include "fixtures/ServiceFakes.h"

namespace
{
using namespace worldtest;

constexpr UINT32 ALL = LINK_EDITOR_DEFAULT;
constexpr INT16 SHUT = 0;
constexpr INT16 OPEN = 1;

// A 20 x 20 floor of 100-unit cells with a door across cells (5..7, 2) whose
// frame 0 blocks them. Waypoint a lies west of the door, b in its doorway,
// c far away; the links a-b and c-d are conditional, b-c is not.
class DoorOnTheGraph : public ::testing::Test
{
  protected:
    DoorOnTheGraph() : world(20, 100, {})
    {
        Pathing& p = world.P();
        a = p.AddWayPoint({250, 0, 250}, 0);
        b = p.AddWayPoint({650, 0, 250}, 0);
        c = p.AddWayPoint({1250, 0, 1250}, 0);
        d = p.AddWayPoint({1550, 0, 1250}, 0);
        ab = p.AddWayPtLink(a, b, ALL);
        bc = p.AddWayPtLink(b, c, ALL);
        cd = p.AddWayPtLink(c, d, ALL);
        p.m_pWayPtLinks[ab].ulFlags |= LINK_CONDITIONAL;
        p.m_pWayPtLinks[cd].ulFlags |= LINK_CONDITIONAL | LINK_BLOCKED;
        p.m_pWayPoints[b].usFlags |= WP_CONDITIONAL;

        CondPath door = {};
        std::strcpy(door.name, "door1");
        door.ulFirstLookup = 1;
        p.m_pCondPaths = {door};
        p.m_pulCondLookup = {0, 1, 0};
        p.m_pusCondNodeFrames = {0, SHUT, 0};
        p.m_pulCondNodeKeys = {0, PathNodeKey(5, 2), PathNodeKey(6, 2), PathNodeKey(7, 2), 0};
        p.m_pulCondNodeValues = {0, 1 | PN_CONDITIONAL_ONLY, 1 | PN_CONDITIONAL_ONLY,
                                 1 | PN_CONDITIONAL_ONLY, 0};
        p.m_ulNumCondPaths = 1;
        p.m_ulNumCondFrames = 3;
        p.m_ulNumCondNodes = 5;
        ulDoor = p.FindConditionalByName("door1", box, nullptr);
    }
    bool Blocked(UINT16 usLink) { return world.P().m_pWayPtLinks[usLink].ulFlags & LINK_BLOCKED; }
    bool Closed(UINT16 usWayPt) { return world.P().m_pWayPoints[usWayPt].usFlags & WP_CLOSED; }

    fixtures::ServiceFakes fakes;
    WayPointWorld world;
    UINT16 a, b, c, d, ab, bc, cd;
    UINT16 box[4] = {};
    UINT32 ulDoor = 0;
};
} // namespace

TEST_F(DoorOnTheGraph, ShuttingAndOpeningTheDoorBlocksAndFreesTheLinksItTouches)
{
    ASSERT_NE(ulDoor, 0u);
    ASSERT_EQ(box[0], 5);
    ASSERT_EQ(box[1], 7);
    world.P().SetConditionalPropFrame(ulDoor, box, SHUT, 0);
    EXPECT_TRUE(Closed(b)) << "the doorway's waypoint";
    EXPECT_FALSE(Closed(a));
    EXPECT_TRUE(Blocked(ab)) << "the walk from a crosses the shut door";
    EXPECT_FALSE(Blocked(bc)) << "not conditional";
    EXPECT_TRUE(Blocked(cd)) << "outside the door's cells: left as it was";

    world.P().SetConditionalPropFrame(ulDoor, box, OPEN, 0);
    EXPECT_FALSE(Closed(b));
    EXPECT_FALSE(Blocked(ab));
    EXPECT_TRUE(Blocked(cd));
}

TEST_F(DoorOnTheGraph, AnInactiveDoorBlocksItsCellsAndALockedOneMarksThem)
{
    world.P().SetConditionalPropFrame(ulDoor, box, OPEN, 0);
    world.P().SetConditionalPropFrame(ulDoor, box, -1, 0);
    EXPECT_TRUE(world.P().FindNodeValue(PathNodeKey(6, 2), 1) & PN_BLOCKED);
    // The links are checked only for an active prop's frame.
    EXPECT_FALSE(Blocked(ab));

    const UINT32 LOCKED = PN_OPENABLE | PN_NEVER_ENTERED;
    world.P().SetConditionalPropFrame(ulDoor, box, SHUT, LOCKED);
    EXPECT_EQ(world.P().FindNodeValue(PathNodeKey(6, 2), 1) & LOCKED, LOCKED);
    EXPECT_TRUE(Blocked(ab));
}
