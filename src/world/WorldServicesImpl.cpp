/*
 * Carries out the WorldServices interface by handing its calls on to the world's free functions,
 * to the global octree, path grid, party navigator, movement state and game data, or to an object
 * the caller passes in. Most of the work is adaptation: missing objects turn into neutral results,
 * float arrays into vectors and matrices and back, and fixed arguments are filled in. The octree
 * queries work on gpOctree, while the loading methods take an explicit octree, since a tree being
 * read need not be the global one. SetOctreeSources has to run before ReadOctFile and
 * ReadGameData, which hand its pointers to what they read. Objects returned by those two belong to
 * the caller until they go to DeleteOctree and DeleteGameData.
 */
#include "world/WorldServicesImpl.h"

#include <algorithm>
#include <new>
#include <vector>

#include "render/3dapi.h"
#include "world/Environ.h"
#include "world/GameData.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"
#include "world/Pathing.h"
#include "world/Vector3.h"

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
    // The leading :: selects the free function. Without it the name would resolve to this method,
    // which would then call itself without end; the other forwarders of the same name depend on it
    // too.
    return ::GetGDCameraHeading();
}

bool WorldServicesImpl::IsWobbleActive()
{
    return gfLowGravity != 0;
}

// No rule of the world keeps a "DR" statistic or switches the metric
// display on: the display shows 0 and the game's own axes.
INT32 WorldServicesImpl::StatisticsDR()
{
    return 0;
}

bool WorldServicesImpl::IsMetricDisplay()
{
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
    // The nine floats are row by row: index 5 lands in m[1][2], since 5 / 3 is 1 and 5 % 3 is 2.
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
    // Without an octree the update is dropped, not queued, so a tree loaded later does not learn
    // of this position from here.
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
    // The search gets a local copy, so nothing it does to its argument can reach the caller's
    // point.
    Vector3 p = point;
    return gpPathing != nullptr && gpPathing->FindNode(p, false);
}

// Fills pSpots with up to uiWanted positions and returns how many were written. Entries past that
// count keep what the caller had in them, so only the returned number may be read.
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
    // The search writes to a scratch list of uiWanted entries, so the caller's array receives only
    // the spots that count as found.
    std::vector<Vector3> spots(uiWanted);
    UINT32 uiFound =
        fWide ? gpOctree->FindFreeSpots(point, flHeading, flSpacing, uiWanted, spots.data(), true,
                                        WIDE_KEEP_HEIGHT, false, WIDE_RINGS, WIDE_NEED_WALKABLE)
              : gpOctree->FindFormationSpots(point, flHeading, flSpacing, uiWanted, spots.data(),
                                             true, false);
    // The count is capped before it bounds the copy. With uiWanted 4, a result of 6 copies 4 spots
    // and returns 4, while a result of 2 copies 2 and leaves pSpots[2] and pSpots[3] alone.
    uiFound = uiFound < uiWanted ? uiFound : uiWanted;
    for (UINT32 i = 0; i < uiFound; ++i)
        pSpots[i] = spots[i];
    return uiFound;
}

// Replaces the party's navigator: the old one is deleted first, so pointers to it that were kept
// elsewhere are invalid after this call. Position and heading are not set here;
// PlacePartyNavigator and SetPartyNavigatorView do that.
void WorldServicesImpl::CreatePartyNavigator(float flSize, float flMinEyeHeight)
{
    delete gpPartyNavigator;
    Navigator* pParty = new Navigator();
    gpPartyNavigator = pParty;
    // All three radii start out equal. PartyRadius later reports the fight radius, so it returns
    // flSize until something changes that field.
    pParty->m_flCurrentRadius = pParty->m_flWalkRadius = pParty->m_flFightRadius = flSize;
    // The minimum raises only the target height, not the camera height. With an eye height of 5
    // and a minimum of 6, the target height is 6 and the camera height stays 5.
    pParty->m_flTargetHeight = std::max(gflEyeHeight, flMinEyeHeight);
    pParty->m_flCameraHeight = gflEyeHeight;
    // This maximum only grows here, and DeletePartyNavigator does not lower it, so a smaller party
    // created later leaves the larger value standing.
    gflLargestNavRadius = std::max(gflLargestNavRadius, flSize);
}

void WorldServicesImpl::DeletePartyNavigator()
{
    delete gpPartyNavigator; // clears the pointer
    // The null checks on gpPartyNavigator throughout this class rely on the pointer being null
    // once the navigator is gone.
    gpPartyNavigator = nullptr;
}

void WorldServicesImpl::SetAllNavigatorsFrozen(bool fFrozen)
{
    ::SetAllNavigatorsFrozen(fFrozen ? 1 : 0);
}

// False means a pointer was null and *pPosition was not written, so the caller must test the
// result before using the position.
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
    // A missing navigator gives 0, which the caller cannot tell from a real heading of 0.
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
    // A missing party navigator needs no check here: NavigatorGetPosition answers false for null.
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
    // The answer true depends on the two pointers alone; whether the path has a point left is not
    // reported.
    pNavigator->GetPath().GetCurrentPoint(*pPoint);
    return true;
}

INT32 WorldServicesImpl::CheckOctFileCurrent(const char* zPath)
{
    return ::CheckOctFileCurrent(zPath);
}

// Reads an octree and returns it without making it the global one; the caller owns the result.
// Null comes back when the object cannot be allocated or when the tree reports failure after
// construction.
Octree* WorldServicesImpl::ReadOctFile(const char* zPath, GameData** ppGameData)
{
    // With nothrow, a failed allocation of the Octree object itself gives null instead of an
    // exception, which is why the pointer is tested before Failed is called.
    Octree* pOctree = new (std::nothrow) Octree(zPath, ppGameData);
    // An octree marked unusable is discarded.
    if (pOctree != nullptr && pOctree->Failed())
    {
        delete pOctree;
        return nullptr;
    }
    GiveSources(pOctree, ppGameData != nullptr ? *ppGameData : nullptr);
    return pOctree;
}

UINT32 WorldServicesImpl::OctreeSubMeshCount(Octree* pOctree)
{
    return pOctree != nullptr ? pOctree->ulNumSubMeshes : 0;
}

void WorldServicesImpl::DeleteOctree(Octree* pOctree)
{
    // The global is cleared before the delete, so the null checks in the query methods do not let
    // a call through to a freed tree. Deleting an octree other than the global one leaves the
    // global in place.
    if (gpOctree == pOctree)
        gpOctree = nullptr;
    delete pOctree;
}

GameData* WorldServicesImpl::ReadGameData(const char* zPath)
{
    // release takes the object out of its smart pointer, so from here the caller must free it,
    // through DeleteGameData. A null result passes through GiveSources untouched.
    GameData* pGameData = ::ReadGameData(zPath, false).release();
    GiveSources(nullptr, pGameData);
    return pGameData;
}

void WorldServicesImpl::DeleteGameData(GameData* pGameData)
{
    // As with DeleteOctree, the global is cleared only if it is the object being freed.
    if (gpGameData == pGameData)
        gpGameData = nullptr;
    delete pGameData;
}

void WorldServicesImpl::ClearMovementMovedFlag()
{
    // Only the MOVE_MOVED bit is cleared; the other movement flags keep their values.
    if (gpMovement != nullptr)
        gpMovement->ulFlags &= ~MOVE_MOVED;
}

// pRotation is both input and output: nine floats, row by row, copied into a matrix, handed to the
// free function and copied back over the caller's array.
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
    // The matrix is fetched anew for each call, so it follows the camera's state at this moment
    // and not one the caller saved earlier.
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
    // Without an octree the line counts as not clear, the same answer as for a blocked one.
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

// Returns the floor height at the point, or the point's own y with *pfFound false when no octree
// is loaded. pPoint must not be null, as its y is read first. The octree receives the caller's
// point itself and not a copy, so a change it makes there is visible afterwards.
float WorldServicesImpl::OctreeGetFloorHeight(Vector3* pPoint, bool fWithProps, float flRangeAbove,
                                              bool* pfFound)
{
    // A local flag lets the octree report its result even when the caller passes null for pfFound.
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
    // No octree gives 0 and leaves *pEnd as it was.
    if (gpOctree == nullptr || pEnd == nullptr)
        return 0;
    return gpOctree->TraceSegment(start, *pEnd, fWithProps, iObjectMode, iMoverId, fTestGeometry,
                                  fSoftEdges);
}

bool WorldServicesImpl::OctreeIsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax)
{
    return gpOctree != nullptr && gpOctree->IsBoxOccupied(boxMin, boxMax);
}

// Stores the pointers without taking ownership. Octrees and game data read before this call are
// not updated, so it has to come before the first read.
void WorldServicesImpl::SetOctreeSources(LevelMeshSource* pMeshes, OctreeNeighbours* pNeighbours,
                                         PropCollisionSource* pProps)
{
    m_pMeshSource = pMeshes;
    m_pNeighbours = pNeighbours;
    m_pPropSource = pProps;
}

// Either argument may be null and is then skipped, which lets ReadGameData use this without an
// octree. Sources that were not set are passed on as null.
void WorldServicesImpl::GiveSources(Octree* pOctree, GameData* pGameData) const
{
    if (pOctree != nullptr)
    {
        pOctree->pMeshSource = m_pMeshSource;
        pOctree->pNeighbours = m_pNeighbours;
    }
    if (pGameData != nullptr)
        pGameData->pPropSource = m_pPropSource;
}

namespace
{
// The float-array form of TraceSegment: flag 1 is the rendering layer's trace
// (props, no creatures); without it the party's own trace, which meets
// geometry, props and every creature but the party.
constexpr UINT32 TRACE_NO_CREATURES = 0x1;
constexpr INT32 TRACE_SKIP_CREATURES = -3;
// This and TRACE_PARTY_MOVES share the value -1 but go to different parameters of
// OctreeTraceSegment, the object mode and the mover id, so they are kept apart.
constexpr INT32 TRACE_NONE_EXCLUDED = -1;
constexpr INT32 TRACE_PARTY_MOVES = -1;

// The party's floor search reaches this far above its feet.
constexpr float PARTY_FLOOR_RANGE = 500.0f;
// Stands in for the region key when no octree is loaded, so that case does not look like key 0.
constexpr INT32 NO_AREA = -1;
constexpr INT32 NO_SOUND_ENVIRONMENT = -1;
} // namespace

float WorldServicesImpl::GetFloorHeight(float* pPoint, bool* pfFound, bool fNoteProp, float flRange)
{
    if (pPoint == nullptr)
    {
        if (pfFound != nullptr)
            *pfFound = false;
        return 0.0f;
    }
    Vector3 point{pPoint[0], pPoint[1], pPoint[2]};
    const float flHeight = OctreeGetFloorHeight(&point, fNoteProp, flRange, pfFound);
    // Only y is copied back; the x and z in the caller's array stay as given.
    pPoint[1] = point.y;
    return flHeight;
}

// Does no search of its own: it reports the octree's stored iLastHit, so it should be read before
// another octree query can change it. Without an octree the answer is -1.
INT32 WorldServicesImpl::GetFloorPropIndex()
{
    return gpOctree != nullptr ? gpOctree->iLastHit : -1;
}

// Only bit 0 of uiFlags is looked at. Flags of 1 or 3 pass -3 as both object mode and mover id; 0
// or 2 pass -1 for both. pEnd is written back after each trace, so a caller that needs its
// original end point must keep a copy.
INT32 WorldServicesImpl::TraceSegment(const float* pStart, float* pEnd, UINT32 uiFlags)
{
    if (pStart == nullptr || pEnd == nullptr)
        return 0;
    const Vector3 start{pStart[0], pStart[1], pStart[2]};
    Vector3 end{pEnd[0], pEnd[1], pEnd[2]};
    const bool fNoCreatures = (uiFlags & TRACE_NO_CREATURES) != 0;
    const INT32 iResult = OctreeTraceSegment(
        start, &end, true, fNoCreatures ? TRACE_SKIP_CREATURES : TRACE_NONE_EXCLUDED,
        fNoCreatures ? TRACE_SKIP_CREATURES : TRACE_PARTY_MOVES, true, false);
    pEnd[0] = end.x;
    pEnd[1] = end.y;
    pEnd[2] = end.z;
    return iResult;
}

// The flags word of the collision surface the party stands on.
UINT32 WorldServicesImpl::GroundRegionFlags()
{
    Vector3 feet;
    if (gpGameData == nullptr || !GetPartyPosition(&feet))
        return 0;
    bool fFound = false;
    // The search gets a copy of the feet position, as it takes a point it may change.
    Vector3 probe = feet;
    if (gpOctree != nullptr)
        gpOctree->GetFloorHeight(probe, &fFound, false, PARTY_FLOOR_RANGE);
    // The surface index is read after the floor search because it is a leftover of the latest
    // search in the game data. fFound guards against using an index from an earlier one, and stays
    // false without an octree, so the result is then 0.
    const INT32 iSurface = gpGameData->iLastHitSurface;
    // The index must also lie within the surface list: with 10 surfaces, 0 to 9 pass, while -1 and
    // 10 give 0.
    if (!fFound || iSurface < 0 || iSurface >= INT32(gpGameData->m_pSurfaces.size()))
        return 0;
    return gpGameData->m_pSurfaces[size_t(iSurface)].ulFlags;
}

bool WorldServicesImpl::PartyIsMoving()
{
    if (gpMovement == nullptr)
        return false;
    const Vector3& v = gpMovement->vVelocity;
    // The comparison is exact, with no threshold, so even a tiny remaining velocity on one axis
    // counts as moving.
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

void WorldServicesImpl::ResumePartyMovement()
{
    ::ResumePartyMovement();
}

INT32 WorldServicesImpl::OctreeAreaIndex(const Vector3& point)
{
    return gpOctree != nullptr ? INT32(gpOctree->RegionKeyAtPoint(point)) : NO_AREA;
}

// Asks for a single spot, so the search may write straight into pSpot without the scratch list
// OctreeFindFreeSpots uses.
UINT32 WorldServicesImpl::OctreeFindFreeSpotsWithin(const Vector3& start, float flHeading,
                                                    float flDistance, float flWidth, Vector3* pSpot)
{
    constexpr bool CHECK_CREATURES = true;
    constexpr bool KEEP_HEIGHT = false;
    constexpr bool AVOID_TRIGGER_ZONES = true;
    constexpr bool NEED_WALKABLE = false;
    if (gpOctree == nullptr || pSpot == nullptr)
        return 0;
    Vector3 point = start;
    // flWidth fills the parameter that takes the ring count in OctreeFindFreeSpots, and the cast
    // drops its fraction: 7.9 becomes 7, and 0.5 becomes 0.
    return gpOctree->FindFreeSpots(point, flHeading, flDistance, 1, pSpot, CHECK_CREATURES,
                                   KEEP_HEIGHT, AVOID_TRIGGER_ZONES, INT32(flWidth), NEED_WALKABLE);
}

// The developer key's octree query: the collision data shown in place of the
// level, or the level again.
void WorldServicesImpl::OctreeDebugQuery(Octree* pOctree)
{
    if (pOctree != nullptr)
        pOctree->ToggleGameDataView(GetWorld());
}

void WorldServicesImpl::NavigatorStopFollowing(Navigator* pNavigator)
{
    if (pNavigator != nullptr)
        pNavigator->SetLeader(nullptr);
}

// After combat: a patrol starts again with its stored radii, a point queue
// from its start.
void WorldServicesImpl::NavigatorRestartMovement(Navigator* pNavigator)
{
    constexpr float KEEP_RADIUS = -1.0f;
    if (pNavigator == nullptr)
        return;
    // Patrol mode is tested first, so a patrolling navigator that also has a path AI restarts only
    // its patrol. One with neither is left as it is.
    if ((pNavigator->m_ulMode & NAV_MODE_PATROL) != 0)
        pNavigator->BeginPatrol(KEEP_RADIUS, KEEP_RADIUS);
    else if (pNavigator->GetNavAI() != nullptr)
        pNavigator->RestartQueue();
}

// A level without octree file searches its game data through a tree of the
// surfaces' boxes.
bool WorldServicesImpl::SetUpGameData(GameData* pGameData)
{
    // The order matters: the tree is built only for data that is present and loaded without
    // failure, and the result of building it is the answer.
    return pGameData != nullptr && !pGameData->LoadFailed() && BuildGameDataTree(pGameData);
}

void WorldServicesImpl::GameDataFirstFrame()
{
    PreparePartyStep();
}

INT32 WorldServicesImpl::CurrentSoundEnvironment()
{
    // Both codes start as "none", so if the call leaves the acoustics code unwritten the result is
    // NO_SOUND_ENVIRONMENT. The floor sound is received only because the call takes both pointers;
    // it is not used here.
    UINT8 ucAcoustics = NO_SOUND_CODE;
    UINT8 ucFloorSound = NO_SOUND_CODE;
    GetPartyFloorSounds(&ucAcoustics, &ucFloorSound);
    return ucAcoustics == NO_SOUND_CODE ? NO_SOUND_ENVIRONMENT : INT32(ucAcoustics);
}

void WorldServicesImpl::PlacePartyNavigator(const Vector3& position)
{
    NavigatorSetPosition(gpPartyNavigator, position);
}

// The navigators keep their angles in radians.
void WorldServicesImpl::SetPartyNavigatorView(float flHeadingDegrees, float flPitchDegrees)
{
    if (gpPartyNavigator == nullptr)
        return;
    // Degrees are converted here, so 90 becomes about 1.571. NavigatorSetHeading does no such
    // conversion, and its callers must pass radians.
    gpPartyNavigator->SetHeading(flHeadingDegrees * DEGREES_TO_RADIANS);
    gpPartyNavigator->SetPitch(flPitchDegrees * DEGREES_TO_RADIANS);
}
