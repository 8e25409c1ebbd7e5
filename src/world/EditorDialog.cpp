// The waypoint editor's modal dialogs.

#include "world/EditorDialog.h"

#include "game/Gameloop.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"

namespace
{
constexpr INT32 SCREEN_RIGHT = 640;
constexpr INT32 SCREEN_BOTTOM = 480;
constexpr INT32 FRAMES_PER_WAIT = 2;
constexpr GameFont EDITOR_FONT = FONT_TINY_MONO;

std::vector<std::u16string> s_lines;
UINT32 s_ulDialogs = 0;

void RenderFrames()
{
    for (INT32 i = 0; i < FRAMES_PER_WAIT; ++i)
        RenderFrame();
}
} // namespace

const std::vector<std::u16string>& EditorDialogLines()
{
    return s_lines;
}

UINT32 EditorDialogCount()
{
    return s_ulDialogs;
}

// The initializer list reads the fog colour before the body turns it black, so the destructor has
// the right one to put back.
EditorDialog::EditorDialog(INT32 iBottom) : m_iBottom(iBottom), m_savedFog(GetFogColor())
{
    ++s_ulDialogs;
    s_lines.clear();
    SetFogColor(srVector3T<float>(0, 0, 0));
}

EditorDialog::~EditorDialog()
{
    // The box goes away with the dialog: nothing of it stays over the view.
    ClearFrameBufferRect(ED_LEFT, ED_TOP, ED_RIGHT, m_iBottom);
    InvalidateScreenRect(ED_LEFT, ED_TOP, ED_RIGHT, m_iBottom, 0);
    // The cleared box is rendered before the fog colour returns.
    RenderFrames();
    SetFogColor(m_savedFog);
}

void EditorDialog::Draw(const std::vector<std::u16string>& lines)
{
    s_lines = lines;
    ClearFrameBufferRect(ED_LEFT, ED_TOP, ED_RIGHT, m_iBottom);
    // Font, destination and shadow are shared settings; the save and restore around the printing
    // keep the caller's.
    SaveFontSettings();
    SetFont(giGameFonts[EDITOR_FONT]);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_RIGHT, SCREEN_BOTTOM, false);
    SetFontShadowRGB(0, 0, 0);
    // The box does not grow with the text, so iBottom has to fit it: the eighth line starts at 101
    // + 13 * 7 = 192, above the default bottom of 204.
    for (size_t i = 0; i < lines.size(); ++i)
        PrintText(ED_TEXT_X, ED_TEXT_Y + ED_LINE_HEIGHT * INT32(i), u"%s", lines[i].c_str());
    RestoreFontSettings();
    InvalidateScreenRect(ED_LEFT, ED_TOP, ED_RIGHT, m_iBottom, 0);
}

bool EditorDialog::NextKey(UINT32& uiKey, UINT16& usModifiers)
{
    for (;;)
    {
        InputEvent event;
        // Events other than key presses are dropped. The first press returns at once and leaves
        // later events queued for the next call.
        while (GetInputEvent(&event))
            if (event.usType & KEY_DOWN)
            {
                uiKey = event.uiParameter;
                usModifiers = event.usModifiers;
                return true;
            }
        RenderFrames();
        if (!PumpWindowMessage())
            return false;
    }
}
