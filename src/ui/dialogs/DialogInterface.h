#pragma once
// Dialogs by type number, their per-frame drawing and input, their results,
// and the defaults (font, window value, text colours) that new dialogs take.
// The open-dialog count is what lets a dialog's buttons lie dead while a
// further dialog is open above it.

#include "platform/Types.h"
#include "ui/dialogs/Dialog.h"

struct DialogDefaults
{
    INT32 iFont = -1;
    UINT8 ubWindowValue = 0;
    UINT8 ubColour1 = 0;
    UINT8 ubColour2 = 0;
};

void SetDialogDefaults(INT32 iFont, UINT8 ubWindowValue, UINT8 ubColour1, UINT8 ubColour2);
const DialogDefaults& GetDialogDefaults();

// How many dialogs exist now; dialogs change it as they come and go.
INT32 GetOpenDialogCount();
void DialogCountUp();
void DialogCountDown();

// None for a type without a dialog.
CDialog* CreateDialog(INT32 iType);
CDialog* CreateQuoteDialog(void* pData);
void DialogSetMessage(CDialog* pDialog, const WCHAR16* wzText);
void DialogProcess(CDialog* pDialog);
bool DialogIsActive(CDialog* pDialog);
UINT8 DialogGetResult(CDialog* pDialog);
INT32 DialogListBoxGetSelection(CDialog* pDialog);
UINT32 DialogListBoxGetItemValue(CDialog* pDialog, INT32 iIndex);
void DialogSetCloseCallback(CDialog* pDialog, DialogCloseCallback pfnCallback);
