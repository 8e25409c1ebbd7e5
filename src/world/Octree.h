#pragma once
// The spatial index of one loaded level, read from the level's octree file
// (layout in world/OctFileLayout.h). The octree begins with its root node,
// whose fields are the tree's geometry; cells are cubes of the cell size in
// the grid that starts at the root cube's minimum corner. It answers which
// collision polygons, mesh polygons and objects lie in a cell or a box.

#include <memory>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/BitArray.h"
#include "world/CellWalk.h"
#include "world/DynamicObjectMap.h"
#include "world/OctFileLayout.h"
#include "world/OctNode.h"
#include "world/OctreeNeighbours.h"
#include "world/Segment.h"
#include "world/Vector3.h"

class GameData;
class LeafFineCells;
class Pathing;
class Prop;
struct PathRequest;
class dvParticle;
class Octree;
class srNode;
class srGERD;
struct World;

// The floor height under a point (range 500); without octree or game data
// the point's own height, not found.
float GroundHeightAt(const Vector3& point, bool* pfFound);

// The current level's octree, null when the level has none.
extern Octree* gpOctree;
// Set by "/NOOCT": no level gets an octree.
extern bool gfNoOctree;
// The running prop index of PropReceivesSun.
extern INT32 giPropSunIndex;

void SetNoOctree();

// Where the 3D cursor points; (0, 0, 0) while there is none. The
// developer aids ask it for their editor point; the source is the 3D
// cursor unless a test puts another in (null: the 3D cursor again).
using CursorPositionSource = Vector3 (*)();
void SetCursorPositionSource(CursorPositionSource pfnSource);
Vector3 CursorPosition();
// The device the link runs draw on; null: the game's rendering device.
void SetLinkDevice(srGERD* pDevice);
// The level file's path with its extension replaced (or appended).
std::string LevelPathWithExtension(const char* zPath, const char* zExtension);
// The debug switch that draws the camera's cell after each visibility pass.
extern bool gfDrawCameraCell;

// One node of the stored tree with its cube, for the developer checks.
struct OctNodeBox
{
    Vector3 vMin;
    Vector3 vMax;
    INT32 iDepth;
    UINT32 ulNode;
};

// CheckOctFileCurrent results.
inline constexpr INT32 OCT_FILE_RUN_WITHOUT = -1;
inline constexpr INT32 OCT_FILE_CURRENT = 0;
inline constexpr INT32 OCT_FILE_BUILD = 1;

// -1: the level runs without octree; 0: the octree file is current; 1: it
// must be built first. A newer file version ends the game.
INT32 CheckOctFileCurrent(const char* zPath);

// Queries return at most this many ids.
inline constexpr UINT32 OCT_MAX_QUERY_IDS = 10000;

// The processed game-data section at the file position; *ppGameData stays
// null when the section was passed over, and then nothing after it is read.
bool ReadOctGameDataSection(FileHandle hFile, Octree* pOctree, GameData** ppGameData);
// The path-node section at the file position (the pairs and the
// conditional tables); true when it was read or passed over whole.
bool ReadOctPathNodeSection(FileHandle hFile, Octree* pOctree);

// What IsBoxOccupied asks of the collision world, the navigators and the
// props: does the collision polygon's triangle (with its plane normal)
// overlap the box; does the monster's navigator lie strictly inside the box
// widened by its radius; does an active prop's collision surface overlap
// the box.
bool OctPolygonTouchesBox(Octree* pOctree, UINT32 ulPolygon, const float* pflBox);
bool OctMonsterInsideBox(Octree* pOctree, UINT32 ulMonster, const float* pflBox);
bool OctPropTouchesBox(Octree* pOctree, UINT32 ulProp, const float* pflBox);

class Octree : public OctNode
{
  public:
    // With a null path an empty octree for the level compiler; with a path
    // the level's octree file. The caller tests Failed() afterwards.
    Octree(const char* zPath, GameData** ppGameData);
    ~Octree();
    Octree(const Octree&) = delete;
    Octree& operator=(const Octree&) = delete;

    bool Failed() const { return (ulFlags & OCT_FLAG_FAILED) != 0; }
    // The members from a read header (none: only the buffers every octree
    // has). False when an allocation failed.
    bool InitOctree(const OctFileHeader* pHeader);

    // Leaf number of a cell, 0 for none (and for a cell outside the grid).
    UINT32 LeafAtCell(INT32 x, INT32 y, INT32 z) const;
    OctTreeView TreeView() const;
    bool SetLevelName(const char* zName);
    // Keeps the level compiler's bits when they have a bit count.
    void SetPropSunBits(std::unique_ptr<BitArray> pBits);
    bool PropReceivesSun(INT32 i);
    void AddLoadedProp(Prop* pProp);
    void AddLoadedParticle(dvParticle* pParticle);
    void GetLevelBounds(Vector3* pMin, Vector3* pMax) const;

    // ---- the dynamic-object index ----
    void UpdateMonsterCell(INT32 iMonsterId, const Vector3& position);
    void UpdateMonsterCellV(INT32 iMonsterId, const srVector3T<float>& position);
    void UnregisterObject(INT32 iMonsterId);
    bool UpdateObjectCell(INT32 iObjectId, const Vector3& position);
    void RemoveObject(INT32 iNumber, UINT32 ulType);
    // The box is six floats: minimum x, y, z, then maximum x, y, z.
    void RegisterPropInBox(INT32 iProp, const float* pflBox);
    // Appends the numbers of one cell (null: go on with the previous walk)
    // to the current output buffer; the count of a collision polygon list.
    UINT32 GetObjectsInCell(const OctCell* pCell, UINT32 ulType);
    // The output goes to *ppBuffer, or (null there) to the octree's buffer,
    // whose address is stored into *ppBuffer. A caller's buffer holds
    // OCT_MAX_QUERY_IDS ids.
    UINT32 GetObjectsInBox(UINT32** ppBuffer, const Vector3& boxMin, const Vector3& boxMax,
                           UINT32 ulType, INT32 iExcluded);
    UINT32 GetMonstersInBox(UINT32** ppBuffer, const Vector3& boxMin, const Vector3& boxMax,
                            INT32 iExcludedMonster);
    UINT32 GetObjectsAlongMove(UINT32** ppBuffer, const Vector3& position, const Vector3& motion,
                               float flRadius, UINT32 ulType);
    bool IsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax);
    // The point's cell; null when the point lies outside the root cube.
    OctCell* CellOfPoint(const Vector3& point, OctCell* pCell) const;

    // ---- collision and visibility queries ----
    // The floor below the point + the range (the point's y clamped to the
    // top of the level first, then set to the floor when found).
    float GetFloorHeight(Vector3& point, bool* pfFound, bool fWithProps, float flRangeAbove);
    bool SnapPointToFloor(Vector3& point, bool fWithProps);
    bool SnapPointToFloorFromAbove(Vector3& point, bool fWithProps);
    // False when the level mesh (or, with props, a prop) is hit; end then
    // becomes the hit point.
    bool IsLineClear(const Vector3& start, Vector3& end, bool fWithProps);
    // 1: a collision surface or prop was hit; -1: a creature; 0: clear.
    INT32 TraceSegment(const Vector3& start, Vector3& end, bool fWithProps, INT32 iObjectMode,
                       INT32 iMoverId, bool fTestGeometry, bool fSoftEdges);
    // A monster's or the party's sphere on the segment: *piId gets the
    // monster id, 0 for the party, -1 for none.
    bool FindObjectOnSegment(const Vector3& start, Vector3& end, INT32 iExcluded, INT32* piId,
                             INT32 iMoverId, UINT32 ulClassMask, bool fSoftEdges);
    // The nearest prop hit's number + 1, else 0.
    INT32 FindPropOnSegment(const Vector3& start, Vector3& end, bool fSkip8000, bool fSkipFlagged);
    UINT32 CollectGDPolys(const OctCell& cell);
    // A finer index of the collision polygon lists (of pulGDPolys, with
    // columns over the whole cell height) for the floor search and the
    // collision polygon box query; null: the leaf lists. The level
    // compiler's path placement sets one while it places nodes. Both
    // queries then leave out only polygons that cannot touch their column
    // or box, and the box query's order follows the fine cells.
    void SetGameDataFineCells(const LeafFineCells* pFine) { m_pGDFineCells = pFine; }
    UINT32 CollectMeshPolys(const OctCell& cell);
    UINT32 AppendMeshPolys(const OctCell& cell);
    bool TestMeshPolys(Segment& seg);
    void StartCellWalk(const Vector3& start, const Vector3& end, CellWalk* pWalk) const;
    // Ascending floor polygon ids of the level mesh in the box under the
    // point, ended by 0, in the id buffer.
    const UINT32* GetFloorPolysUnder(const Vector3& point, float flHalfWidth, float flDepth);
    UINT32 FindFreeSpots(Vector3& point, float flHeading, float flSpacing, UINT32 ulCount,
                         Vector3* pOut, bool fCheckCreatures, bool fKeepHeight,
                         bool fAvoidTriggerZones, INT32 iRings, bool fNeedWalkable);
    UINT32 FindFormationSpots(const Vector3& point, float flHeading, float flSpacing,
                              UINT32 ulCount, Vector3* pOut, bool fCheckCreatures,
                              bool fKeepHeight);
    void GetGroundNormal(const Vector3& point, Vector3* pNormal);

    // ---- path requests ----
    // Plans the request's route to its target (which it may snap to the
    // floor): a straight leg, the A* search over path nodes in combat
    // movement, else the waypoint graph or a detour. True when a route was
    // planned, or when the level has no planner.
    bool FindPath(PathRequest& request, float flRadius, float flArrivalDistance);
    // The route's end (or, without a route, the target) within a step of
    // the mover; false while points remain or in direct mode.
    bool IsPathEndInReach(const PathRequest& request) const;
    // One frame along the route: 1 when its end was reached.
    INT32 FollowPath(PathRequest& q, float flRadius, float flStopDistance);
    // The straight horizontal step of a level without path planner.
    static INT32 FollowPathWithoutPlanner(PathRequest& q);
    bool PlanPatrol(PathRequest& q, float flMinRadius, float flMaxRadius);
    bool PlanRetreat(PathRequest& q, const Vector3& threat, float flDistance);
    bool MeasureWayPtRoute(const Vector3& from, const Vector3& to, float* pflLength,
                           INT32* piDoors);

    // ---- region visibility ----
    // The per-frame entry: the camera state from the world's camera, then
    // one pass.
    void UpdateVisibility();
    // The camera state a pass uses (fields of view in radians).
    void SetVisibilityCamera(const Vector3& position, const Vector3& direction,
                             const Vector3& right, const Vector3& up, float flHorizontalFov,
                             float flVerticalFov, float flViewDistance);
    // One pass: shows and hides the sub-meshes, props and particles; the
    // count of visible sub-mesh records.
    UINT32 ComputeVisibility();
    void BuildFrustum();
    void FindVisiblePreRegions();
    void FindVisibleAutoRegions();
    void FlagMeshObjects(UINT32 ulRecord);
    // The point's cell (and fractions within it); with regions, the links of
    // the camera's regions. False for a point outside the root cube.
    bool LocatePoint(const Vector3& point, OctCell* pCell, Vector3* pFractions, bool fWithRegions);
    // A 0-ended region list, or null to search every region.
    UINT32 FindCameraRegion(const Vector3& point, const UINT16* pusRegionList);
    UINT32 SubMeshAtPoint(const Vector3& point);
    UINT32 CollectMeshesInSphere(std::vector<srNode*>& out, const Vector3& point, float flRadius,
                                 bool fWithProps, bool fOnlyShown);
    // The sub-mesh record of an auto-region cell's node, 0 for none.
    UINT32 AutoRegionSubMesh(const OctCell& cell) const;

    // ---- region-to-mesh links and sample points (.rlk, .pts) ----
    // The first pre-generated region holding the point, else the key of
    // its auto-region cell (not limited to the grid).
    UINT32 RegionKeyAtPoint(const Vector3& point) const;
    UINT32 AutoRegionKeyOf(const OctCell& cell) const;
    // Every record set in pLinkedMeshes is linked to the key once.
    void StoreRegionLinks(UINT32 ulKey);
    // Looks round from the point in steps of the camera's horizontal field
    // of view and sets in pLinkedMeshes every candidate sub-mesh not yet
    // linked to the key (0: the point's region) that draws 10 pixels or
    // more. The key when any was found, else 0.
    UINT32 LinkSamplePoint(const Vector3& point, bool fFull, bool fClear, UINT32 ulKey);
    // Links the whole level from its floors (every column with full, else
    // every third column and then the stored sample points) and saves the
    // links. False when there is no camera to link with.
    bool LinkLevel(bool fFull);
    // The camera's place as a new sample point, linked from there; false
    // (nothing changed) when a stored point lies close by or there is no
    // camera to link with.
    bool AddSamplePointAtCamera();
    // Deletes the links and sample points of the region(s) at the camera,
    // counting both, then adds the camera's place anew.
    void RelinkAtCamera(UINT32* pulLinks, UINT32* pulPoints);
    srNode* LinkRecordNode(UINT32 ulRecord) const;
    void SetLinkRecordShown(UINT32 ulRecord, bool fShown, bool fFull);
    bool HasRegionLink(UINT32 ulKey, UINT16 usRecord) const;
    // The links removed.
    UINT32 RemoveRegionLinks(UINT32 ulKey);
    // The paths are the level's with the extension replaced.
    bool ReadRegionLinks(const char* zLevelPath);
    bool SaveRegionLinks(const char* zLevelPath);
    bool ReadSamplePoints(const char* zLevelPath);
    bool SaveSamplePoints(const char* zLevelPath);
    // False when a stored point lies closer than 250 (squared) to it.
    bool AddSamplePoint(const Vector3& point);
    // The auto-region cells around a coordinate on one axis.
    void AutoRegionRange(float flCoordinate, float flOrigin, INT32* piLo, INT32* piHi) const;
    // The links and points of the regions at the point: the pre-generated
    // regions holding it, else the auto regions around it.
    void RemoveLinksAt(const Vector3& point, UINT32* pulLinks, UINT32* pulPoints);
    // Writes what changed to the level's files.
    void SaveChangedLinks();
    std::vector<std::pair<UINT32, UINT16>> RegionLinksInWritingOrder() const;
    std::vector<Vector3> samplePoints;

    // ---- developer aids ----
    // False (after a message) when a region's sub-mesh lies outside it.
    bool CheckRegionMeshLinks();
    UINT32 CountBadRegionMeshLinks(const OctNodeBox& node);
    bool DrawCameraCell();
    // Null forgets the view; otherwise the collision data is shown in
    // place of the level's sub-meshes, or the level again.
    void ToggleGameDataView(World* pWorld);
    void CycleDisplays();
    void UpdatePathDisplays();
    // 0 nothing, 1 a waypoint placed or edited, 2 the waypoint file written.
    INT32 EditorWayPointKey();
    void EditorDeleteWayPoint();
    void EditorLinkSelected();
    void EditorDeleteLink();
    void EditorLinkTeleportals(const Vector3& from, const Vector3& to);
    // The 3D cursor's point (else the world camera's), at most at the top
    // of the level and on the floor below it when there is one.
    Vector3 EditorPoint();
    // A point at most at the top of the level, on the floor when found.
    Vector3 SnapEditorPoint(Vector3 p);
    srNode* m_pGameDataViewNode = nullptr; // the world's scene holds it

    Vector3 vCameraPosition{0, 0, 0};
    Vector3 vCameraDirection{0, 0, 1};
    Vector3 vCameraRight{1, 0, 0};
    Vector3 vCameraUp{0, 1, 0};
    float flHorizontalFov = 0.0f;
    float flVerticalFov = 0.0f;
    float flViewDistance = 0.0f;
    OctPlane aFrustum[6] = {};
    bool fLinksFound = false;
    bool fCameraInRegion = false;
    bool fGameDataView = false;

    // What the queries see of the level's meshes, creatures and path
    // planner; null: none.
    LevelMeshSource* pMeshSource = nullptr;
    OctreeNeighbours* pNeighbours = nullptr;
    // The last query found more ids than the id buffer holds and left the
    // rest out.
    bool fQueryTruncated = false;
    Segment m_segment;

    // ---- the tree and its lists ----
    std::vector<UINT32> pNodes; // OCT_NODE_WORDS per node (+ 2 spare nodes)
    UINT32 ulNumNodes = 0;
    std::vector<UINT32> pLeaves; // OCT_LEAF_WORDS per leaf (+ 2 spare leaves)
    UINT32 ulNumLeaves = 0;
    UINT32 ulGridX = 0, ulGridY = 0, ulGridZ = 0;
    std::vector<UINT32> pulLeafGrid; // empty: cells are found by descent
    std::vector<UINT32> pulLeafPolys;
    UINT32 ulNumLeafPolys = 0;
    std::vector<UINT32> pulPolyLookup;
    UINT32 ulNumPolyLookup = 0;
    std::vector<UINT32> pulGDPolys;
    UINT32 ulNumGDPolys = 0;
    std::vector<UINT16> pusRegionList;
    UINT32 ulNumRegionList = 0;
    std::vector<UINT16> pusTriggers;
    UINT32 ulNumTriggers = 0;
    std::vector<OctRegion> pRegions;
    std::vector<UINT32> pSubMeshes; // OCT_SUBMESH_RECORD_WORDS per record
    std::unique_ptr<BitArray> m_pAlphaBits;
    UINT32 ulNumMeshes = 0;
    UINT32 ulNumNormalMeshes = 0;
    UINT32 ulNumNormalAndSubtractive = 0;
    std::vector<UINT16> m_pusMeshParticleLookup, m_pusMeshParticles;
    UINT16 m_usMeshParticlesLen = 0;
    std::vector<UINT16> m_pusMeshPropLookup, m_pusMeshProps;
    UINT16 m_usMeshPropsLen = 0;
    UINT32 m_ulNumParticles = 0;
    UINT32 m_ulNumProps = 0;
    std::unique_ptr<BitArray> m_pPropSunBits;
    INT32 iPropSunBase = 0;
    float fNodeSpacing = 0.0f;
    float fHeadRoom = 0.0f;
    UINT32 ulNumPathNodes = 0;
    UINT32 ulSeenObjectsCount = 0;
    UINT32 ulNumVertices = 0;
    UINT16 usAutoRegionDim = 0;
    UINT32 ulAutoRegionMask = 0;
    Pathing* pPathing = nullptr; // owned; made by the load when the file has path nodes

    // ---- working members ----
    std::unique_ptr<DynamicObjectMap> pObjectMap;
    std::unique_ptr<HashTable> pRegionLinks;
    std::vector<UINT8> m_pfRegsVisited;
    std::unique_ptr<BitArray> pSeenPolys;
    std::unique_ptr<BitArray> pSeenObjects;
    std::unique_ptr<BitArray> pVisibleMeshes, pShownMeshes, pLinkedMeshes, pLastVisibleMeshes;
    std::unique_ptr<BitArray> m_apParticleSets[3];
    std::vector<dvParticle*> m_ppParticles;
    UINT16 m_usNumParticlesLoaded = 0;
    std::unique_ptr<BitArray> m_apPropSets[3];
    std::vector<Prop*> m_ppProps;
    UINT16 m_usNumPropsLoaded = 0;
    std::vector<UINT32> m_aulGDObjs;
    UINT32 ulNumGDObjs = 0;
    INT32 iLastHit = -1;
    bool fRegistering = false;
    bool fVisibilityPending = false;
    bool fLinksLoaded = false;
    bool fLinksChanged = false;
    bool fPointsChanged = false;
    std::vector<char> pszLevelName; // with its terminating zero; empty: none

  private:
    struct SpotMonster
    {
        Vector3 vPosition;
        float flClearance;
    };
    const UINT32* LeafList(const OctCell& cell, UINT32 ulSlot, const std::vector<UINT32>& pool,
                           UINT32* pulCount) const;
    bool HoldId(UINT32 ulLimit);
    UINT32 AppendMeshPolysUpTo(const OctCell& cell, UINT32 ulLimit);
    bool MeshTriangleOf(UINT32 ulId, MeshTriangle* pTriangle) const;
    std::vector<SpotMonster> MonstersNear(const Vector3& point, float flSpacing, bool fFormation);
    bool SpotIsClear(const Vector3& candidate, float flSpacing, bool fCheckCreatures,
                     bool fAvoidTriggerZones, const std::vector<SpotMonster>& monsters,
                     float flPartyClearance);
    bool CanWalkBetween(const Vector3& from, const Vector3& to);
    std::unique_ptr<BitArray> m_pSeenFloorProps;
    std::unique_ptr<GameData> m_pOwnGameData;

    bool ReadFile(const char* zPath, GameData** ppGameData);
    bool ReadSampleFile(const std::string& path);
    bool ReadTree(FileHandle hFile, UINT32 ulFileSize);
    bool ReadMeshTables(FileHandle hFile);
    void SetFailed();
    void AppendId(UINT32 ulId);
    void SelectOutput(UINT32** ppBuffer);
    void VisitCells(const OctCell& low, const OctCell& high, UINT32 ulType);
    // The collision polygons of the fine cells of the column's x and z (the
    // leaf list without a fine index there).
    UINT32 CollectGDColumnPolys(const OctCell& cell, const Vector3& column);
    void VisitGDCellsOfBox(const Vector3& boxMin, const Vector3& boxMax);
    OctCell TruncatedCell(const Vector3& point) const;
    OctCell FlooredCell(const Vector3& point) const;

    UINT32* m_pulOutput = nullptr;
    const LeafFineCells* m_pGDFineCells = nullptr;
    // The type-8/9/12/13 walk that a call with a null cell goes on with.
    UINT32 m_ulWalkKey = 0;
    INT32 m_iWalkEntry = -1;
    UINT32 m_ulWalkType = 0;
};
