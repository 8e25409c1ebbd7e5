/*
 * Drives positional playback against a recording backend and a test clock. A typical test picks a
 * provider name in Start, plays Step.wav or a cache entry with placement parameters, then compares
 * the backend's text log and voice objects with what was asked. Whether the provider opened in
 * Start decides if positional calls work later, while plain playback does not depend on it.
 * ShutdownSound ends the sequence by releasing voices before closing the provider.
 */
#include "SoundTestSupport.h"

namespace
{
class PositionalSoundTest : public SoundTest
{
  protected:
    // Step.wav is written here, but Start is left to each test because the provider name differs
    // between them.
    void SetUp() override
    {
        SoundTest::SetUp();
        WriteWav("Step.wav", 100);
    }
    // Sets the position alone. Volume, group, loop count and callback keep their defaults until a
    // test overrides them.
    static Sound3DParams At(float fX, float fY, float fZ)
    {
        Sound3DParams params;
        params.fPositionX = fX;
        params.fPositionY = fY;
        params.fPositionZ = fZ;
        return params;
    }
};

// The name must match whole and in letter case: the lower-case name, the shortened one and null
// each leave positional sound off.
TEST_F(PositionalSoundTest, ProviderOpensOnlyUnderItsExactName)
{
    struct Case
    {
        const char* zName;
        bool fOpen;
    } cases[] = {{AIL_PROVIDER_HRTF, true},
                 {"openal soft headphones (hrtf)", false},
                 {"OpenAL Soft", false},
                 {nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName ? c.zName : "no name");
        // The backend and its log outlast each pass of the loop, so without clearing, the counts
        // of one case would spill into the next.
        m_backend.log.clear();
        Start(c.zName);
        EXPECT_EQ(IsSound3DProviderOpen(), c.fOpen);
        EXPECT_EQ(m_backend.Count("OpenProvider"), c.fOpen ? 1 : 0);
        if (c.fOpen)
        {
            EXPECT_EQ(m_backend.Count("SetListenerPosition 0 0 0"), 1);
        }
        Sound3DParams params = At(1, 0, 0);
        EXPECT_EQ(Play3DSoundFile("Step.wav", &params) != NO_SOUND, c.fOpen);
        EXPECT_NE(PlaySoundFile("Step.wav"), NO_SOUND) << "plain sounds play either way";
        // Shutting down inside the loop lets the next case start afresh, and has to precede the
        // CloseProvider count.
        ShutdownSound();
        EXPECT_EQ(m_backend.Count("CloseProvider"), c.fOpen ? 1 : 0);
    }
}

TEST_F(PositionalSoundTest, ProviderThatFailsToOpenLeavesPositionalSoundOff)
{
    // The failure must be set up before Start, since that is where the provider is opened.
    m_backend.failingProviders = {AIL_PROVIDER_STEREO};
    Start(AIL_PROVIDER_STEREO);
    EXPECT_FALSE(IsSound3DProviderOpen());
    Sound3DParams params = At(1, 0, 0);
    EXPECT_EQ(Play3DSoundFile("Step.wav", &params), NO_SOUND);
}

TEST_F(PositionalSoundTest, ThreeDSoundIsPlacedAndMoved)
{
    Start(AIL_PROVIDER_STEREO);
    Sound3DParams params = At(3, 4, 5);
    params.iVolume = 100;
    params.iGroup = 12;
    // A loop count of 0 means endless, which the fEndless check below confirms.
    params.iLoopCount = 0;
    // The file was written as Step.wav; playing step.wav and asking for STEP.WAV shows that letter
    // case does not matter in file names.
    SoundId id = Play3DSoundFile("step.wav", &params);
    ASSERT_NE(id, NO_SOUND);
    EXPECT_EQ(m_backend.Matching("StartVoice").back(),
              "StartVoice 3d rate=22050 volume=100 pan=64 loops=0 at=3,4,5");
    const SoundChannel* pChannel = ChannelOf(id);
    EXPECT_EQ(pChannel->iGroup, 12);
    EXPECT_TRUE(pChannel->fEndless);
    EXPECT_TRUE(IsSoundFilePlaying("STEP.WAV"));
    EXPECT_EQ(m_backend.Voices().back()->fMaxDistance, 1.0e8f);
    EXPECT_EQ(m_backend.Voices().back()->fMinDistance, 1.0e8f);
    Set3DSoundPosition(id, -7, 0, 2);
    EXPECT_EQ(m_backend.Voices().back()->position[0], -7.0f);
    Set3DSoundOrientation(id, 0, 0, -1, 0, 1, 0);
    EXPECT_EQ(m_backend.Voices().back()->front[2], -1.0f);
    INT32 iTotal = 1, iCurrent = 1;
    EXPECT_FALSE(GetSoundMsPosition(id, &iTotal, &iCurrent)) << "3D samples give no position";
    EXPECT_EQ(GetSoundVolume(id), 100);
}

TEST_F(PositionalSoundTest, PlainSampleIsNotMovedBySetPosition)
{
    Start(AIL_PROVIDER_STEREO);
    SoundId id = PlaySoundFile("Step.wav");
    // Clearing the log after the plain start leaves just the effect of the two setters, which must
    // send no UpdateVoice although the id is valid.
    m_backend.log.clear();
    Set3DSoundPosition(id, 1, 2, 3);
    Set3DSoundOrientation(id, 0, 0, 1, 0, 1, 0);
    EXPECT_EQ(m_backend.Count("UpdateVoice"), 0);
}

TEST_F(PositionalSoundTest, Mp3AndBadDataAreRefused)
{
    std::vector<UINT8> mp3 = fixtures::MakeMp3(fixtures::ToneSpec{});
    // If no MP3 data could be made, WAV data goes under the .mp3 name. The refusal must hold
    // either way, because it rests on the name and happens without a debug line.
    m_dir.WriteFile("Voice.mp3", mp3.empty() ? Wav(100) : mp3);
    m_dir.WriteFile("Junk.wav", std::string(80, 'j'));
    Start(AIL_PROVIDER_STEREO);
    Sound3DParams params = At(0, 0, 1);
    fixtures::CapturedDebugOutput debug;
    EXPECT_EQ(Play3DSoundFile("Voice.mp3", &params), NO_SOUND) << "by the name alone";
    EXPECT_TRUE(debug.Lines().empty());
    EXPECT_EQ(Play3DSoundFile("Junk.wav", &params), NO_SOUND);
    EXPECT_TRUE(debug.Contains("AIL3D Set Sample Error: the data is not a WAV file"));
    // With no voice allowed, even the good Step.wav fails, and the debug text tells this apart
    // from the bad data above.
    m_backend.iVoiceLimit = 0;
    EXPECT_EQ(Play3DSoundFile("Step.wav", &params), NO_SOUND);
    EXPECT_TRUE(debug.Contains("AIL3D Error: no voice is free on the output"));
    EXPECT_EQ(Play3DSoundFile("Step.wav", nullptr), NO_SOUND);
    // A refused play must not leave a channel occupied.
    EXPECT_EQ(ChannelOf(0), nullptr);
    EXPECT_EQ(m_backend.Count("StartVoice"), 0);
}

TEST_F(PositionalSoundTest, EnvironmentIsSentOncePerChange)
{
    Start(AIL_PROVIDER_STEREO);
    SetEAXEnvironmentPreference(0);
    EXPECT_EQ(m_backend.Count("SetEnvironment"), 0) << "PLAIN is the starting environment";
    // Five calls give three sends: the opening 0 matches the starting state, the second 2 repeats
    // the first, and 2, 9 and the return to 0 are real changes.
    SetEAXEnvironmentPreference(2);
    SetEAXEnvironmentPreference(2);
    SetEAXEnvironmentPreference(9);
    SetEAXEnvironmentPreference(0);
    EXPECT_EQ(m_backend.Matching("SetEnvironment"),
              (std::vector<std::string>{"SetEnvironment CAVE", "SetEnvironment UNDERWATER",
                                        "SetEnvironment PLAIN"}));
    // Assertions throw from here on, so the out-of-range value 10 can be observed; 9 was still
    // accepted above.
    fixtures::AssertionsThrow assertions;
    EXPECT_THROW(SetEAXEnvironmentPreference(10), fixtures::AssertionFailure);
}

TEST_F(PositionalSoundTest, EnvironmentNeedsAProvider)
{
    Start();
    SetEAXEnvironmentPreference(3);
    EXPECT_EQ(m_backend.Count("SetEnvironment"), 0);
}

TEST_F(PositionalSoundTest, RandomThreeDInstanceTakesThePlacement)
{
    Start(AIL_PROVIDER_STEREO);
    RandomSoundParams random;
    random.iMinDelay = 500;
    random.iGroup = -16;
    INT32 iEntry = StartRandomSound("Step.wav", &random);
    // A paused entry is passed over by ServiceRandomSounds, which leaves the start to a caller who
    // can supply the placement.
    SetSoundCacheFlags(iEntry, SOUND_CACHE_RANDOM_PAUSED);
    m_clock.Advance(500);
    ASSERT_TRUE(IsRandomSoundDue(iEntry));
    // fPositionY is left unset and shows up as 0 in the logged position 2,0,-1.
    Sound3DPlacement placement;
    placement.fPositionX = 2;
    placement.fPositionZ = -1;
    placement.iVolume = 77;
    SoundId id = PlayRandom3DSoundNow(iEntry, &placement);
    ASSERT_NE(id, NO_SOUND);
    EXPECT_EQ(m_backend.Matching("StartVoice").back(),
              "StartVoice 3d rate=22050 volume=77 pan=64 loops=1 at=2,0,-1");
    // Volume comes from the placement, but the group still comes from the parameters the entry was
    // started with.
    EXPECT_EQ(ChannelOf(id)->iGroup, -16);
    EXPECT_FALSE(IsRandomSoundDue(iEntry));
    EXPECT_EQ(PlayRandom3DSoundNow(iEntry, nullptr), NO_SOUND);
    // Stopping by group also gives the instance back to the cache entry, so its count returns to
    // 0.
    EXPECT_TRUE(StopSoundsOfGroup(-16));
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiInstanceCount, 0u);
}

TEST_F(PositionalSoundTest, CachedSoundPlaysAsOneShot)
{
    Start(AIL_PROVIDER_STEREO);
    INT32 iEntry = LoadSoundIntoCache("Step.wav");
    Sound3DParams params = At(1, 1, 1);
    EXPECT_NE(Play3DCachedSound(iEntry, &params), NO_SOUND);
    EXPECT_EQ(Play3DCachedSound(127, &params), NO_SOUND);
    EXPECT_EQ(Play3DCachedSound(-1, &params), NO_SOUND);
}

TEST_F(PositionalSoundTest, ShutdownReleasesThreeDChannelsBeforeTheProviderCloses)
{
    Start(AIL_PROVIDER_STEREO);
    Sound3DParams params = At(1, 0, 0);
    // An endless loop keeps the voice alive until ShutdownSound, which must then run the end
    // callback exactly once with its data, 44.
    params.iLoopCount = 0;
    params.pEndCallback = EndCallbacks::Record;
    params.uiCallbackData = 44;
    // The recorded calls are shared static state, so leftovers from earlier tests have to go
    // first.
    EndCallbacks::Calls().clear();
    Play3DSoundFile("Step.wav", &params);
    ShutdownSound();
    EXPECT_EQ(EndCallbacks::Calls(), std::vector<uintptr_t>{44});
    std::vector<std::string> log = m_backend.log;
    auto destroyed = std::find(log.begin(), log.end(), "DestroyVoice 3d");
    auto closed = std::find(log.begin(), log.end(), "CloseProvider");
    ASSERT_NE(destroyed, log.end());
    // Both iterators point into the same copied log, so the smaller one is the earlier event: the
    // voice goes before its provider.
    EXPECT_LT(destroyed, closed);
    EXPECT_FALSE(IsSound3DProviderOpen());
}
} // namespace
