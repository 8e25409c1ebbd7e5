// Loading a level's octree file: every section of a file the fixture writer
// makes, the grid and descent lookups, and files that are damaged in the
// ways a file can be (truncated, a count or offset beyond the file, a bad
// terminator, a node tree that loops): the load fails, never reads out of
// bounds, never loops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "OctFileWriter.h"
#include "WorldTestSupport.h"
#include "platform/LittleEndian.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
using namespace worldtest;

// The octree is opened by this backslash path, while Load writes the bytes to "Levels/Town.oct";
// both have to go on naming the same file.
constexpr const char* OCT_PATH = "Levels\\Town.oct";

// Each test builds or damages an OctFile, passes it to Load and examines the octree it gets back.
// The fixture keeps the collision world handed out by the load, so the octree, a local of the test
// body, is destroyed before it.
class OctreeLoadTest : public ::testing::Test
{
  protected:
    OctreeLoadTest()
    {
        // The marker keeps the load away from the file ages and the compiler.
        m_dir.Write("CD.ROM", std::vector<UINT8>{});
    }
    // This body runs before the members are destroyed, so the global no longer points at the
    // collision world by the time m_pGameData frees it.
    ~OctreeLoadTest() override { gpGameData = nullptr; }

    // Writes the bytes as the level file, loads it, and checks the game data pointer the
    // constructor hands back for both outcomes. A second call in one test overwrites the file and
    // frees the game data of the load before it.
    std::unique_ptr<Octree> Load(const std::vector<UINT8>& bytes)
    {
        m_dir.Write("Levels/Town.oct", bytes);
        // A value that is neither null nor a real object: if the constructor left the pointer
        // alone, the check below would see it. Null would not do, because a failed load has to
        // return exactly that.
        GameData* pGameData = reinterpret_cast<GameData*>(1);
        auto pOctree = std::make_unique<Octree>(OCT_PATH, &pGameData);
        // A loaded octree hands out its (here empty) collision world.
        EXPECT_NE(pGameData, reinterpret_cast<GameData*>(1));
        if (pOctree->Failed())
        {
            EXPECT_EQ(pGameData, nullptr);
        }
        // The fixture takes ownership here. After a failed load the pointer is null, and the reset
        // only frees what the previous load left.
        m_pGameData.reset(pGameData);
        return pOctree;
    }
    std::unique_ptr<Octree> Load(const OctFile& file) { return Load(file.Bytes()); }

    GameDirectory m_dir;
    // Calls are also counted by name; the test without game data polygons uses that to show the
    // collision section was not read.
    fixtures::ExpectNotBuilt m_notBuilt{OctreeLoadNotBuilt()};
    std::unique_ptr<GameData> m_pGameData;
};

TEST_F(OctreeLoadTest, TheSmallGridLoadsEverySection)
{
    const OctFile file = SmallGridOctFile();
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_EQ(gpOctree, pOctree.get());
    EXPECT_EQ(pOctree->fCellSize, SMALL_GRID_CELL);
    EXPECT_EQ(pOctree->usDepth, 2);
    // For four cells per axis the grid index is x * 16 + y * 4 + z, so cell (0, 1, 1) is entry 5.
    EXPECT_EQ(pOctree->ulStrideX, 16u);
    EXPECT_EQ(pOctree->ulStrideY, 4u);
    EXPECT_EQ(pOctree->usAutoRegionDim, 2);
    EXPECT_EQ(pOctree->ulAutoRegionMask, 1u);
    EXPECT_EQ(pOctree->fFrustumMargin, 1500.0f);
    EXPECT_EQ(pOctree->usSplit, OCT_SPLIT_RUNTIME_ROOT);
    EXPECT_EQ(pOctree->pulPolyLookup, file.polyLookup);
    EXPECT_EQ(pOctree->pusRegionList, file.regionList);
    ASSERT_EQ(pOctree->pRegions.size(), 3u);
    EXPECT_EQ(pOctree->pRegions[2].ulSubMesh, 2u);
    EXPECT_TRUE(RegionContainsPoint(pOctree->pRegions[2], {150.0f, 50.0f, 150.0f}));
    EXPECT_EQ(pOctree->pSeenObjects->NumBits(), 8000u);
    EXPECT_EQ(std::string(pOctree->pszLevelName.data()), "Levels\\Town");
    Vector3 low, high;
    pOctree->GetLevelBounds(&low, &high);
    EXPECT_EQ(high.y, 250.0f);
    EXPECT_FALSE(pOctree->fLinksLoaded) << "the level has no .rlk file";
    // Destroyed by hand instead of at the end of the scope, so that the next line can see the
    // global cleared.
    pOctree.reset();
    EXPECT_EQ(gpOctree, nullptr);
}

// The stored leaf grid and the walk down the node tree are two ways to the same answer. Both are
// compared with SmallGridLeaf for the 64 cells, so a difference shows which of the two is wrong.
TEST_F(OctreeLoadTest, GridAndDescentFindTheSameLeaves)
{
    std::unique_ptr<Octree> pOctree = Load(SmallGridOctFile());
    ASSERT_FALSE(pOctree->Failed());
    ASSERT_FALSE(pOctree->pulLeafGrid.empty());
    const OctTreeView view = pOctree->TreeView();
    for (INT32 x = 0; x < 4; ++x)
        for (INT32 y = 0; y < 4; ++y)
            for (INT32 z = 0; z < 4; ++z)
            {
                EXPECT_EQ(pOctree->LeafAtCell(x, y, z), SmallGridLeaf(x, y, z));
                EXPECT_EQ(OctNodeLeafByDescent(view, {x, y, z}), SmallGridLeaf(x, y, z));
            }
    // Cells outside the grid give 0, which means no leaf. Without a range check x = 4 would index
    // 4 * 16 = 64, one past the last cell, and y = -1 would index -4.
    EXPECT_EQ(pOctree->LeafAtCell(4, 0, 0), 0u);
    EXPECT_EQ(pOctree->LeafAtCell(0, -1, 0), 0u);
    // The auto region of cell (1, 0, 1) at one level: octant 5 of the root.
    EXPECT_EQ(OctNodeAtAutoRegion(view, pOctree->ulAutoRegionMask, {1, 0, 1}), 7u);
    // The sub-mesh number sits in the upper bits of a node's first word; the eight children follow
    // from word 1.
    EXPECT_EQ(view.pulNodes[7 * OCT_NODE_WORDS] >> OCT_NODE_SUBMESH_SHIFT, 6u);
}

// A file without collision polygons whose tree of the given depth has one
// path of nodes down to one cell, its leaf 1.
OctFile DescentPathFile(UINT32 ulGridX, UINT32 ulGridY, UINT32 ulGridZ, UINT16 usDepth,
                        const OctCell& cell)
{
    OctFile file;
    // Only the fields that shape the grid and the tree are replaced; the rest of the header stays
    // that of a file known to load.
    file.header = SmallGridOctFile().header;
    file.header.ulGridX = ulGridX;
    file.header.ulGridY = ulGridY;
    file.header.ulGridZ = ulGridZ;
    SizeTreeToGrid(file.header);
    // Set after SizeTreeToGrid, so the depth the caller gave is the one that stands.
    file.header.usDepth = usDepth;
    file.header.ulSeenObjects = 0;
    // The path takes nodes 1 to usDepth, with the root at 1. Node 0 and the last node stay zero,
    // as do the children off the path, so a descent to another cell ends without a leaf.
    file.nodes.assign(size_t(usDepth + 2) * OCT_NODE_WORDS, 0);
    UINT32 ulNode = 1;
    for (INT32 iBit = usDepth - 1; iBit >= 0; --iBit)
    {
        // One bit of each coordinate per level, highest first, with x weighing 4, y 2 and z 1. For
        // cell (63, 0, 5) and depth 6 the octants are 4, 4, 4, 5, 4, 5.
        const UINT32 ulOctant =
            4 * ((cell.x >> iBit) & 1) + 2 * ((cell.y >> iBit) & 1) + ((cell.z >> iBit) & 1);
        // At the lowest level the entry is a leaf number instead of a node number, so this 1 is
        // leaf 1 and not the root again.
        const UINT32 ulChild = iBit == 0 ? 1 : ulNode + 1;
        file.nodes[ulNode * OCT_NODE_WORDS + 1 + ulOctant] = ulChild;
        ulNode = ulChild;
    }
    // Leaf 0 stands for no leaf, so the single real leaf needs room for two.
    file.leaves.assign(2 * OCT_LEAF_WORDS, 0);
    // Has to follow the filling of the sections, because it brings the header's counts in line
    // with them.
    file.CountSections();
    return file;
}

TEST_F(OctreeLoadTest, ALargeGridHasNoLeafGridAndDescends)
{
    // 64 x 64 x 64 cells reach the limit: the cells are found by descent.
    OctFile file = DescentPathFile(64, 64, 64, 6, {63, 0, 5});
    EXPECT_EQ(OctGridCells(file.header), 262144u);
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_TRUE(pOctree->pulLeafGrid.empty());
    EXPECT_EQ(pOctree->LeafAtCell(63, 0, 5), 1u);
    // Differs from the stored cell only in the lowest bit of z, so the descent shares the whole
    // path and parts at the last octant, 4 instead of 5.
    EXPECT_EQ(pOctree->LeafAtCell(63, 0, 4), 0u);
}

TEST_F(OctreeLoadTest, ExactlyTheLimitOfCellsHasNoLeafGrid)
{
    // 250 * 10 * 100 is exactly 250000 cells, and the leaf grid is already left out at that
    // number. Depth 8 tells 256 cells apart per axis, enough for the 250 on x.
    OctFile file = DescentPathFile(250, 10, 100, 8, {2, 3, 1});
    EXPECT_EQ(OctGridCells(file.header), 250000u);
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_TRUE(pOctree->pulLeafGrid.empty());
    EXPECT_EQ(pOctree->LeafAtCell(2, 3, 1), 1u);
    EXPECT_EQ(pOctree->LeafAtCell(2, 3, 2), 0u);
}

TEST_F(OctreeLoadTest, AGridTheTreeCannotHoldIsRefused)
{
    struct Case
    {
        const char* name;
        UINT32 aulGrid[3];
        float flCellSize;
        float flTreeSize;
    };
    const float INF = std::numeric_limits<float>::infinity();
    // The trailing underscore keeps the name apart from the NAN macro of the math header.
    const float NAN_ = std::numeric_limits<float>::quiet_NaN();
    // In the last case 100 cells of size 4 fill the tree size of 400 exactly, so the extent is in
    // order and only the million cells against the depth of 2 cause the refusal.
    const Case cases[] = {
        {"100000 cells per axis", {100000, 100000, 100000}, SMALL_GRID_CELL, 400},
        {"one axis too long", {4, 6, 4}, SMALL_GRID_CELL, 400},
        {"zero x", {0, 4, 4}, SMALL_GRID_CELL, 400},
        {"zero z", {4, 4, 0}, SMALL_GRID_CELL, 400},
        {"zero cell size", {4, 4, 4}, 0, 400},
        {"negative cell size", {4, 4, 4}, -100, 400},
        {"infinite cell size", {4, 4, 4}, INF, 400},
        {"cell size not a number", {4, 4, 4}, NAN_, 400},
        {"tree size not a number", {4, 4, 4}, SMALL_GRID_CELL, NAN_},
        // No leaf grid is stored for so many cells, and a descent of depth
        // 2 tells only four cells apart per axis.
        {"more cells than the descent reaches", {100, 100, 100}, 4, 400},
    };
    for (const Case& c : cases)
    {
        OctFile file = SmallGridOctFile();
        file.header.ulGridX = c.aulGrid[0];
        file.header.ulGridY = c.aulGrid[1];
        file.header.ulGridZ = c.aulGrid[2];
        file.header.fCellSize = c.flCellSize;
        file.header.fTreeSize = c.flTreeSize;
        EXPECT_TRUE(Load(file)->Failed()) << c.name;
    }
    // The compiler's grid may reach past the cube.
    OctFile file = SmallGridOctFile();
    // Four cells against a cube of three and a half: the grid overhangs by half a cell and still
    // loads, whereas six cells on one axis of the unchanged cube were refused above.
    file.header.fTreeSize = 3.5f * SMALL_GRID_CELL;
    EXPECT_FALSE(Load(file)->Failed());
}

TEST_F(OctreeLoadTest, HeaderSettingsOutsideTheirRangeAreRefusedByName)
{
    const float INF = std::numeric_limits<float>::infinity();
    const float NAN_ = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // A pointer to member lets a table row name the header field to overwrite, so one loop
        // serves the four settings.
        float OctFileHeader::*pField;
        float flValue;
        // The spacing has to be positive only when there are path nodes: 0 is refused with one
        // node and loads with none. The finite check applies without nodes too, as the rows with
        // NaN and 0 nodes show.
        UINT32 ulPathNodes;
        const char* zRefusal; // null: the file loads
    };
    const char* const AUTO = "the auto-region size is not a finite number";
    const char* const SPACING = "the path-node spacing is not a finite number";
    const char* const ROOM = "the head room is not a finite number";
    const char* const MARGIN = "the frustum margin is not a finite number";
    const char* const NOT_POSITIVE = "the path-node spacing is not positive";
    const Case cases[] = {
        {&OctFileHeader::fAutoRegionSize, NAN_, 0, AUTO},
        {&OctFileHeader::fAutoRegionSize, INF, 0, AUTO},
        {&OctFileHeader::fAutoRegionSize, -INF, 0, AUTO},
        {&OctFileHeader::fAutoRegionSize, 0, 0, nullptr}, // no auto regions
        {&OctFileHeader::fAutoRegionSize, -100, 0, nullptr},
        {&OctFileHeader::fNodeSpacing, NAN_, 0, SPACING},
        {&OctFileHeader::fNodeSpacing, INF, 1, SPACING},
        {&OctFileHeader::fNodeSpacing, -INF, 0, SPACING},
        {&OctFileHeader::fNodeSpacing, 0, 1, NOT_POSITIVE},
        {&OctFileHeader::fNodeSpacing, -250, 1, NOT_POSITIVE},
        {&OctFileHeader::fNodeSpacing, 0, 0, nullptr}, // no path nodes to place
        {&OctFileHeader::fHeadRoom, NAN_, 0, ROOM},
        {&OctFileHeader::fHeadRoom, INF, 0, ROOM},
        {&OctFileHeader::fHeadRoom, -INF, 0, ROOM},
        {&OctFileHeader::fHeadRoom, 0, 0, nullptr},
        {&OctFileHeader::fFrustumMargin, NAN_, 0, MARGIN},
        {&OctFileHeader::fFrustumMargin, INF, 0, MARGIN},
        {&OctFileHeader::fFrustumMargin, -INF, 0, MARGIN},
        {&OctFileHeader::fFrustumMargin, -10, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.zRefusal ? c.zRefusal : "loads") << " " << c.flValue);
        OctFile file = SmallGridOctFile();
        file.header.*c.pField = c.flValue;
        file.header.ulNumPathNodes = c.ulPathNodes;
        // Made anew for each case and before the load, so that a message from an earlier row
        // cannot satisfy this one.
        fixtures::CapturedDebugOutput output;
        std::unique_ptr<Octree> pOctree = Load(file);
        EXPECT_EQ(pOctree->Failed(), c.zRefusal != nullptr);
        if (c.zRefusal != nullptr)
        {
            // The level name is part of the expected text, so it has to be set even when the load
            // fails. A line reads like "ReadOctFile: Levels\Town: the head room is not a finite
            // number."
            EXPECT_TRUE(output.Contains(std::string("ReadOctFile: ") +
                                        pOctree->pszLevelName.data() + ": " + c.zRefusal + "."));
        }
    }
}

TEST_F(OctreeLoadTest, ACornerOfTheHeaderThatIsNotFiniteIsRefused)
{
    struct Corner
    {
        const char* name;
        Vector3 OctFileHeader::*pCorner;
    };
    const Corner corners[] = {{"tree origin", &OctFileHeader::vOrigin},
                              {"tree maximum", &OctFileHeader::vTreeMax},
                              {"bounds minimum", &OctFileHeader::vBoundsMin},
                              {"bounds maximum", &OctFileHeader::vBoundsMax},
                              {"graphic minimum", &OctFileHeader::vGraphicMin},
                              {"graphic maximum", &OctFileHeader::vGraphicMax}};
    // Six corners with three bad values each make 18 loads. Only y is spoiled, so one bad
    // component has to be enough for the refusal.
    for (const Corner& corner : corners)
        for (float flBad : {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
        {
            SCOPED_TRACE(testing::Message() << corner.name << " " << flBad);
            OctFile file = SmallGridOctFile();
            (file.header.*corner.pCorner).y = flBad;
            fixtures::CapturedDebugOutput output;
            EXPECT_TRUE(Load(file)->Failed());
            EXPECT_TRUE(output.Contains(std::string("ReadOctFile: the ") + corner.name +
                                        " is not a finite position."));
        }
}

// Extends the small grid with two sub-meshes and the tables that depend on them. The values are
// chosen to be told apart after loading, and the damage cases change single fields of this same
// file.
OctFile WithMeshTables()
{
    OctFile file = SmallGridOctFile();
    // Six words for each of the two sub-meshes. The load test looks for words 4 and 11, and the
    // face count case overwrites word 7.
    file.subMeshes = {0, 0, 0, 0, 0x08, 0, 2, 40, 0, 1, 0, 9998};
    file.header.ulNumMeshes = 2;
    file.header.ulNumNormalMeshes = 1;
    file.header.ulNumNormalAndSubtractive = 2;
    // Two bits with only bit 1 set, so a reader that mixes up the bit order or the position is
    // noticed.
    file.alphaBits = StoredBits(2, {1});
    file.header.ulNumParticles = 3;
    file.particleLookup = {0, 2, 2};
    file.particleLinks = {1, 0, 2, 0};
    file.header.ulNumProps = 2;
    file.propLookup = {0, 0, 2};
    file.propLinks = {1, 0};
    file.propSunBits = StoredBits(2, {1});
    file.CountSections();
    return file;
}

TEST_F(OctreeLoadTest, SubMeshAlphaLookupAndSunSectionsLoad)
{
    std::unique_ptr<Octree> pOctree = Load(WithMeshTables());
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_EQ(pOctree->ulNumSubMeshes, 2u);
    ASSERT_EQ(pOctree->pSubMeshes.size(), 12u);
    EXPECT_EQ(pOctree->pSubMeshes[4], 0x08u);
    EXPECT_EQ(pOctree->pSubMeshes[11], 9998u);
    ASSERT_NE(pOctree->m_pAlphaBits, nullptr);
    EXPECT_TRUE(pOctree->m_pAlphaBits->Test(1));
    EXPECT_FALSE(pOctree->m_pAlphaBits->Test(0));
    EXPECT_EQ(pOctree->m_pusMeshParticleLookup, (std::vector<UINT16>{0, 2, 2}));
    EXPECT_EQ(pOctree->m_pusMeshParticles, (std::vector<UINT16>{1, 0, 2, 0}));
    EXPECT_EQ(pOctree->m_pusMeshProps, (std::vector<UINT16>{1, 0}));
    EXPECT_EQ(pOctree->pVisibleMeshes->NumBits(), 3u);
    // Props take their sunlight bits in groups.
    giPropSunIndex = 0;
    // An index of -1 starts a group: the indexes that follow count from the value giPropSunIndex
    // holds at that moment. From 0, prop 1 reads bit 1 and leaves the index at 1.
    pOctree->PropReceivesSun(-1);
    EXPECT_FALSE(pOctree->PropReceivesSun(0));
    EXPECT_TRUE(pOctree->PropReceivesSun(1));
    EXPECT_EQ(giPropSunIndex, 1);
}

TEST_F(OctreeLoadTest, PropsAndParticlesAreAddedUpToTheLevelsCounts)
{
    std::unique_ptr<Octree> pOctree = Load(WithMeshTables());
    ASSERT_FALSE(pOctree->Failed());
    // Made-up addresses with no object behind them; they serve only to tell the two entries apart.
    Prop* const pFirst = reinterpret_cast<Prop*>(0x10);
    Prop* const pSecond = reinterpret_cast<Prop*>(0x20);
    pOctree->AddLoadedProp(pFirst);
    pOctree->AddLoadedProp(pSecond);
    EXPECT_EQ(pOctree->m_usNumPropsLoaded, 2);
    EXPECT_EQ(pOctree->m_ppProps[1], pSecond);
    // The slot after the last prop exists and is null, although the level's count is two.
    EXPECT_EQ(pOctree->m_ppProps[2], nullptr);
    AssertionsRecorded assertions;
    // The third prop is one more than the header's two: it raises the assertion and leaves the
    // count as it was.
    pOctree->AddLoadedProp(pFirst);
    EXPECT_EQ(pOctree->m_usNumPropsLoaded, 2);
    EXPECT_EQ(assertions.messages, (std::vector<std::string>{"Too many props loaded for Octree"}));
    for (int i = 0; i < 3; ++i)
        pOctree->AddLoadedParticle(nullptr);
    EXPECT_EQ(pOctree->m_usNumParticlesLoaded, 3);
}

TEST_F(OctreeLoadTest, TheCompilersSunBitsAreKeptOnlyWithABitCount)
{
    Octree octree(nullptr, nullptr);
    auto pBits = std::make_unique<BitArray>(4);
    // An array without bits is what the setter drops; the second array, with bit 2 set, is kept.
    pBits->Resize(0);
    octree.SetPropSunBits(std::move(pBits));
    EXPECT_EQ(octree.m_pPropSunBits, nullptr);
    pBits = std::make_unique<BitArray>(4);
    pBits->TestAndSet(2);
    octree.SetPropSunBits(std::move(pBits));
    ASSERT_NE(octree.m_pPropSunBits, nullptr);
    // With the group starting at 7, prop 0 asks for bit 7 and not bit 0. Starting again from 0,
    // prop 2 finds the bit that was set.
    giPropSunIndex = 7;
    octree.PropReceivesSun(-1);
    EXPECT_FALSE(octree.PropReceivesSun(0)); // bit 7
    giPropSunIndex = 0;
    octree.PropReceivesSun(-1);
    EXPECT_TRUE(octree.PropReceivesSun(2));
}

TEST_F(OctreeLoadTest, WithoutSubMeshesNoMeshTablesAreRead)
{
    OctFile file = WithMeshTables();
    file.subMeshes.clear();
    // The recount puts zero sub-meshes into the header; clearing the vector alone would leave the
    // old count there.
    file.CountSections();
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_EQ(pOctree->m_pAlphaBits, nullptr);
    EXPECT_TRUE(pOctree->m_pusMeshParticleLookup.empty());
    EXPECT_TRUE(pOctree->m_pusMeshPropLookup.empty());
    ASSERT_NE(pOctree->m_pPropSunBits, nullptr); // the sun bits follow anyway
}

TEST_F(OctreeLoadTest, WithoutGameDataPolygonsTheOctreeHasNoGameData)
{
    OctFile file = SmallGridOctFile();
    // Steps one leaf at a time. The slot holds an offset into gdPolys, and 0 means no polygons, so
    // the slots are zeroed before the list itself goes.
    for (UINT32 i = 0; i < file.leaves.size(); i += OCT_LEAF_WORDS)
        file.leaves[i + OCT_LEAF_SLOT_GAME_DATA] = 0;
    file.gdPolys.clear();
    file.CountSections();
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_EQ(m_notBuilt.Calls("GameData.ReadProcessedGameData"), 0u);
    EXPECT_EQ(gpGameData, nullptr);
}

TEST_F(OctreeLoadTest, PathNodeSectionRoundTrips)
{
    // Two nodes stacked in cell (1, 2), one in (3, 0); one door with one
    // frame run that blocks the first cell.
    Pathing built;
    built.m_ulNumPathNodes = 3;
    // Key and value pairs. Two share the key of cell (1, 2), so the map built by the load has to
    // keep both.
    built.m_pulNodeHashArray = {PathNodeKey(1, 2), 5,
                                PathNodeKey(1, 2), 900 | PN_EDGE,
                                PathNodeKey(3, 0), 7 | (2u << PN_CLEARANCE_SHIFT)};
    built.m_ulNumCondPaths = 1;
    // The counts are one higher than the single run and the single node: the second entry in the
    // tables below is zero.
    built.m_ulNumCondFrames = 2;
    built.m_ulNumCondNodes = 2;
    built.m_pCondPaths.resize(1);
    std::snprintf(built.m_pCondPaths[0].name, COND_PATH_NAME_SIZE, "door01");
    built.m_pCondPaths[0].ulFirstLookup = 0;
    built.m_pulCondLookup = {0, 0};
    built.m_pusCondNodeFrames = {3, 0};
    built.m_pulCondNodeKeys = {PathNodeKey(1, 2), 0};
    built.m_pulCondNodeValues = {5 | PN_BLOCKED, 0};

    OctFile file = WithMeshTables();
    file.header.ulNumPathNodes = 3;
    // With path nodes in the file the spacing has to be positive, or the load is refused.
    file.header.fNodeSpacing = 250;
    file.pathNodes = built.PathNodeSectionBytes();
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    ASSERT_NE(pOctree->pPathing, nullptr);
    const Pathing& read = *pOctree->pPathing;
    EXPECT_EQ(read.m_flCellSize, 250);
    // A multiset, because the order in which the map returns entries of equal key is not part of
    // what is tested.
    std::multiset<UINT32> cell;
    for (INT32 i = read.m_pNodeMap.FindFirst(PathNodeKey(1, 2)); i >= 0;
         i = read.m_pNodeMap.FindNext(PathNodeKey(1, 2), i))
        cell.insert(UINT32(read.m_pNodeMap.Entries()[i].value));
    EXPECT_EQ(cell, (std::multiset<UINT32>{5, 900 | PN_EDGE}));
    EXPECT_STREQ(read.m_pCondPaths.at(0).name, "door01");
    EXPECT_EQ(read.m_pusCondNodeFrames, built.m_pusCondNodeFrames);
    EXPECT_EQ(read.m_pulCondNodeValues, built.m_pulCondNodeValues);
    // The loaded nodes live in m_pNodeMap and not in the pair array, so writing the section again
    // lacks the three pairs of two 32-bit words, 24 bytes.
    EXPECT_EQ(read.PathNodeSectionBytes().size(), file.pathNodes.size() - 3 * 8);
    // The prop sun bits after the section are still found.
    ASSERT_NE(pOctree->m_pPropSunBits, nullptr);
    EXPECT_TRUE(pOctree->m_pPropSunBits->Test(1));
}

TEST_F(OctreeLoadTest, FewConditionalEntriesAreNotStored)
{
    Pathing built;
    built.m_ulNumPathNodes = 1;
    built.m_pulNodeHashArray = {PathNodeKey(0, 0), 1};
    built.m_ulNumCondPaths = 1;
    built.m_ulNumCondFrames = 1; // below two: the tables are left out
    built.m_ulNumCondNodes = 5;
    const std::vector<UINT8> bytes = built.PathNodeSectionBytes();
    // One node pair of 8 bytes, then four words of 16 bytes in place of the conditional tables.
    // The first of these is 0 although one path was set.
    ASSERT_EQ(bytes.size(), 8u + 16u);
    EXPECT_EQ(GetLE32(bytes.data() + 8), 0u);

    OctFile file = WithMeshTables();
    file.header.ulNumPathNodes = 1;
    file.header.fNodeSpacing = 250.0f;
    fixtures::ByteWriter section;
    // One node pair, then four words with counts but no tables behind them. The load has to treat
    // the counts as nothing stored and set them to 0.
    section.U32(PathNodeKey(0, 0)).U32(1).U32(4).U32(1).U32(9).U32(0);
    file.pathNodes = section.Data();
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    ASSERT_NE(pOctree->pPathing, nullptr);
    EXPECT_EQ(pOctree->pPathing->m_ulNumCondPaths, 0u);
    EXPECT_EQ(pOctree->pPathing->m_ulNumCondNodes, 0u);
    // The global is the same object the octree holds, which is why destroying the octree has to
    // clear it.
    EXPECT_EQ(gpPathing, pOctree->pPathing);
    pOctree.reset();
    EXPECT_EQ(gpPathing, nullptr);
}

TEST_F(OctreeLoadTest, AnEmptyOctreeForTheCompilerHasItsBuffers)
{
    Octree octree(nullptr, nullptr);
    EXPECT_FALSE(octree.Failed());
    EXPECT_EQ(octree.m_aulGDObjs.size(), OCT_MAX_QUERY_IDS);
    EXPECT_TRUE(octree.fRegistering);
    EXPECT_FALSE(octree.SetLevelName(""));
    // Only the file extension is cut: ".lvl" goes while ".Level" stays, and the ending ".Levelx"
    // is kept as part of the name.
    EXPECT_TRUE(octree.SetLevelName("Levels\\Town.Level.lvl"));
    EXPECT_EQ(std::string(octree.pszLevelName.data()), "Levels\\Town.Level");
    EXPECT_TRUE(octree.SetLevelName("Levels\\Town.Levelx"));
    EXPECT_EQ(std::string(octree.pszLevelName.data()), "Levels\\Town.Levelx");
}

// ---- damaged files -----------------------------------------------------------

TEST_F(OctreeLoadTest, EveryTruncationFailsQuietlyOrThroughItsInvariant)
{
    AssertionsRecorded assertions;
    const std::vector<UINT8> bytes = WithMeshTables().Bytes();
    // A step of 11 keeps the test short and still cuts at every position within a 32-bit word: 0,
    // 11, 22 and 33 leave remainders 0, 3, 2 and 1.
    for (size_t uiLength = 0; uiLength < bytes.size(); uiLength += 11)
    {
        std::unique_ptr<Octree> pOctree =
            Load(std::vector<UINT8>(bytes.begin(), bytes.begin() + uiLength));
        EXPECT_TRUE(pOctree->Failed()) << uiLength;
        // Checked while the failed octree still exists, so it shows that a failed load does not
        // leave itself in the global.
        EXPECT_EQ(gpOctree, nullptr);
    }
    EXPECT_FALSE(assertions.messages.empty());
}

// One kind of damage and how the load has to answer it. The damage works on the OctFile before it
// is turned into bytes, so a plain function pointer, filled by a lambda without captures, is
// enough.
struct DamageCase
{
    const char* zName;
    void (*pDamage)(OctFile&);
    const char* zMessage; // the invariant's message; empty: a quiet failure
};

// The count cases change the header without calling CountSections, so that it disagrees with the
// data. The header terminator is not a field of OctFile; its entry does nothing and the test
// changes the byte instead.
const DamageCase DAMAGE_CASES[] = {
    {"header terminator", [](OctFile&) {}, "ReadOctFile: Header of Oct file longer than expected."},
    {"region terminator", [](OctFile& f) { f.header.ulNumRegionList -= 1; },
     "ReadOctFile: PreRegions longer than expected."},
    {"mesh terminator", [](OctFile& f) { f.header.usMeshPropsLen = 1; },
     "ReadOctFile: Mesh, Prop, and Particle data longer than expected."},
    {"face count", [](OctFile& f) { f.subMeshes[7] = 9999; }, "(i2 < 10000)"},
    {"node count beyond the file", [](OctFile& f) { f.header.ulNumNodes = 0x0FFFFFFF; }, ""},
    {"grid beyond the file", [](OctFile& f) { f.header.ulGridZ = 1000; }, ""},
    {"lookup count beyond the file", [](OctFile& f) { f.header.ulNumPolyLookup = 0x7FFFFFFF; }, ""},
    {"sub-mesh count beyond the file", [](OctFile& f) { f.header.ulNumSubMeshes = 0xFFFFFFFF; },
     ""},
    {"seen-object count beyond the file", [](OctFile& f) { f.header.ulSeenObjects = 0xFFFFFFF0; },
     ""},
    {"prop count", [](OctFile& f) { f.header.ulNumProps = 100000; }, ""},
    {"alpha bits", [](OctFile& f) { f.alphaBits[0] ^= 1; },
     "ReadOctFile: Failure reading Alpha Bits."},
    {"sun bits", [](OctFile& f) { f.propSunBits[0] ^= 1; },
     "ReadOctFile: Failure reading Prop Sun Bits."},
};

TEST_F(OctreeLoadTest, DamagedFilesFailWithTheirMessage)
{
    for (const DamageCase& c : DAMAGE_CASES)
    {
        AssertionsRecorded assertions;
        OctFile file = WithMeshTables();
        c.pDamage(file);
        std::vector<UINT8> bytes = file.Bytes();
        // The terminator follows the header directly, so its first byte is at OCT_HEADER_SIZE.
        if (std::string(c.zName) == "header terminator")
            bytes[OCT_HEADER_SIZE] = 0;
        std::unique_ptr<Octree> pOctree = Load(bytes);
        EXPECT_TRUE(pOctree->Failed()) << c.zName;
        if (c.zMessage[0] == '\0')
        {
            EXPECT_TRUE(assertions.messages.empty()) << c.zName;
            continue;
        }
        const auto Has = [&](const std::vector<std::string>& texts)
        { return std::find(texts.begin(), texts.end(), std::string(c.zMessage)) != texts.end(); };
        // The text may be recorded as a message or as the failed expression; "(i2 < 10000)" is of
        // the second kind.
        EXPECT_TRUE(Has(assertions.messages) || Has(assertions.expressions)) << c.zName;
    }
}

TEST_F(OctreeLoadTest, AWrongFinalTerminatorFailsQuietly)
{
    // The terminator before the collision world's section (104 bytes when
    // empty, then its own terminator).
    std::vector<UINT8> bytes = SmallGridOctFile().Bytes();
    // Counted from the end: 4 bytes of last terminator, 104 of section, and 1 more to reach the
    // last byte of the terminator in front.
    bytes[bytes.size() - 4 - 104 - 1] = 0x7F;
    AssertionsRecorded assertions;
    EXPECT_TRUE(Load(bytes)->Failed());
    EXPECT_TRUE(assertions.messages.empty());
}

TEST_F(OctreeLoadTest, OffsetsBeyondTheirListsAreNeverFollowed)
{
    OctFile file = SmallGridOctFile();
    // An offset far beyond gdPolys. The load still succeeds, so it is the query that has to notice
    // and return no polygons for this leaf.
    file.leaves[SmallGridLeaf(1, 1, 1) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_GAME_DATA] = 0xFFFFFF;
    // The leaf's slot gives the place in gdPolys where its list starts, and the first word there
    // is the count.
    file.gdPolys[file.leaves[SmallGridLeaf(2, 2, 2) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_GAME_DATA]] =
        0x7FFFFFFF;            // a count running off the list
    // Entry 5 is cell (0, 1, 1), since 1 * 4 + 1 = 5; the lookup below has to give 0 for it.
    file.leafGrid[5] = 0xFFFF; // beyond the leaves
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    EXPECT_EQ(pOctree->LeafAtCell(0, 1, 1), 0u);
    UINT32* pIds = nullptr;
    EXPECT_EQ(pOctree->GetObjectsInBox(&pIds, {150, 150, 150}, {150, 150, 150},
                                       OCT_OBJECT_GD_POLYGON, -1),
              0u);
    const UINT32 ulFound = pOctree->GetObjectsInBox(&pIds, {250, 250, 250}, {250, 250, 250},
                                                    OCT_OBJECT_GD_POLYGON, -1);
    // The count is nonsense, so no exact result is expected, only that the query stays within its
    // id buffer.
    EXPECT_LE(ulFound, OCT_MAX_QUERY_IDS);
}

TEST_F(OctreeLoadTest, ANodeTreeThatLoopsEndsItsDescent)
{
    OctFile file = SmallGridOctFile();
    // 64 cells per axis exceed the leaf grid's limit, so LeafAtCell has to walk the looping tree.
    file.header.ulGridX = file.header.ulGridY = file.header.ulGridZ = 64;
    SizeTreeToGrid(file.header);
    file.header.usDepth = 8;
    for (UINT32 o = 0; o < 8; ++o)
        file.nodes[1 * OCT_NODE_WORDS + 1 + o] = 1; // the root is its own child
    std::unique_ptr<Octree> pOctree = Load(file);
    ASSERT_FALSE(pOctree->Failed());
    // After eight levels the entry read is taken as a leaf number. Since the root's children are
    // all 1, the answer is leaf 1 for whatever cell is asked.
    EXPECT_EQ(pOctree->LeafAtCell(5, 6, 7), 1u); // ends after the depth's levels
    // A depth beyond what the cell keys tell apart is refused: its box
    // queries could visit billions of cells of a file of a kilobyte.
    for (UINT16 usDepth : {UINT16(9), UINT16(20), UINT16(0xFFFF)})
    {
        SCOPED_TRACE(usDepth);
        // Only the depth changes from the file that loaded with 8, so 9 tests the first value past
        // the limit.
        file.header.usDepth = usDepth;
        AssertionsRecorded assertions;
        EXPECT_TRUE(Load(file)->Failed());
        EXPECT_TRUE(assertions.messages.empty());
    }
}
} // namespace
