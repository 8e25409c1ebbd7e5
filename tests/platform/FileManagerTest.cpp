/*
 * Exercises the file manager against a real temporary game directory, with backslash paths in any
 * letter case on a host whose names are case-sensitive. A path is first resolved below the game
 * directory through a cache of directory listings, and then opened, searched, copied, renamed or
 * deleted. Open files are reached through numeric handles into a growing table, and searches
 * through a fixed set of slots. Tests often change the disk directly through m_dir and then ask
 * the file manager, or the other way round, so that both views must agree. They rely on Linux and
 * POSIX calls.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FileManagerTestSupport.h"
#include "platform/PathResolver.h"

namespace
{
using FileManagerTest = GameDirectoryTest;

// Sets the access time as well as the modification time, which the file time test relies on. The
// function returns void because ASSERT_EQ needs that, and a failed assertion leaves only this
// helper, not the calling test.
void SetModificationTime(const std::filesystem::path& path, time_t seconds)
{
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
} // namespace

TEST_F(FileManagerTest, ResolvesBackslashPathsOfAnyLetterCase)
{
    m_dir.WriteFile("Data/Sound/Door.wav", "creak");
    EXPECT_TRUE(FileExists("data\\SOUND\\door.WAV"));
    EXPECT_TRUE(FileExistsOnDisk("Data/Sound/Door.wav"));
    // A "." part and the empty part between doubled separators are both skipped.
    EXPECT_TRUE(FileExists("Data\\.\\Sound\\\\Door.wav"));
    // This test creates no Music directory, so ".." has to cancel the part before it by name,
    // without looking that part up on the disk.
    EXPECT_TRUE(FileExists("Data\\Music\\..\\Sound\\Door.wav"));
    EXPECT_EQ(ReadThroughFileManager("DATA\\sound\\DOOR.wav"), "creak");
    EXPECT_FALSE(FileExists("Data\\Sound")) << "a directory does not open as a file";
    EXPECT_TRUE(IsDirectory("data\\sound"));
    // Door.wav is a file, so a path that goes on below it must fail instead of stopping at the
    // file.
    EXPECT_FALSE(FileExists("Data\\Sound\\Door.wav\\x"));
}

TEST_F(FileManagerTest, PrefersTheExactSpellingWhenNamesDifferOnlyInCase)
{
    m_dir.WriteFile("save.dat", "lower");
    m_dir.WriteFile("SAVE.DAT", "upper");
    EXPECT_EQ(ReadThroughFileManager("SAVE.DAT"), "upper");
    EXPECT_EQ(ReadThroughFileManager("save.dat"), "lower");
    // Neither stored name matches exactly, so the choice must not depend on the order in which the
    // host lists them. Capitals sort before small letters by byte value, which makes SAVE.DAT the
    // smallest.
    EXPECT_EQ(ReadThroughFileManager("Save.Dat"), "upper") << "the smallest name wins a tie";
}

// Tries parent steps, host absolute paths, a rooted backslash path and a drive letter against each
// kind of call. Refusal has to come from the name itself, since the absolute path points at a file
// that does exist.
TEST_F(FileManagerTest, RefusesNamesThatLeaveTheGameDirectory)
{
    fixtures::TempDir outside;
    outside.WriteFile("secret.txt", "x");
    std::string escape = "..\\" + outside.Path().filename().string() + "\\secret.txt";
    std::string absolute = (outside.Path() / "secret.txt").string();
    m_dir.WriteFile("Saves/game.sav", "g");
    for (const std::string& path :
         {escape, absolute, std::string("\\etc\\passwd"), std::string("C:\\secret.txt"),
          std::string("Saves\\..\\..\\secret.txt"), std::string("..")})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(FileExists(path.c_str()));
        EXPECT_EQ(FileOpen(path.c_str(), FILE_ACCESS_READ, false), 0u);
        // This is the dangerous mode: had the name been let through, FILE_CREATE_ALWAYS would have
        // emptied the outside file or made a new one.
        EXPECT_EQ(FileOpen(path.c_str(), FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false), 0u);
        EXPECT_FALSE(FileDelete(path.c_str()));
        EXPECT_FALSE(MakeFileManDirectory(path.c_str()));
        EXPECT_EQ(FileGetAttributes(path.c_str()), -1);
        // The source is a valid file inside the game directory, so only the target can make the
        // copy fail.
        EXPECT_FALSE(FileCopy("Saves\\game.sav", path.c_str(), false));
    }
    EXPECT_TRUE(outside.Exists("secret.txt"));
    // Checking the bytes as well as the existence catches a file that was emptied but not removed.
    EXPECT_EQ(outside.ReadFile("secret.txt"), Bytes("x"));
    EXPECT_TRUE(FileExists("Saves\\..\\Saves\\game.sav")) << "a '..' that stays inside is fine";
}

// The old file holds 100 bytes and each case writes 10 at the start. A size of 100 afterwards
// means the file was overwritten in place, and a size of 10 means it was emptied on opening.
// FILE_CREATE_NEW does not fail on an existing file here; it opens the file and keeps the old
// tail.
TEST_F(FileManagerTest, ExistingFileIsTruncatedOnlyForANewOrReplacedFile)
{
    struct Case
    {
        UINT32 uiFlags;
        UINT32 uiSizeAfter;
    };
    const Case cases[] = {
        {FILE_ACCESS_WRITE, 100},
        {FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, 10},
        {FILE_ACCESS_WRITE | FILE_TRUNCATE_EXISTING, 10},
        {FILE_ACCESS_READ | FILE_ACCESS_WRITE, 100},
        {FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_OPEN_EXISTING, 100},
        {FILE_ACCESS_WRITE | FILE_OPEN_ALWAYS, 100},
        {FILE_ACCESS_WRITE | FILE_CREATE_NEW, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiFlags);
        // Each case needs the full 100 bytes again, because an earlier one may have shortened the
        // file.
        m_dir.WriteFile("Save.dat", std::string(100, 'o'));
        // The other spelling must open the existing Save.dat. Had it created a second file, the
        // check below would still find 100 old bytes in Save.dat.
        FileHandle handle = FileOpen("SAVE.DAT", c.uiFlags, false);
        ASSERT_NE(handle, 0u);
        UINT32 uiWritten = 0;
        EXPECT_TRUE(FileWrite(handle, "0123456789", 10, &uiWritten));
        EXPECT_EQ(uiWritten, 10u);
        FileClose(handle);
        std::vector<UINT8> after = m_dir.ReadFile("Save.dat");
        ASSERT_EQ(after.size(), c.uiSizeAfter);
        EXPECT_EQ(std::string(after.begin(), after.begin() + 10), "0123456789");
    }
}

// Write access creates a missing file unless FILE_OPEN_EXISTING or FILE_TRUNCATE_EXISTING asks for
// one that is there. Read access alone creates nothing, whatever the creation flag.
TEST_F(FileManagerTest, CreationFlagsDecideWhetherAMissingFileIsCreated)
{
    struct Case
    {
        UINT32 uiFlags;
        bool fCreated;
    };
    const Case cases[] = {
        {FILE_ACCESS_READ | FILE_OPEN_EXISTING, false},
        {FILE_ACCESS_READ, false},
        {FILE_ACCESS_WRITE, true},
        {FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, true},
        {FILE_ACCESS_WRITE | FILE_CREATE_NEW, true},
        {FILE_ACCESS_WRITE | FILE_OPEN_EXISTING, false},
        {FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_OPEN_EXISTING, false},
        {FILE_ACCESS_WRITE | FILE_TRUNCATE_EXISTING, false},
        {FILE_ACCESS_READ | FILE_ACCESS_WRITE, true},
        {FILE_ACCESS_READ | FILE_OPEN_ALWAYS, false}, // read alone opens existing files only
        {FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_OPEN_ALWAYS, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiFlags);
        FileHandle handle = FileOpen("New.dat", c.uiFlags, false);
        EXPECT_EQ(handle != 0, c.fCreated);
        EXPECT_EQ(m_dir.Exists("New.dat"), c.fCreated);
        EXPECT_EQ(FileExists("new.DAT"), c.fCreated) << "the cache sees our own create";
        if (handle != 0)
        {
            EXPECT_EQ(FileGetSize(handle), 0u);
            FileClose(handle);
            // The delete also resets the test: the next case has to start with New.dat missing.
            // The file is closed first, and the different spelling goes through the same name
            // matching as an open.
            EXPECT_TRUE(FileDelete("NEW.dat"));
            EXPECT_FALSE(FileExists("New.dat")) << "the cache sees our own delete";
        }
    }
}

// The parts of a path that exist take their spelling from the disk, and a new last part keeps the
// spelling it was given. SAVES\NewGame.Sav therefore becomes Saves/NewGame.Sav, with no second
// directory beside Saves.
TEST_F(FileManagerTest, NewFileGoesIntoTheExistingDirectoryWithItsGivenName)
{
    m_dir.WriteFile("Saves/old.sav", "o");
    FileHandle handle =
        FileOpen("SAVES\\NewGame.Sav", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_NE(handle, 0u);
    FileClose(handle);
    EXPECT_TRUE(m_dir.Exists("Saves/NewGame.Sav"));
    EXPECT_FALSE(m_dir.Exists("SAVES"));
    // Creating a file does not create its parent directory.
    EXPECT_EQ(FileOpen("Missing\\New.sav", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false), 0u);

    EXPECT_TRUE(MakeFileManDirectory("saves\\Slot1"));
    EXPECT_TRUE(IsDirectory("SAVES\\SLOT1"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "Saves/Slot1"));
    // Slot1 exists in another letter case, which counts as the same name even though the host
    // would allow both.
    EXPECT_FALSE(MakeFileManDirectory("Saves\\slot1")) << "it exists already";
}

TEST_F(FileManagerTest, ReadsSeeksAndReportsTheEnd)
{
    std::string content;
    for (int i = 0; i < 100; ++i)
        content += static_cast<char>('a' + i % 26);
    m_dir.WriteFile("file.bin", content);
    FileHandle handle = FileOpen("file.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(FileGetSize(handle), 100u);

    // From the end a positive distance is negated and a negative one kept, so
    // both signs count back from the end (library entries follow the same rule).
    EXPECT_TRUE(FileSeek(handle, 10, FILE_SEEK_FROM_END));
    EXPECT_EQ(FileGetPos(handle), 90);
    EXPECT_TRUE(FileSeek(handle, -5, FILE_SEEK_FROM_END));
    EXPECT_EQ(FileGetPos(handle), 95);
    EXPECT_TRUE(FileSeek(handle, -10, FILE_SEEK_FROM_CURRENT));
    EXPECT_EQ(FileGetPos(handle), 85);
    // A seek to before the start fails and leaves the position at 85, which the short read below
    // depends on.
    EXPECT_FALSE(FileSeek(handle, -1, FILE_SEEK_FROM_START));
    EXPECT_FALSE(FileAtEnd(handle));

    char buffer[32] = {};
    // The 99 shows that the count is really written: the short read must replace it with 15, and
    // the read at the end with 0.
    UINT32 uiRead = 99;
    // Only 15 bytes remain after position 85. They are still delivered and counted, so a false
    // result does not mean that the buffer is untouched.
    EXPECT_FALSE(FileRead(handle, buffer, 20, &uiRead)) << "fewer bytes than asked fail";
    EXPECT_EQ(uiRead, 15u);
    EXPECT_EQ(std::string(buffer, 15), content.substr(85));
    EXPECT_TRUE(FileAtEnd(handle));
    EXPECT_EQ(FileGetPos(handle), 100) << "FileAtEnd keeps the position";
    EXPECT_FALSE(FileRead(handle, buffer, 1, &uiRead));
    EXPECT_EQ(uiRead, 0u);

    EXPECT_TRUE(FileSeek(handle, 3, FILE_SEEK_FROM_START));
    // The count pointer may be null when only success matters. Position 3 holds 'd', the fourth
    // letter of the repeating alphabet.
    EXPECT_TRUE(FileRead(handle, buffer, 4, nullptr));
    EXPECT_EQ(std::string(buffer, 4), "defg");
    FileClose(handle);
}

// Reads, seeks and positions over a file larger than the read-ahead block,
// opened for reading only: every step must see exactly the file's bytes,
// whether it is served from what was read ahead or from the file.
TEST_F(FileManagerTest, SmallAndLargeReadsAndSeeksAcrossTheReadAheadSeeTheFilesBytes)
{
    constexpr UINT32 SIZE = 200000;
    std::string content(SIZE, '\0');
    // The term i * 7 alone repeats every 256 bytes, so data from the wrong 65536-byte block would
    // look right. Over that distance i / 251 grows by 261 or 262, which changes the byte by 5 or
    // 6.
    for (UINT32 i = 0; i < SIZE; ++i)
        content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    m_dir.WriteFile("big.bin", content);
    FileHandle handle = FileOpen("big.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_NE(handle, 0u);

    // One operation with its expected result. iPosAfter is also the position from which the next
    // step starts, so the order of the rows matters and a row cannot be moved alone.
    struct Step
    {
        char cOp; // r read, s from start, c from current, e from end
        INT32 iValue;
        bool fOk;
        INT32 iPosAfter;
    };
    // The rows past the end are the delicate ones. From 70000 a read of 131072 gets the remaining
    // 130000 bytes and fails. A seek of 5 more is allowed and gives 200005, where a read returns
    // nothing and does not move the position. The later seek to -1 fails and keeps 200000.
    const Step steps[] = {
        {'r', 4, true, 4},          {'r', 10, true, 14},
        {'c', -14, true, 0},        {'r', 65536, true, 65536},   // a whole block, direct
        {'r', 3, true, 65539},      {'c', -100, true, 65439},    // back over a block edge
        {'r', 200, true, 65639},    {'s', 70000, true, 70000},   // forward within the block
        {'r', 131072, false, 200000},  {'c', 5, true, 200005},     // past the end
        {'r', 1, false, 200005},    {'e', 10, true, 199990},
        {'r', 20, false, 200000},   {'s', -1, false, 200000},
        {'s', 123456, true, 123456}, {'r', 70000, true, 193456},
        {'e', 0, true, 200000},     {'r', 1, false, 200000},
    };
    // Kept as a signed 64-bit value so that SIZE minus a position past the end becomes negative
    // instead of wrapping.
    INT64 llExpected = 0;
    std::vector<char> buffer(SIZE);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(1, step.cOp) + " " + std::to_string(step.iValue));
        if (step.cOp == 'r')
        {
            UINT32 uiRead = 0;
            EXPECT_EQ(FileRead(handle, buffer.data(), UINT32(step.iValue), &uiRead), step.fOk);
            // At position 200005 the difference is -5, which has to count as 0 bytes available.
            const INT64 llAvailable = std::max<INT64>(0, INT64(SIZE) - llExpected);
            ASSERT_EQ(uiRead, UINT32(std::min<INT64>(step.iValue, llAvailable)));
            // substr throws when its start lies past the end of the string, as 200005 does, so an
            // empty read is compared with an empty string instead.
            EXPECT_EQ(std::string(buffer.data(), uiRead),
                      uiRead > 0 ? content.substr(size_t(llExpected), uiRead) : std::string());
        }
        else
        {
            const UINT32 uiMethod = step.cOp == 's'   ? FILE_SEEK_FROM_START
                                    : step.cOp == 'c' ? FILE_SEEK_FROM_CURRENT
                                                      : FILE_SEEK_FROM_END;
            EXPECT_EQ(FileSeek(handle, step.iValue, uiMethod), step.fOk);
        }
        EXPECT_EQ(FileGetPos(handle), step.iPosAfter);
        llExpected = step.iPosAfter;
        // A position past the end counts as the end too, not only the exact size.
        EXPECT_EQ(FileAtEnd(handle), llExpected >= SIZE);
    }
    EXPECT_EQ(FileGetSize(handle), SIZE);
    FileClose(handle);
}

// A handle joins a library index with a slot number, and disk files share one reserved index. The
// first two opens get slots 1 and 2. The exact values hold only if no disk file is open when the
// test starts.
TEST_F(FileManagerTest, DiskHandlesCarryTheDiskIndexAndANonZeroSlot)
{
    m_dir.WriteFile("a.txt", "a");
    FileHandle first = FileOpen("a.txt", FILE_ACCESS_READ, false);
    FileHandle second = FileOpen("a.txt", FILE_ACCESS_READ, false);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, 4286578688u + 1);
    EXPECT_EQ(second, 4286578688u + 2);
    UINT32 uiLibrary = 0, uiSlot = 0;
    SplitFileHandle(second, &uiLibrary, &uiSlot);
    EXPECT_EQ(uiLibrary, DISK_FILE_LIBRARY_INDEX);
    EXPECT_EQ(uiSlot, 2u);
    EXPECT_EQ(MakeFileHandle(uiLibrary, uiSlot), second);

    FileClose(first);
    FileClose(first); // the second close does nothing
    // The new file gets the same handle value as the closed one, so a copy of a handle kept after
    // FileClose can name a different file. The owner must drop it once the file is closed.
    FileHandle third = FileOpen("a.txt", FILE_ACCESS_READ, false);
    EXPECT_EQ(third, first) << "the freed slot is taken again";
    char c = 0;
    // The second handle must still read its own file after its neighbour was closed twice and the
    // slot was reused.
    EXPECT_TRUE(FileRead(second, &c, 1, nullptr));
    EXPECT_EQ(c, 'a');
    FileClose(second);
    FileClose(third);
}

// A bad handle must give a harmless answer from each call instead of reaching into the table. The
// real file stays open throughout, to show that none of these calls touches it.
TEST_F(FileManagerTest, HandlesThatNameNoOpenFileFailEveryOperation)
{
    m_dir.WriteFile("a.txt", "abc");
    FileHandle open = FileOpen("a.txt", FILE_ACCESS_READ, false);
    ASSERT_NE(open, 0u);
    // Covers zero, slot 0 of the disk index, a slot that nobody opened, the highest slot number,
    // and two library indexes with no open file behind them.
    const FileHandle bad[] = {
        0,
        MakeFileHandle(DISK_FILE_LIBRARY_INDEX, 0),
        MakeFileHandle(DISK_FILE_LIBRARY_INDEX, 7),
        MakeFileHandle(DISK_FILE_LIBRARY_INDEX, FILE_HANDLE_SLOT_MASK),
        MakeFileHandle(3, 1),
        MakeFileHandle(1023, 1),
    };
    for (FileHandle handle : bad)
    {
        SCOPED_TRACE(handle);
        char buffer[4];
        UINT32 uiCount = 77;
        EXPECT_FALSE(FileRead(handle, buffer, 1, &uiCount));
        EXPECT_FALSE(FileWrite(handle, "x", 1, &uiCount));
        EXPECT_EQ(uiCount, 0u);
        EXPECT_FALSE(FileSeek(handle, 0, FILE_SEEK_FROM_START));
        EXPECT_EQ(FileGetPos(handle), -1);
        EXPECT_EQ(FileGetSize(handle), 0u);
        EXPECT_TRUE(FileAtEnd(handle)) << "a read-until-end loop must stop";
        // The output time starts at 5, so the zero below shows that a failed call still clears it.
        FileTime t{5};
        EXPECT_FALSE(FileGetTimes(handle, &t, nullptr, nullptr));
        EXPECT_EQ(t.ullTime, 0u);
        // Closing a bad handle must do nothing, and above all not close the file in slot 1.
        FileClose(handle);
    }
    char c = 0;
    EXPECT_TRUE(FileRead(open, &c, 1, nullptr)) << "the open file is untouched";
    FileClose(open);
}

TEST_F(FileManagerTest, DiskFileTableGrowsByTwentyAndKeepsHandlesValid)
{
    const int count = 45;
    std::vector<FileHandle> handles;
    for (int i = 0; i < count; ++i)
    {
        std::string name = "f" + std::to_string(i) + ".txt";
        m_dir.WriteFile(name, std::to_string(i));
        FileHandle handle = FileOpen(name.c_str(), FILE_ACCESS_READ, false);
        ASSERT_NE(handle, 0u);
        handles.push_back(handle);
        // The table grows one file earlier than the count suggests, because slot 0 is not handed
        // out: 19 open files fit a capacity of 20, and the 20th raises it to 40. The 40th raises
        // it to 60 in the same way.
        UINT32 uiExpected = i + 1 < 20 ? 20 : (i + 1 < 40 ? 40 : 60);
        EXPECT_EQ(GetDiskFileTableCapacity(), uiExpected) << "after " << i + 1 << " open files";
    }
    EXPECT_EQ(std::set<FileHandle>(handles.begin(), handles.end()).size(), handles.size());
    // Reading starts only after the last growth, so the earliest handles must have survived two
    // enlargements with their own file and position. Each file holds its own number as text.
    for (int i = 0; i < count; ++i)
    {
        std::string expected = std::to_string(i);
        std::string text(expected.size(), '\0');
        EXPECT_TRUE(FileRead(handles[i], text.data(), static_cast<UINT32>(text.size()), nullptr));
        EXPECT_EQ(text, expected);
    }
    ShutdownFileDatabase(); // closes every disk file still open
    // Each file holds at least one digit, so a size of 0 can only come from a handle that is no
    // longer open.
    for (FileHandle handle : handles)
        EXPECT_EQ(FileGetSize(handle), 0u);
}

TEST_F(FileManagerTest, DeleteOnCloseRemovesTheFileWhenClosed)
{
    FileHandle handle = FileOpen("Temp.tmp", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, true);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(FileWrite(handle, "abc", 3, nullptr));
    // The file stays visible under its name while it is open; only the close removes it, from the
    // disk and from the cached listing.
    EXPECT_TRUE(FileExists("temp.tmp"));
    FileClose(handle);
    EXPECT_FALSE(m_dir.Exists("Temp.tmp"));
    EXPECT_FALSE(FileExists("Temp.tmp"));
}

// Repeated lookups must be answered from the cached listing, yet files added or removed by other
// means have to be noticed. The counter of directory reads makes the first half measurable.
TEST_F(FileManagerTest, ListingCacheFollowsChangesMadeBehindItsBack)
{
    m_dir.WriteFile("Data/one.txt", "1");
    ASSERT_TRUE(FileExists("Data\\one.txt"));
    UINT64 ullReads = GamePathCacheDirectoryReads();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(FileExists("DATA\\ONE.TXT"));
    EXPECT_EQ(GamePathCacheDirectoryReads(), ullReads) << "hits read no directory";

    m_dir.WriteFile("Data/two.txt", "2"); // behind the file manager's back
    // The listing read earlier lacks two.txt, so a miss in the cache cannot be taken as final.
    EXPECT_TRUE(FileExists("data\\two.txt"));
    EXPECT_EQ(ReadThroughFileManager("Data\\Two.txt"), "2");

    std::filesystem::remove(m_dir / "Data/one.txt");
    // The open has to come before the FileExists below, since its failure is what drops the
    // outdated entry.
    EXPECT_EQ(FileOpen("Data\\one.txt", FILE_ACCESS_READ, false), 0u);
    EXPECT_FALSE(FileExists("Data\\one.txt")) << "a failed open forgets the stale listing";
}

TEST_F(FileManagerTest, FollowsTheCurrentDirectoryWhenNoGameDirectoryIsSet)
{
    // With no game directory set, names resolve against the working directory of the moment. It
    // changes halfway through the test, so listings cached for the first directory must not answer
    // for the second.
    SetGameDirectory(nullptr);
    fixtures::TempDir first, second;
    first.WriteFile("only-first.txt", "1");
    second.WriteFile("only-second.txt", "2");
    first.EnterAsWorkingDirectory();
    EXPECT_TRUE(FileExists("ONLY-FIRST.txt"));
    second.EnterAsWorkingDirectory();
    EXPECT_FALSE(FileExists("only-first.txt"));
    EXPECT_TRUE(FileExists("Only-Second.TXT"));
    EXPECT_EQ(std::string(GetGameDirectory()), std::filesystem::current_path().string());
}

TEST_F(FileManagerTest, DirectorySearchMatchesWildcardsWithoutRegardToCase)
{
    m_dir.WriteFile("Saves/Game1.SAV", "12345");
    m_dir.WriteFile("Saves/game2.sav", "1");
    m_dir.WriteFile("Saves/notes.txt", "n");
    std::filesystem::create_directories(m_dir / "Saves/Sub.sav");

    FileFindRecord record{};
    std::vector<std::string> names;
    // A successful FileFindFirst already fills the record with the first match, hence the do loop
    // that uses the record before asking for the next one.
    ASSERT_TRUE(FileFindFirst("saves\\*.Sav", &record));
    do
    {
        names.push_back(record.zName);
        if (names.back() == "Game1.SAV")
        {
            EXPECT_EQ(record.uiSize, 5u);
        }
        bool fDirectory = record.uiAttributes & FILE_ATTRIB_DIRECTORY;
        EXPECT_EQ(fDirectory, names.back() == "Sub.sav");
    } while (FileFindNext(&record));
    FileFindClose(&record);
    // The order ignores letter case. By plain byte value Sub.sav would come before game2.sav,
    // because capitals sort first.
    EXPECT_EQ(names, (std::vector<std::string>{"Game1.SAV", "game2.sav", "Sub.sav"}));

    ASSERT_TRUE(FileFindFirst("Saves\\*.*", &record));
    // Starts at 1 for the match FileFindFirst has delivered. The four are the three files and the
    // directory Sub.sav.
    int iCount = 1;
    while (FileFindNext(&record))
        ++iCount;
    FileFindClose(&record);
    EXPECT_EQ(iCount, 4) << "no '.' or '..' entries";

    ASSERT_TRUE(FileFindFirst("SAVES\\GAME?.sav", &record));
    FileFindClose(&record);
    // These searches find nothing or get a null argument. They fail at once, so there is no search
    // to close.
    EXPECT_FALSE(FileFindFirst("Saves\\*.none", &record));
    EXPECT_FALSE(FileFindFirst("Nowhere\\*", &record));
    EXPECT_FALSE(FileFindFirst(nullptr, &record));
    EXPECT_FALSE(FileFindFirst("*", nullptr));
}

TEST_F(FileManagerTest, TwentySearchesAtOnceAndNoMore)
{
    m_dir.WriteFile("a.txt", "a");
    // One record more than there are slots, so that the last search meets a full set.
    FileFindRecord records[FILE_FIND_SLOTS + 1];
    for (int i = 0; i < FILE_FIND_SLOTS; ++i)
        ASSERT_TRUE(FileFindFirst("*.txt", &records[i])) << i;
    EXPECT_FALSE(FileFindFirst("*.txt", &records[FILE_FIND_SLOTS]));
    // Freeing a slot in the middle shows that a new search takes whichever slot is free, not just
    // the one after the last.
    FileFindClose(&records[7]);
    EXPECT_TRUE(FileFindFirst("*.txt", &records[FILE_FIND_SLOTS]));
    EXPECT_EQ(records[FILE_FIND_SLOTS].uiSearchSlot, 7u);
    // records[7] is closed a second time here, while the last record holds slot 7. The full round
    // of searches below shows that all slots are free again afterwards.
    for (int i = 0; i <= FILE_FIND_SLOTS; ++i)
        FileFindClose(&records[i]);
    EXPECT_FALSE(FileFindFirst("*.none", &records[0])) << "a failed search keeps no slot";
    for (int i = 0; i < FILE_FIND_SLOTS; ++i)
        ASSERT_TRUE(FileFindFirst("*.txt", &records[i])) << i;
    for (int i = 0; i < FILE_FIND_SLOTS; ++i)
        FileFindClose(&records[i]);
}

TEST_F(FileManagerTest, FindRecordReportsHugeFilesWithAllSizeBitsSet)
{
    int fd = open((m_dir / "huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5'000'000'000LL), 0); // sparse: takes no space
    close(fd);
    FileFindRecord record{};
    ASSERT_TRUE(FileFindFirst("HUGE.BIN", &record));
    // The size field has 32 bits. Cutting 5000000000 down to them would report 705032704, a
    // believable but wrong size, so larger files report the highest value instead.
    EXPECT_EQ(record.uiSize, 4294967295u);
    FileFindClose(&record);
}

// The answer is true when the second file was written later than the first by at least the given
// seconds. With 0 seconds it must still be strictly later, so equal times give false. FileIsOlder
// must give the same answers.
TEST_F(FileManagerTest, NewerByComparesLastWriteTimes)
{
    m_dir.WriteFile("a.txt", "a");
    m_dir.WriteFile("b.txt", "b");
    struct Case
    {
        time_t a;
        time_t b;
        UINT32 uiSeconds;
        bool fExpected;
    };
    // The row 1010, 1000, 5 guards the sign: the second file is 10 seconds older, and an unsigned
    // difference would wrap to a huge number and pass.
    const Case cases[] = {
        {1000, 1000, 0, false}, {1000, 1001, 0, true},   {1001, 1000, 0, false},
        {1000, 1010, 10, true}, {1000, 1009, 10, false}, {1010, 1000, 5, false},
        {1000, 1000, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.uiSeconds);
        SetModificationTime(m_dir / "a.txt", c.a);
        SetModificationTime(m_dir / "b.txt", c.b);
        EXPECT_EQ(IsFileNewerBy("A.TXT", "b.txt", c.uiSeconds), c.fExpected);
        EXPECT_EQ(FileIsOlder("a.txt", "B.txt", c.uiSeconds), c.fExpected);
    }
    EXPECT_FALSE(IsFileNewerBy("a.txt", "missing.txt", 0));
    EXPECT_FALSE(IsFileNewerBy("missing.txt", "a.txt", 0));
}

TEST_F(FileManagerTest, FileTimesAreTheSystemTimesInFileTimeUnits)
{
    m_dir.WriteFile("t.txt", "t");
    SetModificationTime(m_dir / "t.txt", 1'000'000'000);
    FileHandle handle = FileOpen("t.txt", FILE_ACCESS_READ, false);
    ASSERT_NE(handle, 0u);
    FileTime creation{1}, access{1}, lastWrite{1};
    ASSERT_TRUE(FileGetTimes(handle, &creation, &access, &lastWrite));
    time_t seconds = 1'000'000'000;
    tm local{};
    localtime_r(&seconds, &local);
    // File times count 100-nanosecond steps from the year 1601, and the large constant is the
    // distance from there to 1970. The offset is added because the result is local time: one hour
    // east of UTC adds 3600 seconds before scaling.
    UINT64 ullExpected =
        116444736000000000ull + static_cast<UINT64>(1'000'000'000 + local.tm_gmtoff) * 10000000ull;
    EXPECT_EQ(lastWrite.ullTime, ullExpected);
    // The access time matches because SetModificationTime set both times and nothing has read the
    // file since. The creation time cannot be chosen that way, so it is only checked to be
    // non-zero.
    EXPECT_EQ(access.ullTime, ullExpected);
    EXPECT_GT(creation.ullTime, 0u);
    FileClose(handle);

    FileTime early{10}, late{20};
    EXPECT_EQ(CompareFileTimes(&early, &late), -1);
    EXPECT_EQ(CompareFileTimes(&late, &early), 1);
    EXPECT_EQ(CompareFileTimes(&early, &early), 0);
}

// The attributes come from the host: no write permission gives read-only, a leading dot gives
// hidden, and a file with neither is normal. The value -1 is kept for a name that does not
// resolve.
TEST_F(FileManagerTest, AttributesMapToTheSystemBits)
{
    m_dir.WriteFile("plain.txt", "p");
    m_dir.WriteFile("locked.txt", "l");
    m_dir.WriteFile(".hidden", "h");
    std::filesystem::create_directories(m_dir / "Dir");
    chmod((m_dir / "locked.txt").c_str(), 0444);
    EXPECT_EQ(FileGetAttributes("PLAIN.TXT"), FILE_SYSTEM_ATTRIB_NORMAL);
    EXPECT_EQ(FileGetAttributes("Locked.txt"), FILE_SYSTEM_ATTRIB_READONLY);
    EXPECT_EQ(FileGetAttributes(".HIDDEN"), FILE_SYSTEM_ATTRIB_HIDDEN);
    EXPECT_EQ(FileGetAttributes("dir"), FILE_SYSTEM_ATTRIB_DIRECTORY);
    EXPECT_EQ(FileGetAttributes("missing"), -1);

    // Clearing has to give back the write permission that chmod took away, or the file would still
    // report read-only.
    EXPECT_TRUE(FileClearAttributes("locked.TXT"));
    EXPECT_EQ(FileGetAttributes("Locked.txt"), FILE_SYSTEM_ATTRIB_NORMAL);
    EXPECT_FALSE(FileClearAttributes("missing"));
}

TEST_F(FileManagerTest, CopyKeepsBytesAndTimeAndHonoursFailIfExists)
{
    m_dir.WriteFile("Saves/Source.sav", "source bytes");
    // The time lies well in the past, so a copy stamped with the current time would show up as
    // newer than its source below.
    SetModificationTime(m_dir / "Saves/Source.sav", 1'500'000'000);
    // The old target is longer than the source, so a copy that wrote over it without cutting it
    // would leave a tail behind.
    m_dir.WriteFile("Saves/Target.sav", "old target, longer than the source");

    EXPECT_FALSE(FileCopy("saves\\source.sav", "SAVES\\TARGET.SAV", true));
    EXPECT_EQ(m_dir.ReadFile("Saves/Target.sav"), Bytes("old target, longer than the source"));
    EXPECT_TRUE(FileCopy("saves\\source.sav", "SAVES\\TARGET.SAV", false));
    EXPECT_EQ(m_dir.ReadFile("Saves/Target.sav"), Bytes("source bytes"));
    EXPECT_FALSE(m_dir.Exists("Saves/TARGET.SAV")) << "replaced in place, not beside";
    EXPECT_FALSE(IsFileNewerBy("Saves\\Source.sav", "Saves\\Target.sav", 0)) << "same time";

    EXPECT_TRUE(FileCopy("Saves\\Source.sav", "Saves\\Fresh.sav", true));
    EXPECT_TRUE(FileExists("saves\\fresh.sav"));
    EXPECT_FALSE(FileCopy("Saves\\Missing.sav", "Saves\\Other.sav", false));
    EXPECT_FALSE(FileExists("Saves\\Other.sav"));
    size_t entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(m_dir / "Saves"))
        ++entries;
    // Source, Target and Fresh are the three. Counting the entries on the disk also finds
    // leftovers whose names the test cannot know.
    EXPECT_EQ(entries, 3u) << "no temporary file left behind";
}

// The destination is matched without regard to case and replaced under its existing spelling:
// asking for GAME.sav leaves Game.sav holding the new bytes. The second rename fails because the
// source name is gone.
TEST_F(FileManagerTest, RenameReplacesTheDestination)
{
    m_dir.WriteFile("Saves/Game.tmp", "new");
    m_dir.WriteFile("Saves/Game.sav", "old");
    EXPECT_TRUE(FileRename("SAVES\\game.TMP", "Saves\\GAME.sav"));
    EXPECT_FALSE(FileExists("Saves\\Game.tmp"));
    EXPECT_EQ(ReadThroughFileManager("saves\\game.sav"), "new");
    EXPECT_EQ(m_dir.ReadFile("Saves/Game.sav"), Bytes("new"));
    EXPECT_FALSE(FileRename("Saves\\Game.tmp", "Saves\\x.sav"));
}

TEST_F(FileManagerTest, DeleteRemovesOnlyFiles)
{
    m_dir.WriteFile("Dir/file.txt", "f");
    // A directory is refused even though its name resolves.
    EXPECT_FALSE(FileDelete("Dir"));
    EXPECT_TRUE(FileDelete("dir\\FILE.txt"));
    EXPECT_FALSE(m_dir.Exists("Dir/file.txt"));
    EXPECT_FALSE(FileDelete("dir\\file.txt"));
}

TEST_F(FileManagerTest, ExecutableDirectoryIsTheRunningProgramsDirectory)
{
    char zDirectory[PATH_MAX];
    ASSERT_TRUE(GetExecutableDirectory(zDirectory, sizeof(zDirectory)));
    EXPECT_EQ(std::string(zDirectory),
              std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    char zSmall[4];
    // A buffer that is too small makes the call fail; the caller does not get a shortened path.
    EXPECT_FALSE(GetExecutableDirectory(zSmall, sizeof(zSmall)));
}

TEST_F(FileManagerTest, AddDirectoryToPathAppendsBelowTheGameDirectory)
{
    const char* zSaved = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string saved = zSaved ? zSaved : "";
    setenv("PATH", "/usr/bin:/bin", 1);
    EXPECT_TRUE(AddDirectoryToPath("DLL"));
    EXPECT_EQ(std::string(std::getenv("PATH")), "/usr/bin:/bin:" + m_dir.Path().string() + "/DLL");
    EXPECT_FALSE(AddDirectoryToPath(""));
    EXPECT_FALSE(AddDirectoryToPath(nullptr));

    // 500 characters plus the separator, the game directory and /DLL exceed what the function
    // accepts. It must then leave PATH as it was, not store a cut list.
    std::string longPath(500, 'p');
    setenv("PATH", longPath.c_str(), 1);
    EXPECT_FALSE(AddDirectoryToPath("DLL")) << "the result would not fit";
    EXPECT_EQ(std::string(std::getenv("PATH")), longPath);
    unsetenv("PATH");
    EXPECT_FALSE(AddDirectoryToPath("DLL"));
    // PATH belongs to the whole test process, so it is put back for later tests. The checks above
    // use EXPECT because a failing ASSERT would return before this line.
    setenv("PATH", saved.c_str(), 1);
}

// The caller gets the spelling found on the disk, not the one it asked with. A buffer that is too
// small, a missing file and a name outside the game directory all give false.
TEST_F(FileManagerTest, ResolveGamePathGivesTheHostPath)
{
    m_dir.WriteFile("Data/Sound/Door.wav", "x");
    char zHost[PATH_MAX];
    ASSERT_TRUE(ResolveGamePath("DATA\\SOUND\\DOOR.WAV", zHost, sizeof(zHost)));
    EXPECT_EQ(std::string(zHost), (m_dir / "Data/Sound/Door.wav").string());
    char zSmall[8];
    EXPECT_FALSE(ResolveGamePath("Data\\Sound\\Door.wav", zSmall, sizeof(zSmall)));
    EXPECT_FALSE(ResolveGamePath("Data\\Sound\\None.wav", zHost, sizeof(zHost)));
    EXPECT_FALSE(ResolveGamePath("..\\x", zHost, sizeof(zHost)));
}

TEST(FileNamePatternTest, MatchesLikeTheDirectorySearch)
{
    struct Case
    {
        const char* zPattern;
        const char* zName;
        bool fMatch;
    };
    // The pattern has to cover the whole name. "*a*b" fails on "xxaYYbzz" because "zz" is left
    // over after the b, while a final star would take it. A question mark stands for exactly one
    // character, so "G?me.*" rejects "gme.x".
    const Case cases[] = {
        {"*", "anything", true},
        {"*.sav", "Game.SAV", true},
        {"*.sav", "Game.sav.bak", false},
        {"G?me.*", "game.x", true},
        {"G?me.*", "gme.x", false},
        {"*a*b*", "xxaYYbzz", true},
        {"*a*b", "xxaYYbzz", false},
        {"", "", true},
        {"abc", "ABC", true},
        {"a*", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFileNamePattern(c.zPattern, c.zName), c.fMatch)
            << c.zPattern << " " << c.zName;
}

// Repeats the outside names for the calls that the earlier escape test leaves out, with the bad
// name in both the source and the target position. Afterwards the disk is checked, since a call
// could return false and still have done the damage.
TEST_F(FileManagerTest, EveryPathOperationRefusesNamesThatLeaveTheGameDirectory)
{
    fixtures::TempDir outside;
    outside.WriteFile("secret.txt", "x");
    outside.WriteFile("Sub/inner.txt", "i");
    // Read-only on purpose: if FileClearAttributes followed an outside name, it would add write
    // permission, and the mode check at the end would see it.
    chmod((outside.Path() / "secret.txt").c_str(), 0444);
    const std::string name = outside.Path().filename().string();
    m_dir.WriteFile("Saves/game.sav", "g");
    const std::string escapes[] = {
        "..\\" + name + "\\secret.txt",
        "Saves\\..\\..\\" + name + "\\secret.txt",
        (outside.Path() / "secret.txt").string(),
    };
    const std::string directories[] = {
        "..\\" + name,
        "..\\" + name + "\\Sub",
        outside.Path().string(),
    };
    for (const std::string& path : escapes)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(FileExistsOnDisk(path.c_str()));
        EXPECT_FALSE(FileClearAttributes(path.c_str()));
        // Both files exist, so false here must come from refusing the path and not from a missing
        // file; the swapped call rules out a false that came only from the order of the times.
        EXPECT_FALSE(IsFileNewerBy("Saves\\game.sav", path.c_str(), 0));
        EXPECT_FALSE(IsFileNewerBy(path.c_str(), "Saves\\game.sav", 0));
        EXPECT_FALSE(FileRename(path.c_str(), "Saves\\stolen.txt"));
        EXPECT_FALSE(FileRename("Saves\\game.sav", path.c_str()));
        EXPECT_FALSE(FileCopy(path.c_str(), "Saves\\copied.txt", false));
        FileFindRecord record{};
        EXPECT_FALSE(FileFindFirst(path.c_str(), &record));
    }
    for (const std::string& directory : directories)
    {
        SCOPED_TRACE(directory);
        EXPECT_FALSE(IsDirectory(directory.c_str()));
        FileFindRecord record{};
        EXPECT_FALSE(FileFindFirst((directory + "\\*").c_str(), &record));
        EXPECT_FALSE(MakeFileManDirectory((directory + "\\New").c_str()));
    }
    EXPECT_TRUE(outside.Exists("secret.txt"));
    // Declares a zeroed variable, not a new type. The struct keyword is needed because stat is
    // also the name of the function called next.
    struct stat st
    {
    };
    ASSERT_EQ(stat((outside.Path() / "secret.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "the outside file keeps its read-only mode";
    EXPECT_FALSE(outside.Exists("Sub/New"));
    // The file must still be in place, since a rename that got through would have moved it out of
    // the game directory.
    EXPECT_TRUE(m_dir.Exists("Saves/game.sav"));
    EXPECT_FALSE(m_dir.Exists("Saves/stolen.txt"));
    EXPECT_FALSE(m_dir.Exists("Saves/copied.txt"));
    chmod((outside.Path() / "secret.txt").c_str(), 0644);
}
