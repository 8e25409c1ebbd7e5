// A frame lit by an engine light and fogged by the environment's fog nodes,
// read back from the software device; then the same frame halfway through a
// fade to black.

#include "../sr/GERDFixture.h"

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/dvLight.h"
#include "render/dvTriMeshPipeline.h"

namespace
{
constexpr UINT32 FOGGED_LIT = gerd::LIT_SHADER | SR_SHADE_FOG;

class EnvironmentFrame : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        // The game draws through its own pipeline; the library's must not
        // take its place for the tests that follow.
        InstallTriMeshPipeline(m_pDevice);
        m_pDynamic = new srNode();
        m_pDynamic->setParent(m_pScene, 1);
        m_pCamera = camera(0.1, 100.0);
        m_world.pStaticScene = m_pScene;
        m_world.pDynamicScene = m_pDynamic;
        m_world.psrCamera = m_pCamera;
        m_world.flFogStartFraction = 0.1f; // fog from 10 to 20 units
        m_world.flFogEndFraction = 0.2f;
        SetWorld(&m_world);
        InitEnvironment();
        StartLightFade(0);
        SetWorldLight(&m_world, 0.0f, {0, 0, 0}); // no ambient light

        dvLight* pLight = ConstructGameLight(m_pScene);
        pLight->setDiffuseColor(1, 1, 1);
        pLight->setLightFlags(SR_LIGHT_DIFFUSE);
        pLight->setIntensity(1.0f);
        pLight->setLocation(0, 0, 0);
    }
    void TearDown() override
    {
        DisableFog();
        ShutdownEnvironment();
        StartLightFade(0);
        SetWorld(nullptr);
        DeviceFixture::TearDown();
    }

    fixtures::FakeClock m_clock{1000};
    fixtures::ServiceFakes m_fakes;
    World m_world;
    srNode* m_pDynamic = nullptr;
    srCamera* m_pCamera = nullptr;
};

TEST_F(EnvironmentFrame, NearQuadIsLitFarQuadTakesTheFogAndAFadeDimsBoth)
{
    quad(m_pScene, -2.5, 0, 5, 4.0f, 4.0f, colourMaterial(1, 1, 1), nullptr, FOGGED_LIT);
    quad(m_pScene, 25, 0, 30, 20.0f, 20.0f, colourMaterial(1, 1, 1), nullptr, FOGGED_LIT);
    EnableFog();
    SetCurrentFogColor({0, 1, 0});
    renderWith(m_pCamera);
    const gerd::Rgb near = pixel(gerd::WIDTH / 4, gerd::HEIGHT / 2);
    const gerd::Rgb far = pixel(3 * gerd::WIDTH / 4 + 4, gerd::HEIGHT / 2);
    EXPECT_GT(near.r, 150) << "lit by the engine light";
    EXPECT_EQ(near.r, near.b);
    EXPECT_LT(far.r, 10);
    EXPECT_GT(far.g, 245) << "wholly fogged";

    // Halfway through a fade out both the light and the fog are at half.
    StartLightFade(-1000);
    m_clock.Advance(500);
    UpdateEnvironment();
    renderWith(m_pCamera);
    const gerd::Rgb dimNear = pixel(gerd::WIDTH / 4, gerd::HEIGHT / 2);
    const gerd::Rgb dimFar = pixel(3 * gerd::WIDTH / 4 + 4, gerd::HEIGHT / 2);
    EXPECT_NEAR(dimNear.r, near.r / 2, 8);
    EXPECT_NEAR(dimFar.g, 128, 8);

    // Fog off: the far quad shows its own lit colour (dark at 30 units).
    StartLightFade(0);
    DisableFog();
    renderWith(m_pCamera);
    EXPECT_LT(pixel(3 * gerd::WIDTH / 4 + 4, gerd::HEIGHT / 2).g, 245);
}
} // namespace
