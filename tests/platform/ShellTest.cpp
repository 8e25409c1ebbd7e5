// The application shell: the command line, the ini file, the start and
// shutdown orders, fatal errors, window events and sizing, the instance
// lock, the setup program, and a few steps of the real main loop on SDL's
// dummy video driver.

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/PlainVideoHost.h"
#include "platform/ChildProcess.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/Shell.h"

namespace
{
// Tests the shell by replacing the routines it calls with recorders, so that the order, number and
// arguments of the calls can be compared with expected lists. The fixture installs the recorders
// as platform services, game hooks and video hooks; they append to one log while the shell's
// start, loop, events and shutdown run against them. The replaced process exit throws this type,
// which carries the status out to the test. Shell state outlives a single run, so tests that loop
// over rows or runs reset it each time. The smoke tests at the end use the real services with
// SDL's dummy driver instead.
struct FatalExit
{
    INT32 iStatus;
};

// Every routine the shell calls, recorded by name.
class ShellTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetShellState();
        SetGameDirectory(m_dir.Path().c_str());
        PlatformServices services;
        Record(services.AddDirectoryToPath, "AddDirectoryToPath");
        Record(services.ReadPlatformIni, "ReadPlatformIni");
        Record(services.StartDebugOutput, "StartDebugOutput");
        Record(services.InitializeInput, "InitializeInput");
        Record(services.InitializeVideoObjects, "InitializeVideoObjects");
        Record(services.InitializeVideoSurfaces, "InitializeVideoSurfaces");
        Record(services.StartClock, "StartClock");
        Record(services.StartFonts, "StartFonts");
        Record(services.StartSound, "StartSound");
        Record(services.SeedRandom, "SeedRandom");
        Record(services.RestoreVideoSurfaces, "RestoreVideoSurfaces");
        Record(services.RemoveAllButtons, "RemoveAllButtons");
        Record(services.ShutdownMouseRegions, "ShutdownMouseRegions");
        Record(services.ShutdownSound, "ShutdownSound");
        Record(services.FreeFonts, "FreeFonts");
        Record(services.StopClock, "StopClock");
        Record(services.ShutdownVideoSurfaces, "ShutdownVideoSurfaces");
        Record(services.ShutdownVideoObjects, "ShutdownVideoObjects");
        Record(services.ShutdownInput, "ShutdownInput");
        Record(services.StartEvents, "StartEvents");
        Record(services.StopEvents, "StopEvents");
        // Routines with a flag log a different name for each value, so comparing the log checks
        // the argument as well as the call.
        services.ShowCursor = [this](bool fShow)
        { m_log.push_back(fShow ? "ShowCursor" : "HideCursor"); };
        services.ShowMessageBox = [this](const char* zTitle, const char* zText)
        {
            m_log.push_back("MessageBox");
            m_boxTitle = zTitle;
            m_boxText = zText;
        };
        // Throwing keeps the rule that control does not come back from an exit, while the test
        // process lives on. A test that provokes a fatal error has to catch FatalExit or expect
        // the throw.
        services.ExitProcess = [](INT32 iStatus) { throw FatalExit{iStatus}; };
        // Stands for the external setup program. It writes a config file below m_dir only when
        // m_fSetupWritesConfig is set, so a test can choose between a player who finishes the
        // setup and one who leaves without saving.
        services.RunSetupProgram = [this](const char* zPath)
        {
            m_log.push_back("RunSetupProgram");
            m_setupPath = zPath;
            if (m_fSetupWritesConfig)
                m_dir.WriteFile(zPath, std::string("OpenGL\n640\n480\n16\nnone\n"));
        };
        services.SetSoundEnabled = [this](bool fOn)
        { m_log.push_back(fOn ? "SoundOn" : "SoundOff"); };
        SetPlatformServices(&services);

        Record(m_game.InitializeGame, "InitializeGame");
        // Ends the loop by clearing fGameRunning: with the default of 3 the counter goes 1, 2, 3
        // and the third step is the last. The counter is not put back between runs, so a second
        // run in one test that reaches the loop would stop after a single step.
        m_game.Gameloop = [this]
        {
            m_log.push_back("Gameloop");
            if (++m_iSteps >= m_iStepsBeforeQuit)
                fGameRunning = false;
        };
        m_game.GameloopExit = [this](bool fUnload)
        { m_log.push_back(fUnload ? "GameloopExit(true)" : "GameloopExit(false)"); };
        Record(m_game.ShutdownGame, "ShutdownGame");
        m_game.FrameTimerEvent = [this](UINT32 uiEvent)
        { m_log.push_back("FrameTimerEvent " + std::to_string(uiEvent)); };
        Record(m_game.SetNoOctree, "SetNoOctree");

        Record(m_video.InitializeVideo, "InitializeVideo");
        Record(m_video.ShutdownVideo, "ShutdownVideo");
        Record(m_video.ActivateVideo, "ActivateVideo");
        Record(m_video.DeactivateVideo, "DeactivateVideo");
        Record(m_video.ReopenVideoWindow, "ReopenVideoWindow");
        m_video.SetFullScreen = [this](bool fFull)
        { m_log.push_back(fFull ? "SetFullScreen(true)" : "SetFullScreen(false)"); };
        m_video.SetInspectorMode = [this] { m_fInspector = true; };
        m_video.IsInspectorMode = [this] { return m_fInspector; };
        m_video.SetVideoConfigPath = [this](const char* zPath) { m_videoConfigPath = zPath; };
        // The pointer refers to the fixture's own string and is good only until m_videoConfigPath
        // is next assigned.
        m_video.GetVideoConfigPath = [this] { return m_videoConfigPath.c_str(); };
        SetShellHooks(m_game, m_video);
    }
    void TearDown() override
    {
        // This runs before m_dir is destroyed with the fixture, so the game directory is unset
        // while the folder still exists.
        ResetShellState();
        SetPlatformServices(nullptr);
        SetGameDirectory(nullptr);
    }

    // The type of the routine picks the overload. The name is compared with m_failingStep when the
    // step is called, not when it is recorded, so a test may choose the failing step after SetUp.
    // An empty m_failingStep matches no recorded name, and every step succeeds.
    void Record(std::function<bool()>& routine, const std::string& name)
    {
        routine = [this, name]
        {
            m_log.push_back(name);
            return name != m_failingStep;
        };
    }
    // Routines without a result cannot report failure, so naming one of them in m_failingStep has
    // no effect.
    void Record(std::function<void()>& routine, const std::string& name)
    {
        routine = [this, name] { m_log.push_back(name); };
    }
    // The path argument is dropped and the result is fixed to true, so m_failingStep has no effect
    // on routines of this type either.
    void Record(std::function<bool(const char*)>& routine, const std::string& name)
    {
        routine = [this, name](const char*)
        {
            m_log.push_back(name);
            return true;
        };
    }

    // Puts the program name in front as argv[0] and runs the whole application. The pointers are
    // gathered only after the insertion, because inserting moves the strings and would leave
    // earlier pointers dangling. The vector is taken by value, which gives the application
    // writable text that lives until the call returns.
    INT32 Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "Karrowen8");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        return RunApplication(static_cast<int>(argv.size()), argv.data(), m_game, m_video);
    }

    // Compares whole entries, so a routine logged with its argument must be asked for in full, as
    // in "GameloopExit(true)".
    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), name));
    }

    fixtures::TempDir m_dir;
    GameHooks m_game;
    VideoHooks m_video;
    std::vector<std::string> m_log;
    // Name of the recorded step that reports failure; empty for none. It stays set until changed,
    // also across ResetShellState.
    std::string m_failingStep;
    std::string m_boxTitle;
    std::string m_boxText;
    std::string m_setupPath;
    // Kept by the fixture rather than by the shell, so ResetShellState does not put it back. Tests
    // that change it more than once restore the default themselves.
    std::string m_videoConfigPath = DEFAULT_VIDEO_CONFIG_PATH;
    bool m_fSetupWritesConfig = false;
    bool m_fInspector = false;
    int m_iSteps = 0;
    int m_iStepsBeforeQuit = 3;
};

// Services, video hooks and the game hook share this one sequence. The test for failing steps cuts
// it behind the failing name, which relies on each name occurring once.
const std::vector<std::string> START_ORDER = {"AddDirectoryToPath",
                                              "ReadPlatformIni",
                                              "StartDebugOutput",
                                              "InitializeInput",
                                              "InitializeVideo",
                                              "InitializeVideoObjects",
                                              "InitializeVideoSurfaces",
                                              "StartClock",
                                              "StartFonts",
                                              "StartSound",
                                              "SeedRandom",
                                              "InitializeGame"};
// After the buttons and mouse regions this is the start order backwards, from the sound to the
// input, so surfaces and objects go before the video they were started after. The game's own two
// shutdown calls are left out because they are made only when the game had started.
const std::vector<std::string> PLATFORM_SHUTDOWN_ORDER = {
    "RemoveAllButtons",      "ShutdownMouseRegions", "ShutdownSound", "FreeFonts",    "StopClock",
    "ShutdownVideoSurfaces", "ShutdownVideoObjects", "ShutdownVideo", "ShutdownInput"};
} // namespace

// ---- the command line -----------------------------------------------------
TEST_F(ShellTest, CommandLineOptionsMatchByTheirLeadingCharactersIgnoringCase)
{
    struct Case
    {
        const char* zLine;
        std::vector<std::string> log;
        bool fLoad;
        bool fCapture;
        bool fInspector;
        std::string videoConfig;
        // Null means that no string data path may be set after the parse.
        const char* zStringData;
    };
    const Case cases[] = {
        {"/nosound", {"SoundOff"}, false, false, false, "3DVideo.CFG", nullptr},
        {"/NoSound /NOSOUNDFOO",
         {"SoundOff", "SoundOff"},
         false,
         false,
         false,
         "3DVideo.CFG",
         nullptr},
        {"/CAPTUR", {}, false, true, false, "3DVideo.CFG", nullptr},
        {"/LOADGAME", {}, true, false, false, "3DVideo.CFG", nullptr},
        {"/VIDEOCFG=other.cfg", {}, false, false, false, "other.cfg", nullptr},
        {"/VIDEOCFG \t other.cfg", {}, false, false, false, "other.cfg", nullptr},
        {"/window /VIDEOCFG",
         {"SetFullScreen(false)"},
         false,
         false,
         false,
         "3DVideo.CFG",
         nullptr},
        {"/inspector /noOCT", {"SetNoOctree"}, false, false, true, "3DVideo.CFG", nullptr},
        {"/STRINGDATA=Data\\Strings\\Other.DAT /load",
         {},
         true,
         false,
         false,
         "3DVideo.CFG",
         "Data\\Strings\\Other.DAT"},
        {"/STRINGDATA", {}, false, false, false, "3DVideo.CFG", nullptr},
    };
    for (const Case& c : cases)
    {
        ResetShellState();
        m_log.clear();
        // The inspector flag and the config path live in the fixture, so they are put back by
        // hand; otherwise one row's result would carry over into the next.
        m_fInspector = false;
        m_videoConfigPath = DEFAULT_VIDEO_CONFIG_PATH;
        EXPECT_TRUE(ParseCommandLine(c.zLine)) << c.zLine;
        EXPECT_EQ(m_log, c.log) << c.zLine;
        EXPECT_EQ(IsLoadAtStart(), c.fLoad) << c.zLine;
        EXPECT_EQ(gfCaptureMode, c.fCapture) << c.zLine;
        EXPECT_EQ(m_fInspector, c.fInspector) << c.zLine;
        EXPECT_EQ(m_videoConfigPath, c.videoConfig) << c.zLine;
        if (c.zStringData)
            EXPECT_STREQ(GetStringDataPath(), c.zStringData) << c.zLine;
        else
            EXPECT_EQ(GetStringDataPath(), nullptr) << c.zLine;
    }
}

// The first token that fits no option is the one handed back: "/WINDOW stray /BAD" gives "stray",
// not "/BAD". "/NOSOUN" is one character short of its option and fails. In a single line a value
// ends at the first blank, so "/VIDEOCFG my video.cfg" takes "my" as the path and leaves
// "video.cfg" as an unknown token.
TEST_F(ShellTest, ATokenThatIsNoOptionIsReported)
{
    struct Case
    {
        const char* zLine;
        const char* zUnknown;
    };
    const Case cases[] = {
        {"--help", "--help"},   {"/FOO /WINDOW", "/FOO"},
        {"/NOSOUN", "/NOSOUN"}, {"/WINDOW stray /BAD", "stray"},
        {"/BC", "/BC"},         {"/VIDEOCFG my video.cfg", "video.cfg"},
    };
    for (const Case& c : cases)
    {
        ResetShellState();
        std::string unknown;
        EXPECT_FALSE(ParseCommandLine(c.zLine, &unknown)) << c.zLine;
        EXPECT_EQ(unknown, c.zUnknown) << c.zLine;
    }
}

// With separate arguments the borders between them are known, so a file name may hold blanks,
// whether it follows in the next argument or stands behind the option in the same one. An argument
// of plain options is still split: "/NOSOUND /WINDOW" given as one argument does both. A file
// option in last place has no value to take and leaves the path as it was.
TEST_F(ShellTest, FileOptionsTakeAWholeArgumentBlanksAndAll)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string videoConfig;
        const char* zStringData;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {{"/VIDEOCFG", "my dir/a b.cfg"}, "my dir/a b.cfg", nullptr, {}},
        {{"/videocfg=my dir/a b.cfg", "/WINDOW"},
         "my dir/a b.cfg",
         nullptr,
         {"SetFullScreen(false)"}},
        {{"/NOSOUND /WINDOW", "/STRINGDATA", "/data/my texts.DAT"},
         "3DVideo.CFG",
         "/data/my texts.DAT",
         {"SoundOff", "SetFullScreen(false)"}},
        {{"/STRINGDATA \t Other Texts.DAT"}, "3DVideo.CFG", "Other Texts.DAT", {}},
        {{"/WINDOW", "/VIDEOCFG"}, "3DVideo.CFG", nullptr, {"SetFullScreen(false)"}},
    };
    for (const Case& c : cases)
    {
        ResetShellState();
        m_log.clear();
        m_videoConfigPath = DEFAULT_VIDEO_CONFIG_PATH;
        std::vector<std::string> arguments = c.arguments;
        // The program name goes in before the pointers are taken, for the same reason as in Run:
        // the insertion moves the strings.
        arguments.insert(arguments.begin(), "Karrowen8");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        std::string unknown;
        EXPECT_TRUE(ParseCommandArguments(static_cast<int>(argv.size()), argv.data(), &unknown))
            << unknown;
        EXPECT_EQ(m_videoConfigPath, c.videoConfig);
        if (c.zStringData)
            EXPECT_STREQ(GetStringDataPath(), c.zStringData);
        else
            EXPECT_EQ(GetStringDataPath(), nullptr);
        EXPECT_EQ(m_log, c.log);
    }
}

TEST_F(ShellTest, AnUnknownOptionPrintsTheOptionsAndStartsNothing)
{
    // The config file is present, so a missing config cannot be the reason that nothing starts.
    m_dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("x\n"));
    for (const char* zOption : {"--help", "/FOO"})
    {
        ResetShellState();
        m_log.clear();
        ::testing::internal::CaptureStderr();
        // A valid option stands in front of the unknown one, which shows that one bad token is
        // enough to refuse the whole line.
        EXPECT_EQ(Run({"/WINDOW", zOption}), SHELL_EXIT_USAGE) << zOption;
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(std::string("unknown option \"") + zOption + "\""),
                  std::string::npos)
            << printed;
        for (const char* zName : {"/NOSOUND", "/INSPECTOR", "/VIDEOCFG", "/LOAD", "/WINDOW",
                                  "/CAPTURE", "/NOOCT", "/STRINGDATA"})
            EXPECT_NE(printed.find(zName), std::string::npos) << zName;
        EXPECT_EQ(Count("InitializeInput"), 0) << zOption;
        EXPECT_EQ(Count("RunSetupProgram"), 0) << zOption;
        EXPECT_TRUE(AcquireInstanceLock(m_dir.Path().c_str())) << "the lock is given back";
        // The lock taken by the check above must be given back, or the next round of the loop
        // would meet it in the same directory.
        ReleaseInstanceLock();
    }
}

// The longest path accepted is 259 characters; 260 leave the previous path in place. An overlong
// value is still consumed as a value, so the /CAPTURE behind it takes effect.
TEST_F(ShellTest, OverlongVideoConfigPathIsIgnored)
{
    ParseCommandLine(("/VIDEOCFG " + std::string(260, 'x') + " /CAPTURE").c_str());
    EXPECT_EQ(m_videoConfigPath, DEFAULT_VIDEO_CONFIG_PATH);
    EXPECT_TRUE(gfCaptureMode);
    ParseCommandLine(("/VIDEOCFG " + std::string(259, 'y')).c_str());
    EXPECT_EQ(m_videoConfigPath, std::string(259, 'y'));
}

// An absolute name is refused by FileOpen until /STRINGDATA names it, and then that one name is
// let through. Other.DAT lies in the same folder and exists, so its refusal comes from the rule
// and not from a missing file. The name is passed in a single line, where a blank would end it, so
// the temporary path must not contain one.
TEST_F(ShellTest, OnlyTheAbsoluteStringDataPathOfTheCommandLinePassesThePathRules)
{
    fixtures::TempDir elsewhere;
    elsewhere.WriteFile("Texts.DAT", std::string("abc"));
    elsewhere.WriteFile("Other.DAT", std::string("abc"));
    const std::string named = (elsewhere.Path() / "Texts.DAT").string();
    const std::string other = (elsewhere.Path() / "Other.DAT").string();
    EXPECT_EQ(FileOpen(named.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false), 0u);

    ParseCommandLine(("/STRINGDATA " + named).c_str());
    FileHandle handle = FileOpen(named.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(FileGetSize(handle), 3u);
    FileClose(handle);
    EXPECT_FALSE(FileExists(other.c_str())) << "any other absolute name is still refused";

    // The exception belongs to the shell's state: after a reset the same name is refused again.
    ResetShellState();
    EXPECT_EQ(FileOpen(named.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false), 0u);
}

// ---- the ini file ------------------------------------------------------------
TEST_F(ShellTest, PixelDepthIsReadFromTheQlxSectionWithDefault16)
{
    struct Case
    {
        const char* zText;
        INT32 iExpected;
    };
    const Case cases[] = {
        {"", 16},
        {"[QLX]\nPIXEL_DEPTH=8\n", 8},
        {"; comment\r\n[ qlx ]\r\n pixel_depth = 32 \r\n", 32},
        {"[OTHER]\nPIXEL_DEPTH=8\n[QLX]\nOTHER=1\n", 16},
        {"[QLX]\nPIXEL_DEPTH=abc\n", 0},
        {"[QLX]\nPIXEL_DEPTH=-4\n", 0},
        {"[QLX]\nPIXEL_DEPTH=24bits\n", 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniInteger(c.zText, "QLX", "PIXEL_DEPTH", 16), c.iExpected) << c.zText;
}

// ---- start and shutdown -------------------------------------------------------
TEST_F(ShellTest, StartRunsEveryStepInOrderAndShutdownReleasesInItsOwnOrder)
{
    ASSERT_TRUE(InitializePlatform());
    EXPECT_EQ(m_log, START_ORDER);
    m_log.clear();
    ShutdownPlatform();
    // The second call must add nothing to the log, since the expected list holds one shutdown.
    ShutdownPlatform();
    // The game is ended first, while the platform parts it was started on are still up.
    std::vector<std::string> expected = {"GameloopExit(true)", "ShutdownGame"};
    expected.insert(expected.end(), PLATFORM_SHUTDOWN_ORDER.begin(), PLATFORM_SHUTDOWN_ORDER.end());
    EXPECT_EQ(m_log, expected);
}

// A failed start does not undo itself; the exit handler does that afterwards. It releases every
// platform part, including those whose start was never reached, so each release must cope with a
// part that is not running. The game's shutdown is missing from the expected list even when
// InitializeGame is itself the failing step.
TEST_F(ShellTest, StartFailingAtEachStepStillShutsEverythingDownOnceAndTheGameOnlyWhenStarted)
{
    const std::vector<std::string> failing = {
        "InitializeInput",         "InitializeVideo", "InitializeVideoObjects",
        "InitializeVideoSurfaces", "StartFonts",      "InitializeGame"};
    for (const std::string& step : failing)
    {
        ResetShellState();
        m_log.clear();
        m_failingStep = step;
        EXPECT_FALSE(InitializePlatform()) << step;
        // No step after the failing one ran.
        auto at = std::find(START_ORDER.begin(), START_ORDER.end(), step);
        // The expected log runs up to and including the failing step. For "InitializeVideo" that
        // is the first five names of START_ORDER.
        EXPECT_EQ(m_log, std::vector<std::string>(START_ORDER.begin(), at + 1)) << step;
        m_log.clear();
        EXPECT_EQ(PlatformExitHandler(), SHELL_EXIT_OK);
        // The second call must leave the log unchanged, so the cursor is shown and the events are
        // stopped once too.
        EXPECT_EQ(PlatformExitHandler(), SHELL_EXIT_OK);
        std::vector<std::string> expected = PLATFORM_SHUTDOWN_ORDER;
        expected.insert(expected.end(), {"ShowCursor", "StopEvents"});
        EXPECT_EQ(m_log, expected) << step;
    }
    // Steps whose results are not looked at do not stop the start.
    for (const char* zStep : {"StartClock", "StartSound"})
    {
        ResetShellState();
        m_failingStep = zStep;
        EXPECT_TRUE(InitializePlatform()) << zStep;
    }
}

TEST_F(ShellTest, RunApplicationStartsStepsTheGameAndShutsDownOnce)
{
    m_dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("x\n"));
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    // StartEvents is only a recorder here, so the test starts SDL's event queue itself for the
    // loop to read.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    EXPECT_EQ(Run({"/nosound"}), SHELL_EXIT_OK);
    EXPECT_EQ(Count("Gameloop"), 3);
    EXPECT_EQ(Count("ShutdownGame"), 1);
    EXPECT_EQ(Count("ShutdownInput"), 1);
    EXPECT_EQ(Count("RunSetupProgram"), 0);
    // A name that is not in the log gives end(), so a missing HideCursor would fail this
    // comparison as well.
    EXPECT_LT(std::find(m_log.begin(), m_log.end(), "HideCursor"),
              std::find(m_log.begin(), m_log.end(), "InitializeInput"));
    EXPECT_EQ(m_log.back(), "StopEvents");
    SDL_Quit();
}

// ShutdownVideo is called although InitializeVideo was the step that failed, while the game, which
// was never started, is not shut down.
TEST_F(ShellTest, FailedStartEndsWithAFailureStatus)
{
    m_dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("x\n"));
    m_failingStep = "InitializeVideo";
    EXPECT_EQ(Run({}), SHELL_EXIT_START_FAILED);
    EXPECT_EQ(Count("InitializeGame"), 0);
    EXPECT_EQ(Count("ShutdownGame"), 0);
    EXPECT_EQ(Count("ShutdownVideo"), 1);
}

TEST_F(ShellTest, AFailedStartSaysWhichStepFailed)
{
    m_dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("x\n"));
    struct Case
    {
        const char* zStep;
        const char* zMeaning;
    };
    const Case cases[] = {{"InitializeVideo", "the window and the rendering device"},
                          {"StartFonts", "the fonts"},
                          {"InitializeGame", "the game's own start-up failed"}};
    for (const Case& c : cases)
    {
        ResetShellState();
        m_failingStep = c.zStep;
        // Made anew in each round and before the run, so a message from an earlier round cannot
        // satisfy the checks.
        fixtures::CapturedDebugOutput debug;
        EXPECT_EQ(Run({}), SHELL_EXIT_START_FAILED) << c.zStep;
        // The name of the failed step can still be read after the run has shut everything down.
        EXPECT_STREQ(GetStartFailure(), c.zStep);
        EXPECT_TRUE(debug.Contains(std::string("RunApplication: ERROR - ") + c.zStep +
                                   " failed: " + c.zMeaning))
            << c.zStep;
        // The message that names the step takes the place of a general one; both together would
        // tell the player the same failure twice.
        EXPECT_FALSE(debug.Contains("InitializePlatform failed")) << c.zStep;
    }
}

// A hook that is not set counts as a failed step rather than being skipped, so the loop is never
// entered without a started game.
TEST_F(ShellTest, AnUninstalledStartStepFailsTheStart)
{
    m_dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("x\n"));
    m_game.InitializeGame = nullptr;
    fixtures::CapturedDebugOutput output;
    EXPECT_EQ(Run({}), SHELL_EXIT_START_FAILED);
    EXPECT_EQ(Count("Gameloop"), 0);
    EXPECT_TRUE(output.Contains("is not installed"));
}

// When the file is still missing after the setup program, the run ends with the normal status, and
// the log holds that one call: no start, no shutdown and no message box. The path reaches the
// setup program whole, blank included.
TEST_F(ShellTest, MissingVideoConfigRunsTheSetupProgramAndQuitsSilentlyWhenStillMissing)
{
    EXPECT_EQ(Run({"/VIDEOCFG=my video.cfg"}), SHELL_EXIT_OK);
    EXPECT_EQ(m_log, (std::vector<std::string>{"RunSetupProgram"}));
    EXPECT_EQ(m_setupPath, "my video.cfg");

    m_log.clear();
    ResetShellState();
    m_fSetupWritesConfig = true;
    m_videoConfigPath = DEFAULT_VIDEO_CONFIG_PATH;
    // The second run finds the file written by the setup program and goes on. InitializeInput is
    // made to fail only to end the run early; that it was called at all is the proof that the
    // start went ahead.
    m_failingStep = "InitializeInput";
    Run({});
    EXPECT_EQ(Count("RunSetupProgram"), 1);
    EXPECT_EQ(Count("InitializeInput"), 1);
}

// ---- fatal errors -------------------------------------------------------------
TEST_F(ShellTest, FatalTextIsCutTo2047CharactersAndShownAfterTheShutdown)
{
    ASSERT_TRUE(InitializePlatform());
    m_log.clear();
    std::string text(3000, 'e');
    // Index 2046 is the 2047th character. Marking it shows that the text is cut right behind it
    // and that the front part is the one kept.
    text[2046] = 'L';
    INT32 iStatus = -1;
    // The handler does not return; it leaves through the replaced ExitProcess, and the status is
    // taken from the exception.
    try
    {
        ShellFatalErrorHandler(text.c_str());
    }
    catch (const FatalExit& exit)
    {
        iStatus = exit.iStatus;
    }
    EXPECT_EQ(iStatus, SHELL_EXIT_FATAL);
    EXPECT_EQ(m_boxTitle, "Error");
    EXPECT_EQ(m_boxText.size(), 2047u);
    EXPECT_EQ(m_boxText.back(), 'L');
    EXPECT_TRUE(IsFatalErrorRaised());
    // The box comes after every shutdown step.
    EXPECT_EQ(m_log.front(), "GameloopExit(true)");
    EXPECT_LT(std::find(m_log.begin(), m_log.end(), "ShutdownInput"),
              std::find(m_log.begin(), m_log.end(), "MessageBox"));
    EXPECT_EQ(Count("ShutdownInput"), 1);
}

// A line may be exactly as long as the limit: at 9 columns "one two" stays together, but "three
// four" needs 10 and is broken. The blanks at a break are dropped, even two of them. A word longer
// than the line is cut at the limit, so "blanks" at 4 gives "blan" and "ks". Line breaks already
// in the text are kept, and counting starts again after them.
TEST(MessageTextTest, LongLinesAreWrappedAtBlanksAndLongWordsCut)
{
    struct Case
    {
        const char* zText;
        size_t uiColumns;
        const char* zWrapped;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"exactly10c next", 10, "exactly10c\nnext"},
        {"a\n\nb c d e", 3, "a\n\nb c\nd e"},
        {"/a/very/long/path x", 6, "/a/ver\ny/long\n/path\nx"},
        {"two  blanks", 4, "two\nblan\nks"},
        {"ends with\n", 20, "ends with\n"},
        {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapMessageText(c.zText, c.uiColumns), c.zWrapped) << c.zText;
}

TEST(MessageTextTest, TheAssertionPreambleFitsTheSmallestScreen)
{
    const std::string text(
        "ERROR: You are viewing a message intended for the developers of Karrowen 8. Please "
        "report the following information to technical support. We apologize for this "
        "inconvenience.\n\nDebug assertion in module Strings.cpp line 129 failed:");
    const std::string wrapped = WrapMessageText(text.c_str(), MESSAGE_BOX_COLUMNS);
    size_t start = 0;
    while (start < wrapped.size())
    {
        // The last line has no line break behind it; find then gives npos, and the minimum turns
        // that into the end of the text.
        size_t end = std::min(wrapped.find('\n', start), wrapped.size());
        EXPECT_LE(end - start, MESSAGE_BOX_COLUMNS);
        start = end + 1;
    }
    std::string words = wrapped;
    // Breaks become blanks again, so a phrase that was wrapped in the middle can still be found.
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find("Please report the following"), std::string::npos) << "no word is lost";
}

// Whoever runs the tests: under xvfb-run the display is a virtual frame
// buffer, and SDL's headless drivers have none; nobody would answer a box.
TEST(DisplayOpeningTest, AFallBackToAHeadlessDriverOrNoDriverIsSaidInOneLine)
{
    struct Case
    {
        const char *zDisplay, *zChosen, *zInUse, *zError, *zLine;
    };
    const Case cases[] = {
        {":0", nullptr, "x11", "", ""},
        {nullptr, nullptr, "wayland", "", ""},
        {":0", "offscreen", "offscreen", "", ""}, // chosen by the player
        {":0", "DUMMY", "dummy", "", ""},
        {":77", nullptr, "offscreen", "",
         "Karrowen8: cannot open the display \":77\"; the video driver \"offscreen\" is used "
         "instead and nothing is shown"},
        {nullptr, nullptr, "offscreen", "",
         "Karrowen8: cannot open a display (DISPLAY is not set); the video driver \"offscreen\" "
         "is used instead and nothing is shown"},
        {":0", "x11", "dummy", "",
         "Karrowen8: cannot open the display \":0\"; the video driver \"dummy\" is used instead "
         "and nothing is shown"},
        {":9", "x11", nullptr, "No available video device",
         "Karrowen8: cannot open the display \":9\" with the video driver \"x11\": No available "
         "video device"},
        {"", nullptr, nullptr, nullptr,
         "Karrowen8: cannot open a display (DISPLAY is not set) with any video driver: no reason "
         "given"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeDisplayOpening(c.zDisplay, c.zChosen, c.zInUse, c.zError), c.zLine)
            << (c.zDisplay ? c.zDisplay : "-") << " " << (c.zInUse ? c.zInUse : "-");
}

TEST(AttendedDisplayTest, HeadlessDriversAndVirtualFrameBuffersHaveNoOneToAnswer)
{
    const char* zDriver = SDL_getenv("SDL_VIDEODRIVER");
    // The value is copied because changing the environment may invalidate the pointer. After this
    // the pointer serves only to tell whether the variable was set.
    const std::string savedDriver = zDriver != nullptr ? zDriver : "";
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(HasAttendedDisplay());
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(HasAttendedDisplay());
    // The variable is removed so that the answer depends on the display and no longer on a named
    // driver.
    unsetenv("SDL_VIDEODRIVER");
    const UINT32 uiStarted = SDL_WasInit(SDL_INIT_VIDEO);
    const char* zAuthority = SDL_getenv("XAUTHORITY");
    // The answer for a real display depends on the machine, so it is checked only when the
    // authority file shows that xvfb-run made the display.
    if (SDL_getenv("DISPLAY") != nullptr && zAuthority != nullptr &&
        std::strstr(zAuthority, "xvfb-run") != nullptr)
    {
        EXPECT_FALSE(HasAttendedDisplay()) << "the display of xvfb-run is virtual";
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), uiStarted) << "the query leaves video as it found it";
    if (zDriver != nullptr)
        SDL_setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}

// The handler is a lambda without captures, as a plain function pointer requires, so its count has
// to be global. The type is one that a signal handler may write.
volatile sig_atomic_t g_iChildTermsSeen = 0;

// The message box's child and whatever it starts end when the game is told
// to stop, and the game's own handling is back afterwards.
TEST(ChildProcessTest, AStopSignalEndsTheChildsWholeGroup)
{
    // The empty braces set the whole structure to zero, flags included, before the handler and the
    // mask are filled in.
    struct sigaction action
    {
    };
    struct sigaction previous
    {
    };
    action.sa_handler = [](int) { g_iChildTermsSeen = g_iChildTermsSeen + 1; };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &action, &previous), 0);
    g_iChildTermsSeen = 0;
    fixtures::TempDir dir;
    const std::string pidFile = (dir.Path() / "grandchild").string();

    // The signal comes once the helper runs, however slow the machine.
    std::thread stopper(
        [pidFile]
        {
            // Waits up to ten seconds, 1000 times 10 ms, for the helper's file to appear.
            for (int i = 0; i < 1000 && !std::filesystem::exists(pidFile); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The shell creates the file before echo writes to it, so a short pause lets the
            // number get into it before the signal ends the shell.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The signal goes to this process alone, not to its group. The child and its helper
            // can end early only if RunInChildProcessGroup passes the stop on to them.
            kill(getpid(), SIGTERM);
        });
    auto work = [](void* pContext) -> int
    {
        // A helper of its own, as the box starts one, that would outlive it.
        const std::string command =
            "sleep 30 & echo $! > '" + *static_cast<const std::string*>(pContext) + "'; wait";
        // A successful execl does not return, so the 127 below is reached only when the shell
        // could not be started.
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    };
    std::string context = pidFile;
    int iStopSignal = 0;
    const auto start = std::chrono::steady_clock::now();
    const int iStatus = RunInChildProcessGroup(work, &context, &iStopSignal);
    const auto waited = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_EQ(iStatus, -1) << "the child was ended by the signal";
    EXPECT_EQ(iStopSignal, SIGTERM);
    // The helper sleeps for 30 seconds, so a wait that ran to its natural end would break this
    // limit.
    EXPECT_LT(waited, std::chrono::seconds(10));
    // The caller learns of the signal through iStopSignal, and the handler installed above is not
    // run for it. RunSetupProgram differs here: its test expects the handler to run once
    // afterwards.
    EXPECT_EQ(g_iChildTermsSeen, 0) << "the signal was taken for the wait";
    std::vector<UINT8> text = dir.ReadFile("grandchild");
    const pid_t grandchild = std::atoi(std::string(text.begin(), text.end()).c_str());
    ASSERT_GT(grandchild, 0);
    // Gone, or a zombie that nobody has reaped yet.
    auto isGone = [grandchild]
    {
        // The first three fields are the process number, the name and the state. Reading them
        // blank by blank works because the helper's name, sleep, contains none. If the process is
        // gone the file cannot be opened, the reading fails and the helper counts as gone.
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    bool fGone = false;
    // The helper is not a direct child and cannot be waited for, so its end is polled for up to
    // two seconds, 100 times 20 ms.
    for (int i = 0; i < 100 && !fGone; ++i)
    {
        fGone = isGone();
        if (!fGone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fGone) << "the helper ended with its group";
    struct sigaction now
    {
    };
    // With no new action given, sigaction only reports the one in force.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, action.sa_handler);
    sigaction(SIGTERM, &previous, nullptr);

    // Without a signal the function's own result comes back as the status, and iStopSignal, still
    // SIGTERM from the run before, is set to 0.
    EXPECT_EQ(RunInChildProcessGroup([](void*) { return 3; }, nullptr, &iStopSignal), 3);
    EXPECT_EQ(iStopSignal, 0);
}

// The second error is raised from inside ShutdownGame, while the exit handler is already shutting
// down. It must still show its text and leave, but GameloopExit and ShutdownGame may not be called
// a second time.
TEST_F(ShellTest, FatalErrorDuringTheShutdownDoesNotStartItAgain)
{
    ASSERT_TRUE(InitializePlatform());
    m_log.clear();
    m_game.ShutdownGame = [this]
    {
        m_log.push_back("ShutdownGame");
        ShellFatalErrorHandler("broken");
    };
    // SetUp installed the hooks with the recorder in place, so they are set again after the
    // change.
    SetShellHooks(m_game, m_video);
    EXPECT_THROW(PlatformExitHandler(), FatalExit);
    EXPECT_EQ(Count("ShutdownGame"), 1);
    EXPECT_EQ(Count("GameloopExit(true)"), 1);
    EXPECT_EQ(Count("MessageBox"), 1);
    EXPECT_EQ(m_boxText, "broken");
}

TEST_F(ShellTest, FatalErrorMidStartSkipsTheGameShutdown)
{
    // The result type is written out because the body has no return statement: the fatal error
    // leaves it by an exception, and without the type the lambda would not fit a hook that returns
    // bool.
    m_video.InitializeVideo = [this]() -> bool
    {
        m_log.push_back("InitializeVideo");
        ShellFatalErrorHandler("Video device cannot be started. Please re-run vidconf.");
    };
    SetShellHooks(m_game, m_video);
    EXPECT_THROW(InitializePlatform(), FatalExit);
    EXPECT_EQ(Count("ShutdownGame"), 0);
    EXPECT_EQ(Count("ShutdownInput"), 1);
    EXPECT_EQ(m_boxText, "Video device cannot be started. Please re-run vidconf.");
}

// ---- window events ------------------------------------------------------------
TEST_F(ShellTest, FocusChangesPauseAndResumeAndTheFirstActivationDoesNothing)
{
    auto Window = [](Uint8 uiEvent)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = uiEvent;
        return event;
    };
    PlatformWindowProc(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(m_log, (std::vector<std::string>{"ActivateVideo"}));
    EXPECT_TRUE(IsApplicationActive());

    m_log.clear();
    PlatformWindowProc(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(m_log, (std::vector<std::string>{"DeactivateVideo", "DeactivateVideo",
                                               "FrameTimerEvent 1"}));
    EXPECT_FALSE(IsApplicationActive());

    m_log.clear();
    PlatformWindowProc(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(m_log, (std::vector<std::string>{"ActivateVideo", "RestoreVideoSurfaces",
                                               "FrameTimerEvent 8", "ActivateVideo"}));
    EXPECT_TRUE(IsApplicationActive());

    // In inspector mode the device is left alone.
    m_fInspector = true;
    m_log.clear();
    PlatformWindowProc(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    PlatformWindowProc(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(m_log, (std::vector<std::string>{"FrameTimerEvent 1", "FrameTimerEvent 8"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Set by hand because no loop is running; otherwise the check below could pass without the
    // quit event having done anything.
    fGameRunning = true;
    EXPECT_FALSE(PlatformWindowProc(quit));
    EXPECT_FALSE(fGameRunning);
}

// A size change reopens the window only in the restored state, which is also the state at the
// start. Maximizing switches to full screen, and the size change that comes with it is then
// ignored. Restoring does nothing by itself; the next size change with a real width and height
// reopens the window.
TEST_F(ShellTest, OnlyARestoredWindowReopensTheDeviceWindowWhenSized)
{
    auto Window = [](Uint8 uiEvent, INT32 iWidth = 0, INT32 iHeight = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = uiEvent;
        event.window.data1 = iWidth;
        event.window.data2 = iHeight;
        return event;
    };
    PlatformWindowProc(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    EXPECT_EQ(m_log, (std::vector<std::string>{"ReopenVideoWindow"}));

    m_log.clear();
    PlatformWindowProc(Window(SDL_WINDOWEVENT_MAXIMIZED));
    PlatformWindowProc(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768));
    EXPECT_EQ(m_log, (std::vector<std::string>{"SetFullScreen(true)"}));

    m_log.clear();
    PlatformWindowProc(Window(SDL_WINDOWEVENT_RESTORED));
    PlatformWindowProc(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 600)); // no width: nothing
    PlatformWindowProc(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    EXPECT_EQ(m_log, (std::vector<std::string>{"ReopenVideoWindow"}));
}

// Dragging a side lets the width decide, dragging the top, bottom or a corner the height. For
// SIZING_LEFT the width of 500 is raised to 640, so the left edge moves to 600 - 640 = -40 and the
// bottom to 100 + 480 = 580. The edge opposite the dragged one stays put: for SIZING_TOP_LEFT a
// height of 600 asks for 800, and 1000 - 800 puts the left edge at 200. Edge value 9 keeps the
// shape but not the minimum, giving 100 by 75. Fractions are dropped: a width of 641 gives 480.
TEST_F(ShellTest, SizingKeepsTheWindowFourByThreeAndAtLeast640By480)
{
    struct Case
    {
        UINT32 uiEdge;
        WindowRect in;
        WindowRect out;
    };
    const Case cases[] = {
        {SIZING_LEFT, {100, 100, 600, 400}, {-40, 100, 600, 580}},
        {SIZING_RIGHT, {100, 100, 900, 200}, {100, 100, 900, 700}},
        {SIZING_RIGHT, {0, 0, 500, 500}, {0, 0, 640, 480}},
        {SIZING_BOTTOM, {10, 20, 100, 620}, {10, 20, 810, 620}},
        {SIZING_BOTTOM, {10, 20, 100, 300}, {10, 20, 650, 500}},
        {SIZING_BOTTOM_RIGHT, {0, 0, 10, 600}, {0, 0, 800, 600}},
        {SIZING_BOTTOM_LEFT, {0, 0, 1000, 600}, {200, 0, 1000, 600}},
        {SIZING_TOP, {0, 100, 50, 500}, {0, 20, 640, 500}},
        {SIZING_TOP_RIGHT, {0, 0, 50, 600}, {0, 0, 800, 600}},
        {SIZING_TOP_LEFT, {0, 0, 1000, 600}, {200, 0, 1000, 600}},
        {0, {0, 0, 800, 100}, {0, 0, 800, 600}},
        {9, {0, 0, 100, 100}, {0, 0, 100, 75}},
        {SIZING_RIGHT, {0, 0, 641, 0}, {0, 0, 641, 480}},
    };
    for (const Case& c : cases)
    {
        WindowRect rect = c.in;
        ApplyWindowSizing(c.uiEdge, &rect);
        EXPECT_EQ((std::vector<INT32>{rect.iLeft, rect.iTop, rect.iRight, rect.iBottom}),
                  (std::vector<INT32>{c.out.iLeft, c.out.iTop, c.out.iRight, c.out.iBottom}))
            << "edge " << c.uiEdge;
    }
}

// ---- the lock and the setup program -----------------------------------------
TEST_F(ShellTest, SecondInstanceIsRefusedWhileTheLockIsHeld)
{
    std::string lockPath = (m_dir.Path() / INSTANCE_LOCK_NAME).string();
    // A flock belongs to the opened file and not to the process, so a second open of the same file
    // conflicts even here. That lets one process play both copies of the game.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    // With the config in place, the lock is the one thing left that can stop this run.
    m_dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("x\n"));
    EXPECT_EQ(Run({"/nosound"}), SHELL_EXIT_OK);
    // The options were not read and nothing started.
    EXPECT_TRUE(m_log.empty());
    // Closing the descriptor gives up the test's lock, so the shell can take it next.
    close(fd);

    EXPECT_TRUE(AcquireInstanceLock(m_dir.Path().c_str()));
    int other = open(lockPath.c_str(), O_RDWR);
    // LOCK_NB makes a conflict return an error at once instead of waiting for the holder.
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    ReleaseInstanceLock();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

// A lock that cannot be made warns the player and still returns true, unlike one held by another
// copy, which ends the run. Releasing afterwards adds no second message, although there was no
// lock to give back.
TEST_F(ShellTest, ALockFileThatCannotBeMadeIsToldToThePlayer)
{
    const std::string missing = (m_dir.Path() / "no such folder").string();
    EXPECT_TRUE(AcquireInstanceLock(missing.c_str())) << "the game still starts";
    ReleaseInstanceLock();
    EXPECT_EQ(m_log, std::vector<std::string>{"MessageBox"});
    EXPECT_EQ(m_boxTitle, INSTANCE_LOCK_WARNING_TITLE);
    EXPECT_NE(m_boxText.find("no such folder/Karrowen8.lock"), std::string::npos) << m_boxText;
    EXPECT_NE(m_boxText.find("another copy"), std::string::npos) << m_boxText;

    m_log.clear();
    EXPECT_TRUE(AcquireInstanceLock(m_dir.Path().c_str()));
    ReleaseInstanceLock();
    EXPECT_TRUE(m_log.empty()) << "a lock that is made says nothing";
}

TEST_F(ShellTest, SetupProgramGetsThePathAsItsOneArgumentAndIsWaitedFor)
{
    // The script writes the number of its arguments and the first of them to a file beside itself.
    // It sleeps before writing, so the file can be read right after the call only if the call
    // waited for the script to end.
    m_dir.WriteFile("vidconf",
                    std::string("#!/bin/sh\n"
                                "sleep 0.2\n"
                                "printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/args\"\n"));
    std::string program = (m_dir.Path() / "vidconf").string();
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // Blanks, a semicolon and a command substitution would all be changed by a shell. Getting the
    // text back unaltered, with a count of 1, shows that the path is passed as a plain argument.
    const std::string path = "my dir/a b;$(rm -rf x).cfg";
    EXPECT_TRUE(RunSetupProgram(program.c_str(), path.c_str()));
    std::vector<UINT8> args = m_dir.ReadFile("args");
    EXPECT_EQ(std::string(args.begin(), args.end()), "1|" + path);
    EXPECT_FALSE(RunSetupProgram((m_dir.Path() / "missing").c_str(), "x.cfg"));
}

volatile sig_atomic_t g_iTermsSeen = 0;

TEST_F(ShellTest, StoppingTheGameStopsTheSetupProgramItWaitsFor)
{
    // The exec makes sleep take the shell's place, so there is a single process to stop and no
    // helper is left behind.
    m_dir.WriteFile("vidconf", std::string("#!/bin/sh\nexec sleep 30\n"));
    std::string program = (m_dir.Path() / "vidconf").string();
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // The test's own handling stands for the game's: it must run afterwards.
    struct sigaction action
    {
    };
    struct sigaction previous
    {
    };
    action.sa_handler = [](int) { g_iTermsSeen = g_iTermsSeen + 1; };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &action, &previous), 0);
    g_iTermsSeen = 0;

    std::thread stopper(
        []
        {
            // Gives RunSetupProgram time to start the program and take over the signal. If the
            // signal came earlier, the program would not be stopped and the limit of ten seconds
            // would be missed.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(getpid(), SIGTERM);
        });
    const auto start = std::chrono::steady_clock::now();
    // The result is true although the program was ended by a signal, so true does not mean that
    // the setup was finished.
    EXPECT_TRUE(RunSetupProgram(program.c_str(), "x.cfg"));
    const auto waited = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the setup program was stopped";
    EXPECT_EQ(g_iTermsSeen, 1) << "the signal reached the game's handling after";

    struct sigaction now
    {
    };
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, action.sa_handler) << "the game's handling is back";
    sigaction(SIGTERM, &previous, nullptr);
}

// Names within the game directory are found whatever their case and with backslashes. A folder
// does not count as a config file, and neither does an empty name.
TEST_F(ShellTest, VideoConfigIsFoundCaseInsensitivelyOrByAbsolutePath)
{
    m_dir.WriteFile("Video/My.Cfg", std::string("x\n"));
    EXPECT_TRUE(VideoConfigExists("video\\my.cfg"));
    EXPECT_TRUE(VideoConfigExists((m_dir.Path() / "Video/My.Cfg").c_str()));
    EXPECT_FALSE(VideoConfigExists("video"));
    EXPECT_FALSE(VideoConfigExists(""));
}

// ---- the real loop ------------------------------------------------------------
TEST(ShellSmokeTest, DummyVideoDriverRunsAFewLoopStepsAndQuits)
{
    ResetShellState();
    // Null selects the real services, so events, input and the rest run against SDL here.
    SetPlatformServices(nullptr);
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("Software\n640\n480\n16\nnone\n"));
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);

    SDL_Window* pWindow = nullptr;
    fixtures::PlainVideoHost frameBuffer;
    VideoHooks video;
    video.pFrameBuffer = &frameBuffer;
    video.InitializeVideo = [&]
    {
        pWindow = SDL_CreateWindow("Karrowen 8", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        return pWindow != nullptr;
    };
    video.ShutdownVideo = [&]
    {
        if (pWindow)
            SDL_DestroyWindow(pWindow);
        // Clearing the pointer makes a repeated shutdown harmless and lets the test see at the end
        // that the window was destroyed. GetMainWindow reads the same variable, so it gives null
        // from then on.
        pWindow = nullptr;
    };
    video.GetMainWindow = [&] { return pWindow; };
    int iSteps = 0;
    bool fInitialized = false;
    bool fShutDown = false;
    GameHooks game;
    game.InitializeGame = [&]
    {
        fInitialized = true;
        return true;
    };
    // The second step queues the quit event. The shell handles it before a third step can run,
    // which is why the count ends at 2.
    game.Gameloop = [&]
    {
        // An event in the queue is dispatched before the next step.
        if (++iSteps == 2)
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    game.ShutdownGame = [&] { fShutDown = true; };

    std::string program = "Karrowen8";
    std::string option = "/NOSOUND";
    char* argv[] = {program.data(), option.data()};
    EXPECT_EQ(RunApplication(2, argv, game, video), SHELL_EXIT_OK);
    EXPECT_TRUE(fInitialized);
    EXPECT_EQ(iSteps, 2);
    EXPECT_TRUE(fShutDown);
    EXPECT_EQ(pWindow, nullptr);
    EXPECT_FALSE(AreInputHooksInstalled());
    // There is no fixture to tear this test down, so the state and the game directory are put back
    // here, before the temporary folder goes.
    ResetShellState();
    SetGameDirectory(nullptr);
}

TEST(ShellSmokeDeathTest, FatalErrorInTheLoopPrintsTheTextWithoutADisplayAndExitsNonZero)
{
    // The threadsafe style runs the test program anew for the child instead of going on from a
    // bare fork. What the run needs is therefore set up inside RunFatal.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto RunFatal = []
    {
        ResetShellState();
        SetPlatformServices(nullptr);
        // Static: the fatal exit runs no destructor of a local, only these.
        static fixtures::TempDir dir;
        SetGameDirectory(dir.Path().c_str());
        dir.WriteFile(DEFAULT_VIDEO_CONFIG_PATH, std::string("Software\n"));
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        fixtures::PlainVideoHost frameBuffer;
        VideoHooks video;
        video.pFrameBuffer = &frameBuffer;
        video.InitializeVideo = [] { return true; };
        GameHooks game;
        game.InitializeGame = [] { return true; };
        // The first step of the loop fails. With the dummy driver the text goes to standard error,
        // where EXPECT_EXIT matches it along with the exit status.
        game.Gameloop = [] { FatalError("Could not load spell database!"); };
        std::string program = "Karrowen8";
        std::string option = "/NOSOUND";
        char* argv[] = {program.data(), option.data()};
        RunApplication(2, argv, game, video);
    };
    EXPECT_EXIT(RunFatal(), ::testing::ExitedWithCode(SHELL_EXIT_FATAL),
                "Error: Could not load spell database!");
}
