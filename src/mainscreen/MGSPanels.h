#pragma once
// The subscreens that take the bottom band of the main game screen in place
// of the message box (the lock, trap, spell-casting and use-item panels):
// what they share in opening and closing the band, the character values the
// lock and trap panels rate, and the screen's calls that go to whichever of
// them is open.

#include "platform/Types.h"

// ---- the band
// The steps every band panel takes on opening: its mode flag set, the
// submenu and formation pop-up closed, the layout remembered (in layout 2
// the sliding layout is taken), message buffer 2 shown empty, the party
// halted and the roof and button bar redrawn.
void MGSPanelOpenBand(UINT8* pfMode, INT32* piSavedLayout);
// The message buffer 0, the remembered layout and the bottom panel back.
void MGSPanelRestoreBand(INT32 iSavedLayout);
// A random party member's reaction quote, and the panel's sound.
void MGSPanelQuote(INT32 iQuote);
void MGSPanelSound(const char* zPath);

// ---- the character values the lock and trap panels rate
inline constexpr UINT32 LOCK_SKILL = 10;
// The lock skill's value when the slot can act and holds the skill, else -1.
INT32 MGSLockSkillValue(INT32 iSlot);
bool MGSCharKnowsSpell(INT32 iSlot, INT32 iSpell);
bool MGSCharCastsNow(INT32 iSlot, INT32 iSpell);
// (S + 4 R) / 5 of the spell's list skill S and realm skill R when the slot
// can act and knows the spell, else -1.
INT32 MGSPanelSpellRating(INT32 iSlot, INT32 iSpell);
// "%d%%" of a value, "-" for -1, into a buffer of 16.
void MGSPanelValueText(INT32 iValue, char16_t* wzText);

// ---- what the lock and trap panels open: the spell-casting panel with the
// spell preselected (MGSSpellCasting.h)
#include "mainscreen/MGSSpellCasting.h"

// ---- the screen's calls for the open band panel
void MGSPanelsSelectionChanged();
// The screen is left for good (its level may go): hidden lock and trap
// panels go too, since they hold the level's triggers.
void MGSDiscardPendingPanels();
