#pragma once
// What the lower subsystems ask of the interface controls: interface image
// palettes, dialog defaults, the screen region tables, the item cursor,
// screen messages and character displays.

#include "platform/Types.h"

class CDialog;
struct ITEM_STRUCT;
// Told when the chest dialog over an owner's pile closes.
using ChestOwnerClosed = void (*)(void* pOwner);

class InterfaceServices
{
  public:
    virtual ~InterfaceServices() = default;

    // A newly allocated 256-entry copy of an image part's palette (the
    // caller frees it with delete[]), null on failure.
    virtual UINT16* GetVideoObjectPalette(UINT32 uiImage, UINT32 uiPart) = 0;
    virtual void SetDialogDefaults(INT32 iFontSlot, UINT32 uiColour1, UINT32 uiColour2,
                                   UINT32 uiColour3) = 0;
    virtual void InitRegionTables() = 0;
    virtual void FreeRegionTables() = 0;
    virtual void RestoreCursor() = 0;

    virtual void ItemCursorCacheCreate(UINT32 uiItems) = 0;
    virtual void ItemCursorCacheDestroy() = 0;
    virtual void SetItemCursor() = 0;
    virtual void ClearItemCursor() = 0;

    // A message box on the current screen.
    virtual void ShowScreenMessage(const char16_t* wzText) = 0;
    virtual void FlagCharDisplayDirty(INT32 iSlot) = 0;
    // The per-frame interface update of the frame.
    virtual void UpdateInterfaceFrame() = 0;

    // A text label of the text in a box of width x height pixels in a font:
    // its width in pixels and its line count. False when none can be made.
    virtual bool LabelMeasure(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                              INT32* piLabelWidth, INT32* piLines) = 0;
    // Draws that label's text into 16-bit pixels at (x, y).
    virtual bool LabelRenderText(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                                 UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y) = 0;
    // The chest dialog over a container's pile; it calls ChestClosed.
    virtual void ChestDialogOpen(ITEM_STRUCT* pContainer) = 0;
    // The chest dialog over the pile an owner keeps (a trigger's container):
    // on closing, what is left goes back into the pile and the owner is told
    // (pfnClosed with pOwner); the pile itself stays as it is.
    virtual void ChestDialogOpenForOwner(ITEM_STRUCT* pContainer, ChestOwnerClosed pfnClosed,
                                         void* pOwner) = 0;
    // A region of the region tables: enabled (and made the active one), disabled.
    virtual void EnableTableRegion(UINT32 uiRegion, bool fMakeActive) = 0;
    virtual void DisableTableRegion(UINT32 uiRegion) = 0;
    // ---- list box dialogs of the developer choosers
    // A list box dialog with a title at (x, y) of w x h on a background;
    // null when none can be made. The caller shows and deletes it.
    virtual CDialog* dvListBoxCreate(const char16_t* wzTitle, INT32 x, INT32 y, INT32 w, INT32 h,
                                     const char* zBackground) = 0;
    // The new line's index, -1 when none was added.
    virtual INT32 dvListBoxAddItem(CDialog* pListBox, const char16_t* wzText, INT32 iValue) = 0;
    // The index clamped into the list; -1 for none.
    virtual void dvListBoxSetSelection(CDialog* pListBox, INT32 iIndex) = 0;

    // ---- the mouse cursor of targeting
    // Shows the cursor of the mouse cursor table (-1: the default one).
    virtual void SetCurrentCursor(INT32 iCursor) = 0;
};
