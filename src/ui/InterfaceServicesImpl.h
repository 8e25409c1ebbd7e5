#pragma once
// The interface controls' side of the interface the lower subsystems call.

#include "services/NotBuiltServices.h"

// What the interface subsystem does not do yet answers as not built.
class InterfaceServicesImpl final : public NotBuiltInterfaceServices
{
  public:
    void InitRegionTables() override;
    void FreeRegionTables() override;
    void UpdateInterfaceFrame() override;
    bool LabelMeasure(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                      INT32* piLabelWidth, INT32* piLines) override;
    bool LabelRenderText(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                         UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y) override;
    void EnableTableRegion(UINT32 uiRegion, bool fMakeActive) override;
    void DisableTableRegion(UINT32 uiRegion) override;
};
