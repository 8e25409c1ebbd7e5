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
    bool PropCollisionData(INT32 iProp, PropCollision* pOut, bool fShownOnly) override;
    bool PropIsClosing(INT32 iProp) override;
    void PropReverse(INT32 iProp) override;
    bool PropRebuiltThisFrame() override;
    void RemoveItemFromPropList(INT32 iProp, ITEM_STRUCT* pItem) override;
    void AddItemToPropList(INT32 iProp, ITEM_STRUCT* pItem) override;
    void StepProp(void* pProp, World* pWorld) override;
    void UpdatePropPick() override;
    INT32 PickedPropIndex() override;
    INT32 UsePickedProp() override;
    void ReleaseWorldLevelObjects(World* pWorld) override;
};
