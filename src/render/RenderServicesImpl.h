#pragma once
// The rendering layer's side of the interface the game state calls.

#include "services/NotBuiltServices.h"

// What the rendering layer does not do yet answers as not built.
class RenderServicesImpl final : public NotBuiltRenderServices
{
  public:
    RenderDeviceKind DeviceKind() override;
    void SetGamma(float flGamma) override;
    void SetQualitySwitch(UINT32 uiSwitch, bool fOn) override;
    bool QualitySwitch(UINT32 uiSwitch) override;
    bool WriteQualitySwitches(CChunkFile& file) override;
    bool ReadQualitySwitches(CChunkFile& file) override;
    void ClearFrameBuffer() override;
    void FlushOverlayNodeList() override;
    void EnableCameraLight(bool fOn) override;
    bool IsDayClockRunning() override;
    void SetDayClockRate(float flRate) override;
    float GetDayClockRate() override;
    void RefreshSkyForTime() override;
    void RefreshLightForTime() override;
};
