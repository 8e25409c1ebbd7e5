// The demo level, written from its description and compiled by the level
// compiler into a temporary game directory: reading its octree file (with
// the collision data in it) through the octree's reader, against a plain
// read of the same file's bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoData.h"
#include "demo/DemoLevel.h"
#include "demo/DemoLevels.h"
#include "platform/FileManager.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
// The demo level's files in a temporary game directory, removed at the end.
class DemoLevelDirectory
{
  public:
    DemoLevelDirectory()
    {
        char zTemplate[] = "/tmp/kar8-demo-bench-XXXXXX";
        const char* zPath = mkdtemp(zTemplate);
        if (zPath == nullptr)
            return;
        m_path = zPath;
        DemoLevelSource level;
        const std::filesystem::path source =
            DefaultDemoSources().dataDirectory / "levels" / "Spare14.txt";
        if (!ReadDemoLevelSource(source, &level, &m_error))
            return;
        for (const DemoFile& file : BuildDemoLevelFiles(level))
        {
            const std::filesystem::path path = HostPathOf(m_path, file.gamePath);
            std::filesystem::create_directories(path.parent_path());
            FILE* pFile = std::fopen(path.c_str(), "wb");
            if (pFile == nullptr)
                return;
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), pFile);
            std::fclose(pFile);
        }
        m_fReady = CompileDemoLevels(m_path, &m_error);
    }
    ~DemoLevelDirectory()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    DemoLevelDirectory(const DemoLevelDirectory&) = delete;
    DemoLevelDirectory& operator=(const DemoLevelDirectory&) = delete;

    bool Ready() const { return m_fReady; }
    const std::string& Error() const { return m_error; }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    std::string m_error;
    bool m_fReady = false;
};

DemoLevelDirectory& Directory()
{
    static DemoLevelDirectory s_directory;
    return s_directory;
}

const std::string OCT_PATH = std::string(DEMO_LEVEL_PATH) + ".oct";

void BM_ReadDemoOctree(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    SetGameDirectory(Directory().Path().c_str());
    // The region links and sample points are not built: they report once
    // and cost nothing after.
    for (auto _ : state)
    {
        GameData* pGameData = nullptr;
        auto pTree = std::make_unique<Octree>(OCT_PATH.c_str(), &pGameData);
        std::unique_ptr<GameData> ownGameData(pGameData);
        benchmark::DoNotOptimize(pTree->ulNumSubMeshes);
        if (pTree->Failed())
            state.SkipWithError("the octree did not read");
        gpOctree = nullptr;
        gpGameData = nullptr;
    }
    state.SetBytesProcessed(
        static_cast<INT64>(state.iterations()) *
        static_cast<INT64>(std::filesystem::file_size(HostPathOf(Directory().Path(), OCT_PATH))));
    SetGameDirectory("");
}

// The same file's bytes read whole with the C library.
void BM_PlainReadOfTheOctreeFile(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    const std::filesystem::path path = HostPathOf(Directory().Path(), OCT_PATH);
    const size_t size = std::filesystem::file_size(path);
    std::vector<UINT8> bytes(size);
    for (auto _ : state)
    {
        FILE* pFile = std::fopen(path.c_str(), "rb");
        const size_t read = pFile ? std::fread(bytes.data(), 1, size, pFile) : 0;
        if (pFile)
            std::fclose(pFile);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<INT64>(state.iterations()) * static_cast<INT64>(size));
}

BENCHMARK(BM_ReadDemoOctree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadOfTheOctreeFile)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
