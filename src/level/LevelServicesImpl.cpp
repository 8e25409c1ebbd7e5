/*
 * Passes the level services on to the level code's free functions and to its Trigger, Prop, GDProp
 * and timer objects. A leading :: reaches the free function where a member has the same name;
 * without it the member would call itself. Triggers and timers come in as pointers, props as
 * pointers or as indexes that CollidableProp() resolves, and a wrapper that uses such an object
 * itself first tests it for null, then answers with a neutral value or does nothing. The
 * frame-step timer is a single global, made and freed here.
 */
#include "level/LevelServicesImpl.h"

#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"

#include <new>

#include "game/Configuration.h"
#include "level/AmbientSound.h"
#include "level/GameTimer.h"
#include "level/GDProp.h"
#include "level/Levels.h"
#include "sr/srTimer.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "level/Prop.h"
#include "render/3dapi.h"
#include "world/GameData.h"
#include "level/MonGen.h"
#include "level/Music.h"
#include "render/3dapi.h"

namespace
{
// The saved-volume byte holds this while ambient sound is not muted.
constexpr UINT8 AMBIENT_NOT_MUTED = 255;

// The target must have room for three floats and may not be null.
void CopyOut(const Vector3& v, float* pOut)
{
    pOut[0] = v.x;
    pOut[1] = v.y;
    pOut[2] = v.z;
}
} // namespace

// A second call keeps the timer that exists. This is the timer PauseGameTime() stops and
// ResumeGameTime() starts again, and building it also creates the shared clock if there is none
// yet.
bool LevelServicesImpl::CreateFrameStepTimer()
{
    if (gpFrameStepTimer == nullptr)
        gpFrameStepTimer = new (std::nothrow) RateTimer();
    return gpFrameStepTimer != nullptr;
}

// Drops the timer's hold on the shared clock, which goes with it when no other timer is left. The
// pointer is cleared so that the other wrappers see that there is no timer.
void LevelServicesImpl::FreeFrameStepTimer()
{
    delete gpFrameStepTimer;
    gpFrameStepTimer = nullptr;
}

UINT32 LevelServicesImpl::FrameStepTimerFlags()
{
    return gpFrameStepTimer != nullptr ? gpFrameStepTimer->usFlags : 0;
}

// Each call starts a new measurement, so a second call in the same frame returns only the time
// since the first. Code that needs the frame's step again reads FrameStepTimerLastFraction().
float LevelServicesImpl::StepFrameStepTimer()
{
    return gpFrameStepTimer != nullptr ? gpFrameStepTimer->Step() : 0.0f;
}

// Step() keeps the measured fraction here even when a hold makes it return 0.
float LevelServicesImpl::FrameStepTimerLastFraction()
{
    return gpFrameStepTimer != nullptr ? gpFrameStepTimer->flLastFraction : 0.0f;
}

float LevelServicesImpl::FrameStepTimerAccumulated()
{
    return gpFrameStepTimer != nullptr ? gpFrameStepTimer->flAccumulated : 0.0f;
}

bool LevelServicesImpl::PauseGameTime()
{
    return ::PauseGameTime();
}

void LevelServicesImpl::ResumeGameTime()
{
    ::ResumeGameTime();
}

bool LevelServicesImpl::IsGameTimePaused()
{
    return gfGameTimePaused;
}

// Also restarts the measurement and sets a new cap, so the part step since the last Step() is
// lost.
void LevelServicesImpl::RateTimerSetRate(float flRate)
{
    if (gpFrameStepTimer != nullptr)
        gpFrameStepTimer->SetRate(flRate);
}

void LevelServicesImpl::RateTimerResetRate()
{
    if (gpFrameStepTimer != nullptr)
        gpFrameStepTimer->ResetRate();
}

// Null when the memory for the object cannot be had. The caller owns the timer and must hand it to
// DestroyGameTimer(), or the shared clock's count never falls to 0.
GameTimer* LevelServicesImpl::CreateGameTimer(float flSeconds, bool fRealTime)
{
    return new (std::nothrow) GameTimer(flSeconds, fRealTime);
}

void LevelServicesImpl::DestroyGameTimer(GameTimer* pTimer)
{
    delete pTimer;
}

void LevelServicesImpl::GameTimerRestart(GameTimer* pTimer)
{
    if (pTimer != nullptr)
        pTimer->Restart();
}

// Not a plain read: past the end it also moves the window on. A running 1-second timer read after
// 1.5 seconds gives 1.5, and read again at once gives 0.5.
float LevelServicesImpl::GameTimerElapsedFraction(GameTimer* pTimer)
{
    return pTimer != nullptr ? pTimer->GetElapsedFraction() : 0.0f;
}

float LevelServicesImpl::GameTimerSeconds(GameTimer* pTimer)
{
    return pTimer != nullptr ? pTimer->flSeconds : 0.0f;
}

UINT32 LevelServicesImpl::GetAmbientSoundVolume()
{
    return gConfig.ubSoundVolume;
}

// A saved volume of 0 counts as muted too, since 255 alone means not muted.
bool LevelServicesImpl::AmbientSoundsMuted()
{
    return gConfig.ubAmbientSwitch != AMBIENT_NOT_MUTED;
}

void LevelServicesImpl::UnloadLevelWithoutStoring()
{
    ::UnloadLevel("");
}

INT32 LevelServicesImpl::GetLevelRegion(INT32 iLevelId)
{
    return ::GetLevelRegion(iLevelId);
}

bool LevelServicesImpl::MasterStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity)
{
    return LevelStatusPath(iLevel, zPath, uiCapacity);
}

const char* LevelServicesImpl::GetLevelDirectory()
{
    const INT32 iLevel = ::GetCurrentLevel();
    // A current level outside 0 to LEVEL_COUNT - 1 has no directory, so callers must be ready for
    // null.
    return iLevel >= 0 && iLevel < LEVEL_COUNT ? ::GetLevelDirectory(iLevel) : nullptr;
}

void LevelServicesImpl::StartLevelMusic(INT32 iRestart, INT32 iFade)
{
    ::StartLevelMusic(iRestart, iFade);
}

bool LevelServicesImpl::CurrentLevelHasHazard()
{
    return ::CurrentLevelHasHazard();
}

float LevelServicesImpl::CurrentLevelGeneratorValue()
{
    return ::CurrentLevelGeneratorValue();
}

void LevelServicesImpl::RequestLevelReload()
{
    ::RequestLevelReload();
}

bool LevelServicesImpl::LevelReloadRequested()
{
    return ::LevelReloadRequested();
}

// ---- the shared game clock that missiles fly by
UINT32 LevelServicesImpl::SharedClockMilliseconds()
{
    // Read straight from the clock and not through GameTimeNow(), so a game pause neither stops
    // this time nor is taken out of it later.
    return gpSharedClock != nullptr ? gpSharedClock->getMilliseconds() : 0;
}

// ---- triggers, trigger variables and timed events ---------------------------------

namespace
{
constexpr INT32 NOT_A_DOOR = -1;
constexpr INT32 DOOR_IS_OPEN = 0;
constexpr INT32 DOOR_IS_SHUT = 1;
} // namespace

void LevelServicesImpl::ClearTriggerVariables()
{
    ::ClearTriggerVariables();
}

bool LevelServicesImpl::TriggerRunning()
{
    return TriggerFiringNow();
}

// pMin and pMax are written only on success. The box is the one GetBounds() gives, where
// PropGetBounds() asks for all frames.
bool LevelServicesImpl::TriggerPropBounds(Trigger* pTrigger, float* pMin, float* pMax)
{
    Prop* pProp = pTrigger != nullptr ? pTrigger->GetProp() : nullptr;
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    if (pProp == nullptr || !pProp->GetBounds(&lo, &hi))
        return false;
    CopyOut(lo, pMin);
    CopyOut(hi, pMax);
    return true;
}

void LevelServicesImpl::BindTriggerNPC(Trigger* pTrigger, INT32 iNPCPosition)
{
    BindTriggerToNPC(pTrigger, iNPCPosition);
}

void LevelServicesImpl::TriggerFire(Trigger* pTrigger, INT32 iArgument)
{
    if (pTrigger != nullptr)
        pTrigger->Fire(iArgument);
}

// Replaces the whole word; to change one bit, start from what TriggerFlags() returns.
void LevelServicesImpl::TriggerSetFlags(Trigger* pTrigger, UINT32 uiFlags)
{
    if (pTrigger != nullptr)
        pTrigger->ulFlags = uiFlags;
}

// m_lData1 is taken as a message number only when HasMessage() says so; -1 stands for none.
INT32 LevelServicesImpl::TriggerMessageNumber(Trigger* pTrigger)
{
    return pTrigger != nullptr && pTrigger->HasMessage() ? pTrigger->m_lData1 : -1;
}

bool LevelServicesImpl::IsPointInAction52TriggerRing(const Vector3& point)
{
    return IsPointInTeleportTrigger(point.x, point.y, point.z);
}

INT32 LevelServicesImpl::TriggerKind(Trigger* pTrigger)
{
    return pTrigger != nullptr ? pTrigger->iKind : 0;
}

INT32 LevelServicesImpl::TriggerState(Trigger* pTrigger)
{
    // The action state: idle (1) and running action C (4) let a plane
    // trigger fire again.
    return pTrigger != nullptr ? pTrigger->ubActionState : 0;
}

void LevelServicesImpl::FireTrigger(Trigger* pTrigger, INT32 iSide)
{
    if (pTrigger != nullptr)
        pTrigger->Fire(iSide);
}

void LevelServicesImpl::TriggerOnLeave(Trigger* pTrigger)
{
    if (pTrigger != nullptr)
        pTrigger->Release();
}

// Open is 0 and shut is 1, so compare the result and do not use it as a truth value; -1 covers
// both no trigger and a trigger without a door.
INT32 LevelServicesImpl::TriggerDoorState(Trigger* pTrigger)
{
    if (pTrigger == nullptr || pTrigger->Door() == nullptr)
        return NOT_A_DOOR;
    return pTrigger->IsDoorOpen() ? DOOR_IS_OPEN : DOOR_IS_SHUT;
}

void LevelServicesImpl::TriggerOpenDoor(Trigger* pTrigger)
{
    if (pTrigger != nullptr)
        pTrigger->UseDoor();
}

void LevelServicesImpl::UpdateTriggers(World* pWorld)
{
    UpdateWorldTriggers(pWorld);
}

void LevelServicesImpl::UpdateLevelTimers()
{
    UpdateTimedEvents();
}

Trigger* LevelServicesImpl::FindTrigger(const char* zName)
{
    return ::FindTrigger(zName);
}

UINT32 LevelServicesImpl::TriggerFlags(Trigger* pTrigger)
{
    return pTrigger != nullptr ? pTrigger->ulFlags : 0;
}

INT32 LevelServicesImpl::FindTriggerVariable(const char* zName)
{
    return ::FindTriggerVariable(zName);
}

// The index is the one FindTriggerVariable() gives for a name.
INT32 LevelServicesImpl::GetTriggerVariable(INT32 iIndex)
{
    return GetTriggerVariableAt(iIndex);
}

void LevelServicesImpl::SetTriggerVariable(INT32 iIndex, INT32 iValue)
{
    SetTriggerVariableAt(iIndex, iValue);
}

void LevelServicesImpl::DefineTriggerVariable(const char* zName, INT32 iValue)
{
    ::DefineTriggerVariable(zName, iValue);
}

bool LevelServicesImpl::CreateAndLoadLevelTrigger(FileHandle hFile, World* pWorld,
                                                  Trigger** ppTrigger)
{
    return Trigger::CreateAndLoadLevelTrigger(hFile, pWorld, ppTrigger);
}

// ---- props ------------------------------------------------------------------------

bool LevelServicesImpl::CreateAndLoadLevelProp(MeshReadInfo* pInfo, Prop** ppProp)
{
    Prop* pProp = CreatePropFromFile(pInfo);
    // The caller's pointer becomes null on failure. Without ppProp the return value still tells
    // whether a prop was made.
    if (ppProp != nullptr)
        *ppProp = pProp;
    return pProp != nullptr;
}

// A null world is passed on, not refused; only a world with an empty trigger list is skipped.
void LevelServicesImpl::LinkPropsToTriggers(World* pWorld)
{
    // Without triggers there is no door trigger to give a prop.
    if (pWorld == nullptr || !pWorld->plsTriggers.empty())
        LinkPropDoorTriggers(pWorld);
}

UINT32 LevelServicesImpl::PropFlags(Prop* pProp)
{
    return pProp != nullptr ? pProp->GetFlags() : 0;
}

void LevelServicesImpl::PropSetFlags(Prop* pProp, UINT32 uiFlags)
{
    if (pProp != nullptr)
        pProp->SetFlags(uiFlags);
}

bool LevelServicesImpl::PropGetBounds(Prop* pProp, float* pMin, float* pMax)
{
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    if (pProp == nullptr || !pProp->GetAllFramesBounds(&lo, &hi))
        return false;
    CopyOut(lo, pMin);
    CopyOut(hi, pMax);
    return true;
}

// Returns the full count even when it is more than was written: 7 nodes with a uiMax of 4 fill 4
// entries and return 7. With a uiMax of 0 nothing is written, so a first call can ask for the
// size.
UINT32 LevelServicesImpl::PropGetNodes(Prop* pProp, srNode** ppNodes, UINT32 uiMax)
{
    if (pProp == nullptr)
        return 0;
    std::vector<srNode*> nodes;
    pProp->CollectNodes(&nodes);
    for (UINT32 i = 0; i < uiMax && i < nodes.size(); ++i)
        ppNodes[i] = nodes[i];
    return UINT32(nodes.size());
}

const char* LevelServicesImpl::PropName(Prop* pProp)
{
    return pProp != nullptr ? pProp->GetName() : nullptr;
}

void* LevelServicesImpl::PropAnimObject(Prop* pProp)
{
    return pProp != nullptr ? pProp->GetAnimObject() : nullptr;
}

Prop* LevelServicesImpl::FindPropByName(World* pWorld, const char* zName)
{
    return ::FindPropByName(pWorld, zName);
}

// Works on the placement of Rep(), as PropSetPlacementPosition() does; PropGetPosition() asks the
// prop itself.
bool LevelServicesImpl::PropGetPlacementPosition(Prop* pProp, float* pPosition)
{
    if (pProp == nullptr)
        return false;
    CopyOut(PlacementGetPosition(pProp->Rep()), pPosition);
    return true;
}

void LevelServicesImpl::PropSetPlacementPosition(Prop* pProp, const float* pPosition)
{
    if (pProp != nullptr)
        PlacementSetPosition(pProp->Rep(), Vector3(pPosition[0], pPosition[1], pPosition[2]));
}

void LevelServicesImpl::PropSetAnimState(Prop* pProp, UINT8 ubState)
{
    if (pProp != nullptr)
        pProp->SetAnimState(ubState);
}

srNode* LevelServicesImpl::PropGetNode(Prop* pProp)
{
    return pProp != nullptr ? pProp->GetNode() : nullptr;
}

Trigger* LevelServicesImpl::PropTrigger(Prop* pProp)
{
    return pProp != nullptr ? pProp->GetTrigger() : nullptr;
}

bool LevelServicesImpl::PropGetPosition(Prop* pProp, Vector3* pPosition)
{
    if (pProp == nullptr || pPosition == nullptr)
        return false;
    *pPosition = pProp->GetPosition();
    return true;
}

UINT8 LevelServicesImpl::PropGetAnimState(Prop* pProp)
{
    return pProp != nullptr ? pProp->GetAnimState() : 0;
}

bool LevelServicesImpl::PropOpenForMover(Prop* pProp, UINT32 uiCellX, UINT32 uiCellZ, bool fFire)
{
    return pProp != nullptr && pProp->TryDoor(uiCellX, uiCellZ, fFire);
}

// Lends out pointers into the vectors of the prop's GDProp, which hold only until that record is
// rebuilt or freed; the caller must not free them. With fShownOnly, a prop whose animation state
// is 0 or that has no record yet is refused, and nothing is built.
bool LevelServicesImpl::PropCollisionData(INT32 iProp, PropCollision* pOut, bool fShownOnly)
{
    Prop* pProp = CollidableProp(iProp);
    if (pProp == nullptr || pOut == nullptr)
        return false;
    if (fShownOnly && (pProp->GetAnimState() == 0 || pProp->GetGDProp() == nullptr))
        return false;
    // Builds the record on demand; the result is fetched and tested again below, as there may
    // still be none.
    if (pProp->GetGDProp() == nullptr)
        pProp->UpdateCollision();
    const GDProp* pRecord = pProp->GetGDProp();
    if (pRecord == nullptr || pRecord->m_iSurfaceCount == 0)
        return false;
    pOut->pSurfaces = pRecord->m_pGDSurfaces.data();
    pOut->iNumSurfaces = pRecord->m_iSurfaceCount;
    pOut->pVertices = pRecord->m_pVertices.data();
    pOut->iNumVertices = pRecord->m_iVertexCount;
    // The door and moving flags, 0x2, 0x4 and 0x8, all fit in the low byte, so a moving prop still
    // shows GDPROP_MOVING.
    pOut->ucFlags = UINT8(pRecord->m_usFlags & 0xFF);
    pProp->GetMotion(&pOut->vMotion);
    return true;
}

bool LevelServicesImpl::PropIsClosing(INT32 iProp)
{
    const Prop* pProp = CollidableProp(iProp);
    return pProp != nullptr && ::PropIsClosing(pProp);
}

void LevelServicesImpl::PropReverse(INT32 iProp)
{
    if (Prop* pProp = CollidableProp(iProp))
        pProp->ReverseDirection();
}

bool LevelServicesImpl::PropRebuiltThisFrame()
{
    return gfPropRebuilt;
}

// Builds no record: without one there is no item list that could name the item.
void LevelServicesImpl::RemoveItemFromPropList(INT32 iProp, ITEM_STRUCT* pItem)
{
    Prop* pProp = CollidableProp(iProp);
    if (pProp != nullptr && pProp->GetGDProp() != nullptr)
        pProp->GetGDProp()->RemoveItem(pItem);
}

void LevelServicesImpl::AddItemToPropList(INT32 iProp, ITEM_STRUCT* pItem)
{
    Prop* pProp = CollidableProp(iProp);
    if (pProp == nullptr)
        return;
    // The item list lives in the GDProp, so one is built first; if that yields none, the item is
    // not listed.
    if (pProp->GetGDProp() == nullptr)
        pProp->UpdateCollision();
    if (pProp->GetGDProp() != nullptr)
        pProp->GetGDProp()->AddItem(pItem);
}

// The pointer must really be a Prop, since the cast checks nothing.
void LevelServicesImpl::StepProp(void* pProp, World* pWorld)
{
    StepPropInWorld(static_cast<Prop*>(pProp), pWorld);
}

// Picks in the current world. PickedPropIndex() and UsePickedProp() work on the picked prop, so
// this call comes before them.
void LevelServicesImpl::UpdatePropPick()
{
    PickPropUnderMouse(GetWorld());
}

INT32 LevelServicesImpl::PickedPropIndex()
{
    return GetPickedPropIndex();
}

INT32 LevelServicesImpl::UsePickedProp()
{
    return FirePickedPropTrigger() ? 1 : 0;
}

// ---- ambient sound, music, monster generators and encounter tables ----------

bool LevelServicesImpl::LoadEncounterTables()
{
    return ::LoadEncounterTables();
}

void LevelServicesImpl::FreeEncounterTables()
{
    ::FreeEncounterTables();
}

bool LevelServicesImpl::RegisterMusicPlaylistClass()
{
    return ::InitMusic();
}

void LevelServicesImpl::UpdateMusic()
{
    ::UpdateMusic();
}

void LevelServicesImpl::PlayMusic(const char* zPlaylist, INT32 iFade, INT32 iStopCurrent)
{
    ::PlayMusic(zPlaylist, iFade, iStopCurrent);
}

void LevelServicesImpl::SetMusicVolume(UINT32 uiVolume)
{
    ::SetMusicVolume(uiVolume);
}

void LevelServicesImpl::StartAmbientSound()
{
    ::InitAmbientSound();
}

void LevelServicesImpl::SetAmbientSoundVolume(UINT32 uiVolume)
{
    ::SetAmbientSoundVolume(uiVolume);
}

void LevelServicesImpl::UpdateAmbientSounds(World* pWorld)
{
    ::UpdateAmbientSounds(pWorld);
}

void LevelServicesImpl::RefreshAmbientEmitters(World* pWorld)
{
    ::RefreshAmbientEmitters(pWorld);
}

INT32 LevelServicesImpl::PlayFootstepSound(INT32 iAcoustics, INT32 iFloorSound, INT32 iKind)
{
    return ::PlayFootstepSound(iAcoustics, iFloorSound, iKind);
}

// NO_SOUND is sorted out here and in FadeOutFootstepSound(), so callers can pass on a sound number
// without testing it.
bool LevelServicesImpl::IsFootstepSoundPlaying(INT32 iSound)
{
    return iSound != NO_SOUND && IsSoundPlaying(iSound);
}

void LevelServicesImpl::FadeOutFootstepSound(INT32 iSound, UINT32 uiMilliseconds)
{
    if (iSound != NO_SOUND)
        FadeSoundVolume(iSound, 0, uiMilliseconds, true);
}

// Takes the level objects out of a world that is going away. Prop and Trigger pointers kept from
// this world must not be used afterwards.
void LevelServicesImpl::ReleaseWorldLevelObjects(World* pWorld)
{
    // Props name their triggers: they go first.
    FreeWorldProps(pWorld);
    // A GDProp holds a bare Trigger pointer, which would dangle if this ran first.
    DestroyWorldTriggers(pWorld);
    ::StopLevelAmbientSounds();
    ::FreeWorldAmbientEmitters(pWorld);
    ::FreeWorldMonGens(pWorld);
}

void LevelServicesImpl::UpdateMonsterGenerators(World* pWorld)
{
    // Only the running level's world has generators.
    if (pWorld != nullptr && pWorld == GetWorld())
        ::UpdateMonGens();
}

void LevelServicesImpl::SetMonGenTimeRate(float flRate)
{
    ::SetMonGenTimeRate(flRate);
}

void LevelServicesImpl::ResetMonGenTimeRate()
{
    ::ResetMonGenTimeRate();
}

void LevelServicesImpl::ForgetGeneratedGroup(MonsterGroupEntry* pGroup)
{
    ::ForgetGeneratedGroup(pGroup);
}

void LevelServicesImpl::RegisterGeneratedGroup(MonsterGroupEntry* pGroup)
{
    ::RememberGeneratedGroup(pGroup);
}

// A generated group that goes leaves the generators' list as when it is
// forgotten (in combat it counts against the allowance).
void LevelServicesImpl::ReleaseGeneratedGroup(MonsterGroupEntry* pGroup)
{
    ::ForgetGeneratedGroup(pGroup);
}

// ---- the level script binding, its tasks and regions ----------------------------

// A save passes TASK_SAVE; any other value goes to every task as it stands.
// The search mode's switch makes the party enter its region again.
void LevelServicesImpl::ClearCurrentRegionCache()
{
    ResetRegionTracking();
}

void LevelServicesImpl::CallLevelScriptFunctions(INT32 iArgument)
{
    // Saving has its own routine, so the tasks are not called with TASK_SAVE from here.
    if (iArgument == TASK_SAVE)
    {
        ::SaveLevelTasks();
        return;
    }
    // The count is asked for on every pass, so a task that adds or drops tasks changes how far the
    // loop runs.
    for (UINT32 i = 0; i < LevelTaskCount(); ++i)
        LevelTaskAt(i)(iArgument);
}

// The object is the monster whose position counts (null: the party).
INT32 LevelServicesImpl::DispatchRegionEvent(void* pObject, UINT32 uiKind, UINT32 uiFlag)
{
    // The pointer must be a MonsterInfoEntry or null. Only the low byte of uiFlag gets through:
    // 0x100 arrives as 0.
    return ::DispatchRegionEvent(static_cast<MonsterInfoEntry*>(pObject), INT32(uiKind),
                                 UINT8(uiFlag))
               ? 1
               : 0;
}

// The world argument is ignored; the tasks run whatever is passed.
void LevelServicesImpl::RunLevelCodeHook(World*)
{
    ::RunLevelTasks();
}

// The story's groups keep their species' own disposition.
void LevelServicesImpl::CreateMonsterGroupAt(UINT32 uiSpecies, UINT32 uiCount,
                                             const char* zPosition)
{
    CreateMonsterGroupAtNamed(uiSpecies, uiCount, zPosition, DISP_DEFAULT, true);
}

// Gives two answers: the return value says whether the event was carried out, and pfResult
// receives what came of it. The result starts as false, and pfResult may be null.
bool LevelServicesImpl::RunLevelStoryEvent(UINT32 uiType, bool* pfResult)
{
    bool fResult = false;
    const bool fCarried = RunAscensionStoryEvent(uiType, &fResult);
    if (pfResult != nullptr)
        *pfResult = fResult;
    return fCarried;
}

// Only raises the flag; no service here lowers it again.
void LevelServicesImpl::SetConversationEnded()
{
    gfConversationEnded = true;
}

// ---- the offering items ---------------------------------------------------------------
bool LevelServicesImpl::IsOfferingItem(const PCItem* pItem)
{
    return ::IsOfferingItem(pItem);
}

bool LevelServicesImpl::UseOfferingItem(PCItem* pItem)
{
    return ::UseOfferingItem(pItem);
}

// ---- the render-during-teardown flag ------------------------------------------------
bool LevelServicesImpl::TeardownRenderFlag()
{
    return gfRenderDuringTeardown != 0;
}
