#pragma once
// The world geometry's side of the interface the game state and the
// rendering layer call. What the world does not do yet answers as not built.

#include "services/NotBuiltServices.h"

class WorldServicesImpl final : public NotBuiltWorldServices
{
  public:
    void GetGDCameraPosition(float* pPosition) override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;

    // The octree's dynamic-object grid and its free spots (none without a
    // loaded octree).
    void OctreeUpdateMonsterCell(UINT32 uiMonsterID, const Vector3& position) override;
    void OctreeUnregisterObject(UINT32 uiMonsterID) override;
    UINT32 OctreeFindFreeSpots(const Vector3& start, float flHeading, float flSpacing,
                               UINT32 uiWanted, Vector3* pSpots, bool fWide) override;
};
