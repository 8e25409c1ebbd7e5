#pragma once
// What the game state asks of the 3D rendering layer: the rendering
// device, the quality switches and the 2D frame buffer.

#include "platform/Types.h"

class Monster;
struct MonsterInfoEntry;

class CChunkFile;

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
    // ---- the world's monsters
    virtual void TurnCameraToMonster(MonsterInfoEntry* pMonster) = 0;
    virtual void AddWorldMonster(Monster* pMonster) = 0;
    virtual void RemoveWorldMonster(Monster* pMonster) = 0;
};
