#pragma once
// The world geometry's side of the interface the game state and the
// rendering layer call: the whole interface, so that a method it lacks does
// not compile.

#include "services/WorldServices.h"

class LevelMeshSource;
class OctreeNeighbours;
class PropCollisionSource;

class WorldServicesImpl final : public WorldServices
{
  public:
    void GetGDCameraPosition(float* pPosition) override;
    float GetGDCameraHeading() override;
    bool SetMovementOption(bool fOn) override;
    void StopPartyVelocity() override;
    bool MovementFlag10() override;
    bool IsMovementFree() override;
    bool MovementFlag100() override;
    bool DidPartyMoveLastUpdate() override;
    float FrameTimerEvent(UINT32 uiEvent) override;
    void HaltPartyMovement() override;
    void UpdateGDCameraFromMovement(const float* pRotation) override;
    void FaceGDCameraTowards(const Vector3& point) override;
    bool TurnGDCameraTowards(const Vector3& point) override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;

    // The octree's dynamic-object grid and its free spots (none without a
    // loaded octree).
    void OctreeUpdateMonsterCell(UINT32 uiMonsterID, const Vector3& position) override;
    void OctreeUnregisterObject(UINT32 uiMonsterID) override;
    void OctreeUpdateVisibility() override;
    void OctreeUpdatePathDisplays() override;
    UINT32 OctreeFindFreeSpots(const Vector3& start, float flHeading, float flSpacing,
                               UINT32 uiWanted, Vector3* pSpots, bool fWide) override;
    // The level's path-node grid (false without one).
    bool PathingFindNode(const Vector3& point) override;
    bool IsOctreeLoaded() override;
    bool IsLineClear(const float* pStart, const float* pEnd, bool fFlag) override;
    void CreatePartyNavigator(float flSize, float flMinEyeHeight) override;
    void DeletePartyNavigator() override;

    // The navigators of the party and the monsters.
    void SetAllNavigatorsFrozen(bool fFrozen) override;
    bool NavigatorGetPosition(Navigator* pNavigator, Vector3* pPosition) override;
    void NavigatorSetPosition(Navigator* pNavigator, const Vector3& position) override;
    void NavigatorSetHeading(Navigator* pNavigator, float flHeading) override;
    float NavigatorGetHeading(Navigator* pNavigator) override;
    void NavigatorStop(Navigator* pNavigator) override;
    void NavigatorFreeze(Navigator* pNavigator) override;
    void NavigatorWalkTo(Navigator* pNavigator, const Vector3& point) override;
    void NavigatorFollow(Navigator* pFollower, Navigator* pLeader, float flDistance) override;
    void NavigatorRefreshFollowers(Navigator* pLeader) override;
    bool NavigatorHasPathAI(Navigator* pNavigator) override;
    bool GetPartyPosition(Vector3* pPosition) override;
    float PartyRadius() override;
    bool PartyNavigatorFrozen() override;
    bool PathGetCurrentPoint(Navigator* pNavigator, Vector3* pPoint) override;

    // The collision data of a world, for the world loader.
    INT32 CheckOctFileCurrent(const char* zPath) override;
    Octree* ReadOctFile(const char* zPath, GameData** ppGameData) override;
    UINT32 OctreeSubMeshCount(Octree* pOctree) override;
    void DeleteOctree(Octree* pOctree) override;
    GameData* ReadGameData(const char* zPath) override;
    void DeleteGameData(GameData* pGameData) override;

    // The party's view for the world camera; the wobble is the low-gravity state.
    void ClearMovementMovedFlag() override;
    void TrackRotation(UINT32 uiInputFlags, float* pRotation) override;
    bool TrackMovement(UINT32 uiInputFlags, const Vector3& position, Vector3* pMotion) override;
    void StartWobble() override;
    void EndWobble() override;
    float PartyEyeHeight() override;
    UINT32 OctreeMeshCount(Octree* pOctree) override;
    bool OctreePropReceivesSun(Octree* pOctree, INT32 iProp) override;
    void OctreeAddLoadedProp(Octree* pOctree, Prop* pProp) override;
    void OctreeAddLoadedParticle(Octree* pOctree, dvParticle* pParticle) override;
    void OctreeRegisterPropInBox(Octree* pOctree, INT32 iProp, const float* pflBox) override;
    void OctreeEndRegistering(Octree* pOctree) override;
    bool IntegrateTriggers(GameData* pGameData) override;
    void NavigatorSetNavAI(Navigator* pNavigator, PathAI* pPathAI) override;
    const UINT32* OctreeFloorPolysUnder(const Vector3& point, float flHalfWidth,
                                        float flDepth) override;
    float OctreeGetFloorHeight(Vector3* pPoint, bool fWithProps, float flRangeAbove,
                               bool* pfFound) override;
    INT32 OctreeTraceSegment(const Vector3& start, Vector3* pEnd, bool fWithProps,
                             INT32 iObjectMode, INT32 iMoverId, bool fTestGeometry,
                             bool fSoftEdges) override;
    bool OctreeIsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax) override;

    // The floor and segment queries in the float-array form the game state uses.
    float GetFloorHeight(float* pPoint, bool* pfFound, bool fNoteProp, float flRange) override;
    INT32 GetFloorPropIndex() override;
    INT32 TraceSegment(const float* pStart, float* pEnd, UINT32 uiFlags) override;
    UINT32 GroundRegionFlags() override;
    bool PartyIsMoving() override;
    void ResumePartyMovement() override;
    INT32 OctreeAreaIndex(const Vector3& point) override;
    UINT32 OctreeFindFreeSpotsWithin(const Vector3& start, float flHeading, float flDistance,
                                     float flWidth, Vector3* pSpot) override;
    void OctreeDebugQuery(Octree* pOctree) override;
    void NavigatorStopFollowing(Navigator* pNavigator) override;
    void NavigatorRestartMovement(Navigator* pNavigator) override;
    bool SetUpGameData(GameData* pGameData) override;
    void GameDataFirstFrame() override;
    INT32 CurrentSoundEnvironment() override;
    void PlacePartyNavigator(const Vector3& position) override;
    void SetPartyNavigatorView(float flHeadingDegrees, float flPitchDegrees) override;

    // What every octree the world reads is given to see the level's meshes,
    // creatures and path planner, and every game data the world's props; the
    // composition root sets them (null: none).
    void SetOctreeSources(LevelMeshSource* pMeshes, OctreeNeighbours* pNeighbours,
                          PropCollisionSource* pProps);

  private:
    void GiveSources(Octree* pOctree, GameData* pGameData) const;

    LevelMeshSource* m_pMeshSource = nullptr;
    OctreeNeighbours* m_pNeighbours = nullptr;
    PropCollisionSource* m_pPropSource = nullptr;
};
