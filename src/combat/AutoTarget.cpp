#include "combat/AutoTarget.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void RefreshCombatTargets()
{
    ReportNotBuilt("AutoTarget.RefreshCombatTargets");
}

void RestoreSwappedWeapons()
{
    ReportNotBuilt("AutoTarget.RestoreSwappedWeapons");
}
