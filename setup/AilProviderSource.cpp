/*
 * Starts the AIL sound library, lists its 3D providers and tries them one at a time. Startup must
 * succeed first; EnumerateProviders then stores the library's handles, and TryOpenProvider takes
 * an index into that stored list, so it refuses every index until a listing has been made.
 */
#include "setup/AilProviderSource.h"

#include "audio/Ail.h"

AilProviderSource::~AilProviderSource()
{
    Shutdown();
}

bool AilProviderSource::Startup()
{
    if (m_fStarted)
        return true;
    if (!AIL_startup())
        return false;
    m_fStarted = true;
    // Digital sound only, in the library's default format.
    AIL_quick_startup(1, 0, 0, 0, 0);
    return true;
}

std::vector<std::string> AilProviderSource::EnumerateProviders()
{
    std::vector<std::string> names;
    // Emptied before the check below, so a listing made while stopped leaves no old handles
    // behind.
    m_providers.clear();
    if (!m_fStarted)
        return names;
    AILProviderIterator state = 0;
    AILProvider provider = 0;
    const char* zName = nullptr;
    while (AIL_enumerate_3D_providers(&state, &provider, &zName))
    {
        m_providers.push_back(provider);
        names.emplace_back(zName ? zName : "");
    }
    return names;
}

bool AilProviderSource::TryOpenProvider(int iProvider)
{
    if (!m_fStarted || iProvider < 0 || iProvider >= static_cast<int>(m_providers.size()))
        return false;
    AILProvider provider = m_providers[static_cast<size_t>(iProvider)];
    if (AIL_open_3D_provider(provider) != 0)
        return false;
    AIL_close_3D_provider(provider);
    return true;
}

void AilProviderSource::Shutdown()
{
    if (m_fStarted)
        AIL_shutdown();
    m_fStarted = false;
    m_providers.clear();
}
