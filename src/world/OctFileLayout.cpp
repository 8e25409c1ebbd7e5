/*
 * Converts the fixed-size header of an oct file between its raw bytes and an OctFileHeader. Both
 * functions work field by field through the offsets in OctHeader, so the order and padding of the
 * struct's members have no effect on the file's layout. They mirror each other: a field added,
 * moved or resized in one needs the same change in the other, or a header that is stored and
 * parsed again comes back different. Neither checks a value or reports failure, so judging the
 * version and the counts is left to the caller.
 */
#include "world/OctFileLayout.h"

#include <cstring>

#include "platform/LittleEndian.h"

// Expects p to point at the start of a complete header, since each offset is counted from there
// and no length is passed in. Every value is copied out, so h keeps no pointer into the buffer.
void ParseOctFileHeader(const UINT8* p, OctFileHeader& h)
{
    using namespace OctHeader;
    h.usVersion = GetLE16(p + VERSION);
    h.fTreeSize = GetLEFloat(p + TREE_SIZE);
    h.ulTreeSetting = GetLE32(p + TREE_SETTING);
    h.fCellSize = GetLEFloat(p + CELL_SIZE);
    h.vOrigin = ReadStoredVector3(p + TREE_MIN);
    h.vTreeMax = ReadStoredVector3(p + TREE_MAX);
    h.vBoundsMin = ReadStoredVector3(p + BOUNDS_MIN);
    h.vBoundsMax = ReadStoredVector3(p + BOUNDS_MAX);
    h.vGraphicMin = ReadStoredVector3(p + GRAPHIC_MIN);
    h.vGraphicMax = ReadStoredVector3(p + GRAPHIC_MAX);
    // The three grid values lie one after another as 32-bit words, hence the steps of 4 and 8 from
    // a single offset.
    h.ulGridX = GetLE32(p + GRID);
    h.ulGridY = GetLE32(p + GRID + 4);
    h.ulGridZ = GetLE32(p + GRID + 8);
    h.usDepth = GetLE16(p + DEPTH);
    h.usRegionIdCount = GetLE16(p + REGION_ID_COUNT);
    h.ulNumSubMeshes = GetLE32(p + SUBMESH_COUNT);
    h.ulNumNodes = GetLE32(p + NODE_COUNT);
    h.ulNumLeaves = GetLE32(p + LEAF_COUNT);
    h.ulNumPolyLookup = GetLE32(p + POLY_LOOKUP_COUNT);
    h.ulNumVertices = GetLE32(p + VERTEX_COUNT);
    h.ulSeenObjects = GetLE32(p + SEEN_OBJECTS);
    h.ulNumPathNodes = GetLE32(p + PATH_NODE_COUNT);
    h.ulNumLeafPolys = GetLE32(p + LEAF_POLY_COUNT);
    h.ulNumGDPolys = GetLE32(p + GD_POLY_COUNT);
    h.ulNumTriggers = GetLE32(p + TRIGGER_COUNT);
    h.ulNumRegionList = GetLE32(p + REGION_LIST_COUNT);
    h.usNumRegions = GetLE16(p + REGION_COUNT);
    h.usAutoRegionBits = GetLE16(p + AUTO_REGION_BITS);
    h.ulNumNormalMeshes = GetLE32(p + NORMAL_MESHES);
    h.ulNumMeshes = GetLE32(p + MESH_COUNT);
    h.ulNumNormalAndSubtractive = GetLE32(p + NORMAL_AND_SUBTRACTIVE);
    h.fAutoRegionSize = GetLEFloat(p + AUTO_REGION_SIZE);
    h.fNodeSpacing = GetLEFloat(p + NODE_SPACING);
    h.ulEdgeNodes = GetLE32(p + EDGE_NODES);
    h.fHeadRoom = GetLEFloat(p + HEAD_ROOM);
    // The whole byte is kept, not reduced to 0 or 1: a stored 3 arrives as 3.
    h.ubPropSunBits = p[PROP_SUN_FLAG];
    h.fFrustumMargin = GetLEFloat(p + FRUSTUM_MARGIN);
    h.ulNumProps = GetLE32(p + PROP_COUNT);
    h.ulNumParticles = GetLE32(p + PARTICLE_COUNT);
    h.usMeshParticlesLen = GetLE16(p + MESH_PARTICLE_LINKS);
    h.usMeshPropsLen = GetLE16(p + MESH_PROP_LINKS);
}

// The buffer at p must have room for OCT_HEADER_SIZE bytes, all of which are overwritten.
void StoreOctFileHeader(UINT8* p, const OctFileHeader& h)
{
    using namespace OctHeader;
    // Has to come before the writes, which it would otherwise erase. It gives any byte that no
    // field covers a defined zero, so equal headers produce equal bytes.
    std::memset(p, 0, OCT_HEADER_SIZE);
    PutLE16(p + VERSION, h.usVersion);
    PutLEFloat(p + TREE_SIZE, h.fTreeSize);
    PutLE32(p + TREE_SETTING, h.ulTreeSetting);
    PutLEFloat(p + CELL_SIZE, h.fCellSize);
    WriteStoredVector3(p + TREE_MIN, h.vOrigin);
    WriteStoredVector3(p + TREE_MAX, h.vTreeMax);
    WriteStoredVector3(p + BOUNDS_MIN, h.vBoundsMin);
    WriteStoredVector3(p + BOUNDS_MAX, h.vBoundsMax);
    WriteStoredVector3(p + GRAPHIC_MIN, h.vGraphicMin);
    WriteStoredVector3(p + GRAPHIC_MAX, h.vGraphicMax);
    PutLE32(p + GRID, h.ulGridX);
    PutLE32(p + GRID + 4, h.ulGridY);
    PutLE32(p + GRID + 8, h.ulGridZ);
    PutLE16(p + DEPTH, h.usDepth);
    PutLE16(p + REGION_ID_COUNT, h.usRegionIdCount);
    PutLE32(p + SUBMESH_COUNT, h.ulNumSubMeshes);
    PutLE32(p + NODE_COUNT, h.ulNumNodes);
    PutLE32(p + LEAF_COUNT, h.ulNumLeaves);
    PutLE32(p + POLY_LOOKUP_COUNT, h.ulNumPolyLookup);
    PutLE32(p + VERTEX_COUNT, h.ulNumVertices);
    PutLE32(p + SEEN_OBJECTS, h.ulSeenObjects);
    PutLE32(p + PATH_NODE_COUNT, h.ulNumPathNodes);
    PutLE32(p + LEAF_POLY_COUNT, h.ulNumLeafPolys);
    PutLE32(p + GD_POLY_COUNT, h.ulNumGDPolys);
    PutLE32(p + TRIGGER_COUNT, h.ulNumTriggers);
    PutLE32(p + REGION_LIST_COUNT, h.ulNumRegionList);
    PutLE16(p + REGION_COUNT, h.usNumRegions);
    PutLE16(p + AUTO_REGION_BITS, h.usAutoRegionBits);
    PutLE32(p + NORMAL_MESHES, h.ulNumNormalMeshes);
    PutLE32(p + MESH_COUNT, h.ulNumMeshes);
    PutLE32(p + NORMAL_AND_SUBTRACTIVE, h.ulNumNormalAndSubtractive);
    PutLEFloat(p + AUTO_REGION_SIZE, h.fAutoRegionSize);
    PutLEFloat(p + NODE_SPACING, h.fNodeSpacing);
    PutLE32(p + EDGE_NODES, h.ulEdgeNodes);
    PutLEFloat(p + HEAD_ROOM, h.fHeadRoom);
    p[PROP_SUN_FLAG] = h.ubPropSunBits;
    PutLEFloat(p + FRUSTUM_MARGIN, h.fFrustumMargin);
    PutLE32(p + PROP_COUNT, h.ulNumProps);
    PutLE32(p + PARTICLE_COUNT, h.ulNumParticles);
    PutLE16(p + MESH_PARTICLE_LINKS, h.usMeshParticlesLen);
    PutLE16(p + MESH_PROP_LINKS, h.usMeshPropsLen);
}
