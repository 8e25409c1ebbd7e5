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
    void StartLevelMusic(INT32 iRestart, INT32 iFade) override;

    // ---- the ambient volume that positioned sounds follow
    UINT32 GetAmbientSoundVolume() override;
    bool AmbientSoundsMuted() override;

    // ---- ambient sound, music, monster generators and encounter tables
    bool LoadEncounterTables() override;
    void FreeEncounterTables() override;
    bool RegisterMusicPlaylistClass() override;
    void UpdateMusic() override;
    void PlayMusic(const char* zPlaylist, INT32 iFade, INT32 iStopCurrent) override;
    void SetMusicVolume(UINT32 uiVolume) override;
    void StartAmbientSound() override;
    void SetAmbientSoundVolume(UINT32 uiVolume) override;
    void UpdateAmbientSounds(World* pWorld) override;
    void RefreshAmbientEmitters(World* pWorld) override;
    INT32 PlayFootstepSound(INT32 iAcoustics, INT32 iFloorSound, INT32 iKind) override;
    bool IsFootstepSoundPlaying(INT32 iSound) override;
    void FadeOutFootstepSound(INT32 iSound, UINT32 uiMilliseconds) override;
    // The world's ambient emitters and monster generators go with it.
    void ReleaseWorldLevelObjects(World* pWorld) override;
    void UpdateMonsterGenerators(World* pWorld) override;
    void SetMonGenTimeRate(float flRate) override;
    void ResetMonGenTimeRate() override;
    void ForgetGeneratedGroup(MonsterGroupEntry* pGroup) override;
    void RegisterGeneratedGroup(MonsterGroupEntry* pGroup) override;
    void ReleaseGeneratedGroup(MonsterGroupEntry* pGroup) override;
};
