// The listing cache against changes made behind the file manager's back,
// once with change notification and once on the time-stamp fallback.

#include <gtest/gtest.h>

#include <filesystem>

#include "FileManagerTestSupport.h"
#include "platform/PathResolver.h"

namespace
{
// Repeats each test with change notification on and off, altering files on disk through m_dir and
// then asking the file manager about them. SetUp looks up two files first, so the changes that
// follow meet a cache already filled. Changes made directly on disk must show at once when
// Watching() holds; for names that have vanished, the time-stamp mode is held to less, and the
// tests check those only after an attempt to open or read them.
class PathWatchTest : public GameDirectoryTest, public ::testing::WithParamInterface<bool>
{
  protected:
    void SetUp() override
    {
        // The mode is chosen before the base fixture starts and put back to true only after it has
        // ended, so a whole test, set-up and tear-down included, runs in one mode.
        SetGamePathChangeNotification(GetParam());
        GameDirectoryTest::SetUp();
        m_dir.WriteFile("Data/one.txt", "1");
        m_dir.WriteFile("Data/Sub/deep.txt", "d");
        ASSERT_TRUE(FileExists("DATA\\ONE.TXT"));
        ASSERT_TRUE(FileExists("Data\\Sub\\Deep.txt"));
    }
    void TearDown() override
    {
        GameDirectoryTest::TearDown();
        SetGamePathChangeNotification(true);
    }
    bool Watching() const { return GetParam(); }
};

TEST_P(PathWatchTest, DirectoriesAreWatchedOnlyWhenNotificationIsOn)
{
    if (Watching())
        EXPECT_EQ(GamePathCacheWatchCount(), 3u) << "the game directory, Data and Data/Sub";
    else
        EXPECT_EQ(GamePathCacheWatchCount(), 0u);
}

TEST_P(PathWatchTest, FileCreatedFromOutsideIsSeenAtOnce)
{
    m_dir.WriteFile("Data/two.txt", "2");
    EXPECT_TRUE(FileExists("data\\TWO.txt"));
    EXPECT_EQ(ReadThroughFileManager("Data\\Two.txt"), "2");
    m_dir.WriteFile("Data/Sub/New/inner.txt", "i");
    EXPECT_TRUE(FileExists("Data\\Sub\\New\\Inner.txt"));
}

TEST_P(PathWatchTest, FileDeletedFromOutside)
{
    std::filesystem::remove(m_dir / "Data/one.txt");
    if (Watching())
    {
        EXPECT_FALSE(FileExists("Data\\one.txt")) << "seen at once";
    }
    // Without notification the old listing may still name the file, so nothing is asserted in that
    // mode until an open has failed. After that failure the name must be gone in both modes.
    EXPECT_EQ(FileOpen("Data\\one.txt", FILE_ACCESS_READ, false), 0u);
    EXPECT_FALSE(FileExists("Data\\one.txt"));
}

TEST_P(PathWatchTest, FileRenamedFromOutside)
{
    std::filesystem::rename(m_dir / "Data/one.txt", m_dir / "Data/Moved.txt");
    EXPECT_TRUE(FileExists("Data\\moved.TXT"));
    EXPECT_EQ(ReadThroughFileManager("Data\\Moved.txt"), "1");
    if (Watching())
    {
        EXPECT_FALSE(FileExists("Data\\one.txt"));
    }
    EXPECT_EQ(ReadThroughFileManager("Data\\one.txt"), "<none>");
}

TEST_P(PathWatchTest, DirectoryReplacedFromOutsideIsReadAgain)
{
    std::filesystem::remove_all(m_dir / "Data/Sub");
    m_dir.WriteFile("Data/Sub/other.txt", "o");
    EXPECT_TRUE(FileExists("Data\\Sub\\Other.txt"));
    if (Watching())
    {
        EXPECT_FALSE(FileExists("Data\\Sub\\deep.txt"));
        EXPECT_EQ(GamePathCacheWatchCount(), 3u) << "the new Sub is watched, the old one let go";
    }
    std::filesystem::rename(m_dir / "Data/Sub", m_dir / "Data/Renamed");
    EXPECT_TRUE(FileExists("Data\\Renamed\\Other.txt"));
    if (Watching())
    {
        EXPECT_FALSE(FileExists("Data\\Sub\\Other.txt"));
    }
}

TEST_P(PathWatchTest, WatchedMissesReadNoDirectoryAndOwnChangesCostNone)
{
    // The count is taken after SetUp has filled the listings. Ten misses, a create and a delete
    // through the file manager must then add no read when watched, and at least one in the other
    // mode.
    UINT64 ullReads = GamePathCacheDirectoryReads();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(FileExists("Data\\missing.txt"));
    FileHandle handle = FileOpen("Data\\Made.txt", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_NE(handle, 0u);
    FileClose(handle);
    EXPECT_TRUE(FileExists("Data\\made.txt"));
    EXPECT_TRUE(FileDelete("Data\\Made.txt"));
    EXPECT_FALSE(FileExists("Data\\made.txt"));
    if (Watching())
        EXPECT_EQ(GamePathCacheDirectoryReads(), ullReads);
    else
        EXPECT_GT(GamePathCacheDirectoryReads(), ullReads)
            << "a listing read within two seconds of a change is read again on a miss";
}

INSTANTIATE_TEST_SUITE_P(NotifyOnAndOff, PathWatchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Inotify" : "StampFallback"; });
} // namespace
