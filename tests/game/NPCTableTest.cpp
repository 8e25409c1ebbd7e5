// The NPC table: node creation and reuse of removed positions, the NPCT
// chunk (round trip, older versions, refused input), lookups, attitude and
// its changes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CharacterRulesSupport.h"
#include "NPCTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/Chunk.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "platform/FileManager.h"

namespace
{
constexpr UINT32 ID_NPCT = MakeChunkID("NPCT");

// Bytes of an NPCT chunk body built by hand.
class ChunkBytes
{
  public:
    // Each method returns the object itself, so a chain of calls reads in the order of the bytes
    // in the chunk.
    ChunkBytes& U8(UINT8 ubValue)
    {
        bytes.push_back(ubValue);
        return *this;
    }
    ChunkBytes& U32(UINT32 uiValue)
    {
        // The lowest byte goes first: 6236, which is 0x185C, becomes 5C 18 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UINT8(uiValue >> (8 * i)));
        return *this;
    }
    ChunkBytes& Node(const NPCNodeRecord& node)
    {
        // The record is copied byte for byte as it lies in memory, so its layout is also the
        // layout in the chunk.
        const auto* p = reinterpret_cast<const UINT8*>(&node);
        bytes.insert(bytes.end(), p, p + sizeof(node));
        return *this;
    }
    ChunkBytes& Fill(UINT32 uiCount, UINT8 ubValue)
    {
        bytes.insert(bytes.end(), uiCount, ubValue);
        return *this;
    }
    std::vector<UINT8> bytes;
};

// The record starts zeroed, so pPCDataSlot is 0 and no character record follows the node in the
// chunk. A test that wants one sets the field to 1. Attitude 40 and gold 123 make a loaded node
// recognisable.
NPCNodeRecord NodeOf(UINT8 ubNPC)
{
    NPCNodeRecord node{};
    node.ubNPCDBaseID = ubNPC;
    node.ubAttitude = 40;
    node.iGold = 123;
    return node;
}

// Fixture with a database of six NPCs, numbered 0 to 5, and a temporary game directory that
// receives the save files. Tests either build a chunk body by hand with ChunkBytes or take one
// from SavedBody, and pass it to Load.
class NPCTable : public charrules::CharacterRulesTest
{
  protected:
    void SetUp() override
    {
        CharacterRulesTest::SetUp();
        npcs.Install();
        SetGameDirectory(m_dir.Path().string().c_str());
        std::memset(gubFacts, 0, sizeof(gubFacts));
    }
    void TearDown() override
    {
        DestroyNPCTable();
        // The game directory is a global setting, so it is reset before m_dir goes away with the
        // fixture.
        SetGameDirectory(nullptr);
        CharacterRulesTest::TearDown();
    }

    // The result is false as soon as some part of the body is refused, even though the valid parts
    // are loaded, so a test has to check the table as well.
    bool Load(const std::vector<UINT8>& body)
    {
        return LoadNPCTableFromBytes(body.data(), UINT32(body.size()));
    }

    // Saves the table to a file and reads the chunk's body back without its header, in the form
    // that Load expects. The inner block ends the writing object before the same file is opened
    // for reading.
    std::vector<UINT8> SavedBody()
    {
        {
            CChunkFile file;
            EXPECT_TRUE(file.Create("npc.sav"));
            EXPECT_TRUE(file.BeginChunk(ID_NPCT));
            EXPECT_TRUE(SaveNPCTable(&file));
            EXPECT_TRUE(file.EndChunk());
            EXPECT_TRUE(file.Close());
        }
        CChunkFile file;
        EXPECT_TRUE(file.OpenRead("npc.sav"));
        EXPECT_TRUE(file.BeginChunk());
        // Asked right after BeginChunk, the bytes left are the size of the whole body.
        std::vector<UINT8> body(file.GetChunkBytesLeft());
        EXPECT_TRUE(file.Read(body.data(), UINT32(body.size())));
        return body;
    }

    fixtures::TempDir m_dir;
    gametest::NPCDatabase npcs{6};
};

TEST_F(NPCTable, ANewGameMakesANodeForEveryLastingNPC)
{
    npcs[2].fTransient = 1;
    npcs[4].ubAttitude = 70;
    npcs[4].iGold = 55;
    npcs[4].usPrice = 300;
    npcs.Reset();
    // NPC 2 is transient and gets no node, so six records make five nodes. The positions close up:
    // NPCs 0, 1, 3 and 4 take 0 to 3, which is why NPC 4 is found at index 3.
    ASSERT_EQ(NPCTableCount(), 5);
    EXPECT_EQ(NPCNodeFromID(2), nullptr);
    const NPCNode* pNode = NPCNodeFromID(4);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->ubTableIndex, 3);
    EXPECT_EQ(pNode->ubAttitude, 70);
    EXPECT_EQ(pNode->iGold, 55);
    EXPECT_EQ(pNode->usPriceLeft, 300);
    EXPECT_EQ(pNode->fNew, 1);
    for (INT16 sItem : pNode->sItems)
        EXPECT_EQ(sItem, -1) << "no item table: no goods";
}

TEST_F(NPCTable, ANewNodeTakesTheFirstRemovedPosition)
{
    npcs[1].fTransient = 1;
    npcs[2].fTransient = 1;
    npcs.Reset();
    NPCNode* pFirst = CreateNPCNode(1);
    ASSERT_NE(pFirst, nullptr);
    // The position is noted now because DetachNPC removes the node, and pFirst must not be used
    // after that.
    const INT32 iPosition = pFirst->ubTableIndex;
    DetachNPC(iPosition); // transient: the node is removed
    EXPECT_EQ(NPCNodeByIndex(iPosition), nullptr);
    const INT32 iCount = NPCTableCount();
    NPCNode* pSecond = CreateNPCNode(2);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->ubTableIndex, iPosition);
    // The count includes the emptied position, so filling it again leaves the count as it was.
    EXPECT_EQ(NPCTableCount(), iCount);
    EXPECT_EQ(NPCNodeByIndex(iPosition), pSecond);
    DetachNPC(99); // outside the table: ignored
    DetachNPC(-1);
}

TEST_F(NPCTable, TheChunkRoundTripsNodesCharacterRecordsAndStock)
{
    // Only a recruitable NPC gets a character record, and the chunk then has to carry that record
    // along with the node.
    npcs[3].fRecruitable = 1;
    services.fakes.combat.onSpellAllowedForProfession = [](const PCRecord*, UINT32)
    { return false; };
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(3);
    ASSERT_NE(pNode->pPCData, nullptr);
    pNode->pPCData->uiExperience = 4242;
    pNode->usDead = 1;
    std::strcpy(pNode->zPendingPosition, "NP_Somewhere");
    pNode->fPendingPlacement = 1;
    pNode->ubPendingLevel = 9;
    pNode->plsStock = PLCreate();
    for (UINT8 e = 0; e < 2; ++e)
    {
        auto* pEntry = static_cast<NPCStockEntry*>(std::malloc(sizeof(NPCStockEntry)));
        // The entries are filled with 0x10 and 0x11, so after loading even the last byte, index
        // 19, tells which entry it came from. The list adopts them, so the test does not free
        // them.
        std::memset(pEntry, 0x10 + e, sizeof(NPCStockEntry));
        PLAdoptAppend(pNode->plsStock, pEntry);
    }
    NPCNodeFromID(5)->ubAttitude = 12;
    const std::vector<UINT8> body = SavedBody();
    // version, count, six nodes, one character record with its size, six stock counts, two entries
    EXPECT_EQ(body.size(), 1 + 4 + 6 * 317 + 4 + sizeof(PCRecord) + 6 * 4 + 2 * 20);
    // A save is written as version 3. Besides the character record, its body comes to 1 + 4 + 1902
    // + 4 + 24 + 40 = 1975 bytes.
    EXPECT_EQ(body[0], 3);

    // The table is emptied first, so that whatever is found below can only have come from the
    // chunk.
    DestroyNPCTable();
    ASSERT_TRUE(Load(body));
    ASSERT_EQ(NPCTableCount(), 6);
    const NPCNode* pLoaded = NPCNodeFromID(3);
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_NE(pLoaded->pPCData, nullptr);
    EXPECT_EQ(+pLoaded->pPCData->uiExperience, 4242u);
    EXPECT_EQ(pLoaded->usDead, 1);
    EXPECT_STREQ(pLoaded->zPendingPosition, "NP_Somewhere");
    EXPECT_EQ(pLoaded->ubPendingLevel, 9);
    // A pointer from an earlier run would mean nothing, so loading has to link the node to the
    // current database again.
    EXPECT_EQ(pLoaded->pNPCData, &npcs[3]);
    EXPECT_EQ(pLoaded->fBound, 0);
    ASSERT_NE(pLoaded->plsStock, nullptr);
    ASSERT_EQ(PLLength(pLoaded->plsStock), 2);
    EXPECT_EQ(static_cast<NPCStockEntry*>(PLGet(pLoaded->plsStock, 1))->ubData[19], 0x11);
    EXPECT_EQ(NPCNodeFromID(5)->ubAttitude, 12);
    EXPECT_EQ(SavedBody(), body) << "a second save writes the same bytes";
}

TEST_F(NPCTable, OlderChunksLoad)
{
    npcs.Reset(); // every NPC lasting: the load adds what the chunk lacks
    NPCNodeRecord withRecord = NodeOf(1);
    withRecord.pPCDataSlot = 1;
    withRecord.usDead = 0xFFFF;
    // Version 2: character records of 6236 bytes, then the stock lists.
    ChunkBytes v2;
    // In version 2 the character record follows the nodes without a size in front, unlike in
    // version 3. Only the second node has one. Then come the stock lists in node order: a count of
    // 0, then a count of 1 with its single entry of 20 bytes.
    v2.U8(2).U32(2).Node(NodeOf(0)).Node(withRecord).Fill(6236, 0x01).U32(0).U32(1).Fill(20, 7);
    ASSERT_TRUE(Load(v2.bytes));
    const NPCNode* pNode = NPCNodeFromID(1);
    ASSERT_NE(pNode, nullptr);
    ASSERT_NE(pNode->pPCData, nullptr);
    const auto* pPC = reinterpret_cast<const UINT8*>(pNode->pPCData);
    // Byte 6235 is the last one the old record supplies, and 6236 the first one beyond it.
    EXPECT_EQ(pPC[6235], 0x01);
    EXPECT_EQ(pPC[6236], 0x00) << "the rest of the record stays zero";
    EXPECT_EQ(pPC[sizeof(PCRecord) - 1], 0x00);
    EXPECT_EQ(pNode->usDead, 0) << "-1 of old games reads as alive";
    ASSERT_NE(pNode->plsStock, nullptr);
    EXPECT_EQ(PLLength(pNode->plsStock), 1);
    // The chunk brings NPCs 0 and 1, and the other four are added from the database.
    EXPECT_EQ(NPCTableCount(), 6) << "the NPCs the chunk lacks get nodes";
    EXPECT_NE(NPCNodeFromID(5), nullptr);

    // Version 1: no stock lists.
    ChunkBytes v1;
    v1.U8(1).U32(1).Node(NodeOf(0));
    EXPECT_TRUE(Load(v1.bytes));
    // Gold 123 comes from NodeOf, so the node from the chunk is kept and not replaced by a fresh
    // one for the same NPC.
    EXPECT_EQ(NPCNodeFromID(0)->iGold, 123);
}

// One row of the refused input: the body to load, and a piece of text that the debug output has to
// contain.
struct RefusedCase
{
    const char* zName;
    std::vector<UINT8> body;
    const char* zLine;
};

TEST_F(NPCTable, BadChunksLoadWhatIsValidAndSayWhy)
{
    NPCNodeRecord strange = NodeOf(40); // the database has 6 NPCs
    NPCNodeRecord withRecord = NodeOf(2);
    withRecord.pPCDataSlot = 1;
    // The sizes miss on purpose. The cut node has 100 of its 317 bytes, the cut record 10 of the
    // 6242 it announces, and the cut stock list 30 of the 60 that three entries need. Each row is
    // meant to fail at one place, so the text names the reason.
    const RefusedCase cases[] = {
        {"empty", {}, "too short for its header"},
        {"unknown version", ChunkBytes().U8(9).U32(1).Node(NodeOf(0)).bytes, "version 9"},
        {"node cut short", ChunkBytes().U8(3).U32(2).Node(NodeOf(0)).Fill(100, 0).bytes,
         "node 1 is cut short"},
        {"huge count", ChunkBytes().U8(3).U32(0xFFFFFFFF).Node(NodeOf(0)).bytes,
         "more than the table holds"},
        {"record too large",
         ChunkBytes().U8(3).U32(1).Node(withRecord).U32(100000).Fill(64, 0).bytes,
         "character record of 100000 bytes"},
        {"record cut short", ChunkBytes().U8(3).U32(1).Node(withRecord).U32(6242).Fill(10, 0).bytes,
         "character record of 6242 bytes"},
        {"stock cut short", ChunkBytes().U8(3).U32(1).Node(NodeOf(0)).U32(3).Fill(30, 0).bytes,
         "stock list is cut short"},
        {"trailing bytes", ChunkBytes().U8(3).U32(1).Node(NodeOf(0)).U32(0).Fill(3, 0).bytes,
         "3 bytes after"},
        {"unknown NPC", ChunkBytes().U8(3).U32(2).Node(NodeOf(1)).Node(strange).U32(0).U32(0).bytes,
         "names NPC 40"},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // The capture is made anew for each row, so the text has to come from this row's load and
        // not from an earlier one.
        fixtures::CapturedDebugOutput log;
        EXPECT_FALSE(Load(c.body));
        EXPECT_TRUE(log.Contains(c.zLine));
        // Every database NPC is in the table afterwards all the same; the
        // refused node's position went to one of them.
        for (INT32 n = 0; n < 6; ++n)
            EXPECT_NE(NPCNodeFromID(n), nullptr) << n;
        // Exactly six also rules out a second node for an NPC that the chunk had already supplied.
        EXPECT_EQ(NPCTableCount(), 6);
    }
    EXPECT_EQ(NPCNodeFromID(40), nullptr);
}

TEST_F(NPCTable, ARefusedNodeDoesNotCostTheOthersTheirStock)
{
    // Node 0 names an NPC the database lacks; node 1 is a merchant with two
    // stock entries, which load all the same.
    const std::vector<UINT8> body = ChunkBytes()
                                        .U8(3)
                                        .U32(2)
                                        .Node(NodeOf(40))
                                        .Node(NodeOf(1))
                                        .U32(0)
                                        .U32(2)
                                        .Fill(20, 0x31)
                                        .Fill(20, 0x32)
                                        .bytes;
    fixtures::CapturedDebugOutput log;
    EXPECT_FALSE(Load(body));
    EXPECT_TRUE(log.Contains("names NPC 40"));
    const NPCNode* pMerchant = NPCNodeFromID(1);
    ASSERT_NE(pMerchant, nullptr);
    ASSERT_NE(pMerchant->plsStock, nullptr);
    ASSERT_EQ(PLLength(pMerchant->plsStock), 2);
    // The stock lists follow the order of nodes in the chunk, the refused one included. If its
    // count of 0 were passed over, the merchant would get that 0 and lose its entries. Byte 0x32
    // shows that the second entry is in its place.
    EXPECT_EQ(static_cast<const NPCStockEntry*>(PLGet(pMerchant->plsStock, 1))->ubData[0], 0x32);
    // Both counts and all 40 bytes of entries are used up, so nothing is left to report.
    EXPECT_FALSE(log.Contains("bytes after the stock lists"));
}

TEST_F(NPCTable, AChunkInASaveFileIsReadWithinItsBounds)
{
    npcs.Reset();
    const std::vector<UINT8> body = SavedBody();
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("two.sav"));
        ASSERT_TRUE(file.BeginChunk(ID_NPCT));
        ASSERT_TRUE(file.Write(body.data(), UINT32(body.size())));
        ASSERT_TRUE(file.EndChunk());
        // A second chunk follows directly, so reading past the end of the first would pick up
        // these eight bytes.
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("NEXT")));
        const UINT8 tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_TRUE(file.Write(tail, sizeof(tail)));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("two.sav"));
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_TRUE(LoadNPCTable(&file)) << "the next chunk's bytes are not read as trailing";
    EXPECT_EQ(NPCTableCount(), 6);
}

TEST_F(NPCTable, AttitudeBandsAndTheirSetting)
{
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(1);
    // The pairs sit on the edges of the bands: 66 and above is band 0, 33 to 65 is band 1, and 32
    // and below is band 2.
    const std::pair<UINT8, INT32> bands[] = {{100, 0}, {66, 0}, {65, 1}, {33, 1}, {32, 2}, {0, 2}};
    for (auto [ubAttitude, iBand] : bands)
    {
        pNode->ubAttitude = ubAttitude;
        EXPECT_EQ(NPCAttitudeBand(pNode), iBand) << int(ubAttitude);
    }
    pNode->ubAttitude = 40;
    SetNPCAttitudeBand(pNode, 1); // already in band 1: unchanged
    EXPECT_EQ(pNode->ubAttitude, 40);
    SetNPCAttitudeBand(pNode, 0);
    // Moving to another band writes a fixed value, 75 for band 0 and 25 for band 2, whatever the
    // attitude was before.
    EXPECT_EQ(pNode->ubAttitude, 75);
    SetNPCAttitudeBand(pNode, 2);
    EXPECT_EQ(pNode->ubAttitude, 25);
}

TEST_F(NPCTable, AFactionNPCTakesThePartyStandingOrTurnsNeutralForARival)
{
    npcs[1].ubFaction = 4;
    npcs[1].ubRivalFaction = 7;
    npcs[2].ubFaction = 7;
    npcs.Reset();
    bool fActive = false;
    services.fakes.combat.onFactionStanding = [](INT32) { return 90; };
    // fActive is captured by reference, so changing it below changes the answer without installing
    // the fake again.
    services.fakes.combat.onFactionActive = [&](INT32) { return fActive; };
    NPCNode* pNode = NPCNodeFromID(1);
    pNode->ubAttitude = 10;
    EXPECT_EQ(NPCAttitude(pNode), 90) << "inactive faction: the standing";
    fActive = true;
    // With the faction active, the node's own attitude of 10 counts and the standing of 90 does
    // not.
    EXPECT_EQ(NPCAttitude(pNode), 10);
    AddMember(1).uiHP = 5;
    // The member in slot 1 is tied to the node of NPC 2, whose faction 7 is the rival of NPC 1.
    // That alone moves the result from 10 to 50.
    gStatus.XChar[1].iNPCIndex = NPCNodeFromID(2)->ubTableIndex;
    EXPECT_EQ(NPCAttitude(pNode), 50) << "a member of the rival faction in the party";
}

TEST_F(NPCTable, GiftsAndApproachesChangeAttitude)
{
    npcs[1].usPrice = 100;
    npcs[1].bCharm = 10;
    npcs.Reset();
    // Skill 22 of the member in slot 2 sets the bonus on gifts and charm. All the reactions below
    // name that slot as the one who acts.
    AddMember(2).Skill[22].uiCurrent = 50;
    NPCNode* pNode = NPCNodeFromID(1);
    pNode->ubAttitude = 40;
    gStatus.uiPartyGold = 500;
    NPCReact(pNode, NPC_REACT_GOLD_GIFT, 2, 50);
    // The gift counts for more than its gold: 50 / 5 = 10 percent on top makes 55, and 100 - 55
    // leaves 45. The party pays just the 50.
    EXPECT_EQ(pNode->usPriceLeft, 45) << "50 plus 50 x (50 / 5) / 100";
    EXPECT_EQ(+gStatus.uiPartyGold, 450u);
    EXPECT_EQ(pNode->ubAttitude, 40);
    NPCReact(pNode, NPC_REACT_GOLD_GIFT, 2, 50); // paid up: won over
    // The second gift is again worth 55, which covers the remaining 45. The attitude jumps to 75,
    // the value that SetNPCAttitudeBand gives band 0.
    EXPECT_EQ(pNode->ubAttitude, 75);
    EXPECT_EQ(pNode->usPriceLeft, 100) << "the price starts again";

    gStatus.uiGameSeconds = 1000;
    NPCReact(pNode, NPC_REACT_CHARM, 2, 0);
    // The NPC's own bCharm of 10 and 50 x 2 / 100 = 1 from the skill are added: 75 + 10 + 1 = 86.
    EXPECT_EQ(pNode->ubAttitude, 75 + 10 + 50 * 2 / 100);
    EXPECT_EQ(pNode->fCharmed, 1);
    NPCReact(pNode, NPC_REACT_CHANGE, 2, 500);
    // Changes stop at 99 above and at 0 below, so 500 either way cannot wrap around.
    EXPECT_EQ(pNode->ubAttitude, 99) << "clamped";
    NPCReact(pNode, NPC_REACT_CHANGE, 2, -500);
    EXPECT_EQ(pNode->ubAttitude, 0);

    // The charm was used at 1000 seconds and wears off after more than 43200, so it still holds at
    // 44200 and ends at 44201.
    gStatus.uiGameSeconds = 1000 + 43200;
    UpdateNPCTimers(10);
    EXPECT_EQ(pNode->fCharmed, 1) << "exactly half a day is not past";
    gStatus.uiGameSeconds += 1;
    UpdateNPCTimers(10);
    EXPECT_EQ(pNode->fCharmed, 0);
}

TEST_F(NPCTable, ScriptNamesAndLookups)
{
    // The fixture's database ends at NPC 5, and this test needs NPCs 32 and 39, so it uses a
    // larger one of its own.
    gametest::NPCDatabase big(40);
    std::strcpy(big[32].zScriptName, "KX42A");
    std::strcpy(big[5].zScriptName, "Smith");
    big.Reset();
    EXPECT_STREQ(NPCScriptName(NPCNodeFromID(32)), "KX42A");
    gubFacts[68] = 1;
    // Fact 68 switches the name of NPC 32 from KX42A to KX42B when it is asked for; the database
    // record was not touched in between.
    EXPECT_STREQ(NPCScriptName(NPCNodeFromID(32)), "KX42B");
    // The lookup ignores case: the record says Smith.
    EXPECT_EQ(NPCNodeByScriptName("smith"), NPCNodeFromID(5));
    EXPECT_EQ(NPCNodeByScriptName("nobody"), nullptr);
    EXPECT_EQ(NPCNodeByIndex(-1), nullptr);
    // Forty nodes have the positions 0 to 39, so 40 is the first one outside the table.
    EXPECT_EQ(NPCNodeByIndex(40), nullptr);
    EXPECT_EQ(NPCDeadFromID(39), 0);
    NPCNodeFromID(39)->usDead = 0x0101;
    EXPECT_EQ(NPCDeadFromID(39), 1) << "the low byte";
}
TEST_F(NPCTable, TriggerNPCsAreBoundToTheirTriggers)
{
    const char16_t wzName[] = u"Sage";
    std::memcpy(npcs[2].zName, wzName, sizeof(wzName));
    npcs[2].fTriggerTalk = 1;
    std::memcpy(npcs[3].zName, u"Ghost", sizeof(u"Ghost"));
    npcs[3].fTalkWithoutMonster = 1;
    npcs.Reset();
    // Only the address of this byte matters, as a non-null pointer to hand out. It is never read
    // as a Trigger here.
    static UINT8 trigger;
    std::vector<std::string> asked;
    services.fakes.level.onFindTrigger = [&](const char* zName) -> Trigger*
    {
        asked.push_back(zName);
        return std::string(zName) == "_Sage" ? reinterpret_cast<Trigger*>(&trigger) : nullptr;
    };
    BindTriggerNPCs();
    // Either flag, fTriggerTalk or fTalkWithoutMonster, leads to a search. The trigger's name is
    // the NPC's name with an underscore in front.
    EXPECT_EQ(asked, (std::vector<std::string>{"_Sage", "_Ghost"}));
    const NPCNode* pSage = NPCNodeFromID(2);
    EXPECT_EQ(pSage->fBound, 1);
    EXPECT_EQ(pSage->fHasMonster, 0);
    EXPECT_EQ(services.fakes.log.Arguments("Level.BindTriggerNPC"),
              (std::vector<std::string>{"ptr " + std::to_string(pSage->ubTableIndex)}));
    EXPECT_EQ(NPCNodeFromID(3)->fBound, 0) << "no trigger of its name";
    // At the next level load a bound trigger NPC is detached first.
    asked.clear();
    services.fakes.level.onFindTrigger = [](const char*) -> Trigger* { return nullptr; };
    BindTriggerNPCs();
    // No trigger is found this time, so the flag would still be 1 from the first call if the old
    // binding were not undone.
    EXPECT_EQ(NPCNodeFromID(2)->fBound, 0);
}
} // namespace
