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
    // The world's camera light is not built yet: both report so.
    void EnableCameraLight(bool fOn) override;
    void SetCameraLightFlags(UINT32 uiFlags) override;

    // Parts of the rendering layer still to come.
    void GetMouseFractions(float* pflU, float* pflV) override;
    void GetGDCameraRotation(float* pMatrix) override;
    bool FindFreeSpot(float* pPoint, float flRadius) override;
    void AddItemToWorld(ItemRep* pRep) override;
    void RemoveItemFromWorld(ItemRep* pRep) override;
    bool TraceSegmentMidpoint(const float* pFrom, const float* pBoxMin,
                              const float* pBoxMax) override;
    void GetWorldCameraPosition(float* pPosition) override;
    bool GetSunPosition(float* pPosition) override;
    void SetNodeLighting(void* pNode, float flFactor) override;
    bool IsDayClockRunning() override;
    void SetDayClockRate(float flRate) override;
    float GetDayClockRate() override;
    void TurnCameraToPoint(const float* pPoint, bool fFlag1, bool fFlag2) override;
    bool GetObjectPosition(void* pObject, float* pPosition) override;
    void RefreshSkyForTime() override;
    void RefreshLightForTime() override;
    void SetFullScreenOverlayOnTop(INT32 iOn) override;
    void SetOverlayRendererSwitch(INT32 iOn) override;
    // The party camera and the world record are not built yet: these report so.
    void TurnCameraToMonster(MonsterInfoEntry* pMonster) override;
    void AddWorldMonster(Monster* pMonster) override;
    void RemoveWorldMonster(Monster* pMonster) override;
};
