/*
 * Checks the loaders of the item, fact, level, drop table, NPC and monster databases against small
 * files built byte by byte. Each file starts with a count, and the records carry number tags in
 * fixed places, so that a skipped, shifted or misaligned record shows up in the loaded data. The
 * loaders put their results into global arrays and counts, which the Databases fixture releases
 * after each test. Files cut short at chosen points must make the loader fail with a particular
 * message. Monsters differ from the rest: the count is loaded first and single records are then
 * fetched from the file by index.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameloopTestSupport.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"

namespace
{
using gametest::AssertionThrown;

std::string DatabaseFile(const char* zName)
{
    return std::string("Data\\Databases\\") + zName + ".DBS";
}

// A record of the given size whose bytes identify it (byte 0 and the last
// byte are the record's number).
std::vector<UINT8> NumberedRecord(size_t uiSize, UINT8 ubNumber)
{
    // The size must be at least one, because front and back are undefined on an empty vector.
    std::vector<UINT8> record(uiSize, 0);
    record.front() = ubNumber;
    record.back() = ubNumber;
    return record;
}

// Builds a file of a count and that many records, numbered from 1 so that a zeroed, unread record
// cannot pass for record 0. The number is kept in one byte, so it is unique for up to 255 records.
fixtures::ByteWriter FlatFile(UINT32 uiCount, size_t uiSize)
{
    fixtures::ByteWriter writer;
    writer.U32(uiCount);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        std::vector<UINT8> record = NumberedRecord(uiSize, static_cast<UINT8>(i + 1));
        writer.Bytes(record.data(), record.size());
    }
    return writer;
}

class Databases : public ::testing::Test
{
  protected:
    // The databases are globals and would otherwise carry over into the next test. This body runs
    // before the members are destroyed, so the directory and the failure handler are still there
    // during the calls.
    ~Databases() override
    {
        FreeItemDatabase();
        FreeDropItemDatabase();
        FreeNPCDatabase();
        FreeFactDatabase();
        FreeLevelDatabase();
        // LoadMonsterRecord checks its index against this count, so a leftover value would let an
        // index pass in a test that has loaded nothing.
        gXStatus.uiMonstersInDatabase = 0;
    }

    void Write(const char* zName, const std::vector<UINT8>& bytes)
    {
        dir.WriteFile(DatabaseFile(zName), bytes);
    }

    gametest::ThrowingFailures failures;
    gametest::GameDirectory dir;
    fixtures::CapturedDebugOutput output;
};

// ---- the flat databases: items, facts, levels

struct FlatCase
{
    const char* zName;
    const char* zFile;
    size_t uiRecordSize;
    bool (*pLoad)();
    // Pointers to the globals and not their values: the table is built before any load, and the
    // tests must see what the loader has stored since.
    const UINT32* puiCount;
    const void* const* ppArray;
    const char* zOpenFailed;
    const char* zCountFailed;
    const char* zRecordFailed; // for record 1
};

// One row for each loader, so that the same five tests run on all three. The casts give the
// differently typed array pointers one common type; the tests then look at the records as plain
// bytes.
const FlatCase FLAT_CASES[] = {
    {"Items", "Items", 269, LoadItemDatabase, &gXStatus.uiItemsInDatabase,
     reinterpret_cast<const void* const*>(&gpItemDB),
     "LoadItemDatabase: ERROR - FileOpen failed on file Data\\Databases\\Items.DBS",
     "LoadItemDatabase: ERROR - FileRead (ItemsInDatabase) failed",
     "LoadItemDatabase: ERROR - FileRead (item 1) failed"},
    {"Facts", "FACT", 472, LoadFactDatabase, &gXStatus.uiFactsInDatabase,
     reinterpret_cast<const void* const*>(&gpFactDB),
     "LoadFactDatabase: ERROR - FileOpen failed on file Data\\Databases\\FACT.DBS",
     "LoadFactDatabase: ERROR - FileRead (FactsInDatabase) failed",
     "LoadFactDatabase: ERROR - FileRead (NPC 1) failed"},
    {"Levels", "LEVELS", 216, LoadLevelDatabase, &gXStatus.uiLevelsInDatabase,
     reinterpret_cast<const void* const*>(&gpLevelDB),
     "LoadLevelDatabase: ERROR - FileOpen failed on file Data\\Databases\\LEVELS.DBS",
     "LoadLevelDatabase: ERROR - FileRead (LevelsInDatabase) failed",
     "LoadLevelDatabase: ERROR - FileRead (Level 1) failed"},
};

class FlatDatabase : public Databases, public ::testing::WithParamInterface<FlatCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, FlatDatabase, ::testing::ValuesIn(FLAT_CASES),
                         [](const ::testing::TestParamInfo<FlatCase>& info)
                         { return info.param.zName; });

TEST_P(FlatDatabase, LoadsEveryRecordInOrder)
{
    const FlatCase& c = GetParam();
    Write(c.zFile, FlatFile(3, c.uiRecordSize).Data());
    ASSERT_TRUE(c.pLoad());
    ASSERT_EQ(*c.puiCount, 3u);
    // Walking the array in steps of the file's record size also proves that the structure in
    // memory has exactly that size. For items, record 1 has its first byte at 269 and its last at
    // 537.
    const auto* pBytes = static_cast<const UINT8*>(*c.ppArray);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pBytes[i * c.uiRecordSize], i + 1);
        EXPECT_EQ(pBytes[(i + 1) * c.uiRecordSize - 1], i + 1);
    }
}

TEST_P(FlatDatabase, ZeroCountIsAnEmptyDatabase)
{
    // A file with a count of zero and nothing after it is valid, unlike a file that is missing or
    // too short.
    Write(GetParam().zFile, FlatFile(0, GetParam().uiRecordSize).Data());
    EXPECT_TRUE(GetParam().pLoad());
    EXPECT_EQ(*GetParam().puiCount, 0u);
}

TEST_P(FlatDatabase, MissingFileFailsWithItsMessage)
{
    EXPECT_FALSE(GetParam().pLoad());
    EXPECT_TRUE(output.Contains(GetParam().zOpenFailed));
}

TEST_P(FlatDatabase, MissingCountFailsWithItsMessage)
{
    // Two bytes are half a count.
    Write(GetParam().zFile, {1, 0});
    EXPECT_FALSE(GetParam().pLoad());
    EXPECT_TRUE(output.Contains(GetParam().zCountFailed));
    EXPECT_EQ(*GetParam().puiCount, 0u);
}

TEST_P(FlatDatabase, TruncatedFileFailsAtTheFirstMissingRecordAndKeepsNothing)
{
    std::vector<UINT8> bytes = FlatFile(3, GetParam().uiRecordSize).Data();
    // Leaves the count, the whole of record 0 and ten bytes of record 1; for items that is 4 + 269
    // + 10 = 283 bytes. The record already read must be given up too, so both the count and the
    // array are checked.
    bytes.resize(4 + GetParam().uiRecordSize + 10);
    Write(GetParam().zFile, bytes);
    EXPECT_FALSE(GetParam().pLoad());
    EXPECT_TRUE(output.Contains(GetParam().zRecordFailed));
    EXPECT_EQ(*GetParam().puiCount, 0u);
    EXPECT_EQ(*GetParam().ppArray, nullptr);
}

TEST_P(FlatDatabase, HugeCountFailsWithoutReadingPastTheFile)
{
    fixtures::ByteWriter writer = FlatFile(1, GetParam().uiRecordSize);
    // Byte 3 is the highest of the little-endian count, which turns 1 into 0x7F000001. Record 0 is
    // really there, so the failure must name record 1.
    writer.Data()[3] = 0x7F; // a count of about two thousand million
    Write(GetParam().zFile, writer.Data());
    EXPECT_FALSE(GetParam().pLoad());
    EXPECT_TRUE(output.Contains(GetParam().zRecordFailed));
}

TEST_F(Databases, ItemRecordFieldsSitAtTheirOffsets)
{
    // Only the fields under test are set. Multi-byte values are written low byte first, so a wrong
    // offset or width gives a different number.
    std::vector<UINT8> record(269, 0);
    record[0] = 'D'; // name "D"
    record[62] = 5;  // type
    record[63] = 0x34;
    record[64] = 0x12; // subtype 0x1234
    record[102] = 1;   // multi kind
    record[107] = 20;  // per-slot maximum
    record[134] = 0xE8;
    record[135] = 0x03; // value 1000
    record[203] = 1;    // deleted
    // Five bytes take in the terminating zero.
    std::memcpy(&record[229], "Ping", 5);
    fixtures::ByteWriter writer;
    writer.U32(1).Bytes(record.data(), record.size());
    Write("Items", writer.Data());
    ASSERT_TRUE(LoadItemDatabase());
    const ItemDBRecord& item = gpItemDB[0];
    EXPECT_EQ(+(item.zName[0]), u'D');
    // The unary plus turns the byte into an int, which a failure message prints as a number and
    // not as a character.
    EXPECT_EQ(+(item.ubType), 5);
    EXPECT_EQ(+(item.usSubtype), 0x1234);
    EXPECT_EQ(+(item.ubMultiKind), 1);
    EXPECT_EQ(+(item.ubMaxPerSlot), 20);
    EXPECT_EQ(+(item.iValue), 1000);
    EXPECT_EQ(+(item.fDeleted), 1);
    EXPECT_STREQ(+(item.zUseSound), "Ping");
}

// ---- drop tables

TEST_F(Databases, DropTablesLoadBothKinds)
{
    // The file has two parts, each with its own count: plain tables of 256 bytes, then named
    // tables of 497 bytes.
    fixtures::ByteWriter writer;
    writer.U32(2);
    for (UINT8 i = 1; i <= 2; ++i)
    {
        std::vector<UINT8> table = NumberedRecord(256, i);
        writer.Bytes(table.data(), table.size());
    }
    writer.U32(1);
    std::vector<UINT8> named(497, 0);
    std::memcpy(named.data(), "Goblin loot", 12);
    named[260] = 1;  // entry 0 present
    named[262] = 42; // item 42
    named[264] = 75; // chance
    named[460] = 1;  // value bands
    writer.Bytes(named.data(), named.size());
    Write("ItemTables", writer.Data());

    ASSERT_TRUE(LoadDropItemDatabase());
    ASSERT_NE(gpDropItemDB, nullptr);
    EXPECT_EQ(gXStatus.uiDropTablesInDatabase, 2u);
    EXPECT_EQ(gXStatus.uiNamedDropTablesInDatabase, 1u);
    // The last byte of the second table holds its number, 2, so both the order and the full table
    // length are confirmed.
    EXPECT_EQ(+(gpDropItemDB->ppTables[1]->ubData[255]), 2);
    const NamedDropItemTable& table = *gpDropItemDB->ppNamedTables[0];
    EXPECT_STREQ(+(table.zName), "Goblin loot");
    EXPECT_EQ(+(table.Entry[0].fPresent), 1);
    EXPECT_EQ(+(table.Entry[0].usItem), 42);
    EXPECT_EQ(+(table.Entry[0].ubChance), 75);
    EXPECT_EQ(+(table.fValueBands), 1);
}

TEST_F(Databases, DropTablesWithoutNamedTablesLoad)
{
    fixtures::ByteWriter writer;
    // Both counts must be present even when they are zero.
    writer.U32(0).U32(0);
    Write("ItemTables", writer.Data());
    EXPECT_TRUE(LoadDropItemDatabase());
    EXPECT_EQ(gXStatus.uiDropTablesInDatabase, 0u);
    EXPECT_EQ(gXStatus.uiNamedDropTablesInDatabase, 0u);
}

TEST_F(Databases, FileEndingAmongPlainTablesFailsAtTheFollowingCount)
{
    fixtures::ByteWriter writer;
    // Three tables are announced and two are there, so the file ends exactly at a table boundary.
    // The error is expected from reading the count of named tables that follows, not from the
    // third table.
    writer.U32(3).Zeros(256 * 2);
    Write("ItemTables", writer.Data());
    EXPECT_FALSE(LoadDropItemDatabase());
    EXPECT_TRUE(output.Contains("LoadItemDatabase: ERROR - FileRead (DropItemsInDatabase) failed"));
    EXPECT_EQ(gpDropItemDB, nullptr);
    EXPECT_EQ(gXStatus.uiDropTablesInDatabase, 0u);
}

TEST_F(Databases, TruncatedNamedTableFailsWithItsIndex)
{
    fixtures::ByteWriter writer;
    // The first named table is complete and the second has 100 of its 497 bytes, hence index 1 in
    // the message.
    writer.U32(0).U32(2).Zeros(497 + 100);
    Write("ItemTables", writer.Data());
    EXPECT_FALSE(LoadDropItemDatabase());
    EXPECT_TRUE(output.Contains("LoadDropItemDatabase: ERROR - FileRead (item 1) failed"));
    EXPECT_EQ(gXStatus.uiNamedDropTablesInDatabase, 0u);
}

// ---- NPCs

std::vector<UINT8> NPCRecord(UINT16 usVersion, UINT8 fNoMerchantData, UINT8 ubTag)
{
    // Builds a 777-byte NPC record. The tag goes into the id and into the very last byte, so a
    // reader that loses its place between records is noticed at both ends.
    std::vector<UINT8> record(777, 0);
    record[0] = static_cast<UINT8>(usVersion);
    record[1] = static_cast<UINT8>(usVersion >> 8);
    record[88] = ubTag; // NPC id
    record[157] = fNoMerchantData;
    record[714] = 0xAB; // a stale word that loading clears
    record[776] = ubTag;
    return record;
}

TEST_F(Databases, NPCStocksFollowOnlyMerchantRecordsOfVersionTwo)
{
    // Stock data sits between the records and has no marker of its own; the loader has to work out
    // from each record whether any follows. A wrong decision would take the bytes of the next
    // record for stock, or the other way round, and spoil the tags checked below.
    fixtures::ByteWriter writer;
    writer.U32(4);
    std::vector<UINT8> record = NPCRecord(2, 0, 1); // a merchant with two entries
    writer.Bytes(record.data(), record.size()).U32(2);
    // A stock entry takes six bytes: a four-byte item number and two single bytes.
    writer.I32(101).U8(3).U8(1).I32(102).U8(1).U8(0);
    record = NPCRecord(2, 1, 2); // flagged without merchant data: no stock follows
    writer.Bytes(record.data(), record.size());
    record = NPCRecord(2, 0, 3); // stock count 0
    writer.Bytes(record.data(), record.size()).U32(0);
    record = NPCRecord(1, 0, 4); // version 1: no stock follows
    writer.Bytes(record.data(), record.size());
    Write("NPC", writer.Data());

    ASSERT_TRUE(LoadNPCDatabase());
    ASSERT_EQ(gXStatus.uiNPCsInDatabase, 4u);
    for (UINT32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(+(gpNPCDB[i].iNPCID), static_cast<INT32>(i + 1));
        // Index 23 of the area that starts at 753 is byte 776, the last of the record.
        EXPECT_EQ(+(gpNPCDB[i].ubReserved753[23]), i + 1);
    }
    ASSERT_NE(gpNPCDB[0].plsStockList, nullptr);
    EXPECT_EQ(+(gpNPCDB[0].plsStock), 1u);
    ASSERT_EQ(PLLength(gpNPCDB[0].plsStockList), 2);
    // Positions in the list start at 0, so this is the entry for item 102.
    auto* pSecond = static_cast<MerchantStockEntry*>(PLGet(gpNPCDB[0].plsStockList, 1));
    EXPECT_EQ(+(pSecond->iItem), 102);
    EXPECT_EQ(+(pSecond->ubCount), 1);
    // The three have no stock for different reasons, a flag, a zero count and an older version,
    // yet all must end with a null list.
    for (UINT32 i = 1; i < 4; ++i)
    {
        EXPECT_EQ(+(gpNPCDB[i].plsStockList), nullptr) << "NPC " << i;
        EXPECT_EQ(+(gpNPCDB[i].plsStock), 0u) << "NPC " << i;
    }
}

// A cut from the end of a file with one merchant and one stock entry, and the message it must lead
// to.
struct NPCFailureCase
{
    const char* zName;
    size_t uiCut; // bytes cut from the end of a merchant's file
    const char* zMessage;
};

class NPCFailure : public Databases, public ::testing::WithParamInterface<NPCFailureCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Cases, NPCFailure,
    ::testing::Values(
        NPCFailureCase{"StockEntryCut", 3,
                       "LoadNPCDatabase: ERROR - FileRead (NPC 0) failed to load merchant item # "},
        NPCFailureCase{
            "StockCountCut", 6 + 2,
            "LoadNPCDatabase: ERROR - FileRead (NPC 0) failed to load # of merchant items"},
        NPCFailureCase{"RecordCut", 6 + 4 + 100,
                       "LoadNPCDatabase: ERROR - FileRead (NPC 0) failed"}),
    [](const ::testing::TestParamInfo<NPCFailureCase>& info) { return info.param.zName; });

TEST_P(NPCFailure, TruncatedFileFailsWithItsMessageAndKeepsNothing)
{
    fixtures::ByteWriter writer;
    writer.U32(1);
    std::vector<UINT8> record = NPCRecord(2, 0, 1);
    writer.Bytes(record.data(), record.size()).U32(1).I32(101).U8(3).U8(1);
    std::vector<UINT8> bytes = writer.Data();
    bytes.resize(bytes.size() - GetParam().uiCut);
    Write("NPC", bytes);
    EXPECT_FALSE(LoadNPCDatabase());
    EXPECT_TRUE(output.Contains(GetParam().zMessage));
    EXPECT_EQ(gpNPCDB, nullptr);
    EXPECT_EQ(gXStatus.uiNPCsInDatabase, 0u);
}

TEST_F(Databases, NPCStockCountBeyondTheFileFails)
{
    fixtures::ByteWriter writer;
    writer.U32(1);
    std::vector<UINT8> record = NPCRecord(2, 0, 1);
    // The count claims over four thousand million entries but one follows, so reading must stop
    // with an error at the first entry that is not there.
    writer.Bytes(record.data(), record.size()).U32(0xFFFFFFFF).I32(101).U8(3).U8(1);
    Write("NPC", writer.Data());
    EXPECT_FALSE(LoadNPCDatabase());
    EXPECT_TRUE(output.Contains("failed to load merchant item # "));
}

// ---- monsters

std::vector<UINT8> MonsterRecord(const std::u16string& name, UINT8 fDeleted, UINT8 ubTag)
{
    std::vector<UINT8> record(663, 0);
    // The name field is 24 two-byte characters, 48 bytes. A name of full length leaves no room for
    // a terminating zero.
    for (size_t i = 0; i < name.size() && i < 24; ++i)
    {
        record[2 * i] = static_cast<UINT8>(name[i] & 0xFF);
        record[2 * i + 1] = static_cast<UINT8>(name[i] >> 8);
    }
    // The plural name: "Orcs#old".
    const std::u16string plural = u"Orcs#old";
    // Only the low bytes are written, which is enough because the text is plain ASCII and the
    // record is zeroed.
    for (size_t i = 0; i < plural.size(); ++i)
        record[48 + 2 * i] = static_cast<UINT8>(plural[i]);
    record[615] = fDeleted;
    record[662] = ubTag;
    return record;
}

// Names that fill the whole 24-character field: one plain, one with its "#"
// in the last place.
const std::u16string FULL_NAME = u"GoblinChieftainOfTheHill";
const std::u16string FULL_NAME_HASH_LAST = u"ABCDEFGHIJKLMNOPQRSTUVW#";

// Puts a file of three species in place, tagged 1 to 3 in their last byte, with the one at index 2
// marked as deleted. Nothing is loaded yet, so each test must first call LoadMonsterDatabase to
// set the count.
class Monsters : public Databases
{
  protected:
    const std::u16string NAMES[3] = {FULL_NAME, u"Orc#2", FULL_NAME_HASH_LAST};

    Monsters()
    {
        fixtures::ByteWriter writer;
        writer.U32(3);
        for (UINT8 i = 0; i < 3; ++i)
        {
            std::vector<UINT8> record = MonsterRecord(NAMES[i], i == 2 ? 1 : 0, i + 1);
            writer.Bytes(record.data(), record.size());
        }
        Write("Monsters", writer.Data());
    }
};

TEST_F(Monsters, CountIsReadWithoutRecords)
{
    // With a null argument the count is read and no array is handed out.
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    EXPECT_EQ(gXStatus.uiMonstersInDatabase, 3u);
}

TEST_F(Monsters, AllRecordsGoIntoACallerArray)
{
    MonsterDBRecord* pRecords = nullptr;
    ASSERT_TRUE(LoadMonsterDatabase(&pRecords));
    ASSERT_NE(pRecords, nullptr);
    EXPECT_EQ(+(pRecords[2].ubReserved627[35]), 3);
    // The array belongs to the caller and must be released with free, not delete.
    std::free(pRecords);
}

TEST_F(Monsters, SingleRecordHasItsNamesCutAtTheHash)
{
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    MonsterDBRecord record;
    ASSERT_TRUE(LoadMonsterRecord(1, &record));
    WCHAR16 name[24];
    // The name is copied into an aligned local array first. The string built from it below relies
    // on a terminating zero, which is there because the name was cut at its "#".
    std::memcpy(name, record.zName, sizeof(name));
    EXPECT_EQ(std::u16string(name), u"Orc");
    std::memcpy(name, record.zNamePlural, sizeof(name));
    EXPECT_EQ(std::u16string(name), u"Orcs");

    // A name that fills its field keeps all 24 characters; a "#" in the last
    // place is still found.
    ASSERT_EQ(FULL_NAME.size(), 24u);
    ASSERT_TRUE(LoadMonsterRecord(0, &record));
    std::memcpy(name, record.zName, sizeof(name));
    // The length is given because 24 characters fill the array and no zero ends them.
    EXPECT_EQ(std::u16string(name, 24), FULL_NAME);
    ASSERT_TRUE(LoadMonsterRecord(2, &record));
    std::memcpy(name, record.zName, sizeof(name));
    // The "#" at index 23 has become a zero, leaving 23 letters before it.
    EXPECT_EQ(std::u16string(name, 24), FULL_NAME_HASH_LAST.substr(0, 23) + u'\0');
}

TEST_F(Monsters, LastRecordIsTheFilesLastBytesAndADeletedOneIsStillReturned)
{
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    MonsterDBRecord record;
    // Record 2 starts at 4 + 2 * 663 = 1330 and ends at 1993, the size of the file. An offset that
    // forgot the count would return a different last byte.
    ASSERT_TRUE(LoadMonsterRecord(2, &record));
    EXPECT_EQ(+(record.ubReserved627[35]), 3);
    EXPECT_TRUE(output.Contains(
        "LoadMonsterRecord: WARNING - DBS record for monster species 2 has been DELETED!"));
}

TEST_F(Monsters, IndexAtTheCountIsAnAssertion)
{
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    MonsterDBRecord record;
    try
    {
        // Valid indexes are 0 to 2, so 3 is the first one that must be refused.
        LoadMonsterRecord(3, &record);
        FAIL() << "no assertion";
    }
    catch (const AssertionThrown& failure)
    {
        EXPECT_EQ(failure.expression, "uiMonsterIndex < gXStatus.uiMonstersInDatabase");
    }
}

TEST_F(Monsters, RangeReadsWithoutCuttingNames)
{
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    MonsterDBRecord records[2];
    // Both ends are included: 1 to 2 fills two records.
    ASSERT_TRUE(LoadMonsterRecordRange(1, 2, records));
    // "Orc#2" keeps its "#" at index 3 here, whereas LoadMonsterRecord would have cut it.
    EXPECT_EQ(+(records[0].zName[3]), u'#');
    EXPECT_EQ(+(records[1].ubReserved627[35]), 3);
    EXPECT_THROW(LoadMonsterRecordRange(2, 1, records), AssertionThrown);
    // The last index 3 equals the count. The range would also need four records where the array
    // has two, so the check has to come before anything is read.
    EXPECT_THROW(LoadMonsterRecordRange(0, 3, records), AssertionThrown);
}

TEST_F(Monsters, RecordMissingFromTheFileFailsToRead)
{
    // The count claims more species than the file holds.
    std::vector<UINT8> bytes = dir.ReadFile(DatabaseFile("Monsters"));
    // With a count of 5, index 3 passes the index check and the failure has to come from reading
    // past the end of the file.
    bytes[0] = 5;
    Write("Monsters", bytes);
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    MonsterDBRecord record;
    EXPECT_FALSE(LoadMonsterRecord(3, &record));
    EXPECT_TRUE(output.Contains("LoadMonsterRecord: FileRead failed"));

    MonsterDBRecord* pRecords = nullptr;
    EXPECT_FALSE(LoadMonsterDatabase(&pRecords));
    // A load that fails halfway must leave the caller without an array, so there is nothing to
    // free.
    EXPECT_EQ(pRecords, nullptr);
    EXPECT_TRUE(output.Contains("LoadMonsterDatabase: ERROR - FileRead (monster 3) failed"));
}

TEST_F(Monsters, MoreSpeciesThanTheCacheHoldsFails)
{
    fixtures::ByteWriter writer;
    // The file holds a count and no records. As the null argument asks for the count alone, the
    // failure can come only from 1001 being too many.
    writer.U32(1001);
    Write("Monsters", writer.Data());
    EXPECT_FALSE(LoadMonsterDatabase(nullptr));
    EXPECT_EQ(gXStatus.uiMonstersInDatabase, 0u);
}
} // namespace
