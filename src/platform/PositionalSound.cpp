// Positional sounds: the 3D provider the video configuration names, its one
// listener at the origin, 3D samples of cached WAV files, and the room
// environment.

#include <cstring>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "platform/SoundInternal.h"
#include "sr/srAssert.h"

using namespace sound_internal;

namespace
{
// Indexed by the environment number, so the order matters: number 2 yields "EAX_ENVIRONMENT_CAVE"
// in SetEAXEnvironmentPreference.
const char* const EAX_ENVIRONMENT_NAMES[EAX_ENVIRONMENT_COUNT] = {
    "PLAIN", "STONECORRIDOR", "CAVE", "CONCERTHALL", "LIVINGROOM",
    "ROOM",  "AUDITORIUM",    "CITY", "MOUNTAINS",   "UNDERWATER"};

// Passed as both distance limits of each 3D sample.
constexpr float SOUND_3D_DISTANCE = 100000000.0f;

// True only between a successful OpenSound3DProvider and the matching close; the entry points
// below that start or move a sound test it first.
bool IsPositionalSoundOn()
{
    return Sound().fStarted && Sound().provider != 0;
}

// Walks the library's list until a name matches exactly, letter case included; the first match
// wins, and 0 means that no provider carries the name.
AILProvider FindProviderByName(const char* zName)
{
    // The iterator has to start at zero for the enumeration to begin with the first provider.
    AILProviderIterator state = 0;
    AILProvider provider = 0;
    const char* zProviderName = nullptr;
    while (AIL_enumerate_3D_providers(&state, &provider, &zProviderName))
        if (provider && zProviderName && std::strcmp(zProviderName, zName) == 0)
            return provider;
    return 0;
}

// Both callers check or load the cache entry before coming here, so a sound that cannot be loaded
// costs no channel.
SoundId StartOnFreeChannel(INT32 iEntry, const Sound3DParams* pParams)
{
    INT32 iChannel = ClaimFreeSoundChannel();
    if (iChannel < 0)
        return NO_SOUND;
    return Start3DSampleOnChannel(iEntry, iChannel, pParams);
}
} // namespace

namespace sound_internal
{
// Does nothing when sound is not started, no name was set or a provider is already open, so
// repeated calls are harmless. Every failure leaves sound.provider at 0, which keeps positional
// sound off.
void OpenSound3DProvider()
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !sound.zProviderName || sound.provider)
        return;
    AILProvider provider = FindProviderByName(sound.zProviderName);
    if (!provider || AIL_open_3D_provider(provider) != 0)
        return;
    sound.pListener = AIL_open_3D_listener(provider);
    if (!sound.pListener)
    {
        // The provider was opened just above, but sound.provider does not hold it yet;
        // CloseSound3DProvider could not find it later, so it has to be closed here.
        AIL_close_3D_provider(provider);
        return;
    }
    // Stored only once the listener exists: a nonzero provider therefore means that both are
    // ready.
    sound.provider = provider;
    AIL_set_3D_position(sound.pListener, 0.0f, 0.0f, 0.0f);
}

// Tears down in the reverse order of use: 3D samples first, then the listener, then the provider
// they were all made from. Channels without a 3D sample keep playing.
void CloseSound3DProvider()
{
    SoundModule& sound = Sound();
    if (!sound.provider)
        return;
    for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
        if (sound.channels[i].p3DSample)
            ReleaseSoundChannel(i);
    if (sound.pListener)
        AIL_close_3D_listener(sound.pListener);
    sound.pListener = nullptr;
    AIL_close_3D_provider(sound.provider);
    sound.provider = 0;
}
} // namespace sound_internal

// Only stores the name; OpenSound3DProvider reads it, so a provider that is already open stays as
// it is. A null name keeps the earlier one.
void SetSound3DProviderName(const char* zName)
{
    if (!zName)
        return;
    SoundModule& sound = Sound();
    size_t uiLength = std::strlen(zName);
    // The copy is finished before the old string is freed, so passing the stored name itself also
    // works.
    char* zCopy = new char[uiLength + 1];
    std::memcpy(zCopy, zName, uiLength + 1);
    delete[] sound.zProviderName;
    sound.zProviderName = zCopy;
}

bool IsSound3DProviderOpen()
{
    return IsPositionalSoundOn();
}

// The provider is tested before the file is looked up, so nothing is loaded into the cache while
// positional sound is off.
SoundId Play3DSoundFile(const char* zPath, const Sound3DParams* pParams)
{
    if (!IsPositionalSoundOn() || !zPath || !pParams)
        return NO_SOUND;
    INT32 iEntry = FindOrLoadSoundCacheEntry(zPath);
    if (iEntry < 0)
        return NO_SOUND;
    return StartOnFreeChannel(iEntry, pParams);
}

SoundId Play3DCachedSound(INT32 iEntry, const Sound3DParams* pParams)
{
    if (!IsPositionalSoundOn() || !pParams || !IsEntryLoaded(iEntry))
        return NO_SOUND;
    return StartOnFreeChannel(iEntry, pParams);
}

// Sets up a whole 3D sample on a channel the caller has already claimed, and starts it last. In
// pParams, -1 in the rate, rate variation, volume, loop count or group means "not given". Failures
// return NO_SOUND before the channel gets an id or the play count rises.
SoundId Start3DSampleOnChannel(INT32 iEntry, INT32 iChannel, const Sound3DParams* pParams)
{
    SoundModule& sound = Sound();
    if (!IsPositionalSoundOn() || !pParams || !IsEntryLoaded(iEntry) || !IsValidChannel(iChannel))
        return NO_SOUND;
    SoundCacheEntry& entry = sound.cache[iEntry];
    // The test finds ".MP3" anywhere in the stored name and in capitals only.
    if (std::strstr(entry.zName, ".MP3"))
        return NO_SOUND;
    SoundChannel& channel = sound.channels[iChannel];
    const Sound3DParams& params = *pParams;
    channel.p3DSample = AIL_allocate_3D_sample_handle(sound.provider);
    if (!channel.p3DSample)
    {
        DEBUG_MSG(FormatString("AIL3D Error: %s", AIL_last_error()));
        return NO_SOUND;
    }
    if (!AIL_set_3D_sample_file(channel.p3DSample, entry.data.get(), entry.uiSize))
    {
        DEBUG_MSG(FormatString("AIL3D Set Sample Error: %s", AIL_last_error()));
        AIL_release_3D_sample_handle(channel.p3DSample);
        // A channel with a non-null p3DSample counts as occupied in CloseSound3DProvider and
        // StopRandomSounds, so the released handle must not stay behind.
        channel.p3DSample = nullptr;
        return NO_SOUND;
    }
    AIL3DSample* pSample = channel.p3DSample;
    // A random entry with both rate limits set overrides the caller's rate. With limits 20000 and
    // 24000, the result of RandomSpan(4000) is added to 20000.
    if ((entry.uiFlags & SOUND_CACHE_RANDOM) && entry.iMinRate != -1 && entry.iMaxRate != -1)
        AIL_set_3D_sample_playback_rate(
            pSample,
            entry.iMinRate + static_cast<INT32>(RandomSpan(entry.iMaxRate - entry.iMinRate)));
    else if (params.iRate != -1)
        AIL_set_3D_sample_playback_rate(pSample, params.iRate);
    // Varies the rate read back from the sample, so it must follow the step above: it then applies
    // to a drawn rate, a given rate or the file's own rate alike.
    if (params.iRateVariation != -1)
        AIL_set_3D_sample_playback_rate(
            pSample, VaryRate(AIL_3D_sample_playback_rate(pSample), params.iRateVariation));
    INT32 iVolume = params.iVolume != -1 ? params.iVolume : sound.iDefaultVolume;
    AIL_set_3D_sample_volume(pSample, iVolume);
    // Read back from the sample, so the fade target starts at the volume the library actually
    // holds.
    channel.iFadeTarget = AIL_3D_sample_volume(pSample);
    if (params.iLoopCount != -1)
    {
        AIL_set_3D_sample_loop_count(pSample, params.iLoopCount);
        // A loop count of 0 means endless repetition to the library; both the channel and its
        // cache entry are marked for that.
        if (params.iLoopCount == 0)
        {
            channel.fEndless = true;
            entry.uiFlags |= SOUND_CACHE_KEPT;
        }
    }
    channel.iGroup = params.iGroup != -1 ? params.iGroup : SOUND_GROUP_NONE;
    // The callback data is stored only along with a usable callback; otherwise both fields are
    // cleared, so nothing remains from the channel's previous sound.
    bool fCallback = IsEndCallbackGiven(params.pEndCallback);
    channel.pEndCallback = fCallback ? params.pEndCallback : nullptr;
    channel.uiCallbackData = fCallback ? params.uiCallbackData : 0;
    AIL_set_3D_position(pSample, params.fPositionX, params.fPositionY, params.fPositionZ);
    AIL_set_3D_velocity_vector(pSample, params.fVelocityX, params.fVelocityY, params.fVelocityZ);
    AIL_set_3D_orientation(pSample, params.fFrontX, params.fFrontY, params.fFrontZ, params.fUpX,
                           params.fUpY, params.fUpZ);
    AIL_set_3D_sample_distances(pSample, SOUND_3D_DISTANCE, SOUND_3D_DISTANCE);
    channel.id = NextSoundId();
    channel.iCacheEntry = iEntry;
    channel.data = entry.data;
    channel.uiStartTime = GetTickCount32();
    channel.fKeep = false;
    entry.iPlayCount++;
    // Comes after all settings and channel fields, so the sample is first heard at its final
    // position, rate and volume.
    AIL_start_3D_sample(pSample);
    return channel.id;
}

// An id that is no longer on a channel is ignored, and so is a sound whose channel has no 3D
// sample.
void Set3DSoundPosition(SoundId id, float fX, float fY, float fZ)
{
    if (!IsPositionalSoundOn())
        return;
    INT32 iChannel = FindChannelOfSound(id);
    if (iChannel >= 0 && Sound().channels[iChannel].p3DSample)
        AIL_set_3D_position(Sound().channels[iChannel].p3DSample, fX, fY, fZ);
}

void Set3DSoundOrientation(SoundId id, float fFrontX, float fFrontY, float fFrontZ, float fUpX,
                           float fUpY, float fUpZ)
{
    if (!IsPositionalSoundOn())
        return;
    INT32 iChannel = FindChannelOfSound(id);
    if (iChannel >= 0 && Sound().channels[iChannel].p3DSample)
        AIL_set_3D_orientation(Sound().channels[iChannel].p3DSample, fFrontX, fFrontY, fFrontZ,
                               fUpX, fUpY, fUpZ);
}

// Tells the provider about a change of room only; asking for the current environment again returns
// early. Without a provider the request is dropped and not remembered.
void SetEAXEnvironmentPreference(INT32 iEnvironment)
{
    SoundModule& sound = Sound();
    if (!sound.provider || iEnvironment == sound.iLastEnvironment)
        return;
    SR_ASSERT(iEnvironment >= 0 && iEnvironment < EAX_ENVIRONMENT_COUNT);
    // Guards the table index below even where the assertion does not stop the program.
    if (iEnvironment < 0 || iEnvironment >= EAX_ENVIRONMENT_COUNT)
        return;
    // The longest text, "EAX_ENVIRONMENT_STONECORRIDOR", takes 30 bytes with its terminator.
    char zPreference[64];
    FormatText(zPreference, sizeof(zPreference), "EAX_ENVIRONMENT_%s",
               EAX_ENVIRONMENT_NAMES[iEnvironment]);
    AIL_set_3D_provider_preference(sound.provider, zPreference, &iEnvironment);
    sound.iLastEnvironment = iEnvironment;
}
