/*
 * Declares the class through which lower subsystems reach timers, the running level, triggers,
 * props, sound, monster generators and level scripts. Callers use a LevelServices and arrive here
 * by virtual dispatch, so they depend on the interface and not on this class. The class has no
 * data members; whatever the calls share, such as the frame-step timer or the picked prop, is held
 * outside it. Objects cross as raw pointers or as indices, and several calls come in pairs, create
 * with destroy and set with reset.
 */
#pragma once
// The level runtime's side of the interface the lower subsystems call.

#include "services/LevelServices.h"

// Every method is marked override, so a changed signature has to be changed in LevelServices too
// or the build stops.
class LevelServicesImpl final : public LevelServices
{
  public:
    // ---- the frame-step timer and game time
    bool CreateFrameStepTimer() override;
    // The frame-step calls take no handle: one timer serves all callers, unlike the GameTimer
    // calls below, where each caller passes its own.
    void FreeFrameStepTimer() override;
    UINT32 FrameStepTimerFlags() override;
    float StepFrameStepTimer() override;
    float FrameStepTimerLastFraction() override;
    float FrameStepTimerAccumulated() override;
    bool PauseGameTime() override;
    void ResumeGameTime() override;
    bool IsGameTimePaused() override;
    // No getter for the rate is declared here, so a caller that changes it goes back through
    // RateTimerResetRate and cannot put back a rate it found earlier.
    void RateTimerSetRate(float flRate) override;
    void RateTimerResetRate() override;

    // ---- game timers of the objects below
    GameTimer* CreateGameTimer(float flSeconds, bool fRealTime) override;
    // Takes the pointer that CreateGameTimer returned. Whether a timer runs on real time is chosen
    // at creation; none of the calls below changes it.
    void DestroyGameTimer(GameTimer* pTimer) override;
    void GameTimerRestart(GameTimer* pTimer) override;
    float GameTimerElapsedFraction(GameTimer* pTimer) override;
    float GameTimerSeconds(GameTimer* pTimer) override;

    // ---- the level table and the running level
    void UnloadLevelWithoutStoring() override;
    INT32 GetLevelRegion(INT32 iLevelId) override;
    // Takes no level index, unlike the free function of the same name in Levels.cpp, which returns
    // null for an index outside the level table.
    const char* GetLevelDirectory() override;
    bool MasterStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity) override;
    void StartLevelMusic(INT32 iRestart, INT32 iFade) override;
    bool CurrentLevelHasHazard() override;
    float CurrentLevelGeneratorValue() override;
    // A request and a query, not the reload itself: the caller goes on running in the present
    // level after asking.
    void RequestLevelReload() override;
    bool LevelReloadRequested() override;

    // ---- the ambient volume that positioned sounds follow
    UINT32 GetAmbientSoundVolume() override;
    bool AmbientSoundsMuted() override;

    // ---- the shared game clock that missiles fly by
    UINT32 SharedClockMilliseconds() override;
    // ---- triggers, trigger variables and timed events
    void ClearTriggerVariables() override;
    bool TriggerRunning() override;
    bool TriggerPropBounds(Trigger* pTrigger, float* pMin, float* pMax) override;
    void BindTriggerNPC(Trigger* pTrigger, INT32 iNPCPosition) override;
    void TriggerFire(Trigger* pTrigger, INT32 iArgument) override;
    void TriggerSetFlags(Trigger* pTrigger, UINT32 uiFlags) override;
    INT32 TriggerMessageNumber(Trigger* pTrigger) override;
    bool IsPointInAction52TriggerRing(const Vector3& point) override;
    INT32 TriggerKind(Trigger* pTrigger) override;
    INT32 TriggerState(Trigger* pTrigger) override;
    void FireTrigger(Trigger* pTrigger, INT32 iSide) override;
    void TriggerOnLeave(Trigger* pTrigger) override;
    INT32 TriggerDoorState(Trigger* pTrigger) override;
    void TriggerOpenDoor(Trigger* pTrigger) override;
    void UpdateTriggers(World* pWorld) override;
    void UpdateLevelTimers() override;
    Trigger* FindTrigger(const char* zName) override;
    UINT32 TriggerFlags(Trigger* pTrigger) override;
    INT32 FindTriggerVariable(const char* zName) override;
    // Get and Set work by index; FindTriggerVariable turns a name into that index.
    INT32 GetTriggerVariable(INT32 iIndex) override;
    void SetTriggerVariable(INT32 iIndex, INT32 iValue) override;
    void DefineTriggerVariable(const char* zName, INT32 iValue) override;
    bool CreateAndLoadLevelTrigger(FileHandle hFile, World* pWorld, Trigger** ppTrigger) override;
    // ---- props
    bool CreateAndLoadLevelProp(MeshReadInfo* pInfo, Prop** ppProp) override;
    void LinkPropsToTriggers(World* pWorld) override;
    UINT32 PropFlags(Prop* pProp) override;
    void PropSetFlags(Prop* pProp, UINT32 uiFlags) override;
    bool PropGetBounds(Prop* pProp, float* pMin, float* pMax) override;
    UINT32 PropGetNodes(Prop* pProp, srNode** ppNodes, UINT32 uiMax) override;
    const char* PropName(Prop* pProp) override;
    void* PropAnimObject(Prop* pProp) override;
    Prop* FindPropByName(World* pWorld, const char* zName) override;
    bool PropGetPlacementPosition(Prop* pProp, float* pPosition) override;
    void PropSetPlacementPosition(Prop* pProp, const float* pPosition) override;
    void PropSetAnimState(Prop* pProp, UINT8 ubState) override;
    srNode* PropGetNode(Prop* pProp) override;
    Trigger* PropTrigger(Prop* pProp) override;
    bool PropGetPosition(Prop* pProp, Vector3* pPosition) override;
    UINT8 PropGetAnimState(Prop* pProp) override;
    bool PropOpenForMover(Prop* pProp, UINT32 uiCellX, UINT32 uiCellZ, bool fFire) override;
    // From here several prop calls take an index where the earlier ones take a Prop pointer. The
    // two are not interchangeable, so a caller has to keep the form that its call needs.
    bool PropCollisionData(INT32 iProp, PropCollision* pOut, bool fShownOnly) override;
    bool PropIsClosing(INT32 iProp) override;
    void PropReverse(INT32 iProp) override;
    bool PropRebuiltThisFrame() override;
    void RemoveItemFromPropList(INT32 iProp, ITEM_STRUCT* pItem) override;
    void AddItemToPropList(INT32 iProp, ITEM_STRUCT* pItem) override;
    // The prop arrives as an untyped pointer, so the compiler does not check what is passed.
    void StepProp(void* pProp, World* pWorld) override;
    void UpdatePropPick() override;
    // Neither this call nor UsePickedProp is told which prop is meant: both rest on the pick kept
    // from UpdatePropPick, so their answer is as fresh as its last run.
    INT32 PickedPropIndex() override;
    INT32 UsePickedProp() override;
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
    // The world's props, triggers, ambient emitters and monster generators go with it.
    void ReleaseWorldLevelObjects(World* pWorld) override;
    void UpdateMonsterGenerators(World* pWorld) override;
    void SetMonGenTimeRate(float flRate) override;
    // Pairs with SetMonGenTimeRate, in the same way as the two RateTimer calls.
    void ResetMonGenTimeRate() override;
    void ForgetGeneratedGroup(MonsterGroupEntry* pGroup) override;
    void RegisterGeneratedGroup(MonsterGroupEntry* pGroup) override;
    void ReleaseGeneratedGroup(MonsterGroupEntry* pGroup) override;

    // ---- the level script binding, its tasks and regions
    void CallLevelScriptFunctions(INT32 iArgument) override;
    void ClearCurrentRegionCache() override;
    INT32 DispatchRegionEvent(void* pObject, UINT32 uiKind, UINT32 uiFlag) override;
    void RunLevelCodeHook(World* pWorld) override;
    void CreateMonsterGroupAt(UINT32 uiSpecies, UINT32 uiCount, const char* zPosition) override;
    // The return value and *pfResult are separate answers, so a caller has to look at both.
    bool RunLevelStoryEvent(UINT32 uiType, bool* pfResult) override;
    void SetConversationEnded() override;

    // ---- the offering items
    bool IsOfferingItem(const PCItem* pItem) override;
    bool UseOfferingItem(PCItem* pItem) override;

    // ---- the render-during-teardown flag
    bool TeardownRenderFlag() override;
};
