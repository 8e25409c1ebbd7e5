/*
 * Tests the tree that sorts a level's polygons into leaves and regions before the final octree is
 * made. A test writes a region file, builds a TestGeometry and passes it to SortGeometry, which
 * changes the geometry in place; the results are read from the geometry, the tree and the
 * OctPreTree that MakeOctPreTree returns. Particle systems and props are placed after sorting,
 * since they go to regions that sorting settles. Region files use metres and the geometry uses
 * units of 500 to the metre. Entry 0 of the polygon, vertex and region arrays is a placeholder, so
 * real numbers start at 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/LevelFile.h"
#include "compiler/OctPreTree.h"
#include "compiler/PreTreeTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::CubBytes;
using compilertest::CubRegion;
using compilertest::MakePreTree;
using compilertest::RecordingDisplay;
using compilertest::TestGeometry;

// The level path has no extension; the region file next to it has the same name with ".cub".
constexpr const char* LEVEL = "Levels\\Test";
constexpr const char* CUB_FILE = "Levels/Test.cub";

// Region boxes in metres; y from -1 to 1 holds the tiles at 100 units.
const CubRegion NEAR_ORIGIN{{0, -1, 0}, {2, 1, 2}, 11, 12};
// In units this covers x from 2750 to 3500, between NEAR_ORIGIN, which ends at 1000, and FAR_X,
// which begins at 4000. Tiles at x = 100 and x = 4100 miss it, so it can serve as the empty
// region.
const CubRegion MIDDLE{{5.5f, -1, 0}, {7, 1, 2}, 21, 22};
const CubRegion FAR_X{{8, -1, 0}, {10, 1, 2}, 33, 34};

// Setup sits in the constructor and destructor instead of SetUp and TearDown. Both bodies run
// while the members exist, so the log is closed before the directory object goes.
class PreTreeTest : public ::testing::Test
{
  protected:
    PreTreeTest() { SetGameDirectory(m_dir.Path().c_str()); }
    ~PreTreeTest() override
    {
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        SetGameDirectory("");
    }
    void WriteCub(const std::vector<UINT8>& bytes) { m_dir.WriteFile(CUB_FILE, bytes); }
    // Joins the status lines with a bar between them, so that a search cannot match across two
    // lines. Narrowing the characters is enough for the plain ASCII messages of the build.
    std::string Printed() const
    {
        std::string all;
        for (const auto& line : GetBuildStatus().lines)
            all += std::string(line.begin(), line.end()) + "|";
        return all;
    }
    // The tree over 0..7000 (cube -500..7500, leaves of 1000, depth 3).
    std::unique_ptr<OctBuildPreTree> Tree(float flAutoSize = 0.0f, INT32 iMaxLeaves = 20000)
    {
        // A region file has to be written before this call, because the regions are read here;
        // without one the tree starts with none and a warning is printed. The cube is 8000 wide,
        // and three halvings give the leaves of 1000.
        auto pTree = MakePreTree(0.0f, 7000.0f, 1000.0f, iMaxLeaves);
        pTree->ReadRegions(LEVEL);
        pTree->SetAutoRegionSize(flAutoSize);
        return pTree;
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
};

// ---- the region file -------------------------------------------------------------

struct CubCase
{
    const char* zName;
    std::vector<UINT8> bytes;
    RegionFileResult result;
    // Real regions expected, without the placeholder at index 0.
    size_t uiRegions;
};

// Writes the header words as given and then uiRecords records, so that a header can promise more
// records than there are. Record i, counted from 0, carries the values i + 1 and 100 + i.
std::vector<UINT8> Words(std::initializer_list<INT32> words, size_t uiRecords)
{
    fixtures::ByteWriter out;
    for (INT32 w : words)
        out.I32(w);
    for (size_t i = 0; i < uiRecords; ++i)
        compilertest::WriteCubRecord(out, {{0, 0, 0}, {1, 1, 1}, UINT32(i + 1), UINT32(100 + i)});
    return out.Data();
}

// The first form starts with the region count itself; the current form starts with -5 and then the
// count. Another negative number means a different version, while a zero, missing or too large
// count, or too few records, means that there are no regions.
TEST_F(PreTreeTest, RegionFileFormsAreReadOrRefused)
{
    const std::vector<CubCase> cases = {
        {"first form, three regions", Words({3}, 3), RegionFileResult::Read, 3},
        {"current form, three regions", Words({-5, 3}, 3), RegionFileResult::Read, 3},
        {"older version", Words({-4, 3}, 3), RegionFileResult::WrongVersion, 0},
        {"count 0", Words({0}, 0), RegionFileResult::NoRegions, 0},
        {"count above 65535", Words({-5, 65536}, 2), RegionFileResult::NoRegions, 0},
        {"records missing", Words({-5, 3}, 2), RegionFileResult::NoRegions, 0},
        {"no count", Words({-5}, 0), RegionFileResult::NoRegions, 0},
        {"empty file", {}, RegionFileResult::NoRegions, 0},
    };
    for (const CubCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        std::vector<PreRegion> regions;
        EXPECT_EQ(ParseRegionFile(c.bytes.data(), c.bytes.size(), &regions), c.result);
        // The placeholder is there after a refusal too, so the list has one entry even for an
        // empty file.
        ASSERT_EQ(regions.size(), c.uiRegions + 1);
        for (size_t r = 1; r <= c.uiRegions; ++r)
        {
            EXPECT_EQ(regions[r].ulNumber, r);
            EXPECT_EQ(regions[r].ulValue1, r);
            EXPECT_EQ(regions[r].ulValue2, 100 + r - 1);
        }
    }
}

TEST_F(PreTreeTest, RegionCornersAreScaledOrderedAndBoundByInwardPlanes)
{
    // The corners are (1, 2, 3) and (3, 6, 4) in metres. Times 500 this spans x 500 to 1500, y
    // 1000 to 3000 and z 1500 to 2000, with the centre at (1000, 2000, 1750).
    const std::vector<UINT8> bytes = CubBytes({{{1, 2, 3}, {3, 6, 4}, 7, 8}});
    std::vector<PreRegion> regions;
    ASSERT_EQ(ParseRegionFile(bytes.data(), bytes.size(), &regions), RegionFileResult::Read);
    const PreRegion& r = regions[1];
    EXPECT_FLOAT_EQ(r.vCentre.x, 1000.0f);
    EXPECT_FLOAT_EQ(r.vCentre.y, 2000.0f);
    EXPECT_FLOAT_EQ(r.vCentre.z, 1750.0f);
    // Corner k: y from bit 2, z from bit 1, x from bit 0.
    for (INT32 k = 0; k < 8; ++k)
    {
        EXPECT_FLOAT_EQ(r.avCorners[k].x, (k & 1) ? 1500.0f : 500.0f) << k;
        EXPECT_FLOAT_EQ(r.avCorners[k].y, (k & 4) ? 3000.0f : 1000.0f) << k;
        EXPECT_FLOAT_EQ(r.avCorners[k].z, (k & 2) ? 2000.0f : 1500.0f) << k;
    }
    EXPECT_TRUE(r.Contains(r.vCentre));
    // One unit inside the three low sides. The three points after it each lie one unit outside a
    // single side, so a plane facing the wrong way would show up.
    EXPECT_TRUE(r.Contains({501.0f, 1001.0f, 1501.0f}));
    EXPECT_FALSE(r.Contains({499.0f, 2000.0f, 1750.0f}));
    EXPECT_FALSE(r.Contains({1000.0f, 3001.0f, 1750.0f}));
    EXPECT_FALSE(r.Contains({1000.0f, 2000.0f, 2001.0f}));

    // The stored record carries both values, the count and the number.
    UINT8 stored[OCT_REGION_RECORD_SIZE];
    // A copy gets a polygon count of 5, so that the count can be told from the region's other
    // values, 7 and 8, in the stored bytes.
    PreRegion counted = r;
    counted.ulPolyCount = 5;
    WriteOctRegion(stored, counted.Stored());
    EXPECT_EQ(GetLE32(stored + 0), 0u);
    EXPECT_EQ(GetLE16(stored + 4), 1u);
    EXPECT_EQ(GetLE32(stored + 12), 1u);
    EXPECT_EQ(GetLE32(stored + 16), 7u);
    EXPECT_EQ(GetLE32(stored + 20), 5u);
    EXPECT_EQ(GetLE32(stored + 24), 8u);
    EXPECT_FLOAT_EQ(GetLEFloat(stored + 28), 1000.0f);
}

TEST_F(PreTreeTest, MissingRegionFileWarnsAndGoesOn)
{
    auto pTree = MakePreTree(0.0f, 7000.0f);
    // A missing file returns 0, whereas a file that was read returns its number of regions plus
    // one.
    EXPECT_EQ(pTree->ReadRegions(LEVEL), 0);
    EXPECT_NE(Printed().find("WARNING: Could not find and\\or open region file."),
              std::string::npos);
}

TEST_F(PreTreeTest, RegionFileOfAnotherVersionEndsTheBuild)
{
    // Only the leading -4 is at fault here. Unlike a missing file, a wrong version is fatal.
    WriteCub(Words({-4, 1}, 1));
    auto pTree = MakePreTree(0.0f, 7000.0f);
    try
    {
        pTree->ReadRegions(LEVEL);
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "Wrong version for .cub file--get new plug-in!\n");
    }
}

TEST_F(PreTreeTest, ReadRegionsCountsTheRegionsPlusOne)
{
    WriteCub(CubBytes({NEAR_ORIGIN, FAR_X}));
    auto pTree = MakePreTree(0.0f, 7000.0f);
    // Two regions and the placeholder make 3, while RegionsRead leaves the placeholder out.
    EXPECT_EQ(pTree->ReadRegions(LEVEL), 3);
    EXPECT_EQ(pTree->RegionsRead(), 2u);
}

// ---- region assignment ------------------------------------------------------------

TEST_F(PreTreeTest, EmptyRegionIsRemovedAndTheLaterOnesMoveDown)
{
    // The file numbers the regions 1, 2 and 3. No polygon lies in MIDDLE, so it is dropped and
    // FAR_X becomes number 2, recognised by its first value, 33.
    WriteCub(CubBytes({NEAR_ORIGIN, MIDDLE, FAR_X}));
    TestGeometry g;
    g.Tiles({100, 100, 100}, 3);
    g.Tiles({4100, 100, 100}, 4);
    auto pTree = Tree();
    ASSERT_TRUE(pTree->SortGeometry(g.geom));

    ASSERT_EQ(pTree->RegionsRead(), 2u);
    EXPECT_EQ(pTree->Regions()[2].ulValue1, 33u);
    EXPECT_EQ(pTree->Regions()[2].ulNumber, 2u);
    EXPECT_EQ(pTree->Regions()[1].ulPolyCount, 3u);
    EXPECT_EQ(pTree->Regions()[2].ulPolyCount, 4u);
    for (UINT32 p = 1; p <= 3; ++p)
        EXPECT_EQ(g.geom.pPolys[p].usRegion, 1u);
    for (UINT32 p = 4; p <= 7; ++p)
        EXPECT_EQ(g.geom.pPolys[p].usRegion, 2u);
    // Each polygon found a region from the file, so no automatic one was needed.
    EXPECT_EQ(pTree->AutoRegionCount(), 0u);
    EXPECT_EQ(pTree->SubMeshCount(), 2u);

    // The leaves' region lists lose the removed region and use the new numbers.
    std::unique_ptr<OctPreTree> pOct = pTree->MakeOctPreTree();
    // Collects the numbers used in the lists of all leaves. A leftover 3 would be the old number
    // of FAR_X and point past the end of pRegions.
    std::set<UINT16> listed(pOct->pusRegionList.begin(), pOct->pusRegionList.end());
    EXPECT_EQ(listed, (std::set<UINT16>{0, 1, 2}));
    ASSERT_EQ(pOct->pRegions.size(), 3u);
    EXPECT_EQ(pOct->pRegions[2].ulSubMesh, 2u);
    EXPECT_EQ(pOct->usNumRegions, 3u);
}

// One vote between two overlapping regions. In both cases the winner is the second region of the
// file, so simply taking the first region that fits would fail.
struct VoteCase
{
    const char* zName;
    bool fFarRegionFirst; // file order: the region beyond x = 1000 first
    INT32 iNearNeighbours;
    INT32 iFarNeighbours;
    bool fFarWins;
};

TEST_F(PreTreeTest, AmbiguousPolygonTakesTheRegionMostNeighboursHave)
{
    // Two overlapping regions; the polygon's centre lies in both.
    const CubRegion nearRegion{{0, -1, 0}, {2.2f, 1, 2}, 1, 0};
    const CubRegion farRegion{{1.8f, -1, 0}, {4, 1, 2}, 2, 0};
    const std::vector<VoteCase> cases = {
        {"far neighbours outvote the first region", false, 1, 3, true},
        {"near neighbours outvote the first region", true, 3, 1, false},
    };
    for (const VoteCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        WriteCub(c.fFarRegionFirst ? CubBytes({farRegion, nearRegion})
                                   : CubBytes({nearRegion, farRegion}));
        TestGeometry g;
        // The regions overlap from x = 900 to 1100, and the target's centre is at (850 + 1000 +
        // 1150) / 3 = 1000, inside both.
        const INT32 v1 = g.Vertex({850, 100, 500});
        const INT32 v2 = g.Vertex({1000, 100, 600});
        const INT32 v3 = g.Vertex({1150, 100, 500});
        const UINT32 ulTarget = g.Triangle(v1, v2, v3);
        // Each of these shares only v1 with the target. The first has its centre at (850 + 300 +
        // 300) / 3 = 483, in the near region alone.
        for (INT32 i = 0; i < c.iNearNeighbours; ++i)
            g.Triangle(v1, g.Vertex({300.0f + 100 * i, 100, 400}),
                       g.Vertex({300.0f + 100 * i, 100, 300}));
        // Each of these shares only v3. The first has its centre at (1150 + 1300 + 1300) / 3 =
        // 1250, past the overlap and so in the far region alone.
        for (INT32 i = 0; i < c.iFarNeighbours; ++i)
            g.Triangle(v3, g.Vertex({1300.0f + 100 * i, 100, 400}),
                       g.Vertex({1300.0f + 100 * i, 100, 300}));
        auto pTree = Tree();
        ASSERT_TRUE(pTree->SortGeometry(g.geom));
        // Region numbers follow the file order, so the case decides which of the two is 1.
        const UINT16 usFar = c.fFarRegionFirst ? 1 : 2;
        const UINT16 usNear = c.fFarRegionFirst ? 2 : 1;
        EXPECT_EQ(g.geom.pPolys[ulTarget].usRegion, c.fFarWins ? usFar : usNear);
        // The mark of an undecided polygon has to be gone once the vote is over.
        EXPECT_EQ(g.geom.pPolys[ulTarget].ulAxisFlags & BUILD_POLY_AMBIGUOUS_REGION, 0u);
        // The shared vertex belongs to no single region.
        EXPECT_NE(g.geom.pVerts[2].ulFlags & BUILD_VERTEX_SHARED, 0u);
        EXPECT_EQ(g.geom.pVerts[2].iRegion, 0);
        // The winner's own polygons plus the target, for example 3 + 1 = 4.
        const UINT32 ulWinnerCount = (c.fFarWins ? c.iFarNeighbours : c.iNearNeighbours) + 1;
        EXPECT_EQ(pTree->Regions()[c.fFarWins ? usFar : usNear].ulPolyCount, ulWinnerCount);
    }
}

TEST_F(PreTreeTest, AmbiguousPatchIsSettledThroughItsAmbiguousNeighbours)
{
    // A strip of polygons all across both regions: the vote walks through the
    // strip to the polygons beyond it, without recursion.
    const CubRegion nearRegion{{0, -1, 0}, {2.2f, 1, 4}, 1, 0};
    const CubRegion farRegion{{1.8f, -1, 0}, {4, 1, 4}, 2, 0};
    WriteCub(CubBytes({nearRegion, farRegion}));
    TestGeometry g;
    std::vector<INT32> left, mid, right;
    // The six strip triangles have their centre at x = 1000, inside the overlap. The triangles
    // between them, centred at (1000 + 1000 + 1150) / 3 = 1050, are undecided as well and join
    // each strip triangle to the next.
    for (INT32 i = 0; i < 6; ++i)
    {
        const float z = 100.0f + 250.0f * static_cast<float>(i);
        left.push_back(g.Vertex({850, 100, z}));
        mid.push_back(g.Vertex({1000, 100, z + 100}));
        right.push_back(g.Vertex({1150, 100, z}));
    }
    std::vector<UINT32> strip;
    for (INT32 i = 0; i < 6; ++i)
    {
        strip.push_back(g.Triangle(left[i], mid[i], right[i]));
        if (i > 0)
            g.Triangle(mid[i - 1], mid[i], right[i]);
    }
    // One polygon keeps the near region alive, away from the strip.
    g.Tile({200, 100, 1800});
    // Only the last strip polygon touches the far region's own polygons.
    for (INT32 i = 0; i < 3; ++i)
        g.Triangle(right[5], g.Vertex({1500.0f + 100 * i, 100, 1500}),
                   g.Vertex({1500.0f + 100 * i, 100, 1400}));
    auto pTree = Tree();
    ASSERT_TRUE(pTree->SortGeometry(g.geom));
    // The first strip triangle touches no decided polygon, so its region can only come along the
    // strip. The far region is still number 2 because the near one kept a polygon and was not
    // removed.
    for (UINT32 p : strip)
        EXPECT_EQ(g.geom.pPolys[p].usRegion, 2u) << p;
}

TEST_F(PreTreeTest, LeafAcceptsFiftyRegionsAndRefusesTheFiftyFirst)
{
    for (const size_t uiRegions : {size_t(50), size_t(51)})
    {
        SCOPED_TRACE(uiRegions);
        // All the boxes are the same and reach from 0 to 100 units, within the first leaf, which
        // spans -500 to 500.
        WriteCub(CubBytes(std::vector<CubRegion>(uiRegions, {{0, 0, 0}, {0.2f, 0.2f, 0.2f}})));
        TestGeometry g;
        g.Tile({300, 300, 300});
        auto pTree = Tree();
        if (uiRegions == 50)
        {
            ASSERT_TRUE(pTree->SortGeometry(g.geom));
            // The tile at 300 lies outside the boxes but in the same leaf. The limit therefore
            // counts the regions that touch a leaf, not those that own polygons in it.
            EXPECT_EQ(pTree->LongestRegionList(), 50u);
            continue;
        }
        try
        {
            pTree->SortGeometry(g.geom);
            FAIL();
        }
        catch (const BuildFatal& e)
        {
            EXPECT_STREQ(e.what(), "Too many regions in FindLeafRegions.\n");
        }
    }
}

TEST_F(PreTreeTest, SortGeometryDropsDegenerateAndUnusedAndRenumbers)
{
    TestGeometry g;
    g.Vertex({5000, 5000, 5000}); // used by nothing
    const INT32 a = g.Vertex({100, 100, 100});
    const INT32 b = g.Vertex({100, 100, 200});
    const INT32 c = g.Vertex({200, 100, 100});
    // Both triangles have the same corners. Only the first is marked degenerate below, so the one
    // that survives is the former polygon 2.
    g.Triangle(a, b, c);
    g.Triangle(a, b, c);
    g.geom.pPolys[1].ubDegenerate = 1;
    auto pTree = Tree();
    ASSERT_TRUE(pTree->SortGeometry(g.geom));
    // Counts include the placeholder: one polygon and three vertices remain.
    ASSERT_EQ(g.geom.ulPolyCount, 2u);
    ASSERT_EQ(g.geom.iVertexCount, 4);
    EXPECT_EQ(g.geom.pPolys[1].ulNumber, 1u);
    // Vertex a was number 2 and becomes 1 once the unused vertex before it is gone. The corners of
    // the polygon have to follow, and the position check confirms that number 1 is now a.
    EXPECT_EQ(g.geom.pPolys[1].aiCorner[0], 1);
    EXPECT_FLOAT_EQ(g.geom.pVerts[1].vPosition.x, 100.0f);
}

TEST_F(PreTreeTest, PolygonOutsideTheTreeEndsTheBuild)
{
    TestGeometry g;
    // The cube ends at 7500, so x = 90000 has no leaf. The build has to stop with the polygon's
    // number instead of leaving it out.
    g.Tile({90000, 100, 100});
    auto pTree = Tree();
    try
    {
        pTree->SortGeometry(g.geom);
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "SortGeometry: Polygon 1 cannot be inserted into tree");
    }
}

// ---- automatic regions -----------------------------------------------------------

struct MergeCase
{
    // Tile counts for two neighbouring region cubes and the number of automatic regions that
    // should remain. The cases sit on both sides of the limit between 24 and 25 polygons and
    // include a neighbour that is already full at 100.
    const char* zName;
    INT32 iFirst;  // tiles in the cube at the origin
    INT32 iSecond; // tiles in the cube beside it on x
    UINT32 ulRegions;
};

TEST_F(PreTreeTest, AutomaticRegionsCoverEveryPolygonAndSmallOnesMerge)
{
    const std::vector<MergeCase> cases = {
        {"small region joins its neighbour", 30, 5, 1},
        {"two large regions stay apart", 30, 30, 2},
        {"a neighbour of 100 polygons takes no more", 100, 5, 2},
        {"24 polygons are small", 30, 24, 1},
        {"25 polygons are not", 30, 25, 2},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        TestGeometry g;
        // No region file is written, so all regions are automatic. Cubes of 4000 starting at -500
        // put x = 0 into the first cube, up to 3500, and x = 4000 into the second.
        g.Tiles({0, 100, 0}, c.iFirst);
        g.Tiles({4000, 100, 0}, c.iSecond);
        auto pTree = Tree(4000.0f);
        ASSERT_TRUE(pTree->SortGeometry(g.geom));
        EXPECT_EQ(pTree->RegionDepth(), 1u);
        EXPECT_FLOAT_EQ(pTree->RegionCubeSize(), 4000.0f);
        EXPECT_EQ(pTree->SubMeshCount(), c.ulRegions);
        EXPECT_EQ(pTree->AutoRegionCount(), c.ulRegions);
        for (size_t p = 1; p < g.geom.pPolys.size(); ++p)
        {
            // The condition reads as (one region or p <= iFirst) ? 1 : 2. The tiles of the first
            // cube were added first and so have the lower numbers.
            const UINT16 usExpected =
                c.ulRegions == 1 || p <= static_cast<size_t>(c.iFirst) ? 1 : 2;
            ASSERT_EQ(g.geom.pPolys[p].usRegion, usExpected) << p;
        }
        // Depth 1, then cell x = 1, y = 0, z = 0: the cube that holds the second group.
        const PreTreeNode* pSecond = pTree->CubeNode(1, 1, 0, 0);
        ASSERT_NE(pSecond, nullptr);
        EXPECT_EQ(pSecond->usRegion, c.ulRegions == 1 ? 1u : 2u);
        std::unique_ptr<OctPreTree> pOct = pTree->MakeOctPreTree();
        // A merge changes the region of a cube but does not remove the cube, so both entries
        // remain, under region 1 if the regions were joined.
        EXPECT_EQ(pOct->autoRegionCubes.size(), 2u);
        EXPECT_EQ(pOct->autoRegionCubes.count(1), c.ulRegions == 1 ? 2u : 1u);
        EXPECT_EQ(pOct->usRegionIdCount, c.ulRegions + 1);
        // pRegions holds regions from the file only. Automatic ones appear in the id count and the
        // cube map, and usNumRegions still counts the placeholder.
        EXPECT_TRUE(pOct->pRegions.empty());
        EXPECT_EQ(pOct->usNumRegions, 1u);
        // Cube keys: the mask of depth 1, then x, y, z.
        const auto range = pOct->autoRegionCubes.equal_range(c.ulRegions == 1 ? 1 : 2);
        std::set<UINT32> keys;
        for (auto it = range.first; it != range.second; ++it)
            keys.insert(it->second);
        // The key has one byte for each part: 01 for the mask, 01 for x, 00 for y and 00 for z,
        // which is the second cube.
        EXPECT_TRUE(keys.count(0x01010000u)) << std::hex << *keys.begin();
    }
}

TEST_F(PreTreeTest, RegionDepthFollowsTheAutoRegionSize)
{
    struct DepthCase
    {
        float flSize;
        UINT16 usDepth;
        float flCube;
    };
    // Each depth halves the 8000 cube: 4000 stops at depth 1, and 20000 is larger than the whole
    // cube and stays at depth 0. Size 0 gives depth 2 here, one above the leaves.
    for (const DepthCase& c : {DepthCase{0.0f, 2, 2000.0f}, DepthCase{4000.0f, 1, 4000.0f},
                               DepthCase{20000.0f, 0, 8000.0f}})
    {
        SCOPED_TRACE(c.flSize);
        TestGeometry g;
        g.Tiles({100, 100, 100}, 3);
        auto pTree = Tree(c.flSize);
        ASSERT_TRUE(pTree->SortGeometry(g.geom));
        EXPECT_EQ(pTree->RegionDepth(), c.usDepth);
        EXPECT_FLOAT_EQ(pTree->RegionCubeSize(), c.flCube);
    }
}

TEST_F(PreTreeTest, RegionRadiusIsCappedAtTheHandOver)
{
    TestGeometry g;
    // The centre lies in the cube at the origin; a corner reaches far beyond.
    g.Triangle(g.Vertex({0, 100, 0}), g.Vertex({0, 100, 300}), g.Vertex({7000, 100, 0}));
    auto pTree = Tree(4000.0f);
    ASSERT_TRUE(pTree->SortGeometry(g.geom));
    // The tree itself keeps the full radius; only the value handed over is limited.
    EXPECT_GT(pTree->RegionRadius(), 5000.0f);
    EXPECT_EQ(pTree->MakeOctPreTree()->fFrustumMargin, 4000.0f);

    // A radius below the limit has to pass through unchanged, which shows that the margin is not
    // simply set to 4000.
    TestGeometry small;
    small.Tile({1000, 1000, 1000});
    auto pSmall = Tree(4000.0f);
    ASSERT_TRUE(pSmall->SortGeometry(small.geom));
    const float flRadius = pSmall->RegionRadius();
    EXPECT_GT(flRadius, 0.0f);
    EXPECT_EQ(pSmall->MakeOctPreTree()->fFrustumMargin, flRadius);
}

// ---- the hand-over -----------------------------------------------------------------

TEST_F(PreTreeTest, HandOverNumbersNodesAndLeavesSoEveryCellFindsItsPolygons)
{
    // With leaves of 1000 the groups at x = 100 and x = 1100 lie in different leaves, three in all
    // with the last group, which is too many for a limit of 2. At 2000 the first two groups share
    // the leaf from -500 to 1500, and two leaves remain. A limit of 0 can't be met, so the tree
    // shrinks to its root.
    struct CollapseCase
    {
        INT32 iMaxLeaves;
        UINT16 usDepth;
        float flLeaf;
    };
    for (const CollapseCase& c : {CollapseCase{20000, 3, 1000.0f}, CollapseCase{2, 2, 2000.0f},
                                  CollapseCase{0, 0, 8000.0f}})
    {
        SCOPED_TRACE(c.iMaxLeaves);
        WriteCub(CubBytes({NEAR_ORIGIN}));
        TestGeometry g;
        g.Tiles({100, 100, 100}, 3);
        g.Tiles({1100, 100, 100}, 2);
        g.Tiles({4100, 2100, 100}, 2);
        auto pTree = Tree(0.0f, c.iMaxLeaves);
        ASSERT_TRUE(pTree->SortGeometry(g.geom));
        std::unique_ptr<OctPreTree> pOct = pTree->MakeOctPreTree();
        EXPECT_EQ(pOct->usDepth, c.usDepth);
        EXPECT_FLOAT_EQ(pOct->fCellSize, c.flLeaf);
        // This size stays that of the original leaves, with a small margin, even when fCellSize
        // has grown through the collapse.
        EXPECT_FLOAT_EQ(pOct->flLeafTestSize, 1000.0f * 1.0001f);
        EXPECT_EQ(pOct->pNodes.size(), size_t(pOct->ulNumNodes) * OCT_NODE_WORDS);
        EXPECT_EQ(pOct->pLeaves.size(), size_t(pOct->ulNumLeaves) * OCT_LEAF_WORDS);
        EXPECT_EQ(pOct->ulNumLeafPolys, pOct->pulLeafPolys.size());
        // Position 0 is kept free, so that a start of 0 in a leaf can mean that it has no polygon
        // list.
        EXPECT_EQ(pOct->pulLeafPolys[0], 0u);

        const OctTreeView grid = pOct->TreeView();
        // The same tree without its grid, so the two ways of finding a leaf can be compared for
        // the same cell.
        OctTreeView descent = grid;
        descent.pulLeafGrid = nullptr;
        ASSERT_NE(grid.pulLeafGrid, nullptr);
        for (size_t p = 1; p < g.geom.pPolys.size(); ++p)
        {
            const Vector3& at = g.geom.pPolys[p].vCentre;
            // Offsets from the tree's origin, divided by the cell size. Points inside the tree
            // give no negative values, so the cast rounds down: x = 4100 with the origin at -500
            // and cells of 1000 gives 4.
            const OctCell cell{static_cast<INT32>((at.x - pOct->vOrigin.x) / pOct->fCellSize),
                               static_cast<INT32>((at.y - pOct->vOrigin.y) / pOct->fCellSize),
                               static_cast<INT32>((at.z - pOct->vOrigin.z) / pOct->fCellSize)};
            const UINT32 ulLeaf = OctNodeLeafAtCell(grid, cell);
            // Leaf 0 means that nothing was found.
            ASSERT_NE(ulLeaf, 0u) << p;
            EXPECT_EQ(OctNodeLeafByDescent(descent, cell), ulLeaf) << p;
            const UINT32 ulStart = pOct->pLeaves[ulLeaf * OCT_LEAF_WORDS + OCT_LEAF_SLOT_POLYGONS];
            ASSERT_NE(ulStart, 0u);
            // The entry at ulStart is the number of polygons, and the polygon numbers follow it.
            const UINT32* pList = &pOct->pulLeafPolys[ulStart + 1];
            EXPECT_NE(std::find(pList, pList + pOct->pulLeafPolys[ulStart], p),
                      pList + pOct->pulLeafPolys[ulStart])
                << p;
        }
    }
}

// ---- particle systems and props ------------------------------------------------------

std::vector<UINT8> ParticleImage(const std::string& name, float x, float y, float z,
                                 UINT32 ulBoundsMode = 0, std::array<float, 3> size = {0, 0, 0})
{
    // Zero-filled, so the name ends in a zero and unset fields read as 0. The name has to stay
    // shorter than 64 bytes to keep that zero before x at offset 65.
    std::vector<UINT8> image(535, 0);
    image[0] = 1;
    std::memcpy(&image[1], name.c_str(), name.size());
    PutLEFloat(&image[65], x);
    PutLEFloat(&image[69], y);
    PutLEFloat(&image[73], z);
    PutLE32(&image[141], ulBoundsMode);
    for (INT32 a = 0; a < 3; ++a)
        PutLEFloat(&image[161 + 4 * a], size[a]);
    return image;
}

TEST_F(PreTreeTest, ParticleSystemsGoToTheirRegionsAndCloudsAreSkipped)
{
    WriteCub(CubBytes({NEAR_ORIGIN}));
    TestGeometry g;
    g.Tiles({100, 100, 100}, 3);
    auto pTree = Tree();
    ASSERT_TRUE(pTree->SortGeometry(g.geom));
    LevelRecord level;
    // Systems are numbered from 1 in this order. The first two begin with "cloud" in mixed case
    // and have to be skipped although they lie in the region. Sparks stands at x = 12, outside the
    // region's 0 to 2, and gets in only through its size of 22.
    for (const auto& image :
         {ParticleImage("Cloud puff", 0.5f, 0.2f, 0.5f), ParticleImage("cLOUDy", 0.5f, 0.2f, 0.5f),
          ParticleImage("Smoke", 0.5f, 0.2f, 0.5f), ParticleImage("Fire", 12.0f, 12.0f, 12.0f),
          ParticleImage("Sparks", 12.0f, 0.2f, 0.5f, 1, {22.0f, 1.0f, 0.8f}),
          ParticleImage("Mist", 12.0f, 0.2f, 0.5f, 2, {40.0f, 1.0f, 1.0f})})
    {
        LevelParticleSystem system;
        system.image = image;
        level.particleSystems.push_back(system);
    }
    pTree->PlaceParticleSystems(level);
    // Fire is unplaced; Sparks reaches the region with its box; Mist's
    // sphere has no radius.
    EXPECT_EQ(pTree->ParticleList(), (std::vector<UINT16>{4, 6, 0, 3, 5, 0}));
    // The list holds one run for each region, closed by a 0: 4 and 6 for region 0, which takes the
    // unplaced systems, then 3 and 5 for region 1. The second run therefore starts at 3.
    ASSERT_EQ(pTree->ParticleStarts().size(), 2u);
    EXPECT_EQ(pTree->ParticleStarts()[1], 3u);
    EXPECT_EQ(pTree->ParticleCount(), 6u);
}

LevelProp PropWithBox(std::array<float, 3> lo, std::array<float, 3> hi)
{
    LevelProp prop;
    fixtures::ByteWriter box;
    // One box is six floats, the low corner and then the high one, in metres.
    box.F32(lo[0]).F32(lo[1]).F32(lo[2]).F32(hi[0]).F32(hi[1]).F32(hi[2]);
    prop.animObject.boundBoxes = box.Data();
    prop.animObject.ubBoundBoxCount = 1;
    return prop;
}

TEST_F(PreTreeTest, PropsArePlacedByTheirBoxesAcrossPropsAndBitmaps)
{
    WriteCub(CubBytes({NEAR_ORIGIN, FAR_X}));
    TestGeometry g;
    g.Tiles({100, 100, 100}, 3);
    g.Tiles({4100, 100, 100}, 3);
    g.Tiles({2100, 100, 2100}, 3); // an automatic region, number 3
    auto pTree = Tree();
    ASSERT_TRUE(pTree->SortGeometry(g.geom));
    ASSERT_EQ(pTree->SubMeshCount(), 3u);
    LevelRecord level;
    level.props.push_back(PropWithBox({0.5f, 0, 0.5f}, {1, 0.5f, 1}));       // region 1
    level.props.push_back(LevelProp());                                      // no box
    level.props.push_back(PropWithBox({4.4f, 0, 4.4f}, {4.6f, 0.5f, 4.6f})); // its cube's
    // Numbering goes on from the props, so this bitmap is number 4. Its box runs from 750 to 4250
    // units and so reaches both file regions.
    level.bitmaps.push_back(PropWithBox({1.5f, 0, 0.5f}, {8.5f, 0.5f, 1}));  // regions 1, 2
    pTree->PlaceProps(level);
    // Runs closed by 0, as for the particle systems: prop 2 without a box in region 0, props 1 and
    // 4 in region 1, 4 again in region 2, and 3 in the automatic region 3. The starts 0, 2, 5 and
    // 7 follow from the run lengths.
    EXPECT_EQ(pTree->PropList(), (std::vector<UINT16>{2, 0, 1, 4, 0, 4, 0, 3, 0}));
    EXPECT_EQ(pTree->PropStarts(), (std::vector<UINT16>{0, 2, 5, 7}));
    EXPECT_EQ(pTree->PropCount(), 4u);
}

TEST_F(PreTreeTest, PropListOverFiveThousandEntriesIsRefused)
{
    for (const size_t uiProps : {size_t(4999), size_t(5000)})
    {
        SCOPED_TRACE(uiProps);
        TestGeometry g;
        g.Tiles({100, 100, 100}, 3);
        auto pTree = Tree();
        ASSERT_TRUE(pTree->SortGeometry(g.geom));
        LevelRecord level;
        // Props made this way have no box and all go to region 0. With 4999 of them and the
        // closing 0 the list has exactly 5000 entries; one more prop would make it 5001.
        level.props.resize(uiProps);
        if (uiProps == 4999)
        {
            pTree->PlaceProps(level);
            EXPECT_EQ(pTree->PropList().size(), 5000u);
            continue;
        }
        EXPECT_THROW(pTree->PlaceProps(level), BuildFatal);
    }
}
} // namespace
