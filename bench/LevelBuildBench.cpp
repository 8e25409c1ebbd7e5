// The whole level build (OctBuildLevel: editor level and collision data in,
// octree and processed level files out) over generated floors of 10,000,
// 40,000, 80,000 and 160,000 triangles with a sunlight light, beside a baseline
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

#include "GridLevel.h"
#include "compiler/OctBuild.h"
#include "platform/FileManager.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"

namespace
{
using bench::NullDisplay;

// A wavy floor of about iTriangles triangles with a sunlight light.
void WriteLevel(const std::filesystem::path& dir, INT32 iTriangles)
{
    // The side is rounded down, so the floor may be smaller than asked: 10,000 gives sqrt(5,000) =
    // 70.7, so 70 cells a side and 9,800 triangles, while 80,000 gives exactly 200 cells.
    bench::WriteGridLevel(dir, static_cast<INT32>(std::sqrt(iTriangles / 2.0)), true);
}

std::vector<UINT8> Slurp(const std::filesystem::path& p)
{
    return bench::ReadWholeFile(p);
}

// Owns a temporary directory with a generated level, and makes it both the game directory and the
// working directory for as long as the object lives.
class GameDirectory
{
  public:
    explicit GameDirectory(INT32 iTriangles)
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/kar8-levelbench-XXXXXX";
        m_path = mkdtemp(pattern);
        WriteLevel(m_path, iTriangles);
        SetGameDirectory(m_path.c_str());
        std::filesystem::current_path(m_path);
    }
    ~GameDirectory()
    {
        SetGameDirectory(nullptr);
        // Leaves the directory before it is deleted, so that the process does not stay in one that
        // is gone.
        std::filesystem::current_path("/");
        std::filesystem::remove_all(m_path);
    }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// Only OctBuildLevel is timed; the level is written before the loop and the sizes are read after
// it. Each pass builds the same level again.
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
    // Gives the fit requested by Complexity() its N, which is the requested triangle count, not
    // the rounded one.
    state.SetComplexityN(state.range(0));
    gfAllLevelsRun = false;
    ResetBuildOptions();
    srExit();
    // The display is a local object, so the global pointer to it has to be cleared before the
    // function returns.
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
    // One build outside the timing, needed only for the sizes of its two files.
    OctBuildLevel(nullptr, "Levels\\Grid.oct");
    const std::filesystem::path levels = dir.Path() / "Levels";
    const size_t oct = std::filesystem::file_size(levels / "Grid.oct");
    const size_t pvl = std::filesystem::file_size(levels / "Grid.pvl");
    for (auto _ : state)
    {
        std::vector<UINT8> a = Slurp(levels / "Grid.lvl");
        std::vector<UINT8> b = Slurp(levels / "Grid.kgd");
        // Cuts the input or extends it with zeros to the size of the built file. Only the number
        // of bytes matters, not what they say.
        a.resize(oct);
        b.resize(pvl);
        // The pairs hold pointers, so the buffers are not copied into the list.
        for (const auto& [name, data] : {std::pair{"copy.oct", &a}, std::pair{"copy.pvl", &b}})
        {
            // The stream closes at the end of each pass, so flushing it is part of the measured
            // time.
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
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ReadAndWriteBaseline)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_MAIN();
