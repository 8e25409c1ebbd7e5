/*
 * Covers the services that the rest of the library leans on: the tick clock and its timers, named
 * options, clean-up at exit, and binary streams in memory and on disk. Timer tests replace the
 * clock with a variable, so time passes only when a test adds to it. The stream tests write first
 * and read the same bytes back.
 */
#include "sr/srClass.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srHeap.h"
#include "sr/srMaterial.h"
#include "sr/srStream.h"
#include "sr/srTimer.h"

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

namespace
{
UINT32 s_uiNow = 0;
UINT32 TestClock()
{
    return s_uiNow;
}

// Installs the test clock at 5000 for each test. Passing null in TearDown brings the default clock
// back, so later tests do not see a frozen time.
class SettableTime : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        s_uiNow = 5000;
        srSetTimeSource(TestClock);
    }
    void TearDown() override { srSetTimeSource(nullptr); }
};
} // namespace

TEST_F(SettableTime, TickCountComesFromTheInstalledSource)
{
    EXPECT_EQ(srGetTickCount(), 5000u);
    s_uiNow = 7;
    EXPECT_EQ(srGetTickCount(), 7u);
    srSetTimeSource(nullptr);
    UINT32 a = srGetTickCount(), b = srGetTickCount();
    EXPECT_LE(a, b) << "the default clock does not run backward";
}

TEST_F(SettableTime, TimerCountsOnlyWhileRunningInItsUserUnits)
{
    // The last argument starts the timer at once. With 0, as in the next test, it stays stopped.
    srTimer timer(0, 0, 1);
    timer.setUserTimeResolution(10000); // 10000 units a second
    s_uiNow += 250;
    EXPECT_EQ(timer.getMilliseconds(), 250u);
    // 250 ms at 10000 units a second is 2500 units.
    EXPECT_EQ(timer.getUserTime(), 2500u);
    timer.stop();
    s_uiNow += 1000;
    EXPECT_EQ(timer.getUserTime(), 2500u) << "a stopped timer stands still";
    timer.start();
    s_uiNow += 100;
    // The 1000 ms spent stopped are left out: 250 + 100 = 350.
    EXPECT_EQ(timer.getMilliseconds(), 350u);
}

TEST_F(SettableTime, TimerSurvivesTheTickCountWrapping)
{
    s_uiNow = 0xFFFFFF00u;
    srTimer timer;
    s_uiNow += 0x200; // wraps past zero
    // The clock now reads 0x100, and the unsigned difference 0x100 - 0xFFFFFF00 is still 0x200.
    EXPECT_EQ(timer.getTicks(), 0x200u);
    srTimer stopped(100, 40, 0);
    s_uiNow += 1000;
    // The first two constructor arguments both count toward the time, 100 + 40, and the 1000 ms
    // add nothing because the timer never ran.
    EXPECT_EQ(stopped.getUserTime(), 140u);
}

TEST(LibraryOptions, AreKeptByNameUntilRemoved)
{
    srInit();
    EXPECT_TRUE(srIsInitialized());
    const char* options = "DisablePrimaryHEL=1 DisableNonDisplayDevices=1";
    srConfig::set("DD_DIRECTX7", options);
    srConfig::set("DD_DIRECTX6", "x");
    // Option names are found regardless of case.
    EXPECT_STREQ(srConfig::get("dd_directx7"), options);
    srConfig::set("DD_DIRECTX6", "y");
    EXPECT_STREQ(srConfig::get("DD_DIRECTX6"), "y");
    srConfig::remove("DD_DIRECTX6");
    EXPECT_EQ(srConfig::get("DD_DIRECTX6"), nullptr);
    srConfig::removeAll();
    EXPECT_EQ(srConfig::get("DD_DIRECTX7"), nullptr);
    srExit();
    EXPECT_FALSE(srIsInitialized());
}

TEST(LibraryExit, DrainsThePoolAndDropsTheDefaultMaterial)
{
    // Taken before srInit, so whatever the library itself allocates must be gone after srExit as
    // well.
    size_t blocks = srHeap::getBlockCount();
    srInit();
    auto* surface = new srColorSurface(8, 8, SR_PIXEL_RGB565);
    surface->autoRelease();
    // The library holds this shared material, so the test does not release it and relies on srExit
    // to drop it.
    srMaterial* material = srCore::getDefaultMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(srCore::getDefaultMaterial(), material);
    srExit();
    EXPECT_EQ(srClass::getAutoReleaseCount(), 0u);
    EXPECT_EQ(srHeap::getBlockCount(), blocks);
}

TEST(MemoryStreams, ReadWriteSeekAndFailCleanly)
{
    srBinOMStream out;
    EXPECT_TRUE(out.writeU32(0x11223344u));
    EXPECT_TRUE(out.writeU16(0x5566));
    EXPECT_TRUE(out.writeU8(0x77));
    ASSERT_EQ(out.getSize(), 7);
    EXPECT_EQ(out.getData()[0], 0x44) << "little-endian";
    // Overwrites the second byte, 0x33, in place. The stream stays 7 bytes long and the word reads
    // back as 0x1122AA44.
    EXPECT_TRUE(out.seek(1));
    out.writeU8(0xAA);
    EXPECT_EQ(out.getSize(), 7);

    srBinIMStream in(out.getBuffer(), out.getData().size());
    UINT32 word = 0;
    ASSERT_TRUE(in.readU32(word));
    EXPECT_EQ(word, 0x1122AA44u);
    EXPECT_TRUE(in.seek(-1, SR_SEEK_END));
    EXPECT_EQ(in.vget(), 0x77);
    EXPECT_EQ(in.vget(), -1);
    // Failing to get a byte at the end did not move the position, so 7 - 3 = 4.
    EXPECT_TRUE(in.seek(-3, SR_SEEK_CUR));
    EXPECT_EQ(in.tell(), 4);
    INT64 before = in.tell();
    EXPECT_FALSE(in.seek(2, 3)) << "an unknown direction does nothing";
    EXPECT_EQ(in.tell(), before);
    EXPECT_TRUE(in.isGood());
    UINT8 buffer[8];
    // Only 3 bytes remain, and the result is 0 rather than 3.
    EXPECT_EQ(in.read(buffer, 8), 0u) << "a short read gives 0";
    // Seeking beyond the 7 bytes marks the stream as failed, while the unknown direction above
    // left it good.
    EXPECT_FALSE(in.seek(100));
    EXPECT_EQ(in.getState(), SR_STREAM_FAILED);
}

TEST(DiskStreams, WriteThroughATemporaryFileAndReadBack)
{
    fixtures::TempDir dir;
    std::string path = (dir / "data.bin").string();
    {
        srBinOFStream out(path.c_str());
        ASSERT_TRUE(out.isGood());
        out.writeU32(42);
        EXPECT_FALSE(dir.Exists("data.bin")) << "nothing replaces the target before commit";
        ASSERT_TRUE(out.commit());
    }
    EXPECT_TRUE(dir.Exists("data.bin"));
    {
        // Going out of scope without commit() must leave the 42 in place and remove the temporary
        // file, as the checks below confirm.
        srBinOFStream abandoned(path.c_str());
        abandoned.writeU32(7);
    } // no commit: the old file stays
    srBinIFStream in(path.c_str());
    EXPECT_EQ(in.getSize(), 4);
    UINT32 value = 0;
    ASSERT_TRUE(in.readU32(value));
    EXPECT_EQ(value, 42u);
    EXPECT_FALSE(dir.Exists("data.bin.tmp"));

    // A file that cannot be opened shows in the stream's state, and reads from it return 0.
    srBinIFStream missing((dir / "missing.bin").string().c_str());
    EXPECT_EQ(missing.getState(), SR_STREAM_FAILED);
    EXPECT_EQ(missing.read(&value, 4), 0u);
}
