// The whole level build: a two-room level made here (its editor file, its
// collision data, its region file, a door prop and a named position) is
// compiled in a temporary game directory; the octree and processed level
// files replace old read-only ones, and the game's own readers load them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/KgdWriter.h"
#include "fixtures/LevelFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/dvBinIStream.h"
#include "screens/AutomapData.h"
#include "sr/srCore.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// Metres. Two rooms of 6 x 6 side by side, a wall 3 high between them at
// x = 6 with a doorway from z = 1.5 to z = 4.5 that the door prop closes.
// Path nodes are 1 m apart, their cells' edges on whole metres.
constexpr float ROOM = 6.0f;
constexpr float WALL_HEIGHT = 3.0f;
constexpr float DOOR_LOW_Z = 1.5f;
constexpr float DOOR_HIGH_Z = 4.5f;
constexpr float UNITS = 500.0f;
constexpr UINT32 WALL_TEXTURE = 1;

using Point = std::array<float, 3>;

struct Triangles
{
    std::vector<Point> vertices;
    std::vector<std::array<UINT32, 3>> faces;
    std::vector<Point> normals;

    // A quad a b c d (in order around it) facing along the normal.
    void Quad(Point a, Point b, Point c, Point d, Point normal)
    {
        const UINT32 n = static_cast<UINT32>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        faces.push_back({n, n + 1, n + 2});
        faces.push_back({n, n + 2, n + 3});
        normals.insert(normals.end(), {normal, normal});
    }
};

// The floor and both sides of the wall pieces.
Triangles TwoRooms()
{
    Triangles t;
    t.Quad({0, 0, 0}, {0, 0, ROOM}, {2 * ROOM, 0, ROOM}, {2 * ROOM, 0, 0}, {0, 1, 0});
    for (const auto& [z0, z1] : {std::pair{0.0f, DOOR_LOW_Z}, std::pair{DOOR_HIGH_Z, ROOM}})
    {
        t.Quad({ROOM, 0, z0}, {ROOM, WALL_HEIGHT, z0}, {ROOM, WALL_HEIGHT, z1}, {ROOM, 0, z1},
               {-1, 0, 0});
        t.Quad({ROOM, 0, z0}, {ROOM, 0, z1}, {ROOM, WALL_HEIGHT, z1}, {ROOM, WALL_HEIGHT, z0},
               {1, 0, 0});
    }
    return t;
}

void Floats(fixtures::ByteWriter& out, std::initializer_list<float> values)
{
    for (float f : values)
        out.F32(f);
}

// A static mesh record (version 1) of the triangles, every face textured.
void WriteMesh(fixtures::ByteWriter& out, const Triangles& t, UINT32 uiTexture)
{
    out.U32(1).I32(static_cast<INT32>(t.vertices.size())).I32(static_cast<INT32>(t.faces.size()));
    for (const Point& p : t.vertices)
        Floats(out, {p[0], p[1], p[2]});
    for (const auto& f : t.faces)
    {
        out.U32(f[0]).U32(f[1]).U32(f[2]);
        Floats(out, {0, 0, 1, 0, 1, 1});
        out.U32(uiTexture).U8(0);
    }
}

// The door panel around its key position: 0.2 thick, 3 high, 3 wide.
Triangles DoorPanel()
{
    Triangles t;
    const float x = 0.1f, h = WALL_HEIGHT, w = (DOOR_HIGH_Z - DOOR_LOW_Z) / 2;
    t.Quad({-x, 0, -w}, {-x, h, -w}, {-x, h, w}, {-x, 0, w}, {-1, 0, 0});
    t.Quad({x, 0, -w}, {x, 0, w}, {x, h, w}, {x, h, -w}, {1, 0, 0});
    t.Quad({-x, h, -w}, {x, h, -w}, {x, h, w}, {-x, h, w}, {0, 1, 0});
    return t;
}

// A collidable door prop: a transform object whose one part stands in the
// doorway at frame 0 and is lifted 5 m clear at frame 1.
void WriteDoorProp(fixtures::ByteWriter& out)
{
    const float cz = (DOOR_LOW_Z + DOOR_HIGH_Z) / 2;
    out.U8(9).U8(0).U8(0);
    Floats(out, {ROOM, 0, cz});
    out.U32(1); // the option bits: the prop matters to paths
    out.FixedString("door", 64);
    out.U8(0); // no segments
    // The animated object.
    out.U8(9).U8(0).U8(0).U8(0).U8(0).U8(0).U8(1);
    out.F32(15.0f).U8(0).U8(0).F32(1.0f);
    out.FixedString("door", 50);
    out.U8(1);
    Floats(out, {ROOM - 0.1f, 0, DOOR_LOW_Z, ROOM + 0.1f, WALL_HEIGHT, DOOR_HIGH_Z});
    out.U8(0); // animated lights
    out.U8(1); // one transform
    out.U8(0).U8(1).U8(0);
    WriteMesh(out, DoorPanel(), 0);
    out.U16(0); // textures of the frame
    out.U8(0).U8(2).U32(0).U32(0).U32(2);
    Floats(out, {ROOM, 0, cz, 0, 0, 1, 0, 1, 1, 1});
    Floats(out, {ROOM, 5, cz, 0, 0, 1, 0, 1, 1, 1});
    out.U8(0); // trigger flag
    out.U8(0); // option flag
}

fixtures::KgdList Collision()
{
    const Triangles t = TwoRooms();
    fixtures::KgdList list;
    list.vertices = t.vertices;
    for (size_t f = 0; f < t.faces.size(); ++f)
    {
        fixtures::KgdFace face;
        face.corners = {static_cast<INT32>(t.faces[f][0]), static_cast<INT32>(t.faces[f][1]),
                        static_cast<INT32>(t.faces[f][2])};
        face.normal = t.normals[f];
        face.iKind = t.normals[f][1] > 0.5f ? 1 : 0;
        list.faces.push_back(face);
    }
    list.box = {0, 0, 0, 2 * ROOM, WALL_HEIGHT, ROOM};
    return list;
}

// The current region-file form: one region per room, in editor units.
std::vector<UINT8> RegionFile()
{
    fixtures::ByteWriter out;
    out.U32(0xFFFFFFFB).U32(2);
    for (float x0 : {-1.0f, ROOM})
    {
        const float x1 = x0 < 0 ? ROOM : 2 * ROOM + 1;
        out.U32(7).U16(0).U32(9);
        for (int k = 0; k < 8; ++k)
            Floats(out, {k & 1 ? x1 : x0, k & 2 ? 4.0f : -1.0f, k & 4 ? ROOM + 1 : -1.0f});
    }
    return out.Data();
}

std::vector<UINT8> EditorLevelFile()
{
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = fixtures::ByteWriter();
    WriteMesh(level.mesh, TwoRooms(), WALL_TEXTURE);
    level.textures = fixtures::ByteWriter();
    level.textures.U16(2);
    fixtures::WriteTexture(level.textures, 3, "");
    fixtures::WriteTexture(level.textures, 3, "wall.tga");
    level.lights = fixtures::ByteWriter();
    level.lights.U16(1);
    fixtures::WriteLight(level.lights, 2, "Sun");
    level.props = fixtures::ByteWriter();
    level.props.U32(1);
    WriteDoorProp(level.props);
    level.namedPositions = fixtures::ByteWriter();
    level.namedPositions.U32(1);
    level.namedPositions.U8(1).FixedString("START", 128);
    Floats(level.namedPositions, {1.5f, 0.5f, 1.5f});
    level.namedPositions.U32(90).U32(0).U32(0).U32(0);
    return level.Bytes();
}

class LevelBuildEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.EnterAsWorkingDirectory();
        srInit();
        RegisterTextureStreams();
        m_dir.WriteFile("Levels/Bitmaps/wall.tga",
                        fixtures::WriteTarga(fixtures::TargaImage{1, 1, {0xFF808080}}, {}));
        m_dir.WriteFile("Levels/Two.lvl", EditorLevelFile());
        m_dir.WriteFile("Levels/Two.kgd", fixtures::KgdFileBytes(Collision(), {}));
        m_dir.WriteFile("Levels/Two.cub", RegionFile());
        // Old run-time files, read-only.
        for (const char* zOld : {"Levels/Two.oct", "Levels/Two.pvl"})
        {
            m_dir.WriteFile(zOld, std::string("stale"));
            chmod((m_dir / zOld).c_str(), 0444);
        }
    }
    void TearDown() override
    {
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        gpOctree = nullptr;
        srExit();
        SetGameDirectory("");
    }

    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
};

// The automap section sits just before the processed level's terminator
// and trailing value (the editor file has nothing after its fixed part).
std::vector<UINT32> AutomapCells(const std::vector<UINT8>& pvl, float* pflCellSize)
{
    const size_t end = pvl.size() - 8;
    for (size_t n = 0; 8 + 4 * n <= end; ++n)
    {
        const size_t at = end - 4 * n - 8;
        if (GetLE32(&pvl[at + 4]) != n)
            continue;
        UINT32 bits = GetLE32(&pvl[at]);
        std::memcpy(pflCellSize, &bits, 4);
        std::vector<UINT32> keys;
        for (size_t i = 0; i < n; ++i)
            keys.push_back(GetLE32(&pvl[at + 8 + 4 * i]));
        return keys;
    }
    return {};
}

TEST_F(LevelBuildEndToEnd, TwoRoomsCompileIntoFilesTheGameReads)
{
    gfAllLevelsRun = true;
    ASSERT_TRUE(OctBuildLevel(nullptr, "Levels\\Two.oct"));
    gfAllLevelsRun = false;
    const std::vector<UINT8> oct = m_dir.ReadFile("Levels/Two.oct");
    const std::vector<UINT8> pvl = m_dir.ReadFile("Levels/Two.pvl");
    ASSERT_GT(oct.size(), 245u) << "the read-only stale file was replaced";
    ASSERT_GT(pvl.size(), 8u);
    EXPECT_EQ(CheckOctFileCurrent("Levels\\Two.oct"), OCT_FILE_CURRENT);

    // The region links and sample points of the run-time octree are not
    // built; the reader passes them by.
    fixtures::ExpectNotBuilt notBuilt({"Octree.ReadRegionLinks", "Octree.ReadSamplePoints"});
    GameData* pGameData = nullptr;
    auto pTree = std::make_unique<Octree>("Levels\\Two.oct", &pGameData);
    std::unique_ptr<GameData> ownGameData(pGameData);
    ASSERT_FALSE(pTree->Failed());
    ASSERT_NE(pGameData, nullptr);
    EXPECT_GT(pGameData->iNumSurfaces, 0);

    // One sub-mesh per room at least, counted alike by both files.
    EXPECT_EQ(GetLE32(&pvl[0]), pTree->ulNumSubMeshes);
    EXPECT_EQ(GetLE32(&pvl[4]), pTree->ulNumMeshes);
    EXPECT_GE(pTree->ulNumSubMeshes, 2u);

    // Path nodes in both rooms and in the doorway, where the door makes
    // them conditional; none where the wall stands.
    ASSERT_NE(pTree->pPathing, nullptr);
    Pathing& planner = *pTree->pPathing;
    EXPECT_GT(planner.m_ulNumPathNodes, 40u);
    for (float x : {2.5f, 9.5f, 5.5f, 6.5f})
    {
        Vector3 p{x * UNITS, 10.0f, 3.5f * UNITS};
        EXPECT_TRUE(planner.FindNode(p, true)) << x;
    }
    for (float x : {5.5f, 6.5f})
    {
        Vector3 doorway{x * UNITS, 10.0f, 2.5f * UNITS};
        EXPECT_NE(planner.GetNodeValueAt(doorway) & PN_TOUCHES_CONDITIONAL, 0u) << x;
        Vector3 wall{x * UNITS, 10.0f, 0.5f * UNITS};
        EXPECT_FALSE(planner.FindNode(wall, true)) << "beside the wall at " << x;
    }
    Vector3 room{2.5f * UNITS, 10.0f, 2.5f * UNITS};
    EXPECT_EQ(planner.GetNodeValueAt(room) & PN_TOUCHES_CONDITIONAL, 0u);
    ASSERT_EQ(planner.m_ulNumCondPaths, 1u);
    EXPECT_STREQ(planner.m_pCondPaths[0].name, "door");

    float flCellSize = 0.0f;
    const std::vector<UINT32> cells = AutomapCells(pvl, &flCellSize);
    EXPECT_EQ(flCellSize, AUTOMAP_DEFAULT_CELL_SIZE);
    EXPECT_GE(cells.size(), 4u) << "12 x 6 m of floor in 4 m cells";
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
}

// Whether a route point or a point between two lies in the doorway's cells.
bool RouteThroughDoorway(const Path& path)
{
    for (UINT32 i = 0; i < path.usCount; ++i)
        for (int s = 0; s <= 100; ++s)
        {
            const float t = static_cast<float>(s) / 100;
            const Vector3& a = path.points[i];
            const Vector3& b = path.points[i + 1];
            const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            if (std::fabs(x - ROOM * UNITS) < UNITS && z > DOOR_LOW_Z * UNITS &&
                z < DOOR_HIGH_Z * UNITS)
                return true;
        }
    return false;
}

TEST_F(LevelBuildEndToEnd, ThePlannerRoutesThroughTheDoorwayUntilTheDoorCloses)
{
    gfAllLevelsRun = true;
    ASSERT_TRUE(OctBuildLevel(nullptr, "Levels\\Two.oct"));
    gfAllLevelsRun = false;
    fixtures::ExpectNotBuilt notBuilt({"Octree.ReadRegionLinks", "Octree.ReadSamplePoints"});
    GameData* pGameData = nullptr;
    auto pTree = std::make_unique<Octree>("Levels\\Two.oct", &pGameData);
    std::unique_ptr<GameData> ownGameData(pGameData);
    ASSERT_FALSE(pTree->Failed());
    ASSERT_NE(pTree->pPathing, nullptr);
    Pathing& planner = *pTree->pPathing;
    // Only the path nodes answer: no creatures, every sight line clear.
    gpOctree = nullptr;

    // From room A to room B on a line that the wall cuts.
    const Vector3 from{2.5f * UNITS, 0.0f, 0.5f * UNITS};
    const Vector3 to{9.5f * UNITS, 0.0f, 0.5f * UNITS};
    auto plan = [&](PathRequest& q)
    {
        q.iMoverId = 7;
        q.flMoveAllowance = 1e6f;
        q.vPosition = from;
        q.vTarget = to;
        q.pPath->SetSingleTarget(from, to);
        return planner.AStar(q, 100.0f, 0.0f);
    };
    PathRequest open;
    ASSERT_EQ(plan(open), ASTAR_REACHED);
    EXPECT_GE(open.pPath->usCount, 2) << "the route turns at the doorway";
    EXPECT_TRUE(RouteThroughDoorway(*open.pPath));

    // The door shut (its frame 0) blocks the doorway's nodes.
    const UINT32 ulDoor = planner.FindConditionalByName("door", nullptr, nullptr);
    ASSERT_NE(ulDoor, 0u);
    planner.SetConditionalFrame(ulDoor, 0);
    PathRequest shut;
    EXPECT_NE(plan(shut), ASTAR_REACHED);
    planner.SetConditionalFrame(ulDoor, 1);
    PathRequest reopened;
    EXPECT_EQ(plan(reopened), ASTAR_REACHED);
}
} // namespace
