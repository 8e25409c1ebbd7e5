// The rendering devices and their display modes as the rendering library
// lists them.
#pragma once

#include "setup/SetupSources.h"

class SrDeviceSource : public IDeviceSource
{
  public:
    SrDeviceSource() = default;
    ~SrDeviceSource() override;
    SrDeviceSource(const SrDeviceSource&) = delete;
    SrDeviceSource& operator=(const SrDeviceSource&) = delete;

    int GetDeviceCount() override;
    std::string GetDeviceName(int iDevice) override;
    std::vector<DisplayMode> GetDisplayModes(int iDevice) override;

  private:
    void Load();

    bool m_fLoaded = false;
    bool m_fLibraryStarted = false;
    std::vector<std::string> m_names;
    std::vector<std::vector<DisplayMode>> m_modes;
};
