#include "level/LevelServicesImpl.h"

#include <new>

#include "game/Configuration.h"
#include "level/GameTimer.h"
#include "level/Levels.h"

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

bool LevelServicesImpl::MasterStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity)
{
    return LevelStatusPath(iLevel, zPath, uiCapacity);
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
