/*
 * Keeps a merchant's stock and works out what trade with the party costs. RestockNPCMerchant
 * builds the node's stock list from the database entries, and UpdateMerchant then keeps it going
 * by game time: a half-day top-up, a daily sell-off and refill, and deliveries that come in later.
 * Deals go through SellItemToNPC and BuyItemFromNPC, which take their prices from ItemPrice and
 * change the same list. Entries are addressed by index, and sorting or deleting empty entries
 * shifts the indexes, so an index kept across such a call may mean another item.
 */
#include "npc/NPCMerchant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "npc/NPCScripting.h"
#include "platform/Clock.h"
#include "platform/Sound.h"

namespace
{
// Where the merchant entry of the NPC database keeps its numbers.
constexpr size_t BUY_FACTOR_OFFSET = 0;
constexpr size_t SELL_FACTOR_OFFSET = 4;
constexpr size_t TYPES_BOUGHT_OFFSET = 8;
// Where the node keeps its two restock times (game seconds).
constexpr size_t TOP_UP_TIME_OFFSET = 14;
constexpr size_t DAILY_TIME_OFFSET = 18;

// SellOffStock tests this together with ITEM_FLAG_KEEP; either bit keeps an item out of the daily
// sell-off.
constexpr UINT8 ITEM_FLAG_STAYS_IN_STOCK = 0x10;
// The count put into an ammo entry that AddItemToNPCStock makes; asking for 3 gives three entries
// of 25.
constexpr UINT8 AMMO_STOCK_COUNT = 25;
constexpr UINT32 TOP_UP_INTERVAL = 43200; // 12 game hours
constexpr UINT32 DAILY_INTERVAL = 86400;  // 24 game hours
constexpr INT32 CLASS_ALWAYS = 4;
// Percent by availability class, so the index is the class and CLASS_ALWAYS must stay the last
// valid one. Class 0 can never pass a roll.
constexpr INT32 CLASS_CHANCE[] = {0, 25, 50, 75, 100};
constexpr UINT32 TRADE_SKILL = 22;
constexpr INT32 UNIDENTIFIED_DIVISOR = 4;
constexpr INT32 CASH_VOLUME = 127;
constexpr UINT32 TEXT_NO_ROOM = 1713;
constexpr INT32 SEASONAL_ITEM = 508;
constexpr UINT32 SEASONAL_FACT = 351;

// Prices are worked in exact fractions: a stored factor counts in units of
// 1/20000, rounded from its float, so that 0.7 of 10 gold is 7, not the 6
// a float product truncates to. Half of a difference of two such factors,
// and the trade skill's 0.002 a point, stay whole in these units.
constexpr INT64 FACTOR_UNIT = 20000;
constexpr INT64 SKILL_UNITS_PER_POINT = 40; // 0.002
constexpr INT64 LOWEST_FACTOR = 2000;       // 0.1

// Rounding to 1/10000 and then doubling makes the result even. A float 0.7 becomes 7000, then
// 14000 units, and 14000 * 10 / 20000 is 7.
INT64 FactorUnits(float flFactor)
{
    return 2 * static_cast<INT64>(std::llround(static_cast<double>(flFactor) * 10000.0));
}

// The two times sit at offsets 14 and 18, which are not multiples of four, so they are copied
// bytewise instead of being read through a UINT32 pointer.
UINT32 ReadNodeTime(const NPCNode* pNode, size_t uiOffset)
{
    UINT32 uiTime = 0;
    std::memcpy(&uiTime,
                reinterpret_cast<const UINT8*>(static_cast<const NPCNodeRecord*>(pNode)) + uiOffset,
                sizeof(uiTime));
    return uiTime;
}

void WriteNodeTime(NPCNode* pNode, size_t uiOffset, UINT32 uiTime)
{
    std::memcpy(reinterpret_cast<UINT8*>(static_cast<NPCNodeRecord*>(pNode)) + uiOffset, &uiTime,
                sizeof(uiTime));
}

UINT32 Now()
{
    return gStatus.uiGameSeconds;
}

bool IsStackable(const ItemDBRecord* pRecord)
{
    return pRecord != nullptr && pRecord->ubMultiKind == MULTI_STACK;
}

bool IsAmmo(const ItemDBRecord* pRecord)
{
    return pRecord != nullptr && pRecord->ubType == ITEM_TYPE_AMMO;
}

// Saturates instead of wrapping: 250 plus 10 stays at 255, and 3 minus 5 stops at 0.
UINT8 AddClamped(UINT8 ubValue, INT32 n)
{
    return static_cast<UINT8>(std::clamp(INT32(ubValue) + n, 0, 255));
}

// The units an entry holds: the count of a stackable, the pieces of another.
INT32 EntryUnits(const NPCStockItem& entry)
{
    // A stackable has its units in Item.ubCount, with ubQuantity only marking the entry as filled.
    // For other items ubQuantity is the number of pieces. Code that changes stock has to keep to
    // this split.
    return IsStackable(ItemRecord(entry.Item.iItemNo)) ? entry.Item.ubCount : entry.ubQuantity;
}

const PList* DatabaseStock(const NPCNode* pNode)
{
    return pNode != nullptr && pNode->pNPCData != nullptr ? pNode->pNPCData->plsStockList : nullptr;
}

bool ValidItem(INT32 iItem)
{
    return iItem >= 0 && UINT32(iItem) < gXStatus.uiItemsInDatabase && gpItemDB != nullptr;
}

// Makes the list on first use and appends a zeroed entry, so iReadyTime starts at 0, meaning not a
// timed delivery. The list owns the entry once it is appended; if that fails it is freed here. The
// new entry is the last one, which is why callers take the count less one as its index.
NPCStockItem* NewEntry(NPCNode* pNode)
{
    if (pNode->plsStock == nullptr)
    {
        pNode->plsStock = PLCreate();
        if (pNode->plsStock == nullptr)
            return nullptr;
    }
    auto* pEntry = static_cast<NPCStockItem*>(std::calloc(1, sizeof(NPCStockItem)));
    if (pEntry == nullptr)
        return nullptr;
    if (PLAdoptAppend(pNode->plsStock, pEntry) < 0)
    {
        std::free(pEntry);
        return nullptr;
    }
    return pEntry;
}

INT32 FindEntryOfItem(const NPCNode* pNode, INT32 iItem)
{
    for (INT32 i = 0; i < NPCStockCount(pNode); ++i)
        if (GetNPCStockEntry(pNode, i)->Item.iItemNo == iItem)
            return i;
    return -1;
}

// Adds up over the whole list because an item can have several entries, as ammo does. Units of
// timed deliveries still on their way count too.
INT32 StockedUnitsOf(const NPCNode* pNode, INT32 iItem)
{
    INT32 iUnits = 0;
    for (INT32 i = 0; i < NPCStockCount(pNode); ++i)
    {
        const NPCStockItem* pEntry = GetNPCStockEntry(pNode, i);
        if (pEntry->Item.iItemNo == iItem)
            iUnits += EntryUnits(*pEntry);
    }
    return iUnits;
}

// A shortfall changed by chance: a half more, a half less, or as it is.
INT32 VaryShortfall(INT32 iShortfall)
{
    // With whole-number halves a shortfall of 5 becomes 7, 3 or 5. A shortfall of 1 stays 1 in all
    // three cases, so a positive shortfall never shrinks to nothing.
    switch (Random(3))
    {
    case 0:
        return iShortfall + iShortfall / 2;
    case 1:
        return iShortfall - iShortfall / 2;
    default:
        return iShortfall;
    }
}

bool RollEntryChance(const MerchantStockEntry& db)
{
    // The database flag overrides the item's level: an always item takes class 4 whatever the
    // party's level is.
    const INT32 iClass =
        db.fAlwaysInStock != 0 ? CLASS_ALWAYS : ItemAvailabilityClass(ItemRecord(db.iItem));
    return INT32(Random(100)) < AvailabilityChance(iClass);
}

// The count the database lists for an item: that of its first entry.
const MerchantStockEntry* FirstDatabaseEntry(const PList* pList, INT32 iItem)
{
    for (INT32 i = 0; i < PLLength(pList); ++i)
    {
        const auto* pDB = PLGetAs<MerchantStockEntry>(pList, i);
        if (pDB->iItem == iItem)
            return pDB;
    }
    return nullptr;
}

bool IsAlwaysItem(const PList* pList, INT32 iItem)
{
    for (INT32 i = 0; i < PLLength(pList); ++i)
    {
        const auto* pDB = PLGetAs<MerchantStockEntry>(pList, i);
        if (pDB->iItem == iItem && pDB->fAlwaysInStock != 0)
            return true;
    }
    return false;
}

void TopUpAlwaysItems(NPCNode* pNode)
{
    const PList* pList = DatabaseStock(pNode);
    for (INT32 i = 0; i < PLLength(pList); ++i)
    {
        const auto* pDB = PLGetAs<MerchantStockEntry>(pList, i);
        // Comparing with the first database entry of the item handles a doubly listed item once,
        // against the count of that first entry.
        if (pDB->fAlwaysInStock == 0 || !ValidItem(pDB->iItem) ||
            FirstDatabaseEntry(pList, pDB->iItem) != pDB)
            continue;
        const INT32 iListed = pDB->ubCount;
        const INT32 iStocked = StockedUnitsOf(pNode, pDB->iItem);
        // Stock above half the listed count is left alone. With 10 listed, 6 in stock adds
        // nothing, while 5 in stock gives a shortfall of 5.
        if (iStocked > iListed / 2)
            continue;
        const INT32 iAdd = VaryShortfall(iListed - iStocked);
        if (iAdd != 0)
            AddItemToNPCStock(pNode, pDB->iItem, iAdd);
    }
}

// The daily sell-off: what the merchant sold to others is gone. Timed items
// not yet in, items that always stay and the always items (topped up just
// before) are kept.
void SellOffStock(NPCNode* pNode)
{
    const PList* pList = DatabaseStock(pNode);
    for (INT32 i = 0; i < NPCStockCount(pNode); ++i)
    {
        NPCStockItem* pEntry = GetNPCStockEntry(pNode, i);
        const ItemDBRecord* pRecord = ItemRecord(pEntry->Item.iItemNo);
        if (pEntry->ubQuantity == 0 || pEntry->iReadyTime != 0 || pRecord == nullptr ||
            (pRecord->ubFlags & (ITEM_FLAG_KEEP | ITEM_FLAG_STAYS_IN_STOCK)) != 0 ||
            IsAlwaysItem(pList, pEntry->Item.iItemNo))
            continue;
        // The entry is emptied but stays in the list, so RefillDailyItems can fill it again. What
        // is still empty after that is removed by DeleteEmptyStockEntries.
        pEntry->ubQuantity = 0;
        if (IsStackable(pRecord))
            pEntry->Item.ubCount = 0;
    }
}

// Restocks the items not flagged as always in stock. One roll decides the entire refill of an
// entry, unlike RestockNPCMerchant, which rolls for each unit.
void RefillDailyItems(NPCNode* pNode)
{
    const PList* pList = DatabaseStock(pNode);
    for (INT32 i = 0; i < PLLength(pList); ++i)
    {
        const auto* pDB = PLGetAs<MerchantStockEntry>(pList, i);
        if (pDB->fAlwaysInStock != 0 || !ValidItem(pDB->iItem))
            continue;
        // This item is refilled only while its fact is set. The check applies to the daily refill,
        // not to the first stock made by RestockNPCMerchant.
        if (pDB->iItem == SEASONAL_ITEM && !CheckFact(SEASONAL_FACT))
            continue;
        const INT32 iListed = pDB->ubCount;
        const INT32 iStocked = StockedUnitsOf(pNode, pDB->iItem);
        if (iStocked > iListed / 2 || !RollEntryChance(*pDB))
            continue;
        const INT32 iAdd = VaryShortfall(iListed - iStocked);
        if (iAdd != 0)
            AddItemToNPCStock(pNode, pDB->iItem, iAdd);
    }
}

// Orders by type, subtype, identified before unidentified, then higher value, count and charges
// first. Entries without a database record go last, and two of them compare as equal, which keeps
// the ordering valid for the sort.
bool StockItemBefore(const NPCStockItem* pFirst, const NPCStockItem* pSecond)
{
    const PCItem& a = pFirst->Item;
    const PCItem& b = pSecond->Item;
    const ItemDBRecord* pA = ItemRecord(a.iItemNo);
    const ItemDBRecord* pB = ItemRecord(b.iItemNo);
    if (pA == nullptr || pB == nullptr)
        return pA != nullptr && pB == nullptr;
    if (pA->ubType != pB->ubType)
        return pA->ubType < pB->ubType;
    if (pA->usSubtype != pB->usSubtype)
        return pA->usSubtype < pB->usSubtype;
    if ((a.fIdentified != 0) != (b.fIdentified != 0))
        return a.fIdentified != 0;
    if (pA->iValue != pB->iValue)
        return pA->iValue > pB->iValue;
    if (a.ubCount != b.ubCount)
        return a.ubCount > b.ubCount;
    return a.ubCharges > b.ubCharges;
}

// One record of a purchase: the units it carries.
INT32 NextPurchaseRecord(const NPCStockItem& entry, const ItemDBRecord* pRecord, INT32 iLeft,
                         PCItem* pOut)
{
    *pOut = entry.Item;
    if (IsStackable(pRecord))
    {
        // The lower bound of 1 makes every record carry at least one unit; with 0 the loop in
        // BuyItemFromNPC would not end. For a slot limit of 10, a purchase of 25 goes out as 10,
        // 10 and 5.
        const INT32 iStack = std::max<INT32>(1, pRecord->ubMaxPerSlot);
        const INT32 iUnits = std::min(iLeft, iStack);
        pOut->ubCount = static_cast<UINT8>(std::min(iUnits, 255));
        return iUnits;
    }
    return 1;
}

// What n units of an entry cost the party.
INT32 PurchasePrice(const NPCNode* pNode, const NPCStockItem& entry, INT32 n)
{
    const ItemDBRecord* pRecord = ItemRecord(entry.Item.iItemNo);
    // Stackables and ammo are priced as one record with a count of n. Anything else is priced from
    // the entry's own item and multiplied, so the state of that item enters the price.
    if (IsStackable(pRecord) || IsAmmo(pRecord))
        return PriceOfItemNumber(pNode, entry.Item.iItemNo, true, n, entry.Item.fIdentified != 0);
    return n * ItemPrice(pNode, &entry.Item, true);
}

void PlayCashSound()
{
    SoundParams params;
    params.iVolume = CASH_VOLUME;
    PlaySoundFile(CASH_TRANSACTION_SOUND, &params);
}

// The facts a merchant's timed deliveries set when they come in; true ends
// the pass.
bool TimedItemArrived(UINT32 uiNPC, INT32 iItem)
{
    constexpr UINT32 NPC_SMITH = 3;
    constexpr UINT32 NPC_ALCHEMIST = 73;
    constexpr UINT32 NPC_QUARTERMASTER = 57;
    // The facts run parallel to the item numbers: item 652 sets fact 178. Returning false lets the
    // pass go on, so several of these can arrive together.
    if (uiNPC == NPC_SMITH && iItem >= 650 && iItem <= 654)
    {
        SetFact(176 + UINT32(iItem - 650), 1);
        return false;
    }
    if (uiNPC == NPC_ALCHEMIST && iItem == 432)
    {
        SetFact(413, 1);
        SetFact(414, 0);
        return true;
    }
    if (uiNPC == NPC_QUARTERMASTER)
    {
        struct Delivery
        {
            INT32 iItem;
            UINT32 uiCleared;
            UINT32 uiSet;
        };
        // Each row is the item, the fact cleared and the fact set: the arrival of item 500 clears
        // 476 and sets 458.
        constexpr Delivery deliveries[] = {{500, 476, 458}, {501, 477, 459}, {504, 478, 460}};
        for (const Delivery& d : deliveries)
            if (d.iItem == iItem)
            {
                SetFact(d.uiCleared, 0);
                SetFact(d.uiSet, 1);
                return true;
            }
    }
    return false;
}
} // namespace

// Reads the numbers out of the raw merchant bytes. Without node data all are zero, and a zero type
// mask means that no item type is bought.
MerchantFactors NPCMerchantFactors(const NPCNode* pNode)
{
    MerchantFactors factors{0.0f, 0.0f, 0};
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return factors;
    const UINT8* pData = pNode->pNPCData->MerchantData;
    std::memcpy(&factors.flBuyFactor, pData + BUY_FACTOR_OFFSET, sizeof(float));
    std::memcpy(&factors.flSellFactor, pData + SELL_FACTOR_OFFSET, sizeof(float));
    std::memcpy(&factors.uiTypesBought, pData + TYPES_BOUGHT_OFFSET, sizeof(UINT32));
    return factors;
}

// ---- the stock ----------------------------------------------------------------------

INT32 ItemAvailabilityClass(const ItemDBRecord* pRecord)
{
    if (pRecord == nullptr)
        return 0;
    // The party level gives a band of item levels. At level 15, 1500 / 30 is 50 and 50 / 5 is 10,
    // so the band is 10 to 14: those items get class 3, levels 6 to 9 class 2, lower ones class 1
    // and higher ones class 0. The clamps keep the band within 1 to 20, so a level 1 party gets 1
    // to 4.
    const INT32 iLevel = static_cast<INT32>(AveragePartyLevel());
    const INT8 r = static_cast<INT8>(((iLevel * 100) / 30) / 5);
    const INT32 lo = std::clamp<INT32>(r, 1, 16);
    const INT32 hi = std::clamp<INT32>(r + 4, 4, 20);
    const INT32 iItemLevel = static_cast<INT8>(pRecord->ubComplexity);
    if (iItemLevel > hi)
        return 0;
    if (iItemLevel >= lo)
        return 3;
    if (iItemLevel + 4 >= lo)
        return 2;
    return 1;
}

INT32 AvailabilityChance(INT32 iClass)
{
    return iClass >= 0 && iClass <= CLASS_ALWAYS ? CLASS_CHANCE[iClass] : 0;
}

void FreeStockList(PList* pList)
{
    FreeNPCStockList(pList);
}

void FreeNPCMerchantStock(NPCNode* pNode)
{
    if (pNode == nullptr)
        return;
    FreeStockList(pNode->plsStock);
    // Cleared so that the next NewEntry starts a fresh list instead of appending to the freed one.
    pNode->plsStock = nullptr;
}

void RestockNPCMerchant(NPCNode* pNode)
{
    if (pNode == nullptr)
        return;
    // A reset node starts again from its database entries.
    FreeNPCMerchantStock(pNode);
    const PList* pList = DatabaseStock(pNode);
    for (INT32 i = 0; i < PLLength(pList); ++i)
    {
        const auto* pDB = PLGetAs<MerchantStockEntry>(pList, i);
        if (!ValidItem(pDB->iItem))
            continue;
        // Each listed unit is rolled by itself, so 8 units at class 2 bring in about 4, while an
        // always item enters in full.
        INT32 iEntered = 0;
        for (INT32 u = 0; u < pDB->ubCount; ++u)
            if (RollEntryChance(*pDB))
                ++iEntered;
        if (iEntered > 0)
            AddItemToNPCStock(pNode, pDB->iItem, iEntered);
    }
    SortNPCStock(pNode);
    // Both clocks start now, so the first top-up and the first daily pass come a full interval
    // after the restock.
    WriteNodeTime(pNode, TOP_UP_TIME_OFFSET, Now());
    WriteNodeTime(pNode, DAILY_TIME_OFFSET, Now());
}

// Returns the index of the entry that took the units, or -1 when nothing could be added. Ammo gets
// a new entry for each unit, and the index is that of the last; other items join the first entry
// with the same number.
INT32 AddItemToNPCStock(NPCNode* pNode, INT32 iItem, INT32 n)
{
    const ItemDBRecord* pRecord = ValidItem(iItem) ? ItemRecord(iItem) : nullptr;
    if (pNode == nullptr || pRecord == nullptr || n <= 0)
        return -1;
    if (IsAmmo(pRecord))
    {
        INT32 iIndex = -1;
        for (INT32 u = 0; u < n; ++u)
        {
            NPCStockItem* pEntry = NewEntry(pNode);
            if (pEntry == nullptr)
                return -1;
            InitNewItem(&pEntry->Item, UINT32(iItem), true, true, false);
            pEntry->Item.ubCount = AMMO_STOCK_COUNT;
            pEntry->ubQuantity = 1;
            iIndex = NPCStockCount(pNode) - 1;
        }
        return iIndex;
    }
    INT32 iIndex = FindEntryOfItem(pNode, iItem);
    if (iIndex < 0)
    {
        NPCStockItem* pEntry = NewEntry(pNode);
        if (pEntry == nullptr)
            return -1;
        InitNewItem(&pEntry->Item, UINT32(iItem), true, true, false);
        // Zeroed because the units are added below; a count left by InitNewItem would otherwise be
        // counted on top of n.
        pEntry->Item.ubCount = 0;
        iIndex = NPCStockCount(pNode) - 1;
    }
    NPCStockItem* pEntry = GetNPCStockEntry(pNode, iIndex);
    if (IsStackable(pRecord))
    {
        pEntry->Item.ubCount = AddClamped(pEntry->Item.ubCount, n);
        pEntry->ubQuantity = 1;
    }
    else
    {
        pEntry->Item.ubCount = 1;
        pEntry->ubQuantity = AddClamped(pEntry->ubQuantity, n);
    }
    return iIndex;
}

// Takes in an item from the party. The item is copied only when a new entry is started; when the
// merchant already has that item number, just the amount grows and the entry keeps its own item
// data. Ammo is not merged.
INT32 AddPCItemToNPCStock(NPCNode* pNode, const PCItem* pItem, INT32 n)
{
    if (pNode == nullptr || pItem == nullptr || pItem->iItemNo < 0 || n <= 0)
        return -1;
    const ItemDBRecord* pRecord = ItemRecord(pItem->iItemNo);
    if (pRecord == nullptr)
        return -1;
    INT32 iIndex = IsAmmo(pRecord) ? -1 : FindEntryOfItem(pNode, pItem->iItemNo);
    if (iIndex < 0)
    {
        NPCStockItem* pEntry = NewEntry(pNode);
        if (pEntry == nullptr)
            return -1;
        pEntry->Item = *pItem;
        pEntry->Item.ubCount = 0;
        iIndex = NPCStockCount(pNode) - 1;
    }
    NPCStockItem* pEntry = GetNPCStockEntry(pNode, iIndex);
    if (IsStackable(pRecord))
    {
        // A sold-out entry can still be in the list with quantity 0; raising it to 1 marks it as
        // filled again.
        pEntry->ubQuantity = std::max<UINT8>(pEntry->ubQuantity, 1);
        pEntry->Item.ubCount = AddClamped(pEntry->Item.ubCount, n);
    }
    else
    {
        pEntry->Item.ubCount = std::max<UINT8>(pEntry->Item.ubCount, 1);
        pEntry->ubQuantity = AddClamped(pEntry->ubQuantity, n);
    }
    return iIndex;
}

// The units are in the list at once, but a ready time other than 0 marks the entry as pending
// until CheckTimedStock clears it.
INT32 AddTimedItemToNPCStock(NPCNode* pNode, INT32 iItem, INT32 n, UINT32 uiDelay)
{
    const INT32 iIndex = AddItemToNPCStock(pNode, iItem, n);
    if (iIndex >= 0)
        GetNPCStockEntry(pNode, iIndex)->iReadyTime = static_cast<INT32>(Now() + uiDelay);
    return iIndex;
}

// Takes units off without removing the entry, so indexes stay valid until DeleteEmptyStockEntries
// runs. Asking for more than there is leaves 0.
bool RemoveFromNPCStock(NPCNode* pNode, INT32 iIndex, INT32 n)
{
    NPCStockItem* pEntry = GetNPCStockEntry(pNode, iIndex);
    if (pEntry == nullptr || n <= 0)
        return false;
    if (IsStackable(ItemRecord(pEntry->Item.iItemNo)))
    {
        pEntry->Item.ubCount = AddClamped(pEntry->Item.ubCount, -n);
        // Quantity 0 is what marks an entry as empty for the other methods, so a stackable with no
        // units left must lose its 1 as well.
        if (pEntry->Item.ubCount == 0)
            pEntry->ubQuantity = 0;
    }
    else
    {
        pEntry->ubQuantity = AddClamped(pEntry->ubQuantity, -n);
    }
    return true;
}

NPCStockItem* GetNPCStockEntry(const NPCNode* pNode, INT32 iIndex)
{
    if (pNode == nullptr || iIndex < 0 || iIndex >= NPCStockCount(pNode))
        return nullptr;
    return PLGetAs<NPCStockItem>(pNode->plsStock, iIndex);
}

INT32 NPCStockCount(const NPCNode* pNode)
{
    return pNode != nullptr && pNode->plsStock != nullptr ? PLLength(pNode->plsStock) : 0;
}

// Sorts a copy of the pointers and writes them back. The entries stay where they are in memory, so
// pointers to them remain good while their indexes change; equal entries keep their order.
void SortNPCStock(NPCNode* pNode)
{
    const INT32 iCount = NPCStockCount(pNode);
    if (iCount < 2)
        return;
    std::vector<NPCStockItem*> entries;
    entries.reserve(size_t(iCount));
    for (INT32 i = 0; i < iCount; ++i)
        entries.push_back(GetNPCStockEntry(pNode, i));
    std::stable_sort(entries.begin(), entries.end(), StockItemBefore);
    for (INT32 i = 0; i < iCount; ++i)
        pNode->plsStock->ppEntries[i] = entries[size_t(i)];
}

// The list hands the removed entry back, and it is released with free because NewEntry took it
// from calloc.
void DeleteEmptyStockEntries(NPCNode* pNode)
{
    // Walking from the end, a removal never moves an entry not yet seen.
    for (INT32 i = NPCStockCount(pNode) - 1; i >= 0; --i)
        if (GetNPCStockEntry(pNode, i)->ubQuantity == 0)
            std::free(PLRemoveAt(pNode->plsStock, i));
}

// ---- what the merchant buys ------------------------------------------------------------

bool NPCBuysItemType(const NPCNode* pNode, UINT32 uiType)
{
    // Bit n of the mask stands for item type n: a mask of 5 buys types 0 and 2. The range test
    // comes first so that the shift stays within the mask.
    return uiType < MERCHANT_ITEM_TYPES && (NPCMerchantFactors(pNode).uiTypesBought >> uiType) & 1;
}

bool NPCBuysItem(const NPCNode* pNode, const PCItem* pItem)
{
    const ItemDBRecord* pRecord = pItem != nullptr ? ItemRecord(pItem->iItemNo) : nullptr;
    return pRecord != nullptr && (pRecord->ubFlags & ITEM_FLAG_KEEP) == 0 &&
           NPCBuysItemType(pNode, pRecord->ubType);
}

// ---- prices --------------------------------------------------------------------------------

INT32 ItemPrice(const NPCNode* pNode, const PCItem* pItem, bool fPartyBuys)
{
    // The sell factor applies when the party buys and the buy factor when it sells, as both are
    // named from the merchant's side. An item without a record is priced at 1.
    const ItemDBRecord* pRecord = pItem != nullptr ? ItemRecord(pItem->iItemNo) : nullptr;
    if (pRecord == nullptr)
        return 1;
    // Without a merchant (no conversation open) an item is worth its value.
    const MerchantFactors factors =
        pNode != nullptr ? NPCMerchantFactors(pNode) : MerchantFactors{1.0f, 1.0f, 0};
    const INT64 iBuy = FactorUnits(factors.flBuyFactor);
    const INT64 iSell = FactorUnits(factors.flSellFactor);
    const INT64 iSkill = BestPartySkill(TRADE_SKILL, nullptr);
    // Capped at half the gap, so the best skill brings both prices to the midpoint and never past
    // it. With factors 0.5 and 1.5, a skill of 50 gives 2000 units: the party pays 1.4 and
    // receives 0.6 of the value.
    const INT64 iBonus = std::min<INT64>(iSkill * SKILL_UNITS_PER_POINT,
                                         (iSell > iBuy ? iSell - iBuy : iBuy - iSell) / 2);
    INT64 iFactor = fPartyBuys ? iSell - iBonus : iBuy + iBonus;
    if (iFactor <= 0)
        iFactor = LOWEST_FACTOR;
    INT64 iPrice = 0;
    // A stack is priced by the unit and each unit is rounded down first: three of value 5 at
    // factor 0.7 cost 3 * 3 = 9, not 10.
    if (IsStackable(pRecord) && !IsAmmo(pRecord) && pItem->ubCount >= 2)
        iPrice = INT64(pItem->ubCount) * (iFactor * pRecord->iValue / FACTOR_UNIT);
    else
        iPrice = iFactor * ItemStackValue(pItem) / FACTOR_UNIT;
    if (pItem->fIdentified == 0)
        iPrice /= UNIDENTIFIED_DIVISOR;
    // The floor of 1 is applied after the division for unidentified items, so even a worthless one
    // has a price. The 64-bit working value is cut to the range of the result.
    return static_cast<INT32>(std::clamp<INT64>(iPrice, 1, INT32_MAX));
}

// Prices a bare record with just the number, count and identified state. The count must fit a
// byte, so more than 255 is priced as 255.
INT32 PriceOfItemNumber(const NPCNode* pNode, INT32 iItem, bool fPartyBuys, INT32 iCount,
                        bool fIdentified)
{
    PCItem item{};
    item.iItemNo = iItem;
    item.ubCount = static_cast<UINT8>(std::clamp(iCount, 0, 255));
    item.fIdentified = fIdentified ? 1 : 0;
    return ItemPrice(pNode, &item, fPartyBuys);
}

// ---- deals ------------------------------------------------------------------------------

bool SellItemToNPC(NPCNode* pNode, const PCItem* pItem, INT32 n, bool fNoGold)
{
    if (pNode == nullptr || !NPCBuysItem(pNode, pItem))
        return false;
    // A count of 0 or less sells one unit. The party's own item is only read here, not reduced.
    const INT32 iUnits = std::max(n, 1);
    if (!fNoGold)
        AddPartyGold(UINT32(PriceOfItemNumber(pNode, pItem->iItemNo, false, iUnits,
                                              pItem->fIdentified != 0)),
                     false);
    PlayCashSound();
    AddPCItemToNPCStock(pNode, pItem, iUnits);
    return true;
}

// Uses the same calculation as BuyItemFromNPC, so the price shown for n units is the price
// charged. An index outside the stock gives 0.
INT32 StockPurchasePrice(const NPCNode* pNode, INT32 iIndex, INT32 n)
{
    const NPCStockItem* pEntry = GetNPCStockEntry(pNode, iIndex);
    return pEntry != nullptr ? PurchasePrice(pNode, *pEntry, std::max(n, 1)) : 0;
}

bool BuyItemFromNPC(NPCNode* pNode, INT32 iIndex, INT32 n, bool fNoGold, INT32* piLeft)
{
    NPCStockItem* pEntry = GetNPCStockEntry(pNode, iIndex);
    if (pEntry == nullptr || n <= 0)
        return false;
    const ItemDBRecord* pRecord = ItemRecord(pEntry->Item.iItemNo);
    // Taken before any units leave, since the remainder reported through piLeft is worked out
    // after the entry has changed.
    const INT32 iBefore = EntryUnits(*pEntry);
    INT32 iGiven = 0;
    while (iGiven < n)
    {
        PCItem record{};
        iGiven += NextPurchaseRecord(*pEntry, pRecord, n - iGiven, &record);
        // A record the party has no room for lands before it.
        if (!GiveItemToParty(&record, false))
            ShowNPCMessage(GameTextOrEmpty(TEXT_NO_ROOM), false);
    }
    // Has to be worked out while the entry exists; DeleteEmptyStockEntries below may free it, and
    // pEntry must not be used after that.
    const INT32 iPrice = PurchasePrice(pNode, *pEntry, iGiven);
    PlayCashSound();
    if (!RemoveFromNPCStock(pNode, iIndex, iGiven))
        return false;
    if (!fNoGold)
        RemovePartyGold(UINT32(iPrice));
    if (piLeft != nullptr)
        *piLeft = iBefore - iGiven;
    DeleteEmptyStockEntries(pNode);
    return true;
}

// ---- the time-driven restock -----------------------------------------------------------

bool UpdateNPCStock(NPCNode* pNode, bool fForce)
{
    if (pNode == nullptr)
        return false;
    for (INT32 i = 0; i < NPCStockCount(pNode); ++i)
    {
        NPCStockItem* pEntry = GetNPCStockEntry(pNode, i);
        if (pEntry->ubQuantity == 0)
            continue;
        NormalizeItemAmounts(&pEntry->Item);
        // Moves units held in the quantity over to the count, where the rest of the code looks for
        // a stackable's units: count 1 with quantity 8 becomes count 8 with quantity 1.
        if (IsStackable(ItemRecord(pEntry->Item.iItemNo)) &&
            pEntry->Item.ubCount < pEntry->ubQuantity)
        {
            pEntry->Item.ubCount = pEntry->ubQuantity;
            pEntry->ubQuantity = 1;
        }
    }
    const UINT32 uiNow = Now();
    // The top-up needs more than 43200 seconds to have passed, whereas the daily pass below
    // already runs at exactly 86400. A top-up alone still returns false.
    if (fForce || uiNow - ReadNodeTime(pNode, TOP_UP_TIME_OFFSET) > TOP_UP_INTERVAL)
    {
        WriteNodeTime(pNode, TOP_UP_TIME_OFFSET, uiNow);
        TopUpAlwaysItems(pNode);
    }
    if (!fForce && uiNow - ReadNodeTime(pNode, DAILY_TIME_OFFSET) < DAILY_INTERVAL)
        return false;
    // The order matters: selling off first creates the shortfall that the refill makes good, and
    // deleting last lets emptied entries be reused.
    SellOffStock(pNode);
    RefillDailyItems(pNode);
    DeleteEmptyStockEntries(pNode);
    // The daily pass restarts the top-up clock too, so the next top-up comes 12 game hours after
    // it.
    WriteNodeTime(pNode, TOP_UP_TIME_OFFSET, uiNow);
    WriteNodeTime(pNode, DAILY_TIME_OFFSET, uiNow);
    return true;
}

void UpdateMerchant(NPCNode* pNode)
{
    // Runs before the deliveries are checked. A delivery due now still has its ready time during
    // the sell-off and is spared; once it is marked as arrived, a later daily pass can sell it off
    // like other stock.
    UpdateNPCStock(pNode, false);
    CheckTimedStock(pNode);
}

void CheckTimedStock(NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    const UINT32 uiNPC = static_cast<UINT32>(pNode->pNPCData->iNPCID);
    const INT64 iNow = Now();
    for (INT32 i = 0; i < NPCStockCount(pNode); ++i)
    {
        NPCStockItem* pEntry = GetNPCStockEntry(pNode, i);
        // The stored time is signed, so it goes back through UINT32 before the comparison;
        // otherwise a time above 2147483647 would look negative and count as due.
        if (pEntry->iReadyTime == 0 || INT64(UINT32(pEntry->iReadyTime)) > iNow)
            continue;
        // Cleared before the facts are set, so that a delivery is reported once. When the pass
        // ends early, the remaining due entries keep their times and come in on a later call.
        pEntry->iReadyTime = 0;
        if (TimedItemArrived(uiNPC, pEntry->Item.iItemNo))
            return;
    }
}
