#pragma once
// In combat every able party member shows beside its portrait an icon of the
// action it has queued; a click on it opens the combat action panel over the
// portrait, a ring of the action buttons of the combat action table, which
// queues the chosen action and closes again.

#include "platform/Types.h"

inline constexpr INT32 COMBAT_PANEL_BUTTONS = 13;
inline constexpr INT32 COMBAT_PANEL_WIDTH = 82;
inline constexpr INT32 COMBAT_PANEL_HEIGHT = 74;

void MGSOpenCombatPanel(INT32 iSlot);
void MGSCloseCombatPanel();
void MGSRefreshCombatPanel();
void MGSDrawCombatPanel(INT32 iSlot, bool fFull);
void MGSEnableCombatPanelRegions();
bool MGSMouseInCombatPanel();
INT32 MGSCombatPanelSlot();
void MGSUpdateCombatPanel();
bool MGSCombatPanelFlagged(INT32 iSlot);
void MGSUpdateActionIcons();
void MGSDrawActionIcons();

// The repeat-last-spell entry for a slot (the panel's and the submenu's).
void MGSRepeatLastSpell(INT32 iSlot);

// The panel's screen rectangle (inclusive), false while it is closed.
bool MGSCombatPanelRect(INT32* px1, INT32* py1, INT32* px2, INT32* py2);
// An action button's state frames now (for tests): normal, hover; -1 when
// the button does not exist.
INT32 MGSCombatPanelButtonFrame(INT32 iIndex, bool fHover);
bool MGSCombatPanelButtonEnabled(INT32 iIndex);

// The icon of a slot: its state (255 none) and frame (-1 none).
struct ActionIcon
{
    UINT8 ubState = 255;
    INT32 iFrame = -1;
    INT32 iHoverFrame = -1;
    INT32 iBaseFrame = -1;
    UINT32 uiPulseTime = 0;
    INT16 sPulseStep = 0;
    UINT8 fDirty = 0;
};
const ActionIcon& MGSActionIcon(INT32 iSlot);
// The slot's action icon is drawn again with the next redraw.
void MGSFlagActionIcon(INT32 iSlot);
