#pragma once
// What the lower subsystems ask of the level runtime: ambient sound and
// music, encounter tables, trigger variables, level regions and events.

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/Vector3.h"

struct ITEM_STRUCT;
struct PCItem;
struct MonsterGroupEntry;
class Trigger;
struct GameTimer;
class Prop;
struct PropCollision;
struct World;
class srNode;
struct MeshReadInfo;

class LevelServices
{
  public:
    virtual ~LevelServices() = default;

    virtual void StartAmbientSound() = 0;
    virtual bool LoadEncounterTables() = 0;
    virtual void FreeEncounterTables() = 0;
    virtual bool RegisterMusicPlaylistClass() = 0;
    virtual void UpdateMusic() = 0;
    virtual void ClearTriggerVariables() = 0;
    // The running level goes without its status being stored (a saved game
    // is about to replace it).
    virtual void UnloadLevelWithoutStoring() = 0;
    // Calls every bound per-level script function with the argument (a save
    // passes -1).
    virtual void CallLevelScriptFunctions(INT32 iArgument) = 0;
    // Volumes 0 to 127, stored into the configuration and applied.
    virtual void SetAmbientSoundVolume(UINT32 uiVolume) = 0;
    virtual void SetMusicVolume(UINT32 uiVolume) = 0;
    // The level's small region number.
    virtual INT32 GetLevelRegion(INT32 iLevelId) = 0;
    // Runs the level's region handlers (object null: the party); nonzero
    // when a region took the event.
    virtual INT32 DispatchRegionEvent(void* pObject, UINT32 uiKind, UINT32 uiFlag) = 0;
    // A trigger's action is running now.
    virtual bool TriggerRunning() = 0;
    // After the pick pass: finds the prop the picked node belongs to.
    virtual void UpdatePropPick() = 0;

    // The item list of the collidable prop with that index.
    virtual void RemoveItemFromPropList(INT32 iProp, ITEM_STRUCT* pItem) = 0;
    virtual void AddItemToPropList(INT32 iProp, ITEM_STRUCT* pItem) = 0;
    // Trigger::Fire; its flags; its message number (-1 none); the bounding box
    // of its prop (false when it is not shown as a prop).
    virtual void TriggerFire(Trigger* pTrigger, INT32 iArgument) = 0;
    virtual void TriggerSetFlags(Trigger* pTrigger, UINT32 uiFlags) = 0;
    virtual INT32 TriggerMessageNumber(Trigger* pTrigger) = 0;
    virtual bool TriggerPropBounds(Trigger* pTrigger, float* pMin, float* pMax) = 0;
    // Prop::OpenForMover: whether the prop is a door that a mover crossing
    // the path-node cell may open; with fire set it then opens it.
    virtual bool PropOpenForMover(Prop* pProp, UINT32 uiCellX, UINT32 uiCellZ, bool fFire) = 0;
    // The collision data of the collidable prop with that index as the
    // octree reads it: built as the prop stands (fShownOnly: only a shown
    // prop's existing data); false when it has none.
    virtual bool PropCollisionData(INT32 iProp, PropCollision* pOut, bool fShownOnly) = 0;
    // Prop::IsClosing and Prop::Reverse of the collidable prop with that index.
    virtual bool PropIsClosing(INT32 iProp) = 0;
    virtual void PropReverse(INT32 iProp) = 0;
    // The point lies in the ring of an enabled ring trigger (action 52).
    virtual bool IsPointInAction52TriggerRing(const Vector3& point) = 0;
    // The current level's directory name (null when it has none), hazard and
    // generator value.
    virtual const char* GetLevelDirectory() = 0;
    // Levels\<directory>\<file>.STS of the level of the level table or a
    // test level; false (empty path) for any other index.
    virtual bool MasterStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity) = 0;
    virtual bool CurrentLevelHasHazard() = 0;
    virtual float CurrentLevelGeneratorValue() = 0;
    virtual void StartLevelMusic(INT32 iRestart, INT32 iFade) = 0;
    // The reload request of the current level (a developer key sets it);
    // cleared when a level loads.
    virtual void RequestLevelReload() = 0;
    virtual bool LevelReloadRequested() = 0;
    virtual void PlayMusic(const char* zPlaylist, INT32 iValue1, INT32 iValue2) = 0;
    // RateTimer::SetRate and ResetRate of the world's rate timer.
    virtual void RateTimerSetRate(float flRate) = 0;
    virtual void RateTimerResetRate() = 0;
    virtual void SetMonGenTimeRate(float flRate) = 0;
    virtual void ResetMonGenTimeRate() = 0;
    virtual void ClearCurrentRegionCache() = 0;
    // ---- monster generators
    virtual void ForgetGeneratedGroup(MonsterGroupEntry* pGroup) = 0;
    virtual void RegisterGeneratedGroup(MonsterGroupEntry* pGroup) = 0;
    virtual void ReleaseGeneratedGroup(MonsterGroupEntry* pGroup) = 0;

    // ---- the frame-step timer and game time
    // Creates the frame-step timer when missing; false when it cannot.
    virtual bool CreateFrameStepTimer() = 0;
    virtual void FreeFrameStepTimer() = 0;
    // 0x1 real time, 0x8 paused, 0x10 slowed (rate below 0.5); 0 without timer.
    virtual UINT32 FrameStepTimerFlags() = 0;
    // Advances the timer by one frame; the fraction of a step it measured.
    virtual float StepFrameStepTimer() = 0;
    virtual float FrameStepTimerLastFraction() = 0;
    virtual float FrameStepTimerAccumulated() = 0;
    virtual bool PauseGameTime() = 0;
    virtual void ResumeGameTime() = 0;
    virtual bool IsGameTimePaused() = 0;
    // Game timers for the objects below the level runtime: so many seconds
    // of game time (or of real time); null when none can be made.
    virtual GameTimer* CreateGameTimer(float flSeconds, bool fRealTime) = 0;
    virtual void DestroyGameTimer(GameTimer* pTimer) = 0;
    virtual void GameTimerRestart(GameTimer* pTimer) = 0;
    // Elapsed part of the period, re-arming by whole periods; 0 while paused.
    virtual float GameTimerElapsedFraction(GameTimer* pTimer) = 0;
    virtual float GameTimerSeconds(GameTimer* pTimer) = 0;
    // The ambient volume 0 to 127, and whether ambient sound is muted.
    virtual UINT32 GetAmbientSoundVolume() = 0;
    virtual bool AmbientSoundsMuted() = 0;
    // A moving prop rebuilt its collision this frame.
    virtual bool PropRebuiltThisFrame() = 0;
    // Kind 0 step, 1 landing, 2 scuff; the sound id, -1 when not played.
    virtual INT32 PlayFootstepSound(INT32 iAcoustics, INT32 iFloorSound, INT32 iKind) = 0;
    virtual bool IsFootstepSoundPlaying(INT32 iSound) = 0;
    virtual void FadeOutFootstepSound(INT32 iSound, UINT32 uiMilliseconds) = 0;
    // ---- triggers that the party's planes reach
    virtual INT32 TriggerKind(Trigger* pTrigger) = 0;
    virtual INT32 TriggerState(Trigger* pTrigger) = 0;
    virtual void FireTrigger(Trigger* pTrigger, INT32 iSide) = 0;
    virtual void TriggerOnLeave(Trigger* pTrigger) = 0;
    // ---- doors that movers meet on their routes
    // The prop's trigger, null when it has none; its position; the state of
    // its representation (0 hidden).
    virtual Trigger* PropTrigger(Prop* pProp) = 0;
    virtual bool PropGetPosition(Prop* pProp, Vector3* pPosition) = 0;
    virtual UINT8 PropGetAnimState(Prop* pProp) = 0;
    // -1 when the trigger's action data is no door, 0 an open door, 1 a shut one.
    virtual INT32 TriggerDoorState(Trigger* pTrigger) = 0;
    // Trigger::OpenDoor: a mover asks the door to open.
    virtual void TriggerOpenDoor(Trigger* pTrigger) = 0;

    // ---- the per-frame steps and teardown of a world's level objects
    virtual void UpdateAmbientSounds(World* pWorld) = 0;
    virtual void RefreshAmbientEmitters(World* pWorld) = 0;
    virtual void UpdateMonsterGenerators(World* pWorld) = 0;
    virtual void UpdateTriggers(World* pWorld) = 0;
    virtual void RunLevelCodeHook(World* pWorld) = 0;
    virtual void UpdateLevelTimers() = 0;
    // Props, triggers and ambient sounds of a world are released.
    virtual void ReleaseWorldLevelObjects(World* pWorld) = 0;
    // Frames are rendered between the steps of a world's teardown.
    virtual bool TeardownRenderFlag() = 0;
    // The three per-frame steps of a prop in its world.
    virtual void StepProp(void* pProp, World* pWorld) = 0;
    // After the pick pass: the picked prop's index (-1 none), and its use.
    virtual INT32 PickedPropIndex() = 0;
    virtual INT32 UsePickedProp() = 0;
    // ---- props that the environment and the region visibility move and show
    // The prop of the world whose name matches ignoring case, or null.
    virtual Prop* FindPropByName(World* pWorld, const char* zName) = 0;
    // The prop's placement position (three floats); false without one.
    virtual bool PropGetPlacementPosition(Prop* pProp, float* pPosition) = 0;
    virtual void PropSetPlacementPosition(Prop* pProp, const float* pPosition) = 0;
    // The state of the prop's representation: 0 hidden, 1 shown.
    virtual void PropSetAnimState(Prop* pProp, UINT8 ubState) = 0;
    // The rendering node of the prop's mesh, or null.
    virtual srNode* PropGetNode(Prop* pProp) = 0;

    // ---- triggers and trigger variables the story names
    // The trigger of that name in the current level, or null.
    virtual Trigger* FindTrigger(const char* zName) = 0;
    virtual UINT32 TriggerFlags(Trigger* pTrigger) = 0;
    // -1 when the variable is missing.
    virtual INT32 FindTriggerVariable(const char* zName) = 0;
    virtual INT32 GetTriggerVariable(INT32 iIndex) = 0;
    virtual void SetTriggerVariable(INT32 iIndex, INT32 iValue) = 0;
    virtual void DefineTriggerVariable(const char* zName, INT32 iValue) = 0;
    // A group of the species at a named position of the level.
    virtual void CreateMonsterGroupAt(UINT32 uiSpecies, UINT32 uiCount, const char* zPosition) = 0;
    // The trigger opens the conversation of the NPC node at that table position.
    virtual void BindTriggerNPC(Trigger* pTrigger, INT32 iNPCPosition) = 0;

    // ---- what the level reader asks of props and triggers
    // Creates a prop that reads its record at the reader's file position.
    virtual bool CreateAndLoadLevelProp(MeshReadInfo* pInfo, Prop** ppProp) = 0;
    // Reads one trigger record at the file position: true when it was read,
    // the trigger made (null for a sound record, which makes an ambient
    // emitter); false when it cannot be read.
    virtual bool CreateAndLoadLevelTrigger(FileHandle hFile, World* pWorld,
                                           Trigger** ppTrigger) = 0;
    virtual void LinkPropsToTriggers(World* pWorld) = 0;
    virtual UINT32 PropFlags(Prop* pProp) = 0;
    virtual void PropSetFlags(Prop* pProp, UINT32 uiFlags) = 0;
    virtual bool PropGetBounds(Prop* pProp, float* pMin, float* pMax) = 0;
    // Up to uiMax of the prop's kit nodes; how many it has.
    virtual UINT32 PropGetNodes(Prop* pProp, srNode** ppNodes, UINT32 uiMax) = 0;
    virtual const char* PropName(Prop* pProp) = 0;
    virtual void* PropAnimObject(Prop* pProp) = 0;

    // ---- level script code the story calls
    // Story event types 10, 11, 12 and 19 (the Ascension's gods); false for
    // a type the level code does not carry out. *pfResult: the event's answer.
    virtual bool RunLevelStoryEvent(UINT32 uiType, bool* pfResult) = 0;
    // The story-event runner carried out the end of a conversation.
    virtual void SetConversationEnded() = 0;

    // ---- the offering items of the level code
    // Whether the item is one of the offering items.
    virtual bool IsOfferingItem(const PCItem* pItem) = 0;
    // Called by the use-item selection before its own handling: true when
    // the level code handled the use.
    virtual bool UseOfferingItem(PCItem* pItem) = 0;

    // ---- the shared game clock that missiles fly by
    // Its milliseconds; 0 while there is none.
    virtual UINT32 SharedClockMilliseconds() = 0;
};
