#pragma once
// The silent back end: no device, every call succeeds, and a started voice
// runs for as long as its frames, rate and loop count say, by the library's
// time source.

#include "audio/AudioBackend.h"

class NullAudioBackend : public AudioBackend
{
  public:
    const char* Name() const override { return "null"; }
    bool OpenDevice(uint32_t, int, int) override { return true; }
    void CloseDevice() override {}
    std::string Describe() override { return "Null output (no audio device)"; }

    bool CreateVoice(AudioVoice& voice) override;
    void DestroyVoice(AudioVoice& voice) override;
    void StartVoice(AudioVoice& voice) override;
    void StopVoice(AudioVoice&) override {}
    void UpdateVoice(AudioVoice& voice) override;
    bool IsVoiceRunning(AudioVoice& voice) override;
    uint32_t VoicePositionMs(AudioVoice& voice) override;
    void ServiceVoice(AudioVoice& voice) override;

    std::vector<std::string> ProviderNames() override;
    bool OpenProvider(const std::string&) override { return true; }
    void CloseProvider() override {}
    void SetListenerPosition(float, float, float) override {}
    void SetEnvironment(const std::string&) override {}

  protected:
    // Milliseconds of the file played since the voice started, all passes.
    uint64_t PlayedFileMs(AudioVoice& voice);
    static uint64_t PassMs(const AudioVoice& voice);
};
