/*
 * Runs the steps that turn a level's faces, textures and lights into compiled geometry, each on a
 * small hand-built input. Welding points vertices at the first one in the same place, sorting
 * builds polygons with planes and alpha kinds, the material sort merges equal materials, and
 * splitting gives each vertex one material. Lighting and the check of texture files are tested on
 * their own. Vertex and polygon arrays keep a blank entry 0, so numbers start at 1 and the
 * expected counts are one higher than the real items. Fatal build errors arrive as exceptions, and
 * printed messages are recorded for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/BuildTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/materials.h"
#include "sr/srCore.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// Builds a texture record by writing at its byte offsets, little-endian and with floats as their
// bit patterns, so the code under test decodes it like a stored one. An empty string leaves its
// map slot unnamed: {"", "", "c.tga"} names only the third.
LevelTexture Texture(const std::vector<std::string>& maps, UINT32 uiFlags = 0, float flShine = 0.0f,
                     float flOpacity = 1.0f)
{
    LevelTexture t;
    t.image[0] = 3;
    for (size_t m = 0; m < maps.size(); ++m)
        std::memcpy(&t.image[TextureRecordMapOffset(UINT32(m))], maps[m].data(), maps[m].size());
    PutLE32(&t.image[278], uiFlags);
    PutLE32(&t.image[213], std::bit_cast<UINT32>(flShine));
    PutLE32(&t.image[253], std::bit_cast<UINT32>(flOpacity));
    return t;
}

// A geometry of the given positions (metres), numbered from 1, welded.
struct Mesh
{
    // Fills entries 1 to n and leaves entry 0 blank, so three positions give a vertex count of 4.
    // The level position stays in metres while the build position is in units, 500 to the metre.
    // Each vertex is its own weld target, meaning not welded, because these tests do not run the
    // weld step.
    explicit Mesh(const std::vector<Vector3>& metres)
    {
        geom.pVerts.resize(metres.size() + 1);
        for (size_t i = 0; i < metres.size(); ++i)
        {
            BuildVertex& v = geom.pVerts[i + 1];
            v.vLevel = metres[i];
            v.vPosition = {metres[i].x * 500.0f, metres[i].y * 500.0f, metres[i].z * 500.0f};
            v.iWeldTarget = static_cast<INT32>(i + 1);
        }
        geom.iVertexCount = static_cast<INT32>(geom.pVerts.size());
        level.pMeshes = std::make_unique<LevelMesh>();
        // Texture 0 has no name, texture 1 is plain and texture 2 carries the flag that makes its
        // faces two-sided. The kinds member has one entry for each of them, in the same order.
        level.textures = {Texture({}), Texture({"wall.tga"}), Texture({"glass.tga"}, 1)};
    }
    // Takes corner numbers from 1, as the tests read them, and stores them from 0, as the level
    // does; sorting raises them again. The six texture coordinates all differ, so a corner that
    // lands in the wrong place shows up.
    void Face(UINT32 a, UINT32 b, UINT32 c, UINT32 uiTexture = 1)
    {
        LevelFace f{};
        f.auiVertex[0] = a - 1;
        f.auiVertex[1] = b - 1;
        f.auiVertex[2] = c - 1;
        for (int i = 0; i < 6; ++i)
            f.afUV[i] = static_cast<float>(i) * 0.1f;
        f.uiTexture = uiTexture;
        level.pMeshes->faces.push_back(f);
    }
    INT32 Sort()
    {
        // The cells span 5000 units each way, which is 10 metres, so the positions in a test mesh
        // must stay within that.
        WeldCells cells({-5000, -5000, -5000}, {5000, 5000, 5000});
        return SortPolygons(level, geom, kinds, cells);
    }
    LevelRecord level;
    BuildGeometry geom;
    std::vector<UINT8> kinds{0, 0, 1};
};

class BuildGeometryTest : public ::testing::Test
{
  protected:
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
};

TEST_F(BuildGeometryTest, VerticesWeldBelowTwoAndAHalfUnitsOnEveryAxis)
{
    struct Case
    {
        Vector3 offset;
        bool fWelds;
    };
    // The limit applies to each axis separately and excludes 2.5 itself. The first case welds
    // although the two points are about 4.16 apart in a straight line, which a plain distance test
    // would refuse.
    const Case cases[] = {
        {{2.4f, 2.4f, 2.4f}, true},
        {{2.5f, 0.0f, 0.0f}, false},
        {{0.0f, 0.0f, -2.5f}, false},
        {{-2.4f, 0.0f, 1.0f}, true},
    };
    for (const Case& c : cases)
    {
        // The first vertex sits on a cell border so the match lies in the next cell.
        std::vector<BuildVertex> verts(3);
        verts[1].vPosition = {50.0f, 100.0f, 0.0f};
        verts[2].vPosition = {50.0f + c.offset.x, 100.0f + c.offset.y, 0.0f + c.offset.z};
        WeldCells cells({0, 0, 0}, {1000, 1000, 1000});
        HashTable map;
        map.Reset();
        // The result is the number of vertices welded onto another, and the count of 3 passed in
        // includes the blank entry. An unwelded vertex keeps its own number as its target.
        EXPECT_EQ(WeldVertices(map, cells, verts, 3), c.fWelds ? 1 : 0);
        EXPECT_EQ(verts[2].iWeldTarget, c.fWelds ? 1 : 2);
        EXPECT_EQ((verts[2].ulFlags & BUILD_VERTEX_WELDED) != 0, c.fWelds);
    }
}

TEST_F(BuildGeometryTest, ManyVerticesWeldToTheFirstOfEachPlaceAndStayFindable)
{
    // Enough vertices to make the map grow several times.
    std::vector<BuildVertex> verts(1);
    for (int i = 0; i < 300; ++i)
    {
        BuildVertex v;
        // The 300 vertices share 100 places, so 200 of them weld. Vertex 150 comes from i = 149
        // and lies at place 49, whose first vertex came from i = 49 and has number 50.
        v.vPosition = {static_cast<float>(i % 100) * 10.0f, 0.0f, 0.0f};
        verts.push_back(v);
    }
    WeldCells cells({0, 0, 0}, {1000, 0, 0});
    HashTable map;
    map.Reset();
    EXPECT_EQ(WeldVertices(map, cells, verts, static_cast<INT32>(verts.size())), 200);
    EXPECT_EQ(verts[150].iWeldTarget, 50);
}

TEST_F(BuildGeometryTest, DegenerateFaceStaysFlaggedWithoutNormalOrKind)
{
    Mesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // With corner 3 standing for corner 2, the face (1, 2, 3) becomes (1, 2, 2) and has no area to
    // take a normal from. Both such faces keep their polygon entries, so polygon numbers still
    // match face numbers and the count is 2 plus the blank.
    mesh.geom.pVerts[3].iWeldTarget = 2; // welded onto corner 1
    mesh.Face(1, 2, 3);
    mesh.Face(1, 2, 3, 0);
    EXPECT_EQ(mesh.Sort(), 0);
    const BuildPoly& poly = mesh.geom.pPolys[1];
    EXPECT_EQ(poly.ubDegenerate, 1);
    EXPECT_EQ(poly.ulAlphaKind, 0u);
    EXPECT_EQ(poly.vNormal.x, 0.0f);
    EXPECT_EQ(poly.vNormal.z, 0.0f);
    EXPECT_EQ(mesh.geom.ulPolyCount, 3u);
    EXPECT_EQ(mesh.level.pMeshes->faces[0].auiVertex[2], 3u) << "face numbers are raised";
}

TEST_F(BuildGeometryTest, PlaneCentreAxisAndAlphaKinds)
{
    Mesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 1, 2}, {0, 0, 3}});
    mesh.Face(1, 2, 3);    // normal +z
    mesh.Face(4, 5, 6, 0); // normal -x, texture 0
    EXPECT_EQ(mesh.Sort(), 0);
    const BuildPoly& a = mesh.geom.pPolys[1];
    EXPECT_FLOAT_EQ(a.vNormal.z, 1.0f);
    EXPECT_EQ(a.ulAxisFlags & BUILD_POLY_AXIS_MASK, 2u);
    // The corners' x values are 0, 500 and 0 units, so their mean is 500 / 3. The axis value
    // checked above it is the index of the normal's main axis: 2 for z, and 0 for x on the second
    // polygon.
    EXPECT_NEAR(a.vCentre.x, 500.0f / 3, 1e-3);
    EXPECT_FLOAT_EQ(a.flDistance, 0.0f);
    const BuildPoly& b = mesh.geom.pPolys[2];
    // The edges from its first corner run along +y and +z, and their cross product is +x. The
    // check reads that sign directly, so the winding of the corners matters here.
    EXPECT_FLOAT_EQ(b.vNormal.x, 1.0f);
    EXPECT_EQ(b.ulAxisFlags & BUILD_POLY_AXIS_MASK, 0u);
    EXPECT_EQ(b.ulAlphaKind, ALPHA_KIND_NO_TEXTURE);
    EXPECT_FLOAT_EQ(mesh.geom.pVerts[1].vNormal.z, 1.0f);
    EXPECT_EQ(mesh.geom.pVerts[1].sNormalCount, 1);
}

// Two opposite faces on the same vertices would add +1 and -1 to each normal and leave zero. The
// second face is therefore moved to copies, numbered in the order of its own corners: 1, 3, 2
// become 4, 5, 6. The count of 7 is three originals, three copies and the blank.
TEST_F(BuildGeometryTest, ReversedFaceMovesToDuplicateVertices)
{
    Mesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.Face(1, 2, 3);
    mesh.Face(1, 3, 2); // the same triangle seen from behind
    mesh.Sort();
    EXPECT_EQ(mesh.geom.iVertexCount, 7);
    const BuildPoly& back = mesh.geom.pPolys[2];
    EXPECT_EQ(back.aiCorner[0], 4);
    EXPECT_EQ(back.aiCorner[1], 5);
    EXPECT_EQ(back.aiCorner[2], 6);
    EXPECT_EQ(mesh.geom.ulPolyCount, 3u) << "a reversed face adds no polygon";
    EXPECT_FLOAT_EQ(mesh.geom.pVerts[4].vNormal.z, -1.0f);
    EXPECT_EQ(mesh.geom.pVerts[1].ulFlags & BUILD_VERTEX_DUPLICATED, BUILD_VERTEX_DUPLICATED);
    EXPECT_FLOAT_EQ(mesh.geom.pVerts[1].vNormal.z, 1.0f) << "the front vertices keep their sum";
}

TEST_F(BuildGeometryTest, TwoSidedFacesAddBackFacesAndShareTheirDuplicates)
{
    Mesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.Face(1, 2, 3, 2);
    mesh.Face(1, 2, 3, 2);
    // Fronts come first as polygons 1 and 2, followed by their backs as 3 and 4, and the blank
    // entry makes 5. Only the two fronts enter the returned count, since texture 2 has alpha kind
    // 1.
    EXPECT_EQ(mesh.Sort(), 2) << "the fronts count by kind, the backs do not";
    ASSERT_EQ(mesh.geom.ulPolyCount, 5u);
    EXPECT_EQ(mesh.geom.iVertexCount, 7) << "three duplicates for both faces";
    const BuildPoly& front = mesh.geom.pPolys[1];
    const BuildPoly& back = mesh.geom.pPolys[3];
    EXPECT_EQ(front.aiCorner[0], 1) << "a two-sided front keeps its corners";
    EXPECT_EQ(back.ulNumber, 3u);
    // A back face swaps the front's first two corners to reverse the winding. The copies of 1, 2,
    // 3 are 4, 5, 6, so the back reads 5, 4, 6, while aulCornerNumbers still holds the original
    // numbers 2 and 1.
    EXPECT_EQ(back.aiCorner[0], 5);
    EXPECT_EQ(back.aiCorner[1], 4);
    EXPECT_EQ(back.aiCorner[2], 6);
    EXPECT_EQ(back.aulCornerNumbers[0], 2u);
    EXPECT_EQ(back.aulCornerNumbers[1], 1u);
    EXPECT_FLOAT_EQ(back.vNormal.z, -1.0f);
    // Texture coordinates are stored as a pair for each corner and move with it: the back's first
    // corner takes the pair at 2 and 3 of the front, and its second the pair at 0 and 1.
    EXPECT_FLOAT_EQ(back.afUV[0], front.afUV[2]);
    EXPECT_FLOAT_EQ(back.afUV[3], front.afUV[1]);
    // The second back face uses copy 4 again, so two faces on the same corners do not make a
    // second set of vertices.
    EXPECT_EQ(mesh.geom.pPolys[4].aiCorner[1], 4);
}

TEST_F(BuildGeometryTest, CornerIndexBeyondTheVerticesIsAnError)
{
    Mesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.Face(1, 2, 4);
    try
    {
        mesh.Sort();
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        // The message counts polygons from 1 but corners from 0, and gives the vertex number after
        // it was raised. The mesh has vertices 1 to 3, so 4 is the first number out of range.
        EXPECT_STREQ(e.what(), "Mesh Read: Polygon 1 Vertex 2 has invalid index: 4.");
    }
}

TEST_F(BuildGeometryTest, MaterialSortMergesEqualKeysToTheSmallestTexture)
{
    BuildGeometry geom;
    geom.pPolys.resize(5);
    const UINT32 textureOf[] = {0, 1, 2, 3, 4};
    // On entry ulMaterial holds the texture number. The sort replaces it with the smallest texture
    // of equal key and keeps the original in ulTexture, as polygon 2 shows with material 1 and
    // texture 2.
    for (size_t p = 1; p < 5; ++p)
        geom.pPolys[p].ulMaterial = textureOf[p];
    std::vector<LevelTexture> textures = {Texture({}), Texture({"a.tga"}), Texture({"b.tga"}),
                                          Texture({"a.tga"}, 0, 0.5f), Texture({"", "", "c.tga"})};
    std::vector<UINT8> kinds = {3, 0, 0, 0, 1};
    BitArray missing(5);
    missing.TestAndSet(2);
    ASSERT_TRUE(MaterialSort(geom, textures, kinds, &missing));
    EXPECT_EQ(geom.pPolys[1].ulMaterial, 1u);
    EXPECT_EQ(geom.pPolys[2].ulMaterial, 1u) << "same values as texture 1";
    EXPECT_EQ(geom.pPolys[3].ulMaterial, 3u) << "another shine";
    EXPECT_EQ(geom.pPolys[4].ulMaterial, 4u) << "another alpha kind";
    EXPECT_EQ(geom.pPolys[2].ulTexture, 2u);
    // The materials left are 1, 3 and 4. The names are counted separately and are also three:
    // a.tga, used twice, b.tga and c.tga. The warning counts polygons, and one polygon uses the
    // texture marked missing.
    EXPECT_EQ(geom.ulMaterialCount, 3u);
    EXPECT_EQ(geom.ulTextureNameCount, 3u);
    EXPECT_EQ(m_display.prints.back().text, "WARNING!!! Missing textures assigned to 1 polys!");
}

TEST_F(BuildGeometryTest, MaterialSortRefusesATextureWithoutAnyName)
{
    BuildGeometry geom;
    // The geometry has no polygons at all, so the refusal comes from the texture list itself and
    // not from a face that uses it.
    EXPECT_THROW(MaterialSort(geom, {Texture({}), Texture({})}, {0, 0}, nullptr), BuildFatal);
}

TEST_F(BuildGeometryTest, SplitMakesOneVertexPerMaterialOfItsPolygons)
{
    BuildGeometry geom;
    geom.pVerts.resize(4);
    geom.iVertexCount = 4;
    geom.pPolys.resize(4);
    const INT32 corners[4][3] = {{0, 0, 0}, {1, 2, 3}, {1, 3, 2}, {1, 2, 3}};
    const UINT32 materials[4] = {0, 7, 7, 9};
    for (size_t p = 1; p < 4; ++p)
    {
        std::memcpy(geom.pPolys[p].aiCorner, corners[p], sizeof(corners[p]));
        geom.pPolys[p].ulMaterial = materials[p];
        for (int i = 0; i < 6; ++i)
            geom.pPolys[p].afUV[i] = static_cast<float>(p * 10 + i);
    }
    // Every vertex lists all three polygons, as each of them touches all three corners. The split
    // works from these lists, so they are filled in by hand here.
    for (UINT32 v = 1; v < 4; ++v)
        geom.pVerts[v].polys = {1, 2, 3};
    ASSERT_TRUE(SplitVertices(geom));
    // Three vertices times the materials 7 and 9 make six, plus the blank. Copies of one vertex
    // stand next to each other: old vertex 1 becomes 1 for material 7 and 2 for material 9, which
    // is why the third polygon starts at 2. Its first coordinate is 3 * 10 + 0 = 30.
    EXPECT_EQ(geom.iVertexCount, 7) << "each of three vertices in two materials";
    EXPECT_EQ(geom.pPolys[1].aiCorner[0], 1);
    EXPECT_EQ(geom.pPolys[2].aiCorner[0], 1);
    EXPECT_EQ(geom.pPolys[3].aiCorner[0], 2);
    EXPECT_EQ(geom.pVerts[2].iMaterial, 9);
    EXPECT_FLOAT_EQ(geom.pVerts[2].u, 30.0f) << "the corner's texture coordinates";
    EXPECT_EQ(geom.pVerts[1].ubSplit, 1);
    // The ratio is new to old, blanks included: 7 / 4 = 1.75, printed with one decimal as 1.8.
    EXPECT_EQ(m_display.prints.back().text,
              "Split 4 vertices into 7 new vertices--ratio is 1 to 1.8.");
}

TEST_F(BuildGeometryTest, OneMaterialSplitsNoVertex)
{
    BuildGeometry geom;
    geom.pVerts.resize(4);
    geom.iVertexCount = 4;
    geom.pPolys.resize(2);
    // The corners run 3, 2, 1 to show that new numbers follow the order of the vertices, not the
    // order in which a polygon names them.
    geom.pPolys[1].aiCorner[0] = 3;
    geom.pPolys[1].aiCorner[1] = 2;
    geom.pPolys[1].aiCorner[2] = 1;
    for (UINT32 v = 1; v < 4; ++v)
        geom.pVerts[v].polys = {1};
    ASSERT_TRUE(SplitVertices(geom));
    EXPECT_EQ(geom.iVertexCount, 4);
    EXPECT_EQ(geom.pPolys[1].aiCorner[0], 3);
    EXPECT_EQ(m_display.prints.back().text,
              "Split 4 vertices into 4 new vertices--ratio is 1 to 1.0.");
}

// Stands in for the level's geometry with a wall across x: a segment is clear when its end point
// lies below flWallX, wherever it starts. The default of 1e9 blocks nothing in these tests, and
// the call count shows how many segments were tried.
class Occluder final : public LightOcclusion
{
  public:
    bool IsSegmentClear(const Vector3&, const Vector3& to) override
    {
        ++iCalls;
        return to.x < flWallX;
    }
    float flWallX = 1e9f;
    INT32 iCalls = 0;
};

// Writes a light record in the level's own form, with position and range in metres. The colour is
// fixed at 1, 0.5, 0.25, so results for the three channels differ by known factors and a mixed-up
// channel is noticed.
LevelLight Light(const char* zName, Vector3 metres, float flRange, float flIntensity,
                 INT16 sVersion = 2, UINT8 ubSwitch = 1)
{
    LevelLight light;
    PutLE16(&light.head[0], static_cast<UINT16>(sVersion));
    light.head[3] = ubSwitch;
    const float values[] = {metres.x, metres.y, metres.z, 1.0f, 0.5f, 0.25f, flIntensity, flRange};
    for (size_t i = 0; i < 8; ++i)
        PutLE32(&light.head[8 + 4 * i], std::bit_cast<UINT32>(values[i]));
    // The field holds 20 characters, without a terminator when full.
    std::memcpy(light.zName, zName, std::min(std::strlen(zName), sizeof(light.zName)));
    return light;
}

// Gathers any number of lights into one list and converts them together, keeping their order, so a
// result's index is the argument's place.
template <typename... T> std::vector<BuildLight> Copy(T&&... lights)
{
    std::vector<LevelLight> all;
    (all.push_back(std::forward<T>(lights)), ...);
    return CopyBuildLights(all);
}

TEST_F(BuildGeometryTest, LightsAreCopiedInUnitsAndSunlightIsNamed)
{
    auto lights = Copy(Light("Lamp", {1, 2, 3}, 4, 1), Light("  Big SUN", {0, 0, 0}, 1, 1),
                       Light("moonbeam", {0, 0, 0}, 1, 1));
    EXPECT_FLOAT_EQ(lights[0].vPosition.z, 1500.0f);
    EXPECT_FLOAT_EQ(lights[0].flRange, 2000.0f);
    // A name counts by the word it contains, whatever its case or position: "  Big SUN" gives 1,
    // "moonbeam" gives 2 and any other name 0.
    EXPECT_EQ(lights[0].iSunLight, 0);
    EXPECT_EQ(lights[1].iSunLight, 1);
    EXPECT_EQ(lights[2].iSunLight, 2);
}

TEST_F(BuildGeometryTest, LightVertexAddsFalloffTimesFacingTimesColour)
{
    BuildVertex vertex;
    vertex.vNormal = {0, 1, 0};
    float flSun = 0.0f;
    // Sunlight is added through this pointer and kept apart from the vertex colour, so the float
    // must outlive the lighting call.
    vertex.pflSunLight = &flSun;
    auto lights = Copy(Light("Lamp", {0, 1, 0}, 4, 2), // 500 above, range 2000: (1 - 0.25) x 1 x 2
                       Light("Far", {0, 5, 0}, 4, 1),  // out of range
                       Light("Behind", {0, -1, 0}, 4, 1),   // does not face
                       Light("Off", {0, 1, 0}, 4, 1, 2, 0), // switched off
                       Light("Sun", {0, 100, 100}, 0, 3));  // any distance
    Occluder open;
    LightStatistics stats;
    // Lamp and Sun reach the vertex. Far is 2500 units away with a range of 2000. The sun has no
    // falloff, so its share is intensity 3 times the cosine of 45 degrees.
    EXPECT_EQ(LightVertex(open, vertex, lights, &stats), 2);
    EXPECT_FLOAT_EQ(vertex.afColour[0], 1.5f);
    EXPECT_FLOAT_EQ(vertex.afColour[1], 0.75f);
    EXPECT_FLOAT_EQ(vertex.afColour[2], 0.375f);
    EXPECT_NEAR(flSun, 3.0f * std::sqrt(0.5f), 1e-5);
    // Lamp, Behind and Sun pass the distance test and Behind then fails on facing. The light that
    // is switched off appears in none of the counts.
    EXPECT_EQ(stats.ulWithinDistance, 3u);
    EXPECT_EQ(stats.ulFacing, 2u);
    EXPECT_EQ(stats.ulUnblocked, 2u);
}

TEST_F(BuildGeometryTest, ShadowingBlocksLightsUnlessSwitchedOff)
{
    BuildVertex vertex;
    vertex.vPosition = {100, 0, 0};
    vertex.vNormal = {0, 1, 0};
    // At 0.2 metres the light is at x = 100, the same as the vertex, so both ends of the segment
    // are beyond the wall at 50 and the result does not depend on the direction of the test.
    auto lights = Copy(Light("Lamp", {0.2f, 1, 0}, 4, 1));
    Occluder wall;
    wall.flWallX = 50.0f;
    EXPECT_EQ(LightVertex(wall, vertex, lights, nullptr), 0);
    gfVertexShadowing = false;
    EXPECT_EQ(LightVertex(wall, vertex, lights, nullptr), 1);
    EXPECT_GT(vertex.afColour[0], 0.0f);
}

TEST_F(BuildGeometryTest, PropSeesLightThroughABoundBoxCorner)
{
    LevelProp prop;
    prop.afPosition[0] = 1.0f; // 500 units: behind the wall
    const float box[6] = {-1, 0, 0, 1, 1, 1};
    // The box is stored as 24 bytes, six floats with the lower corner first and the upper corner
    // after it.
    prop.animObject.boundBoxes.resize(24);
    for (size_t i = 0; i < 6; ++i)
        PutLE32(&prop.animObject.boundBoxes[4 * i], std::bit_cast<UINT32>(box[i]));
    auto lights = Copy(Light("Sun", {0, 10, 0}, 1, 1));
    Occluder wall;
    wall.flWallX = 100.0f;
    EXPECT_TRUE(PropSeesLight(wall, prop, lights[0]));
    EXPECT_EQ(wall.iCalls, 2) << "the centre, then the first corner (-500, 0, 0)";
    // Moves the wall beyond every corner as well, so trying them all still finds no clear segment.
    wall.flWallX = -1000.0f;
    EXPECT_FALSE(PropSeesLight(wall, prop, lights[0]));
}

class TextureCheckTest : public BuildGeometryTest
{
  protected:
    // The game directory is set first so that files resolve inside the temporary one, and the
    // texture streams are registered once the renderer's core is running. TearDown lets go of the
    // check's textures before that core shuts down, and closes the log before the directory goes
    // away with the fixture.
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        srInit();
        RegisterTextureStreams();
    }
    void TearDown() override
    {
        ReleaseTextureCheck();
        srExit();
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        SetGameDirectory("");
    }
    void WriteImage(const std::string& name, bool fAlpha)
    {
        // The first pixel is half transparent, but a 24-bit file has no room for alpha. The same
        // image therefore serves as the opaque and the translucent sample.
        fixtures::TargaImage image{2, 2, {0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}};
        fixtures::TargaOptions options;
        options.iBits = fAlpha ? 32 : 24;
        m_dir.WriteFile("Levels/Bitmaps/" + name, fixtures::WriteTarga(image, options));
    }
    fixtures::TempDir m_dir;
};

TEST_F(TextureCheckTest, KindsComeFromTheMapNamesAndTheFiles)
{
    WriteImage("wall.tga", false);
    WriteImage("glass.tga", true);
    WriteImage("anim1.tga", true);
    m_dir.WriteFile("Levels/Bitmaps/anim.ifl", std::string("anim1.tga\r\nanim2.tga\r\n"));
    m_dir.WriteFile("Levels/Bitmaps/lost.ifl", std::string("nowhere.tga\n"));
    constexpr float HALF = 0.5f, DEFAULT = 0.0f; // 0 reads as the default 0.7
    const std::vector<LevelTexture> textures = {
        Texture({}),                                // 3
        Texture({"wall.tga"}),                      // 0
        Texture({"glass.tga"}),                     // 1
        Texture({"wall.tga", "x.tga"}, 0, 0, HALF), // 1: translucent, second name
        Texture({"wall.tga", "glass.tga"}),         // 1: decided by the second file
        Texture({"", "", "x.tga"}),                 // 1
        Texture({"", "", "", "y.tga"}),             // 2
        Texture({"ANIM.IFL"}),                      // 1: the list's first image
        Texture({"missing.tga"}),                   // 0, missing
        Texture({"lost.ifl"}),                      // 0, missing
        Texture({"wall.tga"}, 0, 0, HALF),          // 1: an opaque image drawn blended
        Texture({"wall.tga"}, 0, 0, DEFAULT),       // 1
        Texture({"", "", "", "y.tga"}, 0, 0, HALF), // 2: stays additive
        Texture({}, 0, 0, HALF),                    // 3: stays untextured
        Texture({"missing.tga"}, 0, 0, HALF),       // 1, missing
    };
    BuildLog(BUILD_LOG_OPEN, "check.log");
    std::unique_ptr<BitArray> pMissing;
    std::vector<UINT8> kinds = CheckTextureTypes(textures, "Levels\\box", &pMissing);
    BuildLog(BUILD_LOG_CLOSE, nullptr);
    // The kinds stand in the order of the textures above. The file x.tga and the file y.tga are
    // never written and still are not reported, because the slot they are named in, or the
    // opacity, settles the kind without opening them.
    EXPECT_EQ(kinds, (std::vector<UINT8>{3, 0, 1, 1, 1, 1, 2, 1, 0, 0, 1, 1, 2, 3, 1}));
    ASSERT_NE(pMissing, nullptr);
    for (UINT32 t = 0; t < textures.size(); ++t)
        EXPECT_EQ(pMissing->Test(t), t == 8 || t == 9 || t == 14) << t;
    std::vector<UINT8> log = m_dir.ReadFile("check.log");
    // A missing file is reported once for each texture that needs it, so missing.tga appears
    // twice, for entries 8 and 14. For a list file the image it names is reported and not the
    // list.
    EXPECT_EQ(std::string(log.begin(), log.end()),
              "Could not find texture file Levels\\Bitmaps\\missing.tga.\n"
              "Could not find texture file Levels\\Bitmaps\\nowhere.tga.\n"
              "Could not find texture file Levels\\Bitmaps\\missing.tga.\n"
              "3 missing texture names found!\n");
}

// The compiler passes texture records to the processed level unchanged, so
// what it decides by and what the game's reader draws come from one record.
TEST_F(TextureCheckTest, TheCompilerAndTheGameTakeTheSameImageFromARecord)
{
    WriteImage("wall.tga", false);
    LevelTexture record;
    record.image[0] = 3;
    // No file called ghost.tga exists. If the check took the record's own name for an image, the
    // texture would come out as missing, so the two names tell the two readings apart.
    const std::string name = "ghost.tga", image = "wall.tga";
    std::memcpy(&record.image[TEXTURE_RECORD_NAME_OFFSET], name.data(), name.size());
    std::memcpy(&record.image[TextureRecordMapOffset(0)], image.data(), image.size());
    PutLE32(&record.image[253], std::bit_cast<UINT32>(1.0f)); // opaque

    BuildLog(BUILD_LOG_OPEN, "check.log");
    std::unique_ptr<BitArray> pMissing;
    const std::vector<UINT8> kinds =
        CheckTextureTypes({Texture({}), record}, "Levels\\box", &pMissing);
    BuildLog(BUILD_LOG_CLOSE, nullptr);
    EXPECT_EQ(kinds, (std::vector<UINT8>{3, 0}));
    ASSERT_NE(pMissing, nullptr);
    EXPECT_FALSE(pMissing->Test(1)) << "the record's own name is no image";
    EXPECT_EQ(record.MapName(0), image);

    MaterialRecord game{};
    std::memcpy(game.data(), record.image.data(), game.size());
    // The game's reader normalises a record before it looks for the texture slot, so the test
    // keeps that order. The slot is asserted and not just expected, because it is then used as an
    // unsigned index.
    NormaliseMaterialRecord(game);
    const INT32 iSlot = MaterialTextureSlot(game);
    ASSERT_EQ(iSlot, 0);
    EXPECT_EQ(MaterialTextureName(game, UINT32(iSlot)), record.MapName(0));
}

TEST_F(TextureCheckTest, MissingBitmapsDirectoryIsAnError)
{
    // No image is written in this test, so the bitmap directory does not exist. The check fails
    // even though the single texture names no file, and it accepts a null pointer in place of the
    // missing set.
    EXPECT_THROW(CheckTextureTypes({Texture({})}, "Levels\\box", nullptr), BuildFatal);
}
} // namespace
