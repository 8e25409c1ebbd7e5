// The demo level from its readable description through the game's level
// compiler: the description's faults are refused by line, its walls face
// into their rooms, it compiles to the same files every time, the octree
// and the processed level agree, and the planner finds the way from the
// hall up the corridor into the second room through its doorway.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelSupport.h"
#include "demo/DemoLevels.h"
#include "fixtures/NotBuiltFixtures.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

namespace
{
using demotest::UNITS;

// ---- the description --------------------------------------------------------------

TEST(DemoLevelSourceTest, ALineThatDoesNotParseIsRefusedWithItsLine)
{
    const std::string head = "level Levels\\T\\T\n"
                             "image a.tga brick 1 2 3\n"
                             "texture t a.tga\n";
    // One faulty line and the start of the message it must produce. Several cases sit just outside
    // a limit, such as action 76 where 75 is the highest, or counts 0 and 10 around the allowed 1
    // to 9.
    struct Case
    {
        std::string line;
        std::string reason;
    } cases[] = {
        {"wall nosuch 0 0 1 0 0 1", "no texture \"nosuch\""},
        {"floor t 0 0 1", "a number is missing"},
        {"floor t 0 0 1 1 nan", "a number is missing or not finite"},
        {"teleport 1 2 3", "unknown keyword \"teleport\""},
        {"image b.tga plaid 1 2 3", "no pattern \"plaid\""},
        {"image b.tga brick 1 2 300", "a colour value must be 0 to 255"},
        {"texture u missing.tga", "no image or image list \"missing.tga\""},
        {"animation x.ifl", "an image list needs a frame"},
        {"fog 0.5 1 80 9", "unexpected \"9\""},
        {"door t 0 0 0 1 2 90 Gate 9", "unexpected \"9\""},
        {"trigger T 76 0 0 0 1", "a trigger's action is a whole number from 0 to 75"},
        {"trigger T 1.5 0 0 0 1", "a trigger's action is a whole number from 0 to 75"},
        {"trigger T -1 0 0 0 1", "a trigger's action is a whole number from 0 to 75"},
        {"trigger T 34 0 0 0 0", "a trigger's radius must be above 0"},
        {"trigger T 34 0 0 0", "a number is missing"},
        {"triggerbox B 0 0 0 0 1 1 1 1 sideways",
         "a trigger box pushes west, east, down, up, south or north"},
        {"triggerbox B 0 1 0 0 0 1 1 1 up",
         "a trigger box runs from its lower to its upper corner"},
        {"triggerbox B 0 0 0 0 1 1 1 0.5 up",
         "a trigger box's strength is a whole number from 1 on"},
        {"triggerbox B 76 0 0 0 1 1 1 1 up", "a trigger's action is a whole number from 0 to 75"},
        {"generator G 0 0 0 100 60", "a word is missing"},
        {"generator G 0 0 0 0 60 Demo Meadow",
         "a generator's chance is a whole percentage from 1 to 100"},
        {"generator G 0 0 0 101 60 Demo Meadow",
         "a generator's chance is a whole percentage from 1 to 100"},
        {"generator G 0 0 0 50 0 Demo Meadow",
         "a generator's period is a whole number of seconds from 1 to 65535"},
        {"generator G 0 0 0 50 2.5 Demo Meadow",
         "a generator's period is a whole number of seconds from 1 to 65535"},
        {"generator ANameOfMoreThanThirtyOneLettersToo 0 0 0 50 60 T",
         "a generator's name has at most 31 characters"},
        {"lock door1switch 2 BrassKey more", "unexpected \"more\""},
        {"trap T 3 BrassKey", "unexpected \"BrassKey\""},
        {"monster Goblin 1 0 2", "a number is missing"},
        {"monster Goblin 1 0 2 90 0", "a group has 1 to 9 monsters"},
        {"monster Goblin 1 0 2 90 10", "a group has 1 to 9 monsters"},
        {"monster Goblin 1 0 2 90 2x", "a group has 1 to 9 monsters"},
        {"monster Goblin 1 0 2 90 2 3", "unexpected \"3\""},
        {"footsteps Outdoors Grass", "no acoustic environment \"Outdoors\""},
        {"footsteps OutdoorsFlat Lawn", "no floor surface \"Lawn\""},
        {"footsteps OutdoorsFlat", "a word is missing"},
        {"footsteps OutdoorsFlat Grass Stone", "unexpected \"Stone\""},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new directory and a new level object, so nothing parsed for one line
        // can affect the next.
        fixtures::TempDir dir;
        dir.WriteFile("bad.txt", head + c.line + "\n");
        DemoLevelSource level;
        std::string error;
        EXPECT_FALSE(ReadDemoLevelSource(dir / "bad.txt", &level, &error)) << c.line;
        // The reason is searched for together with file name and line, so the right complaint
        // about the wrong line fails. Text before or after this part of the message is allowed.
        EXPECT_NE(error.find("bad.txt line 4: " + c.reason), std::string::npos)
            << c.line << " -> " << error;
    }
}

TEST(DemoLevelSourceTest, ANamedDoorAndItsSwitchTakeTheNameAndOthersAreNumbered)
{
    fixtures::TempDir dir;
    dir.WriteFile("doors.txt", std::string("level Levels\\T\\T\n"
                                           "image a.tga brick 1 2 3\n"
                                           "texture t a.tga\n"
                                           "floor t 0 0 4 4 0\n"
                                           "door t 0 0 0 1 2 90\n"
                                           "door t 2 0 0 1 2 90 Gate\n"));
    DemoLevelSource level;
    std::string error;
    ASSERT_TRUE(ReadDemoLevelSource(dir / "doors.txt", &level, &error)) << error;
    ASSERT_EQ(level.doors.size(), 2u);
    // The first door has no name, so the two-argument form has to fall back to the name made from
    // its index, the same one the index-only form gives.
    EXPECT_EQ(DemoDoorName(level.doors[0], 0), DemoDoorName(0));
    EXPECT_EQ(DemoDoorSwitchName(level.doors[0], 0), DemoDoorSwitchName(0));
    // A given name replaces the numbered one for the door and its switch alike, although this
    // door's index is 1.
    EXPECT_EQ(DemoDoorName(level.doors[1], 1), "Gate");
    EXPECT_EQ(DemoDoorSwitchName(level.doors[1], 1), "Gate");
    EXPECT_FLOAT_EQ(level.doors[1].flAngle, 90.0f);
}

TEST(DemoLevelSourceTest, AGeneratorTakesItsPlaceChancePeriodAndTheRestOfTheLineAsTable)
{
    DemoLevelSource level;
    std::string error;
    ASSERT_TRUE(ParseDemoLevelSource("level Levels\\T\\T\n"
                                     "image a.tga brick 1 2 3\n"
                                     "texture t a.tga\n"
                                     "floor t 0 0 4 4 0\n"
                                     "generator GEN1 1 0.5 2 40 90 Demo  Meadow\n",
                                     "gen.txt", &level, &error))
        << error;
    ASSERT_EQ(level.generators.size(), 1u);
    const DemoGenerator& g = level.generators[0];
    EXPECT_EQ(g.name, "GEN1");
    // The numbers after the name are read in order: 1 0.5 2 is the place, 40 the chance in percent
    // and 90 the period in seconds.
    EXPECT_EQ(g.position, (DemoPoint{1, 0.5f, 2}));
    EXPECT_EQ(g.ubChance, 40);
    EXPECT_EQ(g.usPeriod, 90);
    // The source has two spaces between the words and the table name has one, so the rest of the
    // line is joined from its words and not copied as it stands.
    EXPECT_EQ(g.table, "Demo Meadow");
}

TEST(DemoLevelSourceTest, AMonsterLineTakesItsSpeciesPlaceHeadingAndCountOfOneByDefault)
{
    DemoLevelSource level;
    std::string error;
    ASSERT_TRUE(ParseDemoLevelSource("level Levels\\T\\T\n"
                                     "image a.tga brick 1 2 3\n"
                                     "texture t a.tga\n"
                                     "floor t 0 0 4 4 0\n"
                                     "monster Tobin 1 0 2 180\n"
                                     "monster Goblin 3 0.5 1 -90 3\n",
                                     "monsters.txt", &level, &error))
        << error;
    ASSERT_EQ(level.monsters.size(), 2u);
    EXPECT_EQ(level.monsters[0].species, "Tobin");
    EXPECT_EQ(level.monsters[0].position, (DemoPoint{1, 0, 2}));
    EXPECT_FLOAT_EQ(level.monsters[0].flHeading, 180.0f);
    // The first monster line ends after its heading 180, so the count falls back to 1; the second
    // one ends in 3.
    EXPECT_EQ(level.monsters[0].uiCount, 1u);
    EXPECT_EQ(level.monsters[1].species, "Goblin");
    EXPECT_EQ(level.monsters[1].position, (DemoPoint{3, 0.5f, 1}));
    // A negative heading is kept as written and not turned into 270.
    EXPECT_FLOAT_EQ(level.monsters[1].flHeading, -90.0f);
    EXPECT_EQ(level.monsters[1].uiCount, 3u);
}

// The footsteps line names the sounds of the floors after it, and the
// collision data carries them: the floor sound at byte 40 of a face, the
// acoustic environment at byte 41.
TEST(DemoLevelSourceTest, FloorsAfterAFootstepsLineCarryItsSoundsIntoTheCollisionData)
{
    DemoLevelSource level;
    std::string error;
    ASSERT_TRUE(ParseDemoLevelSource("level Levels\\T\\T\n"
                                     "image a.tga brick 1 2 3\n"
                                     "texture t a.tga\n"
                                     "floor t 0 0 4 4 0\n"
                                     "footsteps OutdoorsFlat Grass\n"
                                     "floor t 4 0 8 4 0\n",
                                     "steps.txt", &level, &error))
        << error;
    // Each floor rectangle becomes two triangles, in the order of the source: 0 and 1 come from
    // the floor before the footsteps line, 2 and 3 from the one after it. The line therefore
    // affects only what follows it, and the first floor keeps 0 for both values.
    ASSERT_EQ(level.triangles.size(), 4u);
    EXPECT_EQ(level.triangles[0].ubFloorSound, 0);
    EXPECT_EQ(level.triangles[0].ubAcoustics, 0);
    EXPECT_EQ(level.triangles[3].ubFloorSound, 2) << "Grass";
    EXPECT_EQ(level.triangles[3].ubAcoustics, 7) << "OutdoorsFlat";
    const std::vector<UINT8> kgd = DemoCollisionBytes(level);
    // Vertex and face counts, the welded vertices, then 52-byte faces.
    const UINT32 uiVertices = GetLE32(kgd.data());
    const UINT32 uiFaces = GetLE32(kgd.data() + 4);
    ASSERT_EQ(uiFaces, 4u);
    constexpr size_t kFaceSize = 52;
    // Two 4-byte counts take 8 bytes and each vertex takes 12. With 6 welded vertices the faces
    // would start at 8 + 72 = 80, and the last of the four at 80 + 3 * 52 = 236, with its floor
    // sound at byte 276.
    const size_t first = 8 + size_t(uiVertices) * 12;
    // Has to hold before the bytes below are indexed, as operator[] does not check its range.
    ASSERT_GE(kgd.size(), first + 4 * kFaceSize);
    EXPECT_EQ(kgd[first + 40], 0);
    EXPECT_EQ(kgd[first + 3 * kFaceSize + 40], 2);
    EXPECT_EQ(kgd[first + 3 * kFaceSize + 41], 7);
}

TEST(DemoLevelSourceTest, ALevelWithoutGeometryIsRefused)
{
    fixtures::TempDir dir;
    // The comment and the level line are both valid, so the refusal concerns what the file lacks
    // as a whole, and the message names no particular line.
    dir.WriteFile("empty.txt", std::string("# nothing\nlevel Levels\\E\\E\n"));
    DemoLevelSource level;
    std::string error;
    EXPECT_FALSE(ReadDemoLevelSource(dir / "empty.txt", &level, &error));
    EXPECT_NE(error.find("needs its path, a texture and geometry"), std::string::npos) << error;
}

// The cross product of the edges a to b and a to c, left at its natural length because the callers
// mainly need its direction. For corners (0,0,0), (0,0,1), (1,0,0) the edges are (0,0,1) and
// (1,0,0) and the result is (0,1,0), which points up. Swapping two corners flips the sign.
DemoPoint NormalOf(const DemoTriangle& t)
{
    const DemoPoint &a = t.corners[0], &b = t.corners[1], &c = t.corners[2];
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// The counter-clockwise winding is the front: floors face up, the hall's
// own walls face its middle, the pillar's faces face away from its middle.
TEST(DemoLevelSourceTest, FloorsFaceUpAndWallsFaceIntoTheirRooms)
{
    const DemoLevelSource level = demotest::ReadDemoLevel();
    // An empty level would pass the loop below without checking a single floor.
    ASSERT_FALSE(level.triangles.empty());
    int iHallWalls = 0, iPillarFaces = 0;
    for (const DemoTriangle& t : level.triangles)
    {
        const DemoPoint n = NormalOf(t);
        if (t.fFloor)
        {
            EXPECT_GT(n[1], 0.0f);
            continue;
        }
        const std::string& texture = level.textures[t.uiTexture].name;
        // The triangle's centre seen from above, a third of each corner added up; height plays no
        // part in which way a wall faces.
        float cx = 0, cz = 0;
        for (const DemoPoint& p : t.corners)
        {
            cx += p[0] / 3;
            cz += p[2] / 3;
        }
        // The dot product of the normal with the direction from the triangle to the hall's middle
        // at (5, 5), positive when the triangle faces it. A wall centred at (0, 5) with normal (1,
        // 0, 0) gives 1 * 5 = 5, while the same wall turned round gives -5.
        const float toHall = n[0] * (5.0f - cx) + n[2] * (5.0f - cz);
        if (texture == "hallwall")
        {
            ++iHallWalls;
            EXPECT_GT(toHall, 0.0f) << cx << " " << cz;
        }
        else if (texture == "pillar" && std::fabs(n[1]) < 0.5f)
        {
            // Only the pillar's upright faces are counted; a face with a strong vertical part,
            // such as a top, has no side to compare with the hall's middle.
            ++iPillarFaces;
            EXPECT_LT(toHall, 0.0f) << cx << " " << cz;
        }
    }
    // Five walls, the south one in two beside the exit's alcove and a
    // lintel above its gate.
    EXPECT_EQ(iHallWalls, 14);
    // Two triangles for each of four sides. The exact counts also catch a renamed texture, which
    // would leave the direction checks above with nothing to test.
    EXPECT_EQ(iPillarFaces, 8);
}

// ---- the compiled level --------------------------------------------------------------

class DemoLevelBuild : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The parsed source is kept so that tests can look up named positions in the description
        // while they work on the compiled files.
        m_level = demotest::WriteDemoLevel(m_dir);
        m_dir.EnterAsWorkingDirectory();
    }
    void TearDown() override
    {
        // The tree belongs to the fixture and is destroyed after TearDown, so the global must not
        // go on pointing at it.
        gpOctree = nullptr;
        SetGameDirectory("");
    }

    void Compile()
    {
        std::string error;
        std::vector<std::string> compiled;
        ASSERT_TRUE(CompileDemoLevels(m_dir.Path(), &error, &compiled)) << error;
        // The list must hold this one level and nothing else, so a level left out and an extra one
        // both fail.
        ASSERT_EQ(compiled, std::vector<std::string>{DEMO_LEVEL_PATH});
    }

    // The compiled octree, read the way the game reads it.
    void Load()
    {
        SetGameDirectory(m_dir.Path().c_str());
        fixtures::ExpectNotBuilt notBuilt({"Octree.ReadRegionLinks", "Octree.ReadSamplePoints"});
        GameData* pGameData = nullptr;
        // The constructor also hands back the game data through its second argument, and
        // m_pGameData takes ownership of it on the next line, before any assertion can return
        // early. Since a constructor has no return value, Failed() has to be asked separately.
        m_pTree = std::make_unique<Octree>(demotest::OCT_PATH.c_str(), &pGameData);
        m_pGameData.reset(pGameData);
        ASSERT_FALSE(m_pTree->Failed());
        ASSERT_NE(m_pGameData, nullptr);
    }

    // The compiler's log lies next to the level, under the level's path with ".log" added. It is
    // returned as one string so that tests can search it for phrases.
    std::string Log() const
    {
        const std::vector<UINT8> bytes =
            m_dir.ReadFile(demotest::Host(std::string(DEMO_LEVEL_PATH) + ".log"));
        return std::string(bytes.begin(), bytes.end());
    }

    fixtures::TempDir m_dir;
    DemoLevelSource m_level;
    std::unique_ptr<Octree> m_pTree;
    // Members are destroyed in reverse order, so the game data goes first, then the tree, and the
    // directory they were read from last.
    std::unique_ptr<GameData> m_pGameData;
};

TEST_F(DemoLevelBuild, CompilesTwiceToIdenticalFiles)
{
    Compile();
    // The bytes are copied out before the second run, which writes to the same paths.
    const std::vector<UINT8> oct = m_dir.ReadFile(demotest::Host(demotest::OCT_PATH));
    const std::vector<UINT8> pvl = m_dir.ReadFile(demotest::Host(demotest::PVL_PATH));
    // Minimum sizes come first, because two empty or cut-off files would also compare as equal.
    ASSERT_GT(oct.size(), 245u);
    ASSERT_GT(pvl.size(), 8u);
    Compile();
    EXPECT_TRUE(oct == m_dir.ReadFile(demotest::Host(demotest::OCT_PATH)));
    EXPECT_TRUE(pvl == m_dir.ReadFile(demotest::Host(demotest::PVL_PATH)));
}

TEST_F(DemoLevelBuild, TheOctreeAndTheProcessedLevelCountTheSameSubMeshes)
{
    Compile();
    Load();
    const std::vector<UINT8> pvl = m_dir.ReadFile(demotest::Host(demotest::PVL_PATH));
    // The processed level opens with two little-endian 32-bit counts, sub-meshes at byte 0 and
    // meshes at byte 4. They are compared with what the octree holds after loading, so the two
    // files are checked against each other and not against a fixed number.
    EXPECT_EQ(GetLE32(&pvl[0]), m_pTree->ulNumSubMeshes);
    EXPECT_EQ(GetLE32(&pvl[4]), m_pTree->ulNumMeshes);
    // Four regions, a see-through grate in its own sub-mesh.
    EXPECT_GE(m_pTree->ulNumSubMeshes, 5u);
    // The compiler does not return these facts, so they are read from its log. The searched
    // phrases have to match the log's wording letter for letter, "Sutractive" included.
    const std::string log = Log();
    EXPECT_NE(log.find("1 Sutractive Alpha"), std::string::npos) << log;
    // Every texture, the image list's first frame too, was found.
    EXPECT_EQ(log.find("missing texture names found"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not find texture file"), std::string::npos) << log;
    // Both lights light the level; the Sun lights the door, the gate, the
    // lever, the chest and the wall switch.
    EXPECT_NE(log.find("2 lights"), std::string::npos);
    EXPECT_NE(log.find("5 of 5 props receive sunlight"), std::string::npos);
    EXPECT_GT(m_pGameData->iNumSurfaces, 0);
}

// Whether a route point, or a point between two, lies in the doorway.
bool RouteThroughDoorway(const Path& path)
{
    // usCount is the number of legs, not of points: leg i runs from points[i] to points[i + 1], so
    // a count of 2 uses points 0, 1 and 2. Each leg is sampled at 101 places, both ends included,
    // because a route may cross the doorway without having a point in it.
    for (UINT32 i = 0; i < path.usCount; ++i)
        for (int s = 0; s <= 100; ++s)
        {
            const float t = static_cast<float>(s) / 100;
            const Vector3& a = path.points[i];
            const Vector3& b = path.points[i + 1];
            const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            // The doorway is a box seen from above, x from 14 to 17 and z from 15 to 17 in the
            // description's units, edges excluded. A point at (15.5, 16.4) counts and one at
            // (15.5, 17) does not. A leg 20 units long is sampled every 0.2 units, too finely to
            // step over the box.
            if (x > 14.0f * UNITS && x < 17.0f * UNITS && std::fabs(z - 16.0f * UNITS) < UNITS)
                return true;
        }
    return false;
}

TEST_F(DemoLevelBuild, ThePlannerRoutesFromTheHallThroughTheDoorwayIntoTheSecondRoom)
{
    Compile();
    Load();
    ASSERT_NE(m_pTree->pPathing, nullptr);
    Pathing& planner = *m_pTree->pPathing;
    // Only the path nodes answer: no creatures, every sight line clear.
    gpOctree = nullptr;

    const DemoNamedPosition* pStart = FindDemoPosition(m_level, "START");
    const DemoNamedPosition* pRoom = FindDemoPosition(m_level, "PATROL5");
    ASSERT_TRUE(pStart && pRoom);
    // Named positions are in the description's units and the planner works in the game's, so each
    // coordinate is multiplied by UNITS.
    Vector3 from{pStart->position[0] * UNITS, pStart->position[1] * UNITS,
                 pStart->position[2] * UNITS};
    Vector3 to{pRoom->position[0] * UNITS, pRoom->position[1] * UNITS, pRoom->position[2] * UNITS};
    // Checks that both ends have a path node before any planning, so a misplaced position shows up
    // here and not as a missing route.
    EXPECT_TRUE(planner.FindNode(from, true));
    EXPECT_TRUE(planner.FindNode(to, true));
    // Both plans go through this lambda with the same mover, allowance and ends, so the door's
    // state is the only thing that differs between them. The caller passes a new request each
    // time, which keeps the first route out of the second search.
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
    // A straight run would be a single leg, so at least two are needed for a route that turns.
    EXPECT_GE(open.pPath->usCount, 2) << "the route turns at the bend";
    EXPECT_TRUE(RouteThroughDoorway(*open.pPath));

    // The door shut (its frame 0) leaves no way in.
    const UINT32 ulDoor = planner.FindConditionalByName("door1", nullptr, nullptr);
    // 0 means that no conditional of this name was found. Stopping here matters, because otherwise
    // the frame would be set on nothing and the second plan would not be testing a shut door.
    ASSERT_NE(ulDoor, 0u);
    planner.SetConditionalFrame(ulDoor, 0);
    PathRequest shut;
    // The same request succeeded above with the door untouched, so a failure now comes from the
    // shut door, which also shows that no other way leads into the room.
    EXPECT_NE(plan(shut), ASTAR_REACHED);
}
} // namespace
