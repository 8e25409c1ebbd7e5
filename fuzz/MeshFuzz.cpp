// One mesh record read as the item and creature readers read it, with its
// material block, from a game directory that holds a texture and an image
// list the materials may name. Unknown texture names end in the fatal-error
// path, which the harness catches.

#include <cstdint>

#include "FuzzSupport.h"
#include "platform/FileManager.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvModelInstance.h"
#include "sr/srClass.h"
#include "sr/srCore.h"

namespace
{
constexpr const char* MESH_PATH = "mesh.msh";
// A 1 x 1 uncompressed true-colour Targa.
constexpr uint8_t TINY_TARGA[] = {0, 0, 2, 0, 0, 0,  0, 0,    0,    0,   0,
                                  0, 1, 0, 1, 0, 24, 0, 0x40, 0x80, 0xC0};
constexpr char IMAGE_LIST[] = "t.tga\r\nt.tga\r\n";

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile("Bitmaps\\t.tga", TINY_TARGA, sizeof(TINY_TARGA));
    fuzz::WriteGameFile("Bitmaps\\a.IFL", reinterpret_cast<const uint8_t*>(IMAGE_LIST),
                        sizeof(IMAGE_LIST) - 1);
    srInit();
    RegisterTextureStreams();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    Prepare();
    fuzz::WriteGameFile(MESH_PATH, pData, uiSize);
    FileHandle hFile = FileOpen(MESH_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return 0;
    int iWorld = 0;
    MeshReadInfo info{&iWorld, hFile, "Bitmaps", MESH_PATH};
    dvModelInstance* pNode = nullptr;
    try
    {
        if (ReadDVMeshFromFile(&info, &pNode, nullptr) && pNode)
        {
            pNode->addReference();
            pNode->release();
        }
    }
    catch (const fuzz::FatalError&)
    {
    }
    FileSeek(hFile, 0, FILE_SEEK_FROM_START);
    SkipReadMaterials(&info);
    FileClose(hFile);
    FreeMeshReadBuffers();
    ReleaseKeptTextures();
    srClass::drainAutoReleasePool();
    return 0;
}
