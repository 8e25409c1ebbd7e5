// Merchants: prices with the merchant's factors and the party's trade skill
// in exact fractions, the stock's merging and removal, purchases in stacks,
// sales, and the timed top-up and daily restock.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "npc/ConversationServicesImpl.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScripting.h"

namespace
{
// Pricing, stock and deals run against a small item database that the fixture installs in place of
// the real one. These numbers are indexes into it, so their order must match the list in SetUp.
// Goods on sale hang on m_node, the merchant's standing list on m_db, while gold, party items and
// the clock are in the global gStatus. A test fills these, calls a deal or an update and reads the
// same places back; ScriptedRandom fixes the draws where chance decides.
enum DemoItem : INT32
{
    SWORD = 0,  // plain, 10 gold
    ARROWS = 1, // type 4, stacks of 99, 1 gold
    POTION = 2, // stackable, stacks of 20, 3 gold
    WAND = 3,   // charged, 150 gold
    KEY = 4,    // never sold
    GEM = 5,    // plain, 3 gold
    BANNER = 6, // plain, type 9 (not bought by a picky merchant)
    ITEM_COUNT = 7,
};

constexpr UINT32 TRADE_SKILL = 22;

ItemDBRecord Item(UINT8 ubType, UINT8 ubKind, UINT8 ubStack, INT32 iValue, UINT8 ubFlags = 0)
{
    // Fields not named here stay 0, among them the level that the restock test counts on.
    ItemDBRecord r{};
    r.ubType = ubType;
    r.ubMultiKind = ubKind;
    r.ubMaxPerSlot = ubStack;
    r.iValue = iValue;
    r.ubFlags = ubFlags;
    return r;
}

class Merchant : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The globals are saved before they are overwritten; TearDown needs the old values.
        m_pSavedItems = gpItemDB;
        m_uiSavedCount = gXStatus.uiItemsInDatabase;
        // The arguments are type, stacking kind, stack size, value and flags, in the order of
        // DemoItem.
        m_items = {Item(0, MULTI_SINGLE, 0, 10),    Item(4, MULTI_STACK, 99, 1),
                   Item(16, MULTI_STACK, 20, 3),    Item(19, MULTI_CHARGED_MAX, 0, 150),
                   Item(24, MULTI_SINGLE, 0, 0, 2), Item(15, MULTI_SINGLE, 0, 3),
                   Item(9, MULTI_SINGLE, 0, 40)};
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = ITEM_COUNT;
        m_db.fMerchant = 1;
        // The merchant pays half the value and asks one and a half times it; with all 32 bits set
        // it buys any type.
        SetFactors(0.5f, 1.5f, 0xFFFFFFFFu);
        m_db.plsStockList = PLCreate();
        m_node.pNPCData = &m_db;
        gStatus.Char = nullptr;
        gStatus.XChar = nullptr;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        gStatus.uiPartyGold = 100;
        gStatus.uiPartyItemCount = 0;
        // The clock starts at 1000, so a delay and the moment it ends are different numbers in the
        // checks.
        gStatus.uiGameSeconds = 1000;
        gStatus.fGameStarted = 1;
    }

    void TearDown() override
    {
        FreeNPCMerchantStock(&m_node);
        FreeNPCStockList(m_db.plsStockList);
        // m_items is destroyed after TearDown, so the global pointer has to leave it here.
        gpItemDB = m_pSavedItems;
        gXStatus.uiItemsInDatabase = m_uiSavedCount;
        ClearNPCScriptState();
        ClearNPCInteractionState();
        FreeStatusChars(&gStatus);
        gStatus.uiPartyItemCount = 0;
        gStatus.uiPartyGold = 0;
        gStatus.uiGameSeconds = 0;
        gStatus.fGameStarted = 0;
    }

    // The factors and the type mask are copied as raw bytes to offsets 0, 4 and 8. Bit n of the
    // mask allows item type n.
    void SetFactors(float flBuy, float flSell, UINT32 uiTypes)
    {
        std::memcpy(m_db.MerchantData, &flBuy, 4);
        std::memcpy(m_db.MerchantData + 4, &flSell, 4);
        std::memcpy(m_db.MerchantData + 8, &uiTypes, 4);
    }

    // A trader in slot 2 with that much of the trade skill.
    void Trader(UINT32 uiSkill)
    {
        // Slot 2 is reused, so a second call replaces the skill and does not add another trader.
        PCRecord& pc = gStatus.Char[2];
        // The slot also gets hit points, no bad condition and the occupied flag, so that it stands
        // for a present and able party member.
        pc.uiHP = 10;
        pc.uiWorstCondition = 0;
        pc.uiExpLevel = 1;
        pc.Skill[TRADE_SKILL].uiCurrent = uiSkill;
        gStatus.XChar[2].fOccupied = 1;
    }

    void ListInDatabase(INT32 iItem, UINT8 ubCount, bool fAlways)
    {
        // The entry passes to the list, which is released by FreeNPCStockList in TearDown, so it
        // is not freed here.
        auto* pEntry = static_cast<MerchantStockEntry*>(std::calloc(1, sizeof(MerchantStockEntry)));
        *pEntry = {iItem, ubCount, UINT8(fAlways ? 1 : 0)};
        PLAdoptAppend(m_db.plsStockList, pEntry);
    }

    // Units are counted in two ways. Seven potions are one entry with ubCount 7 and ubQuantity 1;
    // two swords are one entry with ubCount 1 and ubQuantity 2. Entries with the same item number
    // are added up, so arrows count 25 for each quiver.
    INT32 Units(INT32 iItem) const
    {
        INT32 n = 0;
        for (INT32 i = 0; i < NPCStockCount(&m_node); ++i)
        {
            const NPCStockItem* p = GetNPCStockEntry(&m_node, i);
            if (p->Item.iItemNo == iItem)
                n += m_items[size_t(iItem)].ubMultiKind == MULTI_STACK ? p->Item.ubCount
                                                                       : p->ubQuantity;
        }
        return n;
    }

    fixtures::ServiceFakes m_fakes;
    fixtures::CapturedDebugOutput m_debug;
    std::vector<ItemDBRecord> m_items;
    ItemDBRecord* m_pSavedItems = nullptr;
    UINT32 m_uiSavedCount = 0;
    NPCDBEntry m_db{};
    NPCNode m_node{};
};

// flBuy is the factor when the merchant pays and flSell when it asks; fPartyBuys chooses between
// them. With 0.5 and 1.5, a skill of 100 moves them to 0.7 and 1.3, and 600 brings both to 1.0.
struct PriceCase
{
    const char* zName;
    float flBuy;
    float flSell;
    UINT32 uiSkill;
    INT32 iItem;
    // The unit price is truncated before it is multiplied: five potions at 1.3 x 3 = 3.9 cost 3
    // each, 15 in all and not 19. For arrows, 25 pieces are priced as one quiver.
    INT32 iCount;
    // An unidentified item is worth a quarter: 150 / 4 = 37.5 gives 37 for the wand. The gem's
    // price would fall below 1 and is raised to 1.
    bool fIdentified;
    bool fPartyBuys;
    INT32 iPrice;
};

// The float products of the cases marked "float" truncate one lower
// (0.7f x 10 is 6.99...); the merchant's prices are the exact ones.
const PriceCase PRICE_CASES[] = {
    {"skill 100 buys at 1.3", 0.5f, 1.5f, 100, SWORD, 1, true, true, 13},
    {"skill 100 sells at 0.7 (float 6)", 0.5f, 1.5f, 100, SWORD, 1, true, false, 7},
    {"skill 600 buys at 1.0", 0.5f, 1.5f, 600, SWORD, 1, true, true, 10},
    {"skill 600 sells at 1.0", 0.5f, 1.5f, 600, SWORD, 1, true, false, 10},
    {"no skill buys at 1.5", 0.5f, 1.5f, 0, SWORD, 1, true, true, 15},
    {"no skill sells at 0.5", 0.5f, 1.5f, 0, SWORD, 1, true, false, 5},
    {"0.35 of 40 (float 13)", 0.35f, 1.0f, 0, BANNER, 1, true, false, 14},
    {"a stack pays per unit, truncated", 0.5f, 1.5f, 100, POTION, 5, true, true, 15},
    {"a single stackable", 0.5f, 1.5f, 100, POTION, 1, true, true, 3},
    {"arrows by the quiver of 25", 0.5f, 1.5f, 0, ARROWS, 25, true, true, 1},
    {"unidentified 3-gold gem is 1, never 0", 0.5f, 1.5f, 100, GEM, 1, false, false, 1},
    {"unidentified wand is a quarter", 1.0f, 1.0f, 0, WAND, 1, false, true, 37},
    {"a factor of 0 becomes 0.1", 0.0f, 0.0f, 0, WAND, 1, true, false, 15},
    {"a negative factor becomes 0.1", -1.0f, -0.5f, 0, WAND, 1, true, true, 15},
};

TEST_F(Merchant, PricesFollowTheFactorsTheTradeSkillAndTheItem)
{
    for (const PriceCase& c : PRICE_CASES)
    {
        SCOPED_TRACE(c.zName);
        // Factors and skill are written anew for each row, so no row depends on the one before.
        SetFactors(c.flBuy, c.flSell, 0xFFFFFFFFu);
        Trader(c.uiSkill);
        EXPECT_EQ(PriceOfItemNumber(&m_node, c.iItem, c.fPartyBuys, c.iCount, c.fIdentified),
                  c.iPrice);
    }
}

TEST_F(Merchant, TheQuantityDialogAsksTheOpenMerchantsPrice)
{
    Trader(100);
    // The service call names no merchant; the price comes from the NPC of the interaction state.
    GetNPCInteractionState().pNPC = &m_node;
    PCItem potions{};
    potions.iItemNo = POTION;
    potions.ubCount = 4;
    potions.fIdentified = 1;
    ConversationServicesImpl conversation;
    // One potion costs 1.3 x 3 = 3.9, so 3, and brings 0.7 x 3 = 2.1, so 2; both are then
    // multiplied by 4.
    EXPECT_EQ(conversation.ItemTradePrice(&potions, true), 4 * 3);
    EXPECT_EQ(conversation.ItemTradePrice(&potions, false), 4 * 2);
}

TEST_F(Merchant, AddingMergesByItemAndKeepsArrowsInQuiversOfTwentyFive)
{
    // The return value is the index of the entry that took the goods, so the second lot of potions
    // gives 0 again.
    EXPECT_EQ(AddItemToNPCStock(&m_node, POTION, 3), 0);
    EXPECT_EQ(AddItemToNPCStock(&m_node, POTION, 4), 0);
    EXPECT_EQ(AddItemToNPCStock(&m_node, SWORD, 2), 1);
    // Two arrows here mean two quivers. They do not merge but become entries 2 and 3, and the
    // index of the last one is returned.
    EXPECT_EQ(AddItemToNPCStock(&m_node, ARROWS, 2), 3);
    EXPECT_EQ(AddItemToNPCStock(&m_node, ITEM_COUNT, 1), -1) << "beyond the database";
    ASSERT_EQ(NPCStockCount(&m_node), 4);
    const NPCStockItem* pPotions = GetNPCStockEntry(&m_node, 0);
    EXPECT_EQ(pPotions->Item.ubCount, 7);
    EXPECT_EQ(pPotions->ubQuantity, 1);
    EXPECT_EQ(pPotions->Item.fIdentified, 1);
    const NPCStockItem* pSwords = GetNPCStockEntry(&m_node, 1);
    EXPECT_EQ(pSwords->Item.ubCount, 1);
    EXPECT_EQ(pSwords->ubQuantity, 2);
    for (INT32 i = 2; i < 4; ++i)
    {
        EXPECT_EQ(GetNPCStockEntry(&m_node, i)->Item.ubCount, 25);
        EXPECT_EQ(GetNPCStockEntry(&m_node, i)->ubQuantity, 1);
    }

    // A count of 0 is refused, and so is index 9 with only four entries.
    EXPECT_FALSE(RemoveFromNPCStock(&m_node, 0, 0));
    EXPECT_FALSE(RemoveFromNPCStock(&m_node, 9, 1));
    // Ten are taken from seven. The emptied entry stays in the list, so index 1 below is still the
    // sword and pPotions can still be read.
    EXPECT_TRUE(RemoveFromNPCStock(&m_node, 0, 10));
    EXPECT_EQ(pPotions->Item.ubCount, 0) << "not below 0";
    EXPECT_EQ(pPotions->ubQuantity, 0);
    EXPECT_TRUE(RemoveFromNPCStock(&m_node, 1, 1));
    EXPECT_EQ(pSwords->ubQuantity, 1);
}

TEST_F(Merchant, EmptyEntriesAreAllDeletedEvenSideBySide)
{
    // The zeros stand at the start, side by side in the middle and at the end. A loop that steps
    // on after a deletion would skip the neighbour that moved up.
    const UINT8 quantities[] = {0, 0, 1, 0, 0, 2, 0};
    for (UINT8 q : quantities)
    {
        // Arrows are used because each call makes a new entry; another item would merge into one.
        const INT32 i = AddItemToNPCStock(&m_node, ARROWS, 1);
        GetNPCStockEntry(&m_node, i)->ubQuantity = q;
    }
    DeleteEmptyStockEntries(&m_node);
    ASSERT_EQ(NPCStockCount(&m_node), 2);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->ubQuantity, 1);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 1)->ubQuantity, 2);
}

TEST_F(Merchant, ThirtyPotionsInStacksOfTwentyArriveAsTwentyAndTen)
{
    Trader(100);
    AddItemToNPCStock(&m_node, POTION, 35);
    // -1 is no possible remainder, so the check of iLeft shows that the purchase wrote it.
    INT32 iLeft = -1;
    ASSERT_TRUE(BuyItemFromNPC(&m_node, 0, 30, false, &iLeft));
    ASSERT_EQ(UINT32(gStatus.uiPartyItemCount), 2u);
    EXPECT_EQ(gStatus.PartyItem[0].iItemNo + gStatus.PartyItem[1].iItemNo, 2 * POTION);
    // The sum and the larger stack are checked, so the test does not depend on which stack arrives
    // first.
    EXPECT_EQ(gStatus.PartyItem[0].ubCount + gStatus.PartyItem[1].ubCount, 30);
    EXPECT_EQ(std::max(gStatus.PartyItem[0].ubCount, gStatus.PartyItem[1].ubCount), 20);
    EXPECT_EQ(iLeft, 5);
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 100u - 30u * 3u) << "30 x (1.3 x 3, truncated)";
    EXPECT_EQ(Units(POTION), 5);
}

TEST_F(Merchant, BuyingTheLastPieceRemovesTheEntryAndBadIndexesAreRefused)
{
    Trader(0);
    AddItemToNPCStock(&m_node, GEM, 1);
    AddItemToNPCStock(&m_node, SWORD, 1);
    INT32 iLeft = -1;
    // Two entries have the indexes 0 and 1, so 2 is just beyond the end.
    EXPECT_FALSE(BuyItemFromNPC(&m_node, 2, 1, false, &iLeft));
    ASSERT_TRUE(BuyItemFromNPC(&m_node, 1, 1, false, &iLeft));
    EXPECT_EQ(iLeft, 0);
    // Without skill the sword costs 10 x 1.5 = 15.
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 100u - 15u);
    ASSERT_EQ(NPCStockCount(&m_node), 1);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->Item.iItemNo, GEM);
    // Without gold the deal still moves the goods.
    ASSERT_TRUE(BuyItemFromNPC(&m_node, 0, 1, true, &iLeft));
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 85u);
    EXPECT_EQ(NPCStockCount(&m_node), 0);
    EXPECT_EQ(UINT32(gStatus.uiPartyItemCount), 2u);
}

TEST_F(Merchant, SalesPayTheBuyingPriceAndAreRefusedForKeptOrUnwantedItems)
{
    Trader(100);
    // The bits stand for types 0, 16 and 24: sword, potion and key. The key's type is allowed on
    // purpose, so its refusal comes from the item itself, whereas the banner fails by its type.
    SetFactors(0.5f, 1.5f, 1u << 0 | 1u << 16 | 1u << 24);
    PCItem sword{};
    sword.iItemNo = SWORD;
    sword.ubCount = 1;
    sword.fIdentified = 1;
    PCItem key = sword;
    key.iItemNo = KEY;
    PCItem banner = sword;
    banner.iItemNo = BANNER;
    EXPECT_FALSE(NPCBuysItem(&m_node, &key)) << "never for sale";
    EXPECT_FALSE(SellItemToNPC(&m_node, &key, 1, false));
    EXPECT_FALSE(SellItemToNPC(&m_node, &banner, 1, false)) << "type 9 is not bought";
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 100u);
    EXPECT_FALSE(NPCBuysItemType(&m_node, 26));

    ASSERT_TRUE(SellItemToNPC(&m_node, &sword, 1, false));
    // 0.7 x 10 = 7 is paid for the sword; the second sale brings the gold to 114.
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 107u);
    ASSERT_TRUE(SellItemToNPC(&m_node, &sword, 1, false));
    EXPECT_EQ(Units(SWORD), 2) << "sold pieces join one entry";

    PCItem potions = sword;
    potions.iItemNo = POTION;
    potions.ubCount = 6;
    ASSERT_TRUE(SellItemToNPC(&m_node, &potions, 6, false));
    // Six potions bring 2 each, from 2.1 truncated, so 12 are added.
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 114u + 6u * 2u);
    EXPECT_EQ(Units(POTION), 6);
}

// Random(3) draws 0, 1 or 2 from these generator values.
constexpr INT32 DRAW_0_OF_3 = 0;
// The values fit a generator scaled over 0 to 32767: 11000 x 3 / 32768 is just above 1, and 30000
// gives 2.7, so 2.
constexpr INT32 DRAW_1_OF_3 = 11000;
constexpr INT32 DRAW_2_OF_3 = 30000;

TEST_F(Merchant, AlwaysItemsAreToppedUpOnlyWhenHalfGone)
{
    ListInDatabase(POTION, 4, true);
    struct Case
    {
        INT32 iStocked;
        INT32 iDraw;
        INT32 iAfter;
    };
    // Of 4 potions, 3 are more than half and stay untouched. With 2 left the shortfall is 2, and
    // the draw sets how much comes: 0 brings half as much again (3), 1 brings half (1), 2 brings
    // just the shortfall. An empty stock with draw 2 gets the full 4.
    const Case cases[] = {{3, DRAW_0_OF_3, 3},
                          {2, DRAW_0_OF_3, 5},
                          {2, DRAW_1_OF_3, 3},
                          {2, DRAW_2_OF_3, 4},
                          {0, DRAW_2_OF_3, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iStocked);
        // The stock of the previous case has to go, or its potions would merge with the new ones.
        FreeNPCMerchantStock(&m_node);
        if (c.iStocked > 0)
            AddItemToNPCStock(&m_node, POTION, c.iStocked);
        fixtures::ScriptedRandom random({c.iDraw});
        // Both restock times at second 1000.
        const UINT32 uiStamp = 1000;
        // The stamps are set back for each case, so the twelve hours are counted from 1000 and not
        // from an earlier update.
        std::memcpy(m_node.ubReserved14, &uiStamp, 4);
        std::memcpy(m_node.ubReserved14 + 4, &uiStamp, 4);
        // Not yet twelve hours: nothing happens.
        gStatus.uiGameSeconds = 1000 + 43200;
        UpdateNPCStock(&m_node, false);
        EXPECT_EQ(Units(POTION), c.iStocked);
        // 43200 seconds are exactly twelve hours and not enough; one second more is.
        gStatus.uiGameSeconds = 1000 + 43201;
        // The return value speaks of the daily restock only, so it is false although potions may
        // have been added.
        EXPECT_FALSE(UpdateNPCStock(&m_node, false)) << "no daily restock yet";
        EXPECT_EQ(Units(POTION), c.iAfter);
    }
}

TEST_F(Merchant, TheDailyRestockSellsOffAndRefillsByChance)
{
    ListInDatabase(SWORD, 2, false);
    ListInDatabase(GEM, 1, false);
    ListInDatabase(POTION, 10, true);
    AddItemToNPCStock(&m_node, SWORD, 2);
    AddItemToNPCStock(&m_node, GEM, 1);
    AddItemToNPCStock(&m_node, WAND, 1); // sold to the merchant, not in its list
    AddItemToNPCStock(&m_node, POTION, 8);
    AddTimedItemToNPCStock(&m_node, BANNER, 1, 500000); // on its way
    // Every roll fails (Random(100) of this value is 99).
    fixtures::ScriptedRandom random({32766});
    // The node's restock times begin at 0, and 90000 is more than the 86400 seconds of a day.
    gStatus.uiGameSeconds = 90000;
    ASSERT_TRUE(UpdateNPCStock(&m_node, false));
    EXPECT_EQ(Units(SWORD), 0);
    EXPECT_EQ(Units(GEM), 0);
    EXPECT_EQ(Units(WAND), 0);
    // Eight of ten is more than half, so the potions are not topped up either.
    EXPECT_EQ(Units(POTION), 8) << "an always item stays";
    EXPECT_EQ(Units(BANNER), 1) << "a timed item stays";
    EXPECT_EQ(NPCStockCount(&m_node), 2) << "the emptied entries are deleted";

    // A day later every roll succeeds and the shortfalls come back.
    fixtures::ScriptedRandom lucky({0});
    // This is exactly one day after the last restock and already enough, unlike the twelve hours,
    // which must be exceeded.
    gStatus.uiGameSeconds = 90000 + 86400;
    ASSERT_TRUE(UpdateNPCStock(&m_node, false));
    // The shortfall of 2 plus its half gives 3, so the stock may exceed the listed 2. For the gem,
    // half of 1 is cut to 0 and a single one comes.
    EXPECT_EQ(Units(SWORD), 3) << "shortfall 2, half as much again";
    EXPECT_EQ(Units(GEM), 1);
}

TEST_F(Merchant, RestockBuildsTheStockByChanceClassSortedAndSkipsUnknownItems)
{
    ListInDatabase(SWORD, 3, false);
    ListInDatabase(POTION, 5, true);
    // This number lies beyond the item database; the entry is listed but must not reach the stock.
    ListInDatabase(ITEM_COUNT + 5, 1, true);
    {
        // The inner block ends this generator before the next one is set up.
        fixtures::ScriptedRandom unlucky({32766});
        RestockNPCMerchant(&m_node);
    }
    EXPECT_EQ(Units(SWORD), 0);
    EXPECT_EQ(Units(POTION), 5) << "always items always enter";
    EXPECT_EQ(NPCStockCount(&m_node), 1);

    // The sword's level 0 against a level-1 party is class 2: half the units.
    fixtures::ScriptedRandom draws({0, 32766, 0});
    RestockNPCMerchant(&m_node);
    EXPECT_EQ(ItemAvailabilityClass(&m_items[SWORD]), 2);
    // Half of three swords comes out as 2.
    EXPECT_EQ(Units(SWORD), 2);
    // The potions were in stock before the sword arrived, so the sword at index 0 shows that the
    // list is sorted and not just extended.
    ASSERT_EQ(NPCStockCount(&m_node), 2);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->Item.iItemNo, SWORD) << "type 0 sorts first";
}

TEST_F(Merchant, TimedItemsComeIntoStockWhenTheirTimeHasPassed)
{
    // The 600 is a delay from the current second 1000; the entry stores the absolute time 1600.
    const INT32 i = AddTimedItemToNPCStock(&m_node, WAND, 1, 600);
    ASSERT_EQ(i, 0);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->iReadyTime, 1600);
    gStatus.uiGameSeconds = 1599;
    CheckTimedStock(&m_node);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->iReadyTime, 1600);
    // Reaching the time is enough, it need not be exceeded. A ready time of 0 marks goods that are
    // in stock.
    gStatus.uiGameSeconds = 1600;
    CheckTimedStock(&m_node);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->iReadyTime, 0);
}
} // namespace
