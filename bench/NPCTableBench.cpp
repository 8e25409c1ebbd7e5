// Reading the NPC table chunk of a saved game (150 nodes, 30 of them with
// character records, 10 merchants with stock), against a plain copy of the
// same bytes; and the lookup of a node by NPC id against a scan of an array
// of the same ids.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"

namespace
{
constexpr UINT32 NPC_COUNT = 150;
constexpr UINT32 RECORD_EVERY = 5; // every fifth node carries a character record
constexpr UINT32 STOCK_EVERY = 15; // every fifteenth a stock list of 12 entries
constexpr UINT32 STOCK_ENTRIES = 12;

std::vector<NPCDBEntry> gRecords(NPC_COUNT);

void InstallDatabase()
{
    for (UINT32 i = 0; i < NPC_COUNT; ++i)
        gRecords[i].iNPCID = INT32(i);
    gpNPCDB = gRecords.data();
    gXStatus.uiNPCsInDatabase = NPC_COUNT;
}

void PutU32(std::vector<UINT8>& out, UINT32 uiValue)
{
    for (UINT32 i = 0; i < 4; ++i)
        out.push_back(UINT8(uiValue >> (8 * i)));
}

std::vector<UINT8> ChunkBody()
{
    std::vector<UINT8> out;
    out.push_back(NPC_TABLE_VERSION);
    PutU32(out, NPC_COUNT);
    for (UINT32 i = 0; i < NPC_COUNT; ++i)
    {
        NPCNodeRecord node{};
        node.ubNPCDBaseID = UINT8(i);
        node.pPCDataSlot = i % RECORD_EVERY == 0 ? 1 : 0;
        const auto* p = reinterpret_cast<const UINT8*>(&node);
        out.insert(out.end(), p, p + sizeof(node));
        if (node.pPCDataSlot != 0)
        {
            PutU32(out, sizeof(PCRecord));
            out.insert(out.end(), sizeof(PCRecord), UINT8(i));
        }
    }
    for (UINT32 i = 0; i < NPC_COUNT; ++i)
    {
        const UINT32 uiEntries = i % STOCK_EVERY == 0 ? STOCK_ENTRIES : 0;
        PutU32(out, uiEntries);
        out.insert(out.end(), uiEntries * NPC_STOCK_ENTRY_SIZE, UINT8(i));
    }
    return out;
}

void BM_LoadNPCTable(benchmark::State& state)
{
    InstallDatabase();
    const std::vector<UINT8> body = ChunkBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadNPCTableFromBytes(body.data(), UINT32(body.size())));
    DestroyNPCTable();
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(body.size()));
}
BENCHMARK(BM_LoadNPCTable);

// Baseline: the same bytes copied into buffers of the same shape (one per
// node, one per character record), which any reader must at least do.
void BM_CopyChunkBaseline(benchmark::State& state)
{
    const std::vector<UINT8> body = ChunkBody();
    std::vector<std::vector<UINT8>> pieces(NPC_COUNT);
    for (auto _ : state)
    {
        size_t at = 5;
        for (UINT32 i = 0; i < NPC_COUNT; ++i)
        {
            const size_t uiSize = i % RECORD_EVERY == 0
                                      ? sizeof(NPCNodeRecord) + 4 + sizeof(PCRecord)
                                      : sizeof(NPCNodeRecord);
            pieces[i].assign(body.begin() + INT64(at), body.begin() + INT64(at + uiSize));
            at += uiSize;
        }
        benchmark::DoNotOptimize(pieces.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(body.size()));
}
BENCHMARK(BM_CopyChunkBaseline);

void BM_NPCNodeFromID(benchmark::State& state)
{
    InstallDatabase();
    ResetNPCTable();
    INT32 iNPC = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(NPCNodeFromID(iNPC));
        iNPC = (iNPC + 37) % INT32(NPC_COUNT);
    }
    DestroyNPCTable();
}
BENCHMARK(BM_NPCNodeFromID);

// Baseline: the ids in one array, searched with std::find.
void BM_IdScanBaseline(benchmark::State& state)
{
    std::vector<UINT8> ids(NPC_COUNT);
    for (UINT32 i = 0; i < NPC_COUNT; ++i)
        ids[i] = UINT8(i);
    INT32 iNPC = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::find(ids.begin(), ids.end(), UINT8(iNPC)));
        iNPC = (iNPC + 37) % INT32(NPC_COUNT);
    }
}
BENCHMARK(BM_IdScanBaseline);
} // namespace

BENCHMARK_MAIN();
