#pragma once
// The use-item panel in the bottom band: a source toggle for the selected
// character's own items and one for the party inventory, the items listed in
// the message box (text buffer 2), the chosen item's label and the confirm
// button. Choosing a line uses the item at once or waits for its target;
// once the targeting code reports one, the use becomes the character's
// queued action and the panel closes.
//
// A conversation that hands over to the panel sets the NPC-return flag
// (gXStatus.fNPCReturnRequest) and closes itself first; closing the panel
// then resumes the conversation.

#include "platform/Types.h"

// Opens the panel for a party slot; closing it (also the confirm button).
void OpenUseItemSelect(INT32 iSlot);
void CloseUseItemSelect();
