/*
 * Passes calls made through the service interface on to the interface code's free functions,
 * labels, regions and dialogs, and holds no state of its own. Most methods forward directly, while
 * the label calls build a temporary TextLabel each time. The chest dialogs follow a longer path:
 * the items are taken from the container, a close callback is set, and the main screen is asked to
 * show the dialog. When it closes, the callback puts the items back and tells the world or the
 * owner.
 */
#include "ui/InterfaceServicesImpl.h"

#include "ui/ButtonSound.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"

#include "game/ItemManager.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "ui/dialogs/ChestDialog.h"
#include "ui/dialogs/ListBox.h"

namespace
{
// The help box's text: left-aligned from the top.
constexpr UINT32 HELP_LABEL_FLAGS = LABEL_LEFT | LABEL_TOP;

// Measuring and drawing both set up their label here, so a text drawn with the same size and font
// is laid out just as it was measured.
void InitHelpLabel(TextLabel& label, const char16_t* wzText, INT32 iWidth, INT32 iHeight,
                   INT32 iFont)
{
    // The rectangle starts at 0, 0 because it gives the size alone; the place is passed when the
    // text is drawn.
    label.LabelInit(ControlRect{0, 0, iWidth, iHeight}, wzText, iFont, HELP_LABEL_FLAGS,
                    LABEL_DEFAULT_SHADE);
}
} // namespace

UINT16* InterfaceServicesImpl::GetVideoObjectPalette(UINT32 uiImage, UINT32 uiPart)
{
    // The leading :: picks the free function. Without it the name would find this method again, as
    // in the other forwarding methods below.
    return ::GetVideoObjectPalette(static_cast<INT32>(uiImage), static_cast<INT32>(uiPart));
}

void InterfaceServicesImpl::ItemCursorCacheCreate(UINT32 uiItems)
{
    ::ItemCursorCacheCreate(uiItems);
}

void InterfaceServicesImpl::ItemCursorCacheDestroy()
{
    ::ItemCursorCacheDestroy();
}

void InterfaceServicesImpl::InitRegionTables()
{
    InitRegionManager();
    ResetButtonSounds();
}

void InterfaceServicesImpl::RestoreCursor()
{
    ::RestoreCursor();
}

// The game's callers carry an item with the normal pointer over it.
void InterfaceServicesImpl::SetItemCursor()
{
    ::SetItemCursor(IMAGE_CURSOR_SHEET);
}

void InterfaceServicesImpl::ClearItemCursor()
{
    ::ClearItemCursor();
}

void InterfaceServicesImpl::ShowScreenMessage(const char16_t* wzText)
{
    ::ShowScreenMessage(wzText);
}

void InterfaceServicesImpl::FlagCharDisplayDirty(INT32 iSlot)
{
    ::FlagCharDisplayDirty(iSlot);
}

// Called as the game shuts down, before the platform's video objects go.
void InterfaceServicesImpl::FreeRegionTables()
{
    ShutdownRegionManager();
    ShutdownImageTable();
    ResetCursorTable();
}

void InterfaceServicesImpl::UpdateInterfaceFrame()
{
    UpdateRegionHelp();
}

bool InterfaceServicesImpl::LabelMeasure(const char16_t* wzText, INT32 iWidth, INT32 iHeight,
                                         INT32 iFont, INT32* piLabelWidth, INT32* piLines)
{
    // Without text both outputs are left untouched, so a caller must look at the result before
    // using them.
    if (wzText == nullptr)
        return false;
    TextLabel label;
    InitHelpLabel(label, wzText, iWidth, iHeight, iFont);
    // Either output may be null when the caller wants just the other.
    if (piLabelWidth)
        *piLabelWidth = static_cast<INT32>(label.uiWidth);
    if (piLines)
        *piLines = static_cast<INT32>(label.uiLines);
    return true;
}

bool InterfaceServicesImpl::LabelRenderText(const char16_t* wzText, INT32 iWidth, INT32 iHeight,
                                            INT32 iFont, UINT8* pPixels, UINT32 uiPitch, INT32 x,
                                            INT32 y)
{
    if (wzText == nullptr || pPixels == nullptr)
        return false;
    TextLabel label;
    InitHelpLabel(label, wzText, iWidth, iHeight, iFont);
    // Draws straight into the caller's pixels, with uiPitch as the step between rows. The label is
    // gone when the method returns, so nothing keeps the buffer or the text for later.
    label.LabelRenderText(pPixels, uiPitch, x, y, true);
    return true;
}

void InterfaceServicesImpl::EnableTableRegion(UINT32 uiRegion, bool fMakeActive)
{
    // The region is enabled before it is made active; DisableTableRegion undoes the two in the
    // opposite order.
    EnableRegion(uiRegion);
    if (fMakeActive)
        SetActiveRegion(uiRegion);
}

void InterfaceServicesImpl::DisableTableRegion(UINT32 uiRegion)
{
    // Released first, so a region made active by EnableTableRegion does not stay active once it is
    // disabled.
    ReleaseRegion(uiRegion);
    DisableRegion(uiRegion);
}

// ---- dialogs

void InterfaceServicesImpl::SetDialogDefaults(INT32 iFontSlot, UINT32 uiWindowValue,
                                              UINT32 uiColour1, UINT32 uiColour2)
{
    ::SetDialogDefaults(iFontSlot, static_cast<UINT8>(uiWindowValue), static_cast<UINT8>(uiColour1),
                        static_cast<UINT8>(uiColour2));
}

// ---- list box, message, item pile and amount split dialogs

namespace
{
// What is left goes back into the container, whose pile the world then tidies.
void ChestDialogClosed(CDialog* pDialog)
{
    // The cast is unchecked. It holds because this callback is set on ChestDialog objects alone,
    // which must stay so.
    auto* pChest = static_cast<ChestDialog*>(pDialog);
    ChestClosed(pChest->ReturnItemsToGroup());
}

// An owner's pile keeps its head item: the rest goes back, the owner is told.
void OwnedChestDialogClosed(CDialog* pDialog)
{
    auto* pChest = static_cast<ChestDialog*>(pDialog);
    // The items go back before the owner is called, so the owner finds the pile complete. The
    // result is not passed to ChestClosed here, unlike in the callback above.
    pChest->ReturnItemsToGroup();
    if (pChest->pfnOwnerClosed != nullptr)
        pChest->pfnOwnerClosed(pChest->pOwner);
}
} // namespace

void InterfaceServicesImpl::ChestDialogOpen(ITEM_STRUCT* pContainer)
{
    if (pContainer == nullptr)
        return;
    auto* pDialog = new ChestDialog;
    pDialog->TakeItemGroup(pContainer);
    // The callback must be in place before the dialog is shown, or a close would not reach
    // ChestClosed. After a successful show this method keeps no pointer and leaves the dialog to
    // the screen.
    DialogSetCloseCallback(pDialog, ChestDialogClosed);
    // A screen that cannot show it gets the items back into the pile at once.
    if (!GetMainScreenServices().MGSSetModalDialog(pDialog))
        delete pDialog;
}

void InterfaceServicesImpl::ChestDialogOpenForOwner(ITEM_STRUCT* pContainer,
                                                    ChestOwnerClosed pfnClosed, void* pOwner)
{
    if (pContainer == nullptr)
        return;
    auto* pDialog = new ChestDialog;
    pDialog->TakeItemGroup(pContainer);
    // OwnedChestDialogClosed reads both fields at closing time. pOwner is handed back untouched
    // and must stay valid for pfnClosed until then; a null pfnClosed means that nobody is told.
    pDialog->pfnOwnerClosed = pfnClosed;
    pDialog->pOwner = pOwner;
    DialogSetCloseCallback(pDialog, OwnedChestDialogClosed);
    if (!GetMainScreenServices().MGSSetModalDialog(pDialog))
        delete pDialog;
}

CDialog* InterfaceServicesImpl::dvListBoxCreate(const char16_t* wzTitle, INT32 x, INT32 y, INT32 w,
                                                INT32 h, const char* zBackground)
{
    // The list box is set up but not shown. The caller receives the pointer and passes it back to
    // the two methods below.
    auto* pListBox = new dvListBox;
    pListBox->SetTitle(wzTitle);
    pListBox->SetPosition(x, y);
    pListBox->SetSize(w, h);
    pListBox->SetBackground(zBackground, 0);
    return pListBox;
}

INT32 InterfaceServicesImpl::dvListBoxAddItem(CDialog* pListBox, const char16_t* wzText,
                                              INT32 iValue)
{
    // The checked cast yields null for a null pointer and for any other kind of dialog, and both
    // give -1.
    auto* pList = dynamic_cast<dvListBox*>(pListBox);
    return pList != nullptr ? pList->AddItem(wzText, iValue) : -1;
}

void InterfaceServicesImpl::dvListBoxSetSelection(CDialog* pListBox, INT32 iIndex)
{
    // The same check as above, but a wrong dialog is silently ignored as there is no result to
    // return.
    if (auto* pList = dynamic_cast<dvListBox*>(pListBox))
        pList->SetSelection(iIndex);
}

// ---- the mouse cursor of targeting ----------------------------------------------------

void InterfaceServicesImpl::SetCurrentCursor(INT32 iCursor)
{
    ::SetCurrentCursor(iCursor);
}
