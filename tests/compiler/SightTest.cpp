// The compiled tree's line-of-sight test: which polygons block a segment,
// whether its ends share a leaf or it crosses many.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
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
        const UINT32 n = static_cast<UINT32>(2 * HALF / flCell);
        h.ulGridX = h.ulGridY = h.ulGridZ = n;
        h.vTreeMax = {HALF, HALF, HALF};
        h.ulNumLeaves = n * n * n;
        pTree = std::make_unique<Octree>(nullptr, nullptr);
        Octree& t = *pTree;
        t.InitOctree(&h);
        t.pLeaves.assign(size_t(n * n * n + 1) * OCT_LEAF_WORDS, 0);
        t.pulLeafGrid.assign(size_t(n) * n * n, 0);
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
                    for (int a = 0; a < 2; ++a)
                        fTouches = fTouches && lo[a] <= 1000.0f && lo[a] + flCell >= -1000.0f;
                    if (!fTouches)
                        continue;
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
    for (float flCell : {500.0f, 8000.0f})
    {
        WallTree world(flCell);
        CompiledSight sight(*world.pTree, world.geom);
        for (const SightCase& c : cases)
            EXPECT_EQ(sight.IsSegmentClear(c.from, c.to), c.fClear)
                << c.zWhat << " with cells of " << flCell;
    }
}

TEST(CompiledSightTest, EachTestStartsWithNoCandidates)
{
    WallTree world(500.0f);
    CompiledSight sight(*world.pTree, world.geom);
    EXPECT_TRUE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 4}));
    EXPECT_FALSE(sight.IsSegmentClear({0, 0, -100}, {0, 0, 100}))
        << "polygons seen by the last test are candidates again";
}
} // namespace
