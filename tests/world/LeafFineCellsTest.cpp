// The finer index of the collision polygon lists: the floor search and the
// collision polygon box query with it give the answers of the leaf lists,
// over a level of random triangles of every slope in wide leaves, with a
// fixed seed; and its lists keep the leaf lists' order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "QueryWorld.h"
#include "world/GameData.h"
#include "world/LeafFineCells.h"
#include "world/OctNode.h"
#include "world/Octree.h"

namespace
{
// Builds one octree over random triangles and asks it the same questions with and without the
// finer index. The fixture fills a GameData, has the query world built over it and then builds
// m_fine from the tree's polygon lists, in that order because each step reads the one before. The
// tests switch the index with SetGameDataFineCells, where null means the plain leaf lists, and set
// it back to null when done. The last test compares the order of ids instead of query answers.
constexpr float CELL = 2000.0f;
constexpr float WORLD = 6000.0f;
constexpr int TRIANGLES = 1500;
constexpr int CASES = 2000;
constexpr float MARGIN = 4.0f;

// Both comparisons are strict, so a tie goes to the lower axis: (0.5, 0.5, 0.5) gives 0 for x, and
// (0, 0.7, 0.7) gives 1 for y.
INT32 LargestAxis(const Vector3& n)
{
    const float a = std::fabs(n.x), b = std::fabs(n.y), c = std::fabs(n.z);
    if (c > std::max(a, b))
        return 2;
    return b > a ? 1 : 0;
}

class FineCellsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_gd.m_pVertices.reserve(3 * TRIANGLES);
        std::uniform_real_distribution<float> place(0.0f, WORLD), offset(-400.0f, 400.0f);
        for (int k = 0; k < TRIANGLES; ++k)
        {
            // A braced list is evaluated left to right, which fixes the order of the random draws.
            // Heights are squeezed into 0 to 1200 while x and z span the whole 6000.
            const Vector3 a{place(m_random), place(m_random) * 0.2f, place(m_random)};
            const INT32 v = static_cast<INT32>(m_gd.m_pVertices.size());
            m_gd.m_pVertices.insert(
                m_gd.m_pVertices.end(),
                {a, {a.x + offset(m_random), a.y + offset(m_random) * 0.3f, a.z + offset(m_random)},
                 {a.x + offset(m_random), a.y + offset(m_random) * 0.3f, a.z + offset(m_random)}});
            GDSurface s = {};
            s.aiVertices[0] = v, s.aiVertices[1] = v + 1, s.aiVertices[2] = v + 2;
            s.iIndex = k;
            if (k % 4 == 0)
                s.ulFlags |= GDS_FLOOR; // steep floors too
            GameData::SetupSurface(&s, m_gd.m_pVertices.data());
            // vNormal is still zero until SetupSurface has run, so the axis is worked out after
            // it. Only the axis bits are replaced; GDS_FLOOR and the rest stay.
            s.ulFlags = (s.ulFlags & ~GDS_AXIS_MASK) | static_cast<UINT32>(LargestAxis(s.vNormal));
            m_gd.m_pSurfaces.push_back(s);
        }
        m_gd.iNumVertices = static_cast<INT32>(m_gd.m_pVertices.size());
        m_gd.iNumSurfaces = static_cast<INT32>(m_gd.m_pSurfaces.size());
        m_gd.vMin = m_gd.vMax = m_gd.m_pVertices[0];
        for (const Vector3& p : m_gd.m_pVertices)
            for (int a = 0; a < 3; ++a)
            {
                m_gd.vMin[a] = std::min(m_gd.vMin[a], p[a]);
                m_gd.vMax[a] = std::max(m_gd.vMax[a], p[a]);
            }
        m_world = worldtest::BuildQueryWorld(&m_gd, CELL, 0);
        SetCurrentGameData(&m_gd);
        m_fine.Build(*m_world.pOctree, OCT_LEAF_SLOT_GAME_DATA, m_world.pOctree->pulGDPolys,
                     [&](UINT32 ulId, Vector3* pLow, Vector3* pHigh)
                     {
                         if (ulId >= m_gd.m_pSurfaces.size())
                             return false;
                         const GDSurface& s = m_gd.m_pSurfaces[ulId];
                         *pLow = *pHigh = m_gd.m_pVertices[s.aiVertices[0]];
                         for (int c = 1; c < 3; ++c)
                             for (int a = 0; a < 3; ++a)
                             {
                                 const float f = m_gd.m_pVertices[s.aiVertices[c]][a];
                                 (*pLow)[a] = std::min((*pLow)[a], f);
                                 (*pHigh)[a] = std::max((*pHigh)[a], f);
                             }
                         return true;
                     },
                     {MARGIN, 8, 32, false});
    }
    void TearDown() override
    {
        // The fixture's members die after this, so the globals must stop pointing at them first.
        SetCurrentGameData(nullptr);
        gpOctree = nullptr;
    }
    Octree& Tree() { return *m_world.pOctree; }
    // The ids of the box query that touch the box.
    std::set<UINT32> Touching(const Vector3& lo, const Vector3& hi)
    {
        UINT32* pIds = nullptr;
        // The box query works by cells and may also return polygons that miss the box, and how
        // many depends on the index. Testing each triangle, and collecting into a set that ignores
        // order and repeats, makes the two results comparable.
        const UINT32 n = Tree().GetObjectsInBox(&pIds, lo, hi, OCT_OBJECT_GD_POLYGON, -1);
        const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::set<UINT32> touching;
        for (UINT32 i = 0; i < n; ++i)
        {
            const GDSurface& s = m_gd.m_pSurfaces[pIds[i]];
            const Vector3 tri[3] = {m_gd.m_pVertices[s.aiVertices[0]],
                                    m_gd.m_pVertices[s.aiVertices[1]],
                                    m_gd.m_pVertices[s.aiVertices[2]]};
            if (TriangleBoxOverlap(box, tri, &s.vNormal))
                touching.insert(pIds[i]);
        }
        return touching;
    }

    // Each test gets a fresh fixture and thus the same triangles; the tests go on drawing from
    // this generator where SetUp left off.
    std::mt19937 m_random{7};
    GameData m_gd{0, true};
    worldtest::QueryWorld m_world;
    LeafFineCells m_fine;
};

TEST_F(FineCellsTest, TheWideLeavesAreCut)
{
    const INT32 aiCell[3] = {2, 1, 2};
    const UINT32 ulEntry = m_fine.EntryOf(aiCell);
    ASSERT_NE(ulEntry, 0u);
    EXPECT_GT(m_fine.Split(ulEntry, 0), 4);
    EXPECT_EQ(m_fine.Split(ulEntry, 1), 1) << "columns over the cell's height";
}

TEST_F(FineCellsTest, TheFloorSearchFindsTheFloorsOfTheLeafLists)
{
    std::uniform_real_distribution<float> place(-100.0f, WORLD + 100.0f), height(-200, 1500);
    int iFound = 0;
    for (int k = 0; k < CASES; ++k)
    {
        // The probes reach 100 units past the sides and both below and above the triangles, so
        // searches that find nothing are compared as well.
        const Vector3 probe{place(m_random), height(m_random), place(m_random)};
        const bool fWithProps = k % 2 == 0;
        // GetFloorHeight writes the height it finds into y of its argument, so each search needs
        // its own copy of the probe.
        Vector3 leaf = probe, fine = probe;
        bool fLeaf = false, fFine = false;
        Tree().SetGameDataFineCells(nullptr);
        Tree().GetFloorHeight(leaf, &fLeaf, fWithProps, 500.0f);
        Tree().SetGameDataFineCells(&m_fine);
        Tree().GetFloorHeight(fine, &fFine, fWithProps, 500.0f);
        Tree().SetGameDataFineCells(nullptr);
        ASSERT_EQ(fFine, fLeaf) << "case " << k;
        ASSERT_EQ(fine.y, leaf.y) << "case " << k;
        iFound += fLeaf;
    }
    // Equal answers prove little if nothing is ever found, so more than 500 of the 2000 cases must
    // hit.
    EXPECT_GT(iFound, CASES / 4) << "the cases find floors";
}

TEST_F(FineCellsTest, TheBoxQueryKeepsEveryPolygonTouchingTheBox)
{
    std::uniform_real_distribution<float> place(-100.0f, WORLD + 100.0f), height(-200, 1500),
        size(1.0f, 300.0f);
    int iTouching = 0;
    for (int k = 0; k < CASES; ++k)
    {
        const Vector3 lo{place(m_random), height(m_random), place(m_random)};
        const Vector3 hi{lo.x + size(m_random), lo.y + size(m_random), lo.z + size(m_random)};
        Tree().SetGameDataFineCells(nullptr);
        const std::set<UINT32> leaf = Touching(lo, hi);
        Tree().SetGameDataFineCells(&m_fine);
        const std::set<UINT32> fine = Touching(lo, hi);
        Tree().SetGameDataFineCells(nullptr);
        ASSERT_EQ(fine, leaf) << "case " << k;
        iTouching += !leaf.empty();
    }
    EXPECT_GT(iTouching, CASES / 4) << "the boxes touch polygons";
}

TEST_F(FineCellsTest, AFineListKeepsTheLeafListsOrder)
{
    const INT32 aiCell[3] = {2, 1, 2};
    const UINT32 ulEntry = m_fine.EntryOf(aiCell);
    ASSERT_NE(ulEntry, 0u);
    const OctCell cell = {2, 1, 2};
    Tree().SetGameDataFineCells(nullptr);
    Tree().pSeenObjects->ClearAll();
    const UINT32 n = Tree().CollectGDPolys(cell);
    // Only the first n entries belong to this call; the copy keeps them.
    const std::vector<UINT32> leaf(Tree().m_aulGDObjs.begin(), Tree().m_aulGDObjs.begin() + n);
    const INT32 k = m_fine.Split(ulEntry, 0);
    for (INT32 fx = 0; fx < k; ++fx)
        for (INT32 fz = 0; fz < k; ++fz)
        {
            const INT32 aiFine[3] = {fx, 0, fz};
            const auto polys = m_fine.Polygons(ulEntry, aiFine);
            auto at = leaf.begin();
            for (UINT32 ulId : polys)
            {
                // The search resumes at the last match and never goes back, so order counts:
                // against a leaf list 4, 9, 6 the fine list 4, 6 passes, while 6, 9 fails because
                // 9 lies before 6.
                at = std::find(at, leaf.end(), ulId);
                ASSERT_NE(at, leaf.end()) << "fine cell " << fx << ", " << fz;
            }
        }
}
} // namespace
