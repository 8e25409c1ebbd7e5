#pragma once
// The world record, the current level and sky worlds, 3D start-up and
// shutdown, and the world camera.

#include "platform/Types.h"
#include "sr/srMath.h"

class srScene;
class srCamera;

// One loaded 3D place. The record holds the fields the frame reads so far;
// the rest of it comes with the world loader.
struct World
{
    srVector3T<float> lightColour{0, 0, 0}; // the clear colour of frames without fog
    srScene* pStaticScene = nullptr;        // the root that is rendered
    srCamera* psrCamera = nullptr;          // the world camera, under the static scene
};

// The level world and the sky world; both null until set.
World* GetWorld();
void SetWorld(World* pWorld);
World* GetSkyWorld();
void SetSkyWorld(World* pWorld);

// The static scene and the camera of a world, null without one.
srScene* WorldScene(const World* pWorld);
srCamera* WorldCamera(const World* pWorld);

// 3D start-up and shutdown: the object bookkeeping, the quality record,
// the environment and the party navigator.
bool Start3DWorld();
void End3DWorld();

// The world camera's position (the party camera plus a camera shake).
void SetWorldCameraPosition(const srVector3T<float>& position);
// The field-of-view wobble: re-reads the field of view with 1.
void UpdateCameraWobble(INT32 iReread);
// The level root's object count.
INT32 GetLevelObjectCount();
