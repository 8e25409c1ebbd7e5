// The automap on a compiled level through the composition root: the
// two-room level is compiled by the wired compiler and loaded by the world
// loader (which hands the automap cells to the front end); the party
// camera's calls then mark and light the level's own sub-meshes. The level
// runtime (LoadLevel) is not built: the test calls what it will call, in its
// order. The same level with textures below full opacity loads with those
// faces in blended sub-meshes.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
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
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/OctMeshModel.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "screens/AutomapData.h"
#include "services/CompilerServices.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "sr/srModel.h"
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
        FreeAutomapData();
        WireSubsystems();
        m_fakes.emplace(true);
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

    // Compiles the level with the wired compiler and loads it with the world
    // loader.
    bool BuildAndLoad()
    {
        gfAllLevelsRun = true;
        const bool fBuilt = GetCompilerServices().OctBuildLevel(nullptr, "Levels\\Two.oct");
        gfAllLevelsRun = false;
        if (!fBuilt)
            return false;
        m_pWorld = CreateWorld();
        SetWorld(m_pWorld);
        return LoadWorld(m_pWorld, "Two.lvl", "Levels", "Levels\\Bitmaps\\", true);
    }

    // Every level mesh model, chain by chain.
    std::vector<dvMeshModel*> LevelModels() const
    {
        std::vector<dvMeshModel*> out;
        for (srModelInstance* pNode : m_pWorld->psrMeshes)
        {
            if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
                continue;
            for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
                 pModel != nullptr; pModel = pModel->GetNext())
                out.push_back(pModel);
        }
        return out;
    }

    // Every level mesh model's automap values, model by model.
    std::vector<std::vector<float>> LevelLight() const
    {
        std::vector<std::vector<float>> out;
        for (dvMeshModel* pModel : LevelModels())
        {
            std::vector<float>& values = out.emplace_back();
            const srVector3T<float>* pSet = pModel->EnsureFrameBuffer(false, AUTOMAP_SET);
            for (INT32 v = 0; pSet != nullptr && v < pModel->getVertexCount(); ++v)
                values.push_back(pSet[v].x);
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
    World* m_pWorld = nullptr;
};

TEST_F(AutomapLevelWiring, ThePartyCameraLightsTheCompiledLevelAndALoadedGameRelightsIt)
{
    ASSERT_TRUE(BuildAndLoad());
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
// A texture's opacity decides whether its faces are blended: the compiler
// must put them in an alpha sub-mesh, or the loader refuses the level.
struct OpacityCase
{
    const char* zName;
    fixtures::TwoRoomOpacity opacity;
    bool fFloorBlended, fWallBlended;
};

void PrintTo(const OpacityCase& c, std::ostream* pOut)
{
    *pOut << c.zName;
}

class TranslucentLevelWiring : public AutomapLevelWiring,
                               public ::testing::WithParamInterface<OpacityCase>
{
};

TEST_P(TranslucentLevelWiring, FacesBelowFullOpacityLoadInBlendedSubMeshes)
{
    const OpacityCase& c = GetParam();
    fixtures::WriteTwoRoomLevel(m_dir, "Levels/Two", c.opacity);
    ASSERT_TRUE(BuildAndLoad());
    const std::vector<dvMeshModel*> models = LevelModels();
    ASSERT_GE(models.size(), 2u);
    UINT32 ulFloorFaces = 0, ulWallFaces = 0;
    for (size_t m = 0; m < models.size(); ++m)
    {
        SCOPED_TRACE(m);
        dvMeshModel* pModel = models[m];
        const UINT32 uiShader = pModel->getShader();
        const bool fBlendedShader = (uiShader & OCT_MESH_ALPHA_SHADER_BIT) != 0 &&
                                    (uiShader & OCT_MESH_ALPHA_EXCLUDE_BIT) == 0;
        const bool fSeeThrough = (pModel->getCullFlags() & SR_CULL_SEE_THROUGH) != 0;
        // The loader marks a model of an alpha kind see-through; its
        // material's shader must agree.
        EXPECT_EQ(fSeeThrough, fBlendedShader) << std::hex << uiShader;
        // Faces of a blended texture sit only in see-through sub-meshes and
        // faces of an opaque one only in opaque sub-meshes.
        const INT32 iFaces = pModel->getPolygonCount();
        ASSERT_GT(iFaces, 0);
        INT32 iFloor = 0;
        for (INT32 f = 0; f < iFaces; ++f)
            iFloor += pModel->getPolyEqtns()[f].b > 0.5f ? 1 : 0;
        if (iFloor > 0)
        {
            EXPECT_EQ(fSeeThrough, c.fFloorBlended) << iFloor << " floor faces";
        }
        if (iFloor < iFaces)
        {
            EXPECT_EQ(fSeeThrough, c.fWallBlended) << iFaces - iFloor << " wall faces";
        }
        ulFloorFaces += static_cast<UINT32>(iFloor);
        ulWallFaces += static_cast<UINT32>(iFaces - iFloor);
    }
    EXPECT_GT(ulFloorFaces, 0u);
    EXPECT_GT(ulWallFaces, 0u);
}

INSTANTIATE_TEST_SUITE_P(Opacities, TranslucentLevelWiring,
                         ::testing::Values(OpacityCase{"BothOpaque", {1.0f, 1.0f}, false, false},
                                           OpacityCase{"HalfWall", {1.0f, 0.5f}, false, true},
                                           OpacityCase{"HalfFloor", {0.5f, 1.0f}, true, false},
                                           // 0 stands for the default opacity of 0.7.
                                           OpacityCase{"ZeroWall", {1.0f, 0.0f}, false, true}),
                         [](const ::testing::TestParamInfo<OpacityCase>& info)
                         { return info.param.zName; });
} // namespace
