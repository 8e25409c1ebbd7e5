// Whether a level's octree file is current: the decision table on real
// files with controlled modification times.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "OctFileWriter.h"
#include "WorldTestSupport.h"
#include "platform/LittleEndian.h"
#include "world/Octree.h"

namespace
{
using namespace worldtest;
using std::chrono::seconds;

constexpr const char* PATH = "Levels\\Town.oct";

struct Ages
{
    // Seconds before now of each file's last write; absent: no such file.
    std::map<std::string, int> files;
    // Written into all the files Make creates, whatever their extension.
    UINT16 usVersion = OCT_FILE_VERSION;
};

class CheckOctFileTest : public ::testing::Test
{
  protected:
    // SetNoOctree sets a global flag; left on, it would turn later checks into -1.
    ~CheckOctFileTest() override { gfNoOctree = false; }

    void Make(const Ages& ages)
    {
        // Taken once for the whole set, so the gaps between the files are exactly the differences
        // of their ages.
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const auto& [ext, iAge] : ages.files)
        {
            const std::string name = "Levels/Town." + ext;
            // Two bytes are enough: the version, little-endian, at the start of the file.
            std::vector<UINT8> bytes = {0, 0};
            PutLE16(bytes.data(), ages.usVersion);
            m_dir.Write(name, bytes);
            // Set after the write, which itself stamps the file with the current time.
            std::filesystem::last_write_time(m_dir.Dir() / name, now - seconds(iAge));
        }
    }

    GameDirectory m_dir;
    // Expects the compiler's screen call to be unanswered and counts it, which is how the table
    // checks the status lines.
    fixtures::ExpectNotBuilt m_notBuilt{{"Compiler.BuildScreenPrint"}};
};

struct TableCase
{
    const char* zName;
    Ages ages;
    INT32 iExpected;
    UINT32 ulStatusLines; // lines (and the group's end) on the compiler's screen
};

TEST_F(CheckOctFileTest, FollowsItsDecisionTable)
{
    // The older of oct and PVL sets the reference time, and a source must be newer by more than a
    // small tolerance: 5 seconds pass, 10 do not. With oct at 50 and PVL at 100, an LVL at 90
    // forces a rebuild although it is older than the octree file.
    const TableCase cases[] = {
        {"all current", {{{"oct", 100}, {"PVL", 100}, {"LVL", 200}, {"KGD", 200}}}, 0, 0},
        {"older version", {{{"oct", 100}, {"PVL", 100}, {"LVL", 200}, {"KGD", 200}}, 33}, 1, 0},
        {"no octree file", {{{"PVL", 100}, {"LVL", 200}, {"KGD", 200}}}, 1, 0},
        {"no level file", {{{"oct", 100}, {"LVL", 200}, {"KGD", 200}}}, 1, 0},
        {"no editor level, current", {{{"oct", 100}, {"PVL", 100}, {"KGD", 200}}}, 0, 0},
        {"no editor level, stale", {{{"PVL", 100}, {"KGD", 200}}}, -1, 0},
        {"no KGD, current", {{{"oct", 100}, {"PVL", 100}, {"LVL", 200}}}, 0, 3},
        {"no KGD, stale", {{{"oct", 100}, {"LVL", 200}}}, -1, 3},
        {"KGD 10 s newer than the octree",
         {{{"oct", 100}, {"PVL", 50}, {"LVL", 200}, {"KGD", 90}}},
         1,
         0},
        {"KGD 5 s newer than the octree",
         {{{"oct", 100}, {"PVL", 50}, {"LVL", 200}, {"KGD", 95}}},
         0,
         0},
        {"LVL 10 s newer than the octree",
         {{{"oct", 100}, {"PVL", 50}, {"LVL", 90}, {"KGD", 200}}},
         1,
         0},
        // A newer octree file is judged by its level file's age.
        {"LVL 10 s newer than the level file",
         {{{"oct", 50}, {"PVL", 100}, {"LVL", 90}, {"KGD", 200}}},
         1,
         0},
        {"LVL 5 s newer than the level file",
         {{{"oct", 50}, {"PVL", 100}, {"LVL", 95}, {"KGD", 200}}},
         0,
         0},
    };
    for (const TableCase& c : cases)
    {
        // Removes the files of the row before, or a file that this row leaves out would still be
        // found.
        std::filesystem::remove_all(m_dir.Dir() / "Levels");
        Make(c.ages);
        // The counter runs on across rows, so only the difference belongs to this one.
        const size_t uiBefore = m_notBuilt.Calls("Compiler.BuildScreenPrint");
        EXPECT_EQ(CheckOctFileCurrent(PATH), c.iExpected) << c.zName;
        EXPECT_EQ(m_notBuilt.Calls("Compiler.BuildScreenPrint") - uiBefore, c.ulStatusLines)
            << c.zName;
    }
}

TEST_F(CheckOctFileTest, NoOctreeAndSkyLevelsRunWithout)
{
    Make({{{"oct", 100}, {"PVL", 100}, {"LVL", 200}, {"KGD", 200}}});
    // The sky check comes before SetNoOctree, since with the flag on any path would give -1. The
    // blanks around the name must not hide the sky prefix.
    EXPECT_EQ(CheckOctFileCurrent("  Levels\\SKYDome.oct "), -1);
    SetNoOctree();
    EXPECT_EQ(CheckOctFileCurrent(PATH), -1);
}

TEST_F(CheckOctFileTest, TheCdRomMarkerNeverRebuilds)
{
    // An old version, a fresh LVL and no PVL would each speak against this octree file; with the
    // marker present the answer is still 0.
    Make({{{"oct", 100}, {"LVL", 1}}, 20});
    m_dir.Write("CD.ROM", std::vector<UINT8>{});
    EXPECT_EQ(CheckOctFileCurrent(PATH), 0);
}

TEST_F(CheckOctFileTest, ANewerFileVersionEndsTheGame)
{
    Make({{{"oct", 100}, {"PVL", 100}, {"LVL", 200}, {"KGD", 200}}, 35});
    // While this object lives, a fatal error is thrown as FatalThrown instead of ending the test
    // program.
    FatalThrows fatal;
    try
    {
        CheckOctFileCurrent(PATH);
        FAIL() << "no fatal error";
    }
    catch (const FatalThrown& error)
    {
        EXPECT_STREQ(error.what(), "EXE OUT OF DATE: Program is older than File version--There "
                                   "is a new executable available.");
    }
}

TEST_F(CheckOctFileTest, TheLoadRunsWithoutOctreeOrCompilerWhenTold)
{
    fixtures::ExpectNotBuilt compiler({"Compiler.*"});
    Make({{{"oct", 100}, {"PVL", 100}, {"LVL", 200}, {"KGD", 200}}});
    SetNoOctree();
    Octree noOctree(PATH, nullptr);
    EXPECT_TRUE(noOctree.Failed());
    EXPECT_EQ(gpOctree, nullptr);
    // Switched off again so that the second failure is due to the sky name and not to the flag.
    gfNoOctree = false;
    Octree sky("Levels\\Sky.oct", nullptr);
    EXPECT_TRUE(sky.Failed());
    EXPECT_EQ(compiler.Calls("Compiler.OctBuildLevel"), 0u);
}

TEST_F(CheckOctFileTest, AStaleFileAsksTheCompilerAndFailsWithoutIt)
{
    fixtures::ExpectNotBuilt compiler({"Compiler.*"});
    // LVL is 50 seconds newer than both oct and PVL, well past the tolerance, so a rebuild is due.
    Make({{{"oct", 100}, {"PVL", 100}, {"LVL", 50}, {"KGD", 200}}});
    Octree octree(PATH, nullptr);
    EXPECT_TRUE(octree.Failed());
    EXPECT_EQ(compiler.Calls("Compiler.OctBuildLevel"), 1u);
    // KGD is present, so these three lines do not come from the missing-KGD case of the table but
    // from the attempt to build.
    EXPECT_EQ(compiler.Calls("Compiler.BuildScreenPrint"), 3u);
}
} // namespace
