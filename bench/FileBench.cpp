// Library reads through the file manager against pread() of the same bytes
// on an open descriptor (and memcpy of them, the floor), and FileExists over a 10,000-file tree against stat() of the exact
// host paths.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchDirectory.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LibraryWriter.h"

namespace
{
// Times reads and existence checks through the file manager next to direct system calls on the
// same data. The first call to Tree() builds a temporary game directory with one library archive
// and 10,000 one-byte loose files, starts the file database on it and looks up the offset of each
// archive entry; later calls return the same object. main makes that first call before the
// benchmarks run, which keeps the set-up out of the timings, and shuts the database down before it
// deletes the directory. A library benchmark gets through 32 MiB per iteration, a FileExists
// benchmark through 10,000 paths.
constexpr size_t LIBRARY_BYTES = 64u << 20;
constexpr int TREE_DIRECTORIES = 100;
constexpr int TREE_FILES_PER_DIRECTORY = 100;

// One archive member seen from both sides: the file manager opens it by gamePath, while pread
// needs its byte offset and length within the archive file. uiOffset stays 0 until Tree() has
// looked it up.
struct Entry
{
    std::string gamePath;
    UINT32 uiOffset;
    UINT32 uiLength;
};

struct BenchTree
{
    std::filesystem::path root;
    std::string libraryHostPath;
    std::vector<Entry> small; // 64 KiB entries
    std::vector<Entry> large; // 256 KiB entries
    // The four lists are filled in step, so the same index in each of them goes back to the same
    // loose file.
    std::vector<std::string> existingGamePaths;
    std::vector<std::string> existingHostPaths;
    std::vector<std::string> missingGamePaths;
    std::vector<std::string> missingHostPaths;
};

// Fills half of LIBRARY_BYTES with entries of one size: 512 of 64 KiB or 128 of 256 KiB. The
// writer gets the names without the leading Data folder, while the returned game paths have it in
// front.
std::vector<Entry> AddEntries(LibraryWriter* pWriter, const char* zFolder, size_t entrySize)
{
    std::vector<Entry> entries;
    for (size_t i = 0; i < LIBRARY_BYTES / 2 / entrySize; ++i)
    {
        std::string name = std::string(zFolder) + "\\File" + std::to_string(i) + ".bin";
        // The fill byte is the index cut to eight bits, so neighbouring entries differ and entry
        // 256 is filled with 0 again.
        pWriter->AddFile(name, std::vector<UINT8>(entrySize, static_cast<UINT8>(i)));
        entries.push_back({"Data\\" + name, 0, static_cast<UINT32>(entrySize)});
    }
    return entries;
}

// The object is never deleted, so references to its lists stay valid until the process ends, and
// main can still ask for the root after the benchmarks have finished.
BenchTree& Tree()
{
    static BenchTree* s_pTree = nullptr;
    if (s_pTree != nullptr)
        return *s_pTree;
    s_pTree = new BenchTree;
    BenchTree& tree = *s_pTree;
    tree.root = MakeBenchDirectory("kar8-bench");

    // Half the 64 MiB in 64 KiB entries, half in 256 KiB entries.
    LibraryWriter writer("Data", "Data\\");
    tree.small = AddEntries(&writer, "Small", 64u << 10);
    tree.large = AddEntries(&writer, "Large", 256u << 10);
    std::filesystem::create_directories(tree.root / "Data");
    tree.libraryHostPath = (tree.root / "Data" / "Data.dvl").string();
    // The archive goes to disk first, as the loop below can open its entries only once the file
    // exists and the database has been started on its directory.
    writer.Write(tree.libraryHostPath);

    SetGameDirectory(tree.root.c_str());
    InitializeFileDatabase();
    for (std::vector<Entry>* pEntries : {&tree.small, &tree.large})
    {
        for (Entry& entry : *pEntries)
        {
            // Each entry is opened once to learn its offset. The handle splits into a library and
            // a slot, the slot leads to the open-file record, and that record's uiEntry picks the
            // directory record holding the offset. This has to come before FileClose, while the
            // slot still belongs to this entry.
            FileHandle handle = FileOpen(entry.gamePath.c_str(), FILE_ACCESS_READ, false);
            UINT32 uiLibrary, uiSlot;
            SplitFileHandle(handle, &uiLibrary, &uiSlot);
            const LibraryRecord* pRecord = GetLibraryRecord(static_cast<INT32>(uiLibrary));
            entry.uiOffset = pRecord->directory[pRecord->openFiles[uiSlot].uiEntry].uiOffset;
            FileClose(handle);
        }
    }

    for (int d = 0; d < TREE_DIRECTORIES; ++d)
    {
        std::string folder = "Tree/Folder" + std::to_string(d);
        std::filesystem::create_directories(tree.root / folder);
        for (int f = 0; f < TREE_FILES_PER_DIRECTORY; ++f)
        {
            std::string name = folder + "/Sound" + std::to_string(f) + ".wav";
            std::ofstream(tree.root / name) << "x";
            // For d = 3 and f = 7 the host file is Tree/Folder3/Sound7.wav and the game path is
            // TREE\FOLDER3\sound7.WAV. FileExists thus has to match a name that differs in case
            // and separators, while stat gets the exact one.
            std::string gamePath =
                "TREE\\FOLDER" + std::to_string(d) + "\\sound" + std::to_string(f) + ".WAV";
            tree.existingGamePaths.push_back(gamePath);
            tree.existingHostPaths.push_back((tree.root / name).string());
            // The missing names lie in folders that exist, so a lookup fails on the file name and
            // not on the folder. Cutting four characters turns sound7.WAV into sound7.MP3; the
            // host variant becomes Sound7.wav.mp3.
            tree.missingGamePaths.push_back(gamePath.substr(0, gamePath.size() - 4) + ".MP3");
            tree.missingHostPaths.push_back((tree.root / name).string() + ".mp3");
        }
    }
    // Directory listings read within two seconds of a change are checked
    // again on a miss; the game's data tree is older than that when it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return tree;
}

void ReadThroughFileManager(benchmark::State& state, const std::vector<Entry>& entries)
{
    // As large as the largest entry. The read length comes from FileGetSize, so bigger entries in
    // the archive would need a bigger buffer here.
    std::vector<UINT8> buffer(256u << 10);
    for (auto _ : state)
    {
        for (const Entry& entry : entries)
        {
            // Open, size query and close are inside the timed loop on purpose of comparison: the
            // result holds the path lookup and handle work as well as the read.
            FileHandle handle =
                FileOpen(entry.gamePath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
            UINT32 uiSize = FileGetSize(handle);
            // SkipWithError marks the run as failed but does not leave the loop by itself, so the
            // handle is still closed below.
            if (!FileRead(handle, buffer.data(), uiSize, nullptr))
                state.SkipWithError("FileRead failed");
            FileClose(handle);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LIBRARY_BYTES / 2);
}

// The limit for the same bytes: one pread per entry on an open descriptor
// (no open, no position call).
void ReadWithPread(benchmark::State& state, const std::vector<Entry>& entries)
{
    std::vector<UINT8> buffer(256u << 10);
    int fd = open(Tree().libraryHostPath.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        for (const Entry& entry : entries)
        {
            // pread takes the offset as an argument and leaves the descriptor's position alone. A
            // short read counts as a failure just as -1 does.
            if (pread(fd, buffer.data(), entry.uiLength, entry.uiOffset) !=
                static_cast<ssize_t>(entry.uiLength))
                state.SkipWithError("pread failed");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LIBRARY_BYTES / 2);
}

// Copying the same bytes out of memory: what any read of cached data costs
// at least.
void CopyFromMemory(benchmark::State& state, size_t entrySize)
{
    std::vector<UINT8> source(LIBRARY_BYTES / 2, 1);
    std::vector<UINT8> buffer(256u << 10);
    for (auto _ : state)
    {
        // 32 MiB is a multiple of both entry sizes, so the last copy ends exactly at the end of
        // source.
        for (size_t offset = 0; offset < source.size(); offset += entrySize)
            std::memcpy(buffer.data(), source.data() + offset, entrySize);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LIBRARY_BYTES / 2);
}

void BM_LibraryRead64KiBEntries_FileManager(benchmark::State& state)
{
    ReadThroughFileManager(state, Tree().small);
}
void BM_LibraryRead64KiBEntries_Pread(benchmark::State& state)
{
    ReadWithPread(state, Tree().small);
}
void BM_LibraryRead64KiBEntries_Memcpy(benchmark::State& state)
{
    CopyFromMemory(state, 64u << 10);
}
void BM_LibraryRead256KiBEntries_FileManager(benchmark::State& state)
{
    ReadThroughFileManager(state, Tree().large);
}
void BM_LibraryRead256KiBEntries_Pread(benchmark::State& state)
{
    ReadWithPread(state, Tree().large);
}
void BM_LibraryRead256KiBEntries_Memcpy(benchmark::State& state)
{
    CopyFromMemory(state, 256u << 10);
}

void BM_FileExistsHit_FileManager(benchmark::State& state)
{
    const BenchTree& tree = Tree();
    for (auto _ : state)
    {
        for (const std::string& path : tree.existingGamePaths)
        {
            if (!FileExists(path.c_str()))
                state.SkipWithError("FileExists failed");
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            tree.existingGamePaths.size());
}

void BM_FileExistsHit_Stat(benchmark::State& state)
{
    const BenchTree& tree = Tree();
    for (auto _ : state)
    {
        for (const std::string& path : tree.existingHostPaths)
        {
            struct stat st;
            if (stat(path.c_str(), &st) != 0)
                state.SkipWithError("stat failed");
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            tree.existingHostPaths.size());
}

void BM_FileExistsMiss_FileManager(benchmark::State& state)
{
    const BenchTree& tree = Tree();
    for (auto _ : state)
    {
        // A miss is the expected result and is not checked; DoNotOptimize uses the value so that
        // the call cannot be dropped.
        for (const std::string& path : tree.missingGamePaths)
            benchmark::DoNotOptimize(FileExists(path.c_str()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            tree.missingGamePaths.size());
}

void BM_FileExistsMiss_Stat(benchmark::State& state)
{
    const BenchTree& tree = Tree();
    for (auto _ : state)
    {
        for (const std::string& path : tree.missingHostPaths)
        {
            struct stat st;
            benchmark::DoNotOptimize(stat(path.c_str(), &st));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            tree.missingHostPaths.size());
}
} // namespace

// One iteration covers a whole list of entries or paths, hence times in milliseconds.
BENCHMARK(BM_LibraryRead64KiBEntries_FileManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRead64KiBEntries_Pread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRead64KiBEntries_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRead256KiBEntries_FileManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRead256KiBEntries_Pread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRead256KiBEntries_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileExistsHit_FileManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileExistsHit_Stat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileExistsMiss_FileManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileExistsMiss_Stat)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Runs even if the command-line filter selects no benchmark, so the clean-up below has a
    // started database and an existing directory to work on.
    Tree();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownFileDatabase();
    std::filesystem::remove_all(Tree().root);
    return 0;
}
