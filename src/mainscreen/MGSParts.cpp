#include "mainscreen/MGSParts.h"

#include "services/NotBuilt.h"

// ---- the portraits, their bars, pop-ups and animations
void MGSCreatePortraits()
{
    ReportNotBuilt("MGSPortraits.MGSCreatePortraits");
}

void MGSReleasePortraits()
{
    ReportNotBuilt("MGSPortraits.MGSReleasePortraits");
}

void MGSCreatePortraitStatusIcons()
{
    ReportNotBuilt("MGSPortraits.MGSCreatePortraitStatusIcons");
}

void MGSReleasePortraitStatusIcons()
{
    ReportNotBuilt("MGSPortraits.MGSReleasePortraitStatusIcons");
}

void MGSDrawPortrait(INT32, bool, bool, bool)
{
    ReportNotBuilt("MGSPortraits.MGSDrawPortrait");
}

void MGSDrawPortraitBars(INT32)
{
    ReportNotBuilt("MGSPortraits.MGSDrawPortraitBars");
}

void MGSTickPortraitAnimations()
{
    ReportNotBuilt("MGSPortraits.MGSTickPortraitAnimations");
}

void MGSUpdatePortraitSlides()
{
    ReportNotBuilt("MGSPortraits.MGSUpdatePortraitSlides");
}

void MGSRedrawPopup(INT32, INT32)
{
    ReportNotBuilt("MGSPortraits.MGSRedrawPopup");
}

// ---- the spell-effect icons of the party and the monsters
void MGSCreateSpellIconPanels()
{
    ReportNotBuilt("MGSSpellIcons.MGSCreateSpellIconPanels");
}

void MGSDestroySpellIconPanels()
{
    ReportNotBuilt("MGSSpellIcons.MGSDestroySpellIconPanels");
}

void MGSRebuildPartySpellIcons()
{
    ReportNotBuilt("MGSSpellIcons.MGSRebuildPartySpellIcons");
}

void MGSRebuildMonsterSpellIcons()
{
    ReportNotBuilt("MGSSpellIcons.MGSRebuildMonsterSpellIcons");
}

// ---- the combat action icons and panel
void MGSUpdateActionIcons()
{
    ReportNotBuilt("MGSCombatPanel.MGSUpdateActionIcons");
}

void MGSUpdateCombatPanel()
{
    ReportNotBuilt("MGSCombatPanel.MGSUpdateCombatPanel");
}

void MGSDrawCombatPanel(INT32, bool)
{
    ReportNotBuilt("MGSCombatPanel.MGSDrawCombatPanel");
}

void MGSDrawActionIcons()
{
    ReportNotBuilt("MGSCombatPanel.MGSDrawActionIcons");
}

void MGSCloseCombatPanel()
{
    ReportNotBuilt("MGSCombatPanel.MGSCloseCombatPanel");
}

void MGSEnableCombatPanelRegions()
{
    ReportNotBuilt("MGSCombatPanel.MGSEnableCombatPanelRegions");
}

// ---- the level-up and condition buttons
void MGSCreateLevelUpButtons()
{
    ReportNotBuilt("MGSLevelUp.MGSCreateLevelUpButtons");
}

void MGSDestroyLevelUpButtons()
{
    ReportNotBuilt("MGSLevelUp.MGSDestroyLevelUpButtons");
}

void MGSRedrawLevelUpPanel()
{
    ReportNotBuilt("MGSLevelUp.MGSRedrawLevelUpPanel");
}

void MGSUpdateLevelUpButtons()
{
    ReportNotBuilt("MGSLevelUp.MGSUpdateLevelUpButtons");
}

void MGSUpdateConditionButtons()
{
    ReportNotBuilt("MGSLevelUp.MGSUpdateConditionButtons");
}

void MGSHideLevelUpButtons()
{
    ReportNotBuilt("MGSLevelUp.MGSHideLevelUpButtons");
}

void MGSUpdateLevelUpRegions()
{
    ReportNotBuilt("MGSLevelUp.MGSUpdateLevelUpRegions");
}

void MGSShowConditionButtons(bool)
{
    ReportNotBuilt("MGSLevelUp.MGSShowConditionButtons");
}

// ---- the main interface buttons, the roof and the submenus
void MGSCreateMainButtons()
{
    ReportNotBuilt("MGSButtons.MGSCreateMainButtons");
}

void MGSDestroyMainButtons()
{
    ReportNotBuilt("MGSButtons.MGSDestroyMainButtons");
}

void MGSDrawRoof()
{
    ReportNotBuilt("MGSButtons.MGSDrawRoof");
}

void MGSDrawButtonBar()
{
    ReportNotBuilt("MGSButtons.MGSDrawButtonBar");
}

void MGSDrawStatusPlate()
{
    ReportNotBuilt("MGSButtons.MGSDrawStatusPlate");
}

void MGSDrawSubmenu(bool)
{
    ReportNotBuilt("MGSButtons.MGSDrawSubmenu");
}

void MGSDrawOptionsButton()
{
    ReportNotBuilt("MGSButtons.MGSDrawOptionsButton");
}

void MGSDrawCombatControl()
{
    ReportNotBuilt("MGSButtons.MGSDrawCombatControl");
}

void MGSDrawPanelArrows()
{
    ReportNotBuilt("MGSButtons.MGSDrawPanelArrows");
}

void MGSRefreshButtons()
{
    ReportNotBuilt("MGSButtons.MGSRefreshButtons");
}

void MGSUpdateSubmenuTimer()
{
    ReportNotBuilt("MGSButtons.MGSUpdateSubmenuTimer");
}

void MGSEnableSubmenuRegions()
{
    ReportNotBuilt("MGSButtons.MGSEnableSubmenuRegions");
}

// ---- the radar section
void MGSRadarUpdate()
{
    ReportNotBuilt("MGSRadar.MGSRadarUpdate");
}

void MGSRadarSetOn(bool)
{
    ReportNotBuilt("MGSRadar.MGSRadarSetOn");
}

void MGSRadarSetLarge()
{
    ReportNotBuilt("MGSRadar.MGSRadarSetLarge");
}

void MGSRadarSetSmall()
{
    ReportNotBuilt("MGSRadar.MGSRadarSetSmall");
}

void MGSRadarRelease()
{
    ReportNotBuilt("MGSRadar.MGSRadarRelease");
}

void MGSRadarCreateViewport()
{
    ReportNotBuilt("MGSRadar.MGSRadarCreateViewport");
}

// ---- the formation section and pop-up
void MGSRebuildFormationRim()
{
    ReportNotBuilt("MGSFormation.MGSRebuildFormationRim");
}

void MGSFormationReleaseOverlays()
{
    ReportNotBuilt("MGSFormation.MGSFormationReleaseOverlays");
}

void MGSDrawFormationPopup(bool)
{
    ReportNotBuilt("MGSFormation.MGSDrawFormationPopup");
}

void MGSFormationCreateViewport()
{
    ReportNotBuilt("MGSFormation.MGSFormationCreateViewport");
}

void MGSCloseFormationPopup()
{
    ReportNotBuilt("MGSFormation.MGSCloseFormationPopup");
}

// ---- the party movement outside combat and its combat panel
void HandlePartyMovement()
{
    ReportNotBuilt("MGSPartyMove.HandlePartyMovement");
}

void MGSPartyMovePanelRegions(bool)
{
    ReportNotBuilt("MGSPartyMove.MGSPartyMovePanelRegions");
}

void MGSDrawPartyMovePanel()
{
    ReportNotBuilt("MGSPartyMove.MGSDrawPartyMovePanel");
}

// ---- the lock, trap, spell-casting and use-item panels
void MGSCloseLockPanel(bool)
{
    ReportNotBuilt("MGSPanels.MGSCloseLockPanel");
}

void MGSCloseTrapPanel(bool)
{
    ReportNotBuilt("MGSPanels.MGSCloseTrapPanel");
}

void MGSCloseSpellCasting()
{
    ReportNotBuilt("MGSPanels.MGSCloseSpellCasting");
}

void MGSCloseUseItem()
{
    ReportNotBuilt("MGSPanels.MGSCloseUseItem");
}

void MGSOpenPendingPanels()
{
    ReportNotBuilt("MGSPanels.MGSOpenPendingPanels");
}

void MGSStepOpenPanel()
{
    ReportNotBuilt("MGSPanels.MGSStepOpenPanel");
}

void MGSDrawOpenPanel(bool, bool)
{
    ReportNotBuilt("MGSPanels.MGSDrawOpenPanel");
}

void MGSEnableOpenPanelRegions()
{
    ReportNotBuilt("MGSPanels.MGSEnableOpenPanelRegions");
}

// ---- the main-game commands and the pause banner
bool MGSCombatPanelFlagged(INT32)
{
    ReportNotBuilt("MGSCombatPanel.MGSCombatPanelFlagged");
    return false;
}

// ---- what the main-game actions need of the buttons, panels and radar
INT32 MGSUpdateEntryState(INT32, INT32, INT32)
{
    // Until the buttons exist every entry answers disabled: not usable, and
    // no broken-invariant report either.
    ReportNotBuilt("MGSButtons.MGSUpdateEntryState");
    return ENTRY_STATE_DISABLED;
}

void MGSCloseSubmenu()
{
    ReportNotBuilt("MGSButtons.MGSCloseSubmenu");
}

void OpenUseItemSelect(INT32)
{
    ReportNotBuilt("MGSPanels.OpenUseItemSelect");
}

void MGSSSpellCastingInit(INT32)
{
    ReportNotBuilt("MGSPanels.MGSSSpellCastingInit");
}

void MGSRadarToggleScale()
{
    ReportNotBuilt("MGSRadar.MGSRadarToggleScale");
}

bool TrapPanelKey(const InputEvent&)
{
    ReportNotBuilt("MGSPanels.TrapPanelKey");
    return false;
}
