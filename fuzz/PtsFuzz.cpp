// A level's sample points (.pts) read into an empty octree as the octree's load reads
// them; nothing is written back.

#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "world/Octree.h"

namespace
{
constexpr const char* LEVEL_PATH = "fuzzlevel.oct";
constexpr const char* FILE_PATH = "fuzzlevel.pts";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(FILE_PATH, pData, uiSize);
    {
        auto pOctree = std::make_unique<Octree>(nullptr, nullptr);
        pOctree->ReadSamplePoints(LEVEL_PATH);
        pOctree->fPointsChanged = false;
    }
    gpOctree = nullptr;
    return 0;
}
