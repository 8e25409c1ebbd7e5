// A frame drawn by the software device through the camera the party camera
// drives: the quad ahead shows, lit by the camera light; the one behind the
// party does not, until the party turns round (read back from the frame).
#include <gtest/gtest.h>

#include <cmath>

#include "../sr/GERDFixture.h"
#include "fixtures/ServiceFakes.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/GDCamera.h"
#include "sr/srLight.h"

namespace
{
class PartyViewFrameTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }
    void TearDown() override
    {
        FreeGDCamera();
        DeviceFixture::TearDown();
    }
    fixtures::ServiceFakes m_fakes;
};

TEST_F(PartyViewFrameTest, TheQuadAheadIsLitAndTheOneBehindIsNotSeen)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    m_pScene->setColor(0, 0, 0); // no ambient light: only the camera light shows things
    ASSERT_TRUE(PrepareGDCamera());
    gpGDCamera->vPosition = {0, 1000, 0};
    srCamera* pCamera = gpGDCamera->AttachCamera(m_pScene, nullptr);
    ASSERT_NE(pCamera, nullptr);

    srLight* pLight = CreateLightNode(m_pScene, "CameraLight");
    pLight->setDiffuseColor(1.0f, 1.0f, 1.0f);
    // The light's strength falls as 1 / (1 + k d) and is taken at the
    // vertices: at 1000 units a light of range 4000 keeps 1/128 of it, so the
    // test light is made strong and the quad small.
    pLight->setIntensity(64.0f);
    pLight->setGroupMask(2);
    SetLightRange(pLight, 4000.0f);
    pLight->setLocation(gpGDCamera->vPosition);

    // Ahead (+z) a white lit quad facing the party; behind it a green one.
    srModelInstance* pAhead = quad(m_pScene, 0, 1000, 1000, 400.0f, 400.0f, colourMaterial(1, 1, 1),
                                   nullptr, gerd::LIT_SHADER);
    SetChainMember(pAhead, 2);
    srModelInstance* pBehind = quad(m_pScene, 0, 1000, -1000, 4000.0f, 4000.0f,
                                    colourMaterial(0, 1, 0), nullptr, gerd::FLAT_SHADER);
    pBehind->setRotation(0, 3.14159265358979, 0);

    renderWith(pCamera);
    gerd::Rgb centre = pixel(gerd::WIDTH / 2, gerd::HEIGHT / 2);
    EXPECT_GT(centre.r, 100) << "the quad ahead is lit";
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(centre.r, centre.b) << "white: nothing of the green quad behind";

    // Without the camera light the quad ahead has nothing to reflect.
    pLight->setFlag(SR_NODE_HIDDEN);
    renderWith(pCamera);
    gerd::Rgb dark = pixel(gerd::WIDTH / 2, gerd::HEIGHT / 2);
    EXPECT_LT(dark.r + dark.g + dark.b, 30);
    pLight->clearFlag(SR_NODE_HIDDEN);

    // Turned round, the party sees the green quad and not the white one.
    gpGDCamera->SetAngles(3.14159265f, 0.0f);
    Matrix3F view;
    gpGDCamera->GetViewRotation(&view);
    pCamera->setRotation(view);
    renderWith(pCamera);
    gerd::Rgb behind = pixel(gerd::WIDTH / 2, gerd::HEIGHT / 2);
    EXPECT_GT(behind.g, 200);
    EXPECT_LT(behind.r, 30);
}
} // namespace
