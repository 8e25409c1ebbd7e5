// The built stages of a level compile (weld, polygon sort, material sort,
// vertex split, build-tree insertion) over generated grid levels of 10,000,
// 40,000 and 160,000 triangles, beside a baseline that only copies the
// vertices the stages start from.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GridLevel.h"
#include "compiler/BuildGeometry.h"
#include "compiler/OctBuild.h"
#include "compiler/OctBuildTree.h"

namespace
{
// A quiet display: the stages print progress.
using bench::NullDisplay;

// Generated level data shared by the two timings below. MakeGrid fills it once per benchmark run,
// outside the timed loop, and each iteration then starts from a fresh BuildGeometry that CopyIn
// fills from it. The compile run takes that geometry on through welding, sorting, tree insertion
// and splitting, while the baseline stops after the copy, so the difference between the two is the
// cost of the stages.
struct GridLevel
{
    LevelRecord level;
    std::vector<LevelFloat3> vertices;
};

// A wavy floor of n x n cells, two triangles each; every vertex is given
// once per cell corner so welding has work to do, two textures alternate.
std::unique_ptr<GridLevel> MakeGrid(INT32 iTriangles)
{
    auto p = std::make_unique<GridLevel>();
    // The side is rounded down, so the grid holds slightly fewer triangles than asked for: 10,000
    // gives n = 70, which makes 9,800 triangles and 19,600 vertices.
    const auto n = static_cast<INT32>(std::sqrt(iTriangles / 2.0));
    p->level.pMeshes = std::make_unique<LevelMesh>();
    LevelTexture none, a, b;
    a.image[TextureRecordMapOffset(0)] = 'a'; // the image names
    b.image[TextureRecordMapOffset(0)] = 'b';
    b.image[213] = 7;
    p->level.textures = {none, a, b};
    for (INT32 y = 0; y < n; ++y)
        for (INT32 x = 0; x < n; ++x)
        {
            const auto base = static_cast<UINT32>(p->vertices.size());
            for (INT32 c = 0; c < 4; ++c)
            {
                // Bit 0 of c steps in x and bit 1 in z, so corners 0 to 3 are (0,0), (1,0), (0,1)
                // and (1,1).
                const float fx = static_cast<float>(x + (c & 1));
                const float fz = static_cast<float>(y + (c >> 1));
                // The height depends on the corner's position alone, so neighbouring cells produce
                // identical copies of a shared corner for the weld to join.
                p->vertices.push_back({fx, 0.3f * std::sin(fx * 0.7f) * std::cos(fz * 0.3f), fz});
            }
            // Textures change in blocks of 8 x 8 cells: cell (8, 0) gets 2 and cell (8, 8) gets 1
            // again. Entry 0 is given to no face.
            const UINT32 uiTexture = 1 + static_cast<UINT32>((x / 8 + y / 8) % 2);
            LevelFace f{};
            f.uiTexture = uiTexture;
            f.auiVertex[0] = base;
            f.auiVertex[1] = base + 2;
            f.auiVertex[2] = base + 1;
            p->level.pMeshes->faces.push_back(f);
            // Both triangles share the diagonal from corner 1 to corner 2 and wind the same way,
            // so they face the same side.
            f.auiVertex[0] = base + 1;
            f.auiVertex[1] = base + 2;
            f.auiVertex[2] = base + 3;
            p->level.pMeshes->faces.push_back(f);
        }
    return p;
}

// Fills geom from the grid and returns the bounding box of the scaled positions, not of the level
// ones.
void CopyIn(const GridLevel& grid, BuildGeometry& geom, Vector3* pMin, Vector3* pMax)
{
    // Slot 0 stays a blank vertex and grid vertex i lands in slot i + 1; iVertexCount below
    // includes the blank one.
    geom.pVerts.assign(grid.vertices.size() + 1, BuildVertex{});
    *pMin = {1e30f, 1e30f, 1e30f};
    *pMax = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < grid.vertices.size(); ++i)
    {
        BuildVertex& v = geom.pVerts[i + 1];
        const LevelFloat3& m = grid.vertices[i];
        v.vLevel = {m.x, m.y, m.z};
        v.vPosition = {m.x * 500.0f, m.y * 500.0f, m.z * 500.0f};
        pMin->x = std::min(pMin->x, v.vPosition.x);
        pMin->y = std::min(pMin->y, v.vPosition.y);
        pMin->z = std::min(pMin->z, v.vPosition.z);
        pMax->x = std::max(pMax->x, v.vPosition.x);
        pMax->y = std::max(pMax->y, v.vPosition.y);
        pMax->z = std::max(pMax->z, v.vPosition.z);
    }
    geom.iVertexCount = static_cast<INT32>(geom.pVerts.size());
}

void BM_CopyVerticesBaseline(benchmark::State& state)
{
    auto grid = MakeGrid(static_cast<INT32>(state.range(0)));
    for (auto _ : state)
    {
        BuildGeometry geom;
        Vector3 vMin, vMax;
        CopyIn(*grid, geom, &vMin, &vMax);
        benchmark::DoNotOptimize(geom.pVerts.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_CompileStages(benchmark::State& state)
{
    NullDisplay display;
    SetBuildDisplay(&display);
    auto grid = MakeGrid(static_cast<INT32>(state.range(0)));
    const std::vector<UINT8> kinds = {3, 0, 0};
    for (auto _ : state)
    {
        // Each iteration compiles its own copy of the level, so nothing a stage changes carries
        // over; making that copy is not timed.
        state.PauseTiming();
        LevelRecord level;
        level.pMeshes = std::make_unique<LevelMesh>(*grid->level.pMeshes);
        level.textures = grid->level.textures;
        state.ResumeTiming();
        BuildGeometry geom;
        Vector3 vMin, vMax;
        CopyIn(*grid, geom, &vMin, &vMax);
        // The cells are built from the box, so CopyIn has to run first.
        WeldCells cells(vMin, vMax);
        HashTable map;
        map.Reset();
        WeldVertices(map, cells, geom.pVerts, geom.iVertexCount);
        SortPolygons(level, geom, kinds, cells);
        float afMin[3] = {vMin.x, vMin.y, vMin.z};
        float afMax[3] = {vMax.x, vMax.y, vMax.z};
        OctBuildTree tree(1000.0f, afMin, afMax);
        // Polygon 0 is passed over, and degenerate ones enter neither the tree nor their corners'
        // polygon lists.
        for (UINT32 p = 1; p < geom.ulPolyCount; ++p)
        {
            BuildPoly& poly = geom.pPolys[p];
            if (poly.ubDegenerate)
                continue;
            Vector3 tri[3];
            for (INT32 c = 0; c < 3; ++c)
            {
                tri[c] = geom.pVerts[static_cast<size_t>(poly.aiCorner[c])].vPosition;
                geom.pVerts[static_cast<size_t>(poly.aiCorner[c])].polys.push_back(p);
            }
            tree.InsertTriangle(&poly, 0, tri, poly.vNormal);
        }
        MaterialSort(geom, level.textures, kinds, nullptr);
        SplitVertices(geom);
        benchmark::DoNotOptimize(geom.pVerts.data());
    }
    // The fit uses the requested triangle count, not the slightly smaller one built.
    state.SetComplexityN(state.range(0));
    // The display is a local of this function, so it is unhooked before it goes.
    SetBuildDisplay(nullptr);
}
} // namespace

BENCHMARK(BM_CopyVerticesBaseline)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_CompileStages)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_MAIN();
