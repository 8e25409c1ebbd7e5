#include "world/WorldServicesImpl.h"

#include <algorithm>
#include <new>
#include <vector>

#include "services/NotBuilt.h"
#include "world/Environ.h"
#include "world/GameData.h"
#include "world/Navigator.h"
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
    return gfLowGravity != 0;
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

void WorldServicesImpl::CreatePartyNavigator(float flSize, float flMinEyeHeight)
{
    delete gpPartyNavigator;
    Navigator* pParty = new Navigator();
    gpPartyNavigator = pParty;
    pParty->m_flCurrentRadius = pParty->m_flWalkRadius = pParty->m_flFightRadius = flSize;
    pParty->m_flTargetHeight = std::max(gflEyeHeight, flMinEyeHeight);
    pParty->m_flCameraHeight = gflEyeHeight;
    gflLargestNavRadius = std::max(gflLargestNavRadius, flSize);
}

void WorldServicesImpl::DeletePartyNavigator()
{
    delete gpPartyNavigator; // clears the pointer
    gpPartyNavigator = nullptr;
}

void WorldServicesImpl::SetAllNavigatorsFrozen(bool fFrozen)
{
    ::SetAllNavigatorsFrozen(fFrozen ? 1 : 0);
}

bool WorldServicesImpl::NavigatorGetPosition(Navigator* pNavigator, Vector3* pPosition)
{
    if (pNavigator == nullptr || pPosition == nullptr)
        return false;
    pNavigator->GetPosition(*pPosition);
    return true;
}

void WorldServicesImpl::NavigatorSetPosition(Navigator* pNavigator, const Vector3& position)
{
    if (pNavigator != nullptr)
        pNavigator->SetPosition(position);
}

void WorldServicesImpl::NavigatorSetHeading(Navigator* pNavigator, float flHeading)
{
    if (pNavigator != nullptr)
        pNavigator->SetHeading(flHeading);
}

float WorldServicesImpl::NavigatorGetHeading(Navigator* pNavigator)
{
    return pNavigator != nullptr ? pNavigator->GetHeading() : 0.0f;
}

void WorldServicesImpl::NavigatorStop(Navigator* pNavigator)
{
    if (pNavigator != nullptr)
        pNavigator->Stop();
}

void WorldServicesImpl::NavigatorFreeze(Navigator* pNavigator)
{
    if (pNavigator != nullptr)
        pNavigator->SetFrozen(1);
}

void WorldServicesImpl::NavigatorWalkTo(Navigator* pNavigator, const Vector3& point)
{
    if (pNavigator != nullptr)
        pNavigator->WalkTo(point);
}

void WorldServicesImpl::NavigatorFollow(Navigator* pFollower, Navigator* pLeader, float flDistance)
{
    if (pFollower != nullptr && pLeader != nullptr)
        pFollower->Follow(pLeader, flDistance);
}

void WorldServicesImpl::NavigatorRefreshFollowers(Navigator* pLeader)
{
    // The group sync: the members take the leader's route and patrol centre.
    SyncGroupPaths(nullptr, pLeader);
}

bool WorldServicesImpl::NavigatorHasPathAI(Navigator* pNavigator)
{
    return pNavigator != nullptr && pNavigator->GetNavAI() != nullptr;
}

bool WorldServicesImpl::GetPartyPosition(Vector3* pPosition)
{
    return NavigatorGetPosition(gpPartyNavigator, pPosition);
}

float WorldServicesImpl::PartyRadius()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flFightRadius : 0.0f;
}

bool WorldServicesImpl::PartyNavigatorFrozen()
{
    return gpPartyNavigator != nullptr && gpPartyNavigator->m_fFrozen != 0;
}

bool WorldServicesImpl::PathGetCurrentPoint(Navigator* pNavigator, Vector3* pPoint)
{
    if (pNavigator == nullptr || pPoint == nullptr)
        return false;
    pNavigator->GetPath().GetCurrentPoint(*pPoint);
    return true;
}

INT32 WorldServicesImpl::CheckOctFileCurrent(const char* zPath)
{
    return ::CheckOctFileCurrent(zPath);
}

Octree* WorldServicesImpl::ReadOctFile(const char* zPath, GameData** ppGameData)
{
    Octree* pOctree = new (std::nothrow) Octree(zPath, ppGameData);
    // An octree marked unusable is discarded.
    if (pOctree != nullptr && pOctree->Failed())
    {
        delete pOctree;
        return nullptr;
    }
    return pOctree;
}

UINT32 WorldServicesImpl::OctreeSubMeshCount(Octree* pOctree)
{
    return pOctree != nullptr ? pOctree->ulNumSubMeshes : 0;
}

void WorldServicesImpl::DeleteOctree(Octree* pOctree)
{
    if (gpOctree == pOctree)
        gpOctree = nullptr;
    delete pOctree;
}

GameData* WorldServicesImpl::ReadGameData(const char* zPath)
{
    return ::ReadGameData(zPath, false).release();
}

void WorldServicesImpl::DeleteGameData(GameData* pGameData)
{
    if (gpGameData == pGameData)
        gpGameData = nullptr;
    delete pGameData;
}

void WorldServicesImpl::ClearMovementMovedFlag()
{
    if (gpMovement != nullptr)
        gpMovement->ulFlags &= ~MOVE_MOVED;
}

void WorldServicesImpl::TrackRotation(UINT32 uiInputFlags, float* pRotation)
{
    Matrix3 rotation;
    for (int i = 0; i < 9; ++i)
        rotation.m[i / 3][i % 3] = pRotation[i];
    ::TrackRotation(uiInputFlags, &rotation, nullptr);
    for (int i = 0; i < 9; ++i)
        pRotation[i] = rotation.m[i / 3][i % 3];
}

bool WorldServicesImpl::TrackMovement(UINT32 uiInputFlags, const Vector3& position,
                                      Vector3* pMotion)
{
    float heading[9];
    GetGDCameraHeadingAndMatrix(heading);
    return ::TrackMovement(gpGameData, uiInputFlags, position, pMotion, heading);
}

void WorldServicesImpl::StartWobble()
{
    EnterLowGravity();
}

void WorldServicesImpl::EndWobble()
{
    LeaveLowGravity();
}

float WorldServicesImpl::PartyEyeHeight()
{
    return gflEyeHeight;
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

void WorldServicesImpl::OctreeUpdatePathDisplays()
{
    if (gpOctree != nullptr)
        gpOctree->UpdatePathDisplays();
}

UINT32 WorldServicesImpl::OctreeMeshCount(Octree* pOctree)
{
    return pOctree != nullptr ? pOctree->ulNumMeshes : 0;
}

bool WorldServicesImpl::OctreePropReceivesSun(Octree* pOctree, INT32 iProp)
{
    return pOctree != nullptr && pOctree->PropReceivesSun(iProp);
}

void WorldServicesImpl::OctreeAddLoadedProp(Octree* pOctree, Prop* pProp)
{
    if (pOctree != nullptr)
        pOctree->AddLoadedProp(pProp);
}

void WorldServicesImpl::OctreeAddLoadedParticle(Octree* pOctree, dvParticle* pParticle)
{
    if (pOctree != nullptr)
        pOctree->AddLoadedParticle(pParticle);
}

void WorldServicesImpl::OctreeRegisterPropInBox(Octree* pOctree, INT32 iProp, const float* pflBox)
{
    if (pOctree != nullptr && pflBox != nullptr)
        pOctree->RegisterPropInBox(iProp, pflBox);
}

void WorldServicesImpl::OctreeEndRegistering(Octree* pOctree)
{
    if (pOctree != nullptr)
        pOctree->fRegistering = false;
}

bool WorldServicesImpl::IntegrateTriggers(GameData* pGameData)
{
    return pGameData != nullptr && pGameData->IntegrateTriggers();
}

void WorldServicesImpl::NavigatorSetNavAI(Navigator* pNavigator, PathAI* pPathAI)
{
    if (pNavigator != nullptr)
        pNavigator->SetNavAI(pPathAI);
}

const UINT32* WorldServicesImpl::OctreeFloorPolysUnder(const Vector3& point, float flHalfWidth,
                                                       float flDepth)
{
    if (gpOctree == nullptr)
        return nullptr;
    return gpOctree->GetFloorPolysUnder(::Vector3(point.x, point.y, point.z), flHalfWidth, flDepth);
}

float WorldServicesImpl::OctreeGetFloorHeight(Vector3* pPoint, bool fWithProps, float flRangeAbove,
                                              bool* pfFound)
{
    bool fFound = false;
    float flHeight = pPoint->y;
    if (gpOctree != nullptr)
        flHeight = gpOctree->GetFloorHeight(*pPoint, &fFound, fWithProps, flRangeAbove);
    if (pfFound != nullptr)
        *pfFound = fFound;
    return flHeight;
}

INT32 WorldServicesImpl::OctreeTraceSegment(const Vector3& start, Vector3* pEnd, bool fWithProps,
                                            INT32 iObjectMode, INT32 iMoverId, bool fTestGeometry,
                                            bool fSoftEdges)
{
    if (gpOctree == nullptr || pEnd == nullptr)
        return 0;
    return gpOctree->TraceSegment(start, *pEnd, fWithProps, iObjectMode, iMoverId, fTestGeometry,
                                  fSoftEdges);
}

bool WorldServicesImpl::OctreeIsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax)
{
    return gpOctree != nullptr && gpOctree->IsBoxOccupied(boxMin, boxMax);
}
