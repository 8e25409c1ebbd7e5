/*
 * Replaces the main window with a host whose answers are plain fields and whose requests are
 * counted, so input tests run without a window. The fixture starts the input layer and registers
 * that host; tests then feed the hooks, directly or through a translation, and read the resulting
 * events back with Drain.
 */
#pragma once
// A fake main window for the input hooks and a fixture that starts the
// input layer on the fake clock.

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/Input.h"

namespace inputtest
{
class FakeInputHost : public InputHost
{
  public:
    bool IsFullScreen() override { return fFullScreen; }
    ScreenRect GetClientScreenRect() override { return client; }
    ScreenRect GetGameScreenRect() override { return fLetterbox ? game : client; }
    // Falls back to the base class unless a test sets fOwnMousePoint.
    void GetMousePosition(INT32& x, INT32& y) override
    {
        if (fOwnMousePoint)
        {
            x = iMouseX;
            y = iMouseY;
            return;
        }
        InputHost::GetMousePosition(x, y);
    }
    void MinimizeMainWindow() override { ++iMinimized; }
    void RequestScreenshot() override { ++iScreenshots; }
    void ReleaseCursorClip() override { ++iClipReleases; }

    bool fFullScreen = true;
    ScreenRect client{0, 0, 640, 480};
    bool fLetterbox = false;
    ScreenRect game{0, 0, 640, 480};
    bool fOwnMousePoint = false;
    INT32 iMouseX = 0;
    INT32 iMouseY = 0;
    int iMinimized = 0;
    int iScreenshots = 0;
    int iClipReleases = 0;
};

class InputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InitializeInput();
        SetApplicationActive(true);
        SetInputHost(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so it is unregistered before it is destroyed.
        SetInputHost(nullptr);
        SetApplicationActive(false);
        ShutdownInput();
    }

    // Empties the queue, so a later call returns only what has arrived since.
    std::vector<InputEvent> Drain()
    {
        std::vector<InputEvent> events;
        InputEvent event{};
        while (GetInputEvent(&event))
            events.push_back(event);
        return events;
    }
    static std::vector<UINT16> TypesOf(const std::vector<InputEvent>& events)
    {
        std::vector<UINT16> types;
        for (const InputEvent& event : events)
            types.push_back(event.usType);
        return types;
    }
    std::vector<UINT16> DrainTypes() { return TypesOf(Drain()); }

    void Mouse(UINT32 uiMessage, INT32 x = 100, INT32 y = 50) { MouseHookProc(0, uiMessage, x, y); }
    void KeyDown(UINT32 uiKey, bool fExtended = false)
    {
        KeyboardHookProc(0, uiKey, fExtended ? KEY_FLAG_EXTENDED : 0);
    }
    void KeyUp(UINT32 uiKey, bool fExtended = false)
    {
        // A release also says that the key was down before, as Windows does in its key messages.
        KeyboardHookProc(
            0, uiKey, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN | (fExtended ? KEY_FLAG_EXTENDED : 0));
    }

    // Being a member, the clock exists before SetUp starts the input layer and outlives TearDown.
    fixtures::FakeClock clock{1000};
    FakeInputHost host;
};
} // namespace inputtest
