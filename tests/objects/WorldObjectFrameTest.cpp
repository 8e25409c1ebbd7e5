// What the world update puts in a frame, read back from the software device:
// a monster with its cycle's light and its ground shadow under the world's
// scene, a missile in flight and a spell effect, each drawn where it is and
// gone once it has left the world. The squares glow in the scene's ambient
// light: a monster is drawn in a light group of its own, which the lights
// that travel with cycles do not reach.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../sr/GERDFixture.h"
#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/MonsterFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "objects/AniMesh.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/Monster.h"
#include "objects/Spell.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvGroundShadow.h"
#include "render/dvLight.h"
#include "render/dvTriMeshPipeline.h"
#include "render/materials.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
constexpr int DARK = 30;        // a pixel below this sum shows nothing
constexpr float LEFT_X = -400;  // left of the view's centre line...
constexpr float AHEAD_Z = 1000; // ...a little ahead of the camera

// A white square one file unit across facing the viewer, shown by the
// scene's ambient light.
fixtures::MeshSpec WhiteSquare()
{
    fixtures::MeshSpec mesh = fixtures::GridMesh(1, "");
    mesh.materials[1].uiFlags = MATERIAL_DOUBLE_SIDED;
    mesh.materials[1].ambient = {1.0f, 1.0f, 1.0f};
    mesh.materials[1].diffuse = {1.0f, 1.0f, 1.0f};
    return mesh;
}

// One frame of the square at every level of detail, looping, optionally
// with a red light one file unit in front of it.
fixtures::CycleFileSpec SquareCycle(UINT8 ubCycle, bool fRedLight)
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubCycle = ubCycle;
    spec.anim.ubPlayMode = NEVER_STOP;
    const fixtures::MeshSpec square = WhiteSquare();
    spec.anim.lods = {{0, {square}}, {1, {square}}, {2, {square}}};
    if (fRedLight)
    {
        fixtures::AnimLightSpec light;
        light.position[2] = -1.0f;
        light.colour[1] = light.colour[2] = 0.0f;
        light.flRange = 400.0f;
        spec.anim.ubLightCount = 1;
        spec.anim.lightBytes = fixtures::AnimLightBytes(light);
    }
    return spec;
}

class WorldObjectFrameTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }

    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        srSetTimeSource(GetTickCount32);
        WireSubsystems();
        SetDebugOutputSink([](const char*, void*) {}, nullptr);
        RegisterTextureStreams();
        InstallTriMeshPipeline(m_pDevice);
        AniMeshInit(-1, -1);
        m_pWorld = CreateWorld();
        ASSERT_NE(m_pWorld, nullptr);
        SetWorld(m_pWorld);
        m_pWorld->pStaticScene->setColor(1, 1, 1);
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        m_pFakes->mainScreen.onMGSWorldPaused = [] { return false; };
        m_pCamera = new srCamera(m_pWorld->pStaticScene);
        m_pCamera->setClipRange(10.0, 100000.0);
        m_pCamera->setViewPlane(-1, -1, 1, 1, 1);
    }
    void TearDown() override
    {
        delete m_pMonster;
        m_pFakes.reset();
        if (m_pWorld != nullptr)
        {
            DestroyWorldMissiles(m_pWorld);
            DestroyWorldSpells(m_pWorld);
            SetWorld(nullptr);
            DestroyWorld(m_pWorld);
        }
        FreeMissileTables();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        AniMeshShutdown();
        FreeKitTimer();
        SetDebugOutputSink(nullptr, nullptr);
        UnwireSubsystems();
        srSetTimeSource(nullptr);
        DeviceFixture::TearDown();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    void RenderWorld()
    {
        m_pDevice->beginFrame();
        m_pDevice->setViewPort(0, 0, gerd::WIDTH, gerd::HEIGHT);
        m_pDevice->setScissor(0, 0, gerd::WIDTH, gerd::HEIGHT);
        m_pDevice->clear(true, true);
        m_pWorld->pStaticScene->render(m_pDevice, m_pCamera);
        m_pDevice->flushRenderers();
        m_pDevice->endFrame();
    }
    gerd::Rgb Left() { return pixel(gerd::WIDTH / 4, gerd::HEIGHT / 2); }
    gerd::Rgb Right() { return pixel(3 * gerd::WIDTH / 4, gerd::HEIGHT / 2); }
    static int Sum(const gerd::Rgb& c) { return c.r + c.g + c.b; }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock{1000};
    // Destroying the world asks the level runtime for its render flag.
    fixtures::ExpectNotBuilt m_pending{{"Level.TeardownRenderFlag"}};
    World* m_pWorld = nullptr;
    srCamera* m_pCamera = nullptr;
    Monster* m_pMonster = nullptr;
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
};

TEST_F(WorldObjectFrameTest, AMonsterDrawsWithItsCycleLightAndGroundShadowInTheScene)
{
    fixtures::MonsterFilesSpec spec;
    spec.strName = "Lamp";
    // Never mirrored, so the square covers the sampled point.
    spec.lines = {"lefthanded 0", "walkradius 0.4", "IDLE Lamp_idle"};
    spec.cycles = {{"Lamp_idle", SquareCycle(1, true)}};
    for (const auto& [path, bytes] : fixtures::MonsterFiles(spec))
        m_dir.WriteFile(path, bytes);
    ASSERT_TRUE(MonsterReadAllCycles(m_pWorld, "Lamp", &m_pMonster, true, 7));
    m_pMonster->SetPosition(Vector3(LEFT_X, 0, AHEAD_Z));
    m_pMonster->SetHeading(3.1415925f); // facing the camera: its front is toward -z

    GetObjectServices().Monster3DAddToWorld(m_pMonster);
    RenderWorld();
    EXPECT_GT(Sum(Left()), 180) << "the monster is drawn where it stands";
    EXPECT_LT(Sum(Right()), DARK) << "nothing where it is not";
    ASSERT_NE(m_pMonster->Lights(), nullptr);
    dvLight* pLight = m_pMonster->Lights()->front();
    EXPECT_EQ(pLight->getParent(), m_pWorld->pDynamicScene) << "the light is under the scene";
    EXPECT_NEAR(pLight->getLocation().z, AHEAD_Z - 500.0, 1e-3) << "and in front of the monster";
    dvGroundShadow* pShadow = m_pMonster->GroundShadow();
    ASSERT_NE(pShadow, nullptr);
    EXPECT_FLOAT_EQ(pShadow->flHalfWidth, 200.0f) << "the walk radius in world units";
    EXPECT_EQ(pShadow->getParent(), m_pWorld->pDynamicScene);
    EXPECT_NEAR(pShadow->getLocation().x, LEFT_X, 1e-3) << "the shadow lies under the monster";

    // Forced out of the scene, neither it nor its light nor its shadow stays.
    m_pMonster->fForcedInactive = 1;
    GetObjectServices().Monster3DAddToWorld(m_pMonster);
    RenderWorld();
    EXPECT_LT(Sum(Left()), DARK);
    EXPECT_EQ(pLight->getParent(), nullptr);
    EXPECT_EQ(pShadow->getParent(), nullptr);
}

TEST_F(WorldObjectFrameTest, MissilesAndSpellEffectsAreDrawnByTheWorldUpdateUntilTheyEnd)
{
    // A missile flying slowly away from the camera.
    m_dir.WriteFile("Data/Missiles/glow.mon", fixtures::CycleFileBytes(SquareCycle(0, false)));
    m_dir.WriteFile("Data/Missiles/Glow.mls", std::string("velocity 1\r\nFLY glow\r\n"));
    std::vector<UINT8> table(8, 0);
    table[0] = 1;
    table.insert(table.end(), 4, 0);
    std::vector<UINT8> record(MISSILE_RECORD_SIZE, 0);
    const std::string name = "Glow";
    std::copy(name.begin(), name.end(), record.begin() + 256);
    table.insert(table.end(), record.begin(), record.end());
    m_dir.WriteFile("Data/Databases/MissileTables.dbs", table);
    ASSERT_TRUE(LoadMissileTables());
    Missile* pMissile = LaunchMissileAt(0, Vector3(LEFT_X, 0, AHEAD_Z),
                                        Vector3(LEFT_X, 0, AHEAD_Z + 1000), 0, 1, true, 50000);
    ASSERT_NE(pMissile, nullptr);
    GetObjectServices().UpdateMissilesAndSpellEffects(m_pWorld);
    RenderWorld();
    EXPECT_GT(Sum(Left()), 180) << "the missile is drawn in flight";
    EXPECT_LT(Sum(Right()), DARK);
    pMissile->fDone = 1;
    GetObjectServices().UpdateMissilesAndSpellEffects(m_pWorld);
    EXPECT_TRUE(m_pWorld->plsMissiles.empty());
    RenderWorld();
    EXPECT_LT(Sum(Left()), DARK) << "an ended missile leaves the scene";

    // An explosion to the right until it finishes.
    m_dir.WriteFile("Data/Spells/burst.mon",
                    fixtures::CycleFileBytes(SquareCycle(SPELL_VARIANTS, false)));
    m_dir.WriteFile("Data/Spells/Burst.mls", std::string("EXPLOSION1 burst\r\n"));
    Spell* pSpell = CreateSpellExplosionEffect(Vector3(-LEFT_X, 0, AHEAD_Z), "Burst", 1, 0, 0);
    ASSERT_NE(pSpell, nullptr);
    GetObjectServices().UpdateMissilesAndSpellEffects(m_pWorld);
    RenderWorld();
    EXPECT_GT(Sum(Right()), 180) << "the effect is drawn where it was made";
    EXPECT_LT(Sum(Left()), DARK);
    pSpell->fFinished = 1;
    GetObjectServices().UpdateMissilesAndSpellEffects(m_pWorld);
    EXPECT_TRUE(m_pWorld->plsSpellEffects.empty());
    RenderWorld();
    EXPECT_LT(Sum(Right()), DARK) << "a finished effect leaves the scene";
}
} // namespace
