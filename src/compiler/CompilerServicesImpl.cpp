/*
 * Forwards to the free functions; without the leading :: each method would call itself endlessly.
 */
#include "compiler/CompilerServicesImpl.h"

#include "compiler/OctBuild.h"

bool CompilerServicesImpl::OctBuildLevel(Octree* pOctree, const char* zPath)
{
    return ::OctBuildLevel(pOctree, zPath);
}

void CompilerServicesImpl::BuildScreenPrint(const char* zText)
{
    ::BuildScreenPrint(zText);
}
