#pragma once
// The trap panel: the subscreen of the bottom band in which the party deals
// with a trapped trigger. The selected member names the trap's type in the
// list of the fifteen types, may inspect the trap to learn its devices and
// disarms it device by device behind a progress bar; each attempt may spring
// it. The party may also spring it at once, cast the lock spell or "Knock
// Knock", or use an item. Like the lock panel it can be hidden and shown
// again, and the two exclude each other.

#include "platform/Types.h"
#include "ui/Controls.h"

class Trigger;
struct InputEvent;

inline constexpr INT32 KNOCK_SPELL = 18;

// False only while the lock panel is open or pending; true also when it
// refused. With no trigger a pending panel is shown again.
bool OpenTrapPanel(Trigger* pTrigger);
void CloseTrapPanel(bool fKeepPending);
void UpdateTrapPanel();
void DrawTrapPanel(bool fFull);
void TrapPanelCharacterChanged();
void TrapPanelSetSavedLayout(INT32 iLayout);
void TrapPanelEnableRegions();
void TrapPanelRedraw();
// A hidden panel goes without a trace (its trigger goes with the level).
void DiscardTrapPanel();
// A key for the trap-type list; true when the list used it.
bool TrapPanelKey(const InputEvent& event);
// Spell 39 on the open panel, and spell 18.
void TrapApplySpell(INT32 iPower, INT32 iValue, bool fReverse);
void KnockKnockHook(INT32 iPower, INT32 iValue, bool fFlag);

// ---- the rules, for the panel and its tests
// The chance in percent of an inspection (fDisarm false) or of the disarm
// roll's root (true): skill -1 for a member who cannot use the skill.
INT32 TrapWorkChance(INT32 iSkill, INT32 iKnockPower, INT32 iTrapLevel, INT32 iDifficulty,
                     bool fDisarm);

// What the panel shows, for tests.
struct TrapPanelView
{
    bool fExists = false;
    INT32 iState = 0;
    INT32 iTrapType = -1;
    INT32 iTrapLevel = 0;
    INT32 iSelectedType = 0;
    INT32 iListTop = 0;
    INT32 iKnockPower = 0;
    bool fBarActive = false;
    float flBarEnd = 0;
    bool afDeviceDisarmed[8] = {};
    bool afDeviceEnabled[8] = {};
    bool afDeviceBlocked[8] = {};
    bool afDeviceLatched[8] = {};
    INT32 aiOverlay[8] = {};
    bool fInspectEnabled = false;
    bool fSpellEnabled = false;
};
TrapPanelView GetTrapPanelView();
inline constexpr INT32 TRAP_BUTTON_SPELL = 0;
inline constexpr INT32 TRAP_BUTTON_SPRING = 1;
inline constexpr INT32 TRAP_BUTTON_USE_ITEM = 2;
inline constexpr INT32 TRAP_BUTTON_INSPECT = 3;
inline constexpr INT32 TRAP_BUTTON_CLOSE = 4;
ControlRect TrapButtonScreenRect(INT32 iButton);
ControlRect TrapDeviceScreenRect(INT32 iDevice);
// The screen rectangle of the list's body.
ControlRect TrapListScreenRect();
