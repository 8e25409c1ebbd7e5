#pragma once
// The lock panel: the subscreen of the bottom band in which the selected
// member picks a trigger's lock pin by pin, forces it, opens it with the
// lock spell or turns to the use-item panel. It can be hidden while the
// spell-casting or use-item panel is used and comes back as it was.

#include "platform/Types.h"
#include "ui/Controls.h"

class Trigger;

inline constexpr INT32 LOCK_MAX_PINS = 8;
inline constexpr INT32 LOCK_MIN_PINS = 2;
inline constexpr INT32 LOCK_SPELL = 39;

// False only while the trap panel is open or pending; true also when the
// call refused (combat, a panel already there): the trigger's use is then
// answered. With no trigger a pending panel is shown again.
bool OpenLockPanel(Trigger* pTrigger);
void CloseLockPanel(bool fKeepPending);
void UpdateLockPanel();
void DrawLockPanel(bool fFull);
void LockPanelCharacterChanged();
void LockPanelSetSavedLayout(INT32 iLayout);
void LockPanelEnableRegions();
void LockPanelRedraw();
// A hidden panel goes without a trace (its trigger goes with the level).
void DiscardLockPanel();
// Spell 39: to the trap panel when it is open, else to the pins, else the
// message that it does nothing here.
void LockSpellHook(INT32 iPower, INT32 iValue, bool fReverse);

// ---- the rules, for the panel and its tests
// The chance in percent that a pin stays up when its picker picks again.
INT32 LockPinStayChance(INT32 iSkill, INT32 iDifficulty);
// The chance in percent that forcing opens the lock.
INT32 LockForceChance(INT32 iAttribute, INT32 iDifficulty, INT32 iPins);
// Spell 39's chance per pin in thousandths by power 0..7.
INT32 LockSpellPinChance(INT32 iPower);
INT32 LockRaisedPosition(INT32 iHeight);

// What the panel shows, for tests and the screen.
struct LockPanelView
{
    bool fExists = false;
    INT32 iState = 0;
    INT32 iPicker = -1;
    INT32 iPinCount = 0;
    INT32 aiOwner[LOCK_MAX_PINS] = {};
    bool afHeld[LOCK_MAX_PINS] = {};
    bool afUp[LOCK_MAX_PINS] = {};
    bool afMoving[LOCK_MAX_PINS] = {};
    bool afPinEnabled[LOCK_MAX_PINS] = {};
    bool fSpellEnabled = false;
    bool fForceEnabled = false;
    const char16_t* wzPickValue = nullptr;
    const char16_t* wzSpellValue = nullptr;
    const char16_t* wzForceValue = nullptr;
};
LockPanelView GetLockPanelView();
// The buttons of the panel.
inline constexpr INT32 LOCK_BUTTON_SPELL = 0;
inline constexpr INT32 LOCK_BUTTON_FORCE = 1;
inline constexpr INT32 LOCK_BUTTON_USE_ITEM = 2;
inline constexpr INT32 LOCK_BUTTON_CLOSE = 3;
// Screen rectangles of a pin and of a button (all zero without a panel).
ControlRect LockPinScreenRect(INT32 iPin);
ControlRect LockButtonScreenRect(INT32 iButton);
