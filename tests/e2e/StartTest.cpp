// The program started in-process on the demo data set: what start-up loaded,
// the device it runs on, and the screen loop over a screen table whose
// screens are not built yet.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "GameSession.h"
#include "demo/DemoContainers.h"
#include "demo/DemoTables.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/Strings.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Library.h"
#include "platform/Sound.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "render/Video2.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srGERD.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 STEPS = 25;

std::u16string ItemName(UINT32 uiItem)
{
    char16_t zName[ITEM_NAME_LENGTH + 1] = {};
    std::memcpy(zName,
                reinterpret_cast<const UINT8*>(&gpItemDB[uiItem]) + offsetof(ItemDBRecord, zName),
                ITEM_NAME_LENGTH * sizeof(char16_t));
    return zName;
}

TEST_F(GameTest, StartUpLoadsTheDemoTextsFontsConfigurationAndDatabases)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    EXPECT_TRUE(e2e::ShellPlatformStarted());
    EXPECT_TRUE(session.SetupProgramRuns().empty()) << "the data set has its video configuration";
    EXPECT_TRUE(m_debug.Contains("Karrowen 8 v1.0 (build 269) 8/14/01 14:24"));

    // The libraries and the texts in them.
    EXPECT_TRUE(IsLibraryDatabaseUp());
    EXPECT_EQ(GetNumberOfLibraries(), NUMBER_OF_FIXED_LIBRARIES);
    ASSERT_EQ(giStringListLen, 2500u);
    EXPECT_EQ(std::u16string(gppStringList[2096]), u"Quit Karrowen 8?");
    EXPECT_EQ(std::u16string(gppStringList[1087]), u"Weapon");

    // Every font of the font table, each slot a font of its own.
    for (INT32 i = 0; i < GAME_FONT_COUNT; ++i)
    {
        EXPECT_GE(giGameFonts[i], 0) << "font slot " << i;
        EXPECT_NE(GetFontObject(giGameFonts[i]), nullptr) << "font slot " << i;
    }
    EXPECT_NE(giGameFonts[FONT_KAR_TEXT], giGameFonts[FONT_KAR_TEXT_2]);
    for (UINT16* pPalette : TextPalettes)
        EXPECT_NE(pPalette, nullptr);

    // The configuration: the main game screen is asked for its key map (it
    // is not built yet), and the defaults of a first run are written.
    EXPECT_EQ(session.StandInLog().Count("MainScreen.MGSLoadKeyboardMap"), 1u);
    EXPECT_EQ(e2e::Copy(gConfig.uiMessageDelay), 2500u);
    EXPECT_TRUE(Directory().Exists("Kar8.CFG"));

    // The databases.
    // Spare records run up to the item that heads a chest's pile.
    ASSERT_EQ(e2e::Copy(gXStatus.uiItemsInDatabase), DEMO_CONTAINER_ITEM + 1);
    EXPECT_EQ(ItemName(0), u"Dagger");
    EXPECT_EQ(ItemName(DemoItems().size() - 1), DemoItems().back().name);
    EXPECT_EQ(e2e::Copy(gXStatus.uiMonstersInDatabase), DemoMonsters().size());
    EXPECT_EQ(e2e::Copy(gXStatus.uiNPCsInDatabase), DemoNPCs().size());
    EXPECT_EQ(e2e::Copy(gXStatus.uiFactsInDatabase), DemoFacts().size());
    EXPECT_EQ(e2e::Copy(gXStatus.uiLevelsInDatabase), DEMO_LEVEL_COUNT);
    EXPECT_EQ(e2e::Copy(gStatus.iCurrentLevel), -1);
}

TEST_F(GameTest, RunsOnTheSoftwareDeviceTheVideoConfigurationNames)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ASSERT_NE(GetRenderDevice(), nullptr);
    EXPECT_STREQ(GetRenderDevice()->getDeviceName(), "Software");
    EXPECT_EQ(GetRenderServices().DeviceKind(), RenderDeviceKind::Software);
    EXPECT_TRUE(m_debug.Contains("Initialized video device: Software"));
    EXPECT_TRUE(IsVideoActive());
    EXPECT_TRUE(IsDeviceWindowOpen());
    EXPECT_FALSE(IsFullScreen()) << "started with /WINDOW";
    EXPECT_EQ(GetRenderDevice()->getWidth(), 640);
    EXPECT_EQ(GetRenderDevice()->getHeight(), 480);

    // The platform draws into the video layer's frame buffer.
    EXPECT_EQ(GetVideoHost(), &GetVideoLayerHost());
    EXPECT_EQ(GetInputHost(), &GetVideoInputHost());
    UINT16 usWidth = 0, usHeight = 0;
    UINT8 ubDepth = 0;
    ASSERT_TRUE(GetVideoHost()->GetFrameBufferDesc(&usWidth, &usHeight, &ubDepth));
    EXPECT_EQ(usWidth, 640);
    EXPECT_EQ(usHeight, 480);
    EXPECT_EQ(ubDepth, 16);
    EXPECT_TRUE(VideoObjectsInitialized());
    EXPECT_TRUE(IsClockRunning());
    EXPECT_TRUE(AreInputHooksInstalled());
    // The data set names OpenAL Soft's stereo output as its 3D sound
    // provider: the sound starts with it.
    EXPECT_TRUE(IsSoundStarted());
    EXPECT_TRUE(IsSound3DProviderOpen());
}

TEST_F(GameTest, FirstStepLoadsTheMovieScreenAndLaterStepsKeepIt)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    // Start-up requests the first screen; nothing is current yet.
    EXPECT_EQ(e2e::Copy(gNextScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), NO_SCREEN);
    ASSERT_NE(gScreenStack, nullptr);
    const INT32 iPreviousScreen = giPreviousScreen;
    const INT32 iSuspendedScreen = giSuspendedScreen;

    session.Step();
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MOVIE_SCREEN) << "an empty Load entry succeeds";
    EXPECT_EQ(e2e::Copy(gNextScreen.iScreenId), NO_SCREEN);

    session.Steps(STEPS - 1);
    EXPECT_EQ(session.GameloopSteps(), STEPS);
    EXPECT_TRUE(e2e::ShellRunningFlag()) << "an empty Handle entry keeps the game going";
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(e2e::Copy(gNextScreen.iScreenId), NO_SCREEN);
    EXPECT_EQ(StackSize(gScreenStack), 0u) << "nothing was suspended";
    EXPECT_EQ(giPreviousScreen, iPreviousScreen) << "nothing was unloaded";
    EXPECT_EQ(giSuspendedScreen, iSuspendedScreen) << "nothing was suspended";
    EXPECT_EQ(GetClock(), static_cast<UINT32>(STEPS) * CLOCK_TIMER_PERIOD)
        << "the clock timer ran once per step";
}

TEST_F(GameTest, ARequestedScreenSuspendsTheMovieScreen)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    gNextScreen.iScreenId = MAIN_MENU_SCREEN;
    gNextScreen.uiParam1 = 77;
    session.Step();
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.uiParam1), 77u);
    EXPECT_EQ(giSuspendedScreen, MOVIE_SCREEN);
    EXPECT_EQ(giPreviousScreen, MOVIE_SCREEN);
    ASSERT_EQ(StackSize(gScreenStack), 1u);

    // The main menu ends: the movie screen comes back from the stack.
    gfExitCurrentScreen = true;
    session.Step();
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(StackSize(gScreenStack), 0u);
    EXPECT_FALSE(gfExitCurrentScreen);
    EXPECT_TRUE(e2e::ShellRunningFlag());
}

TEST_F(GameTest, TheLastScreenEndingStopsTheMainLoop)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(2);
    gfExitCurrentScreen = true; // the movie screen ends with nothing suspended
    session.Step();
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), NO_SCREEN);
    EXPECT_FALSE(e2e::ShellRunningFlag()) << "the game clears the running flag";
    const INT32 iSteps = session.GameloopSteps();
    session.Steps(5);
    EXPECT_EQ(session.GameloopSteps(), iSteps) << "the main loop has ended";
}

TEST_F(GameTest, TheStringDataOptionNamesTheGameTextFile)
{
    std::vector<std::u16string> texts(2500, u"x");
    texts[2096] = u"Leave the test?";
    m_dir.WriteFile("Other.DAT", BuildStringTableImage(texts));
    GameSession session;
    ASSERT_EQ(session.Start("/WINDOW /STRINGDATA=Other.DAT"), "");
    ASSERT_EQ(giStringListLen, 2500u);
    EXPECT_EQ(std::u16string(gppStringList[2096]), u"Leave the test?");
}

TEST_F(GameTest, AnAbsoluteStringDataPathOutsideTheGameDirectoryIsTaken)
{
    // The player's own command line may name a file anywhere.
    std::vector<std::u16string> texts(2500, u"x");
    texts[2096] = u"From elsewhere";
    fixtures::TempDir elsewhere;
    elsewhere.WriteFile("Texts.DAT", BuildStringTableImage(texts));
    const std::string line = "/WINDOW /STRINGDATA=" + (elsewhere.Path() / "Texts.DAT").string();
    GameSession session;
    ASSERT_EQ(session.Start(line.c_str()), "");
    ASSERT_EQ(giStringListLen, 2500u);
    EXPECT_EQ(std::u16string(gppStringList[2096]), u"From elsewhere");
}
} // namespace
