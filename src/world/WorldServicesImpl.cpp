#include "world/WorldServicesImpl.h"

#include "services/NotBuilt.h"
#include "world/PartyCamera.h"

// The camera wobble and the statistics are not in the world yet.

void WorldServicesImpl::GetGDCameraPosition(float* pPosition)
{
    if (pPosition == nullptr)
        return;
    Vector3 position;
    ::GetGDCameraPosition(&position);
    pPosition[0] = position.x;
    pPosition[1] = position.y;
    pPosition[2] = position.z;
}

float WorldServicesImpl::GetGDCameraHeading()
{
    return ::GetGDCameraHeading();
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
