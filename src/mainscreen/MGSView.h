#pragma once
// The mouse over the 3D view: hovering names and tints the monster, item or
// group under the pointer and picks the cursor; a left click attacks, talks,
// picks up, drops or uses; a right click opens information or starts
// mouse-look. The monster-group list over the view is a second region.

#include "platform/Types.h"

struct InputEvent;
struct ScreenRegion;
struct MonsterInfoEntry;

// Cursor rows the view chooses itself.
inline constexpr INT32 MGS_CURSOR_OBJECT = 5;
inline constexpr INT32 MGS_CURSOR_TALK = 6;
inline constexpr INT32 MGS_CURSOR_ITEM_IN_HAND = 7;
inline constexpr INT32 MGS_CURSOR_USE = 13;
inline constexpr INT32 MGS_CURSOR_TAKES_ITEM = 16;

// Sets the callbacks of regions 229 and 230 (the screen's Load).
void MGSInstallViewCallbacks();
bool MGSViewCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSGroupListCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
void MGSHoverMonster(INT32 iMonsterID);
void MGSHoverItem(INT32 iItemID);
void MGSHoverGroup(INT32 iGroupID);
void MGSClearHoverTargets();
void MGSDropMonsterTip(const MonsterInfoEntry* pMonster);
void MGSChooseCursor(const InputEvent* pEvent, INT32 iTargetKind);
// When the slot's queued action needs a target: selects the member and
// starts the matching targeting mode, or opens the panel that chooses it.
void MGSChooseActionTarget(INT32 iSlot);
void MGSStartMouseLook();
void MGSStopMouseLook();
// The text of the name tip shown now, null for none.
const char16_t* MGSHoverTipText();
