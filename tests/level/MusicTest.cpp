// Music on the recording sound back end: single tracks with and without
// fades, playlists chosen by weight or evenly, their pauses, and playlists
// that are missing, empty or name each other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "level/Music.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/Sound.h"

namespace
{
// Each track has a file rate of its own, so the voice tells which plays;
// each lasts one second.
constexpr int RATE_A = 11025;
constexpr int RATE_B = 22050;
constexpr int RATE_C = 16000;

// The game rand value that makes Random(n) give k.
INT32 RandFor(UINT32 k, UINT32 n)
{
    // The division rounds up to the lowest value not below k nths of GAME_RAND_MAX, since rounding
    // down could fall short and give k - 1. For k = 0 the sum is n - 1, which divides to 0. n must
    // not be zero.
    return static_cast<INT32>((k * GAME_RAND_MAX + n - 1) / n);
}

// Tests drive three calls by hand: PlayMusic takes a track or a playlist, UpdateMusic moves a
// playlist on, and ServiceSounds carries out fades and track ends. Results are read from the
// recorded voices and GetMusicState.
class MusicTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        WriteTrack("A.wav", RATE_A);
        WriteTrack("B.wav", RATE_B);
        WriteTrack("C.wav", RATE_C);
        // An empty function stands in for the shutdown sleep, so ShutdownSound in TearDown costs
        // no real time.
        SetSoundShutdownSleep([](UINT32) {});
        // The back end must be installed before StartSound, so that sound starts on the recording
        // one.
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        ASSERT_TRUE(StartSound());
        gConfig.ubMusicVolume = 100;
        // With 255 here the music starts unmuted. Muting stores the volume in this byte, as
        // VolumeAndMuting checks with 64.
        gConfig.ubMusicSwitch = 255;
        gXStatus.fCombatMode = 0;
        ASSERT_TRUE(InitMusic());
    }
    void TearDown() override
    {
        // This undoes SetUp in reverse: music stops while sound still runs, and sound stops while
        // its back end is still installed. The back end is a member of the fixture, so it must be
        // uninstalled before the fixture dies.
        ShutdownMusic();
        ShutdownSound();
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }
    void WriteTrack(const std::string& name, int iRate, int iSeconds = 1)
    {
        fixtures::ToneSpec tone;
        tone.iRate = iRate;
        // Frames are the rate times the seconds, so the length holds at any rate: 11025 frames at
        // RATE_A last one second, as do 22050 at RATE_B.
        tone.iFrames = iRate * iSeconds;
        m_dir.WriteFile("Data/Music/" + name, fixtures::MakePcmWav(tone, 16));
    }
    void WritePlaylist(const std::string& name, const std::string& text)
    {
        m_dir.WriteFile("Data/Music/" + name, text);
    }
    // The file rates of the streams that play now, oldest first.
    std::vector<int> PlayingRates() const
    {
        // Voices are filtered by kind and by their started and stopped marks, so a track that was
        // replaced no longer counts.
        std::vector<int> rates;
        for (const AudioVoice* pVoice : m_backend.Voices())
            if (pVoice->kind == AudioVoiceKind::Stream && pVoice->fStarted && !pVoice->fStopped)
                rates.push_back(pVoice->iFileRate);
        return rates;
    }
    int CurrentRate() const
    {
        const std::vector<int> rates = PlayingRates();
        // The newest stream is last, so after a change of track this is the new one. 0 means
        // silence, as no track is written with that rate.
        return rates.empty() ? 0 : rates.back();
    }
    // Lets the current track end and the sound system release it.
    void FinishTrack()
    {
        // 1100 ms is just past the one second of a track. UpdateMusic is left to the caller, who
        // can then look at the gap between two tracks.
        m_clock.Advance(1100);
        ServiceSounds();
    }

    fixtures::FakeClock m_clock{100000};
    fixtures::TempDir m_dir;
    RecordingAudioBackend m_backend;
};

TEST_F(MusicTest, ATrackPlaysAtTheMusicVolumeAndReplacesTheOneBefore)
{
    ASSERT_TRUE(PlayMusic("A.wav", 0, 1));
    const SoundId first = GetMusicState().iCurrentTrack;
    EXPECT_EQ(GetSoundVolume(first), 100);
    EXPECT_EQ(PlayingRates(), std::vector<int>{RATE_A});
    // The name differs from the file's in case and must still be found.
    ASSERT_TRUE(PlayMusic("b.WAV", 0, 1));
    EXPECT_FALSE(IsSoundPlaying(first));
    EXPECT_EQ(PlayingRates(), std::vector<int>{RATE_B});
    // A failed start must leave the playing track alone, so B is still heard afterwards.
    EXPECT_FALSE(PlayMusic("Missing.wav", 0, 1));
    EXPECT_EQ(PlayingRates(), std::vector<int>{RATE_B});
}

TEST_F(MusicTest, WithFadeTheOldTrackFadesOutIn2sAndTheNewFadesInIn5s)
{
    // Six seconds outlast the 2.05 s watched below, so neither track can end by itself and be
    // taken for a finished fade.
    WriteTrack("LongA.wav", 8000, 6);
    WriteTrack("LongB.wav", 8000, 6);
    ASSERT_TRUE(PlayMusic("LongA.wav", 0, 1));
    const SoundId old = GetMusicState().iCurrentTrack;
    ASSERT_TRUE(PlayMusic("LongB.wav", 1, 1));
    const SoundId fresh = GetMusicState().iCurrentTrack;
    EXPECT_EQ(GetSoundVolume(fresh), 0);
    // The sound system takes one fade step per service, frame by frame.
    auto frames = [this](int iFrames)
    {
        for (int i = 0; i < iFrames; ++i)
        {
            m_clock.Advance(10);
            ServiceSounds();
        }
    };
    // 100 frames of 10 ms make one second: half of the 2 s fade-out leaves 50 of 100, and a fifth
    // of the 5 s fade-in reaches 20.
    frames(100);
    EXPECT_NEAR(GetSoundVolume(old), 50, 3);
    EXPECT_NEAR(GetSoundVolume(fresh), 20, 3);
    // At 2.05 s the old track is past its fade and must be stopped, not just silent. The new one
    // stands near 41.
    frames(105);
    EXPECT_FALSE(IsSoundPlaying(old));
    EXPECT_NEAR(GetSoundVolume(fresh), 40, 3);
}

TEST_F(MusicTest, APlaylistChoosesByWeight)
{
    // The weights add up to 4, so draws 0 to 2 fall to A and 3 falls to B. The space before one
    // weight and the CRLF line ends must not matter.
    WritePlaylist("Weighted.MPL", "A.wav (3)\r\nB.wav(1)\r\n");
    struct Case
    {
        UINT32 uiDraw;
        int iRate;
    };
    for (const Case& c : {Case{0, RATE_A}, Case{1, RATE_A}, Case{2, RATE_A}, Case{3, RATE_B}})
    {
        fixtures::ScriptedRandom random({RandFor(c.uiDraw, 4)});
        // Without this stop the next PlayMusic would name the playlist already playing and keep
        // its track, and no new choice would be made.
        StopMusic(false);
        ASSERT_TRUE(PlayMusic("Weighted.MPL", 0, 1));
        EXPECT_EQ(GetMusicState().iTotalWeight, 4);
        UpdateMusic();
        EXPECT_EQ(CurrentRate(), c.iRate) << c.uiDraw;
    }
}

TEST_F(MusicTest, ATrackWithoutWeightMakesTheChoiceEven)
{
    // B has no weight, so the total is 0 and the draw goes over the track count, here 3. The
    // comment line is not counted as a track.
    WritePlaylist("Even.MPL", "A.wav(3)\nB.wav\n# a comment\nC.wav(1)\n");
    for (const auto& [uiDraw, iRate] : {std::pair{0u, RATE_A}, {1u, RATE_B}, {2u, RATE_C}})
    {
        fixtures::ScriptedRandom random({RandFor(uiDraw, 3)});
        StopMusic(false);
        ASSERT_TRUE(PlayMusic("Even.MPL", 0, 1));
        EXPECT_EQ(GetMusicState().iTrackCount, 3);
        EXPECT_EQ(GetMusicState().iTotalWeight, 0);
        UpdateMusic();
        EXPECT_EQ(CurrentRate(), iRate);
    }
}

TEST_F(MusicTest, APlaylistStepsThroughItsTracksWithPauses)
{
    WritePlaylist("Paused.MPL",
                  "#pausemin=10\n#PAUSEMAX=10\n#PauseChance=100\nA.wav(1)\nB.wav(1)\n");
    // First track at once (no pause drawn), B; then after B a pause of
    // exactly 10 s, then A.
    fixtures::ScriptedRandom random({RandFor(1, 2), RandFor(99, 100), RandFor(0, 2)});
    // Equal PAUSEMIN and PAUSEMAX fix the length without a draw. The three draws are the first
    // track, the chance (99 lies within 100) and the next track.
    ASSERT_TRUE(PlayMusic("Paused.MPL", 0, 1));
    EXPECT_TRUE(IsCurrentPlaylist("paused.mpl"));
    UpdateMusic();
    EXPECT_EQ(CurrentRate(), RATE_B);
    FinishTrack();
    // This update draws the chance and begins the pause, so the pause is timed from here and not
    // from the end of the track.
    UpdateMusic();
    EXPECT_EQ(CurrentRate(), 0);
    const UINT32 uiPauseStart = m_clock.Now();
    // At exactly 10000 ms the pause still holds; it takes one more millisecond to end it.
    m_clock.Set(uiPauseStart + 10000);
    UpdateMusic();
    EXPECT_EQ(CurrentRate(), 0);
    m_clock.Set(uiPauseStart + 10001);
    UpdateMusic();
    EXPECT_EQ(CurrentRate(), RATE_A);
    EXPECT_EQ(random.Drawn(), 3u);
}

TEST_F(MusicTest, PauseChanceDecidesOncePerGapAndZeroStillPausesOneTimeInAHundred)
{
    WritePlaylist("Rare.MPL", "#PAUSEMIN=5\n#PAUSEMAX=5\n#PAUSECHANCE=0\nA.wav\n");
    {
        // The draws are the first track, the chance and the next track. A chance draw of 0 still
        // counts as within a chance of 0, hence one gap in a hundred.
        fixtures::ScriptedRandom random({0, RandFor(0, 100), 0});
        ASSERT_TRUE(PlayMusic("Rare.MPL", 0, 1));
        UpdateMusic();
        FinishTrack();
        UpdateMusic(); // Random(100) gives 0: the pause begins
        EXPECT_EQ(CurrentRate(), 0);
        m_clock.Advance(5001);
        UpdateMusic(); // no second draw for this gap
        EXPECT_EQ(CurrentRate(), RATE_A);
    }
    {
        // The playlist from the block above goes on. A draw of 1 is over the chance of 0, so the
        // same update starts the next track.
        fixtures::ScriptedRandom random({RandFor(1, 100), 0});
        FinishTrack();
        UpdateMusic();
        EXPECT_EQ(CurrentRate(), RATE_A);
    }
}

TEST_F(MusicTest, NoPauseIsDrawnInCombat)
{
    WritePlaylist("Battle.MPL", "#PAUSEMIN=30\n#PAUSEMAX=60\n#PAUSECHANCE=100\nA.wav\n");
    fixtures::ScriptedRandom random({0});
    ASSERT_TRUE(PlayMusic("Battle.MPL", 0, 1));
    UpdateMusic();
    FinishTrack();
    // With a chance of 100 and at least 30 s of pause, silence would follow here outside combat.
    // Finding A playing shows that the pause was skipped.
    gXStatus.fCombatMode = 1;
    UpdateMusic();
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(CurrentRate(), RATE_A);
}

TEST_F(MusicTest, StartingThePlayingPlaylistAgainKeepsItsTrack)
{
    WritePlaylist("Town.MPL", "A.wav\nB.wav\n");
    fixtures::ScriptedRandom random({0});
    ASSERT_TRUE(PlayMusic("Town.MPL", 1, 1));
    UpdateMusic();
    const SoundId track = GetMusicState().iCurrentTrack;
    // The same name in another case counts as the same playlist, so the call succeeds and the
    // track keeps its id, even with a fade asked for.
    ASSERT_TRUE(PlayMusic("TOWN.mpl", 1, 1));
    EXPECT_EQ(GetMusicState().iCurrentTrack, track);
    EXPECT_TRUE(IsSoundPlaying(track));
    // Once stopped, the same playlist starts again.
    StopMusic(false);
    ASSERT_TRUE(PlayMusic("Town.MPL", 0, 1));
    UpdateMusic();
    EXPECT_EQ(CurrentRate(), RATE_A);
}

TEST_F(MusicTest, MissingEmptyAndTracklessPlaylists)
{
    WritePlaylist("Empty.MPL", "");
    WritePlaylist("Settings.MPL", "#PAUSEMIN=3\n");
    EXPECT_FALSE(PlayMusic("Missing.MPL", 0, 1));
    EXPECT_FALSE(PlayMusic("Empty.MPL", 0, 1));
    // A playlist with settings but no tracks loads with success, unlike an empty one, yet it does
    // not become the current playlist.
    EXPECT_TRUE(PlayMusic("Settings.MPL", 0, 1));
    EXPECT_FALSE(GetMusicState().fPlaylistOn);
    EXPECT_FALSE(IsCurrentPlaylist("Settings.MPL"));
    UpdateMusic();
    EXPECT_TRUE(PlayingRates().empty());
}

TEST_F(MusicTest, PlaylistsThatNameEachOtherStopAfterFiveTries)
{
    WritePlaylist("Ping.MPL", "Pong.MPL\n");
    WritePlaylist("Pong.MPL", "Ping.MPL\n");
    ASSERT_TRUE(PlayMusic("Ping.MPL", 0, 1));
    UpdateMusic();
    // Each try leads only to the other playlist, so the update gives up without a track instead of
    // looping for ever. The playlist stays on.
    EXPECT_TRUE(PlayingRates().empty());
    EXPECT_TRUE(GetMusicState().fPlaylistOn);
    // A playlist naming a playlist of tracks goes on to its tracks.
    WritePlaylist("Outer.MPL", "Inner.MPL\n");
    WritePlaylist("Inner.MPL", "C.wav\n");
    ASSERT_TRUE(PlayMusic("Outer.MPL", 0, 1));
    // One update follows Outer to Inner and starts its track. The current playlist is then Inner,
    // no longer the name that was asked for.
    UpdateMusic();
    EXPECT_EQ(CurrentRate(), RATE_C);
    EXPECT_TRUE(IsCurrentPlaylist("Inner.MPL"));
}

TEST_F(MusicTest, VolumeAndMuting)
{
    ASSERT_TRUE(PlayMusic("A.wav", 0, 1));
    const SoundId track = GetMusicState().iCurrentTrack;
    SetMusicVolume(64);
    EXPECT_EQ(gConfig.ubMusicVolume, 64);
    EXPECT_EQ(GetSoundVolume(track), 64);
    MuteMusic(true);
    // A second mute must not store the muted volume of 0 over the saved 64, or unmuting could not
    // bring the volume back.
    MuteMusic(true);
    EXPECT_TRUE(MusicMuted());
    EXPECT_EQ(gConfig.ubMusicSwitch, 64);
    EXPECT_EQ(GetSoundVolume(track), 0);
    MuteMusic(false);
    EXPECT_FALSE(MusicMuted());
    EXPECT_EQ(GetSoundVolume(track), 64);
    // Unmuting when not muted must not copy the switch byte into the volume.
    MuteMusic(false);
    EXPECT_EQ(gConfig.ubMusicVolume, 64);
}
} // namespace
