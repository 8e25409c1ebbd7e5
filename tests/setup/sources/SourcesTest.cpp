#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "setup/AilProviderSource.h"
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

TEST(SoundLibraryProviders, TheListIsNoneThenTheProvidersThatOpen)
{
    ASSERT_TRUE(g_fNullSoundBackEnd);
    AilProviderSource providers;
    SoundList list = FillSoundList(providers);
    ASSERT_GE(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].zText, "None");
    EXPECT_EQ(list.entries[1].zText, "OpenAL Soft Stereo");
    const std::vector<std::string> known = {"OpenAL Soft Stereo", "OpenAL Soft Headphones (HRTF)",
                                            "OpenAL Soft 5.1 Surround"};
    for (size_t i = 1; i < list.entries.size(); ++i)
        EXPECT_NE(std::find(known.begin(), known.end(), list.entries[i].zText), known.end())
            << list.entries[i].zText;
    // None of the names holds a preferred word: the last one is chosen.
    EXPECT_EQ(list.iSelected, static_cast<int>(list.entries.size()) - 1);
    EXPECT_FALSE(providers.TryOpenProvider(static_cast<int>(list.entries.size())));
    providers.Shutdown();
    EXPECT_FALSE(providers.TryOpenProvider(0));
}
