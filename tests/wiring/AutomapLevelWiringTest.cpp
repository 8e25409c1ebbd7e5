// The automap on a compiled level through the composition root: the
// two-room level is compiled by the wired compiler and loaded by the world
// loader (which hands the automap cells to the front end); the party
// camera's calls then mark and light the level's own sub-meshes. The level
// runtime (LoadLevel) is not built: the test calls what it will call, in its
// order.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TwoRoomLevel.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "screens/AutomapData.h"
#include "services/CompilerServices.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
constexpr INT32 AUTOMAP_SET = 1;
constexpr float UNITS = 500.0f; // a metre
constexpr float EYE = 1000.0f;

class AutomapLevelWiring : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        m_dir.EnterAsWorkingDirectory();
        srInit();
        RegisterTextureStreams();
        fixtures::WriteTwoRoomLevel(m_dir, "Levels/Two");
        MakeTheWallOpaque();
        FreeAutomapData();
        WireSubsystems();
        // The level objects are not built: a stand-in reads the door's
        // record with the level file's own prop reader.
        m_fakes.emplace(true);
        m_fakes->level.onCreateAndLoadLevelProp = [this](MeshReadInfo* pInfo, Prop** ppProp)
        {
            LevelRecord record;
            LevelStream stream(pInfo->hFile, false, &record);
            LevelProp prop;
            *ppProp = reinterpret_cast<Prop*>(&m_propStandIn);
            return TransferProp(stream, prop);
        };
    }
    void TearDown() override
    {
        EXPECT_EQ(m_builtButNotBuilt, std::vector<std::string>{});
        ReleaseFogNodes();
        if (m_pWorld != nullptr)
            DestroyWorld(m_pWorld);
        SetWorld(nullptr);
        FreeGDCamera();
        ResetWorldCameraState();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        FreeAutomapData();
        gpAMSV.reset();
        gpOctree = nullptr;
        gpGameData = nullptr;
        m_fakes.reset();
        UnwireSubsystems();
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        srExit();
        SetGameDirectory("");
    }

    // The fixture fills its texture records with counting bytes, which makes
    // the wall's opacity field a tiny number: the level loader would take
    // the wall for translucent while the compiler sorts it as opaque.
    void MakeTheWallOpaque()
    {
        constexpr size_t OPACITY_IN_RECORD = 253;
        std::vector<UINT8> lvl = m_dir.ReadFile("Levels/Two.lvl");
        const std::string name = "wall.tga";
        auto at = std::search(lvl.begin(), lvl.end(), name.begin(), name.end());
        ASSERT_NE(at, lvl.end());
        const size_t record = static_cast<size_t>(at - lvl.begin()) - 1; // its version byte
        PutLEFloat(&lvl[record + OPACITY_IN_RECORD], 1.0f);
        m_dir.WriteFile("Levels/Two.lvl", lvl);
    }

    // Every level mesh model's automap values, model by model.
    std::vector<std::vector<float>> LevelLight() const
    {
        std::vector<std::vector<float>> out;
        for (srModelInstance* pNode : m_pWorld->psrMeshes)
        {
            if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
                continue;
            for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
                 pModel != nullptr; pModel = pModel->GetNext())
            {
                std::vector<float>& values = out.emplace_back();
                const srVector3T<float>* pSet = pModel->EnsureFrameBuffer(false, AUTOMAP_SET);
                for (INT32 v = 0; pSet != nullptr && v < pModel->getVertexCount(); ++v)
                    values.push_back(pSet[v].x);
            }
        }
        return out;
    }
    static bool AllAre(const std::vector<std::vector<float>>& light, float flValue)
    {
        for (const std::vector<float>& model : light)
            for (float f : model)
                if (f != flValue)
                    return false;
        return true;
    }

    fixtures::TempDir m_dir;
    compilertest::RecordingDisplay m_display;
    compilertest::BuildFatalThrows m_fatal;
    // The subsystems that are not built yet pass; a registered one that
    // answers as not built is a fault.
    std::vector<std::string> m_builtButNotBuilt;
    fixtures::ExpectNotBuilt m_notBuilt{[this](const std::string& name)
                                        {
                                            for (const std::string& call :
                                                 fixtures::CallsOfRegisteredServices({name}))
                                                m_builtButNotBuilt.push_back(call);
                                            return true;
                                        }};
    std::optional<fixtures::ServiceFakes> m_fakes;
    UINT8 m_propStandIn = 0;
    World* m_pWorld = nullptr;
};

TEST_F(AutomapLevelWiring, ThePartyCameraLightsTheCompiledLevelAndALoadedGameRelightsIt)
{
    gfAllLevelsRun = true;
    const bool fBuilt = GetCompilerServices().OctBuildLevel(nullptr, "Levels\\Two.oct");
    gfAllLevelsRun = false;
    ASSERT_TRUE(fBuilt);
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    ASSERT_TRUE(LoadWorld(m_pWorld, "Two.lvl", "Levels", "Levels\\Bitmaps\\", true));
    ASSERT_NE(m_pWorld->pOctree, nullptr);
    ASSERT_EQ(gpOctree, m_pWorld->pOctree);
    ASSERT_GT(GetAutomapCellCount(), 1u) << "the processed level's cells reached the front end";
    AutomapResetForLevel();
    const UINT32 uiMarked = GetAutomapExploredBits()->NumSet();
    const std::vector<std::vector<float>> dark = LevelLight();
    ASSERT_GE(dark.size(), 2u) << "a sub-mesh per room at least";
    EXPECT_TRUE(AllAre(dark, 0.0f)) << "nothing is lit on arrival (no values yet)";

    // The party stands in the second room at eye height; its cell, 1000
    // below the eye, is newly explored and the update lights around it. The
    // whole level lies within the light radius.
    FrontEndServices& frontEnd = GetFrontEndServices();
    const Vector3 eye{1.5f * fixtures::TWO_ROOM_SIZE * UNITS, EYE + 10.0f,
                      0.5f * fixtures::TWO_ROOM_SIZE * UNITS};
    ASSERT_TRUE(frontEnd.AutomapWantsUpdate(eye));
    SetLevelMeshFrame(m_pWorld, AUTOMAP_SET);
    frontEnd.UpdateAutomap();
    SetLevelMeshFrame(m_pWorld, 0);
    EXPECT_EQ(GetAutomapExploredBits()->NumSet(), uiMarked + 1);
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), uiMarked + 1);
    const std::vector<std::vector<float>> lit = LevelLight();
    ASSERT_EQ(lit.size(), dark.size());
    for (size_t i = 0; i < lit.size(); ++i)
        EXPECT_FALSE(lit[i].empty()) << "model " << i << " has its automap values now";
    EXPECT_TRUE(AllAre(lit, 1.0f));
    Vector3 lo, hi;
    GetAutomapExploredBounds(&lo, &hi);
    EXPECT_LE(lo.x, eye.x - AUTOMAP_EXPLORED_MARGIN);
    EXPECT_GE(hi.x, eye.x + AUTOMAP_EXPLORED_MARGIN);

    // A loaded game: the explored cells stay, the lighting starts dark and
    // the camera's frame hook brings it back before it says it is done.
    AutomapClearLighting();
    ASSERT_TRUE(AllAre(LevelLight(), 0.0f));
    gpAMSV->fBackgroundLightPending = 1;
    frontEnd.AutomapFrameHook();
    EXPECT_TRUE(AllAre(LevelLight(), 1.0f));
    EXPECT_EQ(GetAutomapLitBits()->NumSet(), uiMarked + 1);
    EXPECT_EQ(gpAMSV->fBackgroundLightPending, 1);
    frontEnd.AutomapFrameHook();
    EXPECT_EQ(gpAMSV->fBackgroundLightPending, 0) << "nothing was left to light";
}
} // namespace
