#pragma once
// The use-item panel in the bottom band: a source toggle for the selected
// character's own items and one for the party inventory, the items listed in
// the message box (text buffer 2), the chosen item's label and the confirm
// button. Choosing a line uses the item at once or waits for its target;
// once the targeting code reports one, the use becomes the character's
// queued action and the panel closes.
//
// A conversation that hands over to the panel sets the journal-return flag
// (gMGSModes.fJournalReturn) and closes itself first; closing the panel
// then resumes the conversation.

#include <string>

#include "platform/Types.h"
#include "ui/Controls.h"

class CDialog;
struct InputEvent;
struct PCItem;

inline constexpr UINT32 USE_ITEM_LIST_MAX = 350;

// Opens the panel for a party slot; closing it (also the confirm button).
void OpenUseItemSelect(INT32 iSlot);
void CloseUseItemSelect();
bool MGSBuildUseItemControls();
// The message box's use-item regions again, after another panel borrowed them.
void MGSUseItemRegions();

// The slot becomes the user and its items are listed (also when the
// selection changes while the panel is open).
void FillUseItemPanel(INT32 iSlot);
// The current source listed again (after an item moved under the list).
void RefreshUseItemList();
void DrawUseItemPanel(bool fForce);
void UseItemPanelDirty();
// Once a frame: the list follows the inventory, and a chosen item whose
// target is ready becomes the character's queued action.
void CheckUseItemTarget();
bool UseItemListTextCallback(const InputEvent* pEvent, INT32 x, INT32 y);
void UseItemListHoverAt(INT32 y, bool fForce);
void UseItemSelectLine(INT32 iLine);
// The remembered line (a queued item use, a requested item) is chosen again.
void UseReuseItemLine();

// An item use asked for on the review-character screen and carried out at
// the main game screen's next Load: the user is selected, the panel opened
// with the item remembered (alone when it is the cursor's), and the item
// used at once. Closing the panel and the screen's reset drop it.
struct ItemUseRequest
{
    UINT8 fRequested = 0;
    PCItem* pItem = nullptr;
    UINT8 ubSlotType = 255; // 2 the party inventory, the others the user's own slots
    INT8 bChar = -1;
    INT16 sSlotIndex = -1;
};
void MGSRequestItemUse(INT32 iSlot, PCItem* pItem);
void MGSClearItemUseRequest();
const ItemUseRequest& MGSItemUseRequest();
// At the screen's Load: opens the panel for a pending request, or drops it
// when its user cannot act.
void MGSOpenRequestedItemUse();
// The item the targeting is for: the one under test, else the chosen one.
const PCItem* UseItemConsidered();
void SetUseItemConsidered(const PCItem* pItem);
void SetUseItemSavedLayout(INT32 iLayout);
// The confirm button and the cancel command.
void UseItemConfirm();
// An information dialog opened from the panel or the spell list remembers
// the cursor, and its closing gives it back.
void SaveInfoCursor();
void RestoreInfoCursor(CDialog* pDialog);

// What tests read of the panel.
struct UseItemPanelView
{
    bool fOpen = false;
    INT32 iChar = -1;
    INT32 iSource = -1;
    UINT32 uiCount = 0;
    PCItem* apList[USE_ITEM_LIST_MAX] = {};
    UINT32 uiFilter = 0;
    PCItem* pUseItem = nullptr;
    PCItem* pLabelItem = nullptr;
    bool fCharSelected = false;
    bool fPartySelected = false;
    bool fPartyEnabled = false;
    std::u16string label;
};
UseItemPanelView GetUseItemPanelView();
// Screen rectangles of a source toggle (0 the character, 1 the party) and
// of the confirm button; the screen y of the middle of list line i.
ControlRect UseItemSourceScreenRect(INT32 iSource);
ControlRect UseItemConfirmScreenRect();
INT32 UseItemListLineY(INT32 iLine);
