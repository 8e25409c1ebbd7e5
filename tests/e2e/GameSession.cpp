#include "GameSession.h"

#include "audio/AudioBackend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "demo/DemoData.h"
#include "game/Gameloop.h"
#include "game/NPCScriptingFacts.h"
#include "game/Strings.h"
#include "level/GameTimer.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "world/GameData.h"
#include "world/PartyMovement.h"
#include "wiring/Wiring.h"

namespace e2e
{
namespace
{
constexpr UINT32 SESSION_RANDOM_SEED = 20260;

// The tests move the pointer themselves, through the input hooks. The display
// server's own pointer events (the game's warps of the pointer coming back,
// the server's pointer over the window) arrive whenever the server gets to
// them, later on a busy machine, and would put the pointer elsewhere.
bool IsDisplayPointerEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// The data set's fonts are rendered with FreeType: slow enough to do once
// per program.
struct DemoDataSet
{
    fixtures::TempDir dir;
    bool fWritten = false;
    std::string error;
};

DemoDataSet& SharedDemoData()
{
    static std::unique_ptr<DemoDataSet> s_pSet = []
    {
        auto pSet = std::make_unique<DemoDataSet>();
        pSet->fWritten = WriteDemoDataSet(pSet->dir.Path(), DefaultDemoSources(), &pSet->error);
        return pSet;
    }();
    return *s_pSet;
}

// Mesa's GL driver keeps a few allocations of its own to the end of the
// process. The leak checker's suppressions name the driver's libraries, which
// only works while they are mapped; the shell's SDL_Quit at the end of each
// run closes the display and unloads them. Pinning the libraries that are
// loaded keeps those leaks attributed to them.
int PinLibrary(struct dl_phdr_info* pInfo, size_t, void*)
{
    const std::string path = pInfo->dlpi_name ? pInfo->dlpi_name : "";
    for (const char* zPart : {"/dri/", "libgallium", "libGLX_mesa", "libLLVM", "libEGL_mesa"})
    {
        if (path.find(zPart) != std::string::npos)
        {
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    return 0;
}

void PinGraphicsDriverLibraries()
{
    dl_iterate_phdr(PinLibrary, nullptr);
}

void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}
} // namespace

std::filesystem::path PristineDemoData(std::string* pError)
{
    DemoDataSet& set = SharedDemoData();
    if (!set.fWritten)
    {
        if (pError)
            *pError = set.error;
        return {};
    }
    return set.dir.Path();
}

std::string WhyNoGLContext()
{
    static bool s_fChecked = false;
    static std::string s_reason;
    if (s_fChecked)
        return s_reason;
    s_fChecked = true;
    // The game's own way to a context: the window system the shell starts,
    // a GL window as the video layer makes it, the software device on it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        s_reason = std::string("no window system (no display): ") + SDL_GetError();
        return s_reason;
    }
    SDL_Window* pWindow =
        SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, SCREEN_WIDTH,
                         SCREEN_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    srInit();
    srGERD* pDevice = srGERD::loadDevice("srDD_Software");
    if (pWindow == nullptr)
        s_reason = std::string("no GL window can be made: ") + SDL_GetError();
    else if (!pDevice)
        s_reason = "the software rendering device does not load";
    else if (!pDevice->createContext(pWindow))
        s_reason = "no GL 3.3 context can be created on this display";
    if (pDevice)
        pDevice->deleteContext();
    srGERD::unloadAll();
    srExit();
    if (pWindow)
        SDL_DestroyWindow(pWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return s_reason;
}

bool ShellRunningFlag()
{
    return fGameRunning;
}

bool ShellPlatformStarted()
{
    return IsPlatformStarted();
}

bool ShellShutdownDone()
{
    return IsShutdownDone();
}

const char* ShellInstanceLockName()
{
    return INSTANCE_LOCK_NAME;
}

INT32 ShellExitOk()
{
    return SHELL_EXIT_OK;
}

// ---- one run of the program ------------------------------------------------

GameSession::GameSession()
{
    // What main() wires: the rendering layer's game services, the built
    // subsystems and the game's four entry points; the step count is the
    // test's only addition.
    WireSubsystems();
    m_pStandIns = std::make_unique<fixtures::StartStandIns>();
    m_game.InitializeGame = InitializeGame;
    m_game.Gameloop = [this]
    {
        ++m_iGameloopSteps;
        Gameloop();
    };
    m_game.GameloopExit = GameloopExit;
    m_game.ShutdownGame = ShutdownGame;
    WireShellHooks(m_game);
    m_video = MakeShellVideoHooks();

    // The system calls that would end or block the test process are
    // recorded instead; everything else is the platform's own.
    m_pPlatform = std::make_unique<PlatformServices>(DefaultPlatformServices());
    PlatformServices& services = *m_pPlatform;
    services.ExitProcess = [](INT32 iStatus) { throw FatalExit{iStatus}; };
    services.ShowMessageBox = [this](const char* zTitle, const char* zText)
    { m_messageBoxes.push_back(std::string(zTitle) + ": " + zText); };
    services.RunSetupProgram = [this](const char* zPath) { m_setupRuns.push_back(zPath); };
    // The game seeds its random sequence from the time of day; a test run
    // starts every session from the same point, so its dice fall alike on
    // every run.
    services.SeedRandom = [] { GameSeedRand(SESSION_RANDOM_SEED); };
    SetPlatformServices(&services);
    // The second the sound system waits for its library at shutdown is
    // real time, which the fake clock does not see.
    SetSoundShutdownSleep([](UINT32) {});
}

GameSession::~GameSession()
{
    Shutdown();
    SetSoundShutdownSleep(nullptr);
    SetPlatformServices(nullptr);
    m_pStandIns.reset();
    UnwireSubsystems();
}

void GameSession::IdleFirstScreen()
{
    ScreenTable[0] = {nullptr, [] { return true; }, [] {}, [](bool) { return true; }, nullptr};
}

std::string GameSession::Start(const char* zCommandLine)
{
    // RunApplication up to its main loop, step by step.
    m_fShutDown = false;
    SetShellHooks(m_game, m_video);
    if (!AcquireInstanceLock(GetGameDirectory()))
        return "another instance holds the lock";
    m_pPreviousFatalHandler = SetFatalErrorHandler(ShellFatalErrorHandler);
    ParseCommandLine(zCommandLine);
    const char* zConfig = m_video.GetVideoConfigPath();
    if (!VideoConfigExists(zConfig))
    {
        Forget();
        return std::string("no video configuration file ") + zConfig;
    }
    std::string failure;
    try
    {
        if (!m_pPlatform->StartEvents())
            failure = std::string("no window system: ") + SDL_GetError();
        else
        {
            m_pPlatform->ShowCursor(false);
            if (!InitializePlatform())
                failure = "InitializePlatform failed";
        }
        if (!failure.empty())
            m_iExitStatus = PlatformExitHandler();
    }
    catch (const FatalExit& exit)
    {
        // The shell's fatal handler has shut down already.
        m_iExitStatus = exit.iStatus;
        failure = std::string("fatal error: ") + GetFatalErrorText();
    }
    if (!failure.empty())
    {
        Forget();
        return failure;
    }
    // A new process starts game time on a fresh clock. In this one the clock
    // of an earlier game may live on (the frame-step timer its teardown made
    // holds it), still paused by that game's main screen or by the window's
    // deactivation at its shutdown: with no level loaded, let that timer and
    // its pause go, and give time back.
    if (gpGameData == nullptr)
        FreePartyMovement();
    // Nor does a new process know the facts an earlier game set.
    std::memset(gubFacts, 0, sizeof(gubFacts));
    if (gfGameTimePaused)
        ResumeGameTime();
    PinGraphicsDriverLibraries();
    SetApplicationActive(true);
    fGameRunning = true;
    m_fStarted = true;
    return "";
}

void GameSession::Step()
{
    if (!m_fStarted || !fGameRunning)
        return;
    m_clock.Advance(CLOCK_TIMER_PERIOD);
    // The main loop dispatches every waiting event before it steps the game.
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (IsDisplayPointerEvent(event))
            continue;
        if (!PlatformWindowProc(event))
            return;
    }
    ServiceClockTimer();
    if (IsApplicationActive() && m_game.Gameloop)
        m_game.Gameloop();
}

void GameSession::Steps(INT32 iCount)
{
    for (INT32 i = 0; i < iCount; ++i)
        Step();
}

void GameSession::Shutdown()
{
    if (!m_fStarted)
        return;
    m_fStarted = false;
    try
    {
        m_iExitStatus = PlatformExitHandler();
    }
    catch (const FatalExit& exit)
    {
        m_iExitStatus = exit.iStatus;
    }
    Forget();
}

void GameSession::Forget()
{
    m_fShutDown = IsShutdownDone();
    if (m_pPreviousFatalHandler)
        SetFatalErrorHandler(m_pPreviousFatalHandler);
    m_pPreviousFatalHandler = nullptr;
    ResetShellState();
}

// ---- the test fixture -----------------------------------------------------------

void GameTest::SetUp()
{
    std::string reason = WhyNoGLContext();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    std::string error;
    std::filesystem::path pristine = PristineDemoData(&error);
    ASSERT_FALSE(pristine.empty()) << "the demo data set could not be written: " << error;
    CopyTree(pristine, m_dir.Path());
    m_dir.EnterAsWorkingDirectory();
    SetGameDirectory(m_dir.Path().string().c_str());
    // OpenAL Soft without a sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    AIL_install_backend(&m_audio);
    ClearMissingGameTexts();
    ClearTextOverflows();
}

void GameTest::PrintDebugOnFailure() const
{
    if (HasFailure())
        for (const std::string& line : m_debug.Lines())
            std::printf("DBG %s\n", line.c_str());
}

void GameTest::ExpectOnlyLaterCalls(bool (*pfnIsLater)(const std::string&))
{
    std::erase_if(m_builtButNotBuilt, pfnIsLater);
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

void GameTest::TearDown()
{
    AIL_install_backend(nullptr);
    SetGameDirectory(nullptr);
    // Subsystems that are not built yet answer "not built"; a built one must
    // never have been reached through its not-built object.
    EXPECT_EQ(m_builtButNotBuilt, std::vector<std::string>{});
    // Every text the game looked up is in the demo's game texts.
    std::string missing;
    for (UINT32 uiText : MissingGameTexts())
        missing += " " + std::to_string(uiText);
    EXPECT_TRUE(MissingGameTexts().empty()) << "game texts the demo data lacks:" << missing;
    // No text ran past the box it was drawn in.
    EXPECT_EQ(TextOverflowCount(), 0u) << testing::PrintToString(TextOverflowReports());
}
} // namespace e2e
