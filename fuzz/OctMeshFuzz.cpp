// The sub-mesh records of a processed level, read one after another as the
// level reader does, against a level of two materials and two textures.
// The first byte says how many models the level has read before them.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/FileManager.h"
#include "render/OctMeshModel.h"
#include "sr/srClass.h"
#include "sr/srMaterial.h"
#include "sr/srTexture.h"

namespace
{
constexpr const char* MESH_PATH = "mesh.pvl";
constexpr INT32 MAX_RECORDS = 8;
constexpr INT32 LEVEL_ENTRIES = 2;

// Made once and kept for the life of the process.
struct FuzzLevel
{
    FuzzLevel()
    {
        for (INT32 i = 0; i < LEVEL_ENTRIES; ++i)
        {
            materials.push_back(new srMaterial());
            materials.back()->addReference();
            textures.push_back(new srTextureMap());
            textures.back()->addReference();
        }
    }
    OctMeshLevelArrays Arrays(INT32 iModelsSoFar) const
    {
        OctMeshLevelArrays level;
        level.ppMaterials = materials.data();
        level.puiShaders = shaders;
        level.iMaterialCount = LEVEL_ENTRIES;
        level.ppTextures = textures.data();
        level.iTextureCount = LEVEL_ENTRIES;
        level.iModelsReadSoFar = iModelsSoFar;
        return level;
    }
    std::vector<srMaterial*> materials;
    std::vector<srTexture*> textures;
    UINT32 shaders[LEVEL_ENTRIES] = {0, OCT_MESH_ALPHA_SHADER_BIT};
};

const FuzzLevel& Level()
{
    static const FuzzLevel* s_pLevel = new FuzzLevel();
    return *s_pLevel;
}

void ReadRecords(FileHandle hFile, INT32 iModelsSoFar)
{
    for (INT32 i = 0; i < MAX_RECORDS && static_cast<INT64>(FileGetPos(hFile)) <
                                             static_cast<INT64>(FileGetSize(hFile));
         ++i)
    {
        OctMeshModel record;
        OctMeshModel::Clear(&record);
        OctMeshReadResult result;
        OctMeshModel::Read(hFile, Level().Arrays(iModelsSoFar + i), &record, &result);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize < 1)
        return 0;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(MESH_PATH, pData + 1, uiSize - 1);
    FileHandle hFile = FileOpen(MESH_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return 0;
    try
    {
        ReadRecords(hFile, pData[0] % (MAX_RECORDS + 1));
    }
    catch (const fuzz::FatalError&)
    {
    }
    FileClose(hFile);
    srClass::drainAutoReleasePool();
    return 0;
}
