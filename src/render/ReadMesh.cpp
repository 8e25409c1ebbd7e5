/*
 * Turns a mesh record in an open file into a chain of sub-mesh models with an instance, or skips
 * the record when a shareable model of that name already exists. A record holds a header, vertex
 * data, faces and a material block, in that order, and the stages share one file position, so each
 * must consume exactly its own part. Counts and scales are checked before the large buffers are
 * allocated. The latest material list stays in a module cache that the next mesh reuses if its
 * records match; destroy hooks empty it when one of its objects dies.
 */
#include "render/ReadMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "render/ModelInstances.h"
#include "render/UpdateMesh.h"
#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "render/dvTextureFile.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 HEADER_SIZE = 12;
constexpr UINT32 FRAME_VERTEX_SIZE = 6;
constexpr UINT32 STATIC_VERTEX_SIZE = 12;
// The extra tail of a newer material record; older records end before it.
constexpr UINT32 RANDOM_VALUES_SIZE = MATERIAL_RECORD_SIZE - MATERIAL_RECORD_OLD_SIZE;
constexpr float ROTATION_PI = 3.1415926f;
constexpr float MIN_FRAME_SCALE = 1e-6f;
constexpr float MAX_FRAME_SCALE = 1e6f;
// Compressed positions and normals of every frame of every sub-mesh: a
// record may not ask for more, whatever its counts.
constexpr UINT64 MAX_FRAME_STORAGE = 256ull << 20;
// Three INT16 position values take 6 of these bytes, and the normal takes the other 3.
constexpr UINT64 FRAME_BYTES_PER_VERTEX = 9;
constexpr UINT64 FRAME_BYTES_PER_POLYGON = 3;
constexpr const char* UNCOMPRESSED_MESSAGE =
    "Uncompressed mesh, please re-export level with newer plugin";

// ---- module state ---------------------------------------------------------------------
struct MaterialCache
{
    std::vector<UINT8> records; // count x 298 normalised bytes
    INT32 iCount = 0;
    std::vector<dvMaterial*> materials; // entries 1 and on hold a reference
    // The cache takes no reference of its own on textures, so these pointers stay valid only
    // because the destroy hooks empty the cache in time.
    std::vector<srTexture*> textures;
    std::vector<UINT32> shaders;

    // Starts at 1 because entry 0 is the default material, which is filled in by
    // GetDefaultMaterial and is not released here.
    void ReleaseMaterials()
    {
        for (size_t i = 1; i < materials.size(); ++i)
            srReleaseRef(materials[i]);
    }
};

MaterialCache s_cache;
// Each entry holds one reference, taken in KeepUnreferencedMeshTextures and given back in
// ReleaseKeptTextures.
std::vector<srTexture*> s_keptTextures;
bool s_fUnloadMaterials = true;

// The cache goes as a whole, not entry by entry: its arrays are parallel and its records would
// otherwise still match a later mesh and hand out the dead pointer. The two hooks below work the
// same way.
void OnTextureFileDestroyed(dvTextureFile* pTexture)
{
    if (IsCachedMeshTexture(pTexture))
        FreeMeshReadBuffers();
}

void OnTextureAnimDestroyed(dvTextureAnim* pTexture)
{
    if (IsCachedMeshTexture(pTexture))
        FreeMeshReadBuffers();
}

void OnMaterialDestroyed(dvMaterial* pMaterial)
{
    if (IsCachedMeshMaterial(pMaterial))
        FreeMeshReadBuffers();
}

void InstallDestroyHooks()
{
    SetTextureFileDestroyHook(OnTextureFileDestroyed);
    SetTextureAnimDestroyHook(OnTextureAnimDestroyed);
    SetMaterialDestroyHook(OnMaterialDestroyed);
}

// ---- reading --------------------------------------------------------------------------
class RecordReader
{
  public:
    // The size is taken once: a record is read from a file nobody changes
    // meanwhile, and every value read asks what remains.
    explicit RecordReader(FileHandle hFile) : m_hFile(hFile), m_uiSize(FileGetSize(hFile)) {}

    // All or nothing as far as the size goes: a request beyond the end fails before the file
    // position moves. Since the file size is 32 bits wide, a count that passes this test also
    // survives the cast to UINT32.
    bool Bytes(void* pBuffer, UINT64 ullCount)
    {
        if (ullCount > Remaining())
            return false;
        return ullCount == 0 || FileRead(m_hFile, pBuffer, static_cast<UINT32>(ullCount), nullptr);
    }
    // Decodes a little-endian value of 1, 2 or 4 bytes. The bit_cast from a 32-bit value makes any
    // other size a compile error, and the target is written only after a successful read.
    template <class T> bool Value(T& value)
    {
        UINT8 bytes[sizeof(T)];
        if (!Bytes(bytes, sizeof(T)))
            return false;
        if constexpr (sizeof(T) == 1)
            value = static_cast<T>(bytes[0]);
        else if constexpr (sizeof(T) == 2)
            value = static_cast<T>(GetLE16(bytes));
        else
            value = std::bit_cast<T>(GetLE32(bytes));
        return true;
    }
    // Asks the file for its position each time, so several readers on one handle agree. A failed
    // query or a position past the end counts as nothing left, which also keeps the unsigned
    // subtraction from wrapping.
    UINT64 Remaining() const
    {
        INT32 iPos = FileGetPos(m_hFile);
        return iPos < 0 || static_cast<UINT32>(iPos) > m_uiSize ? 0 : m_uiSize - UINT32(iPos);
    }
    bool Skip(UINT64 ullCount)
    {
        if (ullCount > Remaining())
            return false;
        return ullCount == 0 ||
               FileSeek(m_hFile, static_cast<INT32>(ullCount), FILE_SEEK_FROM_CURRENT);
    }

  private:
    FileHandle m_hFile;
    UINT32 m_uiSize;
};

struct MeshHeader
{
    UINT32 uiVersion = 0;
    UINT32 uiVertices = 0;
    UINT32 uiFaces = 0;
    UINT8 ubFlags = 0;
    UINT8 aubTransform[MESH_TRANSFORM_SIZE] = {};
    MeshMarkers markers;
    UINT8 ubFrameKind = 0;
    INT16 sFrames = 0;
    // Stays at the default unless the frame kind is the scaled one, so the scale checks also hold
    // for static meshes.
    float flUnitsPerMetre = MESH_DEFAULT_FRAME_UNITS;

    bool Animated() const { return (ubFlags & MESH_FLAG_ANIMATED) != 0; }
    bool FramesCompressed() const { return (ubFlags & MESH_FLAG_FRAMES_COMPRESSED) != 0; }
    UINT32 FaceSize() const
    {
        return (ubFlags & MESH_FLAG_FACES_COMPRESSED) ? MESH_FACE_COMPRESSED_SIZE : MESH_FACE_SIZE;
    }
};

void Refuse(const MeshReadInfo* pInfo, const char* zWhat)
{
    DEBUG_MSG(FormatString("Mesh record refused (%s): %s", pInfo->strFileName.c_str(), zWhat));
}

// Counts that fit the file and the model's index range.
bool CountsFit(const MeshHeader& header, UINT64 ullRemaining)
{
    // Equals 1073741823, so the later casts of the counts to INT32 stay positive.
    constexpr UINT64 MAX_ITEMS = 0x7FFFFFFF / 2;
    if (header.uiVertices < 1 || header.uiFaces < 1 || header.uiVertices > MAX_ITEMS ||
        header.uiFaces > MAX_ITEMS)
        return false;
    // Multiplied in 64 bits, as a large face count times the face size would wrap in 32.
    return UINT64(header.uiFaces) * header.FaceSize() <= ullRemaining;
}

// Everything up to the vertex data. bSkipping: the marker pairs and the
// transform are passed over.
bool ReadHeader(RecordReader& reader, MeshHeader& header)
{
    UINT8 bytes[HEADER_SIZE];
    if (!reader.Bytes(bytes, HEADER_SIZE))
        return false;
    header.uiVersion = GetLE32(bytes);
    header.uiVertices = GetLE32(bytes + 4);
    header.uiFaces = GetLE32(bytes + 8);
    if (header.uiVertices < 1 || header.uiFaces < 1)
        return false;
    // The optional parts depend on the version: the transform from 2, the flags from 3 and the
    // markers from 4. A version 3 record stores the flags before the transform, so these tests
    // must keep their order. Versions below 3 leave the flags at 0, meaning a static mesh with
    // wide faces.
    if (header.uiVersion >= 3 && !reader.Value(header.ubFlags))
        return false;
    if (header.uiVersion >= 2 && !reader.Bytes(header.aubTransform, MESH_TRANSFORM_SIZE))
        return false;
    if (header.uiVersion >= 4)
    {
        INT8 cCount = 0;
        if (!reader.Value(cCount))
            return false;
        // The count is a signed byte, so at most 127 pairs are read, and zero or a negative count
        // reads none.
        for (INT32 i = 0; i < cCount; ++i)
        {
            UINT16 usId = 0, usVertex = 0;
            if (!reader.Value(usId) || !reader.Value(usVertex))
                return false;
            header.markers.ids.push_back(usId);
            header.markers.vertices.push_back(usVertex);
        }
    }
    if (header.Animated())
    {
        if (!reader.Value(header.ubFrameKind) || !reader.Value(header.sFrames))
            return false;
        if (header.ubFrameKind == MESH_FRAME_KIND_SCALED && !reader.Value(header.flUnitsPerMetre))
            return false;
    }
    return true;
}

// The frames' dequantisation scale divides by units per metre: NaN, infinity,
// zero or a negative value would make every decoded position meaningless.
bool UnitsPerMetreFinite(const MeshHeader& header)
{
    return header.flUnitsPerMetre > 0.0f && std::isfinite(header.flUnitsPerMetre);
}

// A stored unit between a micro-unit and a million game units: beyond, the
// products of the normals' computation underflow or overflow.
bool FrameScaleInRange(const MeshHeader& header)
{
    // Game units per stored step. The division relies on UnitsPerMetreFinite having passed first.
    const float flScale = MESH_UNITS_PER_METRE / header.flUnitsPerMetre;
    return flScale >= MIN_FRAME_SCALE && flScale <= MAX_FRAME_SCALE;
}

// Size in bytes of the block between header and faces. With 100 vertices a static mesh has 100 *
// 12 = 1200 bytes, and 10 compressed frames have 10 * 100 * 6 = 6000. A negative frame count is
// taken as 0, so it cannot become a huge unsigned size.
UINT64 VertexDataSize(const MeshHeader& header)
{
    if (!header.Animated())
        return UINT64(header.uiVertices) * STATIC_VERTEX_SIZE;
    UINT64 ullPerVertex = header.FramesCompressed() ? FRAME_VERTEX_SIZE : STATIC_VERTEX_SIZE;
    return UINT64(std::max<INT16>(header.sFrames, 0)) * header.uiVertices * ullPerVertex;
}

// Expands both face layouts into MeshFace. The allocation is bounded because CountsFit has already
// compared the same size with the rest of the file; the read can still fail, since the vertex data
// has been consumed in between.
bool ReadFaces(RecordReader& reader, const MeshHeader& header, std::vector<MeshFace>& faces)
{
    UINT32 uiSize = header.FaceSize();
    std::vector<UINT8> bytes(UINT64(header.uiFaces) * uiSize);
    if (!reader.Bytes(bytes.data(), bytes.size()))
        return false;
    faces.resize(header.uiFaces);
    bool fWide = uiSize == MESH_FACE_SIZE;
    for (UINT32 f = 0; f < header.uiFaces; ++f)
    {
        // Corner indexes start at 0 in both layouts. A wide face then has its UVs at byte 12,
        // material at 36 and flags at 40; a compressed one has them at 6, 30 and 32, with 16-bit
        // indexes and material.
        const UINT8* p = bytes.data() + UINT64(f) * uiSize;
        MeshFace& face = faces[f];
        for (INT32 k = 0; k < 3; ++k)
            face.auiVertex[k] = fWide ? GetLE32(p + 4 * k) : GetLE16(p + 2 * k);
        const UINT8* pUV = p + (fWide ? 12 : 6);
        for (INT32 k = 0; k < 6; ++k)
            face.aflUV[k] = GetLEFloat(pUV + 4 * k);
        const UINT8* pRest = pUV + 24;
        face.uiMaterial = fWide ? GetLE32(pRest) : GetLE16(pRest);
        face.ubFlags = pRest[fWide ? 4 : 2];
    }
    return true;
}

// Builds a matrix from an angle in radians at byte 12 and an axis at bytes 16 to 27. The formula
// is a pure rotation only for an axis of unit length, and the axis is not normalised here.
srMatrix3T<float> TransformRotation(const UINT8* pTransform)
{
    float t = GetLEFloat(pTransform + 12);
    float x = GetLEFloat(pTransform + 16), y = GetLEFloat(pTransform + 20),
          z = GetLEFloat(pTransform + 24);
    srMatrix3T<float> r = srMatrix3T<float>::identity();
    if (t != 0.0f)
    {
        float c = std::cos(t), s = std::sin(t), k = 1.0f - c;
        r = srMatrix3T<float>::rows(
            {x * x + (1 - x * x) * c, x * y * k - z * s, x * z * k + y * s},
            {x * y * k + z * s, y * y + (1 - y * y) * c, y * z * k - x * s},
            {x * z * k - y * s, y * z * k + x * s, z * z + (1 - z * z) * c});
    }
    // A half turn about x is multiplied in on the right even when the angle is 0; it negates y and
    // z, apart from rounding.
    float cp = std::cos(ROTATION_PI), sp = std::sin(ROTATION_PI);
    return r * srMatrix3T<float>::rows({1, 0, 0}, {0, cp, -sp}, {0, sp, cp});
}

// Normals, bounds and the packed vertex data are computed from the positions.
bool PositionsFinite(const std::vector<srVertLoc>& vertices)
{
    for (const srVertLoc& v : vertices)
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            return false;
    return true;
}

// Copies the file's frames into each model of the chain. A vertex that several sub-meshes use is
// copied into each of them, as fileIndexes[k][j] names the file vertex behind vertex j of model k.
void FillAnimatedFrames(const SubMeshResult& chain, const MeshHeader& header,
                        const std::vector<INT16>& frames)
{
    UINT64 ullFrameValues = UINT64(header.uiVertices) * 3;
    float flScale = MESH_UNITS_PER_METRE / header.flUnitsPerMetre;
    for (INT32 i = 0; i < header.sFrames; ++i)
    {
        size_t k = 0;
        for (dvMeshModel* pModel = chain.pHead; pModel; pModel = pModel->GetNext(), ++k)
        {
            pModel->SetFrameCount(static_cast<UINT32>(header.sFrames));
            pModel->SetPositionScale(flScale);
            // The frame is fetched only after the frame count is set. A model without storage for
            // it, or without an index list, is passed over.
            INT16* pFrame = pModel->GetCompressedFrame(i);
            if (!pFrame || k >= chain.fileIndexes.size())
                continue;
            const INT16* pFile = frames.data() + ullFrameValues * static_cast<UINT64>(i);
            const std::vector<INT32>& fileIndex = chain.fileIndexes[k];
            // With 10 vertices a frame has 30 values, so file vertex 7 of frame 2 starts at value
            // 2 * 30 + 3 * 7 = 81.
            for (size_t j = 0; j < fileIndex.size(); ++j)
                std::memcpy(pFrame + 3 * j, pFile + 3 * UINT64(fileIndex[j]), 3 * sizeof(INT16));
            // Needs the frame's positions in place, because the normals are computed from them.
            pModel->EncodeNormals(i);
        }
    }
}

// Uses the counts of the built sub-meshes, where shared vertices may have been duplicated, not
// those of the header. For 1000 vertices and 2000 polygons a frame takes 9000 + 6000 = 15000
// bytes, so 17895 frames stay within MAX_FRAME_STORAGE and 17896 do not.
UINT64 FrameStorageBytes(const SubMeshResult& chain, INT16 sFrames)
{
    UINT64 ullPerFrame = 0;
    for (dvMeshModel* pModel = chain.pHead; pModel; pModel = pModel->GetNext())
        ullPerFrame += FRAME_BYTES_PER_VERTEX * UINT64(pModel->getVertexCount()) +
                       FRAME_BYTES_PER_POLYGON * UINT64(pModel->getPolygonCount());
    return ullPerFrame * UINT64(std::max<INT16>(sFrames, 0));
}

void FillStaticPositions(const SubMeshResult& chain, const std::vector<srVertLoc>& vertices)
{
    size_t k = 0;
    for (dvMeshModel* pModel = chain.pHead; pModel; pModel = pModel->GetNext(), ++k)
    {
        srVertLoc* pLoc = pModel->getVertexLoc();
        const std::vector<INT32>& fileIndex = chain.fileIndexes[k];
        // The file indexes match the vertex order the models were built with, so positions are
        // copied before the reordering, and the normals follow once both are done.
        for (size_t j = 0; j < fileIndex.size() && pLoc; ++j)
            pLoc[j] = vertices[static_cast<size_t>(fileIndex[j])];
        ReorderMeshForDrawing(pModel, MESH_ORDER_ALL);
        pModel->calculatePolygonNormals();
        pModel->calculateVertexNormals();
        pModel->setChanged(SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_BOUNDS_DIRTY | SR_MODEL_NOTIFY);
    }
}

} // namespace

// Takes a reference on each texture that nobody holds yet, so it outlives the mesh until
// ReleaseKeptTextures. A texture listed twice is kept once, as its count is no longer 0 the second
// time.
void KeepUnreferencedMeshTextures(INT32 iCount, srTexture* const* ppTextures)
{
    for (INT32 i = 0; i < iCount; ++i)
    {
        srTexture* pTexture = ppTextures[i];
        if (pTexture && pTexture->getReferenceCount() == 0)
        {
            pTexture->addReference();
            s_keptTextures.push_back(pTexture);
        }
    }
}

namespace
{

// Fills one slot of MATERIAL_RECORD_SIZE per record, whichever size the file uses. The version
// byte of the first record decides the size for the whole block, and the missing tail of older
// records stays zero from the assign.
bool ReadMaterialRecords(RecordReader& reader, INT32 iCount, std::vector<UINT8>& records)
{
    records.assign(static_cast<size_t>(iCount) * MATERIAL_RECORD_SIZE, 0);
    if (!reader.Bytes(records.data(), 1))
        return false;
    bool fLong = records[0] >= MATERIAL_RECORD_RANDOM_VERSION;
    UINT32 uiSize = fLong ? MATERIAL_RECORD_SIZE : MATERIAL_RECORD_OLD_SIZE;
    // One byte is already consumed, hence the minus 1: three long records need 3 * 298 - 1 = 893
    // more bytes.
    if (UINT64(iCount) * uiSize - 1 > reader.Remaining())
        return false;
    if (fLong)
        return reader.Bytes(records.data() + 1, records.size() - 1);
    for (INT32 i = 0; i < iCount; ++i)
    {
        UINT8* p = records.data() + size_t(i) * MATERIAL_RECORD_SIZE;
        // Record 0 continues after its version byte, which is already in place; the others are
        // read whole.
        if (i == 0 ? !reader.Bytes(p + 1, uiSize - 1) : !reader.Bytes(p, uiSize))
            return false;
    }
    return true;
}
} // namespace

// Clears what must not count when BuildMaterialList compares records: the material's name and the
// bytes behind the end of each texture name. For "wall.tga" n is 8, so bytes 8 and on are zeroed;
// a name that fills its field is left unchanged.
void NormaliseMaterialRecord(MaterialRecord& record)
{
    std::memset(record.data() + MATERIAL_NAME_OFFSET, 0, MATERIAL_NAME_SIZE);
    for (UINT32 s = 0; s < MATERIAL_TEXTURE_SLOTS; ++s)
    {
        UINT8* p = record.data() + MATERIAL_TEXTURE_OFFSET + MATERIAL_NAME_SIZE * s;
        size_t n = strnlen(reinterpret_cast<const char*>(p), MATERIAL_NAME_SIZE);
        std::memset(p + n, 0, MATERIAL_NAME_SIZE - n);
    }
}

void FreeMeshReadBuffers()
{
    // Moving leaves the plain iCount behind in s_cache, so the assignment that follows is needed
    // to reset it.
    MaterialCache old = std::move(s_cache);
    s_cache = MaterialCache();
    // Releasing may destroy a material, whose hook finds the cache empty.
    old.ReleaseMaterials();
}

void ReleaseKeptTextures()
{
    // The list is emptied before any release, so code that runs during a release never sees a
    // half-released list.
    std::vector<srTexture*> kept = std::move(s_keptTextures);
    s_keptTextures.clear();
    for (srTexture*& pTexture : kept)
        srReleaseRef(pTexture);
}

void SetUnloadMaterials(bool fOn)
{
    s_fUnloadMaterials = fOn;
}

bool UnloadMaterialsOn()
{
    return s_fUnloadMaterials;
}

// With unloading off the kept textures stay referenced, and further meshes add to the same list.
void ReleaseLevelTextures()
{
    if (s_fUnloadMaterials)
        ReleaseKeptTextures();
}

size_t GetKeptTextureCount()
{
    return s_keptTextures.size();
}

bool IsCachedMeshTexture(const srTexture* pTexture)
{
    return pTexture && std::find(s_cache.textures.begin(), s_cache.textures.end(), pTexture) !=
                           s_cache.textures.end();
}

bool IsCachedMeshMaterial(const dvMaterial* pMaterial)
{
    return pMaterial && std::find(s_cache.materials.begin(), s_cache.materials.end(), pMaterial) !=
                            s_cache.materials.end();
}

// Returns the number of materials, or 0 on failure with the outputs untouched. The arrays handed
// out belong to the cache: they are valid only until the next rebuild or FreeMeshReadBuffers, and
// the caller must not free them.
INT32 BuildMaterialList(MeshReadInfo* pInfo, dvMaterial*** pppMaterials, srTexture*** pppTextures,
                        UINT32** ppuiShaders)
{
    if (!pInfo || !pInfo->pWorld || !pInfo->hFile)
    {
        srAssertFail("pInfo", "Engine Code/ReadMesh", __LINE__, nullptr);
        return 0;
    }
    // Has to happen before the cache can hold pointers, since the hooks are what keeps them from
    // dangling.
    InstallDestroyHooks();
    DEBUG_MSG("Building material list...");
    RecordReader reader(pInfo->hFile);
    INT16 sCount = 0;
    if (!reader.Value(sCount) || sCount < 1)
        return 0;
    MaterialCache fresh;
    if (!ReadMaterialRecords(reader, sCount, fresh.records))
    {
        Refuse(pInfo, "material block cut short");
        return 0;
    }
    for (INT32 i = 0; i < sCount; ++i)
    {
        MaterialRecord record;
        std::memcpy(record.data(), fresh.records.data() + size_t(i) * MATERIAL_RECORD_SIZE,
                    MATERIAL_RECORD_SIZE);
        NormaliseMaterialRecord(record);
        std::memcpy(fresh.records.data() + size_t(i) * MATERIAL_RECORD_SIZE, record.data(),
                    MATERIAL_RECORD_SIZE);
    }
    // A hit needs the same count and identical normalised bytes; the records are read from the
    // file in either case, which leaves the position after the block.
    if (s_cache.iCount != sCount || s_cache.records != fresh.records)
    {
        FreeMeshReadBuffers();
        fresh.iCount = sCount;
        fresh.materials.assign(size_t(sCount), nullptr);
        fresh.textures.assign(size_t(sCount), nullptr);
        fresh.shaders.assign(size_t(sCount), 0);
        try
        {
            // Entry 0 is the default material whatever record 0 contains, so record 0 only takes
            // part in the comparison.
            GetDefaultMaterial(&fresh.materials[0], &fresh.textures[0], &fresh.shaders[0]);
            for (INT32 i = 1; i < sCount; ++i)
            {
                MaterialRecord record;
                std::memcpy(record.data(), fresh.records.data() + size_t(i) * MATERIAL_RECORD_SIZE,
                            MATERIAL_RECORD_SIZE);
                // A failed texture is only logged; the list keeps its length, so the material
                // numbers in the faces still fit.
                if (!CreateMaterialFromRecord(pInfo->strBitmapDir.c_str(), record,
                                              &fresh.materials[i], &fresh.textures[i],
                                              &fresh.shaders[i]))
                    DEBUG_MSG(FormatString("Material %d has no texture", i));
            }
        }
        catch (...)
        {
            // The new list is not in s_cache yet, so its references must be dropped here; the
            // cache itself stays empty after a throw.
            fresh.ReleaseMaterials();
            throw;
        }
        s_cache = std::move(fresh);
        DEBUG_MSG("Done.");
    }
    if (pppMaterials)
        *pppMaterials = s_cache.materials.data();
    if (pppTextures)
        *pppTextures = s_cache.textures.data();
    if (ppuiShaders)
        *ppuiShaders = s_cache.shaders.data();
    return s_cache.iCount;
}

// Reads a whole record and builds its models and instance. ppNode is written only once the models
// exist, so earlier failures leave it as it was, and the file position then stays wherever reading
// stopped.
bool ReadDVMeshFromFile(MeshReadInfo* pInfo, dvModelInstance** ppNode, const char* zMeshName)
{
    if (!pInfo || !pInfo->hFile)
    {
        srAssertFail("pInfo && pInfo->hFile", "Engine Code/ReadMesh", __LINE__, nullptr);
        return false;
    }
    RecordReader reader(pInfo->hFile);
    MeshHeader header;
    if (!ReadHeader(reader, header))
        return false;
    if (header.uiVersion < MESH_VERSION_MIN || header.uiVersion > MESH_VERSION_MAX)
    {
        Refuse(pInfo, "unknown version");
        return false;
    }
    if (!UnitsPerMetreFinite(header))
    {
        Refuse(pInfo, "units per metre not a positive finite number");
        return false;
    }
    if (!FrameScaleInRange(header))
    {
        Refuse(pInfo, "units per metre out of range");
        return false;
    }
    UINT64 ullVertexData = VertexDataSize(header);
    // Each part is checked alone against the rest of the file, which bounds both allocations;
    // whether they fit together shows when the faces are read.
    if (!CountsFit(header, reader.Remaining()) || ullVertexData > reader.Remaining())
    {
        Refuse(pInfo, "counts do not fit the file");
        return false;
    }
    std::vector<INT16> frames;
    std::vector<srVertLoc> vertices;
    if (header.Animated())
    {
        if (!header.FramesCompressed())
        {
            srAssertFail("fCompressed", "Engine Code/ReadMesh", __LINE__, UNCOMPRESSED_MESSAGE);
            return false;
        }
        if (header.sFrames < 1)
        {
            Refuse(pInfo, "no animation frames");
            return false;
        }
        std::vector<UINT8> bytes(ullVertexData);
        if (!reader.Bytes(bytes.data(), bytes.size()))
            return false;
        // Six bytes per vertex and frame make three INT16 values, stored frame after frame.
        frames.resize(bytes.size() / 2);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<INT16>(GetLE16(bytes.data() + 2 * i));
    }
    else
    {
        std::vector<UINT8> bytes(ullVertexData);
        if (!reader.Bytes(bytes.data(), bytes.size()))
            return false;
        vertices.resize(header.uiVertices);
        // File positions are scaled to game units here, so the finite check also catches an
        // overflow from the multiplication.
        for (size_t i = 0; i < vertices.size(); ++i)
            for (int c = 0; c < 3; ++c)
                vertices[i][c] = GetLEFloat(bytes.data() + 12 * i + 4 * c) * MESH_UNITS_PER_METRE;
        if (!PositionsFinite(vertices))
        {
            Refuse(pInfo, "vertex position not a finite number");
            return false;
        }
    }
    std::vector<MeshFace> faces;
    if (!ReadFaces(reader, header, faces))
    {
        Refuse(pInfo, "faces cut short");
        return false;
    }
    dvMaterial** ppMaterials = nullptr;
    srTexture** ppTextures = nullptr;
    UINT32* puiShaders = nullptr;
    // The material block starts right behind the faces; BuildMaterialList makes its own reader and
    // carries on from the shared file position.
    INT32 iMaterials = BuildMaterialList(pInfo, &ppMaterials, &ppTextures, &puiShaders);
    if (iMaterials < 1 || !ppMaterials)
    {
        Refuse(pInfo, "no materials");
        return false;
    }
    SubMeshResult chain = BuildSubMeshes(faces, static_cast<INT32>(header.uiVertices), iMaterials,
                                         ppMaterials, ppTextures, puiShaders, header.markers);
    if (!chain.pHead)
    {
        Refuse(pInfo, "faces do not fit the vertices and materials");
        return false;
    }
    dvMeshModel* pHead = chain.pHead;
    if (header.Animated() && FrameStorageBytes(chain, header.sFrames) > MAX_FRAME_STORAGE)
    {
        Refuse(pInfo, "the animation frames would take too much memory");
        // No instance holds the chain at this point, so it is released by hand before leaving.
        pHead->release();
        return false;
    }
    pHead->autoRelease();
    pHead->setName(zMeshName);
    dvModelInstance* pNode = DV_CreateInstance(pHead);
    if (pNode)
    {
        pNode->setName("ReadDVMeshFromFile");
        if (header.uiVersion >= 2)
        {
            const UINT8* t = header.aubTransform;
            // The transform begins with three floats of location, scaled like the vertices; angle
            // and axis follow. Version 1 records have none, so the instance keeps its initial
            // placement.
            pNode->setLocation(GetLEFloat(t) * MESH_UNITS_PER_METRE,
                               GetLEFloat(t + 4) * MESH_UNITS_PER_METRE,
                               GetLEFloat(t + 8) * MESH_UNITS_PER_METRE);
            pNode->setRotation(TransformRotation(t));
        }
    }
    if (ppNode)
        *ppNode = pNode;
    // ReadMeshObject reuses only shareable models, so a mesh with an animated texture is built
    // anew for each request.
    pHead->SetShareable(!MeshHasAnimatedTexture(pHead));
    if (header.Animated())
        FillAnimatedFrames(chain, header, frames);
    else
        FillStaticPositions(chain, vertices);
    KeepUnreferencedMeshTextures(iMaterials, ppTextures);
    // The instance holds the chain now.
    pHead->release();
    return pNode != nullptr;
}

// Looks for an existing model by name first and gives it another instance instead of loading the
// geometry again. A null or empty name skips the lookup and always reads the record.
bool ReadMeshObject(MeshReadInfo* pInfo, dvModelInstance** ppNode, const char* zMeshName)
{
    if (zMeshName && *zMeshName)
    {
        srClass* pFound = srRegistry::find(dvMeshModel::sGetClassNode(), zMeshName);
        auto* pShared = static_cast<dvMeshModel*>(pFound);
        if (pShared && pShared->IsShareable())
        {
            dvModelInstance* pNode = DV_CreateInstance(pShared);
            if (pNode)
                pNode->setName("Read Mesh Duplicate Instance");
            if (ppNode)
                *ppNode = pNode;
            // The record is still in the file, so it must be passed over or the next read would
            // start in its middle.
            SkipReadMaterials(pInfo);
            return true;
        }
    }
    return ReadDVMeshFromFile(pInfo, ppNode, zMeshName);
}

// Walks over a complete mesh record without building anything. Returns 0 if the arguments or
// header are unusable, 2 for an animated mesh and 1 for a static one, even when the material block
// ends early.
UINT8 SkipReadMaterials(MeshReadInfo* pInfo)
{
    if (!pInfo || !pInfo->pWorld || !pInfo->hFile)
        return 0;
    RecordReader reader(pInfo->hFile);
    MeshHeader header;
    if (!ReadHeader(reader, header))
        return 0;
    UINT64 ullSkip = VertexDataSize(header) + UINT64(header.uiFaces) * header.FaceSize();
    // Capped at the end of the file, so oversized counts show up as a failed read of the material
    // count, which leaves sCount at 0 and the loop unused.
    reader.Skip(std::min(ullSkip, reader.Remaining()));
    INT16 sCount = 0;
    if (!reader.Value(sCount))
        DEBUG_MSG(
            FormatString("SkipReadMaterials: Overran end of file %s", pInfo->strFileName.c_str()));
    for (INT32 i = 0; i < sCount; ++i)
    {
        UINT8 ubVersion = 0;
        if (!reader.Value(ubVersion))
            break;
        // The version byte has already been read, hence the minus 1; here each record's own
        // version decides its length.
        UINT32 uiRest = MATERIAL_RECORD_OLD_SIZE - 1;
        if (ubVersion >= MATERIAL_RECORD_RANDOM_VERSION)
            uiRest += RANDOM_VALUES_SIZE;
        if (!reader.Skip(uiRest))
            break;
    }
    return header.Animated() ? 2 : 1;
}
