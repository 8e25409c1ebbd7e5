#pragma once
// The front-end screens' side of the interface the lower subsystems call.
// What the screens do not do yet answers as not built.

#include "services/NotBuiltServices.h"

class FrontEndServicesImpl final : public NotBuiltFrontEndServices
{
  public:
    // The party camera's explored-cell test (AutomapServices.cpp).
    bool AutomapWantsUpdate(const Vector3& position) override;
    bool ReadAutomapNodes(FileHandle hFile) override;
};
