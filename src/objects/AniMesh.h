#pragma once
// The meshes of one animation at one level of detail: one model instance
// per frame (or one whose model carries every frame), read from a record of
// a game file now or on first use. Lazily loaded meshes are counted against
// a memory budget by the bytes their frames take decoded; the least recently
// used one that is not on screen is freed when a load goes over it.

#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/Vector3.h"

class dvModelInstance;
struct MeshReadInfo;

inline constexpr UINT8 ANIMESH_LOADED = 0x1;
inline constexpr UINT8 ANIMESH_COUNT_KNOWN = 0x2;
inline constexpr UINT8 ANIMESH_BOUNDS_KNOWN = 0x4;
inline constexpr UINT8 ANIMESH_LAZY = 0x8;
inline constexpr UINT8 ANIMESH_LOCKED = 0x10;
inline constexpr UINT8 ANIMESH_ONE_MODEL = 0x20;

inline constexpr INT32 ANIMESH_DEFAULT_BUDGET = 1 << 24;
inline constexpr UINT8 ANIMESH_BAD_COUNT = 255;
inline constexpr size_t ANIMESH_BITMAP_DIR_SIZE = 1024;
inline constexpr size_t ANIMESH_FILE_NAME_SIZE = 128;

struct AniMesh
{
    UINT8 ubFlags = 0;
    UINT8 ubFrames = 0;
    std::vector<dvModelInstance*> ppsrMeshes; // a reference held on each
    Vector3 vBoundMin{0, 0, 0};
    Vector3 vBoundMax{0, 0, 0};
    float flRadius = 0.0f;
    INT32 iSize = 0; // bytes counted against the budget while loaded
    UINT8 ubLOD = 0;
    std::string strBitmapDir;
    std::string strFilename;
    INT32 iFileOffset = 0;
    void* pWorld = nullptr;
    UINT32 uiLastUse = 0;
};

void AniMeshInit(INT32 iBudget, INT32 iSecondSize);
void AniMeshShutdown();
AniMesh* AniMeshCreate();
void AniMeshFree(AniMesh* pAniMesh);
bool AniMeshReadHeader(MeshReadInfo* pInfo, AniMesh* pAniMesh, bool fLoadNow);
// hFile 0: the mesh's own file is opened at its offset.
bool AniMeshReallyReadFromFile(FileHandle hFile, AniMesh* pAniMesh, bool fLoad);
bool AniMeshSkipFrames(FileHandle hFile, AniMesh* pAniMesh);
bool AniMeshUnload(AniMesh* pAniMesh, bool fForce);
UINT8 AniMeshFrameCount(AniMesh* pAniMesh);
dvModelInstance* AniMeshGetMeshForFrame(AniMesh* pAniMesh, INT32 iFrame);
bool AniMeshGetBounds(AniMesh* pAniMesh, Vector3* pMin, Vector3* pMax);
bool AniMeshGetRadius(AniMesh* pAniMesh, float* pflRadius);
float AniMeshFrameRadius(AniMesh* pAniMesh, INT32 iFrame);
void AniMeshSetLocked(AniMesh* pAniMesh, bool fOn);
AniMesh* AniMeshDuplicate(const AniMesh* pAniMesh);
void AniMeshEvict(AniMesh* pKept);

// The cache state, for the bookkeeping's users and tests.
INT32 AniMeshTotalSize();
INT32 AniMeshBudget();
INT32 AniMeshCachedCount();
