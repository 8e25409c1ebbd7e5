// Path placement with the finer index of the collision polygon lists gives
// the nodes that the leaf lists give: a generated level of a wavy ground, a
// second storey with its ceiling, ramps and steep floors, and scattered
// triangles of every slope, in leaves wide enough to be cut into fine cells.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BuildTestSupport.h"
#include "QueryWorld.h"
#include "compiler/LevelFile.h"
#include "compiler/OctPreTreePaths.h"

namespace
{
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// The level is two CELLs wide and a CELL is twenty node spacings, so many node columns fall in
// each leaf. SPACING and HEAD_ROOM go to the placer.
constexpr float CELL = 2000.0f;
constexpr float SIDE = 4000.0f;
constexpr INT32 GROUND_QUADS = 32;
constexpr float SPACING = 100.0f;
constexpr float HEAD_ROOM = 200.0f;
constexpr INT32 SCATTERED = 400;

// Gives 0, 1 or 2 for x, y or z. Both comparisons are strict, so a tie goes to x before y and to
// either before z: (0.6, 0.6, 0.5) gives 0.
INT32 LargestAxis(const Vector3& n)
{
    const float a = std::fabs(n.x), b = std::fabs(n.y), c = std::fabs(n.z);
    if (c > std::max(a, b))
        return 2;
    return b > a ? 1 : 0;
}

// Owns the game data and the world built over it. Everything happens in the constructor, with
// Finish last because it counts and bounds what the other steps added. The seed feeds only
// Scatter, so two levels of one seed are equal.
class GeneratedLevel
{
  public:
    explicit GeneratedLevel(UINT32 ulSeed) : m_pGD(std::make_unique<GameData>(0, true))
    {
        std::mt19937 random(ulSeed);
        Ground();
        Storey();
        Scatter(random);
        Finish();
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the tree still
    // exists.
    ~GeneratedLevel() { gpOctree = nullptr; }
    Octree& Tree() { return *m_world.pOctree; }
    GameData& GD() { return *m_pGD; }

  private:
    void Triangle(const Vector3& a, const Vector3& b, const Vector3& c, bool fFloor = false)
    {
        GameData& gd = *m_pGD;
        const INT32 v = static_cast<INT32>(gd.m_pVertices.size());
        gd.m_pVertices.insert(gd.m_pVertices.end(), {a, b, c});
        GDSurface s = {};
        for (int k = 0; k < 3; ++k)
            s.aiVertices[k] = v + k;
        s.iIndex = static_cast<INT32>(gd.m_pSurfaces.size());
        if (fFloor)
            s.ulFlags |= GDS_FLOOR;
        GameData::SetupSurface(&s, gd.m_pVertices.data());
        // The normal is known only after SetupSurface, so the axis bits are replaced here, with
        // the other flags kept.
        s.ulFlags = (s.ulFlags & ~GDS_AXIS_MASK) | static_cast<UINT32>(LargestAxis(s.vNormal));
        gd.m_pSurfaces.push_back(s);
    }
    // b and c are the shared diagonal, and both triangles wind the same way. Swapping b and c
    // turns the whole quad over, as Storey does for its ceiling.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
    {
        Triangle(a, b, c);
        Triangle(c, b, d);
    }
    static float GroundHeight(float x, float z)
    {
        return 60.0f * std::sin(x * 0.003f) * std::cos(z * 0.002f);
    }
    void Ground()
    {
        // 4000 / 32 is exactly 125, so the far edge of one quad equals the near edge of the next
        // and their heights agree: the ground has no cracks.
        const float step = SIDE / GROUND_QUADS;
        for (INT32 i = 0; i < GROUND_QUADS; ++i)
            for (INT32 j = 0; j < GROUND_QUADS; ++j)
            {
                const float x0 = i * step, x1 = x0 + step, z0 = j * step, z1 = z0 + step;
                Quad({x0, GroundHeight(x0, z0), z0}, {x0, GroundHeight(x0, z1), z1},
                     {x1, GroundHeight(x1, z0), z0}, {x1, GroundHeight(x1, z1), z1});
            }
    }
    // A slab 400 up with a ceiling 250 above it, and a ramp up to it.
    void Storey()
    {
        for (float x = 1000; x < 3000; x += 250)
            for (float z = 1000; z < 3000; z += 250)
            {
                Quad({x, 400, z}, {x, 400, z + 250}, {x + 250, 400, z}, {x + 250, 400, z + 250});
                Quad({x, 650, z}, {x + 250, 650, z}, {x, 650, z + 250}, {x + 250, 650, z + 250});
            }
        // The ramp leaves the slab's edge at x 3000 and drops 400 over 700, about 30 degrees.
        Quad({3000, 400, 1000}, {3000, 400, 1500}, {3700, 0, 1000}, {3700, 0, 1500});
    }
    // Triangles of every slope, some flagged floors however steep.
    void Scatter(std::mt19937& random)
    {
        std::uniform_real_distribution<float> place(0.0f, SIDE), height(-50.0f, 900.0f),
            offset(-150.0f, 150.0f);
        for (INT32 k = 0; k < SCATTERED; ++k)
        {
            // Braced initialisers are evaluated from left to right, so the order of the draws is
            // fixed. With call parentheses it would not be.
            const Vector3 a{place(random), height(random), place(random)};
            const Vector3 b{a.x + offset(random), a.y + offset(random), a.z + offset(random)};
            const Vector3 c{a.x + offset(random), a.y + offset(random), a.z + offset(random)};
            Triangle(a, b, c, k % 3 == 0);
        }
    }
    void Finish()
    {
        GameData& gd = *m_pGD;
        gd.iNumVertices = static_cast<INT32>(gd.m_pVertices.size());
        gd.iNumSurfaces = static_cast<INT32>(gd.m_pSurfaces.size());
        gd.vMin = gd.vMax = gd.m_pVertices[0];
        for (const Vector3& p : gd.m_pVertices)
            for (int a = 0; a < 3; ++a)
            {
                gd.vMin[a] = std::min(gd.vMin[a], p[a]);
                gd.vMax[a] = std::max(gd.vMax[a], p[a]);
            }
        // Raised before the build, because the tree is made from these bounds.
        gd.vMax.y += 1000.0f;
        m_world = worldtest::BuildQueryWorld(m_pGD.get(), CELL, 0);
        m_world.pOctree->SetLevelName("Levels\\Test\\Test");
    }

    // Declared before m_world, so the world is destroyed before the data it was built from.
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_world;
};

struct Placement
{
    UINT32 ulPlaced;
    std::vector<UINT32> pairs;   // cell key and node flags
    std::vector<UINT8> section;  // the stored path data
};

// Builds its own level on each call, so the two searches share no state. The results are returned
// by value because the placer and the level end with this function.
Placement Place(UINT32 ulSeed, bool fFineCells)
{
    GeneratedLevel world(ulSeed);
    LevelRecord level;
    PathNodePlacer placer(world.Tree(), world.GD(), SPACING, HEAD_ROOM);
    placer.UseFineCells(fFineCells);
    EXPECT_TRUE(placer.CreatePathNodes(level, 0));
    return {placer.NodesPlaced(), placer.Generator()->m_pulNodeHashArray,
            placer.Generator()->PathNodeSectionBytes()};
}

TEST(PathPlacementFineCellsTest, TheFineIndexPlacesTheNodesTheLeafListsPlace)
{
    RecordingDisplay display;
    BuildFatalThrows fatal;
    for (UINT32 ulSeed : {1u, 2u})
    {
        const Placement leaf = Place(ulSeed, false);
        const Placement fine = Place(ulSeed, true);
        // Nodes on the ground, the storey and its ramp, and columns that the
        // scattered triangles block.
        EXPECT_GT(leaf.ulPlaced, 500u) << "seed " << ulSeed;
        // The range keeps the comparison below from passing on an empty or nearly empty result.
        // The ground alone spans about 40 by 40 columns.
        EXPECT_LT(leaf.ulPlaced, 2000u) << "seed " << ulSeed;
        EXPECT_EQ(fine.ulPlaced, leaf.ulPlaced) << "seed " << ulSeed;
        EXPECT_EQ(fine.pairs, leaf.pairs) << "seed " << ulSeed;
        EXPECT_TRUE(fine.section == leaf.section) << "seed " << ulSeed;
    }
}
} // namespace
