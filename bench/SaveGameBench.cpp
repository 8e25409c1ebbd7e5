// SaveGame and LoadGame of a full game state (eight characters, a working
// copy of 20 stored levels with 200 monsters and 500 world items each, and the
// current level as large) against the plain file operations on the same
// bytes: write + fsync + rename of the whole file for the save; for the load,
// a read of the whole file, and the load's own work done plainly: the copy in
// the kernel onto a new working copy, the rename, and reads of just the bytes
// the load reads (every chunk header, and the data of the game-wide chunks;
// the levels' statuses are read later, when their level is entered).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/Journal.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Lists.h"

namespace
{
constexpr int STORED_LEVELS = 20;
constexpr int MONSTERS_PER_LEVEL = 200;
constexpr int MONSTERS_PER_GROUP = 5;
constexpr int ITEMS_PER_LEVEL = 500;
constexpr UINT32 SPECIES = 1;

// A stretch of the saved game's bytes: where it starts, how long it is.
struct ByteRange
{
    size_t uiOffset;
    size_t uiSize;
};

struct BenchGame
{
    std::filesystem::path root;
    std::string savePath;
    size_t uiSaveBytes = 0;
    std::vector<ByteRange> loadReads; // the bytes LoadGame reads
    size_t uiLoadReadBytes = 0;
};

UINT32 U32At(const std::vector<UINT8>& bytes, size_t uiAt)
{
    return UINT32(bytes[uiAt]) | (UINT32(bytes[uiAt + 1]) << 8) | (UINT32(bytes[uiAt + 2]) << 16) |
           (UINT32(bytes[uiAt + 3]) << 24);
}

// What LoadGame reads of the file: the header of every top-level chunk and
// of every child of a level's status (with the status's count and level id),
// and the data of every other chunk but the thumbnail, which only the list of
// saved games reads.
std::vector<ByteRange> LoadReads(const std::vector<UINT8>& bytes)
{
    constexpr size_t HEADER = 10;
    std::vector<ByteRange> reads = {{0, HEADER + 4}};
    size_t uiAt = HEADER + 4;
    for (UINT32 i = 0, n = U32At(bytes, HEADER); i < n; ++i)
    {
        const std::string id(bytes.begin() + std::ptrdiff_t(uiAt),
                             bytes.begin() + std::ptrdiff_t(uiAt + 4));
        const size_t uiSize = U32At(bytes, uiAt + 6);
        const size_t uiEnd = uiAt + HEADER + uiSize;
        if (id == "LVLS")
        {
            reads.push_back({uiAt, HEADER + 8});
            size_t uiChild = uiAt + HEADER + 8;
            for (UINT32 c = 0, m = U32At(bytes, uiAt + HEADER); c < m && uiChild < uiEnd; ++c)
            {
                reads.push_back({uiChild, HEADER});
                uiChild += HEADER + U32At(bytes, uiChild + 6);
            }
        }
        else
            reads.push_back({uiAt, id == "SHOT" ? HEADER : HEADER + uiSize});
        uiAt = uiEnd;
    }
    return reads;
}

void FillLevel()
{
    // The species cache goes with the lists when a level is emptied.
    gXStatus.uiMonstersInDatabase = SPECIES + 1;
    MonsterDBRecord*& pSpecies = gXStatus.pMonsterDBCache[SPECIES];
    if (pSpecies == nullptr)
        pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
    UINT32 uiMonsterID = 1;
    for (int g = 0; g < MONSTERS_PER_LEVEL / MONSTERS_PER_GROUP; ++g)
    {
        auto* pGroup = new MonsterGroupEntry();
        pGroup->uiGroupID = UINT32(g + 1);
        pGroup->uiSpecies = SPECIES;
        pGroup->uiVersion = MONSTER_GROUP_VERSION;
        pGroup->plsMonsterIDList = ILCreate();
        PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
        for (int m = 0; m < MONSTERS_PER_GROUP; ++m)
        {
            auto* pMonster = new MonsterInfoEntry();
            pMonster->uiMonsterID = uiMonsterID++;
            pMonster->uiGroupID = pGroup->uiGroupID;
            pMonster->uiSpecies = SPECIES;
            pMonster->uiHP = 30;
            pMonster->iMasterID = -1;
            PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
            ILAppend(pGroup->plsMonsterIDList, INT32(pMonster->uiMonsterID));
        }
    }
    for (int i = 0; i < ITEMS_PER_LEVEL; ++i)
    {
        auto* pItem = new ITEM_STRUCT();
        pItem->iItemID = i + 1;
        pItem->Item.iItemNo = 100 + i % 50;
        pItem->iPropIndex = -1;
        PLAdoptAppend(gXStatus.plsItemList, pItem);
    }
}

void EmptyLevel()
{
    ReleaseMonsterLists();
    ReleaseItemLists();
    InitMonsterLists();
    InitItemLists();
}

BenchGame& Game()
{
    static BenchGame* s_pGame = nullptr;
    if (s_pGame != nullptr)
        return *s_pGame;
    s_pGame = new BenchGame;
    char zTemplate[] = "/tmp/kar8-bench-save-XXXXXX";
    s_pGame->root = mkdtemp(zTemplate);
    SetGameDirectory(s_pGame->root.c_str());
    SetDebugOutputSink([](const char*, void*) {}, nullptr);
    VerifyDataSubdirs();
    AllocateStatusChars(&gStatus);
    // Characters with full inventories: every byte of each record in use.
    auto* pChars = reinterpret_cast<UINT8*>(gStatus.Char);
    for (UINT32 i = 0; i < PC_BLOCK_SIZE; ++i)
        pChars[i] = UINT8(i * 31 + 7);
    gStatus.fGameStarted = 1;
    InitMonsterLists();
    InitItemLists();
    RegisterGameSaveChunks();
    JournalInit();
    for (int iLevel = 0; iLevel < STORED_LEVELS; ++iLevel)
    {
        gStatus.iCurrentLevel = iLevel;
        FillLevel();
        SaveLevelStatus(CURRENT_GAME_PATH);
        EmptyLevel();
    }
    gStatus.iCurrentLevel = STORED_LEVELS;
    FillLevel();
    SaveGame("Bench");
    s_pGame->savePath = (s_pGame->root / "Saves" / "Bench.KGM").string();
    s_pGame->uiSaveBytes = size_t(std::filesystem::file_size(s_pGame->savePath));
    std::vector<UINT8> bytes(s_pGame->uiSaveBytes);
    const int fd = open(s_pGame->savePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()))
        s_pGame->loadReads = LoadReads(bytes);
    if (fd >= 0)
        close(fd);
    for (const ByteRange& range : s_pGame->loadReads)
        s_pGame->uiLoadReadBytes += range.uiSize;
    return *s_pGame;
}

void BM_SaveGame(benchmark::State& state)
{
    BenchGame& game = Game();
    for (auto _ : state)
    {
        if (!SaveGame("Bench"))
            state.SkipWithError("SaveGame failed");
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(game.uiSaveBytes));
    state.counters["file_bytes"] = double(game.uiSaveBytes);
}

// The floor: the same bytes written to a temporary file, flushed and renamed.
void BM_PlainWriteFsyncRename(benchmark::State& state)
{
    BenchGame& game = Game();
    std::vector<UINT8> bytes(game.uiSaveBytes, 0x5A);
    const std::string target = (game.root / "Saves" / "Plain.KGM").string();
    const std::string temporary = target + ".tmp";
    for (auto _ : state)
    {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
            if (written <= 0)
                break;
            done += size_t(written);
        }
        fsync(fd);
        close(fd);
        rename(temporary.c_str(), target.c_str());
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(game.uiSaveBytes));
}

void BM_LoadGame(benchmark::State& state)
{
    BenchGame& game = Game();
    for (auto _ : state)
    {
        if (!LoadGame("Bench"))
            state.SkipWithError("LoadGame failed");
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(game.uiSaveBytes));
}

// The floor: the same file read whole.
void BM_PlainRead(benchmark::State& state)
{
    BenchGame& game = Game();
    std::vector<UINT8> bytes(game.uiSaveBytes);
    for (auto _ : state)
    {
        const int fd = open(game.savePath.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += size_t(got);
        }
        close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(game.uiSaveBytes));
}

// The floor of the load's own work: the saved game copied in the kernel to a
// new file that takes the working copy's name (the old copy goes first, so
// the rename does not make the file system flush the new one), then only the
// bytes the load reads, read from it.
void BM_PlainCopyAndReadWhatTheLoadReads(benchmark::State& state)
{
    BenchGame& game = Game();
    if (game.loadReads.empty())
        state.SkipWithError("the saved game could not be walked");
    std::vector<UINT8> bytes(game.uiSaveBytes);
    const std::string target = (game.root / "Saves" / "PlainCopy.SAV").string();
    const std::string temporary = target + ".tmp";
    for (auto _ : state)
    {
        const int from = open(game.savePath.c_str(), O_RDONLY | O_CLOEXEC);
        const int to = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        size_t copied = 0;
        while (copied < game.uiSaveBytes)
        {
            const ssize_t moved =
                copy_file_range(from, nullptr, to, nullptr, game.uiSaveBytes - copied, 0);
            if (moved <= 0)
                break;
            copied += size_t(moved);
        }
        close(from);
        close(to);
        unlink(target.c_str());
        rename(temporary.c_str(), target.c_str());
        const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        for (const ByteRange& range : game.loadReads)
        {
            if (pread(fd, bytes.data() + range.uiOffset, range.uiSize, off_t(range.uiOffset)) !=
                ssize_t(range.uiSize))
                state.SkipWithError("short read");
        }
        close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(game.uiSaveBytes));
    state.counters["bytes_read"] = double(game.uiLoadReadBytes);
}

BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFsyncRename)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyAndReadWhatTheLoadReads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Game().root);
    return 0;
}
