#pragma once
// The front-end screens' side of the interface the lower subsystems call.
// What the screens do not do yet answers as not built.

#include "services/NotBuiltServices.h"

class FrontEndServicesImpl final : public NotBuiltFrontEndServices
{
  public:
    bool ReadAutomapNodes(FileHandle hFile) override;
};
