#pragma once
// The environment of the worlds: fog, the world light, the fixed-colour mode
// and the frame clock of the environment.

#include "platform/Types.h"
#include "sr/srMath.h"

struct World;

// Started and stopped with the 3D world.
bool InitEnvironment();
void ShutdownEnvironment();

// Whether fog is on: frames then clear to the fog colour.
bool IsFogEnabled();
// The world's light colour, black when it has no static scene; a null world
// is a broken invariant.
srVector3T<float> GetWorldLightColor(const World* pWorld);

// Pictures taken of the world clear to the fixed colour while the mode is on.
void SetFixedColorMode(bool fOn);
bool IsFixedColorMode();
srVector3T<float> GetFixedColor();

// Once a frame: keeps the tick count and the seconds since the previous call.
void TickEnvironmentClock();
float EnvironmentFrameSeconds();
