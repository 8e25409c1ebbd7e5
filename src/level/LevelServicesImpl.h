#pragma once
// The level runtime's side of the interface the lower subsystems call. What
// the level runtime does not do yet answers as not built.

#include "services/NotBuiltServices.h"

class LevelServicesImpl final : public NotBuiltLevelServices
{
  public:
    // ---- the frame-step timer and game time
    bool CreateFrameStepTimer() override;
    void FreeFrameStepTimer() override;
    UINT32 FrameStepTimerFlags() override;
    float StepFrameStepTimer() override;
    float FrameStepTimerLastFraction() override;
    float FrameStepTimerAccumulated() override;
    bool PauseGameTime() override;
    void ResumeGameTime() override;
    bool IsGameTimePaused() override;
    void RateTimerSetRate(float flRate) override;
    void RateTimerResetRate() override;

    // ---- game timers of the objects below
    GameTimer* CreateGameTimer(float flSeconds, bool fRealTime) override;
    void DestroyGameTimer(GameTimer* pTimer) override;
    void GameTimerRestart(GameTimer* pTimer) override;
    float GameTimerElapsedFraction(GameTimer* pTimer) override;
    float GameTimerSeconds(GameTimer* pTimer) override;

    // ---- the level table and the running level
    void UnloadLevelWithoutStoring() override;
    INT32 GetLevelRegion(INT32 iLevelId) override;
    const char* GetLevelDirectory() override;
    bool MasterStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity) override;
    void StartLevelMusic(INT32 iRestart, INT32 iFade) override;

    // ---- the ambient volume that positioned sounds follow
    UINT32 GetAmbientSoundVolume() override;
    bool AmbientSoundsMuted() override;
};
