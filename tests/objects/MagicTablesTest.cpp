// The missile and spell tables: the prefixed record files read into their
// blocks, the refusals of short or lying files, and the accessors that
// interpret single spell fields.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "objects/MissileTable.h"
#include "objects/SpellTable.h"
#include "platform/FileManager.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "wiring/Wiring.h"

namespace
{
constexpr const char* MISSILE_PATH = "Data/Databases/MissileTables.dbs";
constexpr const char* SPELL_PATH = "Data/Databases/SpellTables.dbs";
constexpr UINT32 PREFIX_WORD = 0xDEADBEEF;

// Stores the low byte first, so 0xDEADBEEF becomes EF BE AD DE on any host. It overwrites in place
// and does not grow the vector: at + 4 must not exceed the size already there.
void PutU32(std::vector<UINT8>& bytes, size_t at, UINT32 uiValue)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<UINT8>(uiValue >> (8 * i));
}

// A table file of the records, each behind a prefix word; the header's
// count may lie.
std::vector<UINT8> TableBytes(const std::vector<std::vector<UINT8>>& records, UINT32 uiCount)
{
    // The header is 8 bytes: the record count at offset 0 and a second word at offset 4. The count
    // comes from the caller, not from records.size(), which lets a test write a header that
    // disagrees with the body.
    std::vector<UINT8> file(8, 0);
    PutU32(file, 0, uiCount);
    PutU32(file, 4, 7);
    for (const std::vector<UINT8>& record : records)
    {
        // The four bytes must be added before PutU32 writes them, since it needs existing space.
        // With one record the prefix lands at bytes 8 to 11 and the record itself starts at 12.
        file.resize(file.size() + 4);
        PutU32(file, file.size() - 4, PREFIX_WORD);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

// Fills chosen offsets of a zeroed record with distinct values, so a field read from the wrong
// offset shows up. The name is copied without its terminator and relies on the zero fill after it;
// it must stay under 64 characters, or it would run into the amount at offset 320.
std::vector<UINT8> MissileBytes(const char* zName, INT32 iAmount, UINT8 fSpell)
{
    std::vector<UINT8> record(MISSILE_RECORD_SIZE, 0);
    std::memcpy(&record[256], zName, std::strlen(zName));
    PutU32(record, 320, static_cast<UINT32>(iAmount));
    PutU32(record, 324, 77);
    PutU32(record, 336, 12);
    record[340] = fSpell;
    record[341] = 0xAB;
    PutU32(record, 357, 9);
    return record;
}

// Sets just the two fields the accessors under test interpret, the level at offset 86 and the kind
// at offset 311; the rest of the record stays zero.
std::vector<UINT8> SpellBytes(INT32 iKind, INT32 iLevel)
{
    std::vector<UINT8> record(SPELL_RECORD_SIZE, 0);
    PutU32(record, 86, static_cast<UINT32>(iLevel));
    PutU32(record, 311, static_cast<UINT32>(iKind));
    return record;
}

// Points the game directory at a temporary folder, so the loaders read the files each test writes.
// The loaded tables are globals that outlive the fixture object; TearDown frees them so that no
// test sees another's records.
class MagicTables : public ::testing::Test
{
  protected:
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override
    {
        FreeMissileTables();
        FreeSpellTables();
        SetGameDirectory(nullptr);
    }
    // Spell records 0..149 of kind and level from the functions.
    void WriteSpells(INT32 (*pKind)(INT32), INT32 (*pLevel)(INT32))
    {
        // The functions are plain pointers, so the lambdas passed in must capture nothing. Calling
        // this again in one test replaces the table. The ASSERT at the end returns from this
        // helper alone, and the test body would go on after a failed load.
        std::vector<std::vector<UINT8>> records;
        for (INT32 i = 0; i < static_cast<INT32>(SPELL_TABLE_COUNT); ++i)
            records.push_back(SpellBytes(pKind(i), pLevel(i)));
        m_dir.WriteFile(SPELL_PATH, TableBytes(records, SPELL_TABLE_COUNT));
        ASSERT_TRUE(LoadSpellTables());
    }
    fixtures::TempDir m_dir;
};

TEST_F(MagicTables, MissileRecordsLoadBehindTheirPrefixWordsWithEveryField)
{
    m_dir.WriteFile(MISSILE_PATH,
                    TableBytes({MissileBytes("Arrow", 5, 0), MissileBytes("FireBolt", -2, 1)}, 2));
    ASSERT_TRUE(LoadMissileTables());
    ASSERT_EQ(s_uiMissileCount, 2u);
    const MissileTableRecord* pBolt = MissileTableEntry(1);
    ASSERT_NE(pBolt, nullptr);
    EXPECT_STREQ(MissileTableEntry(0)->acMissileName, "Arrow");
    EXPECT_STREQ(pBolt->acMissileName, "FireBolt");
    // The braces make a temporary copy. EXPECT_EQ takes its arguments by reference, and a field
    // such as the one at offset 357 is not on a 4-byte boundary.
    EXPECT_EQ(INT32{pBolt->iAmountWord}, -2);
    EXPECT_EQ(INT32{pBolt->iHitValue}, 77);
    EXPECT_EQ(INT32{pBolt->iCastValue}, 12);
    EXPECT_EQ(pBolt->fSpellMissile, 1);
    EXPECT_EQ(pBolt->abCastBytes[0], 0xAB);
    EXPECT_EQ(INT32{pBolt->iSoundValue}, 9);
    // A type outside the table has no record.
    EXPECT_EQ(MissileTableEntry(2), nullptr);
    EXPECT_EQ(MissileTableEntry(-1), nullptr);
}

TEST_F(MagicTables, BadTableFilesFailAndLeaveNoTable)
{
    const std::vector<UINT8> good = TableBytes({MissileBytes("Arrow", 1, 0)}, 1);
    std::vector<UINT8> cut = good;
    cut.pop_back();
    // With a count of 1 the loader needs 8 + 4 + MISSILE_RECORD_SIZE bytes; this file is 4 bytes
    // short of that, although its own record is whole.
    std::vector<UINT8> wrongSize = TableBytes({std::vector<UINT8>(MISSILE_RECORD_SIZE - 4, 0)}, 1);
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
    };
    // The last case holds one record but claims 0xFFFFFFFF. That count times the record size does
    // not fit in 32 bits, so a size check done in 32-bit arithmetic would wrap.
    const Case cases[] = {
        {"empty file", {}},
        {"header cut short", {1, 0, 0, 0, 0}},
        {"last record one byte short", cut},
        {"records of the wrong size", wrongSize},
        {"a count the file cannot hold", TableBytes({MissileBytes("Arrow", 1, 0)}, 0xFFFFFFFF)},
    };
    for (const Case& c : cases)
    {
        // A good table is loaded before each bad one. The null pointer and zero count afterwards
        // therefore show that the failed load dropped the earlier table, not merely that nothing
        // had been loaded yet.
        m_dir.WriteFile(MISSILE_PATH, good);
        ASSERT_TRUE(LoadMissileTables());
        m_dir.WriteFile(MISSILE_PATH, c.bytes);
        EXPECT_FALSE(LoadMissileTables()) << c.zName;
        EXPECT_EQ(s_pMissileTable, nullptr) << c.zName;
        EXPECT_EQ(s_uiMissileCount, 0u) << c.zName;
    }
    FileDelete(MISSILE_PATH);
    EXPECT_FALSE(LoadMissileTables()) << "missing file";
    EXPECT_FALSE(LoadSpellTables()) << "missing file";
}

TEST_F(MagicTables, AnEmptyTableLoads)
{
    // The file is the 8-byte header alone. Loading it succeeds, unlike the empty file above, and a
    // lookup without a record falls back to tier 1.
    m_dir.WriteFile(SPELL_PATH, TableBytes({}, 0));
    EXPECT_TRUE(LoadSpellTables());
    EXPECT_EQ(s_uiSpellCount, 0u);
    EXPECT_EQ(SpellTableEntry(0), nullptr);
    EXPECT_EQ(GetSpellTableTier(0), 1);
}

TEST_F(MagicTables, TargetKindOneReadsAsZeroOnlyWhenFriendly)
{
    // Kinds repeat 0, 1, 2 by number, so spell 1 has kind 1 and spell 2 has kind 2. Kind 2 must
    // come back unchanged whatever the friendly flag says.
    WriteSpells([](INT32 i) { return i % 3; }, [](INT32) { return 1; });
    EXPECT_EQ(GetSpellTableKind(1, false), 1);
    EXPECT_EQ(GetSpellTableKind(1, true), 0);
    EXPECT_EQ(GetSpellTableKind(2, true), 2);
    EXPECT_EQ(GetSpellTableKind(2, false), 2);
    // A number outside the table reads nothing past it.
    EXPECT_EQ(GetSpellTableKind(static_cast<INT32>(SPELL_TABLE_COUNT), false), 0);
}

TEST_F(MagicTables, TierFollowsTheSpellLevel)
{
    // Spell i has level i % 9, so for the numbers 0 to 8 the spell number equals its level and one
    // loop can check both functions against the same row.
    WriteSpells([](INT32) { return 0; }, [](INT32 i) { return i % 9; });
    // Levels 1 to 7 have their own tiers; 0 and 8 lie outside that range and give 1.
    const INT32 aiTier[9] = {1, 1, 3, 5, 8, 11, 14, 18, 1};
    for (INT32 iLevel = 0; iLevel < 9; ++iLevel)
    {
        EXPECT_EQ(SpellLevelToTier(iLevel), aiTier[iLevel]) << iLevel;
        EXPECT_EQ(GetSpellTableTier(iLevel), aiTier[iLevel]) << iLevel;
    }
}

TEST_F(MagicTables, BackfireDependsOnKindAndTheListedSpells)
{
    // Kind by number; spell 39 is of kind 10 only in this first table.
    WriteSpells(
        [](INT32 i)
        {
            if (i == 39)
                return 10;
            if (i == 118 || i == 3 || i == 50)
                return i == 50 ? 8 : (i == 3 ? 1 : 5);
            return i < 75 ? 2 : 4;
        },
        [](INT32) { return 1; });
    struct Case
    {
        INT32 iSpell;
        bool fBackfires;
    };
    // Spells 13 and 14 are both of kind 2 here yet differ, so the number decides between them. The
    // same holds in kind 4, where 76 and 140 backfire but 77 and 131 do not.
    for (const Case c :
         {Case{3, true}, Case{13, true}, Case{14, false}, Case{39, true}, Case{50, false},
          Case{76, true}, Case{77, false}, Case{118, false}, Case{131, false}, Case{140, true}})
        EXPECT_EQ(SpellCanBackfire(c.iSpell), c.fBackfires) << c.iSpell;
    WriteSpells([](INT32) { return 4; }, [](INT32) { return 1; });
    EXPECT_TRUE(SpellCanBackfire(39)) << "of kind 4 it backfires as any other";
}

TEST(SpellTableAccessors, OnlyTheListedSpellsGoWithoutPowerDice)
{
    // No table is loaded here: the answer depends on the spell number alone.
    for (INT32 i = 0; i < static_cast<INT32>(SPELL_TABLE_COUNT); ++i)
    {
        const bool fListed = i == 48 || i == 49 || i == 76 || i == 80 || i == 81 || i == 93;
        EXPECT_EQ(IsSpellWithoutPowerDice(i), fListed) << i;
    }
}

TEST_F(MagicTables, TheShippedServicesLoadAndFreeBothTables)
{
    m_dir.WriteFile(MISSILE_PATH, TableBytes({MissileBytes("Arrow", 1, 0)}, 1));
    // All three records have level 7, which is tier 18. Number 3 is the first one past the end and
    // falls back to tier 1.
    std::vector<std::vector<UINT8>> spells(3, SpellBytes(0, 7));
    m_dir.WriteFile(SPELL_PATH, TableBytes(spells, 3));
    WireSubsystems();
    ObjectServices& objects = GetObjectServices();
    EXPECT_TRUE(objects.LoadMissileTables());
    EXPECT_TRUE(objects.LoadSpellTables());
    EXPECT_EQ(s_uiMissileCount, 1u);
    EXPECT_EQ(objects.GetSpellTableTier(2), 18u);
    EXPECT_EQ(objects.GetSpellTableTier(3), 1u) << "outside the table";
    // Freed through the services but checked through the globals, which shows that both work on
    // the same tables. TearDown then frees them a second time, so the free functions have to
    // accept tables that are already gone.
    objects.FreeMissileTables();
    objects.FreeSpellTables();
    EXPECT_EQ(s_pMissileTable, nullptr);
    EXPECT_EQ(s_uiSpellCount, 0u);
    UnwireSubsystems();
}
} // namespace
