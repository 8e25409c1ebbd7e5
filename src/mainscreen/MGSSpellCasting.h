#pragma once
// The spell-casting panel in the bottom band: the six realm buttons, the
// realm's spells listed in the message box (text buffer 2) and the power dial.
// Once a spell and its power are chosen and the targeting code reports a
// target, the spell becomes the caster's queued action and the panel closes.

#include "platform/Types.h"
#include "ui/Controls.h"

struct InputEvent;

inline constexpr INT32 SPELL_PANEL_REALMS = 6;
inline constexpr INT32 SPELL_PANEL_POWER_BUTTONS = 9;
inline constexpr UINT32 SPELL_PANEL_LIST_MAX = 350;

bool MGSSSpellCastingInit(INT32 iSlot);
// Spell casting opened for a repeat preselects a power (1 to 7).
void MGSSpellCastingPreselectPower(INT32 iPower);
bool OpenSpellCastingForSpell(INT32 iSpell, INT32 iNPC, INT32 iMode);
void MGSCloseSpellCasting();
// The close button and the close key.
void SpellCastingCloseAction();
void SpellCastingSetCaster(INT32 iSlot);
void UpdateSpellCasting();
void DrawSpellCasting(bool fForce);
void SpellCastingSetSavedLayout(INT32 iLayout);
void SpellCastingEnableRegions();
bool SpellListTextCallback(const InputEvent* pEvent, INT32 x, INT32 y);
// The spell the targeting code is asked about: the one being tested, else the chosen one.
UINT32 SpellConsidered();
// Power levels a caster with uiPoints can pay for a spell costing iCost (0..7).
UINT32 SpellPanelPowerLevels(INT32 iPoints, INT32 iCost);

// What tests read of the panel.
struct SpellPanelView
{
    bool fOpen = false;
    INT32 iCaster = -1;
    INT32 iRealm = -1;
    UINT32 uiSpellToCast = 0;
    INT32 iPowerIndex = -1;
    INT32 iSpellPowerClass = -1;
    UINT32 uiPowerLevels = 0;
    UINT32 uiSpellsInList = 0;
    INT32 aiListSpells[SPELL_PANEL_LIST_MAX] = {};
    INT8 abAltColor[SPELL_PANEL_LIST_MAX] = {};
    INT32 iSelectedSpell = -1;
    bool afRealmEnabled[SPELL_PANEL_REALMS] = {};
    bool afPowerEnabled[SPELL_PANEL_POWER_BUTTONS] = {};
};
SpellPanelView GetSpellPanelView();
// Screen rectangles of a realm button, a power button and the close button.
ControlRect SpellRealmScreenRect(INT32 iRealm);
ControlRect SpellPowerScreenRect(INT32 iButton);
ControlRect SpellCloseScreenRect();
// The screen y of the middle of list line i (shown from the top line).
INT32 SpellListLineY(INT32 iLine);
