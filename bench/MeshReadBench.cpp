// Reading a mesh file of 50,562 triangles (a 159 x 159 grid, one textured
// material) through the mesh reader, static (sub-meshes built, polygons and
// vertices reordered, normals computed) and compressed-animated (one
// frame), against a plain read of the same file's bytes through the file
// manager. The material list is cached after the first read, as it is for
// the meshes of one level.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fixtures/MeshWriter.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvModelInstance.h"
#include "sr/srClass.h"
#include "sr/srCore.h"

namespace
{
namespace fs = std::filesystem;
constexpr INT32 GRID = 159;

void WriteHostFile(const fs::path& path, const std::vector<UINT8>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct BenchFiles
{
    BenchFiles()
    {
        root = fs::temp_directory_path() / ("kar8-mesh-bench-" + std::to_string(::getpid()));
        fixtures::TargaImage image;
        image.iWidth = image.iHeight = 8;
        image.pixels.assign(64, 0xFF808080);
        WriteHostFile(root / "Bitmaps/t.tga", fixtures::WriteTarga(image, {}));
        fixtures::MeshSpec mesh = fixtures::GridMesh(GRID, "t.bmp");
        triangles = mesh.faces.size();
        WriteHostFile(root / "static.msh", fixtures::WriteMeshRecord(mesh));
        fixtures::MeshSpec moving = mesh;
        moving.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
        std::vector<INT16> frame;
        for (const auto& v : mesh.vertices)
            for (float c : v)
                frame.push_back(INT16(c * 1000));
        moving.frames = {frame};
        moving.vertices.clear();
        WriteHostFile(root / "animated.msh", fixtures::WriteMeshRecord(moving));
        SetGameDirectory(root.c_str());
        srInit();
        RegisterTextureStreams();
    }
    ~BenchFiles()
    {
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        srExit();
        SetGameDirectory(nullptr);
        fs::remove_all(root);
    }
    fs::path root;
    size_t triangles = 0;
};

BenchFiles& Files()
{
    static BenchFiles s_files;
    return s_files;
}

void ReadMesh(benchmark::State& state, const char* zPath)
{
    Files();
    int iWorld = 0;
    size_t uiBytes = 0;
    for (auto _ : state)
    {
        FileHandle h = FileOpen(zPath, FILE_ACCESS_READ, false);
        uiBytes = FileGetSize(h);
        MeshReadInfo info{&iWorld, h, "Bitmaps", zPath};
        dvModelInstance* pNode = nullptr;
        if (!ReadDVMeshFromFile(&info, &pNode, nullptr) || !pNode)
            state.SkipWithError("the mesh did not read");
        FileClose(h);
        if (pNode)
        {
            pNode->addReference();
            pNode->release();
        }
        srClass::drainAutoReleasePool();
    }
    state.SetBytesProcessed(INT64(state.iterations() * uiBytes));
    state.counters["triangles"] = double(Files().triangles);
}

void PlainRead(benchmark::State& state, const char* zPath)
{
    Files();
    std::vector<UINT8> buffer;
    size_t uiBytes = 0;
    for (auto _ : state)
    {
        FileHandle h = FileOpen(zPath, FILE_ACCESS_READ, false);
        uiBytes = FileGetSize(h);
        buffer.resize(uiBytes);
        if (!FileRead(h, buffer.data(), UINT32(uiBytes), nullptr))
            state.SkipWithError("the file did not read");
        FileClose(h);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(INT64(state.iterations() * uiBytes));
}

void BM_ReadStaticMesh(benchmark::State& state)
{
    ReadMesh(state, "static.msh");
}
void BM_PlainReadStaticMesh(benchmark::State& state)
{
    PlainRead(state, "static.msh");
}
void BM_ReadAnimatedMesh(benchmark::State& state)
{
    ReadMesh(state, "animated.msh");
}
void BM_PlainReadAnimatedMesh(benchmark::State& state)
{
    PlainRead(state, "animated.msh");
}
BENCHMARK(BM_ReadStaticMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadStaticMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnimatedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAnimatedMesh)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
