// The monster list's lookups by id, which the combat, sight and group rules
// make many times a frame, against a scan of the same ids laid out in one
// array; and the stored image of a monster against a plain copy of its bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"

namespace
{
// A live list of n monsters with ids 1..n, as the lists hold them.
void FillLiveList(INT32 n)
{
    gXStatus.plsMonsterList = PLCreate();
    gXStatus.plsUnbornMonsterList = PLCreate();
    for (INT32 i = 0; i < n; ++i)
    {
        auto* pMonster = new MonsterInfoEntry();
        pMonster->uiMonsterID = UINT32(i + 1);
        PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
    }
}

void FreeLiveList()
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        delete PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
    PLDestroy(gXStatus.plsMonsterList);
    PLDestroy(gXStatus.plsUnbornMonsterList);
    gXStatus.plsMonsterList = nullptr;
    gXStatus.plsUnbornMonsterList = nullptr;
}

void BM_MonsterInfoFromID(benchmark::State& state)
{
    INT32 n = INT32(state.range(0));
    FillLiveList(n);
    UINT32 uiID = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(MonsterInfoFromID(__LINE__, __FILE__, uiID, false));
        uiID = uiID % UINT32(n) + 1;
    }
    FreeLiveList();
}
BENCHMARK(BM_MonsterInfoFromID)->Arg(20)->Arg(200);

// Baseline: the same ids in one contiguous array, searched with std::find.
void BM_IdArrayScanBaseline(benchmark::State& state)
{
    INT32 n = INT32(state.range(0));
    std::vector<UINT32> ids(static_cast<size_t>(n));
    for (INT32 i = 0; i < n; ++i)
        ids[size_t(i)] = UINT32(i + 1);
    UINT32 uiID = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::find(ids.begin(), ids.end(), uiID));
        uiID = uiID % UINT32(n) + 1;
    }
}
BENCHMARK(BM_IdArrayScanBaseline)->Arg(20)->Arg(200);

void BM_StoreMonsterInfoRecord(benchmark::State& state)
{
    MonsterInfoEntry monster{};
    monster.uiMonsterID = 5;
    std::vector<UINT8> image(MONSTER_INFO_RECORD_SIZE);
    for (auto _ : state)
    {
        StoreMonsterInfoRecord(&monster, image.data());
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(INT64(state.iterations()) * MONSTER_INFO_RECORD_SIZE);
}
BENCHMARK(BM_StoreMonsterInfoRecord);

// Baseline: a copy of the record's bytes.
void BM_RecordMemcpyBaseline(benchmark::State& state)
{
    MonsterInfoEntry monster{};
    std::vector<UINT8> image(MONSTER_INFO_RECORD_SIZE);
    for (auto _ : state)
    {
        std::memcpy(image.data(), static_cast<MonsterInfoRecord*>(&monster),
                    MONSTER_INFO_RECORD_SIZE);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(INT64(state.iterations()) * MONSTER_INFO_RECORD_SIZE);
}
BENCHMARK(BM_RecordMemcpyBaseline);
} // namespace

BENCHMARK_MAIN();
