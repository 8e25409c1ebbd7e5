#include "ui/dialogs/DialogInterface.h"

#include "services/NotBuilt.h"
#include "sr/srAssert.h"

namespace
{
constexpr const char* SOURCE_FILE = "DialogInterface";

DialogDefaults s_defaults;
INT32 s_iOpenDialogs = 0;

struct DialogSetup
{
    INT32 x, y, w, h;
};
constexpr DialogSetup TEST_DIALOG = {160, 120, 320, 240};

// The interface functions need a dialog; the assertion names the argument.
bool Required(const void* pDialog, const char* zName, int iLine)
{
    if (pDialog != nullptr)
        return true;
    srAssertFail(zName, SOURCE_FILE, iLine, nullptr);
    return false;
}
} // namespace

void SetDialogDefaults(INT32 iFont, UINT8 ubWindowValue, UINT8 ubColour1, UINT8 ubColour2)
{
    s_defaults = DialogDefaults{iFont, ubWindowValue, ubColour1, ubColour2};
}

const DialogDefaults& GetDialogDefaults()
{
    return s_defaults;
}

INT32 GetOpenDialogCount()
{
    return s_iOpenDialogs;
}

void DialogCountUp()
{
    ++s_iOpenDialogs;
}

void DialogCountDown()
{
    --s_iOpenDialogs;
}

CDialog* CreateDialog(INT32 iType)
{
    switch (iType)
    {
    case static_cast<INT32>(DIALOG_TYPE_BASE):
    {
        auto* pDialog = new CDialog;
        pDialog->SetTitle(u"Test Dialog");
        pDialog->SetPosition(TEST_DIALOG.x, TEST_DIALOG.y);
        pDialog->SetSize(TEST_DIALOG.w, TEST_DIALOG.h);
        pDialog->SetBackground(DIALOG_BACKGROUND_FILE, 0);
        return pDialog;
    }
    case static_cast<INT32>(DIALOG_TYPE_MESSAGE):
        ReportNotBuilt("Interface.CreateDialog(message dialog)");
        return nullptr;
    case static_cast<INT32>(DIALOG_TYPE_LIST_BOX):
        ReportNotBuilt("Interface.CreateDialog(list box dialog)");
        return nullptr;
    case static_cast<INT32>(DIALOG_TYPE_SPLIT):
        ReportNotBuilt("Interface.CreateDialog(amount split dialog)");
        return nullptr;
    default:
        return nullptr;
    }
}

CDialog* CreateQuoteDialog(void*)
{
    ReportNotBuilt("Interface.CreateQuoteDialog");
    return nullptr;
}

void DialogSetMessage(CDialog*, const WCHAR16*)
{
    ReportNotBuilt("Interface.DialogSetMessage");
}

void DialogProcess(CDialog* pDialog)
{
    if (Required(pDialog, "pDialog", __LINE__))
        pDialog->Update();
}

bool DialogIsActive(CDialog* pDialog)
{
    if (!Required(pDialog, "pDialog", __LINE__))
        return false;
    return pDialog->ProcessInput();
}

// Only the message dialog keeps a result; every other dialog answers 0.
UINT8 DialogGetResult(CDialog* pDialog)
{
    if (!Required(pDialog, "pDialog", __LINE__))
        return 0;
    if (pDialog->GetDialogType() == DIALOG_TYPE_MESSAGE)
        ReportNotBuilt("Interface.DialogGetResult(message dialog)");
    return 0;
}

INT32 DialogListBoxGetSelection(CDialog* pDialog)
{
    if (Required(pDialog, "pDialog", __LINE__))
        ReportNotBuilt("Interface.DialogListBoxGetSelection");
    return -1;
}

UINT32 DialogListBoxGetItemValue(CDialog* pDialog, INT32)
{
    if (Required(pDialog, "pDialog", __LINE__))
        ReportNotBuilt("Interface.DialogListBoxGetItemValue");
    return 0;
}

void DialogSetCloseCallback(CDialog* pDialog, DialogCloseCallback pfnCallback)
{
    if (Required(pDialog, "pCDialog", __LINE__))
        pDialog->pfnClose = pfnCallback;
}
