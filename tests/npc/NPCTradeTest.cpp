// Trade lists and deals: the quantity rules of repeated clicks, whole
// stacks of ammunition, lines of items the merchant does not buy, the
// quantity the dialog chose, and a stock longer than the list buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "ui/Screens.h"

namespace
{
// These numbers are positions in m_items, which SetUp installs as the item database, so the two
// orders must be changed together.
constexpr INT32 SWORD = 0;
constexpr INT32 ARROWS = 1;
constexpr INT32 POTION = 2;
constexpr INT32 BANNER = 3;

ItemDBRecord Item(const char16_t* wzName, UINT8 ubType, UINT8 ubKind, UINT8 ubStack, INT32 iValue)
{
    ItemDBRecord r{};
    // The record starts zeroed, so a name shorter than the limit is already terminated; a longer
    // one is cut at ITEM_NAME_LENGTH.
    for (size_t i = 0; wzName[i] != 0 && i < ITEM_NAME_LENGTH; ++i)
        r.zName[i] = wzName[i];
    r.ubType = ubType;
    r.ubMultiKind = ubKind;
    r.ubMaxPerSlot = ubStack;
    r.iValue = iValue;
    r.ubFlags = ITEM_FLAG_ALWAYS_IDENTIFIED;
    return r;
}

// Replaces the global item database, party, screen and main screen variables with small ones of
// its own, and makes m_node the merchant being talked to. TearDown has to undo all this, because
// the globals point into members of the fixture.
class Trade : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pSavedItems = gpItemDB;
        m_uiSavedCount = gXStatus.uiItemsInDatabase;
        m_items = {Item(u"Sword", 0, MULTI_SINGLE, 0, 10), Item(u"Arrows", 4, MULTI_STACK, 99, 1),
                   Item(u"Potion", 16, MULTI_STACK, 20, 3),
                   Item(u"Banner", 9, MULTI_SINGLE, 0, 40)};
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = UINT32(m_items.size());
        // The merchant pays half of an item's value and asks one and a half times: a sword worth
        // 10 brings the party 5, and a potion worth 3 costs 4.5, cut to 4.
        const float flBuy = 0.5f;
        const float flSell = 1.5f;
        // Bit n stands for item type n. Bits 0, 4 and 16 cover the sword, arrows and potion; the
        // banner has type 9, whose bit is clear.
        const UINT32 uiTypes = 1u << 0 | 1u << 4 | 1u << 16; // not banners
        // The merchant data is a raw block with the buy factor at offset 0, the sell factor at 4
        // and the type mask at 8. Copying bytes avoids any question of alignment.
        std::memcpy(m_db.MerchantData, &flBuy, 4);
        std::memcpy(m_db.MerchantData + 4, &flSell, 4);
        std::memcpy(m_db.MerchantData + 8, &uiTypes, 4);
        m_db.fMerchant = 1;
        m_node.pNPCData = &m_db;
        gStatus.Char = nullptr;
        gStatus.XChar = nullptr;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        gStatus.uiPartyGold = 1000;
        gStatus.uiPartyItemCount = 0;
        gStatus.fGameStarted = 1;
        std::memset(&m_vars, 0, sizeof(m_vars));
        m_vars.iTextLeft = TEXT_BOX_LEFT;
        m_vars.iTextTop = TEXT_BOX_TOP;
        m_vars.iTextRight = TEXT_BOX_LEFT + 300;
        m_vars.iTextBottom = TEXT_BOX_TOP + 80;
        m_vars.iTextFont = -1;
        gpMGSV = &m_vars;
        m_savedScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        GetNPCInteractionState().pNPC = &m_node;
    }

    void TearDown() override
    {
        // The text boxes are released while gpMGSV still points at m_vars; after that the pointer
        // is dropped, since m_vars goes away with the fixture.
        MGSTextBoxFreeAll();
        gpMGSV = nullptr;
        gCurrentScreen.iScreenId = m_savedScreen;
        FreeNPCMerchantStock(&m_node);
        gpItemDB = m_pSavedItems;
        gXStatus.uiItemsInDatabase = m_uiSavedCount;
        ClearNPCScriptState();
        ClearNPCInteractionState();
        FreeStatusChars(&gStatus);
        gStatus.uiPartyItemCount = 0;
        gStatus.uiPartyGold = 0;
        gStatus.fGameStarted = 0;
    }

    // A line without text yields an empty string, because building a string from a null pointer is
    // undefined.
    std::u16string Line(UINT32 uiLine) const
    {
        const TextLine& line = MGSTextLine(TRADE_LIST_BUFFER, uiLine);
        return line.wString != nullptr ? std::u16string(line.wString) : std::u16string();
    }

    // Looks through the whole queue, so the result does not depend on what else the trade has
    // queued or in what order.
    bool Queued(INT32 iNode) const
    {
        for (const auto& pEvent : GetNPCScriptState().Queue)
            if (pEvent->uiType == STORY_RUN_NODE && pEvent->iNode == iNode)
                return true;
        return false;
    }

    fixtures::ServiceFakes m_fakes;
    fixtures::CapturedDebugOutput m_debug;
    std::vector<ItemDBRecord> m_items;
    ItemDBRecord* m_pSavedItems = nullptr;
    UINT32 m_uiSavedCount = 0;
    NPCDBEntry m_db{};
    NPCNode m_node{};
    MGSVars m_vars;
    INT32 m_savedScreen = 0;
};

TEST_F(Trade, ClicksOnOneStackableLineCountUpToItsCountAndShiftClicksDownToOne)
{
    AddItemToNPCStock(&m_node, SWORD, 1);
    AddItemToNPCStock(&m_node, POTION, 3);
    SetTradeSubMode(TRADE_BUY);
    ASSERT_EQ(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 2u);
    // The first click selects one potion, the next two raise it to 2 and 3, and the last two
    // change nothing because the stock holds three.
    for (INT32 i = 0; i < 5; ++i)
        SelectTradeLine(1, false, true);
    EXPECT_EQ(GetTradeState().iQuantity, 3) << "never above the entry's count";
    // The price is cut per item before multiplying: 4 times 3 is 12, whereas cutting the total of
    // 13.5 would give 13.
    EXPECT_EQ(TradeSelectionPrice(), 3 * 4) << "3 x (1.5 x 3, truncated)";
    // Two shift clicks bring 3 down to 1, and the third shows that the quantity stops there.
    SelectTradeLine(1, true, true);
    SelectTradeLine(1, true, true);
    SelectTradeLine(1, true, true);
    EXPECT_EQ(GetTradeState().iQuantity, 1);
    // Another line starts again at one; a plain item does not count up.
    SelectTradeLine(0, false, true);
    SelectTradeLine(0, false, true);
    EXPECT_EQ(GetTradeState().iQuantity, 1);
    EXPECT_EQ(GetTradeState().iSelectedLine, 0);
}

TEST_F(Trade, AmmunitionIsAlwaysTradedAsAWholeStack)
{
    AddItemToNPCStock(&m_node, ARROWS, 1);
    SetTradeSubMode(TRADE_BUY);
    SelectTradeLine(0, false, true);
    // The quantity is 25 although the slot limit of arrows is 99, and the shift click that follows
    // does not lower it.
    EXPECT_EQ(GetTradeState().iQuantity, 25);
    SelectTradeLine(0, true, true);
    EXPECT_EQ(GetTradeState().iQuantity, 25);
    ASSERT_TRUE(TradeExecute());
    // One purchase empties the merchant's entry, and the party receives the 25 arrows in a single
    // inventory slot.
    EXPECT_EQ(NPCStockCount(&m_node), 0);
    ASSERT_EQ(UINT32(gStatus.uiPartyItemCount), 1u);
    EXPECT_EQ(gStatus.PartyItem[0].ubCount, 25);
}

TEST_F(Trade, ALineOfAnItemTheMerchantDoesNotBuyIsGreyedAndItsSaleRefused)
{
    PCItem banner{};
    banner.iItemNo = BANNER;
    banner.ubCount = 1;
    banner.fIdentified = 1;
    PCItem sword = banner;
    sword.iItemNo = SWORD;
    ASSERT_TRUE(AddItemToPartyInventory(&banner, false, true));
    ASSERT_TRUE(AddItemToPartyInventory(&sword, false, true));
    ShowTradeSource(TRADE_SOURCE_PARTY);
    SetTradeSubMode(TRADE_SELL);
    ASSERT_EQ(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 2u);
    // The inventory keeps its sorted order: weapons first.
    EXPECT_EQ(Line(0), u"Sword5");
    // Name and price stand in the line's text with nothing between them: "Sword5" is the sword at
    // 10 x 0.5. The banner's type is not in the merchant's mask, so dashes take the place of a
    // price.
    EXPECT_EQ(Line(1), u"Banner---");
    EXPECT_EQ(MGSTextLine(TRADE_LIST_BUFFER, 1).ubFontPalette, 0);
    // An unwanted line can still be selected. The refusal comes when the deal is made: it queues
    // the merchant's answer and leaves the party's two items alone.
    SelectTradeLine(1, false, true);
    EXPECT_FALSE(TradeExecute());
    EXPECT_TRUE(Queued(NODE_DOES_NOT_BUY));
    EXPECT_EQ(UINT32(gStatus.uiPartyItemCount), 2u);

    // The sword sells, leaves the inventory and joins the stock.
    SelectTradeLine(0, false, true);
    ASSERT_TRUE(TradeExecute());
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 1005u);
    EXPECT_EQ(UINT32(gStatus.uiPartyItemCount), 1u);
    ASSERT_EQ(NPCStockCount(&m_node), 1);
    EXPECT_EQ(GetNPCStockEntry(&m_node, 0)->Item.iItemNo, SWORD);
}

TEST_F(Trade, TheQuantityTheDialogChoseIsTakenAsItStands)
{
    AddItemToNPCStock(&m_node, POTION, 10);
    SetTradeSubMode(TRADE_BUY);
    SelectTradeLine(0, false, true);
    TradeQuantityChosen(1);
    EXPECT_EQ(GetTradeState().iQuantity, 1) << "one item is one, not zero";
    TradeQuantityChosen(7);
    EXPECT_EQ(GetTradeState().iQuantity, 7);
    // Forty is more than the stock has, so the choice is cut to the ten potions there, and these
    // are what the deal below pays for: 10 x 4 = 40 gold.
    TradeQuantityChosen(40);
    EXPECT_EQ(GetTradeState().iQuantity, 10);
    ASSERT_TRUE(TradeExecute());
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 1000u - 10u * 4u);
}

TEST_F(Trade, AStockLongerThanTheListSaysHowManyEntriesItLeftOut)
{
    // Arrows added again do not join an existing entry, so this makes 400 entries. With 51 left
    // out, 349 are listed, and the notice takes the last line of the buffer.
    for (INT32 i = 0; i < 400; ++i)
        AddItemToNPCStock(&m_node, ARROWS, 1);
    SetTradeSubMode(TRADE_BUY);
    ASSERT_EQ(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), UINT32(TRADE_LIST_LINES));
    EXPECT_EQ(Line(TRADE_LIST_LINES - 1), u"(51 more not shown)");
    // The last line is the notice, so the last real entry stands one line above it. Lines and
    // stock entries run in step, so its line number is its stock index.
    EXPECT_EQ(StockIndexForLine(TRADE_LIST_LINES - 2), TRADE_LIST_LINES - 2);
}
} // namespace
