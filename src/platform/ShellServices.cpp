// The platform routines and system calls the shell uses when nothing else is
// installed.

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Button.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

namespace
{
bool IsHeadlessDriver(const char* zDriver)
{
    return zDriver != nullptr &&
           (SDL_strcasecmp(zDriver, "dummy") == 0 || SDL_strcasecmp(zDriver, "offscreen") == 0);
}

// A virtual frame buffer (Xvfb) names its one output "screen" and gives its
// mode no refresh rate; a monitor has a name of its own and a rate.
constexpr const char* VIRTUAL_SCREEN_NAME = "screen";

bool IsVirtualScreen()
{
    if (SDL_GetNumVideoDisplays() < 1)
        return true;
    const char* zName = SDL_GetDisplayName(0);
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return true;
    return zName != nullptr && SDL_strcmp(zName, VIRTUAL_SCREEN_NAME) == 0 &&
           mode.refresh_rate == 0;
}
} // namespace

bool HasAttendedDisplay()
{
    const char* zDriver = SDL_GetCurrentVideoDriver();
    if (zDriver == nullptr)
        zDriver = SDL_getenv("SDL_VIDEODRIVER");
    if (IsHeadlessDriver(zDriver))
        return false;
    if (SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr)
        return false;
    const bool fStarted = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!fStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const bool fAttended = !IsHeadlessDriver(SDL_GetCurrentVideoDriver()) && !IsVirtualScreen();
    if (!fStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fAttended;
}

namespace
{
struct MessageBoxRequest
{
    const char* zTitle;
    std::string text;
};

int ShowMessageBoxInChild(void* pContext)
{
    const auto* pRequest = static_cast<const MessageBoxRequest*>(pContext);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, pRequest->zTitle, pRequest->text.c_str(),
                                    nullptr) == 0
               ? 0
               : 1;
}

// The text always goes to stderr, where a script that started the game
// finds it. Only a display someone watches gets the box; it runs in a child
// process, so that a stop signal ends it instead of waiting for a click
// nobody can give.
void ShowErrorBox(const char* zTitle, const char* zText)
{
    std::fprintf(stderr, "%s: %s\n", zTitle, zText);
    std::fflush(stderr);
    if (!HasAttendedDisplay())
        return;
    MessageBoxRequest request{zTitle, WrapMessageText(zText, MESSAGE_BOX_COLUMNS)};
    RunInChildProcessGroup(ShowMessageBoxInChild, &request, nullptr);
}

void RunSetupProgramBesideExecutable(const char* zConfigPath)
{
    char zDirectory[VIDEO_CONFIG_PATH_SIZE * 4];
    if (!GetExecutableDirectory(zDirectory, sizeof(zDirectory)))
    {
        DEBUG_MSG("RunSetupProgram: ERROR - the program's directory is unknown");
        return;
    }
    std::string program = std::string(zDirectory) + "/" + SETUP_PROGRAM_NAME;
    if (!RunSetupProgram(program.c_str(), zConfigPath))
        DEBUG_MSG(FormatString("RunSetupProgram: ERROR - could not start %s", program.c_str()));
}

bool StartGlyphsAndFonts()
{
    // No glyph table fails the start; the fonts keep what they need of it.
    GlyphTable* pTable = BuildGlyphTable();
    if (pTable == nullptr)
        return false;
    bool fStarted = InitializeFonts(pTable, 8);
    delete pTable;
    return fStarted;
}
} // namespace

PlatformServices DefaultPlatformServices()
{
    PlatformServices services;
    services.StartEvents = [] { return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; };
    services.StopEvents = [] { SDL_Quit(); };
    services.ShowCursor = [](bool fShow)
    {
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_ShowCursor(fShow ? SDL_ENABLE : SDL_DISABLE);
    };
    services.ShowMessageBox = ShowErrorBox;
    services.ExitProcess = [](INT32 iStatus) { std::exit(iStatus); };
    services.RunSetupProgram = RunSetupProgramBesideExecutable;
    services.SetSoundEnabled = SetSoundEnabled;
    services.TotalPhysicalMemory = []() -> UINT64
    {
        long lPages = sysconf(_SC_PHYS_PAGES);
        long lPageSize = sysconf(_SC_PAGE_SIZE);
        if (lPages <= 0 || lPageSize <= 0)
            return 0;
        return static_cast<UINT64>(lPages) * static_cast<UINT64>(lPageSize);
    };

    services.AddDirectoryToPath = AddDirectoryToPath;
    services.ReadPlatformIni = [] { ReadPlatformIni(); };
    services.StartDebugOutput = StartDebugOutput;
    services.InitializeInput = InitializeInput;
    services.InitializeVideoObjects = InitializeVideoObjects;
    services.InitializeVideoSurfaces = InitializeVideoSurfaces;
    services.StartClock = StartClock;
    services.StartFonts = StartGlyphsAndFonts;
    services.StartSound = StartSound;
    services.SeedRandom = SeedRandom;
    services.RestoreVideoSurfaces = RestoreVideoSurfaces;

    services.RemoveAllButtons = RemoveAllButtons;
    services.ShutdownMouseRegions = ShutdownMouseRegions;
    services.ShutdownSound = ShutdownSound;
    services.FreeFonts = []
    {
        FreeGlyphTable();
        FreeFonts();
    };
    services.StopClock = StopClock;
    services.ShutdownVideoSurfaces = [] { ShutdownVideoSurfaces(); };
    services.ShutdownVideoObjects = ShutdownVideoObjects;
    services.ShutdownInput = ShutdownInput;
    return services;
}
