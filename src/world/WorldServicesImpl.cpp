#include "world/WorldServicesImpl.h"

#include <vector>

#include "services/NotBuilt.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"
#include "world/Pathing.h"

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

bool WorldServicesImpl::SetMovementOption(bool fOn)
{
    return ::SetMovementOption(fOn);
}

void WorldServicesImpl::StopPartyVelocity()
{
    ::StopPartyVelocity();
}

bool WorldServicesImpl::MovementFlag10()
{
    return ::MovementFlag10();
}

bool WorldServicesImpl::IsMovementFree()
{
    return ::IsMovementFree();
}

bool WorldServicesImpl::MovementFlag100()
{
    return ::MovementFlag100();
}

bool WorldServicesImpl::DidPartyMoveLastUpdate()
{
    return ::DidPartyMoveLastUpdate();
}

float WorldServicesImpl::FrameTimerEvent(UINT32 uiEvent)
{
    return ::FrameTimerEvent(uiEvent);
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

void WorldServicesImpl::OctreeUpdateMonsterCell(UINT32 uiMonsterID, const Vector3& position)
{
    if (gpOctree != nullptr)
        gpOctree->UpdateMonsterCell(INT32(uiMonsterID), position);
}

void WorldServicesImpl::OctreeUnregisterObject(UINT32 uiMonsterID)
{
    if (gpOctree != nullptr)
        gpOctree->UnregisterObject(INT32(uiMonsterID));
}

bool WorldServicesImpl::PathingFindNode(const Vector3& point)
{
    Vector3 p = point;
    return gpPathing != nullptr && gpPathing->FindNode(p, false);
}

UINT32 WorldServicesImpl::OctreeFindFreeSpots(const Vector3& start, float flHeading,
                                              float flSpacing, UINT32 uiWanted, Vector3* pSpots,
                                              bool fWide)
{
    // The wide query takes its fixed arguments 0, 5 and 1.
    constexpr bool WIDE_KEEP_HEIGHT = false;
    constexpr INT32 WIDE_RINGS = 5;
    constexpr bool WIDE_NEED_WALKABLE = true;
    if (gpOctree == nullptr || uiWanted == 0 || pSpots == nullptr)
        return 0;
    Vector3 point = start;
    std::vector<Vector3> spots(uiWanted);
    UINT32 uiFound =
        fWide ? gpOctree->FindFreeSpots(point, flHeading, flSpacing, uiWanted, spots.data(), true,
                                        WIDE_KEEP_HEIGHT, false, WIDE_RINGS, WIDE_NEED_WALKABLE)
              : gpOctree->FindFormationSpots(point, flHeading, flSpacing, uiWanted, spots.data(),
                                             true, false);
    uiFound = uiFound < uiWanted ? uiFound : uiWanted;
    for (UINT32 i = 0; i < uiFound; ++i)
        pSpots[i] = spots[i];
    return uiFound;
}

void WorldServicesImpl::CreatePartyNavigator(float, float)
{
    ReportNotBuilt("Navigator.CreatePartyNavigator");
}

void WorldServicesImpl::DeletePartyNavigator()
{
    ReportNotBuilt("Navigator.DeletePartyNavigator");
}

bool WorldServicesImpl::IsOctreeLoaded()
{
    return gpOctree != nullptr;
}

// The end point is not moved for the caller: the answer is all it asks.
bool WorldServicesImpl::IsLineClear(const float* pStart, const float* pEnd, bool fFlag)
{
    if (gpOctree == nullptr || pStart == nullptr || pEnd == nullptr)
        return false;
    const Vector3 start{pStart[0], pStart[1], pStart[2]};
    Vector3 end{pEnd[0], pEnd[1], pEnd[2]};
    return gpOctree->IsLineClear(start, end, fFlag);
}

void WorldServicesImpl::OctreeUpdateVisibility()
{
    if (gpOctree != nullptr)
        gpOctree->UpdateVisibility();
}
