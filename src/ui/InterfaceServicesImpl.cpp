#include "ui/InterfaceServicesImpl.h"

#include "ui/ButtonSound.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"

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

void InterfaceServicesImpl::InitRegionTables()
{
    InitRegionManager();
    ResetButtonSounds();
}

void InterfaceServicesImpl::FreeRegionTables()
{
    ShutdownRegionManager();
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
