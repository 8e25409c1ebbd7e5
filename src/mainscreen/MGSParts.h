#pragma once
// The routines of the main game screen that its later modules provide: the
// screen calls them in their places already, and until a module is built
// each reports itself as not built and does nothing.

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
bool MGSCombatPanelFlagged(INT32 iSlot);

// ---- the spell-effect icons of the party and the monsters
void MGSCreateSpellIconPanels();
void MGSDestroySpellIconPanels();
void MGSRebuildPartySpellIcons();
void MGSRebuildMonsterSpellIcons();

// ---- the combat action icons and panel
void MGSUpdateActionIcons();
void MGSUpdateCombatPanel();
void MGSDrawCombatPanel(INT32 iSlot, bool fFull);
void MGSDrawActionIcons();
void MGSCloseCombatPanel();
void MGSEnableCombatPanelRegions();

// ---- the level-up and condition buttons
void MGSCreateLevelUpButtons();
void MGSDestroyLevelUpButtons();
void MGSRedrawLevelUpPanel();
void MGSUpdateLevelUpButtons();
void MGSUpdateConditionButtons();
void MGSHideLevelUpButtons();
void MGSUpdateLevelUpRegions();
void MGSShowConditionButtons(bool fShow);

// ---- the main interface buttons, the roof and the submenus
void MGSCreateMainButtons();
void MGSDestroyMainButtons();
void MGSDrawRoof();
void MGSDrawButtonBar();
void MGSDrawStatusPlate();
void MGSDrawSubmenu(bool fFull);
void MGSDrawOptionsButton();
void MGSDrawCombatControl();
void MGSDrawPanelArrows();
void MGSRefreshButtons();
void MGSUpdateSubmenuTimer();
void MGSEnableSubmenuRegions();

// ---- the radar section
void MGSRadarUpdate();
void MGSRadarSetOn(bool fOn);
void MGSRadarSetLarge();
void MGSRadarSetSmall();
void MGSRadarRelease();
void MGSRadarCreateViewport();

// ---- the formation section and pop-up
void MGSRebuildFormationRim();
void MGSFormationReleaseOverlays();
void MGSDrawFormationPopup(bool fFull);
void MGSFormationCreateViewport();
void MGSCloseFormationPopup();

// ---- the party movement outside combat and its combat panel
void HandlePartyMovement();
void MGSPartyMovePanelRegions(bool fOn);
void MGSDrawPartyMovePanel();

// ---- the lock, trap, spell-casting and use-item panels
void MGSCloseLockPanel(bool fKeepPending);
void MGSCloseTrapPanel(bool fKeepPending);
void MGSCloseSpellCasting();
void MGSCloseUseItem();
void MGSOpenPendingPanels();
void MGSStepOpenPanel();
void MGSDrawOpenPanel(bool fFull, bool fText);
void MGSEnableOpenPanelRegions();

// ---- what the main-game actions need of the buttons, panels and radar
// The state of an entry of the combat action table for a slot: 0 or 1
// usable, 2 disabled, -1 an entry that does not exist.
inline constexpr INT32 ENTRY_STATE_DISABLED = 2;
INT32 MGSUpdateEntryState(INT32 iRow, INT32 iKind, INT32 iSlot);
void MGSCloseSubmenu();
void OpenUseItemSelect(INT32 iSlot);
void MGSSSpellCastingInit(INT32 iSlot);
void MGSRadarToggleScale();
// A key for the trap panel's trap-type list; true when the list used it.
bool TrapPanelKey(const InputEvent& event);
