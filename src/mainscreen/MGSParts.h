#pragma once
// The routines of the main game screen that its later modules provide: the
// screen calls them in their places already, and until a module is built
// each reports itself as not built and does nothing.

#include "platform/Types.h"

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

// ---- the screen's own dialogs
void MGSShowMessageDialog(const char16_t* wzText);

// ---- the main-game commands and the pause banner
void MGSHandleAction(INT32 iCommand);
void MGSDrawPausedBanner();
