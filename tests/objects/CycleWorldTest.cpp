// Cycle objects in the world: a frame read back from the software device
// shows the object at its position lit by its light and nothing once it is
// removed; frame-bound lights, particle systems from cycle files, the
// ground shadow, rigid parts and what copies and destruction do with them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sr/GERDFixture.h"
#include "TestCycle.h"
#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TargaWriter.h"
#include "objects/AniMesh.h"
#include "objects/PathAI.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvGroundShadow.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "render/dvTriMeshPipeline.h"
#include "render/materials.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"

namespace
{
using cycletest::TestCycle;

// RecordAssertion fills this while CycleWorldTest has it installed. The list is global, so that
// fixture's SetUp empties it, and a test that loops over cases must empty it again before each
// read.
std::vector<std::string> g_asserts;

// Returns instead of stopping the program, so the code that asserted runs on and the test can look
// at what the failed call gave back. The expression stands in for a null message, from which no
// string may be built.
void RecordAssertion(const char* zExpression, const char*, int, const char* zMessage)
{
    g_asserts.emplace_back(zMessage != nullptr ? zMessage : zExpression);
}

// A white square one file unit across, facing the viewer, in one frame.
fixtures::MeshSpec WhiteSquare()
{
    fixtures::MeshSpec mesh = fixtures::GridMesh(1, "");
    // Double sided, so the way the face winds does not decide whether it is seen. Black ambient
    // and white diffuse leave the colour on screen to the light: under a red light the square must
    // come out red.
    mesh.materials[1].uiFlags = MATERIAL_DOUBLE_SIDED;
    mesh.materials[1].ambient = {0.0f, 0.0f, 0.0f};
    mesh.materials[1].diffuse = {1.0f, 1.0f, 1.0f};
    return mesh;
}

// A cycle of one frame at LOD 2 with a red light in front of it.
fixtures::CycleFileSpec LampCycle()
{
    fixtures::CycleFileSpec spec;
    // The 2 is the LOD the frames belong to; ShowCycle selects the same number, so the two must
    // change together.
    spec.anim.lods = {{2, {WhiteSquare()}}};
    fixtures::AnimLightSpec light;
    // One file unit is 500 game units, so the light sits 500 units nearer the viewer than the
    // object: at z 500 for an object at z 1000.
    light.position[2] = -1.0f;
    light.colour[1] = light.colour[2] = 0.0f;
    light.flIntensity = 1.0f;
    light.flRange = 400.0f;
    // The count and the light bytes are set separately and must agree: one light, one block.
    spec.anim.ubLightCount = 1;
    spec.anim.lightBytes = fixtures::AnimLightBytes(light);
    return spec;
}

// Fills in by hand the state needed to show the cycle. It only prepares the object; the caller
// puts it under the scene with AddToWorld afterwards, so this has to come first.
void ShowCycle(TestCycle& cycle, const Vector3& at)
{
    AnimRep& rep = cycle.Rep();
    rep.bCycle = 1;
    rep.bLOD = 2;
    rep.fReady = 1;
    cycle.SetPosition(at);
}

// Renders through a real device and reads pixels back, where CycleWorldTest looks at the scene
// nodes alone. A skipped test leaves SetUp early with m_pWorld still null, which TearDown has to
// allow for.
class CycleFrameTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }

    void SetUp() override
    {
        // The file database is closed before the game directory changes, so that files are looked
        // up under this test's own temporary directory.
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        DeviceFixture::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the lines
        // below would go on to use a device that may not be there.
        if (IsSkipped())
            return;
        srSetTimeSource(GetTickCount32);
        RegisterTextureStreams();
        InstallTriMeshPipeline(m_pDevice);
        AniMeshInit(-1, -1);
        m_pWorld = CreateWorld();
        ASSERT_NE(m_pWorld, nullptr);
        SetWorld(m_pWorld);
        // No ambient light: what the frame shows is lit by the lights.
        m_pWorld->pStaticScene->setColor(0, 0, 0);
        m_pCamera = new srCamera(m_pWorld->pStaticScene);
        m_pCamera->setClipRange(10.0, 100000.0);
        // The plane spans -1 to 1 at distance 1, so at depth z the view reaches z units to either
        // side. At z 1000 the pixel a quarter of the way across looks at x = -500.
        m_pCamera->setViewPlane(-1, -1, 1, 1, 1);
    }
    void TearDown() override
    {
        if (m_pWorld != nullptr)
        {
            // The global world is cleared before the world is destroyed, so it never points at a
            // dead one. The device goes after the world, the read buffers and the kept textures.
            SetWorld(nullptr);
            DestroyWorld(m_pWorld);
        }
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        AniMeshShutdown();
        FreeKitTimer();
        srSetTimeSource(nullptr);
        DeviceFixture::TearDown();
        SetGameDirectory(nullptr);
    }

    void RenderWorld()
    {
        m_pDevice->beginFrame();
        m_pDevice->setViewPort(0, 0, gerd::WIDTH, gerd::HEIGHT);
        m_pDevice->setScissor(0, 0, gerd::WIDTH, gerd::HEIGHT);
        // The test renders twice and compares. Without clearing, the first frame's square could
        // still be there after the object was removed.
        m_pDevice->clear(true, true);
        // Rendering starts at the static scene while cycle objects hang under the dynamic one, so
        // the pixels also depend on the dynamic scene being reached from here.
        m_pWorld->pStaticScene->render(m_pDevice, m_pCamera);
        m_pDevice->flushRenderers();
        m_pDevice->endFrame();
    }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock;
    fixtures::ServiceFakes m_fakes;
    fixtures::ExpectNotBuilt m_pending{{"dvMeshModel.*", "Video2.*", "3dapi.*"}};
    World* m_pWorld = nullptr;
    srCamera* m_pCamera = nullptr;
};

TEST_F(CycleFrameTest, AnObjectDrawsAtItsPositionWithItsLightUntilRemoved)
{
    m_dir.WriteFile("Objects\\Lamp.mon", fixtures::CycleFileBytes(LampCycle()));
    TestCycle cycle;
    GrCycle* pCycle = &cycle;
    // Read takes an array of cycle pointers and its length; here the array is the single pointer
    // pCycle.
    ASSERT_TRUE(
        GrCycle::Read(m_pWorld, "Lamp", &pCycle, 1, true, "Objects", CYCLE_KIND_MONSTER, nullptr));
    ASSERT_NE(cycle.Lights(), nullptr);
    ASSERT_EQ(cycle.Lights()->size(), 1u);
    // Left of the view's centre line, a little ahead.
    ShowCycle(cycle, Vector3(-400.0f, 0.0f, 1000.0f));
    cycle.AddToWorld(m_pWorld);
    RenderWorld();
    const gerd::Rgb lit = pixel(gerd::WIDTH / 4, gerd::HEIGHT / 2);
    // The mirror image of the first sample, on the side where no object stands.
    const gerd::Rgb right = pixel(3 * gerd::WIDTH / 4, gerd::HEIGHT / 2);
    EXPECT_GT(lit.r, 60) << "the square is drawn where the object stands";
    // Compares channels rather than brightness: a white light giving 100 in both would need 100 >
    // 210 and fail, however bright the square is.
    EXPECT_GT(lit.r, 2 * lit.g + 10) << "and lit red by its light";
    EXPECT_LT(right.r + right.g + right.b, 30) << "nothing where it is not";
    // Kept for the checks after the removal. RemoveFromWorld takes the light out of the scene but
    // the cycle still holds it, so the pointer stays good.
    dvLight* pLight = (*cycle.Lights())[0];
    EXPECT_EQ(pLight->getParent(), m_pWorld->pDynamicScene);
    EXPECT_NEAR(pLight->getLocation().z, 500.0, 1e-3) << "the light travels in front of it";

    cycle.RemoveFromWorld(m_pWorld);
    RenderWorld();
    const gerd::Rgb gone = pixel(gerd::WIDTH / 4, gerd::HEIGHT / 2);
    EXPECT_LT(gone.r + gone.g + gone.b, 30);
    EXPECT_EQ(pLight->getParent(), nullptr);
    EXPECT_EQ(cycle.GetCurrentMesh()->getParent(), nullptr);
}

// Works on the scene graph without a device. Assertions are recorded instead of stopping the run,
// which lets a test read a broken file and inspect the outcome.
class CycleWorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        srSetTimeSource(GetTickCount32);
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        g_asserts.clear();
        // The handler is global, so the former one is kept and put back in TearDown for the tests
        // that follow.
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(RecordAssertion);
        AniMeshInit(-1, -1);
        FreeKitTimer();
        m_pWorld = CreateWorld();
        SetWorld(m_pWorld);
    }
    void TearDown() override
    {
        SetWorld(nullptr);
        DestroyWorld(m_pWorld);
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        AniMeshShutdown();
        FreeKitTimer();
        srAssertSetFunc(m_previousAssert);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        srSetTimeSource(nullptr);
        srExit();
    }

    // The children of the object scene with that name.
    std::vector<srNode*> SceneNodesNamed(const char* zName) const
    {
        // Looks at direct children only and compares case exactly. Particle systems are found
        // under upper-case names: "Sparks" in the file is "SPARKS" here.
        std::vector<srNode*> found;
        for (srNode* p = m_pWorld->pDynamicScene->getFirstChild(); p != nullptr;
             p = p->getNextSibling())
            if (std::string(p->getName()) == zName)
                found.push_back(p);
        return found;
    }

    // A failed ASSERT here leaves only this helper, and the calling test goes on. Callers
    // therefore check what they need, such as Particles(), before using it.
    void Read(TestCycle& cycle, const fixtures::CycleFileSpec& spec)
    {
        m_dir.WriteFile("Objects\\Thing.mon", fixtures::CycleFileBytes(spec));
        GrCycle* pCycle = &cycle;
        ASSERT_TRUE(GrCycle::Read(m_pWorld, "Thing", &pCycle, 1, true, "Objects",
                                  CYCLE_KIND_MONSTER, nullptr));
    }

    fixtures::FakeClock m_clock;
    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    fixtures::ExpectNotBuilt m_pending{{"dvMeshModel.*", "Video2.*", "3dapi.*"}};
    srAssertFunc m_previousAssert = nullptr;
    World* m_pWorld = nullptr;
};

TEST_F(CycleWorldTest, FrameBoundLightsAreSwitchedByTheirFrames)
{
    auto* pWave = new WaveLightAnimation();
    // Bounded by frames, this light is on from frame 2 to frame 4, both included. The keyed light
    // below takes its bounds from its first and last key, 3 and 6.
    pWave->uiFlags = WAVE_MODE_RAMP | WAVE_FRAME_BOUNDED;
    pWave->iFirstFrame = 2;
    pWave->iLastFrame = 4;
    auto* pKeys = new KeyedLightAnimation();
    pKeys->AddKey(3, 1.0f, {1, 1, 1});
    pKeys->AddKey(6, 0.5f, {1, 1, 1});
    std::vector<dvLight*> lights;
    for (LightAnimation* pBlock :
         {static_cast<LightAnimation*>(pWave), static_cast<LightAnimation*>(pKeys)})
    {
        dvLight* pLight = ConstructGameLight(nullptr);
        // The test's own reference keeps the light alive while the cycle moves it in and out of
        // the scene; the release at the end pairs with it.
        pLight->addReference();
        pLight->pAnimation = pBlock;
        lights.push_back(pLight);
    }
    TestCycle cycle;
    cycle.SetLights(&lights);
    struct Case
    {
        UINT8 bFrame;
        bool fWaveOn, fKeysOn;
    };
    // The frames step over both edges of each span: at 2 the wave light alone is on, at 3 and 4
    // both, at 5 and 6 the keyed one alone, at 7 neither.
    for (const Case& c :
         {Case{0, false, false}, Case{2, true, false}, Case{3, true, true}, Case{4, true, true},
          Case{5, false, true}, Case{6, false, true}, Case{7, false, false}})
    {
        cycle.Rep().bFrame = c.bFrame;
        // Being switched on means being a child of the object scene, so the parent is what gets
        // checked. No AddToWorld is needed for it.
        cycle.UpdateCycleLights();
        EXPECT_EQ(lights[0]->getParent() == m_pWorld->pDynamicScene, c.fWaveOn)
            << "frame " << int(c.bFrame);
        EXPECT_EQ(lights[1]->getParent() == m_pWorld->pDynamicScene, c.fKeysOn)
            << "frame " << int(c.bFrame);
    }
    // Frame 7 lies past the last key at 6, so the time is carried on even when the light is
    // switched off.
    EXPECT_FLOAT_EQ(pKeys->flTime, 7.0f) << "the key time is the frame";
    // The cycle must let go of the list before the loop releases the lights, or it would be left
    // with pointers to freed ones.
    cycle.SetLights(nullptr);
    for (dvLight* pLight : lights)
    {
        pLight->setParent(nullptr);
        pLight->release();
    }
}

TEST_F(CycleWorldTest, ParticleSystemsOfACycleFileFollowTheirObject)
{
    fixtures::CycleFileSpec spec;
    fixtures::MeshSpec square = WhiteSquare();
    // Marker 5 tags vertex 3. The smoke record names marker 5, which ties that system to the
    // vertex instead of to a fixed position.
    square.markers = {{5, 3}};
    spec.anim.lods = {{2, {square}}};
    fixtures::ParticleRecordSpec sparks;
    sparks.strName = "Sparks";
    sparks.position[0] = 1.0f;
    fixtures::ParticleRecordSpec smoke;
    smoke.strName = "Smoke";
    smoke.uiDirectionMode = 4;
    smoke.sAttachMarker = 5;
    // The limit gives the smoke an end of its own. The sparks have none set, and the two kinds are
    // treated differently when their owner is destroyed.
    smoke.uiEmissionLimit = 5;
    spec.particles = {sparks, smoke};
    TestCycle cycle;
    Read(cycle, spec);
    ASSERT_NE(cycle.Particles(), nullptr);
    ASSERT_EQ(cycle.Particles()->size(), 2u);
    const ParticleAttachment& a = *(*cycle.Particles())[0];
    EXPECT_EQ(a.iCycle, 1);
    EXPECT_EQ(a.bSubCycle, NO_SUB_CYCLE);
    EXPECT_FLOAT_EQ(a.position.x, 500.0f);
    // Reading alone already puts the system under the object scene; AddToWorld later only has to
    // place it.
    EXPECT_EQ(a.pSystem->getParent(), m_pWorld->pDynamicScene);

    ShowCycle(cycle, Vector3(1000.0f, 0.0f, 2000.0f));
    cycle.fAimParticles = 1;
    cycle.vAimDirection = Vector3(1.0f, 0.0f, 0.0f);
    cycle.AddToWorld(m_pWorld);
    dvParticle* pSparks = a.pSystem;
    // 1000 from the object plus one file unit, 500, from the record.
    EXPECT_NEAR(pSparks->getLocation().x, 1500.0, 1e-3)
        << "its place turns and moves with the mesh";
    EXPECT_NEAR(pSparks->getLocation().z, 2000.0, 1e-3);
    const srMatrix3T<double>& aimed = pSparks->getRotation();
    // The third column of the rotation is the direction the node looks in, so its x entry is 1 for
    // an aim along +x.
    EXPECT_NEAR(aimed.m[0][2], 1.0, 1e-5) << "an aimed system looks along the aim";
    // The smoke sits on the tagged vertex of the shown frame.
    auto* pMesh = static_cast<dvModelInstance*>(cycle.GetCurrentMesh());
    const srVertLoc tagged = pMesh->GetMeshModel()->getVertexLoc()[3];
    dvParticle* pSmoke = (*cycle.Particles())[1]->pSystem;
    EXPECT_NEAR(pSmoke->getLocation().x, 1000.0 + tagged.x, 1e-3);
    EXPECT_NEAR(pSmoke->getLocation().y, tagged.y, 1e-3);
    // Guards the check above it: with a vertex at y 0, a system left at the object's origin would
    // pass as well.
    EXPECT_NE(tagged.y, 0.0f);

    {
        // The inner block ends the copy's life on purpose, so that the checks after it see what
        // its destruction left in the scene.
        TestCycle copy(cycle);
        ASSERT_NE(copy.Particles(), nullptr);
        ASSERT_EQ(copy.Particles()->size(), 2u);
        EXPECT_NE((*copy.Particles())[0]->pSystem, pSparks) << "a copy has systems of its own";
        EXPECT_EQ(SceneNodesNamed("SPARKS").size(), 2u);
    }
    // The copy's endless sparks went with it; its smoke, which ends by
    // itself, is left to finish and then release itself.
    EXPECT_EQ(SceneNodesNamed("SPARKS").size(), 1u);
    const std::vector<srNode*> smokes = SceneNodesNamed("SMOKE");
    ASSERT_EQ(smokes.size(), 2u);
    // Of the two nodes, the one that is not the original's smoke is the one left by the copy.
    auto* pLeft = static_cast<dvParticle*>(smokes[0] == pSmoke ? smokes[1] : smokes[0]);
    EXPECT_EQ(pLeft->ubReleaseWhenFinished, 1);
    EXPECT_EQ(pLeft->ubEmitting, 1);
    // The destroyed copy must have dropped its own reference. The plain pointers held in this test
    // count for nothing.
    EXPECT_EQ(pLeft->getReferenceCount(), 1) << "only the scene holds it";
}

TEST_F(CycleWorldTest, TheGroundShadowAndOwnedLightsFollowAndAreCopied)
{
    // This fixture's SetUp does not register the texture readers, and the shadow needs its bitmap
    // read.
    RegisterTextureStreams();
    fixtures::TargaImage image{2, 2, {0x80000000, 0x80000000, 0x80000000, 0x80000000}};
    fixtures::TargaOptions options;
    options.iBits = 32;
    m_dir.WriteFile("Data/Monsters/Bitmaps/Shadow.tga", fixtures::WriteTarga(image, options));
    TestCycle cycle;
    Read(cycle, LampCycle());
    // From here the cycle owns its lights, and so does a copy of it: the copy gets new light nodes
    // instead of sharing these.
    cycle.TakeLights();
    ASSERT_TRUE(cycle.OwnsLights());
    // Half the width, then half the length: 300 and 600 come back unchanged as flHalfWidth and
    // flHalfLength.
    ASSERT_TRUE(cycle.CreateGroundShadow(300.0f, 600.0f));
    ShowCycle(cycle, Vector3(100.0f, 50.0f, 200.0f));
    cycle.SetHeading(0.5f);
    cycle.AddToWorld(m_pWorld);
    dvGroundShadow* pShadow = cycle.GroundShadow();
    EXPECT_STREQ(pShadow->getName(), "Ground Shadow");
    EXPECT_EQ(pShadow->getParent(), m_pWorld->pDynamicScene);
    EXPECT_NEAR(pShadow->getLocation().x, 100.0, 1e-4);
    EXPECT_FLOAT_EQ(pShadow->flHeading, cycle.GetHeading());
    EXPECT_FLOAT_EQ(pShadow->flHalfLength, 600.0f);
    // Hiding sets a flag on the node and does not take it out of the scene, so showing it again
    // needs no new placing.
    cycle.ShowGroundShadow(false);
    EXPECT_TRUE(pShadow->isFlagSet(SR_NODE_HIDDEN));
    cycle.ShowGroundShadow(true);
    EXPECT_FALSE(pShadow->isFlagSet(SR_NODE_HIDDEN));

    dvLight* pSource = (*cycle.Lights())[0];
    {
        TestCycle copy(cycle);
        ASSERT_NE(copy.Lights(), nullptr);
        ASSERT_EQ(copy.Lights()->size(), 1u);
        dvLight* pLight = (*copy.Lights())[0];
        EXPECT_NE(pLight, pSource);
        EXPECT_TRUE(copy.OwnsLights());
        EXPECT_FLOAT_EQ(pLight->getDiffuseColor().x, 1.0f);
        EXPECT_EQ(pLight->getGroupMask(), CYCLE_LIGHT_GROUP_MASK);
        // One file unit in front is -500. The source's light was already moved by AddToWorld, so
        // this shows that the copy starts from the light's own position and not from where the
        // source stands.
        EXPECT_NEAR(pLight->getLocation().z, -500.0, 1e-4) << "at its light position";
        ASSERT_NE(copy.GroundShadow(), nullptr);
        EXPECT_NE(copy.GroundShadow(), pShadow);
        EXPECT_FLOAT_EQ(copy.GroundShadow()->flHalfWidth, 300.0f);
        ShowCycle(copy, Vector3(0.0f, 0.0f, 0.0f));
        copy.AddToWorld(m_pWorld);
        // The copy's light counts once the copy is in the world; the end of the block must take it
        // out again.
        EXPECT_EQ(SceneNodesNamed("MonsterLight").size(), 2u);
    }
    EXPECT_EQ(SceneNodesNamed("MonsterLight").size(), 1u) << "the copy's own lights went with it";
    EXPECT_EQ(SceneNodesNamed("Ground Shadow").size(), 1u);
    cycle.RemoveFromWorld(m_pWorld);
    EXPECT_EQ(pShadow->getParent(), nullptr);
    EXPECT_TRUE(SceneNodesNamed("MonsterLight").empty());
}

TEST_F(CycleWorldTest, RigidPartsArePlacedByTheirPathsInTheObjectsFrame)
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubKind = 1;
    fixtures::AnimPartSpec part;
    part.ubLOD = 2;
    part.mesh = WhiteSquare();
    // One point per frame, in file units: frame 0 puts the part at x 500 and frame 1 at y 1000,
    // both relative to the object.
    part.path.points = {fixtures::PathPointSpec{1.0f, 0.0f, 0.0f},
                        fixtures::PathPointSpec{0.0f, 2.0f, 0.0f}};
    spec.anim.partEntries = {{part}};
    TestCycle cycle;
    Read(cycle, spec);
    ShowCycle(cycle, Vector3(0.0f, 0.0f, 1000.0f));
    // A quarter turn to the right: the part's +x becomes -z.
    cycle.Rep().mOrientation = Matrix3(srMatrix3T<float>::rotY(1.5707964));
    cycle.AddToWorld(m_pWorld);
    AnimObj* pao = cycle.GetAnimObj();
    srNode* pPart = AnimObjGetMorphNode(pao, 2, 0);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(pPart->getParent(), m_pWorld->pDynamicScene);
    EXPECT_NEAR(pPart->getLocation().x, 0.0, 1e-2);
    // The offset (500, 0, 0) turns into (0, 0, -500); added to the object's z of 1000 this gives
    // 500.
    EXPECT_NEAR(pPart->getLocation().z, 500.0, 1e-2);
    // The next frame moves the part to its next point, and placing again
    // does not pile the turn up.
    cycle.Rep().bDirection = FRAME_FORWARD;
    cycle.Rep().bBehaviour = NEVER_STOP;
    cycle.AdvanceFrame(2);
    cycle.AddToWorld(m_pWorld);
    // The second point lies on the axis of the turn, so its 1000 units upward stay as they are and
    // z falls back to the object's own 1000.
    EXPECT_NEAR(pPart->getLocation().y, 1000.0, 1e-2);
    EXPECT_NEAR(pPart->getLocation().z, 1000.0, 1e-2);
    cycle.RemoveFromWorld(m_pWorld);
    EXPECT_EQ(pPart->getParent(), nullptr);
    // Removal both detaches the part and hides it.
    EXPECT_TRUE(pPart->isFlagSet(SR_NODE_HIDDEN));
}

TEST_F(CycleWorldTest, BrokenParticleSectionsAreRefused)
{
    struct Case
    {
        const char* zWhat;
        INT64 llCount;
        UINT8 ubVersion;
    };
    for (const Case& c :
         {Case{"a count beyond the records", 3, 4}, Case{"a record of an unknown version", -1, 9}})
    {
        // Starts from a cycle that reads well, so the particle section is what gets it refused.
        // One record is written: the first case claims three, the second gives the record a
        // version of 9.
        fixtures::CycleFileSpec spec = LampCycle();
        fixtures::ParticleRecordSpec record;
        record.ubVersion = c.ubVersion;
        spec.particles = {record};
        spec.llParticleCount = c.llCount;
        m_dir.WriteFile("Objects\\Bad.mon", fixtures::CycleFileBytes(spec));
        g_asserts.clear();
        TestCycle cycle;
        GrCycle* pCycle = &cycle;
        EXPECT_FALSE(GrCycle::Read(m_pWorld, "Bad", &pCycle, 1, true, "Objects", CYCLE_KIND_MONSTER,
                                   nullptr))
            << c.zWhat;
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(g_asserts.empty()) << c.zWhat;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(g_asserts.back().rfind("GrCycle::Read: ERROR - Read Objects\\Bad.mon", 0), 0u)
            << c.zWhat;
    }
}
} // namespace
