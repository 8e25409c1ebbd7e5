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

class NullDisplay final : public BuildDisplay
{
  public:
    void SaveFogAndBlacken() override {}
    void RestoreFog() override {}
    void ClearRect(INT32, INT32, INT32, INT32) override {}
    void PrintLine(INT32, INT32, const std::u16string&) override {}
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32) override {}
    UINT32 WaitForKey() override { return 13; }
};

class Bytes
{
  public:
    Bytes& U8(UINT8 v)
    {
        m_data.push_back(v);
        return *this;
    }
    Bytes& U16(UINT16 v) { return U8(UINT8(v)).U8(UINT8(v >> 8)); }
    Bytes& U32(UINT32 v) { return U16(UINT16(v)).U16(UINT16(v >> 16)); }
    Bytes& F32(float f)
    {
        UINT32 v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Text(const std::string& s, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            U8(i < s.size() ? UINT8(s[i]) : 0);
        return *this;
    }
    const std::vector<UINT8>& Data() const { return m_data; }

  private:
    std::vector<UINT8> m_data;
};

float Height(INT32 x, INT32 z)
{
    return 0.3f * std::sin(x * 0.13f) * std::cos(z * 0.09f);
}

void Save(const fs::path& p, const std::vector<UINT8>& data)
{
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The editor level and its collision data: the floor's cells of 1 m, two
// triangles each, two opaque textured materials in a checker of 8 cells.
void WriteLevel(const fs::path& dir)
{
    const INT32 n = CELLS, iVertices = (n + 1) * (n + 1);
    auto at = [n](INT32 x, INT32 z) { return UINT32(z * (n + 1) + x); };
    Bytes lvl, kgd;
    lvl.U32(1).U32(UINT32(iVertices)).U32(UINT32(2 * n * n));
    kgd.U32(UINT32(iVertices)).U32(UINT32(2 * n * n));
    for (INT32 z = 0; z <= n; ++z)
        for (INT32 x = 0; x <= n; ++x)
        {
            lvl.F32(float(x)).F32(Height(x, z)).F32(float(z));
            kgd.F32(float(x)).F32(Height(x, z)).F32(float(z));
        }
    for (INT32 z = 0; z < n; ++z)
        for (INT32 x = 0; x < n; ++x)
        {
            const UINT32 tris[2][3] = {{at(x, z), at(x, z + 1), at(x + 1, z)},
                                       {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}};
            for (const auto& t : tris)
            {
                lvl.U32(t[0]).U32(t[1]).U32(t[2]);
                for (float uv : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f})
                    lvl.F32(uv);
                lvl.U32(1 + UINT32((x / 8 + z / 8) % 2)).U8(0);
                kgd.U32(t[0]).U32(t[1]).U32(t[2]).F32(0).F32(1).F32(0);
                kgd.U32(2).U32(1).F32(0).F32(0.5f).U8(0).U8(0).U16(0).U32(0).U32(0);
            }
        }
    for (float b : {0.0f, -1.0f, 0.0f, float(n), 1.0f, float(n)})
        kgd.F32(b);
    kgd.U32(0).U32(0);
    // Textures of version 3, fully opaque, the image in slot 0: none, floor, stone.
    lvl.U16(3);
    for (const char* zMap : {"", "floor.tga", "stone.tga"})
    {
        lvl.U8(3).Text("", 40).Text(zMap, 40).Text("", 120);
        for (size_t i = 201; i < 282; ++i)
            lvl.U8(0);
        std::vector<UINT8>& d = const_cast<std::vector<UINT8>&>(lvl.Data());
        const float flOpaque = 1.0f;
        std::memcpy(&d[d.size() - 282 + 253], &flOpaque, 4);
    }
    lvl.U16(0); // no lights
    for (int i = 0; i < 8; ++i)
        lvl.U32(0); // monsters .. triggers
    lvl.U32(0).U32(0).F32(0.1f).F32(0.2f).F32(0.3f).U32(0).U32(0).U32(0x12345678);
    fs::create_directories(dir / "Levels" / "Bitmaps");
    Save(dir / "Levels" / "Grid.lvl", lvl.Data());
    Save(dir / "Levels" / "Grid.kgd", kgd.Data());
    const std::vector<UINT8> targa = {0, 0, 2, 0, 0, 0,  0, 0,  0,   0,  0,
                                      0, 1, 0, 1, 0, 24, 0, 90, 120, 150};
    Save(dir / "Levels" / "Bitmaps" / "floor.tga", targa);
    Save(dir / "Levels" / "Bitmaps" / "stone.tga", targa);
}

// The level, compiled once for the whole program.
struct CompiledLevel
{
    CompiledLevel()
    {
        char pattern[] = "/tmp/kar8-levelload-XXXXXX";
        path = mkdtemp(pattern);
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
