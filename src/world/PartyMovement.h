#pragma once
// The party's movement through a level: the turn and the velocity model of
// each frame, the movement switches, the movement flags that combat, scripts
// and the interface read and set, the combat movement budget, footsteps,
// falls, and the frame-step timer that gives every moving thing its step.

#include "platform/Types.h"
#include "world/Environ.h"
#include "world/Vector3.h"

class GameData;

// gpMovement flag bits.
inline constexpr UINT32 MOVE_CARRIED = 0x1;
inline constexpr UINT32 MOVE_SQUEEZED = 0x2;
inline constexpr UINT32 MOVE_FAST = 0x4;
inline constexpr UINT32 MOVE_NO_FLOOR_SOUNDS = 0x8;
inline constexpr UINT32 MOVE_ON_FLOOR = 0x10;
inline constexpr UINT32 MOVE_BUDGETED = 0x20;
inline constexpr UINT32 MOVE_HALTED = 0x40;
inline constexpr UINT32 MOVE_HELD = 0x80;
inline constexpr UINT32 MOVE_RUNNING = 0x100;
inline constexpr UINT32 MOVE_MOVED = 0x200;

// Movement input flags of one frame.
inline constexpr UINT32 INPUT_LEFT = 0x01;
inline constexpr UINT32 INPUT_RIGHT = 0x02;
inline constexpr UINT32 INPUT_FORWARD = 0x04;
inline constexpr UINT32 INPUT_BACK = 0x08;
inline constexpr UINT32 INPUT_UP = 0x10;
inline constexpr UINT32 INPUT_DOWN = 0x20;
inline constexpr UINT32 INPUT_RUN = 0x80;
inline constexpr UINT32 INPUT_MOVE_MASK = 0xFF;
inline constexpr UINT32 INPUT_HEADING_MINUS = 0x100;
inline constexpr UINT32 INPUT_HEADING_PLUS = 0x200;
inline constexpr UINT32 INPUT_PITCH_MINUS = 0x400;
inline constexpr UINT32 INPUT_PITCH_PLUS = 0x800;
inline constexpr UINT32 INPUT_KEEP_ROTATION = 0x1000;
inline constexpr UINT32 INPUT_SLOW_TURN = 0x2000;

// Frame-step timer flags and events.
inline constexpr UINT32 FRAME_TIMER_REAL_TIME = 0x1;
inline constexpr UINT32 FRAME_TIMER_PAUSED = 0x8;
inline constexpr UINT32 FRAME_TIMER_SLOWED = 0x10;
inline constexpr UINT32 FRAME_EVENT_PAUSE = 1;
inline constexpr UINT32 FRAME_EVENT_RESUME_ALWAYS = 4;
inline constexpr UINT32 FRAME_EVENT_RESUME_IN_GAME = 8;

// Footstep sound kinds.
inline constexpr INT32 FOOTSTEP_STEP = 0;
inline constexpr INT32 FOOTSTEP_LANDING = 1;
inline constexpr INT32 FOOTSTEP_SCUFF = 2;

inline constexpr UINT8 NO_SOUND_CODE = 255;

struct PartyMovement
{
    UINT32 ulFlags = 0;
    INT32 iFirstProp = -1;
    INT32 iSecondProp = -1;
    UINT8 ucAcoustics = NO_SOUND_CODE;
    UINT8 ucFloorSound = NO_SOUND_CODE;
    float flStepDistance = -2000.0f;
    float flFrameFraction = 0.0f;
    float flDeepestPropOverlap = 0.0f;
    float flBestPropFacing = 0.0f;
    float flSpeed = 0.0f;
    float flDistanceWalked = 0.0f;
    float flDistanceRun = 0.0f;
    float flMoveBudget = 0.0f;
    float flBudgetUsed = 0.0f;
    Vector3 vStart{0.0f, 0.0f, 0.0f};
    Vector3 vInputAccel{0.0f, 0.0f, 0.0f};
    Vector3 vOwnVelocity{0.0f, 0.0f, 0.0f};
    Vector3 vPushVelocity{0.0f, 0.0f, 0.0f};
    Vector3 vVelocity{0.0f, 0.0f, 0.0f};
    Vector3 vScaledAccel{0.0f, 0.0f, 0.0f};
    Vector3 vOwnDisplacement{0.0f, 0.0f, 0.0f};
    Vector3 vPropOffset{0.0f, 0.0f, 0.0f};
    Vector3 vPushDisplacement{0.0f, 0.0f, 0.0f};
    Vector3 vDisplacement{0.0f, 0.0f, 0.0f};
    Vector3 vPropNormal{0.0f, 0.0f, 0.0f};
    float flFallFactor = 0.0f;
    // Where the party camera stood before the last step that moved it.
    Vector3 vBeforeLastStep{0.0f, 0.0f, 0.0f};
    UINT8 fHasStepped = 0;
};

extern PartyMovement* gpMovement;

// The party camera's position before its last step (a refused level change
// puts the party back there); false before the party has stepped.
bool SavedCameraPosition(Vector3* pOut);

// Movement switches.
extern UINT8 gfWalkMode;
extern UINT8 gfLowGravity;
extern UINT8 gfPartySettled;
extern UINT8 gfPartyAirborne;
extern UINT8 gfPartyRunState;
extern UINT8 gfFirstPartyStep;
// Set by the main game screen; locks the camera before it turns.
extern UINT8 gfCameraLockRequest;
// Set when the view turned; the main game screen clears it every frame.
extern UINT8 gfViewChanged;
extern float gflVerticalSpeedLimit;

void TrackRotation(UINT32 ulFlags, Matrix3* pRotation, float* pflHeadingOut);
bool TrackMovement(GameData* pGameData, UINT32 ulFlags, const Vector3& position,
                   Vector3* pDisplacementOut, const float* pflHeading);

void StartPartyMoveBudget(float flBudget, bool fHold, bool fRun);
void StopPartyVelocity();
bool MovementFlag100();
void ClearPartyRunFlag();
void SetPartyRunFlag();
bool DidPartyMoveLastUpdate();
bool IsPartyCarried();
bool MovementFlag10();
// Flag 0x1 alone: a moving prop holds the party (whether or not it moved it yet).
bool MovementFlag1();
bool IsMovementFree();
void ClearPartyMovementHolds();
void HaltPartyMovement();
bool IsPartyMovementHalted();
void ResumePartyMovement();
bool TakePartyDistances(float* pflWalked, float* pflRun);
void GetPartyFloorSounds(UINT8* pucAcoustics, UINT8* pucFloorSound);

void ToggleMovementOption();
bool SetMovementOption(bool fOn);
void EnterLowGravity();
void LeaveLowGravity();

// The floor under the point (GroundHeightAt, Octree.h) with its two sound
// codes; 0 and 0 when no floor or no game data.
float GroundHeightAndSounds(const Vector3& point, UINT8* pucAcoustics, UINT8* pucFloorSound);

float FrameTimerEvent(UINT32 ulEvent);
void StepFrameTimer();
void PreparePartyStep();
void FreePartyMovement();
