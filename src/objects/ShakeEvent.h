#pragma once
// Camera shakes: timed events, optionally placed with a range and a
// quadratic falloff, optionally fading. Every running event sits in one
// active list; forty times a second their factors are summed into one
// strength that moves the camera by random offsets.

#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

struct GameTimer;

inline constexpr UINT32 SHAKE_LISTED = 0x1;
inline constexpr UINT32 SHAKE_OWNED = 0x2;
inline constexpr UINT32 SHAKE_ATTENUATED = 0x4;
inline constexpr UINT32 SHAKE_FALLOFF = 0x8;
inline constexpr UINT32 SHAKE_FADE_OUT = 0x10;
inline constexpr UINT32 SHAKE_FADE_IN = 0x20;

// The largest camera offset of a full-strength shake, in world units.
inline constexpr float SHAKE_AMPLITUDE = 250.0f;
inline constexpr float SHAKE_TICK_SECONDS = 0.025f;

using ShakeCompletion = void (*)();

struct ShakeEvent
{
    UINT32 uiFlags = 0;
    float flStrength = 0.0f; // kept and copied; the shake does not read it
    float flRange = 0.0f;
    Vector3 vPosition{0, 0, 0};
    GameTimer* pTimer = nullptr; // the event's duration, in game time
    INT32 iCycle = 0, iFrame = 0, iSubCycle = 0;
    ShakeCompletion pfnDone = nullptr;
};

// The output the frame renderer reads.
extern Vector3 gvShakeOffset;
extern UINT8 gfShakeActive;

void ShakeEventInit(ShakeEvent* pEvent, float flSeconds, UINT8 fAttenuate, float flStrength,
                    float flRange, const Vector3* pPosition);
// A listed event that the list frees when it ends.
ShakeEvent* CreateShakeEvent(float flSeconds, UINT8 fAttenuate, float flStrength, float flRange,
                             const Vector3* pPosition);
void ShakeEventCopy(ShakeEvent* pEvent, const ShakeEvent* pSource);
void ShakeEventDestroy(ShakeEvent* pEvent);
void StartShakeEvents(const std::vector<ShakeEvent*>& events, INT32 iCycle, INT32 iFrame,
                      INT32 iSubCycle, const Vector3& position);
void RemoveShakeEvents(const std::vector<ShakeEvent*>& events);
void UpdateShakes();
// The factor of one event at the listener; false once it has ended.
bool ShakeFactor(ShakeEvent* pEvent, const Vector3& listener, float* pflFactor);
// Events in the active list now.
INT32 ActiveShakeCount();
// The active list and the tick go (the objects' bookkeeping shuts down).
void ShutdownShakes();
