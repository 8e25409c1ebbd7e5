#include "world/WorldServicesImpl.h"

#include "services/NotBuilt.h"

// The party camera, the camera wobble, the statistics and the party
// navigator belong to the party movement, camera and navigator code, which
// is not in the world yet.

void WorldServicesImpl::GetGDCameraPosition(float* pPosition)
{
    ReportNotBuilt("PartyCamera.GetGDCameraPosition");
    if (pPosition != nullptr)
        pPosition[0] = pPosition[1] = pPosition[2] = 0.0f;
}

bool WorldServicesImpl::IsWobbleActive()
{
    ReportNotBuilt("PartyMovement.IsWobbleActive");
    return false;
}

INT32 WorldServicesImpl::StatisticsDR()
{
    ReportNotBuilt("PartyMovement.StatisticsDR");
    return 0;
}

bool WorldServicesImpl::IsMetricDisplay()
{
    ReportNotBuilt("PartyMovement.IsMetricDisplay");
    return false;
}

void WorldServicesImpl::CreatePartyNavigator(float, float)
{
    ReportNotBuilt("Navigator.CreatePartyNavigator");
}

void WorldServicesImpl::DeletePartyNavigator()
{
    ReportNotBuilt("Navigator.DeletePartyNavigator");
}
