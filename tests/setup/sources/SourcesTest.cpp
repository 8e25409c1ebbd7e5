#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "setup/OpenALProviderSource.h"
#include "setup/SdlDeviceSource.h"
#include "setup/SetupLists.h"

namespace
{
// OpenAL Soft reads its back ends once, on the first call: the null back end
// stands in for a sound card unless the caller chose another.
const bool g_fNullSoundBackEnd = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

// SDL's dummy video driver: no display, as on a build machine.
class DummyVideo : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};
} // namespace

TEST_F(DummyVideo, OffersTheOpenGLAndSoftwareDevices)
{
    SdlDeviceSource devices;
    ASSERT_EQ(devices.GetDeviceCount(), 2);
    EXPECT_EQ(devices.GetDeviceName(0), "OpenGL");
    EXPECT_EQ(devices.GetDeviceName(1), "Software");
    EXPECT_EQ(devices.GetDeviceName(2), "");
    EXPECT_TRUE(devices.GetDisplayModes(-1).empty());
}

TEST_F(DummyVideo, WithoutADisplayBothDevicesOfferTheCommonModes)
{
    SdlDeviceSource devices;
    for (int iDevice = 0; iDevice < 2; ++iDevice)
    {
        std::vector<ModeEntry> modes = FillModeList(devices, iDevice);
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.front().zText, "640 x 480 x 16");
        EXPECT_EQ(modes.size(), SdlDeviceSource::CommonDisplayModes().size());
        auto offers = [&](DisplayMode mode)
        {
            return std::any_of(modes.begin(), modes.end(),
                               [&](const ModeEntry& entry) { return entry.mode == mode; });
        };
        EXPECT_TRUE(offers({800, 600, 16}));
        EXPECT_TRUE(offers({1024, 768, 32}));
    }
}

TEST(OpenALProviders, AnOpenDeviceOffersTheThreeOutputModes)
{
    ASSERT_TRUE(g_fNullSoundBackEnd);
    OpenALProviderSource providers;
    SoundList list = FillSoundList(providers);
    std::vector<std::string> texts;
    for (const SoundEntry& entry : list.entries)
        texts.push_back(entry.zText);
    EXPECT_EQ(texts, (std::vector<std::string>{"None", "OpenAL Soft Stereo",
                                               "OpenAL Soft Headphones (HRTF)",
                                               "OpenAL Soft 5.1 Surround"}));
    EXPECT_FALSE(providers.TryOpenProvider(3));
    providers.Shutdown();
    EXPECT_FALSE(providers.TryOpenProvider(0));
}

TEST(OpenALProviders, WithoutADeviceOnlyNoneIsOffered)
{
    OpenALProviderSource providers("no such sound device");
    EXPECT_FALSE(providers.Startup());
    SoundList list = FillSoundList(providers);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].zText, "None");
    EXPECT_EQ(list.iSelected, 0);
}
