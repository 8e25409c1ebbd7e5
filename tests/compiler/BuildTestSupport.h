/*
 * Lets a test run the level build without a screen or a keyboard. Both helpers swap themselves in
 * through a setter that hands back what was installed before, and put that back on destruction, so
 * nested instances must end in the reverse order of their creation. The test queues keys before
 * the build, and reads the recorded calls and counters afterwards. A fatal error unwinds through
 * the build as a BuildFatal, which skips whatever the build would have done next.
 */
#pragma once
// What the compiler's tests share: a display that records what the build
// draws and plays back keys, and the throwing fatal-error handler.

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/OctBuild.h"
#include "platform/Fatal.h"

namespace compilertest
{
struct BuildFatal : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class BuildFatalThrows
{
  public:
    BuildFatalThrows() : m_previous(SetFatalErrorHandler(Throw)) {}
    ~BuildFatalThrows() { SetFatalErrorHandler(m_previous); }
    BuildFatalThrows(const BuildFatalThrows&) = delete;
    BuildFatalThrows& operator=(const BuildFatalThrows&) = delete;

  private:
    static void Throw(const char* zText) { throw BuildFatal(zText); }
    FatalErrorHandler m_previous;
};

// Installed while alive; the status area and options start fresh.
class RecordingDisplay final : public BuildDisplay
{
  public:
    struct Print
    {
        INT32 x, y;
        std::string text;
    };

    RecordingDisplay()
    {
        ResetBuildStatus();
        ResetBuildOptions();
        m_pPrevious = SetBuildDisplay(this);
    }
    ~RecordingDisplay() override
    {
        SetBuildDisplay(m_pPrevious);
        ResetBuildStatus();
        ResetBuildOptions();
        // Whatever owns the folder of the log must outlive this object, since the log is closed
        // only here if nothing closed it earlier.
        BuildLog(BUILD_LOG_CLOSE, nullptr);
    }
    RecordingDisplay(const RecordingDisplay&) = delete;
    RecordingDisplay& operator=(const RecordingDisplay&) = delete;

    void SaveFogAndBlacken() override { ++iFogSaves; }
    void RestoreFog() override { ++iFogRestores; }
    void ClearRect(INT32 l, INT32 t, INT32 r, INT32 b) override { clears.push_back({l, t, r, b}); }
    void PrintLine(INT32 x, INT32 y, const std::u16string& text) override
    {
        // Each UTF-16 unit is cut down to one char, so only ASCII text compares reliably.
        prints.push_back({x, y, std::string(text.begin(), text.end())});
    }
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32 iCount) override { iFrames += iCount; }
    UINT32 WaitForKey() override
    {
        // Throwing on an empty queue ends a test that scripted too few keys, where waiting would
        // hang it.
        if (keys.empty())
            throw std::runtime_error("the options screen waited for a key nobody pressed");
        const UINT32 uiKey = keys.front();
        keys.pop_front();
        return uiKey;
    }

    std::deque<UINT32> keys;
    std::vector<Print> prints;
    std::vector<std::vector<INT32>> clears;
    INT32 iFogSaves = 0;
    INT32 iFogRestores = 0;
    INT32 iFrames = 0;

  private:
    BuildDisplay* m_pPrevious = nullptr;
};
} // namespace compilertest
