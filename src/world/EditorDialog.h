#pragma once
// The modal text dialogs of the waypoint editor: a few lines of text in a
// box of the 2D frame buffer over the frozen 3D view, answered by keys. While
// no key is waiting the dialog keeps rendering frames and dispatching window
// messages, as the game's own loop does.

#include <string>
#include <vector>

#include "platform/Types.h"
#include "sr/srMath.h"

inline constexpr INT32 ED_LEFT = 30;
inline constexpr INT32 ED_TOP = 100;
inline constexpr INT32 ED_RIGHT = 610;
inline constexpr INT32 ED_TEXT_X = 31;
inline constexpr INT32 ED_TEXT_Y = 101;
inline constexpr INT32 ED_LINE_HEIGHT = 13;
inline constexpr INT32 ED_BOTTOM = 204; // eight lines
inline constexpr UINT32 ED_KEY_ENTER = 13;
inline constexpr UINT32 ED_KEY_ESCAPE = 27;

class EditorDialog
{
  public:
    // Sets black fog for the dialog's time; the box reaches down to iBottom.
    explicit EditorDialog(INT32 iBottom = ED_BOTTOM);
    // Clears the box, renders two frames and puts the fog colour back.
    ~EditorDialog();
    EditorDialog(const EditorDialog&) = delete;
    EditorDialog& operator=(const EditorDialog&) = delete;

    void Draw(const std::vector<std::u16string>& lines);
    // The next key pressed; false (answer as ESC) when the game stops
    // running while the dialog waits.
    bool NextKey(UINT32& uiKey, UINT16& usModifiers);

  private:
    INT32 m_iBottom;
    srVector3T<float> m_savedFog;
};

// What the dialogs showed, for the tests: the lines last drawn and the
// number of dialogs opened since the start.
const std::vector<std::u16string>& EditorDialogLines();
UINT32 EditorDialogCount();
