// The geometry functions the octree shares with the level compiler: region
// planes and corners, containment, the triangle-box test, the key sorts, the
// node initialisation and the region record's stored form.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "world/OctNode.h"

namespace
{
// The corners of the box [0,2] x [0,4] x [0,6] in sorted order.
std::vector<Vector3> SortedBoxCorners()
{
    std::vector<Vector3> corners;
    // Counting k changes x fastest, then z, then y, so the sorted order compares y first, z next
    // and x last: k = 3 gives (2, 0, 6) and k = 4 gives (0, 4, 0).
    for (int k = 0; k < 8; ++k)
        corners.push_back({(k & 1) ? 2.0f : 0.0f, (k & 4) ? 4.0f : 0.0f, (k & 2) ? 6.0f : 0.0f});
    return corners;
}

// The corners go in already sorted, because the planes are derived from their positions in the
// array. Fields other than corners and planes keep their initial state, so a test that looks at
// one sets it first.
OctRegion BoxRegion()
{
    OctRegion region{};
    const std::vector<Vector3> corners = SortedBoxCorners();
    std::copy(corners.begin(), corners.end(), region.avCorners);
    RegionPlanesFromCorners(region.avCorners, region.aPlanes);
    return region;
}

TEST(OctNodeTest, SortRegionCornersGivesOneOrderForAnyInput)
{
    const std::vector<Vector3> sorted = SortedBoxCorners();
    std::vector<Vector3> shuffled = sorted;
    // The fixed seed makes a failing order come back on the next run.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round)
    {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // Sorting works in place, so it gets a copy; the next round then shuffles on from the
        // mixed order and not from a sorted one.
        std::vector<Vector3> corners = shuffled;
        SortRegionCorners(corners.data());
        EXPECT_EQ(corners, sorted);
    }
}

TEST(OctNodeTest, RegionPlanesFromSortedCornersFaceInward)
{
    const OctRegion region = BoxRegion();
    struct Case
    {
        Vector3 point;
        bool fInside;
    };
    // The outside points leave the box through one axis at a time (x = -0.1, y = 4.1, z = 6.5), so
    // a failure points at the plane that is wrong.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, true},  {{0.0f, 2.0f, 3.0f}, true}, // on a plane is inside
        {{2.0f, 4.0f, 6.0f}, true},  {{-0.1f, 2.0f, 3.0f}, false},
        {{1.0f, 4.1f, 3.0f}, false}, {{1.0f, 2.0f, 6.5f}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RegionContainsPoint(region, c.point), c.fInside)
            << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(PointInsidePlanes(c.point, region.aPlanes), c.fInside);
        // With radius 0 the sphere test must agree with the point test, including for points lying
        // on a plane.
        EXPECT_EQ(SphereTouchesPlanes(c.point, 0.0f, region.aPlanes), c.fInside);
    }
    // The centre is 0.5 outside the plane x = 0, so a radius of 0.6 reaches it and one of 0.4
    // falls short.
    EXPECT_TRUE(SphereTouchesPlanes({-0.5f, 2.0f, 3.0f}, 0.6f, region.aPlanes));
    EXPECT_FALSE(SphereTouchesPlanes({-0.5f, 2.0f, 3.0f}, 0.4f, region.aPlanes));
}

TEST(OctNodeTest, PlaneFromPointsAveragesTheDistance)
{
    OctPlane plane;
    // The edges from the first point, (0, 0, 1) and (1, 0, 0), have the cross product (0, 1, 0).
    // With n . p + d = 0 on the plane y = 1, d comes out as -1.
    PlaneFromPoints(&plane, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(plane.n.y, 1.0f);
    EXPECT_NEAR(plane.d, -1.0f, 1e-6f);
}

TEST(OctNodeTest, BoxTouchesRegionByEitherSetOfCorners)
{
    const OctRegion region = BoxRegion();
    EXPECT_TRUE(BoxTouchesRegion(region, {1.0f, 1.0f, 1.0f}, {9.0f, 9.0f, 9.0f}));
    // This box swallows the region whole. None of its corners is inside the region, so checking
    // the box's corners alone would miss the overlap.
    EXPECT_TRUE(BoxTouchesRegion(region, {-1.0f, -1.0f, -1.0f}, {9.0f, 9.0f, 9.0f}));
    EXPECT_FALSE(BoxTouchesRegion(region, {3.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 1.0f}));
}

TEST(OctNodeTest, BoxesSharingOnlyAFaceDoNotOverlap)
{
    const float a[6] = {0, 0, 0, 1, 1, 1};
    const float touching[6] = {1, 0, 0, 2, 1, 1};
    const float crossing[6] = {0.5f, 0.5f, 0.5f, 2, 2, 2};
    // Overlap is strict while containment takes in the surface: the boxes meet at x = 1 without
    // overlapping, yet the point at x = 1 below counts as inside.
    EXPECT_FALSE(BoxesOverlap(a, touching));
    EXPECT_TRUE(BoxesOverlap(a, crossing));
    EXPECT_TRUE(BoxContainsPoint(a, {1.0f, 0.0f, 0.5f}));
    EXPECT_FALSE(BoxContainsPoint(a, {1.01f, 0.0f, 0.5f}));
}

TEST(OctNodeTest, PointInTriangleProjectedAlongEachAxis)
{
    const Vector3 triangle[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    // Axis 1 drops y, so the height of 50 has no effect. In x and z the long edge is x + z = 4:
    // (1, 1) sums to 2 and is inside, (3, 3) sums to 6 and is outside.
    EXPECT_TRUE(PointInTriangleProjected(triangle, 1, {1.0f, 50.0f, 1.0f}));
    EXPECT_FALSE(PointInTriangleProjected(triangle, 1, {3.0f, 0.0f, 3.0f}));
    EXPECT_FALSE(PointInTriangleProjected(triangle, 1, {-1.0f, 0.0f, 1.0f}));
    const Vector3 upright[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    EXPECT_TRUE(PointInTriangleProjected(upright, 2, {1.0f, 1.0f, -9.0f}));
}

struct OverlapCase
{
    const char* zName;
    Vector3 triangle[3];
    // False passes a null normal. A triangle that cuts through the box without a vertex in it then
    // goes unreported, which is why the same triangle appears twice below with opposite results.
    bool fWithNormal;
    bool fOverlaps;
};

TEST(OctNodeTest, TriangleBoxOverlapCases)
{
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    // In the corner case the triangle's bounds (0.5 to 3) do overlap the box, but its plane is x +
    // y + z = 6.5 and the box reaches a sum of 3 at most, so comparing bounds is not enough.
    const OverlapCase cases[] = {
        {"vertex inside", {{0, 0, 0}, {5, 5, 5}, {5, 6, 5}}, false, true},
        {"vertex on the surface", {{1, 0, 0}, {5, 0, 0}, {5, 0, 5}}, false, true},
        {"crossing without a vertex inside, no normal",
         {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}},
         false,
         false},
        {"plane y = 0 crossing the box", {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}}, true, true},
        {"all vertices above", {{-5, 2, -5}, {5, 2, -5}, {0, 3, 5}}, true, false},
        {"plane misses the box", {{3, -5, -5}, {3, 5, -5}, {4, 0, 9}}, true, false},
        {"slanted edge through a face", {{-3, -0.5f, 0}, {3, 0.5f, 0}, {0, 0.2f, 9}}, true, true},
        {"big triangle around a corner only",
         {{0.5f, 3, 3}, {3, 0.5f, 3}, {3, 3, 0.5f}},
         true,
         false},
    };
    for (const OverlapCase& c : cases)
    {
        Vector3 normal =
            Vector3(c.triangle[1] - c.triangle[0]).cross(c.triangle[2] - c.triangle[0]);
        normal.SetLength(1.0);
        EXPECT_EQ(TriangleBoxOverlap(box, c.triangle, c.fWithNormal ? &normal : nullptr),
                  c.fOverlaps)
            << c.zName;
    }
}

TEST(OctNodeTest, SortKeysMovesTheRecordsAlong)
{
    std::mt19937 random(11);
    // The sort takes the first and last index, both inclusive, so a count of 1 is the range 0 to
    // 0.
    for (INT32 iCount : {1, 2, 8, 9, 50, 1000})
    {
        std::vector<UINT32> keys(iCount), records(iCount * 3);
        for (INT32 i = 0; i < iCount; ++i)
        {
            // The remainder by 64 forces duplicates in the longer runs, and every fifth key lies
            // above 0x7FFFFFFF, so a signed comparison would put those first and fail.
            keys[i] = random() % 64 + (i % 5 == 0 ? 0xFFFFFF00u : 0u);
            // All three record words follow from the key, so after sorting a record can be checked
            // against its key alone, even among equal keys.
            records[i * 3] = keys[i];
            records[i * 3 + 1] = ~keys[i];
            records[i * 3 + 2] = keys[i] * 3;
        }
        std::vector<UINT32> expected = keys;
        std::sort(expected.begin(), expected.end());
        // The plain sort works on its own copy; keys has to stay unsorted for the sort with
        // records.
        std::vector<UINT32> plain = keys;
        SortKeys(plain.data(), 0, iCount - 1);
        EXPECT_EQ(plain, expected);
        SortKeysWithRecords(keys.data(), records.data(), 0, iCount - 1);
        EXPECT_EQ(keys, expected);
        for (INT32 i = 0; i < iCount; ++i)
        {
            EXPECT_EQ(records[i * 3], keys[i]);
            EXPECT_EQ(records[i * 3 + 1], ~keys[i]);
            EXPECT_EQ(records[i * 3 + 2], keys[i] * 3);
        }
    }
}

TEST(OctNodeTest, ChildNodesHalveOnlyBelowAHalvingParent)
{
    OctNode root;
    InitOctNodeFromParent(&root, nullptr);
    // Without a parent the node is set up to halve, so the first child below is one level deeper
    // and half as large: 64 becomes 32 and depth 2 becomes 3.
    EXPECT_EQ(root.usSplit, OCT_SPLIT_HALVES);
    root.fTreeSize = 64.0f;
    root.usDepth = 2;
    root.vOrigin = {1, 2, 3};
    root.aulSettings[2] = 99;
    int list = 0;
    root.pLists[1] = &list;
    OctNode child;
    InitOctNodeFromParent(&child, &root);
    EXPECT_EQ(child.fTreeSize, 32.0f);
    EXPECT_EQ(child.usDepth, 3);
    EXPECT_EQ(child.vOrigin, Vector3(1, 2, 3));
    EXPECT_EQ(child.aulSettings[2], 99u);
    // The child receives the parent's list pointer itself, so both nodes share one list.
    EXPECT_EQ(child.pLists[1], &list);
    // A parent that does not halve passes its size and depth on unchanged.
    root.usSplit = 0;
    InitOctNodeFromParent(&child, &root);
    EXPECT_EQ(child.fTreeSize, 64.0f);
    EXPECT_EQ(child.usDepth, 2);
    // Clearing may drop the pointer but not free what it points to; here that is a local variable.
    ClearOctNodeLists(&child);
    EXPECT_EQ(child.pLists[1], nullptr);
}

TEST(OctNodeTest, RegionRecordsRoundTripFieldByField)
{
    OctRegion region = BoxRegion();
    region.ulSubMesh = 0x01020304;
    region.vReference = {7, 8, 9};
    region.abHead[0] = 0xAA;
    UINT8 bytes[OCT_REGION_RECORD_SIZE] = {};
    WriteOctRegion(bytes, region);
    // The sub-mesh number is stored at bytes 12 to 15, lowest byte first, whatever the layout of
    // the struct in memory.
    EXPECT_EQ(bytes[12], 0x04);
    EXPECT_EQ(bytes[15], 0x01);
    EXPECT_EQ(bytes[0], 0xAA);
    OctRegion back;
    ReadOctRegion(bytes, back);
    EXPECT_EQ(back.ulSubMesh, region.ulSubMesh);
    EXPECT_EQ(back.vReference, region.vReference);
    for (UINT32 k = 0; k < OCT_REGION_CORNERS; ++k)
        EXPECT_EQ(back.avCorners[k], region.avCorners[k]);
    for (UINT32 k = 0; k < OCT_REGION_PLANES; ++k)
    {
        EXPECT_EQ(back.aPlanes[k].n, region.aPlanes[k].n);
        EXPECT_EQ(back.aPlanes[k].d, region.aPlanes[k].d);
    }
}

// A depth-2 tree over a 4x4x4 grid: node 1 the root, nodes 2..9 its
// children, each child's octant 0 a leaf numbered from 1.
struct SmallTree
{
    // The view keeps a raw pointer into this vector, so tests may change words in place but must
    // not resize the vector or copy the tree.
    std::vector<UINT32> nodes = std::vector<UINT32>(10 * OCT_NODE_WORDS, 0);
    OctTreeView view;
    SmallTree()
    {
        for (UINT32 o = 0; o < 8; ++o)
        {
            // A node's eight child words follow its first word, and 0 means no child. Octant 5,
            // for example, leads to node 7, whose octant 0 holds leaf 6.
            nodes[OCT_ROOT_NODE * OCT_NODE_WORDS + 1 + o] = 2 + o;
            nodes[(2 + o) * OCT_NODE_WORDS + 1 + 0] = 1 + o;
        }
        view.pulNodes = nodes.data();
        view.ulNumNodes = 10;
        // The count takes in the unused leaf 0, so valid leaf numbers run from 1 to 8.
        view.ulNumLeaves = 9;
        view.ulGridX = view.ulGridY = view.ulGridZ = 4;
        view.usDepth = 2;
    }
};

TEST(OctNodeTest, DescentTakesTheMostSignificantBitFirst)
{
    SmallTree tree;
    EXPECT_EQ(OctNodeLeafByDescent(tree.view, {0, 0, 0}), 1u);
    // In an octant number x weighs 4, y 2 and z 1. Coordinate 2 is binary 10: its high bit picks
    // the root's octant 4, its low bit octant 0 below that, giving leaf 5.
    EXPECT_EQ(OctNodeLeafByDescent(tree.view, {2, 0, 0}), 1u + 4u);
    EXPECT_EQ(OctNodeLeafByDescent(tree.view, {0, 2, 2}), 1u + 3u);
    EXPECT_EQ(OctNodeLeafByDescent(tree.view, {1, 0, 0}), 0u); // no child there
    EXPECT_EQ(OctNodeLeafAtCell(tree.view, {-1, 0, 0}), 0u);
    EXPECT_EQ(OctNodeLeafAtCell(tree.view, {4, 0, 0}), 0u);
    EXPECT_EQ(OctNodeLeafAtCell(tree.view, {2, 2, 2}), 8u);
    // Mask 0x2 covers the high coordinate bit alone, so the descent stops one level down: x and z
    // have it set, octant 4 + 1 = 5, node 7. An empty mask stays at the root.
    EXPECT_EQ(OctNodeAtAutoRegion(tree.view, 0x2, {2, 0, 2}), 2u + 5u);
    EXPECT_EQ(OctNodeAtAutoRegion(tree.view, 0x0, {2, 0, 2}), OCT_ROOT_NODE);
}

TEST(OctNodeTest, DamagedChildNumbersEndTheDescent)
{
    SmallTree tree;
    tree.nodes[OCT_ROOT_NODE * OCT_NODE_WORDS + 1] = 5000; // beyond the node array
    // Node 3 is the root's octant 1, which cell (0, 0, 2) enters through the high bit of z.
    tree.nodes[3 * OCT_NODE_WORDS + 1] = 5000;             // beyond the leaves
    EXPECT_EQ(OctNodeLeafByDescent(tree.view, {0, 0, 0}), 0u);
    EXPECT_EQ(OctNodeLeafByDescent(tree.view, {0, 0, 2}), 0u);
    // A leaf lookup answers 0 for a bad link, but the region lookup returns the last good node,
    // here the root.
    EXPECT_EQ(OctNodeAtAutoRegion(tree.view, 0x3, {0, 0, 0}), OCT_ROOT_NODE);
}
} // namespace
