#pragma once
// What the game state asks of the 3D rendering layer: the rendering
// device, the quality switches and the 2D frame buffer.

#include "platform/Types.h"
#include "services/Vector3.h"

class Monster;
struct MonsterInfoEntry;

class CChunkFile;
struct ItemRep;

// Kinds of rendering device that the default quality switches depend on.
enum class RenderDeviceKind
{
    OpenGL,
    Direct3D,
    Glide,
    Software,
    Other,
};

class RenderServices
{
  public:
    virtual ~RenderServices() = default;

    virtual RenderDeviceKind DeviceKind() = 0;
    virtual void SetGamma(float flGamma) = 0;
    virtual void SetQualitySwitch(UINT32 uiSwitch, bool fOn) = 0;
    virtual bool QualitySwitch(UINT32 uiSwitch) = 0;
    // The contents of the "QLTY" chunk of the configuration file.
    virtual bool WriteQualitySwitches(CChunkFile& file) = 0;
    virtual bool ReadQualitySwitches(CChunkFile& file) = 0;
    // The developer switches: off, the level node draws every instance and
    // the quad tree keeps every polygon active; off, the textures the mesh
    // reader keeps stay loaded across a level change.
    virtual void SetViewConeCulling(bool fOn) = 0;
    virtual bool ViewConeCullingOn() = 0;
    virtual void SetUnloadMaterials(bool fOn) = 0;
    virtual bool UnloadMaterialsOn() = 0;
    // Zeroes the 640x480 frame buffer.
    virtual void ClearFrameBuffer() = 0;
    // Releases every help box node of the frame.
    virtual void FlushOverlayNodeList() = 0;

    // The world's camera light (the party light) and its strength flags.
    virtual void EnableCameraLight(bool fOn) = 0;
    virtual void SetCameraLightFlags(UINT32 uiFlags) = 0;
    // The mouse position as fractions of the 640x480 screen.
    virtual void GetMouseFractions(float* pflU, float* pflV) = 0;
    // The party camera's rotation, a 3x3 matrix row by row.
    virtual void GetGDCameraRotation(float* pMatrix) = 0;
    // FindFreeSpot: a free standing place of the radius near the point; true
    // with the place written back.
    virtual bool FindFreeSpot(float* pPoint, float flRadius) = 0;
    // The world's item list.
    virtual void AddItemToWorld(ItemRep* pRep) = 0;
    virtual void RemoveItemFromWorld(ItemRep* pRep) = 0;
    // True when the box (minimum and maximum corners) is in sight from the point.
    virtual bool TraceSegmentMidpoint(const float* pFrom, const float* pBoxMin,
                                      const float* pBoxMax) = 0;
    virtual void GetWorldCameraPosition(float* pPosition) = 0;
    // The world camera's position and view vectors (15 floats, as a saved
    // game keeps them); false without a world, the output then untouched.
    virtual bool GetWorldCameraView(float* pView) = 0;
    // The position of the registry's node "SUN"; false when there is none.
    virtual bool GetSunPosition(float* pPosition) = 0;
    // The three lighting factors of a scene node.
    virtual void SetNodeLighting(void* pNode, float flFactor) = 0;
    // The day clock: running, its rate in game seconds per real second.
    virtual bool IsDayClockRunning() = 0;
    virtual void SetDayClockRate(float flRate) = 0;
    virtual float GetDayClockRate() = 0;
    virtual void TurnCameraToPoint(const float* pPoint, bool fFlag1, bool fFlag2) = 0;
    virtual bool GetObjectPosition(void* pObject, float* pPosition) = 0;
    virtual void RefreshSkyForTime() = 0;
    virtual void RefreshLightForTime() = 0;
    virtual void SetFullScreenOverlayOnTop(INT32 iOn) = 0;
    virtual void SetOverlayRendererSwitch(INT32 iOn) = 0;
    // ---- the world's monsters
    virtual void TurnCameraToMonster(MonsterInfoEntry* pMonster) = 0;
    virtual void AddWorldMonster(Monster* pMonster) = 0;
    virtual void RemoveWorldMonster(Monster* pMonster) = 0;

    // ---- the party camera (gpGDCamera); matrices are nine floats, row-major
    // Creates the camera when missing; false when it cannot be made.
    virtual bool PrepareGDCamera() = 0;
    // True once when a view refresh was pending (the request is cleared).
    virtual bool TakeGDCameraViewRefresh() = 0;
    virtual void SetGDCameraMaxHeadingTurnSpeed(float flSpeed) = 0;
    virtual void SetGDCameraLocked(bool fLocked) = 0;
    virtual void GDCameraTurnPitch(float flRate) = 0;
    virtual void GDCameraTurnHeading(float flRate) = 0;
    virtual void UpdateGDCamera(float flFraction) = 0;
    virtual void GDCameraViewRotation(float* pMatrix) = 0;
    virtual void GDCameraHeadingMatrix(float* pMatrix) = 0;
    virtual float GDCameraHeading() = 0;
    virtual float GDCameraPitch() = 0;
    // Heading wrapped into 0..2 pi, pitch clamped to +-pi/4.
    virtual void SetGDCameraHeading(float flHeading) = 0;
    virtual void SetGDCameraPitch(float flPitch) = 0;
    // Both at once; false while the camera is locked.
    virtual bool SetGDCameraHeadingAndPitch(float flHeading, float flPitch) = 0;
    // A timed turn; false when refused.
    virtual bool GDCameraTurnTo(float flHeading, float flPitch) = 0;
    virtual bool GDCameraFacePoint(const Vector3& point) = 0;
    // The angles that face the point; true when the camera already faces it.
    virtual bool GDCameraAnglesToPoint(const Vector3& point, float* pflHeading,
                                       float* pflPitch) = 0;
    virtual void GDCameraPosition(Vector3* pPosition) = 0;
    virtual void SetGDCameraPositionRaw(const Vector3& position) = 0;
    virtual void GDCameraPointAhead(float flDistance, Vector3* pPoint) = 0;
    // A timed turn runs / a heading turn speed is not zero.
    virtual bool IsGDCameraTimedTurn() = 0;
    virtual bool IsGDCameraTurningInPlace() = 0;
    virtual bool RelevelGDCamera() = 0;
    // Heading and pitch from the forward column; with a velocity, it gets
    // the walk speed along a forward column other than (0, 0, 1).
    virtual void SetGDCameraFromRotation(const float* pMatrix, Vector3* pOwnVelocity) = 0;
    // The next visibility pass recomputes the visible level meshes.
    virtual void InvalidateVisibility() = 0;
    // ---- named positions and particle systems of the level world
    // A named position of the level ("PARTY": the party camera); false when missing.
    virtual bool FindNamedLocation(const char* zName, Vector3* pPosition) = 0;
    virtual void RestartParticleSystem(const char* zName) = 0;
};
