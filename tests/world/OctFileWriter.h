#pragma once
// Writes level octree files for the tests, section by section in the order
// of world/OctFileLayout.h. The header's counts are taken from the sections
// given unless a test sets them itself afterwards (to damage a file).

#include <vector>

#include "platform/Types.h"
#include "world/OctFileLayout.h"
#include "world/OctNode.h"

namespace worldtest
{
struct OctFile
{
    OctFileHeader header{};
    std::vector<UINT32> nodes;  // OCT_NODE_WORDS per node, node 0 first
    std::vector<UINT32> leaves; // OCT_LEAF_WORDS per leaf, leaf 0 first
    std::vector<UINT32> leafPolys;
    std::vector<UINT32> leafGrid; // written when the grid has < 250000 cells
    std::vector<UINT32> polyLookup;
    std::vector<UINT16> regionList;
    std::vector<UINT32> gdPolys;
    std::vector<UINT16> triggers;
    std::vector<OctRegion> regions; // region 0 first
    std::vector<UINT32> subMeshes;  // 4 words per record, record 0 first
    std::vector<UINT8> alphaBits;   // a stored bit array
    std::vector<UINT16> particleLookup, particleLinks;
    std::vector<UINT16> propLookup, propLinks;
    std::vector<UINT8> pathNodes;   // the section's bytes
    std::vector<UINT8> propSunBits; // a stored bit array
    // The section's bytes, without its terminator; empty: an empty world.
    std::vector<UINT8> gameData;

    // Sets the header's counts from the sections.
    void CountSections();
    // The file's bytes, with the header as it stands.
    std::vector<UINT8> Bytes() const;
};

// A 4 x 4 x 4 grid of 100-unit cells at (0, 0, 0), depth 2, one leaf per
// cell (cell (x, y, z) has leaf 1 + 16x + 4y + z). Each leaf's game-data
// list holds the cell's number, 1000 + the cell's number and polygon 7777,
// which every cell shares; cells (0, 0, 0) and (3, 3, 3) have region lists.
OctFile SmallGridOctFile();

// Grows the root cube to hold the header's cell grid, as a compiled tree
// whose grid is that large would be.
void SizeTreeToGrid(OctFileHeader& h);

// The stored form of a bit array of that many bits with these bits set.
std::vector<UINT8> StoredBits(UINT32 ulBits, const std::vector<UINT32>& set);

inline constexpr float SMALL_GRID_CELL = 100.0f;
inline constexpr UINT32 SHARED_POLYGON = 7777;
inline UINT32 SmallGridLeaf(UINT32 x, UINT32 y, UINT32 z)
{
    return 1 + 16 * x + 4 * y + z;
}
} // namespace worldtest
