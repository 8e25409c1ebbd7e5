/*
 * Answers what the octree and the collision world ask about their surroundings by reading the live
 * objects behind the globals and services: render meshes, navigators, the path planner and the
 * level runtime. Nothing is cached here, so an answer holds only for the moment of the call.
 * Lookups go from an id to an object through the two helpers or the monster manager, and a missing
 * object or planner gives a plain default instead of an error. The prop methods hand their
 * question straight on to the level services.
 */
#include "world/LevelSources.h"

#include "game/MonsterManager.h"
#include "render/3dapi.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srModel.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"
#include "world/Pathing.h"

namespace
{
// The party's sphere is its navigator's current radius times this.
constexpr float PARTY_RADIUS_SCALE = 1.0f;
// Ids other than this one are looked up as monsters, and that lookup gives null for 0 and the
// remaining negative numbers.
constexpr INT32 MOVER_PARTY = -1;

// The class check is what makes the static_cast valid: a node may hold another kind of model, and
// then the result is null just as for an index past the end.
srMeshModel* SubMeshModel(UINT32 ulSubMesh)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr || ulSubMesh >= pWorld->psrMeshes.size())
        return nullptr;
    srModelInstance* pNode = pWorld->psrMeshes[ulSubMesh];
    srModel* pModel = pNode != nullptr ? pNode->getModel() : nullptr;
    if (pModel == nullptr || !pModel->isKindOf(srMeshModel::CLASS_ID))
        return nullptr;
    return static_cast<srMeshModel*>(pModel);
}

Navigator* MoverNavigator(INT32 iMoverId)
{
    return iMoverId == MOVER_PARTY ? gpPartyNavigator : MonsterNavigatorFromID(iMoverId);
}
} // namespace

// The output is filled while the corners are still being checked, so after a false result it may
// hold the plane and some of the corners. Callers must use it only on true.
bool WorldMeshSource::GetSubMeshTriangle(UINT32 ulSubMesh, UINT32 ulPolygon, MeshTriangle* pOut)
{
    srMeshModel* pMesh = SubMeshModel(ulSubMesh);
    if (pMesh == nullptr || pOut == nullptr || ulPolygon >= UINT32(pMesh->getPolygonCount()))
        return false;
    const srPolyEqtns* pPlanes = pMesh->getPolyEqtns();
    const srPolyVertex* pCorners = pMesh->getPolyVertex();
    const srVertLoc* pVertices = pMesh->getVertexLoc();
    if (pPlanes == nullptr || pCorners == nullptr || pVertices == nullptr)
        return false;
    const srPolyEqtns& plane = pPlanes[ulPolygon];
    pOut->vNormal = Vector3(plane.a, plane.b, plane.c);
    pOut->flPlaneD = plane.d;
    for (int c = 0; c < 3; ++c)
    {
        const INT32 iVertex = pCorners[ulPolygon].v[c];
        if (iVertex < 0 || iVertex >= pMesh->getVertexCount())
            return false;
        pOut->avCorners[c] = pVertices[iVertex];
    }
    return true;
}

// A monster is left out when it shares even one bit with the class mask: a blocker mask of 6
// against a class mask of 2 gives false. The centre is the foot position raised by the target
// height.
bool WorldNeighbours::GetMonsterSphere(INT32 iMonsterId, UINT32 ulClassMask, CreatureSphere* pOut)
{
    Navigator* pNavigator = MonsterNavigatorFromID(iMonsterId);
    if (pNavigator == nullptr || pOut == nullptr || !pNavigator->m_fCollidable ||
        (UINT32(pNavigator->m_iBlockerTypeMask) & ulClassMask) != 0)
        return false;
    pNavigator->GetPosition(pOut->vPosition);
    pOut->vCentre = pOut->vPosition;
    pOut->vCentre.y += pNavigator->m_flTargetHeight;
    pOut->flRadius = pNavigator->m_flCurrentRadius;
    pOut->flFightRadius = pNavigator->m_flFightRadius;
    return true;
}

// The centre comes from the camera and the position from the navigator, so unlike a monster's
// sphere the two need not lie on one vertical line.
bool WorldNeighbours::GetPartySphere(CreatureSphere* pOut)
{
    if (gpPartyNavigator == nullptr || pOut == nullptr)
        return false;
    GetGDCameraPosition(&pOut->vCentre);
    gpPartyNavigator->GetPosition(pOut->vPosition);
    pOut->flRadius = gpPartyNavigator->m_flCurrentRadius * PARTY_RADIUS_SCALE;
    pOut->flFightRadius = gpPartyNavigator->m_flFightRadius;
    return true;
}

float WorldNeighbours::LargestNavigatorRadius()
{
    return gflLargestNavRadius;
}

// The list is built with the fight radius, whatever the mover's current radius is.
bool WorldNeighbours::BuildAvoidList(INT32 iMoverId)
{
    Navigator* pMover = MoverNavigator(iMoverId);
    if (pMover == nullptr || gpPathing == nullptr)
        return false;
    gpPathing->BuildAvoidList(pMover->Request(), pMover->m_flFightRadius);
    return true;
}

bool WorldNeighbours::IsAvoided(INT32 iMonsterId)
{
    return gpPathing != nullptr && gpPathing->IsAvoided(iMonsterId, nullptr, Vector3(0, 0, 0));
}

void WorldNeighbours::ResetPartyRadius()
{
    if (gpPartyNavigator != nullptr)
        gpPartyNavigator->m_flCurrentRadius = gpPartyNavigator->m_flWalkRadius;
}

bool WorldNeighbours::HasPathPlanner()
{
    return gpPathing != nullptr;
}

bool WorldNeighbours::FindNode(const Vector3& point)
{
    // The planner gets a copy, so the caller's point stays as it was whatever the search does to
    // its argument.
    Vector3 p = point;
    return gpPathing != nullptr && gpPathing->FindNode(p, false);
}

bool WorldNeighbours::HasClearance(const Vector3& point, float flRadius)
{
    Vector3 p = point;
    return gpPathing != nullptr && gpPathing->HasClearance(p, flRadius, false);
}

// Without a planner this answers true, the opposite of FindNode and HasClearance: a level that
// plans nothing lets creatures walk straight.
bool WorldNeighbours::CanWalk(const Vector3& from, const Vector3& to)
{
    Vector3 end = to;
    return gpPathing == nullptr || gpPathing->CanWalk(from, end, false, false);
}

Vector3 WorldNeighbours::GetGroundNormal(const Vector3& point)
{
    // Straight up is the answer for level ground and also the fallback when no planner exists.
    Vector3 normal(0, 1, 0);
    if (gpPathing != nullptr)
        gpPathing->GetGroundNormal(point, normal);
    return normal;
}

float WorldNeighbours::RangeDistance(INT32 iCategory)
{
    return GetCombatServices().CalcRangeDistance(iCategory);
}

bool WorldNeighbours::IsPointInTriggerRing(const Vector3& point)
{
    return GetLevelServices().IsPointInAction52TriggerRing(point);
}

bool WorldPropSource::GetPropCollision(INT32 iProp, PropCollision* pOut)
{
    return GetLevelServices().PropCollisionData(iProp, pOut, false);
}

bool WorldPropSource::IsPropClosing(INT32 iProp)
{
    return GetLevelServices().PropIsClosing(iProp);
}

void WorldPropSource::ReversePropDirection(INT32 iProp)
{
    GetLevelServices().PropReverse(iProp);
}

bool WorldPropSource::GetShownPropCollision(INT32 iProp, PropCollision* pOut)
{
    return GetLevelServices().PropCollisionData(iProp, pOut, true);
}
