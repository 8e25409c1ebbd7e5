#pragma once
// What the application shell calls above the platform: the video layer
// (device, main window, frame buffer) and the game. The layers install their
// real routines; tests hand in fakes. An empty routine that answers success
// fails (it did nothing); an empty one without an answer does nothing, and an
// empty query answers false or null.

#include <functional>

#include "platform/Types.h"

struct SDL_Window;
class VideoHost;
class InputHost;

struct GameHooks
{
    std::function<bool()> InitializeGame;
    // One step of the game loop.
    std::function<void()> Gameloop;
    // With true the current and every suspended screen are finished.
    std::function<void(bool fUnloadScreens)> GameloopExit;
    std::function<void()> ShutdownGame;
    // 1: the program was deactivated; 8: it was activated again.
    std::function<void(UINT32 uiEvent)> FrameTimerEvent;
    // The command line asked for levels without octrees.
    std::function<void()> SetNoOctree;
};

struct VideoHooks
{
    // ---- the device ----
    std::function<bool()> InitializeVideo;
    std::function<void()> ShutdownVideo;
    // Take the screen back / give it up when the focus comes and goes.
    std::function<bool()> ActivateVideo;
    std::function<void()> DeactivateVideo;
    // Windowed mode: the device window is closed and reopened after sizing.
    std::function<bool()> ReopenVideoWindow;
    std::function<void(bool fFullScreen)> SetFullScreen;
    std::function<void()> SetInspectorMode;
    std::function<bool()> IsInspectorMode;
    std::function<void(const char* zPath)> SetVideoConfigPath;
    std::function<const char*()> GetVideoConfigPath;

    // ---- the main window ----
    std::function<SDL_Window*()> GetMainWindow;

    // ---- the frame buffer and the window as the platform sees them ----
    // Installed for the drawing and input code once the video has started,
    // removed when it shuts down. Null leaves the hosts alone.
    VideoHost* pFrameBuffer = nullptr;
    InputHost* pInputHost = nullptr;
};
