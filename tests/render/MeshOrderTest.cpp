// The drawing order of static meshes: grouping by render-state keys, chains
// of neighbouring polygons, vertices by first use, and the adaptive sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "render/UpdateMesh.h"
#include "render/dvMeshModel.h"
#include "sr/srCore.h"

namespace
{
// Builds small corner lists and key arrays by hand, has ComputeMeshOrder turn them into a polygon
// map and a vertex map, and checks the maps against orders worked out on paper. Both maps go from
// new position to old index. Input stores a pointer into the caller's vector and copies nothing,
// so the vector must outlive the input and must not grow in between. The later tests sort single
// runs with SortRunByKey and reorder a whole model, comparing the triangles before and after.
MeshOrderInput Input(const std::vector<srPolyVertex>& corners, INT32 iVertices)
{
    MeshOrderInput input;
    input.iPolygons = static_cast<INT32>(corners.size());
    input.iVertices = iVertices;
    input.pCorners = corners.data();
    return input;
}

TEST(MeshOrderTest, PolygonsGroupByTheirKeysTheFirstArrayDecidingFirst)
{
    // Six identical polygons, so nothing but the keys can tell them apart.
    std::vector<srPolyVertex> corners(6, srPolyVertex{{0, 1, 2}});
    MeshOrderInput input = Input(corners, 3);
    // The pairs sort to (1,3), (1,9), (1,9), (2,4), (2,5), (2,5). Polygons 1 and 3 tie, as do 0
    // and 4, so the test compares keys and leaves the order within a tie open.
    input.polygonKeys = {{2, 1, 2, 1, 2, 1}, {5, 9, 4, 9, 5, 3}};
    MeshOrder order;
    ASSERT_TRUE(ComputeMeshOrder(input, MESH_ORDER_GROUP_POLYGONS, order));
    std::vector<std::pair<MeshOrderKey, MeshOrderKey>> keys;
    for (INT32 p : order.polygonMap)
        keys.push_back({input.polygonKeys[0][p], input.polygonKeys[1][p]});
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Sorted keys alone would not show a polygon lost or listed twice; the sorted map must be a
    // permutation of 0 to 5.
    std::vector<INT32> sorted = order.polygonMap;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<INT32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(order.vertexMap, (std::vector<INT32>{0, 1, 2})) << "vertices untouched";
}

// A strip of quads along x: triangles 2i and 2i + 1 share an edge, and
// triangle 2i + 1 shares one with 2i + 2. Written out of order.
std::vector<srPolyVertex> Strip(INT32 iQuads)
{
    std::vector<srPolyVertex> tris;
    for (INT32 i = 0; i < iQuads; ++i)
    {
        // Quad 0 gives {0,1,2} and {1,3,2}, which share edge 1-2; quad 1 starts with {2,3,4},
        // which shares 2-3 with the latter. A strip of n quads uses 2n + 2 vertices.
        INT32 a = 2 * i, b = 2 * i + 1, c = 2 * i + 2, d = 2 * i + 3;
        tris.push_back({{a, b, c}});
        tris.push_back({{b, d, c}});
    }
    // Even triangles first, then odd ones: neighbours in this list, such as {0,1,2} and {2,3,4},
    // have one vertex in common and no edge.
    std::vector<srPolyVertex> shuffled;
    for (size_t i = 0; i < tris.size(); i += 2)
        shuffled.push_back(tris[i]);
    for (size_t i = 1; i < tris.size(); i += 2)
        shuffled.push_back(tris[i]);
    return shuffled;
}

bool ShareEdge(const srPolyVertex& p, const srPolyVertex& q)
{
    // Counts equal corner pairs, which works while a triangle's corners are distinct. A polygon
    // compared with itself gives 3, so callers must leave it out.
    INT32 shared = 0;
    for (INT32 a : p.v)
        for (INT32 b : q.v)
            shared += a == b ? 1 : 0;
    return shared >= 2;
}

TEST(MeshOrderTest, OneGroupIsRewrittenAsAChainOfNeighboursFromAnEnd)
{
    std::vector<srPolyVertex> corners = Strip(4);
    MeshOrderInput input = Input(corners, 10);
    // One key for all polygons makes the whole strip a single group.
    input.polygonKeys = {std::vector<MeshOrderKey>(corners.size(), 7)};
    MeshOrder order;
    ASSERT_TRUE(ComputeMeshOrder(input, MESH_ORDER_GROUP_POLYGONS | MESH_ORDER_ADJACENCY, order));
    for (size_t i = 1; i < order.polygonMap.size(); ++i)
        EXPECT_TRUE(ShareEdge(corners[order.polygonMap[i - 1]], corners[order.polygonMap[i]]))
            << "position " << i;
    // The chain starts at a polygon with one neighbour: an end of the strip.
    const srPolyVertex& first = corners[order.polygonMap[0]];
    // The address test works because first is a reference into corners itself.
    INT32 neighbours = 0;
    for (const srPolyVertex& q : corners)
        neighbours += (&q != &first && ShareEdge(first, q)) ? 1 : 0;
    EXPECT_EQ(neighbours, 1);
}

TEST(MeshOrderTest, RunsOfTwoAndOtherGroupsAreNotChained)
{
    std::vector<srPolyVertex> corners = Strip(2); // order: t0, t2, t1, t3
    MeshOrderInput input = Input(corners, 6);
    // Groups are {0, 2} and {1, 3}; each keeps its input order.
    input.polygonKeys = {{1, 2, 1, 2}};
    MeshOrder order;
    ASSERT_TRUE(ComputeMeshOrder(input, MESH_ORDER_GROUP_POLYGONS | MESH_ORDER_ADJACENCY, order));
    EXPECT_EQ(order.polygonMap, (std::vector<INT32>{0, 2, 1, 3}));
    // Without the grouping flag, adjacency does nothing.
    ASSERT_TRUE(ComputeMeshOrder(input, MESH_ORDER_ADJACENCY, order));
    EXPECT_EQ(order.polygonMap, (std::vector<INT32>{0, 1, 2, 3}));
}

TEST(MeshOrderTest, VerticesFollowFirstUseWithinTheirMaterialAndUnusedOnesLead)
{
    // Vertex 4 is used by no polygon; materials: 0-2 A, 3-5 B.
    std::vector<srPolyVertex> corners = {{{5, 3, 2}}, {{1, 0, 2}}};
    MeshOrderInput input = Input(corners, 6);
    input.vertexKeys = {{10, 10, 10, 20, 20, 20}};
    MeshOrder order;
    ASSERT_TRUE(ComputeMeshOrder(input, MESH_ORDER_VERTICES, order));
    // First use runs 5, 3, 2, 1, 0. Key 10 takes 2, 1, 0 from it; key 20 takes the unused 4, then
    // 5, 3.
    EXPECT_EQ(order.vertexMap, (std::vector<INT32>{2, 1, 0, 4, 5, 3}));
    input.vertexKeys.clear();
    ASSERT_TRUE(ComputeMeshOrder(input, MESH_ORDER_VERTICES, order));
    // Without keys all vertices form one group, so 4 leads and the order of first use follows.
    EXPECT_EQ(order.vertexMap, (std::vector<INT32>{4, 5, 3, 2, 1, 0}));
}

TEST(MeshOrderTest, EmptyModelsAreLeftAlone)
{
    std::vector<srPolyVertex> corners;
    MeshOrder order;
    EXPECT_FALSE(ComputeMeshOrder(Input(corners, 3), MESH_ORDER_ALL, order));
    corners.push_back({{0, 1, 2}});
    EXPECT_FALSE(ComputeMeshOrder(Input(corners, 0), MESH_ORDER_ALL, order));
    // No flags is still a success with an identity map; false is the answer for no polygons or no
    // vertices.
    ASSERT_TRUE(ComputeMeshOrder(Input(corners, 3), 0, order));
    EXPECT_EQ(order.polygonMap, (std::vector<INT32>{0}));
}

TEST(MeshOrderTest, TheAdaptiveSortSortsEveryShapeOfRun)
{
    // A fixed seed gives the same runs each time.
    std::mt19937 random(7);
    std::vector<std::vector<MeshOrderKey>> runs = {
        {}, {4}, {1, 2, 3}, {3, 2, 1}, {5, 4, 3, 9, 2, 1}, std::vector<MeshOrderKey>(500, 3)};
    std::vector<MeshOrderKey> shuffled(2000), nearly(2000), descending(2000), few(5000);
    for (size_t i = 0; i < shuffled.size(); ++i)
    {
        // 2000 keys from 1000 values, so duplicates are certain.
        shuffled[i] = random() % 1000;
        nearly[i] = i;
        descending[i] = 2000 - i;
    }
    // One far swap leaves the run almost ascending.
    std::swap(nearly[10], nearly[1500]);
    for (MeshOrderKey& k : few)
        k = random() % 3;
    runs.insert(runs.end(), {shuffled, nearly, descending, few});
    for (std::vector<MeshOrderKey> keys : runs)
    {
        // The sort works in place, so the unsorted keys are kept to check the map against.
        std::vector<MeshOrderKey> original = keys;
        std::vector<INT32> map(keys.size());
        std::iota(map.begin(), map.end(), 0);
        SortRunByKey(keys.data(), map.data(), static_cast<INT32>(keys.size()));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        for (size_t i = 0; i < map.size(); ++i)
            ASSERT_EQ(original[static_cast<size_t>(map[i])], keys[i]) << "map moves with keys";
    }
}

TEST(MeshOrderTest, EdgeKeysIgnoreDirection)
{
    EXPECT_EQ(MeshEdgeKey(3, 9), MeshEdgeKey(9, 3));
    // The smaller index goes in the low bits: 3 ^ 2304 = 2307.
    EXPECT_EQ(MeshEdgeKey(3, 9), 3u ^ (9u << 8));
}

TEST(MeshOrderTest, ReorderingAModelKeepsWhatItDraws)
{
    srInit();
    auto* pModel = new dvMeshModel(10, 8);
    pModel->addReference();
    std::vector<srPolyVertex> corners = Strip(4);
    for (INT32 v = 0; v < 10; ++v)
        pModel->getVertexLoc()[v] = srVertLoc(float(v / 2), float(v % 2), 0);
    for (INT32 p = 0; p < 8; ++p)
    {
        pModel->getPolyVertex()[p] = corners[p];
        // The texture index carries the polygon's old number, so a row shows whether it moved
        // along with the corners.
        pModel->getPolyUVIndex()[p] = {{p, p, p}};
    }
    // Rows hold positions instead of vertex numbers and are sorted, so renumbering and reordering
    // cancel out, while a changed corner order within a triangle would still show.
    auto triangles = [&]
    {
        std::vector<std::array<float, 10>> t;
        for (INT32 p = 0; p < 8; ++p)
        {
            std::array<float, 10> row{};
            for (INT32 k = 0; k < 3; ++k)
            {
                const srVertLoc& v = pModel->getVertexLoc()[pModel->getPolyVertex()[p].v[k]];
                row[3 * k] = v.x;
                row[3 * k + 1] = v.y;
                row[3 * k + 2] = v.z;
            }
            row[9] = float(pModel->getPolyUVIndex()[p].uv[0]);
            t.push_back(row);
        }
        std::sort(t.begin(), t.end());
        return t;
    };
    auto before = triangles();
    ReorderMeshForDrawing(pModel, MESH_ORDER_ALL);
    EXPECT_EQ(triangles(), before);
    EXPECT_EQ(pModel->getPolyVertex()[0].v[0], 0) << "vertices renumbered by first use";
    // A null model must be accepted without a crash.
    ReorderMeshForDrawing(nullptr, MESH_ORDER_ALL);
    pModel->release();
    srExit();
}
} // namespace
