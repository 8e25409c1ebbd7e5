// The rendering devices vidconf offers until the rendering library lists its
// own: "OpenGL" and "Software", both with the display modes of the first
// display as SDL reports them.
#pragma once

#include "setup/SetupSources.h"

class SdlDeviceSource : public IDeviceSource
{
  public:
    SdlDeviceSource();
    ~SdlDeviceSource() override;
    SdlDeviceSource(const SdlDeviceSource&) = delete;
    SdlDeviceSource& operator=(const SdlDeviceSource&) = delete;

    int GetDeviceCount() override;
    std::string GetDeviceName(int iDevice) override;
    std::vector<DisplayMode> GetDisplayModes(int iDevice) override;

    // The modes offered where SDL has no real display (its dummy or
    // offscreen driver): the usual resolutions at 16 and 32 bits.
    static std::vector<DisplayMode> CommonDisplayModes();

  private:
    void Load();
    std::vector<DisplayMode> ReadDisplayModes() const;

    bool m_fLoaded = false;
    bool m_fVideoStarted = false;
    std::vector<DisplayMode> m_modes;
};
