// The level octree on 100,000 collision triangles: point-to-leaf lookups
// and box queries against a brute-force scan of the same triangles' boxes,
// and the octree file's load against a plain read of the same bytes (and
// memcpy of them, the floor).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchDirectory.h"
#include "OctFileWriter.h"
#include "fixtures/ServiceFakes.h"
#include "platform/FileManager.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"

namespace
{
// The triangles fill a cube of 6400 units a side. Coordinates start at 0, so dividing one by the
// cell size gives its cell index.
constexpr UINT32 TRIANGLES = 100000;
constexpr float WORLD = 6400.0f;
constexpr float LARGEST_TRIANGLE = 60.0f;
constexpr int QUERIES = 1024;

struct Box
{
    // The low corner x, y, z sits in 0 to 2 and the high corner in 3 to 5, so axis i pairs f[i]
    // with f[i + 3], as Overlaps() relies on.
    float f[6];
};

// What the benchmarks share for one grid size: the random input, the octree file's image and the
// octree loaded back from that file. TheLevel() fills it once, and the timed loops read it.
struct Level
{
    std::vector<Box> triangleBoxes;
    std::vector<Vector3> points;
    std::vector<Box> queries;
    std::vector<UINT8> bytes;
    std::unique_ptr<Octree> pOctree;
};

// One leaf per occupied cell, its game-data list the triangles whose boxes
// touch the cell; nodes are made along the paths to occupied cells only.
worldtest::OctFile BuildFile(const std::vector<Box>& boxes, UINT32 ulGrid, UINT16 usDepth)
{
    // 6400 / 32 gives cells of 200 units, and 6400 / 64 cells of 100.
    const float flCell = WORLD / ulGrid;
    // The key packs x, y and z into one number. The map is sorted, so leaves are numbered in cell
    // order and the file comes out the same for the same boxes.
    std::map<UINT32, std::vector<UINT32>> cells;
    for (UINT32 t = 0; t < boxes.size(); ++t)
    {
        const float* b = boxes[t].f;
        // Both ends are inclusive, so a triangle is listed in each cell its box reaches: with
        // 200-unit cells, x from 150 to 210 gives cells 0 and 1. The test against ulGrid drops the
        // index a box touching the far side at 6400 would give.
        for (UINT32 x = UINT32(b[0] / flCell); x <= UINT32(b[3] / flCell) && x < ulGrid; ++x)
            for (UINT32 y = UINT32(b[1] / flCell); y <= UINT32(b[4] / flCell) && y < ulGrid; ++y)
                for (UINT32 z = UINT32(b[2] / flCell); z <= UINT32(b[5] / flCell) && z < ulGrid;
                     ++z)
                    cells[(x * ulGrid + y) * ulGrid + z].push_back(t);
    }
    worldtest::OctFile file;
    OctFileHeader& h = file.header;
    h.fTreeSize = WORLD;
    h.fCellSize = flCell;
    h.vOrigin = {0, 0, 0};
    h.vTreeMax = {WORLD, WORLD, WORLD};
    h.vBoundsMax = h.vTreeMax;
    h.ulGridX = h.ulGridY = h.ulGridZ = ulGrid;
    h.usDepth = usDepth;
    h.ulSeenObjects = TRIANGLES;
    // Two zeroed nodes come first, so the first one made below is number 2. A zero slot means that
    // nothing lies there yet, which is why node 0 can't serve as a child.
    file.nodes.assign(2 * OCT_NODE_WORDS, 0);
    // Leaf 0 stays all zero and stands for an empty cell; the leaf grid starts out filled with it.
    file.leaves.assign(OCT_LEAF_WORDS, 0);
    // The placeholder word keeps real lists off offset 0, which a leaf uses to say that it has no
    // list.
    file.gdPolys = {0};
    file.leafPolys = {0};
    file.polyLookup = {0};
    // The product is taken in 64 bits so that a large grid can't wrap around and pass for a small
    // one.
    const bool fGrid = UINT64(ulGrid) * ulGrid * ulGrid < OCT_LEAF_GRID_LIMIT;
    if (fGrid)
        file.leafGrid.assign(size_t(ulGrid) * ulGrid * ulGrid, 0);
    for (const auto& [ulCell, triangles] : cells)
    {
        // Undoes the packing of the key. In a 32 grid, cell (1, 2, 3) is 1 * 1024 + 2 * 32 + 3 =
        // 1091; 1091 / 1024 = 1, 1091 / 32 % 32 = 2 and 1091 % 32 = 3.
        const UINT32 x = ulCell / (ulGrid * ulGrid), y = ulCell / ulGrid % ulGrid,
                     z = ulCell % ulGrid;
        const UINT32 ulLeaf = static_cast<UINT32>(file.leaves.size() / OCT_LEAF_WORDS);
        file.leaves.resize(file.leaves.size() + OCT_LEAF_WORDS, 0);
        // The offset must be taken before the list is appended: it points at the count word, and
        // the triangle numbers follow it.
        file.leaves[ulLeaf * OCT_LEAF_WORDS + OCT_LEAF_SLOT_GAME_DATA] =
            static_cast<UINT32>(file.gdPolys.size());
        file.gdPolys.push_back(static_cast<UINT32>(triangles.size()));
        file.gdPolys.insert(file.gdPolys.end(), triangles.begin(), triangles.end());
        if (fGrid)
            file.leafGrid[ulCell] = ulLeaf;
        UINT32 ulNode = OCT_ROOT_NODE;
        // Goes down from the root, one bit of each coordinate per level, highest bit first.
        // usDepth must therefore be the number of bits in a cell index: 5 for 32 cells, 6 for 64.
        for (INT32 iBit = usDepth - 1; iBit >= 0; --iBit)
        {
            // The + 1 skips the node's first word; the eight children follow, with x weighing 4, y
            // 2 and z 1. For cell (1, 2, 3), bit 1 gives slot 1 + 0 + 2 + 1 = 4 and bit 0 gives 1
            // + 4 + 0 + 1 = 6.
            const UINT32 ulSlot = ulNode * OCT_NODE_WORDS + 1 + 4 * ((x >> iBit) & 1) +
                                  2 * ((y >> iBit) & 1) + ((z >> iBit) & 1);
            if (iBit == 0)
            {
                // On the lowest level the slot holds a leaf number instead of a node number.
                file.nodes[ulSlot] = ulLeaf;
                break;
            }
            if (file.nodes[ulSlot] == 0)
            {
                // The new node's number is the count before the array grows. Nodes are addressed
                // by index throughout because resize() can move the array.
                file.nodes[ulSlot] = static_cast<UINT32>(file.nodes.size() / OCT_NODE_WORDS);
                file.nodes.resize(file.nodes.size() + OCT_NODE_WORDS, 0);
            }
            ulNode = file.nodes[ulSlot];
        }
    }
    file.CountSections();
    return file;
}

// Builds the level on the first call for each kind and returns the same one afterwards. The
// benchmarks call it ahead of their timed loops, so the building isn't measured.
Level& TheLevel(bool fDescent)
{
    static std::map<bool, std::unique_ptr<Level>> levels;
    std::unique_ptr<Level>& pLevel = levels[fDescent];
    if (pLevel)
        return *pLevel;
    pLevel = std::make_unique<Level>();
    // The fixed seed gives both kinds the same triangles, points and queries, so they differ in
    // the grid alone.
    std::mt19937 random(1234);
    // A box starts below 6340 and is at most 60 wide, so it ends within the 6400 of the world.
    std::uniform_real_distribution<float> where(0.0f, WORLD - LARGEST_TRIANGLE);
    std::uniform_real_distribution<float> size(1.0f, LARGEST_TRIANGLE);
    for (UINT32 t = 0; t < TRIANGLES; ++t)
    {
        const float x = where(random), y = where(random), z = where(random);
        pLevel->triangleBoxes.push_back(
            {{x, y, z, x + size(random), y + size(random), z + size(random)}});
    }
    std::uniform_real_distribution<float> anywhere(0.0f, WORLD - 1.0f);
    for (int q = 0; q < QUERIES; ++q)
    {
        pLevel->points.push_back({anywhere(random), anywhere(random), anywhere(random)});
        const float x = where(random), y = where(random), z = where(random);
        pLevel->queries.push_back({{x, y, z, x + 150.0f, y + 150.0f, z + 150.0f}});
    }
    // 32^3 cells have a leaf grid; 64^3 are found by descent.
    const worldtest::OctFile file = fDescent ? BuildFile(pLevel->triangleBoxes, 64, 6)
                                             : BuildFile(pLevel->triangleBoxes, 32, 5);
    pLevel->bytes = file.Bytes();

    // One static directory serves both levels and outlives this call, since the load benchmarks
    // open the files again later.
    static const BenchDirectory scratch("kar8-world-bench");
    const std::filesystem::path& dir = scratch.Path();
    // Must come before the octree is opened, which is given a bare file name.
    SetGameDirectory(dir.c_str());
    // The subsystems above the world are not registered: they answer none.
    static fixtures::UnregisteredServiceFakes s_standIns{nullptr};
    SetMissingServiceHandler([](const char* zInterface) { return s_standIns.Answer(zInterface); });
    FILE* pMarker = std::fopen((dir / "CD.ROM").c_str(), "wb");
    std::fclose(pMarker);
    const std::string name = fDescent ? "Descent.oct" : "Grid.oct";
    FILE* pFile = std::fopen((dir / name).c_str(), "wb");
    std::fwrite(pLevel->bytes.data(), 1, pLevel->bytes.size(), pFile);
    std::fclose(pFile);
    // The octree is read back from the file just written, and a failed load stops the program
    // before anything is timed.
    pLevel->pOctree = std::make_unique<Octree>(name.c_str(), nullptr);
    if (pLevel->pOctree->Failed())
        std::abort();
    return *pLevel;
}

// Bounds are inclusive: boxes that merely share a face count as overlapping.
bool Overlaps(const float* a, const float* b)
{
    for (int i = 0; i < 3; ++i)
        if (a[i + 3] < b[i] || a[i] > b[i + 3])
            return false;
    return true;
}

// The triangles near a point: the leaf of its cell and that leaf's list.
void BM_PointCandidates_Octree(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    Octree& octree = *level.pOctree;
    size_t i = 0, uiFound = 0;
    for (auto _ : state)
    {
        OctCell cell;
        octree.CellOfPoint(level.points[i++ % QUERIES], &cell);
        const UINT32 ulLeaf = octree.LeafAtCell(cell.x, cell.y, cell.z);
        // An empty cell leads to leaf 0, whose list offset is 0, and adds nothing. Otherwise the
        // word at the offset is the number of triangles, so the list itself isn't walked.
        const UINT32 ulOffset = octree.pLeaves[ulLeaf * OCT_LEAF_WORDS + OCT_LEAF_SLOT_GAME_DATA];
        uiFound += ulOffset == 0 ? 0 : octree.pulGDPolys[ulOffset];
        benchmark::DoNotOptimize(uiFound);
    }
    state.counters["found"] = double(uiFound) / state.iterations();
}

// The same answer by scanning every triangle's box against the point's cell.
void BM_PointCandidates_BruteForce(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    const float flCell = level.pOctree->fCellSize;
    size_t i = 0, uiFound = 0;
    for (auto _ : state)
    {
        const Vector3& p = level.points[i++ % QUERIES];
        Box cell;
        for (int a = 0; a < 3; ++a)
        {
            // Rounds down to the cell's corner: with 200-unit cells, 250 gives the span 200 to
            // 400.
            cell.f[a] = std::floor(p[a] / flCell) * flCell;
            cell.f[a + 3] = cell.f[a] + flCell;
        }
        for (const Box& box : level.triangleBoxes)
            uiFound += Overlaps(box.f, cell.f);
        benchmark::DoNotOptimize(uiFound);
    }
    state.counters["found"] = double(uiFound) / state.iterations();
}

// Each iteration asks for the triangles around one 150-unit box; the queries are reused in turn
// after 1024. The counter is the average number of ids per query.
void BM_BoxQuery_Octree(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    Octree& octree = *level.pOctree;
    size_t i = 0, uiFound = 0;
    for (auto _ : state)
    {
        const Box& q = level.queries[i++ % QUERIES];
        UINT32* pIds = nullptr;
        uiFound += octree.GetObjectsInBox(&pIds, {q.f[0], q.f[1], q.f[2]}, {q.f[3], q.f[4], q.f[5]},
                                          OCT_OBJECT_GD_POLYGON, -1);
        benchmark::DoNotOptimize(pIds);
    }
    state.counters["found"] = double(uiFound) / state.iterations();
}

void BM_BoxQuery_BruteForce(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    const float flCell = level.pOctree->fCellSize;
    // Allocated once, outside the timed loop, so that the scan isn't charged for it.
    std::vector<UINT32> ids(OCT_MAX_QUERY_IDS);
    size_t i = 0, uiFound = 0;
    for (auto _ : state)
    {
        // The cells the octree visits for the box, as one box.
        const Box& q = level.queries[i++ % QUERIES];
        Box cells;
        for (int a = 0; a < 3; ++a)
        {
            cells.f[a] = std::floor(q.f[a] / flCell) * flCell;
            // Widens the box to whole cells. With 200-unit cells, 250 to 400 becomes 200 to 600,
            // because 400 already belongs to the cell that starts there.
            cells.f[a + 3] = (std::floor(q.f[a + 3] / flCell) + 1) * flCell;
        }
        UINT32 n = 0;
        // Stopping at OCT_MAX_QUERY_IDS also keeps the writes inside the buffer.
        for (UINT32 t = 0; t < TRIANGLES && n < OCT_MAX_QUERY_IDS; ++t)
            if (Overlaps(level.triangleBoxes[t].f, cells.f))
                ids[n++] = t;
        uiFound += n;
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["found"] = double(uiFound) / state.iterations();
}

// The octree is a local of the loop body, so each iteration times its destruction as well as its
// load.
void BM_Load_Octree(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    // Must match the names TheLevel() wrote; the call above has made sure that the file exists.
    const char* zName = state.range(0) ? "Descent.oct" : "Grid.oct";
    for (auto _ : state)
    {
        Octree octree(zName, nullptr);
        benchmark::DoNotOptimize(octree.pNodes.data());
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(level.bytes.size()));
}

// Times the open, read and close of the same file. The buffer is reused, so its allocation stays
// out of the figure.
void BM_Load_PlainRead(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    const char* zName = state.range(0) ? "Descent.oct" : "Grid.oct";
    std::vector<UINT8> buffer(level.bytes.size());
    for (auto _ : state)
    {
        const FileHandle hFile = FileOpen(zName, FILE_ACCESS_READ, false);
        FileRead(hFile, buffer.data(), static_cast<UINT32>(buffer.size()), nullptr);
        FileClose(hFile);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(level.bytes.size()));
}

// Copies the file's image from memory to memory, with no file access in the loop.
void BM_Load_Memcpy(benchmark::State& state)
{
    Level& level = TheLevel(state.range(0) != 0);
    std::vector<UINT8> buffer(level.bytes.size());
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), level.bytes.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(level.bytes.size()));
}
} // namespace

// Argument 0: a 32^3 grid with its leaf grid; 1: a 64^3 grid found by descent.
BENCHMARK(BM_PointCandidates_Octree)->Arg(0)->Arg(1);
BENCHMARK(BM_PointCandidates_BruteForce)->Arg(0)->Arg(1);
BENCHMARK(BM_BoxQuery_Octree)->Arg(0)->Arg(1);
BENCHMARK(BM_BoxQuery_BruteForce)->Arg(0)->Arg(1);
BENCHMARK(BM_Load_Octree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
