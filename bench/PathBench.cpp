// The A* search over a 1000 x 1000 path-node grid with wall obstacles: 100
// random start and goal pairs per iteration, against a plain textbook A*
// (binary heap with lazy deletion, closed set, hash map from cell to node)
// over the same node map, with the same step costs, the same weighted
// heuristic (g + 1.5 x straight distance), the same 2000-node budget and
// the same arrival test, once keeping closed nodes closed and once opening
// them again when reached more cheaply, as the engine's search does. The
// engine's search also builds the route.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <vector>

#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
constexpr UINT32 SIDE = 1000;
constexpr float CELL = 100.0f;
constexpr UINT32 WALLS = 6000;
constexpr UINT32 PAIRS = 100;
constexpr UINT32 OPEN = 3u << PN_CLEARANCE_SHIFT;
constexpr UINT32 BUDGET = 2000;
constexpr INT32 STEP[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

// A small fixed generator, so that every run sees the same grid.
struct Lcg
{
    uint64_t s = 0x2545F4914F6CDD1DULL;
    UINT32 Next(UINT32 n)
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return UINT32((s >> 33) % n);
    }
};

struct Grid
{
    Pathing pathing;
    std::vector<UINT8> wall; // SIDE x SIDE
    std::vector<std::pair<Vector3, Vector3>> pairs;
};

Vector3 Centre(UINT32 cx, UINT32 cz)
{
    return {(float(cx) + 0.5f) * CELL, 0, (float(cz) + 0.5f) * CELL};
}

Grid& TheGrid()
{
    static Grid* pGrid = []
    {
        gpOctree = nullptr;
        auto* g = new Grid;
        g->pathing.Init(0, CELL, 300, 0, 0, 0, SIDE * CELL, 65534, SIDE * CELL, "bench");
        g->wall.assign(SIDE * SIDE, 0);
        Lcg rng;
        for (UINT32 w = 0; w < WALLS; ++w)
        {
            const UINT32 x = rng.Next(SIDE), z = rng.Next(SIDE), len = 5 + rng.Next(45);
            const bool fAlongX = rng.Next(2) == 0;
            for (UINT32 k = 0; k < len; ++k)
            {
                const UINT32 cx = fAlongX ? x + k : x, cz = fAlongX ? z : z + k;
                if (cx < SIDE && cz < SIDE)
                    g->wall[cx * SIDE + cz] = 1;
            }
        }
        for (UINT32 cx = 0; cx < SIDE; ++cx)
            for (UINT32 cz = 0; cz < SIDE; ++cz)
                if (!g->wall[cx * SIDE + cz])
                    g->pathing.AddNode(PathNodeKey(cx, cz), 1 | OPEN);
        auto freeCell = [&]()
        {
            for (;;)
            {
                const UINT32 cx = rng.Next(SIDE), cz = rng.Next(SIDE);
                if (!g->wall[cx * SIDE + cz])
                    return Centre(cx, cz);
            }
        };
        for (UINT32 i = 0; i < PAIRS; ++i)
            g->pairs.push_back({freeCell(), freeCell()});
        return g;
    }();
    return *pGrid;
}

// ---- the textbook baseline ----
struct TextbookNode
{
    UINT32 cx, cz;
    float g;
    UINT32 parent;
    bool closed;
};

// With fReopen a closed node that is reached more cheaply is opened again,
// as the engine's search does (its weighted heuristic is not consistent);
// without, closed nodes stay closed.
UINT32 TextbookAStar(const Pathing& grid, const Vector3& start, const Vector3& goal, bool fReopen)
{
    const float band = grid.m_sLevelBand;
    auto hasNode = [&](UINT32 key)
    {
        for (INT32 i = grid.m_pNodeMap.FindFirst(key); i >= 0; i = grid.m_pNodeMap.FindNext(key, i))
        {
            const UINT32 v = UINT32(grid.m_pNodeMap.Entries()[i].value);
            const float d = float(PathNodeLevel(v)) - 1.0f;
            if (-band < d && d < band && !(v & (PN_BLOCKED | PN_NEVER_ENTERED)))
                return true;
        }
        return false;
    };
    auto h = [&](UINT32 cx, UINT32 cz)
    {
        const Vector3 p = Centre(cx, cz);
        const float dx = goal.x - p.x, dz = goal.z - p.z;
        return std::sqrt(dx * dx + dz * dz);
    };
    std::vector<TextbookNode> nodes;
    nodes.reserve(BUDGET + 8);
    std::unordered_map<UINT32, UINT32> index;
    index.reserve(BUDGET * 2);
    using Entry = std::pair<float, UINT32>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const UINT32 sx = grid.CellColumn(start.x), sz = grid.CellRow(start.z);
    nodes.push_back({sx, sz, 0, UINT32(-1), false});
    index[PathNodeKey(sx, sz)] = 0;
    open.push({1.5f * h(sx, sz), 0});
    UINT32 best = 0;
    while (!open.empty() && nodes.size() < BUDGET)
    {
        const UINT32 c = open.top().second;
        open.pop();
        if (nodes[c].closed)
            continue;
        nodes[c].closed = true;
        for (int d = 0; d < 8; ++d)
        {
            const UINT32 nx = nodes[c].cx + STEP[d][0], nz = nodes[c].cz + STEP[d][1];
            const UINT32 key = PathNodeKey(nx, nz);
            const float g = nodes[c].g + ((d & 1) ? CELL * 1.415f : CELL);
            auto it = index.find(key);
            if (it != index.end())
            {
                TextbookNode& z = nodes[it->second];
                if ((fReopen || !z.closed) && g < z.g)
                {
                    z.closed = false;
                    z.g = g;
                    z.parent = c;
                    open.push({g + 1.5f * h(nx, nz), it->second});
                }
                continue;
            }
            if (!hasNode(key))
                continue;
            const UINT32 n = UINT32(nodes.size());
            nodes.push_back({nx, nz, g, c, false});
            index.emplace(key, n);
            const float hn = h(nx, nz);
            if (hn < CELL * 1.415f)
                return n;
            open.push({g + 1.5f * hn, n});
            best = n;
        }
    }
    return best;
}

// A digest of a route's result and points, so that a change of the search
// that alters any route shows in the figures.
uint64_t RouteDigest(uint64_t digest, INT16 result, const Path& path)
{
    auto mix = [&](uint32_t v) { digest = (digest ^ v) * 1099511628211ULL; };
    mix(uint32_t(result));
    mix(path.usCount);
    for (UINT32 i = 0; i <= path.usCount && i < path.points.size(); ++i)
        for (float f : {path.points[i].x, path.points[i].y, path.points[i].z})
        {
            uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            mix(bits);
        }
    return digest;
}

void BM_EngineAStar(benchmark::State& state)
{
    Grid& g = TheGrid();
    PathRequest q;
    q.flMoveAllowance = 1e9f;
    q.iMoverId = 1;
    double worst = 0;
    UINT32 reached = 0;
    uint64_t digest = 0;
    for (auto _ : state)
    {
        reached = 0;
        digest = 14695981039346656037ULL;
        for (const auto& [from, to] : g.pairs)
        {
            const auto t0 = std::chrono::steady_clock::now();
            q.vPosition = from;
            q.vTarget = to;
            q.pPath->SetSingleTarget(from, to);
            const INT16 r = g.pathing.AStar(q, 100, 0);
            reached += r == ASTAR_REACHED;
            digest = RouteDigest(digest, r, *q.pPath);
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count();
            worst = std::max(worst, us);
        }
    }
    state.counters["queries/s"] =
        benchmark::Counter(double(PAIRS) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["worst_us"] = worst;
    state.counters["reached"] = reached;
    // Low 24 bits, exact in a counter's double.
    state.counters["route_digest"] = double(digest & 0xFFFFFF);
}

void BM_TextbookAStar(benchmark::State& state)
{
    const bool fReopen = state.range(0) != 0;
    Grid& g = TheGrid();
    double worst = 0;
    for (auto _ : state)
    {
        for (const auto& [from, to] : g.pairs)
        {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(TextbookAStar(g.pathing, from, to, fReopen));
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count();
            worst = std::max(worst, us);
        }
    }
    state.counters["queries/s"] =
        benchmark::Counter(double(PAIRS) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["worst_us"] = worst;
}
} // namespace

BENCHMARK(BM_EngineAStar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookAStar)->ArgName("reopen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
