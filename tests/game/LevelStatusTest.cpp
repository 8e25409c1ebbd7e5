// Level status containers: what they hold, their older monster entries, the
// master variant, and damaged ones that leave the level as it was.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SavedGameSupport.h"
#include "game/LoadSaveGameBytes.h"
#include "platform/Format.h"

namespace
{
using namespace savetest;

// Writes level containers by hand for tests that need a certain version, a patrol or a cut; the
// other tests save and load through the game's own routines. A container made by hand is the whole
// working copy.
class LevelStatus : public SavedGames
{
  protected:
    UINT32 Monsters() const { return UINT32(PLLength(gXStatus.plsMonsterList)); }

    // A working copy holding one level's container built by hand: a "STAT"
    // with the given counters and version, and a "MONS" of one group and
    // one monster entry of the given version.
    void WriteContainer(INT32 iLevel, float flVersion, UINT32 uiNextGroup, UINT32 uiEntryVersion,
                        bool fTruncateMonster = false, bool fPatrols = false)
    {
        DefineSpecies(TEST_SPECIES);
        CChunkFile file;
        ASSERT_TRUE(file.Create(CURRENT_GAME_PATH));
        file.BeginChunk(CHUNK_ID_LVLS, 1);
        file.BeginChildren();
        // The level number stands between the child count and the first child, so a reader must
        // take these four bytes before it opens a child.
        WriteChunkU32(&file, UINT32(iLevel));
        file.BeginChunk(CHUNK_ID_STAT, 0);
        fixtures::ByteWriter stat;
        // Five four-byte values, 20 bytes, come before the zeros, so index 20 is the first byte
        // after them and comes back as ubLevelStatus[0]. The 0 and the 5 are the counters for the
        // next item and the next trigger.
        stat.F32(flVersion).U32(uiNextGroup).U32(7).U32(0).U32(5).Zeros(256 + 512);
        stat.Data()[20] = 0xAB;
        file.Write(stat.Data().data(), UINT32(stat.Size()));
        file.EndChunk();
        file.BeginChunk(CHUNK_ID_MONS, 0);
        MonsterGroupEntry group{};
        group.uiGroupID = 3;
        group.uiSpecies = TEST_SPECIES;
        group.uiVersion = 3;
        UINT8 abGroup[MONSTER_GROUP_RECORD_SIZE];
        StoreMonsterGroupRecord(&group, abGroup);
        fixtures::ByteWriter mons;
        // A patrolling monster comes twice, so that a misread record shows
        // in the entry after it.
        const UINT32 uiMonsters = fPatrols ? 2 : 1;
        mons.U32(1).U32(uiMonsters);
        mons.U32(MONSTER_GROUP_RECORD_SIZE).Bytes(abGroup, sizeof(abGroup)).U8(0);
        MonsterInfoEntry monster{};
        monster.uiMonsterID = 6;
        monster.uiGroupID = 3;
        monster.uiSpecies = TEST_SPECIES;
        // The loading tests look for this 17, so a record read at the wrong offset shows.
        monster.uiHP = 17;
        UINT8 abMonster[MONSTER_INFO_RECORD_SIZE];
        StoreMonsterInfoRecord(&monster, abMonster);
        for (UINT32 m = 0; m < uiMonsters; ++m)
            WriteMonsterEntry(mons, abMonster, uiEntryVersion, fPatrols);
        std::vector<UINT8> bytes = mons.Data();
        // For a version 7 entry the last three bytes are the flags of versions 6 and 7 and one
        // byte of version 4's twelve. The chunk's size comes from the shortened data, so its
        // framing stays right and just the entry is incomplete.
        if (fTruncateMonster)
            bytes.resize(bytes.size() - 3);
        file.Write(bytes.data(), UINT32(bytes.size()));
        file.EndChunk();
        file.EndChildren();
        file.EndChunk();
        ASSERT_TRUE(file.Close());
    }

    // Later versions add fields to an entry, and each must be written exactly when its version is
    // reached, because nothing in the entry marks its end. The order is not that of the versions:
    // the byte from version 5 stands before the patrol byte from version 2. A version 1 entry ends
    // after the script byte.
    static void WriteMonsterEntry(fixtures::ByteWriter& mons, const UINT8* abMonster,
                                  UINT32 uiEntryVersion, bool fPatrols)
    {
        mons.U32(uiEntryVersion)
            .U32(MONSTER_INFO_RECORD_SIZE)
            .Bytes(abMonster, MONSTER_INFO_RECORD_SIZE);
        mons.U8(0); // no script object
        if (uiEntryVersion >= 5)
            mons.U8(0); // not unborn
        // One flag byte, two radii and six coordinates make 1 + 8 + 24 = 33 bytes; without a
        // patrol the flag alone is written.
        if (uiEntryVersion >= 2 && fPatrols)
        {
            // A patrolling navigator: radii 10000 and 20000, its centre and
            // the route's end.
            mons.U8(1).F32(10000).F32(20000);
            mons.F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
        }
        else if (uiEntryVersion >= 2)
            mons.U8(0); // no patrol
        // 13 + 4 + 12 = 29 bytes, with the 1 as the count of points that follow.
        if (uiEntryVersion >= 3)
            mons.Zeros(13).U32(1).Zeros(12); // object state, one point
        if (uiEntryVersion >= 4)
            mons.Zeros(12);
        if (uiEntryVersion >= 6)
            mons.U8(0);
        if (uiEntryVersion >= 7)
            mons.U8(0);
    }
};

TEST_F(LevelStatus, OlderMonsterEntriesLoadByTheirVersion)
{
    for (UINT32 uiVersion = 1; uiVersion <= MONSTER_ENTRY_VERSION; ++uiVersion)
    {
        WriteContainer(8, 2.0f, 9, uiVersion);
        // The lists start empty in each round, so the one monster counted below comes from this
        // round's load.
        ReleaseMonsterLists();
        ASSERT_TRUE(InitMonsterLists());
        DefineSpecies(TEST_SPECIES);
        ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 8)) << uiVersion;
        ASSERT_EQ(Monsters(), 1u) << uiVersion;
        EXPECT_EQ(+MonsterInfo(0)->uiHP, 17u) << uiVersion;
        EXPECT_EQ(+gStatus.uiNextMonsterGroupID, 9u);
        EXPECT_EQ(+gStatus.ubLevelStatus[0], 0xAB);
    }
}

TEST_F(LevelStatus, AMonsterEntryWithANavigatorPatrolLoads)
{
    // Starts at 2 because a version 1 entry has no patrol byte.
    for (UINT32 uiVersion = 2; uiVersion <= MONSTER_ENTRY_VERSION; ++uiVersion)
    {
        WriteContainer(8, 2.0f, 9, uiVersion, false, true);
        ReleaseMonsterLists();
        ASSERT_TRUE(InitMonsterLists());
        DefineSpecies(TEST_SPECIES);
        ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 8)) << uiVersion;
        ASSERT_EQ(Monsters(), 2u) << uiVersion;
        // The second entry's hit points are right only if the first entry's 33 patrol bytes were
        // read to their exact end.
        EXPECT_EQ(+MonsterInfo(1)->uiHP, 17u) << uiVersion;
    }
}

TEST_F(LevelStatus, AStoredCounterOfZeroStartsAtOne)
{
    WriteContainer(8, 2.0f, 0, 7);
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 8));
    // The group counter was stored as 0 and must come out as 1, while the trigger counter's 5 is
    // kept.
    EXPECT_EQ(+gStatus.uiNextMonsterGroupID, 1u);
    EXPECT_EQ(+gStatus.uiNextItemID, 1u); // stored 0 as well
    EXPECT_EQ(+gStatus.uiNextTriggerID, 5u);
}

TEST_F(LevelStatus, ADamagedContainerLeavesTheLevelAsItWas)
{
    struct Case
    {
        const char* zWhat;
        float flVersion;
        UINT32 uiEntryVersion;
        bool fTruncate;
        const char* zMessage;
    };
    // The rows fail at different depths: in the status header, at an entry version above 7, and
    // inside the entry's data.
    const Case cases[] = {
        {"wrong header version", 1.0f, 7, false,
         "LoadStatusHeader: Wrong version (it's  1.00, want  2.00), file ignored"},
        {"unknown entry version", 2.0f, 8, false,
         "LoadMonsterStatus: ERROR - LoadMonster failed, index 0"},
        {"monster cut short", 2.0f, 7, true,
         "LoadMonsterStatus: ERROR - LoadMonster failed, index 0"},
    };
    for (const Case& c : cases)
    {
        WriteContainer(8, c.flVersion, 9, c.uiEntryVersion, c.fTruncate);
        ReleaseMonsterLists();
        ASSERT_TRUE(InitMonsterLists());
        // Two monsters and a counter of 40 are the level to be preserved. The container has one
        // monster and a counter of 9, so a partial load would show in either.
        AddGroup(2);
        gStatus.uiNextMonsterGroupID = 40;
        fixtures::CapturedDebugOutput debug;
        EXPECT_FALSE(LoadLevelStatus(CURRENT_GAME_PATH, 8)) << c.zWhat;
        EXPECT_TRUE(debug.Contains(c.zMessage)) << c.zWhat;
        EXPECT_EQ(Monsters(), 2u) << c.zWhat;
        EXPECT_EQ(+gStatus.uiNextMonsterGroupID, 40u) << c.zWhat;
    }
}

TEST_F(LevelStatus, AnUnknownLevelOrAMissingFileIsNotFound)
{
    // The copy holds level 8 alone, so asking for 9 finds a readable file without the level.
    WriteContainer(8, 2.0f, 9, 7);
    EXPECT_FALSE(LoadLevelStatus(CURRENT_GAME_PATH, 9));
    EXPECT_FALSE(LoadLevelStatus("Saves\\None.SAV", 8));
    EXPECT_EQ(Monsters(), 0u);
}

TEST_F(LevelStatus, ContainersHoldTheirOwnersChunksByVariant)
{
    AddGroup(1);
    AddPile(2, 50);
    ASSERT_TRUE(SaveLevelStatus("Saves\\Plain.STS"));
    gfMasterStatus = true;
    ASSERT_TRUE(SaveLevelStatus("Saves\\Master.STS"));
    gfMasterStatus = false;

    // Lists the ids of a container's children in file order. Each child is skipped unread, so the
    // result depends on the headers alone.
    auto children = [](const char* zPath)
    {
        std::string text;
        CChunkFile file;
        EXPECT_TRUE(file.OpenRead(zPath));
        file.BeginChunk();
        file.BeginChildren();
        UINT32 uiLevel = 0;
        file.Read(&uiLevel, 4);
        for (UINT32 i = 0; i < file.GetChildCount(); ++i)
        {
            file.BeginChunk();
            text += IdText(file.GetChunkID()) + " ";
            file.SkipChunk();
            file.EndChunk();
        }
        file.EndChildren();
        file.EndChunk();
        file.Close();
        return text;
    };
    EXPECT_EQ(children("Saves\\Plain.STS"), "STAT MONS ITEM AUTO LGHT ");
    EXPECT_EQ(children("Saves\\Master.STS"), "STAT MONS ITEM CUBE ");
}

TEST_F(LevelStatus, ItemPilesComeBackWholeAndMasterReadsClearTheirFlag)
{
    AddPile(3, 70);
    AddPile(1, 90);
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    std::vector<ITEM_STRUCT*> piles;
    ASSERT_TRUE(LoadLevelItems(3, &piles));
    ASSERT_EQ(piles.size(), 2u);
    UINT32 uiRecords = 0;
    // The first pile is a chain of three items numbered 70, 71 and 72, so its order and its length
    // are both checked.
    for (ITEM_STRUCT* pItem = piles[0]; pItem != nullptr; pItem = pItem->pNext)
    {
        EXPECT_EQ(+pItem->Item.iItemNo, 70 + INT32(uiRecords));
        EXPECT_EQ(+pItem->iPropIndex, -2); // settles on the next update
        EXPECT_EQ(+pItem->uiModelFlags, 0x9u);
        ++uiRecords;
    }
    EXPECT_EQ(uiRecords, 3u);
    EXPECT_EQ(piles[1]->pNext, nullptr);
    // LoadLevelItems hands the piles to the caller, who has to free each chain.
    for (ITEM_STRUCT* pPile : piles)
        FreeItemPile(pPile);

    // Loaded as part of the level this time, with the master flag up: the same stored 0x9 comes
    // back as 0x1, with bit 0x8 cleared.
    gfMasterStatus = true;
    ReleaseItemLists();
    ASSERT_TRUE(InitItemLists());
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 3));
    gfMasterStatus = false;
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 2);
    EXPECT_EQ(+ItemInfo(0)->uiModelFlags, 0x1u);
    EXPECT_NE(ItemInfo(0)->pNext, nullptr);
}

TEST_F(LevelStatus, AMasterPathTheLevelTableDoesNotGiveBuildsNoFile)
{
    // The level table gives no path, so both calls give up, and the master flag is not left set.
    fakes.level.onMasterStatusPath = [](INT32, char*, UINT32) { return false; };
    gStatus.iCurrentLevel = 57;
    EXPECT_FALSE(NewMasterLevelStatus());
    EXPECT_FALSE(LoadMasterStatusExtras(57));
    EXPECT_FALSE(gfMasterStatus);
}
} // namespace

namespace
{
using namespace savetest;

TEST_F(LevelStatus, AVisitedLevelReadsItsMasterExtrasFirst)
{
    std::filesystem::create_directories(dir / "Levels/Test");
    // The level table's path of the default test level.
    fakes.level.onMasterStatusPath = [](INT32 iLevel, char* zPath, UINT32 uiCapacity)
    {
        FormatText(zPath, uiCapacity, "Levels\\Test\\DefaultLevel.STS");
        return iLevel == 56;
    };
    gStatus.iCurrentLevel = 56;
    AddGroup(1);
    ASSERT_TRUE(NewMasterLevelStatus());
    EXPECT_FALSE(gfMasterStatus);
    ASSERT_TRUE(dir.Exists("Levels/Test/DefaultLevel.STS"));
    // Built again, the old file is replaced.
    ASSERT_TRUE(NewMasterLevelStatus());
    EXPECT_EQ(Describe(TopLevelChunks("Levels\\Test\\DefaultLevel.STS")), "LVLS56");

    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    MarkerOwners::read.clear();
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 56));
    // The master's cube objects, then the visited level's own chunks.
    EXPECT_EQ(MarkerOwners::read, (std::vector<std::string>{"CUBE0mk!", "AUTO0mk!", "LGHT0mk!"}));

    MarkerOwners::read.clear();
    // With the flag up the file is read as a master itself: its cube objects come once, and no
    // master extras are read before it.
    gfMasterStatus = true;
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus("Levels\\Test\\DefaultLevel.STS", 56));
    gfMasterStatus = false;
    EXPECT_EQ(MarkerOwners::read, (std::vector<std::string>{"CUBE0mk!"}));
}

// ---- the 3D object's script and orders in a monster entry ------------------

class LevelStatusObjects : public LevelStatus
{
  protected:
    // A script mid-run: "goblin.msf" waiting on a delay (23) at line 4 with
    // two IF values; orders with one point.
    static std::vector<UINT8> ScriptBlock()
    {
        fixtures::ByteWriter w;
        w.U8(1);
        std::string name = "goblin.msf";
        // The name has a fixed field of 64 bytes, so it is padded with zeros.
        name.resize(64, '\0');
        w.Bytes(reinterpret_cast<const UINT8*>(name.data()), 64);
        w.U32(23).U32(4).U32(2).U8(1).U8(0);
        return w.Data();
    }
    static std::vector<UINT8> OrdersBlock()
    {
        // 13 bytes, then the count and one point, 16, then a second point and two bytes, 14: 43 in
        // all, the length that the test of older entries expects.
        fixtures::ByteWriter w;
        w.U8(1).U8(0).U8(2).U8(1).F32(500).F32(7500).U8(1);
        w.U32(1).F32(1000).F32(0).F32(2000);
        w.F32(0).F32(0).F32(500).U8(1).U8(3);
        return w.Data();
    }
    // Returns the size needed whether or not it copies, so a caller can ask with a null buffer
    // first and call again with enough room. A buffer that is too small stays unwritten.
    static UINT32 Answer(const std::vector<UINT8>& block, UINT8* pOut, UINT32 uiCapacity)
    {
        if (pOut != nullptr && uiCapacity >= block.size())
            std::copy(block.begin(), block.end(), pOut);
        return UINT32(block.size());
    }
    // The bytes after the record of the file's first monster entry.
    std::vector<UINT8> AfterRecord()
    {
        const std::vector<UINT8> file = FileBytes(CURRENT_GAME_PATH);
        // An entry begins with the version word 7 and the record size, low byte first, so the
        // first match is taken as the first entry. The leading 7 must follow the entry version
        // that the game writes.
        const UINT8 head[8] = {7,
                               0,
                               0,
                               0,
                               UINT8(MONSTER_INFO_RECORD_SIZE & 0xFF),
                               UINT8(MONSTER_INFO_RECORD_SIZE >> 8),
                               0,
                               0};
        auto it = std::search(file.begin(), file.end(), head, head + 8);
        if (it == file.end())
            return {};
        return std::vector<UINT8>(it + 8 + MONSTER_INFO_RECORD_SIZE, file.end());
    }
    // Only the address is used, to recognise the object. The tests never read it as a Monster, so
    // taking it before the int is initialised does no harm.
    Monster* const m_pObject = reinterpret_cast<Monster*>(&m_objectStandIn);
    int m_objectStandIn = 0;
};

TEST_F(LevelStatusObjects, AScriptedMonsterStoresItsScriptAndOrdersAndGetsThemBackWhenPlaced)
{
    DefineSpecies(TEST_SPECIES);
    AddGroup(1);
    MonsterInfoEntry* pMonster = MonsterInfo(0);
    pMonster->p3D = m_pObject;
    fakes.objects.onMonster3DSaveScript = [](Monster*, UINT8* p, UINT32 n)
    { return Answer(ScriptBlock(), p, n); };
    fakes.objects.onMonster3DSaveOrders = [](Monster*, UINT8* p, UINT32 n)
    { return Answer(OrdersBlock(), p, n); };
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    // Taken away before the lists are released, because it points to no real object.
    pMonster->p3D = nullptr;

    // Script block, unborn byte, navigator byte, orders block.
    std::vector<UINT8> expected = ScriptBlock();
    expected.push_back(0);
    expected.push_back(0);
    const std::vector<UINT8> orders = OrdersBlock();
    expected.insert(expected.end(), orders.begin(), orders.end());
    const std::vector<UINT8> after = AfterRecord();
    ASSERT_GE(after.size(), expected.size());
    EXPECT_EQ(std::vector<UINT8>(after.begin(), after.begin() + expected.size()), expected);

    ReleaseMonsterLists();
    ASSERT_TRUE(InitMonsterLists());
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, gStatus.iCurrentLevel));
    ASSERT_EQ(Monsters(), 1u);
    std::vector<UINT8> script, restoredOrders;
    fakes.objects.onMonster3DRestoreScript = [&](Monster*, const UINT8* p, UINT32 n)
    {
        script.assign(p, p + n);
        return true;
    };
    fakes.objects.onMonster3DRestoreOrders = [&](Monster*, const UINT8* p, UINT32 n)
    {
        restoredOrders.assign(p, p + n);
        return true;
    };
    MonsterInfoEntry* pLoaded = MonsterInfo(0);
    // The saved state waits with the entry until the monster has an object; with p3D set, applying
    // it hands both blocks over.
    pLoaded->p3D = m_pObject;
    ApplySavedObjectState(pLoaded);
    EXPECT_EQ(script, ScriptBlock());
    EXPECT_EQ(restoredOrders, OrdersBlock());
    // Taken once: a later placement restores nothing.
    script.clear();
    ApplySavedObjectState(pLoaded);
    EXPECT_TRUE(script.empty());
    pLoaded->p3D = nullptr;
}

TEST_F(LevelStatusObjects, OlderEntriesGiveOrdersWithZerosForWhatTheyLack)
{
    // A version 3 entry has the first 29 of the 43 bytes; the twelve from version 4 and the single
    // bytes from 6 and 7 must be supplied as zeros.
    WriteContainer(8, 2.0f, 9, 3);
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 8));
    std::vector<UINT8> orders;
    fakes.objects.onMonster3DRestoreOrders = [&](Monster*, const UINT8* p, UINT32 n)
    {
        orders.assign(p, p + n);
        return true;
    };
    MonsterInfoEntry* pLoaded = MonsterInfo(0);
    pLoaded->p3D = m_pObject;
    ApplySavedObjectState(pLoaded);
    pLoaded->p3D = nullptr;
    // Four bytes, two floats, a byte, one point, then the later point and
    // two bytes as zeros.
    ASSERT_EQ(orders.size(), 13u + 4 + 12 + 12 + 2);
    // Byte 13 is the low byte of the point count, which follows the first 13 bytes and was stored
    // as 1.
    EXPECT_EQ(orders[13], 1);
}
} // namespace
