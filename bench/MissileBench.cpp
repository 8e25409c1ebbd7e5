// 500 missiles in flight updated once per frame (the flight step with its
// creature test on the octree, the frame clock and the level-of-detail
// choice) over the collision world of the world tests, with 64 monsters
// beside their lines, against a plain loop of the same 500 segment tests.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "BenchDirectory.h"
#include "QueryWorld.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/CycleFileWriter.h"
#include "level/GameTimer.h"
#include "objects/AniMesh.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/DynamicObjectMap.h"
#include "world/GameData.h"
#include "world/Navigator.h"
#include "world/Octree.h"

namespace
{
constexpr INT32 MISSILES = 500;
constexpr INT32 MONSTERS = 64;
constexpr float CELL = 1000.0f;
constexpr UINT32 FRAME_MS = 20;
// 1 unit per clock unit: 10 units a frame, so the lines stay in the world.
constexpr float SPEED = 1000.0f;
// 300 frames of 10 units carry a missile from z = 200 to 3200, short of the line's end at 4800, so
// it is still flying when the next launch replaces it.
constexpr INT32 FRAMES_PER_FLIGHT = 300;

// Answers the octree's questions about creatures from a plain map. There are monsters but no
// party, and the walking and path queries give fixed answers.
class Creatures : public OctreeNeighbours
{
  public:
    // An unknown id returns false and leaves pOut as it was.
    bool GetMonsterSphere(INT32 iId, UINT32, CreatureSphere* pOut) override
    {
        auto it = monsters.find(iId);
        if (it == monsters.end())
            return false;
        *pOut = it->second;
        return true;
    }
    bool GetPartySphere(CreatureSphere*) override { return false; }
    // Larger than the 150 given to each monster below.
    float LargestNavigatorRadius() override { return 200.0f; }
    bool BuildAvoidList(INT32) override { return false; }
    bool IsAvoided(INT32) override { return false; }
    bool HasPathPlanner() override { return false; }
    bool FindNode(const Vector3&) override { return true; }
    bool HasClearance(const Vector3&, float) override { return true; }
    bool CanWalk(const Vector3&, const Vector3&) override { return true; }
    Vector3 GetGroundNormal(const Vector3&) override { return {0, 1, 0}; }
    float RangeDistance(INT32) override { return 1000.0f; }
    bool IsPointInTriggerRing(const Vector3&) override { return false; }
    std::map<INT32, CreatureSphere> monsters;
};

// The scripted clock in milliseconds. The benchmark loop moves it on, so a flight does not depend
// on how fast the machine runs.
UINT32 s_uiNow = 1000;

void WriteFile(const std::filesystem::path& path, const std::vector<UINT8>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds the world both benchmarks use. The game directory is set first and each data file is
// written before the call that loads it.
struct Flight
{
    BenchDirectory dir{"kar8-missile-bench"};
    std::unique_ptr<GameData> pGD;
    worldtest::QueryWorld query;
    Creatures creatures;
    World world;
    std::unique_ptr<GameTimer> pClockOwner;
    std::vector<std::pair<Vector3, Vector3>> starts;

    Flight()
    {
        srInit();
        SetGameDirectory(dir.Path().c_str());
        WriteFile(dir.Path() / "level.kgd", fixtures::KgdBytes());
        fixtures::CycleFileSpec spec;
        spec.anim.ubPlayMode = NEVER_STOP;
        spec.anim.lods = {{0, {fixtures::TriangleMesh(0, 0.1f), fixtures::TriangleMesh(0, 0.2f)}}};
        WriteFile(dir.Path() / "Data" / "Missiles" / "bolt.mon", fixtures::CycleFileBytes(spec));
        std::vector<UINT8> table(8, 0);
        table[0] = 1;
        // The table is an 8-byte head, 4 more bytes and one record. Everything not set is zero,
        // which also ends the name copied below without its terminator.
        table.resize(8 + 4 + MISSILE_RECORD_SIZE, 0);
        const char zName[] = "bolt";
        std::copy(zName, zName + 4, table.begin() + 12 + 256);
        WriteFile(dir.Path() / "Data" / "Databases" / "MissileTables.dbs", table);
        LoadMissileTables();
        pGD = ReadGameData("level.kgd", true);
        pGD->CompileGameData();
        query = worldtest::BuildQueryWorld(pGD.get(), CELL);
        query.pOctree->pNeighbours = &creatures;
        for (INT32 i = 0; i < MONSTERS; ++i)
        {
            // The monsters span x = 100 to 2305, much like the missiles' 100 to 2345.5, but sit
            // 800 units above them. With a radius of 150 they stay clear of the flight lines.
            const Vector3 at(100.0f + 35.0f * static_cast<float>(i), 1500.0f, 2500.0f);
            creatures.monsters[i + 1] = {at, 150.0f, at, 150.0f};
            // The cell is the distance from the octree's origin divided by the cell size. The cast
            // cuts toward zero, which is the right cell only for points not below the origin.
            const INT32 c[3] = {static_cast<INT32>((at.x - query.pOctree->vOrigin.x) / CELL),
                                static_cast<INT32>((at.y - query.pOctree->vOrigin.y) / CELL),
                                static_cast<INT32>((at.z - query.pOctree->vOrigin.z) / CELL)};
            // The map is given the monster's id plus one: i = 0 is id 1 in creatures and is
            // entered here as 2.
            query.pOctree->pObjectMap->Move(OCT_OBJECT_MONSTER, static_cast<UINT32>(i + 1) + 1,
                                            MakeCellKey(c[0], c[1], c[2]));
        }
        WireSubsystems();
        // Installed before the timer is created, so that whatever the timer reads through it comes
        // from the scripted clock.
        srSetTimeSource([] { return s_uiNow; });
        pClockOwner = std::make_unique<GameTimer>();
        SetWorld(&world);
        AniMeshInit(-1, -1);
        for (INT32 i = 0; i < MISSILES; ++i)
        {
            const float x = 100.0f + 4.5f * static_cast<float>(i);
            starts.push_back({Vector3(x, 700.0f, 200.0f), Vector3(x, 700.0f, 4800.0f)});
        }
    }

    // Clears the missiles of the last flight first, so each flight starts with exactly one missile
    // per line.
    void Launch()
    {
        DestroyWorldMissiles(&world);
        for (const auto& line : starts)
            LaunchMissileAt(0, line.first, line.second, SPEED, 1, true, 1.0e9f);
    }
};

Flight& TheFlight()
{
    // Created on first use and never deleted, so its destructor does not run among the other
    // statics at exit.
    static Flight* s_pFlight = new Flight();
    return *s_pFlight;
}

void BM_UpdateWorldMissiles(benchmark::State& state)
{
    Flight& flight = TheFlight();
    INT32 iFrame = 0;
    for (auto _ : state)
    {
        // Frames 0, 300, 600 and so on start a new flight, with the timer paused for the launch.
        if (iFrame++ % FRAMES_PER_FLIGHT == 0)
        {
            state.PauseTiming();
            flight.Launch();
            state.ResumeTiming();
        }
        s_uiNow += FRAME_MS;
        UpdateWorldMissiles(&flight.world);
    }
    // A missile that ended early would make later frames cheaper, so the result is rejected unless
    // all 500 are still there.
    if (flight.world.plsMissiles.size() != static_cast<size_t>(MISSILES))
        state.SkipWithError("missiles ended early");
    state.SetItemsProcessed(state.iterations() * MISSILES);
}
BENCHMARK(BM_UpdateWorldMissiles)->Unit(benchmark::kMicrosecond);

// The baseline: the creature test of each missile's step, one after another.
void BM_PlainSegmentTests(benchmark::State& state)
{
    Flight& flight = TheFlight();
    // 1000 * 0.001 * 20 / 2 = 10 units, the distance a missile covers in one frame.
    const float flStep = SPEED * 0.001f * FRAME_MS / 2;
    INT32 iFrame = 0;
    UINT32 uiHits = 0;
    for (auto _ : state)
    {
        // Follows the missiles' course: frame 299 is 2990 units along, so its segments run from z
        // = 3190 to 3200, and frame 300 starts over.
        const float flAlong = flStep * static_cast<float>(iFrame++ % FRAMES_PER_FLIGHT);
        for (const auto& line : flight.starts)
        {
            const Vector3 from(line.first.x, line.first.y, line.first.z + flAlong);
            Vector3 to(from.x, from.y, from.z + flStep);
            INT32 iId = -3;
            uiHits += gpOctree->FindObjectOnSegment(from, to, -2, &iId, -3, 0, false);
        }
    }
    // Uses the sum, so the compiler cannot drop the tests.
    benchmark::DoNotOptimize(uiHits);
    state.SetItemsProcessed(state.iterations() * MISSILES);
}
BENCHMARK(BM_PlainSegmentTests)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
