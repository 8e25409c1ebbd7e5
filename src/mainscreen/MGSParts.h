#pragma once
// The routines of the main game screen that its other modules provide, which
// the screen calls in their places.

#include "platform/Types.h"

struct InputEvent;

// ---- the portraits, their bars, pop-ups and animations
void MGSCreatePortraits();
void MGSReleasePortraits();
void MGSCreatePortraitStatusIcons();
void MGSReleasePortraitStatusIcons();
void MGSDrawPortrait(INT32 iSlot, bool fHighlight, bool fFull, bool fInPlace);
void MGSDrawPortraitBars(INT32 iSlot);
void MGSUpdatePortraitBars();
void MGSTickPortraitAnimations();
void MGSUpdatePortraitSlides();
void MGSRedrawPopup(INT32 iKind, INT32 iSlot);
void MGSSelectCharacter(INT32 iSlot);
// The slot's bars, or its combat action panel, ask to be drawn again.
bool MGSPortraitBarsDirty(INT32 iSlot);

// ---- the active-spell icon strips
#include "mainscreen/MGSSpellIcons.h"

// ---- the combat action icons and panel: MGSCombatPanel.h
#include "mainscreen/MGSCombatPanel.h"

// ---- the level-up and condition buttons: MGSLevelUp.h
#include "mainscreen/MGSLevelUp.h"

// ---- the main interface buttons, the roof and the submenus: MGSButtons.h
#include "mainscreen/MGSButtons.h"

// ---- the use-item and spell-casting panels that the buttons open
#include "mainscreen/MGSUseItem.h"
// The spell-casting panel: MGSSpellCasting.h
#include "mainscreen/MGSSpellCasting.h"

// ---- the radar section
#include "mainscreen/MGSRadar.h"
void MGSRadarCreateViewport();

// ---- the formation section and pop-up: MGSFormation.h
#include "mainscreen/MGSFormation.h"

// ---- the party movement outside combat and its combat panel
#include "mainscreen/MGSPartyMove.h"

// ---- the lock, trap, spell-casting and use-item panels
void MGSCloseLockPanel(bool fKeepPending);
void MGSCloseTrapPanel(bool fKeepPending);
void MGSCloseUseItem();
void MGSOpenPendingPanels();
void MGSStepOpenPanel();
void MGSDrawOpenPanel(bool fFull, bool fText);
void MGSEnableOpenPanelRegions();

// ---- what the main-game actions need of the radar and the trap panel
// A key for the trap panel's trap-type list; true when the list used it.
bool TrapPanelKey(const InputEvent& event);
