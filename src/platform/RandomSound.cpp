// Random-repeat sounds: cached sounds that play again and again at random
// intervals, with volume, pan and rate drawn from ranges.

#include "platform/Clock.h"
#include "platform/Sound.h"
#include "platform/SoundInternal.h"

using namespace sound_internal;

namespace
{
// The time has come and an instance is still free: with a limit of 1 and one instance counted, the
// entry is not due however late it is. The paused flag is not looked at here.
bool IsDue(const SoundCacheEntry& entry, UINT32 uiNow)
{
    return (entry.uiFlags & SOUND_CACHE_RANDOM) && uiNow >= entry.uiNextPlayTime &&
           entry.uiInstanceCount < entry.uiInstanceLimit;
}

// Counts from now, not from the end of the sound. Delays of 5000 and 8000 give now + 5000 +
// RandomSpan(3000).
void ScheduleNextPlay(SoundCacheEntry& entry)
{
    entry.uiNextPlayTime = GetTickCount32() + static_cast<UINT32>(entry.iMinDelay) +
                           RandomSpan(entry.iMaxDelay - entry.iMinDelay);
}

// Equal limits, such as the default pan of 64 to 64, ask RandomSpan for a span of 0.
INT32 DrawFromRange(INT32 iMinimum, INT32 iMaximum)
{
    return iMinimum + static_cast<INT32>(RandomSpan(iMaximum - iMinimum));
}

// Counts the instance when it started, and passes its id on.
SoundId CountIfStarted(SoundCacheEntry& entry, SoundId id)
{
    if (id != NO_SOUND)
        CountRandomInstance(entry);
    return id;
}
} // namespace

namespace sound_internal
{
// The two steps belong together: the new time keeps the entry from being due at once, and the
// count holds it to its instance limit.
void CountRandomInstance(SoundCacheEntry& entry)
{
    ScheduleNextPlay(entry);
    entry.uiInstanceCount++;
}
} // namespace sound_internal

// Sets up the entry but plays nothing yet: the first play comes from ServiceRandomSounds after a
// drawn delay. Returns the cache entry's index for the other calls here, or -1.
INT32 StartRandomSound(const char* zPath, const RandomSoundParams* pParams)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !zPath || !pParams)
        return -1;
    INT32 iEntry = FindOrLoadSoundCacheEntry(zPath);
    if (iEntry < 0)
        return -1;
    SoundCacheEntry& entry = sound.cache[iEntry];
    entry.uiFlags |= SOUND_CACHE_RANDOM | SOUND_CACHE_KEPT;
    if (pParams->iMinDelay == -1)
        return -1;
    const RandomSoundParams& p = *pParams;
    entry.iMinDelay = p.iMinDelay;
    // Without a maximum the interval is fixed: a minimum of 3000 alone repeats every 3000 ticks
    // while an instance is free.
    entry.iMaxDelay = p.iMaxDelay != -1 ? p.iMaxDelay : p.iMinDelay;
    // The rates keep their -1, unlike the fields below: Start3DSampleOnChannel takes -1 in either
    // limit as "no random rate".
    entry.iMinRate = p.iMinRate;
    entry.iMaxRate = p.iMaxRate;
    entry.iMinVolume = p.iMinVolume != -1 ? p.iMinVolume : sound.iDefaultVolume;
    entry.iMaxVolume = p.iMaxVolume != -1 ? p.iMaxVolume : sound.iDefaultVolume;
    entry.iMinPan = p.iMinPan != -1 ? p.iMinPan : 64;
    entry.iMaxPan = p.iMaxPan != -1 ? p.iMaxPan : 64;
    entry.iGroup = p.iGroup != -1 ? p.iGroup : SOUND_GROUP_RANDOM_DEFAULT;
    entry.uiInstanceLimit = p.iInstanceLimit != -1 ? static_cast<UINT32>(p.iInstanceLimit) : 1;
    // A second call for the same file starts the count afresh, with the new limits.
    entry.uiInstanceCount = 0;
    ScheduleNextPlay(entry);
    return iEntry;
}

// Has to be called regularly, as entries only play from here or by a direct call. The result is
// false in every case.
bool ServiceRandomSounds()
{
    SoundModule& sound = Sound();
    for (INT32 i = 0; i < SOUND_CACHE_ENTRIES; ++i)
    {
        const SoundCacheEntry& entry = sound.cache[i];
        // An entry that finds no free channel keeps its old due time, so the next call tries it
        // again.
        if (!(entry.uiFlags & SOUND_CACHE_RANDOM_PAUSED) && IsDue(entry, GetTickCount32()))
            PlayRandomSoundNow(i);
    }
    return false;
}

// Reports a paused entry as due too, since only ServiceRandomSounds tests the paused flag.
bool IsRandomSoundDue(INT32 iEntry)
{
    return IsValidEntry(iEntry) && IsDue(Sound().cache[iEntry], GetTickCount32());
}

// Plays without asking whether the entry is due or its limit is reached; that is up to the caller.
// A successful start still counts as an instance and moves the next play time.
SoundId PlayRandomSoundNow(INT32 iEntry)
{
    if (!IsEntryLoaded(iEntry))
        return NO_SOUND;
    INT32 iChannel = ClaimFreeSoundChannel();
    if (iChannel < 0)
        return NO_SOUND;
    SoundCacheEntry& entry = Sound().cache[iEntry];
    SoundParams params;
    params.iVolume = DrawFromRange(entry.iMinVolume, entry.iMaxVolume);
    params.iPan = DrawFromRange(entry.iMinPan, entry.iMaxPan);
    // One pass per start; the repetition comes from the schedule, not from looping the sample.
    params.iLoopCount = 1;
    params.iGroup = entry.iGroup;
    return CountIfStarted(entry, StartSampleOnChannel(iEntry, iChannel, &params));
}

// The volume comes from the placement, not from the entry's range. The rate is left unset here,
// because Start3DSampleOnChannel draws it from the entry's own limits.
SoundId PlayRandom3DSoundNow(INT32 iEntry, const Sound3DPlacement* pPlacement)
{
    if (!pPlacement || !IsEntryLoaded(iEntry))
        return NO_SOUND;
    INT32 iChannel = ClaimFreeSoundChannel();
    if (iChannel < 0)
        return NO_SOUND;
    SoundCacheEntry& entry = Sound().cache[iEntry];
    const Sound3DPlacement& at = *pPlacement;
    Sound3DParams params;
    params.iVolume = at.iVolume;
    params.iLoopCount = 1;
    params.iGroup = entry.iGroup;
    params.fPositionX = at.fPositionX;
    params.fPositionY = at.fPositionY;
    params.fPositionZ = at.fPositionZ;
    params.fVelocityX = at.fVelocityX;
    params.fVelocityY = at.fVelocityY;
    params.fVelocityZ = at.fVelocityZ;
    params.fFrontX = at.fFrontX;
    params.fFrontY = at.fFrontY;
    params.fFrontZ = at.fFrontZ;
    params.fUpX = at.fUpX;
    params.fUpY = at.fUpY;
    params.fUpZ = at.fUpZ;
    return CountIfStarted(entry, Start3DSampleOnChannel(iEntry, iChannel, &params));
}

// Channels must be released first: they are recognised by the random flag of their entry, which
// the second loop removes.
void StopRandomSounds()
{
    SoundModule& sound = Sound();
    for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
    {
        const SoundChannel& channel = sound.channels[i];
        // The entry check comes before the index is used, since a channel's iCacheEntry need not
        // name a loaded entry.
        if ((channel.pSample || channel.p3DSample) && IsEntryLoaded(channel.iCacheEntry) &&
            (sound.cache[channel.iCacheEntry].uiFlags & SOUND_CACHE_RANDOM))
            ReleaseSoundChannel(i);
    }
    for (SoundCacheEntry& entry : sound.cache)
        if (entry.uiFlags & SOUND_CACHE_RANDOM)
            entry.uiFlags &= ~(SOUND_CACHE_RANDOM | SOUND_CACHE_KEPT);
}

// Adds bits to those already set; an entry that is not loaded is left alone.
void SetSoundCacheFlags(INT32 iEntry, UINT32 uiBits)
{
    if (IsEntryLoaded(iEntry))
        Sound().cache[iEntry].uiFlags |= uiBits;
}

void ClearSoundCacheFlags(INT32 iEntry, UINT32 uiBits)
{
    // The loaded bit belongs to the cache itself.
    if (IsEntryLoaded(iEntry))
        Sound().cache[iEntry].uiFlags &= ~(uiBits & ~SOUND_CACHE_LOADED);
}
