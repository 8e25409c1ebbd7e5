// Lighting explored areas: the geometry within the light radius of an
// explored cell's centre gets 1.0 in its automap frame, cells are lit once,
// a relight starts from dark, and a loaded game relights 10 cells a frame.
//
// The octree is a 100000-unit cube of 2 x 2 x 2 auto regions; the lower
// x half (octant 0) holds sub-mesh 1, the upper x half sub-mesh 2. Automap
// cells are 2000 units from the origin.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "screens/AutomapData.h"
#include "world/Octree.h"

namespace
{
constexpr float TREE = 100000.0f;
constexpr float HALF = TREE / 2;
constexpr float TOP = 20000.0f; // the level bounds' maximum y
constexpr float CELL = 2000.0f;
constexpr INT32 AUTOMAP_SET = 1;
constexpr INT32 OCTANT_UPPER_X = 4;
constexpr INT32 WIDE_LEVEL = 24;
constexpr INT32 NARROW_LEVEL = 3;
constexpr char DONE[] = "*** DONE BACKGROUND LIGHTING AUTOMAP ***";

UINT32 Key(UINT32 x, UINT32 y, UINT32 z)
{
    return (x << AUTOMAP_KEY_X_SHIFT) | (z << AUTOMAP_KEY_Z_SHIFT) | y;
}

// The centre of cell (0, 0, 0), around which the first mesh's vertices lie.
const srVector3T<float> FIRST_CENTRE{1000, 1000, 1000};

dvMeshModel* MeshOf(const std::vector<srVector3T<float>>& vertices)
{
    auto* pMesh = new dvMeshModel(static_cast<INT32>(vertices.size()), 1);
    for (size_t i = 0; i < vertices.size(); ++i)
        pMesh->getVertexLoc()[i] = vertices[i];
    pMesh->calculateBounds();
    return pMesh;
}

void CollectLine(const char* zLine, void* pContext)
{
    static_cast<std::vector<std::string>*>(pContext)->push_back(zLine);
}

class AutomapLightingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        FreeAutomapData();
        gpAMSV.reset();
        OctFileHeader h{};
        h.usVersion = OCT_FILE_VERSION;
        h.fTreeSize = TREE;
        h.fCellSize = HALF;
        h.vTreeMax = {TREE, TREE, TREE};
        h.vBoundsMax = {TREE, TOP, TREE};
        h.vGraphicMax = h.vBoundsMax;
        h.usDepth = 1;
        h.usAutoRegionBits = 1;
        h.fAutoRegionSize = HALF;
        h.ulNumSubMeshes = 2;
        h.ulNumMeshes = 2;
        ASSERT_TRUE(m_octree.InitOctree(&h));
        // Root 1 and its octants 2..9; octant 0 and the upper x octant have
        // a sub-mesh each.
        m_octree.pNodes.assign(size_t(10) * OCT_NODE_WORDS, 0);
        for (UINT32 o = 0; o < 8; ++o)
            m_octree.pNodes[OCT_NODE_WORDS * 1 + 1 + o] = 2 + o;
        m_octree.pNodes[OCT_NODE_WORDS * 2] = 1u << OCT_NODE_SUBMESH_SHIFT;
        m_octree.pNodes[OCT_NODE_WORDS * (2 + OCTANT_UPPER_X)] = 2u << OCT_NODE_SUBMESH_SHIFT;
        m_octree.ulNumNodes = 10;
        m_octree.pSubMeshes.assign(size_t(3) * OCT_SUBMESH_RECORD_WORDS, 0);
        m_octree.pSubMeshes[1 * OCT_SUBMESH_RECORD_WORDS + 1] = 0; // mesh node 0
        m_octree.pSubMeshes[2 * OCT_SUBMESH_RECORD_WORDS + 1] = 1; // mesh node 1

        // Mesh 0: the vertex table's distances from the first cell's centre
        // along x, then one far away in z; a second model of its chain lies
        // wholly near the centre. Mesh 1 lies in the far x half.
        m_pNear = MeshOf({FIRST_CENTRE,
                          {1000 + 9999, 1000, 1000},
                          {1000 + 10000, 1000, 1000},
                          {1000 + 10001, 1000, 1000},
                          {1000 + 10010, 1000, 1000},
                          {1000, 1000, 45000},
                          {1000, 1000, -8000}});
        m_pChained = MeshOf({{2000, 1000, 1000}, {3000, 1000, 1000}, {2000, 2000, 2000}});
        m_pNear->SetNext(m_pChained);
        m_pFar = MeshOf({{90000, 1000, 1000}, {95000, 1000, 1000}, {90000, 1000, 5000}});
        for (dvMeshModel* pMesh : {m_pNear, m_pFar})
        {
            auto* pNode = new dvModelInstance();
            pNode->addReference();
            pNode->setModel(pMesh);
            m_world.psrMeshes.push_back(pNode);
        }
        m_world.psrMeshes.push_back(nullptr);
        m_world.pOctree = &m_octree;
        SetWorld(&m_world);
        gpOctree = &m_octree;
        gStatus.iCurrentLevel = NARROW_LEVEL;
    }
    void TearDown() override
    {
        SetDebugOutputSink(nullptr, nullptr);
        FreeAutomapData();
        gpAMSV.reset();
        gpOctree = nullptr;
        SetWorld(nullptr);
        for (srModelInstance* p : m_world.psrMeshes)
            if (p != nullptr)
                p->release();
        if (m_pLevelNode != nullptr)
            m_pLevelNode->release();
        gStatus.iCurrentLevel = 0;
        SetGameDirectory(nullptr);
    }

    // The level's cells; the grid origin becomes the level bounds' minimum.
    void LoadCells(const std::vector<UINT32>& keys)
    {
        fixtures::ByteWriter w;
        w.F32(CELL).U32(static_cast<UINT32>(keys.size()));
        for (UINT32 key : keys)
            w.U32(key);
        m_dir.WriteFile("cells.bin", w.Data());
        FileHandle hFile = FileOpen("cells.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        ASSERT_EQ(ReadAutomapCells(hFile), 1);
        FileClose(hFile);
        AutomapResetForLevel();
    }

    // The automap frame of a model, one value per vertex (none: not made).
    static std::vector<float> Light(dvMeshModel* pMesh)
    {
        std::vector<float> values;
        const srVector3T<float>* pSet = pMesh->EnsureFrameBuffer(false, AUTOMAP_SET);
        for (INT32 v = 0; pSet != nullptr && v < pMesh->getVertexCount(); ++v)
        {
            EXPECT_EQ(pSet[v].x, pSet[v].y);
            EXPECT_EQ(pSet[v].x, pSet[v].z);
            values.push_back(pSet[v].x);
        }
        return values;
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    Octree m_octree{nullptr, nullptr};
    World m_world;
    dvMeshModel* m_pNear = nullptr;
    dvMeshModel* m_pChained = nullptr;
    dvMeshModel* m_pFar = nullptr;
    dvModelInstance* m_pLevelNode = nullptr;
};

using LightValues = std::vector<float>;

TEST_F(AutomapLightingTest, TheRadiusOfTheLevelDecidesWhichVerticesLight)
{
    struct Case
    {
        INT32 iLevel;
        LightValues near;
    };
    // Distances 0, 9999, 10000, 10001, 10010, 44000 and 9000 from the centre.
    const Case CASES[] = {
        {NARROW_LEVEL, {1, 1, 1, 0, 0, 0, 1}},
        {WIDE_LEVEL, {1, 1, 1, 1, 1, 0, 1}},
        {30, {1, 1, 1, 1, 1, 0, 1}},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.iLevel);
        gStatus.iCurrentLevel = c.iLevel;
        LoadCells({Key(0, 0, 0)});
        AutomapClearLighting();
        AutomapLightAround(GetAutomapCellCentre(0));
        EXPECT_EQ(Light(m_pNear), c.near);
        EXPECT_EQ(Light(m_pChained), (LightValues{1, 1, 1})) << "the chain's next model";
        EXPECT_EQ(Light(m_pFar), (LightValues{0, 0, 0}));
    }
}

TEST_F(AutomapLightingTest, ExploringLightsEachCellOnceAndWidensTheExploredBounds)
{
    LoadCells({Key(0, 0, 0), Key(3, 0, 0), Key(20, 0, 20)});
    ASSERT_EQ(GetAutomapExploredBits()->NumSet(), 1u) << "the party's cell at the origin";
    AutomapLightVisible();
    EXPECT_EQ(Light(m_pNear), (LightValues{1, 1, 1, 0, 0, 0, 1}));
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), 1u);

    // The cell centred at x 7000 reaches the vertices 10001 and 10010 past
    // the first centre, not the one 9000 below it in z; the first cell is
    // not lit again.
    m_pNear->EnsureFrameBuffer(false, AUTOMAP_SET)[6].set(0, 0, 0);
    ASSERT_EQ(AutomapSetExplored({6500, 500, 500}), 1);
    AutomapLightVisible();
    EXPECT_EQ(Light(m_pNear), (LightValues{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), 2u);
    EXPECT_FALSE(GetAutomapLitBits()->Test(2)) << "not explored";

    Vector3 lo, hi;
    GetAutomapExploredBounds(&lo, &hi);
    EXPECT_EQ(lo.x, 1000.0f - AUTOMAP_EXPLORED_MARGIN);
    EXPECT_EQ(hi.x, 7000.0f + AUTOMAP_EXPLORED_MARGIN);
    EXPECT_EQ(lo.z, 1000.0f - AUTOMAP_EXPLORED_MARGIN);
    EXPECT_EQ(hi.z, 1000.0f + AUTOMAP_EXPLORED_MARGIN);
    EXPECT_EQ(lo.y, 0.0f);
    EXPECT_EQ(hi.y, TOP);
    EXPECT_EQ(GetAutomapTopHeight(), TOP + 16000.0f) << "the wider x extent";

    // A new level (or a loaded game) relights from dark.
    AutomapResetForLevel();
    m_pNear->EnsureFrameBuffer(false, AUTOMAP_SET)[5].set(1, 1, 1);
    AutomapLightVisible();
    EXPECT_EQ(Light(m_pNear), (LightValues{1, 1, 1, 1, 1, 0, 1}));
}

TEST_F(AutomapLightingTest, NothingLightsOnALevelWithoutOctree)
{
    LoadCells({Key(0, 0, 0)});
    gpOctree = nullptr;
    AutomapLightVisible();
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), 0u);
    EXPECT_TRUE(Light(m_pNear).empty());
    EXPECT_TRUE(AutomapRelightPending());
}

TEST_F(AutomapLightingTest, ClearingDarkensTheLevelMeshOfALevelWithoutOctree)
{
    LoadCells({Key(0, 0, 0)});
    AutomapLightVisible();
    ASSERT_EQ(GetAutomapLitBits()->NumSet(), 1u);
    // The same models as the single level mesh of a level without octree.
    m_world.pOctree = nullptr;
    m_pLevelNode = static_cast<dvModelInstance*>(m_world.psrMeshes[0]);
    m_pLevelNode->addReference();
    m_world.pLevelMeshNode = m_pLevelNode;
    m_pNear->ClearMeshFlags(DV_MESH_COLOURS_STALE);
    AutomapClearLighting();
    EXPECT_EQ(Light(m_pNear), (LightValues{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Light(m_pChained), (LightValues{0, 0, 0}));
    EXPECT_NE(m_pNear->GetMeshFlags() & DV_MESH_COLOURS_STALE, 0u) << "marked changed";
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), 0u);
}

// 70 cells along z; the saved game has cells 0-19 and 65-69 explored, so
// the word of cells 32-63 is passed whole.
TEST_F(AutomapLightingTest, ALoadedGameRelightsTenCellsAFrameThenSaysItIsDone)
{
    std::vector<UINT32> keys;
    for (UINT32 z = 0; z < 70; ++z)
        keys.push_back(Key(0, 0, z));
    LoadCells(keys);
    for (UINT32 i = 0; i < 70; ++i)
        if (i < 20 || i >= 65)
            AutomapSetExplored(GetAutomapCellCentre(i));
    ASSERT_EQ(GetAutomapExploredBits()->NumSet(), 25u);
    FileHandle hFile = FileOpen("auto.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_EQ(SaveAutomapData(hFile), 1);
    FileClose(hFile);

    LoadCells(keys);
    hFile = FileOpen("auto.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_EQ(LoadAutomapData(hFile), 1);
    FileClose(hFile);
    ASSERT_EQ(gpAMSV->fBackgroundLightPending, 1);

    std::vector<std::string> lines;
    SetDebugOutputSink(CollectLine, &lines);
    const UINT32 EXPECTED_LIT[] = {10, 20, 25, 25, 25};
    for (UINT32 uiLit : EXPECTED_LIT)
    {
        AutomapBackgroundLightStep();
        EXPECT_EQ(GetAutomapLitBits()->NumSet(), uiLit);
        EXPECT_EQ(m_pNear->GetActiveColourSet(), 0) << "back to the normal frame";
    }
    EXPECT_TRUE(GetAutomapLitBits()->Test(69));
    EXPECT_FALSE(GetAutomapLitBits()->Test(40));
    EXPECT_EQ(gpAMSV->fBackgroundLightPending, 0);
    ASSERT_EQ(lines.size(), 1u) << "written once";
    EXPECT_EQ(lines[0].rfind(DONE, 0), 0u) << lines[0];
    EXPECT_EQ(Light(m_pNear)[0], 1.0f);
}

TEST_F(AutomapLightingTest, LightingCellsStopsAtTheLimit)
{
    LoadCells({Key(0, 0, 0), Key(0, 0, 1), Key(0, 0, 2)});
    for (UINT32 i = 1; i < 3; ++i)
        AutomapSetExplored(GetAutomapCellCentre(i));
    EXPECT_EQ(AutomapLightCells(2), 2u);
    EXPECT_EQ(AutomapLightCells(2), 1u);
    EXPECT_EQ(AutomapLightCells(2), 0u);
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), 3u);
}
} // namespace
