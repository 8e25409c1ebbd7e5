#include "setup/SdlDeviceSource.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace
{
// The game loads the driver "srDD_" followed by the name: srDD_OpenGL and
// srDD_Software.
const char* const DEVICES[] = {"OpenGL", "Software"};

const int DEVICE_COUNT = static_cast<int>(sizeof(DEVICES) / sizeof(DEVICES[0]));

bool IsHeadlessDriver(const char* zDriver)
{
    return zDriver == nullptr || std::strcmp(zDriver, "dummy") == 0 ||
           std::strcmp(zDriver, "offscreen") == 0;
}

bool StartVideo()
{
    // Signals stay the program's own: SDL would turn SIGTERM into an event
    // that no one here reads, and vidconf could not be stopped.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    // No display at all: the dummy driver still lets the program run.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
} // namespace

SdlDeviceSource::SdlDeviceSource() = default;

SdlDeviceSource::~SdlDeviceSource()
{
    if (m_fVideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlDeviceSource::GetDeviceCount()
{
    return DEVICE_COUNT;
}

std::string SdlDeviceSource::GetDeviceName(int iDevice)
{
    if (iDevice < 0 || iDevice >= DEVICE_COUNT)
        return {};
    return DEVICES[iDevice];
}

std::vector<DisplayMode> SdlDeviceSource::GetDisplayModes(int iDevice)
{
    if (iDevice < 0 || iDevice >= DEVICE_COUNT)
        return {};
    Load();
    return m_modes;
}

std::vector<DisplayMode> SdlDeviceSource::CommonDisplayModes()
{
    static const int SIZES[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
                                   {1280, 1024}, {1600, 1200}, {1920, 1080}};
    std::vector<DisplayMode> modes;
    for (const auto& size : SIZES)
    {
        for (int iDepth : {16, 32})
            modes.push_back({size[0], size[1], iDepth});
    }
    return modes;
}

// SDL starts on first use, so that it loads while the caller shows that it
// is loading.
void SdlDeviceSource::Load()
{
    if (m_fLoaded)
        return;
    m_fLoaded = true;
    m_fVideoStarted = StartVideo();
    m_modes = ReadDisplayModes();
}

std::vector<DisplayMode> SdlDeviceSource::ReadDisplayModes() const
{
    if (!m_fVideoStarted || IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
        return CommonDisplayModes();

    std::vector<DisplayMode> modes;
    int iCount = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < iCount; ++i)
    {
        SDL_DisplayMode sdlMode;
        if (SDL_GetDisplayMode(0, i, &sdlMode) != 0)
            continue;
        // SDL lists a mode once per refresh rate; the device knows only size
        // and depth. A 24-bit format held in 4 bytes is a 32-bit mode.
        DisplayMode mode{sdlMode.w, sdlMode.h,
                         static_cast<int32_t>(SDL_BYTESPERPIXEL(sdlMode.format)) * 8};
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            modes.push_back(mode);
    }
    return modes.empty() ? CommonDisplayModes() : modes;
}
