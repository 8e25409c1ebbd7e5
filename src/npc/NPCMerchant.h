#pragma once
// Merchants: the stock of a merchant NPC, built from its database entries,
// thinned and refilled as game time passes, and the prices and the deals of
// the party's purchases and sales.

#include <cstddef>

#include "game/CharacterRecord.h"
#include "platform/Types.h"

struct NPCNode;
struct PList;
struct ItemDBRecord;

#pragma pack(push, 1)
// One entry of a merchant's stock, as the NPC table saves it (20 bytes).
struct NPCStockItem
{
    INT32 iReadyTime; // 0, or the game second a timed item comes into stock
    PCItem Item;
    UINT8 ubQuantity; // stackables: 1 with the units in the count; others: pieces
    UINT8 ubReserved[3];
};
#pragma pack(pop)
static_assert(sizeof(NPCStockItem) == 20);
static_assert(offsetof(NPCStockItem, Item) == 4);
static_assert(offsetof(NPCStockItem, ubQuantity) == 16);

// What the merchant entry of the NPC database holds beside the stock list.
struct MerchantFactors
{
    float flBuyFactor;  // the merchant buys from the party at this times the value
    float flSellFactor; // and sells to it at this
    UINT32 uiTypesBought;
};
MerchantFactors NPCMerchantFactors(const NPCNode* pNode);

inline constexpr UINT32 MERCHANT_ITEM_TYPES = 26;
inline constexpr const char* CASH_TRANSACTION_SOUND = "Data\\Sound\\misc\\Cash Transaction.wav";

// ---- the stock
void RestockNPCMerchant(NPCNode* pNode);
void FreeNPCMerchantStock(NPCNode* pNode);
void FreeStockList(PList* pList);
INT32 AddItemToNPCStock(NPCNode* pNode, INT32 iItem, INT32 n);
INT32 AddPCItemToNPCStock(NPCNode* pNode, const PCItem* pItem, INT32 n);
INT32 AddTimedItemToNPCStock(NPCNode* pNode, INT32 iItem, INT32 n, UINT32 uiDelay);
bool RemoveFromNPCStock(NPCNode* pNode, INT32 iIndex, INT32 n);
NPCStockItem* GetNPCStockEntry(const NPCNode* pNode, INT32 iIndex);
INT32 NPCStockCount(const NPCNode* pNode);
void SortNPCStock(NPCNode* pNode);
// Deletes the entries left with nothing in them; none is skipped.
void DeleteEmptyStockEntries(NPCNode* pNode);

// ---- what the merchant buys
bool NPCBuysItem(const NPCNode* pNode, const PCItem* pItem);
bool NPCBuysItemType(const NPCNode* pNode, UINT32 uiType);

// ---- prices (whole gold; a price is never below 1)
INT32 ItemPrice(const NPCNode* pNode, const PCItem* pItem, bool fPartyBuys);
INT32 PriceOfItemNumber(const NPCNode* pNode, INT32 iItem, bool fPartyBuys, INT32 iCount,
                        bool fIdentified);

// ---- deals
bool SellItemToNPC(NPCNode* pNode, const PCItem* pItem, INT32 n, bool fNoGold);
bool BuyItemFromNPC(NPCNode* pNode, INT32 iIndex, INT32 n, bool fNoGold, INT32* piLeft);
// What n units of a stock entry cost the party.
INT32 StockPurchasePrice(const NPCNode* pNode, INT32 iIndex, INT32 n);

// ---- the time-driven restock
bool UpdateNPCStock(NPCNode* pNode, bool fForce);
void UpdateMerchant(NPCNode* pNode);
void CheckTimedStock(NPCNode* pNode);

// The chance class of an item for the party's level (0 to 3; 4 the always
// items) and its chance in percent.
INT32 ItemAvailabilityClass(const ItemDBRecord* pRecord);
INT32 AvailabilityChance(INT32 iClass);
