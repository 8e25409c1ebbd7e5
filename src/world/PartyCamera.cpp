/*
 * Gives the game free functions to read, turn, move and lock one camera, which they reach through
 * the object returned by GetRenderServices. Angles are passed to it in radians, and the degree
 * variants convert on the way in or out. Of the setters, SetGDCameraAngles and the reset that
 * calls it normalise the angles first; the others hand theirs on as given. The sight test takes
 * the eye point from here but leaves the geometry to gpOctree.
 */
#include "world/PartyCamera.h"

#include <cmath>

#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

namespace
{
constexpr float MAX_PITCH = 0.7853982f;
const Vector3 ZERO_POSITION{0.0f, 0.0f, 0.0f};

RenderServices& Camera()
{
    return GetRenderServices();
}

// fmod keeps the sign of its argument, so a negative rest is lifted by a full turn: -pi/2 becomes
// 3 pi/2.
float WrapHeading(float flHeading)
{
    float h = std::fmod(flHeading, TWO_PI);
    if (h < 0.0f)
        h += TWO_PI;
    return h;
}

float ClampPitch(float flPitch)
{
    return std::fmax(-MAX_PITCH, std::fmin(MAX_PITCH, flPitch));
}
} // namespace

bool PreparePartyCameraNode()
{
    return Camera().PrepareGDCamera();
}

float GetGDCameraHeading()
{
    return Camera().GDCameraHeading();
}

float GetGDCameraPitch()
{
    return Camera().GDCameraPitch();
}

float GetGDCameraHeadingInDegrees()
{
    return GetGDCameraHeading() * RADIANS_TO_DEGREES;
}

float GetGDCameraPitchInDegrees()
{
    return GetGDCameraPitch() * RADIANS_TO_DEGREES;
}

// Cuts the fraction off rather than rounding, so 359.9 gives 359.
INT32 GetGDCameraHeadingDegrees()
{
    return static_cast<INT32>(GetGDCameraHeadingInDegrees());
}

float GetGDCameraHeadingAndMatrix(float* pMatrix)
{
    if (pMatrix != nullptr)
        Camera().GDCameraHeadingMatrix(pMatrix);
    return GetGDCameraHeadingInDegrees();
}

void GetGDCameraAngles(float* pHeading, float* pPitch)
{
    for (UINT32 i = 0; i < GD_CAMERA_ANGLE_FLOATS; ++i)
        pHeading[i] = pPitch[i] = 0.0f;
    pHeading[0] = GetGDCameraHeading();
    pPitch[0] = GetGDCameraPitch();
}

void SetGDCameraAngles(float* pflHeading, float* pflPitch, Matrix3* pViewRotation)
{
    *pflHeading = WrapHeading(*pflHeading);
    *pflPitch = ClampPitch(*pflPitch);
    Camera().SetGDCameraHeading(*pflHeading);
    Camera().SetGDCameraPitch(*pflPitch);
    if (pViewRotation != nullptr)
        Camera().GDCameraViewRotation(&pViewRotation->m[0][0]);
}

void ResetGDCameraAngles(float* pflHeading, float* pflPitch, void* pWorld)
{
    (void)pWorld;
    SetGDCameraAngles(pflHeading, pflPitch, nullptr);
}

// Sets the pitch to 0 along with the heading, so the camera looks level afterwards.
bool SetGDCameraHeadingDegrees(float flDegrees)
{
    return Camera().SetGDCameraHeadingAndPitch(flDegrees * DEGREES_TO_RADIANS, 0.0f);
}

bool TurnGDCameraToHeadingDegrees(float flDegrees)
{
    return Camera().GDCameraTurnTo(flDegrees * DEGREES_TO_RADIANS, 0.0f);
}

void FaceGDCameraTowards(const Vector3& point)
{
    Camera().GDCameraFacePoint(point);
}

bool TurnGDCameraTowards(const Vector3& point)
{
    float flHeading = 0.0f;
    float flPitch = 0.0f;
    Camera().GDCameraAnglesToPoint(point, &flHeading, &flPitch);
    return Camera().GDCameraTurnTo(flHeading, flPitch);
}

bool IsGDCameraTurning()
{
    return Camera().IsGDCameraTimedTurn();
}

void LockGDCamera()
{
    Camera().SetGDCameraLocked(true);
}

bool UnlockGDCameraAndRelevel()
{
    // The result of the relevelling is kept while the lock request is cleared, which happens
    // whether or not it succeeded.
    bool fResult = Camera().RelevelGDCamera();
    gfCameraLockRequest = 0;
    return fResult;
}

void UpdateGDCameraFromMovement(const Matrix3& rotation)
{
    // Without party movement a null pointer stands in for the velocity.
    Camera().SetGDCameraFromRotation(&rotation.m[0][0],
                                     gpMovement ? &gpMovement->vOwnVelocity : nullptr);
}

void GetGDCameraPosition(Vector3* pPosition)
{
    // Cleared first, so the caller gets a defined point even if the call below writes nothing.
    pPosition->Clear();
    Camera().GDCameraPosition(pPosition);
}

void SetGDCameraPosition(const Vector3& point)
{
    Vector3 difference;
    // Exactly zero stands for a missing position.
    if (Vector3Subtract(difference, point, ZERO_POSITION).Length() == 0.0f)
        return;
    // Announced before the new position is stored, and skipped together with it for a zero point.
    Camera().InvalidateVisibility();
    Camera().SetGDCameraPositionRaw(point);
}

void GetPointAheadOfGDCamera(float flDistance, Vector3* pPoint)
{
    Camera().GDCameraPointAhead(flDistance, pPoint);
}

void GetPointAheadOfGDCameraInPlace(float flDistance, Vector3& point)
{
    Vector3 ahead = point;
    GetPointAheadOfGDCamera(flDistance, &ahead);
    point = ahead;
}

bool IsPointVisibleFromGDCamera(const Vector3& point)
{
    // With no octree there is nothing to block the line, so the point counts as visible.
    if (gpOctree == nullptr)
        return true;
    Vector3 eye;
    GetGDCameraPosition(&eye);
    Vector3 end = point;
    return gpOctree->IsLineClear(eye, end, true);
}
