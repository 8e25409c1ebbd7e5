/*
 * Plays samples, streams and 3D samples through one exchangeable output, the backend. Every handle
 * wraps an AudioVoice: calls change the voice's fields first and then tell the backend to act on
 * them. Shared state sits in one Library object and a few globals. AIL_startup picks the backend,
 * the digital driver opens its device, a 3D provider needs that driver, and 3D samples and
 * listeners need the open provider. AIL_shutdown destroys the handles while the backend still
 * exists and lets go of the backend last.
 */
#include "audio/Ail.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "audio/AudioBackend.h"

// Carries no state. Its address is the proof of an open driver, compared with the library's
// pDriver.
struct AILDriver
{
    int iUnused = 0;
};

// This and the two handle types below must each name their member "voice": the handle templates
// and DestroyAll reach it by that name.
struct AILSample
{
    AudioVoice voice;
};

struct AILStream
{
    AudioVoice voice;
};

struct AIL3DSample
{
    AudioVoice voice;
};

// Holds no position, since a listener's position is passed straight on to the backend.
struct AILListener
{
    AILProvider provider = 0;
};

namespace
{
// A fed stream keeps at most this much sound its output has not read.
constexpr size_t kFeedKeptSeconds = 8;

struct Library
{
    bool fStarted = false;
    // Borrowed from the caller of AIL_install_backend and not deleted here. It survives a
    // shutdown, so the next startup uses it again.
    AudioBackend* pInstalled = nullptr;
    bool fInstalledFailsOver = false;
    // Holds a backend the library made itself; empty while an installed one is in use.
    std::unique_ptr<AudioBackend> owned;
    // The backend in use, either pInstalled or the one in owned. Null before startup and after
    // shutdown.
    AudioBackend* pBackend = nullptr;
    bool fAutomatic = false; // OpenAL chosen by the library; may fail over
    AILDriver* pDriver = nullptr;
    // Provider numbers start at 1, so 0 can mean that none is open.
    AILProvider openProvider = 0;
    // AIL_enumerate_3D_providers hands out pointers into these strings, so they must stay in place
    // between its calls.
    std::vector<std::string> providerNames;
    // The sets of live handles. Release and close calls look a pointer up here before touching it,
    // and shutdown frees whatever is left.
    std::set<AILSample*> samples;
    std::set<AILStream*> streams;
    std::set<AIL3DSample*> samples3D;
    std::set<AILListener*> listeners;
};

Library& Lib()
{
    // Built on first use, so it is ready whichever call comes first.
    static Library library;
    return library;
}

AILTimeSource gTimeSource = nullptr;
// Set by some failures only and not cleared by a later success, so it means something only right
// after a call has failed.
std::string gLastError;
AILLogSink gLogSink = nullptr;
AILFileCallbacks gFileCallbacks = {};
bool gfHaveFileCallbacks = false;

void Log(const std::string& line)
{
    if (gLogSink)
        gLogSink(line.c_str());
}

// Also used for pan, which has the same range of 0 to 127.
int32_t ClampVolume(int32_t iVolume)
{
    return std::clamp(iVolume, 0, 127);
}

// ---- voices --------------------------------------------------------------

void ResetVoiceSettings(AudioVoice& voice)
{
    // Copies the file's rate, so callers must set iFileRate first. Position, velocity, orientation
    // and distances are left as they are.
    voice.iRate = voice.iFileRate;
    voice.iVolume = 127;
    voice.iPan = 64;
    voice.iLoopCount = 1;
    voice.fStarted = false;
    voice.fStopped = false;
}

bool CreateBackendVoice(AudioVoice& voice, AudioVoiceKind kind)
{
    // Set before the backend is asked, so that it finds the kind in the voice it is given.
    voice.kind = kind;
    Library& lib = Lib();
    return lib.pBackend && lib.pBackend->CreateVoice(voice);
}

void DestroyBackendVoice(AudioVoice& voice)
{
    Library& lib = Lib();
    if (!lib.pBackend)
        return;
    // A voice that ran to its end still counts as started, so it is stopped here too before it is
    // destroyed.
    if (voice.fStarted && !voice.fStopped)
        lib.pBackend->StopVoice(voice);
    lib.pBackend->DestroyVoice(voice);
}

void StartVoice(AudioVoice& voice)
{
    // Without data or a backend the call has no effect, and the voice keeps its earlier state.
    if (!voice.HasData() || !Lib().pBackend)
        return;
    voice.fStarted = true;
    voice.fStopped = false;
    Lib().pBackend->StartVoice(voice);
}

void StopVoice(AudioVoice& voice)
{
    // A second stop does nothing. The flag is kept so that VoiceStatus can tell a stopped voice
    // from one that finished.
    if (!voice.fStarted || voice.fStopped)
        return;
    voice.fStopped = true;
    Lib().pBackend->StopVoice(voice);
}

void UpdateVoice(AudioVoice& voice)
{
    if (Lib().pBackend)
        Lib().pBackend->UpdateVoice(voice);
}

// Never started gives DONE, an explicit stop gives STOPPED, and for the rest the backend decides
// between PLAYING and DONE.
int32_t VoiceStatus(AudioVoice& voice)
{
    if (!voice.fStarted)
        return AIL_STATUS_DONE;
    if (voice.fStopped)
        return AIL_STATUS_STOPPED;
    // No check for a backend is needed: fStarted is set only when there is one, and shutdown
    // deletes the handles before it drops the backend.
    return Lib().pBackend->IsVoiceRunning(voice) ? AIL_STATUS_PLAYING : AIL_STATUS_DONE;
}

// Gives the length at the file's own rate, so a changed playback rate does not alter it. 88200
// stereo samples at 44100 are 44100 frames, which is 1000 ms. Either result pointer may be null.
void VoiceMsPosition(AudioVoice& voice, int32_t* piTotal, int32_t* piCurrent)
{
    int32_t iTotal = 0;
    int32_t iCurrent = 0;
    if (voice.iFileRate > 0 && voice.HasData())
    {
        // A stream's sound is not loaded into pcm here, so its length comes from the frame count
        // stored at opening.
        uint64_t uiFrames = voice.kind == AudioVoiceKind::Stream
                                ? voice.uiFrames
                                : voice.pcm.size() / std::max(voice.iChannels, 1);
        iTotal = static_cast<int32_t>(uiFrames * 1000 / static_cast<uint64_t>(voice.iFileRate));
        if (voice.fStarted)
            iCurrent = static_cast<int32_t>(Lib().pBackend->VoicePositionMs(voice));
    }
    if (piTotal)
        *piTotal = iTotal;
    if (piCurrent)
        *piCurrent = iCurrent;
}

void ZeroMsPosition(int32_t* piTotal, int32_t* piCurrent)
{
    if (piTotal)
        *piTotal = 0;
    if (piCurrent)
        *piCurrent = 0;
}

// Mono for 3D placement: the channels are averaged.
std::vector<int16_t> DownmixToMono(const std::vector<int16_t>& samples, int iChannels)
{
    if (iChannels <= 1)
        return samples;
    // The whole-number division drops an incomplete last frame.
    std::vector<int16_t> mono(samples.size() / iChannels);
    for (size_t i = 0; i < mono.size(); ++i)
    {
        int32_t iSum = 0;
        for (int c = 0; c < iChannels; ++c)
            iSum += samples[i * iChannels + c];
        // Samples 100 and 200 give 150. The average of 16-bit values fits 16 bits again, and the
        // sum is held in 32.
        mono[i] = static_cast<int16_t>(iSum / iChannels);
    }
    return mono;
}

// Decodes into a local first, so data that cannot be decoded leaves the voice, its old sound and
// its settings untouched.
bool LoadVoiceImage(AudioVoice& voice, const void* pData, uint32_t uiSize, bool fMono)
{
    DecodedSound sound;
    if (!DecodeSoundImage(pData, uiSize, &sound))
        return false;
    // The output takes mono and stereo; anything wider is folded to mono.
    if (fMono || sound.iChannels > 2)
    {
        sound.samples = DownmixToMono(sound.samples, sound.iChannels);
        sound.iChannels = 1;
    }
    // The voice must be stopped before pcm is replaced, as the output may still be playing the old
    // samples.
    StopVoice(voice);
    voice.iChannels = sound.iChannels;
    voice.iFileRate = sound.iRate;
    voice.pcm = std::move(sound.samples);
    voice.uiFrames = voice.pcm.size() / voice.iChannels;
    // Goes up with each change of data, here and in AIL_init_sample, so that a remembered older
    // value shows the samples are new.
    voice.uiDataVersion++;
    // Must follow the new iFileRate. Rate, volume, pan and loop count set before loading are lost,
    // so callers set them afterwards.
    ResetVoiceSettings(voice);
    return true;
}

// Twelve bytes cover "RIFF", a four-byte size that is not checked, and "WAVE" at offset 8.
bool IsWaveImage(const void* pData, uint32_t uiSize)
{
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    return pData && uiSize >= 12 && std::memcmp(pBytes, "RIFF", 4) == 0 &&
           std::memcmp(pBytes + 8, "WAVE", 4) == 0;
}

// ---- stream sources --------------------------------------------------------

// Keeps its own copy of the callbacks: they may change while it is open.
class CallbackByteSource : public ByteSource
{
  public:
    CallbackByteSource(const AILFileCallbacks& callbacks, void* pFile)
        : m_callbacks(callbacks), m_pFile(pFile)
    {
    }
    // The source owns the opened file and closes it when it is destroyed.
    ~CallbackByteSource() override { m_callbacks.pClose(m_pFile); }
    int64_t Size() override { return m_callbacks.pSize(m_pFile); }
    int64_t Read(void* pBuffer, int64_t iCount) override
    {
        // A negative result counts as nothing read. The position moves by the bytes delivered, not
        // by those asked for.
        int64_t iRead = m_callbacks.pRead(m_pFile, pBuffer, iCount);
        if (iRead > 0)
            m_iPosition += iRead;
        return iRead > 0 ? iRead : 0;
    }
    bool Seek(int64_t iOffset) override
    {
        // A failed seek leaves the recorded position as it was.
        if (!m_callbacks.pSeek(m_pFile, iOffset))
            return false;
        m_iPosition = iOffset;
        return true;
    }
    // The callbacks offer no call for the position, so it is tracked in Read and Seek.
    int64_t Tell() override { return m_iPosition; }

  private:
    AILFileCallbacks m_callbacks;
    void* m_pFile;
    int64_t m_iPosition = 0;
};

// "\\\\123": an open host file descriptor.
bool ParseDescriptorName(const char* zName, int* piDescriptor)
{
    // The literal stands for four backslashes. A name with nothing after them is not a descriptor.
    if (std::strncmp(zName, "\\\\\\\\", 4) != 0 || zName[4] == '\0')
        return false;
    int iValue = 0;
    for (const char* p = zName + 4; *p; ++p)
    {
        // The limit is tested before the multiplication: 100000000 may still take one more digit
        // and gives at most 1000000009, which fits an int. On failure *piDescriptor is not
        // written.
        if (*p < '0' || *p > '9' || iValue > 100000000)
            return false;
        iValue = iValue * 10 + (*p - '0');
    }
    *piDescriptor = iValue;
    return true;
}

// A descriptor name comes first, then the file callbacks, then the host's files. With callbacks
// installed, a name they cannot open is not tried on the host.
std::unique_ptr<ByteSource> OpenStreamSource(const char* zName)
{
    int iDescriptor = 0;
    if (ParseDescriptorName(zName, &iDescriptor))
        return MakeDescriptorByteSource(iDescriptor);
    if (gfHaveFileCallbacks)
    {
        void* pFile = gFileCallbacks.pOpen(zName);
        if (!pFile)
            return nullptr;
        return std::make_unique<CallbackByteSource>(gFileCallbacks, pFile);
    }
    return MakeHostFileByteSource(zName);
}

// Provider 1 is the first name. Zero or a number past the list gives an empty string.
std::string ProviderName(AILProvider provider)
{
    const Library& lib = Lib();
    if (provider == 0 || provider > lib.providerNames.size())
        return {};
    return lib.providerNames[provider - 1];
}

// The set is cleared only after the loop, as erasing inside it would break the iteration. Pointers
// that callers still hold are dead afterwards.
template <typename Handle> void DestroyAll(std::set<Handle*>& handles)
{
    for (Handle* pHandle : handles)
    {
        DestroyBackendVoice(pHandle->voice);
        delete pHandle;
    }
    handles.clear();
}

// The settings samples, streams and 3D samples share. A null handle, or a
// rate or loop count out of range, leaves everything as it is.
template <typename Handle> void SetHandleRate(Handle* pHandle, int32_t iRate)
{
    if (!pHandle || iRate <= 0)
        return;
    pHandle->voice.iRate = iRate;
    UpdateVoice(pHandle->voice);
}

template <typename Handle> void SetHandleVolume(Handle* pHandle, int32_t iVolume)
{
    if (!pHandle)
        return;
    // Out-of-range values are clamped rather than refused: 200 is stored as 127 and -5 as 0.
    pHandle->voice.iVolume = ClampVolume(iVolume);
    UpdateVoice(pHandle->voice);
}

template <typename Handle> void SetHandlePan(Handle* pHandle, int32_t iPan)
{
    if (!pHandle)
        return;
    pHandle->voice.iPan = ClampVolume(iPan);
    UpdateVoice(pHandle->voice);
}

template <typename Handle> void SetHandleLoopCount(Handle* pHandle, int32_t iCount)
{
    // Only stored. Unlike rate, volume and pan, no update is sent to the backend.
    if (pHandle && iCount >= 0)
        pHandle->voice.iLoopCount = iCount;
}
} // namespace

// ---- hooks -------------------------------------------------------------

void AIL_set_time_source(AILTimeSource source)
{
    gTimeSource = source;
}

uint32_t AIL_ms_count()
{
    // An installed time source replaces the clock entirely.
    if (gTimeSource)
        return gTimeSource();
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps after about 49.7 days. Unsigned subtraction of two readings
    // still gives the right interval across one wrap.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void AIL_set_log_sink(AILLogSink sink)
{
    gLogSink = sink;
}

void AIL_set_file_callbacks(const AILFileCallbacks* pCallbacks)
{
    // All five callbacks or none: a set with one missing counts as no set, and null goes back to
    // host files. Streams already open keep their own copy.
    gfHaveFileCallbacks = pCallbacks && pCallbacks->pOpen && pCallbacks->pClose &&
                          pCallbacks->pSize && pCallbacks->pRead && pCallbacks->pSeek;
    gFileCallbacks = gfHaveFileCallbacks ? *pCallbacks : AILFileCallbacks{};
}

// Takes effect at the next AIL_startup; a backend already running is not exchanged. The caller
// keeps ownership and must keep it alive while it is in use.
void AIL_install_backend(AudioBackend* pBackend, bool fFailOver)
{
    Lib().pInstalled = pBackend;
    Lib().fInstalledFailsOver = fFailOver;
}

AudioBackend* AIL_current_backend()
{
    return Lib().pBackend;
}

// ---- the library and the driver ---------------------------------------

const char* AIL_last_error()
{
    return gLastError.c_str();
}

int32_t AIL_startup()
{
    Library& lib = Lib();
    // A repeated startup succeeds and changes nothing, so one AIL_shutdown ends the library
    // however often it was started.
    if (lib.fStarted)
        return 1;
    if (lib.pInstalled)
    {
        lib.pBackend = lib.pInstalled;
        // An installed backend gives way to the silent one only when its installer allowed it.
        lib.fAutomatic = lib.fInstalledFailsOver;
    }
    else
    {
        lib.owned = MakeOpenALAudioBackend();
        lib.pBackend = lib.owned.get();
        lib.fAutomatic = true;
    }
    lib.fStarted = true;
    return 1;
}

void AIL_shutdown()
{
    Library& lib = Lib();
    if (!lib.fStarted)
        return;
    // Voices go first, since destroying them needs the backend, then the provider, then the
    // device.
    DestroyAll(lib.samples);
    DestroyAll(lib.streams);
    DestroyAll(lib.samples3D);
    for (AILListener* pListener : lib.listeners)
        delete pListener;
    lib.listeners.clear();
    if (lib.openProvider)
        AIL_close_3D_provider(lib.openProvider);
    if (lib.pDriver)
        AIL_close_digital_driver(lib.pDriver);
    lib.providerNames.clear();
    // Cleared before the owned backend is deleted, so it does not point at a dead object. An
    // installed backend is merely let go.
    lib.pBackend = nullptr;
    lib.owned.reset();
    lib.fStarted = false;
}

// Returns 0 in every case, not the earlier value. Before startup the preference is dropped.
int32_t AIL_set_preference(uint32_t uiNumber, int32_t iValue)
{
    if (Lib().pBackend)
        Lib().pBackend->SetPreference(uiNumber, iValue);
    return 0;
}

AILDriver* AIL_open_digital_driver(uint32_t uiRate, int32_t iBits, int32_t iChannels, uint32_t)
{
    Library& lib = Lib();
    // One driver at a time: a second open gives null until the first is closed.
    if (!lib.fStarted || lib.pDriver)
        return nullptr;
    if (!lib.pBackend->OpenDevice(uiRate, iBits, iChannels))
    {
        if (!lib.fAutomatic)
            return nullptr;
        // No usable device: the program runs on, silently.
        Log(std::string("AIL_open_digital_driver: WARNING - no audio device opened with ") +
            lib.pBackend->Name() + ", sound plays silently");
        // The assignment deletes a failed backend the library owned, so pBackend must be set again
        // on the next line.
        lib.owned = MakeNullAudioBackend();
        lib.pBackend = lib.owned.get();
        // The silent output is the last resort and stays in place until the next startup.
        lib.fAutomatic = false;
        lib.pBackend->OpenDevice(uiRate, iBits, iChannels);
    }
    lib.pDriver = new AILDriver();
    return lib.pDriver;
}

void AIL_close_digital_driver(AILDriver* pDriver)
{
    Library& lib = Lib();
    // A null pointer, or one that is not the open driver, is ignored.
    if (!pDriver || pDriver != lib.pDriver)
        return;
    lib.pBackend->CloseDevice();
    delete lib.pDriver;
    lib.pDriver = nullptr;
}

// Rate and format are reported as 0 even for an open driver; only the text describes the output.
// zText needs room for AIL_DESCRIPTION_SIZE bytes.
void AIL_digital_configuration(AILDriver* pDriver, int32_t* piRate, int32_t* piFormat, char* zText)
{
    if (piRate)
        *piRate = 0;
    if (piFormat)
        *piFormat = 0;
    if (!zText)
        return;
    zText[0] = '\0';
    if (!pDriver || pDriver != Lib().pDriver)
        return;
    std::string description = Lib().pBackend->Describe();
    std::strncpy(zText, description.c_str(), AIL_DESCRIPTION_SIZE - 1);
    // strncpy adds no terminator when the description fills the buffer.
    zText[AIL_DESCRIPTION_SIZE - 1] = '\0';
}

int32_t AIL_quick_startup(int32_t iUseDigital, int32_t, uint32_t uiRate, int32_t iBits,
                          int32_t iChannels)
{
    if (!AIL_startup())
        return 0;
    // An open driver counts as success, whatever rate and format were asked for.
    if (!iUseDigital || Lib().pDriver)
        return 1;
    // Rate 0 asks for the default format, which also replaces the bits and channels passed in.
    if (uiRate == 0)
    {
        uiRate = 44100;
        iBits = 16;
        iChannels = 2;
    }
    return AIL_open_digital_driver(uiRate, iBits, iChannels, 0) ? 1 : 0;
}

void* AIL_mem_alloc_lock(uint32_t uiSize)
{
    // malloc(0) may return null, which a caller would take for a lack of memory, so at least one
    // byte is asked for.
    return std::malloc(uiSize ? uiSize : 1);
}

void AIL_mem_free_lock(void* pMemory)
{
    std::free(pMemory);
}

// ---- samples -------------------------------------------------------------

AILSample* AIL_allocate_sample_handle(AILDriver* pDriver)
{
    Library& lib = Lib();
    // Samples belong to the open driver; a closed or foreign one gives null without setting an
    // error text.
    if (!pDriver || pDriver != lib.pDriver)
        return nullptr;
    auto* pSample = new AILSample();
    if (!CreateBackendVoice(pSample->voice, AudioVoiceKind::Sample))
    {
        gLastError = "no voice is free on the output";
        delete pSample;
        return nullptr;
    }
    lib.samples.insert(pSample);
    return pSample;
}

void AIL_init_sample(AILSample* pSample)
{
    if (!pSample)
        return;
    // Stopped before the samples are cleared, for the same reason as in LoadVoiceImage. With
    // iFileRate at 0 the reset sets the playback rate to 0 as well.
    StopVoice(pSample->voice);
    pSample->voice.pcm.clear();
    pSample->voice.iChannels = 0;
    pSample->voice.iFileRate = 0;
    pSample->voice.uiFrames = 0;
    pSample->voice.uiDataVersion++;
    ResetVoiceSettings(pSample->voice);
}

void AIL_release_sample_handle(AILSample* pSample)
{
    // The lookup compares the pointer without reading through it, so a handle that shutdown has
    // already deleted is ignored.
    if (!pSample || !Lib().samples.erase(pSample))
        return;
    DestroyBackendVoice(pSample->voice);
    delete pSample;
}

int32_t AIL_set_named_sample_file(AILSample* pSample, const char*, const void* pData,
                                  uint32_t uiSize, int32_t)
{
    if (!pSample)
        return 0;
    // Stereo stays stereo here, while 3D samples are folded to mono. The file name and the last
    // argument are not used.
    return LoadVoiceImage(pSample->voice, pData, uiSize, false) ? 1 : 0;
}

int32_t AIL_sample_playback_rate(AILSample* pSample)
{
    return pSample ? pSample->voice.iRate : 0;
}

void AIL_set_sample_playback_rate(AILSample* pSample, int32_t iRate)
{
    SetHandleRate(pSample, iRate);
}

int32_t AIL_sample_volume(AILSample* pSample)
{
    return pSample ? pSample->voice.iVolume : 0;
}

void AIL_set_sample_volume(AILSample* pSample, int32_t iVolume)
{
    SetHandleVolume(pSample, iVolume);
}

void AIL_set_sample_loop_count(AILSample* pSample, int32_t iCount)
{
    SetHandleLoopCount(pSample, iCount);
}

void AIL_set_sample_pan(AILSample* pSample, int32_t iPan)
{
    SetHandlePan(pSample, iPan);
}

void AIL_start_sample(AILSample* pSample)
{
    if (pSample)
        StartVoice(pSample->voice);
}

void AIL_stop_sample(AILSample* pSample)
{
    if (pSample)
        StopVoice(pSample->voice);
}

int32_t AIL_sample_status(AILSample* pSample)
{
    return pSample ? VoiceStatus(pSample->voice) : AIL_STATUS_DONE;
}

void AIL_sample_ms_position(AILSample* pSample, int32_t* piTotal, int32_t* piCurrent)
{
    if (pSample)
        VoiceMsPosition(pSample->voice, piTotal, piCurrent);
    else
        ZeroMsPosition(piTotal, piCurrent);
}

// ---- streams -------------------------------------------------------------

namespace
{
// Shared by both ways of opening a decoded stream. Takes over the source and hands it to the
// decoder, which the voice then owns.
AILStream* OpenStreamFromSource(std::unique_ptr<ByteSource> source, int32_t iBufferBytes)
{
    Library& lib = Lib();
    auto decoder = SoundDecoder::Open(std::move(source));
    if (!decoder)
        return nullptr;
    auto* pStream = new AILStream();
    AudioVoice& voice = pStream->voice;
    voice.iChannels = decoder->Channels();
    voice.iFileRate = decoder->Rate();
    voice.uiFrames = static_cast<uint64_t>(decoder->Frames());
    voice.iBufferBytes = iBufferBytes > 0 ? iBufferBytes : 65536;
    // Moved only after channels, rate and frames were read, because decoder is empty from here on.
    voice.decoder = std::move(decoder);
    ResetVoiceSettings(voice);
    // Streams wider than stereo are refused, not folded as samples are. The test comes first, so
    // no backend voice exists yet that would need destroying.
    if (voice.iChannels > 2 || !CreateBackendVoice(voice, AudioVoiceKind::Stream))
    {
        delete pStream;
        return nullptr;
    }
    lib.streams.insert(pStream);
    return pStream;
}
} // namespace

AILStream* AIL_open_stream(AILDriver* pDriver, const char* zName, int32_t iBufferBytes)
{
    if (!pDriver || pDriver != Lib().pDriver || !zName)
        return nullptr;
    return OpenStreamFromSource(OpenStreamSource(zName), iBufferBytes);
}

AILStream* AIL_open_stream_descriptor(AILDriver* pDriver, int iDescriptor, int64_t iLength,
                                      int32_t iBufferBytes)
{
    if (!pDriver || pDriver != Lib().pDriver || iDescriptor < 0 || iLength < 0)
        return nullptr;
    return OpenStreamFromSource(MakeDescriptorByteSource(iDescriptor, iLength), iBufferBytes);
}

AILStream* AIL_open_feed_stream(AILDriver* pDriver, int32_t iRate, int32_t iChannels,
                                int32_t iBufferBytes)
{
    // A feed has no header to read a format from, so the caller states it: a positive rate and one
    // or two channels.
    if (!pDriver || pDriver != Lib().pDriver || iRate <= 0 || iChannels < 1 || iChannels > 2)
        return nullptr;
    auto* pStream = new AILStream();
    AudioVoice& voice = pStream->voice;
    voice.iChannels = iChannels;
    voice.iFileRate = iRate;
    voice.iBufferBytes = iBufferBytes > 0 ? iBufferBytes : 65536;
    // The feed's limit follows from the rate: 44100 frames a second for 8 seconds make 352800.
    // Widened to size_t before multiplying, so that a high rate does not overflow 32 bits.
    voice.feed =
        std::make_unique<SoundFeed>(iChannels, static_cast<size_t>(iRate) * kFeedKeptSeconds);
    ResetVoiceSettings(voice);
    if (!CreateBackendVoice(voice, AudioVoiceKind::Stream))
    {
        delete pStream;
        return nullptr;
    }
    Lib().streams.insert(pStream);
    return pStream;
}

uint32_t AIL_feed_stream(AILStream* pStream, const int16_t* pFrames, uint32_t uiFrames)
{
    // Returns 0 when nothing was taken, also after AIL_end_feed_stream, which closes the feed to
    // more sound. Otherwise the count passed in is returned, not one reported by Push.
    if (!pStream || !pStream->voice.feed || pStream->voice.feed->Ended() || !pFrames)
        return 0;
    pStream->voice.feed->Push(pFrames, uiFrames);
    return uiFrames;
}

void AIL_end_feed_stream(AILStream* pStream)
{
    if (pStream && pStream->voice.feed)
        pStream->voice.feed->End();
}

uint32_t AIL_feed_stream_queued(AILStream* pStream)
{
    if (!pStream || !pStream->voice.feed)
        return 0;
    return static_cast<uint32_t>(pStream->voice.feed->QueuedFrames());
}

void AIL_close_stream(AILStream* pStream)
{
    // Erasing doubles as the test for a live stream, so a second close does nothing.
    if (!pStream || !Lib().streams.erase(pStream))
        return;
    DestroyBackendVoice(pStream->voice);
    delete pStream;
}

int32_t AIL_stream_playback_rate(AILStream* pStream)
{
    return pStream ? pStream->voice.iRate : 0;
}

void AIL_set_stream_playback_rate(AILStream* pStream, int32_t iRate)
{
    SetHandleRate(pStream, iRate);
}

int32_t AIL_stream_volume(AILStream* pStream)
{
    return pStream ? pStream->voice.iVolume : 0;
}

void AIL_set_stream_volume(AILStream* pStream, int32_t iVolume)
{
    SetHandleVolume(pStream, iVolume);
}

void AIL_set_stream_loop_count(AILStream* pStream, int32_t iCount)
{
    SetHandleLoopCount(pStream, iCount);
}

void AIL_set_stream_pan(AILStream* pStream, int32_t iPan)
{
    SetHandlePan(pStream, iPan);
}

void AIL_start_stream(AILStream* pStream)
{
    if (pStream)
        StartVoice(pStream->voice);
}

int32_t AIL_stream_status(AILStream* pStream)
{
    return pStream ? VoiceStatus(pStream->voice) : AIL_STATUS_DONE;
}

void AIL_service_stream(AILStream* pStream, int32_t)
{
    // Only a started and not stopped stream is serviced, and fStarted also ensures that there is a
    // backend to call.
    if (pStream && pStream->voice.fStarted && !pStream->voice.fStopped)
        Lib().pBackend->ServiceVoice(pStream->voice);
}

void AIL_stream_ms_position(AILStream* pStream, int32_t* piTotal, int32_t* piCurrent)
{
    if (pStream)
        VoiceMsPosition(pStream->voice, piTotal, piCurrent);
    else
        ZeroMsPosition(piTotal, piCurrent);
}

// ---- 3D providers and the listener -------------------------------------

int32_t AIL_enumerate_3D_providers(AILProviderIterator* pState, AILProvider* pProvider,
                                   const char** pzName)
{
    // The caller sets *pState to 0 and calls until 0 comes back. With two names the calls give
    // providers 1 and 2, and the third returns 0 with *pState left at 2.
    Library& lib = Lib();
    if (!pState || !lib.fStarted)
        return 0;
    // Starting over asks the backend again. Name pointers from an earlier round are no longer
    // valid then.
    if (*pState == 0)
        lib.providerNames = lib.pBackend->ProviderNames();
    if (*pState < 0 || static_cast<size_t>(*pState) >= lib.providerNames.size())
        return 0;
    int32_t iIndex = (*pState)++;
    if (pProvider)
        *pProvider = static_cast<AILProvider>(iIndex + 1);
    if (pzName)
        *pzName = lib.providerNames[iIndex].c_str();
    return 1;
}

int32_t AIL_open_3D_provider(AILProvider provider)
{
    Library& lib = Lib();
    std::string name = ProviderName(provider);
    // Returns 0 on success and 1 on failure, the reverse of most calls here. The names come from
    // the enumeration, so that must have run first, and an open provider must be closed before
    // another is opened.
    if (!lib.pDriver || name.empty() || lib.openProvider)
        return 1;
    if (!lib.pBackend->OpenProvider(name))
        return 1;
    lib.openProvider = provider;
    return 0;
}

void AIL_close_3D_provider(AILProvider provider)
{
    Library& lib = Lib();
    if (provider == 0 || provider != lib.openProvider)
        return;
    // 3D samples end with their provider, while it is still open; handles the caller still holds
    // must not be used again.
    DestroyAll(lib.samples3D);
    lib.pBackend->CloseProvider();
    lib.openProvider = 0;
}

void AIL_set_3D_provider_preference(AILProvider provider, const char* zName, const void*)
{
    static const char zPrefix[] = "EAX_ENVIRONMENT_";
    Library& lib = Lib();
    if (provider == 0 || provider != lib.openProvider || !zName)
        return;
    // Other preferences are ignored, as is the value argument: the setting is in the name itself.
    // "EAX_ENVIRONMENT_CAVE" passes "CAVE" on. sizeof counts the terminator, hence the - 1.
    if (std::strncmp(zName, zPrefix, sizeof(zPrefix) - 1) != 0)
        return;
    lib.pBackend->SetEnvironment(zName + sizeof(zPrefix) - 1);
}

AILListener* AIL_open_3D_listener(AILProvider provider)
{
    Library& lib = Lib();
    // Several listeners may be open together, but the backend keeps no track of which one is
    // meant, so the latest position set applies.
    if (provider == 0 || provider != lib.openProvider)
        return nullptr;
    auto* pListener = new AILListener();
    pListener->provider = provider;
    lib.listeners.insert(pListener);
    return pListener;
}

void AIL_close_3D_listener(AILListener* pListener)
{
    if (pListener && Lib().listeners.erase(pListener))
        delete pListener;
}

void AIL_set_3D_position(AILListener* pListener, float fX, float fY, float fZ)
{
    // Looked up in the set first, so a closed listener has no effect.
    if (pListener && Lib().listeners.count(pListener))
        Lib().pBackend->SetListenerPosition(fX, fY, fZ);
}

// ---- 3D samples ------------------------------------------------------------

AIL3DSample* AIL_allocate_3D_sample_handle(AILProvider provider)
{
    Library& lib = Lib();
    if (provider == 0 || provider != lib.openProvider)
    {
        gLastError = "the 3D provider is not open";
        return nullptr;
    }
    auto* pSample = new AIL3DSample();
    if (!CreateBackendVoice(pSample->voice, AudioVoiceKind::Sample3D))
    {
        gLastError = "no voice is free on the output";
        delete pSample;
        return nullptr;
    }
    lib.samples3D.insert(pSample);
    return pSample;
}

void AIL_release_3D_sample_handle(AIL3DSample* pSample)
{
    if (!pSample || !Lib().samples3D.erase(pSample))
        return;
    DestroyBackendVoice(pSample->voice);
    delete pSample;
}

int32_t AIL_set_3D_sample_file(AIL3DSample* pSample, const void* pData, uint32_t uiSize)
{
    // Stricter than plain samples: only WAV data is tried, and the sound is always folded to mono
    // for placement.
    if (!pSample || !IsWaveImage(pData, uiSize))
    {
        gLastError = "the data is not a WAV file";
        return 0;
    }
    if (!LoadVoiceImage(pSample->voice, pData, uiSize, true))
    {
        gLastError = "the WAV data cannot be decoded";
        return 0;
    }
    return 1;
}

// Shares its name with the listener's call; the pointer type picks between them. The position is
// stored in the voice, so it may be set before the sample starts.
void AIL_set_3D_position(AIL3DSample* pSample, float fX, float fY, float fZ)
{
    if (!pSample)
        return;
    float* p = pSample->voice.position;
    p[0] = fX;
    p[1] = fY;
    p[2] = fZ;
    UpdateVoice(pSample->voice);
}

void AIL_set_3D_velocity_vector(AIL3DSample* pSample, float fX, float fY, float fZ)
{
    if (!pSample)
        return;
    float* p = pSample->voice.velocity;
    p[0] = fX;
    p[1] = fY;
    p[2] = fZ;
    UpdateVoice(pSample->voice);
}

void AIL_set_3D_orientation(AIL3DSample* pSample, float fFrontX, float fFrontY, float fFrontZ,
                            float fUpX, float fUpY, float fUpZ)
{
    if (!pSample)
        return;
    AudioVoice& voice = pSample->voice;
    // Both vectors are stored as given, without being brought to unit length.
    voice.front[0] = fFrontX;
    voice.front[1] = fFrontY;
    voice.front[2] = fFrontZ;
    voice.up[0] = fUpX;
    voice.up[1] = fUpY;
    voice.up[2] = fUpZ;
    UpdateVoice(voice);
}

void AIL_set_3D_sample_distances(AIL3DSample* pSample, float fMaximum, float fMinimum)
{
    // Note the order, maximum first. Written as negated comparisons so that NaN is refused too.
    // Equal distances pass; a maximum of 5 with a minimum of 10 leaves both old values.
    if (!pSample || !(fMinimum > 0.0f) || !(fMaximum >= fMinimum))
        return;
    pSample->voice.fMaxDistance = fMaximum;
    pSample->voice.fMinDistance = fMinimum;
    UpdateVoice(pSample->voice);
}

int32_t AIL_3D_sample_playback_rate(AIL3DSample* pSample)
{
    return pSample ? pSample->voice.iRate : 0;
}

void AIL_set_3D_sample_playback_rate(AIL3DSample* pSample, int32_t iRate)
{
    SetHandleRate(pSample, iRate);
}

int32_t AIL_3D_sample_volume(AIL3DSample* pSample)
{
    return pSample ? pSample->voice.iVolume : 0;
}

void AIL_set_3D_sample_volume(AIL3DSample* pSample, int32_t iVolume)
{
    SetHandleVolume(pSample, iVolume);
}

void AIL_set_3D_sample_loop_count(AIL3DSample* pSample, int32_t iCount)
{
    SetHandleLoopCount(pSample, iCount);
}

void AIL_start_3D_sample(AIL3DSample* pSample)
{
    if (pSample)
        StartVoice(pSample->voice);
}

void AIL_stop_3D_sample(AIL3DSample* pSample)
{
    if (pSample)
        StopVoice(pSample->voice);
}

int32_t AIL_3D_sample_status(AIL3DSample* pSample)
{
    // A null handle reads as finished, so a loop waiting for the end does not hang on it.
    return pSample ? VoiceStatus(pSample->voice) : AIL_STATUS_DONE;
}
