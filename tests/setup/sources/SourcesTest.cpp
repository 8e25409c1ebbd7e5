/*
 * Runs the setup's device and provider sources against the real rendering and sound libraries and
 * checks the lists built from them. The sound back end is chosen through an environment variable
 * during static initialisation, before any test can make the first sound call. What the machine
 * offers may differ, so the tests look for modes and names that must be there and skip the mode
 * checks where no OpenGL context can be made.
 */
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "setup/AilProviderSource.h"
#include "setup/SetupLists.h"
#include "setup/SrDeviceSource.h"

namespace
{
// OpenAL Soft reads its back ends once, on the first call: the null back end
// stands in for a sound card unless the caller chose another.
const bool g_fNullSoundBackEnd = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

} // namespace

TEST(RenderingLibraryDevices, OffersTheOpenGLAndSoftwareDevicesWithTheirModes)
{
    SrDeviceSource devices;
    ASSERT_EQ(devices.GetDeviceCount(), 2);
    EXPECT_EQ(devices.GetDeviceName(0), "OpenGL");
    EXPECT_EQ(devices.GetDeviceName(1), "Software");
    // An index past the end gives an empty name, and a negative one gives no modes.
    EXPECT_EQ(devices.GetDeviceName(2), "");
    EXPECT_TRUE(devices.GetDisplayModes(-1).empty());
    if (devices.GetDisplayModes(1).empty())
        GTEST_SKIP() << "no OpenGL context can be made here";
    for (int iDevice = 0; iDevice < 2; ++iDevice)
    {
        std::vector<ModeEntry> modes = FillModeList(devices, iDevice);
        ASSERT_FALSE(modes.empty());
        bool fOffers640 = std::any_of(modes.begin(), modes.end(),
                                      [](const ModeEntry& entry) {
                                          return entry.mode == DisplayMode{640, 480, 16};
                                      });
        EXPECT_TRUE(fOffers640) << devices.GetDeviceName(iDevice);
        for (const ModeEntry& entry : modes)
            EXPECT_TRUE(entry.mode.iDepth == 16 || entry.mode.iDepth == 32) << entry.zText;
    }
}

TEST(RenderingLibraryDevices, ListingLeavesTheStopSignalsTheirDefaultAction)
{
    // Ctrl+C and SIGTERM must end the setup program, which reads no SDL events.
    SrDeviceSource devices;
    // SDL normally takes over these two signals when it starts and turns them into quit events.
    // The calls here are made for that side effect alone, and their modes are not looked at.
    ASSERT_GT(devices.GetDeviceCount(), 0);
    devices.GetDisplayModes(0);
    for (int iSignal : {SIGINT, SIGTERM})
    {
        struct sigaction action
        {
        };
        // A null new action only asks for the current one and changes nothing.
        ASSERT_EQ(sigaction(iSignal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << iSignal;
    }
}

TEST(SoundLibraryProviders, TheListIsNoneThenTheProvidersThatOpen)
{
    // True also when the variable was set beforehand, since setenv then leaves it alone and still
    // reports success.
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
    // After the shutdown even the first index must be refused.
    EXPECT_FALSE(providers.TryOpenProvider(0));
}
