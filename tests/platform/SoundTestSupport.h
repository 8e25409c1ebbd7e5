#pragma once
// The sound system started on the recording back end in a temp game
// directory, with the fake clock driving both the game's and the sound
// library's time, and helpers that write sound files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/AudioBackend.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/Sound.h"

class SoundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        SetSoundShutdownSleep([this](UINT32 uiMs) { m_sleeps.push_back(uiMs); });
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
    }
    void TearDown() override
    {
        ShutdownSound();
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    void Start(const char* zProvider = nullptr)
    {
        if (zProvider)
            SetSound3DProviderName(zProvider);
        ASSERT_TRUE(StartSound());
    }

    // A mono 16-bit tone of the given length at 22050 Hz.
    static std::vector<UINT8> Wav(UINT32 uiMs)
    {
        fixtures::ToneSpec tone;
        tone.iFrames = static_cast<int>(22050 * uiMs / 1000);
        return fixtures::MakePcmWav(tone, 16);
    }
    void WriteWav(const std::string& relative, UINT32 uiMs)
    {
        m_dir.WriteFile(relative, Wav(uiMs));
    }

    static SoundParams Endless()
    {
        SoundParams params;
        params.iLoopCount = 0;
        return params;
    }

    // The channel that plays the id, or null.
    static const SoundChannel* ChannelOf(SoundId id)
    {
        for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
            if (GetSoundChannel(i)->id == id &&
                (GetSoundChannel(i)->pSample || GetSoundChannel(i)->pStream ||
                 GetSoundChannel(i)->p3DSample))
                return GetSoundChannel(i);
        return nullptr;
    }

    fixtures::FakeClock m_clock{100000};
    fixtures::TempDir m_dir;
    RecordingAudioBackend m_backend;
    std::vector<UINT32> m_sleeps;
};

// Records end callbacks.
struct EndCallbacks
{
    static std::vector<uintptr_t>& Calls()
    {
        static std::vector<uintptr_t> calls;
        return calls;
    }
    static void Record(uintptr_t uiData) { Calls().push_back(uiData); }
};
