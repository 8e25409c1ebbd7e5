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
    void HaltPartyMovement() override;
    void UpdateGDCameraFromMovement(const float* pRotation) override;
    void FaceGDCameraTowards(const Vector3& point) override;
    bool TurnGDCameraTowards(const Vector3& point) override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;
};
