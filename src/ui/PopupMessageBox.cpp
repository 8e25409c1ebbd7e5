/*
 * Runs a single message box, held in file-level state, that moves from none to open, answered,
 * closed and back to none. PopupMessageBox builds it out of buttons, PopupMessageBoxUpdate feeds
 * it mouse and keys, and a click or key records the answer. PopupMessageBoxClose must be called
 * repeatedly as well: it draws the open box, takes an answered one down, and on the following call
 * runs the callback and returns the result. Both have to keep running until PopupMessageBoxActive
 * turns false.
 */
#include "ui/PopupMessageBox.h"

#include <algorithm>
#include <cctype>

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"

namespace
{
constexpr INT32 SCREEN_W = 640;
constexpr INT32 SCREEN_H = 480;
constexpr INT32 HEIGHT_TEXT_ONLY = 88;
constexpr INT32 HEIGHT_WITH_BUTTONS = 108;
constexpr INT32 TEXT_MARGIN = 10;
constexpr INT32 MAX_WIDTH = 600;
// Narrower than this the box looks lost; it becomes MIN_WIDTH_SET wide.
constexpr INT32 MIN_WIDTH = 100;
constexpr INT32 MIN_WIDTH_SET = 120;
// The three x positions are screen coordinates, while BUTTON_Y_OFFSET counts from the top of the
// box.
constexpr INT32 BUTTON_X_SINGLE = 305;
constexpr INT32 OK_X_PAIR = 275;
constexpr INT32 CANCEL_X_PAIR = 335;
constexpr INT32 BUTTON_Y_OFFSET = 70;
constexpr INT8 BOX_PRIORITY = 125;
// One above the box, because the buttons lie on top of it.
constexpr INT8 BUTTON_PRIORITY = 126;
constexpr INT16 TEXT_FOREGROUND = 255;
constexpr INT16 TEXT_SHADOW = 0;
constexpr UINT8 BOX_VALUE = 1;

constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_SPACE = ' ';

const char* const GENERIC_OFF = "Data\\Message Box\\GENBUTN.DVG";
const char* const GENERIC_ON = "Data\\Message Box\\GENBUTN2.DVG";
const char* const GENERIC_TILE = "Data\\Dialogs\\DialogBackground.DVG";
const char* const OK_IMAGE = "Data\\Message Box\\Ok.dvg";
const char* const CANCEL_IMAGE = "Data\\Message Box\\Cancel.dvg";
// Frames of the button images by state.
constexpr INT32 FRAME_GRAYED = 0;
constexpr INT32 FRAME_OFF = 1;
constexpr INT32 FRAME_OFF_HOVER = 2;
constexpr INT32 FRAME_ON = 3;
constexpr INT32 FRAME_ON_HOVER = 4;

PopupMessageBoxState s_box;
INT32 s_iBoxX1 = 0, s_iBoxY1 = 0, s_iBoxX2 = 0, s_iBoxY2 = 0;

// Only records the answer. It runs inside a button's callback, so removing the buttons is left to
// PopupMessageBoxClose.
void Answer(UINT8 ubResult)
{
    s_box.iState = POPUP_ANSWERED;
    s_box.ubResult = ubResult;
}

// A press arms the button, a release while armed answers.
void ArmOrAnswer(Button* pButton, UINT32 uiReason, UINT8 ubResult)
{
    if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
    {
        pButton->uiFlags |= BUTTON_ON | BUTTON_DIRTY;
    }
    else if ((uiReason & MOUSE_REASON_LBUTTON_UP) && (pButton->uiFlags & BUTTON_ON))
    {
        // A release counts only if the press began on this button; one dragged in from elsewhere
        // finds BUTTON_ON clear and is ignored.
        pButton->uiFlags = (pButton->uiFlags & ~BUTTON_ON) | BUTTON_DIRTY;
        Answer(ubResult);
    }
}

void OkClicked(Button* pButton, UINT32 uiReason)
{
    ArmOrAnswer(pButton, uiReason, POPUP_RESULT_OK);
}

void CancelClicked(Button* pButton, UINT32 uiReason)
{
    ArmOrAnswer(pButton, uiReason, POPUP_RESULT_CANCEL);
}

// A button redraws its area as the mouse comes and goes.
void ButtonHover(Button* pButton, UINT32 uiReason)
{
    if (!(uiReason & (MOUSE_REASON_GAIN_MOUSE | MOUSE_REASON_LOST_MOUSE)))
        return;
    pButton->uiFlags |= BUTTON_DIRTY;
    INT32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (GetButtonArea(pButton->iId, &x1, &y1, &x2, &y2))
        HostInvalidateScreenRect(x1, y1, x2, y2, 0);
}

INT32 BoxWidth(const char16_t* wzText, INT32 iFont)
{
    // The margin is added before both limits apply: text of 50 pixels gives 60 and becomes 120,
    // text of 95 gives 105 and stays, and text of 700 is held at 600.
    INT32 iWidth = std::min(StringPixelWidth(wzText, iFont) + TEXT_MARGIN, MAX_WIDTH);
    return iWidth < MIN_WIDTH ? MIN_WIDTH_SET : iWidth;
}

void RemoveButtonAndImage(INT32& iButton, INT32& iImage)
{
    // The button goes before the image it uses. Both numbers are then set to -1, the mark for
    // absent, so a second call finds nothing to remove.
    if (iButton != -1)
        RemoveButton(iButton);
    if (iImage != -1)
        UnloadButtonImage(iImage);
    iButton = -1;
    iImage = -1;
}

// Removes every part that exists and clears the box's area.
void TakeDown(bool fClearArea)
{
    RemoveButtonAndImage(s_box.iOkButton, s_box.iOkImage);
    RemoveButtonAndImage(s_box.iCancelButton, s_box.iCancelImage);
    // A box that failed while being built was never drawn, so PopupMessageBox passes false and
    // leaves the screen alone.
    if (fClearArea)
    {
        const ScreenDevice& device = GetScreenDevice();
        if (device.ClearFrameBufferRect)
            device.ClearFrameBufferRect(s_iBoxX1, s_iBoxY1, s_iBoxX2, s_iBoxY2);
        else
            ReportMissingSeam("Render.ClearFrameBufferRect");
        HostInvalidateScreenRect(s_iBoxX1, s_iBoxY1, s_iBoxX2, s_iBoxY2, 0);
    }
    // The box button uses the generic image, so it is removed first.
    if (s_box.iBoxButton != -1)
        RemoveButton(s_box.iBoxButton);
    s_box.iBoxButton = -1;
    if (s_box.sGenericImage != -1)
        UnloadGenericButtonImage(s_box.sGenericImage);
    s_box.sGenericImage = -1;
}

bool CreateImageButton(const char* zFile, INT32 x, INT32 y, ButtonCallback pfnClick, INT32* piImage,
                       INT32* piButton)
{
    *piImage =
        LoadButtonImage(zFile, FRAME_GRAYED, FRAME_OFF, FRAME_OFF_HOVER, FRAME_ON, FRAME_ON_HOVER);
    // On failure an image already loaded stays in *piImage; the caller's TakeDown unloads it.
    if (*piImage == -1)
        return false;
    *piButton = QuickCreateButton(*piImage, static_cast<INT16>(x), static_cast<INT16>(y), 0,
                                  BUTTON_PRIORITY, ButtonHover, pfnClick);
    return *piButton != -1;
}

bool CreateParts(const char16_t* wzText, INT32 iFont, bool fOk, bool fCancel)
{
    const bool fButtons = fOk || fCancel;
    const INT32 iWidth = BoxWidth(wzText, iFont);
    const INT32 iHeight = fButtons ? HEIGHT_WITH_BUTTONS : HEIGHT_TEXT_ONLY;
    // Centres the box on the screen: 120 by 108 gives x from 260 to 380 and y from 186 to 294,
    // which puts the buttons at y 256.
    s_iBoxX1 = (SCREEN_W - iWidth) / 2;
    s_iBoxY1 = (SCREEN_H - iHeight) / 2;
    s_iBoxX2 = s_iBoxX1 + iWidth;
    s_iBoxY2 = s_iBoxY1 + iHeight;

    s_box.sGenericImage = LoadGenericButtonIcon(GENERIC_OFF, GENERIC_OFF, GENERIC_OFF, GENERIC_ON,
                                                GENERIC_ON, GENERIC_TILE, 0, 0, 0);
    if (s_box.sGenericImage == -1)
        return false;
    // The box is itself a button that carries the text. With neither OK nor Cancel, a click
    // anywhere on it counts as OK.
    s_box.iBoxButton = CreateTextButton(
        wzText, static_cast<UINT16>(iFont), TEXT_FOREGROUND, TEXT_SHADOW, s_box.sGenericImage,
        static_cast<INT16>(s_iBoxX1), static_cast<INT16>(s_iBoxY1), static_cast<INT16>(iWidth),
        static_cast<INT16>(iHeight), 0, BOX_PRIORITY, nullptr, OkClicked);
    if (s_box.iBoxButton == -1)
        return false;
    SetButtonValue(s_box.iBoxButton, BOX_VALUE);

    const INT32 iButtonY = s_iBoxY1 + BUTTON_Y_OFFSET;
    if (fOk && !CreateImageButton(OK_IMAGE, fCancel ? OK_X_PAIR : BUTTON_X_SINGLE, iButtonY,
                                  OkClicked, &s_box.iOkImage, &s_box.iOkButton))
        return false;
    if (fCancel && !CreateImageButton(CANCEL_IMAGE, fOk ? CANCEL_X_PAIR : BUTTON_X_SINGLE, iButtonY,
                                      CancelClicked, &s_box.iCancelImage, &s_box.iCancelButton))
        return false;
    // With real buttons present the box must not answer clicks itself, so its own button is
    // disabled.
    if (fButtons)
        DisableButton(s_box.iBoxButton);
    return true;
}

void HandleKey(UINT32 uiKey)
{
    // std::toupper is defined only for values that fit an unsigned char, so larger key codes pass
    // unchanged. It lets y and n work in either case.
    UINT32 uiUpper =
        uiKey < 256 ? static_cast<UINT32>(std::toupper(static_cast<int>(uiKey))) : uiKey;
    // Escape and N mean Cancel only where a Cancel button exists; on other boxes they dismiss it
    // as OK, which also runs the callback.
    if (uiUpper == KEY_ENTER || uiUpper == KEY_SPACE || uiUpper == 'Y')
        Answer(POPUP_RESULT_OK);
    else if (uiUpper == KEY_ESCAPE || uiUpper == 'N')
        Answer(s_box.iCancelButton != -1 ? POPUP_RESULT_CANCEL : POPUP_RESULT_OK);
}
} // namespace

bool PopupMessageBox(const char16_t* wzText, INT32 iFont, UINT32 uiShade, bool fOk, bool fCancel,
                     PopupCallback pfnCallback)
{
    // A new box is refused until the previous one has gone all the way back to POPUP_NONE, even if
    // it has already left the screen.
    if (s_box.iState != POPUP_NONE || wzText == nullptr)
        return false;
    if (!CreateParts(wzText, iFont, fOk, fCancel))
    {
        TakeDown(false);
        return false;
    }
    s_box.iFont = iFont;
    s_box.uiShade = uiShade;
    s_box.pfnCallback = pfnCallback;
    s_box.ubResult = POPUP_RESULT_CANCEL;
    s_box.iState = POPUP_OPEN;
    HostInvalidateScreenRect(s_iBoxX1, s_iBoxY1, s_iBoxX2, s_iBoxY2, 0);
    return true;
}

void PopupMessageBoxUpdate()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    // The position is sent on each call, even with no events waiting, so that hovering follows the
    // mouse.
    MouseRegionHandleEvent(MOUSE_POS, x, y, fLeftButtonDown, fRightButtonDown);
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // The position is packed with x in the low 16 bits and y in the high ones: 0x00F00140 is x
        // 320, y 240.
        const INT32 ex = static_cast<INT32>(event.uiPosition & 0xFFFF);
        const INT32 ey = static_cast<INT32>(event.uiPosition >> 16);
        switch (event.usType)
        {
        case LEFT_BUTTON_DOWN:
        case LEFT_BUTTON_UP:
        case RIGHT_BUTTON_DOWN:
        case RIGHT_BUTTON_UP:
            MouseRegionHandleEvent(event.usType, ex, ey, fLeftButtonDown, fRightButtonDown);
            break;
        case KEY_DOWN:
            // Once an answer is recorded, further keys in the queue are read and dropped, so they
            // cannot change it.
            if (s_box.iState == POPUP_OPEN)
                HandleKey(event.uiParameter);
            break;
        default:
            break;
        }
    }
}

UINT8 PopupMessageBoxClose()
{
    // Moves at most one stage per call, so an answer takes two calls: one to clear the box, one to
    // deliver the result. Until then POPUP_RESULT_CANCEL is returned, which alone does not mean
    // that the user cancelled.
    switch (s_box.iState)
    {
    case POPUP_OPEN:
        SetVideoObjectShade(GetFontObject(s_box.iFont), s_box.uiShade);
        SetAllButtonsDirty();
        DrawButtons();
        break;
    case POPUP_ANSWERED:
        TakeDown(true);
        s_box.iState = POPUP_CLOSED;
        break;
    case POPUP_CLOSED:
    {
        // The state and callback are reset before the callback runs, so within it the box already
        // counts as gone.
        s_box.iState = POPUP_NONE;
        PopupCallback pfnCallback = s_box.pfnCallback;
        s_box.pfnCallback = nullptr;
        if (s_box.ubResult == POPUP_RESULT_OK && pfnCallback != nullptr)
            pfnCallback();
        return s_box.ubResult;
    }
    default:
        break;
    }
    return POPUP_RESULT_CANCEL;
}

void PopupMessageBoxAbort()
{
    // An answer already given is kept. An open box is taken down here and goes straight to
    // POPUP_CLOSED, so the next PopupMessageBoxClose returns Cancel and skips the callback.
    if (s_box.iState != POPUP_OPEN)
        return;
    TakeDown(true);
    s_box.iState = POPUP_CLOSED;
    s_box.ubResult = POPUP_RESULT_CANCEL;
}

bool PopupMessageBoxActive()
{
    // Stays true after the box has left the screen, until PopupMessageBoxClose has delivered the
    // result.
    return s_box.iState != POPUP_NONE;
}

const PopupMessageBoxState& GetPopupMessageBoxState()
{
    return s_box;
}
