/*
 * Declares the implementation through which lower subsystems reach regions, cursors, labels and
 * dialogs without including the interface's own headers; callers see the base class and plain or
 * forward-declared types.
 */
#pragma once
// The interface controls' side of the interface the lower subsystems call.

#include "services/InterfaceServices.h"

class InterfaceServicesImpl final : public InterfaceServices
{
  public:
    UINT16* GetVideoObjectPalette(UINT32 uiImage, UINT32 uiPart) override;
    void ItemCursorCacheCreate(UINT32 uiItems) override;
    void ItemCursorCacheDestroy() override;
    void InitRegionTables() override;
    void RestoreCursor() override;
    void SetItemCursor() override;
    void ClearItemCursor() override;
    void ShowScreenMessage(const char16_t* wzText) override;
    void FlagCharDisplayDirty(INT32 iSlot) override;
    // Goes further than InitRegionTables set up: the image and cursor tables are dropped as well
    // as the regions.
    void FreeRegionTables() override;
    void UpdateInterfaceFrame() override;
    // Returns false for null text. The width and height are the space offered, the outputs what
    // the text takes up.
    bool LabelMeasure(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                      INT32* piLabelWidth, INT32* piLines) override;
    bool LabelRenderText(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                         UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y) override;
    void EnableTableRegion(UINT32 uiRegion, bool fMakeActive) override;
    void DisableTableRegion(UINT32 uiRegion) override;

    // ---- dialogs
    void SetDialogDefaults(INT32 iFontSlot, UINT32 uiWindowValue, UINT32 uiColour1,
                           UINT32 uiColour2) override;

    // ---- list box, message, item pile and amount split dialogs
    void ChestDialogOpen(ITEM_STRUCT* pContainer) override;
    // The owner variant reports to pfnClosed with pOwner when the dialog closes, where
    // ChestDialogOpen reports to the world instead.
    void ChestDialogOpenForOwner(ITEM_STRUCT* pContainer, ChestOwnerClosed pfnClosed,
                                 void* pOwner) override;
    CDialog* dvListBoxCreate(const char16_t* wzTitle, INT32 x, INT32 y, INT32 w, INT32 h,
                             const char* zBackground) override;
    // Returns -1 when the dialog is not a list box.
    INT32 dvListBoxAddItem(CDialog* pListBox, const char16_t* wzText, INT32 iValue) override;
    void dvListBoxSetSelection(CDialog* pListBox, INT32 iIndex) override;

    // ---- the mouse cursor of targeting
    void SetCurrentCursor(INT32 iCursor) override;
};
