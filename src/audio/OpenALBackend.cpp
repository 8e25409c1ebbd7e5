// The OpenAL Soft back end, on the default playback device or rendering
// into memory through ALC_SOFT_loopback.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "audio/Ail.h"
#include "audio/AudioBackend.h"

namespace
{
// Each stream cycles this many OpenAL buffers. FillStreamBuffer divides voice.iBufferBytes by it,
// so a larger count makes each refill smaller rather than using more memory, until the 1024-frame
// floor applies.
constexpr int STREAM_BUFFER_COUNT = 4;
// Finite loop counts are played by queueing the buffer that many times.
constexpr int32_t MAX_QUEUED_LOOPS = 256;

// One row ties the name a caller passes to SetEnvironment to the EFX reverb parameters loaded for
// it.
struct EnvironmentPreset
{
    const char* zName;
    EFXEAXREVERBPROPERTIES properties;
};

// Names are compared exactly, case included. A name that is not in this table leaves the current
// environment as it was.
const EnvironmentPreset ENVIRONMENT_PRESETS[] = {
    {"PLAIN", EFX_REVERB_PRESET_PLAIN},
    {"STONECORRIDOR", EFX_REVERB_PRESET_STONECORRIDOR},
    {"CAVE", EFX_REVERB_PRESET_CAVE},
    {"CONCERTHALL", EFX_REVERB_PRESET_CONCERTHALL},
    {"LIVINGROOM", EFX_REVERB_PRESET_LIVINGROOM},
    {"ROOM", EFX_REVERB_PRESET_ROOM},
    {"AUDITORIUM", EFX_REVERB_PRESET_AUDITORIUM},
    {"CITY", EFX_REVERB_PRESET_CITY},
    {"MOUNTAINS", EFX_REVERB_PRESET_MOUNTAINS},
    {"UNDERWATER", EFX_REVERB_PRESET_UNDERWATER},
};

// State hung on voice.pBackendData from CreateVoice to DestroyVoice. Samples and 3D samples use
// the single buffer; streams use streamBuffers instead, and once started each of those is either
// in queued (owned by the source) or in idleBuffers (waiting for data).
struct OpenALVoice
{
    ALuint source = 0;
    ALuint buffer = 0; // samples
    // The voice.uiDataVersion last copied into buffer. It starts at 0, so samples are uploaded
    // once the voice's version differs from that.
    uint64_t uiUploadedVersion = 0;
    ALuint streamBuffers[STREAM_BUFFER_COUNT] = {};
    std::deque<std::pair<ALuint, uint64_t>> queued; // buffer, frames
    std::vector<ALuint> idleBuffers;                // fed streams: waiting for frames
    uint64_t uiFramesDone = 0;                      // of buffers already played
    int32_t iPassesLeft = 0;                        // streams: 0 endless
    bool fStreamEnded = false;
};

// Null before CreateVoice has succeeded and after DestroyVoice, which is why the voice methods
// test the result before using it.
OpenALVoice* GetVoice(AudioVoice& voice)
{
    return static_cast<OpenALVoice*>(voice.pBackendData);
}

// Only 16-bit formats appear because the uploads here all pass int16_t samples.
ALenum Format(int iChannels)
{
    return iChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// One class drives both the audible device and the in-memory one; the constructor flag picks
// which, and the rest of the code is shared. OpenDevice has to succeed before voices can be
// created, and a playing stream needs regular ServiceVoice calls to be refilled.
class OpenALBackend : public OpenALLoopbackBackend
{
  public:
    OpenALBackend(bool fLoopback, int iOutputChannels)
        : m_fLoopback(fLoopback), m_iOutputChannels(iOutputChannels)
    {
    }
    // CloseDevice copes with a device that was never opened or is already closed, so it can run
    // here without a check.
    ~OpenALBackend() override { CloseDevice(); }

    const char* Name() const override
    {
        return m_fLoopback ? "OpenAL Soft loopback" : "OpenAL Soft";
    }
    bool OpenDevice(uint32_t uiRate, int iBits, int iChannels) override;
    void CloseDevice() override;
    std::string Describe() override;

    bool CreateVoice(AudioVoice& voice) override;
    void DestroyVoice(AudioVoice& voice) override;
    void StartVoice(AudioVoice& voice) override;
    void StopVoice(AudioVoice& voice) override;
    void UpdateVoice(AudioVoice& voice) override;
    bool IsVoiceRunning(AudioVoice& voice) override;
    uint32_t VoicePositionMs(AudioVoice& voice) override;
    void ServiceVoice(AudioVoice& voice) override;

    std::vector<std::string> ProviderNames() override;
    bool OpenProvider(const std::string& name) override;
    void CloseProvider() override;
    void SetListenerPosition(float fX, float fY, float fZ) override;
    void SetEnvironment(const std::string& name) override;

    bool Render(int16_t* pOut, int iFrames) override;
    int OutputChannels() const override { return m_iOutputChannels; }

  private:
    std::vector<ALCint> Attributes(bool fHrtf, bool fSetHrtf) const;
    bool HasHrtf() const;
    bool ResetWithHrtf(bool fHrtf);
    void StartSample(AudioVoice& voice, OpenALVoice* pVoice);
    void StartStream(AudioVoice& voice, OpenALVoice* pVoice);
    bool FillStreamBuffer(AudioVoice& voice, OpenALVoice* pVoice, ALuint buffer);
    void ClearQueue(OpenALVoice* pVoice);
    void AttachEnvironment(ALuint source);

    bool m_fLoopback;
    int m_iOutputChannels;
    uint32_t m_uiRate = 44100;
    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
    // Found out in OpenDevice; while false, SetEnvironment does nothing.
    bool m_fEfx = false;
    // Made together with m_effectSlot by the first SetEnvironment that finds a preset. Both are
    // zero or both are set.
    ALuint m_effect = 0;
    ALuint m_effectSlot = 0;
    // The live 3D voices, not owned. SetEnvironment needs them to connect voices that were created
    // before the effect slot existed.
    std::vector<AudioVoice*> m_voices3D;
    // Shared by all streams as the staging area in FillStreamBuffer. That works because
    // alBufferData copies the samples, so nothing here has to outlast one fill.
    std::vector<int16_t> m_scratch;
};

// Builds the key and value list for both context creation and a later device reset, so that a
// reset asks again for the same rate and loopback format.
std::vector<ALCint> OpenALBackend::Attributes(bool fHrtf, bool fSetHrtf) const
{
    std::vector<ALCint> attributes = {ALC_FREQUENCY, static_cast<ALCint>(m_uiRate)};
    if (m_fLoopback)
    {
        // A loopback device has no hardware format to fall back on, so it must be told one. Signed
        // shorts match the int16_t buffer that Render fills.
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT,
                           m_iOutputChannels == 6 ? ALC_5POINT1_SOFT : ALC_STEREO_SOFT,
                           ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT});
    }
    // Left out on the first open, so that OpenAL Soft's own configuration decides; OpenProvider
    // later asks for on or off explicitly.
    if (fSetHrtf)
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, fHrtf ? ALC_TRUE : ALC_FALSE});
    // OpenAL reads the list up to a zero key.
    attributes.push_back(0);
    return attributes;
}

// Bit depth and channel count are ignored; the output layout was fixed in the constructor. A
// second call while the device is open succeeds and keeps the first rate, and a rate of 0 means
// 44100.
bool OpenALBackend::OpenDevice(uint32_t uiRate, int, int)
{
    if (m_pDevice)
        return true;
    m_uiRate = uiRate ? uiRate : 44100;
    if (m_fLoopback)
    {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return false;
        m_pDevice = alcLoopbackOpenDeviceSOFT(nullptr);
    }
    else
        m_pDevice = alcOpenDevice(nullptr);
    if (!m_pDevice)
        return false;
    std::vector<ALCint> attributes = Attributes(false, false);
    m_pContext = alcCreateContext(m_pDevice, attributes.data());
    if (!m_pContext || !alcMakeContextCurrent(m_pContext))
    {
        // Cleans up either half-finished state: no context at all, or a context that could not be
        // made current.
        CloseDevice();
        return false;
    }
    m_fEfx = alcIsExtensionPresent(m_pDevice, "ALC_EXT_EFX") == ALC_TRUE;
    alGetError();
    return true;
}

// The order matters. Effect objects belong to the context, so they go while it is still current;
// the slot goes before the effect it uses; the context is released before it is destroyed, and the
// device closes last because it cannot close while it has a context.
void OpenALBackend::CloseDevice()
{
    if (m_pContext)
    {
        if (m_effectSlot)
            alDeleteAuxiliaryEffectSlots(1, &m_effectSlot);
        if (m_effect)
            alDeleteEffects(1, &m_effect);
        m_effectSlot = 0;
        m_effect = 0;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_pContext);
        m_pContext = nullptr;
    }
    if (m_pDevice)
    {
        alcCloseDevice(m_pDevice);
        m_pDevice = nullptr;
    }
}

std::string OpenALBackend::Describe()
{
    const ALCchar* zName = m_pDevice ? alcGetString(m_pDevice, ALC_DEVICE_SPECIFIER) : nullptr;
    return std::string("OpenAL Soft: ") + (zName ? zName : "no device");
}

bool OpenALBackend::CreateVoice(AudioVoice& voice)
{
    if (!m_pContext)
        return false;
    auto* pVoice = new OpenALVoice();
    // Drops any older error, so that the checks below speak only of the source and buffer
    // requests.
    alGetError();
    alGenSources(1, &pVoice->source);
    if (alGetError() != AL_NO_ERROR)
    {
        delete pVoice;
        return false;
    }
    if (voice.kind == AudioVoiceKind::Stream)
        alGenBuffers(STREAM_BUFFER_COUNT, pVoice->streamBuffers);
    else
        alGenBuffers(1, &pVoice->buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        // alGenBuffers makes all the buffers asked for or none, so only the source has to be given
        // back.
        alDeleteSources(1, &pVoice->source);
        delete pVoice;
        return false;
    }
    voice.pBackendData = pVoice;
    if (voice.kind == AudioVoiceKind::Sample3D)
    {
        m_voices3D.push_back(&voice);
        AttachEnvironment(pVoice->source);
    }
    // Has to follow the pBackendData assignment, since UpdateVoice returns early without it.
    UpdateVoice(voice);
    return true;
}

// Clearing pBackendData at the end makes a second call harmless.
void OpenALBackend::DestroyVoice(AudioVoice& voice)
{
    OpenALVoice* pVoice = GetVoice(voice);
    if (!pVoice)
        return;
    // The source must let go of its buffers first: OpenAL refuses to delete a buffer that is still
    // attached.
    alSourceStop(pVoice->source);
    alSourcei(pVoice->source, AL_BUFFER, 0);
    alDeleteSources(1, &pVoice->source);
    if (voice.kind == AudioVoiceKind::Stream)
        alDeleteBuffers(STREAM_BUFFER_COUNT, pVoice->streamBuffers);
    else
        alDeleteBuffers(1, &pVoice->buffer);
    m_voices3D.erase(std::remove(m_voices3D.begin(), m_voices3D.end(), &voice), m_voices3D.end());
    delete pVoice;
    voice.pBackendData = nullptr;
}

// Returns the source to an empty state before a new start. Setting AL_BUFFER to 0 drops the whole
// queue at once, including buffers not yet played, but is allowed only on a source that is not
// playing, hence the stop first. idleBuffers is left to StartStream.
void OpenALBackend::ClearQueue(OpenALVoice* pVoice)
{
    alSourceStop(pVoice->source);
    alSourcei(pVoice->source, AL_BUFFER, 0);
    pVoice->queued.clear();
    pVoice->uiFramesDone = 0;
}

void OpenALBackend::StartSample(AudioVoice& voice, OpenALVoice* pVoice)
{
    ClearQueue(pVoice);
    // Restarting an unchanged sample skips the copy. ClearQueue has to come before this, because
    // OpenAL rejects new data for a buffer that is still attached to a source.
    if (pVoice->uiUploadedVersion != voice.uiDataVersion)
    {
        alBufferData(pVoice->buffer, Format(voice.iChannels), voice.pcm.data(),
                     static_cast<ALsizei>(voice.pcm.size() * sizeof(int16_t)), voice.iFileRate);
        pVoice->uiUploadedVersion = voice.uiDataVersion;
    }
    // A count of 0 means endless, which OpenAL does itself when one buffer is attached and looping
    // is on.
    if (voice.iLoopCount == 0)
    {
        alSourcei(pVoice->source, AL_LOOPING, AL_TRUE);
        alSourcei(pVoice->source, AL_BUFFER, static_cast<ALint>(pVoice->buffer));
        return;
    }
    alSourcei(pVoice->source, AL_LOOPING, AL_FALSE);
    // A count of 3 queues the same buffer three times, and the source stops by itself after the
    // third. A count of 1000 is cut to 256 passes.
    int32_t iPasses = std::min(voice.iLoopCount, MAX_QUEUED_LOOPS);
    for (int32_t i = 0; i < iPasses; ++i)
        alSourceQueueBuffers(pVoice->source, 1, &pVoice->buffer);
}

// Gathers one buffer's worth of frames, uploads it and queues it on the source. False means that
// nothing was queued, either because the stream has ended or because a feed has nothing yet; the
// caller then keeps the buffer in idleBuffers.
bool OpenALBackend::FillStreamBuffer(AudioVoice& voice, OpenALVoice* pVoice, ALuint buffer)
{
    if (pVoice->fStreamEnded)
        return false;
    // For stereo a frame is 4 bytes, so iBufferBytes of 65536 gives 65536 / 4 / 4 = 4096 frames
    // per buffer. With 8192 the result would be 512, and the floor raises it to 1024.
    size_t uiFrameBytes = sizeof(int16_t) * static_cast<size_t>(voice.iChannels);
    size_t uiFrames = std::max<size_t>(1024, static_cast<size_t>(voice.iBufferBytes) /
                                                 STREAM_BUFFER_COUNT / uiFrameBytes);
    m_scratch.resize(uiFrames * voice.iChannels);
    size_t uiFilled = 0;
    if (voice.feed)
    {
        // A fed stream that runs dry waits for more; it ends only when ended.
        uiFilled = voice.feed->Read(m_scratch.data(), uiFrames);
        if (uiFilled == 0 && voice.feed->Drained())
            pVoice->fStreamEnded = true;
    }
    // Fills across the end of a pass, so that a loop has no gap. With a 3000-frame file, two
    // passes and 4096-frame buffers, the first buffer takes 3000 frames, then 1096 from the second
    // pass; the next takes the remaining 1904 and ends the stream.
    while (!voice.feed && uiFilled < uiFrames)
    {
        size_t uiRead = voice.decoder->ReadFrames(m_scratch.data() + uiFilled * voice.iChannels,
                                                  uiFrames - uiFilled);
        uiFilled += uiRead;
        if (uiRead > 0)
            continue;
        // End of one pass: go round again while passes remain.
        bool fAgain = pVoice->iPassesLeft == 0 || pVoice->iPassesLeft > 1;
        if (!fAgain || !voice.decoder->Rewind())
        {
            // Only later fills are refused; frames already gathered in this call are still
            // uploaded below.
            pVoice->fStreamEnded = true;
            break;
        }
        // Counts down to 1, the last pass, and stops there. An endless stream stays at 0, so the
        // two cases cannot be confused.
        if (pVoice->iPassesLeft > 1)
            pVoice->iPassesLeft--;
    }
    if (uiFilled == 0)
        return false;
    alBufferData(buffer, Format(voice.iChannels), m_scratch.data(),
                 static_cast<ALsizei>(uiFilled * uiFrameBytes), voice.iFileRate);
    alSourceQueueBuffers(pVoice->source, 1, &buffer);
    // Mirrors the source's own queue in the same order, so that ServiceVoice knows how many frames
    // each finished buffer held. The last one may be short.
    pVoice->queued.emplace_back(buffer, uiFilled);
    return true;
}

// Restarts from the beginning: empties the source, rewinds the decoder, resets the pass count and
// fills the buffers before StartVoice begins to play.
void OpenALBackend::StartStream(AudioVoice& voice, OpenALVoice* pVoice)
{
    ClearQueue(pVoice);
    // A looping source would repeat its queue and report no buffer as processed, so ServiceVoice
    // could not refill it. Stream loops are made in FillStreamBuffer instead.
    alSourcei(pVoice->source, AL_LOOPING, AL_FALSE);
    if (voice.decoder)
        voice.decoder->Rewind();
    pVoice->iPassesLeft = voice.iLoopCount;
    pVoice->fStreamEnded = false;
    pVoice->idleBuffers.clear();
    // Data may run out before all buffers are filled. The rest are parked, and for a fed stream
    // ServiceVoice tries them again.
    for (ALuint buffer : pVoice->streamBuffers)
        if (!FillStreamBuffer(voice, pVoice, buffer))
            pVoice->idleBuffers.push_back(buffer);
}

void OpenALBackend::StartVoice(AudioVoice& voice)
{
    OpenALVoice* pVoice = GetVoice(voice);
    if (!pVoice)
        return;
    if (voice.kind == AudioVoiceKind::Stream)
        StartStream(voice, pVoice);
    else
        StartSample(voice, pVoice);
    // Applied before playing, so that the first mixed samples already have the right volume, pitch
    // and place.
    UpdateVoice(voice);
    // A fed stream with nothing queued yet stops at once; ServiceVoice starts it again when frames
    // arrive.
    alSourcePlay(pVoice->source);
}

// Only the source is halted. The stream's queue and end flag stay as they are, so IsVoiceRunning
// still answers true for an unended stream and ServiceVoice would refill and play it again; a
// caller has to remember the stop itself.
void OpenALBackend::StopVoice(AudioVoice& voice)
{
    if (OpenALVoice* pVoice = GetVoice(voice))
        alSourceStop(pVoice->source);
}

// Copies the voice's current settings to its source. It may be called while the voice plays, and
// it does not touch the buffers or the queue.
void OpenALBackend::UpdateVoice(AudioVoice& voice)
{
    OpenALVoice* pVoice = GetVoice(voice);
    if (!pVoice)
        return;
    ALuint source = pVoice->source;
    // Volume runs from 0 to 127 and maps linearly to gain: 127 gives 1.0 and 64 about 0.5.
    alSourcef(source, AL_GAIN, static_cast<float>(voice.iVolume) / 127.0f);
    // The rate is set as a pitch relative to the file's own: a 22050 Hz file played at 33075
    // becomes 1.5. If either rate is not positive the file plays at its natural speed.
    float fPitch = voice.iFileRate > 0 && voice.iRate > 0
                       ? static_cast<float>(voice.iRate) / static_cast<float>(voice.iFileRate)
                       : 1.0f;
    alSourcef(source, AL_PITCH, std::clamp(fPitch, 0.01f, 10.0f));
    // The listener never moves, so every position is relative to it. The
    // library's z points forward; OpenAL's points back.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (voice.kind == AudioVoiceKind::Sample3D)
    {
        alSource3f(source, AL_POSITION, voice.position[0], voice.position[1], -voice.position[2]);
        alSource3f(source, AL_VELOCITY, voice.velocity[0], voice.velocity[1], -voice.velocity[2]);
        alSource3f(source, AL_DIRECTION, voice.front[0], voice.front[1], -voice.front[2]);
        alSourcef(source, AL_REFERENCE_DISTANCE, voice.fMinDistance);
        alSourcef(source, AL_MAX_DISTANCE, voice.fMaxDistance);
        // Set explicitly because the gain should fall with distance here, in contrast to plain
        // sounds below.
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        return;
    }
    // Plain sounds: pan places a mono sound on a half circle in front.
    float fSide = std::clamp((static_cast<float>(voice.iPan) - 64.0f) / 64.0f, -1.0f, 1.0f);
    // No distance fall-off, so pan changes only the direction of a sound.
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // The point lies at distance 1 for any pan: 64 gives (0, 0, -1), straight ahead, and 0 gives
    // (-1, 0, 0), fully left. OpenAL places only mono buffers in space, so stereo sounds keep
    // their own balance.
    alSource3f(source, AL_POSITION, fSide, 0.0f, -std::sqrt(1.0f - fSide * fSide));
}

// fStreamEnded is set when the last data has been read, not heard, so the source state is asked
// first and covers the tail still in the queue.
bool OpenALBackend::IsVoiceRunning(AudioVoice& voice)
{
    OpenALVoice* pVoice = GetVoice(voice);
    if (!pVoice)
        return false;
    ALint iState = AL_STOPPED;
    alGetSourcei(pVoice->source, AL_SOURCE_STATE, &iState);
    if (iState == AL_PLAYING || iState == AL_PAUSED)
        return true;
    // A stream that ran dry before its service still has data to come.
    return voice.kind == AudioVoiceKind::Stream && !pVoice->fStreamEnded;
}

// Gives the position inside the current pass, in milliseconds of the file at its own rate, so a
// changed playback rate does not distort it.
uint32_t OpenALBackend::VoicePositionMs(AudioVoice& voice)
{
    OpenALVoice* pVoice = GetVoice(voice);
    if (!pVoice || voice.iFileRate <= 0)
        return 0;
    // Length of one pass in frames. Samples hold interleaved channels, so their count is divided
    // by the channel number.
    uint64_t uiPass = voice.kind == AudioVoiceKind::Stream
                          ? voice.uiFrames
                          : voice.pcm.size() / std::max(voice.iChannels, 1);
    // A voice that is not running reports the end of a pass rather than 0.
    if (!IsVoiceRunning(voice))
        return static_cast<uint32_t>(uiPass * 1000 / voice.iFileRate);
    ALint iOffset = 0;
    alGetSourcei(pVoice->source, AL_SAMPLE_OFFSET, &iOffset);
    uint64_t uiFrames = static_cast<uint64_t>(std::max(iOffset, 0));
    // OpenAL counts the offset from the first buffer still queued, so the frames of buffers
    // already taken off must be added.
    if (voice.kind == AudioVoiceKind::Stream)
        uiFrames += pVoice->uiFramesDone;
    // With a pass of 44100 frames, frame 100000 is frame 11800 of the third pass, 267 ms at 44100
    // Hz. If the length is 0 there is no wrapping, and the total played is returned.
    if (uiPass > 0)
        uiFrames %= uiPass;
    return static_cast<uint32_t>(uiFrames * 1000 / voice.iFileRate);
}

// Keeps a stream supplied: takes back the buffers that have been played, refills and requeues
// them, then restarts the source if it ran dry. It has to be called before the queued buffers are
// used up, or there is an audible gap.
void OpenALBackend::ServiceVoice(AudioVoice& voice)
{
    OpenALVoice* pVoice = GetVoice(voice);
    if (!pVoice || voice.kind != AudioVoiceKind::Stream)
        return;
    ALint iProcessed = 0;
    alGetSourcei(pVoice->source, AL_BUFFERS_PROCESSED, &iProcessed);
    for (ALint i = 0; i < iProcessed && !pVoice->queued.empty(); ++i)
    {
        ALuint buffer = 0;
        // OpenAL hands buffers back oldest first, so this one matches the front of queued.
        alSourceUnqueueBuffers(pVoice->source, 1, &buffer);
        pVoice->uiFramesDone += pVoice->queued.front().second;
        pVoice->queued.pop_front();
        if (!FillStreamBuffer(voice, pVoice, buffer))
            pVoice->idleBuffers.push_back(buffer);
    }
    // A fed stream's buffers that found nothing before take what came since.
    while (voice.feed && !pVoice->idleBuffers.empty() &&
           FillStreamBuffer(voice, pVoice, pVoice->idleBuffers.back()))
        pVoice->idleBuffers.pop_back();
    ALint iState = AL_STOPPED;
    alGetSourcei(pVoice->source, AL_SOURCE_STATE, &iState);
    // A source that has played its whole queue stops and does not resume when buffers are added,
    // so it needs a new start. With an empty queue there is nothing to start.
    if (iState != AL_PLAYING && !pVoice->queued.empty())
        alSourcePlay(pVoice->source);
}

// True only with two output channels and at least one HRTF data set installed, since HRTF is
// headphone output.
bool OpenALBackend::HasHrtf() const
{
    if (!m_pDevice || !alcIsExtensionPresent(m_pDevice, "ALC_SOFT_HRTF"))
        return false;
    ALCint iCount = 0;
    alcGetIntegerv(m_pDevice, ALC_NUM_HRTF_SPECIFIERS_SOFT, 1, &iCount);
    return iCount > 0 && m_iOutputChannels == 2;
}

// Resets the open device in place, so the context and its voices survive. True means that the
// device ended up in the state asked for.
bool OpenALBackend::ResetWithHrtf(bool fHrtf)
{
    // Without the extension HRTF cannot be on, so asking for off has already been met.
    if (!alcIsExtensionPresent(m_pDevice, "ALC_SOFT_HRTF"))
        return !fHrtf;
    std::vector<ALCint> attributes = Attributes(fHrtf, true);
    if (!alcResetDeviceSOFT(m_pDevice, attributes.data()))
        return false;
    ALCint iEnabled = ALC_FALSE;
    // The reset can succeed while HRTF is refused, so the actual state is read back.
    alcGetIntegerv(m_pDevice, ALC_HRTF_SOFT, 1, &iEnabled);
    return (iEnabled == ALC_TRUE) == fHrtf;
}

// Offers only what OpenProvider could accept for this channel layout; without an open device the
// list is empty.
std::vector<std::string> OpenALBackend::ProviderNames()
{
    std::vector<std::string> names;
    if (!m_pDevice)
        return names;
    if (m_iOutputChannels == 6)
        names.push_back(AIL_PROVIDER_SURROUND);
    else
        names.push_back(AIL_PROVIDER_STEREO);
    if (HasHrtf())
        names.push_back(AIL_PROVIDER_HRTF);
    return names;
}

bool OpenALBackend::OpenProvider(const std::string& name)
{
    if (!m_pDevice)
        return false;
    if (name == AIL_PROVIDER_SURROUND)
        return m_iOutputChannels == 6;
    // If HRTF is not available the output is plain stereo already, so a failed reset does not
    // matter.
    if (name == AIL_PROVIDER_STEREO)
        return m_iOutputChannels == 2 && (ResetWithHrtf(false) || !HasHrtf());
    if (name == AIL_PROVIDER_HRTF)
    {
        if (!HasHrtf())
            return false;
        if (ResetWithHrtf(true))
            return true;
        // The failed attempt may have left the device changed, so plain output is asked for again
        // before reporting failure.
        ResetWithHrtf(false);
    }
    return false;
}

// Silences the reverb by emptying the slot. Effect and slot are kept, so the next SetEnvironment
// can load them again.
void OpenALBackend::CloseProvider()
{
    if (m_effectSlot)
        alAuxiliaryEffectSloti(m_effectSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
}

void OpenALBackend::SetListenerPosition(float fX, float fY, float fZ)
{
    // z is negated for the same reason as in UpdateVoice.
    if (m_pContext)
        alListener3f(AL_POSITION, fX, fY, -fZ);
}

// Routes the source's first auxiliary send to the reverb slot, unfiltered. Before the slot exists
// this does nothing; SetEnvironment then connects the voices that were made earlier.
void OpenALBackend::AttachEnvironment(ALuint source)
{
    if (m_effectSlot)
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_effectSlot), 0,
                   AL_FILTER_NULL);
}

// Loads a named reverb preset into the one effect shared by all 3D voices. Plain sounds and
// streams are never attached to it.
void OpenALBackend::SetEnvironment(const std::string& name)
{
    if (!m_fEfx || !m_pContext)
        return;
    const EnvironmentPreset* pPreset = nullptr;
    for (const EnvironmentPreset& preset : ENVIRONMENT_PRESETS)
        if (name == preset.zName)
            pPreset = &preset;
    if (!pPreset)
        return;
    alGetError();
    // Created on first use, so a program that sets no environment has no effect objects. If
    // creation fails, both ids go back to 0 and the next call tries again.
    if (!m_effect)
    {
        alGenEffects(1, &m_effect);
        alGenAuxiliaryEffectSlots(1, &m_effectSlot);
        if (alGetError() != AL_NO_ERROR)
        {
            m_effect = 0;
            m_effectSlot = 0;
            return;
        }
        // Voices created from now on attach themselves in CreateVoice; those already alive have to
        // be done here.
        for (AudioVoice* pVoice : m_voices3D)
            AttachEnvironment(GetVoice(*pVoice)->source);
    }
    const EFXEAXREVERBPROPERTIES& p = pPreset->properties;
    alEffecti(m_effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    // An error means that this device lacks the EAX reverb type, so the standard one is used
    // instead.
    if (alGetError() == AL_NO_ERROR)
    {
        alEffectf(m_effect, AL_EAXREVERB_DENSITY, p.flDensity);
        alEffectf(m_effect, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
        alEffectf(m_effect, AL_EAXREVERB_GAIN, p.flGain);
        alEffectf(m_effect, AL_EAXREVERB_GAINHF, p.flGainHF);
        alEffectf(m_effect, AL_EAXREVERB_GAINLF, p.flGainLF);
        alEffectf(m_effect, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
        alEffectf(m_effect, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        alEffectf(m_effect, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
        alEffectf(m_effect, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        alEffectf(m_effect, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        alEffectfv(m_effect, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
        alEffectf(m_effect, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        alEffectf(m_effect, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        alEffectfv(m_effect, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
        alEffectf(m_effect, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
        alEffectf(m_effect, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
        alEffectf(m_effect, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
        alEffectf(m_effect, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
        alEffectf(m_effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        alEffectf(m_effect, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
        alEffectf(m_effect, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
        alEffectf(m_effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        alEffecti(m_effect, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }
    else
    {
        // Plain reverb takes the subset of the preset it knows.
        alEffecti(m_effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        alEffectf(m_effect, AL_REVERB_DENSITY, p.flDensity);
        alEffectf(m_effect, AL_REVERB_DIFFUSION, p.flDiffusion);
        alEffectf(m_effect, AL_REVERB_GAIN, p.flGain);
        alEffectf(m_effect, AL_REVERB_GAINHF, p.flGainHF);
        alEffectf(m_effect, AL_REVERB_DECAY_TIME, p.flDecayTime);
        alEffectf(m_effect, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        alEffectf(m_effect, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        alEffectf(m_effect, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        alEffectf(m_effect, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        alEffectf(m_effect, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        alEffectf(m_effect, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        alEffectf(m_effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        alEffecti(m_effect, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }
    // The slot takes a copy of the effect's parameters at this moment, so it must be set again
    // after each change, even though the effect id is the same.
    alAuxiliaryEffectSloti(m_effectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_effect));
    alGetError();
}

// Mixes the next iFrames into pOut, which needs room for iFrames times OutputChannels() samples:
// 480 frames at 6 channels are 2880. A loopback device advances only through this call, so voices
// make no progress between calls.
bool OpenALBackend::Render(int16_t* pOut, int iFrames)
{
    if (!m_fLoopback || !m_pDevice || iFrames <= 0)
        return false;
    alcRenderSamplesSOFT(m_pDevice, pOut, iFrames);
    return true;
}
} // namespace

std::unique_ptr<AudioBackend> MakeOpenALAudioBackend()
{
    return std::make_unique<OpenALBackend>(false, 2);
}

// Any count other than 6 becomes 2, so the rest of the class has just these two layouts to handle.
std::unique_ptr<OpenALLoopbackBackend> MakeOpenALLoopbackBackend(int iOutputChannels)
{
    return std::make_unique<OpenALBackend>(true, iOutputChannels == 6 ? 6 : 2);
}
