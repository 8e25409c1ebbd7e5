// The collision world inside the octree file, and the bounds of the
// queries' id buffer.
#include <gtest/gtest.h>

#include "OctFileWriter.h"
#include "QueryWorld.h"
#include "WorldTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
using namespace worldtest;

// The test world compiled and written as a processed section.
std::vector<UINT8> CompiledSection(const GameDirectory& dir)
{
    dir.Write("level.kgd", fixtures::KgdBytes());
    std::unique_ptr<GameData> pGD = ReadGameData("level.kgd", true);
    // The non-fatal form is needed here: the fatal assertions return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(pGD && pGD->CompileGameData());
    {
        // The inner scope destroys the writer before the file is read back, so that no bytes are
        // still waiting to be written.
        OpenFile out("level.gd", true);
        EXPECT_TRUE(pGD->WriteGameData(out.Handle()));
    }
    return dir.Read("level.gd");
}

class OctreeGameData : public ::testing::Test
{
  protected:
    OctreeGameData() { m_dir.Write("CD.ROM", std::vector<UINT8>{}); }
    // The global octree pointer would otherwise still name an octree that its test has destroyed.
    ~OctreeGameData() override { gpOctree = nullptr; }

    std::unique_ptr<Octree> Load(const OctFile& file, GameData** ppGameData)
    {
        m_dir.Write("Levels/Town.oct", file.Bytes());
        return std::make_unique<Octree>("Levels\\Town.oct", ppGameData);
    }

    GameDirectory m_dir;
    fixtures::ExpectNotBuilt m_notBuilt{OctreeLoadNotBuilt()};
};

TEST_F(OctreeGameData, TheFilesCollisionWorldComesWithTheOctree)
{
    OctFile file = SmallGridOctFile();
    file.gameData = CompiledSection(m_dir);
    GameData* pGameData = nullptr;
    std::unique_ptr<Octree> pOctree = Load(file, &pGameData);
    // Given a pointer, the octree hands the collision world over to the caller. Declared after
    // pOctree, this owner is destroyed first, while the octree it refers to still exists.
    std::unique_ptr<GameData> pOwned(pGameData);
    ASSERT_FALSE(pOctree->Failed());
    ASSERT_NE(pGameData, nullptr);
    EXPECT_EQ(gpGameData, pGameData);
    EXPECT_EQ(pGameData->pOctree, pOctree.get());
    EXPECT_EQ(pGameData->iNumSurfaces, 8); // the degenerate triangle went
    EXPECT_EQ(pGameData->iNumFloorSurfaces, 2);
    EXPECT_EQ(pGameData->FindInterfaceByName(fixtures::DOOR_NAME), -1); // names stay behind
    EXPECT_TRUE(pGameData->SetInterfaceState(1, 1));
    EXPECT_EQ(gpEnviron, pGameData->m_ppEnvirons[0].get());
}

TEST_F(OctreeGameData, ADamagedCollisionWorldFailsTheOctree)
{
    OctFile file = SmallGridOctFile();
    file.gameData = CompiledSection(m_dir);
    file.gameData[0] = 2; // version
    GameData* pGameData = nullptr;
    EXPECT_TRUE(Load(file, &pGameData)->Failed());
    // A failed load must leave neither the caller's pointer nor the global one set, since nobody
    // would own what they point to.
    EXPECT_EQ(pGameData, nullptr);
    EXPECT_EQ(gpGameData, nullptr);
    // A section cut short fails the load too.
    file = SmallGridOctFile();
    file.gameData = CompiledSection(m_dir);
    // The start of the section is still valid, so the failure has to come from running out of
    // bytes further on.
    file.gameData.resize(file.gameData.size() - 10);
    EXPECT_TRUE(Load(file, &pGameData)->Failed());
    EXPECT_EQ(pGameData, nullptr);
}

TEST_F(OctreeGameData, WithoutAPointerTheOctreeKeepsItsCollisionWorld)
{
    OctFile file = SmallGridOctFile();
    file.gameData = CompiledSection(m_dir);
    std::unique_ptr<Octree> pOctree = Load(file, nullptr);
    ASSERT_FALSE(pOctree->Failed());
    ASSERT_NE(gpGameData, nullptr);
    // With no caller to take it, the collision world goes with the octree, which also clears the
    // global pointer.
    pOctree.reset();
    EXPECT_EQ(gpGameData, nullptr);
}

// One cell listing more polygons than the id buffer holds.
TEST(OctreeIdBuffer, AnOverfullCellYieldsWhatFitsAndSaysSo)
{
    auto pGD = std::make_unique<GameData>(0, true);
    GameData& gd = *pGD;
    gd.m_pVertices = {{0, 0, 0}, {0, 0, 100}, {100, 0, 0}};
    gd.iNumVertices = 3;
    constexpr INT32 MANY = 10050;
    for (INT32 i = 0; i < MANY; ++i)
    {
        GDSurface s = {};
        s.aiVertices[0] = 0;
        s.aiVertices[1] = 1;
        s.aiVertices[2] = 2;
        s.iIndex = i;
        // The setup works from the vertex indices, so they are filled in first; the flag is then
        // added to whatever flags the setup left.
        GameData::SetupSurface(&s, gd.m_pVertices.data());
        s.ulFlags |= 1;
        gd.m_pSurfaces.push_back(s);
    }
    gd.iNumSurfaces = MANY;
    for (const Vector3& p : gd.m_pVertices)
        GrowBox(p, &gd.vMin, &gd.vMax);
    // The triangles are flat at y = 0, so the box is raised to give the queries below room above
    // the floor.
    gd.vMax.y = 500;
    QueryWorld world = BuildQueryWorld(pGD.get(), 1000.0f);
    Octree& o = *world.pOctree;
    OctCell cell = {1, 1, 1}; // the cell at the origin of the triangles
    EXPECT_EQ(o.CollectGDPolys(cell), OCT_MAX_QUERY_IDS);
    EXPECT_TRUE(o.fQueryTruncated);
    // The floor list keeps room for its end.
    const UINT32* pList = o.GetFloorPolysUnder({50, 10, 20}, 10, 100);
    EXPECT_TRUE(o.fQueryTruncated);
    UINT32 n = 0;
    while (pList[n] != 0)
        ++n;
    // The list ends with a 0, which takes one slot of the buffer, so one id fewer fits than in the
    // cell query above.
    EXPECT_EQ(n, OCT_MAX_QUERY_IDS - 1);
    EXPECT_TRUE(std::is_sorted(pList, pList + n));
    // A cast still finds the floor among what fits.
    Vector3 end = {50, -100, 20};
    // All the triangles coincide, so it does not matter which ids fitted. The cast from y = 100 to
    // -100 passes (50, 20), inside the triangle, and its end is moved up to y = 0.
    EXPECT_EQ(o.TraceSegment({50, 100, 20}, end, false, -3, -1, true, false), 1);
    EXPECT_FLOAT_EQ(end.y, 0.0f);
    gpOctree = nullptr;
}
} // namespace
