/*
 * Offers a fixed list of output modes once an OpenAL device is open. Startup opens the device and
 * keeps it in m_pDevice, which doubles as the started flag: listing gives nothing and trying a
 * provider fails while it is null. Shutdown closes the device and also runs from the destructor.
 */
#include "setup/OpenALProviderSource.h"

#include <AL/alc.h>

OpenALProviderSource::OpenALProviderSource(std::string zDevice) : m_zDevice(std::move(zDevice)) {}

OpenALProviderSource::~OpenALProviderSource()
{
    Shutdown();
}

std::vector<std::string> OpenALProviderSource::ProviderNames()
{
    return {"OpenAL Soft Stereo", "OpenAL Soft Headphones (HRTF)", "OpenAL Soft 5.1 Surround"};
}

bool OpenALProviderSource::Startup()
{
    if (m_pDevice)
        return true;
    m_pDevice = alcOpenDevice(m_zDevice.empty() ? nullptr : m_zDevice.c_str());
    return m_pDevice != nullptr;
}

std::vector<std::string> OpenALProviderSource::EnumerateProviders()
{
    if (!m_pDevice)
        return {};
    return ProviderNames();
}

bool OpenALProviderSource::TryOpenProvider(int iProvider)
{
    // The index is only checked against the list; the trial below is the same for each entry.
    if (!m_pDevice || iProvider < 0 || iProvider >= static_cast<int>(ProviderNames().size()))
        return false;
    // Every output mode runs on the one device: it opens when the device
    // takes a context.
    ALCcontext* pContext = alcCreateContext(m_pDevice, nullptr);
    if (!pContext)
        return false;
    alcDestroyContext(pContext);
    return true;
}

void OpenALProviderSource::Shutdown()
{
    if (m_pDevice)
        alcCloseDevice(m_pDevice);
    m_pDevice = nullptr;
}
