#pragma once
// The application shell: the program's outermost frame. It refuses a second
// instance, reads the command line, makes sure the video configuration file
// exists (running the setup program when it does not), starts the platform
// and the game in a fixed order, runs the main loop that steps the game while
// the program is active, answers the window's events, and shuts everything
// down in a fixed order exactly once, showing a stored fatal-error text at
// the very end. main() only calls RunApplication.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/ShellHooks.h"
#include "platform/Types.h"

union SDL_Event;

inline constexpr INT32 SHELL_EXIT_OK = 0;
inline constexpr INT32 SHELL_EXIT_FATAL = 1;
inline constexpr INT32 SHELL_EXIT_START_FAILED = 2;
inline constexpr INT32 SHELL_EXIT_USAGE = 64; // an unknown option

inline constexpr size_t FATAL_TEXT_SIZE = 2048; // 2047 characters and a zero
inline constexpr size_t VIDEO_CONFIG_PATH_SIZE = 260;
inline constexpr const char* DEFAULT_VIDEO_CONFIG_PATH = "3DVideo.CFG";
inline constexpr const char* PLATFORM_INI_NAME = "qlx.ini";
inline constexpr const char* SETUP_PROGRAM_NAME = "vidconf";
inline constexpr const char* INSTANCE_LOCK_NAME = "Karrowen8.lock";
inline constexpr const char* INSTANCE_LOCK_WARNING_TITLE = "Warning";
inline constexpr INT32 DEFAULT_PIXEL_DEPTH = 16;

// The running flag: the main loop ends when it is clear. The game clears it
// to quit.
extern bool fGameRunning;
// Set by "/CAPTURE": developer messages and some party reactions are held back.
extern bool gfCaptureMode;

// The game clock's events as the shell sends them: paused when the window
// is deactivated, resumed when it is activated again.
inline constexpr UINT32 FRAME_TIMER_DEACTIVATED = 1;
inline constexpr UINT32 FRAME_TIMER_ACTIVATED = 8;
// Sends an event to the game's frame timer, as the window events do.
void SendFrameTimerEvent(UINT32 uiEvent);

// What the command line asked of the game start.
bool IsLoadAtStart();
// The game-text file named by "/STRINGDATA"; null when none was named.
const char* GetStringDataPath();
// The machine's physical memory in bytes, 0 when it cannot be told.
UINT64 GetTotalPhysicalMemory();
// The bytes the process holds resident in memory, 0 when it cannot be told.
UINT64 GetProcessMemoryInUse();

// The whole program: returns the process exit status.
INT32 RunApplication(int argc, char** argv, const GameHooks& game, const VideoHooks& video);

// ---- the pieces RunApplication is made of ---------------------------------
// The hooks the start, the window events and the shutdown call.
void SetShellHooks(const GameHooks& game, const VideoHooks& video);
// The command line after the program name, as one text. False, with the
// first token that is no option, when one is not.
bool ParseCommandLine(const char* zCommandLine, std::string* pUnknown = nullptr);
// The program's arguments: each is split into options at the separators,
// but a file option's value is the rest of its argument or the whole next
// one, blanks and all.
bool ParseCommandArguments(int argc, char** argv, std::string* pUnknown = nullptr);
// The options, as the program prints them for an unknown one.
const char* CommandLineUsage();
// The one line the program prints when it could not open its display: SDL
// fell back to a headless driver the player did not choose, or no driver
// started at all. Empty when the display opened. zDisplay: $DISPLAY and
// zChosen: $SDL_VIDEODRIVER (null when unset); zInUse: the driver SDL runs,
// null when video did not start, and then zError says why.
std::string DescribeDisplayOpening(const char* zDisplay, const char* zChosen, const char* zInUse,
                                   const char* zError);
// qlx.ini beside the program, or the given file.
void ReadPlatformIni();
void ReadPlatformIniFile(const char* zHostPath);
// GetPrivateProfileInt over the text of an ini file.
INT32 ReadIniInteger(const std::string& text, const char* zSection, const char* zKey,
                     INT32 iDefault);
// True when the platform and the game started; false at the first failing step.
bool InitializePlatform();
// The start step that failed last ("InitializeGame" ...), null when none did;
// and the line the shell reports for it.
const char* GetStartFailure();
std::string DescribeStartFailure();
// The shutdown sequence; runs at most once.
void ShutdownPlatform();
// Completes the shutdown, shows a stored fatal text and gives the exit status.
// Does its work once.
INT32 PlatformExitHandler();
// One window or input event; false for the request to quit.
bool PlatformWindowProc(const SDL_Event& event);
// The main loop until the running flag clears or the window closes.
void RunMainLoop();
// One turn of a modal loop: services the clock, waits for the next window
// message (at most one clock period) and dispatches it. False once the
// running flag is clear, so that the modal loop can end.
bool PumpWindowMessage();

// The window edge being dragged, as the sizing message names it.
enum WindowSizingEdge : UINT32
{
    SIZING_LEFT = 1,
    SIZING_RIGHT = 2,
    SIZING_TOP = 3,
    SIZING_TOP_LEFT = 4,
    SIZING_TOP_RIGHT = 5,
    SIZING_BOTTOM = 6,
    SIZING_BOTTOM_LEFT = 7,
    SIZING_BOTTOM_RIGHT = 8,
};
// A window rectangle; width is right - left, height bottom - top.
struct WindowRect
{
    INT32 iLeft;
    INT32 iTop;
    INT32 iRight;
    INT32 iBottom;
};
// Keeps a proposed window rectangle 4:3 and at least 640 by 480.
void ApplyWindowSizing(UINT32 uiEdge, WindowRect* pRect);

// The instance lock in the game directory; false when another running
// instance holds it. A directory where no lock file can be made is no reason
// to refuse the start.
bool AcquireInstanceLock(const char* zDirectory);
void ReleaseInstanceLock();

// Starts the setup program with the configuration file's path as its one
// argument and waits for it; false when it could not be started.
bool RunSetupProgram(const char* zProgramPath, const char* zConfigPath);
// The video configuration file as the command line names it (relative to the
// game directory, or absolute).
bool VideoConfigExists(const char* zPath);

// The width in characters that message-box texts are wrapped to: narrow
// enough for the smallest screen the game runs on.
inline constexpr size_t MESSAGE_BOX_COLUMNS = 72;
// The text with every line longer than uiColumns broken at its last blank
// that fits (or, for a longer word, where the line ends).
std::string WrapMessageText(const char* zText, size_t uiColumns);

// Whether someone can see and answer a message box: false without a display,
// on SDL's headless drivers and on a virtual frame buffer (Xvfb).
bool HasAttendedDisplay();

// The shell's FatalError handler: stores the text (cut to 2047 characters),
// shuts down, shows it and ends the process with SHELL_EXIT_FATAL.
[[noreturn]] void ShellFatalErrorHandler(const char* zText);
const char* GetFatalErrorText();
bool IsFatalErrorRaised();

bool IsPlatformStarted();
bool IsShutdownDone();

// ---- what the shell calls of the platform and the system ------------------
// Replaceable so that the start and shutdown orders can be checked. An empty
// routine does nothing and succeeds.
struct PlatformServices
{
    std::function<bool()> StartEvents; // the window system's event queue
    std::function<void()> StopEvents;
    std::function<void(bool fShow)> ShowCursor;
    std::function<void(const char* zTitle, const char* zText)> ShowMessageBox;
    std::function<void(INT32 iStatus)> ExitProcess; // must not return
    std::function<void(const char* zConfigPath)> RunSetupProgram;
    std::function<void(bool fEnabled)> SetSoundEnabled;
    std::function<UINT64()> TotalPhysicalMemory; // bytes, 0 when unknown

    std::function<bool(const char* zDirectory)> AddDirectoryToPath;
    std::function<void()> ReadPlatformIni;
    std::function<void()> StartDebugOutput;
    std::function<bool()> InitializeInput;
    std::function<bool()> InitializeVideoObjects;
    std::function<bool()> InitializeVideoSurfaces;
    std::function<bool()> StartClock;
    std::function<bool()> StartFonts; // the glyph table and the fonts
    std::function<bool()> StartSound;
    std::function<void()> SeedRandom;
    std::function<bool()> RestoreVideoSurfaces;

    std::function<void()> RemoveAllButtons;
    std::function<void()> ShutdownMouseRegions;
    std::function<void()> ShutdownSound;
    std::function<void()> FreeFonts; // the glyph table, then the fonts
    std::function<void()> StopClock;
    std::function<void()> ShutdownVideoSurfaces;
    std::function<void()> ShutdownVideoObjects;
    std::function<void()> ShutdownInput;
};
PlatformServices DefaultPlatformServices();
// Null restores the defaults.
void SetPlatformServices(const PlatformServices* pServices);

// Forgets everything a run left behind (for tests that run the shell again).
void ResetShellState();
