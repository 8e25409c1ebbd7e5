/*
 * Plays samples and streams through OpenAL Soft's mixer without a sound device and judges the
 * rendered output by its energy. Each RenderChunk call pulls 1024 stereo frames, so progress is
 * counted in rendered frames and not in clock time. Streams also need AIL_service_stream between
 * chunks to be refilled. The playing loops carry a frame limit, so a sound that never ends fails
 * the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"

namespace
{
using audio_test::StartedLibrary;
using fixtures::ToneSpec;

constexpr int CHUNK_FRAMES = 1024;

// Renders a library started on OpenAL Soft's loopback device.
class OpenALLoopback : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        backend = MakeOpenALLoopbackBackend();
        library = std::make_unique<StartedLibrary>(backend.get());
        if (!library->Driver())
            GTEST_SKIP() << "OpenAL Soft offers no loopback device here";
    }
    // The library goes first, since it was started on a raw pointer to the back end. This also
    // runs after a skip in SetUp.
    void TearDown() override { library.reset(); }

    // Sum of squares of each output channel over one chunk.
    std::pair<double, double> RenderChunk()
    {
        // Left and right samples alternate: frame i has its left sample at 2i and its right one at
        // 2i + 1.
        std::vector<int16_t> frames(CHUNK_FRAMES * 2);
        backend->Render(frames.data(), CHUNK_FRAMES);
        double fLeft = 0, fRight = 0;
        for (int i = 0; i < CHUNK_FRAMES; ++i)
        {
            fLeft += static_cast<double>(frames[2 * i]) * frames[2 * i];
            fRight += static_cast<double>(frames[2 * i + 1]) * frames[2 * i + 1];
        }
        renderedFrames += CHUNK_FRAMES;
        return {fLeft, fRight};
    }

    std::unique_ptr<OpenALLoopbackBackend> backend;
    std::unique_ptr<StartedLibrary> library;
    int renderedFrames = 0;
};

std::vector<UINT8> Tone(int iFrames, int iChannels = 1)
{
    ToneSpec tone;
    // The same rate as StartedLibrary's driver, so one frame in the file is one rendered frame.
    tone.iRate = 44100;
    tone.iFrames = iFrames;
    tone.iChannels = iChannels;
    return fixtures::MakePcmWav(tone, 16);
}

TEST_F(OpenALLoopback, ShortSamplePlaysToItsEnd)
{
    std::vector<UINT8> wav = Tone(4410); // 100 ms
    AILSample* pSample = AIL_allocate_sample_handle(library->Driver());
    ASSERT_TRUE(pSample);
    ASSERT_TRUE(AIL_set_named_sample_file(pSample, "T.WAV", wav.data(),
                                          static_cast<uint32_t>(wav.size()), 0));
    AIL_start_sample(pSample);
    double fEnergy = 0;
    while (AIL_sample_status(pSample) == AIL_STATUS_PLAYING && renderedFrames < 44100)
    {
        auto [fLeft, fRight] = RenderChunk();
        fEnergy += fLeft + fRight;
    }
    EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_DONE);
    EXPECT_GE(renderedFrames, 4410);
    // The end is noticed only between chunks: four chunks are 4096 frames, too few for 4410, and
    // the fifth reaches 5120. The limit of 6458 leaves room for one chunk more.
    EXPECT_LE(renderedFrames, 4410 + 2 * CHUNK_FRAMES);
    EXPECT_GT(fEnergy, 0.0);
    RenderChunk(); // the mixer's short fade-out tail
    auto [fLeft, fRight] = RenderChunk();
    EXPECT_LT(fLeft + fRight, fEnergy * 1e-6) << "nothing plays after the end";
}

TEST_F(OpenALLoopback, StreamIsServicedToItsEnd)
{
    fixtures::TempDir dir;
    dir.WriteFile("long.wav", Tone(44100, 2)); // 1 s, more than the stream buffers hold
    AILStream* pStream = AIL_open_stream(library->Driver(), (dir / "long.wav").c_str(), 65536);
    ASSERT_TRUE(pStream);
    AIL_set_stream_loop_count(pStream, 1);
    AIL_start_stream(pStream);
    int iSilentChunks = 0;
    while (AIL_stream_status(pStream) == AIL_STATUS_PLAYING && renderedFrames < 4 * 44100)
    {
        auto [fLeft, fRight] = RenderChunk();
        // A sum of exactly 0 means the whole chunk was silent, a gap in the stream. Chunks after
        // 40000 frames are not counted, because the tone ends at 44100.
        if (fLeft + fRight == 0.0 && renderedFrames < 40000)
            iSilentChunks++;
        AIL_service_stream(pStream, 0);
    }
    EXPECT_EQ(AIL_stream_status(pStream), AIL_STATUS_DONE);
    EXPECT_GE(renderedFrames, 44100);
    EXPECT_LE(renderedFrames, 44100 + 3 * CHUNK_FRAMES);
    EXPECT_EQ(iSilentChunks, 0) << "servicing keeps the stream fed";
    AIL_close_stream(pStream);
}

// Stereo frames of a 441 Hz tone on the left only.
std::vector<int16_t> LeftTone(int iFrames)
{
    std::vector<int16_t> frames(static_cast<size_t>(iFrames) * 2, 0);
    // A step of 0.0628 radians is about 2 * pi * 441 / 44100, so one period takes 100 frames. The
    // right samples keep the 0 they were created with.
    for (int i = 0; i < iFrames; ++i)
        frames[2 * static_cast<size_t>(i)] = static_cast<int16_t>(8000.0 * std::sin(i * 0.0628));
    return frames;
}

TEST_F(OpenALLoopback, AFedStreamWaitsWhenDryAndEndsOnlyWhenEnded)
{
    AILStream* pStream = AIL_open_feed_stream(library->Driver(), 44100, 2, 16384);
    ASSERT_TRUE(pStream);
    const std::vector<int16_t> piece = LeftTone(4410); // 100 ms
    EXPECT_EQ(AIL_feed_stream(pStream, piece.data(), 4410), 4410u);
    AIL_start_stream(pStream);
    double fLeft = 0, fRight = 0;
    // Four chunks render 4096 of the 4410 frames, yet the queue is expected to be empty below, so
    // the count leaves out frames already taken for playing.
    for (int i = 0; i < 4; ++i, AIL_service_stream(pStream, 0))
    {
        auto [fL, fR] = RenderChunk();
        fLeft += fL;
        fRight += fR;
    }
    EXPECT_GT(fLeft, 100.0 * fRight) << "the frames come out on their own side";
    EXPECT_EQ(AIL_feed_stream_queued(pStream), 0u);
    // Run dry: silent, but still playing.
    for (int i = 0; i < 8; ++i, AIL_service_stream(pStream, 0))
        RenderChunk();
    // The eight chunks above played out the 314 frames left over, so this one must be silent.
    auto [fDryLeft, fDryRight] = RenderChunk();
    EXPECT_LT(fDryLeft + fDryRight, fLeft * 1e-6) << "silent when dry";
    EXPECT_EQ(AIL_stream_status(pStream), AIL_STATUS_PLAYING);
    // More frames sound again once serviced; the end lets it finish.
    AIL_feed_stream(pStream, piece.data(), 4410);
    // Ending stops further feeding but keeps what is queued: the piece just fed must still sound
    // before the status becomes DONE.
    AIL_end_feed_stream(pStream);
    EXPECT_EQ(AIL_feed_stream(pStream, piece.data(), 4410), 0u) << "nothing after the end";
    AIL_service_stream(pStream, 0);
    double fAgain = 0;
    while (AIL_stream_status(pStream) == AIL_STATUS_PLAYING && renderedFrames < 44100)
    {
        fAgain += RenderChunk().first;
        AIL_service_stream(pStream, 0);
    }
    EXPECT_GT(fAgain, 0.0);
    EXPECT_EQ(AIL_stream_status(pStream), AIL_STATUS_DONE);
    AIL_close_stream(pStream);
}

TEST_F(OpenALLoopback, ThreeDSampleToTheRightIsLouderOnTheRight)
{
    AILProviderIterator state = 0;
    AILProvider provider = 0;
    const char* zName = nullptr;
    AILProvider stereo = 0;
    // Chosen by name, so the test does not depend on the order of the list; 0 is left when no
    // provider matches.
    while (AIL_enumerate_3D_providers(&state, &provider, &zName))
        if (std::string(zName) == AIL_PROVIDER_STEREO)
            stereo = provider;
    ASSERT_TRUE(stereo);
    ASSERT_EQ(AIL_open_3D_provider(stereo), 0);
    int32_t iCave = 2;
    AIL_set_3D_provider_preference(stereo, "EAX_ENVIRONMENT_CAVE", &iCave);
    AIL3DSample* pSample = AIL_allocate_3D_sample_handle(stereo);
    ASSERT_TRUE(pSample);
    std::vector<UINT8> wav = Tone(22050);
    ASSERT_TRUE(AIL_set_3D_sample_file(pSample, wav.data(), static_cast<uint32_t>(wav.size())));
    // The source at 10 lies far within both distances of 1.0e8, so this test turns on direction
    // and not on distance.
    AIL_set_3D_sample_distances(pSample, 1.0e8f, 1.0e8f);
    AIL_set_3D_position(pSample, 10.0f, 0.0f, 0.0f);
    AIL_start_3D_sample(pSample);
    double fLeft = 0, fRight = 0;
    // Eight chunks are 8192 of the sample's 22050 frames, so it must still be playing at the end.
    for (int i = 0; i < 8; ++i)
    {
        auto [fL, fR] = RenderChunk();
        fLeft += fL;
        fRight += fR;
    }
    EXPECT_GT(fRight, 0.0);
    EXPECT_GT(fRight, 2.0 * fLeft);
    EXPECT_EQ(AIL_3D_sample_status(pSample), AIL_STATUS_PLAYING);
}
} // namespace
