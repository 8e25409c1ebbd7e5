// The encounter table file: the demo generator's file read back field by
// field, version-1 records without their type byte, prefix lookup, and
// files whose counts claim more than they hold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/DemoDatabases.h"
#include "fixtures/Fixtures.h"
#include "level/MonGen.h"
#include "platform/FileManager.h"
#include "platform/Library.h"

namespace
{
// Runs each test on its own temporary game directory, where Write puts the file that
// LoadEncounterTables then reads. The loaded tables and the file database are global and outlive a
// test, so they are reset around each one.
class EncounterTablesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
    }
    void TearDown() override
    {
        // The tables are held outside the fixture, so without this the next test would start with
        // the ones loaded here.
        FreeEncounterTables();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }
    void Write(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("Data/Databases/EncounterTables.dbs", bytes);
    }

    fixtures::TempDir m_dir;
};

EncounterTable Table(const std::string& name, UINT16 usVersion, std::vector<UINT16> species)
{
    EncounterTable table;
    table.name = name;
    table.usVersion = usVersion;
    // Four different bytes, so a wrong byte order or a shifted offset shows when the value is read
    // back.
    table.uiValue = 0xA1B2C3D4;
    // A record of the version without a type has no room for the byte, so the table holds the 0
    // that a load gives back. The other versions get a nonzero value that a skipped byte could not
    // produce.
    table.ubType = usVersion == ENCOUNTER_VERSION_WITHOUT_TYPE ? 0 : 7;
    for (size_t i = 0; i < species.size(); ++i)
    {
        // The lists run in parallel, one entry per species. For {5, 600} the rarities are 10 and
        // 11, the times 0 and 1, the levels 20 and 21, and the scripts Script0.MSF and
        // Script1.MSF.
        table.species.push_back(species[i]);
        table.rarity.push_back(UINT8(10 + i));
        table.timeOfDay.push_back(UINT8(i % 3));
        table.level.push_back(UINT8(20 + i));
        table.scripts.push_back("Script" + std::to_string(i) + ".MSF");
    }
    return table;
}

TEST_F(EncounterTablesTest, TheDemoGeneratorsFileReadsBackExactly)
{
    Write(BuildEncounterTableDatabase());
    ASSERT_TRUE(LoadEncounterTables());
    ASSERT_EQ(GetEncounterTableCount(), 3);
    // The name list is separate from the tables: one name here against three tables.
    ASSERT_EQ(GetEncounterTableNames(), std::vector<std::string>{"Demo"});
    const EncounterTable* pWilds = GetEncounterTable(0);
    ASSERT_NE(pWilds, nullptr);
    EXPECT_EQ(pWilds->name, "Demo Wilds");
    EXPECT_EQ(pWilds->species, (std::vector<UINT16>{0, 1, 2}));
    EXPECT_EQ(pWilds->rarity, (std::vector<UINT8>{70, 70, 20}));
    EXPECT_EQ(pWilds->timeOfDay, (std::vector<UINT8>{2, 2, 1}));
    EXPECT_EQ(pWilds->level, (std::vector<UINT8>{1, 1, 3}));
    EXPECT_EQ(pWilds->scripts, (std::vector<std::string>{"", "", "Default.MSF"}));
    EXPECT_EQ(GetEncounterTable(1)->name, "HARASSMENT Goblins");
    // The meadow's goblins come whatever rarity class is drawn.
    const EncounterTable* pMeadow = GetEncounterTable(2);
    ASSERT_NE(pMeadow, nullptr);
    EXPECT_EQ(pMeadow->name, "Demo Meadow");
    EXPECT_EQ(pMeadow->species, (std::vector<UINT16>{0, 0, 0, 0}));
    EXPECT_EQ(pMeadow->rarity, (std::vector<UINT8>{70, 20, 7, 3}));
    EXPECT_EQ(pMeadow->scripts[0], "goblin.msf");
    EXPECT_EQ(FindEncounterTable("demo meadow"), 2);
    // With three tables the valid indexes are 0 to 2, and one step out on either side gives null.
    EXPECT_EQ(GetEncounterTable(3), nullptr);
    EXPECT_EQ(GetEncounterTable(-1), nullptr);
}

TEST_F(EncounterTablesTest, AVersionOneRecordHasNoTypeByteAndTheNextTableFollows)
{
    // The old record comes first on purpose: a reader that took a type byte from it would start
    // "New" one byte late. Species 600 does not fit in one byte, so the ids must be read at full
    // width.
    std::vector<UINT8> bytes = BuildEncounterTableFile(
        {Table("Old", ENCOUNTER_VERSION_WITHOUT_TYPE, {5, 600}), Table("New", 3, {9})}, {});
    Write(bytes);
    ASSERT_TRUE(LoadEncounterTables());
    ASSERT_EQ(GetEncounterTableCount(), 2);
    const EncounterTable* pOld = GetEncounterTable(0);
    EXPECT_EQ(pOld->species, (std::vector<UINT16>{5, 600}));
    EXPECT_EQ(pOld->ubType, 0);
    EXPECT_EQ(pOld->uiValue, 0xA1B2C3D4u);
    EXPECT_EQ(pOld->scripts[1], "Script1.MSF");
    const EncounterTable* pNew = GetEncounterTable(1);
    EXPECT_EQ(pNew->name, "New");
    EXPECT_EQ(pNew->ubType, 7);
    EXPECT_EQ(pNew->level, (std::vector<UINT8>{20}));
}

TEST_F(EncounterTablesTest, TablesAreFoundByTheStartOfTheirNameIgnoringCase)
{
    Write(BuildEncounterTableFile(
        {Table("Forest Day", 2, {1}), Table("Harassment Wolves", 2, {2}), Table("Forest", 2, {3})},
        {}));
    ASSERT_TRUE(LoadEncounterTables());
    // Both "Forest Day" and "Forest" start with this text. The first in file order wins, even over
    // the later exact match.
    EXPECT_EQ(FindEncounterTable("forest"), 0);
    EXPECT_EQ(FindEncounterTable("HARASS"), 1);
    // The whole search text must be found at the start of a table name, so a text longer than
    // "Forest" does not match it.
    EXPECT_EQ(FindEncounterTable("Forest Night"), -1);
    EXPECT_EQ(FindEncounterTable(nullptr), -1);
}

TEST_F(EncounterTablesTest, BadFilesAreRefusedAndLeaveNoTables)
{
    const std::vector<UINT8> good = BuildEncounterTableFile({Table("A", 2, {1, 2, 3})}, {"N"});
    // The offset of the table count: the name count and one name.
    const size_t uiTableCount = 4 + ENCOUNTER_NAME_SIZE;
    struct Case
    {
        const char* zWhat;
        std::vector<UINT8> bytes;
    };
    std::vector<UINT8> hugeNames = good;
    // The counts are little-endian, so byte 3 is the highest: a count of 1 becomes 0x7F000001.
    hugeNames[3] = 0x7F;
    std::vector<UINT8> hugeTables = good;
    hugeTables[uiTableCount + 3] = 0x7F;
    std::vector<UINT8> oneMoreTable = good;
    // The low byte turns one table into two, so the reader meets the end of the file where the
    // second should begin.
    oneMoreTable[uiTableCount] = 2;
    // The type byte closes a version 2 record, and this record closes the file, so dropping one
    // byte removes just that.
    const std::vector<UINT8> noType(good.begin(), good.end() - 1);
    const std::vector<UINT8> noTableCount(good.begin(), good.begin() + long(uiTableCount));
    const Case cases[] = {
        {"empty file", {}},
        {"a name count beyond the file", hugeNames},
        {"a table count beyond the file", hugeTables},
        {"a second table missing", oneMoreTable},
        {"the type byte missing", noType},
        {"no table count", noTableCount},
    };
    for (const Case& c : cases)
    {
        // A good load comes first, so the refused one has to clear tables and names that are
        // really there. Otherwise a reader that touched nothing would also show a count of 0.
        Write(good);
        ASSERT_TRUE(LoadEncounterTables());
        Write(c.bytes);
        EXPECT_FALSE(LoadEncounterTables()) << c.zWhat;
        EXPECT_EQ(GetEncounterTableCount(), 0) << c.zWhat;
        EXPECT_TRUE(GetEncounterTableNames().empty()) << c.zWhat;
    }
    std::filesystem::remove(m_dir / "Data/Databases/EncounterTables.dbs");
    EXPECT_FALSE(LoadEncounterTables());
}
} // namespace
