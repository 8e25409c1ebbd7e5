/*
 * Stores animated meshes as compressed frames, decodes them on demand within a shared memory
 * budget, and lights, bounds and draws them. A loader sets the frame count, fills the compressed
 * positions and then encodes normals from them; readers get decoded arrays that the least recently
 * used rule may free later. Copies of a mesh share one frame storage, and chained meshes share one
 * bounding box. Vertex colours are rebuilt lazily behind a stale flag when the mesh record is
 * fetched. Skins swap the texture of each polygon, and active tables leave polygons out of the
 * drawing.
 */
#include "render/dvMeshModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/DebugOutput.h"
#include "render/dvTriMeshPipeline.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srHeap.h"
#include "sr/srMaterial.h"
#include "sr/srTexture.h"

namespace
{
// Size of one decoded vector: three floats of 4 bytes. The budget accounting uses it both when an
// array is allocated and when it is freed.
constexpr UINT32 DECODED_ENTRY_BYTES = 12;
constexpr float NORMAL_SCALE = 127.0f;
constexpr float ZERO_NORMAL = 0.000001f;
// A mesh whose compressed frames would take more than this is refused:
// the frame count and the vertex count come from files.
constexpr UINT64 MAX_COMPRESSED_BYTES = 64ull * 1048576ull;
constexpr size_t BLANK_PREFIX = 5;
// RemoveSkinsNamed compares this many characters at most, while FindSkin compares whole names.
constexpr size_t SKIN_NAME_COMPARED = 199;

// State common to all meshes, reached through Shared(), which builds it on first use.
struct MeshShared
{
    // Bytes held by decoded arrays over all storages. AllocateDecoded adds to it and
    // FreeDecodedArray subtracts the same amount.
    UINT32 uiDecodedTotal = 0;
    // Plain pointers that own nothing. A storage enters when its allocation has succeeded and
    // takes itself out in its destructor.
    std::vector<dvFrameStorage*> animated;
    float afNormalTable[256] = {};
    bool fTableFilled = false;
    // Scratch list of the triangles chosen for one side, kept between draws so that its memory is
    // reused.
    std::vector<INT32> visible;
    srVector3T<float> levelAmbient{0, 0, 0};
    float flWorldLight = 1.0f;
    bool fNoLighting = false;
    bool fNoCulling = false;
    bool fPlain = false;
};

MeshShared& Shared()
{
    static MeshShared shared;
    return shared;
}

// Maps a byte, read as a signed value, to -1..1. Byte 127 gives 1 and byte 129 (-127) gives -1;
// byte 128 is -128, or about -1.008, and needs the clamp to come out as -1.
void FillNormalTable()
{
    MeshShared& s = Shared();
    if (s.fTableFilled)
        return;
    for (INT32 b = 0; b < 256; ++b)
    {
        float value = float(static_cast<INT8>(static_cast<UINT8>(b))) / NORMAL_SCALE;
        s.afNormalTable[b] = std::clamp(value, -1.0f, 1.0f);
    }
    s.fTableFilled = true;
}

// Frees one array, clears the caller's slot and returns the bytes gained, 0 for an empty slot. The
// entry count must be the one the array was allocated with, or the unsigned total drifts: 1000
// entries take off 12000 bytes.
UINT32 FreeDecodedArray(srVertLoc*& pArray, INT32 iEntries)
{
    if (!pArray)
        return 0;
    srHeap::free(pArray);
    pArray = nullptr;
    UINT32 uiBytes = static_cast<UINT32>(iEntries) * DECODED_ENTRY_BYTES;
    Shared().uiDecodedTotal -= uiBytes;
    return uiBytes;
}

bool IsZero(const srVector3T<float>& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

INT8 PackNormalComponent(float value)
{
    // Normalised components lie in -1..1; the clamp guards rounding. A
    // degenerate normal may be NaN, which the clamp lets through and the cast
    // may not take.
    if (std::isnan(value))
        return 0;
    // The cast drops the fraction towards zero: 0.5 becomes 63.5 and is stored as 63, which
    // decodes to about 0.496.
    float scaled = std::clamp(value * NORMAL_SCALE, -NORMAL_SCALE, NORMAL_SCALE);
    return static_cast<INT8>(std::trunc(scaled));
}

// Tests the first five letters without regard to case, so "Blank01" matches. No texture, or a
// texture without a name, does not count as blank.
bool StartsWithBlank(const srTexture* pTexture)
{
    if (!pTexture)
        return false;
    const char* zName = pTexture->getTextureName();
    return zName && strncasecmp(zName, "blank", BLANK_PREFIX) == 0;
}

// Compares without regard to case, over the whole names unless a length is given. A null name
// matches nothing, not even another null.
bool SameName(const char* a, const char* b, size_t n = std::string::npos)
{
    if (!a || !b)
        return false;
    return n == std::string::npos ? strcasecmp(a, b) == 0 : strncasecmp(a, b, n) == 0;
}

bool Within(INT32 index, INT32 count)
{
    return index >= 0 && index < count;
}

// Marks a storage's frames as read by the current request, for its lifetime.
class PinFrames
{
  public:
    // Saves the earlier pins and puts them back at the end of the scope, so pins may nest. An
    // index of -1 pins no frame. The storage must outlive this object, which keeps a reference to
    // it.
    PinFrames(dvFrameStorage& storage, INT32 a, INT32 b) : m_storage(storage)
    {
        m_aiSaved[0] = storage.aiPinned[0];
        m_aiSaved[1] = storage.aiPinned[1];
        storage.aiPinned[0] = a;
        storage.aiPinned[1] = b;
    }
    ~PinFrames()
    {
        m_storage.aiPinned[0] = m_aiSaved[0];
        m_storage.aiPinned[1] = m_aiSaved[1];
    }
    PinFrames(const PinFrames&) = delete;
    PinFrames& operator=(const PinFrames&) = delete;

  private:
    dvFrameStorage& m_storage;
    INT32 m_aiSaved[2];
};

// Reads three 16-bit values per vertex and scales them: with a scale of 0.01 a stored 250 becomes
// 2.5. The output must have room for iVertices entries.
void DecodePositions(const INT16* pCompressed, INT32 iVertices, float flScale, srVertLoc* pOut)
{
    for (INT32 v = 0; v < iVertices; ++v)
        pOut[v].set(pCompressed[3 * v] * flScale, pCompressed[3 * v + 1] * flScale,
                    pCompressed[3 * v + 2] * flScale);
}

// Looks each byte up in the table, so FillNormalTable must have run before; the mesh constructor
// sees to that. The cast to UINT8 keeps negative bytes from becoming negative indexes.
void DecodeNormals(const INT8* pCompressed, INT32 iEntries, srVertLoc* pOut)
{
    const float* table = Shared().afNormalTable;
    for (INT32 i = 0; i < iEntries; ++i)
        pOut[i].set(table[static_cast<UINT8>(pCompressed[3 * i])],
                    table[static_cast<UINT8>(pCompressed[3 * i + 1])],
                    table[static_cast<UINT8>(pCompressed[3 * i + 2])]);
}
} // namespace

// ---- frame storage ------------------------------------------------------------------

dvFrameStorage::~dvFrameStorage()
{
    // The pins go first because FreeDecoded skips pinned frames, and their arrays would stay
    // allocated and counted in the total.
    aiPinned[0] = aiPinned[1] = -1;
    FreeDecoded();
    for (INT16* p : compressedPositions)
        srHeap::free(p);
    for (INT8* p : compressedVertexNormals)
        srHeap::free(p);
    for (INT8* p : compressedPolyNormals)
        srHeap::free(p);
    // The shared list holds bare pointers, so a storage left in it would be visited by
    // FreeDecodedFramesLRU after its end. A storage whose allocation failed was not listed, and
    // the erase then removes nothing.
    std::vector<dvFrameStorage*>& list = Shared().animated;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Drops the decoded arrays of the frames that are not pinned and returns the bytes gained. The
// compressed frames stay, so a later request can decode them again.
UINT32 dvFrameStorage::FreeDecoded()
{
    UINT32 uiFreed = 0;
    for (INT32 i = 0; i < iFrames; ++i)
    {
        if (i == aiPinned[0] || i == aiPinned[1])
            continue;
        uiFreed += FreeDecodedArray(decodedPositions[i], iVertices);
        uiFreed += FreeDecodedArray(decodedVertexNormals[i], iVertices);
        uiFreed += FreeDecodedArray(decodedPolyNormals[i], iPolygons);
    }
    // Emptying counts as a use. The storage has nothing freeable left at this point, so the new
    // stamp does not affect the rest of a running LRU pass.
    uiLastUse = srGetTickCount();
    return uiFreed;
}

UINT32 dvFrameStorage::DecodedBytes() const
{
    UINT32 uiBytes = 0;
    // The sum counts entries here and becomes bytes in the return. A frame with positions and
    // vertex normals of 100 vertices counts 200 entries, or 2400 bytes.
    for (INT32 i = 0; i < iFrames; ++i)
        uiBytes += (decodedPositions[i] ? iVertices : 0) +
                   (decodedVertexNormals[i] ? iVertices : 0) +
                   (decodedPolyNormals[i] ? iPolygons : 0);
    return uiBytes * DECODED_ENTRY_BYTES;
}

// The part of DecodedBytes that FreeDecoded would release now. It must skip the same pinned
// frames, since FreeDecodedFramesLRU relies on it to pass over storages that have nothing to give.
UINT32 dvFrameStorage::FreeableBytes() const
{
    UINT32 uiEntries = 0;
    for (INT32 i = 0; i < iFrames; ++i)
        if (i != aiPinned[0] && i != aiPinned[1])
            uiEntries += (decodedPositions[i] ? iVertices : 0) +
                         (decodedVertexNormals[i] ? iVertices : 0) +
                         (decodedPolyNormals[i] ? iPolygons : 0);
    return uiEntries * DECODED_ENTRY_BYTES;
}

// ---- shared state -----------------------------------------------------------------------

UINT32 GetDecodedFrameBytes()
{
    return Shared().uiDecodedTotal;
}

INT32 GetAnimatedModelCount()
{
    return static_cast<INT32>(Shared().animated.size());
}

// Empties whole storages, least recently used first, until at least n bytes are free. For n of
// 30000, storages giving 12000 and then 24000 bytes end the loop at 36000. A false result means
// that nothing freeable is left, though some arrays may have been freed on the way.
bool FreeDecodedFramesLRU(UINT32 n)
{
    if (n == 0)
        return true;
    UINT32 uiFreed = 0;
    for (;;)
    {
        dvFrameStorage* pOldest = nullptr;
        for (dvFrameStorage* pStorage : Shared().animated)
        {
            // This skip makes the loop end: an emptied storage reports 0 and is not picked again,
            // and one whose decoded frames are all pinned is not picked at all.
            if (pStorage->FreeableBytes() == 0)
                continue;
            // Unsigned ticks; on equal ticks the earlier in the list.
            if (!pOldest || pStorage->uiLastUse < pOldest->uiLastUse)
                pOldest = pStorage;
        }
        if (!pOldest)
            return false;
        uiFreed += pOldest->FreeDecoded();
        if (uiFreed >= n)
            return true;
    }
}

UINT32 FreeDecodedFrames(dvMeshModel* pModel)
{
    if (!pModel || !pModel->GetFrameStorage())
        return 0;
    // The storage may be shared with copies of the mesh, whose decoded frames go with it.
    return const_cast<dvFrameStorage*>(pModel->GetFrameStorage())->FreeDecoded();
}

// Fills the table itself, so it works before the first mesh has been built.
float DecodeNormalByte(UINT8 b)
{
    FillNormalTable();
    return Shared().afNormalTable[b];
}

// The meshes' stale flags are not touched here, so a mesh takes the new value when its colours are
// next rebuilt. The same goes for SetWorldLightFactor.
void SetLevelAmbient(const srVector3T<float>& ambient)
{
    Shared().levelAmbient = ambient;
}
const srVector3T<float>& GetLevelAmbient()
{
    return Shared().levelAmbient;
}
// Scales the finished vertex colours in UpdateVertexColours; 1 leaves them alone, and 0 or less
// makes them black.
void SetWorldLightFactor(float flFactor)
{
    Shared().flWorldLight = flFactor;
}
float GetWorldLightFactor()
{
    return Shared().flWorldLight;
}
void SetMeshNoLighting(bool fOn)
{
    Shared().fNoLighting = fOn;
}
bool IsMeshNoLighting()
{
    return Shared().fNoLighting;
}
void SetMeshNoCulling(bool fOn)
{
    Shared().fNoCulling = fOn;
}
bool IsMeshNoCulling()
{
    return Shared().fNoCulling;
}
void SetPlainInstances(bool fOn)
{
    Shared().fPlain = fOn;
}
bool IsPlainInstances()
{
    return Shared().fPlain;
}

// ---- construction -------------------------------------------------------------------------

dvMeshModel::dvMeshModel(INT32 iVertices, INT32 iPolygons)
{
    // Must come before any decoding, because DecodeNormals reads the shared table without checking
    // that it is filled.
    FillNormalTable();
    // Negative counts are taken as 0, so the later size calculations start from counts that are
    // not negative.
    reset(std::max(iVertices, 0), std::max(iPolygons, 0));
    for (INT32 s = 0; s < SR_MAX_STAGES; ++s)
    {
        setShader(DV_MESH_DEFAULT_SHADER, s);
        setTexture(s, nullptr);
    }
    setMaterial(nullptr);
    clearCullFlags(SR_CULL_NO_BOX);
    // Clients are told only when the flag was not set yet, which spares them a second notice for
    // the same state.
    if (!(getChanged() & SR_MODEL_BOUNDS_DIRTY))
    {
        setChanged(SR_MODEL_BOUNDS_DIRTY);
        updateAllClients(0);
    }
}

// Gives back what the mesh holds references to: the skins' textures and the next mesh of the
// chain. The frame storage itself goes when the last mesh sharing it lets go.
dvMeshModel::~dvMeshModel()
{
    while (!m_skins.empty())
        RemoveSkin(GetSkinCount() - 1);
    // The next mesh may live on through other references, so its back link has to be cleared. The
    // link may also belong to another mesh, as with copies that share a successor, and is then
    // left alone.
    if (m_pNext && m_pNext->m_pPrevious == this)
        m_pNext->m_pPrevious = nullptr;
    srReleaseRef(m_pNext);
    m_pFrames.reset();
}

// Copies share the frame storage instead of duplicating it, so frames written or freed through one
// mesh change for the others too. The next mesh and the skin textures are counted references and
// gain one for this copy. The back link is copied without a reference. m_blend is scratch memory
// and is not taken over.
void dvMeshModel::copyFields(const dvMeshModel& o)
{
    if (o.m_pNext)
        o.m_pNext->addReference();
    m_pNext = o.m_pNext;
    m_pPrevious = o.m_pPrevious;
    m_uiMeshFlags = o.m_uiMeshFlags;
    m_vLightColour = o.m_vLightColour;
    m_iActiveSet = o.m_iActiveSet;
    m_aColourSets[0] = o.m_aColourSets[0];
    m_aColourSets[1] = o.m_aColourSets[1];
    m_factors = o.m_factors;
    m_ubShareable = o.m_ubShareable;
    m_ubOwnLighting = o.m_ubOwnLighting;
    m_iFrameCount = o.m_iFrameCount;
    m_pFrames = o.m_pFrames;
    m_skins = o.m_skins;
    // Copying the skins copied bare texture pointers. Each pointer that is not null needs its own
    // reference, because ReleaseSkin later gives one back per polygon.
    for (Skin& skin : m_skins)
        for (srTexture* pTexture : skin.textures)
            if (pTexture)
                pTexture->addReference();
    m_markerVertices = o.m_markerVertices;
    m_markerIds = o.m_markerIds;
    m_uiLastUse = o.m_uiLastUse;
    m_flPositionScale = o.m_flPositionScale;
    m_defaultActive = o.m_defaultActive;
    m_fDefaultActive = o.m_fDefaultActive;
    m_fDefaultChecked = o.m_fDefaultChecked;
    m_automapActive = o.m_automapActive;
    m_fAutomapFilter = o.m_fAutomapFilter;
}

// ---- the chain -------------------------------------------------------------------------------

void dvMeshModel::SetNext(dvMeshModel* pNext)
{
    // A link that would close a loop is refused: every walk of the chain ends.
    for (dvMeshModel* p = pNext; p; p = p->m_pNext)
        if (p == this)
            return;
    // The forward link holds a reference and the back link does not, so a chain keeps its later
    // members alive without a cycle of references.
    srAssignRef(m_pNext, pNext);
    if (pNext)
        pNext->m_pPrevious = this;
    // The whole chain shares one box, so a change of membership makes the bounds of each member
    // out of date, from the head on.
    for (dvMeshModel* p = GetHead(); p; p = p->m_pNext)
        p->setChanged(SR_MODEL_BOUNDS_DIRTY);
}

// Follows a back link only while the mesh behind it also points forward to this one. A copy
// carries its source's back link, but the mesh before still points to the source, so the copy
// counts as the head of its own walk.
dvMeshModel* dvMeshModel::GetHead()
{
    dvMeshModel* pHead = this;
    while (pHead->m_pPrevious && pHead->m_pPrevious->m_pNext == pHead)
        pHead = pHead->m_pPrevious;
    return pHead;
}

// ---- frames -----------------------------------------------------------------------------------

bool dvMeshModel::AllocateFrameStorage(INT32 iFrames)
{
    INT32 iVertices = getVertexCount();
    INT32 iPolygons = getPolygonCount();
    // A frame takes 9 bytes per vertex (three 16-bit positions and three normal bytes) and 3 per
    // polygon. For 100 frames of 1000 vertices and 2000 polygons that is 100 * (9000 + 6000) =
    // 1500000 bytes. The 64-bit product keeps large counts from wrapping below the limit.
    UINT64 uiBytes = UINT64(iFrames) * (UINT64(iVertices) * 9 + UINT64(iPolygons) * 3);
    if (uiBytes > MAX_COMPRESSED_BYTES)
    {
        DEBUG_MSG(FormatString("dvMeshModel::SetFrameCount: ERROR - %d frames of %d vertices "
                               "do not fit",
                               iFrames, iVertices));
        return false;
    }
    auto pStorage = std::make_shared<dvFrameStorage>();
    pStorage->iVertices = iVertices;
    pStorage->iPolygons = iPolygons;
    size_t n = static_cast<size_t>(iFrames);
    pStorage->decodedPositions.assign(n, nullptr);
    pStorage->decodedVertexNormals.assign(n, nullptr);
    pStorage->decodedPolyNormals.assign(n, nullptr);
    pStorage->compressedPositions.assign(n, nullptr);
    pStorage->compressedVertexNormals.assign(n, nullptr);
    pStorage->compressedPolyNormals.assign(n, nullptr);
    // Set once the slot vectors have this length, because FreeDecoded, which the destructor calls,
    // indexes them up to iFrames.
    pStorage->iFrames = iFrames;
    for (size_t i = 0; i < n; ++i)
    {
        // The extra byte keeps the request above zero for a mesh without vertices or polygons, so
        // a null result means that the allocation failed. Zeroed memory makes an unfilled frame
        // decode to points at the origin.
        pStorage->compressedPositions[i] =
            static_cast<INT16*>(srHeap::allocateZeroed(size_t(iVertices) * 3 * sizeof(INT16) + 1));
        pStorage->compressedVertexNormals[i] =
            static_cast<INT8*>(srHeap::allocateZeroed(size_t(iVertices) * 3 + 1));
        pStorage->compressedPolyNormals[i] =
            static_cast<INT8*>(srHeap::allocateZeroed(size_t(iPolygons) * 3 + 1));
        if (!pStorage->compressedPositions[i])
            srAssertFail("m_psCompVertexLoc[uiCount]", __FILE__, __LINE__, nullptr);
        else if (!pStorage->compressedVertexNormals[i])
            srAssertFail("m_pbCompVertexNormal[uiCount]", __FILE__, __LINE__, nullptr);
        else if (!pStorage->compressedPolyNormals[i])
            srAssertFail("m_pbCompPolyNormal[uiCount]", __FILE__, __LINE__, nullptr);
        else
            continue;
        // The local pointer is the sole owner here, so returning destroys the storage together
        // with the frames allocated so far.
        return false;
    }
    m_pFrames = pStorage;
    // Listed only when complete, so the LRU pass sees no half-built storage.
    Shared().animated.push_back(pStorage.get());
    return true;
}

// Makes the mesh animated, once. A mesh that is already animated keeps its frames and its count
// and answers true, whatever number is asked for. Zero frames, more than 65535, or a size over the
// limit give false.
bool dvMeshModel::SetFrameCount(UINT32 uiFrames)
{
    if (uiFrames == 0)
    {
        srAssertFail("uiFrames", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (IsAnimated())
        return true;
    m_pFrames.reset();
    if (uiFrames > 0xFFFFu || !AllocateFrameStorage(static_cast<INT32>(uiFrames)))
        return false;
    m_iFrameCount = static_cast<INT32>(uiFrames);
    m_uiMeshFlags |= DV_MESH_ANIMATED;
    return true;
}

// Hands out the stored positions of a frame for writing, three values per vertex, which decoding
// multiplies by m_flPositionScale. The storage keeps ownership. EncodeNormals has to follow the
// filling, as it works from these positions.
INT16* dvMeshModel::GetCompressedFrame(INT32 i)
{
    if (!m_pFrames || !Within(i, m_pFrames->iFrames))
        return nullptr;
    // The caller fills it: the decoded copy and the bounds are out of date.
    FreeDecodedArray(m_pFrames->decodedPositions[i], m_pFrames->iVertices);
    for (dvMeshModel* p = GetHead(); p; p = p->m_pNext)
        p->setChanged(SR_MODEL_BOUNDS_DIRTY);
    return m_pFrames->compressedPositions[i];
}

// The LRU choice reads the stamp in the storage, so use by any mesh sharing it keeps the frames
// recent.
void dvMeshModel::StampLastUse()
{
    m_uiLastUse = srGetTickCount();
    if (m_pFrames)
        m_pFrames->uiLastUse = m_uiLastUse;
}

// Returns the array already in the slot, or allocates one with undefined contents that the caller
// must fill. The slot is a reference into the storage, so the assignment below is what records the
// array. Null means no entries, no room in the budget, or a failed allocation.
srVertLoc* dvMeshModel::AllocateDecoded(srVertLoc*& pSlot, INT32 iEntries, const char* zName)
{
    if (pSlot || iEntries <= 0)
        return pSlot;
    UINT32 uiSize = static_cast<UINT32>(iEntries) * DECODED_ENTRY_BYTES;
    MeshShared& s = Shared();
    // Summed in 64 bits so that it cannot wrap. When the budget would be reached, other frames
    // have to give back at least the size of this array; frames that the caller still reads must
    // be pinned by then.
    if (UINT64(s.uiDecodedTotal) + uiSize >= DV_MESH_DECODE_BUDGET && !FreeDecodedFramesLRU(uiSize))
        return nullptr;
    pSlot = static_cast<srVertLoc*>(srHeap::allocate(uiSize));
    if (!pSlot)
    {
        srAssertFail(zName, __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    s.uiDecodedTotal += uiSize;
    return pSlot;
}

// An array already in the slot is kept as it stands, so new compressed data or a new scale shows
// only after the slot is freed, as GetCompressedFrame does.
bool dvMeshModel::DecodeFramePositions(INT32 i, bool fDecode)
{
    if (!m_pFrames || !Within(i, m_pFrames->iFrames))
        return false;
    dvFrameStorage& s = *m_pFrames;
    if (s.decodedPositions[i])
        return true;
    if (!AllocateDecoded(s.decodedPositions[i], s.iVertices, "m_pVertexLoc[uiFrame]"))
        return false;
    // An array that is not decoded yet holds zeros rather than stale values.
    if (fDecode)
        DecodePositions(s.compressedPositions[i], s.iVertices, m_flPositionScale,
                        s.decodedPositions[i]);
    else
        std::memset(s.decodedPositions[i], 0, size_t(s.iVertices) * DECODED_ENTRY_BYTES);
    return true;
}

// Works like DecodeFramePositions for one of the two kinds of normals, which differ in length: one
// per polygon or one per vertex. A kind with no entries gives false.
bool dvMeshModel::DecodeFrameNormals(INT32 i, bool fPolygons, bool fDecode)
{
    if (!m_pFrames || !Within(i, m_pFrames->iFrames))
        return false;
    dvFrameStorage& s = *m_pFrames;
    srVertLoc*& pSlot = fPolygons ? s.decodedPolyNormals[i] : s.decodedVertexNormals[i];
    if (pSlot)
        return true;
    INT32 iEntries = fPolygons ? s.iPolygons : s.iVertices;
    if (!AllocateDecoded(pSlot, iEntries,
                         fPolygons ? "m_pPolyNormal[uiFrame]" : "m_pVertexNormal[uiFrame]"))
        return false;
    if (fDecode)
        DecodeNormals(fPolygons ? s.compressedPolyNormals[i] : s.compressedVertexNormals[i],
                      iEntries, pSlot);
    else
        std::memset(pSlot, 0, size_t(iEntries) * DECODED_ENTRY_BYTES);
    return true;
}

const srVertLoc* dvMeshModel::GetLerpFrame(INT32 i, bool fDecode, float t)
{
    if (!m_pFrames || !Within(i, m_pFrames->iFrames))
        return nullptr;
    dvFrameStorage& s = *m_pFrames;
    if (t > 0.0f && i < s.iFrames - 1)
    {
        // The buffer is resized only when the vertex count differs, so repeated blends do not
        // allocate.
        if (m_blend.size() != static_cast<size_t>(s.iVertices))
        {
            try
            {
                m_blend.assign(static_cast<size_t>(s.iVertices), srVertLoc(0, 0, 0));
            }
            catch (const std::bad_alloc&)
            {
                srAssertFail("m_pLerpBuffer", __FILE__, __LINE__, nullptr);
                return nullptr;
            }
        }
        // Both frames are pinned before either is decoded. Otherwise making room for the second
        // could free the first, which the blend reads.
        PinFrames pin(s, i, i + 1);
        DecodeFramePositions(i, true);
        DecodeFramePositions(i + 1, true);
        const srVertLoc* a = s.decodedPositions[i];
        const srVertLoc* b = s.decodedPositions[i + 1];
        if (m_blend.empty())
            return nullptr;
        // One of the frames could not be decoded. The caller still gets a buffer of the right
        // length, holding the previous blend or zeros.
        if (!a || !b)
            return m_blend.data();
        if (t == 1.0f)
            std::copy(b, b + s.iVertices, m_blend.begin());
        else
            for (INT32 v = 0; v < s.iVertices; ++v)
                m_blend[v] = a[v] * (1.0f - t) + b[v] * t;
        return m_blend.data();
    }
    PinFrames pin(s, i, -1);
    DecodeFramePositions(i, fDecode);
    return s.decodedPositions[i];
}

// The pin ends on return, so the array is sure to stay only until decoded frames are next freed.
// Normals are taken from frame i alone and are not blended.
const srVertLoc* dvMeshModel::GetFrameNormals(INT32 i, bool fDecode)
{
    if (!m_pFrames || !Within(i, m_pFrames->iFrames))
        return nullptr;
    PinFrames pin(*m_pFrames, i, -1);
    DecodeFrameNormals(i, false, fDecode);
    return m_pFrames->decodedVertexNormals[i];
}

const srVertLoc* dvMeshModel::GetFramePolyNormals(INT32 i, bool fDecode)
{
    if (!m_pFrames || !Within(i, m_pFrames->iFrames))
        return nullptr;
    PinFrames pin(*m_pFrames, i, -1);
    DecodeFrameNormals(i, true, fDecode);
    return m_pFrames->decodedPolyNormals[i];
}

// Computes the normals of frame i from its positions and stores them compressed. Polygon normals
// come from the edges, and vertex normals are the sum over the touching polygons. A mesh without
// vertices or polygons has nothing to do and succeeds. False means a missing frame, counts that no
// longer match the storage, or an index out of range.
bool dvMeshModel::EncodeNormals(INT32 i)
{
    INT32 iVertices = getVertexCount();
    INT32 iPolygons = getPolygonCount();
    if (iVertices == 0 || iPolygons == 0)
        return true;
    if (!m_pFrames || !Within(i, m_pFrames->iFrames) || m_pFrames->iVertices != iVertices ||
        m_pFrames->iPolygons != iPolygons || !IndexesFit())
        return false;
    dvFrameStorage& s = *m_pFrames;
    std::vector<srVertLoc> temporary;
    const srVertLoc* pPositions = s.decodedPositions[i];
    // Without a decoded copy the positions go to a local buffer, so encoding a whole animation
    // takes nothing from the decode budget.
    if (!pPositions)
    {
        temporary.resize(static_cast<size_t>(iVertices));
        DecodePositions(s.compressedPositions[i], iVertices, m_flPositionScale, temporary.data());
        pPositions = temporary.data();
    }
    const srPolyVertex* pTriangles = getPolyVertex();
    std::vector<srVertLoc> polyNormals(static_cast<size_t>(iPolygons));
    for (INT32 p = 0; p < iPolygons; ++p)
    {
        const srVertLoc& a = pPositions[pTriangles[p].v[0]];
        const srVertLoc& b = pPositions[pTriangles[p].v[1]];
        const srVertLoc& c = pPositions[pTriangles[p].v[2]];
        // Left unnormalised on purpose of the sums below: the length is twice the triangle's area,
        // so large triangles weigh more. Corners (0,0,0), (1,0,0) and (0,1,0) give (0,0,1), stored
        // as 0, 0, 127.
        polyNormals[p] = (b - a).cross(c - a);
    }

    // Sums per shade index when the mesh has them, else per vertex.
    const INT32* pShade = getShadeIndexTable();
    // Vertices with the same shade index add to one sum and read it back, so they get the same
    // normal and shade smoothly across a seam. An entry out of range falls back to the vertex's
    // own index.
    auto slotOf = [&](INT32 v) { return pShade && Within(pShade[v], iVertices) ? pShade[v] : v; };
    std::vector<srVertLoc> sums(static_cast<size_t>(iVertices), srVertLoc(0, 0, 0));
    for (INT32 p = 0; p < iPolygons; ++p)
        for (INT32 v : pTriangles[p].v)
            sums[slotOf(v)] += polyNormals[p];

    INT8* pVertexOut = s.compressedVertexNormals[i];
    for (INT32 v = 0; v < iVertices; ++v)
    {
        srVertLoc n = sums[slotOf(v)];
        float length = n.length();
        if (length > 0.0f)
            n = n * (1.0f / length);
        // Covers a vertex that no polygon uses and sums that cancel out. The replacement packs to
        // three zero bytes, since 0.000001 * 127 truncates to 0.
        if (IsZero(n) || std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z))
            n.set(ZERO_NORMAL, ZERO_NORMAL, ZERO_NORMAL);
        for (int c = 0; c < 3; ++c)
            pVertexOut[3 * v + c] = PackNormalComponent(n[c]);
    }
    INT8* pPolyOut = s.compressedPolyNormals[i];
    for (INT32 p = 0; p < iPolygons; ++p)
    {
        srVertLoc n = polyNormals[p];
        float length = n.length();
        n = length > 0.0f ? n * (1.0f / length) : srVertLoc(0, 0, 0);
        for (int c = 0; c < 3; ++c)
            pPolyOut[3 * p + c] = PackNormalComponent(n[c]);
    }
    // Decoded normals of the frame are out of date now.
    FreeDecodedArray(s.decodedVertexNormals[i], s.iVertices);
    FreeDecodedArray(s.decodedPolyNormals[i], s.iPolygons);
    return true;
}

// Checks each triangle corner against the vertex count, and each map index when the mesh has both
// maps and an index table. EncodeNormals needs this before it uses the corners as array indexes.
bool dvMeshModel::IndexesFit()
{
    INT32 iVertices = getVertexCount();
    INT32 iMaps = getMapCount();
    const srPolyVertex* pTriangles = getPolyVertex();
    const srPolyUVIndex* pUV = getPolyUVIndex();
    for (INT32 p = 0; p < getPolygonCount(); ++p)
        for (int k = 0; k < 3; ++k)
        {
            if (!Within(pTriangles[p].v[k], iVertices))
                return false;
            if (getMaps() && pUV && !Within(pUV[p].uv[k], iMaps))
                return false;
        }
    return true;
}

// ---- bounds -----------------------------------------------------------------------------------

void dvMeshModel::calculateBounds()
{
    // The box starts as the point at the origin and only grows, so it always contains the origin:
    // a mesh spanning 5 to 9 in x gets 0 to 9.
    srVector3T<float> lo{0, 0, 0}, hi{0, 0, 0};
    auto merge = [&](const srVertLoc* pPoints, INT32 iCount)
    {
        for (INT32 v = 0; v < iCount; ++v)
            for (int c = 0; c < 3; ++c)
            {
                lo[c] = std::min(lo[c], pPoints[v][c]);
                hi[c] = std::max(hi[c], pPoints[v][c]);
            }
    };
    std::vector<srVertLoc> temporary;
    for (dvMeshModel* p = GetHead(); p; p = p->m_pNext)
    {
        if (p->IsAnimated() && p->m_pFrames)
        {
            dvFrameStorage& s = *p->m_pFrames;
            temporary.resize(static_cast<size_t>(s.iVertices));
            // All frames are merged, so the box holds for the whole animation and need not change
            // with the frame shown.
            for (INT32 f = 0; f < s.iFrames; ++f)
            {
                // Decoded outside the budget: a temporary copy.
                DecodePositions(s.compressedPositions[f], s.iVertices, p->m_flPositionScale,
                                temporary.data());
                merge(temporary.data(), s.iVertices);
            }
        }
        else
            merge(p->getVertexLoc(), p->getVertexCount());
    }
    srVector3T<float> centre = (lo + hi) * 0.5f;
    // Half the diagonal of the box, so the sphere encloses it. A box from (0,0,0) to (2,4,4) has
    // its centre at (1,2,2) and a radius of 3.
    float radius = (hi - centre).length();
    for (dvMeshModel* p = GetHead(); p; p = p->m_pNext)
        p->setBounds(lo, hi, centre, radius);
}

// ---- lighting ----------------------------------------------------------------------------------

void dvMeshModel::SetLightColour(const srVector3T<float>& colour)
{
    // An unchanged colour leaves the flag alone and so saves a rebuild of the vertex colours.
    if (colour == m_vLightColour)
        return;
    m_vLightColour = colour;
    m_uiMeshFlags |= DV_MESH_COLOURS_STALE;
}

// Values other than 0 and 1 are ignored. Set 1 is shown without the light colour and the level
// ambient; see UpdateVertexColours.
void dvMeshModel::SetActiveColourSet(INT32 iSet)
{
    if (iSet == 0 || iSet == 1)
    {
        m_iActiveSet = iSet;
        m_uiMeshFlags |= DV_MESH_COLOURS_STALE;
    }
}

// Returns the colour set, made on request with one black entry per vertex; a negative iSet means
// the active one. The mesh gets its own lighting once a set and the light factors both exist,
// whichever was made first.
srVector3T<float>* dvMeshModel::EnsureFrameBuffer(bool fCreate, INT32 iSet)
{
    if (iSet < 0)
        iSet = m_iActiveSet;
    if (iSet > 1)
        return nullptr;
    std::vector<srVector3T<float>>& set = m_aColourSets[iSet];
    if (set.empty() && fCreate && getVertexCount() > 0)
    {
        set.assign(static_cast<size_t>(getVertexCount()), srVector3T<float>(0, 0, 0));
        if (!m_factors.empty())
            m_ubOwnLighting = 1;
    }
    return set.empty() ? nullptr : set.data();
}

float* dvMeshModel::EnsureVertexValueBuffer(bool fCreate)
{
    if (m_factors.empty() && fCreate && getVertexCount() > 0)
    {
        // A factor of 1 lets the light through in full, so new factors do not change the lighting.
        m_factors.assign(static_cast<size_t>(getVertexCount()), 1.0f);
        m_ubOwnLighting = 1;
    }
    return m_factors.empty() ? nullptr : m_factors.data();
}

// Rebuilds the vertex colours as light * factor * diffuse + set + ambient, times the world factor.
// With light 0.8, factor 0.5, diffuse 0.5, set 0.1, ambient 0.2 and world factor 0.5, a channel
// gives 0.2, then 0.3, 0.5 and finally 0.25.
void dvMeshModel::UpdateVertexColours()
{
    MeshShared& shared = Shared();
    // The flag stays set while lighting is off, so the rebuild happens once lighting is on again.
    // The size check below leaves it set too.
    if (!(m_uiMeshFlags & DV_MESH_COLOURS_STALE) || shared.fNoLighting)
        return;
    INT32 iVertices = getVertexCount();
    std::vector<srVector3T<float>>& set = m_aColourSets[m_iActiveSet];
    srVector3T<float>* pOut = getVertexColors(0);
    if (set.size() != size_t(iVertices) || m_factors.size() != size_t(iVertices) || !pOut)
        return;
    const srVector3T<float>& L = m_vLightColour;
    const srVector3T<float>& ambient = shared.levelAmbient;
    bool fLit = !IsZero(L) && m_iActiveSet != 1;
    bool fAmbient = !IsZero(ambient) && m_iActiveSet != 1;
    srMaterial* const* ppMaterials = getVertexMaterials(0);
    srVector4T<float> white{1, 1, 1, 1};
    // Stands in when there are no materials per vertex: the mesh's own diffuse colour, or white,
    // which leaves the light unchanged.
    const srVector4T<float>& d0 = getMaterial() ? getMaterial()->getDiffuse() : white;
    for (INT32 v = 0; v < iVertices; ++v)
    {
        srVector3T<float> c{0, 0, 0};
        if (ppMaterials)
        {
            if (fLit)
                c = L * m_factors[v];
            // A vertex without a material keeps the bare light colour.
            if (srMaterial* pMaterial = ppMaterials[v])
            {
                const srVector4T<float>& d = pMaterial->getDiffuse();
                c.set(c.x * d.x, c.y * d.y, c.z * d.z);
            }
        }
        else if (fLit)
            c = srVector3T<float>(d0.x * L.x, d0.y * L.y, d0.z * L.z) * m_factors[v];
        c += set[v];
        if (fAmbient)
            c += ambient;
        pOut[v] = c;
    }
    float f = shared.flWorldLight;
    // Done last, so the factor dims the stored colours and the ambient as well as the light.
    if (f != 1.0f)
        for (INT32 v = 0; v < iVertices; ++v)
            pOut[v] = f > 0.0f ? pOut[v] * f : srVector3T<float>(0, 0, 0);
    m_uiMeshFlags &= ~DV_MESH_COLOURS_STALE;
    setChanged(SR_MODEL_COLORS_CHANGED);
}

const srTriMesh* dvMeshModel::getTriMesh()
{
    // Has to run before the base class hands out the record, so that the record carries the new
    // colours.
    UpdateVertexColours();
    return srMeshModel::getTriMesh();
}

void dvMeshModel::getTriMesh(srTriMesh& record)
{
    // Goes through the other overload, so the colours are brought up to date here too.
    record = *getTriMesh();
}

// ---- drawing ------------------------------------------------------------------------------------

void dvMeshModel::renderTriMesh(srGERD* device, srTriMesh& record)
{
    // Without polygon normals no faces can be selected here, so the device culls the back faces.
    RenderRecord(device, record, nullptr);
}

// Draws the record once for each side it has, from the highest side down to side 0. With polygon
// normals, one per triangle in the space of the positions, the faces are chosen here. Records
// without triangles, vertices or their arrays are ignored.
void dvMeshModel::RenderRecord(srGERD* pDevice, srTriMesh& record, const srVertLoc* pPolyNormals)
{
    if (!pDevice || record.iTriangleCount <= 0 || record.iVertexCount <= 0 || !record.pTriangles ||
        !record.pPositions)
        return;
    // Paired with the pop at the end; a return added in between would leave the enable state
    // pushed.
    pDevice->pushEnableState();
    // A toggle flips the state, so it must be tested first or an enabled state would be switched
    // off.
    if ((record.uiFlags & SR_CULL_SEE_THROUGH) && !pDevice->isEnabled(SR_ENABLE_TRANSLUCENT))
        pDevice->toggle(SR_ENABLE_TRANSLUCENT);

    // The engine selects the faces turned to the eye and the device culls nothing.
    std::vector<INT32>& visible = Shared().visible;
    bool fSelected = false;
    srVector3T<float> eye{0, 0, 0};
    if (Shared().fNoCulling)
        pDevice->setCullMode(SR_CULL_NONE);
    else if (pPolyNormals)
    {
        pDevice->setCullMode(SR_CULL_NONE);
        // The eye in the mesh's own space, so that it can be compared with untransformed positions
        // and normals.
        eye = pDevice->getInverseMatrix(SR_MATRIX_MODELVIEW).translation();
        fSelected = true;
    }
    else
        pDevice->setCullMode(SR_CULL_BACK);
    INT32 iWinding = pDevice->getWinding();
    auto select = [&](bool fFront)
    {
        visible.clear();
        // Starts from the active table when there is one, so polygons left out by a skin or filter
        // stay out of both sides.
        INT32 iCount = record.piActiveTable ? record.iActiveCount : record.iTriangleCount;
        for (INT32 i = 0; i < iCount; ++i)
        {
            INT32 t = record.piActiveTable ? record.piActiveTable[i] : i;
            if (!Within(t, record.iTriangleCount) ||
                !Within(record.pTriangles[t].v[1], record.iVertexCount))
                continue;
            // Positive when the eye lies on the side the normal points to: normal (0,0,1), a
            // corner at the origin and the eye at (0,0,5) give 5, a front face for winding 0.
            // Another winding reverses the test, and edge-on triangles count as front in both.
            float d = (eye - record.pPositions[record.pTriangles[t].v[1]]).dot(pPolyNormals[t]);
            bool fTurnedToEye = iWinding == 0 ? d >= 0.0f : d <= 0.0f;
            if (fTurnedToEye == fFront)
                visible.push_back(t);
        }
    };

    for (INT32 side = SR_SIDES - 1; side >= 0; --side)
    {
        if (!(record.uiSides & (1u << side)) || record.aiStageCount[side] <= 0)
            continue;
        // Side 0 takes the faces turned to the eye, and the other sides take the rest. The shared
        // list is refilled on each pass.
        if (fSelected)
            select(side == 0);
        srTriMeshPipeline* pPipe = InstallTriMeshPipeline(pDevice);
        pPipe->setMesh(record.iTriangleCount, record.pTriangles, record.iVertexCount,
                       record.pPositions, record.pNormals);
        if (fSelected)
            pPipe->setTriangleList(visible.data(), static_cast<INT32>(visible.size()));
        else if (record.piActiveTable)
            pPipe->setTriangleList(record.piActiveTable, record.iActiveCount);
        // The flags rule a test out: the sphere is used unless barred, then the box, and with both
        // barred no bounds are passed.
        if (!(record.uiFlags & SR_CULL_NO_SPHERE))
            pPipe->setBounds(1, record.vBoxMin, record.vBoxMax, record.vSphereCentre,
                             record.fSphereRadius);
        else if (!(record.uiFlags & SR_CULL_NO_BOX))
            pPipe->setBounds(2, record.vBoxMin, record.vBoxMax, record.vSphereCentre,
                             record.fSphereRadius);
        pPipe->setDepthValue(record.fDepthValue);
        dvTriMeshPipeline* pEngine = GetEnginePipeline();
        for (INT32 s = 0; s < record.aiStageCount[side] && s < SR_MAX_STAGES; ++s)
        {
            pPipe->addStage() = record.aStages[side][s];
            // A stage without a shader of its own takes the record's default, through the engine's
            // pipeline when there is one.
            if (record.aStages[side][s].uiShader == 0)
            {
                if (pEngine)
                    pEngine->SetPipelineState(record.uiDefaultShader);
                else
                    pPipe->setDefaultShader(record.uiDefaultShader);
            }
        }
        if (pPipe == srTriMeshPipeline::pipe)
            pPipe->flush();
    }
    pDevice->popEnableState();
    // Marks the frames as just used, which puts them at the back of the queue for freeing.
    StampLastUse();
}

// ---- markers ------------------------------------------------------------------------------------

void dvMeshModel::AddMarker(INT16 sVertex, INT16 sId)
{
    // An id occurs once: adding it again moves the marker to the new vertex. The two vectors run
    // in parallel and must grow together.
    for (size_t i = 0; i < m_markerIds.size(); ++i)
        if (m_markerIds[i] == sId)
        {
            m_markerVertices[i] = sVertex;
            return;
        }
    m_markerVertices.push_back(sVertex);
    m_markerIds.push_back(sId);
}

INT32 dvMeshModel::GetMarkerVertex(INT16 sId) const
{
    // Ids with the top bit set, the negative ones, are taken as no marker: -1 is 0xFFFF and gives
    // -1 at once.
    if (static_cast<UINT16>(sId) & 0x8000)
        return -1;
    for (size_t i = 0; i < m_markerIds.size(); ++i)
        if (m_markerIds[i] == sId)
            return m_markerVertices[i];
    return -1;
}

// ---- skins --------------------------------------------------------------------------------------

INT32 dvMeshModel::SkinIndexOfId(INT32 iId) const
{
    // An id stays with its skin for life, while an index shifts when an earlier skin is removed.
    // Callers keep ids and translate them here.
    for (size_t i = 0; i < m_skins.size(); ++i)
        if (m_skins[i].iId == iId)
            return static_cast<INT32>(i);
    return -1;
}

INT32 dvMeshModel::GetSkinId(INT32 iIndex) const
{
    return Within(iIndex, GetSkinCount()) ? m_skins[iIndex].iId : -1;
}

const char* dvMeshModel::GetSkinName(INT32 iIndex) const
{
    return Within(iIndex, GetSkinCount()) ? m_skins[iIndex].name.c_str() : nullptr;
}

bool dvMeshModel::SetSkinPolygonTexture(INT32 iId, INT32 iPolygon, srTexture* pTexture)
{
    INT32 iIndex = SkinIndexOfId(iId);
    if (iIndex < 0 || !Within(iPolygon, static_cast<INT32>(m_skins[iIndex].textures.size())))
        return false;
    // Swaps the counted reference, so the skin holds one to the new texture and none to the old. A
    // null texture leaves the polygon untextured.
    srAssignRef(m_skins[iIndex].textures[iPolygon], pTexture);
    return true;
}

// Makes a skin that starts as a copy of another skin's textures or, if the source id is unknown,
// of the mesh's own. Returns the new id, or -1 for a null name, a name already in use in any
// letter case, or no textures to copy.
INT32 dvMeshModel::AddSkin(const char* zName, INT32 iSourceId)
{
    if (!zName || FindSkin(zName) >= 0)
        return -1;
    INT32 iPolygons = getPolygonCount();
    std::vector<srTexture*> source;
    INT32 iSource = SkinIndexOfId(iSourceId);
    if (iSource >= 0)
        source = m_skins[iSource].textures;
    else if (getPolyTextures())
        source.assign(getPolyTextures(), getPolyTextures() + iPolygons);
    else
        return -1;
    // Takes the lowest free id, so ids of removed skins come back into use: with 0, 1 and 3 taken
    // the new one is 2.
    INT32 iId = 0;
    while (SkinIndexOfId(iId) >= 0)
        ++iId;
    Skin skin;
    skin.iId = iId;
    skin.textures = source;
    for (srTexture* pTexture : skin.textures)
        if (pTexture)
            pTexture->addReference();
    skin.name = zName;
    m_skins.push_back(std::move(skin));
    return iId;
}

// Returns an index, not an id; GetSkinId turns it into one.
INT32 dvMeshModel::FindSkin(const char* zName) const
{
    for (size_t i = 0; i < m_skins.size(); ++i)
        if (SameName(m_skins[i].name.c_str(), zName))
            return static_cast<INT32>(i);
    return -1;
}

srTexture* const* dvMeshModel::GetSkinTextures(INT32 iId) const
{
    INT32 iIndex = SkinIndexOfId(iId);
    if (iIndex < 0 || m_skins[iIndex].textures.empty())
        return nullptr;
    return m_skins[iIndex].textures.data();
}

void dvMeshModel::ReleaseSkin(Skin& skin)
{
    for (srTexture*& pTexture : skin.textures)
        srReleaseRef(pTexture);
}

void dvMeshModel::RemoveSkin(INT32 iIndex)
{
    if (!Within(iIndex, GetSkinCount()))
        return;
    // The references are given back by hand first; after the erase the texture pointers are gone.
    ReleaseSkin(m_skins[iIndex]);
    m_skins.erase(m_skins.begin() + iIndex);
}

void dvMeshModel::RemoveSkinsNamed(const char* zName)
{
    // Runs backwards because RemoveSkin moves the later skins down by one, and a forward walk
    // would skip the skin after a removed one.
    for (INT32 i = GetSkinCount() - 1; i >= 0; --i)
        if (SameName(m_skins[i].name.c_str(), zName, SKIN_NAME_COMPARED))
            RemoveSkin(i);
}

// A skin answers for itself alone: a polygon beyond its list has no texture and does not fall back
// to the mesh's.
srTexture* dvMeshModel::PolygonTexture(INT32 iPolygon, const Skin* pSkin) const
{
    if (pSkin)
        return Within(iPolygon, static_cast<INT32>(pSkin->textures.size()))
                   ? pSkin->textures[iPolygon]
                   : nullptr;
    return getPolyTexture(iPolygon);
}

// Gives the polygons to draw for a skin, or for the plain mesh when the id is negative or unknown.
// Null means no restriction, and a pointer with a count of 0 means draw nothing; RenderRecord
// reads its active table by the same rule. Of 10 polygons with 3 blank, 7 are listed; with none
// blank the result is null.
const INT32* dvMeshModel::GetActivePolygons(INT32 iId, INT32* piCount, bool fBuild)
{
    INT32 iIndex = iId >= 0 ? SkinIndexOfId(iId) : -1;
    Skin* pSkin = iIndex >= 0 ? &m_skins[iIndex] : nullptr;
    // The automap filter replaces the default table but does not touch skins.
    if (pSkin == nullptr && m_fAutomapFilter)
    {
        static const INT32 s_noPolygon = 0;
        if (piCount)
            *piCount = static_cast<INT32>(m_automapActive.size());
        return m_automapActive.empty() ? &s_noPolygon : m_automapActive.data();
    }
    std::vector<INT32>& table = pSkin ? pSkin->active : m_defaultActive;
    bool& fMade = pSkin ? pSkin->fActive : m_fDefaultActive;
    bool& fChecked = pSkin ? pSkin->fChecked : m_fDefaultChecked;
    // The table is built once, on the first request that allows it. fChecked remembers a build
    // that found nothing to leave out, so the textures are not searched again.
    if (!fMade && !fChecked && fBuild)
    {
        fChecked = true;
        table.clear();
        for (INT32 p = 0; p < getPolygonCount(); ++p)
            if (!StartsWithBlank(PolygonTexture(p, pSkin)))
                table.push_back(p);
        // A table listing all polygons would restrict nothing, so it is dropped and the result
        // stays null.
        fMade = static_cast<INT32>(table.size()) != getPolygonCount();
        if (!fMade)
            table.clear();
    }
    if (piCount)
        *piCount = fMade ? static_cast<INT32>(table.size()) : 0;
    // A made table may be empty: nothing is drawn then.
    static const INT32 s_none = 0;
    return fMade ? (table.empty() ? &s_none : table.data()) : nullptr;
}

// Rebuilds the default table from the names alone. A polygon without a texture or texture name
// matches none of them and stays visible.
void dvMeshModel::HideTextures(const std::vector<std::string>& names)
{
    m_defaultActive.clear();
    for (INT32 p = 0; p < getPolygonCount(); ++p)
    {
        srTexture* pTexture = getPolyTexture(p);
        const char* zName = pTexture ? pTexture->getTextureName() : nullptr;
        bool fHidden = false;
        for (const std::string& name : names)
            fHidden = fHidden || SameName(zName, name.c_str());
        if (!fHidden)
            m_defaultActive.push_back(p);
    }
    // Stops GetActivePolygons from building the default table over this one, even when nothing was
    // hidden.
    m_fDefaultChecked = true;
    m_fDefaultActive = static_cast<INT32>(m_defaultActive.size()) != getPolygonCount();
    if (!m_fDefaultActive)
        m_defaultActive.clear();
}

// Leaves out blank textures as well as the named ones. The result has a table of its own, so the
// default table survives and applies again after ClearAutomapFilter.
void dvMeshModel::SetAutomapFilter(const std::vector<std::string>& names)
{
    m_automapActive.clear();
    for (INT32 p = 0; p < getPolygonCount(); ++p)
    {
        srTexture* pTexture = getPolyTexture(p);
        const char* zName = pTexture ? pTexture->getTextureName() : nullptr;
        bool fLeftOut = StartsWithBlank(pTexture);
        for (const std::string& name : names)
            fLeftOut = fLeftOut || SameName(zName, name.c_str());
        if (!fLeftOut)
            m_automapActive.push_back(p);
    }
    m_fAutomapFilter = static_cast<INT32>(m_automapActive.size()) != getPolygonCount();
    if (!m_fAutomapFilter)
        m_automapActive.clear();
}

void dvMeshModel::ClearAutomapFilter()
{
    m_automapActive.clear();
    m_fAutomapFilter = false;
}

void dvMeshModel::ClearHiddenTextures()
{
    m_defaultActive.clear();
    m_fDefaultActive = false;
    // Lets the next GetActivePolygons build the default table afresh by the blank rule.
    m_fDefaultChecked = false;
}

namespace
{
// Shared by all meshes. It is just stored and handed back here; the drawing above does not read
// it.
bool s_fMeshDepthFlag = false;
} // namespace

void SetMeshDepthFlag(bool fOn)
{
    s_fMeshDepthFlag = fOn;
}

bool IsMeshDepthFlagSet()
{
    return s_fMeshDepthFlag;
}
