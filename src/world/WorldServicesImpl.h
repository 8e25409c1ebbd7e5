#pragma once
// The world geometry's side of the interface the game state and the
// rendering layer call.

#include "services/WorldServices.h"

class WorldServicesImpl final : public WorldServices
{
  public:
    void GetGDCameraPosition(float* pPosition) override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;
    void CreatePartyNavigator(float flSize, float flMinEyeHeight) override;
    void DeletePartyNavigator() override;
};
