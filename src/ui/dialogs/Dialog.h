#pragma once
// The base of every dialog: a window drawn by the platform as a large text
// button with a tiled border and background, created lazily by the first
// Update, fed the queued input each frame by ProcessInput and closed when
// fOpen drops to 0. Dialogs of their own kind derive from CDialog and
// override the slots they need.

#include <string>

#include "platform/Types.h"

struct InputEvent;

class CDialog;
using DialogCloseCallback = void (*)(CDialog* pDialog);

// uiFlags
inline constexpr UINT32 DIALOG_NEEDS_UPDATE = 0x01;

// uiStatus
inline constexpr UINT32 DIALOG_OK = 0;
inline constexpr UINT32 DIALOG_NO_POSITION = 1;
inline constexpr UINT32 DIALOG_NO_FONT = 2;
inline constexpr UINT32 DIALOG_NO_SIZE = 3;
inline constexpr UINT32 DIALOG_NO_BACKGROUND = 4;
inline constexpr UINT32 DIALOG_NO_WINDOW = 7;
inline constexpr UINT32 DIALOG_DRAW_FAILED = 9;

// Dialog type numbers (GetDialogType).
inline constexpr UINT32 DIALOG_TYPE_BASE = 0;
inline constexpr UINT32 DIALOG_TYPE_MESSAGE = 1;
inline constexpr UINT32 DIALOG_TYPE_LIST_BOX = 3;
inline constexpr UINT32 DIALOG_TYPE_ITEM_PILE = 4;
inline constexpr UINT32 DIALOG_TYPE_SPLIT = 5;
inline constexpr UINT32 DIALOG_TYPE_QUOTE = 6;
inline constexpr UINT32 DIALOG_TYPE_CHOICE = 7;

inline constexpr const char* DIALOG_BORDER_FILE = "Data\\Dialogs\\DialogBorder.DVG";
inline constexpr const char* DIALOG_BACKGROUND_FILE = "Data\\Dialogs\\DialogBackground.dvg";

class CDialog
{
  public:
    CDialog();
    // Calls the close callback, takes the base's window down and lowers the
    // open-dialog count. A derived dialog releases its own parts in its own
    // destructor, which runs first.
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    virtual UINT32 Create();
    virtual void Release();
    virtual void Update();
    virtual UINT32 GetDialogType();
    virtual void SetTitle(const WCHAR16* wzText);
    virtual void SetPosition(INT32 iX, INT32 iY);
    virtual void SetSize(INT32 iW, INT32 iH);
    virtual void SetBackground(const char* zFile, UINT32 uiMode);
    // Takes every queued input event; answers whether the dialog is still open.
    virtual bool ProcessInput();
    // A control of the dialog (a number entry) changed its value.
    virtual void OnControlChanged(INT32 iControl);
    virtual void OnRightDown();
    virtual void OnRightUp();
    virtual void OnWheel(INT32 iNotches);

    const WCHAR16* Title() const { return fHasTitle ? m_title.c_str() : nullptr; }
    const char* Background() const { return fHasBackground ? m_background.c_str() : nullptr; }

    UINT32 uiFlags = DIALOG_NEEDS_UPDATE;
    UINT32 uiStatus = DIALOG_OK;
    INT32 iWindow = -1;
    INT32 iFont = -1;
    UINT8 ubColour1 = 0;
    UINT8 ubColour2 = 0;
    UINT32 uiBackgroundMode = 0;
    INT16 sBorderImage = -1;
    INT32 x = -1;
    INT32 y = -1;
    INT32 w = -1;
    INT32 h = -1;
    UINT8 fCreated = 0;
    UINT8 fOpen = 1;
    DialogCloseCallback pfnClose = nullptr;
    UINT8 fRightDown = 0;

  protected:
    // Clears (x, y)-(x + w + 1, y + h + 1) and flags it for the screen.
    void ClearArea() const;

    // How the mouse regions take the queue's button repeats: as presses, or
    // as repeats for the regions of buttons that act while held.
    enum class ButtonRepeats
    {
        AsPresses,
        AsRepeats,
    };
    // The pointer's position to the mouse regions, before the queue is read.
    void TrackMouse();
    // A button event of the queue to the mouse regions; false for any other
    // event, which the dialog handles itself.
    bool RouteButtonEvent(const InputEvent& event,
                          ButtonRepeats repeats = ButtonRepeats::AsPresses);

  private:
    std::u16string m_title;
    bool fHasTitle = false;
    std::string m_background;
    bool fHasBackground = false;
};
