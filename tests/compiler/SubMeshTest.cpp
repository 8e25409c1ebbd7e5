// Sub-meshes of the compiled tree: one opaque mesh per region with its
// alpha meshes chained behind, empty region meshes replaced by their chain,
// faces by texture, vertices by material, UV entries per distinct (vertex,
// u, v), and the tables the octree file stores.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BuildTestSupport.h"
#include "compiler/OctPreTreeMeshes.h"
#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "world/Octree.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// A compiled geometry written by hand: vertices and polygons from 1.
class Geometry
{
  public:
    Geometry()
    {
        geom.pVerts.resize(1);
        geom.pPolys.resize(1);
    }
    // iVertexCount includes the placeholder at 0, so the first vertex makes it 2 and gets number
    // 1. The x position is repeated in the colour so that a test can tell whether colours move
    // with their vertices.
    INT32 Vertex(const Vector3& p, INT32 iMaterial = 0)
    {
        BuildVertex v;
        v.vPosition = p;
        v.iMaterial = iMaterial;
        v.vNormal = {0.0f, 1.0f, 0.0f};
        v.afColour[0] = p.x;
        geom.pVerts.push_back(std::move(v));
        geom.iVertexCount = static_cast<INT32>(geom.pVerts.size());
        return geom.iVertexCount - 1;
    }
    // Corner a must already exist, as its position supplies both the plane and vCentre. The normal
    // is +y whatever the corner order, and vCentre is corner a rather than the middle, so a test
    // places the centre through the first corner.
    UINT32 Poly(UINT16 usRegion, UINT32 ulAlpha, UINT32 ulTexture, INT32 a, INT32 b, INT32 c,
                std::array<float, 6> uv = {0, 0, 1, 0, 0, 1})
    {
        BuildPoly p;
        p.usRegion = usRegion;
        p.ulAlphaKind = ulAlpha;
        p.ulTexture = ulTexture;
        p.aiCorner[0] = a;
        p.aiCorner[1] = b;
        p.aiCorner[2] = c;
        std::copy(uv.begin(), uv.end(), p.afUV);
        p.vNormal = {0.0f, 1.0f, 0.0f};
        p.flDistance = -geom.pVerts[static_cast<size_t>(a)].vPosition.y;
        p.vCentre = geom.pVerts[static_cast<size_t>(a)].vPosition;
        p.ulNumber = static_cast<UINT32>(geom.pPolys.size());
        geom.pPolys.push_back(std::move(p));
        geom.ulPolyCount = static_cast<UINT32>(geom.pPolys.size());
        return geom.ulPolyCount - 1;
    }
    // A triangle of its own vertices near x.
    UINT32 Triangle(UINT16 usRegion, UINT32 ulAlpha, UINT32 ulTexture = 0, float x = 0.0f,
                    INT32 iMaterial = 0)
    {
        // The three vertices take consecutive numbers in the order a, b, c; the sunlight test
        // relies on the first triangle owning 1 to 3.
        const INT32 a = Vertex({x, 0, 0}, iMaterial), b = Vertex({x + 10, 0, 0}, iMaterial),
                    c = Vertex({x, 0, 10}, iMaterial);
        return Poly(usRegion, ulAlpha, ulTexture, a, b, c);
    }

    BuildGeometry geom;
};

// With both counts equal, no region is automatic. Tests that need automatic regions lower
// ulFileRegionCount, and the regions numbered above it are then automatic.
SubMeshSetup Regions(UINT32 ulCount)
{
    SubMeshSetup setup;
    setup.ulRegionCount = ulCount;
    setup.ulFileRegionCount = ulCount;
    return setup;
}

// Logs go below a temporary game directory, and m_fatal turns a fatal build error into a
// BuildFatal exception that a test can catch. TearDown runs before the members are destroyed, so
// the log is closed while its directory still exists.
class SubMeshTest : public ::testing::Test
{
  protected:
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override
    {
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        SetGameDirectory(nullptr);
    }
    // Closes the log before reading so that the whole text is in the file; messages after this
    // call need a newly opened log.
    std::string Log(const std::string& name)
    {
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        std::vector<UINT8> bytes = m_dir.ReadFile(name);
        return std::string(bytes.begin(), bytes.end());
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
};

// Expected models of one case. Kind 0 is opaque, 1 subtractive and 2 additive; ulInstances counts
// the models that head a chain, one for each region, and alphaBits lists, from 1, the heads that
// are not opaque.
struct ChainCase
{
    const char* zWhat;
    std::vector<std::vector<UINT32>> regionAlphaKinds; // the faces of each region
    std::vector<INT32> kinds;                          // of the models in order
    std::vector<INT32> previous, next;                 // model indexes, -1 none
    UINT32 ulInstances, ulOpaque, ulSubtractive;
    std::vector<UINT32> alphaBits; // set bits
};

// The heads come first in region order, then the chained alpha meshes. In the second case models 0
// and 1 are the opaque heads of regions 1 and 2, models 2, 3 and 4 have kinds 1, 2 and 3, and
// region 1's chain runs 0, 2, 3, 4. In the third, region 2 has no opaque faces, so its additive
// mesh becomes model 1 and bit 2 is set.
TEST_F(SubMeshTest, EachRegionChainsItsAlphaMeshesBehindItsOpaqueMesh)
{
    const ChainCase cases[] = {
        {"opaque only", {{0, 0}}, {0}, {-1}, {-1}, 1, 1, 0, {}},
        {"opaque with every alpha kind",
         {{3, 0, 2, 1}, {0}},
         {0, 0, 1, 2, 3},
         {-1, -1, 0, 2, 3},
         {2, -1, 3, 4, -1},
         2,
         2,
         1,
         {}},
        {"only additive: its mesh heads the chain",
         {{0}, {2, 2}, {0}},
         {0, 2, 0},
         {-1, -1, -1},
         {-1, -1, -1},
         3,
         2,
         0,
         {2}},
        {"subtractive and additive without opaque",
         {{2, 1}},
         {1, 2},
         {-1, 0},
         {1, -1},
         1,
         0,
         1,
         {1}},
    };
    for (const ChainCase& c : cases)
    {
        Geometry g;
        for (size_t r = 0; r < c.regionAlphaKinds.size(); ++r)
            for (UINT32 ulAlpha : c.regionAlphaKinds[r])
                g.Triangle(static_cast<UINT16>(r + 1), ulAlpha);
        LevelSubMeshResult result =
            CreateSubMeshes(g.geom, Regions(static_cast<UINT32>(c.regionAlphaKinds.size())));
        ASSERT_EQ(result.models.size(), c.kinds.size()) << c.zWhat;
        // Model m has table record m + 1, four words long. Word 1 is the model index and word 2
        // the next record, so an iNext of 2 is stored as 3 and -1 as 0.
        for (size_t m = 0; m < c.kinds.size(); ++m)
        {
            EXPECT_EQ(result.models[m].iKind, c.kinds[m]) << c.zWhat << " model " << m;
            EXPECT_EQ(result.models[m].iPrevious, c.previous[m]) << c.zWhat << " model " << m;
            EXPECT_EQ(result.models[m].iNext, c.next[m]) << c.zWhat << " model " << m;
            // The table's next is a record number, 0 for none.
            EXPECT_EQ(result.subMeshTable[(m + 1) * 4 + 1], m) << c.zWhat;
            EXPECT_EQ(result.subMeshTable[(m + 1) * 4 + 2], static_cast<UINT32>(c.next[m] + 1))
                << c.zWhat;
        }
        EXPECT_EQ(result.ulMeshInstances, c.ulInstances) << c.zWhat;
        EXPECT_EQ(result.ulOpaque, c.ulOpaque) << c.zWhat;
        EXPECT_EQ(result.ulSubtractive, c.ulSubtractive) << c.zWhat;
        for (UINT32 b = 1; b <= c.ulInstances; ++b)
            EXPECT_EQ(result.pAlphaBits->Test(b),
                      std::find(c.alphaBits.begin(), c.alphaBits.end(), b) != c.alphaBits.end())
                << c.zWhat << " bit " << b;
    }
}

TEST_F(SubMeshTest, FacesGoByTextureAndVerticesByMaterialWithTheLookupFollowing)
{
    // Sorting by texture orders the faces p2, p1, p3, while sorting by material orders their
    // vertices p2, p3, p1. The two orders differ, so corner indices left unmapped would point at
    // the wrong triangle.
    Geometry g;
    const UINT32 p1 = g.Triangle(1, 0, 7, 0.0f, 3);
    const UINT32 p2 = g.Triangle(1, 0, 2, 100.0f, 1);
    const UINT32 p3 = g.Triangle(1, 0, 7, 200.0f, 2);
    LevelSubMeshResult result = CreateSubMeshes(g.geom, Regions(1));
    ASSERT_EQ(result.models.size(), 1u);
    const OctMeshModel& m = result.models[0];
    ASSERT_EQ(m.iPolygonCount, 3);
    EXPECT_EQ(m.m_plPolyTextures[0], 2);
    EXPECT_EQ(m.m_plPolyTextures[1], 7);
    EXPECT_EQ(m.m_plPolyTextures[2], 7);
    // The lookup keeps the model index from bit 16 up and the face index below; the model here is
    // 0, so only the face shows.
    EXPECT_EQ(result.polyLookup[p2], 0u);
    EXPECT_EQ(result.polyLookup[p1], 1u) << "equal textures keep their order";
    EXPECT_EQ(result.polyLookup[p3], 2u);
    ASSERT_EQ(m.iVertexCount, 9);
    for (INT32 i = 0; i < 9; ++i)
        EXPECT_EQ(m.m_plVertMats[i], 1 + i / 3) << i;
    EXPECT_EQ(m.iMaterial, -1);
    // Each face's corners still name its own vertices after the reorder.
    for (INT32 f = 0; f < 3; ++f)
    {
        const float x = m.m_psrVertLoc[m.m_psrPolyVertex[f].v[0]].x;
        EXPECT_EQ(x, f == 0 ? 100.0f : f == 1 ? 0.0f : 200.0f) << f;
        EXPECT_EQ(m.m_psrVertLoc[m.m_psrPolyVertex[f].v[1]].x, x + 10.0f);
        EXPECT_EQ(m.m_pVertLights[m.m_psrPolyVertex[f].v[0]].x, x) << "static colour";
    }
    EXPECT_EQ(m.m_psrPolyEqtns[0].b, 1.0f);
}

TEST_F(SubMeshTest, AVertexWithTwoUVPairsGetsOneVertexAndOneExtraUVEntry)
{
    Geometry g;
    const INT32 a = g.Vertex({0, 0, 0}), b = g.Vertex({10, 0, 0}), c = g.Vertex({0, 0, 10}),
                d = g.Vertex({10, 0, 10});
    g.Poly(1, 0, 0, a, b, c, {0, 0, 1, 0, 0, 1});
    // b and c again with the same u, v; a with another.
    g.Poly(1, 0, 0, b, d, c, {1, 0, 1, 1, 0, 1});
    g.Poly(1, 0, 0, a, d, b, {0.5f, 0.5f, 1, 1, 1, 0});
    LevelSubMeshResult result = CreateSubMeshes(g.geom, Regions(1));
    const OctMeshModel& m = result.models[0];
    EXPECT_EQ(m.iVertexCount, 4);
    // The distinct pairs are a (0, 0), b (1, 0), c (0, 1), d (1, 1) and a again with (0.5, 0.5),
    // so four vertices need five entries. The extra one lands at index 4, behind the first four.
    EXPECT_EQ(m.iMapCount, 5);
    // Shared pairs share entries; the new pair of a has its own entry.
    EXPECT_EQ(m.m_psrPolyUVIndex[1].uv[0], m.m_psrPolyUVIndex[0].uv[1]);
    EXPECT_EQ(m.m_psrPolyUVIndex[2].uv[1], m.m_psrPolyUVIndex[1].uv[1]);
    const INT32 extra = m.m_psrPolyUVIndex[2].uv[0];
    EXPECT_EQ(extra, 4);
    EXPECT_EQ(m.m_psrMap[extra].u, 0.5f);
    EXPECT_EQ(m.m_psrMap[m.m_psrPolyUVIndex[0].uv[0]].u, 0.0f);
}

TEST_F(SubMeshTest, SunlightRowsAndMaterialsReachTheModel)
{
    Geometry g;
    g.Triangle(1, 0, 0, 0.0f, 4);
    // Each row holds one vertex's values for both lights, while the model indexes by light first.
    // The vertices only point at the rows, so rows must outlive CreateSubMeshes.
    float rows[3][2] = {{0.25f, 0.5f}, {1.0f, 0.0f}, {0.75f, 0.125f}};
    for (int v = 0; v < 3; ++v)
        g.geom.pVerts[static_cast<size_t>(v + 1)].pflSunLight = rows[v];
    SubMeshSetup setup = Regions(1);
    setup.ulSunlightCount = 2;
    LevelSubMeshResult result = CreateSubMeshes(g.geom, setup);
    const OctMeshModel& m = result.models[0];
    EXPECT_EQ(m.iMaterial, 4);
    ASSERT_EQ(m.sSunlightCount, 2);
    float sum0 = 0, sum1 = 0;
    for (int v = 0; v < 3; ++v)
    {
        sum0 += m.m_ppflSunLights[0][v];
        sum1 += m.m_ppflSunLights[1][v];
    }
    // Sums do not depend on the vertex order: 0.25 + 1 + 0.75 = 2 and 0.5 + 0 + 0.125 = 0.625. The
    // values are exact in binary, so plain equality holds.
    EXPECT_EQ(sum0, 2.0f);
    EXPECT_EQ(sum1, 0.625f);
}

TEST_F(SubMeshTest, TheLargeRegionWarningComesOnceAtThe5000thPolygon)
{
    // With 5001 faces, one follows the 5000th, so a warning repeated for each further polygon
    // would be counted twice.
    for (UINT32 ulPolys : {4999u, 5001u})
    {
        Geometry g;
        const INT32 a = g.Vertex({0, 0, 0}), b = g.Vertex({10, 0, 0}), c = g.Vertex({0, 0, 10});
        for (UINT32 i = 0; i < ulPolys; ++i)
            g.Poly(1, 0, 0, a, b, c);
        const std::string name = "big" + std::to_string(ulPolys) + ".log";
        BuildLog(BUILD_LOG_OPEN, name.c_str());
        LevelSubMeshResult result = CreateSubMeshes(g.geom, Regions(1));
        EXPECT_EQ(Count(Log(name), "One of your regions has more than 5000 polys in it!"),
                  ulPolys >= 5000 ? 1u : 0u);
        EXPECT_EQ(result.models[0].iVertexCount, 3);
        EXPECT_EQ(result.models[0].iMapCount, 3) << "one entry per vertex and pair";
    }
}

TEST_F(SubMeshTest, PolygonsOutsideTheRegionsAreLoggedAndLeftOut)
{
    Geometry g;
    g.Triangle(1, 0);
    g.Triangle(0, 0);
    g.Triangle(3, 0);
    g.Triangle(2, 0);
    BuildLog(BUILD_LOG_OPEN, "invalid.log");
    LevelSubMeshResult result = CreateSubMeshes(g.geom, Regions(2));
    const std::string log = Log("invalid.log");
    EXPECT_NE(log.find("Polygon 2 in invalid submesh 0\n"), std::string::npos);
    EXPECT_NE(log.find("Polygon 3 in invalid submesh 3\n"), std::string::npos);
    EXPECT_EQ(result.models.size(), 2u);
    // A polygon left out reads 0, the same value as face 0 of model 0, so the lookup alone does
    // not tell the two apart. Polygon 4 is face 0 of model 1, hence 1 << 16.
    EXPECT_EQ(result.polyLookup[2], 0u);
    EXPECT_EQ(result.polyLookup[3], 0u);
    EXPECT_EQ(result.polyLookup[4], 1u << 16);
}

TEST_F(SubMeshTest, ARegionWithoutFacesEndsTheBuildRatherThanShiftTheLaterRegions)
{
    // Region 2 holds nothing; dropping its mesh would give region 3 the
    // sub-mesh that the run-time tree knows as region 2's.
    Geometry g;
    g.Triangle(1, 0);
    g.Triangle(3, 0);
    try
    {
        CreateSubMeshes(g.geom, Regions(3));
        FAIL() << "an empty region was passed over";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "CreateSubMeshes: Found mesh with no polys.\n");
    }
}

TEST_F(SubMeshTest, AutomaticRegionCubesMustHoldTheRegionsVerticesAndNode)
{
    // Region 1 owns the cube at x 0 and region 2 the one at x 1, which is the 0x010000 in its
    // value. With cubes of 1000 units, region 2 reaches from 1000 to 2000, so a triangle at 1500
    // lies inside and one at 2500 outside.
    std::multimap<UINT16, UINT32> cubes = {{1, (1u << 24) | 0x000000}, {2, (1u << 24) | 0x010000}};
    struct AutoCase
    {
        const char* zWhat;
        float flSecondX;            // where region 2's triangle lies
        UINT32 ulNodeRegionOfCube2; // what the tree says of cube x 1
        const char* zError;
    };
    const AutoCase cases[] = {
        {"both inside", 1500.0f, 2, nullptr},
        {"region 2 outside its cube", 2500.0f, 2, "AutoMesh has no vertices inside region."},
        {"the tree gives the cube to another region", 1500.0f, 1, "Region has wrong automesh."},
    };
    for (const AutoCase& c : cases)
    {
        Geometry g;
        g.Triangle(1, 0, 0, 100.0f);
        g.Triangle(2, 0, 0, c.flSecondX);
        SubMeshSetup setup = Regions(2);
        setup.ulFileRegionCount = 0;
        setup.pAutoRegionCubes = &cubes;
        setup.flRegionCubeSize = 1000.0f;
        setup.regionOfCell = [&c](const OctCell& cell)
        { return cell.x == 0 ? 1u : c.ulNodeRegionOfCube2; };
        if (c.zError == nullptr)
        {
            EXPECT_EQ(CreateSubMeshes(g.geom, setup).models.size(), 2u) << c.zWhat;
            continue;
        }
        try
        {
            CreateSubMeshes(g.geom, setup);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.zWhat << ": no error";
        }
        catch (const BuildFatal& e)
        {
            EXPECT_STREQ(e.what(), c.zError) << c.zWhat;
        }
    }
}

TEST_F(SubMeshTest, APolygonWhoseCentreCellBelongsToAnotherRegionIsLogged)
{
    Geometry g;
    g.Triangle(1, 0, 0, 100.0f);
    g.Triangle(2, 0, 0, 1500.0f);
    SubMeshSetup setup = Regions(2);
    setup.ulFileRegionCount = 1; // region 2 is automatic
    setup.flRegionCubeSize = 1000.0f;
    // Every cell is reported as region 1's. That fits polygon 1, but polygon 2 belongs to region 2
    // and is logged; the build goes on, unlike with the mismatched cube in the test above.
    setup.regionOfCell = [](const OctCell&) { return 1u; };
    BuildLog(BUILD_LOG_OPEN, "regions.log");
    CreateSubMeshes(g.geom, setup);
    const std::string log = Log("regions.log");
    EXPECT_EQ(Count(log, "not found in correct region"), 1u);
    EXPECT_NE(log.find("Poly 2 not found in correct region.\n"), std::string::npos);
}

TEST_F(SubMeshTest, StoringPutsTheTablesAndCountsIntoTheTree)
{
    Geometry g;
    g.Triangle(1, 0);
    g.Triangle(1, 1);
    g.Triangle(2, 2);
    // The models are region 1's opaque mesh, region 2's additive mesh as a head, and region 1's
    // subtractive mesh chained behind. That makes 3 sub-meshes, 2 heads, 1 opaque mesh and 2 that
    // are opaque or subtractive.
    LevelSubMeshResult result = CreateSubMeshes(g.geom, Regions(2));
    Octree tree(nullptr, nullptr);
    StoreSubMeshes(tree, result);
    EXPECT_EQ(tree.ulNumSubMeshes, 3u);
    EXPECT_EQ(tree.ulNumMeshes, 2u);
    EXPECT_EQ(tree.ulNumNormalMeshes, 1u);
    EXPECT_EQ(tree.ulNumNormalAndSubtractive, 2u);
    // Three records and the unused record 0, four words each.
    EXPECT_EQ(tree.pSubMeshes.size(), 16u);
    // Entry 0 is the placeholder; polygons 1, 2 and 3 are each face 0, of models 0, 2 and 1.
    EXPECT_EQ(tree.pulPolyLookup, (std::vector<UINT32>{0, 0, 2u << 16, 1u << 16}));
    ASSERT_NE(tree.m_pAlphaBits, nullptr);
    EXPECT_FALSE(tree.m_pAlphaBits->Test(1));
    EXPECT_TRUE(tree.m_pAlphaBits->Test(2));
}
} // namespace
