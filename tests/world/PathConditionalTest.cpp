// Conditional path nodes: the frames of a prop block and free the nodes
// its runs list, and its door state sets the openable and never-searched
// bits; the searches see the result.
#include <gtest/gtest.h>

#include <cstring>

#include "world/Octree.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
constexpr UINT32 OPEN = 3u << PN_CLEARANCE_SHIFT;
const UINT32 KEY_A = PathNodeKey(5, 5), KEY_B = PathNodeKey(6, 5), KEY_C = PathNodeKey(7, 5),
             KEY_D = PathNodeKey(8, 5);

// One prop "Door01" with two runs: frame 0 lists A and B blocked in that
// frame; frame 1 lists B free in that frame and C blocked in it. Index 0 of
// every array is unused, since 0 ends a run.
class ConditionalNodes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gpOctree = nullptr;
        grid.Init(0, 100, 300, 0, 0, 0, 4000, 65534, 4000, "levels/test");
        for (UINT32 cx = 0; cx < 20; ++cx)
            for (UINT32 cz = 0; cz < 10; ++cz)
                grid.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
        CondPath door = {};
        std::strcpy(door.name, "Door01");
        door.ulFirstLookup = 1;
        grid.m_pCondPaths = {door};
        grid.m_pulCondLookup = {0, 1, 4, 0};
        grid.m_pusCondNodeFrames = {0, 0, 1, 0};
        grid.m_pulCondNodeKeys = {0, KEY_A, KEY_B, 0, KEY_B, KEY_C, 0};
        grid.m_pulCondNodeValues = {
            0, 1 | PN_CONDITIONAL_ONLY, 1 | PN_CONDITIONAL_ONLY, 0, 1, 1 | PN_CONDITIONAL_ONLY, 0};
        grid.m_ulNumCondPaths = 1;
        grid.m_ulNumCondFrames = 4;
        grid.m_ulNumCondNodes = 7;
    }
    bool Blocked(UINT32 key) { return grid.FindNodeValue(key, 1) & PN_BLOCKED; }
    UINT32 Flags(UINT32 key)
    {
        return grid.FindNodeValue(key, 1) & (PN_OPENABLE | PN_NEVER_ENTERED);
    }

    Pathing grid;
};
} // namespace

TEST_F(ConditionalNodes, FramesBlockAndFreeTheListedNodes)
{
    struct Case
    {
        INT16 frame;
        bool a, b, c;
    };
    const Case cases[] = {
        {0, true, true, false},  // B's own frame-0 run wins over frame 1's
        {1, false, false, true}, // B free in its frame-1 run
        {5, false, true, false}, // unlisted: each run as another frame, in run order
        {-1, true, true, true},  // inactive: everything blocked
        {0, true, true, false},  // and back
    };
    for (const Case& c : cases)
    {
        grid.SetConditionalFrame(1, c.frame);
        EXPECT_EQ(Blocked(KEY_A), c.a) << c.frame;
        EXPECT_EQ(Blocked(KEY_B), c.b) << c.frame;
        EXPECT_EQ(Blocked(KEY_C), c.c) << c.frame;
        // Only the blocked bit changes; the level and clearance stay.
        EXPECT_EQ(grid.FindNodeValue(KEY_A, 1) & ~PN_BLOCKED, 1 | OPEN);
    }
}

TEST_F(ConditionalNodes, ChangedNodeComesFirstInItsCell)
{
    grid.AddNode(KEY_A, 500 | OPEN); // a second floor, newest, so first
    EXPECT_EQ(
        PathNodeLevel(UINT32(grid.m_pNodeMap.Entries()[grid.m_pNodeMap.FindFirst(KEY_A)].value)),
        500u);
    grid.SetConditionalFrame(1, 0);
    const INT32 first = grid.m_pNodeMap.FindFirst(KEY_A);
    EXPECT_EQ(UINT32(grid.m_pNodeMap.Entries()[first].value), 1 | OPEN | PN_BLOCKED);
    EXPECT_EQ(UINT32(grid.m_pNodeMap.Entries()[grid.m_pNodeMap.FindNext(KEY_A, first)].value),
              500 | OPEN);
    EXPECT_EQ(grid.m_pNodeMap.FindNext(KEY_A, grid.m_pNodeMap.FindNext(KEY_A, first)), -1);
}

TEST_F(ConditionalNodes, MissingNodeIsInsertedAtLevelZeroWhenBlocked)
{
    grid.m_pulCondNodeKeys[5] = KEY_D; // frame 1's second entry: not in the map
    grid.m_pNodeMap.RemoveKey(KEY_D);
    grid.SetConditionalFrame(1, 0); // D free in frame 0: nothing to unblock
    EXPECT_EQ(grid.m_pNodeMap.FindFirst(KEY_D), -1);
    grid.SetConditionalFrame(1, 1);
    const INT32 i = grid.m_pNodeMap.FindFirst(KEY_D);
    ASSERT_GE(i, 0);
    EXPECT_EQ(UINT32(grid.m_pNodeMap.Entries()[i].value), PN_BLOCKED);
}

TEST_F(ConditionalNodes, DoorFlagsFollowTheFrameAndStayUnlockedUntilItChanges)
{
    grid.SetConditionalFlag(1, 0, PN_OPENABLE);
    EXPECT_EQ(Flags(KEY_A), PN_OPENABLE);
    EXPECT_EQ(Flags(KEY_B), PN_OPENABLE);
    EXPECT_EQ(Flags(KEY_C), 0u);
    // Locked later in the same frame: nodes already openable keep bit 29 clear.
    grid.SetConditionalFlag(1, 0, PN_OPENABLE | PN_NEVER_ENTERED);
    EXPECT_EQ(Flags(KEY_A), PN_OPENABLE);
    // The frame changes: the other runs' openable nodes lose both bits.
    grid.SetConditionalFlag(1, 1, PN_OPENABLE | PN_NEVER_ENTERED);
    EXPECT_EQ(Flags(KEY_A), 0u);
    EXPECT_EQ(Flags(KEY_B), PN_OPENABLE | PN_NEVER_ENTERED);
    EXPECT_EQ(Flags(KEY_C), PN_OPENABLE | PN_NEVER_ENTERED);
}

TEST_F(ConditionalNodes, FindByNameMatchesExactlyAndMeasuresTheNodes)
{
    UINT16 box[4] = {};
    float range[2] = {};
    EXPECT_EQ(grid.FindConditionalByName("Door01", box, range), 1u);
    EXPECT_EQ(box[0], 5);
    EXPECT_EQ(box[1], 7);
    EXPECT_EQ(box[2], 5);
    EXPECT_EQ(box[3], 5);
    // Level 1 counts as minY + 1 x level height.
    EXPECT_FLOAT_EQ(range[0], 1.0f);
    EXPECT_FLOAT_EQ(range[1], 1.0f);
    EXPECT_EQ(grid.FindConditionalByName("door01", box, range), 0u);
    EXPECT_EQ(grid.FindConditionalByName("Door0", box, range), 0u);
    EXPECT_EQ(grid.FindConditionalByName("", box, range), 0u);
    Pathing empty;
    EXPECT_EQ(empty.FindConditionalByName("Door01", box, range), 0u);
}

TEST_F(ConditionalNodes, RunsPastTheTablesAreCutShort)
{
    // A lookup entry and a run that point past the arrays end there.
    grid.m_pulCondLookup = {0, 1, 900, 4};
    grid.m_pulCondNodeKeys = {0, KEY_A, KEY_B, KEY_C, KEY_A, KEY_B, KEY_C};
    grid.m_pulCondNodeValues = {0, 1, 1, 1, 1, 1, 1};
    grid.SetConditionalFrame(1, -1);
    EXPECT_TRUE(Blocked(KEY_A));
    EXPECT_TRUE(Blocked(KEY_C));
    UINT16 box[4];
    float range[2];
    EXPECT_EQ(grid.FindConditionalByName("Door01", box, range), 1u);
}

TEST_F(ConditionalNodes, SearchGoesThroughTheDoorOnlyWhileItsFrameFreesIt)
{
    // A wall at column 6 with the door cell B = (6, 5) as the only way.
    for (UINT32 cz = 0; cz < 10; ++cz)
        if (cz != 5)
            grid.m_pNodeMap.RemoveKey(PathNodeKey(6, cz));
    PathRequest q;
    q.flMoveAllowance = 1e6f;
    q.vPosition = {250, 0, 550};
    q.vTarget = {1450, 0, 550};
    auto plan = [&]()
    {
        q.pPath->SetSingleTarget(q.vPosition, q.vTarget);
        return grid.AStar(q, 100, 0);
    };
    grid.SetConditionalFrame(1, 0);
    EXPECT_EQ(plan(), ASTAR_OUT_OF_REACH);
    grid.SetConditionalFrame(1, 1);
    EXPECT_EQ(plan(), ASTAR_REACHED);
    // Blocked again but openable: a mover that may open doors passes.
    grid.SetConditionalFrame(1, 0);
    grid.SetConditionalFlag(1, 0, PN_OPENABLE);
    q.ulLinkMask = LINK_THROUGH_DOOR;
    EXPECT_EQ(plan(), ASTAR_REACHED);
    // A straight walk reports that it crossed a blocked node.
    Vector3 to = q.vTarget;
    EXPECT_FALSE(grid.CanWalk(q.vPosition, to, false, false));
    EXPECT_EQ(grid.m_fCrossedBlocked, 1);
}
