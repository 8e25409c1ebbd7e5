#pragma once
// What the lower subsystems ask of the level runtime: ambient sound and
// music, encounter tables, trigger variables, level regions and events.

#include "platform/Types.h"

struct MonsterGroupEntry;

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

    // ---- monster generators
    virtual void ForgetGeneratedGroup(MonsterGroupEntry* pGroup) = 0;
    virtual void RegisterGeneratedGroup(MonsterGroupEntry* pGroup) = 0;
    virtual void ReleaseGeneratedGroup(MonsterGroupEntry* pGroup) = 0;
};
