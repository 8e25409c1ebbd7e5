#pragma once
// What the game state and the rendering layer ask of the world geometry:
// the party camera and navigator and the statistics of the collision world.

#include "platform/Types.h"
#include "services/Vector3.h"

class Octree;
class GameData;
class Navigator;
class PathAI;
class Prop;
class dvParticle;

// The navigator state inside a saved monster entry: one byte, 1 when the
// navigator patrols without a leader, and only after a 1 the patrol's
// minimum and maximum radius, its centre and the route's end point, eight
// little-endian f32. The navigator writes it; the saved-game reader steps
// over it by this size.
inline constexpr UINT32 NAV_PATROL_VALUES_SIZE = 8 * 4;

class WorldServices
{
  public:
    virtual ~WorldServices() = default;

    // The party camera's position: three floats, the second the height.
    virtual void GetGDCameraPosition(float* pPosition) = 0;
    // The field-of-view wobble of the world camera is running.
    virtual bool IsWobbleActive() = 0;
    // The statistics value shown as "DR", and whether distances show metric.
    virtual INT32 StatisticsDR() = 0;
    virtual bool IsMetricDisplay() = 0;

    // Octree::GetFloorHeight: the floor below the point, searched from its
    // height plus the range; writes the height into pPoint[1] and returns it.
    // With fNoteProp the octree keeps the collidable prop under that floor.
    virtual float GetFloorHeight(float* pPoint, bool* pfFound, bool fNoteProp, float flRange) = 0;
    // The prop the last noting floor search kept (-1 none).
    virtual INT32 GetFloorPropIndex() = 0;
    // A level octree is loaded.
    virtual bool IsOctreeLoaded() = 0;
    // Octree::IsLineClear: the segment hits no level mesh polygon.
    virtual bool IsLineClear(const float* pStart, const float* pEnd, bool fFlag) = 0;
    // Octree::TraceSegment: 0 when clear, else the end is stopped at the first
    // geometry, prop or object hit.
    virtual INT32 TraceSegment(const float* pStart, float* pEnd, UINT32 uiFlags) = 0;
    virtual void StopPartyVelocity() = 0;
    // The flags word of the party's current collision region.
    virtual UINT32 GroundRegionFlags() = 0;
    virtual bool PartyIsMoving() = 0;
    virtual bool MovementFlag10() = 0;
    // Whether the party's movement state allows saving (no movement record,
    // its flag 0x10 set, or the blocking switch off).
    virtual bool IsMovementFree() = 0;
    virtual bool MovementFlag100() = 0;
    virtual bool DidPartyMoveLastUpdate() = 0;
    virtual void SetAllNavigatorsFrozen(bool fFrozen) = 0;
    virtual float GetGDCameraHeading() = 0;

    // FrameTimerEvent: event 2 gives the frame-time factor of the frame clock.
    virtual float FrameTimerEvent(UINT32 uiEvent) = 0;
    // ---- octree grid, free spots and navigators of monsters
    virtual void OctreeUpdateMonsterCell(UINT32 uiMonsterID, const Vector3& position) = 0;
    virtual void OctreeUnregisterObject(UINT32 uiMonsterID) = 0;
    // The octree's region visibility pass (nothing without an octree).
    virtual void OctreeUpdateVisibility() = 0;
    // The developer displays of the path data around the 3D cursor, each
    // frame (nothing without an octree).
    virtual void OctreeUpdatePathDisplays() = 0;
    // Free standing spots around a point for a facing, spaced apart; the count found.
    virtual UINT32 OctreeFindFreeSpots(const Vector3& start, float flHeading, float flSpacing,
                                       UINT32 uiWanted, Vector3* pSpots, bool fWide) = 0;
    virtual INT32 OctreeAreaIndex(const Vector3& point) = 0;
    virtual bool NavigatorGetPosition(Navigator* pNavigator, Vector3* pPosition) = 0;
    virtual void NavigatorSetPosition(Navigator* pNavigator, const Vector3& position) = 0;
    virtual void NavigatorSetHeading(Navigator* pNavigator, float flHeading) = 0;
    virtual void NavigatorStop(Navigator* pNavigator) = 0;
    virtual void NavigatorFreeze(Navigator* pNavigator) = 0;
    virtual void NavigatorWalkTo(Navigator* pNavigator, const Vector3& point) = 0;
    virtual void NavigatorFollow(Navigator* pFollower, Navigator* pLeader, float flDistance) = 0;
    virtual void NavigatorStopFollowing(Navigator* pNavigator) = 0;
    virtual void NavigatorRefreshFollowers(Navigator* pLeader) = 0;
    virtual bool NavigatorHasPathAI(Navigator* pNavigator) = 0;
    virtual void NavigatorRestartMovement(Navigator* pNavigator) = 0;
    virtual bool GetPartyPosition(Vector3* pPosition) = 0;
    virtual float PartyRadius() = 0;
    virtual bool PartyNavigatorFrozen() = 0;

    // ---- party movement and the party camera, for the camera paths
    // Sets the walk-mode switch; the previous value.
    virtual bool SetMovementOption(bool fOn) = 0;
    virtual void HaltPartyMovement() = 0;
    // The party looks along the rotation's forward column (nine floats).
    virtual void UpdateGDCameraFromMovement(const float* pRotation) = 0;
    virtual void FaceGDCameraTowards(const Vector3& point) = 0;
    virtual bool TurnGDCameraTowards(const Vector3& point) = 0;

    virtual float NavigatorGetHeading(Navigator* pNavigator) = 0;
    // Path::GetCurrentPoint of the navigator's path; false when it has none.
    virtual bool PathGetCurrentPoint(Navigator* pNavigator, Vector3* pPoint) = 0;
    // Pathing::FindNode: the point lies on a path-node cell.
    virtual bool PathingFindNode(const Vector3& point) = 0;

    // The party's navigator, made by 3D start-up: a party navigator of the
    // given size (its three size values) whose eye heights come from the
    // eye-height setting, the first at least flMinEyeHeight; the global
    // minimum size is raised to the size. Deleted by 3D shutdown.
    virtual void CreatePartyNavigator(float flSize, float flMinEyeHeight) = 0;
    virtual void DeletePartyNavigator() = 0;

    // ---- the collision data of a world, for the world loader
    // CheckOctFileCurrent: 0 or above when the .oct file is usable.
    virtual INT32 CheckOctFileCurrent(const char* zPath) = 0;
    // The level octree of an .oct file (and its game data when the file
    // holds them); null when it cannot be read or is marked unusable.
    virtual Octree* ReadOctFile(const char* zPath, GameData** ppGameData) = 0;
    // The octree's sub-mesh count: the processed level holds as many models.
    virtual UINT32 OctreeSubMeshCount(Octree* pOctree) = 0;
    virtual void DeleteOctree(Octree* pOctree) = 0;
    // The .kgd game data, or null.
    virtual GameData* ReadGameData(const char* zPath) = 0;
    // Makes loaded game data ready for play; false when it cannot be.
    virtual bool SetUpGameData(GameData* pGameData) = 0;
    virtual void DeleteGameData(GameData* pGameData) = 0;

    // ---- the party's view, each frame of the world camera
    virtual void GameDataFirstFrame() = 0;
    // Clears bit 0x200 of the movement flags word.
    virtual void ClearMovementMovedFlag() = 0;
    // TrackRotation: turns the party camera by the input flags and writes its
    // view rotation (nine floats) into pRotation.
    virtual void TrackRotation(UINT32 uiInputFlags, float* pRotation) = 0;
    // TrackMovement: true when the party moved, with the motion.
    virtual bool TrackMovement(UINT32 uiInputFlags, const Vector3& position, Vector3* pMotion) = 0;
    // The sound environment of the party's place, negative for none.
    virtual INT32 CurrentSoundEnvironment() = 0;
    // The wobble state: set and slowed party movement, then restored.
    virtual void StartWobble() = 0;
    virtual void EndWobble() = 0;
    // The party navigator's place, and its view in degrees.
    virtual void PlacePartyNavigator(const Vector3& position) = 0;
    virtual void SetPartyNavigatorView(float flHeadingDegrees, float flPitchDegrees) = 0;
    // The height of the party camera above the party's position.
    virtual float PartyEyeHeight() = 0;
    // The developer keys' query of the level octree.
    virtual void OctreeDebugQuery(Octree* pOctree) = 0;
    // Octree::FindFreeSpots with a search width: standing spots around the
    // start for a heading at a distance; the count found, the first in pSpot.
    virtual UINT32 OctreeFindFreeSpotsWithin(const Vector3& start, float flHeading,
                                             float flDistance, float flWidth, Vector3* pSpot) = 0;
    virtual void ResumePartyMovement() = 0;

    // ---- what the level reader hands the octree and the collision world
    // The sub-mesh instances the octree draws (its mesh count).
    virtual UINT32 OctreeMeshCount(Octree* pOctree) = 0;
    // Whether the prop with that index of its section gets sunlight; -1
    // moves the base past the section.
    virtual bool OctreePropReceivesSun(Octree* pOctree, INT32 iProp) = 0;
    virtual void OctreeAddLoadedProp(Octree* pOctree, Prop* pProp) = 0;
    virtual void OctreeAddLoadedParticle(Octree* pOctree, dvParticle* pParticle) = 0;
    // The box is six floats: minimum x, y, z, then maximum x, y, z.
    virtual void OctreeRegisterPropInBox(Octree* pOctree, INT32 iProp, const float* pflBox) = 0;
    // No more props or particles are registered with the octree.
    virtual void OctreeEndRegistering(Octree* pOctree) = 0;
    virtual bool IntegrateTriggers(GameData* pGameData) = 0;
    virtual void NavigatorSetNavAI(Navigator* pNavigator, PathAI* pPathAI) = 0;
    // The upward-facing level polygons under the point ((mesh << 16) |
    // polygon, ascending, ended by 0); null without an octree.
    virtual const UINT32* OctreeFloorPolysUnder(const Vector3& point, float flHalfWidth,
                                                float flDepth) = 0;
    // ---- what the 3D cursor asks of the octree
    // Octree::GetFloorHeight: the floor below the point (its y set to it).
    virtual float OctreeGetFloorHeight(Vector3* pPoint, bool fWithProps, float flRangeAbove,
                                       bool* pfFound) = 0;
    // Octree::TraceSegment: 1 a surface or prop was hit, -1 a creature, 0 clear.
    virtual INT32 OctreeTraceSegment(const Vector3& start, Vector3* pEnd, bool fWithProps,
                                     INT32 iObjectMode, INT32 iMoverId, bool fTestGeometry,
                                     bool fSoftEdges) = 0;
    virtual bool OctreeIsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax) = 0;
};
