/*
 * Drives the sound system end to end: tests write WAV or MP3 files, or a sound library, into a
 * temporary game directory, start the system, play sounds by path and read the outcome from the
 * channels, the cache entries, the back end's log and the recorded end callbacks. Sounds end
 * through the fake clock, so a test advances it past a sound's length and then usually calls
 * ServiceSounds, which releases ended channels and fires their callbacks. Settings that the start
 * depends on, such as the enabled switch, the back end or a sound library, are put in place before
 * Start.
 */
#include <fcntl.h>
#include <filesystem>
#include <utility>

#include "SoundTestSupport.h"
#include "audio/SoundDecoder.h"
#include "fixtures/Mp3Frames.h"
#include "platform/LibraryWriter.h"

namespace
{
// Writes the sound library, Data/Sound/Sound.dvl, holding one file; true when
// the file database opens with it.
bool InstallSoundLibrary(fixtures::TempDir& dir, const std::string& name,
                         std::vector<UINT8> contents)
{
    // The second argument is the folder the library stands for: a file added as "Bell.wav" is
    // later played as Data\Sound\Bell.wav.
    LibraryWriter library("Sound", "Data\\Sound\\");
    bool fAdded = library.AddFile(name, std::move(contents));
    dir.WriteFile("Data/Sound/Sound.dvl", library.Build());
    // The library has to be on disk before the file database opens. If AddFile failed, the
    // database is not opened at all and the caller's ASSERT_TRUE ends the test.
    return fAdded && InitializeFileDatabase();
}

// Has the sound report its end to EndCallbacks with uiData, and forgets the
// calls recorded so far.
void RecordEndOf(SoundParams& params, UINT32 uiData)
{
    params.pEndCallback = EndCallbacks::Record;
    params.uiCallbackData = uiData;
    // The list is a function-local static that outlives each fixture, so calls recorded by an
    // earlier test would otherwise count in this one.
    EndCallbacks::Calls().clear();
}

// ---- start, shutdown, sound off -------------------------------------------

TEST_F(SoundTest, SoundOffStartsSilentlyAndEveryOperationFails)
{
    WriteWav("Data/Door.wav", 100);
    SetSoundEnabled(false);
    // Start asserts that StartSound returns true, so being switched off counts as a successful
    // start that opens no device. The switch is set before it for that reason.
    Start();
    EXPECT_FALSE(IsSoundStarted());
    EXPECT_EQ(m_backend.Count("OpenDevice"), 0);
    EXPECT_EQ(PlaySoundFile("Data\\Door.wav"), NO_SOUND);
    EXPECT_EQ(PlayStreamedSoundFile("Data\\Door.wav"), NO_SOUND);
    EXPECT_FALSE(IsSoundPlaying(0));
    // Both outputs begin at 7 so that the zeros below prove the failing call wrote them.
    INT32 iTotal = 7, iCurrent = 7;
    EXPECT_FALSE(GetSoundMsPosition(0, &iTotal, &iCurrent));
    EXPECT_EQ(iTotal, 0);
    EXPECT_EQ(iCurrent, 0);
    EXPECT_EQ(GetSoundElapsedTime(0), 0u);
    EXPECT_EQ(GetDigitalSoundDriver(), nullptr);
    EXPECT_TRUE(ServiceSounds());
    EXPECT_TRUE(StopSoundsAndFlushCache());
    ShutdownSound();
    EXPECT_EQ(m_sleeps, std::vector<UINT32>{1000}) << "the pause happens without sound too";
}

// Four formats, from 44100 16 2 down to 11025 8 1, are tried in two passes, the second through
// wave out. Three failures therefore land on the last format of the first pass, four on the first
// format of the second, seven on its last, and eight leave nothing. A device described as emulated
// also leads to wave out, although its first open succeeded.
TEST_F(SoundTest, DriverFormatsAreTriedInOrderThenThroughWaveOut)
{
    struct Case
    {
        int iFailures;
        std::string description;
        std::string opened; // the OpenDevice line that succeeded, "" for none
        bool fWaveOut;
    } cases[] = {
        {0, "Recording output", "OpenDevice 44100 16 2", false},
        {3, "Recording output", "OpenDevice 11025 8 1", false},
        {4, "Recording output", "OpenDevice 44100 16 2", true},
        {7, "Recording output", "OpenDevice 11025 8 1", true},
        {8, "Recording output", "", true},
        {0, "Primary Sound Driver (EMULATED)", "OpenDevice 44100 16 2", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.iFailures << " failures, " << c.description);
        // The back end serves all cases, so without clearing its log the counts below would add up
        // from case to case.
        m_backend.log.clear();
        m_backend.iDeviceOpensToFail = c.iFailures;
        m_backend.description = c.description;
        Start();
        EXPECT_EQ(IsSoundStarted(), !c.opened.empty());
        std::vector<std::string> opens = m_backend.Matching("OpenDevice");
        if (!c.opened.empty())
        {
            EXPECT_EQ(opens.back(), c.opened);
        }
        EXPECT_EQ(m_backend.Count("SetPreference 15 1") == 1, c.fWaveOut);
        EXPECT_EQ(m_backend.Count("SetPreference 1 32"), 1);
        ShutdownSound();
    }
}

// ---- samples and the cache -------------------------------------------------

TEST_F(SoundTest, SampleFromDiskAndFromALibraryPlaysAndSharesItsCacheEntry)
{
    // Door.wav lies on disk and Bell.wav inside the library, yet both are reached through the same
    // folder path.
    WriteWav("Data/Sound/Door.wav", 100);
    ASSERT_TRUE(InstallSoundLibrary(m_dir, "Bell.wav", Wav(200)));
    Start();

    SoundId first = PlaySoundFile("data\\sound\\door.wav");
    SoundId second = PlaySoundFile("DATA\\SOUND\\DOOR.WAV");
    SoundId bell = PlaySoundFile("Data\\Sound\\Bell.wav");
    EXPECT_EQ(first, 0) << "ids start at 0";
    EXPECT_EQ(second, 1);
    EXPECT_EQ(bell, 2);
    INT32 iDoor = FindSoundCacheEntry("Data\\Sound\\Door.wav");
    ASSERT_GE(iDoor, 0);
    // Names are cached in upper case, so the spellings used above meet in one entry, whose play
    // count goes up with each play.
    EXPECT_STREQ(GetSoundCacheEntry(iDoor)->zName, "DATA\\SOUND\\DOOR.WAV");
    EXPECT_EQ(GetSoundCacheEntry(iDoor)->iPlayCount, 2);
    // The cache counts whole file images, headers included, and the second play of Door.wav adds
    // nothing.
    EXPECT_EQ(GetSoundCachedBytes(), Wav(100).size() + Wav(200).size());
    EXPECT_TRUE(IsSoundFilePlaying("data\\sound\\bell.wav"));

    INT32 iTotal = 0, iCurrent = 0;
    // At 150 ms the 100 ms door has ended and the 200 ms bell is at 150. No service has run, so
    // the queries themselves notice the end.
    m_clock.Advance(150);
    EXPECT_TRUE(GetSoundMsPosition(bell, &iTotal, &iCurrent));
    EXPECT_EQ(iTotal, 200);
    EXPECT_EQ(iCurrent, 150);
    EXPECT_EQ(GetSoundElapsedTime(bell), 150u);
    EXPECT_FALSE(IsSoundPlaying(first));
    EXPECT_TRUE(IsSoundPlaying(bell));
    // The bell now stands at exactly 200 ms, its full length, which already counts as ended.
    m_clock.Advance(50);
    EXPECT_FALSE(IsSoundFilePlaying("Data\\Sound\\Bell.wav"));
}

TEST_F(SoundTest, StreamThresholdRefusesFilesFromItsSizeOn)
{
    // A file of exactly the threshold's size is refused and one a byte smaller is accepted, so the
    // rule is size < threshold.
    m_dir.WriteFile("Big.wav", fixtures::MakeWavOfSize(SOUND_DEFAULT_STREAM_THRESHOLD));
    m_dir.WriteFile("Smaller.wav", fixtures::MakeWavOfSize(SOUND_DEFAULT_STREAM_THRESHOLD - 1));
    Start();
    EXPECT_EQ(PlaySoundFile("Big.wav"), NO_SOUND);
    EXPECT_NE(PlaySoundFile("Smaller.wav"), NO_SOUND);
    SetSoundStreamThreshold(819200);
    // The same file was played a moment ago, but the lowered threshold still refuses it: having
    // been loaded before does not exempt a file.
    EXPECT_EQ(PlaySoundFile("Smaller.wav"), NO_SOUND);
    SetSoundStreamThreshold(0);
    EXPECT_NE(PlaySoundFile("Smaller.wav"), NO_SOUND) << "0 restores the default";
}

TEST_F(SoundTest, MissingWavFallsBackToMp3AndBack)
{
    std::vector<UINT8> mp3 = fixtures::MakeMp3(fixtures::ToneSpec{});
    if (mp3.empty())
        GTEST_SKIP() << "libsndfile cannot write MP3 here";
    m_dir.WriteFile("Music/Theme.mp3", mp3);
    WriteWav("Music/Voice.wav", 100);
    Start();
    // The request names a .wav that does not exist. The cache entry is filed under the name of the
    // file that was found, THEME.MP3, and not under the requested name.
    SoundId theme = PlaySoundFile("Music\\Theme.wav");
    EXPECT_NE(theme, NO_SOUND);
    EXPECT_GE(FindSoundCacheEntry("MUSIC\\THEME.MP3"), 0);
    EXPECT_LT(FindSoundCacheEntry("MUSIC\\THEME.WAV"), 0);
    EXPECT_NE(PlaySoundFile("Music\\Voice.mp3"), NO_SOUND);
    EXPECT_GE(FindSoundCacheEntry("MUSIC\\VOICE.WAV"), 0);
    // With neither extension on disk, the fallback has nothing to offer and the play fails.
    EXPECT_EQ(PlaySoundFile("Music\\Nothing.wav"), NO_SOUND);
}

TEST_F(SoundTest, TooLongPathsAndBadFilesAreRefused)
{
    // The text begins with RIFF and the file exists, so the refusal comes from its contents and
    // not from a missing file.
    m_dir.WriteFile("Bad.wav", std::string("RIFF but not really a wave file at all"));
    Start();
    EXPECT_EQ(PlaySoundFile(std::string(300, 'a').c_str()), NO_SOUND);
    EXPECT_EQ(LoadSoundIntoCache(std::string(128, 'a').c_str()), -1);
    EXPECT_EQ(PlaySoundFile("Bad.wav"), NO_SOUND);
    // ChannelOf wants a channel that has the id and also holds a sample or stream. Null for 0, the
    // first id, shows that the failed plays kept no channel.
    EXPECT_EQ(ChannelOf(0), nullptr);
    EXPECT_EQ(PlaySoundFile(nullptr), NO_SOUND);
}

TEST_F(SoundTest, ChannelsRunOutAndAJustFinishedOneIsReusedAtOnce)
{
    WriteWav("Short.wav", 100);
    WriteWav("Long.wav", 1000);
    Start();
    SoundParams params;
    RecordEndOf(params, 77);
    // The short sound takes channel 0, and the loop below fills the other 31 with long ones.
    EXPECT_EQ(PlaySoundFile("Short.wav", &params), 0);
    for (int i = 1; i < SOUND_CHANNELS; ++i)
        ASSERT_NE(PlaySoundFile("Long.wav"), NO_SOUND);
    EXPECT_EQ(PlaySoundFile("Long.wav"), NO_SOUND) << "all 32 channels play";
    // This ends only the 100 ms sound, and no ServiceSounds follows. The next play has to find the
    // ended channel itself, release it and fire its callback with 77.
    m_clock.Advance(100);
    SoundId id = PlaySoundFile("Long.wav");
    // Ids 0 to 31 went to the first 32 sounds; the refused play used none up, so the next id is
    // 32.
    EXPECT_EQ(id, 32);
    EXPECT_EQ(GetSoundChannel(0)->id, id) << "the finished channel is taken before a service";
    EXPECT_EQ(EndCallbacks::Calls(), std::vector<uintptr_t>{77});
}

// The entry evicted is the one with the most plays among those neither marked as kept nor in use
// by a channel. Plays here: A 2, B 5, C 3, D 1.
TEST_F(SoundTest, EvictionTakesTheMostPlayedEntryThatIsFreeToGo)
{
    const UINT32 uiSize = 2000000; // four fit in the byte limit, five do not
    for (const char* zName : {"A.wav", "B.wav", "C.wav", "D.wav", "E.wav", "F.wav"})
        m_dir.WriteFile(zName, fixtures::MakeWavOfSize(uiSize));
    Start();
    auto playTimes = [](const char* zName, int iTimes)
    {
        for (int i = 0; i < iTimes; ++i)
            PlaySoundFile(zName);
    };
    playTimes("A.wav", 2);
    SoundParams endless = Endless();
    PlaySoundFile("B.wav", &endless); // kept while it plays
    playTimes("B.wav", 4);
    playTimes("C.wav", 3);
    playTimes("D.wav", 1);
    // Long enough for the counted plays to end. ServiceSounds then frees their channels, which
    // would otherwise hold on to A, C and D; the endless B plays on.
    m_clock.Advance(100000);
    ServiceSounds();
    EXPECT_EQ(GetSoundCachedBytes(), 4 * uiSize);

    // E would bring the cache to 10,000,000 bytes, so one entry must go. B has the most plays, 5,
    // but is kept, which leaves C with 3.
    EXPECT_NE(PlaySoundFile("E.wav"), NO_SOUND);
    EXPECT_LT(FindSoundCacheEntry("C.wav"), 0) << "C is the most played one not kept";
    EXPECT_GE(FindSoundCacheEntry("B.wav"), 0);
    EXPECT_GE(FindSoundCacheEntry("A.wav"), 0);
    EXPECT_EQ(GetSoundCachedBytes(), 4 * uiSize);

    // E now has two plays, as many as A, but its channel is still playing. Only A and D are free
    // to go when F arrives, and A has more plays.
    PlaySoundFile("E.wav"); // E plays now: referred to by its channel
    EXPECT_NE(PlaySoundFile("F.wav"), NO_SOUND);
    EXPECT_LT(FindSoundCacheEntry("A.wav"), 0) << "A (2 plays) beats D (1), E is busy";
    EXPECT_GE(FindSoundCacheEntry("E.wav"), 0);
}

// With all 128 entries loaded, one more file evicts one entry by the same rule
// and takes its place; with nothing free to go, the load fails and leaves no
// file open.
TEST_F(SoundTest, FullCacheEvictsOneEntryForTheNextFile)
{
    auto name = [](int i)
    {
        char zName[16];
        std::snprintf(zName, sizeof(zName), "S%03d.WAV", i);
        return std::string(zName);
    };
    // One file more than the cache has entries: S000.WAV to S127.WAV fill it and S128.WAV is the
    // one too many.
    for (int i = 0; i <= SOUND_CACHE_ENTRIES; ++i)
        WriteWav(name(i), 10);
    Start();
    // Each file must land in the entry of its own number, because the checks below use file
    // numbers as entry indexes.
    for (int i = 0; i < SOUND_CACHE_ENTRIES; ++i)
        ASSERT_EQ(LoadSoundIntoCache(name(i).c_str()), i);
    // Entries 9 and 5 get two plays each and 40 gets one, so the tie for most played is settled by
    // the lower index, 5.
    for (int iEntry : {9, 5, 9, 5, 40})
        ASSERT_NE(PlaySoundFile(name(iEntry).c_str()), NO_SOUND);
    // The 10 ms sounds end here and the service releases their channels, so the played entries
    // become free to go.
    m_clock.Advance(1000);
    ServiceSounds();
    const UINT32 uiFullBytes = GetSoundCachedBytes();

    EXPECT_EQ(LoadSoundIntoCache(name(SOUND_CACHE_ENTRIES).c_str()), 5)
        << "the most played entry, the lowest index among equals";
    EXPECT_LT(FindSoundCacheEntry(name(5).c_str()), 0);
    EXPECT_EQ(FindSoundCacheEntry(name(9).c_str()), 9);
    EXPECT_EQ(GetSoundCachedBytes(), uiFullBytes) << "one file of the same size in, one out";

    // Marking every entry as kept leaves none to evict.
    for (INT32 i = 0; i < SOUND_CACHE_ENTRIES; ++i)
        SetSoundCacheFlags(i, SOUND_CACHE_KEPT);
    // S005.WAV was evicted above, so playing it needs an entry again; with none to be had, both
    // the load and the play fail.
    EXPECT_EQ(LoadSoundIntoCache(name(5).c_str()), -1);
    EXPECT_EQ(PlaySoundFile(name(5).c_str()), NO_SOUND);
    EXPECT_EQ(GetSoundCachedBytes(), uiFullBytes);
    // The failed loads must also leave the table alone: entry 5 still holds S128.WAV.
    EXPECT_EQ(FindSoundCacheEntry(name(SOUND_CACHE_ENTRIES).c_str()), 5);
    // A file left open by a failed load would still occupy a handle, and this open would then get
    // another number than 1.
    FileHandle handle = FileOpen(name(0).c_str(), FILE_ACCESS_READ, false);
    EXPECT_EQ(handle, MakeFileHandle(DISK_FILE_LIBRARY_INDEX, 1)) << "no handle left open";
    FileClose(handle);
}

TEST_F(SoundTest, EndlessSampleKeepsItsEntryOnlyWhileSomethingPlaysIt)
{
    WriteWav("Loop.wav", 100);
    Start();
    SoundParams endless = Endless();
    SoundId first = PlaySoundFile("Loop.wav", &endless);
    SoundId second = PlaySoundFile("Loop.wav", &endless);
    INT32 iEntry = FindSoundCacheEntry("Loop.wav");
    // A thousand lengths of the 100 ms file: a loop count of 0 repeats without end.
    m_clock.Advance(100000);
    EXPECT_TRUE(IsSoundPlaying(first));
    // An endless play marks its entry as kept, which protects it from eviction. The mark belongs
    // to the entry and not to one sound, so it goes when the last endless play stops.
    EXPECT_TRUE(GetSoundCacheEntry(iEntry)->uiFlags & SOUND_CACHE_KEPT);
    EXPECT_TRUE(StopSound(first));
    EXPECT_TRUE(GetSoundCacheEntry(iEntry)->uiFlags & SOUND_CACHE_KEPT) << "second still plays";
    EXPECT_TRUE(StopSound(second));
    EXPECT_FALSE(GetSoundCacheEntry(iEntry)->uiFlags & SOUND_CACHE_KEPT);
}

TEST_F(SoundTest, StopSoundOfAnEndedSoundLeavesItToTheService)
{
    WriteWav("Short.wav", 100);
    Start();
    SoundId id = PlaySoundFile("Short.wav");
    m_clock.Advance(100);
    // The sound has run out but still holds its channel. StopSound reports false and leaves the
    // channel as it is, so that ServiceSounds remains the one to release it.
    EXPECT_FALSE(StopSound(id));
    EXPECT_NE(ChannelOf(id), nullptr);
    ServiceSounds();
    EXPECT_EQ(ChannelOf(id), nullptr);
    // A released channel lets go of its cache entry, shown by the index -1.
    EXPECT_EQ(GetSoundChannel(0)->iCacheEntry, -1);
    EXPECT_FALSE(StopSound(12345));
}

TEST_F(SoundTest, GroupsAndKeptSoundsStopTogether)
{
    WriteWav("A.wav", 1000);
    Start();
    SoundParams group;
    group.iGroup = 5;
    SoundId a = PlaySoundFile("A.wav", &group);
    SoundId b = PlaySoundFile("A.wav", &group);
    SoundId c = PlaySoundFile("A.wav");
    KeepSound(c);
    EXPECT_EQ(ChannelOf(c)->iGroup, SOUND_GROUP_NONE);
    // The result tells whether something was stopped, so the same call on the emptied group
    // returns false below. The ungrouped sound c plays on, and StopKeptSounds follows the same
    // rule.
    EXPECT_TRUE(StopSoundsOfGroup(5));
    EXPECT_FALSE(IsSoundPlaying(a));
    EXPECT_FALSE(IsSoundPlaying(b));
    EXPECT_TRUE(IsSoundPlaying(c));
    EXPECT_FALSE(StopSoundsOfGroup(5));
    EXPECT_TRUE(StopKeptSounds());
    EXPECT_FALSE(IsSoundPlaying(c));
    EXPECT_FALSE(StopKeptSounds());
}

// ---- fades and volumes --------------------------------------------------------

TEST_F(SoundTest, FadeStepsOneUnitPerServiceAndStopsAtOneWithItsCallback)
{
    WriteWav("Loop.wav", 100);
    Start();
    SoundParams params = Endless();
    RecordEndOf(params, 9);
    SoundId id = PlaySoundFile("Loop.wav", &params);
    EXPECT_EQ(GetSoundVolume(id), 127);
    EXPECT_FALSE(FadeSoundVolume(id, 127, 1000, true)) << "already there";
    // Going from 127 to 0 in 1270 ms gives one unit every 10 ms. The last argument asks for the
    // sound to be stopped when the fade is over.
    ASSERT_TRUE(FadeSoundVolume(id, 0, 1270, true));
    ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 127) << "the first step waits for its interval";
    m_clock.Advance(9);
    ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 127);
    m_clock.Advance(1);
    ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 126);
    // Although 500 ms would cover 50 steps, a late service does not catch up: the volume goes from
    // 126 to 125.
    m_clock.Advance(500);
    ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 125) << "at most one unit per service";
    // 123 further steps of 10 ms take the volume from 125 to 2.
    for (int i = 0; i < 123; ++i)
    {
        m_clock.Advance(10);
        ServiceSounds();
    }
    EXPECT_EQ(GetSoundVolume(id), 2);
    EXPECT_TRUE(EndCallbacks::Calls().empty());
    m_clock.Advance(10);
    ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 1);
    // The volume has reached 1 and the sound is still there. The next step does not go on to 0 but
    // stops the sound, and its callback arrives with 9.
    m_clock.Advance(10);
    ServiceSounds();
    EXPECT_FALSE(IsSoundPlaying(id));
    EXPECT_EQ(EndCallbacks::Calls(), std::vector<uintptr_t>{9});
}

TEST_F(SoundTest, FadeUpAndSetVolumeEndingAFade)
{
    WriteWav("Loop.wav", 100);
    Start();
    SoundParams params = Endless();
    params.iVolume = 10;
    SoundId id = PlaySoundFile("Loop.wav", &params);
    // With a duration of 0 each service makes a step, even though the clock stands still. Going
    // from 10 to 127 takes 117 services, so the remaining 83 show that the fade does not
    // overshoot.
    ASSERT_TRUE(FadeSoundVolume(id, 200, 0, false)) << "a target above 126 is 127";
    for (int i = 0; i < 200; ++i)
        ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 127);
    ASSERT_TRUE(FadeSoundVolume(id, 0, 0, false));
    ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 126);
    // Setting a volume by hand cancels the running fade; otherwise the ten services below would
    // pull it down to 50.
    EXPECT_TRUE(SetSoundVolume(id, 60));
    for (int i = 0; i < 10; ++i)
        ServiceSounds();
    EXPECT_EQ(GetSoundVolume(id), 60) << "the fade ended at the new volume";
    EXPECT_FALSE(SetSoundVolume(999, 60));
    EXPECT_EQ(GetSoundVolume(999), -1);
}

TEST_F(SoundTest, DefaultVolumeAppliesWhenTheRecordLeavesItOut)
{
    WriteWav("A.wav", 100);
    Start();
    SetDefaultSoundVolume(90);
    EXPECT_EQ(GetSoundVolume(PlaySoundFile("A.wav")), 90);
    // A default outside the range is cut to 127, the highest volume.
    SetDefaultSoundVolume(500);
    EXPECT_EQ(GetSoundVolume(PlaySoundFile("A.wav")), 127);
}

TEST_F(SoundTest, RateAndRateVariationFollowTheRecord)
{
    WriteWav("A.wav", 100);
    Start();
    // The variation is 10 percent of 20000 to either side, a span of 4000 starting at 18000. The
    // scripted 0 gives the bottom, 18000, and 32766 scales to 3999, which gives 21999.
    fixtures::ScriptedRandom random({0, 32766});
    SoundParams params;
    params.iRate = 20000;
    params.iRateVariation = 10; // 18000 + Random(4000)
    PlaySoundFile("A.wav", &params);
    PlaySoundFile("A.wav", &params);
    std::vector<std::string> starts = m_backend.Matching("StartVoice");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[0].find("rate=18000"), std::string::npos) << starts[0];
    EXPECT_NE(starts[1].find("rate=21999"), std::string::npos) << starts[1];
}

TEST_F(SoundTest, EndCallbackMayStartANewSoundOnTheChannelItFrees)
{
    WriteWav("Short.wav", 100);
    WriteWav("Next.wav", 1000);
    Start();
    // Static, because the callback captures nothing and can still reach it. It is reset on the
    // next line since a static keeps its value if the test runs again in the same process.
    static SoundId s_next;
    s_next = NO_SOUND;
    SoundParams params;
    params.pEndCallback = [](uintptr_t)
    {
        SoundParams endless;
        endless.iLoopCount = 0;
        s_next = PlaySoundFile("Next.wav", &endless);
    };
    SoundId first = PlaySoundFile("Short.wav", &params);
    m_clock.Advance(100);
    // The service must release the channel before it runs the callback, so that the play inside
    // can take it, and must leave the channel alone afterwards, since it then belongs to the new
    // sound.
    ServiceSounds();
    EXPECT_FALSE(IsSoundPlaying(first));
    ASSERT_NE(s_next, NO_SOUND);
    const SoundChannel* pChannel = ChannelOf(s_next);
    ASSERT_EQ(pChannel, GetSoundChannel(0)) << "the freed channel";
    EXPECT_EQ(pChannel->iCacheEntry, FindSoundCacheEntry("Next.wav"));
    EXPECT_TRUE(pChannel->fEndless);
    // Five lengths of the 1000 ms file: the loop count given inside the callback is in force.
    m_clock.Advance(5000);
    ServiceSounds();
    EXPECT_TRUE(IsSoundPlaying(s_next));
}

// ---- streams --------------------------------------------------------------

TEST_F(SoundTest, StreamsPlayFromDiskAndFromALibraryAndAreServiced)
{
    WriteWav("Data/Speech/Hello.wav", 500);
    ASSERT_TRUE(InstallSoundLibrary(m_dir, "Music\\Theme.wav", Wav(800)));
    Start();

    SoundParams params;
    RecordEndOf(params, 3);
    SoundId hello = PlayStreamedSoundFile("Data\\Speech\\Hello.wav", &params);
    SoundId theme = PlayStreamedSoundFile("Data\\Sound\\Music\\Theme.wav");
    ASSERT_NE(hello, NO_SOUND);
    ASSERT_NE(theme, NO_SOUND);
    // A stream from a plain disk file needs no extra descriptor and shows -1; a library stream
    // keeps one of its own, checked below.
    EXPECT_EQ(ChannelOf(hello)->iStreamFile, -1);
    EXPECT_EQ(ChannelOf(hello)->iGroup, -1);
    EXPECT_EQ(ChannelOf(hello)->iCacheEntry, -1);
    // Noted while the stream plays, because the channel gives the descriptor up when it is
    // released.
    int iDescriptor = ChannelOf(theme)->iStreamFile;
    ASSERT_GE(iDescriptor, 0);
    EXPECT_EQ(GetSoundCachedBytes(), 0u) << "streams are not cached";

    INT32 iTotal = 0, iCurrent = 0;
    EXPECT_TRUE(GetSoundMsPosition(theme, &iTotal, &iCurrent));
    EXPECT_EQ(iTotal, 800) << "the library entry's own sound";
    ServiceSounds();
    EXPECT_EQ(m_backend.Count("ServiceVoice stream"), 2);
    // This ends the 500 ms stream and leaves 300 ms of the 800 ms one, so the first service
    // reports one end only.
    m_clock.Advance(500);
    ServiceSounds();
    EXPECT_FALSE(IsSoundPlaying(hello));
    EXPECT_EQ(EndCallbacks::Calls(), std::vector<uintptr_t>{3});
    EXPECT_TRUE(IsSoundPlaying(theme));
    m_clock.Advance(300);
    ServiceSounds();
    EXPECT_FALSE(IsSoundPlaying(theme));
    // fcntl with F_GETFD returns -1 for a descriptor that is not open.
    EXPECT_EQ(fcntl(iDescriptor, F_GETFD), -1) << "the release closes the extra handle";
}

TEST_F(SoundTest, LibraryStreamEndsWithItsOwnFileAndNotTheNextOne)
{
    fixtures::ToneSpec tone;
    tone.iFrames = 22050 / 4;
    // An MP3's Info frame can state the length. Without it a decoder goes on for as long as it
    // finds frames, so the end has to come from the bounds of the library entry.
    std::vector<UINT8> mp3 = fixtures::WithoutInfoFrame(fixtures::MakeMp3(tone));
    tone.iFrames = 22050;
    tone.fFrequency = 1234.0; // more plain frames, which a decoder would run on into
    std::vector<UINT8> noise = fixtures::WithoutInfoFrame(fixtures::MakeMp3(tone));
    if (mp3.empty() || noise.empty())
        GTEST_SKIP() << "libsndfile cannot write MP3 here";
    // Decoding the file by itself gives the frame count that the library stream must match.
    DecodedSound own;
    ASSERT_TRUE(DecodeSoundImage(mp3.data(), mp3.size(), &own));
    LibraryWriter library("Sound", "Data\\Sound\\");
    // The order matters: B.bin has to come after A.mp3, so that a read past A's end would find
    // more valid frames.
    ASSERT_TRUE(library.AddFile("A.mp3", mp3));
    ASSERT_TRUE(library.AddFile("B.bin", noise));
    m_dir.WriteFile("Data/Sound/Sound.dvl", library.Build());
    ASSERT_TRUE(InitializeFileDatabase());
    Start();

    SoundId id = PlayStreamedSoundFile("Data\\Sound\\A.mp3");
    ASSERT_NE(id, NO_SOUND);
    const AudioVoice* pVoice = nullptr;
    for (const AudioVoice* pEach : m_backend.Voices())
        if (pEach->decoder)
            pVoice = pEach;
    ASSERT_TRUE(pVoice);
    // Starting the stream may already have consumed some samples, so the count begins again from
    // the start.
    ASSERT_TRUE(pVoice->decoder->Rewind());
    std::vector<int16_t> samples = pVoice->decoder->ReadAll();
    // The samples are interleaved, so dividing by the channel count gives frames.
    EXPECT_EQ(samples.size() / static_cast<size_t>(own.iChannels), own.Frames());
}

// Counts the entries of /proc/self/fd. The listing's own descriptor is counted too, but equally in
// each call, so comparing two counts is sound.
size_t OpenDescriptorCount()
{
    size_t uiCount = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        uiCount++;
    return uiCount;
}

TEST_F(SoundTest, LibraryStreamThatFailsToStartClosesItsExtraHandle)
{
    // The library itself opens, but its file is 500 equal bytes and no sound. The start therefore
    // fails after the entry was found, and whatever was opened for it has to be closed again.
    ASSERT_TRUE(InstallSoundLibrary(m_dir, "Junk.wav", std::vector<UINT8>(500, 0x33)));
    Start();
    size_t uiBefore = OpenDescriptorCount();
    EXPECT_EQ(PlayStreamedSoundFile("Data\\Sound\\Junk.wav"), NO_SOUND);
    EXPECT_EQ(OpenDescriptorCount(), uiBefore);
}

TEST_F(SoundTest, StreamOfAMissingFileFailsAndFreesItsChannel)
{
    Start();
    EXPECT_EQ(PlayStreamedSoundFile("Nothing.wav"), NO_SOUND);
    m_dir.WriteFile("Junk.wav", std::string(100, 'x'));
    EXPECT_EQ(PlayStreamedSoundFile("Junk.wav"), NO_SOUND);
    // ChannelOf also asks for an open sample or stream, so null means that no channel with id -1
    // still holds one.
    EXPECT_EQ(ChannelOf(-1), nullptr);
    EXPECT_FALSE(GetSoundChannel(0)->pStream);
}

// ---- flushing and shutdown ---------------------------------------------------

TEST_F(SoundTest, FlushKeepsTheDataOfAKeptSoundAliveUntilItStops)
{
    WriteWav("Kept.wav", 100);
    WriteWav("Other.wav", 100);
    Start();
    SoundParams endless = Endless();
    SoundId kept = PlaySoundFile("Kept.wav", &endless);
    SoundId gone = PlaySoundFile("Other.wav", &endless);
    KeepSound(kept);
    // A weak pointer watches the data without owning it; expired() turns true when the last owner
    // lets go.
    std::weak_ptr<UINT8> data = GetSoundCacheEntry(FindSoundCacheEntry("Kept.wav"))->data;
    // The flush stops the ordinary sound and empties the table, but spares the kept one. Its
    // channel shares ownership of the data, which therefore outlives its cache entry.
    EXPECT_TRUE(StopSoundsAndFlushCache());
    EXPECT_FALSE(IsSoundPlaying(gone));
    EXPECT_TRUE(IsSoundPlaying(kept));
    EXPECT_EQ(GetSoundCachedBytes(), 0u);
    EXPECT_LT(FindSoundCacheEntry("Kept.wav"), 0);
    EXPECT_FALSE(data.expired()) << "the playing channel still holds its data";

    // A new file takes the freed entry; the kept sound must not touch it.
    SoundId other = PlaySoundFile("Other.wav", &endless);
    INT32 iOther = FindSoundCacheEntry("Other.wav");
    EXPECT_EQ(iOther, 0);
    EXPECT_TRUE(StopKeptSounds());
    EXPECT_TRUE(data.expired());
    // Entry 0 first belonged to Kept.wav and now to the endless Other.wav. Had the kept sound
    // released the entry by its old index, this mark would be gone and a playing entry open to
    // eviction.
    EXPECT_TRUE(GetSoundCacheEntry(iOther)->uiFlags & SOUND_CACHE_KEPT);
    EXPECT_TRUE(IsSoundPlaying(other));
}

TEST_F(SoundTest, ShutdownReleasesEverythingAndPausesOnce)
{
    WriteWav("A.wav", 100);
    Start();
    SoundParams params = Endless();
    RecordEndOf(params, 1);
    KeepSound(PlaySoundFile("A.wav", &params));
    // The first sound still reports 1 below, so a start takes its own copy of the callback data
    // and the record can be used again.
    params.uiCallbackData = 2;
    PlaySoundFile("A.wav", &params);
    ShutdownSound();
    // The ordinary sound, started second, ends first; the kept one follows.
    EXPECT_EQ(EndCallbacks::Calls(), (std::vector<uintptr_t>{2, 1}));
    EXPECT_EQ(m_sleeps, std::vector<UINT32>{1000});
    EXPECT_FALSE(IsSoundStarted());
    EXPECT_TRUE(m_backend.Voices().empty());
    // A second shutdown finds nothing to release but still pauses.
    ShutdownSound();
    EXPECT_EQ(m_sleeps.size(), 2u);
}
} // namespace

namespace
{
TEST_F(SoundTest, NoAudioDeviceRunsSilentlyAfterOneDebugLine)
{
    WriteWav("A.wav", 100);
    // More failures than the eight opens a start attempts, so no format gets through.
    m_backend.iDeviceOpensToFail = 100;
    // Installed with true, unlike in SetUp. With the plain installation a start that exhausts its
    // opens leaves the sound not started; here it starts and runs silently.
    AIL_install_backend(&m_backend, true);
    // Has to exist before Start, since the line it captures is written during the start.
    fixtures::CapturedDebugOutput debug;
    Start();
    EXPECT_TRUE(IsSoundStarted());
    ASSERT_EQ(debug.Lines().size(), 1u);
    EXPECT_TRUE(debug.Contains("AIL_open_digital_driver: WARNING"));
    SoundId id = PlaySoundFile("A.wav");
    EXPECT_TRUE(IsSoundPlaying(id));
    m_clock.Advance(100);
    EXPECT_FALSE(IsSoundPlaying(id)) << "the silent output keeps the sound's length";
}

TEST_F(SoundTest, RunsOnOpenALSoftOrItsFailOver)
{
    WriteWav("A.wav", 50);
    m_dir.WriteFile("B.wav", Wav(50));
    // Takes the recording back end away, so this test has no log to inspect and checks only that
    // the calls succeed. Volume 1 keeps it nearly inaudible.
    AIL_install_backend(nullptr);
    Start(AIL_PROVIDER_STEREO);
    ASSERT_TRUE(IsSoundStarted());
    SoundParams quiet;
    quiet.iVolume = 1;
    EXPECT_NE(PlaySoundFile("A.wav", &quiet), NO_SOUND);
    EXPECT_NE(PlayStreamedSoundFile("B.wav", &quiet), NO_SOUND);
    Sound3DParams placed;
    placed.iVolume = 1;
    // Whether a 3D provider opens depends on the machine, so the 3D calls are made only when one
    // did.
    if (IsSound3DProviderOpen())
    {
        EXPECT_NE(Play3DSoundFile("A.wav", &placed), NO_SOUND);
        SetEAXEnvironmentPreference(2);
    }
    for (int i = 0; i < 5; ++i)
        ServiceSounds();
}
} // namespace
