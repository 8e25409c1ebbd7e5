#pragma once
// Leaving the main game screen for the other screens, and the one modal
// dialog that owns the screen at a time (message and information dialogs),
// with the close callbacks that finish what the dialogs asked.

#include "platform/Types.h"

class CDialog;
struct PCItem;

// Level 9 cannot be entered from a link; 56 is the default level.
inline constexpr INT32 LEVEL_NOT_ENTERABLE = 9;
inline constexpr INT32 LEVEL_DEFAULT = 56;
// The next-screen operation of entering a level.
inline constexpr INT32 LEVEL_LOADING_ENTER_LEVEL = 3;

void MGSSetModalDialog(CDialog* pDialog);
bool MGSHasModalDialog();
void MGSMessageDialog(const char16_t* wzText, void (*pfnCallback)(CDialog*), bool fFirstButton,
                      bool fSecondButton);
void MGSShowMonsterInfo(UINT32 uiMonsterID);
void MGSShowItemInfo(const PCItem* pItem, INT32 iSlot);
void MGSSetInfoCharacter(INT32 iSlot, bool fInventory);
void MGSOpenAutomap();
void MGSOpenOptions();
void MGSRequestLevelChange(INT32 iLevel, INT32 iEntry, bool fConfirm);
void MGSEnterPendingLevel();
void MGSLeaveGame();

void MGSLeaveGameCallback(CDialog* pDialog);
void MGSQuitProgramCallback(CDialog* pDialog);
void MGSLevelChangeCallback(CDialog* pDialog);

// Requests a screen unless the screen table cannot load it now: a screen
// whose load entry is unset reports the missing seam and the main screen
// stays. True when asked.
bool MGSRequestScreen(INT32 iScreen);
