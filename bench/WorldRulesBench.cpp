// The world item activation pass (run every 50 ms) over a level's items,
// against the same distance test over a plain array of positions (the
// floor); and the turns of a level's monsters, one turn against a million
// (a catch-up after a long absence must cost the same).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/ItemManager.h"
#include "game/MonsterManager.h"
#include "fixtures/ServiceFakes.h"
#include "services/ServiceRegistry.h"

namespace
{
// Services of a level far from the camera: every item stays inactive.
class FarWorld final : public fixtures::RecordingWorldServices
{
  public:
    float GetFloorHeight(float* pPoint, bool* pfFound, bool, float) override
    {
        *pfFound = true;
        pPoint[1] = 0.0f;
        return 0.0f;
    }
    INT32 GetFloorPropIndex() override { return -1; }
};

class FarRender final : public fixtures::RecordingRenderServices
{
  public:
    void GetWorldCameraPosition(float* pPosition) override
    {
        pPosition[0] = -100000.0f;
        pPosition[1] = 0.0f;
        pPosition[2] = 0.0f;
    }
    float GetDayClockRate() override { return CLOCK_RATE_NORMAL; }
};

class QuietLevel final : public fixtures::RecordingLevelServices
{
  public:
    void RemoveItemFromPropList(INT32, ITEM_STRUCT*) override {}
    void AddItemToPropList(INT32, ITEM_STRUCT*) override {}
};

FarWorld s_world;
FarRender s_render;
QuietLevel s_level;


void InstallServices()
{
    SetWorldServices(&s_world);
    SetRenderServices(&s_render);
    SetLevelServices(&s_level);
    // The subsystems the bench leaves unregistered answer none.
    static fixtures::UnregisteredServiceFakes s_standIns{nullptr};
    SetMissingServiceHandler([](const char* zInterface) { return s_standIns.Answer(zInterface); });
}

void PlaceItems(INT32 iCount)
{
    InitItemLists();
    for (INT32 i = 0; i < iCount; ++i)
    {
        const float position[3] = {float(i % 100) * 300.0f, 0.0f, float(i / 100) * 300.0f};
        CreateExistingItem(nullptr, position, 0, true);
    }
}

void BM_ItemActivationPass(benchmark::State& state)
{
    InstallServices();
    PlaceItems(INT32(state.range(0)));
    for (auto _ : state)
        UpdateWorldItemActivation();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ReleaseItemLists();
}
BENCHMARK(BM_ItemActivationPass)->Arg(200)->Arg(2000);

// Baseline: the distance test alone over contiguous positions.
void BM_ItemActivationPassBaseline(benchmark::State& state)
{
    const size_t uiCount = size_t(state.range(0));
    std::vector<float> positions(uiCount * 3);
    for (size_t i = 0; i < uiCount; ++i)
    {
        positions[i * 3] = float(i % 100) * 300.0f;
        positions[i * 3 + 2] = float(i / 100) * 300.0f;
    }
    const float camera[3] = {-100000.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        UINT32 uiNear = 0;
        for (size_t i = 0; i < uiCount; ++i)
        {
            const float dx = positions[i * 3] - camera[0];
            const float dy = positions[i * 3 + 1] - camera[1];
            const float dz = positions[i * 3 + 2] - camera[2];
            uiNear += std::sqrt(dx * dx + dy * dy + dz * dz) < ITEM_ACTIVATE_DISTANCE;
        }
        benchmark::DoNotOptimize(uiNear);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ItemActivationPassBaseline)->Arg(200)->Arg(2000);

// Monsters without 3D objects: the pools, regeneration and countdowns.
void BM_MonsterTurns(benchmark::State& state)
{
    InstallServices();
    static MonsterDBRecord species{};
    gXStatus.pMonsterDBCache[1] = &species;
    gXStatus.uiMonstersInDatabase = 2;
    std::vector<MonsterInfoEntry> monsters(100);
    const UINT32 uiTurns = UINT32(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < monsters.size(); ++i)
        {
            monsters[i] = MonsterInfoEntry{};
            monsters[i].uiMonsterID = UINT32(i + 1);
            monsters[i].uiSpecies = 1;
            monsters[i].uiHPMax = 100;
            monsters[i].uiHP = 10;
            monsters[i].flRegen[0] = 0.5f;
        }
        state.ResumeTiming();
        for (MonsterInfoEntry& monster : monsters)
            MonsterTurnsPassed(&monster, uiTurns, true);
    }
    gXStatus.pMonsterDBCache[1] = nullptr;
    state.SetItemsProcessed(state.iterations() * INT64(monsters.size()));
}
BENCHMARK(BM_MonsterTurns)->Arg(1)->Arg(1000000);
} // namespace

BENCHMARK_MAIN();
