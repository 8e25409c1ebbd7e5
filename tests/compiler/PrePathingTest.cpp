// Path node generation: linking, deleting small unreachable groups, edge
// nodes and clearance, the stored node pairs, the conditional paths of props
// and the automap cells.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BuildTestSupport.h"
#include "compiler/LevelFile.h"
#include "compiler/OctPrePath.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// Cells are 500 units wide, so the expected numbers follow from it: a link spans at most 1.1 x 500
// = 550 of height, and an anchor reaches 2 x 500 = 1000.
constexpr float SPACING = 500.0f;

struct NodeSpec
{
    UINT32 x, z;
    float flHeight;
};

// Drops nodes as the placement stage does: in creation order, each cell's
// nodes together, the cell map naming each cell's first node.
class PathFixture : public ::testing::Test
{
  protected:
    // The deletion test also calls this directly, once per case, so it has to reset the list, the
    // cell map and the count together.
    void SetUp() override
    {
        m_path.Init(0, SPACING, 1000.0f, 0.0f, 0.0f, 0.0f, 100000.0f, 10000.0f, 100000.0f, "Test");
        m_pLast = m_path.GetPathNode();
        m_pFirst = m_pLast;
        m_cellMap.Reset();
        // Starts at 1 because the head node taken above holds index 0; Add can then read a map
        // value of 0 as "cell has no node yet".
        m_ulCount = 1;
    }

    // Appends a node at the tail and returns its list index. Nodes of one cell have to be added
    // one after another, since the map keeps just the first of them.
    UINT32 Add(UINT32 x, UINT32 z, float flHeight, UINT32 ulExtraFlags = 0)
    {
        PrePathNode* pNode = m_path.GetPathNode();
        m_pLast->pNext = pNode;
        m_pLast = pNode;
        pNode->ulKey = PathNodeKey(x, z);
        pNode->flHeight = flHeight;
        // The height index is 1-based: height 0 gives 0 + 1 = 1. A stored value is therefore never
        // 0 for these non-negative heights, which lets ValueAt return 0 for "none".
        pNode->ulFlags = static_cast<UINT32>(flHeight / m_path.m_flLevelHeight) + 1;
        pNode->ulFlags |= ulExtraFlags;
        const HashEntry* pEntry = m_cellMap.Find(pNode->ulKey);
        // Only the first node of a cell enters the map and gets the flag; an upper or lower floor
        // added later leaves both alone.
        if (!pEntry || pEntry->value == 0)
        {
            m_cellMap.Insert(pNode->ulKey, static_cast<HashValue>(m_ulCount));
            pNode->ulFlags |= PRE_NODE_FIRST_OF_CELL;
        }
        return m_ulCount++;
    }
    void AddRect(UINT32 x0, UINT32 z0, UINT32 w, UINT32 h, float flHeight = 0.0f)
    {
        for (UINT32 x = x0; x < x0 + w; ++x)
            for (UINT32 z = z0; z < z0 + h; ++z)
                Add(x, z, flHeight);
    }
    // Hands over the list from its head node, with a count that includes that head. BuildPathList
    // replaces the count by the number of stored nodes. A failed ASSERT_TRUE returns from here,
    // not from the calling test.
    void Build(INT32 iDeletePercent = 0)
    {
        m_path.m_ulNumPathNodes = m_ulCount;
        m_path.SetDeletePercent(iDeletePercent);
        ASSERT_TRUE(m_path.BuildPathList(m_pFirst, m_cellMap));
    }
    // The stored value of the node of a cell at a height, 0 when none.
    UINT32 ValueAt(UINT32 x, UINT32 z, float flHeight = 0.0f) const
    {
        const auto& list = m_path.NodeList();
        // Entry 0 is the head node, which belongs to no cell. Heights are compared exactly, so a
        // test must ask with the same float expression it passed to Add.
        for (size_t n = 1; n < list.size(); ++n)
            if (list[n]->ulKey == PathNodeKey(x, z) && list[n]->flHeight == flHeight)
                return list[n]->ulFlags;
        return 0;
    }
    // For an edge node the byte holds one bit per linked direction; for a node with all eight
    // links the tests expect its clearance there instead.
    static UINT32 Byte(UINT32 ulFlags)
    {
        return (ulFlags & PRE_NODE_LINK_MASK) >> PRE_NODE_LINK_SHIFT;
    }

    RecordingDisplay m_display;
    // Turns a fatal build error into a BuildFatal exception, which the limit tests catch.
    BuildFatalThrows m_fatal;
    PrePathing m_path;
    PrePathNode* m_pFirst = nullptr;
    PrePathNode* m_pLast = nullptr;
    HashTable m_cellMap;
    // Index the next node will get, which is also the number of nodes including the head.
    UINT32 m_ulCount = 0;
};

TEST_F(PathFixture, NeighboursLinkUpTo1Point1SpacingsOfHeightBothWays)
{
    const std::tuple<float, bool> cases[] = {{0.0f, true}, {550.0f, true}, {551.0f, false}};
    UINT32 x = 0;
    for (const auto& [flRise, fLinked] : cases)
    {
        Add(x, 0, 1000.0f);
        Add(x + 1, 0, 1000.0f + flRise);
        // The next pair starts four cells beyond this one's second node, so pairs cannot link to
        // each other.
        x += 5;
    }
    Build();
    x = 0;
    for (const auto& [flRise, fLinked] : cases)
    {
        // Direction 2 is +x, direction 6 its reverse.
        EXPECT_EQ(Byte(ValueAt(x, 0, 1000.0f)) == 0x04, fLinked) << flRise;
        // The reverse of direction d is d + 4: bit 2 (0x04) on one node pairs with bit 6 (0x40) on
        // the other.
        EXPECT_EQ(Byte(ValueAt(x + 1, 0, 1000.0f + flRise)) == 0x40, fLinked) << flRise;
        x += 5;
    }
    // Two of the three cases link, and each linked pair counts once although it sets a bit in both
    // nodes.
    EXPECT_EQ(m_path.LinksFound(), 2u);
}

TEST_F(PathFixture, ALinkFindsTheFloorOfTheNeighbourCellWithinReach)
{
    // The neighbour cell has an upper floor out of reach and a lower one.
    Add(0, 0, 0.0f);
    // Added first, so the cell map points at this floor. The search must go on past it to the node
    // at 100, since 3000 exceeds the 550 limit.
    Add(0, 1, 3000.0f);
    Add(0, 1, 100.0f);
    Build();
    EXPECT_EQ(Byte(ValueAt(0, 0)), 0x01u) << "direction 0 is +z";
    EXPECT_EQ(Byte(ValueAt(0, 1, 100.0f)), 0x10u);
    EXPECT_EQ(Byte(ValueAt(0, 1, 3000.0f)), 0u);
}

TEST_F(PathFixture, EdgeNodesAndClearanceGrowTwoPerStepAndStopBelow50)
{
    // With 61 nodes a side, the middle node lies 30 steps from every border, enough to pass the
    // point where the clearance jumps to 255.
    AddRect(0, 0, 61, 61);
    Build();
    // The border has missing links; everything inside has all eight.
    EXPECT_NE(ValueAt(0, 30) & PRE_NODE_EDGE, 0u);
    EXPECT_NE(ValueAt(60, 60) & PRE_NODE_EDGE, 0u);
    EXPECT_EQ(ValueAt(1, 30) & PRE_NODE_EDGE, 0u);
    // The border of a 61 x 61 square has 4 x 60 = 240 nodes.
    EXPECT_EQ(m_path.EdgeNodes(), 240u);
    // The clearance n steps in is 2n - 1: 25 steps give 49. At 26 steps it would be 51, and 255 is
    // stored instead.
    const std::pair<UINT32, UINT32> steps[] = {{1, 1},   {2, 3},    {3, 5},
                                               {25, 49}, {26, 255}, {30, 255}};
    for (const auto& [n, value] : steps)
    {
        EXPECT_EQ(Byte(ValueAt(n, 30)), value) << n << " steps in";
        EXPECT_EQ(Byte(ValueAt(30, 60 - n)), value) << n << " steps in from the far side";
    }
}

TEST_F(PathFixture, TheStoredPairsAreKeyAndFlagsWithoutTheWorkingBits)
{
    Add(3, 4, 0.0f, PRE_NODE_CONDITIONAL);
    Add(4, 4, 0.0f);
    Build();
    // Two nodes at two words each; the head node is not stored.
    ASSERT_EQ(m_path.m_pulNodeHashArray.size(), 4u);
    EXPECT_EQ(m_path.m_ulNumPathNodes, 2u) << "the stored count is the pair count";
    EXPECT_EQ(m_path.m_pulNodeHashArray[0], PathNodeKey(3, 4));
    // Height index 1, the +x link to (4, 4) in the link byte, the edge flag for the seven missing
    // links, and the conditional flag given to Add. The exact comparison also shows that the
    // first-of-cell bit set by Add is gone.
    EXPECT_EQ(m_path.m_pulNodeHashArray[1],
              1u | (0x04u << 16) | PRE_NODE_EDGE | PRE_NODE_CONDITIONAL);
    EXPECT_EQ(m_path.m_pulNodeHashArray[2], PathNodeKey(4, 4));
    EXPECT_EQ(m_path.m_pulNodeHashArray[3] & PRE_NODE_WORK_BITS, 0u);
}

struct DeleteCase
{
    const char* zWhat;
    INT32 iPercent;
    UINT32 ulMainWidth;     // main group: width x 10 nodes
    UINT32 ulSmall;         // separate group: a row of this many nodes
    float flAnchorDistance; // from the small group's first node; 0: no anchor
    bool fSmallKept;
    bool fMainKept;
};

TEST_F(PathFixture, SmallUnreachableGroupsAreDeletedUnlessAnchoredAndThePercentageIsCapped)
{
    // With 1000 nodes, 10% sets the limit at 100: a group of 99 goes, one of 100 stays. In the 80%
    // case the groups have 510 and 490 nodes; a limit of 800 would take both, while the cap of 50%
    // gives 500 and takes just the smaller.
    const DeleteCase cases[] = {
        {"99 of 1000 at 10%", 10, 90, 99, 0.0f, false, true}, // 901 + 99
        {"100 of 1000 at 10%", 10, 90, 100, 0.0f, true, true},
        {"anchored within two spacings", 10, 90, 99, 999.0f, true, true},
        {"anchor two spacings away", 10, 90, 99, 1000.0f, false, true},
        {"80% acts as 50%", 80, 51, 490, 0.0f, false, true},
        {"0% deletes nothing", 0, 90, 5, 0.0f, true, true},
    };
    for (const DeleteCase& c : cases)
    {
        // The cases share one fixture, so each restarts the list and drops the anchors of the case
        // before it.
        SetUp();
        m_path.SetAnchorPoints({});
        AddRect(0, 0, c.ulMainWidth, 10);
        // Make the total exactly 1000 (with the main group's extra nodes).
        UINT32 ulExtra = 1000 - c.ulMainWidth * 10 - c.ulSmall;
        // Row 10 touches the main group's last row, so these nodes join that group and do not form
        // a third one.
        for (UINT32 i = 0; i < ulExtra && c.iPercent != 0; ++i)
            Add(i, 10, 0.0f);
        // Rows of 100 starting at z 200: 490 nodes fill four rows and 90 of a fifth. The rows
        // touch, so they are one group, far from the main one.
        for (UINT32 i = 0; i < c.ulSmall; ++i)
            Add(i % 100, 200 + i / 100, 0.0f);
        // The anchor stands straight above the middle of cell (0, 200), whose node has height 0,
        // so its height is the whole distance.
        if (c.flAnchorDistance > 0.0f)
            m_path.SetAnchorPoints({{0.5f * SPACING, c.flAnchorDistance, 200.5f * SPACING}});
        Build(c.iPercent);
        EXPECT_EQ(ValueAt(0, 200) != 0, c.fSmallKept) << c.zWhat;
        EXPECT_EQ(ValueAt(0, 0) != 0, c.fMainKept) << c.zWhat;
        const UINT32 ulDeleted = c.fSmallKept ? 0 : c.ulSmall;
        EXPECT_EQ(m_path.NodesDeleted(), ulDeleted) << c.zWhat;
        // The 1 taken off is the head node. In the first case 1001 - 1 - 99 leaves 901 nodes,
        // hence 1802 stored words.
        EXPECT_EQ(m_path.m_ulNumPathNodes, m_ulCount - 1 - ulDeleted) << c.zWhat;
        EXPECT_EQ(m_path.m_pulNodeHashArray.size(), 2u * (m_ulCount - 1 - ulDeleted)) << c.zWhat;
    }
}

TEST_F(PathFixture, ClearanceAfterADeletionStillSeesEveryFloorOfACell)
{
    // Two floors over a 5x5 area; a stray node is deleted in front of them,
    // so the kept nodes are renumbered.
    Add(50, 50, 0.0f);
    for (UINT32 x = 0; x < 5; ++x)
        for (UINT32 z = 0; z < 5; ++z)
        {
            // The upper floor comes first in each cell. After the stray node goes, cell (0, 0)
            // starts at index 1 instead of 2; a lookup with the old index would begin at the lower
            // floor and miss the upper one.
            Add(x, z, 4000.0f);
            Add(x, z, 0.0f);
        }
    // Of 51 nodes 10% is about 5, so the single stray node is deleted while each floor's group of
    // 25 stays.
    Build(10);
    EXPECT_EQ(m_path.NodesDeleted(), 1u);
    EXPECT_EQ(Byte(ValueAt(2, 2, 4000.0f)), 3u) << "upper floor";
    EXPECT_EQ(Byte(ValueAt(2, 2, 0.0f)), 3u) << "lower floor";
    EXPECT_EQ(Byte(ValueAt(1, 2, 4000.0f)), 1u);
}

TEST_F(PathFixture, AMillionNodesAreTheLimit)
{
    // A pool of its own, because SetUp has already taken one node from m_path and the count here
    // must be exact.
    PrePathing pool;
    for (UINT32 i = 0; i < 1000000; ++i)
        ASSERT_NE(pool.GetPathNode(), nullptr);
    try
    {
        pool.GetPathNode();
        FAIL() << "the one-million limit was not enforced";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "There are over one million path nodes required for this level!");
    }
}

// Builds a prop with one entry per frame; the second frame number is the same for all of them.
PathProp MakeProp(const char* zName, std::vector<std::pair<UINT16, UINT8>> frames,
                  UINT16 usSecondFrame = 0)
{
    PathProp prop;
    std::snprintf(prop.zName, sizeof(prop.zName), "%s", zName);
    for (const auto& [usFrame, ubFlags] : frames)
    {
        GDPreProp pre;
        pre.usFrame = usFrame;
        pre.ubFlags = ubFlags;
        pre.usSecondFrame = usSecondFrame;
        prop.preProps.push_back(std::move(pre));
    }
    prop.usCount = static_cast<UINT16>(prop.preProps.size());
    return prop;
}

TEST_F(PathFixture, ConditionalPathsListEachPropFrameAndItsNodesWithTerminators)
{
    AddRect(0, 0, 3, 1);
    Build();
    const UINT32 h = 1; // height index of every node
    // Conditions name props by their 1-based place in this list: door is 1, statue is 3.
    const std::vector<PathProp> props = {MakeProp("door", {{0, 0}, {5, 0}}),
                                         MakeProp("nothing here", {{0, 0}}),
                                         MakeProp("statue", {{0, PRE_PROP_STATIC}}, 9)};
    CondNodeMap conditions;
    // The grid holds cells (0, 0) to (2, 0), so the entry for (7, 7) matches no stored node and
    // must not appear in the output.
    conditions[CondNodeMapKey(0, 1)] = {{h | COND_NODE_BLOCKED, PathNodeKey(1, 0)},
                                        {h | COND_NODE_BLOCKED, PathNodeKey(7, 7)}};
    conditions[CondNodeMapKey(5, 1)] = {{h, PathNodeKey(2, 0)}};
    conditions[CondNodeMapKey(0, 2)] = {{h + 4, PathNodeKey(0, 0)}}; // no such height
    conditions[CondNodeMapKey(0, 3)] = {{h | COND_NODE_BLOCKED, PathNodeKey(0, 0)}};
    m_path.LinkCollideableProps(props, conditions);

    ASSERT_EQ(m_path.m_ulNumCondPaths, 2u);
    EXPECT_STREQ(m_path.m_pCondPaths[0].name, "door");
    EXPECT_EQ(m_path.m_pCondPaths[0].ulFirstLookup, 1u);
    EXPECT_STREQ(m_path.m_pCondPaths[1].name, "statue");
    EXPECT_EQ(m_path.m_pCondPaths[1].ulFirstLookup, 4u);
    // Entry 0 is reserved. Door has entries 1 and 2 for frames 0 and 5, then a 0; statue has 4 and
    // 5, then a 0. Each value is the start of that frame's nodes in the key and value arrays.
    EXPECT_EQ(m_path.m_pulCondLookup, (std::vector<UINT32>{0, 1, 3, 0, 5, 7, 0}));
    // Runs parallel to the lookup. The static statue is listed twice, for its frame 0 and its
    // second frame 9, each with its own copy of the node list.
    EXPECT_EQ(m_path.m_pusCondNodeFrames, (std::vector<UINT16>{0, 0, 5, 0, 0, 9, 0}));
    EXPECT_EQ(m_path.m_pulCondNodeKeys,
              (std::vector<UINT32>{0, PathNodeKey(1, 0), 0, PathNodeKey(2, 0), 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_path.m_pulCondNodeKeys.size(), 9u);
    // A node list ends at value 0, not at key 0: cell (0, 0) has key 0 itself, as entries 5 and 7
    // show, while a height index is at least 1.
    EXPECT_EQ(m_path.m_pulCondNodeValues,
              (std::vector<UINT32>{0, h | COND_NODE_BLOCKED, 0, h, 0, h | COND_NODE_BLOCKED, 0,
                                   h | COND_NODE_BLOCKED, 0}));
    EXPECT_EQ(m_path.m_ulNumCondFrames, 7u);
    EXPECT_EQ(m_path.m_ulNumCondNodes, 9u);
}

TEST_F(PathFixture, PropsThatBlockNoStoredNodeGiveNoConditionalPaths)
{
    AddRect(0, 0, 2, 1);
    Build();
    CondNodeMap conditions;
    conditions[CondNodeMapKey(0, 1)] = {{1, PathNodeKey(9, 9)}};
    m_path.LinkCollideableProps({MakeProp("door", {{0, 0}})}, conditions);
    EXPECT_EQ(m_path.m_ulNumCondPaths, 0u);
    EXPECT_EQ(m_path.m_ulNumCondFrames, 0u);
    EXPECT_EQ(m_path.m_ulNumCondNodes, 0u);
    // With nothing to store, even the reserved entry 0 is left out.
    EXPECT_TRUE(m_path.m_pulCondLookup.empty());
}

TEST_F(PathFixture, ConditionalNodeEntriesStayBelowTenThousand)
{
    // One door frame blocking n of 10,000 nodes: entry 0, n entries and the
    // frame's terminator. 9,999 entries are the most.
    AddRect(0, 0, 100, 100);
    Build();
    for (const UINT32 ulBlocked : {9997u, 9998u})
    {
        SCOPED_TRACE(ulBlocked);
        CondNodeMap conditions;
        std::vector<CondPathNode>& nodes = conditions[CondNodeMapKey(0, 1)];
        // Index i maps to column i % 100 and row i / 100, so even 9997 falls on a stored node,
        // (97, 99), and every entry counts.
        for (UINT32 i = 0; i < ulBlocked; ++i)
            nodes.push_back({1 | COND_NODE_BLOCKED, PathNodeKey(i % 100, i / 100)});
        if (ulBlocked == 9997u)
        {
            m_path.LinkCollideableProps({MakeProp("door", {{0, 0}})}, conditions);
            EXPECT_EQ(m_path.m_ulNumCondNodes, 9999u);
            continue;
        }
        try
        {
            m_path.LinkCollideableProps({MakeProp("door", {{0, 0}})}, conditions);
            FAIL() << "10,000 node entries were accepted";
        }
        catch (const BuildFatal& e)
        {
            EXPECT_STREQ(e.what(), "LinkCollideableProps: Too many conditional nodes.");
        }
    }
}

TEST_F(PathFixture, APropNumberBeyondTheListEndsTheCompile)
{
    AddRect(0, 0, 2, 1);
    Build();
    CondNodeMap conditions;
    // Prop number 2 with a list of one prop.
    conditions[CondNodeMapKey(0, 2)] = {{1, PathNodeKey(0, 0)}};
    EXPECT_THROW(m_path.LinkCollideableProps({MakeProp("door", {{0, 0}})}, conditions), BuildFatal);
}

TEST_F(PathFixture, AutomapCellsAreTheDistinctCellsOfTheNodesInAscendingOrder)
{
    // 4 x 500 = 2000: cells 0-3 share automap cell x 0, cell 4 is x 1.
    Add(4, 0, 0.0f);
    Add(0, 0, 0.0f);
    Add(3, 0, 0.0f);
    Add(0, 9, 0.0f);
    Build();
    LevelRecord level;
    m_path.CreateAutomapNodes(level);
    EXPECT_EQ(level.fAutomapCellSize, 2000.0f);
    // Cell (0, 9) starts at 9 x 500 = 4500, automap z 2; cell (4, 0) at 2000, automap x 1. Cells
    // (0, 0) and (3, 0) both give 0, so four nodes make three entries, sorted although the nodes
    // were not added in order.
    EXPECT_EQ(level.automapNodes, (std::vector<UINT32>{0, 2u << 10, 1u << 21}));
    // Creating the automap cells empties the node list, so ValueAt finds nothing afterwards.
    EXPECT_TRUE(m_path.NodeList().empty());
}

TEST(AutomapCellSizeTest, TheWideLevelsOfTheLevelTableHaveCellsOf4000)
{
    // The name is matched without its folder, extension or case, with either slash, and as a
    // whole: SwampLands is not Swamp.
    const std::pair<const char*, float> cases[] = {{"Levels\\Swamp\\Swamp", 4000.0f},
                                                   {"swamp.oct", 4000.0f},
                                                   {"data/NorthWilderness", 4000.0f},
                                                   {"Peak_VorrakCastle", 4000.0f},
                                                   {"Levels\\Belmora\\Belmora2", 2000.0f},
                                                   {"SwampLands", 2000.0f},
                                                   {"", 2000.0f}};
    for (const auto& [zName, flSize] : cases)
        EXPECT_EQ(AutomapCellSizeOfLevel(zName), flSize) << zName;
}
} // namespace
