// The 3D sound providers vidconf offers until the sound library lists its
// own: the output modes of OpenAL Soft, all offered when an OpenAL device
// opens on this machine.
#pragma once

#include <AL/alc.h>
#include <string>

#include "setup/SetupSources.h"

class OpenALProviderSource : public IProviderSource
{
  public:
    // zDevice names the OpenAL device to open; empty for the default one.
    explicit OpenALProviderSource(std::string zDevice = {});
    ~OpenALProviderSource() override;
    OpenALProviderSource(const OpenALProviderSource&) = delete;
    OpenALProviderSource& operator=(const OpenALProviderSource&) = delete;

    bool Startup() override;
    std::vector<std::string> EnumerateProviders() override;
    bool TryOpenProvider(int iProvider) override;
    void Shutdown() override;

    static std::vector<std::string> ProviderNames();

  private:
    std::string m_zDevice;
    ALCdevice* m_pDevice = nullptr;
};
