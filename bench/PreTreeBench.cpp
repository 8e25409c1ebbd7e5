// The level compiler's pre-tree (polygon insertion, region assignment with
// automatic regions and the hand-over to the octree record) and the octree
// file writer, over generated floors of 20,000, 80,000 and 320,000
// triangles. Baselines: the plain build tree inserting the same triangles,
// and one write of as many bytes as the octree file holds.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchDirectory.h"
#include "GridLevel.h"
#include "compiler/BuildGeometry.h"
#include "compiler/OctBuild.h"
#include "compiler/OctBuildPreTree.h"
#include "compiler/OctBuildTree.h"
#include "compiler/OctPreTree.h"
#include "platform/FileManager.h"
#include "world/GameData.h"

namespace
{
using bench::NullDisplay;

// Generates a floor in the level compiler's own geometry form and times what is built and written
// from it. MakeFloor feeds Bounds, whose box sizes the trees; the pre-tree then reads its regions,
// sorts the geometry and hands over an OctPreTree, which WriteOctFile saves together with that
// geometry. Each benchmark first creates a Scratch, which supplies the game directory and the
// build display the rest runs with. Vertices and polygons are numbered from 1 throughout, with an
// unused entry at index 0.
constexpr float CELL = 250.0f;

// A wavy floor of n x n cells of 250 units, two triangles a cell, with
// shared vertices.
BuildGeometry MakeFloor(INT32 iTriangles)
{
    // Cells per side: 20,000 triangles give sqrt(10,000) = 100, and the larger sizes 200 and 400.
    // A count that is not twice a square is rounded down to fewer triangles, and the items
    // reported would then be too many.
    const auto n = static_cast<INT32>(std::sqrt(iTriangles / 2.0));
    BuildGeometry g;
    // Fills index 0 with a placeholder, so that the first real vertex and polygon get number 1.
    g.pVerts.resize(1);
    g.pPolys.resize(1);
    // Runs to n inclusive, because n cells need n + 1 vertices a side: 101 x 101 = 10,201 for the
    // smallest floor.
    for (INT32 z = 0; z <= n; ++z)
        for (INT32 x = 0; x <= n; ++x)
        {
            BuildVertex v;
            v.vPosition = {x * CELL, 200.0f * std::sin(x * 0.1f) * std::cos(z * 0.07f), z * CELL};
            v.vNormal = {0.0f, 1.0f, 0.0f};
            // Each vertex is its own weld target. The size before the push is the index it is
            // about to get.
            v.iWeldTarget = static_cast<INT32>(g.pVerts.size());
            g.pVerts.push_back(v);
        }
    // Vertices lie row by row along x, after the placeholder: with n = 100, at(0, 1) is 1 + 101 =
    // 102.
    auto at = [&](INT32 x, INT32 z) { return 1 + z * (n + 1) + x; };
    auto add = [&](INT32 a, INT32 b, INT32 c)
    {
        BuildPoly p;
        p.ulNumber = static_cast<UINT32>(g.pPolys.size());
        p.aiCorner[0] = a;
        p.aiCorner[1] = b;
        p.aiCorner[2] = c;
        const Vector3& pa = g.pVerts[static_cast<size_t>(a)].vPosition;
        const Vector3& pb = g.pVerts[static_cast<size_t>(b)].vPosition;
        const Vector3& pc = g.pVerts[static_cast<size_t>(c)].vPosition;
        p.vCentre = {(pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3, (pa.z + pb.z + pc.z) / 3};
        // The corner order decides which way the normal points. On a flat cell the first triangle
        // has edges (0, 0, 250) and (250, 0, 0), whose cross product is (0, 62500, 0), so the
        // floor faces up.
        Vector3 nrm = Vector3(pb - pa).cross(pc - pa);
        nrm.SetLength(1.0);
        p.vNormal = nrm;
        g.pPolys.push_back(p);
    };
    for (INT32 z = 0; z < n; ++z)
        for (INT32 x = 0; x < n; ++x)
        {
            // The two triangles share the diagonal from (x + 1, z) to (x, z + 1) and are wound the
            // same way, so both normals point up.
            add(at(x, z), at(x, z + 1), at(x + 1, z));
            add(at(x + 1, z), at(x, z + 1), at(x + 1, z + 1));
        }
    // Both counts include the placeholder: 20,000 triangles give a polygon count of 20,001.
    g.iVertexCount = static_cast<INT32>(g.pVerts.size());
    g.ulPolyCount = static_cast<UINT32>(g.pPolys.size());
    return g;
}

void Bounds(const BuildGeometry& g, float* pflMin, float* pflMax)
{
    // The box starts inside out so that the first vertex replaces both ends. The loop below skips
    // the placeholder, which is no part of the floor.
    for (INT32 a = 0; a < 3; ++a)
    {
        pflMin[a] = 1e30f;
        pflMax[a] = -1e30f;
    }
    for (size_t v = 1; v < g.pVerts.size(); ++v)
        for (INT32 a = 0; a < 3; ++a)
        {
            pflMin[a] = std::min(pflMin[a], g.pVerts[v].vPosition[a]);
            pflMax[a] = std::max(pflMax[a], g.pVerts[v].vPosition[a]);
        }
}

// Points the global game directory and build display at this object's own for as long as it lives.
// The destructor clears both before the folder is deleted and m_display goes away.
class Scratch
{
  public:
    Scratch() : m_path(MakeBenchDirectory("kar8-pretree-bench"))
    {
        SetGameDirectory(m_path.c_str());
        SetBuildDisplay(&m_display);
    }
    ~Scratch()
    {
        SetBuildDisplay(nullptr);
        SetGameDirectory("");
        std::filesystem::remove_all(m_path);
    }

  private:
    std::filesystem::path m_path;
    NullDisplay m_display;
};

void BM_BuildTreeInsertBaseline(benchmark::State& state)
{
    Scratch scratch;
    const BuildGeometry floor = MakeFloor(static_cast<INT32>(state.range(0)));
    float afMin[3], afMax[3];
    for (auto _ : state)
    {
        Bounds(floor, afMin, afMax);
        // The tree is built and destroyed within each timed iteration, so its teardown counts as
        // well.
        OctBuildTree tree(1000.0f, afMin, afMax);
        for (size_t p = 1; p < floor.pPolys.size(); ++p)
        {
            const BuildPoly& poly = floor.pPolys[p];
            const Vector3 tri[3] = {floor.pVerts[size_t(poly.aiCorner[0])].vPosition,
                                    floor.pVerts[size_t(poly.aiCorner[1])].vPosition,
                                    floor.pVerts[size_t(poly.aiCorner[2])].vPosition};
            tree.InsertTriangle(const_cast<BuildPoly*>(&poly), 2, tri, poly.vNormal);
        }
        benchmark::DoNotOptimize(tree.pRoot);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PreTreeBuildAndHandOver(benchmark::State& state)
{
    Scratch scratch;
    const BuildGeometry floor = MakeFloor(static_cast<INT32>(state.range(0)));
    float afMin[3], afMax[3];
    for (auto _ : state)
    {
        state.PauseTiming();
        // Every iteration sorts a fresh copy, so none starts from geometry an earlier one has
        // worked on. The copy and the bounds are made with the timer stopped.
        BuildGeometry geom = floor;
        Bounds(geom, afMin, afMax);
        state.ResumeTiming();
        OctBuildPreTree tree(1000.0f, afMin, afMax, 20000);
        // The regions are read before the sort, and the record is made only once the geometry is
        // in the tree.
        tree.ReadRegions("none");
        tree.SortGeometry(geom);
        std::unique_ptr<OctPreTree> pOct = tree.MakeOctPreTree();
        benchmark::DoNotOptimize(pOct->pNodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Keeps the sorted geometry beside the tree made from it, since the writer takes both.
struct Written
{
    BuildGeometry geom;
    std::unique_ptr<OctPreTree> pTree;
};

// Goes through the same steps as the pre-tree benchmark, but is called before the timed loops, so
// only the writing is measured.
Written MakeWritten(INT32 iTriangles)
{
    Written w;
    w.geom = MakeFloor(iTriangles);
    float afMin[3], afMax[3];
    Bounds(w.geom, afMin, afMax);
    OctBuildPreTree tree(1000.0f, afMin, afMax, 20000);
    tree.ReadRegions("none");
    tree.SortGeometry(w.geom);
    w.pTree = tree.MakeOctPreTree();
    // One entry per polygon number, the placeholder's included, all with the same value.
    w.pTree->pulPolyLookup.assign(w.geom.ulPolyCount, 0x10001);
    return w;
}

void BM_WriteOctFile(benchmark::State& state)
{
    Scratch scratch;
    Written w = MakeWritten(static_cast<INT32>(state.range(0)));
    GameData gameData(0, true);
    UINT64 ullBytes = 0;
    for (auto _ : state)
    {
        WriteOctFile(w.pTree.get(), w.geom, gameData);
        // The size is read from the file just written, with the timer stopped so that the query
        // does not count.
        state.PauseTiming();
        ullBytes =
            std::filesystem::file_size(std::filesystem::path(GetGameDirectory()) / "NewLevel.oct");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<INT64>(state.iterations() * ullBytes));
    state.counters["file_bytes"] = static_cast<double>(ullBytes);
}

void BM_WriteBytesBaseline(benchmark::State& state)
{
    Scratch scratch;
    Written w = MakeWritten(static_cast<INT32>(state.range(0)));
    GameData gameData(0, true);
    // Written once, untimed, only to learn how many bytes the baseline has to match.
    WriteOctFile(w.pTree.get(), w.geom, gameData);
    const auto ullBytes =
        std::filesystem::file_size(std::filesystem::path(GetGameDirectory()) / "NewLevel.oct");
    // The parentheses matter: they ask for ullBytes copies of one byte, where braces would make a
    // list of two.
    const std::vector<UINT8> bytes(ullBytes, 0x5A);
    for (auto _ : state)
    {
        // Opening and closing are timed along with the write, and the file is created anew each
        // time, so it does not grow from one iteration to the next.
        const FileHandle h = FileOpen("Plain.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        FileWrite(h, bytes.data(), static_cast<UINT32>(bytes.size()), nullptr);
        FileClose(h);
    }
    state.SetBytesProcessed(static_cast<INT64>(state.iterations() * ullBytes));
}

// The arguments are triangle counts, each twice a perfect square, so MakeFloor produces exactly
// that many.
BENCHMARK(BM_BuildTreeInsertBaseline)
    ->Arg(20000)
    ->Arg(80000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreTreeBuildAndHandOver)
    ->Arg(20000)
    ->Arg(80000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytesBaseline)
    ->Arg(20000)
    ->Arg(80000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOctFile)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
