// The 3D sound providers as the sound library lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/SetupSources.h"

class AilProviderSource : public IProviderSource
{
  public:
    AilProviderSource() = default;
    ~AilProviderSource() override;
    AilProviderSource(const AilProviderSource&) = delete;
    AilProviderSource& operator=(const AilProviderSource&) = delete;

    bool Startup() override;
    std::vector<std::string> EnumerateProviders() override;
    bool TryOpenProvider(int iProvider) override;
    void Shutdown() override;

  private:
    bool m_fStarted = false;
    std::vector<uint32_t> m_providers; // in the order EnumerateProviders gave
};
