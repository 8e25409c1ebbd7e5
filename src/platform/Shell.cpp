/*
 * Runs the game as one desktop process: it takes a per-directory lock, applies the command line,
 * makes sure a video configuration file exists, starts the platform modules in order, feeds SDL
 * events to the game and takes everything down again. RunApplication drives that sequence, and
 * once start-up proper has begun its exits go through PlatformExitHandler, which does the exit
 * work once and returns the stored status. The game, the renderer and the platform services are
 * reached through tables of hooks, kept in statics beside the run's state, so the hooks must be
 * set before options are parsed. A fatal error may arrive even during the exit work, so the guard
 * flags are set before the work they guard.
 */
#include "platform/Shell.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/PathResolver.h"
#include "platform/SdlInput.h"
#include "platform/VideoHost.h"

extern char** environ;

// The main loop runs while this is true. RunApplication sets it just before the loop; SDL_QUIT and
// ShutdownPlatform clear it.
bool fGameRunning = false;
bool gfCaptureMode = false;

namespace
{
constexpr UINT32 FRAME_TIMER_DEACTIVATED = 1;
constexpr UINT32 FRAME_TIMER_ACTIVATED = 8;

// State of one run. ResetShellState replaces it as a whole with a fresh value, so a new field
// needs a default initialiser that means "nothing has happened yet".
struct ShellState
{
    // Stays true from the first loss of focus on; until then OnActivateApp ignores activations.
    bool fDeactivatedOnce = false;
    // Set only after every required start step has succeeded, so a partly started platform still
    // reads false and the game's own shutdown hooks are skipped.
    bool fPlatformStarted = false;
    bool fShutdownDone = false;
    bool fExitHandlerRan = false;
    INT32 iExitStatus = SHELL_EXIT_OK;
    bool fFatal = false;
    char zFatalText[FATAL_TEXT_SIZE] = {};
    bool fLoadAtStart = false;
    bool fHasStringDataPath = false;
    std::string stringDataPath;
    // The last client size accepted for sizing; OnSizeChanged compares a new size with it to tell
    // which edge moved.
    INT32 iLastWidth = 0;
    INT32 iLastHeight = 0;
    bool fMaximized = false;
};

ShellState s_shell;
GameHooks s_game;
VideoHooks s_video;
PlatformServices s_services = DefaultPlatformServices();
// Descriptor that holds the instance lock, or -1 while no lock is held. Closing it gives the lock
// up.
int s_iLockFd = -1;
// The handler that was in place before ours, kept so that RestoreFatalHandler can put it back;
// null once that is done.
FatalErrorHandler s_previousFatalHandler = nullptr;

// The start step that failed and what it means to the player.
struct StartStep
{
    const char* zName;
    const char* zMeaning;
};
constexpr StartStep INPUT_STEP = {"InitializeInput", "the keyboard and mouse input did not start"};
constexpr StartStep VIDEO_STEP = {"InitializeVideo",
                                  "the window and the rendering device did not start"};
constexpr StartStep VIDEO_OBJECTS_STEP = {"InitializeVideoObjects",
                                          "the video objects did not start"};
constexpr StartStep VIDEO_SURFACES_STEP = {"InitializeVideoSurfaces",
                                           "the video surfaces did not start"};
constexpr StartStep FONTS_STEP = {"StartFonts", "the fonts did not start"};
constexpr StartStep GAME_STEP = {"InitializeGame", "the game's own start-up failed"};

const StartStep* s_pFailedStep = nullptr;

// Records the step and returns false, so a start step can fail in one return statement. Only the
// address is kept, which is sound because the steps passed in are constants with static lifetime.
bool StartFailed(const StartStep& step)
{
    s_pFailedStep = &step;
    return false;
}

// A routine nobody installed did not do its work: it fails, and says so.
bool Succeeds(const std::function<bool()>& routine)
{
    if (routine)
        return routine();
    DebugMessage("Shell: ERROR - a routine of the start-up or the focus change is not installed",
                 __LINE__, __FILE__);
    return false;
}

// For optional routines: one that is not installed is skipped without a message, while Succeeds
// logs it and counts it as a failure.
void Run(const std::function<void()>& routine)
{
    if (routine)
        routine();
}

// Without the hook the inspector counts as off, so focus changes then drive the video device as
// usual.
bool IsInspectorOn()
{
    return s_video.IsInspectorMode && s_video.IsInspectorMode();
}

// Asks the hook afresh on each call, so a path set by /VIDEOCFG is seen. Without a hook, or when
// the hook gives null, the default path stands in.
const char* VideoConfigPath()
{
    const char* zPath = s_video.GetVideoConfigPath ? s_video.GetVideoConfigPath() : nullptr;
    return zPath != nullptr ? zPath : DEFAULT_VIDEO_CONFIG_PATH;
}

// ---- the command line ------------------------------------------------------
struct CommandOption
{
    const char* zName;
    // How many leading characters are compared; whatever follows them in the token is ignored.
    // With 5 for "/LOAD", the token "/loadgame" also matches.
    size_t uiCompared;
    bool fTakesValue;
    void (*pApply)(const std::string& value);
};

// Searched from the top, and the first match wins. An option whose name begins with the compared
// part of an earlier entry would never be reached, so a longer name of that kind must stand before
// the shorter one.
const CommandOption COMMAND_OPTIONS[] = {
    {"/NOSOUND", 8, false,
     [](const std::string&)
     {
         if (s_services.SetSoundEnabled)
             s_services.SetSoundEnabled(false);
     }},
    {"/INSPECTOR", 10, false, [](const std::string&) { Run(s_video.SetInspectorMode); }},
    {"/VIDEOCFG", 9, true,
     [](const std::string& value)
     {
         // The size includes the terminating zero, so a path must be shorter than it. A longer
         // value is dropped and the setter is not called.
         if (value.size() < VIDEO_CONFIG_PATH_SIZE && s_video.SetVideoConfigPath)
             s_video.SetVideoConfigPath(value.c_str());
     }},
    {"/LOAD", 5, false, [](const std::string&) { s_shell.fLoadAtStart = true; }},
    {"/WINDOW", 7, false,
     [](const std::string&)
     {
         if (s_video.SetFullScreen)
             s_video.SetFullScreen(false);
     }},
    {"/CAPTURE", 7, false, [](const std::string&) { gfCaptureMode = true; }},
    {"/NOOCT", 6, false, [](const std::string&) { Run(s_game.SetNoOctree); }},
    {"/STRINGDATA", 11, true,
     [](const std::string& value)
     {
         s_shell.stringDataPath = value;
         s_shell.fHasStringDataPath = true;
         // An absolute path here is the player's choice, not outside data.
         AllowPlayerHostPath(value.c_str());
     }},
};

bool TokenMatches(const std::string& token, const CommandOption& option)
{
    if (token.size() < option.uiCompared)
        return false;
    for (size_t i = 0; i < option.uiCompared; ++i)
    {
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (std::toupper(static_cast<unsigned char>(token[i])) !=
            std::toupper(static_cast<unsigned char>(option.zName[i])))
            return false;
    }
    return true;
}

const CommandOption* FindOption(const std::string& token)
{
    for (const CommandOption& option : COMMAND_OPTIONS)
    {
        if (TokenMatches(token, option))
            return &option;
    }
    return nullptr;
}

bool IsOptionSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '=';
}

// One token of an argument, and where the rest of its argument begins.
struct CommandToken
{
    std::string text;
    std::string rest; // the argument after the token and its separators
};

// Cuts an argument at blanks, tabs and "=", and keeps with each token the untouched text behind
// it. "/VIDEOCFG=my file.cfg" gives three tokens, and the first one's rest is "my file.cfg", blank
// included. An empty argument, or one of separators alone, gives no tokens.
std::vector<CommandToken> SplitArgument(const std::string& argument)
{
    std::vector<CommandToken> tokens;
    size_t i = 0;
    while (i < argument.size())
    {
        while (i < argument.size() && IsOptionSeparator(argument[i]))
            ++i;
        size_t start = i;
        while (i < argument.size() && !IsOptionSeparator(argument[i]))
            ++i;
        // Only trailing separators were left, so there is no further token to add.
        if (i == start)
            break;
        size_t restStart = i;
        while (restStart < argument.size() && IsOptionSeparator(argument[restStart]))
            ++restStart;
        tokens.push_back({argument.substr(start, i - start), argument.substr(restStart)});
    }
    return tokens;
}

// The options of the arguments in order. Separators divide the options
// inside one argument; the value of "/VIDEOCFG" or "/STRINGDATA" is the rest
// of its own argument, or else the whole next argument, so that a path with
// blanks reaches it whole. False, with the first unknown token, when a token
// is no option.
bool ApplyArguments(const std::vector<std::string>& arguments, std::string* pUnknown)
{
    bool fAllKnown = true;
    for (size_t a = 0; a < arguments.size(); ++a)
    {
        const std::vector<CommandToken> tokens = SplitArgument(arguments[a]);
        for (size_t t = 0; t < tokens.size(); ++t)
        {
            const CommandOption* pOption = FindOption(tokens[t].text);
            if (pOption == nullptr)
            {
                // Only the first unknown token is reported. The scan goes on, so known options
                // before and after it still take effect even though the result is false.
                if (fAllKnown && pUnknown)
                    *pUnknown = tokens[t].text;
                fAllKnown = false;
                continue;
            }
            if (!pOption->fTakesValue)
                pOption->pApply(std::string());
            else if (t + 1 < tokens.size())
            {
                // The value is the whole rest of the argument, so the tokens after this one are
                // part of it and must not be looked up as options.
                pOption->pApply(tokens[t].rest);
                break;
            }
            else if (a + 1 < arguments.size())
                pOption->pApply(arguments[++a]);
        }
    }
    return fAllKnown;
}

// Turns one flat string into separate arguments. Each token stands alone afterwards, so an
// option's value becomes the next token and cannot hold a blank or "=".
std::vector<std::string> SplitCommandLine(const char* zCommandLine)
{
    std::vector<std::string> tokens;
    for (const CommandToken& token : SplitArgument(zCommandLine))
        tokens.push_back(token.text);
    return tokens;
}

// ---- the ini file ----------------------------------------------------------
std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Compares whole texts, unlike TokenMatches, which accepts a longer token.
bool EqualNoCase(const std::string& a, const char* zB)
{
    size_t length = std::strlen(zB);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(zB[i])))
            return false;
    }
    return true;
}

// Leading decimal digits; a value below zero gives 0 and no digits give 0.
INT32 ProfileInteger(const std::string& value)
{
    size_t i = 0;
    bool fNegative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        fNegative = value[i++] == '-';
    INT64 llValue = 0;
    // The value is clamped to INT32_MAX after each digit, so the multiplication cannot overflow 64
    // bits however long the number is: "99999999999" gives 2147483647. The scan stops at the first
    // character that is no digit, so "16 bits" gives 16.
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i)
        llValue = std::min<INT64>(llValue * 10 + (value[i] - '0'), INT32_MAX);
    return fNegative ? 0 : static_cast<INT32>(llValue);
}

// ---- window events ---------------------------------------------------------
void OnSetFocus()
{
    if (!IsInspectorOn())
        Succeeds(s_video.ActivateVideo);
    SetApplicationActive(true);
}

void OnKillFocus()
{
    if (!IsInspectorOn())
        Run(s_video.DeactivateVideo);
    SetApplicationActive(false);
    ReleaseCursorClip();
    s_shell.fDeactivatedOnce = true;
}

// The application-wide side of a focus change: besides the video device it tells the game's frame
// timer, so time spent in the background can be told apart from play.
void OnActivateApp(bool fActivated)
{
    if (!fActivated)
    {
        if (!IsInspectorOn())
            Run(s_video.DeactivateVideo);
        SendFrameTimerEvent(FRAME_TIMER_DEACTIVATED);
        s_shell.fDeactivatedOnce = true;
        SetApplicationActive(false);
        return;
    }
    // The activation that comes with the start changes nothing.
    if (!s_shell.fDeactivatedOnce)
        return;
    if (!IsInspectorOn())
    {
        // The device is activated before the surfaces are restored, and both come before the timer
        // event and the active flag, so no frame runs in between.
        Succeeds(s_video.ActivateVideo);
        Succeeds(s_services.RestoreVideoSurfaces);
    }
    SendFrameTimerEvent(FRAME_TIMER_ACTIVATED);
    SetApplicationActive(true);
}

// A new client size: kept 4:3 and at least 640 by 480 in windowed mode; the
// edge that moved is guessed from the size before.
void OnSizeChanged(INT32 iWidth, INT32 iHeight)
{
    if (iWidth == 0 || iHeight == 0)
        return;
    SDL_Window* pWindow = s_video.GetMainWindow ? s_video.GetMainWindow() : nullptr;
    // Only a restored window reopens the device window; maximising switches
    // to full screen instead (its own event).
    if (s_shell.fMaximized || (pWindow && (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_MAXIMIZED)))
        return;
    // An unchanged width with a new height means the bottom edge was dragged; any other change is
    // treated as a drag of the right edge, where the width decides the height.
    const bool fOnlyHeightChanged = iWidth == s_shell.iLastWidth && iHeight != s_shell.iLastHeight;
    s_shell.iLastWidth = iWidth;
    s_shell.iLastHeight = iHeight;
    // Full screen has no edges to correct, and without a window there is nothing to resize, so
    // both go straight to the reopening.
    if (pWindow && !(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN))
    {
        WindowRect rect{0, 0, iWidth, iHeight};
        ApplyWindowSizing(fOnlyHeightChanged ? SIZING_BOTTOM : SIZING_RIGHT, &rect);
        const INT32 iKeptWidth = rect.iRight - rect.iLeft;
        const INT32 iKeptHeight = rect.iBottom - rect.iTop;
        // Asking for the corrected size brings another size event, and the device is reopened only
        // when a size passes unchanged. From 800 by 500 the right-edge rule asks for 800 by 600;
        // that event has the same width and a new height, the bottom-edge rule finds 600 * 640 /
        // 480 = 800, and the window is reopened.
        if (iKeptWidth != iWidth || iKeptHeight != iHeight)
        {
            // The window comes back with the kept size; reopen then.
            SDL_SetWindowSize(pWindow, iKeptWidth, iKeptHeight);
            return;
        }
    }
    Succeeds(s_video.ReopenVideoWindow);
}

void OnWindowEvent(const SDL_WindowEvent& window)
{
    switch (window.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Both handlers run for one SDL event, so after the first loss of focus ActivateVideo is
        // called twice on each gain, and DeactivateVideo twice on each loss. Both hooks must bear
        // a repeated call.
        OnActivateApp(true);
        OnSetFocus();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        OnKillFocus();
        OnActivateApp(false);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        OnSizeChanged(window.data1, window.data2);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        s_shell.fMaximized = true;
        if (s_video.SetFullScreen)
            s_video.SetFullScreen(true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        s_shell.fMaximized = false;
        break;
    default:
        break;
    }
}

// ---- the end ------------------------------------------------------------
void ShowFatalText()
{
    if (s_shell.zFatalText[0] == '\0')
        return;
    if (s_services.ShowMessageBox)
        s_services.ShowMessageBox("Error", s_shell.zFatalText);
    s_shell.iExitStatus = SHELL_EXIT_FATAL;
}

void RestoreFatalHandler()
{
    if (s_previousFatalHandler)
        SetFatalErrorHandler(s_previousFatalHandler);
    s_previousFatalHandler = nullptr;
}

// May run a second time when a fatal error is raised during the exit work. The lock and the
// handler are both guarded against that, so only StopEvents is called again.
void FinishProcess()
{
    Run(s_services.StopEvents);
    ReleaseInstanceLock();
    RestoreFatalHandler();
}
} // namespace

// ---- settings ---------------------------------------------------------------
void SendFrameTimerEvent(UINT32 uiEvent)
{
    if (s_game.FrameTimerEvent)
        s_game.FrameTimerEvent(uiEvent);
}

UINT64 GetTotalPhysicalMemory()
{
    return s_services.TotalPhysicalMemory ? s_services.TotalPhysicalMemory() : 0;
}

// Gives 0 when the summary cannot be read. Otherwise pages become bytes: 2000 resident pages of
// 4096 bytes give 8192000.
UINT64 GetProcessMemoryInUse()
{
    // The second figure of the kernel's memory summary of the process is its
    // resident set, in pages.
    std::ifstream statm("/proc/self/statm");
    UINT64 ullProgramPages = 0, ullResidentPages = 0;
    if (!(statm >> ullProgramPages >> ullResidentPages))
        return 0;
    const long lPageSize = sysconf(_SC_PAGESIZE);
    return lPageSize > 0 ? ullResidentPages * UINT64(lPageSize) : 0;
}

bool IsLoadAtStart()
{
    return s_shell.fLoadAtStart;
}

// Null means the option was not given. The pointer leads into the stored string, so it stops being
// valid when the option is applied again or the shell state is reset.
const char* GetStringDataPath()
{
    return s_shell.fHasStringDataPath ? s_shell.stringDataPath.c_str() : nullptr;
}

void SetShellHooks(const GameHooks& game, const VideoHooks& video)
{
    s_game = game;
    s_video = video;
}

void SetPlatformServices(const PlatformServices* pServices)
{
    s_services = pServices ? *pServices : DefaultPlatformServices();
}

// Returns the run's state to its beginning, giving up the lock and the fatal handler first. The
// installed hooks and platform services are left in place.
void ResetShellState()
{
    ReleaseInstanceLock();
    RestoreFatalHandler();
    s_shell = ShellState{};
    ForgetPlayerHostPaths();
    s_pFailedStep = nullptr;
    fGameRunning = false;
    gfCaptureMode = false;
    SetApplicationActive(false);
}

// Every token of the string is taken as an option, so it must not begin with the program's name.
// Null counts as an empty command line and succeeds.
bool ParseCommandLine(const char* zCommandLine, std::string* pUnknown)
{
    if (zCommandLine == nullptr)
        return true;
    return ApplyArguments(SplitCommandLine(zCommandLine), pUnknown);
}

bool ParseCommandArguments(int argc, char** argv, std::string* pUnknown)
{
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the program itself. A null entry becomes an empty argument.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i] != nullptr ? argv[i] : "");
    return ApplyArguments(arguments, pUnknown);
}

const char* CommandLineUsage()
{
    return "Usage: Karrowen8 [option ...]; options match without regard to case, and an\n"
           "option's value follows it after a blank or \"=\":\n"
           "  /NOSOUND           no sound\n"
           "  /INSPECTOR         load the rendering library's inspector\n"
           "  /VIDEOCFG FILE     the video configuration file (default 3DVideo.CFG)\n"
           "  /LOAD              start with the newest quick save\n"
           "  /WINDOW            run in a window\n"
           "  /CAPTURE           hold back developer messages and some party reactions\n"
           "  /NOOCT             load levels without their octrees\n"
           "  /STRINGDATA FILE   the game-text file (default Data\\Strings\\StringData.DAT)\n";
}

// The first matching key in a section of that name wins, and names match without regard to case.
// The default is used only when the key is missing: a key whose value has no digits gives 0.
INT32 ReadIniInteger(const std::string& text, const char* zSection, const char* zKey,
                     INT32 iDefault)
{
    std::istringstream lines(text);
    std::string line;
    bool fInSection = false;
    while (std::getline(lines, line))
    {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            size_t close = line.find(']');
            // A header without its closing bracket ends the current section, so the keys below it
            // are not credited to the section above.
            fInSection = close != std::string::npos &&
                         EqualNoCase(Trim(line.substr(1, close - 1)), zSection);
            continue;
        }
        size_t equals = line.find('=');
        if (fInSection && equals != std::string::npos &&
            EqualNoCase(Trim(line.substr(0, equals)), zKey))
            return ProfileInteger(Trim(line.substr(equals + 1)));
    }
    return iDefault;
}

// A null path or a file that does not open leaves the text empty, so the lookup falls through to
// the default depth and a depth is set in every case.
void ReadPlatformIniFile(const char* zHostPath)
{
    std::string text;
    if (zHostPath != nullptr)
    {
        std::ifstream file(zHostPath, std::ios::binary);
        if (file)
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    INT32 iDepth = ReadIniInteger(text, "QLX", "PIXEL_DEPTH", DEFAULT_PIXEL_DEPTH);
    SetPlatformPixelDepth(static_cast<UINT8>(iDepth));
}

void ReadPlatformIni()
{
    char zDirectory[4 * VIDEO_CONFIG_PATH_SIZE];
    if (!GetExecutableDirectory(zDirectory, sizeof(zDirectory)))
    {
        ReadPlatformIniFile(nullptr);
        return;
    }
    std::string path = std::string(zDirectory) + "/" + PLATFORM_INI_NAME;
    ReadPlatformIniFile(path.c_str());
}

// ---- start and shutdown -----------------------------------------------------
const char* GetStartFailure()
{
    return s_pFailedStep != nullptr ? s_pFailedStep->zName : nullptr;
}

namespace
{
bool IsHeadlessVideoDriver(const char* zDriver)
{
    return zDriver != nullptr &&
           (SDL_strcasecmp(zDriver, "offscreen") == 0 || SDL_strcasecmp(zDriver, "dummy") == 0);
}
} // namespace

// Gives the line to print about the display, or an empty string when all is well. No driver in use
// means the opening failed. Driver "offscreen" with nothing chosen gives the "nothing is shown"
// warning, while the same driver named by the player gives no line.
std::string DescribeDisplayOpening(const char* zDisplay, const char* zChosen, const char* zInUse,
                                   const char* zError)
{
    const bool fChosen = zChosen != nullptr && *zChosen != '\0';
    const std::string display = zDisplay != nullptr && *zDisplay != '\0'
                                    ? "the display \"" + std::string(zDisplay) + "\""
                                    : std::string("a display (DISPLAY is not set)");
    if (zInUse == nullptr)
        return "Karrowen8: cannot open " + display + " with " +
               (fChosen ? "the video driver \"" + std::string(zChosen) + "\""
                        : std::string("any video driver")) +
               ": " + (zError != nullptr && *zError != '\0' ? zError : "no reason given");
    // A headless driver the player asked for is no failure to open a display.
    if (!IsHeadlessVideoDriver(zInUse) || (fChosen && SDL_strcasecmp(zChosen, zInUse) == 0))
        return std::string();
    return "Karrowen8: cannot open " + display + "; the video driver \"" + zInUse +
           "\" is used instead and nothing is shown";
}

std::string DescribeStartFailure()
{
    if (s_pFailedStep == nullptr)
        return std::string();
    return std::string(s_pFailedStep->zName) + " failed: " + s_pFailedStep->zMeaning +
           " (the lines above say why)";
}

// Stops at the first required step that fails and leaves the earlier ones running; the caller must
// then go through the exit handler, which takes them down.
bool InitializePlatform()
{
    s_pFailedStep = nullptr;
    // The process exit runs no handler of ours: RunApplication and the fatal
    // handler run the exit work themselves.
    if (s_services.AddDirectoryToPath)
        s_services.AddDirectoryToPath("DLL");
    Run(s_services.ReadPlatformIni);
    Run(s_services.StartDebugOutput);
    if (!Succeeds(s_services.InitializeInput))
        return StartFailed(INPUT_STEP);
    if (!Succeeds(s_video.InitializeVideo))
        return StartFailed(VIDEO_STEP);
    // The hosts are published after the video has started and before the video objects and
    // surfaces start.
    if (s_video.pFrameBuffer)
        SetVideoHost(s_video.pFrameBuffer);
    if (s_video.pInputHost)
        SetInputHost(s_video.pInputHost);
    if (!Succeeds(s_services.InitializeVideoObjects))
        return StartFailed(VIDEO_OBJECTS_STEP);
    if (!Succeeds(s_services.InitializeVideoSurfaces))
        return StartFailed(VIDEO_SURFACES_STEP);
    // The clock, like the sound below, is not required: its result is ignored and the start goes
    // on.
    Succeeds(s_services.StartClock);
    if (!Succeeds(s_services.StartFonts))
        return StartFailed(FONTS_STEP);
    Succeeds(s_services.StartSound);
    Run(s_services.SeedRandom);
    if (!Succeeds(s_game.InitializeGame))
        return StartFailed(GAME_STEP);
    // Only now may the shutdown call the game's own hooks, since the game has been initialised.
    s_shell.fPlatformStarted = true;
    return true;
}

// Runs once; later calls return at once. The flag is set before the work, so a fatal error raised
// by one of these routines cannot start the shutdown again from the top.
void ShutdownPlatform()
{
    if (s_shell.fShutdownDone)
        return;
    s_shell.fShutdownDone = true;
    fGameRunning = false;
    if (s_shell.fPlatformStarted)
    {
        // The game ends first, while the sound, fonts and surfaces are still there for it to use.
        if (s_game.GameloopExit)
            s_game.GameloopExit(true);
        Run(s_game.ShutdownGame);
    }
    // Each of these does nothing for a module that never started.
    Run(s_services.RemoveAllButtons);
    Run(s_services.ShutdownMouseRegions);
    Run(s_services.ShutdownSound);
    Run(s_services.FreeFonts);
    Run(s_services.StopClock);
    Run(s_services.ShutdownVideoSurfaces);
    Run(s_services.ShutdownVideoObjects);
    Run(s_video.ShutdownVideo);
    // A host is cleared only if it is still the one these hooks supplied, so one that somebody
    // else has set since stays in place.
    if (s_video.pInputHost && GetInputHost() == s_video.pInputHost)
        SetInputHost(nullptr);
    if (s_video.pFrameBuffer && GetVideoHost() == s_video.pFrameBuffer)
        SetVideoHost(nullptr);
    Run(s_services.ShutdownInput);
}

// The one way out for both a normal end and a failed start. Callers set iExitStatus beforehand; a
// stored fatal text overrides it. A repeated call does no work and returns the same status.
INT32 PlatformExitHandler()
{
    if (s_shell.fExitHandlerRan)
        return s_shell.iExitStatus;
    s_shell.fExitHandlerRan = true;
    ShutdownPlatform();
    // The cursor comes back before the message box, so the player can see it while answering.
    if (s_services.ShowCursor)
        s_services.ShowCursor(true);
    ShowFatalText();
    FinishProcess();
    return s_shell.iExitStatus;
}

// Does not return. It stores the text, runs or completes the exit work, and then ends the process
// itself. The text is copied into a fixed buffer, cut to fit, so nothing has to be allocated for
// it.
void ShellFatalErrorHandler(const char* zText)
{
    const char* zSource = zText != nullptr ? zText : "";
    size_t length = std::min(std::strlen(zSource), FATAL_TEXT_SIZE - 1);
    std::memcpy(s_shell.zFatalText, zSource, length);
    s_shell.zFatalText[length] = '\0';
    s_shell.fFatal = true;
    s_shell.iExitStatus = SHELL_EXIT_FATAL;

    // The exit handler sets its flag before doing any work, so an error raised inside the shutdown
    // lands in the other branch and does not recurse.
    if (!s_shell.fExitHandlerRan)
        PlatformExitHandler();
    else
    {
        // Raised while the exit work runs: the shutdown is not started again.
        if (s_services.ShowCursor)
            s_services.ShowCursor(true);
        ShowFatalText();
        FinishProcess();
    }
    if (s_services.ExitProcess)
        s_services.ExitProcess(SHELL_EXIT_FATAL);
    // Reached when no ExitProcess service is installed or when it returns. _Exit skips static
    // destructors and atexit handlers, which could otherwise run over half-finished state.
    std::_Exit(SHELL_EXIT_FATAL);
}

const char* GetFatalErrorText()
{
    return s_shell.zFatalText;
}

bool IsFatalErrorRaised()
{
    return s_shell.fFatal;
}

bool IsPlatformStarted()
{
    return s_shell.fPlatformStarted;
}

bool IsShutdownDone()
{
    return s_shell.fShutdownDone;
}

// ---- window events and the main loop -------------------------------------
bool PlatformWindowProc(const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
    {
        fGameRunning = false;
        return false;
    }
    // After a fatal error no event starts work of its own.
    if (s_shell.fFatal)
        return true;
    if (event.type == SDL_MOUSEWHEEL)
    {
        UINT32 uiParameter = 0;
        UINT32 uiPosition = 0;
        SdlWheelToMessage(event.wheel, uiParameter, uiPosition);
        QueueInputEvent(MOUSE_WHEEL, uiParameter, uiPosition);
        return true;
    }
    if (event.type == SDL_WINDOWEVENT)
    {
        OnWindowEvent(event.window);
        return true;
    }
    TranslateSdlInputEvent(event);
    return true;
}

void RunMainLoop()
{
    SDL_Event event;
    while (fGameRunning)
    {
        // Handles waiting events one at a time until the queue is empty; only then do the clock
        // and a game frame get their turn, so a frame sees all input that had arrived.
        if (SDL_PollEvent(&event))
        {
            if (!PlatformWindowProc(event))
                return;
            continue;
        }
        ServiceClockTimer();
        if (IsApplicationActive())
        {
            Run(s_game.Gameloop);
            continue;
        }
        // Inactive: wait for an event, waking for the clock's period.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(CLOCK_TIMER_PERIOD)) &&
            !PlatformWindowProc(event))
            return;
    }
}

// One step of the loop for code that waits: it services the clock and handles at most one event,
// but runs no game frame. It may block for one clock period. False means the game is ending and
// the caller should stop waiting.
bool PumpWindowMessage()
{
    if (!fGameRunning)
        return false;
    ServiceClockTimer();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(CLOCK_TIMER_PERIOD)) &&
        !PlatformWindowProc(event))
        return false;
    return fGameRunning;
}

// ---- sizing, the lock, the setup program -----------------------------------
void ApplyWindowSizing(UINT32 uiEdge, WindowRect* pRect)
{
    if (pRect == nullptr)
        return;
    WindowRect& r = *pRect;
    INT32 iWidth = r.iRight - r.iLeft;
    INT32 iHeight = r.iBottom - r.iTop;
    switch (uiEdge)
    {
    case SIZING_LEFT:
    case SIZING_RIGHT:
        if (iWidth < SCREEN_WIDTH)
        {
            if (uiEdge == SIZING_LEFT)
                r.iLeft = r.iRight - SCREEN_WIDTH;
            else
                r.iRight = r.iLeft + SCREEN_WIDTH;
            iWidth = SCREEN_WIDTH;
        }
        // Multiplying before dividing keeps the ratio in whole numbers; 480 / 640 taken first
        // would be 0. The result rounds down, so a width of 801 gives a height of 600.
        r.iBottom = r.iTop + iWidth * SCREEN_HEIGHT / SCREEN_WIDTH;
        break;
    case SIZING_TOP:
    case SIZING_TOP_LEFT:
    case SIZING_TOP_RIGHT:
        if (iHeight < SCREEN_HEIGHT)
        {
            r.iTop = r.iBottom - SCREEN_HEIGHT;
            iHeight = SCREEN_HEIGHT;
        }
        if (uiEdge == SIZING_TOP_LEFT)
            r.iLeft = r.iRight - iHeight * SCREEN_WIDTH / SCREEN_HEIGHT;
        else
            r.iRight = r.iLeft + iHeight * SCREEN_WIDTH / SCREEN_HEIGHT;
        break;
    case SIZING_BOTTOM:
    case SIZING_BOTTOM_LEFT:
    case SIZING_BOTTOM_RIGHT:
        if (iHeight < SCREEN_HEIGHT)
        {
            r.iBottom = r.iTop + SCREEN_HEIGHT;
            iHeight = SCREEN_HEIGHT;
        }
        if (uiEdge == SIZING_BOTTOM_LEFT)
            r.iLeft = r.iRight - iHeight * SCREEN_WIDTH / SCREEN_HEIGHT;
        else
            r.iRight = r.iLeft + iHeight * SCREEN_WIDTH / SCREEN_HEIGHT;
        break;
    // For an unknown edge the height follows the width, and no minimum size is enforced.
    default:
        r.iBottom = r.iTop + iWidth * SCREEN_HEIGHT / SCREEN_WIDTH;
        break;
    }
}

namespace
{
// The game still starts, but the player is told that nothing keeps a second
// copy from running in the same directory.
void WarnNoInstanceLock(const std::string& path, int iError)
{
    if (!s_services.ShowMessageBox)
        return;
    const std::string text = "The game cannot make its lock file " + path + " (" +
                             std::strerror(iError) +
                             "), so it cannot tell whether another copy is running in this "
                             "directory. Two copies at once can overwrite each other's "
                             "settings and saved games.";
    s_services.ShowMessageBox(INSTANCE_LOCK_WARNING_TITLE, text.c_str());
}
} // namespace

// False means only that another process holds the lock. When the file cannot be opened or locked
// for some other reason, the player is warned and the result is still true. A second call while
// the lock is held succeeds at once.
bool AcquireInstanceLock(const char* zDirectory)
{
    if (s_iLockFd >= 0)
        return true;
    std::string path =
        std::string(zDirectory != nullptr && zDirectory[0] != '\0' ? zDirectory : ".") + "/" +
        INSTANCE_LOCK_NAME;
    // O_CLOEXEC keeps the descriptor out of the setup program, which would otherwise share the
    // lock and could hold it after the game has gone. The file itself is never removed; the lock
    // on it counts, not its presence.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
    {
        DEBUG_MSG(FormatString("AcquireInstanceLock: WARNING - cannot open %s", path.c_str()));
        WarnNoInstanceLock(path, errno);
        return true;
    }
    // The lock goes with the process, so a crashed instance leaves none behind.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Saved before close, which may change errno.
        const int iError = errno;
        bool fHeldElsewhere = iError == EWOULDBLOCK;
        close(fd);
        if (!fHeldElsewhere)
        {
            DEBUG_MSG(FormatString("AcquireInstanceLock: WARNING - cannot lock %s", path.c_str()));
            WarnNoInstanceLock(path, iError);
        }
        return !fHeldElsewhere;
    }
    s_iLockFd = fd;
    return true;
}

void ReleaseInstanceLock()
{
    if (s_iLockFd < 0)
        return;
    flock(s_iLockFd, LOCK_UN);
    close(s_iLockFd);
    s_iLockFd = -1;
}

// Starts the setup program and waits until it has ended. True means it was started, whatever its
// exit status; the caller learns the outcome by looking for the configuration file.
bool RunSetupProgram(const char* zProgramPath, const char* zConfigPath)
{
    if (zProgramPath == nullptr || zConfigPath == nullptr)
        return false;
    // No shell sits between: the path reaches the program as one argument,
    // whatever characters it holds.
    char zName[] = "vidconf";
    // posix_spawn takes writable argument strings, so the path is copied into a string that lives
    // until the wait is over.
    std::string configPath = zConfigPath;
    char* argv[] = {zName, configPath.data(), nullptr};
    // A stop signal while the game waits ends the setup program first; once
    // it has ended, the game's own handling of the signal runs.
    ChildStopSignals stopSignals;
    pid_t pid = 0;
    if (posix_spawn(&pid, zProgramPath, nullptr, nullptr, argv, environ) != 0)
        return false;
    stopSignals.Watch(pid, false);
    int iStatus = 0;
    // A signal can interrupt the wait while the program still runs, so EINTR tries again; any
    // other error ends the wait.
    while (waitpid(pid, &iStatus, 0) < 0)
    {
        if (errno != EINTR)
            break;
    }
    stopSignals.Release(true);
    return true;
}

bool VideoConfigExists(const char* zPath)
{
    if (zPath == nullptr || zPath[0] == '\0')
        return false;
    if (FileExists(zPath))
        return true;
    // The player's own command line may name a file anywhere.
    struct stat info
    {
    };
    // Only absolute paths are tried directly on the host, and only a regular file counts, so a
    // directory of that name does not pass.
    return zPath[0] == '/' && stat(zPath, &info) == 0 && S_ISREG(info.st_mode);
}

// Breaks each line of the text to the given width and keeps its own line breaks. Zero columns
// means no wrapping, and null gives an empty string. With 11 columns "hello brave world" becomes
// "hello brave" and "world"; with 10 each word gets its own line.
std::string WrapMessageText(const char* zText, size_t uiColumns)
{
    const std::string text = zText != nullptr ? zText : "";
    if (uiColumns == 0)
        return text;
    std::string wrapped;
    size_t lineStart = 0;
    while (lineStart <= text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        while (line.size() > uiColumns)
        {
            // Break at the last blank that fits; a word longer than the line
            // (a path) is cut where the line ends.
            size_t cut = line.find_last_of(' ', uiColumns);
            const bool fAtBlank = cut != std::string_view::npos && cut > 0;
            if (!fAtBlank)
                cut = uiColumns;
            std::string_view piece = line.substr(0, cut);
            while (fAtBlank && !piece.empty() && piece.back() == ' ')
                piece.remove_suffix(1);
            wrapped.append(piece);
            wrapped += '\n';
            // At a blank the blank itself is dropped as well; in a cut word every character is
            // kept. Either way the line gets shorter, so the loop ends.
            line.remove_prefix(fAtBlank ? cut + 1 : cut);
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
        }
        wrapped.append(line);
        if (lineEnd == text.size())
            break;
        wrapped += '\n';
        lineStart = lineEnd + 1;
    }
    return wrapped;
}

// ---- the program ------------------------------------------------------------
INT32 RunApplication(int argc, char** argv, const GameHooks& game, const VideoHooks& video)
{
    // The hooks come first because the options applied below call them.
    SetShellHooks(game, video);
    // Taken before anything is started or changed, so a second copy leaves with nothing to undo.
    if (!AcquireInstanceLock(GetGameDirectory()))
    {
        DEBUG_MSG("RunApplication: another instance is running");
        return SHELL_EXIT_OK;
    }
    std::string unknown;
    if (!ParseCommandArguments(argc, argv, &unknown))
    {
        std::fprintf(stderr, "Karrowen8: unknown option \"%s\"\n%s", unknown.c_str(),
                     CommandLineUsage());
        ReleaseInstanceLock();
        return SHELL_EXIT_USAGE;
    }
    // Installed after the options, so the usage exit above has only the lock to give back.
    s_previousFatalHandler = SetFatalErrorHandler(ShellFatalErrorHandler);

    if (!VideoConfigExists(VideoConfigPath()))
    {
        if (s_services.RunSetupProgram)
            s_services.RunSetupProgram(VideoConfigPath());
        // The file is looked for again because its presence alone decides whether the start goes
        // on. This also covers a setup program that is not installed or did not start.
        if (!VideoConfigExists(VideoConfigPath()))
        {
            // The player left the setup program without choosing: end quietly.
            ReleaseInstanceLock();
            RestoreFatalHandler();
            return SHELL_EXIT_OK;
        }
    }

    const bool fEventsStarted = Succeeds(s_services.StartEvents);
    // When a StartEvents service succeeds without starting SDL's video, there is no driver to
    // describe and the report is skipped.
    if (!fEventsStarted || SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        const std::string line = DescribeDisplayOpening(
            SDL_getenv("DISPLAY"), SDL_getenv("SDL_VIDEODRIVER"),
            fEventsStarted ? SDL_GetCurrentVideoDriver() : nullptr, SDL_GetError());
        if (!line.empty())
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (!fEventsStarted)
    {
        DEBUG_MSG(FormatString("RunApplication: ERROR - no window system: %s", SDL_GetError()));
        // The status is set before the exit handler, which returns it once the work is done.
        s_shell.iExitStatus = SHELL_EXIT_START_FAILED;
        return PlatformExitHandler();
    }
    if (s_services.ShowCursor)
        s_services.ShowCursor(false);
    if (!InitializePlatform())
    {
        DEBUG_MSG(FormatString("RunApplication: ERROR - %s", DescribeStartFailure().c_str()));
        s_shell.iExitStatus = SHELL_EXIT_START_FAILED;
        return PlatformExitHandler();
    }
    // Set here so that the loop runs frames at once and does not first wait for a focus event.
    SetApplicationActive(true);
    fGameRunning = true;
    RunMainLoop();
    return PlatformExitHandler();
}
