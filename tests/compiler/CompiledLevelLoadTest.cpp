// A level compiled by the whole compiler, loaded by the world's octree
// reader as the game loads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/PreTreeTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/LevelFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
using compilertest::BuildFatalThrows;
using compilertest::CubBytes;
using compilertest::RecordingDisplay;

constexpr const char* OCT_PATH = "Levels\\Box.oct";

// A closed box 4 m wide, 12 triangles facing inwards, one texture.
fixtures::ByteWriter BoxRoomMesh()
{
    const float s = 4.0f;
    const float corners[8][3] = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0},
                                 {0, 0, s}, {s, 0, s}, {0, s, s}, {s, s, s}};
    const UINT32 faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    fixtures::ByteWriter out;
    out.U32(1).I32(8).I32(12);
    for (const auto& c : corners)
        out.F32(c[0]).F32(c[1]).F32(c[2]);
    for (const auto& f : faces)
    {
        out.U32(f[0]).U32(f[1]).U32(f[2]);
        for (int i = 0; i < 6; ++i)
            out.F32(0.0f);
        out.U32(1).U8(0);
    }
    return out;
}

class CompiledLevelLoadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        srInit();
        RegisterTextureStreams();
        fixtures::TargaImage image{1, 1, {0xFF808080}};
        m_dir.WriteFile("Levels/Bitmaps/wall.tga", fixtures::WriteTarga(image, {}));
        m_dir.WriteFile("Levels/Box.kgd", fixtures::KgdBytes());
        fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
        level.mesh = BoxRoomMesh();
        level.textures = fixtures::ByteWriter();
        level.textures.U16(2);
        fixtures::WriteTexture(level.textures, 3, "");
        fixtures::WriteTexture(level.textures, 3, "wall.tga");
        m_dir.WriteFile("Levels/Box.lvl", level.Bytes());
    }
    void TearDown() override
    {
        m_pOctree.reset();
        m_pGameData.reset();
        gpOctree = nullptr;
        gpGameData = nullptr;
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        srExit();
        SetGameDirectory("");
    }
    Octree& CompileAndLoad()
    {
        gfAllLevelsRun = true;
        EXPECT_TRUE(OctBuildLevel(nullptr, OCT_PATH));
        gfAllLevelsRun = false;
        GameData* pGameData = nullptr;
        m_pOctree = std::make_unique<Octree>(OCT_PATH, &pGameData);
        m_pGameData.reset(pGameData);
        return *m_pOctree;
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
    fixtures::ExpectNotBuilt m_notBuilt{std::vector<std::string>{"Pathing.ReadPathNodes"}};
    std::unique_ptr<Octree> m_pOctree;
    std::unique_ptr<GameData> m_pGameData;
};

TEST_F(CompiledLevelLoadTest, TheReaderLoadsTheCompiledRoomWithoutABuild)
{
    Octree& o = CompileAndLoad();
    ASSERT_FALSE(o.Failed());
    EXPECT_EQ(CheckOctFileCurrent(OCT_PATH), OCT_FILE_CURRENT);
    EXPECT_EQ(gpOctree, &o);
    EXPECT_GT(o.ulNumLeaves, 1u);
    EXPECT_EQ(o.ulNumPolyLookup, 13u);
    EXPECT_GE(o.ulNumSubMeshes, 1u);
    EXPECT_TRUE(o.pRegions.empty());
    ASSERT_NE(m_pGameData, nullptr);
    EXPECT_GT(m_pGameData->m_pSurfaces.size(), 0u);
    // The floor of the room is found below its middle.
    UINT32* pIds = nullptr;
    const UINT32 ulFound =
        o.GetObjectsInBox(&pIds, {900, -100, 900}, {1100, 100, 1100}, OCT_OBJECT_GD_POLYGON, -1);
    EXPECT_GT(ulFound, 0u);
    // Every wall polygon is in a leaf the grid reaches.
    UINT32 ulListed = 0;
    for (UINT32 at = 1; at + 1 < o.pulLeafPolys.size(); at += 1 + o.pulLeafPolys[at])
        ulListed += o.pulLeafPolys[at];
    EXPECT_GE(ulListed, 12u);
}

TEST_F(CompiledLevelLoadTest, RegionFileRegionsReachTheLoadedTree)
{
    // One region around the whole room, another where nothing is.
    m_dir.WriteFile("Levels/Box.cub", CubBytes({{{-1, -1, -1}, {5, 5, 5}, 7, 8},
                                                {{20, 20, 20}, {21, 21, 21}, 1, 2}}));
    Octree& o = CompileAndLoad();
    ASSERT_FALSE(o.Failed());
    ASSERT_EQ(o.pRegions.size(), 2u) << "the empty region is removed";
    EXPECT_EQ(o.pRegions[1].ulSubMesh, 1u);
    EXPECT_TRUE(RegionContainsPoint(o.pRegions[1], {1000, 1000, 1000}));
    EXPECT_FALSE(o.pusRegionList.empty());
    const std::vector<UINT8> log = m_dir.ReadFile("Levels/Box.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Regioned Manually"), std::string::npos);
}
} // namespace
