/*
 * Builds movement environments from the tunable settings, fits existing ones to them, and converts
 * the records to and from their stored bytes. Fitting takes two kinds of call to
 * AdjustEnvironToSettings: one without a reference tells whether an environment is off, and those
 * with a reference rescale by setting over reference value. When a set is rescaled against one of
 * its own members, that member has to come last, because its values change.
 */
#include "world/Environ.h"

#include <cmath>

#include "platform/LittleEndian.h"

float gflWalkSpeed = 375.0f;
float gflRunSpeed = 750.0f;
float gflGripSetting = 112.5f;
float gflInputFactorSetting = 0.3f;
float gflGravitySetting = 187.5f;
float gflEyeHeight = 1000.0f;

GD_Environ* gpEnviron = nullptr;

namespace
{
constexpr float DEFAULT_BASE_TRACTION = 0.05f;
constexpr float DEFAULT_TRACTION = 1.0f;
constexpr float SPEED_PER_WALK_SPEED = 4.0f;
constexpr float DEFAULT_LAST_WORD = 1.0f;
constexpr float SETTINGS_TOLERANCE = 0.01f;

// The tolerance is a share of the setting, which must therefore be positive: for a grip setting of
// 112.5 it is 1.125, so 113 matches and 114 differs.
bool Differs(float flValue, float flSetting)
{
    return std::fabs(flValue - flSetting) > SETTINGS_TOLERANCE * flSetting;
}

// Scale factor setting / reference value; a zero reference keeps the value.
float Ratio(float flSetting, float flReference)
{
    return flReference != 0.0f ? flSetting / flReference : 1.0f;
}
} // namespace

GD_Environ MakeDefaultEnviron()
{
    // Fields not set below stay zero, among them the drift, the step fraction and the floor and
    // blocked marks.
    GD_Environ environ = {};
    environ.vGravity = {0.0f, -gflGravitySetting, 0.0f};
    environ.flBaseTraction = DEFAULT_BASE_TRACTION;
    environ.flTraction = DEFAULT_TRACTION;
    environ.flEyeHeight = gflEyeHeight;
    environ.flSpeed = SPEED_PER_WALK_SPEED * gflWalkSpeed;
    environ.flGrip = gflGripSetting;
    environ.flInputFactor = gflInputFactorSetting;
    environ.flLastWord = DEFAULT_LAST_WORD;
    return environ;
}

bool AdjustEnvironToSettings(GD_Environ* pEnviron, const GD_Environ* pReference)
{
    float flWalkSpeedSetting = SPEED_PER_WALK_SPEED * gflWalkSpeed;
    // Gravity points down, so a matching y is the negated setting and the sum is near zero: 187.5
    // + -187.5 = 0.
    if (!pReference)
        return std::fabs(gflGravitySetting + pEnviron->vGravity.y) >
                   SETTINGS_TOLERANCE * gflGravitySetting ||
               Differs(pEnviron->flSpeed, flWalkSpeedSetting) ||
               Differs(pEnviron->flGrip, gflGripSetting) ||
               Differs(pEnviron->flInputFactor, gflInputFactorSetting);
    // Read the reference first: it may be the environment itself.
    float flGravity = Ratio(gflGravitySetting, -pReference->vGravity.y);
    float flSpeed = Ratio(flWalkSpeedSetting, pReference->flSpeed);
    float flGrip = Ratio(gflGripSetting, pReference->flGrip);
    float flInput = Ratio(gflInputFactorSetting, pReference->flInputFactor);
    // The whole vector is scaled, which keeps its direction. Scaling instead of overwriting keeps
    // differences between environments: one with twice the reference speed ends at twice the
    // setting.
    Vector3Scale(pEnviron->vGravity, pEnviron->vGravity, flGravity);
    pEnviron->flSpeed *= flSpeed;
    pEnviron->flGrip *= flGrip;
    pEnviron->flInputFactor *= flInput;
    return true;
}

void StoreEnviron(const GD_Environ& environ, UINT8* pOut)
{
    PutLE32(pOut + 0, environ.ulReserved);
    pOut[4] = environ.ucBlocked;
    pOut[5] = environ.ucOnFloor;
    pOut[6] = environ.aucReserved[0];
    pOut[7] = environ.aucReserved[1];
    PutLE32(pOut + 8, environ.ulCarried);
    // The order here is the stored order: 14 floats from byte 12 end at 12 + 14 * 4 = 68, the
    // record size.
    const float aflFields[] = {environ.flStepFraction, environ.vGravity.x,     environ.vGravity.y,
                               environ.vGravity.z,     environ.flBaseTraction, environ.flTraction,
                               environ.vDrift.x,       environ.vDrift.y,       environ.vDrift.z,
                               environ.flEyeHeight,    environ.flSpeed,        environ.flGrip,
                               environ.flInputFactor,  environ.flLastWord};
    for (size_t i = 0; i < std::size(aflFields); ++i)
        PutLEFloat(pOut + 12 + 4 * i, aflFields[i]);
}

void LoadEnviron(const UINT8* pIn, GD_Environ* pEnviron)
{
    GD_Environ& e = *pEnviron;
    e.ulReserved = GetLE32(pIn + 0);
    e.ucBlocked = pIn[4];
    e.ucOnFloor = pIn[5];
    e.aucReserved[0] = pIn[6];
    e.aucReserved[1] = pIn[7];
    e.ulCarried = GetLE32(pIn + 8);
    // Must list the fields in the same order as StoreEnviron, or values land in the wrong fields.
    float* const apflFields[] = {&e.flStepFraction, &e.vGravity.x,  &e.vGravity.y, &e.vGravity.z,
                                 &e.flBaseTraction, &e.flTraction,  &e.vDrift.x,   &e.vDrift.y,
                                 &e.vDrift.z,       &e.flEyeHeight, &e.flSpeed,    &e.flGrip,
                                 &e.flInputFactor,  &e.flLastWord};
    for (size_t i = 0; i < std::size(apflFields); ++i)
        *apflFields[i] = GetLEFloat(pIn + 12 + 4 * i);
}
