#include "world/WorldServicesImpl.h"

#include "services/NotBuilt.h"

// The party camera, the camera wobble and the statistics belong to the
// party movement and camera code, which is not in the world yet.

void WorldServicesImpl::GetGDCameraPosition(float* pPosition)
{
    ReportNotBuilt("World.GetGDCameraPosition");
    if (pPosition != nullptr)
        pPosition[0] = pPosition[1] = pPosition[2] = 0.0f;
}

bool WorldServicesImpl::IsWobbleActive()
{
    ReportNotBuilt("World.IsWobbleActive");
    return false;
}

INT32 WorldServicesImpl::StatisticsDR()
{
    ReportNotBuilt("World.StatisticsDR");
    return 0;
}

bool WorldServicesImpl::IsMetricDisplay()
{
    ReportNotBuilt("World.IsMetricDisplay");
    return false;
}
