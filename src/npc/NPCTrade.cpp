/*
 * Runs the lists and the deals of a trade with an NPC: buying, selling, giving and stealing. The
 * mode, source and filter in s_trade decide what MGSRefreshInteractionLists writes to the list
 * box; a chosen line is mapped back by walking the same filtered entries, so listing and lookup
 * must use the same tests and order. TradeExecute checks the deal and hands it to the function of
 * the mode. The selection points into the NPC's stock or the party's slots, so a sale, purchase or
 * theft rebuilds the lists and drops the old one.
 */
#include "npc/NPCTrade.h"

#include <algorithm>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "mainscreen/MGSTextBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTradePanel.h"
#include "npc/StoryEvents.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Sound.h"

namespace
{
NPCTradeState s_trade;

constexpr UINT32 PALETTE_OFFERED = 15;
constexpr UINT32 PALETTE_GREYED = 0;
constexpr UINT32 TEXT_GOLD = 1837;
constexpr UINT32 TEXT_GOLD_SUFFIX = 1943;
constexpr INT32 CARRIED_SLOTS = 8;
constexpr UINT32 PARTY_LIST_LINES = TRADE_LIST_LINES - 1; // beside the gold line
constexpr const char* CLICK_SOUND = "Data\\Sound\\Misc\\Interface Click 01.wav";
// Filter bits: the slot groups, what the member can use, what nobody can.
constexpr UINT32 FILTER_MEMBER_CAN_USE = 1;
constexpr UINT32 FILTER_GROUP_2 = 4;
constexpr UINT32 FILTER_GROUP_3 = 8;
constexpr UINT32 FILTER_GROUP_4 = 16;
constexpr UINT32 FILTER_UNWEARABLE = 32;
constexpr UINT32 FILTER_NOBODY_CAN_USE = 64;
constexpr UINT32 FILTER_GROUPS =
    FILTER_GROUP_2 | FILTER_GROUP_3 | FILTER_GROUP_4 | FILTER_UNWEARABLE;
constexpr INT32 NPC_ONLY_ONE_ITEM = 44;
constexpr INT32 ITEM_OF_NPC_44 = 656;
constexpr UINT32 FACT_NPC_44_TRADES = 60;
constexpr UINT32 WORST_CONDITION_USER_LIMIT = 18;

NPCNode* TradeNPC()
{
    return GetNPCInteractionState().pNPC;
}

PCRecord* SelectedMember()
{
    return PartyPC(gStatus.iSelectedCharacter);
}

bool IsStockList()
{
    return s_trade.iTradeMode == TRADE_BUY || s_trade.iTradeMode == TRADE_STEAL;
}

const ItemDBRecord* RecordOf(const PCItem* pItem)
{
    return pItem != nullptr ? ItemRecord(pItem->iItemNo) : nullptr;
}

bool IsAmmo(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = RecordOf(pItem);
    return pRecord != nullptr && pRecord->ubType == ITEM_TYPE_AMMO;
}

bool IsStackable(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = RecordOf(pItem);
    return pRecord != nullptr && pRecord->ubMultiKind == MULTI_STACK;
}

WideString MoneyText(INT32 iPrice)
{
    return FormatToWideString(u"%d%s", iPrice, GameTextOrEmpty(TEXT_GOLD_SUFFIX));
}

// A list line: the name with its count on the left, a text on the right.
void AddListLine(UINT32 uiPalette, const char16_t* wzName, const WideString& right)
{
    const INT32 iFont = MGSTextBoxFont();
    const INT32 iRightWidth =
        right.empty() ? 0 : FormattedStringWidth(iFont, UINT32(right.size()), u"%s", right.c_str());
    MGSTextBoxAddMessage(uiPalette, wzName, TRADE_LIST_BUFFER, MGSTextBoxWidth() - iRightWidth,
                         false);
    if (!right.empty())
        MGSTextBoxAddRightText(right.c_str(), TRADE_LIST_BUFFER);
}

// ListStock and StockIndexForLine both use this test; if they differed, a click would pick another
// item than the one shown. An entry is on offer once its iReadyTime is 0.
bool StockEntryOffered(const NPCStockItem* pEntry)
{
    return pEntry->iReadyTime == 0 && !TradeItemHidden(&pEntry->Item);
}

void PrintStockLine(INT32 iIndex)
{
    const NPCStockItem* pEntry = GetNPCStockEntry(TradeNPC(), iIndex);
    const PCItem& item = pEntry->Item;
    // Ammunition is priced for the whole entry, other goods for one piece.
    const INT32 iPrice = PriceOfItemNumber(TradeNPC(), item.iItemNo, true,
                                           IsAmmo(&item) ? item.ubCount : 1, item.fIdentified != 0);
    // Stealing needs no gold, so no line is greyed in that mode.
    const bool fAffordable =
        gStatus.uiPartyGold >= UINT32(iPrice) || s_trade.iTradeMode == TRADE_STEAL;
    AddListLine(fAffordable ? PALETTE_OFFERED : PALETTE_GREYED, ItemDisplayName(&item, true),
                MoneyText(iPrice));
}

void ListStock()
{
    std::vector<INT32> offered;
    for (INT32 i = 0; i < NPCStockCount(TradeNPC()); ++i)
        if (StockEntryOffered(GetNPCStockEntry(TradeNPC(), i)))
            offered.push_back(i);
    // The list buffer holds 350 lines: a longer stock shows 349 and says how
    // many entries it left out.
    const size_t uiShown =
        offered.size() <= size_t(TRADE_LIST_LINES) ? offered.size() : size_t(TRADE_LIST_LINES - 1);
    for (size_t i = 0; i < uiShown; ++i)
        PrintStockLine(offered[i]);
    // With 352 entries on offer, 349 are listed and the last line reads "(3 more not shown)".
    if (uiShown < offered.size())
        AddListLine(
            PALETTE_GREYED,
            FormatToWideString(u"(%d more not shown)", INT32(offered.size() - uiShown)).c_str(),
            WideString());
}

// The party's items of the source, in order, as the list shows them.
std::vector<PCItem*> SourceItems()
{
    // The pointers lead into the live slots, so they hold only until items are added, moved or
    // removed. With no selected member the member's list is empty.
    std::vector<PCItem*> items;
    if (s_trade.iSource == TRADE_SOURCE_MEMBER)
    {
        PCRecord* pPC = SelectedMember();
        for (INT32 i = 0; pPC != nullptr && i < CARRIED_SLOTS; ++i)
            if (!PCItemIsEmpty(pPC->CarriedItem[i]) && !TradeItemHidden(&pPC->CarriedItem[i]))
                items.push_back(&pPC->CarriedItem[i]);
    }
    else if (s_trade.iSource == TRADE_SOURCE_PARTY)
    {
        const UINT32 uiUsed = std::min(UINT32(gStatus.uiPartyItemCount), MAX_PARTY_ITEM_SLOTS);
        for (UINT32 i = 0; i < uiUsed && items.size() < PARTY_LIST_LINES; ++i)
            if (!PCItemIsEmpty(gStatus.PartyItem[i]) && !TradeItemHidden(&gStatus.PartyItem[i]))
                items.push_back(&gStatus.PartyItem[i]);
    }
    return items;
}

void ListPartyItems()
{
    const bool fGive = s_trade.iTradeMode == TRADE_GIVE;
    if (fGive)
        AddListLine(PALETTE_OFFERED, GameTextOrEmpty(TEXT_GOLD),
                    MoneyText(INT32(std::min(UINT32(gStatus.uiPartyGold), UINT32(INT32_MAX)))));
    for (PCItem* pItem : SourceItems())
    {
        const bool fBuys = NPCBuysItem(TradeNPC(), pItem);
        WideString right;
        // The price shown is for the whole count, while a newly clicked item starts with a
        // quantity of 1 unless it is ammunition.
        if (!fGive)
            right = fBuys ? MoneyText(PriceOfItemNumber(TradeNPC(), pItem->iItemNo, false,
                                                        std::max<INT32>(pItem->ubCount, 1),
                                                        pItem->fIdentified != 0))
                          : WideString(u"---");
        AddListLine(fBuys || fGive ? PALETTE_OFFERED : PALETTE_GREYED, ItemDisplayName(pItem, true),
                    right);
    }
}

// Where a party item sits: a carried slot of the member or the inventory.
void TakeSoldUnits(PCItem* pItem, INT32 n)
{
    // Part of a counted stack stays in place: 20 with 5 sold leaves 15. Selling all 20, or an item
    // without a count, removes it from its slot below.
    const bool fCounted = pItem->ubCount > 0 && (IsStackable(pItem) || IsAmmo(pItem));
    if (fCounted && pItem->ubCount > n)
    {
        pItem->ubCount = UINT8(pItem->ubCount - n);
        return;
    }
    const INT32 iInventory = PartyInventoryIndex(pItem);
    if (iInventory >= 0)
    {
        RemovePartyInventoryAt(UINT32(iInventory));
        return;
    }
    // Not in the inventory, so it is looked for among the selected member's slots; the range test
    // guards the index taken from the pointer difference.
    PCRecord* pPC = SelectedMember();
    if (pPC != nullptr && pItem >= pPC->CarriedItem && pItem < pPC->CarriedItem + CARRIED_SLOTS)
        RemoveCarriedItem(pPC, INT32(pItem - pPC->CarriedItem));
}

bool SellSelected()
{
    NPCNode* pNPC = TradeNPC();
    // TradeAllowed has already turned away a sale without a selected item, so pItem isn't null
    // here.
    PCItem* pItem = s_trade.pSelectedItem;
    // Asked before TakeSoldUnits, as pItem may not point to the same item afterwards.
    const bool fStolen = WasItemStolen(pNPC, pItem->iItemNo);
    if (!SellItemToNPC(pNPC, pItem, s_trade.iQuantity, fStolen))
        return false;
    TakeSoldUnits(pItem, s_trade.iQuantity);
    // MGSRefreshInteractionLists sets the selected line to -1, so it is saved first and then
    // selected again as if clicked; the quantity starts afresh.
    const INT32 iLine = s_trade.iSelectedLine;
    MGSRefreshInteractionLists(false);
    SortNPCStock(pNPC);
    SelectTradeLine(iLine, false, true);
    if (fStolen)
        QueueScriptEvent(NODE_STOLEN_SOLD_BACK, false, false, false);
    return true;
}

bool BuySelected()
{
    // In the stock lists iSelectedLine holds the index of the stock entry, not the line on screen.
    const INT32 iIndex = s_trade.iSelectedLine;
    INT32 iLeft = 0;
    if (!BuyItemFromNPC(TradeNPC(), iIndex, s_trade.iQuantity, false, &iLeft))
        return false;
    const INT32 iLine = iIndex;
    MGSRefreshInteractionLists(false);
    SelectTradeLine(iLine, false, true);
    return true;
}

// Merchant stealing's results, as the game rules give them.
constexpr INT32 STOCK_STEAL_DONE = 0;
constexpr INT32 STOCK_STEAL_FAILED = 1;
constexpr UINT32 TEXT_STOLEN = 1869;
constexpr UINT32 TEXT_STEAL_FAILED = 1871;

bool StealSelected()
{
    NPCNode* pNPC = TradeNPC();
    PCRecord* pPC = SelectedMember();
    PCItem* pItem = s_trade.pSelectedItem;
    const INT32 iIndex = s_trade.iSelectedLine;
    if (pPC == nullptr || pItem == nullptr || iIndex < 0)
        return false;
    const WideString name = TalkMemberName(pPC);
    const INT32 iQuantity = s_trade.iQuantity;
    // Three outcomes: 0 hands the goods over, 1 gives a message and leaves the trade open, and
    // anything else means caught, which ends the trade and opens the attitude menu.
    const INT32 iResult = StealNPCItem(pPC, pNPC, pItem->iItemNo, iQuantity);
    if (iResult == STOCK_STEAL_FAILED)
    {
        const WideString text =
            FormatToWideString(GameTextOrEmpty(TEXT_STEAL_FAILED), name.c_str());
        ShowNPCMessage(text.c_str(), false);
        return false;
    }
    if (iResult != STOCK_STEAL_DONE)
    {
        TalkCaughtStealing(pNPC);
        LeaveTradeMode();
        EnterAttitudeMenu();
        return false;
    }
    const WideString text =
        FormatToWideString(GameTextOrEmpty(TEXT_STOLEN), name.c_str(), ItemNameRecord(pItem));
    ShowNPCMessage(text.c_str(), true);
    const ItemDBRecord* pRecord = RecordOf(pItem);
    // The stock entry goes away with the handover: its number is kept first.
    const INT32 iItemNo = pItem->iItemNo;
    if (pRecord != nullptr && pRecord->ubComplexity != 0 && iQuantity == 1)
        NoteStolenItem(pNPC, iItemNo);
    INT32 iLeft = 0;
    BuyItemFromNPC(pNPC, iIndex, iQuantity, true, &iLeft);
    MGSRefreshInteractionLists(false);
    return true;
}
} // namespace

NPCTradeState& GetTradeState()
{
    return s_trade;
}

void ResetTradeState()
{
    s_trade = NPCTradeState{};
}

void SetTradeSubMode(INT32 iMode)
{
    s_trade.iTradeMode = iMode;
    MGSRefreshInteractionLists(true);
}

void ShowTradeSource(INT32 iSource)
{
    ClearTradeSelection();
    s_trade.iSource = iSource;
    MGSRefreshInteractionLists(true);
}

// Decides for stock and party lists alike. Filter 0 shows all but the goods NPC 44 holds back.
// Otherwise the use tests come first and the slot groups after, and an item must pass both: filter
// 5 (1 + 4) shows the group 2 items the selected member can use.
bool TradeItemHidden(const PCItem* pItem)
{
    const NPCNode* pNPC = TradeNPC();
    if (pItem == nullptr)
        return true;
    // Until fact 60 is set, NPC 44 deals in item 656 alone, whatever the filter.
    if (pNPC != nullptr && pNPC->ubNPCDBaseID == NPC_ONLY_ONE_ITEM &&
        !CheckFact(FACT_NPC_44_TRADES) && pItem->iItemNo != ITEM_OF_NPC_44)
        return true;
    const UINT32 uiFilter = s_trade.uiTradeFilter;
    if (uiFilter == 0)
        return false;
    if (pItem->iItemNo < 0)
        return true;
    // The member bit wins if both use bits are set.
    if (uiFilter & FILTER_MEMBER_CAN_USE)
    {
        if (!PCCanUseItem(SelectedMember(), pItem->iItemNo))
            return true;
    }
    else if (uiFilter & FILTER_NOBODY_CAN_USE)
    {
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            const PCRecord* pPC = PartyPC(iSlot);
            // Members without hit points or with a condition of 18 or more don't count as users,
            // so an item that only they could use is still shown.
            if (CharOccupied(iSlot) && pPC != nullptr && pPC->uiHP > 0 &&
                pPC->uiWorstCondition < WORST_CONDITION_USER_LIMIT &&
                PCCanUseItem(pPC, pItem->iItemNo))
                return true;
        }
    }
    if ((uiFilter & FILTER_GROUPS) == 0)
        return false;
    // Each group needs its own bit, and what lies outside groups 2 to 4 counts as unwearable.
    // Filter 36 (4 + 32) shows group 2 and the unwearable, and hides groups 3 and 4.
    switch (ItemSlotGroup(pItem->iItemNo))
    {
    case 2:
        return (uiFilter & FILTER_GROUP_2) == 0;
    case 3:
        return (uiFilter & FILTER_GROUP_3) == 0;
    case 4:
        return (uiFilter & FILTER_GROUP_4) == 0;
    default:
        return (uiFilter & FILTER_UNWEARABLE) == 0;
    }
}

void MGSRefreshInteractionLists(bool fResetScroll)
{
    MGSTextBoxClear(TRADE_LIST_BUFFER);
    // Cleared since the rebuilt list may no longer match the old pointer and line. A caller that
    // wants its line back must save it before.
    ClearTradeSelection();
    if (IsStockList())
        ListStock();
    else if (s_trade.iTradeMode == TRADE_GIVE || s_trade.iTradeMode == TRADE_SELL)
        ListPartyItems();
    if (fResetScroll)
        MGSTextBoxResetTopLine(TRADE_LIST_BUFFER);
}

INT32 StockIndexForLine(INT32 iLine)
{
    INT32 iShown = 0;
    for (INT32 i = 0; i < NPCStockCount(TradeNPC()) && iLine >= 0; ++i)
    {
        if (!StockEntryOffered(GetNPCStockEntry(TradeNPC(), i)))
            continue;
        if (iShown++ == iLine)
            return i;
    }
    return -1;
}

void ClearTradeSelection()
{
    MGSTextBoxClearSelectedLine(TRADE_LIST_BUFFER);
    s_trade.pSelectedItem = nullptr;
    s_trade.iSelectedLine = -1;
    s_trade.iQuantity = 1;
}

// Finds the item of a line; with fSelect that line also becomes the selected one. A line without
// an item returns null and leaves the quantity and the selected line alone.
PCItem* SelectTradeItem(INT32 iLine, bool fSelect, bool fShift, bool fFromClick)
{
    PCItem* pItem = nullptr;
    INT32 iEntry = iLine;
    if (IsStockList())
    {
        iEntry = StockIndexForLine(iLine);
        NPCStockItem* pEntry = GetNPCStockEntry(TradeNPC(), iEntry);
        pItem = pEntry != nullptr ? &pEntry->Item : nullptr;
    }
    else
    {
        INT32 iItemLine = iLine;
        if (s_trade.iTradeMode == TRADE_GIVE)
        {
            s_trade.uiGoldAmount = iLine == 0 ? gStatus.uiPartyGold : 0;
            iItemLine = iLine - 1;
        }
        const std::vector<PCItem*> items = SourceItems();
        if (iItemLine >= 0 && size_t(iItemLine) < items.size())
            pItem = items[size_t(iItemLine)];
    }
    if (pItem == nullptr)
        return nullptr;
    // Must run before iSelectedLine is updated, as a repeated click is told by the line being
    // unchanged. On a stack of 3, four clicks give 1, 2, 3, 3 and a shift-click then 2; ammunition
    // takes its whole count at once.
    if (fSelect && fFromClick)
    {
        if (IsAmmo(pItem))
            s_trade.iQuantity = pItem->ubCount;
        else if (iEntry != s_trade.iSelectedLine)
            s_trade.iQuantity = 1;
        else if (fShift)
            s_trade.iQuantity = std::max(1, s_trade.iQuantity - 1);
        else if (IsStackable(pItem))
            s_trade.iQuantity = std::min<INT32>(s_trade.iQuantity + 1, pItem->ubCount);
    }
    if (fSelect)
    {
        s_trade.iSelectedLine = iEntry;
        if (fFromClick)
            PlaySoundFile(CLICK_SOUND);
    }
    return pItem;
}

void SelectTradeLine(INT32 iLine, bool fShift, bool fFromClick)
{
    MGSTextBoxSetSelectedLine(iLine, TRADE_LIST_BUFFER);
    s_trade.pSelectedItem = SelectTradeItem(iLine, true, fShift, fFromClick);
}

void TradeQuantityChosen(INT32 n)
{
    PCItem* pItem = s_trade.pSelectedItem;
    if (pItem == nullptr || n <= 0)
        return;
    // An item without a count is treated as one piece; asking for 50 of 12 gives 12.
    s_trade.iQuantity = std::clamp<INT32>(n, 1, std::max<INT32>(pItem->ubCount, 1));
}

INT32 TradeSelectionPrice()
{
    const PCItem* pItem = s_trade.pSelectedItem;
    if (pItem == nullptr)
        return 0;
    if (s_trade.iTradeMode == TRADE_BUY)
        return StockPurchasePrice(TradeNPC(), s_trade.iSelectedLine, s_trade.iQuantity);
    if (s_trade.iTradeMode == TRADE_SELL)
        return PriceOfItemNumber(TradeNPC(), pItem->iItemNo, false, s_trade.iQuantity,
                                 pItem->fIdentified != 0);
    return 0;
}

// Giving and stealing pass unchecked; a refused sale or purchase queues the NPC's reply.
bool TradeAllowed()
{
    if (s_trade.iTradeMode == TRADE_SELL &&
        (s_trade.pSelectedItem == nullptr || !NPCBuysItem(TradeNPC(), s_trade.pSelectedItem)))
    {
        QueueScriptEvent(NODE_DOES_NOT_BUY, false, false, false);
        return false;
    }
    // The missing selection needs its own test, as TradeSelectionPrice gives 0 for it and would
    // pass as affordable.
    if (s_trade.iTradeMode == TRADE_BUY &&
        (s_trade.pSelectedItem == nullptr || UINT32(TradeSelectionPrice()) > gStatus.uiPartyGold))
    {
        QueueScriptEvent(NODE_CANNOT_PAY, false, false, false);
        return false;
    }
    return true;
}

bool TradeExecute()
{
    if (TradeNPC() == nullptr || !TradeAllowed())
        return false;
    switch (s_trade.iTradeMode)
    {
    case TRADE_SELL:
        return SellSelected();
    case TRADE_BUY:
        return BuySelected();
    case TRADE_GIVE:
        return TradeGiveSelected();
    case TRADE_STEAL:
        return StealSelected();
    default:
        return false;
    }
}
