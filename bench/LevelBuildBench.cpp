// The whole level build (OctBuildLevel: editor level and collision data in,
// octree and processed level files out) over generated floors of 10,000,
// 40,000 and 160,000 triangles with a sunlight light, beside a baseline
// that reads the editor files and writes as many bytes as the build's two
// files hold.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/OctBuild.h"
#include "platform/FileManager.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"

namespace
{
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
    Bytes& U16(UINT16 v) { return U8(static_cast<UINT8>(v)).U8(static_cast<UINT8>(v >> 8)); }
    Bytes& U32(UINT32 v) { return U16(static_cast<UINT16>(v)).U16(static_cast<UINT16>(v >> 16)); }
    Bytes& F32(float f)
    {
        UINT32 v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Text(const std::string& s, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            U8(i < s.size() ? static_cast<UINT8>(s[i]) : 0);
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

// A wavy floor of n x n cells of 1 m, two triangles each, as the editor
// level's mesh and as its collision data.
void WriteLevel(const std::filesystem::path& dir, INT32 iTriangles)
{
    const auto n = static_cast<INT32>(std::sqrt(iTriangles / 2.0));
    const INT32 iVertices = (n + 1) * (n + 1);
    auto at = [n](INT32 x, INT32 z) { return static_cast<UINT32>(z * (n + 1) + x); };
    Bytes lvl;
    lvl.U32(1).U32(static_cast<UINT32>(iVertices)).U32(static_cast<UINT32>(2 * n * n));
    for (INT32 z = 0; z <= n; ++z)
        for (INT32 x = 0; x <= n; ++x)
            lvl.F32(static_cast<float>(x)).F32(Height(x, z)).F32(static_cast<float>(z));
    Bytes kgd;
    kgd.U32(static_cast<UINT32>(iVertices)).U32(static_cast<UINT32>(2 * n * n));
    for (INT32 z = 0; z <= n; ++z)
        for (INT32 x = 0; x <= n; ++x)
            kgd.F32(static_cast<float>(x)).F32(Height(x, z)).F32(static_cast<float>(z));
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
                lvl.U32(1 + static_cast<UINT32>((x / 8 + z / 8) % 2)).U8(0);
                kgd.U32(t[0]).U32(t[1]).U32(t[2]).F32(0).F32(1).F32(0);
                kgd.U32(2).U32(1).F32(0).F32(0.5f).U8(0).U8(0).U16(0).U32(0).U32(0);
            }
        }
    for (float b : {0.0f, -1.0f, 0.0f, static_cast<float>(n), 1.0f, static_cast<float>(n)})
        kgd.F32(b);
    kgd.U32(0).U32(0);
    // Textures: none, floor, stone.
    lvl.U16(3);
    for (const char* zMap : {"", "floor.tga", "stone.tga"})
    {
        lvl.U8(3).Text(zMap, 40).Text("", 160);
        for (size_t i = 201; i < 282; ++i)
            lvl.U8(static_cast<UINT8>(i));
    }
    // One sunlight light, then every other list empty.
    lvl.U16(1).U16(2).U8(0).U8(1).U8(0).U8(0).U16(9);
    for (float f : {10.0f, 50.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 10.0f})
        lvl.F32(f);
    lvl.Text("Sun", 20);
    for (int i = 0; i < 8; ++i)
        lvl.U32(0); // monsters .. triggers
    lvl.U32(0).U32(0).F32(0.1f).F32(0.2f).F32(0.3f).U32(0).U32(0).U32(0x12345678);

    std::filesystem::create_directories(dir / "Levels" / "Bitmaps");
    auto save = [](const std::filesystem::path& p, const std::vector<UINT8>& data)
    {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    };
    save(dir / "Levels" / "Grid.lvl", lvl.Data());
    save(dir / "Levels" / "Grid.kgd", kgd.Data());
    const std::vector<UINT8> targa = {0, 0, 2, 0, 0, 0,  0, 0,  0,   0,  0,
                                      0, 1, 0, 1, 0, 24, 0, 90, 120, 150};
    save(dir / "Levels" / "Bitmaps" / "floor.tga", targa);
    save(dir / "Levels" / "Bitmaps" / "stone.tga", targa);
}

std::vector<UINT8> Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class GameDirectory
{
  public:
    explicit GameDirectory(INT32 iTriangles)
    {
        char pattern[] = "/tmp/kar8-levelbench-XXXXXX";
        m_path = mkdtemp(pattern);
        WriteLevel(m_path, iTriangles);
        SetGameDirectory(m_path.c_str());
        std::filesystem::current_path(m_path);
    }
    ~GameDirectory()
    {
        SetGameDirectory(nullptr);
        std::filesystem::current_path("/");
        std::filesystem::remove_all(m_path);
    }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

void BM_WholeLevelBuild(benchmark::State& state)
{
    NullDisplay display;
    SetBuildDisplay(&display);
    srInit();
    RegisterTextureStreams();
    GameDirectory dir(static_cast<INT32>(state.range(0)));
    gfAllLevelsRun = true;
    gfBuildLog = false;
    for (auto _ : state)
    {
        if (!OctBuildLevel(nullptr, "Levels\\Grid.oct"))
            state.SkipWithError("the build failed");
    }
    state.counters["oct_bytes"] =
        static_cast<double>(std::filesystem::file_size(dir.Path() / "Levels" / "Grid.oct"));
    state.counters["pvl_bytes"] =
        static_cast<double>(std::filesystem::file_size(dir.Path() / "Levels" / "Grid.pvl"));
    state.SetComplexityN(state.range(0));
    gfAllLevelsRun = false;
    ResetBuildOptions();
    srExit();
    SetBuildDisplay(nullptr);
}

// Reads both editor files and writes the bytes of both built files.
void BM_ReadAndWriteBaseline(benchmark::State& state)
{
    NullDisplay display;
    SetBuildDisplay(&display);
    srInit();
    RegisterTextureStreams();
    GameDirectory dir(static_cast<INT32>(state.range(0)));
    gfAllLevelsRun = true;
    gfBuildLog = false;
    OctBuildLevel(nullptr, "Levels\\Grid.oct");
    const std::filesystem::path levels = dir.Path() / "Levels";
    const size_t oct = std::filesystem::file_size(levels / "Grid.oct");
    const size_t pvl = std::filesystem::file_size(levels / "Grid.pvl");
    for (auto _ : state)
    {
        std::vector<UINT8> a = Slurp(levels / "Grid.lvl");
        std::vector<UINT8> b = Slurp(levels / "Grid.kgd");
        a.resize(oct);
        b.resize(pvl);
        for (const auto& [name, data] : {std::pair{"copy.oct", &a}, std::pair{"copy.pvl", &b}})
        {
            std::ofstream out(levels / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data->data()),
                      static_cast<std::streamsize>(data->size()));
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetComplexityN(state.range(0));
    gfAllLevelsRun = false;
    ResetBuildOptions();
    srExit();
    SetBuildDisplay(nullptr);
}
} // namespace

BENCHMARK(BM_WholeLevelBuild)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ReadAndWriteBaseline)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_MAIN();
