/*
 * Gives callers a plain function interface to the dialogs: they create one by type number, then
 * drive it through a CDialog pointer with DialogProcess for drawing and DialogIsActive for input.
 * Functions meant for one kind of dialog find it by dynamic_cast and fall back to a neutral answer
 * for other kinds. The defaults and the open-dialog count are kept here as state shared by all
 * dialogs. SetDialogDefaults has to come before a dialog is created if the dialog is to take its
 * font from there.
 */
#include "ui/dialogs/DialogInterface.h"

#include "sr/srAssert.h"
#include "ui/dialogs/ListBox.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/QuoteDialog.h"
#include "ui/dialogs/SplitAmountDialog.h"

namespace
{
constexpr const char* SOURCE_FILE = "DialogInterface";

// Starts with font -1, which CDialog::Create refuses with DIALOG_NO_FONT, so a dialog made before
// the defaults are set needs its own iFont.
DialogDefaults s_defaults;
INT32 s_iOpenDialogs = 0;

struct DialogSetup
{
    INT32 x, y, w, h;
};
constexpr DialogSetup TEST_DIALOG = {160, 120, 320, 240};
constexpr DialogSetup MESSAGE_DIALOG = {240, 190, 160, 100};
constexpr DialogSetup LIST_BOX_DIALOG = {200, 100, 240, 280};
constexpr INT32 SPLIT_DIALOG_X = 159;
constexpr INT32 SPLIT_DIALOG_Y = 184;
// DialogSetMessage's layout: one line of at most 50 characters, Yes and No.
constexpr UINT16 STANDARD_LINE_LENGTH = 50;

// Hands back the derived type, so the caller can go on with calls of that class without a cast.
template <typename Dialog> Dialog* SetUp(Dialog* pDialog, const DialogSetup& setup)
{
    pDialog->SetPosition(setup.x, setup.y);
    pDialog->SetSize(setup.w, setup.h);
    pDialog->SetBackground(DIALOG_BACKGROUND_FILE, 0);
    return pDialog;
}

// The interface functions need a dialog; the assertion names the argument.
bool Required(const void* pDialog, const char* zName, int iLine)
{
    if (pDialog != nullptr)
        return true;
    // If the assertion returns, the false sends the caller out with its neutral answer instead of
    // through a null pointer.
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

// The dialog comes from new and no pointer to it is kept here, so the caller owns it. Types
// without a case, among them DIALOG_TYPE_ITEM_PILE, DIALOG_TYPE_QUOTE and DIALOG_TYPE_CHOICE, give
// null.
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
        return SetUp(new dvMessageDialog, MESSAGE_DIALOG);
    case static_cast<INT32>(DIALOG_TYPE_LIST_BOX):
    {
        auto* pDialog = SetUp(new dvListBox, LIST_BOX_DIALOG);
        pDialog->SetTitle(u"ListBox Dialog");
        return pDialog;
    }
    case static_cast<INT32>(DIALOG_TYPE_SPLIT):
    {
        // Only title and position are set from here; unlike the other cases, this one passes no
        // size and no background.
        auto* pDialog = new SplitAmountDialog(0);
        pDialog->SetTitle(u"");
        pDialog->SetPosition(SPLIT_DIALOG_X, SPLIT_DIALOG_Y);
        return pDialog;
    }
    default:
        return nullptr;
    }
}

// The pointer is cast without a check of what it points to, so it must be a PCRecord; only null is
// caught.
CDialog* CreateQuoteDialog(void* pData)
{
    if (!Required(pData, "pData", __LINE__))
        return nullptr;
    auto* pDialog = new QuoteDialog(static_cast<PCRecord*>(pData));
    pDialog->SetTitle(u"");
    pDialog->SetPosition(QUOTE_DIALOG_X, QUOTE_DIALOG_Y);
    return pDialog;
}

void DialogSetMessage(CDialog* pDialog, const WCHAR16* wzText)
{
    if (!Required(pDialog, "pDialog", __LINE__))
        return;
    // A dialog of another kind is left as it is, without an assertion.
    if (auto* pMessage = dynamic_cast<dvMessageDialog*>(pDialog))
        pMessage->SetMessage(wzText, 1, STANDARD_LINE_LENGTH, 1, 1, 1, 0, 0, 0);
}

void DialogProcess(CDialog* pDialog)
{
    if (Required(pDialog, "pDialog", __LINE__))
        pDialog->Update();
}

// This is more than a query: ProcessInput empties the input queue, so a second call in the same
// frame finds only events that came in between.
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
    if (auto* pMessage = dynamic_cast<dvMessageDialog*>(pDialog))
        return pMessage->ubResult;
    return 0;
}

// A dialog that is no list box has no selection and no values.
INT32 DialogListBoxGetSelection(CDialog* pDialog)
{
    if (!Required(pDialog, "pDialog", __LINE__))
        return -1;
    auto* pListBox = dynamic_cast<dvListBox*>(pDialog);
    return pListBox != nullptr ? pListBox->GetSelection() : -1;
}

// The 0 for a dialog of another kind cannot be told from an item whose value is 0.
UINT32 DialogListBoxGetItemValue(CDialog* pDialog, INT32 iIndex)
{
    if (!Required(pDialog, "pDialog", __LINE__))
        return 0;
    auto* pListBox = dynamic_cast<dvListBox*>(pDialog);
    return pListBox != nullptr ? static_cast<UINT32>(pListBox->GetItemValue(iIndex)) : 0;
}

// One callback is held at a time, so a new one replaces the old and null removes it. It is called
// from the dialog's destructor.
void DialogSetCloseCallback(CDialog* pDialog, DialogCloseCallback pfnCallback)
{
    if (Required(pDialog, "pCDialog", __LINE__))
        pDialog->pfnClose = pfnCallback;
}
