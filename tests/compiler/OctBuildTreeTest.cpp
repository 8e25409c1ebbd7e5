/*
 * Checks the build-time octree from its sizing through insertion and swept-box queries to its
 * release. Triangles live in local variables, and their addresses serve as the object pointers the
 * tree stores and returns, so each triangle must outlive the queries on its tree. Put supplies the
 * corners and a normal to InsertTriangle, while the game data test goes through Insert, which
 * finds its corners by way of the global gpGameData. Query results stay inside the tree and can be
 * read after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/OctBuildTree.h"
#include "world/OctNode.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;

struct Tri
{
    Vector3 a, b, c;
};

// Takes the cross product (b - a) x (c - a) without scaling it to unit length. With edges of 100
// along x and y it gives (0, 0, 10000), and swapping b and c flips the sign.
Vector3 NormalOf(const Tri& t)
{
    const Vector3 u{t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z};
    const Vector3 v{t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

bool Put(OctBuildTree& tree, Tri& t, INT32 iKind)
{
    const Vector3 corners[3] = {t.a, t.b, t.c};
    return tree.InsertTriangle(&t, iKind, corners, NormalOf(t));
}

// A tree over the cube 0..8000 with 1000-unit leaves.
struct CubeTree
{
    // The box sits half a leaf inside the cube: the constructor widens it by 500 on each side,
    // from 500..7500 to 0..8000. It does so in these arrays, so they must be declared, and thus
    // initialised, before the tree.
    float afMin[3] = {500.0f, 500.0f, 500.0f};
    float afMax[3] = {7500.0f, 7500.0f, 7500.0f};
    OctBuildTree tree{1000.0f, afMin, afMax};
};

TEST(OctBuildTreeTest, SizingFollowsTheWidenedBox)
{
    struct Case
    {
        float flLeaf, flBoxWidth;
        UINT16 usDepth;
        float flLeafWidth;
    };
    // Each width first grows by one leaf. 31000 becomes 32000, which is 32 leaves or depth 5.
    // 199000 becomes 200000, where the depth stops at 6 and the leaf grows to 200000 / 64 = 3125
    // instead.
    const Case cases[] = {
        {1000.0f, 31000.0f, 5, 1000.0f},
        {1000.0f, 199000.0f, 6, 3125.0f},
        {1000.0f, 0.0f, 0, 1000.0f},
        {2000.0f, 14000.0f, 3, 2000.0f},
    };
    for (const Case& c : cases)
    {
        float afMin[3] = {-10.0f, 0.0f, 5.0f};
        // The box is flat in y and z, so the x extent alone decides the size, yet the cube must
        // still be just as wide in y.
        float afMax[3] = {-10.0f + c.flBoxWidth, 0.0f, 5.0f};
        OctBuildTree tree(c.flLeaf, afMin, afMax);
        EXPECT_EQ(tree.usDepth, c.usDepth) << c.flBoxWidth;
        EXPECT_FLOAT_EQ(tree.flLeafWidth, c.flLeafWidth) << c.flBoxWidth;
        EXPECT_FLOAT_EQ(afMin[0], -10.0f - c.flLeaf / 2) << "the box is widened in place";
        EXPECT_FLOAT_EQ(tree.vCubeMax.y, tree.vCubeMin.y + tree.flWidth);
        EXPECT_FLOAT_EQ(tree.flLeafTestSize, c.flLeafWidth * 1.0001f);
    }
}

TEST(OctBuildTreeTest, LeafSizeBelowOneThousandIsRefused)
{
    BuildFatalThrows fatal;
    float afMin[3] = {0, 0, 0}, afMax[3] = {1, 1, 1};
    EXPECT_NO_THROW(OctBuildTree(1000.0f, afMin, afMax));
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
    try
    {
        OctBuildTree tree(999.9f, afMin, afMax);
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "Leaf Size too small--try a larger leaf size!\n");
    }
}

TEST(OctBuildTreeTest, TriangleOnAnOctantBoundaryGoesIntoEveryOctantItTouches)
{
    CubeTree t;
    // Lies in the plane x = 4000 across the whole y-z face of the centre.
    Tri boundary{{4000, 3500, 3500}, {4000, 4500, 3500}, {4000, 3500, 4500}};
    ASSERT_TRUE(Put(t.tree, boundary, 0));
    EXPECT_EQ(t.tree.ulObjectCount, 1u);
    // Two sides of x, two of y, two of z: eight leaves at least.
    EXPECT_GE(t.tree.LinkCount(), 8u);
    for (INT32 iOctant = 0; iOctant < 8; ++iOctant)
        EXPECT_NE(t.tree.pRoot->Child(iOctant), nullptr) << iOctant;
    Tri outside{{9000, 9000, 9000}, {9100, 9000, 9000}, {9000, 9100, 9000}};
    EXPECT_FALSE(Put(t.tree, outside, 0));
    EXPECT_EQ(t.tree.ulObjectCount, 1u);
}

TEST(OctBuildTreeTest, QueryListsEachObjectOnceAndLeavesNoMarkBehind)
{
    CubeTree t;
    // Spans many leaves and is therefore linked many times, which is what could make a query list
    // it twice.
    Tri big{{100, 100, 4000}, {7900, 100, 4000}, {100, 7900, 4000}};
    Tri small{{1100, 1100, 1100}, {1200, 1100, 1100}, {1100, 1200, 1100}};
    Tri otherKind{{1100, 1100, 1100}, {1300, 1100, 1100}, {1100, 1300, 1100}};
    ASSERT_TRUE(Put(t.tree, big, 0));
    ASSERT_TRUE(Put(t.tree, small, 0));
    ASSERT_TRUE(Put(t.tree, otherKind, 1));
    // The second round would come back short if the first had left its objects marked as already
    // listed.
    for (int iRepeat = 0; iRepeat < 2; ++iRepeat)
    {
        const UINT32 uiCount =
            t.tree.QuerySweptBox(nullptr, {4000, 4000, 4000}, {0, 0, 0}, 0, 5000.0f, 0);
        ASSERT_EQ(uiCount, 2u) << "repeat " << iRepeat;
        std::set<void*> found(t.tree.Results(), t.tree.Results() + uiCount);
        EXPECT_TRUE(found.count(&big) == 1 && found.count(&small) == 1);
    }
}

TEST(OctBuildTreeTest, QueryInsideOneLeafReturnsThatLeafsObjectsOfTheKind)
{
    CubeTree t;
    Tri here{{1100, 1100, 1100}, {1200, 1100, 1100}, {1100, 1200, 1100}};
    Tri hereOtherKind{{1150, 1150, 1150}, {1250, 1150, 1150}, {1150, 1250, 1150}};
    Tri far{{6100, 6100, 6100}, {6200, 6100, 6100}, {6100, 6200, 6100}};
    ASSERT_TRUE(Put(t.tree, here, 2));
    ASSERT_TRUE(Put(t.tree, hereOtherKind, 1));
    ASSERT_TRUE(Put(t.tree, far, 2));
    void* apOut[BUILD_QUERY_CAPACITY];
    // The box stays in the leaf 1000..2000 but does not touch the triangle at z = 1100. It is
    // returned for sharing the leaf, not for an exact overlap.
    const UINT32 uiCount = t.tree.QuerySweptBox(apOut, {1500, 1500, 1500}, {10, 0, 0}, 0, 50.0f, 2);
    ASSERT_EQ(uiCount, 1u);
    EXPECT_EQ(apOut[0], &here);
    EXPECT_EQ(t.tree.ResultCount(), 1u);
}

TEST(OctBuildTreeTest, EachTreeKeepsItsOwnResults)
{
    CubeTree first;
    CubeTree second;
    Tri a{{1100, 1100, 1100}, {1200, 1100, 1100}, {1100, 1200, 1100}};
    ASSERT_TRUE(Put(first.tree, a, 0));
    ASSERT_TRUE(Put(second.tree, a, 0));
    ASSERT_EQ(first.tree.QuerySweptBox(nullptr, {1150, 1150, 1100}, {0, 0, 0}, 0, 10.0f, 0), 1u);
    // A query on the other tree neither overwrites nor hides the first one's.
    ASSERT_EQ(second.tree.QuerySweptBox(nullptr, {1150, 1150, 1100}, {0, 0, 0}, 0, 10.0f, 0), 1u);
    EXPECT_EQ(first.tree.Results()[0], &a);
    EXPECT_EQ(first.tree.QuerySweptBox(nullptr, {1150, 1150, 1100}, {0, 0, 0}, 0, 10.0f, 0), 1u);
}

TEST(OctBuildTreeTest, GameDataPolygonsUseTheCurrentGameDatasVertices)
{
    GameData gameData(0, true);
    gameData.m_pVertices = {{1100, 1100, 1100}, {1200, 1100, 1100}, {1100, 1200, 1100}};
    GameData* pPrevious = gpGameData;
    gpGameData = &gameData;
    CubeTree t;
    GameData::CompiledPoly good{0, {0, 0, 1}, -1100.0f, {0, 1, 2}};
    // Index 3 is one past the three vertices, so this polygon must be refused.
    GameData::CompiledPoly bad{1, {0, 0, 1}, -1100.0f, {0, 1, 3}};
    EXPECT_TRUE(t.tree.Insert(&good, BUILD_KIND_GD_POLY));
    EXPECT_FALSE(t.tree.Insert(&bad, BUILD_KIND_GD_POLY));
    EXPECT_EQ(
        t.tree.QuerySweptBox(nullptr, {1150, 1150, 1100}, {0, 0, 0}, 0, 10.0f, BUILD_KIND_GD_POLY),
        1u);
    // The global must not keep pointing at a local object once the test ends.
    gpGameData = pPrevious;
}

TEST(OctBuildTreeTest, ReleaseFreesEverythingAndLaterQueriesFindNothing)
{
    CubeTree t;
    Tri a{{1100, 1100, 1100}, {1200, 1100, 1100}, {1100, 1200, 1100}};
    ASSERT_TRUE(Put(t.tree, a, 0));
    t.tree.Release();
    EXPECT_EQ(t.tree.pRoot, nullptr);
    EXPECT_EQ(t.tree.LinkCount(), 0u);
    EXPECT_EQ(t.tree.QuerySweptBox(nullptr, {1150, 1150, 1100}, {0, 0, 0}, 0, 10.0f, 0), 0u);
}
} // namespace
