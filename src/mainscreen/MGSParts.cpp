#include "mainscreen/MGSParts.h"

#include "services/NotBuilt.h"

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

// ---- the lock, trap, spell-casting and use-item panels
void MGSCloseSpellCasting()
{
    ReportNotBuilt("MGSPanels.MGSCloseSpellCasting");
}

void MGSCloseUseItem()
{
    ReportNotBuilt("MGSPanels.MGSCloseUseItem");
}
