#pragma once
// The whole game in the test process: the demo data set in a temp game
// directory, the platform and the game started on it as the program's entry
// point starts them (the real video hooks on the device the data set's video
// configuration names), a main loop that the test steps a known number of
// times on a fake clock, and the program's shutdown.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/NullBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/StartStandIns.h"
#include "platform/Fatal.h"
#include "platform/ShellHooks.h"
#include "platform/Types.h"
#include "render/ShellVideo.h"

struct PlatformServices;

// The shell's header and the video layer's cannot be included together
// (both define VIDEO_CONFIG_PATH_SIZE, with different types), so the tests
// read the shell's state through these.
namespace e2e
{
// A field of a packed record by value: the test macros bind references,
// which a packed field cannot take.
template <typename T> T Copy(T value)
{
    return value;
}

bool ShellRunningFlag();
bool ShellPlatformStarted();
bool ShellShutdownDone();
const char* ShellInstanceLockName();
INT32 ShellExitOk();

// Thrown where the program would end the process after a fatal error.
struct FatalExit
{
    INT32 iStatus;
};

// The pristine demo data set, written once per test program; empty with
// the reason in *pError when it could not be written.
std::filesystem::path PristineDemoData(std::string* pError);

// Empty when a GL context can be made on the software device, else why not.
std::string WhyNoGLContext();

// One run of the program: Start as the entry point does, Step for main-loop
// turns, Shutdown as the exit handler does. Shutdown also forgets the shell's
// own flags, so that a second run in the same process can follow.
class GameSession
{
  public:
    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Empty when the platform and the game started, else what went wrong
    // (the fatal text, or the failing step).
    std::string Start(const char* zCommandLine = "/WINDOW");
    // One turn of the main loop: the clock moves one timer period, every
    // waiting window event is dispatched, the clock timer is serviced and,
    // while the program is active and running, the game loop takes a step.
    void Step();
    void Steps(INT32 iCount);
    // The exit handler's work: the shutdown order, the fatal text, the end of
    // the window system and the instance lock. Safe to call twice.
    void Shutdown();

    // The movie screen as an idle screen (loads, draws and reads nothing), for
    // the tests of what a screen does in the running game: the shipped one
    // plays the intro and takes the input meanwhile. Call before Start.
    void IdleFirstScreen();

    bool IsStarted() const { return m_fStarted; }
    // The shutdown order ran (by Shutdown, or by a failed start).
    bool WasShutDown() const { return m_fShutDown; }
    INT32 GameloopSteps() const { return m_iGameloopSteps; }
    INT32 ExitStatus() const { return m_iExitStatus; }
    fixtures::FakeClock& Clock() { return m_clock; }
    const std::vector<std::string>& MessageBoxes() const { return m_messageBoxes; }
    const std::vector<std::string>& SetupProgramRuns() const { return m_setupRuns; }
    // What the stand-ins of the subsystems not built yet were asked.
    const fixtures::ServiceLog& StandInLog() const { return m_pStandIns->fakes.log; }
    fixtures::ServiceFakes& StandIns() { return m_pStandIns->fakes; }

  private:
    // The shell forgets the run; the previous fatal handler comes back.
    void Forget();

    fixtures::FakeClock m_clock;
    std::unique_ptr<PlatformServices> m_pPlatform;
    // The subsystems that are not built yet (after the built ones wired).
    std::unique_ptr<fixtures::StartStandIns> m_pStandIns;
    FatalErrorHandler m_pPreviousFatalHandler = nullptr;
    GameHooks m_game;
    VideoHooks m_video;
    bool m_fStarted = false;
    bool m_fShutDown = false;
    INT32 m_iGameloopSteps = 0;
    INT32 m_iExitStatus = 0;
    std::vector<std::string> m_messageBoxes;
    std::vector<std::string> m_setupRuns;
};

// A test on its own copy of the demo data set, which is the game directory
// and the working directory; skipped when no GL context can be had.
class GameTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    const fixtures::TempDir& Directory() const { return m_dir; }

    // The game's debug output of a failed test, for its report.
    void PrintDebugOnFailure() const;
    // No not-built call of a registered interface was left but those that
    // later work builds.
    void ExpectOnlyLaterCalls(bool (*pfnIsLater)(const std::string&));

    fixtures::TempDir m_dir;
    fixtures::CapturedDebugOutput m_debug;
    // The sound library's output while the test runs: sounds end as their
    // length says on the session's clock (OpenAL Soft's own device plays in
    // real time, which the stepped clock outruns). A test installs another
    // to hear the shipped output.
    NullAudioBackend m_audio;
    // Not-built calls that reached the not-built object of an interface
    // whose subsystem was registered at the time.
    std::vector<std::string> m_builtButNotBuilt;
    // Every not-built call of the run, in order.
    fixtures::ExpectNotBuilt m_notBuilt{[this](const std::string& name)
                                        {
                                            for (const std::string& call :
                                                 fixtures::CallsOfRegisteredServices({name}))
                                                m_builtButNotBuilt.push_back(call);
                                            return true;
                                        }};
};
} // namespace e2e
