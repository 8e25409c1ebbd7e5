// Region-to-mesh links and sample points of a synthetic octree: a 4000-unit
// root cube of 4 x 4 x 4 auto regions of 1000 units and one pre-generated
// region; their files (.rlk, .pts) read, written and refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "world/Octree.h"

namespace
{
constexpr float AUTO = 1000.0f;
constexpr const char* LEVEL = "Levels\\Keep.oct";

// A box-shaped region whose corner number picks the sides: bit 0 for x, bit 1 for z, bit 2 for y.
// Corner 5 is thus (hi.x, hi.y, lo.z).
OctRegion BoxRegion(const Vector3& lo, const Vector3& hi)
{
    OctRegion region{};
    region.ulSubMesh = 7;
    for (UINT32 k = 0; k < OCT_REGION_CORNERS; ++k)
        region.avCorners[k] = {(k & 1) ? hi.x : lo.x, (k & 4) ? hi.y : lo.y, (k & 2) ? hi.z : lo.z};
    // The planes are derived from the corners as they stand after sorting, so the sort has to come
    // first.
    SortRegionCorners(region.avCorners);
    RegionPlanesFromCorners(region.avCorners, region.aPlanes);
    region.vReference = (lo + hi) * 0.5f;
    return region;
}

// The expected bytes of a link file: the pair count, then all 32-bit keys, then all 16-bit mesh
// numbers. Keys and values are not interleaved, so two pairs take 4 + 8 + 4 = 16 bytes.
std::vector<UINT8> RlkBytes(const std::vector<std::pair<UINT32, UINT16>>& links)
{
    fixtures::ByteWriter out;
    out.U32(UINT32(links.size()));
    for (const auto& link : links)
        out.U32(link.first);
    for (const auto& link : links)
        out.U16(link.second);
    return out.Data();
}

// The expected bytes of a point file: a 32-bit count and three floats per point, so two points
// take 4 + 24 = 28 bytes.
std::vector<UINT8> PtsBytes(const std::vector<Vector3>& points)
{
    fixtures::ByteWriter out;
    out.U32(UINT32(points.size()));
    for (const Vector3& p : points)
        out.F32(p.x).F32(p.y).F32(p.z);
    return out.Data();
}

// Gives each test a fresh octree and a temporary game directory, so files written under Levels are
// seen by the octree's own readers and writers.
class RegionLinksTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        // Writing any file here creates the Levels folder, which tests that save without writing a
        // file first depend on.
        m_dir.WriteFile("Levels/keep.txt", std::string("the level's folder"));
        OctFileHeader h{};
        h.usVersion = OCT_FILE_VERSION;
        h.fTreeSize = 4 * AUTO;
        h.fCellSize = 500.0f;
        h.vOrigin = {0, 0, 0};
        h.vTreeMax = {4000, 4000, 4000};
        h.usDepth = 3;
        // Two bits per axis give the 4 cells along each edge, and the mask 3 that the auto-region
        // keys carry in their top byte.
        h.usAutoRegionBits = 2;
        h.fAutoRegionSize = AUTO;
        h.ulNumSubMeshes = 8;
        h.ulNumMeshes = 8;
        h.usNumRegions = 2;
        m_octree.InitOctree(&h);
        // Slot 0 is a placeholder, as key 0 means no region. Region 1 lies wholly inside auto cell
        // (2, 0, 2), so points in it could match either kind of region.
        m_octree.pRegions = {OctRegion{}, BoxRegion({2100, 0, 2100}, {2900, 900, 2900})};
        m_octree.SetLevelName(LEVEL);
    }
    void TearDown() override
    {
        // The octree outlives TearDown as a member of the fixture, so the marks are cleared while
        // the directory is still set, and the global is reset before the object it may point to
        // goes.
        m_octree.fLinksChanged = m_octree.fPointsChanged = false;
        gpOctree = nullptr;
        SetGameDirectory("");
    }
    // Collects the meshes linked to a key by walking its entries until the table returns a
    // negative index. Sorting makes the result independent of the table's order, and a vector,
    // unlike a set, would reveal a pair stored twice.
    std::vector<UINT16> LinksOf(UINT32 ulKey)
    {
        std::vector<UINT16> out;
        for (INT32 i = m_octree.pRegionLinks->FindFirst(ulKey); i >= 0;
             i = m_octree.pRegionLinks->FindNext(ulKey, i))
            out.push_back(UINT16(m_octree.pRegionLinks->Entries()[i].value));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The key of an auto cell given by its indices; cell (1, 0, 2) has key 0x03010002.
    UINT32 AutoKey(INT32 x, INT32 y, INT32 z) { return m_octree.AutoRegionKeyOf({x, y, z}); }

    fixtures::TempDir m_dir;
    Octree m_octree{nullptr, nullptr};
};

// The first point lies both in region 1 and in auto cell (2, 0, 2), and the pre-generated region
// wins. The second lies in cell (1, 0, 3) and gives 0x03010003.
TEST_F(RegionLinksTest, RegionKeysArePreGeneratedRegionsFirstThenAutoCells)
{
    EXPECT_EQ(m_octree.RegionKeyAtPoint({2500, 500, 2500}), 1u);
    EXPECT_EQ(m_octree.RegionKeyAtPoint({1500, 500, 3500}), (3u << 24) + (1u << 16) + 3u)
        << "the mask of the auto-region bits in the top byte";
    EXPECT_EQ(m_octree.RegionKeyAtPoint({500, 500, 500}), 3u << 24);
}

// The links stored are the marks set in pLinkedMeshes. The second call with key 1 finds both pairs
// present and adds nothing.
TEST_F(RegionLinksTest, StoringLinksTakesEachPairOnce)
{
    m_octree.pLinkedMeshes->TestAndSet(2);
    m_octree.pLinkedMeshes->TestAndSet(5);
    m_octree.StoreRegionLinks(1);
    m_octree.StoreRegionLinks(1);
    m_octree.StoreRegionLinks(0);
    EXPECT_EQ(LinksOf(1), (std::vector<UINT16>{2, 5}));
    EXPECT_TRUE(LinksOf(0).empty()) << "a key of 0 stores nothing";
}

TEST_F(RegionLinksTest, AFileWithAPairTwiceYieldsOneEntryPerPair)
{
    m_dir.WriteFile("Levels/Keep.rlk", RlkBytes({{1, 3}, {1, 3}, {1, 4}, {AutoKey(1, 0, 2), 6}}));
    ASSERT_TRUE(m_octree.ReadRegionLinks(LEVEL));
    EXPECT_TRUE(m_octree.fLinksLoaded);
    EXPECT_EQ(LinksOf(1), (std::vector<UINT16>{3, 4}));
    EXPECT_EQ(LinksOf(AutoKey(1, 0, 2)), (std::vector<UINT16>{6}));
}

// The pairs are inserted in the reverse of the expected order, so the file's order must come from
// the writer. Cell (0, 0, 3) precedes (2, 1, 0) because x is compared before y and z.
TEST_F(RegionLinksTest, LinksAreWrittenRegionsFirstThenAutoCellsXOutermost)
{
    m_octree.pRegionLinks->Insert(AutoKey(0, 0, 3), 9);
    m_octree.pRegionLinks->Insert(AutoKey(2, 1, 0), 8);
    m_octree.pRegionLinks->Insert(1, 5);
    ASSERT_TRUE(m_octree.SaveRegionLinks(LEVEL));
    EXPECT_EQ(m_dir.ReadFile("Levels/Keep.rlk"),
              RlkBytes({{1, 5}, {AutoKey(0, 0, 3), 9}, {AutoKey(2, 1, 0), 8}}));
    EXPECT_FALSE(FileExists("Levels\\Keep.rlk.tmp")) << "written through a temporary file";

    // An octree with no regions still loads every pair and can look them up, but its writing order
    // goes by its own regions and so comes out empty.
    Octree other(nullptr, nullptr);
    OctFileHeader h{};
    h.usVersion = OCT_FILE_VERSION;
    other.InitOctree(&h);
    ASSERT_TRUE(other.ReadRegionLinks(LEVEL));
    EXPECT_EQ(other.RegionLinksInWritingOrder().size(), 0u) << "it has no regions of its own";
    EXPECT_TRUE(other.HasRegionLink(AutoKey(2, 1, 0), 8));
    // The local octree is destroyed at the end of this test, so the global must not be left
    // pointing at it.
    gpOctree = nullptr;
}

// A link stored beforehand shows that a refused file neither adds to the table nor clears it.
TEST_F(RegionLinksTest, DamagedLinkFilesAreRefusedWithoutTouchingTheTable)
{
    m_octree.pRegionLinks->Insert(1, 5);
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
    };
    std::vector<UINT8> cut = RlkBytes({{1, 3}, {2, 4}});
    // The full file has 16 bytes; at 15 the keys are whole but the last value has lost a byte.
    cut.resize(cut.size() - 1);
    // In the last case 0x40000000 keys of 4 bytes come to 2^32, which is 0 in 32-bit arithmetic,
    // so a size check has to be made in a wider type to refuse it.
    const Case cases[] = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"values cut short", cut},
        {"count far beyond the file", fixtures::ByteWriter().U32(0x40000000).U32(1).Data()},
    };
    for (const Case& c : cases)
    {
        m_dir.WriteFile("Levels/Keep.rlk", c.bytes);
        m_octree.fLinksLoaded = false;
        EXPECT_FALSE(m_octree.ReadRegionLinks(LEVEL)) << c.zName;
        EXPECT_FALSE(m_octree.fLinksLoaded) << c.zName;
        EXPECT_EQ(LinksOf(1), (std::vector<UINT16>{5})) << c.zName;
    }
    FileDelete("Levels\\Keep.rlk");
    EXPECT_FALSE(m_octree.ReadRegionLinks(LEVEL)) << "no file";
}

TEST_F(RegionLinksTest, SamplePointsRoundTripAndTheLastFileFoundWins)
{
    m_dir.WriteFile("Levels/Keep.pts", PtsBytes({{1, 2, 3}, {4, 5, 6}}));
    ASSERT_TRUE(m_octree.ReadSamplePoints(LEVEL));
    ASSERT_EQ(m_octree.samplePoints.size(), 2u);
    EXPECT_EQ(m_octree.samplePoints[1].y, 5.0f);
    EXPECT_FALSE(m_octree.fPointsChanged) << "one file: nothing to write back";

    // A second file the search also finds: the points read last are used and
    // go back to the level's own file.
    m_dir.WriteFile("Levels/KeepOld.pts", PtsBytes({{7, 8, 9}}));
    ASSERT_TRUE(m_octree.ReadSamplePoints(LEVEL));
    // Which of the two files is read last depends on the order in which the search finds them, so
    // either set of points is accepted here.
    ASSERT_TRUE(m_octree.samplePoints.size() == 1u || m_octree.samplePoints.size() == 2u);
    EXPECT_TRUE(m_octree.fPointsChanged);
    // Copied before saving, so the file is compared with the points that were in use whichever
    // file they came from.
    const std::vector<Vector3> chosen = m_octree.samplePoints;
    m_octree.SaveChangedLinks();
    EXPECT_EQ(m_dir.ReadFile("Levels/Keep.pts"), PtsBytes(chosen));
    EXPECT_FALSE(m_octree.fPointsChanged);
}

// Unlike a refused link file, a refused point file also drops the points held before: the one set
// here is gone after the failed read.
TEST_F(RegionLinksTest, DamagedOrMissingPointFilesLeaveNoPoints)
{
    EXPECT_FALSE(m_octree.ReadSamplePoints(LEVEL)) << "no file";
    m_octree.samplePoints = {{1, 1, 1}};
    // The count promises 3 points, 36 bytes, but only 8 bytes follow it.
    m_dir.WriteFile("Levels/Keep.pts", fixtures::ByteWriter().U32(3).F32(1).F32(2).Data());
    EXPECT_FALSE(m_octree.ReadSamplePoints(LEVEL));
    EXPECT_TRUE(m_octree.samplePoints.empty());
    m_dir.WriteFile("Levels/Keep.pts", fixtures::ByteWriter().U32(0xFFFFFFFF).Data());
    EXPECT_FALSE(m_octree.ReadSamplePoints(LEVEL)) << "a count the file cannot hold";
    EXPECT_FALSE(m_octree.SaveSamplePoints(LEVEL)) << "no points: nothing written";
}

// The limit is a squared distance of 250, and a point is refused only below it: 15.8 squared is
// 249.64, while 15 * 15 + 5 * 5 is exactly 250 and passes.
TEST_F(RegionLinksTest, APointWithinTheMinimumDistanceIsNotAdded)
{
    EXPECT_TRUE(m_octree.AddSamplePoint({0, 0, 0}));
    EXPECT_FALSE(m_octree.AddSamplePoint({15.8f, 0, 0})) << "squared 249.64";
    EXPECT_TRUE(m_octree.AddSamplePoint({0, 15, 5})) << "squared exactly 250";
    EXPECT_EQ(m_octree.samplePoints.size(), 2u);
    EXPECT_TRUE(m_octree.fPointsChanged);
}

TEST_F(RegionLinksTest, AutoRegionRangesFollowTheCellBoundaries)
{
    struct Case
    {
        float flAt;
        INT32 iLo, iHi;
    };
    // A position 100 units from a boundary takes in the cell beyond it; one 400 or more away does
    // not, as 2600 shows with 400 units left to the end of cell 2.
    const Case cases[] = {
        {400, 0, 0},  // below half a cell
        {1500, 1, 1}, // far from both boundaries of cell 1
        {1100, 0, 1}, // near the lower boundary: the cell below too
        {1900, 1, 2}, // near the upper boundary: the cell above too
        {3500, 3, 3}, // the last cell
        {2600, 2, 2},
    };
    for (const Case& c : cases)
    {
        // Start values that no case expects, so a bound left unwritten fails the test.
        INT32 lo = -9, hi = -9;
        m_octree.AutoRegionRange(c.flAt, 0.0f, &lo, &hi);
        EXPECT_EQ(lo, c.iLo) << c.flAt;
        EXPECT_EQ(hi, c.iHi) << c.flAt;
    }
}

TEST_F(RegionLinksTest, RemovingAtACameraOutsideRegionsTakesTheAutoRegionsAround)
{
    // Sixteen links, one for each auto cell of level y = 1, so the number removed tells how many
    // cells were taken.
    for (INT32 x = 0; x < 4; ++x)
        for (INT32 z = 0; z < 4; ++z)
            m_octree.pRegionLinks->Insert(AutoKey(x, 1, z), 3);
    m_octree.pRegionLinks->Insert(1, 4);
    // One point in the cells around the first camera, one far from it, and one inside the
    // pre-generated region for the second removal.
    m_octree.samplePoints = {{1050, 1500, 1950}, {3500, 1500, 3500}, {2500, 500, 2500}};
    UINT32 ulLinks = 0, ulPoints = 0;
    // Near the lower x boundary and the upper z boundary of cell (1, 1, 1).
    m_octree.RemoveLinksAt({1100, 1500, 1900}, &ulLinks, &ulPoints);
    EXPECT_EQ(ulLinks, 4u) << "x 0..1 and z 1..2 of level 1";
    EXPECT_EQ(ulPoints, 1u);
    EXPECT_TRUE(m_octree.fPointsChanged);
    EXPECT_EQ(LinksOf(1), (std::vector<UINT16>{4})) << "the pre-generated region keeps its links";
    EXPECT_EQ(LinksOf(AutoKey(3, 1, 3)), (std::vector<UINT16>{3}));

    // The counts are set anew by each call, not added up: this one reports 1 link, not 5. The
    // point inside the region goes with it.
    m_octree.RemoveLinksAt({2500, 500, 2500}, &ulLinks, &ulPoints);
    EXPECT_EQ(ulLinks, 1u) << "inside the pre-generated region only its links go";
    EXPECT_EQ(ulPoints, 1u);
}
} // namespace
