// The octree's sight test and segment trace over a collision world of
// 100,352 triangles (a rolling heightfield with wall rows), against a
// brute-force cast of the same segments at every triangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QueryWorld.h"
#include "world/GameData.h"
#include "world/OctNode.h"
#include "world/Octree.h"

namespace
{
constexpr INT32 QUADS = 224; // 224 x 224 quads, two triangles each
// 224 quads of 500 units make a level 112,000 units on a side; a cell of 2000 units spans 4 x 4
// quads.
constexpr float QUAD = 500.0f;
constexpr float CELL = 2000.0f;
constexpr size_t SEGMENTS = 4096;

// Ground height at a point, between -400 and 400. The mesh vertices and the segments' start points
// both take it from here, which keeps the starts above the ground.
float Height(float x, float z)
{
    return 400.0f * std::sin(x * 0.0007f) * std::cos(z * 0.0005f);
}

// The axis along which a normal is longest: 0 for x, 1 for y, 2 for z. A tie goes to the earlier
// axis. (0.1, 0.9, 0.2) gives 1. The surface flags and the projected triangle test both use it.
UINT32 Axis(const Vector3& n)
{
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

struct World
{
    std::unique_ptr<GameData> pGD;
    worldtest::QueryWorld query;
    std::vector<std::pair<Vector3, Vector3>> segments;
};

// Built by the first benchmark that asks and shared by the rest, so they all cast the same
// segments at the same mesh.
World& TheWorld()
{
    static World* pWorld = []
    {
        auto* w = new World;
        w->pGD = std::make_unique<GameData>(0, true);
        GameData& gd = *w->pGD;
        for (INT32 i = 0; i <= QUADS; ++i)
            for (INT32 j = 0; j <= QUADS; ++j)
            {
                float x = i * QUAD, z = j * QUAD;
                gd.m_pVertices.push_back({x, Height(x, z), z});
            }
        // Vertices were pushed with j running fastest, 225 to a row, so v(1, 0) is 225.
        auto v = [](INT32 i, INT32 j) { return i * (QUADS + 1) + j; };
        auto add = [&](INT32 a, INT32 b, INT32 c)
        {
            GDSurface s = {};
            s.aiVertices[0] = a;
            s.aiVertices[1] = b;
            s.aiVertices[2] = c;
            s.aiNeighbours[0] = s.aiNeighbours[1] = s.aiNeighbours[2] = -1;
            s.iIndex = static_cast<INT32>(gd.m_pSurfaces.size());
            // Has to run before Axis(), which reads the normal it sets from the vertices.
            GameData::SetupSurface(&s, gd.m_pVertices.data());
            s.ulFlags |= Axis(s.vNormal);
            gd.m_pSurfaces.push_back(s);
        };
        for (INT32 i = 0; i < QUADS; ++i)
            for (INT32 j = 0; j < QUADS; ++j)
            {
                // The quad is split along the diagonal from (i, j + 1) to (i + 1, j). Both
                // triangles list their corners in the same turning direction, so their normals
                // point to the same side.
                add(v(i, j), v(i, j + 1), v(i + 1, j));
                add(v(i + 1, j), v(i, j + 1), v(i + 1, j + 1));
            }
        // The counts must agree with the arrays: the brute-force loops run up to iNumSurfaces.
        gd.iNumVertices = static_cast<INT32>(gd.m_pVertices.size());
        gd.iNumSurfaces = static_cast<INT32>(gd.m_pSurfaces.size());
        for (const Vector3& p : gd.m_pVertices)
            GrowBox(p, &gd.vMin, &gd.vMax);
        // Headroom for the segments, which start 300 above the ground.
        gd.vMax.y += 2000.0f;
        w->query = worldtest::BuildQueryWorld(&gd, CELL);

        // Short segments (1000 units) all over the level: half of them dive
        // into the ground, half run level above it.
        UINT32 seed = 7;
        // A small generator with a fixed seed, so that each run gets the same segments. Overflow
        // of the unsigned seed is intended; the low 8 bits are dropped and the result lies from 0
        // up to, but not including, range.
        auto next = [&](float range)
        {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) % 100000) / 100000.0f * range;
        };
        for (size_t k = 0; k < SEGMENTS; ++k)
        {
            // Starts keep 1000 units from the edges, from 1000 to 111,000, so an end 1000 units
            // away is still over the level.
            float x = 1000 + next(QUADS * QUAD - 2000), z = 1000 + next(QUADS * QUAD - 2000);
            Vector3 a = {x, Height(x, z) + 300.0f, z};
            float heading = next(6.2831855f);
            // Odd segments stay at their starting height. Even ones drop 900, ending 600 below the
            // ground height at their start; 1000 is the horizontal reach, so these are about 1345
            // long.
            Vector3 b = {x + 1000 * std::sin(heading), a.y - (k % 2 ? 0.0f : 900.0f),
                         z + 1000 * std::cos(heading)};
            w->segments.push_back({a, b});
        }
        return w;
    }();
    return *pWorld;
}

void BM_IsLineClear_Octree(benchmark::State& state)
{
    World& w = TheWorld();
    Octree& o = *w.query.pOctree;
    size_t k = 0, blocked = 0;
    for (auto _ : state)
    {
        // The pair is copied, so nothing done to a and b can change the shared segment.
        auto [a, b] = w.segments[k++ % SEGMENTS];
        blocked += o.IsLineClear(a, b, false) ? 0 : 1;
        benchmark::DoNotOptimize(b);
    }
    state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(k);
    state.SetItemsProcessed(static_cast<int64_t>(k));
}

// Every triangle of the level mesh, through the same mesh source.
void BM_IsLineClear_BruteForce(benchmark::State& state)
{
    World& w = TheWorld();
    Octree& o = *w.query.pOctree;
    GameData& gd = *w.pGD;
    size_t k = 0, blocked = 0;
    for (auto _ : state)
    {
        auto [a, b] = w.segments[k++ % SEGMENTS];
        Segment seg;
        seg.Set(a, b);
        bool fHit = false;
        for (INT32 i = 0; i < gd.iNumSurfaces; ++i)
        {
            MeshTriangle tri;
            UINT32 id = worldtest::MeshIdOf(i);
            // The id carries the submesh in its high 16 bits and the triangle in its low 16.
            // Triangles whose normal points along the segment are seen from behind and are
            // skipped.
            if (!o.pMeshSource->GetSubMeshTriangle(id >> 16, id & 0xffff, &tri) ||
                Vector3Dot(seg.vDir, tri.vNormal) > 0.0f)
                continue;
            float h = Vector3Dot(tri.vNormal, seg.vStart) + tri.flPlaneD;
            // h is the start's distance from the plane. The way along the segment can't be shorter
            // than that, so a plane farther off than the nearest hit can't improve on it. A start
            // on or behind the plane doesn't count.
            if (h > seg.flNearest || h <= 0.0f)
                continue;
            float t = 0.0f;
            Vector3 p = seg.vStart;
            // A start less than 1 unit in front of the plane is taken as touching it, with t = 0
            // and the start itself as the hit point.
            if (h >= 1.0f)
            {
                float g = Vector3Dot(tri.vNormal, seg.vEnd) + tri.flPlaneD;
                // The end is still 1 unit or more in front, so the plane isn't reached. Past this
                // test h - g is above zero and the division is sound.
                if (g >= 1.0f)
                    continue;
                // For a length of 1000, h = 300 and g = -200 the plane is met at 1000 * 300 / 500
                // = 600.
                t = seg.flLength * h / (h - g);
                Vector3 step;
                Vector3Add(p, seg.vStart, Vector3Scale(step, seg.vDir, t));
            }
            if (t < seg.flNearest &&
                PointInTriangleProjected(tri.avCorners, static_cast<INT32>(Axis(tri.vNormal)), p))
            {
                // The scan goes on after a hit and keeps the nearest, so the cost is that of a
                // full pass whether or not the segment is blocked.
                seg.flNearest = t;
                fHit = true;
            }
        }
        blocked += fHit ? 1 : 0;
        benchmark::DoNotOptimize(seg);
    }
    state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(k);
    state.SetItemsProcessed(static_cast<int64_t>(k));
}

void BM_TraceSegment_Octree(benchmark::State& state)
{
    World& w = TheWorld();
    Octree& o = *w.query.pOctree;
    size_t k = 0, hits = 0;
    for (auto _ : state)
    {
        auto [a, b] = w.segments[k++ % SEGMENTS];
        hits += o.TraceSegment(a, b, false, -3, -1, true, false) != 0 ? 1 : 0;
        benchmark::DoNotOptimize(b);
    }
    // k equals the number of iterations, so this is the share of casts that hit.
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(k);
    state.SetItemsProcessed(static_cast<int64_t>(k));
}

// The collision world's own cast over all its surfaces.
void BM_TraceSegment_BruteForce(benchmark::State& state)
{
    World& w = TheWorld();
    GameData& gd = *w.pGD;
    size_t k = 0, hits = 0;
    for (auto _ : state)
    {
        auto [a, b] = w.segments[k++ % SEGMENTS];
        Segment seg;
        seg.Set(a, b);
        hits += gd.TestSurfaces(gd.iNumSurfaces, nullptr, &seg, false, 0) ? 1 : 0;
        benchmark::DoNotOptimize(seg);
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(k);
    state.SetItemsProcessed(static_cast<int64_t>(k));
}

BENCHMARK(BM_IsLineClear_Octree);
// An iteration visits all 100,352 triangles, hence the larger unit.
BENCHMARK(BM_IsLineClear_BruteForce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TraceSegment_Octree);
BENCHMARK(BM_TraceSegment_BruteForce)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
