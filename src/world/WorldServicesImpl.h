#pragma once
// The world geometry's side of the interface the game state and the
// rendering layer call. What the world does not do yet answers as not built.

#include "services/NotBuiltServices.h"

class WorldServicesImpl final : public NotBuiltWorldServices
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
    UINT32 OctreeFindFreeSpots(const Vector3& start, float flHeading, float flSpacing,
                               UINT32 uiWanted, Vector3* pSpots, bool fWide) override;
    // The level's path-node grid (false without one).
    bool PathingFindNode(const Vector3& point) override;
    bool IsOctreeLoaded() override;
    bool IsLineClear(const float* pStart, const float* pEnd, bool fFlag) override;
    void CreatePartyNavigator(float flSize, float flMinEyeHeight) override;
    void DeletePartyNavigator() override;
};
