#pragma once
// The mesh reader: one mesh record of an open game file becomes a chain of
// engine meshes (one sub-mesh per shader word) with an instance node on top.
//
// The record, little-endian, no gaps:
//   u32 version (1 to 4), u32 vertex count, u32 face count (both at least 1)
//   u8 flags (version 3+): 1 animated, 2 frames compressed, 4 faces compressed
//   40-byte transform (version 2+): position, angle, axis, three unused floats
//   s8 marker count, count x (u16 marker id, u16 vertex) (version 4+)
//   animated: u8 frame kind, s16 frame count, f32 units per metre (kind 2),
//             frame count x vertex count x 3 x s16
//   static:   vertex count x 3 x f32 (metres)
//   face count x 41-byte faces (33 bytes with u16 indexes when compressed)
//   the material block: s16 count, then records of 282 bytes, or 298 when
//   the first record's version is 4 or more
// Positions are metres; the game works in 1/500 metre.

#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "render/materials.h"

class dvMaterial;
class dvMeshModel;
class dvModelInstance;
class srTexture;

inline constexpr float MESH_UNITS_PER_METRE = 500.0f;
inline constexpr float MESH_DEFAULT_FRAME_UNITS = 1000.0f;
inline constexpr UINT32 MESH_VERSION_MIN = 1;
inline constexpr UINT32 MESH_VERSION_MAX = 4;
inline constexpr UINT8 MESH_FLAG_ANIMATED = 0x1;
inline constexpr UINT8 MESH_FLAG_FRAMES_COMPRESSED = 0x2;
inline constexpr UINT8 MESH_FLAG_FACES_COMPRESSED = 0x4;
inline constexpr UINT32 MESH_TRANSFORM_SIZE = 40;
inline constexpr UINT8 MESH_FRAME_KIND_SCALED = 2;
inline constexpr UINT32 MESH_FACE_SIZE = 41;
inline constexpr UINT32 MESH_FACE_COMPRESSED_SIZE = 33;
inline constexpr UINT8 MESH_FACE_DOUBLE_SIDED = 0x4;
inline constexpr INT32 MESH_MAX_SUB_MESHES = 8;
inline constexpr UINT16 MESH_MARKER_NOT_FOUND = 0xFFFF;

// The context of one reader call; owned by the caller.
struct MeshReadInfo
{
    void* pWorld = nullptr; // the target world; must be set
    FileHandle hFile = 0;   // positioned at the record
    std::string strBitmapDir;
    std::string strFileName; // for messages
};

// A face in its 41-byte form.
struct MeshFace
{
    UINT32 auiVertex[3];
    float aflUV[6]; // u, v of corners 0, 1, 2
    UINT32 uiMaterial;
    UINT8 ubFlags;
};

// The markers of a record: parallel vertex indexes and ids.
struct MeshMarkers
{
    std::vector<UINT16> vertices;
    std::vector<UINT16> ids;
};

// The sub-meshes of a face list and, per sub-mesh, the file vertex of each
// of its vertices.
struct SubMeshResult
{
    dvMeshModel* pHead = nullptr;
    std::vector<std::vector<INT32>> fileIndexes;
};

bool ReadMeshObject(MeshReadInfo* pInfo, dvModelInstance** ppNode, const char* zMeshName);
bool ReadDVMeshFromFile(MeshReadInfo* pInfo, dvModelInstance** ppNode, const char* zMeshName);
// Moves past one record: 2 animated, 1 static, 0 when the header cannot be
// read or is invalid.
UINT8 SkipReadMaterials(MeshReadInfo* pInfo);
// Reads a material block; the arrays are the cache's own. 0 when the count
// is below 1 or the block is cut short.
INT32 BuildMaterialList(MeshReadInfo* pInfo, dvMaterial*** pppMaterials, srTexture*** pppTextures,
                        UINT32** ppuiShaders);
void FreeMeshReadBuffers();
void ReleaseKeptTextures();
// The developer switch over the kept textures at a level change (on at
// start): while it is off, a level that loads or unloads keeps them.
void SetUnloadMaterials(bool fOn);
bool UnloadMaterialsOn();
// The release of a level change: ReleaseKeptTextures while the switch is on.
void ReleaseLevelTextures();
// Every texture of the list that nothing references gets one reference from
// the kept-texture list.
void KeepUnreferencedMeshTextures(INT32 iCount, srTexture* const* ppTextures);
bool IsCachedMeshTexture(const srTexture* pTexture);
bool IsCachedMeshMaterial(const dvMaterial* pMaterial);
size_t GetKeptTextureCount();

// Splits faces by shader word into a chain of sub-meshes; an empty result
// (with a debug line) for faces that name a vertex or material that does
// not exist, or for more than eight shader words.
SubMeshResult BuildSubMeshes(const std::vector<MeshFace>& faces, INT32 iVertices, INT32 iMaterials,
                             dvMaterial* const* ppMaterials, srTexture* const* ppTextures,
                             const UINT32* puiShaders, const MeshMarkers& markers);

// Zeroes the name and every byte behind each texture name's terminator.
void NormaliseMaterialRecord(MaterialRecord& record);
