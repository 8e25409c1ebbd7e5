/*
 * Turns a linked chain of raw path nodes into the tables a path planner reads, plus a set of
 * automap cells. Nodes come from GetPathNode, and BuildPathList then links them, deletes small
 * cut-off groups, marks edges, computes clearance and stores key and flag pairs, in that order,
 * because the clearance overwrites the link bits that the earlier steps read. The steps share
 * m_nodeList and a map from cell key to the number of the cell's first node; number 0 means no
 * node. LinkCollideableProps needs the stored pairs, and CreateAutomapNodes needs the node list,
 * which it empties when done.
 */
#include "compiler/OctPrePath.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <string>

#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "screens/AutomapData.h"
#include "world/Octree.h"

namespace
{
// Greatest height difference between linked nodes, in cell sizes: with cells 10 units wide, nodes
// up to 11 units apart in height still link.
constexpr float LINK_HEIGHT_CELLS = 1.1f;
constexpr float ANCHOR_DISTANCE_CELLS = 2.0f;
// Linking looks in the first four directions, since one hit sets the bits of both nodes, direction
// k on one and k + 4 on the other.
constexpr UINT32 LINK_DIRECTIONS = 4;
// A node with a neighbour in all eight directions. Read as a number it is 255, above any clearance
// that can be given, so it also serves as "no clearance yet".
constexpr UINT32 ALL_LINKS = 0xFF;
// Column and row step of each direction. Entries k and k + 4 must stay opposites, such as {1, -1}
// at 3 and {-1, 1} at 7, because LinkNodes derives the reverse link bit from k + 4.
constexpr INT32 DIRECTION_STEP[PATH_DIRECTIONS][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                                      {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
constexpr UINT32 HEIGHT_INDEX_MASK = 0xFFFF;
constexpr UINT32 LINK_PROGRESS_STEP = 5;

// The levels of rows 24 and 27 to 34 of the level table, by file name.
constexpr const char* WIDE_AUTOMAP_LEVELS[] = {"Swamp",
                                               "Belmora_Thornmere",
                                               "Thornmere_Swamp",
                                               "SouthEastWilderness",
                                               "Rift_Peak",
                                               "NorthEastWilderness",
                                               "NorthWilderness",
                                               "Belmora_StarterDungeon",
                                               "Peak_VorrakCastle"};

// Reduces a path to its bare lower-case file name, so "Levels\Swamp.dat" gives "swamp"; a null
// path gives an empty string.
std::string LowerFileName(const char* zPath)
{
    std::string name = zPath ? zPath : "";
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // The folders are gone by now, so a dot in a folder name can't cut the result short.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Prints a "\r" progress line each time the percentage passes the last one
// shown by the step.
class Progress
{
  public:
    // A total of 0 becomes 1 so that Update can divide by it.
    Progress(UINT32 ulTotal, UINT32 ulStep) : m_ulTotal(ulTotal ? ulTotal : 1), m_ulStep(ulStep) {}
    template <typename Print> void Update(UINT32 ulDone, Print print)
    {
        // The product is formed in 64 bits because ulDone * 100 would overflow 32 bits from about
        // 43 million on. With a total of 1000 and a step of 5, the first line appears at 50 done.
        const UINT32 ulPercent = static_cast<UINT32>(UINT64(ulDone) * 100 / m_ulTotal);
        if (ulPercent >= m_ulShown + m_ulStep)
        {
            m_ulShown = ulPercent;
            print(ulPercent);
        }
    }

  private:
    UINT32 m_ulTotal;
    UINT32 m_ulStep;
    UINT32 m_ulShown = 0;
};

// The format attribute lets the compiler check the arguments against the format string.
void ScreenF(const char* zFormat, ...) __attribute__((format(printf, 1, 2)));
void ScreenF(const char* zFormat, ...)
{
    char text[BUILD_STATUS_LINE_SIZE];
    va_list args;
    va_start(args, zFormat);
    // Text longer than the buffer is cut off and still ends in a zero.
    std::vsnprintf(text, sizeof(text), zFormat, args);
    va_end(args);
    BuildScreenPrint(text);
}

UINT32 HeightIndex(UINT32 ulFlags)
{
    return ulFlags & HEIGHT_INDEX_MASK;
}
} // namespace

// Both names go through LowerFileName, so folder, extension and case don't matter, but the whole
// name must match: "Swamp2" gets the default size.
float AutomapCellSizeOfLevel(const char* zLevelName)
{
    const std::string name = LowerFileName(zLevelName);
    for (const char* zWide : WIDE_AUTOMAP_LEVELS)
    {
        if (name == LowerFileName(zWide))
            return AUTOMAP_WIDE_CELL_SIZE;
    }
    return AUTOMAP_DEFAULT_CELL_SIZE;
}

// Hands out nodes from blocks of 1000. m_ulInBlock starts at the block size, so the first call
// already allocates. Growing m_blocks moves the owning pointers and not the nodes, so pointers
// handed out earlier stay valid for as long as this object lives.
PrePathNode* PrePathing::GetPathNode()
{
    if (m_ulInBlock == PRE_NODE_BLOCK_SIZE)
    {
        if (m_blocks.size() == PRE_NODE_MAX_BLOCKS)
            BuildLog(BUILD_LOG_ERROR,
                     "There are over one million path nodes required for this level!");
        // The trailing parentheses zero the whole block, which gives callers nodes with clear
        // flags and a null pNext.
        std::unique_ptr<PrePathNode[]> pBlock(new (std::nothrow)
                                                  PrePathNode[PRE_NODE_BLOCK_SIZE]());
        if (!pBlock)
            BuildLog(BUILD_LOG_ERROR, "PrePathing::GetPathNode -- Could not allocate path nodes.");
        m_blocks.push_back(std::move(pBlock));
        m_ulInBlock = 0;
    }
    ++m_ulHandedOut;
    return &m_blocks.back()[m_ulInBlock++];
}

// Replaces the earlier anchors. DeleteUnreachableAreas keeps groups near these points, so they
// must be set before BuildPathList runs. Without a tree the points keep their own scaled height.
void PrePathing::SetAnchors(const std::vector<LevelNamedPosition>& positions, Octree* pTree)
{
    m_anchors.clear();
    for (const LevelNamedPosition& position : positions)
    {
        const LevelFloat3 p = position.Position();
        Vector3 point{p.x * LEVEL_UNITS_PER_EDITOR_UNIT, p.y * LEVEL_UNITS_PER_EDITOR_UNIT,
                      p.z * LEVEL_UNITS_PER_EDITOR_UNIT};
        if (pTree)
            pTree->SnapPointToFloor(point, false);
        m_anchors.push_back(point);
    }
}

// The steps are added as unsigned numbers, so a step of -1 from column 0 wraps and is masked to
// 0xFFFF. No separate bounds check is made; the key simply finds no node unless that cell has one.
UINT32 PrePathing::NeighbourKey(UINT32 ulKey, UINT32 ulDirection) const
{
    const UINT32 x = PathKeyColumn(ulKey) + static_cast<UINT32>(DIRECTION_STEP[ulDirection][0]);
    const UINT32 z = PathKeyRow(ulKey) + static_cast<UINT32>(DIRECTION_STEP[ulDirection][1]);
    return PathNodeKey(x & 0xFFFF, z & 0xFFFF);
}

// Looks the neighbouring cell up by key and walks its nodes from the first one. This relies on the
// nodes of a cell standing next to each other in m_nodeList and on the map holding current node
// numbers. It reads keys and heights but no link bits, so it still works once clearance has
// replaced them.
UINT32 PrePathing::FindNeighbour(const HashTable& cellMap, UINT32 ulNode, UINT32 ulDirection) const
{
    const PrePathNode& node = *m_nodeList[ulNode];
    const UINT32 ulKey = NeighbourKey(node.ulKey, ulDirection);
    const HashEntry* pEntry = cellMap.Find(ulKey);
    if (!pEntry)
        return 0;
    const UINT32 ulCount = static_cast<UINT32>(m_nodeList.size());
    const float flLimit = LINK_HEIGHT_CELLS * m_flCellSize;
    for (UINT32 n = static_cast<UINT32>(pEntry->value); n != 0 && n < ulCount; ++n)
    {
        const PrePathNode& other = *m_nodeList[n];
        // A different key marks the end of the cell's run of nodes.
        if (other.ulKey != ulKey)
            break;
        // The first node within reach wins, even if a later one is closer in height. A search back
        // from the found node can therefore end at another node of the starting cell.
        if (std::fabs(other.flHeight - node.flHeight) <= flLimit)
            return n;
    }
    return 0;
}

void PrePathing::LinkNodes(const HashTable& cellMap)
{
    const UINT32 ulCount = static_cast<UINT32>(m_nodeList.size());
    Progress progress(ulCount, LINK_PROGRESS_STEP);
    for (UINT32 j = 1; j < ulCount; ++j)
    {
        for (UINT32 k = 0; k < LINK_DIRECTIONS; ++k)
        {
            const UINT32 n = FindNeighbour(cellMap, j, k);
            if (n == 0)
                continue;
            // If node 5 finds node 9 in direction 1, node 5 gets bit 1 (0x00020000) and node 9
            // gets bit 5 (0x00200000).
            m_nodeList[j]->ulFlags |= (1u << k) << PRE_NODE_LINK_SHIFT;
            m_nodeList[n]->ulFlags |= (1u << (k + 4)) << PRE_NODE_LINK_SHIFT;
            // Counts successful searches: two nodes of one cell that find the same neighbour count
            // twice, though they set the same bit on it.
            ++m_ulLinks;
        }
        progress.Update(j, [this](UINT32 p)
                        { ScreenF("Linking:  %d%% Complete:  %d Links Found  \r", p, m_ulLinks); });
    }
}

// Measures in three dimensions from the middle of the node's cell to each anchor. With cells of
// 100 and a minimum of -500, column 3 lies at 3.5 * 100 - 500 = -150, and an anchor must be less
// than 200 away.
bool PrePathing::NearAnchor(const PrePathNode& node) const
{
    const float x =
        (static_cast<float>(PathKeyColumn(node.ulKey)) + 0.5f) * m_flCellSize + m_vMin.x;
    const float z = (static_cast<float>(PathKeyRow(node.ulKey)) + 0.5f) * m_flCellSize + m_vMin.z;
    const float flLimit = ANCHOR_DISTANCE_CELLS * m_flCellSize;
    for (const Vector3& a : m_anchors)
    {
        const float dx = a.x - x, dy = a.y - node.flHeight, dz = a.z - z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < flLimit)
            return true;
    }
    return false;
}

// Flood-fills the nodes into groups along their links and marks a group deleted unless it is large
// enough, runs into a kept group or has a node near an anchor. Afterwards the list and the map are
// rebuilt, so node numbers taken before this call are no longer valid.
void PrePathing::DeleteUnreachableAreas(HashTable& cellMap)
{
    BuildLog(BUILD_LOG_PRINT, "Deleting Unreacheable Areas.\n");
    BuildLog(BUILD_LOG_PRINT, "Deleting Nodes: \t");
    const UINT32 ulCount = static_cast<UINT32>(m_nodeList.size());
    const INT32 iPercent = std::clamp(m_iDeletePercent, 0, PATH_DELETE_PERCENT_CAP);
    // The smallest group size that is kept on size alone: 2000 entries at 10 percent give 200, so
    // a group of 199 needs another reason to stay. Percentages are held to 0 to 50.
    const UINT64 ullLimit = UINT64(ulCount) * static_cast<UINT64>(iPercent) / 100;
    // Group numbers from 1; kept groups are remembered.
    std::vector<UINT32> group(ulCount, 0);
    // Entry 0 is a filler, because group number 0 means not yet visited.
    std::vector<bool> kept(1, false);
    std::vector<UINT32> stack, members;
    Progress progress(ulCount, 1);
    // A limit of 0, from a zero percentage or a very short list, skips the search and keeps all
    // nodes; the rebuild below still runs.
    for (UINT32 start = 1; start < ulCount && ullLimit > 0; ++start)
    {
        if (group[start] != 0)
            continue;
        const UINT32 ulGroup = static_cast<UINT32>(kept.size());
        kept.push_back(false);
        bool fReachesKept = false;
        members.clear();
        // An explicit stack replaces recursion, as one group may hold a very large number of
        // nodes.
        stack.assign(1, start);
        group[start] = ulGroup;
        while (!stack.empty())
        {
            const UINT32 n = stack.back();
            stack.pop_back();
            members.push_back(n);
            const UINT32 ulLinks = PreNodeLinks(*m_nodeList[n]);
            for (UINT32 k = 0; k < PATH_DIRECTIONS; ++k)
            {
                if ((ulLinks & (1u << k)) == 0)
                    continue;
                const UINT32 m = FindNeighbour(cellMap, n, k);
                if (m == 0 || (m_nodeList[m]->ulFlags & PRE_NODE_DELETED) != 0)
                    continue;
                if (group[m] == 0)
                {
                    // Numbered when pushed and not when popped, so no node enters the stack twice.
                    group[m] = ulGroup;
                    stack.push_back(m);
                }
                else if (group[m] != ulGroup && kept[group[m]])
                {
                    fReachesKept = true;
                }
            }
        }
        bool fKeep = fReachesKept || members.size() >= ullLimit;
        // Anchors are tested last and only for groups that would otherwise go, since each test
        // walks the whole anchor list.
        for (size_t i = 0; i < members.size() && !fKeep; ++i)
            fKeep = NearAnchor(*m_nodeList[members[i]]);
        kept[ulGroup] = fKeep;
        if (!fKeep)
        {
            // Nodes are just flagged here. Removing them now would shift the node numbers that the
            // map, the group table and the running loop depend on.
            for (UINT32 n : members)
                m_nodeList[n]->ulFlags |= PRE_NODE_DELETED;
            m_ulDeleted += static_cast<UINT32>(members.size());
        }
        progress.Update(
            start, [this](UINT32 p)
            { ScreenF("Deleting:  %d%% Complete:  %d Pathnodes Deleted  \r", p, m_ulDeleted); });
    }

    // Keep the nodes not deleted, renumbered from 1; the map names each
    // cell's first kept node, as every lookup after this expects.
    cellMap.Reset();
    // Node 0 stays in front so that numbers start at 1, and the old order is kept so that the
    // nodes of a cell stay adjacent, as FindNeighbour requires.
    std::vector<PrePathNode*> keptNodes(1, m_nodeList[0]);
    for (UINT32 n = 1; n < ulCount; ++n)
    {
        PrePathNode* pNode = m_nodeList[n];
        if ((pNode->ulFlags & PRE_NODE_DELETED) != 0)
            continue;
        keptNodes.push_back(pNode);
        if (!cellMap.Find(pNode->ulKey))
            cellMap.Insert(pNode->ulKey, static_cast<HashValue>(keptNodes.size() - 1));
    }
    m_nodeList = std::move(keptNodes);
    BuildLogF(BUILD_LOG_PRINT, "Nodes Deleted: %d\n", m_ulDeleted);
    m_ulNumPathNodes = static_cast<UINT32>(m_nodeList.size());
}

// Edge nodes keep their link byte. Other nodes start at 255, take the first value under the limit
// and refuse any that isn't lower. Values run 1, 3, 5 up to 49; the next, 51, is refused, so
// clearance spreads at most 25 steps from an edge, and nodes beyond keep 255.
bool PrePathing::GiveClearance(UINT32 ulNode, UINT32 ulValue)
{
    PrePathNode& node = *m_nodeList[ulNode];
    if (ulValue >= CLEARANCE_LIMIT || (node.ulFlags & PRE_NODE_EDGE) != 0 ||
        PreNodeLinks(node) <= ulValue)
        return false;
    node.ulFlags = (node.ulFlags & ~PRE_NODE_LINK_MASK) | (ulValue << PRE_NODE_LINK_SHIFT);
    return true;
}

void PrePathing::ComputeClearance(const HashTable& cellMap)
{
    // Every edge node hands 1 to its neighbours, and each node that takes a
    // value hands it on plus 2. A node keeps the smallest value that reaches
    // it, whatever the order, so one queue from all edge nodes at once gives
    // each node its value at its first arrival; levels reach a million
    // nodes, so nothing here recurses.
    struct Arrival
    {
        UINT32 ulNode;
        UINT32 ulValue;
    };
    std::deque<Arrival> queue;
    auto handOn = [&](UINT32 ulFrom, UINT32 ulValue)
    {
        for (UINT32 k = 0; k < LINK_DIRECTIONS; ++k)
        {
            const UINT32 n = FindNeighbour(cellMap, ulFrom, k);
            if (n != 0)
                queue.push_back({n, ulValue});
        }
    };
    const UINT32 ulCount = static_cast<UINT32>(m_nodeList.size());
    Progress progress(ulCount, 1);
    for (UINT32 j = 1; j < ulCount; ++j)
    {
        if ((m_nodeList[j]->ulFlags & PRE_NODE_EDGE) != 0)
            handOn(j, 1);
        progress.Update(j, [](UINT32 p)
                        { ScreenF("Computing Pathnode Clearance:  %d%% Complete  \r", p); });
    }
    while (!queue.empty())
    {
        const Arrival a = queue.front();
        queue.pop_front();
        // A refused value goes no further, which is what lets the queue run empty.
        if (GiveClearance(a.ulNode, a.ulValue))
            handOn(a.ulNode, a.ulValue + 2);
    }
}

// On entry m_ulNumPathNodes must hold the length of the chain, node 0 included; a longer chain is
// cut there. On success it ends up as the number of stored pairs.
bool PrePathing::BuildPathList(PrePathNode* pFirst, HashTable& cellMap)
{
    m_nodeList.clear();
    try
    {
        // Reserving the full count up front keeps the allocation failure in this one place, as the
        // loop below adds no more than that many pointers.
        m_nodeList.reserve(m_ulNumPathNodes);
    }
    catch (const std::bad_alloc&)
    {
        BuildLogF(BUILD_LOG_ERROR,
                  "BuildPathList: Could not allocate path node list, length %d nodes.\n",
                  m_ulNumPathNodes);
        return false;
    }
    for (PrePathNode* p = pFirst; p && m_nodeList.size() < m_ulNumPathNodes; p = p->pNext)
        m_nodeList.push_back(p);
    if (m_nodeList.empty())
        return false;
    m_ulNumPathNodes = static_cast<UINT32>(m_nodeList.size());
    m_ulLinks = m_ulDeleted = 0;
    LinkNodes(cellMap);
    DeleteUnreachableAreas(cellMap);
    // Clears the temporary top four bits, among them the deleted mark; the edge flag lies outside
    // them.
    for (PrePathNode* p : m_nodeList)
        p->ulFlags &= ~PRE_NODE_WORK_BITS;
    for (size_t n = 1; n < m_nodeList.size(); ++n)
    {
        // Edges must be marked while the byte still holds links, because ComputeClearance then
        // replaces it in nodes without the edge flag.
        if (PreNodeLinks(*m_nodeList[n]) != ALL_LINKS)
            m_nodeList[n]->ulFlags |= PRE_NODE_EDGE;
    }
    ComputeClearance(cellMap);
    CreatePathNodeArray();
    return true;
}

// Stores a key and a flag word for each node after node 0, so a list of 3 entries gives 4 values
// and a node count of 2. The list must hold at least node 0.
void PrePathing::CreatePathNodeArray()
{
    m_pulNodeHashArray.clear();
    m_pulNodeHashArray.reserve(m_nodeList.size() * 2);
    m_ulEdges = 0;
    for (size_t n = 1; n < m_nodeList.size(); ++n)
    {
        const PrePathNode& node = *m_nodeList[n];
        m_pulNodeHashArray.push_back(node.ulKey);
        m_pulNodeHashArray.push_back(node.ulFlags & ~PRE_NODE_WORK_BITS);
        if ((node.ulFlags & PRE_NODE_EDGE) != 0)
            ++m_ulEdges;
    }
    const UINT32 ulCount = static_cast<UINT32>(m_nodeList.size());
    BuildLogF(BUILD_LOG_PRINT, "  %d Total Pathnodes, %d of which are Edge Nodes.\n", ulCount,
              m_ulEdges + 1);
    BuildLogF(BUILD_LOG_PRINT, "Total memory taken by Path Nodes: %dk.\n",
              static_cast<INT32>(UINT64(ulCount) * 8 / 1024));
    // The planner reads as many pairs as its node count says: node 0 has
    // none.
    m_ulNumPathNodes = ulCount - 1;
}

namespace
{
// The conditional tables as they grow; entry 0 of each stays empty.
struct CondTables
{
    std::vector<CondPath> paths;
    std::vector<UINT32> lookup{0};
    std::vector<UINT16> frames{0};
    std::vector<UINT32> keys{0};
    std::vector<UINT32> values{0};

    void AddFrame(UINT32 ulFirstNode, UINT16 usFrame)
    {
        // Fewer than the limit of each, entry 0 included.
        if (lookup.size() + 1 >= COND_ENTRY_LIMIT)
            BuildLog(BUILD_LOG_ERROR, "LinkCollideableProps: Too many conditional frames.");
        lookup.push_back(ulFirstNode);
        frames.push_back(usFrame);
    }
    void AddNode(UINT32 ulKey, UINT32 ulValue)
    {
        if (keys.size() + 1 >= COND_ENTRY_LIMIT)
            BuildLog(BUILD_LOG_ERROR, "LinkCollideableProps: Too many conditional nodes.");
        keys.push_back(ulKey);
        values.push_back(ulValue);
    }
};
} // namespace

// Builds the conditional tables from the nodes that props cover at certain frames. It checks them
// against the stored pairs, so CreatePathNodeArray must have run first.
void PrePathing::LinkCollideableProps(const std::vector<PathProp>& props,
                                      const CondNodeMap& conditions)
{
    // A multimap, because a cell can have nodes at several heights under one key.
    std::multimap<UINT32, UINT32> nodesByKey;
    for (size_t i = 0; i + 1 < m_pulNodeHashArray.size(); i += 2)
        nodesByKey.emplace(m_pulNodeHashArray[i], m_pulNodeHashArray[i + 1]);
    // Drops conditions whose node is not among the stored pairs, such as one that was deleted. Key
    // and height index must both match; the other flag bits may differ.
    auto exists = [&nodesByKey](const CondPathNode& c)
    {
        auto [first, last] = nodesByKey.equal_range(c.ulKey);
        for (auto it = first; it != last; ++it)
        {
            if (HeightIndex(it->second) == HeightIndex(c.ulHeightIndex))
                return true;
        }
        return false;
    };
    for (const auto& [ulMapKey, nodes] : conditions)
    {
        // The low 16 bits of a map key are the prop's number, counted from 1.
        if ((ulMapKey & 0xFFFF) == 0 || (ulMapKey & 0xFFFF) > props.size())
            BuildLog(BUILD_LOG_ERROR, "LinkCollideableProps: Invalid count for collideable props.");
    }

    CondTables t;
    for (size_t i = 0; i < props.size(); ++i)
    {
        const PathProp& prop = props[i];
        bool fHasRecord = false;
        UINT32 ulFramesOfProp = 0;
        size_t firstNodeOfLastFrame = 0;
        for (const GDPreProp& pre : prop.preProps)
        {
            auto it = conditions.find(CondNodeMapKey(pre.usFrame, static_cast<UINT32>(i + 1)));
            if (it == conditions.end())
                continue;
            bool fFrameStarted = false;
            for (const CondPathNode& c : it->second)
            {
                if (!exists(c))
                    continue;
                // The path record is made at the first node that still exists, so a prop without
                // any leaves no record and no end marker.
                if (!fHasRecord)
                {
                    CondPath path{};
                    // The record starts zeroed and the copy stops one byte short, so a long name
                    // still ends in a zero.
                    std::memcpy(path.name, prop.zName, COND_PATH_NAME_SIZE - 1);
                    path.ulFirstLookup = static_cast<UINT32>(t.lookup.size());
                    t.paths.push_back(path);
                    fHasRecord = true;
                }
                if (!fFrameStarted)
                {
                    firstNodeOfLastFrame = t.keys.size();
                    t.AddFrame(static_cast<UINT32>(t.keys.size()), pre.usFrame);
                    fFrameStarted = true;
                    ++ulFramesOfProp;
                }
                t.AddNode(c.ulKey, c.ulHeightIndex);
            }
            // Ends this frame's run of nodes.
            if (fFrameStarted)
                t.AddNode(0, 0);
        }
        if (!fHasRecord)
            continue;
        // A prop that never moves blocks the same nodes at its last frame.
        if (prop.preProps.size() == 1 && (prop.preProps[0].ubFlags & PRE_PROP_STATIC) != 0 &&
            ulFramesOfProp == 1)
        {
            // The end is taken before the copy adds entries, and the range includes the zero pair
            // that closes the run. With nodes at 1 to 3 and the zero pair at 4, end is 5, and
            // entries 1 to 4 are repeated at 5 to 8, end marker included.
            const size_t end = t.keys.size();
            t.AddFrame(static_cast<UINT32>(end), prop.preProps[0].usSecondFrame);
            for (size_t n = firstNodeOfLastFrame; n < end; ++n)
                t.AddNode(t.keys[n], t.values[n]);
        }
        // Ends the prop's run of frames. In the example above, lookup now reads 0, 1, 5, 0.
        t.AddFrame(0, 0);
    }

    if (t.lookup.size() < 2 || t.keys.size() < 2 || t.paths.empty())
    {
        // Counts and arrays are cleared together so that nothing from an earlier call remains.
        m_ulNumCondPaths = m_ulNumCondFrames = m_ulNumCondNodes = 0;
        m_pCondPaths.clear();
        m_pulCondLookup.clear();
        m_pusCondNodeFrames.clear();
        m_pulCondNodeKeys.clear();
        m_pulCondNodeValues.clear();
        return;
    }
    m_ulNumCondPaths = static_cast<UINT32>(t.paths.size());
    // The frame and node counts include the empty entry 0; the path count has no such entry.
    m_ulNumCondFrames = static_cast<UINT32>(t.lookup.size());
    m_ulNumCondNodes = static_cast<UINT32>(t.keys.size());
    m_pCondPaths = std::move(t.paths);
    m_pulCondLookup = std::move(t.lookup);
    m_pusCondNodeFrames = std::move(t.frames);
    m_pulCondNodeKeys = std::move(t.keys);
    m_pulCondNodeValues = std::move(t.values);
}

// Reduces the path nodes to the distinct automap cells they fall in. Call it after BuildPathList;
// with an empty node list the level gets no cells.
void PrePathing::CreateAutomapNodes(LevelRecord& level)
{
    const float flCellSize = AutomapCellSizeOfLevel(m_pszLevelBase.c_str());
    // Stored with the level because the cell keys below are computed for this size and can't be
    // read with another.
    level.fAutomapCellSize = flCellSize;
    std::set<UINT32> seen;
    std::vector<UINT32> cells;
    const UINT32 ulCount = static_cast<UINT32>(m_nodeList.size());
    Progress progress(ulCount, 1);
    for (UINT32 n = 1; n < ulCount; ++n)
    {
        const PrePathNode& node = *m_nodeList[n];
        // Rebuilt from the key and height index without adding m_vMin, so the position is relative
        // to the level's minimum corner.
        const Vector3 position{static_cast<float>(PathKeyColumn(node.ulKey)) * m_flCellSize,
                               static_cast<float>(HeightIndex(node.ulFlags)) * m_flLevelHeight,
                               static_cast<float>(PathKeyRow(node.ulKey)) * m_flCellSize};
        const UINT32 ulCell = AutomapCellKeyForSize(position, flCellSize);
        // The set's insert reports whether the cell is new, so many path nodes in one automap cell
        // add it once.
        if (seen.insert(ulCell).second)
            cells.push_back(ulCell);
        progress.Update(n,
                        [&cells](UINT32 p)
                        {
                            ScreenF("Creating Automap Nodes:  %d%% Complete:  %d Nodes created  \r",
                                    p, static_cast<INT32>(cells.size()));
                        });
    }
    BuildLogF(BUILD_LOG_PRINT,
              "Creating Automap Nodes:  100%% Complete:  %d Automap Nodes created  \n",
              static_cast<INT32>(cells.size()));
    BuildLogF(BUILD_LOG_PRINT, "  %d Total Automap Nodes.\n", static_cast<INT32>(cells.size()));
    std::sort(cells.begin(), cells.end());
    level.automapNodes = std::move(cells);
    // Frees the list of pointers; the nodes themselves stay in m_blocks.
    m_nodeList.clear();
    m_nodeList.shrink_to_fit();
}
