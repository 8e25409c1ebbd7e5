#pragma once
// Trade with an NPC as the interaction's trade mode runs it: the list of the
// merchant's stock or of the party's items in the message box's list buffer,
// the selection and its quantity, and the deals the execute button carries
// out. The trade panel's buttons and labels show this state.

#include "game/CharacterRecord.h"
#include "platform/Types.h"

inline constexpr INT32 TRADE_GIVE = 2;
inline constexpr INT32 TRADE_SELL = 3;
inline constexpr INT32 TRADE_BUY = 4;
inline constexpr INT32 TRADE_STEAL = 5;
// Where the party's lists come from: none chosen yet, the selected member's
// carried slots, or the party inventory.
inline constexpr INT32 TRADE_SOURCE_NONE = 0;
inline constexpr INT32 TRADE_SOURCE_MEMBER = 5;
inline constexpr INT32 TRADE_SOURCE_PARTY = 6;
inline constexpr INT32 TRADE_LIST_BUFFER = 2;
inline constexpr INT32 TRADE_LIST_LINES = 350;
// The NPC's answers to a refused deal and to a stolen item sold back.
inline constexpr INT32 NODE_DOES_NOT_BUY = 17;
inline constexpr INT32 NODE_CANNOT_PAY = 20;
inline constexpr INT32 NODE_STOLEN_SOLD_BACK = 21;

struct NPCTradeState
{
    INT32 iTradeMode = 0;
    INT32 iSource = TRADE_SOURCE_NONE;
    INT32 iSelectedLine = -1; // a party line, or the stock entry's index
    INT32 iQuantity = 1;
    PCItem* pSelectedItem = nullptr;
    UINT32 uiTradeFilter = 0;
    UINT32 uiGoldAmount = 0;
};
NPCTradeState& GetTradeState();
void ResetTradeState();

// A sub-mode (give, sell, buy, steal) with the list rebuilt from its top.
void SetTradeSubMode(INT32 iMode);
// The source of the party lists (the member's items or the party's).
void ShowTradeSource(INT32 iSource);

// Rebuilds the list buffer for the sub-mode; with fResetScroll from its top.
void MGSRefreshInteractionLists(bool fResetScroll = false);
// The stock entry of a list line of the buy and steal lists, -1 none.
INT32 StockIndexForLine(INT32 iLine);
bool TradeItemHidden(const PCItem* pItem);
PCItem* SelectTradeItem(INT32 iLine, bool fSelect, bool fShift, bool fFromClick);
void SelectTradeLine(INT32 iLine, bool fShift, bool fFromClick);
void ClearTradeSelection();
// The amount the quantity dialog chose, taken as it stands.
void TradeQuantityChosen(INT32 n);
// The price of the selection for its quantity in the sub-mode, 0 none.
INT32 TradeSelectionPrice();
bool TradeAllowed();
bool TradeExecute();
