#pragma once
// A back end for unit tests: behaves like the null back end (sounds end as
// their length says, by the library's time source), writes one line per
// call into a log, and can be told to fail.

#include <string>
#include <vector>

#include "audio/NullBackend.h"

class RecordingAudioBackend : public NullAudioBackend
{
  public:
    const char* Name() const override { return "recording"; }
    bool OpenDevice(uint32_t uiRate, int iBits, int iChannels) override;
    void CloseDevice() override;
    std::string Describe() override { return description; }
    void SetPreference(uint32_t uiNumber, int32_t iValue) override;

    bool CreateVoice(AudioVoice& voice) override;
    void DestroyVoice(AudioVoice& voice) override;
    void StartVoice(AudioVoice& voice) override;
    void StopVoice(AudioVoice& voice) override;
    void UpdateVoice(AudioVoice& voice) override;
    void ServiceVoice(AudioVoice& voice) override;

    std::vector<std::string> ProviderNames() override { return providers; }
    bool OpenProvider(const std::string& name) override;
    void CloseProvider() override;
    void SetListenerPosition(float fX, float fY, float fZ) override;
    void SetEnvironment(const std::string& name) override;

    // Lines that begin with the prefix.
    int Count(const std::string& prefix) const;
    std::vector<std::string> Matching(const std::string& prefix) const;
    // The voices alive now, oldest first.
    const std::vector<AudioVoice*>& Voices() const { return m_voices; }

    std::vector<std::string> log;
    // Settings the test may change.
    int iDeviceOpensToFail = 0; // that many OpenDevice calls fail first
    std::string description = "Recording output";
    std::vector<std::string> providers = {"OpenAL Soft Stereo", "OpenAL Soft Headphones (HRTF)",
                                          "OpenAL Soft 5.1 Surround"};
    std::vector<std::string> failingProviders;
    int iVoiceLimit = 1000; // CreateVoice fails beyond this many voices

  private:
    static std::string VoiceText(const AudioVoice& voice);
    std::vector<AudioVoice*> m_voices;
};
