/*
 * Writes library files with LibraryWriter and checks how the file manager finds, opens, reads and
 * closes the entries inside them. The first fixture builds a whole tree of overlapping libraries,
 * patches and loose files, so that each path shows which source wins. The second starts without
 * libraries and lets each test write its own, including damaged ones, a full set of patches and
 * one on a separate disc root. The database opens libraries when it is initialized or reopened, so
 * files are written before those calls. The last tests check the bytes that LibraryWriter itself
 * produces.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FileManagerTestSupport.h"

namespace
{
// The upper and lower halves differ, so a time cut to 32 bits or put together the wrong way round
// would be noticed.
constexpr UINT64 DOOR_TIME = 0x01D9ABCDEF012345ull;

// The letter depends on the position, so a read from the wrong offset shows up. Position 95 holds
// 'R', as 95 % 26 is 17, and the last five characters are RSTUV.
std::string Text100()
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

// The tree: Data.dvl (prefix Data\), a deeper Sound.dvl (Data\Sound\), a
// bare-name Levels.dvl (no prefix), two patches over Data\ and one over a
// longer prefix, a damaged patch and loose disk files in mixed case.
class LibraryTreeTest : public GameDirectoryTest
{
  protected:
    // Each entry's text names its source, which lets a test tell from the contents which library
    // answered. The fixed libraries must be on disk before InitializeFileDatabase, and the patches
    // before AddPatchLibraries. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        GameDirectoryTest::SetUp();
        LibraryWriter data("Data", "Data\\");
        data.AddFile("Sound\\Door.wav", Bytes("data-door"));
        data.AddFile("Shared.txt", Bytes("data-shared"));
        // Written as deleted, with contents that would give it away if it were ever opened.
        data.AddFile("Gone.txt", Bytes("deleted"), 0, true);
        data.AddFile("Textures\\Wall.tga", Bytes("data-wall"));
        data.AddFile("Hundred.bin", Bytes(Text100()));
        WriteLibrary("Data/Data.dvl", data);

        LibraryWriter sound("Sound", "Data\\Sound\\");
        sound.AddFile("Door.wav", Bytes("sound-door"), DOOR_TIME);
        sound.AddFile("Bell.wav", Bytes("sound-bell"));
        sound.AddFile("Misc\\Chime.wav", Bytes("sound-chime"));
        sound.AddFile("Misc\\Door.wav", Bytes("sound-misc-door"));
        // Thirty entries, more than the 20 slots the open file table starts with, so that the
        // growth test can force it to grow.
        for (int i = 0; i < 30; ++i)
            sound.AddFile("Many\\" + std::to_string(i) + ".wav", Bytes("many" + std::to_string(i)));
        WriteLibrary("Data/Sound/Sound.dvl", sound);

        LibraryWriter levels("Levels", "");
        levels.AddFile("Intro.lvl", Bytes("intro"));
        WriteLibrary("Levels/Levels.dvl", levels);

        LibraryWriter patch0("Patch 0", "Data\\");
        patch0.AddFile("Sound\\Bell.wav", Bytes("patch0-bell"));
        patch0.AddFile("Textures\\Wall.tga", Bytes("patch0-wall"));
        // Deleted in the patch while Data.dvl and Sound.dvl still hold it, which checks that the
        // search goes on past such an entry.
        patch0.AddFile("Sound\\Door.wav", Bytes("patch0-door"), 0, true);
        WriteLibrary("Patches/Patch.000", patch0);

        m_dir.WriteFile("Patches/Patch.001", std::string("not a library"));

        // Prefix and entry name are in other letter cases than in the rest of the tree, so this
        // patch only wins if both are compared without regard to case.
        LibraryWriter patch3("Patch 3", "data\\");
        patch3.AddFile("SOUND\\BELL.WAV", Bytes("patch3-bell"));
        patch3.AddFile("New.txt", Bytes("patch3-new"));
        WriteLibrary("Patches/Patch.003", patch3);

        LibraryWriter patch7("Patch 7", "Data\\Sound\\Misc\\");
        patch7.AddFile("Other.wav", Bytes("patch7-other"));
        WriteLibrary("Patches/Patch.007", patch7);

        m_dir.WriteFile("Data/TEXTURES/wall.TGA", std::string("disk-wall"));

        ASSERT_TRUE(InitializeFileDatabase());
        ASSERT_TRUE(IsLibraryDatabaseUp());
        // Capturing starts after the fixed libraries are open, so the error found below comes from
        // adding the patches.
        fixtures::CapturedDebugOutput debug;
        // Patches 000, 003 and 007 count. The damaged 001 is left out, and neither it nor the gaps
        // in the numbering end the scan.
        EXPECT_EQ(AddPatchLibraries("Patches"), 3);
        EXPECT_TRUE(debug.Contains("OpenLibrary: ERROR")) << "the damaged patch says why";
    }
};
} // namespace

TEST_F(LibraryTreeTest, DiskBeatsLibrariesLongestPrefixAndNewestPatchWin)
{
    struct Case
    {
        const char* zPath;
        const char* zExpected;
    };
    const Case cases[] = {
        {"Data\\Sound\\Door.wav", "sound-door"},          // the deeper library
        {"data/sound/DOOR.WAV", "sound-door"},            // either separator, any case
        {"Data\\Sound\\Bell.wav", "patch3-bell"},         // the newest patch holding it
        {"Data\\Textures\\Wall.tga", "disk-wall"},        // the disk beats every library
        {"Data\\Shared.txt", "data-shared"},              // patches without it change nothing
        {"Data\\Sound\\Misc\\Chime.wav", "sound-chime"},  // a longer patch prefix hides nothing
        {"Data\\Sound\\Misc\\Other.wav", "patch7-other"}, //
        {"Data\\New.txt", "patch3-new"},                  // a patch adds a file
        {"Data\\Gone.txt", "<none>"},                     // deleted entries are never found
        {"Data\\Sound\\Nothing.wav", "<none>"},           //
        {"Intro.lvl", "intro"},                           // a bare name: the library without prefix
        {"Levels\\Intro.lvl", "<none>"},                  // that library takes bare names only
        {"..\\Data\\Shared.txt", "<none>"},               // refused before any library
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zPath);
        EXPECT_EQ(ReadThroughFileManager(c.zPath), c.zExpected);
        // FileExists has to agree with what opening the same path gives, for found and missing
        // paths alike.
        EXPECT_EQ(FileExists(c.zPath), std::string(c.zExpected) != "<none>");
    }
    EXPECT_FALSE(FileExistsOnDisk("Data\\Sound\\Door.wav"));
    // Data.dvl has index 0 and Sound.dvl index 1; -1 means that no library holds the path.
    EXPECT_EQ(FindLibraryForPath("Data\\Sound\\Door.wav"), 1);
    EXPECT_EQ(FindLibraryForPath("Data\\Shared.txt"), 0);
    EXPECT_EQ(FindLibraryForPath("Nowhere\\x"), -1);
}

// Listing follows the same precedence as opening, so each name appears once, in the spelling of
// the entry that would be opened. The expected lists are in sorted order and compared as such.
// Loose disk files are not part of it: Data\TEXTURES\wall.TGA does not change the spelling of
// Wall.tga.
TEST_F(LibraryTreeTest, FileNamesOfADirectoryAreTheOnesTheLibrariesWouldOpen)
{
    struct Case
    {
        const char* zPattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Data.dvl's Sound\Door.wav is hidden by the deeper library, Bell.wav
        // comes from the newest patch only, and the patch's deleted entry and
        // the deeper folders add nothing.
        {"Data\\Sound\\*.wav", {"BELL.WAV", "Door.wav"}},
        {"data/SOUND/misc/*.WAV", {"Chime.wav", "Door.wav", "Other.wav"}},
        {"Data\\*.txt", {"New.txt", "Shared.txt"}},
        {"Data\\Textures\\*.*", {"Wall.tga"}}, // once, from the patch over Data.dvl
        {"Data\\Sound\\B?ll.*", {"BELL.WAV"}},
        {"*.lvl", {"Intro.lvl"}},
        {"Levels\\*.lvl", {}},
        {"Data\\Sound\\", {}},
        {"Data\\Nowhere\\*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLibraryFileNames(c.zPattern), c.names) << c.zPattern;
    // A null pattern gives an empty list, the same answer as a pattern that matches nothing.
    EXPECT_TRUE(FindLibraryFileNames(nullptr).empty());
    ASSERT_TRUE(ShutdownFileDatabase());
    EXPECT_TRUE(FindLibraryFileNames("Data\\*.txt").empty()) << "no database, no libraries";
}

// Were the entry present, Patch.000 would win over the Sound library. Being deleted, it has to be
// stepped over instead of ending the search with nothing found.
TEST_F(LibraryTreeTest, DeletedEntryInAPatchDoesNotHideTheOthers)
{
    // Patch.000 lists Sound\Door.wav as deleted: the Sound library still has it.
    EXPECT_EQ(ReadThroughFileManager("Data\\Sound\\Door.wav"), "sound-door");
}

// The entry has 100 bytes, so from position 95 a read of 10 is refused whole, with a count of 0
// and the position unmoved, and a read of 5 succeeds. A disk file in the same place returns false
// too but delivers the 5 bytes it has, so callers cannot treat the two kinds alike after a
// failure.
TEST_F(LibraryTreeTest, LibraryReadsAreAllOrNothing)
{
    FileHandle handle = FileOpen("Data\\Hundred.bin", FILE_ACCESS_READ, false);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(FileGetSize(handle), 100u);
    ASSERT_TRUE(FileSeek(handle, 95, FILE_SEEK_FROM_START));
    char buffer[16] = {};
    // Starts at a wrong value, so the 0 expected below must have been written by the refused read.
    UINT32 uiRead = 99;
    EXPECT_FALSE(FileRead(handle, buffer, 10, &uiRead));
    EXPECT_EQ(uiRead, 0u);
    EXPECT_EQ(FileGetPos(handle), 95) << "a refused read does not move";
    EXPECT_TRUE(FileRead(handle, buffer, 5, &uiRead));
    EXPECT_EQ(uiRead, 5u);
    EXPECT_EQ(std::string(buffer, 5), Text100().substr(95));
    EXPECT_TRUE(FileAtEnd(handle));
    FileClose(handle);

    m_dir.WriteFile("Loose.bin", Text100()); // the same on disk reads partly
    handle = FileOpen("Loose.bin", FILE_ACCESS_READ, false);
    ASSERT_TRUE(FileSeek(handle, 95, FILE_SEEK_FROM_START));
    EXPECT_FALSE(FileRead(handle, buffer, 10, &uiRead));
    EXPECT_EQ(uiRead, 5u);
    EXPECT_EQ(std::string(buffer, 5), Text100().substr(95));
    FileClose(handle);
}

TEST_F(LibraryTreeTest, LibraryHandlesSeekReportAndRefuseWrites)
{
    FileHandle handle = FileOpen("data\\hundred.BIN", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_NE(handle, 0u);
    UINT32 uiLibrary = 0, uiSlot = 0;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    EXPECT_EQ(uiLibrary, 0u);
    // The first open file gets slot 1, not 0. A handle of 0 is how FileOpen reports failure.
    EXPECT_EQ(uiSlot, 1u);
    EXPECT_EQ(handle, MakeFileHandle(0, 1));

    UINT32 uiWritten = 9;
    EXPECT_FALSE(FileWrite(handle, "x", 1, &uiWritten));
    EXPECT_EQ(uiWritten, 0u);

    // The rows run on one handle and in this order, each starting where the last one ended: 10,
    // then 5 more is 15, then 3 back is 12. Method 99 is none of the known ones; it succeeds and
    // leaves the position at 100.
    struct Case
    {
        INT32 iDistance;
        UINT32 uiMethod;
        INT32 iPosition;
    };
    // From the end, the distance counts back whatever its sign: the rule of
    // disk files, so that one call means the same for both kinds of file. A
    // plain length - distance would put -10 at 110, past the entry's end.
    for (Case c :
         {Case{10, FILE_SEEK_FROM_START, 10}, Case{5, FILE_SEEK_FROM_CURRENT, 15},
          Case{-3, FILE_SEEK_FROM_CURRENT, 12}, Case{10, FILE_SEEK_FROM_END, 90},
          Case{-10, FILE_SEEK_FROM_END, 90}, Case{0, FILE_SEEK_FROM_END, 100}, Case{7, 99, 100}})
    {
        EXPECT_TRUE(FileSeek(handle, c.iDistance, c.uiMethod));
        EXPECT_EQ(FileGetPos(handle), c.iPosition) << c.iDistance << " " << c.uiMethod;
    }
    EXPECT_TRUE(FileAtEnd(handle));
    FileClose(handle);
    // A closed handle is recognized: its position reads as -1 and reading from it fails.
    EXPECT_EQ(FileGetPos(handle), -1);
    EXPECT_FALSE(FileRead(handle, &uiWritten, 1, nullptr));

    EXPECT_EQ(FileOpen("Data\\Sound\\Door.wav", FILE_ACCESS_READ, true), 0u)
        << "no library file with delete-on-close";
}

TEST_F(LibraryTreeTest, WritingAPathOnlyALibraryHoldsCreatesADiskFile)
{
    FileHandle handle = FileOpen("Data\\Shared.txt", FILE_ACCESS_WRITE, false);
    ASSERT_NE(handle, 0u);
    UINT32 uiLibrary = 0, uiSlot = 0;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    EXPECT_EQ(uiLibrary, DISK_FILE_LIBRARY_INDEX);
    EXPECT_TRUE(FileWrite(handle, "disk", 4, nullptr));
    FileClose(handle);
    EXPECT_EQ(ReadThroughFileManager("DATA\\SHARED.TXT"), "disk");
}

// A library stores a single time per entry. The other two are set to 0, not left alone, which the
// starting value of 1 makes visible.
TEST_F(LibraryTreeTest, LibraryFileTimeIsTheStoredLastWriteTime)
{
    FileHandle handle = FileOpen("Data\\Sound\\Door.wav", FILE_ACCESS_READ, false);
    ASSERT_NE(handle, 0u);
    FileTime creation{1}, access{1}, lastWrite{1};
    EXPECT_TRUE(FileGetTimes(handle, &creation, &access, &lastWrite));
    EXPECT_EQ(lastWrite.ullTime, DOOR_TIME);
    EXPECT_EQ(creation.ullTime, 0u);
    EXPECT_EQ(access.ullTime, 0u);
    UINT32 uiLibrary, uiSlot;
    // The parts are taken before the close, so that the library can be asked directly about a slot
    // no longer in use. It then fails and clears the time.
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    FileClose(handle);
    FileTime after{1};
    EXPECT_FALSE(GetLibraryFileTime(static_cast<INT32>(uiLibrary), uiSlot, &after));
    EXPECT_EQ(after.ullTime, 0u);
}

// An entry can be open once at a time, and the check is on the entry, not on the spelling or the
// bare file name. Closing frees it.
TEST_F(LibraryTreeTest, AnOpenEntryCannotBeOpenedTwice)
{
    FileHandle first = FileOpen("Data\\Sound\\Door.wav", FILE_ACCESS_READ, false);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(FileOpen("DATA\\SOUND\\DOOR.WAV", FILE_ACCESS_READ, false), 0u);
    FileHandle other = FileOpen("Data\\Sound\\Misc\\Door.wav", FILE_ACCESS_READ, false);
    EXPECT_NE(other, 0u) << "another entry of the same file name is another file";
    FileClose(first);
    FileHandle again = FileOpen("Data\\Sound\\Door.wav", FILE_ACCESS_READ, false);
    // The freed slot is handed out again, so the new handle equals the old one. A stale copy of a
    // closed handle can therefore refer to a later file.
    EXPECT_EQ(again, first);
    FileClose(again);
    FileClose(other);
}

// Opens all thirty files before reading them, so handles given out before the table grew are used
// after it.
TEST_F(LibraryTreeTest, OpenFileTableGrowsAndHandlesStayValid)
{
    std::vector<FileHandle> handles;
    for (int i = 0; i < 30; ++i)
    {
        std::string path = "Data\\Sound\\Many\\" + std::to_string(i) + ".wav";
        FileHandle handle = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
        ASSERT_NE(handle, 0u) << i;
        handles.push_back(handle);
        // Slot 0 is not handed out, so 20 slots hold 19 files. The twentieth open, at i = 19,
        // makes the table grow to 40, which is enough for all thirty.
        size_t expected = i + 1 < 20 ? 20 : 40;
        EXPECT_EQ(GetLibraryRecord(1)->openFiles.size(), expected) << i + 1 << " open";
    }
    // A set drops duplicates, so equal sizes prove that no two files got the same handle.
    EXPECT_EQ(std::set<FileHandle>(handles.begin(), handles.end()).size(), handles.size());
    for (int i = 0; i < 30; ++i)
    {
        std::string expected = "many" + std::to_string(i);
        std::string text(FileGetSize(handles[i]), '\0');
        EXPECT_TRUE(FileRead(handles[i], text.data(), static_cast<UINT32>(text.size()), nullptr));
        EXPECT_EQ(text, expected);
    }
    for (FileHandle handle : handles)
        FileClose(handle);
    EXPECT_EQ(GetLibraryRecord(1)->uiOpenFiles, 0u);
}

// The first handle belongs to patch 3, the second to Sound.dvl with index 1. Closing library 1
// must cut off only the second.
TEST_F(LibraryTreeTest, ClosingALibraryInvalidatesItsHandles)
{
    FileHandle handle = FileOpen("Data\\Sound\\Bell.wav", FILE_ACCESS_READ, false); // a patch's
    FileHandle door = FileOpen("Data\\Sound\\Door.wav", FILE_ACCESS_READ, false);
    ASSERT_NE(door, 0u);
    EXPECT_TRUE(CloseLibrary(1));
    // Closing a library that is already closed reports failure.
    EXPECT_FALSE(CloseLibrary(1));
    char c;
    EXPECT_FALSE(FileRead(door, &c, 1, nullptr));
    EXPECT_EQ(FileGetSize(door), 0u);
    FileClose(door);
    // With Sound.dvl gone, the path falls back to the entry Sound\Door.wav in Data.dvl, which was
    // hidden until now.
    EXPECT_EQ(ReadThroughFileManager("Data\\Sound\\Door.wav"), "data-door")
        << "the shorter prefix takes over";
    EXPECT_TRUE(FileRead(handle, &c, 1, nullptr));
    FileClose(handle);
}

// The descriptor is for code that reads the entry by itself. It stands at the entry's first byte
// within the library file, and nothing stops a read at the entry's end, so the caller needs the
// length. The caller also closes it.
TEST_F(LibraryTreeTest, StreamingHandleStartsAtTheEntry)
{
    FileHandle handle = FileOpen("Data\\Sound\\Bell.wav", FILE_ACCESS_READ, false);
    ASSERT_NE(handle, 0u);
    UINT32 uiLength = 0;
    int fd = OpenLibraryFileHandle(handle, &uiLength);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(uiLength, 11u);
    std::string text(uiLength, '\0');
    EXPECT_EQ(read(fd, text.data(), uiLength), static_cast<ssize_t>(uiLength));
    EXPECT_EQ(text, "patch3-bell");
    close(fd);
    char c;
    // Eleven bytes were read through the descriptor, yet the handle still delivers the first
    // letter, so the two keep separate positions.
    EXPECT_TRUE(FileRead(handle, &c, 1, nullptr)) << "the library's own reads are unaffected";
    EXPECT_EQ(c, 'p');
    FileClose(handle);
    // A closed handle and a disk file's handle both give -1; only open library entries can be
    // streamed this way.
    EXPECT_EQ(OpenLibraryFileHandle(handle), -1);
    EXPECT_EQ(OpenLibraryFileHandle(MakeFileHandle(DISK_FILE_LIBRARY_INDEX, 1)), -1);
}

// Shuts down with a file still open: its handle must stop working, and lookups must find no
// library instead of using a closed one.
TEST_F(LibraryTreeTest, ShutdownClosesEverything)
{
    FileHandle handle = FileOpen("Data\\Shared.txt", FILE_ACCESS_READ, false);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(ShutdownFileDatabase());
    EXPECT_FALSE(IsLibraryDatabaseUp());
    EXPECT_FALSE(FileExists("Data\\Shared.txt")) << "only the disk is seen now";
    char c;
    EXPECT_FALSE(FileRead(handle, &c, 1, nullptr));
    EXPECT_EQ(FindLibraryForPath("Data\\Shared.txt"), -1);
}

namespace
{
using LibraryTest = GameDirectoryTest;

// The sample that the damage tests start from: entries 0 and 1 are present with 50 and 20 bytes,
// and entry 2 is deleted. EntryAt relies on there being exactly three.
std::vector<UINT8> ValidLibrary()
{
    LibraryWriter writer("Test", "Data\\");
    writer.AddFile("A.txt", std::vector<UINT8>(50, 'a'));
    writer.AddFile("B.txt", std::vector<UINT8>(20, 'b'));
    writer.AddFile("C.txt", std::vector<UINT8>(5, 'c'), 0, true);
    return writer.Build();
}

// The directory is the last part of the file, so an entry is located by counting back from the
// end; entry 1 starts two entry sizes before it. The vector must still have its full length and
// hold three entries.
size_t EntryAt(const std::vector<UINT8>& file, size_t index)
{
    return file.size() - 3 * LIBRARY_ENTRY_SIZE + index * LIBRARY_ENTRY_SIZE;
}

// Stores the lowest byte first whatever the machine's own order: 1000, which is 0x3E8, becomes E8
// 03 00 00. Overwrites in place, so four bytes must exist from the offset on.
void PutU32(std::vector<UINT8>* pFile, size_t offset, UINT32 value)
{
    for (int i = 0; i < 4; ++i)
        (*pFile)[offset + i] = static_cast<UINT8>(value >> (8 * i));
}
} // namespace

TEST_F(LibraryTest, DamagedLibrariesFailToLoadWithADebugLine)
{
    struct Case
    {
        const char* zName;
        // Gets a pointer because some of the damages change the file's length, not just its bytes.
        std::function<void(std::vector<UINT8>*)> damage;
    };
    // Each row breaks one rule that loading has to check. The huge numbers matter for the
    // arithmetic: a length of 0xFFFFFFF0 added to the entry's offset in 32 bits wraps round to a
    // small end that would look valid. The duplicate is made by turning B.txt into a.txt, which
    // equals A.txt when case is ignored.
    const Case cases[] = {
        {"truncated header", [](std::vector<UINT8>* f) { f->resize(100); }},
        {"empty file", [](std::vector<UINT8>* f) { f->clear(); }},
        {"prefix without terminator", [](std::vector<UINT8>* f)
         { std::memset(f->data() + LIBRARY_HEADER_PREFIX_OFFSET, 'p', 256); }},
        {"entry count past the file",
         [](std::vector<UINT8>* f) { PutU32(f, LIBRARY_HEADER_COUNT_OFFSET, 1000); }},
        {"entry count that overflows 32 bits",
         [](std::vector<UINT8>* f) { PutU32(f, LIBRARY_HEADER_COUNT_OFFSET, 0xFFFFFFFF); }},
        {"offset past the end", [](std::vector<UINT8>* f)
         { PutU32(f, EntryAt(*f, 0) + LIBRARY_ENTRY_OFFSET_OFFSET, 0xFFFFFF00); }},
        {"length past the end", [](std::vector<UINT8>* f)
         { PutU32(f, EntryAt(*f, 1) + LIBRARY_ENTRY_LENGTH_OFFSET, 0xFFFFFFF0); }},
        {"bytes inside the directory",
         [](std::vector<UINT8>* f) {
             // Entry 1's bytes now start where the directory starts. They still lie inside the
             // file, so a check against the file size alone would let them pass.
             PutU32(f, EntryAt(*f, 1) + LIBRARY_ENTRY_OFFSET_OFFSET,
                    static_cast<UINT32>(EntryAt(*f, 0)));
         }},
        {"bytes inside the header",
         [](std::vector<UINT8>* f) { PutU32(f, EntryAt(*f, 0) + LIBRARY_ENTRY_OFFSET_OFFSET, 4); }},
        {"name without terminator",
         [](std::vector<UINT8>* f) { std::memset(f->data() + EntryAt(*f, 1), 'n', 256); }},
        {"duplicate names", [](std::vector<UINT8>* f) { (*f)[EntryAt(*f, 1)] = 'a'; }},
        {"directory cut short", [](std::vector<UINT8>* f) { f->resize(f->size() - 200); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        std::vector<UINT8> file = ValidLibrary();
        c.damage(&file);
        m_dir.WriteFile("Bad.dvl", file);
        fixtures::CapturedDebugOutput debug;
        LibraryRecord record;
        // The file is on disk as Bad.dvl, so it is found without regard to case, and the debug
        // line gives the name as the caller wrote it.
        EXPECT_FALSE(OpenLibrary("bad.DVL", &record, false));
        // After a failure the record must look never opened, without a descriptor or half a
        // directory.
        EXPECT_FALSE(record.fOpen);
        EXPECT_EQ(record.iFileDescriptor, -1);
        EXPECT_TRUE(record.directory.empty());
        // One failure, one line; fatal because the checks below read the first line.
        ASSERT_EQ(debug.Lines().size(), 1u);
        EXPECT_NE(debug.Lines()[0].find("OpenLibrary: ERROR - "), std::string::npos);
        EXPECT_NE(debug.Lines()[0].find("bad.DVL"), std::string::npos);
    }
}

// Damage is matched by the path a library covers, not by its contents, since a broken directory
// cannot say what it held. The paths asked for here are in neither library.
TEST_F(LibraryTest, ADamagedLibraryIsNamedForTheFilesItWouldHold)
{
    std::vector<UINT8> file = ValidLibrary();
    PutU32(&file, EntryAt(file, 1) + LIBRARY_ENTRY_OFFSET_OFFSET, 0xFFFFFF00);
    m_dir.WriteFile("Data/Data.dvl", file);
    m_dir.WriteFile("Levels/Levels.dvl", std::string("short"));
    ASSERT_TRUE(InitializeFileDatabase());
    EXPECT_EQ(DescribeLibraryDamage("Data\\Strings\\StringData.DAT"),
              "the library Data\\Data.dvl is damaged (entry 1 lies outside the file's data)");
    EXPECT_EQ(DescribeLibraryDamage("Levels\\Spare14\\Spare14.pvl"),
              "the library Levels\\Levels.dvl is damaged (truncated header)")
        << "a library whose prefix is unknown covers its own directory";
    // No damaged library covers this path, so the description is empty.
    EXPECT_EQ(DescribeLibraryDamage("Saves\\Quick.KGM"), "");

    m_dir.WriteFile("Data/Data.dvl", ValidLibrary());
    // Reopening reads the repaired file again, which clears the damage recorded for it.
    EXPECT_TRUE(ReopenLibraries());
    EXPECT_EQ(DescribeLibraryDamage("Data\\A.txt"), "") << "a mended library is forgotten";
    EXPECT_TRUE(ShutdownFileDatabase());
    EXPECT_EQ(DescribeLibraryDamage(nullptr), "");
}

TEST_F(LibraryTest, ValidLibraryLoadsItsPresentEntries)
{
    std::vector<UINT8> file = ValidLibrary();
    // A deleted entry may hold anything: it is never looked at.
    std::memset(file.data() + EntryAt(file, 2), 'z', 264);
    m_dir.WriteFile("Good.dvl", file);
    fixtures::CapturedDebugOutput debug;
    LibraryRecord record;
    ASSERT_TRUE(OpenLibrary("Good.dvl", &record, false));
    EXPECT_TRUE(record.fOpen);
    EXPECT_EQ(record.zPathPrefix, "Data\\");
    // The deleted third entry is dropped while loading, so indexes in the loaded directory can
    // differ from those in the file.
    ASSERT_EQ(record.directory.size(), 2u);
    EXPECT_EQ(record.directory[0].zName, "A.txt");
    EXPECT_EQ(record.directory[1].uiLength, 20u);
    // A library starts with one growth step of slots before anything is opened.
    EXPECT_EQ(record.openFiles.size(), LIBRARY_OPEN_FILE_GROWTH);
    EXPECT_TRUE(debug.Lines().empty());

    LibraryRecord missing;
    EXPECT_FALSE(OpenLibrary("Missing.dvl", &missing, true));
    EXPECT_TRUE(debug.Lines().empty()) << "a missing library is not an error here";
}

// A complete header with an entry count of 0 is valid, unlike a file of no bytes at all, which
// fails to load.
TEST_F(LibraryTest, EmptyLibraryHoldsNothing)
{
    LibraryWriter writer("Empty", "");
    m_dir.WriteFile("Empty.dvl", writer.Build());
    LibraryRecord record;
    ASSERT_TRUE(OpenLibrary("Empty.dvl", &record, false));
    EXPECT_TRUE(record.directory.empty());
}

// The first initialization succeeds without a single library, so its result does not tell whether
// one is open; IsLibraryDatabaseUp does.
TEST_F(LibraryTest, MissingFixedLibraryIsFoundUnderTheDiscRoot)
{
    LibraryWriter music("Music", "Data\\Music\\");
    music.AddFile("Theme.mp3", Bytes("theme"));
    fixtures::TempDir disc;
    disc.WriteFile("DATA/music/MUSIC.DVL", music.Build());

    ASSERT_TRUE(InitializeFileDatabase());
    EXPECT_FALSE(IsLibraryDatabaseUp());
    EXPECT_STREQ(GetDiscRoot(), ".");
    EXPECT_FALSE(FileExists("Data\\Music\\Theme.mp3"));
    // The disc root is set after the first attempt, so it is ReopenLibraries that finds the
    // library. The folder and file names there differ in case from the library's usual path.
    SetDiscRoot(disc.Path().c_str());
    EXPECT_TRUE(ReopenLibraries());
    EXPECT_TRUE(IsLibraryDatabaseUp());
    EXPECT_EQ(ReadThroughFileManager("Data\\Music\\Theme.mp3"), "theme");

    FileHandle handle = FileOpen("Data\\Music\\Theme.mp3", FILE_ACCESS_READ, false);
    int fd = OpenLibraryFileHandle(handle);
    ASSERT_GE(fd, 0);
    char text[5];
    EXPECT_EQ(read(fd, text, 5), 5);
    EXPECT_EQ(std::string(text, 5), "theme");
    close(fd);
    FileClose(handle);
}

TEST_F(LibraryTest, PatchRowsStopAtTheLimitOfFiftySix)
{
    LibraryWriter patch("Patch", "");
    patch.AddFile("x.txt", Bytes("x"));
    for (int n = 0; n < MAX_PATCH_LIBRARIES; ++n)
    {
        char zName[32];
        // Pads the number to three digits, so 0 becomes Patch.000, the form in which patches are
        // looked for.
        std::snprintf(zName, sizeof(zName), "Patches/Patch.%3.3d", n);
        m_dir.WriteFile(zName, patch.Build());
    }
    ASSERT_TRUE(InitializeFileDatabase());
    EXPECT_EQ(AddPatchLibraries("Patches"), MAX_PATCH_LIBRARIES);
    // No fixed library exists here, yet the patches bring the count up to the maximum, so the
    // fixed libraries keep their rows even when absent. The last patch is then at MAX_LIBRARIES -
    // 1.
    EXPECT_EQ(GetNumberOfLibraries(), MAX_LIBRARIES);
    EXPECT_EQ(AddPatchLibraries("Patches"), 0) << "no room for more rows";
    EXPECT_EQ(FindLibraryForPath("x.txt"), MAX_LIBRARIES - 1) << "the highest number wins";
    EXPECT_EQ(FindLibraryForPath("y.txt"), -1);
    // An empty prefix covers bare names only, so a path with a folder is not matched by its last
    // part.
    EXPECT_EQ(FindLibraryForPath("Any\\x.txt"), -1);
}

TEST(LibraryWriterTest, WritesTheDirectorySortedWithoutRegardToCase)
{
    LibraryWriter writer("Name", "Pre\\");
    ASSERT_TRUE(writer.AddFile("b", {1}));
    ASSERT_TRUE(writer.AddFile("a1", {2, 2}));
    ASSERT_TRUE(writer.AddFile("A", {3, 3, 3}, 77));
    ASSERT_TRUE(writer.AddFile("_x", {}, 0, true));
    // Two present entries may not differ by case alone, but a deleted one may share its name with
    // a present one, as the next line shows.
    EXPECT_FALSE(writer.AddFile("B", {9})) << "a duplicate letter case aside";
    EXPECT_TRUE(writer.AddFile("B", {9}, 0, true)) << "a deleted twin is fine";
    // Names are limited to 255 characters, which leaves room for the terminator in a field of 256
    // bytes.
    EXPECT_FALSE(writer.AddFile(std::string(256, 'n'), {}));
    EXPECT_TRUE(writer.AddFile(std::string(255, 'n'), {}));

    std::vector<UINT8> file = writer.Build();
    ASSERT_GE(file.size(), LIBRARY_HEADER_SIZE);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data()), "Name");
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + LIBRARY_HEADER_PREFIX_OFFSET),
                 "Pre\\");
    UINT32 uiCount = 0;
    std::memcpy(&uiCount, file.data() + LIBRARY_HEADER_COUNT_OFFSET, 4);
    // Six of the eight calls were accepted; the refused ones leave no trace in the file.
    ASSERT_EQ(uiCount, 6u);
    size_t directory = file.size() - uiCount * LIBRARY_ENTRY_SIZE;
    std::vector<std::string> names;
    for (UINT32 i = 0; i < uiCount; ++i)
        names.emplace_back(
            reinterpret_cast<const char*>(file.data() + directory + i * LIBRARY_ENTRY_SIZE));
    // The underscore comes first because names are compared as lower case, where '_' is 95 and 'a'
    // is 97; as upper case, 'A' at 65 would precede it. The deleted B follows the b that was added
    // before it.
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "A", "a1", "b", "B", std::string(255, 'n')}));

    // Entry 1 is A, since _x sorts ahead of it. The fields are copied out with memcpy because the
    // buffer gives no promise of alignment.
    const UINT8* pA = file.data() + directory + LIBRARY_ENTRY_SIZE;
    UINT32 uiOffset = 0, uiLength = 0;
    UINT64 ullTime = 0;
    std::memcpy(&uiOffset, pA + LIBRARY_ENTRY_OFFSET_OFFSET, 4);
    std::memcpy(&uiLength, pA + LIBRARY_ENTRY_LENGTH_OFFSET, 4);
    std::memcpy(&ullTime, pA + LIBRARY_ENTRY_TIME_OFFSET, 8);
    EXPECT_EQ(uiLength, 3u);
    EXPECT_EQ(ullTime, 77u);
    EXPECT_EQ(pA[LIBRARY_ENTRY_STATE_OFFSET], LIBRARY_ENTRY_PRESENT);
    // The stored offset counts from the start of the file, not from the end of the header.
    EXPECT_EQ(file[uiOffset], 3);
    EXPECT_NE(file.data()[directory + LIBRARY_ENTRY_STATE_OFFSET], LIBRARY_ENTRY_PRESENT);
}

TEST(LibraryWriterTest, WriteReplacesTheFileWhole)
{
    fixtures::TempDir dir;
    LibraryWriter writer("W", "");
    writer.AddFile("x", {1, 2, 3});
    std::string path = (dir.Path() / "out.dvl").string();
    // The old file is filled with 5000 other bytes, so leftovers from an overwrite that did not
    // replace everything would break the comparison.
    dir.WriteFile("out.dvl", std::string(5000, 'o'));
    ASSERT_TRUE(writer.Write(path));
    EXPECT_EQ(dir.ReadFile("out.dvl"), writer.Build());
    // Write does not create the missing folder; it returns false.
    EXPECT_FALSE(writer.Write((dir.Path() / "missing/out.dvl").string()));
}
