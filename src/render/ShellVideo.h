#pragma once
// The video layer's routines as the application shell and the game-state
// code call them.

#include "game/GameServices.h"
#include "platform/ShellHooks.h"

// The shell's video hooks filled with this layer's routines and hosts.
VideoHooks MakeShellVideoHooks();

// The game-state services of the rendering device and the quality switches;
// the services of the layers above derive from it.
class RenderGameServices : public GameServices
{
  public:
    RenderDeviceKind DeviceKind() override;
    void SetGamma(float flGamma) override;
    void SetQualitySwitch(UINT32 uiSwitch, bool fOn) override;
    bool QualitySwitch(UINT32 uiSwitch) override;
    bool WriteQualitySwitches(CChunkFile& file) override;
    bool ReadQualitySwitches(CChunkFile& file) override;
};
