#include "setup/SrDeviceSource.h"

#include <SDL.h>

#include "sr/srCore.h"
#include "sr/srGERD.h"

namespace
{
// The same device options the game gives the rendering library.
const char DIRECTX_OPTIONS[] = "DisablePrimaryHEL=1 DisableAttachedSecondaryDevices=1 "
                               "DisableDetachedSecondaryDevices=1 DisableNonDisplayDevices=1";

std::vector<DisplayMode> ReadDisplayModes(srGERD& device)
{
    std::vector<DisplayMode> modes;
    bool fOwnContext = !device.isContextCreated();
    if (fOwnContext && !device.createContext(nullptr))
        return modes;
    for (INT32 i = 0; i < device.getDisplayModeCount(); ++i)
    {
        srDisplayMode info{};
        if (device.getDisplayModeInfo(i, info))
            modes.push_back({info.iWidth, info.iHeight, info.iDepth});
    }
    if (fOwnContext)
        device.deleteContext();
    return modes;
}
} // namespace

SrDeviceSource::~SrDeviceSource()
{
    if (!m_fLibraryStarted)
        return;
    srConfig::removeAll();
    srExit();
}

int SrDeviceSource::GetDeviceCount()
{
    Load();
    return static_cast<int>(m_names.size());
}

std::string SrDeviceSource::GetDeviceName(int iDevice)
{
    Load();
    if (iDevice < 0 || iDevice >= static_cast<int>(m_names.size()))
        return {};
    return m_names[static_cast<size_t>(iDevice)];
}

std::vector<DisplayMode> SrDeviceSource::GetDisplayModes(int iDevice)
{
    Load();
    if (iDevice < 0 || iDevice >= static_cast<int>(m_modes.size()))
        return {};
    return m_modes[static_cast<size_t>(iDevice)];
}

// The library starts on first use, so that it loads while the caller shows
// that it is loading.
void SrDeviceSource::Load()
{
    if (m_fLoaded)
        return;
    m_fLoaded = true;
    // The library starts SDL's video underneath a Qt program that never reads
    // SDL's events: with SDL's own handlers Ctrl+C and SIGTERM would only
    // queue a quit event and leave the program running.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_fLibraryStarted = srInit();
    if (!m_fLibraryStarted)
        return;
    srConfig::set("DD_DIRECTX7", DIRECTX_OPTIONS);
    srConfig::set("DD_DIRECTX6", DIRECTX_OPTIONS);
    srGERD::loadDevices(nullptr);
    for (INT32 i = 0; i < srGERD::getGERDCount(); ++i)
    {
        srGERD* pDevice = srGERD::getGERD(i);
        if (!pDevice)
            continue;
        m_names.emplace_back(pDevice->getDeviceName());
        m_modes.push_back(ReadDisplayModes(*pDevice));
    }
}
