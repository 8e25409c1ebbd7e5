// A movie's sound track through the sound library: written beside the
// pictures by FFmpeg's PCM encoder, decoded and resampled while the pictures
// play, and handed to a fed stream of the library's driver, which starts
// with the first picture and ends with the data. Without an output the
// sound is kept for the caller.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "movie/Movie.h"

namespace
{
constexpr uint32_t SOUND_W = 16;
constexpr uint32_t SOUND_H = 8;
constexpr int SOUND_FPS = 10;
constexpr int SOUND_PICTURES = 10;
// Ten pictures at ten a second make one second, so this equals the sound rate.
constexpr int SOUND_FRAMES = movie::MOVIE_SOUND_RATE * SOUND_PICTURES / SOUND_FPS;

// The time the library sees. No test moves it, so nothing here depends on the real clock.
uint32_t s_uiLibraryNow = 0;
uint32_t LibraryNow()
{
    return s_uiLibraryNow;
}

// A track no resampler would make by chance: a ramp on the left, its
// negative on the right.
std::vector<int16_t> Track(int iFrames)
{
    // Two samples for each frame, left and right in turn.
    std::vector<int16_t> samples(static_cast<size_t>(iFrames) * 2);
    for (int i = 0; i < iFrames; ++i)
    {
        // The ramp restarts every 2000 frames; its peak of 1999 * 7 = 13993 fits a 16-bit sample.
        samples[2 * static_cast<size_t>(i)] = static_cast<int16_t>(i % 2000 * 7);
        samples[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(-(i % 2000) * 7);
    }
    return samples;
}

// Serves a movie from memory. Both functions share one position, and they hold the bytes and the
// position through shared pointers, so the reader may be copied and outlive the caller's
// variables.
movie::Reader BytesReader(std::shared_ptr<std::vector<uint8_t>> pBytes)
{
    auto pAt = std::make_shared<size_t>(0);
    movie::Reader reader;
    reader.read = [pBytes, pAt](uint8_t* pBuffer, int iCount)
    {
        // A read near the end gives the bytes that are left, and 0 once there are none.
        const size_t n = std::min(static_cast<size_t>(iCount), pBytes->size() - *pAt);
        if (n > 0)
            std::memcpy(pBuffer, pBytes->data() + *pAt, n);
        *pAt += n;
        return static_cast<int>(n);
    };
    reader.seek = [pAt](int64_t iOffset)
    {
        *pAt = static_cast<size_t>(iOffset);
        return true;
    };
    reader.iSize = static_cast<int64_t>(pBytes->size());
    return reader;
}

// Runs the sound library on a recording backend, so the tests can look at its voices and read what
// a stream was fed without a sound device.
class MovieSound : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The time source and the backend are installed before the library starts, and TearDown
        // removes them after it has shut down. That way the library does not run without the
        // backend it was started on.
        AIL_set_time_source(LibraryNow);
        AIL_install_backend(&m_backend);
        ASSERT_TRUE(AIL_startup());
        m_pDriver = AIL_open_digital_driver(22050, 16, 2, 0);
        ASSERT_NE(m_pDriver, nullptr);
    }
    void TearDown() override
    {
        AIL_shutdown();
        AIL_install_backend(nullptr);
        AIL_set_time_source(nullptr);
    }

    // Writes a movie with this track and returns the file's bytes. The pictures are all one
    // colour, since the sound is what matters here.
    std::shared_ptr<std::vector<uint8_t>> Written(const std::vector<int16_t>& track)
    {
        std::vector<std::vector<uint32_t>> pictures(
            SOUND_PICTURES, std::vector<uint32_t>(SOUND_W * SOUND_H, 0x204080u));
        movie::MovieSound sound;
        sound.samples = track;
        const std::filesystem::path path = m_dir.Path() / "sound.bik";
        std::string error;
        EXPECT_TRUE(
            movie::WriteMovie(path.string(), SOUND_W, SOUND_H, SOUND_FPS, pictures, sound, &error))
            << error;
        std::ifstream in(path, std::ios::binary);
        return std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
    }

    // The movie's one fed stream among the library's voices.
    AudioVoice* FedVoice()
    {
        // A voice with a feed belongs to a stream filled piece by piece. Null means no such stream
        // is open, which the tests use to prove that one was closed or not made.
        for (AudioVoice* pVoice : m_backend.Voices())
            if (pVoice->feed)
                return pVoice;
        return nullptr;
    }

    RecordingAudioBackend m_backend;
    AILDriver* m_pDriver = nullptr;
    fixtures::TempDir m_dir;
};

TEST_F(MovieSound, TheTrackReachesTheLibrarySampleForSampleWithThePictures)
{
    // One full second of sound, as long as the pictures last, to be compared sample by sample with
    // what the stream was fed.
    const std::vector<int16_t> track = Track(SOUND_FRAMES);
    auto pMovie = movie::Movie::Open(BytesReader(Written(track)), 0, nullptr);
    ASSERT_NE(pMovie, nullptr);
    ASSERT_TRUE(pMovie->HasSound());
    ASSERT_TRUE(pMovie->SetSoundOutput(m_pDriver));
    AudioVoice* pVoice = FedVoice();
    ASSERT_NE(pVoice, nullptr);
    EXPECT_EQ(pVoice->iChannels, 2);
    EXPECT_EQ(pVoice->iFileRate, movie::MOVIE_SOUND_RATE);
    EXPECT_FALSE(pVoice->fStarted) << "nothing sounds before the first picture";

    // The first picture starts the sound, with the sound stored ahead of it
    // already there.
    ASSERT_TRUE(pMovie->DoFrame());
    EXPECT_TRUE(pVoice->fStarted);
    EXPECT_EQ(AIL_stream_status(pMovie->SoundStream()), AIL_STATUS_PLAYING);
    // At least half a second of sound is there at the first picture, a reserve that lets playback
    // go on between pictures.
    EXPECT_GE(pVoice->feed->FramesPushed(), static_cast<uint64_t>(movie::MOVIE_SOUND_RATE / 2));

    std::vector<int16_t> heard;
    // Takes what is queued at the moment and appends it to heard. The feed counts in frames, two
    // samples each, so the chunk is made twice as long and then cut to what Read really gave.
    const auto Listen = [&]
    {
        std::vector<int16_t> chunk(pVoice->feed->QueuedFrames() * 2);
        chunk.resize(pVoice->feed->Read(chunk.data(), chunk.size() / 2) * 2);
        heard.insert(heard.end(), chunk.begin(), chunk.end());
    };
    Listen();
    for (int f = 1; f < SOUND_PICTURES; ++f)
    {
        pMovie->NextFrame();
        ASSERT_TRUE(pMovie->DoFrame()) << "picture " << f;
        Listen();
    }
    // Past the last picture the data ends, and so does the stream.
    pMovie->NextFrame();
    EXPECT_FALSE(pMovie->DoFrame());
    Listen();
    EXPECT_TRUE(pVoice->feed->Ended());
    // Equality of the whole track shows that no sample was lost, repeated or altered between the
    // encoder and the feed.
    EXPECT_EQ(heard, track);
    EXPECT_EQ(AIL_stream_status(pMovie->SoundStream()), AIL_STATUS_DONE);
    EXPECT_TRUE(pMovie->TakeSound().empty()) << "the output took it all";

    // The movie goes while the driver is still open, so the voice's disappearance is the movie's
    // own doing.
    pMovie.reset();
    EXPECT_EQ(FedVoice(), nullptr) << "the stream closes with the movie";
}

TEST_F(MovieSound, WithoutAnOutputTheSoundIsKeptAndAVolumeReachesTheStream)
{
    const std::vector<int16_t> track = Track(SOUND_FRAMES);
    auto pKept = movie::Movie::Open(BytesReader(Written(track)), 0, nullptr);
    ASSERT_NE(pKept, nullptr);
    EXPECT_FALSE(pKept->SetSoundOutput(nullptr)) << "no driver: silent";
    std::vector<int16_t> kept;
    // One turn more than there are pictures: the eleventh DoFrame runs past the end, and its
    // result is not checked, so that the last of the sound is collected too.
    for (int f = 0; f <= SOUND_PICTURES; ++f, pKept->NextFrame())
    {
        pKept->DoFrame();
        // TakeSound hands over what has gathered since the last call, so the pieces joined in
        // order must give the whole track.
        const std::vector<int16_t> taken = pKept->TakeSound();
        kept.insert(kept.end(), taken.begin(), taken.end());
    }
    EXPECT_EQ(kept, track);
    EXPECT_EQ(FedVoice(), nullptr);

    auto pPlayed = movie::Movie::Open(BytesReader(Written(track)), 0, nullptr);
    ASSERT_NE(pPlayed, nullptr);
    ASSERT_TRUE(pPlayed->SetSoundOutput(m_pDriver));
    pPlayed->SetVolume(90);
    EXPECT_EQ(AIL_stream_volume(pPlayed->SoundStream()), 90);
    // A volume above the range is held at 127, the top value, while 90 goes through unchanged.
    pPlayed->SetVolume(500);
    EXPECT_EQ(AIL_stream_volume(pPlayed->SoundStream()), 127);
}

TEST_F(MovieSound, AMovieWithoutSoundGivesNoStream)
{
    std::vector<std::vector<uint32_t>> pictures(3, std::vector<uint32_t>(SOUND_W * SOUND_H));
    const std::filesystem::path path = m_dir.Path() / "silent.bik";
    // This form of WriteMovie takes no sound; the last argument is the error text, not wanted
    // here.
    ASSERT_TRUE(movie::WriteMovie(path.string(), SOUND_W, SOUND_H, SOUND_FPS, pictures, nullptr));
    std::ifstream in(path, std::ios::binary);
    auto pBytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                         std::istreambuf_iterator<char>());
    auto pMovie = movie::Movie::Open(BytesReader(pBytes), 0, nullptr);
    ASSERT_NE(pMovie, nullptr);
    EXPECT_FALSE(pMovie->HasSound());
    // The driver is a working one, so the refusal comes from the missing track.
    EXPECT_FALSE(pMovie->SetSoundOutput(m_pDriver));
    EXPECT_EQ(FedVoice(), nullptr);
}

TEST_F(MovieSound, ABadTrackIsRefusedByTheWriter)
{
    std::vector<std::vector<uint32_t>> pictures(2, std::vector<uint32_t>(SOUND_W * SOUND_H));
    movie::MovieSound odd;
    // Three samples are one stereo frame and a half.
    odd.samples = {1, 2, 3}; // not whole stereo frames
    std::string error;
    EXPECT_FALSE(movie::WriteMovie((m_dir.Path() / "odd.bik").string(), SOUND_W, SOUND_H, SOUND_FPS,
                                   pictures, odd, &error));
    EXPECT_EQ(error, "bad sound track");
}
} // namespace
