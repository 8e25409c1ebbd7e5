#pragma once
// The level octree file (.oct, version 34): the one description that the
// level compiler's writer and the world's reader share. Little-endian, each
// field directly after the one before it:
//
//   245-byte header, u32 0xFFFFFFFF,
//   nodes (node count x 9 u32), leaves (leaf count x 10 u32),
//   leaf polygon lists (u32 entries: at each offset a count, then numbers),
//   leaf grid (X*Y*Z u32, cell (x, y, z) at x*Y*Z + y*Z + z; only when
//     X*Y*Z < 250000), polygon lookup (u32: sub-mesh model << 16 | polygon),
//   region list (u16 entries, each list ended by 0; when its count is not 0),
//   game-data polygon lists (u32 entries; when their count is not 0),
//   trigger list (u16 entries; when its count is not 0, which a writer never
//     makes: it stores the count 0),
//   region array (region count x 232 bytes; when the count is above 1),
//   u32 0xFFFFFFFF,
//   when the sub-mesh count is not 0: sub-mesh records ((count + 1) x 16
//     bytes: flags, model index, next mesh of its region chain, face count),
//     then the alpha bit array when the mesh count is not 0, the mesh
//     particle lookup ((mesh count + 1) x u16) and links when there are
//     particles, the mesh prop lookup and links when there are props,
//   u32 0xFFFFFFFF,
//   path nodes (when the path-node count is not 0),
//   prop sun bit array (when there are props and the flag byte is not 0),
//   u32 0xFFFFFFFF,
//   processed game data and u32 0xFFFFFFFF (read when the game-data polygon
//     list count is not 0; a writer with game data always has such lists,
//     and a reader that finds the count 0 stops before the section).
//
// Where the two sides once described a field apart, this is the rule:
// - offset 6 is the compiler's leaf-test size (a float); the reader keeps
//   its 32 bits as the tree setting and uses nothing of it;
// - offset 122 is the game-data polygon count; the reader sizes its
//   de-duplication set from it (at least 5000), since collision polygon
//   numbers are among the ids that queries collect;
// - offset 162 counts the sub-meshes without alpha or with subtractive
//   alpha (the opaque and the subtractive ones together);
// - offset 185 is the compiler's region radius (at most 4000), which the
//   visibility pass uses as its frustum margin;
// - node word 0 carries the sub-mesh record number of the node's auto
//   region in its upper 16 bits; the lower 16 bits are the compiler's and
//   are not read at run time;
// - the sub-mesh record's third field (next mesh of the region's chain) is
//   a record number, 0 for none;
// - the leaf grid's cell (x, y, z) is the cube of the cell size at the root
//   cube's minimum corner (offset 14) plus (x, y, z) cells.

#include "platform/Types.h"

inline constexpr UINT16 OCT_FILE_VERSION = 34;
inline constexpr UINT32 OCT_HEADER_SIZE = 245;
inline constexpr UINT32 OCT_SECTION_TERMINATOR = 0xFFFFFFFF;
inline constexpr UINT64 OCT_LEAF_GRID_LIMIT = 250000;
inline constexpr UINT32 OCT_NODE_SIZE = 36;
inline constexpr UINT32 OCT_LEAF_SIZE = 40;
inline constexpr UINT32 OCT_SUBMESH_RECORD_SIZE = 16;
inline constexpr UINT32 OCT_SUBMESH_RECORD_WORDS = 4;
// The largest face count of a sub-mesh plus 1 stays below this.
inline constexpr UINT32 OCT_SUBMESH_FACE_LIMIT = 10000;
// The de-duplication set of the queries holds at least this many ids.
inline constexpr UINT32 OCT_MIN_SEEN_OBJECTS = 5000;

// Sub-mesh record flags.
inline constexpr UINT32 OCT_SUBMESH_SHOWN = 0x08;
inline constexpr UINT32 OCT_SUBMESH_CLEARED_WITH_SHOWN = 0x10;
inline constexpr UINT32 OCT_SUBMESH_SHOWN_SINCE_RESET = 0x20;

// Header fields by byte offset.
namespace OctHeader
{
inline constexpr UINT32 VERSION = 0;                  // u16
inline constexpr UINT32 TREE_SIZE = 2;                // f32 edge of the root cube
inline constexpr UINT32 TREE_SETTING = 6;             // 32 bits, see above
inline constexpr UINT32 CELL_SIZE = 10;               // f32
inline constexpr UINT32 TREE_MIN = 14;                // 3 x f32 root cube minimum (grid origin)
inline constexpr UINT32 TREE_MAX = 26;                // 3 x f32
inline constexpr UINT32 BOUNDS_MIN = 38;              // 3 x f32 level bounds
inline constexpr UINT32 BOUNDS_MAX = 50;              // 3 x f32 (its y is the top height)
inline constexpr UINT32 GRAPHIC_MIN = 62;             // 3 x f32
inline constexpr UINT32 GRAPHIC_MAX = 74;             // 3 x f32
inline constexpr UINT32 GRID = 86;                    // 3 x u32 cells along x, y, z
inline constexpr UINT32 DEPTH = 98;                   // u16
inline constexpr UINT32 REGION_ID_COUNT = 100;        // u16
inline constexpr UINT32 SUBMESH_COUNT = 102;          // u32
inline constexpr UINT32 NODE_COUNT = 106;             // u32
inline constexpr UINT32 LEAF_COUNT = 110;             // u32
inline constexpr UINT32 POLY_LOOKUP_COUNT = 114;      // u32
inline constexpr UINT32 VERTEX_COUNT = 118;           // u32, kept, not used
inline constexpr UINT32 SEEN_OBJECTS = 122;           // u32 game-data polygon count
inline constexpr UINT32 PATH_NODE_COUNT = 126;        // u32
inline constexpr UINT32 LEAF_POLY_COUNT = 130;        // u32
inline constexpr UINT32 GD_POLY_COUNT = 134;          // u32
inline constexpr UINT32 TRIGGER_COUNT = 138;          // u32
inline constexpr UINT32 UNREAD_142 = 142;             // u32
inline constexpr UINT32 REGION_LIST_COUNT = 146;      // u32
inline constexpr UINT32 REGION_COUNT = 150;           // u16 (region 0 carries no region)
inline constexpr UINT32 AUTO_REGION_BITS = 152;       // u16
inline constexpr UINT32 NORMAL_MESHES = 154;          // u32
inline constexpr UINT32 MESH_COUNT = 158;             // u32
inline constexpr UINT32 NORMAL_AND_SUBTRACTIVE = 162; // u32
inline constexpr UINT32 AUTO_REGION_SIZE = 166;       // f32
inline constexpr UINT32 NODE_SPACING = 172;           // f32 path-node spacing
inline constexpr UINT32 EDGE_NODES = 176;             // u32, not read
inline constexpr UINT32 HEAD_ROOM = 180;              // f32
inline constexpr UINT32 PROP_SUN_FLAG = 184;          // u8
inline constexpr UINT32 FRUSTUM_MARGIN = 185;         // f32 (the region radius)
inline constexpr UINT32 PROP_COUNT = 189;             // u32
inline constexpr UINT32 PARTICLE_COUNT = 193;         // u32
inline constexpr UINT32 MESH_PARTICLE_LINKS = 197;    // u16
inline constexpr UINT32 MESH_PROP_LINKS = 199;        // u16
} // namespace OctHeader

#include "world/Vector3.h"

// The header's fields as both sides hold them.
struct OctFileHeader
{
    UINT16 usVersion;
    float fTreeSize;
    UINT32 ulTreeSetting;
    float fCellSize;
    Vector3 vOrigin, vTreeMax;
    Vector3 vBoundsMin, vBoundsMax;
    Vector3 vGraphicMin, vGraphicMax;
    UINT32 ulGridX, ulGridY, ulGridZ;
    UINT16 usDepth;
    UINT16 usRegionIdCount;
    UINT32 ulNumSubMeshes;
    UINT32 ulNumNodes;
    UINT32 ulNumLeaves;
    UINT32 ulNumPolyLookup;
    UINT32 ulNumVertices;
    UINT32 ulSeenObjects;
    UINT32 ulNumPathNodes;
    UINT32 ulNumLeafPolys;
    UINT32 ulNumGDPolys;
    UINT32 ulNumTriggers;
    UINT32 ulNumRegionList;
    UINT16 usNumRegions;
    UINT16 usAutoRegionBits;
    UINT32 ulNumNormalMeshes;
    UINT32 ulNumMeshes;
    UINT32 ulNumNormalAndSubtractive;
    float fAutoRegionSize;
    float fNodeSpacing;
    UINT32 ulEdgeNodes;
    float fHeadRoom;
    UINT8 ubPropSunBits;
    float fFrustumMargin;
    UINT32 ulNumProps;
    UINT32 ulNumParticles;
    UINT16 usMeshParticlesLen;
    UINT16 usMeshPropsLen;
};

void ParseOctFileHeader(const UINT8* pBytes, OctFileHeader& header);
// Writes every field; the bytes the header leaves unused become 0.
void StoreOctFileHeader(UINT8* pBytes, const OctFileHeader& header);
// The cells of the leaf grid, computed without overflow.
inline UINT64 OctGridCells(const OctFileHeader& header)
{
    return UINT64(header.ulGridX) * header.ulGridY * header.ulGridZ;
}
