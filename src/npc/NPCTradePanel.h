#pragma once
// Trade as the subscreen's mode 4 shows it: the six sub-mode and source
// buttons of the menu panel, the filter toggles, the trade panel's picture,
// name, price, gold and quantity, and the deal the execute button carries
// out; giving items and gold to the NPC.

#include "platform/Types.h"

struct PCItem;

void EnterTradeMode();
void LeaveTradeMode();
void ApplyTradeSubMode();
void SetReselectTradeSource(bool fOn);
void TradeCharacterChanged();
// The panel shows the selection (after a line was selected or a deal done).
void ShowTradeSelection();
void UpdateTradeGoldLabel();
void UpdateTradeFlash();
// The list lines under the pointer, and the list's clicks.
void NPCTalkTradeHover(INT32 y, bool fForce);
void TradeListClick(INT32 y, bool fShift);
void TradeListDoubleClick(INT32 y);
void TradeListRightClick(INT32 y);
// The execute button: the deal of the sub-mode, then the panel brought up
// to date.
bool TradePanelExecute();
void TradeQuantityButton();
// The amount of gold to give, chosen in the amount dialog.
void OpenGoldAmountDialog();
// The hovered line of the list, -1 none.
INT32 TradeHoverLine();

// Giving: an item (or, with none, the chosen gold) offered to the NPC; false
// when the NPC's script took the item up.
bool OfferItemToNPC(PCItem* pItem);
void GiveGoldToNPC();
bool TradeGiveSelected();
