#pragma once
// What the game state and the rendering layer ask of the world geometry:
// the party camera and navigator and the statistics of the collision world.

#include "platform/Types.h"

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

    // The party's navigator, made by 3D start-up: a party navigator of the
    // given size (its three size values) whose eye heights come from the
    // eye-height setting, the first at least flMinEyeHeight; the global
    // minimum size is raised to the size. Deleted by 3D shutdown.
    virtual void CreatePartyNavigator(float flSize, float flMinEyeHeight) = 0;
    virtual void DeletePartyNavigator() = 0;
};
