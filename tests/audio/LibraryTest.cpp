/*
 * Drives the sound library through its AIL_ calls against a recording back end, so no sound device
 * is needed. Time moves only when a test advances the LibraryClock, which makes ends and positions
 * exact to the millisecond. What the library passes on is checked as text lines logged by the back
 * end. Tests of driver opening and of calls before startup build their own set-up instead of using
 * the Library fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "AudioTestSupport.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"

namespace
{
using audio_test::CapturedLibraryLog;
using audio_test::LibraryClock;
using audio_test::StartedLibrary;
using fixtures::ToneSpec;

// The length in milliseconds is iFrames * 1000 / iRate: 2205 frames at 22050 Hz last 100 ms.
std::vector<UINT8> ToneWav(int iFrames, int iRate = 22050)
{
    ToneSpec tone;
    tone.iFrames = iFrames;
    tone.iRate = iRate;
    return fixtures::MakePcmWav(tone, 16);
}

class Library : public ::testing::Test
{
  protected:
    // Declaration order matters: members are destroyed in reverse, so the library shuts down while
    // the back end and the clock still exist.
    LibraryClock clock;
    RecordingAudioBackend backend;
    StartedLibrary library{&backend};

    AILSample* SampleOf(const std::vector<UINT8>& file)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        AILSample* pSample = AIL_allocate_sample_handle(library.Driver());
        EXPECT_TRUE(pSample);
        EXPECT_TRUE(AIL_set_named_sample_file(pSample, "X.WAV", file.data(),
                                              static_cast<uint32_t>(file.size()), 0));
        return pSample;
    }
};

TEST_F(Library, SampleEndsAsItsLengthRateAndLoopCountSay)
{
    struct Case
    {
        int32_t iRate;
        int32_t iLoops;
        // 2205 frames / iRate * iLoops: at 44100 Hz 50 ms, at 11025 Hz 200 ms, and three loops at
        // 22050 Hz 300 ms.
        uint32_t uiEndMs;
    } cases[] = {{22050, 1, 100}, {44100, 1, 50}, {22050, 3, 300}, {11025, 1, 200}};
    std::vector<UINT8> file = ToneWav(2205); // 100 ms
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.iRate << " loops " << c.iLoops);
        AILSample* pSample = SampleOf(file);
        AIL_set_sample_playback_rate(pSample, c.iRate);
        AIL_set_sample_loop_count(pSample, c.iLoops);
        EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_DONE) << "not started yet";
        AIL_start_sample(pSample);
        // One millisecond before the end it must still play, and exactly at the end it must be
        // done, so an error of a single millisecond shows either way.
        clock.Advance(c.uiEndMs - 1);
        EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_PLAYING);
        clock.Advance(1);
        EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_DONE);
        AIL_release_sample_handle(pSample);
    }
}

TEST_F(Library, EndlessSamplePlaysUntilStopped)
{
    AILSample* pSample = SampleOf(ToneWav(2205));
    // A loop count of 0 means endless; the 100000 ms below would be 1000 passes of this 100 ms
    // sample.
    AIL_set_sample_loop_count(pSample, 0);
    AIL_start_sample(pSample);
    clock.Advance(100000);
    EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_PLAYING);
    AIL_stop_sample(pSample);
    // A stopped sample reports its own status, distinct from DONE for one that ran out.
    EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_STOPPED);
}

TEST_F(Library, MsPositionCountsWithinThePass)
{
    AILSample* pSample = SampleOf(ToneWav(4410)); // 200 ms
    AIL_set_sample_loop_count(pSample, 2);
    AIL_start_sample(pSample);
    // 250 ms is 50 ms into the second pass of 200 ms. The total stays the length of one pass, not
    // the 400 ms of both.
    clock.Advance(250);
    int32_t iTotal = -1, iCurrent = -1;
    AIL_sample_ms_position(pSample, &iTotal, &iCurrent);
    EXPECT_EQ(iTotal, 200);
    EXPECT_EQ(iCurrent, 50);
    // Without a sample both outputs are still written; the 200 and 50 left from the call above
    // would show if they were not.
    AIL_sample_ms_position(nullptr, &iTotal, &iCurrent);
    EXPECT_EQ(iTotal, 0);
    EXPECT_EQ(iCurrent, 0);
}

TEST_F(Library, SettingsReachTheBackEndClamped)
{
    AILSample* pSample = SampleOf(ToneWav(2205));
    // Volume 300 is cut to 127 and pan -5 is raised to 0. The rate was not set here, so the 22050
    // expected below comes from the file.
    AIL_set_sample_volume(pSample, 300);
    AIL_set_sample_pan(pSample, -5);
    EXPECT_EQ(AIL_sample_volume(pSample), 127);
    AIL_start_sample(pSample);
    EXPECT_EQ(backend.Matching("StartVoice").back(), "StartVoice sample rate=22050 volume=127 "
                                                     "pan=0 loops=1");
}

TEST_F(Library, BadSampleDataIsRefused)
{
    AILSample* pSample = AIL_allocate_sample_handle(library.Driver());
    std::vector<UINT8> junk(64, 1);
    EXPECT_FALSE(AIL_set_named_sample_file(pSample, "X.WAV", junk.data(), 64, 0));
    // Starting a handle whose data was refused must do nothing: no voice is started and the status
    // stays DONE.
    AIL_start_sample(pSample);
    EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_DONE);
    EXPECT_EQ(backend.Count("StartVoice"), 0);
}

TEST_F(Library, VoiceLimitMakesAllocationFail)
{
    backend.iVoiceLimit = 1;
    AILSample* pFirst = AIL_allocate_sample_handle(library.Driver());
    EXPECT_TRUE(pFirst);
    EXPECT_FALSE(AIL_allocate_sample_handle(library.Driver()));
    // Releasing the first handle must give its voice back, or the allocation below would fail too.
    AIL_release_sample_handle(pFirst);
    EXPECT_TRUE(AIL_allocate_sample_handle(library.Driver()));
}

TEST_F(Library, StreamOpensAHostPathOrADescriptorAtItsPosition)
{
    fixtures::TempDir dir;
    std::vector<UINT8> wav = ToneWav(11025); // 500 ms
    dir.WriteFile("tone.wav", wav);
    // Zero bytes ahead of the WAV data, so the stream opens only if reading begins at the
    // descriptor's position of 77.
    std::vector<UINT8> pack(77, 0);
    pack.insert(pack.end(), wav.begin(), wav.end());
    dir.WriteFile("pack.bin", pack);

    AILStream* pPath = AIL_open_stream(library.Driver(), (dir / "tone.wav").c_str(), 65536);
    ASSERT_TRUE(pPath);
    int iDescriptor = open((dir / "pack.bin").c_str(), O_RDONLY);
    lseek(iDescriptor, 77, SEEK_SET);
    // The literal is four backslashes once unescaped; the descriptor's decimal number follows, so
    // descriptor 7 gives four backslashes and a 7.
    std::string name = "\\\\\\\\" + std::to_string(iDescriptor);
    AILStream* pDescriptor = AIL_open_stream(library.Driver(), name.c_str(), 65536);
    ASSERT_TRUE(pDescriptor);
    for (AILStream* pStream : {pPath, pDescriptor})
    {
        int32_t iTotal = 0;
        AIL_stream_ms_position(pStream, &iTotal, nullptr);
        EXPECT_EQ(iTotal, 500);
        AIL_start_stream(pStream);
    }
    // Both streams were started at the same clock value, so both reach their 500 ms end together.
    clock.Advance(499);
    EXPECT_EQ(AIL_stream_status(pDescriptor), AIL_STATUS_PLAYING);
    clock.Advance(1);
    EXPECT_EQ(AIL_stream_status(pPath), AIL_STATUS_DONE);
    EXPECT_EQ(AIL_stream_status(pDescriptor), AIL_STATUS_DONE);
    AIL_close_stream(pDescriptor);
    // Closing the stream must leave the caller's descriptor open, as close would otherwise fail.
    EXPECT_EQ(close(iDescriptor), 0);
    EXPECT_FALSE(AIL_open_stream(library.Driver(), (dir / "missing.wav").c_str(), 65536));
    // The prefix is right but x1 is not a number, so no descriptor can be read from the name.
    EXPECT_FALSE(AIL_open_stream(library.Driver(), "\\\\\\\\x1", 65536));
}

// The file callbacks stand for the program's own file manager.
struct CallbackFiles
{
    // The callbacks capture nothing, so they share their state through function-local statics.
    // These outlive a test, which must therefore reset them before use.
    static std::vector<UINT8>& Bytes()
    {
        static std::vector<UINT8> bytes;
        return bytes;
    }
    static std::vector<std::string>& Opened()
    {
        static std::vector<std::string> names;
        return names;
    }
    static int& Open()
    {
        // Number of handles now open: raised by the open callback and lowered by the close
        // callback.
        static int count = 0;
        return count;
    }
    static size_t& Position()
    {
        static size_t position = 0;
        return position;
    }
};

TEST_F(Library, StreamNamesGoThroughTheInstalledFileCallbacks)
{
    CallbackFiles::Bytes() = ToneWav(2205);
    CallbackFiles::Opened().clear();
    CallbackFiles::Open() = 0;
    // The callbacks stand in the order open, close, size, read, seek. There is one file and one
    // position, so the handle passed in is ignored.
    AILFileCallbacks callbacks = {
        [](const char* zName) -> void*
        {
            CallbackFiles::Opened().push_back(zName);
            // The name must arrive unchanged, with its single backslash; null tells the library
            // that there is no such file.
            if (std::strcmp(zName, "DATA\\TONE.WAV") != 0)
                return nullptr;
            CallbackFiles::Open()++;
            CallbackFiles::Position() = 0;
            return &CallbackFiles::Bytes();
        },
        [](void*) { CallbackFiles::Open()--; },
        [](void*) -> int64_t { return static_cast<int64_t>(CallbackFiles::Bytes().size()); },
        [](void*, void* pBuffer, int64_t iCount) -> int64_t
        {
            size_t uiLeft = CallbackFiles::Bytes().size() - CallbackFiles::Position();
            // A read past the end is cut short: with 10 bytes left a request for 4096 returns 10,
            // and the next one returns 0.
            size_t uiCount = std::min(uiLeft, static_cast<size_t>(iCount));
            std::memcpy(pBuffer, CallbackFiles::Bytes().data() + CallbackFiles::Position(),
                        uiCount);
            CallbackFiles::Position() += uiCount;
            return static_cast<int64_t>(uiCount);
        },
        [](void*, int64_t iOffset)
        {
            // An offset equal to the size is allowed and leaves nothing to read. Keeping the
            // position within the size also stops the subtraction in the read callback from
            // wrapping.
            if (iOffset < 0 || static_cast<size_t>(iOffset) > CallbackFiles::Bytes().size())
                return false;
            CallbackFiles::Position() = static_cast<size_t>(iOffset);
            return true;
        }};
    AIL_set_file_callbacks(&callbacks);
    AILStream* pStream = AIL_open_stream(library.Driver(), "DATA\\TONE.WAV", 65536);
    EXPECT_FALSE(AIL_open_stream(library.Driver(), "DATA\\OTHER.WAV", 65536));
    // Uninstalled before the ASSERT below, which may leave the test early and would otherwise
    // leave the callbacks installed for later tests.
    AIL_set_file_callbacks(nullptr);
    ASSERT_TRUE(pStream);
    EXPECT_EQ(CallbackFiles::Open(), 1);
    int32_t iTotal = 0;
    AIL_stream_ms_position(pStream, &iTotal, nullptr);
    EXPECT_EQ(iTotal, 100);
    // The stream must still close through the callbacks it was opened with, although they are no
    // longer installed.
    AIL_close_stream(pStream);
    EXPECT_EQ(CallbackFiles::Open(), 0);
}

TEST_F(Library, ThreeDSampleTakesWavDataOnly)
{
    AILProviderIterator state = 0;
    AILProvider provider = 0;
    const char* zName = nullptr;
    ASSERT_TRUE(AIL_enumerate_3D_providers(&state, &provider, &zName));
    ASSERT_EQ(AIL_open_3D_provider(provider), 0);
    AIL3DSample* pSample = AIL_allocate_3D_sample_handle(provider);
    ASSERT_TRUE(pSample);
    std::vector<UINT8> mp3 = fixtures::MakeMp3(ToneSpec{});
    // The maker returns an empty vector where MP3 cannot be written; the rest of the test still
    // runs then.
    if (!mp3.empty())
    {
        EXPECT_FALSE(
            AIL_set_3D_sample_file(pSample, mp3.data(), static_cast<uint32_t>(mp3.size())));
    }
    ToneSpec stereo;
    // Stereo data is accepted, but the voice that reaches the back end must have one channel, as
    // checked at the end.
    stereo.iChannels = 2;
    std::vector<UINT8> wav = fixtures::MakePcmWav(stereo, 16);
    EXPECT_TRUE(AIL_set_3D_sample_file(pSample, wav.data(), static_cast<uint32_t>(wav.size())));
    AIL_set_3D_position(pSample, 1, 2, 3);
    AIL_start_3D_sample(pSample);
    EXPECT_EQ(backend.Matching("StartVoice 3d").back(),
              "StartVoice 3d rate=22050 volume=127 pan=64 loops=1 at=1,2,3");
    EXPECT_EQ(backend.Voices().back()->iChannels, 1) << "3D samples are mono";
}

TEST_F(Library, ProvidersAreListedAndOpenedByTheBackEnd)
{
    // A provider that cannot be opened must still be listed: HRTF appears in the names below, yet
    // opening it returns non-zero.
    backend.failingProviders = {AIL_PROVIDER_HRTF};
    std::vector<std::string> names;
    std::vector<AILProvider> providers;
    AILProviderIterator state = 0;
    AILProvider provider = 0;
    const char* zName = nullptr;
    while (AIL_enumerate_3D_providers(&state, &provider, &zName))
    {
        names.push_back(zName);
        providers.push_back(provider);
    }
    EXPECT_EQ(names, (std::vector<std::string>{AIL_PROVIDER_STEREO, AIL_PROVIDER_HRTF,
                                               AIL_PROVIDER_SURROUND}));
    EXPECT_NE(AIL_open_3D_provider(providers[1]), 0);
    EXPECT_NE(AIL_open_3D_provider(0), 0);
    ASSERT_EQ(AIL_open_3D_provider(providers[0]), 0);
    int32_t iIndex = 2;
    // Of these three calls just the first may reach the back end. The second has an unknown
    // preference name, and the third goes to a provider that was not opened.
    AIL_set_3D_provider_preference(providers[0], "EAX_ENVIRONMENT_CAVE", &iIndex);
    AIL_set_3D_provider_preference(providers[0], "SOMETHING_ELSE", &iIndex);
    AIL_set_3D_provider_preference(providers[2], "EAX_ENVIRONMENT_CITY", &iIndex);
    EXPECT_EQ(backend.Matching("SetEnvironment"),
              (std::vector<std::string>{"SetEnvironment CAVE"}));
    AILListener* pListener = AIL_open_3D_listener(providers[0]);
    ASSERT_TRUE(pListener);
    // The call that places a 3D sample also takes a listener, and must then reach the back end as
    // a listener position.
    AIL_set_3D_position(pListener, 0, 0, 0);
    EXPECT_EQ(backend.Count("SetListenerPosition 0 0 0"), 1);
}

TEST(LibraryDriver, NoDeviceFailsOverToSilenceWithOneLogLine)
{
    LibraryClock clock;
    // Created before the library starts, so that the line logged while the driver opens is
    // captured.
    CapturedLibraryLog log;
    RecordingAudioBackend backend;
    // Far more failures than the library should need to give up on the device, so the fail-over to
    // the null back end has to happen.
    backend.iDeviceOpensToFail = 100;
    StartedLibrary library(&backend, true);
    ASSERT_TRUE(library.Driver());
    ASSERT_TRUE(AIL_current_backend());
    EXPECT_STREQ(AIL_current_backend()->Name(), "null");
    EXPECT_EQ(CapturedLibraryLog::Lines().size(), 1u);
    AILSample* pSample = AIL_allocate_sample_handle(library.Driver());
    std::vector<UINT8> wav = ToneWav(2205);
    ASSERT_TRUE(AIL_set_named_sample_file(pSample, "X.WAV", wav.data(),
                                          static_cast<uint32_t>(wav.size()), 0));
    AIL_start_sample(pSample);
    EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_PLAYING);
    // The null back end has no device, yet the 100 ms sample must still end by the clock.
    clock.Advance(100);
    EXPECT_EQ(AIL_sample_status(pSample), AIL_STATUS_DONE);
}

TEST(LibraryDriver, InstalledBackEndWithoutFailOverReportsTheFailure)
{
    RecordingAudioBackend backend;
    // The one failure is used up by the open in StartedLibrary's constructor, so the second open
    // below succeeds on the same back end.
    backend.iDeviceOpensToFail = 1;
    backend.description = "Emulated thing";
    StartedLibrary library(&backend);
    EXPECT_FALSE(library.Driver());
    AILDriver* pDriver = AIL_open_digital_driver(22050, 8, 2, 0);
    ASSERT_TRUE(pDriver);
    char zText[AIL_DESCRIPTION_SIZE];
    AIL_digital_configuration(pDriver, nullptr, nullptr, zText);
    EXPECT_STREQ(zText, "Emulated thing");
    EXPECT_FALSE(AIL_open_digital_driver(22050, 8, 2, 0)) << "one driver at a time";
}

// No StartedLibrary here: the calls must give empty answers instead of crashing. The last two have
// no result to check, so returning at all is the test.
TEST(LibraryDriver, CallsBeforeStartupAreHarmless)
{
    EXPECT_FALSE(AIL_open_digital_driver(44100, 16, 2, 0));
    EXPECT_FALSE(AIL_allocate_sample_handle(nullptr));
    AILProviderIterator state = 0;
    EXPECT_EQ(AIL_enumerate_3D_providers(&state, nullptr, nullptr), 0);
    EXPECT_EQ(AIL_sample_status(nullptr), AIL_STATUS_DONE);
    AIL_service_stream(nullptr, 0);
    AIL_shutdown();
}
} // namespace

namespace
{
TEST_F(Library, AFedStreamOnTheNullOutputPlaysItsFramesByTheClock)
{
    // Three channels are refused, and so is a missing driver.
    EXPECT_EQ(AIL_open_feed_stream(library.Driver(), 22050, 3, 0), nullptr);
    EXPECT_EQ(AIL_open_feed_stream(nullptr, 22050, 2, 0), nullptr);
    AILStream* pStream = AIL_open_feed_stream(library.Driver(), 22050, 2, 0);
    ASSERT_TRUE(pStream);
    const std::vector<int16_t> frames(22050 * 2, 100); // 1 s
    // Lengths are counted in stereo frames, not in values: the vector holds 44100 values but 22050
    // frames.
    AIL_feed_stream(pStream, frames.data(), 22050);
    AIL_start_stream(pStream);
    clock.Advance(500);
    AIL_service_stream(pStream, 0);
    // Half a second at 22050 Hz uses up 11025 of the 22050 frames; one frame is allowed for
    // rounding.
    EXPECT_NEAR(AIL_feed_stream_queued(pStream), 11025u, 1u);
    clock.Advance(1000);
    AIL_service_stream(pStream, 0);
    EXPECT_EQ(AIL_feed_stream_queued(pStream), 0u);
    EXPECT_EQ(AIL_stream_status(pStream), AIL_STATUS_PLAYING) << "dry is not done";
    AIL_end_feed_stream(pStream);
    // The queue is already empty, so ending the feed finishes the stream with no further clock
    // step.
    EXPECT_EQ(AIL_stream_status(pStream), AIL_STATUS_DONE);
    AIL_close_stream(pStream);
}
} // namespace
