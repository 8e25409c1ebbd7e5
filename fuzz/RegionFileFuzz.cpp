// Fuzzes the region file parser; every region it reads is tested against
// points and cubes and stored as an octree-file region record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/OctBuildPreTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<PreRegion> regions;
    if (ParseRegionFile(data, size, &regions) != RegionFileResult::Read)
        return 0;
    UINT8 record[OCT_REGION_RECORD_SIZE];
    for (const PreRegion& region : regions)
    {
        (void)region.Contains(region.vCentre);
        (void)region.MeetsCube({-500.0f, -500.0f, -500.0f}, 1000.0f);
        WriteOctRegion(record, region.Stored());
    }
    return 0;
}
