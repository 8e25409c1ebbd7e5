#include "combat/Formation.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void SaveCombatFormation()
{
    ReportNotBuilt("Formation.SaveCombatFormation");
}

void RestoreCombatFormation()
{
    ReportNotBuilt("Formation.RestoreCombatFormation");
}

void CheckFormationChange()
{
    ReportNotBuilt("Formation.CheckFormationChange");
}
