/*
 * Checks video settings that can be worked out without starting a device: the five-line
 * configuration file and its path, what a device or provider name implies, the centred window and
 * the pixel format records. Case structs feed the parameterised tests, so a new case is one more
 * table row. The path and the pixel format code are global and outlive a test, so the tests that
 * change them put the old values back.
 */
#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "render/Video2.h"

namespace
{
using VideoConfigTest = rendertest::GameDirectory;

struct ConfigCase
{
    const char* zName;
    std::string text;
    std::string device;
    INT32 iWidth, iHeight, iDepth;
    std::string provider;
};

// GameDirectory is itself a test fixture, so the parameter comes through WithParamInterface;
// TestWithParam would add a second ::testing::Test base.
class VideoConfigReadTest : public VideoConfigTest, public ::testing::WithParamInterface<ConfigCase>
{
};

TEST_P(VideoConfigReadTest, ReadsTheFiveLines)
{
    const ConfigCase& c = GetParam();
    m_dir.WriteFile("3DVideo.CFG", c.text);
    VideoConfig config;
    ASSERT_TRUE(ReadVideoConfigFile("3DVideo.CFG", &config));
    EXPECT_EQ(config.zDeviceName, c.device);
    EXPECT_EQ(config.iWidth, c.iWidth);
    EXPECT_EQ(config.iHeight, c.iHeight);
    EXPECT_EQ(config.iDepth, c.iDepth);
    EXPECT_EQ(config.zProviderName, c.provider);
}

// A line is used up whole even when its value is cut short. The first nine characters of
// "0000000064000" are 000000006, which gives 6, and the left-over 4000 does not become the height:
// that comes from "abc" and is 0. Absent lines leave 480, 16 and an empty provider.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoConfigReadTest,
    ::testing::Values(
        ConfigCase{"LineFeeds", "Software\n800\n600\n32\nnone\n", "Software", 800, 600, 32, "none"},
        ConfigCase{"CarriageReturnsReadTheSame", "Software\r\n800\r\n600\r\n32\r\nnone\r\n",
                   "Software", 800, 600, 32, "none"},
        ConfigCase{"NoFinalLineFeed", "OpenGL\n1024\n768\n16\nOpenAL Soft", "OpenGL", 1024, 768, 16,
                   "OpenAL Soft"},
        ConfigCase{"MissingLinesKeepTheDefaults", "OpenGL\n1024\n", "OpenGL", 1024, 480, 16, ""},
        ConfigCase{"ALongNameKeepsNinetyNineCharactersAndTheRestStaysInPlace",
                   std::string(150, 'D') + "\n800\n600\n32\n" + std::string(120, 'P') + "\n",
                   std::string(99, 'D'), 800, 600, 32, std::string(99, 'P')},
        ConfigCase{"ANumberReadsItsFirstNineCharacters", "OpenGL\n0000000064000\nabc\n16\nnone\n",
                   "OpenGL", 6, 0, 16, "none"}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.zName; });

TEST_F(VideoConfigTest, AMissingFileLeavesTheRecordAlone)
{
    VideoConfig config;
    // A marker value: a failed read that reset the record to its defaults would lose it.
    config.iWidth = 1234;
    EXPECT_FALSE(ReadVideoConfigFile("3DVideo.CFG", &config));
    EXPECT_EQ(config.iWidth, 1234);
    EXPECT_STREQ(config.zDeviceName, "");
}

TEST_F(VideoConfigTest, ThePathIsFoundWithoutRegardToCase)
{
    m_dir.WriteFile("Config/Video.cfg", std::string("Software\n640\n480\n16\nnone\n"));
    VideoConfig config;
    // Letter case and separator both differ from the file as written, so the lookup has to bridge
    // both on a case-sensitive file system.
    EXPECT_TRUE(ReadVideoConfigFile("CONFIG\\VIDEO.CFG", &config));
    EXPECT_STREQ(config.zDeviceName, "Software");
}

TEST(VideoConfigPathTest, APathThatDoesNotFitIsRefused)
{
    std::string previous = GetVideoConfigPath();
    SetVideoConfigPath("Other.cfg");
    EXPECT_STREQ(GetVideoConfigPath(), "Other.cfg");
    // Too long to be stored: the setter keeps the old path and does not cut the new one to fit.
    SetVideoConfigPath(std::string(300, 'x').c_str());
    EXPECT_STREQ(GetVideoConfigPath(), "Other.cfg");
    SetVideoConfigPath(previous.c_str());
}

struct KindCase
{
    const char* zDevice;
    INT32 iKind;
    bool fGamma;
};

class DeviceKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(DeviceKindTest, FromTheUpperCasedName)
{
    EXPECT_EQ(DeviceKindFromName(GetParam().zDevice), GetParam().iKind);
    EXPECT_EQ(GammaAvailableFromName(GetParam().zDevice), GetParam().fGamma);
}

// Extra text after a known name leaves the kind alone but changes gamma: plain OpenGL and Software
// have none, "opengl glide" and "software2" do. Unknown and empty names give kind 4 without gamma.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceKindTest,
    ::testing::Values(KindCase{"OpenGL", 0, false}, KindCase{"opengl glide", 0, true},
                      KindCase{"3dfx Glide", 2, true}, KindCase{"Direct3D HAL", 1, true},
                      KindCase{"Software", 3, false}, KindCase{"software2", 3, true},
                      KindCase{"Other", 4, false}, KindCase{"", 4, false}));

TEST(VideoWindowTest, TheWindowIsCentredAndNoWiderThanTheScreen)
{
    // The window is 640 by 480, so (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. A smaller
    // screen cuts it to the screen size, and the spare pixel of 641 by 481 halves to 0.
    ScreenRect r = CenteredWindowRect(1024, 768);
    EXPECT_EQ(r.iLeft, 192);
    EXPECT_EQ(r.iTop, 144);
    EXPECT_EQ(r.iRight, 832);
    EXPECT_EQ(r.iBottom, 624);
    ScreenRect narrow = CenteredWindowRect(600, 400);
    EXPECT_EQ(narrow.iLeft, 0);
    EXPECT_EQ(narrow.iRight, 600);
    EXPECT_EQ(narrow.iTop, 0);
    EXPECT_EQ(narrow.iBottom, 400);
    ScreenRect odd = CenteredWindowRect(641, 481);
    EXPECT_EQ(odd.iLeft, 0);
    EXPECT_EQ(odd.iTop, 0);
}

TEST(VideoPixelFormatTest, TheRecordsOfTheThreeCodes)
{
    INT32 previous = GetPixelFormatCode();
    struct Expect
    {
        INT32 iCode;
        PixelFormat format;
    };
    for (const Expect& e :
         {Expect{7, PixelFormat565()}, Expect{8, PixelFormat555()}, Expect{9, PixelFormat1555()}})
    {
        SetPixelFormatCode(e.iCode);
        ASSERT_TRUE(VideoGetPixelFormat());
        const PixelFormat& f = GetVideoPixelFormat();
        EXPECT_EQ(f.usAlphaMask, e.format.usAlphaMask) << e.iCode;
        EXPECT_EQ(f.usRedMask, e.format.usRedMask) << e.iCode;
        EXPECT_EQ(f.usGreenMask, e.format.usGreenMask) << e.iCode;
        EXPECT_EQ(f.usBlueMask, e.format.usBlueMask) << e.iCode;
        EXPECT_EQ(f.uiHalfMask, e.format.uiHalfMask) << e.iCode;
    }
    SetPixelFormatCode(7);
    ASSERT_TRUE(VideoGetPixelFormat());
    // Each shift is the channel's top bit minus 7, the top bit of a byte. In 565 red ends at bit
    // 15, green at 10 and blue at 4, giving 8, 3 and -3; in 1555 red and green end one bit lower.
    EXPECT_EQ(GetVideoPixelFormat().sRedShift, 8);
    EXPECT_EQ(GetVideoPixelFormat().sGreenShift, 3);
    EXPECT_EQ(GetVideoPixelFormat().sBlueShift, -3);
    SetPixelFormatCode(9);
    ASSERT_TRUE(VideoGetPixelFormat());
    EXPECT_EQ(GetVideoPixelFormat().sRedShift, 7);
    EXPECT_EQ(GetVideoPixelFormat().sGreenShift, 2);
    EXPECT_EQ(GetVideoPixelFormat().sBlueShift, -3);

    fixtures::CapturedDebugOutput debug;
    SetPixelFormatCode(6);
    EXPECT_FALSE(VideoGetPixelFormat());
    EXPECT_TRUE(debug.Contains("No bitmap pixel format defined in VideoGetPixelFormat!"));
    SetPixelFormatCode(previous);
    // Builds the record again from the restored code, so that the two agree for later tests.
    VideoGetPixelFormat();
}
} // namespace

namespace
{
// The first four characters decide. A shorter name or a leading space does not match.
TEST(VideoProviderTest, NoneInAnyCaseOrAsAPrefixSwitchesSoundOff)
{
    for (const char* zName : {"none", "NONE", "NoNe", "nonesuch"})
        EXPECT_TRUE(ProviderSwitchesSoundOff(zName)) << zName;
    for (const char* zName : {"non", "", "OpenAL Soft", " none"})
        EXPECT_FALSE(ProviderSwitchesSoundOff(zName)) << zName;
}

TEST(VideoFullScreenTest, BeforeTheDeviceExistsTheFlagIsOnlyStored)
{
    ASSERT_EQ(GetRenderDevice(), nullptr);
    SetFullScreen(false);
    EXPECT_FALSE(IsFullScreen());
    SetFullScreen(true);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(GetMainWindow(), nullptr);
}
} // namespace
