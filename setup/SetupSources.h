// What vidconf needs of the rendering library and of the sound library: the
// device list with each device's display modes, and the 3D sound providers.
// The dialog's logic works only through these, so that tests can give fakes
// and the enumeration can move into the libraries themselves.
#pragma once

#include <string>
#include <vector>

#include "setup/VideoConfig.h"

class IDeviceSource
{
  public:
    virtual ~IDeviceSource() = default;

    virtual int GetDeviceCount() = 0;
    virtual std::string GetDeviceName(int iDevice) = 0;
    // Every mode the device offers, in its own order.
    virtual std::vector<DisplayMode> GetDisplayModes(int iDevice) = 0;
};

class IProviderSource
{
  public:
    virtual ~IProviderSource() = default;

    // Starts the sound library; false when it cannot start.
    virtual bool Startup() = 0;
    // Every provider the library lists, in its order.
    virtual std::vector<std::string> EnumerateProviders() = 0;
    // Opens the provider and closes it again; true when it opened.
    virtual bool TryOpenProvider(int iProvider) = 0;
    virtual void Shutdown() = 0;
};
