#include "ui/InterfaceServicesImpl.h"

#include "ui/ButtonSound.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"

namespace
{
// The help box's text: left-aligned from the top.
constexpr UINT32 HELP_LABEL_FLAGS = LABEL_LEFT | LABEL_TOP;

void InitHelpLabel(TextLabel& label, const char16_t* wzText, INT32 iWidth, INT32 iHeight,
                   INT32 iFont)
{
    label.LabelInit(ControlRect{0, 0, iWidth, iHeight}, wzText, iFont, HELP_LABEL_FLAGS,
                    LABEL_DEFAULT_SHADE);
}
} // namespace

UINT16* InterfaceServicesImpl::GetVideoObjectPalette(UINT32 uiImage, UINT32 uiPart)
{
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
    if (wzText == nullptr)
        return false;
    TextLabel label;
    InitHelpLabel(label, wzText, iWidth, iHeight, iFont);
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
    label.LabelRenderText(pPixels, uiPitch, x, y, true);
    return true;
}

void InterfaceServicesImpl::EnableTableRegion(UINT32 uiRegion, bool fMakeActive)
{
    EnableRegion(uiRegion);
    if (fMakeActive)
        SetActiveRegion(uiRegion);
}

void InterfaceServicesImpl::DisableTableRegion(UINT32 uiRegion)
{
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

// ---- the mouse cursor of targeting ----------------------------------------------------

void InterfaceServicesImpl::SetCurrentCursor(INT32 iCursor)
{
    ::SetCurrentCursor(iCursor);
}
