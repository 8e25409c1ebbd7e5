/*
 * Works out headings, elevations and distances between points, and answers whether monsters and
 * the party can see or face each other. Sight lines run between monster eyes, the party camera or
 * a given point through the level octree, in two forms: a plain clear-or-blocked test, and a trace
 * that tells a wall from an object and fills two optional flags. Facing tests compare the heading
 * toward a target with the monster's own heading. Nothing is kept between calls, and without an
 * octree a line counts as clear.
 */
#include "objects/MonsterSight.h"

#include <cmath>

#include "game/UtilityFunctions.h"
#include "objects/Monster.h"
#include "platform/DebugOutput.h"
#include "render/3dapi.h"
#include "sr/srAssert.h"
#include "sr/srScene.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
constexpr float HALF_PI = 1.570796f;
constexpr float HALF_PI_PRECISE = 1.5707963f;
// An eighth of a turn to either side, so a target inside a 90 degree fan counts as faced.
constexpr float FACING_LIMIT = 0.78539815f;
constexpr INT32 NO_EXCLUDED_ID = -1;

Vector3 PartyCameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

// The level's trace: 1 level geometry (or a prop) hit, -1 an object, 0 clear.
INT32 Trace(const Vector3& from, const Vector3& to, INT32 iExcluded, INT32 iMover)
{
    if (gpOctree == nullptr)
        return 0;
    // The octree gets a local copy of the end point, so nothing it does to it reaches the caller.
    Vector3 end = to;
    return gpOctree->TraceSegment(from, end, true, iExcluded, iMover, true, false);
}

bool LineClear(const Vector3& from, const Vector3& to, bool fWithProps)
{
    if (gpOctree == nullptr)
        return true;
    Vector3 end = to;
    return gpOctree->IsLineClear(from, end, fWithProps);
}

void TraceOutputs(INT32 iHit, bool* pfClear, bool* pfNoWall)
{
    // A hit of -1 gives not clear but no wall, 1 gives false for both, 0 gives true for both.
    // Either pointer may be null when the caller wants one answer.
    if (pfClear != nullptr)
        *pfClear = iHit == 0;
    if (pfNoWall != nullptr)
        *pfNoWall = iHit != 1;
}

INT32 MoverId(Monster* pMonster)
{
    return static_cast<INT32>(pMonster->Request().iMoverId);
}

// Needs a monster; both callers check for null first. Heading 0.2 and target angle 0.9 differ by
// 0.7 and pass, while 0.2 and 1.1 differ by 0.9 and fail.
bool FacingWithin(Monster* pMonster, const Vector3& target)
{
    Vector3 position;
    pMonster->GetPosition(position);
    const float flToTarget = NormalizeAngle(AngleToTargetCPP(position, target));
    const float flHeading = NormalizeAngle(pMonster->GetHeading());
    // Taken without wrapping round the full turn.
    return std::fabs(flToTarget - flHeading) <= FACING_LIMIT;
}
} // namespace

float AngleToTargetCPP(const Vector3& from, const Vector3& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    // With no z difference the sign of dx picks the quarter turn, and two equal points give
    // -HALF_PI. Otherwise dx 3 and dz 3 give atan2(3, 3), about 0.785.
    if (dz == 0.0f)
        return dx > 0.0f ? HALF_PI : -HALF_PI;
    const float flAngle = std::atan2(dx, dz);
    if (!std::isfinite(flAngle))
    {
        DEBUG_MSG("ERROR: Suppressed bad float value in AngleToTargetCPP");
        return 0.0f;
    }
    return flAngle;
}

float ElevationToTargetCPP(const Vector3& from, const Vector3& to)
{
    const float d = PointDistance(from, to);
    const float dy = to.y - from.y;
    // Tested before the division below, since equal points have no direction.
    if (d == 0.0f)
        return 0.0f;
    // Negative when the target is higher: dy 3 over d 5 gives about 0.93 - 1.57 = -0.64. A level
    // target gives about 0, one straight below about 1.57.
    const float flAngle = std::acos(dy / d) - HALF_PI_PRECISE;
    if (!std::isfinite(flAngle))
    {
        DEBUG_MSG("ERROR: Suppressed bad float value in ElevationToTargetCPP");
        return 0.0f;
    }
    return flAngle;
}

float ElevationToParty(const Vector3& point)
{
    return ElevationToTargetCPP(point, PartyCameraPosition());
}

// Measured at the point and looking toward the camera, not from the camera outward.
float AngleToTargetFromParty(const Vector3& point)
{
    return AngleToTargetCPP(point, PartyCameraPosition());
}

float AngleFromPartyToPos(const Vector3& point)
{
    return AngleToTargetFromParty(point);
}

float PointDistance(const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float MonsterDistanceFromCamera(World* pWorld, Monster* pMonster)
{
    Vector3 lo, hi;
    // Checked left to right, so GetBounds is not called on a null monster. A real distance cannot
    // be negative, which keeps -1 free for failure.
    if (pWorld == nullptr || pMonster == nullptr || !pMonster->GetBounds(&lo, &hi))
        return -1.0f;
    Vector3 centre = PlacementGetPosition(pMonster->Rep());
    centre.z += (hi.z - lo.z) / 2.0f;
    float camera[3] = {0, 0, 0};
    GetWorldCameraPosition(pWorld, camera);
    return PointDistance(Vector3(camera[0], camera[1], camera[2]), centre);
}

bool PointInBox(const Vector3& point, const Vector3& vMin, const Vector3& vMax)
{
    return point.x >= vMin.x && point.x <= vMax.x && point.y >= vMin.y && point.y <= vMax.y &&
           point.z >= vMin.z && point.z <= vMax.z;
}

bool BoxesOverlap(const Vector3& minA, const Vector3& maxA, const Vector3& minB,
                  const Vector3& maxB)
{
    // Touching faces count as overlap: on one axis the spans 0 to 2 and 2 to 5 meet, 0 to 2 and 3
    // to 5 do not.
    return maxA.x >= minB.x && maxB.x >= minA.x && maxA.y >= minB.y && maxB.y >= minA.y &&
           maxA.z >= minB.z && maxB.z >= minA.z;
}

bool IsPointInCameraView(const Vector3& point)
{
    srCamera* pCamera = WorldCamera(GetWorld());
    srVector3T<float> out;
    if (pCamera == nullptr || !pCamera->project(point, out))
        return false;
    return out.x >= 0.0f && out.x <= 1.0f && out.y >= 0.0f && out.y <= 1.0f;
}

Vector3 MonsterEye(Monster* pMonster)
{
    Vector3 eye;
    pMonster->GetPosition(eye);
    eye.y += pMonster->m_flTargetHeight;
    return eye;
}

bool MonsterCanSeePoint(Monster* pMonster, const Vector3& point)
{
    // Passes false for props, where the other line tests here pass true.
    return pMonster != nullptr && LineClear(point, MonsterEye(pMonster), false);
}

bool MonsterCanSeeParty(Monster* pMonster)
{
    return pMonster != nullptr && LineClear(MonsterEye(pMonster), PartyCameraPosition(), true);
}

void MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall)
{
    // A null monster is treated as a wall hit, so both flags come out false.
    if (pMonster == nullptr)
        return TraceOutputs(1, pfClear, pfNoWall);
    TraceOutputs(
        Trace(MonsterEye(pMonster), PartyCameraPosition(), NO_EXCLUDED_ID, MoverId(pMonster)),
        pfClear, pfNoWall);
}

bool PartyCanSeeMonster(Monster* pMonster, bool fBoxMode)
{
    if (pMonster == nullptr)
        return false;
    const Vector3 eye = PartyCameraPosition();
    if (!fBoxMode)
        return LineClear(eye, MonsterEye(pMonster), true);
    Vector3 lo, hi, position;
    if (!pMonster->GetBounds(&lo, &hi))
        return false;
    pMonster->GetPosition(position);
    // The bounds are relative to the monster's position and must be shifted before they are
    // compared with the camera's world point.
    lo = Vector3(lo.x + position.x, lo.y + position.y, lo.z + position.z);
    hi = Vector3(hi.x + position.x, hi.y + position.y, hi.z + position.z);
    const Vector3 centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    if (LineClear(eye, centre, true))
        return true;
    // The bits of the index pick the corner: 5 is binary 101, so hi.x, lo.y, hi.z. The first clear
    // line ends the search.
    for (INT32 iCorner = 0; iCorner < 8; ++iCorner)
    {
        const Vector3 corner((iCorner & 1) ? hi.x : lo.x, (iCorner & 2) ? hi.y : lo.y,
                             (iCorner & 4) ? hi.z : lo.z);
        if (LineClear(eye, corner, true))
            return true;
    }
    return false;
}

void MonsterTraceFromPoint(Monster* pMonster, bool* pfClear, bool* pfNoWall, const Vector3* pPoint)
{
    if (pMonster == nullptr)
        return TraceOutputs(1, pfClear, pfNoWall);
    const Vector3 from = pPoint != nullptr ? *pPoint : PartyCameraPosition();
    // The monster stands at the far end here, so its id goes in as the excluded one, not as the
    // mover.
    TraceOutputs(Trace(from, MonsterEye(pMonster), MoverId(pMonster), NO_EXCLUDED_ID), pfClear,
                 pfNoWall);
}

bool MonsterCanSeeMonster(Monster* pMonster, Monster* pOther)
{
    return pMonster != nullptr && pOther != nullptr &&
           LineClear(MonsterEye(pMonster), MonsterEye(pOther), true);
}

void MonsterTraceToMonster(Monster* pMonster, Monster* pOther, bool* pfClear, bool* pfNoWall)
{
    if (pMonster == nullptr || pOther == nullptr)
        return TraceOutputs(1, pfClear, pfNoWall);
    TraceOutputs(
        Trace(MonsterEye(pMonster), MonsterEye(pOther), MoverId(pOther), MoverId(pMonster)),
        pfClear, pfNoWall);
}

bool IsFacingMonster(Monster* pMonster, Monster* pOther)
{
    if (pOther == nullptr)
    {
        srAssertFail("pMonsterB", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (pMonster == nullptr)
        return false;
    Vector3 target;
    pOther->GetPosition(target);
    return FacingWithin(pMonster, target);
}

bool IsFacingParty(Monster* pMonster)
{
    if (gpPartyNavigator == nullptr)
    {
        srAssertFail("pPlayer", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (pMonster == nullptr)
        return false;
    Vector3 target;
    // The target is the navigator's position, not the camera; the heading uses x and z, so the
    // height difference has no effect.
    gpPartyNavigator->GetPosition(target);
    return FacingWithin(pMonster, target);
}
