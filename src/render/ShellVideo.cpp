#include "render/ShellVideo.h"

#include "game/Chunk.h"
#include "render/Quality.h"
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
    hooks.pFrameBuffer = &GetVideoLayerHost();
    hooks.pInputHost = &GetVideoInputHost();
    return hooks;
}

RenderDeviceKind RenderGameServices::DeviceKind()
{
    switch (GetDeviceKind())
    {
    case 0:
        return RenderDeviceKind::OpenGL;
    case 1:
        return RenderDeviceKind::Direct3D;
    case 2:
        return RenderDeviceKind::Glide;
    case 3:
        return RenderDeviceKind::Software;
    default:
        return RenderDeviceKind::Other;
    }
}

void RenderGameServices::SetGamma(float flGamma)
{
    SetVideoGamma(flGamma);
}

void RenderGameServices::SetQualitySwitch(UINT32 uiSwitch, bool fOn)
{
    ApplyQualitySwitch(uiSwitch, fOn ? 1 : 0);
}

bool RenderGameServices::QualitySwitch(UINT32 uiSwitch)
{
    return GetQualitySwitch(uiSwitch);
}

bool RenderGameServices::WriteQualitySwitches(CChunkFile& file)
{
    return file.IsOpen() && WriteQualitySettings(file.GetFile());
}

bool RenderGameServices::ReadQualitySwitches(CChunkFile& file)
{
    // The block is read straight from the file; a chunk too short to hold it
    // must not let the read run on into the next chunk.
    constexpr UINT32 BLOCK_SIZE = 4 + QUALITY_COUNT;
    return file.IsOpen() && file.GetChunkBytesLeft() >= BLOCK_SIZE &&
           ReadQualitySettings(file.GetFile());
}
