// The developer reports over small databases the tests write themselves:
// each report's lines, the rewrites through a temporary file, and the
// profession-change simulation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "devtools/DevReportFile.h"
#include "devtools/DevToolsServicesImpl.h"
#include "devtools/DeveloperReports.h"
#include "devtools/MonsterSizeReport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharGeneration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "render/Quality.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"

namespace
{
// Each 16-bit unit is cut down to one char, so the result matches only for plain ASCII text. A
// null pointer gives an empty string.
std::string ReportNarrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

// std::getline drops the '\n' and yields nothing after the last one, so a file that ends in a line
// end gives no extra empty line, and an empty file gives an empty list. Line counts in the tests
// rest on that.
std::vector<std::string> Lines(const std::vector<UINT8>& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The length comes from the source name alone, and the + 1 carries its terminator across. The
// caller must pick a name that fits the record's field with that terminator.
void SetName(char16_t* wzName, const std::u16string& name)
{
    std::memcpy(wzName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
}

// A minimal living species: fields not set here stay zero, so there are no attacks, spells, drops
// or location chances. The level goes into the middle of the three encounter levels, which the
// listing prints as the average.
MonsterDBRecord Species(const std::u16string& name, UINT8 ubLevel, UINT32 uiXP)
{
    MonsterDBRecord r{};
    SetName(r.zName, name);
    r.ubEncounterLevel[1] = ubLevel;
    r.uiComputedXP = uiXP;
    r.sPreviousDBIndex = -1;
    // Armour 10 at each location and as the natural value is the neutral state: the armour
    // report's first figure for such a species is +0.
    for (INT8& ac : r.bLocationAC)
        ac = 10;
    r.bNaturalAC = 10;
    return r;
}

// Both merge sources start out set, so the item patch leaves a record from here alone. A test that
// wants a missing ingredient must zero one of them itself.
ItemDBRecord Item(const std::u16string& name, INT16 sEarlier)
{
    ItemDBRecord r{};
    SetName(r.zName, name);
    r.sEarlierNumber = sEarlier;
    r.iMergeSourceA = 5;
    r.iMergeSourceB = 6;
    return r;
}

// uiWidth must be at least the length of the text. The subtraction is unsigned, so a longer text
// would ask for an enormous run of blanks.
std::string Padded(const std::string& text, size_t uiWidth)
{
    return text + std::string(uiWidth - text.size(), ' ');
}

// The fixture points the game's global state at its own members: the party arrays, the text font
// and the developer services. SetUp saves what it replaces where the test must give it back, and
// TearDown restores it before these members are destroyed.
class Reports : public mstest::MainScreenTest
{
  protected:
    void SetUp() override
    {
        // The base goes first, because the directory the images are written to and the font
        // installed below are members it supplies.
        MainScreenTest::SetUp();
        SetDevToolsServices(&m_tools);
        WritePopupImages();
        // The old pointers must be saved before the two assignments below overwrite them. The
        // replacement arrays start zeroed, so each test begins with an empty party.
        m_pSavedChars = gStatus.Char;
        m_pSavedXChars = gStatus.XChar;
        gStatus.Char = m_chars;
        gStatus.XChar = m_xchars;
        m_iSavedFont = giGameFonts[FONT_KAR_TEXT];
        giGameFonts[FONT_KAR_TEXT] = m_iFont;
    }
    // What the pop-up message box of a finished report is made of.
    void WritePopupImages()
    {
        // A finished report opens a message box, so the mouse regions and its image files have to
        // be ready before the first report runs.
        InitMouseRegions();
        // Nine frames in all: eight of 4 by 4 pixels and a last one of a single pixel.
        std::vector<DvciFrameSource> generic(8, fixtures::SolidFrame(4, 4, 20));
        generic.push_back(fixtures::SolidFrame(1, 1, 21));
        for (const char* zName : {"Data/Message Box/GENBUTN.DVG", "Data/Message Box/GENBUTN2.DVG"})
            fixtures::WriteImageFile(m_dir, zName,
                                     WriteDvciFrames(fixtures::TestPalette(), generic));
        fixtures::WriteImageFile(
            m_dir, "Data/Dialogs/DialogBackground.DVG",
            WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(8, 8, 22)}));
        std::vector<DvciFrameSource> states(5, fixtures::SolidFrame(40, 20, 23));
        for (const char* zName : {"Data/Message Box/Ok.dvg", "Data/Message Box/Cancel.dvg"})
            fixtures::WriteImageFile(m_dir, zName,
                                     WriteDvciFrames(fixtures::TestPalette(), states));
    }
    void TearDown() override
    {
        // A test may end with its report's message box still open. The boxes are closed while the
        // base fixture is still up, and the loop goes on until none is active.
        PopupMessageBoxAbort();
        while (PopupMessageBoxActive())
            PopupMessageBoxClose();
        // The item database and the species count are globals that outlive the test, so they are
        // reset here to keep one test's records from reaching the next.
        FreeItemDatabase();
        gXStatus.uiMonstersInDatabase = 0;
        SetDevToolsServices(nullptr);
        gStatus.Char = m_pSavedChars;
        gStatus.XChar = m_pSavedXChars;
        giGameFonts[FONT_KAR_TEXT] = m_iSavedFont;
        MainScreenTest::TearDown();
    }

    // The file is a 4-byte record count followed by the raw records. Nothing is loaded here, since
    // the monster reports read the file themselves; that is why the tests can make the load fail
    // by not calling this.
    void WriteMonsters(const std::vector<MonsterDBRecord>& records)
    {
        std::vector<UINT8> bytes(4 + records.size() * sizeof(MonsterDBRecord));
        const UINT32 uiCount = UINT32(records.size());
        std::memcpy(bytes.data(), &uiCount, 4);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes. The file of an empty database is then just the count, four zero bytes.
        if (!records.empty())
            std::memcpy(bytes.data() + 4, records.data(),
                        records.size() * sizeof(MonsterDBRecord));
        m_dir.WriteFile("Data/Databases/Monsters.DBS", bytes);
    }
    // Same layout as the monster file, but the database is also loaded at once, because the item
    // reports work on the one in memory. The list must hold at least one record.
    void WriteItems(const std::vector<ItemDBRecord>& records)
    {
        std::vector<UINT8> bytes(4 + records.size() * sizeof(ItemDBRecord));
        const UINT32 uiCount = UINT32(records.size());
        std::memcpy(bytes.data(), &uiCount, 4);
        std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(ItemDBRecord));
        m_dir.WriteFile("Data/Databases/Items.DBS", bytes);
        // A fatal assertion in a helper only leaves the helper. The calling test is marked failed
        // but still runs on.
        ASSERT_TRUE(LoadItemDatabase());
    }
    std::vector<std::string> Report(const char* zName) const
    {
        return Lines(m_dir.ReadFile(zName));
    }

    DevToolsServicesImpl m_tools;
    PCRecord m_chars[8] = {};
    XCharRecord m_xchars[8] = {};
    PCRecord* m_pSavedChars = nullptr;
    XCharRecord* m_pSavedXChars = nullptr;
    INT32 m_iSavedFont = -1;
};

// Two heading lines and two species make four lines: the deleted Ghost gets none, and Rat at level
// 1 comes before Ogre at level 3 although it was written after it.
TEST_F(Reports, ToHitReportListsLivingSpeciesByLevelWithBlankSlots)
{
    MonsterDBRecord strong = Species(u"Ogre", 3, 500);
    strong.Attack[0] = {};
    strong.Attack[0].fHasAttack = 1;
    strong.Attack[0].ubBaseToHit = 60;
    // Attack 1 is left unused between two used ones, so the report has to keep its column blank
    // rather than move the 7 to the left.
    strong.Attack[2].fHasAttack = 1;
    strong.Attack[2].ubBaseToHit = 7;
    MonsterDBRecord deleted = Species(u"Ghost", 0, 1);
    deleted.fDeleted = 1;
    WriteMonsters({strong, Species(u"Rat", 1, 10), deleted});
    TestDumpMonsterTHACO();
    const std::vector<std::string> lines = Report(MONSTER_THAC0_REPORT);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "MONSTER SPECIES           LVL ATT1 ATT2 ATT3");
    EXPECT_EQ(lines[1], "---------------           --- ---- ---- ----");
    // Each attack column is five characters wide, so a species without attacks ends in fifteen
    // blanks.
    EXPECT_EQ(lines[2], Padded("Rat", 25) + "   1" + std::string(15, ' '));
    EXPECT_EQ(lines[3], Padded("Ogre", 25) + "   3   60" + std::string(5, ' ') + "    7");
    // The message box opens only when a report has run to its end, so it serves as the sign of
    // success here and in the tests below.
    EXPECT_TRUE(PopupMessageBoxActive());
}

TEST_F(Reports, ArmourReportGivesZeroWhenNoLocationIsBelowTen)
{
    MonsterDBRecord armoured = Species(u"Golem", 2, 5);
    // Only location 1 counts, as location 0 stays at armour 10. In whole numbers 40 x 4 / 100 is
    // 160 / 100, which drops to 1.
    armoured.ubLocationChance[0] = 60;
    armoured.ubLocationChance[1] = 40;
    armoured.bLocationAC[1] = 4; // 40 % x 4 / 100 = 1 with natural 10
    WriteMonsters({Species(u"Slime", 3, 5), armoured});
    TestDumpMonsterACs();
    const std::vector<std::string> lines = Report(MONSTER_AC_REPORT);
    ASSERT_EQ(lines.size(), 4u);
    // In both rows the last figure is the first less the second: 1 - 7 for Golem and 0 - 6 for
    // Slime, each -6. Golem, at level 2, comes first although it was written second.
    EXPECT_EQ(lines[2],
              Padded("Golem", 25) + "   2      " + " +1" + "        " + " +7" + "     " + "-6");
    EXPECT_EQ(lines[3],
              Padded("Slime", 25) + "   3      " + " +0" + "        " + " +6" + "     " + "-6");
}

// The mode mask has one bit per mode, and whether a mode fits depends on the attack's extra range.
// Each species gets one fitting and one unfitting mode, so a report that listed all modes or none
// would fail on the line count.
TEST_F(Reports, BadAttackModesListEachWrongModeOnce)
{
    MonsterDBRecord close = Species(u"Wolf", 1, 5);
    close.Attack[0].fHasAttack = 1;
    close.Attack[0].usAttackModes = (1u << 4) | (1u << 1); // mode 4 close: listed; 1 close: fine
    MonsterDBRecord ranged = Species(u"Archer", 2, 5);
    ranged.Attack[1].fHasAttack = 1;
    // The extra range is what makes this a ranged attack. Wolf's attack leaves it at 0 and counts
    // as close.
    ranged.Attack[1].ubExtraRange = 3;
    ranged.Attack[1].usAttackModes = (1u << 8) | (1u << 2); // 8 ranged: fine; 2 ranged: listed
    WriteMonsters({close, ranged});
    TestDumpMonsterBadAttackModes();
    const std::vector<std::string> lines = Report(MONSTER_BAD_MODES_REPORT);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Padded("MONSTER SPECIES", 25) + "  " + std::string(13, ' ') +
                            "MONSTER TYPE  ATTACK #");
    // The type name is game text 1400 + type.
    EXPECT_EQ(lines[2], Padded("Wolf", 25) + "  " + std::string(16, ' ') + "Text 1400      1");
    // Attacks are numbered from 1 in the report, so Attack[1] is printed as 2.
    EXPECT_EQ(lines[3], Padded("Archer", 25) + "  " + std::string(16, ' ') + "Text 1400      2");
}

// The records are written in the reverse of the expected order, so the sort by graphics file has
// to move them. This report has no heading, hence two lines for two species.
TEST_F(Reports, TypeReportRunsTheOtherThreeAndSortsByGraphicsFile)
{
    MonsterDBRecord a = Species(u"Bat", 1, 5);
    std::strcpy(a.zGraphicsFile, "zBat");
    MonsterDBRecord b = Species(u"Cat", 1, 5);
    std::strcpy(b.zGraphicsFile, "Acat");
    WriteMonsters({a, b});
    TestDumpMonsterTypeAndMLS();
    const std::vector<std::string> lines = Report(MONSTER_MLS_REPORT);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              Padded("Acat", 25) + "  " + Padded("Text 1400", 25) + "  " + Padded("Cat", 25));
    EXPECT_EQ(lines[1].substr(0, 4), "zBat");
    // One call must leave all four files behind, since the type report runs the other three as
    // well.
    for (const char* zReport : {MONSTER_THAC0_REPORT, MONSTER_AC_REPORT, MONSTER_BAD_MODES_REPORT})
        EXPECT_TRUE(m_dir.Exists(zReport)) << zReport;
}

// No database is written, so the load itself fails. The capture has to exist before the call in
// order to see the message.
TEST_F(Reports, WithoutAMonsterDatabaseNoReportIsFilledAndTheLogSaysWhy)
{
    fixtures::CapturedDebugOutput output;
    TestDumpMonsterTypeAndMLS();
    // The message is logged under the name TestDumpMonsterSpellCount, so that is the name to
    // search for when this load fails.
    EXPECT_TRUE(output.Contains("TestDumpMonsterSpellCount: ERROR - LoadMonsterDatabase() failed"));
    EXPECT_TRUE(Report(MONSTER_MLS_REPORT).empty());
    EXPECT_FALSE(PopupMessageBoxActive());
}

TEST_F(Reports, ExperienceReportsRateEverySpeciesAndListTheNewOnes)
{
    MonsterDBRecord fighter = Species(u"Orc", 0, 0);
    // Three dice numbers are the fixed part, the count and the sides: {10, 2, 6} is 10 + 2d6, on
    // average 17.
    fighter.HitPoints = {10, 2, 6};
    fighter.bNaturalAC = 5;
    fighter.ubLocationChance[0] = 100;
    fighter.ubSwingsPerAttack = 1;
    fighter.ubAttacksPerRound = 1;
    fighter.Attack[0].fHasAttack = 1;
    fighter.Attack[0].ubBaseToHit = 70;
    fighter.Attack[0].Damage = {1, 1, 4};
    fighter.Attack[0].ubSpecialAttack[0] = 10;
    fighter.flCombatMoveRate = 1.0f;
    for (UINT8& v : fighter.ubAttributes)
        v = 50;
    // 2d3 with nothing added gives 2 at least, 4 on average and 6 at most. Those are the group
    // sizes by which the levels report multiplies the 373 of a single Orc.
    fighter.NumberAppearing = {0, 2, 3};
    MonsterDBRecord renamed = fighter;
    SetName(renamed.zName, u"Old Orc");
    // Species sets the previous index to -1, which stands for a new species. An index of 4 makes
    // this otherwise equal record one that was there before.
    renamed.sPreviousDBIndex = 4;
    renamed.usDBIndex = 1;
    WriteMonsters({fighter, renamed});
    // The file is read before the run so that the last check can show that the newly worked out
    // experience stayed in the reports: the stored value was 0 and must remain so.
    const std::vector<UINT8> before = m_dir.ReadFile("Data/Databases/Monsters.DBS");
    TestDumpMonsterXPAndLevel();
    const std::vector<std::string> xp = Report(MONSTER_XP_REPORT);
    ASSERT_EQ(xp.size(), 4u);
    EXPECT_EQ(xp[3],
              "000 " + Padded("Orc", 30) + " " + "      373" +
                  "     6    15    17  12   0    11/    0     4/    0   15    0    0   +0%  C ");
    const std::vector<std::string> levels = Report(MONSTER_LEVELS_REPORT);
    ASSERT_EQ(levels.size(), 4u);
    // 373 alone, then 2 to 6 of them: 746, 1492 and 2238.
    EXPECT_EQ(levels[3], "000  " + Padded("Orc", 30) + "  " + "       373" + "      1  " +
                             "      1  " + "      2  " + "      2   ");
    // Nothing is saved.
    EXPECT_EQ(m_dir.ReadFile("Data/Databases/Monsters.DBS"), before);
}

// The counts are indexed by the species' place in the database, so [0] is Imp and [1] is Elf. Imp
// shows 9, the higher of 3 and 9 and not their sum of 12. The lines are sorted by level, which
// puts Elf first.
TEST_F(Reports, MonstersMetTakeTheHighestCountOfThePartyBySpecies)
{
    WriteMonsters({Species(u"Imp", 2, 5), Species(u"Elf", 1, 5)});
    PCRecord* pFirst = PartyPC(0);
    PCRecord* pSecond = PartyPC(3);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    PartyXChar(0)->fOccupied = 1;
    PartyXChar(3)->fOccupied = 1;
    pFirst->ubMonstersMet[0] = 3;
    pSecond->ubMonstersMet[0] = 9;
    pSecond->ubMonstersMet[1] = 1;
    m_tools.TestDumpMonstersMet();
    const std::vector<std::string> lines = Report(MONSTERS_MET_REPORT);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], Padded("Elf", 25) + "   1     1");
    EXPECT_EQ(lines[3], Padded("Imp", 25) + "   2     9");
    PartyXChar(0)->fOccupied = PartyXChar(3)->fOccupied = 0;
}

// Items 0 and 2 share the number 17 and form the only group. Sword and Axe each have a number of
// their own and are left out, and a rule of 46 signs closes the group.
TEST_F(Reports, ItemsSharingAnEarlierNumberAreOneGroup)
{
    WriteItems({Item(u"Dagger", 17), Item(u"Sword", 3), Item(u"Knife", 17), Item(u"Axe", 0)});
    m_tools.TestDumpDir7DupItems();
    const std::vector<std::string> lines = Report(DUPLICATE_ITEMS_REPORT);
    ASSERT_EQ(lines.size(), 3u);
    // In the brackets stand the item's place in the database and the shared earlier number. Only
    // the start of the line is compared, up to the first letters of the subtype part.
    EXPECT_EQ(lines[0].substr(0, 21), "Dagger (#0 / #17)Subt");
    EXPECT_EQ(lines[1].substr(0, 20), "Knife (#2 / #17)Subt");
    EXPECT_EQ(lines[2], std::string(46, '='));
}

TEST_F(Reports, RetiredSpellItemsAreListed)
{
    ItemDBRecord retired = Item(u"Wand", 0);
    // Spell 149 makes this item one to list, while Rod keeps spell 0 and stays out. The line opens
    // with the caption of item type 0, text 1087.
    retired.ubSpellNumber = 149;
    WriteItems({Item(u"Rod", 0), retired});
    m_tools.TestDumpRetiredSpellItems();
    EXPECT_EQ(Report(RETIRED_SPELL_REPORT), (std::vector<std::string>{"Text 1087: Wand"}));
}

TEST_F(Reports, ItemPatchSetsMissingMergeIngredientsAndRewritesTheFile)
{
    ItemDBRecord half = Item(u"Half", 0);
    // One missing source is enough: although source A still holds 5, the patch sets both to -1.
    // The first record, with 5 and 6, must come through unchanged.
    half.iMergeSourceB = 0;
    WriteItems({Item(u"Whole", 0), half});
    m_tools.PatchItemDatabase();
    const std::vector<UINT8> bytes = m_dir.ReadFile("Data/Databases/Items.DBS");
    ASSERT_EQ(bytes.size(), 4 + 2 * sizeof(ItemDBRecord));
    ItemDBRecord written[2];
    std::memcpy(written, bytes.data() + 4, sizeof(written));
    EXPECT_EQ(INT32(written[0].iMergeSourceA), 5);
    EXPECT_EQ(INT32(written[1].iMergeSourceA), -1);
    EXPECT_EQ(INT32(written[1].iMergeSourceB), -1);
    // The rewrite goes through this temporary file, so none may be left once the new database is
    // in place.
    EXPECT_FALSE(m_dir.Exists("Data/Databases/Items.DBS.tmp"));
}

// A directory of that name keeps the temporary file from being opened for writing. The save must
// fail before the real file is touched, so its bytes stay equal, the error is logged and no
// message box reports success.
TEST_F(Reports, ARewriteThatCannotWriteLeavesTheDatabaseWhole)
{
    WriteMonsters({Species(u"Imp", 2, 5)});
    const std::vector<UINT8> before = m_dir.ReadFile("Data/Databases/Monsters.DBS");
    // The temporary file's name is taken by a directory.
    std::filesystem::create_directories(m_dir / "Data/Databases/Monsters.DBS.tmp");
    fixtures::CapturedDebugOutput output;
    m_tools.PatchMonsterDatabase();
    EXPECT_TRUE(output.Contains("PatchMonsterDatabase: ERROR - SaveMonsterDatabase() failed"));
    EXPECT_EQ(m_dir.ReadFile("Data/Databases/Monsters.DBS"), before);
    EXPECT_FALSE(PopupMessageBoxActive());
}

TEST_F(Reports, MonsterPatchesWriteTheSameRecordsBackAnEmptyDatabaseToo)
{
    // Each row pairs a patch, held as a pointer to member function, with the records it runs over.
    // The rows without records check that a count of zero is written back as well.
    struct Case
    {
        const char* zWhat;
        void (DevToolsServicesImpl::*pPatch)();
        std::vector<MonsterDBRecord> records;
    };
    const Case cases[] = {
        {"spells, two species", &DevToolsServicesImpl::PatchMonsterSpells,
         {Species(u"Imp", 2, 5), Species(u"Elf", 1, 7)}},
        {"database, two species", &DevToolsServicesImpl::PatchMonsterDatabase,
         {Species(u"Imp", 2, 5), Species(u"Elf", 1, 7)}},
        {"spells, no species", &DevToolsServicesImpl::PatchMonsterSpells, {}},
        {"database, no species", &DevToolsServicesImpl::PatchMonsterDatabase, {}},
    };
    for (const Case& c : cases)
    {
        WriteMonsters(c.records);
        const std::vector<UINT8> before = m_dir.ReadFile("Data/Databases/Monsters.DBS");
        // With assertions turned into exceptions, a failed one inside a patch is caught by the
        // EXPECT_NO_THROW below. The guard lives for one pass of the loop.
        fixtures::AssertionsThrow assertions;
        EXPECT_NO_THROW((m_tools.*c.pPatch)()) << c.zWhat;
        EXPECT_EQ(m_dir.ReadFile("Data/Databases/Monsters.DBS"), before) << c.zWhat;
        EXPECT_TRUE(PopupMessageBoxActive()) << c.zWhat;
        // The box is taken down in each pass; otherwise the one left by an earlier case would
        // satisfy the check of the next.
        PopupMessageBoxAbort();
        while (PopupMessageBoxActive())
            PopupMessageBoxClose();
    }
}

// ---- the monster size report
// The memory figure grows by 50K for each group made with the full animation
// sets off and by 150K with them on, so that each measurement shows which
// state it was taken in.
UINT64 s_ullSizeProbeBytes = 0;
// The total is never reset and carries over from test to test, so only the difference between two
// readings has a meaning: 50 x 1024 bytes more with the switch off is the 50K of the report.
UINT64 SizeProbeByQuality()
{
    s_ullSizeProbeBytes += (GetQualitySwitch(MONSTER_SIZE_QUALITY_SWITCH) ? 150 : 50) * 1024;
    return s_ullSizeProbeBytes;
}

class MonsterSizes : public Reports
{
  protected:
    void SetUp() override
    {
        Reports::SetUp();
        // The quality settings are made only when there are none yet, and m_fOwnQuality remembers
        // it, so that TearDown frees nothing that was there before.
        if (gpQuality == nullptr)
        {
            QualityInit();
            m_fOwnQuality = true;
        }
        // The groups' 3D objects are stand-ins: what the report measures
        // here is the probe's figure.
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        // The address handed out is only a handle to tell objects apart. Behind it lies a UINT64
        // and not a Monster, so it must not be read as one. A deque is used because adding at its
        // end leaves the addresses of earlier elements valid.
        m_pFakes->objects.onMonster_ReadAllCycles_wrap = [this](const char*, INT32)
        {
            m_bodies.emplace_back();
            return reinterpret_cast<Monster*>(&m_bodies.back());
        };
        m_pFakes->objects.onMonster3DGetState = [](Monster*, INT32 iQuery)
        {
            if (iQuery == MONSTER_QUERY_PENDING_CYCLE || iQuery == MONSTER_QUERY_CURRENT_CYCLE)
                return -1;
            return iQuery == MONSTER_QUERY_PLAYABLE || iQuery == MONSTER_QUERY_NUM_FRAMES ? 1 : 0;
        };
        m_pFakes->objects.onMonsterCycleInterruptable = [](Monster*, INT32) { return true; };
        ASSERT_TRUE(InitMonsterLists());
        SetMonsterSizeProbe(SizeProbeByQuality);
    }
    void TearDown() override
    {
        // The probe goes first, then the monster lists, and only then the fakes that supplied the
        // objects in those lists.
        SetMonsterSizeProbe(nullptr);
        ReleaseMonsterLists();
        m_pFakes.reset();
        if (m_fOwnQuality)
            QualityFree();
        // Each call takes one event, so the loop runs until the queue is empty and no key left by
        // a test reaches the next one.
        while (GetInputEvent(&m_event))
        {
        }
        Reports::TearDown();
    }
    // The costs 7 and 8 differ from anything the probe can give, so a saved record shows whether
    // it was measured or left alone.
    static MonsterDBRecord Costed(const std::u16string& name, const char* zGraphics)
    {
        MonsterDBRecord r = Species(name, 1, 1);
        // One byte less than the field is copied into a zeroed record, so the name stays
        // terminated even if it is cut short.
        std::strncpy(r.zGraphicsFile, zGraphics, sizeof(r.zGraphicsFile) - 1);
        r.iLoadCost = 7;
        r.iLoadCostQuality = 8;
        return r;
    }
    // The goblin and the vorrak guards have a definition file, the rat none;
    // of the two records under the guards' shared file only the one named
    // "Vorrak Guard..." counts.
    void WriteFourSpecies()
    {
        // The order matters: the report lines and the table of saved costs go by place, with
        // Goblin 0, Rat 1, Captain 2 and Archer 3.
        WriteMonsters({Costed(u"Goblin", "goblin"), Costed(u"Rat", "rat"),
                       Costed(u"Vorrak Guard Captain", "vorrak_guard"),
                       Costed(u"Vorrak Archer", "vorrak_guard")});
        m_dir.WriteFile("Data/Monsters/goblin.MLS", std::vector<UINT8>{'#', '\n'});
        m_dir.WriteFile("Data/Monsters/vorrak_guard.MLS", std::vector<UINT8>{'#', '\n'});
    }
    std::vector<MonsterDBRecord> SavedSpecies() const
    {
        const std::vector<UINT8> bytes = m_dir.ReadFile("Data/Databases/Monsters.DBS");
        // The number of records comes from the file's size after the 4-byte count, not from the
        // count itself, so the file must hold at least those four bytes.
        std::vector<MonsterDBRecord> records((bytes.size() - 4) / sizeof(MonsterDBRecord));
        std::memcpy(records.data(), bytes.data() + 4, records.size() * sizeof(MonsterDBRecord));
        return records;
    }
    // Builds a line in the report's own layout: the place in three columns, both names
    // left-aligned in 24, and the two sizes in five each. The blank after the last K is part of
    // the line.
    static std::string SizeLine(INT32 iSpecies, const char* zName, const char* zFile, INT32 iLow,
                                INT32 iHigh)
    {
        char zLine[128];
        std::snprintf(zLine, sizeof(zLine), "%3d: %-24s %-24s   %5dK   %5dK ", iSpecies, zName,
                      zFile, iLow, iHigh);
        return zLine;
    }
    bool m_fOwnQuality = false;
    InputEvent m_event{};
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
    std::deque<UINT64> m_bodies;
};

TEST_F(MonsterSizes, EachSpeciesWithADefinitionGetsALineAndBothSizesAreSaved)
{
    WriteFourSpecies();
    // The switch starts on here and off in the Escape test, so between them the two tests check
    // that either state is put back.
    QualityOn(MONSTER_SIZE_QUALITY_SWITCH);
    m_tools.UpdateMonsterSizes();

    const std::vector<std::string> lines = Report(MONSTER_SIZE_REPORT);
    const std::string header =
        "Num: Database Name            MON Filename                LoRAM    HiRAM";
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1], std::string(header.size(), '-'));
    EXPECT_EQ(lines[2], SizeLine(0, "Goblin", "goblin", 50, 150));
    EXPECT_EQ(lines[3], SizeLine(2, "Vorrak Guard Captain", "vorrak_guard", 50, 150));

    const std::vector<MonsterDBRecord> saved = SavedSpecies();
    ASSERT_EQ(saved.size(), 4u);
    // Goblin and the Captain get the measured pair. Rat has no definition file and the Archer's
    // name does not match the shared file, so both keep 7 and 8.
    const INT32 expected[4][2] = {{50, 150}, {7, 8}, {50, 150}, {7, 8}};
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ(INT32(saved[i].iLoadCost), expected[i][0]) << i;
        EXPECT_EQ(INT32(saved[i].iLoadCostQuality), expected[i][1]) << i;
    }
    EXPECT_FALSE(m_dir.Exists("Data/Databases/Monsters.DBS.tmp"));
    EXPECT_TRUE(GetQualitySwitch(MONSTER_SIZE_QUALITY_SWITCH)) << "the switch is restored";
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    // The two lines wanted are the newest. With fewer than two, the unsigned uiUsed - 2 would wrap
    // round, so the test stops here first.
    ASSERT_GE(uiUsed, 2u);
    EXPECT_EQ(ReportNarrow(MGSTextLine(iBuffer, uiUsed - 2).wString),
              "Generating Monster Size Report...");
    EXPECT_EQ(ReportNarrow(MGSTextLine(iBuffer, uiUsed - 1).wString),
              "Report complete (MonsterList.TXT).");
}

TEST_F(MonsterSizes, EscapeInTheQueueStopsTheMeasuringAndTheSwitchIsRestored)
{
    WriteFourSpecies();
    QualityOff(MONSTER_SIZE_QUALITY_SWITCH);
    const std::vector<UINT8> before = m_dir.ReadFile("Data/Databases/Monsters.DBS");
    // 27 is Escape. It is queued before the run, so the measuring ends before the first species
    // gets a line, and the database is not saved.
    QueueInputEvent(KEY_DOWN, 27, 0);
    m_tools.UpdateMonsterSizes();
    EXPECT_EQ(Report(MONSTER_SIZE_REPORT).size(), 2u) << "the header and its rule";
    EXPECT_EQ(m_dir.ReadFile("Data/Databases/Monsters.DBS"), before);
    EXPECT_FALSE(GetQualitySwitch(MONSTER_SIZE_QUALITY_SWITCH));
    EXPECT_FALSE(GetInputEvent(&m_event)) << "the key was taken";
}

// Two runs in one test: the first has no database to load, the second measures everything but
// finds the temporary file's name taken by a directory when it saves.
TEST_F(MonsterSizes, AFailedLoadOrSaveSaysSoAndNoMonstersRemain)
{
    fixtures::CapturedDebugOutput output;
    m_tools.UpdateMonsterSizes();
    EXPECT_TRUE(output.Contains("UpdateMonsterSizes: ERROR - LoadMonsterDatabase() failed"));
    EXPECT_TRUE(Report(MONSTER_SIZE_REPORT).empty());

    WriteFourSpecies();
    std::filesystem::create_directories(m_dir / "Data/Databases/Monsters.DBS.tmp");
    m_tools.UpdateMonsterSizes();
    // The report is complete even so, two heading lines and two species, because the failure comes
    // only at the save.
    EXPECT_EQ(Report(MONSTER_SIZE_REPORT).size(), 4u);
    EXPECT_TRUE(PopupMessageBoxActive())
        << "Error saving Monster Database file! Is it checked out?";
    // The list of monsters must be empty after a failed save too, so the clean-up cannot depend on
    // success.
    EXPECT_EQ(NextMonsterInfo(true), nullptr) << "the measured groups are gone again";
}

TEST(ProfessionChange, TheSimulationMeetsBothRequirementsAtTheRulesLevels)
{
    INT32 female[ATTR_COUNT];
    std::copy(gRaceBaseAttributes[0], gRaceBaseAttributes[0] + ATTR_COUNT, female);
    INT32 male[ATTR_COUNT];
    std::copy(female, female + ATTR_COUNT, male);
    // The three changes add up to zero, so both sets have the same total and differ only in how it
    // is spread. That alone moves the change from level 3 to level 1.
    male[0] -= 10;
    male[3] += 5;
    male[6] += 5;
    const ProfessionChangeResult f = SimulateProfessionChange(female, 10, 13);
    const ProfessionChangeResult m = SimulateProfessionChange(male, 10, 13);
    EXPECT_EQ(f.iLevel, 3);
    EXPECT_EQ(m.iLevel, 1);
    EXPECT_EQ(f.iFirstMet, 1);
    EXPECT_EQ(m.iFirstMet, 1);
}

TEST_F(Reports, ProfessionChangeReportHasALinePerRaceAndProfessionPair)
{
    m_tools.TestDumpProfessionChangeLevels();
    const std::vector<std::string> lines = Report(PROFESSION_LEVELS_REPORT);
    // A profession is not paired with itself, hence PROF_COUNT - 1 targets for each starting one.
    EXPECT_EQ(lines.size(), size_t(PC_RACE_COUNT * PROF_COUNT * (PROF_COUNT - 1)));
    // Race 0, profession 10 to 13: the short form (both first met at 1).
    const size_t uiLine = 10 * (PROF_COUNT - 1) + 12;
    // Ten full blocks of targets come before profession 10. Inside its own block 10 is left out,
    // so target 13 sits at place 12.
    ASSERT_LT(uiLine, lines.size());
    // Professions are captioned from text 676 on, so 10 and 13 are texts 686 and 689. The levels
    // are the ones the simulation test above finds for the same pair: 1 for the male, 3 for the
    // female.
    EXPECT_EQ(lines[uiLine], "  Text 644 :   Text 686  ->   Text 689   M  1 / F  3");
}
// The lines after the one that starts a record, up to and including its rule.
std::vector<std::string> RecordLines(const std::vector<std::string>& lines,
                                     const std::string& first)
{
    // The result begins with the matched line itself, and the match must be exact. A record that
    // is not there gives an empty list, which a comparison then shows as a difference.
    const auto at = std::find(lines.begin(), lines.end(), first);
    if (at == lines.end())
        return {};
    // The search for the rule starts at the record's first line, so it finds this record's own
    // closing rule and not that of an earlier one.
    const auto end = std::find(at, lines.end(), std::string(85, '='));
    return std::vector<std::string>(at, end == lines.end() ? end : end + 1);
}

// Fills nearly all the fields the listing prints with values that can be told apart. The expected
// lines in the next test follow from these numbers, so the two have to be changed together.
MonsterDBRecord ListedOrc()
{
    MonsterDBRecord r = Species(u"Orc", 2, 1500);
    SetName(r.zNamePlural, u"Orcs");
    SetName(r.zGenericName, u"Brute");
    SetName(r.zGenericNamePlural, u"Brutes");
    r.ubFlags = 0x1 | 0x8 | 0x10; // bit 3 is never listed
    r.ubNPCIndex = 7;
    r.iAlliedFaction = 2;
    r.ubType = 3;
    r.ubSex = 1;
    r.ubLevel = 2;
    // With the 2 that Species put in the middle, the listing reads Min/Avg/Max 1/2/3.
    r.ubEncounterLevel[0] = 1;
    r.ubEncounterLevel[2] = 3;
    r.NumberAppearing = {0, 2, 3};
    r.Chums[0] = {2, 50}; // the rat, by database index
    r.Chums[1] = {1, 0};  // no chance: not listed
    for (UINT8& v : r.ubAttributes)
        v = 50;
    r.ubBehaviour = 2;
    r.ubMorale = 1;
    r.HitPoints = {10, 0, 0};
    r.Stamina = {0, 1, 6};
    r.flCombatMoveRate = 1.5f;
    // The places stand for actions: 0 is attacking and 4 is fleeing. Actions with no chance are
    // not listed.
    r.ubActionChance[0] = 80;
    r.ubActionChance[4] = 20;
    r.ubInitiative = 4;
    r.ubAttacksPerRound = 1;
    r.ubSwingsPerAttack = 2;
    // The second slot is used and the first left empty, so the listing must say ATTACK #2 and
    // print nothing for the first.
    MonsterAttack& a = r.Attack[1];
    a.fHasAttack = 1;
    a.ubWeaponName = 3;
    a.ubType = 1;
    a.ubBaseToHit = 60;
    a.Damage = {1, 1, 4};
    // Bits 0 and 2 are set. Mode captions lie two apart from text 1311 on, which gives texts 1311
    // and 1315.
    a.usAttackModes = 0x5;
    a.ubSpecialAttack[2] = 30;
    a.ubSpecialStrength = 4;
    a.ubExtraRange = 2;
    a.bMissile = -1;
    a.bHitSound = 2;
    r.iBodyMaterial = 3;
    for (UINT32 i = 0; i < 5; ++i)
    {
        r.ubLocationChance[i] = 20;
        r.bLocationAC[i] = 5;
    }
    r.bDamageModifier[1] = -2;
    r.ubResistance[1] = 10;
    r.bHPRegen = 1;
    std::strcpy(r.zGraphicsFile, "orc");
    r.usDBIndex = 0;
    r.fImmuneToInstantDeath = 1;
    r.iHostileRange = 12;
    r.fStartsUnborn = 1;
    r.Gold = {5, 0, 0};
    // The first number chooses between a table (1) and a single item (0), the second marks the
    // entry as in use, then come the table or item number, the chance and the quantity dice. So
    // this one is a 25% chance of 1 from table 3.
    r.Drop[1] = {1, 1, 3, 25, {1, 0, 0}};
    // Item 0 is the Club that the test loads, and 1 + 1d3 gives the 2-4 of the listing.
    r.Drop[2] = {0, 1, 0, 10, {1, 1, 3}};
    r.Drop[3] = {0, 0, 0, 50, {1, 0, 0}}; // not in use
    return r;
}

TEST_F(Reports, MonsterListingGivesEveryFieldOfALivingSpeciesByExperience)
{
    MonsterDBRecord ghost = Species(u"Ghost", 0, 1);
    ghost.fDeleted = 1;
    // The item database must be loaded first, because a drop entry names its item.
    WriteItems({Item(u"Club", 0)});
    // Orc's first chum is index 2, so Rat has to stand third. Ghost, with the lowest experience of
    // 1, would head the list if it were not deleted.
    WriteMonsters({ListedOrc(), ghost, Species(u"Rat", 1, 10)});
    m_tools.PrintNewMonsterDatabase();
    const std::vector<std::string> lines = Report(MONSTER_DB_REPORT);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Rat ()") << "the smaller experience value first";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(85, '=')), 2)
        << "the deleted species is left out";
    // Dice are printed with their range and average. For the damage {1, 1, 4} the lowest is 1 + 1
    // = 2, the highest 1 + 4 = 5 and the average 1 + 2.5 = 3.5.
    const std::vector<std::string> expected = {
        "Orc (Orcs)", "Generic Name: Brute (Brutes)", "NPC, Index #: 7", "Allied With: 2",
        "Type: Text 1403, Sex: Text 728", "Level: Single 2, Encounter Min/Avg/Max 1/2/3",
        "XP Value: 1,500", "Number Appearing: 2d3 + 0 (2 - 6, Avg. 4.0)", "Chums: #002 - Rat 50%",
        "Flags: Is NPC, Auto-Identified",
        "Attributes: Text 628 50, Text 629 50, Text 632 50, Text 633 50, Text 634 50",
        "Behaviour: 2, Morale: 1", "Hit Points: 10", "Stamina: 1d6 + 0 (1 - 6, Avg. 3.5)",
        "Combat Strategy: Close", "Combat Movement Rate:  1.5", "Actions: Attack 80%, Flee 20%",
        "Initiative: 4, # Attacks/Round: 1, # Swings/Attack: 2",
        "ATTACK #2: Text 1467, Type: Text 1563, Base To Hit: 60%",
        "\t   Damage: 1d4 + 1 (2 - 5, Avg. 3.5)", "\t   Attack Modes:  Text 1311, Text 1315",
        "\t   Special Attacks:  Text 1332 30% (Strength 4)", "\t   Extra Attack Range: Text 1309",
        "\t   Hit Sound Index 2",
        // An empty list has no line end of its own.
        "Monster Strikes: Body Type: 0, Body Material Index 3", "Natural AC: 10",
        "Local ACs: Text 1372 5 (20%), Text 1373 5 (20%), Text 1374 5 (20%), Text 1375 5 (20%)",
        "           Text 1376 5 (20%)", "DR Mod. vs. Attack Mode: Text 1313 -2",
        "Resistances: Text 779 0%, Text 780 10%, Text 781 0%, Text 782 0%, Text 783 0%, "
        "Text 784 0%",
        "HP Regeneration/Drain: +1 /Round", "Graphics File: orc",
        "DB Index #: 0, Previous DB Index #: -1", "+ Immune to Instant Death",
        "+ Turns Hostile if Approached Within 12M", "+ Monster Starts Unborn", "Gold Dropped: 5",
        "Drop Entry 2: 25% chance of 1 Table 3", "Drop Entry 3: 10% chance of 2-4 Club",
        std::string(85, '=')};
    EXPECT_EQ(RecordLines(lines, "Orc (Orcs)"), expected);
    EXPECT_TRUE(PopupMessageBoxActive());
}

TEST_F(Reports, MonsterListingNamesEachSpellOnceWithItsSlotsWeights)
{
    MonsterDBRecord mage = Species(u"Mage", 1, 5);
    mage.ubActionChance[2] = 50; // casts spells
    mage.iSpellPower = 3;
    // Each filled slot weighs 10%. Spell 7 fills slots 0 and 9 and so gets one entry of 20%, while
    // spell 9 in slot 4 gets 10%.
    mage.ubSpells[0] = 7;
    mage.ubSpells[4] = 9;
    mage.ubSpells[9] = 7;
    mage.fNotAttackable = 1; // no gold, no drops
    WriteMonsters({mage});
    m_tools.PrintNewMonsterDatabase();
    const std::vector<std::string> lines = Report(MONSTER_DB_REPORT);
    // The empty strike list runs on into the spell power.
    const auto power = std::find(lines.begin(), lines.end(), "Monster Strikes: Spell Power: 3");
    ASSERT_NE(power, lines.end());
    // Without a spell table the spells go by number: 7 in slots 0 and 9.
    ASSERT_LT(power + 2, lines.end());
    EXPECT_EQ(*(power + 1), "Spells: 7 20%");
    EXPECT_EQ(*(power + 2), "\t9 10%");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "+ Not Attackable"), 1);
    // rfind with position 0 can match only at the start of the line, so this asks whether any line
    // begins with those words.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line)
                             { return line.rfind("Gold Dropped", 0) == 0; }));
}

TEST_F(Reports, MonsterListingWithoutADatabaseSaysWhyInTheLog)
{
    fixtures::CapturedDebugOutput output;
    m_tools.PrintNewMonsterDatabase();
    EXPECT_TRUE(output.Contains("PrintNewMonsterDatabase: ERROR - LoadMonsterDatabase() failed"));
    EXPECT_TRUE(Report(MONSTER_DB_REPORT).empty());
    EXPECT_FALSE(PopupMessageBoxActive());
}

// An item without any restriction, so that a test sets only what it wants to see listed. The index
// fields need -1 for none because 0 is a valid index: the sword's attribute requirement {0, 40}
// prints as text 628.
ItemDBRecord ListedItem(const std::u16string& name, UINT8 ubType, INT32 iValue)
{
    ItemDBRecord r = Item(name, 0);
    r.ubType = ubType;
    r.iValue = iValue;
    r.iMergeSourceA = r.iMergeSourceB = -1;
    r.bSkill = -1;
    r.bDoubleDamageAgainst = -1;
    r.bMissileType = -1;
    // Full masks and gender 3 mean that anyone may use the item, and the listing then has no line
    // for them. Taking bits out brings up an ONLY, ALL EXCEPT or NONE line.
    r.usProfessionMask = 0x7FFF;
    r.uiRaceMask = 0xFFFF;
    r.ubGender = 3;
    for (ItemRequirement& need : r.AttributeRequirement)
        need.bIndex = -1;
    for (ItemRequirement& need : r.SkillRequirement)
        need.bIndex = -1;
    r.SkillBonus.bIndex = r.AttributeBonus.bIndex = -1;
    r.bMergeSkill = -1;
    return r;
}

TEST_F(Reports, ItemListingSortsByTypeAndValueUnderAHeadingPerType)
{
    ItemDBRecord sword = ListedItem(u"Sword", 0, 5);
    sword.sEarlierNumber = 12;
    // Flag captions start at text 1255, so bits 0 and 2 print as texts 1255 and 1257.
    sword.ubFlags = 0x5;
    sword.bSkill = 3;
    sword.Damage = {0, 1, 8};
    sword.usAttackModes = 0x2;
    sword.usProfessionMask = 0x5;
    sword.AttributeRequirement[0] = {0, 40};
    // Weights are kept in tenths, so 25 is printed as 2.5.
    sword.usWeight = 25;
    sword.ubGender = 2;
    sword.uiRaceMask = 0xFFFF & ~0x2u;
    std::strcpy(sword.zModelName, "sword");
    // With a value of 1 this would be the first item of type 0, so its absence shows that deleted
    // records are dropped.
    ItemDBRecord gone = ListedItem(u"Gone", 0, 1);
    gone.fDeleted = 1;
    WriteItems({ListedItem(u"Dagger", 0, 10), ListedItem(u"Ring", 7, 5), sword, gone});
    m_tools.PrintNewItemDatabase(true, true);
    const std::vector<std::string> lines = Report(ITEM_DB_REPORT);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Text 1087");
    EXPECT_EQ(lines[1], "=========");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Sword (#2 / Dir7 #12)") << "the cheaper of type 0 first";
    // The subtype's caption is asked from the game's own lookup rather than written out as a
    // number.
    const std::string subtype =
        "Type: Text 1087, Subtype 0: Text " + std::to_string(ItemSubtypeCaptionText(0));
    const std::vector<std::string> expected = {
        "Sword (#2 / Dir7 #12)",
        subtype,
        "Flags:  Text 1255,  Text 1257",
        "Skill: Text 741",
        "Damage: 1d8 + 0 (1 - 8, Avg. 4.5)",
        "Attack Modes:  Text 1313",
        "Special Attacks:  Resistances:  Professions - ONLY:  Text 676, Text 678",
        "Races - ALL EXCEPT:  Text 645",
        "Sex  - ONLY Female",
        "Requires: Text 628 40",
        "Complexity: 0",
        "Value: 5,  Weight: 2.5",
        "Custom 3D Graphic Filename: sword",
        std::string(85, '=')};
    EXPECT_EQ(RecordLines(lines, "Sword (#2 / Dir7 #12)"), expected);
    const auto dagger = std::find(lines.begin(), lines.end(), "Dagger (#0 / Dir7 #0)");
    const auto ring = std::find(lines.begin(), lines.end(), "Ring (#1 / Dir7 #0)");
    ASSERT_NE(ring, lines.end());
    // A missing dagger line would leave its iterator at the end, behind the ring, and fail here as
    // well.
    EXPECT_LT(dagger, ring);
    // A heading, its underline and an empty line stand before the first item of a type, so the
    // heading is three lines up. Item type captions start at text 1087, and the ring's type 7
    // makes 1094.
    EXPECT_EQ(*(ring - 3), "Text 1094") << "a new type's heading";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Gone (#3 / Dir7 #0)"), 0);
    // The game's own database keeps its order.
    EXPECT_EQ(DevBoundedName(gpItemDB[0].zName, ITEM_NAME_LENGTH), u"Dagger");
    EXPECT_TRUE(PopupMessageBoxActive());
}

TEST_F(Reports, ItemListingUnsortedAndUngroupedKeepsDatabaseOrderWithoutHeadings)
{
    ItemDBRecord wand = ListedItem(u"Wand", 13, 1);
    wand.ubSpellNumber = 4;
    wand.ubPower = 2;
    // A mask of 0 lets no profession use the item, which the listing prints as NONE! instead of an
    // empty list.
    wand.usProfessionMask = 0;
    ItemDBRecord known = wand;
    SetName(known.zName, u"Orb");
    known.ubFlags = 0x1; // always identified: needs no complexity
    WriteItems({ListedItem(u"Helm", 5, 9), wand, known});
    m_tools.PrintNewItemDatabase(false, false);
    const std::vector<std::string> lines = Report(ITEM_DB_REPORT);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Helm (#0 / Dir7 #0)");
    // Text 1100 is the caption of type 13, 1087 + 13. As a line of its own it could only be a
    // heading.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Text 1100"), 0) << "no type headings";
    const std::vector<std::string> wandLines = RecordLines(lines, "Wand (#1 / Dir7 #0)");
    // The wand's flags, attack modes and special attacks are empty, and an empty list writes no
    // line end, so the three labels and the spell share one line.
    EXPECT_NE(std::find(wandLines.begin(), wandLines.end(),
                        "Flags:  Attack Modes:  Special Attacks:  Spell: 4 (Power 2)"),
              wandLines.end());
    // The wand has no complexity and is not always identified, so the value counts as missing. The
    // orb differs only in its name and that flag, and for it a plain 0 is in order.
    EXPECT_NE(std::find(wandLines.begin(), wandLines.end(), "Requires: Complexity: MISSING!!!"),
              wandLines.end());
    const std::vector<std::string> orbLines = RecordLines(lines, "Orb (#2 / Dir7 #0)");
    EXPECT_NE(std::find(orbLines.begin(), orbLines.end(), "Requires: Complexity: 0"),
              orbLines.end());
    EXPECT_NE(std::find(orbLines.begin(), orbLines.end(), "Resistances:  Professions - NONE!"),
              orbLines.end());
}
} // namespace
