#pragma once
// Path node generation: turns the nodes that the path stage drops onto the
// level's floors into the path planner's data. Links neighbouring nodes,
// deletes small unreachable groups, flags edge nodes and computes clearance,
// builds the stored node pairs and the conditional paths through props, and
// derives the automap cells of the processed level.

#include <memory>
#include <vector>

#include "compiler/PathProps.h"
#include "game/HashTable.h"
#include "platform/Types.h"
#include "world/Pathing.h"
#include "world/Vector3.h"

class Octree;
struct LevelNamedPosition;
struct LevelRecord;

// PrePathNode flag bits (bits 0 to 15 the height index, 16 to 23 the link
// byte or the clearance).
inline constexpr UINT32 PRE_NODE_LINK_SHIFT = 16;
inline constexpr UINT32 PRE_NODE_LINK_MASK = 0x00FF0000;
inline constexpr UINT32 PRE_NODE_EDGE = 0x01000000;
inline constexpr UINT32 PRE_NODE_CONDITIONAL = 0x04000000;
inline constexpr UINT32 PRE_NODE_FIRST_OF_CELL = 0x10000000;
inline constexpr UINT32 PRE_NODE_DELETED = 0x40000000;
inline constexpr UINT32 PRE_NODE_WORK_BITS = 0xF0000000;

inline constexpr UINT32 PRE_NODE_BLOCK_SIZE = 1000;
inline constexpr UINT32 PRE_NODE_MAX_BLOCKS = 1000;
inline constexpr INT32 PATH_DELETE_PERCENT_CAP = 50;
inline constexpr UINT32 CLEARANCE_LIMIT = 50;
inline constexpr UINT32 COND_ENTRY_LIMIT = 10000;

struct PrePathNode
{
    UINT32 ulFlags;
    UINT32 ulKey;
    float flHeight;
    PrePathNode* pNext;
};

inline UINT32 PreNodeLinks(const PrePathNode& node)
{
    return (node.ulFlags & PRE_NODE_LINK_MASK) >> PRE_NODE_LINK_SHIFT;
}

// The automap cell size of the level built from this path: wide for the
// levels of rows 24 and 27 to 34 of the level table.
float AutomapCellSizeOfLevel(const char* zLevelName);

class PrePathing : public Pathing
{
  public:
    PrePathing() = default;
    ~PrePathing() override = default;

    // The next zeroed node of the pool.
    PrePathNode* GetPathNode();
    UINT32 NodesHandedOut() const { return m_ulHandedOut; }

    // The named positions (editor units), scaled and snapped down onto the
    // tree's floors (when a tree is given).
    void SetAnchors(const std::vector<LevelNamedPosition>& positions, Octree* pTree);
    void SetAnchorPoints(std::vector<Vector3> points) { m_anchors = std::move(points); }
    const std::vector<Vector3>& Anchors() const { return m_anchors; }
    void SetDeletePercent(INT32 iPercent) { m_iDeletePercent = iPercent; }

    // The creation chain from its first node (node 0, unused) and the map of
    // each cell's first node. False when the node list cannot be had.
    bool BuildPathList(PrePathNode* pFirst, HashTable& cellMap);
    void CreatePathNodeArray();
    void LinkCollideableProps(const std::vector<PathProp>& props, const CondNodeMap& conditions);
    // Fills the level's automap cells (and its cell size) and frees the
    // node list.
    void CreateAutomapNodes(LevelRecord& level);

    // The node list (node 0 first) while it lives, for tests.
    const std::vector<PrePathNode*>& NodeList() const { return m_nodeList; }
    UINT32 LinksFound() const { return m_ulLinks; }
    UINT32 NodesDeleted() const { return m_ulDeleted; }
    UINT32 EdgeNodes() const { return m_ulEdges; }

  private:
    UINT32 NeighbourKey(UINT32 ulKey, UINT32 ulDirection) const;
    // The node number of the first node of the neighbouring cell within
    // linking height of the node; 0 when none.
    UINT32 FindNeighbour(const HashTable& cellMap, UINT32 ulNode, UINT32 ulDirection) const;
    void LinkNodes(const HashTable& cellMap);
    void DeleteUnreachableAreas(HashTable& cellMap);
    bool NearAnchor(const PrePathNode& node) const;
    void ComputeClearance(const HashTable& cellMap);
    // Stores the value as the node's clearance when it lowers it; false
    // when the node keeps its own.
    bool GiveClearance(UINT32 ulNode, UINT32 ulValue);
    float NodeQuantum() const;

    std::vector<std::unique_ptr<PrePathNode[]>> m_blocks;
    UINT32 m_ulInBlock = PRE_NODE_BLOCK_SIZE;
    UINT32 m_ulHandedOut = 0;
    std::vector<PrePathNode*> m_nodeList;
    std::vector<Vector3> m_anchors;
    INT32 m_iDeletePercent = 0;
    UINT32 m_ulLinks = 0;
    UINT32 m_ulDeleted = 0;
    UINT32 m_ulEdges = 0;
};
