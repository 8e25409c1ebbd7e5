#pragma once
// What the game state asks of the 3D rendering layer: the rendering
// device, the quality switches and the 2D frame buffer.

#include "platform/Types.h"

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
};
