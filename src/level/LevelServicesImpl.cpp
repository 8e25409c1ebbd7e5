#include "level/LevelServicesImpl.h"

#include <new>

#include "game/Configuration.h"
#include "level/GameTimer.h"
#include "level/Levels.h"
#include "sr/srTimer.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"

namespace
{
// The saved-volume byte holds this while ambient sound is not muted.
constexpr UINT8 AMBIENT_NOT_MUTED = 255;
} // namespace

bool LevelServicesImpl::CreateFrameStepTimer()
{
    if (gpFrameStepTimer == nullptr)
        gpFrameStepTimer = new (std::nothrow) RateTimer();
    return gpFrameStepTimer != nullptr;
}

void LevelServicesImpl::FreeFrameStepTimer()
{
    delete gpFrameStepTimer;
    gpFrameStepTimer = nullptr;
}

UINT32 LevelServicesImpl::FrameStepTimerFlags()
{
    return gpFrameStepTimer != nullptr ? gpFrameStepTimer->usFlags : 0;
}

float LevelServicesImpl::StepFrameStepTimer()
{
    return gpFrameStepTimer != nullptr ? gpFrameStepTimer->Step() : 0.0f;
}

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

const char* LevelServicesImpl::GetLevelDirectory()
{
    const INT32 iLevel = ::GetCurrentLevel();
    return iLevel >= 0 && iLevel < LEVEL_COUNT ? ::GetLevelDirectory(iLevel) : nullptr;
}

void LevelServicesImpl::StartLevelMusic(INT32 iRestart, INT32 iFade)
{
    ::StartLevelMusic(iRestart, iFade);
}

// ---- the shared game clock that missiles fly by
UINT32 LevelServicesImpl::SharedClockMilliseconds()
{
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

void LevelServicesImpl::TriggerFire(Trigger* pTrigger, INT32 iArgument)
{
    if (pTrigger != nullptr)
        pTrigger->Fire(iArgument);
}

void LevelServicesImpl::TriggerSetFlags(Trigger* pTrigger, UINT32 uiFlags)
{
    if (pTrigger != nullptr)
        pTrigger->ulFlags = uiFlags;
}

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

void LevelServicesImpl::ReleaseWorldLevelObjects(World* pWorld)
{
    DestroyWorldTriggers(pWorld);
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
