// The compiled tree's line-of-sight test: which polygons block a segment,
// whether its ends share a leaf or it crosses many.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "compiler/OctPreTreeSight.h"
#include "world/OctFileLayout.h"
#include "world/OctNode.h"
#include "world/Octree.h"

namespace
{
constexpr float HALF = 4000.0f;

// A wall of two triangles in the plane z = 0, facing -z, x and y from -1000
// to 1000, in a tree whose cells all list every polygon their box touches.
struct WallTree
{
    BuildGeometry geom;
    std::unique_ptr<Octree> pTree;

    explicit WallTree(float flCell)
    {
        geom.pVerts.resize(1);
        geom.pPolys.resize(1);
        for (const Vector3& p : {Vector3{-1000, -1000, 0}, Vector3{1000, -1000, 0},
                                 Vector3{-1000, 1000, 0}, Vector3{1000, 1000, 0}})
        {
            BuildVertex v;
            v.vPosition = p;
            geom.pVerts.push_back(v);
        }
        // Both triangles share the diagonal from corner 2 to corner 3. It passes through x = y =
        // 0, where many test segments cross, so a hit there depends on edge points counting as
        // inside.
        for (const std::array<INT32, 3>& c : {std::array<INT32, 3>{1, 3, 2}, {2, 3, 4}})
        {
            BuildPoly poly;
            std::copy(c.begin(), c.end(), poly.aiCorner);
            poly.vNormal = {0.0f, 0.0f, -1.0f};
            poly.flDistance = 0.0f;
            poly.ulAxisFlags = 2;
            geom.pPolys.push_back(poly);
        }
        OctFileHeader h{};
        h.fCellSize = flCell;
        h.vOrigin = {-HALF, -HALF, -HALF};
        // The tree is 8000 units a side: cells of 500 give n = 16 and 4096 leaves, a cell of 8000
        // a single leaf. flCell must divide 8000 evenly, or the cast drops the rest and the grid
        // ends short of vTreeMax.
        const UINT32 n = static_cast<UINT32>(2 * HALF / flCell);
        h.ulGridX = h.ulGridY = h.ulGridZ = n;
        h.vTreeMax = {HALF, HALF, HALF};
        h.ulNumLeaves = n * n * n;
        pTree = std::make_unique<Octree>(nullptr, nullptr);
        Octree& t = *pTree;
        t.InitOctree(&h);
        t.pLeaves.assign(size_t(n * n * n + 1) * OCT_LEAF_WORDS, 0);
        t.pulLeafGrid.assign(size_t(n) * n * n, 0);
        // Word 0 is taken up so that no list starts at offset 0, the value a leaf without polygons
        // keeps in its slot.
        t.pulLeafPolys = {0};
        for (UINT32 x = 0; x < n; ++x)
            for (UINT32 y = 0; y < n; ++y)
                for (UINT32 z = 0; z < n; ++z)
                {
                    const UINT32 cell = (x * n + y) * n + z;
                    t.pulLeafGrid[cell] = cell + 1;
                    const float lo[3] = {-HALF + x * flCell, -HALF + y * flCell,
                                         -HALF + z * flCell};
                    // The wall's box: x, y in [-1000, 1000], z = 0.
                    bool fTouches = lo[2] <= 0.0f && lo[2] + flCell >= 0.0f;
                    // The comparisons include equality, so cells on both sides of z = 0 list the
                    // wall. With cells of 500, lo z is -500 or 0 and lo x and y run from -1500 to
                    // 1000: 6 * 6 * 2 = 72 leaves.
                    for (int a = 0; a < 2; ++a)
                        fTouches = fTouches && lo[a] <= 1000.0f && lo[a] + flCell >= -1000.0f;
                    if (!fTouches)
                        continue;
                    // The slot gets the offset of the list about to be appended, so it must be set
                    // before the insert. The list is a count of 2 followed by polygons 1 and 2.
                    t.pLeaves[size_t(cell + 1) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS] =
                        static_cast<UINT32>(t.pulLeafPolys.size());
                    t.pulLeafPolys.insert(t.pulLeafPolys.end(), {2, 1, 2});
                }
    }
};

struct SightCase
{
    const char* zWhat;
    Vector3 from, to;
    bool fClear;
};

// The wall's front is the side z < 0. An end at z = 4 is too shallow behind it to be blocked, one
// at z = 5 is deep enough. A start half a unit in front is still blocked, a start on the plane is
// not.
TEST(CompiledSightTest, APolygonBlocksOnlyFromItsFrontAndWhenTheEndLiesFiveUnitsBehind)
{
    const SightCase cases[] = {
        {"through the wall", {0, 0, -100}, {0, 0, 100}, false},
        {"ending 4 units behind", {0, 0, -100}, {0, 0, 4}, true},
        {"ending 5 units behind", {0, 0, -100}, {0, 0, 5}, false},
        {"ending on the wall", {0, 0, -100}, {0, 0, 0}, true},
        {"ending within a unit in front", {0, 0, -100}, {0, 0, -0.5f}, true},
        {"starting half a unit in front", {0, 0, -0.5f}, {0, 0, 100}, false},
        {"starting on the wall", {0, 0, 0}, {0, 0, 100}, true},
        {"from behind", {0, 0, 100}, {0, 0, -100}, true},
        {"past the wall's side", {1500, 0, -100}, {1500, 0, 100}, true},
        {"slanting through", {-900, -900, -3000}, {900, 900, 3000}, false},
        {"along the wall", {-3000, 0, -10}, {3000, 0, -10}, true},
        {"no length", {0, 0, -100}, {0, 0, -100}, true},
    };
    // Cells of 500 spread a long segment over several leaves, while the single cell of 8000 holds
    // both ends in one leaf; the answers must not depend on which.
    for (float flCell : {500.0f, 8000.0f})
    {
        WallTree world(flCell);
        CompiledSight sight(*world.pTree, world.geom);
        for (const SightCase& c : cases)
            EXPECT_EQ(sight.IsSegmentClear(c.from, c.to), c.fClear)
                << c.zWhat << " with cells of " << flCell;
    }
}

TEST(CompiledSightTest, FarEndsAreCutToTheTreeAndEndsThatAreNoNumberAreNotClear)
{
    WallTree world(500.0f);
    CompiledSight sight(*world.pTree, world.geom);
    // A light 2000 km away: only the part inside the tree is walked.
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -1.0e9f}, {0, 0, 100}));
    EXPECT_TRUE(sight.IsSegmentClear({0, 0, -1.0e9f}, {0, 0, -100}));
    EXPECT_TRUE(sight.IsSegmentClear({1.0e9f, 1.0e9f, -1.0e9f}, {2.0e9f, 1.0e9f, 1.0e9f}))
        << "passes outside the tree";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(sight.IsSegmentClear({0, nan, -100}, {0, 0, 100}));
    // Infinity counts as no number too, so it is refused rather than cut to the tree like the
    // finite far ends above.
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -100}, {0, 0, std::numeric_limits<float>::infinity()}));
}

// One CompiledSight serves both calls. The first meets the wall and still answers clear, so if its
// record of polygons already seen outlived the call, the second would pass over the wall.
TEST(CompiledSightTest, EachTestStartsWithNoCandidates)
{
    WallTree world(500.0f);
    CompiledSight sight(*world.pTree, world.geom);
    EXPECT_TRUE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 4}));
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 100}))
        << "polygons seen by the last test are candidates again";
}
// The wall of WallTree and a bumpy floor of 5000 small triangles below it,
// all listed in the one leaf of a tree of one cell: dense enough that the
// test walks finer cells of its own.
struct DenseTree
{
    BuildGeometry geom;
    std::unique_ptr<Octree> pTree;

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        const INT32 first = static_cast<INT32>(geom.pVerts.size());
        for (const Vector3& p : {a, b, c})
        {
            BuildVertex v;
            v.vPosition = p;
            geom.pVerts.push_back(v);
        }
        // The normal is (b - a) x (c - a), so the order of the corners decides which side blocks.
        // A triangle without area would divide by zero here.
        const Vector3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
        Vector3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        const float flLength = n.Length();
        n = {n.x / flLength, n.y / flLength, n.z / flLength};
        BuildPoly poly;
        poly.aiCorner[0] = first;
        poly.aiCorner[1] = first + 1;
        poly.aiCorner[2] = first + 2;
        poly.vNormal = n;
        poly.flDistance = -(Vector3Dot(n, a) + Vector3Dot(n, b) + Vector3Dot(n, c)) / 3.0f;
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Projecting along the largest normal component keeps the triangle from shrinking to a
        // line. Ties go to x, then y; a normal of (0, 0, -1) gives 2.
        poly.ulAxisFlags = ax >= ay && ax >= az ? 0u : ay >= az ? 1u : 2u;
        geom.pPolys.push_back(poly);
    }

    DenseTree()
    {
        geom.pVerts.resize(1);
        geom.pPolys.resize(1);
        // These corner orders give the normal (0, 0, -1), the same front side as in WallTree; the
        // floor's orders below give normals that point up.
        AddTriangle({-1000, -1000, 0}, {-1000, 1000, 0}, {1000, -1000, 0});
        AddTriangle({-1000, 1000, 0}, {1000, 1000, 0}, {1000, -1000, 0});
        std::mt19937 random(41);
        std::uniform_real_distribution<float> bump(-60.0f, 60.0f);
        constexpr int SIDE = 50;
        constexpr float STEP = 2 * HALF / SIDE;
        for (int i = 0; i < SIDE; ++i)
            for (int j = 0; j < SIDE; ++j)
            {
                const float x = -HALF + i * STEP, z = -HALF + j * STEP;
                const Vector3 a{x, -1500 + bump(random), z}, b{x, -1500 + bump(random), z + STEP},
                    c{x + STEP, -1500 + bump(random), z + STEP},
                    d{x + STEP, -1500 + bump(random), z};
                AddTriangle(a, b, c);
                AddTriangle(a, c, d);
            }
        OctFileHeader h{};
        h.fCellSize = 2 * HALF;
        h.vOrigin = {-HALF, -HALF, -HALF};
        h.ulGridX = h.ulGridY = h.ulGridZ = 1;
        h.vTreeMax = {HALF, HALF, HALF};
        h.ulNumLeaves = 1;
        pTree = std::make_unique<Octree>(nullptr, nullptr);
        Octree& t = *pTree;
        t.InitOctree(&h);
        t.pLeaves.assign(2 * OCT_LEAF_WORDS, 0);
        t.pulLeafGrid = {1};
        t.pLeaves[OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS] = 1;
        // The leaf's list starts at word 1 with its count, 2 + 50 * 50 * 2 = 5002, and then names
        // polygons 1 to 5002.
        t.pulLeafPolys = {0, static_cast<UINT32>(geom.pPolys.size() - 1)};
        for (UINT32 p = 1; p < geom.pPolys.size(); ++p)
            t.pulLeafPolys.push_back(p);
    }

    // Every polygon tried by the rule of the header, in no order.
    bool ClearByEveryPolygon(const Vector3& from, const Vector3& to) const
    {
        Vector3 dir{to.x - from.x, to.y - from.y, to.z - from.z};
        const float flLength = dir.Length();
        if (!(flLength > 0.0f))
            return true;
        dir = {dir.x / flLength, dir.y / flLength, dir.z / flLength};
        for (size_t p = 1; p < geom.pPolys.size(); ++p)
        {
            const BuildPoly& poly = geom.pPolys[p];
            // Moving along the normal means coming from behind, which never blocks.
            if (Vector3Dot(poly.vNormal, dir) > 0.0f)
                continue;
            const float f = Vector3Dot(poly.vNormal, from) + poly.flDistance;
            // f is how far the start lies in front of the plane. From z = -100 to the wall itself,
            // f is 100 but the limit is 99, so an end that only reaches the plane does not block.
            if (!(f > 0.0f && f <= flLength - 1.0f))
                continue;
            Vector3 at = from;
            // A start closer than one unit is tested at its own position, whatever the end's
            // depth; from one unit on, the end must lie at least 5 units behind.
            if (f >= 1.0f)
            {
                const float e = Vector3Dot(poly.vNormal, to) + poly.flDistance;
                if (e > -5.0f)
                    continue;
                // f is at least 1 and e at most -5, so the divisor is at least 6. From z = -100 to
                // 100, t = 100 / 200 * 200 = 100, which is the point z = 0.
                const float t = f / (f - e) * flLength;
                at = {from.x + dir.x * t, from.y + dir.y * t, from.z + dir.z * t};
            }
            Vector3 tri[3];
            for (int c = 0; c < 3; ++c)
                tri[c] = geom.pVerts[static_cast<size_t>(poly.aiCorner[c])].vPosition;
            if (PointInTriangleProjected(tri, static_cast<INT32>(poly.ulAxisFlags & 3), at))
                return false;
        }
        return true;
    }
};

TEST(CompiledSightTest, DenseLeavesGiveTheAnswerOfEveryPolygon)
{
    DenseTree world;
    CompiledSight sight(*world.pTree, world.geom);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-HALF, HALF);
    std::uniform_real_distribution<float> nearFloor(-1700.0f, -1300.0f);
    INT32 iBlocked = 0;
    for (int i = 0; i < 1500; ++i)
    {
        // Long segments across the tree, and short ones at the floor.
        const bool fShort = i % 2 == 1;
        const Vector3 from{coordinate(random), fShort ? nearFloor(random) : coordinate(random),
                           coordinate(random)};
        Vector3 to{coordinate(random), fShort ? nearFloor(random) : coordinate(random),
                   coordinate(random)};
        // x and z keep a twentieth of their distance, at most 400 units, while y stays between
        // -1700 and -1300, around a floor that lies between -1560 and -1440.
        if (fShort)
            to = {from.x + (to.x - from.x) * 0.05f, to.y, from.z + (to.z - from.z) * 0.05f};
        const bool fExpected = world.ClearByEveryPolygon(from, to);
        iBlocked += fExpected ? 0 : 1;
        ASSERT_EQ(sight.IsSegmentClear(from, to), fExpected)
            << i << ": " << from.x << " " << from.y << " " << from.z << " to " << to.x << " "
            << to.y << " " << to.z;
    }
    // Both answers come up often.
    EXPECT_GT(iBlocked, 250);
    EXPECT_LT(iBlocked, 1250);
}

// The segments run at y = 0, far above the floor, so the wall alone decides and the answers match
// those of WallTree.
TEST(CompiledSightTest, DenseLeavesKeepTheWallRules)
{
    DenseTree world;
    CompiledSight sight(*world.pTree, world.geom);
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 100}));
    EXPECT_TRUE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 4}));
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 5}));
    EXPECT_TRUE(sight.IsSegmentClear({0, 0, -100}, {0, 0, -0.5f}));
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -0.5f}, {0, 0, 100}));
    EXPECT_TRUE(sight.IsSegmentClear({0, 0, 100}, {0, 0, -100}));
    EXPECT_TRUE(sight.IsSegmentClear({1500, 0, -100}, {1500, 0, 100}));
}
} // namespace
