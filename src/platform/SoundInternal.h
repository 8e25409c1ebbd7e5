#pragma once
// The sound system's module state, shared by its three source files.

#include "audio/Ail.h"
#include "platform/Sound.h"

namespace sound_internal
{
struct SoundModule
{
    bool fEnabled = true;
    bool fStarted = false;
    AILDriver* pDriver = nullptr;
    INT32 iDefaultVolume = 127;
    UINT32 uiCacheByteLimit = SOUND_CACHE_BYTE_LIMIT;
    UINT32 uiCachedBytes = 0;
    UINT32 uiStreamThreshold = SOUND_DEFAULT_STREAM_THRESHOLD;
    INT32 iIdCounter = 0;
    SoundChannel channels[SOUND_CHANNELS];
    SoundCacheEntry cache[SOUND_CACHE_ENTRIES];

    // Positional sound.
    char* zProviderName = nullptr;
    AILProvider provider = 0;
    AILListener* pListener = nullptr;
    INT32 iLastEnvironment = 0;
};

SoundModule& Sound();

bool IsValidChannel(INT32 iChannel);
bool IsValidEntry(INT32 iEntry);
bool IsEntryLoaded(INT32 iEntry);
// The first channel whose id matches; -1 when none.
INT32 FindChannelOfSound(SoundId id);
bool ChannelHoldsSound(const SoundChannel& channel);
SoundId NextSoundId();
// The most played loaded entry that is not kept and that no channel refers
// to (the lowest index on equal counts), freed; false when there is none.
bool EvictOneCacheEntry();
void ClearCacheEntry(INT32 iEntry);
bool IsEndCallbackGiven(SoundEndCallback pCallback);
// r - d + Random(2d) with d = r * v / 100.
INT32 VaryRate(INT32 iRate, INT32 iVariation);
// Random(uiSpan), without asking for a number when the span is empty.
UINT32 RandomSpan(INT32 iSpan);
// Schedules the next play of a random-repeat entry and counts the instance.
void CountRandomInstance(SoundCacheEntry& entry);
// A free channel, reset for a new sound; -1 when every channel is busy.
INT32 ClaimFreeSoundChannel();
// The cache entry of a sound file, loaded when it is not cached yet; -1 when
// it cannot be loaded.
INT32 FindOrLoadSoundCacheEntry(const char* zPath);

void OpenSound3DProvider();
void CloseSound3DProvider();
} // namespace sound_internal
