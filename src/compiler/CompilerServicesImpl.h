#pragma once
// The level compiler's side of the services the world calls.

#include "services/CompilerServices.h"

class CompilerServicesImpl final : public CompilerServices
{
  public:
    bool OctBuildLevel(Octree* pOctree, const char* zPath) override;
    void BuildScreenPrint(const char* zText) override;
};
