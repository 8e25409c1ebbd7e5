/*
 * Writes device, voice and provider calls as lines of text into log, then hands most voice calls
 * to the null back end, so that sounds still run and end by its clock. Failures are driven by
 * public fields: a countdown for device opens, a limit on live voices and a list of provider
 * names. A refused call is logged too, with " failed" at the end. Tests read the log through
 * Matching and Count, which compare the start of a line, so a change to the wording here can break
 * them.
 */
#include "audio/RecordingBackend.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* KindName(AudioVoiceKind kind)
{
    switch (kind)
    {
    case AudioVoiceKind::Sample:
        return "sample";
    case AudioVoiceKind::Stream:
        return "stream";
    case AudioVoiceKind::Sample3D:
        return "3d";
    }
    return "?";
}

// The format must use no more than three floating-point fields. Text beyond 127 characters is cut
// off.
std::string Printed(const char* zFormat, double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof(text), zFormat, a, b, c);
    return text;
}
} // namespace

// Gives, for example, "sample rate=22050 volume=127 pan=64 loops=1"; a 3D voice adds its position,
// such as " at=1,0,2.5".
std::string RecordingAudioBackend::VoiceText(const AudioVoice& voice)
{
    std::string text = KindName(voice.kind);
    text += " rate=" + std::to_string(voice.iRate);
    text += " volume=" + std::to_string(voice.iVolume);
    text += " pan=" + std::to_string(voice.iPan);
    text += " loops=" + std::to_string(voice.iLoopCount);
    if (voice.kind == AudioVoiceKind::Sample3D)
        text += Printed(" at=%g,%g,%g", voice.position[0], voice.position[1], voice.position[2]);
    return text;
}

bool RecordingAudioBackend::OpenDevice(uint32_t uiRate, int iBits, int iChannels)
{
    // With the counter at 2, the first two opens fail and the third succeeds.
    bool fFail = iDeviceOpensToFail > 0;
    if (fFail)
        iDeviceOpensToFail--;
    log.push_back("OpenDevice " + std::to_string(uiRate) + " " + std::to_string(iBits) + " " +
                  std::to_string(iChannels) + (fFail ? " failed" : ""));
    return !fFail;
}

void RecordingAudioBackend::CloseDevice()
{
    log.push_back("CloseDevice");
}

void RecordingAudioBackend::SetPreference(uint32_t uiNumber, int32_t iValue)
{
    log.push_back("SetPreference " + std::to_string(uiNumber) + " " + std::to_string(iValue));
}

bool RecordingAudioBackend::CreateVoice(AudioVoice& voice)
{
    // Checked before the voice is stored, so a refused voice neither appears in Voices() nor
    // reaches the null back end.
    if (static_cast<int>(m_voices.size()) >= iVoiceLimit)
    {
        log.push_back(std::string("CreateVoice ") + KindName(voice.kind) + " failed");
        return false;
    }
    log.push_back(std::string("CreateVoice ") + KindName(voice.kind));
    m_voices.push_back(&voice);
    return NullAudioBackend::CreateVoice(voice);
}

void RecordingAudioBackend::DestroyVoice(AudioVoice& voice)
{
    log.push_back(std::string("DestroyVoice ") + KindName(voice.kind));
    // Also frees a place under iVoiceLimit.
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), &voice), m_voices.end());
    NullAudioBackend::DestroyVoice(voice);
}

void RecordingAudioBackend::StartVoice(AudioVoice& voice)
{
    log.push_back("StartVoice " + VoiceText(voice));
    NullAudioBackend::StartVoice(voice);
}

void RecordingAudioBackend::StopVoice(AudioVoice& voice)
{
    // Not passed on, because the null back end's StopVoice does nothing.
    log.push_back(std::string("StopVoice ") + KindName(voice.kind));
}

void RecordingAudioBackend::UpdateVoice(AudioVoice& voice)
{
    log.push_back("UpdateVoice " + VoiceText(voice));
    NullAudioBackend::UpdateVoice(voice);
}

void RecordingAudioBackend::ServiceVoice(AudioVoice& voice)
{
    log.push_back(std::string("ServiceVoice ") + KindName(voice.kind));
    NullAudioBackend::ServiceVoice(voice);
}

bool RecordingAudioBackend::OpenProvider(const std::string& name)
{
    bool fFail =
        std::find(failingProviders.begin(), failingProviders.end(), name) != failingProviders.end();
    log.push_back("OpenProvider " + name + (fFail ? " failed" : ""));
    return !fFail;
}

void RecordingAudioBackend::CloseProvider()
{
    log.push_back("CloseProvider");
}

void RecordingAudioBackend::SetListenerPosition(float fX, float fY, float fZ)
{
    log.push_back(Printed("SetListenerPosition %g %g %g", fX, fY, fZ));
}

void RecordingAudioBackend::SetEnvironment(const std::string& name)
{
    log.push_back("SetEnvironment " + name);
}

// Refused calls count as well: "CreateVoice" also matches "CreateVoice sample failed".
int RecordingAudioBackend::Count(const std::string& prefix) const
{
    return static_cast<int>(Matching(prefix).size());
}

// Keeps the order of the log; an empty prefix returns all of it.
std::vector<std::string> RecordingAudioBackend::Matching(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}
