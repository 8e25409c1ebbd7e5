#include "world/WorldServicesImpl.h"

#include <vector>

#include "services/NotBuilt.h"
#include "world/Octree.h"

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
