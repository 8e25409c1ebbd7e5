// A processed level read into a fresh world as the world loader reads it.
// The first byte picks the form: even, the form of a level without octree
// (one mesh record, no terminators); odd, the form of a level with one,
// whose octree has (byte / 2) % 4 + 1 sub-meshes. Terminator errors and
// the reader's other fatal errors end in the fatal-error path, which the
// harness catches.

#include <cstdint>

#include "FuzzSupport.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/ReadLevel.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"
#include "fixtures/ServiceFakes.h"
#include "services/ServiceRegistry.h"
#include "sr/srClass.h"
#include "sr/srCore.h"

namespace
{
constexpr const char* LEVEL_PATH = "level.pvl";
constexpr UINT32 MAX_SUB_MESHES = 4;

// The octree's side of the reader: its sub-mesh count, nothing more.
class FuzzWorldServices final : public fixtures::RecordingWorldServices
{
  public:
    UINT32 OctreeSubMeshCount(Octree*) override { return uiSubMeshes; }
    UINT32 OctreeMeshCount(Octree*) override { return uiSubMeshes; }
    bool OctreePropReceivesSun(Octree*, INT32) override { return true; }
    void OctreeAddLoadedProp(Octree*, Prop*) override {}
    void OctreeAddLoadedParticle(Octree*, dvParticle*) override {}
    void OctreeEndRegistering(Octree*) override {}
    UINT32 uiSubMeshes = 1;
};

FuzzWorldServices s_world;
FrontEndServicesImpl s_frontEnd;

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    srInit();
    RegisterTextureStreams();
    SetWorldServices(&s_world);
    SetFrontEndServices(&s_frontEnd);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize < 1)
        return 0;
    Prepare();
    const bool fOctree = (pData[0] & 1) != 0;
    s_world.uiSubMeshes = (pData[0] / 2) % MAX_SUB_MESHES + 1;
    fuzz::WriteGameFile(LEVEL_PATH, pData + 1, uiSize - 1);
    FileHandle hFile = FileOpen(LEVEL_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return 0;
    World* pWorld = CreateWorld();
    SetWorld(pWorld);
    // A stand-in octree: the reader only hands it to the world services.
    static int s_iOctree = 0;
    if (fOctree)
    {
        pWorld->pOctree = reinterpret_cast<Octree*>(&s_iOctree);
        pWorld->psrMeshes.assign(s_world.uiSubMeshes + 1, nullptr);
    }
    try
    {
        ReadLevel(pWorld, hFile, !fOctree, "");
    }
    catch (const fuzz::FatalError&)
    {
    }
    FileClose(hFile);
    pWorld->pOctree = nullptr;
    DestroyWorld(pWorld);
    SetWorld(nullptr);
    ReleaseFogNodes();
    FreeMeshReadBuffers();
    ReleaseKeptTextures();
    FreeAutomapData();
    srClass::drainAutoReleasePool();
    return 0;
}
