// The demo level's own sounds, read from the written data set the way the
// level start reads them: its playlist plays one of its tracks, and its sound
// list starts the endless hum at once and the chirp later at a random time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "demo/DemoData.h"
#include "demo/DemoInterface.h"
#include "demo/DemoLevel.h"
#include "fixtures/Fixtures.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "level/AmbientSound.h"
#include "level/Levels.h"
#include "level/Music.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/Sound.h"

namespace
{
// The frames of one pass of each track as the data set writes them.
constexpr UINT64 THEME_1_FRAMES = 6 * 11025;
constexpr UINT64 THEME_2_FRAMES = 6 * 13230;

// The game rand value that makes Random(n) give k.
INT32 RandFor(UINT32 k, UINT32 n)
{
    return static_cast<INT32>((k * GAME_RAND_MAX + n - 1) / n);
}

class DemoLevelSounds : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new fixtures::TempDir();
        s_fWritten = WriteDemoDataSet(s_pDirectory->Path(), DefaultDemoSources(), &s_error);
    }
    static void TearDownTestSuite()
    {
        delete s_pDirectory;
        s_pDirectory = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_fWritten) << s_error;
        SetGameDirectory(s_pDirectory->Path().string().c_str());
        ASSERT_TRUE(InitializeFileDatabase());
        SetSoundShutdownSleep([](UINT32) {});
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        ASSERT_TRUE(StartSound());
        gConfig.ubMusicVolume = 100;
        gConfig.ubMusicSwitch = 255;
        gConfig.ubSoundVolume = 127;
        gXStatus.fCombatMode = 0;
        ASSERT_TRUE(InitMusic());
    }
    void TearDown() override
    {
        StopLevelAmbientSounds();
        ShutdownMusic();
        ShutdownSound();
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }
    std::vector<const AudioVoice*> Playing(AudioVoiceKind kind) const
    {
        std::vector<const AudioVoice*> voices;
        for (const AudioVoice* pVoice : m_backend.Voices())
            if (pVoice->kind == kind && pVoice->fStarted && !pVoice->fStopped)
                voices.push_back(pVoice);
        return voices;
    }

    fixtures::FakeClock m_clock{50000};
    fixtures::CapturedDebugOutput m_debug;
    RecordingAudioBackend m_backend;

  private:
    static inline fixtures::TempDir* s_pDirectory = nullptr;
    static inline bool s_fWritten = false;
    static inline std::string s_error;
};
} // namespace

TEST_F(DemoLevelSounds, TheLevelsPlaylistPlaysOneOfItsTracks)
{
    char zPlaylist[64];
    LevelPlaylist(DEMO_LEVEL_INDEX, zPlaylist, sizeof(zPlaylist));
    EXPECT_STREQ(zPlaylist, "Spare14.MPL");
    // The weights 2 and 1: draws 0 and 1 of 3 give the first theme, 2 the second.
    const struct
    {
        UINT32 uiDraw;
        UINT64 uiFrames;
    } cases[] = {{0, THEME_1_FRAMES}, {1, THEME_1_FRAMES}, {2, THEME_2_FRAMES}};
    for (const auto& c : cases)
    {
        fixtures::ScriptedRandom random({RandFor(c.uiDraw, 3)});
        StopMusic(false);
        ASSERT_TRUE(PlayMusic(zPlaylist, 0, 1)) << c.uiDraw;
        EXPECT_TRUE(IsCurrentPlaylist("Spare14.MPL"));
        EXPECT_EQ(GetMusicState().iTrackCount, 2);
        EXPECT_EQ(GetMusicState().iTotalWeight, 3);
        UpdateMusic();
        const std::vector<const AudioVoice*> streams = Playing(AudioVoiceKind::Stream);
        ASSERT_EQ(streams.size(), 1u) << c.uiDraw;
        EXPECT_EQ(streams[0]->uiFrames, c.uiFrames) << c.uiDraw;
    }
    EXPECT_FALSE(m_debug.Contains("ERROR"));
}

TEST_F(DemoLevelSounds, TheLevelsSoundListStartsTheHumAndLaterTheChirp)
{
    ASSERT_TRUE(LoadAmbientSoundList(DEMO_SOUND_LIST));
    const std::vector<std::string> started = m_backend.Matching("StartVoice");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("loops=0"), std::string::npos) << started[0];
    EXPECT_NE(started[0].find("volume=24"), std::string::npos) << started[0];
    // The chirp waits 4 to 12 seconds, then plays at a rate of its range.
    for (int i = 0; i < 130; ++i)
    {
        m_clock.Advance(100);
        ServiceRandomSounds(); // as the level frame's ambient update does
    }
    const std::vector<std::string> later = m_backend.Matching("StartVoice");
    ASSERT_GE(later.size(), 2u);
    EXPECT_NE(later[1].find("loops=1"), std::string::npos) << later[1];
    const size_t uiRate = later[1].find("rate=");
    ASSERT_NE(uiRate, std::string::npos);
    const int iRate = std::atoi(later[1].c_str() + uiRate + 5);
    EXPECT_GE(iRate, 20000) << later[1];
    EXPECT_LE(iRate, 24000) << later[1];
    EXPECT_GE(FindSoundCacheEntry("Data\\Sound\\Ambient\\DemoChirp.wav"), 0);
    StopLevelAmbientSounds();
    EXPECT_TRUE(Playing(AudioVoiceKind::Sample).empty());
}
