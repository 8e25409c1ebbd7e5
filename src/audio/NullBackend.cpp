/*
 * Plays sounds without a device by working out from the library's clock how far each voice would
 * have got. StartVoice stamps the time, UpdateVoice banks the progress at a rate change, and
 * PlayedFileMs turns both into file time for the end and position queries. Fed streams are
 * consumed by ServiceVoice instead and end when their feed is drained. CreateVoice must come
 * first, since the timing calls use its record unchecked.
 */
#include "audio/NullBackend.h"

#include "audio/Ail.h"

namespace
{
struct NullVoice
{
    uint32_t uiStartMs = 0;
    // File time played before the last rate change, and when that was.
    uint64_t uiPlayedBeforeMs = 0;
    int32_t iRateSince = 0;
};

NullVoice* GetNullVoice(AudioVoice& voice)
{
    return static_cast<NullVoice*>(voice.pBackendData);
}

// A stream whose format does not give its length is counted once.
void CountStreamFrames(AudioVoice& voice)
{
    if (voice.kind != AudioVoiceKind::Stream || voice.uiFrames != 0 || !voice.decoder)
        return;
    int16_t buffer[4096];
    size_t uiChunk = sizeof(buffer) / sizeof(buffer[0]) / voice.iChannels;
    uint64_t uiFrames = 0;
    for (size_t uiRead; (uiRead = voice.decoder->ReadFrames(buffer, uiChunk)) > 0;)
        uiFrames += uiRead;
    // Counting read the decoder to its end, so it goes back to the first frame.
    voice.decoder->Rewind();
    voice.uiFrames = uiFrames;
}
} // namespace

bool NullAudioBackend::CreateVoice(AudioVoice& voice)
{
    voice.pBackendData = new NullVoice();
    return true;
}

void NullAudioBackend::DestroyVoice(AudioVoice& voice)
{
    delete GetNullVoice(voice);
    voice.pBackendData = nullptr;
}

void NullAudioBackend::StartVoice(AudioVoice& voice)
{
    CountStreamFrames(voice);
    NullVoice* pVoice = GetNullVoice(voice);
    pVoice->uiStartMs = AIL_ms_count();
    pVoice->uiPlayedBeforeMs = 0;
    pVoice->iRateSince = voice.iRate;
}

void NullAudioBackend::UpdateVoice(AudioVoice& voice)
{
    NullVoice* pVoice = GetNullVoice(voice);
    if (!voice.fStarted || pVoice->iRateSince == voice.iRate)
        return;
    // Bank the progress while the old start time and rate are still in place; the next two lines
    // overwrite them.
    pVoice->uiPlayedBeforeMs = PlayedFileMs(voice);
    pVoice->uiStartMs = AIL_ms_count();
    pVoice->iRateSince = voice.iRate;
}

uint64_t NullAudioBackend::PassMs(const AudioVoice& voice)
{
    if (voice.iFileRate <= 0)
        return 0;
    uint64_t uiFrames = voice.uiFrames;
    if (voice.kind != AudioVoiceKind::Stream && voice.iChannels > 0)
        uiFrames = voice.pcm.size() / voice.iChannels;
    // 44100 frames at 22050 Hz give 2000 ms, whatever the playback rate.
    return uiFrames * 1000 / static_cast<uint64_t>(voice.iFileRate);
}

uint64_t NullAudioBackend::PlayedFileMs(AudioVoice& voice)
{
    NullVoice* pVoice = GetNullVoice(voice);
    // The 32-bit subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint64_t uiElapsed = static_cast<uint32_t>(AIL_ms_count() - pVoice->uiStartMs);
    int32_t iRate = pVoice->iRateSince > 0 ? pVoice->iRateSince : voice.iFileRate;
    // A 22050 Hz file played at 44100 Hz for 500 ms has covered 1000 ms of file time.
    uint64_t uiPlayed = voice.iFileRate > 0 ? uiElapsed * static_cast<uint64_t>(iRate) /
                                                  static_cast<uint64_t>(voice.iFileRate)
                                            : uiElapsed;
    return pVoice->uiPlayedBeforeMs + uiPlayed;
}

void NullAudioBackend::ServiceVoice(AudioVoice& voice)
{
    // A fed stream plays its frames by the clock: what is due is read off.
    if (!voice.feed || !voice.fStarted || voice.iFileRate <= 0)
        return;
    const uint64_t uiDue = PlayedFileMs(voice) * static_cast<uint64_t>(voice.iFileRate) / 1000;
    const uint64_t uiRead = voice.feed->FramesRead();
    // Both counts are running totals, so only the difference is skipped: 33075 due and 30000 read
    // skips 3075.
    if (uiDue > uiRead)
        voice.feed->Skip(static_cast<size_t>(uiDue - uiRead));
}

bool NullAudioBackend::IsVoiceRunning(AudioVoice& voice)
{
    if (voice.feed)
        return !voice.feed->Drained();
    if (voice.iLoopCount == 0)
        return true;
    // Three loops of a 2000 ms pass end at 6000 ms of file time.
    return PlayedFileMs(voice) < PassMs(voice) * static_cast<uint64_t>(voice.iLoopCount);
}

uint32_t NullAudioBackend::VoicePositionMs(AudioVoice& voice)
{
    uint64_t uiPass = PassMs(voice);
    // An unknown length would make the modulo below divide by zero.
    if (uiPass == 0)
        return 0;
    if (!IsVoiceRunning(voice))
        return static_cast<uint32_t>(uiPass);
    return static_cast<uint32_t>(PlayedFileMs(voice) % uiPass);
}

std::vector<std::string> NullAudioBackend::ProviderNames()
{
    return {AIL_PROVIDER_STEREO, AIL_PROVIDER_HRTF, AIL_PROVIDER_SURROUND};
}

std::unique_ptr<AudioBackend> MakeNullAudioBackend()
{
    return std::make_unique<NullAudioBackend>();
}
