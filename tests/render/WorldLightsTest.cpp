// World lights: creation and removal, ranges, pre-lighting of vertex
// colours, sky shader changes, and the view and object draw distances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/quad.h"
#include "sr/srHeap.h"
#include "sr/srLight.h"
#include "sr/srMaterial.h"
#include "sr/srScene.h"

namespace
{
// A mesh of loose vertices (one degenerate triangle) shown by an instance.
struct VertexMesh
{
    // Builds the tree that the pre-lighting works on: a root holding the model instance and a
    // separate group for the lights. The colours start at black, so what a test reads afterwards
    // is light that was added.
    explicit VertexMesh(const std::vector<std::pair<srVertLoc, srVertLoc>>& vertices)
    {
        pRoot = new srNode();
        // This reference keeps the tree alive until the destructor gives it back; the raw pointers
        // in the other fields rest on it.
        pRoot->addReference();
        pMesh = new dvMeshModel(INT32(vertices.size()), 1);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            pMesh->getVertexLoc()[i] = vertices[i].first;
            pMesh->getVertexNormals()[i] = vertices[i].second;
            pMesh->getVertexDIG()[i] = {0, 0, 0};
        }
        pMesh->getPolyVertex()[0] = {0, 0, 0};
        pMaterial = new srMaterial();
        // Red differs from green and blue, so the results show whether the material colour was
        // multiplied in.
        pMaterial->setDiffuse(0.5f, 1.0f, 1.0f, 1.0f);
        pMesh->setMaterial(pMaterial);
        pInstance = new dvModelInstance(pRoot);
        pInstance->setModel(pMesh);
        pLights = new srNode(pRoot);
    }
    ~VertexMesh() { srReleaseRef(pRoot); }
    // A copy would share pRoot, and its destructor would release the same reference a second time.
    VertexMesh(const VertexMesh&) = delete;
    VertexMesh& operator=(const VertexMesh&) = delete;

    // Colour and intensity are fixed, so tests vary just the name, place and range. At half the
    // range the mesh's red gains 0.5 x 1 x 0.5 x 2 = 0.5.
    srLight* AddLight(const char* zName, srVector3T<float> at, float flRange)
    {
        srLight* pLight = CreateLightNode(pLights, zName);
        pLight->setLocation(at);
        pLight->setDiffuseColor(1.0f, 0.5f, 0.25f);
        pLight->setIntensity(2.0f);
        SetLightRange(pLight, flRange);
        return pLight;
    }
    srVector3T<float> Colour(int i) const { return pMesh->getVertexDIG()[i]; }

    srNode* pRoot;
    dvMeshModel* pMesh;
    srMaterial* pMaterial;
    dvModelInstance* pInstance;
    srNode* pLights;
};

constexpr float COLOUR_TOLERANCE = 1e-5f;

TEST(WorldLights, PrelightingAddsDiffuseLightFacingTheLightWithinItsReach)
{
    // The light sits at the origin and the vertices on the +z side, so a normal of -z points back
    // at the light.
    const srVertLoc toLight{0, 0, -1}, away{0, 0, 1};
    VertexMesh mesh({{{0, 0, 500}, toLight},  // half way, facing: gains
                     {{0, 0, 1000}, toLight}, // exactly at the reach: nothing
                     {{0, 0, 250}, away},     // faces away: nothing
                     {{0, 0, 1500}, toLight}, // beyond the reach
                     {{0, 0, 0}, toLight}});  // at the light itself: no direction
    mesh.AddLight("Torch", {0, 0, 0}, 1000.0f);
    EXPECT_NEAR(LightRadius(static_cast<srLight*>(mesh.pLights->getFirstChild())), 1000.0, 1e-2);

    PrelightNodeTree(mesh.pRoot, mesh.pLights);

    // material (0.5, 1, 1) x light (1, 0.5, 0.25) x (1 - 500 / 1000) x 1 x 2
    srVector3T<float> lit = mesh.Colour(0);
    EXPECT_NEAR(lit.x, 0.5f, COLOUR_TOLERANCE);
    EXPECT_NEAR(lit.y, 0.5f, COLOUR_TOLERANCE);
    EXPECT_NEAR(lit.z, 0.25f, COLOUR_TOLERANCE);
    // At the reach the share 1 - t / R is 0 up to the rounding of the range.
    EXPECT_NEAR(mesh.Colour(1).x, 0.0f, 1e-6f);
    // These must stay exactly black, where the vertex at the reach may hold a rounding remainder.
    for (int i : {2, 3, 4})
        EXPECT_EQ(mesh.Colour(i), (srVector3T<float>{0, 0, 0})) << "vertex " << i;
    EXPECT_TRUE(mesh.pMesh->GetMeshFlags() & DV_MESH_PRELIT);
    EXPECT_TRUE(mesh.pInstance->isFlagSet(NODE_FLAG_PRELIT));
    EXPECT_EQ(mesh.pInstance->getIlluminationValue(), 1);

    // A node already pre-lit is left alone.
    PrelightNodeTree(mesh.pRoot, mesh.pLights);
    // Adding the same light a second time would have given 1.0.
    EXPECT_NEAR(mesh.Colour(0).x, 0.5f, COLOUR_TOLERANCE);
}

TEST(WorldLights, LightsNamedSunDoNotPrelight)
{
    struct Case
    {
        const char* zName;
        // The name is matched by its first three letters in any case, so "sunlight" is skipped
        // like "SUN", while "Su" is too short to match and lights the mesh.
        bool fLights;
    } cases[] = {{"Sun", false}, {"sunlight", false}, {"SUN", false}, {"Moon", true}, {"Su", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        VertexMesh mesh({{{0, 0, 500}, {0, 0, -1}}});
        mesh.AddLight(c.zName, {0, 0, 0}, 1000.0f);
        PrelightNodeTree(mesh.pRoot, mesh.pLights);
        EXPECT_EQ(mesh.Colour(0).x > 0.0f, c.fLights);
        EXPECT_EQ((mesh.pMesh->GetMeshFlags() & DV_MESH_PRELIT) != 0, c.fLights);
    }
}

TEST(WorldLights, PrelightingWorksInWorldSpaceAndAddsEveryLight)
{
    VertexMesh mesh({{{0, 0, 0}, {0, 0, -1}}});
    mesh.pInstance->setLocation(0.0, 0.0, 500.0); // the vertex lies at z = 500
    mesh.AddLight("Near", {0, 0, 0}, 1000.0f);
    mesh.AddLight("Far", {0, 0, 5000}, 1000.0f); // behind the normal and too far
    mesh.AddLight("Second", {0, 0, -500}, 2000.0f);
    // The second argument is the first light of a sibling chain. True goes on through its
    // siblings; false, used further down, stops after that one light.
    PrelightMeshNode(mesh.pInstance, mesh.pLights->getFirstChild(), true);
    // 0.5 x 1 x (1 - 500 / 1000) x 2 from "Near" and 0.5 x 1 x (1 - 1000 / 2000) x 2
    // from "Second".
    EXPECT_NEAR(mesh.Colour(0).x, 1.0f, COLOUR_TOLERANCE);

    VertexMesh first({{{0, 0, 500}, {0, 0, -1}}});
    first.AddLight("Near", {0, 0, 0}, 1000.0f);
    first.AddLight("Second", {0, 0, 0}, 1000.0f);
    // Each of the two lights would give 0.5 here, so a result of 1.0 would mean that the flag was
    // ignored.
    PrelightMeshNode(first.pInstance, first.pLights->getFirstChild(), false);
    EXPECT_NEAR(first.Colour(0).x, 0.5f, COLOUR_TOLERANCE) << "only the first light";
}

class WorldWithCamera : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        pWorld = CreateWorld();
        pWorld->psrCamera = new srCamera(pWorld->pStaticScene);
        pWorld->psrCamera->setClipRange(62.5, 48000.0);
        SetWorld(pWorld);
    }
    void TearDown() override
    {
        DestroyWorld(pWorld);
        ResetWorldCameraState();
    }
    fixtures::ServiceFakes fakes;
    fixtures::AssertionsThrow asserts;
    World* pWorld = nullptr;
};

TEST_F(WorldWithCamera, WorldLightsAreListedAndRemovedWithTheirNodes)
{
    // Counted before either light exists, so an equal count after the removals shows that nothing
    // of theirs was left behind.
    size_t uiBlocks = srHeap::getBlockCount();
    srLight* pLamp = CreatePointLight(pWorld, "Lamp");
    srLight* pTorch = CreateWorldLight(pWorld, "Torch");
    EXPECT_EQ(pLamp->getParent(), pWorld->pStaticScene);
    EXPECT_EQ(pLamp->getIlluminationValue(), 2);
    EXPECT_EQ(pLamp->getLightFlags() & 0x14u, 0x14u);
    EXPECT_NEAR(LightRadius(pLamp), 1500.0, 0.1);
    EXPECT_EQ(pWorld->lights, (std::vector<srLight*>{pLamp, pTorch}));
    // Enters the light in the second list as well; a removal that cleared just the main list would
    // leave a dangling pointer here.
    pWorld->plsLightsToUpdate.push_back(pTorch);
    RemoveWorldLight(pWorld, pTorch);
    EXPECT_EQ(pWorld->lights, (std::vector<srLight*>{pLamp}));
    EXPECT_TRUE(pWorld->plsLightsToUpdate.empty());
    RemoveAllWorldLights(pWorld);
    EXPECT_TRUE(pWorld->lights.empty());
    EXPECT_EQ(srHeap::getBlockCount(), uiBlocks) << "removed lights are released";
    EXPECT_THROW(CreatePointLight(pWorld, nullptr), fixtures::AssertionFailure);
    EXPECT_THROW(CreatePointLight(nullptr, "Lamp"), fixtures::AssertionFailure);
}

// A sun light is held by the environment as well: the world's teardown gives
// back the world's reference once, and the environment's list lets it go.
TEST_F(WorldWithCamera, ASunLightOutlivesItsWorldUntilTheEnvironmentLetsItGo)
{
    srLight* pSun = CreatePointLight(pWorld, "Sun");
    // The environment takes a reference of its own, so the light is now held from two sides and
    // survives the loss of one.
    AddSunLight(pSun);
    ASSERT_EQ(GetSunLightCount(), 1);
    const size_t uiBlocks = srHeap::getBlockCount();
    DestroyWorld(pWorld);
    pWorld = CreateWorld(); // for the fixture's teardown
    EXPECT_EQ(pSun->getReferenceCount(), 1) << "only the environment holds it";
    // The world's teardown must also cut the link to its scene, or the surviving light would keep
    // a pointer to a freed parent.
    EXPECT_EQ(pSun->getParent(), nullptr);
    // This also empties the sun list and so gives back the last reference; pSun must not be used
    // after it.
    ReleaseFogNodes();
    EXPECT_EQ(GetSunLightCount(), 0);
    EXPECT_LT(srHeap::getBlockCount(), uiBlocks);
}

TEST_F(WorldWithCamera, ViewAndDrawDistancesIgnoreZero)
{
    SetObjectDrawDistance(pWorld, 30000.0f);
    EXPECT_FLOAT_EQ(GetObjectDrawDistance(pWorld), 30000.0f);
    // Zero means no change and not a distance of nothing, so the 30000 set before stays in force.
    SetObjectDrawDistance(pWorld, 0.0f);
    EXPECT_FLOAT_EQ(GetObjectDrawDistance(pWorld), 30000.0f);
    SetViewDistance(pWorld, 0.0f);
    EXPECT_FLOAT_EQ(GetFarClipDistance(pWorld), 48000.0f);
    SetViewDistance(pWorld, 20000.0f);
    EXPECT_FLOAT_EQ(GetFarClipDistance(pWorld), 20000.0f);
    EXPECT_DOUBLE_EQ(pWorld->psrCamera->getNearClip(), 62.5);
    EXPECT_EQ(GetFarClipDistance(nullptr), 0.0f);
}

TEST_F(WorldWithCamera, DeveloperViewKeys)
{
    // A press moves the far plane by 2500, and the draw distance follows from the new value: 42500
    // gives twice as much, 85000, but 50500 gives one and a half times, 75750.
    struct Case
    {
        UINT32 uiKeys;
        float flFarBefore, flFar, flDraw;
    } cases[] = {
        {0x1, 48000.0f, 50500.0f, 75750.0f},
        {0x1, 40000.0f, 42500.0f, 85000.0f},
        {0x2, 52500.0f, 50000.0f, 75000.0f},
        {0x2, 10000.0f, 7500.0f, 15000.0f},
    };
    for (const Case& c : cases)
    {
        pWorld->psrCamera->setClipRange(62.5, c.flFarBefore);
        AdjustViewSettings(pWorld, c.uiKeys);
        EXPECT_FLOAT_EQ(GetFarClipDistance(pWorld), c.flFar);
        EXPECT_FLOAT_EQ(GetObjectDrawDistance(pWorld), c.flDraw);
    }
    float flCone = GetVisibilityConeAngle();
    AdjustViewSettings(pWorld, 0x4);
    EXPECT_FLOAT_EQ(GetVisibilityConeAngle(), flCone + 10.0f);
    for (int i = 0; i < 30; ++i)
        AdjustViewSettings(pWorld, 0x8);
    EXPECT_FLOAT_EQ(GetVisibilityConeAngle(), 10.0f) << "not below 10";
    UINT8 fLoaded = pWorld->fLoaded;
    AdjustViewSettings(pWorld, 0x40);
    EXPECT_NE(pWorld->fLoaded, fLoaded);
    // So close to 1 that a step up has to be clamped. The step down then starts from 1.0, not from
    // an overshoot, and gives 0.98.
    pWorld->flLightValue = 0.99f;
    AdjustViewSettings(pWorld, 0x100);
    EXPECT_FLOAT_EQ(pWorld->flLightValue, 1.0f) << "clamped";
    AdjustViewSettings(pWorld, 0x200);
    EXPECT_FLOAT_EQ(pWorld->flLightValue, 0.98f);
    EXPECT_THROW(AdjustViewSettings(nullptr, 0x1), fixtures::AssertionFailure);
    SetQuadFieldOfView(60.0f);
}

TEST_F(WorldWithCamera, SkyShaderChangesLeaveExcludedModelsAlone)
{
    auto* pShown = new dvModelInstance(pWorld->pStaticScene);
    auto* pMesh = new dvMeshModel(3, 1);
    pShown->setModel(pMesh);
    auto* pExcluded = new dvModelInstance(pWorld->pDynamicScene);
    auto* pExcludedMesh = new dvMeshModel(3, 1);
    // This flag is what excludes the model. It hangs under the dynamic scene and the shown one
    // under the static scene, so the change has to reach both places.
    pExcludedMesh->SetMeshFlags(DV_MESH_SEE_THROUGH);
    // Starts with the fog bit 0x8 and shading bit 0x4 set. Switching fog on for the sky takes the
    // fog bit off this mesh, which ends at 0x4.
    pExcludedMesh->setShader(0x8 | 0x4);
    pExcluded->setModel(pExcludedMesh);

    pMesh->setShader(0x0);
    // Shading off sets the three low bits and shading on leaves 0x4 out, so the shader goes from
    // 0x0 to 0x7 and then to 0x3.
    SetSkyShading(pWorld, false);
    EXPECT_EQ(pMesh->getShader() & 0x7u, 0x7u);
    SetSkyShading(pWorld, true);
    EXPECT_EQ(pMesh->getShader() & 0x7u, 0x3u);
    SetSkyFogFlag(pWorld, true);
    EXPECT_TRUE(pMesh->getShader() & 0x8u);
    EXPECT_EQ(pExcludedMesh->getShader(), 0x4u) << "fog cleared, shading untouched";
    SetSkyFogFlag(pWorld, false);
    EXPECT_FALSE(pMesh->getShader() & 0x8u);
}

TEST(WorldBoxes, ExpandBoxTakesTheOuterCorners)
{
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {1, 1, 1};
    const float otherMin[3] = {-1, 0.5f, 0}, otherMax[3] = {0.5f, 2, 1};
    // Widens the first box in place, axis by axis: x reaches down to -1 but keeps its upper 1,
    // while y keeps its lower 0 and reaches up to 2.
    ExpandBox(boxMin, boxMax, otherMin, otherMax);
    EXPECT_EQ(boxMin[0], -1.0f);
    EXPECT_EQ(boxMin[1], 0.0f);
    EXPECT_EQ(boxMax[0], 1.0f);
    EXPECT_EQ(boxMax[1], 2.0f);
}

TEST(WorldBoxes, LineOfSightTestsTryTheCentreThenTheCorners)
{
    fixtures::ServiceFakes fakes;
    std::vector<srVector3T<float>> tried;
    // Reports a clear line to one corner, (2, 0, 0), so the search has to go on past the blocked
    // centre and far corner to succeed.
    fakes.world.onIsLineClear = [&](const float*, const float* pEnd, bool)
    {
        tried.push_back({pEnd[0], pEnd[1], pEnd[2]});
        return pEnd[0] == 2.0f && pEnd[1] == 0.0f && pEnd[2] == 0.0f; // one corner is seen
    };
    fakes.objects.onIsPointInCameraView = [](const float*) { return true; };
    const float eye[3] = {0, 0, -10}, boxMin[3] = {0, 0, 0}, boxMax[3] = {2, 2, 2};
    EXPECT_TRUE(TraceSegmentMidpoint(eye, boxMin, boxMax));
    ASSERT_GE(tried.size(), 2u);
    EXPECT_EQ(tried[0], (srVector3T<float>{1, 1, 1})) << "the centre first";
    EXPECT_EQ(tried[1], (srVector3T<float>{2, 2, 2})) << "then the far corner";
    // The clear line to the corner is still there, so the failure comes from the view check alone.
    fakes.objects.onIsPointInCameraView = [](const float*) { return false; };
    EXPECT_FALSE(TraceSegmentMidpoint(eye, boxMin, boxMax)) << "nothing in view";

    // Emptied so that the indices below count from this call. The view fake still answers false,
    // so the success also shows that IsBoxLineClear does not depend on the camera's view.
    tried.clear();
    const float a[3] = {0, 0, 0}, b[3] = {2, 2, 2};
    EXPECT_TRUE(IsBoxLineClear(eye, a, b));
    EXPECT_EQ(tried[0], (srVector3T<float>{1, 1, 1}));
    EXPECT_EQ(tried[1], (srVector3T<float>{2, 2, 2}));
    EXPECT_EQ(tried[2], (srVector3T<float>{0, 0, 0}));

    // A result of 0 means that nothing was hit. The centre, at z = 1, is blocked while the corners
    // at z = 0 are clear, so a clear corner is enough.
    fakes.world.onTraceSegment = [](const float*, float* pEnd, UINT32)
    { return pEnd[2] == 0.0f ? 0 : 1; };
    EXPECT_TRUE(IsBoxInLineOfSight(eye, boxMin, boxMax));
    fakes.world.onTraceSegment = [](const float*, float*, UINT32) { return 1; };
    EXPECT_FALSE(IsBoxInLineOfSight(eye, boxMin, boxMax));
}
} // namespace

namespace
{
TEST_F(WorldWithCamera, SubMeshColoursPaintEachLevelMeshUntextured)
{
    // Three values are used per mesh and divided by 32768: 16384, 8192 and 0 give the first mesh
    // 0.5, 0.25 and 0.
    fixtures::ScriptedRandom random({16384, 8192, 0, 32767, 32767, 32767});
    std::vector<dvMeshModel*> meshes;
    for (int i = 0; i < 2; ++i)
    {
        auto* pInstance = new dvModelInstance(pWorld->pLevelNode);
        auto* pMesh = new dvMeshModel(2, 1);
        pMesh->setShader(0x8000 | 0x1);
        pInstance->setModel(pMesh);
        pWorld->psrMeshes.push_back(pInstance);
        meshes.push_back(pMesh);
    }
    // The list ends in a null slot, as a loaded level's list does, and the walk must not
    // dereference it.
    pWorld->psrMeshes.push_back(nullptr);
    ShowSubMeshColours(pWorld);
    EXPECT_EQ(meshes[0]->getShader(), 0x1u) << "the texture bit is gone";
    EXPECT_EQ(meshes[0]->getVertexDIG()[1], (srVector3T<float>{0.5f, 0.25f, 0.0f}));
    EXPECT_NEAR(meshes[1]->getVertexDIG()[0].x, 32767.0f / 32768.0f, 1e-7f);
    EXPECT_TRUE(meshes[1]->getChanged() & SR_MODEL_COLORS_CHANGED);
}

TEST_F(WorldWithCamera, PropsAreSteppedInOrder)
{
    pWorld->plsProps = {reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20)};
    UpdateWorldProps(pWorld);
    EXPECT_EQ(fakes.log.Count("Level.StepProp"), 2u);
    EXPECT_THROW(UpdateWorldProps(nullptr), fixtures::AssertionFailure);
    // The entries do not point at real props, so they are taken out before TearDown destroys the
    // world.
    pWorld->plsProps.clear();
}

TEST(WorldInstances, AnInstanceCopiedFromAnotherShowsTheSameModel)
{
    fixtures::AssertionsThrow asserts;
    srNode* pRoot = new srNode();
    pRoot->addReference();
    auto* pSource = new dvModelInstance(pRoot);
    auto* pMesh = new dvMeshModel(3, 1);
    pSource->setModel(pMesh);
    pSource->setLocation(1.0, 2.0, 3.0);
    dvModelInstance* pCopy = DV_CreateInstanceFromInstance(pSource);
    ASSERT_NE(pCopy, nullptr);
    // The copy has no parent to hold it, so the test takes a reference itself and gives it back
    // below.
    pCopy->addReference();
    EXPECT_STREQ(pCopy->getName(), "DV_CreateInstance");
    EXPECT_EQ(pCopy->getModel(), pMesh);
    EXPECT_EQ(pCopy->getParent(), nullptr);
    EXPECT_EQ(pCopy->getLocation().z, 3.0);
    srReleaseRef(pCopy);
    srReleaseRef(pRoot);
    EXPECT_THROW(DV_CreateInstanceFromInstance(nullptr), fixtures::AssertionFailure);
}
} // namespace
