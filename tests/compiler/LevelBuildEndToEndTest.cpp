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
#include "render/OctMeshModel.h"
#include "render/dvBinIStream.h"
#include "screens/AutomapData.h"
#include "sr/srCore.h"
#include "sr/srMaterial.h"
#include "sr/srTexture.h"
#include "world/GameData.h"
#include "world/OctFileLayout.h"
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
        FreeAutomapData();
        srClass::drainAutoReleasePool();
        for (srMaterial* p : m_materials)
            p->release();
        for (srTexture* p : m_textures)
            p->release();
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        gpOctree = nullptr;
        srExit();
        SetGameDirectory("");
    }

    // What the game's record reader makes of each sub-mesh of the processed
    // level, in file order; the textures section before them is passed by.
    struct StoredSubMesh
    {
        INT32 iKind, iPolygons, iPrevious, iNext;
    };
    std::vector<StoredSubMesh> ReadSubMeshes(const std::vector<UINT8>& pvl, const char* zPath)
    {
        constexpr size_t TEXTURES_AT = 8;
        constexpr UINT8 LONG_TEXTURE_VERSION = 4;
        constexpr size_t LONG_TEXTURE = 298, SHORT_TEXTURE = 282;
        const UINT32 uiCount = GetLE32(&pvl[0]);
        const auto sTextures = static_cast<INT16>(GetLE16(&pvl[TEXTURES_AT]));
        size_t at = TEXTURES_AT + 2;
        if (sTextures > 0)
            at += static_cast<size_t>(sTextures) *
                  (pvl[at] >= LONG_TEXTURE_VERSION ? LONG_TEXTURE : SHORT_TEXTURE);
        EXPECT_EQ(GetLE32(&pvl[at]), OCT_SECTION_TERMINATOR) << "after the textures";
        at += 4;
        while (m_materials.size() < MATERIALS)
        {
            m_materials.push_back(new srMaterial());
            m_materials.back()->addReference();
            m_textures.push_back(new srTextureMap());
            m_textures.back()->addReference();
        }
        OctMeshLevelArrays level;
        level.ppMaterials = m_materials.data();
        level.iMaterialCount = static_cast<INT32>(m_materials.size());
        level.ppTextures = m_textures.data();
        level.iTextureCount = static_cast<INT32>(m_textures.size());
        FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        EXPECT_NE(hFile, 0u);
        std::vector<StoredSubMesh> out;
        if (hFile == 0)
            return out;
        FileSeek(hFile, static_cast<INT32>(at), FILE_SEEK_FROM_START);
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            OctMeshModel record;
            OctMeshModel::Clear(&record);
            OctMeshReadResult result;
            level.iModelsReadSoFar = static_cast<INT32>(i);
            OctMeshModel::Read(hFile, level, &record, &result);
            out.push_back({record.iKind, record.iPolygonCount, result.iPrevious, result.iNext});
        }
        UINT8 terminator[4] = {};
        EXPECT_TRUE(FileRead(hFile, terminator, 4, nullptr));
        EXPECT_EQ(GetLE32(terminator), OCT_SECTION_TERMINATOR) << "after the sub-meshes";
        FileClose(hFile);
        return out;
    }

    static constexpr size_t MATERIALS = 16;
    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
    std::vector<srMaterial*> m_materials;
    std::vector<srTexture*> m_textures;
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
    SetAutomapCellSize(AUTOMAP_WIDE_CELL_SIZE);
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

    // One sub-mesh per room at least, counted alike by both files: the
    // processed level's records, read by the game's record reader, match the
    // octree's sub-mesh table one by one in face count and chain.
    EXPECT_EQ(GetLE32(&pvl[0]), pTree->ulNumSubMeshes);
    EXPECT_EQ(GetLE32(&pvl[4]), pTree->ulNumMeshes);
    EXPECT_GE(pTree->ulNumSubMeshes, 2u);
    const std::vector<StoredSubMesh> stored = ReadSubMeshes(pvl, "Levels\\Two.pvl");
    ASSERT_EQ(stored.size(), pTree->ulNumSubMeshes);
    UINT32 ulHeads = 0;
    for (UINT32 k = 1; k <= pTree->ulNumSubMeshes; ++k)
    {
        SCOPED_TRACE(k);
        const UINT32* pRecord = &pTree->pSubMeshes[size_t(k) * OCT_SUBMESH_RECORD_WORDS];
        const StoredSubMesh& model = stored[k - 1];
        EXPECT_EQ(pRecord[1], k - 1) << "model index";
        EXPECT_EQ(static_cast<INT32>(pRecord[3]), model.iPolygons) << "face count";
        EXPECT_EQ(static_cast<INT32>(pRecord[2]) - 1, model.iNext) << "next in the chain";
        EXPECT_GT(model.iPolygons, 0);
        ulHeads += model.iPrevious < 0 ? 1 : 0;
    }
    EXPECT_EQ(ulHeads, pTree->ulNumMeshes);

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

    // The cell size is this level's, whatever the running game had.
    float flCellSize = 0.0f;
    const std::vector<UINT32> cells = AutomapCells(pvl, &flCellSize);
    EXPECT_EQ(flCellSize, AUTOMAP_DEFAULT_CELL_SIZE);
    EXPECT_GE(cells.size(), 4u) << "12 x 6 m of floor in 4 m cells";
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));

    // The game's cell reader takes the section, and the party standing in
    // either room, or in the doorway, finds a cell there to explore (one
    // cell of 4 m each, from the tree's corner 1 m outside the rooms).
    fixtures::ByteWriter section;
    section.F32(flCellSize).U32(static_cast<UINT32>(cells.size()));
    for (UINT32 key : cells)
        section.U32(key);
    m_dir.WriteFile("cells.bin", section.Data());
    FileHandle hCells = FileOpen("cells.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_EQ(ReadAutomapCells(hCells), 1);
    FileClose(hCells);
    EXPECT_EQ(GetAutomapCellSize(), AUTOMAP_DEFAULT_CELL_SIZE);
    Vector3 boundsMin, boundsMax;
    pTree->GetLevelBounds(&boundsMin, &boundsMax);
    SetAutomapGridOrigin(boundsMin);
    for (float x : {1.0f, 5.8f, 10.0f})
        EXPECT_EQ(AutomapSetExplored({x * UNITS, 10.0f, 3.0f * UNITS}), 1) << x;
    EXPECT_EQ(AutomapSetExplored({40.0f * UNITS, 10.0f, 40.0f * UNITS}), 0) << "far outside";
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
