#include "level/LevelServicesImpl.h"

#include <new>

#include "game/Configuration.h"
#include "level/AmbientSound.h"
#include "level/GameTimer.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "level/Music.h"
#include "render/3dapi.h"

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

bool LevelServicesImpl::IsFootstepSoundPlaying(INT32 iSound)
{
    return iSound != NO_SOUND && IsSoundPlaying(iSound);
}

void LevelServicesImpl::FadeOutFootstepSound(INT32 iSound, UINT32 uiMilliseconds)
{
    if (iSound != NO_SOUND)
        FadeSoundVolume(iSound, 0, uiMilliseconds, true);
}

void LevelServicesImpl::ReleaseWorldLevelObjects(World* pWorld)
{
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
