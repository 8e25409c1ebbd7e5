// The main game screen's fades on the fake clock (towards and away from the
// colour, the end function called once when the time has passed), the party
// death started once however often it is asked for, and the single-save
// game's files deleted in the game directory and nowhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/PlainVideoHost.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "game/NPCScriptingFacts.h"
#include "platform/FileManager.h"
#include "platform/ImageWriters.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "screens/ScreenFade.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Shared by every fade test and zeroed in SetUp, so a count never carries over from an earlier
// test.
INT32 s_iEnds = 0;
void CountEnd()
{
    ++s_iEnds;
}

class ScreenFadeTest : public ::testing::Test
{
  protected:
    // The fade and gStatus are globals that outlive a test, so they are reset before and after
    // each one. Both flags matter to the party death tests below, which rely on starting from 0.
    void SetUp() override
    {
        ResetScreenFade();
        s_iEnds = 0;
        gStatus.fSingleSaveGame = 0;
        gStatus.fGameEnded = 0;
    }
    void TearDown() override
    {
        ResetScreenFade();
        gStatus.fSingleSaveGame = 0;
        gStatus.fGameEnded = 0;
    }
    fixtures::FakeClock m_clock;
};

struct FadeCase
{
    // The opacities expected after 250 and 500 of the 1000 milliseconds. A fade towards the colour
    // climbs with the elapsed share, and a fade away from it falls from 1, so at a quarter they
    // read 0.25 and 0.75.
    INT32 iDirection;
    float flAtQuarter;
    float flAtHalf;
};

TEST_F(ScreenFadeTest, AFadeFollowsTheClockAndCallsItsEndOnceItsTimeHasPassed)
{
    for (const FadeCase& c :
         {FadeCase{FADE_TOWARDS, 0.25f, 0.5f}, FadeCase{FADE_AWAY, 0.75f, 0.5f}})
    {
        SCOPED_TRACE(c.iDirection);
        s_iEnds = 0;
        StartScreenFade(true, c.iDirection, 1000, CountEnd, false, false);
        EXPECT_TRUE(ScreenFadeRunning());
        EXPECT_FLOAT_EQ(ScreenFadeOpacity(), c.iDirection == FADE_AWAY ? 1.0f : 0.0f);
        m_clock.Advance(250);
        EXPECT_FALSE(UpdateScreenFade()) << "a story fade leaves the frame to the screen";
        EXPECT_FLOAT_EQ(ScreenFadeOpacity(), c.flAtQuarter);
        m_clock.Advance(250);
        UpdateScreenFade();
        EXPECT_FLOAT_EQ(ScreenFadeOpacity(), c.flAtHalf);
        // This brings the elapsed time to exactly 1000. The end comes only once the elapsed time
        // is greater than the duration, so the fade still runs here and ends at 1001.
        m_clock.Advance(500);
        UpdateScreenFade();
        EXPECT_TRUE(ScreenFadeRunning()) << "the full time has not passed yet";
        EXPECT_EQ(s_iEnds, 0);
        m_clock.Advance(1);
        UpdateScreenFade();
        EXPECT_FALSE(ScreenFadeRunning());
        EXPECT_EQ(s_iEnds, 1);
        if (c.iDirection == FADE_TOWARDS)
        {
            EXPECT_FLOAT_EQ(ScreenFadeOpacity(), 1.0f);
        }
        // The end function must not be called again by updates that come after the fade is over,
        // so the count has to stay at 1.
        m_clock.Advance(1000);
        UpdateScreenFade();
        EXPECT_EQ(s_iEnds, 1) << "an ended fade does nothing more";
    }
}

TEST_F(ScreenFadeTest, AFadeAcrossTheClockWrapStillEndsOnTime)
{
    // The clock starts 256 milliseconds before a 32-bit counter wraps. The first advance lands on
    // 0, and only an unsigned difference still gives 256 elapsed of 512, an opacity of 0.5. The
    // next 257 make 513, one past the duration. Comparing against an absolute end time would fail
    // here.
    m_clock.Set(0xFFFFFF00u);
    StartScreenFade(false, FADE_TOWARDS, 512, CountEnd, false, false);
    m_clock.Advance(256);
    UpdateScreenFade();
    EXPECT_FLOAT_EQ(ScreenFadeOpacity(), 0.5f);
    m_clock.Advance(257);
    UpdateScreenFade();
    EXPECT_EQ(s_iEnds, 1);
}

// The party's death in a game directory of its own, with the interface's
// images and regions up.
class PartyDeathTest : public ScreenFadeTest
{
  protected:
    void SetUp() override
    {
        ScreenFadeTest::SetUp();
        // The game directory is a subfolder of the temporary one, which leaves room for files
        // outside it that a test can check are untouched. The cursor image is written there before
        // the video and region managers start.
        std::filesystem::create_directories(m_dir.Path() / "game");
        SetGameDirectory((m_dir.Path() / "game").c_str());
        constexpr UINT16 CURSOR_FRAMES = 38;
        std::vector<DvciFrameSource> frames;
        for (UINT16 f = 0; f < CURSOR_FRAMES; ++f)
            frames.push_back(fixtures::SolidFrame(static_cast<UINT16>(1 + f), 2, 3));
        fixtures::WriteImageFile(m_dir, "game/Data/Cursors/2D-Cursors.dvg",
                                 WriteDvciFrames(fixtures::TestPalette(), frames));
        ASSERT_TRUE(InitializeVideoObjects());
        ASSERT_TRUE(InitializeVideoSurfaces());
        InitRegionManager();
        // The device is global, so the previous one is kept for TearDown. The replacement accepts
        // any cursor image and reports success, so no real mouse cursor is needed.
        m_savedDevice = GetScreenDevice();
        ScreenDevice device;
        device.SetMouseCursorFromVideoObject = [](VideoObject*, UINT16, INT32, INT32)
        { return true; };
        SetScreenDevice(device);
    }
    // Undoes SetUp from the top down: the device, the regions, then the loaded images, and only
    // after those the surface and object managers themselves. The game directory is cleared last,
    // before the base class resets the fade.
    void TearDown() override
    {
        SetScreenDevice(m_savedDevice);
        ShutdownRegionManager();
        UnloadAllVideoObjects();
        ResetImageTable();
        ShutdownVideoSurfaces();
        ShutdownVideoObjects();
        SetGameDirectory(nullptr);
        ScreenFadeTest::TearDown();
    }
    // Members are destroyed only after TearDown has run, so the directory, host and fakes are
    // still there while the managers shut down.
    fixtures::TempDir m_dir;
    fixtures::PlainVideoHost m_host;
    fixtures::ServiceFakes m_fakes;
    ScreenDevice m_savedDevice;
};

TEST_F(PartyDeathTest, ThePartyDyingTwiceStartsOneSequence)
{
    StartPartyDeadSequence();
    ASSERT_TRUE(EndSequenceActive());
    ASSERT_TRUE(ScreenFadeRunning());
    // An opacity of 0.5 after 1000 milliseconds means the death fade lasts 2000. Had the second
    // request restarted it, the opacity would be back at 0.
    m_clock.Advance(1000);
    StartPartyDeadSequence();
    EXPECT_TRUE(UpdateScreenFade()) << "the end sequence owns the frame";
    EXPECT_FLOAT_EQ(ScreenFadeOpacity(), 0.5f) << "the second death did not restart the fade";
}

TEST_F(PartyDeathTest, ThePartyDeathDeletesOnlyTheSingleSaveGamesFilesInTheGameDirectory)
{
    // Only the first of these may go, and only when the current game is named "Mine". The other
    // two catch a deletion that takes in too much: another save beside it, and a file of the same
    // name above the game directory.
    m_dir.WriteFile("game/Saves/Mine.KGM", "mine");
    m_dir.WriteFile("game/Saves/Other.KGM", "another game");
    m_dir.WriteFile("Mine.KGM", "outside the game directory");
    struct Case
    {
        const char16_t* wzName;
        bool fMineDeleted;
    };
    // The order matters. The name with a path in it comes first and must leave Mine.KGM in place,
    // and the plain name then deletes it. In both cases the working copy goes, which is why it is
    // written anew in each round.
    for (const Case& c : {Case{u"..\\Mine", false}, Case{u"Mine", true}})
    {
        // Without this the second round would start nothing, since a death asked for while the end
        // sequence is active is ignored.
        ResetScreenFade();
        m_dir.WriteFile("game/Saves/CurrentGame.SAV", "working copy");
        m_fakes.frontEnd.onCurrentSaveName = [&] { return c.wzName; };
        gStatus.fSingleSaveGame = 1;
        StartPartyDeadSequence();
        EXPECT_EQ(!m_dir.Exists("game/Saves/Mine.KGM"), c.fMineDeleted);
        EXPECT_FALSE(m_dir.Exists("game/Saves/CurrentGame.SAV"));
        EXPECT_TRUE(m_dir.Exists("game/Saves/Other.KGM"));
        EXPECT_TRUE(m_dir.Exists("Mine.KGM")) << "nothing outside the game directory goes";
    }
}

// SetUp left fSingleSaveGame at 0 and no save name is supplied, so even the working copy, which
// the single-save cases above lose, has to stay.
TEST_F(PartyDeathTest, ANamelessGameKeepsItsSavesWhenThePartyDies)
{
    m_dir.WriteFile("game/Saves/CurrentGame.SAV", "working copy");
    StartPartyDeadSequence();
    EXPECT_TRUE(m_dir.Exists("game/Saves/CurrentGame.SAV"));
}

struct EndingCase
{
    // 0 means that no fact is set, which tests the default ending.
    UINT32 uiFact;
    UINT32 uiFadeMs;
    bool fClosingFade;
};

TEST_F(PartyDeathTest, TheEndingsFactsChooseTheFadeTimeAndTheClosingFade)
{
    // Fact 756 gives a fade of 1 millisecond with nothing after it. Fact 418 and the default both
    // give 1500 milliseconds followed by a closing fade.
    for (const EndingCase& c :
         {EndingCase{756, 1, false}, EndingCase{418, 1500, true}, EndingCase{0, 1500, true}})
    {
        SCOPED_TRACE(c.uiFact);
        ResetScreenFade();
        // Starts the facts afresh, so the fact set in the round before cannot choose this round's
        // ending.
        NewGameFacts();
        if (c.uiFact != 0)
            SetFact(c.uiFact, 1, true);
        StartEndgameFade();
        EXPECT_EQ(static_cast<int>(gStatus.fGameEnded), 1);
        EXPECT_TRUE(EndSequenceActive());
        m_clock.Advance(c.uiFadeMs);
        UpdateScreenFade();
        EXPECT_TRUE(ScreenFadeRunning()) << "the fade takes its full time";
        m_clock.Advance(1);
        UpdateScreenFade();
        // One update both ends the first fade and starts the closing one, so a fade is still
        // running here if the ending has one. Its opacity of 1 shows that it has only just begun
        // to move away from the colour.
        EXPECT_EQ(ScreenFadeRunning(), c.fClosingFade) << "the ending's closing fade";
        if (c.fClosingFade)
        {
            EXPECT_FLOAT_EQ(ScreenFadeOpacity(), 1.0f) << "it fades away from the colour";
        }
        // The end sequence outlasts its fades: it stays active even for fact 756, where no fade is
        // running any more.
        EXPECT_TRUE(EndSequenceActive());
    }
}
} // namespace
