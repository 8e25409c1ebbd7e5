#pragma once
// The world geometry's side of the interface the game state and the
// rendering layer call. What the world does not do yet answers as not built.

#include "services/NotBuiltServices.h"

class WorldServicesImpl final : public NotBuiltWorldServices
{
  public:
    void GetGDCameraPosition(float* pPosition) override;
    float GetGDCameraHeading() override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;
};
