#pragma once
// The path-node grid of a level: square cells of one side laid over every
// walkable floor, each cell holding one node per floor height, stored in the
// level's octree file. Keys are cx + cz x 65536; a node's value packs its
// floor level, clearance or exit mask and its state bits.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/HashTable.h"
#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/BitArray.h"
#include "world/Vector3.h"
#include "world/dvHeap.h"

class Path;
struct PathRequest;
class dvModelInstance;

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

// ---- the waypoint graph ----
// Waypoint flags.
inline constexpr UINT16 WP_TELEPORTAL = 0x0002;
inline constexpr UINT16 WP_HIDING_PLACE = 0x0004;
inline constexpr UINT16 WP_OPEN = 0x0010;
inline constexpr UINT16 WP_CLOSED = 0x0020;
inline constexpr UINT16 WP_CONDITIONAL = 0x0040;
inline constexpr UINT16 WP_RADIUS_MASK = 0xF000;
inline constexpr UINT16 WP_RADIUS_SHIFT = 12;
// A radius class of 0 in a file reads as this one.
inline constexpr UINT16 WP_DEFAULT_RADIUS_CLASS = 2;
inline constexpr float WP_RADIUS_STEP = 500.0f;

// Link flags; a mover's link mask has the same layout.
inline constexpr UINT32 LINK_GROUPS = 0x0000FFFF;
inline constexpr UINT32 LINK_MOVEMENT_KINDS = 0x00070000;
inline constexpr UINT32 LINK_SIZES = 0x00380000;
inline constexpr UINT32 LINK_LARGE = 0x00400000;
inline constexpr UINT32 LINK_HUGE = 0x00800000;
inline constexpr UINT32 LINK_TELEPORTAL = 0x01000000;
inline constexpr UINT32 LINK_NO_COLLIDE = 0x02000000;
inline constexpr UINT32 LINK_CONDITIONAL = 0x20000000;
inline constexpr UINT32 LINK_BLOCKED = 0x80000000;
// What the editor gives a new link: every group, kind and size up to medium.
inline constexpr UINT32 LINK_EDITOR_DEFAULT = 0x003FFFFF;

// The waypoint editor's link modes.
inline constexpr UINT16 WP_LINK_AUTO = 1;
inline constexpr UINT16 WP_LINK_TO_LAST = 2;
inline constexpr UINT16 WP_LINK_MANUAL = 4;
// Directions of the link dialogs: bit 0 the first (outward) link, bit 1 the
// second (inward); bit 2 the directions cannot be changed.
inline constexpr UINT32 WP_DIR_OUTWARD = 1;
inline constexpr UINT32 WP_DIR_INWARD = 2;
inline constexpr UINT32 WP_DIR_BOTH = 3;
inline constexpr UINT32 WP_DIR_FIXED = 4;

// One waypoint; number 0 is reserved, so a number of 0 means none.
struct WayPoint
{
    UINT16 usFlags;
    UINT16 usNumber; // its own number; 0 for a deleted record
    Vector3 vPosition;
    UINT16 usPredecessor; // search back-link
    UINT32 ulLastVisit;   // frame-step timer's accumulated fraction when last passed
    float flEstimate;
    float flCost;
    float flKey;
    UINT16 usFirstLink; // 0 for none
};
static_assert(sizeof(WayPoint) == 40, "a waypoint record is 40 bytes");

// One one-way link; number 0 is reserved.
struct WayPtLink
{
    UINT32 ulFlags;
    UINT16 usFrom;
    UINT16 usTo;
    float flCost;  // straight distance; 0 for a teleportal
    UINT16 usNext; // next link leaving the same waypoint, 0 at the end
};

inline constexpr UINT32 WPT_WRITTEN_VERSION = 2;
inline constexpr UINT32 WPT_HEADER_SIZE = 16;
inline constexpr UINT32 WPT_WAYPOINT_RECORD_SIZE = 16;
inline constexpr UINT32 WPT_LINK_RECORD_SIZE = 14;
inline constexpr UINT32 WPT_V1_LINK_RECORD_SIZE = 12;
// Waypoint and link numbers are 16-bit.
inline constexpr UINT32 WPT_MAX_RECORDS = 65535;

// Whether a link may be used by a mover with the mask (closed targets and
// blocked links included).
bool LinkAdmits(const WayPtLink& link, UINT32 ulMask, const WayPoint& target);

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
    // A prop's change of frame as the prop code hands it on: the nodes
    // follow the frame (-1: the prop is inactive); then the conditional
    // waypoints inside the prop's cell box {min x, max x, min z, max z} and
    // the conditional links whose ends span it are checked again; then, for
    // a door (bits not 0), its door bits go to the frame's nodes.
    void SetConditionalPropFrame(UINT32 ulFirstLookup, const UINT16* pusCellBox, INT16 sFrame,
                                 UINT32 ulDoorBits);

    // ---- detours ----
    bool FindDetour(Path& path);
    void SweepToward(const Vector3& from, const Vector3& to);
    bool SweepRay(const Vector3& from, const Vector3& to);
    bool SkipReachedPoint(const Vector3& position, Path& path);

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

    // ---- following a route, one frame at a time ----
    bool FollowPathRealTime(PathRequest& request, float flRadius, float flStopDistance);
    bool FollowPathCombat(PathRequest& request, float flRadius, float flStopDistance);
    bool ResumePatrolRoute(PathRequest& request);
    // Plans the mover onto the leader's route from the leader's next
    // waypoint on and appends the rest of that route.
    bool JoinLeaderRoute(PathRequest& request, const Path& leader);

    // ---- the waypoint graph ----
    // The level's "<base>.WPT"; false (and no waypoints) when it is missing
    // or unsound, with a line to the debug output for an unsound one.
    bool ReadWayPoints();
    // The file's bytes, as ReadWayPoints takes them; pzError names what is
    // wrong with an unsound file (null for an empty one).
    bool LoadWayPointBytes(const UINT8* pBytes, size_t size, const char** pzError);
    // Compacts and writes the set as version 2 when it was loaded (or with
    // force), and only when the file would change.
    bool WriteWayPoints(bool fForce);
    void CompactWayPoints();
    // The file as WriteWayPoints stores it (the set compacted first); empty
    // when no waypoint remains.
    std::vector<UINT8> WayPointFileBytes();

    UINT16 FindNearestWayPoint(const Vector3& p, bool fAllowDetour);
    bool FindWayPtPath(Path& route, UINT32 ulMask);
    UINT16 SearchWayPts(Path& route, UINT32 ulMask);
    void PropagateImprovement(UINT16 usWayPt, float flAmount);
    bool WayPointRetreatSearch(Path& route, UINT32 ulMask, const Vector3& threat, float flDistance);
    UINT16 RetreatFrom(UINT16 usWayPt);
    bool FindPatrolRoute(Path& route, UINT32 ulMask, Vector3& centre, float flMin,
                         const Vector3& unused, float flMax);
    UINT16 RecursePatrolLinks(UINT16 usWayPt);
    bool MeasureWayPtRoute(const Vector3& from, const Vector3& to, float* pflLength,
                           INT32* piDoors);
    bool IsClosedDoorOnLeg(const Path& route);
    INT32 CheckNextLink(PathRequest& request);
    void OpenDoorsOnRoute(PathRequest& request, bool fOnRoute);
    void CheckConditionalWayPtStatus(UINT32 ulCount, const UINT16* pusWayPts);
    void CheckConditionalLinkStatus(UINT32 ulCount, const UINT16* pusLinks);
    // Offers every conditional waypoint (number, cell x, cell z) and link
    // (number, cells of both ends) to a game-data prop.
    void RegisterConditionalWayPts(const std::function<void(UINT16, UINT32, UINT32)>& offer) const;
    void RegisterConditionalLinks(
        const std::function<void(UINT16, UINT32, UINT32, UINT32, UINT32)>& offer) const;
    // The link from one waypoint to another, 0 for none.
    UINT16 FindLink(UINT16 usFrom, UINT16 usTo) const;
    // Half-width of the corridor at a waypoint (0 for a number outside the set).
    float WayPointHalfWidth(UINT16 usWayPt) const;
    // Adds a waypoint and a link (the editor's and the tests' way in); 0 when full.
    UINT16 AddWayPoint(const Vector3& position, UINT16 usFlags);
    UINT16 AddWayPtLink(UINT16 usFrom, UINT16 usTo, UINT32 ulFlags);

    UINT32 m_ulNumWayPoints = 0;
    UINT32 m_ulNumWayPtLinks = 0;
    UINT32 m_ulWayPtReserved = 0;
    UINT32 m_ulDeletedWayPts = 0;
    UINT32 m_ulDeletedLinks = 0;
    std::vector<WayPoint> m_pWayPoints;
    std::vector<WayPtLink> m_pWayPtLinks;
    BitArray m_ReachedSet{100};
    BitArray m_ClosedSet{100};
    BitArray m_GatheredSet{100};
    std::vector<UINT16> m_pusRouteBuffer;
    UINT8 m_fWayPtsLoaded = 0;
    UINT8 m_fWayPtLoadFailed = 0; // the level's file was there but unsound
    float m_flCostLimit = 1e10f;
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

    // ---- developer displays of the path data ----
    // off -> waypoints -> path nodes -> off, reported in the message box.
    void CycleDisplays();
    // The per-frame step of the displays around a point.
    void UpdatePathDisplays(const Vector3& position, const Vector3& viewDirection);
    void FloodFromPoint(float x, float y, float z, bool fDisplay);
    void BuildFloodMesh();
    dvModelInstance* UpdateWayPointMesh();
    // The beacon colour (red, green, blue of 0 or 1) of a waypoint.
    void WayPointColour(UINT16 usWayPt, Vector3& colour) const;
    // Forgets the cell of the last flood, so that the next one runs.
    static void ForgetFloodCell();

    dvModelInstance* m_pPathModelInstance = nullptr; // one reference held
    UINT8 m_fWayPointDisplay = 0;
    UINT8 m_fPathNodeDisplay = 0;

    // ---- the waypoint editor ----
    // The commands; each leaves the set flagged loaded, so that it is written.
    void PlaceWayPoint(const Vector3& p);
    // A waypoint of the editor at the point, with the default flags; 0 when
    // the set is full.
    UINT16 AddEditorWayPoint(const Vector3& p);
    void AutoLinkWayPoint(UINT16 usWayPt, UINT32 ulMode);
    bool IsRedundantLink(UINT16 usFrom, UINT16 usTo) const;
    void DeleteWayPointNear(const Vector3& p);
    void DeleteLinkBetweenSelected();
    void DeleteLink(UINT16 usLink);
    bool SelectWayPoints(const Vector3& eye, const Vector3& direction);
    void EditLinkBetweenSelected();
    // Appends the link to from's list (or sets the flags of the one there);
    // the link's number, 0 when refused.
    UINT16 AddLink(UINT16 usFrom, UINT16 usTo, UINT32 ulFlags);
    bool SetLinkFlags(UINT16 usFrom, UINT16 usTo, UINT32 ulFlags);
    void LinkTeleportals(const Vector3& a, const Vector3& b);
    bool ConfirmWriteWayPoints();
    UINT16 GatherWalkableWayPts(const Vector3& p);
    // The dialogs.
    bool EditWayPointFlags(UINT16& usFlags, bool fExisting);
    UINT32 EditLinkFlags(const char* zTitle, UINT32& ulFirst, UINT32& ulSecond, UINT32 ulMode);
    bool ConfirmDeleteWayPoint();
    UINT32 AskDeleteDirections(UINT32 ulAvailable);

    UINT16 SelectedWayPoint() const { return m_usDetourWayPoint; }
    UINT16 m_usLinkMode = WP_LINK_MANUAL;
    UINT16 m_usTargetWayPt = 0;
    UINT8 m_fTargetReachable = 0;
    UINT16 m_usLastPlaced = 0;
    UINT32 m_ulChosenLinkFlags = 0;
    bool m_fLinkFlagsChosen = false;

  private:
    // Whether a link between the two waypoints is conditional: either end is,
    // or the straight walk crosses a blocked or conditional node.
    bool LinkIsConditional(UINT16 usFrom, UINT16 usTo);
    void MarkEdited();
    void WriteFigure(INT32 iFigure, const Vector3& at, float flScaleXZ, float flScaleY,
                     const Vector3& colour);
    void WriteBar(INT32 iBar, UINT16 usFrom, UINT16 usTo);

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

    // The waypoint searches' working state.
    void ResetWayPtSearch();
    void SizeWayPtArrays(UINT32 ulWayPtCapacity, UINT32 ulLinkCapacity);
    void RecomputeConditionals();
    void RegisterWayPoint(UINT16 usWayPt) const;
    void UnregisterWayPoint(UINT16 usWayPt) const;
    // Builds the chain of predecessors from the waypoint into the route's
    // points from point 1 on; the chain's length.
    UINT32 ChainIntoRoute(Path& route, UINT16 usLast, const char* zCycleMessage);
    UINT32 m_ulRunningMask = 0;
    float m_flRetreatDistance = 0;
    float m_flFarDistance = 0;
    float m_flPatrolMin = 0;
    float m_flPatrolMax = 0;
    float m_flPatrolLength = 0;
    Vector3 m_vThreat{0, 0, 0};
    Vector3 m_vPatrolCentre{0, 0, 0};
    float m_flBestDistance = 0;
    UINT16 m_usBestWayPt = 0;
    UINT32 m_ulLeastVisitStamp = 0;
    UINT16 m_usLeastVisited = 0;
    // Set when a depth-first step met more candidates than its list holds.
    UINT8 m_fCandidatesFull = 0;
    // The search's working parts.
    UINT32 NewSearchNode();
    UINT32 AdmitNode(UINT32 key, INT64 level, bool fMayOpen) const;
    float Priority(SearchNode& node, const Vector3& goal, float flRadius) const;
    // The priority from the node's stored distance to the goal.
    float PriorityFromH(SearchNode& node, float flRadius) const;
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
