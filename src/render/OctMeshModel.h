#pragma once
// The sub-mesh record: one mesh of a level region with its vertices, texture
// coordinates, polygons, materials, normals, static lighting and sunlight
// intensities. The level compiler fills one per sub-mesh and writes it into
// the processed level; the level reader reads each back into a mesh model.
//
// Stored form (little-endian, one record after another):
//   u32 kind word (kind in bits 0-7, sunlight count from bit 8)
//   s32 vertex count, map count, polygon count, previous, next, material
//   vertex locations (3 floats x vertices), UV map (2 floats x map count),
//   vertex materials (s32 x vertices, only when material < 0),
//   polygon UV indexes (3 s32), polygon vertexes (3 s32),
//   polygon textures (s32), vertex normals (3 floats), vertex lights
//   (3 floats), polygon planes (4 floats), the first sunlight array
//   (float x vertices, only when the sunlight count is nonzero),
//   u32 0xFFFFFFFF.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "sr/srMath.h"

class srMaterial;
class srMeshModel;
class srTexture;

inline constexpr UINT32 OCT_MESH_TERMINATOR = 0xFFFFFFFF;
// The reader takes the sunlight flag from bits 8-15 of the kind word, so a
// record holds at most this many sunlight arrays.
inline constexpr INT32 OCT_MESH_MAX_SUNLIGHTS = 255;
inline constexpr UINT32 OCT_MESH_KIND_MASK = 0xFF;
inline constexpr UINT32 OCT_MESH_SUNLIGHT_SHIFT = 8;

// Sub-mesh kinds.
inline constexpr INT32 OCT_MESH_OPAQUE = 0;
inline constexpr INT32 OCT_MESH_SUBTRACTIVE = 1;
inline constexpr INT32 OCT_MESH_ADDITIVE = 2;
inline constexpr INT32 OCT_MESH_UNTEXTURED = 3;

// A material whose shader word has this bit set and the next one clear
// draws with alpha.
inline constexpr UINT32 OCT_MESH_ALPHA_SHADER_BIT = 1u << 14;
inline constexpr UINT32 OCT_MESH_ALPHA_EXCLUDE_BIT = 1u << 13;

// The level's arrays that the stored material and texture numbers address.
struct OctMeshLevelArrays
{
    srMaterial* const* ppMaterials = nullptr;
    const UINT32* puiShaders = nullptr; // one shader word per material
    INT32 iMaterialCount = 0;
    srTexture* const* ppTextures = nullptr;
    INT32 iTextureCount = 0;
    INT32 iModelsReadSoFar = 0; // the previous index must name one of them
};

// What the reader hands back besides the mesh model: what the level's mesh
// object keeps of a sub-mesh.
struct OctMeshReadResult
{
    srMeshModel* pModel = nullptr;
    INT32 iKind = 0;
    INT32 iPrevious = -1; // chain the model after this one when 0 or more
    INT32 iNext = -1;
    bool fAlpha = false;  // drawn with the alpha meshes
    UINT32 uiShader = 0;  // the shader word of its material
    std::vector<float> intensities; // one sunlight intensity per vertex
};

struct OctMeshModel
{
    INT16 sSunlightCount;
    INT32 iPrevious;
    INT32 iNext;
    INT32 iMaterial; // -1: every vertex has its own
    INT32 iMapCount;
    srVertLoc* m_psrVertLoc;         // library heap
    srMap* m_psrMap;                 // library heap
    INT32* m_plVertMats;             // C heap
    srPolyVertex* m_psrPolyVertex;   // library heap
    srPolyUVIndex* m_psrPolyUVIndex; // library heap
    INT32* m_plPolyTextures;         // C heap
    srVertLoc* m_pVertNorms;         // library heap
    srVector3T<float>* m_pVertLights; // library heap
    srPolyEqtns* m_psrPolyEqtns;     // library heap
    float** m_ppflSunLights;         // C heap: sSunlightCount arrays of C-heap floats
    INT32 iKind;
    INT32 iVertexCount;
    INT32 iPolygonCount;

    // Every field 0.
    static void Clear(OctMeshModel* pRecord);
    // Frees every array still held, each with the heap it came from, and
    // clears its pointer; freeing a cleared record does nothing.
    static void FreeArrays(OctMeshModel* pRecord);

    // Writes the record, freeing each array once written. True when the
    // last writes succeeded; a failed write is a broken invariant.
    bool Write(FileHandle hFile);

    // Reads one stored record into a new mesh model (null only when a
    // failure handler returns). The record's pointers borrow the model's
    // arrays while reading and are cleared when it is done. Every failure
    // ends the program through FatalError with its text.
    static bool Read(FileHandle hFile, const OctMeshLevelArrays& level, OctMeshModel* pRecord,
                     OctMeshReadResult* pResult);
};
