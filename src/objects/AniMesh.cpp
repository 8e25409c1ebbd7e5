/*
 * Loads the meshes of animation frames, measures them and keeps the loaded ones within a memory
 * budget. AniMeshReadHeader either reads the frames at once or notes where they lie; in the second
 * case the first request for a frame, the bounds or the radius loads them. A load adds the mesh's
 * size to a shared total and then evicts the lazy meshes that were used longest ago. AniMeshUnload
 * takes the size off again but keeps the header data, so the frames can be read anew. AniMeshInit
 * has to run before the first load, because it sets the total to zero.
 */
#include "objects/AniMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/DebugOutput.h"
#include "render/ReadMesh.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"

namespace
{
constexpr const char* NODE_NAME = "AniMeshReallyReadFromFile";
constexpr const char* DUPLICATE_NAME = "Ani Mesh Duplicate Instance";
constexpr UINT32 HIDDEN_NODE_FLAG = 0;
// A decoded vertex position, vertex normal or polygon normal.
constexpr INT64 DECODED_ENTRY_BYTES = 12;

// iTotal is the sum of iSize over the loaded meshes, lazy or not. The list holds lazy meshes
// without owning them; a mesh enters it when it is loaded or duplicated, stays after an unload and
// leaves when it is freed.
struct MeshCache
{
    UINT32 uiUseCounter = 0;
    INT32 iTotal = 0;
    INT32 iBudget = ANIMESH_DEFAULT_BUDGET;
    std::vector<AniMesh*> lazy;
};

// The local static is built on first use, so the order in which other files' statics are built
// does not matter.
MeshCache& Cache()
{
    static MeshCache s_cache;
    return s_cache;
}

// A lower stamp means an older use; AniMeshEvict picks the lowest.
void Stamp(AniMesh* p)
{
    p->uiLastUse = Cache().uiUseCounter++;
}

// Reports a null mesh and also returns false, so callers can still leave if the assertion comes
// back.
bool Check(const AniMesh* p)
{
    if (p == nullptr)
        srAssertFail("pAniMesh", __FILE__, __LINE__, nullptr);
    return p != nullptr;
}

// The count is checked as well, so a read at the end of the file fails even if the call itself
// succeeds.
bool ReadByte(FileHandle hFile, UINT8* pByte)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pByte, 1, &uiRead) && uiRead == 1;
}

// The mesh's own file, opened at its record.
FileHandle OpenOwnFile(const AniMesh* p)
{
    const FileHandle hFile =
        FileOpen(p->strFilename.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
    {
        DebugMessage(FormatString("Couldn't open %s", p->strFilename.c_str()), __LINE__, __FILE__);
        return 0;
    }
    // The offset leads to the record's frame count byte, where both readers begin. The caller must
    // close the returned handle.
    FileSeek(hFile, p->iFileOffset, FILE_SEEK_FROM_START);
    return hFile;
}

// Rebuilds the reading context from what the mesh itself stores, so a late load uses the same
// world and bitmap directory as the header did.
MeshReadInfo ContextOf(const AniMesh* p, FileHandle hFile)
{
    MeshReadInfo info;
    info.pWorld = p->pWorld;
    info.hFile = hFile;
    info.strBitmapDir = p->strBitmapDir;
    info.strFileName = p->strFilename;
    return info;
}

// Follows the node's chain of models. A null node has none, so frames without a mesh need no test
// by the caller.
template <class F> void ForEachModel(dvModelInstance* pNode, F&& visit)
{
    if (pNode == nullptr)
        return;
    for (dvMeshModel* pModel = pNode->GetMeshModel(); pModel != nullptr; pModel = pModel->GetNext())
        visit(pModel);
}

// Grows the box lo..hi just enough to take in a..b: 0..4 on x widened by 3..9 becomes 0..9.
void Widen(Vector3& lo, Vector3& hi, const srVector3T<float>& a, const srVector3T<float>& b)
{
    lo = Vector3(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
    hi = Vector3(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
}

// The bytes every frame of the node's models takes decoded.
INT64 DecodedBytes(dvModelInstance* pNode)
{
    INT64 iBytes = 0;
    ForEachModel(pNode, [&](dvMeshModel* pModel) {
        // Each frame counts two entries a vertex and one a polygon. With 10 frames, 100 vertices
        // and 150 polygons that is 10 * (200 + 150) * 12 = 42000 bytes. A frame count of 0 counts
        // as 1.
        const INT64 iFrames = std::max<INT64>(1, pModel->GetFrameCount());
        iBytes += iFrames * (2 * INT64(pModel->getVertexCount()) + pModel->getPolygonCount()) *
                  DECODED_ENTRY_BYTES;
    });
    return iBytes;
}

// Takes the node out of its parent before dropping the reference that Keep or AniMeshDuplicate
// added. The pointer is passed by reference and set to null, so a second call does nothing.
void ReleaseNode(dvModelInstance*& pNode)
{
    if (pNode == nullptr)
        return;
    pNode->setParent(nullptr);
    pNode->setFlag(HIDDEN_NODE_FLAG);
    pNode->release();
    pNode = nullptr;
}

// The added reference keeps the node alive while the mesh holds it; ReleaseNode gives it back.
void Keep(dvModelInstance* pNode)
{
    if (pNode == nullptr)
        return;
    pNode->setName(NODE_NAME);
    pNode->addReference();
}

// Frame 3 of "rat.msh" with LOD 1 at offset 2048 is named "rat.msh::3::1::2048". Without a file
// name the result is empty, as nothing would tell the frame apart from others.
std::string FrameName(const AniMesh* p, INT32 iFrame)
{
    if (p->strFilename.empty())
        return std::string();
    // The record's offset is part of the name: a file that holds several
    // animations (a processed level's props) must not share their frames.
    char zName[ANIMESH_FILE_NAME_SIZE + 48];
    std::snprintf(zName, sizeof(zName), "%s::%d::%d::%d", p->strFilename.c_str(), iFrame,
                  p->ubLOD, p->iFileOffset);
    return zName;
}

// Reads an index byte and a mesh object for each frame. The first mesh decides the layout: if its
// model holds two or more frames, it stands for the whole animation. On failure the frames read so
// far stay in the list, and the caller must drop them.
bool ReadFrames(MeshReadInfo& info, AniMesh* p)
{
    UINT8 ubIndex = 0;
    dvModelInstance* pFirst = nullptr;
    if (!ReadByte(info.hFile, &ubIndex) ||
        !ReadMeshObject(&info, &pFirst, FrameName(p, 0).c_str()) || pFirst == nullptr)
    {
        srAssertFail("fSuccess", __FILE__, __LINE__, nullptr);
        return false;
    }
    Keep(pFirst);
    dvMeshModel* pModel = pFirst->GetMeshModel();
    if (pModel != nullptr && pModel->GetFrameCount() >= 2)
    {
        p->ubFlags |= ANIMESH_ONE_MODEL;
        p->ppsrMeshes.assign(1, pFirst);
        return true;
    }
    p->ppsrMeshes.assign(p->ubFrames > 0 ? p->ubFrames : 1, nullptr);
    // The first mesh goes into slot 0 whatever its index byte says; the later ones are placed by
    // their index.
    p->ppsrMeshes[0] = pFirst;
    for (INT32 i = 1; i < p->ubFrames; ++i)
    {
        dvModelInstance* pNode = nullptr;
        if (!ReadByte(info.hFile, &ubIndex) ||
            !ReadMeshObject(&info, &pNode, FrameName(p, i).c_str()) || pNode == nullptr)
        {
            srAssertFail("fSuccess", __FILE__, __LINE__, nullptr);
            return false;
        }
        Keep(pNode);
        // The index comes from the file and must fit the list. This node is not in the list yet,
        // so DropFrames would miss it and it is released here.
        if (ubIndex >= p->ubFrames)
        {
            ReleaseNode(pNode);
            return false;
        }
        // A frame given twice keeps its last mesh.
        ReleaseNode(p->ppsrMeshes[ubIndex]);
        p->ppsrMeshes[ubIndex] = pNode;
    }
    return true;
}

void DropFrames(AniMesh* p)
{
    for (dvModelInstance*& pNode : p->ppsrMeshes)
        ReleaseNode(pNode);
    p->ppsrMeshes.clear();
}

void MeasureFrames(AniMesh* p)
{
    // The radius is the largest of the frame radii. The box starts at the origin and so takes it
    // in: models from 5 to 8 on x give 0 to 8.
    p->flRadius = 0.0f;
    for (INT32 i = 0; i < static_cast<INT32>(p->ppsrMeshes.size()); ++i)
        p->flRadius = std::max(p->flRadius, AniMeshFrameRadius(p, i));
    Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    INT64 iBytes = 0;
    for (dvModelInstance* pNode : p->ppsrMeshes)
    {
        ForEachModel(pNode, [&](dvMeshModel* pModel) {
            srVector3T<float> a, b;
            if (pModel->getBoundingBox(a, b))
                Widen(lo, hi, a, b);
        });
        iBytes += DecodedBytes(pNode);
    }
    p->vBoundMin = lo;
    p->vBoundMax = hi;
    p->ubFlags |= ANIMESH_BOUNDS_KNOWN;
    // The sum is made in 64 bits and capped, so a huge mesh cannot turn into a negative size.
    p->iSize = static_cast<INT32>(std::min<INT64>(iBytes, INT32(0x7FFFFFFF)));
}

// Handle 0 makes the reader open the mesh's own file and close it again.
bool EnsureLoaded(AniMesh* p)
{
    return (p->ubFlags & ANIMESH_LOADED) != 0 || AniMeshReallyReadFromFile(0, p, true);
}
} // namespace

INT32 AniMeshTotalSize()
{
    return Cache().iTotal;
}

INT32 AniMeshBudget()
{
    return Cache().iBudget;
}

INT32 AniMeshCachedCount()
{
    return static_cast<INT32>(Cache().lazy.size());
}

// A budget of 0 or less selects the default. The list is emptied without unloading its meshes, and
// a mesh loaded earlier would later take its size off a total that no longer holds it.
void AniMeshInit(INT32 iBudget, INT32)
{
    MeshCache& cache = Cache();
    cache.uiUseCounter = 0;
    cache.iTotal = 0;
    cache.iBudget = iBudget > 0 ? iBudget : ANIMESH_DEFAULT_BUDGET;
    cache.lazy.clear();
}

void AniMeshShutdown()
{
    // Forgets the meshes without deleting them; they are still freed through AniMeshFree.
    Cache().lazy.clear();
    Cache().lazy.shrink_to_fit();
}

AniMesh* AniMeshCreate()
{
    // This form of new gives null instead of throwing. The caller owns the mesh and gives it back
    // through AniMeshFree.
    AniMesh* p = new (std::nothrow) AniMesh();
    if (p == nullptr)
        srAssertFail("pAniMesh", __FILE__, __LINE__, nullptr);
    return p;
}

void AniMeshFree(AniMesh* pAniMesh)
{
    if (!Check(pAniMesh))
        return;
    // The unload takes the size off the total. The pointer must then leave the list before the
    // delete, or a later eviction would read a deleted mesh.
    if (pAniMesh->ubFlags & ANIMESH_LOADED)
        AniMeshUnload(pAniMesh, true);
    std::vector<AniMesh*>& lazy = Cache().lazy;
    lazy.erase(std::remove(lazy.begin(), lazy.end(), pAniMesh), lazy.end());
    delete pAniMesh;
}

bool AniMeshReadHeader(MeshReadInfo* pInfo, AniMesh* pAniMesh, bool fLoadNow)
{
    if (pInfo == nullptr || pAniMesh == nullptr)
    {
        srAssertFail("pInfo&&pAniMesh", __FILE__, __LINE__, nullptr);
        return false;
    }
    pAniMesh->strBitmapDir = pInfo->strBitmapDir.substr(0, ANIMESH_BITMAP_DIR_SIZE - 1);
    pAniMesh->pWorld = pInfo->pWorld;
    pAniMesh->ubFlags = 0;
    pAniMesh->uiLastUse = 0;
    if (!pInfo->strFileName.empty())
        pAniMesh->strFilename = pInfo->strFileName.substr(0, ANIMESH_FILE_NAME_SIZE - 1);
    // Noted before the frames are read or skipped, since a later load seeks back to this place.
    pAniMesh->iFileOffset = FileGetPos(pInfo->hFile);
    // Such a mesh does not get the lazy flag, so it stays out of the list and is not evicted.
    if (fLoadNow)
        return AniMeshReallyReadFromFile(pInfo->hFile, pAniMesh, true);
    if (!AniMeshSkipFrames(pInfo->hFile, pAniMesh))
        return false;
    // The mesh joins the cache list later, when its frames are first loaded.
    pAniMesh->ubFlags = ANIMESH_COUNT_KNOWN | ANIMESH_LAZY;
    return true;
}

// Learns the frame count without building meshes. With handle 0 it opens and closes the mesh's own
// file; a handle passed in stays open.
bool AniMeshSkipFrames(FileHandle hFile, AniMesh* pAniMesh)
{
    if (!Check(pAniMesh))
        return false;
    const bool fOwn = hFile == 0;
    if (fOwn && (hFile = OpenOwnFile(pAniMesh)) == 0)
        return false;
    bool fOk = ReadByte(hFile, &pAniMesh->ubFrames);
    if (fOk)
    {
        pAniMesh->ubFlags |= ANIMESH_COUNT_KNOWN;
        MeshReadInfo info = ContextOf(pAniMesh, hFile);
        UINT8 ubIndex = 0;
        // A frame that cannot be skipped ends the walk but does not change the result, which tells
        // whether the count was read.
        for (INT32 i = 0; i < pAniMesh->ubFrames; ++i)
            if (!ReadByte(hFile, &ubIndex) || SkipReadMaterials(&info) == 0)
                break;
    }
    if (fOwn)
        FileClose(hFile);
    return fOk;
}

// Reads the record's frames from the given file, or from the mesh's own file for handle 0. The
// loaded flag, the stamp and the total change after a full success alone.
bool AniMeshReallyReadFromFile(FileHandle hFile, AniMesh* pAniMesh, bool)
{
    if (!Check(pAniMesh))
        return false;
    const bool fOwn = hFile == 0;
    if (fOwn && (hFile = OpenOwnFile(pAniMesh)) == 0)
        return false;
    bool fOk = ReadByte(hFile, &pAniMesh->ubFrames);
    if (!fOk)
        srAssertFail("fSuccess", __FILE__, __LINE__, nullptr);
    else
        pAniMesh->ubFlags |= ANIMESH_COUNT_KNOWN;
    // A record of no frames has nothing to show.
    if (fOk && pAniMesh->ubFrames == 0)
        fOk = false;
    if (fOk)
    {
        MeshReadInfo info = ContextOf(pAniMesh, hFile);
        fOk = ReadFrames(info, pAniMesh);
        // Releases the frames that were read before the failure, so a failed load leaves none
        // behind.
        if (!fOk)
            DropFrames(pAniMesh);
    }
    if (fOk)
    {
        pAniMesh->ubFlags |= ANIMESH_LOADED;
        Stamp(pAniMesh);
        // Must come before the total is raised, because it sets iSize. The unload subtracts the
        // same field, so it must not change while the mesh is loaded.
        MeasureFrames(pAniMesh);
        Cache().iTotal += pAniMesh->iSize;
    }
    if (fOwn)
        FileClose(hFile);
    if (!fOk)
        return false;
    // An evicted mesh stays in the list, so a reload must not add it a second time.
    std::vector<AniMesh*>& lazy = Cache().lazy;
    if ((pAniMesh->ubFlags & ANIMESH_LAZY) &&
        std::find(lazy.begin(), lazy.end(), pAniMesh) == lazy.end())
        lazy.push_back(pAniMesh);
    // The fresh mesh is named as the one to keep; otherwise a mesh larger than the budget could be
    // thrown out by its own load.
    AniMeshEvict(pAniMesh);
    return true;
}

// A mesh without the lazy flag is refused unless fForce is set. The flags for a known count and
// known bounds stay, so those questions can be answered without reading the file again.
bool AniMeshUnload(AniMesh* pAniMesh, bool fForce)
{
    if (!Check(pAniMesh))
        return false;
    if (!fForce && (pAniMesh->ubFlags & ANIMESH_LAZY) == 0)
        return false;
    // An unloaded mesh is not in the total, so a second unload must not subtract its size.
    if (pAniMesh->ubFlags & ANIMESH_LOADED)
        Cache().iTotal -= pAniMesh->iSize;
    DropFrames(pAniMesh);
    pAniMesh->ubFlags &= ~(ANIMESH_LOADED | ANIMESH_ONE_MODEL);
    return true;
}

UINT8 AniMeshFrameCount(AniMesh* pAniMesh)
{
    if (!Check(pAniMesh))
        return ANIMESH_BAD_COUNT;
    // Reads the count alone when it is not known yet; the frames stay unloaded.
    if ((pAniMesh->ubFlags & ANIMESH_COUNT_KNOWN) == 0 && !AniMeshSkipFrames(0, pAniMesh))
    {
        srAssertFail("0", __FILE__, __LINE__, nullptr);
        return ANIMESH_BAD_COUNT;
    }
    return pAniMesh->ubFrames;
}

dvModelInstance* AniMeshGetMeshForFrame(AniMesh* pAniMesh, INT32 iFrame)
{
    if (!Check(pAniMesh))
        return nullptr;
    // Tested before the load, so a wrong frame number costs no file access.
    if (iFrame < 0 || iFrame >= pAniMesh->ubFrames)
    {
        srAssertFail("AniMeshGetMeshForFrame", __FILE__, __LINE__,
                     FormatString("AniMeshGetMeshForFrame error, frame %d, num %d", iFrame,
                                  pAniMesh->ubFrames));
        return nullptr;
    }
    if (!EnsureLoaded(pAniMesh))
        return nullptr;
    Stamp(pAniMesh);
    if (pAniMesh->ubFlags & ANIMESH_ONE_MODEL)
    {
        // One node serves the whole animation: asking for another frame also changes what earlier
        // callers see through the same pointer.
        dvModelInstance* pNode = pAniMesh->ppsrMeshes[0];
        pNode->SetFrame(iFrame);
        return pNode;
    }
    return static_cast<size_t>(iFrame) < pAniMesh->ppsrMeshes.size()
               ? pAniMesh->ppsrMeshes[static_cast<size_t>(iFrame)]
               : nullptr;
}

bool AniMeshGetBounds(AniMesh* pAniMesh, Vector3* pMin, Vector3* pMax)
{
    if (!Check(pAniMesh) || pMin == nullptr || pMax == nullptr)
        return false;
    // Bounds outlive an unload, so an evicted mesh answers without coming back into memory.
    if ((pAniMesh->ubFlags & ANIMESH_BOUNDS_KNOWN) == 0 && !EnsureLoaded(pAniMesh))
        return false;
    Stamp(pAniMesh);
    *pMin = pAniMesh->vBoundMin;
    *pMax = pAniMesh->vBoundMax;
    return true;
}

bool AniMeshGetRadius(AniMesh* pAniMesh, float* pflRadius)
{
    if (pAniMesh == nullptr || pflRadius == nullptr)
    {
        srAssertFail("pAniMesh&&pflRadius", __FILE__, __LINE__, nullptr);
        return false;
    }
    if ((pAniMesh->ubFlags & ANIMESH_BOUNDS_KNOWN) == 0 && !EnsureLoaded(pAniMesh))
        return false;
    Stamp(pAniMesh);
    *pflRadius = pAniMesh->flRadius;
    return true;
}

// Half the diagonal of the box around the frame's models: sides of 6, 2 and 3 give a diagonal of 7
// and a radius of 3.5. It does not load the mesh; an unloaded one gives 0.
float AniMeshFrameRadius(AniMesh* pAniMesh, INT32 iFrame)
{
    if (!Check(pAniMesh) || iFrame < 0 ||
        static_cast<size_t>(iFrame) >= pAniMesh->ppsrMeshes.size())
        return 0.0f;
    bool fAny = false;
    Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    ForEachModel(pAniMesh->ppsrMeshes[static_cast<size_t>(iFrame)], [&](dvMeshModel* pModel) {
        srVector3T<float> a, b;
        if (!pModel->getBoundingBox(a, b))
            return;
        // The first box replaces the zero start, so the origin is not drawn into the box as it is
        // in MeasureFrames.
        if (!fAny)
            lo = a, hi = b;
        else
            Widen(lo, hi, a, b);
        fAny = true;
    });
    if (!fAny)
        return 0.0f;
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The lock holds off AniMeshEvict. AniMeshUnload does not look at it, so a direct unload still
// works.
void AniMeshSetLocked(AniMesh* pAniMesh, bool fOn)
{
    if (!Check(pAniMesh))
        return;
    if (fOn)
        pAniMesh->ubFlags |= ANIMESH_LOCKED;
    else
        pAniMesh->ubFlags &= ~ANIMESH_LOCKED;
}

// Copies the header data and gives the copy its own nodes, each with its own reference, so either
// mesh can be unloaded or freed without the other.
AniMesh* AniMeshDuplicate(const AniMesh* pAniMesh)
{
    if (pAniMesh == nullptr)
    {
        srAssertFail("pOther", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    AniMesh* pCopy = AniMeshCreate();
    if (pCopy == nullptr)
        return nullptr;
    // The flags go over whole, so a locked mesh gives a locked copy.
    pCopy->ubFlags = pAniMesh->ubFlags;
    pCopy->ubFrames = pAniMesh->ubFrames;
    pCopy->vBoundMin = pAniMesh->vBoundMin;
    pCopy->vBoundMax = pAniMesh->vBoundMax;
    pCopy->flRadius = pAniMesh->flRadius;
    pCopy->iSize = pAniMesh->iSize;
    pCopy->ubLOD = pAniMesh->ubLOD;
    pCopy->strBitmapDir = pAniMesh->strBitmapDir;
    pCopy->strFilename = pAniMesh->strFilename;
    pCopy->iFileOffset = pAniMesh->iFileOffset;
    pCopy->pWorld = pAniMesh->pWorld;
    pCopy->uiLastUse = pAniMesh->uiLastUse;
    pCopy->ppsrMeshes.assign(pAniMesh->ppsrMeshes.size(), nullptr);
    for (size_t i = 0; i < pAniMesh->ppsrMeshes.size(); ++i)
    {
        dvModelInstance* pSource = pAniMesh->ppsrMeshes[i];
        if (pSource == nullptr)
            continue;
        auto* pNode = static_cast<dvModelInstance*>(pSource->vCopy());
        // The slot stays null when a node cannot be copied.
        if (pNode == nullptr)
            continue;
        pNode->setName(DUPLICATE_NAME);
        pNode->addReference();
        pCopy->ppsrMeshes[i] = pNode;
    }
    // A loaded copy counts as loaded: its unload takes its size off again.
    if (pCopy->ubFlags & ANIMESH_LOADED)
        Cache().iTotal += pCopy->iSize;
    // The copy is listed on its own, so it can be evicted separately from its source.
    if (pCopy->ubFlags & ANIMESH_LAZY)
        Cache().lazy.push_back(pCopy);
    return pCopy;
}

void AniMeshEvict(AniMesh* pKept)
{
    MeshCache& cache = Cache();
    // With a total of 120, a budget of 100 and lazy meshes of size 15 and 30, the older being the
    // smaller, the first unload leaves 105 and the second 75, which ends the loop.
    while (cache.iTotal > cache.iBudget)
    {
        AniMesh* pOldest = nullptr;
        for (AniMesh* p : cache.lazy)
        {
            // The kept mesh and locked ones are spared. Unloaded ones must be skipped too, since
            // unloading them frees nothing and the loop would not end.
            if (p == pKept || (p->ubFlags & ANIMESH_LOCKED) || (p->ubFlags & ANIMESH_LOADED) == 0)
                continue;
            if (pOldest == nullptr || p->uiLastUse < pOldest->uiLastUse)
                pOldest = p;
        }
        if (pOldest == nullptr)
        {
            srAssertFail("0", __FILE__, __LINE__,
                         "mimp.cpp -> Tell a programmer : running out of monster memory.");
            return;
        }
        // No force is needed, as the list holds lazy meshes.
        AniMeshUnload(pOldest, false);
    }
}
