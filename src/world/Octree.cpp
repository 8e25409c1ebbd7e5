#include "world/Octree.h"

bool gfNoOctree = false;

void SetNoOctree()
{
    gfNoOctree = true;
}
