// A level compiled by the whole compiler, loaded by the world's octree
// reader as the game loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/LevelFileTestSupport.h"
#include "compiler/PreTreeTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/LevelFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
using compilertest::BuildFatalThrows;
using compilertest::CubBytes;
using compilertest::RecordingDisplay;

// The build and the reader both take this one path, so the test loads exactly the file it has just
// compiled. The level, log and .pvl files share its base name.
constexpr const char* OCT_PATH = "Levels\\Box.oct";

// The switch name field of the trigger named zName in processed level bytes.
std::string SwitchField(const std::vector<UINT8>& pvl, const std::string& name)
{
    // The trigger name lies 31 bytes into the record, the switch name 547.
    constexpr size_t NAME_TO_FIELD = 547 - 31;
    std::vector<UINT8> key(name.begin(), name.end());
    // The closing zero is part of the search key, so a longer name that merely begins with this
    // one does not match.
    key.push_back(0);
    auto at = std::search(pvl.begin(), pvl.end(), key.begin(), key.end());
    // The field starts 547 - 31 = 516 bytes after the start of the name and is 64 long, so at
    // least 580 bytes must remain. Otherwise the fixed text is returned, which fails the
    // comparison without reading past the end.
    if (at == pvl.end() || static_cast<size_t>(pvl.end() - at) < NAME_TO_FIELD + 64)
        return "(not found)";
    const char* p = reinterpret_cast<const char*>(&*at) + NAME_TO_FIELD;
    // Taking the length explicitly keeps the zero bytes, so the caller compares the whole field
    // and not just its text up to the first zero.
    return std::string(p, 64);
}

// The empty text, the interface number in decimal from the second
// character, zeros.
std::string NumberField(const std::string& digits)
{
    std::string field(64, '\0');
    // As many characters are replaced as are put in, so the field stays 64 long. For "-1" it is a
    // zero, the two characters and 61 more zeros.
    field.replace(1, digits.size(), digits);
    return field;
}

// Compiles a level and keeps the loaded tree and game data alive for the test. SetUp writes a
// complete default level, which a test may overwrite before it calls CompileAndLoad.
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
        level.mesh = compilertest::BoxRoomMesh();
        level.textures = fixtures::ByteWriter();
        level.textures.U16(2);
        fixtures::WriteTexture(level.textures, 3, "");
        fixtures::WriteTexture(level.textures, 3, "wall.tga");
        m_dir.WriteFile("Levels/Box.lvl", level.Bytes());
    }
    void TearDown() override
    {
        // The loaded objects are members and would otherwise live on until after srExit. The
        // global pointers are cleared with them so that the next test does not see freed objects.
        m_pOctree.reset();
        m_pGameData.reset();
        gpOctree = nullptr;
        gpGameData = nullptr;
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        srExit();
        SetGameDirectory("");
    }
    // The returned tree belongs to the fixture and stays valid until TearDown or another call.
    // Callers check Failed() before they rely on its contents.
    Octree& CompileAndLoad()
    {
        gfAllLevelsRun = true;
        EXPECT_TRUE(OctBuildLevel(nullptr, OCT_PATH));
        gfAllLevelsRun = false;
        GameData* pGameData = nullptr;
        m_pOctree = std::make_unique<Octree>(OCT_PATH, &pGameData);
        // The reader hands the game data back through a plain pointer, and the fixture takes
        // ownership of it here. The pointer starts as null, so there is nothing to free if the
        // reader leaves it unset.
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
    // The room's twelve triangles and one extra entry.
    EXPECT_EQ(o.ulNumPolyLookup, 13u);
    EXPECT_GE(o.ulNumSubMeshes, 1u);
    EXPECT_TRUE(o.pRegions.empty());
    ASSERT_NE(m_pGameData, nullptr);
    EXPECT_GT(m_pGameData->m_pSurfaces.size(), 0u);
    // The floor of the room is found below its middle.
    UINT32* pIds = nullptr;
    // The box is centred on 1000 in x and z, and reaches from -100 to 100 in y so that it
    // straddles the floor at height 0.
    const UINT32 ulFound =
        o.GetObjectsInBox(&pIds, {900, -100, 900}, {1100, 100, 1100}, OCT_OBJECT_GD_POLYGON, -1);
    EXPECT_GT(ulFound, 0u);
    // Every wall polygon is in a leaf the grid reaches.
    UINT32 ulListed = 0;
    // From index 1 on, the array holds lists one after another, each a count followed by that many
    // entries. A count of 2 at index 1 puts the next count at index 4. A polygon that spans
    // several leaves is listed in each, so the sum may exceed twelve.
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
    // Two entries are the unused slot 0 and the region around the room, so the region to examine
    // is number 1.
    ASSERT_EQ(o.pRegions.size(), 2u) << "the empty region is removed";
    EXPECT_EQ(o.pRegions[1].ulSubMesh, 1u);
    // The region file gives this region as -1 to 5, so a point at 1000 lies inside only if the
    // bounds were converted to game units.
    EXPECT_TRUE(RegionContainsPoint(o.pRegions[1], {1000, 1000, 1000}));
    EXPECT_FALSE(o.pusRegionList.empty());
    const std::vector<UINT8> log = m_dir.ReadFile("Levels/Box.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Regioned Manually"), std::string::npos);
}
} // namespace

namespace
{
TEST_F(CompiledLevelLoadTest, SwitchesCarryTheirDoorNumberAndTriggerBoxesPush)
{
    m_dir.WriteFile("Levels/Box.lvl", compilertest::TriggerRoomLevel().Bytes());

    Octree& o = CompileAndLoad();
    ASSERT_FALSE(o.Failed());
    const std::vector<UINT8> pvl = m_dir.ReadFile("Levels/Box.pvl");
    EXPECT_EQ(SwitchField(pvl, "DOORSWITCH"), NumberField("1"));
    EXPECT_EQ(SwitchField(pvl, "LEVERSWITCH"), NumberField("2"));
    EXPECT_EQ(SwitchField(pvl, "LOSTSWITCH"), NumberField("-1"));

    ASSERT_NE(m_pGameData, nullptr);
    GameData& gd = *m_pGameData;
    // The door the first switch works still opens and closes by its number.
    ASSERT_GE(gd.m_pInterfaces.size(), 2u);
    EXPECT_TRUE(gd.SetInterfaceState(1, 1));
    // The box made environment 1, pushing up: gravity plus 3 g along +y.
    ASSERT_EQ(gd.m_iNumEnvirons, 2);
    ASSERT_NE(gd.m_ppEnvirons[1], nullptr);
    EXPECT_FLOAT_EQ(gd.m_ppEnvirons[1]->vGravity.x, 0.0f);
    // The push of 3 g works against 1 g of gravity, which leaves 2 g upwards.
    EXPECT_FLOAT_EQ(gd.m_ppEnvirons[1]->vGravity.y, gflGravitySetting * 2.0f);
    // Its twelve boundary triangles are collision surfaces of environment 1,
    // in game units.
    INT32 iBoundary = 0;
    // Both the flag and the tag must match, so surfaces of other kinds or of another environment
    // are not counted. A box has six sides of two triangles each, hence the twelve expected below.
    for (const GDSurface& s : gd.m_pSurfaces)
        if ((s.ulFlags & GDS_ENVIRON) != 0 && s.iTag == 1)
        {
            ++iBoundary;
            for (INT32 c : s.aiVertices)
            {
                const Vector3& v = gd.m_pVertices[static_cast<size_t>(c)];
                EXPECT_TRUE(v.x >= 500.0f && v.x <= 1000.0f && v.y >= 0.0f && v.y <= 500.0f);
            }
        }
    EXPECT_EQ(iBoundary, 12);
}

TEST_F(CompiledLevelLoadTest, ATriggerBoxWithoutAPushingTriangleStopsTheBuild)
{
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = compilertest::BoxRoomMesh();
    level.textures = fixtures::ByteWriter();
    level.textures.U16(2);
    fixtures::WriteTexture(level.textures, 3, "");
    fixtures::WriteTexture(level.textures, 3, "wall.tga");
    level.triggers = fixtures::ByteWriter();
    level.triggers.U32(1);
    // The box has twelve triangles, numbered 0 to 11, so 12 is the first number that names none of
    // them. The build has to stop there, as the push would have no direction.
    compilertest::WriteBoxTrigger(level.triggers, 3.0f, fixtures::BoxCorners({1, 0, 1}, {2, 1, 2}),
                                  12);
    m_dir.WriteFile("Levels/Box.lvl", level.Bytes());
    gfAllLevelsRun = true;
    try
    {
        OctBuildLevel(nullptr, OCT_PATH);
        ADD_FAILURE() << "the build went on";
    }
    catch (const compilertest::BuildFatal& e)
    {
        EXPECT_NE(std::string(e.what()).find("direction triangle 12"), std::string::npos)
            << e.what();
    }
    gfAllLevelsRun = false;
}
} // namespace
