// The program's shutdown: every module down in the shell's order, the
// player's configuration written through a temporary file, and a second run
// in the same process on the same directory that finds nothing left behind.

#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "GameSession.h"
#include "demo/DemoContainers.h"
#include "demo/DemoTables.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Library.h"
#include "platform/Sound.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srGERD.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

ino_t InodeOf(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// True when another process (here: another open file) could take the lock.
bool InstanceLockFree(const std::filesystem::path& directory)
{
    int fd = open((directory / e2e::ShellInstanceLockName()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                  0644);
    if (fd < 0)
        return false;
    bool fFree = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return fFree;
}

void ExpectEveryModuleDown()
{
    EXPECT_FALSE(e2e::ShellRunningFlag());
    EXPECT_EQ(GetRenderDevice(), nullptr);
    EXPECT_FALSE(IsVideoActive());
    EXPECT_EQ(GetVideoHost(), nullptr);
    EXPECT_EQ(GetInputHost(), nullptr);
    EXPECT_FALSE(AreInputHooksInstalled());
    EXPECT_FALSE(IsClockRunning());
    EXPECT_FALSE(VideoObjectsInitialized());
    EXPECT_FALSE(IsSoundStarted());
    EXPECT_FALSE(IsLibraryDatabaseUp());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the window system is closed";
    for (INT32 i = 0; i < GAME_FONT_COUNT; ++i)
        EXPECT_EQ(GetFontObject(giGameFonts[i]), nullptr) << "font slot " << i;
    EXPECT_EQ(gppStringList, nullptr);
    EXPECT_EQ(giStringListLen, 0u);
    EXPECT_EQ(gpItemDB, nullptr);
    EXPECT_EQ(gpNPCDB, nullptr);
    EXPECT_EQ(gpFactDB, nullptr);
    EXPECT_EQ(gpLevelDB, nullptr);
    EXPECT_EQ(gScreenStack, nullptr);
    for (UINT16* pPalette : TextPalettes)
        EXPECT_EQ(pPalette, nullptr);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), NO_SCREEN) << "every screen was finished";
}

TEST_F(GameTest, ShutdownTakesEveryModuleDownAndSavesTheConfiguration)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(5);
    EXPECT_FALSE(InstanceLockFree(Directory().Path())) << "the running game holds the lock";

    // The start wrote the defaults; keep that file under a second name to
    // see whether the shutdown writes it in place or replaces it.
    const std::filesystem::path config = Directory() / "Kar8.CFG";
    ASSERT_TRUE(std::filesystem::exists(config));
    const std::filesystem::path previous = Directory() / "previous.CFG";
    std::filesystem::create_hard_link(config, previous);
    const ino_t previousInode = InodeOf(config);
    const std::vector<UINT8> previousBytes = Directory().ReadFile("previous.CFG");

    gConfig.uiMessageDelay = 1234; // as the options screen edits it
    m_debug.Clear();
    session.Shutdown();

    EXPECT_EQ(session.ExitStatus(), e2e::ShellExitOk());
    EXPECT_TRUE(session.MessageBoxes().empty());
    EXPECT_TRUE(session.WasShutDown());
    EXPECT_TRUE(m_debug.Contains("GameloopExit: Unloading screen 0"));
    EXPECT_FALSE(m_debug.Contains("SaveConfig failed"));
    ExpectEveryModuleDown();
    EXPECT_TRUE(InstanceLockFree(Directory().Path()));

    // A new file took the old one's name; the old one was not touched.
    ASSERT_TRUE(std::filesystem::exists(config));
    EXPECT_NE(InodeOf(config), previousInode) << "written in place, not renamed over";
    EXPECT_EQ(Directory().ReadFile("previous.CFG"), previousBytes);
    EXPECT_FALSE(Directory().Exists("Kar8.CFG.tmp"));
    EXPECT_NE(Directory().ReadFile("Kar8.CFG"), previousBytes);
}

// A quality switch that only stores its state (its users read it).
constexpr UINT32 kSecondRunFootsteps = 15;

TEST_F(GameTest, ASecondRunInTheSameProcessStartsAfreshAndReadsTheSavedSettings)
{
    bool afSaved[QUALITY_COUNT] = {};
    {
        GameSession first;
        ASSERT_EQ(first.Start(), "");
        first.Steps(5);
        // Set before the options screen opens: it edits a copy of the
        // settings and writes that back when it is unloaded.
        gConfig.uiMessageDelay = 1234;
        GetRenderServices().SetQualitySwitch(kSecondRunFootsteps, false);
        for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
            afSaved[i] = GetQualitySwitch(i);
        ASSERT_GT(std::count(std::begin(afSaved), std::end(afSaved), true), 0)
            << "an all-off renderer would not tell a read from none";
        gNextScreen.iScreenId = OPTIONS_SCREEN; // leave a suspended screen behind
        first.Step();
        ASSERT_EQ(StackSize(gScreenStack), 1u);
        first.Shutdown();
    }
    ExpectEveryModuleDown();
    EXPECT_FALSE(GetQualitySwitch(0)) << "the renderer's switches went with its device";

    GameSession second;
    // Nothing of the first run's settings stays in memory; the defaults
    // reach the renderer through the second run's wiring.
    SetDefaultConfig();
    ASSERT_EQ(e2e::Copy(gConfig.uiMessageDelay), 2500u);
    m_debug.Clear();
    ASSERT_EQ(second.Start(), "");
    EXPECT_EQ(e2e::Copy(gConfig.uiMessageDelay), 1234u) << "read back from Kar8.CFG";
    for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
        EXPECT_EQ(GetQualitySwitch(i), afSaved[i])
            << "quality switch " << i << " as the saved settings hold it, in the renderer";
    EXPECT_EQ(m_notBuilt.Calls("Render.SetQualitySwitch") + m_notBuilt.Calls("Render.DeviceKind"),
              0u)
        << "every setting went to the real renderer";
    EXPECT_TRUE(e2e::ShellPlatformStarted());
    EXPECT_FALSE(e2e::ShellShutdownDone());
    ASSERT_NE(GetRenderDevice(), nullptr);
    EXPECT_STREQ(GetRenderDevice()->getDeviceName(), "Software");
    EXPECT_EQ(GetVideoHost(), &GetVideoLayerHost());
    EXPECT_EQ(giStringListLen, 2500u);
    EXPECT_EQ(std::u16string(gppStringList[2096]), u"Quit Karrowen 8?");
    EXPECT_EQ(e2e::Copy(gXStatus.uiItemsInDatabase), DEMO_CONTAINER_ITEM + 1);
    for (INT32 i = 0; i < GAME_FONT_COUNT; ++i)
        EXPECT_NE(GetFontObject(giGameFonts[i]), nullptr) << "font slot " << i;
    EXPECT_EQ(e2e::Copy(gNextScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(StackSize(gScreenStack), 0u) << "a fresh screen stack";

    second.Steps(10);
    EXPECT_EQ(second.GameloopSteps(), 10);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(GetClock(), 10 * CLOCK_TIMER_PERIOD) << "the clock started again at 0";
    second.Shutdown();
    ExpectEveryModuleDown();
}
} // namespace

namespace
{
// The graphics driver modules (Mesa's DRI drivers and their gallium core)
// that this process has mapped.
std::vector<std::string> MappedDriverModules()
{
    std::vector<std::string> modules;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        const bool driver =
            name.find("_dri.so") != std::string::npos || name.rfind("libgallium", 0) == 0;
        if (driver && std::find(modules.begin(), modules.end(), name) == modules.end())
            modules.push_back(name);
    }
    return modules;
}
} // namespace

// The driver allocates buffers it never frees; once unloaded, the leak check
// at exit can no longer tell its allocations from the program's own.
TEST_F(GameTest, TheGraphicsDriverStaysLoadedAfterTheWindowSystemEnds)
{
    {
        GameSession session;
        ASSERT_EQ(session.Start(), "");
        session.Steps(2);
        session.Shutdown();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(MappedDriverModules().empty());
}
