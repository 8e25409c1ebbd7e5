#pragma once
// The interface controls on the real platform below them: a plain 640x480
// frame buffer, one test font, the input hooks and queue on the fake clock,
// the sound system on the recording back end (so that button sounds can be
// counted), a recording help-box overlay and the recording fakes of the
// subsystems above. Frame() does what a screen's Handle entry does with the
// mouse: the mouse position to RegionMouseMove, then every queued button
// event to RegionMouseButton.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/PlainVideoHost.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/WavWriter.h"
#include "game/Configuration.h"
#include "game/Strings.h"
#include "platform/Blitters.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "ui/ButtonSound.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"

namespace uitest
{
// Every glyph is 6 pixels of GLYPH_INDEX and 2 transparent columns wide
// and FONT_HEIGHT rows high.
inline constexpr int GLYPH_WIDTH = 8;
inline constexpr int GLYPH_INK = 6;
inline constexpr int FONT_HEIGHT = 10;
inline constexpr UINT8 GLYPH_INDEX = 40;
inline constexpr UINT16 BACKGROUND = 0x1234;

inline const char* const SOUND_ENTER = "Data\\Sound\\Misc\\Interface Whoosh 01 Soft.wav";
inline const char* const SOUND_PRESS = "Data\\Sound\\Misc\\Interface Click 02.wav";
inline const char* const SOUND_RELEASE = "Data\\Sound\\Misc\\Interface Click 01.wav";

class HelpOverlay : public MouseRegionHost
{
  public:
    void CreateOverlayImage(const WCHAR16* pText) override
    {
        if (!fShown)
            texts.emplace_back(pText);
        fShown = true;
    }
    void GetOverlayImageSize(INT32& iWidth, INT32& iHeight) override
    {
        iWidth = fShown ? iBoxWidth : 0;
        iHeight = fShown ? iBoxHeight : 0;
    }
    void SetNodeListOffset(INT32 x, INT32 y) override
    {
        iX = x;
        iY = y;
    }
    void FlushOverlayNodeList() override
    {
        fShown = false;
        ++iFlushes;
    }

    std::vector<std::u16string> texts;
    bool fShown = false;
    INT32 iBoxWidth = 60;
    INT32 iBoxHeight = 20;
    INT32 iX = -1;
    INT32 iY = -1;
    int iFlushes = 0;
};

class WindowHost : public InputHost
{
  public:
    bool IsFullScreen() override { return true; }
    ScreenRect GetClientScreenRect() override { return {0, 0, 640, 480}; }
    void MinimizeMainWindow() override {}
    void RequestScreenshot() override {}
    void ReleaseCursorClip() override {}
};

inline std::u16string ToWide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// One region callback call.
struct Call
{
    UINT32 uiRegion;
    UINT16 usType;
    UINT32 uiEnterLeave; // REGION_ENTERING or REGION_LEAVING as the callback saw them

    bool operator==(const Call&) const = default;
};

class UiTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The mouse through the hooks: a move, presses and releases at (x, y).
    static void MouseTo(INT32 x, INT32 y);
    static void LeftDown(INT32 x, INT32 y);
    static void LeftUp(INT32 x, INT32 y);
    static void RightDown(INT32 x, INT32 y);
    static void RightUp(INT32 x, INT32 y);
    static void Click(INT32 x, INT32 y)
    {
        LeftDown(x, y);
        LeftUp(x, y);
    }
    // Events the hooks do not make themselves (double clicks, wheel).
    static void Queue(UINT16 usType, INT32 x, INT32 y, UINT32 uiParameter = 0)
    {
        QueueInputEvent(usType, uiParameter, MakeEventPosition(x, y));
    }
    // One frame of a screen's mouse handling; the number of button events.
    int Frame();
    void Advance(UINT32 uiMilliseconds);

    // A region of a new set, enabled, with the recording callback.
    UINT32 AddRecordedRegion(UINT32 uiSet, INT32 x1, INT32 y1, INT32 x2, INT32 y2);
    static bool Record(const RegionEvent* pEvent, ScreenRegion* pRegion);

    INT32 PlayCount(const char* zPath) const;
    // How many times each of the enter, press and release sounds played.
    std::vector<INT32> Sounds() const
    {
        return {PlayCount(SOUND_ENTER), PlayCount(SOUND_PRESS), PlayCount(SOUND_RELEASE)};
    }

    // True when a glyph of the test font has its top-left ink pixel at (x, y).
    bool GlyphAt(int x, int y) const;

    static std::vector<Call> s_calls;

    fixtures::AssertionsThrow m_asserts;
    fixtures::FakeClock m_clock{5000};
    fixtures::TempDir m_dir;
    fixtures::PlainVideoHost m_host;
    fixtures::ServiceFakes m_fakes;
    WindowHost m_window;
    HelpOverlay m_help;
    RecordingAudioBackend m_audio;
    INT32 m_iFont = -1;
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_textPointers;
    WCHAR16** m_pSavedStrings = nullptr;
    UINT32 m_uiSavedStringCount = 0;
    ConfigRecord m_savedConfig{};
};

// A control that records which of its slots ran.
class SlotRecorder : public ControlBase
{
  public:
    using ControlBase::ControlBase;
    void OnMouseEnter(bool) override { slots.push_back("enter"); }
    void OnMouseLeave(bool) override { slots.push_back("leave"); }
    void OnMouseMove(bool fLeftHeld) override { slots.push_back(fLeftHeld ? "drag" : "move"); }
    void OnMouseWheel(INT32 n) override { slots.push_back("wheel " + std::to_string(n)); }
    void OnLeftDown(bool) override { slots.push_back("left down"); }
    void OnRightDown(bool) override { slots.push_back("right down"); }
    void OnLeftUp(bool) override { slots.push_back("left up"); }
    void OnRightUp(bool) override { slots.push_back("right up"); }
    void OnDoubleClick(bool) override { slots.push_back("double"); }
    void OnLeftRepeat(bool) override { slots.push_back("left repeat"); }
    void OnRightRepeat(bool) override { slots.push_back("right repeat"); }

    std::vector<std::string> slots;
};

// Counts what a control tells its owner.
class ListenerLog : public ControlListener, public ButtonGroupListener, public ScrollListener
{
  public:
    void OnControl(ControlBase* pControl) override
    {
        events.push_back({"click", pControl, NO_VALUE});
    }
    void OnControlRight(ControlBase* pControl) override
    {
        events.push_back({"right", pControl, NO_VALUE});
    }
    void OnButtonGroup(ButtonGroup*, INT32 iSelected) override
    {
        events.push_back({"group", nullptr, iSelected});
    }
    void OnControl(ScrollPanel* pPanel) override
    {
        events.push_back({"scroll", nullptr, pPanel->iPos});
    }

    static constexpr INT32 NO_VALUE = -1000;
    struct Event
    {
        std::string kind;
        ControlBase* pControl;
        INT32 iValue;
    };
    std::vector<Event> events;
};
} // namespace uitest
