/*
 * Checks the scheduling of random sounds on a clock that the tests advance by hand.
 * StartRandomSound puts a file in the cache and sets its next play time; ServiceRandomSounds then
 * starts entries that are due, while PlayRandomSoundNow starts one on request. Each start draws
 * volume, pan, rate and the next delay from their ranges and raises the entry's instance count. An
 * ended sound keeps counting against the instance limit until ServiceSounds or a stop call
 * releases its channel, so the order of advancing and servicing matters.
 */
#include "SoundTestSupport.h"

namespace
{
class RandomSoundTest : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        WriteWav("Drip.wav", 100);
    }
    // Leaving the maximum at -1 gives a fixed delay: the minimum is used as it stands and nothing
    // is drawn.
    static RandomSoundParams Every(INT32 iMinDelay, INT32 iMaxDelay = -1)
    {
        RandomSoundParams params;
        params.iMinDelay = iMinDelay;
        params.iMaxDelay = iMaxDelay;
        return params;
    }
};

TEST_F(RandomSoundTest, FixedDelayPlaysExactlyThatLongAfterEachStart)
{
    Start();
    RandomSoundParams params = Every(1000);
    INT32 iEntry = StartRandomSound("Drip.wav", &params);
    ASSERT_GE(iEntry, 0);
    const SoundCacheEntry* pEntry = GetSoundCacheEntry(iEntry);
    EXPECT_EQ(pEntry->uiFlags & (SOUND_CACHE_RANDOM | SOUND_CACHE_KEPT),
              SOUND_CACHE_RANDOM | SOUND_CACHE_KEPT);
    EXPECT_EQ(pEntry->iGroup, SOUND_GROUP_RANDOM_DEFAULT);
    EXPECT_EQ(pEntry->uiInstanceLimit, 1u);
    // With the start at T, nothing plays at T+999, the sound starts at T+1000, and the next time
    // becomes T+2000, counted from that start.
    UINT32 uiStart = m_clock.Now();
    EXPECT_EQ(pEntry->uiNextPlayTime, uiStart + 1000);
    m_clock.Advance(999);
    ServiceRandomSounds();
    EXPECT_EQ(pEntry->uiInstanceCount, 0u);
    m_clock.Advance(1);
    ServiceRandomSounds();
    EXPECT_EQ(pEntry->uiInstanceCount, 1u);
    EXPECT_EQ(pEntry->uiNextPlayTime, uiStart + 2000);
    EXPECT_EQ(m_backend.Count("StartVoice"), 1);
}

TEST_F(RandomSoundTest, LimitOneWaitsUntilTheInstanceIsReleased)
{
    WriteWav("Long.wav", 3000);
    Start();
    RandomSoundParams params = Every(1000);
    INT32 iEntry = StartRandomSound("Long.wav", &params);
    const SoundCacheEntry* pEntry = GetSoundCacheEntry(iEntry);
    m_clock.Advance(1000);
    ServiceRandomSounds();
    // This is time 2000, when the next play is due but the 3000-long sound begun at 1000 is still
    // running, so the limit of one holds it back.
    m_clock.Advance(1000);
    EXPECT_FALSE(IsRandomSoundDue(iEntry)) << "one instance plays already";
    ServiceRandomSounds();
    EXPECT_EQ(m_backend.Count("StartVoice"), 1);
    m_clock.Advance(2000); // the instance has ended, but is not yet released
    ServiceRandomSounds();
    EXPECT_EQ(m_backend.Count("StartVoice"), 1);
    // Releasing the ended sound drops the count to 0, and the overdue entry can start at once
    // without a further delay.
    ServiceSounds();
    EXPECT_EQ(pEntry->uiInstanceCount, 0u);
    EXPECT_TRUE(IsRandomSoundDue(iEntry));
    ServiceRandomSounds();
    EXPECT_EQ(m_backend.Count("StartVoice"), 2);
    EXPECT_EQ(GetSoundChannel(0)->iGroup, SOUND_GROUP_RANDOM_DEFAULT);
}

TEST_F(RandomSoundTest, DrawsComeInTheOrderVolumePanRateDelay)
{
    Start();
    RandomSoundParams params = Every(1000, 2000);
    params.iMinVolume = 40;
    params.iMaxVolume = 60;
    params.iMinPan = 0;
    params.iMaxPan = 40;
    params.iMinRate = 11025;
    params.iMaxRate = 13025;
    params.iGroup = 7;
    params.iInstanceLimit = 3;
    // Random(n) = n * r / 32767 % n: r = 16384 halves the span, 8192 quarters
    // it, 24576 takes three quarters.
    fixtures::ScriptedRandom random({8192, 16384, 8192, 16384, 24576});
    // The first scripted value is spent here on the first delay: 1000 * 8192 / 32767 gives 250, so
    // the entry is due after 1250. The other four go to PlayRandomSoundNow.
    INT32 iEntry = StartRandomSound("Drip.wav", &params);
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiNextPlayTime, m_clock.Now() + 1250);
    m_clock.Advance(1250);
    SoundId id = PlayRandomSoundNow(iEntry);
    ASSERT_NE(id, NO_SOUND);
    // Volume is 40 + 10, pan 0 + 10 and rate 11025 + 1000. A changed draw order would hand these
    // values to the wrong ranges.
    EXPECT_EQ(m_backend.Matching("StartVoice").back(),
              "StartVoice sample rate=12025 volume=50 pan=10 loops=1");
    // The last draw takes three quarters of the span of 1000, so the next delay is 1000 + 750.
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiNextPlayTime, m_clock.Now() + 1750);
    EXPECT_EQ(ChannelOf(id)->iGroup, 7);
    EXPECT_EQ(random.Drawn(), 5u);
}

TEST_F(RandomSoundTest, EqualBoundsGiveThatValueWithoutADraw)
{
    Start();
    RandomSoundParams params = Every(500);
    params.iMinVolume = params.iMaxVolume = 33;
    params.iMinPan = params.iMaxPan = 100;
    fixtures::ScriptedRandom random({12345});
    INT32 iEntry = StartRandomSound("Drip.wav", &params);
    // The clock has not moved, so this start shows that PlayRandomSoundNow does not wait for the
    // due time.
    PlayRandomSoundNow(iEntry);
    EXPECT_EQ(m_backend.Matching("StartVoice").back(),
              "StartVoice sample rate=22050 volume=33 pan=100 loops=1");
    // Rate and maximum delay were never set, and they use up no random value either.
    EXPECT_EQ(random.Drawn(), 0u);
}

TEST_F(RandomSoundTest, PausedEntryIsLeftToItsCallerButStillDue)
{
    Start();
    RandomSoundParams params = Every(100);
    INT32 iEntry = StartRandomSound("Drip.wav", &params);
    SetSoundCacheFlags(iEntry, SOUND_CACHE_RANDOM_PAUSED);
    m_clock.Advance(100);
    ServiceRandomSounds();
    EXPECT_EQ(m_backend.Count("StartVoice"), 0);
    EXPECT_TRUE(IsRandomSoundDue(iEntry));
    // Both bits are passed, but just the pause is lifted. Callers cannot clear the loaded bit this
    // way.
    ClearSoundCacheFlags(iEntry, SOUND_CACHE_RANDOM_PAUSED | SOUND_CACHE_LOADED);
    EXPECT_TRUE(GetSoundCacheEntry(iEntry)->uiFlags & SOUND_CACHE_LOADED)
        << "the loaded bit is the cache's own";
    ServiceRandomSounds();
    EXPECT_EQ(m_backend.Count("StartVoice"), 1);
}

TEST_F(RandomSoundTest, MissingMinimumDelayRefusesButLeavesTheFlags)
{
    Start();
    // Default parameters hold no minimum delay, which makes the start fail with -1. The file is
    // cached and flagged random before that check, so the entry can still be found afterwards.
    RandomSoundParams params;
    EXPECT_EQ(StartRandomSound("Drip.wav", &params), -1);
    INT32 iEntry = FindSoundCacheEntry("Drip.wav");
    ASSERT_GE(iEntry, 0);
    EXPECT_TRUE(GetSoundCacheEntry(iEntry)->uiFlags & SOUND_CACHE_RANDOM);
    EXPECT_EQ(StartRandomSound("Missing.wav", &params), -1);
    EXPECT_EQ(StartRandomSound("Drip.wav", nullptr), -1);
}

TEST_F(RandomSoundTest, DueSoundWithoutAFreeChannelIsTriedAgain)
{
    WriteWav("Long.wav", 10000);
    Start();
    // Fills every channel with sounds long enough to outlast the test.
    for (int i = 0; i < SOUND_CHANNELS; ++i)
        PlaySoundFile("Long.wav");
    RandomSoundParams params = Every(100);
    INT32 iEntry = StartRandomSound("Drip.wav", &params);
    UINT32 uiDue = GetSoundCacheEntry(iEntry)->uiNextPlayTime;
    m_clock.Advance(100);
    ServiceRandomSounds();
    // A start that fails for want of a channel must leave the due time alone; moving it on would
    // skip this play instead of retrying it at the next service.
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiNextPlayTime, uiDue);
    EXPECT_TRUE(IsRandomSoundDue(iEntry));
    // One freed channel is enough, and StopSound frees it without a ServiceSounds call.
    StopSound(5);
    ServiceRandomSounds();
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiInstanceCount, 1u);
}

TEST_F(RandomSoundTest, StopRandomSoundsReleasesTheirChannelsAndUnflagsThem)
{
    WriteWav("Other.wav", 5000);
    Start();
    RandomSoundParams params = Every(100);
    // The first instance still counts after it has ended, so a limit of one would refuse the
    // second start below.
    params.iInstanceLimit = 2;
    INT32 iEntry = StartRandomSound("Drip.wav", &params);
    m_clock.Advance(100);
    SoundId a = PlayRandomSoundNow(iEntry);
    m_clock.Advance(150); // a has ended, not released
    SoundId b = PlayRandomSoundNow(iEntry);
    SoundId other = PlaySoundFile("Other.wav");
    StopRandomSounds();
    EXPECT_EQ(ChannelOf(a), nullptr);
    EXPECT_EQ(ChannelOf(b), nullptr);
    EXPECT_TRUE(IsSoundPlaying(other));
    // The random and kept flags are both gone, leaving an ordinary loaded entry.
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiFlags, SOUND_CACHE_LOADED);
    EXPECT_EQ(GetSoundCacheEntry(iEntry)->uiInstanceCount, 0u);
    m_clock.Advance(1000);
    ServiceRandomSounds();
    // The three starts are a, b and Other.wav; the long wait after the stop adds none.
    EXPECT_EQ(m_backend.Count("StartVoice"), 3);
}
} // namespace
