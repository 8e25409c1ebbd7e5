#pragma once
// The party's eye as the rest of the game reaches it: position, heading and
// pitch in radians or degrees, turns toward points and headings, the point
// ahead, and the line of sight from the camera.

#include "platform/Types.h"
#include "world/Vector3.h"

bool PreparePartyCameraNode();
float GetGDCameraHeading();
float GetGDCameraPitch();
float GetGDCameraHeadingInDegrees();
float GetGDCameraPitchInDegrees();
INT32 GetGDCameraHeadingDegrees();
// Copies the heading matrix (nine floats) when pMatrix is given.
float GetGDCameraHeadingAndMatrix(float* pMatrix);
// Six floats each: the first of the first gets the heading, of the second
// the pitch.
inline constexpr UINT32 GD_CAMERA_ANGLE_FLOATS = 6;
void GetGDCameraAngles(float* pHeading, float* pPitch);
// Heading wrapped into 0..2 pi, pitch clamped to +-pi/4; both written back.
void SetGDCameraAngles(float* pflHeading, float* pflPitch, Matrix3* pViewRotation);
void ResetGDCameraAngles(float* pflHeading, float* pflPitch, void* pWorld);
bool SetGDCameraHeadingDegrees(float flDegrees);
bool TurnGDCameraToHeadingDegrees(float flDegrees);
void FaceGDCameraTowards(const Vector3& point);
bool TurnGDCameraTowards(const Vector3& point);
bool IsGDCameraTurning();
void LockGDCamera();
bool UnlockGDCameraAndRelevel();
void UpdateGDCameraFromMovement(const Matrix3& rotation);
void GetGDCameraPosition(Vector3* pPosition);
void SetGDCameraPosition(const Vector3& point);
void GetPointAheadOfGDCamera(float flDistance, Vector3* pPoint);
void GetPointAheadOfGDCameraInPlace(float flDistance, Vector3& point);
bool IsPointVisibleFromGDCamera(const Vector3& point);
