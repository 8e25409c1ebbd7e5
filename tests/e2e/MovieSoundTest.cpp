// The intro movie's sound through the shipped wiring: the demo's intro has a
// synthesized sound track, and while the movie screen plays it the track
// reaches the sound library's driver as a fed stream, sample for sample,
// from the first picture on; the stream closes with the movie.

#include <gtest/gtest.h>

#include <fstream>

#include "GameSession.h"
#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "demo/DemoFrontEnd.h"
#include "game/Gameloop.h"
#include "platform/Sound.h"
#include "screens/IntroScreen.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kMovieSoundMainMenu = 1;
constexpr INT32 kMovieSoundSteps = 260;

AudioVoice* MovieSoundVoice(const RecordingAudioBackend& backend)
{
    for (AudioVoice* pVoice : backend.Voices())
        if (pVoice->feed)
            return pVoice;
    return nullptr;
}

// Installs the recording output for the session's sound library, and a
// video configuration that names a sound provider (an earlier session may
// have switched the sound off).
class RecordedSound
{
  public:
    RecordedSound()
    {
        AIL_install_backend(&backend);
        // An earlier session of the process may have switched the sound off.
        SetSoundEnabled(true);
        std::ofstream("3DVideo.CFG", std::ios::binary) << "Software\r\n640\r\n480\r\n16\r\n"
                                                       << AIL_PROVIDER_STEREO << "\r\n";
    }
    ~RecordedSound() { AIL_install_backend(nullptr); }
    RecordingAudioBackend backend;
};

TEST_F(GameTest, TheIntroMoviesSoundTrackReachesTheSoundLibrary)
{
    RecordedSound sound;
    const std::vector<int16_t> track = DemoMovieSound();
    {
        GameSession session;
        ASSERT_EQ(session.Start(), "");
        session.Steps(5);
        ASSERT_NE(GetMoviePlayer(), nullptr);
        EXPECT_EQ(GetMovieToPlay(), MOVIE_INTRO);
        AudioVoice* pVoice = MovieSoundVoice(sound.backend);
        ASSERT_NE(pVoice, nullptr) << "the movie's sound has a stream of the game's driver";
        EXPECT_TRUE(pVoice->fStarted);
        EXPECT_EQ(pVoice->iChannels, 2);
        EXPECT_EQ(pVoice->iFileRate, DEMO_MOVIE_SOUND_RATE);

        // What the output has not played yet begins where the track begins
        // (the clock has not moved the null output on by more than it read).
        const uint64_t uiPlayed = pVoice->feed->FramesRead();
        std::vector<int16_t> queued(pVoice->feed->QueuedFrames() * 2);
        queued.resize(pVoice->feed->Read(queued.data(), queued.size() / 2) * 2);
        ASSERT_GE(queued.size(), static_cast<size_t>(DEMO_MOVIE_SOUND_RATE / 4) * 2)
            << "the sound stored ahead of the pictures is there with the first";
        ASSERT_LE((uiPlayed * 2 + queued.size()), track.size());
        EXPECT_TRUE(std::equal(queued.begin(), queued.end(),
                               track.begin() + static_cast<std::ptrdiff_t>(uiPlayed * 2)));

        uint64_t uiPushed = pVoice->feed->FramesPushed();
        for (INT32 i = 0; i < kMovieSoundSteps && MovieSoundVoice(sound.backend); ++i)
        {
            uiPushed = MovieSoundVoice(sound.backend)->feed->FramesPushed();
            session.Step();
        }
        EXPECT_EQ(uiPushed, track.size() / 2) << "the whole track went to the output";
        session.Steps(5);
        EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), kMovieSoundMainMenu);
        EXPECT_EQ(MovieSoundVoice(sound.backend), nullptr) << "the stream closed with the movie";
        session.Shutdown();
    }
}
} // namespace
