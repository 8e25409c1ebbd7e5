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

// ---- the use-item and spell-casting panels that the buttons open
void OpenUseItemSelect(INT32)
{
    ReportNotBuilt("MGSUseItem.OpenUseItemSelect");
}

void CloseUseItemSelect()
{
    ReportNotBuilt("MGSUseItem.CloseUseItemSelect");
}

bool MGSSSpellCastingInit(INT32)
{
    ReportNotBuilt("MGSSpellCasting.MGSSSpellCastingInit");
    return false;
}

void MGSSpellCastingPreselectPower(INT32)
{
    ReportNotBuilt("MGSSpellCasting.MGSSpellCastingPreselectPower");
}

void MGSOpenFormationPopup()
{
    ReportNotBuilt("MGSFormation.MGSOpenFormationPopup");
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
void MGSCloseSpellCasting()
{
    ReportNotBuilt("MGSPanels.MGSCloseSpellCasting");
}

void MGSCloseUseItem()
{
    ReportNotBuilt("MGSPanels.MGSCloseUseItem");
}

// ---- what the main-game actions need of the radar and the trap panel
void MGSRadarToggleScale()
{
    ReportNotBuilt("MGSRadar.MGSRadarToggleScale");
}

