#pragma once
// What the world asks of the level compiler.

#include "platform/Types.h"

class Octree;

class CompilerServices
{
  public:
    virtual ~CompilerServices() = default;

    // Builds the level whose octree file is the path; true when the new
    // octree and processed level files are in place.
    virtual bool OctBuildLevel(Octree* pOctree, const char* zPath) = 0;
    // One status text at the foot of the screen; null releases the lines.
    virtual void BuildScreenPrint(const char* zText) = 0;
};
