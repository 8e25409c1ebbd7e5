#pragma once
// Shared set-up of the sound library tests: a settable clock for the
// library and a started library with a driver on a given back end.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/AudioBackend.h"

namespace audio_test
{
// While alive, the library's time source is this clock.
class LibraryClock
{
  public:
    explicit LibraryClock(uint32_t uiStart = 5000);
    ~LibraryClock();
    void Advance(uint32_t uiMilliseconds) { s_uiNow += uiMilliseconds; }

  private:
    static uint32_t Now() { return s_uiNow; }
    static uint32_t s_uiNow;
};

// AIL_startup and a 44.1 kHz driver on the back end; shut down at the end.
class StartedLibrary
{
  public:
    explicit StartedLibrary(AudioBackend* pBackend, bool fFailOver = false);
    ~StartedLibrary();
    AILDriver* Driver() const { return m_pDriver; }

  private:
    AILDriver* m_pDriver = nullptr;
};

// Log lines of the library while alive.
class CapturedLibraryLog
{
  public:
    CapturedLibraryLog();
    ~CapturedLibraryLog();
    static std::vector<std::string>& Lines();
};
} // namespace audio_test
