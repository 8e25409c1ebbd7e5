#pragma once
// The world record, the current level and sky worlds, 3D start-up and
// shutdown, and the world camera.

#include <vector>

#include "platform/Types.h"
#include "sr/srMath.h"

class srScene;
class srCamera;
class srLight;
class srNode;
class srModelInstance;
class dvLevel;
struct QuadTree;

// One loaded 3D place. The record holds the fields the frame reads so far;
// the rest of it comes with the world loader.
struct World
{
    srVector3T<float> lightColour{0, 0, 0}; // the clear colour of frames without fog
    srScene* pStaticScene = nullptr;        // the root that is rendered
    srCamera* psrCamera = nullptr;          // the world camera, under the static scene

    // ---- light and fog (the environment reads and writes these)
    float flLightValue = 1.0f;        // the current brightness, 0..1
    float flFadeBaseValue = 1.0f;     // the brightness that a fade scales
    float flFogStartFraction = 0.75f; // of the camera's far clip distance
    float flFogEndFraction = 1.0f;
    srNode* pDynamicScene = nullptr; // under the static scene: cubes, shadows
    srLight* pCameraLight = nullptr; // "CameraLight", travels with the camera

    // ---- the level's geometry and what decides which of it is drawn
    dvLevel* pLevelNode = nullptr;             // "Dun-Vale Level"
    srModelInstance* pLevelMeshNode = nullptr; // the single mesh of a level without octree
    QuadTree* pQuads = nullptr;                // owned; levels without octree
    float flObjectDrawDistance = 0.0f;
    // One node per sub-mesh, indexed by sub-mesh number; null where absent.
    std::vector<srModelInstance*> psrMeshes;
    // Nodes the quad-tree update asks to hide this frame.
    std::vector<srNode*> nodesToHide;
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
