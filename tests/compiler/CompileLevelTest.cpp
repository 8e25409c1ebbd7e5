/*
 * Runs the whole OctBuildLevel on tiny generated levels and judges it by its files, its log and
 * its fatal messages. The mesh builders supply raw geometry, the fixture wraps it into
 * Levels/Box.lvl beside a texture and game data in a temporary folder, and each test then compiles
 * Box.oct. Good levels are checked through log text and fixed byte offsets, bad ones through the
 * BuildFatal that the installed handler throws. gfAllLevelsRun is a global shared by the tests, so
 * it is set just before a build and cleared after it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/LevelFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// A closed box 4 m wide, 12 triangles facing inwards, one texture; or its
// corners without faces.
fixtures::ByteWriter BoxRoomMesh(bool fEmpty = false)
{
    const float s = 4.0f;
    // The bits of a corner's index choose its axes: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5
    // is binary 101, so it is {s, 0, s}. The face table below relies on this order.
    const float corners[8][3] = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0},
                                 {0, 0, s}, {s, 0, s}, {0, s, s}, {s, s, s}};
    const UINT32 faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    fixtures::ByteWriter out;
    // The counts must match the records that follow. The empty variant still announces its 8
    // corners but 0 faces, and returns before any face is written.
    out.U32(1).I32(8).I32(fEmpty ? 0 : 12);
    for (const auto& c : corners)
        out.F32(c[0]).F32(c[1]).F32(c[2]);
    if (fEmpty)
        return out;
    for (const auto& f : faces)
    {
        out.U32(f[0]).U32(f[1]).U32(f[2]);
        for (int i = 0; i < 6; ++i)
            out.F32(0.0f);
        // Texture 1 is the second record WriteLevelWith writes, wall.tga.
        out.U32(1).U8(0);
    }
    return out;
}

// Two triangles apart on the floor, the first untextured (texture 0), the
// second textured; or the second naming vertex uiBadIndex, or the first
// vertex at x flFirstX.
fixtures::ByteWriter TwoTrianglesMesh(UINT32 uiBadIndex = 5, float flFirstX = 0.0f)
{
    const float corners[6][3] = {{flFirstX, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                 {2, 0, 0}, {2, 0, 1}, {3, 0, 0}};
    // The fourth column is the texture number. Six vertices make 0 to 5 the valid indices, so the
    // default uiBadIndex of 5 gives a sound mesh.
    const UINT32 faces[2][4] = {{0, 1, 2, 0}, {3, 4, uiBadIndex, 1}};
    fixtures::ByteWriter out;
    out.U32(1).I32(6).I32(2);
    for (const auto& c : corners)
        out.F32(c[0]).F32(c[1]).F32(c[2]);
    for (const auto& f : faces)
    {
        out.U32(f[0]).U32(f[1]).U32(f[2]);
        for (int i = 0; i < 6; ++i)
            out.F32(0.0f);
        out.U32(f[3]).U8(0);
    }
    return out;
}

// The processed level's counts (8 bytes), its two texture records of
// version 3 with their count, and the terminator come before the first
// sub-mesh record.
constexpr size_t FIRST_SUBMESH_KIND = 8 + 2 + 2 * 282 + 4;

// Each test gets its own folder with the texture and the game data in place, and must write
// Box.lvl itself. m_dir is declared first and so destroyed last, after the display's destructor
// has closed the log that lies inside it.
class CompileLevelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The tests name their files relative to the game directory, so it has to point at the
        // temporary folder before anything is built.
        SetGameDirectory(m_dir.Path().c_str());
        srInit();
        RegisterTextureStreams();
        fixtures::TargaImage image{1, 1, {0xFF808080}};
        m_dir.WriteFile("Levels/Bitmaps/wall.tga", fixtures::WriteTarga(image, {}));
        m_dir.WriteFile("Levels/Box.kgd", fixtures::KgdBytes());
    }
    void TearDown() override
    {
        // A build that ended in a throw may not have reached its own closing of the log.
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        srExit();
        SetGameDirectory("");
    }
    void WriteLevel(bool fEmpty, bool fLight = true)
    {
        WriteLevelWith(BoxRoomMesh(fEmpty), fLight);
    }
    void WriteLevelWith(const fixtures::ByteWriter& mesh, bool fLight)
    {
        fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
        level.mesh = mesh;
        level.textures = fixtures::ByteWriter();
        // The order of the records gives the texture numbers used by the faces: 0 for the
        // untextured entry, 1 for wall.tga. The count must equal the records written.
        level.textures.U16(2);
        fixtures::WriteTexture(level.textures, 3, "");
        fixtures::WriteTexture(level.textures, 3, "wall.tga");
        level.lights = fixtures::ByteWriter();
        // Without a light the section is still there, as a bare count of 0.
        level.lights.U16(fLight ? 1 : 0);
        if (fLight)
            fixtures::WriteLight(level.lights, 2, "Sun");
        m_dir.WriteFile("Levels/Box.lvl", level.Bytes());
    }
    std::string Log() const
    {
        std::vector<UINT8> bytes = m_dir.ReadFile("Levels/Box.log");
        return std::string(bytes.begin(), bytes.end());
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
};

TEST_F(CompileLevelTest, BoxRoomRunsEveryStageInOrderAndMakesBothFiles)
{
    WriteLevel(false);
    gfAllLevelsRun = true;
    EXPECT_TRUE(OctBuildLevel(nullptr, "Levels\\Box.oct"));
    gfAllLevelsRun = false;
    const std::string log = Log();
    // Searching backwards from position 0 can match only at the very start, so this compares the
    // log's opening and ignores the rest. The 9 vertices are the room's 8 corners plus the empty
    // slot 0.
    EXPECT_EQ(log.rfind("Now chewing level.\n\n"
                        "\n\nNumber of Verticies: 9   Number of polygons: 12\n"
                        "Number of Redundant Verticies: 0\n"
                        "\nReading GameData...\n"
                        "\nBuilding OctBuildPreTree ---------------------\n"
                        "\nWARNING: Could not find and\\or open region file.\n\n",
                        0),
              0u);
    // The stages in their order.
    size_t at = 0;
    for (const char* zStage : {"Sorting and optimizing graphic polygons",
                               "Inserting polygons and vertices into regions",
                               "Octree Statistics:",
                               "Number of Nodes: ",
                               "World Dimensions:",
                               "Inserting props and particles into regions",
                               "Compiling OctPreTree",
                               "Poly List Len: ",
                               "Calculating Vertex Lighting",
                               "possible light/vertex combinations",
                               "props receive sunlight",
                               "Sorting Materials and Textures",
                               "Creating Submeshes",
                               "Number of Submeshes: ",
                               "Normal,",
                               "Building Path Lists",
                               "Path Nodes Created",
                               "Graphic Data Bounding Box:",
                               "Writing Oct File",
                               "Submesh 0:",
                               "Totals:",
                               "Total duplicated vertices: ",
                               "Writing PVL File"})
    {
        // Each search starts at the previous hit, so a stage logged too early is not found and the
        // test fails. The assertion has to stop the loop, because npos as the next starting point
        // would make every later search fail too.
        const size_t found = log.find(zStage, at);
        ASSERT_NE(found, std::string::npos) << zStage;
        at = found;
    }
    // Every polygon of the room found an automatic region.
    EXPECT_EQ(log.find("not found in ANY region"), std::string::npos);
    EXPECT_EQ(log.find("not found in correct region"), std::string::npos);
    EXPECT_EQ(log.find("invalid submesh"), std::string::npos);
    EXPECT_TRUE(m_dir.Exists("Levels/Box.oct"));
    EXPECT_TRUE(m_dir.Exists("Levels/Box.pvl"));
    // The sunlight light gives the sub-meshes one sunlight array.
    const std::vector<UINT8> pvl = m_dir.ReadFile("Levels/Box.pvl");
    // The read below takes four bytes. The offset is 8 + 2 + 564 + 4 = 578, so it covers bytes 578
    // to 581.
    ASSERT_GT(pvl.size(), FIRST_SUBMESH_KIND + 4);
    // The low byte of the kind word is shifted out, and the number of sunlight arrays is what
    // remains above it.
    EXPECT_EQ(GetLE32(&pvl[FIRST_SUBMESH_KIND]) >> 8, 1u);
    EXPECT_FALSE(m_dir.Exists("NewLevel.oct"));
    EXPECT_FALSE(m_dir.Exists("NewLevel.lvl"));
    ASSERT_FALSE(m_display.prints.empty());
    EXPECT_EQ(m_display.prints.front().text, "OctBuild Version 34");
    EXPECT_TRUE(GetBuildStatus().fReleased);
}

// Both builds run in one process and write to the same names, so state left over from the first
// build would show up as a difference in the second.
TEST_F(CompileLevelTest, TheSameLevelCompiledTwiceGivesTheSameFiles)
{
    WriteLevel(false);
    gfAllLevelsRun = true;
    ASSERT_TRUE(OctBuildLevel(nullptr, "Levels\\Box.oct"));
    const std::vector<UINT8> oct = m_dir.ReadFile("Levels/Box.oct");
    const std::vector<UINT8> pvl = m_dir.ReadFile("Levels/Box.pvl");
    ASSERT_TRUE(OctBuildLevel(nullptr, "Levels\\Box.oct"));
    gfAllLevelsRun = false;
    EXPECT_EQ(m_dir.ReadFile("Levels/Box.oct"), oct);
    EXPECT_EQ(m_dir.ReadFile("Levels/Box.pvl"), pvl);
    // Two empty reads would also compare equal, so the size shows that there was something to
    // compare.
    EXPECT_GT(oct.size(), 245u);
}

TEST_F(CompileLevelTest, WithoutPathingOrLightsTheirStagesAndDataAreLeftOut)
{
    WriteLevel(false, false);
    gfAllLevelsRun = true;
    // Clearing this option must come after the fixture's display is built, as its constructor
    // resets the options. ResetBuildOptions below puts it back once the build is done.
    gfBuildPathing = false;
    ASSERT_TRUE(OctBuildLevel(nullptr, "Levels\\Box.oct"));
    gfAllLevelsRun = false;
    ResetBuildOptions();
    const std::string log = Log();
    EXPECT_EQ(log.find("Calculating Vertex Lighting"), std::string::npos);
    EXPECT_EQ(log.find("props receive sunlight"), std::string::npos);
    EXPECT_EQ(log.find("Building Path Lists"), std::string::npos);
    const std::vector<UINT8> oct = m_dir.ReadFile("Levels/Box.oct");
    // The last field read below covers bytes 180 to 183, well within this size.
    ASSERT_GT(oct.size(), 245u);
    // Path node count, spacing, edge nodes and head room.
    for (size_t at : {126u, 172u, 176u, 180u})
        EXPECT_EQ(GetLE32(&oct[at]), 0u) << at;
    // The first sub-mesh record's kind word carries no sunlight count.
    const std::vector<UINT8> pvl = m_dir.ReadFile("Levels/Box.pvl");
    ASSERT_GT(pvl.size(), FIRST_SUBMESH_KIND + 4);
    EXPECT_EQ(GetLE32(&pvl[FIRST_SUBMESH_KIND]) >> 8, 0u);
}

TEST_F(CompileLevelTest, SubMeshLinesNameEachKindAndCountNoDuplicateWhereNoneIsMade)
{
    // The triangles share no vertex and differ in texture, so each becomes a sub-mesh of its own
    // with 3 vertices. The totals are therefore 2 faces and 2 * 3 = 6 vertices, with nothing
    // duplicated.
    WriteLevelWith(TwoTrianglesMesh(), false);
    gfAllLevelsRun = true;
    ASSERT_TRUE(OctBuildLevel(nullptr, "Levels\\Box.oct"));
    gfAllLevelsRun = false;
    const std::string log = Log();
    // The test image has an alpha channel.
    EXPECT_NE(log.find("\t3 Vertices  \t(Subtractive Alpha)"), std::string::npos) << log;
    EXPECT_NE(log.find("\t3 Vertices  \t(Untextured)"), std::string::npos) << log;
    EXPECT_EQ(log.find("(Additive Alpha)"), std::string::npos);
    EXPECT_NE(log.find("Totals:      \t2 Faces,  \t6 Vertices\n"
                       "Total duplicated vertices: 0\n"),
              std::string::npos)
        << log;
}

TEST_F(CompileLevelTest, FaceVertexIndexThatWrapsToTheEmptySlotIsRefused)
{
    // The reader moves indices up by one, because slot 0 is kept empty. 0xFFFFFFFF + 1 wraps to 0,
    // the empty slot, and 6 + 1 = 7 lies just past the last vertex, 6. A check of the upper bound
    // alone would miss the first case.
    for (UINT32 uiBad : {0xFFFFFFFFu, 6u})
    {
        WriteLevelWith(TwoTrianglesMesh(uiBad), false);
        gfAllLevelsRun = true;
        try
        {
            OctBuildLevel(nullptr, "Levels\\Box.oct");
            // ADD_FAILURE records the failure and carries on, so the flag and the log are still
            // put right below.
            ADD_FAILURE() << uiBad << " compiled";
        }
        catch (const BuildFatal& e)
        {
            // The message counts polygons from 1 but the corners of a polygon from 0: the bad
            // index is the third corner of the second face. The sum wraps in 32 bits just as the
            // reader's does, so the expected numbers are 0 and 7.
            EXPECT_EQ(std::string(e.what()),
                      "Mesh Read: Polygon 2 Vertex 2 has invalid index: " +
                          std::to_string(uiBad + 1) + ".");
        }
        gfAllLevelsRun = false;
        // Every pass builds under the same log name, so the log of the refused build is closed
        // before the next one starts.
        BuildLog(BUILD_LOG_CLOSE, nullptr);
    }
}

TEST_F(CompileLevelTest, VertexOutsideTheLevelSpaceIsRefused)
{
    // A position that is no number would make the weld cells undefined; a
    // huge one would overflow them.
    for (float flX : {std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), -1.0e30f, 2.0e7f})
    {
        WriteLevelWith(TwoTrianglesMesh(5, flX), false);
        gfAllLevelsRun = true;
        try
        {
            OctBuildLevel(nullptr, "Levels\\Box.oct");
            ADD_FAILURE() << flX << " compiled";
        }
        catch (const BuildFatal& e)
        {
            // Only the start of the message is compared, since the position after it differs from
            // pass to pass. Vertex 1 is the mesh's first vertex, again counted past the empty
            // slot.
            EXPECT_EQ(std::string(e.what()).rfind("Mesh Read: Vertex 1 lies outside the level space: ",
                                                  0),
                      0u)
                << e.what();
        }
        gfAllLevelsRun = false;
        BuildLog(BUILD_LOG_CLOSE, nullptr);
    }
}

TEST_F(CompileLevelTest, LevelWithoutFacesIsRefusedByTheReader)
{
    WriteLevel(true);
    gfAllLevelsRun = true;
    // Only the type of the exception is checked here; the log below pins down which refusal it was
    // and that no later stage had begun.
    EXPECT_THROW(OctBuildLevel(nullptr, "Levels\\Box.oct"), BuildFatal);
    gfAllLevelsRun = false;
    EXPECT_EQ(Log(), "Now chewing level.\n\n\n\nCould not process LVL file.\n");
}

// SetUp writes the texture and the game data but no level, so simply not calling WriteLevel leaves
// Box.lvl absent.
TEST_F(CompileLevelTest, MissingLevelFileIsAnError)
{
    gfAllLevelsRun = true;
    try
    {
        OctBuildLevel(nullptr, "Levels\\Box.oct");
        FAIL();
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "Could not find and\\or open level file.\n");
    }
    gfAllLevelsRun = false;
    EXPECT_EQ(Log(), "Now chewing level.\n\n\n\nCould not find and\\or open level file.\n");
}

TEST_F(CompileLevelTest, GameDataOutsideTheLevelSpaceIsRefused)
{
    WriteLevel(false);
    fixtures::KgdList plain = fixtures::PlainList();
    // The level itself is sound and only one vertex of the plain list is moved away, so the
    // refusal has to come from the check on the game data.
    plain.vertices[0] = {1.0e30f, 0.0f, 0.0f};
    m_dir.WriteFile("Levels/Box.kgd", fixtures::KgdFileBytes(plain, fixtures::ConditionalList()));
    gfAllLevelsRun = true;
    try
    {
        OctBuildLevel(nullptr, "Levels\\Box.oct");
        ADD_FAILURE() << "compiled";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "\n Error -- The game data lies outside the level space.\n");
    }
    gfAllLevelsRun = false;
}

TEST_F(CompileLevelTest, MissingGameDataIsAnError)
{
    WriteLevel(false);
    // The file exists but holds no bytes: this overwrites the one SetUp wrote. An empty game data
    // file must stop the build just as a fatal error elsewhere does.
    m_dir.WriteFile("Levels/Box.kgd", std::vector<UINT8>{});
    gfAllLevelsRun = true;
    EXPECT_THROW(OctBuildLevel(nullptr, "Levels\\Box.oct"), BuildFatal);
    gfAllLevelsRun = false;
}
} // namespace
