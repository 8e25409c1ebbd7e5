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
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/TwoRoomLevel.h"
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

// Metres (see the fixture); path nodes are 1 m apart, their cells' edges on
// whole metres.
constexpr float ROOM = fixtures::TWO_ROOM_SIZE;
constexpr float DOOR_LOW_Z = fixtures::TWO_ROOM_DOOR_LOW_Z;
constexpr float DOOR_HIGH_Z = fixtures::TWO_ROOM_DOOR_HIGH_Z;
constexpr float UNITS = 500.0f;

class LevelBuildEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.EnterAsWorkingDirectory();
        srInit();
        RegisterTextureStreams();
        fixtures::WriteTwoRoomLevel(m_dir, "Levels/Two");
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
