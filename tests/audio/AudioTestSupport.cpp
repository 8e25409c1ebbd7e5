/*
 * Changes library-wide settings in constructors and undoes them in destructors, so a test's scope
 * bounds them. The clock value and the log lines are static, shared between instances and reset on
 * construction. Tests therefore use one instance of each class at a time.
 */
#include "AudioTestSupport.h"

namespace audio_test
{
uint32_t LibraryClock::s_uiNow = 0;

LibraryClock::LibraryClock(uint32_t uiStart)
{
    s_uiNow = uiStart;
    AIL_set_time_source(Now);
}

LibraryClock::~LibraryClock()
{
    AIL_set_time_source(nullptr);
}

StartedLibrary::StartedLibrary(AudioBackend* pBackend, bool fFailOver)
{
    // Installed before the driver is opened, and removed only after AIL_shutdown.
    AIL_install_backend(pBackend, fFailOver);
    AIL_startup();
    m_pDriver = AIL_open_digital_driver(44100, 16, 2, 0);
}

StartedLibrary::~StartedLibrary()
{
    AIL_shutdown();
    AIL_install_backend(nullptr);
}

CapturedLibraryLog::CapturedLibraryLog()
{
    Lines().clear();
    AIL_set_log_sink([](const char* zLine) { Lines().push_back(zLine); });
}

CapturedLibraryLog::~CapturedLibraryLog()
{
    AIL_set_log_sink(nullptr);
}

std::vector<std::string>& CapturedLibraryLog::Lines()
{
    static std::vector<std::string> lines;
    return lines;
}
} // namespace audio_test
