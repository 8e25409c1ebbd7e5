// Loading devices by driver name, the device list and display modes.

#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srScene.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Starts the library for each test and takes it down again. The devices are unloaded before the
// library exits, and each test begins with an empty device list, which the counts below rely on.
class GERDDeviceList : public ::testing::Test
{
  protected:
    void SetUp() override { srInit(); }
    void TearDown() override
    {
        srGERD::unloadAll();
        srExit();
    }
};
} // namespace

TEST_F(GERDDeviceList, UnknownOrMissingDriverNamesFailCleanly)
{
    // Besides unknown drivers this covers the bare prefix, an empty name, a known name with an
    // extra character and a device name without the prefix.
    for (const char* name :
         {"srDD_DirectX6", "srDD_DirectX7", "srDD_Glide2x", "srDD_", "", "srDD_OpenGL2", "OpenGL"})
        EXPECT_EQ(srGERD::loadDevice(name), nullptr) << name;
    // The cast chooses between the overloads for one name and for a list of names, as a plain
    // nullptr would fit both.
    EXPECT_EQ(srGERD::loadDevice(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(srGERD::loadDevice(static_cast<const char* const*>(nullptr)), nullptr);
    const char* none[] = {nullptr};
    EXPECT_EQ(srGERD::loadDevice(none, 0), nullptr);
    // Failed loads must not leave entries behind in the device list.
    EXPECT_EQ(srGERD::getGERDCount(), 0);
}

TEST_F(GERDDeviceList, DriversLoadUnderTheirDeviceNames)
{
    struct Case
    {
        const char *pszDriver, *pszDevice;
    };
    // The last case shows that letter case in a driver name does not matter.
    for (const Case& c : {Case{"srDD_OpenGL", "OpenGL"}, Case{"srDD_Software", "Software"},
                          Case{"SRDD_OPENGL", "OpenGL"}})
    {
        srGERD* device = srGERD::loadDevice(c.pszDriver);
        ASSERT_NE(device, nullptr) << c.pszDriver;
        EXPECT_STREQ(device->getDeviceName(), c.pszDevice);
        // The setup program stores the device name; the game loads "srDD_" + name.
        EXPECT_EQ(srGERD::loadDevice(("srDD_" + std::string(c.pszDevice)).c_str()), device);
        EXPECT_NE(std::string(device->getDriverVersion()).find(device->getDriverName()),
                  std::string::npos);
    }
    // Six loads leave two devices, because loading a driver again returns the device that is
    // already there.
    EXPECT_EQ(srGERD::getGERDCount(), 2);
}

TEST_F(GERDDeviceList, ListTakesTheFirstDriverThatExists)
{
    // The list ends with a null pointer and is tried in order: the first name fails, the second
    // loads, and the third is not reached although it would load too.
    const char* names[] = {"srDD_Glide2x", "srDD_Software", "srDD_OpenGL", nullptr};
    srGERD* device = srGERD::loadDevice(names, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->getDriverName(), "srDD_Software");
}

TEST_F(GERDDeviceList, LoadDevicesOffersExactlyTheTwoDevices)
{
    EXPECT_EQ(srGERD::loadDevices(nullptr), 2);
    EXPECT_EQ(srGERD::loadDevices(nullptr), 2); // loading again adds nothing
    EXPECT_STREQ(srGERD::getGERD(0)->getDeviceName(), "OpenGL");
    EXPECT_STREQ(srGERD::getGERD(1)->getDeviceName(), "Software");
    // Two devices have the indexes 0 and 1, so 2 and -1 both lie outside and give null, not a
    // neighbour.
    EXPECT_EQ(srGERD::getGERD(2), nullptr);
    EXPECT_EQ(srGERD::getGERD(-1), nullptr);
}

TEST_F(GERDDeviceList, DisplayModesIncludeTheGamesModeAndRejectUnknownOnes)
{
    srGERD* device = srGERD::loadDevice("srDD_OpenGL");
    ASSERT_NE(device, nullptr);
    // Only tries whether video can start at all, and is undone at once so that the device sets up
    // what it needs by itself.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no video: " << SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    INT32 count = device->getDisplayModeCount();
    ASSERT_GT(count, 0);
    // The result is an index into the device's modes, or -1 when none matches exactly: a width of
    // 641 is not rounded to 640.
    INT32 mode = device->getDisplayMode(640, 480, 16);
    ASSERT_GE(mode, 0);
    srDisplayMode info{};
    ASSERT_TRUE(device->getDisplayModeInfo(mode, info));
    EXPECT_EQ(info.iWidth, 640);
    EXPECT_EQ(info.iHeight, 480);
    EXPECT_EQ(info.iDepth, 16);
    EXPECT_EQ(device->getDisplayMode(641, 480, 16), -1);
    EXPECT_EQ(device->getDisplayMode(640, 480, 8), -1);
    // The count is one past the last valid index.
    EXPECT_FALSE(device->getDisplayModeInfo(count, info));
    EXPECT_FALSE(device->getDisplayModeInfo(-1, info));
}

TEST_F(GERDDeviceList, EnableFlagsToggleAndTheEnableStackRestoresThem)
{
    srGERD* device = srGERD::loadDevice("srDD_OpenGL");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getFlags(), 0x11u); // specular and present on
    device->pushEnableState();
    device->toggle(SR_ENABLE_TRANSLUCENT);
    device->toggle(SR_ENABLE_PRESENT);
    device->setCullMode(SR_CULL_NONE);
    device->setWinding(1);
    // Present was on and goes off (bit 0x10), translucent was off and comes on (bit 0x02): 0x11
    // becomes 0x03.
    EXPECT_EQ(device->getFlags(), 0x03u);
    // The saved state covers the cull mode and the winding as well as the flags.
    device->popEnableState();
    EXPECT_EQ(device->getFlags(), 0x11u);
    EXPECT_EQ(device->getCullMode(), SR_CULL_BACK);
    EXPECT_EQ(device->getWinding(), 0);
    device->popEnableState(); // an empty stack changes nothing
    EXPECT_EQ(device->getFlags(), 0x11u);
    device->toggle(40); // no such flag
    EXPECT_EQ(device->getFlags(), 0x11u);
}

TEST_F(GERDDeviceList, StateSettersKeepOnlyMeaningfulValues)
{
    srGERD* device = srGERD::loadDevice("srDD_OpenGL");
    ASSERT_NE(device, nullptr);
    device->setPolygonMode(SR_POLYGON_WIREFRAME);
    EXPECT_EQ(device->getPolygonMode(), SR_POLYGON_WIREFRAME);
    // A value that is no polygon mode is ignored and the earlier setting stays.
    device->setPolygonMode(7);
    EXPECT_EQ(device->getPolygonMode(), SR_POLYGON_WIREFRAME);
    // Each channel is judged by itself: 1.5 is taken, while zero and the negative value leave a
    // gamma of 1.
    device->setGamma(1.5f, 0.0f, -2.0f);
    float r, g, b;
    device->getGamma(r, g, b);
    EXPECT_FLOAT_EQ(r, 1.5f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    device->setSwapInterval(5);
    EXPECT_EQ(device->getSwapInterval(), 1);
}

// Loading a device creates no context. Until there is one, drawing calls must do nothing and
// queries must give null, false or an error code, so callers need no check of their own before
// each call.
TEST_F(GERDDeviceList, WithoutAContextNothingIsDrawnOrRead)
{
    srGERD* device = srGERD::loadDevice("srDD_OpenGL");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isContextCreated());
    EXPECT_EQ(device->openWindow(-1), SR_ERROR_NO_CONTEXT);
    device->beginFrame();
    device->clear(true, true);
    device->endFrame();
    EXPECT_FALSE(device->isInFrame());
    EXPECT_EQ(device->lockBuffer(), nullptr);
    EXPECT_FALSE(device->canLockBuffer());
    device->pushPick(0, 0);
    EXPECT_EQ(device->popPick(), nullptr);
}

TEST_F(GERDDeviceList, MatrixStackPushesAndPopsPerMode)
{
    srGERD* device = srGERD::loadDevice("srDD_OpenGL");
    ASSERT_NE(device, nullptr);
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->loadIdentity();
    device->pushMatrix();
    device->translate(1, 2, 3);
    device->scale(2, 2, 2);
    // The scale was added last and so acts first: (1, 1, 1) becomes (2, 2, 2) and is then moved to
    // (3, 4, 5). The other order would give (4, 6, 8).
    srVector3T<float> p = device->getMatrix(SR_MATRIX_MODELVIEW).transformPoint({1, 1, 1});
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 5);
    srVector3T<float> back = device->getInverseMatrix(SR_MATRIX_MODELVIEW).transformPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.z, 1, 1e-5);
    device->setMatrixMode(SR_MATRIX_PROJECTION);
    // Each mode has its own stack. If they shared one, this pop would use up the saved model-view
    // matrix and the next pop would not bring the translation back to 0.
    device->popMatrix(); // the projection stack is empty: nothing happens
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->popMatrix();
    EXPECT_FLOAT_EQ(device->getMatrix(SR_MATRIX_MODELVIEW).translation().x, 0);
    // A turn about y by a quarter turns +z toward +x, as the library's rotations do.
    device->rotate(1.5707963f, 0, 1, 0);
    // The pop restored the identity, so the vector shows the turn alone.
    srVector3T<float> z = device->getMatrix(SR_MATRIX_MODELVIEW).transformVector({0, 0, 1});
    EXPECT_NEAR(z.x, 1, 1e-5);
    EXPECT_NEAR(z.z, 0, 1e-5);
}

TEST_F(GERDDeviceList, VisibilityTestsUseTheCameraVolume)
{
    srGERD* device = srGERD::loadDevice("srDD_OpenGL");
    ASSERT_NE(device, nullptr);
    srCamera* camera = new srCamera;
    // The test holds its own reference, so the camera stays alive until the release at the end,
    // whatever the device does with it.
    camera->addReference();
    camera->setClipRange(1, 100);
    // The view plane reaches from -1 to 1 at distance 1, so the view is as wide to each side as it
    // is deep: at z = 10 the edge is at x = 10. A sphere at x = 10.5 lies about 0.35 outside the
    // edge plane, less than its radius of 1, and still counts as visible.
    camera->setViewPlane(-1, -1, 1, 1, 1);
    device->setCamera(camera);
    EXPECT_TRUE(device->testBoundingSphere({0, 0, 10}, 1));
    EXPECT_FALSE(device->testBoundingSphere({0, 0, -10}, 1));  // behind
    EXPECT_FALSE(device->testBoundingSphere({0, 0, 200}, 1));  // beyond far
    EXPECT_FALSE(device->testBoundingSphere({30, 0, 10}, 1));  // right of the view
    EXPECT_TRUE(device->testBoundingSphere({10.5, 0, 10}, 1)); // crosses the edge
    EXPECT_TRUE(device->testBoundingBox({-1, -1, 5}, {1, 1, 6}));
    EXPECT_FALSE(device->testBoundingBox({-1, -1, -6}, {1, 1, -5}));
    // All eight corners lie outside the view while the box passes through it, so testing corners
    // one at a time would wrongly reject it.
    EXPECT_TRUE(device->testBoundingBox({-100, -1, -6}, {100, 1, 50})); // spans the view
    device->setClipPlane(0, {0, 0, -1, 8});                             // keeps z <= 8
    // The plane keeps points where 8 - z is not negative. At z = 20 that is -12, further out than
    // the radius of 1; at z = 5 it is 3.
    EXPECT_FALSE(device->testBoundingSphere({0, 0, 20}, 1));
    EXPECT_TRUE(device->testBoundingSphere({0, 0, 5}, 1));
    // Taken off the device before the release, so the device does not go on using a camera that
    // may be gone.
    device->setCamera(nullptr);
    camera->release();
}
