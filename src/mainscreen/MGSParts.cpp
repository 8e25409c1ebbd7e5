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
