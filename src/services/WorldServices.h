#pragma once
// What the game state and the rendering layer ask of the world geometry:
// the party camera and the statistics of the collision world.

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
};
