/*
 * Keeps a dialog's settings apart from its platform window: the setters store values and raise
 * DIALOG_NEEDS_UPDATE, and the next Update creates the window if there is none, draws it and drops
 * the flag. Create checks the settings in a fixed order and leaves its verdict in uiStatus, which
 * Update reads before drawing. ProcessInput passes mouse events to the mouse regions first and
 * offers the rest to the virtual handlers. Construction and destruction also move the shared
 * open-dialog count, so the two must stay paired.
 */
#include "ui/dialogs/Dialog.h"

#include "platform/Button.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "ui/dialogs/DialogInterface.h"

namespace
{
constexpr UINT32 WINDOW_FLAGS = BUTTON_NO_TOGGLE | 0x04;
constexpr INT8 WINDOW_PRIORITY = 125;
constexpr INT8 TEXT_MARGIN = 3;
constexpr UINT8 TEXT_PRESS_SHIFT = 1;
constexpr UINT32 KEY_ESCAPE = 27;

INT16 Coord(INT32 iValue)
{
    return static_cast<INT16>(iValue);
}
} // namespace

// Font and colours are copied here, so a later change of the defaults does not reach this dialog.
// The window value is different: Create reads it afresh.
CDialog::CDialog()
{
    const DialogDefaults& defaults = GetDialogDefaults();
    iFont = defaults.iFont;
    ubColour1 = defaults.ubColour1;
    ubColour2 = defaults.ubColour2;
    DialogCountUp();
}

// The close callback runs while the title, the window and the base fields still exist, but a
// derived class's own members are already destroyed by then, so the callback must not use them.
CDialog::~CDialog()
{
    if (pfnClose)
        pfnClose(this);
    // The qualified name says that this is the base's own Release; a virtual call from a
    // destructor would not reach an override anyway.
    CDialog::Release();
    DialogCountDown();
}

UINT32 CDialog::Create()
{
    if (x < 0 || y < 0)
        return uiStatus = DIALOG_NO_POSITION;
    if (w < 0 || h < 0)
        return uiStatus = DIALOG_NO_SIZE;
    if (iFont == -1)
        return uiStatus = DIALOG_NO_FONT;
    if (!fHasBackground)
        return uiStatus = DIALOG_NO_BACKGROUND;
    // An image left from an earlier attempt is kept, so a retry after a failed window creation
    // does not load the border twice.
    if (sBorderImage == -1)
    {
        sBorderImage = LoadGenericButtonIcon(
            DIALOG_BORDER_FILE, DIALOG_BORDER_FILE, DIALOG_BORDER_FILE, DIALOG_BORDER_FILE,
            DIALOG_BORDER_FILE, m_background.c_str(), static_cast<UINT16>(uiBackgroundMode), 0, 0);
        if (sBorderImage == -1)
            return uiStatus = DIALOG_NO_BACKGROUND;
    }
    iWindow = CreateTextButton(nullptr, static_cast<UINT16>(iFont), ubColour1, ubColour2,
                               sBorderImage, Coord(x), Coord(y), Coord(w), Coord(h), WINDOW_FLAGS,
                               WINDOW_PRIORITY, nullptr, nullptr);
    if (iWindow == -1)
        return uiStatus = DIALOG_NO_WINDOW;
    SetButtonTextMargins(iWindow, TEXT_MARGIN, TEXT_MARGIN, TEXT_PRESS_SHIFT);
    SetButtonValue(iWindow, GetDialogDefaults().ubWindowValue);
    uiFlags |= DIALOG_NEEDS_UPDATE;
    fCreated = 1;
    return uiStatus = DIALOG_OK;
}

void CDialog::ClearArea() const
{
    const ScreenDevice& device = GetScreenDevice();
    if (device.ClearFrameBufferRect)
        device.ClearFrameBufferRect(x, y, x + w + 1, y + h + 1);
    else
        ReportMissingSeam("Render.ClearFrameBufferRect");
    HostInvalidateScreenRect(x, y, x + w + 1, y + h + 1, 0);
}

// Safe to repeat, since the handles go back to -1 and fCreated to 0. The background is forgotten
// too, so Create answers DIALOG_NO_BACKGROUND until SetBackground is called again; place and size
// survive, and ClearArea still needs them here.
void CDialog::Release()
{
    if (iWindow != -1)
        RemoveButton(iWindow);
    iWindow = -1;
    if (sBorderImage != -1)
        UnloadGenericButtonImage(sBorderImage);
    sBorderImage = -1;
    m_title.clear();
    fHasTitle = false;
    m_background.clear();
    fHasBackground = false;
    uiBackgroundMode = 0;
    // A dialog that never had a place has no area to clear.
    if (fCreated)
        ClearArea();
    fCreated = 0;
}

void CDialog::Update()
{
    if (!(uiFlags & DIALOG_NEEDS_UPDATE))
        return;
    if (iWindow == -1)
        Create();
    if (uiStatus == DIALOG_OK && iWindow != -1)
    {
        if (GetButtonWidth(iWindow) != w || GetButtonHeight(iWindow) != h)
            ResizeButton(iWindow, Coord(w), Coord(h));
        if (DrawButton(iWindow))
            HostInvalidateScreenRect(x, y, x + w, y + h, 0);
        else
            uiStatus = DIALOG_DRAW_FAILED;
    }
    // The flag drops even when creation failed, so nothing is retried until a setter raises it
    // again.
    uiFlags &= ~DIALOG_NEEDS_UPDATE;
}

UINT32 CDialog::GetDialogType()
{
    return DIALOG_TYPE_BASE;
}

void CDialog::SetTitle(const WCHAR16* wzText)
{
    m_title.clear();
    fHasTitle = wzText != nullptr && wzText[0] != 0;
    if (fHasTitle)
        m_title = wzText;
    uiFlags |= DIALOG_NEEDS_UPDATE;
    if (iWindow != -1)
        SetButtonText(iWindow, Title());
}

void CDialog::SetPosition(INT32 iX, INT32 iY)
{
    x = iX;
    y = iY;
    uiFlags |= DIALOG_NEEDS_UPDATE;
    if (iWindow != -1)
        SetButtonPosition(iWindow, Coord(x), Coord(y));
}

void CDialog::SetSize(INT32 iW, INT32 iH)
{
    if (iW == w && iH == h)
        return;
    // The old area must be cleared before w and h change, because ClearArea works from the current
    // fields; a shrinking dialog would otherwise leave its old edge on the screen.
    if (iWindow != -1 && w > 0 && h > 0)
        ClearArea();
    w = iW;
    h = iH;
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

void CDialog::SetBackground(const char* zFile, UINT32 uiMode)
{
    m_background.clear();
    fHasBackground = zFile != nullptr && zFile[0] != 0;
    if (fHasBackground)
        m_background = zFile;
    uiBackgroundMode = uiMode;
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

void CDialog::TrackMouse()
{
    INT32 iMouseX = 0, iMouseY = 0;
    GetHookMousePosition(iMouseX, iMouseY);
    MouseRegionHandleEvent(MOUSE_POS, iMouseX, iMouseY, fLeftButtonDown, fRightButtonDown);
}

// Only the local copy of the type is changed, so a held left button reaches the regions as
// LEFT_BUTTON_DOWN while the caller's event still says repeat.
bool CDialog::RouteButtonEvent(const InputEvent& event, ButtonRepeats repeats)
{
    UINT16 usType = event.usType;
    switch (usType)
    {
    case LEFT_BUTTON_DOWN:
    case LEFT_BUTTON_UP:
    case RIGHT_BUTTON_DOWN:
    case RIGHT_BUTTON_UP:
        break;
    case LEFT_BUTTON_REPEAT:
        if (repeats == ButtonRepeats::AsPresses)
            usType = LEFT_BUTTON_DOWN;
        break;
    case RIGHT_BUTTON_REPEAT:
        if (repeats == ButtonRepeats::AsPresses)
            return false;
        break;
    default:
        return false;
    }
    MouseRegionHandleEvent(usType, EventPositionX(event.uiPosition),
                           EventPositionY(event.uiPosition), fLeftButtonDown, fRightButtonDown);
    return true;
}

// Closing does not break off the loop: events queued behind the Escape are still handled, and the
// answer is given once the queue is empty.
bool CDialog::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        if (RouteButtonEvent(event))
        {
            if (event.usType == RIGHT_BUTTON_DOWN)
                OnRightDown();
            else if (event.usType == RIGHT_BUTTON_UP)
                OnRightUp();
            continue;
        }
        if (event.usType == MOUSE_WHEEL)
            OnWheel(GetWheelNotches(event.uiParameter));
        else if (event.usType == KEY_DOWN && event.uiParameter == KEY_ESCAPE)
            fOpen = 0;
    }
    return fOpen != 0;
}

void CDialog::OnControlChanged(INT32) {}

void CDialog::OnRightDown()
{
    fRightDown = 1;
}

void CDialog::OnRightUp() {}

void CDialog::OnWheel(INT32) {}
