// The time from a program's start to the game's main menu on the demo data,
// against the time a minimal program takes to open the same 640 x 480 window
// with a GL context on the same rasterizer and show one frame.
//
// Each repetition is a process of its own (forked before anything is set
// up, as a player's start is): the game runs as main() runs it (the wired
// subsystems, the shell, the shell's video hooks) in a directory holding
// the demo data set, and reports two moments through a pipe: the first step
// of its game loop on the intro movie, and the first step on the main menu
// after the intro was skipped by an Escape key at its first frame. The
// baseline opens the window, clears it and swaps once.
//
//   kar8_bench_startup [REPEATS]        (5 by default; under a display or
//                                        xvfb-run)

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchDirectory.h"
#include "MinimalGL.h"
#include "demo/DemoData.h"
#include "game/Gameloop.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "render/ShellVideo.h"
#include "ui/Screens.h"
#include "wiring/Wiring.h"

namespace
{
constexpr UINT32 kStartupEscapeKey = 27;
constexpr int kStartupDefaultRepeats = 5;

INT64 StartupNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return INT64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The two moments the child reports, in monotonic nanoseconds.
struct StartupMoments
{
    INT64 llFirstFrame = 0;
    INT64 llMainMenu = 0;
};

int gStartupPipe = -1;
StartupMoments gStartupMoments;

[[noreturn]] void StartupReport()
{
    const ssize_t written = write(gStartupPipe, &gStartupMoments, sizeof(gStartupMoments));
    _exit(written == ssize_t(sizeof(gStartupMoments)) ? 0 : 1);
}

// The game loop's step, watched: Escape at the intro's first step, the
// report at the main menu's first.
void StartupWatchedGameloop()
{
    Gameloop();
    const bool fSettled = !ScreenChangePending();
    if (gStartupMoments.llFirstFrame == 0 && gCurrentScreen.iScreenId == MOVIE_SCREEN && fSettled)
    {
        gStartupMoments.llFirstFrame = StartupNowNs();
        QueueInputEvent(KEY_DOWN, kStartupEscapeKey, MakeEventPosition(320, 240));
    }
    if (gCurrentScreen.iScreenId == MAIN_MENU_SCREEN && fSettled)
    {
        gStartupMoments.llMainMenu = StartupNowNs();
        StartupReport();
    }
}

[[noreturn]] void RunGameChild(const std::filesystem::path& directory)
{
    if (chdir(directory.c_str()) != 0)
        _exit(2);
    WireSubsystems();
    GameHooks game;
    game.InitializeGame = InitializeGame;
    game.Gameloop = StartupWatchedGameloop;
    game.GameloopExit = GameloopExit;
    game.ShutdownGame = ShutdownGame;
    WireShellHooks(game);
    char zProgram[] = "kar8_bench_startup";
    char zWindow[] = "/WINDOW";
    char* argv[] = {zProgram, zWindow, nullptr};
    RunApplication(2, argv, game, MakeShellVideoHooks());
    _exit(3); // the game ended before the main menu
}

[[noreturn]] void RunMinimalChild()
{
    bench::MinimalGLContext gl;
    if (!gl.Open(640, 480))
        _exit(2);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(gl.window);
    glFinish();
    gStartupMoments.llFirstFrame = gStartupMoments.llMainMenu = StartupNowNs();
    StartupReport();
}

// One process: the moments it reported, relative to the fork; false when
// it failed.
bool RunOnce(bool fGame, const std::filesystem::path& directory, double* pflFirst, double* pflMenu)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(nullptr);
    const INT64 llStart = StartupNowNs();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        close(fds[0]);
        gStartupPipe = fds[1];
        if (fGame)
            RunGameChild(directory);
        RunMinimalChild();
    }
    close(fds[1]);
    StartupMoments moments;
    const ssize_t got = read(fds[0], &moments, sizeof(moments));
    close(fds[0]);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    if (got != ssize_t(sizeof(moments)) || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        return false;
    *pflFirst = double(moments.llFirstFrame - llStart) / 1e6;
    *pflMenu = double(moments.llMainMenu - llStart) / 1e6;
    return true;
}

// The data set is written by a process of its own: the level compiler's
// run leaves the file layer set up, which a fresh program does not find.
bool WriteDataSetApart(const std::filesystem::path& directory)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        std::string error;
        if (!WriteDemoDataSet(directory, DefaultDemoSources(), &error))
        {
            std::fprintf(stderr, "kar8_bench_startup: cannot write the demo data: %s\n",
                         error.c_str());
            _exit(1);
        }
        _exit(0);
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRow(const char* zName, const std::vector<double>& values)
{
    const auto [pMin, pMax] = std::minmax_element(values.begin(), values.end());
    std::printf("%-44s median %8.1f ms  min %8.1f  max %8.1f  (n=%zu)\n", zName, Median(values),
                *pMin, *pMax, values.size());
}
} // namespace

int main(int argc, char** argv)
{
    const int iRepeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : kStartupDefaultRepeats;
    BenchDirectory directory("kar8-bench-startup");
    if (directory.Path().empty() || !WriteDataSetApart(directory.Path()))
        return 1;
    std::vector<double> first, menu, minimal;
    for (int i = 0; i < iRepeats; ++i)
    {
        double flFirst = 0, flMenu = 0, flMinimal = 0, flUnused = 0;
        if (!RunOnce(true, directory.Path(), &flFirst, &flMenu) ||
            !RunOnce(false, directory.Path(), &flMinimal, &flUnused))
        {
            std::fprintf(stderr, "kar8_bench_startup: repetition %d failed\n", i + 1);
            return 1;
        }
        first.push_back(flFirst);
        menu.push_back(flMenu);
        minimal.push_back(flMinimal);
    }
    PrintRow("game: start to the intro's first frame", first);
    PrintRow("game: start to the main menu (intro skipped)", menu);
    PrintRow("minimal GL program: start to its first frame", minimal);
    return 0;
}
