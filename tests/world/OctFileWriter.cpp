/*
 * Builds the bytes of an .oct level file in memory, so that tests can load a level without shipped
 * data. An OctFile keeps the header and each section as plain arrays; CountSections derives header
 * counts from the array sizes, and Bytes writes header and sections in a fixed order with
 * terminators between groups. Bytes trusts the header, so CountSections must run again after an
 * array changes size. SmallGridOctFile supplies a ready 4 x 4 x 4 level that a test can adjust
 * before writing it.
 */
#include "OctFileWriter.h"

#include <algorithm>

#include "platform/LittleEndian.h"
#include "world/BitArray.h"

namespace worldtest
{
namespace
{
constexpr size_t GD_SECTION_HEADER_SIZE = 104;
constexpr UINT8 GD_SECTION_VERSION = 1;
} // namespace

namespace
{
// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Append16(std::vector<UINT8>& bytes, UINT16 value)
{
    bytes.push_back(static_cast<UINT8>(value));
    bytes.push_back(static_cast<UINT8>(value >> 8));
}

// No length is written before the words; only the header's counts tell how long a section is.
void AppendWords(std::vector<UINT8>& bytes, const std::vector<UINT32>& words)
{
    for (UINT32 word : words)
        AppendLE32(bytes, word);
}

void AppendHalves(std::vector<UINT8>& bytes, const std::vector<UINT16>& halves)
{
    for (UINT16 half : halves)
        Append16(bytes, half);
}

void AppendBytes(std::vector<UINT8>& bytes, const std::vector<UINT8>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}
} // namespace

// The counts of meshes, particles, props and path nodes are not derived here. The caller sets
// them, and Bytes uses them to decide which sections to write.
void OctFile::CountSections()
{
    header.usVersion = OCT_FILE_VERSION;
    header.ulNumNodes = static_cast<UINT32>(nodes.size() / OCT_NODE_WORDS);
    header.ulNumLeaves = static_cast<UINT32>(leaves.size() / OCT_LEAF_WORDS);
    header.ulNumLeafPolys = static_cast<UINT32>(leafPolys.size());
    header.ulNumPolyLookup = static_cast<UINT32>(polyLookup.size());
    header.ulNumRegionList = static_cast<UINT32>(regionList.size());
    header.ulNumGDPolys = static_cast<UINT32>(gdPolys.size());
    header.ulNumTriggers = static_cast<UINT32>(triggers.size());
    header.usNumRegions = static_cast<UINT16>(regions.size());
    // The table holds one record more than the count, so three records mean two submeshes. The
    // test for an empty table keeps 0 - 1 from wrapping round.
    header.ulNumSubMeshes =
        subMeshes.empty() ? 0
                          : static_cast<UINT32>(subMeshes.size() / OCT_SUBMESH_RECORD_WORDS - 1);
    header.usMeshParticlesLen = static_cast<UINT16>(particleLinks.size());
    header.usMeshPropsLen = static_cast<UINT16>(propLinks.size());
    header.ubPropSunBits = propSunBits.empty() ? 0 : 1;
}

std::vector<UINT8> OctFile::Bytes() const
{
    std::vector<UINT8> bytes(OCT_HEADER_SIZE);
    StoreOctFileHeader(bytes.data(), header);
    AppendLE32(bytes, OCT_SECTION_TERMINATOR);
    AppendWords(bytes, nodes);
    AppendWords(bytes, leaves);
    AppendWords(bytes, leafPolys);
    // A grid at or above the limit is left out even if leafGrid is filled.
    if (OctGridCells(header) < OCT_LEAF_GRID_LIMIT)
        AppendWords(bytes, leafGrid);
    AppendWords(bytes, polyLookup);
    AppendHalves(bytes, regionList);
    AppendWords(bytes, gdPolys);
    AppendHalves(bytes, triggers);
    // Entry 0 takes a slot without being a real region, so a list of one writes nothing; a longer
    // list is written whole, entry 0 included.
    if (regions.size() > 1)
        for (const OctRegion& region : regions)
        {
            // An offset rather than a pointer, because resize may move the buffer.
            const size_t uiAt = bytes.size();
            bytes.resize(uiAt + OCT_REGION_RECORD_SIZE);
            WriteOctRegion(bytes.data() + uiAt, region);
        }
    AppendLE32(bytes, OCT_SECTION_TERMINATOR);
    // Alpha bits, particle and prop tables all depend on submeshes: with none, they are skipped
    // even if their own counts are set.
    if (header.ulNumSubMeshes != 0)
    {
        AppendWords(bytes, subMeshes);
        if (header.ulNumMeshes != 0)
            AppendBytes(bytes, alphaBits);
        if (header.ulNumParticles != 0)
        {
            AppendHalves(bytes, particleLookup);
            AppendHalves(bytes, particleLinks);
        }
        if (header.ulNumProps != 0)
        {
            AppendHalves(bytes, propLookup);
            AppendHalves(bytes, propLinks);
        }
    }
    // Written even when the group before it is empty.
    AppendLE32(bytes, OCT_SECTION_TERMINATOR);
    if (header.ulNumPathNodes != 0)
        AppendBytes(bytes, pathNodes);
    if (header.ulNumProps != 0 && header.ubPropSunBits != 0)
        AppendBytes(bytes, propSunBits);
    AppendLE32(bytes, OCT_SECTION_TERMINATOR);
    if (header.ulNumGDPolys != 0)
    {
        // Without a section of its own the file carries an empty collision
        // world: the version and all counts 0.
        std::vector<UINT8> empty(GD_SECTION_HEADER_SIZE, 0);
        empty[0] = GD_SECTION_VERSION;
        AppendBytes(bytes, gameData.empty() ? empty : gameData);
        AppendLE32(bytes, OCT_SECTION_TERMINATOR);
    }
    return bytes;
}

// Goes through BitArray so that the bytes have the format its own save produces. Each index in the
// set must be below ulBits.
std::vector<UINT8> StoredBits(UINT32 ulBits, const std::vector<UINT32>& set)
{
    BitArray bits(ulBits);
    for (UINT32 ulBit : set)
        bits.TestAndSet(ulBit);
    std::vector<UINT8> bytes;
    bits.SaveToBytes(bytes);
    return bytes;
}

// The root is a cube, so the longest axis decides its side: a 4 x 2 x 3 grid of cells of 100 gives
// 400. Grid, cell size and origin must be set first.
void SizeTreeToGrid(OctFileHeader& h)
{
    const UINT32 ulCells = std::max({h.ulGridX, h.ulGridY, h.ulGridZ});
    h.fTreeSize = static_cast<float>(ulCells) * h.fCellSize;
    h.vTreeMax = {h.vOrigin.x + h.fTreeSize, h.vOrigin.y + h.fTreeSize, h.vOrigin.z + h.fTreeSize};
}

OctFile SmallGridOctFile()
{
    constexpr UINT32 GRID = 4;
    OctFile file;
    OctFileHeader& h = file.header;
    h.fTreeSize = GRID * SMALL_GRID_CELL;
    h.fCellSize = SMALL_GRID_CELL;
    h.vOrigin = {0.0f, 0.0f, 0.0f};
    h.vTreeMax = {h.fTreeSize, h.fTreeSize, h.fTreeSize};
    h.vBoundsMin = h.vOrigin;
    h.vBoundsMax = {h.fTreeSize, 250.0f, h.fTreeSize};
    h.vGraphicMin = {1.0f, 2.0f, 3.0f};
    h.vGraphicMax = {4.0f, 5.0f, 6.0f};
    h.ulGridX = h.ulGridY = h.ulGridZ = GRID;
    // Two halvings of the root give 2 * 2 = 4 cells a side.
    h.usDepth = 2;
    h.usRegionIdCount = 3;
    h.ulSeenObjects = 8000;
    h.fFrustumMargin = 1500.0f;
    h.usAutoRegionBits = 1;
    h.fAutoRegionSize = 2 * SMALL_GRID_CELL;

    // Node 0 unused, node 1 the root, nodes 2..9 its octants.
    file.nodes.assign(10 * OCT_NODE_WORDS, 0);
    file.leaves.assign((1 + GRID * GRID * GRID) * OCT_LEAF_WORDS, 0);
    // Each list array starts with a dummy 0, so real lists begin at offset 1 and a leaf slot of 0
    // can mean no list.
    file.leafPolys = {0};
    file.gdPolys = {0};
    file.regionList = {0};
    file.leafGrid.assign(GRID * GRID * GRID, 0);
    for (UINT32 o = 0; o < 8; ++o)
    {
        // Word 0 of a node holds the submesh bits and words 1 to 8 its children.
        file.nodes[1 * OCT_NODE_WORDS + 1 + o] = 2 + o;
        file.nodes[(2 + o) * OCT_NODE_WORDS] = (o + 1) << OCT_NODE_SUBMESH_SHIFT;
    }
    for (UINT32 x = 0; x < GRID; ++x)
        for (UINT32 y = 0; y < GRID; ++y)
            for (UINT32 z = 0; z < GRID; ++z)
            {
                const UINT32 ulLeaf = SmallGridLeaf(x, y, z);
                const UINT32 ulCell = x * 16 + y * 4 + z;
                // The high bit of each coordinate picks the octant, the low bit the child in it.
                // Cell (1, 2, 3) goes to node 2 + 0 + 2 + 1 = 5, word 1 + 4 + 0 + 1 = 6.
                const UINT32 ulTop = 2 + 4 * (x >> 1) + 2 * (y >> 1) + (z >> 1);
                file.nodes[ulTop * OCT_NODE_WORDS + 1 + 4 * (x & 1) + 2 * (y & 1) + (z & 1)] =
                    ulLeaf;
                // The same leaf as in the tree, so both ways of finding a cell agree.
                file.leafGrid[ulCell] = ulLeaf;
                UINT32* pLeaf = &file.leaves[ulLeaf * OCT_LEAF_WORDS];
                // The offset has to be taken before the insert, while size() is still where this
                // leaf's list will start. The list is its length, 3, then the polygon numbers.
                pLeaf[OCT_LEAF_SLOT_GAME_DATA] = static_cast<UINT32>(file.gdPolys.size());
                file.gdPolys.insert(file.gdPolys.end(), {3, ulCell, 1000 + ulCell, SHARED_POLYGON});
                pLeaf[OCT_LEAF_SLOT_POLYGONS] = static_cast<UINT32>(file.leafPolys.size());
                file.leafPolys.insert(file.leafPolys.end(), {1, ulCell + 1});
                // Only the two opposite corner cells have regions: 1 in cell (0, 0, 0) and 2 in
                // cell (3, 3, 3), each list ended by 0.
                if (ulCell == 0 || ulCell == 63)
                {
                    pLeaf[OCT_LEAF_SLOT_REGIONS] = static_cast<UINT32>(file.regionList.size());
                    file.regionList.insert(file.regionList.end(),
                                           {static_cast<UINT16>(ulCell == 0 ? 1 : 2), 0});
                }
            }
    // One entry for each polygon number 1 to 64 used in leafPolys, plus the unused 0. Polygon 5
    // gives (2 << 16) | 5.
    for (UINT32 p = 0; p <= GRID * GRID * GRID; ++p)
        file.polyLookup.push_back(p == 0 ? 0 : ((p % 3) << 16) | p);

    file.regions.assign(3, OctRegion{});
    for (UINT32 r = 1; r < 3; ++r)
    {
        OctRegion& region = file.regions[r];
        region.ulSubMesh = r;
        region.vReference = {50.0f * r, 10.0f, 50.0f * r};
        // Bit 0 of k selects x, bit 1 z and bit 2 height, so corner 7 of region 2 is (200, 100,
        // 200).
        for (UINT32 k = 0; k < OCT_REGION_CORNERS; ++k)
            region.avCorners[k] = {(k & 1) ? 100.0f * r : 0.0f, (k & 4) ? 100.0f : 0.0f,
                                   (k & 2) ? 100.0f * r : 0.0f};
        // Needs all corners of the region in place.
        RegionPlanesFromCorners(region.avCorners, region.aPlanes);
    }
    // Last, once every array has its final size.
    file.CountSections();
    return file;
}
} // namespace worldtest
