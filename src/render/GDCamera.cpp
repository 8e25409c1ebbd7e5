/*
 * Keeps a view direction as heading and pitch and builds the rotation of the world camera from
 * them. The angles change at once, by a timed turn that TurnTo sets up and UpdateTurn carries out,
 * or by manual input that speeds up and brakes. Manual input normally shuts out other requests
 * until a second has passed. UpdateTurn has to run each frame before the input methods, because it
 * stores the frame time they use. A changed angle updates its own matrix, but the combined mView
 * is current only after GetViewRotation.
 */
#include "render/GDCamera.h"

#include <cmath>
#include <new>

#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "render/3dapi.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srScene.h"

// Made by PrepareGDCamera and deleted by FreeGDCamera.
GDCamera* gpGDCamera = nullptr;
// About 20 degrees per time unit, the cap on heading speed from manual input; timed turns do not
// use it.
float gflMaxHeadingTurnSpeed = 0.3490659f;
srCamera* gpGDCameraNode = nullptr;

namespace
{
constexpr float PI_F = 3.1415927f;
constexpr float HALF_PI_F = 1.570796f;
constexpr float WRAP_TURN = 6.283185f;
// The base turn rate of timed turns (radians per time unit) and its inverse.
constexpr float BASE_TURN_RATE = 0.31415927f;
constexpr float TURN_TIME_PER_RADIAN = 3.1830987f;
constexpr float SMALL_HEADING_CHANGE = 0.01f;
constexpr float NO_TURN_SUM = 0.001f;
// About 1.8 degrees. In a turn led by pitch, a smaller heading change is not animated but set when
// the turn ends.
constexpr float LEAST_HEADING_TURN = 0.03141593f;
constexpr float PITCH_SPEED_DEAD_BAND = 0.001f;
// Predicted stopping distance of the pitch: speed squared times this.
constexpr float PITCH_STOP_FACTOR = 5.7295775f;
constexpr UINT32 MANUAL_LOCK_MILLISECONDS = 1000;
constexpr float LEAST_FACING_DISTANCE = 1.0f;
// The view cone of GetTurnToSee.
constexpr float SEE_HEADING_LIMIT = 0.5563237f;
// Half of SEE_HEADING_LIMIT.
constexpr float SEE_HEADING_STEP = 0.2781619f;
constexpr float SEE_PITCH_DOWN_LIMIT = 0.2168571f;
constexpr float SEE_PITCH_UP_LIMIT = -0.2168571f;
constexpr float SEE_PITCH_UP_LIMIT_NARROW = -0.1084286f;
constexpr float SEE_PITCH_STEP = 0.1084286f;
// Placement of a new library camera.
constexpr double CAMERA_NEAR = 250.0;
constexpr double CAMERA_FAR = 75000.0;
constexpr double CAMERA_FOV = 1.5707963267948966;

// Rounding can push a quotient slightly past 1, where acos and asin have no result. Because fmin
// passes over a NaN, a NaN comes out as 1.
float Clamp1(float v)
{
    return std::fmax(-1.0f, std::fmin(1.0f, v));
}

// Turns about the vertical axis. The third column, the forward direction, is (s, 0, c): heading 0
// faces +z and a quarter turn faces +x.
Matrix3F HeadingMatrix(float flHeading)
{
    float c = std::cos(flHeading), s = std::sin(flHeading);
    return Matrix3F::rows({c, 0, s}, {0, 1, 0}, {-s, 0, c});
}

// Turns about the x axis. Forward becomes (0, -s, c), so a positive pitch looks down.
Matrix3F PitchMatrix(float flPitch)
{
    float c = std::cos(flPitch), s = std::sin(flPitch);
    return Matrix3F::rows({1, 0, 0}, {0, c, -s}, {0, s, c});
}

bool ManualTurnsLock()
{
    ConversationServices& conversation = GetConversationServices();
    return !conversation.IsNPCInteractionActive() && !conversation.IsPlayerInputLocked();
}

// Moves v toward 0 by the step, stopping at 0.
float TowardZero(float v, float flStep)
{
    if (v > 0.0f)
        return std::fmax(0.0f, v - flStep);
    return std::fmin(0.0f, v + flStep);
}

// Takes off or adds one full turn at most, which is enough for the difference of two wrapped
// angles. 3.5 becomes 3.5 - GDCAM_FULL_TURN, the same direction by the shorter way.
float IntoHalfTurn(float v)
{
    if (std::fabs(v) > PI_F)
        v += v > 0.0f ? -GDCAM_FULL_TURN : GDCAM_FULL_TURN;
    return v;
}

float HeadingBetween(const Vector3& from, const Vector3& to)
{
    float dx = to.x - from.x, dz = to.z - from.z;
    if (dz == 0.0f)
        return dx < 0.0f ? -HALF_PI_F : HALF_PI_F;
    float h = std::atan2(dx, dz);
    return std::isfinite(h) ? h : 0.0f;
}

// Signed like the pitch: a point straight above has acos(1) = 0 and gives about -1.57. Two equal
// points give 0.
float ElevationBetween(const Vector3& from, const Vector3& to)
{
    srVector3T<float> d = to - from;
    float flDistance = d.length();
    if (flDistance == 0.0f)
        return 0.0f;
    return std::acos(Clamp1(d.y / flDistance)) - 1.5707963f;
}
} // namespace

void GDCountdown::Restart()
{
    uiStart = GetTickCount32();
    fDone = false;
}

bool GDCountdown::CheckElapsed()
{
    // Once elapsed, the answer stays true until Restart, even after the tick count wraps. The
    // unsigned difference copes with a wrap during the span.
    if (!fDone && GetTickCount32() - uiStart >= uiSpan)
        fDone = true;
    return fDone;
}

float WrapGDHeading(float flHeading)
{
    if (!std::isfinite(flHeading))
        return 0.0f;
    float h = std::fmod(flHeading, GDCAM_FULL_TURN);
    if (h < 0.0f)
        h += GDCAM_FULL_TURN;
    // Adding a full turn to a tiny negative rest can round to exactly a full turn, which has to
    // become 0.
    return h >= GDCAM_FULL_TURN ? 0.0f : h;
}

float ClampGDPitch(float flPitch)
{
    return std::fmax(-GDCAM_MAX_PITCH, std::fmin(GDCAM_MAX_PITCH, flPitch));
}

void RotateMatrix3(Matrix3F& matrix, float flSin, float flCos)
{
    matrix = matrix * Matrix3F::rows({1, 0, 0}, {0, flCos, -flSin}, {0, flSin, flCos});
}

GDCamera::GDCamera()
{
    mPitch.setIdentity();
    mHeading.setIdentity();
    mView.setIdentity();
    // No manual turn has been made yet: requests are taken at once.
    countdown.uiSpan = MANUAL_LOCK_MILLISECONDS;
    countdown.uiStart = GetTickCount32();
    countdown.fDone = true;
    GetViewRotation(nullptr);
}

// During an NPC interaction requests are accepted in spite of the lock. Otherwise they are refused
// while the manual lock is set and until the countdown from the last manual turn has run out.
bool GDCamera::IsRequestRefused()
{
    if (GetConversationServices().IsNPCInteractionActive())
        return false;
    if (uiFlags & GDCAM_MANUAL_LOCK)
        return true;
    return !countdown.CheckElapsed();
}

// Finds the heading and pitch that look at a point. A point closer than LEAST_FACING_DISTANCE
// gives false and leaves the outputs unwritten, which also keeps the division below away from
// zero.
bool GDCamera::AnglesToPoint(const Vector3& point, float* pflHeading, float* pflPitch) const
{
    srVector3T<float> d = point - vPosition;
    float flLength = d.length();
    if (flLength < LEAST_FACING_DISTANCE)
    {
        DebugMessage("ERROR in camera facing: Camera was told to look at itself!", __LINE__,
                     __FILE__);
        return false;
    }
    d = d * (1.0f / flLength);
    *pflPitch = -std::asin(Clamp1(d.y));
    float flFlat = std::sqrt(d.x * d.x + d.z * d.z);
    // Straight above or below: any heading sees it, so the current one stays.
    if (flFlat == 0.0f)
    {
        *pflHeading = flHeading;
        return true;
    }
    // acos covers only half a turn, so the sign of x picks the side. For a point straight towards
    // -x the angle is 1.57 and the heading 4.71.
    float flAngle = std::acos(Clamp1(d.z / flFlat));
    *pflHeading = d.x < 0.0f ? WRAP_TURN - flAngle : flAngle;
    return true;
}

void GDCamera::CancelTimedTurn()
{
    fTurning = 0;
}

// With a parent a new camera node is made and pNode is ignored. Without one, pNode or else the
// node already in use is set to this position. Null means there is no node. A turn under way is
// stopped.
srCamera* GDCamera::AttachCamera(srNode* pParent, srCamera* pNode)
{
    if (pParent != nullptr)
    {
        srCamera* pCamera = new (std::nothrow) srCamera(pParent);
        if (pCamera == nullptr)
            return nullptr;
        pCamera->setName("Dunvale Camera");
        pCamera->setLocation(vPosition);
        pCamera->setClipRange(CAMERA_NEAR, CAMERA_FAR);
        pCamera->setRotation(0.0, 0.0, 0.0);
        pCamera->setEnvironmentRange(0.0, 1.0);
        pCamera->setViewPlane(CAMERA_FOV, CAMERA_FOV);
        gpGDCameraNode = pCamera;
    }
    else
    {
        if (pNode != nullptr)
            gpGDCameraNode = pNode;
        if (gpGDCameraNode == nullptr)
            return nullptr;
        gpGDCameraNode->setLocation(vPosition);
        gpGDCameraNode->setRotation(0.0, 0.0, 0.0);
    }
    fTurning = 0;
    fFastTurn = 0;
    // mView may be older than the angles, so it is rebuilt before the node gets it.
    GetViewRotation(nullptr);
    gpGDCameraNode->setRotation(mView);
    return gpGDCameraNode;
}

// Takes heading and pitch from the matrix's forward column and writes back a matrix rebuilt from
// them, so roll is lost and the pitch is limited. A forward of exactly +z means both angles are 0,
// and pVelocity is then not written.
void GDCamera::SetFromMatrix(Matrix3F* pMatrix, Vector3* pVelocity)
{
    srVector3T<float> forward = pMatrix->column(2);
    float flNewHeading = 0.0f, flNewPitch = 0.0f;
    if (!(forward.x == 0.0f && forward.y == 0.0f && forward.z == 1.0f))
    {
        if (pVelocity != nullptr)
            *pVelocity = Vector3(forward * GDCAM_MOVEMENT_FACTOR);
        flNewPitch = std::acos(Clamp1(forward.y)) - HALF_PI_F;
        float flFlat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        // For a forward straight up or down this is 0 divided by 0; Clamp1 makes it 1 and the
        // heading 0.
        float flAngle = std::acos(Clamp1(forward.z / flFlat));
        flNewHeading = forward.x < 0.0f ? GDCAM_FULL_TURN - flAngle : flAngle;
    }
    if (!std::isfinite(flNewHeading) || !std::isfinite(flNewPitch))
        return;
    SetAngles(flNewHeading, flNewPitch);
    *pMatrix = mView;
}

void GDCamera::FaceNow(const Vector3& point)
{
    if (IsRequestRefused())
        return;
    float flNewHeading = 0.0f, flNewPitch = 0.0f;
    if (!AnglesToPoint(point, &flNewHeading, &flNewPitch) || IsRequestRefused())
        return;
    flTargetPitch = flNewPitch;
    // Replaces all flags, so braking and limit marks of earlier manual turns end here too.
    uiFlags = GDCAM_SET_NOW;
    fTurning = 0;
    flHeading = WrapGDHeading(flNewHeading);
    mHeading = HeadingMatrix(flHeading);
    InvalidateVisibility();
    SetPitch(flTargetPitch);
    flHeadingSpeed = 0.0f;
    flPitchSpeed = 0.0f;
}

// Starts a timed turn towards the point. The result is 1 if a turn began and 0 if it was refused,
// the point is too near or the view already faces it.
INT32 GDCamera::FaceCamera(const Vector3& point, bool fKeepPitch)
{
    if (IsRequestRefused())
        return 0;
    float flNewHeading = 0.0f, flNewPitch = 0.0f;
    if (!AnglesToPoint(point, &flNewHeading, &flNewPitch))
        return 0;
    if (fKeepPitch)
        flNewPitch = flPitch;
    return TurnTo(flNewPitch, flNewHeading);
}

bool GDCamera::SetAnglesNow(float flNewPitch, float flNewHeading)
{
    if (IsRequestRefused())
        return false;
    flTargetPitch = flNewPitch;
    flTargetHeading = flNewHeading;
    uiFlags = GDCAM_SET_NOW;
    fTurning = 0;
    flHeading = WrapGDHeading(flNewHeading);
    mHeading = HeadingMatrix(flHeading);
    flPitch = ClampGDPitch(flNewPitch);
    mPitch = PitchMatrix(flPitch);
    flHeadingSpeed = 0.0f;
    flPitchSpeed = 0.0f;
    InvalidateVisibility();
    return true;
}

// Sets up a timed turn from the present angles. The larger of the two changes runs at the base
// rate and the other is slowed in proportion, so both keep the same share of their way. Returns 0
// if refused or if there is next to nothing to turn.
INT32 GDCamera::TurnTo(float p, float h)
{
    if (IsRequestRefused())
        return 0;
    flTargetPitch = p;
    flTargetHeading = h;
    fFastTurn = 0;
    fTurning = 0;
    float f = std::fabs(h - flHeading);
    // The follow flag set by LevelPitch survives only a turn to pitch 0 with practically no
    // heading change; other turns clear all flags.
    if (p != 0.0f || f >= SMALL_HEADING_CHANGE)
        uiFlags = 0;
    else
        uiFlags &= GDCAM_TARGET_FOLLOWS;
    while (f > WRAP_TURN)
        f -= WRAP_TURN;
    // More than half a turn is shorter the other way. From heading 0.2 to 6.0 the difference is
    // 5.8, so the turn is 0.48 long and, by the sign test below, runs backwards through 0.
    bool fWrap = f > PI_F;
    if (fWrap)
        f = WRAP_TURN - f;
    float m = std::fabs(p - flPitch);
    if (m + f <= NO_TURN_SUM)
        return 0;
    flStartHeading = flHeading;
    flStartPitch = flPitch;
    flHeadingDistance = f;
    flPitchDistance = m;
    fTurning = 1;
    // With a pitch change of 0.1 and a heading change of 0.4, heading runs at 0.314, pitch at
    // 0.079, and flTurnDuration is 1.27.
    if (m < f)
    {
        flHeadingSpeed = BASE_TURN_RATE;
        flPitchSpeed = BASE_TURN_RATE * m / f;
        uiFlags |= GDCAM_HEADING_MOVING;
        flTurnDuration = f * TURN_TIME_PER_RADIAN;
    }
    else
    {
        flPitchSpeed = BASE_TURN_RATE;
        flTurnDuration = m * TURN_TIME_PER_RADIAN;
        if (f > LEAST_HEADING_TURN)
        {
            flHeadingSpeed = BASE_TURN_RATE * f / m;
            uiFlags |= GDCAM_HEADING_MOVING;
        }
        else
            flHeadingSpeed = 0.0f;
    }
    if ((!fWrap && h < flHeading) || (fWrap && h > flHeading))
        flHeadingSpeed = -flHeadingSpeed;
    if (p < flPitch)
        flPitchSpeed = -flPitchSpeed;
    return 1;
}

// Only suggests angles; it does not turn the camera. True means the point is already within the
// view cone, or straight above or below, and the outputs are the current angles. False comes with
// a heading that need not centre the point.
bool GDCamera::GetTurnToSee(const Vector3& point, float* pflHeading, float* pflPitch)
{
    INT32 iLayout = GetMainScreenServices().MGSInterfaceLayout();
    float b = (iLayout == 1 || iLayout == 2) ? SEE_PITCH_UP_LIMIT_NARROW : SEE_PITCH_UP_LIMIT;
    float dh = (NormalizeAngle(HeadingBetween(vPosition, point)) + WRAP_TURN) -
               (NormalizeAngle(flHeading) + WRAP_TURN);
    float dp = (ElevationBetween(vPosition, point) + WRAP_TURN) - (flPitch + WRAP_TURN);
    dh = IntoHalfTurn(dh);
    dp = IntoHalfTurn(dp);
    *pflHeading = flHeading;
    *pflPitch = flPitch;
    if (point.x == vPosition.x && point.z == vPosition.z)
        return true;
    if (std::fabs(dh) <= SEE_HEADING_LIMIT && b < dp && dp < SEE_PITCH_DOWN_LIMIT)
        return true;
    // An offset of 1.0 gives a turn of 0.72, which leaves the point 0.28 from the centre and so
    // inside the limit.
    if (std::fabs(dh) > SEE_HEADING_LIMIT)
        dh = TowardZero(dh, SEE_HEADING_STEP);
    if (dp < SEE_PITCH_DOWN_LIMIT)
        dp = TowardZero(dp, SEE_PITCH_STEP);
    if (dp > b)
        dp = TowardZero(dp, std::fabs(b) / 2.0f);
    *pflHeading = NormalizeAngle(flHeading + dh);
    float flNewPitch = flPitch + dp;
    if (std::fabs(flNewPitch) <= GDCAM_MAX_PITCH)
        *pflPitch = flNewPitch;
    return false;
}

// Advances a timed turn by t with a soft start and end. No elapsed time is stored: progress is
// worked out from how far the angles have moved.
void GDCamera::UpdateTurn(float t)
{
    flFrameTime = t;
    if (!fTurning)
    {
        BrakePitch();
        return;
    }
    float a = std::fabs(flStartHeading - flHeading);
    if (a > PI_F)
        a = WRAP_TURN - a;
    float b = std::fabs(flStartPitch - flPitch);
    // Capped so that the share s / D stays between 0 and 1.
    a = std::fmin(a, flHeadingDistance);
    b = std::fmin(b, flPitchDistance);
    bool fHeadingLeads = flHeadingDistance > flPitchDistance;
    float D = fHeadingLeads ? flHeadingDistance : flPitchDistance;
    float s = fHeadingLeads ? a : b;
    // The inverse of a cosine ease: halfway there, 1 - 2 * 0.5 is 0, acos gives half of pi and c
    // is 0.5.
    float c = std::acos(Clamp1(1.0f - 2.0f * s / D)) / PI_F;
    float w = c * flTurnDuration + t;
    // Landing on the stored targets removes what rounding left over. With the follow flag set, the
    // heading speed stays, because the player may still be turning.
    if (w > flTurnDuration)
    {
        flHeading = flTargetHeading;
        flPitch = flTargetPitch;
        if (!(uiFlags & GDCAM_TARGET_FOLLOWS))
        {
            flHeadingSpeed = 0.0f;
            uiFlags &= ~GDCAM_HEADING_MOVING;
        }
        flPitchSpeed = 0.0f;
        fTurning = 0;
        uiFlags &= ~GDCAM_TARGET_FOLLOWS;
    }
    else
    {
        // The mean of the sine at the start and end of the step, times t, scales both speeds.
        float u = std::fabs(t * (std::sin(PI_F * w / flTurnDuration) + std::sin(PI_F * c)) / 2.0f);
        flHeading = WrapGDHeading(flHeading + u * flHeadingSpeed);
        flPitch += u * flPitchSpeed;
    }
    flHeading = WrapGDHeading(flHeading);
    mHeading = HeadingMatrix(flHeading);
    InvalidateVisibility();
    flPitch = ClampGDPitch(flPitch);
    mPitch = PitchMatrix(flPitch);
}

// Slows the pitch evenly so that it comes to rest at the limit. At an even slowdown the mean speed
// is half the present one, so the time left is twice the distance over the speed. With 0.1 to go
// at speed 0.2 that is 1; a step of 0.25 lowers the speed to 0.15 and moves 0.044.
void GDCamera::BrakePitch()
{
    if (!(uiFlags & GDCAM_PITCH_BRAKING))
        return;
    float L = flPitch >= 0.0f ? GDCAM_MAX_PITCH : -GDCAM_MAX_PITCH;
    // A speed that has come to 0 short of the limit would never reach it:
    // the braking then ends at the limit.
    float r = flPitchSpeed != 0.0f ? std::fabs((L - flPitch) / flPitchSpeed * 2.0f) : 0.0f;
    if (r >= flFrameTime && r > 0.0f)
    {
        float flOld = flPitchSpeed;
        flPitchSpeed = (1.0f - flFrameTime / r) * flPitchSpeed;
        flPitch += (flPitchSpeed + flOld) * flFrameTime / 2.0f;
    }
    else
    {
        flPitch = L;
        uiFlags &= ~(GDCAM_PITCH_AT_TOP | GDCAM_PITCH_AT_BOTTOM | GDCAM_PITCH_BRAKING);
    }
    flPitch = ClampGDPitch(flPitch);
    mPitch = PitchMatrix(flPitch);
    InvalidateVisibility();
}

// During an NPC interaction or with player input locked, asking for the lock clears it instead.
// Otherwise each call restarts the countdown, so releasing the lock does not open the way for
// requests before the second is over.
void GDCamera::SetManualLock(bool fOn)
{
    if (fOn && ManualTurnsLock())
    {
        uiFlags |= GDCAM_MANUAL_LOCK;
        countdown.Restart();
        CancelTimedTurn();
    }
    else
        uiFlags &= ~GDCAM_MANUAL_LOCK;
}

// The argument is an acceleration; 0 means no input and lets the heading brake.
void GDCamera::TurnHeadingInput(float a)
{
    if (a != 0.0f)
        SetManualLock(true);
    // A timed turn keeps the heading to itself, except while LevelPitch is running.
    if (fTurning && !(uiFlags & GDCAM_TARGET_FOLLOWS))
        return;
    bool fBraking = a == 0.0f;
    if (fBraking)
    {
        if (flHeadingSpeed == 0.0f)
        {
            uiFlags &= ~GDCAM_HEADING_MOVING;
            return;
        }
        a = flHeadingSpeed > 0.0f ? -GDCAM_TURN_ACCELERATION : GDCAM_TURN_ACCELERATION;
    }
    float flOld = flHeadingSpeed;
    flHeadingSpeed += a * flFrameTime;
    // Braking that crosses zero would start a turn the other way, so it stops there.
    if (fBraking && (flOld > 0.0f) != (flHeadingSpeed > 0.0f))
    {
        flHeadingSpeed = 0.0f;
        uiFlags &= ~GDCAM_HEADING_MOVING;
        return;
    }
    flHeadingSpeed =
        std::fmax(-gflMaxHeadingTurnSpeed, std::fmin(gflMaxHeadingTurnSpeed, flHeadingSpeed));
    flHeading = WrapGDHeading(flHeading + flFrameTime * flHeadingSpeed);
    // Otherwise the end of the levelling turn would throw the heading back to where it began.
    if (uiFlags & GDCAM_TARGET_FOLLOWS)
        flTargetHeading = flHeading;
    mHeading = HeadingMatrix(flHeading);
    InvalidateVisibility();
    uiFlags |= GDCAM_HEADING_MOVING;
}

void GDCamera::TurnPitchInput(float a)
{
    if (a != 0.0f)
        SetManualLock(true);
    // Input towards a limit is ignored once braking for that limit has begun; input away from it
    // clears the marks below.
    if (fTurning || (a > 0.0f && (uiFlags & GDCAM_PITCH_AT_BOTTOM)) ||
        (a < 0.0f && (uiFlags & GDCAM_PITCH_AT_TOP)))
        return;
    bool fBraking = a == 0.0f;
    if (a > 0.0f)
        uiFlags &= ~(GDCAM_PITCH_AT_TOP | GDCAM_PITCH_BRAKING | GDCAM_TARGET_FOLLOWS);
    else if (a < 0.0f)
        uiFlags &= ~(GDCAM_PITCH_AT_BOTTOM | GDCAM_PITCH_BRAKING | GDCAM_TARGET_FOLLOWS);
    else if (flPitchSpeed > PITCH_SPEED_DEAD_BAND)
        a = -GDCAM_TURN_ACCELERATION;
    else if (flPitchSpeed < -PITCH_SPEED_DEAD_BAND)
        a = GDCAM_TURN_ACCELERATION;
    else
    {
        flPitchSpeed = 0.0f;
        return;
    }
    float flOld = flPitchSpeed;
    flPitchSpeed += a * flFrameTime;
    if (fBraking && (flOld > 0.0f) != (flPitchSpeed > 0.0f))
    {
        flPitchSpeed = 0.0f;
        return;
    }
    flPitchSpeed =
        std::fmax(-GDCAM_TURN_ACCELERATION, std::fmin(GDCAM_TURN_ACCELERATION, flPitchSpeed));
    flPitch += flPitchSpeed * flFrameTime;
    float flSign = flPitchSpeed < 0.0f ? -1.0f : 1.0f;
    // Where the pitch would come to rest if braked now: a speed of 0.1 adds 0.057. If that lies
    // past the limit, the flags hand the pitch over to BrakePitch from the next UpdateTurn.
    float flStop = flPitch + flSign * flPitchSpeed * flPitchSpeed * PITCH_STOP_FACTOR;
    if (flPitch >= 0.0f && flStop > GDCAM_MAX_PITCH)
        uiFlags |= GDCAM_PITCH_AT_BOTTOM | GDCAM_PITCH_BRAKING;
    if (flPitch < 0.0f && flStop < -GDCAM_MAX_PITCH)
        uiFlags |= GDCAM_PITCH_AT_TOP | GDCAM_PITCH_BRAKING;
    if (std::fabs(flPitch) > GDCAM_MAX_PITCH)
    {
        flPitch = ClampGDPitch(flPitch);
        flPitchSpeed = 0.0f;
    }
    mPitch = PitchMatrix(flPitch);
    InvalidateVisibility();
}

void GDCamera::SetPitch(float flNewPitch)
{
    flPitch = ClampGDPitch(flNewPitch);
    mPitch = PitchMatrix(flPitch);
    InvalidateVisibility();
}

void GDCamera::SetHeading(float flNewHeading)
{
    flHeading = WrapGDHeading(flNewHeading);
    mHeading = HeadingMatrix(flHeading);
    InvalidateVisibility();
}

void GDCamera::SetAngles(float flNewHeading, float flNewPitch)
{
    SetHeading(flNewHeading);
    SetPitch(flNewPitch);
    GetViewRotation(nullptr);
}

// Pitch acts first, about the camera's own x axis, then heading about the vertical, so the horizon
// stays level. A null pointer just refreshes mView.
void GDCamera::GetViewRotation(Matrix3F* pMatrix)
{
    mView = mHeading * mPitch;
    if (pMatrix != nullptr)
        *pMatrix = mView;
}

void GDCamera::LevelPitch()
{
    // Set before TurnTo, which keeps this flag for a turn to pitch 0 at the same heading, so the
    // player can go on turning sideways meanwhile.
    uiFlags |= GDCAM_TARGET_FOLLOWS;
    TurnTo(0.0f, flHeading);
}

// Refreshes mView first, since the setters may have left it behind. The point is flDistance from
// the camera's position along the view.
void GDCamera::GetPointAhead(float flDistance, Vector3* pPoint)
{
    GetViewRotation(nullptr);
    vForward = Vector3(mView.column(2));
    float flLength = vForward.length();
    if (flLength == 0.0f)
        return;
    *pPoint = Vector3(vPosition + vForward * (flDistance / flLength));
}

// May be called again: an existing camera is kept. False means out of memory.
bool PrepareGDCamera()
{
    if (gpGDCamera == nullptr)
        gpGDCamera = new (std::nothrow) GDCamera();
    return gpGDCamera != nullptr;
}

void FreeGDCamera()
{
    delete gpGDCamera;
    gpGDCamera = nullptr;
    // The node is only forgotten here, not released.
    gpGDCameraNode = nullptr;
}
