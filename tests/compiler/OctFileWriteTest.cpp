// The octree file writer, read back through the world's own octree reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/LevelFile.h"
#include "compiler/OctPreTree.h"
#include "compiler/PreTreeTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FuzzCorpus.h"
#include "fixtures/NotBuiltFixtures.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/OctFileLayout.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::CubBytes;
using compilertest::CubRegion;
using compilertest::MakePreTree;
using compilertest::RecordingDisplay;
using compilertest::TestGeometry;

// The code under test gets backslash paths while the fixture writes the same files with forward
// slashes, so both spellings have to reach one file in the temporary directory.
constexpr const char* LEVEL = "Levels\\Test";
constexpr const char* OCT_PATH = "Levels\\Test.oct";
// The corners are in the region file's own, coarser unit: once loaded, the box up to 2 in x and z
// contains the point (500, 0, 500).
const CubRegion NEAR_ORIGIN{{0, -1, 0}, {2, 1, 2}, 11, 12};

// Failed assertions are counted and return, as in a game that goes on.
class AssertionsCounted
{
  public:
    AssertionsCounted() : m_previous(srAssertGetFunc())
    {
        s_iCount = 0;
        // The hook is a plain function pointer, so the lambda can capture nothing and the count
        // has to be static. A new object sets it back to zero, and its destructor puts the earlier
        // hook back.
        srAssertSetFunc([](const char*, const char*, int, const char*) { ++s_iCount; });
    }
    ~AssertionsCounted() { srAssertSetFunc(m_previous); }
    AssertionsCounted(const AssertionsCounted&) = delete;
    AssertionsCounted& operator=(const AssertionsCounted&) = delete;
    static inline INT32 s_iCount = 0;

  private:
    srAssertFunc m_previous;
};

// What the test puts into the tree beyond the pre-tree's hand-over.
struct Extras
{
    bool fRegions = true;
    bool fPathing = true;
    bool fProps = true;
    bool fParticles = true;
    // Becomes the last word of the last sub-mesh entry, its face count.
    UINT32 ulLargestFaces = 5;
    float flTreeSize = 7000.0f;
};

class OctFileWriteTest : public ::testing::Test
{
  protected:
    OctFileWriteTest()
    {
        // The directory has to be set before the read, because the game data path is relative to
        // it.
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.WriteFile("Levels/Test.kgd", fixtures::KgdBytes());
        m_pGameData = ReadGameData("Levels/Test.kgd", true);
        EXPECT_TRUE(m_pGameData && m_pGameData->CompileGameData());
    }
    ~OctFileWriteTest() override
    {
        // The loaded tree goes before the game data that came with it. The globals are then
        // cleared so that the next test finds no pointer to a destroyed object. All this runs
        // before the members, and with them the temporary directory, are destroyed.
        m_pLoaded.reset();
        m_pLoadedGameData.reset();
        gpGameData = nullptr;
        gpOctree = nullptr;
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        SetGameDirectory("");
    }

    // Builds, completes and writes the tree; returns the file's bytes.
    std::vector<UINT8> Write(const Extras& e)
    {
        // A region file from an earlier call is not removed here, so a caller that writes twice
        // and wants none must delete it first.
        if (e.fRegions)
            m_dir.WriteFile("Levels/Test.cub", CubBytes({NEAR_ORIGIN}));
        // Starts from fresh geometry, so that a second call does not add its tiles to those of the
        // first.
        m_geometry = TestGeometry();
        // Three and four tiles make seven polygons. Entry 0 is not a real polygon, which is why
        // the count is 8 and the loops over polygons start at 1.
        m_geometry.Tiles({100, 100, 100}, 3);
        m_geometry.Tiles({3100, 100, 100}, 4);
        // The default 0..7000 is widened by half a leaf on each side to -500..7500, that is 8
        // leaves of 1000 per axis and depth 3.
        m_pPreTree = MakePreTree(0.0f, e.flTreeSize);
        m_pPreTree->ReadRegions(LEVEL);
        EXPECT_TRUE(m_pPreTree->SortGeometry(m_geometry.geom));
        m_pPreTree->InsertGameDataPolys(*m_pGameData);
        LevelRecord level;
        if (e.fParticles)
        {
            LevelParticleSystem system;
            // The zero fill also ends the name, since only the five letters of "Smoke" are copied.
            system.image.assign(535, 0);
            std::memcpy(&system.image[1], "Smoke", 5);
            PutLEFloat(&system.image[65], 0.5f);
            PutLEFloat(&system.image[73], 0.5f);
            level.particleSystems.push_back(system);
        }
        if (e.fProps)
        {
            // Only the first prop gets a bounding box, but the header is still expected to count
            // both.
            level.props.resize(2);
            fixtures::ByteWriter box;
            box.F32(0.5f).F32(0).F32(0.5f).F32(1).F32(0.5f).F32(1);
            level.props[0].animObject.boundBoxes = box.Data();
        }
        m_pPreTree->PlaceParticleSystems(level);
        m_pPreTree->PlaceProps(level);
        // Everything the pre-tree is to hand over has to be inserted or placed before this call.
        // What follows fills in the results of later build stages by hand.
        m_pTree = m_pPreTree->MakeOctPreTree();
        OctPreTree& t = *m_pTree;
        t.SetVertexBox({100, 100, 100}, {3400, 100, 400});
        // What the sub-mesh stage would make: two meshes of region 1 in one
        // chain and one of region 2.
        t.ulNumSubMeshes = 3;
        // Four words per entry, with entry 0 unused, so three sub-meshes take 16 words. The third
        // word links the chain: entry 1 names 2, and entry 2 ends it with 0. Region 1 accordingly
        // loads with 1 as its first sub-mesh.
        t.pSubMeshes = {0, 0, 0, 0, 0, 0, 2, 3, 0, 1, 0, 2, 0, 2, 0, e.ulLargestFaces};
        t.ulNumMeshes = 2;
        t.ulNumNormalMeshes = 2;
        t.ulNumNormalAndSubtractive = 3;
        t.m_pAlphaBits = std::make_unique<BitArray>(2);
        // Only one of the two bits is set, so that a section with swapped or uniform bits is
        // noticed.
        t.m_pAlphaBits->TestAndSet(1);
        t.pulPolyLookup.assign(m_geometry.geom.ulPolyCount, 0);
        // The upper half word is 0 for the first three polygons and 2 for the other four, and the
        // lower half is the polygon's number. Polygon 2 gives 2, and polygon 5 gives 2 * 65536 + 5
        // = 131077.
        for (UINT32 p = 1; p < m_geometry.geom.ulPolyCount; ++p)
            t.pulPolyLookup[p] = (p <= 3 ? 0u : 2u) << 16 | p;
        // Both tables are filled even when the level has no particles or props. The cases without
        // them thus show that the sections are dropped although there is data in the tree.
        t.m_pusMeshParticleLookup = {0, 2, 0};
        t.m_pusMeshPropLookup = {0, 2, 0};
        if (e.fPathing)
        {
            auto pPathing = new Pathing();
            pPathing->m_ulNumPathNodes = 2;
            // Pairs of a key and a value, so two nodes take four words. The reader test looks both
            // keys up again.
            pPathing->m_pulNodeHashArray = {PathNodeKey(3, 4), 7, PathNodeKey(4, 4), 9};
            t.pPathing = pPathing;
            t.fNodeSpacing = 500.0f;
            t.fHeadRoom = 1000.0f;
            t.ulEdgeNodeCount = 3;
        }
        // Without props there is no bit array at all, and the header's sun flag is then expected
        // to be 0.
        if (t.m_ulNumProps != 0)
        {
            t.m_pPropSunBits = std::make_unique<BitArray>(t.m_ulNumProps);
            t.m_pPropSunBits->TestAndSet(1);
        }
        EXPECT_TRUE(WriteOctFile(&t, m_geometry.geom, *m_pGameData));
        // The writer uses this fixed name in the game directory, not the level's own path. Load
        // copies the bytes to where the reader looks for them.
        return m_dir.ReadFile("NewLevel.oct");
    }

    // The world's reader on the bytes, as the level's octree file.
    Octree& Load(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("CD.ROM", std::vector<UINT8>{});
        m_dir.WriteFile("Levels/Test.oct", bytes);
        GameData* pGameData = nullptr;
        // The constructor passes the game data it read back through the pointer, and the fixture
        // takes ownership of it. The returned reference is good until the next Load, which
        // destroys this tree.
        m_pLoaded = std::make_unique<Octree>(OCT_PATH, &pGameData);
        m_pLoadedGameData.reset(pGameData);
        return *m_pLoaded;
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
    fixtures::ExpectNotBuilt m_notBuilt{std::vector<std::string>{"Pathing.ReadPathNodes"}};
    std::unique_ptr<GameData> m_pGameData;
    TestGeometry m_geometry;
    std::unique_ptr<OctBuildPreTree> m_pPreTree;
    std::unique_ptr<OctPreTree> m_pTree;
    std::unique_ptr<Octree> m_pLoaded;
    std::unique_ptr<GameData> m_pLoadedGameData;
};

// Lets an array that the reader made longer than the builder's be compared by its first n
// elements. If it is shorter, the copy is shorter too and the comparison fails instead of reading
// past the end.
template <typename T> std::vector<T> Prefix(const std::vector<T>& v, size_t n)
{
    return std::vector<T>(v.begin(),
                          v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

TEST_F(OctFileWriteTest, HeaderHoldsTheTreeAndItsCounts)
{
    const std::vector<UINT8> bytes = Write({});
    // Guards the reads below, including the four bytes of the terminator right behind the header.
    ASSERT_GT(bytes.size(), OCT_HEADER_SIZE + 4);
    const OctPreTree& t = *m_pTree;
    const UINT8* h = bytes.data();
    using namespace OctHeader;
    EXPECT_EQ(GetLE16(h + VERSION), 34u);
    EXPECT_EQ(GetLE32(h + OCT_HEADER_SIZE), OCT_SECTION_TERMINATOR);
    EXPECT_FLOAT_EQ(GetLEFloat(h + TREE_SIZE), 8000.0f);
    // The leaf test size, 1000 with its small margin, not the plain leaf width that CELL_SIZE
    // holds.
    EXPECT_FLOAT_EQ(GetLEFloat(h + TREE_SETTING), 1000.0f * 1.0001f);
    EXPECT_FLOAT_EQ(GetLEFloat(h + CELL_SIZE), 1000.0f);
    EXPECT_FLOAT_EQ(GetLEFloat(h + TREE_MIN), -500.0f);
    EXPECT_FLOAT_EQ(GetLEFloat(h + TREE_MAX + 4), 7500.0f);
    EXPECT_FLOAT_EQ(GetLEFloat(h + BOUNDS_MAX), 7500.0f);
    EXPECT_FLOAT_EQ(GetLEFloat(h + GRAPHIC_MAX), 3400.0f);
    // One more than the 8 leaves along an axis.
    EXPECT_EQ(GetLE32(h + GRID), 9u);
    EXPECT_EQ(GetLE16(h + DEPTH), 3u);
    EXPECT_EQ(GetLE16(h + REGION_ID_COUNT), 3u); // the file's region and one automatic
    EXPECT_EQ(GetLE32(h + SUBMESH_COUNT), 3u);
    EXPECT_EQ(GetLE32(h + NODE_COUNT), t.ulNumNodes);
    EXPECT_EQ(GetLE32(h + LEAF_COUNT), t.ulNumLeaves);
    EXPECT_EQ(GetLE32(h + POLY_LOOKUP_COUNT), 8u);
    EXPECT_EQ(GetLE32(h + VERTEX_COUNT), 22u);
    EXPECT_EQ(GetLE32(h + SEEN_OBJECTS), m_pGameData->gpGDPolys.size());
    EXPECT_EQ(GetLE32(h + PATH_NODE_COUNT), 2u);
    EXPECT_EQ(GetLE32(h + LEAF_POLY_COUNT), t.pulLeafPolys.size());
    EXPECT_EQ(GetLE32(h + GD_POLY_COUNT), t.pulGDPolys.size());
    EXPECT_EQ(GetLE32(h + TRIGGER_COUNT), 0u);
    EXPECT_EQ(GetLE32(h + REGION_LIST_COUNT), t.pusRegionList.size());
    // Counts the unused entry 0 along with the one region from the file. Without a region file the
    // count is 1.
    EXPECT_EQ(GetLE16(h + REGION_COUNT), 2u);
    EXPECT_EQ(GetLE16(h + AUTO_REGION_BITS), 2u);
    EXPECT_EQ(GetLE32(h + NORMAL_MESHES), 2u);
    EXPECT_EQ(GetLE32(h + MESH_COUNT), 2u);
    EXPECT_EQ(GetLE32(h + NORMAL_AND_SUBTRACTIVE), 3u);
    EXPECT_FLOAT_EQ(GetLEFloat(h + AUTO_REGION_SIZE), 2000.0f);
    EXPECT_FLOAT_EQ(GetLEFloat(h + NODE_SPACING), 500.0f);
    EXPECT_EQ(GetLE32(h + EDGE_NODES), 3u);
    EXPECT_FLOAT_EQ(GetLEFloat(h + HEAD_ROOM), 1000.0f);
    EXPECT_EQ(h[PROP_SUN_FLAG], 1u);
    EXPECT_FLOAT_EQ(GetLEFloat(h + FRUSTUM_MARGIN), t.fFrustumMargin);
    EXPECT_EQ(GetLE32(h + PROP_COUNT), 2u);
    EXPECT_EQ(GetLE32(h + PARTICLE_COUNT), 1u);
    EXPECT_EQ(GetLE16(h + MESH_PARTICLE_LINKS), t.m_pusMeshParticles.size());
    EXPECT_EQ(GetLE16(h + MESH_PROP_LINKS), t.m_pusMeshProps.size());
    // These bytes and the tail from 201 on must be written as zero and not hold leftovers.
    for (UINT32 at : {142u, 170u, 171u})
        EXPECT_EQ(h[at], 0u) << at;
    for (UINT32 at = 201; at < OCT_HEADER_SIZE; ++at)
        EXPECT_EQ(h[at], 0u) << at;
    EXPECT_TRUE(m_dir.Exists("NewLevel.oct"));
}

TEST_F(OctFileWriteTest, RunTimeReaderLoadsEverySection)
{
    const std::vector<UINT8> bytes = Write({});
    // A compiled file seeds the octree reader's fuzz corpus.
    if (fixtures::WritingFuzzCorpus())
        fixtures::WriteFuzzSeed(std::filesystem::path(KAR8_FUZZ_CORPUS_DIR) / "Octree",
                                "compiled.oct", bytes);
    const OctPreTree& t = *m_pTree;
    Octree& o = Load(bytes);
    ASSERT_FALSE(o.Failed());
    EXPECT_EQ(o.ulNumNodes, t.ulNumNodes);
    EXPECT_EQ(Prefix(o.pNodes, t.pNodes.size()), t.pNodes);
    EXPECT_EQ(Prefix(o.pLeaves, t.pLeaves.size()), t.pLeaves);
    EXPECT_EQ(Prefix(o.pulLeafPolys, t.pulLeafPolys.size()), t.pulLeafPolys);
    EXPECT_EQ(o.pulLeafGrid, t.pulLeafGrid);
    EXPECT_EQ(o.pulPolyLookup, t.pulPolyLookup);
    EXPECT_EQ(o.pusRegionList, t.pusRegionList);
    EXPECT_EQ(o.pulGDPolys, t.pulGDPolys);
    ASSERT_EQ(o.pRegions.size(), 2u);
    EXPECT_EQ(o.pRegions[1].ulSubMesh, 1u);
    EXPECT_TRUE(RegionContainsPoint(o.pRegions[1], {500, 0, 500}));
    EXPECT_EQ(o.pSubMeshes, t.pSubMeshes);
    ASSERT_NE(o.m_pAlphaBits, nullptr);
    EXPECT_TRUE(o.m_pAlphaBits->Test(1));
    EXPECT_FALSE(o.m_pAlphaBits->Test(0));
    EXPECT_EQ(o.m_pusMeshParticleLookup, t.m_pusMeshParticleLookup);
    EXPECT_EQ(o.m_pusMeshParticles, t.m_pusMeshParticles);
    EXPECT_EQ(o.m_pusMeshPropLookup, t.m_pusMeshPropLookup);
    EXPECT_EQ(o.m_pusMeshProps, t.m_pusMeshProps);
    ASSERT_NE(o.pPathing, nullptr);
    EXPECT_EQ(o.pPathing->m_ulNumPathNodes, 2u);
    EXPECT_NE(o.pPathing->m_pNodeMap.Find(PathNodeKey(3, 4)), nullptr);
    EXPECT_NE(o.pPathing->m_pNodeMap.Find(PathNodeKey(4, 4)), nullptr);
    // A key that was never written must not be found, or the two lookups above would prove little.
    EXPECT_EQ(o.pPathing->m_pNodeMap.Find(PathNodeKey(5, 4)), nullptr);
    ASSERT_NE(o.m_pPropSunBits, nullptr);
    EXPECT_TRUE(o.m_pPropSunBits->Test(1));
    ASSERT_NE(m_pLoadedGameData, nullptr);
    EXPECT_EQ(m_pLoadedGameData->m_pSurfaces.size(), m_pGameData->m_pSurfaces.size());
    // Every polygon is found again through its cell.
    for (size_t p = 1; p < m_geometry.geom.pPolys.size(); ++p)
    {
        const Vector3& at = m_geometry.geom.pPolys[p].vCentre;
        OctCell cell;
        ASSERT_NE(o.CellOfPoint(at, &cell), nullptr);
        const UINT32 ulLeaf = o.LeafAtCell(cell.x, cell.y, cell.z);
        ASSERT_NE(ulLeaf, 0u) << p;
        // The leaf's slot is an index into pulLeafPolys, where a count comes first and the polygon
        // numbers follow. With a start of 10 and a count of 3, the numbers are at 11 to 13.
        const UINT32 ulStart = o.pLeaves[ulLeaf * OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS];
        const UINT32* pList = &o.pulLeafPolys[ulStart + 1];
        EXPECT_NE(std::find(pList, pList + o.pulLeafPolys[ulStart], p),
                  pList + o.pulLeafPolys[ulStart]);
    }
}

struct OptionalCase
{
    const char* zName;
    Extras extras;
    // Gets the raw header and the loaded tree of the same file, so a case can check both that the
    // count is zero and that the reader made nothing of the section.
    std::function<void(const UINT8* pHeader, const Octree& o)> check;
};

TEST_F(OctFileWriteTest, OptionalSectionsAreLeftOutWhenEmpty)
{
    using namespace OctHeader;
    const std::vector<OptionalCase> cases = {
        {"pathing off",
         []
         {
             // The lambda is called on the spot: it takes the defaults and turns off one thing, so
             // the other sections stay in the file.
             Extras e;
             e.fPathing = false;
             return e;
         }(),
         [](const UINT8* h, const Octree& o)
         {
             EXPECT_EQ(GetLE32(h + PATH_NODE_COUNT), 0u);
             // Spacing and head room are floats, but comparing their bits as an integer demands
             // exactly 0.0, whose bits are all zero.
             EXPECT_EQ(GetLE32(h + NODE_SPACING), 0u);
             EXPECT_EQ(GetLE32(h + EDGE_NODES), 0u);
             EXPECT_EQ(GetLE32(h + HEAD_ROOM), 0u);
             EXPECT_EQ(o.pPathing, nullptr);
         }},
        {"no props",
         []
         {
             Extras e;
             e.fProps = false;
             return e;
         }(),
         [](const UINT8* h, const Octree& o)
         {
             EXPECT_EQ(h[PROP_SUN_FLAG], 0u);
             EXPECT_EQ(GetLE32(h + PROP_COUNT), 0u);
             EXPECT_TRUE(o.m_pusMeshPropLookup.empty());
             EXPECT_EQ(o.m_pPropSunBits, nullptr);
             // The particle tables must survive the absence of props, which shows that the two
             // sections are left out independently.
             EXPECT_FALSE(o.m_pusMeshParticleLookup.empty());
         }},
        {"no particles",
         []
         {
             Extras e;
             e.fParticles = false;
             return e;
         }(),
         [](const UINT8* h, const Octree& o)
         {
             EXPECT_EQ(GetLE32(h + PARTICLE_COUNT), 0u);
             EXPECT_TRUE(o.m_pusMeshParticleLookup.empty());
             EXPECT_FALSE(o.m_pusMeshPropLookup.empty());
         }},
        {"no region file",
         []
         {
             Extras e;
             e.fRegions = false;
             return e;
         }(),
         [](const UINT8* h, const Octree& o)
         {
             EXPECT_EQ(GetLE16(h + REGION_COUNT), 1u);
             EXPECT_EQ(GetLE32(h + REGION_LIST_COUNT), 0u);
             EXPECT_TRUE(o.pRegions.empty());
             EXPECT_TRUE(o.pusRegionList.empty());
         }},
        {"grid of 250,000 cells or more",
         []
         {
             Extras e;
             // Widened to 65000, the tree has 64 leaves per axis and a grid side of 65. That makes
             // 65 * 65 * 65 = 274,625 cells, over the limit, against 729 for the default tree.
             e.flTreeSize = 64000.0f;
             return e;
         }(),
         [](const UINT8* h, const Octree& o)
         {
             EXPECT_EQ(GetLE32(h + GRID), 65u);
             EXPECT_TRUE(o.pulLeafGrid.empty());
         }},
    };
    for (const OptionalCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Removes what the previous case left, since Write only ever adds the region file.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(m_dir / "Levels/Test.cub");
        const std::vector<UINT8> bytes = Write(c.extras);
        Octree& o = Load(bytes);
        ASSERT_FALSE(o.Failed());
        c.check(bytes.data(), o);
        // The tree still finds every polygon, with or without a grid.
        for (size_t p = 1; p < m_geometry.geom.pPolys.size(); ++p)
        {
            OctCell cell;
            ASSERT_NE(o.CellOfPoint(m_geometry.geom.pPolys[p].vCentre, &cell), nullptr);
            EXPECT_NE(o.LeafAtCell(cell.x, cell.y, cell.z), 0u) << p;
        }
        EXPECT_NE(m_pLoadedGameData, nullptr);
    }
}

TEST_F(OctFileWriteTest, SubMeshOf9999FacesMakesAFileTheReaderRefuses)
{
    // The two values lie on either side of the limit: 9998 must still load.
    for (const UINT32 ulFaces : {9998u, 9999u})
    {
        SCOPED_TRACE(ulFaces);
        Extras e;
        e.ulLargestFaces = ulFaces;
        const std::vector<UINT8> bytes = Write(e);
        // Created after Write, so that only assertions raised while loading count, and anew in
        // each round, so that the count starts at zero.
        AssertionsCounted assertions;
        Octree& o = Load(bytes);
        EXPECT_EQ(o.Failed(), ulFaces == 9999u);
        EXPECT_EQ(AssertionsCounted::s_iCount, ulFaces == 9999u ? 1 : 0);
    }
}

TEST_F(OctFileWriteTest, OlderFileIsRebuiltAndNewerOneEndsTheGame)
{
    m_dir.WriteFile("Levels/Test.lvl", std::vector<UINT8>{1});
    std::vector<UINT8> bytes = Write({});
    // Written after the build and before the octree file, which leaves the octree file as the last
    // one written. Between the checks only the version byte then differs.
    m_dir.WriteFile("Levels/Test.pvl", std::vector<UINT8>{1});
    m_dir.WriteFile("Levels/Test.oct", bytes);
    EXPECT_EQ(CheckOctFileCurrent(OCT_PATH), OCT_FILE_CURRENT);
    // The low byte of the version, which is 34 in a current file. 33 asks for a rebuild, while 35
    // is fatal because the program cannot read a format newer than its own.
    bytes[0] = 33;
    m_dir.WriteFile("Levels/Test.oct", bytes);
    EXPECT_EQ(CheckOctFileCurrent(OCT_PATH), OCT_FILE_BUILD);
    bytes[0] = 35;
    m_dir.WriteFile("Levels/Test.oct", bytes);
    try
    {
        CheckOctFileCurrent(OCT_PATH);
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "EXE OUT OF DATE: Program is older than File version--There is a "
                               "new executable available.");
    }
}

TEST_F(OctFileWriteTest, FileThatCannotBeCreatedEndsTheBuild)
{
    // A directory that already has the output's name makes opening the file for writing fail. The
    // error is raised inside WriteOctFile, so Write never gets as far as reading the file back.
    std::filesystem::create_directories(m_dir / "NewLevel.oct");
    try
    {
        Write({});
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "WriteOctFile: Couldn't create file.\n");
    }
}

struct ReplaceCase
{
    const char* zName;
    bool fOld;
    bool fOldReadOnly;
    bool fNew;
};

TEST_F(OctFileWriteTest, BuiltFileReplacesTheOldOneReadOnlyOrNot)
{
    namespace fs = std::filesystem;
    const std::vector<ReplaceCase> cases = {
        {"read-only old file", true, true, true},
        {"writable old file", true, false, true},
        {"no old file", false, false, true},
        {"nothing was built", true, true, false},
    };
    for (const ReplaceCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        const fs::path old = m_dir / "Levels/Test.oct";
        // The case before may have left a read-only file, which can refuse to be deleted on
        // Windows or to be overwritten below.
        if (fs::exists(old))
            fs::permissions(old, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(old);
        fs::remove(m_dir / "NewLevel.oct");
        if (c.fOld)
            m_dir.WriteFile("Levels/Test.oct", std::vector<UINT8>{1, 1});
        if (c.fOldReadOnly)
            fs::permissions(
                old, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        if (c.fNew)
            m_dir.WriteFile("NewLevel.oct", std::vector<UINT8>{2, 2, 2});
        // The result says whether there was a new file to put in place, not whether an old one
        // existed.
        EXPECT_EQ(ReplaceBuiltFile("NewLevel.oct", OCT_PATH), c.fNew);
        // Has to hold before the file is read below, so a failure ends the test here.
        ASSERT_EQ(fs::exists(old), c.fOld || c.fNew);
        // Old and new contents differ in length as well as in value, so a partly overwritten file
        // would match neither. When nothing was built, the read-only old file must come through
        // unchanged.
        const std::vector<UINT8> expected =
            c.fNew ? std::vector<UINT8>{2, 2, 2} : std::vector<UINT8>{1, 1};
        EXPECT_EQ(m_dir.ReadFile("Levels/Test.oct"), expected);
        // Holds in all four cases: the new file was either moved away or never there.
        EXPECT_FALSE(m_dir.Exists("NewLevel.oct"));
    }
}
} // namespace
