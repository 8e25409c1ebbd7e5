#pragma once
// The output behind the sound library. A voice is one playing thing (a
// sample, a stream or a 3D sample); the library keeps its data and settings
// and tells the back end when to start, stop and update it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundDecoder.h"
#include "audio/SoundFeed.h"

enum class AudioVoiceKind
{
    Sample,
    Stream,
    Sample3D
};

struct AudioVoice
{
    AudioVoiceKind kind = AudioVoiceKind::Sample;
    int iChannels = 0;
    int iFileRate = 0;
    // Samples and 3D samples: the decoded sound (3D samples are mono).
    std::vector<int16_t> pcm;
    uint64_t uiDataVersion = 0; // goes up whenever pcm changes
    // Streams: the decoder, read from the start by the back end.
    std::unique_ptr<SoundDecoder> decoder;
    // Fed streams: the frames the program hands over as it makes them (no
    // decoder, no length, no rewinding).
    std::unique_ptr<SoundFeed> feed;
    uint64_t uiFrames = 0; // total frames of one pass (0: unknown)
    int32_t iBufferBytes = 65536;

    int32_t iRate = 0;      // playback rate in Hz
    int32_t iVolume = 127;  // 0 to 127
    int32_t iPan = 64;      // 0 to 127, 64 centre
    int32_t iLoopCount = 1; // 0 endless
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float front[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float fMinDistance = 1.0f;
    float fMaxDistance = 1.0e8f;

    bool fStarted = false;
    bool fStopped = false;
    void* pBackendData = nullptr;

    bool HasData() const
    {
        return kind == AudioVoiceKind::Stream ? (decoder || feed) : !pcm.empty();
    }
};

class AudioBackend
{
  public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual bool OpenDevice(uint32_t uiRate, int iBits, int iChannels) = 0;
    virtual void CloseDevice() = 0;
    virtual std::string Describe() = 0;
    virtual void SetPreference(uint32_t, int32_t) {}

    // False when the output has no room for another voice.
    virtual bool CreateVoice(AudioVoice& voice) = 0;
    virtual void DestroyVoice(AudioVoice& voice) = 0;
    // Plays from the start of the data with the voice's settings.
    virtual void StartVoice(AudioVoice& voice) = 0;
    virtual void StopVoice(AudioVoice& voice) = 0;
    // The rate, volume, pan or a 3D setting changed.
    virtual void UpdateVoice(AudioVoice& voice) = 0;
    // True while a started voice has not reached its end.
    virtual bool IsVoiceRunning(AudioVoice& voice) = 0;
    // Position within the current pass, in milliseconds of the file.
    virtual uint32_t VoicePositionMs(AudioVoice& voice) = 0;
    // Refills a stream.
    virtual void ServiceVoice(AudioVoice&) {}

    virtual std::vector<std::string> ProviderNames() = 0;
    virtual bool OpenProvider(const std::string& name) = 0;
    virtual void CloseProvider() = 0;
    virtual void SetListenerPosition(float fX, float fY, float fZ) = 0;
    // One of the EAX room names (PLAIN, CAVE ...).
    virtual void SetEnvironment(const std::string& name) = 0;
};

// Installs the back end that the next AIL_startup uses, not owned (tests);
// null restores the normal choice: OpenAL Soft, failing over to the null
// back end when no device opens. With fFailOver the installed back end
// fails over like OpenAL Soft does.
void AIL_install_backend(AudioBackend* pBackend, bool fFailOver = false);
// The back end in use, or null before AIL_startup.
AudioBackend* AIL_current_backend();

// No device: every call succeeds and sounds end as their length and rate
// say, by the library's time source.
std::unique_ptr<AudioBackend> MakeNullAudioBackend();

// OpenAL Soft on the default playback device.
std::unique_ptr<AudioBackend> MakeOpenALAudioBackend();

// OpenAL Soft rendering into memory (ALC_SOFT_loopback): no device needed.
class OpenALLoopbackBackend : public AudioBackend
{
  public:
    // Interleaved 16-bit frames of the device's channels (2, or 6 for 5.1).
    virtual bool Render(int16_t* pOut, int iFrames) = 0;
    virtual int OutputChannels() const = 0;
};
std::unique_ptr<OpenALLoopbackBackend> MakeOpenALLoopbackBackend(int iOutputChannels = 2);
