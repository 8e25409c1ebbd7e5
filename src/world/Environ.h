#pragma once
// The movement environment record and the movement settings it is measured
// against. The game data owns its environments and stores them in the
// processed game-data section as the 68-byte record below.

#include <cstddef>

#include "platform/Types.h"
#include "world/Vector3.h"

struct GD_Environ
{
    UINT32 ulReserved;
    UINT8 ucBlocked;
    UINT8 ucOnFloor;
    UINT8 aucReserved[2];
    UINT32 ulCarried;
    float flStepFraction;
    Vector3 vGravity;
    float flBaseTraction;
    float flTraction;
    Vector3 vDrift;
    float flEyeHeight;
    float flSpeed;
    float flGrip;
    float flInputFactor;
    float flLastWord;
};

inline constexpr size_t GD_ENVIRON_SIZE = 68;

// Tunable movement settings, with their start values.
extern float gflWalkSpeed;          // 375
extern float gflRunSpeed;           // 750
extern float gflGripSetting;        // 112.5
extern float gflInputFactorSetting; // 0.3
extern float gflGravitySetting;     // 187.5, halved in low gravity
extern float gflEyeHeight;          // 1000

// The environment that applies to the party now; it points into the game
// data's table (or at a default record that party movement keeps).
extern GD_Environ* gpEnviron;

// A new environment: defaults, gravity (0, -g, 0) from the current setting.
GD_Environ MakeDefaultEnviron();

// Without a reference: whether the environment differs from the current
// settings by more than 1 % in gravity, speed, grip or input factor. With a
// reference: rescales the environment against the reference's values.
bool AdjustEnvironToSettings(GD_Environ* pEnviron, const GD_Environ* pReference);

// The stored form, field by field, little-endian.
void StoreEnviron(const GD_Environ& environ, UINT8* pOut);
void LoadEnviron(const UINT8* pIn, GD_Environ* pEnviron);
