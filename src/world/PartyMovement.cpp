/*
 * Turns player input into party motion, one frame step at a time. TrackRotation turns the camera;
 * TrackMovement builds an acceleration from the input, applies grip and speed limits, lets
 * SlideParty adjust the result in walk mode, and then books footsteps, distances, falls and
 * landings before moving the camera. Both work on the shared gpMovement record and the current
 * gpEnviron, and both scale by the last fraction of the frame-step timer, which PreparePartyStep
 * or StepFrameTimer must advance first. The functions further down set or read flags in that
 * record, so a halt, hold or budget takes effect at the next step.
 */
#include "world/PartyMovement.h"

#include <cmath>
#include <memory>
#include <new>

#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "platform/Fatal.h"
#include "render/Video2.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "world/GameData.h"
#include "world/Octree.h"

// Non-owning view of s_pMovement, null until the first TrackMovement and again after
// FreePartyMovement. The flag helpers Has, Set and Clear dereference it unchecked, so callers test
// it first.
PartyMovement* gpMovement = nullptr;
UINT8 gfWalkMode = 1;
UINT8 gfLowGravity = 0;
// Set by CheckFall at the first gentle floor contact. Until then no fall damage is dealt and
// IsMovementFree allows movement even off the floor.
UINT8 gfPartySettled = 0;
UINT8 gfPartyAirborne = 0;
// Carries the running state from one step to the next: ApplyMovementInput writes it, and
// TrackMovement passes it back in as fWasRunning.
UINT8 gfPartyRunState = 0;
UINT8 gfFirstPartyStep = 0;
// While nonzero, TrackRotation locks the camera on every update it carries through; the request is
// not cleared there.
UINT8 gfCameraLockRequest = 0;
UINT8 gfViewChanged = 0;
// Limit in both vertical directions in walk mode; free flight uses FREE_FLIGHT_VERTICAL_LIMIT
// instead.
float gflVerticalSpeedLimit = 750.0f;

namespace
{
constexpr float TURN_RATE = 0.17453294f;
constexpr float SLOW_TURN_FACTOR = 0.1f;
constexpr float SLOW_MAX_HEADING_TURN = 0.11635529f;
constexpr float MAX_HEADING_TURN = 0.34906587f;
constexpr float MAX_ACCELERATION = 1125.0f;
constexpr float FREE_FLIGHT_VERTICAL_LIMIT = 375.0f;
// A step shorter than this moves nothing: the camera stays put and the
// party counts as standing.
constexpr float MOVED_THRESHOLD = 0.1f;
// Compared with flSpeed, which holds the length of one step's displacement and not a rate per
// time.
constexpr float SPEED_EPSILON = 0.001f;
constexpr float DIRECTION_EPSILON = 1e-7f;
constexpr float MIN_CORRECTION_SHARE = 0.01f;
constexpr float INPUT_ALONG_CORRECTION = 0.001f;
constexpr float LANDING_SPEED = -250.0f;
constexpr float STEP_LENGTH = 2000.0f;
// Step distance set when the party stands still. Starting from 1800 against a step length of 2000,
// the first footstep comes after a little more than 200 units instead of a full stride.
constexpr float STEP_AFTER_STOP = 1800.0f;
constexpr float SCUFF_INTERVAL = 0.05f;
constexpr UINT32 SCUFF_FADE_MS = 500;
// Divides downward speed into the fall factor. A fall at 1200 gives 0.4, which is above
// DAMAGE_FALL and hurts; one at 240 gives 0.08, which is below SETTLE_FALL and lets the party
// settle.
constexpr float FALL_SCALE = 3000.0f;
constexpr float SETTLE_FALL = 0.1f;
constexpr float DAMAGE_FALL = 0.35f;
constexpr float LOW_GRAVITY = 93.75f;
constexpr float NORMAL_GRAVITY = 187.5f;
constexpr float DISTANCE_REPORTED = 0.001f;

std::unique_ptr<PartyMovement> s_pMovement;
// Fallback environment, made by TrackRotation only when none is set. gpEnviron may point here or
// at an environment owned by the game data, so it must never be deleted through that pointer.
std::unique_ptr<GD_Environ> s_pDefaultEnviron;
bool s_fFrameTimer = false;
// Remembers that FrameTimerEvent paused game time, so that the pause is resumed once and not
// repeated.
bool s_fEventPaused = false;
INT32 s_iScuffSound = -1;
// Timer reading at the last scuff; a negative value means none has been played yet.
float s_flLastScuff = -1.0f;

// Creates the timer on first use. A failed creation leaves the flag false, so the next call tries
// again.
bool EnsureFrameTimer()
{
    if (!s_fFrameTimer)
        s_fFrameTimer = GetLevelServices().CreateFrameStepTimer();
    return s_fFrameTimer;
}

// The timer stands still: paused, or game time paused for a timer that
// follows it.
bool FrameTimerStopped(UINT32 ulTimerFlags)
{
    return (ulTimerFlags & FRAME_TIMER_PAUSED) != 0 ||
           (GetLevelServices().IsGameTimePaused() && (ulTimerFlags & FRAME_TIMER_REAL_TIME) == 0);
}

bool Has(UINT32 ulFlag)
{
    return (gpMovement->ulFlags & ulFlag) != 0;
}

void Clear(UINT32 ulFlag)
{
    gpMovement->ulFlags &= ~ulFlag;
}

void Set(UINT32 ulFlag)
{
    gpMovement->ulFlags |= ulFlag;
}

void ClearMotion()
{
    gpMovement->vInputAccel.Clear();
    gpMovement->vOwnVelocity.Clear();
    gpMovement->vVelocity.Clear();
    gpMovement->vScaledAccel.Clear();
    gpMovement->vOwnDisplacement.Clear();
    gpMovement->vDisplacement.Clear();
}

// Input is dropped while nobody can act or the party is held; otherwise the
// run flag follows the run key, or during a combat move the key follows it.
UINT32 ApplyRunningRule(UINT32 ulInput)
{
    if (!GetCombatServices().AnyCharActionPending() || Has(MOVE_HALTED) || Has(MOVE_HELD))
    {
        ulInput &= ~INPUT_MOVE_MASK;
        // A budgeted move keeps its running flag even while input is dropped, because
        // StartPartyMoveBudget chose it for the whole move.
        if (!Has(MOVE_BUDGETED))
            Clear(MOVE_RUNNING);
        return ulInput;
    }
    if (!Has(MOVE_BUDGETED))
    {
        if (ulInput & INPUT_RUN)
            Set(MOVE_RUNNING);
        else
            Clear(MOVE_RUNNING);
    }
    else if (Has(MOVE_RUNNING))
        ulInput |= INPUT_RUN;
    else
        ulInput &= ~INPUT_RUN;
    return ulInput;
}

void AddClamped(float& flComponent, float flDelta)
{
    flComponent = std::fmax(-MAX_ACCELERATION, std::fmin(MAX_ACCELERATION, flComponent + flDelta));
}

// Adds the pressed directions in the party's own axes; ApplyMovementInput rotates the sum into the
// world afterwards. Up and down count only outside walk mode.
void BuildInputAcceleration(UINT32 ulInput)
{
    Vector3& a = gpMovement->vInputAccel;
    if (ulInput & INPUT_FORWARD)
        AddClamped(a.z, gflWalkSpeed);
    if (ulInput & INPUT_BACK)
        AddClamped(a.z, -gflWalkSpeed);
    if (ulInput & INPUT_LEFT)
        AddClamped(a.x, -gflWalkSpeed);
    if (ulInput & INPUT_RIGHT)
        AddClamped(a.x, gflWalkSpeed);
    if (!gfWalkMode && (ulInput & INPUT_UP))
        AddClamped(a.y, gflWalkSpeed);
    if (!gfWalkMode && (ulInput & INPUT_DOWN))
        AddClamped(a.y, -gflWalkSpeed);
    // Clamping the components alone would let a diagonal exceed the limit: 1125 on both x and z
    // has a length of about 1591, so the whole vector is shortened to 1125.
    if (a.Length() > MAX_ACCELERATION)
        a.SetLength(MAX_ACCELERATION);
}

void LimitLength(Vector3& v, float flLimit)
{
    if (v.Length() > flLimit)
        v.SetLength(flLimit);
}

// The grip step: false when the party comes to a stop.
bool GripStep(float flFraction)
{
    PartyMovement& m = *gpMovement;
    float g = gpEnviron->flGrip * flFraction;
    float flTraction = gpEnviron->flTraction;
    Vector3 correction{0.0f, 0.0f, 0.0f};
    // The unscaled input is compared with the grip of this step, so input weaker than g is treated
    // as no input and the party brakes.
    bool fInput = m.vInputAccel.Length() >= g;
    if (fInput)
    {
        Vector3 projection = m.vOwnVelocity;
        Vector3 direction = m.vScaledAccel;
        direction.SetLength(1.0);
        // A direction of almost no length cannot be projected onto. The projection then stays
        // equal to the own velocity and the correction comes out as zero.
        if (direction.LengthSquared() > DIRECTION_EPSILON)
            Vector3ProjectOnto(projection, direction);
        // The correction removes the part of the motion that runs across the input. With an own
        // velocity of (30, 0, 40) and input along z, the projection is (0, 0, 40) and the
        // correction (-30, 0, 0).
        Vector3Subtract(correction, projection, m.vOwnVelocity);
        LimitLength(correction, g * flTraction);
        // Corrections below one percent of the largest possible one are dropped, so tiny sideways
        // remainders do not keep nudging the velocity.
        if (correction.Length() < MIN_CORRECTION_SHARE * g * flTraction)
            correction.Clear();
        Vector3Scale(m.vScaledAccel, m.vScaledAccel, gpEnviron->flInputFactor * flTraction);
    }
    else
    {
        if (m.vOwnVelocity.Length() < g)
        {
            m.vVelocity.Clear();
            return false;
        }
        Vector3Scale(correction, m.vOwnVelocity, -1.0);
        LimitLength(correction, g * flTraction);
        m.vScaledAccel.Clear();
    }
    Vector3Add(m.vVelocity, m.vOwnVelocity, m.vScaledAccel).AddInPlace(correction);
    m.vScaledAccel = m.vVelocity;
    // Weak input that points the same way as the braking opposes the motion, so the party stops
    // here instead of being slowed step by step.
    if (!fInput && Vector3Dot(m.vInputAccel, correction) > INPUT_ALONG_CORRECTION)
    {
        m.vVelocity.Clear();
        return false;
    }
    return true;
}

// Scales x and z together, so the heading is kept and y is untouched. With a limit of 250, (300,
// y, 400) has a horizontal speed of 500 and becomes (150, y, 200).
void LimitHorizontal(Vector3& v, float flLimit)
{
    float h = std::sqrt(v.x * v.x + v.z * v.z);
    if (h > flLimit && h > 0.0f)
    {
        float flScale = flLimit / h;
        v.x *= flScale;
        v.z *= flScale;
    }
}

// Turns the local input into world axes, runs the grip step and limits the result. When GripStep
// reports a stop, vDisplacement keeps the zero TrackMovement gave it and the run state falls to 0.
void ApplyMovementInput(const float* pflHeading, bool fWasRunning, bool fRunInput)
{
    PartyMovement& m = *gpMovement;
    float flFraction = m.flFrameFraction;
    // On the step where the run key is let go, input is discarded so that grip brakes the party
    // down from running speed.
    if (fWasRunning && !fRunInput)
    {
        m.vInputAccel.Clear();
        m.vScaledAccel.Clear();
    }
    Matrix3 heading;
    // The heading arrives as nine floats in row order: index 5 goes to row 1, column 2.
    for (int i = 0; i < 9; ++i)
        heading.m[i / 3][i % 3] = pflHeading[i];
    // The input is copied first because Transform writes its result into the same vector.
    Vector3 local = m.vInputAccel;
    heading.Transform(m.vInputAccel, local);
    Vector3Scale(m.vScaledAccel, m.vInputAccel, flFraction);

    bool fRunning = false;
    if (GripStep(flFraction))
    {
        if (fRunInput)
        {
            fRunning = true;
            LimitHorizontal(m.vVelocity, gflRunSpeed);
        }
        else if (fWasRunning)
        {
            // After the run key is released the party still counts as running while it is faster
            // than walking speed. Clamping to walking speed at once would make the slowdown
            // abrupt.
            float h = std::sqrt(m.vVelocity.x * m.vVelocity.x + m.vVelocity.z * m.vVelocity.z);
            fRunning = h > gflWalkSpeed;
            LimitHorizontal(m.vVelocity, fRunning ? gflRunSpeed : gflWalkSpeed);
        }
        else
            LimitHorizontal(m.vVelocity, gflWalkSpeed);
        float flVertical = gfWalkMode ? gflVerticalSpeedLimit : FREE_FLIGHT_VERTICAL_LIMIT;
        m.vVelocity.y = std::fmax(-flVertical, std::fmin(flVertical, m.vVelocity.y));
        Vector3Scale(m.vDisplacement, m.vVelocity, flFraction);
    }
    gfPartyRunState = fRunning ? 1 : 0;
}

// Adds up the distance walked and makes noise and a footstep once it passes STEP_LENGTH. The
// remainder carries over: 1990 plus a step of 30 gives 2020, which plays one sound and leaves 20.
void FootstepStep(bool fFloorContact, bool fRunning)
{
    PartyMovement& m = *gpMovement;
    Vector3 walked = m.vOwnDisplacement;
    // Motion that comes from the prop carrying the party is not walking and must not trigger
    // footsteps.
    if (Has(MOVE_CARRIED))
        walked.SubtractInPlace(m.vPropOffset);
    if (!fFloorContact)
        return;
    m.flStepDistance += walked.Length();
    if (m.flStepDistance <= STEP_LENGTH)
        return;
    GetCombatServices().MakePartyNoise(fRunning);
    // 255 stands for "none" and counts as negative.
    if (static_cast<INT8>(m.ucAcoustics) >= 0 && static_cast<INT8>(m.ucFloorSound) >= 0)
        GetLevelServices().PlayFootstepSound(m.ucAcoustics, m.ucFloorSound, FOOTSTEP_STEP);
    // A long step may cover several strides; they are all taken off, but only one sound has been
    // played.
    while (m.flStepDistance > STEP_LENGTH)
        m.flStepDistance -= STEP_LENGTH;
}

// Books the step as walked or run and charges it to a budgeted move. In a budgeted move, steps off
// the floor count for nothing.
void CountDistance(bool fFloorContact)
{
    PartyMovement& m = *gpMovement;
    if (Has(MOVE_BUDGETED) && !Has(MOVE_ON_FLOOR))
        return;
    if (Has(MOVE_RUNNING))
        m.flDistanceRun += m.flSpeed;
    else
        m.flDistanceWalked += m.flSpeed;
    if (!Has(MOVE_BUDGETED))
        return;
    (void)fFloorContact;
    m.flBudgetUsed += m.flSpeed;
    // The check comes after the step is charged, so the last step may overshoot the budget. The
    // halt then keeps later steps from adding input.
    if (m.flBudgetUsed > m.flMoveBudget)
    {
        m.vOwnVelocity.Clear();
        m.vOwnDisplacement.Clear();
        Set(MOVE_HALTED);
        m.flStepDistance = STEP_LENGTH;
        if (GetCombatServices().CombatPartyMoveInProgress())
            GetCombatServices().UpdateCombatPartyMove();
    }
}

// Judges a landing by the fall factor stored in the previous step, because the floor may already
// have taken away this step's downward speed. The factor must therefore be tested before it is
// overwritten at the end. Rising gives a negative factor, which never causes damage.
void CheckFall(bool fFloorContact)
{
    PartyMovement& m = *gpMovement;
    if (gfLowGravity)
    {
        m.flFallFactor = 0.0f;
        return;
    }
    if (!gfPartySettled && fFloorContact && m.flFallFactor < SETTLE_FALL)
        gfPartySettled = 1;
    else if (gfPartySettled && fFloorContact && m.flFallFactor > DAMAGE_FALL)
    {
        FallDamage(m.flFallFactor);
        // The landing spent the fall: a floor that has not yet stopped the
        // party (strong gravity) must not hurt it again next step.
        m.flFallFactor = 0.0f;
        return;
    }
    m.flFallFactor = -m.vVelocity.y / FALL_SCALE;
}

// Settles the books after the displacement is known: separates the party's own motion from the
// push, then updates footsteps, speed, distance and fall state. The order matters, since
// CountDistance needs flSpeed and CheckFall needs the final velocity.
void FinishMovementStep(bool fRunning, bool fMoved)
{
    PartyMovement& m = *gpMovement;
    float flFraction = m.flFrameFraction;
    if (!Has(MOVE_CARRIED))
    {
        float flLimit = fRunning ? gflRunSpeed : gflWalkSpeed;
        // An upward move that is not carried may not exceed the walking or running speed over its
        // whole length, so climbing gives no extra speed.
        if (m.vVelocity.y > 0.0f && m.vVelocity.Length() > flLimit)
        {
            m.vVelocity.SetLength(flLimit);
            Vector3Scale(m.vDisplacement, m.vVelocity, flFraction);
        }
        m.vPushVelocity.Clear();
        m.vPushDisplacement.Clear();
    }
    bool fFloorContact = Has(MOVE_ON_FLOOR) && !Has(MOVE_NO_FLOOR_SOUNDS);
    if (!fMoved)
    {
        m.vOwnVelocity.Clear();
        m.vOwnDisplacement.Clear();
        m.flStepDistance = STEP_AFTER_STOP;
    }
    else
    {
        Vector3Subtract(m.vOwnVelocity, m.vVelocity, m.vPushVelocity);
        Vector3Scale(m.vOwnDisplacement, m.vOwnVelocity, flFraction);
        FootstepStep(fFloorContact, fRunning);
        // Drift is taken out only after the own displacement and the footstep distance have been
        // worked out, so those two still include it.
        m.vOwnVelocity.SubtractInPlace(gpEnviron->vDrift);
        Vector3 alongGravity = m.vPushVelocity;
        // The drift is replaced only by a stronger push along gravity; a weaker or zero push
        // leaves the old value in place.
        if (Vector3ProjectOnto(alongGravity, gpEnviron->vGravity) &&
            alongGravity.Length() > gpEnviron->vDrift.Length())
            gpEnviron->vDrift = alongGravity;
        m.vInputAccel.Clear();
        m.vScaledAccel.Clear();
    }
    // Velocity is derived back from the displacement, so that it agrees with the distance this
    // step really covers.
    if (flFraction != 0.0f)
        Vector3Divide(m.vVelocity, m.vDisplacement, flFraction);
    m.flSpeed = m.vDisplacement.Length();
    if (m.flSpeed < SPEED_EPSILON)
    {
        m.flSpeed = 0.0f;
        m.vDisplacement.Clear();
        m.vVelocity.Clear();
    }
    CountDistance(fFloorContact);
    CheckFall(fFloorContact);
}

// Watches for the change from airborne to on the floor. Touching down at -300 plays the landing
// sound and restarts the stride, while at -200 only the airborne flag is cleared.
void Landing()
{
    PartyMovement& m = *gpMovement;
    if (!gpEnviron->ucOnFloor)
    {
        gfPartyAirborne = 1;
        return;
    }
    if (!gfPartyAirborne)
        return;
    if (m.vVelocity.y <= LANDING_SPEED)
    {
        GetLevelServices().PlayFootstepSound(m.ucAcoustics, m.ucFloorSound, FOOTSTEP_LANDING);
        m.flStepDistance = 0.0f;
    }
    gfPartyAirborne = 0;
}

// Plays a scuffing sound while the party turns on the spot, one at a time and at least
// SCUFF_INTERVAL apart. When the turning ends or the party moves, a sound still playing is faded
// out and its handle forgotten.
void TurningScuff()
{
    PartyMovement& m = *gpMovement;
    LevelServices& level = GetLevelServices();
    bool fScuffing = GetRenderServices().IsGDCameraTurningInPlace() && Has(MOVE_ON_FLOOR) &&
                     m.vVelocity.x == 0.0f && m.vVelocity.y == 0.0f && m.vVelocity.z == 0.0f;
    if (fScuffing)
    {
        float flNow = level.FrameStepTimerAccumulated();
        bool fDue = s_flLastScuff < 0.0f || flNow - s_flLastScuff >= SCUFF_INTERVAL;
        if (fDue && (s_iScuffSound < 0 || !level.IsFootstepSoundPlaying(s_iScuffSound)))
        {
            s_iScuffSound = level.PlayFootstepSound(m.ucAcoustics, m.ucFloorSound, FOOTSTEP_SCUFF);
            s_flLastScuff = flNow;
        }
        return;
    }
    if (s_iScuffSound >= 0 && level.IsFootstepSoundPlaying(s_iScuffSound))
        level.FadeOutFootstepSound(s_iScuffSound, SCUFF_FADE_MS);
    s_iScuffSound = -1;
}

void CreateMovement()
{
    s_pMovement.reset(new (std::nothrow) PartyMovement());
    gpMovement = s_pMovement.get();
    if (gpMovement == nullptr)
        FatalError("TrackMovement: Could not allocate gpMovement.\n");
    // Game time stays paused until FrameTimerLetsStepRun sees the first-step flag and resumes it.
    GetLevelServices().PauseGameTime();
    gfFirstPartyStep = 1;
    gfPartyRunState = 0;
}

// The step may not run now; false ends it. The first step after the
// movement record exists restarts game time itself.
bool FrameTimerLetsStepRun()
{
    if (!EnsureFrameTimer())
        return false;
    UINT32 ulTimer = GetLevelServices().FrameStepTimerFlags();
    if (!FrameTimerStopped(ulTimer))
        return true;
    if (!gfFirstPartyStep || (ulTimer & FRAME_TIMER_REAL_TIME))
        return false;
    gfFirstPartyStep = 0;
    GetLevelServices().ResumeGameTime();
    return true;
}
} // namespace

// Applies pitch and heading input to the camera and hands out the resulting matrices. It also
// clears MOVE_MOVED, which TrackMovement sets again, so a rotation update run after the movement
// would hide that the party moved.
void TrackRotation(UINT32 ulFlags, Matrix3* pRotation, float* pflHeadingOut)
{
    if (gpEnviron == nullptr)
    {
        s_pDefaultEnviron.reset(new (std::nothrow) GD_Environ(MakeDefaultEnviron()));
        if (!s_pDefaultEnviron)
            FatalError("TrackRotation: Could not allocate gpEnviron.\n");
        gpEnviron = s_pDefaultEnviron.get();
    }
    if (!EnsureFrameTimer())
        return;
    UINT32 ulTimer = GetLevelServices().FrameStepTimerFlags();
    if (FrameTimerStopped(ulTimer) || (ulTimer & FRAME_TIMER_SLOWED))
        return;
    RenderServices& camera = GetRenderServices();
    if (camera.TakeGDCameraViewRefresh())
        camera.InvalidateVisibility();
    if (gpMovement)
    {
        Clear(MOVE_MOVED);
        ulFlags = ApplyRunningRule(ulFlags);
    }
    // If both keys of a pair are down, the first one tested wins: pitch plus over pitch minus, and
    // heading minus over heading plus.
    float flPitch = (ulFlags & INPUT_PITCH_PLUS)    ? TURN_RATE
                    : (ulFlags & INPUT_PITCH_MINUS) ? -TURN_RATE
                                                    : 0.0f;
    float flHeading = (ulFlags & INPUT_HEADING_MINUS)  ? -TURN_RATE
                      : (ulFlags & INPUT_HEADING_PLUS) ? TURN_RATE
                                                       : 0.0f;
    if (ulFlags & INPUT_SLOW_TURN)
    {
        // Slow turning reduces the heading rate to a tenth, along with its maximum; pitch keeps
        // its full rate.
        flHeading *= SLOW_TURN_FACTOR;
        camera.SetGDCameraMaxHeadingTurnSpeed(SLOW_MAX_HEADING_TURN);
    }
    else
        camera.SetGDCameraMaxHeadingTurnSpeed(MAX_HEADING_TURN);
    if ((flPitch != 0.0f || flHeading != 0.0f) && !IsPartyMovementHalted())
        gfViewChanged = 1;
    if (gfCameraLockRequest)
        camera.SetGDCameraLocked(true);
    camera.GDCameraTurnPitch(flPitch);
    camera.GDCameraTurnHeading(flHeading);
    camera.UpdateGDCamera(GetLevelServices().FrameStepTimerLastFraction());
    if (!(ulFlags & INPUT_KEEP_ROTATION) && pRotation != nullptr)
        camera.GDCameraViewRotation(&pRotation->m[0][0]);
    if (pflHeadingOut != nullptr)
        camera.GDCameraHeadingMatrix(pflHeadingOut);
}

// Runs one movement step from the given position and returns whether the party moved. On an early
// return of false, pDisplacementOut is left unwritten. pflHeading must point to nine floats.
bool TrackMovement(GameData* pGameData, UINT32 ulFlags, const Vector3& position,
                   Vector3* pDisplacementOut, const float* pflHeading)
{
    if (gpMovement == nullptr)
        CreateMovement();
    // Called only for its side effect of creating the default environment; no turn is asked for
    // and no rotation is written out.
    if (gpEnviron == nullptr)
        TrackRotation(INPUT_KEEP_ROTATION, nullptr, nullptr);
    if (!FrameTimerLetsStepRun())
        return false;
    LevelServices& level = GetLevelServices();
    // These flags still describe the previous step, so this test has to come before they are
    // cleared. A halted party in the air is not skipped and can go on falling; one on the floor is
    // stepped only when a prop was rebuilt this frame.
    bool fHaltedOnFloor = Has(MOVE_HALTED) && Has(MOVE_ON_FLOOR) && !Has(MOVE_CARRIED);
    if ((fHaltedOnFloor && !level.PropRebuiltThisFrame()) ||
        (level.FrameStepTimerFlags() & FRAME_TIMER_SLOWED))
        return false;
    ulFlags = ApplyRunningRule(ulFlags);

    PartyMovement& m = *gpMovement;
    Clear(MOVE_CARRIED | MOVE_SQUEEZED | MOVE_ON_FLOOR);
    m.flFrameFraction = level.FrameStepTimerLastFraction();
    m.vStart = position;
    m.vVelocity.Clear();
    m.vDisplacement.Clear();
    m.vInputAccel.Clear();
    m.ucAcoustics = m.ucFloorSound = NO_SOUND_CODE;
    // A zero fraction means no time has passed, so there is nothing to scale and the step ends
    // before input is applied.
    if (m.flFrameFraction == 0.0f)
        return false;
    if ((ulFlags & INPUT_MOVE_MASK) == 0)
    {
        m.vInputAccel.Clear();
        m.vScaledAccel.Clear();
    }
    Vector3 displacement{0.0f, 0.0f, 0.0f};
    BuildInputAcceleration(ulFlags);
    bool fRunInput = (ulFlags & INPUT_RUN) != 0;
    ApplyMovementInput(pflHeading, gfPartyRunState != 0, fRunInput);
    bool fRunning = gfPartyRunState != 0;
    // A frame can be so short that even a party under way asks for less
    // than the threshold. Such a step moves nothing, but it must not throw
    // away the velocity the party has built, or on a fast machine the party
    // could never get going from rest.
    const Vector3 askedVelocity = m.vVelocity;
    const bool fShortStep =
        m.vDisplacement.Length() <= MOVED_THRESHOLD && askedVelocity.LengthSquared() > 0.0f;

    bool fMoved;
    if (gfWalkMode)
    {
        fMoved = pGameData ? pGameData->SlideParty() : m.vDisplacement.Length() > MOVED_THRESHOLD;
        FinishMovementStep(fRunning, fMoved);
        // Read after FinishMovementStep, which may shorten an upward move or clear a tiny one.
        displacement = m.vDisplacement;
        fMoved = fMoved || displacement.Length() > MOVED_THRESHOLD;
    }
    else
    {
        displacement = m.vDisplacement;
        fMoved = displacement.Length() > MOVED_THRESHOLD;
        FinishMovementStep(fRunning, fMoved);
    }
    // FinishMovementStep has just cleared the own velocity because nothing moved. A velocity of 5
    // at a fraction of 0.01 asks for only 0.05, below the 0.1 threshold; putting the 5 back lets
    // the next step build on it.
    if (!fMoved && fShortStep && !Has(MOVE_CARRIED))
        m.vOwnVelocity = askedVelocity;
    if (pDisplacementOut)
        *pDisplacementOut = displacement;
    if (fMoved)
    {
        m.vBeforeLastStep = position;
        m.fHasStepped = 1;
        Vector3 newPosition;
        Vector3Add(newPosition, position, displacement);
        // A position exactly at the origin is not passed to the camera, though the step still
        // counts as moved.
        if (newPosition.Length() != 0.0f)
        {
            GetRenderServices().InvalidateVisibility();
            GetRenderServices().SetGDCameraPositionRaw(newPosition);
        }
    }
    Landing();
    TurningScuff();
    if (fMoved)
        Set(MOVE_MOVED);
    else
        Clear(MOVE_MOVED);
    return fMoved;
}

// ---- accessors -------------------------------------------------------------------

void StartPartyMoveBudget(float flBudget, bool fHold, bool fRun)
{
    if (!gpMovement)
        return;
    PartyMovement& m = *gpMovement;
    m.flMoveBudget = flBudget;
    m.flDistanceWalked = m.flDistanceRun = m.flBudgetUsed = 0.0f;
    m.vOwnVelocity.Clear();
    m.vOwnDisplacement.Clear();
    Set(MOVE_BUDGETED);
    fHold ? Set(MOVE_HELD) : Clear(MOVE_HELD);
    fRun ? Set(MOVE_RUNNING) : Clear(MOVE_RUNNING);
}

// Gives the position from before the last step that moved the party. On false, pOut is not
// written; otherwise it must not be null.
bool SavedCameraPosition(Vector3* pOut)
{
    if (gpMovement == nullptr || gpMovement->fHasStepped == 0)
        return false;
    *pOut = gpMovement->vBeforeLastStep;
    return true;
}

void StopPartyVelocity()
{
    if (gpMovement && !Has(MOVE_CARRIED))
        ClearMotion();
}

// Reports the run flag as requested or set for a budgeted move; the party's actual running state
// is in gfPartyRunState.
bool MovementFlag100()
{
    return gpMovement && Has(MOVE_RUNNING);
}

void ClearPartyRunFlag()
{
    if (gpMovement)
        Clear(MOVE_RUNNING);
}

void SetPartyRunFlag()
{
    if (gpMovement)
        Set(MOVE_RUNNING);
}

bool DidPartyMoveLastUpdate()
{
    return gpMovement && Has(MOVE_MOVED);
}

// Stricter than MovementFlag1: the prop must also have a nonzero offset, so standing on one at
// rest gives false.
bool IsPartyCarried()
{
    return gpMovement && Has(MOVE_CARRIED) && gpMovement->vPropOffset.LengthSquared() != 0.0f;
}

bool MovementFlag1()
{
    return gpMovement && Has(MOVE_CARRIED);
}

bool MovementFlag10()
{
    return gpMovement && Has(MOVE_ON_FLOOR);
}

bool IsMovementFree()
{
    return gpMovement && (Has(MOVE_ON_FLOOR) || !gfPartySettled);
}

void ClearPartyMovementHolds()
{
    if (gpMovement)
        Clear(MOVE_BUDGETED | MOVE_HALTED | MOVE_HELD);
}

void HaltPartyMovement()
{
    if (!gpMovement)
        return;
    Set(MOVE_HALTED);
    // A carried party keeps its motion, so that halting it does not tear it off the prop that
    // moves it.
    if (!Has(MOVE_CARRIED))
        ClearMotion();
    Clear(MOVE_RUNNING);
}

bool IsPartyMovementHalted()
{
    return gpMovement && Has(MOVE_HALTED);
}

void ResumePartyMovement()
{
    if (gpMovement)
        Clear(MOVE_HALTED);
}

// Reads the distances and resets them, adding them to the totals in gStatus. The threshold affects
// only the return value; even smaller distances are added. A second call right away gives zeros
// and false.
bool TakePartyDistances(float* pflWalked, float* pflRun)
{
    if (!gpMovement)
        return false;
    PartyMovement& m = *gpMovement;
    if (pflWalked)
        *pflWalked = m.flDistanceWalked;
    if (pflRun)
        *pflRun = m.flDistanceRun;
    bool fAny = m.flDistanceWalked > DISTANCE_REPORTED || m.flDistanceRun > DISTANCE_REPORTED;
    gStatus.flWalkDistance += m.flDistanceWalked;
    gStatus.flRunDistance += m.flDistanceRun;
    m.flDistanceWalked = m.flDistanceRun = 0.0f;
    return fAny;
}

void GetPartyFloorSounds(UINT8* pucAcoustics, UINT8* pucFloorSound)
{
    if (!gpMovement)
        return;
    bool fNone = Has(MOVE_NO_FLOOR_SOUNDS);
    if (pucAcoustics)
        *pucAcoustics = fNone ? NO_SOUND_CODE : gpMovement->ucAcoustics;
    if (pucFloorSound)
        *pucFloorSound = fNone ? NO_SOUND_CODE : gpMovement->ucFloorSound;
}

// ---- switches --------------------------------------------------------------------

void ToggleMovementOption()
{
    if (gpEnviron == nullptr)
    {
        gfWalkMode = 0;
        gfPartySettled = 0;
        return;
    }
    if (gpGameData && !gpGameData->m_ppEnvirons.empty() && gpGameData->m_ppEnvirons[0])
        gpEnviron = gpGameData->m_ppEnvirons[0].get();
    gpEnviron->vDrift.Clear();
    if (gfWalkMode)
        gpEnviron->flTraction = 1.0f;
    gfWalkMode = gfWalkMode ? 0 : 1;
    // Leaving walk mode forgets that the party had settled, so the next landing after flying must
    // be a gentle one before falls can hurt again.
    if (!gfWalkMode)
        gfPartySettled = 0;
}

// Sets walk mode directly and returns the earlier setting, so a caller can restore it. Unlike the
// toggle, it keeps the current environment and the settled flag, and without an environment it
// changes nothing.
bool SetMovementOption(bool fOn)
{
    bool fPrevious = gfWalkMode != 0;
    if (gpEnviron == nullptr)
        return fPrevious;
    gpEnviron->vDrift.Clear();
    if (!fOn)
        gpEnviron->flTraction = 1.0f;
    gfWalkMode = fOn ? 1 : 0;
    return fPrevious;
}

// Changes both the stored setting and the current environment, whose gravity is negative because
// it pulls down along y. While the flag is set, CheckFall holds the fall factor at zero.
void EnterLowGravity()
{
    if (gfLowGravity)
        return;
    gfLowGravity = 1;
    gflVerticalSpeedLimit = gflWalkSpeed;
    gflGravitySetting = LOW_GRAVITY;
    if (gpEnviron)
        gpEnviron->vGravity.y = -LOW_GRAVITY;
}

void LeaveLowGravity()
{
    if (!gfLowGravity)
        return;
    gfLowGravity = 0;
    gflVerticalSpeedLimit = gflRunSpeed;
    gflGravitySetting = NORMAL_GRAVITY;
    if (gpEnviron)
        gpEnviron->vGravity.y = -NORMAL_GRAVITY;
}

float GroundHeightAndSounds(const Vector3& point, UINT8* pucAcoustics, UINT8* pucFloorSound)
{
    bool fFound = false;
    float flHeight = GroundHeightAt(point, &fFound);
    UINT8 ucAcoustics = 0;
    UINT8 ucFloorSound = 0;
    if (fFound && gpGameData)
    {
        INT32 i = gpGameData->iLastHitSurface;
        // The index is checked before use; without a valid surface both codes stay 0, not
        // NO_SOUND_CODE.
        if (i >= 0 && i < static_cast<INT32>(gpGameData->m_pSurfaces.size()))
        {
            ucAcoustics = gpGameData->m_pSurfaces[i].ucAcoustics;
            ucFloorSound = gpGameData->m_pSurfaces[i].ucFloorSound;
        }
    }
    if (pucAcoustics)
        *pucAcoustics = ucAcoustics;
    if (pucFloorSound)
        *pucFloorSound = ucFloorSound;
    return flHeight;
}

// ---- the frame-step timer --------------------------------------------------------

float FrameTimerEvent(UINT32 ulEvent)
{
    if (!EnsureFrameTimer())
        return 0.0f;
    LevelServices& level = GetLevelServices();
    if (s_fEventPaused)
    {
        bool fResume =
            ulEvent == FRAME_EVENT_RESUME_ALWAYS ||
            (ulEvent == FRAME_EVENT_RESUME_IN_GAME && gCurrentScreen.iScreenId == MAIN_GAME_SCREEN);
        if (!fResume)
            return 0.0f;
        level.ResumeGameTime();
        s_fEventPaused = false;
    }
    else if (ulEvent == FRAME_EVENT_PAUSE)
    {
        level.PauseGameTime();
        s_fEventPaused = true;
    }
    return level.FrameStepTimerLastFraction();
}

void StepFrameTimer()
{
    if (EnsureFrameTimer())
        GetLevelServices().StepFrameStepTimer();
}

void PreparePartyStep()
{
    if (!GetRenderServices().PrepareGDCamera())
        AssertFailNoText("gpGDCamera", __FILE__, __LINE__);
    if (!EnsureFrameTimer())
        return;
    // A pause left by FrameTimerEvent is lifted whatever the screen, before the timer is stepped.
    if (s_fEventPaused)
    {
        GetLevelServices().ResumeGameTime();
        s_fEventPaused = false;
    }
    GetLevelServices().StepFrameStepTimer();
}

// Drops the movement record, timer and default environment and resets the sound state, so the next
// TrackMovement starts afresh. Game data is only forgotten here, not deleted, and mode switches
// such as gfWalkMode keep their values.
void FreePartyMovement()
{
    s_pMovement.reset();
    gpMovement = nullptr;
    if (s_fFrameTimer)
        GetLevelServices().FreeFrameStepTimer();
    s_fFrameTimer = false;
    s_fEventPaused = false;
    s_iScuffSound = -1;
    s_flLastScuff = -1.0f;
    if (gpEnviron == s_pDefaultEnviron.get())
        gpEnviron = nullptr;
    s_pDefaultEnviron.reset();
    gpEnviron = nullptr;
    gpGameData = nullptr;
}
