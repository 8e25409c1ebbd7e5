#pragma once
// What video start-up and the frame need of the parts of the game that sit
// above them or beside them: the world and its cameras, the main game
// screen, the mouse cursor scene, screenshots. Each later module overrides
// what it provides; the defaults stand for "not there" (no world, nothing to
// pause, nothing to draw). Tests install recording fakes.

#include "platform/Types.h"
#include "sr/srMath.h"

class srScene;
class srCamera;
class srNode;

class VideoServices
{
  public:
    virtual ~VideoServices() = default;

    // ---- the main game screen
    virtual bool IsWorldRunning() { return false; }
    virtual void ResumeWorld() {}
    virtual void PauseWorld() {}

    // ---- the 3D worlds
    // The defaults make and free the quality record, as 3D start-up does.
    virtual bool Start3DWorld();
    virtual void End3DWorld();
    // The level world's static scene and camera; null without a level world.
    virtual srScene* GetLevelScene() { return nullptr; }
    virtual srCamera* GetLevelCamera() { return nullptr; }
    // The sky world's static scene and camera; null without a sky world.
    virtual srScene* GetSkyScene() { return nullptr; }
    virtual srCamera* GetSkyCamera() { return nullptr; }
    virtual bool IsFogOn() { return false; }
    // The level world's light colour (black without a static scene).
    virtual srVector3T<float> GetWorldLightColor() { return {0, 0, 0}; }
    // Advances the environment's frame clock.
    virtual void TickEnvironmentClock() {}
    // The environment's fixed-colour mode and colour.
    virtual bool IsFixedColorMode() { return false; }
    virtual srVector3T<float> GetFixedColor() { return {0, 0, 0}; }
    // The depth flag of the mesh models: pictures taken with it clear to depth 0.
    virtual bool IsMeshDepthFlagSet() { return false; }
    // A camera shake that is running gives its offset.
    virtual bool GetCameraShakeOffset(srVector3T<float>& offset)
    {
        (void)offset;
        return false;
    }
    virtual srVector3T<float> GetPartyCameraPosition() { return {0, 0, 0}; }
    virtual void SetWorldCameraPosition(const srVector3T<float>& position) { (void)position; }
    // The field-of-view wobble of the world camera.
    virtual bool IsCameraWobbleRunning() { return false; }
    virtual void UpdateCameraWobble(INT32 iReread) { (void)iReread; }
    // The level runtime looks at the world after each picking pass.
    virtual void WorldPicked() {}

    // ---- interface controls and overlay nodes
    virtual void UpdateInterfaceFrame() {}
    // True when the node (a child of a per-buffer overlay scene) is a model
    // instance that lives only for its frames; its model's first texture has
    // then been asked to drop its image, and the frame releases the node.
    virtual bool PrepareTransientNodeRelease(srNode* pNode)
    {
        (void)pNode;
        return false;
    }

    // ---- the statistics display
    // Makes the statistics font and palette current for printing.
    virtual void SelectStatisticsFont() {}
    virtual INT32 GetLevelObjectCount() { return 0; }
    virtual INT32 GetStatisticsDR() { return 0; }
    virtual bool IsMetricDisplay() { return false; }
};

// The installed services (defaults when none was installed); null restores
// the defaults. Returns the previous ones.
VideoServices& GetVideoServices();
VideoServices* SetVideoServices(VideoServices* pServices);
