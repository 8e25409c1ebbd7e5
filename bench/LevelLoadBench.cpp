// Loading a compiled level of 100,352 triangles (a wavy 224 x 224 floor of
// two materials) as the game loads it (LoadWorld: the octree file with its
// game data, then the processed level read into a new world) against a
// plain read of the same two files' bytes through the file manager.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchDirectory.h"
#include "GridLevel.h"
#include "compiler/OctBuild.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"
#include "services/ServiceRegistry.h"
#include "sr/srClass.h"
#include "sr/srCore.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/WorldServicesImpl.h"

namespace
{
namespace fs = std::filesystem;
constexpr INT32 CELLS = 224; // 2 x 224 x 224 = 100,352 triangles

using bench::NullDisplay;

void WriteLevel(const fs::path& dir)
{
    bench::WriteGridLevel(dir, CELLS, false);
}

// The level, compiled once for the whole program.
struct CompiledLevel
{
    CompiledLevel()
    {
        path = MakeBenchDirectory("kar8-levelload");
        WriteLevel(path);
        SetGameDirectory(path.c_str());
        fs::current_path(path);
        srInit();
        RegisterTextureStreams();
        SetBuildDisplay(&display);
        gfAllLevelsRun = true;
        gfBuildLog = false;
        fBuilt = OctBuildLevel(nullptr, "Levels\\Grid.oct");
        gfAllLevelsRun = false;
        SetWorldServices(&world);
        SetFrontEndServices(&frontEnd);
    }
    ~CompiledLevel()
    {
        SetBuildDisplay(nullptr);
        ClearAllServices();
        srExit();
        SetGameDirectory(nullptr);
        fs::current_path("/");
        fs::remove_all(path);
    }
    fs::path path;
    NullDisplay display;
    WorldServicesImpl world;
    FrontEndServicesImpl frontEnd;
    bool fBuilt = false;
};

CompiledLevel& Level()
{
    static CompiledLevel s_level;
    return s_level;
}

void BM_LoadCompiledLevel(benchmark::State& state)
{
    CompiledLevel& level = Level();
    if (!level.fBuilt)
    {
        state.SkipWithError("the level did not compile");
        return;
    }
    for (auto _ : state)
    {
        World* pWorld = CreateWorld();
        SetWorld(pWorld);
        if (!LoadWorld(pWorld, "Grid.lvl", "Levels", "Levels\\Bitmaps\\", false))
            state.SkipWithError("the level did not load");
        state.PauseTiming();
        DestroyWorld(pWorld);
        SetWorld(nullptr);
        FreeGDCamera();
        ReleaseFogNodes();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        FreeAutomapData();
        srClass::drainAutoReleasePool();
        state.ResumeTiming();
    }
    state.counters["triangles"] = 2.0 * CELLS * CELLS;
}

// The octree file with its game data alone: the share of the load that is
// not the processed level's.
void BM_OctreeFileAlone(benchmark::State& state)
{
    Level();
    for (auto _ : state)
    {
        GameData* pGameData = nullptr;
        auto* pOctree = new Octree("Levels\\Grid.oct", &pGameData);
        benchmark::DoNotOptimize(pOctree);
        state.PauseTiming();
        delete pOctree;
        delete pGameData;
        gpOctree = nullptr;
        gpGameData = nullptr;
        state.ResumeTiming();
    }
}

// The same two files' bytes read whole through the file manager.
void BM_PlainReadOfTheSameBytes(benchmark::State& state)
{
    Level();
    std::vector<UINT8> buffer;
    UINT64 ullBytes = 0;
    for (auto _ : state)
    {
        ullBytes = 0;
        for (const char* zPath : {"Levels\\Grid.oct", "Levels\\Grid.pvl"})
        {
            FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ, false);
            const UINT32 uiSize = FileGetSize(hFile);
            buffer.resize(uiSize);
            UINT32 uiRead = 0;
            FileRead(hFile, buffer.data(), uiSize, &uiRead);
            FileClose(hFile);
            ullBytes += uiRead;
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["bytes"] = double(ullBytes);
}

BENCHMARK(BM_LoadCompiledLevel)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_OctreeFileAlone)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_PlainReadOfTheSameBytes)->Unit(benchmark::kMillisecond)->Repetitions(7);
} // namespace

BENCHMARK_MAIN();
