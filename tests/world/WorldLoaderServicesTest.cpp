// The world side of the world loader and the world camera: octree files
// read and freed, and the wobble as the low-gravity state.
#include <gtest/gtest.h>

#include <memory>

#include "OctFileWriter.h"
#include "WorldTestSupport.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"
#include "world/WorldServicesImpl.h"

namespace
{
using namespace worldtest;

class WorldLoaderServicesTest : public ::testing::Test
{
  protected:
    WorldLoaderServicesTest() { m_dir.Write("CD.ROM", std::vector<UINT8>{}); }
    GameDirectory m_dir;
    fixtures::ExpectNotBuilt m_notBuilt{OctreeLoadNotBuilt()};
    WorldServicesImpl m_services;
};

TEST_F(WorldLoaderServicesTest, AReadOctreeIsKeptAndFreedWithItsGameData)
{
    m_dir.Write("Levels/Town.oct", SmallGridOctFile().Bytes());
    GameData* pGameData = nullptr;
    Octree* pOctree = m_services.ReadOctFile("Levels\\Town.oct", &pGameData);
    ASSERT_NE(pOctree, nullptr);
    // The processed level holds one model per sub-mesh; the instances are
    // the sub-meshes that head their region's chain.
    EXPECT_EQ(m_services.OctreeSubMeshCount(pOctree), pOctree->ulNumSubMeshes);
    EXPECT_EQ(m_services.OctreeMeshCount(pOctree), pOctree->ulNumMeshes);
    m_services.DeleteOctree(pOctree);
    EXPECT_EQ(gpOctree, nullptr);
    m_services.DeleteGameData(pGameData);
    EXPECT_EQ(gpGameData, nullptr);

    EXPECT_EQ(m_services.OctreeSubMeshCount(nullptr), 0u);
    gpGameData = nullptr;
}

TEST_F(WorldLoaderServicesTest, TheWobbleIsTheLowGravityState)
{
    EXPECT_FALSE(m_services.IsWobbleActive());
    m_services.StartWobble();
    EXPECT_TRUE(m_services.IsWobbleActive());
    EXPECT_EQ(gfLowGravity, 1);
    m_services.EndWobble();
    EXPECT_FALSE(m_services.IsWobbleActive());
    EXPECT_FLOAT_EQ(m_services.PartyEyeHeight(), 1000.0f);
}
} // namespace
