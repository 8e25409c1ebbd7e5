// Fakes of the device and 3D provider sources, shared by the logic and the
// dialog tests.
#pragma once

#include <string>
#include <vector>

#include "setup/SetupSources.h"

namespace setupfakes
{
struct FakeDevice
{
    std::string zName;
    std::vector<DisplayMode> modes;
};

class FakeDeviceSource : public IDeviceSource
{
  public:
    FakeDeviceSource() = default;
    explicit FakeDeviceSource(std::vector<FakeDevice> list) : devices(std::move(list)) {}

    int GetDeviceCount() override { return static_cast<int>(devices.size()); }
    // at() throws for an index outside the list, so a caller's bad device number fails the test
    // and does not read past the end.
    std::string GetDeviceName(int iDevice) override { return devices.at(iDevice).zName; }
    std::vector<DisplayMode> GetDisplayModes(int iDevice) override
    {
        return devices.at(iDevice).modes;
    }

    std::vector<FakeDevice> devices;
};

struct FakeProvider
{
    std::string zName;
    // Opens unless told otherwise, so a test writes {"Broken", false} only for the provider that
    // should fail.
    bool fOpens = true;
};

class FakeProviderSource : public IProviderSource
{
  public:
    FakeProviderSource() = default;
    explicit FakeProviderSource(std::vector<FakeProvider> list) : providers(std::move(list)) {}

    bool Startup() override
    {
        // Counted even when the start is set to fail, so a count of 0 proves that Startup was not
        // called at all.
        ++iStartups;
        return fStarts;
    }
    std::vector<std::string> EnumerateProviders() override
    {
        std::vector<std::string> names;
        for (const FakeProvider& provider : providers)
            names.push_back(provider.zName);
        return names;
    }
    bool TryOpenProvider(int iProvider) override
    {
        // Noted before the answer is given, so providers that fail to open are listed too, in the
        // order they were tried.
        tried.push_back(iProvider);
        return providers.at(iProvider).fOpens;
    }
    void Shutdown() override { ++iShutdowns; }

    std::vector<FakeProvider> providers;
    // Set to false to act as a sound library that cannot start.
    bool fStarts = true;
    int iStartups = 0;
    int iShutdowns = 0;
    std::vector<int> tried;
};
} // namespace setupfakes
