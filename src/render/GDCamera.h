#pragma once
// The party's view: eye position, heading and pitch with their rotation
// matrices, the library camera node it drives, manual turning with
// acceleration and braking, and timed, eased turns toward a direction.

#include "platform/Types.h"
#include "services/Vector3.h"
#include "sr/srMath.h"

class srCamera;
class srNode;

using Matrix3F = srMatrix3T<float>;

// Flag bits of the party camera.
inline constexpr UINT32 GDCAM_MANUAL_LOCK = 0x01;
inline constexpr UINT32 GDCAM_PITCH_AT_TOP = 0x04;
inline constexpr UINT32 GDCAM_PITCH_AT_BOTTOM = 0x08;
inline constexpr UINT32 GDCAM_PITCH_BRAKING = 0x10;
inline constexpr UINT32 GDCAM_TARGET_FOLLOWS = 0x20;
inline constexpr UINT32 GDCAM_HEADING_MOVING = 0x40;
inline constexpr UINT32 GDCAM_SET_NOW = 0x80;

inline constexpr float GDCAM_MAX_PITCH = 0.7853982f;
inline constexpr float GDCAM_FULL_TURN = 6.2831855f;
// One turn input, and the pitch speed limit.
inline constexpr float GDCAM_TURN_ACCELERATION = 0.1745329f;
inline constexpr float GDCAM_EYE_HEIGHT = 1000.0f;
// The shared factor of the party movement's forward vectors.
inline constexpr float GDCAM_MOVEMENT_FACTOR = 375.0f;

// A one-shot countdown on the platform clock: done once its span has passed
// since the last restart.
struct GDCountdown
{
    UINT32 uiStart = 0;
    UINT32 uiSpan = 0;
    bool fDone = false;

    void Restart();
    // Updates and returns the done flag.
    bool CheckElapsed();
};

class GDCamera
{
  public:
    GDCamera();

    srCamera* AttachCamera(srNode* pParent, srCamera* pNode);
    // Angles from the matrix's forward column; with a velocity, it gets the
    // forward vector times the movement factor. The view rotation is written
    // back into the matrix.
    void SetFromMatrix(Matrix3F* pMatrix, Vector3* pVelocity);
    void FaceNow(const Vector3& point);
    INT32 FaceCamera(const Vector3& point, bool fKeepPitch);
    bool SetAnglesNow(float flPitch, float flHeading);
    INT32 TurnTo(float flPitch, float flHeading);
    bool GetTurnToSee(const Vector3& point, float* pflHeading, float* pflPitch);
    void UpdateTurn(float flTimeStep);
    void TurnHeadingInput(float flAcceleration);
    void TurnPitchInput(float flAcceleration);
    void SetManualLock(bool fOn);
    void SetPitch(float flPitch);
    void SetHeading(float flHeading);
    void SetAngles(float flHeading, float flPitch);
    void GetViewRotation(Matrix3F* pMatrix);
    void LevelPitch();
    void GetPointAhead(float flDistance, Vector3* pPoint);

    UINT32 uiFlags = 0;
    float flHeading = 0.0f;
    float flPitch = 0.0f;
    Matrix3F mPitch;
    Matrix3F mHeading;
    Matrix3F mView;
    Vector3 vForward{0, 0, 1};
    float flFrameTime = 0.0f;
    UINT8 fTurning = 0;
    UINT8 fFastTurn = 0;
    Vector3 vPosition{0, GDCAM_EYE_HEIGHT, 0};
    float flTargetHeading = 0.0f, flTargetPitch = 0.0f;
    float flStartHeading = 0.0f, flStartPitch = 0.0f;
    float flHeadingSpeed = 0.0f, flPitchSpeed = 0.0f;
    float flHeadingDistance = 0.0f, flPitchDistance = 0.0f;
    float flTurnDuration = 0.0f;
    GDCountdown countdown;

  private:
    bool IsRequestRefused();
    // False (nothing changed) when the point is nearer than one unit.
    bool AnglesToPoint(const Vector3& point, float* pflHeading, float* pflPitch) const;
    void CancelTimedTurn();
    void BrakePitch();
};

// The party camera; created by PrepareGDCamera, freed by FreeGDCamera.
extern GDCamera* gpGDCamera;
// The maximum manual heading speed, set by the party movement.
extern float gflMaxHeadingTurnSpeed;
// The library camera the party camera drives.
extern srCamera* gpGDCameraNode;

bool PrepareGDCamera();
void FreeGDCamera();

// Multiplies the matrix on the right by the rotation about x with that sine
// and cosine.
void RotateMatrix3(Matrix3F& matrix, float flSin, float flCos);
// Wraps into [0, 2 pi).
float WrapGDHeading(float flHeading);
float ClampGDPitch(float flPitch);
