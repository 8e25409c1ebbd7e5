/*
 * Plays sound files on a fixed table of channels, either as samples from a memory cache or as
 * streams read while they play. A play call makes a path, finds or loads a cache entry or opens a
 * stream, claims a channel and returns a fresh id, by which later calls find the channel again.
 * Channels, cache and settings sit in the one module that Sound() returns, and StartSound must
 * open the driver before anything can play. ServiceSounds needs regular calls: it feeds streams,
 * steps fades and releases ended channels, which runs their end callbacks. A cached sound's data
 * is shared between entry and channel, so flushing the cache does not pull memory from under a
 * playing sample.
 */
#include "platform/Sound.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Library.h"
#include "platform/SoundInternal.h"

using namespace sound_internal;

namespace
{
// Stands in for the real wait in ShutdownSound when set; while it is empty the thread really
// sleeps.
SoundSleepFunction gShutdownSleep;

// ---- the library's hooks into the platform ------------------------------

void LogAudioLine(const char* zLine)
{
    DEBUG_MSG(zLine);
}

void* OpenStreamFile(const char* zName)
{
    // The file handle itself travels through the library as an opaque pointer, and
    // StreamFileHandle turns it back. Handle 0, a failed open, becomes null, so nothing is
    // allocated and nothing needs freeing.
    FileHandle handle = FileOpen(zName, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    return handle ? reinterpret_cast<void*>(static_cast<uintptr_t>(handle)) : nullptr;
}

FileHandle StreamFileHandle(void* pFile)
{
    return static_cast<FileHandle>(reinterpret_cast<uintptr_t>(pFile));
}

void CloseStreamFile(void* pFile)
{
    FileClose(StreamFileHandle(pFile));
}

int64_t StreamFileSize(void* pFile)
{
    return FileGetSize(StreamFileHandle(pFile));
}

int64_t ReadStreamFile(void* pFile, void* pBuffer, int64_t iCount)
{
    if (iCount <= 0)
        return 0;
    // FileRead takes a 32-bit count, so one call asks for at most 1073741824 bytes. A larger
    // request comes back short, with the count really read.
    UINT32 uiCount = static_cast<UINT32>(std::min<int64_t>(iCount, 1 << 30));
    UINT32 uiRead = 0;
    FileRead(StreamFileHandle(pFile), pBuffer, uiCount, &uiRead);
    return uiRead;
}

bool SeekStreamFile(void* pFile, int64_t iOffset)
{
    // FileSeek takes a signed 32-bit offset; anything beyond 2147483647 is refused here instead of
    // being cut to a wrong position.
    if (iOffset < 0 || iOffset > INT32_MAX)
        return false;
    return FileSeek(StreamFileHandle(pFile), static_cast<INT32>(iOffset), FILE_SEEK_FROM_START);
}

const AILFileCallbacks STREAM_FILE_CALLBACKS = {OpenStreamFile, CloseStreamFile, StreamFileSize,
                                                ReadStreamFile, SeekStreamFile};

UINT32 AudioClock()
{
    // The library gets the same millisecond clock that the fades and start times below use.
    return GetTickCount32();
}

// ---- helpers ---------------------------------------------------------------

void UpperCase(char* zText)
{
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can hold.
    for (; *zText; ++zText)
        *zText = static_cast<char>(std::toupper(static_cast<unsigned char>(*zText)));
}

// Copies the path upper-cased, then swaps a missing ".WAV" for ".MP3" and
// back; false for a path of SOUND_PATH_LIMIT characters or more.
bool MakeSoundPath(const char* zPath, char (&zCopy)[SOUND_PATH_LIMIT])
{
    size_t uiLength = std::strlen(zPath);
    if (uiLength >= SOUND_PATH_LIMIT)
        return false;
    // The extra byte copies the closing zero, for which the length test above left room.
    std::memcpy(zCopy, zPath, uiLength + 1);
    UpperCase(zCopy);
    // A file that exists under the given name wins, and the extension is swapped just when it is
    // absent.
    if (FileExists(zCopy))
        return true;
    const char* zOther = nullptr;
    if (std::strstr(zCopy, ".WAV"))
        zOther = ".MP3";
    else if (std::strstr(zCopy, ".MP3"))
        zOther = ".WAV";
    // With "sounds/click.wav" absent, the 16-character copy gets its characters 12 to 15 replaced
    // and becomes "SOUNDS/CLICK.MP3". The new name is not tested here; if it is absent too, the
    // caller's own open fails.
    if (zOther)
        std::memcpy(zCopy + uiLength - 4, zOther, 4);
    return true;
}

INT32 ClampVolume(INT32 iVolume)
{
    return std::clamp(iVolume, 0, 127);
}

INT32 ChannelVolume(const SoundChannel& channel)
{
    if (channel.pSample)
        return AIL_sample_volume(channel.pSample);
    if (channel.pStream)
        return AIL_stream_volume(channel.pStream);
    if (channel.p3DSample)
        return AIL_3D_sample_volume(channel.p3DSample);
    // No handle means no volume, and -1 cannot be mistaken for a real one, since volumes start at
    // 0.
    return -1;
}

void SetChannelVolume(SoundChannel& channel, INT32 iVolume)
{
    if (channel.pSample)
        AIL_set_sample_volume(channel.pSample, iVolume);
    else if (channel.pStream)
        AIL_set_stream_volume(channel.pStream, iVolume);
    else if (channel.p3DSample)
        AIL_set_3D_sample_volume(channel.p3DSample, iVolume);
}

bool IsStatusPlaying(INT32 iStatus)
{
    // Every status but these two counts as playing, so a channel in some other state is not taken
    // for a free one.
    return iStatus != AIL_STATUS_DONE && iStatus != AIL_STATUS_STOPPED;
}

bool ChannelPlays(const SoundChannel& channel)
{
    if (channel.pSample)
        return IsStatusPlaying(AIL_sample_status(channel.pSample));
    if (channel.pStream)
        return IsStatusPlaying(AIL_stream_status(channel.pStream));
    if (channel.p3DSample)
        return IsStatusPlaying(AIL_3D_sample_status(channel.p3DSample));
    return false;
}

bool OpenDriverWithFormats()
{
    // Tried from top to bottom, from 16-bit stereo at 44100 down to 8-bit mono at 11025; the first
    // format the driver accepts is used.
    static const struct
    {
        UINT32 uiRate;
        INT32 iBits;
        INT32 iChannels;
    } FORMATS[] = {{44100, 16, 2}, {44100, 8, 2}, {22050, 8, 2}, {11025, 8, 1}};
    SoundModule& sound = Sound();
    for (const auto& format : FORMATS)
    {
        sound.pDriver = AIL_open_digital_driver(format.uiRate, format.iBits, format.iChannels, 0);
        if (sound.pDriver)
            return true;
    }
    return false;
}

bool IsEmulatedDriver(AILDriver* pDriver)
{
    // Zeroed first and closed by hand afterwards, so the search below stays inside the buffer
    // whatever the library writes. Lower-casing makes the match independent of how the driver
    // spells the word.
    char zText[AIL_DESCRIPTION_SIZE];
    std::memset(zText, 0, sizeof(zText));
    AIL_digital_configuration(pDriver, nullptr, nullptr, zText);
    zText[sizeof(zText) - 1] = '\0';
    for (char* p = zText; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return std::strstr(zText, "emulated") != nullptr;
}

void ClearAllChannels()
{
    for (SoundChannel& channel : Sound().channels)
        channel = SoundChannel();
}

// Makes two rounds over the formats: first with the wave-out preference off, then with it on. A
// driver from the first round that calls itself emulated is closed again and the second round
// decides, this time without that test. When both rounds fail the library is shut down again, so a
// false result leaves nothing open.
bool OpenDigitalSoundDriver()
{
    if (!AIL_startup())
        return false;
    AIL_set_preference(AIL_PREF_MIXER_CHANNELS, SOUND_CHANNELS);
    AIL_set_preference(AIL_PREF_USE_WAVEOUT, 0);
    SoundModule& sound = Sound();
    if (OpenDriverWithFormats())
    {
        if (!IsEmulatedDriver(sound.pDriver))
        {
            ClearAllChannels();
            return true;
        }
        AIL_close_digital_driver(sound.pDriver);
        sound.pDriver = nullptr;
    }
    AIL_set_preference(AIL_PREF_USE_WAVEOUT, 1);
    if (!OpenDriverWithFormats())
    {
        AIL_shutdown();
        return false;
    }
    ClearAllChannels();
    return true;
}

void FreeAllCacheEntries()
{
    SoundModule& sound = Sound();
    // Channels that survive keep their data through their own reference;
    // they no longer belong to an entry.
    for (SoundChannel& channel : sound.channels)
        channel.iCacheEntry = -1;
    for (INT32 i = 0; i < SOUND_CACHE_ENTRIES; ++i)
        if (sound.cache[i].uiFlags & SOUND_CACHE_LOADED)
        {
            // Taking the smaller of the two keeps the unsigned total from wrapping below zero.
            sound.uiCachedBytes -= std::min(sound.uiCachedBytes, sound.cache[i].uiSize);
            ClearCacheEntry(i);
        }
}

// An entry that no channel plays any more loses the kept flag it got from
// an endless sound.
void ReleaseEndlessKeep(INT32 iEntry)
{
    SoundModule& sound = Sound();
    if (!IsEntryLoaded(iEntry))
        return;
    // Streams are left out because they play from a file and need no cached data.
    // ReleaseSoundChannel has already cleared its own channel's link when it calls this, so that
    // channel does not count.
    for (const SoundChannel& channel : sound.channels)
        if (channel.iCacheEntry == iEntry && (channel.pSample || channel.p3DSample) &&
            ChannelPlays(channel))
            return;
    sound.cache[iEntry].uiFlags &= ~SOUND_CACHE_KEPT;
}

INT32 FindCacheEntryByName(const char* zName)
{
    SoundModule& sound = Sound();
    for (INT32 i = 0; i < SOUND_CACHE_ENTRIES; ++i)
        if ((sound.cache[i].uiFlags & SOUND_CACHE_LOADED) &&
            strcasecmp(sound.cache[i].zName, zName) == 0)
            return i;
    return -1;
}

// Stops the playing channels that pass the test. The result tells whether a channel matched, even
// if its sound had already ended; such a channel is left for ServiceSounds or FindFreeSoundChannel
// to release.
template <typename Test> bool StopChannelsWhere(Test test)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted)
        return false;
    bool fFound = false;
    for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
    {
        SoundChannel& channel = sound.channels[i];
        if (!ChannelHoldsSound(channel) || !test(channel))
            continue;
        fFound = true;
        if (ChannelPlays(channel))
            ReleaseSoundChannel(i);
    }
    return fFound;
}

void StepFade(INT32 iChannel, UINT32 uiNow)
{
    SoundChannel& channel = Sound().channels[iChannel];
    INT32 iVolume = ChannelVolume(channel);
    // The unsigned difference stays right when the millisecond clock wraps past its end.
    if (iVolume == channel.iFadeTarget || uiNow - channel.uiLastFadeStep < channel.uiFadeInterval)
        return;
    if (iVolume < channel.iFadeTarget)
        SetChannelVolume(channel, std::min(iVolume + 1, 127));
    else if (iVolume == 1 && channel.fStopAtFadeEnd)
    {
        // Reached just for fades down to 0, as the volume is 1 and above its target. The sound
        // stops instead of taking the last step, and the return keeps this function off the
        // channel, on which the end callback may have started a new sound.
        ReleaseSoundChannel(iChannel);
        return;
    }
    else
        SetChannelVolume(channel, iVolume - 1);
    channel.uiLastFadeStep = uiNow;
}

SoundId StartSampleOnNewChannel(INT32 iEntry, const SoundParams* pParams)
{
    INT32 iChannel = ClaimFreeSoundChannel();
    if (iChannel < 0)
        return NO_SOUND;
    return StartSampleOnChannel(iEntry, iChannel, pParams);
}
} // namespace

// ---- shared steps ----------------------------------------------------------

namespace sound_internal
{
SoundModule& Sound()
{
    // Built on first use, so settings such as SetSoundEnabled can be made before StartSound.
    static SoundModule module;
    return module;
}

bool IsValidChannel(INT32 iChannel)
{
    return iChannel >= 0 && iChannel < SOUND_CHANNELS;
}

bool IsValidEntry(INT32 iEntry)
{
    return iEntry >= 0 && iEntry < SOUND_CACHE_ENTRIES;
}

bool IsEntryLoaded(INT32 iEntry)
{
    return IsValidEntry(iEntry) && (Sound().cache[iEntry].uiFlags & SOUND_CACHE_LOADED);
}

INT32 FindChannelOfSound(SoundId id)
{
    // A released channel keeps its old id until it is reset, so a match does not prove that the
    // sound still plays; IsSoundPlaying checks that as well.
    for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
        if (Sound().channels[i].id == id)
            return i;
    return -1;
}

bool ChannelHoldsSound(const SoundChannel& channel)
{
    return channel.pSample || channel.pStream || channel.p3DSample;
}

INT32 ClaimFreeSoundChannel()
{
    INT32 iChannel = FindFreeSoundChannel();
    // The reset wipes what the previous sound left behind, such as its id, group and fade
    // settings, before a new one starts.
    if (iChannel >= 0)
        ResetSoundChannel(iChannel);
    return iChannel;
}

INT32 FindOrLoadSoundCacheEntry(const char* zPath)
{
    INT32 iEntry = FindSoundCacheEntry(zPath);
    return iEntry >= 0 ? iEntry : LoadSoundIntoCache(zPath);
}

SoundId NextSoundId()
{
    SoundModule& sound = Sound();
    // The id -1 is skipped. The step is done unsigned because signed overflow is undefined: after
    // 2147483647 the ids go on from the lowest negative number up to -2, and then restart at 0.
    INT32 iId = sound.iIdCounter == -1 ? 0 : sound.iIdCounter;
    sound.iIdCounter = static_cast<INT32>(static_cast<UINT32>(iId) + 1);
    return iId;
}

void ClearCacheEntry(INT32 iEntry)
{
    Sound().cache[iEntry] = SoundCacheEntry();
}

bool EvictOneCacheEntry()
{
    SoundModule& sound = Sound();
    INT32 iChosen = -1;
    for (INT32 i = 0; i < SOUND_CACHE_ENTRIES; ++i)
    {
        const SoundCacheEntry& entry = sound.cache[i];
        if (!(entry.uiFlags & SOUND_CACHE_LOADED) || (entry.uiFlags & SOUND_CACHE_KEPT))
            continue;
        // A channel still linked to the entry protects it, even when its sound has ended but the
        // channel has not been released yet.
        bool fReferred = std::any_of(std::begin(sound.channels), std::end(sound.channels),
                                     [i](const SoundChannel& c) { return c.iCacheEntry == i; });
        if (fReferred)
            continue;
        if (iChosen < 0 || entry.iPlayCount > sound.cache[iChosen].iPlayCount)
            iChosen = i;
    }
    // False when each loaded entry is kept or in use; callers then have to fail or go on without
    // the room.
    if (iChosen < 0)
        return false;
    sound.uiCachedBytes -= std::min(sound.uiCachedBytes, sound.cache[iChosen].uiSize);
    ClearCacheEntry(iChosen);
    return true;
}

bool IsEndCallbackGiven(SoundEndCallback pCallback)
{
    // Sound parameters use -1 for "not given", and that holds for the callback pointer too, so
    // both null and -1 mean no callback.
    return pCallback && reinterpret_cast<intptr_t>(pCallback) != -1;
}

INT32 VaryRate(INT32 iRate, INT32 iVariation)
{
    // Worked in 64 bits so the product cannot overflow. A rate of 22050 with a variation of 10
    // gives a delta of 2205 and a result of 19845 plus Random(4410). A delta that rounds down to
    // 0, as for rate 50 with variation 1, leaves the rate as it is.
    INT64 iDelta = static_cast<INT64>(iRate) * iVariation / 100;
    if (iDelta <= 0)
        return iRate;
    return static_cast<INT32>(iRate - iDelta + Random(static_cast<UINT32>(2 * iDelta)));
}

UINT32 RandomSpan(INT32 iSpan)
{
    // An empty or reversed range gives 0, so a negative span is not turned into a huge unsigned
    // one.
    return iSpan > 0 ? Random(static_cast<UINT32>(iSpan)) : 0;
}
} // namespace sound_internal

// ---- start and shutdown ----------------------------------------------------

void SetSoundEnabled(bool fEnabled)
{
    // Has to be set before StartSound, which reads it to decide whether to open the driver;
    // clearing it later does not stop a running sound system.
    Sound().fEnabled = fEnabled;
}

bool StartSound()
{
    SoundModule& sound = Sound();
    // Overwrites the table without releasing handles, so a restart should come after
    // ShutdownSound.
    ClearAllChannels();
    // The clock, log and file hooks are installed before the driver is opened, so the library has
    // them from its first call on.
    AIL_set_time_source(AudioClock);
    AIL_set_log_sink(LogAudioLine);
    AIL_set_file_callbacks(&STREAM_FILE_CALLBACKS);
    if (!sound.fStarted && sound.fEnabled && OpenDigitalSoundDriver())
        sound.fStarted = true;
    sound.uiCacheByteLimit = SOUND_CACHE_BYTE_LIMIT;
    for (INT32 i = 0; i < SOUND_CACHE_ENTRIES; ++i)
        ClearCacheEntry(i);
    sound.uiCachedBytes = 0;
    sound.uiStreamThreshold = SOUND_DEFAULT_STREAM_THRESHOLD;
    sound.iIdCounter = 0;
    sound.iLastEnvironment = 0;
    // The 3D provider needs the driver running, so a name chosen earlier is opened last.
    if (sound.fStarted && sound.zProviderName)
        OpenSound3DProvider();
    // A machine without a usable driver still starts: fStarted stays false and the play calls
    // answer NO_SOUND.
    return true;
}

void SetSoundShutdownSleep(SoundSleepFunction sleep)
{
    // An empty function brings the real sleep back.
    gShutdownSleep = std::move(sleep);
}

void ShutdownSound()
{
    SoundModule& sound = Sound();
    // The order here counts: the channels are released while fStarted is still set, because
    // ReleaseSoundChannel does nothing without it, and the library is shut down after the last
    // handle has gone.
    CloseSound3DProvider();
    if (sound.fStarted)
    {
        for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
            if (!sound.channels[i].fKeep)
                ReleaseSoundChannel(i);
        // Kept channels go too, finished or not, so that no handle, stream
        // file or cached data outlives the library.
        for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
            if (ChannelHoldsSound(sound.channels[i]))
                ReleaseSoundChannel(i);
    }
    FreeAllCacheEntries();
    if (gShutdownSleep)
        gShutdownSleep(SOUND_SHUTDOWN_DELAY_MS);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(SOUND_SHUTDOWN_DELAY_MS));
    if (sound.fStarted)
    {
        AIL_shutdown();
        sound.pDriver = nullptr;
        sound.fStarted = false;
    }
    // The module owns this name, which must come from new[]. It is dropped here, so a later start
    // opens no 3D provider until a name is set again.
    delete[] sound.zProviderName;
    sound.zProviderName = nullptr;
    ClearAllChannels();
}

// ---- the cache ---------------------------------------------------------------

INT32 LoadSoundIntoCache(const char* zPath)
{
    SoundModule& sound = Sound();
    // The name must fit the entry together with its closing zero; the copy further down relies on
    // this test.
    if (!zPath || std::strlen(zPath) >= SOUND_CACHE_NAME_SIZE)
        return -1;
    FileHandle file = FileOpen(zPath, FILE_ACCESS_READ, false);
    if (!file)
        return -1;
    UINT32 uiSize = FileGetSize(file);
    // Makes room by bytes: with a limit of 1000, 900 cached and a file of 300, entries go until at
    // most 700 remain. The sum is taken in 64 bits so that a huge size cannot wrap and seem to
    // fit.
    while (static_cast<UINT64>(sound.uiCacheByteLimit) <
               static_cast<UINT64>(uiSize) + sound.uiCachedBytes &&
           EvictOneCacheEntry())
    {
    }
    // Eviction may run out of candidates, or the file may be larger than the whole limit; then the
    // sound is not cached.
    if (static_cast<UINT64>(sound.uiCacheByteLimit) <
        static_cast<UINT64>(uiSize) + sound.uiCachedBytes)
    {
        FileClose(file);
        return -1;
    }
    INT32 iEntry = -1;
    // Makes room by slots: the first pass looks for an empty one and, if there is none, evicts an
    // entry; the second pass finds the slot that this freed.
    for (INT32 pass = 0; pass < 2 && iEntry < 0; ++pass)
    {
        for (INT32 i = 0; i < SOUND_CACHE_ENTRIES && iEntry < 0; ++i)
            if (!(sound.cache[i].uiFlags & SOUND_CACHE_LOADED))
                iEntry = i;
        if (iEntry < 0 && (pass > 0 || !EvictOneCacheEntry()))
            break;
    }
    if (iEntry < 0)
    {
        FileClose(file);
        return -1;
    }
    ClearCacheEntry(iEntry);
    // The library's own free routine is the deleter, so the block is returned when the last owner
    // lets go, be it the entry or a channel still playing it.
    std::shared_ptr<UINT8> data(static_cast<UINT8*>(AIL_mem_alloc_lock(uiSize)), AIL_mem_free_lock);
    if (!data)
    {
        FileClose(file);
        return -1;
    }
    // A file that cannot be read whole is not cached as if it had been.
    bool fRead = uiSize == 0 || FileRead(file, data.get(), uiSize, nullptr);
    FileClose(file);
    // Nothing has been entered or counted yet, so the slot simply stays empty and the block frees
    // itself.
    if (!fRead)
        return -1;
    SoundCacheEntry& entry = sound.cache[iEntry];
    sound.uiCachedBytes += uiSize;
    entry.data = std::move(data);
    std::memcpy(entry.zName, zPath, std::strlen(zPath) + 1);
    UpperCase(entry.zName);
    entry.uiSize = uiSize;
    entry.uiFlags = SOUND_CACHE_LOADED;
    return iEntry;
}

bool StopSoundsAndFlushCache()
{
    SoundModule& sound = Sound();
    // Kept channels play on, holding their data through their own reference, though
    // FreeAllCacheEntries cuts their link to the cache.
    if (sound.fStarted)
        for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
            if (!sound.channels[i].fKeep)
                ReleaseSoundChannel(i);
    FreeAllCacheEntries();
    return true;
}

// ---- channels ------------------------------------------------------------------

INT32 FindFreeSoundChannel()
{
    SoundModule& sound = Sound();
    for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
    {
        // Ended sounds are cleaned up in passing. The channel is tested again afterwards, because
        // the end callback run by the release may have started a new sound on it.
        if (!IsSoundPlaying(sound.channels[i].id))
            ReleaseSoundChannel(i);
        if (!ChannelHoldsSound(sound.channels[i]))
            return i;
    }
    return -1;
}

void ResetSoundChannel(INT32 iChannel)
{
    if (!IsValidChannel(iChannel))
        return;
    SoundChannel& channel = Sound().channels[iChannel];
    // Overwrites the handles without closing them, so the channel must have been released before.
    channel = SoundChannel();
    channel.uiStartTime = GetTickCount32();
    channel.fStopAtFadeEnd = true;
}

// Frees whatever the channel holds and then tells the owner through the end callback. It may be
// called on an empty channel, which runs no callback. The id and the callback fields stay in place
// until the next reset or start.
bool ReleaseSoundChannel(INT32 iChannel)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !IsValidChannel(iChannel))
        return false;
    SoundChannel& channel = sound.channels[iChannel];
    bool fHadSound = ChannelHoldsSound(channel);
    // Noted before the handles are cleared below; the cache bookkeeping further down depends on
    // it.
    bool fSampleKind = channel.pSample || channel.p3DSample;
    INT32 iEntry = channel.iCacheEntry;
    if (channel.pSample)
    {
        AIL_stop_sample(channel.pSample);
        AIL_release_sample_handle(channel.pSample);
        channel.pSample = nullptr;
    }
    if (channel.pStream)
    {
        AIL_close_stream(channel.pStream);
        channel.pStream = nullptr;
    }
    if (channel.p3DSample)
    {
        AIL_stop_3D_sample(channel.p3DSample);
        AIL_release_3D_sample_handle(channel.p3DSample);
        channel.p3DSample = nullptr;
    }
    // Closed after the stream, which reads from this descriptor. The channel owns it, and -1 marks
    // that there is none.
    if (channel.iStreamFile >= 0)
    {
        close(channel.iStreamFile);
        channel.iStreamFile = -1;
    }
    // The callback field is not cleared, so the test for a held sound is what keeps a second
    // release from calling it again.
    SoundEndCallback pCallback = fHadSound ? channel.pEndCallback : nullptr;
    uintptr_t uiData = channel.uiCallbackData;
    bool fEndless = channel.fEndless;
    channel.iCacheEntry = -1;
    channel.fKeep = false;
    // Dropped after the sample was stopped, since the sample plays straight from this memory and
    // this may be the last reference.
    channel.data.reset();
    if (fSampleKind && IsEntryLoaded(iEntry))
    {
        SoundCacheEntry& entry = sound.cache[iEntry];
        if ((entry.uiFlags & SOUND_CACHE_RANDOM) && entry.uiInstanceCount > 0)
            entry.uiInstanceCount--;
        if (fEndless)
            ReleaseEndlessKeep(iEntry);
    }
    // Last, because the callback may start a sound on this very channel.
    if (pCallback)
        pCallback(uiData);
    return true;
}

SoundId StartSampleOnChannel(INT32 iEntry, INT32 iChannel, const SoundParams* pParams)
{
    SoundModule& sound = Sound();
    // The channel should come from ClaimFreeSoundChannel; a handle it still held would be
    // overwritten below.
    if (!sound.fStarted || !IsEntryLoaded(iEntry) || !IsValidChannel(iChannel))
        return NO_SOUND;
    SoundChannel& channel = sound.channels[iChannel];
    SoundCacheEntry& entry = sound.cache[iEntry];
    SoundParams defaults;
    // Without parameters the defaults apply; in each field -1 means "not given".
    const SoundParams& params = pParams ? *pParams : defaults;
    channel.pSample = AIL_allocate_sample_handle(sound.pDriver);
    if (!channel.pSample)
        return NO_SOUND;
    AIL_init_sample(channel.pSample);
    if (!AIL_set_named_sample_file(channel.pSample, entry.zName, entry.data.get(), entry.uiSize, 0))
    {
        // Giving the handle back leaves the channel empty, so the next search can use it.
        AIL_release_sample_handle(channel.pSample);
        channel.pSample = nullptr;
        return NO_SOUND;
    }
    // A random entry with both limits set ignores the caller's rate: limits of 8000 and 12000 give
    // 8000 plus RandomSpan(4000).
    if ((entry.uiFlags & SOUND_CACHE_RANDOM) && entry.iMinRate != -1 && entry.iMaxRate != -1)
        AIL_set_sample_playback_rate(
            channel.pSample,
            entry.iMinRate + static_cast<INT32>(RandomSpan(entry.iMaxRate - entry.iMinRate)));
    else if (params.iRate != -1)
        AIL_set_sample_playback_rate(channel.pSample, params.iRate);
    // Applied on top of whatever rate was just set, which is why it is read back from the sample.
    if (params.iRateVariation != -1)
        AIL_set_sample_playback_rate(
            channel.pSample,
            VaryRate(AIL_sample_playback_rate(channel.pSample), params.iRateVariation));
    AIL_set_sample_volume(channel.pSample,
                          params.iVolume != -1 ? params.iVolume : sound.iDefaultVolume);
    if (params.iLoopCount != -1)
    {
        AIL_set_sample_loop_count(channel.pSample, params.iLoopCount);
        // A loop count of 0 means endless. The entry is marked kept so that eviction passes it by,
        // until ReleaseEndlessKeep finds no channel playing it.
        if (params.iLoopCount == 0)
        {
            channel.fEndless = true;
            entry.uiFlags |= SOUND_CACHE_KEPT;
        }
    }
    if (params.iPan != -1)
        AIL_set_sample_pan(channel.pSample, params.iPan);
    channel.iGroup = params.iGroup != -1 ? params.iGroup : SOUND_GROUP_NONE;
    bool fCallback = IsEndCallbackGiven(params.pEndCallback);
    channel.pEndCallback = fCallback ? params.pEndCallback : nullptr;
    channel.uiCallbackData = fCallback ? params.uiCallbackData : 0;
    channel.id = NextSoundId();
    channel.iCacheEntry = iEntry;
    // This second reference keeps the data alive if the entry is flushed while the sample plays.
    channel.data = entry.data;
    channel.uiStartTime = GetTickCount32();
    // With the target equal to the present volume, StepFade has nothing to do until a fade is
    // asked for.
    channel.iFadeTarget = AIL_sample_volume(channel.pSample);
    channel.fKeep = false;
    entry.iPlayCount++;
    AIL_start_sample(channel.pSample);
    return channel.id;
}

namespace
{
// Opens a stream, making room in the sound cache once when the first try
// fails.
template <typename Open> AILStream* OpenStreamWithRoom(const Open& open)
{
    if (AILStream* pStream = open())
        return pStream;
    // One try at freeing memory; the stream is opened again even if no entry could be evicted.
    EvictOneCacheEntry();
    return open();
}

// Shared last step of both stream starters, declared ahead because they come first. It expects the
// open result in the channel's pStream, where null means that the open failed.
SoundId StartOpenedStream(INT32 iChannel, const SoundParams* pParams);

// A library file streams from its own descriptor, bounded by its length so
// that the decoder never reads on into the next file of the library.
SoundId StartLibraryStreamOnChannel(int iDescriptor, UINT32 uiLength, INT32 iChannel,
                                    const SoundParams* pParams)
{
    SoundModule& sound = Sound();
    // The descriptor stays the caller's: it is neither closed nor stored here, whatever the
    // result.
    if (!sound.fStarted || iDescriptor < 0 || !IsValidChannel(iChannel))
        return NO_SOUND;
    sound.channels[iChannel].pStream = OpenStreamWithRoom(
        [&]
        {
            return AIL_open_stream_descriptor(sound.pDriver, iDescriptor, uiLength,
                                              SOUND_STREAM_BUFFER_BYTES);
        });
    return StartOpenedStream(iChannel, pParams);
}
} // namespace

SoundId StartStreamOnChannel(const char* zName, INT32 iChannel, const SoundParams* pParams)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !zName || !IsValidChannel(iChannel))
        return NO_SOUND;
    sound.channels[iChannel].pStream = OpenStreamWithRoom(
        [&] { return AIL_open_stream(sound.pDriver, zName, SOUND_STREAM_BUFFER_BYTES); });
    return StartOpenedStream(iChannel, pParams);
}

namespace
{
SoundId StartOpenedStream(INT32 iChannel, const SoundParams* pParams)
{
    SoundModule& sound = Sound();
    SoundChannel& channel = sound.channels[iChannel];
    if (!channel.pStream)
        return NO_SOUND;
    // The caller's rate wins over the file's own; the variation below then applies to whichever
    // was taken.
    INT32 iRate = pParams && pParams->iRate != -1 ? pParams->iRate
                                                  : AIL_stream_playback_rate(channel.pStream);
    if (pParams && pParams->iRateVariation != -1)
        iRate = VaryRate(iRate, pParams->iRateVariation);
    AIL_set_stream_playback_rate(channel.pStream, iRate);
    AIL_set_stream_volume(channel.pStream, pParams && pParams->iVolume != -1
                                               ? pParams->iVolume
                                               : sound.iDefaultVolume);
    if (pParams && pParams->iLoopCount != -1)
        AIL_set_stream_loop_count(channel.pStream, pParams->iLoopCount);
    if (pParams && pParams->iPan != -1)
        AIL_set_stream_pan(channel.pStream, pParams->iPan);
    AIL_start_stream(channel.pStream);
    channel.id = NextSoundId();
    channel.iGroup = pParams ? pParams->iGroup : -1;
    bool fCallback = pParams && IsEndCallbackGiven(pParams->pEndCallback);
    channel.pEndCallback = fCallback ? pParams->pEndCallback : nullptr;
    channel.uiCallbackData = fCallback ? pParams->uiCallbackData : 0;
    channel.uiStartTime = GetTickCount32();
    channel.iFadeTarget = AIL_stream_volume(channel.pStream);
    return channel.id;
}
} // namespace

// ---- playing -------------------------------------------------------------------

SoundId PlaySoundFile(const char* zPath, const SoundParams* pParams)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !zPath)
        return NO_SOUND;
    if (FileHandle file = FileOpen(zPath, FILE_ACCESS_READ, false))
    {
        UINT32 uiSize = FileGetSize(file);
        FileClose(file);
        // Files at or above the threshold are refused here and are meant for
        // PlayStreamedSoundFile. A path that does not open goes on, because MakeSoundPath may
        // still find it under the other extension.
        if (uiSize >= sound.uiStreamThreshold)
            return NO_SOUND;
    }
    char zCopy[SOUND_PATH_LIMIT];
    if (!MakeSoundPath(zPath, zCopy))
        return NO_SOUND;
    INT32 iEntry = FindOrLoadSoundCacheEntry(zCopy);
    if (iEntry < 0)
        return NO_SOUND;
    return StartSampleOnNewChannel(iEntry, pParams);
}

SoundId PlayStreamedSoundFile(const char* zPath, const SoundParams* pParams)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !zPath)
        return NO_SOUND;
    INT32 iChannel = ClaimFreeSoundChannel();
    if (iChannel < 0)
        return NO_SOUND;
    char zCopy[SOUND_PATH_LIMIT];
    if (!MakeSoundPath(zPath, zCopy))
        return NO_SOUND;
    FileHandle file = FileOpen(zCopy, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (!file)
        return NO_SOUND;
    UINT32 uiLibrary = 0;
    UINT32 uiSlot = 0;
    SplitFileHandle(file, &uiLibrary, &uiSlot);
    // A loose disk file is opened by name through the file callbacks. A file inside a library has
    // no such file of its own, so it needs a descriptor and a length.
    if (uiLibrary == DISK_FILE_LIBRARY_INDEX)
    {
        FileClose(file);
        return StartStreamOnChannel(zCopy, iChannel, pParams);
    }
    UINT32 uiLength = 0;
    int iDescriptor = OpenLibraryFileHandle(file, &uiLength);
    // The handle has served its purpose, as the stream reads through the separate descriptor.
    FileClose(file);
    if (iDescriptor < 0)
        return NO_SOUND;
    SoundId id = StartLibraryStreamOnChannel(iDescriptor, uiLength, iChannel, pParams);
    if (id == NO_SOUND)
    {
        // Until the stream runs, the descriptor belongs to this function; on success the channel
        // takes it over and ReleaseSoundChannel closes it.
        close(iDescriptor);
        return NO_SOUND;
    }
    sound.channels[iChannel].iStreamFile = iDescriptor;
    return id;
}

bool IsSoundPlaying(SoundId id)
{
    if (!Sound().fStarted)
        return false;
    INT32 iChannel = FindChannelOfSound(id);
    return iChannel >= 0 && ChannelPlays(Sound().channels[iChannel]);
}

bool StopSound(SoundId id)
{
    // A sound that has already ended gives false and is not released here; its end callback waits
    // for the channel's clean-up.
    if (!IsSoundPlaying(id))
        return false;
    return ReleaseSoundChannel(FindChannelOfSound(id));
}

bool StopSoundsOfGroup(INT32 iGroup)
{
    return StopChannelsWhere([iGroup](const SoundChannel& c) { return c.iGroup == iGroup; });
}

void KeepSound(SoundId id)
{
    // Marks the sound to survive StopSoundsAndFlushCache. The mark belongs to the channel and goes
    // when it is released; an unknown id is ignored.
    INT32 iChannel = FindChannelOfSound(id);
    if (iChannel >= 0)
        Sound().channels[iChannel].fKeep = true;
}

bool StopKeptSounds()
{
    return StopChannelsWhere([](const SoundChannel& c) { return c.fKeep; });
}

bool IsSoundFilePlaying(const char* zPath)
{
    SoundModule& sound = Sound();
    if (!sound.fStarted || !zPath)
        return false;
    // Streams have no cache entry and are not found. The comparison uses the cached name, so a
    // sound asked for as .WAV but loaded as .MP3 is found under its .MP3 name.
    for (const SoundChannel& channel : sound.channels)
        if ((channel.pSample || channel.p3DSample) && IsEntryLoaded(channel.iCacheEntry) &&
            strcasecmp(sound.cache[channel.iCacheEntry].zName, zPath) == 0 && ChannelPlays(channel))
            return true;
    return false;
}

bool ServiceSounds()
{
    SoundModule& sound = Sound();
    if (!sound.fStarted)
        return true;
    UINT32 uiNow = GetTickCount32();
    for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
    {
        SoundChannel& channel = sound.channels[i];
        // Streams are fed before the playing test, so the test sees their state after this turn's
        // refill.
        if (channel.pStream)
            AIL_service_stream(channel.pStream, 0);
        if (!ChannelHoldsSound(channel))
            continue;
        // This is where sounds that ended by themselves get their end callback, unless a search
        // for a free channel came first. A fade moves at most one volume step per call, so rare
        // calls stretch it.
        if (!IsSoundPlaying(channel.id))
            ReleaseSoundChannel(i);
        else
            StepFade(i, uiNow);
    }
    return true;
}

// ---- volumes and positions -------------------------------------------------

void SetDefaultSoundVolume(UINT32 uiVolume)
{
    // Compared while still unsigned, so a huge value becomes 127 and not a negative number. Sounds
    // already playing keep their volume.
    Sound().iDefaultVolume = uiVolume > 126 ? 127 : static_cast<INT32>(uiVolume);
}

bool SetSoundVolume(SoundId id, INT32 iVolume)
{
    if (!Sound().fStarted)
        return false;
    INT32 iChannel = FindChannelOfSound(id);
    if (iChannel < 0)
        return false;
    SoundChannel& channel = Sound().channels[iChannel];
    // Moving the target along ends a running fade; otherwise StepFade would pull the volume back
    // towards the old target.
    channel.iFadeTarget = ClampVolume(iVolume);
    SetChannelVolume(channel, ClampVolume(iVolume));
    return true;
}

INT32 GetSoundVolume(SoundId id)
{
    if (!Sound().fStarted)
        return -1;
    INT32 iChannel = FindChannelOfSound(id);
    return iChannel < 0 ? -1 : ChannelVolume(Sound().channels[iChannel]);
}

bool FadeSoundVolume(SoundId id, INT32 iTarget, UINT32 uiDuration, bool fStopAtEnd)
{
    if (!Sound().fStarted)
        return false;
    iTarget = ClampVolume(iTarget);
    INT32 iChannel = FindChannelOfSound(id);
    if (iChannel < 0)
        return false;
    SoundChannel& channel = Sound().channels[iChannel];
    INT32 iVolume = ChannelVolume(channel);
    UINT32 uiDifference = static_cast<UINT32>(std::abs(iTarget - iVolume));
    // Already at the target: no fade is set up, and a wish to stop at the end is not carried out
    // either.
    if (uiDifference == 0)
        return false;
    channel.iFadeTarget = iTarget;
    channel.fStopAtFadeEnd = fStopAtEnd;
    // Time per single volume step: from 100 to 20 in 2000 ms is 80 steps of 25 ms. A duration
    // shorter than the number of steps gives 0, which means one step per ServiceSounds call.
    channel.uiFadeInterval = uiDuration / uiDifference;
    channel.uiLastFadeStep = GetTickCount32();
    return true;
}

UINT32 GetSoundElapsedTime(SoundId id)
{
    if (!Sound().fStarted)
        return 0;
    INT32 iChannel = FindChannelOfSound(id);
    // Clock time since the start, not a position in the file, so it goes on growing through loops.
    // The unsigned difference survives a wrap of the clock.
    return iChannel < 0 ? 0 : GetTickCount32() - Sound().channels[iChannel].uiStartTime;
}

bool GetSoundMsPosition(SoundId id, INT32* piTotal, INT32* piCurrent)
{
    // Both results are written even on failure, then as 0, and either pointer may be null. A 3D
    // sample reports no position and gives false.
    INT32 iTotal = 0;
    INT32 iCurrent = 0;
    bool fResult = false;
    INT32 iChannel = Sound().fStarted ? FindChannelOfSound(id) : -1;
    if (iChannel >= 0)
    {
        const SoundChannel& channel = Sound().channels[iChannel];
        if (channel.pSample)
        {
            AIL_sample_ms_position(channel.pSample, &iTotal, &iCurrent);
            fResult = true;
        }
        else if (channel.pStream)
        {
            AIL_stream_ms_position(channel.pStream, &iTotal, &iCurrent);
            fResult = true;
        }
    }
    if (piTotal)
        *piTotal = iTotal;
    if (piCurrent)
        *piCurrent = iCurrent;
    return fResult;
}

bool SetSoundStreamThreshold(UINT32 uiBytes)
{
    // Zero brings the default back, as a threshold of 0 would make PlaySoundFile refuse every file
    // it can open.
    Sound().uiStreamThreshold = uiBytes ? uiBytes : SOUND_DEFAULT_STREAM_THRESHOLD;
    return true;
}

AILDriver* GetDigitalSoundDriver()
{
    return Sound().fStarted ? Sound().pDriver : nullptr;
}

// ---- state -------------------------------------------------------------------

bool IsSoundStarted()
{
    return Sound().fStarted;
}

const SoundChannel* GetSoundChannel(INT32 iChannel)
{
    // Points into the live table: the contents change as sounds start and end, so the pointer
    // should not be taken as a snapshot.
    return IsValidChannel(iChannel) ? &Sound().channels[iChannel] : nullptr;
}

const SoundCacheEntry* GetSoundCacheEntry(INT32 iEntry)
{
    // A valid index may still name an empty slot; the loaded flag tells.
    return IsValidEntry(iEntry) ? &Sound().cache[iEntry] : nullptr;
}

UINT32 GetSoundCachedBytes()
{
    return Sound().uiCachedBytes;
}

INT32 FindSoundCacheEntry(const char* zPath)
{
    // Matches loaded entries without regard to case, but does not swap extensions; callers pass
    // the path MakeSoundPath settled on.
    return zPath ? FindCacheEntryByName(zPath) : -1;
}
