// The level table: the files a level index names and whether they are
// there, the key and region lookups, and the rotation the entry triggers use.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "platform/FileManager.h"

namespace
{
// Points the game directory at a temporary directory, so a level counts as present only if the
// test wrote its files there. The directory setting is cleared in TearDown, while m_dir still
// exists.
class LevelTable : public ::testing::Test
{
  protected:
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override { SetGameDirectory(""); }
    // One byte is enough, since the lookups tested here depend on a file being present and not on
    // its content.
    void Write(const std::string& path) const { m_dir.WriteFile(path, std::string("x")); }

    fixtures::TempDir m_dir;
    fixtures::CapturedDebugOutput m_debug;
};

// One row of the file lookup: the files put on disk and the names expected back. Files are written
// with forward slashes, while the expected paths use backslashes. The two paths are compared only
// when fExists is true.
struct FilesCase
{
    const char* zWhat;
    INT32 iLevel;
    std::vector<std::string> files;
    bool fExists;
    const char* zPath;
    const char* zSkyPath; // "" when the level has no sky file
};

TEST_F(LevelTable, LevelFilesExistNamesTheFilesAndTheSkyOfEachKindOfLevel)
{
    // The .oct and .pvl together replace a missing .LVL, yet the reported path still ends in .LVL.
    // Level 1 falls back to the default sky and fails when that is missing too. A row without a
    // sky reports just its directory as the sky path, and level 55 succeeds with no sky on disk
    // while its path still names sky9.LVL.
    const FilesCase cases[] = {
        {"level and its sky", 0, {"Levels/Belmora/Belmora2.LVL", "Levels/Belmora/VorrakSky.LVL"},
         true, "Levels\\Belmora\\Belmora2.LVL", "Levels\\Belmora\\VorrakSky.LVL"},
        {"only the processed files",
         0,
         {"Levels/Belmora/Belmora2.oct", "Levels/Belmora/Belmora2.pvl",
          "Levels/Belmora/VorrakSky.LVL"},
         true, "Levels\\Belmora\\Belmora2.LVL", "Levels\\Belmora\\VorrakSky.LVL"},
        {"the .oct without the .pvl", 0, {"Levels/Belmora/Belmora2.oct"}, false, "", ""},
        {"no files", 1, {}, false, "", ""},
        {"sky missing: the default sky",
         1,
         {"Levels/Ascension/Ascension.LVL", "Levels/Test/DefaultSky.LVL"},
         true, "Levels\\Ascension\\Ascension.LVL", "Levels\\Test\\DefaultSky.LVL"},
        {"sky and default sky missing", 1, {"Levels/Ascension/Ascension.LVL"}, false, "", ""},
        {"a row without sky", 2, {"Levels/Sundrel/Sundrel1.LVL"}, true,
         "Levels\\Sundrel\\Sundrel1.LVL", "Levels\\Sundrel\\"},
        {"test level 1 with its sky", 47, {"Levels/Test/level1.LVL", "Levels/Test/sky1.LVL"}, true,
         "Levels\\Test\\level1.LVL", "Levels\\Test\\sky1.LVL"},
        {"test level 9 without sky", 55, {"Levels/Test/level9.LVL"}, true,
         "Levels\\Test\\level9.LVL", "Levels\\Test\\sky9.LVL"},
        {"the default test level", 56,
         {"Levels/Test/DefaultLevel.LVL", "Levels/Test/DefaultSky.LVL"}, true,
         "Levels\\Test\\DefaultLevel.LVL", "Levels\\Test\\DefaultSky.LVL"},
    };
    for (const FilesCase& c : cases)
    {
        // A new directory for each case, replacing the one from SetUp, so that files of an earlier
        // case cannot satisfy a later one.
        fixtures::TempDir dir;
        SetGameDirectory(dir.Path().c_str());
        for (const std::string& file : c.files)
            dir.WriteFile(file, std::string("x"));
        LevelName name;
        EXPECT_EQ(LevelFilesExist(c.iLevel, &name), c.fExists) << c.zWhat;
        // After a failed lookup the contents of name are not checked.
        if (!c.fExists)
            continue;
        EXPECT_STREQ(name.zPath, c.zPath) << c.zWhat;
        EXPECT_STREQ(name.zSkyPath, c.zSkyPath) << c.zWhat;
        std::string bitmaps = std::string(name.zDirectory) + "\\Bitmaps";
        EXPECT_EQ(name.zBitmapDirectory, bitmaps) << c.zWhat;
    }
}

TEST_F(LevelTable, ATestLevelWithoutSkyHasAnEmptySkyName)
{
    Write("Levels/Test/level9.LVL");
    LevelName name;
    ASSERT_TRUE(LevelFilesExist(55, &name));
    // The empty zSkyFile is what tells that there is no sky; for this same level zSkyPath still
    // holds a full file path.
    EXPECT_STREQ(name.zSkyFile, "");
}

TEST_F(LevelTable, AnIndexOutsideTheTableIsRefusedWithADebugLine)
{
    // The default test level is on disk, so a bad index that wrongly fell back to it would be
    // noticed.
    Write("Levels/Test/DefaultLevel.LVL");
    LevelName name;
    for (INT32 iLevel : {-1, TEST_LEVEL_COUNT, 1000})
    {
        // Cleared on each pass so that every index has to produce its own error line. The line is
        // checked before LoadLevel runs, so it can only come from the direct call.
        m_debug.Clear();
        EXPECT_FALSE(LevelFilesExist(iLevel, &name)) << iLevel;
        EXPECT_TRUE(m_debug.Contains("LevelFilesExist: ERROR")) << iLevel;
        EXPECT_FALSE(LoadLevel(iLevel, 1, false)) << iLevel;
    }
}

TEST_F(LevelTable, KeysTranslateBothWaysIgnoringCase)
{
    // Both files are needed because looking up a key also checks that the level is on disk;
    // without them "arn" would give -1.
    Write("Levels/Belmora/Belmora2.LVL");
    Write("Levels/Belmora/VorrakSky.LVL");
    EXPECT_EQ(TranslateStringToLevel("arn"), 0);
    EXPECT_EQ(TranslateStringToLevel("ARN"), 0);
    EXPECT_EQ(TranslateStringToLevel("XYZ"), -1);
    EXPECT_TRUE(m_debug.Contains("TranslateStringToLevel: ERROR - Invalid key string XYZ"));
    // Emptied so the next check can show that a null key is refused silently, unlike an unknown
    // one.
    m_debug.Clear();
    EXPECT_EQ(TranslateStringToLevel(nullptr), -1);
    EXPECT_TRUE(m_debug.Lines().empty());
    // A known key whose level is not on disk.
    EXPECT_EQ(TranslateStringToLevel("asc"), -1);
    EXPECT_TRUE(
        m_debug.Contains("TranslateStringToLevel: ERROR - LevelFilesExist failed for level 1"));

    // Room for a three-letter key and its terminator.
    char zKey[4] = {};
    // This direction does not look at the disk: no files were written for level 37. Test level 47
    // is refused because it has no key.
    ASSERT_TRUE(TranslateLevelToString(37, zKey));
    EXPECT_STREQ(zKey, "RTK");
    EXPECT_FALSE(TranslateLevelToString(47, zKey));
    EXPECT_TRUE(m_debug.Contains("TranslateLevelToString: ERROR - Invalid level index 47"));
    // Index 3 is a valid level, so the refusal is due to the null buffer alone.
    EXPECT_FALSE(TranslateLevelToString(3, nullptr));
    EXPECT_TRUE(m_debug.Contains("TranslateLevelToString: ERROR - must send a string"));
}

TEST_F(LevelTable, DirectoriesRegionsAndDiscsComeFromTheRow)
{
    // No files are written in this test, so these answers do not depend on what is on disk.
    EXPECT_STREQ(GetLevelDirectory(29), "ConnectiveTissue2");
    EXPECT_EQ(GetLevelDirectory(-1), nullptr);
    EXPECT_TRUE(m_debug.Contains("GetLevelDirectory: ERROR - Invalid level index -1"));
    EXPECT_EQ(GetLevelRegion(10), 15);
    EXPECT_EQ(GetLevelRegion(29), 17);
    // A test level gives region 0 and, below, NO_DISC, without being treated as an invalid index.
    EXPECT_EQ(GetLevelRegion(47), 0);
    EXPECT_EQ(GetLevelDisc(0), 3);
    EXPECT_EQ(GetLevelDisc(40), NO_DISC);
    EXPECT_EQ(GetLevelDisc(50), NO_DISC);
}

TEST_F(LevelTable, EveryLevelIsOnTheDiscThatIsPresent)
{
    char zRoot[8] = "none";
    EXPECT_FALSE(FindDiscDrive(zRoot, 3));
    // A failed search leaves the caller's buffer as it was.
    EXPECT_STREQ(zRoot, "none");
    EXPECT_EQ(FoundDiscNumber(), -1);
    // Level 0 names disc 3, which was not found above, and still does not count as missing.
    for (INT32 iLevel : {0, 16, 40, 56})
        EXPECT_FALSE(IsLevelDiscMissing(iLevel)) << iLevel;
}

TEST_F(LevelTable, TheLevelListHoldsTheLevelsOnDiskInTableOrder)
{
    // Written in the order 40, 3, 49, so the sorted result has to come from walking the table and
    // not from the order of creation.
    Write("Levels/Spare14/Spare14.LVL");
    Write("Levels/Spare14/DefaultSky.LVL");
    Write("Levels/Sundrel/Sundrel2.LVL");
    Write("Levels/Test/level3.LVL");
    // One slot for each index of the table, so the list cannot be cut short here.
    INT32 levels[TEST_LEVEL_COUNT] = {};
    const UINT32 uiCount = LevelSelectEntries(levels, TEST_LEVEL_COUNT);
    EXPECT_EQ(std::vector<INT32>(levels, levels + uiCount), (std::vector<INT32>{3, 40, 49}));
}

// The chooser hands the interface its title, place and one line per level
// with the level's index; the current level's line is selected.
TEST_F(LevelTable, TheLevelChooserListsEachLevelWithItsIndexAndSelectsTheCurrentOne)
{
    Write("Levels/Spare14/Spare14.LVL");
    Write("Levels/Spare14/DefaultSky.LVL");
    Write("Levels/Test/level3.LVL");
    fixtures::ServiceFakes fakes;
    // The test only compares this pointer and never reads through it, so the address of the fakes
    // serves as the dialog.
    auto* pDialog = reinterpret_cast<CDialog*>(&fakes);
    std::u16string title;
    std::vector<std::pair<std::u16string, INT32>> lines;
    // Starts at a value that is no line index, so the last check fails if no selection is made.
    INT32 iSelected = -2;
    fakes.interface.ondvListBoxCreate = [&](const char16_t* wzTitle, INT32 x, INT32 y, INT32 w,
                                            INT32 h, const char* zBackground)
    {
        title = wzTitle;
        EXPECT_EQ((std::vector<INT32>{x, y, w, h}), (std::vector<INT32>{150, 75, 320, 280}));
        EXPECT_STREQ(zBackground, "Data\\Dialogs\\DialogBackground.dvg");
        return pDialog;
    };
    fakes.interface.ondvListBoxAddItem = [&](CDialog* p, const char16_t* wzText, INT32 iValue)
    {
        EXPECT_EQ(p, pDialog);
        lines.emplace_back(wzText, iValue);
        // Returns the index of the line just added: 0 for the first, 1 for the second.
        return static_cast<INT32>(lines.size()) - 1;
    };
    fakes.interface.ondvListBoxSetSelection = [&](CDialog*, INT32 iLine) { iSelected = iLine; };
    const INT32 iOldLevel = gStatus.iCurrentLevel;
    // Level 49 is level3.LVL, the second of the two levels on disk.
    gStatus.iCurrentLevel = 49;
    EXPECT_EQ(CreateLevelSelectDialog(), pDialog);
    // Put back before the ASSERT below, which would leave the test early and let the changed
    // global reach other tests.
    gStatus.iCurrentLevel = iOldLevel;
    EXPECT_EQ(title, u"Select Level:");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, 40);
    EXPECT_EQ(lines[1], (std::pair<std::u16string, INT32>{u"level3.LVL", 49}));
    // The selection is given as a line index, 1, and not as the level index 49.
    EXPECT_EQ(iSelected, 1);
}

// The eye is 1000 above the floor. That height is used while it lies within 2500 of the trigger,
// the limit included; beyond that, or with no floor, the camera takes the trigger's height. With
// the floor at -600 the eye is at 400, which is 2600 from a trigger at 3000, so the result is
// 3000.
TEST(LevelEntry, TheCameraStandsAnEyeAboveTheFloorUnlessTheFloorIsFarFromTheTrigger)
{
    struct Case
    {
        float flTrigger;
        // In the last row the eye would be only 2000 from the trigger, so it is this flag, not the
        // distance, that selects the trigger's height.
        bool fFloor;
        float flFloor;
        float flExpected;
    } const cases[] = {
        {500.0f, true, 0.0f, 1000.0f},
        {-2000.0f, true, 0.0f, -2000.0f},   // eye 3000 above the trigger
        {3500.0f, true, 0.0f, 1000.0f},     // exactly 2500: the floor holds
        {3000.0f, true, -600.0f, 3000.0f},  // 2600 apart
        {3000.0f, false, 0.0f, 3000.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EntryCameraHeight(c.flTrigger, c.fFloor, c.flFloor), c.flExpected)
            << c.flTrigger << " " << c.flFloor;
}
} // namespace
