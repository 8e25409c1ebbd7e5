#pragma once
// The spatial index of one loaded level, read from the level's octree file.

#include "platform/Types.h"

// Set by "/NOOCT": no level gets an octree.
extern bool gfNoOctree;

void SetNoOctree();
