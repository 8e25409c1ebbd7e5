// Rebuilding a character's modifier totals (equipment + conditions + party,
// byte by byte with clamped sums and the flag and strength rules) against a
// plain byte-wise addition of the same three records and a memcpy of them
// (the floor); and summing the worn items of a fully equipped character
// against reading the same item fields with no clamping.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/CharacterRecord.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/PCItem.h"

namespace
{
struct Setup
{
    std::vector<ItemDBRecord> items;
    PCRecord pc{};

    Setup() : items(16)
    {
        for (UINT32 i = 0; i < items.size(); ++i)
        {
            ItemDBRecord& item = items[i];
            item.bInitiativeModifier = INT8(i % 3);
            item.bToHitModifier = INT8(i % 5) - 2;
            item.bHPRegen = 1;
            item.SkillBonus = {INT8(i), 2};
            item.AttributeBonus = {INT8(i % 7), 3};
            item.ubResistance[i % 6] = 5;
        }
        gpItemDB = items.data();
        gXStatus.uiItemsInDatabase = UINT32(items.size());
        for (UINT32 s = 0; s < SLOT_COUNT; ++s)
        {
            ClearPCItemRecord(&pc.EquippedItem[s]);
            pc.EquippedItem[s].iItemNo = INT32(s);
        }
        pc.fInParty = 1;
        for (UINT32 b = 0; b < MOD_BYTE_COUNT; ++b)
        {
            pc.EquipmentMods.ubMod[b] = UINT8(b * 7);
            pc.ConditionMods.ubMod[b] = UINT8(b * 13);
            gStatus.PartyMods.ubMod[b] = UINT8(b * 3);
        }
    }
};

Setup& World()
{
    static Setup setup;
    return setup;
}

void BM_RebuildTotalMods(benchmark::State& state)
{
    PCRecord& pc = World().pc;
    for (auto _ : state)
    {
        RebuildTotalMods(&pc);
        benchmark::DoNotOptimize(pc.TotalMods);
    }
}
BENCHMARK(BM_RebuildTotalMods);

// Baseline: the three records added byte by byte, wrapping, no rules.
void BM_AddThreeRecordsPlain(benchmark::State& state)
{
    PCRecord& pc = World().pc;
    for (auto _ : state)
    {
        for (UINT32 b = 0; b < MOD_BYTE_COUNT; ++b)
            pc.TotalMods.ubMod[b] = UINT8(pc.EquipmentMods.ubMod[b] + pc.ConditionMods.ubMod[b] +
                                          gStatus.PartyMods.ubMod[b]);
        benchmark::DoNotOptimize(pc.TotalMods);
    }
}
BENCHMARK(BM_AddThreeRecordsPlain);

// Floor: copying the three records' bytes.
void BM_CopyThreeRecords(benchmark::State& state)
{
    PCRecord& pc = World().pc;
    UINT8 ubOut[3 * sizeof(ModifierRecord)];
    for (auto _ : state)
    {
        std::memcpy(ubOut, &pc.EquipmentMods, sizeof(ModifierRecord));
        std::memcpy(ubOut + sizeof(ModifierRecord), &pc.ConditionMods, sizeof(ModifierRecord));
        std::memcpy(ubOut + 2 * sizeof(ModifierRecord), &gStatus.PartyMods, sizeof(ModifierRecord));
        benchmark::DoNotOptimize(ubOut);
    }
}
BENCHMARK(BM_CopyThreeRecords);

void BM_SumEquipmentMods(benchmark::State& state)
{
    PCRecord& pc = World().pc;
    ModifierRecord mods;
    for (auto _ : state)
    {
        ClearMods(&mods);
        SumEquipmentMods(&pc, &mods);
        benchmark::DoNotOptimize(mods);
    }
}
BENCHMARK(BM_SumEquipmentMods);

// Baseline: the same item fields read and added without lookups' checks or
// clamping.
void BM_SumEquipmentPlain(benchmark::State& state)
{
    PCRecord& pc = World().pc;
    const ItemDBRecord* pItems = World().items.data();
    ModifierRecord mods;
    for (auto _ : state)
    {
        std::memset(&mods, 0, sizeof(mods));
        for (UINT32 s = 0; s < SLOT_COUNT; ++s)
        {
            if (s == 8 || s == 9)
                continue;
            const ItemDBRecord& item = pItems[pc.EquippedItem[s].iItemNo];
            mods.ubMod[0] += UINT8(item.bInitiativeModifier);
            mods.ubMod[1] += UINT8(item.bToHitModifier);
            mods.ubMod[9] += UINT8(item.bHPRegen);
            mods.ubMod[19 + item.SkillBonus.bIndex] += UINT8(item.SkillBonus.bAmount);
            mods.ubMod[12 + item.AttributeBonus.bIndex] += UINT8(item.AttributeBonus.bAmount);
            for (UINT32 r = 0; r < 6; ++r)
                mods.ubMod[60 + r] += item.ubResistance[r];
        }
        benchmark::DoNotOptimize(mods);
    }
}
BENCHMARK(BM_SumEquipmentPlain);
} // namespace

BENCHMARK_MAIN();
