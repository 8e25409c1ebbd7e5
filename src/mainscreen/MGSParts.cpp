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

void UseReuseItemLine()
{
    ReportNotBuilt("MGSUseItem.UseReuseItemLine");
}

// ---- the lock, trap, spell-casting and use-item panels
void MGSCloseUseItem()
{
    ReportNotBuilt("MGSPanels.MGSCloseUseItem");
}
