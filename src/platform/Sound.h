#pragma once
// The sound system: one digital output driver, 32 channels that each hold
// one playing sample, stream or positional 3D sample, and a cache of up to
// 128 sound files kept whole in memory. Short files play as cached samples,
// long ones are streamed from disk or from inside a library file. Random-
// repeat sounds and positional sounds share the channels and the cache.
// Everything runs on the main thread; with sound off every operation does
// nothing and reports failure.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Types.h"

struct AILDriver;
struct AILSample;
struct AILStream;
struct AIL3DSample;

// A started sound; -1 is the failure result.
using SoundId = INT32;
inline constexpr SoundId NO_SOUND = -1;

// Called when a sound's channel is released. The value is pointer-sized so
// that callers can hand over an object.
using SoundEndCallback = void (*)(uintptr_t uiData);

inline constexpr INT32 SOUND_CHANNELS = 32;
inline constexpr INT32 SOUND_CACHE_ENTRIES = 128;
inline constexpr INT32 SOUND_CACHE_NAME_SIZE = 128;
inline constexpr UINT32 SOUND_CACHE_BYTE_LIMIT = 8241152;
inline constexpr UINT32 SOUND_DEFAULT_STREAM_THRESHOLD = 2054144;
inline constexpr INT32 SOUND_STREAM_BUFFER_BYTES = 65536;
inline constexpr INT32 SOUND_PATH_LIMIT = 260;
inline constexpr UINT32 SOUND_SHUTDOWN_DELAY_MS = 1000;

// Cache entry flags.
inline constexpr UINT32 SOUND_CACHE_LOADED = 0x1;
inline constexpr UINT32 SOUND_CACHE_KEPT = 0x2;
inline constexpr UINT32 SOUND_CACHE_RANDOM = 0x4;
inline constexpr UINT32 SOUND_CACHE_RANDOM_PAUSED = 0x8;

// Group tags the sound system gives itself.
inline constexpr INT32 SOUND_GROUP_NONE = -2;
inline constexpr INT32 SOUND_GROUP_RANDOM_DEFAULT = -3;

// Every value -1 (null for the callback) means "not given".
struct SoundParams
{
    INT32 iRate = -1;          // Hz
    INT32 iRateVariation = -1; // percent
    INT32 iVolume = -1;        // 0 to 127
    INT32 iPan = -1;           // 0 to 127, 64 the centre
    INT32 iLoopCount = -1;     // 0 endless
    INT32 iGroup = -1;
    SoundEndCallback pEndCallback = nullptr;
    uintptr_t uiCallbackData = static_cast<uintptr_t>(-1);
};

// The parameters of a positional sound; the first seven as in SoundParams,
// the twelve floats always used, the last three not read.
struct Sound3DParams
{
    INT32 iRate = -1;
    INT32 iRateVariation = -1;
    INT32 iVolume = -1;
    INT32 iLoopCount = -1;
    INT32 iGroup = -1;
    SoundEndCallback pEndCallback = nullptr;
    uintptr_t uiCallbackData = static_cast<uintptr_t>(-1);
    float fPositionX = 0, fPositionY = 0, fPositionZ = 0;
    float fVelocityX = 0, fVelocityY = 0, fVelocityZ = 0;
    float fFrontX = 0, fFrontY = 0, fFrontZ = 1;
    float fUpX = 0, fUpY = 1, fUpZ = 0;
    INT32 iUnused[3] = {-1, -1, -1};
};

// Where and how loud one instance of a random-repeat sound plays.
struct Sound3DPlacement
{
    float fPositionX = 0, fPositionY = 0, fPositionZ = 0;
    float fVelocityX = 0, fVelocityY = 0, fVelocityZ = 0;
    float fFrontX = 0, fFrontY = 0, fFrontZ = 1;
    float fUpX = 0, fUpY = 1, fUpZ = 0;
    INT32 iUnused[2] = {0, 0};
    INT32 iVolume = 127;
};

// Every value -1 means "not given"; the minimum delay is required.
struct RandomSoundParams
{
    INT32 iMinDelay = -1; // ms
    INT32 iMaxDelay = -1; // default: the minimum delay
    INT32 iMinRate = -1;  // the rate range is used only when both are given
    INT32 iMaxRate = -1;
    INT32 iMinVolume = -1; // default: the default volume
    INT32 iMaxVolume = -1;
    INT32 iMinPan = -1; // default 64
    INT32 iMaxPan = -1;
    INT32 iGroup = -1;         // default -3
    INT32 iInstanceLimit = -1; // default 1
};

struct SoundChannel
{
    INT32 iCacheEntry = -1;
    AILSample* pSample = nullptr;
    AILStream* pStream = nullptr;
    AIL3DSample* p3DSample = nullptr;
    SoundId id = NO_SOUND;
    INT32 iGroup = SOUND_GROUP_NONE;
    SoundEndCallback pEndCallback = nullptr;
    uintptr_t uiCallbackData = 0;
    UINT32 uiStartTime = 0;
    bool fEndless = false;
    int iStreamFile = -1; // host descriptor of a stream inside a library
    bool fKeep = false;
    bool fStopAtFadeEnd = false;
    INT32 iFadeTarget = 0;
    UINT32 uiFadeInterval = 0;
    UINT32 uiLastFadeStep = 0;
    // The cached file data a sample plays from; held until the channel is
    // released, so that a flush of the cache never frees it under a sound.
    std::shared_ptr<UINT8> data;
};

struct SoundCacheEntry
{
    char zName[SOUND_CACHE_NAME_SIZE] = {};
    UINT32 uiSize = 0;
    UINT32 uiFlags = 0;
    std::shared_ptr<UINT8> data;
    INT32 iPlayCount = 0;
    // Random-repeat sounds.
    UINT32 uiNextPlayTime = 0;
    INT32 iMinDelay = 0, iMaxDelay = 0;
    INT32 iMinRate = 0, iMaxRate = 0;
    INT32 iMinVolume = 0, iMaxVolume = 0;
    INT32 iMinPan = 0, iMaxPan = 0;
    INT32 iGroup = 0;
    UINT32 uiInstanceCount = 0;
    UINT32 uiInstanceLimit = 0;
};

// ---- start and shutdown --------------------------------------------------
void SetSoundEnabled(bool fEnabled);
bool StartSound();
void ShutdownSound();
// The pause ShutdownSound makes before the library goes (tests make it
// instant); empty restores the real sleep.
using SoundSleepFunction = std::function<void(UINT32 uiMilliseconds)>;
void SetSoundShutdownSleep(SoundSleepFunction sleep);

// ---- playing and stopping ------------------------------------------------
SoundId PlaySoundFile(const char* zPath, const SoundParams* pParams = nullptr);
SoundId PlayStreamedSoundFile(const char* zPath, const SoundParams* pParams = nullptr);
bool IsSoundPlaying(SoundId id);
bool StopSound(SoundId id);
bool StopSoundsOfGroup(INT32 iGroup);
void KeepSound(SoundId id);
bool StopKeptSounds();
bool StopSoundsAndFlushCache();
bool IsSoundFilePlaying(const char* zPath);
bool ServiceSounds();

// ---- volumes and positions -------------------------------------------------
void SetDefaultSoundVolume(UINT32 uiVolume);
bool SetSoundVolume(SoundId id, INT32 iVolume);
INT32 GetSoundVolume(SoundId id);
bool FadeSoundVolume(SoundId id, INT32 iTarget, UINT32 uiDuration, bool fStopAtEnd);
UINT32 GetSoundElapsedTime(SoundId id);
bool GetSoundMsPosition(SoundId id, INT32* piTotal, INT32* piCurrent);
bool SetSoundStreamThreshold(UINT32 uiBytes);
AILDriver* GetDigitalSoundDriver();

// ---- steps the operations above share ----------------------------------
INT32 LoadSoundIntoCache(const char* zPath);
SoundId StartSampleOnChannel(INT32 iEntry, INT32 iChannel, const SoundParams* pParams);
SoundId StartStreamOnChannel(const char* zName, INT32 iChannel, const SoundParams* pParams);
bool ReleaseSoundChannel(INT32 iChannel);
void ResetSoundChannel(INT32 iChannel);
// The free-channel search: the first free channel after releasing those
// whose sound has ended; -1 when none.
INT32 FindFreeSoundChannel();

// ---- random-repeat sounds --------------------------------------------------
INT32 StartRandomSound(const char* zPath, const RandomSoundParams* pParams);
bool ServiceRandomSounds();
bool IsRandomSoundDue(INT32 iEntry);
SoundId PlayRandomSoundNow(INT32 iEntry);
SoundId PlayRandom3DSoundNow(INT32 iEntry, const Sound3DPlacement* pPlacement);
void StopRandomSounds();
void SetSoundCacheFlags(INT32 iEntry, UINT32 uiBits);
void ClearSoundCacheFlags(INT32 iEntry, UINT32 uiBits);

// ---- positional sounds -----------------------------------------------------
inline constexpr INT32 EAX_ENVIRONMENT_COUNT = 10;
void SetSound3DProviderName(const char* zName);
bool IsSound3DProviderOpen();
SoundId Play3DSoundFile(const char* zPath, const Sound3DParams* pParams);
SoundId Start3DSampleOnChannel(INT32 iEntry, INT32 iChannel, const Sound3DParams* pParams);
void Set3DSoundPosition(SoundId id, float fX, float fY, float fZ);
void Set3DSoundOrientation(SoundId id, float fFrontX, float fFrontY, float fFrontZ, float fUpX,
                           float fUpY, float fUpZ);
void SetEAXEnvironmentPreference(INT32 iEnvironment);

// ---- the names other modules call these by ----------------------------------
inline void FlagSoundAsMusic(SoundId id)
{
    KeepSound(id);
}
inline bool StopMusicSounds()
{
    return StopKeptSounds();
}
inline bool StopSoundsWithTag(INT32 iGroup)
{
    return StopSoundsOfGroup(iGroup);
}
inline void SetCachedSoundFlags(INT32 iEntry, UINT32 uiBits)
{
    SetSoundCacheFlags(iEntry, uiBits);
}
inline void ClearCachedSoundFlags(INT32 iEntry, UINT32 uiBits)
{
    ClearSoundCacheFlags(iEntry, uiBits);
}
inline UINT32 SoundElapsedMs(SoundId id)
{
    return GetSoundElapsedTime(id);
}
// One positioned shot of a cached sound on a free channel.
SoundId Play3DCachedSound(INT32 iEntry, const Sound3DParams* pParams);

// ---- state, read-only (diagnostics and tests) ------------------------------
bool IsSoundStarted();
const SoundChannel* GetSoundChannel(INT32 iChannel);
const SoundCacheEntry* GetSoundCacheEntry(INT32 iEntry);
UINT32 GetSoundCachedBytes();
// The index of the loaded entry with that name (ignoring case), or -1.
INT32 FindSoundCacheEntry(const char* zPath);
