/*
 * Fills the shell's table of video callbacks with small lambdas that forward to the video layer,
 * so the shell can start, stop and query video through the table alone.
 */
#include "render/ShellVideo.h"

#include "render/Video2.h"

VideoHooks MakeShellVideoHooks()
{
    VideoHooks hooks;
    hooks.InitializeVideo = [] { return InitializeVideo(nullptr, 0, nullptr); };
    hooks.ShutdownVideo = [] { ShutdownVideo(); };
    hooks.ActivateVideo = [] { return ActivateVideo(); };
    hooks.DeactivateVideo = [] { DeactivateVideo(); };
    hooks.ReopenVideoWindow = [] { return ReopenVideoWindow(); };
    hooks.SetFullScreen = [](bool fFullScreen) { SetFullScreen(fFullScreen); };
    hooks.SetInspectorMode = [] { SetInspectorMode(); };
    hooks.IsInspectorMode = [] { return IsInspectorMode(); };
    hooks.SetVideoConfigPath = [](const char* zPath) { SetVideoConfigPath(zPath); };
    hooks.GetVideoConfigPath = [] { return GetVideoConfigPath(); };
    hooks.GetMainWindow = [] { return static_cast<SDL_Window*>(GetMainWindow()); };
    // Both hosts are static objects of the video layer, so these pointers outlive the returned
    // table and its copies.
    hooks.pFrameBuffer = &GetVideoLayerHost();
    hooks.pInputHost = &GetVideoInputHost();
    return hooks;
}
