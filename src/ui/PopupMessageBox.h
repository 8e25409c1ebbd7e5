#pragma once
// The pop-up message box: one modal line of text with an Ok and/or a Cancel
// button, centred on the screen and built from the platform's buttons. A
// hosting screen feeds it input with PopupMessageBoxUpdate while it is open
// (it takes every queued event) and calls PopupMessageBoxClose from its
// redraw: that draws the box, takes it down after the answer and, one call
// later, reports the answer and runs the Ok callback.

#include "platform/Types.h"

inline constexpr INT32 POPUP_NONE = 0;
inline constexpr INT32 POPUP_ANSWERED = 1;
inline constexpr INT32 POPUP_OPEN = 2;
inline constexpr INT32 POPUP_CLOSED = 3;

inline constexpr UINT8 POPUP_RESULT_CANCEL = 0;
inline constexpr UINT8 POPUP_RESULT_OK = 1;

using PopupCallback = void (*)();

struct PopupMessageBoxState
{
    INT32 iState = POPUP_NONE;
    UINT8 ubResult = POPUP_RESULT_CANCEL;
    INT32 iBoxButton = -1;
    INT32 iOkButton = -1;
    INT32 iCancelButton = -1;
    INT32 iOkImage = -1;
    INT32 iCancelImage = -1;
    INT16 sGenericImage = -1;
    INT32 iFont = 0;
    UINT32 uiShade = 0;
    PopupCallback pfnCallback = nullptr;
};

// False when a box is already up (in any state) or a part cannot be made.
bool PopupMessageBox(const char16_t* wzText, INT32 iFont, UINT32 uiShade, bool fOk, bool fCancel,
                     PopupCallback pfnCallback);
void PopupMessageBoxUpdate();
// The result in the call that ends the box; POPUP_RESULT_CANCEL otherwise.
UINT8 PopupMessageBoxClose();
void PopupMessageBoxAbort();
bool PopupMessageBoxActive();
const PopupMessageBoxState& GetPopupMessageBoxState();
