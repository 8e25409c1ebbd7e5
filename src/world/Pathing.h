#pragma once
// The path-node grid of a level: square cells of one side laid over every
// walkable floor, each cell holding one node per floor height, stored in the
// level's octree file. Keys are cx + cz x 65536; a node's value packs its
// floor level, clearance or exit mask and its state bits.

#include <memory>
#include <string>
#include <vector>

#include "game/HashTable.h"
#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/Vector3.h"
#include "world/dvHeap.h"

class Path;
struct PathRequest;

inline constexpr UINT32 PN_LEVEL_MASK = 0x0000FFFF;
inline constexpr UINT32 PN_CLEARANCE_SHIFT = 16;
inline constexpr UINT32 PN_CLEARANCE_MASK = 0x00FF0000;
inline constexpr UINT32 PN_EDGE = 0x01000000;
inline constexpr UINT32 PN_CONDITIONAL_ONLY = 0x02000000;
inline constexpr UINT32 PN_TOUCHES_CONDITIONAL = 0x04000000;
inline constexpr UINT32 PN_OPENABLE = 0x08000000;
inline constexpr UINT32 PN_BLOCKED = 0x10000000;
inline constexpr UINT32 PN_NEVER_ENTERED = 0x20000000;
inline constexpr UINT32 PN_STORED_MASK = 0x0FFFFFFF;

// Bit of a mover's link mask (and of a link's flags): through doors.
inline constexpr UINT32 LINK_THROUGH_DOOR = 0x10000000;

inline constexpr UINT32 PATH_DIRECTIONS = 8;
inline constexpr UINT32 COND_PATH_NAME_SIZE = 64;
inline constexpr UINT32 COND_PATH_RECORD_SIZE = 68;

// Search node flags.
inline constexpr UINT16 SN_ON_ROUTE = 0x0002;
inline constexpr UINT16 SN_NO_SIGHT = 0x0004;
inline constexpr UINT16 SN_NOT_ATTACK_POSITION = 0x0008;
inline constexpr UINT16 SN_BLOCKED = 0x0100;
inline constexpr UINT16 SN_MOVED_ASIDE = 0x0200;
inline constexpr UINT16 SN_CLOSED = 0x0400;
inline constexpr UINT16 SN_ENTERED_BLOCKED = 0x0800;
inline constexpr UINT16 SN_CONDITIONAL = 0x1000;
inline constexpr UINT16 SN_AVOIDED = 0x2000;

// Search results (also the low four bits of the route's flags).
inline constexpr INT16 ASTAR_NO_ROUTE = 0;
inline constexpr INT16 ASTAR_REACHED = 1;
inline constexpr INT16 ASTAR_OUT_OF_REACH = 3;

// Search nodes one search may hand out.
inline constexpr UINT32 ASTAR_NODE_BUDGET = 2000;
inline constexpr UINT32 MAX_AVOID = 5;

// One cell reached by a search. Nodes are addressed by index (0 = none),
// since the pool moves when it grows.
struct SearchNode
{
    UINT16 usFlags;
    UINT16 usIndex;
    UINT16 usCellX, usCellZ;
    UINT16 usLevel;
    UINT16 usParent; // the predecessor; after the search the successor on the route
    float flG;
    float flLength;
    float flH;
    float flClearance;
    float flF;
    Vector3 vPosition;
};
static_assert(sizeof(SearchNode) == 44, "a search node is 44 bytes");

// A creature the mover stands too close to at the start of a search: nodes
// that do not lead away from it are made expensive rather than refused.
struct AvoidRecord
{
    INT32 iId; // 0 the party
    float flRadius;
    float flDistance;
    Vector3 vPosition;
};

// The open list of the searches: the heap and the item last taken from it.
struct PathOpenList
{
    std::unique_ptr<dvHeap> pHeap;
    UINT32 ulCurrent = 0;
};

// A prop that can block paths, with the start of its run in the lookup array.
struct CondPath
{
    char name[COND_PATH_NAME_SIZE];
    UINT32 ulFirstLookup;
};

inline UINT32 PathNodeKey(UINT32 cx, UINT32 cz)
{
    return cx + cz * 65536u;
}
inline UINT32 PathKeyColumn(UINT32 key)
{
    return key & 0xFFFF;
}
inline UINT32 PathKeyRow(UINT32 key)
{
    return key >> 16;
}
inline UINT32 PathNodeLevel(UINT32 value)
{
    return value & PN_LEVEL_MASK;
}

class Pathing
{
  public:
    Pathing();
    // The level compiler's generator derives from the planner and the octree
    // owns it as one.
    virtual ~Pathing();
    Pathing(const Pathing&) = delete;
    Pathing& operator=(const Pathing&) = delete;

    void Init(UINT32 ulNumPathNodes, float flCellSize, float flHeadRoom, float minX, float minY,
              float minZ, float maxX, float maxY, float maxZ, const char* pszLevelBase);

    bool ReadPathNodes(FileHandle hFile);
    bool WritePathNodes(FileHandle hFile) const;
    // The section's bytes as WritePathNodes stores them.
    std::vector<UINT8> PathNodeSectionBytes() const;

    bool FindNode(Vector3& point, bool fSnap) const;
    static void StepCellInDirection(UINT32& cx, UINT32& cz, INT32 iDirection);

    // Cell and level of a point.
    UINT32 CellColumn(float x) const;
    UINT32 CellRow(float z) const;
    UINT32 KeyOf(const Vector3& p) const { return PathNodeKey(CellColumn(p.x), CellRow(p.z)); }
    INT32 LevelOf(float y) const;
    // Centre of a cell at the floor height of a level.
    Vector3 NodePosition(UINT32 cx, UINT32 cz, UINT32 level) const;

    // Whether a creature can walk straight from one point to the other over
    // consecutive cells of one floor; with snap, `to` moves onto the floor
    // (and back to the last good cell when the walk is blocked).
    bool CanWalk(const Vector3& from, Vector3& to, bool fSnap, bool fDiagonal);

    // ---- terrain queries ----
    UINT32 GetNodeValueAt(const Vector3& p) const;
    UINT32 FindNodeNear(Vector3& p, UINT32* pCell, bool fSnap) const;
    void SnapToNodeHeight(Vector3& p) const;
    void GetGroundNormal(const Vector3& p, Vector3& normal) const;
    bool HasClearance(Vector3& p, float flRadius, bool fSnap) const;
    bool FindNodeBelow(Vector3& p, bool fAnyNode) const;
    float FreeDistance(UINT32 cx, UINT32 cz, INT32 iDirection, INT32 iLevel, float flBudget) const;
    float ClearanceBalance(const Vector3& p, const Vector3& heading, float flBudget) const;
    UINT8 OpenDirections(UINT32 cx, UINT32 cz, UINT32 ulValue) const;

    bool WallNormalFromMask(UINT8 mask, const Vector3& heading, Vector3& normal) const;
    bool WallNormalAt(const Vector3& p, const Vector3& heading, Vector3& normal) const;
    bool LastWallNormal(const Vector3& heading, Vector3& normal) const;

    // ---- searches ----
    INT16 AStar(PathRequest& request, float flRadius, float flReach);
    INT16 RetreatSearch(PathRequest& request, const Vector3& threat, float flRadius,
                        float flDistance);
    INT16 ApproachSearch(PathRequest& request, INT32 iTargetMonster, float flRadius, float flReach,
                         float flRange, float flOffsetX, float flOffsetY, float flOffsetZ,
                         INT32 iRangeCategory, float flAimHeight, float flHeadingOffset,
                         bool* pfReachable);
    bool CanAttackFrom(const Vector3& point, PathRequest& request);
    UINT32 BuildAvoidList(PathRequest& request, float flRadius);
    bool IsAvoided(INT32 iId, const float* pflRadius, const Vector3& point) const;
    // Makes the open list when the level has none yet (no waypoint file).
    void CreateOpenList(INT32 iCapacity);
    // Closes the node and takes the open list's next item (0 when empty).
    void CloseAndTakeNext(UINT32 ulNode);
    // The node of an index handed out in this search.
    SearchNode& Node(UINT32 ulIndex) { return m_pSearchNodes[ulIndex]; }
    const SearchNode& Node(UINT32 ulIndex) const { return m_pSearchNodes[ulIndex]; }

    // ---- conditional path nodes ----
    UINT32 FindConditionalByName(const char* pszName, UINT16* pusCellBox,
                                 float* pflHeightRange) const;
    void SetConditionalFrame(UINT32 ulFirstLookup, INT16 sFrame);
    UINT32 FindNodeValue(UINT32 key, UINT32 ulRunValue) const;
    void SetConditionalFlag(UINT32 ulFirstLookup, INT16 sFrame, UINT32 ulBits);

    // ---- detours ----
    bool FindDetour(Path& path);
    void SweepToward(const Vector3& from, const Vector3& to);
    bool SweepRay(const Vector3& from, const Vector3& to);
    bool SkipReachedPoint(const Vector3& position, Path& path);

    // ---- the waypoint graph ----
    bool FindWayPtPath(Path& path, UINT32 ulLinkMask);

    // Adds a node to the map (the level compiler's and the tests' way in).
    void AddNode(UINT32 key, UINT32 value);

    UINT32 m_ulNumPathNodes = 0;
    float m_flCellSize = 0;
    float m_flLevelHeight = 0;
    INT16 m_sLevelBand = 0;
    float m_flHeadRoom = 0;
    Vector3 m_vMin{0, 0, 0};
    Vector3 m_vMax{0, 0, 0};
    // Pairs as the level compiler built them: key, value, key, value ...
    std::vector<UINT32> m_pulNodeHashArray;
    HashTable m_pNodeMap;
    std::string m_pszLevelBase;
    HashTable m_pSearchMap;

    std::vector<CondPath> m_pCondPaths;
    std::vector<UINT32> m_pulCondLookup;
    std::vector<UINT16> m_pusCondNodeFrames;
    std::vector<UINT32> m_pulCondNodeKeys;
    std::vector<UINT32> m_pulCondNodeValues;
    UINT32 m_ulNumCondPaths = 0;
    UINT32 m_ulNumCondFrames = 0;
    UINT32 m_ulNumCondNodes = 0;
    UINT32 m_ulLastOpenMask = 0;
    UINT8 m_fCrossedBlocked = 0;

    PathOpenList m_pOpenList;
    UINT32 m_ulBestNode = 0;
    Vector3 m_vDetourPoint{0, 0, 0};
    UINT32 m_ulBestPriority = 0;
    UINT16 m_usDetourWayPoint = 0;
    UINT32 m_ulNumCrowd = 0;
    std::vector<UINT32> m_pulCrowdIds;
    UINT8 m_fFleeing = 0;
    UINT8 m_fApproach = 0;
    // What an attack position must see and reach.
    float m_flAttackRange = 0;
    Vector3 m_vShotOffset{0, 0, 0};
    INT32 m_iRangeCategory = 0;
    float m_flAimHeight = 0;
    INT32 m_iTargetMonster = -1; // -1 the party
    float m_flHeadingOffset = 0;
    std::vector<SearchNode> m_pSearchNodes;
    UINT32 m_ulSearchNodesUsed = 0;
    UINT32 m_ulSearchNodeCapacity = 0;
    UINT32 m_ulNumAvoid = 0;
    AvoidRecord m_Avoid[MAX_AVOID] = {};

  private:
    bool InsideBox(const Vector3& p) const;
    struct LineWalk
    {
        bool fBlocked = false;
        bool fGood = false; // an accepted node was found
        UINT32 goodKey = 0, goodValue = 0;
        INT64 h = 0; // the level the walk ended on
    };
    template <class Visit>
    LineWalk WalkLine(const Vector3& from, const Vector3& to, bool fDiagonal, Visit&& visit);
    // The first node of the cell, in chain order, that is within `band`
    // levels of the level (exclusive) and, with fUnblocked, not blocked; 0
    // when none. Node values are never 0 (levels start at 1).
    UINT32 FirstNodeInBand(UINT32 key, INT64 level, INT64 band, bool fUnblocked) const;
    bool ReadConditionalTables(FileHandle hFile);

    // The search's working parts.
    UINT32 NewSearchNode();
    UINT32 AdmitNode(UINT32 key, INT64 level, bool fMayOpen) const;
    float Priority(SearchNode& node, const Vector3& goal, float flRadius) const;
    INT32 CrowdingTest(UINT32 ulNode, float flRadius, float flReach, INT32 iTargetId);
    void GatherCrowd(const Vector3& centre, float flReach, INT32 iMoverId);
    bool PushOpen(UINT32 ulNode);
    bool HasSightOfTarget(const Vector3& from, const PathRequest& request) const;
    Vector3 ShotOrigin(const Vector3& from, const Vector3& target) const;
    bool TargetSphere(INT32 iTargetId, Vector3* pPosition, float* pflFightRadius) const;
    bool LineOverSearchedCells(const Vector3& from, UINT32 ulTarget, float flRadius) const;
    void OpenDoorsAt(UINT32 ulNode, bool fQueryOnly);
    INT16 BuildRoute(PathRequest& request, float flRadius, float flReach, INT16 sResult);
    INT16 StayAtStart(PathRequest& request, INT16 sResult);
    void TrimRouteEnd(PathRequest& request, float flRadius, float flReach);
    void RegisterDestination(PathRequest& request, const Vector3& p);
    void ReplaceNodeValue(UINT32 key, UINT32 oldValue, UINT32 newValue);
    void SetRunBlocked(UINT32 ulRunStart, bool fFrameRun);
    // The runs of a prop (start index in the key array, frame), and the
    // (key, run value) entries of one run.
    template <class Visit> void ForEachRun(UINT32 ulFirstLookup, Visit&& visit) const;
    template <class Visit> void ForEachRunNode(UINT32 ulRunStart, Visit&& visit) const;
};

// Sort a range of the keys ascending (unsigned), the values with them:
// the inclusive range [first, last] by quicksort, or [first, end) by
// insertion (which keeps equal keys in order).
void SortByKey(UINT32 values[], UINT32 keys[], UINT32 first, UINT32 last);
void SortByKeyShort(UINT16 values[], UINT32 keys[], UINT32 first, UINT32 last);
void InsertionSortByKey(UINT32 values[], UINT32 keys[], UINT32 first, UINT32 end);
void InsertionSortByKeyShort(UINT16 values[], UINT32 keys[], UINT32 first, UINT32 end);

// The level's planner, null when its file holds no path nodes.
extern Pathing* gpPathing;
