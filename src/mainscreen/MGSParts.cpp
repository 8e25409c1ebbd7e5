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

// ---- the use-item and spell-casting panels that the buttons open
void OpenUseItemSelect(INT32)
{
    ReportNotBuilt("MGSUseItem.OpenUseItemSelect");
}

void CloseUseItemSelect()
{
    ReportNotBuilt("MGSUseItem.CloseUseItemSelect");
}

// ---- the radar section
void MGSRadarCreateViewport()
{
    ReportNotBuilt("MGSRadar.MGSRadarCreateViewport");
}

// ---- the lock, trap, spell-casting and use-item panels
void MGSCloseUseItem()
{
    ReportNotBuilt("MGSPanels.MGSCloseUseItem");
}
