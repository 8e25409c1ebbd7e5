#include "world/WorldServicesImpl.h"

#include "services/NotBuilt.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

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

bool WorldServicesImpl::SetMovementOption(bool fOn)
{
    return ::SetMovementOption(fOn);
}

void WorldServicesImpl::HaltPartyMovement()
{
    ::HaltPartyMovement();
}

void WorldServicesImpl::UpdateGDCameraFromMovement(const float* pRotation)
{
    Matrix3 rotation;
    for (int i = 0; i < 9; ++i)
        rotation.m[i / 3][i % 3] = pRotation[i];
    ::UpdateGDCameraFromMovement(rotation);
}

void WorldServicesImpl::FaceGDCameraTowards(const Vector3& point)
{
    ::FaceGDCameraTowards(point);
}

bool WorldServicesImpl::TurnGDCameraTowards(const Vector3& point)
{
    return ::TurnGDCameraTowards(point);
}
